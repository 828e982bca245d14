#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ApproxTestSurfaces.h"
#include "qel/geometry/Deviation.h"
#include "qel/fitting/ApproxUtils.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/SurfaceAlignOperator.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"
#include "qel/utils/DistUtils.h"

using approx_test::controlNet;
using approx_test::surfaceGap;
using approx_test::wavySurface;

namespace {

QEL_KnotVector clamped(size_t degree, std::vector<double> const& breaks)
{
    QEL_ListOfDouble knots(breaks.size());
    for (double k : breaks)
        knots.Append(k);
    return QEL_KnotVector(degree, knots, false);
}

QEL_NurbsSurface3d_ptr copyOf(QEL_NurbsSurface3d_ptr const& s)
{
    QEL_NurbsSurface3d_ptr c;
    c.Create(new QEL_NurbsSurface3d(*s));
    return c;
}

// A bicubic neighbour over [0, 1]^2 lying in y <= shift whose side v = 1 runs along y = shift,
// and a patch beyond it in y >= 0.4 whose side 0 is to meet the neighbour along that side.
struct Neighbour {
    QEL_NurbsSurface3d_ptr neighbour;
    QEL_NurbsSurface3d_ptr patch;

    explicit Neighbour(double shift = 0.0, std::vector<double> const& breaks = {0.0, 1.0}, double shear = 0.1,
                       std::vector<double> const& neighbourBreaks = {}, double width = 3.0)
    {
        const QEL_KnotVector ku = clamped(3, breaks), kv = clamped(3, {0.0, 1.0});
        const QEL_KnotVector kn = neighbourBreaks.empty() ? ku : clamped(3, neighbourBreaks);
        const size_t nu = ku.getControlPointCount(), mu = kn.getControlPointCount();
        MatrixOfQEL_3dPoint other(mu, 4), net(nu, 4);
        for (size_t j = 0; j < 4; ++j) {
            const double y = static_cast<double>(j);
            for (size_t i = 0; i < mu; ++i) {
                const double x = 3.0 * kn.getGrevilleAbscissa(i);
                other(i, j) = QEL_3dPoint(x + shear * y * y, y - 3.0 + shift, 0.2 * std::sin(x + y) + 0.05 * x * y);
            }
            for (size_t i = 0; i < nu; ++i) {
                const double x = width * ku.getGrevilleAbscissa(i);
                net(i, j) = QEL_3dPoint(x, 0.4 + 0.5 * y, 0.3 - 0.1 * x + 0.2 * y);
            }
        }
        neighbour.Create(new QEL_NurbsSurface3d(kn, kv, &other, nullptr));
        patch.Create(new QEL_NurbsSurface3d(ku, kv, &net, nullptr));
    }

    // The operator set to align the patch's side 0 to the neighbour with the continuity.
    void aim(QEL_SurfaceAlignOperator& op, int continuity, bool reversed = false) const
    {
        op.setInputSurface(QEL_Surface3d_ptr(patch));
        op.setInputStrip(QEL_SIDE_V_MIN, strip(reversed));
        op.setContinuity(QEL_SIDE_V_MIN, continuity);
    }

    QEL_Strip_ptr strip(bool reversed) const
    {
        QEL_NurbsCurve2d_ptr line;
        line.Create(reversed ? new QEL_NurbsCurve2d(QEL_2dPoint(1, 1), QEL_2dPoint(0, 1), QEL_Interval(0, 1))
                             : new QEL_NurbsCurve2d(QEL_2dPoint(0, 1), QEL_2dPoint(1, 1), QEL_Interval(0, 1)));
        QEL_CurveOnSurface3d_ptr curve;
        curve.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(line), QEL_Surface3d_ptr(neighbour),
                                              QEL_2dVector::Unset, false));
        QEL_Strip_ptr s;
        s.Create(new QEL_SurfaceCurveStrip(QEL_SurfaceCurve_ptr(curve)));
        return s;
    }
};

