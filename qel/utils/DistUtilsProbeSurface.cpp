#include "qel/utils/DistUtils.h"

#include "qel/geometry/Surface3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Circle.h"
#include "qel/math/Line.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/BezierSegments.h"
#include "qel/utils/detail/CompleteSearch.h"
#include "qel/utils/detail/DistUtilsAccess.h"
#include "qel/utils/detail/FootSearch.h"
#include "qel/utils/detail/HitTests.h"
#include "qel/utils/detail/ProbeSolvers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace {

using qel_detail::DistUtilsAccess;
using qel_detail::probe::usable;
using qel_detail::dist::isFinite;
using qel_detail::dist::isFinitePoint;

constexpr double kEps = DBL_EPSILON;
constexpr int kMaxSteps = 30;
constexpr int kHalvings = 10;


// The surface point and its derivatives at (u, v), each side from the parameter's range.
struct Jet {
    double u = 0.0, v = 0.0;
    QEL_3dPoint S;
    QEL_3dVector Su, Sv, Suu, Suv, Svv;

    bool eval1(QEL_Surface3d const& surface, QEL_Interval const& ru, QEL_Interval const& rv)
    {
        return surface.evalDeriv1At(u, v, S, Su, Sv, DistUtilsAccess::limitSide(u, ru), DistUtilsAccess::limitSide(v, rv));
    }
    bool eval2(QEL_Surface3d const& surface, QEL_Interval const& ru, QEL_Interval const& rv)
    {
        return surface.evalDeriv2At(u, v, S, Su, Sv, Suu, Suv, Svv, DistUtilsAccess::limitSide(u, ru),
                             DistUtilsAccess::limitSide(v, rv));
    }
};

// Validity, the start and the range repair every local solve begins with.
bool prepare(QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start, QEL_Interval& ru, QEL_Interval& rv)
{
    if (!usable(surface) || !isFinite(start.x) || !isFinite(start.y))
        return false;
    if (!ru.contains(start.x, false) || !rv.contains(start.y, false))
        DistUtilsAccess::g1Range(surface, start, ru, rv);
    return true;
}

double lengthTolerance(QEL_2dVector const& tol, Jet const& jet)
{
    return 0.5 * (tol.x * jet.Su.Length() + tol.y * jet.Sv.Length());
}

// Halves first, so that far points do not overflow.
QEL_3dPoint midpoint(QEL_3dPoint const& a, QEL_3dPoint const& b) { return QEL_3dPoint(0.5 * a + 0.5 * b); }

// The end of every local solve: the midpoint of the surface point and its foot on the probe, and
// the parameters, whatever the outcome.
bool finish(QEL_3dPoint const& S, QEL_3dPoint const& foot, Jet const& jet, bool ok, double eps3, QEL_3dPoint& point,
            QEL_2dPoint* uv)
{
    point = midpoint(foot, S);
    if (uv)
        *uv = QEL_2dPoint(jet.u, jet.v);
    // A tolerance that is not finite (derivatives that overflowed at the start) proves nothing.
    return ok && std::isfinite(eps3) && isFinitePoint(point) && S.Dist(foot) <= 2.0 * eps3;
}

QEL_3dVector across(QEL_3dVector const& x, QEL_3dVector const& d) { return x - (x * d) * d; }

// Polishing stays on the surface proper: on an extension (or an extended copy) the points are
// only as good as the extension.
bool insideDomain(QEL_Surface3d const& surface, Jet const& jet)
{
    return surface.getDomain(QEL_PARAM_U).contains(jet.u, false) && surface.getDomain(QEL_PARAM_V).contains(jet.v, false);
}

bool accepted(QEL_3dPoint const& S, QEL_3dPoint const& foot, bool ok, double eps3)
{
    return ok && std::isfinite(eps3) && isFinitePoint(S) && S.Dist(foot) <= 2.0 * eps3;
}

// Full steps after convergence while they shrink the gap, each clamped into the ranges; unconfined,
// a step that does not is halved up to kHalvings times first.
template <class Step, class Gap>
void polish(QEL_Surface3d const& surface, QEL_Interval const& ru, QEL_Interval const& rv, Jet& jet, Step const& step,
            Gap const& gap, int steps = 8, bool confined = true)
{
    double g = gap(jet.S);
    for (int k = 0; k < steps && !qel_detail::complete::atRounding(g, qel_detail::complete::sizeOf(jet.S, 3)); ++k) {
        double du = 0.0, dv = 0.0;
        if (!step(jet, du, dv))
            return;
        Jet next;
        double h = HUGE_VAL;
        // Unconfined (the solves of the complete searches), a step that does not shrink the gap
        // is halved: on a strongly rational patch the full step overshoots the crossing.
        for (int halving = 0; halving <= (confined ? 0 : kHalvings); ++halving) {
            next = jet;
            next.u += du;
            next.v += dv;
            ru.ropeValue(next.u);
            rv.ropeValue(next.v);
            if (!isFinite(next.u) || !isFinite(next.v) || !next.eval1(surface, ru, rv))
                return;
            h = gap(next.S);
            if (h < g)
                break;
            du *= 0.5;
            dv *= 0.5;
        }
        // A refinement, not a jump: the point moves by a hundred gaps at most.
        if (!(h < g) || (confined && next.S.Dist(jet.S) > 100.0 * g))
            return;
        g = h;
        jet = next;
    }
}

