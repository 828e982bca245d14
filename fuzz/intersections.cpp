// Lines and circles against triangles, quads, nets, boxes and NURBS surfaces from the fuzzer's
// bytes. A false global form leaves every output as it was; a true one lies on the surface at its
// parameters and on the probe, inside the domain; all-points forms give parallel lists without
// two points at the same parameters, and the line's holds every crossing that a brute-force
// search finds; triangle weights and quad parameters of a hit lie in [0, 1].
#include "FuzzInput.h"
#include "support/ArrayMeshAdapter.cpp"
#include "utils/FaceStandIns.h"
#include "qel/geometry/MeshAdapterParameter.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/BoundingCuboid.h"
#include "qel/math/Circle.h"
#include "qel/math/Interval.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/SurfaceCurve.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using DU = QEL_DistUtils;

double value(FuzzInput& in) { return in.byte() % 8 == 0 ? in.number() : (static_cast<int>(in.byte()) - 128) / 32.0; }

QEL_3dPoint point3(FuzzInput& in)
{
    const double x = value(in), y = value(in), z = value(in);
    return QEL_3dPoint(x, y, z);
}

bool finite(QEL_3dPoint const& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool moderate(QEL_3dPoint const& p) { return finite(p) && std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z) < 1e6; }

struct Probes {
    QEL_Line3d line;
    QEL_Circle3d circle;
};

Probes probes(FuzzInput& in)
{
    const QEL_3dPoint o = point3(in);
    QEL_3dVector d(value(in), value(in), value(in));
    Probes p{QEL_Line3d(o, d), QEL_Circle3d()};
    QEL_3dVector x(value(in), value(in), value(in));
    const QEL_3dVector y = CrossProduct(d, x);
    p.circle = QEL_Circle3d(QEL_Plane(point3(in), x.normalized(), y.normalized()), value(in));
    return p;
}

// Whether every weight is positive: elsewhere a rational surface may have poles, near which its
// evaluators disagree by far more than any tolerance.
bool g_positiveWeights = true;

QEL_Surface3d_ptr surface(FuzzInput& in)
{
    const size_t du = 1 + in.index(3), dv = 1 + in.index(3);
    const size_t nu = du + 1 + in.index(3), nv = dv + 1 + in.index(3);
    const bool rational = in.byte() % 4 == 0;
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(du, nu, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(dv, nv, QEL_Interval(0, 1), true), rational));
    const bool tame = in.byte() % 4 != 0;
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j) {
            // A gently curved sheet, disturbed by the input.
            QEL_3dPoint p(double(i), double(j), 0.0);
            if (tame)
                p = QEL_3dPoint(p.x + (in.byte() % 16) / 32.0, p.y + (in.byte() % 16) / 32.0, (in.byte() % 32) / 16.0);
            else
                p = point3(in);
            s->setControlPoint(i, j, p);
            if (rational) {
                const double w = tame ? 0.25 + (in.byte() % 16) / 4.0 : value(in);
                g_positiveWeights = g_positiveWeights && w > 0.0;
                s->setControlWeight(i, j, w);
            }
        }
    QEL_Surface3d_ptr out;
    out = s;
    return out;
}

// The surface point at uv, when uv is in the domain.
bool onSurface(QEL_Surface3d_ptr const& s, QEL_3dPoint const& p, QEL_2dPoint const& uv, double tol)
{
    const QEL_Interval du = s->getDomain(QEL_PARAM_U), dv = s->getDomain(QEL_PARAM_V);
    if (!du.contains(uv.x) || !dv.contains(uv.y))
        return false;
    const QEL_3dPoint q = s->getPointAt(uv.x, uv.y);
    return !moderate(q) || q.Dist(p) <= tol;
}

