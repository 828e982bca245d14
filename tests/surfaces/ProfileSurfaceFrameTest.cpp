/*
 * Checks the moving frame that a profile surface attaches to its rail, mode by mode, and the
 * derivatives of that frame's axes. Two routes are compared: getFrame, which evaluates the rail
 * itself, and evalFrame, which is handed rail derivatives and also fills derivative blocks. Simple
 * rails such as a circle or a line give frames known in closed form, while curved rails are
 * checked against central differences. The remaining tests cover input without a direction or a
 * rail, and the cache of frames at the profile stations.
 */
#include "ProfileSurfaceFixtures.h"

#include "DerivedSurfaceFixtures.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace qel_test;

// Holds one frame with the derivatives of its axes in a flat array: 9 doubles per order, 3 per
// axis, with order 0 being the axes themselves.
struct FrameJets {
    QEL_CoordinateSystem3d frame;
    std::vector<double> blocks;
    // Reads three doubles from 9 * order + 3 * axis, so order 2 of axis 1 starts at 18 + 3 = 21.
    // There is no range check: order must not exceed the depth the blocks were made with.
    QEL_3dVector block(std::size_t order, std::size_t axis) const
    {
        return QEL_3dVector(blocks.data() + 9 * order + 3 * axis);
    }
};

FrameJets frameWithBlocks(QEL_ProfileSurface const& s, double u, std::size_t depth)
{
    // Axes built from rail derivatives need the rail to a higher order than the frame. The surface
    // reports the surplus for its current mode, so set the mode before calling this.
    const std::size_t railDepth = depth + s.getAddDerivDepth();
    std::vector<double> rail(3 * (railDepth + 1));
    EXPECT_TRUE(s.getRailCurve()->evaluate3d(u, rail.data(), railDepth, BELOW));
    FrameJets out;
    // The fill value 7.0 is a marker: if evalFrame left a block unwritten, the tests that expect
    // zero there would see 7 instead.
    out.blocks.assign(9 * (depth + 1), 7.0);
    s.evalFrame(u, rail.data(), depth, out.frame, out.blocks.data());
    return out;
}

// The rail x -> (x, 0, 0) parameterised over [0, 1] as a curve on the waved sheet.
QEL_Curve3d_ptr railOnSheet(QEL_Surface3d_ptr const& sheet)
{
    // These are parameter pairs on the sheet, not space points. Lifting the trace through the
    // sheet puts the rail on the surface by construction, as the normal mode cases need.
    const ListOfQEL_2dPoint points = points2({{0.1, 0.2}, {0.4, 0.7}, {0.8, 0.3}, {0.9, 0.8}});
    QEL_Curve2d_ptr trace;
    trace.Create(new QEL_NurbsCurve2d(QEL_KnotVector(3, 4, QEL_Interval(0.0, 1.0), true), &points, nullptr));
    QEL_Curve3d_ptr c;
    c.Create(new QEL_CurveOnSurface3d(trace, sheet, QEL_2dVector(0.0, 0.0), false));
    return c;
}

// No mode is set, so this also pins parallel as the mode of a new surface. The axes are constant
// along the rail, hence the exact tolerance and the zero blocks for orders 1 to 3.
TEST(ProfileSurfaceFrame, ParallelModeTranslatesUnitAxes)
{
    QEL_ProfileSurface s;
    s.setRailCurve(spaceRail());
    for (double u : {0.0, 0.37, 1.0}) {
        const FrameJets f = frameWithBlocks(s, u, 3);
        expectFrameNear(f.frame,
                        QEL_CoordinateSystem3d(s.getRailCurve()->getPointAt(u), QEL_3dVector::XAxis,
                                               QEL_3dVector::YAxis, QEL_3dVector::ZAxis),
                        0.0);
        expectFrameNear(s.getFrame(u, BELOW), f.frame, 0.0);
        for (std::size_t k = 1; k <= 3; ++k)
            for (std::size_t a = 0; a < 3; ++a)
                EXPECT_EQ(f.block(k, a), QEL_3dVector::Zero);
    }
}