// The circle's step: to the crossing of the circle with the tangent plane nearer to the surface
// point, by the least-squares parameter move; false where the plane is parallel to the circle's,
// misses it or the surface is singular.
bool circleStep(QEL_Circle3d const& circle, Jet const& jet, double& du, double& dv)
{
    const QEL_3dPoint& C = circle.getCenter();
    const QEL_3dVector& a = circle.getAxis();
    const double R = circle.getRadius();
    const QEL_3dVector &Su = jet.Su, &Sv = jet.Sv;
    const double E = Su * Su, F = Su * Sv, G = Sv * Sv, det = E * G - F * F;
    const QEL_3dVector N = CrossProduct(Su, Sv);
    const QEL_3dVector L = CrossProduct(N, a);
    const double LL = L * L;
    const QEL_3dVector aL = CrossProduct(a, L);
    const double denominator = aL * N;
    if (!(det > kEps) || !(LL > kEps) || denominator == 0.0)
        return false;
    const QEL_3dVector w = -(((C - jet.S) * N) / denominator) * aL;
    const double ww = w * w;
    if (!(ww <= R * R))
        return false;
    const double h = std::sqrt((R * R - ww) / LL);
    const QEL_3dPoint Q1 = C + w - h * L, Q2 = C + w + h * L;
    const QEL_3dPoint& Q = Q1.Dist(jet.S) < Q2.Dist(jet.S) ? Q1 : Q2;
    const QEL_3dVector D = Q - jet.S;
    du = (G * (D * Su) - F * (D * Sv)) / det;
    dv = (E * (D * Sv) - F * (D * Su)) / det;
    return true;
}

// One parameter's step where the projected derivatives are parallel: 1D Newton, 1D Gauss-Newton,
// or, where the surface does not move across the line in it, a jump to the better of the two
// points where the second-order model meets the line.
double coordinateStep(QEL_Surface3d const& surface, QEL_Line3d const& line, Jet const& jet, int k, double E,
                      double H, double g, QEL_3dVector const& r, QEL_3dVector const& Skk, QEL_Interval const& range,
                      QEL_LimitSide otherSide)
{
    const double t = k == 0 ? jet.u : jet.v;
    if (H > kEps && E > kEps && H > 0.5 * E)
        return t + g / H;
    if (E > kEps)
        return t + g / E;
    const double rs = r * Skk;
    if (rs <= kEps)
        return t;
    const double delta = std::sqrt(2.0 * rs / (Skk * Skk));
    double lo = t - delta, hi = t + delta;
    range.ropeValue(lo);
    range.ropeValue(hi);
    QEL_3dPoint plo, phi;
    if (k == 0) {
        surface.evalPointAt(lo, jet.v, plo, QEL_LIMIT_FROM_ABOVE, otherSide);
        surface.evalPointAt(hi, jet.v, phi, QEL_LIMIT_FROM_BELOW, otherSide);
    } else {
        surface.evalPointAt(jet.u, lo, plo, otherSide, QEL_LIMIT_FROM_ABOVE);
        surface.evalPointAt(jet.u, hi, phi, otherSide, QEL_LIMIT_FROM_BELOW);
    }
    const QEL_3dPoint& O = line.getOrigin();
    return O.Dist(phi) < O.Dist(plo) ? hi : lo;
}

// Full steps while they shrink the gap: for the line the Gauss-Newton step of the gap across it
// (Newton's for a zero gap), for the circle its own step.
void newtonSteps(QEL_Line3d const& line, QEL_Surface3d const& surface, QEL_Interval const& ru, QEL_Interval const& rv,
                 Jet& jet, int steps, bool confined)
{
    const QEL_3dVector& d = line.getDirection();
    const QEL_3dPoint& O = line.getOrigin();
    polish(surface, ru, rv, jet,
           [&](Jet const& x, double& du, double& dv) {
               const QEL_3dVector r = across(O - x.S, d), a = across(x.Su, d), b = across(x.Sv, d);
               const double E = a * a, F = a * b, G = b * b, det = E * G - F * F;
               if (!(det > kEps))
                   return false;
               du = (G * (r * a) - F * (r * b)) / det;
               dv = (E * (r * b) - F * (r * a)) / det;
               return true;
           },
           [&](QEL_3dPoint const& S) { return across(O - S, d).Length(); }, steps, confined);
}

