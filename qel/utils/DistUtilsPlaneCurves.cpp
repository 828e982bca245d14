/*
 * Finds where a curve or polyline meets a plane, a line in the plane or a cone. A target wrapper
 * gives signed distances and Newton frames, and a curve access type gives points and samples, so
 * the solver templates are shared by the target and curve kinds. A search first yields starts,
 * from polyline candidates or from isolated roots of the signed distance, and local() then solves
 * from a start by Newton steps, with polish() sharpening what it accepts. The extension forms look
 * inside the domain first and then continue past an end. The public members at the bottom wrap the
 * target in a temporary and forward to these templates.
 */
#include "qel/utils/DistUtils.h"

#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/math/Cone.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/surfacecurves/SurfaceCurve.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/DistUtilsAccess.h"
#include "qel/utils/detail/BezierSegments.h"
#include "qel/utils/detail/CompleteSearch.h"
#include "qel/utils/detail/FootSearch.h"

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using qel_detail::DistUtilsAccess;
using qel_detail::dist::isFinite;

// Caps the Newton loop in local(). Running out of steps is not itself a failure, since the gap
// test after the loop decides.
constexpr int kMaxSteps = 30;

// The targets: a plane in space, a line in the plane, a cone. Each gives a signed distance, the
// crossing on a segment between two signed distances of opposite sign, the origin that ranks
// candidates, and for the Newton step a direction w and the numerator over D . w.
template <class P, class V, class Target>
struct FlatTarget {
    using Point = P;
    using Vector = V;
    // The product of two neighbouring signed distances must lie below this for a segment to count
    // as crossing. Distances 2 and -3 give -6 and cross, while a product of zero does not.
    static constexpr double crossing = -DBL_EPSILON;
    double signedDistance(Point const& p) const { return (p - self().origin()) * self().normal(); }
    // Linear interpolation is exact here because the signed distance is affine along a segment.
    // With sa = 1 and sb = -3, f = 1 / 4, so the point lies a quarter of the way from a to b. The
    // signs must differ, which also keeps the divisor away from zero.
    Point crossingOn(Point const& a, Point const& b, double sa, double sb, double& f) const
    {
        f = sa / (sa - sb);
        return Point((1.0 - f) * a + f * b);
    }
    Point rankOrigin() const { return self().origin(); }
    // The parameter step is numerator / (D . w). For a plane at height 5 with an upward unit
    // normal, a point at height 2 and a derivative rising 1.5 per unit give 3 / 1.5 = 2.
    void stepFrame(Point const& p, Vector& w, double& numerator) const
    {
        w = self().normal();
        numerator = (self().origin() - p) * w;
    }
    double gap(Point const& p) const { return std::fabs(signedDistance(p)); }
    // The derivative of the signed distance along the curve.
    double slope(Point const&, Vector const& d) const { return d * self().normal(); }
    // The signed distance is affine: over a Bezier span it is a Bezier function itself.
    static constexpr bool affine = true;

private:
    // The cast is valid only while a derived target passes itself as the Target argument, as
    // PlaneTarget and LineTarget do.
    Target const& self() const { return static_cast<Target const&>(*this); }
};

struct PlaneTarget : FlatTarget<QEL_3dPoint, QEL_3dVector, PlaneTarget> {
    explicit PlaneTarget(QEL_Plane const& p) : plane(p) {}
    // Held by reference, so the wrapper must not outlive the plane. The public members build it as
    // a temporary that lasts for one call.
    QEL_Plane const& plane;
    bool isValid() const { return plane.isValid(); }
    Point origin() const { return plane.getOrigin(); }
    Vector normal() const { return plane.getNormal(); }
};

// The same algebra as for the plane, one dimension lower. Only the origin and the normal enter the
// signed distance, so the line counts as unbounded.
struct LineTarget : FlatTarget<QEL_2dPoint, QEL_2dVector, LineTarget> {
    explicit LineTarget(QEL_Line2d const& l) : line(l) {}
    QEL_Line2d const& line;
    bool isValid() const { return line.isValid(); }
    Point origin() const { return line.getOrigin(); }
    Vector normal() const { return line.getNormal(); }
};

