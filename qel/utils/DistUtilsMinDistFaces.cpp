/*
 * Finds the closest pair of points between a face and another face or a surface, respecting trims.
 * The public forms send trivial faces to the surface overloads and the rest to the geometry-face
 * form. That form reads both objects into Side records, gets a starting pair from
 * findClosestPointPairRough, refines it on the untrimmed surfaces, and moves to a trim loop if a
 * foot lands outside. The rough search repeatedly samples both surfaces and narrows four parameter
 * ranges around the best pair. Failures leave through failPair.
 */
#include "qel/utils/DistUtils.h"

#include "qel/geometry/Geometry3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/surfacecurves/SurfaceCurve.h"
#include "qel/topology/Face.h"
#include "qel/utils/detail/FaceReaders.h"
#include "qel/utils/detail/MinDistance.h"

#include <algorithm>
#include <memory>

using namespace qel_detail::dist;
using qel_detail::FaceReader;

namespace {

using SurfacePair = MaxPair<QEL_3dPoint, QEL_2dPoint, QEL_2dPoint>;

// Used in two ways: as the tolerance of the loop test in the parameter plane, and as the distance
// at which the rough search regards the objects as touching and stops.
constexpr double LOOP_TOLERANCE = 1e-5;
constexpr size_t MIN_COUNT = 5, MAX_COUNT = 32;
// A cap on the narrowing passes, for the case where the ranges keep changing without getting
// within tolerance.
constexpr int MAX_PASSES = 60;

// A face or a surface as the first object of the face forms: its surface, its parameter box and
// its trims (none for a surface or a trivial face).
struct Side {
    QEL_Surface3d_ptr surface;
    std::unique_ptr<FaceReader> trims;
    QEL_Interval U, V;

    bool trivial() const { return trims == nullptr; }
    // Inside the trims or on a loop within the tolerance; an undecided test counts as inside.
    bool active(QEL_2dPoint const& uv) const
    {
        if (trivial())
            return true;
        bool onLoop = false;
        const size_t k = trims->getExcludingLoopIndex(0, uv, onLoop, LOOP_TOLERANCE);
        // An index at or past the loop count means that no loop excludes the point.
        return k >= trims->getLoopCount(0) || onLoop;
    }
    // The loop that cuts uv off, else (size_t)-1.
    size_t excludingLoop(QEL_2dPoint const& uv) const
    {
        if (trivial())
            return size_t(-1);
        bool onLoop = false;
        const size_t k = trims->getExcludingLoopIndex(0, uv, onLoop, LOOP_TOLERANCE);
        // The exact opposite of active(): a real index comes back just when active() is false.
        // Callers use that index with getLoopCurve, so they must test for size_t(-1) first.
        return k < trims->getLoopCount(0) && !onLoop ? k : size_t(-1);
    }
};

bool readFaceSide(QEL_Face_ptr const& face, Side& side)
{
    std::unique_ptr<FaceReader> reader = qel_detail::readFace(face);
    if (!reader || !reader->isValid() || !usableSurface(reader->getSurface()))
        return false;
    side.surface = reader->getSurface();
    QEL_BoundingBox2d box;
    // The box of the trims keeps sampling near the part of the surface that is in use. A trivial
    // face, or one whose box is unavailable or empty, falls back to the full surface domain.
    if (!reader->isTrivial() && reader->getBoundingBox(box) && !box.isEmpty()) {
        side.U = box.getDomain(0);
        side.V = box.getDomain(1);
    } else {
        side.U = side.surface->getDomain(QEL_PARAM_U);
        side.V = side.surface->getDomain(QEL_PARAM_V);
    }
    // Must come after the last read through reader, since the move leaves it null. A trivial face
    // leaves trims empty, which is what trivial() tests.
    if (!reader->isTrivial())
        side.trims = std::move(reader);
    return finiteRange(side.U) && finiteRange(side.V);
}

// The geometry of the geometry-face forms: a valid face or surface.
bool readSide(QEL_Geometry3d_ptr const& geometry, Side& side)
{
    if (geometry.IsNull() || !geometry->isValid())
        return false;
    // Faces branch off here, so trims can be set on this route alone. A Side with trims therefore
    // implies that the geometry is a face, which the geometry-face form relies on when it converts
    // back.
    if (geometry->IsAKindOf(QEL_Face::ClassName()))
        return readFaceSide(QEL_Face_ptr(geometry), side);
    if (!geometry->IsAKindOf(QEL_Surface3d::ClassName()))
        return false;
    side.surface = QEL_Surface3d_ptr(geometry);
    side.U = side.surface->getDomain(QEL_PARAM_U);
    side.V = side.surface->getDomain(QEL_PARAM_V);
    return usableSurface(side.surface) && finiteRange(side.U) && finiteRange(side.V);
}

bool usableFace(QEL_Face_ptr const& face) { return face.IsValid() && face->isValid(); }

// The surface of a trivial face; null for a trimmed one.
QEL_Surface3d_ptr trivialSurface(QEL_Face_ptr const& face)
{
    // Dereferences the face, so callers run usableFace first. They recognise a trimmed face by the
    // null result.
    return face->isTrivial(QEL_Face::DEFAULT_GAP_TOLERANCE) ? face->getSurface() : QEL_Surface3d_ptr();
}

// Limits a requested count to 5 through 32: 3 becomes 5, 10 stays 10 and 100 becomes 32.
size_t sampleCount(size_t n) { return std::min(std::max(n, MIN_COUNT), MAX_COUNT); }

QEL_2dPoint clampIndex(QEL_2dPoint x, QEL_ListOfDouble const& u, QEL_ListOfDouble const& v)
{
    // Needs non-empty lists, as size() - 1 would wrap around for an empty one. With 5 entries, an
    // index of 6.5 becomes 4.
    x[0] = std::min(x[0], double(u.size() - 1));
    x[1] = std::min(x[1], double(v.size() - 1));
    return x;
}

} // namespace

