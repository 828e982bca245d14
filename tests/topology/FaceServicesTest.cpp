/*
 * Exercises the utilities that take faces and face sets as input: closest points, sampling grids,
 * curvature ranges, edge points, isolines and span lines. Most tests work on a plane where (u, v)
 * is the point (u, v, 0), so a point in space can be compared directly with a parameter pair. A
 * shared helper returns a fresh square face with a square hole on each call, so a test may spoil
 * its own face to provoke a refusal. The span line test needs several knot spans and brings its
 * own curved surface.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "FaceFixtures.h"
#include "qel/math/BoundingBox.h"
#include "qel/surfaces/OffsetSurface.h"
#include "qel/topology/MultiFace.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/SurfaceUtils.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/topology/FaceUtils.h"

using qel_test::hole;
using qel_test::plane;
using qel_test::square;

namespace {

// Loop output for a foot in the interior of the face, on no loop. The cast wraps -3 to the top of
// the size_t range, so it cannot be mistaken for a real index such as 0 or 1.
const size_t INSIDE = static_cast<size_t>(-3);
const size_t NO_INDEX = static_cast<size_t>(-2);

// The plane x = u, y = v, z = 0 over [0, 4]^2.
QEL_Surface3d_ptr wide()
{
    return plane(QEL_Interval(0.0, 4.0), QEL_Interval(0.0, 4.0));
}

// Leaves a frame one unit wide; loop 0 is the outer loop and loop 1 the hole. The checks are
// EXPECT because a fatal gtest assertion returns without a value, which does not compile in a
// function that returns a pointer.
QEL_Face_ptr holedFace()
{
    QEL_Face_ptr f = qel_test::face(wide());
    EXPECT_TRUE(f->setOuterLoop(square(0.5, 0.5, 3.5, 3.5), false));
    EXPECT_TRUE(f->addLoop(hole(1.5, 1.5, 2.5, 2.5)));
    EXPECT_EQ(f->getState(), 0);
    return f;
}

} // namespace

// Asks for each foot through three overloads that must agree: the plain one, one reading a ready
// sampling grid, and one starting from a given parameter pair within given ranges.
TEST(FaceServices, ClosestPointsOnAFaceItsHoleAndItsOuterLoop)
{
    const QEL_Face_ptr face = holedFace();
    QEL_ListOfDouble u, v;
    MatrixOfQEL_3dPoint net;
    QEL_ConstructionUtils::getDiscretization(face->getSurface(), u, v, net, nullptr, nullptr, 30, 30, 0, 0, 0, 0);
    // For (2.1, 2, 1) the projection falls in the hole, whose right side is 0.4 away, the left one
    // 0.6 and the other two 0.5. The foot is therefore (2.5, 2, 0) on loop 1. The last point
    // projects exactly onto a side of the hole and must report loop 1, not INSIDE.
    struct Case {
        QEL_3dPoint p, foot;
        size_t loop;
    } const cases[] = {
        {QEL_3dPoint(1, 1, 2), QEL_3dPoint(1, 1, 0), INSIDE},
        {QEL_3dPoint(2.1, 2, 1), QEL_3dPoint(2.5, 2, 0), 1},
        {QEL_3dPoint(5, 2, 1), QEL_3dPoint(3.5, 2, 0), 0},
        {QEL_3dPoint(2.5, 1.8, 1), QEL_3dPoint(2.5, 1.8, 0), 1},
    };
    for (Case const& c : cases) {
        for (int form = 0; form < 3; ++form) {
            QEL_3dPoint foot;
            QEL_2dPoint uv;
            double dist = 0.0;
            size_t loop = 7;
            if (form == 0) {
                QEL_DistUtils::closestPoint(c.p, face, foot, &uv, &dist, &loop);
            } else if (form == 1) {
                QEL_DistUtils::closestPoint(c.p, face, u, v, net, foot, &uv, &dist, &loop);
            } else {
                QEL_Interval U(0, 4), V(0, 4);
                // The point at x = 5 lies beyond the domain, so its start is pulled back to u = 4.
                QEL_2dPoint start(c.p[0] < 4 ? c.p[0] : 4.0, c.p[1]);
                QEL_DistUtils::closestPoint(c.p, face, start, U, V, foot, &uv, &dist, &loop);
            }
            EXPECT_LT(Dist(foot, c.foot), 1e-9) << form << " " << c.p[0];
            EXPECT_NEAR(dist, Dist(c.p, c.foot), 1e-9);
            EXPECT_LT(Dist(uv, QEL_2dPoint(c.foot[0], c.foot[1])), 1e-9);
            EXPECT_EQ(loop, c.loop) << form << " " << c.p[0];
        }
    }
}

TEST(FaceServices, ClosestPointsOnAFaceSetNameTheFace)
{
    QEL_MultiFace_ptr faces;
    faces.Create(new QEL_MultiFace(wide(), 1e-6, 1e-6));
    ASSERT_TRUE(faces->setOuterLoop(0, square(0.5, 0.5, 1.5, 3.5), false));
    ASSERT_TRUE(faces->setOuterLoop(1, square(2.5, 0.5, 3.5, 3.5), false));
    ASSERT_TRUE(faces->isValid());
    struct Case {
        QEL_3dPoint p, foot;
        size_t face, loop;
    } const cases[] = {
        {QEL_3dPoint(2.1, 2, 1), QEL_3dPoint(2.5, 2, 0), 1, 0},
        {QEL_3dPoint(1.9, 2, 1), QEL_3dPoint(1.5, 2, 0), 0, 0},
        {QEL_3dPoint(3, 3, -1), QEL_3dPoint(3, 3, 0), 1, INSIDE},
    };
    for (Case const& c : cases) {
        QEL_3dPoint foot;
        double dist = 0.0;
        size_t face = 9, loop = 9;
        QEL_DistUtils::closestPoint(c.p, faces, foot, nullptr, &dist, &face, &loop);
        EXPECT_LT(Dist(foot, c.foot), 1e-9) << c.p[0];
        EXPECT_NEAR(dist, Dist(c.p, c.foot), 1e-9);
        EXPECT_EQ(face, c.face);
        EXPECT_EQ(loop, c.loop);
    }
    // No face can be read: the failure outputs.
    QEL_3dPoint foot;
    size_t face = 9, loop = 9;
    double dist = 0.0;
    QEL_DistUtils::closestPoint(QEL_3dPoint(1, 1, 1), QEL_MultiFace_ptr(), foot, nullptr, &dist, &face, &loop);
    EXPECT_EQ(foot, QEL_3dPoint::Unset);
    EXPECT_EQ(face, NO_INDEX);
    QEL_MultiFace_ptr none;
    none.Create(new QEL_MultiFace(QEL_Surface3d_ptr(), 0.0, 0.0));
    QEL_DistUtils::closestPoint(QEL_3dPoint(1, 1, 1), none, foot, nullptr, &dist, &face, &loop);
    EXPECT_EQ(foot, QEL_3dPoint::Unset);
    EXPECT_EQ(loop, NO_INDEX);
    // A point that is not finite has no foot, on a trimmed face and on a trivial one alike.
    for (QEL_Face_ptr const& f : {holedFace(), qel_test::face()}) {
        // Only z is NaN, so a test of x and y alone would not notice it.
        QEL_DistUtils::closestPoint(QEL_3dPoint(0, 0, std::numeric_limits<double>::quiet_NaN()), f, foot, nullptr,
                                    &dist, &loop);
        EXPECT_EQ(foot, QEL_3dPoint::Unset);
        EXPECT_EQ(loop, NO_INDEX);
    }
}

// With no range given, the grid spans the box of the outer loop, or of both outer loops in the
// set: u boxes [0.2, 0.5] and [0.5, 0.8] with v boxes [0.1, 0.7] and [0.3, 0.6] join to [0.2, 0.8]
// by [0.1, 0.7]. A range given for u switches v to the full domain as well, so the third case
// expects v from 0 to 1.
TEST(FaceServices, FacesAreSampledOverTheirOuterLoopsBox)
{
    QEL_Face_ptr trimmed = qel_test::face();
    ASSERT_TRUE(trimmed->setOuterLoop(square(0.2, 0.1, 0.8, 0.7), false));
    QEL_MultiFace_ptr set;
    set.Create(new QEL_MultiFace(plane(), 1e-6, 1e-6));
    ASSERT_TRUE(set->setOuterLoop(0, square(0.2, 0.1, 0.5, 0.7), false));
    ASSERT_TRUE(set->setOuterLoop(1, square(0.5, 0.3, 0.8, 0.6), false));
    const QEL_Interval half(0.0, 0.5);
    struct Case {
        QEL_Geometry3d_ptr geometry;
        QEL_Interval const* uRange;
        double u0, u1, v0, v1;
        const char* name;
    } const cases[] = {
        {QEL_Geometry3d_ptr(trimmed), nullptr, 0.2, 0.8, 0.1, 0.7, "trimmed face"},
        {QEL_Geometry3d_ptr(qel_test::face()), nullptr, 0.0, 1.0, 0.0, 1.0, "trivial face"},
        {QEL_Geometry3d_ptr(trimmed), &half, 0.0, 0.5, 0.0, 1.0, "a given range"},
        {QEL_Geometry3d_ptr(set), nullptr, 0.2, 0.8, 0.1, 0.7, "face set"},
    };
    for (Case const& c : cases) {
        QEL_ListOfDouble u, v;
        MatrixOfQEL_3dPoint net;
        QEL_ConstructionUtils::getDiscretization(c.geometry, u, v, net, c.uRange, nullptr, 5, 5, 0, 0, 0, 0);
        // The requested count is a lower bound here. The check has to be fatal, because size() - 1
        // wraps around on an empty list.
        ASSERT_GE(u.size(), 5u) << c.name;
        ASSERT_GE(v.size(), 5u) << c.name;
        EXPECT_NEAR(u[0], c.u0, 1e-12) << c.name;
        EXPECT_NEAR(u[u.size() - 1], c.u1, 1e-12) << c.name;
        EXPECT_NEAR(v[0], c.v0, 1e-12) << c.name;
        EXPECT_NEAR(v[v.size() - 1], c.v1, 1e-12) << c.name;
        ASSERT_EQ(net.rowCount(), u.size());
        for (size_t i = 0; i < u.size(); ++i)
            for (size_t j = 0; j < v.size(); ++j)
                EXPECT_LT(Dist(net(i, j), QEL_3dPoint(u[i], v[j], 0.0)), 1e-12);
    }
    // Faces that are not valid leave the outputs as they were.
    QEL_ListOfDouble u, v;
    // A marker value: a refused call may neither clear the list nor append to it, so size and
    // content are both checked.
    u.Append(42.0);
    MatrixOfQEL_3dPoint net;
    // The square runs counter-clockwise, the wrong way for an inner loop. addLoop still accepts
    // it, but the face is no longer valid.
    ASSERT_TRUE(trimmed->addLoop(square(0.3, 0.3, 0.4, 0.4)));
    QEL_ConstructionUtils::getDiscretization(trimmed, u, v, net, nullptr, nullptr, 5, 5, 0, 0, 0, 0);
    QEL_ConstructionUtils::getDiscretization(QEL_Face_ptr(), u, v, net, nullptr, nullptr, 5, 5, 0, 0, 0, 0);
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(u[0], 42.0);
}

// A face answers with the curvatures of its surface, both zero for a plane. The set is made and
// queried before the last loop spoils the face; the refusal then comes from the loops, as the
// plane is unchanged.
TEST(FaceServices, CurvatureRangesOfFacesReadTheirSurface)
{
    QEL_Face_ptr f = holedFace();
    QEL_Interval ranges[2];
    ASSERT_TRUE(QEL_OffsetSurface::getPrincipalCurvatureRanges(QEL_Geometry3d_ptr(f), ranges));
    EXPECT_NEAR(ranges[0].getMin(), 0.0, 1e-12);
    EXPECT_NEAR(ranges[1].getMax(), 0.0, 1e-12);
    QEL_MultiFace_ptr set;
    set.Create(new QEL_MultiFace(*f, true));
    ASSERT_TRUE(QEL_OffsetSurface::getPrincipalCurvatureRanges(QEL_Geometry3d_ptr(set), ranges));
    ASSERT_TRUE(f->addLoop(square(0.6, 0.6, 0.7, 0.7)));
    EXPECT_FALSE(QEL_OffsetSurface::getPrincipalCurvatureRanges(QEL_Geometry3d_ptr(f), ranges));
}

TEST(FaceServices, SurfaceUtilitiesReadTrimsAndBoxesOfFaces)
{
    const QEL_Face_ptr face = holedFace();
    // The hole's first trim runs from (1.5, 1.5) to (1.5, 2.5) on the plane z = 0.
    ListOfQEL_3dPoint points;
    // Loop 1, trim 0, five points: both ends count, so four steps cover the length of 1 at a
    // spacing of 0.25.
    ASSERT_TRUE(QEL_SurfaceUtils::getEdgePoints(points, face, 1, 0, 5));
    ASSERT_EQ(points.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_LT(Dist(points[i], QEL_3dPoint(1.5, 1.5 + 0.25 * static_cast<double>(i), 0.0)), 1e-12) << i;
    EXPECT_FALSE(QEL_SurfaceUtils::getEdgePoints(points, face, 2, 0, 5));
    EXPECT_FALSE(QEL_SurfaceUtils::getEdgePoints(points, face, 1, 4, 5));
    EXPECT_FALSE(QEL_SurfaceUtils::getEdgePoints(points, face, 1, 0, 1));
    EXPECT_FALSE(QEL_SurfaceUtils::getEdgePoints(points, QEL_Face_ptr(), 0, 0, 5));

    // The held value is compared with the face's box [0.5, 3.5]^2, borders included: 0.5 and 3.5
    // pass, 3.6 and 0.2 do not.
    struct Line {
        QEL_ParamDirection dir;
        double value;
        bool active;
    } const lines[] = {{QEL_PARAM_U, 0.5, true}, {QEL_PARAM_U, 3.6, false}, {QEL_PARAM_V, 3.5, true},
                       {QEL_PARAM_V, 0.2, false}};
    for (Line const& l : lines)
        EXPECT_EQ(QEL_SurfaceUtils::preCheckIsolineActive(l.dir, l.value, face), l.active) << l.value;
    // A null face gives true here, even for 9.0, whereas the line check at the end of this test
    // gives false for one. Callers cannot treat the two alike.
    EXPECT_TRUE(QEL_SurfaceUtils::preCheckIsolineActive(QEL_PARAM_U, 9.0, QEL_Face_ptr()));

    const double NaN = std::numeric_limits<double>::quiet_NaN();
    // The line check is a coarse test against the box of the outer loop. A segment over the hole
    // passes, so true does not mean that the whole segment lies on the face. Running along the
    // border also passes.
    struct Span {
        QEL_2dPoint a, b;
        bool active;
    } const spans[] = {
        {QEL_2dPoint(1.0, 2.0), QEL_2dPoint(3.0, 2.0), true},    // over the hole
        {QEL_2dPoint(1.0, 3.0), QEL_2dPoint(3.0, 3.0), true},    // in the face, off the hole's box
        {QEL_2dPoint(0.0, 2.0), QEL_2dPoint(4.0, 2.0), true},    // across the face's box
        {QEL_2dPoint(0.0, 0.5), QEL_2dPoint(4.0, 0.5), true},    // along the outer loop
        {QEL_2dPoint(0.0, 0.2), QEL_2dPoint(4.0, 0.2), false},   // below the face's box
        {QEL_2dPoint(3.6, 0.0), QEL_2dPoint(3.6, 4.0), false},   // right of it
        {QEL_2dPoint(NaN, 0.0), QEL_2dPoint(2.0, 4.0), false},   // not a point
    };
    for (Span const& s : spans)
        EXPECT_EQ(QEL_SurfaceUtils::preCheckLineActive(s.a, s.b, face), s.active) << s.a[0] << " " << s.a[1];
    EXPECT_TRUE(QEL_SurfaceUtils::preCheckLineActive(QEL_2dPoint(0.0, 2.0), QEL_2dPoint(3.0, 2.0),
                                                    qel_test::face(wide())));
    EXPECT_FALSE(QEL_SurfaceUtils::preCheckLineActive(QEL_2dPoint(0.0, 2.0), QEL_2dPoint(3.0, 2.0), QEL_Face_ptr()));
}

TEST(FaceServices, IsolinesOfATrivialFaceRunOverTheWholeDomain)
{
    const QEL_Face_ptr face = qel_test::face(wide());
    ListOfQEL_PolylineCurve2d_ptr flat;
    // Naming a direction holds that parameter: QEL_PARAM_V with 1.0 keeps v at 1 and lets u run
    // over [0, 4] in steps of 1.
    ASSERT_TRUE(QEL_SurfaceUtils::getIsolinePoints(flat, face, QEL_PARAM_V, 1.0, 5));
    ASSERT_EQ(flat.size(), 1u);
    ASSERT_EQ(flat[0]->getVertexCount(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_LT(Dist((*flat[0])[i], QEL_2dPoint(static_cast<double>(i), 1.0)), 1e-12);
    ListOfQEL_PolylineCurve3d_ptr lifted;
    ASSERT_TRUE(QEL_SurfaceUtils::getIsolinePoints(lifted, face, QEL_PARAM_U, 2.0, 3));
    ASSERT_EQ(lifted.size(), 1u);
    EXPECT_LT(Dist((*lifted[0])[2], QEL_3dPoint(2.0, 4.0, 0.0)), 1e-12);
    EXPECT_FALSE(QEL_SurfaceUtils::getIsolinePoints(flat, face, QEL_PARAM_U, 2.0, 1));
    // One span each way: no inner span boundary to cut.
    EXPECT_FALSE(QEL_SurfaceUtils::getSpanPoints(lifted, face, 5));
    // A trimmed face: the isoline u = 2 runs in two pieces, v in [0.5, 1.5] and [2.5, 3.5], each
    // ending within the border tolerance of 0.01 past the loops.
    ASSERT_TRUE(QEL_SurfaceUtils::getIsolinePoints(flat, holedFace(), QEL_PARAM_U, 2.0, 5));
    // The list was used before, so a count of 2 also shows that pieces of earlier calls do not
    // stay in it.
    ASSERT_EQ(flat.size(), 2u);
    const double ends[2][2] = {{0.5, 1.5}, {2.5, 3.5}};
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_NEAR(flat[k]->getPointAtStart()[1], ends[k][0], 0.01);
        EXPECT_NEAR(flat[k]->getPointAtEnd()[1], ends[k][1], 0.01);
        EXPECT_EQ(flat[k]->getPointAtStart()[0], 2.0);
    }
    EXPECT_TRUE(QEL_SurfaceUtils::getIsolinePoints(lifted, holedFace(), QEL_PARAM_U, 2.0, 5));
    EXPECT_EQ(lifted.size(), 2u);
}

namespace {

// The biquadratic NURBS surface z = x y / 8 over [0, 4]^2 (x = u, y = v: control points at the
// Greville abscissae), four spans each way.
QEL_Surface3d_ptr saddle()
{
    const QEL_KnotVector knots(2, 6, QEL_Interval(0.0, 4.0), true);
    auto* s = new QEL_NurbsSurface3d(knots, knots, false);
    for (size_t i = 0; i < 6; ++i)
        for (size_t j = 0; j < 6; ++j) {
            // B-splines reproduce a linear function when the control values are its values at the
            // Greville abscissae, for degree 2 the means of two neighbouring knots. Applied in
            // both directions, this makes z = x y / 8 exact up to rounding, which the 1e-12 checks
            // below depend on.
            const double x = knots.getGrevilleAbscissa(i), y = knots.getGrevilleAbscissa(j);
            EXPECT_TRUE(s->setControlPoint(i, j, QEL_3dPoint(x, y, x * y / 8.0)));
        }
    QEL_Surface3d_ptr p;
    p.Create(s);
    return p;
}

} // namespace

TEST(FaceServices, SpanLinesOfAFaceWithAHoleRunWhereverTheyCrossIt)
{
    // The inner span lines u, v = 1, 2, 3 of a square face with the hole [1.5, 2.5]^2: the lines
    // at 1 and 3 run over the whole face, those at 2 in two pieces, before and after the hole;
    // once with the outer loop on the domain's border, once trimmed to [0.5, 3.5]^2.
    const double tol = 0.01 + 1e-9;
    for (double lo : {0.0, 0.5}) {
        const double hi = 4.0 - lo;
        QEL_Face_ptr face = qel_test::face(saddle());
        ASSERT_TRUE(face->setOuterLoop(square(lo, lo, hi, hi), false));
        ASSERT_TRUE(face->addLoop(hole(1.5, 1.5, 2.5, 2.5)));
        ASSERT_EQ(face->getState(), 0);
        ListOfQEL_PolylineCurve3d_ptr pieces;
        ASSERT_TRUE(QEL_SurfaceUtils::getSpanPoints(pieces, face, 10));
        struct Piece {
            int held;  // 0: u held, x = at; 1: v held, y = at
            double at, from, to;
        };
        // The expected pieces are matched by index, so their order is tested too: u lines before v
        // lines, rising values, and the part before the hole ahead of the part after it. That
        // makes four per direction, eight in all.
        std::vector<Piece> want;
        for (int d = 0; d < 2; ++d)
            for (double at : {1.0, 2.0, 3.0}) {
                if (at == 2.0) {
                    want.push_back({d, at, lo, 1.5});
                    want.push_back({d, at, 2.5, hi});
                } else {
                    want.push_back({d, at, lo, hi});
                }
            }
        ASSERT_EQ(pieces.size(), want.size()) << lo;
        for (size_t k = 0; k < want.size(); ++k) {
            Piece const& w = want[k];
            ListOfQEL_3dPoint points;
            ASSERT_TRUE(pieces[k]->getVertices(points));
            ASSERT_GE(points.size(), 2u);
            for (size_t i = 0; i < points.size(); ++i) {
                const QEL_3dPoint& p = points[i];
                const double held = w.held == 0 ? p.x : p.y, run = w.held == 0 ? p.y : p.x;
                EXPECT_NEAR(held, w.at, 1e-12) << k;
                EXPECT_NEAR(p.z, p.x * p.y / 8.0, 1e-12) << k;
                // Within the face, the ends within the border tolerance past its loops.
                EXPECT_GE(run, w.from - tol) << k;
                EXPECT_LE(run, w.to + tol) << k;
                // The first and last points may lie just past a loop and are left out. (x, y) can
                // stand for (u, v) because the saddle has x = u and y = v.
                if (i > 0 && i + 1 < points.size()) {
                    EXPECT_TRUE(QEL_FaceUtils::isActiveParameter(face, QEL_2dPoint(p.x, p.y), false, 1e-5)) << k;
                }
            }
            const double first = w.held == 0 ? points[0].y : points[0].x;
            const double last = w.held == 0 ? points[points.size() - 1].y : points[points.size() - 1].x;
            EXPECT_NEAR(first, w.from, tol) << k;
            EXPECT_NEAR(last, w.to, tol) << k;
        }
    }
}

TEST(FaceServices, IsolinesOfNoFaceOrNoDirectionAreRefusedInBothForms)
{
    ListOfQEL_PolylineCurve3d_ptr lifted;
    ASSERT_TRUE(QEL_SurfaceUtils::getIsolinePoints(lifted, holedFace(), QEL_PARAM_U, 2.0, 5));
    ASSERT_EQ(lifted.size(), 2u);
    ListOfQEL_PolylineCurve2d_ptr flat;
    // U goes with a null face and BOTH with a valid one, so each refusal has a single cause. The
    // two pieces already in the space list must survive.
    for (QEL_ParamDirection dir : {QEL_PARAM_U, QEL_PARAM_BOTH}) {
        const QEL_Face_ptr face = dir == QEL_PARAM_U ? QEL_Face_ptr() : holedFace();
        EXPECT_FALSE(QEL_SurfaceUtils::getIsolinePoints(flat, face, dir, 2.0, 5)) << dir;
        EXPECT_FALSE(QEL_SurfaceUtils::getIsolinePoints(lifted, face, dir, 2.0, 5)) << dir;
        EXPECT_EQ(lifted.size(), 2u);
    }
    // A face whose surface cannot be sampled, and an isoline beside the face: nothing to cut, no
    // plane piece; the space form answers true and leaves its list.
    for (double value : {2.0, 3.8}) {
        // The value also picks the face: 2.0 goes with the unusable surface, 3.8 with the valid
        // face, where it lies inside the domain but beyond the outer loop's edge at 3.5.
        const QEL_Face_ptr face = value == 2.0 ? qel_test::face(qel_test::invalidSurface()) : holedFace();
        EXPECT_FALSE(QEL_SurfaceUtils::getIsolinePoints(flat, face, QEL_PARAM_U, value, 5)) << value;
        EXPECT_TRUE(QEL_SurfaceUtils::getIsolinePoints(lifted, face, QEL_PARAM_U, value, 5)) << value;
        EXPECT_EQ(lifted.size(), 2u);
    }
}