// The rail lies in z = 0, so its tangent is perpendicular to the reference vector and the y axis
// must equal the reference direction itself. The reference has length 5, which shows that it is
// normalised.
TEST(ProfileSurfaceFrame, VectorModeOnAPlanarRailStandsUpright)
{
    QEL_ProfileSurface s;
    s.setRailCurve(planarRail());
    s.setVectorMode(QEL_3dVector(0, 0, 5));
    for (double u : {0.0, 0.25, 0.6, 1.0}) {
        const QEL_CoordinateSystem3d f = s.getFrame(u, BELOW);
        const QEL_3dVector tangent = s.getRailCurve()->getTangentAt(u);
        expectVectorNear(f.Axis(1), QEL_3dVector::ZAxis, 1e-14);
        expectVectorNear(f.Axis(2), tangent, 1e-14);
        EXPECT_NEAR(f.Axis(0).z, 0.0, 1e-14);
        EXPECT_NEAR(f.Axis(0) * tangent, 0.0, 1e-14);
        EXPECT_NEAR(f.Axis(0).Length(), 1.0, 1e-14);
        // With unit, mutually perpendicular axes the triple product is 1 or -1, so a positive
        // value means a right-handed frame.
        EXPECT_GT(f.Spat(), 0.0);
    }
}

// The rail parameter is the angle, so the frame is known exactly. At u = 0 the origin is (3, 0,
// 0), x is (-1, 0, 0) towards the centre, z is the tangent (0, 1, 0), and y = z cross x = (0, 0,
// 1).
TEST(ProfileSurfaceFrame, NativeModeOnACirclePointsToTheCentre)
{
    const double r = 3.0;
    QEL_ProfileSurface s;
    s.setRailCurve(circleRail(r));
    s.setNativeMode(QEL_3dVector::Zero);
    for (double u : {0.0, 1.0, 2.5, 4.0}) {
        const QEL_CoordinateSystem3d f = s.getFrame(u, BELOW);
        const QEL_3dPoint c(r * std::cos(u), r * std::sin(u), 0.0);
        expectNear(f.Origin(), c, 1e-12);
        expectVectorNear(f.Axis(0), QEL_3dVector(-std::cos(u), -std::sin(u), 0.0), 1e-12);
        expectVectorNear(f.Axis(1), QEL_3dVector::ZAxis, 1e-12);
        expectVectorNear(f.Axis(2), QEL_3dVector(-std::sin(u), std::cos(u), 0.0), 1e-12);
    }
}

TEST(ProfileSurfaceFrame, DegenerateCrossProductsHaveNoFallback)
{
    // A straight rail has no principal normal, so the native x axis has no direction.
    QEL_ProfileSurface native;
    native.setRailCurve(straightRail());
    native.setNativeMode(QEL_3dVector::Zero);
    const FrameJets f = frameWithBlocks(native, 0.5, 2);
    EXPECT_EQ(f.frame.Axis(0), QEL_3dVector::Zero);
    EXPECT_FALSE(f.frame.isRegular());
    for (std::size_t a = 0; a < 3; ++a) {
        EXPECT_EQ(f.block(1, a), QEL_3dVector::Zero);
        EXPECT_EQ(f.block(2, a), QEL_3dVector::Zero);
    }
    // The rotate modes turn to a perpendicular of the tangent instead.
    QEL_ProfileSurface rotate;
    rotate.setRailCurve(straightRail());
    rotate.setRotateCurveMode(planarRail(), line({0, 0, 0}, {0, 1, 0}), 0.5, true, QEL_3dVector::XAxis,
                              QEL_3dVector::Zero);
    const QEL_CoordinateSystem3d g = rotate.getFrame(0.5, BELOW);
    expectVectorNear(g.Axis(2), QEL_3dVector::XAxis, 1e-15);
    // Which perpendicular gets chosen is left open: the test fixes z to the tangent and asks for a
    // volume of 1 with either sign.
    EXPECT_NEAR(std::fabs(g.Spat()), 1.0, 1e-14);
    EXPECT_NEAR(g.Axis(0) * g.Axis(2), 0.0, 1e-15);
}

