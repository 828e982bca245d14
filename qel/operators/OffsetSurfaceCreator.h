#pragma once

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/operators/GeoBaseOperator.h"

class QEL_KnotVector;
class QEL_NurbsSurface3d_ptr;
namespace qel_detail {
/// What the fit of the non-trivial method hands on to the mapping of loops and host curves.
struct OffsetSurfaceWork;
} // namespace qel_detail

/// Offsets a NURBS surface, a face on one or a face set on one by a signed distance along the
/// surface normal and returns a NURBS approximation of the exact offset (with the face loops and
/// the host's parameter curves carried over). The trivial method moves the input's control points
/// and keeps its parameterisation; the other fits new knot vectors to the exact offset. Progress
/// codes of a run: 2 missing, invalid or degenerate input or a non-finite offset, 3 not a surface,
/// face or face set, 4 not a NURBS surface, 5 normals that turn across a closed seam or a crease;
/// of the fitting method, with a result: 6 a refinement stopped at a short span or a refused knot,
/// 7 invalid loops deleted, 8 trivial faces of a face set deleted.
class QEL_OffsetSurfaceCreator : public QEL_GeoBaseOperator {
    /// Restores the seams of its own offsets with the same record.
    friend class QEL_VariableOffsetSurfaceCreator;

public:
    QEL_OffsetSurfaceCreator();
    ~QEL_OffsetSurfaceCreator() override;

    /// The input: a NURBS surface, a face or a face set on one (shared, never changed); none by default.
    void setGeometry(QEL_Geometry3d_ptr const& geometry) { m_geometry = geometry; }
    /// Parameter curves of the host on the input surface, carried over to the result (see
    /// getResultCurves); none by default.
    void setCurves(ListOfQEL_Curve2d_ptr const& curves) { m_curves = curves; }
    /// The signed distance along the surface normal; default 0 (the result is a copy).
    ///@{
    void setOffset(double offset) { m_offset = offset; }
    double getOffset() const { return m_offset; }
    ///@}
    /// Whether the control points are moved (true) or new knot vectors are fitted (false, the default).
    ///@{
    void setTrivialMethod(bool trivial) { m_trivialMethod = trivial; }
    bool getTrivialMethod() const { return m_trivialMethod; }
    ///@}
    /// Fitting method: the degree per direction, the input's degree raised or reduced to it
    /// (default 0: the input's degree, raised to the minimum degree when below it; default 0).
    ///@{
    void setFixDegree(size_t u, size_t v)
    {
        m_fixDegree[0] = u;
        m_fixDegree[1] = v;
    }
    void setMinDegree(size_t degree) { m_minDegree = degree; }
    ///@}
    /// Fitting method: the exact number of spans per direction (default 0: as the tolerance needs).
    void setFixNSegments(size_t u, size_t v)
    {
        m_fixNSegments[0] = u;
        m_fixNSegments[1] = v;
    }
    /// Fitting method: the most spans per direction (default 0: up to the limit below).
    void setMaxNSegments(size_t u, size_t v)
    {
        m_maxNSegments[0] = u;
        m_maxNSegments[1] = v;
    }
    /// Fitting method: the most spans per direction when no maximum is set; default 100 each.
    void setLimitNSegments(size_t u, size_t v)
    {
        m_limitNSegments[0] = u;
        m_limitNSegments[1] = v;
    }
    /// The largest angle (radians) between the normals on both sides of a seam or crease that still
    /// counts as the same (progress code 5 above it); default 0.001745329252 (0.1 degree).
    void setMaxAngleTolerance(double tol) { m_maxAngleTolerance = tol; }
    /// Fitting method: a span whose arc length on the offset is below twice this is not split
    /// (progress code 6); default 0, no limit.
    void setShortEdgeTolerance(double tol) { m_shortEdgeTolerance = tol; }
    /// The largest distance of the result from the exact offset; default 0.001. 0 or less: the spans
    /// are not refined by distance.
    ///@{
    void setDeviationTolerance(double tol) { m_deviationTolerance = tol; }
    double getDeviationTolerance() const { return m_deviationTolerance; }
    ///@}
    /// Whether the edges (the outer loops' sides for a face) are also measured against the exact
    /// offset's edges; default true.
    ///@{
    void setEdgeAccuracy(bool accurate) { m_edgeAccuracy = accurate; }
    bool getEdgeAccuracy() const { return m_edgeAccuracy; }
    ///@}
    /// Fitting method on a face or a face set: offset only the outer loops' box of the surface;
    /// default true.
    void setFaceCropping(bool crop) { m_faceCropping = crop; }

