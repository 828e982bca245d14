/*
 * Answers questions about the NURBS form of the surface: whether a direction is rational, which
 * weights and knots it has and, for one profile in parallel mode, the surface and its isocurves. U
 * follows the rail and V the profiles; with two or more profiles the knots of both directions also
 * draw on the frame surface, which updateFrameSurface builds on demand. getFitKnotVector comes
 * first in the U direction, since the weights have to match its knots in number. An empty knot
 * vector, one without control points, signals failure throughout.
 */
#include <cmath>

#include "qel/fitting/ApproxUtils.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/surfaces/ProfileSurface.h"
#include "qel/math/Plane.h"
#include "qel/utils/DistUtils.h"

namespace {
constexpr double TRIM_TOLERANCE = 1.1920928955078125e-7;
constexpr double KNOT_DISTANCE = 0.001;

// The rail's NURBS form when it has one of its own: a NURBS curve, or a strip that is NURBS-like.
QEL_NurbsCurve3d_ptr nurbsRail(QEL_Curve3d_ptr const& rail, bool copy)
{
    QEL_NurbsCurve3d_ptr nurbs;
    if (rail.IsAKindOf("QEL_NurbsCurve3d")) {
        // Without copy the result is the rail itself and may only be read; a caller that goes on
        // to trim must ask for a copy, or the rail would be cut.
        nurbs = QEL_NurbsCurve3d_ptr(rail);
        if (copy && nurbs.IsValid())
            nurbs = QEL_NurbsCurve3d_ptr(nurbs->clone());
    } else if (rail.IsAKindOf("QEL_Strip") && rail->isNurbsLike()) {
        nurbs = rail->getNurbsCurve(copy);
    }
    return nurbs;
}

void ones(std::size_t n, QEL_ListOfDouble& weights)
{
    // Old entries go first so that none of them survives the resize with another value.
    weights.RemoveAll(false);
    weights.resize(n, 1.0);
}
} // namespace

// For both directions a rational rail settles the answer at once, and the profiles are examined
// only when it does not. A rail for which nurbsRail finds no NURBS form counts as not rational.
bool QEL_ProfileSurface::isRational(QEL_ParamDirection dir) const
{
    if (dir == QEL_PARAM_U || dir == QEL_PARAM_BOTH) {
        bool rational = false;
        if (hasValidRail()) {
            const QEL_NurbsCurve3d_ptr nurbs = nurbsRail(m_railCurve, false);
            rational = nurbs.IsValid() && nurbs->isRational();
        }
        if (rational || dir == QEL_PARAM_U)
            return rational;
    }
    if (dir != QEL_PARAM_V && dir != QEL_PARAM_BOTH)
        return false;
    // This question can set off the whole frame surface build; if that fails, the answer is false.
    if (m_profiles.size() >= 2) {
        updateFrameSurface();
        return m_frameSurface.IsValid() && m_frameSurface->isRational();
    }
    return m_profiles.size() == 1 && m_profiles[0].IsValid() && m_profiles[0]->isRational();
}

// Fits the rail to the given knots and reads the weights off the result. This serves the cases
// where the rail's own weights need not match those knots in number.
bool QEL_ProfileSurface::approximateRailWeights(QEL_KnotVector const& knots, bool trimmed,
                                                QEL_ListOfDouble& weights) const
{
    QEL_Curve3dApproxOperator fit;
    fit.setKnotVector(knots);
    // A trimmed rail is fitted as an open curve over m_railDomain alone, since a part of a closed
    // rail no longer closes.
    fit.setCyclic(!trimmed);
    fit.setInputCurve(m_railCurve);
    if (trimmed)
        fit.setInputRange(m_railDomain);
    if (!fit.run())
        return false;
    const QEL_NurbsCurve3d_ptr result(fit.getResult());
    // Callers rely on one weight per control point of knots, so a fit of another size is refused.
    if (!result.IsValid() || result->getControlPointCount() != knots.getControlPointCount())
        return false;
    result->getControlWeights(weights);
    return true;
}

