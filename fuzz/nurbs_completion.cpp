// Completion, restoring, frame transport, merging and extension of NURBS curves, surfaces and
// triangle nets with arbitrary knots, points, weights, counts, directions and factors. A refused
// call leaves every object bit for bit as it was; an accepted one keeps the knots, the counts and
// the prescribed points (those the completion honours) bit for bit and leaves only finite points
// and positive weights.
#include "FuzzInput.h"
#include "FuzzKnots.h"
#include "FuzzNurbs.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/HomogeneousPoints.h"
#include "qel/utils/detail/TriangleNet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using CU = QEL_ConstructionUtils;

// Ordinary grid values, or anything the input says.
double value(FuzzInput& in, bool tame) { return fuzzValue(in, tame); }

// A count near the interesting range, or one that wraps when subtracted.
size_t count(FuzzInput& in, size_t n)
{
    // Half the kinds of count are there to break careless arithmetic: SIZE_MAX - 2 to SIZE_MAX
    // wraps as soon as something is added to it. With n = 4, case 1 gives 4 to 6 and the default 0
    // to 4; with n = 9 the default stops at 6.
    switch (in.byte() % 8) {
    case 0:
        return SIZE_MAX - in.index(3);
    case 1:
        return n + in.index(3);
    default:
        return in.index(std::min<size_t>(n, 6) + 1);
    }
}

template <class Curve, class Ptr, class Point, size_t D>
Ptr makeCurve(FuzzInput& in, size_t p, size_t n, bool rational, bool tame)
{
    Ptr c;
    c.Create(new Curve(makeFuzzKnots(in, p, n), rational));
    fillFuzzCurve<Point, D>(in, c, tame);
    // The completions want clamped ends: clamp most curves (the shape stays).
    if (in.byte() % 4 != 0)
        c->base().convertToClamped(QEL_CURVE_BOTH_ENDS);
    return c;
}

// Hands over all control points as one block starting at point 0, so the points must lie in memory
// one after another, getStride() doubles each.
bool soundCurve(QEL_NurbsCurveBase const& c)
{
    return qel_detail::isSoundHomogeneous(c.getCP(0), c.getControlPointCount(), c.getStride(), c.isRational());
}

