#pragma once

#include <vector>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/BoundingBox.h"

class ListOfQEL_CurveOverSurface3d_ptr;
class QEL_CurveOverSurface3d_ptr;
class QEL_SurfaceCurve_ptr;

namespace qel_detail {

// A loop of a trimmed face as the projections read it: its 2D curve, at least 30 samples of it,
// their polygon and their box.
struct ProjectionLoop {
    QEL_Curve2d_ptr curve;
    QEL_ListOfDouble parameters;
    ListOfQEL_2dPoint points;
    QEL_PolylineCurve2d_ptr polygon;
    QEL_BoundingBox2d box;
};

// What a projection onto one face needs: the surface, the outer loop when it bounds the
// projection (else null), and the holes the pieces are cut at.
struct ProjectionFace {
    QEL_Surface3d_ptr surface;
    QEL_Curve2d_ptr outerCurve;
    QEL_PolylineCurve2d_ptr outerPolygon;
    std::vector<ProjectionLoop> holes;
};

// The loop samples of a 2D loop curve; false when it cannot be sampled.
bool makeProjectionLoop(QEL_Curve2d_ptr const& curve, ProjectionLoop& loop);

// The face reading and the loop crossings of the projections, in one place. Tests may put a
// stand-in in place of an entry and must put the default back.
struct ProjectionServices {
    // The face of an element with its loops as asked (none with skipLoops, no holes with
    // skipHoles); false for an element that is no face.
    using FaceRead = bool (*)(QEL_Geometry3d_ptr const& element, bool skipLoops, bool skipHoles,
                              ProjectionFace& face);
    // The parameters on the curve where it crosses the loop, appended; false when the crossings
    // cannot be computed.
    using LoopCrossings = bool (*)(QEL_CurveOverSurface3d_ptr const& curve, ProjectionLoop const& loop,
                                   QEL_ListOfDouble& parameters);

    static FaceRead readFace;
    static LoopCrossings loopCrossings;

    static bool defaultReadFace(QEL_Geometry3d_ptr const& element, bool skipLoops, bool skipHoles,
                                ProjectionFace& face);
    static bool defaultLoopCrossings(QEL_CurveOverSurface3d_ptr const& curve, ProjectionLoop const& loop,
                                     QEL_ListOfDouble& parameters);
};

// The pieces of curve outside the holes, appended to pieces in parameter order. A curve whose box
// meets a hole whose crossings cannot be computed gives none.
void cutAtHoles(QEL_CurveOverSurface3d_ptr const& curve, std::vector<ProjectionLoop> const& holes,
                ListOfQEL_CurveOverSurface3d_ptr& pieces);

} // namespace qel_detail
