// Seam shifts, end weights and NURBS conversion of curves on surfaces, and the edits and germs of
// the surface-curve strips over them, on NURBS surfaces (random nets and closed rational
// cylinders) and surfaces of revolution made from the fuzzer's bytes: a refusal leaves the curve,
// the strip and the surface as they were; a seam shift that rebuilt the curve with insertion
// starts at the former point; a base germ is finite or refused with a reset record.
#include "CurveSnapshot.h"
#include "FuzzInput.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/foundation/PointNets.h"
#include "qel/math/Line.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"
#include "qel/surfaces/RevolutionSurface.h"

#include <cmath>
#include <vector>

namespace {

const double PI = 3.14159265358979323846;

// Seven selector bytes in eight give a multiple of 1/64 from -2 to 1.984375, so a following byte
// of 192 yields 1.0. The rest pass a raw number through, which is why callers wrap the result in
// moderate().
double coordinate(FuzzInput& in) { return in.byte() % 8 ? (static_cast<int>(in.byte()) - 128) / 64.0 : in.number(); }
// Comparisons with NaN are false, so NaN, the infinities and magnitudes from 1e6 up all become 0.
double moderate(double x) { return std::fabs(x) < 1e6 ? x : 0.0; }

QEL_Interval domainOf(FuzzInput& in)
{
    QEL_Interval d = in.byte() % 4 == 0 ? QEL_Interval(in.number(), in.number()) : QEL_Interval(0, 1);
    // The length test is written as a negation so that NaN fails it as well. Invalid, very short,
    // infinite and far-off intervals fall back to [0, 1], so the knot vectors get an increasing
    // domain.
    if (!d.isValid() || !(d.getLength() > 1e-3) || !std::isfinite(d.getLength()) || std::fabs(d[0]) > 1e6 ||
        std::fabs(d[1]) > 1e6)
        d = QEL_Interval(0, 1);
    return d;
}

QEL_Surface3d_ptr randomNurbs(FuzzInput& in)
{
    // Degree p needs at least p + 1 control points, hence the counts start there: degree 2 gets 3
    // or 4 points, which is one or two spans.
    const std::size_t pu = 1 + in.index(3), pv = 1 + in.index(3);
    const std::size_t nu = pu + 1 + in.index(2), nv = pv + 1 + in.index(2);
    MatrixOfQEL_3dPoint net(nu, nv);
    QEL_MatrixOfDouble weights(nu, nv);
    const bool rational = in.byte() % 2 == 0;
    for (std::size_t i = 0; i < nu; ++i)
        for (std::size_t j = 0; j < nv; ++j) {
            // Ordinary draws move a point at most 0.5 off its grid place in x and y, so neighbours
            // keep their order; only raw numbers can fold the net.
            net(i, j) = QEL_3dPoint(i + moderate(coordinate(in)) / 4, j + moderate(coordinate(in)) / 4,
                                    moderate(coordinate(in)));
            // Weights run from 0.5 to 2.25, so they stay positive and the denominator cannot
            // vanish inside the domain.
            weights(i, j) = rational ? 0.5 + (in.byte() % 8) / 4.0 : 1.0;
        }
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(pu, nu, domainOf(in), true), QEL_KnotVector(pv, nv, domainOf(in), true),
                                    &net, rational ? &weights : nullptr));
    return s;
}

