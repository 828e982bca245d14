#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ApproxTestSurfaces.h"
#include "ProjectionTestBases.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/FilletSurfaceCreator.h"
#include "qel/utils/DistUtils.h"

using projection_test::baseOf;

namespace {

// The bilinear patch with corners a, b, c, d (u from a to b, v from a to d).
QEL_Surface3d_ptr patch(QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_3dPoint const& c, QEL_3dPoint const& d)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(a, b, c, d, QEL_Interval::Unit, QEL_Interval::Unit));
    return s;
}

// z = 0 and x = 0 over [0, 10], normals into the quadrant x, z > 0.
QEL_Surface3d_ptr floorPlane()
{
    return patch(QEL_3dPoint(0, 0, 0), QEL_3dPoint(10, 0, 0), QEL_3dPoint(10, 10, 0), QEL_3dPoint(0, 10, 0));
}
QEL_Surface3d_ptr wallPlane()
{
    return patch(QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 10, 0), QEL_3dPoint(0, 10, 10), QEL_3dPoint(0, 0, 10));
}

// The closed rational cylinder x^2 + y^2 = radius^2, 0 <= z <= height, normals outwards.
QEL_Surface3d_ptr cylinder(double radius, double height)
{
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mults;
    for (double k : {0.0, 0.25, 0.5, 0.75, 1.0})
        values.Append(k);
    for (size_t m : {2, 2, 2, 2, 2})
        mults.Append(m);
    const QEL_KnotVector ku(2, values, mults);
    const QEL_KnotVector kv(1, QEL_Interval(0.0, 1.0));
    const double c[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
    std::vector<QEL_3dPoint> points;
    QEL_MatrixOfDouble weights(9, 2);
    for (size_t i = 0; i < 9; ++i)
        for (size_t j = 0; j < 2; ++j) {
            points.push_back(QEL_3dPoint(radius * c[i][0], radius * c[i][1], height * double(j)));
            weights(i, j) = i % 2 == 1 ? std::sqrt(0.5) : 1.0;
        }
    return approx_test::surface(ku, kv, points, &weights);
}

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
    Fixture f(floorPlane(), wallPlane(), 1.0);
    EXPECT_FALSE(f.creator.run());
    const ListOfQEL_3dPoint centres = f.creator.getPolygon();
    ASSERT_GE(centres.size(), 2u);
    for (size_t i = 0; i < centres.size(); ++i) {
        EXPECT_NEAR(centres[i].x, 1.0, 1e-9);
        EXPECT_NEAR(centres[i].z, 1.0, 1e-9);
    }
    EXPECT_NEAR(centres[0].y, 0.0, 1e-9);
    EXPECT_NEAR(centres.End().y, 10.0, 1e-9);
    const ListOfQEL_3dPoint floor = f.creator.getPolygon(0), wall = f.creator.getPolygon(1);
    ASSERT_EQ(floor.size(), centres.size());
    for (size_t i = 0; i < centres.size(); ++i) {
        EXPECT_NEAR(floor[i].Dist(QEL_3dPoint(1, centres[i].y, 0)), 0.0, 1e-9);
        EXPECT_NEAR(wall[i].Dist(QEL_3dPoint(0, centres[i].y, 1)), 0.0, 1e-9);
    }
    const QEL_ListOfDouble p = f.creator.getStationParameters();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0], 0.0);
    EXPECT_NEAR(p[1], 10.0, 1e-9);
    EXPECT_FALSE(f.creator.isSpineClosed());
}

TEST(FilletSurfaceCreator, BallAroundTheFootOfACylinderClosesItsSpine)
{
    const QEL_Surface3d_ptr floor =
        patch(QEL_3dPoint(-5, -5, 0), QEL_3dPoint(5, -5, 0), QEL_3dPoint(5, 5, 0), QEL_3dPoint(-5, 5, 0));
    Fixture f(floor, cylinder(2.0, 3.0), 0.5);
    EXPECT_FALSE(f.creator.run());
    const ListOfQEL_3dPoint centres = f.creator.getPolygon();
    ASSERT_GE(centres.size(), 4u);
    EXPECT_TRUE(f.creator.isSpineClosed());
    EXPECT_EQ(centres[0], centres.End());
    // The spine starts on the cylinder's seam, at either end of its closed u domain.
    ASSERT_TRUE(f.creator.getStationOnBorder(1)[0]);
    const QEL_3dPoint seam = f.creator.getPolygon(1)[0];
    const QEL_Surface3d_ptr side = f.creator.getSetSurfaces(1)[0];
    const QEL_Interval u = side->getDomain(QEL_PARAM_U);
    QEL_3dPoint onSeam;
    QEL_Curve3d_ptr seamLine;
    ASSERT_TRUE(side->createIsoCurve(QEL_PARAM_U, u.getMax(), seamLine));
    double t = 0.0;
    QEL_DistUtils::closestPoint(seam, seamLine, onSeam, &t, nullptr, nullptr);
    EXPECT_NEAR(seam.Dist(onSeam), 0.0, 1e-6);
    const QEL_ListOfDouble p = f.creator.getStationParameters();
    EXPECT_GT(p.End(), p[0]);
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
