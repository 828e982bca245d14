/*
 * Keeps a grid of projected points in step with the surface it was sampled from. sampleOriginal
 * lowers the prepared flag, samples the original and sizes the point grid, which it leaves for the
 * derived kind to fill. Each parameter edit follows one path: check validity and direction, edit
 * the original, and on success alone carry over the parameter lists, the points and, where lines
 * move, the kind's own matrices through the hooks. Those three must keep the same number and order
 * of lines, or a node would pair with a wrong parameter.
 */
#include "qel/surfaces/detail/SurfaceOver.h"

#include <cmath>

#include "qel/fitting/ApproxUtils.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

namespace qel_detail {

namespace {
// Answer of getContinuityAt on an invalid surface. getSeamContinuity answers -1 in the same case,
// so the two results can't be tested for failure in the same way.
constexpr int NO_CONTINUITY = 2147483646;
constexpr double SEAM_TOLERANCE = 1.490116119385e-8;

// Guards every use of dir as an index into m_gridParameters, which has two entries: u at 0 and v
// at 1. A value for both directions would index outside the array.
bool isSingleDirection(QEL_ParamDirection dir) { return dir == QEL_PARAM_U || dir == QEL_PARAM_V; }

bool isFinite(QEL_3dPoint const& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
} // namespace

double validMaxDistance(double maxDistance)
{
    // Keep the comparison this way round: NaN > tolerance is false, so NaN ends up as the
    // tolerance. Written as "less than tolerance ? tolerance : maxDistance", it would let NaN
    // through.
    return maxDistance > QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE ? maxDistance
                                                                    : QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE;
}

SurfaceOver::SurfaceOver() = default;

// Shares the given original instead of cloning it, so later edits such as setDomain or trim act on
// the caller's surface too. Copying a SurfaceOver clones it.
SurfaceOver::SurfaceOver(QEL_Surface3d_ptr const& original, bool extension, QEL_3dVector const& direction,
                         double maxDistance)
    : m_original(original), m_extension(extension), m_direction(direction),
      m_maxDistance(validMaxDistance(maxDistance))
{
}

// The members first take their in-class defaults, then the assignment overwrites them, so both
// kinds of copy share one cloning rule.
SurfaceOver::SurfaceOver(SurfaceOver const& other) : QEL_Surface3d(other) { *this = other; }

SurfaceOver& SurfaceOver::operator=(SurfaceOver const& other)
{
    if (this == &other)
        return *this;
    QEL_Surface3d::operator=(other);
    // The clone gives this object an original of its own: an edit through one copy would otherwise
    // change the other's original while leaving that copy's grid behind.
    QEL_Surface3d_ptr copy;
    if (other.m_original.IsValid())
        copy = other.m_original->clone();
    m_original = copy;
    m_extension = other.m_extension;
    m_direction = other.m_direction;
    m_maxDistance = other.m_maxDistance;
    takeGrid(other);
    return *this;
}

SurfaceOver::~SurfaceOver() = default;

void SurfaceOver::takeGrid(SurfaceOver const& other)
{
    m_prepared = other.m_prepared;
    m_gridParameters[0] = other.m_gridParameters[0];
    m_gridParameters[1] = other.m_gridParameters[1];
    m_gridPoints = other.m_gridPoints;
}

bool SurfaceOver::isOffset() const
{
    // Exact comparison: a tiny but nonzero direction counts as a real projection direction.
    return m_direction.x == 0.0 && m_direction.y == 0.0 && m_direction.z == 0.0;
}

// Also true in offset mode, so code that tells the modes apart has to ask isOffset as well.
bool SurfaceOver::isParallelProjection() const { return m_direction != QEL_3dVector::Unset; }

QEL_ListOfDouble const& SurfaceOver::getGridParameters(QEL_ParamDirection dir) const
{
    return m_gridParameters[dir == QEL_PARAM_V ? 1 : 0];
}

void SurfaceOver::getSpiralOrder(std::size_t rows, std::size_t columns,
                                 std::vector<std::pair<std::size_t, std::size_t>>& order)
{
    order.clear();
    if (rows == 0 || columns == 0)
        return;
    using Index = long long;
    // Signed indices, because the steps are -1, 0 or 1 and the walk may step below zero before the
    // bounds test.
    const Index R = static_cast<Index>(rows), C = static_cast<Index>(columns);
    Index i0, j0, di, dj, X, Y;
    // The start node and first direction depend on shape and parity so that the last ring closes
    // on the grid's border. X and Y shift the turning tests for di = 1 and dj = 1 to match. For 3
    // x 3 the walk starts at (1,1) with dj = 1 and goes (1,2), (0,2), (0,1), (0,0), (1,0), (2,0),
    // (2,1), (2,2). For 2 x 3 it starts at (0,2) with dj = -1 and goes (0,1), (0,0), (1,0), (1,1),
    // (1,2).
    if (R == C) {
        const Index o = R % 2;
        i0 = j0 = (R - o) / 2;
        di = o - 1;
        dj = o;
        X = 1 - o;
        Y = o;
    } else if (R < C) {
        if (R % 2 == 0) {
            i0 = R / 2 - 1;
            X = 0;
            Y = 1;
        } else {
            i0 = (R - 1) / 2;
            X = 1;
            Y = 0;
        }
        j0 = C - i0 - 1;
        di = 0;
        dj = -1;
    } else if (C % 2 == 0) {
        i0 = R - C / 2;
        j0 = C / 2;
        di = -1;
        dj = 0;
        X = 1;
        Y = 0;
    } else {
        i0 = j0 = (C - 1) / 2;
        di = 1;
        dj = 0;
        X = 0;
        Y = 1;
    }
    order.reserve(rows * columns);
    Index i = i0, j = j0;
    for (std::size_t n = 0; n < rows * columns; ++n) {
        if (i < 0 || j < 0 || i >= R || j >= C)
            return;
        order.emplace_back(static_cast<std::size_t>(i), static_cast<std::size_t>(j));
        if (n > 0) {
            // Turns happen on the grid's diagonals, in the cycle +i, +j, -i, -j. In the 3 x 3 case
            // node (1,2) meets the second test, (3 - 2) + 1 == 3 - 1, and the walk turns to -i.
            if (di == 1 && (R - i) + (X - 1) == j) {
                di = 0;
                dj = 1;
            } else if (dj == 1 && (C - j) + Y == R - i) {
                di = -1;
                dj = 0;
            } else if (di == -1 && i == C - j - 1) {
                di = 0;
                dj = -1;
            } else if (dj == -1 && j == i) {
                di = 1;
                dj = 0;
            }
        }
        i += di;
        j += dj;
    }
}

bool SurfaceOver::sampleOriginal(bool knotSampling, MatrixOfQEL_3dPoint& net)
{
    // Cleared before sampling, so a failed attempt can't leave an old grid marked as prepared.
    // Raising the flag again is up to the caller.
    m_prepared = false;
    m_gridParameters[0].RemoveAll(false);
    m_gridParameters[1].RemoveAll(false);
    m_gridPoints.RemoveAll(false);
    net.RemoveAll(false);
    const QEL_NurbsSurface3d_ptr nurbs(m_original);
    if (knotSampling && nurbs.IsValid()) {
        for (int d = 0; d < 2; ++d) {
            const QEL_ParamDirection dir = static_cast<QEL_ParamDirection>(d);
            QEL_ApproxUtils::getDiscretePar(nurbs->getKnotVector(dir), m_gridParameters[d],
                                            m_original->getSeamContinuity(dir, SEAM_TOLERANCE), 2);
        }
        QEL_ConstructionUtils::evalNet(m_original, m_gridParameters[0], m_gridParameters[1], net);
    } else {
        QEL_ConstructionUtils::getDiscretization(m_original, m_gridParameters[0], m_gridParameters[1], net, nullptr,
                                                 nullptr, QEL_ConstructionUtils::MinSize,
                                                 QEL_ConstructionUtils::MinSize, 0, 0, 0, 0);
    }
    const std::size_t rows = m_gridParameters[0].size(), columns = m_gridParameters[1].size();
    // The net must have one point per pair of parameters; otherwise m_gridPoints stays empty,
    // though the parameter lists may already be filled.
    if (rows == 0 || columns == 0 || net.rowCount() != rows || net.columnCount() != columns)
        return false;
    m_gridPoints.resize(rows, columns);
    return true;
}

bool SurfaceOver::isInOriginalDomain(double u, double v) const
{
    // Dereferences the original without a check, so callers need a valid one.
    return m_original->getDomain(QEL_PARAM_U).contains(u, false) &&
           m_original->getDomain(QEL_PARAM_V).contains(v, false);
}

QEL_2dPoint SurfaceOver::getGridPosition(double u, double v) const
{
    const QEL_2dPoint st = QEL_DistUtils::getNetParameter(m_gridParameters[0], m_gridParameters[1], u, v);
    // The negated comparisons also reject NaN. With 4 rows the accepted range of x is 0 to 3, both
    // ends included.
    if (st.x == QEL_UNSET || st.y == QEL_UNSET || !(st.x >= 0.0) || !(st.y >= 0.0) ||
        st.x > static_cast<double>(m_gridPoints.rowCount() - 1) ||
        st.y > static_cast<double>(m_gridPoints.columnCount() - 1))
        return QEL_2dPoint::Unset;
    return st;
}

bool SurfaceOver::getBoundingBox(QEL_BoundingBox3d& box) const
{
    box.reset();
    if (!isValid())
        return false;
    // A point with one NaN or infinite coordinate is skipped whole, so it can't spoil the box.
    for (std::size_t k = 0; k < m_gridPoints.size(); ++k)
        if (isFinite(m_gridPoints[k]))
            box.expandBy(m_gridPoints[k]);
    return !box.isEmpty();
}

bool SurfaceOver::isClosed(QEL_ParamDirection dir, double tol) const
{
    return isValid() && m_original->isClosed(dir, tol);
}

int SurfaceOver::getSeamContinuity(QEL_ParamDirection dir, double tol) const
{
    return isValid() ? m_original->getSeamContinuity(dir, tol) : -1;
}

int SurfaceOver::getContinuityAt(QEL_ParamDirection dir, double t) const
{
    return isValid() ? m_original->getContinuityAt(dir, t) : NO_CONTINUITY;
}

bool SurfaceOver::getInnerDiscontinuities(QEL_ParamDirection dir, QEL_ListOfDouble& parameters, int continuity,
                                          bool candidatesOnly, bool geometric) const
{
    return isValid() && m_original->getInnerDiscontinuities(dir, parameters, continuity, candidatesOnly, geometric);
}

QEL_Interval SurfaceOver::getDomain(QEL_ParamDirection dir) const
{
    return isValid() ? m_original->getDomain(dir) : QEL_Interval();
}

QEL_BoundingBox2d SurfaceOver::getDomain() const
{
    return isValid() ? m_original->getDomain() : QEL_BoundingBox2d();
}

bool SurfaceOver::setDomain(QEL_ParamDirection dir, QEL_Interval const& domain)
{
    if (!isValid() || !isSingleDirection(dir))
        return false;
    // Must be read before the edit, as the old domain is gone afterwards. The new one is read back
    // from the original rather than taken from the argument. Going from [0, 2] to [10, 20], a grid
    // parameter 0.5 lies at a quarter and becomes 12.5; the points stay as they are.
    const QEL_Interval before = m_original->getDomain(dir);
    if (!m_original->setDomain(dir, domain))
        return false;
    const QEL_Interval after = m_original->getDomain(dir);
    QEL_ListOfDouble& list = m_gridParameters[dir];
    for (std::size_t k = 0; k < list.size(); ++k)
        list[k] = after.getValueAtBarycentricCoordinate(before.getBarycentricCoordinateOf(list[k]));
    return true;
}

double SurfaceOver::getParameterSnapTolerance(QEL_ParamDirection dir) const
{
    return m_original.IsValid() ? m_original->getParameterSnapTolerance(dir) : 0.0;
}

void SurfaceOver::setParameterSnapTolerance(QEL_ParamDirection dir, double tol)
{
    if (m_original.IsValid())
        m_original->setParameterSnapTolerance(dir, tol);
}

bool SurfaceOver::revert(QEL_ParamDirection dir)
{
    if (!isValid() || !isSingleDirection(dir) || !m_original->revert(dir))
        return false;
    QEL_ListOfDouble& list = m_gridParameters[dir];
    // Reversing and negating together keep the list ascending: 0, 1, 3 becomes -3, -1, 0. This
    // fits an original whose revert maps t to -t.
    list.reverse();
    list.negate();
    reverseLines(m_gridPoints, dir);
    reverseNodes(dir);
    return true;
}

bool SurfaceOver::smoothParameterization(QEL_ParamDirection dir, bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                         QEL_ListOfDouble* newBreaks)
{
    if (!isValid() || !isSingleDirection(dir))
        return false;
    // The breaks are needed here to remap the grid even when the caller doesn't want them, so
    // local lists stand in for null arguments.
    QEL_ListOfDouble localOld(10), localNew(10);
    QEL_ListOfDouble* from = oldBreaks ? oldBreaks : &localOld;
    QEL_ListOfDouble* to = newBreaks ? newBreaks : &localNew;
    const bool result = m_original->smoothParameterization(dir, keepWeights, from, to);
    if (result)
        QEL_ConstructionUtils::applyC0ParameterMapping(*from, *to, m_gridParameters[dir], m_gridParameters[dir]);
    return result;
}

bool SurfaceOver::removeArtificialWeights() { return m_original.IsValid() && m_original->removeArtificialWeights(); }

bool SurfaceOver::removeArtificialDiscontinuities(QEL_ParamDirection dir)
{
    return m_original.IsValid() && m_original->removeArtificialDiscontinuities(dir);
}

bool SurfaceOver::trim(QEL_ParamDirection dir, QEL_Interval const& range)
{
    if (!isValid() || !isSingleDirection(dir) || !m_original->trim(dir, range))
        return false;
    // The domain is read back because the grid must match what the original really became, which
    // need not equal range.
    const QEL_Interval domain = m_original->getDomain(dir);
    QEL_ListOfDouble& list = m_gridParameters[dir];
    const double lo = domain.getMin(), hi = domain.getMax();
    if (list.size() > 0 && list[0] < lo) {
        makeBorderLine(dir, lo);
        while (list.size() > 0 && list[0] < lo) {
            list.RemovePosition(0);
            removeLine(m_gridPoints, dir, true);
            removeNodeLine(dir, true);
        }
        if (list.size() == 0 || list[0] > lo) {
            list.Prepend(lo);
            insertBorderLine(dir, true);
        }
    }
    if (list.size() > 0 && list[list.size() - 1] > hi) {
        makeBorderLine(dir, hi);
        while (list.size() > 0 && list[list.size() - 1] > hi) {
            list.RemovePosition(list.size() - 1);
            removeLine(m_gridPoints, dir, false);
            removeNodeLine(dir, false);
        }
        if (list.size() == 0 || list[list.size() - 1] < hi) {
            list.Append(hi);
            insertBorderLine(dir, false);
        }
    }
    return true;
}

QEL_KnotVector SurfaceOver::getFitKnotVector(QEL_ParamDirection dir) const
{
    return isValid() && isSingleDirection(dir) ? m_original->getFitKnotVector(dir) : QEL_KnotVector();
}

bool SurfaceOver::swapUV()
{
    if (!isValid() || !m_original->swapUV())
        return false;
    QEL_ListOfDouble u = m_gridParameters[0];
    m_gridParameters[0] = m_gridParameters[1];
    m_gridParameters[1] = u;
    // A grid of 4 x 6 nodes becomes 6 x 4, matching the exchanged lists. The projection direction
    // is a vector in space and needs no change.
    m_gridPoints.Transpose();
    transposeNodes();
    return true;
}

bool SurfaceOver::createNurbsSurface(QEL_NurbsSurface3d_ptr&) const { return false; }

} // namespace qel_detail