void newtonSteps(QEL_Circle3d const& circle, QEL_Surface3d const& surface, QEL_Interval const& ru,
                 QEL_Interval const& rv, Jet& jet, int steps, bool confined)
{
    polish(surface, ru, rv, jet, [&](Jet const& x, double& du, double& dv) { return circleStep(circle, x, du, dv); },
           [&](QEL_3dPoint const& S) {
               QEL_3dPoint f;
               return circle.getClosestPoint(S, f) ? S.Dist(f) : 0.0;
           },
           steps, confined);
}

} // namespace

namespace qel_detail {
namespace probe {

bool lineLocal(QEL_Line3d const& line, QEL_Surface3d_ptr const& surfacePtr, QEL_2dPoint const& start,
               QEL_Interval& ru, QEL_Interval& rv, QEL_3dPoint& point, QEL_2dPoint* uv)
{
    if (!line.isValid() || !prepare(surfacePtr, start, ru, rv))
        return false;
    QEL_Surface3d const& surface = *surfacePtr;
    const QEL_3dVector& d = line.getDirection();
    const QEL_3dPoint& O = line.getOrigin();
    Jet jet;
    jet.u = start.x;
    jet.v = start.y;
    const bool started = jet.eval2(surface, ru, rv);
    const QEL_2dVector tol = surface.getParameterSnapTolerances();
    double eps3 = lengthTolerance(tol, jet);
    bool converged = false;
    if (!started)
        return finish(jet.S, jet.S, jet, false, eps3, point, uv);
    for (int step = 0; step < kMaxSteps && !converged; ++step) {
        const QEL_3dVector r = across(O - jet.S, d);
        const QEL_3dVector a = across(jet.Su, d), b = across(jet.Sv, d);
        const QEL_3dVector Suu = across(jet.Suu, d), Suv = across(jet.Suv, d), Svv = across(jet.Svv, d);
        const double E = a * a, F = a * b, G = b * b, detG = E * G - F * F;
        const double H11 = E - r * Suu, H12 = F - r * Suv, H22 = G - r * Svv, detH = H11 * H22 - H12 * H12;
        const double g1 = r * a, g2 = r * b;
        double u = jet.u, v = jet.v;
        if (detG > kEps) {
            const double sG[2] = {(G * g1 - F * g2) / detG, (E * g2 - F * g1) / detG};
            double s[2] = {sG[0], sG[1]};
            if (detH > kEps) {
                const double sN[2] = {(H22 * g1 - H12 * g2) / detH, (H11 * g2 - H12 * g1) / detH};
                for (int k = 0; k < 2; ++k) {
                    const bool gauss = sG[k] * sN[k] <= 0.0 || std::fabs(sG[k]) <= 0.5 * std::fabs(sN[k]);
                    s[k] = gauss ? sG[k] : sN[k];
                }
            }
            const double ratio = DistUtilsAccess::stepRatio();
            u += ratio * s[0];
            v += ratio * s[1];
        } else if (r * r >= kEps) {
            const QEL_LimitSide su = DistUtilsAccess::limitSide(jet.u, ru), sv = DistUtilsAccess::limitSide(jet.v, rv);
            u = coordinateStep(surface, line, jet, 0, E, H11, g1, r, Suu, ru, sv);
            v = coordinateStep(surface, line, jet, 1, G, H22, g2, r, Svv, rv, su);
        }
        if (!isFinite(u) || !isFinite(v))
            break;
        ru.ropeValue(u);
        rv.ropeValue(v);
        const Jet before = jet;
        jet.u = u;
        jet.v = v;
        // A point the surface cannot evaluate ends the solve at the last one it could.
        if (!jet.eval2(surface, ru, rv)) {
            jet = before;
            converged = false;
            break;
        }
        // The tolerance follows the derivatives where the solve is: one taken far out on an
        // extension, where they are large, would accept a point well off the line.
        eps3 = lengthTolerance(tol, jet);
        converged = before.S.Dist(jet.S) <= eps3 || (std::fabs(u - before.u) <= tol.x && std::fabs(v - before.v) <= tol.y);
    }
    QEL_3dPoint foot;
    if (!line.getClosestPoint(jet.S, foot))
        foot = jet.S;
    if (accepted(jet.S, foot, converged, eps3) && insideDomain(surface, jet)) {
        newtonSteps(line, surface, ru, rv, jet, 8, true);
        if (!line.getClosestPoint(jet.S, foot))
            foot = jet.S;
    }
    return finish(jet.S, foot, jet, converged, eps3, point, uv);
}

bool circleLocal(QEL_Circle3d const& circle, QEL_Surface3d_ptr const& surfacePtr, QEL_2dPoint const& start,
                 QEL_Interval& ru, QEL_Interval& rv, QEL_3dPoint& point, QEL_2dPoint* uv)
{
    if (!circle.isValid() || !prepare(surfacePtr, start, ru, rv))
        return false;
    QEL_Surface3d const& surface = *surfacePtr;
    Jet jet;
    jet.u = start.x;
    jet.v = start.y;
    const bool started = jet.eval1(surface, ru, rv);
    const QEL_2dVector tol = surface.getParameterSnapTolerances();
    double eps3 = lengthTolerance(tol, jet);
    bool converged = false, solvable = started;
    for (int step = 0; step < kMaxSteps && !converged && solvable; ++step) {
        double du = 0.0, dv = 0.0;
        if (!circleStep(circle, jet, du, dv)) {
            solvable = false;
            break;
        }
        double u = jet.u + du, v = jet.v + dv;
        if (!isFinite(u) || !isFinite(v)) {
            solvable = false;
            break;
        }
        ru.ropeValue(u);
        rv.ropeValue(v);
        const Jet before = jet;
        jet.u = u;
        jet.v = v;
        if (!jet.eval1(surface, ru, rv)) {
            jet = before;
            solvable = false;
            break;
        }
        eps3 = lengthTolerance(tol, jet);
        converged = before.S.Dist(jet.S) <= eps3 || (std::fabs(du) <= tol.x && std::fabs(dv) <= tol.y);
    }
    QEL_3dPoint foot;
    if (!circle.getClosestPoint(jet.S, foot))
        foot = jet.S;
    if (accepted(jet.S, foot, converged && solvable, eps3) && insideDomain(surface, jet)) {
        newtonSteps(circle, surface, ru, rv, jet, 8, true);
        if (!circle.getClosestPoint(jet.S, foot))
            foot = jet.S;
    }
    return finish(jet.S, foot, jet, converged && solvable, eps3, point, uv);
}

bool LineProbe::passesBox(QEL_Line3d const& line, QEL_BoundingBox3d const& box) { return hit::box(line, box); }

bool CircleProbe::passesBox(QEL_Circle3d const& circle, QEL_BoundingBox3d const& box)
{
    return hit::box(circle, box) || (box.isValid() && box.contains(circle.getCenter(), false));
}

} // namespace probe
} // namespace qel_detail

