#include "qel/fitting/AlignUtils.h"

#include "qel/fitting/detail/CurveAlignment.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"

namespace qel_detail {

// The displacement curve is completed from its fixed ends by the construction utilities, which
// this library does not have yet; until then a non-zero blend factor is refused and the
// control points stay as they were.
bool completeEndDisplacement(QEL_List<QEL_2dVector>&, std::size_t const*, QEL_KnotVector const&) { return false; }
bool completeEndDisplacement(QEL_List<QEL_3dVector>&, std::size_t const*, QEL_KnotVector const&) { return false; }

} // namespace qel_detail

namespace {
using Align2d = qel_detail::CurveAlignment<QEL_2dPoint, QEL_2dVector, QEL_Curve2dPoint, QEL_Line2d, 2>;
using Align3d = qel_detail::CurveAlignment<QEL_3dPoint, QEL_3dVector, QEL_Curve3dPoint, QEL_Plane, 3>;
} // namespace

namespace QEL_AlignUtils {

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

QEL_ALIGN_CURVE_ORDER(alignCurveG2, 2)
QEL_ALIGN_CURVE_ORDER(alignCurveG3, 3)
QEL_ALIGN_CURVE_ORDER(alignCurveG4, 4)

#undef QEL_ALIGN_CURVE_ORDER

} // namespace QEL_AlignUtils
