#include "qel/math/BoundingBox.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/detail/FaceBox.h"
#include "qel/utils/detail/FaceFoot.h"
#include "support/TestSurfaces.h"
#include "utils/DistFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using namespace dist_test;

double bumpOf(double x) { return 2 * x * (1 - x); }

// The biquadratic Bezier bump x = u, y = v, z = height (2u(1 - u) + 2v(1 - v)) over [0, 1]^2
// (top height at the centre); the centre weight w when not 1.
QEL_NurbsSurface3d_ptr bump(double height = 1.0, double w = 1.0)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(2, 3, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(2, 3, QEL_Interval(0, 1), true), w != 1.0));
    const double c[3] = {0, 1, 0};
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            s->setControlPoint(i, j, QEL_3dPoint(0.5 * double(i), 0.5 * double(j), height * (c[i] + c[j])));
    if (w != 1.0)
        s->setControlWeight(1, 1, w);
    return s;
}

void expectBox(QEL_BoundingBox3d const& box, QEL_3dPoint const& lo, QEL_3dPoint const& hi, double tol)
{
    ASSERT_FALSE(box.isEmpty());
    for (size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(box.getMinCorner()[c], lo[c], tol) << "coordinate " << c;
        EXPECT_NEAR(box.getMaxCorner()[c], hi[c], tol) << "coordinate " << c;
    }
}

// A closed-form surface that the sampling service samples (one span per direction).
class SampledSurface : public qel_test::TestSurface {
public:
    using TestSurface::TestSurface;
    QEL_KnotVector getFitKnotVector(QEL_ParamDirection dir) const override
    {
        return QEL_KnotVector(1, 2, getDomain(dir), true);
    }
};

// A closed-form surface x = u, y = v, z = f with f's partials given.
QEL_Surface3d_ptr graph(std::function<double(size_t, size_t, double, double)> f)
{
    QEL_Surface3d_ptr s;
    s.Create(new SampledSurface([f](size_t i, size_t j, double u, double v, double* out) {
        out[0] = i == 0 && j == 0 ? u : (i == 1 && j == 0 ? 1.0 : 0.0);
        out[1] = i == 0 && j == 0 ? v : (i == 0 && j == 1 ? 1.0 : 0.0);
        out[2] = f(i, j, u, v);
    }));
    return s;
}

TEST(ExactBoxes, CurvesOfEveryDimensionReachTheirTrueExtremes)
{
    QEL_BoundingBox3d box3;
    QEL_DistUtils::evalBoundingBox(QEL_Curve3d_ptr(unitCircle3d()), box3);
    expectBox(box3, QEL_3dPoint(-1, -1, 0), QEL_3dPoint(1, 1, 0), 1e-9);

    QEL_BoundingBox2d box2;
    QEL_DistUtils::evalBoundingBox(QEL_Curve2d_ptr(unitCircle2d()), box2);
    EXPECT_NEAR(box2.getMinCorner()[0], -1, 1e-9);
    EXPECT_NEAR(box2.getMinCorner()[1], -1, 1e-9);
    EXPECT_NEAR(box2.getMaxCorner()[0], 1, 1e-9);
    EXPECT_NEAR(box2.getMaxCorner()[1], 1, 1e-9);

    // The Bernstein quadratic 0, 1, 0.25: f = 2t(1 - t) + t^2 / 4 peaks at t = 4/7 with 4/7.
    QEL_NurbsCurve1d_ptr arch;
    arch.Create(new QEL_NurbsCurve1d(QEL_KnotVector(2, 3, QEL_Interval(0, 1), true), false));
    arch->setControlPoint(0, 0.0);
    arch->setControlPoint(1, 1.0);
    arch->setControlPoint(2, 0.25);
    QEL_Interval box1;
    QEL_DistUtils::evalBoundingBox(QEL_Curve1d_ptr(arch), box1);
    EXPECT_EQ(box1.getMin(), 0.0);
    EXPECT_NEAR(box1.getMax(), 4.0 / 7.0, 1e-12);

    // A segment along x keeps its ends (no search runs away from them) and its constant y, z.
    QEL_BoundingBox3d segment;
    QEL_DistUtils::evalBoundingBox(QEL_Curve3d_ptr(clamped3d(1, {QEL_3dPoint(0, 1, 2), QEL_3dPoint(3, 1, 2)})),
                                   segment);
    EXPECT_EQ(segment.getMinCorner(), QEL_3dPoint(0, 1, 2));
    EXPECT_EQ(segment.getMaxCorner(), QEL_3dPoint(3, 1, 2));

    // Invalid curves leave the box empty.
    QEL_DistUtils::evalBoundingBox(QEL_Curve3d_ptr(), segment);
    EXPECT_TRUE(segment.isEmpty());
    QEL_DistUtils::evalBoundingBox(QEL_Curve1d_ptr(), box1);
    EXPECT_FALSE(box1.isValid());
}

