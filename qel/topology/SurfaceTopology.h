#pragma once

#include <cstddef>
#include <functional>

#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/foundation/ListOfBool.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/BoundingCuboid.h"
#include "qel/math/Interval.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/Strip.h"
#include "qel/topology/Face.h"
#include "qel/topology/FaceLoop.h"
#include "qel/topology/FaceTrim.h"
#include "qel/topology/MultiFace.h"

class QEL_SurfaceTopology_ptr;
class QEL_SurfaceAlignOperator;
class QEL_FaceAlignOperator;

namespace qel_detail {
struct SurfaceTopologyAccess;
}

/// Rows of border half-edges, as parallel lists.
class QEL_SurfaceTopologyBorderInfo {
public:
    /// Empty rows with room for n (default 10).
    explicit QEL_SurfaceTopologyBorderInfo(size_t n = 10);
    /// Frees the rows.
    virtual ~QEL_SurfaceTopologyBorderInfo();

    /// Row edits on all lists alike: append a row, remove all rows or row i (an i at or above the
    /// size changes nothing), resize to n rows; size is the number of rows.
    ///@{
    void Append(size_t unit, size_t face, size_t loop, size_t edge, QEL_Interval const& interval);
    void RemoveAll();
    void RemovePosition(size_t i);
    void resize(size_t n);
    size_t size() const { return interval.size(); }
    ///@}

    /// Per row: the unit (face entry), the face of a multi-face, the loop and the half-edge in it,
    /// and the half-edge's trim interval.
    ///@{
    QEL_ListOfSizeType unit;
    QEL_ListOfSizeType face;
    QEL_ListOfSizeType loop;
    QEL_ListOfSizeType edge;
    ListOfQEL_Interval interval;
    ///@}
};

/// Rows of glued pairs: index 0 the first half-edge, 1 its twin.
class QEL_SurfaceTopologyNeighborhoodInfo {
public:
    /// Empty rows with room for n (default 10).
    explicit QEL_SurfaceTopologyNeighborhoodInfo(size_t n = 10);
    /// Frees the rows.
    virtual ~QEL_SurfaceTopologyNeighborhoodInfo();

    /// Row edits on all lists alike: append a row from two-entry arrays (nothing when one is null),
    /// remove all rows or row i (an i at or above the size changes nothing), resize to n rows; size
    /// is the number of rows.
    ///@{
    void Append(size_t const* unit, size_t const* face, size_t const* loop, size_t const* edge,
                QEL_Interval const* interval, int const& conti, int const& isoConti);
    void RemoveAll();
    void RemovePosition(size_t i);
    void resize(size_t n);
    size_t size() const { return conti.size(); }
    ///@}

    /// Per row and side: the unit, the face of a multi-face, the loop, the half-edge and its trim
    /// interval; per row the continuity of the pair and its continuity along an isoparametric.
    ///@{
    QEL_ListOfSizeType unit[2];
    QEL_ListOfSizeType face[2];
    QEL_ListOfSizeType loop[2];
    QEL_ListOfSizeType edge[2];
    ListOfQEL_Interval interval[2];
    QEL_ListOfInt conti;
    QEL_ListOfInt isoConti;
    ///@}
};

/// Face entities (surfaces, faces, multi-faces) glued along shared trims into half-edges, with a
/// continuity class per glued edge. Records are plain classes linked by raw pointers; the topology
/// owns and deletes every unit, loop, half-edge and vertex.
class QEL_SurfaceTopology : public QEL_Geometry3d {
    QEL_DECLARE_CLASS(QEL_SurfaceTopology, QEL_Geometry3d)
    friend struct qel_detail::SurfaceTopologyAccess;

    class TopoUnit;
    class TopoLoop;
    class TopoHalfEdge;
    class TopoVertex;
    class TopoNode;
    QEL_LIST_CLASS(ListOfTopoUnitPtr, TopoUnit*)
    QEL_LIST_CLASS(ListOfTopoLoopPtr, TopoLoop*)
    QEL_LIST_CLASS(ListOfTopoHalfEdgePtr, TopoHalfEdge*)
    QEL_LIST_CLASS(ListOfTopoVertexPtr, TopoVertex*)
    QEL_LIST_CLASS(ListOfTopoNodePtr, TopoNode*)

