#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/BoundingBox.h"
#include "qel/surfacecurves/SurfaceIntersectionCurve.h"
#include "qel/surfacecurves/detail/ProjectionTargets.h"

namespace qel_detail {

/// The parallel projection of a curve onto a face set by intersections: the curve swept along the
/// direction (the projecting surface, parameters (t, s): curve(t) + s d) is intersected with the
/// faces' surfaces, the traces are cut to the faces' loops and joined into chains across the
/// neighbours. The pieces are appended to result chain by chain.
void projectAlongOntoFaceSet(QEL_Curve3d_ptr const& curve, ProjectionTopology const& topology, bool neighborLight,
                             bool skipLoops, bool skipHoles, QEL_3dVector const& direction,
                             ListOfQEL_SurfaceIntersectionCurve_ptr& result);

/// The face set of the loose surfaces, faces and face-set entities of a list, in list order (other
/// kinds skipped); null when there is none.
std::unique_ptr<ProjectionTopology> readElements(ListOfQEL_Geometry3d_ptr const& elements);

/// The chains of the pieces traced from one seed (the inner machinery of the projection above).
class ProjectionChains {
public:
    /// Two parameter points of the projecting surface this close (both differences strictly
    /// smaller) count as the same place.
    struct Visited {
        double tTolerance = 0.0;
        std::vector<QEL_2dPoint> points;
        bool near(QEL_2dPoint const& p) const;
    };

    ProjectionChains(ProjectionTopology const& topology, QEL_Surface3d_ptr const& projecting, bool neighborLight,
                     bool skipLoops, bool skipHoles, bool closed, QEL_Interval const& domain, Visited& visited);

    /// Cuts the seed traced on face f to its loops, chains its pieces and continues the chains
    /// across the neighbours until no end has one; covered receives the parameter boxes of every
    /// trace on the projecting surface.
    void grow(QEL_SurfaceIntersectionCurve_ptr const& seed, std::size_t face, QEL_BoundingBox2d& covered);
    /// Appends the curves of every chain in chain order and records the free ends as visited.
    void deliver(ListOfQEL_SurfaceIntersectionCurve_ptr& result);

    /// The pieces of a trace on face f outside its loops, in parameter order.
    void cutToFace(QEL_SurfaceIntersectionCurve_ptr const& trace, std::size_t face,
                   std::vector<QEL_SurfaceIntersectionCurve_ptr>& pieces) const;

private:
    struct Continuation {
        std::size_t face = static_cast<std::size_t>(-2);
        std::size_t subFace = static_cast<std::size_t>(-2);
        QEL_2dPoint uvFace = QEL_2dPoint::Unset;
        QEL_2dPoint uvProjecting = QEL_2dPoint::Unset;
    };
    struct End {
        QEL_3dPoint point;
        QEL_2dPoint uv;
        Continuation pending;
    };
    struct Chain {
        std::vector<QEL_SurfaceIntersectionCurve_ptr> curves;
        std::vector<std::size_t> faces;
        bool finished = false;
        End ends[2];
    };
    using ChainPtr = std::shared_ptr<Chain>;

    /// The piece end (0 start, 1 end): 3D point and projecting-surface parameter point.
    static bool pieceEnd(QEL_SurfaceIntersectionCurve_ptr const& piece, int end, QEL_3dPoint& point, QEL_2dPoint& uv);
    /// Records at the chain's end where it goes on: the neighbour face across the border, or the
    /// other side of a closed projecting surface's seam.
    void askNeighbor(Chain& chain, int end, std::size_t face, std::size_t subFace);
    /// Adds the piece at the chain's end (or, running on over the other end's curve, in its place)
    /// and finishes the chain when its ends meet.
    void attach(ChainPtr const& chain, int end, QEL_SurfaceIntersectionCurve_ptr const& piece, std::size_t face,
                std::size_t subFace);
    /// Attaches the piece to the first open chain an end of it meets (reverted when needed), else
    /// starts a chain of its own.
    void place(QEL_SurfaceIntersectionCurve_ptr piece, std::size_t face, std::size_t subFace);
    /// Joins the chains changed since the last merge with the open chains they meet.
    void merge();
    /// Whether the chain already runs over the continuation's face at its parameters.
    bool covers(Chain const& chain, Continuation const& c) const;
    /// Follows one pending continuation; false when none is left.
    bool continueOnce(QEL_BoundingBox2d& covered);

    ProjectionTopology const& m_topology;
    QEL_Surface3d_ptr m_projecting;
    bool m_light;
    bool m_skipLoops;
    bool m_skipHoles;
    bool m_closed;
    QEL_Interval m_domain;
    Visited& m_visited;
    std::vector<ChainPtr> m_chains;
    std::vector<ChainPtr> m_noted;
};

} // namespace qel_detail