// The signed distance to a cone is not affine, so control points tell nothing exact about it. The
// affine flag below therefore sends cone solves to sampling, and a crossing on a segment needs a
// search of its own.
struct ConeTarget {
    using Point = QEL_3dPoint;
    using Vector = QEL_3dVector;
    static constexpr double crossing = 0.0;
    explicit ConeTarget(QEL_Cone const& c) : cone(c) {}
    QEL_Cone const& cone;
    bool isValid() const { return cone.isValid(); }
    Point foot(Point const& p) const
    {
        // Starting from the apex gives f a defined value whatever getClosestPoint does with it,
        // and the callers handle a foot at the apex separately.
        Point f = cone.getApex();
        cone.getClosestPoint(p, f);
        return f;
    }
    // Along the cone's normal in the plane of the axis and the generator; behind the apex, the
    // distance to it with the side of the axis.
    double signedDistance(Point const& p) const
    {
        const Point F = foot(p), A = cone.getApex();
        // At the apex there is no generator direction, so g would be zero and could not be
        // normalised. The sign then comes from the side of the axis: with the axis along +z and
        // the apex at 0, the point (0, 0, -2) gets -2.
        if (F == A)
            return (p - A) * cone.getAxis() >= 0.0 ? p.Dist(A) : -p.Dist(A);
        const Vector g = F - A;
        // The double product is the part of the axis direction perpendicular to g, so w is normal
        // to the cone and leans the way the axis points. With the axis (0, 0, 1) and g = (1, 0, 1)
        // it is (-1, 0, 1) before normalising, and points on the axis side of the surface get
        // positive distances.
        const Vector w = CrossProduct(CrossProduct(g, cone.getAxis()), g).normalized();
        return (p - F) * w;
    }
    // The two signed distances are ignored, because interpolating them would not land on a curved
    // surface. The closest point between the cone and the segment supplies both the point and its
    // fraction f.
    Point crossingOn(Point const& a, Point const& b, double, double, double& f) const
    {
        Point x;
        f = 0.0;
        QEL_DistUtils::closestPoint(cone, a, b, x, &f, nullptr);
        return x;
    }
    Point rankOrigin() const { return cone.getApex(); }
    // The tangent plane at the foot, w not normalised: at the apex every step is parallel.
    void stepFrame(Point const& p, Vector& w, double& numerator) const
    {
        const Point F = foot(p);
        const Vector g = F - cone.getApex();
        // The length of w cancels in numerator / (D . w), so normalising is not needed. When the
        // foot is the apex, g and w are zero, D . w is zero, and local() takes its branch for
        // parallel directions instead of dividing.
        w = CrossProduct(CrossProduct(g, cone.getAxis()), g);
        numerator = (F - p) * w;
    }
    double gap(Point const& p) const { return p.Dist(foot(p)); }
    double slope(Point const& p, Vector const& d) const
    {
        const Point F = foot(p), A = cone.getApex();
        if (F == A) {
            const Vector r = p - A;
            const double L = r.Length();
            return L > 0.0 ? (d * r) / L : 0.0;
        }
        const Vector g = F - A;
        return d * CrossProduct(CrossProduct(g, cone.getAxis()), g).normalized();
    }
    static constexpr bool affine = false;
};

// What the solves need of a curve: its points (for a surface curve, in its surface's parameter
// plane), samples, and the curve interface for ranges, tolerances and extensions.
template <class CurvePtr, class P, class V>
struct CurveAccess {
    using Point = P;
    using Vector = V;
    using Points = typename std::conditional<sizeof(P) == sizeof(QEL_3dPoint), ListOfQEL_3dPoint, ListOfQEL_2dPoint>::type;
    // The side matters where the derivative jumps: the solver passes the side that belongs to its
    // range, so that the tangent comes from the piece being solved.
    static bool eval(CurvePtr const& c, double t, Point& p, Vector& d, QEL_LimitSide side)
    {
        return c->evalDeriv1At(t, p, d, side);
    }
    // Fills two parallel lists. The candidate search returns an index into points that is later
    // looked up in params, so their sizes and order must correspond.
    static void sample(CurvePtr const& c, QEL_ListOfDouble& params, Points& points)
    {
        QEL_ConstructionUtils::getDiscretization(c, params, points, nullptr, QEL_ConstructionUtils::MinSize, 0, 0);
    }
};

using Curve3dAccess = CurveAccess<QEL_Curve3d_ptr, QEL_3dPoint, QEL_3dVector>;
using Curve2dAccess = CurveAccess<QEL_Curve2d_ptr, QEL_2dPoint, QEL_2dVector>;
using SurfaceCurveAccess = CurveAccess<QEL_SurfaceCurve_ptr, QEL_2dPoint, QEL_2dVector>;

template <class CurvePtr>
bool usable(CurvePtr const& c)
{
    // The pointer is tested first, so the curve is only dereferenced when there is one.
    return c.IsValid() && c->isValid();
}

// The candidates of a polyline: vertices within tau of the target and the crossings of its
// segments, with their fractional indices. add(point, index, rank) sees them in polyline order.
template <class Target, class Points, class Add>
void polylineCandidates(Target const& target, Points const& polyline, Add const& add)
{
    const size_t n = polyline.size();
    if (n == 0)
        return;
    // One tolerance, taken from the first vertex, serves the whole polyline.
    const double tau = qel_detail::DistUtilsAccess::tolerance(polyline[0]);
    const auto O = target.rankOrigin();
    double previous = target.signedDistance(polyline[0]);
    if (std::fabs(previous) <= tau)
        add(polyline[0], 0.0, O.DistSqr(polyline[0]));
    for (size_t i = 1; i < n; ++i) {
        const double s = target.signedDistance(polyline[i]);
        // A vertex close to the target stands in for the crossing of the segment that leads to it,
        // so that segment does not add a second candidate.
        if (std::fabs(s) <= tau) {
            add(polyline[i], double(i), O.DistSqr(polyline[i]));
        } else if (previous * s < Target::crossing) {
            double f = 0.0;
            const auto X = target.crossingOn(polyline[i - 1], polyline[i], previous, s, f);
            // A crossing is ranked by the nearer end of its segment, not by the crossing point
            // itself. Squared distances 9 and 4 give rank 4. For a flat target with signed
            // distances 2 and -6 on the segment from vertex 3 to vertex 4, f = 0.25 and the index
            // is 3.25.
            const double ri = O.DistSqr(polyline[i]), rp = O.DistSqr(polyline[i - 1]);
            add(X, double(i - 1) + f, ri <= rp ? ri : rp);
        }
        previous = s;
    }
}