TEST(ExactBoxes, CurveExtremumSearchAndItsFailures)
{
    const QEL_Curve3d_ptr circle(unitCircle3d());
    const QEL_Interval domain = circle->getDomain();
    // Start near the top of the circle: the search settles on y = 1 where the tangent is along x.
    double t = QEL_UNSET;
    for (double s = domain.getMin(); s <= domain.getMax(); s += domain.getLength() / 64)
        if (circle->getPointAt(s)[1] > 0.99) {
            t = s;
            break;
        }
    ASSERT_NE(t, QEL_UNSET);
    QEL_Interval range = domain;
    double at = QEL_UNSET;
    EXPECT_NEAR(QEL_DistUtils::findExtremum(circle, t, range, 1e-12, 1, &at), 1.0, 1e-12);
    EXPECT_NEAR(circle->getPointAt(at)[1], 1.0, 1e-12);
    EXPECT_NEAR(circle->getTangentAt(at)[1], 0.0, 1e-6);

    // A start outside the range gets the G1 range around it, which the caller sees.
    const QEL_Curve3d_ptr cubic(hairpin());
    QEL_Interval narrow(0.1, 0.2);
    QEL_DistUtils::findExtremum(cubic, 0.5, narrow, 1e-9, 0, nullptr);
    EXPECT_TRUE(narrow.contains(0.5));

    struct Bad {
        QEL_Curve3d_ptr curve;
        double start;
        int c;
    } const bad[] = {{QEL_Curve3d_ptr(), 0.5, 0},
                     {circle, std::nan(""), 0},
                     {circle, QEL_UNSET, 0},
                     {circle, 0.5, 3},
                     {circle, 0.5, -1}};
    for (Bad const& b : bad) {
        QEL_Interval r = domain;
        at = 0.25;
        EXPECT_EQ(QEL_DistUtils::findExtremum(b.curve, b.start, r, 1e-9, b.c, &at), QEL_UNSET);
        EXPECT_EQ(at, QEL_UNSET);
    }
    QEL_Interval r2 = unitCircle2d()->getDomain();
    EXPECT_EQ(QEL_DistUtils::findExtremum(QEL_Curve2d_ptr(unitCircle2d()), 0.5, r2, 1e-9, 2, &at), QEL_UNSET);
}

TEST(ExactBoxes, SurfacesReachTheirTopsAndPoles)
{
    QEL_BoundingBox3d box;
    QEL_DistUtils::evalBoundingBox(QEL_Surface3d_ptr(bump()), box);
    expectBox(box, QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 1, 1), 1e-9);
    // The sphere's poles lie on the borders of its v domain.
    QEL_DistUtils::evalBoundingBox(sphere(), box);
    expectBox(box, QEL_3dPoint(-1, -1, -1), QEL_3dPoint(1, 1, 1), 1e-9);
    // A rational bump, checked against a dense scan through its centre.
    const QEL_Surface3d_ptr heavy(bump(1.0, 3.0));
    QEL_DistUtils::evalBoundingBox(heavy, box);
    double top = 0.0;
    for (int i = 0; i <= 400; ++i)
        top = std::max(top, heavy->getPointAt(0.5, i / 400.0)[2]);
    EXPECT_NEAR(box.getMaxCorner()[2], top, 1e-9);
    QEL_DistUtils::evalBoundingBox(QEL_Surface3d_ptr(), box);
    EXPECT_TRUE(box.isEmpty());
}