// Builds one curve, snapshots it, and lets a byte choose between completing it, restoring it into
// a target and merging it with a second curve. D is the number of coordinates that fillFuzzCurve
// sets per point.
template <class Curve, class Ptr, class Point, size_t D>
void curves(FuzzInput& in)
{
    const size_t p = 1 + in.index(4);
    const bool rational = in.byte() % 2;
    const bool tame = in.byte() % 2;
    Ptr c = makeCurve<Curve, Ptr, Point, D>(in, p, p + 1 + in.index(6), rational, tame);
    // A reference to the object behind c, so after a call it shows the edited curve, while before
    // keeps the old values.
    QEL_NurbsCurveBase const& core = c->base();
    const size_t n = core.getControlPointCount();
    const std::vector<double> before = curveState(core);
    const size_t counts[2] = {count(in, n), count(in, n)};
    const bool fill = in.byte() % 2;
    switch (in.byte() % 3) {
    case 0: {
        const bool bezier = core.isBezierCurve();
        if (!CU::completeCurve(c, counts, fill)) {
            FUZZ_CHECK(same(curveState(core), before));
            return;
        }
        const std::vector<double> after = curveState(core);
        const size_t stride = core.getStride();
        // A state vector holds three leading values, then the knots, then the control points; head
        // is where the points begin. The comparison below covers everything in front of them.
        const size_t head = 3 + core.getKnotCount();
        FUZZ_CHECK(after.size() == before.size() && std::memcmp(after.data(), before.data(), head * sizeof(double)) == 0);
        // Together the counts cover every point, so nothing is left to compute and the curve must
        // not change. The test subtracts instead of adding the counts, whose sum could wrap, and n
        // - counts[0] is reached only when counts[0] < n. With n = 6, counts 2 and 4 end here; 2
        // and 3 leave one free point.
        if (counts[0] >= n || counts[1] >= n - counts[0]) {
            FUZZ_CHECK(same(after, before));
            return;
        }
        FUZZ_CHECK(soundCurve(core));
        const bool direct = fill && bezier && counts[0] >= 1 && counts[1] >= 1;
        // Outside the direct case at most p points per end are held to their old bits. With p = 2,
        // n = 7 and counts 4 and 1, points 0, 1 and 6 are compared, while points 2 and 3 may move
        // although the count names them.
        const size_t keep0 = direct ? counts[0] : std::min(counts[0], p);
        const size_t keep1 = direct ? counts[1] : std::min(counts[1], p);
        FUZZ_CHECK(std::memcmp(after.data() + head, before.data() + head, keep0 * stride * sizeof(double)) == 0);
        FUZZ_CHECK(std::memcmp(after.data() + head + (n - keep1) * stride, before.data() + head + (n - keep1) * stride,
                               keep1 * stride * sizeof(double)) == 0);
        return;
    }
    case 1: {
        // Now and then the target differs in rationality or has one point more. Such a pair must
        // be refused, and a refusal must leave the target untouched; the source may not change
        // either way.
        const bool otherRational = in.byte() % 4 == 0 ? !rational : rational;
        const size_t m = in.byte() % 4 == 0 ? n + 1 : n;
        Ptr target = makeCurve<Curve, Ptr, Point, D>(in, p, m, otherRational, tame);
        const std::vector<double> targetBefore = curveState(target->base());
        const bool ok = CU::restoreCurve(c, target, counts);
        FUZZ_CHECK(!ok || (otherRational == rational && target->getControlPointCount() == n));
        FUZZ_CHECK(same(curveState(core), before));
        if (!ok) {
            FUZZ_CHECK(same(curveState(target->base()), targetBefore));
            return;
        }
        const size_t stride = core.getStride();
        const bool all = counts[0] >= n || counts[1] >= n - counts[0];
        for (size_t i = 0; i < n; ++i) {
            // Without all, counts[1] is below n - counts[0], so n - counts[1] cannot wrap here.
            const bool copied = all || i < counts[0] || i >= n - counts[1];
            // A point outside both counts must still be the target's own old one, read from its
            // snapshot behind the three leading values and the knots. One stride serves both
            // curves because an accepted call implies equal rationality.
            double const* expected = copied ? core.getCP(i) : targetBefore.data() + 3 + target->getKnotCount() + i * stride;
            FUZZ_CHECK(std::memcmp(target->base().getCP(i), expected, stride * sizeof(double)) == 0);
        }
        return;
    }
    default: {
        // The usual factors run from -2 to just under 6 in steps of 1/32, with byte 64 giving 0
        // and byte 96 giving 1, so extrapolation on both sides is covered as well.
        const double t = in.byte() % 4 == 0 ? in.number() : (static_cast<int>(in.byte()) - 64) / 32.0;
        Ptr b = makeCurve<Curve, Ptr, Point, D>(in, p, n, rational, tame);
        // One time in three the target is the first operand itself, so the merge has to work in
        // place. That is why all three snapshots are taken before the call.
        Ptr target = in.byte() % 3 == 0 ? c : makeCurve<Curve, Ptr, Point, D>(in, p, n, rational, tame);
        const std::vector<double> a0 = curveState(core), b0 = curveState(b->base()), t0 = curveState(target->base());
        if (!CU::mergeCurve(t, c, b, target)) {
            FUZZ_CHECK(same(curveState(target->base()), t0));
            return;
        }
        FUZZ_CHECK(std::isfinite(t) && soundCurve(target->base()));
        const size_t head = 3 + core.getKnotCount();
        for (size_t k = 0; k < n * core.getStride(); ++k) {
            // Computed from the snapshots, since c may have been overwritten as the target.
            // Weights are blended like coordinates, and the result must match bit for bit, so the
            // library has to use this same formula: t = -2 on 2 and 6 gives 3 * 2 - 2 * 6 = -6.
            const double expected = (1.0 - t) * a0[head + k] + t * b0[head + k];
            FUZZ_CHECK(sameBits(target->base().getCP(0)[k], expected));
        }
    }
    }
}

QEL_NurbsSurface3d_ptr makeSurface(FuzzInput& in, bool tame)
{
    // Degrees run from 1 to 3, with at least degree + 1 control points in each direction.
    const size_t pu = 1 + in.index(3), pv = 1 + in.index(3);
    const size_t nu = pu + 1 + in.index(4), nv = pv + 1 + in.index(4);
    const bool rational = in.byte() % 2;
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(makeFuzzKnots(in, pu, nu), makeFuzzKnots(in, pv, nv), rational));
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j) {
            const QEL_3dPoint x(value(in, tame), value(in, tame), value(in, tame));
            s->setControlPoint(i, j, x);
            if (rational)
                s->setControlWeight(i, j, tame ? 0.25 + (in.byte() % 16) / 4.0 : in.number());
        }
    if (in.byte() % 4 != 0)
        s->base().convertToClamped(QEL_PARAM_BOTH, QEL_CURVE_BOTH_ENDS);
    return s;
}

