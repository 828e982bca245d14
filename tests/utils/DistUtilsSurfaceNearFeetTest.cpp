#include "qel/utils/DistUtils.h"

#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

// Local surface feet from starts near them, where the search ends on steps short enough to be
// taken without evaluating second derivatives or the last point: the foot of a point offset from
// the surface along its normal is the offset's base, and the foot lies on the surface at its
// parameters, also where those parameters lie within the evaluator's snap tolerance of a knot or
// where the steps cross a knot at which the surface is only continuous of order 1.

namespace {

using DU = QEL_DistUtils;

// A wavy bicubic over [0, 1] x [0, 1] with a simple inner knot at u = 0.3 and a double one (a
// crease of order 1) at u = 0.55, uniform in v; rational with uneven weights when asked.
QEL_Surface3d_ptr wavySurface(bool rational)
{
    // The stored knots: the clamped ends three times.
    QEL_ListOfDouble knots;
    for (double k : {0.0, 0.0, 0.0, 0.3, 0.55, 0.55, 1.0, 1.0, 1.0})
        knots.Append(k);
    const size_t nu = 7, nv = 7;
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, knots), QEL_KnotVector(3, nv, QEL_Interval(0, 1), true),
                                    rational));
    EXPECT_EQ(s->getControlPointCount(QEL_PARAM_U), nu);
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j) {
            const double x = static_cast<double>(i), y = static_cast<double>(j);
            s->setControlPoint(i, j,
                               QEL_3dPoint(x, y + 0.2 * std::sin(x), 0.8 * std::sin(1.1 * x) * std::cos(0.7 * y)));
            if (rational)
                s->setControlWeight(i, j, 1.0 + 0.3 * std::sin(x + 2.0 * y));
        }
    return QEL_Surface3d_ptr(s);
}

// The parameters of the offset bases: inside spans, on knots, within the snap tolerance of a knot
// and a few tolerances beside one.
std::vector<double> baseParameters(double tol)
{
    return {0.13,         0.3,          0.3 + 0.5 * tol, 0.3 - 0.9 * tol, 0.3 + 1.1 * tol, 0.3 - 3.0 * tol, 0.42,
            0.55,         0.55 - 0.5 * tol, 0.55 + 0.9 * tol, 0.55 - 1.1 * tol, 0.55 + 1.5 * tol, 0.55 + 3.0 * tol,
            0.55 - 1e-4, 0.81};
}

// The local form for the point offset by h along the unit normal at (u0, v0), from the start
// (u0 + du, v0 + dv) in ranges of 0.05 around the base: the base is the foot, at distance |h|.
void expectBaseIsFoot(QEL_Surface3d_ptr const& s, double u0, double v0, double h, double du, double dv,
                      std::string const& at)
{
    QEL_3dPoint base;
    QEL_3dVector su, sv;
    ASSERT_TRUE(s->evalDeriv1At(u0, v0, base, su, sv)) << at;
    QEL_3dVector n = CrossProduct(su, sv);
    n.normalize();
    const QEL_3dPoint p = base + n * h;
    QEL_Interval U(std::max(0.0, u0 - 0.05), std::min(1.0, u0 + 0.05));
    QEL_Interval V(std::max(0.0, v0 - 0.05), std::min(1.0, v0 + 0.05));
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    double d = 0.0;
    DU::closestPoint(p, s, QEL_2dPoint(u0 + du, v0 + dv), U, V, foot, &uv, &d, nullptr);
    ASSERT_NE(uv, QEL_2dPoint::Unset) << at;
    EXPECT_LE(foot.Dist(base), 1e-11) << at;
    // A point on the surface ends a rounding step of the scene away (about 1e-13 here).
    EXPECT_NEAR(d, std::fabs(h), 1e-12) << at;
    // On the surface at its own parameters, as the evaluator gives them.
    EXPECT_LE(foot.Dist(s->getPointAt(uv[0], uv[1])), 1e-13) << at;
}

// Offsets on both sides, within the curvature radii (farther out the distance turns flat along
// the surface and the foot is no longer sharp), from starts at several distances from the base
// along u, along v and across.
TEST(DistNearFeet, NormalOffsetsHaveTheirBaseAsFoot)
{
    for (bool rational : {false, true}) {
        const QEL_Surface3d_ptr s = wavySurface(rational);
        const double tol = s->getParameterSnapTolerance(QEL_PARAM_U);
        for (double u0 : baseParameters(tol))
            for (double v0 : {0.27, 0.5 + 0.5 * tol, 0.64})
                for (double h : {0.4, 0.2, -0.2, -0.4, 1e-3, 0.0})
                    for (double step : {3e-2, 1e-2, 1e-3, 2e-5, 1e-7, -2.0 * tol}) {
                        std::ostringstream where;
                        where.precision(17);
                        where << "rational " << rational << " base " << u0 << " " << v0 << " offset " << h
                              << " start step " << step;
                        expectBaseIsFoot(s, u0, v0, h, step, 0.0, where.str() + " along u");
                        expectBaseIsFoot(s, u0, v0, h, 0.0, step, where.str() + " along v");
                        expectBaseIsFoot(s, u0, v0, h, step, -step, where.str() + " across");
                    }
    }
}

} // namespace
