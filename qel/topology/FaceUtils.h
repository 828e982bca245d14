#pragma once

#include <cstddef>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/foundation/ListOfBool.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/MatrixOfNumbers.h"
#include "qel/geometry/Curve2d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/Interval.h"
#include "qel/topology/Face.h"
#include "qel/topology/MultiFace.h"
#include "qel/topology/detail/LoopIntersectionRecords.h"

class QEL_CurveTesselationParameter;
class QEL_NurbsCurve2d_ptr;

namespace qel_detail {
struct FaceUtilsAccess;
}

/// Static services over trimmed faces: cutting a face by a curve of its parameter plane, the
/// loop that keeps a parameter point off a face, the activity of parameter points on faces and
/// face sets, and the repair of trim chains that run across the seam of a closed domain.
class QEL_FaceUtils {
public:
    /// The excluding-loop index of a point on the face.
    static constexpr std::size_t ON_FACE = static_cast<std::size_t>(-3);
    /// Undecided: a loop could not be tessellated or its winding test failed.
    static constexpr std::size_t UNDECIDED = static_cast<std::size_t>(-2);

    /// Cuts the face by the curve; the pick point chooses the region that is cut away. The
    /// resulting faces are appended to result (emptied first when clearResult). The input face
    /// and curve never change. The double is not used. False, result as it was, for a missing or
    /// invalid face or curve, a pick point outside the surface's domain, a curve without a NURBS
    /// form, crossings with the loops that do not pair up or a failed loop merge.
    static bool addTrim(QEL_Face_ptr const& face, QEL_Curve2d_ptr const& curve, QEL_2dPoint const& pick,
                        ListOfQEL_Face_ptr& result, bool clearResult, double);

    /// ON_FACE inside the face; 0 outside the outer loop, outside the widened domain or on the
    /// outer loop; L inside or on inner loop L; UNDECIDED. onLoop tells the point lies on the
    /// loop named. Each loop is tessellated at most once per call, only when a point needs it.
    /// The tolerance is clamped to [1.5e-8, 0.01], 0, negative and NaN giving 1e-5. UNDECIDED (onLoop
    /// false) also for a face or surface that is missing or not valid.
    static std::size_t getExcludingLoopIndex(QEL_Face_ptr const& face, QEL_2dPoint const& point, bool& onLoop,
                                             double tolerance);
    /// The same for each point, into lists of the points' length; false, the lists untouched, for
    /// no points or a face or surface that is missing or not valid.
    static bool getExcludingLoopIndex(QEL_Face_ptr const& face, ListOfQEL_2dPoint const& points,
                                      QEL_ListOfSizeType& indices, QEL_ListOfBool& onLoop, double tolerance);
    /// Entry (i, j) for the point (us[i], vs[j]); false, the matrices untouched, for an empty list
    /// or where the list form fails.
    static bool getExcludingLoopIndex(QEL_Face_ptr const& face, QEL_ListOfDouble const& us,
                                      QEL_ListOfDouble const& vs, QEL_MatrixOfSizeType& indices,
                                      QEL_MatrixOfBool& onLoop, double tolerance);

    /// Active: on the face, or on a loop while the boundary is not excluded. False also where the
    /// excluding loop is undecided.
    static bool isActiveParameter(QEL_Face_ptr const& face, QEL_2dPoint const& point, bool excludeBoundary,
                                  double tolerance);
    /// Whether each point (or each grid point (us[i], vs[j])) is active; false, the output
    /// untouched, where getExcludingLoopIndex fails.
    ///@{
    static bool isActiveParameter(QEL_Face_ptr const& face, ListOfQEL_2dPoint const& points,
                                  QEL_ListOfBool& active, bool excludeBoundary, double tolerance);
    static bool isActiveParameter(QEL_Face_ptr const& face, QEL_ListOfDouble const& us, QEL_ListOfDouble const& vs,
                                  QEL_MatrixOfBool& active, bool excludeBoundary, double tolerance);
    ///@}
    /// Active for some face of the set; false without faces.
    static bool isActiveParameter(QEL_MultiFace_ptr const& faces, QEL_2dPoint const& point, bool excludeBoundary,
                                  double tolerance);
    /// Entry (i, j) whether (us[i], vs[j]) is active for some face of the set; true when at least
    /// one face could be queried.
    static bool isActiveParameter(QEL_MultiFace_ptr const& faces, QEL_ListOfDouble const& us,
                                  QEL_ListOfDouble const& vs, QEL_MatrixOfBool& active, bool excludeBoundary,
                                  double tolerance);

