#pragma once

#include "qel/analysis/AnalysisResultGraphOnCurve.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Plane.h"
#include "qel/operators/GeoBaseOperator.h"

class QEL_Curve3d_ptr;
class QEL_Face_ptr;
class QEL_MeshAdapter_ptr;
class QEL_PolylineCurve3d;
class QEL_Surface3d_ptr;

/// Measures how far a curve, surface or face lies from reference curves, surfaces, faces and
/// meshes. The input is sampled along polylines (the curve, or isolines of the surface or face);
/// every run of samples that finds a foot on a reference becomes one graph record, samples as
/// base points and feet as graph points. Besides the records the operator keeps the smallest and
/// largest accepted distance with their sample points and the sum of the accepted distances.
/// It writes no progress codes.
///
/// Each sample after the first of a run searches from the previous foot, so a measurement costs
/// about one local search per sample. Records take their ids from the process-wide counter, so
/// operators that make records must not run on several threads at once.
class QEL_DeviationOperator : public QEL_GeoBaseOperator {
public:
    QEL_DeviationOperator();
    ~QEL_DeviationOperator() override;

    /// Any kind; kinds other than curve, surface and face are measured as nothing.
    void setInputObject(QEL_Geometry3d_ptr const& object) { m_input = object; }
    /// Appends, null references included (they are skipped when measuring).
    void setReference(QEL_Geometry3d_ptr reference) { m_references.Append(reference); }
    /// Replaces the references by the list (shared entries, null ones skipped when measuring).
    void setReferences(ListOfQEL_Geometry3d_ptr references) { m_references = references; }
    /// Samples per polyline (default 30) and isolines of a surface or face input (default 10);
    /// values <= 0 change nothing.
    ///@{
    void setNumberOfGraphPoints(int n);
    void setNumberOfGraphs(int n);
    ///@}
    /// 0 holds u fixed on each isoline; any other value is taken as 1 (v fixed).
    void setUVDirection(QEL_ParamDirection dir) { m_uvDirection = dir; }
    /// Stored only.
    void setProjectable(bool on) { m_projectable = on; }
    /// closestPoint true (the default) measures by closest points whatever the direction; false
    /// measures along the direction when it is set and not nearly zero.
    void setProjDirection(bool closestPoint, QEL_3dVector direction);
    /// Filters on the sample distance, both off by default: with on, distances below the minimum
    /// or above the maximum are rejected. The bound is taken only with on and a value > 0.0 (a
    /// minimum) or > 1e-5 (a maximum); otherwise the earlier bound stays.
    ///@{
    void setMinDeviation(bool on, double value);
    void setMaxDeviation(bool on, double value);
    ///@}

    /// Releases the earlier records first; true when at least one record resulted.
    bool run() override;

    /// The records are shared, not copied.
    ListOfQEL_AnalysisResultGraphOnCurve_ptr getResult() const { return m_results; }
    /// The smallest and largest accepted distance and their sample points. Always true;
    /// meaningful after a run that returned true.
    bool getMinMax(double& smallest, double& largest, QEL_3dPoint& atSmallest, QEL_3dPoint& atLargest) const;
    /// The sum of the accepted distances of the last run (0 before any run).
    double getDeviationSum() const { return m_sum; }
    /// The stored projectable flag (default false).
    bool getProjectable() const { return m_projectable; }

protected:
    /// Releases the records.
    void clear();
    /// Restarts the running results: sum 0, smallest and largest distance reset.
    void initParameters();
    /// Filters one measured sample and accumulates it; false when rejected (a distance that is
    /// not finite is always rejected, so one bad sample cannot spoil the sum).
    bool takePoint(QEL_3dPoint const& sample, QEL_3dPoint const& foot);

    /// Samplers: each restarts the running results, then measures its sample polylines against
    /// every reference in list order.
    ///@{
    void computeDeviationOfCurveFromObjects(QEL_Curve3d_ptr const& curve);
    void computeDeviationOfSurfaceFromObjects(QEL_Surface3d_ptr const& surface);
    void computeDeviationOfFaceFromObjects(QEL_Face_ptr const& face);
    ///@}

    /// One sample polyline against one reference.
    void computeDeviationOfPolylineFromCurve(ListOfQEL_3dPoint const& samples, QEL_Curve3d_ptr const& curve);
    /// Samples and reference flattened along the direction first; only while measuring along it.
    void computeVectorDeviationOfPolylineFromCurve(ListOfQEL_3dPoint const& samples, QEL_Curve3d_ptr const& curve);
    /// One sample polyline against a surface, a face (feet outside the face end a run, samples
    /// without a foot are skipped) or a mesh: by closest points, or along the direction while
    /// measuring along it. A sample without a foot ends the run against a surface or mesh.
    ///@{
    void computeDeviationOfPolylineFromSurface(ListOfQEL_3dPoint const& samples, QEL_Surface3d_ptr const& surface);
    void computeDeviationOfPolylineFromFace(ListOfQEL_3dPoint const& samples, QEL_Face_ptr const& face);
    void computeDeviationOfPolylineFromMesh(ListOfQEL_3dPoint const& samples, QEL_MeshAdapter_ptr const& mesh);
    ///@}
    /// The orthogonal projections of the points onto the plane.
    ListOfQEL_3dPoint projectPolylineToPlane(ListOfQEL_3dPoint const& points, QEL_Plane plane) const;

private:
    class Run;
    enum FootSearch { FOUND, MISSING, INACTIVE };

    /// Searches each sample's foot (from the previous one's while hasStart) and gathers runs:
    /// a missing foot ends the run unless skipped and drops the start, an inactive one ends it.
    template <class Search>
    void walkSamples(ListOfQEL_3dPoint const& samples, bool skipMissing, Search search);

    bool directional() const;
    /// graph points vertices at equal parameter steps over the whole domain, no refinement.
    bool tessellate(QEL_Curve3d_ptr const& curve, QEL_PolylineCurve3d& polyline) const;
    /// The polyline against every reference, by the kinds a curve input (curveInput) or a
    /// surface or face input is measured against.
    void measureAgainstReferences(ListOfQEL_3dPoint const& samples, bool curveInput);
    /// Against a surface, or against a face's surface restricted to the face when face is set.
    void measureOnSurface(ListOfQEL_3dPoint const& samples, QEL_Surface3d_ptr const& surface,
                          QEL_Face_ptr const* face);
    /// The isolines of the surface one after another: t from the start of its domain in the uv
    /// direction by repeated addition of the step.
    template <class Measure>
    void forEachIsoline(QEL_Surface3d_ptr const& surface, Measure measure);
    /// The uv direction as the isoline routines read it: U, or V for any other value.
    QEL_ParamDirection isoDirection() const;

    QEL_Geometry3d_ptr m_input;
    ListOfQEL_Geometry3d_ptr m_references;
    ListOfQEL_AnalysisResultGraphOnCurve_ptr m_results;
    int m_graphPoints = 30;
    int m_graphs = 10;
    QEL_ParamDirection m_uvDirection = QEL_PARAM_U;
    bool m_projectable = false;
    QEL_3dVector m_direction = QEL_3dVector::Unset;
    bool m_closestPoint = true;
    bool m_minOn = false;
    double m_minDeviation;
    bool m_maxOn = false;
    double m_maxDeviation;
    double m_smallest;
    double m_largest;
    QEL_3dPoint m_atSmallest = QEL_3dPoint::Unset;
    QEL_3dPoint m_atLargest = QEL_3dPoint::Unset;
    double m_sum = 0.0;
};
