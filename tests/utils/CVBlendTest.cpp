/*
 * Checks the blend law, which gives each control point a share between 0 and 1 of the movement of
 * a dragged one, and the functions that apply it to curves, polylines and rows of a surface net. A
 * point moves by its share times the displacement of the dragged point, so the shares fixed in the
 * factor tests reappear as distances in the geometry tests. Input that is refused must leave the
 * geometry bit for bit as it was.
 */
#include "SplitConnectTruth.h"

#include "qel/curves/Polyline3d.h"
#include "qel/utils/CVBlendLaw.h"
#include "qel/utils/CVModellingUtils.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace split_connect_test;
namespace CVM = QEL_CVModellingUtils;
using completion_test::point;

namespace {

QEL_CVBlendLaw lawOf(int type)
{
    // The type comes in as a plain number so that the table below can also pass a value with no
    // law of its own, such as 7.
    QEL_CVBlendLaw law;
    law.setBlendLawType(static_cast<QEL_CVBlendLaw::BlendLawType>(type));
    return law;
}

std::vector<double> factors(QEL_CVBlendLaw const& law, bool closed, size_t seam, size_t moved, size_t n)
{
    std::vector<double> f;
    for (size_t i = 0; i < n; ++i)
        f.push_back(law.getBlendfactor(closed, seam, moved, i, n));
    return f;
}

void expectFactors(std::vector<double> const& got, std::vector<double> const& want, const char* name)
{
    ASSERT_EQ(got.size(), want.size()) << name;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-14) << name << " index " << i;
}

} // namespace

TEST(BlendLaw, FactorsAlongOpenAndClosedPolygons)
{
    EXPECT_EQ(QEL_CVBlendLaw().getBlendLawType(), QEL_CVBlendLaw::Linear);
    struct Case {
        const char* name;
        int type;
        // The closed cases repeat their first point at the end, so indices 0 and 8 are one point
        // and must get equal factors: 0.5 and 0.5, then 1 and 1. Different values would pull the
        // polygon open.
        bool closed;
        size_t seam, moved, count;
        std::vector<double> want;
    };
    // On open polygons the share depends on t, the index distance from the fixed end divided by
    // that of the moved point. Index 1 with point 2 moved gives t = 1 / 2, which the three laws
    // turn into 0.5, 0.7 and 0.4.
    const Case cases[] = {
        {"linear, open", 1, false, 0, 2, 5, {0, 0.5, 1, 0.5, 0}},
        {"late fall, open", 2, false, 0, 2, 5, {0, 0.7, 1, 0.7, 0}},
        {"early fall, open", 3, false, 0, 2, 5, {0, 0.4, 1, 0.4, 0}},
        {"moved only", 0, false, 0, 2, 5, {0, 0, 1, 0, 0}},
        {"unknown type acts as moved only", 7, false, 0, 2, 5, {0, 0, 1, 0, 0}},
        {"moved first", 1, false, 0, 0, 5, {1, 0.75, 0.5, 0.25, 0}},
        {"moved last", 1, false, 0, 4, 5, {0, 0.25, 0.5, 0.75, 1}},
        {"closed, 9 with the first repeated", 1, true, 1, 7, 9, {0.5, 0.25, 0, 0, 0.25, 0.5, 0.75, 1, 0.5}},
        // The repeated last point is the first one: dragging it drags the first fully.
        {"closed, moved at the repeated end", 1, true, 1, 8, 9, {1, 0.75, 0.5, 0.25, 0, 0, 0.25, 0.5, 1}},
    };
    for (Case const& c : cases)
        expectFactors(factors(lawOf(c.type), c.closed, c.seam, c.moved, c.count), c.want, c.name);
}

TEST(BlendLaw, IndicesBeyondTheCountAndTinySharesGiveZero)
{
    const QEL_CVBlendLaw law;
    // With 5 points the last valid index is 4. The asked index, the moved index and then both are
    // out of range, and each case must give zero.
    EXPECT_EQ(law.getBlendfactor(false, 0, 4, 5, 5), 0.0);
    EXPECT_EQ(law.getBlendfactor(false, 0, 5, 4, 5), 0.0);
    EXPECT_EQ(law.getBlendfactor(false, 0, 5, 5, 5), 0.0);
    EXPECT_EQ(law.getBlendfactor(true, 1, 9, 3, 9), 0.0);
    // t = 1 / 200000 is below the threshold.
    EXPECT_EQ(law.getBlendfactor(false, 0, 200000, 1, 200002), 0.0);
    // Here t = 1 / 20000 = 5e-5 still counts, so the threshold lies between 5e-6 and 5e-5.
    EXPECT_GT(law.getBlendfactor(false, 0, 20000, 1, 20002), 0.0);
    // Degenerate closed polygons and large seams never divide by zero.
    for (size_t n = 1; n < 6; ++n)
        for (size_t seam = 0; seam < 9; ++seam)
            for (size_t m = 0; m < n; ++m)
                for (size_t i = 0; i < n; ++i) {
                    const double f = law.getBlendfactor(true, seam, m, i, n);
                    // A NaN fails both comparisons, so this also catches a division of zero by
                    // zero.
                    EXPECT_TRUE(f >= 0.0 && f <= 1.0) << n << " " << seam << " " << m << " " << i;
                }
}

