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
double g1Defect(QEL_Surface3d const& blend, double v, QEL_Surface3d const& patchSurface, double w)
{
    double worst = 0.0;
    const QEL_Interval u = blend.getDomain(QEL_PARAM_U);
    for (int k = 0; k <= 16; ++k) {
        const double t = u.getMin() + u.getLength() * k / 16.0;
        const QEL_Surface3dPoint a = blend.getSurfacePointAt(t, v, 1);
        const double x = a.Position().X() / 4.0;
        const QEL_Surface3dPoint b = patchSurface.getSurfacePointAt(x, w, 1);
        const double g0 = QEL_Deviation::G0(a, b);
        const double g1 = QEL_Deviation::G1(a, b);
        worst = std::max({worst, g0, isUnset(g1) ? 1e9 : g1});
    }
    return worst;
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
}

// A ruled strip whose germ offers first cross derivatives only.
class ShallowStrip : public QEL_CylinderStrip {
public:
    ShallowStrip(QEL_Curve3d_ptr const& curve, QEL_3dVector const& vector) : QEL_CylinderStrip(curve, vector)
    {
        setMaxCrossDerivativeDepth(1);
    }
};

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
