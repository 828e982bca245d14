#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ApproxTestSurfaces.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/FaceAlignOperator.h"
#include "qel/operators/detail/FaceAlignRun.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"

using approx_test::surfaceGap;
using approx_test::wavySurface;

namespace {

QEL_Curve2d_ptr line(QEL_2dPoint const& a, QEL_2dPoint const& b)
{
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d(a, b, QEL_Interval::Unit));
    return QEL_Curve2d_ptr(c);
}

// The germ of the surface along the curve in its parameter plane.
QEL_Strip_ptr germ(QEL_Surface3d_ptr const& surface, QEL_Curve2d_ptr const& curve, int depth)
{
    QEL_CurveOnSurface3d_ptr onSurface;
    onSurface.Create(new QEL_CurveOnSurface3d(curve, surface, QEL_2dVector::Unset, false));
    QEL_Strip_ptr strip;
    strip.Create(new QEL_SurfaceCurveStrip(QEL_SurfaceCurve_ptr(onSurface)));
    strip->setCrossDerivativeDepth(depth);
    return strip;
}

struct FaceAlign : ::testing::Test {
    QEL_NurbsSurface3d_ptr surface =
        wavySurface(QEL_KnotVector(3, 5, QEL_Interval::Unit, true), QEL_KnotVector(3, 4, QEL_Interval::Unit, true));
    QEL_Face_ptr face;
    QEL_FaceAlignOperator op;

    FaceAlign() { face.Create(new QEL_Face(QEL_Surface3d_ptr(surface))); }

    // Strips of `target` along the curves, sharing their parameters unless types are given.
    void aim(std::vector<QEL_Curve2d_ptr> const& curves, QEL_Surface3d_ptr const& target, int depth,
             std::vector<int> const& types = {})
    {
        ListOfQEL_Curve2d_ptr cs;
        ListOfQEL_Strip_ptr strips;
        QEL_ListOfBool shared;
        QEL_ListOfInt t;
        for (size_t i = 0; i < curves.size(); ++i) {
            cs.Append(curves[i]);
            strips.Append(germ(target, curves[i], depth));
            if (!types.empty()) {
                shared.Append(false);
                t.Append(types[i]);
            }
        }
        op.setInputFace(face);
        op.setInputStrips(cs, strips, shared, t);
    }

    static std::vector<QEL_Curve2d_ptr> sides(double u0 = 0.0, double u1 = 1.0)
    {
        return {line({u0, 0}, {u1, 0}), line({u1, 0}, {u1, 1}), line({u1, 1}, {u0, 1}), line({u0, 1}, {u0, 0})};
    }

    QEL_NurbsSurface3d_ptr lifted(double dz) const
    {
        MatrixOfQEL_3dPoint net;
        surface->getControlPoints(net);
        for (size_t k = 0; k < net.size(); ++k)
            net[k] = net[k] + QEL_3dVector(0, 0, dz);
        QEL_NurbsSurface3d_ptr s;
        s.Create(new QEL_NurbsSurface3d(surface->getKnotVector(QEL_PARAM_U), surface->getKnotVector(QEL_PARAM_V),
                                        &net, nullptr));
        return s;
    }
};

TEST_F(FaceAlign, SettersKeepOneInputAndSetBothSmoothFactors)
{
    QEL_MultiFace_ptr faces;
    faces.Create(new QEL_MultiFace(QEL_Surface3d_ptr(surface)));
    op.setInputMultiFace(faces);
    op.setInputFace(face);
    EXPECT_TRUE(op.getInputMultiFace().IsNull());
    EXPECT_EQ(op.getInputFace().DataPtr(), face.DataPtr());
    op.setInputMultiFace(faces);
    EXPECT_TRUE(op.getInputFace().IsNull());
    EXPECT_EQ(op.getInputMultiFace().DataPtr(), faces.DataPtr());
    op.setSmoothFactor(static_cast<QEL_ParamDirection>(-1), 0.05);
    EXPECT_EQ(op.getSmoothFactor(QEL_PARAM_U), 0.05);
    EXPECT_EQ(op.getSmoothFactor(QEL_PARAM_V), 0.05);
    op.setSmoothFactor(static_cast<QEL_ParamDirection>(5), 1.0);
    EXPECT_EQ(op.getSmoothFactor(QEL_PARAM_U), 0.05);
}

