// Point-set utilities on arbitrary point lists: enclosing balls cover their points and balls
// through points pass through them, the collapse test agrees with the set's diameter (Jung's
// bounds), gravity centres lie in the coordinate range, main axes form an orthonormal frame
// ordered by spread, oriented boxes contain their points, and every failure gives the failure
// outputs.
#include "FuzzInput.h"
#include "qel/math/BoundingCuboid.h"
#include "qel/math/BoundingRectangle.h"
#include "qel/utils/ConstructionUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Every coordinate loop in the checks is bounded by this count, so the same template serves plane
// and space points.
template <class P>
constexpr std::size_t dim()
{
    // The quotient is the coordinate count only while P holds nothing but doubles: 16 bytes / 8
    // gives 2, 24 / 8 gives 3. Any other member in the point type would make the loops read past
    // the coordinates.
    return sizeof(P) / sizeof(double);
}

template <class P>
bool finitePoint(P const& p)
{
    for (std::size_t c = 0; c < dim<P>(); ++c)
        if (!std::isfinite(p[c]))
            return false;
    return true;
}

// Takes one number per coordinate in index order, so a point uses the same stretch of input on
// each run.
template <class P>
P decodePoint(FuzzInput& in)
{
    P p;
    for (std::size_t c = 0; c < dim<P>(); ++c)
        p[c] = in.number();
    return p;
}

// Facts about a list that decide which checks apply.
template <class P, class List>
struct SetFacts {
    bool finite = true;
    bool moderate = true; // every coordinate below 1e100 in magnitude
    double extent = 0.0;  // the largest coordinate magnitude
    double diameter = 0.0;

    // An empty list keeps the defaults, which read as finite and moderate with extent 0. The
    // checks therefore test for size 0 before they consult these facts.
    explicit SetFacts(List const& points)
    {
        for (std::size_t i = 0; i < points.size(); ++i)
            for (std::size_t c = 0; c < dim<P>(); ++c) {
                const double v = points[i][c];
                finite = finite && std::isfinite(v);
                // A comparison with NaN is false, so NaN clears this as infinity does. A moderate
                // set is thus also finite, which lets some checks test moderate alone.
                moderate = moderate && std::fabs(v) < 1e100;
                // With extent as the first argument, std::max keeps it when v is NaN, so a NaN
                // coordinate does not spoil the maximum.
                extent = std::max(extent, std::fabs(v));
            }
        // Below 1e100 a coordinate difference stays under 2e100 and its square under 4e200, well
        // inside the range of double. For other sets the diameter stays 0 and must not be used.
        if (moderate)
            for (std::size_t i = 0; i < points.size(); ++i)
                for (std::size_t j = i + 1; j < points.size(); ++j)
                    diameter = std::max(diameter, points[i].Dist(points[j]));
    }
};

// Offsets from the centre are compared on the scale of the set; below 1e-280 the squared
// distances underflow, so such sets only have to give finite outputs.
bool measurable(double extent) { return extent > 1e-140; }

template <class P, class List>
void checkBall(List const& points, SetFacts<P, List> const& facts, bool ok, P const& center, double radius)
{
    // No ball exists for an empty list, so the call must report failure; center and radius are not
    // examined then.
    if (points.size() == 0) {
        FUZZ_CHECK(!ok);
        return;
    }
    // A refusal on a non-empty list is accepted, and so is any outcome for a set with NaN,
    // infinity or a coordinate of 1e100 and more. Only a ball reported for a moderate set is
    // judged.
    if (!facts.moderate || !ok)
        return;
    FUZZ_CHECK(finitePoint(center) && std::isfinite(radius) && radius >= 0.0);
    // The relative part follows the rounding of the coordinates: an extent of 1000 allows 1e-9.
    // The absolute part keeps the tolerance above zero when every coordinate is 0.
    const double slack = 1e-12 * facts.extent + 1e-290;
    for (std::size_t i = 0; i < points.size(); ++i)
        FUZZ_CHECK(center.Dist(points[i]) <= radius * (1 + 1e-9) + slack);
    // Never larger than the ball over the first point with the diameter as radius.
    FUZZ_CHECK(radius <= facts.diameter * (1 + 1e-9) + slack);
}

