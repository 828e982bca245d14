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
    /// Rows with room for n (default 10).
    explicit QEL_Curve3dTopologyNeighborhoodInfo(size_t n = 10);
    /// Frees the rows.
    virtual ~QEL_Curve3dTopologyNeighborhoodInfo();

    /// Appends a row from two units, two parameters (one per side) and the continuity; null arrays
    /// append nothing.
    void Append(size_t const* units, double const* parameters, int const& conti);
    /// Removes every row.
    void RemoveAll();
    /// Removes row i; nothing for an index at or above the count.
    void RemovePosition(size_t i);
    /// Sets the number of rows to n.
    void resize(size_t n);
    /// The number of rows.
    size_t size() const { return contis.size(); }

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
        explicit TopoUnit(QEL_Curve3d_ptr const& c);
        /// Frees the record; the edges are owned by the topology.
        virtual ~TopoUnit();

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

        /// The edges that meet here.
        ListOfTopoEdgePtr edges;
        /// Per entry of edges, which of its ends meets here (0 start, 1 end).
        QEL_ListOfInt ends;
        /// Where computeTopology moves the ends: the one fixed end, else the mean of two joined
        /// ends, else the mean of all or of the fixed ones; the origin until then.
        QEL_3dPoint position = QEL_3dPoint(0.0, 0.0, 0.0);
    };

    /// A piece of a unit's domain between two vertices: a whole curve, or a part of it between the
    /// split points where other curves end on it.
    class TopoEdge {
    public:
        /// An edge of the unit, linked to nothing.
        explicit TopoEdge(TopoUnit* owner);
        /// Frees the record; the vertices are owned by the topology.
        virtual ~TopoEdge();

        /// The unit (curve) the edge is a piece of.
        TopoUnit* unit;
        /// Per end (0 start, 1 end) the edge joined there, null for none.
        TopoEdge* neighbours[2] = {nullptr, nullptr};
        /// Which end of the neighbour meets this end (-1 none): an edge can meet another at
        /// both of its ends in one vertex.
        int neighbourEnds[2] = {-1, -1};
        /// Per end the vertex it lies in.
        TopoVertex* vertices[2] = {nullptr, nullptr};
        /// The piece of the curve's domain.
        QEL_Interval interval;
        /// Per free end the continuity it keeps with its fixed end point (-1 none).
        int fixConti[2] = {-1, -1};
        /// Per joined end the continuity of the junction (-1 none).
        int conti[2] = {-1, -1};
        /// Per end the curve point (up to the fourth derivative) the end had when added or split.
        QEL_Curve3dPoint endCurvePoints[2];
        /// Per end the point computeTopology moves the end to; unset for an end it leaves alone.
        QEL_Curve3dPoint targetPoints[2];
        /// Per end the continuity measured before computeTopology with keepConti (-1 none).
        int keptConti[2] = {-1, -1};
    };

    QEL_Curve3dTopology();
    /// Copies rebuild every record with the same links and tolerances; a deep copy (and assignment)
    /// clones the curves too, else they are shared.
    ///@{
    QEL_Curve3dTopology(QEL_Curve3dTopology const& other, bool deep = true);
    QEL_Curve3dTopology& operator=(QEL_Curve3dTopology const& other);
    ///@}
    /// Deletes the records; the curves stay with whoever else holds them.
    ~QEL_Curve3dTopology() override;

    /// At least one unit.
    bool isValid() const override;
    /// A deep copy: the curves are cloned too.
    QEL_Geometry_ptr clone() const override;
    /// The union of the curves' boxes; false without units or at the first curve that fails.
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    /// Transforms the curves only; vertex positions and edge end points stay. False without units
    /// or at the first curve that fails, the ones before staying moved.
    bool transform(QEL_Transformation3d const& trafo) override;
    /// A copy that shares the curves.
    virtual QEL_Geometry_ptr cloneSmart() const;

    /// G0 to G4 limits (all 0 by default); false, nothing changed, when all five equal the stored values.
    bool setTolerances(double g0, double g1, double g2, double g3, double g4);
    /// The G0 limit: ends closer than this coincide.
    double getGapTolerance() const { return m_gapTolerance; }
    /// 1 plus the leading positive tolerances among G2 to G4.
    int getEvaluationDepth() const;

    /// Building. setCurves empties the topology first and keeps the curves added before a failure.
    /// False for an empty list or at the first curve addCurve refuses.
    bool setCurves(ListOfQEL_Curve3d_ptr const& curves);
    /// Adds the curve (shared) as a unit of one free edge, a closed curve's ends in one vertex.
    /// False for a missing or invalid curve or one without a finite, non-empty domain.
    bool addCurve(QEL_Curve3d_ptr const& curve);
    /// Detaches and merges every unit, then joins and splits again from the geometry.
    void evaluateTopology();
    /// Merges coincident free ends and splits curves at the free ends lying on them.
    void updateTopology();
    /// The curves of the units in order (the list is replaced).
    void getCurves(ListOfQEL_Curve3d_ptr& curves) const;
    /// The number of units (curves).
    size_t getCurveCount() const { return m_units.size(); }

    /// Sets the continuity of every joined end.
    void setConti(int conti);
    /// Sets the continuity every free end keeps with its fixed end point (-1 none).
    void setFixConti(int conti);
    /// Like setFixConti, for the free ends of master units only.
    void updateFixConti(int conti);
    /// Joins the coincident ends of each vertex in pairs that meet with at least G1, the ends of one
    /// curve first, and sets each pair's continuity to the measured one.
    void updateAutoConti();
    /// Clears every junction continuity, makes every unit a master and joins again (updateAutoConti).
    void evaluateAutoConti();
    /// Makes every unit a master.
    void setMasters();
    /// Empty: every unit; otherwise the units holding one of these curve objects become masters.
    void setMasters(ListOfQEL_Curve3d_ptr const& curves);
    /// Makes every unit neither a master nor a dependent.
    void resetMasters();

    /// The free ends' points and the continuity each keeps with its fixed point (-1 none);
    /// append keeps what the lists hold.
    void getBorderInfo(ListOfQEL_3dPoint& points, QEL_ListOfInt& contis, bool append) const;
    /// The junctions' points and continuities (0 for coincident ends that are not joined), split
    /// points inside a curve left out; append keeps what the lists hold.
    void getNeighborhoodInfo(ListOfQEL_3dPoint& points, QEL_ListOfInt& contis, bool append) const;
    /// The joined ends with their unit indices and parameters, one row per junction with a set
    /// continuity; the table is emptied first.
    void getNeighborhoodInfo(QEL_Curve3dTopologyNeighborhoodInfo& info) const;

    /// Removes the unit of this curve object with its edges and links; false leaves the topology as
    /// it was (a missing or invalid curve, or one the topology does not hold).
    bool removeCurve(QEL_Curve3d_ptr const& curve);
    /// Puts newCurve in the place of oldCurve, the split points mapped onto the new domain, and
    /// makes it a master; false leaves the topology as it was (a missing or invalid curve, oldCurve
    /// not held, one closed and the other open, or split points the mapping would merge).
    bool replaceCurve(QEL_Curve3d_ptr const& oldCurve, QEL_Curve3d_ptr const& newCurve);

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
    bool isInnerSplit(TopoEdge const* e, int end) const;
    /// Whether the end is joined, other than across a split point inside its curve.
    bool isJoinedForReport(TopoEdge const* e, int end) const;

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
