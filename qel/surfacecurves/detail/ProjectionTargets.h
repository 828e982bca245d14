#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/BoundingBox.h"

class ListOfQEL_CurveOverSurface3d_ptr;
class QEL_CurveOverSurface3d_ptr;
class QEL_FaceLoop_ptr;
class QEL_Curve3d_ptr;
class QEL_SurfaceCurve_ptr;
class QEL_SurfaceTopologyAdapter_ptr;

namespace qel_detail {

/// A loop of a trimmed face as the projections read it: its 2D curve, at least 30 samples of it,
/// their polygon and their box.
struct ProjectionLoop {
    QEL_Curve2d_ptr curve;
    QEL_ListOfDouble parameters;
    ListOfQEL_2dPoint points;
    QEL_PolylineCurve2d_ptr polygon;
    QEL_BoundingBox2d box;
};

/// What a projection onto one face needs: the surface, the outer loop when it bounds the
/// projection (else null), and the holes the pieces are cut at.
struct ProjectionFace {
    QEL_Surface3d_ptr surface;
    QEL_Curve2d_ptr outerCurve;
    QEL_PolylineCurve2d_ptr outerPolygon;
    std::vector<ProjectionLoop> holes;
    /// The outer loop's samples with its box (empty while the outer loop is trivial or skipped).
    ProjectionLoop outer;
};

/// The winding number of the polygon around uv (tolerance 1e-5), and whether it is one that puts
/// uv inside: not 0 and not one of the results for a point on the polygon or no polygon.
///@{
int loopWinding(QEL_PolylineCurve2d_ptr const& polygon, QEL_2dPoint const& uv);
bool windsAround(int winding);
///@}

/// The loop samples of a 2D loop curve; false when it cannot be sampled.
bool makeProjectionLoop(QEL_Curve2d_ptr const& curve, ProjectionLoop& loop);

/// The projection target of a face or sub-face with the loops asked for: the outer loop unless
/// trivial, the holes (loops 1 on) unless skipped. False, with an empty target, when the surface
/// or a loop cannot be read.
bool readFaceLoops(QEL_Surface3d_ptr const& surface, bool trivialOuter, std::size_t loopCount,
                   std::function<QEL_FaceLoop_ptr(std::size_t)> const& loopAt, bool skipLoops, bool skipHoles,
                   ProjectionFace& face);

/// A face set as its projection reads it: the faces' boxes, their sub-faces (the faces of a face
/// set entity; a plain surface is one sub-face without loops) and the neighbour across a border.
class ProjectionTopology {
public:
    struct Neighbor {
        std::size_t face = static_cast<std::size_t>(-2);
        std::size_t subFace = static_cast<std::size_t>(-2);
        QEL_2dPoint uv = QEL_2dPoint::Unset;
        int continuity = -1;
    };
    virtual ~ProjectionTopology() = default;
    virtual std::size_t getFaceCount() const = 0;
    virtual bool getBoundingBox(std::size_t face, QEL_BoundingBox3d& box) const = 0;
    virtual std::size_t getSubFaceCount(std::size_t face) const = 0;
    virtual bool readSubFace(std::size_t face, std::size_t subFace, bool skipLoops, bool skipHoles,
                             ProjectionFace& target) const = 0;
    /// The neighbour of face at uv leaving along direction; the face the query reports is written
    /// also when it finds none (a negative continuity).
    virtual void getNeighbor(std::size_t face, QEL_2dPoint const& uv, QEL_2dVector const& direction, bool light,
                             Neighbor& neighbor) const = 0;
};

/// The face reading and the loop crossings of the projections, in one place. Tests may put a
/// stand-in in place of an entry and must put the default back.
struct ProjectionServices {
    /// The face of an element with its loops as asked (none with skipLoops, no holes with
    /// skipHoles); false for an element that is no face.
    using FaceRead = bool (*)(QEL_Geometry3d_ptr const& element, bool skipLoops, bool skipHoles,
                              ProjectionFace& face);
    /// The parameters on the curve where it crosses the loop, appended; false when the crossings
    /// cannot be computed.
    using LoopCrossings = bool (*)(QEL_CurveOverSurface3d_ptr const& curve, ProjectionLoop const& loop,
                                   QEL_ListOfDouble& parameters);

    /// The face set of an element or of an adapter; null for anything else.
    using TopologyRead = std::unique_ptr<ProjectionTopology> (*)(QEL_Geometry3d_ptr const& element);

    static FaceRead readFace;
    static TopologyRead readTopology;
    static LoopCrossings loopCrossings;

    static bool defaultReadFace(QEL_Geometry3d_ptr const& element, bool skipLoops, bool skipHoles,
                                ProjectionFace& face);
    static std::unique_ptr<ProjectionTopology> defaultReadTopology(QEL_Geometry3d_ptr const& element);
    static bool defaultLoopCrossings(QEL_CurveOverSurface3d_ptr const& curve, ProjectionLoop const& loop,
                                     QEL_ListOfDouble& parameters);
};

/// The result of the hole test of one curve: whether its ends lie in holes and the split list
/// (the crossings, with the ends outside holes, paired). ok is false when a crossing could not be
/// computed.
struct HoleSplit {
    bool ok = true;
    bool startIn = false;
    bool endIn = false;
    std::vector<double> split;
};
HoleSplit splitAtHoles(QEL_CurveOverSurface3d_ptr const& curve, std::vector<ProjectionLoop> const& holes);

/// The pieces of curve outside the holes, appended to pieces in parameter order. A curve whose box
/// meets a hole whose crossings cannot be computed gives none.
void cutAtHoles(QEL_CurveOverSurface3d_ptr const& curve, std::vector<ProjectionLoop> const& holes,
                ListOfQEL_CurveOverSurface3d_ptr& pieces);
/// The pieces of a split, appended.
void piecesOf(QEL_CurveOverSurface3d_ptr const& curve, HoleSplit const& split,
              ListOfQEL_CurveOverSurface3d_ptr& pieces);

/// The face set of an adapter; null for an empty or invalid one.
std::unique_ptr<ProjectionTopology> readAdapter(QEL_SurfaceTopologyAdapter_ptr const& adapter);

/// The pieces of curve over the faces of a face set, appended in the order they are made: the
/// face nearest to the middle of what is left first, then across the neighbours; the part after a
/// piece before the part before it.
void projectOntoFaceSet(QEL_Curve3d_ptr const& curve, ProjectionTopology const& topology, bool neighborLight,
                        bool extensionPermission, bool skipLoops, bool skipHoles,
                        QEL_3dVector const& projectionDirection, bool const* enlarge, double enlargeDistance,
                        double maxDistance, ListOfQEL_CurveOverSurface3d_ptr& result);

} // namespace qel_detail