// What a found point must satisfy; a generous bound, as the solvers stop at their snap
// tolerances times the derivatives.
template <class Probe>
void checkHit(Probe const& probe, QEL_Surface3d_ptr const& s, QEL_3dPoint const& p, QEL_2dPoint const& uv,
              double scale)
{
    FUZZ_CHECK(finite(p));
    if (!moderate(p) || scale > 1e4 || !g_positiveWeights)
        return;
    const double tol = 1e-3 * (1.0 + scale);
    FUZZ_CHECK(onSurface(s, p, uv, tol));
    FUZZ_CHECK(probe.getDistanceTo(p) <= tol);
}

// Completeness on small inputs: a brute-force search (the line against the two triangles of
// every cell of a fine net, then Newton's steps on the gap across the line) gives crossings that
// the global all-points answer must contain, where they are transversal, apart and inside.
void checkCompleteness(QEL_Line3d const& line, QEL_Surface3d_ptr const& s, ListOfQEL_3dPoint const& points,
                       double scale)
{
    if (!g_positiveWeights || !line.isValid() || !(scale < 100))
        return;
    const int n = 48;
    const QEL_3dVector d = line.getDirection();
    const QEL_3dPoint O = line.getOrigin();
    const QEL_3dVector e1 = CrossProduct(d, std::fabs(d.x) < 0.6 ? QEL_3dVector(1, 0, 0) : QEL_3dVector(0, 1, 0)).normalized();
    const QEL_3dVector e2 = CrossProduct(d, e1);
    auto plane = [&](QEL_3dPoint const& p) { return QEL_2dPoint((p - O) * e1, (p - O) * e2); };
    std::vector<QEL_2dPoint> grid((n + 1) * (n + 1));
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            grid[i * (n + 1) + j] = plane(s->getPointAt(double(i) / n, double(j) / n));
    std::vector<QEL_2dPoint> reference;
    std::vector<QEL_3dPoint> found;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // The triangles (00, 10, 11) and (00, 11, 01) in the plane across the line.
            const QEL_2dPoint c00 = grid[i * (n + 1) + j], c10 = grid[(i + 1) * (n + 1) + j],
                              c11 = grid[(i + 1) * (n + 1) + j + 1], c01 = grid[i * (n + 1) + j + 1];
            const QEL_2dPoint tri[2][3] = {{c00, c10, c11}, {c00, c11, c01}};
            const QEL_2dPoint uvs[2][3] = {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 1}, {0, 1}}};
            for (int t = 0; t < 2; ++t) {
                const QEL_2dVector a = tri[t][1] - tri[t][0], b = tri[t][2] - tri[t][0], q = QEL_2dPoint(0, 0) - tri[t][0];
                const double det = a[0] * b[1] - a[1] * b[0];
                if (det == 0.0)
                    continue;
                const double l1 = (q[0] * b[1] - q[1] * b[0]) / det, l2 = (a[0] * q[1] - a[1] * q[0]) / det;
                if (l1 < -0.05 || l2 < -0.05 || l1 + l2 > 1.05)
                    continue;
                double u = (i + l1 * uvs[t][1].x + l2 * uvs[t][2].x) / n, v = (j + l1 * uvs[t][1].y + l2 * uvs[t][2].y) / n;
                bool good = false;
                QEL_3dPoint S;
                for (int k = 0; k < 40; ++k) {
                    QEL_3dVector Su, Sv;
                    s->evalDeriv1At(u, v, S, Su, Sv, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
                    const QEL_2dPoint r = plane(S);
                    const double a11 = Su * e1, a12 = Sv * e1, a21 = Su * e2, a22 = Sv * e2, dd = a11 * a22 - a12 * a21;
                    if (!(std::fabs(dd) > 1e-300))
                        break;
                    u -= (a22 * r[0] - a12 * r[1]) / dd;
                    v -= (a11 * r[1] - a21 * r[0]) / dd;
                    if (!(u > 1e-3 && u < 1 - 1e-3 && v > 1e-3 && v < 1 - 1e-3))
                        break;
                    const QEL_3dVector N = CrossProduct(Su, Sv);
                    good = r.Dist(QEL_2dPoint(0, 0)) <= 1e-12 * (1 + scale) && std::fabs(N * d) >= 0.3 * N.Length();
                }
                if (!good)
                    continue;
                bool known = false;
                for (QEL_2dPoint const& k : reference)
                    known = known || k.Dist(QEL_2dPoint(u, v)) <= 1e-7;
                if (!known) {
                    reference.emplace_back(u, v);
                    found.push_back(S);
                }
            }
        }
    for (std::size_t i = 0; i < found.size(); ++i)
        for (std::size_t j = i + 1; j < found.size(); ++j)
            if (found[i].Dist(found[j]) < 1e-3 * (1 + scale))
                return;
    for (QEL_3dPoint const& x : found) {
        bool hit = false;
        for (std::size_t k = 0; k < points.size(); ++k)
            hit = hit || points[k].Dist(x) <= 1e-8 * (1 + scale);
        FUZZ_CHECK(hit);
    }
}