// The worst measure of the order between the result's side 0 and the neighbour's side v = 1.
double worstDeviation(QEL_Surface3d_ptr const& result, QEL_NurbsSurface3d_ptr const& neighbour, int order)
{
    double worst = 0.0;
    for (int k = 0; k <= 20; ++k) {
        const double u = k / 20.0;
        const QEL_Surface3dPoint a = result->getSurfacePointAt(u, 0.0, 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
        const QEL_Surface3dPoint b = neighbour->getSurfacePointAt(u, 1.0, 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
        const double d = order == 0   ? QEL_Deviation::G0(a, b)
                         : order == 1 ? QEL_Deviation::G1(a, b)
                                      : QEL_Deviation::G2(a, b, a.Derivative(1, 0));
        worst = std::fmax(worst, d == QEL_UNSET ? 1e300 : d);
    }
    return worst;
}

} // namespace

TEST(SurfaceAlignOperator, SettersClampIgnoreAndReplaceTargets)
{
    QEL_SurfaceAlignOperator op;
    op.setContinuity(QEL_SIDE_V_MIN, 7);
    op.setContinuity(QEL_SIDE_U_MAX, -5);
    EXPECT_EQ(op.getContinuity(QEL_SIDE_V_MIN), 4);
    EXPECT_EQ(op.getContinuity(QEL_SIDE_U_MAX), -5);

    op.setCorrelationType(QEL_SIDE_V_MIN, QEL_ApproxUtils::ArcLengthFlexureMixture, 0.3);
    EXPECT_EQ(op.getCorrelationType(QEL_SIDE_V_MIN), QEL_ApproxUtils::ArcLengthFlexureMixture);
    EXPECT_EQ(op.getCorrelationParameter(QEL_SIDE_V_MIN), 0.3);
    for (int bad : {3, 4, 8, 9, -1}) {
        op.setCorrelationType(QEL_SIDE_V_MIN, static_cast<QEL_ApproxUtils::DiscretisationMethod>(bad), 0.9);
        EXPECT_EQ(op.getCorrelationType(QEL_SIDE_V_MIN), QEL_ApproxUtils::ArcLengthFlexureMixture) << bad;
        EXPECT_EQ(op.getCorrelationParameter(QEL_SIDE_V_MIN), 0.3) << bad;
    }

    const Neighbour n;
    op.setInputStrip(QEL_SIDE_V_MAX, n.strip(false));
    op.setInputPlane(QEL_SIDE_V_MAX, QEL_Plane(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1)));
    EXPECT_FALSE(op.getStrip(QEL_SIDE_V_MAX).IsValid());
    EXPECT_NE(op.getPlane(QEL_SIDE_V_MAX), nullptr);
    op.setInputStrip(QEL_SIDE_V_MAX, n.strip(false));
    EXPECT_TRUE(op.getStrip(QEL_SIDE_V_MAX).IsValid());
    EXPECT_EQ(op.getPlane(QEL_SIDE_V_MAX), nullptr);

    op.setPositionAlignment(QEL_SIDE_NONE, false);
    op.setSmoothFactor(QEL_SIDE_NONE, 0.25);
    for (int s = 0; s < 4; ++s) {
        EXPECT_FALSE(op.getPositionAlignment(static_cast<QEL_SurfaceSide>(s)));
        EXPECT_EQ(op.getSmoothFactor(static_cast<QEL_SurfaceSide>(s)), 0.25);
    }
    // Out-of-range sides change nothing and read as nothing.
    op.setContinuity(static_cast<QEL_SurfaceSide>(9), 2);
    op.setInputStrip(static_cast<QEL_SurfaceSide>(-3), n.strip(false));
    EXPECT_EQ(op.getContinuity(static_cast<QEL_SurfaceSide>(9)), -1);
}

TEST(SurfaceAlignOperator, WithoutTargetTheResultCopiesTheInput)
{
    const QEL_NurbsSurface3d_ptr input = wavySurface(clamped(3, {0, 0.5, 1}), clamped(6, {0, 1}));
    const MatrixOfQEL_3dPoint before = controlNet(QEL_Surface3d_ptr(input));
    QEL_SurfaceAlignOperator op;
    EXPECT_FALSE(op.run());
    EXPECT_FALSE(op.getResult().IsValid());
    op.setInputSurface(QEL_Surface3d_ptr(input));
    ASSERT_TRUE(op.run());
    ASSERT_TRUE(op.getResult().IsValid());
    EXPECT_NE(op.getResult().DataPtr(), input.DataPtr());
    const MatrixOfQEL_3dPoint after = controlNet(op.getResult());
    ASSERT_EQ(after.rowCount(), before.rowCount());
    ASSERT_EQ(after.columnCount(), before.columnCount());
    for (size_t i = 0; i < after.rowCount(); ++i)
        for (size_t j = 0; j < after.columnCount(); ++j)
            EXPECT_EQ(after(i, j), before(i, j));
    // Degree 3 along sides 0 and 2, degree 6 along sides 1 and 3.
    EXPECT_EQ(op.getSmoothFactor(QEL_SIDE_V_MIN), 0.0);
    EXPECT_EQ(op.getSmoothFactor(QEL_SIDE_V_MAX), 0.0);
    EXPECT_EQ(op.getSmoothFactor(QEL_SIDE_U_MAX), 0.02);
    EXPECT_EQ(op.getSmoothFactor(QEL_SIDE_U_MIN), 0.02);

    // A surface that is not NURBS is refused and the earlier result stays.
    const QEL_Surface3d_ptr earlier = op.getResult();
    op.setInputSurface(approx_test::cylinderSurface());
    EXPECT_FALSE(op.run());
    EXPECT_EQ(op.getResult().DataPtr(), earlier.DataPtr());
    op.setInputSurface(QEL_Surface3d_ptr());
    EXPECT_FALSE(op.run());
    EXPECT_EQ(op.getResult().DataPtr(), earlier.DataPtr());
}

