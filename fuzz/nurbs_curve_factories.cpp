// NURBS curve factories, shape tests and planar simplification on arbitrary points, angles and
// tolerances: a factory that reports success leaves a valid curve (an arc's points on its circle),
// enclosing circles cover their points, and the shape tests and simplification never break a
// valid curve.
#include "FuzzInput.h"
#include "qel/math/Plane.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/ConstructionUtils.h"

#include <cmath>

namespace {

// Turns the input into one short list of 2D points, checks the enclosing circle on it, and lets
// one of six factories fill a single curve. That curve then goes to exercise whether or not the
// factory succeeded, so the shape tests also meet curves left behind by a refusal. Values come
// from FuzzInput in sequence and earlier ones choose what is read later, so adding or moving a
// read changes what a saved input tests. moderate limits the numeric checks to sizes whose squares
// stay finite: 1e100 squared is 1e200, while 1e200 squared would overflow.
bool moderate(double v) { return std::isfinite(v) && std::fabs(v) < 1e100; }

void exercise(QEL_NurbsCurve2d& c, FuzzInput& in)
{
    // Taken before simplify edits the curve in place; a curve that comes in invalid is only run
    // through the calls, with no promise about its state afterwards.
    const bool valid = c.isValid();
    // Read in its own statement because C++ leaves the order of argument evaluation open, and two
    // reads in one call could swap their values between compilers.
    const double distTol = in.number();
    c.isLinear(distTol, in.number());
    c.isCollapsed(in.number());
    QEL_NurbsCurve3d lifted;
    if (lifted.createPlanarCurve(QEL_Plane(), c)) {
        FUZZ_CHECK(lifted.isValid());
        QEL_Plane mirror;
        lifted.isSymmetric(in.number(), &mirror);
        const double distTol3 = in.number();
        lifted.isLinear(distTol3, in.number());
        lifted.isCollapsed(in.number());
    }
    const double tx = in.number();
    c.simplify(QEL_2dVector(tx, in.number()));
    if (valid)
        FUZZ_CHECK(c.isValid());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    ListOfQEL_2dPoint points;
    const size_t n = in.index(13);
    bool modest = true;
    for (size_t i = 0; i < n; ++i) {
        const double x = in.number();
        const double y = in.number();
        points.Append(QEL_2dPoint(x, y));
        modest = modest && moderate(x) && moderate(y);
    }

    QEL_2dPoint center;
    double radius = 0.0;
    // Covered up to the rounding of the centre's coordinates.
    if (QEL_ConstructionUtils::evalBoundingCircle(points, center, radius) && modest) {
        // The slack grows with the distance from the origin: a centre at (3e6, 4e6) gives about
        // 7e-6. The last term keeps the bound above zero for a zero radius at the origin.
        const double slack = 1e-12 * (std::fabs(center.x) + std::fabs(center.y)) + 1e-290;
        for (size_t i = 0; i < n; ++i)
            FUZZ_CHECK(center.Dist(points[i]) <= radius * (1 + 1e-9) + slack);
    }

    QEL_NurbsCurve2d curve;
    const double lo = in.number();
    const double hi = in.number();
    const QEL_Interval domain(lo, hi);
    const size_t degree = in.index(6);
    bool made = false;
    const int kind = in.byte() % 6;
    switch (kind) {
    case 0: {
        const double cx = in.number();
        const double cy = in.number();
        const QEL_2dPoint c(cx, cy);
        const double r = in.number();
        const double start = in.number();
        const double end = in.number();
        const bool complement = in.byte() % 2;
        made = curve.createArc(c, r, start, end, complement, in.number());
        if (made && moderate(c.x) && moderate(c.y) && r < 1e100 && r > 1e-100) {
            const QEL_Interval d = curve.getDomain();
            // Nine samples, both ends included. With r = 2 and centre (3, 4) the allowed error is
            // 9e-9.
            for (int k = 0; k <= 8; ++k) {
                const QEL_2dPoint p = curve.getPointAt(d.getValueAtBarycentricCoordinate(k / 8.0));
                FUZZ_CHECK(std::fabs(p.Dist(c) - r) <= 1e-9 * (r + std::fabs(c.x) + std::fabs(c.y)));
            }
        }
        break;
    }
    case 1:
        // The count is tested first, so points[0] and points[1] are read only when they exist.
        made = n >= 2 && curve.createLine(points[0], points[1], domain, in.number());
        break;
    case 2: made = curve.createBezierCurve(points, domain); break;
    case 3: made = curve.createClosedUniformCurve(degree, points, domain, in.number()); break;
    case 4: made = curve.createCyclicUniformCurve(degree, points, domain, in.number()); break;
    default:
        made = in.byte() % 2 ? curve.createPiecewiseBezierCurve(degree, points)
                             : curve.createPiecewiseBezierCurve(degree, points, domain);
        break;
    }
    if (made)
        FUZZ_CHECK(curve.isValid());
    // The factories of point lists take set, finite points only; the constructor refuses points
    // that are not finite and leaves no curve then.
    bool finite = true, set = true;
    for (size_t i = 0; i < n; ++i) {
        finite = finite && std::isfinite(points[i].x) && std::isfinite(points[i].y);
        set = set && points[i].x != QEL_UNSET && points[i].y != QEL_UNSET;
    }
    // Kinds 0 and 1 are left out: the arc ignores the list and the line uses just its first two
    // points, so a NaN further on does not matter to them.
    if (made && kind >= 2)
        FUZZ_CHECK(finite && set);
    if (n >= 2) {
        const QEL_NurbsCurve2d built(QEL_KnotVector(1, n, QEL_Interval(0, 1), true), &points, nullptr);
        FUZZ_CHECK(built.isValid() == finite);
    }
    exercise(curve, in);
    return 0;
}