void checkCompleteness(QEL_Circle3d const&, QEL_Surface3d_ptr const&, ListOfQEL_3dPoint const&, double) {}

bool passesByCentre(QEL_Line3d const&, QEL_BoundingBox3d const&) { return false; }
bool passesByCentre(QEL_Circle3d const& circle, QEL_BoundingBox3d const& box)
{
    return box.isValid() && box.contains(circle.getCenter(), false);
}

template <class Probe>
void surfaceForms(Probe const& probe, QEL_Surface3d_ptr const& s, FuzzInput& in, double scale)
{
    const QEL_3dPoint sentinel(7, 8, 9);
    const QEL_2dPoint uvSentinel(5, 6);
    // Refused before any sampling: an invalid pair, or a probe that misses the surface's box (a
    // circle whose centre lies in the box passes).
    QEL_BoundingBox3d box;
    const bool refused = !probe.isValid() || !s->isValid() || !s->getBoundingBox(box) ||
                         !(DU::intersection(probe, box) || passesByCentre(probe, box));
    QEL_3dPoint p = sentinel;
    QEL_2dPoint uv = uvSentinel;
    if (DU::intersectionPoint(probe, s, p, &uv)) {
        FUZZ_CHECK(!refused);
        checkHit(probe, s, p, uv, scale);
    } else if (refused) {
        FUZZ_CHECK(sameBits(p, sentinel));
        FUZZ_CHECK(sameBits(uv, uvSentinel));
    }

    ListOfQEL_3dPoint points;
    ListOfQEL_2dPoint uvs;
    points.Append(sentinel);
    if (DU::intersectionPoints(probe, s, points, &uvs)) {
        FUZZ_CHECK(points.size() == uvs.size() && points.size() > 0);
        const QEL_2dVector tol = s->getParameterSnapTolerances();
        for (size_t i = 0; i < points.size(); ++i) {
            checkHit(probe, s, points[i], uvs[i], scale);
            for (size_t j = i + 1; j < points.size(); ++j)
                FUZZ_CHECK(std::fabs(uvs[i].x - uvs[j].x) > tol.x || std::fabs(uvs[i].y - uvs[j].y) > tol.y);
        }
    } else if (refused) {
        FUZZ_CHECK(points.size() == 1 && sameBits(points[0], sentinel));
    } else {
        FUZZ_CHECK(points.size() == 0);
    }
    if (!refused)
        checkCompleteness(probe, s, points, scale);

    // The local form from an arbitrary start: the ranges are kept when they hold the start.
    const QEL_2dPoint start(value(in), value(in));
    QEL_Interval ru(value(in), value(in)), rv(value(in), value(in));
    const QEL_Interval ru0 = ru, rv0 = rv;
    const bool inside = ru.contains(start.x) && rv.contains(start.y);
    p = sentinel;
    uv = uvSentinel;
    const bool hit = DU::intersectionPoint(probe, s, start, ru, rv, p, &uv);
    if (inside) {
        FUZZ_CHECK(sameBits(ru, ru0));
        FUZZ_CHECK(sameBits(rv, rv0));
    }
    if (hit) {
        checkHit(probe, s, p, uv, scale);
        FUZZ_CHECK(ru.contains(uv.x) && rv.contains(uv.y));
    }

    // Sampled forms on the surface's own net, and on a net of the wrong shape.
    QEL_ListOfDouble U, V;
    MatrixOfQEL_3dPoint net;
    QEL_ConstructionUtils::getDiscretization(s, U, V, net, nullptr, nullptr, 2 + in.index(8), 2 + in.index(8), 0, 0,
                                             0, 0);
    p = sentinel;
    if (DU::intersectionPoint(probe, s, U, V, net, p, &uv))
        checkHit(probe, s, p, uv, scale);
    if (U.size() > 0)
        U.RemovePosition(0);
    p = sentinel;
    FUZZ_CHECK(!DU::intersectionPoint(probe, s, U, V, net, p, &uv));
    FUZZ_CHECK(sameBits(p, sentinel));
}

