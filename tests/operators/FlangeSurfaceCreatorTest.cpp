/*
 * Runs the flange creator over strips made of straight segments and checks the surfaces it
 * returns, either by their control points or by evaluating positions. Each test fills in the input
 * strips and settings, calls run(), and then reads getResult(). The small helpers build strips and
 * strip lists and turn a result into its NURBS form. Straight input keeps the expected positions
 * simple enough to work out by hand. Where no length is set, the expected values rest on a default
 * of 5.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/FlangeSurfaceCreator.h"
#include "qel/surfacecurves/CurveSetStrip.h"

namespace {

// The segment is linear over [0, 1], so parameter 0.5 lies at its midpoint.
QEL_Strip_ptr lineStrip(QEL_3dPoint const& a, QEL_3dPoint const& b)
{
    QEL_Curve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(a, b, QEL_Interval(0.0, 1.0)));
    QEL_Strip_ptr s;
    s.Create(new QEL_CurveSetStrip(c));
    return s;
}

ListOfQEL_Strip_ptr strips(std::initializer_list<QEL_Strip_ptr> list)
{
    ListOfQEL_Strip_ptr out;
    for (auto const& s : list)
        out.Append(s);
    return out;
}

QEL_NurbsSurface3d_ptr nurbs(QEL_Surface3d_ptr const& s)
{
    return QEL_NurbsSurface3d_ptr(s);
}

// Every control point of row j (0 base side, 1 edge side) has this z.
void expectRowZ(QEL_Surface3d_ptr const& s, size_t j, double z)
{
    QEL_NurbsSurface3d_ptr n = nurbs(s);
    // A failing ASSERT returns from this helper only, so the calling test carries on with its next
    // statement.
    ASSERT_FALSE(n.IsNull());
    // With two control points across the flange, rows 0 and 1 are its two borders and no row lies
    // between them.
    ASSERT_EQ(n->getControlPointCount(QEL_PARAM_V), 2u);
    for (size_t i = 0; i < n->getControlPointCount(QEL_PARAM_U); ++i) {
        QEL_3dPoint p;
        ASSERT_TRUE(n->getControlPoint(i, j, p));
        EXPECT_NEAR(p.z, z, 1e-12) << i << " " << j;
    }
}

TEST(FlangeSurfaceCreator, StraightStripInEveryCreationMode)
{
    {
        // Nothing but the input is set, so this block pins the defaults: one surface, rising from
        // the strip at z = 0 to z = 5.
        QEL_FlangeSurfaceCreator f;
        f.setInputStrips(strips({lineStrip({0, 0, 0}, {10, 0, 0})}));
        ASSERT_TRUE(f.run());
        ListOfQEL_Surface3d_ptr r = f.getResult();
        ASSERT_EQ(r.size(), 1u);
        expectRowZ(r[0], 0, 0.0);
        expectRowZ(r[0], 1, 5.0);
        // The surface is the ruled one: its points lie in y = 0 between the rows.
        const QEL_3dPoint mid = r[0]->getPointAt(0.5, 0.5);
        // Halfway in both directions: x = (0 + 10) / 2 = 5 and z = (0 + 5) / 2 = 2.5. This also
        // needs 0.5 to be the middle of both parameter domains.
        EXPECT_NEAR(mid.x, 5.0, 1e-12);
        EXPECT_NEAR(mid.y, 0.0, 1e-12);
        EXPECT_NEAR(mid.z, 2.5, 1e-12);
    }
    {
        QEL_FlangeSurfaceCreator f;
        f.setInputStrips(strips({lineStrip({0, 0, 0}, {10, 0, 0})}));
        f.setCreationMode(true, false);
        ASSERT_TRUE(f.run());
        ListOfQEL_Surface3d_ptr r = f.getResult();
        ASSERT_EQ(r.size(), 2u);
        // The order of the two results matters: the surface below the strip comes first. Its row 0
        // is the far border at -5 and its row 1 lies on the strip, so z rises with the row index
        // in both surfaces.
        expectRowZ(r[0], 0, -5.0);
        expectRowZ(r[0], 1, 0.0);
        expectRowZ(r[1], 0, 0.0);
        expectRowZ(r[1], 1, 5.0);
    }
    {
        QEL_FlangeSurfaceCreator f;
        f.setInputStrips(strips({lineStrip({0, 0, 0}, {10, 0, 0})}));
        f.setCreationMode(true, true);
        // The length counts for each side: 2 below and 2 above give a single surface 4 high, with
        // the strip running along its middle.
        f.setLength(2.0);
        ASSERT_TRUE(f.run());
        ListOfQEL_Surface3d_ptr r = f.getResult();
        ASSERT_EQ(r.size(), 1u);
        expectRowZ(r[0], 0, -2.0);
        expectRowZ(r[0], 1, 2.0);
    }
}

TEST(FlangeSurfaceCreator, DirectionChoices)
{
    // The rows fix which setting wins. A zero vector without an axis falls back to z, a named axis
    // beats the vector given with it, and a free vector is normalised: (0, 3, 4) has length 5 and
    // becomes (0, 0.6, 0.8).
    const struct {
        QEL_Direction direction;
        QEL_3dVector vector;
        QEL_3dVector expected;
    } cases[] = {
        {QEL_AXIS_NONE, {0, 0, 0}, QEL_3dVector::ZAxis},
        {QEL_AXIS_Z, {1, 0, 0}, QEL_3dVector::ZAxis},
        {QEL_AXIS_Y, {0, 0, 0}, QEL_3dVector::YAxis},
        {QEL_AXIS_NONE, {0, 3, 4}, QEL_3dVector(0, 0.6, 0.8)},
    };
    for (auto const& c : cases) {
        QEL_FlangeSurfaceCreator f;
        f.setInputStrips(strips({lineStrip({0, 0, 0}, {10, 0, 0})}));
        f.setDirection(true, c.direction, c.vector);
        ASSERT_TRUE(f.run());
        QEL_NurbsSurface3d_ptr n = nurbs(f.getResult()[0]);
        QEL_3dPoint p;
        // This is the edge point above the strip's start. As the strip starts at the origin, the
        // point equals the length 5 times the direction, such as (0, 3, 4) in the last case.
        ASSERT_TRUE(n->getControlPoint(0, 1, p));
        EXPECT_NEAR(p.x, 0.0, 1e-12);
        EXPECT_NEAR(p.y, 5.0 * c.expected.y, 1e-12);
        EXPECT_NEAR(p.z, 5.0 * c.expected.z, 1e-12);
    }
}

TEST(FlangeSurfaceCreator, CornerOfTwoStripsIsMitred)
{
    // An L cornered at (10, 0, 0).
    for (double angle : {0.0, M_PI / 2.0}) {
        QEL_FlangeSurfaceCreator f;
        // The first strip ends exactly where the second starts, which lets the two join into one
        // chain and one surface.
        f.setInputStrips(strips({lineStrip({0, 0, 0}, {10, 0, 0}), lineStrip({10, 0, 0}, {10, 10, 0})}));
        f.setAngle(angle);
        ASSERT_TRUE(f.run());
        ListOfQEL_Surface3d_ptr r = f.getResult();
        ASSERT_EQ(r.size(), 1u) << "one chain";
        QEL_NurbsSurface3d_ptr n = nurbs(r[0]);
        const QEL_Interval du = n->getDomain(QEL_PARAM_U);
        // The edge at the corner parameter, found as the base point at (10, 0, 0).
        double corner = QEL_UNSET;
        // The scan finds the corner only if one of the 1001 evenly spaced parameters lands on it
        // within 1e-9. A corner in the middle of the domain is hit at i = 500.
        for (int i = 0; i <= 1000; ++i) {
            const double t = du.getValueAtBarycentricCoordinate(i / 1000.0);
            if (n->getPointAt(t, 0.0).Dist(QEL_3dPoint(10, 0, 0)) < 1e-9)
                corner = t;
        }
        // The marker value survives only when no sample hit the corner.
        ASSERT_NE(corner, QEL_UNSET);
        const QEL_3dPoint edge = n->getPointAt(corner, 1.0);
        // At angle 0 both flanges stand upright and share the edge point 5 above the corner. At a
        // right angle they lie flat, and the edges y = -5 and x = 15 cross at (15, -5, 0), which
        // is 5 * sqrt(2) from the corner rather than 5.
        const QEL_3dPoint expected = angle == 0.0 ? QEL_3dPoint(10, 0, 5) : QEL_3dPoint(15, -5, 0);
        EXPECT_NEAR(edge.Dist(expected), 0.0, 1e-9) << angle;
        if (angle != 0.0) {
            // Both flanges in z = 0, the first edge along y = -5, the second along x = 15.
            EXPECT_NEAR(n->getPointAt(du.getValueAtBarycentricCoordinate(0.1), 1.0).y, -5.0, 1e-9);
            EXPECT_NEAR(n->getPointAt(du.getValueAtBarycentricCoordinate(0.9), 1.0).x, 15.0, 1e-9);
            EXPECT_NEAR(n->getPointAt(du.getValueAtBarycentricCoordinate(0.3), 0.7).z, 0.0, 1e-9);
        }
    }
}

TEST(FlangeSurfaceCreator, BadInputGivesNoSurface)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QEL_FlangeSurfaceCreator none;
    EXPECT_FALSE(none.run());
    EXPECT_EQ(none.getResult().size(), 0u);
    for (int k = 0; k < 3; ++k) {
        QEL_FlangeSurfaceCreator f;
        // The null strip next to the good one is there in all three passes. The pass with k = 2
        // succeeds with one surface, so a null strip is skipped, and the failures for k = 0 and 1
        // come from the non-finite length or angle.
        f.setInputStrips(strips({lineStrip({0, 0, 0}, {10, 0, 0}), QEL_Strip_ptr()}));
        if (k == 0)
            f.setLength(nan);
        else if (k == 1)
            f.setAngle(std::numeric_limits<double>::infinity());
        else
            f.setLength(5.0);
        EXPECT_EQ(f.run(), k == 2) << k;
        EXPECT_EQ(f.getResult().size(), k == 2 ? 1u : 0u);
    }
}

} // namespace
