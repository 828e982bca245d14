#pragma once

#include <cstddef>

#include "qel/curves/CompositeCurve.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/geometry/Curve2d.h"
#include "qel/math/2dPoint.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/operators/detail/CurveConnectShell.h"
#include "qel/topology/Face.h"

QEL_DECLARE_LIST(QEL_CompositeCurve2d_ptr)

namespace qel_detail {
struct Curve2dConnectTraits {
    using Curve = QEL_Curve2d;
    using CurvePtr = QEL_Curve2d_ptr;
    using CurveList = ListOfQEL_Curve2d_ptr;
    using CurveLists = ListOfListOfQEL_Curve2d_ptr;
    using Point = QEL_2dPoint;
    using Vector = QEL_2dVector;
    using PointList = ListOfQEL_2dPoint;
    using VectorList = ListOfQEL_2dVector;
    using Nurbs = QEL_NurbsCurve2d;
    using NurbsPtr = QEL_NurbsCurve2d_ptr;
    using NurbsList = ListOfQEL_NurbsCurve2d_ptr;
    using Polyline = QEL_PolylineCurve2d;
    using PolylinePtr = QEL_PolylineCurve2d_ptr;
    /// The sense of rotation: +1 counter-clockwise, -1 clockwise.
    using Normal = double;
    /// The class names of the two kinds that merge into one curve of their kind.
    ///@{
    static constexpr char const* nurbsName = "QEL_NurbsCurve2d";
    static constexpr char const* polylineName = "QEL_PolylineCurve2d";
    ///@}
    /// A closed chain keeps the order in which it grew.
    static constexpr bool rotateClosedChains = false;

    static double closeness();
    /// A composite curve, or its only segment when every piece merged.
    static CurvePtr connectContainer(CurveList const& chain, bool merging, bool linearPT, double gap,
                                     bool cylinderStrips, QEL_ListOfDouble& joints, QEL_ListOfBool& added);
    /// Planar curves other than NURBS curves are not joined across a closure.
    static CurvePtr joinClosure(CurveList&, double) { return CurvePtr(); }
    /// Centre, start and sense of rotation of a closed curve; false, outputs untouched, for an
    /// invalid or open curve and one without a valid fit knot vector.
    static bool eval_mean_plane(CurvePtr const& curve, Point& centre, Point& start, Normal& sense);
    /// Whether a section turns against its predecessor.
    static bool needsReversal(Point const&, Normal prevSense, Point const&, Normal sense)
    {
        return prevSense * sense < 0.0;
    }
    /// The sense of a reversed section.
    static void flip(Normal& sense) { sense = -sense; }
    /// One frame for both: from the predecessor's centre to its start, and that turned by the
    /// common sense.
    static void frames(Point const& prevCentre, Point const& prevStart, Normal prevSense, Point const& centre,
                       Normal sense, Vector& prevU, Vector& prevW, Vector& u, Vector& w);
    /// eval_mean_plane under the name the shell calls.
    static bool meanPlane(CurvePtr const& curve, Point& centre, Point& start, Normal& sense)
    {
        return eval_mean_plane(curve, centre, start, sense);
    }
};
} // namespace qel_detail
extern template class qel_detail::CurveConnectShell<qel_detail::Curve2dConnectTraits>;

/// The planar twin of QEL_Curve3dConnectOperator: the same chains, connected curves, catenas and
/// section orientation for curves in the plane, without strips; a closed chain keeps the order in
/// which it grew.
class QEL_Curve2dConnectOperator : public qel_detail::CurveConnectShell<qel_detail::Curve2dConnectTraits> {
public:
    QEL_Curve2dConnectOperator() = default;
    ~QEL_Curve2dConnectOperator() override;
};
