/*
 * Builds flanges by offsetting the base curve of a chain and spanning ruled NURBS surfaces between
 * the curve and its offset edge. The strips are first joined into chains, which are then handled
 * one by one: a NURBS base curve is obtained, its knot vector split into linked segments, and the
 * far edge sampled and fitted segment by segment on the same knots. Because base and edge share
 * knots, weights and control point count, a surface only has to pair their control points. A chain
 * that fails at some step adds no surface and does not stop the others.
 */
#include "qel/operators/FlangeSurfaceCreator.h"

#include <cmath>
#include <vector>

#include "qel/fitting/ApproxUtils.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/operators/Curve3dConnectOperator.h"

namespace {

constexpr double SMALL = 1.490116119385e-08;

bool finite(QEL_3dPoint const& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The flange vector of a direction d at a unit tangent T: d tilted about T by the angle.
struct Tilt {
    double angle, c, s;
    explicit Tilt(double a) : angle(a), c(std::cos(a)), s(std::sin(a)) {}
    // For a unit d at right angles to T this is a true rotation. With T = x, d = z and an angle of
    // pi/2, B is -y and so is the result.
    QEL_3dVector operator()(QEL_3dVector const& d, QEL_3dVector const& T) const
    {
        if (std::fabs(angle) <= SMALL)
            return d;
        QEL_3dVector B = CrossProduct(T, d);
        B.normalize();
        // A d that runs along T has no cross product to tilt towards, so it is returned as it is.
        if (B.LengthSqr() <= SMALL)
            return d;
        return d * c + B * s;
    }
};

// The base curve of a strip as a NURBS curve, or an empty pointer.
QEL_NurbsCurve3d_ptr baseCurve(QEL_Strip_ptr const& strip, double deviationTolerance, double distanceTolerance,
                               bool forceC1)
{
    if (strip->isNurbsLike())
        return strip->getNurbsCurve(false);
    const QEL_Curve3d_ptr curve(strip);
    // Without a positive tolerance nothing is refined: the strip gets a single fit, whatever its
    // deviation turns out to be.
    if (deviationTolerance <= 0.0) {
        QEL_Curve3dApproxOperator op;
        op.setKnotVector(strip->getFitKnotVector());
        op.setInputCurve(curve);
        return op.run() ? QEL_NurbsCurve3d_ptr(op.getResult()) : QEL_NurbsCurve3d_ptr();
    }
    ListOfQEL_KnotVector pieces;
    if (!strip->getFitKnotVector().getLinkedKnotVectors(pieces) || pieces.size() == 0)
        return QEL_NurbsCurve3d_ptr();
    // A closed fit is asked for only with a single piece; with several, the start and end of the
    // strip belong to different pieces.
    const bool closed = pieces.size() == 1 && strip->isClosed(distanceTolerance);
    QEL_NurbsCurve3d_ptr N;
    // The pieces are fitted separately and appended in order. One piece that fails gives up the
    // whole curve, so a shortened base never reaches createFlange.
    for (size_t i = 0; i < pieces.size(); ++i) {
        QEL_Curve3d_ptr result;
        double deviation = 0.0, parOnCurve = 0.0, parOnResult = 0.0, knotShift = 0.1;
        QEL_3dPoint onCurve, onResult;
        QEL_ApproxUtils::Weight weights(0.0, 0.0, 0.0);
        QEL_Curve3dApproxOperator::adaptKnotVector(curve, pieces[i], result, deviation, onCurve, onResult, parOnCurve,
                                                   parOnResult, 5, 100, 3, false, closed, forceC1,
                                                   QEL_ApproxUtils::KeepParameters, QEL_UNSET, 0, 0, false,
                                                   deviationTolerance, -QEL_UNSET, knotShift, weights);
        const QEL_NurbsCurve3d_ptr piece(result);
        if (piece.IsNull())
            return QEL_NurbsCurve3d_ptr();
        if (N.IsNull())
            N = piece;
        else if (!N->append(piece, false, 1.1920928955078125e-07))
            return QEL_NurbsCurve3d_ptr();
    }
    return N;
}

} // namespace

QEL_FlangeSurfaceCreator::QEL_FlangeSurfaceCreator() : m_inputStrips(10), m_resultSurfaces(10) {}

QEL_FlangeSurfaceCreator::~QEL_FlangeSurfaceCreator() = default;

void QEL_FlangeSurfaceCreator::setTolerances(double distance, double angle)
{
    m_distanceTolerance = distance;
    m_angleTolerance = angle;
}

void QEL_FlangeSurfaceCreator::setDirection(bool useCrossDerivatives, QEL_Direction direction,
                                            QEL_3dVector const& vector)
{
    m_useCrossDerivatives = useCrossDerivatives;
    m_direction = direction;
    m_directionVector = vector;
    m_directionVector.normalize();
}

void QEL_FlangeSurfaceCreator::setCreationMode(bool mirrored, bool mirroredAsOne)
{
    // The flags are stored as exactly 1.0 or 0.0, which is why createFlange can compare them with
    // 0.0. mirroredAsOne has no effect unless mirrored is set.
    m_mirrored = mirrored ? 1.0 : 0.0;
    m_mirroredAsOne = mirroredAsOne ? 1.0 : 0.0;
}

bool QEL_FlangeSurfaceCreator::run()
{
    m_resultSurfaces.RemoveAll(true);
    // A length or angle that is not a number would fill every surface with NaN.
    if (!std::isfinite(m_length) || !std::isfinite(m_angle))
        return false;
    QEL_Curve3dConnectOperator chains;
    chains.setInputList(m_inputStrips);
    chains.setMaxDist(m_distanceTolerance);
    chains.setMaxAngle(m_angleTolerance);
    chains.setCylinderStripCreation(true);
    // If the joining fails, the strips are used as they were given.
    if (chains.run()) {
        ListOfQEL_Strip_ptr joined(chains.getResultCount());
        for (size_t i = 0; i < chains.getResultCount(); ++i) {
            const QEL_Strip_ptr strip(chains.getResult(i));
            if (strip.IsValid())
                joined.Append(strip);
        }
        m_inputStrips = joined;
    }
    for (size_t i = 0; i < m_inputStrips.size(); ++i)
        createFlange(m_inputStrips[i]);
    return m_resultSurfaces.size() > 0;
}

void QEL_FlangeSurfaceCreator::createFlange(QEL_Strip_ptr const& strip)
{
    if (strip.IsNull() || !strip->isValid())
        return;
    const QEL_Interval stripDomain = strip->getDomain();
    if (!std::isfinite(stripDomain[0]) || !std::isfinite(stripDomain[1]) || !(stripDomain[0] < stripDomain[1]))
        return;
    const QEL_NurbsCurve3d_ptr N = baseCurve(strip, m_deviationTolerance, m_distanceTolerance, m_forceC1);
    if (N.IsNull() || !N->isValid())
        return;

    const bool useCross = m_useCrossDerivatives && strip->getCrossDerivativeDepth() >= 1;
    // With QEL_AXIS_NONE, a direction vector of zero length, which is the default, fails the
    // length test below and leaves the z axis in place.
    QEL_3dVector fixed = QEL_3dVector::ZAxis;
    if (m_direction == QEL_AXIS_X)
        fixed = QEL_3dVector::XAxis;
    else if (m_direction == QEL_AXIS_Y)
        fixed = QEL_3dVector::YAxis;
    else if (m_direction == QEL_AXIS_NONE && m_directionVector.LengthSqr() > SMALL)
        fixed = m_directionVector;
    const Tilt tilt(m_angle);
    // The flange direction at t, retried a thousandth of the way toward another parameter where
    // the base normal cannot be formed.
    auto direction = [&](double t, QEL_LimitSide side, double toward) {
        if (!useCross)
            return fixed;
        QEL_3dVector d = strip->getBaseNormalAt(t, side);
        if (d == QEL_3dVector::Unset)
            d = strip->getBaseNormalAt(0.999 * t + 0.001 * toward, side);
        return d;
    };

    const QEL_KnotVector& K = N->getKnotVector();
    ListOfQEL_KnotVector segments;
    if (!K.getLinkedKnotVectors(segments) || segments.size() == 0)
        return;
    const size_t m = segments.size();
    const bool closed = N->isClosed(m_distanceTolerance);
    const double start = N->getDomain()[0];

    // Mitre shifts at joint j (the end of segment j; the closing joint is m - 1).
    std::vector<double> shiftLeft(m, 0.0), shiftRight(m, 0.0);
    for (size_t j = 0; j < m; ++j) {
        if (j + 1 == m && !closed)
            break;
        const double tL = segments[j].getDomain()[1];
        // The closing joint takes its right side from the start of the curve, where the first
        // segment begins.
        const double tR = j + 1 == m ? start : tL;
        const QEL_3dVector TL = strip->getTangentAt(tL, QEL_LIMIT_FROM_BELOW);
        const QEL_3dVector TR = strip->getTangentAt(tR, QEL_LIMIT_FROM_ABOVE);
        const QEL_3dVector FL = tilt(direction(tL, QEL_LIMIT_FROM_BELOW, tR), TL);
        const QEL_3dVector FR = tilt(direction(tR, QEL_LIMIT_FROM_ABOVE, tL), TR);
        const QEL_3dPoint PL = strip->getPointAt(tL, QEL_LIMIT_FROM_BELOW) + FL * m_length;
        const QEL_3dPoint PR = strip->getPointAt(tR, QEL_LIMIT_FROM_ABOVE) + FR * m_length;
        // Finds the shifts x and y that bring PL + x TL and PR + y TR closest together, from a x +
        // b y = e1 and b x + c2 y = e2. For a right-angled corner at the origin with TL = (1, 0,
        // 0), TR = (0, 1, 0), PL = (0, -1, 0) and PR = (1, 0, 0), e1 is 1, e2 is -1 and b is 0.
        // The shifts are then 1 and -1, and both points land on (1, -1, 0).
        const double a = TL * TL, b = -(TL * TR), c2 = TR * TR;
        const double det = a * c2 - b * b;
        const double e1 = (PR - PL) * TL, e2 = (PL - PR) * TR;
        // The determinant goes to 0 as the tangents become parallel. Such a joint has no corner to
        // mitre, and its shifts stay 0.
        if (det > SMALL && std::isfinite(det)) {
            shiftLeft[j] = (e1 * c2 - e2 * b) / det;
            shiftRight[j] = (e2 * a - e1 * b) / det;
        }
    }

    // The edge control points, segment by segment; neighbours share one control point.
    const size_t count = N->getControlPointCount();
    ListOfQEL_3dPoint P;
    if (!N->getControlPoints(P) || P.size() != count)
        return;
    QEL_ListOfDouble weights;
    if (N->isRational())
        N->getControlWeights(weights);
    // The count given to the list does not create elements, so unset points are appended to make
    // the later indexed writes possible.
    ListOfQEL_3dPoint E(count);
    for (size_t i = 0; i < count; ++i)
        E.Append(QEL_3dPoint::Unset);
    size_t first = 0;
    for (size_t j = 0; j < m; ++j) {
        const QEL_KnotVector& seg = segments[j];
        const QEL_Interval dom = seg.getDomain();
        const double a = dom[0], b = dom[1], L = b - a;
        const double startShift = j > 0 ? shiftRight[j - 1] : (closed ? shiftRight[m - 1] : 0.0);
        const double endShift = j + 1 < m || closed ? shiftLeft[j] : 0.0;
        // Only a chain of one segment passes on its seam continuity; with several, the seam is a
        // joint between two segments like the others.
        const int continuity = m == 1 ? N->getSeamContinuity(m_distanceTolerance) : -1;
        QEL_ListOfDouble params;
        QEL_ApproxUtils::getDiscretePar(seg, params, continuity, 2);
        if (params.size() < 2 || !(L > 0.0))
            return;
        ListOfQEL_3dPoint edge(params.size());
        for (size_t k = 0; k < params.size(); ++k) {
            const double t = params[k];
            // Limits are taken from inside the segment, so at a corner the tangent and normal are
            // those of this segment and not of its neighbour. The retry parameter also points
            // inward.
            const QEL_LimitSide side = k + 1 == params.size() ? QEL_LIMIT_FROM_BELOW : QEL_LIMIT_FROM_ABOVE;
            const double toward = k == 0 ? params[1] : params[k - 1];
            const QEL_3dVector T = N->getTangentAt(t, side);
            const QEL_3dVector F = tilt(direction(t, side, toward), T);
            // The corner shift fades linearly along the segment, from startShift at a to endShift
            // at b. With a = 0, b = 2, startShift = -1 and endShift = 1, t = 0.5 gives (0.5 - 1.5)
            // / 2 = -0.5.
            edge.Append(N->getPointAt(t, QEL_LIMIT_FROM_BELOW) + F * m_length +
                        T * (((t - a) * endShift + (b - t) * startShift) / L));
        }
        const size_t n = seg.getControlPointCount();
        if (first + n > count)
            return;
        // The edge is fitted with the base curve's own weights, so that the ruled surface can use
        // one weight for both of its rows.
        QEL_ListOfDouble segWeights;
        for (size_t i = 0; i < n && weights.size() == count; ++i)
            segWeights.Append(weights[first + i]);
        const size_t p = seg.getDegree();
        const bool oneSpan = n == p + 1;
        // Smoothing sets in above degree 5, except for degrees 6 and 7 with a single span. Degree
        // 6 with 7 control points is fitted without it, while 8 control points bring in the 0.01.
        const QEL_ApproxUtils::Weight smoothing =
            p > 5 && !(p <= 7 && oneSpan) ? QEL_ApproxUtils::Weight(0.01, 0.0, 0.0) : QEL_ApproxUtils::Weight(0.0, 0.0, 0.0);
        ListOfQEL_3dPoint fitted;
        if (!QEL_ApproxUtils::evalDeBoorPolygon(edge, params, QEL_ListOfSizeType(), ListOfQEL_3dVector(),
                                                QEL_ListOfDouble(), ListOfQEL_3dVector(), QEL_ListOfDouble(), seg,
                                                continuity, segWeights.size() == n ? &segWeights : nullptr, fitted,
                                                smoothing) ||
            fitted.size() != n)
            return;
        for (size_t i = 0; i < n; ++i)
            E[first + i] = fitted[i];
        // Segments of 4 and 5 control points start at 0 and 3 and fill 8 in all. The shared point
        // is written twice and the later segment's value stays; the corner shifts bring the two
        // values together as nearly as the edges allow.
        first += n - 1;
    }
    // Checked before a surface is built, so a chain adds either its full set of surfaces or none.
    for (size_t i = 0; i < count; ++i)
        if (!finite(E[i]) || !finite(P[i]))
            return;

    // Ruled surfaces on K and a linear v; (i, 0) on the base side.
    const QEL_KnotVector V(1, QEL_Interval(0.0, 1.0));
    const bool rational = weights.size() == count;
    auto ruled = [&](auto rowBase, auto rowEdge) {
        QEL_Surface3d_ptr s;
        QEL_NurbsSurface3d* surface = new QEL_NurbsSurface3d(K, V, rational);
        // The smart pointer takes the new surface at once; the raw pointer serves only to fill it.
        s.Create(surface);
        for (size_t i = 0; i < count; ++i) {
            const QEL_3dPoint base = rowBase(i), far = rowEdge(i);
            surface->setControlPoint(i, 0, base);
            surface->setControlPoint(i, 1, far);
            if (rational) {
                // Equal weights in both rows keep v linear between base and edge, so v = 0.5 lies
                // exactly midway.
                surface->setControlWeight(i, 0, weights[i]);
                surface->setControlWeight(i, 1, weights[i]);
            }
        }
        m_resultSurfaces.Append(s);
    };
    auto onBase = [&](size_t i) { return P[i]; };
    auto onEdge = [&](size_t i) { return E[i]; };
    // Reflects the edge point through the base point: a base coordinate of 1 and an edge
    // coordinate of 4 give -2.
    auto mirror = [&](size_t i) { return P[i] + (P[i] - E[i]); };
    if (m_mirrored == 0.0) {
        ruled(onBase, onEdge);
    } else if (m_mirroredAsOne != 0.0) {
        // This surface has no control points on the base curve, which instead lies at v = 0.5.
        ruled(mirror, onEdge);
    } else {
        // The mirrored half comes first and ends on the base, where the other half begins, so v
        // runs the same way through both.
        ruled(mirror, onBase);
        ruled(onBase, onEdge);
    }
}
