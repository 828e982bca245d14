/*
 * Checks the five patches that fill a closed ring, which is given as a strip: a boundary curve
 * with a cross vector and a cross derivative depth. The tests build the ring from an exact circle,
 * pass it through a wrapper that supplies defaults, and inspect degrees, control nets and corner
 * normals. Patches 0 to 3 are the quarter patches, each with its star point at parameters (0, 0)
 * and a quarter point of the ring at (1, 0). Star points and normals can be given, and a base
 * geometry can supply them instead.
 */
#include "qel/foundation/PointNets.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CylinderStrip.h"
#include "qel/utils/CreationUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The circle of radius r about the z axis in the plane z = h as the 9-point rational quadratic,
// one quarter per quarter of [0, 1].
QEL_NurbsCurve3d_ptr circle(double h, double r = 1.0)
{
    const double s = std::sqrt(0.5);
    // Even entries lie on the circle, odd ones are the corners of the square around it. The last
    // repeats the first to close the ring.
    const double xy[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
    ListOfQEL_3dPoint points;
    QEL_ListOfDouble weights;
    for (int i = 0; i < 9; ++i) {
        points.Append(QEL_3dPoint(r * xy[i][0], r * xy[i][1], h));
        // The corner weight, the cosine of 45 degrees, makes each quarter an exact arc. Halfway
        // along the first one, x = (0.25 + 0.5 * 0.7071) / (0.5 + 0.5 * 0.7071) = 0.7071. The
        // points themselves are passed without their weights multiplied in.
        weights.Append(i % 2 ? s : 1.0);
    }
    QEL_ListOfDouble knots;
    // This knot form has points + degree - 1 entries, here 9 + 2 - 1 = 10, with no extra knot at
    // either end. The double inner knots mark where the quarters join.
    for (double k : {0.0, 0.0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1.0, 1.0})
        knots.Append(k);
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, knots), &points, &weights));
    return c;
}

// Default arguments are evaluated at each call, so a ring made without a curve gets a circle of
// its own. The depth is passed on unchecked, which lets a test hand in -1.
QEL_Strip_ptr ring(int depth, QEL_NurbsCurve3d_ptr const& curve = circle(0.0),
                   QEL_3dVector const& cross = QEL_3dVector(0, 0, 0.5))
{
    QEL_Strip_ptr strip;
    strip.Create(new QEL_CylinderStrip(QEL_Curve3d_ptr(curve), cross));
    strip->setCrossDerivativeDepth(depth);
    return strip;
}

// Degree 0 asks for the automatic choice. The degree comes before the centres here, unlike in
// createCircleBlend. Centres and normals, where given, are arrays of four, one entry per star
// point.
bool blend(QEL_Strip_ptr const& strip, ListOfQEL_Surface3d_ptr& list, size_t degree = 0,
           QEL_3dPoint const* centres = nullptr, QEL_3dVector const* normals = nullptr,
           ListOfQEL_Geometry3d_ptr const& base = ListOfQEL_Geometry3d_ptr())
{
    return QEL_CreationUtils::createCircleBlend(strip, centres, normals, base, list, degree, false, 1.0, false);
}

// Entry (0, 0) of a quarter patch is its star point; (1, 0) and (0, 1) are the next points along
// the two edges and so fix the tangents there.
MatrixOfQEL_3dPoint netOf(QEL_Surface3d_ptr const& s)
{
    MatrixOfQEL_3dPoint net;
    EXPECT_TRUE(QEL_NurbsSurface3d_ptr(s)->getControlPoints(net));
    return net;
}

