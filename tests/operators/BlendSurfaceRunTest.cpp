#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ChainTestCurves.h"
#include "qel/geometry/Deviation.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/operators/BlendSurfaceCreator.h"
#include "qel/utils/DistUtils.h"

using namespace chain_test;

namespace {

QEL_Strip_ptr cylinderStrip(QEL_Curve3d_ptr const& curve, QEL_3dVector const& across)
{
    QEL_CylinderStrip_ptr s;
    s.Create(new QEL_CylinderStrip(curve, across));
    return QEL_Strip_ptr(s);
}

ListOfListOfQEL_Strip_ptr twoChains(QEL_Strip_ptr const& a, QEL_Strip_ptr const& b)
{
    ListOfListOfQEL_Strip_ptr chains;
    ListOfQEL_Strip_ptr first;
    first.Append(a);
    ListOfQEL_Strip_ptr second;
    second.Append(b);
    chains.Append(first);
    chains.Append(second);
    return chains;
}

QEL_NurbsSurface3d_ptr onlyResult(QEL_BlendSurfaceCreator const& op)
{
    ListOfQEL_Surface3d_ptr result = op.getResult();
    if (result.size() != 1 || !result[0]->IsAKindOf(QEL_NurbsSurface3d::ClassName()))
        return QEL_NurbsSurface3d_ptr();
    return QEL_NurbsSurface3d_ptr(result[0]);
}

// The largest distance of samples of the curve from the surface's iso curve at v.
double distanceToIsoCurve(QEL_NurbsSurface3d const& surface, double v, QEL_Curve3d_ptr const& curve)
{
    QEL_Curve3d_ptr iso;
    if (!surface.createIsoCurve(QEL_PARAM_V, v, iso))
        return 1e9;
    double worst = 0.0;
    const QEL_Interval domain = curve->getDomain();
    for (int k = 0; k <= 20; ++k) {
        const QEL_3dPoint p = curve->getPointAt(domain.getMin() + domain.getLength() * k / 20.0);
        QEL_3dPoint foot;
        double dist = 1e9;
        QEL_DistUtils::closestPoint(p, iso, foot, nullptr, &dist, nullptr);
        worst = std::max(worst, dist);
    }
    return worst;
}

// A bilinear patch p00, p10 (u), p01 (v), p11.
QEL_Surface3d_ptr patch(QEL_3dPoint const& p00, QEL_3dPoint const& p10, QEL_3dPoint const& p11, QEL_3dPoint const& p01)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(p00, p10, p11, p01, QEL_Interval(0, 1), QEL_Interval(0, 1)));
    return QEL_Surface3d_ptr(s);
}

QEL_Strip_ptr boundaryStrip(QEL_SurfaceSide side, QEL_Surface3d_ptr const& surface)
{
    QEL_CurveSetStrip_ptr s;
    s.Create(new QEL_CurveSetStrip(side, surface));
    return QEL_Strip_ptr(s);
}

// Plane z = 0 for y <= 0 and a plane rising at 45 degrees from y = 1, z = 0.5: strips along
// y = 0 and along y = 1, the blend between them.
struct TwoPlanes {
    explicit TwoPlanes(double shift = 0.0) : high(patch(QEL_3dPoint(shift, 1, 0.5), QEL_3dPoint(4 + shift, 1, 0.5),
                                                      QEL_3dPoint(4 + shift, 2, 1.5), QEL_3dPoint(shift, 2, 1.5)))
    {
    }
    QEL_Surface3d_ptr low = patch(QEL_3dPoint(0, -1, 0), QEL_3dPoint(4, -1, 0), QEL_3dPoint(4, 0, 0), QEL_3dPoint(0, 0, 0));
    QEL_Surface3d_ptr high;
    QEL_Strip_ptr lowStrip = boundaryStrip(QEL_SIDE_V_MAX, low);
    QEL_Strip_ptr highStrip = boundaryStrip(QEL_SIDE_V_MIN, high);

    void configure(QEL_BlendSurfaceCreator& op, int continuity) const
    {
        op.setInputStrips(twoChains(lowStrip, highStrip), kNone);
        for (int side = 0; side < 2; ++side) {
            op.setContinuity(side, continuity);
            // The germs' cross derivatives point into the patches; the blend lies outside.
            op.setCrossOrientation(side, true);
        }
    }
};

