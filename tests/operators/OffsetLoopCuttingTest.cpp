#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ApproxTestSurfaces.h"
#include "qel/curves/CompositeCurve.h"
#include "qel/curves/OffsetCurve3d.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/OffsetCurve3dCreator.h"
#include "qel/operators/OffsetSurfaceCurveCreator.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"

// Swallowtails of offsets cut with loop cutting on, measured against brute force: every result
// sample lies at the offset from the input (nearest point of a dense sampling, refined), no closed
// result crosses itself, and the reported deviation agrees with the largest gap of the samples'
// distance to the offset.

namespace {

const QEL_3dVector kUp(0, 0, 1);

using PlanePoint = std::function<QEL_2dPoint(double)>;

// The distance of p from a plane curve over [a, b]: the best of a dense sampling, then a golden
// section search in the two spans around it.
double nearestDistance(PlanePoint const& curve, double a, double b, QEL_2dPoint const& p, int count = 4000)
{
    auto dist = [&](double t) { return p.Dist(curve(t)); };
    const double step = (b - a) / count;
    double best = 1e300, bestT = a;
    for (int k = 0; k <= count; ++k) {
        const double t = a + k * step;
        const double e = dist(t);
        if (e < best) {
            best = e;
            bestT = t;
        }
    }
    double lo = std::max(a, bestT - step), hi = std::min(b, bestT + step);
    const double g = 0.5 * (std::sqrt(5.0) - 1);
    for (int k = 0; k < 60; ++k) {
        const double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
        if (dist(x1) < dist(x2))
            hi = x2;
        else
            lo = x1;
    }
    return std::min(best, dist(0.5 * (lo + hi)));
}

std::vector<QEL_2dPoint> planeSamples(PlanePoint const& curve, QEL_Interval const& d, int count)
{
    std::vector<QEL_2dPoint> points;
    for (int k = 0; k <= count; ++k)
        points.push_back(curve(d.getValueAtBarycentricCoordinate(k / static_cast<double>(count))));
    return points;
}

// Whether two segments of the polygon that are no neighbours cross (closed: the last and the first
// segment are neighbours too).
bool crossesItself(std::vector<QEL_2dPoint> const& p, bool closed)
{
    auto side = [](QEL_2dPoint const& a, QEL_2dPoint const& b, QEL_2dPoint const& c) {
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    };
    const std::size_t n = p.size() - 1;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j) {
            if (closed && i == 0 && j == n - 1)
                continue;
            if (side(p[i], p[i + 1], p[j]) * side(p[i], p[i + 1], p[j + 1]) < 0 &&
                side(p[j], p[j + 1], p[i]) * side(p[j], p[j + 1], p[i + 1]) < 0)
                return true;
        }
    return false;
}

QEL_NurbsCurve3d_ptr nurbs3d(QEL_KnotVector const& knots, std::vector<QEL_2dPoint> const& points)
{
    ListOfQEL_3dPoint list;
    for (QEL_2dPoint const& p : points)
        list.Append(QEL_3dPoint(p.x, p.y, 0));
    QEL_NurbsCurve3d_ptr curve;
    curve.Create(new QEL_NurbsCurve3d(knots, &list, nullptr));
    return curve;
}

// A uniform periodic cubic over the points (the first three repeated).
QEL_NurbsCurve3d_ptr periodicCubic(std::vector<QEL_2dPoint> points)
{
    const std::size_t n = points.size();
    for (std::size_t k = 0; k < 3; ++k)
        points.push_back(points[k]);
    return nurbs3d(QEL_KnotVector(3, n + 3, QEL_Interval(0, 1), false), points);
}

QEL_NurbsCurve3d_ptr parabola()
{
    return nurbs3d(QEL_KnotVector(2, 3, QEL_Interval::Unit, true), {{-1, 1}, {0, -1}, {1, 1}});
}

// Semi-axes a along x and b along y, counter-clockwise; the seam at the given angle from the end of
// the minor axis on the positive y side.
QEL_NurbsCurve3d_ptr ellipse(double a, double b, double seam = 0.0)
{
    QEL_NurbsCurve3d_ptr curve;
    curve.Create(new QEL_NurbsCurve3d());
    curve->createArc(QEL_Plane(QEL_3dPoint::Origin, kUp), a, seam, seam, false, 1e-9);
    for (std::size_t i = 0; i < curve->getControlPointCount(); ++i) {
        QEL_3dPoint p;
        curve->getControlPoint(i, p);
        curve->setControlPoint(i, QEL_3dPoint(p.x, b / a * p.y, p.z));
    }
    return curve;
}

