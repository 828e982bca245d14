/*
 * Turns swept profile pieces into NURBS surfaces and collects them as results. A run clears the
 * earlier results, has init build the pieces, gathers the values shared by the whole run in one
 * state object, then passes each piece through one of two approximations: on the knots of the
 * input curves, or adaptive. Touch curves come last, once the loop over the pieces is done.
 * Finished surfaces can be cut at link parameters as they are filed into the result list. The
 * setters only store values, which take effect when later steps read them.
 */
#include "qel/operators/ProfileSurfaceCreator.h"

#include <cmath>

#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/detail/ProfileSurfaceRun.h"

QEL_IMPLEMENT_LIST(ListOfListOfQEL_Curve3d_ptr)

namespace {
constexpr std::size_t kRoom = 10;
}

QEL_ProfileSurfaceCreator::QEL_ProfileSurfaceCreator()
    : m_referenceParameter(QEL_UNSET), m_railLinks(kRoom), m_railLinkParameters(kRoom), m_railPieces(kRoom),
      m_profileCurves(kRoom), m_profileFlags(kRoom), m_profilePieces(kRoom), m_profileLinkParameters(kRoom),
      m_profileLinks(kRoom), m_profileRailPoints(kRoom), m_baseSurfaces(kRoom), m_targetSurfaces(kRoom),
      m_pieces(kRoom), m_resultSurfaces(kRoom), m_resultTouchCurves(kRoom), m_resultTargetTouchCurves(kRoom)
{
}

QEL_ProfileSurfaceCreator::~QEL_ProfileSurfaceCreator() = default;

bool QEL_ProfileSurfaceCreator::run()
{
    // Cleared before init can fail, so a failed run leaves no surfaces or curves from the one
    // before.
    m_resultSurfaces.RemoveAll(false);
    m_resultTouchCurves.RemoveAll(false);
    m_resultTargetTouchCurves.RemoveAll(false);
    m_resultDeviation = 0.0;
    if (!init() || m_railCurve.IsNull())
        return false;

    RunState rs;
    rs.railDomain = m_railCurve->getDomain();
    // A swept range shorter than the rail rules out the symmetry shortcut and makes each processed
    // piece be extended to the full domain at the end of its pass.
    rs.rangeDiffers = m_railRange != rs.railDomain;
    analyseSymmetry(rs);
    for (int d = 0; d < 2; ++d) {
        // An exact span count wins over a maximum, and a maximum over the refinement limit. With
        // the defaults this gives 100 for u and 0 for v.
        rs.limit[d] = m_segmentCount[d] != 0 ? m_segmentCount[d]
                                             : (m_maxNSegments[d] != 0 ? m_maxNSegments[d] : m_limitNSegments[d]);
    }
    // Ends as the smallest positive tolerance, with 0 meaning that none is set. Tolerances of
    // 0.001, 0 and 0.0005 give 0.0005; the zero is skipped rather than taken as the strictest.
    rs.stopTolerance = 0.0;
    for (double tol : {m_deviationTolerance, m_profileDeviationTolerance, m_targetDeviationTolerance}) {
        if (tol > 0.0 && (rs.stopTolerance == 0.0 || tol < rs.stopTolerance))
            rs.stopTolerance = tol;
    }

    rs.approx.setDeviationEvaluation(true);
    rs.approx.setForceApproximation(false);
    rs.approx.setDiscMethod(QEL_PARAM_U, QEL_ApproxUtils::KeepParameters, QEL_UNSET);
    rs.approx.setDiscMethod(QEL_PARAM_V, QEL_ApproxUtils::KeepParameters, QEL_UNSET);
    for (QEL_SurfaceSide side : {QEL_SIDE_U_MIN, QEL_SIDE_U_MAX, QEL_SIDE_V_MIN, QEL_SIDE_V_MAX})
        rs.approx.setPreserveBorder(side, false);

    for (int d = 0; d < 2; ++d) {
        // The input knots are kept only if nothing else shapes the result in that direction. The
        // default deviation tolerance of 0.001 already makes stopTolerance positive, so a caller
        // must set it to 0 as well as ask for the original parameterisation.
        rs.candidate[d] = m_originalParameterization[d] && m_degree[d] == 0 && m_segmentCount[d] == 0 &&
                          m_maxNSegments[d] == 0 && rs.stopTolerance == 0.0;
    }
    // Several rail pieces bring several knot vectors, so they qualify only when the result is also
    // split, by force, at the rail links.
    if (rs.candidate[0] && (m_railPieces.size() == 1 || (m_splitAtLinks[0] && m_forceSplitting[0]))) {
        get_orig_data(m_railRange, m_railPieces, rs.inputU.knots, rs.inputU.rational, rs.inputU.weights);
        // Without an input curve in the range the adaptive path still gives a surface.
        rs.inputU.inUse = rs.inputU.knots.size() > 0;
    }

    for (std::size_t i = 0; i < m_pieces.size(); ++i) {
        PieceState ps;
        ps.index = i;
        ps.piece = m_pieces[i];
        // A piece that cannot be prepared is skipped and the others go on, so a run can succeed
        // with fewer surfaces than pieces.
        if (ps.piece.IsNull() || !preparePiece(rs, ps))
            continue;
        // The u knots are found once for the run, the v knots per piece; either one alone is
        // enough to choose the input path.
        if (rs.inputU.inUse || ps.inputV.inUse)
            approximateOnInputs(rs, ps);
        else
            approximateAdaptively(rs, ps);
        // Comes after the approximation, which therefore works on the piece as it was before this
        // extension.
        if (rs.rangeDiffers)
            ps.piece->extend(QEL_PARAM_U, rs.railDomain);
    }
    buildTouchCurves();
    return m_resultSurfaces.size() > 0;
}