// All points fit into a ball of diameter tol: never when two are farther apart than tol; always
// when the diameter bound of Jung's theorem is within tol.
template <class P, class List>
void checkCollapse(List const& points, SetFacts<P, List> const& facts, bool collapsed, double tol, double jung)
{
    if (points.size() == 0) {
        FUZZ_CHECK(!collapsed);
        return;
    }
    // With an infinite or NaN tol, or offsets too small to square, the comparisons below would say
    // nothing reliable, so either answer passes.
    if (!facts.moderate || !std::isfinite(tol) || !measurable(facts.extent))
        return;
    const double slack = 1e-9 * facts.extent;
    // Between the two bounds either answer passes. In the plane jung is about 1.1547, so for a
    // diameter of 1 a tol of 0.9 must not collapse, a tol of 1.2 must, and 1.1 may go either way,
    // apart from slack. A negative tol puts no demand on a negative answer.
    if (collapsed)
        FUZZ_CHECK(facts.diameter <= tol + slack);
    else if (tol >= 0.0)
        FUZZ_CHECK(!(jung * facts.diameter < tol - slack));
}

// The variance of the offsets along a unit direction.
template <class P, class V, class List>
double spreadAlong(List const& points, P const& center, V const& axis)
{
    // The sum is not divided by the number of points. checkFrame only compares sums over the same
    // list, where that factor would cancel. Offsets of 3 and -3 along the axis give 18.
    double s = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double t = (points[i] - center) * axis;
        s += t * t;
    }
    return s;
}

// The argument before must be the value center held when the call under test began, and the axes
// must have been filled with something other than zero; otherwise the failure branch could not
// tell a written output from an untouched one.
template <class P, class V, class List>
void checkFrame(List const& points, SetFacts<P, List> const& facts, bool ok, P const& before, P const& center,
                V const* axes)
{
    constexpr std::size_t N = dim<P>();
    // On failure the two outputs behave differently: the centre keeps its old bits, while each
    // axis is overwritten with the zero vector.
    if (points.size() == 0 || !facts.finite) {
        FUZZ_CHECK(!ok);
        FUZZ_CHECK(sameBits(center, before));
        for (std::size_t k = 0; k < N; ++k)
            FUZZ_CHECK(sameBits(axes[k], V::Zero));
        return;
    }
    // Any non-empty finite list has to succeed, including a single point or points that all
    // coincide, where no direction is preferred and the axes must still be orthonormal.
    FUZZ_CHECK(ok);
    FUZZ_CHECK(finitePoint(center));
    for (std::size_t k = 0; k < N; ++k) {
        FUZZ_CHECK(std::fabs(axes[k].Length() - 1.0) < 1e-9);
        for (std::size_t l = k + 1; l < N; ++l)
            FUZZ_CHECK(std::fabs(axes[k] * axes[l]) < 1e-9);
    }
    // The frame itself is checked at any finite scale, but the spreads square the offsets, which
    // could overflow for huge sets and underflow for tiny ones.
    if (!facts.moderate || !measurable(facts.extent))
        return;
    // Ordered from the largest spread to the smallest, up to the uncertainty of eigenvectors of
    // nearly equal eigenvalues.
    double total = 0.0;
    // For orthonormal axes this equals the sum of the spreads along them, so it gives the
    // tolerance below a scale that does not depend on how the axes lie.
    for (std::size_t i = 0; i < points.size(); ++i)
        total += (points[i] - center).LengthSqr();
    for (std::size_t k = 0; k + 1 < N; ++k)
        FUZZ_CHECK(spreadAlong(points, center, axes[k]) >= spreadAlong(points, center, axes[k + 1]) - 1e-6 * total);
}