// The direction has length 3 so that scaling is visible: native mode returns it unchanged as the z
// axis, while the rotate mode returns the unit vector.
TEST(ProfileSurfaceFrame, FixedDirectionIsNormalisedOnlyInTouchModes)
{
    const QEL_3dVector d(0, 0, 3);
    QEL_ProfileSurface s;
    s.setRailCurve(planarRail());
    s.setNativeMode(d);
    EXPECT_EQ(s.getFrame(0.4, BELOW).Axis(2), d);
    s.setNormalMode(listOfSurfaces({QEL_Surface3d_ptr(wavySheet(5))}), d);
    // With a fixed direction the z axis does not come from the rail's tangent, so normal mode asks
    // for no rail derivatives beyond the requested depth.
    EXPECT_EQ(s.getAddDerivDepth(), 0);
    s.setRotateCurveMode(straightRail(), line({0, 0, 0}, {0, 1, 0}), 0.5, true, QEL_3dVector::XAxis, d);
    expectVectorNear(s.getFrame(0.4, BELOW).Axis(2), QEL_3dVector::ZAxis, 1e-15);
}

// A cubic beside spaceRail, bent another way.
QEL_Curve3d_ptr targetBesideTheRail()
{
    return QEL_Curve3d_ptr(nurbsCurve(3, {0, 0, 0, 1, 1, 1},
                                      {{-0.5, 0.6, 0.7}, {1.0, 0.9, 0.9}, {1.7, 1.8, 0.2}, {3.0, 2.1, 1.4}}));
}