// When nothing can be computed, weights is left as it was passed in; a caller that must detect
// this should pass an empty list.
void QEL_ProfileSurface::getControlWeights(QEL_ParamDirection dir, QEL_ListOfDouble& weights) const
{
    if (dir == QEL_PARAM_V) {
        if (m_profiles.size() == 0)
            return;
        if (m_profiles.size() == 1) {
            if (m_profiles[0].IsValid())
                m_profiles[0]->getControlWeights(weights);
            return;
        }
        updateFrameSurface();
        if (!m_frameSurface.IsValid())
            return;
        QEL_MatrixOfDouble matrix;
        m_frameSurface->getControlWeights(matrix);
        QEL_ListOfDouble rows;
        QEL_ListOfDouble columns;
        double pivot = 0.0;
        // A single list for V exists only if the matrix splits into row factors times column
        // factors. Rows (1, 2) and (3, 6) split into 1, 3 and 1, 2, up to scale; rows (1, 2) and
        // (3, 5) do not, and V then gets weights of 1.
        if (QEL_ApproxUtils::isDecomposable(matrix, rows, columns, pivot) && columns.size() == matrix.columnCount())
            weights = columns;
        else
            ones(matrix.columnCount(), weights);
        return;
    }
    if (dir != QEL_PARAM_U || !hasValidRail())
        return;
    const bool trimmed = isTrimmed();
    const bool rational = isRational(QEL_PARAM_U);
    const QEL_KnotVector knots = getFitKnotVector(QEL_PARAM_U);
    // Several profiles, or CURVE mode, can add knots to those of the rail, so its own weights may
    // be too few and a refit supplies them.
    if (m_profiles.size() >= 2 || m_frameMode == CURVE) {
        if (!rational) {
            if (knots.getControlPointCount() > 0)
                ones(knots.getControlPointCount(), weights);
            return;
        }
        QEL_ListOfDouble made;
        if (knots.getControlPointCount() > 0 && approximateRailWeights(knots, trimmed, made))
            weights = made;
        return;
    }
    if (!rational) {
        if (knots.getControlPointCount() > 0)
            ones(knots.getControlPointCount(), weights);
        return;
    }
    // The weights here are the rail's own. A trimmed rail is cut and then clamped, in the same
    // order as trimmedToDomain treats the knots.
    QEL_NurbsCurve3d_ptr nurbs = nurbsRail(m_railCurve, trimmed);
    if (!nurbs.IsValid())
        return;
    if (trimmed && (!nurbs->trim(m_railDomain) || !nurbs->convertToClamped(QEL_CURVE_BOTH_ENDS)))
        return;
    nurbs->getControlWeights(weights);
}

// Unlike in makeProfilesCompatible, no shift is asked for, because only the knots matter here and
// no curve is reparameterized to suit them.
bool QEL_ProfileSurface::mergeKnotVectors(ListOfQEL_KnotVector const& knots, int seamContinuity,
                                          QEL_KnotVector& merged)
{
    QEL_ListOfDouble values;
    QEL_ListOfSizeType multiplicities;
    ListOfQEL_ListOfDouble perInput;
    merged = QEL_Curve3dApproxOperator::getMergedKnotVector(knots, ListOfQEL_ListOfDouble(), seamContinuity, values,
                                                            multiplicities, perInput, nullptr, 0.001, 0.0, 0);
    return merged.getControlPointCount() > 0;
}

// Trimming comes before clamping: clamping works on the ends of the current domain, and a later
// cut would leave new ends that are not clamped.
QEL_KnotVector QEL_ProfileSurface::trimmedToDomain(QEL_KnotVector const& knots) const
{
    if (!isTrimmed())
        return knots;
    QEL_KnotVector trimmed = knots;
    if (!trimmed.trimDomain(m_railDomain, TRIM_TOLERANCE) || !trimmed.clampKnotVector(QEL_CURVE_BOTH_ENDS))
        return QEL_KnotVector();
    return trimmed;
}

