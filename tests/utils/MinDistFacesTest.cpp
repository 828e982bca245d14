#include "qel/utils/DistUtils.h"

#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfaces/RevolutionSurface.h"
#include "qel/topology/MultiFace.h"
#include "tests/topology/FaceFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using DU = QEL_DistUtils;
using qel_test::face;
using qel_test::hole;
using qel_test::square;

constexpr size_t INSIDE = size_t(-3), NO_INDEX = size_t(-2);
constexpr double PI = 3.141592653589793;

QEL_Curve3d_ptr segment3(QEL_3dPoint const& a, QEL_3dPoint const& b)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(a, b, QEL_Interval(0, 1)));
    return QEL_Curve3d_ptr(c);
}

// A line rising at 45 degrees along x from the point (x, y, h): its nearest point to the plane
// z = 0 is its start.
QEL_Curve3d_ptr riser(double x, double y, double h)
{
    return segment3(QEL_3dPoint(x, y, h), QEL_3dPoint(x + 1, y, h + 1));
}

// The unit plane trimmed to [0.1, 0.9]^2 with the hole [0.4, 0.6]^2.
QEL_Face_ptr holed()
{
    QEL_Face_ptr f = face();
    EXPECT_TRUE(f->setOuterLoop(square(0.1, 0.1, 0.9, 0.9), false));
    EXPECT_TRUE(f->addLoop(hole(0.4, 0.4, 0.6, 0.6)));
    return f;
}

// The sphere about c revolved about the x axis (its lowest point off the poles).
QEL_Surface3d_ptr sphereAt(QEL_3dPoint const& c, double r)
{
    QEL_NurbsCurve3d_ptr arc;
    arc.Create(new QEL_NurbsCurve3d());
    arc->createArc(QEL_Plane(c, QEL_3dVector(0, 0, -1), QEL_3dVector(1, 0, 0)), r, -PI / 2, PI / 2, false, 1e-9);
    QEL_Surface3d_ptr s;
    s.Create(new QEL_RevolutionSurface(arc, QEL_Line3d(c, QEL_3dVector(1, 0, 0)), 0.0, 2.0 * PI));
    return s;
}

// A curve whose surface foot lies in the hole, outside the outer loop or inside the face: the
// hole's loop (the nearest point of its edge x = 0.6 under the riser's start), the outer loop,
// or the surface's own foot. A trivial face reports the outer loop only when the search stops on
// the domain border.
TEST(MinDistFaces, CurvesAgainstTrimmedFaces)
{
    struct Case {
        QEL_Face_ptr f;
        double x, y, h;
        double truth;
        QEL_2dPoint uv;
        size_t loop;
    } const cases[] = {
        {holed(), 0.52, 0.5, 0.2, std::sqrt(0.08 * 0.08 + 0.04), QEL_2dPoint(0.6, 0.5), 1},
        {holed(), 0.95, 0.5, 0.1, std::sqrt(0.05 * 0.05 + 0.01), QEL_2dPoint(0.9, 0.5), 0},
        {holed(), 0.2, 0.3, 0.1, 0.1, QEL_2dPoint(0.2, 0.3), INSIDE},
        {face(), 0.5, 0.5, 0.2, 0.2, QEL_2dPoint(0.5, 0.5), INSIDE},
        {face(), 1.2, 0.5, 0.1, std::sqrt(0.04 + 0.01), QEL_2dPoint(1.0, 0.5), 0},
    };
    for (Case const& c : cases) {
        QEL_3dPoint pc, ps;
        double t = 7;
        QEL_2dPoint uv;
        size_t loop = 7;
        EXPECT_NEAR(DU::evalMinDist(riser(c.x, c.y, c.h), c.f, &pc, &ps, &t, &uv, &loop), c.truth, 1e-7) << c.x;
        EXPECT_EQ(loop, c.loop) << c.x;
        EXPECT_LT(uv.Dist(c.uv), 1e-6) << c.x;
        EXPECT_LT(ps.Dist(QEL_3dPoint(c.uv.x, c.uv.y, 0)), 1e-6) << c.x;
        EXPECT_NEAR(t, 0.0, 1e-6) << c.x;
    }
    // A foot within 1e-5 of the hole's loop counts as inside, with that loop's index.
    size_t loop = 7;
    EXPECT_NEAR(DU::evalMinDist(riser(0.6 - 4e-6, 0.5, 0.1), holed(), nullptr, nullptr, nullptr, nullptr, &loop), 0.1,
                1e-7);
    EXPECT_EQ(loop, 1u);
}

