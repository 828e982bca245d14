#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qel/geometry/CurveTesselationParameter.h"
#include "qel/geometry/detail/CurveTesselation.h"
#include "support/TestCurves.h"
#include "support/TestPolyline.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using Tesselation3d = qel_detail::CurveTesselation<QEL_3dPoint, QEL_3dVector, ListOfQEL_3dVector>;
using Tesselation2d = qel_detail::CurveTesselation<QEL_2dPoint, QEL_2dVector, ListOfQEL_2dVector>;

// Runs the tessellation with the default refinement step, checking before every step that the
// tangent list is in step with the vertices.
struct TesselationRun {
    std::size_t refinements = 0;
    bool tangentsInStep = true;

    template <class T, class Curve, class Polyline>
    bool go(Curve const& curve, QEL_CurveTesselationParameter const& settings, Polyline& polyline,
            QEL_Interval const* range = nullptr)
    {
        return T::tesselate(curve, settings, polyline, range, [&](int s, auto const& p, Polyline& pl, auto& tangents) {
            ++refinements;
            if (p.maxAngle > 0.0 && tangents.size() != pl.getVertexCount())
                tangentsInStep = false;
            return T::refine(curve, s, p, pl, tangents);
        });
    }
};

bool tesselate3d(QEL_Curve3d const& curve, QEL_CurveTesselationParameter const& settings, QEL_TestPolyline3d& polyline,
                 QEL_Interval const* range = nullptr)
{
    TesselationRun run;
    const bool ok = run.go<Tesselation3d>(curve, settings, polyline, range);
    EXPECT_TRUE(run.tangentsInStep);
    return ok;
}

QEL_TestCurve3d line(double speed = 1.0)
{
    QEL_TestCurve3d c;
    c.setPolynomial({{0.0, 0.0, 0.0}, {speed, 0.0, 0.0}});
    return c;
}

// The unit circle over [0, 2 pi].
QEL_TestCurve3d circle()
{
    QEL_TestCurve3d c;
    c.setCircle(1.0, 1.0);
    c.domain = QEL_Interval(0.0, 2.0 * kPi);
    return c;
}

// Only the bounds a case names are active.
QEL_CurveTesselationParameter only(int initial)
{
    QEL_CurveTesselationParameter p;
    p.initialEdgesCount = initial;
    p.minEdgeLength = 0.0;
    p.maxEdgeLength = 0.0;
    p.maxDistance = 0.0;
    p.maxAngle = 0.0;
    return p;
}

std::vector<double> parametersOf(QEL_TestPolyline3d const& p) { return p.parameters; }

} // namespace

TEST(CurveTesselationParameter, DefaultsAndRequests)
{
    const QEL_CurveTesselationParameter d;
    EXPECT_EQ(d.initialEdgesCount, 10);
    EXPECT_EQ(d.refinementVertexCount, 1);
    EXPECT_EQ(d.minEdgeLength, 1e-4);
    EXPECT_EQ(d.maxEdgeLength, 10.0);
    EXPECT_EQ(d.maxDistance, 0.01);
    EXPECT_EQ(d.maxAngle, 0.5235987755982989);
    EXPECT_NEAR(d.maxAngle, kPi / 6.0, 1e-15);
    EXPECT_TRUE(d.isValid());
    EXPECT_TRUE(d.isRefinementRequested());

    struct Case {
        int initial, vertices;
        double minLength, maxLength, distance, angle;
        bool valid, refinement;
    };
    for (Case k : {Case{0, 1, 0, 1, 1, 1, false, true}, Case{-3, 1, 0, 1, 1, 1, false, true},
                   Case{1, 0, 0, 1, 1, 1, true, false}, Case{1, 1, 0, 0, 0, 0, true, false},
                   Case{1, 1, 2, 1, 0, 0, true, false}, Case{1, 1, 0, 1, 0, 0, true, true},
                   Case{1, 1, 5, 1, 0.1, 0, true, true}, Case{1, 2, 5, 1, 0, 0.1, true, true}}) {
        QEL_CurveTesselationParameter p;
        p.initialEdgesCount = k.initial;
        p.refinementVertexCount = k.vertices;
        p.minEdgeLength = k.minLength;
        p.maxEdgeLength = k.maxLength;
        p.maxDistance = k.distance;
        p.maxAngle = k.angle;
        EXPECT_EQ(p.isValid(), k.valid);
        EXPECT_EQ(p.isRefinementRequested(), k.refinement);
        QEL_CurveTesselationParameter copy;
        copy = p;
        EXPECT_EQ(copy.maxAngle, p.maxAngle);
        EXPECT_EQ(copy.minEdgeLength, p.minEdgeLength);
    }
}

