#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/operators/detail/CurveConnectShell.h"
#include "qel/utils/DistUtils.h"

namespace qel_detail {
namespace connect {

/// Where two curves touch: curve a (the earlier in the list) at parameter pa, curve b at pb.
template <class Point>
struct Contact {
    std::size_t a;
    std::size_t b;
    double pa;
    double pb;
    Point onA;
    Point onB;
};

/// A step of a walk: it leaves curve from at fromParam and enters curve to at toParam.
struct WalkStep {
    std::size_t from;
    std::size_t to;
    double fromParam;
    double toParam;
};

/// The knot value next to t that the curve reaches within the snap distance, when t lies strictly
/// inside a knot span.
template <class CurvePtr, class Point>
bool knotSnap(CurvePtr const& curve, QEL_KnotVector const& knots, double t, Point const& point, double snap2,
              double& knot, Point& knotPoint)
{
    if (!knots.isValid(false))
        return false;
    const std::size_t k0 = knots.getPrevKnotIndex(t, false);
    const std::size_t k1 = knots.getNextKnotIndex(t, false);
    if (k0 == QEL_KnotVector::NO_INDEX || k1 == QEL_KnotVector::NO_INDEX || k1 != k0 + 1)
        return false;
    const double v0 = knots.getKnotValue(k0);
    const double v1 = knots.getKnotValue(k1);
    const Point p0 = curve->getPointAt(v0, QEL_LIMIT_FROM_BELOW);
    const Point p1 = curve->getPointAt(v1, QEL_LIMIT_FROM_BELOW);
    const double d0 = p0.DistSqr(point);
    const double d1 = p1.DistSqr(point);
    if (d0 <= snap2 && d0 <= d1) {
        knot = v0;
        knotPoint = p0;
        return true;
    }
    if (d1 <= snap2 && d1 <= d0) {
        knot = v1;
        knotPoint = p1;
        return true;
    }
    return false;
}

/// Moves a contact's parameters onto nearby knots where the other curve stays within reach.
template <class CurvePtr, class Point>
void snapContact(Contact<Point>& c, CurvePtr const& a, CurvePtr const& b, QEL_KnotVector const& knotsA,
                 QEL_KnotVector const& knotsB, double snap2)
{
    double ta = 0.0;
    double tb = 0.0;
    Point pa;
    Point pb;
    const bool snapA = knotSnap(a, knotsA, c.pa, c.onA, snap2, ta, pa);
    const bool snapB = knotSnap(b, knotsB, c.pb, c.onB, snap2, tb, pb);
    if (snapA && snapB && pa.DistSqr(pb) <= snap2) {
        c.pa = ta;
        c.onA = pa;
        c.pb = tb;
        c.onB = pb;
    } else if (snapA && pa.DistSqr(c.onB) <= snap2) {
        c.pa = ta;
        c.onA = pa;
    } else if (snapB && pb.DistSqr(c.onA) <= snap2) {
        c.pb = tb;
        c.onB = pb;
    }
}

/// The remaining contact of curve c nearest to parameter u on it (the first of equal ones), or
/// the size of the list.
template <class Point>
std::size_t nearestContact(std::vector<Contact<Point>> const& contacts, std::size_t c, double u)
{
    std::size_t best = contacts.size();
    double bestMeasure = 0.0;
    for (std::size_t k = 0; k < contacts.size(); ++k) {
        double measure;
        if (contacts[k].a == c)
            measure = std::fabs(contacts[k].pa - u);
        else if (contacts[k].b == c)
            measure = std::fabs(contacts[k].pb - u);
        else
            continue;
        if (best == contacts.size() || measure < bestMeasure) {
            best = k;
            bestMeasure = measure;
        }
    }
    return best;
}

} // namespace connect

template <class T>
void CurveConnectShell<T>::get_catena_curves(CurveList const& curves, CurveLists& catenas)
{
    using Contact = connect::Contact<Point>;
    using connect::WalkStep;
    catenas.RemoveAll(true);
    const std::size_t n = curves.size();
    const double t = m_maxDist;
    const double snap2 = std::min(t * t, T::closeness() * T::closeness());
    QEL_ListOfBool used(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (curves[i]->isClosed(t)) {
            CurveList alone(1);
            alone.Append(curves[i]);
            catenas.Append(alone);
            used[i] = true;
        }
    }
    std::vector<Contact> contacts;
    QEL_ListOfDouble dists;
    PointList pointsA;
    PointList pointsB;
    QEL_ListOfDouble paramsA;
    QEL_ListOfDouble paramsB;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (used[i] || used[j])
                continue;
            const std::size_t count =
                QEL_DistUtils::evalMinDists(curves[i], curves[j], dists, &pointsA, &pointsB, &paramsA, &paramsB);
            for (std::size_t m = 0; m < count && m < dists.size(); ++m)
                if (dists[m] <= t)
                    contacts.push_back(Contact{i, j, paramsA[m], paramsB[m], pointsA[m], pointsB[m]});
        }
    }
    std::vector<QEL_KnotVector> knots(n);
    for (std::size_t i = 0; i < n; ++i)
        knots[i] = curves[i]->getFitKnotVector();
    for (Contact& c : contacts)
        connect::snapContact(c, curves[c.a], curves[c.b], knots[c.a], knots[c.b], snap2);

    CurveList catena;
    // A piece of curve c over [lower, upper], run backwards on request: the curve itself when it
    // is the whole domain, else a trimmed copy. Pieces of length 0 and refused trims add nothing
    // (a curve left without pieces becomes a catena of its own).
    const auto addPiece = [&](std::size_t c, double lower, double upper, bool backwards) {
        CurvePtr const& curve = curves[c];
        if (!(upper > lower))
            return;
        const QEL_Interval range(lower, upper);
        CurvePtr piece = curve;
        if (range != curve->getDomain()) {
            piece = CurvePtr(curve->clone());
            if (piece.IsNull() || !piece->trim(range))
                return;
        }
        if (backwards)
            piece->revert();
        catena.Append(piece);
        used[c] = true;
    };
    std::vector<WalkStep> walk;
    while (!contacts.empty()) {
        const Contact seed = contacts.back();
        contacts.pop_back();
        walk.assign(1, WalkStep{seed.a, seed.b, seed.pa, seed.pb});
        // The walk grows at its end, then at its front, by the nearest contact of its end curve.
        for (bool front : {false, true}) {
            for (;;) {
                WalkStep const& end = front ? walk.front() : walk.back();
                const std::size_t c = front ? end.from : end.to;
                const std::size_t k = connect::nearestContact(contacts, c, front ? end.fromParam : end.toParam);
                if (k == contacts.size())
                    break;
                const Contact& o = contacts[k];
                // From c to the other curve of the contact, turned round at the front.
                const WalkStep away = o.a == c ? WalkStep{c, o.b, o.pa, o.pb} : WalkStep{c, o.a, o.pb, o.pa};
                if (front)
                    walk.insert(walk.begin(), WalkStep{away.to, c, away.toParam, away.fromParam});
                else
                    walk.push_back(away);
                contacts.erase(contacts.begin() + static_cast<std::ptrdiff_t>(k));
            }
        }
        const std::size_t w = walk.size();
        const bool closed = walk.back().to == walk.front().from;
        catena.RemoveAll(true);
        if (!closed) {
            const QEL_Interval domain = curves[walk[0].from]->getDomain();
            const double p = walk[0].fromParam;
            if (std::fabs(domain.getMax() - p) > std::fabs(p - domain.getMin()))
                addPiece(walk[0].from, p, domain.getMax(), true);
            else
                addPiece(walk[0].from, domain.getMin(), p, false);
        }
        const std::size_t middle = closed ? w : w - 1;
        for (std::size_t m = 0; m < middle; ++m) {
            const double enter = walk[m].toParam;
            const double leave = walk[(m + 1) % w].fromParam;
            if (enter > leave)
                addPiece(walk[m].to, leave, enter, true);
            else
                addPiece(walk[m].to, enter, leave, false);
        }
        if (!closed) {
            const QEL_Interval domain = curves[walk[w - 1].to]->getDomain();
            const double p = walk[w - 1].toParam;
            if (std::fabs(domain.getMax() - p) > std::fabs(p - domain.getMin()))
                addPiece(walk[w - 1].to, p, domain.getMax(), false);
            else
                addPiece(walk[w - 1].to, domain.getMin(), p, true);
        }
        if (catena.size() > 0)
            catenas.Append(catena);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!used[i]) {
            CurveList alone(1);
            alone.Append(curves[i]);
            catenas.Append(alone);
        }
    }
}

} // namespace qel_detail
