/*
 * Checks the geometry root classes through tiny concrete subclasses that carry little or no data.
 * The first tests cover kind names, pointer conversion between kinds and the choice of limit side.
 * The derivative tests build a curve and a reparametrised version of it from plain polynomials,
 * flatten both into arrays and compare the adapted result with exact values. The last tests clone
 * lists and look at which slots are replaced, kept or emptied. Many outputs are preset to a marker
 * value, so a write that is absent or unwanted shows up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "qel/geometry/Geometry1d.h"
#include "qel/geometry/Geometry2d.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/math/2dPoint.h"

namespace {

// Smallest concrete space geometry: a tag that survives clone.
class TestGeometry3d : public QEL_Geometry3d {
public:
    explicit TestGeometry3d(int t = 0) : tag(t) {}
    bool isValid() const override { return true; }
    // The copy constructor carries the tag over, so an equal tag at a different address proves a
    // real copy. The new object goes straight into the smart pointer, which becomes its owner.
    QEL_Geometry_ptr clone() const override
    {
        QEL_Geometry_ptr p;
        p.Create(new TestGeometry3d(*this));
        return p;
    }
    bool getBoundingBox(QEL_BoundingBox3d&) const override { return false; }
    bool transform(QEL_Transformation3d const&) override { return false; }
    int tag;
};

// Serves the kind tests and is what ForeignCloner hands out as a clone of the wrong kind. Its own
// clone is null.
class TestGeometry1d : public QEL_Geometry1d {
public:
    bool isValid() const override { return false; }
    QEL_Geometry_ptr clone() const override { return QEL_Geometry_ptr(); }
    bool getBoundingBox(QEL_Interval&) const override { return false; }
    bool transform(QEL_Transformation1d const&) override { return false; }
};

class TestGeometry2d : public QEL_Geometry2d {
public:
    bool isValid() const override { return true; }
    QEL_Geometry_ptr clone() const override { return QEL_Geometry_ptr(); }
    bool getBoundingBox(QEL_BoundingBox2d&) const override { return false; }
    bool transform(QEL_Transformation2d const&) override { return false; }
};

} // namespace

TEST(GeometryRoot, KindNamesAndDimensions)
{
    EXPECT_STREQ(QEL_Geometry::ClassName(), "QEL_Geometry");
    EXPECT_STREQ(QEL_Geometry1d::ClassName(), "QEL_Geometry1d");
    EXPECT_STREQ(QEL_Geometry2d::ClassName(), "QEL_Geometry2d");
    EXPECT_STREQ(QEL_Geometry3d::ClassName(), "QEL_Geometry3d");

    TestGeometry1d g1;
    TestGeometry2d g2;
    TestGeometry3d g3;
    EXPECT_EQ(g1.getDimension(), 1);
    EXPECT_EQ(g2.getDimension(), 2);
    EXPECT_EQ(g3.getDimension(), 3);
    // The test class registers no kind of its own, so it answers with the name of its nearest
    // library base.
    EXPECT_STREQ(g3.IsA(), "QEL_Geometry3d");
    EXPECT_TRUE(g3.IsAKindOf("QEL_Geometry3d"));
    EXPECT_TRUE(g3.IsAKindOf("QEL_Geometry"));
    EXPECT_TRUE(g3.IsAKindOf("QEL_BaseUnknown"));
    // Kind lookup follows the base chain only: a sibling kind fails, a name in another case fails,
    // and a null name is answered with false.
    EXPECT_FALSE(g3.IsAKindOf("QEL_Geometry2d"));
    EXPECT_FALSE(g3.IsAKindOf("qel_geometry"));
    EXPECT_FALSE(g3.IsAKindOf(nullptr));
    EXPECT_TRUE(g1.IsAKindOf("QEL_Geometry1d"));
    EXPECT_FALSE(g1.IsAKindOf("QEL_Geometry3d"));

    EXPECT_EQ(QEL_Geometry2d::ROUGH_CLOSENESS_TOLERANCE, 0.001);
    EXPECT_EQ(QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE, 0.001);
}

TEST(GeometryRoot, SmartPointersTestKinds)
{
    QEL_Geometry_ptr g;
    g.Create(new TestGeometry3d(7));
    QEL_Geometry3d_ptr g3(g);
    QEL_Geometry2d_ptr g2(g);
    EXPECT_TRUE(g3.IsValid());
    EXPECT_TRUE(g2.IsNull());
    // The two references are g and g3. The refused conversion left g2 null, so it holds none.
    EXPECT_EQ(g->RefCount(), 2);

    QEL_Geometry_ptr copy = g->clone();
    ASSERT_TRUE(copy.IsValid());
    EXPECT_NE(copy.DataPtr(), g.DataPtr());
    EXPECT_EQ(copy->RefCount(), 1) << "a clone starts its own count";
    EXPECT_EQ(static_cast<TestGeometry3d*>(copy.DataPtr())->tag, 7);
}

TEST(GeometryRoot, EvalLimitSwapsSidesUnderNegativeDerivative)
{
    struct Case {
        int side;
        double d;
        int expected;
    };
    // Only a derivative strictly below zero swaps: side 0 becomes 1, and any other side becomes 0,
    // as side 5 shows. Otherwise the side passes through unchanged, even 5. Negative zero and NaN
    // do not compare below zero, so they keep the side, while -1e-300 swaps because there is no
    // tolerance.
    const Case cases[] = {
        {0, -2.0, 1}, {1, -2.0, 0}, {1, 0.0, 1}, {1, -0.0, 1}, {0, 3.0, 0},
        {1, std::nan(""), 1}, {5, -1.0, 0}, {5, 1.0, 5}, {0, -1e-300, 1},
    };
    for (const Case& c : cases) {
        QEL_LimitSide result = QEL_LIMIT_FROM_BELOW;
        QEL_Geometry::evalLimit(static_cast<QEL_LimitSide>(c.side), c.d, result);
        EXPECT_EQ(result, c.expected) << "side " << c.side << " d " << c.d;
    }
}

TEST(GeometryRoot, EvalLimitsPerDirection)
{
    // Both start at the opposite of what the first call must give, so each has to be written. The
    // x component decides u and the y component decides v: -1 turns above into below, 3 keeps
    // above.
    QEL_LimitSide u = QEL_LIMIT_FROM_ABOVE, v = QEL_LIMIT_FROM_BELOW;
    QEL_Geometry::evalLimits(QEL_LIMIT_FROM_ABOVE, QEL_2dVector(-1, 3), u, v);
    EXPECT_EQ(u, QEL_LIMIT_FROM_BELOW);
    EXPECT_EQ(v, QEL_LIMIT_FROM_ABOVE);
    QEL_Geometry::evalLimits(QEL_LIMIT_FROM_BELOW, QEL_2dVector(2, -0.5), u, v);
    EXPECT_EQ(u, QEL_LIMIT_FROM_BELOW);
    EXPECT_EQ(v, QEL_LIMIT_FROM_ABOVE);
}

namespace {

// Polynomials in one variable, coefficients lowest first: the independent truth for the
// derivatives of a composed curve.
using Poly = std::vector<double>;

// Coefficient i of a times coefficient j of b lands at power i + j, so {1, 1} times itself gives
// {1, 2, 1}. Both inputs need at least one coefficient, since the result size is computed as the
// sum of the sizes minus one.
Poly multiply(const Poly& a, const Poly& b)
{
    Poly r(a.size() + b.size() - 1, 0.0);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            r[i + j] += a[i] * b[j];
    return r;
}

// Sums c_i * inner^i, with power holding inner^i when coefficient i is reached. For outer {0, 0,
// 1} and inner {1, 1} the first two terms are zero and the third adds {1, 2, 1}.
Poly compose(const Poly& outer, const Poly& inner)
{
    Poly result{0.0};
    Poly power{1.0};
    for (double c : outer) {
        // Scaling is done on a copy because power must stay unscaled for the multiplication that
        // ends the pass.
        Poly term = power;
        for (double& x : term)
            x *= c;
        if (term.size() > result.size())
            result.resize(term.size(), 0.0);
        for (size_t i = 0; i < term.size(); ++i)
            result[i] += term[i];
        power = multiply(power, inner);
    }
    return result;
}

// k-th derivative at t.
double derivative(const Poly& p, int k, double t)
{
    double sum = 0.0;
    // Terms below power k vanish, so the sum starts at i = k, and it is empty when k exceeds the
    // degree. Each remaining term gets the factor i(i-1)...(i-k+1). For {0, 0, 1, -1} with k = 2
    // and t = 0.4 this is 2 - 6 * 0.4 = -0.4.
    for (size_t i = static_cast<size_t>(k); i < p.size(); ++i) {
        double factor = 1.0;
        for (int j = 0; j < k; ++j)
            factor *= static_cast<double>(i - static_cast<size_t>(j));
        sum += factor * p[i] * std::pow(t, static_cast<double>(i) - k);
    }
    return sum;
}

// Lays the values out as the tested function reads them: one block per order, starting with the
// position, and one entry per coordinate. With three coordinates, order 2 starts at index 6.
std::vector<double> derivativeArray(const std::vector<Poly>& curve, int depth, double t)
{
    std::vector<double> out;
    for (int k = 0; k <= depth; ++k)
        for (const Poly& c : curve)
            out.push_back(derivative(c, k, t));
    return out;
}

} // namespace

TEST(GeometryRoot, AdaptedDerivativesRecoverAReparametrisation)
{
    // Source C(s) = (1 + s, s^2 - s^3, 2 s^3 + s^4); reference C(phi(t)) with
    // phi(t) = 0.3 + 1.5 t - 0.7 t^2 + 0.2 t^3. The adapted source must reproduce the reference.
    const std::vector<Poly> curve = {{1, 1}, {0, 0, 1, -1}, {0, 0, 0, 2, 1}};
    const Poly phi = {0.3, 1.5, -0.7, 0.2};
    std::vector<Poly> composed;
    for (const Poly& c : curve)
        composed.push_back(compose(c, phi));

    // Depth 6 goes past the degree 4 of the source curve, so its last two blocks are zero while
    // those of the composed curve need not be.
    for (int depth : {1, 2, 4, 6}) {
        const double t = 0.4;
        // The source is evaluated at phi(t), not at t, because the chain rule links the two curves
        // there. Here s = 0.3 + 0.6 - 0.112 + 0.0128 = 0.8008.
        const double s = derivative(phi, 0, t);
        const std::vector<double> a = derivativeArray(composed, depth, t);
        const std::vector<double> b = derivativeArray(curve, depth, s);
        std::vector<double> r(a.size(), -99.0);
        ASSERT_TRUE(QEL_Geometry::getAdaptedDerivatives(3, depth, a.data(), b.data(), r.data()));
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(r[static_cast<size_t>(c)], -99.0) << "block 0 is never written";
        for (size_t i = 3; i < a.size(); ++i)
            EXPECT_NEAR(r[i], a[i], 1e-9 * (1.0 + std::fabs(a[i]))) << "depth " << depth << " entry " << i;
    }
}

TEST(GeometryRoot, AdaptedDerivativesKeepOnlyTheNormalDeviation)
{
    // For unrelated curves the tangential part of every order agrees by construction.
    const int depth = 4;
    const double a[] = {0, 0, 0, 2, 1, 0, 3, 1, 0.5, -1, 2, 4, 0.3, 0.2, -0.1};
    const double b[] = {9, 9, 9, 1, 1, 1, 0.5, -2, 1, 3, 0, -1, 2, 2, -3};
    double r[15] = {};
    ASSERT_TRUE(QEL_Geometry::getAdaptedDerivatives(3, depth, a, b, r));
    // The difference between reference and result must be perpendicular to B_1 at every order. At
    // order 1, A_1 = (2, 1, 0) and B_1 = (1, 1, 1) give phi_1 = 3 / 3 = 1, so the result is (1, 1,
    // 1) and the difference (1, 0, -1) has dot product 0 with B_1.
    for (int k = 1; k <= depth; ++k) {
        double dot = 0.0;
        for (int c = 0; c < 3; ++c)
            dot += (a[3 * k + c] - r[3 * k + c]) * b[3 + c];
        EXPECT_NEAR(dot, 0.0, 1e-12) << "order " << k;
    }

    // Reference equal to source: the identity change.
    ASSERT_TRUE(QEL_Geometry::getAdaptedDerivatives(3, depth, b, b, r));
    for (int i = 3; i < 15; ++i)
        EXPECT_NEAR(r[i], b[i], 1e-14);

    // B_1 = (1, 0, 0), B_2 = 0, A_1 = (2, 0, 0), A_2 = (3, 1, 0): phi_1 = 2, phi_2 = 3.
    const double a2[] = {0, 0, 0, 2, 0, 0, 3, 1, 0};
    const double b2[] = {0, 0, 0, 1, 0, 0, 0, 0, 0};
    double r2[9] = {};
    ASSERT_TRUE(QEL_Geometry::getAdaptedDerivatives(3, 2, a2, b2, r2));
    // The second order is phi_1^2 B_2 + phi_2 B_1 = (3, 0, 0): the y component 1 of A_2 is normal
    // to B_1 and drops out. Small whole numbers make the exact comparison possible.
    const double expected[] = {0, 0, 0, 2, 0, 0, 3, 0, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(r2[i], expected[i]) << i;
}

TEST(GeometryRoot, AdaptedDerivativesRefuseDegenerateInput)
{
    const double regular[] = {0, 0, 1, 0, 0, 1};
    // The first derivative has a squared length of about 1e-9, which is refused whether it belongs
    // to the reference or to the source.
    const double shortD1[] = {0, 0, std::sqrt(1e-9), 0, 0, 1};
    double r[6] = {5, 5, 5, 5, 5, 5};
    const double untouched[6] = {5, 5, 5, 5, 5, 5};

    EXPECT_FALSE(QEL_Geometry::getAdaptedDerivatives(2, 2, shortD1, regular, r));
    EXPECT_FALSE(QEL_Geometry::getAdaptedDerivatives(2, 2, regular, shortD1, r));
    EXPECT_FALSE(QEL_Geometry::getAdaptedDerivatives(0, 2, regular, regular, r));
    EXPECT_FALSE(QEL_Geometry::getAdaptedDerivatives(2, 2, nullptr, regular, r));
    EXPECT_FALSE(QEL_Geometry::getAdaptedDerivatives(2, 2, regular, regular, nullptr));
    // A byte comparison shows that every refusal above came before the first write to r.
    EXPECT_EQ(std::memcmp(r, untouched, sizeof r), 0);

    // Depth 0: the arrays have no first-derivative block to read; nothing to do.
    const double positionOnly[] = {1, 2};
    // The arrays hold just the two position entries, so reading a first derivative would run past
    // their end. A depth of zero or less must therefore return before the length check.
    EXPECT_TRUE(QEL_Geometry::getAdaptedDerivatives(2, 0, positionOnly, positionOnly, r));
    EXPECT_TRUE(QEL_Geometry::getAdaptedDerivatives(2, -3, positionOnly, positionOnly, r));
    EXPECT_EQ(std::memcmp(r, untouched, sizeof r), 0);
}

TEST(GeometryEnumerations, FixedValuesAndSideTables)
{
    static_assert(sizeof(QEL_LimitSide) == 4 && sizeof(QEL_SurfaceSide) == 4, "32-bit");
    EXPECT_EQ(QEL_LIMIT_FROM_BELOW, 0);
    EXPECT_EQ(QEL_LIMIT_FROM_ABOVE, 1);
    EXPECT_EQ(QEL_CURVE_BOTH_ENDS, -1);
    EXPECT_EQ(QEL_PARAM_BOTH, -1);
    EXPECT_EQ(QEL_AXIS_Z, 2);

    // The pairs (direction, bound) for sides 0 to 3 are (1,0), (0,1), (1,1) and (0,0). All four
    // differ, so the two functions together identify a side.
    const int direction[] = {1, 0, 1, 0};
    const int bound[] = {0, 1, 1, 0};
    for (int side = 0; side < 4; ++side) {
        EXPECT_EQ(QEL_getSideDirection(static_cast<QEL_SurfaceSide>(side)), direction[side]);
        EXPECT_EQ(QEL_getSideBound(static_cast<QEL_SurfaceSide>(side)), bound[side]);
    }
    EXPECT_EQ(QEL_getSideDirection(QEL_SIDE_NONE), QEL_PARAM_BOTH);
    EXPECT_EQ(QEL_getSideBound(static_cast<QEL_SurfaceSide>(4)), -1);

    for (int type = 0; type <= 16; ++type) {
        // Only four of the seventeen values name a side: 6, 9, 10 and 5 give sides 0, 1, 2 and 3.
        // All others must give -1.
        const int expected = type == 5 ? 3 : type == 9 ? 1 : type == 6 ? 0 : type == 10 ? 2 : -1;
        EXPECT_EQ(QEL_getSurfaceSideOf(static_cast<QEL_IsoparametricType>(type)), expected) << type;
    }
}

TEST(GeometryRoot, CloneListKeepsOutputWhereInputIsEmpty)
{
    ListOfQEL_Geometry_ptr input;
    input.resize(3);
    input[0].Create(new TestGeometry3d(1));
    input[2].Create(new TestGeometry3d(3));

    ListOfQEL_Geometry_ptr output;
    output.resize(5);
    QEL_Geometry_ptr kept;
    kept.Create(new TestGeometry3d(99));
    output[1] = kept;
    // The output shrinks from five slots to three. Slot 1 has a null input, so the geometry
    // already there survives, which the pointer comparison with kept confirms.
    QEL_Geometry::cloneList(input, output);
    ASSERT_EQ(output.size(), 3u);
    EXPECT_EQ(output[1].DataPtr(), kept.DataPtr());
    for (size_t i : {0u, 2u}) {
        ASSERT_TRUE(output[i].IsValid());
        EXPECT_NE(output[i].DataPtr(), input[i].DataPtr());
        EXPECT_EQ(static_cast<TestGeometry3d*>(output[i].DataPtr())->tag, static_cast<int>(i) + 1);
    }

    ListOfQEL_Geometry3d_ptr in3, out3;
    in3.resize(2);
    in3[0].Create(new TestGeometry3d(5));
    // With one list as both input and output, each element has to be cloned before its slot is
    // overwritten, or the source could be lost.
    QEL_Geometry::cloneList(input, input); // in place: every element replaced by its clone
    EXPECT_EQ(static_cast<TestGeometry3d*>(input[2].DataPtr())->tag, 3);
    QEL_Geometry3d::cloneList(in3, out3);
    ASSERT_EQ(out3.size(), 2u);
    // The output list started empty, so the slot added for a null input has nothing to keep and
    // stays null.
    EXPECT_TRUE(out3[1].IsNull());
    ASSERT_TRUE(out3[0].IsValid());
    EXPECT_EQ(static_cast<TestGeometry3d*>(out3[0].DataPtr())->tag, 5);
}

namespace {
// A space geometry whose clone is of another kind: the 3D list keeps no foreign clone.
class ForeignCloner : public TestGeometry3d {
public:
    // The return type is the root pointer, so a geometry of another dimension is a legal result
    // here, and the caller has to test its kind.
    QEL_Geometry_ptr clone() const override
    {
        QEL_Geometry_ptr p;
        p.Create(new TestGeometry1d);
        return p;
    }
};
} // namespace

TEST(GeometryRoot, CloneListOfSpaceGeometryDropsForeignClones)
{
    ListOfQEL_Geometry3d_ptr in, out;
    in.resize(1);
    in[0].Create(new ForeignCloner);
    out.resize(1);
    out[0].Create(new TestGeometry3d(8));
    QEL_Geometry3d::cloneList(in, out);
    // A non-null input always replaces its slot: the clone fails the conversion to a space
    // geometry, and the resulting null overwrites the old entry with tag 8. This differs from a
    // null input, which leaves the slot alone.
    EXPECT_TRUE(out[0].IsNull());
}