    /// One face entry: the entity (exactly one of surface, face and multi-face is set), the copy of
    /// its surface the computing steps measure against, and its loops.
    class TopoUnit {
    public:
        /// Takes the entity as with setUnitEntity; the second form also adopts the loops.
        ///@{
        TopoUnit(QEL_Geometry3d_ptr const& entity, bool cloneSurface);
        TopoUnit(QEL_Geometry3d_ptr const& entity, bool cloneSurface, ListOfTopoLoopPtr const& loops);
        ///@}
        /// Frees the record; the loops are owned by the topology.
        virtual ~TopoUnit();
        /// A null entity or one of another kind changes nothing.
        void setUnitEntity(QEL_Geometry3d_ptr const& entity, bool cloneSurface);
        /// The one entity field that is set, else the reference surface.
        QEL_Geometry3d_ptr getEntity() const;
        /// The entity's surface, else the reference surface.
        QEL_Surface3d_ptr getSurface() const;
        /// Whether one of the entity fields is set.
        bool hasEntity() const { return !surface.IsNull() || !face.IsNull() || !multiFace.IsNull(); }

        /// The loops, the entity fields, the reference surface; whether the unit is a master or a
        /// dependent (the units computeTopology reshapes); its component ((size_t)-2 before
        /// updateComponents) and whether it is flipped against the component's orientation.
        ///@{
        ListOfTopoLoopPtr loops;
        QEL_Surface3d_ptr surface;
        QEL_Face_ptr face;
        QEL_MultiFace_ptr multiFace;
        QEL_Surface3d_ptr referenceSurface;
        bool isMaster = true;
        bool isDependent = false;
        size_t component = static_cast<size_t>(-2);
        bool isFlipped = false;
        ///@}
    };

    /// One loop of a unit: its half-edges in loop order, the face loop they come from and the face
    /// of a multi-face it belongs to (subFace), with the work lists of computeTopology.
    class TopoLoop {
    public:
        /// A loop of the unit, with empty lists.
        explicit TopoLoop(TopoUnit* owner);
        /// Frees the record; the half-edges are owned by the topology.
        virtual ~TopoLoop();

        /// The unit owning the loop.
        TopoUnit* unit;
        /// The half-edges in loop order.
        ListOfTopoHalfEdgePtr halfEdges;
        /// The face loop the half-edges come from.
        QEL_FaceLoop_ptr faceLoop;
        /// The face of a multi-face the loop belongs to (0 otherwise).
        size_t subFace = 0;
        /// The work lists of computeTopology, one entry per alignment group (a run of touched
        /// half-edges along one side or trim): the strip the surface must meet, the trim curve it
        /// runs along, whether the surface adapts to the strip, whether every member's continuity
        /// was measured, whether a member falls short of the strip's depth, and the surface side
        /// (-1 none).
        ///@{
        ListOfQEL_Strip_ptr alignStrips;
        ListOfQEL_Curve2d_ptr alignCurves;
        QEL_ListOfBool adaptFlags;
        QEL_ListOfBool measuredFlags;
        QEL_ListOfBool deficitFlags;
        QEL_ListOfInt sides;
        ///@}
    };

    /// One trim of a loop as an edge of the topology, glued to the half-edge of the neighbour that
    /// runs along it (twin).
    class TopoHalfEdge {
    public:
        TopoHalfEdge() = default;
        virtual ~TopoHalfEdge();
        /// The larger of fixConti and conti.
        int getTargetConti() const { return fixConti > conti ? fixConti : conti; }
        /// The start vertex of the next half-edge; null without one.
        TopoVertex* endVertex() const { return next ? next->vertex : nullptr; }

        /// The glued neighbour, null at a border.
        TopoHalfEdge* twin = nullptr;
        /// The loop neighbours before and after.
        ///@{
        TopoHalfEdge* prev = nullptr;
        TopoHalfEdge* next = nullptr;
        ///@}
        /// The loop the half-edge belongs to.
        TopoLoop* loop = nullptr;
        /// The start vertex.
        TopoVertex* vertex = nullptr;
        /// The face trim the half-edge is a piece of.
        QEL_FaceTrim_ptr trim;
        /// The piece of the trim curve's domain, decreasing on a reverted trim.
        QEL_Interval interval;
        /// The trim curve's records (up to the first derivative) at the interval's ends.
        QEL_Curve2dPoint endCurvePoints[2];
        /// The side of the surface's domain the trim lies on (-1 for none).
        int surfaceSide = -1;
        /// The continuity a border keeps with its fixed neighbourhood (-1 for none).
        int fixConti = -1;
        /// The continuity of the glued pair (-1 for none).
        int conti = -1;
        /// The continuity of the pair along the parameter lines crossing both sides (-1 for none).
        int isoConti = -1;
        /// The edge strip: the surface's frames along the half-edge.
        QEL_Strip_ptr strip;
        /// The surface frames at the two ends, matched at the corners.
        QEL_Surface3dPoint endSurfacePoints[2];
        /// The strip computeTopology aligns the surface to; empty for a half-edge it leaves alone.
        QEL_Strip_ptr alignStrip;
        /// Whether the surface adapts to the align strip.
        bool isAdapting = false;
        /// The continuity measured before computeTopology with keepConti (-1 for none).
        int keptConti = -1;
        /// Marks the half-edges updateComponents has crossed.
        bool visited = false;
    };