// An egg, counter-clockwise, its sharp end (radius of curvature about 0.3) on the positive x axis;
// tipAtSeam starts the curve there.
QEL_NurbsCurve3d_ptr egg(bool tipAtSeam)
{
    std::vector<QEL_2dPoint> points = {{2.6, 0}, {1.3, 0.9}, {-0.6, 1.2}, {-1.6, 0.7}, {-1.6, -0.7}, {-0.6, -1.2}, {1.3, -0.9}};
    if (tipAtSeam)
        std::rotate(points.begin(), points.end() - 1, points.end());
    else
        std::rotate(points.begin(), points.begin() + 3, points.end());
    return periodicCubic(points);
}

QEL_2dPoint flat(QEL_3dPoint const& p) { return QEL_2dPoint(p.x, p.y); }

PlanePoint planeOf(QEL_Curve3d_ptr const& curve)
{
    return [curve](double t) { return flat(curve->getPointAt(t)); };
}

struct Creator : QEL_OffsetCurve3dCreator {
    Creator(QEL_Curve3d_ptr const& curve, double offset, bool loopCutting)
    {
        setCurve(curve);
        setOffset(offset);
        setAveragePlane(false);
        setNormal(kUp);
        setTrivialMethod(false);
        setLoopCutting(loopCutting);
    }
    std::vector<int> codes() const { return getProgressInfo().Vector(); }
};

struct Case {
    std::string name;
    QEL_NurbsCurve3d_ptr curve;
    double offset;
};

// The largest gap of the result samples' distance from the input to |offset|.
double worstDistanceGap(PlanePoint const& base, QEL_Interval const& baseDomain, PlanePoint const& result,
                        QEL_Interval const& resultDomain, double offset, int samples = 300)
{
    double worst = 0;
    for (QEL_2dPoint const& p : planeSamples(result, resultDomain, samples))
        worst = std::max(worst, std::fabs(nearestDistance(base, baseDomain.getMin(), baseDomain.getMax(), p) -
                                          std::fabs(offset)));
    return worst;
}

// A reported deviation against a brute-force one.
void expectWithinFactor(double reported, double brute, double factor)
{
    EXPECT_LE(reported, factor * brute) << "brute force " << brute;
    EXPECT_GE(reported, brute / factor) << "brute force " << brute;
}

} // namespace

TEST(OffsetLoopCutting, SwallowtailsAreCutAtTheCrossingOfTheOffset)
{
    // Each input with its radius of curvature below the offsets somewhere: the parabola's is 0.5 at
    // its vertex, the ellipse's 0.5 at the ends of its major axis, the egg's about 0.3 at its tip
    // (once away from the seam, once at it). The small ellipse's is 0.3426^2 / 0.5 = 0.2348, just
    // below its offset, and its seam lies a little past the end of its major axis: the stretch
    // from the crossing of the swallowtail there to the seam is shorter than the connect tolerance,
    // so the chain of the other pieces already nearly closes when it comes last.
    struct Input {
        std::string name;
        QEL_NurbsCurve3d_ptr curve;
        std::vector<double> offsets;
    };
    const std::vector<Input> inputs = {
        {"parabola", parabola(), {0.52, 0.55, 0.6, 0.7}},
        {"ellipse", ellipse(2, 1), {0.52, 0.55, 0.6, 0.65, 0.75}},
        {"egg", egg(false), {0.4, 0.45, 0.5}},
        {"egg tip at seam", egg(true), {0.4, 0.45, 0.5}},
        {"small ellipse, seam beside a swallowtail", ellipse(0.5, 0.3426, 1.8), {0.24, 0.241}},
    };
    for (Input const& input : inputs)
        for (double offset : input.offsets) {
            SCOPED_TRACE(input.name + " " + std::to_string(offset));
            const QEL_Curve3d_ptr curve(input.curve);
            const bool closed = curve->isClosed(1e-9);
            Creator creator(curve, offset, true);
            ASSERT_TRUE(creator.run());
            ASSERT_EQ(creator.getResultCount(), 1u);
            const QEL_Curve3d_ptr result = creator.getResult(0);
            EXPECT_EQ(result->isClosed(1e-6), closed);
            const double gap = worstDistanceGap(planeOf(curve), curve->getDomain(), planeOf(result),
                                                result->getDomain(), offset);
            EXPECT_LE(gap, 0.004 * offset);
            expectWithinFactor(creator.getResultCurveDeviation(nullptr, nullptr), gap, 1.1);
            if (closed) {
                EXPECT_FALSE(crossesItself(planeSamples(planeOf(result), result->getDomain(), 1500), true));
            }
        }
}