// Compares the blocks of orders 1 and 2 with differences of neighbouring frames. The parameters
// stay away from 0 and 1 so that u - h and u + h both lie on the rail.
TEST(ProfileSurfaceFrame, BlocksAreTheDerivativesOfTheAxes)
{
    const QEL_Surface3d_ptr sheet(wavySheet(6));
    struct Case {
        std::string name;
        std::function<void(QEL_ProfileSurface&)> configure;
    };
    const std::vector<Case> cases = {
        {"vector", [](QEL_ProfileSurface& s) { s.setVectorMode(QEL_3dVector::ZAxis); }},
        {"vector, long reference", [](QEL_ProfileSurface& s) { s.setVectorMode(QEL_3dVector(1, 2, 0.5)); }},
        {"native", [](QEL_ProfileSurface& s) { s.setNativeMode(QEL_3dVector::Zero); }},
        {"native, fixed direction", [](QEL_ProfileSurface& s) { s.setNativeMode(QEL_3dVector(0.3, 0.2, 1.5)); }},
        {"normal", [&](QEL_ProfileSurface& s) {
             // Replaces the rail that the loop has already set, so the loop must set its rail
             // before calling configure. In the other order these cases would run on a rail away
             // from the sheet.
             s.setRailCurve(railOnSheet(sheet));
             s.setNormalMode(listOfSurfaces({sheet}), QEL_3dVector::Zero);
         }},
        {"normal, fixed direction", [&](QEL_ProfileSurface& s) {
             s.setRailCurve(railOnSheet(sheet));
             s.setNormalMode(listOfSurfaces({sheet}), QEL_3dVector(0.2, 0.1, 2.0));
         }},
        // x towards the point where the plane normal to the rail (or to the fixed direction) cuts
        // a target curve beside it.
        {"curve", [](QEL_ProfileSurface& s) { s.setCurveMode(targetBesideTheRail(), QEL_3dVector::Zero); }},
        {"curve, fixed direction",
         [](QEL_ProfileSurface& s) { s.setCurveMode(targetBesideTheRail(), QEL_3dVector(1, 0.4, 0.1)); }},
    };
    // A compromise between two errors: the truncation error shrinks with h^2 = 1e-8, but the
    // second difference divides by h^2 and magnifies any noise in the frames by 1e8. This is why
    // the second derivative gets the looser bound.
    const double h = 1e-4;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        QEL_ProfileSurface s;
        s.setRailCurve(spaceRail());
        c.configure(s);
        for (double u : {0.2, 0.55, 0.8}) {
            const FrameJets f = frameWithBlocks(s, u, 3);
            const QEL_CoordinateSystem3d lo = s.getFrame(u - h, BELOW);
            const QEL_CoordinateSystem3d mid = s.getFrame(u, BELOW);
            const QEL_CoordinateSystem3d hi = s.getFrame(u + h, BELOW);
            ASSERT_TRUE(mid.isRegular());
            expectFrameNear(f.frame, mid, 0.0);
            for (std::size_t a = 0; a < 3; ++a) {
                expectVectorNear(f.block(0, a), mid.Axis(a), 0.0);
                // Central differences err by about h^2 times the next derivative.
                const QEL_3dVector first = f.block(1, a);
                const QEL_3dVector second = f.block(2, a);
                expectVectorNear(first, (hi.Axis(a) - lo.Axis(a)) / (2 * h), 1e-6 * (1.0 + first.Length()));
                expectVectorNear(second, (hi.Axis(a) - 2.0 * mid.Axis(a) + lo.Axis(a)) / (h * h),
                                 2e-4 * (1.0 + second.Length()));
                // Derivatives are delivered up to order 2; a higher block that was asked for is
                // written as zero.
                EXPECT_EQ(f.block(3, a), QEL_3dVector::Zero);
            }
            // Makes sure the x axis really turns in each case, since a constant axis would pass
            // the comparisons above with zeros on both sides.
            EXPECT_GT(f.block(1, 0).Length(), 1e-3);
        }
    }
}

// Goes through input that yields no usable frame: no rail, a parameter that is not finite, no rail
// derivatives, and derivatives that are not finite. The answer is a frame that is not regular,
// with no exception expected.
TEST(ProfileSurfaceFrame, FramesWithoutAFootOrRailAreNotRegularOrUnit)
{
    QEL_ProfileSurface none;
    EXPECT_FALSE(none.getFrame(0.5, BELOW).isRegular());
    none.setRailCurve(spaceRail());
    none.setVectorMode(QEL_3dVector::ZAxis);
    EXPECT_FALSE(none.getFrame(std::numeric_limits<double>::quiet_NaN(), BELOW).isRegular());
    EXPECT_FALSE(none.getFrame(std::numeric_limits<double>::infinity(), BELOW).isRegular());
    QEL_CoordinateSystem3d frame;
    // Depth 1 needs 9 * (1 + 1) = 18 doubles. They start at 5.0 so that the zeros found later must
    // have been written by evalFrame.
    std::vector<double> blocks(18, 5.0);
    none.evalFrame(0.5, nullptr, 1, frame, blocks.data());
    EXPECT_FALSE(frame.isRegular());
    for (double b : blocks)
        EXPECT_EQ(b, 0.0);
    // Rail data for two orders: the point (1e308, 0, 0) and a first derivative whose x is
    // infinite. At depth 0 the blocks are not wanted and may be null.
    const double overflow[6] = {1e308, 0, 0, std::numeric_limits<double>::infinity(), 1, 0};
    none.evalFrame(0.5, overflow, 0, frame, nullptr);
    EXPECT_FALSE(frame.isRegular());

    // Normal mode without a base surface: the unit axes at the rail point.
    QEL_ProfileSurface normal;
    normal.setRailCurve(spaceRail());
    normal.setNormalMode(ListOfQEL_Surface3d_ptr(), QEL_3dVector::Zero);
    const QEL_CoordinateSystem3d f = normal.getFrame(0.5, BELOW);
    expectFrameNear(f,
                    QEL_CoordinateSystem3d(spaceRail()->getPointAt(0.5), QEL_3dVector::XAxis, QEL_3dVector::YAxis,
                                           QEL_3dVector::ZAxis),
                    1e-15);
}