template <class Probe>
void discreteForms(Probe const& probe, FuzzInput& in)
{
    const QEL_3dPoint a = point3(in), b = point3(in), c = point3(in), d = point3(in);
    QEL_3dPoint p, bary;
    if (DU::intersectionPoint(probe, a, b, c, p, &bary)) {
        for (int k = 0; k < 3; ++k)
            FUZZ_CHECK(bary[k] >= 0.0 && bary[k] <= 1.0);
    }
    QEL_2dPoint st;
    if (DU::intersectionPoint(probe, a, b, c, d, p, &st)) {
        FUZZ_CHECK(st.x >= 0.0 && st.x <= 1.0 && st.y >= 0.0 && st.y <= 1.0);
    }
    const size_t m = in.index(5), n = in.index(5);
    MatrixOfQEL_3dPoint net(m, n);
    for (size_t i = 0; i < m; ++i)
        for (size_t j = 0; j < n; ++j)
            net(i, j) = point3(in);
    QEL_2dPoint index;
    if (DU::intersectionPoint(probe, net, p, &index)) {
        FUZZ_CHECK(index.x >= 0.0 && index.x <= double(m - 1) && index.y >= 0.0 && index.y <= double(n - 1));
    }
    const QEL_BoundingBox3d box(a, b);
    DU::intersection(probe, box);
    const QEL_BoundingCuboid cuboid(c, d - c, CrossProduct(d - c, b - a), b - a);
    DU::intersection(probe, cuboid);
}


