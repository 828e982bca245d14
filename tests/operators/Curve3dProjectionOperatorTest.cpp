#include <gtest/gtest.h>

#include <cmath>

#include "ApproxTestCurves.h"
#include "ProjectionTestBases.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dProjectionOperator.h"
#include "support/ArrayMeshAdapter.h"

using projection_test::baseOf;
using projection_test::plane;

namespace {

// The segment from a to b as a degree-1 NURBS curve on [0, 1].
QEL_Curve3d_ptr segment(QEL_3dPoint const& a, QEL_3dPoint const& b)
{
    return QEL_Curve3d_ptr(approx_test::nurbs(approx_test::knots(1, {0, 1}, {1, 1}), {a, b}));
}

QEL_3dPoint foot(QEL_3dPoint const& p) { return QEL_3dPoint(p[0], p[1], 0.0); }

// The largest distance of the curve's points from their feet on the segment's foot line.
double gapToFootLine(QEL_Curve3d_ptr const& result, QEL_3dPoint const& a, QEL_3dPoint const& b)
{
    return approx_test::spaceGap(result, segment(foot(a), foot(b)), 50);
}

} // namespace

TEST(Curve3dProjectionOperator, CodesOfRunsWithoutResult)
{
    const QEL_Curve3d_ptr line = segment(QEL_3dPoint(0, 0, 1), QEL_3dPoint(1, 0.5, 1));
    {
        QEL_Curve3dProjectionOperator op;
        op.setRequiredResult(false, false);
        EXPECT_TRUE(op.run());
        EXPECT_EQ(op.getProgressInfo().size(), 0u);
        EXPECT_EQ(op.getResult3d().size() + op.getResult2d().size() + op.getResult2dBase().size(), 0u);
    }
    struct Case {
        const char* what;
        bool input;
        ListOfQEL_Geometry3d_ptr base;
        double maxDistance;
        int code;
    } cases[] = {
        {"no input", false, baseOf({QEL_Geometry3d_ptr(plane(0.0))}), 10.0, 2},
        {"empty base", true, ListOfQEL_Geometry3d_ptr(), 10.0, 3},
        {"base out of reach", true, baseOf({QEL_Geometry3d_ptr(plane(-5.0))}), 1.0, 4},
        {"base of no kind projected onto", true, baseOf({QEL_Geometry3d_ptr(line)}), 10.0, 4},
    };
    for (Case const& c : cases) {
        QEL_Curve3dProjectionOperator op;
        if (c.input)
            op.setInputCurve(line);
        op.setProjectionBase(c.base);
        op.setMaxDistance(c.maxDistance);
        EXPECT_FALSE(op.run()) << c.what;
        ASSERT_EQ(op.getProgressInfo().size(), 1u) << c.what;
        EXPECT_EQ(op.getProgressInfo()[0], c.code) << c.what;
        EXPECT_EQ(op.getResult3d().size(), 0u) << c.what;
    }
    // An empty list of curves leaves no input either.
    QEL_Curve3dProjectionOperator op;
    op.setInputCurves(ListOfQEL_Curve3d_ptr());
    ListOfQEL_Curve3d_ptr assembled;
    op.getAssembledCurves(assembled);
    EXPECT_EQ(assembled.size(), 0u);
}