// The rail runs along x at height 0.5 over a plane in z = 0. The y axis is the plane's normal (0,
// 0, 1), z is the tangent (1, 0, 0), and x = y cross z = (0, 1, 0), the same at each parameter.
TEST(ProfileSurfaceFrame, SlideModesTakeXFromTheBaseNormal)
{
    QEL_Surface3d_ptr plane;
    plane.Create(new QEL_NurbsSurface3d(QEL_3dPoint(-1, -1, 0), QEL_3dPoint(3, -1, 0), QEL_3dPoint(3, 1, 0),
                                        QEL_3dPoint(-1, 1, 0), QEL_Interval(0.0, 1.0), QEL_Interval(0.0, 1.0)));
    const QEL_NurbsCurve3d_ptr touch = line({0, 0, 0}, {0, 1, 0});
    QEL_ProfileSurface s;
    s.setRailCurve(QEL_Curve3d_ptr(line({0, 0, 0.5}, {2, 0, 0.5})));
    s.setSlideSurfaceMode(ListOfQEL_Surface3d_ptr(), listOfSurfaces({plane}), touch, 0.5, true, QEL_3dVector::Zero);
    for (double u : {0.1, 0.5, 0.9}) {
        const QEL_CoordinateSystem3d f = s.getFrame(u, BELOW);
        expectNear(f.Origin(), QEL_3dPoint(2 * u, 0, 0.5), 1e-15);
        expectVectorNear(f.Axis(0), QEL_3dVector::YAxis, 1e-15);
        expectVectorNear(f.Axis(1), QEL_3dVector::ZAxis, 1e-15);
        expectVectorNear(f.Axis(2), QEL_3dVector::XAxis, 1e-15);
    }
    // Without a base surface under the rail: the unit axes at the rail point.
    s.setSlideCurveMode(planarRail(), ListOfQEL_Surface3d_ptr(), touch, 0.5, true, QEL_3dVector::Zero);
    // The surface keeps its rail when the mode changes, so the origin is the midpoint (1, 0, 0.5)
    // of the line and not a point of the curve passed to the mode.
    expectFrameNear(s.getFrame(0.5, BELOW),
                    QEL_CoordinateSystem3d(QEL_3dPoint(1, 0, 0.5), QEL_3dVector::XAxis, QEL_3dVector::YAxis,
                                           QEL_3dVector::ZAxis),
                    1e-15);
}

TEST(ProfileSurfaceFrame, StationFramesAreCachedFramesAtTheStations)
{
    QEL_ProfileSurface s;
    s.setRailCurve(spaceRail());
    s.setNativeMode(QEL_3dVector::Zero);
    s.setProfile(line({0, 0, 0}, {0, 1, 0}), 0.3, false);
    s.setProfile(line({0, 0, 0}, {0, 1, 0}), 0.9, false);
    // This refers to the cached list itself, so its entries are gone once the mode change below
    // empties the cache; compare them before that.
    ListOfQEL_CoordinateSystem3d const& frames = Audit::frames(s);
    ASSERT_EQ(frames.size(), 2u);
    expectFrameNear(frames[0], s.getFrame(0.3, BELOW), 0.0);
    expectFrameNear(frames[1], s.getFrame(0.9, BELOW), 0.0);
    s.setVectorMode(QEL_3dVector::ZAxis);
    EXPECT_EQ(Audit::cachedFrameCount(s), 0u);
}

} // namespace