// The closed rational cylinder of four quarter arcs in u (the arc's knots spread over a fuzzed
// domain), linear in v; sometimes with one control point moved.
QEL_Surface3d_ptr cylinder(FuzzInput& in)
{
    const QEL_Interval du = domainOf(in);
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mult;
    // Five values of multiplicity 2 give ten knots, the n + p - 1 that nine control points of
    // degree 2 need here. On [0, 1] they are 0, 0.25, 0.5, 0.75 and 1, with a quarter arc between
    // neighbours.
    for (int k = 0; k <= 4; ++k) {
        values.Append(du.getValueAtBarycentricCoordinate(k / 4.0));
        mult.Append(2);
    }
    const QEL_KnotVector ku(2, values, mult);
    const QEL_KnotVector kv(1, domainOf(in));
    // Even entries lie on the unit circle, odd ones at the corners of the square around it. The
    // first and last coincide at (1, 0), which closes the surface in u.
    const double x[9] = {1, 1, 0, -1, -1, -1, 0, 1, 1};
    const double y[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
    MatrixOfQEL_3dPoint net(9, 2);
    QEL_MatrixOfDouble weights(9, 2);
    for (std::size_t i = 0; i < 9; ++i)
        for (std::size_t j = 0; j < 2; ++j) {
            net(i, j) = QEL_3dPoint(x[i], y[i], static_cast<double>(j));
            // The corner weight is cos 45 degrees, which makes the spans exact arcs: halfway along
            // the first, x = (1 + 2 * 0.7071) / (2 + 2 * 0.7071) = 0.7071.
            weights(i, j) = i % 2 ? std::sqrt(0.5) : 1.0;
        }
    // The row is 1 to 7, so rows 0 and 8 still coincide and the surface stays closed wherever the
    // moved point goes.
    if (in.byte() % 4 == 0)
        net(1 + in.index(7), in.index(2)) = QEL_3dPoint(moderate(coordinate(in)), moderate(coordinate(in)), 0.5);
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(ku, kv, &net, &weights));
    return s;
}

QEL_Surface3d_ptr revolution(FuzzInput& in)
{
    QEL_Curve3d_ptr profile;
    // The profile lies in the plane y = 0 and turns about the z axis. Ordinary draws keep its ends
    // at x between 0.5 and 1.5, off the axis; a raw number can carry them across it.
    const QEL_3dPoint a(1 + moderate(coordinate(in)) / 4, 0, moderate(coordinate(in))),
        b(1 + moderate(coordinate(in)) / 4, 0, 2 + moderate(coordinate(in)));
    if (in.byte() % 2) {
        ListOfQEL_3dPoint points;
        points.Append(a);
        points.Append(b);
        profile.Create(new QEL_PolylineCurve3d(points));
    } else {
        ListOfQEL_3dPoint points;
        points.Append(a);
        points.Append(QEL_3dPoint((a[0] + b[0]) / 2 + moderate(coordinate(in)) / 4, 0, (a[2] + b[2]) / 2));
        points.Append(b);
        QEL_ListOfDouble weights;
        for (int k = 0; k < 3; ++k)
            weights.Append(0.5 + (in.byte() % 8) / 4.0);
        profile.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, domainOf(in)), &points, &weights));
    }
    const double a0 = in.byte() % 2 ? 0.0 : moderate(coordinate(in));
    // An odd byte makes a full turn. Otherwise a1 is drawn without regard to a0 and may equal it
    // or lie below it.
    const double a1 = in.byte() % 2 ? a0 + 2 * PI : moderate(coordinate(in));
    QEL_Surface3d_ptr s;
    s.Create(new QEL_RevolutionSurface(profile, QEL_Line3d(QEL_3dPoint::Origin, QEL_3dVector::ZAxis), a0, a1));
    return s;
}

QEL_Surface3d_ptr surfaceOf(FuzzInput& in)
{
    switch (in.byte() % 3) {
    case 0: return randomNurbs(in);
    case 1: return cylinder(in);
    default: return revolution(in);
    }
}

double at(FuzzInput& in, QEL_Interval const& d)
{
    if (in.byte() % 8 == 0 || !d.isValid() || !std::isfinite(d.getLength()))
        return in.number();
    // Fractions run from -4/64 to 68/64, a sixteenth beyond either end: on [0, 1] a draw of 68
    // gives 1.0625. Callers therefore get parameters slightly outside the domain too.
    return d.getValueAtBarycentricCoordinate(in.smallInt(-4, 68) / 64.0);
}

QEL_2dPoint uvOf(FuzzInput& in, QEL_Surface3d_ptr const& s)
{
    return QEL_2dPoint(at(in, s->getDomain(QEL_PARAM_U)), at(in, s->getDomain(QEL_PARAM_V)));
}