namespace {

using qel_detail::probe::CircleProbe;
using qel_detail::probe::LineProbe;
using qel_detail::probe::localFromIndex;
using qel_detail::probe::netMatches;
using qel_detail::probe::sample;
using qel_detail::probe::usable;
using qel_detail::probe::validPair;

template <class Probe>
bool sampledOne(typename Probe::Type const& probe, QEL_Surface3d_ptr const& surface, QEL_ListOfDouble const& U,
                QEL_ListOfDouble const& V, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& point, QEL_2dPoint* uv)
{
    if (!validPair<Probe>(probe, surface) || !netMatches(U, V, net))
        return false;
    QEL_2dPoint index;
    if (!qel_detail::hit::netFirst(probe, net, point, &index)) {
        QEL_3dPoint edge;
        QEL_DistUtils::closestEdgePoint(probe, net, edge, &index, nullptr);
        if (edge == QEL_3dPoint::Unset)
            return false;
        point = edge;
    }
    return localFromIndex<Probe>(probe, surface, U, V, index, point, uv);
}

template <class Probe>
bool sampledAll(typename Probe::Type const& probe, QEL_Surface3d_ptr const& surface, QEL_ListOfDouble const& U,
                QEL_ListOfDouble const& V, MatrixOfQEL_3dPoint const& net, ListOfQEL_3dPoint& points,
                ListOfQEL_2dPoint* uvs)
{
    points.RemoveAll(true);
    if (uvs)
        uvs->RemoveAll(true);
    if (!validPair<Probe>(probe, surface) || !netMatches(U, V, net))
        return false;
    ListOfQEL_3dPoint cellPoints(10);
    ListOfQEL_2dPoint indices(10);
    qel_detail::hit::netAll(probe, net, cellPoints, &indices);
    QEL_3dPoint edge;
    QEL_2dPoint edgeIndex;
    QEL_DistUtils::closestEdgePoint(probe, net, edge, &edgeIndex, nullptr);
    if (!(edge == QEL_3dPoint::Unset))
        indices.Append(edgeIndex);

    ListOfQEL_2dPoint found(10);
    for (size_t k = 0; k < indices.size(); ++k) {
        QEL_3dPoint p;
        QEL_2dPoint uv;
        if (localFromIndex<Probe>(probe, surface, U, V, indices[k], p, &uv)) {
            points.Append(p);
            found.Append(uv);
        }
    }
    // The first of the points whose parameters agree within the snap tolerances stays.
    if (points.size() > 1) {
        const QEL_2dVector tol = surface->getParameterSnapTolerances();
        for (size_t i = 0; i < points.size(); ++i) {
            for (size_t j = i + 1; j < points.size();) {
                if (std::fabs(found[j].x - found[i].x) <= tol.x && std::fabs(found[j].y - found[i].y) <= tol.y) {
                    points.RemovePosition(j);
                    found.RemovePosition(j);
                } else {
                    ++j;
                }
            }
        }
    }
    if (uvs)
        *uvs = found;
    return points.size() > 0;
}

using qel_detail::bezier::Patch;

// The line with two unit vectors normal to its direction and to each other, made once per search.
struct LineView {
    QEL_Line3d const& line;
    QEL_3dVector e1, e2;

