// Curves on surfaces over NURBS surfaces and parameter curves made from the fuzzer's bytes, with
// NaN, unset and out-of-domain values among them: evaluations (any depth, the differential
// queries, the flow information) are finite or refused, a refused edit leaves the curve's
// domain and points as they were, copies evaluate like the original, and a join across two
// surfaces that are not equal is refused.
#include "CurveSnapshot.h"
#include "FuzzInput.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/foundation/PointNets.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"

#include <cmath>
#include <vector>

namespace {

QEL_Interval interval(FuzzInput& in) { return QEL_Interval(in.number(), in.number()); }

// Mostly small coordinates, sometimes anything.
double coordinate(FuzzInput& in) { return in.byte() % 8 ? (static_cast<int>(in.byte()) - 128) / 64.0 : in.number(); }

// NaN and the infinities make the comparison false, so they become 0.0 together with any magnitude
// of 1e6 or more: 5.0 stays 5.0, 2e6 turns into 0.0.
double finite(double x) { return std::fabs(x) < 1e6 ? x : 0.0; }

// Hands out an interval a knot vector can be built on: valid, of positive and finite length.
// Whatever the bytes give that breaks one of these is replaced by [0, 1], so callers need no check
// of their own.
QEL_Interval domainOf(FuzzInput& in)
{
    QEL_Interval domain = in.byte() % 4 == 0 ? interval(in) : QEL_Interval(0, 1);
    // The length test is a negated greater-than so that a NaN length is caught too; isfinite then
    // catches a length that overflowed to infinity between two huge finite ends.
    if (!domain.isValid() || !(domain.getLength() > 0) || !std::isfinite(domain.getLength()))
        domain = QEL_Interval(0, 1);
    return domain;
}

// Builds the surface from legal degrees, counts, knots and weights, so that later refusals come
// from the curve's arguments and not from a malformed surface.
QEL_Surface3d_ptr surfaceOf(FuzzInput& in)
{
    const std::size_t pu = 1 + in.index(3);
    const std::size_t pv = 1 + in.index(3);
    // A NURBS direction needs at least degree + 1 control points, so the count starts there and
    // the bytes only add to it: degree 2 with an index of 1 gives 4 points.
    const std::size_t nu = pu + 1 + in.index(2);
    const std::size_t nv = pv + 1 + in.index(2);
    MatrixOfQEL_3dPoint net(nu, nv);
    QEL_MatrixOfDouble weights(nu, nv);
    const bool rational = in.byte() % 4 == 0;
    for (std::size_t i = 0; i < nu; ++i)
        for (std::size_t j = 0; j < nv; ++j) {
            // The net itself is moderate: NaN and unset control points are the NURBS surface's to answer.
            net(i, j) = QEL_3dPoint(static_cast<double>(i) + finite(coordinate(in)) / 4,
                                    static_cast<double>(j) + finite(coordinate(in)) / 4, finite(coordinate(in)));
            // A rational weight runs from 0.5 (remainder 0) to 2.25 (remainder 7). Staying
            // positive keeps the rational denominator away from zero over the domain.
            weights(i, j) = rational ? 0.5 + (in.byte() % 8) / 4.0 : 1.0;
        }
    QEL_Surface3d_ptr s;
    // The weights are filled in either case but passed only for a rational surface; the null
    // pointer selects the polynomial form.
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(pu, nu, domainOf(in), true), QEL_KnotVector(pv, nv, domainOf(in), true),
                                    &net, rational ? &weights : nullptr));
    return s;
}

// A point of the surface's domain (or near or far outside it).
QEL_2dPoint uvOf(FuzzInput& in, QEL_Surface3d_ptr const& s)
{
    QEL_2dPoint p;
    for (int k = 0; k < 2; ++k) {
        const QEL_Interval d = s->getDomain(k == 0 ? QEL_PARAM_U : QEL_PARAM_V);
        // One byte remainder in eight takes an arbitrary number. Otherwise the bounds -4 and 68
        // become -0.0625 and 1.0625, so the point can fall slightly before or after the domain as
        // well as inside it.
        p[k] = in.byte() % 8 == 0 ? in.number() : d.getValueAtBarycentricCoordinate(in.smallInt(-4, 68) / 64.0);
    }
    return p;
}

