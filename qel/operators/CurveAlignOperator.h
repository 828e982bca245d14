#pragma once

#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/detail/CurveAlignShell.h"

#include <cmath>

namespace qel_detail {
struct CurveAlign2dTraits {
    using CurvePtr = QEL_Curve2d_ptr;
    using CurvePoint = QEL_Curve2dPoint;
    using Mirror = QEL_Line2d;
    using NurbsPtr = QEL_NurbsCurve2d_ptr;
    using PolylinePtr = QEL_PolylineCurve2d_ptr;
    using PointList = ListOfQEL_2dPoint;
    static bool isFinite(QEL_2dPoint const& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
};
struct CurveAlign3dTraits {
    using CurvePtr = QEL_Curve3d_ptr;
    using CurvePoint = QEL_Curve3dPoint;
    using Mirror = QEL_Plane;
    using NurbsPtr = QEL_NurbsCurve3d_ptr;
    using PolylinePtr = QEL_PolylineCurve3d_ptr;
    using PointList = ListOfQEL_3dPoint;
    static bool isFinite(QEL_3dPoint const& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
};
} // namespace qel_detail
extern template class qel_detail::CurveAlignShell<qel_detail::CurveAlign2dTraits>;
extern template class qel_detail::CurveAlignShell<qel_detail::CurveAlign3dTraits>;

/// Reshapes the ends of a NURBS or polyline curve so that each end meets its target with
/// geometric continuity 0 to 4: a curve point to join, or a mirror (a plane, in 2D a line) to lie
/// on so that the curve joins its mirror image. Polylines take G0 and G1 only. Per-end setters
/// take the start (0) or the end (1). A NURBS input is clamped and (with adapt degree) raised in
/// place, keeping its shape; the result is a new curve.
class QEL_Curve2dAlignOperator : public qel_detail::CurveAlignShell<qel_detail::CurveAlign2dTraits> {
public:
    QEL_Curve2dAlignOperator() = default;
    ~QEL_Curve2dAlignOperator() override;
};

/// The curve end alignment of QEL_Curve2dAlignOperator for 3d curves, with planes as mirrors.
class QEL_Curve3dAlignOperator : public qel_detail::CurveAlignShell<qel_detail::CurveAlign3dTraits> {
public:
    QEL_Curve3dAlignOperator() = default;
    ~QEL_Curve3dAlignOperator() override;
};