TEST(OffsetLoopCutting, ALoopThatCannotBeCutFailsTheRun)
{
    // y = x^2 for x in [-0.2, 1] offset into its bowl by 0.55: the cusps lie at x = +-0.128, and the
    // short left branch ends before it reaches the right one, so the swallowtail has no crossing.
    const QEL_Curve3d_ptr curve(nurbs3d(QEL_KnotVector(2, 3, QEL_Interval::Unit, true), {{-0.2, 0.04}, {0.4, -0.2}, {1, 1}}));
    Creator cut(curve, 0.55, true);
    EXPECT_FALSE(cut.run());
    EXPECT_EQ(cut.getResultCount(), 0u);
    EXPECT_EQ(cut.codes(), std::vector<int>{7});
    // Without loop cutting the loop stays in the result.
    Creator kept(curve, 0.55, false);
    ASSERT_TRUE(kept.run());
    EXPECT_TRUE(kept.codes().empty());
    double nearest = 1e300;
    for (std::size_t r = 0; r < kept.getResultCount(); ++r)
        for (QEL_2dPoint const& p : planeSamples(planeOf(kept.getResult(r)), kept.getResult(r)->getDomain(), 200))
            nearest = std::min(nearest, nearestDistance(planeOf(curve), 0, 1, p));
    EXPECT_LT(nearest, 0.55 * (1 - 0.004));
}

TEST(OffsetLoopCutting, ClosedInputMergedAcrossItsSeamReportsItsTrueDeviation)
{
    // A periodic cubic whose seam is moved into the middle of a span, offset inwards by 0.3 past its
    // radius of curvature at (2.6, 0): the pieces on both sides of the cut are merged at the seam.
    QEL_NurbsCurve3d_ptr curve = periodicCubic({{1, -1}, {3, 0}, {1, 1}, {-1, 1.2}, {-2, 0}, {-1, -1.2}});
    ASSERT_TRUE(curve->shiftSeam(0.5, false, 0, 1e-9));
    const double offset = 0.3;
    Creator creator(QEL_Curve3d_ptr(curve), offset, true);
    ASSERT_TRUE(creator.run());
    ASSERT_EQ(creator.getResultCount(), 1u);
    const QEL_Curve3d_ptr result = creator.getResult(0);
    EXPECT_TRUE(result->isClosed(1e-6));
    const QEL_Interval D = curve->getDomain();
    EXPECT_LE(worstDistanceGap(planeOf(QEL_Curve3d_ptr(curve)), D, planeOf(result), result->getDomain(), offset),
              0.004 * offset);
    // Brute force: the farthest result sample from the exact offset.
    QEL_Curve3d_ptr exact;
    exact.Create(new QEL_OffsetCurve3d(QEL_Curve3d_ptr(curve), offset, kUp));
    double brute = 0;
    for (QEL_2dPoint const& p : planeSamples(planeOf(result), result->getDomain(), 600))
        brute = std::max(brute, nearestDistance(planeOf(exact), D.getMin(), D.getMax(), p, 8000));
    QEL_3dPoint onResult, onOffset;
    const double reported = creator.getResultCurveDeviation(&onResult, &onOffset);
    expectWithinFactor(reported, brute, 1.1);
    EXPECT_NEAR(onResult.Dist(onOffset), reported, 1e-9);
}

