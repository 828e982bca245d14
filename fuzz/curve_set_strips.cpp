// Curve-set strips along the borders of random NURBS surfaces (degrees 1 to 4, 1 to 3 spans, some
// rational, some with wild values), with curves on them, strips between them and edits. Checked:
// every evaluation either succeeds with finite numbers (tame input) or fails with its record
// reset; for a non-rational tame surface the strip's partials are the surface's across the side;
// a curve on the strip sits on the strip; a refused edit leaves every curve of the strip as it was;
// an accepted alignment puts C0's ends on the targets.
#include "FuzzInput.h"
#include "qel/foundation/PointNets.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnStrip.h"
#include "qel/surfacecurves/CurveSetStrip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Stays true while each number that value() took from its wild path is finite, at most 1e6 in size
// and either zero or at least 1e-6. Once false, the finiteness and tolerance checks are skipped
// for the rest of the input, while those on failed evaluations and refused edits still run.
bool tame = true;

// Maps a byte to -8 through 7.9375 in steps of 1/16, so 128 gives 0 and 144 gives 1. Each result
// is exact in binary.
double grid(FuzzInput& in)
{
    return (static_cast<int>(in.byte()) - 128) / 16.0;
}

// The wild path passes the raw number through, NaN and infinities included, and only records in
// tame that tolerances no longer mean anything. A zero keeps tame set.
double value(FuzzInput& in, bool wild)
{
    if (!wild)
        return grid(in);
    const double v = in.number();
    if (!std::isfinite(v) || std::fabs(v) > 1e6 || (v != 0.0 && std::fabs(v) < 1e-6))
        tame = false;
    return v;
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Three spans give the knots 0, 1/3, 2/3 and 1. End knots get multiplicity equal to the degree,
// inner ones 1 up to the degree; at the full degree the basis is only position-continuous there,
// so partials can jump and the limit side matters.
QEL_KnotVector knots(FuzzInput& in)
{
    const std::size_t degree = 1 + in.index(4);
    const std::size_t spans = 1 + in.index(3);
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mult;
    for (std::size_t i = 0; i <= spans; ++i) {
        values.Append(static_cast<double>(i) / static_cast<double>(spans));
        mult.Append(i == 0 || i == spans ? degree : 1 + in.index(degree));
    }
    return QEL_KnotVector(degree, values, mult);
}

bool finite(QEL_3dVector const& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Degree, knots and control points of every curve (absent ones leave a marker).
std::vector<double> state(QEL_CurveSetStrip const& s)
{
    std::vector<double> out;
    for (std::size_t k = 0; k < QEL_CurveSetStrip::CURVE_COUNT; ++k) {
        QEL_NurbsCurve3d_ptr c(s.getCurve(k));
        if (c.IsNull()) {
            // A degree is never negative, so -1 cannot be confused with the first entry of a curve
            // that is there.
            out.push_back(-1.0);
            continue;
        }
        out.push_back(static_cast<double>(c->getDegree()));
        QEL_ListOfDouble v;
        c->getKnotVector().getKnotValues(v);
        out.insert(out.end(), v.Vector().begin(), v.Vector().end());
        for (std::size_t i = 0; i < c->getControlPointCount(); ++i) {
            QEL_3dPoint p;
            c->getControlPoint(i, p);
            out.insert(out.end(), {p[0], p[1], p[2], c->getControlWeight(i)});
        }
    }
    out.push_back(static_cast<double>(s.getMaxCrossDerivativeDepth()));
    return out;
}

// Compares exactly, without tolerance, since a refused edit must not even round a value. Two NaNs
// in the same place count as equal; otherwise an untouched strip with wild control points would
// look changed.
bool same(std::vector<double> const& a, std::vector<double> const& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]) && !(std::isnan(a[i]) && std::isnan(b[i])))
            return false;
    return true;
}

