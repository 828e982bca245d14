/*
 * Projects a grid of nodes sampled on one surface onto another and keeps that grid in step with
 * later edits. Construction and extend run prepareSurface, which hands nodes to projectNode in
 * spiral order, may replace the base by a grown clone and sets m_prepared last; isValid depends on
 * that flag. m_gridPoints and m_baseParameters are indexed alike by node, so a change to the
 * layout of one must be matched in the other. For a trim, makeBorderLine must run before
 * insertBorderLine, which inserts the two lists that the former fills.
 */
#include "qel/surfaces/SurfaceOverSurface3d.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Interval.h"
#include "qel/math/Line.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/CurveOverSurface3d.h"
#include "qel/surfaces/detail/SurfaceOverServices.h"
#include "qel/surfaces/detail/WrappedGeometry.h"

QEL_IMPLEMENT_CLASS(QEL_SurfaceOverSurface3d)
QEL_IMPLEMENT_LIST(QEL_SurfaceOverSurface3d_ptr)

using qel_detail::SurfaceOverServices;

namespace {
// One tolerance serves three tests in projectNode: the tie between two border sides, a node
// already on its border point, and the offset of a node from the projection line.
const double CLOSE = QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE;
// The depth of the record whose normal stands in where the first partials give none.
constexpr std::size_t FALLBACK_DEPTH = 4;

bool isFinite(QEL_3dPoint const& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool isFinite(QEL_2dPoint const& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
// The squared length is tested, so a tiny vector fails as well as a zero one: a single component
// of 1e-170 squares to 1e-340, which underflows to 0.
bool isLineDirection(QEL_3dVector const& w)
{
    return std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z) && w.LengthSqr() > 0.0;
}
} // namespace

// What a preparation takes from the base once.
struct QEL_SurfaceOverSurface3d::Preparation {
    MatrixOfQEL_3dPoint net;
    // The base's domain before any growth, u then v. Nodes are projected against this one, because
    // growth waits until the spiral is done.
    QEL_Interval domain[2];
    QEL_2dVector snap;
    // The border curves: [0] u minimal, u maximal; [1] v minimal, v maximal.
    QEL_Curve3d_ptr border[2][2];
};

QEL_SurfaceOverSurface3d::QEL_SurfaceOverSurface3d() = default;

QEL_SurfaceOverSurface3d::QEL_SurfaceOverSurface3d(QEL_Surface3d_ptr const& original, QEL_Surface3d_ptr const& base,
                                                   bool extensionPermission, QEL_3dVector const& direction,
                                                   double maxDistance, bool knotSampling)
    : SurfaceOver(original, extensionPermission, direction, maxDistance), m_base(base)
{
    if (original.IsValid() && original->isValid() && base.IsValid() && base->isValid())
        prepareSurface(knotSampling);
}

// The base parameters stay usable with a cloned base because a clone keeps the parameterisation.
// The border lists are not copied: they hold data only in the middle of a trim.
QEL_SurfaceOverSurface3d::QEL_SurfaceOverSurface3d(QEL_SurfaceOverSurface3d const& other, bool deep)
    : SurfaceOver(other), m_baseParameters(other.m_baseParameters)
{
    if (!deep)
        m_base = other.m_base;
    else if (other.m_base.IsValid())
        m_base = other.m_base->clone();
}

QEL_SurfaceOverSurface3d& QEL_SurfaceOverSurface3d::operator=(QEL_SurfaceOverSurface3d const& other)
{
    if (this == &other)
        return *this;
    SurfaceOver::operator=(other);
    QEL_Surface3d_ptr copy;
    if (other.m_base.IsValid())
        copy = other.m_base->clone();
    // Assigned even when the source has no base: copy is then empty and the former base is let go.
    m_base = copy;
    m_baseParameters = other.m_baseParameters;
    return *this;
}

QEL_SurfaceOverSurface3d::~QEL_SurfaceOverSurface3d() = default;

bool QEL_SurfaceOverSurface3d::isValid() const
{
    // The surfaces are asked again on each call because they are shared and another holder may
    // have changed them since the preparation.
    return m_prepared && m_original.IsValid() && m_base.IsValid() && m_original->isValid() && m_base->isValid();
}

QEL_Geometry_ptr QEL_SurfaceOverSurface3d::clone() const
{
    QEL_Geometry_ptr p;
    p.Create(new QEL_SurfaceOverSurface3d(*this, true));
    return p;
}

QEL_Geometry_ptr QEL_SurfaceOverSurface3d::cloneSmart() const
{
    QEL_Geometry_ptr p;
    p.Create(new QEL_SurfaceOverSurface3d(*this, false));
    return p;
}

// Projects a single point outside the preparation. The argument that projectNode fills with
// m_extension is false here, and the domain is read from m_base each time, so a base grown by
// prepareSurface brings its larger domain.
bool QEL_SurfaceOverSurface3d::project(QEL_3dPoint const& p, QEL_3dVector const& w, QEL_2dPoint const& start,
                                       QEL_3dPoint& foot, QEL_2dPoint& uv) const
{
    QEL_Interval domU = m_base->getDomain(QEL_PARAM_U), domV = m_base->getDomain(QEL_PARAM_V);
    // Normal projection does not read w and answers true whatever the search wrote, so a caller
    // can judge the result only by foot and uv.
    if (!isParallelProjection()) {
        SurfaceOverServices::surfaceFoot(p, m_base, start, domU, domV, false, foot, uv, nullptr, nullptr);
        return true;
    }
    if (!isLineDirection(w)) {
        foot = QEL_3dPoint::Unset;
        uv = QEL_2dPoint::Unset;
        return false;
    }
    return SurfaceOverServices::lineHit(QEL_Line3d(p, w), m_base, start, domU, domV, false, foot, uv);
}

void QEL_SurfaceOverSurface3d::prepareSurface(bool knotSampling)
{
    Preparation prep;
    m_baseParameters.RemoveAll(false);
    if (!sampleOriginal(knotSampling, prep.net))
        return;
    const std::size_t rows = prep.net.rowCount(), columns = prep.net.columnCount();
    m_baseParameters.resize(rows, columns);
    // Nodes that the spiral does not reach must not pass for projected ones, so all entries start
    // unset.
    m_baseParameters.SetAll(QEL_2dPoint::Unset);
    prep.domain[0] = m_base->getDomain(QEL_PARAM_U);
    prep.domain[1] = m_base->getDomain(QEL_PARAM_V);
    prep.snap = m_base->getParameterSnapTolerances();
    // The border curves serve only lines that miss the base when extension is not permitted, so
    // they are not built otherwise. One that cannot be built stays null and is passed over in
    // projectNode.
    if (isParallelProjection() && !m_extension) {
        m_base->createIsoCurve(QEL_SIDE_U_MIN, prep.border[0][0]);
        m_base->createIsoCurve(QEL_SIDE_U_MAX, prep.border[0][1]);
        m_base->createIsoCurve(QEL_SIDE_V_MIN, prep.border[1][0]);
        m_base->createIsoCurve(QEL_SIDE_V_MAX, prep.border[1][1]);
    }
    std::vector<std::pair<std::size_t, std::size_t>> order;
    getSpiralOrder(rows, columns, order);
    // An order that does not cover the whole grid counts as a rejection from the start, since the
    // nodes left out have no projection.
    bool someRejected = order.size() != rows * columns, someAccepted = false;
    QEL_2dPoint start = QEL_2dPoint::Unset;
    for (auto const& [i, j] : order) {
        const bool accepted = projectNode(prep, i, j, start);
        // An accepted node's parameters start the search for the next node. Those of a rejected
        // node are not handed on, because they could draw the local search to the wrong part of
        // the base.
        start = accepted ? m_baseParameters(i, j) : QEL_2dPoint::Unset;
        (accepted ? someAccepted : someRejected) = true;
        // Without extension permission one rejected node decides.
        if (!accepted && !m_extension)
            return;
    }
    // Without extension permission, a rejected node has already returned above, so this catches an
    // incomplete order; with permission, it catches a grid in which no node was accepted.
    if (someRejected && (!m_extension || !someAccepted))
        return;
    if (m_extension) {
        // The base grows to hold every accepted node; nodes it cannot hold leave the surface
        // unprepared.
        QEL_Interval range[2] = {prep.domain[0], prep.domain[1]};
        // The range widens node by node: for a u domain of 0 to 1, nodes at 1.2 and -0.1 give -0.1
        // to 1.2 and mark u. A direction left unmarked is not extended.
        bool beyond[2] = {false, false};
        for (std::size_t k = 0; k < m_baseParameters.size(); ++k) {
            const QEL_2dPoint uv = m_baseParameters[k];
            if (!isFinite(uv))
                continue;
            for (int d = 0; d < 2; ++d)
                if (uv[d] < range[d].getMin() || uv[d] > range[d].getMax()) {
                    range[d].expandBy(uv[d]);
                    beyond[d] = true;
                }
        }
        if (beyond[0] || beyond[1]) {
            // The given base belongs to other holders too, so a clone is extended. m_base is
            // replaced only when the clone has been extended and is valid; a failure leaves it as
            // it was.
            const QEL_Geometry_ptr copy = m_base->clone();
            QEL_Surface3d_ptr grown(copy);
            if (grown.IsNull())
                return;
            for (int d = 0; d < 2; ++d)
                if (beyond[d] && !grown->extend(static_cast<QEL_ParamDirection>(d), range[d]))
                    return;
            if (!grown->isValid())
                return;
            m_base = grown;
        }
    }
    m_prepared = true;
}

// The return value alone tells acceptance. Both outputs are references into the grid, so a node
// refused for its distance still leaves its projected point and parameters there.
bool QEL_SurfaceOverSurface3d::projectNode(Preparation& prep, std::size_t i, std::size_t j, QEL_2dPoint const& start)
{
    const QEL_3dPoint P = prep.net(i, j);
    QEL_3dPoint& point = m_gridPoints(i, j);
    QEL_2dPoint& uv = m_baseParameters(i, j);
    const bool parallel = isParallelProjection();
    QEL_3dVector w = m_direction;
    // In offset mode the direction differs from node to node, so it is taken from the original at
    // the node's own parameters.
    if (isOffset())
        w = m_original->getNormalAt(m_gridParameters[0][i], m_gridParameters[1][j], QEL_LIMIT_FROM_BELOW,
                                    QEL_LIMIT_FROM_BELOW);
    QEL_CurveSide sides[2] = {QEL_CURVE_NEITHER_END, QEL_CURVE_NEITHER_END};
    bool hit = true;
    double d = QEL_UNSET;
    QEL_Interval domU = prep.domain[0], domV = prep.domain[1];
    if (!isFinite(P) || (parallel && !isLineDirection(w))) {
        point = QEL_3dPoint::Unset;
        uv = QEL_2dPoint::Unset;
        return false;
    }
    if (!parallel) {
        SurfaceOverServices::surfaceFoot(P, m_base, start, domU, domV, m_extension, point, uv, &d, sides);
        if (m_extension)
            sides[0] = sides[1] = QEL_CURVE_NEITHER_END;
    } else {
        const QEL_Line3d line(P, w);
        hit = SurfaceOverServices::lineHit(line, m_base, start, domU, domV, m_extension, point, uv);
        if (hit) {
            d = P.Dist(point);
        } else if (!m_extension) {
            // The border point nearest to the line: a side, or the corner when both are as near.
            double best[2] = {DBL_MAX, DBL_MAX}, at[2] = {QEL_UNSET, QEL_UNSET};
            int side[2] = {-1, -1};
            for (int pair = 0; pair < 2; ++pair)
                for (int k = 0; k < 2; ++k) {
                    if (prep.border[pair][k].IsNull())
                        continue;
                    QEL_3dPoint foot;
                    double t = QEL_UNSET, dist = QEL_UNSET;
                    SurfaceOverServices::lineCurveClosest(line, prep.border[pair][k], foot, t, dist);
                    // Written as a negation so that a NaN distance is passed over too. Of two
                    // equally near sides of a pair, the first stays.
                    if (t == QEL_UNSET || !(dist < best[pair]))
                        continue;
                    best[pair] = dist;
                    at[pair] = t;
                    side[pair] = k;
                }
            auto end = [&](int dir) {
                return side[dir] == 0 ? prep.domain[dir].getMin() : prep.domain[dir].getMax();
            };
            if (side[0] < 0 && side[1] < 0) {
                point = QEL_3dPoint::Unset;
                uv = QEL_2dPoint::Unset;
                return false;
            }
            // A side with constant u runs along v, so its curve parameter is the v value. With
            // distances 2 to the u side and 5 to the v side, the u side wins and uv is (u end,
            // at[0]). When the two differ by no more than CLOSE, both ends are taken, which is the
            // corner.
            if (side[1] < 0 || best[1] - CLOSE > best[0]) {
                uv = QEL_2dPoint(end(0), at[0]);
                side[1] = -1;
            } else if (side[0] < 0 || best[0] - CLOSE > best[1]) {
                uv = QEL_2dPoint(at[1], end(1));
                side[0] = -1;
            } else {
                uv = QEL_2dPoint(end(0), end(1));
            }
            // The cast needs the enumerators for neither end, start and end to be -1, 0 and 1, as
            // side uses them.
            sides[0] = static_cast<QEL_CurveSide>(side[0]);
            sides[1] = static_cast<QEL_CurveSide>(side[1]);
            // Evaluated on the base at uv instead of taking the curve's foot, so that the stored
            // point and parameters belong together, also at a corner.
            point = m_base->getPointAt(uv.x, uv.y, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
            d = P.Dist(point);
        }
    }
    bool onBoundary = false;
    if (!m_extension) {
        bool snapped = false;
        for (int dir = 0; dir < 2; ++dir) {
            if (sides[dir] != QEL_CURVE_NEITHER_END || !std::isfinite(uv[dir]))
                continue;
            // Parameters near an end move onto it: with a domain of 0 to 10 and a tolerance of
            // 0.01, 0.004 becomes 0 and 9.995 becomes 10. A value below the minimum gives a
            // negative difference and is moved too. The side is recorded, so the border test below
            // applies to the node.
            if (uv[dir] - prep.domain[dir].getMin() <= prep.snap[dir]) {
                uv[dir] = prep.domain[dir].getMin();
                sides[dir] = QEL_CURVE_START;
                snapped = true;
            } else if (prep.domain[dir].getMax() - uv[dir] <= prep.snap[dir]) {
                uv[dir] = prep.domain[dir].getMax();
                sides[dir] = QEL_CURVE_END;
                snapped = true;
            }
        }
        // Snapping has moved uv, so the point and its distance from P must follow before the
        // distance is judged.
        if (snapped) {
            point = m_base->getPointAt(uv.x, uv.y, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
            d = P.Dist(point);
        }
        onBoundary = sides[0] != QEL_CURVE_NEITHER_END || sides[1] != QEL_CURVE_NEITHER_END;
    }
    // The negated comparison also rejects a NaN distance; a distance equal to the maximum is
    // accepted.
    if (!(d <= m_maxDistance) || !isFinite(point) || !isFinite(uv))
        return false;
    // With extension permission a line that misses leaves d unset, so hit is what refuses the
    // node, however the comparison above turned out.
    if (!onBoundary)
        return !(m_extension && parallel) || hit;
    // A node lying on its border point needs no direction test, as hardly any distance is left to
    // project.
    if (d <= CLOSE)
        return true;
    // A border point stands only where it is a true projection of P.
    QEL_Surface3dPoint record;
    // A parallel projection needs only the position, since its direction is known; a normal
    // projection needs first partials for the base normal.
    if (!m_base->evalSurfacePointAt(uv.x, uv.y, record, parallel ? 0 : 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
        return false;
    QEL_3dVector along = w;
    if (!parallel) {
        if (!record.isRegular() && !m_base->evalSurfacePointAt(uv.x, uv.y, record, FALLBACK_DEPTH,
                                                                QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
            return false;
        along = record.getNormal();
    }
    if (!isLineDirection(along))
        return false;
    const QEL_Line3d line(record.Position(), along);
    // P must lie on the line through the border point along the projection direction. With the
    // border point at the origin and the direction along z, P = (0, 0, 2) is 0 away and accepted,
    // while (1, 0, 2) is 1 away and refused.
    const double off = line.getDistanceTo(P);
    return off != QEL_UNSET && off <= CLOSE;
}

bool QEL_SurfaceOverSurface3d::transform(QEL_Transformation3d const& trafo)
{
    if (!isValid())
        return false;
    // One object may serve as both original and base. It must then be moved once, or the
    // transformation would be applied twice.
    const bool same = m_original.DataPtr() == m_base.DataPtr();
    if (!qel_detail::transformsFinitely(m_original, trafo) || (!same && !qel_detail::transformsFinitely(m_base, trafo)))
        return false;
    QEL_3dVector direction = m_direction;
    // Only a fixed direction is transformed: offset mode takes its direction from the original's
    // normals, and normal projection has none.
    if (isParallelProjection() && !isOffset()) {
        trafo.applyTrafo(direction);
        if (!isLineDirection(direction))
            return false;
    }
    // The points are moved in a copy that is stored only after both surfaces have moved. The base
    // parameters need no change, because a transformed base keeps its parameterisation.
    MatrixOfQEL_3dPoint points = m_gridPoints;
    for (std::size_t k = 0; k < points.size(); ++k)
        if (isFinite(points[k]))
            trafo.applyTrafo(points[k]);
    if (!m_original->transform(trafo) || (!same && !m_base->transform(trafo)))
        return false;
    m_direction = direction;
    m_gridPoints = points;
    return true;
}

bool QEL_SurfaceOverSurface3d::extend(QEL_ParamDirection dir, QEL_Interval const& range)
{
    if (!isValid() || (dir != QEL_PARAM_U && dir != QEL_PARAM_V))
        return false;
    // The trial has its own original but shares the base. That is harmless to other holders, since
    // prepareSurface clones the base before growing it.
    QEL_SurfaceOverSurface3d trial(*this, false);
    if (!trial.m_original->extend(dir, range))
        return false;
    trial.m_extension = true;
    trial.prepareSurface(false);
    // The real original is extended only once the trial has prepared. It is extended in place, not
    // replaced by the trial's clone, so its other holders see the change.
    if (!trial.isValid() || !m_original->extend(dir, range))
        return false;
    takeGrid(trial);
    m_base = trial.m_base;
    m_baseParameters = trial.m_baseParameters;
    return true;
}

bool QEL_SurfaceOverSurface3d::createIsoCurve(QEL_ParamDirection dir, double t, QEL_Curve3d_ptr& curve) const
{
    if (!isValid() || (dir != QEL_PARAM_U && dir != QEL_PARAM_V))
        return false;
    QEL_Curve3d_ptr result;
    if (isOffset()) {
        result.Create(new QEL_CurveOnSurface3d(dir, t, m_original));
    } else {
        QEL_Curve3d_ptr iso;
        if (!m_original->createIsoCurve(dir, t, iso) || iso.IsNull())
            return false;
        result.Create(new QEL_CurveOverSurface3d(iso, m_base, m_extension, m_direction, nullptr, nullptr, QEL_UNSET,
                                                 DBL_MAX, false));
    }
    if (result.IsNull() || !result->isValid())
        return false;
    curve = result;
    return true;
}

// Only the order of the entries changes. The parameters inside them stay, because the base itself
// is not reversed.
void QEL_SurfaceOverSurface3d::reverseNodes(QEL_ParamDirection dir) { qel_detail::reverseLines(m_baseParameters, dir); }

// Rows and columns swap, but the two values within an entry do not: they refer to the base, whose
// u and v stay as they are.
void QEL_SurfaceOverSurface3d::transposeNodes() { m_baseParameters.Transpose(); }

void QEL_SurfaceOverSurface3d::removeNodeLine(QEL_ParamDirection dir, bool first)
{
    qel_detail::removeLine(m_baseParameters, dir, first);
}

// The new nodes are interpolated from the present grid, not projected. Between nodes at u 0 and 1
// with base parameters (0.2, 0.5) and (0.4, 0.5), a border at u 0.5 gets (0.3, 0.5), and its point
// is the base's point there.
void QEL_SurfaceOverSurface3d::makeBorderLine(QEL_ParamDirection dir, double value)
{
    QEL_ListOfDouble const& other = m_gridParameters[dir == QEL_PARAM_U ? 1 : 0];
    m_borderParameters.RemoveAll(false);
    m_borderPoints.RemoveAll(false);
    for (std::size_t k = 0; k < other.size(); ++k) {
        const QEL_2dPoint uv =
            dir == QEL_PARAM_U ? getAuxSurfaceParameter(value, other[k]) : getAuxSurfaceParameter(other[k], value);
        // An entry is appended even when it has no finite parameter, so that both lists keep one
        // entry for each crossing grid line.
        m_borderParameters.Append(uv);
        m_borderPoints.Append(isFinite(uv) ? m_base->getPointAt(uv.x, uv.y, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW)
                                           : QEL_3dPoint::Unset);
    }
}

void QEL_SurfaceOverSurface3d::insertBorderLine(QEL_ParamDirection dir, bool first)
{
    // Both matrices get the new line at the same place, or points and parameters would no longer
    // share node indices.
    qel_detail::insertLine(m_baseParameters, dir, first, m_borderParameters);
    qel_detail::insertLine(m_gridPoints, dir, first, m_borderPoints);
}