template <class Target, class Points, class Point>
bool polylineOne(Target const& target, Points const& polyline, Point& point, double* index)
{
    // The outputs are reset before the target is checked, so a failure leaves point and index
    // unset rather than stale.
    double best = DBL_MAX;
    point = Point::Unset;
    if (index)
        *index = QEL_UNSET;
    if (!target.isValid())
        return false;
    polylineCandidates(target, polyline, [&](Point const& p, double k, double rank) {
        // The strict comparison keeps the first candidate along the polyline when ranks tie.
        if (rank < best) {
            best = rank;
            point = p;
            if (index)
                *index = k;
        }
    });
    return best < DBL_MAX;
}

template <class Target, class Points>
bool polylineAll(Target const& target, Points const& polyline, Points& points, QEL_ListOfDouble* indices)
{
    // The output is cleared before the polyline is read, so points must not be the same list as
    // polyline.
    points.RemoveAll(true);
    if (indices)
        indices->RemoveAll(true);
    if (!target.isValid())
        return false;
    polylineCandidates(target, polyline, [&](typename Target::Point const& p, double k, double) {
        points.Append(p);
        if (indices)
            indices->Append(k);
    });
    return points.size() > 0;
}

// Full Newton steps after convergence, while they shrink the gap: the point exact to rounding.
template <class Access, class Target, class CurvePtr>
void polish(Target const& target, CurvePtr const& curve, QEL_Interval const& range, double& t,
            typename Access::Point& P)
{
    // The derivative at t is evaluated afresh, because the caller hands over only the parameter
    // and the point. D must always belong to P, which is why both are replaced together at the end
    // of a step.
    typename Access::Point Q;
    typename Access::Vector D;
    if (!Access::eval(curve, t, Q, D, DistUtilsAccess::limitSide(t, range)))
        return;
    double gap = target.gap(P);
    // Stops once the gap is at the rounding level for a point of this size, and after eight steps
    // in any case. The last argument is the number of coordinates.
    for (int step = 0; step < 8 && !qel_detail::complete::atRounding(gap, qel_detail::complete::sizeOf(P, std::is_same<typename Access::Point, QEL_3dPoint>::value ? 3 : 2)); ++step) {
        typename Access::Vector w;
        double numerator = 0.0;
        target.stepFrame(P, w, numerator);
        const double dn = D * w;
        if (!(std::fabs(dn) > DBL_EPSILON))
            return;
        double next = t + numerator / dn;
        range.ropeValue(next);
        typename Access::Vector Dn;
        // An unchanged parameter means that nothing more can be gained. This and the other early
        // returns leave t and P at the last accepted pair.
        if (!isFinite(next) || next == t || !Access::eval(curve, next, Q, Dn, DistUtilsAccess::limitSide(next, range)))
            return;
        // A refinement, not a jump: the point moves by a hundred gaps at most.
        const double g = target.gap(Q);
        // Written as a negated comparison so that a NaN gap is rejected too. With a gap of 1e-6, a
        // step that moves the point by more than 1e-4 is refused even if its gap is smaller, since
        // it may have reached another crossing.
        if (!(g < gap) || Q.Dist(P) > 100.0 * gap)
            return;
        gap = g;
        t = next;
        P = Q;
        D = Dn;
    }
}

// The undamped Newton step on the signed distance along the curve.
template <class Access, class Target, class CurvePtr>
bool local(Target const& target, CurvePtr const& curve, double t0, QEL_Interval& range,
           typename Access::Point& point, double* parameter)
{
    // A refusal here leaves point and parameter untouched, unlike a solve that runs and fails.
    if (!usable(curve) || !target.isValid() || !isFinite(t0))
        return false;
    // range is both input and output: one that does not contain the start goes to g1Range, so
    // callers must not rely on it being unchanged. For this reason the loops over several starts
    // use a separate interval for each solve.
    if (!range.contains(t0, false))
        DistUtilsAccess::g1Range(curve, t0, range);
    typename Access::Point P;
    typename Access::Vector D;
    double t = t0;
    Access::eval(curve, t, P, D, DistUtilsAccess::limitSide(t, range));
    const double tc = curve->getParameterSnapTolerance();
    // Turns the parameter tolerance into a length by means of the speed at the start. With a
    // derivative of length 50 and a tolerance of 1e-8, eps is 5e-7. The same value decides both
    // when the point has settled and whether it lies on the target.
    const double eps = D.Length() * tc;
    for (int step = 0; step < kMaxSteps; ++step) {
        typename Access::Vector w;
        double numerator = 0.0;
        target.stepFrame(P, w, numerator);
        const double dn = D * w;
        // When the curve runs parallel to the target, the division is replaced by repeating the
        // displacement made so far. From t0 = 2 and t = 2.5 the move is 0.5 and next is 3. On the
        // first step the move is 0, so the loop settles at the start and the gap test decides.
        const double move = std::fabs(dn) <= DBL_EPSILON ? t - t0 : numerator / dn;
        double next = t + move;
        if (!isFinite(next))
            break;
        range.ropeValue(next);
        typename Access::Point Pn;
        typename Access::Vector Dn;
        // A point the curve cannot evaluate ends the solve at the last one it could.
        if (!Access::eval(curve, next, Pn, Dn, DistUtilsAccess::limitSide(next, range)))
            break;
        // Compared before P and t are overwritten; afterwards the differences would be zero. The
        // new values are still taken over, since they are the better ones.
        const bool settled = Pn.Dist(P) <= eps || std::fabs(next - t) <= tc;
        t = next;
        P = Pn;
        D = Dn;
        if (settled)
            break;
    }
    // Settling alone does not prove a crossing: the iteration can also come to rest at an end of
    // the range or where the curve is parallel. Only a finite point within eps of the target
    // counts.
    const bool found = std::isfinite(eps) && qel_detail::dist::isFinitePoint(P) && target.gap(P) <= eps;
    if (found)
        polish<Access>(target, curve, range, t, P);
    // Written on failure as well, with the last point reached, so callers must go by the return
    // value.
    point = P;
    if (parameter)
        *parameter = t;
    return found;
}

