#pragma once

#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/PointNets.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"

#include <cstddef>

class QEL_BoundingBox2d;
class QEL_Circle3d;
class QEL_Line3d;
class QEL_Surface3d_ptr;
class QEL_SurfaceCurve_ptr;

namespace qel_detail {

/// Everything the face searches read of a trimmed face or of a face set on one surface, in one
/// place; a single face reads as a set of one face. The readers over QEL_Face and QEL_MultiFace
/// are in FaceReaders.h; tests read their own stand-ins through it.
class FaceReader {
public:
    virtual ~FaceReader() = default;

    virtual bool isValid() const = 0;
    /// One face with one loop along the border of the surface's domain.
    virtual bool isTrivial() const = 0;
    /// The surface the faces lie on.
    virtual QEL_Surface3d_ptr getSurface() const = 0;
    /// The parameter-plane box of the outer loops.
    virtual bool getBoundingBox(QEL_BoundingBox2d& box) const = 0;
    /// The number of faces (1 for a single face) and of loops of one face.
    ///@{
    virtual size_t getFaceCount() const = 0;
    virtual size_t getLoopCount(size_t face) const = 0;
    ///@}
    /// Loop k of the face as one curve on the surface (0 the outer loop).
    virtual QEL_SurfaceCurve_ptr getLoopCurve(size_t face, size_t loop) const = 0;
    /// The loop of the face that excludes uv: 0 outside the outer loop, k inside hole k,
    /// (size_t)-3 inside the face, (size_t)-2 when the test cannot be made; onLoop when uv lies on
    /// that loop within tolerance.
    virtual size_t getExcludingLoopIndex(size_t face, QEL_2dPoint const& uv, bool& onLoop, double tolerance) const = 0;
};

/// A foot on a face or face set with the face and loop that hold it.
struct FaceFoot {
    static constexpr size_t NO_INDEX = static_cast<size_t>(-2);
    static constexpr size_t INSIDE = static_cast<size_t>(-3);

    QEL_3dPoint foot = QEL_3dPoint::Unset;
    QEL_2dPoint uv = QEL_2dPoint::Unset;
    double dist = QEL_UNSET;
    size_t face = NO_INDEX;
    size_t loop = NO_INDEX;
};

/// The global, sampled (a net of the surface) and local forms of the closest point on the faces a
/// reader reads; an invalid reader gives the default (failure) foot, the ranges of the local form
/// as they were.
///@{
FaceFoot closestFacePoint(QEL_3dPoint const& point, FaceReader const& faces);
FaceFoot closestFacePoint(QEL_3dPoint const& point, FaceReader const& faces, QEL_ListOfDouble const& u,
                          QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net);
FaceFoot closestFacePoint(QEL_3dPoint const& point, FaceReader const& faces, QEL_2dPoint const& start,
                          QEL_Interval& uRange, QEL_Interval& vRange);
///@}

/// Where a line or circle meets the faces a reader reads: the global, sampled (a net of the
/// surface) and all-points forms of the face intersections; an invalid reader gives false.
///@{
bool faceHit(QEL_Line3d const& line, FaceReader const* faces, QEL_3dPoint& point, QEL_2dPoint* uv);
bool faceHit(QEL_Line3d const& line, FaceReader const* faces, QEL_ListOfDouble const& u, QEL_ListOfDouble const& v,
             MatrixOfQEL_3dPoint const& net, QEL_3dPoint& point, QEL_2dPoint* uv);
bool faceHits(QEL_Line3d const& line, FaceReader const* faces, ListOfQEL_3dPoint& points, ListOfQEL_2dPoint* uvs);
bool faceHits(QEL_Line3d const& line, FaceReader const* faces, QEL_ListOfDouble const& u, QEL_ListOfDouble const& v,
              MatrixOfQEL_3dPoint const& net, ListOfQEL_3dPoint& points, ListOfQEL_2dPoint* uvs);
bool faceHit(QEL_Circle3d const& circle, FaceReader const* faces, QEL_3dPoint& point, QEL_2dPoint* uv);
bool faceHit(QEL_Circle3d const& circle, FaceReader const* faces, QEL_ListOfDouble const& u,
             QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& point, QEL_2dPoint* uv);
bool faceHits(QEL_Circle3d const& circle, FaceReader const* faces, ListOfQEL_3dPoint& points,
              ListOfQEL_2dPoint* uvs);
bool faceHits(QEL_Circle3d const& circle, FaceReader const* faces, QEL_ListOfDouble const& u,
              QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net, ListOfQEL_3dPoint& points,
              ListOfQEL_2dPoint* uvs);
///@}

} // namespace qel_detail
