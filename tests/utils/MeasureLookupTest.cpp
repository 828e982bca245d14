#include "qel/utils/MeasureUtils.h"

#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "support/PointLists.h"
#include "support/TestCurves.h"
#include "utils/MeasureFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using MU = QEL_MeasureUtils;
using namespace measure_test;
const double NaN = std::numeric_limits<double>::quiet_NaN();

// x = (t / b)^2 on [0, b] (control points (0, 0), (0, 0), (1, 0)): the arc length from 0 to t
// is (t / b)^2, so the parameter at arc length s is b sqrt(s).
QEL_NurbsCurve2d_ptr squareRoot(double b)
{
    const ListOfQEL_2dPoint points = qel_test::points2({{0, 0}, {0, 0}, {1, 0}});
    return adopt<QEL_NurbsCurve2d_ptr>(new QEL_NurbsCurve2d(QEL_KnotVector(2, QEL_Interval(0, b)), &points, nullptr));
}

// Along the x axis with speed 2 on [0, 0.5] and 4 on [0.5, 1]: x = 2t, then 1 + 4(t - 0.5).
QEL_NurbsCurve3d_ptr twoSpeeds()
{
    const ListOfQEL_3dPoint points = qel_test::points3({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}});
    return adopt<QEL_NurbsCurve3d_ptr>(
        new QEL_NurbsCurve3d(QEL_KnotVector(1, doubles({0, 0.5, 1}), false), &points, nullptr));
}

QEL_ListOfDouble equalSteps(std::size_t n)
{
    QEL_ListOfDouble t;
    for (std::size_t i = 0; i < n; ++i)
        t.Append(double(i) / double(n - 1));
    return t;
}

// The absolute lookup on a segment of length 10 with uniform speed over [0, 1].
TEST(MeasureLookup, ArcLengthOnUniformSegment)
{
    const QEL_Curve3d_ptr line = straight(3);
    struct Case {
        double value, expected;
    };
    for (Case c : std::vector<Case>{{2.5, 0.25}, {0, 0}, {-3, 0}, {10.0005, 1}, {7.3, 0.73}, {10.5, QEL_UNSET}, {NaN, QEL_UNSET}})
        EXPECT_NEAR(MU::getParamOfArcLength(line, c.value, nullptr, 0.001), c.expected, 1e-6) << c.value;
    // The named form applies no default: an unset tolerance snaps every value to the minimum;
    // the dispatching form searches with the default.
    EXPECT_EQ(MU::getParamOfArcLength(line, 2.5, nullptr, QEL_UNSET), 0.0);
    EXPECT_NEAR(MU::getParamOfQuantity(MU::ArcLength, QEL_UNSET, line, 2.5, nullptr, QEL_UNSET), 0.25, 1e-4);
    const QEL_Interval range(0.2, 0.8);
    EXPECT_NEAR(MU::getParamOfArcLength(line, 3.0, &range, 1e-9), 0.5, 1e-9);
    EXPECT_EQ(MU::getParamOfArcLength(line, 6.5, &range, 1e-9), QEL_UNSET);
    // Parameter distance has no upper bound.
    const QEL_Interval two(2, 3);
    EXPECT_DOUBLE_EQ(MU::getParamOfQuantity(MU::ParamDistance, 0, line, 0.3, &two, 0.001), 2.3);
    EXPECT_DOUBLE_EQ(MU::getParamOfQuantity(MU::ParamDistance, 0, line, 5, &two, 0.001), 7);
    EXPECT_EQ(MU::getParamOfQuantity(static_cast<MU::Quantity>(4), 0, line, 2.5, nullptr, 0.001), QEL_UNSET);
    EXPECT_EQ(MU::getParamOfArcLength(QEL_Curve3d_ptr(), 2.5, nullptr, 0.001), QEL_UNSET);
    EXPECT_EQ(MU::getParamOfRelArcLength(QEL_Curve2d_ptr(), 0.5, nullptr, 0.001), QEL_UNSET);
}