// Splits the pairs into two lists with matching positions. Both are cleared first, so an empty
// result empties them.
template <class Point, class Points>
void deliver(std::vector<std::pair<double, Point>> const& found, Points& points, QEL_ListOfDouble* parameters)
{
    points.RemoveAll(true);
    if (parameters)
        parameters->RemoveAll(true);
    for (auto const& f : found) {
        points.Append(f.second);
        if (parameters)
            parameters->Append(f.first);
    }
}

template <class Access, class Target, class CurvePtr>
bool fromIndex(Target const& target, CurvePtr const& curve, QEL_ListOfDouble const& params, double index,
               typename Access::Point& point, double* parameter)
{
    // The fractional index becomes a start parameter and a range within params, so params must be
    // the list that belongs to the polyline searched. The range is local, and whatever local()
    // makes of it is not reported to the caller.
    const double t0 = QEL_DistUtils::getParameter(params, index);
    QEL_Interval range = QEL_DistUtils::getRange(params, index, 1);
    return local<Access>(target, curve, t0, range, point, parameter);
}

// One crossing is one entry: in parameter order, of the crossings whose parameters agree within
// the snap tolerance the first stays.
template <class Point>
void removeDuplicates(std::vector<std::pair<double, Point>>& found, double tc)
{
    // Only parameters are compared, not points, so a curve that passes twice through the same
    // place on the target keeps both entries.
    qel_detail::complete::keepFirst(
        found, [](std::pair<double, Point> const& a, std::pair<double, Point> const& b) { return a.first < b.first; },
        [&](std::pair<double, Point> const& a, std::pair<double, Point> const& b) {
            return std::fabs(a.first - b.first) <= tc;
        });
}

// Bezier spans hand out space points, while a line target works in the plane. The two
// specialisations let one nurbsSlots serve both, the plane version dropping z.
template <class Point>
Point asPoint(QEL_3dPoint const& p);
template <>
QEL_3dPoint asPoint<QEL_3dPoint>(QEL_3dPoint const& p)
{
    return p;
}
template <>
QEL_2dPoint asPoint<QEL_2dPoint>(QEL_3dPoint const& p)
{
    return QEL_2dPoint(p.x, p.y);
}

// The slots of a NURBS curve against an affine signed distance: over each Bezier span the weighted
// signed distances of the control points are the Bernstein coefficients of a function with the
// crossings' signs.
template <class Target, class CurvePtr>
bool nurbsSlots(Target const& target, CurvePtr const& curve, std::vector<qel_detail::complete::Slot>& slots)
{
    std::vector<qel_detail::bezier::Span> spans;
    // Every fourth value in h is the weight of a control point. Because the signed distance is
    // affine, its value on the rational curve is the sum of these products times the Bernstein
    // polynomials, divided by the weight function. The zeros are therefore those of the numerator.
    // Weight 2 and distance -3 give the coefficient -6.
    auto weighted = [&](qel_detail::bezier::Span const& s, size_t i) {
        return s.h[4 * i + 3] * target.signedDistance(asPoint<typename Target::Point>(s.point(i)));
    };
    // A span whose Bezier points all lie strictly on one side cannot cross.
    auto crossable = [&](qel_detail::bezier::Span const& window) {
        // A coefficient of exactly zero clears both flags, so a span that only touches the target
        // with a control point is kept. Coefficients 0, 1, 2 remain crossable, while 1, 2, 3 are
        // dropped.
        bool above = true, below = true;
        for (size_t i = 0; i < window.count(); ++i) {
            const double d = weighted(window, i);
            above = above && d > 0.0;
            below = below && d < 0.0;
        }
        return !above && !below;
    };
    // The affine test comes first, so a cone never gets as far as splitting the curve into spans.
    if (!Target::affine || !qel_detail::bezier::spansOf(curve, spans, crossable))
        return false;
    const double tc = curve->getParameterSnapTolerance();
    std::vector<double> c;
    for (auto const& span : spans) {
        c.resize(span.count());
        for (size_t i = 0; i < span.count(); ++i)
            c[i] = weighted(span, i);
        const size_t first = slots.size();
        if (!qel_detail::complete::bernsteinSlots(c, span.t0, span.t1, tc, slots)) {
            // Slots of earlier spans are discarded too, so that the caller's fallback to sampling
            // starts from an empty list and not from a partial one.
            slots.clear();
            return false;
        }
        // A little room beyond the slot, inside the span.
        for (size_t k = first; k < slots.size(); ++k) {
            // A slot from 2 to 3 in a span from 0 to 3 gets a margin of 0.1 and becomes 1.9 to 3,
            // the upper end being held at the span. The start inside the slot is not moved.
            const double margin = 0.1 * (slots[k].hi - slots[k].lo);
            slots[k].lo = std::fmax(span.t0, slots[k].lo - margin);
            slots[k].hi = std::fmin(span.t1, slots[k].hi + margin);
        }
    }
    // True with no slots is a valid answer: the coefficients left no place for a crossing, and the
    // caller then does not sample.
    return true;
}