TEST(CurveTesselation, StraightLineWithDefaultsKeepsTheUniformSamples)
{
    const QEL_TestCurve3d c = line();
    QEL_TestPolyline3d polyline;
    ASSERT_TRUE(tesselate3d(c, QEL_CurveTesselationParameter(), polyline));
    ASSERT_EQ(polyline.getVertexCount(), 11u);
    for (std::size_t i = 0; i <= 10; ++i) {
        EXPECT_NEAR(polyline.parameters[i], 0.1 * static_cast<double>(i), 1e-15);
        EXPECT_NEAR(polyline.vertices[i].x, 0.1 * static_cast<double>(i), 1e-15);
        EXPECT_EQ(polyline.vertices[i].y, 0.0);
    }
}

TEST(CurveTesselation, RefusedInputsLeaveThePolylineUntouched)
{
    QEL_TestPolyline3d polyline;
    polyline.appendVertex(5.0, QEL_3dPoint(1.0, 2.0, 3.0));
    QEL_TestCurve3d c = line();
    const QEL_Interval collapsedDomain(0.5, 0.5);
    for (int initial : {0, -1}) {
        QEL_CurveTesselationParameter p;
        p.initialEdgesCount = initial;
        EXPECT_FALSE(tesselate3d(c, p, polyline));
    }
    c.valid = false;
    EXPECT_FALSE(tesselate3d(c, QEL_CurveTesselationParameter(), polyline));
    c.valid = true;
    for (QEL_Interval d : {collapsedDomain, QEL_Interval(), QEL_Interval(0.0, std::nan("")),
                           QEL_Interval(0.0, HUGE_VAL)}) {
        c.domain = d;
        EXPECT_FALSE(tesselate3d(c, QEL_CurveTesselationParameter(), polyline));
    }
    ASSERT_EQ(polyline.getVertexCount(), 1u);
    EXPECT_EQ(polyline.parameters[0], 5.0);
}

TEST(CurveTesselation, RangesRestrictTheDomainWhereTheyLieInIt)
{
    struct Case {
        QEL_Interval range;
        double from, to;
    };
    const Case cases[] = {
        {QEL_Interval(0.2, 2.0), 0.2, 1.0}, {QEL_Interval(2.0, 3.0), 0.0, 1.0}, {QEL_Interval(0.5, 0.5), 0.0, 1.0},
        {QEL_Interval(), 0.0, 1.0},         {QEL_Interval(0.8, 0.3), 0.3, 0.8}, {QEL_Interval(-1.0, 0.4), 0.0, 0.4},
    };
    for (Case const& k : cases) {
        const QEL_TestCurve3d c = line();
        QEL_TestPolyline3d polyline;
        ASSERT_TRUE(tesselate3d(c, QEL_CurveTesselationParameter(), polyline, &k.range));
        ASSERT_EQ(polyline.getVertexCount(), 11u);
        EXPECT_DOUBLE_EQ(polyline.parameters.front(), k.from);
        EXPECT_NEAR(polyline.parameters.back(), k.to, 1e-15);
        EXPECT_NEAR(polyline.vertices.back().x, k.to, 1e-15);
    }
}