// Lookups invert the measures: the parameter at the measure up to t is t.
TEST(MeasureLookup, InvertsTheMeasures)
{
    const QEL_Curve2d_ptr curve = squareRoot(1);
    for (double t : {0.1, 0.37, 0.8}) {
        const QEL_Interval upTo(0, t);
        EXPECT_NEAR(MU::getParamOfArcLength(curve, t * t, nullptr, 1e-12), t, 1e-9) << t;
        const double flexure = MU::getFlexure(curve, &upTo);
        EXPECT_NEAR(MU::getParamOfFlexure(curve, flexure, nullptr, 1e-12), t, 1e-6) << t;
        const double mixture = MU::getMixture(0.3, curve, &upTo);
        EXPECT_NEAR(MU::getParamOfQuantity(MU::Mixture, 0.3, curve, mixture, nullptr, 1e-12), t, 1e-6) << t;
        EXPECT_NEAR(MU::getParamOfRelFlexure(curve, flexure / MU::getFlexure(curve, nullptr), nullptr, 1e-12), t, 1e-6);
    }
    // The mixture of weight 0 is the arc length.
    EXPECT_NEAR(MU::getParamOfRelMixture(0, curve, 0.25, nullptr, 1e-12, 1), 0.5, 1e-9);
    // A polygon is linear inside its spans.
    EXPECT_DOUBLE_EQ(MU::getParamOfArcLength(QEL_Curve2d_ptr(corner()), 1.5, nullptr, 1e-9), 1.5);
}

// A curve that cannot be evaluated around one node of a search's quadrature, though at every
// node of its table: the search keeps the last parameter whose measure it found (here the linear
// start, exact on a line) and never passes on the failure as a parameter.
TEST(MeasureLookup, SearchesStopWhereTheCurveCannotBeEvaluated)
{
    // One span to sample, so that the table has its minimum count of samples.
    struct Sampled : QEL_TestCurve2d {
        QEL_KnotVector getFitKnotVector() const override { return QEL_KnotVector(1, QEL_Interval(0, 1)); }
    };
    auto* raw = new Sampled;
    raw->setPolynomial({{0, 0}, {10, 0}});
    const QEL_Curve2d_ptr curve = adopt<QEL_Curve2d_ptr>(raw);
    QEL_ListOfDouble p;
    QEL_ConstructionUtils::getDiscretePar(curve, p, nullptr, QEL_ConstructionUtils::MinSize, 0, 0);
    ASSERT_GT(p.size(), 10u);
    const double a = p[5], b = p[6];
    const double target = a + 0.75 * (b - a);
    // Around the middle node of the search's first quadrature over [a, target], away from the
    // nodes of the table's quadrature over [a, b].
    const double middle = 0.5 * (a + target);
    raw->failFrom = middle - 1e-4 * (b - a);
    raw->failTo = middle + 1e-4 * (b - a);
    EXPECT_NEAR(MU::getParamOfArcLength(curve, 10.0 * target, nullptr, 1e-9), target, 1e-12);
    EXPECT_NEAR(MU::getParamOfFlexure(curve, 0.1 * target, nullptr, 1e-12), target, 1e-12);
    EXPECT_NEAR(MU::getParamOfRelArcLength(curve, target, nullptr, 1e-9), target, 1e-12);
    QEL_ListOfDouble out;
    MU::getParamsOfRelQuantity(MU::Mixture, 0.5, curve, doubles({target, 0.5}), out, nullptr, 1e-12);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(out[0], target, 1e-12);
    EXPECT_NEAR(out[1], 0.5, 1e-9);
}