// Mostly curves that run across a whole domain direction (the seam's kind) or closed ones.
QEL_Curve2d_ptr curveOf(FuzzInput& in, QEL_Surface3d_ptr const& s)
{
    QEL_Curve2d_ptr c;
    const int d = in.byte() % 2;
    const QEL_Interval D = s->getDomain(d == 0 ? QEL_PARAM_U : QEL_PARAM_V);
    const QEL_Interval E = s->getDomain(d == 0 ? QEL_PARAM_V : QEL_PARAM_U);
    const bool reversed = in.byte() % 2;
    QEL_2dPoint a, z;
    a[d] = reversed ? D.getMax() : D.getMin();
    z[d] = reversed ? D.getMin() : D.getMax();
    // Sharing the other coordinate puts a and z on one iso-line. With d = 0, a domain of [0, 1]
    // and no reversal, a = (0, v) and z = (1, v), which meet in space when the surface is closed
    // in u.
    a[1 - d] = z[1 - d] = at(in, E);
    switch (in.byte() % 5) {
    case 0: c.Create(new QEL_NurbsCurve2d(a, z, domainOf(in))); break;
    case 1: {
        ListOfQEL_2dPoint points;
        points.Append(a);
        const std::size_t n = in.index(3);
        for (std::size_t i = 0; i < n; ++i)
            points.Append(uvOf(in, s));
        points.Append(z);
        c.Create(new QEL_PolylineCurve2d(points));
        break;
    }
    case 2: {
        // With at least degree + 1 control points the first and last are different ones, so the
        // curve can be pinned to both a and z while the inner points roam.
        const std::size_t degree = 1 + in.index(3);
        auto* nurbs = new QEL_NurbsCurve2d(QEL_KnotVector(degree, degree + 1 + in.index(3), domainOf(in), true), false);
        const std::size_t n = nurbs->getControlPointCount();
        for (std::size_t i = 0; i < n; ++i)
            nurbs->setControlPoint(i, i == 0 ? a : i + 1 == n ? z : uvOf(in, s));
        c.Create(nurbs);
        break;
    }
    case 3: {
        auto* circle = new QEL_NurbsCurve2d();
        const QEL_2dPoint m = uvOf(in, s);
        // The added 1e-3 keeps the radius above zero, and a sweep of 2 * PI closes the curve. The
        // ends a and z play no part here.
        circle->createArc(m, std::fabs(moderate(coordinate(in))) / 8 + 1e-3, moderate(coordinate(in)),
                          in.byte() % 2 ? 2 * PI : moderate(coordinate(in)), false, 1e-9);
        if (in.byte() % 2)
            circle->setDomain(domainOf(in));
        c.Create(circle);
        break;
    }
    default: {
        ListOfQEL_2dPoint points;
        const std::size_t n = 2 + in.index(4);
        for (std::size_t i = 0; i < n; ++i)
            points.Append(uvOf(in, s));
        c.Create(new QEL_PolylineCurve2d(points));
        break;
    }
    }
    return c;
}

QEL_CurveOnSurface3d_ptr curveOnSurface(FuzzInput& in, QEL_Surface3d_ptr const& s)
{
    QEL_CurveOnSurface3d_ptr c;
    if (in.byte() % 6 == 0)
        c.Create(new QEL_CurveOnSurface3d(in.byte() % 2 ? QEL_PARAM_U : QEL_PARAM_V, uvOf(in, s)[in.byte() % 2], s));
    else
        c.Create(new QEL_CurveOnSurface3d(curveOf(in, s), s, QEL_2dVector::Unset, false));
    return c;
}