    /// Moves the curves of a chain that runs across the seam of a closed direction by one period
    /// and reorders them (splitting the curve on the seam) so that the chain lies in the domain.
    /// Index 0 of each array is u, 1 is v. Each rotation goes at most once through the list.
    static void repairSeamCrossing(ListOfQEL_Curve2d_ptr& curves, bool const closed[2], QEL_Interval const domain[2],
                                   double const tolerance[2]);

private:
    friend struct qel_detail::FaceUtilsAccess;
    QEL_FaceUtils() = delete;

    static bool updateOuterRegion(QEL_Face_ptr const& face, QEL_Curve2d_ptr const& curve, QEL_2dPoint const& pick,
                                  QEL_LoopIntersectionRegistry_ptr const& registry, ListOfQEL_Face_ptr& faces,
                                  ListOfQEL_LoopIntersectionRegistry_ptr& registries, bool clearLists);
    static bool mergeLoops(QEL_Face_ptr const& face, QEL_LoopIntersectionRegistry_ptr const& registry,
                           QEL_2dPoint const& pick, ListOfQEL_Face_ptr& out, bool clearOut);

    /// A face in the middle of a cut: its surface and loops valid, while loops may still cross or
    /// lie outside the outer loop (state bits 4 and 8).
    static bool isReadable(QEL_Face_ptr const& face);
    /// Positions on a loop are (trim index, trim parameter); parameters are those of the trims'
    /// real trim curves, read in loop direction on reverted trims.
    ///@{
    static void computeLoopIntersections(QEL_Face_ptr const& face, QEL_NurbsCurve2d_ptr const& curve,
                                         QEL_LoopIntersectionRegistry_ptr& out);
    static bool computeLoopSector(QEL_Face_ptr const& face, std::size_t loop, std::size_t trimA, double paramA,
                                  std::size_t trimB, double paramB, ListOfQEL_Curve2d_ptr& out, bool clearOut,
                                  bool& forward, std::size_t trimC, double paramC);
    ///@}
    /// The loop of the event is its current one in the registry.
    static std::size_t findNextEntry(QEL_Face_ptr const& face, QEL_LoopIntersectionRegistry_ptr const& registry,
                                     std::size_t event, bool sequential);
    /// Whether a point just left of the closed curve lies outside its polyline (the curve runs
    /// clockwise); false for an input that is missing or not valid.
    static bool needsReversion(QEL_Curve2d_ptr const& closedCurve, QEL_PolylineCurve2d_ptr const& itsPolyline);
    /// Deletes the inner loops without events that start outside the boundary; how many went.
    static int removeExternalLoops(QEL_Face_ptr& face, QEL_PolylineCurve2d_ptr const& boundary,
                                   QEL_LoopIntersectionRegistry_ptr& registry);
    /// One polyline of the curves' tessellations in order; false when a curve fails or does not
    /// start where the previous one ends.
    static bool tesselateCurves(ListOfQEL_Curve2d_ptr const& curves, QEL_CurveTesselationParameter const& parameter,
                                QEL_PolylineCurve2d_ptr& out, double joinTolerance);
    /// One polyline of the loop's trims in loop order, their caches used where present; false for
    /// a loop that is missing or not valid or a trim that fails.
    static bool tesselateLoop(QEL_FaceLoop_ptr const& loop, QEL_PolylineCurve2d_ptr& out,
                              QEL_CurveTesselationParameter const* parameter);
};
