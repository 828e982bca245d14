#include "qel/fitting/detail/SurfaceAlignment.h"

#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/surfacecurves/Strip.h"

#include <cmath>

// The strip step of the orders 2 to 4: row k of a strip side from the strip's germ along laws
// of the end images (formula depth k or more), or from the current cross curves carried onto the
// strip's surface, its cross curves or along the projection direction; the targets are fitted. A
// strip on the border of a NURBS surface with the row's knots takes that surface's rows instead.

namespace {

using Frame = qel_detail::SurfaceAlignment;
using qel_detail::StripSurface;

// The current cross curve at a place: its derivatives up to the order (position unused).
QEL_Curve3dPoint crossPoint(Frame::Place const& place, std::size_t k)
{
    QEL_Curve3dPoint C(k);
    C.Position() = place.P[0];
    for (std::size_t j = 1; j <= k; ++j)
        C.Derivative(j) = place.derivative(j);
    return C;
}

// The end images of the side, measured on the germ and trimmed by the end continuities and the
// scale factors, with the cross components of order k agreeing where the ends ask for it.
bool endImages(Frame const& frame, int side, QEL_Strip const& strip, QEL_Curve2dPoint* g)
{
    const std::size_t k = static_cast<std::size_t>(frame.order());
    QEL_ListOfDouble const& t = frame.fitParameters(side);
    QEL_ListOfDouble const& u = frame.stripParameters(side);
    const double F[2] = {t.Start(), t.End()};
    const double S[2] = {u.Start(), u.End()};
    const bool closed = frame.closedAlong(side);
    for (int e = 0; e < 2; ++e) {
        const Frame::Place place = frame.samplePlace(side, F[e]);
        QEL_Surface3dPoint G;
        if (!place.valid || !strip.evalStripSurfacePointAt(S[e], G, k, QEL_LIMIT_FROM_BELOW))
            return false;
        const QEL_Curve3dPoint C = crossPoint(place, k);
        g[e] = G.getImage(C);
        if (g[e].getDerivativeDepth() < static_cast<int>(k))
            return false;
        for (std::size_t j = 1; j <= k; ++j) {
            const int need = static_cast<int>(j);
            QEL_2dVector& d = g[e].Derivative(j);
            if (frame.endContinuity(side, e) >= need || (closed && frame.endContinuity(side, 1 - e) >= need) ||
                std::fabs(d[1]) < Frame::tiny)
                d[1] = 0.0;
        }
        const double sf = frame.scaleFactor(side, e);
        if (sf != 0.0) {
            const QEL_3dVector v = C.Derivative(k) - G.getNonLinearPart(k, g[e]);
            const double vv = v.LengthSqr();
            if (vv > Frame::eps) {
                const double r = G.getLinearPart(k, g[e]).LengthSqr() / vv;
                if (r > Frame::eps)
                    g[e].Derivative(k) *= sf / std::sqrt(r);
            }
        }
    }
    const double s0 = frame.scaleFactor(side, 0);
    const double s1 = frame.scaleFactor(side, 1);
    double& x0 = g[0].Derivative(k)[0];
    double& x1 = g[1].Derivative(k)[0];
    if (closed) {
        x0 = x1 = (x0 + x1) * 0.5;
    } else if (s0 == 0.0 && s1 == 0.0) {
        const double a0 = g[0].Derivative(1)[0];
        const double a1 = g[1].Derivative(1)[0];
        if (std::fabs(a1 - a0) < 0.01 * std::fabs((a0 + a1) * 0.5))
            x0 = x1 = (x0 + x1) * 0.5;
    } else if (s0 == 0.0) {
        x0 = x1;
    } else if (s1 == 0.0) {
        x1 = x0;
    }
    return true;
}

// Targets from the current cross curves carried onto the strip's surface along the projection
// direction, or onto its cross curves (at corners that ask for the order) and its surface.
bool carriedTargets(Frame const& frame, int side, QEL_Strip const& strip, ListOfQEL_3dPoint& targets)
{
    const std::size_t k = static_cast<std::size_t>(frame.order());
    QEL_ListOfDouble const& t = frame.fitParameters(side);
    QEL_ListOfDouble const& u = frame.stripParameters(side);
    const std::size_t n = u.size();
    const double h = (u.End() - u.Start()) * 0.001;
    const QEL_3dVector& dir = frame.args().projectionDirection;
    const bool project = dir != QEL_3dVector::Zero;
    const bool start = frame.endContinuity(side, 0) >= static_cast<int>(k);
    const bool end = frame.endContinuity(side, 1) >= static_cast<int>(k);
    for (std::size_t i = 0; i < n; ++i) {
        const double shift = 2 * i < n ? h : -h;
        const Frame::Place place = frame.samplePlace(side, t[i]);
        if (!place.valid)
            return false;
        const QEL_Curve3dPoint C = crossPoint(place, k);
        // The row-k point for the k-th derivative of a carried curve point; a projection carries
        // three orders only, its fourth derivative is zero.
        auto rowPoint = [&](QEL_Curve3dPoint const& T, bool shallowAllowed, QEL_3dPoint& q) {
            const int depth = T.getDerivativeDepth();
            if (depth < static_cast<int>(k) && !(shallowAllowed && depth >= 3))
                return false;
            q = place.rowPointFor(k, depth >= static_cast<int>(k) ? T.Derivative(k) : QEL_3dVector());
            return true;
        };
        QEL_3dPoint target;
        if (project) {
            QEL_Surface3dPoint G;
            if (!qel_detail::evalStripPoint(strip, StripSurface::Surface, u[i], shift, k, G, nullptr))
                return false;
            if (dir.isOrthogonal(G.getNormal(), Frame::projectionAngle))
                target = place.P[k];
            else if (!rowPoint(G.getCurvePoint(G.getParallelProjection(C, dir)), true, target))
                return false;
        } else {
            const double w = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
            QEL_3dPoint Qa, Qs;
            if (start || end) {
                QEL_Curve3dPoint X;
                bool ok = strip.evalCrossCurvePointAt(u[i], X, k, QEL_LIMIT_FROM_BELOW);
                if (!ok || !X.isRegular())
                    ok = strip.evalCrossCurvePointAt(u[i] + shift, X, k, QEL_LIMIT_FROM_BELOW);
                if (!ok || !rowPoint(X.getCurvePoint(C), false, Qa))
                    return false;
            }
            if (!start || !end) {
                QEL_Surface3dPoint G;
                if (!qel_detail::evalStripPoint(strip, StripSurface::Surface, u[i], shift, k, G, nullptr) ||
                    !rowPoint(G.getCurvePoint(C), false, Qs))
                    return false;
            }
            target = start && end ? Qa : (start ? Qa + w * (Qs - Qa) : (end ? Qs + w * (Qa - Qs) : Qs));
        }
        targets.Append(target);
    }
    return true;
}

} // namespace