// Leaves rs.symmetric true only if the whole rail is swept and mirrors itself within the rail
// distance tolerance. The plane in rs has meaning only while that flag is set.
void QEL_ProfileSurfaceCreator::analyseSymmetry(RunState& rs) const
{
    rs.symmetric = false;
    if (rs.rangeDiffers)
        return;
    QEL_NurbsCurve3d_ptr rail(m_railCurve);
    if (rail.IsNull() && m_railCurve->IsAKindOf("QEL_Strip") && m_railCurve->isNurbsLike())
        rail = m_railCurve->getNurbsCurve(false);
    if (rail.IsNull() || !rail->isSymmetric(m_railMaxDist, &rs.symmetryPlane))
        return;
    rs.symmetric = true;
    // Only these two travel types let the target curve affect the symmetry; for others, or without
    // a valid target, the rail's own symmetry decides.
    if ((m_travelType != Curve && m_travelType != CurveAxis) || m_targetCurve.IsNull() || !m_targetCurve->isValid())
        return;
    const QEL_NurbsCurve3d_ptr target(m_targetCurve);
    QEL_Plane second;
    // Both curves must share one mirror plane: near-parallel normals and nearly equal signed
    // distances from the origin. Distances of 5.0 and 5.005 pass with the default tolerance of
    // 0.01. The order matters, because second is filled by isSymmetric before it is compared.
    rs.symmetric = target.IsValid() && target->isSymmetric(m_railMaxDist, &second) &&
                   rs.symmetryPlane.getNormal().isParallel(second.getNormal(), 0.001745329252) &&
                   std::fabs(rs.symmetryPlane.getSignedDistanceTo(QEL_3dPoint::Origin) -
                             second.getSignedDistanceTo(QEL_3dPoint::Origin)) <= m_railMaxDist;
}

namespace {
constexpr double kSplitTolerance = 1.1920928955078125e-07;

QEL_Surface3d_ptr newSurface(QEL_NurbsSurface3d const& part)
{
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(part));
    return s;
}

// Cuts part in v at the parameters from the last to the first, appending the upper parts; part
// keeps the lowest band.
void fileVBands(ListOfQEL_Surface3d_ptr& results, QEL_NurbsSurface3d& part, QEL_ListOfDouble const& params)
{
    // Going backwards keeps the remaining, lower parameters inside the shrinking part. For v from
    // 0 to 1 and cuts at 0.3 and 0.7, it files 0.7 to 1, then 0.3 to 0.7, and leaves 0 to 0.3. An
    // empty list skips the loop.
    for (std::size_t k = params.size(); k-- > 0;) {
        QEL_NurbsSurface3d lower, upper;
        // A failed cut leaves part whole, so the next lower cut files a wider band.
        if (!part.split(QEL_PARAM_V, params[k], lower, upper, kSplitTolerance))
            continue;
        results.Append(newSurface(upper));
        part = lower;
    }
}
} // namespace