    bool run() override;

    /// The result of the last run, of the input's kind (surface, face or face set), and the carried
    /// over host curves; empty before a run and after one that made none.
    ///@{
    QEL_Geometry3d_ptr getResult() const { return m_result; }
    ListOfQEL_Curve2d_ptr getResultCurves() const { return m_resultCurves; }
    ///@}
    /// The largest distance of the result's surface, and of its edges, from the exact offset found
    /// by the last run (0 before any), with its points on the result and on the offset; null
    /// pointers are skipped.
    ///@{
    double getResultSurfaceDeviation(QEL_3dPoint* onResult, QEL_3dPoint* onOffset) const;
    double getResultEdgeDeviation(QEL_3dPoint* onResult, QEL_3dPoint* onOffset) const;
    ///@}

protected:
    /// The two methods behind run, for the variable offset.
    ///@{
    bool runTrivialMethod();
    bool runNonTrivialMethod(bool const* fullRange, QEL_Interval const* ranges);
    ///@}

private:
    /// The C0 seam record and its upkeep (see qel/operators/detail/OffsetSurfaceSeams.h).
    ///@{
    static void determineC0data(QEL_ListOfDouble* c0Parameters, QEL_ListOfDouble* prevKnots,
                                QEL_ListOfDouble* nextKnots, QEL_ListOfSizeType* c0Indices,
                                ListOfQEL_ListOfSizeType* c1Rows, ListOfQEL_ListOfSizeType* g1Rows,
                                QEL_NurbsSurface3d_ptr const& surface);
    static void restoreC0conti(QEL_ListOfDouble const* c0Parameters, QEL_ListOfDouble const* prevKnots,
                               QEL_ListOfDouble const* nextKnots, QEL_ListOfSizeType const* c0Indices,
                               ListOfQEL_ListOfSizeType const* c1Rows, ListOfQEL_ListOfSizeType const* g1Rows,
                               QEL_NurbsSurface3d_ptr& surface);
    static void updateC0indices(QEL_ListOfSizeType* c0Indices, ListOfQEL_ListOfSizeType* c1Rows,
                                ListOfQEL_ListOfSizeType* g1Rows, QEL_ParamDirection direction, size_t knotIndex);
    static void updateC0parameters(QEL_ListOfDouble* c0Parameters, QEL_ListOfDouble* prevKnots,
                                   QEL_ListOfDouble* nextKnots, QEL_ListOfSizeType const* c0Indices,
                                   QEL_KnotVector const* knotVectors);
    ///@}

    bool mapLoopsAndCurves(qel_detail::OffsetSurfaceWork& work);

    bool runZeroOffset();
    bool normalsTurn(QEL_Surface3d_ptr const& surface, bool const* fullRange, QEL_Interval const* ranges) const;
    void copyHostCurves();

    QEL_Geometry3d_ptr m_geometry;
    ListOfQEL_Curve2d_ptr m_curves;
    double m_offset = 0.0;
    bool m_trivialMethod = false;
    size_t m_fixDegree[2] = {0, 0};
    size_t m_minDegree = 0;
    size_t m_fixNSegments[2] = {0, 0};
    size_t m_maxNSegments[2] = {0, 0};
    size_t m_limitNSegments[2] = {100, 100};
    double m_maxAngleTolerance = 0.001745329252;
    double m_shortEdgeTolerance = 0.0;
    double m_deviationTolerance = 0.001;
    bool m_edgeAccuracy = true;
    bool m_faceCropping = true;
    QEL_Geometry3d_ptr m_result;
    ListOfQEL_Curve2d_ptr m_resultCurves;
    double m_surfaceDeviation = 0.0;
    QEL_3dPoint m_surfaceDeviationPointOnOffset;
    QEL_3dPoint m_surfaceDeviationPointOnResult;
    double m_edgeDeviation = 0.0;
    QEL_3dPoint m_edgeDeviationPointOnOffset;
    QEL_3dPoint m_edgeDeviationPointOnResult;
};
