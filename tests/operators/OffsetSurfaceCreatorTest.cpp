#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ApproxTestSurfaces.h"
#include "support/RectangleLoops.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/foundation/MatrixOfDouble.h"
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

QEL_KnotVector bezier(size_t degree) { return QEL_KnotVector(degree, degree + 1, QEL_Interval::Unit, true); }

QEL_NurbsSurface3d_ptr net(QEL_KnotVector const& ku, QEL_KnotVector const& kv, std::vector<QEL_3dPoint> const& points)
{
    return approx_test::surface(ku, kv, points);
}

// The plane z = 0 over [0, 2] x [0, 3] as a bilinear patch; its normal is +z.
QEL_NurbsSurface3d_ptr plane()
{
    return net(bezier(1), bezier(1), {{0, 0, 0}, {0, 3, 0}, {2, 0, 0}, {2, 3, 0}});
}

QEL_NurbsSurface3d_ptr wavy() { return approx_test::wavySurface(bezier(3), bezier(3)); }

// The cylinder of radius r about the z axis, height 2: a rational quadratic circle in u (closed,
// outward normal), linear in v.
QEL_NurbsSurface3d_ptr cylinder(double r)
{
    QEL_ListOfDouble knots;
    for (double k : {0.0, 0.0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1.0, 1.0})
        knots.Append(k);
    const QEL_KnotVector ku(2, knots);
    const double w = std::sqrt(0.5);
    const double xy[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
    std::vector<QEL_3dPoint> points;
    QEL_MatrixOfDouble weights(9, 2);
    for (size_t i = 0; i < 9; ++i)
        for (size_t j = 0; j < 2; ++j) {
            points.push_back(QEL_3dPoint(r * xy[i][0], r * xy[i][1], 2.0 * static_cast<double>(j)));
            weights(i, j) = i % 2 == 1 ? w : 1.0;
        }
    return approx_test::surface(ku, bezier(1), points, &weights);
}

struct Offsetting {
    QEL_OffsetSurfaceCreator creator;
    bool ok = false;

    // A tolerance of 1 or more stops the trivial method after its first correction pass.
    Offsetting(QEL_Geometry3d_ptr const& geometry, double offset, bool trivial = true, double tolerance = 0.001)
    {
        creator.setGeometry(geometry);
        creator.setOffset(offset);
        creator.setTrivialMethod(trivial);
        creator.setDeviationTolerance(tolerance);
        ok = creator.run();
    }
    std::vector<int> codes() const { return creator.getProgressInfo().Vector(); }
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
    const QEL_Interval du = s->getDomain(QEL_PARAM_U), dv = s->getDomain(QEL_PARAM_V);
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j)
            worst = std::fmax(worst, std::fabs(f(s->getPointAt(du.getValueAtBarycentricCoordinate(i / 20.0),
                                                               dv.getValueAtBarycentricCoordinate(j / 20.0)))));
    return worst;
}

ListOfQEL_Curve2d_ptr square(double x0, double y0, double x1, double y1, bool hole = false)
{
    return qel_test::rectangleLoop(x0, y0, x1, y1, hole);
}