// The length a solve may leave between surface and probe: its parameter tolerances times the
// derivatives at the hit, which far out on an extension, or near a pole of a rational one beyond
// its domain, are large. Sets the outside-evaluation flags back as they were.
double hitTolerance(QEL_Surface3d_ptr const& s, QEL_2dPoint const& uv)
{
    const bool u0 = s->isOutsideEvaluable(QEL_PARAM_U), v0 = s->isOutsideEvaluable(QEL_PARAM_V);
    s->enableOutsideEvaluation(QEL_PARAM_U, true);
    s->enableOutsideEvaluation(QEL_PARAM_V, true);
    QEL_3dPoint S;
    QEL_3dVector Su, Sv;
    const bool ok = s->evalDeriv1At(uv.x, uv.y, S, Su, Sv, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    s->enableOutsideEvaluation(QEL_PARAM_U, u0);
    s->enableOutsideEvaluation(QEL_PARAM_V, v0);
    const QEL_2dVector tol = s->getParameterSnapTolerances();
    const double t = tol.x * Su.Length() + tol.y * Sv.Length();
    return ok && std::isfinite(t) ? t : HUGE_VAL;
}

// The extension forms: outside-evaluation flags and the domain end as they began.
template <class Probe>
void extensionForms(Probe const& probe, QEL_Surface3d_ptr const& s, FuzzInput& in, double scale)
{
    const bool u0 = s->isOutsideEvaluable(QEL_PARAM_U), v0 = s->isOutsideEvaluable(QEL_PARAM_V);
    const QEL_Interval du = s->getDomain(QEL_PARAM_U), dv = s->getDomain(QEL_PARAM_V);
    QEL_3dPoint p;
    QEL_2dPoint uv;
    const QEL_2dPoint start(value(in), value(in));
    QEL_Interval ru(value(in), value(in)), rv(value(in), value(in));
    const bool hit = DU::intersectionPointOnExtension(probe, s, start, ru, rv, p, &uv);
    FUZZ_CHECK(s->isOutsideEvaluable(QEL_PARAM_U) == u0 && s->isOutsideEvaluable(QEL_PARAM_V) == v0);
    FUZZ_CHECK(sameBits(s->getDomain(QEL_PARAM_U), du) && sameBits(s->getDomain(QEL_PARAM_V), dv));
    if (hit) {
        FUZZ_CHECK(finite(p));
        // Only moderate parameters are checked: far out the derivatives, and with them the
        // tolerance, say nothing about the distance.
        const bool near = std::fabs(uv.x) + std::fabs(uv.y) + std::fabs(start.x) + std::fabs(start.y) < 1e3;
        if (moderate(p) && scale < 1e4 && near)
            FUZZ_CHECK(probe.getDistanceTo(p) <= 1e-3 * (1.0 + scale) + hitTolerance(s, uv));
    }
    if (DU::intersectionPointOnExtension(probe, s, p, &uv))
        FUZZ_CHECK(finite(p));
    FUZZ_CHECK(s->isOutsideEvaluable(QEL_PARAM_U) == u0 && s->isOutsideEvaluable(QEL_PARAM_V) == v0);
}

// A NURBS curve from the input; size, when given, receives the largest control point's distance
// from the origin.
QEL_Curve3d_ptr curve(FuzzInput& in, double* size = nullptr)
{
    const size_t degree = 1 + in.index(3), count = degree + 1 + in.index(3);
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(degree, count, QEL_Interval(0, 1), true), false));
    double largest = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const QEL_3dPoint p = point3(in);
        largest = std::max(largest, finite(p) ? p.Dist(QEL_3dPoint(0, 0, 0)) : HUGE_VAL);
        c->setControlPoint(i, p);
    }
    if (size)
        *size = largest;
    QEL_Curve3d_ptr out;
    out = c;
    return out;
}

// Curve against surface, and two surfaces: a true result lies on both at its parameters.
void pairForms(QEL_Surface3d_ptr const& s, FuzzInput& in, double scale)
{
    double size = 0.0;
    const QEL_Curve3d_ptr c = curve(in, &size);
    const double tol = 1e-3 * (1.0 + scale);
    // The solve's distance tolerance grows with the curve's derivatives at its start: a curve with
    // a far control point may be met within its parameter tolerance yet far from the surface.
    const bool check = g_positiveWeights && scale < 1e4 && size < 1e4;
    QEL_3dPoint p;
    double t = 0;
    QEL_2dPoint uv;
    if (DU::intersectionPoint(c, s, p, &t, &uv)) {
        FUZZ_CHECK(finite(p));
        if (check && moderate(p)) {
            FUZZ_CHECK(onSurface(s, p, uv, tol));
            FUZZ_CHECK(c->getDomain().contains(t) && c->getPointAt(t).Dist(p) <= tol);
        }
    }
    ListOfQEL_3dPoint points;
    QEL_ListOfDouble ts;
    ListOfQEL_2dPoint uvs;
    if (DU::intersectionPoints(c, s, points, &ts, &uvs)) {
        FUZZ_CHECK(points.size() == ts.size() && points.size() == uvs.size());
        for (size_t k = 0; k < points.size(); ++k)
            FUZZ_CHECK(finite(points[k]));
    }
    const QEL_Surface3d_ptr other = surface(in);
    QEL_Interval r1u(value(in), value(in)), r1v(value(in), value(in)), r2u(value(in), value(in)),
        r2v(value(in), value(in));
    const QEL_2dPoint a0(value(in), value(in)), b0(value(in), value(in));
    QEL_2dPoint a, b;
    if (DU::intersectionPoint(s, other, a0, b0, r1u, r1v, r2u, r2v, p, &a, &b)) {
        FUZZ_CHECK(finite(p));
        FUZZ_CHECK(r1u.contains(a.x) && r1v.contains(a.y) && r2u.contains(b.x) && r2v.contains(b.y));
    }
}


