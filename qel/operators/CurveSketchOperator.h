#pragma once

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/math/3dPoint.h"
#include "qel/operators/GeoBaseOperator.h"
#include "qel/utils/CVBlendLaw.h"

class QEL_Line3d;
class QEL_NurbsCurve3d_ptr;
class QEL_PolylineCurve3d;

/// Turns freehand strokes into smooth NURBS curves and edits the set of sketched curves. A run
/// fits one low-degree curve to the stroke, optionally puts it onto the reference objects, merges
/// it into a curve it over-sketches (seen along the selection ray) and snaps its ends to the ends
/// of the other curves; then it appends it, replaces the curve it over-sketched, or replaces the
/// last curve. setCurvesFromTools drags the curves' ends after the host moved shared end points.
/// The curve list is input and result at once: the host's curve objects are changed in place.
/// It writes no progress codes. Over-sketching measures with the deviation operator, whose
/// records take ids from a process-wide counter: such runs must not overlap across threads.
///
/// The host's sequence for a stroke: setInputCurves, setInputPoints, run, getResults. After
/// setInputCurves or setCurvesFromTools a run without new points only empties the points.
class QEL_CurveSketchOperator : public QEL_GeoBaseOperator {
public:
    QEL_CurveSketchOperator();
    ~QEL_CurveSketchOperator() override;

    /// An empty list is ignored; otherwise the points are copied and both mode flags cleared.
    void setInputPoints(ListOfQEL_3dPoint const& points);
    /// The curves are shared; the next run without new points does nothing.
    void setInputCurves(ListOfQEL_Curve3d_ptr const& curves);
    /// The surfaces and meshes the stroke is put onto while projecting (shared; default none).
    void setReferenceObjects(ListOfQEL_Geometry3d_ptr const& references) { m_references = references; }
    /// Put the stroke onto the reference objects (default false).
    void setProjectOnReference(bool project) { m_project = project; }
    /// true (the default) appends the curve or replaces the one it over-sketches; false replaces
    /// the last curve.
    void setNewCurve(bool newCurve) { m_newCurve = newCurve; }
    /// The degree of the fitted curve (default 3; strokes of fewer than 3 points give degree 1).
    /// Degrees outside 1 to 32 are ignored.
    void setMaxDegree(int degree);
    /// 1 linear (the default), 2 and 3 quadratic; any other value moves only the dragged control
    /// point.
    void setBlendLaw(int type) { m_law.setBlendLawType(static_cast<QEL_CVBlendLaw::BlendLawType>(type)); }
    /// The viewing direction; while unset a stroke never over-sketches a curve.
    void setSelRayVector(QEL_3dVector const& ray) { m_ray = ray; }
    /// Snap the ends to other curves' ends, merge a stroke into a curve it over-sketches (both off
    /// by default); the distance (default 5) is the snap radius and the band within which a
    /// stroke lies on a curve.
    void setSnapOptions(bool snap, bool overSketch, double distance)
    {
        m_snap = snap;
        m_overSketch = overSketch;
        m_snapDistance = distance;
    }

    /// Moves the curves' ends onto the shared end points (as getCurveEndPoints lays them out)
    /// after the host moved the points named by the tools. Index entries that are missing,
    /// negative or beyond the points count as no index, and so do tools beyond the points.
    void setCurvesFromTools(QEL_ListOfInt const& tools, ListOfQEL_3dPoint& points, QEL_ListOfInt& starts,
                            QEL_ListOfInt& ends);
    /// The distinct end points of the curves (all of them, or all but the last) and for each
    /// curve the index of its start and end point; -1 for an empty curve or an unset end.
    void getCurveEndPoints(bool allCurves, ListOfQEL_3dPoint& points, QEL_ListOfInt& starts,
                           QEL_ListOfInt& ends) const;

    /// False when no curve can be fitted to the stroke (the curve list is then unchanged).
    bool run() override;

    /// The curve list, shared: the input curves with the run's changes.
    ListOfQEL_Curve3d_ptr getResults() const { return m_curves; }

protected:
    /// Initial edges of the tessellations that over-sketching compares.
    static const int QEL_SKETCH_POINT_TESS = 20;
    /// The index that names no curve or point.
    static constexpr std::size_t NO_INDEX = static_cast<std::size_t>(-2);
    /// The closest-curve answer when there are no curves.
    static constexpr std::size_t NO_CURVES = static_cast<std::size_t>(-1);

