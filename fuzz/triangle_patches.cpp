// Triangular Bezier patches and ellipsoids from the fuzzer's bytes: arbitrary degrees (also those
// whose storage cannot be counted), index triples, weights, transformations and split points,
// now and then with the memory running out. Nothing may crash; a refused call leaves the patch or
// ellipsoid bit for bit as it was and a refused split its outputs; on tame data an accepted split
// gives finite control points whose three patches meet at the split point, and normalize keeps
// the ellipsoid's points on it and its NURBS patches on the ellipsoid.
#include "FuzzInput.h"
#include "../tests/surfaces/TriangleBezierTruth.h"
#include "qel/foundation/detail/AllocationFailure.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfaces/Ellipsoid.h"
#include "qel/surfaces/TriangleBezierSurface.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Publishes the base's getCP, so that the checks can read stored control points directly instead
// of through the accessors under test. A rational point is read as four doubles, weighted
// coordinates followed by the weight, and any other as three.
class Patch : public QEL_TriangleBezierSurface {
public:
    using QEL_TriangleBezierSurface::QEL_TriangleBezierSurface;
    using QEL_TriangleBezierSurface::getCP;
};

// Degrees that get storage stay small; the large ones cannot even be counted in doubles.
size_t degree(FuzzInput& in)
{
    static const size_t huge[] = {size_t(1) << 31, size_t(1) << 32, 6074001000u, size_t(1) << 62, size_t(1) << 63,
                                  QEL_TriangleBezierSurface::NO_DEGREE, SIZE_MAX};
    // One byte value in eight picks a huge degree. The rest give 0 to 6, or now and then 0 to 40,
    // which crosses the limit of 32 that checkSplit accepts as a reason for refusal.
    if (in.byte() % 8 == 0)
        return huge[in.index(sizeof huge / sizeof huge[0])];
    return in.index(in.byte() % 4 == 0 ? 41 : 7);
}

// Mostly draws an index within 0 to n. The other cases give n to n + 2, just across the edge, and
// the top three values of size_t, with which a sum of indices wraps round.
size_t indexNear(FuzzInput& in, size_t n)
{
    switch (in.byte() % 6) {
    case 0: return SIZE_MAX - in.index(3);
    case 1: return n + in.index(3);
    default: return in.index(n + 1);
    }
}

// Steps of 1/8 from -16 (byte 0) to 15.875 (byte 255), each exact in a double.
double tameCoordinate(FuzzInput& in) { return (static_cast<int>(in.byte()) - 128) / 8.0; }

// Tells whether the numeric checks of checkSplit may be applied. Stored coordinates of a rational
// point carry the weight as a factor, so the bound 100 * w limits the point itself to 100. The
// comparisons are negated so that a NaN fails them.
bool tame(Patch const& p)
{
    if (!p.isValid())
        return false;
    const size_t n = p.getDegree();
    for (size_t i = 0; i <= n; ++i)
        for (size_t j = 0; i + j <= n; ++j) {
            double const* cp = p.getCP(i, j, n - i - j);
            const double w = p.isRational() ? cp[3] : 1.0;
            if (!(w >= 0.25 && w <= 4.0))
                return false;
            for (size_t c = 0; c < 3; ++c)
                if (!(std::fabs(cp[c]) <= 100.0 * w))
                    return false;
        }
    return true;
}

// Returns the patch's state as bytes, so that equality means the same bits: a NaN matches itself
// and -0 differs from 0. An invalid patch contributes just its degree and flags, since its points
// must not be read.
std::vector<unsigned char> snapshot(Patch const& p)
{
    std::vector<unsigned char> bytes;
    auto put = [&](const void* d, size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(d);
        bytes.insert(bytes.end(), b, b + n);
    };
    const size_t n = p.getDegree();
    const bool r = p.isRational(), v = p.isValid();
    put(&n, sizeof n);
    put(&r, sizeof r);
    put(&v, sizeof v);
    if (v) {
        // Point (0, 0, n) is taken as the start of one contiguous block holding all the points.
        double const* first = p.getCP(0, 0, n);
        put(first, p.getControlPointCount() * (r ? 4 : 3) * sizeof(double));
    }
    return bytes;
}

