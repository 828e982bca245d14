#pragma once

// The check every n-sided fill runs on its result before it reports success: its patches meet
// each other along their shared sides, and the strips they take over exactly, with the
// continuity the fill promises.

#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/2dPoint.h"
#include "qel/math/Interval.h"

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

class QEL_NurbsSurface3d;
class QEL_Strip;
class QEL_TriangleBezierSurface;

namespace qel_detail {

/// A patch as its second-order jet at a parameter point and its sides as parameter segments
/// running around it. A triangle is parameterised by (s, t) -> barycentric (s, t, 1 - s - t).
struct PatchView {
    std::function<bool(double, double, QEL_Surface3dPoint&)> jet;
    std::vector<std::array<QEL_2dPoint, 2>> sides;
};
PatchView patchView(QEL_NurbsSurface3d const& patch);
PatchView patchView(QEL_TriangleBezierSurface const& patch);

/// A piece of a strip that a patch side takes over: from the start of range to its end.
struct StripPiece {
    QEL_Strip const* strip = nullptr;
    QEL_Interval range;
};

/// How far above its automatic degree a fill may go to reach the continuity it promises.
constexpr std::size_t kContinuityDegreeRaise = 6;

/// True when, at 50 points along every side two patches share, positions agree (1e-11 of the
/// fill's size), normals within 1e-8 rad and, with innerCurvature, the normal curvatures across
/// within 1e-6 of the larger one (at least of the fill's inverse size); and when every patch side
/// on one of the pieces meets the piece's germ likewise up to depth (normals from 1, curvatures
/// across at 2). A piece whose end germs disagree with the germs meeting them is not held to its
/// germ: no patch can meet both there.
bool patchesMeet(std::vector<PatchView> const& patches, std::vector<StripPiece> const& pieces, int depth,
                 bool innerCurvature);

} // namespace qel_detail