TEST(ExactBoxes, SurfaceSearchStepsOnlyWhereItsCurvatureAllows)
{
    // z = (u - 0.3)^2 / 2 + 1e-8 uv: the Hessian is singular within rounding, the mixed partial
    // is not, and z_vv is 0: the half step moves u alone and the search ends there (v settled).
    const QEL_Surface3d_ptr s = graph([](size_t i, size_t j, double u, double v) {
        if (i == 0 && j == 0)
            return 0.5 * (u - 0.3) * (u - 0.3) + 1e-8 * u * v;
        if (i == 1 && j == 0)
            return (u - 0.3) + 1e-8 * v;
        if (i == 0 && j == 1)
            return 1e-8 * u;
        if (i == 2 && j == 0)
            return 1.0;
        return i == 1 && j == 1 ? 1e-8 : 0.0;
    });
    QEL_Interval ur(0, 1), vr(0, 1);
    QEL_2dPoint uv;
    const double z = QEL_DistUtils::findExtremum(s, QEL_2dPoint(0.8, 0.6), ur, vr, 1e-12, 2, &uv);
    EXPECT_NEAR(uv[0], 0.8 - 0.5 * (0.5 + 0.6e-8), 1e-15);
    EXPECT_EQ(uv[1], 0.6);
    EXPECT_NEAR(z, 0.5 * (uv[0] - 0.3) * (uv[0] - 0.3) + 1e-8 * uv[0] * 0.6, 1e-15);

    // A plane z = u + v: every extreme of z lies at a corner and stays the sample's value.
    QEL_BoundingBox3d box;
    QEL_DistUtils::evalBoundingBox(graph([](size_t i, size_t j, double u, double v) {
                                       return i + j == 0 ? u + v : (i + j == 1 ? 1.0 : 0.0);
                                   }),
                                   box);
    expectBox(box, QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 1, 2), 0.0);

    QEL_Interval r0(0, 1), r1(0, 1);
    EXPECT_EQ(QEL_DistUtils::findExtremum(s, QEL_2dPoint(std::nan(""), 0.5), r0, r1, 1e-9, 2, &uv), QEL_UNSET);
    EXPECT_EQ(uv, QEL_2dPoint::Unset);
    EXPECT_EQ(QEL_DistUtils::findExtremum(s, QEL_2dPoint(0.5, 0.5), r0, r1, 1e-9, 3, &uv), QEL_UNSET);
}

// Every net point with finite coordinates lies in the box, also where others overflow, are not
// numbers or hold the unset value.
TEST(ExactBoxes, TheBoxHoldsEveryFiniteSample)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::function<double(double, double)> heights[] = {
        [](double u, double) { return u > 0.5 ? std::nan("") : u; },
        [](double u, double) { return u < 0.5 ? std::nan("") : u; },
        [inf](double u, double v) { return u + v > 1.2 ? inf : -u; },
        [](double u, double v) { return u == 0.0 && v == 0.0 ? QEL_UNSET : u * v; },
        [](double u, double v) { return 1.7e308 * (u - v); },
        [inf](double u, double) { return u < 0.1 ? -inf : 1e300 * u; },
    };
    std::vector<QEL_Surface3d_ptr> surfaces;
    for (auto const& h : heights)
        surfaces.push_back(graph([h](size_t i, size_t j, double u, double v) {
            if (i + j == 0)
                return h(u, v);
            const double e = 1e-7;
            return i == 1 && j == 0 ? (h(u + e, v) - h(u - e, v)) / (2 * e)
                                    : (i == 0 && j == 1 ? (h(u, v + e) - h(u, v - e)) / (2 * e) : 0.0);
        }));
    surfaces.push_back(QEL_Surface3d_ptr(bump(1e300, 1e-300)));
    surfaces.push_back(QEL_Surface3d_ptr(bump(1e300, 1e300)));
    for (size_t k = 0; k < surfaces.size(); ++k) {
        QEL_BoundingBox3d box;
        QEL_DistUtils::evalBoundingBox(surfaces[k], box);
        QEL_ListOfDouble u, v;
        MatrixOfQEL_3dPoint net;
        const size_t n = QEL_ConstructionUtils::MinSize;
        QEL_ConstructionUtils::getDiscretization(surfaces[k], u, v, net, nullptr, nullptr, n, n, 3, 3, 0, 0);
        size_t held = 0;
        for (size_t i = 0; i < net.rowCount(); ++i)
            for (size_t j = 0; j < net.columnCount(); ++j) {
                QEL_3dPoint const& p = net(i, j);
                bool finite = true;
                for (size_t c = 0; c < 3; ++c)
                    finite = finite && std::isfinite(p[c]) && p[c] != QEL_UNSET;
                if (!finite)
                    continue;
                ++held;
                EXPECT_TRUE(box.contains(p)) << "surface " << k << " sample " << i << ", " << j;
            }
        EXPECT_GT(held, 0u) << "surface " << k;
    }
}