    /// A corner where half-edges start, with the curve and surface records taken there.
    class TopoVertex {
    public:
        TopoVertex() = default;
        virtual ~TopoVertex();

        /// The fan of half-edges at the corner, in pairs: one starting here, then the half-edge of
        /// its loop that ends here.
        ListOfTopoHalfEdgePtr halfEdges;
        /// Per fan entry the trim curve's record at the corner.
        ListOfQEL_Curve2dPoint curvePoints;
        /// Per pair of the fan the surface frame at the corner.
        ListOfQEL_Surface3dPoint surfacePoints;
    };

    /// A sampled piece of one half-edge in the search for edges to glue, linked into three sorted
    /// lists (one per axis).
    class TopoNode {
    public:
        TopoNode() = default;
        /// Unlinks the node from its three sorted lists.
        virtual ~TopoNode();

        /// The node's number in the search.
        size_t index = 0;
        /// Half-edge, parameter interval, sampled parameters and points with their box, and the links of
        /// the three sorted lists.
        ///@{
        TopoHalfEdge* halfEdge = nullptr;
        QEL_Interval interval;
        QEL_ListOfDouble params;
        ListOfQEL_3dPoint points;
        QEL_BoundingCuboid box;
        TopoNode* prev[3] = {nullptr, nullptr, nullptr};
        TopoNode* next[3] = {nullptr, nullptr, nullptr};
        ///@}
    };

    QEL_SurfaceTopology();
    /// Copies rebuild every record with the same gluing and tolerances; a deep copy (and assignment)
    /// clones the entities too, else they are shared.
    ///@{
    QEL_SurfaceTopology(QEL_SurfaceTopology const& other, bool deep = true);
    QEL_SurfaceTopology& operator=(QEL_SurfaceTopology const& other);
    ///@}
    /// Deletes the records; the entities stay with whoever else holds them.
    ~QEL_SurfaceTopology() override;

    /// At least one unit.
    bool isValid() const override;
    /// A deep copy: the entities are cloned too.
    QEL_Geometry_ptr clone() const override;
    /// The union of the entities' boxes; false with no unit or at the first entity that fails.
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    /// Transforms the entities only; strips and frames wait for the computing steps. False with no
    /// unit or at the first entity that fails, the ones before staying moved.
    bool transform(QEL_Transformation3d const& trafo) override;
    /// A copy that shares the entities.
    virtual QEL_Geometry_ptr cloneSmart() const;
    /// The box of entry face's entity; false for a face out of range or without an entity.
    virtual bool getBoundingBox(size_t face, QEL_BoundingBox3d& box) const;

    /// The G0 tolerance (0 until setTolerances), the number of face entries, and the entity and the
    /// surface of entry face; empty pointers out of range.
    ///@{
    double getGapTolerance() const { return m_gapTolerance; }
    size_t getFaceCount() const { return m_units.size(); }
    QEL_Geometry3d_ptr getFaceEntity(size_t face) const;
    QEL_Surface3d_ptr getSurface(size_t face) const;
    ///@}

