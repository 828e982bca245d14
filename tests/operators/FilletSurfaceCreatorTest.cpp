/*
 * Checks a ball-rolling fillet creator against shapes whose answers can be worked out by hand,
 * above all a floor and a wall meeting at a right angle and a cylinder standing on a floor.
 * Helpers build the patches, faces and loops. Tests hand these to a creator as sets 0 and 1, set a
 * radius and call run(), then read back the stations of the spine and the fillet surface. The
 * stations are kept between runs until a radius, side or input changes, so the order of setters,
 * runs and getters matters within a test. Other tests cover the seed search, trims that follow a
 * reparameterised surface, and refused input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ApproxTestSurfaces.h"
#include "ProjectionTestBases.h"
#include "qel/curves/Ellipse2d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/topology/Face.h"
#include "qel/topology/FaceLoop.h"
#include "qel/topology/FaceTrim.h"
#include "qel/topology/FaceUtils.h"
#include "qel/topology/MultiFace.h"
#include "qel/operators/FilletSurfaceCreator.h"
#include "qel/utils/DistUtils.h"

using projection_test::baseOf;

namespace {

// The bilinear patch with corners a, b, c, d (u from a to b, v from a to d).
QEL_Surface3d_ptr patch(QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_3dPoint const& c, QEL_3dPoint const& d)
{
    // Both domains are [0, 1], so on a flat 10 by 10 patch the point at distance x along the first
    // side has u = x / 10.
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(a, b, c, d, QEL_Interval::Unit, QEL_Interval::Unit));
    return s;
}

// z = 0 and x = 0 over [0, 10], normals into the quadrant x, z > 0.
QEL_Surface3d_ptr floorPlane()
{
    // u runs along x and v along y, so the normal u cross v is +z.
    return patch(QEL_3dPoint(0, 0, 0), QEL_3dPoint(10, 0, 0), QEL_3dPoint(10, 10, 0), QEL_3dPoint(0, 10, 0));
}
QEL_Surface3d_ptr wallPlane()
{
    // The corners go round as y, then z, which makes the normal y cross z = +x. Swapping the
    // second and fourth corner would turn the wall away from the floor's ball.
    return patch(QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 10, 0), QEL_3dPoint(0, 10, 10), QEL_3dPoint(0, 0, 10));
}

// The closed rational cylinder x^2 + y^2 = radius^2, 0 <= z <= height, normals outwards.
QEL_Surface3d_ptr cylinder(double radius, double height)
{
    // Five knots of multiplicity two make ten, which is nine control points plus degree 2 minus 1:
    // the end knots are counted as often as the degree, not once more.
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mults;
    for (double k : {0.0, 0.25, 0.5, 0.75, 1.0})
        values.Append(k);
    for (size_t m : {2, 2, 2, 2, 2})
        mults.Append(m);
    const QEL_KnotVector ku(2, values, mults);
    const QEL_KnotVector kv(1, QEL_Interval(0.0, 1.0));
    // The corners and side middles of a square around the unit circle. The first point is repeated
    // at the end, so the surface closes on itself at a seam through (radius, 0).
    const double c[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
    std::vector<QEL_3dPoint> points;
    QEL_MatrixOfDouble weights(9, 2);
    for (size_t i = 0; i < 9; ++i)
        for (size_t j = 0; j < 2; ++j) {
            // The height index runs fastest, so point (i, j) is entry 2 i + j of the list;
            // approx_test::surface gets the points in that order.
            points.push_back(QEL_3dPoint(radius * c[i][0], radius * c[i][1], height * double(j)));
            // Odd i are the corners of the square. The weight cos 45 degrees there makes each
            // quarter an exact circular arc rather than a parabola.
            weights(i, j) = i % 2 == 1 ? std::sqrt(0.5) : 1.0;
        }
    return approx_test::surface(ku, kv, points, &weights);
}

// x over [0, 5] at knots 0, 0.5, 1: the first span is five times slower than it could be.
QEL_Surface3d_ptr unevenPlane()
{
    // x goes from 0 to 1 on the first span and from 1 to 5 on the second, at speeds 2 and 8, so
    // smoothing the parameterisation has something to change.
    QEL_ListOfDouble knots;
    for (double k : {0.0, 0.5, 1.0})
        knots.Append(k);
    std::vector<QEL_3dPoint> points = {QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 4, 0), QEL_3dPoint(1, 0, 0),
                                       QEL_3dPoint(1, 4, 0), QEL_3dPoint(5, 0, 0), QEL_3dPoint(5, 4, 0)};
    return approx_test::surface(QEL_KnotVector(1, knots), QEL_KnotVector(1, QEL_Interval::Unit), points);
}

std::vector<QEL_2dPoint> squareCorners(double a, double b)
{
    // Counterclockwise, with the first corner repeated so that the outline closes.
    return {QEL_2dPoint(a, a), QEL_2dPoint(b, a), QEL_2dPoint(b, b), QEL_2dPoint(a, b), QEL_2dPoint(a, a)};
}

// The square as one polyline, or as NURBS segments.
ListOfQEL_Curve2d_ptr squareLoop(double a, double b, bool nurbs)
{
    const std::vector<QEL_2dPoint> c = squareCorners(a, b);
    ListOfQEL_Curve2d_ptr loop;
    if (!nurbs) {
        ListOfQEL_2dPoint points;
        for (QEL_2dPoint const& p : c)
            points.Append(p);
        QEL_Curve2d_ptr curve;
        curve.Create(new QEL_PolylineCurve2d(points));
        loop.Append(curve);
        return loop;
    }
    // Five corners give four segments; each starts at the very point where the one before ends,
    // and the last returns to the first corner.
    for (size_t k = 0; k + 1 < c.size(); ++k) {
        QEL_Curve2d_ptr curve;
        curve.Create(new QEL_NurbsCurve2d(c[k], c[k + 1], QEL_Interval::Unit));
        loop.Append(curve);
    }
    return loop;
}

QEL_Face_ptr faceOf(QEL_Surface3d_ptr const& surface, ListOfQEL_Curve2d_ptr const& outer)
{
    QEL_Face_ptr face;
    face.Create(new QEL_Face(surface));
    // An empty list leaves the face with the outer loop its constructor gave it, which is how a
    // test asks for an untrimmed face.
    if (outer.size() > 0) {
        // EXPECT, not ASSERT: the helper returns a value, and a fatal gtest assertion may be used
        // in void functions alone. A refused loop fails the test but the face is still returned.
        EXPECT_TRUE(face->setOuterLoop(outer, false));
    }
    return face;
}

// The space points of every trim's start and end.
std::vector<QEL_3dPoint> trimImages(QEL_Face_ptr const& face)
{
    // Trims are compared in space, not in parameters. If surface and trims are reparameterised
    // together, the uv values change but these images must not.
    std::vector<QEL_3dPoint> images;
    QEL_FaceLoop_ptr loop = face->getOuterLoop();
    for (size_t t = 0; t < loop->getTrimCount(); ++t) {
        QEL_Curve2d_ptr curve = loop->getFaceTrim(t)->getTrimCurve(true);
        for (QEL_2dPoint const& uv : {curve->getPointAtStart(), curve->getPointAt(curve->getDomain().getMax())})
            images.push_back(face->getSurface()->getPointAt(uv.x, uv.y));
    }
    return images;
}

// The floor in two patches joined along y = edge, against the wall, with a ball of radius 1.
void runOnSplitFloor(QEL_FilletSurfaceCreator& creator, double edge)
{
    // The two patches have the same end points on the common edge and run the same way, so both
    // normals point up and a contact can pass from one to the other at y = edge.
    const QEL_Surface3d_ptr near =
        patch(QEL_3dPoint(0, 0, 0), QEL_3dPoint(10, 0, 0), QEL_3dPoint(10, edge, 0), QEL_3dPoint(0, edge, 0));
    const QEL_Surface3d_ptr far =
        patch(QEL_3dPoint(0, edge, 0), QEL_3dPoint(10, edge, 0), QEL_3dPoint(10, 10, 0), QEL_3dPoint(0, 10, 0));
    creator.setInputSet(0, baseOf({near, far}));
    creator.setInputSet(1, baseOf({wallPlane()}));
    creator.setBallRadius(1.0);
    // The result is dropped because the callers look at the stations themselves.
    creator.run();
}

// A creator with one object in each set and its radius given, but not yet run, so that a test can
// still choose type, continuity, trimming or matching. The radius goes in unchecked, which lets
// tests pass bad ones.
struct Fixture {
    QEL_FilletSurfaceCreator creator;
    Fixture(QEL_Geometry3d_ptr const& a, QEL_Geometry3d_ptr const& b, double r)
    {
        creator.setInputSet(0, baseOf({a}));
        creator.setInputSet(1, baseOf({b}));
        creator.setBallRadius(r);
    }
};

} // namespace

TEST(FilletSurfaceCreator, PerpendicularPlanesRollTheBallAlongTheirCornerLine)
{
    // A ball of radius 1 touching z = 0 and x = 0 from inside the quadrant has its centre at x = z
    // = 1, free to move along y from 0 to 10.
    Fixture f(floorPlane(), wallPlane(), 1.0);
    EXPECT_TRUE(f.creator.run());
    const ListOfQEL_3dPoint centres = f.creator.getPolygon();
    ASSERT_GE(centres.size(), 2u);
    for (size_t i = 0; i < centres.size(); ++i) {
        EXPECT_NEAR(centres[i].x, 1.0, 1e-9);
        EXPECT_NEAR(centres[i].z, 1.0, 1e-9);
    }
    EXPECT_NEAR(centres[0].y, 0.0, 1e-9);
    EXPECT_NEAR(centres.End().y, 10.0, 1e-9);
    const ListOfQEL_3dPoint floor = f.creator.getPolygon(0), wall = f.creator.getPolygon(1);
    // Centres and contacts are compared by index below: entry i of all three polygons belongs to
    // the same station.
    ASSERT_EQ(floor.size(), centres.size());
    for (size_t i = 0; i < centres.size(); ++i) {
        EXPECT_NEAR(floor[i].Dist(QEL_3dPoint(1, centres[i].y, 0)), 0.0, 1e-9);
        EXPECT_NEAR(wall[i].Dist(QEL_3dPoint(0, centres[i].y, 1)), 0.0, 1e-9);
    }
    const QEL_ListOfDouble p = f.creator.getStationParameters();
    // A straight spine needs no stations between its ends. Their parameters are arc lengths, so
    // the second is 10.
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0], 0.0);
    EXPECT_NEAR(p[1], 10.0, 1e-9);
    EXPECT_FALSE(f.creator.isSpineClosed());
}

TEST(FilletSurfaceCreator, BallAroundTheFootOfACylinderClosesItsSpine)
{
    const QEL_Surface3d_ptr floor =
        patch(QEL_3dPoint(-5, -5, 0), QEL_3dPoint(5, -5, 0), QEL_3dPoint(5, 5, 0), QEL_3dPoint(-5, 5, 0));
    // The ball touches the floor and the cylinder from outside, so its centre runs on a circle of
    // radius 2 + 0.5 = 2.5 at height 0.5.
    Fixture f(floor, cylinder(2.0, 3.0), 0.5);
    EXPECT_TRUE(f.creator.run());
    const ListOfQEL_3dPoint centres = f.creator.getPolygon();
    ASSERT_GE(centres.size(), 4u);
    EXPECT_TRUE(f.creator.isSpineClosed());
    // Exact equality: the closing station repeats the first centre to the last bit, not just
    // within a tolerance.
    EXPECT_EQ(centres[0], centres.End());
    // The spine starts on the cylinder's seam, at either end of its closed u domain.
    ASSERT_TRUE(f.creator.getStationOnBorder(1)[0]);
    const QEL_3dPoint seam = f.creator.getPolygon(1)[0];
    const QEL_Surface3d_ptr side = f.creator.getSetSurfaces(1)[0];
    const QEL_Interval u = side->getDomain(QEL_PARAM_U);
    QEL_3dPoint onSeam;
    QEL_Curve3d_ptr seamLine;
    // With u held at its maximum the curve is the upright seam line. The u minimum gives the same
    // line in space, so the check holds at whichever end the station's parameter lies.
    ASSERT_TRUE(side->createIsoCurve(QEL_PARAM_U, u.getMax(), seamLine));
    double t = 0.0;
    QEL_DistUtils::closestPoint(seam, seamLine, onSeam, &t, nullptr, nullptr);
    EXPECT_NEAR(seam.Dist(onSeam), 0.0, 1e-6);
    const QEL_ListOfDouble p = f.creator.getStationParameters();
    EXPECT_GT(p.End(), p[0]);
    // The sum of the straight distances between centres. Chords are shorter than the arcs they cut
    // off, so a spine parameter above this sum shows that arcs were measured.
    double chords = 0.0;
    for (size_t i = 0; i < centres.size(); ++i) {
        EXPECT_NEAR(std::hypot(centres[i].x, centres[i].y), 2.5, 1e-3);
        EXPECT_NEAR(centres[i].z, 0.5, 1e-3);
        if (i > 0)
            chords += centres[i].Dist(centres[i - 1]);
    }
    // The parameters follow the circle of radius 2.5 by arc length.
    EXPECT_NEAR(p.End(), 2.0 * M_PI * 2.5, 2e-3 * 2.0 * M_PI * 2.5);
    EXPECT_GT(p.End(), chords);
}

TEST(FilletSurfaceCreator, AFreshCreatorHasNoResultsAndRefusesToRun)
{
    QEL_FilletSurfaceCreator creator;
    EXPECT_EQ(creator.getResult().size(), 0u);
    EXPECT_TRUE(creator.getCurve().IsNull());
    EXPECT_EQ(creator.getPolygon().size(), 0u);
    EXPECT_EQ(creator.getPolygon(0).size(), 0u);
    // Both points are preset to Unset so that the check can tell that the call wrote the origin
    // into them, even though it returns no deviation.
    QEL_3dPoint onResult = QEL_3dPoint::Unset, onInput = QEL_3dPoint::Unset;
    EXPECT_EQ(creator.getMaxDeviation(0, &onResult, &onInput), QEL_UNSET);
    EXPECT_EQ(onResult, QEL_3dPoint::Origin);
    EXPECT_EQ(onInput, QEL_3dPoint::Origin);
    // Null is accepted for either point by a caller that wants the number alone.
    EXPECT_EQ(creator.getMaxDeviation(1, nullptr, nullptr), QEL_UNSET);
    EXPECT_FALSE(creator.run());
    EXPECT_EQ(creator.getProgressInfo().size(), 0u);
    // Without an input the pick is left as it was, while the arrow comes back as Unset.
    QEL_3dPoint point = QEL_3dPoint::Unset;
    QEL_3dVector arrow;
    creator.getInputSetInfo(0, point, arrow);
    EXPECT_EQ(point, QEL_3dPoint::Unset);
    EXPECT_EQ(arrow, QEL_3dVector::Unset);
    QEL_3dPoint points[2] = {QEL_3dPoint::Unset, QEL_3dPoint::Unset};
    QEL_3dVector arrows[2];
    creator.getInputSetInfo(points, arrows);
    EXPECT_EQ(points[1], QEL_3dPoint::Unset);
    EXPECT_EQ(arrows[0], QEL_3dVector::Unset);
}

TEST(FilletSurfaceCreator, RhoIsTakenOnlyInsideItsRange)
{
    // The weight is rho / (1 - rho): 0.75 gives 0.75 / 0.25 = 3. The next three values are refused
    // and the weight stays 3; rho = 1 would divide by zero. 0.001 is still taken. The cases build
    // on each other, so their order matters.
    const struct {
        double rho, weight;
    } cases[] = {{0.5, 1.0}, {0.75, 3.0}, {0.0005, 3.0}, {1.0, 3.0}, {std::nan(""), 3.0}, {0.001, 0.001 / 0.999}};
    // One creator serves all cases, since a refused value shows by the weight that the case before
    // it left.
    QEL_FilletSurfaceCreator creator;
    for (auto const& c : cases) {
        creator.setRho(c.rho);
        EXPECT_DOUBLE_EQ(creator.getRhoWeight(), c.weight) << c.rho;
    }
}

TEST(FilletSurfaceCreator, RadiusSideAndInputChangesDropTheStations)
{
    Fixture f(floorPlane(), wallPlane(), 1.0);
    // Looks at the stations rather than at what run() returns, because the stations are what the
    // setters below keep or drop.
    auto evaluated = [&f]() {
        f.creator.run();
        return f.creator.getPolygon().size() >= 2;
    };
    ASSERT_TRUE(evaluated());
    // Setting the values already in force keeps the stations, and so do the smoothing factor, the
    // fillet type and the call that asks about a single set. None of them moves the ball.
    f.creator.setBallRadius(1.0);
    f.creator.setInvert(0, false);
    f.creator.setSmoothingFactor(0.5);
    f.creator.setFilletType(QEL_FilletSurfaceCreator::Arc);
    QEL_3dPoint point = QEL_3dPoint::Unset;
    QEL_3dVector arrow;
    f.creator.getInputSetInfo(0, point, arrow);
    EXPECT_GE(f.creator.getPolygon().size(), 2u);

    // The old stations are gone as soon as the radius differs, before the next run, so a getter
    // cannot return centres of a ball of another size.
    f.creator.setBallRadius(0.5);
    EXPECT_EQ(f.creator.getPolygon().size(), 0u);
    ASSERT_TRUE(evaluated());
    const ListOfQEL_3dPoint smaller = f.creator.getPolygon();
    for (size_t i = 0; i < smaller.size(); ++i)
        EXPECT_NEAR(smaller[i].x, 0.5, 1e-9);
    f.creator.setInvert(1, true);
    EXPECT_EQ(f.creator.getPolygon().size(), 0u);
    // The ball behind the wall touches no floor.
    f.creator.run();
    EXPECT_EQ(f.creator.getPolygon().size(), 0u);
    // Turning the side back does not bring the stations back; they have to be computed again.
    f.creator.setInvert(1, false);
    ASSERT_TRUE(evaluated());
    // Unlike the call for one set above, the form with two points and two arrows searches for a
    // seed and may choose new sides, so it drops the stations.
    QEL_3dPoint points[2] = {QEL_3dPoint::Unset, QEL_3dPoint::Unset};
    QEL_3dVector arrows[2];
    f.creator.getInputSetInfo(points, arrows);
    EXPECT_EQ(f.creator.getPolygon().size(), 0u);
    ASSERT_TRUE(evaluated());
    // A new wall of the same shape still counts as a new input.
    f.creator.setInputSet(1, baseOf({wallPlane()}));
    EXPECT_EQ(f.creator.getPolygon().size(), 0u);
}

TEST(FilletSurfaceCreator, BadRadiiAndEmptySetsGiveNoStations)
{
    // QEL_UNSET, NaN and infinity are tried beside zero and a negative radius, since a plain test
    // for r <= 0 would let NaN and infinity through.
    for (double r : {0.0, -1.0, std::nan(""), QEL_UNSET, std::numeric_limits<double>::infinity()}) {
        Fixture f(floorPlane(), wallPlane(), r);
        EXPECT_FALSE(f.creator.run()) << r;
        EXPECT_EQ(f.creator.getPolygon().size(), 0u) << r;
    }
    // A ball far larger than the planes touches both only beyond their borders.
    Fixture huge(floorPlane(), wallPlane(), 1e6);
    // Contacts would lie at 1e6 on planes that end at 10. The check allows a lone station, as two
    // are needed for a spine.
    EXPECT_FALSE(huge.creator.run());
    EXPECT_LT(huge.creator.getPolygon().size(), 2u);
    Fixture empty(floorPlane(), wallPlane(), 1.0);
    // Replacing a good set by an empty list clears it, and the run then has nothing to roll
    // against.
    empty.creator.setInputSet(1, ListOfQEL_Geometry3d_ptr());
    EXPECT_FALSE(empty.creator.run());
    EXPECT_EQ(empty.creator.getPolygon().size(), 0u);
    // Other set indices are ignored.
    empty.creator.setInputSet(2, baseOf({wallPlane()}));
    empty.creator.setInvert(-1, true);
    EXPECT_FALSE(empty.creator.getInvert(-1));
    EXPECT_EQ(empty.creator.getInputSet(2).size(), 0u);
}

TEST(FilletSurfaceCreator, InputSetsKeepSurfacesAndFacesOnly)
{
    QEL_NurbsCurve3d_ptr curve;
    curve.Create(new QEL_NurbsCurve3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_Interval::Unit));
    QEL_MultiFace_ptr faces;
    faces.Create(new QEL_MultiFace(floorPlane()));
    const QEL_Face_ptr face = faceOf(wallPlane(), ListOfQEL_Curve2d_ptr());
    QEL_FilletSurfaceCreator creator;
    // Five entries go in and two stay: the curve, the null pointer and the multi-face are left
    // out. The indices close up, so the face given at position 4 is found at index 1.
    creator.setInputSet(0, baseOf({floorPlane(), curve, QEL_Geometry3d_ptr(), faces, face}));
    ASSERT_EQ(creator.getInputSet(0).size(), 2u);
    ASSERT_EQ(creator.getSetSurfaces(0).size(), 2u);
    // The pointers are compared because the set holds the caller's own face, and the set's surface
    // is the face's own surface. Changes made to it therefore reach the caller's face.
    EXPECT_EQ(creator.getInputSet(0)[1].DataPtr(), static_cast<QEL_Geometry3d*>(face.DataPtr()));
    EXPECT_EQ(creator.getSetSurfaces(0)[1].DataPtr(), face->getSurface().DataPtr());
    // A trivial outer loop gives no boundary.
    EXPECT_TRUE(creator.getBoundaryPolyline(0, 0).IsNull());
    EXPECT_TRUE(creator.getBoundaryPolyline(0, 1).IsNull());
    EXPECT_TRUE(creator.getBoundaryPolyline(0, 2).IsNull());
}

TEST(FilletSurfaceCreator, TrimsFollowTheSmoothedParameterisationOfTheirSurface)
{
    for (bool nurbs : {false, true}) {
        const QEL_Face_ptr face = faceOf(unevenPlane(), squareLoop(0.2, 0.8, nurbs));
        // Must be taken before setInputSet, which changes the surface and the trims of this face
        // in place.
        const std::vector<QEL_3dPoint> before = trimImages(face);
        QEL_FilletSurfaceCreator creator;
        creator.setInputSet(0, baseOf({face}));
        const std::vector<QEL_3dPoint> after = trimImages(face);
        // The trims are neither split nor merged, so the images can be compared one by one.
        ASSERT_EQ(after.size(), before.size());
        for (size_t k = 0; k < before.size(); ++k)
            EXPECT_NEAR(after[k].Dist(before[k]), 0.0, 1e-9) << nurbs << " " << k;
        // The parameters did move: the fast second span was stretched.
        QEL_BoundingBox2d box;
        // The square ended at u = 0.8 before. A maximum beyond 1 cannot come from the old
        // parameters, so the equal images above are not due to nothing having happened.
        ASSERT_TRUE(face->getBoundingBox(box));
        EXPECT_GT(box.getMaxCorner().x, 1.0) << nurbs;
        // The real outer loop shrinks the surface to the face's box and is sampled.
        EXPECT_NEAR(face->getSurface()->getDomain(QEL_PARAM_U).getMin(), box.getMinCorner().x, 1e-12);
        EXPECT_NEAR(face->getSurface()->getDomain(QEL_PARAM_V).getMax(), box.getMaxCorner().y, 1e-12);
        // The loop starts at its lower left corner, so its first image has to be the surface point
        // at the lower left of the box.
        EXPECT_NEAR(face->getSurface()->getPointAt(box.getMinCorner().x, box.getMinCorner().y).Dist(before[0]), 0.0,
                    1e-9);
        const QEL_PolylineCurve2d_ptr polyline = creator.getBoundaryPolyline(0, 0);
        ASSERT_FALSE(polyline.IsNull());
        // A closed square takes at least five vertices, its first corner counted twice.
        EXPECT_GE(polyline->getVertexCount(), 5u);
    }
    // A surface whose parameterisation stays keeps its trims untouched.
    const QEL_Face_ptr still = faceOf(floorPlane(), squareLoop(0.2, 0.8, true));
    QEL_FilletSurfaceCreator creator;
    creator.setInputSet(0, baseOf({still}));
    const QEL_Curve2d_ptr first = still->getOuterLoop()->getFaceTrim(0)->getTrimCurve(true);
    // Compared exactly: the floor already has even speed, so the trim must not even be rewritten
    // with rounding errors.
    EXPECT_EQ(first->getPointAtStart(), QEL_2dPoint(0.2, 0.2));
}

TEST(FilletSurfaceCreator, ATrimThatCannotFollowKeepsItsSurfaceUnsmoothed)
{
    // The circle spans u from 0.3 to 0.9, across the knot at 0.5. Stretching u differently on the
    // two sides of that knot would make it something other than an ellipse, so this curve type
    // cannot take up the change.
    QEL_Curve2d_ptr circle;
    circle.Create(new QEL_Ellipse2d(QEL_2dPoint(0.6, 0.5), QEL_2dVector(0.3, 0), QEL_2dVector(0, 0.3), 0.0,
                                    2.0 * M_PI));
    ListOfQEL_Curve2d_ptr loop;
    loop.Append(circle);
    const QEL_Face_ptr face = faceOf(unevenPlane(), loop);
    QEL_FilletSurfaceCreator creator;
    creator.setInputSet(0, baseOf({face}));
    // Still x = 1 + 8 (u - 0.5) on the second span, within the circle's box.
    EXPECT_NEAR(face->getSurface()->getPointAt(0.8, 0.5).x, 3.4, 1e-9);
    // The surface is still shrunk to the loop's box, whose u ends at 0.6 + 0.3 = 0.9, although its
    // speed was left alone.
    EXPECT_NEAR(face->getSurface()->getDomain(QEL_PARAM_U).getMax(), 0.9, 1e-9);
    EXPECT_TRUE(face->getOuterLoop()->getFaceTrim(0)->getTrimCurve(true)->IsAKindOf(QEL_Ellipse2d::ClassName()));
}

TEST(FilletSurfaceCreator, SeedSearchOrientsTheSetsAndFindsABall)
{
    // Normals facing each other: no flip; the ball of radius 0.25 * 10 sqrt(2) sits in the corner.
    {
        Fixture f(floorPlane(), wallPlane(), 1.0);
        QEL_3dPoint points[2] = {QEL_3dPoint::Unset, QEL_3dPoint::Unset};
        QEL_3dVector arrows[2];
        // A wrong side is set on purpose: the search has to find the orientation itself and clear
        // this flag. The fixture's radius of 1 plays no part in the expected values, which come
        // from the size of the sets.
        f.creator.setInvert(0, true);
        f.creator.getInputSetInfo(points, arrows);
        EXPECT_FALSE(f.creator.getInvert(0));
        EXPECT_FALSE(f.creator.getAutoFlip(0));
        EXPECT_FALSE(f.creator.getAutoFlip(1));
        // The size is the diagonal of a 10 by 10 square, 14.14, so the first trial radius is 3.54.
        // The contacts lie that far from the corner and the arrows are 4/3 of it, 4.71, long.
        const double t = 0.25 * std::sqrt(200.0);
        EXPECT_NEAR(points[0].x, t, 1e-6);
        EXPECT_NEAR(points[0].z, 0.0, 1e-12);
        EXPECT_NEAR(points[1].z, t, 1e-6);
        EXPECT_NEAR((arrows[0] - QEL_3dVector(0, 0, 4.0 / 3.0 * t)).Length(), 0.0, 1e-6);
        EXPECT_NEAR((arrows[1] - QEL_3dVector(4.0 / 3.0 * t, 0, 0)).Length(), 0.0, 1e-6);
    }
    // The wall turned away: its flag is set and its arrow still points to the ball.
    {
        const QEL_Surface3d_ptr wall = wallPlane();
        // Reversing u turns the wall's normal to -x, so without a flip the ball would be looked
        // for behind the wall.
        wall->revert(QEL_PARAM_U);
        Fixture f(floorPlane(), wall, 1.0);
        QEL_3dPoint points[2] = {QEL_3dPoint::Unset, QEL_3dPoint::Unset};
        QEL_3dVector arrows[2];
        f.creator.getInputSetInfo(points, arrows);
        EXPECT_FALSE(f.creator.getAutoFlip(0));
        EXPECT_TRUE(f.creator.getAutoFlip(1));
        EXPECT_GT(arrows[1].x, 0.0);
        // The found side is used by the march.
        f.creator.run();
        ASSERT_GE(f.creator.getPolygon().size(), 2u);
        EXPECT_NEAR(f.creator.getPolygon()[0].x, 1.0, 1e-9);
    }
    // Picks more than 1 apart: the first trial radius is their distance over sqrt 2.
    {
        Fixture f(floorPlane(), wallPlane(), 1.0);
        // The picks lie 0.5 off the planes. Their feet (4, 5, 0) and (0, 5, 4) are sqrt 32 apart,
        // and over sqrt 2 that is radius 4, whose ball touches at just these feet. The picks
        // themselves are 5.70 apart and would give 4.03, outside the tolerance.
        QEL_3dPoint points[2] = {QEL_3dPoint(4, 5, 0.5), QEL_3dPoint(-0.5, 5, 4)};
        QEL_3dVector arrows[2];
        f.creator.getInputSetInfo(points, arrows);
        EXPECT_NEAR(points[0].Dist(QEL_3dPoint(4, 5, 0)), 0.0, 1e-6);
        EXPECT_NEAR(points[1].Dist(QEL_3dPoint(0, 5, 4)), 0.0, 1e-6);
        EXPECT_NEAR(arrows[0].Length(), 4.0 / 3.0 * std::sqrt(32.0 / 2.0), 1e-6);
    }
    // Small sets (size 4 or less) make no trial: the arrows keep 0.2 times the size.
    {
        const QEL_Surface3d_ptr floor =
            patch(QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 0), QEL_3dPoint(2, 2, 0), QEL_3dPoint(0, 2, 0));
        const QEL_Surface3d_ptr wall =
            patch(QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 2, 0), QEL_3dPoint(0, 2, 2), QEL_3dPoint(0, 0, 2));
        // The size is 2 sqrt 2 = 2.83, and a quarter of it, 0.71, is below 1, so the references
        // stay in the middles of the patches.
        Fixture f(floor, wall, 1.0);
        QEL_3dPoint points[2] = {QEL_3dPoint::Unset, QEL_3dPoint::Unset};
        QEL_3dVector arrows[2];
        f.creator.getInputSetInfo(points, arrows);
        EXPECT_EQ(points[0], QEL_3dPoint(1, 1, 0));
        EXPECT_NEAR(arrows[0].Length(), 4.0 / 3.0 * 0.2 * std::sqrt(8.0), 1e-12);
        QEL_3dPoint one = QEL_3dPoint::Unset;
        QEL_3dVector arrow;
        // The call for one set gives the plain 0.2 times the size, 0.57, without the factor 4/3
        // that the call for both sets applies, which makes 0.75.
        f.creator.getInputSetInfo(1, one, arrow);
        EXPECT_EQ(one, QEL_3dPoint(0, 1, 1));
        EXPECT_NEAR(arrow.Length(), 0.2 * std::sqrt(8.0), 1e-12);
    }
}

TEST(FilletSurfaceCreator, AStationSitsExactlyWhereTheContactChangesPatch)
{
    QEL_FilletSurfaceCreator creator;
    // The edge at 5.2 lies off the places that even steps reach, so the crossing has to be located
    // and not just met by chance.
    runOnSplitFloor(creator, 5.2);
    const ListOfQEL_3dPoint centres = creator.getPolygon();
    const QEL_ListOfBool border = creator.getStationOnBorder(0);
    const QEL_ListOfSizeType surfaces = creator.getStationSurfaceIndices(0);
    // The two ends and the crossing. The count is asserted because the fixed indices 1 and 2 are
    // read below.
    ASSERT_EQ(centres.size(), 3u);
    for (size_t i = 0; i < centres.size(); ++i) {
        EXPECT_NEAR(centres[i].x, 1.0, 1e-9);
        EXPECT_NEAR(centres[i].z, 1.0, 1e-9);
    }
    EXPECT_NEAR(centres[1].y, 5.2, 1e-9);
    EXPECT_TRUE(border[1]);
    // The wall is one patch, so the same station lies in its interior: the border flags are kept
    // for each set on its own.
    EXPECT_FALSE(creator.getStationOnBorder(1)[1]);
    // The edge station belongs to the patch the spine comes from.
    EXPECT_EQ(surfaces[1], surfaces[0]);
    EXPECT_NE(surfaces[2], surfaces[0]);
    const QEL_ListOfDouble p = creator.getStationParameters();
    // The absolute values allow the spine to run either way along y; the parameters grow in both
    // cases.
    EXPECT_NEAR(p[1] - p[0], std::fabs(centres[1].y - centres[0].y), 1e-9);
    EXPECT_NEAR(p[2] - p[1], std::fabs(centres[2].y - centres[1].y), 1e-9);
}
TEST(FilletSurfaceCreator, AFaceLoopAcrossTheChannelEndsTheSpineOnTheLoop)
{
    // The floor's outer loop cuts the corner line x = 1 at y = 6 + 0.8 (its edge from (0, 6) to (5, 10)).
    ListOfQEL_2dPoint corners;
    // Starts from the closed unit square in the floor's parameters, where u = x / 10 and v = y /
    // 10.
    for (QEL_2dPoint const& p : squareCorners(0.0, 1.0))
        corners.Append(p);
    // Moves the upper left corner to (5, 10) in space, and the next line adds (0, 6) before the
    // closing point. That slanted edge rises 4 over 5 in x, so it stands at 6.8 where x = 1.
    corners[3] = QEL_2dPoint(0.5, 1.0);
    corners.InsertAt(4, QEL_2dPoint(0.0, 0.6));
    QEL_Curve2d_ptr outline;
    outline.Create(new QEL_PolylineCurve2d(corners));
    ListOfQEL_Curve2d_ptr loop;
    loop.Append(outline);
    Fixture f(faceOf(floorPlane(), loop), wallPlane(), 1.0);
    f.creator.run();
    const ListOfQEL_3dPoint centres = f.creator.getPolygon(), floor = f.creator.getPolygon(0);
    ASSERT_GE(centres.size(), 2u);
    EXPECT_NEAR(centres[0].y, 0.0, 1e-9);
    EXPECT_NEAR(floor.End().Dist(QEL_3dPoint(1, 6.8, 0)), 0.0, 1e-3);
    EXPECT_NEAR(centres.End().Dist(QEL_3dPoint(1, 6.8, 1)), 0.0, 1e-3);
    // The floor's contact ends on its loop while the wall still goes on, so just one of the two
    // flags is set.
    EXPECT_TRUE(f.creator.getStationOnBorder(0).End());
    EXPECT_FALSE(f.creator.getStationOnBorder(1).End());
}

TEST(FilletSurfaceCreator, AStepLandingOnASharedEdgeGoesOnToTheNextPatch)
{
    // The seed at y = 2.5 steps by 0.5 exactly onto the edge y = 5.
    QEL_FilletSurfaceCreator creator;
    // Five steps of 0.5 lead from 2.5 to 5, where the contact lies on the border of both patches
    // at once.
    runOnSplitFloor(creator, 5.0);
    const ListOfQEL_3dPoint centres = creator.getPolygon();
    // Exactly three stations: the spine neither stops at the edge nor gets a second station there.
    ASSERT_EQ(centres.size(), 3u);
    const double ys[3] = {0.0, 5.0, 10.0};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(centres[i].Dist(QEL_3dPoint(1, ys[i], 1)), 0.0, 1e-9) << i;
    EXPECT_TRUE(creator.getStationOnBorder(0)[1]);
}

namespace {

// The single fillet surface as NURBS, or null if the creator has no result, several results or
// another kind of surface. Callers check for null or have asserted that run() succeeded.
QEL_NurbsSurface3d_ptr filletOf(QEL_FilletSurfaceCreator& creator)
{
    const ListOfQEL_Surface3d_ptr result = creator.getResult();
    if (result.size() != 1 || !result[0]->IsAKindOf(QEL_NurbsSurface3d::ClassName()))
        return QEL_NurbsSurface3d_ptr();
    return QEL_NurbsSurface3d_ptr(result[0]);
}

// Distance of a point from the corner axis x = z = r of the two planes.
double fromAxis(QEL_3dPoint const& p, double r) { return std::hypot(p.x - r, p.z - r); }

} // namespace

TEST(FilletSurfaceCreator, CrossSectionsOfEveryTypeBetweenPerpendicularPlanes)
{
    // With handles of length h along the planes, a cubic's end curvature is 2 (1 - h) / (3 h^2).
    // Setting it to 1, the curvature of the ball, gives 3 h^2 + 2 h - 2 = 0, so h = f6 = 0.549.
    // The other handle f5 is 0.586.
    const double f6 = (std::sqrt(7.0) - 1.0) / 3.0, f5 = 2.0 - std::sqrt(2.0);
    // The inner control points of each column as fractions x (on the floor side, x = 1 - a) and
    // heights z: P0 = (1, 0), M = (0, 0), P1 = (0, 1) in (x, z).
    const struct {
        // An empty list of weights means that the weights are not compared for that type.
        QEL_FilletSurfaceCreator::FilletType type;
        std::vector<QEL_2dPoint> xz;
        std::vector<double> weights;
    } cases[] = {
        {QEL_FilletSurfaceCreator::Line, {{1, 0}, {0, 1}}, {}},
        {QEL_FilletSurfaceCreator::Corner, {{1, 0}, {0, 0}, {0, 1}}, {}},
        {QEL_FilletSurfaceCreator::Arc, {{1, 0}, {0, 0}, {0, 1}}, {1.0, std::sqrt(0.5), 1.0}},
        {QEL_FilletSurfaceCreator::Conic, {{1, 0}, {0, 0}, {0, 1}}, {1.0, 3.0, 1.0}},
        {QEL_FilletSurfaceCreator::TangentCubic, {{1, 0}, {1 - f5, 0}, {0, 1 - f5}, {0, 1}}, {}},
        {QEL_FilletSurfaceCreator::CurvatureCubic, {{1, 0}, {1 - f6, 0}, {0, 1 - f6}, {0, 1}}, {}},
        {QEL_FilletSurfaceCreator::Quartic, {{1, 0}, {0.5, 0}, {0, 0}, {0, 0.5}, {0, 1}}, {}},
    };
    for (auto const& c : cases) {
        Fixture f(floorPlane(), wallPlane(), 1.0);
        f.creator.setFilletType(c.type);
        // Set for all types, but it shows in the Conic case alone, whose middle weight is 0.75 /
        // 0.25 = 3; the Arc keeps sqrt 0.5.
        f.creator.setRho(0.75);
        ASSERT_TRUE(f.creator.run()) << c.type;
        const QEL_NurbsSurface3d_ptr s = filletOf(f.creator);
        ASSERT_FALSE(s.IsNull());
        // Asserted before the loops, which index the expected columns by j.
        ASSERT_EQ(s->getControlPointCount(QEL_PARAM_V), c.xz.size()) << c.type;
        for (size_t i = 0; i < s->getControlPointCount(QEL_PARAM_U); ++i)
            for (size_t j = 0; j < c.xz.size(); ++j) {
                QEL_3dPoint p;
                ASSERT_TRUE(s->getControlPoint(i, j, p));
                EXPECT_NEAR(p.x, c.xz[j].x, 1e-9) << c.type << " " << i << " " << j;
                EXPECT_NEAR(p.z, c.xz[j].y, 1e-9) << c.type << " " << i << " " << j;
                if (!c.weights.empty()) {
                    EXPECT_NEAR(s->getControlWeight(i, j), c.weights[j], 1e-12) << c.type;
                }
            }
        if (c.type == QEL_FilletSurfaceCreator::Line) {
            // u is the arc length of the spine, so u = 3 lies at y = 3, and v = 0.5 is the middle
            // of the straight section from (1, 0) to (0, 1).
            EXPECT_NEAR(s->getPointAt(0.3 * 10.0, 0.5).Dist(QEL_3dPoint(0.5, 3.0, 0.5)), 0.0, 1e-9);
        }
    }
}

TEST(FilletSurfaceCreator, ArcAndSampledFilletsLieOnTheBallAndTouchBothPlanes)
{
    for (auto type : {QEL_FilletSurfaceCreator::Arc, QEL_FilletSurfaceCreator::Sampled}) {
        for (int continuity : {0, 1, 2}) {
            Fixture f(floorPlane(), wallPlane(), 1.0);
            f.creator.setFilletType(type);
            f.creator.setContinuity(continuity);
            ASSERT_TRUE(f.creator.run()) << type << " " << continuity;
            const QEL_NurbsSurface3d_ptr s = filletOf(f.creator);
            ASSERT_FALSE(s.IsNull());
            // A spline of degree k + 1 is smooth to order k across simple knots, so continuity 0,
            // 1 and 2 need degrees 1, 2 and 3.
            EXPECT_EQ(s->getKnotVector(QEL_PARAM_U).getDegree(), size_t(continuity + 1));
            // The rational arc is the circle itself, up to rounding, whereas the sampled section
            // approximates it.
            const double tol = type == QEL_FilletSurfaceCreator::Arc ? 1e-9 : 1e-4;
            for (double u : {0.0, 2.5, 7.1, 10.0})
                for (double v : {0.0, 0.2, 0.5, 0.85, 1.0}) {
                    const QEL_3dPoint p = s->getPointAt(u, v);
                    EXPECT_NEAR(fromAxis(p, 1.0), 1.0, tol) << type << " " << u << " " << v;
                    EXPECT_NEAR(p.y, u, 1e-9);
                }
            EXPECT_NEAR(s->getPointAt(4.0, 0.0).Dist(QEL_3dPoint(1, 4, 0)), 0.0, 1e-9);
            EXPECT_NEAR(s->getPointAt(4.0, 1.0).Dist(QEL_3dPoint(0, 4, 1)), 0.0, 1e-9);
            // The deviation the creator reports has to agree with the points evaluated above, on
            // both sides.
            for (int set = 0; set < 2; ++set) {
                EXPECT_LT(f.creator.getMaxDeviation(set, nullptr, nullptr), tol);
            }
        }
    }
}

TEST(FilletSurfaceCreator, BlendSectionLeavesEachPlaneAlongIt)
{
    Fixture f(floorPlane(), wallPlane(), 1.0);
    f.creator.setFilletType(QEL_FilletSurfaceCreator::Blend);
    ASSERT_TRUE(f.creator.run());
    const QEL_NurbsSurface3d_ptr s = filletOf(f.creator);
    ASSERT_FALSE(s.IsNull());
    // Degree 5 has six control points in a section, three for each end: enough for position,
    // tangent and curvature there.
    EXPECT_EQ(s->getKnotVector(QEL_PARAM_V).getDegree(), 5u);
    // Tangent to the floor at v = 0 and to the wall at v = 1: a difference across stays in the plane.
    const double h = 1e-3;
    const QEL_3dPoint p0 = s->getPointAt(5.0, 0.0), p1 = s->getPointAt(5.0, 1.0);
    EXPECT_NEAR(p0.Dist(QEL_3dPoint(1, 5, 0)), 0.0, 1e-9);
    EXPECT_NEAR(p1.Dist(QEL_3dPoint(0, 5, 1)), 0.0, 1e-9);
    // The quotient tests more than the tangent. Near v = 0 it is about h / 2 times the second
    // derivative of z, so a second derivative of 1 would already give 0.0005 and fail: the section
    // leaves the floor almost without curvature.
    EXPECT_NEAR(s->getPointAt(5.0, h).z / h, 0.0, 1e-4);
    EXPECT_NEAR(s->getPointAt(5.0, 1.0 - h).x / h, 0.0, 1e-4);
    // Rules out a section that is tangent but sets off away from the wall.
    EXPECT_LT(s->getPointAt(5.0, h).x, 1.0);
}

TEST(FilletSurfaceCreator, SpineCurveFollowsTheBallCentres)
{
    Fixture f(floorPlane(), wallPlane(), 1.0);
    ASSERT_TRUE(f.creator.run());
    const QEL_NurbsCurve3d_ptr spine = f.creator.getCurve();
    ASSERT_FALSE(spine.IsNull());
    EXPECT_NEAR(spine->getPointAtStart().Dist(QEL_3dPoint(1, 0, 1)), 0.0, 1e-9);
    EXPECT_NEAR(spine->getPointAtEnd().Dist(QEL_3dPoint(1, 10, 1)), 0.0, 1e-9);
    // The spine has the arc length as its parameter, so the point at t lies at y = t and not just
    // somewhere on the line.
    for (double t : {1.0, 5.0, 9.5})
        EXPECT_NEAR(spine->getPointAt(t).Dist(QEL_3dPoint(1, t, 1)), 0.0, 1e-9);
    // A copy: changing it leaves the creator's spine alone.
    spine->revert();
    EXPECT_NEAR(f.creator.getCurve()->getPointAtStart().y, 0.0, 1e-9);
}

TEST(FilletSurfaceCreator, ClosedSpineAroundACylinderGivesAPeriodicFillet)
{
    const QEL_Surface3d_ptr floor =
        patch(QEL_3dPoint(-5, -5, 0), QEL_3dPoint(5, -5, 0), QEL_3dPoint(5, 5, 0), QEL_3dPoint(-5, 5, 0));
    Fixture f(floor, cylinder(2.0, 3.0), 0.5);
    f.creator.setFilletType(QEL_FilletSurfaceCreator::Arc);
    ASSERT_TRUE(f.creator.run());
    ASSERT_TRUE(f.creator.isSpineClosed());
    const QEL_NurbsSurface3d_ptr s = filletOf(f.creator);
    ASSERT_FALSE(s.IsNull());
    const QEL_KnotVector& ku = s->getKnotVector(QEL_PARAM_U);
    // A closed spine gives a knot vector that runs on past the seam instead of stopping there with
    // a full multiplicity.
    EXPECT_FALSE(ku.isClampedKnotVector(QEL_CURVE_START));
    const QEL_Interval u = ku.getDomain();
    for (int i = 0; i <= 16; ++i)
        for (double v : {0.0, 0.3, 0.5, 1.0}) {
            const QEL_3dPoint p = s->getPointAt(u.getMin() + u.getLength() * i / 16.0, v);
            // The inner hypot less 2.5 is the distance from the circle of centres in the plane and
            // z - 0.5 that in height. Together they are the distance to the circle, which is the
            // ball's radius 0.5 all over the fillet.
            EXPECT_NEAR(std::hypot(std::hypot(p.x, p.y) - 2.5, p.z - 0.5), 0.5, 1e-3) << i << " " << v;
        }
    EXPECT_NEAR(s->getPointAt(u.getMin(), 0.5).Dist(s->getPointAt(u.getMax(), 0.5)), 0.0, 1e-9);
}

TEST(FilletSurfaceCreator, EnlargedStartsGetSamplesOneRadiusApart)
{
    // Not a divisor of the length 10, so the multiples 2.22, 4.44 and 6.67 cannot be mistaken for
    // an even split of the spine.
    const double r = 10.0 / 4.5;
    const struct {
        int continuity;
        std::vector<double> inner;
    } cases[] = {{2, {r, 2 * r, 3 * r}}, {1, {r, 2 * r}}};
    // The floor reaches past the wall's start, so only the wall's contact starts on a border.
    const QEL_Surface3d_ptr floor =
        patch(QEL_3dPoint(0, -5, 0), QEL_3dPoint(10, -5, 0), QEL_3dPoint(10, 10, 0), QEL_3dPoint(0, 10, 0));
    for (auto const& c : cases) {
        Fixture f(floor, wallPlane(), r);
        // Enlarging is asked for at the start of set 0 and not at its end, so the extra knots
        // gather near u = 0.
        const bool ends[2] = {true, false};
        f.creator.setEnlarging(0, ends);
        f.creator.setMatching(0, true);
        f.creator.setContinuity(c.continuity);
        ASSERT_TRUE(f.creator.run());
        const QEL_NurbsSurface3d_ptr s = filletOf(f.creator);
        ASSERT_FALSE(s.IsNull());
        QEL_ListOfDouble values;
        QEL_ListOfSizeType mults;
        ASSERT_TRUE(s->getKnotVector(QEL_PARAM_U).getCompressedKnotVector(values, mults));
        // The inner knots and the two ends of the domain, each counted once: continuity 2 has
        // three inner knots and continuity 1 has two.
        ASSERT_EQ(values.size(), c.inner.size() + 2) << c.continuity;
        for (size_t k = 0; k < c.inner.size(); ++k)
            EXPECT_NEAR(values[k + 1], c.inner[k], 1e-9);
        for (double t : {0.5, 3.0, 9.0})
            EXPECT_NEAR(fromAxis(s->getPointAt(t, 0.5), r), r, 1e-4 * r);
    }
}

TEST(FilletSurfaceCreator, ASecondRunChangesTheSectionButNotTheStations)
{
    Fixture f(floorPlane(), wallPlane(), 1.0);
    ASSERT_TRUE(f.creator.run());
    const QEL_KnotVector first = filletOf(f.creator)->getKnotVector(QEL_PARAM_U);
    // Kept as a copy of the parameters, to be compared after the second run.
    const QEL_ListOfDouble stations = f.creator.getStationParameters();
    f.creator.setFilletType(QEL_FilletSurfaceCreator::TangentCubic);
    ASSERT_TRUE(f.creator.run());
    const QEL_NurbsSurface3d_ptr s = filletOf(f.creator);
    // Exact equality along the spine: a change of type rebuilds the sections over the same
    // stations, and nothing is marched again with slightly different numbers.
    EXPECT_TRUE(s->getKnotVector(QEL_PARAM_U) == first);
    EXPECT_EQ(s->getKnotVector(QEL_PARAM_V).getDegree(), 3u);
    EXPECT_TRUE(f.creator.getStationParameters() == stations);
}

TEST(FilletSurfaceCreator, UnknownTypesAndNegativeContinuityGiveNoFillet)
{
    // The first three types are not known to the creator. The last two are known and fail through
    // their continuity alone.
    const struct {
        int type, continuity;
    } cases[] = {{-1, 1}, {9, 1}, {100, 1}, {3, -1}, {2, -5}};
    for (auto const& c : cases) {
        Fixture f(floorPlane(), wallPlane(), 1.0);
        // A good run comes first, so that there is a surface, a spine and a deviation which the
        // failing run has to clear.
        ASSERT_TRUE(f.creator.run());
        f.creator.setFilletType(static_cast<QEL_FilletSurfaceCreator::FilletType>(c.type));
        f.creator.setContinuity(c.continuity);
        EXPECT_FALSE(f.creator.run()) << c.type << " " << c.continuity;
        EXPECT_EQ(f.creator.getResult().size(), 0u);
        EXPECT_TRUE(f.creator.getCurve().IsNull());
        EXPECT_EQ(f.creator.getMaxDeviation(0, nullptr, nullptr), QEL_UNSET);
    }
}

TEST(FilletSurfaceCreator, TrimmingCutsAPlaneAlongTheContactLine)
{
    Fixture f(floorPlane(), wallPlane(), 1.0);
    f.creator.setFilletType(QEL_FilletSurfaceCreator::Arc);
    f.creator.setTrim(0, true);
    ASSERT_TRUE(f.creator.run());
    ListOfQEL_Geometry3d_ptr cut, untouched;
    f.creator.getResultSet(0, cut);
    f.creator.getResultSet(1, untouched);
    // Trimming was switched on for set 0 alone, and the other set gives no pieces, not even an
    // uncut copy.
    EXPECT_EQ(untouched.size(), 0u);
    ASSERT_EQ(cut.size(), 1u);
    ASSERT_TRUE(cut[0]->IsAKindOf(QEL_Face::ClassName()));
    const QEL_Face_ptr face(cut[0]);
    const QEL_Surface3d_ptr floor = f.creator.getSetSurfaces(0)[0];
    const QEL_Interval u = floor->getDomain(QEL_PARAM_U), v = floor->getDomain(QEL_PARAM_V);
    // The creator may have changed the surface's domains, so positions in space are mapped to its
    // parameters in proportion. That is valid on a flat patch of even speed, and the assertion
    // below checks it at (3, 7).
    auto at = [&](double x, double y) {
        return QEL_2dPoint(u.getMin() + u.getLength() * x / 10.0, v.getMin() + v.getLength() * y / 10.0);
    };
    ASSERT_NEAR(floor->getPointAt(at(3, 7).x, at(3, 7).y).Dist(QEL_3dPoint(3, 7, 0)), 0.0, 1e-9);
    // The contact line is x = 1. The strip between it and the corner is covered by the fillet and
    // must be gone, while the rest of the floor stays, both near the line and near the far side.
    for (double y : {0.5, 5.0, 9.5}) {
        for (double x : {0.2, 0.9})
            EXPECT_FALSE(QEL_FaceUtils::isActiveParameter(face, at(x, y), false, 1e-9)) << x << " " << y;
        for (double x : {1.1, 4.0, 9.8})
            EXPECT_TRUE(QEL_FaceUtils::isActiveParameter(face, at(x, y), false, 1e-9)) << x << " " << y;
    }
    // One trim runs along the contact line x = 1.
    QEL_FaceLoop_ptr loop = face->getOuterLoop();
    bool along = false;
    for (size_t t = 0; t < loop->getTrimCount(); ++t) {
        QEL_Curve2d_ptr curve = loop->getFaceTrim(t)->getTrimCurve(true);
        const QEL_Interval d = curve->getDomain();
        // Nine samples of the trim must lie on x = 1 in space.
        bool onLine = true;
        for (int i = 0; i <= 8; ++i) {
            const QEL_2dPoint uv = curve->getPointAt(d.getMin() + d.getLength() * i / 8.0);
            onLine = onLine && std::fabs(floor->getPointAt(uv.x, uv.y).x - 1.0) < 1e-3;
        }
        // The length is needed as well: a very short trim near the line would pass the samples, so
        // the ends must be more than half the v domain apart.
        along = along || (onLine && curve->getPointAtStart().Dist(curve->getPointAt(d.getMax())) > 0.5 * v.getLength());
    }
    EXPECT_TRUE(along);
    // The input set itself is left as it was.
    EXPECT_TRUE(f.creator.getInputSet(0)[0]->IsAKindOf(QEL_Surface3d::ClassName()));
}

TEST(FilletSurfaceCreator, MatchedSidesStayOnCurvedSets)
{
    const QEL_Surface3d_ptr floor =
        patch(QEL_3dPoint(-5, -5, 0), QEL_3dPoint(5, -5, 0), QEL_3dPoint(5, 5, 0), QEL_3dPoint(-5, 5, 0));
    Fixture f(floor, cylinder(2.0, 3.0), 0.5);
    for (int s = 0; s < 2; ++s)
        f.creator.setMatching(s, true);
    // The fillet is refined to 1e-4, and the checks below leave a factor of ten, as they look
    // between the places where it may have been measured.
    f.creator.setDeviationTolerance(1e-4);
    ASSERT_TRUE(f.creator.run());
    for (int s = 0; s < 2; ++s) {
        QEL_3dPoint onResult, onInput;
        const double d = f.creator.getMaxDeviation(s, &onResult, &onInput);
        EXPECT_LT(d, 1e-3) << s;
        // The two points returned are the pair at which the largest deviation was found, so their
        // distance is that deviation.
        EXPECT_NEAR(onResult.Dist(onInput), d, 1e-9);
    }
    const QEL_NurbsSurface3d_ptr s = filletOf(f.creator);
    ASSERT_FALSE(s.IsNull());
    const QEL_Interval u = s->getDomain(QEL_PARAM_U);
    for (int i = 0; i < 8; ++i) {
        // Parameters in the middle of eight equal parts, which avoids the seam. v = 0 is the side
        // on the floor and v = 1 the side on the cylinder.
        const QEL_3dPoint p = s->getPointAt(u.getMin() + u.getLength() * (i + 0.5) / 8.0, 0.0);
        EXPECT_NEAR(p.z, 0.0, 1e-3);
        const QEL_3dPoint q = s->getPointAt(u.getMin() + u.getLength() * (i + 0.5) / 8.0, 1.0);
        EXPECT_NEAR(std::hypot(q.x, q.y), 2.0, 1e-3);
    }
}

TEST(FilletSurfaceCreator, NoToleranceOrNoRoomForSpansMeansNoRefinement)
{
    const QEL_Surface3d_ptr floor =
        patch(QEL_3dPoint(-5, -5, 0), QEL_3dPoint(5, -5, 0), QEL_3dPoint(5, 5, 0), QEL_3dPoint(-5, 5, 0));
    Fixture plain(floor, cylinder(2.0, 3.0), 0.5);
    ASSERT_TRUE(plain.creator.run());
    // The knots without matching are the reference that refinement would add to.
    const QEL_KnotVector knots = filletOf(plain.creator)->getKnotVector(QEL_PARAM_U);
    const struct {
        double tolerance;
        // A tolerance of zero or less switches refinement off. With a tight tolerance it is the
        // limit that stops it, be it below the spans already there or equal to them; spans beyond
        // the limit are not removed.
        size_t maxSpans;
    } cases[] = {{0.0, 100}, {-1.0, 100}, {1e-6, 1}, {1e-6, knots.getSpanCount()}};
    for (auto const& c : cases) {
        Fixture f(floor, cylinder(2.0, 3.0), 0.5);
        f.creator.setMatching(1, true);
        f.creator.setDeviationTolerance(c.tolerance);
        f.creator.setMaxNSegments(c.maxSpans);
        // Failing to reach the tolerance is no error: the run succeeds with the fillet it has.
        ASSERT_TRUE(f.creator.run());
        EXPECT_TRUE(filletOf(f.creator)->getKnotVector(QEL_PARAM_U) == knots) << c.tolerance << " " << c.maxSpans;
    }
}
