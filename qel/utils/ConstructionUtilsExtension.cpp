// Extension of NURBS surfaces beyond their open sides by one straight Bezier span.
#include "qel/utils/ConstructionUtils.h"

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/3dPoint.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/nurbs/NurbsSurfaceBase.h"
#include "qel/utils/detail/HomogeneousPoints.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr double kClosedTolerance = 1.490116119385e-8;
constexpr double kTinySquare = 1e-12;

// The net of homogeneous points (x w, y w, z w, w; w = 1 for polynomial surfaces), rows along u;
// it grows by whole rows and columns. The old points are carried as they are stored.
struct Net {
    using Point = std::array<double, 4>;
    std::size_t rows = 0;
    std::size_t columns = 0;
    std::vector<Point> points;

    Point const& stored(std::size_t i, std::size_t j) const { return points[i * columns + j]; }
    QEL_3dPoint at(std::size_t i, std::size_t j) const
    {
        Point const& h = stored(i, j);
        return QEL_3dPoint(h[0] / h[3], h[1] / h[3], h[2] / h[3]);
    }
    double weight(std::size_t i, std::size_t j) const { return stored(i, j)[3]; }

    // The transposed net, so that one routine extends both directions.
    Net transposed() const
    {
        Net t;
        t.rows = columns;
        t.columns = rows;
        t.points.resize(points.size());
        for (std::size_t i = 0; i < rows; ++i)
            for (std::size_t j = 0; j < columns; ++j)
                t.points[j * rows + i] = stored(i, j);
        return t;
    }
};

// The smallest squared height above 1e-12 of the first legs E_j = P(border, j) - P(inner, j)
// over the border's tangent line; the largest double when there is none.
double minimumLegHeight(Net const& net, std::size_t border, std::size_t inner)
{
    double m = std::numeric_limits<double>::max();
    const std::size_t C = net.columns - 1;
    for (std::size_t j = 0; j <= C; ++j) {
        const std::size_t before = j == 0 ? 0 : j - 1;
        const std::size_t after = j == C ? C : j + 1;
        const QEL_3dVector D = net.at(border, after) - net.at(border, before);
        const QEL_3dVector E = net.at(border, j) - net.at(inner, j);
        const double dd = D * D;
        const double h2 = dd <= kTinySquare ? E * E : CrossProduct(D, E) * CrossProduct(D, E) / dd;
        if (h2 > kTinySquare && h2 < m)
            m = h2;
    }
    return m;
}

// Adds p rows beyond row 0 (start) or the last row (end) on the continued first leg, scaled by
// s, and the matching knot span to the compressed knots. A side without leg height to measure,
// or whose new knot would not move away from the old end, is left as it is. False when the new
// rows or knot are not finite.
bool extendRows(Net& net, std::size_t p, double d, bool atStart, QEL_ListOfDouble& values,
                QEL_ListOfSizeType& multiplicities)
{
    const std::size_t L = net.rows - 1;
    const std::size_t border = atStart ? 0 : L;
    const std::size_t inner = atStart ? 1 : L - 1;
    const double m = minimumLegHeight(net, border, inner);
    if (m == std::numeric_limits<double>::max())
        return true;
    const double s = d / (static_cast<double>(p) * std::sqrt(m));
    const std::size_t last = values.size() - 1;
    const double end = atStart ? values[0] : values[last];
    const double neighbour = atStart ? values[1] : values[last - 1];
    const double knot = end + s * (end - neighbour);
    if (!std::isfinite(knot) || !std::isfinite(s))
        return false;
    if (atStart ? !(knot < end) : !(knot > end))
        return true;

    const std::size_t C = net.columns;
    std::vector<Net::Point> rows(p * C);
    for (std::size_t j = 0; j < C; ++j) {
        const QEL_3dPoint P0 = net.at(border, j);
        const QEL_3dVector leg = P0 - net.at(inner, j);
        const double w = net.weight(border, j);
        // Row r (1 .. p) lies r legs of length s out, the outermost p s legs; the border's weight.
        for (std::size_t r = 1; r <= p; ++r) {
            const QEL_3dPoint q = P0 + (static_cast<double>(r) * s) * leg;
            Net::Point& h = rows[(r - 1) * C + j];
            h = {w * q[0], w * q[1], w * q[2], w};
            if (!std::isfinite(h[0]) || !std::isfinite(h[1]) || !std::isfinite(h[2]))
                return false;
        }
    }
    Net grown;
    grown.rows = net.rows + p;
    grown.columns = C;
    grown.points.reserve(grown.rows * C);
    auto appendNew = [&](std::size_t r) {
        grown.points.insert(grown.points.end(), rows.begin() + (r - 1) * C, rows.begin() + r * C);
    };
    if (atStart)
        for (std::size_t r = p; r >= 1; --r)
            appendNew(r);
    grown.points.insert(grown.points.end(), net.points.begin(), net.points.end());
    if (!atStart)
        for (std::size_t r = 1; r <= p; ++r)
            appendNew(r);
    net = grown;
    if (atStart) {
        values.Prepend(knot);
        multiplicities.Prepend(p);
    } else {
        values.Append(knot);
        multiplicities.Append(p);
    }
    return true;
}

