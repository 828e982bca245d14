#pragma once

#include <vector>

#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/2dPoint.h"
#include "qel/math/Interval.h"

class QEL_Surface3d;

/// A rectangular lattice of parameter points (u_i, v_j) over a rectangle of a surface's domain,
/// for sampling, display and export. Lines are addressed by i = 0 .. countU - 1 in u and
/// j = 0 .. countV - 1 in v. A grid copies what it needs from the surface when it is made and
/// keeps no reference to it. Bad indices and directions give false.
class QEL_AbstractSurfaceDiscretization {
public:
    /// An empty grid, for the kinds.
    QEL_AbstractSurfaceDiscretization() = default;
    /// Copies take every line.
    ///@{
    QEL_AbstractSurfaceDiscretization(const QEL_AbstractSurfaceDiscretization&) = default;
    QEL_AbstractSurfaceDiscretization& operator=(const QEL_AbstractSurfaceDiscretization&) = default;
    ///@}
    /// Destroys the grid.
    virtual ~QEL_AbstractSurfaceDiscretization();

    /// Whether the grid is usable, and its number of lines in u and in v.
    ///@{
    virtual bool isValid() const = 0;
    virtual int getCountU() const = 0;
    virtual int getCountV() const = 0;
    ///@}
    /// The rectangle of the lines of direction 0 or 1; the unset interval for any other.
    virtual QEL_Interval getDomain(QEL_ParamDirection dir) const = 0;
    /// The parameter point (u_i, v_j); false for an index outside the grid.
    virtual bool getPoint(int i, int j, QEL_2dPoint& p) const = 0;
    /// The grid edge from point (i, j) to the next line along dir.
    virtual bool getSegment(int i, int j, QEL_ParamDirection dir, QEL_2dPoint& p0, QEL_2dPoint& p1) const = 0;
    /// The row of grid points along dir at line k of the other direction.
    virtual bool getSegments(int k, QEL_ParamDirection dir, ListOfQEL_2dPoint& out) const = 0;
};

/// Evenly spaced lines; the last line of each direction is the rectangle's maximum itself. The
/// grid is valid when the surface is valid and the rectangle lies in its domain; a negative count
/// is refused (an invalid, empty grid).
class QEL_EquidistantSurfaceDiscretization : public QEL_AbstractSurfaceDiscretization {
public:
    /// n lines in each direction, or nu and nv lines, over the surface's domain or over the
    /// rectangle iu x iv.
    ///@{
    QEL_EquidistantSurfaceDiscretization(const QEL_Surface3d& s, int n);
    QEL_EquidistantSurfaceDiscretization(const QEL_Surface3d& s, int nu, int nv);
    QEL_EquidistantSurfaceDiscretization(const QEL_Surface3d& s, int nu, int nv, QEL_Interval iu, QEL_Interval iv);
    ///@}
    /// Copies take every line.
    ///@{
    QEL_EquidistantSurfaceDiscretization(const QEL_EquidistantSurfaceDiscretization&) = default;
    QEL_EquidistantSurfaceDiscretization& operator=(const QEL_EquidistantSurfaceDiscretization&) = default;
    ///@}
    /// Destroys the grid.
    ~QEL_EquidistantSurfaceDiscretization() override;

    /// Valid as described above; the numbers of lines.
    ///@{
    bool isValid() const override { return m_valid; }
    int getCountU() const override { return m_countU; }
    int getCountV() const override { return m_countV; }
    ///@}
    /// The rectangle of direction 0 or 1; the unset interval for any other.
    QEL_Interval getDomain(QEL_ParamDirection dir) const override;
    /// The parameter point (u_i, v_j); false for an index outside the grid.
    bool getPoint(int i, int j, QEL_2dPoint& p) const override;
    /// The grid edge from point (i, j) to the next line along dir; false for QEL_PARAM_BOTH or a
    /// point outside the grid. When the edge would leave the grid the result is false, but p0 and
    /// p1 are written: p1 one step beyond the last line.
    bool getSegment(int i, int j, QEL_ParamDirection dir, QEL_2dPoint& p0, QEL_2dPoint& p1) const override;
    /// The row of grid points along dir at line k of the other direction, replacing out; false,
    /// out untouched, for a direction other than u or v or a k outside the grid.
    bool getSegments(int k, QEL_ParamDirection dir, ListOfQEL_2dPoint& out) const override;

private:
    void initialize(const QEL_Surface3d& s, int nu, int nv, QEL_Interval iu, QEL_Interval iv);
    double getValue(int i, int dir) const;

