#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FaceFixtures.h"
#include "FaceUtilsAccess.h"
#include "qel/geometry/CurveTesselationParameter.h"
#include "qel/math/BoundingBox.h"
#include "qel/topology/FaceUtils.h"

using qel_test::chain;
using qel_test::face;
using qel_test::hole;
using qel_test::plane;
using qel_test::polyline;
using qel_test::segment;
using qel_test::square;
using Access = qel_detail::FaceUtilsAccess;

namespace {

// The signed area of a loop from its tessellation (shoelace): independent of the cut.
double loopArea(QEL_FaceLoop_ptr const& loop)
{
    QEL_PolylineCurve2d_ptr p;
    p.Create(new QEL_PolylineCurve2d(10));
    EXPECT_TRUE(Access::tesselateLoop(loop, p, nullptr));
    double a = 0.0;
    const std::size_t n = p->getVertexCount();
    for (std::size_t i = 0; i < n; ++i) {
        const QEL_2dPoint q = (*p)[i], r = (*p)[(i + 1) % n];
        a += q.x * r.y - r.x * q.y;
    }
    return a * 0.5;
}

// The area of the face: outer loop plus the (negative) holes.
double faceArea(QEL_Face_ptr const& f)
{
    double a = 0.0;
    for (std::size_t k = 0; k < f->getLoopCount(); ++k)
        a += loopArea(f->getLoop(k));
    return a;
}

QEL_Face_ptr squareFace(ListOfQEL_Curve2d_ptr const& outer = square(0, 0, 1, 1))
{
    QEL_Face_ptr f = face();
    EXPECT_TRUE(f->setOuterLoop(outer, false));
    return f;
}

bool active(QEL_Face_ptr const& f, double u, double v)
{
    return QEL_FaceUtils::isActiveParameter(f, QEL_2dPoint(u, v), true, 1e-5);
}

} // namespace

TEST(FaceTrimming, ALineAcrossASquareKeepsTheSideWithoutThePick)
{
    const QEL_Curve2d_ptr line = segment(QEL_2dPoint(0.5, -0.25), QEL_2dPoint(0.5, 1.25));
    struct Case {
        QEL_2dPoint pick;
        double keptU;
        double lostU;
    } cases[] = {{QEL_2dPoint(0.25, 0.5), 0.75, 0.25}, {QEL_2dPoint(0.75, 0.5), 0.25, 0.75}};
    for (auto const& c : cases) {
        const QEL_Face_ptr f = squareFace();
        ListOfQEL_Face_ptr result;
        ASSERT_TRUE(QEL_FaceUtils::addTrim(f, line, c.pick, result, true, 0.0));
        ASSERT_EQ(result.size(), 1u);
        const QEL_Face_ptr& r = result[0];
        EXPECT_TRUE(r->isValid());
        EXPECT_NEAR(faceArea(r), 0.5, 1e-9);
        EXPECT_TRUE(active(r, c.keptU, 0.5));
        EXPECT_FALSE(active(r, c.lostU, 0.5));
        // The piece of the line is the last trim of the outer loop.
        const QEL_FaceLoop_ptr outer = r->getOuterLoop();
        const QEL_FaceTrim_ptr last = outer->getFaceTrim(outer->getTrimCount() - 1);
        EXPECT_NEAR(last->getPointAtStart().x, 0.5, 1e-12);
        EXPECT_NEAR(last->getPointAtEnd().x, 0.5, 1e-12);
        // The input face is unchanged.
        EXPECT_NEAR(faceArea(f), 1.0, 1e-12);
        EXPECT_EQ(f->getOuterLoop()->getTrimCount(), 4u);
    }
}

TEST(FaceTrimming, ASquareWithAReversedEdgeCutsLikeThePlainOne)
{
    // The top edge given from (0, 1) to (1, 1): the loop reverts that trim.
    ListOfQEL_Curve2d_ptr outer = chain({QEL_2dPoint(0, 0), QEL_2dPoint(1, 0), QEL_2dPoint(1, 1)});
    outer.Append(segment(QEL_2dPoint(0, 1), QEL_2dPoint(1, 1)));
    outer.Append(segment(QEL_2dPoint(0, 1), QEL_2dPoint(0, 0)));
    const QEL_Face_ptr f = squareFace(outer);
    ASSERT_TRUE(f->isValid());
    ASSERT_TRUE(f->getOuterLoop()->getFaceTrim(2)->isReverted());
    const QEL_Curve2d_ptr line = segment(QEL_2dPoint(0.5, -0.25), QEL_2dPoint(0.5, 1.25));

    QEL_NurbsCurve2d_ptr nurbs;
    ASSERT_TRUE(line->createNurbsCurve(nurbs));
    QEL_LoopIntersectionRegistry_ptr registry;
    Access::computeLoopIntersections(f, nurbs, registry);
    ASSERT_EQ(registry->m_eventCount, 2);
    EXPECT_EQ(registry->m_events[0]->m_type, 1);
    EXPECT_EQ(registry->m_events[1]->m_type, 2);

    for (double pickU : {0.25, 0.75}) {
        ListOfQEL_Face_ptr result;
        ASSERT_TRUE(QEL_FaceUtils::addTrim(f, line, QEL_2dPoint(pickU, 0.5), result, true, 0.0));
        ASSERT_EQ(result.size(), 1u);
        EXPECT_TRUE(result[0]->isValid());
        EXPECT_NEAR(faceArea(result[0]), 0.5, 1e-9);
        EXPECT_FALSE(active(result[0], pickU, 0.5));
        EXPECT_TRUE(active(result[0], 1.0 - pickU, 0.5));
    }
}