TEST(SurfaceAlignOperator, PlaneSideLiesOnThePlaneAndLeavesItAlongTheNormal)
{
    const QEL_NurbsSurface3d_ptr input = wavySurface(clamped(3, {0, 0.5, 1}), clamped(3, {0, 1}));
    QEL_SurfaceAlignOperator op;
    op.setInputSurface(QEL_Surface3d_ptr(input));
    op.setInputPlane(QEL_SIDE_V_MIN, QEL_Plane(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1)));
    op.setContinuity(QEL_SIDE_V_MIN, 1);
    ASSERT_TRUE(op.run());
    const MatrixOfQEL_3dPoint net = controlNet(op.getResult());
    ASSERT_GE(net.columnCount(), 2u);
    for (size_t i = 0; i < net.rowCount(); ++i) {
        EXPECT_NEAR(net(i, 0).z, 0.0, 1e-12) << i;
        const QEL_3dVector d = net(i, 1) - net(i, 0);
        EXPECT_NEAR(d.x, 0.0, 1e-12) << i;
        EXPECT_NEAR(d.y, 0.0, 1e-12) << i;
    }
}

TEST(SurfaceAlignOperator, DegreeAdaptationGivesEnoughDegreeAndRows)
{
    // c1 = c3 = 2 across u on one bicubic span: 2 + 2 + 2 - 4 = 2 rows more, degree 5.
    const QEL_NurbsSurface3d_ptr input = wavySurface(clamped(3, {0, 1}), clamped(3, {0, 0.5, 1}));
    const QEL_NurbsSurface3d_ptr original = copyOf(input);
    QEL_SurfaceAlignOperator op;
    op.setInputSurface(QEL_Surface3d_ptr(input));
    op.setContinuity(QEL_SIDE_U_MAX, 2);
    op.setContinuity(QEL_SIDE_U_MIN, 2);
    op.setAdaptDegree(QEL_PARAM_U, true);
    ASSERT_TRUE(op.run());
    const QEL_NurbsSurface3d_ptr result(op.getResult());
    EXPECT_EQ(result->getDegree(QEL_PARAM_U), 5u);
    EXPECT_EQ(result->getDegree(QEL_PARAM_V), 3u);
    // Without targets nothing moves: the raise keeps the shape.
    EXPECT_LT(surfaceGap(QEL_Surface3d_ptr(original), op.getResult()), 1e-9);

    // The same continuities without adapt degree keep the degree.
    QEL_SurfaceAlignOperator keep;
    keep.setInputSurface(QEL_Surface3d_ptr(copyOf(original)));
    keep.setContinuity(QEL_SIDE_U_MAX, 2);
    keep.setContinuity(QEL_SIDE_U_MIN, 2);
    ASSERT_TRUE(keep.run());
    EXPECT_EQ(QEL_NurbsSurface3d_ptr(keep.getResult())->getDegree(QEL_PARAM_U), 3u);
}

TEST(SurfaceAlignOperator, OwnBoundaryUnderBlendKeepsTheSurface)
{
    const QEL_NurbsSurface3d_ptr input = wavySurface(clamped(3, {0, 0.5, 1}), clamped(3, {0, 0.5, 1}));
    const QEL_NurbsSurface3d_ptr original = copyOf(input);
    QEL_SurfaceAlignOperator op;
    op.setInputSurface(QEL_Surface3d_ptr(input));
    op.setBlendFactor(0.5);
    op.setContinuity(QEL_SIDE_V_MIN, 0);
    ASSERT_TRUE(op.run());
    EXPECT_TRUE(op.getStrip(QEL_SIDE_V_MIN).IsValid());
    EXPECT_FALSE(op.getStrip(QEL_SIDE_V_MAX).IsValid());
    EXPECT_LT(surfaceGap(QEL_Surface3d_ptr(original), op.getResult()), 1e-9);
}

