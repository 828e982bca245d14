/*
 * Answers queries about the built pieces at a place on the rail. The given point is projected onto
 * the rail curve, and the parameter found there selects the profiles and the local frame that the
 * pieces return. prepareQuery is the gate shared by the point queries: it builds the pieces on
 * demand and yields that parameter. Frames and limits come from the first piece alone, while the
 * list queries visit all pieces. fitFrame can then turn and scale the frame to the collected
 * profiles.
 */
#include "qel/operators/ProfileSurfaceCreator.h"

#include "qel/math/Unset.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

bool QEL_ProfileSurfaceCreator::prepareQuery(QEL_3dPoint const& point, double& t)
{
    if (m_pieces.size() == 0 && !init())
        return false;
    // Tested again after init(), which may succeed without leaving a usable first piece. Callers
    // rely on this and use m_pieces[0] unchecked once prepareQuery has returned true.
    if (m_pieces.size() == 0 || m_pieces[0].IsNull())
        return false;
    QEL_3dPoint foot;
    // Unset beforehand, so that a projection that writes no parameter is recognised below.
    t = QEL_UNSET;
    QEL_DistUtils::closestPoint(point, m_railCurve, foot, &t, nullptr, nullptr);
    return t != QEL_UNSET && std::isfinite(t);
}

bool QEL_ProfileSurfaceCreator::getFrame(QEL_3dPoint const& point, QEL_CoordinateSystem3d& frame)
{
    double t = QEL_UNSET;
    if (!prepareQuery(point, t))
        return false;
    frame = m_pieces[0]->getFrame(t, QEL_LIMIT_FROM_BELOW);
    return true;
}

// The caller provides room for two points; they are written only on success.
bool QEL_ProfileSurfaceCreator::getLimits(QEL_3dPoint* const limits)
{
    if (limits == nullptr)
        return false;
    if (m_pieces.size() == 0 && !init())
        return false;
    if (m_pieces.size() == 0 || m_pieces[0].IsNull())
        return false;
    const QEL_Interval range = m_pieces[0]->getSuitableRailRange();
    if (!range.isValid())
        return false;
    limits[0] = m_railCurve->getPointAt(range[0]);
    limits[1] = m_railCurve->getPointAt(range[1]);
    return true;
}

QEL_NurbsCurve3d_ptr QEL_ProfileSurfaceCreator::getProfile()
{
    if (m_pieces.size() == 0 && !init())
        return QEL_NurbsCurve3d_ptr();
    if (m_pieces.size() == 0 || m_pieces[0].IsNull())
        return QEL_NurbsCurve3d_ptr();
    return m_pieces[0]->getProfile(QEL_UNSET, QEL_LIMIT_FROM_BELOW);
}

bool QEL_ProfileSurfaceCreator::getProfile(QEL_3dPoint const& point, ListOfQEL_Curve3d_ptr& profiles)
{
    double t = QEL_UNSET;
    const bool ready = prepareQuery(point, t);
    // Emptied on failure too, so the caller never keeps curves of an earlier query.
    profiles.RemoveAll(false);
    if (!ready)
        return false;
    // One slot per piece keeps list index and piece index equal, and a null piece's slot is not
    // filled. Callers must therefore test the entries; the overload with a frame skips missing
    // profiles instead.
    profiles.resize(m_pieces.size());
    for (std::size_t k = 0; k < m_pieces.size(); ++k)
        if (m_pieces[k].IsValid())
            profiles[k] = QEL_Curve3d_ptr(m_pieces[k]->getProfile(t, QEL_LIMIT_FROM_BELOW));
    return profiles.size() > 0;
}

bool QEL_ProfileSurfaceCreator::getProfile(QEL_3dPoint const& point, ListOfQEL_Curve3d_ptr& profiles,
                                           QEL_CoordinateSystem3d& frame, bool fit)
{
    double t = QEL_UNSET;
    const bool ready = prepareQuery(point, t);
    profiles.RemoveAll(false);
    if (!ready)
        return false;
    for (std::size_t k = 0; k < m_pieces.size(); ++k) {
        QEL_NurbsCurve3d_ptr profile;
        if (m_pieces[k].IsValid())
            profile = m_pieces[k]->getProfile(t, QEL_LIMIT_FROM_BELOW);
        if (profile.IsValid())
            profiles.Append(QEL_Curve3d_ptr(profile));
    }
    frame = m_pieces[0]->getFrame(t, QEL_LIMIT_FROM_BELOW);
    if (fit && profiles.size() > 0)
        fitFrame(m_railCurve, t, profiles, m_pieces[0]->isParallelMode(), frame);
    return profiles.size() > 0;
}