// The surface's own germs ask for no change: the fits must reproduce it, with and without the
// derivative fit, on the whole face and on a face trimmed in u (extended back afterwards).
TEST_F(FaceAlign, OwnGermsGiveBackTheSurface)
{
    for (int depth : {0, 1, 2}) {
        SCOPED_TRACE(depth);
        aim(sides(), QEL_Surface3d_ptr(surface), depth);
        ASSERT_TRUE(op.run());
        EXPECT_LT(surfaceGap(QEL_Surface3d_ptr(surface), op.getResult()), 1e-9);
    }
    QEL_MultiFace_ptr faces;
    faces.Create(new QEL_MultiFace(QEL_Surface3d_ptr(surface)));
    op.setInputMultiFace(faces);
    ASSERT_TRUE(op.run());
    EXPECT_LT(surfaceGap(QEL_Surface3d_ptr(surface), op.getResult()), 1e-9);
    ListOfQEL_Curve2d_ptr loop;
    for (QEL_Curve2d_ptr const& c : sides(0.25, 0.75))
        loop.Append(c);
    ASSERT_TRUE(face->setLoop(0, loop, false));
    ASSERT_TRUE(face->isValid());
    aim(sides(0.25, 0.75), QEL_Surface3d_ptr(surface), 1);
    ASSERT_TRUE(op.run());
    const QEL_NurbsSurface3d_ptr result(op.getResult());
    ASSERT_TRUE(result.IsValid());
    EXPECT_TRUE(result->getDomain(QEL_PARAM_U).isEqual(QEL_Interval::Unit, 1e-12));
    EXPECT_LT(surfaceGap(QEL_Surface3d_ptr(surface), op.getResult()), 1e-9);
}

// A slanted curve's germ is re-expressed in the surface's parameters only to about 1e-8.
TEST_F(FaceAlign, OwnGermsAlongASlantedCurveGiveBackTheSurface)
{
    for (int depth : {0, 1, 2}) {
        SCOPED_TRACE(depth);
        std::vector<QEL_Curve2d_ptr> curves = sides();
        curves.push_back(line({0.1, 0.2}, {0.8, 0.9}));
        aim(curves, QEL_Surface3d_ptr(surface), depth);
        ASSERT_TRUE(op.run());
        EXPECT_LT(surfaceGap(QEL_Surface3d_ptr(surface), op.getResult()), 1e-7);
    }
}

TEST_F(FaceAlign, BadInputFailsAndKeepsTheResult)
{
    EXPECT_FALSE(op.run());
    EXPECT_TRUE(op.getResult().IsNull());
    aim(sides(), QEL_Surface3d_ptr(surface), 0);
    ASSERT_TRUE(op.run());
    const QEL_Surface3d_ptr kept = op.getResult();

    ListOfQEL_Curve2d_ptr three;
    ListOfQEL_Strip_ptr two;
    for (QEL_Curve2d_ptr const& c : sides()) {
        if (three.size() < 3)
            three.Append(c);
        if (two.size() < 2)
            two.Append(germ(QEL_Surface3d_ptr(surface), c, 0));
    }
    op.setInputStrips(three, two, QEL_ListOfBool(), QEL_ListOfInt());
    EXPECT_FALSE(op.run());
    two.Append(QEL_Strip_ptr());
    op.setInputStrips(three, two, QEL_ListOfBool(), QEL_ListOfInt());
    EXPECT_FALSE(op.run());
    // A face on a surface that is not NURBS, and no face at all.
    QEL_Face_ptr other;
    other.Create(new QEL_Face(approx_test::polynomialSurface(approx_test::bicubicTerms())));
    op.setInputFace(other);
    EXPECT_FALSE(op.run());
    op.setInputFace(QEL_Face_ptr());
    EXPECT_FALSE(op.run());
    EXPECT_EQ(op.getResult().DataPtr(), kept.DataPtr());
}