// Each axis of the box is taken as a half extent: its direction is the side's direction and its
// length the distance from the centre to the face.
template <class P, class Box, class List>
void checkBox(List const& points, SetFacts<P, List> const& facts, bool ok, Box const& box, P const& before,
              double tol)
{
    constexpr std::size_t N = dim<P>();
    using V = std::decay_t<decltype(box.Axis(0))>;
    if (points.size() == 0 || !facts.finite || !std::isfinite(tol)) {
        FUZZ_CHECK(!ok);
        FUZZ_CHECK(sameBits(box.Center(), before));
        for (std::size_t k = 0; k < N; ++k)
            FUZZ_CHECK(sameBits(box.Axis(k), V::Zero));
        return;
    }
    // A negative margin still has to report success here; only the containment test below is left
    // out for it.
    FUZZ_CHECK(ok);
    // NaN was already handled above, so the negated comparison singles out negative margins. Those
    // may shrink the box below its points, and containment cannot be demanded.
    if (!facts.moderate || !(tol >= 0.0) || tol > 1e100)
        return;
    FUZZ_CHECK(finitePoint(box.Center()));
    // The margin enters the scale because it enlarges the box, and with it the rounding of centre
    // and axes.
    const double slack = 1e-9 * (facts.extent + tol) + 1e-290;
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t k = 0; k < N; ++k) {
            const double length = box.Axis(k).Length();
            FUZZ_CHECK(std::isfinite(length));
            // Dividing the scalar product by the length gives the offset along the axis, to be
            // compared with that same length. For an axis (2, 0), centre (0, 0) and point (1.5, 7)
            // this is 3 / 2 = 1.5 <= 2. An axis of length zero has no direction and would divide
            // by zero.
            if (length > 0.0)
                FUZZ_CHECK(std::fabs((points[i] - box.Center()) * box.Axis(k)) / length <= length + slack);
        }
}

template <class P, class List>
void checkGravity(List const& points, SetFacts<P, List> const& facts, bool ok, P const& center)
{
    // Unlike the main axes, which leave the centre alone, a failed gravity centre is reset to the
    // origin.
    if (points.size() == 0 || !facts.finite) {
        FUZZ_CHECK(!ok);
        FUZZ_CHECK(sameBits(center, P::Origin));
        return;
    }
    // Finite coordinates near the top of the double range are included, so a plain sum that
    // overflows to infinity would fail here.
    FUZZ_CHECK(ok && finitePoint(center));
    // The centre is held against the range of each coordinate instead of a recomputed mean, which
    // would have the same overflow. Coordinates 2, 4 and 9 allow anything from 2 to 9.
    for (std::size_t c = 0; c < dim<P>(); ++c) {
        double lo = points[0][c], hi = points[0][c];
        for (std::size_t i = 1; i < points.size(); ++i) {
            lo = std::min(lo, points[i][c]);
            hi = std::max(hi, points[i][c]);
        }
        const double slack = 1e-12 * std::max(std::fabs(lo), std::fabs(hi));
        FUZZ_CHECK(center[c] >= lo - slack && center[c] <= hi + slack);
    }
}

// Balls through two, three and four points pass through them when they report success and cover
// them either way.
template <class P>
void checkThrough(P const* q, std::size_t count, bool ok, P const& center, double radius)
{
    double extent = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!finitePoint(q[i]))
            return;
        for (std::size_t c = 0; c < dim<P>(); ++c)
            extent = std::max(extent, std::fabs(q[i][c]));
    }
    // The extent also sets the tolerances below, so it has to be in a range where distances
    // neither overflow nor underflow.
    if (!(extent < 1e100) || !measurable(extent))
        return;
    FUZZ_CHECK(finitePoint(center) && std::isfinite(radius));
    for (std::size_t i = 0; i < count; ++i) {
        const double d = center.Dist(q[i]);
        // Covering is required even when the construction reports failure, so its outputs must
        // then still describe a ball over the points.
        FUZZ_CHECK(d <= radius * (1 + 1e-9) + 1e-12 * extent);
        // Nearly collinear points give a radius far above their extent, so this tolerance grows
        // with the radius as well.
        if (ok)
            FUZZ_CHECK(std::fabs(d - radius) <= 1e-6 * (radius + extent));
    }
}

