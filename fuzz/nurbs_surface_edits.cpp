// The exact edits of NURBS surface cores from the fuzzer's bytes, with arbitrary arguments and now
// and then with the memory running out: a refused edit leaves the surface as it was, an accepted
// shape-keeping edit of a well-shaped surface moves no point of the domain, split pieces are valid
// and keep their parts; between the edits, evaluation of a well-shaped surface agrees with a
// textbook de Boor. (Evaluation on arbitrary data has a target of its own, nurbs_surfaces.)
#include "FuzzInput.h"
#include "FuzzKnots.h"
#include "FuzzNurbs.h"
#include "FuzzRefinement.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/detail/AllocationFailure.h"
#include "qel/nurbs/NurbsSurfaceBase.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Indexed by a byte's parity to pick a direction at random; a loop over it visits U before V.
const QEL_ParamDirection DIRS[2] = {QEL_PARAM_U, QEL_PARAM_V};

// Builds the starting surface by drawing degrees, counts, knots, net and snap tolerance from the
// input. The order of the draws decides what a given input means, so moving one changes the
// surface that a stored input produces. The results of the setters are ignored, so a refused value
// does not stop the building. Needs dim to be at most 3, because the point buffer holds three
// doubles.
QEL_NurbsSurfaceBase makeSurface(FuzzInput& in, size_t dim)
{
    const size_t pu = 1 + in.index(3), pv = 1 + in.index(3);
    // Each count is at least degree + 1, the fewest control points a degree allows: with pu = 2
    // and a draw of 3, nu is 2 + 1 + 3 = 6.
    const size_t nu = pu + 1 + in.index(4), nv = pv + 1 + in.index(4);
    const bool rational = in.byte() % 2;
    const QEL_KnotVector ku = makeFuzzKnots(in, pu, nu), kv = makeFuzzKnots(in, pv, nv);
    QEL_NurbsSurfaceBase s(dim, ku, kv, rational);
    // A tame net stays within the limits of wellShaped, so that the numerical checks get surfaces
    // to work on: coordinates run from -128 / 8 = -16 to 127 / 8 = 15.875, weights from 0.25 to
    // 0.25 + 15 / 4 = 4. Otherwise the numbers are arbitrary.
    const bool tame = in.byte() % 2;
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j) {
            double x[3];
            for (size_t c = 0; c < dim; ++c)
                x[c] = tame ? (static_cast<int>(in.byte()) - 128) / 8.0 : in.number();
            s.setControlPoint(i, j, x);
            if (rational)
                s.setControlWeight(i, j, tame ? 0.25 + (in.byte() % 16) / 4.0 : in.number());
        }
    // An arbitrary tolerance may be too large for wellShaped, which then turns the shape
    // comparisons off for this surface.
    if (in.byte() % 4 == 0)
        s.setParameterSnapTolerance(DIRS[in.byte() % 2], in.number());
    return s;
}

// Tells whether the surface is valid and its stored numbers are bounded. The bounds are written as
// negated comparisons because a NaN fails every ordered comparison: !(x <= 1e6) rejects it, while
// x > 1e6 would let it pass.
bool finiteData(QEL_NurbsSurfaceBase const& s)
{
    if (!s.isValid())
        return false;
    for (QEL_ParamDirection d : DIRS)
        for (size_t i = 0; i < s.getKnotCount(d); ++i)
            if (!(std::fabs(s.getKnotValue(d, i)) <= 1e6))
                return false;
    for (size_t i = 0; i < s.getControlPointCount(QEL_PARAM_U); ++i)
        for (size_t j = 0; j < s.getControlPointCount(QEL_PARAM_V); ++j) {
            const double* p = s.getCP(i, j);
            for (size_t k = 0; k < s.getStride(); ++k)
                if (!(std::fabs(p[k]) <= 1e6))
                    return false;
            // The weight is stored right behind the coordinates, at p[3] for dimension 3. The
            // lower bound rules out zero and negative weights, and keeps the quotient of a stored
            // coordinate and its weight at or below 1e6 / 1e-3 = 1e9.
            if (s.isRational() && !(p[s.getDimension()] >= 1e-3))
                return false;
        }
    return true;
}

