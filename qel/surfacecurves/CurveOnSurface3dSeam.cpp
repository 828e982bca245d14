#include "qel/surfacecurves/CurveOnSurface3d.h"

#include <cmath>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfaces/HelixSurface.h"
#include "qel/surfaces/RevolutionSurface.h"
#include "qel/surfaces/SumSurface.h"
#include "qel/utils/DistUtils.h"

// Seam shifts, end weights and NURBS conversion: the operations of a curve on a surface that
// change the surface together with the curve.

namespace {

constexpr double EPS = 2.220446049250313e-16;
constexpr double SEAM_TOLERANCE = 1.490116119385e-08;
constexpr double WEIGHT_TOLERANCE = 1e-12;

bool finite(QEL_2dPoint const& p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && p != QEL_2dPoint::Unset; }
bool finite(QEL_3dPoint const& p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) && p != QEL_3dPoint::Unset;
}

// The distance within which a rebuilt curve must meet the former point and close.
double meetTolerance(double closeTolerance)
{
    return std::isfinite(closeTolerance) && std::fabs(closeTolerance) > 1e-9 ? std::fabs(closeTolerance) : 1e-9;
}

// The d-coordinate of a NURBS or polyline parameter curve as a scalar curve over its fit knots.
QEL_NurbsCurve1d_ptr coordinateCurve(QEL_Curve2d_ptr const& curve, int d)
{
    QEL_NurbsCurve1d_ptr result;
    ListOfQEL_2dPoint points;
    QEL_ListOfDouble weights;
    bool rational = false;
    const QEL_NurbsCurve2d_ptr nurbs(curve);
    if (nurbs.IsValid()) {
        if (!nurbs->getControlPoints(points))
            return result;
        rational = nurbs->isTrueRational();
        if (rational)
            nurbs->getControlWeights(weights);
    } else if (!QEL_PolylineCurve2d_ptr(curve)->getVertices(points)) {
        return result;
    }
    const QEL_KnotVector knots = curve->getFitKnotVector();
    QEL_ListOfDouble values(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        values.Append(points[i][d]);
    result.Create(new QEL_NurbsCurve1d(knots, &values, rational ? &weights : nullptr));
    if (!result->isValid())
        result.Clear();
    return result;
}

// A translation by length along direction d of the parameter plane.
QEL_Transformation2d shiftAlong(int d, double length)
{
    QEL_2dVector v(0.0, 0.0);
    v[d] = length;
    return QEL_Transformation2d(v);
}

// The straight parameter segment of the same class as the old one.
QEL_Curve2d_ptr segmentLike(QEL_Curve2d_ptr const& old, QEL_2dPoint const& a, QEL_2dPoint const& b)
{
    QEL_Curve2d_ptr result;
    if (old->IsAKindOf(QEL_NurbsCurve2d::ClassName())) {
        result.Create(new QEL_NurbsCurve2d(a, b, QEL_Interval::Unit));
    } else {
        ListOfQEL_2dPoint points(2);
        points.Append(a);
        points.Append(b);
        result.Create(new QEL_PolylineCurve2d(points));
    }
    return result;
}

// The parameter that a rational quadratic arc of half angle beta has where the uniform angle
// parameter of its span is x.
double arcParameter(QEL_KnotVector const& knots, double x, double beta)
{
    const size_t n = knots.getSpanCount();
    const QEL_Interval span = n == 1 ? knots.getDomain() : knots.getSpan(knots.getSpanIndex(x));
    if (!span.isIncreasing() || !span.contains(x, true) || !(std::fabs(std::tan(beta / 2)) > EPS))
        return x;
    const QEL_Interval half(span.getValueAtBarycentricCoordinate(0.5), span.getMax());
    const double b = half.getBarycentricCoordinateOf(x);
    return half.getValueAtBarycentricCoordinate(std::tan(b * beta / 2) / std::tan(beta / 2));
}

} // namespace

bool QEL_CurveOnSurface3d::isSeamShiftable(double tol) const
{
    if (!isValid() || !isClosed(tol))
        return false;
    const double speed = m_curve->getSpeedAt(m_curve->getDomain().getMin(), QEL_LIMIT_FROM_BELOW);
    const double planeTol = speed == QEL_UNSET || !(speed >= EPS) ? EPS : tol / speed;
    if (m_curve->isSeamShiftable(planeTol))
        return true;
    ensureFlowInfo();
    return (m_monotonic[0] && m_surface->isSeamShiftable(QEL_PARAM_U, tol)) ||
           (m_monotonic[1] && m_surface->isSeamShiftable(QEL_PARAM_V, tol));
}