// The sign follows from the order of the partials, so callers compare the absolute value of a dot
// product. The partials must not be parallel, or the division is by zero.
QEL_3dVector cornerNormal(QEL_Surface3d_ptr const& s)
{
    QEL_Surface3dPoint record;
    EXPECT_TRUE(s->evalSurfacePointAt(0.0, 0.0, record, 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    // From the partials: the record's own normal gives up on the tiny ring's short ones.
    QEL_3dVector n = CrossProduct(record.Derivative(1, 0), record.Derivative(0, 1));
    return n / n.Length();
}

TEST(CreationCircleBlend, NoCrossDepthOrNoStripGivesAnEmptyList)
{
    ListOfQEL_Surface3d_ptr list;
    // The list is filled first, so that the size of 0 after a failure shows that the call emptied
    // it.
    ASSERT_TRUE(blend(ring(1), list));
    EXPECT_FALSE(blend(ring(-1), list));
    EXPECT_EQ(list.size(), 0u);
    ASSERT_TRUE(blend(ring(1), list));
    EXPECT_FALSE(blend(QEL_Strip_ptr(), list));
    EXPECT_EQ(list.size(), 0u);
    // A requested degree can be refused as well: 33 fails, while 6 is accepted for the same kind
    // of ring in the next test.
    EXPECT_FALSE(blend(ring(1), list, 33));
    EXPECT_EQ(list.size(), 0u);
}

TEST(CreationCircleBlend, FivePatchesOfTheWorkingDegree)
{
    // Raising the degree keeps the shape, so this case differs from the plain circle only in the
    // degree of the ring.
    QEL_NurbsCurve3d_ptr cubic(circle(0.0)->clone());
    ASSERT_TRUE(cubic->raiseDegree(3));
    struct Case {
        QEL_NurbsCurve3d_ptr curve;
        int depth;
        size_t degree, expected;
    };
    // Automatic: the fit degree + 2 (depth >= 1), raised where the patches would not meet
    // tangent-plane continuously (the cubic ring of depth 2 needs one more); else at least
    // depth + 2 and 3.
    const Case cases[] = {{cubic, 2, 0, 6}, {circle(0.0), 0, 2, 3}, {circle(0.0), 0, 0, 3}, {circle(0.0), 1, 6, 6}};
    // Traced through the cases: the cubic ring gets 3 + 2 + 1 = 6. At depth 0 a request for 2 is
    // lifted to 3, and the automatic choice is 3 too. At depth 1 the request for 6 is above the
    // minimum of 3 and stands.
    for (auto const& c : cases) {
        ListOfQEL_Surface3d_ptr list;
        ASSERT_TRUE(blend(ring(c.depth, c.curve), list, c.degree));
        ASSERT_EQ(list.size(), 5u);
        for (size_t k = 0; k < 5; ++k) {
            const QEL_NurbsSurface3d_ptr patch(list[k]);
            ASSERT_TRUE(patch.IsValid());
            EXPECT_EQ(patch->getDegree(QEL_PARAM_U), c.expected) << c.depth << " " << c.degree;
            EXPECT_EQ(patch->getDegree(QEL_PARAM_V), c.expected) << c.depth << " " << c.degree;
        }
    }
}

TEST(CreationCircleBlend, QuarterPatchesOfASymmetricRingAreQuarterTurnsOfEachOther)
{
    for (int depth : {0, 1, 2}) {
        ListOfQEL_Surface3d_ptr list;
        ASSERT_TRUE(blend(ring(depth), list));
        ASSERT_EQ(list.size(), 5u);
        for (size_t k = 0; k < 4; ++k) {
            // The modulo closes the round by comparing patch 3 with patch 0.
            const MatrixOfQEL_3dPoint a = netOf(list[k]), b = netOf(list[(k + 1) % 4]);
            for (size_t i = 0; i < a.rowCount(); ++i)
                for (size_t j = 0; j < a.columnCount(); ++j) {
                    // A quarter turn about z takes (x, y) to (-y, x), so (1, 0) goes to (0, 1).
                    // Comparing equal indices also demands that the quarter patches run the same
                    // way in both parameters.
                    const QEL_3dPoint turned(-a(i, j).y, a(i, j).x, a(i, j).z);
                    EXPECT_LT(turned.Dist(b(i, j)), 1e-12) << depth << " " << k << " " << i << " " << j;
                }
        }
        // The quarter patches start at the quarter points of the circle.
        const QEL_3dPoint quarter[4] = {QEL_3dPoint(1, 0, 0), QEL_3dPoint(0, 1, 0), QEL_3dPoint(-1, 0, 0),
                                        QEL_3dPoint(0, -1, 0)};
        for (size_t k = 0; k < 4; ++k)
            EXPECT_LT(list[k]->getPointAt(1.0, 0.0).Dist(quarter[k]), 1e-12) << depth << " " << k;
    }
}

TEST(CreationCircleBlend, APlanarRingStaysPlanar)
{
    ListOfQEL_Surface3d_ptr list;
    // The strip's cross vector points along z, out of the ring's plane, but at depth 0 it must not
    // lift the patches. Control points that all have z = 0.25 keep the whole surface at that
    // height.
    ASSERT_TRUE(blend(ring(0, circle(0.25)), list, 5));
    ASSERT_EQ(list.size(), 5u);
    for (size_t k = 0; k < 5; ++k) {
        const MatrixOfQEL_3dPoint net = netOf(list[k]);
        for (size_t i = 0; i < net.rowCount(); ++i)
            for (size_t j = 0; j < net.columnCount(); ++j)
                EXPECT_NEAR(net(i, j).z, 0.25, 1e-12) << k << " " << i << " " << j;
    }
}

TEST(CreationCircleBlend, StarPointsTakeGivenCentresOrTheirFootOnTheBase)
{
    const QEL_3dPoint centres[4] = {QEL_3dPoint(0.2, -0.1, 0.3), QEL_3dPoint(0.1, 0.2, 0.3),
                                    QEL_3dPoint(-0.2, 0.1, 0.3), QEL_3dPoint(-0.1, -0.2, 0.3)};
    ListOfQEL_Surface3d_ptr list;
    // The four centres differ from one another, so a star point given to the wrong patch would be
    // noticed.
    ASSERT_TRUE(blend(ring(1), list, 0, centres));
    for (size_t k = 0; k < 4; ++k)
        EXPECT_LT(list[k]->getPointAt(0.0, 0.0).Dist(centres[k]), 1e-12) << k;

    // A plane below the ring: every star point drops onto it and the patches take its normal.
    QEL_NurbsSurface3d_ptr plane;
    // The plane reaches to 3 in x and y, well beyond the unit ring, so points inside the ring have
    // their foot within it.
    plane.Create(new QEL_NurbsSurface3d(QEL_3dPoint(-3, -3, -0.4), QEL_3dPoint(3, -3, -0.4), QEL_3dPoint(3, 3, -0.4),
                                        QEL_3dPoint(-3, 3, -0.4), QEL_Interval::Unit, QEL_Interval::Unit));
    ListOfQEL_Geometry3d_ptr base;
    base.Append(QEL_Geometry3d_ptr(plane));
    for (int depth : {0, 1, 2}) {
        // The list still holds the patches of the call before. Reading indices 0 to 3 relies on
        // the call replacing them, not appending.
        ASSERT_TRUE(blend(ring(depth), list, 0, nullptr, nullptr, base));
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(list[k]->getPointAt(0.0, 0.0).z, -0.4, 1e-12) << depth << " " << k;
            const QEL_3dVector N = cornerNormal(list[k]);
            EXPECT_NEAR(std::fabs(N.z), 1.0, 1e-12) << depth << " " << k;
        }
    }
}

TEST(CreationCircleBlend, ABaseNormalServesOnlyTheStarPointItWasFoundFor)
{
    // A tilted plane as base; star point 1 is given, the others drop onto the plane. Point 1's
    // tangents stay as they are without a base: its edge points equal those of a run without base.
    QEL_NurbsSurface3d_ptr plane;
    // This plane is z = 0.25 x - 0.25, so its normal differs clearly from the z axis.
    plane.Create(new QEL_NurbsSurface3d(QEL_3dPoint(-3, -3, -1), QEL_3dPoint(3, -3, 0.5), QEL_3dPoint(3, 3, 0.5),
                                        QEL_3dPoint(-3, 3, -1), QEL_Interval::Unit, QEL_Interval::Unit));
    ListOfQEL_Geometry3d_ptr base;
    base.Append(QEL_Geometry3d_ptr(plane));
    // An unset entry leaves that star point to be found by the blend; only entry 1 is fixed.
    QEL_3dPoint centres[4] = {QEL_3dPoint::Unset, QEL_3dPoint(0.1, 0.2, 0.3), QEL_3dPoint::Unset, QEL_3dPoint::Unset};
    ListOfQEL_Surface3d_ptr onBase, alone;
    ASSERT_TRUE(blend(ring(1), onBase, 0, centres, nullptr, base));
    ASSERT_TRUE(blend(ring(1), alone, 0, centres));
    const MatrixOfQEL_3dPoint a = netOf(onBase[1]), b = netOf(alone[1]);
    EXPECT_EQ(a(0, 0), centres[1]);
    // Exact equality is intended: if the plane's normal touched these tangents at all, even
    // rounding would show it.
    EXPECT_EQ(a(1, 0), b(1, 0));
    EXPECT_EQ(a(0, 1), b(0, 1));
    // Point 0 took the plane's normal.
    const QEL_3dVector n0 = cornerNormal(onBase[0]), planeNormal = QEL_3dVector(-1.5, 0, 6).normalize();
    EXPECT_NEAR(std::fabs(n0 * planeNormal), 1.0, 1e-9);
}

TEST(CreationCircleBlend, OnlyALongNormalOffTheTangentPlaneTurnsTheTangents)
{
    // The planar ring's tangents lie in z = 0.
    ListOfQEL_Surface3d_ptr plain;
    // This run without normals is the reference for the cases below that must change nothing.
    ASSERT_TRUE(blend(ring(0), plain));
    // However short the tangents, a normal turns them (a tiny ring).
    const QEL_3dVector tilted(1, 0, 1), tilt[4] = {tilted, tilted, tilted, tilted};
    ListOfQEL_Surface3d_ptr tiny;
    ASSERT_TRUE(blend(ring(0, circle(0.0, 1e-3)), tiny, 0, nullptr, tilt));
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(std::fabs(cornerNormal(tiny[k]) * tilted) / tilted.Length(), 1.0, 1e-9) << k;
    const double a = 0.05 * M_PI / 180.0;
    struct Case {
        QEL_3dVector normal;
        bool turns;
    };
    // In turn: a unit normal only 0.05 degrees off the z axis; one far off it but just 1e-4 long;
    // one along the axis, though reversed and of length 2; and one tilted by 45 degrees. Only the
    // last may turn the tangents.
    const Case cases[] = {{QEL_3dVector(std::sin(a), 0, std::cos(a)), false},
                          {QEL_3dVector(1e-4, 0, 0), false},
                          {QEL_3dVector(0, 0, -2), false},
                          {QEL_3dVector(1, 0, 1), true}};
    for (auto const& c : cases) {
        const QEL_3dVector normals[4] = {c.normal, c.normal, c.normal, c.normal};
        ListOfQEL_Surface3d_ptr list;
        ASSERT_TRUE(blend(ring(0), list, 0, nullptr, normals));
        for (size_t k = 0; k < 4; ++k) {
            const QEL_3dVector N = cornerNormal(list[k]);
            if (c.turns) {
                // Given normals need not have unit length, so the dot product is divided by
                // theirs, here the square root of 2.
                EXPECT_NEAR(std::fabs(N * c.normal) / c.normal.Length(), 1.0, 1e-12) << k;
            } else {
                // The nets must match exactly: a normal that is ignored may not send the tangents
                // through any extra arithmetic.
                const MatrixOfQEL_3dPoint x = netOf(list[k]), y = netOf(plain[k]);
                for (size_t i = 0; i < x.rowCount(); ++i)
                    for (size_t j = 0; j < x.columnCount(); ++j)
                        EXPECT_EQ(x(i, j), y(i, j)) << k << " " << i << " " << j;
            }
        }
    }
}

} // namespace
