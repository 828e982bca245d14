/*
 * Finds where a line or circle meets the trimmed faces of a surface, as one point or as all
 * distinct ones. The pierced cells of a sampled net start local searches, and a solution counts
 * only if its parameters lie in a face. The net's border point nearest to the probe leads to
 * further starts, in the single form only when no cell is pierced. The global forms check the
 * bounding box and build the net themselves; the sampled forms take it from the caller. Macros at
 * the end produce the public forms for both probes and both kinds of target.
 */
#include "qel/utils/DistUtils.h"

#include "qel/geometry/Surface3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Circle.h"
#include "qel/math/Line.h"
#include "qel/surfacecurves/SurfaceCurve.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/FaceFoot.h"
#include "qel/utils/detail/FaceReaders.h"
#include "qel/utils/detail/HitTests.h"
#include "qel/utils/detail/ProbeSolvers.h"

#include <cmath>
#include <memory>

namespace {

using namespace qel_detail::probe;
using qel_detail::FaceFoot;
using qel_detail::FaceReader;

// A parameter within this of a trim still counts as inside it.
constexpr double kActivity = 1e-5;

// An excluding loop is forgiven when uv lies on it within kActivity, so a solved point that
// rounding puts just past a trim is kept. NO_INDEX does not count, even with onLoop set.
bool activeIn(FaceReader const& faces, size_t face, QEL_2dPoint const& uv)
{
    bool onLoop = false;
    const size_t loop = faces.getExcludingLoopIndex(face, uv, onLoop, kActivity);
    return loop == FaceFoot::INSIDE || (loop != FaceFoot::NO_INDEX && onLoop);
}

// Active in one of the faces; a set without faces is active everywhere.
bool active(FaceReader const& faces, QEL_2dPoint const& uv)
{
    const size_t n = faces.getFaceCount();
    if (n == 0)
        return true;
    for (size_t f = 0; f < n; ++f)
        if (activeIn(faces, f, uv))
            return true;
    return false;
}

template <class Probe>
bool usableFaces(typename Probe::Type const& probe, FaceReader const* faces)
{
    // The null check comes first because the later tests read through the pointer; a null reader
    // thus ends as a plain false.
    return faces && faces->isValid() && probe.isValid() && usable(faces->getSurface());
}

template <class Probe>
bool passesBox(typename Probe::Type const& probe, QEL_Surface3d_ptr const& surface)
{
    // A surface without a bounding box counts as missed, so the global forms return false for it.
    QEL_BoundingBox3d box;
    return surface->getBoundingBox(box) && Probe::passesBox(probe, box);
}

// uv is written only on success, but a failed search can change point as well, so point has a
// meaning only after true.
template <class Probe>
bool sampledOne(typename Probe::Type const& probe, FaceReader const* faces, QEL_ListOfDouble const& U,
                QEL_ListOfDouble const& V, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& point, QEL_2dPoint* uv)
{
    if (!usableFaces<Probe>(probe, faces) || !netMatches(U, V, net))
        return false;
    const QEL_Surface3d_ptr surface = faces->getSurface();
    ListOfQEL_3dPoint cells(10);
    ListOfQEL_2dPoint indices(10);
    // Cells are tried in the order netAll lists them, and the first solution that is active in
    // some face wins. Once a cell is pierced, the loop starts below are not used, even if every
    // solution was trimmed away.
    if (qel_detail::hit::netAll(probe, net, cells, &indices)) {
        for (size_t k = 0; k < indices.size(); ++k) {
            QEL_2dPoint at;
            if (localFromIndex<Probe>(probe, surface, U, V, indices[k], point, &at) && active(*faces, at)) {
                if (uv)
                    *uv = at;
                return true;
            }
        }
        return false;
    }
    // No pierced cell: start from the outer loop of each face nearest to the net's border point.
    QEL_3dPoint edge;
    QEL_2dPoint index;
    QEL_DistUtils::closestEdgePoint(probe, net, edge, &index, nullptr);
    if (edge == QEL_3dPoint::Unset)
        return false;
    point = edge;
    // A set without faces has no loop to start from, so the result is false.
    for (size_t f = 0; f < faces->getFaceCount(); ++f) {
        const QEL_SurfaceCurve_ptr loop = faces->getLoopCurve(f, 0);
        if (loop.IsNull())
            continue;
        QEL_3dPoint foot;
        // Preset to unset, so that a search that leaves t alone is recognised below.
        double t = QEL_UNSET;
        QEL_DistUtils::closestPoint(edge, QEL_Curve3d_ptr(loop), foot, &t, nullptr, nullptr);
        if (!std::isfinite(t) || t == QEL_UNSET)
            continue;
        const QEL_2dPoint start = loop->getSurfaceParameterAt(t, QEL_LIMIT_FROM_BELOW);
        // The ranges are set anew for each face, so no search depends on what an earlier one did
        // to them.
        QEL_Interval ru = surface->getDomain(QEL_PARAM_U), rv = surface->getDomain(QEL_PARAM_V);
        QEL_2dPoint at;
        // The hit must be active in the very face whose loop gave the start; one that falls in
        // another face is passed over here.
        if (Probe::local(probe, surface, start, ru, rv, point, &at) && activeIn(*faces, f, at)) {
            if (uv)
                *uv = at;
            return true;
        }
    }
    return false;
}

template <class Probe>
bool sampledAll(typename Probe::Type const& probe, FaceReader const* faces, QEL_ListOfDouble const& U,
                QEL_ListOfDouble const& V, MatrixOfQEL_3dPoint const& net, ListOfQEL_3dPoint& points,
                ListOfQEL_2dPoint* uvs)
{
    // Both lists are cleared before the checks, so a false from this function leaves them empty.
    points.RemoveAll(true);
    if (uvs)
        uvs->RemoveAll(true);
    if (!usableFaces<Probe>(probe, faces) || !netMatches(U, V, net))
        return false;
    const QEL_Surface3d_ptr surface = faces->getSurface();
    ListOfQEL_3dPoint cells(10);
    ListOfQEL_2dPoint indices(10);
    // The return value is not needed, because the border start is added whether or not a cell was
    // pierced. It can reach a hit close to the border that the flat cells miss.
    qel_detail::hit::netAll(probe, net, cells, &indices);
    QEL_3dPoint edge;
    QEL_2dPoint edgeIndex;
    QEL_DistUtils::closestEdgePoint(probe, net, edge, &edgeIndex, nullptr);
    if (!(edge == QEL_3dPoint::Unset))
        indices.Append(edgeIndex);
    ListOfQEL_2dPoint found(10);
    const QEL_2dVector tol = surface->getParameterSnapTolerances();
    for (size_t k = 0; k < indices.size(); ++k) {
        QEL_3dPoint p;
        QEL_2dPoint at;
        // The trim test uses the solved parameters, since a cell's index only approximates where
        // the probe meets the surface.
        if (!localFromIndex<Probe>(probe, surface, U, V, indices[k], p, &at) || !active(*faces, at))
            continue;
        // The first of the points whose parameters agree within the snap tolerances stays.
        bool repeated = false;
        // Neighbouring cells can lead to the same solution. Both coordinates must agree for a
        // repeat: with tolerances of 0.01 and (0.50, 0.20) found, (0.505, 0.20) is dropped and
        // (0.505, 0.25) stays.
        for (size_t i = 0; i < found.size() && !repeated; ++i)
            repeated = std::fabs(found[i].x - at.x) <= tol.x && std::fabs(found[i].y - at.y) <= tol.y;
        if (!repeated) {
            // The two lists grow together, so uvs[i] belongs to points[i].
            points.Append(p);
            found.Append(at);
        }
    }
    if (uvs)
        *uvs = found;
    return points.size() > 0;
}

template <class Probe>
bool globalOne(typename Probe::Type const& probe, FaceReader const* faces, QEL_3dPoint& point, QEL_2dPoint* uv)
{
    if (!usableFaces<Probe>(probe, faces))
        return false;
    const QEL_Surface3d_ptr surface = faces->getSurface();
    // Rejects a probe that misses the box before the surface is sampled.
    if (!passesBox<Probe>(probe, surface))
        return false;
    QEL_ListOfDouble U, V;
    MatrixOfQEL_3dPoint net;
    // A trivial set goes to the plain surface form, which is given no faces, so no trim test runs
    // here.
    if (faces->isTrivial()) {
        sample(surface, U, V, net);
        return QEL_DistUtils::intersectionPoint(probe, surface, U, V, net, point, uv);
    }
    // Only the parameter box of the loops is sampled.
    QEL_BoundingBox2d box;
    if (!faces->getBoundingBox(box) || box.isEmpty())
        return false;
    // U and V run over this box alone, so the net's border is that of the box, not of the surface.
    // The nearest border point in sampledOne is taken in that sense.
    const QEL_Interval ru = box.getDomain(0), rv = box.getDomain(1);
    QEL_ConstructionUtils::getDiscretization(surface, U, V, net, &ru, &rv, 30, 30, 0, 0, 0, 0);
    return sampledOne<Probe>(probe, faces, U, V, net, point, uv);
}

template <class Probe>
bool globalAll(typename Probe::Type const& probe, FaceReader const* faces, ListOfQEL_3dPoint& points,
               ListOfQEL_2dPoint* uvs)
{
    if (!usableFaces<Probe>(probe, faces))
        return false;
    const QEL_Surface3d_ptr surface = faces->getSurface();
    if (!passesBox<Probe>(probe, surface))
        return false;
    QEL_ListOfDouble U, V;
    MatrixOfQEL_3dPoint net;
    // The whole surface is sampled here, even for trimmed faces; the trim test in sampledAll sorts
    // out the hits.
    sample(surface, U, V, net);
    return sampledAll<Probe>(probe, faces, U, V, net, points, uvs);
}

} // namespace