// The largest G1 defect between the surface's side at v and the patch's side at w, sampled
// along x at the surface's feet.
double g1Defect(QEL_Surface3d const& blend, double v, QEL_Surface3d const& patchSurface, double w, double shift = 0.0)
{
    double worst = 0.0;
    const QEL_Interval u = blend.getDomain(QEL_PARAM_U);
    for (int k = 0; k <= 16; ++k) {
        const double t = u.getMin() + u.getLength() * k / 16.0;
        const QEL_Surface3dPoint a = blend.getSurfacePointAt(t, v, 1);
        const double x = (a.Position().X() - shift) / 4.0;
        const QEL_Surface3dPoint b = patchSurface.getSurfacePointAt(x, w, 1);
        const double g0 = QEL_Deviation::G0(a, b);
        const double g1 = QEL_Deviation::G1(a, b);
        worst = std::max({worst, g0, isUnset(g1) ? 1e9 : g1});
    }
    return worst;
}

// A periodic cubic through eight control points on the circle of radius r about (0, 0, z).
QEL_Curve3d_ptr periodicCircle(double r, double z)
{
    QEL_ListOfDouble knots;
    for (int k = 0; k <= 8; ++k)
        knots.Append(k / 8.0);
    QEL_KnotVector kv(3, knots, true);
    ListOfQEL_3dPoint points;
    for (std::size_t i = 0; i < kv.getControlPointCount(); ++i) {
        const double a = 2.0 * kPi * static_cast<double>(i % 8) / 8.0;
        points.Append(QEL_3dPoint(r * std::cos(a), r * std::sin(a), z));
    }
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(kv, &points, nullptr));
    return QEL_Curve3d_ptr(c);
}

// A closed clamped cubic, smooth but for a corner at its seam (1, 0, z) scaled by r.
QEL_Curve3d_ptr cornerLoop(double r, double z)
{
    ListOfQEL_3dPoint points = qel_test::points3({QEL_3dPoint(r, 0, z), QEL_3dPoint(0.5 * r, r, z),
                                                   QEL_3dPoint(-r, r, z), QEL_3dPoint(-r, -r, z),
                                                   QEL_3dPoint(r, -r, z), QEL_3dPoint(r, 0, z)});
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d());
    c->createClampedUniformCurve(3, points, QEL_Interval(0, 1));
    return QEL_Curve3d_ptr(c);
}

} // namespace

TEST(BlendSurfaceRun, WrongChainCountsOrTouchingEndsFail)
{
    const QEL_Strip_ptr a = cylinderStrip(line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(4, 0, 0)), QEL_3dVector::YAxis);
    const QEL_Strip_ptr b = cylinderStrip(line(QEL_3dPoint(0, 1, 0), QEL_3dPoint(4, 1, 0)), QEL_3dVector::YAxis);
    // Meets the first strip at its start.
    const QEL_Strip_ptr c = cylinderStrip(line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(4, 2, 0)), QEL_3dVector::YAxis);

    QEL_BlendSurfaceCreator op;
    EXPECT_FALSE(op.run());
    ListOfListOfQEL_Strip_ptr one;
    ListOfQEL_Strip_ptr single;
    single.Append(a);
    one.Append(single);
    ListOfListOfQEL_Strip_ptr three = twoChains(a, b);
    three.Append(single);
    for (ListOfListOfQEL_Strip_ptr const* chains : {&one, &three}) {
        op.setInputStrips(*chains, kNone);
        QEL_3dPoint onInput(7, 7, 7);
        EXPECT_FALSE(op.run());
        EXPECT_EQ(op.getResult().size(), 0u);
        EXPECT_EQ(op.getMaxDeviation(1, nullptr, &onInput), 0.0);
        EXPECT_EQ(onInput, QEL_3dPoint::Unset);
    }
    op.setInputStrips(twoChains(a, c), kNone);
    EXPECT_FALSE(op.run());
    EXPECT_EQ(op.getResult().size(), 0u);
    EXPECT_EQ(op.getMaxDeviation(0, nullptr, nullptr), 0.0);
}