TEST(MeasureLookup, RelativeLookupsAndBackwardRanges)
{
    const QEL_Curve2d_ptr curve = squareRoot(1);
    EXPECT_NEAR(MU::getParamOfRelArcLength(curve, 0.5, nullptr, 1e-9), std::sqrt(0.5), 1e-8);
    EXPECT_NEAR(MU::getParamOfRelArcLength(curve, 0.25, nullptr, 1e-9), 0.5, 1e-8);
    EXPECT_EQ(MU::getParamOfRelArcLength(curve, -0.2, nullptr, 1e-9), 0.0);
    EXPECT_EQ(MU::getParamOfRelArcLength(curve, 1.3, nullptr, 1e-9), 1.0);
    EXPECT_EQ(MU::getParamOfRelArcLength(curve, NaN, nullptr, 1e-9), QEL_UNSET);
    // Over [0, 4] the length from t to 4 is 1 - (t / 4)^2; over [4, 2] it totals 3/4, and a
    // quarter of it is reached at sqrt(13).
    const QEL_Curve2d_ptr longer = squareRoot(4);
    const QEL_Interval backwards(4, 2);
    EXPECT_EQ(MU::getParamOfRelArcLength(longer, 0, &backwards, 1e-9), 4.0);
    EXPECT_EQ(MU::getParamOfRelArcLength(longer, 1, &backwards, 1e-9), 2.0);
    EXPECT_NEAR(MU::getParamOfRelArcLength(longer, 0.25, &backwards, 1e-9), std::sqrt(13.0), 1e-7);
    // Parameter distance and a total within the tolerance are proportional, unclamped.
    EXPECT_DOUBLE_EQ(MU::getParamOfRelQuantity(MU::ParamDistance, 0, longer, 1.5, &backwards, QEL_UNSET), 1.0);
    EXPECT_DOUBLE_EQ(MU::getParamOfRelArcLength(longer, 1.5, &backwards, 10), 1.0);
    // Parameter growth off surfaces is proportional, also for no direction.
    const QEL_Curve3d_ptr line = straight(3);
    for (QEL_ParamDirection d : {QEL_PARAM_U, QEL_PARAM_V, QEL_PARAM_BOTH}) {
        EXPECT_DOUBLE_EQ(MU::getParamOfRelParGrowth(d, line, 0.3, nullptr), 0.3);
        EXPECT_DOUBLE_EQ(MU::getParamOfRelParGrowth(d, line, 1.2, nullptr), 1.2);
    }
    EXPECT_EQ(MU::getParamOfRelParGrowth(QEL_PARAM_U, QEL_Curve3d_ptr(), 0.3, nullptr), QEL_UNSET);
}

TEST(MeasureLookup, RelativeListsKeepOrderAndMatchSingleLookups)
{
    const QEL_Curve2d_ptr curve = squareRoot(1);
    QEL_ListOfDouble out;
    MU::getParamsOfRelArcLength(curve, doubles({0.5, 0.25}), out, nullptr, 1e-9);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(out[0], 0.7071068, 1e-7);
    EXPECT_NEAR(out[1], 0.5, 1e-8);

    const QEL_ListOfDouble rel = doubles({0.5, 0.1, 0.9, -0.1, 1.2, 0, 1, NaN});
    MU::getParamsOfRelFlexure(curve, rel, out, nullptr, 1e-9);
    ASSERT_EQ(out.size(), rel.size());
    for (std::size_t j = 0; j + 1 < rel.size(); ++j)
        EXPECT_DOUBLE_EQ(out[j], MU::getParamOfRelFlexure(curve, rel[j], nullptr, 1e-9)) << j;
    EXPECT_EQ(out[7], QEL_UNSET);
    EXPECT_EQ(out[3], 0.0);
    EXPECT_EQ(out[4], 1.0);

    const QEL_Curve2d_ptr longer = squareRoot(4);
    const QEL_Interval backwards(4, 2);
    MU::getParamsOfRelArcLength(longer, doubles({0, 0.25, 1}), out, &backwards, 1e-9);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], 4.0);
    EXPECT_NEAR(out[1], std::sqrt(13.0), 1e-7);
    EXPECT_EQ(out[2], 2.0);

    // Parameter distance extrapolates.
    const QEL_Interval two(2, 3);
    MU::getParamsOfRelQuantity(MU::ParamDistance, 0, longer, doubles({-0.1, 1.2}), out, &two, QEL_UNSET);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_DOUBLE_EQ(out[0], 1.9);
    EXPECT_DOUBLE_EQ(out[1], 3.2);

    MU::getParamsOfRelArcLength(curve, QEL_ListOfDouble(), out, nullptr, 1e-9);
    EXPECT_EQ(out.size(), 0u);

    // Untouched: a null curve and a quantity outside 0 .. 3.
    const QEL_ListOfDouble before = doubles({7, 8});
    out = before;
    MU::getParamsOfRelArcLength(QEL_Curve2d_ptr(), rel, out, nullptr, 1e-9);
    EXPECT_EQ(out, before);
    MU::getParamsOfRelQuantity(static_cast<MU::Quantity>(-1), 0, curve, rel, out, nullptr, 1e-9);
    EXPECT_EQ(out, before);
    MU::getParamsOfRelParGrowth(QEL_PARAM_U, QEL_Curve3d_ptr(), rel, out, nullptr);
    EXPECT_EQ(out, before);

    // A strip is looked up as its 3D curve.
    const QEL_NurbsCurve3d_ptr line = straight(3);
    QEL_ListOfDouble fromStrip;
    MU::getParamsOfRelArcLength(strip(line), doubles({0.25, 0.6}), fromStrip, nullptr, 1e-9);
    MU::getParamsOfRelArcLength(QEL_Curve3d_ptr(line), doubles({0.25, 0.6}), out, nullptr, 1e-9);
    EXPECT_EQ(fromStrip, out);
    EXPECT_NEAR(out[1], 0.6, 1e-9);

    MU::getParamsOfRelParGrowth(QEL_PARAM_V, line, doubles({0, 0.4, 1, 1.5}), out, nullptr);
    EXPECT_EQ(out, doubles({0, 0.4, 1, 1.5}));
}