// A line above a planar NURBS surface projects normally onto its foot line, as a space curve and
// as a curve on the surface; the deviation is measured only when asked.
TEST(Curve3dProjectionOperator, NormalProjectionGivesTheFootLine)
{
    const QEL_3dPoint a(0, 0, 1), b(1, 0.5, 1);
    const QEL_Surface3d_ptr base = plane(0.0);
    for (bool evaluate : {false, true}) {
        QEL_Curve3dProjectionOperator op;
        ListOfQEL_Curve3d_ptr one;
        one.Append(segment(a, b));
        op.setInputCurves(one);
        op.setProjectionBase(baseOf({QEL_Geometry3d_ptr(base)}));
        op.setRequiredResult(true, true);
        op.setDeviationEvaluation(evaluate);
        op.setDeviationTolerance(1e-6);
        ASSERT_TRUE(op.run()) << evaluate;
        EXPECT_EQ(op.getProgressInfo().size(), 0u);
        const ListOfQEL_Curve3d_ptr spatial = op.getResult3d();
        ASSERT_EQ(spatial.size(), 1u);
        EXPECT_LT(gapToFootLine(spatial[0], a, b), 1e-6);
        EXPECT_LT(spatial[0]->getPointAtStart().Dist(foot(a)), 1e-6);
        EXPECT_LT(spatial[0]->getPointAtEnd().Dist(foot(b)), 1e-6);
        const ListOfQEL_CurveOnSurface3d_ptr planar = op.getResult2d();
        ASSERT_EQ(planar.size(), 1u);
        ASSERT_EQ(op.getResult2dBase().size(), 1u);
        EXPECT_EQ(op.getResult2dBase()[0].DataPtr(), base.DataPtr());
        EXPECT_LT(gapToFootLine(QEL_Curve3d_ptr(planar[0]), a, b), 1e-6);
        QEL_3dPoint onProjection, onResult;
        const double deviation = op.getMaxDeviation(&onProjection, &onResult);
        if (evaluate) {
            EXPECT_LE(deviation, 1e-6);
            EXPECT_LT(onProjection.Dist(onResult), 1e-6);
            EXPECT_LT(std::fabs(onProjection[2]), 1e-9);
        } else {
            EXPECT_EQ(deviation, 0.0);
            EXPECT_TRUE(onProjection == QEL_3dPoint::Unset);
        }
        EXPECT_EQ(op.getMaxDeviation(nullptr, nullptr), deviation);
        ListOfQEL_Curve3d_ptr assembled;
        op.getAssembledCurves(assembled);
        EXPECT_EQ(assembled.size(), 1u);
    }
}

// Without tolerance or distance limit, with extension and skipped loops, each piece is fitted on
// the knot vector of the curve it came from; along a direction with the SSI flag the pieces are
// intersection curves. Both land on the foot line.
TEST(Curve3dProjectionOperator, BaseParameterisationAndIntersectionModes)
{
    const QEL_3dPoint a(0.1, 0.2, 2), b(0.9, 0.4, 1.5);
    const QEL_KnotVector knots = approx_test::knots(2, {0, 0.4, 1}, {2, 1, 2});
    const QEL_NurbsCurve3d_ptr arc = approx_test::nurbs(knots, {a, {0.3, 0.6, 1.8}, {0.6, 0.1, 1.2}, b});
    {
        QEL_Curve3dProjectionOperator op;
        op.setInputCurve(QEL_Curve3d_ptr(arc));
        op.setProjectionBase(baseOf({QEL_Geometry3d_ptr(plane(0.0))}));
        op.setExtensionPermission(true);
        op.setSkipLoops(true);
        ASSERT_TRUE(op.run());
        ASSERT_EQ(op.getResult3d().size(), 1u);
        const QEL_NurbsCurve3d_ptr fitted(op.getResult3d()[0]);
        ASSERT_TRUE(fitted.IsValid());
        EXPECT_TRUE(fitted->getKnotVector() == knots);
        // The foot of a quadratic on a plane is that quadratic flattened: the fit is exact.
        for (double t : {0.0, 0.2, 0.4, 0.7, 1.0})
            EXPECT_LT(fitted->getPointAt(t).Dist(foot(arc->getPointAt(t))), 1e-9) << t;
    }
    // The intersection mode has pieces to refit.
    EXPECT_GE(QEL_SurfaceIntersectionCurve::getCurves(segment(a, b), baseOf({QEL_Geometry3d_ptr(plane(0.0))}), false,
                                                      false, QEL_3dVector(0, 0, -1))
                  .size(),
              1u);
    for (bool ssi : {false, true}) {
        QEL_Curve3dProjectionOperator op;
        op.setInputCurve(segment(a, b));
        op.setProjectionBase(baseOf({QEL_Geometry3d_ptr(plane(0.0))}));
        op.setProjectionDirection(QEL_3dVector(0, 0, -1));
        op.setSSI(ssi);
        op.setDeviationTolerance(1e-6);
        ASSERT_TRUE(op.run()) << ssi;
        ASSERT_GE(op.getResult3d().size(), 1u) << ssi;
        for (size_t i = 0; i < op.getResult3d().size(); ++i)
            EXPECT_LT(gapToFootLine(op.getResult3d()[i], a, b), 1e-5) << ssi;
    }
}