namespace qel_detail {

// The forms over any face reader, for both probes.
#define QEL_FACE_HIT_FORMS(Probe)                                                                                  \
    bool faceHit(Probe::Type const& probe, FaceReader const* faces, QEL_3dPoint& point, QEL_2dPoint* uv)          \
    {                                                                                                             \
        return globalOne<Probe>(probe, faces, point, uv);                                                         \
    }                                                                                                             \
    bool faceHit(Probe::Type const& probe, FaceReader const* faces, QEL_ListOfDouble const& u,                    \
                 QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& point, QEL_2dPoint* uv)  \
    {                                                                                                             \
        return sampledOne<Probe>(probe, faces, u, v, net, point, uv);                                             \
    }                                                                                                             \
    bool faceHits(Probe::Type const& probe, FaceReader const* faces, ListOfQEL_3dPoint& points,                   \
                  ListOfQEL_2dPoint* uvs)                                                                         \
    {                                                                                                             \
        return globalAll<Probe>(probe, faces, points, uvs);                                                       \
    }                                                                                                             \
    bool faceHits(Probe::Type const& probe, FaceReader const* faces, QEL_ListOfDouble const& u,                   \
                  QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net, ListOfQEL_3dPoint& points,           \
                  ListOfQEL_2dPoint* uvs)                                                                         \
    {                                                                                                             \
        return sampledAll<Probe>(probe, faces, u, v, net, points, uvs);                                           \
    }

// Each line defines four functions for one probe: one point or all points, each with a net made
// here or given by the caller. They sit outside the unnamed namespace, so other code can link to
// them, while the templates stay local. The macro body is one spliced line, so a // comment inside
// it would swallow the rest.
QEL_FACE_HIT_FORMS(LineProbe)
QEL_FACE_HIT_FORMS(CircleProbe)

#undef QEL_FACE_HIT_FORMS

} // namespace qel_detail