TEST(MeasureLookup, ParameterGrowthOnASurfaceCurve)
{
    // The trace (t^2, t) on the unit square: u grows by the fraction rho at t = sqrt(rho), v at
    // t = rho.
    QEL_NurbsCurve2d_ptr trace;
    trace.Create(new QEL_NurbsCurve2d(QEL_KnotVector(2, 3, QEL_Interval(0, 1), true), false));
    trace->setControlPoint(0, QEL_2dPoint(0, 0));
    trace->setControlPoint(1, QEL_2dPoint(0, 0.5));
    trace->setControlPoint(2, QEL_2dPoint(1, 1));
    QEL_Surface3d_ptr square;
    square.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(3, 0, 0), QEL_3dPoint(3, 2, 1),
                                         QEL_3dPoint(0, 2, 1), QEL_Interval(0, 1), QEL_Interval(0, 1)));
    QEL_SurfaceCurve_ptr onSquare;
    onSquare.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(trace), square, QEL_2dVector::Unset, false));
    const QEL_Curve3d_ptr curve(onSquare);
    for (double rho : {0.09, 0.5, 0.81}) {
        EXPECT_NEAR(MU::getParamOfRelParGrowth(QEL_PARAM_U, curve, rho, nullptr), std::sqrt(rho), 1e-6) << rho;
        EXPECT_NEAR(MU::getParamOfRelParGrowth(QEL_PARAM_V, curve, rho, nullptr), rho, 1e-6) << rho;
        // No direction stays proportional.
        EXPECT_DOUBLE_EQ(MU::getParamOfRelParGrowth(QEL_PARAM_BOTH, curve, rho, nullptr), rho);
    }
    // Over [0.5, 1] u grows from 0.25 to 1: a third of the way at u = 0.5.
    const QEL_Interval upper(0.5, 1);
    QEL_ListOfDouble out;
    MU::getParamsOfRelParGrowth(QEL_PARAM_U, curve, doubles({0, 1.0 / 3.0, 1}), out, &upper);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], 0.5);
    EXPECT_NEAR(out[1], std::sqrt(0.5), 1e-6);
    EXPECT_EQ(out[2], 1.0);
    // An iso line the trace never reaches (u = 2): proportional.
    EXPECT_DOUBLE_EQ(MU::getParamOfRelParGrowth(QEL_PARAM_U, curve, 2.0, nullptr), 2.0);
}

