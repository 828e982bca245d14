// The chain rule of the scalar, planar and space surface point records, checked against the
// composition of polynomials expanded term by term.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "qel/geometry/Curve1dPoint.h"
#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface1dPoint.h"
#include "qel/geometry/Surface2dPoint.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Transformation2d.h"

namespace {

// Highest total order handled. Orders 0 to 4 have 1 + 2 + 3 + 4 + 5 = 15 tuples, that is a
// position and 14 partials.
constexpr std::size_t MAXD = 4;

// Works in double, with 0! = 1! = 1 ending the recursion.
double factorial(std::size_t n) { return n < 2 ? 1.0 : double(n) * factorial(n - 1); }
// Place of partial (i, j) in a list ordered by total order that omits the position: (1, 0) is 0,
// (0, 1) is 1, (1, 1) is 3 and (0, 4) is 13. Needs i + j >= 1, since (0, 0) would wrap round below
// zero.
std::size_t slotOf(std::size_t i, std::size_t j) { return (i + j) * (i + j + 1) / 2 + j - 1; }

// A polynomial in (s, t) with coefficients of dimension D, truncated above total degree four
// (which leaves every partial up to order four exact).
template <std::size_t D>
struct Poly {
    // c[i][j][k] belongs to s^i t^j in component k. The initial zeros matter, because products are
    // summed into a new Poly; entries with i + j > 4 are left at zero.
    std::array<double, D> c[MAXD + 1][MAXD + 1] = {};