bool QEL_ProfileSurfaceCreator::getOriginalProfile(QEL_3dPoint const& point, ListOfQEL_Curve3d_ptr& profiles,
                                                   QEL_CoordinateSystem3d& frame, bool fit)
{
    double t = QEL_UNSET;
    const bool ready = prepareQuery(point, t);
    profiles.RemoveAll(false);
    if (!ready)
        return false;
    // One operator serves all pieces; what depends on the curve or knot vector is set again inside
    // the loops.
    QEL_Curve3dApproxOperator approx;
    approx.setDeviationEvaluation(false);
    approx.setForceApproximation(false);
    approx.setDiscMethod(static_cast<QEL_ApproxUtils::DiscretisationMethod>(0), QEL_UNSET);
    approx.setPreserveBorderTangent(QEL_CURVE_BOTH_ENDS, false);
    for (std::size_t k = 0; k < m_pieces.size(); ++k) {
        QEL_NurbsCurve3d_ptr c;
        if (m_pieces[k].IsValid())
            c = m_pieces[k]->getProfile(t, QEL_LIMIT_FROM_BELOW);
        if (c.IsNull())
            continue;
        const QEL_Curve3d_ptr curve(c);
        approx.setInputCurve(curve);
        ListOfQEL_KnotVector knotVectors;
        QEL_ListOfBool rational;
        ListOfQEL_ListOfDouble weights;
        // Without an entry for this piece the knot vector list stays empty, and the piece adds no
        // curve.
        if (m_profilePieces.size() > 0 && k < m_profilePieces[0].size())
            get_orig_data(c->getDomain(), m_profilePieces[0][k], knotVectors, rational, weights);
        // Cyclic needs a single knot vector, because a curve split over several has its seam
        // between separate results.
        approx.setCyclic(knotVectors.size() == 1 && knotVectors[0].getSupportedSeamContinuity() >= 1 &&
                         c->isClosed(1.490116119385e-8));
        for (std::size_t j = 0; j < knotVectors.size(); ++j) {
            approx.setInputRange(knotVectors[j].getDomain());
            approx.setKnotVector(knotVectors[j]);
            if (!rational[j])
                weights[j].RemoveAll(false);
            approx.setControlPointWeights(weights[j]);
            // A failed fit drops just this stretch; the query still succeeds if another one gives
            // a curve.
            if (approx.run())
                profiles.Append(QEL_Curve3d_ptr(approx.getResult()));
        }
    }
    frame = m_pieces[0]->getFrame(t, QEL_LIMIT_FROM_BELOW);
    if (fit && profiles.size() > 0)
        fitFrame(m_railCurve, t, profiles, m_pieces[0]->isParallelMode(), frame);
    return profiles.size() > 0;
}

// Points x at the profile sample farthest from the origin, with its z part removed, and gives y
// half that distance as its length. Axes are not unit vectors afterwards. With origin 0, z =
// (0,0,1) and farthest point (3,4,0), d is 25, x is (3,4,0) and y is (-2,1.5,0).
void QEL_ProfileSurfaceCreator::fitFrame(QEL_Curve3d_ptr const& rail, double t, ListOfQEL_Curve3d_ptr const& profiles,
                                         bool parallel, QEL_CoordinateSystem3d& frame)
{
    const QEL_3dPoint origin = frame.Origin();
    QEL_3dPoint farthest = QEL_3dPoint::Origin;
    double d = 0.0;
    QEL_3dVector z = frame.Axis(2);
    ListOfQEL_3dPoint gathered;
    for (std::size_t k = 0; k < profiles.size(); ++k) {
        if (profiles[k].IsNull())
            continue;
        QEL_ListOfDouble parameters;
        ListOfQEL_3dPoint points;
        QEL_ConstructionUtils::getDiscretization(profiles[k], parameters, points, nullptr,
                                                 QEL_ConstructionUtils::MinSize, 0, 0);
        for (std::size_t j = 0; j < points.size(); ++j) {
            const double dist = points[j].DistSqr(origin);
            if (dist > d) {
                d = dist;
                farthest = points[j];
            }
            if (parallel)
                gathered.Append(points[j]);
        }
    }
    if (parallel) {
        const QEL_3dVector tangent = rail.IsValid() ? rail->getTangentAt(t) : QEL_3dVector::Zero;
        QEL_3dVector normal;
        if (QEL_ConstructionUtils::evalRegressionPlaneNormal(gathered, normal)) {
            z = normal;
            // A regression normal has no preferred sign, so it is turned to the rail's direction.
            if (z * tangent < 0.0)
                z = -z;
        } else {
            z = tangent;
        }
    }
    // Holds when there are no samples or all lie on the origin; the frame then stays as it was.
    if (!(d > 0.0) || !std::isfinite(d))
        return;
    const QEL_3dVector offset = farthest - origin;
    const double zz = z * z;
    if (!(zz > 0.0))
        return;
    // Divided by zz because z need not have unit length.
    const QEL_3dVector x = offset - ((offset * z) / zz) * z;
    QEL_3dVector y = CrossProduct(z, x);
    y.normalize();
    y *= 0.5 * std::sqrt(d);
    const double limit = 1.1920928955078125e-7;
    // Squared lengths are compared, so an axis shorter than about 0.00035 rejects the fit. The
    // three axes are replaced together or not at all.
    if (x.LengthSqr() > limit && y.LengthSqr() > limit && z.LengthSqr() > limit) {
        frame.Axis(0) = x;
        frame.Axis(1) = y;
        frame.Axis(2) = z;
    }
}