    bool m_valid = false;
    int m_countU = 0, m_countV = 0;
    double m_stepU = 0, m_stepV = 0;
    double m_uMin = 0, m_vMin = 0;
    double m_uMax = 0, m_vMax = 0;
};

/// Starts from an even grid and halves the segments of one direction, then of the other, until
/// the surface is flat within the tolerance (model-space distance of the mid-segment point from
/// the chord) along every tested line of the other direction, or the direction has more than
/// 150 lines. It reports itself invalid and has no rows (getSegments is false). A negative count
/// or a rectangle with a bound that is not finite gives no lines at all.
class QEL_SimpleAdaptiveSurfaceDiscretization : public QEL_AbstractSurfaceDiscretization {
public:
    /// Starts from n lines in each direction, or nu and nv, over the surface's domain or over iu x
    /// iv, and refines to the tolerance.
    ///@{
    QEL_SimpleAdaptiveSurfaceDiscretization(const QEL_Surface3d& s, double tolerance, int n);
    QEL_SimpleAdaptiveSurfaceDiscretization(const QEL_Surface3d& s, double tolerance, int nu, int nv);
    QEL_SimpleAdaptiveSurfaceDiscretization(const QEL_Surface3d& s, double tolerance, int nu, int nv,
                                            QEL_Interval iu, QEL_Interval iv);
    ///@}
    /// Not copyable.
    ///@{
    QEL_SimpleAdaptiveSurfaceDiscretization(const QEL_SimpleAdaptiveSurfaceDiscretization&) = delete;
    QEL_SimpleAdaptiveSurfaceDiscretization& operator=(const QEL_SimpleAdaptiveSurfaceDiscretization&) = delete;
    ///@}
    /// Destroys the grid.
    ~QEL_SimpleAdaptiveSurfaceDiscretization() override;

    /// Always false (see above); the numbers of lines after the refinement.
    ///@{
    bool isValid() const override { return false; }
    int getCountU() const override { return static_cast<int>(m_u.size()); }
    int getCountV() const override { return static_cast<int>(m_v.size()); }
    ///@}
    /// From the first to the last line of direction 0 or 1; the unset interval for any other
    /// direction or without lines.
    QEL_Interval getDomain(QEL_ParamDirection dir) const override;
    /// The parameter point (u_i, v_j); false for an index outside the grid.
    bool getPoint(int i, int j, QEL_2dPoint& p) const override;
    /// The grid edge from point (i, j) to the next line along dir; false for QEL_PARAM_BOTH, a
    /// point outside the grid or an edge that would leave it (p1 then untouched).
    bool getSegment(int i, int j, QEL_ParamDirection dir, QEL_2dPoint& p0, QEL_2dPoint& p1) const override;
    /// Always false: the grid has no rows.
    bool getSegments(int, QEL_ParamDirection, ListOfQEL_2dPoint&) const override { return false; }

private:
    void build(const QEL_Surface3d& s, int nu, int nv, QEL_Interval iu, QEL_Interval iv);
    /// One pass over the segments of dir; true when the direction is done.
    bool refine(const QEL_Surface3d& s, int dir);
    /// Whether the surface point at the middle of the segment lies within the tolerance of the
    /// middle of the chord.
    bool isFlat(const QEL_Surface3d& s, const QEL_2dPoint& p0, const QEL_2dPoint& p1) const;

    double m_uMin = 0, m_vMin = 0, m_uMax = 0, m_vMax = 0;
    double m_tolerance;
    std::vector<double> m_u, m_v;
};
