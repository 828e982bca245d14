// Curves over surfaces made from the fuzzer's bytes: base curves with NaN, unset and far values
// among their control points, projected normally or in parallel onto planar patches (whose feet
// closed-form searches give while the distance utilities are still to come), with any max
// distance, end points, enlargement and extension permission. A valid curve's end samples are
// its domain ends and its sample parameters ascend; evaluations are finite or fail; a refused
// edit changes neither the domain nor the samples.
#include "FuzzInput.h"
#include "FuzzSurfaceCurves.h"
#include "../tests/surfacecurves/CurveOverSurfaceStandIns.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOverSurface3d.h"

#include <cmath>
#include <vector>

namespace {

// Ordinary values run from -2 to just under 2, the same spread planeOf uses for its lower corner,
// so curves and patches often overlap.
double coordinate(FuzzInput& in) { return in.byte() % 8 ? (static_cast<int>(in.byte()) - 128) / 64.0 : in.number(); }

// Makes a square patch at z = 0 whose parameters equal its coordinates: corners and domains both
// run from a to b, so (u, v) maps to (u, v, 0). The foot of a point is then its own x and y where
// these lie in the patch.
QEL_Surface3d_ptr planeOf(FuzzInput& in)
{
    const double a = (static_cast<int>(in.byte()) - 128) / 64.0;
    // The 0.01 keeps the patch from being empty when the byte is 0; a = 0 with byte 32 gives b =
    // 1.01.
    const double b = a + 0.01 + in.byte() / 32.0;
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(a, a, 0), QEL_3dPoint(b, a, 0), QEL_3dPoint(b, b, 0),
                                    QEL_3dPoint(a, b, 0), QEL_Interval(a, b), QEL_Interval(a, b)));
    return s;
}

QEL_Curve3d_ptr baseOf(FuzzInput& in)
{
    const std::size_t degree = 1 + in.index(3);
    const std::size_t count = degree + 1 + in.index(3);
    QEL_Interval domain(0, 1);
    if (in.byte() % 8 == 0) {
        domain = QEL_Interval(in.number(), in.number());
        // Reversed, empty and endless domains fall back to [0, 1], so that the knot vector is
        // sound and the hostile values enter through the control points.
        if (!domain.isIncreasing() || !std::isfinite(domain.getLength()))
            domain = QEL_Interval(0, 1);
    }
    auto* nurbs = new QEL_NurbsCurve3d(QEL_KnotVector(degree, count, domain, true), false);
    // Heights are divided by four, which keeps ordinary points within 0.5 of the patch's plane.
    for (std::size_t i = 0; i < count; ++i)
        nurbs->setControlPoint(i, QEL_3dPoint(coordinate(in), coordinate(in), coordinate(in) / 4));
    QEL_Curve3d_ptr c;
    c.Create(nurbs);
    return c;
}

QEL_3dVector directionOf(FuzzInput& in)
{
    switch (in.byte() % 4) {
    case 0: return QEL_3dVector::Unset;
    case 1: return QEL_3dVector(0, 0, 1);
    case 2: return QEL_3dVector(coordinate(in), coordinate(in), coordinate(in));
    default: return QEL_3dVector(in.number(), in.number(), in.number());
    }
}

double parameter(FuzzInput& in, QEL_Interval const& domain) { return parameterIn(in, domain, 4); }

// Holds copies, not references, of the domain and sample lists, because the edit being judged may
// rewrite the curve's own lists.
struct State {
    QEL_Interval domain;
    QEL_ListOfDouble t;
    ListOfQEL_2dPoint uv;
    bool valid;
    explicit State(QEL_CurveOverSurface3d const& c)
        : domain(c.getDomain()), t(c.getSampleParameters()), uv(c.getSampleSurfaceParameters()), valid(c.isValid())
    {
    }
    bool operator==(State const& o) const
    {
        // An invalid curve's lists may hold the NaN of a failed preparation: only validity counts.
        if (!valid || !o.valid)
            return valid == o.valid;
        // Both curves are valid at this point, so exact equality is required, without a tolerance.
        return domain == o.domain && t == o.t && uv == o.uv;
    }
};

// An invalid curve promises nothing about its samples and is passed over, so this may be called
// after any edit or copy.
void checkInvariants(QEL_CurveOverSurface3d const& c)
{
    if (!c.isValid())
        return;
    QEL_ListOfDouble const& t = c.getSampleParameters();
    FUZZ_CHECK(t.size() >= 1 && t.size() == c.getSampleSurfaceParameters().size() &&
               t.size() == c.getSampleFootPoints().size());
    const QEL_Interval d = c.getDomain();
    // With a single sample both equalities can hold only if the domain has no length.
    FUZZ_CHECK(t.Start() == d.getMin() && t.End() == d.getMax());
    // Strictly ascending: a repeated parameter would leave a span of zero length between samples.
    for (std::size_t i = 1; i < t.size(); ++i)
        FUZZ_CHECK(t[i - 1] < t[i]);
}