    explicit LineView(QEL_Line3d const& l) : line(l)
    {
        const QEL_3dVector& d = line.getDirection();
        e1 = std::fabs(d.x) < 0.6 ? CrossProduct(d, QEL_3dVector(1, 0, 0)) : CrossProduct(d, QEL_3dVector(0, 1, 0));
        e1 = (1.0 / e1.Length()) * e1;
        e2 = CrossProduct(d, e1);
    }
};

LineView viewOf(QEL_Line3d const& line) { return LineView(line); }
QEL_Circle3d const& viewOf(QEL_Circle3d const& circle) { return circle; }

// Whether a patch's hull can hold a point of the probe: the line's through the box of the control
// points projected along it; the circle's through the control points' heights over its plane and
// the control points' bounding sphere.
bool excludedBy(LineView const& view, Patch const& patch)
{
    const QEL_3dPoint& O = view.line.getOrigin();
    const QEL_3dVector &e1 = view.e1, &e2 = view.e2;
    const double o1 = O.x * e1.x + O.y * e1.y + O.z * e1.z, o2 = O.x * e2.x + O.y * e2.y + O.z * e2.z;
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    // From the homogeneous points: one division for both coordinates.
    for (size_t k = 0; k < (patch.p + 1) * (patch.q + 1); ++k) {
        double const* h = patch.h.data() + 4 * k;
        const double inverse = 1.0 / h[3];
        const double x[2] = {(h[0] * e1.x + h[1] * e1.y + h[2] * e1.z) * inverse - o1,
                             (h[0] * e2.x + h[1] * e2.y + h[2] * e2.z) * inverse - o2};
        for (int c = 0; c < 2; ++c) {
            lo[c] = x[c] < lo[c] ? x[c] : lo[c];
            hi[c] = x[c] > hi[c] ? x[c] : hi[c];
        }
    }
    const double slack = 1e-9 * (hi[0] - lo[0] + hi[1] - lo[1]);
    return lo[0] > slack || hi[0] < -slack || lo[1] > slack || hi[1] < -slack;
}

bool excludedBy(QEL_Circle3d const& circle, Patch const& patch)
{
    const qel_detail::bezier::Box box = qel_detail::bezier::boxOf(patch);
    const double slack = 1e-9 * box.diagonal();
    double lo = 1e300, hi = -1e300;
    for (size_t i = 0; i <= patch.p; ++i)
        for (size_t j = 0; j <= patch.q; ++j) {
            const double h = (patch.point(i, j) - circle.getCenter()) * circle.getAxis();
            lo = std::fmin(lo, h);
            hi = std::fmax(hi, h);
        }
    if (lo > slack || hi < -slack)
        return true;
    const QEL_3dPoint centre(0.5 * (box.lo[0] + box.hi[0]), 0.5 * (box.lo[1] + box.hi[1]), 0.5 * (box.lo[2] + box.hi[2]));
    return circle.getDistanceTo(centre) > 0.5 * box.diagonal() + slack;
}

// Whether a row or column of the control net turns back against its chord, or its polygon runs
// twice as long as the chord: a flat patch may then fold over itself within its plane, where a
// line crosses it twice. Rows shrunk to a point (a pole) are left out.
bool foldsBack(Patch const& patch)
{
    const double tiny = 1e-9 * qel_detail::bezier::boxOf(patch).diagonal();
    auto folds = [&](size_t n, auto const& at) {
        const QEL_3dVector chord = at(n) - at(0);
        double length = 0.0;
        for (size_t k = 0; k < n; ++k) {
            const QEL_3dVector e = at(k + 1) - at(k);
            if (e * chord < 0.0)
                return true;
            length += e.Length();
        }
        return length > tiny && chord.Length() < 0.5 * length;
    };
    for (size_t j = 0; j <= patch.q; ++j)
        if (folds(patch.p, [&](size_t i) { return patch.point(i, j); }))
            return true;
    for (size_t i = 0; i <= patch.p; ++i)
        if (folds(patch.q, [&](size_t j) { return patch.point(i, j); }))
            return true;
    return false;
}

// Whether the patch, seen along the line, may turn over. Its map to the plane across the line, in
// homogeneous form (w (S - O) there, zero where the surface meets the line), is a polynomial whose
// derivatives are sums of the net's differences with weights of one sign: its Jacobian keeps its
// sign where every difference along u turns the same way to every difference along v. A flat patch
// crossed at an angle may still turn over (a bilinear patch that a line crosses twice does, between
// the crossings). Differences of a pole (a row shrunk to a point) are left out.
bool turnsOver(LineView const& view, Patch const& patch)
{
    const QEL_3dVector &e1 = view.e1, &e2 = view.e2;
    const QEL_3dPoint& O = view.line.getOrigin();
    const size_t p = patch.p, q = patch.q;
    qel_detail::bezier::Coordinates<32> F;
    F.resize(2 * (p + 1) * (q + 1));
    for (size_t k = 0; k < (p + 1) * (q + 1); ++k) {
        double const* h = patch.h.data() + 4 * k;
        const QEL_3dVector r(h[0] - h[3] * O.x, h[1] - h[3] * O.y, h[2] - h[3] * O.z);
        F[2 * k] = r * e1;
        F[2 * k + 1] = r * e2;
    }
    auto at = [&](size_t i, size_t j) { return 2 * (i * (q + 1) + j); };
    double largest = 0.0;
    for (size_t k = 0; k < F.size(); ++k)
        largest = std::fmax(largest, std::fabs(F[k]));
    const double tiny = 1e-9 * largest;
    bool positive = false, negative = false;
    for (size_t i = 0; i < p; ++i)
        for (size_t j = 0; j <= q; ++j) {
            const double au = F[at(i + 1, j)] - F[at(i, j)], bu = F[at(i + 1, j) + 1] - F[at(i, j) + 1];
            if (std::fabs(au) + std::fabs(bu) <= tiny)
                continue;
            for (size_t k = 0; k <= p; ++k)
                for (size_t l = 0; l < q; ++l) {
                    const double av = F[at(k, l + 1)] - F[at(k, l)], bv = F[at(k, l + 1) + 1] - F[at(k, l) + 1];
                    if (std::fabs(av) + std::fabs(bv) <= tiny)
                        continue;
                    const double turn = au * bv - bu * av;
                    positive = positive || turn > 0.0;
                    negative = negative || turn < 0.0;
                    if (turn == 0.0 || (positive && negative))
                        return true;
                }
        }
    return false;
}

// Flat, crossed at an angle, not folding back, for the line not turning over, and for the circle
// small beside its radius and not dipping through it: one crossing at most.
bool settledFor(LineView const& view, Patch const& patch)
{
    QEL_3dVector n;
    return qel_detail::bezier::flatness(patch, n) <= 0.02 && std::fabs(n * view.line.getDirection()) >= 0.3 &&
           !foldsBack(patch) && !turnsOver(view, patch);
}

// Whether the circle meets the plane of a flat patch (through the middle of its corners, normal n)
// twice within a diagonal of the patch's box: where it dips through the plane, a small patch holds
// both crossings.
bool dipsThrough(QEL_Circle3d const& circle, Patch const& patch, QEL_3dVector const& n)
{
    const qel_detail::bezier::Box& box = qel_detail::bezier::boxOf(patch);
    const QEL_3dPoint middle(0.25 * patch.point(0, 0) + 0.25 * patch.point(patch.p, 0) +
                             0.25 * patch.point(0, patch.q) + 0.25 * patch.point(patch.p, patch.q));
    const QEL_3dPoint& C = circle.getCenter();
    const QEL_3dVector& a = circle.getAxis();
    const double R = circle.getRadius();
    // The circle as C + R (cos t e1 + sin t e2), e1 along n's share in its plane, meets the plane
    // where R m cos t = (middle - C) n.
    const QEL_3dVector m = n - (n * a) * a;
    const double ml = m.Length();
    if (!(ml > 0.0))
        return false;
    const double c = ((middle - C) * n) / (R * ml);
    if (!(std::fabs(c) <= 1.0))
        return false;
    const QEL_3dVector e1 = (1.0 / ml) * m, e2 = CrossProduct(a, e1);
    const double sine = std::sqrt(1.0 - c * c), reach = box.diagonal();
    auto near = [&](QEL_3dPoint const& p) {
        double gap = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double out = std::fmax(box.lo[k] - p[k], p[k] - box.hi[k]);
            gap += out > 0.0 ? out * out : 0.0;
        }
        return std::sqrt(gap) <= reach;
    };
    return near(QEL_3dPoint(C + R * c * e1 + R * sine * e2)) && near(QEL_3dPoint(C + R * c * e1 - R * sine * e2));
}