TEST(MeasureLookup, RelativeQuantities)
{
    struct Case {
        std::vector<double> values;
        bool reversed;
        std::vector<double> expected;
    };
    const std::vector<Case> cases{{{0, 2, 5, 10}, false, {0, 0.2, 0.5, 1}}, {{0, 2, 5, 10}, true, {0, 0.5, 0.8, 1}},
                                  {{0, 1, 3, 4}, true, {0, 0.25, 0.75, 1}},  {{0, 0, 0}, false, {0, 0.5, 1}},
                                  {{0, 0, 0}, true, {0, 0.5, 1}},            {{}, false, {}}};
    for (Case const& c : cases) {
        QEL_ListOfDouble out = doubles({42});
        MU::getRelQuantity(doubles(c.values), out, c.reversed);
        ASSERT_EQ(out.size(), c.expected.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_DOUBLE_EQ(out[i], c.expected[i]) << i << (c.reversed ? " reversed" : "");
    }
    QEL_ListOfDouble inPlace = doubles({0, 2, 5, 10});
    MU::getRelQuantity(inPlace, inPlace, true);
    EXPECT_EQ(inPlace, doubles({0, 0.5, 0.8, 1}));
}

// Chord lengths of the polygon at the parameters.
std::vector<double> chords(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& t)
{
    std::vector<double> c;
    for (std::size_t i = 1; i < t.size(); ++i)
        c.push_back(curve->getPointAt(t[i]).Dist(curve->getPointAt(t[i - 1])));
    return c;
}

void expectEqualChords(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& t, double factor)
{
    const std::vector<double> c = chords(curve, t);
    for (std::size_t i = 1; i < c.size(); ++i)
        EXPECT_LE(std::max(c[i], c[0]) / std::min(c[i], c[0]), factor) << i;
}

TEST(MeasureLookup, ChordListsEqualiseChords)
{
    const QEL_Curve3d_ptr curve = twoSpeeds();
    // Also a list whose product of ratios would overflow.
    for (std::size_t n : {11, 2001}) {
        const QEL_ListOfDouble t = equalSteps(n);
        QEL_ListOfDouble chord, angle;
        MU::getParamsOfChordLength(curve, t, chord);
        MU::getParamsOfAngleChange(curve, t, angle);
        ASSERT_EQ(chord.size(), n);
        EXPECT_EQ(chord[0], 0.0);
        EXPECT_EQ(chord[n - 1], 1.0);
        expectEqualChords(curve, chord, 1.001);
        // Straight: every angle rate is floored, so the angle mode is the chord mode.
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_NEAR(angle[i], chord[i], 1e-12) << i;
    }
    // Equal chords of 0.3 on the length 3: x = 2t, then 1 + 4(t - 0.5).
    QEL_ListOfDouble u;
    MU::getParamsOfChordLength(curve, equalSteps(11), u);
    for (std::size_t i = 0; i < 11; ++i) {
        const double x = 0.3 * double(i);
        EXPECT_NEAR(u[i], x <= 1 ? x / 2 : 0.5 + (x - 1) / 4, 1e-3) << i;
    }

    // Uniform speed: the input comes back.
    const QEL_Curve3d_ptr line = straight(3);
    const QEL_ListOfDouble uneven = doubles({0, 0.1, 0.15, 0.6, 0.9, 1});
    MU::getParamsOfChordLength(line, uneven, u);
    ASSERT_EQ(u.size(), uneven.size());
    for (std::size_t i = 0; i < u.size(); ++i)
        EXPECT_NEAR(u[i], uneven[i], 1e-12) << i;

    // The input comes back: too short, not strictly increasing, null curve.
    for (QEL_ListOfDouble const& in : {doubles({0, 1}), doubles({0.2}), doubles({0, 0.5, 0.5, 1}), doubles({0, 0.7, 0.3, 1}),
                                       doubles({0, NaN, 1})}) {
        MU::getParamsOfChordLength(curve, in, u);
        ASSERT_EQ(u.size(), in.size());
        for (std::size_t i = 0; i < in.size(); ++i)
            EXPECT_TRUE(u[i] == in[i] || (std::isnan(u[i]) && std::isnan(in[i]))) << i;
    }
    MU::getParamsOfAngleChange(QEL_Curve3d_ptr(), equalSteps(5), u);
    EXPECT_EQ(u, equalSteps(5));
}

// The data parameterisation reaches the measures.
TEST(MeasureLookup, FittingParametersUseTheMeasures)
{
    const QEL_Curve2d_ptr curve = squareRoot(1);
    const QEL_Interval unit(0, 1);
    const QEL_ListOfDouble targets = doubles({0, 0.25, 0.5, 0.81, 1});
    QEL_ListOfDouble out;
    QEL_ApproxUtils::getFittingPar(QEL_ApproxUtils::RelativeArcLength, 0, curve, unit, targets, unit, out);
    ASSERT_EQ(out.size(), targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i)
        EXPECT_NEAR(out[i], std::sqrt(targets[i]), 2e-3) << i;

    const QEL_Curve3d_ptr spatial = twoSpeeds();
    QEL_ApproxUtils::getFittingPar(QEL_ApproxUtils::ChordLength, 0, spatial, unit, equalSteps(11), unit, out);
    ASSERT_EQ(out.size(), 11u);
    expectEqualChords(spatial, out, 1.001);
}

} // namespace
