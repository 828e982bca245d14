#include "qel/fitting/detail/SurfaceAlignment.h"

#include "qel/fitting/detail/AlignCoefficients.h"
#include "qel/math/Unset.h"

#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/surfacecurves/Strip.h"

#include <cmath>

// The strip step of the orders 2 to 4: row k of a strip side from the strip's germ along laws
// of the end images (formula depth k or more), or from the current cross curves carried onto the
// strip's surface, its cross curves or along the projection direction; the targets are fitted.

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

// Row 2 copied control point by control point from the neighbour surface's first two cross
// derivatives through the chain rule with the two linear laws: no sampling and no fit.
void copyNeighbourRow2(Frame& frame, int side, qel_detail::NeighbourSurface const& N, QEL_Curve2dPoint const* ends)
{
    QEL_NurbsCurve3d const* Q[3] = {N.rows[0].DataPtr(), N.rows[1].DataPtr(), N.rows[2].DataPtr()};
    QEL_ListOfDouble const& t = frame.fitParameters(side);
    const QEL_Interval F(t.Start(), t.End());
    QEL_KnotVector const& along = frame.alongKnots(side);
    const QEL_Interval domain = Q[0]->getDomain();
    const double len = domain.getLength();
    const double pa = static_cast<double>(along.getDegree());
    QEL_2dVector e1[2] = {ends[0].Derivative(1), ends[1].Derivative(1)};
    QEL_2dVector e2[2] = {ends[0].Derivative(2), ends[1].Derivative(2)};
    for (int e = 0; e < 2; ++e) {
        e1[e][1] *= N.alongSign;
        e2[e][1] *= N.alongSign;
    }
    ListOfQEL_3dPoint& row2 = frame.row(2, side);
    const std::size_t n = row2.size();
    // Control point i of row k, or nothing outside the row.
    auto cp = [&](std::size_t k, std::ptrdiff_t i, QEL_3dPoint& p) {
        return i >= 0 && static_cast<std::size_t>(i) < n && Q[k]->getControlPoint(static_cast<std::size_t>(i), p);
    };
    for (std::size_t j = 0; j < n; ++j) {
        const Frame::Place place = frame.controlPlace(side, j);
        QEL_3dPoint q[3];
        if (!place.valid || !cp(0, j, q[0]) || !cp(1, j, q[1]) || !cp(2, j, q[2]))
            continue;
        const double w[3] = {Q[0]->getControlWeight(j), Q[1]->getControlWeight(j), Q[2]->getControlWeight(j)};
        double k1 = QEL_UNSET, k2[2] = {QEL_UNSET, QEL_UNSET};
        QEL_AlignUtils::getG1Coefficients(N.degree, N.factors, w, &k1);
        QEL_AlignUtils::getG2Coefficients(N.degree, N.factors, w, k2);
        const QEL_3dVector E1 = k1 * (q[1] - q[0]);
        const QEL_3dVector E2 = k2[0] * (q[1] - q[0]) + k2[1] * (q[2] - q[0]);
        const double c = F.getBarycentricCoordinateOf(along.getGrevilleAbscissa(j));
        const QEL_2dVector first = (1.0 - c) * e1[0] + c * e1[1];
        const QEL_2dVector second = (1.0 - c) * e2[0] + c * e2[1];
        const double a = N.reversed ? -first[0] : first[0];
        const double g = N.reversed ? -second[0] : second[0];
        QEL_3dVector X = g * E1 + (a * a) * E2;
        if (N.bezier) {
            const std::ptrdiff_t i = static_cast<std::ptrdiff_t>(j);
            const double jd = static_cast<double>(j);
            const double b0 = e1[0][1], b1 = e1[1][1], h0 = e2[0][1], h1 = e2[1][1];
            // The degree-pa control points of the linear along laws times the rows' along
            // derivatives; terms reaching outside the row have a zero factor.
            auto firstDifference = [&](std::size_t k, double s0, double s1) {
                QEL_3dVector d = QEL_3dVector::Zero;
                QEL_3dPoint x, y;
                if (cp(k, i + 1, x) && cp(k, i, y))
                    d += ((pa - jd) / len * s0) * (x - y);
                if (cp(k, i, x) && cp(k, i - 1, y))
                    d += (jd / len * s1) * (x - y);
                return d;
            };
            const QEL_3dVector T0 = firstDifference(0, b0, b1);
            const QEL_3dVector T1 = firstDifference(1, b0, b1);
            const QEL_3dVector U = firstDifference(0, h0, h1);
            QEL_3dVector V = QEL_3dVector::Zero;
            QEL_3dPoint x, y, z;
            if (cp(0, i + 2, x) && cp(0, i + 1, y) && cp(0, i, z))
                V += ((pa - jd - 1.0) * (pa - jd) / (len * len) * b0 * b0) * ((x - y) - (y - z));
            if (cp(0, i + 1, x) && cp(0, i, y) && cp(0, i - 1, z))
                V += (2.0 * (pa - jd) * jd / (len * len) * b0 * b1) * ((x - y) - (y - z));
            if (cp(0, i, x) && cp(0, i - 1, y) && cp(0, i - 2, z))
                V += ((jd - 1.0) * jd / (len * len) * b1 * b1) * ((x - y) - (y - z));
            X += (2.0 * a * k1) * (T1 - T0) + U + V;
        } else {
            const double t2 = domain.getValueAtBarycentricCoordinate(c);
            const QEL_Curve3dPoint CA = Q[0]->getCurvePointAt(t2, 2);
            const QEL_Curve3dPoint CB = Q[1]->getCurvePointAt(t2, 1);
            if (CA.getDerivativeDepth() < 2 || CB.getDerivativeDepth() < 1)
                continue;
            const double b = first[1];
            X += second[1] * CA.Derivative(1) + (2.0 * a * b * k1) * (CB.Derivative(1) - CA.Derivative(1)) +
                 (b * b) * CA.Derivative(2);
        }
        const QEL_3dPoint p = place.rowPointFor(2, X);
        if (qel_detail::isFinitePoint(p))
            row2[j] = p;
    }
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
    // surface's rows for order 2; orders 3 and 4 still sample such a strip and fit.
    QEL_Strip const& strip = *frame.strip(side);
    ListOfQEL_3dPoint targets(frame.stripParameters(side).size());
    bool ok = false;
    if (frame.formulaDepth(side) >= frame.order()) {
        QEL_Curve2dPoint ends[2];
        if (!endImages(frame, side, strip, ends))
            return;
        NeighbourSurface neighbour;
        if (frame.order() == 2 && neighbourSurface(frame, side, 2, neighbour)) {
            copyNeighbourRow2(frame, side, neighbour, ends);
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