bool settledFor(QEL_Circle3d const& circle, Patch const& patch)
{
    QEL_3dVector n;
    return qel_detail::bezier::flatness(patch, n) <= 0.02 && CrossProduct(n, circle.getAxis()).Length() >= 0.3 &&
           qel_detail::bezier::boxOf(patch).diagonal() <= 0.25 * circle.getRadius() && !foldsBack(patch) &&
           !dipsThrough(circle, patch, n);
}

struct ProbeHit {
    QEL_3dPoint point;
    QEL_2dPoint uv;
};

// Every crossing of the probe with a NURBS surface, from the Bezier patches that the hulls cannot
// rule out, halved until settled, in (u, v) order, one per crossing; false for other surfaces.
template <class Probe>
bool completeHits(typename Probe::Type const& probe, QEL_Surface3d_ptr const& surface, std::vector<ProbeHit>& hits)
{
    std::vector<Patch> patches;
    auto const& view = viewOf(probe);
    auto kept = [&](Patch const& window) { return !excludedBy(view, window); };
    if (!qel_detail::bezier::patchesOf(surface, patches, kept))
        return false;
    const QEL_Interval ud = surface->getDomain(QEL_PARAM_U), vd = surface->getDomain(QEL_PARAM_V);
    const double exact = 1e-10 * std::fmax(1.0, qel_detail::bezier::largestSize(patches));
    // Over the whole domain, so that no range end stops the solve short of the crossing; a solve
    // that ends loose is no crossing of this piece.
    // Newton's steps from a settled patch converge at once; the local solve is the fallback.
    // First inside the patch (a little beyond it, but within the Bezier piece it was cut from),
    // where its one crossing lies: steps that cross the piece's border, which may be a kink, leave
    // the patch's polynomial and stall beyond it, or go on to another crossing there.
    auto around = [](double t0, double t1, QEL_Interval const& dom) {
        const double m = 0.1 * (t1 - t0);
        return QEL_Interval(std::fmax(dom.getMin(), t0 - m), std::fmin(dom.getMax(), t1 + m));
    };
    Patch const* piece = nullptr;
    auto emit = [&](Patch const& b) {
        const QEL_2dPoint start(0.5 * (b.u0 + b.u1), 0.5 * (b.v0 + b.v1));
        Jet jet;
        ProbeHit h;
        bool onProbe = false;
        double gap = HUGE_VAL;
        const QEL_Interval rus[2] = {around(b.u0, b.u1, QEL_Interval(piece->u0, piece->u1)), ud},
                           rvs[2] = {around(b.v0, b.v1, QEL_Interval(piece->v0, piece->v1)), vd};
        for (int k = 0; k < 2 && !(onProbe && gap <= exact); ++k) {
            jet.u = start.x;
            jet.v = start.y;
            if (!jet.eval2(*surface, rus[k], rvs[k]))
                break;
            newtonSteps(probe, *surface, rus[k], rvs[k], jet, 30, false);
            QEL_3dPoint foot;
            onProbe = probe.getClosestPoint(jet.S, foot);
            gap = onProbe ? jet.S.Dist(foot) : HUGE_VAL;
            if (onProbe && gap <= exact) {
                h.point = midpoint(foot, jet.S);
                h.uv = QEL_2dPoint(jet.u, jet.v);
                hits.push_back(h);
                return;
            }
        }
        // A patch whose hull meets the probe without a crossing ends far from it: only a near
        // miss is worth the local solve.
        if (onProbe && gap > 0.01 * qel_detail::bezier::boxOf(b).diagonal())
            return;
        QEL_Interval ru = ud, rv = vd;
        if (Probe::local(probe, surface, start, ru, rv, h.point, &h.uv) && probe.getDistanceTo(h.point) <= exact &&
            h.point.Dist(surface->getPointAt(h.uv.x, h.uv.y, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW)) <= exact)
            hits.push_back(h);
    };
    auto split = [](Patch const& b, Patch& low, Patch& high) { b.halveLonger(low, high); };
    qel_detail::complete::Budget budget;
    for (Patch const& patch : patches) {
        piece = &patch;
        if (!qel_detail::complete::subdivide(
                patch, 40, budget, [&](Patch const& b) { return excludedBy(view, b); },
                [&](Patch const& b, int) { return settledFor(view, b); }, emit, split)) {
            hits.clear();
            return false;
        }
    }
    const QEL_2dVector tol = surface->getParameterSnapTolerances();
    qel_detail::complete::keepFirst(
        hits, [](ProbeHit const& a, ProbeHit const& b) { return a.uv.x < b.uv.x || (a.uv.x == b.uv.x && a.uv.y < b.uv.y); },
        [&](ProbeHit const& h, ProbeHit const& k) {
            return std::fabs(h.uv.x - k.uv.x) <= tol.x && std::fabs(h.uv.y - k.uv.y) <= tol.y;
        });
    return true;
}

