/*
 * Offsets NURBS surfaces, faces and face sets with QEL_OffsetSurfaceCreator and compares the
 * outcome with shapes whose exact offset is known, such as planes, cylinders and spheres. Small
 * builders turn control nets into surfaces; a wrapper sets the creator up, runs it on construction
 * and keeps it, so that a test can read the surface, progress codes and deviations of that run.
 * The first group of tests covers the input checks, the zero offset and the trivial method, which
 * moves control points. The second covers the fitting method, which may change spans and domain,
 * so those tests mostly compare positions in space and not parameters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "ApproxTestSurfaces.h"
#include "support/RectangleLoops.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/OffsetSurfaceCreator.h"
#include "qel/surfaces/OffsetSurface.h"
#include "qel/topology/FaceLoop.h"
#include "qel/topology/FaceTrim.h"
#include "qel/topology/MultiFace.h"
#include "qel/utils/CreationUtils.h"

using approx_test::controlNet;

namespace {

// Degree + 1 control points leave room for a single span, so bezier(3) takes four points in its
// direction and has no inner knot.
QEL_KnotVector bezier(size_t degree) { return QEL_KnotVector(degree, degree + 1, QEL_Interval::Unit, true); }

// The points run with the v index fastest: for two by two points the order is (0,0), (0,1), (1,0),
// (1,1). Swapping the order would exchange u and v and so turn the normal, and with it the side a
// positive offset goes to.
QEL_NurbsSurface3d_ptr net(QEL_KnotVector const& ku, QEL_KnotVector const& kv, std::vector<QEL_3dPoint> const& points)
{
    return approx_test::surface(ku, kv, points);
}

// The plane z = 0 over [0, 2] x [0, 3] as a bilinear patch; its normal is +z.
QEL_NurbsSurface3d_ptr plane()
{
    // The u step is (2, 0, 0) and the v step (0, 3, 0); their cross product (0, 0, 6) gives the +z
    // normal that the signed offsets below count on.
    return net(bezier(1), bezier(1), {{0, 0, 0}, {0, 3, 0}, {2, 0, 0}, {2, 3, 0}});
}

// One bicubic span with a four by four net, for tests that need a curved input without a
// closed-form offset.
QEL_NurbsSurface3d_ptr wavy() { return approx_test::wavySurface(bezier(3), bezier(3)); }

// The cylinder of radius r about the z axis, height 2: a rational quadratic circle in u (closed,
// outward normal), linear in v.
QEL_NurbsSurface3d_ptr cylinder(double r)
{
    // Degree 2 with nine points needs 9 + 2 - 1 = 10 knots in this convention, which has no extra
    // knot at either end. The doubled inner knots make the four quarter arcs independent pieces
    // that meet at C0 knots.
    QEL_ListOfDouble knots;
    for (double k : {0.0, 0.0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1.0, 1.0})
        knots.Append(k);
    const QEL_KnotVector ku(2, knots);
    const double w = std::sqrt(0.5);
    // The even entries lie on the circle, the odd ones are corners of the square around it. The
    // last entry repeats the first, which closes the surface in u.
    const double xy[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
    std::vector<QEL_3dPoint> points;
    QEL_MatrixOfDouble weights(9, 2);
    for (size_t i = 0; i < 9; ++i)
        for (size_t j = 0; j < 2; ++j) {
            points.push_back(QEL_3dPoint(r * xy[i][0], r * xy[i][1], 2.0 * static_cast<double>(j)));
            // A quarter arc needs the weight cos 45 degrees = sqrt(0.5) at its middle control
            // point; with weight 1 there the arcs would be parabolas and the distance to the axis
            // would no longer be r.
            weights(i, j) = i % 2 == 1 ? w : 1.0;
        }
    return approx_test::surface(ku, bezier(1), points, &weights);
}

// The run happens in the constructor, so an object of this type stands for a finished run. The
// member ok holds what run() returned, and tests that expect a result assert it before they read
// one. The creator stays a member because the result, the codes and the deviations are read from
// it later.
struct Offsetting {
    QEL_OffsetSurfaceCreator creator;
    bool ok = false;

    // A tolerance of 1 or more stops the trivial method after its first correction pass.
    Offsetting(QEL_Geometry3d_ptr const& geometry, double offset, bool trivial = true, double tolerance = 0.001)
    {
        // Everything is set before run(), since the run works with the settings it finds.
        creator.setGeometry(geometry);
        creator.setOffset(offset);
        creator.setTrivialMethod(trivial);
        creator.setDeviationTolerance(tolerance);
        ok = creator.run();
    }
    // The progress codes in the order the creator reports them; an empty list means that the run
    // had nothing to report.
    std::vector<int> codes() const { return creator.getProgressInfo().Vector(); }
    // Gives the NURBS surface whatever kind of geometry came back: the result has the kind of the
    // input, so a face or a face set is unwrapped to its underlying surface first and a plain
    // surface is converted directly.
    QEL_NurbsSurface3d_ptr surface() const
    {
        QEL_Geometry3d_ptr r = creator.getResult();
        if (r.IsAKindOf(QEL_Face::ClassName()))
            return QEL_NurbsSurface3d_ptr(QEL_Face_ptr(r)->getSurface());
        if (r.IsAKindOf(QEL_MultiFace::ClassName()))
            return QEL_NurbsSurface3d_ptr(QEL_MultiFace_ptr(r)->getSurface());
        return QEL_NurbsSurface3d_ptr(r);
    }
};

// The largest departure of f(point) from 0 over a 21 x 21 grid of the surface's domain.
template <class F>
double worstOnGrid(QEL_Surface3d_ptr const& s, F f)
{
    double worst = 0.0;
    // The domain is read from the surface at hand, because a fitted result can have a longer or
    // shorter one than its input. Both ends are sampled, so the boundary curves and corners count
    // too.
    const QEL_Interval du = s->getDomain(QEL_PARAM_U), dv = s->getDomain(QEL_PARAM_V);
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j)
            worst = std::fmax(worst, std::fabs(f(s->getPointAt(du.getValueAtBarycentricCoordinate(i / 20.0),
                                                               dv.getValueAtBarycentricCoordinate(j / 20.0)))));
    return worst;
}

// A rectangle in the parameter plane, not in space. For an outer loop the trim with index 3 is the
// side at x0, which the test of the cylinder face relies on.
ListOfQEL_Curve2d_ptr square(double x0, double y0, double x1, double y1, bool hole = false)
{
    return qel_test::rectangleLoop(x0, y0, x1, y1, hole);
}

// Whether two loops run through the same points, trim by trim.
void expectSameLoop(QEL_FaceLoop_ptr const& a, QEL_FaceLoop_ptr const& b)
{
    // A failed ASSERT leaves this helper and not the calling test; it is there to protect the
    // dereferences and indices that follow.
    ASSERT_TRUE(a.IsValid());
    ASSERT_TRUE(b.IsValid());
    ASSERT_EQ(a->getTrimCount(), b->getTrimCount());
    for (size_t k = 0; k < a->getTrimCount(); ++k) {
        // Start and end points are compared, not the course between them, which settles the matter
        // for the straight sides of the rectangles passed in here.
        EXPECT_LT(a->getFaceTrim(k)->getPointAtStart().Dist(b->getFaceTrim(k)->getPointAtStart()), 1e-12);
        EXPECT_LT(a->getFaceTrim(k)->getPointAtEnd().Dist(b->getFaceTrim(k)->getPointAtEnd()), 1e-12);
    }
}

TEST(OffsetSurfaceCreator, DefaultsGettersAndEmptyResultsBeforeARun)
{
    QEL_OffsetSurfaceCreator c;
    EXPECT_EQ(c.getOffset(), 0.0);
    EXPECT_FALSE(c.getTrivialMethod());
    EXPECT_EQ(c.getDeviationTolerance(), 0.001);
    EXPECT_TRUE(c.getEdgeAccuracy());
    EXPECT_FALSE(c.getResult().IsValid());
    EXPECT_EQ(c.getResultCurves().size(), 0u);
    // Starting from (7, 7, 7) makes it visible that the call writes the point even with no run
    // behind it: it is reset to the origin. The null argument beside it shows that either point
    // may be left out.
    QEL_3dPoint p(7, 7, 7);
    EXPECT_EQ(c.getResultSurfaceDeviation(nullptr, &p), 0.0);
    EXPECT_EQ(p, QEL_3dPoint(0, 0, 0));
    EXPECT_EQ(c.getResultEdgeDeviation(&p, nullptr), 0.0);
    c.setOffset(-2.5);
    c.setTrivialMethod(true);
    // A negative tolerance is stored and handed back unchanged; the setter neither rejects nor
    // clamps it.
    c.setDeviationTolerance(-1.0);
    c.setEdgeAccuracy(false);
    EXPECT_EQ(c.getOffset(), -2.5);
    EXPECT_TRUE(c.getTrivialMethod());
    EXPECT_EQ(c.getDeviationTolerance(), -1.0);
    EXPECT_FALSE(c.getEdgeAccuracy());
}

// Pairs each unusable input with the one code it must give, and runs it through both methods, so
// the checks have to come to the same verdict whichever method is chosen.
TEST(OffsetSurfaceCreator, InputsThatCannotBeOffsetGiveTheirCodes)
{
    QEL_NurbsSurface3d_ptr emptyNurbs;
    emptyNurbs.Create(new QEL_NurbsSurface3d());
    QEL_Curve3d_ptr curve;
    ListOfQEL_3dPoint line;
    line.Append(QEL_3dPoint(0, 0, 0));
    line.Append(QEL_3dPoint(1, 0, 0));
    curve.Create(new QEL_NurbsCurve3d(bezier(1), &line, nullptr));
    QEL_Surface3d_ptr derived;
    // An offset surface is a valid surface but no NURBS surface, which is what separates code 4
    // from code 3 for a curve and code 2 for invalid input. With a zero offset the same kind of
    // input is accepted, as a later test shows.
    derived.Create(new QEL_OffsetSurface(QEL_Surface3d_ptr(plane()), 0.5));
    // All control points on the x axis: thin in two coordinates.
    QEL_NurbsSurface3d_ptr segment = net(bezier(1), bezier(1), {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    // A fold of 90 degrees at the C0 knot u = 0.5.
    QEL_NurbsSurface3d_ptr fold = net(QEL_KnotVector(1, 3, QEL_Interval::Unit, true), bezier(1),
                                      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}});
    // Closed in u, out along x and back: the tangent, and with it the normal, turns at the seam.
    QEL_NurbsSurface3d_ptr backAndForth = net(bezier(2), bezier(1), {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {0, 1, 0}});

    // The code is the whole expected list, not just a member of it: a second code beside it fails
    // the comparison.
    struct Case {
        const char* name;
        QEL_Geometry3d_ptr geometry;
        double offset;
        int code;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The fold has the normal +z on its first half and (0, 0, 1) x (0, 1, 0) = -x on its second.
    // The back and forth patch has x = 2u(1 - u), whose slope 2 - 4u is 2 at u = 0 and -2 at u =
    // 1, so its normal is +z at one side of the seam and -z at the other.
    const Case cases[] = {
        {"empty pointer", QEL_Geometry3d_ptr(), 1.0, 2},
        {"invalid surface", QEL_Geometry3d_ptr(emptyNurbs), 1.0, 2},
        {"curve", QEL_Geometry3d_ptr(curve), 1.0, 3},
        {"not NURBS", QEL_Geometry3d_ptr(derived), 1.0, 4},
        {"crease turning the normal", QEL_Geometry3d_ptr(fold), 0.1, 5},
        {"normals flipped across the closed seam", QEL_Geometry3d_ptr(backAndForth), 0.1, 5},
        {"segment", QEL_Geometry3d_ptr(segment), 1.0, 2},
        {"NaN offset", QEL_Geometry3d_ptr(plane()), nan, 2},
        {"infinite offset", QEL_Geometry3d_ptr(plane()), std::numeric_limits<double>::infinity(), 2},
    };
    for (Case const& c : cases)
        for (bool trivial : {true, false}) {
            // A refused input must leave nothing behind: no geometry, no curves and a deviation of
            // 0, so a caller that ignores the return value finds an empty result and not half of
            // one.
            Offsetting r(c.geometry, c.offset, trivial);
            EXPECT_FALSE(r.ok) << c.name;
            EXPECT_EQ(r.codes(), std::vector<int>{c.code}) << c.name;
            EXPECT_FALSE(r.creator.getResult().IsValid()) << c.name;
            EXPECT_EQ(r.creator.getResultCurves().size(), 0u) << c.name;
            EXPECT_EQ(r.creator.getResultSurfaceDeviation(nullptr, nullptr), 0.0) << c.name;
        }
}

TEST(OffsetSurfaceCreator, CroppedFaceSkipsTheSeamTestOfADirectionItDoesNotSpan)
{
    // Closed in u with normals that turn at the seam; the face covers u in [0.1, 0.4] only.
    QEL_NurbsSurface3d_ptr s = net(bezier(2), bezier(1), {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {0, 1, 0}});
    QEL_Face_ptr face;
    face.Create(new QEL_Face(QEL_Surface3d_ptr(s)));
    ASSERT_TRUE(face->setOuterLoop(square(0.1, 0.1, 0.4, 0.9), false));
    // With x = 2u(1 - u) the slope in u stays positive up to u = 0.5, so the part cropped to [0.1,
    // 0.4] has one normal and no seam. Without cropping the whole closed surface is tested and the
    // flipped normals at u = 0 and u = 1 give code 5.
    for (bool cropping : {true, false}) {
        QEL_OffsetSurfaceCreator c;
        c.setGeometry(QEL_Geometry3d_ptr(face));
        c.setOffset(0.1);
        c.setFaceCropping(cropping);
        // Cropped, the input passes every test and is offset.
        EXPECT_EQ(c.run(), cropping);
        EXPECT_EQ(c.getProgressInfo().Vector(), cropping ? std::vector<int>{} : std::vector<int>{5});
    }
}

TEST(OffsetSurfaceCreator, ZeroOffsetClonesAnyInputAndItsCurves)
{
    QEL_Surface3d_ptr derived;
    derived.Create(new QEL_OffsetSurface(QEL_Surface3d_ptr(plane()), 0.5));
    QEL_Curve2d_ptr host;
    host.Create(new QEL_PolylineCurve2d(QEL_2dPoint(0.1, 0.2), QEL_2dPoint(0.8, 0.9), QEL_Interval::Unit));
    ListOfQEL_Curve2d_ptr curves;
    curves.Append(host);

    // The offset is not set and so keeps its default of 0. That makes the run a plain copy and
    // lets a surface through that is no NURBS surface.
    QEL_OffsetSurfaceCreator c;
    c.setGeometry(QEL_Geometry3d_ptr(derived));
    c.setCurves(curves);
    ASSERT_TRUE(c.run());
    EXPECT_TRUE(c.getProgressInfo().size() == 0);
    QEL_Surface3d_ptr result(c.getResult());
    ASSERT_TRUE(result.IsAKindOf(QEL_OffsetSurface::ClassName()));
    // Different addresses with equal points: the result is an object of its own, and changing it
    // later does not touch the input. The host curve is checked the same way below.
    EXPECT_NE(result.DataPtr(), derived.DataPtr());
    EXPECT_LT(result->getPointAt(0.3, 0.6).Dist(derived->getPointAt(0.3, 0.6)), 1e-15);
    ASSERT_EQ(c.getResultCurves().size(), 1u);
    EXPECT_NE(c.getResultCurves()[0].DataPtr(), host.DataPtr());
    EXPECT_EQ(c.getResultCurves()[0]->getPointAt(0.5), host->getPointAt(0.5));
    // The deviation points sit at the minimum corner of the domain: (0, 0, 0.5).
    QEL_3dPoint onResult, onOffset;
    EXPECT_EQ(c.getResultSurfaceDeviation(&onResult, &onOffset), 0.0);
    EXPECT_LT(onResult.Dist(QEL_3dPoint(0, 0, 0.5)), 1e-15);
    EXPECT_LT(onOffset.Dist(QEL_3dPoint(0, 0, 0.5)), 1e-15);
    EXPECT_EQ(c.getResultEdgeDeviation(&onResult, &onOffset), 0.0);
    EXPECT_LT(onOffset.Dist(QEL_3dPoint(0, 0, 0.5)), 1e-15);
}

TEST(OffsetSurfaceCreator, TrivialPlaneOffsetMovesEveryControlPointByTheUnitNormal)
{
    // The sign picks the side: 1.0 moves the net to z = 1 along the normal, -0.25 moves it to z =
    // -0.25 against it.
    for (double d : {1.0, -0.25}) {
        QEL_NurbsSurface3d_ptr s = plane();
        Offsetting r(QEL_Geometry3d_ptr(s), d);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.codes(), std::vector<int>{});
        const MatrixOfQEL_3dPoint before = controlNet(s), after = controlNet(r.surface());
        for (size_t i = 0; i < 2; ++i)
            for (size_t j = 0; j < 2; ++j)
                EXPECT_LT(after(i, j).Dist(before(i, j) + QEL_3dVector(0, 0, d)), 1e-12);
        EXPECT_LT(r.creator.getResultSurfaceDeviation(nullptr, nullptr), 1e-12);
        // The edge deviation must be exactly 0 here, while the surface deviation may carry
        // rounding: a bare surface brings no trims or host curves to measure.
        EXPECT_EQ(r.creator.getResultEdgeDeviation(nullptr, nullptr), 0.0);
        // The input is left as it was.
        EXPECT_EQ(controlNet(s)(1, 1), QEL_3dPoint(2, 3, 0));
    }
}

TEST(OffsetSurfaceCreator, TrivialCylinderOffsetLiesOnTheWiderCylinder)
{
    QEL_NurbsSurface3d_ptr tube = cylinder(1.0);
    // The first placement is off by about 0.09; the passes stop once below 0.03.
    Offsetting r(QEL_Geometry3d_ptr(tube), 0.5, true, 0.03);
    ASSERT_TRUE(r.ok);
    // Radius 1 offset outwards by 0.5 gives radius 1.5, so the distance from the axis less 1.5 is
    // the true error of a point, independent of its parameters.
    const double radial = worstOnGrid(QEL_Surface3d_ptr(r.surface()),
                                      [](QEL_3dPoint const& p) { return std::hypot(p.x, p.y) - 1.5; });
    EXPECT_LT(radial, 0.03);
    // The reported deviation is measured against the exact offset and sees the error.
    EXPECT_NEAR(r.creator.getResultSurfaceDeviation(nullptr, nullptr), radial, 0.2 * radial);
    // The closed direction's C0 seam: the last column is moved exactly as the first.
    const MatrixOfQEL_3dPoint after = controlNet(r.surface());
    // Compared without a tolerance: rows 0 and 8 start out at the same place, and even a rounding
    // difference between them would open the surface at its seam.
    for (size_t j = 0; j < 2; ++j)
        EXPECT_EQ(after(8, j), after(0, j));
}

TEST(OffsetSurfaceCreator, TrivialSpherePatchOffsetMeasuresItsDistanceFromTheOffsetSphere)
{
    ListOfQEL_Surface3d_ptr patches;
    ASSERT_TRUE(QEL_CreationUtils::createSphere(QEL_3dPoint(1, 2, 3), 2.0, patches));
    // The exact offset point at the middle of the patch tells which way the patch faces: distance
    // 3 from the centre for an outward normal, 1 for an inward one. The assertion below accepts
    // just these two, as both differ from the radius 2 by 1.
    QEL_OffsetSurface probe(patches[0], 1.0);
    QEL_3dPoint base, moved;
    ASSERT_TRUE(probe.evalPointPairAt(0.5, 0.5, base, moved));
    const double expected = moved.Dist(QEL_3dPoint(1, 2, 3)); // 3 or 1, after the patch's orientation
    ASSERT_NEAR(std::fabs(expected - 2.0), 1.0, 1e-12);
    // One pass only: the rational biquartic converges slowly. Its corners are placed exactly, and
    // the reported deviation is the distance from the offset sphere.
    Offsetting s(QEL_Geometry3d_ptr(patches[0]), 1.0, true, 1.0);
    ASSERT_TRUE(s.ok);
    const MatrixOfQEL_3dPoint corners = controlNet(s.surface());
    // A biquartic patch has five by five control points, so the indices 0 and 4 pick its corners,
    // the control points that lie on the surface itself.
    for (size_t i : {0u, 4u})
        for (size_t j : {0u, 4u})
            EXPECT_NEAR(corners(i, j).Dist(QEL_3dPoint(1, 2, 3)), expected, 1e-12);
    const double spherical = worstOnGrid(QEL_Surface3d_ptr(s.surface()),
                                         [&](QEL_3dPoint const& p) { return p.Dist(QEL_3dPoint(1, 2, 3)) - expected; });
    // The two figures come from different sample points, so they are held to within 20 percent of
    // each other and not to equality. A deviation that is merely small would fail as well as one
    // that is too large.
    EXPECT_NEAR(s.creator.getResultSurfaceDeviation(nullptr, nullptr), spherical, 0.2 * spherical);
}

TEST(OffsetSurfaceCreator, TrivialOffsetKeepsKnotInsertedC1SeamsAndFlatBoundaryRows)
{
    QEL_NurbsSurface3d_ptr s = wavy();
    double t = 0.5;
    // Multiplicity 3 in a cubic splits the span at u = 0.5 and leaves seven u rows, 0 to 6, with
    // row 3 lying on the surface at the knot. Nothing in the knot vector enforces smoothness there
    // any more; only the position of the rows does.
    ASSERT_TRUE(s->insertKnot(QEL_PARAM_U, t, 3, 0.0, true));
    Offsetting r(QEL_Geometry3d_ptr(s), 0.2, true, 1.0);
    ASSERT_TRUE(r.ok);
    const MatrixOfQEL_3dPoint after = controlNet(r.surface());
    // Both spans are 0.5 long, so the u derivatives agree across the knot exactly when row 3 is
    // the midpoint of rows 2 and 4. Moving the three rows independently along their own normals
    // would break this.
    for (size_t j = 0; j < 4; ++j)
        EXPECT_LT(after(3, j).Dist((after(2, j) + after(4, j)) / 2.0), 1e-12) << j;
    // The corners are interpolated and placed once, on the exact offset: S + d N there.
    for (double u : {0.0, 1.0})
        for (double v : {0.0, 1.0}) {
            QEL_3dPoint p;
            QEL_3dVector su, sv;
            ASSERT_TRUE(s->evalDeriv1At(u, v, p, su, sv));
            // The offset is written out from the partial derivatives and not taken from the
            // creator, so that the expected corner does not depend on the code under test.
            const QEL_3dPoint exact = p + 0.2 * CrossProduct(su, sv).normalized();
            EXPECT_LT(r.surface()->getPointAt(u, v).Dist(exact), 1e-12) << u << " " << v;
        }

    // The first two u rows lie in the plane z = 0, the tangent plane of the u-minimum boundary.
    std::vector<QEL_3dPoint> points;
    // Heights are 0 for i = 0 and 1, then 0.3 cos(j) and 0.6 cos(j). The first row fixes the
    // boundary and the second its tangent plane, so with both at z = 0 the normal along that side
    // is +z throughout.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            points.push_back(QEL_3dPoint(i, j, i < 2 ? 0.0 : 0.3 * (i - 1) * std::cos(j)));
    QEL_NurbsSurface3d_ptr flat = net(bezier(3), bezier(3), points);
    Offsetting f(QEL_Geometry3d_ptr(flat), -0.3, true, 1.0);
    ASSERT_TRUE(f.ok);
    const MatrixOfQEL_3dPoint moved = controlNet(f.surface());
    // Row 1 does not lie on the surface, yet it has to drop by the same 0.3 as row 0; otherwise
    // the result would leave its boundary at a slope where the input is level.
    for (size_t i = 0; i < 2; ++i)
        for (size_t j = 0; j < 4; ++j)
            EXPECT_NEAR(moved(i, j).z, -0.3, 1e-12) << i << " " << j;
}

TEST(OffsetSurfaceCreator, CreaseKeepingTheNormalPassesAndHostCurvesAreCopied)
{
    // Unevenly spaced collinear columns: a C0 knot of a smooth plane.
    QEL_NurbsSurface3d_ptr s = net(QEL_KnotVector(1, 3, QEL_Interval::Unit, true), bezier(1),
                                   {{0, 0, 0}, {0, 1, 0}, {0.3, 0, 0}, {0.3, 1, 0}, {1, 0, 0}, {1, 1, 0}});
    QEL_OffsetSurfaceCreator c;
    c.setGeometry(QEL_Geometry3d_ptr(s));
    c.setOffset(0.5);
    c.setTrivialMethod(true);
    QEL_Curve2d_ptr host;
    host.Create(new QEL_PolylineCurve2d(QEL_2dPoint(0, 0), QEL_2dPoint(1, 1), QEL_Interval::Unit));
    ListOfQEL_Curve2d_ptr curves;
    curves.Append(host);
    // An empty pointer is a legal entry. It keeps its place as an empty result, so that the index
    // of a result curve still matches the index of its host curve.
    curves.Append(QEL_Curve2d_ptr());
    c.setCurves(curves);
    ASSERT_TRUE(c.run());
    ASSERT_EQ(c.getResultCurves().size(), 2u);
    EXPECT_NE(c.getResultCurves()[0].DataPtr(), host.DataPtr());
    EXPECT_EQ(c.getResultCurves()[0]->getPointAt(0.25), host->getPointAt(0.25));
    EXPECT_FALSE(c.getResultCurves()[1].IsValid());
    // The columns sit at x = 0, 0.3 and 1 on the knots 0, 0.5 and 1, so the speed in u jumps from
    // 0.6 to 1.4 while the normal stays +z. The offset is therefore the plane z = 0.5 with no
    // break.
    EXPECT_LT(worstOnGrid(c.getResult().IsValid() ? QEL_Surface3d_ptr(c.getResult()) : QEL_Surface3d_ptr(),
                          [](QEL_3dPoint const& p) { return p.z - 0.5; }),
              1e-12);
    // The fitting method maps the host curve through the offset plane, which keeps the domain.
    c.setTrivialMethod(false);
    // The same creator runs a second time with its geometry, offset and curves still set; the
    // second run replaces the results of the first, and the count stays 2 instead of growing to 4.
    ASSERT_TRUE(c.run());
    ASSERT_EQ(c.getResultCurves().size(), 2u);
    ASSERT_TRUE(c.getResultCurves()[0].IsValid());
    EXPECT_FALSE(c.getResultCurves()[1].IsValid());
    for (double t : {0.0, 0.3, 0.7, 1.0}) {
        const QEL_2dPoint p = c.getResultCurves()[0]->getPointAt(t);
        // The host runs along the diagonal, so its image must keep x equal to y. The speed along
        // the diagonal is left open, since the fitting method may give the curve another
        // parametrization.
        EXPECT_NEAR(p.x, p.y, 1e-6) << t;
    }
}

TEST(OffsetSurfaceCreator, FacesKeepTheirLoopsAndFaceSetsEveryFace)
{
    QEL_NurbsSurface3d_ptr s = wavy();
    QEL_Face_ptr face;
    face.Create(new QEL_Face(QEL_Surface3d_ptr(s)));
    // No outer loop is set: a face made from a surface starts with the trivial one around the
    // whole domain. With the two holes this makes the three loops counted below, the outer one at
    // index 0.
    ASSERT_TRUE(face->addLoop(square(0.1, 0.1, 0.3, 0.3, true)));
    ASSERT_TRUE(face->addLoop(square(0.6, 0.5, 0.8, 0.9, true)));
    ASSERT_TRUE(face->isValid());
    Offsetting r(QEL_Geometry3d_ptr(face), 0.1, true, 1.0);
    ASSERT_TRUE(r.ok);
    QEL_Face_ptr out(r.creator.getResult());
    ASSERT_TRUE(out.IsValid());
    // The result face stands on a surface of its own, while its loops run through the same
    // parameter points: the trivial method keeps the domain, so trims need no mapping.
    EXPECT_NE(out->getSurface().DataPtr(), s.DataPtr());
    ASSERT_EQ(out->getLoopCount(), 3u);
    EXPECT_TRUE(out->hasTrivialOuterLoop(0.0));
    expectSameLoop(out->getOuterLoop(), face->getOuterLoop());
    expectSameLoop(out->getLoop(1), face->getLoop(1));
    expectSameLoop(out->getLoop(2), face->getLoop(2));
    EXPECT_EQ(out->getGapTolerance(), face->getGapTolerance());

    // A face set whose second face has the trivial outer loop.
    QEL_MultiFace_ptr faces;
    faces.Create(new QEL_MultiFace(QEL_Surface3d_ptr(s)));
    ASSERT_TRUE(faces->setOuterLoop(0, square(0.1, 0.1, 0.4, 0.4), false));
    ListOfQEL_Curve2d_ptr trivial;
    ASSERT_TRUE(QEL_FaceLoop::getTrivialOuterLoopTrimCurves(QEL_Surface3d_ptr(s), trivial));
    // Setting the outer loop at index 1 gives the set its second face. The hole that follows is
    // added to that face, hence its index 1 in the comparison at the end.
    ASSERT_TRUE(faces->setOuterLoop(1, trivial, false));
    ASSERT_TRUE(faces->addLoop(1, square(0.6, 0.6, 0.7, 0.7, true)));
    ASSERT_EQ(faces->getFaceCount(), 2u);
    ASSERT_TRUE(faces->isValid());
    Offsetting m(QEL_Geometry3d_ptr(faces), 0.1, true, 1.0);
    ASSERT_TRUE(m.ok);
    QEL_MultiFace_ptr set(m.creator.getResult());
    ASSERT_TRUE(set.IsValid());
    ASSERT_EQ(set->getFaceCount(), 2u);
    EXPECT_FALSE(set->hasTrivialOuterLoop(0, 0.0));
    EXPECT_TRUE(set->hasTrivialOuterLoop(1, 0.0));
    expectSameLoop(set->getOuterLoop(0), faces->getOuterLoop(0));
    expectSameLoop(set->getOuterLoop(1), faces->getOuterLoop(1));
    ASSERT_EQ(set->getLoopCount(1), 2u);
    expectSameLoop(set->getLoop(1, 1), faces->getLoop(1, 1));
}

} // namespace

namespace {

// The same wrapper with the trivial method switched off.
struct Fitting : Offsetting {
    Fitting(QEL_Geometry3d_ptr const& geometry, double offset, double tolerance = 0.001)
        : Offsetting(geometry, offset, false, tolerance)
    {
    }
    // Looks for one code among several, because the fitting method can report codes from a run
    // that succeeds, such as 6 for a refused knot or 8 for a deleted face.
    bool hasCode(int code) const
    {
        for (int c : codes())
            if (c == code)
                return true;
        return false;
    }
};

// The circle as a rational quadratic of four quarter arcs, clockwise for a hole.
QEL_Curve2d_ptr circle2d(double cx, double cy, double r, bool hole)
{
    QEL_ListOfDouble knots, weights;
    for (double k : {0.0, 0.0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1.0, 1.0})
        knots.Append(k);
    const double xy[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
    ListOfQEL_2dPoint points;
    for (size_t i = 0; i < 9; ++i) {
        // Negating y mirrors the circle and so reverses its direction, as a hole needs; the start
        // point (cx + r, cy) is the same in both cases.
        points.Append(QEL_2dPoint(cx + r * xy[i][0], cy + (hole ? -r : r) * xy[i][1]));
        weights.Append(i % 2 == 1 ? std::sqrt(0.5) : 1.0);
    }
    QEL_Curve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d(QEL_KnotVector(2, knots), &points, &weights));
    return c;
}

// The shortest distance from p to the curve on the surface, by dense sampling and local halving.
double distanceToCurveOnSurface(QEL_3dPoint const& p, QEL_Curve2d_ptr const& curve, QEL_Surface3d_ptr const& s)
{
    const QEL_Interval d = curve->getDomain();
    auto at = [&](double t) {
        const QEL_2dPoint uv = curve->getPointAt(t);
        return s->getPointAt(uv.x, uv.y).Dist(p);
    };
    double bestT = d.getMin(), best = at(bestT);
    for (int k = 1; k <= 400; ++k) {
        const double t = d.getValueAtBarycentricCoordinate(k / 400.0);
        if (at(t) < best) {
            best = at(t);
            bestT = t;
        }
    }
    // The step starts at the sample spacing and is halved forty times. Both candidates are
    // computed from the same bestT before either is tried, and candidates outside the domain are
    // skipped, so a closed curve is not followed across its seam.
    double h = d.getLength() / 400.0;
    for (int k = 0; k < 40; ++k, h *= 0.5)
        for (double t : {bestT - h, bestT + h})
            if (d.contains(t) && at(t) < best) {
                best = at(t);
                bestT = t;
            }
    return best;
}

} // namespace

TEST(OffsetSurfaceFitting, PlaneTakesOnePassAndLiesOnTheOffsetPlane)
{
    Fitting r(QEL_Geometry3d_ptr(plane()), 0.7);
    ASSERT_TRUE(r.ok);
    QEL_NurbsSurface3d_ptr s = r.surface();
    ASSERT_TRUE(s.IsValid());
    // A single span in each direction means that no knot was inserted: the first fit already met
    // the tolerance.
    EXPECT_EQ(s->getSpanCount(QEL_PARAM_U), 1u);
    EXPECT_EQ(s->getSpanCount(QEL_PARAM_V), 1u);
    EXPECT_LT(r.creator.getResultSurfaceDeviation(nullptr, nullptr), 1e-9);
    EXPECT_LT(worstOnGrid(QEL_Surface3d_ptr(s), [](QEL_3dPoint const& p) { return p.z - 0.7; }), 1e-9);
    // The stretch of a plane is 1: the domain stays.
    EXPECT_NEAR(s->getDomain(QEL_PARAM_U).getLength(), 1.0, 1e-12);
    EXPECT_TRUE(r.codes().empty());
}

TEST(OffsetSurfaceFitting, RationalSpherePatchLiesOnTheOffsetSphere)
{
    ListOfQEL_Surface3d_ptr patches;
    ASSERT_TRUE(QEL_CreationUtils::createSphere(QEL_3dPoint(1, 2, 3), 2.0, patches));
    QEL_OffsetSurface probe(patches[0], 1.0);
    QEL_3dPoint base, moved;
    ASSERT_TRUE(probe.evalPointPairAt(0.5, 0.5, base, moved));
    const double radius = moved.Dist(QEL_3dPoint(1, 2, 3));
    ASSERT_NEAR(std::fabs(radius - 2.0), 1.0, 1e-12);
    Fitting r(QEL_Geometry3d_ptr(patches[0]), 1.0, 1e-4);
    ASSERT_TRUE(r.ok);
    QEL_Surface3d_ptr s(r.surface());
    const QEL_Interval du = s->getDomain(QEL_PARAM_U), dv = s->getDomain(QEL_PARAM_V);
    double worst = 0.0;
    // Thirty samples from 0 to 29 over 29 include both ends of the domain.
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j) {
            const QEL_3dPoint p = s->getPointAt(du.getValueAtBarycentricCoordinate(i / 29.0),
                                                dv.getValueAtBarycentricCoordinate(j / 29.0));
            worst = std::fmax(worst, std::fabs(p.Dist(QEL_3dPoint(1, 2, 3)) - radius));
        }
    EXPECT_LT(worst, 1e-4);
    // The reported deviation may not understate the error found on the grid by more than 1e-5. It
    // may be larger, since the creator can have found a worse point between these samples.
    EXPECT_LE(worst, r.creator.getResultSurfaceDeviation(nullptr, nullptr) + 1e-5);
}

TEST(OffsetSurfaceFitting, CylinderDomainStretchesByTheRadiusRatio)
{
    for (double d : {0.5, -0.4}) {
        Fitting r(QEL_Geometry3d_ptr(cylinder(2.0)), d, 1e-4);
        ASSERT_TRUE(r.ok) << d;
        QEL_NurbsSurface3d_ptr s = r.surface();
        // The offset lengthens the circumference by the ratio of the radii and the domain follows
        // it: 2.5 / 2 = 1.25 for 0.5 and 1.6 / 2 = 0.8 for -0.4. Along the axis no length changes,
        // so v keeps its length 1.
        EXPECT_NEAR(s->getDomain(QEL_PARAM_U).getLength(), (2.0 + d) / 2.0, 1e-9) << d;
        EXPECT_NEAR(s->getDomain(QEL_PARAM_V).getLength(), 1.0, 1e-9) << d;
        EXPECT_LT(worstOnGrid(QEL_Surface3d_ptr(s),
                              [&](QEL_3dPoint const& p) { return std::hypot(p.x, p.y) - (2.0 + d); }),
                  1e-4)
            << d;
        // The closed direction stays closed.
        EXPECT_TRUE(s->isClosed(QEL_PARAM_U, 1e-9)) << d;
    }
}

TEST(OffsetSurfaceFitting, C1SeamOfTheInputStaysC1)
{
    // A cubic with a knot of full multiplicity inserted: a C1 seam as knots go.
    QEL_NurbsSurface3d_ptr s = wavy();
    double t = 0.4;
    ASSERT_TRUE(s->insertKnot(QEL_PARAM_U, t, 3, 1e-9, false));
    ASSERT_EQ(s->getKnotVector(QEL_PARAM_U).getKnotValueMultiplicity(0.4), 3u);
    Fitting r(QEL_Geometry3d_ptr(s), 0.2, 0.01);
    ASSERT_TRUE(r.ok);
    QEL_NurbsSurface3d_ptr out = r.surface();
    QEL_ListOfDouble seams;
    out->getInnerDiscontinuities(QEL_PARAM_U, seams, 1, true, false);
    QEL_KnotVector const& k = out->getKnotVector(QEL_PARAM_U);
    // The seam has to be looked up: the fitted domain may be stretched, so the knot need not sit
    // at 0.4 any more. The end knots of a cubic have multiplicity 3 as well, which is why a knot
    // must also lie inside the domain to count.
    double seam = QEL_UNSET;
    for (size_t i = 0; i < k.getKnotCount(); ++i)
        if (k.getKnotValueMultiplicity(k.getKnotValue(i)) == 3 && k.getDomain().contains(k.getKnotValue(i), true))
            seam = k.getKnotValue(i);
    ASSERT_FALSE(isUnset(seam));
    const QEL_Interval dv = out->getDomain(QEL_PARAM_V);
    for (double c : {0.0, 0.3, 0.8, 1.0}) {
        const double v = dv.getValueAtBarycentricCoordinate(c);
        QEL_3dPoint p, q;
        QEL_3dVector su, sv, tu, tv;
        // The same point is evaluated from the span below the seam and from the one above it; an
        // evaluation from a single side could not show a kink.
        ASSERT_TRUE(out->evalDeriv1At(seam, v, p, su, sv, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
        ASSERT_TRUE(out->evalDeriv1At(seam, v, q, tu, tv, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_BELOW));
        // Whole vectors are compared, so the length must match as well as the direction, with a
        // bound relative to the derivative's own size.
        EXPECT_LT((su - tu).Length(), 1e-9 * su.Length()) << v;
    }
}

TEST(OffsetSurfaceFitting, DegreeAndSegmentSettingsShapeTheResult)
{
    // Degree 5 fixed to 3: approximated, polynomial, of degree 3.
    {
        QEL_OffsetSurfaceCreator c;
        c.setGeometry(QEL_Geometry3d_ptr(approx_test::wavySurface(bezier(5), bezier(5))));
        c.setOffset(0.1);
        c.setFixDegree(3, 3);
        // The wide tolerance keeps the fit from being refined, so this block looks at the degree
        // and not at accuracy.
        c.setDeviationTolerance(1.0);
        ASSERT_TRUE(c.run());
        QEL_NurbsSurface3d_ptr s(c.getResult());
        EXPECT_EQ(s->getDegree(QEL_PARAM_U), 3u);
        EXPECT_EQ(s->getDegree(QEL_PARAM_V), 3u);
        EXPECT_FALSE(s->isRational());
    }
    // Eight u segments fixed on an input of four.
    {
        QEL_OffsetSurfaceCreator c;
        // Seven control points of degree 3 give 7 - 3 = 4 spans, which the fixed count must raise
        // to 8.
        c.setGeometry(QEL_Geometry3d_ptr(approx_test::wavySurface(QEL_KnotVector(3, 7, QEL_Interval::Unit, true),
                                                                  bezier(3))));
        c.setOffset(0.1);
        c.setFixNSegments(8, 0);
        ASSERT_TRUE(c.run());
        EXPECT_EQ(QEL_NurbsSurface3d_ptr(c.getResult())->getSpanCount(QEL_PARAM_U), 8u);
    }
    // A short edge above half of every span: code 6 and no knot inserted.
    {
        QEL_OffsetSurfaceCreator c;
        c.setGeometry(QEL_Geometry3d_ptr(wavy()));
        c.setOffset(0.3);
        // The tolerance asks for more knots than the single span has, and the short edge tolerance
        // forbids them. The second wins: the run succeeds with the coarse result and says so by
        // code 6.
        c.setDeviationTolerance(1e-6);
        c.setShortEdgeTolerance(100.0);
        ASSERT_TRUE(c.run());
        QEL_NurbsSurface3d_ptr s(c.getResult());
        EXPECT_EQ(s->getSpanCount(QEL_PARAM_U), 1u);
        EXPECT_EQ(s->getSpanCount(QEL_PARAM_V), 1u);
        int sixes = 0;
        for (int code : c.getProgressInfo().Vector())
            sixes += code == 6 ? 1 : 0;
        // The code has to appear, but at most twice, so a refused knot is not reported again and
        // again.
        EXPECT_GE(sixes, 1);
        EXPECT_LE(sixes, 2);
    }
}

TEST(OffsetSurfaceFitting, HolesOfAPlaneFaceMapOntoTheOffsetPlane)
{
    QEL_Face_ptr face;
    face.Create(new QEL_Face(QEL_Surface3d_ptr(plane())));
    ListOfQEL_Curve2d_ptr a, b;
    a.Append(circle2d(0.3, 0.3, 0.1, true));
    b.Append(circle2d(0.7, 0.6, 0.15, true));
    ASSERT_TRUE(face->addLoop(a));
    ASSERT_TRUE(face->addLoop(b));
    ASSERT_TRUE(face->isValid());
    for (bool accurate : {true, false}) {
        QEL_OffsetSurfaceCreator c;
        c.setGeometry(QEL_Geometry3d_ptr(face));
        c.setOffset(1.0);
        c.setEdgeAccuracy(accurate);
        ASSERT_TRUE(c.run()) << accurate;
        QEL_Face_ptr out(c.getResult());
        ASSERT_TRUE(out.IsValid());
        ASSERT_EQ(out->getLoopCount(), 3u);
        EXPECT_TRUE(out->hasTrivialOuterLoop(0.0));
        // Centre x, centre y and radius of the two holes in parameter space. The stretch of a
        // plane is 1, so the offset keeps the domain and the holes must come back with the very
        // same numbers.
        const double centres[2][3] = {{0.3, 0.3, 0.1}, {0.7, 0.6, 0.15}};
        // Starts at 1 because loop 0 is the outer loop, which has no entry in the table.
        for (size_t l = 1; l < 3; ++l) {
            QEL_FaceTrim_ptr trim = out->getLoop(l)->getFaceTrim(0);
            QEL_Curve2d_ptr curve = trim->getTrimCurve(true);
            const QEL_Interval d = curve->getDomain();
            for (int k = 0; k <= 50; ++k) {
                const QEL_2dPoint p = curve->getPointAt(d.getValueAtBarycentricCoordinate(k / 50.0));
                EXPECT_NEAR(p.Dist(QEL_2dPoint(centres[l - 1][0], centres[l - 1][1])), centres[l - 1][2], 1e-6)
                    << accurate << " " << l << " " << k;
            }
        }
    }
}

TEST(OffsetSurfaceFitting, CylinderFaceTrimsFollowTheOffsetAndSideTrimsBecomeSideLines)
{
    QEL_Surface3d_ptr cyl(cylinder(2.0));
    QEL_Face_ptr face;
    face.Create(new QEL_Face(cyl));
    // An outer loop from the u-minimal side to u = 0.4 and a wavy hole inside it.
    ASSERT_TRUE(face->setOuterLoop(square(0.0, 0.1, 0.4, 0.9), false));
    ListOfQEL_Curve2d_ptr hole;
    hole.Append(circle2d(0.2, 0.5, 0.1, true));
    ASSERT_TRUE(face->addLoop(hole));
    ASSERT_TRUE(face->isValid());
    QEL_OffsetSurfaceCreator c;
    c.setGeometry(QEL_Geometry3d_ptr(face));
    c.setOffset(0.5);
    c.setDeviationTolerance(1e-4);
    ASSERT_TRUE(c.run());
    QEL_Face_ptr out(c.getResult());
    ASSERT_TRUE(out.IsValid());
    QEL_Surface3d_ptr result = out->getSurface();
    const double uStart = result->getDomain(QEL_PARAM_U).getMin();
    QEL_OffsetSurface exact(cyl, 0.5);
    ASSERT_EQ(out->getLoopCount(), 2u);
    for (size_t l = 0; l < 2; ++l) {
        QEL_FaceLoop_ptr in = face->getLoop(l), mapped = out->getLoop(l);
        ASSERT_EQ(in->getTrimCount(), mapped->getTrimCount());
        for (size_t k = 0; k < in->getTrimCount(); ++k) {
            QEL_Curve2d_ptr source = in->getFaceTrim(k)->getTrimCurve(true);
            QEL_Curve2d_ptr target = mapped->getFaceTrim(k)->getTrimCurve(true);
            for (int j = 0; j <= 8; ++j) {
                // A point of the input trim is carried to the exact offset and then compared in
                // space. Parameters cannot be compared directly, as the result's domain is
                // stretched and may be cropped to the face.
                const QEL_2dPoint uv = source->getPointAt(source->getDomain().getValueAtBarycentricCoordinate(j / 8.0));
                EXPECT_LT(distanceToCurveOnSurface(exact.getPointAt(uv.x, uv.y), target, result), 1.5e-4)
                    << l << " " << k << " " << j;
            }
        }
    }
    // The trim on u = 0 of the input lies on the result's u start.
    QEL_Curve2d_ptr side = out->getOuterLoop()->getFaceTrim(3)->getTrimCurve(true);
    // The side line is compared almost to the last bit: a trim that merely came near the boundary
    // would leave a sliver between itself and the edge of the surface.
    for (double t : {0.0, 0.5, 1.0})
        EXPECT_DOUBLE_EQ(side->getPointAt(side->getDomain().getValueAtBarycentricCoordinate(t)).x, uStart);
    // The outside evaluation of the input is as it was.
    EXPECT_FALSE(cyl->isOutsideEvaluable(QEL_PARAM_U));
    EXPECT_FALSE(cyl->isOutsideEvaluable(QEL_PARAM_V));
}

TEST(OffsetSurfaceFitting, SimpleMappingKeepsTheCurveAndSplitCurvesComeBackJoined)
{
    // A host curve with a corner (a C0 link) in the domain of a cylinder patch.
    QEL_ListOfDouble knots;
    for (double k : {0.0, 0.0, 0.5, 0.5, 1.0, 1.0})
        knots.Append(k);
    ListOfQEL_2dPoint points;
    for (QEL_2dPoint p : {QEL_2dPoint(0.1, 0.1), QEL_2dPoint(0.2, 0.5), QEL_2dPoint(0.3, 0.3), QEL_2dPoint(0.4, 0.6),
                          QEL_2dPoint(0.6, 0.8)})
        points.Append(p);
    QEL_NurbsCurve2d_ptr host;
    // The doubled knot 0.5 puts the curve through its third point (0.3, 0.3), which it reaches
    // going down and leaves going up: that is the corner.
    host.Create(new QEL_NurbsCurve2d(QEL_KnotVector(2, knots), &points, nullptr));
    ASSERT_TRUE(host->isValid());
    ListOfQEL_Curve2d_ptr curves;
    curves.Append(QEL_Curve2d_ptr(host));
    QEL_Surface3d_ptr cyl(cylinder(2.0));
    QEL_OffsetSurface exact(cyl, 0.5);
    for (bool accurate : {false, true}) {
        QEL_OffsetSurfaceCreator c;
        c.setGeometry(QEL_Geometry3d_ptr(cyl));
        c.setCurves(curves);
        c.setOffset(0.5);
        c.setDeviationTolerance(1e-4);
        c.setEdgeAccuracy(accurate);
        ASSERT_TRUE(c.run()) << accurate;
        ASSERT_EQ(c.getResultCurves().size(), 1u);
        QEL_NurbsCurve2d_ptr mapped(c.getResultCurves()[0]);
        ASSERT_TRUE(mapped.IsValid()) << accurate;
        QEL_Surface3d_ptr result(c.getResult());
        if (!accurate) {
            // The simple mapping moves control points and nothing else, so degree, knots and point
            // count must equal those of the host. How close the curve comes is not checked for
            // this mode.
            EXPECT_EQ(mapped->getDegree(), 2u);
            EXPECT_EQ(mapped->getKnotVector(), host->getKnotVector());
            EXPECT_EQ(mapped->getControlPointCount(), host->getControlPointCount());
        } else {
            // One curve through the mapped corner.
            const QEL_2dPoint corner = host->getPointAt(0.5);
            EXPECT_LT(distanceToCurveOnSurface(exact.getPointAt(corner.x, corner.y), QEL_Curve2d_ptr(mapped), result),
                      1.5e-4);
            // Two parameters on either side of the corner at 0.5, so that both pieces are checked
            // after they have been joined.
            for (double t : {0.1, 0.3, 0.7, 0.9}) {
                const QEL_2dPoint uv = host->getPointAt(t);
                EXPECT_LT(distanceToCurveOnSurface(exact.getPointAt(uv.x, uv.y), QEL_Curve2d_ptr(mapped), result),
                          1.5e-4)
                    << t;
            }
            EXPECT_LT(c.getResultEdgeDeviation(nullptr, nullptr), 1.5e-4);
        }
    }
}

TEST(OffsetSurfaceFitting, FaceTrivialAfterMappingIsDeletedButNeverTheOnlyOne)
{
    QEL_NurbsSurface3d_ptr s = plane();
    QEL_MultiFace_ptr faces;
    faces.Create(new QEL_MultiFace(QEL_Surface3d_ptr(s)));
    ASSERT_TRUE(faces->setOuterLoop(0, square(0.3, 0.3, 0.5, 0.5), false));
    // Spans the box of the set: after cropping its trims lie on the result's sides.
    ASSERT_TRUE(faces->setOuterLoop(1, square(0.2, 0.2, 0.8, 0.8), false));
    ASSERT_EQ(faces->getFaceCount(), 2u);
    Fitting two(QEL_Geometry3d_ptr(faces), 0.25);
    ASSERT_TRUE(two.ok);
    // The set spans [0.2, 0.8] in both directions, which is exactly the second face. Cropped to
    // that box, the face covers the whole result, counts as trivial and is dropped with code 8.
    EXPECT_TRUE(two.hasCode(8));
    QEL_MultiFace_ptr set(two.creator.getResult());
    ASSERT_EQ(set->getFaceCount(), 1u);
    // The face that is left is the small inner one, not the one around it.
    EXPECT_FALSE(set->hasTrivialOuterLoop(0, 0.0));

    // The same covering face on its own: it fills the cropped result too, but deleting it would
    // leave a set without faces, so it stays and code 8 is not reported.
    QEL_MultiFace_ptr one;
    one.Create(new QEL_MultiFace(QEL_Surface3d_ptr(s)));
    ASSERT_TRUE(one->setOuterLoop(0, square(0.2, 0.2, 0.8, 0.8), false));
    Fitting single(QEL_Geometry3d_ptr(one), 0.25);
    ASSERT_TRUE(single.ok);
    EXPECT_FALSE(single.hasCode(8));
    EXPECT_EQ(QEL_MultiFace_ptr(single.creator.getResult())->getFaceCount(), 1u);
}

TEST(OffsetSurfaceFitting, OutsideEvaluationFlagsOfTheInputSurviveEveryRun)
{
    QEL_NurbsSurface3d_ptr s = wavy();
    // V is switched on and U left off, so a run that cleared both flags, set both or exchanged
    // them would show.
    s->enableOutsideEvaluation(QEL_PARAM_V, true);
    QEL_Face_ptr face;
    face.Create(new QEL_Face(QEL_Surface3d_ptr(s)));
    ASSERT_TRUE(face->addLoop(square(0.2, 0.2, 0.4, 0.4, true)));
    // The outcome of run() is deliberately not asserted: the flags of the input must be back in
    // place whether the huge offset succeeds or fails.
    for (double offset : {0.2, 1e9}) {
        QEL_OffsetSurfaceCreator c;
        c.setGeometry(QEL_Geometry3d_ptr(face));
        c.setOffset(offset);
        c.setDeviationTolerance(0.01);
        c.setLimitNSegments(2, 2);
        const bool ok = c.run();
        EXPECT_FALSE(s->isOutsideEvaluable(QEL_PARAM_U)) << offset;
        EXPECT_TRUE(s->isOutsideEvaluable(QEL_PARAM_V)) << offset;
        if (ok) {
            // The result takes over the input's flags.
            QEL_Surface3d_ptr out = QEL_Face_ptr(c.getResult())->getSurface();
            EXPECT_FALSE(out->isOutsideEvaluable(QEL_PARAM_U));
            EXPECT_TRUE(out->isOutsideEvaluable(QEL_PARAM_V));
        }
    }
}

TEST(OffsetSurfaceFitting, VanishingPartialAlongTheSampleLineKeepsTheOffsetPlane)
{
    // A flat patch whose v speed vanishes along v = 0.5 (y = 3v - 6v^2 + 4v^3), where the u samples
    // of every pass are taken: the normal there is the limit one.
    QEL_NurbsSurface3d_ptr s = net(bezier(1), bezier(3),
                                   {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 0}, {1, 1, 0}});
    Fitting r(QEL_Geometry3d_ptr(s), 0.5);
    ASSERT_TRUE(r.ok);
    EXPECT_LT(worstOnGrid(QEL_Surface3d_ptr(r.surface()), [](QEL_3dPoint const& p) { return p.z - 0.5; }), 1e-9);
    EXPECT_LT(r.creator.getResultSurfaceDeviation(nullptr, nullptr), 1e-3);
}

TEST(OffsetSurfaceFitting, PointsBesideTheSeamOfAClosedDirectionStayOnTheirSide)
{
    QEL_Surface3d_ptr cyl(cylinder(2.0));
    ListOfQEL_Curve2d_ptr curves;
    // One curve starts 1e-6 after the seam and the other ends 1e-6 before it. In space both ends
    // are only about 1.1e-5 away from the same line, so a nearest point search alone could put
    // either on the wrong side.
    for (auto const& ends : {std::pair<QEL_2dPoint, QEL_2dPoint>({1e-6, 0.2}, {0.2, 0.5}),
                             std::pair<QEL_2dPoint, QEL_2dPoint>({0.8, 0.5}, {1.0 - 1e-6, 0.8})}) {
        QEL_Curve2d_ptr c;
        c.Create(new QEL_PolylineCurve2d(ends.first, ends.second, QEL_Interval::Unit));
        curves.Append(c);
    }
    for (bool accurate : {false, true}) {
        QEL_OffsetSurfaceCreator c;
        c.setGeometry(QEL_Geometry3d_ptr(cyl));
        c.setCurves(curves);
        c.setOffset(0.5);
        c.setEdgeAccuracy(accurate);
        ASSERT_TRUE(c.run()) << accurate;
        const QEL_Interval du = QEL_Surface3d_ptr(c.getResult())->getDomain(QEL_PARAM_U);
        ASSERT_EQ(c.getResultCurves().size(), 2u);
        const QEL_Curve2d_ptr first = c.getResultCurves()[0], second = c.getResultCurves()[1];
        ASSERT_TRUE(first.IsValid() && second.IsValid());
        // Positions are taken relative to the result's domain, whose length follows the offset. An
        // end that jumped the seam would show up near the opposite limit, 1 instead of 0 or the
        // reverse.
        EXPECT_LT(du.getBarycentricCoordinateOf(first->getPointAtStart().x), 0.01) << accurate;
        EXPECT_GT(du.getBarycentricCoordinateOf(second->getPointAtEnd().x), 0.99) << accurate;
    }
}