void plane(FuzzInput& in)
{
    ListOfQEL_2dPoint points;
    const size_t n = in.index(12);
    // About a quarter of the points repeat an earlier one, which brings in coincident points. The
    // test of i comes after the byte is read, so the first point uses a byte too. The other branch
    // yields a temporary, so the conditional does as well, and Append gets no reference into the
    // list it is growing.
    for (size_t i = 0; i < n; ++i)
        points.Append(in.byte() % 4 == 0 && i > 0 ? points[in.index(i)] : decodePoint<QEL_2dPoint>(in));
    const SetFacts<QEL_2dPoint, ListOfQEL_2dPoint> facts(points);

    QEL_2dPoint center(7.0, 7.0);
    double radius = 0.0;
    checkBall(points, facts, QEL_ConstructionUtils::evalBoundingCircle(points, center, radius), center, radius);
    const double tol = in.number();
    // Jung's theorem bounds the enclosing radius in the plane by the diameter / sqrt(3); doubled,
    // this gives the factor 2 / sqrt(3).
    checkCollapse(points, facts, QEL_ConstructionUtils::isCollapsed(points, tol), tol, 2.0 / std::sqrt(3.0));

    // Starts away from the origin so that the reset on failure shows.
    QEL_2dPoint g(5.0, 5.0);
    checkGravity(points, facts, QEL_ConstructionUtils::evalGravityCenter(points, g), g);

    const QEL_2dPoint before(3.0, -1.0);
    QEL_2dPoint c = before;
    // Filler that is neither zero nor of unit length, so axes left unwritten fail in both branches
    // of checkFrame.
    QEL_2dVector axes[2] = {QEL_2dVector(9.0, 9.0), QEL_2dVector(9.0, 9.0)};
    const bool ok = QEL_ConstructionUtils::evalMainAxesSystem(points, c, axes[0], axes[1]);
    checkFrame(points, facts, ok, before, c, axes);
    // Exact equality: the second axis must be the perpendicular of the first, which also fixes its
    // sign.
    if (ok)
        FUZZ_CHECK(axes[1] == axes[0].perpendicular());

    // The regression line must return the frame's centre and first axis bit for bit, with the same
    // verdict.
    QEL_2dPoint lineAt = before;
    QEL_2dVector direction;
    FUZZ_CHECK(QEL_ConstructionUtils::evalRegressionLine(points, lineAt, direction) == ok);
    if (ok)
        FUZZ_CHECK(sameBits(lineAt, c) && sameBits(direction, axes[0]));

    QEL_BoundingRectangle box;
    box.Center() = before;
    const double margin = in.number();
    checkBox(points, facts, QEL_ConstructionUtils::evalBoundingRectangle(points, box, margin), box, before, margin);

    if (n > 0) {
        QEL_BoundingRectangle single;
        // For one point the verdict depends on the margin alone: zero, negative and NaN margins
        // must all be refused. The centre has to be the point's own bits either way, even when the
        // point is not finite.
        FUZZ_CHECK(QEL_ConstructionUtils::evalBoundingRectangle(points[0], single, margin) == (margin > 0.0));
        FUZZ_CHECK(sameBits(single.Center(), points[0]));
    }
    if (n >= 3) {
        QEL_2dPoint q[3] = {points[0], points[1], points[2]};
        QEL_2dPoint m;
        double r = 0.0;
        checkThrough(q, 2, QEL_ConstructionUtils::evalRangeVia2Points(q[0], q[1], m, r), m, r);
        checkThrough(q, 3, QEL_ConstructionUtils::evalCircleVia3Points(q[0], q[1], q[2], m, r), m, r);
    }
}

