#pragma once

#include <cstddef>
#include <vector>

#include "qel/operators/SectionOperator.h"

namespace qel_detail {

/// The crossing bars of one section grid and the walk that chains them into curves. Bars stay in
/// creation order; a visited bar is removed, and every search answers the first remaining match.
/// The neighbour search goes through an index of the grid; it is virtual so that a plain scan can
/// be set against it.
class SectionWalk {
public:
    using Bar = QEL_SectionOperator::SurfaceBar;

    /// Grid cell counts for the surface over U and V; step comes back reduced on small surfaces.
    static void suggestTessellation(QEL_Surface3d_ptr const& surface, QEL_Interval const& U, QEL_Interval const& V,
                                    double& step, int& nu, int& nv);
    /// The plane's crossing on the bar by a stepping search: the point and its parameters.
    static void intersectBarWithPlane(QEL_Surface3d_ptr const& surface, Bar const& bar, QEL_Plane const& plane,
                                      double tolerance, QEL_3dPoint& point, double& u, double& v);

    /// Builds the grid over the surface's domain and its crossing bars.
    SectionWalk(QEL_Surface3d_ptr const& surface, QEL_Plane const& plane, double step);
    virtual ~SectionWalk();
    SectionWalk(SectionWalk const&) = delete;
    SectionWalk& operator=(SectionWalk const&) = delete;

    /// Open curves between boundary bars, then closed loops; appends one entry to both lists per curve.
    void walk(ListOfQEL_CurveOnSurface3d_ptr& curves, ListOfQEL_PolylineCurve3d_ptr& polylines);

    /// First remaining boundary bar, or -1.
    long findEdgeBar() const;
    /// First remaining bar meeting the current one at a grid node, else the first parallel one on a
    /// neighbouring line; -1 when none.
    virtual long findBarNeighbour(std::size_t current) const;

    std::vector<Bar> const& bars() const { return m_bars; }
    bool isRemoved(std::size_t i) const { return m_removed[i]; }

protected:
    static constexpr double PARAM_TOL = 1e-5;

private:
    void visit(std::size_t bar, ListOfQEL_2dPoint& uv, ListOfQEL_3dPoint& points);
    void build(ListOfQEL_2dPoint const& uv, ListOfQEL_3dPoint const& points, ListOfQEL_CurveOnSurface3d_ptr& curves,
               ListOfQEL_PolylineCurve3d_ptr& polylines) const;
    long firstRemaining() const;
    /// Smallest remaining id in the family's grid slot (line, segment), or in every slot of the
    /// line, or keeps best.
    ///@{
    void take(int family, long line, long segment, long& best) const;
    void takeLine(int family, long line, long& best) const;
    ///@}
    /// Grid lines within PARAM_TOL of the one at index i.
    static void nearRange(QEL_ListOfDouble const& grid, long i, long& first, long& last);

    QEL_Surface3d_ptr m_surface;
    QEL_Plane m_plane;
    double m_step = 0.5;
    QEL_ListOfDouble m_u, m_v;
    std::vector<Bar> m_bars;
    std::vector<long> m_segments; ///< each bar's segment index along its line
    std::vector<bool> m_removed;
    std::size_t m_remaining = 0;
    /// Bar id per slot, -1 when the segment does not cross: family 0 (nu + 1) x nv, family 1 (nv + 1) x nu.
    std::vector<long> m_slots[2];
    std::vector<std::size_t> m_edgeBars;
    mutable std::size_t m_edgeCursor = 0, m_firstCursor = 0;
};

} // namespace qel_detail