Patch makePatch(FuzzInput& in)
{
    const size_t n = degree(in);
    Patch p(n, in.byte() % 2);
    // Must come before the loops: a patch with a huge degree and no storage would otherwise be
    // walked index by index.
    if (!p.isValid())
        return p;
    const bool wild = in.byte() % 4 == 0;
    for (size_t i = 0; i <= n; ++i)
        for (size_t j = 0; i + j <= n; ++j) {
            const size_t k = n - i - j;
            QEL_3dPoint q;
            for (size_t c = 0; c < 3; ++c)
                q[c] = wild ? in.number() : tameCoordinate(in);
            p.setControlPoint(i, j, k, q);
            // Tame weights run from 0.25 to 0.25 + 15 / 4 = 4, exactly the range that tame()
            // accepts.
            if (p.isRational())
                p.setControlWeight(i, j, k, wild ? in.number() : 0.25 + (in.byte() % 16) / 4.0);
        }
    return p;
}

// Splits the patch at one parameter triple and checks the outcome in stages: the source is
// unchanged, a refusal has a reason, the three outputs have the right form, and for a tame patch
// their points are right as well.
void checkSplit(FuzzInput& in, Patch const& p)
{
    double u, v, w;
    if (in.byte() % 3 == 0) {
        u = in.number();
        v = in.number();
        w = in.number();
    } else {
        // Starting from 1 keeps all three parameters strictly between 0 and 1. For a = 1, b = 1, c
        // = 2 they are 0.25, 0.25 and 0.5; taking w as the remainder keeps the sum at 1 up to
        // rounding.
        const double a = 1 + in.byte(), b = 1 + in.byte(), c = 1 + in.byte();
        u = a / (a + b + c);
        v = b / (a + b + c);
        w = 1.0 - u - v;
    }
    QEL_NurbsSurface3d_ptr marker;
    marker.Create(new QEL_NurbsSurface3d());
    // One output starts empty and two share the marker, so a refused split that clears a pointer
    // or fills one is noticed.
    QEL_NurbsSurface3d_ptr s[3] = {marker, QEL_NurbsSurface3d_ptr(), marker};
    const std::vector<unsigned char> before = snapshot(p);
    const bool failing = in.byte() % 8 == 0;
    if (failing)
        qel_detail::armAllocationFailure(static_cast<long>(in.index(40)));
    const bool ok = p.split(u, v, w, s[0], s[1], s[2]);
    // Disarmed first, because the snapshot in the next check allocates memory itself.
    qel_detail::disarmAllocationFailure();
    FUZZ_CHECK(snapshot(p) == before);
    if (!ok) {
        FUZZ_CHECK(s[0].DataPtr() == marker.DataPtr() && s[1].IsNull() && s[2].DataPtr() == marker.DataPtr());
        // A refusal needs one of these reasons. The range tests are negated so that a NaN
        // parameter counts as one.
        FUZZ_CHECK(failing || !p.isValid() || p.getDegree() == 0 || p.getDegree() > 32 || !(u > 0 && u < 1) ||
                   !(v > 0 && v < 1) || !(w > 0 && w < 1) || !(std::fabs(u + v + w - 1) <= 1.1920928955078125e-7));
        return;
    }
    const size_t n = p.getDegree();
    for (QEL_NurbsSurface3d_ptr const& o : s) {
        FUZZ_CHECK(o.IsValid() && o.DataPtr() != marker.DataPtr());
        FUZZ_CHECK(o->getDegree(QEL_PARAM_U) == n && o->getDegree(QEL_PARAM_V) == n);
        FUZZ_CHECK(o->isRational() == p.isRational());
    }
    // Wild weights or coordinates may cancel or overflow in the split, so the values are compared
    // for tame patches alone.
    if (!tame(p))
        return;
    for (QEL_NurbsSurface3d_ptr const& o : s)
        for (size_t r = 0; r <= n; ++r)
            for (size_t c = 0; c <= n; ++c) {
                double const* cp = o->base().getCP(r, c);
                for (size_t d = 0; d < (p.isRational() ? 4u : 3u); ++d)
                    FUZZ_CHECK(std::isfinite(cp[d]));
            }
    // The patches start at the patch point at (u, v, w) and end at the corners.
    const QEL_3dPoint at = triangle_truth::evaluate(p, u, v, w);
    QEL_3dPoint start, corner, own;
    for (size_t o = 0; o < 3; ++o) {
        FUZZ_CHECK(s[o]->getControlPoint(0, 0, start) && s[o]->getControlPoint(n, n, corner));
        for (size_t c = 0; c < 3; ++c)
            FUZZ_CHECK(std::fabs(start[c] - at[c]) <= 1e-9);
        // Output 0 ends at corner (0, 0, n), output 1 at (n, 0, 0) and output 2 at (0, n, 0).
        p.getControlPoint(o == 1 ? n : 0, o == 2 ? n : 0, o == 0 ? n : 0, own);
        for (size_t c = 0; c < 3; ++c)
            FUZZ_CHECK(std::fabs(corner[c] - own[c]) <= 1e-12 * (1 + std::fabs(own[c])));
    }
}