// Line against a small mesh from the input: a true walk ends on a mesh point near the line.
void meshForms(QEL_Line3d const& line, FuzzInput& in)
{
    const size_t n = 1 + in.index(4);
    QEL_TestArrayMesh* grid = QEL_TestArrayMesh::grid(n, n, 1.0, in.byte() % 2 == 0);
    for (size_t k = 0; k < grid->getVertexCount(); ++k) {
        QEL_3dPoint p = grid->getVertex(k);
        p.z = in.byte() % 4 == 0 ? value(in) : (in.byte() % 8) / 16.0;
        grid->setVertex(k, p);
    }
    QEL_MeshAdapter_ptr mesh;
    mesh.Create(grid);
    QEL_3dPoint p;
    QEL_MeshAdapterParameter location;
    if (DU::intersectionPoint(line, mesh, p, &location, in.byte() % 2 == 0, in.byte() % 2 == 0))
        FUZZ_CHECK(location.getFaceIndex() < mesh->getFaceCount());
    double w[4] = {value(in), value(in), value(in), value(in)};
    const QEL_MeshAdapterParameter start(in.index(mesh->getFaceCount() + 2), w,
                                         QEL_MeshAdapterParameter::SubTriangleOfQuad(in.index(5)));
    p = QEL_3dPoint(7, 8, 9);
    if (DU::intersectionPoint(line, mesh, start, p, &location)) {
        FUZZ_CHECK(finite(p));
        FUZZ_CHECK(location.getFaceIndex() < mesh->getFaceCount());
        double b[4];
        location.fetchBarycentricCoordinates(b);
        FUZZ_CHECK(std::fabs(b[0] + b[1] + b[2] + b[3] - 1.0) < 1e-6);
        if (moderate(p))
            FUZZ_CHECK(line.getDistanceTo(p) <= 0.001 * (1.0 + p.Dist(line.getOrigin()) * 1e-9));
    }
    ListOfQEL_3dPoint points;
    DU::intersectionPoints(line, mesh, points, nullptr, in.byte() % 2 == 0);
}


// Lines and circles against faces trimmed by rectangles on a plane: a true result lies inside the
// trims, within their tolerance.
template <class Probe>
void faceForms(Probe const& probe, FuzzInput& in)
{
    face_test::StandInFaces faces;
    faces.trivial = in.byte() % 8 == 0;
    const size_t n = in.index(3);
    for (size_t f = 0; f < n; ++f) {
        const double u0 = (in.byte() % 16) / 4.0, v0 = (in.byte() % 16) / 4.0;
        const double u1 = u0 + (in.byte() % 8 + 1) / 8.0, v1 = v0 + (in.byte() % 8 + 1) / 8.0;
        faces.faces.push_back({face_test::Rect{u0, u1, v0, v1}});
    }
    QEL_3dPoint p;
    QEL_2dPoint uv;
    auto inside = [&faces](QEL_2dPoint const& at) {
        if (faces.trivial || faces.faces.empty())
            return true;
        for (auto const& f : faces.faces)
            if (f[0].inside(at, -1e-4))
                return true;
        return false;
    };
    if (qel_detail::faceHit(probe, &faces, p, &uv)) {
        FUZZ_CHECK(finite(p));
        FUZZ_CHECK(inside(uv));
    }
    ListOfQEL_3dPoint points;
    ListOfQEL_2dPoint uvs;
    if (qel_detail::faceHits(probe, &faces, points, &uvs)) {
        FUZZ_CHECK(points.size() == uvs.size());
        for (size_t k = 0; k < uvs.size(); ++k)
            FUZZ_CHECK(inside(uvs[k]));
    }
}