// Curve samples: ends weigh 5, ends meeting at a corner merge into one sample of weight 10, and a
// curve that crosses no iso-parameter line keeps its two ends.
TEST_F(FaceAlign, CurveSamplesAndSharedCorners)
{
    struct Case {
        std::vector<QEL_Curve2d_ptr> curves;
        QEL_2dPoint at;
        double weight;
        size_t count;
    };
    const std::vector<Case> cases = {
        {{line({0, 0}, {1, 0}), line({0, 1}, {0, 0})}, {0, 0}, 10.0, 0},
        {{line({0, 0}, {1, 0}), line({0, 0}, {0, 1})}, {0, 0}, 10.0, 0},
        {{line({1, 0}, {0, 0}), line({0, 1}, {0, 0})}, {0, 0}, 10.0, 0},
        {{line({0.22, 0.25}, {0.3, 0.35})}, {0.22, 0.25}, 5.0, 3},
    };
    for (Case const& c : cases) {
        aim(c.curves, QEL_Surface3d_ptr(surface), 0);
        ASSERT_TRUE(op.run());
        ListOfQEL_2dPoint const& uv = op.getCurveSampleParameters();
        QEL_ListOfDouble const& w = op.getCurveSampleWeights();
        ASSERT_EQ(uv.size(), w.size());
        size_t near = 0;
        double weight = 0.0, total = 0.0;
        for (size_t k = 0; k < uv.size(); ++k) {
            total += w[k];
            if (uv[k].DistSqr(c.at) <= 1e-6) {
                ++near;
                weight = w[k];
            }
        }
        EXPECT_EQ(near, 1u);
        EXPECT_EQ(weight, c.weight);
        if (c.count > 0) {
            EXPECT_EQ(uv.size(), c.count);
            EXPECT_EQ(total, 11.0); // the ends and the middle of their gap
        }
    }
}

// A strip farther than the projection limit: every projecting type falls back to relative arc
// length, so types 0 and 7 give what type 1 gives, and the side moves onto the far strip.
TEST_F(FaceAlign, FailedProjectionFallsBackToArcLengthForEveryType)
{
    const QEL_NurbsSurface3d_ptr far = lifted(3.0);
    const std::vector<QEL_Curve2d_ptr> curves = {line({0, 0}, {1, 0})};
    aim(curves, QEL_Surface3d_ptr(far), 0, {1});
    ASSERT_TRUE(op.run());
    const QEL_Surface3d_ptr byArcLength = op.getResult();
    EXPECT_NEAR(byArcLength->getPointAt(0.5, 0.0).Z() - surface->getPointAt(0.5, 0.0).Z(), 3.0, 0.3);
    for (int type : {0, 7}) {
        SCOPED_TRACE(type);
        aim(curves, QEL_Surface3d_ptr(far), 0, {type});
        ASSERT_TRUE(op.run());
        EXPECT_LT(surfaceGap(byArcLength, op.getResult()), 1e-12);
    }
    // Within reach the projection stands and finds the lifted copy's own parameters.
    const QEL_NurbsSurface3d_ptr near = lifted(0.2);
    aim(curves, QEL_Surface3d_ptr(near), 0, {0});
    ASSERT_TRUE(op.run());
    const QEL_Surface3d_ptr projected = op.getResult();
    aim(curves, QEL_Surface3d_ptr(near), 0);
    ASSERT_TRUE(op.run());
    EXPECT_LT(surfaceGap(projected, op.getResult()), 1e-6);
}