    /// The entity of every entry in order (the list is replaced).
    void getFaceEntities(ListOfQEL_Geometry3d_ptr& entities) const;
    /// The entities of a component with their entry indices and flipped flags, and whether the
    /// component is orientable; empty lists, orientable untouched, for a component out of range.
    void getFaceEntities(size_t component, ListOfQEL_Geometry3d_ptr& entities, QEL_ListOfSizeType& faces,
                         QEL_ListOfBool& flipped, bool& orientable) const;
    /// The entry indices of a component; empty for a component out of range.
    void getFaceEntityIndices(size_t component, QEL_ListOfSizeType& faces) const;
    /// The surface of every entry in order (the list is replaced).
    void getSurfaces(ListOfQEL_Surface3d_ptr& surfaces) const;
    /// The number of half-edges without twin, with the glued ones without continuity when asked.
    size_t getBorderEdgeCount(bool withoutConti) const;
    /// The number of glued half-edges (both halves of a pair count); without all, the glued ones
    /// without continuity are left out.
    size_t getTwinnedEdgeCount(bool all) const;
    /// One row per half-edge without twin, with the glued ones without continuity when asked; the
    /// table is emptied first.
    void getBorderInfo(QEL_SurfaceTopologyBorderInfo& info, bool withoutConti) const;
    /// Per half-edge without twin its midpoint (unset where it cannot be evaluated) and fixConti;
    /// append keeps what the lists hold.
    void getBorderInfo(ListOfQEL_3dPoint& points, QEL_ListOfInt& values, bool append) const;
    /// The closed border chains of a component, appended: per chain the curves on the surfaces,
    /// the signed angles at the chain's corners (entry 0 the closing one), the entries and the
    /// start points in the parameter plane and in space. Chains with a gap are dropped.
    void getBorderInfo(size_t component, ListOfListOfQEL_CurveOnSurface3d_ptr& curves, ListOfQEL_ListOfDouble& angles,
                       ListOfQEL_ListOfSizeType& faces, ListOfListOfQEL_2dPoint& startPoints2d,
                       ListOfListOfQEL_3dPoint& startPoints, bool withoutConti) const;
    /// One row per glued pair with a continuity; the table is emptied first.
    void getNeighborhoodInfo(QEL_SurfaceTopologyNeighborhoodInfo& info) const;
    /// Per glued pair the midpoint of one half (unset where it cannot be evaluated) and the
    /// continuity (-1 none); append keeps what the lists hold.
    void getNeighborhoodInfo(ListOfQEL_3dPoint& points, QEL_ListOfInt& values, bool append) const;
    /// Per entry its component ((size_t)-2 before updateComponents) and whether it is flipped;
    /// append keeps what the lists hold.
    void getComponentInfo(QEL_ListOfSizeType& components, QEL_ListOfBool& flipped, bool append) const;
    /// The same with a point per entry (on its first half-edge; the origin for an entry without
    /// one) and whether its component is orientable.
    void getComponentInfo(ListOfQEL_3dPoint& points, QEL_ListOfSizeType& components, QEL_ListOfBool& flipped,
                          QEL_ListOfBool& orientable, bool append) const;
    /// Where a path leaving the face at uv along dir continues: the continuity of the crossing,
    /// -1 without neighbour (outputs then face, (size_t)-2 and uv).
    int getNeighbor(size_t face, QEL_2dPoint const& uv, QEL_2dVector const& dir, size_t& face2, size_t& subFace,
                    QEL_2dPoint& uv2) const;

    /// Cuts every gluing, clears the borders' fixed continuity, makes every unit a master and glues
    /// again from the geometry (updateTopology).
    void evaluateTopology();
    /// Removes the entry of this entity object with its loops and their gluing; false, nothing
    /// changed, when the topology holds none.
    bool removeFaceEntity(QEL_Geometry3d_ptr const& entity);
    /// Puts newEntity (a surface, or a face or multi-face for one of the same kind) in the place of
    /// oldEntity as a master, its surface cloned; the loops (and their gluing) are kept where the
    /// domain stayed and they match, new ones glue nothing. False, the topology as it was, for an
    /// entity not held, a missing or invalid new one, or one that gives no loops.
    bool replaceFaceEntity(QEL_Geometry3d_ptr const& oldEntity, QEL_Geometry3d_ptr const& newEntity);
    /// After a face or multi-face changed in place: trims the reference surface to the new domain
    /// and re-reads the outer loop's sides. False for an entity not held or not a face or multi-face.
    bool updateFaceEntity(QEL_Geometry3d_ptr const& entity);
    /// Deletes the old loops (and their gluing) and takes the new ones.
    void replaceLoops(ListOfTopoLoopPtr& oldLoops, ListOfTopoLoopPtr& newLoops);
    /// Keeps the old loops (and their gluing) that a new loop matches, with the new trims.
    void updateLoops(ListOfTopoLoopPtr& oldLoops, ListOfTopoLoopPtr& newLoops);

    /// Finds the connected components over glued edges, orienting each unit against the first of its
    /// component; resetComponents forgets them. getComponentIndex gives (size_t)-2 for a face out of
    /// range or before updateComponents; isComponentOrientable false for a component out of range.
    ///@{
    void updateComponents();
    void resetComponents();
    size_t getComponentCount() const { return m_componentOrientable.size(); }
    size_t getComponentIndex(size_t face) const;
    bool isComponentOrientable(size_t c) const;
    ///@}

