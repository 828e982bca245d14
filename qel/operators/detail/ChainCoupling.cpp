/*
 * Turns coupling points and link parameters into ascending lists of parameters strictly inside the
 * knot domain of each chain. couplingParameters projects points onto the chains and
 * splitParameters takes over links; both use enclosingKnots to snap a parameter to a close knot,
 * and store it through insertAscending. raiseSegments stands apart from this and adds segments to
 * a surface.
 */
#include "qel/operators/detail/ChainCoupling.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "qel/curves/detail/AngleSweep.h"
#include "qel/math/Unset.h"
#include "qel/operators/SurfaceApproxOperator.h"
#include "qel/utils/DistUtils.h"

namespace qel_detail {

namespace {

// The distinct knots a < b with a < t < b, when t is no knot; false otherwise.
bool enclosingKnots(QEL_ListOfDouble const& values, double t, double& a, double& b)
{
    // The values must be ascending and distinct, since upper_bound searches them and the entry
    // before its result is taken as the last knot not above t.
    const auto it = std::upper_bound(values.Vector().begin(), values.Vector().end(), t);
    if (it == values.Vector().begin() || it == values.Vector().end() || *(it - 1) == t)
        return false;
    a = *(it - 1);
    b = *it;
    return true;
}

} // namespace

ListOfQEL_Curve3d_ptr asCurves(ListOfQEL_Strip_ptr const& strips)
{
    ListOfQEL_Curve3d_ptr curves(strips.size());
    for (std::size_t i = 0; i < strips.size(); ++i)
        curves.Append(QEL_Curve3d_ptr(strips[i]));
    return curves;
}

bool usableParameter(double t) { return isFiniteValue(t); }

bool strictlyInside(QEL_Interval const& d, double t) { return usableParameter(t) && d.getMin() < t && t < d.getMax(); }

bool insertAscending(QEL_ListOfDouble& list, double t)
{
    std::vector<double>& v = list.Vector();
    const auto it = std::lower_bound(v.begin(), v.end(), t);
    // Only an exact duplicate is refused; the false result lets couplingParameters try its
    // alternative.
    if (it != v.end() && *it == t)
        return false;
    v.insert(it, t);
    return true;
}

void couplingParameters(ListOfQEL_Curve3d_ptr const& chains, ListOfListOfQEL_3dPoint const& points,
                        ListOfQEL_KnotVector const& knotVectors, ListOfQEL_ListOfDouble& parameters)
{
    const std::size_t n = chains.size();
    parameters.RemoveAll(true);
    parameters.resize(n);
    std::size_t shortest = n > 0 ? static_cast<std::size_t>(-1) : 0;
    for (std::size_t k = 0; k < n; ++k) {
        QEL_ListOfDouble& list = parameters[k];
        if (k < points.size() && k < knotVectors.size() && chains[k].IsValid()) {
            QEL_ListOfDouble values;
            QEL_ListOfSizeType multiplicities;
            knotVectors[k].getCompressedKnotVector(values, multiplicities);
            const QEL_Interval domain = knotVectors[k].getDomain();
            for (std::size_t j = 0; j < points[k].size(); ++j) {
                QEL_3dPoint foot;
                double t = QEL_UNSET;
                double d = QEL_UNSET;
                QEL_DistUtils::closestPoint(points[k][j], chains[k], foot, &t, &d, nullptr);
                if (!(d <= COUPLING_DISTANCE) || !strictlyInside(domain, t))
                    continue;
                double a = 0.0;
                double b = 0.0;
                double alternative = QEL_UNSET;
                if (enclosingKnots(values, t, a, b)) {
                    const double share = KNOT_SNAP_SHARE * (b - a);
                    if (t - a < share) {
                        t = a;
                        // The alternative stands in when the knot is already taken. If the share
                        // came to 0.1 on a span from 2 to 3, with 2 an inner knot, a point at 2.04
                        // would get 2 and another at 2.06 would get 2.1.
                        alternative = a + share;
                    } else if (b - t < share) {
                        t = b;
                        alternative = b - share;
                    }
                }
                // Snapping can reach a domain end, hence the second test.
                if (!strictlyInside(domain, t))
                    continue;
                if (!insertAscending(list, t) && alternative != QEL_UNSET)
                    insertAscending(list, alternative);
            }
        }
        shortest = std::min(shortest, list.size());
    }
    // Entry j is the j-th smallest parameter of its chain, whatever the order of the points. All
    // lists are cut to the shortest, which drops the largest parameters, and one chain without
    // usable points empties them all.
    for (std::size_t k = 0; k < n; ++k)
        parameters[k].resize(shortest);
}

void splitParameters(ListOfQEL_ListOfDouble const& linkParameters, QEL_ListOfBool const& reversed, bool splitAtLinks,
                     bool forceSplitting, ListOfQEL_KnotVector& knotVectors, ListOfQEL_ListOfDouble& parameters)
{
    parameters.RemoveAll(true);
    parameters.resize(knotVectors.size());
    if (!splitAtLinks)
        return;
    for (std::size_t i = 0; i < knotVectors.size() && i < linkParameters.size(); ++i) {
        QEL_KnotVector& knots = knotVectors[i];
        const QEL_Interval domain = knots.getDomain();
        for (std::size_t j = 0; j < linkParameters[i].size(); ++j) {
            double t = linkParameters[i][j];
            // A reversed chain runs over the negated range, so its link at 3 is found at -3.
            if (i < reversed.size() && reversed[i])
                t = -t;
            if (!strictlyInside(domain, t))
                continue;
            QEL_ListOfDouble values;
            QEL_ListOfSizeType multiplicities;
            // Read anew for each link, because insertKnot below may have changed the vector.
            knots.getCompressedKnotVector(values, multiplicities);
            double a = 0.0;
            double b = 0.0;
            if (enclosingKnots(values, t, a, b)) {
                const double share = KNOT_SNAP_SHARE * (b - a);
                if (t - a < share) {
                    // A link that would snap to a domain end gives no split.
                    if (a == domain.getMin())
                        continue;
                    t = a;
                } else if (b - t < share) {
                    if (b == domain.getMax())
                        continue;
                    t = b;
                } else if (!forceSplitting || !knots.insertKnot(t, 1)) {
                    // A link away from the knots counts only when splitting is forced and its knot
                    // goes in; one that already is a knot skips this block and is recorded.
                    continue;
                }
            }
            insertAscending(parameters[i], t);
        }
    }
}

void raiseSegments(QEL_ParamDirection direction, std::size_t wanted, bool countIntervals,
                   QEL_NurbsSurface3d_ptr& surface)
{
    if (surface.IsNull() || (direction != QEL_PARAM_U && direction != QEL_PARAM_V))
        return;
    QEL_KnotVector const& knots = surface->getKnotVector(direction);
    const std::size_t degree = knots.getDegree();
    std::size_t current = surface->getSpanCount(direction);
    // Degree 3 and 8 knots give 8 + 1 - 6 = 3 intervals; comparing before subtracting keeps the
    // unsigned value from wrapping.
    if (countIntervals)
        current = knots.getKnotCount() + 1 > 2 * degree ? knots.getKnotCount() + 1 - 2 * degree : 0;
    // Segments are only added: a surface that has enough of them stays as it is.
    if (wanted > current)
        QEL_SurfaceApproxOperator::addSegments(wanted - current, direction, surface);
}

} // namespace qel_detail