// One face reads as a set of one face.
#define QEL_PROBE_FACE_FORMS(Probe, Target, read)                                                                   \
    bool QEL_DistUtils::intersectionPoint(Probe::Type const& probe, Target const& target, QEL_3dPoint& point,     \
                                          QEL_2dPoint* uv)                                                        \
    {                                                                                                             \
        return qel_detail::faceHit(probe, read(target).get(), point, uv);                                         \
    }                                                                                                             \
    bool QEL_DistUtils::intersectionPoint(Probe::Type const& probe, Target const& target,                         \
                                          QEL_ListOfDouble const& u, QEL_ListOfDouble const& v,                   \
                                          MatrixOfQEL_3dPoint const& net, QEL_3dPoint& point, QEL_2dPoint* uv)    \
    {                                                                                                             \
        return qel_detail::faceHit(probe, read(target).get(), u, v, net, point, uv);                              \
    }                                                                                                             \
    bool QEL_DistUtils::intersectionPoints(Probe::Type const& probe, Target const& target,                        \
                                           ListOfQEL_3dPoint& points, ListOfQEL_2dPoint* uvs)                     \
    {                                                                                                             \
        return qel_detail::faceHits(probe, read(target).get(), points, uvs);                                      \
    }                                                                                                             \
    bool QEL_DistUtils::intersectionPoints(Probe::Type const& probe, Target const& target,                        \
                                           QEL_ListOfDouble const& u, QEL_ListOfDouble const& v,                  \
                                           MatrixOfQEL_3dPoint const& net, ListOfQEL_3dPoint& points,             \
                                           ListOfQEL_2dPoint* uvs)                                                \
    {                                                                                                             \
        return qel_detail::faceHits(probe, read(target).get(), u, v, net, points, uvs);                           \
    }

// Each line defines four members for one probe and one target type. A reader returned by value
// lives until the end of the return statement, so the raw pointer from get() holds for the call
// and must not be stored by the functions it is passed to.
QEL_PROBE_FACE_FORMS(LineProbe, QEL_Face_ptr, qel_detail::readFace)
QEL_PROBE_FACE_FORMS(LineProbe, QEL_MultiFace_ptr, qel_detail::readFaceSet)
QEL_PROBE_FACE_FORMS(CircleProbe, QEL_Face_ptr, qel_detail::readFace)
QEL_PROBE_FACE_FORMS(CircleProbe, QEL_MultiFace_ptr, qel_detail::readFaceSet)

#undef QEL_PROBE_FACE_FORMS