double QEL_DistUtils::evalMinDist(QEL_Face_ptr const& face1, QEL_Face_ptr const& face2, QEL_3dPoint* point1,
                                  QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2)
{
    if (!usableFace(face1) || !usableFace(face2))
        return failPair(point1, point2, uv1, uv2);
    // Only face1 is unwrapped here; the surface-face form then makes the same test on face2.
    if (const QEL_Surface3d_ptr s1 = trivialSurface(face1); s1.IsValid())
        return evalMinDist(s1, face2, point1, point2, uv1, uv2);
    if (const QEL_Surface3d_ptr s2 = trivialSurface(face2); s2.IsValid())
        return evalMinDist(face1, s2, point1, point2, uv1, uv2);
    // The conversion to QEL_Geometry3d_ptr selects the general form. Passing face1 as it is would
    // call this very overload again without end.
    return evalMinDist(QEL_Geometry3d_ptr(face1), face2, point1, point2, uv1, uv2);
}

double QEL_DistUtils::evalMinDist(QEL_Face_ptr const& face, QEL_Surface3d_ptr const& surface, QEL_3dPoint* point1,
                                  QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2)
{
    // The points and the uv outputs are swapped together with the objects, so point1 and uv1 still
    // describe the face.
    return evalMinDist(surface, face, point2, point1, uv2, uv1);
}

double QEL_DistUtils::evalMinDist(QEL_Surface3d_ptr const& surface, QEL_Face_ptr const& face, QEL_3dPoint* point1,
                                  QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2)
{
    if (!usableFace(face))
        return failPair(point1, point2, uv1, uv2);
    if (const QEL_Surface3d_ptr s2 = trivialSurface(face); s2.IsValid())
        return evalMinDist(surface, s2, point1, point2, uv1, uv2);
    // Here too the conversion is what prevents the overload from calling itself.
    return evalMinDist(QEL_Geometry3d_ptr(surface), face, point1, point2, uv1, uv2);
}