// The gate for checkTextbook and checkSameShape, whose fixed tolerances mean something only while
// domain, spans, weights and points keep to moderate ratios. finiteData runs first, so the loops
// below read a valid surface.
bool wellShaped(QEL_NurbsSurfaceBase const& s)
{
    if (!finiteData(s))
        return false;
    for (QEL_ParamDirection d : DIRS) {
        const double length = s.getDomain(d).getLength();
        if (!(length > 1e-3 && length < 1e3))
            return false;
        // A snap tolerance near the span lengths moves sample points onto knots.
        if (!(s.getParameterSnapTolerance(d) <= 1e-5 * length))
            return false;
        for (size_t i = 1; i < s.getKnotCount(d); ++i) {
            const double h = s.getKnotValue(d, i) - s.getKnotValue(d, i - 1);
            // Repeated knots give h = 0 and are allowed. Any other gap is measured against the
            // domain: for a length of 10 it must lie between 0.1 and 1000. The lower bound also
            // rejects a decreasing pair, whose h is negative.
            if (h != 0.0 && !(h > 1e-2 * length && h < 1e2 * length))
                return false;
        }
    }
    for (size_t i = 0; i < s.getControlPointCount(QEL_PARAM_U); ++i)
        for (size_t j = 0; j < s.getControlPointCount(QEL_PARAM_V); ++j) {
            double x[3];
            const double w = s.getControlWeight(i, j);
            // Weights between 0.25 and 4 differ by a factor of 16 at most, which limits how much
            // the rational division can magnify rounding.
            if (!s.getControlPoint(i, j, x) || !(w >= 0.25 && w <= 4))
                return false;
            for (size_t c = 0; c < s.getDimension(); ++c)
                if (!(std::fabs(x[c]) <= 100))
                    return false;
        }
    return true;
}

// Bitwise comparison of structure, knots and net, the proof that a refused edit changed nothing.
// Comparing bits tells 0.0 from -0.0 and accepts a NaN as equal to its own copy, which == would
// not; nets built from arbitrary numbers need that. Snap tolerances and outside flags are not
// compared.
bool identical(QEL_NurbsSurfaceBase const& a, QEL_NurbsSurfaceBase const& b)
{
    // Structure is compared first, because the memcmp calls below take their sizes from a alone
    // and would read past the end of a smaller b.
    if (a.getStride() != b.getStride() || a.isRational() != b.isRational())
        return false;
    for (QEL_ParamDirection d : DIRS) {
        if (a.getDegree(d) != b.getDegree(d) || a.getControlPointCount(d) != b.getControlPointCount(d) ||
            a.getKnotCount(d) != b.getKnotCount(d))
            return false;
        const size_t k = a.getKnotCount(d);
        // Reads k doubles from the address of knot 0, so the knots must be stored contiguously.
        // The test of k avoids asking an empty vector for its first knot.
        if (k > 0 && std::memcmp(a.getKnotVector(d).getKnot(0), b.getKnotVector(d).getKnot(0), k * sizeof(double)))
            return false;
    }
    // The whole net is one block, which relies on points stored without gaps: 4 by 5 points of
    // stride 4 are 80 doubles from getCP(0, 0) on.
    const size_t doubles = a.getControlPointCount() * a.getStride();
    // With nothing to compare, the surfaces match when both have a net address or neither has one.
    if (doubles == 0 || !a.getCP(0, 0) || !b.getCP(0, 0))
        return (a.getCP(0, 0) == nullptr) == (b.getCP(0, 0) == nullptr);
    return std::memcmp(a.getCP(0, 0), b.getCP(0, 0), doubles * sizeof(double)) == 0;
}

