/*
 * Finds where a line or circle meets a surface that may have to be continued beyond its domain. A
 * cell of the sampled net that the probe pierces gives the start for the local solver. If there is
 * none, a start is estimated from the net's border point nearest to the probe, and the solver can
 * then search past the domain. A surface that cannot evaluate there is solved on an extended copy.
 * The public forms enter this path at the sampling, at a ready net or at a given start.
 */
#include "qel/utils/DistUtils.h"

#include "qel/geometry/Surface3d.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Circle.h"
#include "qel/math/Line.h"
#include "qel/utils/detail/FootSearch.h"
#include "qel/utils/detail/HitTests.h"
#include "qel/utils/detail/ProbeSolvers.h"

#include <cfloat>
#include <cmath>

namespace {

using namespace qel_detail::probe;
using qel_detail::dist::isFinite;

constexpr double kEps = DBL_EPSILON;

// From the domain end nearer to s to 20 % beyond s; the domain when s lies inside.
QEL_Interval extendedRange(double s, QEL_Interval const& domain)
{
    // With the domain 0 to 1, s = 1.5 gives 1 to 1.6 and s = -0.5 gives -0.6 to 0, so the search
    // stays in the strip outside the domain.
    const double d0 = domain.getMin(), d1 = domain.getMax();
    if (s < d0)
        return QEL_Interval(d0 + 1.2 * (s - d0), d0);
    if (s > d1)
        return QEL_Interval(d1, d1 + 1.2 * (s - d1));
    return QEL_Interval(d0, d1);
}

// The domain with the end nearer to s moved to the far end of its extended range.
QEL_Interval extensionInterval(double s, QEL_Interval const& domain)
{
    // For s = 1.5 on the domain 0 to 1 this gives 0 to 1.6: the surface to extend keeps its old
    // domain as well.
    const QEL_Interval e = extendedRange(s, domain);
    if (s < domain.getMin())
        return QEL_Interval(e.getMin(), domain.getMax());
    if (s > domain.getMax())
        return QEL_Interval(domain.getMin(), e.getMax());
    return QEL_Interval(domain.getMin(), domain.getMax());
}

// Switches outside evaluation on where it is off, and sets every flag back when it ends.
class OutsideEvaluation {
public:
    // Keeps a reference, so the surface must outlive this object. The flags belong to the surface
    // itself and change for everyone who uses it until restore runs.
    explicit OutsideEvaluation(QEL_Surface3d const& surface) : m_surface(surface)
    {
        const QEL_ParamDirection dirs[2] = {QEL_PARAM_U, QEL_PARAM_V};
        for (int k = 0; k < 2; ++k) {
            m_was[k] = surface.isOutsideEvaluable(dirs[k]);
            // Only a flag that was off and could be switched on is recorded, so restore leaves
            // those that were on untouched.
            m_switched[k] = !m_was[k] && surface.enableOutsideEvaluation(dirs[k], true);
        }
    }
    ~OutsideEvaluation() { restore(); }
    OutsideEvaluation(OutsideEvaluation const&) = delete;
    OutsideEvaluation& operator=(OutsideEvaluation const&) = delete;