bool QEL_CurveOnSurface3d::shiftSeam(double t, bool noInsertion, double relativeTolerance, double closeTolerance)
{
    if (!isValid() || !std::isfinite(t))
        return false;
    const QEL_Interval C = m_curve->getDomain();
    if (!C.isIncreasing() || !C.contains(t))
        return false;
    const QEL_3dPoint former = getPointAt(t, QEL_LIMIT_FROM_BELOW);
    const double meet = meetTolerance(closeTolerance);
    if (!finite(former))
        return false;

    // The first kind: the parameter curve is closed in the domain. A shift that lands elsewhere
    // than the former point (the curve may take a nearby knot instead) is no shift to t.
    const QEL_Curve2d_ptr own(m_curve->clone());
    if (own.IsValid() && own->shiftSeam(t, noInsertion, relativeTolerance, closeTolerance) && own->isValid()) {
        // Judged on this curve with the shifted parameter curve in place, as callers will see it.
        const QEL_Curve2d_ptr previous = m_curve;
        m_curve = own;
        const QEL_3dPoint there = isValid() ? getPointAt(getDomain().getMin(), QEL_LIMIT_FROM_BELOW)
                                            : QEL_3dPoint::Unset;
        if (finite(there) && (noInsertion || there.Dist(former) <= meet))
            return true;
        m_curve = previous;
        if (!noInsertion)
            return false;
    }

    // The second kind: the parameter curve runs across the whole domain in one direction and
    // closes through the surface's seam.
    const bool nurbsCurve = m_curve->IsAKindOf(QEL_NurbsCurve2d::ClassName());
    if (!isClosed(closeTolerance) || (!nurbsCurve && !m_curve->IsAKindOf(QEL_PolylineCurve2d::ClassName())))
        return false;
    ensureFlowInfo();
    const QEL_ParamDirection dir = m_monotonic[1] ? QEL_PARAM_V : m_monotonic[0] ? QEL_PARAM_U : QEL_PARAM_BOTH;
    if (dir == QEL_PARAM_BOTH || !m_surface->isSeamShiftable(dir, closeTolerance))
        return false;
    const int d = dir;
    const int e = 1 - d;
    const QEL_2dPoint S = m_curve->getPointAt(C.getMin(), QEL_LIMIT_FROM_BELOW);
    const QEL_2dPoint E = m_curve->getPointAt(C.getMax(), QEL_LIMIT_FROM_BELOW);
    const QEL_Interval D = m_surface->getDomain(dir);
    if (!finite(S) || !finite(E) || !D.isIncreasing() || std::fmin(S[d], E[d]) != D.getMin() ||
        std::fmax(S[d], E[d]) != D.getMax())
        return false;
    const bool reversed = S[d] > E[d];
    const QEL_2dPoint P = m_curve->getPointAt(t, QEL_LIMIT_FROM_BELOW);
    if (!finite(P))
        return false;

    // The surface's seam is moved on a copy; the held surface follows only once all is rebuilt.
    const QEL_Surface3d_ptr surface(m_surface->clone());
    if (surface.IsNull() || !surface->shiftSeam(dir, P[d], noInsertion, relativeTolerance, SEAM_TOLERANCE))
        return false;
    const QEL_Interval D2 = surface->getDomain(dir);
    if (!D2.isIncreasing())
        return false;
    const auto commitSurface = [&]() {
        return m_surface->shiftSeam(dir, P[d], noInsertion, relativeTolerance, SEAM_TOLERANCE) &&
               m_surface->getDomain(dir) == D2;
    };
    if (D2 == D)
        return commitSurface();
    // A shift must keep the period and the closure and put the seam at the point.
    const double L = D2.getLength();
    if (!(std::fabs(L - D.getLength()) <= 1e-9 * std::fmax(1.0, D.getLength())) ||
        !surface->isClosed(dir, closeTolerance))
        return false;
    const bool down = D2.contains(D.getMin(), true);
    if (!down && !D2.contains(D.getMax(), true))
        return false;
    const double seam = down ? D2.getMax() : D2.getMin();
    // The moved stretch goes in front when the seam came down along an increasing curve or up
    // along a decreasing one; the stretch that did not move keeps its parameters.
    const bool prepend = down != reversed;
    const QEL_Transformation2d move = shiftAlong(d, down ? -L : L);

    QEL_Curve2d_ptr rebuilt;
    const QEL_KnotVector fit = m_curve->getFitKnotVector();
    if (fit.getDegree() == 1 && fit.getSpanCount() == 1) {
        double b = D.getBarycentricCoordinateOf(seam);
        if (reversed)
            b = 1.0 - b;
        const double t0 = C.getValueAtBarycentricCoordinate(b);
        QEL_2dPoint a, z;
        a[e] = z[e] = P[e];
        a[d] = reversed ? D2.getMax() : D2.getMin();
        z[d] = reversed ? D2.getMin() : D2.getMax();
        rebuilt = segmentLike(m_curve, a, z);
        const double length = C.getLength();
        if (rebuilt.IsNull() ||
            !rebuilt->setDomain(prepend ? QEL_Interval(t0 - length, t0) : QEL_Interval(t0, t0 + length)))
            return false;
    } else {
        const QEL_NurbsCurve1d_ptr coordinate = coordinateCurve(m_curve, d);
        if (coordinate.IsNull())
            return false;
        QEL_Interval range = C;
        double foot = QEL_UNSET, s = QEL_UNSET;
        QEL_DistUtils::closestPoint(seam, QEL_Curve1d_ptr(coordinate), t, range, foot, &s, nullptr, nullptr);
        if (s == QEL_UNSET || !std::isfinite(s) || !C.contains(s, true) ||
            !(std::fabs(foot - seam) <= SEAM_TOLERANCE * std::fmax(1.0, L)))
            return false;
        const QEL_Curve2d_ptr kept(m_curve->clone());
        const QEL_Curve2d_ptr moved(m_curve->clone());
        if (kept.IsNull() || moved.IsNull())
            return false;
        const QEL_Interval I1(C.getMin(), s), I2(s, C.getMax());
        if (!kept->trim(prepend ? I1 : I2) || !moved->trim(prepend ? I2 : I1) || !moved->transform(move))
            return false;
        bool joined = false;
        if (nurbsCurve)
            joined = QEL_NurbsCurve2d_ptr(kept)->append(QEL_NurbsCurve2d_ptr(moved), prepend, closeTolerance);
        else
            joined = QEL_PolylineCurve2d_ptr(kept)->append(QEL_PolylineCurve2d_ptr(moved), prepend, closeTolerance);
        if (!joined)
            return false;
        rebuilt = kept;
    }

    // The rebuilt curve must start at the former point and close on the shifted copy.
    const QEL_Interval R = rebuilt->getDomain();
    const QEL_2dPoint a = rebuilt->getPointAt(R.getMin(), QEL_LIMIT_FROM_BELOW);
    const QEL_2dPoint z = rebuilt->getPointAt(R.getMax(), QEL_LIMIT_FROM_BELOW);
    if (!rebuilt->isValid() || !finite(a) || !finite(z))
        return false;
    const QEL_3dPoint first = surface->getPointAt(a[0], a[1]);
    const QEL_3dPoint last = surface->getPointAt(z[0], z[1]);
    if (!finite(first) || !finite(last) || !(first.Dist(former) <= meet) || !(last.Dist(former) <= meet))
        return false;
    if (!commitSurface())
        return false;
    m_curve = rebuilt;
    return true;
}