// The side meets the neighbour with the continuity whichever way the strip runs.
TEST(SurfaceAlignOperator, StripSideMeetsTheNeighbourUpToTheContinuity)
{
    struct Case {
        const char* name;
        bool reversed;
        int continuity;
    };
    for (Case const& c : {Case{"G2", false, 2}, Case{"G2, strip against the side", true, 2},
                          Case{"G1", false, 1}, Case{"G0, strip against the side", true, 0}}) {
        const Neighbour n;
        QEL_SurfaceAlignOperator op;
        n.aim(op, c.continuity, c.reversed);
        op.setFormulaDepth(QEL_SIDE_V_MIN, c.continuity);
        ASSERT_TRUE(op.run()) << c.name;
        for (int order = 0; order <= c.continuity; ++order)
            EXPECT_LT(worstDeviation(op.getResult(), n.neighbour, order), 1e-6) << c.name << " G" << order;
        if (c.continuity == 0) {
            EXPECT_GT(worstDeviation(op.getResult(), n.neighbour, 1), 1e-3) << c.name;
        }
    }
}

// A projection that lands farther than the limit falls back to the arc-length correlation.
TEST(SurfaceAlignOperator, FarProjectionFallsBackToArcLength)
{
    const auto alignWith = [](QEL_ApproxUtils::DiscretisationMethod type, Neighbour const& n) {
        QEL_SurfaceAlignOperator op;
        op.setInputSurface(QEL_Surface3d_ptr(copyOf(n.patch)));
        op.setInputStrip(QEL_SIDE_V_MIN, n.strip(false));
        op.setContinuity(QEL_SIDE_V_MIN, 1);
        op.setFormulaDepth(QEL_SIDE_V_MIN, 1);
        op.setParameterAdoption(QEL_SIDE_V_MIN, false);
        op.setCorrelationType(QEL_SIDE_V_MIN, type, QEL_UNSET);
        EXPECT_TRUE(op.run());
        return controlNet(op.getResult());
    };
    const Neighbour far(-2.0, {0.0, 0.3, 0.6, 1.0});
    const MatrixOfQEL_3dPoint projected = alignWith(QEL_ApproxUtils::KeepParameters, far);
    const MatrixOfQEL_3dPoint arcLength = alignWith(QEL_ApproxUtils::RelativeArcLength, far);
    ASSERT_EQ(projected.rowCount(), arcLength.rowCount());
    for (size_t i = 0; i < projected.rowCount(); ++i)
        for (size_t j = 0; j < projected.columnCount(); ++j)
            EXPECT_LT(projected(i, j).Dist(arcLength(i, j)), 1e-12) << i << "," << j;
    // Close by, the projection stands: the side differs from the arc-length one and still follows
    // the neighbour's side (a fit: the knot vectors differ).
    const Neighbour near(0.35, {0.0, 0.3, 0.6, 1.0}, 0.0, {0.0, 0.5, 1.0});
    const MatrixOfQEL_3dPoint onStrip = alignWith(QEL_ApproxUtils::KeepParameters, near);
    const MatrixOfQEL_3dPoint byLength = alignWith(QEL_ApproxUtils::RelativeArcLength, near);
    double apart = 0.0;
    for (size_t i = 0; i < onStrip.rowCount(); ++i)
        apart = std::fmax(apart, onStrip(i, 1).Dist(byLength(i, 1)));
    EXPECT_GT(apart, 1e-4);
    for (int k = 0; k <= 20; ++k) {
        QEL_NurbsSurface3d side(*near.patch);
        side.setControlPoints(onStrip);
        const QEL_3dPoint p = side.getPointAt(k / 20.0, 0.0);
        QEL_3dPoint foot;
        double dist = 1.0;
        QEL_DistUtils::closestPoint(p, QEL_Curve3d_ptr(near.strip(false)), foot, nullptr, &dist, nullptr);
        EXPECT_LT(dist, 1e-3) << k;
    }
}