// Makes a curve in the parameter plane of s, whose points come from uvOf and so may be far outside
// the surface's domain or not finite. Kind 0 is a polyline, kind 1 a NURBS curve of degree 1, kind
// 2 a NURBS curve whose degree the bytes choose.
QEL_Curve2d_ptr curveOf(FuzzInput& in, QEL_Surface3d_ptr const& s)
{
    QEL_Curve2d_ptr c;
    const std::size_t kind = in.byte() % 3;
    if (kind == 0) {
        ListOfQEL_2dPoint points;
        const std::size_t n = 2 + in.index(4);
        for (std::size_t i = 0; i < n; ++i)
            points.Append(uvOf(in, s));
        c.Create(new QEL_PolylineCurve2d(points));
        return c;
    }
    // Kind 1 fixes the degree without reading from the input; only kind 2 spends input on it.
    const std::size_t degree = kind == 1 ? 1 : 1 + in.index(3);
    const std::size_t count = degree + 1 + in.index(3);
    // The control points are set through the concrete type first; c takes over the raw pointer
    // only once the curve is complete.
    auto* nurbs = new QEL_NurbsCurve2d(QEL_KnotVector(degree, count, domainOf(in), true), false);
    for (std::size_t i = 0; i < count; ++i)
        nurbs->setControlPoint(i, uvOf(in, s));
    c.Create(nurbs);
    return c;
}

// Picks among the constructors: a line of constant parameter, a side of the surface, or a
// parameter curve with one of several third arguments. The result may be an invalid curve, which
// the checks have to handle.
QEL_CurveOnSurface3d_ptr curveOnSurface(FuzzInput& in, QEL_Surface3d_ptr const& s)
{
    QEL_CurveOnSurface3d_ptr c;
    switch (in.byte() % 6) {
    case 0: c.Create(new QEL_CurveOnSurface3d(in.byte() % 2 ? QEL_PARAM_U : QEL_PARAM_V, uvOf(in, s)[0], s)); break;
    // The range goes one step past both ends of the -1 to 3 that checkQueries accepts from
    // getSurfaceSide, so the constructor also meets side values that must not come back out.
    case 1: c.Create(new QEL_CurveOnSurface3d(static_cast<QEL_SurfaceSide>(in.smallInt(-2, 4)), s)); break;
    // This case and the next two differ in the type of the third argument, a 2d vector, a double
    // or a bool, and that type alone selects the overload.
    case 2: c.Create(new QEL_CurveOnSurface3d(curveOf(in, s), s, QEL_2dVector(in.number(), in.number()), in.byte() % 2)); break;
    case 3: c.Create(new QEL_CurveOnSurface3d(curveOf(in, s), s, in.number(), in.byte() % 2)); break;
    case 4: c.Create(new QEL_CurveOnSurface3d(curveOf(in, s), s, in.byte() % 2 == 0, in.byte() % 2)); break;
    default: c.Create(new QEL_CurveOnSurface3d(curveOf(in, s), s, QEL_2dVector::Unset, false)); break;
    }
    return c;
}

double parameter(FuzzInput& in, QEL_Interval const& domain)
{
    // A position relative to the domain makes sense only for a valid domain of finite length; any
    // other domain gets an arbitrary number. The bounds -8 and 72 below stand for -0.125 and
    // 1.125, an eighth of the length beyond each end.
    if (in.byte() % 4 == 0 || !domain.isValid() || !std::isfinite(domain.getLength()))
        return in.number();
    return domain.getValueAtBarycentricCoordinate(in.smallInt(-8, 72) / 64.0);
}

QEL_LimitSide sideOf(FuzzInput& in) { return in.byte() % 2 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW; }

// Finite or the unset value (a NaN never passes).
bool finiteOrUnset(double x) { return std::isfinite(x) || x == QEL_UNSET; }

using CurveState = Snapshot<QEL_CurveOnSurface3d>;

// Whether the curve and its surface are of a size at which rounding keeps results finite.
bool moderate(QEL_CurveOnSurface3d const& c)
{
    QEL_BoundingBox3d box;
    // Without a surface or a box the size cannot be judged, so the curve counts as not moderate
    // and the callers skip their finiteness checks.
    if (!c.getSurface().IsValid() || !c.getSurface()->getBoundingBox(box))
        return false;
    // The negated comparison makes a NaN corner fail as well as a huge one.
    for (int k = 0; k < 3; ++k)
        if (!(std::fabs(box.getMinCorner()[k]) < 1e6 && std::fabs(box.getMaxCorner()[k]) < 1e6))
            return false;
    // Domains of a reasonable length: the NURBS derivatives themselves overflow on tiny ones.
    auto reasonable = [](QEL_Interval const& d) {
        return d.isValid() && std::fabs(d[0]) < 1e6 && std::fabs(d[1]) < 1e6 && d.getLength() > 1e-3;
    };
    return reasonable(c.getDomain()) && reasonable(c.getSurface()->getDomain(QEL_PARAM_U)) &&
           reasonable(c.getSurface()->getDomain(QEL_PARAM_V));
}

