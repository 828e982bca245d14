/*
 * Ties the rail to the base surfaces: it finds the nearest surface for each rail sample and uses
 * those finds to start closest point searches at other rail parameters. prepareProjection stores a
 * surface index and a parameter pair per sample, and a flip flag per surface. getBaseSurfaceInfo
 * picks a surface and a start position from them, projectOnto refines the position on the surface
 * itself, and findSurfacePoint evaluates there and applies the flip. The lookups therefore need
 * prepareProjection to have run. Only a rail that lies on the sole base surface gets its start
 * from its own parameter curve instead.
 */
#include <cfloat>
#include <cmath>

#include "qel/geometry/Curve2d.h"
#include "qel/math/BoundingBox.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfaces/ProfileSurface.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

namespace {
// isValid compares the stored indices with a constant of its own, so both must keep the same
// value. Being larger than any list size, it also fails the plain range checks below.
constexpr std::size_t NO_INDEX = static_cast<std::size_t>(-2);
// An absolute distance in rail parameters, not scaled by the sample spacing.
constexpr double SAMPLE_TOLERANCE = 1.490116119385e-8;

bool isFinite(QEL_2dPoint const& p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::fabs(p[0]) < QEL_UNSET && std::fabs(p[1]) < QEL_UNSET;
}

// The closed test of the box grown by margin on every side.
bool holds(QEL_BoundingBox3d const& box, QEL_3dPoint const& p, double margin)
{
    if (margin >= DBL_MAX)
        return true;
    const QEL_3dPoint lo = box.getMinCorner();
    const QEL_3dPoint hi = box.getMaxCorner();
    for (int c = 0; c < 3; ++c) {
        // The negation makes a NaN coordinate count as outside.
        if (!(p[c] >= lo[c] - margin && p[c] <= hi[c] + margin))
            return false;
    }
    return true;
}
} // namespace

// Compares surface objects by address, so an equal copy does not count. A true result also
// promises a parameter curve, which the callers use without testing.
bool QEL_ProfileSurface::isRailOnBaseSurface() const
{
    if (m_baseSurfaces.size() != 1 || !m_baseSurfaces[0].IsValid() || !m_railCurve.IsAKindOf("QEL_CurveOnSurface3d"))
        return false;
    const QEL_CurveOnSurface3d_ptr onSurface(m_railCurve);
    return onSurface.IsValid() && onSurface->getSurface().DataPtr() == m_baseSurfaces[0].DataPtr() &&
           onSurface->getParameterCurve().IsValid();
}

