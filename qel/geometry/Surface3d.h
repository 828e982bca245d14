#pragma once

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/Matrix.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Interval.h"

class QEL_Curve3d_ptr;
class QEL_KnotVector;
class QEL_NurbsCurve3d_ptr;
class QEL_NurbsSurface3d_ptr;

/// A parametric surface in space over a rectangular domain: the interface through which the
/// whole system evaluates NURBS, derived, offset and mesh-based surfaces without knowing their
/// kind. A kind supplies the core evaluator evaluate3d, its domains and snap tolerances and the
/// operations left pure; every point, derivative, normal and record query derives from
/// evaluate3d, and the defaults built on other queries go through the virtual members, so
/// overriding one is seen by the rest.
///
/// Evaluation layout for depth d: (d + 1)(d + 2)/2 tuples of x, y, z; the position, then the
/// partials by total order and, within an order, by decreasing order in u: the partial of order
/// i in u and j in v is tuple (i + j)(i + j + 1)/2 + j. Where the surface is only piecewise
/// smooth, the limit sides pick the piece ending (0) or starting (1) at the parameter. Failed
/// queries give the unset point, vector or value or the reset record.
class QEL_Surface3d : public QEL_Geometry3d {
    QEL_DECLARE_CLASS(QEL_Surface3d, QEL_Geometry3d)

    QEL_Surface3d() = default;
    ~QEL_Surface3d() override;

    // The declaration order continues the virtual table of QEL_Geometry3d: keep it.

    /// Identity of the two objects; the tolerance plays no part.
    virtual bool isEqual(QEL_Surface3d const& other, double tol) const;
    /// Whether the surface closes on itself in dir within tol; default false.
    virtual bool isClosed(QEL_ParamDirection dir, double tol) const;
    /// Whether shiftSeam can move the seam in dir; default false.
    virtual bool isSeamShiftable(QEL_ParamDirection dir, double tol) const;
    /// The order of continuity across the seam in dir; default 0 when closed in dir within tol,
    /// else -1.
    virtual int getSeamContinuity(QEL_ParamDirection dir, double tol) const;
    /// The order of continuity in dir at parameter t of dir.
    virtual int getContinuityAt(QEL_ParamDirection dir, double t) const = 0;
    /// The parameters of dir inside the domain where the surface is not continuous up to the
    /// given order. Default: none, and whether the surface is valid; false for QEL_PARAM_BOTH.
    virtual bool getInnerDiscontinuities(QEL_ParamDirection dir, QEL_ListOfDouble& parameters, int continuity,
                                         bool candidatesOnly, bool geometric) const;
    /// The nearest inner discontinuity strictly before (after) t, else the domain's minimum
    /// (maximum) in dir; the unset value when the discontinuities cannot be listed.
    ///@{
    virtual double getPrevDiscontinuity(QEL_ParamDirection dir, double t, int continuity, bool candidatesOnly,
                                        bool geometric) const;
    virtual double getNextDiscontinuity(QEL_ParamDirection dir, double t, int continuity, bool candidatesOnly,
                                        bool geometric) const;
    ///@}
    /// The parameter interval of direction dir (QEL_PARAM_U or QEL_PARAM_V).
    virtual QEL_Interval getDomain(QEL_ParamDirection dir) const = 0;
    /// Both domains as a box, the u domain in x and the v domain in y, each with its ends ordered.
    virtual QEL_BoundingBox2d getDomain() const;
    /// Gives direction dir the new parameter interval (reparameterising); whether it did.
    virtual bool setDomain(QEL_ParamDirection dir, QEL_Interval const& domain) = 0;
    /// Both domains from a box: u first; v only when u succeeded (a failure in v leaves the change
    /// of u in place). True when both succeeded.
    virtual bool setDomain(QEL_BoundingBox2d const& domain);
    /// Within this distance in parameter dir a parameter counts as lying on a domain end or knot.
    ///@{
    virtual double getParameterSnapTolerance(QEL_ParamDirection dir) const = 0;
    virtual void setParameterSnapTolerance(QEL_ParamDirection dir, double tol) = 0;
    ///@}
    /// Both snap tolerances, u then v.
    virtual QEL_2dVector getParameterSnapTolerances() const;
    /// Sets both snap tolerances, u then v; nothing for QEL_2dVector::Unset.
    virtual void setParameterSnapTolerances(QEL_2dVector const& tolerances);