QEL_KnotVector QEL_ProfileSurface::getFitKnotVector(QEL_ParamDirection dir) const
{
    if (dir == QEL_PARAM_V) {
        if (m_profiles.size() >= 2) {
            updateFrameSurface();
            return m_frameSurface.IsValid() ? m_frameSurface->getKnotVector(QEL_PARAM_V) : QEL_KnotVector();
        }
        if (m_profiles.size() == 1 && m_profiles[0].IsValid())
            return m_profiles[0]->getKnotVector();
        return QEL_KnotVector();
    }
    if (dir != QEL_PARAM_U || !hasValidRail())
        return QEL_KnotVector();
    QEL_KnotVector knots = m_railCurve->getFitKnotVector();
    int seam = m_railCurve->getSeamContinuity(m_railClosureTolerance);
    // A rail reported as -1 may still have ends that meet within tolerance; it is then treated as
    // closed in position only.
    if (seam == -1 && m_railCurve->isClosed(m_railClosureTolerance))
        seam = 0;
    const bool curveKnots = m_frameMode == CURVE || m_frameMode == ROTATE_CURVE || m_frameMode == SLIDE_CURVE;
    if (m_profiles.size() >= 2 || curveKnots) {
        ListOfQEL_KnotVector list;
        list.Append(knots);
        if (m_profiles.size() >= 2) {
            updateFrameSurface();
            if (!m_frameSurface.IsValid())
                return QEL_KnotVector();
            list.Append(m_frameSurface->getKnotVector(QEL_PARAM_U));
            const int frameSeam = m_frameSurface->getSeamContinuity(QEL_PARAM_U, m_railClosureTolerance);
            // The weaker seam wins: 2 for the rail and 0 for the frame surface give 0. This has to
            // be settled before getCurveKnotVector, which builds its knots for the seam it is
            // given.
            if (frameSeam <= seam)
                seam = frameSeam;
        }
        if (curveKnots) {
            const QEL_KnotVector imposed = getCurveKnotVector(seam);
            if (imposed.getControlPointCount() > 0)
                list.Append(imposed);
        }
        QEL_KnotVector merged;
        // The merged knots return to the rail's full domain first, because m_railDomain, used for
        // the cut below, is stated in rail parameters.
        if (!mergeKnotVectors(list, seam, merged) || !merged.setDomain(m_railCurve->getDomain()))
            return QEL_KnotVector();
        knots = merged;
    }
    return trimmedToDomain(knots);
}

// Looks for the rail parameter opposite a target point. r is QEL_UNSET whenever the result is
// false, so an old value cannot pass for a hit.
bool QEL_ProfileSurface::findRailParameter(QEL_3dPoint const& target, double& r) const
{
    r = QEL_UNSET;
    if (!hasValidRail() || target == QEL_3dPoint::Unset)
        return false;
    if (m_useFixedDirection) {
        // The plane through target normal to the fixed direction cuts the rail there.
        QEL_3dPoint hit;
        double t = QEL_UNSET;
        if (!QEL_DistUtils::intersectionPoint(QEL_Plane(target, m_fixedDirection), m_railCurve, hit, &t) ||
            !std::isfinite(t))
            return false;
        r = t;
        return true;
    }
    // Without a fixed direction the nearest rail point is taken, however far away it lies; the
    // distance is not tested.
    QEL_3dPoint foot;
    double t = QEL_UNSET;
    double dist = QEL_UNSET;
    QEL_DistUtils::closestPoint(target, m_railCurve, foot, &t, &dist, nullptr);
    if (!std::isfinite(t) || t == QEL_UNSET)
        return false;
    r = t;
    return true;
}

// Carries the corners of the target curve over to knots on the rail's domain. An empty result is
// no error for getFitKnotVector, which then merges without it.
QEL_KnotVector QEL_ProfileSurface::getCurveKnotVector(int seamContinuity) const
{
    if (!m_targetCurve.IsValid() || !m_targetCurve->isValid() || !hasValidRail())
        return QEL_KnotVector();
    QEL_ListOfDouble corners;
    m_targetCurve->getInnerDiscontinuities(corners, 1, true, true);
    // A seam of 0 is a kink where the closed curve meets itself. It is not among the inner
    // corners, so it is added through the end parameter.
    if (m_targetCurve->getSeamContinuity(m_railClosureTolerance) == 0)
        corners.Append(m_targetCurve->getDomain()[1]);
    const std::size_t p = m_targetCurve->getFitKnotVector().getDegree();
    const QEL_Interval domain = m_railCurve->getDomain();
    if (p == 0)
        return QEL_KnotVector();
    if (corners.size() == 0)
        return QEL_KnotVector(p, domain);
    QEL_ListOfDouble values;
    QEL_ListOfSizeType multiplicities;
    values.Append(domain.getMin());
    values.Append(domain.getMax());
    multiplicities.Append(p);
    multiplicities.Append(p);
    // Degree 1 skips the loop, as the multiplicity p - 1 given to a corner would be 0.
    for (std::size_t k = 0; k < corners.size() && p >= 2; ++k) {
        QEL_3dPoint point;
        double r = QEL_UNSET;
        // A corner without a rail parameter opposite it imposes nothing.
        if (!m_targetCurve->evalPointAt(corners[k], point, QEL_LIMIT_FROM_BELOW) || !findRailParameter(point, r))
            continue;
        bool near = false;
        std::size_t at = values.size();
        // Finds the slot that keeps values rising. With values 0, 10 and r = 4, at becomes 1 and
        // the list 0, 4, 10. A later 4.0005 is dropped as too near, and an r outside 0 to 10 finds
        // no slot, so at stays equal to the size.
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (std::fabs(values[i] - r) < KNOT_DISTANCE)
                near = true;
            if (i + 1 < values.size() && values[i] < r && r < values[i + 1])
                at = i + 1;
        }
        if (near || at == values.size())
            continue;
        values.InsertAt(at, r);
        multiplicities.InsertAt(at, p - 1);
    }
    QEL_KnotVector knots(p, values, multiplicities);
    if (seamContinuity > 0)
        knots.cycleKnotVector();
    return knots;
}