// Overload resolution prefers this more specialised form for surface curves. They have no Bezier
// spans to offer here, so the result false sends them to sampling.
template <class Target>
bool nurbsSlots(Target const&, QEL_SurfaceCurve_ptr const&, std::vector<qel_detail::complete::Slot>&)
{
    return false;
}

// The slots of any curve: the cubic that matches the signed distance and its slope at both ends of
// each sample interval, its roots isolated; the range reaches one sample beyond on each side.
template <class Access, class Target, class CurvePtr>
void sampleSlots(Target const& target, CurvePtr const& curve, std::vector<qel_detail::complete::Slot>& slots)
{
    QEL_ListOfDouble params;
    typename Access::Points samples;
    Access::sample(curve, params, samples);
    const size_t n = params.size();
    // Signed distance and slope at each sample, at the same positions as params. The curve is
    // evaluated again because sampling returns points without derivatives.
    std::vector<double> f(n), d(n);
    for (size_t i = 0; i < n; ++i) {
        typename Access::Point P;
        typename Access::Vector D;
        Access::eval(curve, params[i], P, D, QEL_LIMIT_FROM_BELOW);
        f[i] = target.signedDistance(P);
        d[i] = target.slope(P, D);
    }
    const double tc = curve->getParameterSnapTolerance();
    // Written as i + 1 < n so that an empty list does not wrap the unsigned subtraction n - 1.
    for (size_t i = 0; i + 1 < n; ++i) {
        const double h = params[i + 1] - params[i];
        // The cubic goes on as Bernstein coefficients. If an inner one is not finite, the two end
        // values alone remain, a linear function that still shows a change of sign between the
        // samples.
        std::vector<double> c = qel_detail::complete::hermite(f[i], d[i], f[i + 1], d[i + 1], h);
        if (!std::isfinite(c[1]) || !std::isfinite(c[2]))
            c = {f[i], f[i + 1]};
        const size_t first = slots.size();
        qel_detail::complete::bernsteinSlots(c, params[i], params[i + 1], tc, slots);
        for (size_t k = first; k < slots.size(); ++k) {
            // The cubic only approximates the distance, so the true crossing may lie in the
            // neighbouring interval. With five samples, interval 0 searches from params[0] to
            // params[2] and interval 3 from params[2] to params[4], the ends being clamped to the
            // list.
            slots[k].lo = params[i > 0 ? i - 1 : 0];
            slots[k].hi = params[i + 2 < n ? i + 2 : n - 1];
        }
    }
}

// Every crossing of the whole curve, solved and polished, in parameter order, once each.
template <class Access, class Target, class CurvePtr>
void completeCrossings(Target const& target, CurvePtr const& curve,
                       std::vector<std::pair<double, typename Access::Point>>& found)
{
    std::vector<qel_detail::complete::Slot> slots;
    // The exact route is tried first, and sampling is used only when it reports that it cannot
    // serve this curve or target.
    if (!nurbsSlots(target, curve, slots))
        sampleSlots<Access>(target, curve, slots);
    // An end within the closeness tolerance of the target is a candidate, as a polyline vertex
    // there is: a curve that ends on the target within its tolerance meets it.
    const QEL_Interval dom = curve->getDomain();
    for (double end : {dom.getMin(), dom.getMax()}) {
        typename Access::Point P;
        typename Access::Vector D;
        if (Access::eval(curve, end, P, D, QEL_LIMIT_FROM_BELOW) &&
            std::fabs(target.signedDistance(P)) <= DistUtilsAccess::tolerance(P))
            slots.push_back(qel_detail::complete::Slot{dom.getMin(), dom.getMax(), end});
    }
    for (auto const& slot : slots) {
        // A fresh interval for each slot, because local() may change the one it is given.
        QEL_Interval range(slot.lo, slot.hi);
        typename Access::Point p;
        double t = 0.0;
        if (local<Access>(target, curve, slot.start, range, p, &t))
            found.emplace_back(t, p);
    }
    // Neighbouring slots overlap and an end start can converge to a crossing already found, so the
    // same parameter can turn up more than once. This must follow the solves, as only solved
    // parameters can be compared.
    removeDuplicates(found, curve->getParameterSnapTolerance());
}

template <class Access, class Target, class CurvePtr>
bool sampledOne(Target const& target, CurvePtr const& curve, QEL_ListOfDouble const& params,
                typename Access::Points const& points, typename Access::Point& point, double* parameter)
{
    // The index found in points is applied to params, so lists of different length are refused.
    if (!usable(curve) || !target.isValid() || params.size() != points.size())
        return false;
    double index = 0.0;
    // Only the best ranked candidate is solved. Without one, point has been left unset by the
    // polyline search.
    if (!polylineOne(target, points, point, &index))
        return false;
    return fromIndex<Access>(target, curve, params, index, point, parameter);
}