bool soundSurface(QEL_NurbsSurfaceBase const& s)
{
    return qel_detail::isSoundHomogeneous(s.getCP(0, 0), s.getControlPointCount(), s.getStride(), s.isRational());
}

// Compares one control point with its place in the snapshot, where the V index runs fastest: with
// nv = 4, point (2, 1) is the tenth, at head + 9 * stride.
bool samePoint(QEL_NurbsSurfaceBase const& s, std::vector<double> const& before, size_t head, size_t i, size_t j)
{
    const size_t stride = s.getStride();
    const size_t nv = s.getControlPointCount(QEL_PARAM_V);
    return std::memcmp(s.getCP(i, j), before.data() + head + (i * nv + j) * stride, stride * sizeof(double)) == 0;
}

void surfaces(FuzzInput& in)
{
    const bool tame = in.byte() % 2;
    QEL_NurbsSurface3d_ptr s = makeSurface(in, tame);
    QEL_NurbsSurfaceBase const& core = s->base();
    const std::vector<double> before = surfaceState(core);
    // Untamed input may already be unsound, and the closing check asks for soundness only from a
    // surface that started with it.
    const bool soundBefore = soundSurface(core);
    const size_t head = before.size() - core.getControlPointCount() * core.getStride();
    const size_t nu = core.getControlPointCount(QEL_PARAM_U), nv = core.getControlPointCount(QEL_PARAM_V);
    const uint8_t op = in.byte() % 5;
    const size_t u[2] = {count(in, nu), count(in, nu)}, v[2] = {count(in, nv), count(in, nv)};
    const bool f0 = in.byte() % 2, f1 = in.byte() % 2;
    bool ok = false;
    switch (op) {
    case 0:
        ok = CU::completeSurface(s, u, v, f0, f1);
        // The prescribed frame must survive. Capping the end counts keeps the subtraction from
        // wrapping: a huge u[1] gives nu - nu = 0, so every row counts as kept. With nu = 5 and u
        // = {1, 2}, rows 0, 3 and 4 are kept.
        if (ok)
            for (size_t i = 0; i < nu; ++i)
                for (size_t j = 0; j < nv; ++j)
                    if (i < u[0] || i >= nu - std::min(u[1], nu) || j < v[0] || j >= nv - std::min(v[1], nv))
                        FUZZ_CHECK(samePoint(core, before, head, i, j));
        break;
    case 1: {
        // Gives -1 to 2, of which only 0 and 1 are directions; the other two must be refused.
        const int dir = static_cast<int>(in.byte() % 4) - 1;
        ok = CU::completeSurface(static_cast<QEL_ParamDirection>(dir), s, u, f0);
        if (ok) {
            FUZZ_CHECK(dir == 0 || dir == 1);
            const size_t n = dir == 0 ? nu : nv;
            const size_t p = core.getDegree(static_cast<QEL_ParamDirection>(dir));
            // At least the end row and at most p rows per side are held, whatever the counts say.
            // With p = 2, n = 6 and counts 0 and 5, m0 is 1 and m1 is 2, so rows 0, 4 and 5 must
            // stay.
            const size_t m0 = std::max<size_t>(std::min(u[0], p), 1), m1 = std::max<size_t>(std::min(u[1], p), 1);
            for (size_t i = 0; i < nu; ++i)
                for (size_t j = 0; j < nv; ++j) {
                    const size_t x = dir == 0 ? i : j;
                    if (x < m0 || x + m1 >= n)
                        FUZZ_CHECK(samePoint(core, before, head, i, j));
                }
        }
        break;
    }
    case 2: {
        const int dir = static_cast<int>(in.byte() % 4) - 1;
        const int side = static_cast<int>(in.byte() % 3) - 1;
        ok = CU::completeSurface(static_cast<QEL_ParamDirection>(dir), static_cast<QEL_CurveSide>(side), s,
                                 in.smallInt(-1, 4), f0, f1);
        // Acceptance is fixed exactly: a real direction and a valid surface, whatever the side,
        // the integer argument or the flags. The two boundary rows of the other direction then
        // keep their points.
        FUZZ_CHECK(ok == ((dir == 0 || dir == 1) && core.isValid()));
        if (ok)
            for (size_t i = 0; i < nu; ++i)
                for (size_t j = 0; j < nv; ++j)
                    if (dir == 0 ? (j == 0 || j == nv - 1) : (i == 0 || i == nu - 1))
                        FUZZ_CHECK(samePoint(core, before, head, i, j));
        break;
    }
    case 3: {
        // The target may be s itself, so both operations also run in place.
        QEL_NurbsSurface3d_ptr target = in.byte() % 2 ? makeSurface(in, tame) : s;
        const std::vector<double> t0 = surfaceState(target->base());
        const double t = in.byte() % 4 == 0 ? in.number() : (static_cast<int>(in.byte()) - 64) / 32.0;
        const bool merge = in.byte() % 2;
        ok = merge ? CU::mergeSurface(t, s, s, target) : CU::restoreSurface(s, target, u, v);
        if (!ok)
            FUZZ_CHECK(same(surfaceState(target->base()), t0));
        else if (merge)
            FUZZ_CHECK(std::isfinite(t) && soundSurface(target->base()));
        break;
    }
    default: {
        const double d = in.byte() % 3 == 0 ? in.number() : (in.byte() % 32) / 8.0;
        ok = CU::extendSurface(s, d);
        // An extension may be accepted without changing anything, and then the surface may be as
        // unsound as the input made it.
        if (ok && !same(surfaceState(core), before)) {
            FUZZ_CHECK(core.isValid() && soundSurface(core));
            FUZZ_CHECK(core.getControlPointCount(QEL_PARAM_U) >= nu && core.getControlPointCount(QEL_PARAM_V) >= nv);
        }
        if (!ok)
            FUZZ_CHECK(same(surfaceState(core), before));
        // Leaves before the closing checks, since an extension may change the knots and counts
        // that they compare.
        return;
    }
    }
    // Reached by every operation but the extension. Operation 3 is exempt from the soundness test
    // because its result is the target, judged above.
    if (!ok)
        FUZZ_CHECK(same(surfaceState(core), before));
    else if (op != 3 && !same(surfaceState(core), before))
        FUZZ_CHECK(soundSurface(core) || !soundBefore);
    // Knots, degrees and counts never change.
    if (op != 4)
        FUZZ_CHECK(std::memcmp(surfaceState(core).data(), before.data(), head * sizeof(double)) == 0);
}