// de Boor on the stored knots of one direction: the homogeneous point of the stride-wide
// points P[0 .. p] (of span s) at t.
void deBoor(QEL_KnotVector const& kv, size_t s, double t, std::vector<double>& d, size_t stride)
{
    const size_t p = kv.getDegree();
    // Each round blends neighbours in place. j runs downwards because d[j] needs d[j - 1] from the
    // previous round; running upwards would read a value already overwritten. After round p the
    // result stands in d[p], where textbookPoint picks it up.
    for (size_t r = 1; r <= p; ++r)
        for (size_t j = p; j >= r; --j) {
            // The vector holds count + p - 1 knots, without an extra one at each end, so the
            // indices are one lower than in the usual textbook form. With p = 2 and s = 2, round 1
            // at j = 2 uses knots 1 and 3, round 2 uses knots 1 and 2, the span itself.
            const double lo = kv.getKnotValue(j + s - p - 1), hi = kv.getKnotValue(j + s - r);
            // The divisor is positive on sorted knots: lo is at or before K[s-1] and hi at or
            // after K[s], and storedSpan returns only spans of positive length.
            const double alpha = (t - lo) / (hi - lo);
            for (size_t k = 0; k < stride; ++k)
                d[j * stride + k] = (1 - alpha) * d[(j - 1) * stride + k] + alpha * d[j * stride + k];
        }
}

// The stored span of t, K[s-1] <= t < K[s], or 0 when t lies on no span of positive length.
size_t storedSpan(QEL_KnotVector const& kv, double t)
{
    // Begins at the first span of the domain and steps over every knot not greater than t, which
    // also passes multiple knots. For degree 2, four points and knots 0 0 1 2 2, t = 1 moves s
    // from 2 to 3, the span from 1 to 2. The bound on s keeps the search inside the domain.
    size_t s = kv.getDegree();
    while (s + 1 < kv.getControlPointCount() && !(kv.getKnotValue(s) > t))
        ++s;
    // The end of the domain fails t < K[s] and gives 0. That value is free to mean failure,
    // because a degree of at least 1 makes every found s at least 1.
    return kv.getKnotValue(s - 1) <= t && t < kv.getKnotValue(s) ? s : 0;
}

// The independent reference for evaluate: de Boor in V on each of the pu + 1 net rows that act on
// the point, then once in U on the column of results. Homogeneous coordinates are kept until the
// end, since blending points already divided by their weights would give a different point.
// Returns false with out untouched when a parameter lies on no span.
bool textbookPoint(QEL_NurbsSurfaceBase const& surface, double u, double v, double* out)
{
    const QEL_KnotVector& ku = surface.getKnotVector(QEL_PARAM_U);
    const QEL_KnotVector& kv = surface.getKnotVector(QEL_PARAM_V);
    const size_t su = storedSpan(ku, u), sv = storedSpan(kv, v);
    if (su == 0 || sv == 0)
        return false;
    const size_t pu = ku.getDegree(), pv = kv.getDegree(), S = surface.getStride();
    std::vector<double> column((pu + 1) * S), row((pv + 1) * S);
    for (size_t a = 0; a <= pu; ++a) {
        // Span su is governed by the points su - pu to su: for pu = 3 and su = 4 these are 1 to 4.
        // The row is filled anew for each a because deBoor overwrites it.
        for (size_t b = 0; b <= pv; ++b)
            std::memcpy(&row[b * S], surface.getCP(a + su - pu, b + sv - pv), S * sizeof(double));
        deBoor(kv, sv, v, row, S);
        std::memcpy(&column[a * S], &row[pv * S], S * sizeof(double));
    }
    deBoor(ku, su, u, column, S);
    const size_t dim = surface.getDimension();
    for (size_t c = 0; c < dim; ++c)
        out[c] = surface.isRational() ? column[pu * S + c] / column[pu * S + dim] : column[pu * S + c];
    return true;
}

// Mixes arbitrary numbers with the places where edits are delicate: knots, the domain ends shifted
// by up to two snap tolerances, and sixteenths reaching half a domain length beyond either end.
// The default spreads 256 values over the domain, both ends included.
double parameter(FuzzInput& in, QEL_NurbsSurfaceBase const& s, QEL_ParamDirection d)
{
    const QEL_Interval domain = s.getDomain(d);
    const double snap = s.getParameterSnapTolerance(d);
    switch (in.byte() % 5) {
    case 0: return in.number();
    // The extra 1 admits an index just past the last knot, so the getter meets a bad index as
    // well.
    case 1: return s.getKnotValue(d, in.index(s.getKnotCount(d) + 1));
    case 2: return (in.byte() % 2 ? domain[1] : domain[0]) + snap * in.smallInt(-4, 4) * 0.5;
    case 3: return domain[0] + domain.getLength() * in.smallInt(-8, 24) / 16.0;
    default: return domain[0] + domain.getLength() * (in.byte() / 255.0);
    }
}