TEST(BlendSurfaceRun, ParallelLinesGiveALinearSurfaceThroughBoth)
{
    const QEL_Curve3d_ptr l0 = line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(4, 0, 0));
    const QEL_Curve3d_ptr l1 = line(QEL_3dPoint(0, 1, 0), QEL_3dPoint(4, 1, 0));
    QEL_BlendSurfaceCreator op;
    op.setInputStrips(twoChains(cylinderStrip(l0, QEL_3dVector::ZAxis), cylinderStrip(l1, QEL_3dVector::ZAxis)), kNone);
    ASSERT_TRUE(op.run());
    QEL_NurbsSurface3d_ptr s = onlyResult(op);
    ASSERT_FALSE(s.IsNull());
    EXPECT_EQ(s->getDegree(QEL_PARAM_V), 1u);
    const QEL_Interval v = s->getDomain(QEL_PARAM_V);
    EXPECT_LT(distanceToIsoCurve(*s, v.getMin(), l0), 1e-9);
    EXPECT_LT(distanceToIsoCurve(*s, v.getMax(), l1), 1e-9);
    EXPECT_LE(op.getMaxDeviation(0, nullptr, nullptr), 1e-9);
}

TEST(BlendSurfaceRun, TangentBlendBetweenPlanesMeetsBothTangentPlanes)
{
    TwoPlanes planes;
    QEL_BlendSurfaceCreator op;
    planes.configure(op, 1);
    ASSERT_TRUE(op.run());
    EXPECT_EQ(op.getRunState().crossDegree, 3u);
    QEL_NurbsSurface3d_ptr s = onlyResult(op);
    ASSERT_FALSE(s.IsNull());
    const QEL_Interval v = s->getDomain(QEL_PARAM_V);
    EXPECT_LT(g1Defect(*s, v.getMin(), *planes.low, 1.0), 1e-6);
    EXPECT_LT(g1Defect(*s, v.getMax(), *planes.high, 0.0), 1e-6);
    // The run leaves the end curves' directions on the strips at both ends.
    ListOfQEL_Strip_ptr assembled;
    op.getAssembledStrips(assembled);
    for (std::size_t i = 0; i < assembled.size(); ++i) {
        QEL_ListOfDouble const& at = assembled[i]->getCrossDirectionParameters();
        ASSERT_EQ(at.size(), 2u) << i;
        EXPECT_EQ(at[0], assembled[i]->getDomain().getMin());
        EXPECT_EQ(at[1], assembled[i]->getDomain().getMax());
    }
}

// A ruled strip whose germ offers first cross derivatives only.
class ShallowStrip : public QEL_CylinderStrip {
public:
    ShallowStrip(QEL_Curve3d_ptr const& curve, QEL_3dVector const& vector) : QEL_CylinderStrip(curve, vector)
    {
        setMaxCrossDerivativeDepth(1);
    }
};

// Every road through the construction (no law, laws with cross sections, laws with the net
// completed, scaling stations, degree and segment raises) ends on both tangent planes.
TEST(BlendSurfaceRun, EveryConstructionRoadMeetsBothTangentPlanes)
{
    struct Case {
        const char* name;
        int correlation;
        bool shaping;
        bool stations;
        std::size_t degree;
        std::size_t segments;
        bool matching;
    };
    // Unaligned, the sections alone carry the tangent planes.
    const Case cases[] = {
        {"laws and sections", 1, true, false, 0, 0, true},
        {"sections unaligned", 1, true, false, 0, 0, false},
        {"laws and completion", 1, false, false, 0, 0, true},
        {"stations", 0, true, true, 0, 0, true},
        {"stations unaligned", 0, true, true, 0, 0, false},
        {"degree and segments", 0, true, false, 5, 4, true},
    };
    TwoPlanes planes(0.5);
    for (Case const& c : cases) {
        QEL_BlendSurfaceCreator op;
        planes.configure(op, 1);
        op.setCorrelationType(static_cast<QEL_ApproxUtils::DiscretisationMethod>(c.correlation), QEL_UNSET);
        op.setShaping(c.shaping);
        op.setMatching(c.matching);
        op.setParameterizationU(c.degree, c.segments);
        if (c.stations) {
            const bool flags[2] = {true, false};
            const double scaling[2] = {1.0, 2.0};
            op.setEndScaling(0, scaling, flags);
            op.setInnerScaling(0, qel_test::doubles({1.5, 0.8}), qel_test::listOf<QEL_ListOfBool>(std::vector<bool>{false, true}),
                               qel_test::points3({QEL_3dPoint(1, 0, 0), QEL_3dPoint(3, 0, 0)}));
        }
        ASSERT_TRUE(op.run()) << c.name;
        QEL_NurbsSurface3d_ptr s = onlyResult(op);
        ASSERT_FALSE(s.IsNull()) << c.name;
        if (c.degree != 0) {
            EXPECT_EQ(s->getDegree(QEL_PARAM_U), c.degree);
            EXPECT_GE(s->getSpanCount(QEL_PARAM_U), c.segments);
        }
        const QEL_Interval v = s->getDomain(QEL_PARAM_V);
        EXPECT_LT(g1Defect(*s, v.getMin(), *planes.low, 1.0), 1e-6) << c.name;
        EXPECT_LT(g1Defect(*s, v.getMax(), *planes.high, 0.0, 0.5), 1e-6) << c.name;
    }
}