// An axis-parallel rectangle of the parameter plane.
struct Rect {
    double u0, u1, v0, v1;
    bool within(QEL_2dPoint const& p, double tol) const
    {
        return p[0] >= u0 - tol && p[0] <= u1 + tol && p[1] >= v0 - tol && p[1] <= v1 + tol;
    }
    bool strictlyInside(QEL_2dPoint const& p, double tol) const
    {
        return p[0] > u0 + tol && p[0] < u1 - tol && p[1] > v0 + tol && p[1] < v1 - tol;
    }
};

// Faces on a surface trimmed by rectangles: the first of each face its outer loop, the others
// holes.
class RectFaces : public qel_detail::FaceReader {
public:
    QEL_Surface3d_ptr surface;
    std::vector<std::vector<Rect>> faces;
    bool trivial = false;
    bool valid = true;
    size_t lostLoop = static_cast<size_t>(-1);

    bool isValid() const override { return valid; }
    bool isTrivial() const override { return trivial; }
    QEL_Surface3d_ptr getSurface() const override { return surface; }
    bool getBoundingBox(QEL_BoundingBox2d& box) const override
    {
        box.reset();
        for (auto const& f : faces) {
            box.expandBy(QEL_2dPoint(f[0].u0, f[0].v0));
            box.expandBy(QEL_2dPoint(f[0].u1, f[0].v1));
        }
        return !faces.empty();
    }
    size_t getFaceCount() const override { return faces.size(); }
    size_t getLoopCount(size_t face) const override { return faces[face].size(); }
    QEL_SurfaceCurve_ptr getLoopCurve(size_t face, size_t loop) const override
    {
        if (face == lostLoop)
            return QEL_SurfaceCurve_ptr();
        Rect const& r = faces[face][loop];
        ListOfQEL_2dPoint corners;
        for (QEL_2dPoint const& p : {QEL_2dPoint(r.u0, r.v0), QEL_2dPoint(r.u1, r.v0), QEL_2dPoint(r.u1, r.v1),
                                     QEL_2dPoint(r.u0, r.v1), QEL_2dPoint(r.u0, r.v0)})
            corners.Append(p);
        QEL_Curve2d_ptr polygon;
        polygon.Create(new QEL_NurbsCurve2d(QEL_KnotVector(1, 5, QEL_Interval(0, 4), true), &corners, nullptr));
        QEL_SurfaceCurve_ptr curve;
        curve.Create(new QEL_CurveOnSurface3d(polygon, surface, QEL_2dVector::Unset, false));
        return curve;
    }
    size_t getExcludingLoopIndex(size_t face, QEL_2dPoint const& uv, bool& onLoop, double tol) const override
    {
        std::vector<Rect> const& loops = faces[face];
        onLoop = loops[0].within(uv, tol) && !loops[0].strictlyInside(uv, tol);
        if (!loops[0].strictlyInside(uv, tol))
            return 0;
        for (size_t k = 1; k < loops.size(); ++k)
            if (loops[k].within(uv, tol)) {
                onLoop = !loops[k].strictlyInside(uv, tol);
                return k;
            }
        return qel_detail::FaceFoot::INSIDE;
    }
};