    bool both() const { return (m_was[0] || m_switched[0]) && (m_was[1] || m_switched[1]); }
    // Clearing the record makes a second call, such as the one from the destructor, do nothing.
    void restore()
    {
        const QEL_ParamDirection dirs[2] = {QEL_PARAM_U, QEL_PARAM_V};
        for (int k = 0; k < 2; ++k)
            if (m_switched[k]) {
                m_surface.enableOutsideEvaluation(dirs[k], false);
                m_switched[k] = false;
            }
    }

private:
    QEL_Surface3d const& m_surface;
    bool m_was[2] = {false, false};
    bool m_switched[2] = {false, false};
};

// Tries a start inside the domain with the caller's ranges first. If that fails or the start lies
// outside, both ranges are overwritten with the extended ones and the solver runs on those; a
// coordinate inside the domain gets the full domain. A false from the first checks leaves the
// ranges as they were.
template <class Probe>
bool extensionLocal(typename Probe::Type const& probe, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                    QEL_Interval& ru, QEL_Interval& rv, QEL_3dPoint& point, QEL_2dPoint* uv)
{
    if (!validPair<Probe>(probe, surface) || !isFinite(start.x) || !isFinite(start.y))
        return false;
    const QEL_Interval du = surface->getDomain(QEL_PARAM_U), dv = surface->getDomain(QEL_PARAM_V);
    if (du.contains(start.x, false) && dv.contains(start.y, false) &&
        Probe::local(probe, surface, start, ru, rv, point, uv))
        return true;
    ru = extendedRange(start.x, du);
    rv = extendedRange(start.y, dv);
    {
        // The inner block ends this object before the clone is made, so the surface is copied with
        // its flags as the caller left them.
        OutsideEvaluation outside(*surface);
        if (outside.both())
            return Probe::local(probe, surface, start, ru, rv, point, uv);
    }
    // A surface that cannot evaluate beyond its domain is solved on an extended copy.
    const QEL_Surface3d_ptr extended(surface->clone());
    if (extended.IsNull())
        return false;
    extended->extend(QEL_PARAM_U, extensionInterval(start.x, du));
    extended->extend(QEL_PARAM_V, extensionInterval(start.y, dv));
    return Probe::local(probe, extended, start, ru, rv, point, uv);
}

// The start beyond the sampled boundary from which the extension form runs, when the probe
// pierces no cell; false when none can be made.
bool boundaryStart(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface, QEL_ListOfDouble const& U,
                   QEL_ListOfDouble const& V, MatrixOfQEL_3dPoint const& net, QEL_2dPoint& start)
{
    QEL_3dPoint edge;
    QEL_2dPoint index;
    QEL_DistUtils::closestEdgePoint(line, net, edge, &index, nullptr);
    if (edge == QEL_3dPoint::Unset)
        return false;
    const QEL_2dPoint p0 = QEL_DistUtils::getParameter(U, V, index);
    QEL_3dPoint S;
    QEL_3dVector Su, Sv;
    surface->evalDeriv1At(p0.x, p0.y, S, Su, Sv, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    const QEL_3dVector& d = line.getDirection();
    // Removes the part along the line, which takes d as a unit vector, so the rest is solved in
    // the plane across the line.
    auto across = [&d](QEL_3dVector const& x) { return x - (x * d) * d; };
    const QEL_3dVector w = across(line.getOrigin() - S), a = across(Su), b = across(Sv);
    const double E = a * a, F = a * b, G = b * b, det = E * G - F * F;
    // The determinant vanishes when Su and Sv are dependent or the line is parallel to the tangent
    // plane. The negated test also rejects a value that is not a number.
    if (!(det > kEps))
        return false;
    // Solves du * a + dv * b = w, which is where the line meets the tangent plane. With p0 (1,0),
    // S (1,0,0), Su (1,0,0), Sv (0,1,0) and a line along z through (1.5,0.25,5), w is (0.5,0.25,0)
    // and the start is (1.5,0.25).
    start = QEL_2dPoint(p0.x + w * ((G / det) * a - (F / det) * b), p0.y + w * ((E / det) * b - (F / det) * a));
    return isFinite(start.x) && isFinite(start.y);
}

bool boundaryStart(QEL_Circle3d const& circle, QEL_Surface3d_ptr const& surface, QEL_ListOfDouble const& U,
                   QEL_ListOfDouble const& V, MatrixOfQEL_3dPoint const& net, QEL_2dPoint& start)
{
    QEL_3dPoint edge;
    QEL_2dPoint index;
    QEL_DistUtils::closestEdgePoint(circle, net, edge, &index, nullptr);
    if (edge == QEL_3dPoint::Unset)
        return false;
    const QEL_2dPoint p0 = QEL_DistUtils::getParameter(U, V, index);
    QEL_3dPoint S;
    QEL_3dVector Su, Sv;
    surface->evalDeriv1At(p0.x, p0.y, S, Su, Sv, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    const double E = Su * Su, F = Su * Sv, G = Sv * Sv, det = E * G - F * F;
    if (!(det > kEps))
        return false;
    const QEL_3dPoint& C = circle.getCenter();
    const QEL_3dVector& a = circle.getAxis();
    const double R = circle.getRadius();
    const QEL_3dVector N = CrossProduct(Su, Sv);
    QEL_3dVector c = C - S;
    if (!a.isParallel(N, 0.001745329252)) {
        // X runs along both the circle's plane and the tangent plane, and Y lies in the circle's
        // plane across X. With axis and normal parallel there is no such X, hence the separate
        // case below.
        const QEL_3dVector X = CrossProduct(a, N).normalized();
        const QEL_3dVector Y = CrossProduct(X, a).normalized();
        auto flat = [&Y](QEL_3dVector const& z) { return z - (z * Y) * Y; };
        const QEL_3dVector su = flat(Su), sv = flat(Sv);
        c = flat(c);
        double du = c * ((G / det) * su - (F / det) * sv), dv = c * ((E / det) * sv - (F / det) * su);
        const QEL_3dPoint P = S + du * su + dv * sv;
        if (!(P.Dist(C) <= R))
            return false;
        // su and sv have no part along Y, so P stays level with S in that direction. Q1 and Q2 are
        // the circle points at this level: for R = 2 and a level of 1, k is 0.5 and they lie 1.73
        // to either side. The fmax keeps rounding from making the root's argument negative.
        const double k = ((P - C) * Y) / R;
        const double s = std::sqrt(std::fmax(0.0, 1.0 - k * k));
        const QEL_3dPoint Q1 = C + R * (k * Y + s * X), Q2 = C + R * (k * Y - s * X);
        const QEL_3dPoint& Q = Q2.Dist(S) < Q1.Dist(S) ? Q2 : Q1;
        const QEL_3dVector D = Q - S;
        du = D * ((G / det) * su - (F / det) * sv);
        dv = D * ((E / det) * sv - (F / det) * su);
        start = QEL_2dPoint(p0.x + du, p0.y + dv);
        return isFinite(start.x) && isFinite(start.y);
    }
    // The circle's plane is parallel to the tangent plane: climb along the surface out of the
    // sampled region until it reaches the level of the circle's centre.
    const double eu = p0.x == U[0] ? -1.0 : (p0.x == U[U.size() - 1] ? 1.0 : 0.0);
    const double ev = p0.y == V[0] ? -1.0 : (p0.y == V[V.size() - 1] ? 1.0 : 0.0);
    QEL_Surface3dPoint record;
    if (!surface->evalSurfacePointAt(p0.x, p0.y, record, 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
        return false;
    // e points out of the sampled region; at the corner of the last u and the first v it is (1,
    // -1).
    const QEL_2dVector e(eu, ev);
    const QEL_3dVector kv = record.getCurvatureVector(e);
    const double kappa = kv.Length();
    QEL_3dVector T = record.getTangent(e);
    T.normalize();
    const QEL_2dVector t2 = record.getImage(T);
    // h is the height of the centre over the tangent plane divided by the radius of curvature 1 /
    // kappa. In a flat direction h is 0, and testing it first returns before the division by
    // kappa.
    const double h = kv * c;
    if (!(h > 0.0 && h < 1.0 && c * T < R + 1.0 / kappa))
        return false;
    // On the circle of curvature the height after an angle phi is (1 - cos phi) / kappa. With
    // kappa = 0.5 and the centre 1 above, h is 0.5, phi is 60 degrees and the arc is about 2.09.
    const double arc = std::acos(1.0 - h) / kappa;
    start = QEL_2dPoint(p0.x + arc * t2.x, p0.y + arc * t2.y);
    return isFinite(start.x) && isFinite(start.y);
}

template <class Probe>
bool extensionSampled(typename Probe::Type const& probe, QEL_Surface3d_ptr const& surface, QEL_ListOfDouble const& U,
                      QEL_ListOfDouble const& V, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& point, QEL_2dPoint* uv)
{
    if (!validPair<Probe>(probe, surface) || !netMatches(U, V, net) || U.size() < 2 || V.size() < 2)
        return false;
    QEL_2dPoint index;
    QEL_3dPoint cellPoint;
    // A pierced cell decides the result: if the local search from it fails, the border start is
    // not tried.
    if (qel_detail::hit::netFirst(probe, net, cellPoint, &index)) {
        point = cellPoint;
        return localFromIndex<Probe>(probe, surface, U, V, index, point, uv);
    }
    QEL_2dPoint start;
    if (!boundaryStart(probe, surface, U, V, net, start))
        return false;
    QEL_Interval ru, rv;
    return extensionLocal<Probe>(probe, surface, start, ru, rv, point, uv);
}

template <class Probe>
bool extensionGlobal(typename Probe::Type const& probe, QEL_Surface3d_ptr const& surface, QEL_3dPoint& point,
                     QEL_2dPoint* uv)
{
    if (!validPair<Probe>(probe, surface))
        return false;
    QEL_ListOfDouble U, V;
    MatrixOfQEL_3dPoint net;
    sample(surface, U, V, net);
    return extensionSampled<Probe>(probe, surface, U, V, net, point, uv);
}

} // namespace

bool QEL_DistUtils::intersectionPointOnExtension(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface,
                                                 QEL_3dPoint& point, QEL_2dPoint* uv)
{
    return extensionGlobal<LineProbe>(line, surface, point, uv);
}

// uRange and vRange are read for the first try when start lies in the domain, and may come back as
// the extended ranges.
bool QEL_DistUtils::intersectionPointOnExtension(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface,
                                                 QEL_2dPoint const& start, QEL_Interval& uRange,
                                                 QEL_Interval& vRange, QEL_3dPoint& point, QEL_2dPoint* uv)
{
    return extensionLocal<LineProbe>(line, surface, start, uRange, vRange, point, uv);
}

// The arrays u and v must match the net and hold at least two values each; otherwise the result is
// false.
bool QEL_DistUtils::intersectionPointOnExtension(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface,
                                                 QEL_ListOfDouble const& u, QEL_ListOfDouble const& v,
                                                 MatrixOfQEL_3dPoint const& net, QEL_3dPoint& point, QEL_2dPoint* uv)
{
    return extensionSampled<LineProbe>(line, surface, u, v, net, point, uv);
}

bool QEL_DistUtils::intersectionPointOnExtension(QEL_Circle3d const& circle, QEL_Surface3d_ptr const& surface,
                                                 QEL_3dPoint& point, QEL_2dPoint* uv)
{
    return extensionGlobal<CircleProbe>(circle, surface, point, uv);
}

bool QEL_DistUtils::intersectionPointOnExtension(QEL_Circle3d const& circle, QEL_Surface3d_ptr const& surface,
                                                 QEL_2dPoint const& start, QEL_Interval& uRange,
                                                 QEL_Interval& vRange, QEL_3dPoint& point, QEL_2dPoint* uv)
{
    return extensionLocal<CircleProbe>(circle, surface, start, uRange, vRange, point, uv);
}

bool QEL_DistUtils::intersectionPointOnExtension(QEL_Circle3d const& circle, QEL_Surface3d_ptr const& surface,
                                                 QEL_ListOfDouble const& u, QEL_ListOfDouble const& v,
                                                 MatrixOfQEL_3dPoint const& net, QEL_3dPoint& point, QEL_2dPoint* uv)
{
    return extensionSampled<CircleProbe>(circle, surface, u, v, net, point, uv);
}