template <class Access, class Target, class CurvePtr>
bool sampledAll(Target const& target, CurvePtr const& curve, QEL_ListOfDouble const& params,
                typename Access::Points const& samples, typename Access::Points& points, QEL_ListOfDouble* parameters)
{
    // Cleared before samples is read, so the two must be separate lists.
    points.RemoveAll(true);
    if (parameters)
        parameters->RemoveAll(true);
    if (!usable(curve) || !target.isValid() || params.size() != samples.size())
        return false;
    QEL_ListOfDouble indices;
    polylineAll(target, samples, points, &indices);
    QEL_ListOfDouble found;
    found.resize(points.size());
    // From the back, so that removals leave the candidates still to be solved in place.
    for (size_t k = points.size(); k-- > 0;) {
        if (!fromIndex<Access>(target, curve, params, indices[k], points[k], &found[k])) {
            // indices is not shortened along with the other two lists. If entry 1 of 3 fails,
            // entry 2 moves down to position 1, but only entry 0 is still to be solved and its
            // index still matches.
            points.RemovePosition(k);
            found.RemovePosition(k);
        }
    }
    // Parameter and point are paired so that they stay together while duplicates are removed.
    std::vector<std::pair<double, typename Access::Point>> solved;
    for (size_t k = 0; k < points.size(); ++k)
        solved.emplace_back(found[k], points[k]);
    removeDuplicates(solved, curve->getParameterSnapTolerance());
    deliver(solved, points, parameters);
    return points.size() > 0;
}

// The crossing nearest to the target's origin among all of them (the first on a tie).
template <class Access, class Target, class CurvePtr>
bool globalOne(Target const& target, CurvePtr const& curve, typename Access::Point& point, double* parameter)
{
    if (!usable(curve) || !target.isValid())
        return false;
    std::vector<std::pair<double, typename Access::Point>> found;
    completeCrossings<Access>(target, curve, found);
    if (found.empty()) {
        // No crossing unsets the point, while an invalid curve or target returns earlier and
        // leaves it as it was.
        point = Access::Point::Unset;
        return false;
    }
    const auto O = target.rankOrigin();
    size_t best = 0;
    // Ranks by the solved points themselves, whereas the polyline search ranks by vertices, so the
    // two forms can choose different crossings of the same curve.
    for (size_t k = 1; k < found.size(); ++k)
        if (O.DistSqr(found[k].second) < O.DistSqr(found[best].second))
            best = k;
    point = found[best].second;
    if (parameter)
        *parameter = found[best].first;
    return true;
}

template <class Access, class Target, class CurvePtr>
bool globalAll(Target const& target, CurvePtr const& curve, typename Access::Points& points,
               QEL_ListOfDouble* parameters)
{
    // Returns before the output lists are cleared, so on invalid input they keep their contents.
    if (!usable(curve) || !target.isValid())
        return false;
    std::vector<std::pair<double, typename Access::Point>> found;
    completeCrossings<Access>(target, curve, found);
    deliver(found, points, parameters);
    return points.size() > 0;
}

// The local form beyond the curve's domain: over a range from the nearer domain end to 20 %
// beyond the start, with outside evaluation switched on for the call, or on an extended copy.
template <class Access, class Target, class CurvePtr>
bool extensionLocal(Target const& target, CurvePtr const& curve, double t0, QEL_Interval& range,
                    typename Access::Point& point, double* parameter)
{
    if (!usable(curve) || !target.isValid() || !isFinite(t0))
        return false;
    const QEL_Interval dom = curve->getDomain();
    // A start inside the domain is first tried as an ordinary solve, with the caller's range. Only
    // if that fails is the range replaced below.
    if (dom.contains(t0, false) && local<Access>(target, curve, t0, range, point, parameter))
        return true;
    const bool high = t0 >= 0.5 * (dom.getMin() + dom.getMax());
    const double e = high ? dom.getMax() : dom.getMin();
    // For a domain from 0 to 10, a start at 15 gives far = 10 + 1.2 * 5 = 16 and the range 10 to
    // 16, and a start at -5 gives -6 to 0. For a start of 8 that failed inside, far is 7.6, on the
    // inner side of the end, which is why the order of the bounds is checked.
    const double far = e + 1.2 * (t0 - e);
    range = far < e ? QEL_Interval(far, e) : QEL_Interval(e, far);
    // Outside evaluation that is already on is left on; only a setting switched on below is
    // switched off again.
    if (curve->isOutsideEvaluable())
        return local<Access>(target, curve, t0, range, point, parameter);
    // This changes the caller's curve for the duration of the solve, so the result is held until
    // the setting has been put back.
    if (curve->enableOutsideEvaluation(true)) {
        const bool found = local<Access>(target, curve, t0, range, point, parameter);
        curve->enableOutsideEvaluation(false);
        return found;
    }
    // A copy extended to the hull of the domain and the new range.
    const QEL_Interval hull(std::fmin(dom.getMin(), range.getMin()), std::fmax(dom.getMax(), range.getMax()));
    const CurvePtr extended(curve->clone());
    if (extended.IsNull())
        return false;
    extended->extend(hull);
    return local<Access>(target, extended, t0, range, point, parameter);
}