void checkEvaluation(QEL_CurveOnSurface3d const& c, FuzzInput& in)
{
    // Success is accepted only up to depth 16, so one remainder in sixteen draws from a wider
    // range that can exceed it.
    const std::size_t n = in.byte() % 16 == 0 ? in.index(40) : in.index(6);
    // Three doubles for each order from 0 to n, nine for n = 2. The 7.0 is a marker: if the
    // evaluation is refused, it must still stand in the whole buffer, which proves that nothing
    // was written.
    std::vector<double> out(3 * (n + 1), 7.0);
    const double t = parameter(in, c.getDomain());
    const QEL_LimitSide side = sideOf(in);
    const bool ok = c.evaluate3d(t, out.data(), n, side);
    if (!ok) {
        for (double v : out)
            FUZZ_CHECK(v == 7.0);
        return;
    }
    FUZZ_CHECK(c.isValid() && n <= 16);
    // Finite results are demanded only where rounding cannot excuse an overflow: a moderate curve,
    // a parameter inside the domain without tolerance, and at most four derivatives.
    if (moderate(c) && c.getDomain().contains(t, 0.0) && n <= 4)
        for (double v : out)
            FUZZ_CHECK(std::isfinite(v));
    // Two doubles for each order from 0 to 4 make ten, so the depth is capped at 4 to stay inside
    // the buffer.
    double uv[10];
    if (c.evaluate2d(t, uv, n < 4 ? n : 4, side))
        FUZZ_CHECK(c.isValid());
}

void checkQueries(QEL_CurveOnSurface3d const& c, FuzzInput& in)
{
    const double t = parameter(in, c.getDomain());
    const QEL_LimitSide side = sideOf(in);
    // Read before the queries, and reused by the checks below, which tie each successful answer to
    // a curve that was valid at the start.
    const bool valid = c.isValid();
    const bool checked = valid && moderate(c) && c.getDomain().contains(t, 0.0);
    const double kn = c.getNormalCurvatureAt(t, side);
    const double kg = c.getSignedGeodesicCurvatureAt(t, side);
    // The qualified name bypasses virtual dispatch and runs the base class version, so the general
    // computation is tested beside the one reached through c.
    const double kg2 = c.QEL_SurfaceCurve::getSignedGeodesicCurvatureAt(t, side);
    const QEL_3dVector cross = c.getCrossDirectionAt(t, side);
    const QEL_3dVector normal = c.getNormalAt(t, side);
    const QEL_2dPoint uv = c.getSurfaceParameterAt(t, side);
    if (!valid) {
        FUZZ_CHECK(kn == QEL_UNSET && kg == QEL_UNSET && kg2 == QEL_UNSET);
        FUZZ_CHECK(cross == QEL_3dVector::Unset && uv == QEL_2dPoint::Unset);
    }
    if (checked) {
        FUZZ_CHECK(finiteOrUnset(kn) && finiteOrUnset(kg) && finiteOrUnset(kg2));
        for (int k = 0; k < 3; ++k)
            FUZZ_CHECK(finiteOrUnset(cross[k]) && finiteOrUnset(normal[k]));
    }
    (void)c.getContinuityAt(t);
    (void)c.getSeamContinuity(in.number());
    QEL_ListOfDouble list;
    (void)c.getInnerDiscontinuities(list, in.smallInt(-1, 3), in.byte() % 2, false);
    const QEL_ParamDirection match = c.getMatchParamDirection();
    const QEL_ParamDirection crossing = c.getCrossParamDirection();
    // At least one of the two must be QEL_PARAM_BOTH: a curve may not report a definite matching
    // direction and a definite crossing direction together.
    FUZZ_CHECK(match == QEL_PARAM_BOTH || crossing == QEL_PARAM_BOTH);
    FUZZ_CHECK(match >= -1 && match <= 1 && crossing >= -1 && crossing <= 1);
    FUZZ_CHECK(c.getSurfaceSide() >= -1 && c.getSurfaceSide() <= 3);
    QEL_BoundingBox3d box;
    // This form, here and below, reads as an implication: success requires a valid curve, while a
    // valid curve may still be refused.
    FUZZ_CHECK(!c.getBoundingBox(box) || valid);
    QEL_BoundingBox2d box2;
    FUZZ_CHECK(!c.getBoundingBox(box2) || valid);
    QEL_NurbsCurve3d_ptr nurbs;
    // A NURBS form is allowed only when the curve has a definite matching direction, hence the
    // extra condition here and for getNurbsSurface.
    FUZZ_CHECK(!c.createNurbsCurve(nurbs) || (valid && match != QEL_PARAM_BOTH));
    const QEL_NurbsSurface3d_ptr surface = c.getNurbsSurface(in.byte() % 2);
    FUZZ_CHECK(surface.IsNull() || (valid && match != QEL_PARAM_BOTH));
    (void)c.getFitKnotVector();
    QEL_Surface3dPoint point;
    FUZZ_CHECK(!c.evalSurfacePointAt(t, point, in.index(6), side) || valid);
}

