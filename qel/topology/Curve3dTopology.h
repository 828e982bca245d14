#pragma once

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"

class QEL_Curve3dTopology_ptr;

namespace qel_detail {
struct Curve3dTopologyAccess;
}

/// Rows of joined curve ends: index 0 one side, 1 the other.
class QEL_Curve3dTopologyNeighborhoodInfo {
public:
    /// Empty rows with room for n.
    ///@{
    explicit QEL_Curve3dTopologyNeighborhoodInfo(size_t n = 10);
    virtual ~QEL_Curve3dTopologyNeighborhoodInfo();
    ///@}

    /// Null arrays append nothing.
    ///@{
    void Append(size_t const* units, double const* parameters, int const& conti);
    void RemoveAll();
    void RemovePosition(size_t i);
    void resize(size_t n);
    size_t size() const { return contis.size(); }
    ///@}

    /// Per row and side the unit (curve) and the parameter of the joined end; per row the continuity.
    ///@{
    QEL_ListOfSizeType unitIndices[2];
    QEL_ListOfDouble parameters[2];
    QEL_ListOfInt contis;
    ///@}
};

/// A network of space curves: which ends coincide, where a curve ends on the inside of another and
/// with which continuity the curves join there. Curves are shared with the caller and reshaped in
/// place by computeTopology; units, edges and vertices are plain records linked by raw pointers
/// and owned by the topology.
class QEL_Curve3dTopology : public QEL_Geometry3d {
    QEL_DECLARE_CLASS(QEL_Curve3dTopology, QEL_Geometry3d)
    friend struct qel_detail::Curve3dTopologyAccess;

    class TopoUnit;
    class TopoEdge;
    class TopoVertex;
    QEL_LIST_CLASS(ListOfTopoUnitPtr, TopoUnit*)
    QEL_LIST_CLASS(ListOfTopoEdgePtr, TopoEdge*)
    QEL_LIST_CLASS(ListOfTopoVertexPtr, TopoVertex*)

    /// One curve; its edges tile the curve's domain in order.
    class TopoUnit {
    public:
        /// A unit of the curve (shared), without edges.
        ///@{
        explicit TopoUnit(QEL_Curve3d_ptr const& c);
        virtual ~TopoUnit();
        ///@}

        /// The edges in domain order, the curve, the continuity across a closed curve's seam (-1 none),
        /// and whether the unit is a master or a dependent.
        ///@{
        ListOfTopoEdgePtr edges;
        QEL_Curve3d_ptr curve;
        int seamConti = -1;
        bool isMaster = true;
        bool isDependent = false;
        ///@}
    };

    /// Parallel entries: the edge and which of its ends (0 start, 1 end) meets here.
    class TopoVertex {
    public:
        TopoVertex() = default;
        virtual ~TopoVertex();

        ListOfTopoEdgePtr edges;
        QEL_ListOfInt ends;
        QEL_3dPoint position = QEL_3dPoint(0.0, 0.0, 0.0);
    };

    class TopoEdge {
    public:
        /// An edge of the unit, linked to nothing.
        ///@{
        explicit TopoEdge(TopoUnit* owner);
        virtual ~TopoEdge();
        ///@}

        TopoUnit* unit;
        TopoEdge* neighbours[2] = {nullptr, nullptr};
        /// Which end of the neighbour meets this end (-1 none): an edge can meet another at
        /// both of its ends in one vertex.
        ///@{
        int neighbourEnds[2] = {-1, -1};
        TopoVertex* vertices[2] = {nullptr, nullptr};
        QEL_Interval interval;
        int fixConti[2] = {-1, -1};
        int conti[2] = {-1, -1};
        QEL_Curve3dPoint endCurvePoints[2];
        QEL_Curve3dPoint targetPoints[2];
        int keptConti[2] = {-1, -1};
        ///@}
    };

    QEL_Curve3dTopology();
    /// Copies rebuild every record with the same links and tolerances; a deep copy (and assignment)
    /// clones the curves too, else they are shared.
    ///@{
    QEL_Curve3dTopology(QEL_Curve3dTopology const& other, bool deep = true);
    QEL_Curve3dTopology& operator=(QEL_Curve3dTopology const& other);
    ~QEL_Curve3dTopology() override;
    ///@}

    /// At least one unit.
    ///@{
    bool isValid() const override;
    QEL_Geometry_ptr clone() const override;
    ///@}
    /// The union of the curves' boxes; false without units or at the first curve that fails.
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    /// Transforms the curves only; vertex positions and edge end points stay.
    ///@{
    bool transform(QEL_Transformation3d const& trafo) override;
    virtual QEL_Geometry_ptr cloneSmart() const;
    ///@}