template <class Access, class Target, class CurvePtr>
bool extensionSampled(Target const& target, CurvePtr const& curve, QEL_ListOfDouble const& params,
                      typename Access::Points const& samples, typename Access::Point& point, double* parameter)
{
    if (!usable(curve) || !target.isValid() || params.size() != samples.size())
        return false;
    double index = 0.0;
    // A candidate among the samples settles the matter: if its solve fails, that failure is
    // returned and the ends are not extrapolated.
    if (polylineOne(target, samples, point, &index))
        return fromIndex<Access>(target, curve, params, index, point, parameter);
    // The tangents at the domain ends, extended to the target.
    const QEL_Interval dom = curve->getDomain();
    const double ends[2] = {dom.getMin(), dom.getMax()};
    // step is the parameter step from an end to the target along its tangent, and reach is the
    // length of that step in space. An end that cannot be evaluated or runs parallel keeps step 0
    // and the largest reach, so it is not chosen.
    double step[2] = {0.0, 0.0}, reach[2] = {DBL_MAX, DBL_MAX};
    for (int k = 0; k < 2; ++k) {
        typename Access::Point P;
        typename Access::Vector D;
        if (!Access::eval(curve, ends[k], P, D, QEL_LIMIT_FROM_BELOW))
            continue;
        typename Access::Vector w;
        double numerator = 0.0;
        target.stepFrame(P, w, numerator);
        const double dn = D * w;
        if (std::fabs(dn) > DBL_EPSILON) {
            step[k] = numerator / dn;
            reach[k] = D.Length() * std::fabs(step[k]);
        }
    }
    double start;
    // Only a negative step at the start or a positive one at the end leads out of the domain; if
    // both do, the shorter reach wins. For a domain from 0 to 10 with steps -2 and 1 and speeds 3
    // and 4, the reaches are 6 and 4, so the start is 11. If neither does, there is nothing to
    // extend to.
    if (step[0] < 0.0)
        start = step[1] <= 0.0 ? ends[0] + step[0] : (reach[1] <= reach[0] ? ends[1] + step[1] : ends[0] + step[0]);
    else if (step[1] > 0.0)
        start = ends[1] + step[1];
    else
        return false;
    // Left at its default, because the chosen start lies outside the domain and extensionLocal
    // then sets the range itself.
    QEL_Interval range;
    return extensionLocal<Access>(target, curve, start, range, point, parameter);
}

template <class Access, class Target, class CurvePtr>
bool extensionGlobal(Target const& target, CurvePtr const& curve, typename Access::Point& point, double* parameter)
{
    if (!usable(curve) || !target.isValid())
        return false;
    // A crossing inside the domain, found completely, before any extrapolation.
    if (globalOne<Access>(target, curve, point, parameter))
        return true;
    // The samples give the polyline search another try inside the domain before the end tangents
    // are used.
    QEL_ListOfDouble params;
    typename Access::Points samples;
    Access::sample(curve, params, samples);
    return extensionSampled<Access>(target, curve, params, samples, point, parameter);
}

} // namespace

// The members of one target and curve kind, written once.
#define QEL_TARGET_CURVE_FORMS(TargetType, Target, CurvePtr, Access)                                                 \
    bool QEL_DistUtils::intersectionPoint(TargetType const& target, CurvePtr const& curve, Access::Point& point,    \
                                          double* t)                                                              \
    {                                                                                                             \
        return globalOne<Access>(Target(target), curve, point, t);                                                \
    }                                                                                                             \
    bool QEL_DistUtils::intersectionPoint(TargetType const& target, CurvePtr const& curve,                        \
                                          QEL_ListOfDouble const& parameters, Access::Points const& points,       \
                                          Access::Point& point, double* t)                                        \
    {                                                                                                             \
        return sampledOne<Access>(Target(target), curve, parameters, points, point, t);                           \
    }                                                                                                             \
    bool QEL_DistUtils::intersectionPoint(TargetType const& target, CurvePtr const& curve, double start,          \
                                          QEL_Interval& range, Access::Point& point, double* t)                   \
    {                                                                                                             \
        return local<Access>(Target(target), curve, start, range, point, t);                                      \
    }                                                                                                             \
    bool QEL_DistUtils::intersectionPointOnExtension(TargetType const& target, CurvePtr const& curve,             \
                                                     Access::Point& point, double* t)                             \
    {                                                                                                             \
        return extensionGlobal<Access>(Target(target), curve, point, t);                                          \
    }                                                                                                             \
    bool QEL_DistUtils::intersectionPointOnExtension(TargetType const& target, CurvePtr const& curve,             \
                                                     QEL_ListOfDouble const& parameters,                          \
                                                     Access::Points const& points, Access::Point& point,          \
                                                     double* t)                                                   \
    {                                                                                                             \
        return extensionSampled<Access>(Target(target), curve, parameters, points, point, t);                     \
    }                                                                                                             \
    bool QEL_DistUtils::intersectionPointOnExtension(TargetType const& target, CurvePtr const& curve,             \
                                                     double start, QEL_Interval& range, Access::Point& point,     \
                                                     double* t)                                                   \
    {                                                                                                             \
        return extensionLocal<Access>(Target(target), curve, start, range, point, t);                             \
    }                                                                                                             \
    bool QEL_DistUtils::intersectionPoints(TargetType const& target, CurvePtr const& curve, Access::Points& points, \
                                           QEL_ListOfDouble* t)                                                   \
    {                                                                                                             \
        return globalAll<Access>(Target(target), curve, points, t);                                               \
    }                                                                                                             \
    bool QEL_DistUtils::intersectionPoints(TargetType const& target, CurvePtr const& curve,                       \
                                           QEL_ListOfDouble const& parameters, Access::Points const& samples,     \
                                           Access::Points& points, QEL_ListOfDouble* t)                           \
    {                                                                                                             \
        return sampledAll<Access>(Target(target), curve, parameters, samples, points, t);                         \
    }