    /// One smoothed span of the degree through the points, ends kept; empty when none fits.
    QEL_NurbsCurve3d_ptr ApproxCurveFromPointList(int degree, ListOfQEL_3dPoint const& points) const;
    /// Onto all reference objects when projecting; the curve stays when that fails.
    void ProjectCurve(QEL_NurbsCurve3d_ptr& curve) const;
    /// Onto the first reference object (a surface or a mesh) when projecting.
    void ProjectPoint(QEL_3dPoint& point) const;
    /// Merges the sketch into the curve it over-sketches and returns that curve's index, or
    /// NO_INDEX (the sketch then stays).
    std::size_t OverSketch(QEL_NurbsCurve3d_ptr& sketch) const;
    /// Drags the sketch's ends onto end points of the curves within the snap distance.
    bool SnapCurve(QEL_NurbsCurve3d_ptr& sketch) const;
    /// The nearest end of the curves outside the affected ones, when within the snap distance.
    bool SnapPoint(QEL_ListOfSizeType const& affected, QEL_3dPoint& point) const;
    /// The curve with the smallest deviation from the sketch; NO_CURVES without curves, NO_INDEX
    /// when none can be measured.
    std::size_t getClosestCurve(QEL_NurbsCurve3d_ptr const& sketch) const;

    /// The nearest of the points (the first on ties) with its distance; NO_INDEX and the largest
    /// double for no points.
    static std::size_t closestPoint(QEL_3dPoint const& point, ListOfQEL_3dPoint const& points, double& distance);
    /// The polyline vertex nearest to the line, with its foot on the line; NO_INDEX when none.
    static std::size_t closestLinePoint(QEL_Line3d const& line, QEL_PolylineCurve3d const& polyline,
                                        QEL_3dPoint& foot);
    /// The sketch moved along the view to the curve's depth, then spliced as below.
    static bool combinePolylines(QEL_PolylineCurve3d const& curve, QEL_PolylineCurve3d const& sketch,
                                 QEL_3dVector const& view, double tolerance, QEL_PolylineCurve3d& result);
    /// The sketch put in place of the stretch of the curve between the vertices nearest to its
    /// ends (reversed first when drawn against the curve); false unless at least two of its
    /// start, middle and end lie within the tolerance of curve vertices.
    static bool combinePolylines(QEL_PolylineCurve3d const& curve, QEL_PolylineCurve3d const& sketch, double tolerance,
                                 QEL_PolylineCurve3d& result);
    /// For each tool in order the curves (below count) starting there, then those ending there.
    static void getAffectedCurves(QEL_ListOfInt const& tools, QEL_ListOfInt const& starts, QEL_ListOfInt const& ends,
                                  std::size_t count, QEL_ListOfSizeType& affected);

private:
    /// Finite and set.
    static bool usablePoint(QEL_3dPoint const& p);
    /// A curve whose control points are all usable.
    static bool usableCurve(QEL_NurbsCurve3d_ptr const& curve);
    /// Drags a control point by the blend law in place; a drag that would leave control points
    /// that are not finite (far targets overflow) is undone.
    bool dragControlPoint(QEL_NurbsCurve3d_ptr& curve, std::size_t control, QEL_3dPoint const& target) const;
    /// The curve's end index from the list, or NO_INDEX when it names no point.
    static std::size_t pointIndex(QEL_ListOfInt const& indices, std::size_t curve, std::size_t pointCount);
    /// Drags control point `control` of the curve onto the shared point at `index`.
    void moveEnd(QEL_NurbsCurve3d_ptr& curve, std::size_t control, std::size_t index, ListOfQEL_3dPoint const& points,
                 QEL_ListOfInt const& tools, QEL_ListOfSizeType const& affected) const;

    bool m_newCurve = true;
    int m_maxDegree = 3;
    QEL_CVBlendLaw m_law;
    QEL_3dVector m_ray = QEL_3dVector::Unset;
    bool m_snap = false;
    bool m_overSketch = false;
    double m_snapDistance = 5.0;
    ListOfQEL_3dPoint m_points;
    ListOfQEL_Curve3d_ptr m_curves;
    bool m_fromTools = false;
    bool m_curvesGiven = false;
    bool m_project = false;
    ListOfQEL_Geometry3d_ptr m_references;
};