bool QEL_CurveOnSurface3d::setLimitWeights(double w0, double w1, double* extra)
{
    if (!isNurbsLike())
        return false;
    ensureFlowInfo();
    const QEL_ParamDirection dir = m_match;
    if (dir == QEL_PARAM_BOTH)
        return false;
    const int d = dir;
    const int e = 1 - d;
    const QEL_Interval C = m_curve->getDomain();
    const QEL_2dPoint S = m_curve->getPointAt(C.getMin(), QEL_LIMIT_FROM_BELOW);
    const QEL_2dPoint E = m_curve->getPointAt(C.getMax(), QEL_LIMIT_FROM_BELOW);
    if (!finite(S) || !finite(E))
        return false;
    const QEL_Interval D = m_surface->getDomain(dir);
    const QEL_Interval I = m_reverse ? QEL_Interval(E[d], S[d]) : QEL_Interval(S[d], E[d]);
    const double first = m_reverse ? w1 : w0;
    const double second = m_reverse ? w0 : w1;
    const auto inPlace = [&](double a, double b) {
        return std::fabs(a - w0) <= WEIGHT_TOLERANCE && std::fabs(b - w1) <= WEIGHT_TOLERANCE;
    };

    // A swept or sum surface carries the weights on its generating curve.
    QEL_Curve3d_ptr generator;
    qel_detail::SweptSurface* swept = nullptr;
    QEL_SumSurface* sum = nullptr;
    if (m_surface->IsAKindOf(QEL_RevolutionSurface::ClassName()) || m_surface->IsAKindOf(QEL_HelixSurface::ClassName())) {
        swept = static_cast<qel_detail::SweptSurface*>(m_surface.DataPtr());
        // Along the rotation the generating curve has no parameter of the curve's.
        if (dir != swept->getCurveDirection())
            return false;
        generator = swept->getCurve();
    } else if (m_surface->IsAKindOf(QEL_SumSurface::ClassName())) {
        sum = static_cast<QEL_SumSurface*>(m_surface.DataPtr());
        generator = sum->getCurve(dir);
    }
    if (swept || sum) {
        const QEL_NurbsCurve3d_ptr g(generator);
        if (g.IsNull() || !g->isRational())
            return false;
        if (inPlace(g->getWeightAt(S[d], QEL_LIMIT_FROM_BELOW), g->getWeightAt(E[d], QEL_LIMIT_FROM_BELOW)))
            return false;
        const QEL_NurbsCurve3d_ptr copy(g->clone());
        if (copy.IsNull() || (!(I == D) && !copy->trim(I)) || !copy->setLimitWeights(first, second, extra))
            return false;
        if (swept)
            swept->setCurve(QEL_Curve3d_ptr(copy));
        else
            sum->setCurve(dir, QEL_Curve3d_ptr(copy));
        return true;
    }

    const QEL_NurbsSurface3d_ptr nurbs(m_surface);
    if (nurbs.IsNull() || !nurbs->isRational())
        return false;
    if (inPlace(nurbs->getWeightAt(S[0], S[1], QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW),
                nurbs->getWeightAt(E[0], E[1], QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW)))
        return false;
    // The copy becomes this curve's own surface only once it carries the weights.
    const QEL_NurbsSurface3d_ptr copy(nurbs->clone());
    if (copy.IsNull() || (!(I == D) && !copy->trim(dir, I)))
        return false;
    const bool ok = m_side == QEL_SIDE_NONE ? copy->setLimitWeights(QEL_ParamDirection(e), S[e], first, second, extra)
                                            : copy->setLimitWeights(m_side, first, second, extra);
    if (!ok)
        return false;
    m_surface = QEL_Surface3d_ptr(copy);
    return true;
}