// What a refused operation must leave: the surface's domains and three of its points.
struct SurfaceState {
    explicit SurfaceState(QEL_Surface3d const& s)
        : u(s.getDomain(QEL_PARAM_U)), v(s.getDomain(QEL_PARAM_V))
    {
        // The samples sit at the fractions (0, 0), (0.5, 0.3) and (1, 0.6) of the two domains; an
        // invalid domain has no fractions to take, so its parameter is 0.
        for (int k = 0; k < 3; ++k)
            p[k] = s.getPointAt(u.isValid() ? u.getValueAtBarycentricCoordinate(k / 2.0) : 0.0,
                                v.isValid() ? v.getValueAtBarycentricCoordinate(0.3 * k) : 0.0);
    }
    bool operator==(SurfaceState const& o) const
    {
        return sameBits(u, o.u) && sameBits(v, o.v) && sameBits(p[0], o.p[0]) && sameBits(p[1], o.p[1]) &&
               sameBits(p[2], o.p[2]);
    }
    QEL_Interval u, v;
    QEL_3dPoint p[3];
};

// The curve's snapshot, its parameter curve's and its surface's.
struct CurveState {
    // A curve without a surface records the shared empty one, so the member can be built either
    // way. The address in object tells a replaced surface from the same one even if their shapes
    // agree. The parameter curve is sampled at parameter 0.5 itself, not at the middle of its
    // domain.
    explicit CurveState(QEL_CurveOnSurface3d const& c)
        : curve(c), surface(c.getSurface().IsValid() ? SurfaceState(*c.getSurface()) : SurfaceState(empty())),
          object(c.getSurface().DataPtr()),
          plane(c.getParameterCurve().IsValid() ? c.getParameterCurve()->getPointAt(0.5) : QEL_2dPoint::Unset)
    {
    }
    static QEL_NurbsSurface3d const& empty()
    {
        static const QEL_NurbsSurface3d none;
        return none;
    }
    bool operator==(CurveState const& o) const
    {
        return curve == o.curve && surface == o.surface && object == o.object && sameBits(plane, o.plane);
    }
    Snapshot<QEL_CurveOnSurface3d> curve;
    SurfaceState surface;
    void const* object;
    QEL_2dPoint plane;
};

struct StripState {
    explicit StripState(QEL_SurfaceCurveStrip const& s)
        : strip(s), params(s.getCrossDirectionParameters()), force(s.getForceOrthogonalBase()),
          depth(s.getMaxCrossDerivativeDepth())
    {
        for (std::size_t i = 0; i < s.getCrossDirections().size(); ++i)
            directions.push_back(s.getCrossDirections()[i].Derivative(1));
    }
    bool operator==(StripState const& o) const
    {
        // The sizes must be compared before the loop below, which indexes both lists by the size
        // of one.
        if (!(strip == o.strip) || !sameElementBits(params, o.params) || force != o.force || depth != o.depth ||
            directions.size() != o.directions.size())
            return false;
        for (std::size_t i = 0; i < directions.size(); ++i)
            if (!sameBits(directions[i], o.directions[i]))
                return false;
        return true;
    }
    Snapshot<QEL_SurfaceCurveStrip> strip;
    QEL_ListOfDouble params;
    bool force;
    int depth;
    std::vector<QEL_3dVector> directions;
};