TEST(FaceTrimming, AClosedCurveMakesAnOuterLoopOrAHole)
{
    // Given clockwise: the cut turns it as each use needs.
    const ListOfQEL_Curve2d_ptr diamondCurves =
        chain({QEL_2dPoint(0.5, 0.2), QEL_2dPoint(0.2, 0.5), QEL_2dPoint(0.5, 0.8), QEL_2dPoint(0.8, 0.5),
               QEL_2dPoint(0.5, 0.2)});
    const QEL_Curve2d_ptr diamond = polyline({QEL_2dPoint(0.5, 0.2), QEL_2dPoint(0.2, 0.5), QEL_2dPoint(0.5, 0.8),
                                              QEL_2dPoint(0.8, 0.5), QEL_2dPoint(0.5, 0.2)});
    const double inside = 0.18;
    const QEL_Face_ptr f = squareFace();
    ASSERT_TRUE(f->addLoop(hole(0.02, 0.02, 0.1, 0.1)));

    ListOfQEL_Face_ptr result;
    ASSERT_TRUE(QEL_FaceUtils::addTrim(f, diamond, QEL_2dPoint(0.9, 0.9), result, true, 0.0));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_TRUE(result[0]->isValid());
    // Counter-clockwise, and the hole outside the curve is gone.
    EXPECT_NEAR(loopArea(result[0]->getOuterLoop()), inside, 1e-9);
    EXPECT_EQ(result[0]->getLoopCount(), 1u);

    ASSERT_TRUE(QEL_FaceUtils::addTrim(f, diamond, QEL_2dPoint(0.5, 0.5), result, true, 0.0));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_TRUE(result[0]->isValid());
    ASSERT_EQ(result[0]->getLoopCount(), 3u);
    EXPECT_NEAR(loopArea(result[0]->getLoop(2)), -inside, 1e-9);
    EXPECT_NEAR(faceArea(result[0]), 1.0 - 0.0064 - inside, 1e-9);
    EXPECT_FALSE(active(result[0], 0.5, 0.5));
    EXPECT_TRUE(active(result[0], 0.9, 0.9));
}

TEST(FaceTrimming, ACutThroughAHoleMergesItIntoTheBoundary)
{
    // Hole 1 lies on the lost side and is deleted; the cut runs through hole 2.
    const QEL_Face_ptr f = squareFace();
    ASSERT_TRUE(f->addLoop(hole(0.1, 0.4, 0.3, 0.6)));
    ASSERT_TRUE(f->addLoop(hole(0.6, 0.4, 0.8, 0.6)));
    ASSERT_TRUE(f->isValid());
    const QEL_Curve2d_ptr line = segment(QEL_2dPoint(0.7, -0.25), QEL_2dPoint(0.7, 1.25));
    ListOfQEL_Face_ptr result;
    ASSERT_TRUE(QEL_FaceUtils::addTrim(f, line, QEL_2dPoint(0.2, 0.2), result, true, 0.0));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_TRUE(result[0]->isValid());
    EXPECT_EQ(result[0]->getLoopCount(), 1u);
    EXPECT_NEAR(faceArea(result[0]), 0.3 - 0.1 * 0.2, 1e-9);
    EXPECT_TRUE(active(result[0], 0.9, 0.5));
    EXPECT_FALSE(active(result[0], 0.75, 0.5));
    EXPECT_FALSE(active(result[0], 0.2, 0.5));
}

TEST(FaceTrimming, RefusedCutsLeaveTheResultAlone)
{
    const QEL_Face_ptr f = squareFace();
    ListOfQEL_Face_ptr result;
    result.Append(f);
    const QEL_Curve2d_ptr line = segment(QEL_2dPoint(0.5, -0.25), QEL_2dPoint(0.5, 1.25));
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(QEL_FaceUtils::addTrim(f, line, QEL_2dPoint::Unset, result, true, 0.0));
    EXPECT_FALSE(QEL_FaceUtils::addTrim(f, line, QEL_2dPoint(2.0, 0.5), result, true, 0.0));
    EXPECT_FALSE(QEL_FaceUtils::addTrim(f, line, QEL_2dPoint(NaN, 0.5), result, true, 0.0));
    EXPECT_FALSE(QEL_FaceUtils::addTrim(QEL_Face_ptr(), line, QEL_2dPoint(0.2, 0.5), result, true, 0.0));
    EXPECT_FALSE(QEL_FaceUtils::addTrim(f, QEL_Curve2d_ptr(), QEL_2dPoint(0.2, 0.5), result, true, 0.0));
    EXPECT_EQ(result.size(), 1u);
    // An open curve ending inside crosses the outer loop once.
    const QEL_Curve2d_ptr open = segment(QEL_2dPoint(0.5, -0.25), QEL_2dPoint(0.5, 0.5));
    EXPECT_FALSE(QEL_FaceUtils::addTrim(f, open, QEL_2dPoint(0.2, 0.5), result, false, 0.0));
    // An open curve inside the face crosses nothing and is not closed.
    const QEL_Curve2d_ptr inner = segment(QEL_2dPoint(0.3, 0.3), QEL_2dPoint(0.6, 0.6));
    EXPECT_FALSE(QEL_FaceUtils::addTrim(f, inner, QEL_2dPoint(0.2, 0.5), result, false, 0.0));
    EXPECT_EQ(result.size(), 1u);
    EXPECT_EQ(f->getOuterLoop()->getTrimCount(), 4u);
}