// Fills a triangular net of degree n, whose points are indexed by i + j + k = n, and completes it
// from its three sides.
void triangles(FuzzInput& in)
{
    const size_t n = 1 + in.index(6);
    const bool rational = in.byte() % 2;
    const bool tame = in.byte() % 2;
    qel_detail::TriangleNet net(n, rational);
    for (size_t k = 0; k < net.pointCount(); ++k) {
        double* p = net.data() + k * net.stride();
        const double w = rational ? (tame ? 0.25 + (in.byte() % 16) / 4.0 : in.number()) : 1.0;
        // Coordinates are stored multiplied by the weight, which follows them in the fourth slot
        // of a rational point.
        for (size_t c = 0; c < 3; ++c)
            p[c] = w * value(in, tame);
        if (rational)
            p[3] = w;
    }
    const qel_detail::TriangleNet before = net;
    const size_t counts[3] = {count(in, n + 1), count(in, n + 1), count(in, n + 1)};
    auto sameNet = [&] {
        return std::memcmp(net.data(), before.data(), net.pointCount() * net.stride() * sizeof(double)) == 0;
    };
    if (!qel_detail::completeTriangleNet(net, counts, in.byte() % 2)) {
        FUZZ_CHECK(sameNet());
        return;
    }
    // An accepted call that changed nothing may leave unsound input points in place, so only a
    // changed net is tested.
    if (!sameNet())
        FUZZ_CHECK(qel_detail::isSoundHomogeneous(net.data(), net.pointCount(), net.stride(), rational));
    // Each count prescribes that many rows along one side. With n = 3 and all counts 1, only point
    // (1, 1, 1) is free. The counts are compared without subtraction, so a huge one just covers
    // the whole net.
    for (size_t i = 0; i <= n; ++i)
        for (size_t j = 0; i + j <= n; ++j) {
            const size_t k = n - i - j;
            if (i < counts[0] || j < counts[1] || k < counts[2])
                FUZZ_CHECK(std::memcmp(net.point(i, j, k), before.point(i, j, k), net.stride() * sizeof(double)) == 0);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every choice is drawn from this one stream in order, so adding, removing or moving a draw
    // changes what saved inputs exercise.
    FuzzInput in(data, size);
    switch (in.byte() % 4) {
    case 0:
        curves<QEL_NurbsCurve3d, QEL_NurbsCurve3d_ptr, QEL_3dPoint, 3>(in);
        break;
    case 1:
        curves<QEL_NurbsCurve2d, QEL_NurbsCurve2d_ptr, QEL_2dPoint, 2>(in);
        break;
    case 2:
        surfaces(in);
        break;
    default:
        triangles(in);
        break;
    }
    return 0;
}
