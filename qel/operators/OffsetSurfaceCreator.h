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
// What the fit of the non-trivial method hands on to the mapping of loops and host curves.
struct OffsetSurfaceWork;
} // namespace qel_detail

// Offsets a NURBS surface, a face on one or a face set on one by a signed distance along the
// surface normal and returns a NURBS approximation of the exact offset (with the face loops and
// the host's parameter curves carried over). The trivial method moves the input's control points
// and keeps its parameterisation; the other fits new knot vectors to the exact offset. Progress
// codes of a run: 2 missing, invalid or degenerate input or a non-finite offset, 3 not a surface,
// face or face set, 4 not a NURBS surface, 5 normals that turn across a closed seam or a crease;
// of the fitting method, with a result: 6 a refinement stopped at a short span or a refused knot,
// 7 invalid loops deleted, 8 trivial faces of a face set deleted.
class QEL_OffsetSurfaceCreator : public QEL_GeoBaseOperator {
    // Restores the seams of its own offsets with the same record.
    friend class QEL_VariableOffsetSurfaceCreator;

public:
    QEL_OffsetSurfaceCreator();
    ~QEL_OffsetSurfaceCreator() override;

    void setGeometry(QEL_Geometry3d_ptr const& geometry) { m_geometry = geometry; }
    void setCurves(ListOfQEL_Curve2d_ptr const& curves) { m_curves = curves; }
    void setOffset(double offset) { m_offset = offset; }
    double getOffset() const { return m_offset; }
    void setTrivialMethod(bool trivial) { m_trivialMethod = trivial; }
    bool getTrivialMethod() const { return m_trivialMethod; }
    void setFixDegree(size_t u, size_t v)
    {
        m_fixDegree[0] = u;
        m_fixDegree[1] = v;
    }
    void setMinDegree(size_t degree) { m_minDegree = degree; }
    void setFixNSegments(size_t u, size_t v)
    {
        m_fixNSegments[0] = u;
        m_fixNSegments[1] = v;
    }
    void setMaxNSegments(size_t u, size_t v)
    {
        m_maxNSegments[0] = u;
        m_maxNSegments[1] = v;
    }
    void setLimitNSegments(size_t u, size_t v)
    {
        m_limitNSegments[0] = u;
        m_limitNSegments[1] = v;
    }
    void setMaxAngleTolerance(double tol) { m_maxAngleTolerance = tol; }
    void setShortEdgeTolerance(double tol) { m_shortEdgeTolerance = tol; }
    void setDeviationTolerance(double tol) { m_deviationTolerance = tol; }
    double getDeviationTolerance() const { return m_deviationTolerance; }
    void setEdgeAccuracy(bool accurate) { m_edgeAccuracy = accurate; }
    bool getEdgeAccuracy() const { return m_edgeAccuracy; }
    void setFaceCropping(bool crop) { m_faceCropping = crop; }

    bool run() override;

    QEL_Geometry3d_ptr getResult() const { return m_result; }
    ListOfQEL_Curve2d_ptr getResultCurves() const { return m_resultCurves; }
    // Null pointers are skipped.
    double getResultSurfaceDeviation(QEL_3dPoint* onResult, QEL_3dPoint* onOffset) const;
    double getResultEdgeDeviation(QEL_3dPoint* onResult, QEL_3dPoint* onOffset) const;

protected:
    bool runTrivialMethod();
    bool runNonTrivialMethod(bool const* fullRange, QEL_Interval const* ranges);

private:
    // The C0 seam record and its upkeep (see qel/operators/detail/OffsetSurfaceSeams.h).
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