TEST(CurveTesselation, TinyDomainGivesTheTwoEndVertices)
{
    QEL_TestCurve3d c = line();
    c.domain = QEL_Interval(0.0, 1e-4);
    QEL_TestPolyline3d polyline;
    ASSERT_TRUE(tesselate3d(c, QEL_CurveTesselationParameter(), polyline));
    EXPECT_EQ(parametersOf(polyline), (std::vector<double>{0.0, 1e-4}));
    EXPECT_EQ(c.evaluations[0].side, QEL_LIMIT_FROM_ABOVE);

    // On a circle the angle bound splits that segment until its parameter step gets too small.
    QEL_TestCurve3d arc = circle();
    arc.domain = QEL_Interval(0.0, 1e-4);
    QEL_CurveTesselationParameter p;
    p.minEdgeLength = 1e-5;
    p.maxAngle = 1e-6;
    ASSERT_TRUE(tesselate3d(arc, p, polyline));
    // Steps of 2.5e-5 are the last above twice the snap tolerance 1e-5.
    ASSERT_EQ(polyline.getVertexCount(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(polyline.parameters[i], 2.5e-5 * static_cast<double>(i), 1e-19);

    // An end that cannot be evaluated is still appended, unset, and the result is false.
    for (double angle : {0.0, 0.5}) {
        c.failFrom = 0.9e-4;
        c.failTo = 1.0;
        p = QEL_CurveTesselationParameter();
        p.maxAngle = angle;
        TesselationRun run;
        EXPECT_FALSE(run.go<Tesselation3d>(c, p, polyline));
        ASSERT_EQ(polyline.getVertexCount(), 2u);
        EXPECT_EQ(polyline.vertices[1], QEL_3dPoint::Unset);
        EXPECT_EQ(run.refinements, 0u);
    }
}

TEST(CurveTesselation, MinimumEdgeLengthThinsTheSamples)
{
    // Speed 0.1: samples 0.01 apart.
    struct Case {
        double speed;
        double minLength;
        std::vector<double> expected;
    };
    const Case cases[] = {
        // 0.9 lies within 0.025 of the end and gives way to it.
        {0.1, 0.025, {0.0, 0.3, 0.6, 1.0}},
        {0.1, 0.015, {0.0, 0.2, 0.4, 0.6, 0.8, 1.0}},
        // Every sample lies near the start: the end follows it.
        {0.01, 0.05, {0.0, 1.0}},
    };
    for (Case const& k : cases) {
        for (double angle : {0.0, 0.5}) {
            const QEL_TestCurve3d c = line(k.speed);
            QEL_CurveTesselationParameter p = only(10);
            p.minEdgeLength = k.minLength;
            p.maxAngle = angle;
            // Refinement runs (and checks the tangents) only with the angle bound; a line needs none.
            p.refinementVertexCount = 1;
            QEL_TestPolyline3d polyline;
            ASSERT_TRUE(tesselate3d(c, p, polyline));
            ASSERT_EQ(polyline.getVertexCount(), k.expected.size());
            for (std::size_t i = 0; i < k.expected.size(); ++i)
                EXPECT_NEAR(polyline.parameters[i], k.expected[i], 1e-15);
        }
    }
}

TEST(CurveTesselation, LengthBoundAndVerticesPerStep)
{
    struct Case {
        int vertices;
        double maxLength;
        std::size_t count;
    };
    // A unit segment split into r + 1 pieces until no piece exceeds the bound.
    for (Case k : {Case{1, 0.3, 5}, Case{1, 0.5, 3}, Case{3, 0.05, 65}, Case{2, 0.1, 28}}) {
        const QEL_TestCurve3d c = line();
        QEL_CurveTesselationParameter p = only(1);
        p.refinementVertexCount = k.vertices;
        p.maxEdgeLength = k.maxLength;
        QEL_TestPolyline3d polyline;
        ASSERT_TRUE(tesselate3d(c, p, polyline));
        ASSERT_EQ(polyline.getVertexCount(), k.count) << k.vertices << " " << k.maxLength;
        const double piece = 1.0 / static_cast<double>(k.count - 1);
        for (std::size_t i = 0; i + 1 < polyline.getVertexCount(); ++i) {
            EXPECT_NEAR(polyline.parameters[i + 1] - polyline.parameters[i], piece, 1e-15);
            EXPECT_LE(polyline.vertices[i].Dist(polyline.vertices[i + 1]), k.maxLength);
        }
    }

    // Three vertices per split at ta + dt, ta + 2 dt, ta + 3 dt with dt = (tb - ta) / 4.
    QEL_TestCurve3d c = line();
    QEL_TestPolyline3d polyline;
    polyline.appendVertex(0.0, QEL_3dPoint(0.0, 0.0, 0.0));
    polyline.appendVertex(1.0, QEL_3dPoint(1.0, 0.0, 0.0));
    ListOfQEL_3dVector tangents;
    QEL_CurveTesselationParameter p = only(1);
    p.refinementVertexCount = 3;
    p.maxEdgeLength = 0.5;
    ASSERT_TRUE(Tesselation3d::refine(c, 0, p, polyline, tangents));
    EXPECT_EQ(parametersOf(polyline), (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0}));
    EXPECT_FALSE(Tesselation3d::refine(c, 4, p, polyline, tangents));
    EXPECT_FALSE(Tesselation3d::refine(c, -1, p, polyline, tangents));
    p.refinementVertexCount = 0;
    EXPECT_FALSE(Tesselation3d::refine(c, 0, p, polyline, tangents));
}

TEST(CurveTesselation, DistanceBoundOnACircle)
{
    // A chord over the angle a lies 1 - cos(a / 2) from the arc at its middle.
    for (double distance : {0.01, 0.001}) {
        QEL_TestCurve3d c = circle();
        QEL_CurveTesselationParameter p = only(4);
        p.maxDistance = distance;
        QEL_TestPolyline3d polyline;
        ASSERT_TRUE(tesselate3d(c, p, polyline));
        ASSERT_GE(polyline.getVertexCount(), 5u);
        for (std::size_t i = 0; i + 1 < polyline.getVertexCount(); ++i) {
            const double a = polyline.parameters[i + 1] - polyline.parameters[i];
            EXPECT_LE(1.0 - std::cos(a / 2.0), distance);
            // Each piece comes from a split that was needed.
            EXPECT_GT(1.0 - std::cos(a), distance);
            EXPECT_NEAR(polyline.vertices[i].x, std::cos(polyline.parameters[i]), 1e-15);
        }
        // Without tangents nothing asks for derivatives.
        EXPECT_EQ(c.countCalls("evalDeriv1At"), 0u);
    }
    // 0.01: quarter arcs halved three times.
    QEL_TestCurve3d c = circle();
    QEL_CurveTesselationParameter p = only(4);
    p.maxDistance = 0.01;
    QEL_TestPolyline3d polyline;
    ASSERT_TRUE(tesselate3d(c, p, polyline));
    EXPECT_EQ(polyline.getVertexCount(), 33u);
}

TEST(CurveTesselation, AngleBoundOnACircle)
{
    // The chord over the angle a meets the tangents at its ends at a / 2.
    for (double angle : {0.2, 0.05}) {
        QEL_TestCurve3d c = circle();
        QEL_CurveTesselationParameter p = only(4);
        p.maxAngle = angle;
        QEL_TestPolyline3d polyline;
        ASSERT_TRUE(tesselate3d(c, p, polyline));
        for (std::size_t i = 0; i + 1 < polyline.getVertexCount(); ++i) {
            const double a = polyline.parameters[i + 1] - polyline.parameters[i];
            EXPECT_LE(a / 2.0, angle + 1e-12);
            EXPECT_GT(a, angle);
        }
        EXPECT_GT(c.countCalls("evalDeriv1At"), 0u);
    }
    QEL_TestCurve3d c = circle();
    QEL_CurveTesselationParameter p = only(4);
    p.maxAngle = 0.2;
    QEL_TestPolyline3d polyline;
    ASSERT_TRUE(tesselate3d(c, p, polyline));
    EXPECT_EQ(polyline.getVertexCount(), 17u);
}

TEST(CurveTesselation, FailedEvaluations)
{
    // In the sampling: false at once, the samples before it kept and nothing refined.
    QEL_TestCurve3d c = circle();
    c.domain = QEL_Interval(0.0, 1.0);
    c.failFrom = 0.49;
    c.failTo = 0.51;
    QEL_TestPolyline3d polyline;
    TesselationRun run;
    EXPECT_FALSE(run.go<Tesselation3d>(c, QEL_CurveTesselationParameter(), polyline));
    EXPECT_EQ(polyline.getVertexCount(), 5u);
    EXPECT_EQ(run.refinements, 0u);

    // In the refinement: that segment stays as it is, the rest is refined and the result is true.
    c.failFrom = 0.54;
    c.failTo = 0.56;
    QEL_CurveTesselationParameter p = only(10);
    p.maxDistance = 1e-4;
    ASSERT_TRUE(tesselate3d(c, p, polyline));
    bool kept = false;
    for (std::size_t i = 0; i + 1 < polyline.getVertexCount(); ++i) {
        if (polyline.parameters[i] == 0.5)
            kept = std::fabs(polyline.parameters[i + 1] - 0.6) < 1e-15;
        else
            EXPECT_LE(polyline.parameters[i + 1] - polyline.parameters[i], 0.05 + 1e-15);
    }
    EXPECT_TRUE(kept);
}

TEST(CurveTesselation, SnapToleranceBoundsTheRefinement)
{
    // An unreachable distance: refinement ends where parameter steps would come within twice the
    // polyline's snap tolerance.
    QEL_TestCurve3d c = circle();
    c.domain = QEL_Interval(0.0, 1.0);
    QEL_CurveTesselationParameter p = only(2);
    p.maxDistance = 1e-300;
    QEL_TestPolyline3d polyline;
    polyline.snapTolerance = 1e-3;
    ASSERT_TRUE(tesselate3d(c, p, polyline));
    // A piece is halved while half of it is at least 2e-3: pieces of 0.5 / 128 remain.
    EXPECT_EQ(polyline.getVertexCount(), 257u);
    EXPECT_EQ(polyline.refusals, 0u);
}

TEST(CurveTesselation, PlanarCurves)
{
    QEL_TestCurve2d c;
    c.setCircle(2.0, 1.0);
    c.domain = QEL_Interval(0.0, kPi);
    QEL_CurveTesselationParameter p = only(2);
    p.maxDistance = 0.01;
    p.maxAngle = 0.3;
    QEL_TestPolyline2d polyline;
    TesselationRun run;
    ASSERT_TRUE(run.go<Tesselation2d>(c, p, polyline));
    EXPECT_TRUE(run.tangentsInStep);
    for (std::size_t i = 0; i + 1 < polyline.getVertexCount(); ++i) {
        const double a = polyline.parameters[i + 1] - polyline.parameters[i];
        EXPECT_LE(2.0 * (1.0 - std::cos(a / 2.0)), 0.01);
        EXPECT_LE(a / 2.0, 0.3);
    }
    EXPECT_NEAR(polyline.vertices.back().x, -2.0, 1e-15);
}

TEST(CurveTesselation, RefinementStopsAtTheVertexBound)
{
    // A segment of length 1e12 against a length bound of 10 would need 1e11 vertices; the
    // polyline's tiny snap tolerance does not stop it, the vertex bound does.
    const QEL_TestCurve3d c = line(1e12);
    QEL_CurveTesselationParameter p = only(1);
    p.maxEdgeLength = 10.0;
    QEL_TestPolyline3d polyline;
    polyline.snapTolerance = 1e-200;
    ASSERT_TRUE(tesselate3d(c, p, polyline));
    EXPECT_EQ(polyline.getVertexCount(), Tesselation3d::MAX_VERTICES);
    EXPECT_EQ(polyline.vertices.front(), QEL_3dPoint(0.0, 0.0, 0.0));
    EXPECT_EQ(polyline.vertices.back(), QEL_3dPoint(1e12, 0.0, 0.0));
}