// A side covering about half of its strip follows the piece between the projections of its corners when
// partial (the strip is trimmed to it), the whole strip otherwise.
TEST(SurfaceAlignOperator, PartialSideFollowsThePieceBetweenItsCorners)
{
    for (bool partial : {true, false}) {
        const Neighbour n(0.0, {0.0, 1.0}, 0.0, {}, 1.5);
        const QEL_NurbsSurface3d_ptr neighbour = copyOf(n.neighbour);
        QEL_SurfaceAlignOperator op;
        n.aim(op, 0);
        op.setPartial(QEL_SIDE_V_MIN, partial);
        // The piece ends where the side's corners project onto the strip (the start is the
        // strip's start by construction).
        double share = 1.0;
        if (partial) {
            QEL_3dPoint foot;
            QEL_DistUtils::closestPoint(n.patch->getPointAt(1.0, 0.0), QEL_Curve3d_ptr(n.strip(false)), foot, &share,
                                        nullptr, nullptr);
            ASSERT_GT(share, 0.4);
            ASSERT_LT(share, 0.6);
        }
        ASSERT_TRUE(op.run());
        for (int k = 0; k <= 10; ++k) {
            const double u = k / 10.0;
            EXPECT_LT(op.getResult()->getPointAt(u, 0.0).Dist(neighbour->getPointAt(share * u, 1.0)), 1e-9)
                << partial << " " << u;
        }
        const QEL_Interval domain = op.getStrip(QEL_SIDE_V_MIN)->getDomain();
        EXPECT_NEAR(domain.getMin(), 0.0, 1e-12) << partial;
        EXPECT_NEAR(domain.getMax(), share, 1e-12) << partial;
        // A second run starts from the trimmed strip and the worked surface and finds the same.
        const QEL_Surface3d_ptr first = op.getResult();
        ASSERT_TRUE(op.run());
        EXPECT_NE(op.getResult().DataPtr(), first.DataPtr());
        EXPECT_LT(surfaceGap(first, op.getResult()), 1e-9) << partial;
    }
}

// Stretching moves the projected ends onto the piece's ends; only the k values next to an end
// follow it when 2k is below the count, all inner values otherwise (also for a count whose double
// does not fit).
TEST(SurfaceAlignOperator, StretchCountPutsTheEndsOnThePiece)
{
    for (size_t stretch : {size_t(0), size_t(1), size_t(2), size_t(3), static_cast<size_t>(-1)}) {
        const Neighbour n(0.35, {0.0, 0.3, 0.6, 1.0}, 0.0, {0.0, 0.5, 1.0});
        const QEL_NurbsSurface3d_ptr neighbour = copyOf(n.neighbour);
        QEL_SurfaceAlignOperator op;
        n.aim(op, 0);
        op.setParameterAdoption(QEL_SIDE_V_MIN, false);
        op.setStretchCount(stretch);
        ASSERT_TRUE(op.run());
        // The corners land on the strip's ends; the side stays near the strip (a fit on other knots).
        EXPECT_LT(op.getResult()->getPointAt(0.0, 0.0).Dist(neighbour->getPointAt(0.0, 1.0)), 1e-9) << stretch;
        EXPECT_LT(op.getResult()->getPointAt(1.0, 0.0).Dist(neighbour->getPointAt(1.0, 1.0)), 1e-9) << stretch;
        for (int k = 0; k <= 10; ++k) {
            QEL_3dPoint foot;
            double dist = 1.0;
            QEL_DistUtils::closestPoint(op.getResult()->getPointAt(k / 10.0, 0.0), QEL_Curve3d_ptr(n.strip(false)),
                                        foot, nullptr, &dist, nullptr);
            EXPECT_LT(dist, 5e-3) << stretch << " " << k;
        }
    }
}

// Limit points pick the piece of a partial side, and their order its direction.
TEST(SurfaceAlignOperator, LimitsPickThePieceAndItsDirection)
{
    struct Case {
        double from, to;
    };
    for (Case const& c : {Case{0.2, 0.7}, Case{0.7, 0.2}, Case{0.0, 0.6}}) {
        const Neighbour n;
        const QEL_NurbsSurface3d_ptr neighbour = copyOf(n.neighbour);
        QEL_SurfaceAlignOperator op;
        n.aim(op, 0);
        op.setPartial(QEL_SIDE_V_MIN, true);
        const QEL_3dPoint limits[2] = {neighbour->getPointAt(c.from, 1.0), neighbour->getPointAt(c.to, 1.0)};
        op.setLimits(QEL_SIDE_V_MIN, limits);
        ASSERT_TRUE(op.run());
        for (int k = 0; k <= 10; ++k) {
            const double u = k / 10.0;
            const QEL_3dPoint expected = neighbour->getPointAt(c.from + (c.to - c.from) * u, 1.0);
            EXPECT_LT(op.getResult()->getPointAt(u, 0.0).Dist(expected), 1e-6) << c.from << " " << u;
        }
    }
}

