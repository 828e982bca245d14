/*
 * Offers curve alignment of orders 0 to 4 for 2d and 3d control points by forwarding each overload
 * to one of two CurveAlignment instantiations, with lines as targets in 2d and planes in 3d.
 * Orders 0 and 1 have functions of their own, while 2 to 4 share gk and pass the order as an
 * argument. The code also defines completeEndDisplacement, which spreads the displacement of moved
 * end points over the other control points through a temporary curve.
 */
#include "qel/fitting/AlignUtils.h"

#include "qel/fitting/detail/CurveAlignment.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/ConstructionUtils.h"

#include <new>

namespace {

// The displacements as the control points of a polynomial curve on the knot vector, completed
// from its moved ends by the construction utilities and read back.
template <class Curve, class CurvePtr, class V>
bool completeDisplacementCurve(QEL_List<V>& delta, std::size_t const* m, QEL_KnotVector const& knots)
{
    // delta is both input and output, with one entry per control point. It is rewritten only after
    // the completion has succeeded, so a false result leaves the caller's displacements as they
    // were.
    const std::size_t n = delta.size();
    if (knots.getControlPointCount() != n)
        return false;
    CurvePtr curve;
    curve.Create(new (std::nothrow) Curve(knots, false));
    // The nothrow allocation reports exhausted memory as a null pointer, which becomes a plain
    // false here.
    if (curve.IsNull() || !curve->isValid())
        return false;
    // core refers into the object that curve owns. The completion must therefore work on that same
    // object, because the result is read back through core.
    QEL_NurbsCurveBase& core = curve->base();
    const std::size_t dimension = core.getDimension();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t c = 0; c < dimension; ++c)
            core.getCP(i)[c] = delta[i][c];
    // The loop above wrote straight into the control point storage, so derivatives cached before
    // it would no longer match.
    core.resetDerivativeCache();
    if (!QEL_ConstructionUtils::completeCurve(curve, m, true))
        return false;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t c = 0; c < dimension; ++c)
            delta[i][c] = core.getCP(i)[c];
    return true;
}

} // namespace

namespace qel_detail {

// The element type of the list selects the 2d or 3d version, and the template itself stays private
// to this source.
bool completeEndDisplacement(QEL_List<QEL_2dVector>& delta, std::size_t const* m, QEL_KnotVector const& knots)
{
    return completeDisplacementCurve<QEL_NurbsCurve2d, QEL_NurbsCurve2d_ptr>(delta, m, knots);
}
bool completeEndDisplacement(QEL_List<QEL_3dVector>& delta, std::size_t const* m, QEL_KnotVector const& knots)
{
    return completeDisplacementCurve<QEL_NurbsCurve3d, QEL_NurbsCurve3d_ptr>(delta, m, knots);
}

} // namespace qel_detail

namespace {
using Align2d = qel_detail::CurveAlignment<QEL_2dPoint, QEL_2dVector, QEL_Curve2dPoint, QEL_Line2d, 2>;
using Align3d = qel_detail::CurveAlignment<QEL_3dPoint, QEL_3dVector, QEL_Curve3dPoint, QEL_Plane, 3>;
} // namespace

namespace QEL_AlignUtils {

// The weight list is unnamed and not passed on. It keeps the signature in line with the higher
// orders.
bool alignCurveG0(ListOfQEL_2dPoint& points, QEL_ListOfDouble const&, QEL_KnotVector const& knots,
                  QEL_Curve2dPoint const* const targets, QEL_Line2d const** const planes, double blend)
{
    return Align2d::g0(points, knots, targets, planes, blend);
}
bool alignCurveG0(ListOfQEL_3dPoint& points, QEL_ListOfDouble const&, QEL_KnotVector const& knots,
                  QEL_Curve3dPoint const* const targets, QEL_Plane const** const planes, double blend)
{
    return Align3d::g0(points, knots, targets, planes, blend);
}

// In getG1Coefficients the weights enter as the factor w1 / w0 on P1 - P0. Positive weights thus
// change the length of the first derivative but not its direction, and the list is not passed on
// here either.
bool alignCurveG1(ListOfQEL_2dPoint& points, QEL_ListOfDouble const&, QEL_KnotVector const& knots,
                  QEL_Curve2dPoint const* const targets, QEL_Line2d const** const planes, double blend,
                  double const* const scales)
{
    return Align2d::g1(points, knots, targets, planes, blend, scales);
}
bool alignCurveG1(ListOfQEL_3dPoint& points, QEL_ListOfDouble const&, QEL_KnotVector const& knots,
                  QEL_Curve3dPoint const* const targets, QEL_Plane const** const planes, double blend,
                  double const* const scales)
{
    return Align3d::g1(points, knots, targets, planes, blend, scales);
}

// From order 2 on, different weight ratios multiply different control point differences, so the
// weights do affect direction and go to gk. One expansion defines the 2d and the 3d overload
// together, which keeps their signatures alike.
#define QEL_ALIGN_CURVE_ORDER(NAME, ORDER)                                                                       \
    bool NAME(ListOfQEL_2dPoint& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots,         \
              QEL_Curve2dPoint const* const targets, QEL_Line2d const** const planes, double blend,            \
              double const* const scales)                                                                      \
    {                                                                                                          \
        return Align2d::gk(ORDER, points, weights, knots, targets, planes, blend, scales);                     \
    }                                                                                                          \
    bool NAME(ListOfQEL_3dPoint& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots,         \
              QEL_Curve3dPoint const* const targets, QEL_Plane const** const planes, double blend,             \
              double const* const scales)                                                                      \
    {                                                                                                          \
        return Align3d::gk(ORDER, points, weights, knots, targets, planes, blend, scales);                     \
    }

// The second argument alone sets the order; the digit in the name has no effect on it.
QEL_ALIGN_CURVE_ORDER(alignCurveG2, 2)
QEL_ALIGN_CURVE_ORDER(alignCurveG3, 3)
QEL_ALIGN_CURVE_ORDER(alignCurveG4, 4)

#undef QEL_ALIGN_CURVE_ORDER

} // namespace QEL_AlignUtils