// Runs one randomly chosen operation, possibly with an allocation failure armed. Each case reports
// through ok whether it was accepted, and the comparison at the end holds a refused one to the
// bytes taken at the start.
void editPatch(FuzzInput& in, Patch& p)
{
    const size_t n = p.getDegree();
    const std::vector<unsigned char> before = snapshot(p);
    bool ok = true;
    const bool failing = in.byte() % 8 == 0;
    if (failing)
        qel_detail::armAllocationFailure(static_cast<long>(in.index(3)));
    QEL_3dPoint q(in.number(), in.number(), in.number());
    const size_t i = indexNear(in, n), j = indexNear(in, n), k = in.byte() % 2 ? n - i - j : indexNear(in, n);
    // The sum alone is not enough, since it can wrap: for n = 3, i = SIZE_MAX and j = 0, k becomes
    // 4 and i + j + k is 3 again, though i and k are out of range.
    const bool good = n != QEL_TriangleBezierSurface::NO_DEGREE && i <= n && j <= n && k <= n && i + j + k == n;
    const int what = in.byte() % 10;
    switch (what) {
    case 0: {
        QEL_3dPoint got(1, 2, 3);
        ok = p.getControlPoint(i, j, k, got);
        FUZZ_CHECK(ok || (got[0] == 1 && got[1] == 2 && got[2] == 3));
        // Holds in one direction: an accepted call needs good indices, but good indices may still
        // be refused, as on an invalid patch.
        FUZZ_CHECK(!ok || good);
        break;
    }
    case 1:
        ok = p.setControlPoint(i, j, k, q);
        FUZZ_CHECK(!ok || good);
        break;
    case 2: {
        const double w = p.getControlWeight(i, j, k);
        FUZZ_CHECK(good || w == 1.0 || w == QEL_UNSET);
        ok = p.setControlWeight(i, j, k, in.byte() % 2 ? in.number() : 0.25 + in.byte() % 8);
        FUZZ_CHECK(!ok || good);
        break;
    }
    case 3:
        ok = p.setRational(in.byte() % 2);
        break;
    case 4:
        ok = p.removeArtificialWeights();
        break;
    case 5: {
        double m[4][4];
        for (auto& row : m)
            for (double& x : row)
                x = in.byte() % 2 ? tameCoordinate(in) : in.number();
        ok = p.transform(in.byte() % 2 ? QEL_Transformation3d(m) : QEL_Transformation3d(QEL_3dVector(q)));
        break;
    }
    case 6: {
        TriangleGridOfQEL_3dPoint grid(in.index(4));
        const bool got = p.getControlPoints(grid);
        FUZZ_CHECK(got || !p.isValid() || p.isRational());
        // An empty grid has no entry to overwrite; it goes to the setter as it is.
        if (in.byte() % 2 && grid.edgeSize() > 0)
            grid[in.index(grid.size())] = q;
        ok = p.setControlPoints(grid);
        break;
    }
    case 7: {
        QEL_TriangleGridOfDouble grid(in.index(4), 2.0);
        p.getControlWeights(grid);
        if (grid.edgeSize() > 0)
            grid[in.index(grid.size())] = in.number();
        ok = p.setControlWeights(grid);
        break;
    }
    case 8: {
        // Built while the failure may be armed, so the source can itself be invalid. If the
        // assignment does not reproduce it, ok is false and the final check requires p to have
        // kept its old state.
        const Patch other = makePatch(in);
        p = other;
        ok = snapshot(p) == snapshot(other);
        FUZZ_CHECK(ok || failing);
        break;
    }
    default: {
        QEL_BoundingBox3d box;
        const bool boxed = p.getBoundingBox(box);
        FUZZ_CHECK(boxed || !p.isValid() || p.isRational());
        FUZZ_CHECK(!p.isTrueRational() || (p.isValid() && p.isRational()));
        QEL_Geometry_ptr copy = p.clone();
        FUZZ_CHECK(copy.IsValid());
        break;
    }
    }
    qel_detail::disarmAllocationFailure();
    // The weights of a grid are set up to the first refusal.
    if (!ok && what != 7)
        FUZZ_CHECK(snapshot(p) == before);
}