// Planar polylines against each other, and planes and 2D lines against polylines and curves.
void planarForms(FuzzInput& in, QEL_Surface3d_ptr const& s)
{
    ListOfQEL_2dPoint P, Q;
    const size_t n = in.index(8), m = in.index(8);
    for (size_t k = 0; k < n; ++k)
        P.Append(QEL_2dPoint(value(in), value(in)));
    if (in.byte() % 4 == 0 && n > 1)
        P.Append(P[0]);
    for (size_t k = 0; k < m; ++k)
        Q.Append(QEL_2dPoint(value(in), value(in)));
    ListOfQEL_2dPoint points;
    QEL_ListOfDouble posP, posQ;
    const bool any = DU::intersectionPoints(P, Q, points, &posP, &posQ);
    FUZZ_CHECK(any == (points.size() > 0) && points.size() == posP.size() && points.size() == posQ.size());
    for (size_t k = 0; k < points.size(); ++k) {
        FUZZ_CHECK(!(posP[k] < 0.0) && !(posP[k] > double(P.size() - 1)));
        FUZZ_CHECK(!(posQ[k] < 0.0) && !(posQ[k] > double(Q.size() - 1)));
    }
    QEL_2dPoint first;
    double p = 0, q = 0;
    FUZZ_CHECK(DU::intersectionPoint(P, Q, first, &p, &q) == any);

    const QEL_Plane plane(point3(in), QEL_3dVector(value(in), value(in), value(in)), QEL_3dVector(value(in), value(in), value(in)));
    const QEL_Curve3d_ptr c = curve(in);
    QEL_3dPoint x;
    double t = 0;
    if (DU::intersectionPoint(plane, c, x, &t))
        FUZZ_CHECK(finite(x) && c->getDomain().contains(t));
    ListOfQEL_3dPoint crossings;
    QEL_ListOfDouble ts;
    if (DU::intersectionPoints(plane, c, crossings, &ts))
        FUZZ_CHECK(crossings.size() == ts.size());
    const bool outside = c->isOutsideEvaluable();
    QEL_Interval range(value(in), value(in));
    DU::intersectionPointOnExtension(plane, c, value(in), range, x, &t);
    DU::intersectionPointOnExtension(plane, c, x, &t);
    FUZZ_CHECK(c->isOutsideEvaluable() == outside);

    // A line in the parameter plane of the surface against an iso curve on it.
    const QEL_Line2d line(QEL_2dPoint(value(in), value(in)), QEL_2dVector(value(in), value(in)));
    QEL_Curve3d_ptr iso;
    if (s->createIsoCurve(QEL_PARAM_U, s->getDomain(QEL_PARAM_U).getValueAtBarycentricCoordinate(0.5), iso)) {
        const QEL_SurfaceCurve_ptr onSurface(iso);
        QEL_2dPoint uv;
        if (onSurface.IsValid() && DU::intersectionPoint(line, onSurface, uv, &t))
            FUZZ_CHECK(std::isfinite(uv.x) && std::isfinite(uv.y));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    g_positiveWeights = true;
    const Probes pr = probes(in);
    discreteForms(pr.line, in);
    discreteForms(pr.circle, in);
    const QEL_Surface3d_ptr s = surface(in);
    QEL_BoundingBox3d box;
    double scale = 1e300;
    if (s->getBoundingBox(box) && box.isValid())
        scale = box.getDiagonalLength() + pr.line.getOrigin().Dist(QEL_3dPoint(0, 0, 0)) +
                pr.circle.getCenter().Dist(QEL_3dPoint(0, 0, 0)) + std::fabs(pr.circle.getRadius());
    if (!std::isfinite(scale))
        scale = 1e300;
    surfaceForms(pr.line, s, in, scale);
    surfaceForms(pr.circle, s, in, scale);
    extensionForms(pr.line, s, in, scale);
    extensionForms(pr.circle, s, in, scale);
    pairForms(s, in, scale);
    meshForms(pr.line, in);
    faceForms(pr.line, in);
    faceForms(pr.circle, in);
    planarForms(in, s);
    return 0;
}