// The largest coordinate in absolute value, but never below 1, so a tolerance multiplied by it is
// relative on large nets and absolute on small ones. A largest coordinate of 40 turns the 1e-9 of
// checkTextbook into 4e-8; one of 0.01 leaves it as it is.
double scaleOf(QEL_NurbsSurfaceBase const& s)
{
    double scale = 1;
    for (size_t i = 0; i < s.getControlPointCount(QEL_PARAM_U); ++i)
        for (size_t j = 0; j < s.getControlPointCount(QEL_PARAM_V); ++j) {
            double x[3];
            if (s.getControlPoint(i, j, x))
                for (size_t c = 0; c < s.getDimension(); ++c)
                    scale = std::max(scale, std::fabs(x[c]));
        }
    return scale;
}

// Positions on a grid of the range: on a well-shaped surface every road gives de Boor's point.
void checkTextbook(FuzzInput& in, QEL_NurbsSurfaceBase const& s)
{
    if (!wellShaped(s))
        return;
    const QEL_Interval du = s.getDomain(QEL_PARAM_U), dv = s.getDomain(QEL_PARAM_V);
    // The half step keeps the parameter off both ends of the domain: byte 0 gives the fraction 0.5
    // / 256, byte 255 gives 255.5 / 256.
    const double u = du[0] + du.getLength() * (0.5 + in.byte()) / 256.0;
    const double v = dv[0] + dv.getLength() * (0.5 + in.byte()) / 256.0;
    // Parameters within the snap tolerance of a knot are taken as the knot.
    for (QEL_ParamDirection d : DIRS) {
        const double t = d == QEL_PARAM_U ? u : v;
        for (size_t i = 0; i < s.getKnotCount(d); ++i)
            if (std::fabs(t - s.getKnotValue(d, i)) <= 2 * s.getParameterSnapTolerance(d))
                return;
    }
    double pos[3], ref[3];
    if (!textbookPoint(s, u, v, ref))
        return;
    // Refusal is a failure here, since both parameters lie inside the domain. With no knot nearby
    // the choice of side has no influence, and depth 0 asks for the position alone, so three
    // doubles are enough.
    FUZZ_CHECK(s.evaluate(u, v, pos, 0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    const double scale = scaleOf(s);
    for (size_t c = 0; c < s.getDimension(); ++c)
        FUZZ_CHECK(std::fabs(pos[c] - ref[c]) <= 1e-9 * scale);
}

// True when t lies within twice the snap tolerance of a knot of direction d without being on it:
// the surface is evaluated at the knot there.
bool snapsAway(QEL_NurbsSurfaceBase const& s, QEL_ParamDirection d, double t)
{
    const double snap = 2 * s.getParameterSnapTolerance(d);
    for (size_t i = 0; i < s.getKnotCount(d); ++i) {
        const double gap = std::fabs(t - s.getKnotValue(d, i));
        // With a tolerance of 1e-6, a parameter 1.5e-6 from a knot is reported and one exactly on
        // it is not. A tolerance of 0 reports nothing.
        if (gap > 0 && gap <= snap)
            return true;
    }
    return false;
}

// The two surfaces agree on a grid of the parameter box (inner points only when inner is set);
// with swapped, after takes (v, u).
void checkSameShape(QEL_NurbsSurfaceBase const& before, QEL_NurbsSurfaceBase const& after, QEL_Interval ru,
                    QEL_Interval rv, bool inner, bool swapped = false)
{
    const double tol = 1e-6 * scaleOf(before);
    // With inner set, a and b run from 1 to 4 and give 16 points off the border; otherwise they
    // run from 0 to 5 and give 36, border included.
    for (int a = inner ? 1 : 0; a <= (inner ? 4 : 5); ++a)
        for (int b = inner ? 1 : 0; b <= (inner ? 4 : 5); ++b) {
            const double u = ru[0] + ru.getLength() * a / 5.0, v = rv[0] + rv.getLength() * b / 5.0;
            double p[3], q[3];
            // Both surfaces are asked, because an edit can add knots: a parameter that snaps on
            // one surface but not on the other would show a difference that is not the edit's
            // doing.
            if (snapsAway(before, QEL_PARAM_U, u) || snapsAway(before, QEL_PARAM_V, v) ||
                snapsAway(after, QEL_PARAM_U, swapped ? v : u) || snapsAway(after, QEL_PARAM_V, swapped ? u : v))
                continue;
            // A point refused by the old surface is skipped, but one it accepts must be accepted
            // by the new surface too.
            if (!before.evaluate(u, v, p, 0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
                continue;
            FUZZ_CHECK(swapped ? after.evaluate(v, u, q, 0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW)
                               : after.evaluate(u, v, q, 0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
            for (size_t c = 0; c < before.getDimension(); ++c)
                FUZZ_CHECK(std::fabs(p[c] - q[c]) <= tol);
        }
}

// Two refinements of one surface: knots bit for bit, points up to the rounding of the recurrences.
void checkSameRefinement(QEL_NurbsSurfaceBase const& a, QEL_NurbsSurfaceBase const& b, size_t oldCount)
{
    FUZZ_CHECK(a.getStride() == b.getStride());
    for (QEL_ParamDirection d : DIRS) {
        FUZZ_CHECK(a.getControlPointCount(d) == b.getControlPointCount(d) && a.getKnotCount(d) == b.getKnotCount(d));
        for (size_t i = 0; i < a.getKnotCount(d); ++i)
            FUZZ_CHECK(sameBits(a.getKnotValue(d, i), b.getKnotValue(d, i)));
    }
    const size_t count = a.getControlPointCount();
    // The last argument is the number of points gained: 20 points refined to 30 give 10. The min
    // keeps the unsigned subtraction from wrapping when there are fewer points than before.
    checkRefinedPoints(a.getCP(0, 0), b.getCP(0, 0), count * a.getStride(), count - std::min(count, oldCount));
}

} // namespace

// Runs up to six steps on one surface, each a textbook check or an edit judged against a copy
// taken just before it. Accepted edits accumulate, so later steps start from surfaces already
// edited.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const size_t dim = 1 + in.index(3);
    QEL_NurbsSurfaceBase surface = makeSurface(in, dim);
    for (QEL_ParamDirection d : DIRS)
        surface.enableOutsideEvaluation(d, in.byte() % 4 == 0);
    for (int step = 0; step < 6 && !in.empty(); ++step) {
        const uint8_t what = in.byte();
        if (what % 3 == 0) {
            checkTextbook(in, surface);
            continue;
        }
        // The copy and its assessment are made before a failure is armed, so the reference does
        // not suffer from it.
        const QEL_NurbsSurfaceBase before(surface);
        const bool check = wellShaped(before);
        const QEL_ParamDirection dir = DIRS[in.byte() % 2];
        QEL_Interval ru = before.getDomain(QEL_PARAM_U), rv = before.getDomain(QEL_PARAM_V);
        // These flags carry the verdict of each case to the common checks after the switch:
        // whether the edit was accepted, whether points must stay in place, whether the border is
        // left out and whether u and v trade places.
        bool ok = false, keepsShape = true, inner = false, swapped = false;
        const bool armed = in.byte() % 8 == 0;
        if (armed)
            qel_detail::armAllocationFailure(static_cast<long>(in.index(6)));
        switch (in.byte() % 16) {
        case 14: {
            // Setters take finite values only, and keep a valid surface valid.
            const size_t i = in.index(surface.getControlPointCount(QEL_PARAM_U) + 1);
            const size_t j = in.index(surface.getControlPointCount(QEL_PARAM_V) + 1);
            std::vector<double> x(surface.getDimension() > 0 ? surface.getDimension() : 1);
            for (double& c : x)
                c = in.number();
            const double w = in.number();
            if (in.byte() % 2) {
                ok = surface.setControlPoint(i, j, x.data());
                FUZZ_CHECK(!ok || finiteValues(x.data(), x.size()));
            } else {
                ok = surface.setControlWeight(i, j, w);
                FUZZ_CHECK(!ok || (std::isfinite(w) && w > 0.0));
            }
            FUZZ_CHECK(!ok || !before.isValid() || surface.isValid());
            keepsShape = false;
            break;
        }
        case 15:
            // Scaling that overflows the net is refused; accepted, it leaves a valid surface.
            ok = scaleCore(surface, in.number());
            FUZZ_CHECK(!ok || surface.isValid());
            keepsShape = false;
            break;
        case 0: {
            double t = in.number();
            ok = surface.insertKnot(dir, t, in.index(5), in.number(), in.byte() % 2);
            break;
        }
        case 1: {
            QEL_ListOfDouble values;
            for (size_t i = in.index(12); i > 0; --i) {
                const double t = parameter(in, before, dir);
                // One value in four is appended 1 to 5 times, so a run can ask for more
                // multiplicity than the degree allows.
                for (size_t r = in.byte() % 4 == 0 ? 1 + in.index(5) : 1; r > 0; --r)
                    values.Append(t);
            }
            // insertKnots may alter the list it is given. This copy feeds the reference, and is
            // also what the list must still equal after a refusal.
            const QEL_ListOfDouble given(values);
            const double tolerance = in.number();
            const bool additive = in.byte() % 2;
            ok = surface.insertKnots(dir, values, tolerance, additive);
            // The reference below has to run with memory available, or done could be false for a
            // reason that has nothing to do with the definition.
            qel_detail::disarmAllocationFailure();
            // The definition: the direction curve refined run by run and written back.
            QEL_NurbsSurfaceBase defined(before);
            QEL_NurbsCurveBase curve(0);
            QEL_ListOfDouble used(given);
            const bool done = before.getDirectionCurve(dir, curve) && insertRunByRun(curve, used, tolerance, additive) &&
                              defined.setDirectionCurve(dir, curve);
            // Both ways must accept or refuse together; only an armed failure excuses a refusal
            // where the definition succeeds.
            FUZZ_CHECK(ok == done || (armed && !ok));
            if (ok) {
                FUZZ_CHECK(sameElementBits(values.Vector(), used.Vector()));
                checkSameRefinement(surface, defined, before.getControlPointCount());
            } else {
                FUZZ_CHECK(sameElementBits(values.Vector(), given.Vector()));
            }
            break;
        }
        case 2: ok = surface.raiseKnotMultiplicity(dir, in.index(12), in.index(4)); break;
        case 3: ok = surface.raiseDegree(dir, in.index(6)); break;
        case 4: {
            ok = surface.convertToPiecewiseBezierSurface();
            qel_detail::disarmAllocationFailure();
            // The definition: each direction curve span by span, the lower degree first.
            QEL_NurbsSurfaceBase defined(before);
            // Degrees 3 in U and 2 in V put V first, and equal degrees leave U first. The second
            // direction then refines the net that the first has written back.
            const bool vFirst = before.getDegree(QEL_PARAM_U) > before.getDegree(QEL_PARAM_V);
            bool done = before.isValid();
            for (QEL_ParamDirection d : {DIRS[vFirst ? 1 : 0], DIRS[vFirst ? 0 : 1]}) {
                QEL_NurbsCurveBase curve(0);
                done = done && defined.getDirectionCurve(d, curve);
                // A failed step makes done false, and short-circuiting skips everything after it,
                // so spans are counted only on a curve that was really filled.
                for (size_t j = 0, count = done ? curve.getSpanCount() : 0; done && j < count; ++j)
                    done = curve.convertToBezierSpan(j);
                done = done && defined.setDirectionCurve(d, curve);
            }
            FUZZ_CHECK(ok == done || (armed && !ok) || !before.isValid());
            if (ok && done)
                checkSameRefinement(surface, defined, before.getControlPointCount());
            // The net made aside is the one the conversion made in place.
            QEL_KnotVector knots[2];
            // The net belongs to the caller and is released with std::free below, which accepts
            // null as well.
            double* net = before.getPiecewiseBezierNet(knots);
            if (net) {
                // A net without an accepted conversion is possible only when the conversion ran
                // out of memory, since this call comes after the disarming.
                FUZZ_CHECK(ok || armed);
                if (ok) {
                    FUZZ_CHECK(knots[0] == surface.getKnotVector(QEL_PARAM_U) &&
                               knots[1] == surface.getKnotVector(QEL_PARAM_V));
                    // Equality to the bit is required here, whereas the comparison with the
                    // definition leaves room for rounding.
                    FUZZ_CHECK(std::memcmp(net, surface.getCP(0, 0),
                                           surface.getControlPointCount() * surface.getStride() * sizeof(double)) == 0);
                }
            }
            std::free(net);
            break;
        }
        case 5: ok = surface.convertToClamped(dir, static_cast<QEL_CurveSide>(in.smallInt(-1, 1))); break;
        case 6: {
            const QEL_Interval range(parameter(in, before, dir), parameter(in, before, dir));
            ok = surface.trim(dir, range);
            // Only the part that was kept can be compared, so the range in dir shrinks to the new
            // domain while the other direction keeps its old one.
            if (ok) {
                (dir == QEL_PARAM_U ? ru : rv) = surface.getDomain(dir);
                inner = true;
            }
            break;
        }
        case 7: {
            const QEL_Interval range(parameter(in, before, dir), parameter(in, before, dir));
            ok = surface.extend(dir, range);
            const QEL_Interval d = before.getDomain(dir);
            // An end moved by less than a few snap tolerances snaps the old end onto the new one.
            const double snap = 10 * before.getParameterSnapTolerance(dir);
            // How far each end moves outwards, negative when it does not; min and max allow for a
            // reversed range. A domain from 0 to 1 extended to -0.5 and 1.2 gives 0.5 below and
            // 0.2 above. The comparison itself stays on the old domain.
            const double below = d[0] - std::min(range[0], range[1]), above = std::max(range[0], range[1]) - d[1];
            keepsShape = range.getLength() <= 10 * d.getLength() && !(below > 0 && below < snap) &&
                         !(above > 0 && above < snap);
            break;
        }
        case 8: {
            QEL_NurbsSurfaceBase lower(dim), upper(dim);
            const double t = parameter(in, before, dir), tol = in.number();
            // ok stays false in this case, so the common check after the switch also shows that
            // splitting did not alter its source.
            const bool parted = before.split(dir, t, lower, upper, tol);
            qel_detail::disarmAllocationFailure();
            if (parted) {
                FUZZ_CHECK(lower.isValid() && upper.isValid());
                if (check) {
                    checkSameShape(before, lower, lower.getDomain(QEL_PARAM_U), lower.getDomain(QEL_PARAM_V), true);
                    checkSameShape(before, upper, upper.getDomain(QEL_PARAM_U), upper.getDomain(QEL_PARAM_V), true);
                }
            }
            keepsShape = false;
            break;
        }
        case 9: {
            ok = surface.swapUV();
            swapped = true;
            // The snap tolerances keep their direction: the shape compares only where they are
            // too small to matter.
            const double snap = std::max(before.getParameterSnapTolerance(QEL_PARAM_U),
                                         before.getParameterSnapTolerance(QEL_PARAM_V));
            keepsShape = snap <= 1e-5 * std::min(ru.getLength(), rv.getLength());
            break;
        }
        case 10: {
            // Dropping the weights divides them out: only adding them keeps the shape.
            const bool rational = in.byte() % 2;
            ok = surface.setRational(rational);
            keepsShape = rational || !before.isRational();
            break;
        }
        case 11: ok = surface.removeArtificialWeights(); break;
        case 12: ok = surface.reduceSeamContinuity(dir, in.smallInt(-1, 3)); break;
        // Reached only for the value 13, as the others all have a case.
        default: ok = surface.shiftSeam(dir, in.smallInt(-6, 6), in.number()); keepsShape = false; break;
        }
        // Ends the failure for the cases that did not do so themselves, before the copies and
        // evaluations below need memory.
        qel_detail::disarmAllocationFailure();
        for (QEL_ParamDirection d : DIRS) {
            QEL_KnotVector knots(surface.getKnotVector(d));
            // Checked after refused edits too. The comparison of counts skips a copy that did not
            // receive all the knots.
            FUZZ_CHECK(knots.getKnotCount() != surface.getKnotCount(d) || knots.isValidKept() == knots.isValid(true));
        }
        if (!ok) {
            // A surface that was already invalid is exempt from the promise to stay unchanged.
            FUZZ_CHECK(identical(surface, before) || !before.isValid());
            continue;
        }
        // The old surface alone has to be well shaped; the edited one is held to it even if its
        // new knots lie close together.
        if (check && keepsShape)
            checkSameShape(before, surface, ru, rv, inner, swapped);
    }
    return 0;
}