// In a face set the face whose trims hold the foot decides; a foot in the gap between two faces
// goes to the nearer face's outer loop.
TEST(MinDistFaces, CurvesAgainstFaceSets)
{
    QEL_MultiFace_ptr m;
    m.Create(new QEL_MultiFace(qel_test::plane(), 1e-6, 1e-6));
    ASSERT_TRUE(m->setOuterLoop(0, square(0.0, 0.0, 0.3, 1.0), false));
    ASSERT_TRUE(m->setOuterLoop(1, square(0.4, 0.0, 0.6, 1.0), false));
    size_t f = 7, loop = 7;
    QEL_2dPoint uv;
    EXPECT_NEAR(DU::evalMinDist(riser(0.36, 0.5, 0.1), m, nullptr, nullptr, nullptr, &uv, &f, &loop),
                std::sqrt(0.04 * 0.04 + 0.01), 1e-7);
    EXPECT_EQ(f, 1u);
    EXPECT_EQ(loop, 0u);
    EXPECT_LT(uv.Dist(QEL_2dPoint(0.4, 0.5)), 1e-6);
    EXPECT_NEAR(DU::evalMinDist(riser(0.5, 0.5, 0.1), m, nullptr, nullptr, nullptr, &uv, &f, &loop), 0.1, 1e-7);
    EXPECT_EQ(f, 1u);
    EXPECT_EQ(loop, INSIDE);
}

// A sphere over the hole: the distance from the hole's loop (its point (0.6, 0.5) nearest under
// the centre) to the sphere; face-surface mirrors surface-face with the outputs exchanged; a
// trivial face gives its surface's result.
TEST(MinDistFaces, FacesAgainstSurfaces)
{
    const QEL_Surface3d_ptr ball = sphereAt(QEL_3dPoint(0.52, 0.5, 0.5), 0.3);
    const double truth = std::sqrt(0.08 * 0.08 + 0.25) - 0.3;
    QEL_3dPoint p1, p2, q1, q2;
    QEL_2dPoint uv1, uv2, w1, w2;
    EXPECT_NEAR(DU::evalMinDist(ball, holed(), &p1, &p2, &uv1, &uv2), truth, 1e-7);
    EXPECT_LT(p2.Dist(QEL_3dPoint(0.6, 0.5, 0)), 1e-6);
    EXPECT_LT(uv2.Dist(QEL_2dPoint(0.6, 0.5)), 1e-6);
    EXPECT_LT(p1.Dist(ball->getPointAt(uv1.x, uv1.y)), 1e-9);
    EXPECT_NEAR(DU::evalMinDist(holed(), ball, &q1, &q2, &w1, &w2), truth, 1e-7);
    EXPECT_LT(q1.Dist(p2), 1e-9);
    EXPECT_LT(w2.Dist(uv1), 1e-9);
    // The face against itself as a face: the sphere's foot inside the other face is kept.
    QEL_Face_ptr inner = face(sphereAt(QEL_3dPoint(0.52, 0.5, 0.5), 0.3));
    EXPECT_NEAR(DU::evalMinDist(inner, holed(), &p1, &p2, &uv1, &uv2), truth, 1e-7);
    EXPECT_NEAR(DU::evalMinDist(holed(), inner, &p1, &p2, &uv1, &uv2), truth, 1e-7);
    EXPECT_LT(p1.Dist(QEL_3dPoint(0.6, 0.5, 0)), 1e-6);

}

// Trivial faces are measured as their surfaces: the lowest point of the sphere above the plane.
TEST(MinDistFaces, TrivialFacesGiveTheirSurfacesResult)
{
    const QEL_Surface3d_ptr ball = sphereAt(QEL_3dPoint(0.52, 0.5, 0.5), 0.3);
    QEL_3dPoint p1, p2;
    const double plain = DU::evalMinDist(ball, face(), &p1, &p2, nullptr, nullptr);
    EXPECT_NEAR(plain, 0.2, 1e-8);
    EXPECT_LT(p2.Dist(QEL_3dPoint(0.52, 0.5, 0)), 1e-4);
    EXPECT_DOUBLE_EQ(DU::evalMinDist(face(ball), face(), nullptr, nullptr, nullptr, nullptr), plain);
}