// With the cross direction off the run keeps the angles at which the end curves leave each
// strip: a at the start and pi - a at the end, measured from the forward tangent.
TEST(BlendSurfaceRun, RealisedEndAnglesWithoutCrossDirections)
{
    TwoPlanes planes(0.5);
    QEL_BlendSurfaceCreator op;
    planes.configure(op, 1);
    op.setCrossDirection(false);
    const int ends[2] = {1, 1};
    const double angles[2] = {1.2, 1.4};
    op.setEndContinuity(0, ends);
    op.setEndAngle(0, angles);
    ASSERT_TRUE(op.run());
    EXPECT_DOUBLE_EQ(op.getRunState().realisedEndAngle[0][0], 1.2);
    EXPECT_DOUBLE_EQ(op.getRunState().realisedEndAngle[0][1], kPi - 1.4);
    // Side 1 is measured on the end curves: they leave (0.5, 1, 0.5) towards the chord to
    // (0, 0, 0) taken into the plane rising at 45 degrees.
    const double a = op.getRunState().realisedEndAngle[1][0];
    ASSERT_FALSE(isUnset(a));
    const QEL_3dVector chord = QEL_3dVector(-0.5, -1, -0.5);
    const QEL_3dVector normal = QEL_3dVector(0, -1, 1).normalized();
    const QEL_3dVector inPlane = (chord - normal * (chord * normal)).normalized();
    EXPECT_NEAR(std::fabs(std::cos(a)), std::fabs(inPlane.X()), 1e-6);
}

TEST(BlendSurfaceRun, ContinuityAboveTheStripDepthIsLowered)
{
    QEL_CylinderStrip_ptr a;
    a.Create(new ShallowStrip(line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(4, 0, 0)), QEL_3dVector::YAxis));
    QEL_CylinderStrip_ptr b;
    b.Create(new ShallowStrip(line(QEL_3dPoint(0, 2, 1), QEL_3dPoint(4, 2, 1)), QEL_3dVector::YAxis));
    QEL_BlendSurfaceCreator op;
    op.setInputStrips(twoChains(QEL_Strip_ptr(a), QEL_Strip_ptr(b)), kNone);
    op.setCrossOrientation(1, true);
    op.setContinuity(0, 2);
    op.setContinuity(1, 2);
    ListOfQEL_Strip_ptr assembled;
    op.getAssembledStrips(assembled);
    ASSERT_EQ(assembled.size(), 2u);
    ASSERT_EQ(assembled[0]->getMaxCrossDerivativeDepth(), 1);
    ASSERT_TRUE(op.run());
    EXPECT_EQ(op.getRunState().crossDegree, 3u);
    EXPECT_EQ(onlyResult(op)->getDegree(QEL_PARAM_V), 3u);
}