// Queries an ellipsoid, then normalizes it and tests the new axes against the box, patches and
// points obtained from the old ones. The order matters: out, box and before must describe the
// shape before normalize.
void checkEllipsoid(FuzzInput& in)
{
    auto vec = [&](bool wild) {
        return wild ? QEL_3dVector(in.number(), in.number(), in.number())
                    : QEL_3dVector(tameCoordinate(in), tameCoordinate(in), tameCoordinate(in));
    };
    const bool wild = in.byte() % 3 == 0;
    QEL_Ellipsoid e(QEL_3dPoint(vec(wild)), vec(wild), vec(wild), vec(wild));
    // Makes the z axis nearly parallel to x: the added vector has coordinates of at most 16 / 1024
    // = 1/64, so the axes are close to spanning no volume.
    if (in.byte() % 4 == 0)
        e.getZAxis() = e.getXAxis() + (1.0 / 1024) * vec(false);
    const QEL_Ellipsoid before(e);
    // Compares bits, as the axes may hold NaN, which never equals itself.
    auto same = [](QEL_Ellipsoid const& a, QEL_Ellipsoid const& b) {
        return sameBits(a.getCenter(), b.getCenter()) && sameBits(a.getXAxis(), b.getXAxis()) &&
               sameBits(a.getYAxis(), b.getYAxis()) && sameBits(a.getZAxis(), b.getZAxis());
    };
    const double u = in.number(), v = in.number();
    e.getPointAt(u, v);
    e.getNormalAt(u, v);
    e.isSphere();
    QEL_BoundingBox3d box;
    const bool boxed = e.getBoundingBox(box);
    FUZZ_CHECK(boxed == e.isValid());
    ListOfQEL_NurbsSurface3d_ptr out;
    const bool patched = e.createNurbsSurfaces(out);
    FUZZ_CHECK(patched ? e.isValid() && out.size() > 0 : out.size() == 0);
    for (size_t k = 0; patched && k < out.size(); ++k)
        FUZZ_CHECK(!out[k].IsNull() && out[k]->isValid());
    QEL_Transformation3d map;
    const bool mapped = e.getSphereMapping(map);
    FUZZ_CHECK(mapped == e.isValid());
    FUZZ_CHECK(same(e, before));
    if (!e.isValid()) {
        FUZZ_CHECK(!e.normalize() && !e.transform(map) && same(e, before));
        return;
    }
    // Axes of moderate size and well apart: normalize keeps the points, the box holds them.
    const QEL_3dVector &X = before.getXAxis(), &Y = before.getYAxis(), &Z = before.getZAxis();
    const double lengths = X.Length() * Y.Length() * Z.Length();
    // The triple product over the lengths is 1 for perpendicular axes and 0 for axes in one plane.
    // A zero axis gives 0 > 0 and is not moderate, so onEllipsoid below does not divide by a
    // vanishing determinant.
    const bool moderate = !wild && std::fabs(TripleProduct(X, Y, Z)) > 0.05 * lengths;
    FUZZ_CHECK(e.normalize());
    for (size_t c = 0; c < 3; ++c)
        FUZZ_CHECK(std::isfinite(e.getXAxis()[c]) && std::isfinite(e.getYAxis()[c]) && std::isfinite(e.getZAxis()[c]));
    if (!moderate)
        return;
    const double size = X.Length() + Y.Length() + Z.Length();
    // On the normalised ellipsoid: p - C = A' s with |s| = 1.
    auto onEllipsoid = [&](QEL_3dPoint const& p) {
        const QEL_3dVector d = p - e.getCenter();
        const double det = TripleProduct(e.getXAxis(), e.getYAxis(), e.getZAxis());
        // Cramer's rule for the coordinates of d along the three axes. With perpendicular axes of
        // lengths 2, 1 and 1 and d = (2, 0, 0), the determinant is 2 and s = (1, 0, 0), which has
        // length 1.
        const QEL_3dVector s(TripleProduct(d, e.getYAxis(), e.getZAxis()) / det,
                             TripleProduct(e.getXAxis(), d, e.getZAxis()) / det,
                             TripleProduct(e.getXAxis(), e.getYAxis(), d) / det);
        return std::fabs(s.Length() - 1.0) <= 1e-8;
    };
    FUZZ_CHECK(patched);
    for (size_t k = 0; k < out.size(); ++k) {
        const QEL_Interval U = out[k]->getDomain(QEL_PARAM_U), V = out[k]->getDomain(QEL_PARAM_V);
        // Nine points per patch, ends of the domain included.
        for (double a : {0.0, 0.3, 1.0})
            for (double b : {0.0, 0.6, 1.0})
                FUZZ_CHECK(onEllipsoid(out[k]->getPointAt(U.getMin() + a * (U.getMax() - U.getMin()),
                                                          V.getMin() + b * (V.getMax() - V.getMin()))));
    }
    for (double a : {0.0, 1.0, 2.5, -2.0})
        for (double b : {-1.2, 0.0, 0.5}) {
            const QEL_3dPoint p = before.getPointAt(a, b);
            for (size_t c = 0; c < 3; ++c)
                FUZZ_CHECK(p[c] >= box.getMinCorner()[c] - 1e-12 * size &&
                           p[c] <= box.getMaxCorner()[c] + 1e-12 * size);
            FUZZ_CHECK(onEllipsoid(p));
        }
}

} // namespace

// One first byte in four tests an ellipsoid. Otherwise a single patch goes through at most eight
// steps, so splits and edits also meet the states that earlier edits left behind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    if (in.byte() % 4 == 0) {
        checkEllipsoid(in);
        return 0;
    }
    Patch patch = makePatch(in);
    for (int step = 0; step < 8 && !in.empty(); ++step) {
        if (in.byte() % 3 == 0)
            checkSplit(in, patch);
        else
            editPatch(in, patch);
    }
    return 0;
}