// Whether two loops run through the same points, trim by trim.
void expectSameLoop(QEL_FaceLoop_ptr const& a, QEL_FaceLoop_ptr const& b)
{
    ASSERT_TRUE(a.IsValid());
    ASSERT_TRUE(b.IsValid());
    ASSERT_EQ(a->getTrimCount(), b->getTrimCount());
    for (size_t k = 0; k < a->getTrimCount(); ++k) {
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
    QEL_3dPoint p(7, 7, 7);
    EXPECT_EQ(c.getResultSurfaceDeviation(nullptr, &p), 0.0);
    EXPECT_EQ(p, QEL_3dPoint(0, 0, 0));
    EXPECT_EQ(c.getResultEdgeDeviation(&p, nullptr), 0.0);
    c.setOffset(-2.5);
    c.setTrivialMethod(true);
    c.setDeviationTolerance(-1.0);
    c.setEdgeAccuracy(false);
    EXPECT_EQ(c.getOffset(), -2.5);
    EXPECT_TRUE(c.getTrivialMethod());
    EXPECT_EQ(c.getDeviationTolerance(), -1.0);
    EXPECT_FALSE(c.getEdgeAccuracy());
}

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
    derived.Create(new QEL_OffsetSurface(QEL_Surface3d_ptr(plane()), 0.5));
    // All control points on the x axis: thin in two coordinates.
    QEL_NurbsSurface3d_ptr segment = net(bezier(1), bezier(1), {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    // A fold of 90 degrees at the C0 knot u = 0.5.
    QEL_NurbsSurface3d_ptr fold = net(QEL_KnotVector(1, 3, QEL_Interval::Unit, true), bezier(1),
                                      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}});
    // Closed in u, out along x and back: the tangent, and with it the normal, turns at the seam.
    QEL_NurbsSurface3d_ptr backAndForth = net(bezier(2), bezier(1), {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {0, 1, 0}});

    struct Case {
        const char* name;
        QEL_Geometry3d_ptr geometry;
        double offset;
        int code;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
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
    for (bool cropping : {true, false}) {
        QEL_OffsetSurfaceCreator c;
        c.setGeometry(QEL_Geometry3d_ptr(face));
        c.setOffset(0.1);
        c.setFaceCropping(cropping);
        EXPECT_FALSE(c.run());
        // Cropped, the input passes every test and only the method is missing.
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

    QEL_OffsetSurfaceCreator c;
    c.setGeometry(QEL_Geometry3d_ptr(derived));
    c.setCurves(curves);
    ASSERT_TRUE(c.run());
    EXPECT_TRUE(c.getProgressInfo().size() == 0);
    QEL_Surface3d_ptr result(c.getResult());
    ASSERT_TRUE(result.IsAKindOf(QEL_OffsetSurface::ClassName()));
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
    const double radial = worstOnGrid(QEL_Surface3d_ptr(r.surface()),
                                      [](QEL_3dPoint const& p) { return std::hypot(p.x, p.y) - 1.5; });
    EXPECT_LT(radial, 0.03);
    // The reported deviation is measured against the exact offset and sees the error.
    EXPECT_NEAR(r.creator.getResultSurfaceDeviation(nullptr, nullptr), radial, 0.2 * radial);
    // The closed direction's C0 seam: the last column is moved exactly as the first.
    const MatrixOfQEL_3dPoint after = controlNet(r.surface());
    for (size_t j = 0; j < 2; ++j)
        EXPECT_EQ(after(8, j), after(0, j));
}

TEST(OffsetSurfaceCreator, TrivialSpherePatchOffsetMeasuresItsDistanceFromTheOffsetSphere)
{
    ListOfQEL_Surface3d_ptr patches;
    ASSERT_TRUE(QEL_CreationUtils::createSphere(QEL_3dPoint(1, 2, 3), 2.0, patches));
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
    for (size_t i : {0u, 4u})
        for (size_t j : {0u, 4u})
            EXPECT_NEAR(corners(i, j).Dist(QEL_3dPoint(1, 2, 3)), expected, 1e-12);
    const double spherical = worstOnGrid(QEL_Surface3d_ptr(s.surface()),
                                         [&](QEL_3dPoint const& p) { return p.Dist(QEL_3dPoint(1, 2, 3)) - expected; });
    EXPECT_NEAR(s.creator.getResultSurfaceDeviation(nullptr, nullptr), spherical, 0.2 * spherical);
}

TEST(OffsetSurfaceCreator, TrivialOffsetKeepsKnotInsertedC1SeamsAndFlatBoundaryRows)
{
    QEL_NurbsSurface3d_ptr s = wavy();
    double t = 0.5;
    ASSERT_TRUE(s->insertKnot(QEL_PARAM_U, t, 3, 0.0, true));
    Offsetting r(QEL_Geometry3d_ptr(s), 0.2, true, 1.0);
    ASSERT_TRUE(r.ok);
    const MatrixOfQEL_3dPoint after = controlNet(r.surface());
    for (size_t j = 0; j < 4; ++j)
        EXPECT_LT(after(3, j).Dist((after(2, j) + after(4, j)) / 2.0), 1e-12) << j;
    // The corners are interpolated and placed once, on the exact offset: S + d N there.
    for (double u : {0.0, 1.0})
        for (double v : {0.0, 1.0}) {
            QEL_3dPoint p;
            QEL_3dVector su, sv;
            ASSERT_TRUE(s->evalDeriv1At(u, v, p, su, sv));
            const QEL_3dPoint exact = p + 0.2 * CrossProduct(su, sv).normalized();
            EXPECT_LT(r.surface()->getPointAt(u, v).Dist(exact), 1e-12) << u << " " << v;
        }

    // The first two u rows lie in the plane z = 0, the tangent plane of the u-minimum boundary.
    std::vector<QEL_3dPoint> points;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            points.push_back(QEL_3dPoint(i, j, i < 2 ? 0.0 : 0.3 * (i - 1) * std::cos(j)));
    QEL_NurbsSurface3d_ptr flat = net(bezier(3), bezier(3), points);
    Offsetting f(QEL_Geometry3d_ptr(flat), -0.3, true, 1.0);
    ASSERT_TRUE(f.ok);
    const MatrixOfQEL_3dPoint moved = controlNet(f.surface());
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
    curves.Append(QEL_Curve2d_ptr());
    c.setCurves(curves);
    ASSERT_TRUE(c.run());
    ASSERT_EQ(c.getResultCurves().size(), 2u);
    EXPECT_NE(c.getResultCurves()[0].DataPtr(), host.DataPtr());
    EXPECT_EQ(c.getResultCurves()[0]->getPointAt(0.25), host->getPointAt(0.25));
    EXPECT_FALSE(c.getResultCurves()[1].IsValid());
    EXPECT_LT(worstOnGrid(c.getResult().IsValid() ? QEL_Surface3d_ptr(c.getResult()) : QEL_Surface3d_ptr(),
                          [](QEL_3dPoint const& p) { return p.z - 0.5; }),
              1e-12);
    // Without the trivial method nothing is built yet.
    c.setTrivialMethod(false);
    EXPECT_FALSE(c.run());
    EXPECT_FALSE(c.getResult().IsValid());
    EXPECT_EQ(c.getResultCurves().size(), 0u);
}

TEST(OffsetSurfaceCreator, FacesKeepTheirLoopsAndFaceSetsEveryFace)
{
    QEL_NurbsSurface3d_ptr s = wavy();
    QEL_Face_ptr face;
    face.Create(new QEL_Face(QEL_Surface3d_ptr(s)));
    ASSERT_TRUE(face->addLoop(square(0.1, 0.1, 0.3, 0.3, true)));
    ASSERT_TRUE(face->addLoop(square(0.6, 0.5, 0.8, 0.9, true)));
    ASSERT_TRUE(face->isValid());
    Offsetting r(QEL_Geometry3d_ptr(face), 0.1, true, 1.0);
    ASSERT_TRUE(r.ok);
    QEL_Face_ptr out(r.creator.getResult());
    ASSERT_TRUE(out.IsValid());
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