// The end curves leave strip 0 (along x in the plane z = 0) at its start in the direction of the
// chord to strip 1's start taken into the plane, or perpendicular to x with the end angle pi/2.
TEST(BlendSurfaceRun, EndCurvesLeaveAlongTheChordOrAtTheEndAngle)
{
    TwoPlanes planes(1.0);
    for (bool angle : {false, true}) {
        QEL_BlendSurfaceCreator op;
        planes.configure(op, 1);
        if (angle) {
            const int ends[2] = {1, 1};
            const double angles[2] = {kPi / 2, kPi / 2};
            op.setEndContinuity(0, ends);
            op.setEndAngle(0, angles);
        }
        ASSERT_TRUE(op.run()) << angle;
        QEL_NurbsSurface3d_ptr s = onlyResult(op);
        ASSERT_FALSE(s.IsNull());
        const QEL_Interval u = s->getDomain(QEL_PARAM_U);
        const QEL_Interval v = s->getDomain(QEL_PARAM_V);
        for (int e = 0; e < 2; ++e) {
            const QEL_Surface3dPoint p = s->getSurfacePointAt(u[e], v.getMin(), 1);
            const QEL_3dVector across = p.Derivative(0, 1).normalized();
            // The chord from (e ? 4 : 0, 0, 0) to (e ? 5 : 1, 1, 0.5) in the plane z = 0.
            const QEL_3dVector expected = angle ? QEL_3dVector(0, 1, 0) : QEL_3dVector(1, 1, 0).normalized();
            EXPECT_LT((across - expected).Length(), 1e-6) << angle << " " << e;
        }
    }
}

TEST(BlendSurfaceRun, ClosedStripsGiveOneClosedSurface)
{
    QEL_BlendSurfaceCreator op;
    op.setInputStrips(twoChains(cylinderStrip(periodicCircle(1.0, 0.0), QEL_3dVector::ZAxis),
                                cylinderStrip(periodicCircle(1.5, 1.0), QEL_3dVector::ZAxis)),
                      kNone);
    ASSERT_TRUE(op.run());
    QEL_NurbsSurface3d_ptr s = onlyResult(op);
    ASSERT_FALSE(s.IsNull());
    EXPECT_GE(s->getSeamContinuity(QEL_PARAM_U, 1e-6), 1);

    op.setInputStrips(twoChains(cylinderStrip(cornerLoop(1.0, 0.0), QEL_3dVector::ZAxis),
                                cylinderStrip(cornerLoop(1.5, 1.0), QEL_3dVector::ZAxis)),
                      kNone);
    ASSERT_TRUE(op.run());
    s = onlyResult(op);
    ASSERT_FALSE(s.IsNull());
    const std::size_t nU = s->getControlPointCount(QEL_PARAM_U);
    for (std::size_t j = 0; j < s->getControlPointCount(QEL_PARAM_V); ++j) {
        QEL_3dPoint first;
        QEL_3dPoint last;
        s->getControlPoint(0, j, first);
        s->getControlPoint(nU - 1, j, last);
        EXPECT_LT(first.Dist(last), 1e-9) << j;
    }
}

// Partial sides: end positions in reverse order turn the open strip, the blend covers the piece
// between them in their order; positions within 0.01 of the ends keep the whole strip.
TEST(BlendSurfaceRun, PartialSidesCoverThePieceBetweenTheEndPositions)
{
    const QEL_Curve3d_ptr l0 = line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(4, 0, 0));
    const QEL_Curve3d_ptr l1 = line(QEL_3dPoint(0, 1, 0), QEL_3dPoint(4, 1, 0));
    struct Case {
        double from;
        double to;
        double start;
        double end;
    };
    const Case cases[] = {{3.0, 1.0, 3.0, 1.0}, {0.005, 3.995, 0.0, 4.0}};
    for (Case const& c : cases) {
        QEL_BlendSurfaceCreator op;
        op.setInputStrips(twoChains(cylinderStrip(l0, QEL_3dVector::ZAxis), cylinderStrip(l1, QEL_3dVector::ZAxis)),
                          kNone);
        for (int side = 0; side < 2; ++side) {
            const QEL_3dPoint positions[2] = {QEL_3dPoint(c.from, side, 0.001), QEL_3dPoint(c.to, side, 0.001)};
            op.setPartial(side, true);
            op.setEndPositions(side, positions);
        }
        ASSERT_TRUE(op.run()) << c.from;
        ListOfQEL_Strip_ptr assembled;
        op.getAssembledStrips(assembled);
        QEL_NurbsSurface3d_ptr s = onlyResult(op);
        ASSERT_FALSE(s.IsNull());
        const QEL_Interval u = s->getDomain(QEL_PARAM_U);
        const QEL_Interval v = s->getDomain(QEL_PARAM_V);
        for (int side = 0; side < 2; ++side) {
            EXPECT_LT(assembled[side]->getPointAtStart().Dist(QEL_3dPoint(c.start, side, 0)), 1e-9) << c.from;
            EXPECT_LT(assembled[side]->getPointAtEnd().Dist(QEL_3dPoint(c.end, side, 0)), 1e-9) << c.from;
            EXPECT_LT(s->getPointAt(u.getMin(), v[side]).Dist(QEL_3dPoint(c.start, side, 0)), 1e-9) << c.from;
            EXPECT_LT(s->getPointAt(u.getMax(), v[side]).Dist(QEL_3dPoint(c.end, side, 0)), 1e-9) << c.from;
        }
    }
}

