/*
 * Builds on demand the surface that carries several profiles along a rail, in the local
 * coordinates of the profiles' frames. updateFrameSurface drives the work: updateFrameProfiles
 * fills the cached local profiles, makeProfilesCompatible rewrites them in place to share one knot
 * vector, getBlendStations settles where along the rail each one sits, and the rows of control
 * points are then fitted in the rail direction. The steps must run in that order, because each
 * reads what the ones before left in the members or outputs. A failure at some step leaves
 * m_frameSurface null, and callers have to test for that.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "qel/curves/CurveOnCurve3d.h"
#include "qel/fitting/ApproxUtils.h"
#include "qel/geometry/Curve1d.h"
#include "qel/math/Line.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/operators/Curve3dConnectOperator.h"
#include "qel/surfaces/ProfileSurface.h"
#include "qel/utils/ConstructionUtils.h"

namespace {
constexpr double PI = 3.14159265358979323846;

// The clone keeps later edits, such as a transform or new weights, away from the curve passed in;
// a null curve gives a null copy.
QEL_NurbsCurve3d_ptr cloneOf(QEL_NurbsCurve3d_ptr const& curve)
{
    QEL_NurbsCurve3d_ptr copy;
    if (curve.IsValid())
        copy = QEL_NurbsCurve3d_ptr(curve->clone());
    return copy;
}

// A clone of the curve in the local coordinates of the frame; in global ones when the frame is
// not regular.
QEL_NurbsCurve3d_ptr localCopy(QEL_NurbsCurve3d_ptr const& curve, QEL_CoordinateSystem3d const& frame)
{
    QEL_NurbsCurve3d_ptr copy = cloneOf(curve);
    if (copy.IsValid() && frame.isRegular())
        copy->transform(QEL_Transformation3d(QEL_ProfileSurface::m_Model, frame));
    return copy;
}
} // namespace

// Fills the cache once: a non-empty m_frameProfiles is taken as up to date, so a change to
// profiles, frames or touch data shows up here only after that list has been emptied. Being const,
// it can be set off by a plain query.
void QEL_ProfileSurface::updateFrameProfiles() const
{
    if (m_frameProfiles.size() > 0)
        return;
    const bool touchMode = m_frameMode >= ROTATE_CURVE && m_frameMode <= SLIDE_SURFACE;
    // The rotate and slide modes cannot place a profile without the touch profile.
    if (touchMode && !m_touchProfile.IsValid())
        return;
    updateFrames();
    const std::size_t count = m_profiles.size();
    // Profiles and frames are paired by index, so a count mismatch stops the work before any
    // profile is stored.
    if (m_frames.size() != count)
        return;
    // A null profile still appends a null entry, which keeps the indices of this list equal to
    // those of m_profiles.
    for (std::size_t i = 0; i < count; ++i)
        m_frameProfiles.Append(localCopy(m_profiles[i], m_frames[i]));
    if (count == 0 || !m_touchProfile.IsValid())
        return;
    // The single touch profile is expressed in the frame of the first profile.
    m_frameTouchProfile = localCopy(m_touchProfile, m_frames[0]);
    if (!touchMode || !m_frameTouchProfile.IsValid())
        return;

    if (m_fixedTouchPoint) {
        // In frame coordinates the touch vector is the touch point seen from the frame origin, and
        // its angle is measured from the local z axis: a point at (0, 0, 2) gives 0, one at (3, 0,
        // 0) gives PI / 2.
        const QEL_3dPoint p = m_frameTouchProfile->getPointAt(m_touchParameter, QEL_LIMIT_FROM_BELOW);
        m_touchVector = p - QEL_3dPoint::Origin;
        m_touchAngle = QEL_3dVector::ZAxis.Angle(m_touchVector);
        return;
    }
    if (m_frameMode != ROTATE_CURVE)
        return;
    // With a touch point that is not fixed, ROTATE_CURVE needs every position the touch profile
    // can turn to, hence the full revolution about the local z axis. The slide modes have already
    // returned.
    QEL_RevolutionSurface_ptr revolution;
    revolution.Create(new QEL_RevolutionSurface(QEL_Curve3d_ptr(m_frameTouchProfile),
                                                QEL_Line3d(QEL_3dPoint::Origin, QEL_3dVector::ZAxis), 0.0, 2.0 * PI));
    if (!revolution.IsValid() || !revolution->isValid())
        return;
    revolution->shiftSeam(QEL_PARAM_U, PI, true, 0.1, 1.490116119385e-8);
    m_touchRevolution = revolution;
    QEL_ConstructionUtils::getDiscretization(QEL_Surface3d_ptr(revolution), m_touchRevolutionParameters[0],
                                             m_touchRevolutionParameters[1], m_touchRevolutionPoints, nullptr,
                                             nullptr, 30, 30, 0, 0, 0, 0);
    // Under that rotation the touch point runs along the curve at m_touchParameter. Its polygon is
    // evaluated at the same first-direction parameters as the mesh of the revolution, so both
    // samplings can be used together.
    m_touchCircle.Create(new QEL_CurveOnSurface3d(QEL_PARAM_V, m_touchParameter, QEL_Surface3d_ptr(revolution)));
    if (m_touchCircle.IsValid())
        QEL_ConstructionUtils::evalPolygon(QEL_Curve3d_ptr(m_touchCircle), m_touchRevolutionParameters[0],
                                           m_touchCirclePoints);
}

// Puts two or more frame profiles on one knot vector by refitting them in place. True promises the
// common knot vector, not that each refit worked: a profile whose fit failed keeps its own knots,
// and updateFrameSurface then rejects the rows. On false the outputs are untouched, though the
// profiles may already have been turned or had their seams moved.
bool QEL_ProfileSurface::makeProfilesCompatible(QEL_KnotVector& knotsV, int& seamContinuity) const
{
    const std::size_t count = m_frameProfiles.size();
    if (count < 2)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        if (!m_frameProfiles[i].IsValid() || !m_frameProfiles[i]->isValid())
            return false;
    // The profiles run alike, their seams near the reference profile's start.
    QEL_ListOfBool reversed;
    QEL_ListOfBool seamShifted;
    const QEL_3dPoint reference = m_referenceProfileIndex < count && m_frameProfiles[m_referenceProfileIndex].IsValid()
                                      ? m_frameProfiles[m_referenceProfileIndex]->getPointAtStart()
                                      : QEL_3dPoint::Unset;
    // The domains are noted before orientCurves runs, since it changes the curves in place and the
    // old values would be lost.
    std::vector<QEL_Interval> domains(count);
    for (std::size_t i = 0; i < count; ++i)
        domains[i] = m_frameProfiles[i]->getDomain();
    QEL_Curve3dConnectOperator::orientCurves(m_frameProfiles, reversed, seamShifted, true, 0.1, true, m_uniAngle,
                                             reference);
    // Reverting mirrors a profile's domain; back on its own, it shares the others' knots.
    for (std::size_t i = 0; i < count && i < reversed.size(); ++i)
        if (reversed[i] && m_frameProfiles[i]->getDomain() != domains[i])
            m_frameProfiles[i]->setDomain(domains[i]);
    int seam = QEL_Curve3dApproxOperator::getMinSeamContinuity(m_frameProfiles);
    // The merge tolerance does not fall below 0.001: with merging on, a setting of 0.0001 gives
    // 0.001 and 0.01 stays 0.01; with merging off the setting is ignored.
    const double tolerance = m_knotMerging ? std::fmax(m_knotMergingTolerance, 0.001) : 0.001;
    QEL_ListOfDouble values;
    QEL_ListOfSizeType multiplicities;
    ListOfQEL_ListOfDouble perProfile;
    double shift = 0.0;
    QEL_KnotVector merged = QEL_Curve3dApproxOperator::getMergedKnotVector(
        m_frameProfiles, seam, values, multiplicities, perProfile, &shift, tolerance, m_shortEdgeTolerance, 0);
    if (merged.getControlPointCount() == 0 || perProfile.size() != count)
        return false;
    // The common knots keep the first profile's parameter range. If the merged breaks ran from 0
    // to 1 and the first profile's from 0 to 2, the vector would be rebuilt from the latter with
    // the merged multiplicities.
    QEL_ListOfDouble const& first = perProfile[0];
    if (values.Start() != first.Start() || values.End() != first.End()) {
        QEL_KnotVector own(merged.getDegree(), first, multiplicities);
        if (seam > 0)
            own.cycleKnotVector(seam);
        if (!own.isValid(true))
            return false;
        merged = own;
    }
    // The seam cannot be smoother than the final knots can carry, so it is capped only once they
    // are settled.
    seam = std::min(seam, merged.getSupportedSeamContinuity());
    // Two values mean a single span with no inner break to line up, so a mapping is worth trying
    // only with three or more and a noticeable shift.
    const bool reparameterize = shift > 0.001 && values.size() > 2;
    for (std::size_t i = 0; i < count; ++i) {
        QEL_Curve3d_ptr input(m_frameProfiles[i]);
        if (reparameterize) {
            const QEL_Curve3d_ptr mapped = reparameterizeProfile(values, multiplicities, merged.getDegree(),
                                                                 perProfile[i], seam > 0, m_frameProfiles[i]);
            if (mapped.IsValid())
                input = mapped;
        }
        QEL_Curve3dApproxOperator fit;
        fit.setKnotVector(merged);
        // Seam 0 counts as cyclic too, as the ends still meet there; only a negative seam is
        // fitted as open.
        fit.setCyclic(seam >= 0);
        fit.setInputCurve(input);
        if (fit.run()) {
            const QEL_NurbsCurve3d_ptr refit(fit.getResult());
            if (refit.IsValid() && refit->isValid())
                m_frameProfiles[i] = refit;
        }
    }
    knotsV = merged;
    seamContinuity = seam;
    return true;
}

// Composes the profile with a parameter mapping, so its shape stays and only the parameter
// changes. With merged breaks 0, 0.5, 1 and the profile's own at 0, 0.4, 1, parameter 0.5 yields
// the profile's point at 0.4. A failure returns null, and the caller then fits the profile
// unmapped.
QEL_Curve3d_ptr QEL_ProfileSurface::reparameterizeProfile(QEL_ListOfDouble const& mergedValues,
                                                          QEL_ListOfSizeType const& multiplicities,
                                                          std::size_t degree, QEL_ListOfDouble const& profileValues,
                                                          bool periodic, QEL_NurbsCurve3d_ptr const& profile)
{
    QEL_Curve3d_ptr result;
    if (!profile.IsValid() || !profile->isValid())
        return result;
    QEL_Curve1d_ptr mapping;
    if (!QEL_ConstructionUtils::constructC1ParameterMapping(mergedValues, multiplicities, degree, profileValues,
                                                            periodic, false, mapping) ||
        !mapping.IsValid() || !mapping->isValid())
        return result;
    result.Create(new QEL_CurveOnCurve3d(mapping, QEL_Curve3d_ptr(profile)));
    if (result.IsValid() && !result->isValid())
        result.Clear();
    return result;
}

// Works out which profile stands at which rail parameter and the knots that blend between them.
// seamContinuity comes back as -1 when the blend is treated as open and as 0 or more when it
// closes over the rail's seam. The outputs may be partly written when the result is false.
bool QEL_ProfileSurface::getBlendStations(ListOfQEL_NurbsCurve3d_ptr& profiles, QEL_ListOfDouble& stations,
                                          QEL_ListOfDouble& spanStations, QEL_KnotVector& knotsU,
                                          int& seamContinuity) const
{
    profiles = m_frameProfiles;
    stations = m_profileParameters;
    QEL_ListOfBool flags = m_profileSpanFlags;
    if (stations.size() != profiles.size() || flags.size() != profiles.size() || profiles.size() < 2)
        return false;
    const QEL_Interval domain = m_railCurve->getDomain();
    const double snap = m_railCurve->getParameterSnapTolerance();
    const double start = domain.getMin();
    const double end = domain.getMax();
    const QEL_3dVector vs = m_railCurve->getVelocityAt(start, QEL_LIMIT_FROM_ABOVE);
    const QEL_3dVector ve = m_railCurve->getVelocityAt(end, QEL_LIMIT_FROM_BELOW);
    seamContinuity = -1;

    bool smoothlyClosed = m_railCurve->isClosed(m_railClosureTolerance);
    // Beyond meeting ends, the end velocities must agree in direction and size, or the rail takes
    // the open branch below. LINEAR is exempt because it asks only for continuity of position.
    // With a ratio of 2, speeds 3 and 5 pass, while 3 and 7 fail since 7 > 6.
    if (smoothlyClosed && m_transition != LINEAR) {
        const double ls = vs.Length();
        const double le = ve.Length();
        smoothlyClosed = vs != QEL_3dVector::Unset && ve != QEL_3dVector::Unset && vs.Angle(ve) <= m_railAngleTolerance &&
                         !(ls > m_railSpeedRatio * le) && !(le > m_railSpeedRatio * ls);
    }

    // Captures by reference, so it sees stations and flags as they are at the call. The open
    // branch calls it after adding its end stations, so that these are counted too. For
    // transitions other than SPAN the list stays empty and no derivatives are imposed later.
    auto collectSpanStations = [&]() {
        spanStations.RemoveAll(false);
        if (m_transition != SPAN)
            return;
        for (std::size_t i = 0; i < stations.size(); ++i) {
            if (flags[i])
                spanStations.Append(stations[i]);
        }
    };

    if (smoothlyClosed) {
        collectSpanStations();
        switch (m_transition) {
        case LINEAR:
            if (stations.Start() != start && stations.End() != end) {
                profiles.Append(profiles.End());
                stations.Append(end);
                flags.Append(m_spanAtEnd);
            }
            seamContinuity = 0;
            knotsU = QEL_ApproxUtils::getLinearKnotVector(domain, stations);
            break;
        case LOCAL:
            seamContinuity = 1;
            knotsU = QEL_ApproxUtils::getLocalKnotVector(domain, stations, seamContinuity);
            break;
        case SPAN:
            seamContinuity = 2;
            knotsU = QEL_ApproxUtils::getSpanKnotVector(domain, stations, spanStations, seamContinuity);
            break;
        case GLOBAL:
            seamContinuity = 0;
            knotsU = QEL_ApproxUtils::getGlobalKnotVector(domain, stations);
            break;
        default:
            return false;
        }
        return true;
    }

    // The blend stays constant between a domain end and the nearest profile.
    if (stations.Start() > start + snap) {
        // The added entry refers to the same curve object as its neighbour, so a row must be
        // cloned before it is altered.
        profiles.Prepend(profiles.Start());
        stations.Prepend(start);
        flags.Prepend(m_spanAtStart);
    } else {
        // A station within snap of the domain end is moved onto it instead of gaining a nearly
        // coincident neighbour. On a domain from 0 to 10 with a snap of 0.001, a first station of
        // 0.0005 becomes 0, while one at 2 gets its profile repeated at 0.
        stations[0] = start;
    }
    if (stations.End() < end - snap) {
        profiles.Append(profiles.End());
        stations.Append(end);
        flags.Append(m_spanAtEnd);
    } else {
        stations[stations.size() - 1] = end;
    }
    collectSpanStations();
    // Two stations leave a single span. SPAN has its own knots for this and so is tested first;
    // LOCAL and GLOBAL fall back to the degree 1 blend.
    if (m_transition == SPAN && stations.size() == 2)
        knotsU = QEL_ApproxUtils::getSingleSpanKnotVector(domain, spanStations);
    else if (m_transition == LINEAR || stations.size() == 2)
        knotsU = QEL_KnotVector(1, stations, false);
    else if (m_transition == LOCAL)
        knotsU = QEL_ApproxUtils::getLocalKnotVector(domain, stations, seamContinuity);
    else if (m_transition == SPAN)
        knotsU = QEL_ApproxUtils::getSpanKnotVector(domain, stations, spanStations, seamContinuity);
    else if (m_transition == GLOBAL)
        knotsU = QEL_ApproxUtils::getGlobalKnotVector(domain, stations);
    else
        return false;
    return true;
}

// A failed build is not remembered, so the next call tries again. The profiles are not made afresh
// then, because updateFrameProfiles finds its list filled.
void QEL_ProfileSurface::updateFrameSurface() const
{
    if (m_frameSurface.IsValid() && m_frameSurface->isValid())
        return;
    m_frameSurface = QEL_NurbsSurface3d_ptr();
    updateFrameProfiles();
    if (m_frameProfiles.size() < 2 || !hasValidRail())
        return;

    QEL_KnotVector knotsV;
    int seamV = -1;
    if (!makeProfilesCompatible(knotsV, seamV))
        return;

    ListOfQEL_NurbsCurve3d_ptr profiles;
    QEL_ListOfDouble stations;
    QEL_ListOfDouble spanStations;
    QEL_KnotVector knotsU;
    int seamU = -1;
    if (!getBlendStations(profiles, stations, spanStations, knotsU, seamU) || knotsU.getControlPointCount() == 0)
        return;

    // Only profiles on the common knot vector make a row: a profile left elsewhere would give a
    // row of another length.
    const std::size_t rows = stations.size();
    const std::size_t columns = knotsV.getControlPointCount();
    if (columns == 0)
        return;
    bool rational = false;
    for (std::size_t i = 0; i < rows; ++i) {
        if (!profiles[i].IsValid() || !(profiles[i]->getKnotVector() == knotsV) ||
            profiles[i]->getControlPointCount() != columns)
            return;
        // One rational profile makes the whole surface rational, and the weights of all rows then
        // enter the fit.
        rational = rational || profiles[i]->isRational();
    }
    MatrixOfQEL_3dPoint points(rows, columns);
    QEL_MatrixOfDouble weights(rows, columns, 1.0);
    for (std::size_t i = 0; i < rows; ++i) {
        QEL_NurbsCurve3d_ptr row = profiles[i];
        // On an open blend a rational row gets end weights of 1, which puts the rows on a common
        // scale. The clone protects the cached frame profile, which may also serve a second
        // station.
        if (row->isRational() && seamU < 0) {
            row = cloneOf(row);
            row->setLimitWeights(1.0, 1.0, nullptr);
        }
        for (std::size_t j = 0; j < columns; ++j) {
            row->getControlPoint(j, points(i, j));
            weights(i, j) = row->getControlWeight(j);
        }
    }

    // Each span station gets a zero derivative in the rail direction for every column, which makes
    // the blend level off there.
    const std::size_t derivatives = spanStations.size();
    MatrixOfQEL_3dVector zeroDerivatives(derivatives, columns);
    for (std::size_t i = 0; i < derivatives; ++i) {
        for (std::size_t j = 0; j < columns; ++j)
            zeroDerivatives(i, j) = QEL_3dVector::Zero;
    }
    QEL_MatrixOfDouble zeroWeights(derivatives, columns, 0.0);
    const MatrixOfQEL_3dVector noDerivatives;
    const QEL_MatrixOfDouble noWeights;
    const QEL_ListOfDouble noParameters;
    const QEL_ListOfSizeType noIndices;
    const QEL_ApproxUtils::Weight smoothing(0.0, 0.0, 0.0);
    MatrixOfQEL_3dPoint net;
    QEL_MatrixOfDouble netWeights;
    bool fitted;
    if (rational)
        fitted = QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_U, points, weights, stations, noIndices, zeroDerivatives,
                                                zeroWeights, spanStations, noDerivatives, noWeights, noParameters,
                                                knotsU, seamU, net, netWeights, smoothing);
    else
        fitted = QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_U, points, stations, noIndices, zeroDerivatives,
                                                spanStations, noDerivatives, noParameters, knotsU, seamU, nullptr, net,
                                                smoothing);
    // The net must fit both knot vectors: one row per control point of knotsU, one column per
    // control point of knotsV.
    if (!fitted || net.rowCount() != knotsU.getControlPointCount() || net.columnCount() != columns)
        return;
    QEL_NurbsSurface3d_ptr surface;
    surface.Create(new QEL_NurbsSurface3d(knotsU, knotsV, &net, rational ? &netWeights : nullptr));
    if (surface.IsValid() && surface->isValid())
        m_frameSurface = surface;
}