    /// Building: empties the topology and makes one unit per entry (a unit without loops for an
    /// entry that gives none); false for an empty list.
    bool setFaceEntities(ListOfQEL_Geometry3d_ptr const& entities, bool cloneSurfaces);
    /// Appends a unit for the entity; false, nothing added, for a missing or invalid entity or one
    /// that gives no loops.
    bool addFaceEntity(QEL_Geometry3d_ptr const& entity, bool cloneSurface);

    /// Measures what a change broke (when keeping), collects the loops to rework with their
    /// corners and edge strips, builds the strips they must meet and reshapes the master and
    /// dependent entities' surfaces in place onto them (blend weighs the position alignment).
    void computeTopology(int conti, double blend, bool keepConti);

    /// Gluing of the free half-edges of master units that run along each other.
    void updateTopology();

    /// G0 to G4 limits (all 0 by default); false, nothing changed, when all five equal the stored values.
    bool setTolerances(double g0, double g1, double g2, double g3, double g4);
    /// Leading positive tolerances among G1 to G4.
    int getLevelLimit() const;
    /// Sets the continuity of every glued pair (the iso continuity cleared).
    void setConti(int conti);
    /// Sets the continuity every border keeps with its fixed neighbourhood (-1 none).
    void setFixConti(int conti);
    /// Like setFixConti, for the borders of master units only.
    void updateFixConti(int conti);
    /// Like setFixConti, for the borders between two borders that lie on no side of the surface's
    /// domain, share their side with neither neighbour, or reach another side both ways along the
    /// free half-edges.
    void stableFixConti(int conti);
    /// Clears the continuity of the glued pairs that join with position only.
    void skipPositionConti();
    /// Measures every glued pair of a master unit at 200 samples and sets its continuity and iso
    /// continuity (-1 where the halves are apart).
    void updateAutoConti();
    /// Clears every pair's continuity, makes every unit a master and measures again (updateAutoConti).
    void evaluateAutoConti();
    /// Empty: every unit; otherwise the units holding one of these entity objects become masters.
    void setMasters(ListOfQEL_Geometry3d_ptr const& entities);
    /// Makes every unit a master.
    void setMasters();
    /// Makes every unit neither a master nor a dependent.
    void resetMasters();
    /// Glues the pair of each row (splitting half-edges to the rows' intervals) and gives it the
    /// row's continuities; rows naming no half-edge, or one glued elsewhere, are skipped.
    void setNeighborhoodInfo(QEL_SurfaceTopologyNeighborhoodInfo const& info);
    /// Disconnects every glued pair without continuity.
    void disbandStaleNeighborhoods();


private:
    void reset();
    void copy(QEL_SurfaceTopology const& other, bool deep);
    void buildComponent(TopoUnit* unit);

    QEL_Surface3d_ptr getUnitSurface(TopoUnit const* unit) const;
    double getUnitGapTolerance(TopoUnit const* unit) const;
    bool createLoops(QEL_Geometry3d_ptr const& entity, ListOfTopoLoopPtr& loops, TopoUnit* unit);
    bool createLoop(QEL_FaceLoop_ptr const& faceLoop, size_t const& subFace, TopoLoop*& loop, TopoUnit* unit);
    bool glueHalfEdges(TopoHalfEdge* a, TopoHalfEdge* b);
    bool findHalfEdge(size_t face, QEL_2dPoint const& uv, TopoHalfEdge*& halfEdge, double& t) const;
    void collectTouchedLoops(int conti);
    void computeVertices() const;
    void computeHalfEdges() const;
    void prepareVertexCorners(TopoVertex* v) const;
    void matchVertexCorners(TopoVertex* v) const;
    void computeEdgeFrames(TopoHalfEdge* h) const;
    void buildEdgeStrip(TopoHalfEdge* h) const;
    void buildReferenceStrip(TopoHalfEdge* h) const;
    /// Alignment strips of the touched half-edges and the alignment groups of the touched loops.
    ///@{
    void computeStrips(int conti) const;
    void computePairStrips(TopoHalfEdge* h, int conti) const;
    void computeAlignGroups(TopoLoop* loop) const;
    ///@}
    /// How many cross derivatives the side's surface can take up.
    int stripCapacity(TopoHalfEdge const* h) const;
    /// Whether the two edge strips have chord lengths within 2 percent at 31 samples.
    bool alikeParameterised(TopoHalfEdge const* h, TopoHalfEdge const* w, bool reverse) const;
    /// Reshapes the master and dependent entities onto the alignment groups of their touched loops.
    ///@{
    void computeFaceEntities(double blend);
    void alignUnit(TopoUnit* unit, QEL_SurfaceAlignOperator& surfaceAlign, QEL_FaceAlignOperator& faceAlign);
    ///@}
    /// The smoothing a side strip gets for the surface degree along that side.
    static double sideSmoothFactor(QEL_Strip_ptr const& strip, size_t degree);

