/*
 * Builds a NURBS surface from a profile curve that turns about an axis while advancing along it,
 * and offers static helpers that propose an axis, a slope and an angle range. The input is checked
 * in run, which trims the profile, sets up the exact helix surface and hands it to an
 * approximation operator with prepared knot vectors and control weights. Trimming has to come
 * first, because the exact surface and the profile's knots are both taken from the curve as it is
 * then.
 */
#include "qel/operators/HelixSurfaceCreator.h"

#include <cmath>
#include <limits>

#include "qel/foundation/MatrixOfDouble.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/SurfaceApproxOperator.h"
#include "qel/surfacecurves/Strip.h"
#include "qel/surfaces/HelixSurface.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

namespace {

// One ulp above the doubles nearest to 2 pi / 3 and 4 pi / 3: ranges of exactly those lengths
// count as below.
constexpr double THIRD_TURN = 2.0943951023931957;
constexpr double TWO_THIRDS_TURN = 4.188790204786391;
// More arcs than this many turns' worth is refused rather than allocated.
constexpr double MAX_ARCS = 10000.0;

bool finite(QEL_3dPoint const& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool isUnset(QEL_3dPoint const& p)
{
    return p == QEL_3dPoint::Unset;
}

QEL_3dVector unit(QEL_3dVector v)
{
    v.normalize();
    return v;
}

// The knot vector of the profile direction, with the control weights of a rational profile.
QEL_KnotVector profileKnots(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble& weights)
{
    // Emptied first, so that an empty list on return means a profile without control weights; run
    // compares the list's length with the control point count.
    weights.RemoveAll(true);
    QEL_NurbsCurve3d_ptr nurbs;
    if (curve->IsAKindOf(QEL_NurbsCurve3d::ClassName()))
        nurbs = QEL_NurbsCurve3d_ptr(curve);
    else if (curve->IsAKindOf(QEL_Strip::ClassName()) && curve->isNurbsLike())
        nurbs = curve->getNurbsCurve(false);
    if (nurbs.IsNull())
        return curve->getFitKnotVector();
    if (nurbs->isRational())
        nurbs->getControlWeights(weights);
    return nurbs->getKnotVector();
}

} // namespace

QEL_HelixSurfaceCreator::QEL_HelixSurfaceCreator() : m_results(10) {}

QEL_HelixSurfaceCreator::~QEL_HelixSurfaceCreator() = default;

void QEL_HelixSurfaceCreator::setHelixAngle(double angle)
{
    m_slope = std::tan(angle);
}

void QEL_HelixSurfaceCreator::setLimits(QEL_3dPoint const* limits)
{
    if (!limits)
        return;
    m_limits[0] = limits[0];
    m_limits[1] = limits[1];
}

double QEL_HelixSurfaceCreator::getResultDeviation(QEL_3dPoint* first, QEL_3dPoint* second) const
{
    if (first)
        *first = m_resultDeviationPoints[0];
    if (second)
        *second = m_resultDeviationPoints[1];
    return m_resultDeviation;
}

bool QEL_HelixSurfaceCreator::run()
{
    // Cleared ahead of the checks, so that the early returns below leave an empty result and not
    // that of an earlier run.
    m_results.RemoveAll(true);
    m_resultDeviation = 0.0;
    if (m_curve.IsNull() || !m_curve->isValid() || !m_axis.isValid() || !m_angleRange.isIncreasing())
        return false;
    const double a0 = m_angleRange[0];
    const double a1 = m_angleRange[1];
    // Infinite ends or slope would make the arc count undefined.
    if (!std::isfinite(a0) || !std::isfinite(a1) || !std::isfinite(m_slope))
        return false;
    const double L = a1 - a0;
    // Two finite ends can still lie so far apart that their difference overflows, hence the second
    // finiteness test. The cap of 10000 arcs of a third of a turn comes to about 3333 turns.
    if (!std::isfinite(L) || L / THIRD_TURN > MAX_ARCS)
        return false;

    if (!isUnset(m_limits[0]) && !isUnset(m_limits[1]) && m_limits[0] != m_limits[1]) {
        double t[2] = {QEL_UNSET, QEL_UNSET};
        for (int k = 0; k < 2; ++k) {
            QEL_3dPoint foot;
            double dist = QEL_UNSET;
            QEL_CurveSide side = QEL_CURVE_NEITHER_END;
            QEL_DistUtils::closestPoint(m_limits[k], m_curve, foot, &t[k], &dist, &side);
        }
        if (t[0] != QEL_UNSET && t[1] != QEL_UNSET && std::isfinite(t[0]) && std::isfinite(t[1])) {
            QEL_Interval range(t[0], t[1]);
            if (t[0] > t[1])
                range = QEL_Interval(t[1], t[0]);
            m_curve->trim(range);
        }
    }

    QEL_Surface3d_ptr helix;
    helix.Create(new QEL_HelixSurface(m_curve, m_axis, m_slope, a0, a1));
    if (!helix->isValid())
        return false;
    QEL_HelixSurface const& exact = static_cast<QEL_HelixSurface const&>(*helix);
    // The surface tells which of its parameters is the angle; the settings and the layout of the
    // weight matrix below follow this answer.
    const QEL_ParamDirection angleDir = exact.getRotationDirection();
    const QEL_ParamDirection profileDir = exact.getCurveDirection();

    QEL_SurfaceApproxOperator op;
    op.setInputSurface(helix);
    op.setPreserveBorder(QEL_SIDE_NONE, false);
    op.setPreserveBorderTangent(QEL_SIDE_NONE, false);
    op.setForceApproximation(true);
    op.setDeviationEvaluation(true);
    op.setCyclic(angleDir, false);
    op.setCyclic(profileDir, false);

    // Rational arcs: one quadratic below a third of a turn without advance, one quartic below two
    // thirds, else quadratic arcs of at most a third of a turn each.
    QEL_KnotVector angleKnots;
    QEL_ListOfDouble angleWeights;
    QEL_ApproxUtils::DiscretisationMethod method = QEL_ApproxUtils::TangentStretchHalfAngle;
    // Weights 1, cos(L / 2), 1 describe one circular arc: a quarter turn gives 1, 0.7071, 1. A
    // nonzero slope, however small, goes to the next branch.
    if (L < THIRD_TURN && m_slope == 0.0) {
        angleKnots = QEL_KnotVector(2, 3, m_angleRange, true);
        for (double w : {1.0, std::cos(L / 2.0), 1.0})
            angleWeights.Append(w);
    } else if (L < TWO_THIRDS_TURN) {
        // The weights are the Bernstein coefficients of the square of the quadratic with weights
        // 1, cos(L / 4), 1; its middle one, (1 + 2 cos(L / 4)^2) / 3, equals (cos(L / 2) + 2) / 3.
        // Half a turn gives 1, 0.7071, 0.6667, 0.7071, 1.
        angleKnots = QEL_KnotVector(4, 5, m_angleRange, true);
        const double w1 = std::cos(L / 4.0);
        for (double w : {1.0, w1, (std::cos(L / 2.0) + 2.0) / 3.0, w1, 1.0})
            angleWeights.Append(w);
        method = QEL_ApproxUtils::TangentStretchQuarterAngle;
    } else {
        // One more than the number of whole THIRD_TURN lengths in L. For a full turn the quotient
        // stays just short of 3 in size, because THIRD_TURN is slightly large, so k is 1 + 2 = 3;
        // one and a half turns give 1 + 4 = 5.
        const size_t k = static_cast<size_t>(1.0 - std::trunc(L / -THIRD_TURN));
        QEL_ListOfDouble knots(2 * k + 2);
        // Each break stands twice, so that neighbouring quadratic arcs meet in a shared control
        // point. Three arcs give 0 0 1 1 2 2 3 3, eight knots for 2 * 3 + 1 = 7 control points.
        for (size_t i = 0; i <= k; ++i) {
            knots.Append(static_cast<double>(i));
            knots.Append(static_cast<double>(i));
        }
        angleKnots = QEL_KnotVector(2, knots);
        if (!angleKnots.setDomain(m_angleRange))
            return false;
        // The cosine of half an arc's angle: a full turn in three arcs gives cos(pi / 3) = 0.5 and
        // the weights 1, 0.5, 1, 0.5, 1, 0.5, 1.
        const double w = std::cos(L / (2.0 * static_cast<double>(k)));
        for (size_t i = 0; i < 2 * k + 1; ++i)
            angleWeights.Append(i % 2 == 0 ? 1.0 : w);
    }
    // The method has to match the branch taken above, since a rational arc does not run through
    // its angle at an even rate in its parameter.
    op.setDiscMethod(angleDir, method, QEL_UNSET);
    op.setKnotVector(angleDir, angleKnots);

    QEL_ListOfDouble profileWeights;
    const QEL_KnotVector profile = profileKnots(m_curve, profileWeights);
    op.setDiscMethod(profileDir, QEL_ApproxUtils::KeepParameters, QEL_UNSET);
    op.setKnotVector(profileDir, profile);

    const size_t nAngle = angleKnots.getControlPointCount();
    const size_t nProfile = profile.getControlPointCount();
    if (nAngle == 0 || nProfile == 0 || angleWeights.size() != nAngle)
        return false;
    const bool angleInU = angleDir == QEL_PARAM_U;
    const size_t rows = angleInU ? nAngle : nProfile;
    const size_t columns = angleInU ? nProfile : nAngle;
    const bool profileRational = profileWeights.size() == nProfile;
    QEL_MatrixOfDouble weights(rows, columns);
    for (size_t i = 0; i < rows; ++i) {
        for (size_t j = 0; j < columns; ++j) {
            const size_t ia = angleInU ? i : j;
            const size_t ip = angleInU ? j : i;
            // Both directions' weights multiply: angle weight 0.5 and profile weight 0.8 give 0.4.
            weights(i, j) = angleWeights[ia] * (profileRational ? profileWeights[ip] : 1.0);
        }
    }
    op.setControlPointWeights(weights);

    if (!op.run() || op.getResult().IsNull())
        return false;
    m_results.Append(op.getResult());
    m_resultDeviation = op.getResultDeviation(&m_resultDeviationPoints[0], &m_resultDeviationPoints[1], nullptr, nullptr);
    return m_results.size() > 0;
}

// ---- setup helpers ----

double QEL_HelixSurfaceCreator::getHelixSlopeFromLiftAngle(QEL_3dPoint const& point, double liftAngle,
                                                            QEL_3dPoint const& axisPoint,
                                                            QEL_3dVector const& axisDirection)
{
    const double r = QEL_Line3d(axisPoint, axisDirection).getDistanceTo(point);
    return r == QEL_UNSET ? QEL_UNSET : std::tan(liftAngle) * r;
}

double QEL_HelixSurfaceCreator::getLiftAngleFromHelixSlope(QEL_3dPoint const& point, double slope,
                                                            QEL_3dPoint const& axisPoint,
                                                            QEL_3dVector const& axisDirection)
{
    const double r = QEL_Line3d(axisPoint, axisDirection).getDistanceTo(point);
    // On the axis r is 0; a nonzero slope then divides to infinity and the angle becomes plus or
    // minus pi / 2.
    return r == QEL_UNSET ? QEL_UNSET : std::atan(slope / r);
}

void QEL_HelixSurfaceCreator::suggestRotAxisNeighbor(QEL_3dVector const& direction, QEL_3dPoint& axisPoint,
                                                     QEL_3dVector& axisDirection)
{
    axisPoint = QEL_3dPoint::Origin;
    const double toX = direction.Angle(QEL_3dVector::XAxis);
    const double toY = direction.Angle(QEL_3dVector::YAxis);
    const double toZ = direction.Angle(QEL_3dVector::ZAxis);
    axisDirection = QEL_3dVector::XAxis;
    if (toY < toX && toY < toZ)
        axisDirection = QEL_3dVector::YAxis;
    if (toZ < toX && toZ < toY)
        axisDirection = QEL_3dVector::ZAxis;
}

void QEL_HelixSurfaceCreator::suggestRotAxisViaCurve(QEL_Curve3d const& curve, QEL_3dPoint& axisPoint,
                                                     QEL_3dVector& axisDirection)
{
    axisPoint = curve.getPointAtStart();
    axisDirection = unit(curve.getPointAtEnd() - axisPoint);
}

void QEL_HelixSurfaceCreator::suggestRotAxisViaCurvePoints(QEL_Curve3d const& curve, QEL_3dPoint& axisPoint,
                                                           QEL_3dVector& axisDirection)
{
    const QEL_Interval d = curve.getDomain();
    QEL_3dPoint p[3] = {QEL_3dPoint::Unset, QEL_3dPoint::Unset, QEL_3dPoint::Unset};
    const double at[3] = {d.getMin(), 0.5 * (d.getMin() + d.getMax()), d.getMax()};
    for (int k = 0; k < 3; ++k)
        curve.evalPointAt(at[k], p[k], QEL_LIMIT_FROM_BELOW);
    const double limit = std::numeric_limits<double>::max() / 2.0;
    QEL_3dPoint centre;
    double radius = 0.0;
    // Nearly straight points can put the centre extremely far away. The size test turns such
    // centres down, and NaN ones too, as their comparisons fail.
    if (QEL_ConstructionUtils::evalCircleVia3Points(p[0], p[1], p[2], centre, radius) &&
        std::fabs(centre.x) <= limit && std::fabs(centre.y) <= limit && std::fabs(centre.z) <= limit) {
        axisPoint = centre;
        axisDirection = unit(p[2] - p[0]);
        return;
    }
    QEL_3dVector chord = p[2] - p[0];
    const double l = finite(p[0]) && finite(p[2]) ? chord.Length() : 0.0;
    axisDirection = unit(chord);
    // The chord is the plane's normal, so the axis passes beside the start at half the chord
    // length: a straight profile 4 long gets a parallel axis 2 away. A chord under 1e-05, such as
    // a closed curve's, falls back to the origin.
    axisPoint = l >= 1e-05 ? QEL_Plane(p[0], axisDirection).getPointAt(l / 2.0, 0.0) : QEL_3dPoint::Origin;
}

void QEL_HelixSurfaceCreator::correctionRotAxis(QEL_3dPoint const& p1, QEL_3dPoint const& p2,
                                                QEL_3dPoint const& target, QEL_3dPoint const& axisPoint,
                                                QEL_3dVector const& D, QEL_3dPoint& axisPoint1,
                                                QEL_3dPoint& axisPoint2, double& slope, double& angleStart,
                                                double& angleEnd)
{
    const QEL_3dPoint R = p2.Dist(target) < p1.Dist(target) ? p2 : p1;
    const QEL_Line3d axis(axisPoint, D);
    QEL_3dPoint F, targetFoot;
    axis.getClosestPoint(R, F);
    axis.getClosestPoint(target, targetFoot);
    const QEL_3dVector V = target - targetFoot;
    // S is the target slid along the axis to the height of R, so R to S is the pure turn and S to
    // the target the pure advance.
    const QEL_3dPoint S = F + V;
    const double r = R.Dist(F);
    const double h = S.Dist(R) / 2.0;
    const QEL_3dPoint M = R + (S - R) * 0.5;
    // Centres this far from M keep the radius r: r = 5 and half chord h = 3 give c = 4. When h
    // exceeds r no such centre exists, and the swapped difference keeps the root real.
    const double c = r * r - h * h > 0.0 ? std::sqrt(r * r - h * h) : std::sqrt(h * h - r * r);
    const QEL_3dVector n = unit(S - R);
    // n is a unit vector perpendicular to D, so w is as long as D; D must have unit length for the
    // centres to lie c from M.
    const QEL_3dVector w = CrossProduct(D, n);
    const QEL_3dPoint C1 = M + w * c;
    const QEL_3dPoint C2 = M - w * c;
    const bool second = F.Dist(C1) > F.Dist(C2);
    axisPoint2 = second ? C2 : C1;
    axisPoint1 = axisPoint2 - D;
    const double theta = (S - axisPoint2).Angle(R - axisPoint2);
    const double d = target.Dist(S);
    // The target straight along the axis from R: no turn, no slope.
    slope = theta > 0.0 ? d / theta : 0.0;
    // d carries no sign: if a step of d along D from S misses the target, the target lies against
    // D.
    if ((S + D * d).Dist(target) >= 0.01)
        slope = -slope;
    angleStart = 0.0;
    angleEnd = theta > 0.0 ? theta : 0.0;
    // About C1 the turn from R to S is positive around D, about C2 negative. The range must
    // increase, so it becomes -theta to 0, and the slope changes sign to keep the advance: pi / 2
    // with slope 2 becomes -pi / 2 with slope -2, an advance of pi either way.
    if (second) {
        angleStart = -angleEnd;
        angleEnd = 0.0;
        slope = -slope;
    }
}