// A piece that starts at a right-angled kink of its strip gets a cross direction there and the
// strip is trimmed to the piece.
TEST(SurfaceAlignOperator, KinkAtThePieceStartGetsACrossDirection)
{
    // The polyline (0,0) (3,0) (3,3) (3,6) on the plane z = 0 (the germ of a bilinear patch),
    // kinks at t = 1/3 and 2/3.
    ListOfQEL_2dPoint corners;
    for (QEL_2dPoint const& p : {QEL_2dPoint(0, 0), QEL_2dPoint(0.5, 0), QEL_2dPoint(0.5, 0.5), QEL_2dPoint(0.5, 1)})
        corners.Append(p);
    QEL_NurbsCurve2d_ptr polyline;
    polyline.Create(new QEL_NurbsCurve2d(clamped(1, {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0}), &corners, nullptr));
    MatrixOfQEL_3dPoint square(2, 2);
    square(0, 0) = QEL_3dPoint(0, 0, 0);
    square(1, 0) = QEL_3dPoint(6, 0, 0);
    square(0, 1) = QEL_3dPoint(0, 6, 0);
    square(1, 1) = QEL_3dPoint(6, 6, 0);
    QEL_NurbsSurface3d_ptr plane;
    plane.Create(new QEL_NurbsSurface3d(clamped(1, {0.0, 1.0}), clamped(1, {0.0, 1.0}), &square, nullptr));
    QEL_CurveOnSurface3d_ptr curve;
    curve.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(polyline), QEL_Surface3d_ptr(plane), QEL_2dVector::Unset, false));
    QEL_Strip_ptr strip;
    strip.Create(new QEL_SurfaceCurveStrip(QEL_SurfaceCurve_ptr(curve)));
    const QEL_NurbsSurface3d_ptr input = wavySurface(clamped(3, {0, 0.5, 1}), clamped(3, {0, 1}));
    QEL_SurfaceAlignOperator op;
    op.setInputSurface(QEL_Surface3d_ptr(input));
    op.setInputStrip(QEL_SIDE_V_MIN, strip);
    op.setContinuity(QEL_SIDE_V_MIN, 0);
    op.setPartial(QEL_SIDE_V_MIN, true);
    // Within 0.01 of the kink: the kink's parameter exactly.
    const QEL_3dPoint limits[2] = {QEL_3dPoint(3.005, 0, 0), QEL_3dPoint(3, 6, 0)};
    op.setLimits(QEL_SIDE_V_MIN, limits);
    ASSERT_TRUE(op.run());
    EXPECT_TRUE(strip->anyCrossDirection());
    // (The strip may hold its own direction at the far end as well.)
    bool atKink = false;
    for (size_t i = 0; i < strip->getCrossDirectionParameters().size(); ++i)
        atKink = atKink || std::fabs(strip->getCrossDirectionParameters()[i] - 1.0 / 3.0) < 1e-12;
    EXPECT_TRUE(atKink);
    EXPECT_NEAR(strip->getDomain().getMin(), 1.0 / 3.0, 1e-12);
    EXPECT_NEAR(strip->getDomain().getMax(), 1.0, 1e-12);
    // The side runs from the kink to the end, through the second kink's point.
    EXPECT_LT(op.getResult()->getPointAt(0.0, 0.0).Dist(QEL_3dPoint(3, 0, 0)), 1e-9);
    EXPECT_LT(op.getResult()->getPointAt(1.0, 0.0).Dist(QEL_3dPoint(3, 6, 0)), 1e-9);
}

// Every quantity correlation maps the side's ends onto the piece's ends, also against the side.
TEST(SurfaceAlignOperator, QuantityCorrelationsMapEndsOntoThePiece)
{
    using QEL_ApproxUtils::DiscretisationMethod;
    for (DiscretisationMethod type : {QEL_ApproxUtils::RelativeArcLength, QEL_ApproxUtils::RelativeFlexure,
                                      QEL_ApproxUtils::ConstantULines, QEL_ApproxUtils::ArcLengthFlexureMixture})
        for (bool reversed : {false, true}) {
            const Neighbour n(0.35, {0.0, 0.3, 0.6, 1.0}, 0.0, {0.0, 0.5, 1.0});
            const QEL_NurbsSurface3d_ptr neighbour = copyOf(n.neighbour);
            QEL_SurfaceAlignOperator op;
            n.aim(op, 0, reversed);
            op.setParameterAdoption(QEL_SIDE_V_MIN, false);
            op.setCorrelationType(QEL_SIDE_V_MIN, type, 0.5);
            ASSERT_TRUE(op.run());
            EXPECT_LT(op.getResult()->getPointAt(0.0, 0.0).Dist(neighbour->getPointAt(0.0, 1.0)), 1e-9)
                << type << " " << reversed;
            EXPECT_LT(op.getResult()->getPointAt(1.0, 0.0).Dist(neighbour->getPointAt(1.0, 1.0)), 1e-9)
                << type << " " << reversed;
        }
}