// The fill-in's search against a plain scan: border-heavy samples with repeated points (ties
// must go to the first), queries inside, on and outside their box.
TEST(FaceAlignNearestSample, AgreesWithAPlainScan)
{
    std::vector<QEL_2dPoint> samples;
    for (int k = 0; k <= 40; ++k) {
        const double t = k / 40.0;
        samples.push_back(QEL_2dPoint(t, 0.0));
        samples.push_back(QEL_2dPoint(1.0, t));
        samples.push_back(QEL_2dPoint(0.5 * t, 0.5 * t));
        if (k % 5 == 0)
            samples.push_back(QEL_2dPoint(t, 0.0));
    }
    const qel_detail::NearestSampleSearch search(samples);
    for (int i = -3; i <= 23; ++i)
        for (int j = -3; j <= 23; ++j) {
            const QEL_2dPoint q(i / 20.0, j / 20.0);
            size_t best = 0;
            for (size_t k = 1; k < samples.size(); ++k)
                if (samples[k].DistSqr(q) < samples[best].DistSqr(q))
                    best = k;
            double sqr = 0.0;
            ASSERT_EQ(search.nearest(q, sqr), best) << i << " " << j;
            EXPECT_EQ(sqr, samples[best].DistSqr(q));
        }
    const std::vector<QEL_2dPoint> none;
    double sqr = 0.0;
    EXPECT_EQ(qel_detail::NearestSampleSearch(none).nearest(QEL_2dPoint(0, 0), sqr), static_cast<size_t>(-1));
}

// A face trimmed in u at knots of its surface, aligned to a lifted copy: inside the box the
// surface moves; the result takes the surface's knots again and its rows beyond the box (before
// the first and after the last trim knot) are the surface's own.
TEST(FaceAlignTrimmed, RowsOutsideTheBoxAreRestored)
{
    QEL_ListOfDouble k;
    for (double x : {0.0, 0.1, 0.25, 0.25, 0.25, 0.5, 0.75, 0.75, 0.75, 0.9, 1.0})
        k.Append(x);
    const QEL_NurbsSurface3d_ptr surface =
        wavySurface(QEL_KnotVector(3, k, false), QEL_KnotVector(3, 4, QEL_Interval::Unit, true));
    MatrixOfQEL_3dPoint lifted, original;
    surface->getControlPoints(original);
    lifted = original;
    for (size_t m = 0; m < lifted.size(); ++m)
        lifted[m] = lifted[m] + QEL_3dVector(0, 0, 0.5);
    QEL_NurbsSurface3d_ptr target;
    target.Create(new QEL_NurbsSurface3d(surface->getKnotVector(QEL_PARAM_U), surface->getKnotVector(QEL_PARAM_V),
                                         &lifted, nullptr));
    const std::vector<QEL_2dPoint> corners = {{0.25, 0}, {0.75, 0}, {0.75, 1}, {0.25, 1}};
    ListOfQEL_Curve2d_ptr curves;
    ListOfQEL_Strip_ptr strips;
    for (size_t c = 0; c < 4; ++c) {
        curves.Append(line(corners[c], corners[(c + 1) % 4]));
        strips.Append(germ(QEL_Surface3d_ptr(target), curves.End(), 0));
    }
    QEL_Face_ptr face;
    face.Create(new QEL_Face(QEL_Surface3d_ptr(surface)));
    ASSERT_TRUE(face->setLoop(0, curves, false));
    QEL_FaceAlignOperator op;
    op.setInputFace(face);
    op.setInputStrips(curves, strips, QEL_ListOfBool(), QEL_ListOfInt());
    ASSERT_TRUE(op.run());
    const QEL_NurbsSurface3d_ptr result(op.getResult());
    ASSERT_TRUE(result.IsValid());
    EXPECT_EQ(result->getKnotVector(QEL_PARAM_U), surface->getKnotVector(QEL_PARAM_U));
    MatrixOfQEL_3dPoint net;
    result->getControlPoints(net);
    ASSERT_EQ(net.rowCount(), original.rowCount());
    const size_t last = net.rowCount() - 1;
    for (size_t c = 0; c < net.columnCount(); ++c) {
        EXPECT_EQ(net(0, c), original(0, c));
        EXPECT_EQ(net(last, c), original(last, c));
    }
    // A least-squares pull against the fill-in: most of the way, never beyond.
    const double moved = result->getPointAt(0.5, 0.0).Z() - surface->getPointAt(0.5, 0.0).Z();
    EXPECT_GT(moved, 0.25);
    EXPECT_LT(moved, 0.5 + 1e-9);
    EXPECT_TRUE(surface->getKnotVector(QEL_PARAM_U) == QEL_KnotVector(3, k, false));
}

} // namespace