// Each use defines eight members. The surface curve form intersects in the parameter plane of its
// surface, so its line and its points are parameter pairs, not points in space. The cone is
// written out below instead, because only single point forms are defined for it here.
QEL_TARGET_CURVE_FORMS(QEL_Plane, PlaneTarget, QEL_Curve3d_ptr, Curve3dAccess)
QEL_TARGET_CURVE_FORMS(QEL_Line2d, LineTarget, QEL_Curve2d_ptr, Curve2dAccess)
QEL_TARGET_CURVE_FORMS(QEL_Line2d, LineTarget, QEL_SurfaceCurve_ptr, SurfaceCurveAccess)

#undef QEL_TARGET_CURVE_FORMS

bool QEL_DistUtils::intersectionPoint(QEL_Cone const& cone, ListOfQEL_3dPoint const& polyline, QEL_3dPoint& point,
                                      double* index)
{
    // The index is fractional: its whole part names the segment's first vertex and the rest is the
    // fraction that the closest point search between cone and segment returned.
    return polylineOne(ConeTarget(cone), polyline, point, index);
}

bool QEL_DistUtils::intersectionPoint(QEL_Cone const& cone, QEL_Curve3d_ptr const& curve, QEL_3dPoint& point,
                                      double* t)
{
    // Among several crossings, the one nearest to the apex is returned.
    return globalOne<Curve3dAccess>(ConeTarget(cone), curve, point, t);
}

bool QEL_DistUtils::intersectionPoint(QEL_Cone const& cone, QEL_Curve3d_ptr const& curve,
                                      QEL_ListOfDouble const& parameters, ListOfQEL_3dPoint const& points,
                                      QEL_3dPoint& point, double* t)
{
    return sampledOne<Curve3dAccess>(ConeTarget(cone), curve, parameters, points, point, t);
}

bool QEL_DistUtils::intersectionPoint(QEL_Cone const& cone, QEL_Curve3d_ptr const& curve, double start,
                                      QEL_Interval& range, QEL_3dPoint& point, double* t)
{
    // range is passed through by reference and may come back changed.
    return local<Curve3dAccess>(ConeTarget(cone), curve, start, range, point, t);
}

bool QEL_DistUtils::intersectionPointOnExtension(QEL_Cone const& cone, QEL_Curve3d_ptr const& curve,
                                                 QEL_3dPoint& point, double* t)
{
    // Beyond the domain too, as the plane's global form.
    return extensionGlobal<Curve3dAccess>(ConeTarget(cone), curve, point, t);
}

bool QEL_DistUtils::intersectionPointOnExtension(QEL_Cone const& cone, QEL_Curve3d_ptr const& curve,
                                                 QEL_ListOfDouble const& parameters, ListOfQEL_3dPoint const& points,
                                                 QEL_3dPoint& point, double* t)
{
    return extensionSampled<Curve3dAccess>(ConeTarget(cone), curve, parameters, points, point, t);
}

bool QEL_DistUtils::intersectionPointOnExtension(QEL_Cone const& cone, QEL_Curve3d_ptr const& curve, double start,
                                                 QEL_Interval& range, QEL_3dPoint& point, double* t)
{
    // After a start outside the domain, range holds the interval from the nearer domain end to
    // just beyond that start.
    return extensionLocal<Curve3dAccess>(ConeTarget(cone), curve, start, range, point, t);
}

bool QEL_DistUtils::intersectionPoint(QEL_Plane const& plane, ListOfQEL_3dPoint const& polyline, QEL_3dPoint& point,
                                      double* index)
{
    // The plane's origin decides which crossing is returned, so two planes that coincide but have
    // different origins can give different points.
    return polylineOne(PlaneTarget(plane), polyline, point, index);
}

bool QEL_DistUtils::intersectionPoints(QEL_Plane const& plane, ListOfQEL_3dPoint const& polyline,
                                       ListOfQEL_3dPoint& points, QEL_ListOfDouble* indices)
{
    // Vertices within tolerance are listed as well as crossings, so a stretch of the polyline
    // lying in the plane contributes each of its vertices.
    return polylineAll(PlaneTarget(plane), polyline, points, indices);
}

bool QEL_DistUtils::intersectionPoint(QEL_Line2d const& line, ListOfQEL_2dPoint const& polyline, QEL_2dPoint& point,
                                      double* index)
{
    // The crossing nearest to the line's origin is preferred, measured at the vertices.
    return polylineOne(LineTarget(line), polyline, point, index);
}

bool QEL_DistUtils::intersectionPoints(QEL_Line2d const& line, ListOfQEL_2dPoint const& polyline,
                                       ListOfQEL_2dPoint& points, QEL_ListOfDouble* indices)
{
    // The results follow the polyline and not the line. A vertex on the line has a whole index
    // such as 2, and a crossing halfway along the next segment has 2.5.
    return polylineAll(LineTarget(line), polyline, points, indices);
}