// The rough search: null counts or tolerances and invalid geometry give false and write
// nothing; any counts and tolerances end; touching objects stop at the first pair within 1e-5;
// without an active sample it returns true with nothing written.
TEST(MinDistFaces, RoughSearchEndsForAnyInput)
{
    const QEL_Surface3d_ptr ball = sphereAt(QEL_3dPoint(0.3, 0.3, 0.25), 0.3);
    const QEL_Face_ptr f = holed();
    const QEL_Interval U1 = ball->getDomain(QEL_PARAM_U), V1 = ball->getDomain(QEL_PARAM_V), unit(0, 1);
    const size_t counts[2] = {10, 10}, few[2] = {0, 2}, many[2] = {size_t(-1), 3};
    const double tol[2] = {0.01, 0.01}, zero[2] = {0.0, -1.0};
    QEL_3dPoint p1(9, 9, 9), p2(9, 9, 9);
    QEL_2dPoint uv1(9, 9);
    double d = 9;
    const QEL_Geometry3d_ptr g(ball);
    EXPECT_FALSE(DU::findClosestPointPairRough(g, f, U1, V1, unit, unit, p1, p2, &uv1, nullptr, &d, nullptr, tol, tol));
    EXPECT_FALSE(DU::findClosestPointPairRough(g, f, U1, V1, unit, unit, p1, p2, &uv1, nullptr, &d, counts, nullptr,
                                               tol));
    EXPECT_FALSE(DU::findClosestPointPairRough(g, QEL_Face_ptr(), U1, V1, unit, unit, p1, p2, &uv1, nullptr, &d,
                                               counts, tol, tol));
    EXPECT_FALSE(DU::findClosestPointPairRough(QEL_Geometry3d_ptr(segment3(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 1, 1))),
                                               f, U1, V1, unit, unit, p1, p2, &uv1, nullptr, &d, counts, tol, tol));
    EXPECT_EQ(p1, QEL_3dPoint(9, 9, 9));
    EXPECT_EQ(d, 9.0);
    // The sphere dips 0.05 through the plane around (0.3, 0.3), inside the face: any counts and
    // tolerances end with a pair at most a first pass's spacing apart.
    for (size_t const* c : {counts, few})
        for (double const* t : {tol, zero}) {
            d = 9;
            EXPECT_TRUE(DU::findClosestPointPairRough(g, f, U1, V1, unit, unit, p1, p2, &uv1, nullptr, &d, c, t, t));
            EXPECT_LT(d, 0.05);
            EXPECT_NEAR(p1.Dist(p2), d, 1e-12);
            EXPECT_LT(p1.Dist(ball->getPointAt(uv1.x, uv1.y)), 1e-12);
        }
    // The face's own surface touches it everywhere: the first pair ends the search.
    for (size_t const* c : {counts, many}) {
        d = 9;
        EXPECT_TRUE(DU::findClosestPointPairRough(QEL_Geometry3d_ptr(qel_test::plane()), f, unit, unit, unit, unit, p1,
                                                  p2, &uv1, nullptr, &d, c, zero, zero));
        EXPECT_LE(d, 1e-5);
    }
    // A face trimmed to a corner the sphere is far from: every foot lies outside the trims.
    QEL_Face_ptr corner = face();
    ASSERT_TRUE(corner->setOuterLoop(square(0.9, 0.9, 1.0, 1.0), false));
    const QEL_Surface3d_ptr small = sphereAt(QEL_3dPoint(0.2, 0.2, 0.5), 0.1);
    p1 = QEL_3dPoint(9, 9, 9);
    d = 9;
    EXPECT_TRUE(DU::findClosestPointPairRough(QEL_Geometry3d_ptr(small), corner, small->getDomain(QEL_PARAM_U),
                                              small->getDomain(QEL_PARAM_V), QEL_Interval(0, 0.5),
                                              QEL_Interval(0, 0.5), p1, p2, &uv1, nullptr, &d, counts, tol, tol));
    EXPECT_EQ(p1, QEL_3dPoint(9, 9, 9));
    EXPECT_EQ(d, 9.0);
}

// Null and invalid faces give the failure outputs in every face form.
TEST(MinDistFaces, BadFacesGiveTheFailureOutputs)
{
    const QEL_Surface3d_ptr flat = qel_test::plane();
    const QEL_Face_ptr none, invalid = face(qel_test::invalidSurface()), good = holed();
    const QEL_Curve3d_ptr line = segment3(QEL_3dPoint(0, 0, 1), QEL_3dPoint(1, 1, 1));
    for (QEL_Face_ptr const& bad : {none, invalid}) {
        QEL_3dPoint p1(1, 1, 1), p2(1, 1, 1);
        QEL_2dPoint uv1(1, 1), uv2(1, 1);
        size_t loop = 7;
        EXPECT_EQ(DU::evalMinDist(bad, good, &p1, &p2, &uv1, &uv2), QEL_UNSET);
        EXPECT_EQ(p1, QEL_3dPoint::Unset);
        EXPECT_EQ(uv2, QEL_2dPoint::Unset);
        EXPECT_EQ(DU::evalMinDist(good, bad, &p1, &p2, &uv1, &uv2), QEL_UNSET);
        EXPECT_EQ(DU::evalMinDist(bad, flat, &p1, &p2, &uv1, &uv2), QEL_UNSET);
        EXPECT_EQ(DU::evalMinDist(flat, bad, &p1, &p2, &uv1, &uv2), QEL_UNSET);
        EXPECT_EQ(DU::evalMinDist(QEL_Geometry3d_ptr(flat), bad, &p1, &p2, &uv1, &uv2), QEL_UNSET);
        EXPECT_EQ(DU::evalMinDist(line, bad, &p1, &p2, nullptr, &uv1, &loop), QEL_UNSET);
        EXPECT_EQ(loop, NO_INDEX);
    }
    QEL_3dPoint p1;
    EXPECT_EQ(DU::evalMinDist(QEL_Geometry3d_ptr(line), good, &p1, nullptr, nullptr, nullptr), QEL_UNSET);
    EXPECT_EQ(DU::evalMinDist(QEL_Surface3d_ptr(), good, &p1, nullptr, nullptr, nullptr), QEL_UNSET);
    EXPECT_EQ(p1, QEL_3dPoint::Unset);
    size_t f = 7;
    EXPECT_EQ(DU::evalMinDist(line, QEL_MultiFace_ptr(), nullptr, nullptr, nullptr, nullptr, &f, nullptr), QEL_UNSET);
    EXPECT_EQ(f, NO_INDEX);
}

} // namespace