TEST(Curve3dProjectionOperator, MaxDistanceIsAtLeastOneThousandth)
{
    for (double height : {0.0005, 0.002}) {
        QEL_Curve3dProjectionOperator op;
        op.setInputCurve(segment(QEL_3dPoint(0, 0, height), QEL_3dPoint(1, 0.5, height)));
        op.setProjectionBase(baseOf({QEL_Geometry3d_ptr(plane(0.0))}));
        op.setMaxDistance(0.0);
        EXPECT_EQ(op.run(), height < 0.001) << height;
        op.setMaxDistance(std::nan(""));
        EXPECT_EQ(op.run(), height < 0.001) << height;
    }
}

// A segment limit below 1 switches refinement off instead of asking for a huge span count: the
// one fit on the piece's own knot vector stands.
TEST(Curve3dProjectionOperator, SegmentLimitBelowOneRefinesNothing)
{
    const QEL_3dPoint a(0, 0, 1), b(1, 0.5, 1);
    QEL_Curve3dProjectionOperator op;
    op.setInputCurve(segment(a, b));
    op.setProjectionBase(baseOf({QEL_Geometry3d_ptr(plane(0.0))}));
    op.setLimitNSegments(-3);
    op.setMaxDegree(-1);
    op.setDeviationTolerance(1e-12);
    ASSERT_TRUE(op.run());
    ASSERT_EQ(op.getResult3d().size(), 1u);
    EXPECT_LT(gapToFootLine(op.getResult3d()[0], a, b), 1e-6);
}

// A piece over a mesh gives a space result only: the 2D results and their bases stay empty.
TEST(Curve3dProjectionOperator, MeshPiecesGiveNo2dResult)
{
    QEL_TestArrayMesh_ptr mesh;
    mesh.Create(QEL_TestArrayMesh::grid(4, 4, 0.5, true));
    const QEL_3dPoint a(0.2, 0.3, 1), b(1.6, 1.1, 1);
    QEL_Curve3dProjectionOperator op;
    op.setInputCurve(segment(a, b));
    op.setProjectionBase(baseOf({QEL_Geometry3d_ptr(mesh)}));
    op.setRequiredResult(true, true);
    op.setDeviationTolerance(1e-6);
    ASSERT_TRUE(op.run());
    EXPECT_EQ(op.getResult2d().size(), 0u);
    EXPECT_EQ(op.getResult2dBase().size(), 0u);
    ASSERT_GE(op.getResult3d().size(), 1u);
    for (size_t i = 0; i < op.getResult3d().size(); ++i)
        EXPECT_LT(gapToFootLine(op.getResult3d()[i], a, b), 1e-5);
}

// Curves handed over as a list are joined into chains first: two collinear segments meeting at a
// point (given in the wrong order, one reversed) become one input whose ends are the chain's.
TEST(Curve3dProjectionOperator, CurvesOfOneChainAreJoinedIntoOneInput)
{
    const QEL_3dPoint a(0, 0, 1), b(1, 0.5, 1), c(2, 1, 1);
    ListOfQEL_Curve3d_ptr pieces;
    pieces.Append(segment(c, b));
    pieces.Append(segment(a, b));
    QEL_Curve3dProjectionOperator op;
    op.setInputCurves(pieces);
    ListOfQEL_Curve3d_ptr assembled;
    op.getAssembledCurves(assembled);
    ASSERT_EQ(assembled.size(), 1u);
    const QEL_3dPoint s = assembled[0]->getPointAtStart(), e = assembled[0]->getPointAtEnd();
    EXPECT_TRUE((s.Dist(a) < 1e-9 && e.Dist(c) < 1e-9) || (s.Dist(c) < 1e-9 && e.Dist(a) < 1e-9));
    op.setProjectionBase(baseOf({QEL_Geometry3d_ptr(plane(0.0))}));
    op.setRequiredResult(false, true);
    ASSERT_TRUE(op.run());
    ASSERT_EQ(op.getResult3d().size(), 1u);
    EXPECT_LT(std::fabs(op.getResult3d()[0]->getPointAtStart()[2]), 1e-6);
}