double QEL_DistUtils::evalMinDist(QEL_Geometry3d_ptr const& geometry, QEL_Face_ptr const& face, QEL_3dPoint* point1,
                                  QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2)
{
    Side first, second;
    if (!readSide(geometry, first) || !readFaceSide(face, second))
        return failPair(point1, point2, uv1, uv2);
    const size_t counts[2] = {10, 10};
    // Two percent of each range: a U range of length 50 is narrowed until it is no longer than 1.
    const double tol1[2] = {0.02 * first.U.getLength(), 0.02 * first.V.getLength()};
    const double tol2[2] = {0.02 * second.U.getLength(), 0.02 * second.V.getLength()};
    // Without a sample pair the search starts at the centres of the boxes, inside both domains.
    SurfacePair r;
    r.t1 = QEL_2dPoint(first.U.getValueAtBarycentricCoordinate(0.5), first.V.getValueAtBarycentricCoordinate(0.5));
    r.t2 = QEL_2dPoint(second.U.getValueAtBarycentricCoordinate(0.5), second.V.getValueAtBarycentricCoordinate(0.5));
    QEL_3dPoint rough1, rough2;
    // A true result does not promise a pair. If no sample pair qualifies, r.t1 and r.t2 keep the
    // box centres set above.
    if (!findClosestPointPairRough(geometry, face, first.U, first.V, second.U, second.V, rough1, rough2, &r.t1,
                                   &r.t2, nullptr, counts, tol1, tol2))
        return failPair(point1, point2, uv1, uv2);
    // Copies, so the boxes in first and second stay as read whatever the local search does with
    // its ranges.
    QEL_Interval U1 = first.U, V1 = first.V, U2 = second.U, V2 = second.V;
    r.d = evalMinDist(first.surface, second.surface, r.t1, r.t2, U1, V1, U2, V2, &r.p1, &r.p2, &r.t1, &r.t2);
    if (!isFinite(r.d))
        return failPair(point1, point2, uv1, uv2);
    // Feet outside a trim give way to the nearest pair on the loop that cuts them off.
    const size_t k1 = first.excludingLoop(r.t1), k2 = second.excludingLoop(r.t2);
    const QEL_SurfaceCurve_ptr loop1 = k1 == size_t(-1) ? QEL_SurfaceCurve_ptr() : first.trims->getLoopCurve(0, k1);
    const QEL_SurfaceCurve_ptr loop2 = k2 == size_t(-1) ? QEL_SurfaceCurve_ptr() : second.trims->getLoopCurve(0, k2);
    double t1 = QEL_UNSET, t2 = QEL_UNSET;
    if (k1 != size_t(-1) && k2 != size_t(-1)) {
        if (loop1.IsNull() || loop2.IsNull())
            return failPair(point1, point2, uv1, uv2);
        // The conversions choose the 3D curve overload, so the distance is measured in space. It
        // yields curve parameters, which the loops then turn into the surface uv values that r has
        // to return.
        r.d = evalMinDist(QEL_Curve3d_ptr(loop1), QEL_Curve3d_ptr(loop2), &r.p1, &r.p2, &t1, &t2);
        r.t1 = loop1->getSurfaceParameterAt(t1, QEL_LIMIT_FROM_BELOW);
        r.t2 = loop2->getSurfaceParameterAt(t2, QEL_LIMIT_FROM_BELOW);
    } else if (k1 != size_t(-1)) {
        if (loop1.IsNull())
            return failPair(point1, point2, uv1, uv2);
        r.d = evalMinDist(QEL_Curve3d_ptr(loop1), face, &r.p1, &r.p2, &t1, &r.t2, nullptr);
        r.t1 = loop1->getSurfaceParameterAt(t1, QEL_LIMIT_FROM_BELOW);
    } else if (k2 != size_t(-1)) {
        if (loop2.IsNull())
            return failPair(point1, point2, uv1, uv2);
        // The loop is the first argument in both calls, so its foot goes to r.p2 and the other
        // foot to r.p1. If first has trims, geometry is known to be a face and can be converted.
        if (first.trivial())
            r.d = evalMinDist(QEL_Curve3d_ptr(loop2), first.surface, &r.p2, &r.p1, &t2, &r.t1);
        else
            r.d = evalMinDist(QEL_Curve3d_ptr(loop2), QEL_Face_ptr(geometry), &r.p2, &r.p1, &t2, &r.t1, nullptr);
        r.t2 = loop2->getSurfaceParameterAt(t2, QEL_LIMIT_FROM_BELOW);
    }
    // Catches a failed distance from whichever loop branch ran, before anything is written as a
    // result.
    if (!isFinite(r.d))
        return failPair(point1, point2, uv1, uv2);
    return writePair(r, point1, point2, uv1, uv2);
}