// Adapting the side's knots: with parameter adoption the surface takes the strip's knots and
// meets the neighbour exactly; without it the knots are refined only while one span misses the
// strip by more than the deviation tolerance. Without adapting one span cannot follow the strip.
TEST(SurfaceAlignOperator, AdaptedKnotsFollowTheStrip)
{
    const Neighbour n(0.0, {0.0, 1.0}, 0.1, {0.0, 0.5, 1.0});
    const auto align = [&n](bool adapt, bool adopt, double tolerance) {
        QEL_SurfaceAlignOperator op;
        n.aim(op, 0);
        op.setInputSurface(QEL_Surface3d_ptr(copyOf(n.patch)));
        op.setParameterAdoption(QEL_SIDE_V_MIN, adopt);
        op.setAdapt(QEL_SIDE_V_MIN, adapt);
        op.setDeviationTolerance(tolerance);
        EXPECT_TRUE(op.run());
        return op.getResult();
    };
    const QEL_NurbsSurface3d_ptr adopted(align(true, true, 0.001));
    ASSERT_TRUE(adopted.IsValid());
    EXPECT_EQ(adopted->getKnotVector(QEL_PARAM_U).getKnotValueMultiplicity(0.5), 1u);
    EXPECT_LT(worstDeviation(QEL_Surface3d_ptr(adopted), n.neighbour, 0), 1e-9);
    const QEL_NurbsSurface3d_ptr plain(align(false, true, 0.001));
    ASSERT_TRUE(plain.IsValid());
    EXPECT_EQ(plain->getKnotVector(QEL_PARAM_U).getSpanCount(), 1u);
    EXPECT_GT(worstDeviation(QEL_Surface3d_ptr(plain), n.neighbour, 0), 1e-4);
    // A single cubic span follows the strip within 1e-3 but not within 1e-7.
    const QEL_NurbsSurface3d_ptr loose(align(true, false, 1e-3));
    const QEL_NurbsSurface3d_ptr tight(align(true, false, 1e-7));
    ASSERT_TRUE(loose.IsValid() && tight.IsValid());
    EXPECT_EQ(loose->getKnotVector(QEL_PARAM_U).getSpanCount(), 1u);
    EXPECT_GT(tight->getKnotVector(QEL_PARAM_U).getSpanCount(), 1u);
    EXPECT_LE(tight->getKnotVector(QEL_PARAM_U).getSpanCount(), 100u);
}

namespace {

// A quarter circle in z = 0 about (1.5, 1.9) from (0, 0.4) to (3, 0.4), exact as a rational
// quadratic over [0, 1]; with cut its span is split at the middle.
struct Arc {
    const QEL_3dPoint centre{1.5, 1.9, 0.0};
    const double radius = 1.5 * std::sqrt(2.0);

    QEL_NurbsCurve3d_ptr curve(bool cut) const
    {
        ListOfQEL_3dPoint points(3);
        points.Append(QEL_3dPoint(0.0, 0.4, 0.0));
        points.Append(QEL_3dPoint(1.5, -1.1, 0.0));
        points.Append(QEL_3dPoint(3.0, 0.4, 0.0));
        QEL_ListOfDouble weights(3);
        weights.Append(1.0);
        weights.Append(std::sqrt(0.5));
        weights.Append(1.0);
        QEL_NurbsCurve3d_ptr arc;
        arc.Create(new QEL_NurbsCurve3d(clamped(2, {0.0, 1.0}), &points, &weights));
        QEL_ListOfDouble middle(1);
        middle.Append(0.5);
        if (cut)
            arc->insertKnots(middle, 1e-9, true);
        return arc;
    }

    // A rational cylinder over the arc, linear in v, whose side v = 1 is the arc.
    QEL_Strip_ptr cylinderSide(bool cut) const
    {
        const QEL_NurbsCurve3d_ptr arc = curve(cut);
        const size_t n = arc->getControlPointCount();
        MatrixOfQEL_3dPoint net(n, 2);
        QEL_MatrixOfDouble weights(n, 2, 1.0);
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < 2; ++j) {
                QEL_3dPoint p;
                arc->getControlPoint(i, p);
                net(i, j) = p + QEL_3dVector(0.0, 0.0, static_cast<double>(j) - 1.0);
                weights(i, j) = arc->getControlWeight(i);
            }
        QEL_NurbsSurface3d_ptr cylinder;
        cylinder.Create(new QEL_NurbsSurface3d(arc->getKnotVector(), clamped(1, {0.0, 1.0}), &net, &weights));
        QEL_CurveOnSurface3d_ptr side;
        side.Create(new QEL_CurveOnSurface3d(QEL_SIDE_V_MAX, QEL_Surface3d_ptr(cylinder)));
        QEL_Strip_ptr strip;
        strip.Create(new QEL_SurfaceCurveStrip(QEL_SurfaceCurve_ptr(side)));
        return strip;
    }

