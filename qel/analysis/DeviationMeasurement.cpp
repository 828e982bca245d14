/*
 * Measures one sample polyline against one reference and turns the result into graph records.
 * Surfaces, faces and meshes each give walkSamples a search that reports FOUND, MISSING or
 * INACTIVE for a sample; curves use a plain loop. Found pairs go to a Run, which lets takePoint
 * filter and accumulate them and appends a record to m_results when it closes. Searches start from
 * the foot found before, so the samples have to come in their order along the polyline.
 */
#include <cstddef>

#include "qel/analysis/DeviationOperator.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/MeshAdapter.h"
#include "qel/geometry/MeshAdapterParameter.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Line.h"
#include "qel/math/Unset.h"
#include "qel/topology/Face.h"
#include "qel/topology/FaceUtils.h"
#include "qel/utils/DistUtils.h"

namespace {

constexpr double ACTIVE_TOLERANCE = 1e-5;

// A foot on the domain border counts only as a true perpendicular foot.
bool onNormalLine(QEL_Surface3d_ptr const& surface, QEL_2dPoint const& uv, QEL_3dPoint const& foot,
                  QEL_3dPoint const& sample)
{
    // The sample must lie on the line through the foot along the surface normal. For a flat patch
    // in z = 0 that ends at x = 10, the sample (12, 0, 3) has its closest point at (10, 0, 0). It
    // lies 2 away from the normal there, and that distance is what the tolerance is held against.
    const QEL_3dVector n = surface->getNormalAt(uv[0], uv[1], QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    const QEL_Line3d normal(foot, n);
    return normal.isValid() && normal.getDistanceTo(sample) <= QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE;
}

} // namespace

// The accepted samples of one run and their feet; a closed run becomes one record.
class QEL_DeviationOperator::Run {
public:
    Run(QEL_DeviationOperator& op, std::size_t samples) : m_op(op), m_base(samples), m_graph(samples) {}
    // Closes the last run, so a walk that ends with pairs still gathered yields their record too.
    ~Run() { close(); }
    // A copy would hold the same pairs and append them a second time when destroyed.
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    void take(QEL_3dPoint const& sample, QEL_3dPoint const& foot)
    {
        // A filtered sample does not end the run; its neighbours become adjacent in the record.
        // With a minimum of 2 switched on, the distances 3, 1, 4 give one record of two pairs.
        // Both lists grow together or not at all, which setGraph relies on.
        if (!m_op.takePoint(sample, foot))
            return;
        m_base.Append(sample);
        m_graph.Append(foot);
    }
    void close()
    {
        // Closing with nothing gathered appends nothing, so gaps in a row leave no empty records.
        if (m_base.size() == 0)
            return;
        QEL_AnalysisResultGraphOnCurve_ptr record;
        record.Create(new QEL_AnalysisResultGraphOnCurve);
        record->setGraph(m_base, m_graph);
        m_op.m_results.Append(record);
        // The same Run gathers the next stretch; pairs left here would turn up again in the
        // following record.
        m_base.RemoveAll(true);
        m_graph.RemoveAll(true);
    }

private:
    QEL_DeviationOperator& m_op;
    ListOfQEL_3dPoint m_base;
    ListOfQEL_3dPoint m_graph;
};

// No gap is recognised here: samples drop out only through takePoint, so one call makes at most
// one record.
void QEL_DeviationOperator::computeDeviationOfPolylineFromCurve(ListOfQEL_3dPoint const& samples,
                                                                QEL_Curve3d_ptr const& curve)
{
    const std::size_t n = samples.size();
    if (curve.IsNull() || !curve->isValid() || n == 0)
        return;
    Run run(*this, n);
    QEL_Interval range = curve->getDomain();
    QEL_3dPoint foot;
    double t = range[0];
    // The first search has no start and covers the whole curve; the parameter it leaves in t seeds
    // the next one.
    QEL_DistUtils::closestPoint(samples[0], curve, foot, &t, nullptr, nullptr);
    for (std::size_t i = 0; i < n; ++i) {
        run.take(samples[i], foot);
        if (i + 1 < n)
            QEL_DistUtils::closestPoint(samples[i + 1], curve, t, range, foot, &t, nullptr, nullptr);
    }
}

// Flattens samples and reference onto the plane through the origin across m_direction and measures
// there, so an offset along the direction does not count. With direction (0, 0, 1), the sample (0,
// 0, 5) and a reference along y = 3, z = 0 are 3 apart. The records hold the flattened points, not
// the ones in space.
void QEL_DeviationOperator::computeVectorDeviationOfPolylineFromCurve(ListOfQEL_3dPoint const& samples,
                                                                      QEL_Curve3d_ptr const& curve)
{
    if (!directional() || curve.IsNull())
        return;
    QEL_Plane plane;
    if (!plane.defineByNormal(QEL_3dPoint::Origin, m_direction))
        return;
    const ListOfQEL_3dPoint projected = projectPolylineToPlane(samples, plane);
    if (projected.size() == 0)
        return;
    QEL_PolylineCurve3d_ptr flat;
    // A polyline can be flattened vertex by vertex, so the reference is tessellated first. The
    // distances are therefore taken to that polyline, not to the exact curve.
    flat.Create(new QEL_PolylineCurve3d(10));
    ListOfQEL_3dPoint vertices(0);
    if (!tessellate(curve, *flat) || flat->getVertexCount() == 0 || !flat->getVertices(vertices))
        return;
    const ListOfQEL_3dPoint flatVertices = projectPolylineToPlane(vertices, plane);
    // A refused replacement would measure the reference as it lies in space.
    if (flatVertices.size() == 0 || !flat->setVertices(flatVertices, false))
        return;
    computeDeviationOfPolylineFromCurve(projected, flat);
}

void QEL_DeviationOperator::computeDeviationOfPolylineFromSurface(ListOfQEL_3dPoint const& samples,
                                                                  QEL_Surface3d_ptr const& surface)
{
    measureOnSurface(samples, surface, nullptr);
}

void QEL_DeviationOperator::computeDeviationOfPolylineFromFace(ListOfQEL_3dPoint const& samples,
                                                               QEL_Face_ptr const& face)
{
    if (face.IsNull())
        return;
    // The non-null face pointer switches on both the test for active feet and the skipping of
    // samples without a foot.
    measureOnSurface(samples, face->getSurface(), &face);
}

// The search must fill foot when it returns FOUND and may use its remembered start only while
// hasStart is true. If all pairs pass the filter, the results FOUND, FOUND, MISSING, FOUND give
// records of two pairs and one pair, or a single record of three with skipMissing.
template <class Search>
void QEL_DeviationOperator::walkSamples(ListOfQEL_3dPoint const& samples, bool skipMissing, Search search)
{
    const std::size_t n = samples.size();
    Run run(*this, n);
    bool hasStart = false;
    for (std::size_t i = 0; i < n; ++i) {
        QEL_3dPoint foot = QEL_3dPoint::Unset;
        switch (search(samples[i], hasStart, foot)) {
        case FOUND:
            run.take(samples[i], foot);
            // Set even when take rejected the pair: a foot filtered out by distance is still a
            // good place to search from.
            hasStart = true;
            break;
        case MISSING:
            if (!skipMissing)
                run.close();
            // Makes the next sample search without a start.
            hasStart = false;
            break;
        case INACTIVE:
            run.close();
            break;
        }
    }
}

void QEL_DeviationOperator::measureOnSurface(ListOfQEL_3dPoint const& samples, QEL_Surface3d_ptr const& surface,
                                             QEL_Face_ptr const* face)
{
    if (surface.IsNull() || !surface->isValid() || samples.size() == 0)
        return;
    QEL_Interval U = surface->getDomain(QEL_PARAM_U), V = surface->getDomain(QEL_PARAM_V);
    // Written by the search at each foot it reports as found and read only while hasStart is true,
    // so the unset first value is never searched from.
    QEL_2dPoint start = QEL_2dPoint::Unset;
    const bool alongDirection = directional();
    QEL_Line3d line(QEL_3dPoint::Unset, alongDirection ? m_direction : QEL_3dVector::Unset);
    // Against a face a sample without foot is only skipped; an inactive foot ends the run but
    // keeps the start, so the next sample searches on from the last active foot.
    walkSamples(samples, face != nullptr, [&](QEL_3dPoint const& sample, bool hasStart, QEL_3dPoint& foot) {
        QEL_2dPoint uv = QEL_2dPoint::Unset;
        bool found;
        if (alongDirection) {
            // Only the origin changes from sample to sample; the direction was fixed when the line
            // was made.
            line.setOrigin(sample);
            found = hasStart ? QEL_DistUtils::intersectionPoint(line, surface, start, U, V, foot, &uv)
                             : QEL_DistUtils::intersectionPoint(line, surface, foot, &uv);
        } else {
            QEL_CurveSide sides[2] = {QEL_CURVE_NEITHER_END, QEL_CURVE_NEITHER_END};
            if (hasStart)
                QEL_DistUtils::closestPoint(sample, surface, start, U, V, foot, &uv, nullptr, sides);
            else
                QEL_DistUtils::closestPoint(sample, surface, foot, &uv, nullptr, sides);
            // The unset tests come first so that the normal is never evaluated at parameters that
            // were not found. A foot with neither side flagged is accepted at once; any other has
            // to pass onNormalLine.
            found = !isUnset(foot[0]) && !isUnset(uv[0]) && !isUnset(uv[1]) &&
                    ((sides[0] == QEL_CURVE_NEITHER_END && sides[1] == QEL_CURVE_NEITHER_END) ||
                     onNormalLine(surface, uv, foot, sample));
        }
        if (!found)
            return MISSING;
        if (face && !QEL_FaceUtils::isActiveParameter(*face, uv, false, ACTIVE_TOLERANCE))
            return INACTIVE;
        start = uv;
        return FOUND;
    });
}

void QEL_DeviationOperator::computeDeviationOfPolylineFromMesh(ListOfQEL_3dPoint const& samples,
                                                               QEL_MeshAdapter_ptr const& mesh)
{
    if (mesh.IsNull() || !mesh->isValid() || samples.size() == 0)
        return;
    QEL_MeshAdapterParameter start;
    const bool alongDirection = directional();
    QEL_Line3d line(QEL_3dPoint::Unset, alongDirection ? m_direction : QEL_3dVector::Unset);
    walkSamples(samples, false, [&](QEL_3dPoint const& sample, bool hasStart, QEL_3dPoint& foot) {
        QEL_MeshAdapterParameter location;
        bool found = false;
        if (alongDirection) {
            line.setOrigin(sample);
            // A walk from the last foot that cannot reach the line (an adapter without the
            // neighbourhood queries, a boundary between) is no gap while the line meets the mesh.
            found = hasStart && QEL_DistUtils::intersectionPoint(line, mesh, start, foot, &location);
            if (!found)
                found = QEL_DistUtils::intersectionPoint(line, mesh, foot, &location, true, false);
        } else {
            // Without an earlier foot, getClosestPoint has to supply the start. If it fails, the
            // search is not made, found stays false and the sample counts as missing.
            QEL_MeshAdapterParameter from = start;
            if (hasStart || mesh->getClosestPoint(sample, from))
                QEL_DistUtils::closestPoint(sample, mesh, from, false, foot, &location, nullptr, &found, nullptr);
        }
        if (!found)
            return MISSING;
        start = location;
        return FOUND;
    });
}

ListOfQEL_3dPoint QEL_DeviationOperator::projectPolylineToPlane(ListOfQEL_3dPoint const& points,
                                                                QEL_Plane plane) const
{
    // Points without a projection are left out, so the result can be shorter than the input and
    // indices need not match. Callers test it for being empty.
    ListOfQEL_3dPoint result(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        QEL_3dPoint q;
        if (plane.getClosestPoint(points[i], q))
            result.Append(q);
    }
    return result;
}