bool finitePoint(QEL_3dPoint const& p)
{
    return p != QEL_3dPoint::Unset && std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

double tolerance(FuzzInput& in)
{
    // Case 0 passes a raw number, so a caller that computes with the result must deal with its
    // sign and with non-finite values, as exerciseCurve does.
    switch (in.byte() % 4) {
    case 0: return in.number();
    case 1: return 1e-9;
    case 2: return 1e-6;
    default: return 1e-3;
    }
}

void exerciseCurve(QEL_CurveOnSurface3d_ptr const& c, FuzzInput& in)
{
    const CurveState before(*c);
    // Holding the former surface keeps it alive if the edit swaps it: its address cannot be reused
    // by the new one, and its state can still be compared afterwards.
    const QEL_Surface3d_ptr held = c->getSurface();
    switch (in.byte() % 4) {
    case 0:
    case 1: {
        const double t = at(in, c->getDomain());
        const bool noInsertion = in.byte() % 4 == 0;
        const double closeTol = tolerance(in);
        (void)c->isSeamShiftable(closeTol);
        // Read before the shift, since t belongs to the old parameterization and may denote
        // another point afterwards.
        const QEL_3dPoint former = c->getPointAt(t);
        const bool ok = c->shiftSeam(t, noInsertion, in.byte() % 2 ? 1e-9 : in.number(), closeTol);
        if (!ok) {
            FUZZ_CHECK(CurveState(*c) == before);
            return;
        }
        // A rebuilt or re-started parameter curve meets the former point at its new start.
        const bool rebuilt = !sameBits(c->getParameterCurve()->getPointAt(0.5), before.plane) ||
                             !sameBits(c->getDomain(), before.curve.domain);
        // A success that left both the sample and the domain alone counts as nothing rebuilt. With
        // noInsertion the new start need not be the point at t, so it is not measured.
        if (rebuilt && !noInsertion && finitePoint(former)) {
            const QEL_3dPoint start = c->getPointAt(c->getDomain().getMin());
            // The allowed gap is the size of closeTol, but at least 1e-9, also when closeTol is
            // not finite. With closeTol 1e-3 and a former point 9 from the origin, the check
            // allows about 0.001000000011.
            const double meet = std::isfinite(closeTol) && std::fabs(closeTol) > 1e-9 ? std::fabs(closeTol) : 1e-9;
            FUZZ_CHECK(finitePoint(start) && start.Dist(former) <= meet * (1 + 1e-9) + 1e-12 * (1 + former.Dist(QEL_3dPoint::Origin)));
        }
        break;
    }
    case 2: {
        const double w0 = in.byte() % 4 ? 0.25 + in.index(16) / 4.0 : in.number();
        const double w1 = in.byte() % 4 ? 0.25 + in.index(16) / 4.0 : in.number();
        const bool nurbs = held.IsValid() && held->IsAKindOf("QEL_NurbsSurface3d");
        const SurfaceState heldBefore = held.IsValid() ? SurfaceState(*held) : before.surface;
        const bool ok = c->setLimitWeights(w0, w1, nullptr);
        if (!ok)
            FUZZ_CHECK(CurveState(*c) == before);
        // A NURBS surface is never changed in place: the curve takes a copy.
        if (nurbs)
            FUZZ_CHECK(SurfaceState(*held) == heldBefore);
        break;
    }
    default:
        c->convertToNurbs();
        break;
    }
}

void checkGerm(QEL_SurfaceCurveStrip const& s, FuzzInput& in)
{
    const double t = at(in, s.getDomain());
    const std::size_t depth = in.index(5);
    const QEL_LimitSide side = in.byte() % 2 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
    // The distinct starting position exposes a refusal that forgets the reset, since p must then
    // equal a default record.
    QEL_Surface3dPoint p(QEL_3dPoint(1, 2, 3));
    if (!s.evalBaseSurfacePointAt(t, p, depth, side)) {
        FUZZ_CHECK(p == QEL_Surface3dPoint());
        return;
    }
    FUZZ_CHECK(s.isValid());
    // Order k has k + 1 partials, for k = 2 these are (0, 2), (1, 1) and (2, 0). The loop stops at
    // the depth delivered if that is below the request; the cast keeps a negative depth from
    // becoming a huge unsigned bound.
    if (depth > 0)
        for (std::size_t k = 1; k <= depth && static_cast<int>(k) <= p.getDerivativeDepth(); ++k)
            for (std::size_t i = 0; i <= k; ++i) {
                const QEL_3dVector d = p.Derivative(i, k - i);
                FUZZ_CHECK(std::isfinite(d[0]) && std::isfinite(d[1]) && std::isfinite(d[2]));
            }
    QEL_Surface3dPoint q;
    (void)s.evalStripSurfacePointAt(t, q, in.index(5), side);
}

void exerciseStrip(QEL_SurfaceCurveStrip_ptr const& s, QEL_Surface3d_ptr const& surface, FuzzInput& in)
{
    const StripState before(*s);
    const QEL_Surface3d_ptr held = s->getSurface();
    const SurfaceState surfaceBefore = held.IsValid() ? SurfaceState(*held) : SurfaceState(CurveState::empty());
    bool ok = true;
    // Stays true where a refusal must leave everything as it was; a case that clears it is excused
    // from the comparison at the end.
    bool checked = true;
    const QEL_Interval D = s->getDomain();
    switch (in.byte() % 14) {
    case 0:
    case 1: checkGerm(*s, in); return;
    case 2: ok = s->trim(QEL_Interval(at(in, D), at(in, D))); break;
    // The ends move outward by 0 to 2 from independent draws, so the interval may cover the old
    // domain, part of it or none.
    case 3: ok = s->extend(QEL_Interval(at(in, D) - in.index(3), at(in, D) + in.index(3))); break;
    case 4: ok = s->setDomain(QEL_Interval(in.number(), in.number())); break;
    case 5: ok = s->revert(); break;
    case 6: ok = s->transform(QEL_Transformation3d(QEL_3dVector(in.number(), in.number(), in.number()))); break;
    case 7: ok = s->shiftSeam(at(in, D), in.byte() % 4 == 0, in.byte() % 2 ? 1e-9 : in.number(), tolerance(in)); break;
    case 8: {
        QEL_ListOfDouble a, b;
        ok = s->smoothParameterization(in.byte() % 2, in.byte() % 2 ? &a : nullptr, in.byte() % 2 ? &b : nullptr);
        break;
    }
    case 9: ok = s->removeArtificialDiscontinuities(); break;
    case 10: {
        QEL_SurfaceCurveStrip_ptr other;
        if (in.byte() % 4 == 0)
            other = s;
        else
            other.Create(new QEL_SurfaceCurveStrip(QEL_SurfaceCurve_ptr(curveOnSurface(in, surface))));
        const StripState otherBefore(*other);
        ok = s->append(other, in.byte() % 2, tolerance(in));
        // A strip appended to itself is covered by the comparison at the end of the function, so
        // only a separate partner is checked here.
        if (!ok && other.DataPtr() != s.DataPtr())
            FUZZ_CHECK(StripState(*other) == otherBefore);
        break;
    }
    case 11: {
        QEL_Surface3dPoint p;
        // The vector is a first derivative of the base surface scaled by 0.5 to 3.5, so it suits
        // the strip's geometry. Where that derivative is not to be had, a raw vector at the origin
        // is tried.
        if (s->evalBaseSurfacePointAt(at(in, D), p, 1, QEL_LIMIT_FROM_BELOW) && p.getDerivativeDepth() >= 1)
            s->setCrossDirection(QEL_Curve3dPoint(p.Position(), p.Derivative(1, 0) * (0.5 + in.index(4))), at(in, D));
        else
            s->setCrossDirection(QEL_Curve3dPoint(QEL_3dPoint::Origin, QEL_3dVector(in.number(), in.number(), in.number())),
                                 at(in, D));
        return;
    }
    case 12:
        s->setForceOrthogonalBase(in.byte() % 2);
        return;
    default:
        ok = s->reduceSeamContinuity(in.smallInt(-1, 3));
        checked = false;
        break;
    }
    if (!ok && checked) {
        FUZZ_CHECK(StripState(*s) == before);
        // The surface is compared through held, the object from before the call, whatever the
        // strip refers to now.
        FUZZ_CHECK(!held.IsValid() || SurfaceState(*held) == surfaceBefore);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const QEL_Surface3d_ptr surface = surfaceOf(in);
    const QEL_CurveOnSurface3d_ptr curve = curveOnSurface(in, surface);
    // Each further edit needs an odd byte, so the first even one ends this phase before the strip
    // is built.
    for (int step = 0; step < 4 && !in.empty() && in.byte() % 2; ++step)
        exerciseCurve(curve, in);
    QEL_SurfaceCurveStrip_ptr strip;
    strip.Create(new QEL_SurfaceCurveStrip(QEL_SurfaceCurve_ptr(curve)));
    for (int step = 0; step < 12 && !in.empty(); ++step) {
        // These edits go to the curve the strip was built from, so strip operations also run after
        // outside changes to it. The surface passed on remains the first one, even if the curve
        // has since taken a copy, and carries the partners for append.
        if (in.byte() % 5 == 0)
            exerciseCurve(curve, in);
        else
            exerciseStrip(strip, surface, in);
    }
    return 0;
}