// Both ends of one direction: the rows of net follow that direction.
bool extendDirection(Net& net, QEL_KnotVector& knots, double d)
{
    QEL_ListOfDouble values;
    QEL_ListOfSizeType multiplicities;
    if (net.rows < 2 || !knots.getCompressedKnotVector(values, multiplicities) || values.size() < 2)
        return false;
    const std::size_t p = knots.getDegree();
    if (!extendRows(net, p, d, true, values, multiplicities) || !extendRows(net, p, d, false, values, multiplicities))
        return false;
    knots = QEL_KnotVector(p, values, multiplicities);
    return knots.getControlPointCount() == net.rows;
}

} // namespace

bool QEL_ConstructionUtils::extendSurface(QEL_NurbsSurface3d_ptr surface, double d)
{
    if (surface.IsNull() || !surface->base().isValid() || !std::isfinite(d))
        return false;
    if (d <= 0.0)
        return true;
    QEL_NurbsSurfaceBase& S = surface->base();
    const bool open[2] = {!S.isClosed(QEL_PARAM_U, kClosedTolerance), !S.isClosed(QEL_PARAM_V, kClosedTolerance)};
    if (!open[0] && !open[1])
        return true;
    QEL_NurbsSurfaceBase work(S);
    const QEL_ParamDirection dirs[2] = {QEL_PARAM_U, QEL_PARAM_V};
    for (QEL_ParamDirection dir : dirs)
        if (open[dir] && !work.isClamped(dir, QEL_CURVE_BOTH_ENDS) && !work.convertToClamped(dir, QEL_CURVE_BOTH_ENDS))
            return false;

    Net net;
    net.rows = work.getControlPointCount(QEL_PARAM_U);
    net.columns = work.getControlPointCount(QEL_PARAM_V);
    net.points.resize(net.rows * net.columns);
    const bool rational = work.isRational();
    for (std::size_t i = 0; i < net.rows; ++i)
        for (std::size_t j = 0; j < net.columns; ++j) {
            double const* cp = static_cast<QEL_NurbsSurfaceBase const&>(work).getCP(i, j);
            if (!cp)
                return false;
            Net::Point& h = net.points[i * net.columns + j];
            h = {cp[0], cp[1], cp[2], rational ? cp[3] : 1.0};
        }
    QEL_KnotVector knots[2] = {work.getKnotVector(QEL_PARAM_U), work.getKnotVector(QEL_PARAM_V)};
    if (open[0] && !extendDirection(net, knots[0], d))
        return false;
    if (open[1]) {
        Net t = net.transposed();
        if (!extendDirection(t, knots[1], d))
            return false;
        net = t.transposed();
    }

    QEL_ListOfDouble valuesU, valuesV;
    if (!work.changeCharacteristics(knots[0].getDegree(), knots[1].getDegree(), net.rows, net.columns) ||
        !knots[0].getKnotValues(valuesU) || !knots[1].getKnotValues(valuesV) ||
        !work.setKnotValues(QEL_PARAM_U, valuesU) || !work.setKnotValues(QEL_PARAM_V, valuesV))
        return false;
    const std::size_t stride = work.getStride();
    for (std::size_t i = 0; i < net.rows; ++i)
        for (std::size_t j = 0; j < net.columns; ++j) {
            double* cp = work.getCP(i, j);
            if (!cp)
                return false;
            std::memcpy(cp, net.stored(i, j).data(), stride * sizeof(double));
        }
    if (!work.isValid() || !qel_detail::isSoundHomogeneous(work.getCP(0, 0), net.rows * net.columns, stride, rational))
        return false;
    S = work;
    return true;
}