TEST(OffsetLoopCutting, ClosedInputKeepsTheDeviationItsFitMeasured)
{
    // An ellipse with semi-axes 1.67 and 1.05 offset inwards to just short of its radius of
    // curvature 1.05^2 / 1.67 = 0.66 at the ends of its major axis: the offset turns sharply
    // there, and the fit's error peaks in a narrow band near the seam a little past one end. The
    // closing of the seam moves only the fit's ends; the reported deviation stays the largest
    // distance of the result from the offset (brute force: distance from the ellipse less the offset).
    const QEL_Curve3d_ptr curve(ellipse(1.67, 1.05, 2.15));
    for (double offset : {0.6, 0.605}) {
        SCOPED_TRACE(offset);
        Creator creator(curve, offset, true);
        ASSERT_TRUE(creator.run());
        ASSERT_EQ(creator.getResultCount(), 1u);
        const QEL_Curve3d_ptr result = creator.getResult(0);
        const double gap = worstDistanceGap(planeOf(curve), curve->getDomain(), planeOf(result), result->getDomain(),
                                            offset, 1500);
        expectWithinFactor(creator.getResultCurveDeviation(nullptr, nullptr), gap, 1.05);
    }
}

TEST(OffsetLoopCutting, SurfaceCurveSwallowtailsAreCutInTheSurface)
{
    // The unit plane S(u, v) = (u, v, 0) and ellipses about (0.5, 0.5) offset inwards past their
    // radius of curvature at the ends of their major axes: semi-axes 0.4 and 0.2 (radius 0.1), and
    // 0.5 and 0.3426 (radius 0.2348) with the seam a little past an end of the major axis, so that
    // the stretch from the crossing of the swallowtail there to the seam is shorter than the connect
    // tolerance. The fits are held to a tenth of the allowed error of the distance.
    const QEL_Surface3d_ptr plane(approx_test::surface(QEL_KnotVector(1, 2, QEL_Interval::Unit, true),
                                                       QEL_KnotVector(1, 2, QEL_Interval::Unit, true),
                                                       {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}));
    struct Input {
        double a, b, seam;
        std::vector<double> offsets;
    };
    for (Input const& e : {Input{0.4, 0.2, 0, {0.11, 0.12, 0.13}}, Input{0.5, 0.3426, 3.35, {0.24}},
                           Input{0.5, 0.3426, 3.4, {0.241}}}) {
        QEL_NurbsCurve2d_ptr ellipse2d;
        ellipse2d.Create(new QEL_NurbsCurve2d());
        ASSERT_TRUE(ellipse2d->createArc(QEL_2dPoint(0.5, 0.5), e.a, e.seam, e.seam + 2 * M_PI, false, 1e-9));
        for (std::size_t i = 0; i < ellipse2d->getControlPointCount(); ++i) {
            QEL_2dPoint p;
            ellipse2d->getControlPoint(i, p);
            ellipse2d->setControlPoint(i, QEL_2dPoint(p.x, 0.5 + e.b / e.a * (p.y - 0.5)));
        }
        QEL_SurfaceCurve_ptr input;
        input.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(ellipse2d), plane, false, false));
        const PlanePoint truth = [&e](double t) {
            return QEL_2dPoint(0.5 + e.a * std::cos(t), 0.5 + e.b * std::sin(t));
        };
        for (double offset : e.offsets) {
            SCOPED_TRACE(std::to_string(e.a) + " " + std::to_string(e.b) + " " + std::to_string(offset));
            QEL_OffsetSurfaceCurveCreator creator;
            creator.setSurfaceCurve(input);
            creator.setOffset(offset);
            creator.setLoopCutting(true);
            creator.setDeviationTolerance(0.0004 * offset);
            ASSERT_TRUE(creator.run());
            ASSERT_EQ(creator.getResultCount(), 1u);
            const QEL_Curve3d_ptr result(creator.getResult(0));
            EXPECT_TRUE(result->isClosed(1e-6));
            const double gap =
                worstDistanceGap(truth, QEL_Interval(0, 2 * M_PI), planeOf(result), result->getDomain(), offset);
            EXPECT_LE(gap, 0.004 * offset);
            expectWithinFactor(creator.getResultCurveDeviation(nullptr, nullptr), gap, 1.1);
            EXPECT_FALSE(crossesItself(planeSamples(planeOf(result), result->getDomain(), 1500), true));
        }
    }
}