// Returns false for unusable input and true otherwise, even if no pair was found; the outputs are
// then left untouched. The two counts serve both surfaces.
bool QEL_DistUtils::findClosestPointPairRough(QEL_Geometry3d_ptr const& geometry, QEL_Face_ptr const& face,
                                              QEL_Interval const& uRange1, QEL_Interval const& vRange1,
                                              QEL_Interval const& uRange2, QEL_Interval const& vRange2,
                                              QEL_3dPoint& point1, QEL_3dPoint& point2, QEL_2dPoint* uv1,
                                              QEL_2dPoint* uv2, double* dist, size_t const* counts,
                                              double const* tolerances1, double const* tolerances2)
{
    Side first, second;
    if (!counts || !tolerances1 || !tolerances2 || !readSide(geometry, first) || !readFaceSide(face, second))
        return false;
    const size_t nu = sampleCount(counts[0]), nv = sampleCount(counts[1]);
    // The order U1, V1, U2, V2 is shared by R, tol and next, which the narrowing loop compares by
    // index.
    QEL_Interval R[4] = {uRange1, vRange1, uRange2, vRange2};
    for (QEL_Interval const& range : R)
        if (!finiteRange(range))
            return false;
    const double tol[4] = {tolerances1[0], tolerances1[1], tolerances2[0], tolerances2[1]};
    SurfacePair best;
    QEL_2dPoint index1, index2;
    // best, its indices and this flag outlive a pass, so a later pass can replace the pair only
    // with a nearer one.
    bool found = false;
    for (int pass = 0; pass < MAX_PASSES; ++pass) {
        QEL_ListOfDouble u1, v1, u2, v2;
        MatrixOfQEL_3dPoint net1, net2;
        QEL_ConstructionUtils::getDiscretization(first.surface, u1, v1, net1, &R[0], &R[1], nu, nv, 0, 0, 0, 0);
        QEL_ConstructionUtils::getDiscretization(second.surface, u2, v2, net2, &R[2], &R[3], nu, nv, 0, 0, 0, 0);
        // An unusable net ends the search but keeps the best pair of earlier passes.
        if (!matchingNet(u1, v1, net1) || !matchingNet(u2, v2, net2))
            break;
        bool touching = false;
        for (size_t i = 0; i < net1.rowCount() && !touching; ++i)
            for (size_t j = 0; j < net1.columnCount() && !touching; ++j) {
                const QEL_2dPoint at(u1[i], v1[j]);
                if (!first.active(at))
                    continue;
                QEL_3dPoint foot;
                QEL_2dPoint f = QEL_2dPoint::Unset;
                double d = QEL_UNSET;
                closestPoint(net1(i, j), net2, foot, &f, &d);
                // best.d is not read until a pair has been found. On equal distances the earlier
                // pair stays.
                if (!isFinite(d) || !isFinitePoint(f) || (found && !(best.d > d)))
                    continue;
                // f is a position in net2 counted in rows and columns, possibly between samples,
                // so it has to be converted to uv before the trim test. A foot outside the trims
                // drops this sample.
                const QEL_2dPoint uv = getParameter(u2, v2, f);
                if (!second.active(uv))
                    continue;
                found = true;
                best.p1 = net1(i, j);
                best.p2 = foot;
                best.t1 = at;
                best.t2 = uv;
                best.d = d;
                // Indices are stored, not parameters, because the next ranges are looked up by
                // position in the sample lists.
                index1 = QEL_2dPoint(double(i), double(j));
                index2 = f;
                touching = d <= LOOP_TOLERANCE;
            }
        if (!found || touching)
            break;
        // Around the best pair, read in this pass's lists.
        index1 = clampIndex(index1, u1, v1);
        // The indices may date from an earlier pass with longer lists, so they are limited to the
        // present sizes.
        index2 = clampIndex(index2, u2, v2);
        const QEL_Interval next[4] = {getRange(u1, index1[0], 1), getRange(v1, index1[1], 1),
                                      getRange(u2, index2[0], 1), getRange(v2, index2[1], 1)};
        bool longer = false, changed = false;
        for (int k = 0; k < 4; ++k) {
            // One range above its tolerance is enough to go on: with tolerances of 1, lengths 0.8,
            // 0.9, 0.5 and 1.2 lead to another pass, provided some range has changed.
            longer = longer || next[k].getLength() > tol[k];
            changed = changed || !(next[k] == R[k]);
            R[k] = next[k];
        }
        // Ranges that no longer shrink end the search as well.
        if (!longer || !changed)
            break;
    }
    if (found) {
        point1 = best.p1;
        point2 = best.p2;
        writeIf(uv1, best.t1);
        writeIf(uv2, best.t2);
        writeIf(dist, best.d);
    }
    return true;
}