namespace qel_detail {

bool lawTargets(SurfaceAlignment const& frame, int side, QEL_Strip const& strip, QEL_Curve2dPoint const* ends,
                ListOfQEL_3dPoint& targets)
{
    const std::size_t k = static_cast<std::size_t>(frame.order());
    QEL_ListOfDouble const& t = frame.fitParameters(side);
    QEL_ListOfDouble const& u = frame.stripParameters(side);
    const QEL_Interval F(t.Start(), t.End());
    for (std::size_t i = 0; i < t.size(); ++i) {
        const SurfaceAlignment::Place place = frame.samplePlace(side, t[i]);
        QEL_Surface3dPoint G;
        if (!place.valid || !strip.evalStripSurfacePointAt(u[i], G, k, QEL_LIMIT_FROM_BELOW))
            return false;
        const double c = F.getLength() > 0.0 ? F.getBarycentricCoordinateOf(t[i]) : 0.0;
        QEL_Curve2dPoint law(k);
        law.Position() = QEL_2dPoint(0.0, 0.0);
        for (std::size_t j = 1; j <= k; ++j)
            law.Derivative(j) = (1.0 - c) * ends[0].Derivative(j) + c * ends[1].Derivative(j);
        const QEL_Curve3dPoint T = G.getCurvePoint(law);
        if (T.getDerivativeDepth() < static_cast<int>(k))
            return false;
        targets.Append(place.rowPointFor(k, T.Derivative(k)));
    }
    return true;
}

void alignToStripAboveG1(SurfaceAlignment& frame, int side)
{
    // A strip on the border of a NURBS surface with the row's knot vector hands over that
    // surface's rows.
    QEL_Strip const& strip = *frame.strip(side);
    ListOfQEL_3dPoint targets(frame.stripParameters(side).size());
    bool ok = false;
    if (frame.formulaDepth(side) >= frame.order()) {
        QEL_Curve2dPoint ends[2];
        if (!endImages(frame, side, strip, ends))
            return;
        NeighbourSurface neighbour;
        if (neighbourSurface(frame, side, static_cast<std::size_t>(frame.order()), neighbour)) {
            QEL_2dVector rates[2][4];
            for (int e = 0; e < 2; ++e)
                for (int s = 0; s < frame.order(); ++s)
                    rates[e][s] = ends[e].Derivative(static_cast<std::size_t>(s) + 1);
            copyNeighbourRow(frame, side, neighbour, rates);
            return;
        }
        ok = lawTargets(frame, side, strip, ends, targets);
    } else {
        ok = carriedTargets(frame, side, strip, targets);
    }
    if (ok)
        frame.fitRow(side, targets, frame.smoothFactor(side));
}

} // namespace qel_detail