TEST(BlendLaw, CopiesAnswerAlike)
{
    QEL_CVBlendLaw law = lawOf(2);
    const double before = law.getBlendfactor(false, 0, 3, 1, 7);
    QEL_CVBlendLaw copy(law);
    QEL_CVBlendLaw assigned;
    assigned = law;
    EXPECT_EQ(copy.getBlendfactor(false, 0, 3, 1, 7), before);
    EXPECT_EQ(assigned.getBlendfactor(false, 0, 3, 1, 7), before);
    // Changing the copy must not reach back into law, which is asked again at the end.
    copy.setBlendLawType(QEL_CVBlendLaw::QuadraticEarly);
    EXPECT_NEAR(copy.getBlendfactor(false, 0, 2, 1, 5), 0.4, 1e-14);
    EXPECT_EQ(law.getBlendfactor(false, 0, 3, 1, 7), before);
}

TEST(BlendControlPoints, CurveAndPolylineFollowTheirFactors)
{
    const std::vector<QEL_3dPoint> p = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    QEL_NurbsCurve3d_ptr c = clamped3(3, p);
    const QEL_CVBlendLaw law;
    // The target is a position, not an offset: point 2 goes from (2, 0, 0) to (2, 2, 0), a shift
    // of 2 in y. Point 1 has share 0.5 and lands on (1, 1, 0).
    CVM::blendCrvCtrlpts(c, 2, QEL_3dPoint(2, 2, 0), law);
    const double share[5] = {0, 0.5, 1, 0.5, 0};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_LT(points(c)[i].Dist(p[i] + QEL_3dVector(0, 2 * share[i], 0)), 1e-15) << i;

    QEL_Polyline3d_ptr poly;
    poly.Create(new QEL_Polyline3d(points3(p)));
    CVM::blendPolyCtrlpts(poly, 1, QEL_3dPoint(1, 0, 4), law);
    // Vertex 1 is one step from the start and three from the end, so the shares beyond it fall by
    // thirds. Vertex 2 rises by 4 * 2 / 3, and both end vertices stay in place.
    const double polyShare[5] = {0, 1, 2.0 / 3, 1.0 / 3, 0};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_LT(poly->getVertex(i).Dist(p[i] + QEL_3dVector(0, 0, 4 * polyShare[i])), 1e-14) << i;

    // Out of range and empty pointers do nothing.
    const std::vector<double> before = stored(c);
    CVM::blendCrvCtrlpts(c, 5, QEL_3dPoint(9, 9, 9), law);
    QEL_NurbsCurve3d_ptr none;
    CVM::blendCrvCtrlpts(none, 0, QEL_3dPoint(9, 9, 9), law);
    QEL_Polyline3d_ptr noPoly;
    CVM::blendPolyCtrlpts(noPoly, 0, QEL_3dPoint(9, 9, 9), law);
    EXPECT_TRUE(sameBits(stored(c), before));
}

TEST(BlendControlPoints, SurfaceRowDragsTheOtherRows)
{
    QEL_NurbsSurface3d_ptr s = patch(2, 2, 5, 3, [](size_t i, size_t j) {
        return QEL_3dPoint(static_cast<double>(i), static_cast<double>(j), 0.0);
    });
    // Row 4 across u (the points with u index 4) lifted by 1, 2, 3.
    ListOfQEL_3dPoint target = points3({{4, 0, 1}, {4, 1, 2}, {4, 2, 3}});
    const QEL_CVBlendLaw law;
    CVM::blendSrfCtrlptRow(s, target, QEL_PARAM_U, 4, law);
    // Row 4 is the last in u, so row i gets the share i / 4 of the lift j + 1. The point (2, 1)
    // rises by 2 * 0.5 = 1.
    for (size_t i = 0; i < 5; ++i)
        for (size_t j = 0; j < 3; ++j)
            EXPECT_LT(point(s, i, j).Dist(QEL_3dPoint(i, j, (j + 1.0) * i / 4.0)), 1e-15) << i << " " << j;

    const std::vector<double> before = stored(s);
    // Three refusals in turn: two targets for a row of three points, a v index of 3 where the net
    // has 0 to 2, and a direction that does not name a single row.
    CVM::blendSrfCtrlptRow(s, points3({{0, 0, 5}, {0, 1, 5}}), QEL_PARAM_U, 0, law);
    CVM::blendSrfCtrlptRow(s, target, QEL_PARAM_V, 3, law);
    CVM::blendSrfCtrlptRow(s, target, QEL_PARAM_BOTH, 0, law);
    EXPECT_TRUE(sameBits(stored(s), before));
}