void QEL_CurveOnSurface3d::convertToNurbs()
{
    if (!isValid() || !m_surface->IsAKindOf(QEL_RevolutionSurface::ClassName()))
        return;
    ensureFlowInfo();
    QEL_RevolutionSurface* revolution = static_cast<QEL_RevolutionSurface*>(m_surface.DataPtr());
    const QEL_ParamDirection dir = m_match;
    if (dir == QEL_PARAM_BOTH)
        return;
    if (dir == revolution->getCurveDirection()) {
        QEL_NurbsCurve3d_ptr profile;
        if (revolution->getCurve().IsValid() && revolution->getCurve()->createNurbsCurve(profile) &&
            profile.IsValid() && profile->isValid())
            revolution->setCurve(QEL_Curve3d_ptr(profile));
        return;
    }
    if (dir != revolution->getRotationDirection())
        return;
    QEL_NurbsSurface3d_ptr N;
    if (!revolution->createNurbsSurface(N) || N.IsNull() || !N->isValid())
        return;
    const QEL_KnotVector K = N->getKnotVector(dir);
    const size_t n = K.getSpanCount();
    if (n == 0)
        return;
    const double beta = revolution->getAngleLimits().getLength() / 2.0 / static_cast<double>(n);
    const QEL_Interval C = m_curve->getDomain();
    QEL_2dPoint a = m_curve->getPointAt(C.getMin(), QEL_LIMIT_FROM_BELOW);
    QEL_2dPoint z = m_curve->getPointAt(C.getMax(), QEL_LIMIT_FROM_BELOW);
    if (!finite(a) || !finite(z) || !std::isfinite(beta))
        return;
    a[dir] = arcParameter(K, a[dir], beta);
    z[dir] = arcParameter(K, z[dir], beta);
    // The line keeps the curve's own domain, so that callers holding parameters of it still
    // find its ends there.
    QEL_NurbsCurve2d_ptr line;
    line.Create(new QEL_NurbsCurve2d(a, z, C));
    if (!line->isValid())
        return;
    m_surface = QEL_Surface3d_ptr(N);
    m_curve = QEL_Curve2d_ptr(line);
}