// The surface's partial of order i across (into the surface) and j along the side at t.
QEL_3dVector borderPartial(QEL_NurbsSurface3d const& s, int side, double t, std::size_t i, std::size_t j, bool& ok)
{
    // Partials up to order 4 come to 1 + 2 + 3 + 4 + 5 = 15 vectors of three doubles.
    double b[3 * 15];
    const QEL_Interval du = s.getDomain(QEL_PARAM_U), dv = s.getDomain(QEL_PARAM_V);
    double u = t, v = t;
    std::size_t a = 0, c = 0;
    QEL_LimitSide su = QEL_LIMIT_FROM_BELOW, sv = QEL_LIMIT_FROM_BELOW;
    // On sides 0 and 2 the side runs along u, so t is u and v sits on a border; on 1 and 3 the
    // roles swap. a and c become the derivative orders in u and v, and the limit across the side
    // is taken from inside the surface.
    switch (side) {
    case 0: v = dv[0]; a = j; c = i; sv = QEL_LIMIT_FROM_ABOVE; break;
    case 1: u = du[1]; a = i; c = j; break;
    case 2: v = dv[1]; a = j; c = i; break;
    default: u = du[0]; a = i; c = j; su = QEL_LIMIT_FROM_ABOVE; break;
    }
    // Along the side the limit comes from below except at the start of the domain, where nothing
    // lies below. The caller picks its limit for the strip by the same rule, so both look at the
    // same span when t falls on an inner knot.
    if (side == 0 || side == 2)
        su = t <= du[0] ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
    else
        sv = t <= dv[0] ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
    ok = s.evaluate3d(u, v, b, 4, su, sv);
    // Partials are stored by total order k, then by the order in v. For a = 1 and c = 2, k is 3
    // and index is 6 + 2 = 8, which reads b[24] to b[26].
    const std::size_t k = a + c, index = k * (k + 1) / 2 + c;
    // Sides 1 and 2 lie at the upper end of their cross parameter, so going into the surface means
    // going down in it. Odd cross orders therefore change sign and even ones do not: on side 1, i
    // = 1 gives minus the u partial and i = 2 the plain second one.
    const double sign = (side == 1 || side == 2) && i % 2 ? -1.0 : 1.0;
    return QEL_3dVector(b[3 * index], b[3 * index + 1], b[3 * index + 2]) * sign;
}