template <class Probe>
bool passesFilter(typename Probe::Type const& probe, QEL_Surface3d_ptr const& surface)
{
    if (!validPair<Probe>(probe, surface))
        return false;
    QEL_BoundingBox3d box;
    return surface->getBoundingBox(box) && Probe::passesBox(probe, box);
}

template <class Probe>
bool globalOne(typename Probe::Type const& probe, QEL_Surface3d_ptr const& surface, QEL_3dPoint& point,
               QEL_2dPoint* uv)
{
    if (!passesFilter<Probe>(probe, surface))
        return false;
    std::vector<ProbeHit> hits;
    if (completeHits<Probe>(probe, surface, hits)) {
        if (hits.empty())
            return false;
        point = hits[0].point;
        if (uv)
            *uv = hits[0].uv;
        return true;
    }
    QEL_ListOfDouble U, V;
    MatrixOfQEL_3dPoint net;
    sample(surface, U, V, net);
    return sampledOne<Probe>(probe, surface, U, V, net, point, uv);
}

template <class Probe>
bool globalAll(typename Probe::Type const& probe, QEL_Surface3d_ptr const& surface, ListOfQEL_3dPoint& points,
               ListOfQEL_2dPoint* uvs)
{
    if (!passesFilter<Probe>(probe, surface))
        return false;
    std::vector<ProbeHit> hits;
    if (completeHits<Probe>(probe, surface, hits)) {
        points.RemoveAll(true);
        if (uvs)
            uvs->RemoveAll(true);
        for (ProbeHit const& h : hits) {
            points.Append(h.point);
            if (uvs)
                uvs->Append(h.uv);
        }
        return points.size() > 0;
    }
    QEL_ListOfDouble U, V;
    MatrixOfQEL_3dPoint net;
    sample(surface, U, V, net);
    return sampledAll<Probe>(probe, surface, U, V, net, points, uvs);
}

} // namespace