void QEL_ProfileSurface::prepareProjection()
{
    const std::size_t n = m_railSampleParameters.size();
    const std::size_t m = m_baseSurfaces.size();
    // Every sample starts without a surface, so one that is skipped below keeps its mark.
    QEL_ListOfSizeType indices(n, NO_INDEX);
    ListOfQEL_2dPoint parameters(n);
    parameters.resize(n, QEL_2dPoint::Unset);
    QEL_ListOfBool flipped(m);
    flipped.resize(m, false);

    if (isRailOnBaseSurface()) {
        const QEL_Curve2d_ptr curve = QEL_CurveOnSurface3d_ptr(m_railCurve)->getParameterCurve();
        for (std::size_t i = 0; i < n; ++i) {
            // The parameter curve shares the rail's parameter, so it gives the position directly
            // and no search is needed.
            const QEL_2dPoint uv = curve->getPointAt(m_railSampleParameters[i], QEL_LIMIT_FROM_BELOW);
            if (isFinite(uv)) {
                indices[i] = 0;
                parameters[i] = uv;
            }
        }
    } else if (m > 0 && n == m_railSamplePoints.size()) {
        ListOfQEL_ListOfDouble us(m);
        ListOfQEL_ListOfDouble vs(m);
        ListOfMatrixOfQEL_3dPoint nets(m);
        us.resize(m);
        vs.resize(m);
        nets.resize(m);
        QEL_ListOfBool usable(m);
        usable.resize(m, false);
        QEL_List<QEL_BoundingBox3d> boxes(m);
        boxes.resize(m);
        for (std::size_t j = 0; j < m; ++j) {
            boxes[j].reset();
            if (!m_baseSurfaces[j].IsValid() || !m_baseSurfaces[j]->isValid())
                continue;
            QEL_ConstructionUtils::getDiscretization(m_baseSurfaces[j], us[j], vs[j], nets[j], nullptr, nullptr, 30,
                                                     30, 0, 0, 0, 0);
            const std::size_t rows = nets[j].rowCount();
            const std::size_t columns = nets[j].columnCount();
            // A position in the net is later turned into surface parameters through us and vs, so
            // their sizes must match the net.
            if (rows == 0 || columns == 0 || rows != us[j].size() || columns != vs[j].size())
                continue;
            usable[j] = true;
            // The box encloses the net rather than the surface. The search below measures to the
            // net as well, so the two agree.
            for (std::size_t r = 0; r < rows; ++r) {
                for (std::size_t c = 0; c < columns; ++c)
                    boxes[j].expandBy(nets[j](r, c));
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            const QEL_3dPoint& p = m_railSamplePoints[i];
            double best = DBL_MAX;
            std::size_t winner = NO_INDEX;
            QEL_2dPoint position = QEL_2dPoint::Unset;
            for (std::size_t j = 0; j < m; ++j) {
                // A point outside the box grown by best is farther than best from that net, so the
                // search can be skipped. With best = 2, a box that begins 3 away along x is passed
                // over. Until there is a first winner no surface is skipped this way.
                if (!usable[j] || (winner != NO_INDEX && !holds(boxes[j], p, best)))
                    continue;
                QEL_3dPoint foot;
                QEL_2dPoint at;
                double distance = QEL_UNSET;
                QEL_DistUtils::closestPoint(p, nets[j], foot, &at, &distance);
                // Failed distances never win.
                if (std::isfinite(distance) && distance >= 0.0 && distance < best && isFinite(at)) {
                    // The comparison is strict, so at equal distance the surface with the lower
                    // index stays.
                    best = distance;
                    winner = j;
                    position = at;
                }
            }
            if (winner == NO_INDEX)
                continue;
            // Only the winner's net position is converted; index and parameters are then stored
            // together or not at all.
            const QEL_2dPoint uv = QEL_DistUtils::getParameter(us[winner], vs[winner], position);
            if (!isFinite(uv))
                continue;
            indices[i] = winner;
            parameters[i] = uv;
        }
    }

    // Neighbouring surfaces agree in their normals where the rail passes from one to the next.
    for (std::size_t i = 1; i < n; ++i) {
        const std::size_t a = indices[i - 1];
        const std::size_t b = indices[i];
        // Only a change between two known surfaces is compared; a sample without a surface breaks
        // the chain.
        if (a == b || a == NO_INDEX || b == NO_INDEX)
            continue;
        QEL_3dVector na = m_baseSurfaces[a]->getNormalAt(parameters[i - 1][0], parameters[i - 1][1]);
        QEL_3dVector nb = m_baseSurfaces[b]->getNormalAt(parameters[i][0], parameters[i][1]);
        if (na == QEL_3dVector::Unset || nb == QEL_3dVector::Unset)
            continue;
        // Taking earlier flips into account passes the orientation on along the rail. If surface 1
        // was flipped to agree with 0, surface 2 is compared with the flipped normal of 1.
        if (flipped[a])
            na.negate();
        if (flipped[b])
            nb.negate();
        // The product is the dot product: it is negative when the normals point to opposite sides,
        // and perpendicular normals change nothing.
        if (na * nb < 0.0)
            flipped[b] = !flipped[b];
    }

    m_baseSurfaceIndices = indices;
    m_baseSurfaceParameters = parameters;
    m_baseSurfaceFlipped = flipped;
}

// Refines a start position to the closest point on one surface. On failure uv is unset and the
// distance is DBL_MAX, so a caller comparing distances never prefers it.
bool QEL_ProfileSurface::projectOnto(std::size_t index, QEL_3dPoint const& point, QEL_2dPoint const& start,
                                     QEL_2dPoint& uv, double* distance) const
{
    uv = QEL_2dPoint::Unset;
    if (distance)
        *distance = DBL_MAX;
    if (index >= m_baseSurfaces.size() || !m_baseSurfaces[index].IsValid() || !isFinite(start))
        return false;
    QEL_Interval uRange;
    QEL_Interval vRange;
    QEL_3dPoint foot;
    QEL_2dPoint found = QEL_2dPoint::Unset;
    // Starting from the unset value lets the test below notice a search that wrote no distance.
    double d = QEL_UNSET;
    QEL_DistUtils::closestPoint(point, m_baseSurfaces[index], start, uRange, vRange, foot, &found, &d, nullptr);
    if (!isFinite(found) || !std::isfinite(d) || d >= QEL_UNSET)
        return false;
    uv = found;
    if (distance)
        *distance = d;
    return true;
}

// Tries the rail's own parameter curve, then a sample at t, then the stretch between two samples.
// A t outside the samples leaves index at NO_INDEX. A valid index with an unset uv means that the
// surface is known but the projection failed.
void QEL_ProfileSurface::getBaseSurfaceInfo(double t, QEL_3dPoint const& point, std::size_t& index,
                                            QEL_2dPoint& uv) const
{
    index = NO_INDEX;
    uv = QEL_2dPoint::Unset;
    const std::size_t n = m_railSampleParameters.size();
    if (n < 2 || !std::isfinite(t))
        return;
    if (isRailOnBaseSurface()) {
        const QEL_2dPoint start =
            QEL_CurveOnSurface3d_ptr(m_railCurve)->getParameterCurve()->getPointAt(t, QEL_LIMIT_FROM_BELOW);
        index = 0;
        projectOnto(0, point, start, uv, nullptr);
        return;
    }
    // Samples past the end of a per-sample list count as having no surface.
    std::size_t count = n;
    if (m_baseSurfaceIndices.size() < count)
        count = m_baseSurfaceIndices.size();
    if (m_baseSurfaceParameters.size() < count)
        count = m_baseSurfaceParameters.size();
    const QEL_ListOfDouble& s = m_railSampleParameters;
    for (std::size_t i = 0; i < count; ++i) {
        // Samples are tested before stretches because the stretch test is strict at both ends and
        // would miss a t equal to a sample.
        if (std::fabs(s[i] - t) <= SAMPLE_TOLERANCE) {
            if (m_baseSurfaceIndices[i] == NO_INDEX)
                return;
            index = m_baseSurfaceIndices[i];
            projectOnto(index, point, m_baseSurfaceParameters[i], uv, nullptr);
            return;
        }
    }
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (!(s[i] < t && t < s[i + 1]))
            continue;
        const std::size_t a = m_baseSurfaceIndices[i];
        const std::size_t b = m_baseSurfaceIndices[i + 1];
        if (a == b) {
            if (a == NO_INDEX)
                return;
            const double w = s[i + 1] - s[i];
            const QEL_2dPoint& pa = m_baseSurfaceParameters[i];
            const QEL_2dPoint& pb = m_baseSurfaceParameters[i + 1];
            // Linear blend of the neighbouring positions as a start. For samples at 0 and 10 and t
            // = 2.5 the weights are 0.75 and 0.25, so u values 0 and 4 give 1. The width w is
            // positive, as t lies strictly between the samples.
            const QEL_2dPoint start(((s[i + 1] - t) * pa[0] + (t - s[i]) * pb[0]) / w,
                                    ((s[i + 1] - t) * pa[1] + (t - s[i]) * pb[1]) / w);
            index = a;
            projectOnto(a, point, start, uv, nullptr);
            return;
        }
        // The rail changes surface within this stretch, so both are tried and the closer one is
        // taken; at equal distance the surface of the earlier sample stays.
        QEL_2dPoint uvA;
        QEL_2dPoint uvB;
        double da = DBL_MAX;
        double db = DBL_MAX;
        const bool hasA = a != NO_INDEX && projectOnto(a, point, m_baseSurfaceParameters[i], uvA, &da);
        const bool hasB = b != NO_INDEX && projectOnto(b, point, m_baseSurfaceParameters[i + 1], uvB, &db);
        if (hasB && (!hasA || db < da)) {
            index = b;
            uv = uvB;
        } else if (hasA) {
            index = a;
            uv = uvA;
        } else {
            // The two indices differ here, so at least one is real and index names a surface even
            // though uv stays unset.
            index = a != NO_INDEX ? a : b;
        }
        return;
    }
}

