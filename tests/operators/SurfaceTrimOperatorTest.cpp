/*
 * Cuts a surface along planes, parameter curves, 3d curves or other surfaces and checks the
 * pieces. Most inputs have x = u and y = v, so a cut at a known y is expected at the same v.
 * Pieces are read with getResult(index) in order of increasing v, and an index without a piece
 * returns the input itself, which is why many checks compare against the input. gapToInput() suits
 * cuts along v = constant, where pieces keep the input's parameters; gapToArc() measures the cut
 * edge of a curved cut. Some runs raise the degree of the input object in place, so those tests
 * build separate surfaces for reference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ApproxTestSurfaces.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/SurfaceTrimOperator.h"

namespace {

// One bicubic span over [0, 1]^2 with x = u and y = v, z a gentle wave.
QEL_NurbsSurface3d_ptr bicubic(QEL_MatrixOfDouble const* weights = nullptr)
{
    // A single cubic span has 4 control points. Spacing them at 0, 1/3, 2/3 and 1 is what makes x
    // = u and y = v hold; unequal weights would bend that relation.
    const QEL_KnotVector k(3, QEL_Interval(0.0, 1.0));
    std::vector<QEL_3dPoint> pts;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            pts.push_back(QEL_3dPoint(i / 3.0, j / 3.0, 0.2 * std::sin(1.3 * i) * std::cos(0.9 * j)));
    return approx_test::surface(k, k, pts, weights);
}

// A straight line in the (u, v) plane of the surface, running from a at t = 0 to b at t = 1.
// Swapping the ends reverses the tool.
QEL_Curve2d_ptr segment(QEL_2dPoint const& a, QEL_2dPoint const& b)
{
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d(a, b, QEL_Interval(0.0, 1.0)));
    return QEL_Curve2d_ptr(c);
}

// x(t) = t, y(t) a parabola from 0.4 through 0.6 (control 0.65) to 0.45.
QEL_Curve2d_ptr arc()
{
    // The x values 0, 0.5, 1 are evenly spaced, which makes x(t) = t and lets callers use u as the
    // curve parameter.
    ListOfQEL_2dPoint pts;
    pts.Append(QEL_2dPoint(0.0, 0.4));
    pts.Append(QEL_2dPoint(0.5, 0.65));
    pts.Append(QEL_2dPoint(1.0, 0.45));
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d(QEL_KnotVector(2, QEL_Interval(0.0, 1.0)), &pts, nullptr));
    return QEL_Curve2d_ptr(c);
}
// The Bernstein form of the same parabola. At t = 0.5 it gives 0.1 + 0.325 + 0.1125 = 0.5375, so
// the control value 0.65 is not reached.
double arcY(double t) { return 0.4 * (1 - t) * (1 - t) + 2 * 0.65 * t * (1 - t) + 0.45 * t * t; }

// Sets the operator to cut s along the arc with the degree loop's tolerance and maximum degree.
void cutByArc(QEL_SurfaceTrimOperator& op, QEL_Surface3d_ptr const& s, double tolerance, std::size_t maxDegree)
{
    // The unset point means that no side is picked.
    op.setInputSurface(s, QEL_3dPoint::Unset);
    op.setTrimCurve(arc(), QEL_2dVector::Zero);
    op.setDeviationTolerance(tolerance);
    op.setMaxDegree(maxDegree);
}

// Largest distance between the piece and the input at the same parameters, over the piece's domain.
double gapToInput(QEL_Surface3d_ptr const& piece, QEL_Surface3d_ptr const& input)
{
    const QEL_Interval U = piece->getDomain(QEL_PARAM_U), V = piece->getDomain(QEL_PARAM_V);
    double gap = 0.0;
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) {
            // Samples run over the piece's own domain, which must lie inside the input's domain
            // for the second evaluation to make sense.
            const double u = U.getValueAtBarycentricCoordinate(i / 8.0), v = V.getValueAtBarycentricCoordinate(j / 8.0);
            gap = std::max(gap, piece->getPointAt(u, v).Dist(input->getPointAt(u, v)));
        }
    return gap;
}

// Largest distance of the piece's edge at v = bound from the surface over the arc.
double gapToArc(QEL_Surface3d_ptr const& piece, QEL_Surface3d_ptr const& input, int bound)
{
    // Bound 0 is the lower and 1 the upper end of v. The cut edge is the upper one of the first
    // piece and the lower one of the second, hence the 1 - k used by callers.
    const double v = piece->getDomain(QEL_PARAM_V)[bound];
    double gap = 0.0;
    for (int i = 0; i <= 20; ++i) {
        const double u = i / 20.0;
        // Assumes that the piece kept the input's u parameter along the cut, over [0, 1].
        gap = std::max(gap, piece->getPointAt(u, v).Dist(input->getPointAt(u, arcY(u))));
    }
    return gap;
}

} // namespace

TEST(SurfaceTrimOperator, PlaneThroughAnIsoLineGivesTheTrimmedInput)
{
    QEL_Surface3d_ptr input(bicubic());
    QEL_SurfaceTrimOperator op;
    op.setInputSurface(input, QEL_3dPoint::Unset);
    // With y = v this plane meets the surface exactly in the line v = 0.5.
    op.setTrimPlane(QEL_Plane(QEL_3dPoint(0.0, 0.5, 0.0), QEL_3dVector::YAxis));
    ASSERT_TRUE(op.run());
    ASSERT_TRUE(op.getResult(0) != input);
    ASSERT_TRUE(op.getResult(1) != input);
    // Index 2 is past the last piece and -1 is below the first; both fall back to the input
    // instead of failing.
    EXPECT_TRUE(op.getResult(2) == input);
    EXPECT_TRUE(op.getResult(-1) == input);
    // No approximation takes place on an iso line, so no deviation is reported.
    EXPECT_EQ(op.getResultDeviation(), QEL_UNSET);
    EXPECT_TRUE(op.getPreparedTrimCurve().IsNull());
    const QEL_Interval expected[2] = {QEL_Interval(0.0, 0.5), QEL_Interval(0.5, 1.0)};
    for (int k = 0; k < 2; ++k) {
        QEL_Surface3d_ptr piece = op.getResult(k);
        EXPECT_NEAR(piece->getDomain(QEL_PARAM_V)[0], expected[k][0], 1e-9) << k;
        EXPECT_NEAR(piece->getDomain(QEL_PARAM_V)[1], expected[k][1], 1e-9) << k;
        EXPECT_EQ(piece->getDomain(QEL_PARAM_U), QEL_Interval(0.0, 1.0));
        EXPECT_LT(gapToInput(piece, input), 1e-9) << k;
    }
}

TEST(SurfaceTrimOperator, CurvedCutEdgesFollowTheTool)
{
    QEL_Surface3d_ptr input(bicubic());
    QEL_SurfaceTrimOperator op;
    // Tolerance 0 with maximum degree 0 gives a single pass at degree 3.
    cutByArc(op, input, 0.0, 0);
    ASSERT_TRUE(op.run());
    ASSERT_TRUE(op.getResult(1) != input);
    // Before the cut its upper edge, after it the lower one; cubic along the cut only approximates.
    EXPECT_LT(gapToArc(op.getResult(0), input, 1), 2e-2);
    EXPECT_LT(gapToArc(op.getResult(1), input, 0), 2e-2);
    // The edge S(u, y(u)) of a bicubic over a parabola has degree 9 in u: raised that far it is exact.
    QEL_NurbsSurface3d_ptr raised = bicubic();
    QEL_SurfaceTrimOperator exact;
    // The degree follows from 3 in u plus 3 in v times 2 for the parabola, 3 + 3 * 2 = 9. At that
    // degree the edge can be represented, so the error drops to rounding level.
    cutByArc(exact, QEL_Surface3d_ptr(raised), 1e-13, 9);
    ASSERT_TRUE(exact.run());
    // The caller's surface object has itself been raised, which holders of the same pointer will
    // see.
    EXPECT_EQ(raised->getDegree(QEL_PARAM_U), 9u);
    EXPECT_LE(exact.getResultDeviation(), 1e-8);
    // Measured against the separate degree 3 input, so an error made while raising the degree
    // would show as well.
    EXPECT_LT(gapToArc(exact.getResult(0), input, 1), 1e-8);
    EXPECT_LT(gapToArc(exact.getResult(1), input, 0), 1e-8);
    // Away from the cut the pieces keep the input's boundary.
    for (int i = 0; i <= 10; ++i) {
        const double u = i / 10.0;
        EXPECT_LT(op.getResult(0)->getPointAt(u, 0.0).Dist(input->getPointAt(u, 0.0)), 1e-3);
        EXPECT_LT(op.getResult(1)->getPointAt(u, 1.0).Dist(input->getPointAt(u, 1.0)), 1e-3);
    }
}

TEST(SurfaceTrimOperator, DegreeLoopRaisesToTheMaximumAndKeepsTheBest)
{
    QEL_NurbsSurface3d_ptr surface = bicubic();
    QEL_NurbsSurface3d_ptr reference = bicubic();
    QEL_SurfaceTrimOperator once;
    // A pass without raising supplies the deviation that the loop has to match or beat.
    cutByArc(once, QEL_Surface3d_ptr(reference), 1e-15, 0);
    ASSERT_TRUE(once.run());
    const double first = once.getResultDeviation();
    ASSERT_TRUE(std::isfinite(first));
    EXPECT_GT(first, 0.0);
    EXPECT_EQ(reference->getDegree(QEL_PARAM_U), 3u);

    QEL_SurfaceTrimOperator op;
    // The tolerance 1e-15 is out of reach at degree 6, as an exact edge needs 9, so the loop runs
    // up to the maximum.
    cutByArc(op, QEL_Surface3d_ptr(surface), 1e-15, 6);
    ASSERT_TRUE(op.run());
    EXPECT_EQ(surface->getDegree(QEL_PARAM_U), 6u);
    // The cut runs along u, so the degree in v is left alone.
    EXPECT_EQ(surface->getDegree(QEL_PARAM_V), 3u);
    // Not strictly smaller: the best attempt is kept, which may be the first one.
    EXPECT_LE(op.getResultDeviation(), first);
    // The kept pieces deviate as reported; the raised input keeps its shape.
    const double measured = std::max(gapToArc(op.getResult(0), QEL_Surface3d_ptr(reference), 1),
                                     gapToArc(op.getResult(1), QEL_Surface3d_ptr(reference), 0));
    EXPECT_LT(measured, op.getResultDeviation() + 1e-6);
    EXPECT_LT(gapToInput(QEL_Surface3d_ptr(surface), QEL_Surface3d_ptr(reference)), 1e-12);
}

TEST(SurfaceTrimOperator, TwoCurvesGivenReversedAreExchanged)
{
    QEL_Surface3d_ptr input(bicubic());
    // The first tool lies above the second and also runs from u = 1 to u = 0, so both order and
    // direction have to be sorted out.
    const QEL_Curve2d_ptr upper = segment(QEL_2dPoint(1.0, 0.75), QEL_2dPoint(0.0, 0.75));
    const QEL_Curve2d_ptr lower = segment(QEL_2dPoint(0.0, 0.25), QEL_2dPoint(1.0, 0.25));
    // The domains are the v ranges expected at indices 0, 1 and so on. A start or end side keeps
    // the middle strip plus the strip below or above it; neither end keeps the middle alone.
    struct Case {
        bool all;
        QEL_CurveSide side;
        std::vector<QEL_Interval> domains;
    } cases[] = {
        {true, QEL_CURVE_START, {QEL_Interval(0, 0.25), QEL_Interval(0.25, 0.75), QEL_Interval(0.75, 1)}},
        {false, QEL_CURVE_END, {QEL_Interval(0.25, 0.75), QEL_Interval(0.75, 1)}},
        {false, QEL_CURVE_START, {QEL_Interval(0, 0.25), QEL_Interval(0.25, 0.75)}},
        {false, QEL_CURVE_NEITHER_END, {QEL_Interval(0.25, 0.75)}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "all " << c.all << " side " << c.side);
        QEL_SurfaceTrimOperator op;
        op.setInputSurface(input, QEL_3dPoint::Unset);
        op.setTrimCurves(upper, QEL_2dVector(0.1, 0.1), lower, QEL_2dVector::Zero);
        op.setCreateAll(c.all, c.side);
        ASSERT_TRUE(op.run());
        for (std::size_t k = 0; k < c.domains.size(); ++k) {
            QEL_Surface3d_ptr piece = op.getResult(static_cast<int>(k));
            ASSERT_TRUE(piece != input) << k;
            EXPECT_NEAR(piece->getDomain(QEL_PARAM_V)[0], c.domains[k][0], 1e-9) << k;
            EXPECT_NEAR(piece->getDomain(QEL_PARAM_V)[1], c.domains[k][1], 1e-9) << k;
            EXPECT_LT(gapToInput(piece, input), 1e-9) << k;
        }
        // The index just past the expected pieces returns the input, which proves that no extra
        // piece was made and that the pieces are stored without gaps.
        EXPECT_TRUE(op.getResult(static_cast<int>(c.domains.size())) == input);
    }
}

TEST(SurfaceTrimOperator, CurveEndingBeyondTheSnapToleranceFails)
{
    QEL_Surface3d_ptr input(bicubic());
    const double tol = input->getParameterSnapTolerances()[0];
    // Half the tolerance is snapped to the boundary and the cut succeeds; twice the tolerance
    // counts as ending inside the surface.
    for (double miss : {0.5 * tol, 2.0 * tol}) {
        QEL_SurfaceTrimOperator op;
        op.setInputSurface(input, QEL_3dPoint::Unset);
        // Started on the u-maximal boundary, ending near the u-minimal one.
        op.setTrimCurve(segment(QEL_2dPoint(1.0, 0.5), QEL_2dPoint(miss, 0.5)), QEL_2dVector::Zero);
        EXPECT_EQ(op.run(), miss < tol) << miss;
        EXPECT_EQ(op.getResult(0) == input, miss > tol);
    }
}

TEST(SurfaceTrimOperator, PickPointChoosesAndStoresTheSide)
{
    QEL_Surface3d_ptr input(bicubic());
    // The plane satisfies 0.2x + y = 0.4, so the cut falls from v = 0.4 at u = 0 to v = 0.2 at u =
    // 1.
    const QEL_Plane plane(QEL_3dPoint(0.0, 0.4, 0.0), QEL_3dVector(0.2, 1.0, 0.0));
    {
        QEL_SurfaceTrimOperator op;
        op.setInputSurface(input, QEL_3dPoint::Unset);
        op.setTrimPlane(plane);
        // With a single cut and neither end requested, the pick point alone decides which piece is
        // made. Without one the run has nothing to choose and fails.
        op.setCreateAll(false, QEL_CURVE_NEITHER_END);
        EXPECT_FALSE(op.run());
        EXPECT_TRUE(op.getResult(0) == input);
    }
    QEL_SurfaceTrimOperator op;
    // At u = 0.5 the cut is at v = 0.3, so a pick at v = 0.9 selects the piece after it.
    op.setInputSurface(input, input->getPointAt(0.5, 0.9));
    op.setTrimPlane(plane);
    op.setCreateAll(false, QEL_CURVE_NEITHER_END);
    ASSERT_TRUE(op.run());
    QEL_Surface3d_ptr after = op.getResult(0);
    EXPECT_TRUE(op.getResult(1) == input);
    EXPECT_NEAR(after->getDomain(QEL_PARAM_V)[1], 1.0, 1e-12);
    EXPECT_GT(after->getDomain(QEL_PARAM_V)[0], 0.2);
    // A changed pick point no longer matters: the side is stored.
    op.setInputSurface(input, input->getPointAt(0.5, 0.05));
    ASSERT_TRUE(op.run());
    EXPECT_NEAR(op.getResult(0)->getDomain(QEL_PARAM_V)[1], 1.0, 1e-12);
    EXPECT_TRUE(op.getResult(1) == input);
}

TEST(SurfaceTrimOperator, RationalWeightsDecideThePiecesKind)
{
    QEL_MatrixOfDouble product(4, 4, 1.0), scattered(4, 4, 1.0);
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) {
            // Binary fractions, so the product factors exactly.
            product(i, j) = (1.0 + 0.25 * i) * (1.0 + 0.5 * (3 - j));
            // These do not factor: the weights at (0, 0), (1, 0), (0, 1) and (1, 1) are 1, 1.2,
            // 1.3 and 1, and 1 * 1 differs from 1.2 * 1.3.
            scattered(i, j) = 1.0 + 0.4 * ((i * 7 + j * 3) % 5) / 4.0;
        }
    for (bool decomposable : {true, false}) {
        QEL_Surface3d_ptr input(bicubic(decomposable ? &product : &scattered));
        QEL_SurfaceTrimOperator op;
        cutByArc(op, input, 0.0, 0);
        ASSERT_TRUE(op.run()) << decomposable;
        for (int k = 0; k < 2; ++k) {
            QEL_NurbsSurface3d_ptr piece(op.getResult(k));
            ASSERT_TRUE(piece.IsValid());
            // Weights that split into a u and a v factor carry over to rational pieces. Otherwise
            // the pieces are non-rational and only approximate the input.
            EXPECT_EQ(piece->isRational(), decomposable) << k;
            EXPECT_LT(gapToArc(op.getResult(k), input, 1 - k), 2e-2) << decomposable << k;
        }
    }
}

TEST(SurfaceTrimOperator, ThreeDimensionalCurveIsProjectedAndKept)
{
    QEL_NurbsSurface3d_ptr surface = bicubic();
    QEL_Curve3d_ptr iso;
    ASSERT_TRUE(surface->createIsoCurve(QEL_PARAM_V, 0.5, iso));
    QEL_SurfaceTrimOperator op;
    op.setInputSurface(QEL_Surface3d_ptr(surface), QEL_3dPoint::Unset);
    op.setTrimCurve(iso);
    // The plane set later does not replace the curve.
    op.setTrimPlane(QEL_Plane(QEL_3dPoint(0.0, 0.1, 0.0), QEL_3dVector::YAxis));
    ASSERT_TRUE(op.run());
    // A 3d tool first has to be turned into a curve on the surface, and that curve stays available
    // after the run.
    EXPECT_TRUE(op.getPreparedTrimCurve().IsAKindOf("QEL_SurfaceCurve"));
    for (int k = 0; k < 2; ++k) {
        QEL_Surface3d_ptr piece = op.getResult(k);
        ASSERT_TRUE(piece != QEL_Surface3d_ptr(surface));
        EXPECT_NEAR(piece->getDomain(QEL_PARAM_V)[1 - k], 0.5, 1e-6) << k;
        EXPECT_LT(gapToInput(piece, QEL_Surface3d_ptr(surface)), 1e-5) << k;
    }
}

TEST(SurfaceTrimOperator, BadInputFailsWithoutPieces)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QEL_Surface3d_ptr input(bicubic());
    struct Case {
        const char* name;
        QEL_Surface3d_ptr surface;
        QEL_Curve2d_ptr curve;
        QEL_Plane plane;
    } cases[] = {
        {"no input", QEL_Surface3d_ptr(), segment(QEL_2dPoint(0, 0.5), QEL_2dPoint(1, 0.5)), QEL_Plane()},
        {"NaN curve", input, segment(QEL_2dPoint(0, nan), QEL_2dPoint(1, 0.5)), QEL_Plane()},
        {"curve ending inside", input, segment(QEL_2dPoint(0, 0.5), QEL_2dPoint(0.5, 0.5)), QEL_Plane()},
        {"plane missing the surface", input, QEL_Curve2d_ptr(),
         QEL_Plane(QEL_3dPoint(0, 5, 0), QEL_3dVector::YAxis)},
        {"invalid plane", input, QEL_Curve2d_ptr(), QEL_Plane(QEL_3dPoint::Origin, QEL_3dVector::Zero)},
        {"NaN plane", input, QEL_Curve2d_ptr(), QEL_Plane(QEL_3dPoint(nan, 0, 0), QEL_3dVector::YAxis)},
    };
    for (Case const& c : cases) {
        QEL_SurfaceTrimOperator op;
        // The NaN pick point accompanies all of the cases, including the one without a surface.
        op.setInputSurface(c.surface, QEL_3dPoint(nan, 0, 0));
        op.setTrimPlane(c.plane);
        // This tests the pointer, not the geometry, so the curve with a NaN end still reaches the
        // operator. It is set after the plane and takes precedence over it.
        if (c.curve.IsValid())
            op.setTrimCurve(c.curve, QEL_2dVector::Zero);
        EXPECT_FALSE(op.run()) << c.name;
        // With no input the fallback is a null surface, equal to the null one passed in.
        EXPECT_TRUE(op.getResult(0) == c.surface) << c.name;
    }
    // A list that is empty or cannot be joined (no usable curve) leaves the tool in force.
    QEL_SurfaceTrimOperator op;
    op.setInputSurface(input, QEL_3dPoint::Unset);
    op.setTrimCurve(segment(QEL_2dPoint(0, 0.5), QEL_2dPoint(1, 0.5)), QEL_2dVector::Zero);
    op.setTrimCurves(ListOfQEL_Curve3d_ptr());
    ListOfQEL_Curve3d_ptr apart;
    // Two null curves make a list that is not empty but holds nothing to join.
    apart.Append(QEL_Curve3d_ptr());
    apart.Append(QEL_Curve3d_ptr());
    op.setTrimCurves(apart);
    ASSERT_TRUE(op.run());
    // The segment at v = 0.5 set before the two lists is still the tool.
    EXPECT_NEAR(op.getResult(0)->getDomain(QEL_PARAM_V)[1], 0.5, 1e-9);
    EXPECT_TRUE(op.getPreparedTrimCurve().IsNull());
}

namespace {

// The wall y = 0.5 over x in [x0, x1] and z in [-1, 1], x along u.
QEL_Surface3d_ptr wall(double x0, double x1)
{
    const QEL_KnotVector k(1, QEL_Interval(0.0, 1.0));
    // The height from -1 to 1 clears the wave of the input, which stays within 0.2 of z = 0, so
    // only the x range decides how far the cut reaches.
    return QEL_Surface3d_ptr(approx_test::surface(
        k, k, {QEL_3dPoint(x0, 0.5, -1), QEL_3dPoint(x0, 0.5, 1), QEL_3dPoint(x1, 0.5, -1), QEL_3dPoint(x1, 0.5, 1)}));
}

// Two pieces meeting at v = 0.5, each the input there.
void expectHalves(QEL_SurfaceTrimOperator const& op, QEL_Surface3d_ptr const& input, double tol)
{
    for (int k = 0; k < 2; ++k) {
        QEL_Surface3d_ptr piece = op.getResult(k);
        ASSERT_TRUE(piece != input) << k;
        EXPECT_NEAR(piece->getDomain(QEL_PARAM_V)[1 - k], 0.5, tol) << k;
        EXPECT_LT(gapToInput(piece, input), tol) << k;
    }
}

} // namespace

TEST(SurfaceTrimOperator, TrimSurfaceCutsAlongTheIntersection)
{
    QEL_Surface3d_ptr input(bicubic());
    QEL_SurfaceTrimOperator op;
    op.setInputSurface(input, QEL_3dPoint::Unset);
    // The wall sticks out by 0.5 beyond the input's x range on both sides, so the intersection
    // runs from boundary to boundary without enlargement.
    op.setTrimSurface(wall(-0.5, 1.5));
    ASSERT_TRUE(op.run());
    EXPECT_TRUE(op.getPreparedTrimCurve().IsAKindOf("QEL_SurfaceIntersectionCurve"));
    expectHalves(op, input, 1e-5);
    // The stored intersection curve is the tool of a second run.
    ASSERT_TRUE(op.run());
    expectHalves(op, input, 1e-5);
}

TEST(SurfaceTrimOperator, ShortTrimSurfaceReachesTheBoundariesOnlyWhenEnlarged)
{
    // A tilted bilinear sheet keeps the crossing searches cheap.
    const QEL_KnotVector k(1, QEL_Interval(0.0, 1.0));
    QEL_Surface3d_ptr input(approx_test::surface(
        k, k, {QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 1, 0.1), QEL_3dPoint(1, 0, 0.2), QEL_3dPoint(1, 1, 0.1)}));
    for (bool enlarge : {false, true}) {
        QEL_SurfaceTrimOperator op;
        op.setInputSurface(input, QEL_3dPoint::Unset);
        op.setEnlargement(enlarge, 0.3);
        // The wall stops 0.1 short of both u boundaries. Unenlarged, the intersection ends inside
        // the surface and the run fails, as it does for a curve ending inside.
        op.setTrimSurface(wall(0.1, 0.9));
        ASSERT_EQ(op.run(), enlarge);
        if (enlarge)
            expectHalves(op, input, 1e-5);
    }
}

TEST(SurfaceTrimOperator, TrimSurfaceWithABoundaryOnTheInputCutsThere)
{
    QEL_NurbsSurface3d_ptr input = bicubic();
    QEL_NurbsCurve3d_ptr iso;
    ASSERT_TRUE(input->createNurbsIsoCurve(QEL_PARAM_V, 0.5, iso));
    // Ruled upwards from the iso line v = 0.5, which is its v-minimal side.
    std::vector<QEL_3dPoint> pts;
    for (std::size_t i = 0; i < iso->getControlPointCount(); ++i) {
        QEL_3dPoint p;
        iso->getControlPoint(i, p);
        // The iso point comes first and its lifted copy second, so the iso line becomes the edge
        // at the tool's v = 0. Using the iso curve's own knots makes that edge match the line
        // exactly.
        pts.push_back(p);
        pts.push_back(p + QEL_3dVector(0.0, 0.0, 1.0));
    }
    QEL_Surface3d_ptr tool(approx_test::surface(iso->getKnotVector(), QEL_KnotVector(1, QEL_Interval(0, 1)), pts));
    QEL_SurfaceTrimOperator op;
    op.setInputSurface(QEL_Surface3d_ptr(input), QEL_3dPoint::Unset);
    op.setTrimSurface(tool);
    ASSERT_TRUE(op.run());
    // The touching boundary serves as the tool here, so the kind of curve differs from the one a
    // true crossing produces.
    EXPECT_TRUE(op.getPreparedTrimCurve().IsAKindOf("QEL_CurveOverSurface3d"));
    expectHalves(op, QEL_Surface3d_ptr(input), 1e-6);
}

TEST(SurfaceTrimOperator, KnotJustBelowTheCutIsRemovedFromTheBeforePiece)
{
    // Two cubic spans in v meeting at 0.5; x = u, y = v.
    const QEL_KnotVector ku(3, QEL_Interval(0.0, 1.0));
    // Seven knots for degree 3 mean 5 control points, as this knot vector carries no extra knot at
    // either end.
    const QEL_KnotVector kv(3, approx_test::list({0, 0, 0, 0.5, 1, 1, 1}));
    std::vector<QEL_3dPoint> pts;
    QEL_ListOfDouble greville;
    // Averages of three consecutive knots, here 0, 1/6, 0.5, 5/6 and 1. Used as y coordinates they
    // give y = v despite the inner knot.
    kv.getGrevilleAbscissae(greville);
    for (int i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 5; ++j)
            pts.push_back(QEL_3dPoint(i / 3.0, greville[j], 0.1 * std::sin(2.0 * i + 3.0 * j)));
    QEL_Surface3d_ptr input(approx_test::surface(ku, kv, pts));
    // The cut rises from y0 to y1, and the piece before it ends at y1. In the first case the knot
    // 0.5 is 0.01 below that end and is dropped; in the second it is 0.1 below and stays.
    struct Case {
        double y0, y1;
        bool kept;
    } cases[] = {{0.45, 0.51, false}, {0.55, 0.6, true}};
    for (Case const& c : cases) {
        QEL_SurfaceTrimOperator op;
        op.setInputSurface(input, QEL_3dPoint::Unset);
        op.setTrimCurve(segment(QEL_2dPoint(0.0, c.y0), QEL_2dPoint(1.0, c.y1)), QEL_2dVector::Zero);
        op.setCreateAll(false, QEL_CURVE_START);
        ASSERT_TRUE(op.run()) << c.y0;
        QEL_NurbsSurface3d_ptr before(op.getResult(0));
        ASSERT_TRUE(before.IsValid());
        EXPECT_NEAR(before->getDomain(QEL_PARAM_V)[1], c.y1, 1e-9);
        QEL_ListOfDouble knots;
        before->getKnotVector(QEL_PARAM_V).getKnotValues(knots);
        EXPECT_EQ(knots.contains(0.5, false), c.kept) << c.y0;
        // The cut edge runs along the segment.
        for (int i = 0; i <= 10; ++i) {
            // The edge at v = y1 of the piece stands for the slanted line in the input, so the two
            // are evaluated at different v values.
            const double u = i / 10.0, y = c.y0 + u * (c.y1 - c.y0);
            EXPECT_LT(before->getPointAt(u, c.y1).Dist(input->getPointAt(u, y)), 5e-3) << c.y0 << " " << u;
        }
    }
}