// The five forms of each probe, written once.
#define QEL_PROBE_SURFACE_FORMS(Probe)                                                                             \
    bool QEL_DistUtils::intersectionPoint(Probe::Type const& probe, QEL_Surface3d_ptr const& surface,             \
                                          QEL_3dPoint& point, QEL_2dPoint* uv)                                    \
    {                                                                                                             \
        return globalOne<Probe>(probe, surface, point, uv);                                                       \
    }                                                                                                             \
    bool QEL_DistUtils::intersectionPoint(Probe::Type const& probe, QEL_Surface3d_ptr const& surface,             \
                                          QEL_ListOfDouble const& u, QEL_ListOfDouble const& v,                   \
                                          MatrixOfQEL_3dPoint const& net, QEL_3dPoint& point, QEL_2dPoint* uv)    \
    {                                                                                                             \
        return sampledOne<Probe>(probe, surface, u, v, net, point, uv);                                           \
    }                                                                                                             \
    bool QEL_DistUtils::intersectionPoint(Probe::Type const& probe, QEL_Surface3d_ptr const& surface,             \
                                          QEL_2dPoint const& start, QEL_Interval& uRange, QEL_Interval& vRange,   \
                                          QEL_3dPoint& point, QEL_2dPoint* uv)                                    \
    {                                                                                                             \
        return Probe::local(probe, surface, start, uRange, vRange, point, uv);                                    \
    }                                                                                                             \
    bool QEL_DistUtils::intersectionPoints(Probe::Type const& probe, QEL_Surface3d_ptr const& surface,            \
                                           ListOfQEL_3dPoint& points, ListOfQEL_2dPoint* uvs)                     \
    {                                                                                                             \
        return globalAll<Probe>(probe, surface, points, uvs);                                                     \
    }                                                                                                             \
    bool QEL_DistUtils::intersectionPoints(Probe::Type const& probe, QEL_Surface3d_ptr const& surface,            \
                                           QEL_ListOfDouble const& u, QEL_ListOfDouble const& v,                  \
                                           MatrixOfQEL_3dPoint const& net, ListOfQEL_3dPoint& points,             \
                                           ListOfQEL_2dPoint* uvs)                                                \
    {                                                                                                             \
        return sampledAll<Probe>(probe, surface, u, v, net, points, uvs);                                         \
    }

QEL_PROBE_SURFACE_FORMS(LineProbe)
QEL_PROBE_SURFACE_FORMS(CircleProbe)

#undef QEL_PROBE_SURFACE_FORMS