TEST(ExactBoxes, FacesCountTheirTrimmedRegionOnly)
{
    RectFaces faces;
    faces.surface = bump();
    QEL_BoundingBox3d box;
    // The top lies outside the trim: the box stops at the highest point inside, the corner
    // (0.4, 0.4) of the loop.
    faces.faces = {{Rect{0, 0.4, 0, 0.4}}};
    qel_detail::evalFaceBox(faces, box);
    expectBox(box, QEL_3dPoint(0, 0, 0), QEL_3dPoint(0.4, 0.4, 2 * bumpOf(0.4)), 1e-9);
    // A hole around the top: inner loops add nothing and the top inside the hole is dropped; the
    // highest points left lie on the hole's border.
    faces.faces = {{Rect{0, 1, 0, 1}, Rect{0.3, 0.7, 0.3, 0.7}}};
    qel_detail::evalFaceBox(faces, box);
    EXPECT_NEAR(box.getMaxCorner()[2], bumpOf(0.5) + bumpOf(0.3), 1e-9);
    // Two faces of a set: the union of their trimmed regions.
    faces.faces = {{Rect{0, 0.4, 0, 0.4}}, {Rect{0.6, 1, 0, 0.4}}};
    qel_detail::evalFaceBox(faces, box);
    expectBox(box, QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0.4, 2 * bumpOf(0.4)), 1e-9);
    // A face whose outer loop gives no box adds nothing through it (no minus-unset corner).
    faces.lostLoop = 1;
    qel_detail::evalFaceBox(faces, box);
    EXPECT_GT(box.getMinCorner()[0], -1e-9);
    EXPECT_LT(box.getMaxCorner()[2], 2 * bumpOf(0.4) + 1e-9);
    faces.lostLoop = static_cast<size_t>(-1);
    // A trivial face is its surface.
    faces.trivial = true;
    qel_detail::evalFaceBox(faces, box);
    expectBox(box, QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 1, 1), 1e-9);
    faces.trivial = false;
    faces.valid = false;
    qel_detail::evalFaceBox(faces, box);
    EXPECT_TRUE(box.isEmpty());
}

TEST(ExactBoxes, AFaceOnANurbsPlaneTakesItsOuterLoopsBox)
{
    // A bump 1e-4 high is flat within 0.001: the box is the loop's, whose highest point
    // (0.5, 0.25) lies below the surface's 1e-4 at the centre.
    RectFaces faces;
    faces.surface = bump(5e-5);
    faces.faces = {{Rect{0.25, 0.75, 0.25, 0.75}}};
    QEL_BoundingBox3d box;
    qel_detail::evalFaceBox(faces, box);
    expectBox(box, QEL_3dPoint(0.25, 0.25, 5e-5 * 2 * bumpOf(0.25)),
              QEL_3dPoint(0.75, 0.75, 5e-5 * (bumpOf(0.5) + bumpOf(0.25))), 1e-12);
    // The same surface as a closed form (not NURBS) goes through the sampling and finds the centre.
    faces.surface = graph([](size_t i, size_t j, double u, double v) {
        const double a = 5e-5;
        if (i + j == 0)
            return a * (bumpOf(u) + bumpOf(v));
        if (i == 1 && j == 0)
            return a * 2 * (1 - 2 * u);
        if (i == 0 && j == 1)
            return a * 2 * (1 - 2 * v);
        return i == 2 && j == 0 ? -4 * a : (i == 0 && j == 2 ? -4 * a : 0.0);
    });
    qel_detail::evalFaceBox(faces, box);
    EXPECT_NEAR(box.getMaxCorner()[2], 5e-5 * 2 * bumpOf(0.5), 1e-12);
}

} // namespace