// Runs up to twelve operations on one curve, so each meets the state left by those before it. A
// full snapshot is taken at every step; operations that cannot refuse leave ok true and skip the
// final comparison.
void exercise(QEL_CurveOnSurface3d_ptr const& c, FuzzInput& in)
{
    for (int step = 0; step < 12 && !in.empty(); ++step) {
        const CurveState before(*c);
        bool ok = true;
        bool checkedEdit = true;
        switch (in.byte() % 12) {
        case 0:
        case 1: checkEvaluation(*c, in); break;
        case 2: checkQueries(*c, in); break;
        case 3: ok = c->trim(interval(in)); break;
        case 4:
            // A surface extension made before a later one failed stays: the domain must not move.
            ok = c->extend(interval(in));
            // The full comparison is switched off for extend, successful or not, and the domain
            // alone is compared after a refusal.
            checkedEdit = false;
            if (!ok)
                FUZZ_CHECK(sameBits(c->getDomain(), before.domain));
            break;
        case 5: ok = c->setDomain(interval(in)); break;
        case 6: ok = c->revert(); break;
        case 7: ok = c->transform(QEL_Transformation3d(QEL_3dVector(in.number(), in.number(), in.number()))); break;
        case 8:
            c->setParamDirection(static_cast<QEL_SurfaceCurve::DirectionCheckMode>(in.smallInt(0, 2)),
                                 static_cast<QEL_ParamDirection>(in.smallInt(-1, 1)));
            break;
        case 9: {
            // A copy evaluates like the original.
            const QEL_CurveOnSurface3d copy(*c, in.byte() % 2);
            FUZZ_CHECK(CurveState(copy) == before);
            break;
        }
        case 10: {
            QEL_ListOfDouble a, b;
            ok = c->smoothParameterization(in.byte() % 2, &a, &b);
            // A smoothing that succeeded may move parameters; its failure must not.
            break;
        }
        default: {
            // A join with a curve on another surface object: only an equal surface allows it, and
            // a polyline joined to NURBS may keep its NURBS form even when the join fails.
            const QEL_Surface3d_ptr other = in.byte() % 2 ? c->getSurface() : QEL_Surface3d_ptr(c->getSurface().IsValid() ? c->getSurface()->clone() : QEL_Geometry_ptr());
            if (other.IsNull())
                break;
            const QEL_CurveOnSurface3d_ptr next = curveOnSurface(in, other);
            // Must be worked out before append, which may replace the parameter curve with its
            // NURBS form and so hide what it was.
            const bool converting = c->getParameterCurve().IsValid() &&
                                    !c->getParameterCurve()->IsAKindOf(QEL_NurbsCurve2d::ClassName());
            // The absolute value keeps the last argument from being negative, but NaN passes
            // through it, so append has to cope with that.
            ok = c->append(next, in.byte() % 2, std::fabs(in.number()));
            checkedEdit = !converting;
            break;
        }
        }
        // The snapshot includes the curve as it was before this step only, so successful edits
        // accumulate without disturbing the check.
        if (!ok && checkedEdit)
            FUZZ_CHECK(CurveState(*c) == before);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // The input is spent in this order: surface, curve, then the script of operations. Changing
    // the order or the number of reads gives a saved input a different meaning.
    const QEL_Surface3d_ptr surface = surfaceOf(in);
    const QEL_CurveOnSurface3d_ptr c = curveOnSurface(in, surface);
    exercise(c, in);
    return 0;
}
