#pragma once

#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/operators/detail/CurveTrimShell.h"

namespace qel_detail {
struct CurveTrim2dTraits {
    using CurvePtr = QEL_Curve2d_ptr;
    using CurveList = ListOfQEL_Curve2d_ptr;
    using Point = QEL_2dPoint;
    using Tool = QEL_Line2d;
    using ToolGeometryPtr = QEL_Curve2d_ptr;
    /// A valid trim curve cuts where it passes within 0.001, else the line where it crosses.
    static bool cut(CurvePtr const& curve, ToolGeometryPtr const& trimCurve, Tool const& line, Point& p, double& t);
    /// The parameter of the closest point of the curve to p.
    static double project(Point const& p, CurvePtr const& curve);
    /// The y axis.
    static Tool defaultTool();
};
struct CurveTrim3dTraits {
    using CurvePtr = QEL_Curve3d_ptr;
    using CurveList = ListOfQEL_Curve3d_ptr;
    using Point = QEL_3dPoint;
    using Tool = QEL_Plane;
    using ToolGeometryPtr = QEL_Surface3d_ptr;
    /// A valid trim surface cuts where the curve pierces it, else the plane.
    static bool cut(CurvePtr const& curve, ToolGeometryPtr const& surface, Tool const& plane, Point& p, double& t);
    /// The parameter of the closest point of the curve to p.
    static double project(Point const& p, CurvePtr const& curve);
    /// The plane y = 0.
    static Tool defaultTool();
};
} // namespace qel_detail
extern template class qel_detail::CurveTrimShell<qel_detail::CurveTrim2dTraits>;
extern template class qel_detail::CurveTrimShell<qel_detail::CurveTrim3dTraits>;

/// Cuts an open curve once where a tool meets it and hands out the piece before the cut, the
/// piece after it, or both (create all, the default). Pieces are trimmed clones of the input;
/// getResult beyond them gives the input itself. The tool defaults to the y axis (2D) or the
/// plane y = 0 (3D); a valid trim curve or surface wins over the line or plane.
class QEL_Curve2dTrimOperator : public qel_detail::CurveTrimShell<qel_detail::CurveTrim2dTraits> {
public:
    QEL_Curve2dTrimOperator() = default;
    ~QEL_Curve2dTrimOperator() override;
    /// The tool: a line (default the y axis), or a curve, which wins when it is valid.
    ///@{
    void setTrimLine(QEL_Line2d const& line) { setTool(line); }
    void setTrimCurve(QEL_Curve2d_ptr const& curve) { setToolGeometry(curve); }
    ///@}
};

/// The curve cut of QEL_Curve2dTrimOperator for 3d curves, with a plane or surface as the tool.
class QEL_Curve3dTrimOperator : public qel_detail::CurveTrimShell<qel_detail::CurveTrim3dTraits> {
public:
    QEL_Curve3dTrimOperator() = default;
    ~QEL_Curve3dTrimOperator() override;
    /// The tool: a plane (default y = 0), or a surface, which wins when it is valid.
    ///@{
    void setTrimPlane(QEL_Plane const& plane) { setTool(plane); }
    void setTrimSurface(QEL_Surface3d_ptr const& surface) { setToolGeometry(surface); }
    ///@}
};