// A profile moved without turning gives surface points of the form rail point + profile point - c,
// with c the rail point at the profile's station. Such a sum is itself a NURBS surface on the
// knots of both curves, so nothing is approximated beyond the rail's own conversion. The output is
// assigned only on success.
bool QEL_ProfileSurface::createNurbsSurface(QEL_NurbsSurface3d_ptr& surface) const
{
    if (!isValid() || !isParallelMode() || m_profiles.size() != 1)
        return false;
    QEL_NurbsCurve3d_ptr rail;
    if (!m_railCurve->createNurbsCurve(rail) || !rail.IsValid() || !rail->isValid())
        return false;
    if (isTrimmed() && !rail->trim(m_railDomain))
        return false;
    QEL_NurbsCurve3d_ptr const& profile = m_profiles[0];
    QEL_3dPoint c;
    if (!m_railCurve->evalPointAt(m_profileParameters[0], c, QEL_LIMIT_FROM_BELOW) || c == QEL_3dPoint::Unset)
        return false;
    const bool rational = rail->isRational() || profile->isRational();
    const std::size_t nu = rail->getControlPointCount();
    const std::size_t nv = profile->getControlPointCount();
    MatrixOfQEL_3dPoint net(nu, nv);
    QEL_MatrixOfDouble weights(nu, nv, 1.0);
    for (std::size_t i = 0; i < nu; ++i) {
        QEL_3dPoint r;
        rail->getControlPoint(i, r);
        const double wr = rail->getControlWeight(i);
        for (std::size_t j = 0; j < nv; ++j) {
            QEL_3dPoint p;
            profile->getControlPoint(j, p);
            // With c = (1, 0, 0), p = (1, 0, 2) and r = (4, 0, 0) this gives (4, 0, 2), the
            // profile point moved by r - c. The weights multiply, 0.5 and 2 giving 1, which keeps
            // the sum valid for rational curves.
            net(i, j) = r + (p - c);
            weights(i, j) = wr * profile->getControlWeight(j);
        }
    }
    QEL_NurbsSurface3d_ptr made;
    made.Create(new QEL_NurbsSurface3d(rail->getKnotVector(), profile->getKnotVector(), &net,
                                       rational ? &weights : nullptr));
    if (!made.IsValid() || !made->isValid())
        return false;
    surface = made;
    return true;
}

// For U, t is a rail parameter and the result is the profile there. For V, t is a profile
// parameter and the result is a shifted rail, which holds only for one profile in parallel mode,
// where each profile point traces a translated rail.
bool QEL_ProfileSurface::createIsoCurve(QEL_ParamDirection dir, double t, QEL_Curve3d_ptr& curve) const
{
    if (dir == QEL_PARAM_U) {
        curve = QEL_Curve3d_ptr(getProfile(t, QEL_LIMIT_FROM_BELOW));
        return curve.IsValid();
    }
    curve.Clear();
    if (dir != QEL_PARAM_V || !isParallelMode() || m_profiles.size() != 1 || !hasValidRail() ||
        !m_profiles[0].IsValid() || !std::isfinite(t))
        return false;
    QEL_3dPoint p;
    QEL_3dPoint c;
    if (!m_profiles[0]->evalPointAt(t, p, QEL_LIMIT_FROM_BELOW) || p == QEL_3dPoint::Unset ||
        !m_railCurve->evalPointAt(m_profileParameters[0], c, QEL_LIMIT_FROM_BELOW) || c == QEL_3dPoint::Unset)
        return false;
    // The clone takes the shift, so m_railCurve stays in place. Moving by p - c brings the station
    // point c onto p: from (1, 0, 0) to (1, 0, 2), the copy rises by 2.
    QEL_Curve3d_ptr copy(m_railCurve->clone());
    if (!copy.IsValid() || !copy->transform(QEL_Transformation3d(p - c)))
        return false;
    curve = copy;
    return true;
}
