#pragma once

#include <cstddef>

#include "qel/curves/PolylineCurve3d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/math/3dPoint.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/detail/CurveConnectShell.h"
#include "qel/surfacecurves/Strip.h"

QEL_DECLARE_LIST(ListOfQEL_Curve3d_ptr)

namespace qel_detail {
struct Curve3dConnectTraits {
    using Curve = QEL_Curve3d;
    using CurvePtr = QEL_Curve3d_ptr;
    using CurveList = ListOfQEL_Curve3d_ptr;
    using CurveLists = ListOfListOfQEL_Curve3d_ptr;
    using Point = QEL_3dPoint;
    using Vector = QEL_3dVector;
    using PointList = ListOfQEL_3dPoint;
    using VectorList = ListOfQEL_3dVector;
    using Nurbs = QEL_NurbsCurve3d;
    using NurbsPtr = QEL_NurbsCurve3d_ptr;
    using NurbsList = ListOfQEL_NurbsCurve3d_ptr;
    using Polyline = QEL_PolylineCurve3d;
    using PolylinePtr = QEL_PolylineCurve3d_ptr;
    using Normal = QEL_3dVector;
    static constexpr char const* nurbsName = "QEL_NurbsCurve3d";
    static constexpr char const* polylineName = "QEL_PolylineCurve3d";
    static constexpr bool rotateClosedChains = true;

    static double closeness();
    /// A composite strip of strips, a composite surface curve of curves on one surface, else a
    /// composite curve (each replaced by its only segment when every piece merged).
    static CurvePtr connectContainer(CurveList const& chain, bool merging, bool linearPT, double gap,
                                     bool cylinderStrips, QEL_ListOfDouble& joints, QEL_ListOfBool& added);
    /// The strip joins of a closed loop's last and first curves; the joined curve, or empty with
    /// the list unchanged.
    static CurvePtr joinClosure(CurveList& curves, double gap);
    /// Centre, start and unit mean-plane normal of a closed curve (the normal on the side from
    /// which the curve turns counter-clockwise); false, outputs untouched, for an invalid or open
    /// curve.
    static bool eval_mean_plane(CurvePtr const& curve, Point& centre, Point& start, Normal& normal);
    /// Whether a section turns against its predecessor: by the normals when they are nearly
    /// parallel, else by the sides of the step between the centres they point to.
    static bool needsReversal(Point const& prevCentre, Normal const& prevNormal, Point const& centre,
                              Normal const& normal);
    /// The normal of a reversed section.
    static void flip(Normal& normal) { normal = -normal; }
    /// First and second axes of the predecessor's and the section's frames.
    static void frames(Point const& prevCentre, Point const& prevStart, Normal const& prevNormal, Point const& centre,
                       Normal const& normal, Vector& prevU, Vector& prevW, Vector& u, Vector& w);
    /// eval_mean_plane under the name the shell calls.
    static bool meanPlane(CurvePtr const& curve, Point& centre, Point& start, Normal& normal)
    {
        return eval_mean_plane(curve, centre, start, normal);
    }
};
} // namespace qel_detail
extern template class qel_detail::CurveConnectShell<qel_detail::Curve3dConnectTraits>;

/// Joins a loose list of space curves or strips, in any order and orientation, into chains whose
/// neighbours meet within the maximum distance and angle, and each chain into one connected curve:
/// - The last unused input seeds each chain, which grows greedily at both ends; curves are reverted
///   in place to run along it, and a closed chain ends with its seed.
/// - NURBS or polyline chains merge into one curve of their kind (a composite when a member is
///   refused), strips into a composite strip, curves on one surface into a composite surface curve,
///   anything else into a composite curve. The members' domains become their pieces of the
///   connected curve's domain.
/// - On request the connected curves are followed along their contacts into catenas, which are
///   split at kinks sharper than the maximum angle.
/// The caller's curves are changed in place; hand in copies to keep them.
class QEL_Curve3dConnectOperator : public qel_detail::CurveConnectShell<qel_detail::Curve3dConnectTraits> {
    using Shell = qel_detail::CurveConnectShell<qel_detail::Curve3dConnectTraits>;

public:
    QEL_Curve3dConnectOperator() = default;
    ~QEL_Curve3dConnectOperator() override;

    using Shell::getResultCatenaList;
    using Shell::getResultList;
    using Shell::orientCurves;
    using Shell::setInputList;

    /// Whether a composite of strips also gets its cylinder strips; default false.
    void setCylinderStripCreation(bool create) { m_cylinderStripCreation = create; }
    /// The strips as the input list (shared, as the curves).
    void setInputList(ListOfQEL_Strip_ptr const& strips);
    /// As the curve lists, each member as a strip (an empty pointer for a member that is none).
    ///@{
    std::size_t getResultList(ListOfQEL_Strip_ptr& out, std::size_t i) const;
    std::size_t getResultCatenaList(ListOfQEL_Strip_ptr& out, std::size_t i) const;
    ///@}
    /// orientCurves for a list of strips, which are turned and their seams moved in place.
    static void orientCurves(ListOfQEL_Strip_ptr& strips, QEL_ListOfBool& reversed, QEL_ListOfBool& seams,
                             bool seamOption, double seamValue, bool unify, double unifyAngle,
                             QEL_3dPoint const& reference);
};