void space(FuzzInput& in)
{
    ListOfQEL_3dPoint points;
    const size_t n = in.index(12);
    for (size_t i = 0; i < n; ++i)
        points.Append(in.byte() % 4 == 0 && i > 0 ? points[in.index(i)] : decodePoint<QEL_3dPoint>(in));
    const SetFacts<QEL_3dPoint, ListOfQEL_3dPoint> facts(points);

    QEL_3dPoint center(7.0, 7.0, 7.0);
    double radius = 0.0;
    checkBall(points, facts, QEL_ConstructionUtils::evalBoundingSphere(points, center, radius), center, radius);
    const double tol = in.number();
    // In space Jung's radius is the diameter times sqrt(3 / 8), and twice that is sqrt(1.5), about
    // 1.2247.
    checkCollapse(points, facts, QEL_ConstructionUtils::isCollapsed(points, tol), tol, std::sqrt(1.5));

    QEL_3dPoint g(5.0, 5.0, 5.0);
    checkGravity(points, facts, QEL_ConstructionUtils::evalGravityCenter(points, g), g);

    // The same points as a net of one row.
    MatrixOfQEL_3dPoint net;
    // An empty list leaves the net unsized, and the comparisons between net and list below are
    // skipped for it.
    if (n > 0)
        net.resize(1, n);
    if (n > 0)
        for (size_t i = 0; i < n; ++i)
            net(0, i) = points[i];

    const QEL_3dPoint before(3.0, -1.0, 2.0);
    QEL_3dPoint c = before;
    QEL_3dVector axes[3] = {QEL_3dVector(9.0, 9.0, 9.0), QEL_3dVector(9.0, 9.0, 9.0), QEL_3dVector(9.0, 9.0, 9.0)};
    const bool ok = QEL_ConstructionUtils::evalMainAxesSystem(points, c, axes[0], axes[1], axes[2]);
    checkFrame(points, facts, ok, before, c, axes);
    // Fixes the orientation: the third axis is the cross product of the first two, so the frame is
    // right-handed.
    if (ok)
        FUZZ_CHECK((CrossProduct(axes[0], axes[1]) - axes[2]).Length() < 1e-9);
    // The net holds the same points in the same order, so its results must match the list's to the
    // last bit, not just within rounding.
    if (n > 0) {
        QEL_3dPoint cn = before;
        QEL_3dVector an[3];
        FUZZ_CHECK(QEL_ConstructionUtils::evalMainAxesSystem(net, cn, an[0], an[1], an[2]) == ok);
        FUZZ_CHECK(sameBits(cn, c));
        for (int k = 0; k < 3; ++k)
            FUZZ_CHECK(sameBits(an[k], axes[k]));
        QEL_3dPoint gn;
        FUZZ_CHECK(QEL_ConstructionUtils::evalGravityCenter(net, gn) == (ok && facts.finite));
    }

    // The line follows the first axis, of largest spread, and the plane's normal is the third, of
    // smallest spread. The variants that return only a direction must agree bit for bit with those
    // that also return a point.
    QEL_3dPoint lineAt = before;
    QEL_3dVector direction, normal, onlyDirection, onlyNormal;
    QEL_3dPoint planeAt = before;
    FUZZ_CHECK(QEL_ConstructionUtils::evalRegressionLine(points, lineAt, direction) == ok);
    FUZZ_CHECK(QEL_ConstructionUtils::evalRegressionPlane(points, planeAt, normal) == ok);
    FUZZ_CHECK(QEL_ConstructionUtils::evalRegressionLineDirection(points, onlyDirection) == ok);
    FUZZ_CHECK(QEL_ConstructionUtils::evalRegressionPlaneNormal(points, onlyNormal) == ok);
    if (ok)
        FUZZ_CHECK(sameBits(lineAt, c) && sameBits(planeAt, c) && sameBits(direction, axes[0]) &&
                   sameBits(normal, axes[2]) && sameBits(onlyDirection, axes[0]) && sameBits(onlyNormal, axes[2]));

    const double margin = in.number();
    QEL_BoundingCuboid box;
    box.Center() = before;
    const bool boxed = QEL_ConstructionUtils::evalBoundingCuboid(points, box, margin);
    checkBox(points, facts, boxed, box, before, margin);
    if (n > 0) {
        // Given the same starting centre as the list's box, so that the bit comparison also holds
        // when both calls fail and leave it alone.
        QEL_BoundingCuboid fromNet;
        fromNet.Center() = before;
        FUZZ_CHECK(QEL_ConstructionUtils::evalBoundingCuboid(net, fromNet, margin) == boxed);
        FUZZ_CHECK(sameBits(fromNet.Center(), box.Center()));
        for (int k = 0; k < 3; ++k)
            FUZZ_CHECK(sameBits(fromNet.Axis(k), box.Axis(k)));
        QEL_BoundingCuboid single;
        FUZZ_CHECK(QEL_ConstructionUtils::evalBoundingCuboid(points[0], single, margin) == (margin > 0.0));
        FUZZ_CHECK(sameBits(single.Center(), points[0]));
    }
    if (n >= 4) {
        // The first two, three and four points are reused for the three constructions, each of
        // which overwrites m and r.
        QEL_3dPoint q[4] = {points[0], points[1], points[2], points[3]};
        QEL_3dPoint m;
        double r = 0.0;
        checkThrough(q, 2, QEL_ConstructionUtils::evalRangeVia2Points(q[0], q[1], m, r), m, r);
        checkThrough(q, 3, QEL_ConstructionUtils::evalCircleVia3Points(q[0], q[1], q[2], m, r), m, r);
        checkThrough(q, 4, QEL_ConstructionUtils::evalSphereVia4Points(q[0], q[1], q[2], q[3], m, r), m, r);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // The lowest bit of the first byte picks the dimension, and the remaining bytes feed that one
    // run.
    if (in.byte() % 2)
        space(in);
    else
        plane(in);
    return 0;
}