    /// G0 to G4 limits; false, nothing changed, when all five equal the stored values.
    ///@{
    bool setTolerances(double g0, double g1, double g2, double g3, double g4);
    double getGapTolerance() const { return m_gapTolerance; }
    ///@}
    /// 1 plus the leading positive tolerances among G2 to G4.
    int getEvaluationDepth() const;

    /// Building. setCurves empties the topology first and keeps the curves added before a failure.
    bool setCurves(ListOfQEL_Curve3d_ptr const& curves);
    /// False for a missing or invalid curve.
    bool addCurve(QEL_Curve3d_ptr const& curve);
    /// Detaches and merges every unit, then joins and splits again from the geometry.
    void evaluateTopology();
    /// Merges coincident free ends and splits curves at the free ends lying on them.
    ///@{
    void updateTopology();
    void getCurves(ListOfQEL_Curve3d_ptr& curves) const;
    size_t getCurveCount() const { return m_units.size(); }
    ///@}

    /// Continuity.
    ///@{
    void setConti(int conti);
    void setFixConti(int conti);
    void updateFixConti(int conti);
    void updateAutoConti();
    void evaluateAutoConti();
    void setMasters();
    ///@}
    /// Empty: every unit; otherwise the units holding one of these curve objects.
    ///@{
    void setMasters(ListOfQEL_Curve3d_ptr const& curves);
    void resetMasters();
    ///@}

    /// Queries; append keeps what the lists hold.
    ///@{
    void getBorderInfo(ListOfQEL_3dPoint& points, QEL_ListOfInt& contis, bool append) const;
    void getNeighborhoodInfo(ListOfQEL_3dPoint& points, QEL_ListOfInt& contis, bool append) const;
    void getNeighborhoodInfo(QEL_Curve3dTopologyNeighborhoodInfo& info) const;
    ///@}

    /// Editing; false leaves the topology as it was.
    ///@{
    bool removeCurve(QEL_Curve3d_ptr const& curve);
    bool replaceCurve(QEL_Curve3d_ptr const& oldCurve, QEL_Curve3d_ptr const& newCurve);
    ///@}

    /// Moves the dependent curves so that junctions and fixed free ends regain the continuity
    /// they had, up to conti (0 to 4), with the curve alignment operator's blend factor.
    void computeTopology(int conti, double blend, bool keepConti);

private:
    void reset();
    void copy(QEL_Curve3dTopology const& other, bool deep);
    bool isClosedUnit(TopoUnit const* unit) const;
    int seamContinuityOf(QEL_Curve3d_ptr const& curve) const;
    bool splitEdge(TopoEdge* e, TopoVertex* v, double t);
    bool disconnectUnit(size_t i);
    bool removeUnit(size_t i);
    void removeVertex(TopoVertex* v);
    QEL_3dPoint endPoint(TopoEdge const* e, int end) const;
    /// Cuts the link at an end on both sides; joins two ends, cutting their earlier links.
    ///@{
    static void unlinkEnd(TopoEdge* e, int end);
    static void linkEnds(TopoEdge* a, int ka, TopoEdge* b, int kb);
    ///@}

    void computeConti(bool keep);
    int ladder(QEL_Curve3dPoint const& p, QEL_Curve3dPoint const& q, int level) const;
    /// Whether the end's neighbour lies across a split point inside its curve.
    ///@{
    bool isInnerSplit(TopoEdge const* e, int end) const;
    bool isJoinedForReport(TopoEdge const* e, int end) const;
    ///@}

    void collectTouchedEdges(int conti);
    bool isTouchedEdge(TopoEdge const* e, int conti) const;
    void computeVertices();
    void computeVertexPosition(TopoVertex* v) const;
    void computeEdges();
    void computeEdgeTargets(TopoEdge* e) const;
    void computeCurveEndPoints(int conti);
    void computeCurves(double blend);
    void snapToSplitPoints();

    double m_gapTolerance = 0.0;
    double m_g1Tolerance = 0.0;
    double m_g2Tolerance = 0.0;
    double m_g3Tolerance = 0.0;
    double m_g4Tolerance = 0.0;
    ListOfTopoUnitPtr m_units;
    ListOfTopoVertexPtr m_vertices;
    ListOfTopoEdgePtr m_edges;
    ListOfTopoVertexPtr m_touchedVertices;
    ListOfTopoEdgePtr m_touchedEdges;
};
QEL_EXTERN_LIST(QEL_Curve3dTopology::TopoUnit*)
QEL_EXTERN_LIST(QEL_Curve3dTopology::TopoEdge*)
QEL_EXTERN_LIST(QEL_Curve3dTopology::TopoVertex*)
QEL_DECLARE_SMART_POINTER(QEL_Curve3dTopology)