    Poly operator+(const Poly& o) const
    {
        Poly r = *this;
        for (std::size_t i = 0; i <= MAXD; ++i)
            for (std::size_t j = 0; i + j <= MAXD; ++j)
                for (std::size_t k = 0; k < D; ++k)
                    r.c[i][j][k] += o.c[i][j][k];
        return r;
    }
    // The product with a scalar polynomial.
    Poly times(const Poly<1>& o) const
    {
        // Each pair of terms adds its exponents, and pairs whose total degree exceeds four are
        // skipped: s^3 times s^2 contributes nothing.
        Poly r;
        for (std::size_t i = 0; i <= MAXD; ++i)
            for (std::size_t j = 0; i + j <= MAXD; ++j)
                for (std::size_t a = 0; a + i <= MAXD; ++a)
                    for (std::size_t b = 0; a + i + b + j <= MAXD; ++b)
                        for (std::size_t k = 0; k < D; ++k)
                            r.c[i + a][j + b][k] += c[i][j][k] * o.c[a][b][0];
        return r;
    }
    // The partial (i, j) at the origin.
    double partial(std::size_t i, std::size_t j, std::size_t k) const
    {
        // Differentiating s^i t^j exactly i and j times leaves i! j! at the origin, so a term 3
        // s^2 t has partial (2, 1) equal to 2 * 1 * 3 = 6.
        return factorial(i) * factorial(j) * c[i][j][k];
    }
};

// The neutral factor from which compose builds up its powers.
Poly<1> one()
{
    Poly<1> p;
    p.c[0][0][0] = 1.0;
    return p;
}

// S(phi(s, t)) for S given by its Taylor coefficients at the base point and phi - base given by
// two scalar polynomials without constant term.
template <std::size_t D>
Poly<D> compose(const Poly<D>& S, const Poly<1>& pu, const Poly<1>& pv)
{
    // Sums S.c[i][j] * pu^i * pv^j. Powers are carried along from step to step instead of being
    // computed anew.
    Poly<D> result;
    Poly<1> powU = one();
    // Stopping at i + j = 4 loses nothing: pu and pv vanish at the origin, so a product of five or
    // more of them has no term of degree four or less. With a constant term in either this would
    // not hold.
    for (std::size_t i = 0; i <= MAXD; ++i) {
        Poly<1> term = powU;
        for (std::size_t j = 0; i + j <= MAXD; ++j) {
            Poly<D> piece;
            // The vector coefficient becomes a constant polynomial, because times accepts a scalar
            // polynomial only as its right operand.
            piece.c[0][0] = S.c[i][j];
            result = result + piece.times(term);
            // Advanced after use, so j = 0 sees pu^i alone.
            term = term.times(pv);
        }
        powU = powU.times(pu);
    }
    return result;
}

// Fixed pseudo-random coefficients.
double coefficient(std::size_t n) { return std::sin(1.7 * double(n) + 0.3) * (1.0 + 0.1 * double(n % 5)); }

// Fills the coefficients from consecutive values starting at seed, so the same seed gives the same
// surface on each run and failures can be repeated.
template <std::size_t D>
Poly<D> someSurface(std::size_t seed)
{
    Poly<D> p;
    std::size_t n = seed;
    for (std::size_t i = 0; i <= MAXD; ++i)
        for (std::size_t j = 0; i + j <= MAXD; ++j)
            for (std::size_t k = 0; k < D; ++k)
                p.c[i][j][k] = coefficient(n++);
    return p;
}

// A map phi - base of the given highest order.
Poly<1> someMapComponent(std::size_t seed, std::size_t order)
{
    Poly<1> p = someSurface<1>(seed);
    // Clears the constant term, which compose relies on, and whatever lies above the wanted order.
    // The map's higher partials are then exactly zero.
    for (std::size_t i = 0; i <= MAXD; ++i)
        for (std::size_t j = 0; i + j <= MAXD; ++j)
            if (i + j == 0 || i + j > order)
                p.c[i][j][0] = 0.0;
    return p;
}

// Undoes slotOf and returns that partial of both map components as one vector.
QEL_2dVector mapPartial(const Poly<1>& pu, const Poly<1>& pv, std::size_t s)
{
    // Finds the order k as the largest with k (k + 1) / 2 <= s + 1. For s = 4 the root is sqrt(41)
    // = 6.40, giving k = 2, j = 5 - 3 = 2 and i = 0, the pair (0, 2).
    const std::size_t k = (std::size_t)std::floor((std::sqrt(8.0 * double(s + 1) + 1.0) - 1.0) / 2.0);
    const std::size_t j = s + 1 - k * (k + 1) / 2, i = k - j;
    return QEL_2dVector(pu.partial(i, j, 0), pv.partial(i, j, 0));
}

// Writes the 14 partials whatever depth is. Callers here pass the order of the map or 4, so what
// lies above depth is zero anyway.
QEL_Surface2dPoint mapRecord(const Poly<1>& pu, const Poly<1>& pv, std::size_t depth)
{
    QEL_Surface2dPoint map(depth);
    for (std::size_t k = 1; k <= MAXD; ++k)
        for (std::size_t j = 0; j <= k; ++j)
            map.Derivative(k - j, j) = mapPartial(pu, pv, slotOf(k - j, j));
    return map;
}

// These overloads let the typed tests read a scalar like a vector; the index is ignored because a
// scalar has one component.
double component(double v, std::size_t) { return v; }
double component(const QEL_2dVector& v, std::size_t k) { return v[k]; }
double component(const QEL_3dVector& v, std::size_t k) { return v[k]; }

// Declared without a body, so using a record type that has no specialisation below stops the
// build.
template <class Record>
struct Dim;
template <>
struct Dim<QEL_Surface1dPoint> {
    static constexpr std::size_t value = 1;
};
template <>
struct Dim<QEL_Surface2dPoint> {
    static constexpr std::size_t value = 2;
};
template <>
struct Dim<QEL_Surface3dPoint> {
    static constexpr std::size_t value = 3;
};

// Record must be named by the caller, while D follows from the polynomial. Only depth limits what
// the record takes over, since the array is filled to order 4 regardless.
template <class Record, std::size_t D>
Record recordOf(const Poly<D>& S, std::size_t depth)
{
    // Fifteen tuples of D numbers, the position first.
    std::vector<double> data(D * 15);
    for (std::size_t k = 0; k <= MAXD; ++k)
        for (std::size_t j = 0; j <= k; ++j)
            for (std::size_t c = 0; c < D; ++c)
                data[D * (k * (k + 1) / 2 + j) + c] = S.partial(k - j, j, c);
    // Partial (1, 1) is tuple 2 * 3 / 2 + 1 = 4, so with D = 3 it begins at index 12.
    Record r;
    // The scalar record's setData is called without limit sides. The branch has to be chosen at
    // compile time, as both calls need not compile for one record type.
    if constexpr (D == 1)
        r.setData(depth, data.data());
    else
        r.setData(depth, data.data(), QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    return r;
}

// Compares orders 1 up to order and leaves the position out, because the chain rule concerns
// derivatives alone.
template <class Record, std::size_t D>
void expectPartials(const Record& r, const Poly<D>& truth, std::size_t order, const char* what)
{
    for (std::size_t k = 1; k <= order; ++k)
        for (std::size_t j = 0; j <= k; ++j)
            for (std::size_t c = 0; c < D; ++c) {
                const double expected = truth.partial(k - j, j, c);
                // The bound is absolute near zero and relative for large values: an expected 1000
                // allows about 1e-6.
                EXPECT_NEAR(component(r.Derivative(k - j, j), c), expected, 1e-9 * (1.0 + std::fabs(expected)))
                    << what << ": partial (" << k - j << ", " << j << ") component " << c;
            }
}

// Holds no state; it exists so that each test body below is built once per record type.
template <class Record>
class SurfacePointChainRule : public ::testing::Test {};

using Records = ::testing::Types<QEL_Surface1dPoint, QEL_Surface2dPoint, QEL_Surface3dPoint>;
TYPED_TEST_SUITE(SurfacePointChainRule, Records);

TYPED_TEST(SurfacePointChainRule, EveryOverloadComposesLikeThePolynomials)
{
    constexpr std::size_t D = Dim<TypeParam>::value;
    const Poly<D> S = someSurface<D>(3);
    for (std::size_t order = 1; order <= 4; ++order) {
        // The order grows with the overload under test, so the partials that overload does not
        // take are zero in the reference too.
        const Poly<1> pu = someMapComponent(40, order), pv = someMapComponent(80, order);
        const Poly<D> truth = compose(S, pu, pv);
        // Follows slotOf: 0 and 1 are first partials, 2 to 4 second, 5 to 8 third and 9 to 13
        // fourth.
        QEL_2dVector m[14];
        for (std::size_t s = 0; s < 14; ++s)
            m[s] = mapPartial(pu, pv, s);

        TypeParam r = recordOf<TypeParam>(S, 4);
        // The overloads take 2, 5, 9 or 14 vectors, the number of map partials up to that order.
        switch (order) {
        case 1: r.applyTrafo(m[0], m[1]); break;
        case 2: r.applyTrafo(m[0], m[1], m[2], m[3], m[4]); break;
        case 3: r.applyTrafo(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]); break;
        default:
            r.applyTrafo(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13]);
        }
        // Checked to order 4 even for a linear map, since a short overload still has to transform
        // the higher partials of the record.
        expectPartials(r, truth, 4, "applyTrafo with vectors");

        TypeParam byRecord = recordOf<TypeParam>(S, 4);
        byRecord.applyTrafo(mapRecord(pu, pv, order));
        expectPartials(byRecord, truth, 4, "applyTrafo with a map record");

        // Returns a new record instead of changing its own. The map is passed with depth 4, so the
        // result keeps depth 4 even where the map's upper partials are zero.
        const TypeParam composed = recordOf<TypeParam>(S, 4).getSurfacePoint(mapRecord(pu, pv, 4));
        EXPECT_EQ(composed.getDerivativeDepth(), 4);
        expectPartials(composed, truth, 4, "getSurfacePoint");

        // The non-linear parts are the composed partials less D1 of the map's partial.
        const TypeParam plain = recordOf<TypeParam>(S, 4);
        // Begins at 2, since a first partial of the composition is purely linear in the map's
        // first partials.
        for (std::size_t k = 2; k <= 4; ++k)
            for (std::size_t j = 0; j <= k; ++j) {
                const std::size_t s = slotOf(k - j, j);
                typename TypeParam::Vector nl;
                // The non-linear part of order k involves map partials only up to k - 1, hence 2,
                // 5 and 9 vectors for orders 2, 3 and 4.
                if (k == 2)
                    nl = plain.getNonLinearPart(k - j, j, m[0], m[1]);
                else if (k == 3)
                    nl = plain.getNonLinearPart(k - j, j, m[0], m[1], m[2], m[3], m[4]);
                else
                    nl = plain.getNonLinearPart(k - j, j, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
                // S_u and S_v weighted by the two components of the map's own partial (k - j, j),
                // the one term that getNonLinearPart leaves out.
                const typename TypeParam::Vector linear =
                    m[s][0] * plain.Derivative(1, 0) + m[s][1] * plain.Derivative(0, 1);
                for (std::size_t c = 0; c < D; ++c)
                    EXPECT_NEAR(component(nl, c) + component(linear, c), truth.partial(k - j, j, c),
                                1e-9 * (1.0 + std::fabs(truth.partial(k - j, j, c))));
            }
    }
}

TYPED_TEST(SurfacePointChainRule, CurvesThroughThePointFollowTheCurveChainRule)
{
    constexpr std::size_t D = Dim<TypeParam>::value;
    const Poly<D> S = someSurface<D>(11);
    // A parameter curve c(s) - base, as polynomials in s alone.
    Poly<1> cu, cv;
    // Starts at 1 to keep the constant term zero, as compose requires. With t absent, the k-th
    // curve derivative is partial (k, 0).
    for (std::size_t i = 1; i <= 4; ++i) {
        cu.c[i][0][0] = coefficient(100 + i);
        cv.c[i][0][0] = coefficient(200 + i);
    }
    const Poly<D> truth = compose(S, cu, cv);
    // The position (7, 8) plays no part in the expected values, which come from the derivatives of
    // c alone.
    const QEL_Curve2dPoint c(QEL_2dPoint(7.0, 8.0), QEL_2dVector(cu.partial(1, 0, 0), cv.partial(1, 0, 0)),
                             QEL_2dVector(cu.partial(2, 0, 0), cv.partial(2, 0, 0)),
                             QEL_2dVector(cu.partial(3, 0, 0), cv.partial(3, 0, 0)),
                             QEL_2dVector(cu.partial(4, 0, 0), cv.partial(4, 0, 0)));
    const TypeParam r = recordOf<TypeParam>(S, 4);
    // The type of the result depends on the record, so auto keeps the body common to the three
    // dimensions.
    const auto cp = r.getCurvePoint(c);
    ASSERT_EQ(cp.getDerivativeDepth(), 4);
    for (std::size_t k = 1; k <= 4; ++k)
        for (std::size_t comp = 0; comp < D; ++comp) {
            const double expected = truth.partial(k, 0, comp);
            EXPECT_NEAR(component(cp.Derivative(k), comp), expected, 1e-9 * (1.0 + std::fabs(expected)));
            // The linear and non-linear parts have to add up to the full derivative at orders 1 to
            // 4, including order 1, where the second part is zero.
            EXPECT_NEAR(component(r.getLinearPart(k, c), comp) + component(r.getNonLinearPart(k, c), comp),
                        expected, 1e-9 * (1.0 + std::fabs(expected)));
        }
    // A straight parameter line is the same with no higher derivatives of c.
    const QEL_2dVector w(0.3, -1.1);
    Poly<1> lu, lv;
    lu.c[1][0][0] = w[0];
    lv.c[1][0][0] = w[1];
    const Poly<D> line = compose(S, lu, lv);
    // This overload takes the direction itself; the reference is a map of first degree in s.
    const auto lp = r.getCurvePoint(w);
    for (std::size_t k = 1; k <= 4; ++k)
        for (std::size_t comp = 0; comp < D; ++comp)
            EXPECT_NEAR(component(lp.Derivative(k), comp), line.partial(k, 0, comp), 1e-9);
    // Shallow records give shallow curve points; the linear part of order 1 needs c1 only.
    const TypeParam shallow = recordOf<TypeParam>(S, 2);
    // The result is no deeper than the shallower partner: surface depth 2 with curve depth 4 gives
    // 2.
    EXPECT_EQ(shallow.getCurvePoint(c).getDerivativeDepth(), 2);
    // A default-built curve record offers no derivatives, so just a position comes back.
    EXPECT_EQ(r.getCurvePoint(QEL_Curve2dPoint()).getDerivativeDepth(), 0);
    for (std::size_t comp = 0; comp < D; ++comp) {
        EXPECT_EQ(component(r.getNonLinearPart(1, c), comp), 0.0);
        // Order 3 from a record of depth 2 is answered with zero, although the record's array was
        // loaded from order 4 data.
        EXPECT_EQ(component(shallow.getNonLinearPart(3, c), comp), 0.0);
    }
}

TYPED_TEST(SurfacePointChainRule, SimpleEditsAreSpecialMaps)
{
    constexpr std::size_t D = Dim<TypeParam>::value;
    const TypeParam r = recordOf<TypeParam>(someSurface<D>(21), 4);
    const QEL_2dVector x(1, 0), y(0, 1), z(0, 0);

    // The identity map has to reproduce the record exactly, as == allows no tolerance.
    TypeParam same = r;
    same.applyTrafo(x, y);
    EXPECT_TRUE(same == r);

    TypeParam swapped = r, bySwap = r;
    // The first argument is the derivative by the new u. Making it (0, 1) sends the new u along
    // the old v, which is what swapUV does.
    swapped.applyTrafo(y, x);
    bySwap.swapUV();
    EXPECT_TRUE(swapped == bySwap);

    TypeParam reverted = r, byRevert = r;
    // Only partials of odd order in u change sign.
    reverted.applyTrafo(QEL_2dVector(-1, 0), y);
    byRevert.revert(QEL_PARAM_U);
    EXPECT_TRUE(reverted == byRevert);

    TypeParam scaled = r, byScale = r;
    // A zero first vector wipes out the partials that involve u, so the two records can be
    // compared only in pure v partials such as (0, 4).
    scaled.applyTrafo(QEL_2dVector(0, 0), QEL_2dVector(0, 2.0)); // v = 2 v', u frozen
    byScale.applyTrafo(QEL_PARAM_V, 2.0);
    for (std::size_t c = 0; c < D; ++c) {
        EXPECT_DOUBLE_EQ(component(scaled.Derivative(0, 4), c), component(byScale.Derivative(0, 4), c));
        // Each v derivative brings a factor 2: 2^4 = 16 for (0, 4), 2^3 = 8 for (1, 3) and none
        // for (4, 0).
        EXPECT_DOUBLE_EQ(component(byScale.Derivative(0, 4), c), 16.0 * component(r.Derivative(0, 4), c));
        EXPECT_DOUBLE_EQ(component(byScale.Derivative(1, 3), c), 8.0 * component(r.Derivative(1, 3), c));
        EXPECT_DOUBLE_EQ(component(byScale.Derivative(4, 0), c), component(r.Derivative(4, 0), c));
    }

    // A map of depth 0 does nothing; one of depth 2 ignores its higher partials.
    TypeParam untouched = r;
    untouched.applyTrafo(QEL_Surface2dPoint(QEL_2dPoint::Origin));
    EXPECT_TRUE(untouched == r);
    // The third and fourth partials are deliberately non-zero. Once the depth is cut to 2 they
    // must have no effect, otherwise byMap would differ from byVectors.
    QEL_Surface2dPoint map(QEL_2dPoint::Origin, x, y, z, QEL_2dVector(1, 0), z, x, x, x, x, y, y, y, y, y);
    map.setDerivativeDepth(2);
    TypeParam byMap = r, byVectors = r;
    byMap.applyTrafo(map);
    byVectors.applyTrafo(x, y, z, QEL_2dVector(1, 0), z);
    EXPECT_TRUE(byMap == byVectors);
    // Too shallow or wrong orders give zero non-linear parts.
    for (std::size_t c = 0; c < D; ++c) {
        EXPECT_EQ(component(recordOf<TypeParam>(someSurface<D>(21), 2).getNonLinearPart(3, 0, x, y, x, y, x), c), 0.0);
        // The two-vector overload serves order 2, so asking it for (2, 1), which is order 3,
        // yields zero.
        EXPECT_EQ(component(r.getNonLinearPart(2, 1, x, y), c), 0.0);
    }
}

TEST(Surface1dPoint, RecordOfACubeUnderAShear)
{
    // f = u^3 at the origin under phi(s, t) = (s + s t, t): f(phi) = s^3 (1 + t)^3.
    QEL_Surface1dPoint f(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 6.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    // First partials a and b, then the second ones c, d and e; d = (1, 0) is the mixed partial of
    // the term s t.
    const QEL_2dVector a(1, 0), b(0, 1), c(0, 0), d(1, 0), e(0, 0), z(0, 0);
    // The term 3 s^3 t gives 3! * 3 = 18. It is wholly non-linear because f has no first partials
    // here. This must run before applyTrafo replaces the partials of f.
    EXPECT_DOUBLE_EQ(f.getNonLinearPart(3, 1, a, b, c, d, e, z, z, z, z), 18.0);
    f.applyTrafo(a, b, c, d, e);
    EXPECT_DOUBLE_EQ(f.Derivative(3, 0), 6.0);
    EXPECT_DOUBLE_EQ(f.Derivative(2, 1), 0.0);
    EXPECT_DOUBLE_EQ(f.Derivative(3, 1), 18.0);
}

TEST(Surface1dPoint, ConstructionLoadingAndComparison)
{
    // An unset record still carries the partials 1 and 0, and the pair (0, 0) counts as no
    // derivative even though the record has a position.
    const QEL_Surface1dPoint unset;
    EXPECT_EQ(unset.getDerivativeDepth(), -1);
    EXPECT_EQ(unset.Derivative(1, 0), 1.0);
    EXPECT_EQ(unset.Derivative(0, 1), 0.0);
    EXPECT_EQ(unset.Derivative(0, 0), QEL_UNSET);
    // The cast selects the constructor by depth; a plain double would be read as the value. Depths
    // above 4 are cut to 4.
    EXPECT_EQ(QEL_Surface1dPoint(std::size_t(9)).getDerivativeDepth(), 4);
    EXPECT_EQ(QEL_Surface1dPoint(std::size_t(0)).Position(), 0.0);

    QEL_Surface1dPoint r(std::size_t(4));
    // A marker above the depth loaded next, to show that setData(2, ...) leaves third partials
    // untouched.
    r.Derivative(3, 0) = 42.0;
    // After the position 7, each entry equals slotOf + 1, so (0, 2) must read 5 and (0, 4) must
    // read 14.
    const double data[15] = {7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    r.setData(2, data);
    EXPECT_EQ(r.getDerivativeDepth(), 2);
    EXPECT_EQ(r.Position(), 7.0);
    EXPECT_EQ(r.Derivative(0, 2), 5.0);
    EXPECT_EQ(r.Derivative(3, 0), 42.0);
    r.setData(9, data);
    EXPECT_EQ(r.getDerivativeDepth(), 4);
    EXPECT_EQ(r.Derivative(0, 4), 14.0);
    // Null data resets the depth alone; the partials loaded before remain readable.
    r.setData(3, nullptr);
    EXPECT_EQ(r.getDerivativeDepth(), -1);
    EXPECT_EQ(r.Derivative(0, 4), 14.0);

    // The value is not compared; the writable Derivative hands out a scratch for a bad pair.
    QEL_Surface1dPoint p(1.0, 2.0, 3.0), q(5.0, 2.0, 3.0);
    EXPECT_TRUE(p == q);
    // Order 5 does not exist, so the write lands outside the record and p stays equal to q.
    p.Derivative(5, 0) = 99.0;
    EXPECT_TRUE(p == q);
    // The 99 written before does not come back: a bad pair reads as unset each time.
    EXPECT_EQ(p.Derivative(2, 3), QEL_UNSET);

    // Directional derivatives: the line (u, v) + s (1, 2) through f = u^2 v: fu = 2uv, ...
    const QEL_Surface1dPoint g(2.0, 4.0, 1.0, 4.0, 2.0, 0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    const QEL_Curve1dPoint line = g.getCurvePoint(QEL_2dVector(1, 2));
    ASSERT_EQ(line.getDerivativeDepth(), 4);
    // f(1 + s, 2 + 2s) = 2 (1 + s)^3: derivatives 6, 12, 12, 0.
    EXPECT_DOUBLE_EQ(line.Derivative(1), 6.0);
    // fuu + 2 * 2 * fuv + 4 * fvv = 4 + 8 + 0 = 12.
    EXPECT_DOUBLE_EQ(line.Derivative(2), 12.0);
    // Only the mixed third partial counts: 3 * fuuv * 1^2 * 2 = 12.
    EXPECT_DOUBLE_EQ(line.Derivative(3), 12.0);
    EXPECT_DOUBLE_EQ(line.Derivative(4), 0.0);
    EXPECT_DOUBLE_EQ(g.getCurvePoint(QEL_PARAM_V).Derivative(1), 1.0);
    EXPECT_EQ(g.getCurvePoint(QEL_PARAM_BOTH).getDerivativeDepth(), -1);
    EXPECT_EQ(QEL_Surface1dPoint(3.0).getCurvePoint(QEL_PARAM_U).getDerivativeDepth(), 0);

    // Regularity and normalisation.
    QEL_Surface1dPoint flat(1.0, 2.0, 0.0);
    EXPECT_TRUE(flat.isRegular(QEL_PARAM_U));
    EXPECT_FALSE(flat.isRegular());
    // A zero partial has no direction to scale, so normalising leaves it at zero instead of
    // dividing by it.
    flat.normalize(QEL_PARAM_V);
    EXPECT_EQ(flat.Derivative(0, 1), 0.0);
    flat.normalize(QEL_PARAM_U);
    EXPECT_DOUBLE_EQ(flat.Derivative(1, 0), 1.0);
}

TEST(Surface2dPoint, RecordBasics)
{
    QEL_Surface2dPoint r;
    EXPECT_EQ(r.getDerivativeDepth(), -1);
    const double data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Depth 2 reads six pairs, the last of which is (0, 2) = (11, 12).
    r.setData(2, data, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_BELOW);
    EXPECT_EQ(r.getDerivativeDepth(), 2);
    EXPECT_EQ(r.Position(), QEL_2dPoint(1, 2));
    EXPECT_EQ(r.Derivative(0, 2), QEL_2dVector(11, 12));
    EXPECT_EQ(r.getLimitSide(QEL_PARAM_U), QEL_LIMIT_FROM_ABOVE);
    r.setData(2, nullptr, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_BELOW);
    EXPECT_EQ(r.getDerivativeDepth(), -1);
    EXPECT_EQ(r.getLimitSide(QEL_PARAM_U), QEL_LIMIT_FROM_ABOVE);

    // A copy takes limit sides 0, assignment the sides of the source.
    QEL_Surface2dPoint sided(2, data, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_ABOVE);
    const QEL_Surface2dPoint copy(sided);
    QEL_Surface2dPoint assigned;
    assigned = sided;
    // Limit sides take part in the comparison, so a copy is unequal to a source that has sides
    // set.
    EXPECT_FALSE(copy == sided);
    EXPECT_TRUE(assigned == sided);

    // Partials (1, 0) and (2, 0) are parallel and fail, while a second partial only 1e-5 long
    // passes as long as its direction differs.
    EXPECT_FALSE(QEL_Surface2dPoint(QEL_2dPoint::Origin, QEL_2dVector(1, 0), QEL_2dVector(2, 0)).isRegular());
    EXPECT_TRUE(QEL_Surface2dPoint(QEL_2dPoint::Origin, QEL_2dVector(1, 0), QEL_2dVector(0, 1e-5)).isRegular());
    EXPECT_EQ(r.getCurvePoint(QEL_PARAM_BOTH).getDerivativeDepth(), -1);
    const QEL_Surface2dPoint first(QEL_2dPoint(3, 4), QEL_2dVector(1, 2), QEL_2dVector(5, 6));
    const QEL_Curve2dPoint along = first.getCurvePoint(QEL_PARAM_V);
    EXPECT_EQ(along.getDerivativeDepth(), 1);
    // Walking along V makes the surface's partial (0, 1) the first derivative of the curve.
    EXPECT_EQ(along.Derivative(1), QEL_2dVector(5, 6));

    // Turning keeps the lengths of the first partials and turns the directions.
    QEL_Surface2dPoint turned(QEL_2dPoint::Origin, QEL_2dVector(2, 0), QEL_2dVector(0, 3));
    turned.applyTrafo(0.5);
    EXPECT_NEAR(turned.Derivative(1, 0).Length(), 2.0, 1e-14);
    EXPECT_NEAR(turned.Derivative(0, 1).Length(), 3.0, 1e-14);
    // The parameter direction (cos, -sin) of the old parameters.
    EXPECT_NEAR(CrossProduct(turned.Derivative(1, 0), QEL_2dVector(2 * std::cos(0.5), -3 * std::sin(0.5))), 0.0, 1e-14);
    // A zero cross product would also accept the opposite direction; the positive x rules that
    // out.
    EXPECT_GT(turned.Derivative(1, 0).X(), 0.0);
    QEL_Surface2dPoint unturned = first;
    unturned.applyTrafo(0.0);
    EXPECT_TRUE(unturned == first);

    // A quarter turn about (1, 1) maps the position as a point and the partials as vectors.
    QEL_Surface2dPoint moved = first;
    // Relative to (1, 1) the point (3, 4) is (2, 3), which turns into (-3, 2) and lands at (-2,
    // 3). The partial (1, 2) is turned without the shift and becomes (-2, 1).
    EXPECT_TRUE(moved.transform(QEL_Transformation2d(QEL_2dPoint(1, 1), true, 1.5707963267948966, 1.0)));
    EXPECT_NEAR(moved.Position().x, -2.0, 1e-14);
    EXPECT_NEAR(moved.Position().y, 3.0, 1e-14);
    EXPECT_NEAR(moved.Derivative(1, 0).X(), -2.0, 1e-14);
    EXPECT_NEAR(moved.Derivative(1, 0).Y(), 1.0, 1e-14);
}

} // namespace
