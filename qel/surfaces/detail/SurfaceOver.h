#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/3dPoint.h"

namespace qel_detail {

/// What the surfaces over surfaces and over meshes share: the original surface, whose
/// parameterisation, domain, seams and continuity are theirs; the projection mode; the grid of
/// original parameters with one projected point per node; the spiral in which preparation visits
/// the nodes; and every interface operation that only asks the original or carries the grid along
/// an edit of the original. The per-node matrices beyond the points are the kinds' own and follow
/// through the hooks below.
class SurfaceOver : public QEL_Surface3d {
public:
    /// Releases the original.
    ~SurfaceOver() override;

    /// The surface whose points are projected.
    QEL_Surface3d_ptr const& getOriginalSurface() const { return m_original; }
    /// The direction is the zero vector: projection along the original's normal.
    bool isOffset() const;
    /// Any set direction, the zero vector included.
    bool isParallelProjection() const;
    /// The projection direction: set, zero for offset mode, or unset for normal projection.
    QEL_3dVector const& getDirection() const { return m_direction; }
    /// Whether the base may be extended to cover every accepted node; false by default.
    bool getExtensionPermission() const { return m_extension; }
    /// The largest distance of an accepted node, at least 0.001 (the default).
    double getMaxDistance() const { return m_maxDistance; }
    /// Whether the grid was prepared; false until a preparation succeeds.
    bool isPrepared() const { return m_prepared; }
    /// The grid: the original's parameters of the rows (u) and columns (v) and the projected point
    /// per node (row i, column j), as the fitting of projected surfaces reads them.
    ///@{
    QEL_ListOfDouble const& getGridParameters(QEL_ParamDirection dir) const;
    MatrixOfQEL_3dPoint const& getGridPoints() const { return m_gridPoints; }
    ///@}

    /// The order in which preparation visits the nodes of a rows x columns grid: a rectangular
    /// spiral from the middle outwards, each node a row or column neighbour of the one before.
    static void getSpiralOrder(std::size_t rows, std::size_t columns,
                               std::vector<std::pair<std::size_t, std::size_t>>& order);

    /// The box of the grid points that are finite; false, the box reset, when invalid or when
    /// no grid point is finite.
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    /// The original's answers; when invalid: not closed, seam continuity -1, continuity
    /// 2147483646, no discontinuities (false).
    ///@{
    bool isClosed(QEL_ParamDirection dir, double tol) const override;
    int getSeamContinuity(QEL_ParamDirection dir, double tol) const override;
    int getContinuityAt(QEL_ParamDirection dir, double t) const override;
    bool getInnerDiscontinuities(QEL_ParamDirection dir, QEL_ListOfDouble& parameters, int continuity,
                                 bool candidatesOnly, bool geometric) const override;
    ///@}
    using QEL_Surface3d::getDomain;
    using QEL_Surface3d::setDomain;
    using QEL_Surface3d::trim;
    /// The original's domain; the unset interval, or the empty box, when invalid.
    ///@{
    QEL_Interval getDomain(QEL_ParamDirection dir) const override;
    QEL_BoundingBox2d getDomain() const override;
    ///@}
    /// The original's domain set (for every holder of it); the grid parameters keep their
    /// relative place in the domain. Both directions at once, an invalid surface or a refusal:
    /// false.
    bool setDomain(QEL_ParamDirection dir, QEL_Interval const& domain) override;
    /// The original's snap tolerance, 0 without an original; the setter sets the original's and
    /// does nothing without one.
    ///@{
    double getParameterSnapTolerance(QEL_ParamDirection dir) const override;
    void setParameterSnapTolerance(QEL_ParamDirection dir, double tol) override;
    ///@}
    /// The original reverted, the grid reversed and its parameters negated. Both directions at
    /// once, an invalid surface or a refusal: false.
    bool revert(QEL_ParamDirection dir) override;
    /// The original smoothed; the grid parameters follow the original's mapping. Both directions
    /// at once, an invalid surface or a refusal: false.
    bool smoothParameterization(QEL_ParamDirection dir, bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                QEL_ListOfDouble* newBreaks) override;
    /// The original's edit, the grid left as it is; false without an original or when it
    /// refuses.
    ///@{
    bool removeArtificialWeights() override;
    bool removeArtificialDiscontinuities(QEL_ParamDirection dir) override;
    ///@}
    /// The original trimmed. Grid lines outside the new domain go; a border line interpolated
    /// from the grid comes at each new end that is not a grid line already. Both directions at
    /// once, an invalid surface or a refusal: false.
    bool trim(QEL_ParamDirection dir, QEL_Interval const& range) override;
    /// The original's fit knot vector; empty when invalid or for both directions at once.
    QEL_KnotVector getFitKnotVector(QEL_ParamDirection dir) const override;
    /// The original's directions exchanged, the grid transposed; false when invalid or when the
    /// original refuses.
    bool swapUV() override;
    /// Neither kind converts itself: false.
    bool createNurbsSurface(QEL_NurbsSurface3d_ptr& surface) const override;

protected:
    SurfaceOver();
    SurfaceOver(QEL_Surface3d_ptr const& original, bool extension, QEL_3dVector const& direction,
                double maxDistance);
    /// The original cloned, everything else of this part copied.
    ///@{
    SurfaceOver(SurfaceOver const& other);
    SurfaceOver& operator=(SurfaceOver const& other);
    ///@}