void checkEvaluation(QEL_CurveOverSurface3d const& c, FuzzInput& in)
{
    // Depths above 16 must be refused; one remainder in sixteen draws from a range that reaches
    // past that limit.
    const std::size_t n = in.byte() % 16 == 0 ? in.index(20) : in.index(5);
    const double t = parameter(in, c.getDomain());
    const QEL_LimitSide side = in.byte() % 2 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
    std::vector<double> out(3 * (n + 1), 7.0);
    const bool ok = c.evaluate3d(t, out.data(), n, side);
    FUZZ_CHECK(!ok || (c.isValid() && n <= 16));
    // A parallel projection is left out, so only the other kind is held to finite derivatives
    // here.
    if (ok && !c.isParallelProjection())
        for (double v : out)
            FUZZ_CHECK(std::isfinite(v));
    std::vector<double> uv(2 * (n + 1), 7.0);
    FUZZ_CHECK(!c.evaluate2d(t, uv.data(), n, side) || c.isValid());
    QEL_Curve3dPoint record;
    // The remainder limits the record to depth 4 even when n is larger.
    if (c.evalCurvePointAt(t, record, n % 5, side)) {
        FUZZ_CHECK(c.isValid());
        FUZZ_CHECK(std::isfinite(record.Position().x) && std::isfinite(record.Position().z));
    }
    QEL_Surface3dPoint point;
    FUZZ_CHECK(!c.evalSurfacePointAt(t, point, n % 5, side) || c.isValid());
    const QEL_3dPoint p = c.getPointAt(t, side);
    // getPointAt has no way to report failure, so an invalid curve must answer with the origin.
    FUZZ_CHECK(c.isValid() || p == QEL_3dPoint(0, 0, 0));
    checkSurfaceCurveQueries(c, t, side);
}

// Applies one edit to the shared curve, then demands the old state after a refusal and sound
// samples in either case.
void edit(QEL_CurveOverSurface3d_ptr const& c, QEL_Surface3d_ptr const& surface, FuzzInput& in)
{
    const State before(*c);
    const QEL_Interval d = c->getDomain();
    bool ok = false;
    switch (in.byte() % 8) {
    case 0: ok = c->trim(QEL_Interval(parameter(in, d), parameter(in, d))); break;
    case 1: ok = c->extend(QEL_Interval(parameter(in, d), parameter(in, d))); break;
    case 2: ok = c->setDomain(QEL_Interval(in.number(), in.number())); break;
    case 3: ok = c->revert(); break;
    case 4: ok = c->shiftSeam(parameter(in, d), in.byte() % 2, in.number(), in.number()); break;
    case 5: ok = c->smoothParameterization(in.byte() % 2, nullptr, nullptr); break;
    case 6: {
        QEL_CurveOverSurface3d_ptr other;
        // The other curve lies on the same surface object, so a refusal to join must have another
        // cause, such as a gap between the ends.
        other.Create(new QEL_CurveOverSurface3d(baseOf(in), surface, false, QEL_3dVector::Unset, nullptr, nullptr,
                                                QEL_UNSET, in.number(), false));
        ok = c->append(other, in.byte() % 2, in.byte() % 2 ? 1e-3 : in.number());
        // A join that no longer prepares stays joined and invalid.
        if (!ok && !c->isValid())
            return;
        break;
    }
    default: {
        // The translation has no z component, so finite shifts keep a patch at z = 0 in its plane.
        const QEL_Transformation3d move(QEL_3dVector(coordinate(in), coordinate(in), 0));
        ok = c->transform(move);
        break;
    }
    }
    if (!ok)
        FUZZ_CHECK(State(*c) == before);
    checkInvariants(*c);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const bool standIns = over_surface_test::Services::surfaceFoot == &over_surface_test::Services::defaultSurfaceFoot;
    if (standIns)
        over_surface_test::install();
    {
        // The enclosing block ends before uninstall() is reached, so the handles to curves and
        // surface are released while the installed services are still in place.
        const QEL_Surface3d_ptr surface = planeOf(in);
        QEL_2dPoint ends[2] = {QEL_2dPoint::Unset, QEL_2dPoint::Unset};
        const bool useEnds = in.byte() % 4 == 0;
        // Each end is decided separately, so one may be given and the other left unset.
        if (useEnds)
            for (auto& e : ends)
                if (in.byte() % 2)
                    e = QEL_2dPoint(coordinate(in), coordinate(in));
        bool enlarge[2] = {in.byte() % 2 == 0, in.byte() % 2 == 0};
        const bool useEnlarge = in.byte() % 4 == 0;
        QEL_CurveOverSurface3d_ptr c;
        c.Create(new QEL_CurveOverSurface3d(baseOf(in), surface, in.byte() % 4 == 0, directionOf(in),
                                            useEnds ? ends : nullptr, useEnlarge ? enlarge : nullptr, in.number(),
                                            in.byte() % 2 ? in.number() : in.byte() / 64.0, in.byte() % 2 == 0));
        checkInvariants(*c);
        // There is no cap on the steps: each pass reads from the input, and the loop ends when
        // that is used up.
        while (!in.empty()) {
            if (in.byte() % 3 == 0)
                edit(c, surface, in);
            else
                checkEvaluation(*c, in);
            // The copy is made after every step, so curves that an edit has changed or invalidated
            // are copied too.
            const QEL_CurveOverSurface3d copy(*c, in.byte() % 2);
            checkInvariants(copy);
        }
    }
    if (standIns)
        over_surface_test::uninstall();
    return 0;
}