    bool isClosedHalfEdge(TopoHalfEdge const* h) const;
    bool isTwinReversed(TopoHalfEdge const* h, TopoHalfEdge const* w) const;
    void computeConti(bool keep);
    /// The level reached by two samples from a level to start at (from G1 on when G0 is known).
    ///@{
    int ladder(QEL_Surface3dPoint const& p, QEL_Surface3dPoint const& q, QEL_3dVector const& tangent, int level,
               bool fromG1) const;
    int ladder(QEL_Curve3dPoint const& p, QEL_Curve3dPoint const& q, int level) const;
    ///@}

    bool splitHalfEdge(TopoHalfEdge* h, double t);
    bool disconnectHalfEdge(TopoHalfEdge* h);
    bool disconnectLoop(TopoLoop* loop);
    bool removeLoop(TopoLoop*& loop);
    /// Appends h and its twin to the touched half-edges and cuts the pair.
    void touchAndUnlink(TopoHalfEdge* h);
    /// Deletes the touched vertices left without half-edges and drops the corner caches of the others.
    void updateTouchedVertices();
    /// Joins touched free pieces of one trim that meet at a vertex of their own.
    void updateTouchedHalfEdges();
    /// The index of the unit holding this entity object; (size_t)-2 for none.
    size_t getUnitIndex(QEL_Geometry3d_ptr const& entity) const;
    /// The unit, face, loop and trim indices and the interval of a half-edge, for the info tables.
    void getHalfEdgeInfo(TopoHalfEdge const* halfEdge, size_t& unit, size_t& face, size_t& loop, size_t& edge,
                         QEL_Interval& interval) const;
    /// The point of the half-edge's interval middle on its surface; unset where it cannot be evaluated.
    QEL_3dPoint midpoint(TopoHalfEdge const* h) const;
    /// Moves the fan of drop into keep at the given edges; false for a missing or equal vertex or
    /// an edge not in its fan.
    bool transferVertexData(TopoVertex* keep, TopoVertex*& drop, TopoHalfEdge* keepEdge, TopoHalfEdge* dropEdge);
    /// The index of the unit; (size_t)-2 for one not held.
    size_t indexOfUnit(TopoUnit const* unit) const;

    double m_gapTolerance = 0.0;
    double m_g1Tolerance = 0.0;
    double m_g2Tolerance = 0.0;
    double m_g3Tolerance = 0.0;
    double m_g4Tolerance = 0.0;
    ListOfTopoUnitPtr m_units;
    ListOfTopoVertexPtr m_vertices;
    ListOfTopoHalfEdgePtr m_halfEdges;
    QEL_ListOfBool m_componentOrientable;
    mutable ListOfTopoVertexPtr m_touchedVertices;
    mutable ListOfTopoHalfEdgePtr m_touchedHalfEdges;
    mutable ListOfTopoLoopPtr m_touchedLoops;

    /// Called with each operator just before it runs, for tests; not copied.
    std::function<void(TopoUnit const*, QEL_SurfaceAlignOperator const*, QEL_FaceAlignOperator const*)> m_alignProbe;

    /// No diagnostic walk is built; the switch is kept for callers that set it.
    static bool m_check_topo;
    /// Split parameters closer to a half-edge's end than this share of its interval are not split.
    static const double m_rel_snap_tol;
};
QEL_EXTERN_LIST(QEL_SurfaceTopology::TopoUnit*)
QEL_EXTERN_LIST(QEL_SurfaceTopology::TopoLoop*)
QEL_EXTERN_LIST(QEL_SurfaceTopology::TopoHalfEdge*)
QEL_EXTERN_LIST(QEL_SurfaceTopology::TopoVertex*)
QEL_EXTERN_LIST(QEL_SurfaceTopology::TopoNode*)
QEL_DECLARE_SMART_POINTER(QEL_SurfaceTopology)
QEL_DECLARE_LIST(QEL_SurfaceTopology_ptr)