    /// Position, first and second partial derivatives at (u, v), the limits from the given sides at
    /// discontinuities; false when the surface cannot be evaluated there, the outputs then unset.
    ///@{
    virtual bool evalPointAt(double u, double v, QEL_3dPoint& p, QEL_LimitSide sideU = QEL_LIMIT_FROM_BELOW,
                             QEL_LimitSide sideV = QEL_LIMIT_FROM_BELOW) const;
    virtual bool evalDeriv1At(double u, double v, QEL_3dPoint& p, QEL_3dVector& su, QEL_3dVector& sv,
                              QEL_LimitSide sideU = QEL_LIMIT_FROM_BELOW,
                              QEL_LimitSide sideV = QEL_LIMIT_FROM_BELOW) const;
    virtual bool evalDeriv2At(double u, double v, QEL_3dPoint& p, QEL_3dVector& su, QEL_3dVector& sv,
                              QEL_3dVector& suu, QEL_3dVector& suv, QEL_3dVector& svv,
                              QEL_LimitSide sideU = QEL_LIMIT_FROM_BELOW,
                              QEL_LimitSide sideV = QEL_LIMIT_FROM_BELOW) const;
    ///@}
    /// The position and partials up to total order depth at (u, v) into record; false, the record
    /// reset, when the surface cannot be evaluated there. Any depth is evaluated; the record keeps
    /// at most order four. At a domain end in a direction the record keeps the side inside the
    /// domain in that direction, whichever side is passed.
    virtual bool evalSurfacePointAt(double u, double v, QEL_Surface3dPoint& record, std::size_t depth,
                                    QEL_LimitSide sideU = QEL_LIMIT_FROM_BELOW,
                                    QEL_LimitSide sideV = QEL_LIMIT_FROM_BELOW) const;
    /// The point at (u, v); QEL_3dPoint::Unset when the surface cannot be evaluated there.
    virtual QEL_3dPoint getPointAt(double u, double v, QEL_LimitSide sideU = QEL_LIMIT_FROM_BELOW,
                                   QEL_LimitSide sideV = QEL_LIMIT_FROM_BELOW) const;
    /// The unit normal; at a degenerate point the limit normal of a depth-4 record for the sides
    /// (at a domain end in a direction, the side inside the domain in that direction).
    /// QEL_3dVector::Unset when the surface cannot be evaluated at (u, v), or at a degenerate point
    /// without a limit normal.
    virtual QEL_3dVector getNormalAt(double u, double v, QEL_LimitSide sideU = QEL_LIMIT_FROM_BELOW,
                                     QEL_LimitSide sideV = QEL_LIMIT_FROM_BELOW) const;
    /// The record of evalSurfacePointAt: the reset record when the surface cannot be evaluated at
    /// (u, v).
    virtual QEL_Surface3dPoint getSurfacePointAt(double u, double v, std::size_t depth,
                                                 QEL_LimitSide sideU = QEL_LIMIT_FROM_BELOW,
                                                 QEL_LimitSide sideV = QEL_LIMIT_FROM_BELOW) const;
    /// The core evaluator: the evaluation of the given depth at (u, v) into out
    /// (3 (depth + 1)(depth + 2)/2 doubles); false when the surface cannot be evaluated there, the
    /// content of out then undefined.
    virtual bool evaluate3d(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                            QEL_LimitSide sideV) const = 0;
    /// Allows or forbids evaluation outside the domain in dir, and whether it is allowed; the
    /// default cannot evaluate outside and answers false.
    ///@{
    virtual bool enableOutsideEvaluation(QEL_ParamDirection dir, bool enable) const;
    virtual bool isOutsideEvaluable(QEL_ParamDirection dir) const;
    ///@}
    /// Reverses the direction of parameter dir in place; whether it did.
    virtual bool revert(QEL_ParamDirection dir) = 0;
    /// Makes the speed in dir continuous across the inner joints without changing shape or domain
    /// (how is the kind's; keepWeights keeps the weights of a rational surface). Given both lists,
    /// they receive the break parameters before and after. Whether it did.
    virtual bool smoothParameterization(QEL_ParamDirection dir, bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                        QEL_ListOfDouble* newBreaks) = 0;
    /// Turns a rational surface whose weights are all (nearly) equal into a non-rational one;
    /// whether it did.
    virtual bool removeArtificialWeights() = 0;
    /// Removes discontinuities of the representation in dir that the shape does not have (surplus
    /// knot copies); whether it did.
    virtual bool removeArtificialDiscontinuities(QEL_ParamDirection dir) = 0;
    /// Restricts the surface in place to range in dir; whether it did.
    virtual bool trim(QEL_ParamDirection dir, QEL_Interval const& range) = 0;
    /// Restricts both domains to the box: u first; v only when u succeeded. True when both did.
    virtual bool trim(QEL_BoundingBox2d const& range);
    /// Enlarges the surface in place to range in dir; whether it did.
    virtual bool extend(QEL_ParamDirection dir, QEL_Interval const& range) = 0;
    /// Enlarges both domains to the box: u first; v only when u succeeded. True when both did.
    virtual bool extend(QEL_BoundingBox2d const& range);
    /// Moves the seam of a surface closed in dir to parameter t; whether it did. Default false,
    /// nothing changed.
    virtual bool shiftSeam(QEL_ParamDirection dir, double t, bool noInsertion, double relativeTolerance,
                           double tolerance);
    /// The knot vector offered to approximations of the surface in dir.
    virtual QEL_KnotVector getFitKnotVector(QEL_ParamDirection dir) const = 0;
    /// For each direction, the parameter distance over which the surface moves by tol at the slower
    /// of the two boundary lines of that direction; QEL_2dVector::Unset for an invalid surface.
    virtual QEL_2dVector getViolationTolerance(double tol) const;
    /// Exchanges the u and v parameters in place; whether it did.
    virtual bool swapUV() = 0;
    /// Whether the surface is a NURBS surface in dir itself; default false.
    virtual bool isNurbsLike(QEL_ParamDirection dir) const;
    /// Whether the surface can be converted into NURBS form in dir; default isNurbsLike(dir).
    virtual bool isNurbsConvertible(QEL_ParamDirection dir) const;
    /// The boundary curve of a side; false for a value that names no side.
    virtual bool createIsoCurve(QEL_SurfaceSide side, QEL_Curve3d_ptr& curve) const;
    /// The curve on which parameter dir has the constant value t, parameterised by the other one.
    virtual bool createIsoCurve(QEL_ParamDirection dir, double t, QEL_Curve3d_ptr& curve) const = 0;
    /// The NURBS form of the boundary curve of a side; false for a value that names no side.
    virtual bool createNurbsIsoCurve(QEL_SurfaceSide side, QEL_NurbsCurve3d_ptr& curve) const;
    /// The NURBS form of createIsoCurve's curve.
    virtual bool createNurbsIsoCurve(QEL_ParamDirection dir, double t, QEL_NurbsCurve3d_ptr& curve) const;
    /// An exact or approximating NURBS form of the surface; whether one was made.
    virtual bool createNurbsSurface(QEL_NurbsSurface3d_ptr& surface) const = 0;

    /// The unit normal and its partials up to total order depth, from an evaluation of depth
    /// depth + 1, written in the evaluation layout (N, Nu, Nv, Nuu, ...). False, writing nothing,
    /// when |Su x Sv|^2 is not above 1.490116119385e-8 or an array is null.
    static bool evaluateNormal(const double* derivs, double* normals, std::size_t depth);

protected:
    /// Copying is for the clone of a concrete class; there is no content to copy here.
    ///@{
    QEL_Surface3d(const QEL_Surface3d& other) : QEL_Geometry3d() { *this = other; }
    QEL_Surface3d& operator=(const QEL_Surface3d&) { return *this; }
    ///@}
};
QEL_DECLARE_SMART_POINTER(QEL_Surface3d)
QEL_DECLARE_LIST(QEL_Surface3d_ptr)
QEL_DECLARE_MATRIX(QEL_Surface3d_ptr, ListOfQEL_Surface3d_ptr);
