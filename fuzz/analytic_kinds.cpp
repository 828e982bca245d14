// Ellipses, helices, surfaces of revolution and helix surfaces built from the fuzzer's values,
// then evaluated, boxed, converted and edited. Nothing may crash; an accepted evaluation writes
// finite values only, an accepted box has finite corners, an accepted exact form is a valid NURBS
// object; an edit that fails leaves the object's own fields bit for bit as they were.
#include "FuzzInput.h"
#include "qel/curves/Ellipse2d.h"
#include "qel/curves/Ellipse3d.h"
#include "qel/curves/Helix3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Plane.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfaces/HelixSurface.h"
#include "qel/surfaces/RevolutionSurface.h"

#include <cmath>
#include <vector>

namespace {

// The highest derivative order asked of a curve. With the point itself that makes ten vectors,
// which sizes the output buffer in checkCurveEvaluation.
const std::size_t MAX_DEPTH = 9;
// Exact forms and fit knot vectors are made only for spans below this, to keep runs short.
const double MODERATE_SPAN = 1000.0;

// Mostly ordinary values, so that valid objects come often; now and then the hostile ones.
double value(FuzzInput& in)
{
    // One draw in four takes an arbitrary number. The others map a byte to steps of 1/16, from -8
    // for 0 to 7.9375 for 255.
    const uint8_t b = in.byte();
    if (b % 4 == 0)
        return in.number();
    return (static_cast<int>(in.byte()) - 128) / 16.0;
}

QEL_3dPoint point3(FuzzInput& in) { return QEL_3dPoint(value(in), value(in), value(in)); }
QEL_3dVector vector3(FuzzInput& in) { return QEL_3dVector(value(in), value(in), value(in)); }
QEL_2dPoint point2(FuzzInput& in) { return QEL_2dPoint(value(in), value(in)); }
QEL_2dVector vector2(FuzzInput& in) { return QEL_2dVector(value(in), value(in)); }
// The ends are not put in order, so backwards and empty intervals come up and the constructors
// have to cope with them.
QEL_Interval interval(FuzzInput& in) { return QEL_Interval(value(in), value(in)); }

// A range near the given domain: inside, around, equal, backwards or arbitrary.
QEL_Interval range(FuzzInput& in, QEL_Interval const& d)
{
    switch (in.byte() % 5) {
    case 0: return interval(in);
    case 1: return d;
    // Both ends lie within the domain, but they may coincide or come in reverse order.
    case 2: return QEL_Interval(d.getValueAtBarycentricCoordinate(in.byte() / 255.0),
                                d.getValueAtBarycentricCoordinate(in.byte() / 255.0));
    // The drawn values may be negative, so each end can move inwards as well as outwards.
    case 3: return QEL_Interval(d[0] - value(in), d[1] + value(in));
    default: return QEL_Interval(d[1], d[0]);
    }
}

double parameter(FuzzInput& in, QEL_Interval const& d, double snap)
{
    switch (in.byte() % 4) {
    case 0: return in.number();
    // Lands up to two snap tolerances to either side of a domain end, in half steps. A draw of 1
    // gives half a tolerance, 2 exactly one and 3 one and a half, so both sides of the snapping
    // limit are met.
    case 1: return (in.byte() % 2 ? d[1] : d[0]) + snap * in.smallInt(-4, 4) * 0.5;
    // Goes from half a domain length before the start to half a length past the end, in
    // sixteenths, and hits both ends exactly at 0 and 16.
    case 2: return d.getValueAtBarycentricCoordinate(in.smallInt(-8, 24) / 16.0);
    default: return d.getValueAtBarycentricCoordinate(in.byte() / 255.0);
    }
}

QEL_Line3d line(FuzzInput& in)
{
    const QEL_3dPoint origin = point3(in);
    // Now and then a line without direction, which is not valid.
    return QEL_Line3d(origin, in.byte() % 16 == 0 ? QEL_3dVector::Zero : vector3(in));
}

QEL_Transformation3d trafo3(FuzzInput& in)
{
    switch (in.byte() % 5) {
    case 0: return QEL_Transformation3d(vector3(in));
    case 1: return QEL_Transformation3d(point3(in), value(in));
    case 2: return QEL_Transformation3d(QEL_Plane(point3(in), vector3(in)), -1.0);
    case 3: return QEL_Transformation3d(point3(in), vector3(in), value(in), value(in), value(in));
    default: {
        // All sixteen entries are free, so the matrix may be singular or have a last row that is
        // not that of an affine map.
        double m[4][4];
        for (auto& row : m)
            for (double& x : row)
                x = value(in);
        return QEL_Transformation3d(m);
    }
    }
}

QEL_Transformation2d trafo2(FuzzInput& in)
{
    switch (in.byte() % 3) {
    case 0: return QEL_Transformation2d(vector2(in));
    case 1: return QEL_Transformation2d(point2(in), value(in));
    default: return QEL_Transformation2d(point2(in), in.byte() % 2 == 0, value(in), value(in));
    }
}

// Validity is tested first, so the length is only taken of a proper interval. A NaN or infinite
// length fails the comparison and counts as not moderate.
bool moderate(QEL_Interval const& limits) { return limits.isValid() && limits.getLength() < MODERATE_SPAN; }

// Box and N are given explicitly by the callers, N being the number of coordinates to look at.
template <class Box, std::size_t N>
void checkBox(bool ok, Box const& box)
{
    // A refused box says nothing about its corners, so they are not read.
    if (!ok)
        return;
    for (std::size_t c = 0; c < N; ++c) {
        FUZZ_CHECK(std::isfinite(box.getMinCorner()[c]) && std::isfinite(box.getMaxCorner()[c]));
        FUZZ_CHECK(box.getMinCorner()[c] <= box.getMaxCorner()[c]);
    }
}

// Evaluation through the core evaluator and the interface records.
template <class Curve, std::size_t N, class Eval>
void checkCurveEvaluation(FuzzInput& in, Curve const& c, Eval const& eval)
{
    // From 0, the point alone, up to MAX_DEPTH derivatives.
    const std::size_t depth = in.index(MAX_DEPTH + 1);
    const double t = parameter(in, c.getDomain(), c.getParameterSnapTolerance());
    // Left uninitialised and read only after an accepted evaluation, which must have filled N
    // values for each of the depth + 1 vectors. In space with depth 2 that is 9 values.
    double out[N * (MAX_DEPTH + 1)];
    if (eval(t, out, depth))
        for (std::size_t i = 0; i < N * (depth + 1); ++i)
            FUZZ_CHECK(std::isfinite(out[i]));
    (void)c.getCurvePointAt(t, in.index(5));
    (void)c.getTangentAt(t);
    (void)c.isClosed(value(in));
}

// The fields an edit that fails must leave alone.
template <class E>
struct EllipseFields {
    // Taken through the public getters and stored by value, so the snapshot does not change when
    // the object is edited.
    explicit EllipseFields(E const& e)
        : c(e.getCenter()), x(e.getXAxis()), y(e.getYAxis()), limits(e.getAngleLimits()), domain(e.getDomain()),
          snap(e.getParameterSnapTolerance())
    {
    }
    // Compares bits and not values: fields that hold NaN still match themselves, and a change as
    // small as the sign of a zero is noticed.
    bool same(EllipseFields const& o) const
    {
        return sameBits(c, o.c) && sameBits(x, o.x) && sameBits(y, o.y) && sameBits(limits, o.limits) &&
               sameBits(domain, o.domain) && sameBits(snap, o.snap);
    }
    typename E::Point c;
    typename E::Vector x, y;
    QEL_Interval limits, domain;
    double snap;
};

// Serves plane and space ellipses alike. The caller passes in what differs: the pointer and box
// types, the dimension, the evaluator and the source of transformations.
template <class E, class NurbsPtr, class Box, std::size_t N, class Eval, class Trafo>
void exerciseEllipse(FuzzInput& in, E& e, Eval const& eval, Trafo const& makeTrafo)
{
    // Each round examines the ellipse and then edits it, so the next round examines what the edit
    // left behind. The edits add up over at most six rounds.
    for (int step = 0; step < 6 && !in.empty(); ++step) {
        checkCurveEvaluation<E, N>(in, e, eval);
        (void)e.getPointAt(value(in));
        Box box;
        // The box is passed by reference and read inside checkBox, so it is seen as getBoundingBox
        // has filled it.
        checkBox<Box, N>(e.getBoundingBox(box), box);
        if (moderate(e.getAngleLimits())) {
            NurbsPtr n;
            // A refusal is allowed, but an accepted conversion must deliver an object, and a valid
            // one.
            if (e.createNurbsCurve(n))
                FUZZ_CHECK(n.IsValid() && n->isValid());
            (void)e.getFitKnotVector();
        }
        // Taken directly before the edit, since it is the edit's failure that must leave these
        // fields alone.
        const EllipseFields<E> before(e);
        // Stays true for the snap tolerance setter, whose outcome is not reported, so no
        // comparison follows it.
        bool ok = true;
        switch (in.byte() % 8) {
        case 0: ok = e.trim(range(in, e.getDomain())); break;
        case 1: ok = e.extend(range(in, e.getDomain())); break;
        case 2: ok = e.setDomain(range(in, e.getDomain())); break;
        case 3: ok = e.revert(); break;
        case 4: ok = e.transform(makeTrafo(in)); break;
        case 5: ok = e.normalize(); break;
        case 6: e.setParameterSnapTolerance(in.number()); break;
        default: {
            QEL_ListOfDouble a, b;
            ok = e.smoothParameterization(true, &a, &b);
        }
        }
        if (!ok)
            FUZZ_CHECK(before.same(EllipseFields<E>(e)));
        // A valid ellipse must equal its own copy even with zero tolerance. Axes so long that the
        // sum of their lengths is not finite are exempt.
        if (e.isValid())
            FUZZ_CHECK(e.isEqual(E(e), 0.0) || !std::isfinite(e.getXAxis().Length() + e.getYAxis().Length()));
    }
}

// The helix counterpart of EllipseFields, with the rotation axis split into origin and direction
// so that each can be compared by bits.
struct HelixFields {
    explicit HelixFields(QEL_Helix3d const& h)
        : p(h.getPoint()), o(h.getRotationAxis().getOrigin()), d(h.getRotationAxis().getDirection()),
          slope(h.getSlope()), limits(h.getAngleLimits()), domain(h.getDomain()), snap(h.getParameterSnapTolerance())
    {
    }
    bool same(HelixFields const& x) const
    {
        return sameBits(p, x.p) && sameBits(o, x.o) && sameBits(d, x.d) && sameBits(slope, x.slope) &&
               sameBits(limits, x.limits) && sameBits(domain, x.domain) && sameBits(snap, x.snap);
    }
    QEL_3dPoint p, o;
    QEL_3dVector d;
    double slope;
    QEL_Interval limits, domain;
    double snap;
};

void exerciseHelix(FuzzInput& in, QEL_Helix3d& h)
{
    // Captures the helix by reference, so it evaluates the current state after each edit and needs
    // to be made only once.
    const auto eval = [&h](double t, double* out, std::size_t n) {
        return h.evaluate3d(t, out, n, QEL_LIMIT_FROM_BELOW);
    };
    // The same cycle as for ellipses: evaluate, box, convert, then one edit checked against a
    // snapshot.
    for (int step = 0; step < 6 && !in.empty(); ++step) {
        checkCurveEvaluation<QEL_Helix3d, 3>(in, h, eval);
        QEL_BoundingBox3d box;
        checkBox<QEL_BoundingBox3d, 3>(h.getBoundingBox(box), box);
        // Spans of 1000 and more skip both the exact form and the fit knots.
        if (moderate(h.getAngleLimits())) {
            QEL_NurbsCurve3d_ptr n;
            if (h.createNurbsCurve(n))
                FUZZ_CHECK(n.IsValid() && n->isValid());
            (void)h.getFitKnotVector();
        }
        const HelixFields before(h);
        // Cleared only by an edit that reports failure; the tolerance setter leaves it true.
        bool ok = true;
        switch (in.byte() % 6) {
        case 0: ok = h.trim(range(in, h.getDomain())); break;
        case 1: ok = h.extend(range(in, h.getDomain())); break;
        case 2: ok = h.setDomain(range(in, h.getDomain())); break;
        case 3: ok = h.revert(); break;
        case 4: ok = h.transform(trafo3(in)); break;
        default: h.setParameterSnapTolerance(in.number());
        }
        if (!ok)
            FUZZ_CHECK(before.same(HelixFields(h)));
    }
}

// The curve to be swept. Its values are not filtered, so it may be invalid.
QEL_Curve3d_ptr profile(FuzzInput& in)
{
    QEL_Curve3d_ptr c;
    switch (in.byte() % 4) {
    case 0: c.Create(new QEL_Ellipse3d(point3(in), vector3(in), vector3(in), value(in), value(in))); break;
    case 1: c.Create(new QEL_Helix3d(point3(in), line(in), value(in), value(in), value(in))); break;
    // Leaves the pointer null, so the sweep surfaces are also built without any curve.
    case 2: break;
    default: c.Create(new QEL_NurbsCurve3d(point3(in), point3(in), interval(in)));
    }
    return c;
}

// Covers the rotation side of a sweep: axis, slope, angle limits, and the domain and tolerance
// along the rotation direction. Nothing of the swept curve is recorded.
struct SweepFields {
    // The slope comes from the caller because it is read in a different way for each surface kind;
    // for a revolution it is a constant 0.
    SweepFields(qel_detail::SweptSurface const& s, double slope)
        : o(s.getRotationAxis().getOrigin()), d(s.getRotationAxis().getDirection()), slope(slope),
          limits(s.getAngleLimits()), domain(s.getDomain(s.getRotationDirection())),
          snap(s.getParameterSnapTolerance(s.getRotationDirection())), rotation(s.getRotationDirection())
    {
    }
    bool same(SweepFields const& x) const
    {
        return sameBits(o, x.o) && sameBits(d, x.d) && sameBits(slope, x.slope) && sameBits(limits, x.limits) &&
               sameBits(domain, x.domain) && sameBits(snap, x.snap) && rotation == x.rotation;
    }
    QEL_3dPoint o;
    QEL_3dVector d;
    double slope;
    QEL_Interval limits, domain;
    double snap;
    // Recorded because domain and snap are read along this direction, and a failed swapUV must not
    // have changed it.
    QEL_ParamDirection rotation;
};

// Works for both surface kinds through their common interface; slopeOf supplies the one field that
// differs.
template <class S, class Slope>
void exerciseSweep(FuzzInput& in, S& s, Slope const& slopeOf)
{
    s.enableOutsideEvaluation(static_cast<QEL_ParamDirection>(in.smallInt(-1, 1)), in.byte() % 2);
    for (int step = 0; step < 6 && !in.empty(); ++step) {
        // Read afresh in each round, because a successful swapUV in the round before exchanges the
        // two directions.
        const QEL_ParamDirection rot = s.getRotationDirection();
        const QEL_ParamDirection crv = s.getCurveDirection();
        // a runs along the rotation and c along the curve, whichever of them is u or v at the
        // moment.
        const double a = parameter(in, s.getDomain(rot), s.getParameterSnapTolerance(rot));
        const double c = parameter(in, s.getDomain(crv), s.getParameterSnapTolerance(crv));
        // At most 6, so at most 7 * 8 / 2 = 28 vectors or 84 numbers are written, which fits the
        // 108 of the buffer.
        const std::size_t depth = in.index(7);
        double out[3 * 36];
        // The evaluators take u before v. If the rotation runs along v, the curve parameter has to
        // go first.
        const bool swapped = rot == QEL_PARAM_V;
        if (s.evaluate3d(swapped ? c : a, swapped ? a : c, out, depth, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE))
            for (std::size_t i = 0; i < 3 * (depth + 1) * (depth + 2) / 2; ++i)
                FUZZ_CHECK(std::isfinite(out[i]));
        (void)s.getSurfacePointAt(swapped ? c : a, swapped ? a : c, in.index(5));
        QEL_BoundingBox3d box;
        checkBox<QEL_BoundingBox3d, 3>(s.getBoundingBox(box), box);
        QEL_Curve3d_ptr iso;
        const QEL_ParamDirection isoDir = static_cast<QEL_ParamDirection>(in.smallInt(-1, 1));
        // The parameter must belong to the chosen direction: a for the rotation, otherwise c.
        if (s.createIsoCurve(isoDir, isoDir == rot ? a : c, iso)) {
            // An accepted iso curve must exist, and it is then evaluated at the middle of its
            // domain to show that it can be used.
            FUZZ_CHECK(iso.IsValid());
            (void)iso->getPointAt(iso->getDomain().getMid());
        }
        if (moderate(s.getAngleLimits())) {
            QEL_NurbsSurface3d_ptr n;
            if (s.createNurbsSurface(n))
                FUZZ_CHECK(n.IsValid() && n->isValid());
            (void)s.getFitKnotVector(rot);
        }
        (void)s.isClosed(rot, value(in));
        (void)s.getSeamContinuity(static_cast<QEL_ParamDirection>(in.smallInt(-1, 2)), value(in));
        // The slope is read here and again after the edit, so a failed edit that altered it is
        // noticed.
        const SweepFields before(s, slopeOf(s));
        bool ok = true;
        switch (in.byte() % 9) {
        case 0: ok = s.trim(rot, range(in, s.getDomain(rot))); break;
        case 1: ok = s.extend(rot, range(in, s.getDomain(rot))); break;
        case 2: ok = s.setDomain(rot, range(in, s.getDomain(rot))); break;
        case 3: ok = s.revert(rot); break;
        case 4: ok = s.shiftSeam(rot, value(in), false, 1e-6, value(in)); break;
        case 5: ok = s.transform(trafo3(in)); break;
        // After a successful swap rot and crv are out of date, but nothing below uses them before
        // the next round reads them again.
        case 6: ok = s.swapUV(); break;
        // Trims along the curve. The result is not put in ok, as the snapshot holds no field of
        // the curve to compare.
        case 7: s.trim(crv, range(in, s.getDomain(crv))); break;
        default: s.setParameterSnapTolerance(rot, in.number());
        }
        if (!ok)
            FUZZ_CHECK(before.same(SweepFields(s, slopeOf(s))));
        if (in.byte() % 8 == 0) {
            // A copy is compared under an arbitrary tolerance, so its answer is not checked; the
            // copy is gone again at the end of the block.
            S copy(s);
            (void)copy.isEqual(s, value(in));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // The first byte chooses the kind: plane ellipse, space ellipse, helix, revolution or helix
    // surface. The rest of the input builds and drives it.
    switch (in.byte() % 5) {
    case 0: {
        QEL_Ellipse2d e = in.byte() % 2
                              ? QEL_Ellipse2d(point2(in), vector2(in), vector2(in), interval(in), interval(in))
                              : QEL_Ellipse2d(point2(in), vector2(in), vector2(in), value(in), value(in));
        // Gives evaluate2d the signature that checkCurveEvaluation expects. It refers to e, so it
        // follows the edits made to it.
        const auto eval = [&e](double t, double* out, std::size_t n) {
            return e.evaluate2d(t, out, n, QEL_LIMIT_FROM_BELOW);
        };
        exerciseEllipse<QEL_Ellipse2d, QEL_NurbsCurve2d_ptr, QEL_BoundingBox2d, 2>(in, e, eval, trafo2);
        break;
    }
    case 1: {
        // Begins as a default ellipse and is then assigned from one of four constructions, so the
        // assignment is exercised as well.
        QEL_Ellipse3d e;
        switch (in.byte() % 4) {
        case 0: e = QEL_Ellipse3d(point3(in), vector3(in), vector3(in), interval(in), interval(in)); break;
        case 1: e = QEL_Ellipse3d(point3(in), line(in), value(in), value(in)); break;
        case 2: e = QEL_Ellipse3d(QEL_Plane(point3(in), vector3(in)), value(in), value(in), value(in), value(in)); break;
        default: {
            // Stays null for half of the draws, so the conversion from a plane ellipse must also
            // cope with having none.
            QEL_Ellipse2d_ptr planar;
            if (in.byte() % 2)
                planar.Create(new QEL_Ellipse2d(point2(in), vector2(in), vector2(in), value(in), value(in)));
            e = QEL_Ellipse3d(QEL_Plane(point3(in), vector3(in)), planar);
        }
        }
        // Made after the assignment and bound to e itself, so it sees the ellipse finally chosen
        // and each later edit.
        const auto eval = [&e](double t, double* out, std::size_t n) {
            return e.evaluate3d(t, out, n, QEL_LIMIT_FROM_BELOW);
        };
        exerciseEllipse<QEL_Ellipse3d, QEL_NurbsCurve3d_ptr, QEL_BoundingBox3d, 3>(in, e, eval, trafo3);
        break;
    }
    case 2: {
        // The line may have no direction, so a helix around an invalid axis also goes through the
        // whole run.
        QEL_Helix3d h(point3(in), line(in), value(in), value(in), value(in));
        exerciseHelix(in, h);
        break;
    }
    case 3: {
        const QEL_Curve3d_ptr c = profile(in);
        const QEL_Line3d axis = line(in);
        // One form takes separate intervals and a flag, the other two plain values; both get the
        // same curve and axis.
        QEL_RevolutionSurface s = in.byte() % 2
                                      ? QEL_RevolutionSurface(c, axis, interval(in), interval(in), in.byte() % 2)
                                      : QEL_RevolutionSurface(c, axis, value(in), value(in));
        // A revolution has no slope of its own, so a constant fills the field and compares equal
        // each time.
        exerciseSweep(in, s, [](QEL_RevolutionSurface const&) { return 0.0; });
        break;
    }
    default: {
        const QEL_Curve3d_ptr c = profile(in);
        const QEL_Line3d axis = line(in);
        QEL_HelixSurface s = in.byte() % 2
                                 ? QEL_HelixSurface(c, axis, value(in), interval(in), interval(in), in.byte() % 2)
                                 : QEL_HelixSurface(c, axis, value(in), value(in), value(in));
        // One run in eight replaces the slope by an arbitrary number before the sweep is
        // exercised, so extreme slopes occur even where the constructor was given an ordinary one.
        if (in.byte() % 8 == 0)
            s.setSlope(in.number());
        // Reads the slope from the surface on each call, so a change made by a failed edit would
        // show.
        exerciseSweep(in, s, [](QEL_HelixSurface const& h) { return h.getSlope(); });
    }
    }
    return 0;
}