void QEL_ProfileSurfaceCreator::post_process(QEL_Surface3d_ptr& surface, bool const* split,
                                             QEL_ListOfDouble const* parameters)
{
    if (surface.IsNull() || !surface->isValid())
        return;
    // Filed before any cutting, so a surface that needs no cuts, or is not NURBS, is still a
    // result.
    m_resultSurfaces.Append(surface);
    if (split == nullptr || parameters == nullptr)
        return;
    const bool cutU = split[0] && parameters[0].size() > 0;
    const bool cutV = split[1] && parameters[1].size() > 0;
    const QEL_NurbsSurface3d_ptr base(surface);
    if (base.IsNull() || (!cutU && !cutV))
        return;
    if (cutU) {
        for (std::size_t k = parameters[0].size(); k-- > 0;) {
            QEL_NurbsSurface3d lower, upper;
            if (!base->split(QEL_PARAM_U, parameters[0][k], lower, upper, kSplitTolerance))
                continue;
            // Must precede the append below: it reduces upper to its lowest v band, which is then
            // copied. One cut each way gives four surfaces, with the lowest part first in the
            // list.
            if (cutV)
                fileVBands(m_resultSurfaces, upper, parameters[1]);
            m_resultSurfaces.Append(newSurface(upper));
            *base = lower;
        }
    }
    // The u cuts have left base as the lowest u strip, the only one not yet cut in v.
    if (cutV)
        fileVBands(m_resultSurfaces, *base, parameters[1]);
}

// These lists describe the same profiles and what was built from them, so they are emptied
// together.
void QEL_ProfileSurfaceCreator::reset()
{
    m_progress.RemoveAll(false);
    m_profileRailPoints.RemoveAll(false);
    m_profileCurves.RemoveAll(false);
    m_profileFlags.RemoveAll(false);
    m_profilePieces.RemoveAll(false);
    m_profileLinks.RemoveAll(false);
    m_profileLinkParameters.RemoveAll(false);
    m_pieces.RemoveAll(false);
}

void QEL_ProfileSurfaceCreator::setRailCurveTolerances(double maxDist, double maxAngle)
{
    m_railMaxDist = maxDist;
    m_railMaxAngle = maxAngle;
}

void QEL_ProfileSurfaceCreator::setProfileCurveTolerances(double maxDist, double maxAngle)
{
    m_profileMaxDist = maxDist;
    m_profileMaxAngle = maxAngle;
}

void QEL_ProfileSurfaceCreator::setParameterization(std::size_t degreeU, std::size_t degreeV, std::size_t segmentsU,
                                                    std::size_t segmentsV)
{
    m_degree[0] = degreeU;
    m_degree[1] = degreeV;
    m_segmentCount[0] = segmentsU;
    m_segmentCount[1] = segmentsV;
}

namespace {
// Taking the array by reference fixes its length at two, and the array and both values must agree
// on T.
template <class T>
void setPair(T (&pair)[2], T u, T v)
{
    pair[0] = u;
    pair[1] = v;
}
} // namespace

void QEL_ProfileSurfaceCreator::setMaxNSegments(std::size_t u, std::size_t v) { setPair(m_maxNSegments, u, v); }
void QEL_ProfileSurfaceCreator::setLimitNSegments(std::size_t u, std::size_t v) { setPair(m_limitNSegments, u, v); }
void QEL_ProfileSurfaceCreator::setAvoidMultipleKnots(bool u, bool v) { setPair(m_avoidMultipleKnots, u, v); }
void QEL_ProfileSurfaceCreator::setOriginalParameterization(bool u, bool v)
{
    setPair(m_originalParameterization, u, v);
}
void QEL_ProfileSurfaceCreator::setSplitAtLinks(bool u, bool v) { setPair(m_splitAtLinks, u, v); }
void QEL_ProfileSurfaceCreator::setForceSplitting(bool u, bool v) { setPair(m_forceSplitting, u, v); }
void QEL_ProfileSurfaceCreator::setEndLimits(bool atStart, bool atEnd) { setPair(m_endLimits, atStart, atEnd); }

void QEL_ProfileSurfaceCreator::setKnotMerging(bool on, double tolerance)
{
    m_knotMerging = on;
    if (tolerance >= 0.0)
        m_knotMergingTolerance = tolerance;
}

void QEL_ProfileSurfaceCreator::setLimits(QEL_3dPoint const* limits)
{
    // A non-null pointer must lead to two points, since both are read.
    if (limits == nullptr)
        return;
    m_limits[0] = limits[0];
    m_limits[1] = limits[1];
}

bool QEL_ProfileSurfaceCreator::getKnotMerging(double* tolerance) const
{
    if (tolerance != nullptr)
        *tolerance = m_knotMergingTolerance;
    return m_knotMerging;
}

void QEL_ProfileSurfaceCreator::getLimitNSegments(std::size_t& u, std::size_t& v) const
{
    u = m_limitNSegments[0];
    v = m_limitNSegments[1];
}

double QEL_ProfileSurfaceCreator::getResultDeviation(QEL_3dPoint* onResult, QEL_3dPoint* onInput) const
{
    if (onResult != nullptr)
        *onResult = m_deviationPointOnResult;
    if (onInput != nullptr)
        *onInput = m_deviationPointOnInput;
    return m_resultDeviation;
}
