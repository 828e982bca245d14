#pragma once

#include "qel/foundation/Matrix.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/operators/GeoBaseOperator.h"

class QEL_NurbsCurve3d_ptr;
class QEL_NurbsSurface3d_ptr;

/// Makes NURBS curves and surfaces mirror-symmetric to a plane by editing control points, weights
/// and the knot vector of the one direction whose control polygons cross the plane exactly once.
/// Adapt (mode 1) keeps the half on the side of the first control point and mirrors it; adjust
/// (any other mode) averages the halves. Objects it cannot treat come back as they are.
class QEL_SymmetryOperator : public QEL_GeoBaseOperator {
public:
    /// The mode code: 1 adapt, any other adjust.
    using OperationModeType = int;

    /// What a run hands back.
    struct Result {
        bool processed = false; ///< set once any object went through a run
        bool secondFlag = false; ///< not written by the operator
        ListOfQEL_3dPoint points; ///< not written by the operator
        ListOfQEL_Geometry3d_ptr geometry; ///< per input: the symmetric object or the input itself
    };

    QEL_SymmetryOperator();
    ~QEL_SymmetryOperator() override;

    /// The objects (shared), the mode (default 0, adjust) and the symmetry plane (default the plane
    /// z = 0 of the global frame).
    ///@{
    void setGeometry(ListOfQEL_Geometry3d_ptr const& geometry) { m_geometry = geometry; }
    void setMode(OperationModeType mode) { m_mode = mode; }
    void setPlane(QEL_Plane const& plane) { m_plane = plane; }
    ///@}

    /// Treats every object anew; true when every object was treated (also for none).
    bool run() override;
    /// A copy of the result record of the last run.
    Result getResult() const { return m_result; }

    /// The plane through the point at half the arc length, normal to the curve there; a plane
    /// that is not valid when the curve gives none.
    static QEL_Plane getOptimalPlane(QEL_Curve3d_ptr const& curve);
    /// The plane through the point at half the arc length of both middle iso curves, its normal
    /// along the derivative of dir freed of its part along the other one.
    static QEL_Plane getOptimalPlane(QEL_Surface3d_ptr const& surface, QEL_ParamDirection dir);

private:
    QEL_NurbsCurve3d_ptr handleCurveInner(QEL_NurbsCurve3d_ptr const& curve) const;
    QEL_NurbsSurface3d_ptr handleSurfaceInner(QEL_NurbsSurface3d_ptr const& surface) const;
    /// Both edit in place; each row of the net (after transposition for u) is one polygon across
    /// the plane. False when the knot vector refuses its symmetric values.
    ///@{
    static bool adapt(MatrixOfQEL_3dPoint& net, QEL_KnotVector& knots, QEL_MatrixOfDouble* weights,
                      QEL_Plane const& plane, QEL_ParamDirection dir);
    static bool adjust(MatrixOfQEL_3dPoint& net, QEL_KnotVector& knots, QEL_MatrixOfDouble* weights,
                       QEL_Plane const& plane, QEL_ParamDirection dir);
    ///@}
    /// adapt in mode 1, else adjust, with the operator's plane.
    bool edit(MatrixOfQEL_3dPoint& net, QEL_KnotVector& knots, QEL_MatrixOfDouble* weights,
              QEL_ParamDirection dir) const;

    OperationModeType m_mode = 0;
    QEL_Plane m_plane;
    ListOfQEL_Geometry3d_ptr m_geometry;
    Result m_result;
};