// The depth of -1 after a failure is required even for wild input; finite values are asked for
// only while tame holds. p is a reference, so callers may pass the evaluation that fills it as the
// second argument: it has finished before this body reads p.
void checkRecord(QEL_Surface3dPoint const& p, bool ok, std::size_t depth)
{
    if (!ok) {
        check(p.getDerivativeDepth() == -1);
        return;
    }
    if (!tame)
        return;
    check(std::isfinite(p.Position()[0]) && std::isfinite(p.Position()[1]) && std::isfinite(p.Position()[2]));
    for (std::size_t n = 1; n <= depth; ++n)
        for (std::size_t i = 0; i <= n; ++i)
            check(finite(p.Derivative(i, n - i)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // The flag is a global that outlives one call, so a wild input would otherwise switch off
    // checks for the inputs after it.
    tame = true;
    const QEL_KnotVector ku = knots(in), kv = knots(in);
    const bool rational = in.byte() % 4 == 0;
    const bool wild = in.byte() % 8 == 0;
    if (!ku.isValid(false) || !kv.isValid(false))
        return 0;
    const std::size_t nu = ku.getControlPointCount(), nv = kv.getControlPointCount();
    MatrixOfQEL_3dPoint net(nu, nv);
    QEL_MatrixOfDouble weights(nu, nv);
    for (std::size_t i = 0; i < nu; ++i)
        for (std::size_t j = 0; j < nv; ++j) {
            net(i, j) = QEL_3dPoint(static_cast<double>(i) + grid(in) / 8, static_cast<double>(j) + grid(in) / 8,
                                    value(in, wild));
            // Tame weights run from 0.5 to 2.25 in steps of 0.25, so they stay positive. They are
            // drawn even for a non-rational surface, which then ignores them.
            weights(i, j) = wild ? value(in, true) : 0.5 + (in.byte() % 8) / 4.0;
        }
    QEL_NurbsSurface3d_ptr surface;
    surface.Create(new QEL_NurbsSurface3d(ku, kv, &net, rational ? &weights : nullptr));
    const int side = in.smallInt(-1, 4);
    QEL_CurveSetStrip_ptr strip;
    strip.Create(new QEL_CurveSetStrip(static_cast<QEL_SurfaceSide>(side), QEL_Surface3d_ptr(surface)));
    // An invalid strip is still evaluated once: the call has to fail and leave the record at depth
    // -1.
    if (!strip->isValid()) {
        QEL_Surface3dPoint p(1);
        check(!strip->evalSurfacePointAt(0.5, p, 1, QEL_LIMIT_FROM_BELOW) && p.getDerivativeDepth() == -1);
        return 0;
    }
    // From here on the side is one of four, so the default case in borderPartial stands for side 3
    // alone.
    check(side >= 0 && side <= 3);
    const QEL_Interval D = strip->getDomain();
    check(D.isIncreasing());

    // Surface points against the surface's own partials.
    for (int k = 0; k < 3; ++k) {
        // Takes one of 17 evenly spaced parameters, with both ends of the domain among them.
        const double t = D.getValueAtBarycentricCoordinate((in.byte() % 17) / 16.0);
        // Now and then the depth is close to the largest size_t, where adding to it or sizing a
        // buffer from it could wrap around. The comparison below stops at order 4, the most that
        // borderPartial computes.
        const std::size_t depth = in.byte() % 6 == 5 ? static_cast<std::size_t>(-2) : in.index(5);
        const QEL_LimitSide s = t <= D[0] ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
        QEL_Surface3dPoint p;
        const bool ok = strip->evalSurfacePointAt(t, p, depth, s);
        const std::size_t d = std::min<std::size_t>(depth, 4);
        checkRecord(p, ok, d);
        if (!ok || !tame || rational || !surface->isValid())
            continue;
        bool evaluated = true;
        // The tolerance grows with the longest expected partial but never drops below 1e-8. If the
        // longest has length 500, each difference may reach 5e-6.
        double scale = 1.0;
        std::vector<QEL_3dVector> expected;
        for (std::size_t n = 1; n <= d; ++n)
            for (std::size_t i = 0; i <= n; ++i) {
                expected.push_back(borderPartial(*surface, side, t, i, n - i, evaluated));
                scale = std::max(scale, expected.back().Length());
            }
        if (!evaluated)
            continue;
        // e walks through expected in the order it was filled, so these loops must keep the same
        // bounds and nesting as those above. For d = 2 they visit 2 + 3 = 5 partials.
        std::size_t e = 0;
        for (std::size_t n = 1; n <= d; ++n)
            for (std::size_t i = 0; i <= n; ++i)
                check((p.Derivative(i, n - i) - expected[e++]).Length() <= 1e-8 * scale);
    }

    // A curve on the strip over a piece of it.
    {
        // The ends are drawn independently, so the piece may be empty (a equal to b) or run
        // backwards (b below a).
        const double a = D.getValueAtBarycentricCoordinate((in.byte() % 9) / 8.0);
        const double b = D.getValueAtBarycentricCoordinate((in.byte() % 9) / 8.0);
        QEL_Curve1d_ptr g;
        g.Create(new QEL_NurbsCurve1d(a, b, QEL_Interval(0, 1)));
        QEL_CurveOnStrip_ptr curve;
        curve.Create(new QEL_CurveOnStrip(g, QEL_Strip_ptr(strip)));
        const double t = (in.byte() % 5) / 4.0;
        // Room for the position and four derivatives, matching the largest depth drawn below.
        double out[15];
        const std::size_t depth = in.index(5);
        if (curve->evaluate3d(t, out, depth, QEL_LIMIT_FROM_BELOW) && tame) {
            for (std::size_t i = 0; i < 3 * (depth + 1); ++i)
                check(std::isfinite(out[i]));
            double s[3];
            // When b is below a, the strip parameter falls as t rises. Coming to t from below then
            // means coming to the strip parameter from above, so the side is swapped.
            if (strip->evaluate3d(g->getPointAt(t), s, 0, b < a ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW))
                check(std::fabs(s[0] - out[0]) + std::fabs(s[1] - out[1]) + std::fabs(s[2] - out[2]) <=
                      1e-9 * (1.0 + std::fabs(s[0]) + std::fabs(s[1]) + std::fabs(s[2])));
        }
        QEL_Surface3dPoint p;
        checkRecord(p, curve->evalSurfacePointAt(t, p, depth, QEL_LIMIT_FROM_BELOW), depth);
        // Trimming the clone must leave the domain of the curve it came from alone.
        QEL_CurveOnStrip_ptr copy(curve->clone());
        if (copy.IsValid() && copy->trim(QEL_Interval(0.25, 0.5)))
            check(curve->getDomain() == QEL_Interval(0, 1));
    }

    // Edits: refused ones change nothing.
    for (int k = 0; k < 4; ++k) {
        // The snapshot must be taken before the switch, because the edits work on the strip in
        // place.
        const std::vector<double> before = state(*strip);
        const QEL_Interval domain = strip->getDomain();
        // The ends are not sorted, so the interval may be decreasing or empty. A wild end can
        // clear tame even when the surface was built from tame values, which relaxes the checks
        // that follow.
        const QEL_Interval r(value(in, in.byte() % 4 == 0), value(in, in.byte() % 4 == 0));
        bool ok = true;
        switch (in.byte() % 8) {
        case 0: ok = strip->trim(r); break;
        case 1: ok = strip->extend(r); break;
        case 2: ok = strip->setDomain(r); break;
        case 3: ok = strip->revert(); break;
        case 4: ok = strip->setLimitWeights(r[0], r[1], nullptr); break;
        case 5: ok = strip->smoothParameterization(in.byte() % 2 == 0, nullptr, nullptr); break;
        case 6: ok = strip->reduceSeamContinuity(in.smallInt(-2, 3)); break;
        default: {
            QEL_Surface3dPoint ends[2];
            for (int e = 0; e < 2; ++e) {
                if (in.byte() % 3 == 0)
                    continue;
                const double t = e == 0 ? domain[0] : domain[1];
                const std::size_t depth = in.index(3);
                if (!strip->evalSurfacePointAt(t, ends[e], depth, e == 0 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW))
                    continue;
                // Shifts the target by at most 0.8 in each coordinate, so the alignment has a real
                // gap to close.
                ends[e].Position() = ends[e].Position() + QEL_3dVector(grid(in), grid(in), grid(in)) * 0.1;
            }
            ok = strip->align(ends);
            if (ok && tame)
                for (int e = 0; e < 2; ++e) {
                    // A record with negative depth carries no target for this end.
                    if (ends[e].getDerivativeDepth() < 0)
                        continue;
                    const QEL_3dPoint p = strip->getCurve()->getPointAt(e == 0 ? domain[0] : domain[1],
                                                                        e == 0 ? QEL_LIMIT_FROM_ABOVE
                                                                               : QEL_LIMIT_FROM_BELOW);
                    const QEL_3dPoint q = ends[e].Position();
                    check(p.Dist(q) <= 1e-9 * (1.0 + std::fabs(q[0]) + std::fabs(q[1]) + std::fabs(q[2])));
                }
            break;
        }
        }
        // state() does not cover the domain, so that is compared separately, with a NaN start
        // accepted because NaN never equals itself.
        if (!ok) {
            check(same(before, state(*strip)));
            check(strip->getDomain() == domain || (std::isnan(domain[0]) && std::isnan(strip->getDomain()[0])));
        }
        // An accepted edit may still leave an invalid strip; the later steps need a valid one, so
        // the input ends here.
        if (!strip->isValid())
            return 0;
    }

    // A strip between the strip and itself.
    {
        const int source = 1 + static_cast<int>(in.index(2));
        const int depth = in.smallInt(-1, 4);
        const auto quantity = static_cast<QEL_MeasureUtils::Quantity>(in.index(4));
        QEL_CurveSetStrip_ptr mid;
        mid.Create(new QEL_CurveSetStrip(QEL_Strip_ptr(strip), QEL_Strip_ptr(strip), QEL_Interval(), QEL_Interval(),
                                         nullptr, nullptr, in.byte() % 2 == 0, in.byte() % 2 == 0, 0.5, 1, source,
                                         false, quantity, 0.5, depth));
        if (mid->isValid()) {
            // A requested depth of -1 counts as 0 here, and the strip may settle for less than was
            // asked.
            check(mid->getMaxCrossDerivativeDepth() <= std::max(depth, 0));
            const QEL_Interval M = mid->getDomain();
            QEL_Surface3dPoint p;
            const double t = M.getValueAtBarycentricCoordinate((in.byte() % 5) / 4.0);
            checkRecord(p, mid->evalSurfacePointAt(t, p, 4, t <= M[0] ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW),
                        4);
        }
    }
    return 0;
}