// NaN and unset settings never give a crash or points no host can use: either no result or one
// surface with finite control points.
TEST(BlendSurfaceRun, BadSettingsGiveNoResultOrAFiniteSurface)
{
    const double nan = std::nan("");
    TwoPlanes planes(0.5);
    for (int k = 0; k < 4; ++k) {
        QEL_BlendSurfaceCreator op;
        planes.configure(op, 1);
        const double bad[2] = {nan, QEL_UNSET};
        const bool flags[2] = {true, true};
        const int ends[2] = {1, 1};
        const QEL_3dPoint positions[2] = {QEL_3dPoint(nan, 0, 0), QEL_3dPoint::Unset};
        switch (k) {
        case 0: op.setEndScaling(0, bad, flags); break;
        case 1:
            op.setEndContinuity(1, ends);
            op.setEndAngle(1, bad);
            break;
        case 2: op.setLengthRatio(0, nan); break;
        default:
            op.setPartial(0, true);
            op.setEndPositions(0, positions);
            op.setStripTolerances(nan, nan);
            break;
        }
        const bool ok = op.run();
        ListOfQEL_Surface3d_ptr result = op.getResult();
        ASSERT_EQ(result.size(), ok ? 1u : 0u) << k;
        if (!ok)
            continue;
        QEL_NurbsSurface3d_ptr s(result[0]);
        for (std::size_t i = 0; i < s->getControlPointCount(QEL_PARAM_U); ++i)
            for (std::size_t j = 0; j < s->getControlPointCount(QEL_PARAM_V); ++j) {
                QEL_3dPoint p;
                s->getControlPoint(i, j, p);
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << k;
            }
    }
}

// End positions on closed strips in decreasing order: the seam moves so that the blended piece
// runs from the first position through the old seam to the second.
TEST(BlendSurfaceRun, PartialClosedStripsBlendAcrossTheirSeams)
{
    QEL_BlendSurfaceCreator op;
    const double radius[2] = {1.0, 1.5};
    op.setInputStrips(twoChains(cylinderStrip(periodicCircle(radius[0], 0.0), QEL_3dVector::ZAxis),
                                cylinderStrip(periodicCircle(radius[1], 1.0), QEL_3dVector::ZAxis)),
                      kNone);
    QEL_3dPoint from[2];
    QEL_3dPoint to[2];
    for (int side = 0; side < 2; ++side) {
        ListOfQEL_Strip_ptr assembled;
        op.getAssembledStrips(assembled);
        // Points of the strip at three and at one quarter of its domain.
        const QEL_Interval d = assembled[side]->getDomain();
        from[side] = assembled[side]->getPointAt(d.getMin() + 0.75 * d.getLength());
        to[side] = assembled[side]->getPointAt(d.getMin() + 0.25 * d.getLength());
        const QEL_3dPoint positions[2] = {from[side], to[side]};
        op.setPartial(side, true);
        op.setEndPositions(side, positions);
    }
    ListOfQEL_Strip_ptr before;
    op.getAssembledStrips(before);
    const QEL_3dPoint seam[2] = {before[0]->getPointAtStart(), before[1]->getPointAtStart()};
    ASSERT_TRUE(op.run());
    ListOfQEL_Strip_ptr after;
    op.getAssembledStrips(after);
    for (int side = 0; side < 2; ++side) {
        EXPECT_LT(after[side]->getPointAtStart().Dist(from[side]), 1e-6) << side;
        EXPECT_LT(after[side]->getPointAtEnd().Dist(to[side]), 1e-6) << side;
        QEL_3dPoint foot;
        double dist = 1.0;
        QEL_DistUtils::closestPoint(seam[side], QEL_Curve3d_ptr(after[side]), foot, nullptr, &dist, nullptr);
        EXPECT_LT(dist, 1e-6) << side;
    }
}