    QEL_Strip_ptr curveStrip(bool cut) const
    {
        QEL_Strip_ptr strip;
        strip.Create(new QEL_CurveSetStrip(QEL_Curve3d_ptr(curve(cut))));
        return strip;
    }

    // How far the side v = 0 of the surface strays from the circle.
    double worstOffCircle(QEL_Surface3d_ptr const& surface) const
    {
        double worst = 0.0;
        for (int k = 0; k <= 40; ++k) {
            const QEL_3dPoint p = surface->getPointAt(k / 40.0, 0.0);
            worst = std::fmax(worst, std::fmax(std::fabs(p.Dist(centre) - radius), std::fabs(p[2])));
        }
        return worst;
    }
};

} // namespace

// A NURBS-like strip is copied onto the surface's knots along the side: a rational arc is then met
// exactly, as a curve copy or as its cylinder's side, with the surface's corner weights taken over
// by a rational reparameterisation, and on knots that refine the strip's.
TEST(SurfaceAlignOperator, StripCopyPutsTheSideOnARationalStrip)
{
    const Arc arc;
    struct Case {
        bool cylinder;
        int continuity, formulaDepth;
        bool cut;
        double cornerWeight;
    };
    const Case cases[] = {
        {false, 0, 0, false, 1.0}, {false, 0, 0, false, 2.0}, {false, 0, 0, true, 1.0},
        {true, 1, 0, false, 1.0},  {true, 1, 0, false, 2.0},  {true, 1, 1, false, 1.0},
        {true, 1, 1, false, 2.0},  {true, 1, 1, true, 1.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cylinder << c.continuity << c.formulaDepth << c.cut << c.cornerWeight);
        const Neighbour n(0.0, c.cut ? std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0} : std::vector<double>{0.0, 1.0});
        const QEL_NurbsSurface3d_ptr patch = copyOf(n.patch);
        if (c.cornerWeight != 1.0) {
            patch->setRational(true);
            patch->setControlWeight(0, 0, c.cornerWeight);
        }
        QEL_SurfaceAlignOperator op;
        op.setInputSurface(QEL_Surface3d_ptr(patch));
        op.setInputStrip(QEL_SIDE_V_MIN, c.cylinder ? arc.cylinderSide(c.cut) : arc.curveStrip(c.cut));
        op.setContinuity(QEL_SIDE_V_MIN, c.continuity);
        op.setFormulaDepth(QEL_SIDE_V_MIN, c.formulaDepth);
        op.setAdapt(QEL_SIDE_V_MIN, true);
        EXPECT_TRUE(op.run());
        const QEL_NurbsSurface3d_ptr result(op.getResult());
        ASSERT_TRUE(result.IsValid());
        EXPECT_TRUE(result->isRational());
        EXPECT_LT(arc.worstOffCircle(QEL_Surface3d_ptr(result)), 1e-9);
    }
}

// A strip knot within the merge tolerance of a surface knot cannot be matched, so no copy is kept:
// the side row keeps following the strip linearly in the column parameters and the surface stays
// polynomial.
TEST(SurfaceAlignOperator, StripKnotsThatCannotBeMatchedLeaveNoCopy)
{
    const Arc arc;
    const Neighbour n(0.0, {0.0, 0.5004, 1.0});
    QEL_SurfaceAlignOperator op;
    op.setInputSurface(QEL_Surface3d_ptr(copyOf(n.patch)));
    const QEL_Strip_ptr strip = arc.curveStrip(true);
    op.setInputStrip(QEL_SIDE_V_MIN, strip);
    op.setContinuity(QEL_SIDE_V_MIN, 0);
    op.setAdapt(QEL_SIDE_V_MIN, true);
    EXPECT_TRUE(op.run());
    const QEL_NurbsSurface3d_ptr result(op.getResult());
    ASSERT_TRUE(result.IsValid());
    EXPECT_FALSE(result->isRational());
    QEL_ListOfDouble columns;
    QEL_ApproxUtils::getDiscretePar(result->getKnotVector(QEL_PARAM_U), columns, -1, 2);
    ASSERT_GT(columns.size(), 2u);
    for (size_t i = 0; i < columns.size(); ++i)
        EXPECT_LT(result->getPointAt(columns[i], 0.0).Dist(strip->getPointAt(columns[i])), 1e-9) << i;
}
