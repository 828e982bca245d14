// Shape tests of the NURBS curves from their control polygons, and the clean-up of planar
// curves.

#include <cmath>
#include <new>

#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/ConstructionUtils.h"

namespace {
// Largest absolute difference allowed between the weights of two mirrored control points.
constexpr double WEIGHT_TOLERANCE = 1.1920928955078125e-7;
constexpr double STRAIGHT_TOLERANCE = 1.490116119385e-8;

// Returns a vector perpendicular to v, not normalised. Crossing with the x axis would give zero
// for a v along that axis, so the y axis serves there; a zero v yields the z axis.
QEL_3dVector normalAcross(QEL_3dVector const& v)
{
    if (v.y != 0.0 || v.z != 0.0)
        return CrossProduct(v, QEL_3dVector::XAxis);
    if (v.x != 0.0)
        return CrossProduct(v, QEL_3dVector::YAxis);
    return QEL_3dVector::ZAxis;
}
} // namespace

bool qel_detail::NurbsCurve3dTraits::collapsed(ListOfQEL_3dPoint const& points, double tol)
{
    return QEL_ConstructionUtils::isCollapsed(points, tol);
}

bool qel_detail::NurbsCurve2dTraits::collapsed(ListOfQEL_2dPoint const& points, double tol)
{
    QEL_2dPoint center;
    double radius = 0.0;
    // The points count as collapsed when the diameter of their bounding circle is within tol.
    return QEL_ConstructionUtils::evalBoundingCircle(points, center, radius) && tol >= 2.0 * radius;
}

// Pairs (i, n-1-i) must mirror each other about one plane. The plane comes from the pair
// farthest apart; when every pair nearly coincides the polygon folds back onto itself and the
// plane is chosen to contain it.
bool QEL_NurbsCurve3d::isSymmetric(double tol, QEL_Plane* plane) const
{
    // A symmetric polygon alone is not enough: uneven knots would weight its two halves
    // differently.
    if (!isValid() || !getKnotVector().isSymmetric(tol))
        return false;
    ListOfQEL_3dPoint points;
    if (!getControlPoints(points))
        return false;
    const size_t n = points.size();
    if (isRational())
        for (size_t i = 0; i < n - 1 - i; ++i)
            if (!(std::fabs(getControlWeight(i) - getControlWeight(n - 1 - i)) <= WEIGHT_TOLERANCE))
                return false;
    size_t widest = 0;
    // Starts below any squared distance, so the first pair is taken even if its points coincide.
    double widestSqr = -1.0;
    for (size_t i = 0; i < n - 1 - i; ++i) {
        const double d = points[i].DistSqr(points[n - 1 - i]);
        if (d > widestSqr) {
            widestSqr = d;
            widest = i;
        }
    }
    const QEL_3dPoint middle = (points[widest] + points[n - 1 - widest]) / 2.0;
    QEL_3dVector normal = points[n - 1 - widest] - points[widest];
    if (widestSqr <= tol * tol) {
        if (n == 2) {
            normal = QEL_3dVector::ZAxis;
        } else if (n > 4) {
            // With the pairs coinciding, the first half, including the middle point, describes the
            // whole polygon. If it lies on a line and gives no plane normal, any direction across
            // that line will do.
            ListOfQEL_3dPoint half((n + 1) / 2);
            for (size_t i = 0; i < (n + 1) / 2; ++i)
                half.Append(points[i]);
            if (!QEL_ConstructionUtils::evalRegressionPlaneNormal(half, normal)) {
                QEL_3dVector line;
                QEL_ConstructionUtils::evalRegressionLineDirection(half, line);
                normal = normalAcross(line);
            }
        } else {
            // Three or four points fold onto a single segment, so a normal across it is
            // sufficient.
            normal = normalAcross(points[1] - points[0]);
        }
    }
    const QEL_Plane mirror(middle, normal);
    if (!mirror.isValid())
        return false;
    // Unlike the loops above, this one includes the middle point of an odd count, which is paired
    // with itself and so has to lie on the plane.
    for (size_t i = 0; i <= n - 1 - i; ++i) {
        QEL_3dPoint foot;
        mirror.getClosestPoint(points[i], foot);
        const QEL_3dPoint mid = (points[i] + points[n - 1 - i]) / 2.0;
        // For mirrored points the foot of one is the midpoint of both. With the plane x = 0, (-3,
        // 1, 0) and (3, 1.5, 0) have foot (0, 1, 0) and midpoint (0, 1.25, 0), a miss of 0.25.
        if (!(mid.Dist(foot) <= tol))
            return false;
    }
    if (plane)
        *plane = mirror;
    return true;
}

