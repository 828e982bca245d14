/*
 * Answers closest-point and bounding-box queries for a single face or a set of faces. Each method
 * first turns its argument into a reader, then hands that reader to shared routines, so both kinds
 * of input take the same path. Closest-point results come back as one FaceFoot, which is unpacked
 * into the caller's output arguments.
 */
#include "qel/utils/DistUtils.h"

#include "qel/math/BoundingBox.h"
#include "qel/utils/detail/FaceBox.h"
#include "qel/utils/detail/FaceFoot.h"
#include "qel/utils/detail/FaceReaders.h"

#include <memory>

namespace {

using qel_detail::FaceFoot;
using qel_detail::FaceReader;
using qel_detail::readFace;
using qel_detail::readFaceSet;

// Only foot is mandatory; a null pointer means that the caller does not want that value.
void write(FaceFoot const& f, QEL_3dPoint& foot, QEL_2dPoint* uv, double* dist, size_t* face, size_t* loop)
{
    foot = f.foot;
    if (uv)
        *uv = f.uv;
    if (dist)
        *dist = f.dist;
    if (face)
        *face = f.face;
    if (loop)
        *loop = f.loop;
}

} // namespace

// Without a reader a default FaceFoot is written, so the requested outputs are assigned in either
// case and hold no leftovers from an earlier call. The null argument is the face index, which this
// signature does not offer.
void QEL_DistUtils::closestPoint(QEL_3dPoint const& point, QEL_Face_ptr const& face, QEL_3dPoint& foot,
                                 QEL_2dPoint* uv, double* dist, size_t* loop)
{
    const auto reader = readFace(face);
    write(reader ? qel_detail::closestFacePoint(point, *reader) : FaceFoot(), foot, uv, dist, nullptr, loop);
}

// The parameter lists and the net are passed on unchecked, so they must belong to this face.
void QEL_DistUtils::closestPoint(QEL_3dPoint const& point, QEL_Face_ptr const& face, QEL_ListOfDouble const& u,
                                 QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& foot,
                                 QEL_2dPoint* uv, double* dist, size_t* loop)
{
    const auto reader = readFace(face);
    write(reader ? qel_detail::closestFacePoint(point, *reader, u, v, net) : FaceFoot(), foot, uv, dist, nullptr,
          loop);
}

// Both ranges go on by reference to the search; without a reader they keep the caller's values.
void QEL_DistUtils::closestPoint(QEL_3dPoint const& point, QEL_Face_ptr const& face, QEL_2dPoint const& start,
                                 QEL_Interval& uRange, QEL_Interval& vRange, QEL_3dPoint& foot, QEL_2dPoint* uv,
                                 double* dist, size_t* loop)
{
    const auto reader = readFace(face);
    write(reader ? qel_detail::closestFacePoint(point, *reader, start, uRange, vRange) : FaceFoot(), foot, uv, dist,
          nullptr, loop);
}

// For a set, the face index is reported along with the loop, since uv and loop alone do not tell
// which face was hit.
void QEL_DistUtils::closestPoint(QEL_3dPoint const& point, QEL_MultiFace_ptr const& faces, QEL_3dPoint& foot,
                                 QEL_2dPoint* uv, double* dist, size_t* face, size_t* loop)
{
    const auto reader = readFaceSet(faces);
    write(reader ? qel_detail::closestFacePoint(point, *reader) : FaceFoot(), foot, uv, dist, face, loop);
}

void QEL_DistUtils::closestPoint(QEL_3dPoint const& point, QEL_MultiFace_ptr const& faces, QEL_ListOfDouble const& u,
                                 QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& foot,
                                 QEL_2dPoint* uv, double* dist, size_t* face, size_t* loop)
{
    const auto reader = readFaceSet(faces);
    write(reader ? qel_detail::closestFacePoint(point, *reader, u, v, net) : FaceFoot(), foot, uv, dist, face, loop);
}

void QEL_DistUtils::closestPoint(QEL_3dPoint const& point, QEL_MultiFace_ptr const& faces, QEL_2dPoint const& start,
                                 QEL_Interval& uRange, QEL_Interval& vRange, QEL_3dPoint& foot, QEL_2dPoint* uv,
                                 double* dist, size_t* face, size_t* loop)
{
    const auto reader = readFaceSet(faces);
    write(reader ? qel_detail::closestFacePoint(point, *reader, start, uRange, vRange) : FaceFoot(), foot, uv, dist,
          face, loop);
}

// Resetting first means that a face without a reader yields the reset box and not the caller's old
// content.
void QEL_DistUtils::evalBoundingBox(QEL_Face_ptr const& face, QEL_BoundingBox3d& box)
{
    box.reset();
    if (const auto reader = readFace(face))
        qel_detail::evalFaceBox(*reader, box);
}

// One reader stands for the whole set, so a single call fills the box and no per-face boxes are
// merged here.
void QEL_DistUtils::evalBoundingBox(QEL_MultiFace_ptr const& faces, QEL_BoundingBox3d& box)
{
    box.reset();
    if (const auto reader = readFaceSet(faces))
        qel_detail::evalFaceBox(*reader, box);
}