// Returns false with a default record if no surface or position is found or the evaluation fails,
// so nothing half filled reaches the caller.
bool QEL_ProfileSurface::findSurfacePoint(double t, QEL_3dPoint const& point, std::size_t depth,
                                          QEL_Surface3dPoint& record) const
{
    record = QEL_Surface3dPoint();
    std::size_t index = NO_INDEX;
    QEL_2dPoint uv;
    getBaseSurfaceInfo(t, point, index, uv);
    if (index >= m_baseSurfaces.size() || !m_baseSurfaces[index].IsValid() || !isFinite(uv))
        return false;
    if (!m_baseSurfaces[index]->evalSurfacePointAt(uv[0], uv[1], record, depth, QEL_LIMIT_FROM_BELOW,
                                                   QEL_LIMIT_FROM_BELOW)) {
        record = QEL_Surface3dPoint();
        return false;
    }
    // Exchanging u and v reverses the normal, which carries out the flip chosen in
    // prepareProjection. The u derivatives of the record then belong to v of the surface. An index
    // beyond the flag list counts as not flipped.
    if (index < m_baseSurfaceFlipped.size() && m_baseSurfaceFlipped[index])
        record.swapUV();
    return true;
}

// Drops the success flag: a failure shows only as a default record, so callers that must tell the
// difference use findSurfacePoint.
QEL_Surface3dPoint QEL_ProfileSurface::getSurfacePoint(double t, QEL_3dPoint const& point, std::size_t depth) const
{
    QEL_Surface3dPoint record;
    findSurfacePoint(t, point, depth, record);
    return record;
}