    /// The per-node matrices of the kind beyond the points: reversed along dir, transposed, the
    /// first or last line of dir removed. makeBorderLine computes the line at value of dir from
    /// the current grid, insertBorderLine puts it (points included) first or last.
    ///@{
    virtual void reverseNodes(QEL_ParamDirection dir) = 0;
    virtual void transposeNodes() = 0;
    virtual void removeNodeLine(QEL_ParamDirection dir, bool first) = 0;
    virtual void makeBorderLine(QEL_ParamDirection dir, double value) = 0;
    virtual void insertBorderLine(QEL_ParamDirection dir, bool first) = 0;
    ///@}

    /// Step one of every preparation: the flag down, the grid emptied, the original sampled into
    /// the parameter lists and net (at the abscissae of its knots when asked and it is NURBS).
    /// False when the sampling gives no node.
    bool sampleOriginal(bool knotSampling, MatrixOfQEL_3dPoint& net);
    /// (u, v) in the original's closed domain.
    bool isInOriginalDomain(double u, double v) const;
    /// The fractional grid position of (u, v); unset when either list cannot give one.
    QEL_2dPoint getGridPosition(double u, double v) const;
    /// The grid of other, its prepared flag included, copied.
    void takeGrid(SurfaceOver const& other);

    QEL_Surface3d_ptr m_original;
    bool m_extension = false;
    QEL_3dVector m_direction = QEL_3dVector::Unset;
    double m_maxDistance = 0.001;
    bool m_prepared = false;
    QEL_ListOfDouble m_gridParameters[2];
    MatrixOfQEL_3dPoint m_gridPoints;
};

/// Per-node matrices along a direction: rows for u, columns for v.
template <class Matrix>
void reverseLines(Matrix& m, QEL_ParamDirection dir)
{
    if (dir == QEL_PARAM_U)
        m.reverseRows();
    else
        m.reverseColumns();
}

template <class Matrix>
void removeLine(Matrix& m, QEL_ParamDirection dir, bool first)
{
    if (dir == QEL_PARAM_U)
        first ? m.RemoveStartRow() : m.RemoveEndRow();
    else
        first ? m.RemoveStartColumn() : m.RemoveEndColumn();
}

template <class Matrix, class List>
void insertLine(Matrix& m, QEL_ParamDirection dir, bool first, List const& line)
{
    if (dir == QEL_PARAM_U)
        first ? m.PrependRow(line) : m.AppendRow(line);
    else
        first ? m.PrependColumn(line) : m.AppendColumn(line);
}

/// The distance limit kept: at least the rough closeness tolerance, which also stands for NaN.
double validMaxDistance(double maxDistance);

} // namespace qel_detail