namespace {

struct TinyInterval {
    double start;
    double end;
};

// The spans whose shaping control points fit into the tolerance box, touching ones merged.
std::vector<TinyInterval> tinySpans(QEL_NurbsCurve2d const& curve, QEL_2dVector const& tol)
{
    std::vector<TinyInterval> tiny;
    QEL_ListOfDouble breaks;
    if (!curve.getSpanVector(breaks))
        return tiny;
    const size_t p = curve.getDegree();
    for (size_t k = 1; k < breaks.size(); ++k) {
        // The span's midpoint cannot fall on a break, so the next knot is the one closing this
        // span. Its index idx gives the shaping points idx - p to idx; for the first span of a
        // clamped cubic, idx is 3 and the points are 0 to 3.
        const size_t idx = curve.getKnotVector().getNextKnotIndex((breaks[k - 1] + breaks[k]) / 2.0, false);
        if (idx == QEL_KnotVector::NO_INDEX || idx < p)
            continue;
        double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
        bool read = true;
        for (size_t i = idx - p; i <= idx && read; ++i) {
            QEL_2dPoint q;
            read = curve.getControlPoint(i, q);
            for (size_t c = 0; c < 2 && read; ++c) {
                lo[c] = std::fmin(lo[c], q[c]);
                hi[c] = std::fmax(hi[c], q[c]);
            }
        }
        if (!read || !(hi[0] - lo[0] <= tol.x) || !(hi[1] - lo[1] <= tol.y))
            continue;
        // Exact equality works because both values come from the same breaks list. Tiny spans [1,
        // 2] and [2, 3] become one entry [1, 3].
        if (!tiny.empty() && tiny.back().end == breaks[k - 1])
            tiny.back().end = breaks[k];
        else
            tiny.push_back({breaks[k - 1], breaks[k]});
    }
    return tiny;
}

} // namespace

// Reduces the curve in stages: needless weights, then a straight polygon to a line, then tiny
// spans at the end, the start and the interior. The result tells whether anything changed, not
// whether every stage succeeded; a stage that fails is skipped and keeps the curve reached so far.
bool QEL_NurbsCurve2d::simplify(QEL_2dVector const& tol)
{
    bool changed = false;
    if (isRational()) {
        removeArtificialWeights();
        changed = !isRational();
    }
    if (!isValid())
        return changed;
    // A non-rational curve with two points is already as simple as the replacement, and rebuilding
    // it would wrongly report a change.
    if (base().isStraightPolygon(STRAIGHT_TOLERANCE) && (getControlPointCount() > 2 || isRational())) {
        const QEL_2dPoint a = getPointAtStart();
        const QEL_2dPoint b = getPointAtEnd();
        const QEL_Interval domain = getDomain();
        QEL_NurbsCurve2d line(a, b, domain);
        // The new line starts with its own settings, so those of this curve are carried over along
        // with the domain.
        line.setParameterSnapTolerance(getParameterSnapTolerance());
        line.enableOutsideEvaluation(isOutsideEvaluable());
        if (line.isValid()) {
            *this = line;
            changed = true;
        }
    }
    // The steps below treat the first and last control points as the curve's ends, which needs
    // clamped ends, and removing a span must leave another one.
    if (!isClamped(QEL_CURVE_BOTH_ENDS) || getSpanCount() < 2)
        return changed;
    std::vector<TinyInterval> tiny = tinySpans(*this, tol);
    QEL_Interval D = getDomain();
    // The end spans: trimmed off, the old end point put back.
    if (!tiny.empty() && tiny.back().end == D.getMax() && tiny.back().start > D.getMin()) {
        const size_t last = getControlPointCount() - 1;
        QEL_2dPoint end;
        const double w = getControlWeight(last);
        QEL_NurbsCurve2d work(*this);
        if (getControlPoint(last, end) && work.trim(QEL_Interval(D.getMin(), tiny.back().start))) {
            const size_t newLast = work.getControlPointCount() - 1;
            // Trimming leaves the cut position and its weight at the new end. Restoring both keeps
            // the end point where it was, while the domain shrinks: [0, 10] with a tiny [9.9, 10]
            // ends at 9.9.
            if ((!work.isRational() || work.setControlWeight(newLast, w)) && work.setControlPoint(newLast, end)) {
                *this = work;
                changed = true;
            }
        }
        // The entry is dropped even if the trim failed, so the inner loop never meets it.
        tiny.pop_back();
        D = getDomain();
    }
    if (!tiny.empty() && tiny.front().start == D.getMin() && tiny.front().end < D.getMax()) {
        QEL_2dPoint start;
        const double w = getControlWeight(0);
        QEL_NurbsCurve2d work(*this);
        if (getControlPoint(0, start) && work.trim(QEL_Interval(tiny.front().end, D.getMax()))) {
            if ((!work.isRational() || work.setControlWeight(0, w)) && work.setControlPoint(0, start)) {
                *this = work;
                changed = true;
            }
        }
        tiny.erase(tiny.begin());
        D = getDomain();
    }
    // Inner spans, from the last to the first so that the parameters of the others stay valid.
    const double joinTolerance = tol.Length();
    for (size_t k = tiny.size(); k-- > 0;) {
        TinyInterval const& span = tiny[k];
        if (!(span.start > D.getMin()) || !(span.end < D.getMax()))
            continue;
        QEL_NurbsCurve2d_ptr rest;
        rest.Create(new (std::nothrow) QEL_NurbsCurve2d(*this));
        // The pieces before and after the span are cut from separate copies. Only a successful
        // append is assigned back, so a span that cannot be bridged stays in the curve.
        QEL_NurbsCurve2d work(*this);
        if (rest.IsNull() || !rest->trim(QEL_Interval(span.end, D.getMax())) ||
            !work.trim(QEL_Interval(D.getMin(), span.start)) || !work.append(rest, false, joinTolerance))
            continue;
        *this = work;
        changed = true;
        D = getDomain();
    }
    return changed;
}
