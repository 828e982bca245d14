// Parameter images, projections and section curves of surface points; their average; and the
// continuity measures between curve and surface points.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qel/geometry/Deviation.h"
#include "qel/geometry/Surface3dPoint.h"
#include "support/AnalyticSurfaces.h"

namespace {

using qel_test::evaluationArray;

constexpr double PI = 3.141592653589793;

QEL_3dVector V(double x, double y, double z) { return QEL_3dVector(x, y, z); }

template <class S>
QEL_Surface3dPoint recordOf(S const& surface, double u, double v, std::size_t depth = 4,
                            QEL_LimitSide su = QEL_LIMIT_FROM_BELOW, QEL_LimitSide sv = QEL_LIMIT_FROM_BELOW)
{
    const std::vector<double> data = evaluationArray(surface, u, v, depth);
    return QEL_Surface3dPoint(depth, data.data(), su, sv);
}

template <class S>
QEL_3dVector pointOf(S const& surface, double u, double v)
{
    double p[3];
    surface(0, 0, u, v, p);
    return QEL_3dVector(p);
}

void expectNear(const QEL_3dVector& a, const QEL_3dVector& b, double tol)
{
    EXPECT_NEAR(a.X(), b.X(), tol);
    EXPECT_NEAR(a.Y(), b.Y(), tol);
    EXPECT_NEAR(a.Z(), b.Z(), tol);
}
void expectNear(const QEL_2dVector& a, const QEL_2dVector& b, double tol)
{
    EXPECT_NEAR(a.X(), b.X(), tol);
    EXPECT_NEAR(a.Y(), b.Y(), tol);
}

// A polynomial surface given by its partials at the origin; zero above the ones given.
struct Polynomial {
    std::vector<std::pair<std::pair<std::size_t, std::size_t>, QEL_3dVector>> terms;
    void operator()(std::size_t i, std::size_t j, double u, double v, double* p) const
    {
        QEL_3dVector sum = QEL_3dVector::Zero;
        for (const auto& t : terms) {
            const std::size_t a = t.first.first, b = t.first.second;
            if (a < i || b < j)
                continue;
            sum += (std::pow(u, double(a - i)) / std::tgamma(double(a - i + 1)) * std::pow(v, double(b - j)) /
                    std::tgamma(double(b - j + 1))) *
                   t.second;
        }
        for (int c = 0; c < 3; ++c)
            p[c] = sum[c];
    }
};

// ---------------------------------------------------------------- images of vectors

TEST(SurfacePointImage, VectorsAtRegularAndEmptyRecords)
{
    const QEL_Surface3dPoint plane(QEL_3dPoint::Origin, V(2, 0, 0), V(0, 1, 0));
    expectNear(plane.getImage(V(2, 3, 5)), QEL_2dVector(1, 3), 1e-15);
    EXPECT_EQ(QEL_Surface3dPoint(QEL_3dPoint::Origin).getImage(V(1, 0, 0)), QEL_2dVector::Unset);
    EXPECT_EQ(QEL_Surface3dPoint().getImage(V(1, 0, 0)), QEL_2dVector::Unset);
    const QEL_3dVector z = QEL_3dVector::Zero;
    const QEL_Surface3dPoint flat(QEL_3dPoint::Origin, z, z, z, z, z, z, z, z, z);
    EXPECT_EQ(flat.getImage(V(1, 2, 3)), QEL_2dVector::Zero);

    // On a skewed torus chart the image's tangent is the given tangent vector.
    const qel_test::SkewedTorus torus{3.0, 1.0, 0.4};
    const QEL_Surface3dPoint r = recordOf(torus, 0.7, 0.2);
    const QEL_3dVector t = r.getTangent(QEL_2dVector(0.3, -1.2));
    expectNear(r.getImage(t), QEL_2dVector(0.3, -1.2), 1e-13);
    // The normal component is dropped.
    expectNear(r.getImage(t + 5.0 * r.getNormal()), QEL_2dVector(0.3, -1.2), 1e-12);
}

TEST(SurfacePointImage, PoleWithASecondOrderModel)
{
    // Su = 0, Sv = (0, 1, 0), Suu = (1, 0, 0): S(w) = (w0^2 / 2, w1, 0), exact.
    const Polynomial s{{{{0, 1}, V(0, 1, 0)}, {{2, 0}, V(1, 0, 0)}}};
    const QEL_Surface3dPoint above = recordOf(s, 0, 0, 4, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_BELOW);
    const QEL_Surface3dPoint below = recordOf(s, 0, 0, 4, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    expectNear(above.getImage(V(0.02, 0.3, 0)), QEL_2dVector(0.2, 0.3), 1e-15);
    expectNear(below.getImage(V(0.02, 0.3, 0)), QEL_2dVector(-0.2, 0.3), 1e-15);
    expectNear(above.getImage(V(-0.02, 0.3, 0)), QEL_2dVector(0.0, 0.3), 1e-15);
    // Round trip through the surface itself.
    for (const QEL_2dVector w : {QEL_2dVector(0.4, -0.1), QEL_2dVector(1e-3, 2.0)}) {
        const QEL_2dVector image = above.getImage(pointOf(s, w.X(), w.Y()));
        expectNear(image, w, 1e-14);
    }
}

// At a pole where Suv carries the tangent plane the image solves a cubic model. The model is
// exact for these polynomial surfaces, so a round trip S(w) -> w is exact; it fails with the
// other sign of the polynomial's linear term.
TEST(SurfacePointImage, PolesWithAMixedModelRoundTrip)
{
    const double alpha = 0.5, beta = 0.3;
    // Su = 0: S = (w0 w1 (1 + alpha w0), w1 (1 + beta w0^2), 0).
    const Polynomial mirrored{{{{0, 1}, V(0, 1, 0)},
                               {{1, 1}, V(1, 0, 0)},
                               {{2, 1}, V(2 * alpha, 2 * beta, 0)}}};
    // Sv = 0: S = (w0 (1 + beta w1^2), w0 w1 (1 + alpha w1), 0).
    const Polynomial direct{{{{1, 0}, V(1, 0, 0)},
                             {{1, 1}, V(0, 1, 0)},
                             {{1, 2}, V(2 * beta, 2 * alpha, 0)}}};
    const QEL_2dVector steps[] = {QEL_2dVector(0.2, 0.1), QEL_2dVector(0.05, 0.3), QEL_2dVector(0.3, 0.02)};
    for (const QEL_2dVector& w : steps) {
        const QEL_Surface3dPoint m = recordOf(mirrored, 0, 0, 4, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_ABOVE);
        expectNear(m.getImage(pointOf(mirrored, w.X(), w.Y())), w, 1e-12);
        const QEL_Surface3dPoint d = recordOf(direct, 0, 0, 4, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_ABOVE);
        expectNear(d.getImage(pointOf(direct, w.X(), w.Y())), w, 1e-12);
    }
}

// Where both first partials vanish, or are parallel, the image solves a quadratic model. The
// models are exact for these polynomial surfaces: the image maps onto the given vector.
TEST(SurfacePointImage, ParallelAndVanishingFirstPartials)
{
    struct Case {
        Polynomial surface;
        QEL_LimitSide sideU, sideV;
        QEL_2dVector step;
    };
    const Polynomial parallel{{{{1, 0}, V(1, 0, 0)}, {{0, 1}, V(-2, 0, 0)}, {{1, 1}, V(0, 1, 0)}}};
    const Polynomial vanishing{{{{2, 0}, V(1, 0, 0)}, {{1, 1}, V(0.2, 0.3, 0)}, {{0, 2}, V(0, 1, 0)}}};
    const Polynomial vanishingUncoupled{{{{2, 0}, V(1, 0, 0)}, {{0, 2}, V(0, 1, 0)}}};
    const Polynomial vanishingHalfCoupled{{{{2, 0}, V(1, 0, 0)}, {{1, 1}, V(0, 0.3, 0)}, {{0, 2}, V(0, 1, 0)}}};
    // Higher orders where one first partial vanishes: (w0, w1^3), (w0, w0 w1^2) and mirrored.
    const Polynomial cubicInV{{{{1, 0}, V(1, 0, 0)}, {{0, 3}, V(0, 6, 0)}}};
    const Polynomial mixedInV{{{{1, 0}, V(1, 0, 0)}, {{1, 2}, V(0, 2, 0)}}};
    const Polynomial cubicInU{{{{0, 1}, V(0, 1, 0)}, {{3, 0}, V(6, 0, 0)}}};
    const Polynomial mixedInU{{{{0, 1}, V(0, 1, 0)}, {{2, 1}, V(2, 0, 0)}}};
    const Case cases[] = {
        {parallel, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_ABOVE, QEL_2dVector(0.3, 0.2)},
        {parallel, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW, QEL_2dVector(-0.3, -0.2)},
        {vanishing, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_ABOVE, QEL_2dVector(0.3, 0.2)},
        {vanishing, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_BELOW, QEL_2dVector(0.3, -0.05)},
        {vanishingUncoupled, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE, QEL_2dVector(-0.3, 0.2)},
        {vanishingHalfCoupled, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_ABOVE, QEL_2dVector(0.3, 0.2)},
        {cubicInV, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_BELOW, QEL_2dVector(0.3, -0.2)},
        {mixedInV, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_BELOW, QEL_2dVector(0.3, -0.2)},
        {cubicInU, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_ABOVE, QEL_2dVector(0.4, 0.2)},
        {mixedInU, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE, QEL_2dVector(-0.3, 0.2)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "step " << k.step.X() << ", " << k.step.Y());
        const QEL_Surface3dPoint r = recordOf(k.surface, 0, 0, 4, k.sideU, k.sideV);
        ASSERT_NE(r.getNormal(), QEL_3dVector::Unset);
        const QEL_3dVector v = pointOf(k.surface, k.step.X(), k.step.Y());
        const QEL_2dVector w = r.getImage(v);
        expectNear(pointOf(k.surface, w.X(), w.Y()), v, 1e-12);
        // The step leaves the point to the sides it was approached from.
        EXPECT_GE(w.X() * (k.sideU == QEL_LIMIT_FROM_ABOVE ? 1.0 : -1.0), 0.0);
        EXPECT_GE(w.Y() * (k.sideV == QEL_LIMIT_FROM_ABOVE ? 1.0 : -1.0), 0.0);
    }
}

TEST(SurfacePointImage, SpherePoleRoundTripToLeadingOrder)
{
    // At the north pole of the sphere chart Su vanishes and Suv spans the tangent plane with Sv;
    // v is approached from below. A small step w from the pole maps close to the given vector.
    const qel_test::Sphere sphere{2.0};
    const double u0 = 0.3;
    const QEL_Surface3dPoint pole = recordOf(sphere, u0, PI / 2, 4, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_BELOW);
    expectNear(pole.getNormal(), V(0, 0, 1), 1e-15);
    for (const double eps : {1e-2, 1e-3}) {
        const QEL_3dVector x = eps * V(std::cos(u0 + 0.05), std::sin(u0 + 0.05), 0.0);
        const QEL_2dVector w = pole.getImage(x);
        EXPECT_LT(w.Y(), 0.0);
        const QEL_3dVector moved = pointOf(sphere, u0 + w.X(), PI / 2 + w.Y()) - pointOf(sphere, u0, PI / 2);
        // The tangential part is recovered; the sphere bends away by about eps^2 / (2 r).
        const QEL_3dVector tangential(moved.X(), moved.Y(), 0.0);
        EXPECT_LT((tangential - x).Length(), 1e-3 * eps);
        EXPECT_NEAR(moved.Z(), -eps * eps / 4.0, 1e-3 * eps * eps);
    }
}

TEST(SurfacePointImage, CurveAndSurfaceRecordsRoundTrip)
{
    const qel_test::SkewedTorus torus{3.0, 1.0, 0.4};
    const QEL_Surface3dPoint r = recordOf(torus, 0.7, 0.2);
    const QEL_Curve2dPoint c(QEL_2dPoint::Origin, QEL_2dVector(0.3, -1.2), QEL_2dVector(0.5, 0.1),
                             QEL_2dVector(-0.7, 0.2), QEL_2dVector(0.4, 0.9));
    const QEL_Curve2dPoint image = r.getImage(r.getCurvePoint(c));
    ASSERT_EQ(image.getDerivativeDepth(), 4);
    EXPECT_EQ(image.Position(), QEL_2dPoint::Origin);
    for (std::size_t k = 1; k <= 4; ++k)
        expectNear(image.Derivative(k), c.Derivative(k), 1e-11);
    // The curve point through the image is the curve point itself.
    const QEL_Curve3dPoint space = r.getCurvePoint(c);
    const QEL_Curve3dPoint again = r.getCurvePoint(space);
    for (std::size_t k = 1; k <= 4; ++k)
        expectNear(again.Derivative(k), space.Derivative(k), 1e-11);
    EXPECT_EQ(recordOf(torus, 0.7, 0.2, 2).getImage(space).getDerivativeDepth(), 2);
    EXPECT_EQ(r.getImage(QEL_Curve3dPoint()).getDerivativeDepth(), 0);

    // A record of the torus in another chart is the composition with the map between the charts.
    const QEL_Surface2dPoint phi(QEL_2dPoint(5, 5), QEL_2dVector(1.0, 0.2), QEL_2dVector(-0.3, 0.8),
                                 QEL_2dVector(0.1, 0.0), QEL_2dVector(0.0, 0.2), QEL_2dVector(-0.1, 0.1),
                                 QEL_2dVector(0.05, 0.0), QEL_2dVector(0.0, 0.1), QEL_2dVector(0.2, 0.0),
                                 QEL_2dVector(0.0, -0.1), QEL_2dVector(0.1, 0.1), QEL_2dVector(0.0, 0.3),
                                 QEL_2dVector(-0.2, 0.0), QEL_2dVector(0.0, 0.0), QEL_2dVector(0.3, -0.1));
    const QEL_Surface3dPoint other = r.getSurfacePoint(phi);
    const QEL_Surface2dPoint map = r.getImage(other);
    ASSERT_EQ(map.getDerivativeDepth(), 4);
    EXPECT_EQ(map.Position(), QEL_2dPoint::Origin);
    for (std::size_t k = 1; k <= 4; ++k)
        for (std::size_t j = 0; j <= k; ++j)
            expectNear(map.Derivative(k - j, j), phi.Derivative(k - j, j), 1e-10);
    const QEL_Surface3dPoint back = r.getSurfacePoint(other);
    for (std::size_t k = 1; k <= 4; ++k)
        for (std::size_t j = 0; j <= k; ++j)
            expectNear(back.Derivative(k - j, j), other.Derivative(k - j, j), 1e-10);
    EXPECT_EQ(r.getImage(QEL_Surface3dPoint()).getDerivativeDepth(), 0);
}

// ---------------------------------------------------------------- projections and sections

TEST(SurfacePointProjection, OrthogonalProjectionOfAnOffsetCurve)
{
    // A curve on the sphere of radius 3 about the origin has, on the sphere of radius 2, the foot
    // points at the same parameters.
    const qel_test::Sphere inner{2.0}, outer{3.0};
    const QEL_Curve2dPoint c(QEL_2dPoint::Origin, QEL_2dVector(0.4, 0.3), QEL_2dVector(-0.2, 0.5),
                             QEL_2dVector(0.3, 0.1), QEL_2dVector(0.2, 0.2));
    const QEL_Curve3dPoint curve = recordOf(outer, 0.5, 0.4).getCurvePoint(c);
    const QEL_Surface3dPoint r = recordOf(inner, 0.5, 0.4);
    const QEL_Curve2dPoint foot = r.getOrthogonalProjection(curve);
    ASSERT_EQ(foot.getDerivativeDepth(), 3);
    for (std::size_t k = 1; k <= 3; ++k)
        expectNear(foot.Derivative(k), c.Derivative(k), 1e-11);
    EXPECT_EQ(recordOf(inner, 0.5, 0.4, 1).getOrthogonalProjection(curve).getDerivativeDepth(), 0);
    EXPECT_EQ(recordOf(inner, 0.5, 0.4, 3).getOrthogonalProjection(curve).getDerivativeDepth(), 2);
    // At the centre of curvature the foot-point system is singular.
    QEL_Curve3dPoint centre = curve;
    centre.Position() = QEL_3dPoint::Origin;
    EXPECT_EQ(r.getOrthogonalProjection(centre).getDerivativeDepth(), 0);
}

TEST(SurfacePointProjection, ParallelProjectionAlongADirection)
{
    const Polynomial s{{{{1, 0}, V(1, 0, 0)}, {{0, 1}, V(0, 1, 0)}, {{2, 0}, V(0, 0, 2)}, {{1, 1}, V(0, 0, 1)}}};
    const QEL_Surface3dPoint r = recordOf(s, 0.3, -0.2);
    const QEL_3dVector d(0.3, 0.2, 1.0);
    const QEL_Curve2dPoint c(QEL_2dPoint::Origin, QEL_2dVector(0.4, 0.3), QEL_2dVector(-0.2, 0.5),
                             QEL_2dVector(0.3, 0.1), QEL_2dVector(0.2, 0.2));
    // C(t) = S(c(t)) + mu(t) d with mu = t + t^2 - t^3.
    const QEL_Curve3dPoint onSurface = r.getCurvePoint(c);
    const QEL_Curve3dPoint curve(onSurface.Position(), onSurface.Derivative(1) + d, onSurface.Derivative(2) + 2.0 * d,
                                 onSurface.Derivative(3) - 6.0 * d, onSurface.Derivative(4));
    const QEL_Curve2dPoint image = r.getParallelProjection(curve, d);
    ASSERT_EQ(image.getDerivativeDepth(), 3);
    for (std::size_t k = 1; k <= 3; ++k)
        expectNear(image.Derivative(k), c.Derivative(k), 1e-12);
    EXPECT_EQ(r.getParallelProjection(curve, r.getTangent(QEL_2dVector(1, 1))).getDerivativeDepth(), 0);
    EXPECT_EQ(r.getParallelProjection(curve, QEL_3dVector::Zero).getDerivativeDepth(), 0);
    EXPECT_EQ(r.getParallelProjection(curve, QEL_3dVector::Unset).getDerivativeDepth(), 0);
}

TEST(SurfacePointSection, NormalSectionsFollowEuler)
{
    // On a cylinder of radius r the normal section at angle theta to the rulings has curvature
    // sin^2(theta) / r.
    const double radius = 2.0;
    const qel_test::Cylinder cylinder{radius};
    const QEL_Surface3dPoint r = recordOf(cylinder, 0.4, 0.1);
    const QEL_3dVector axis(0, 0, 1), around = r.Derivative(1, 0) * (1.0 / radius);
    for (const double theta : {0.3, 0.9, 1.4}) {
        const QEL_3dVector tangent = std::cos(theta) * axis + std::sin(theta) * around;
        // The plane's normal is in the tangent plane, orthogonal to the section's tangent.
        const QEL_3dVector planeNormal = CrossProduct(tangent, r.getNormal());
        const QEL_Curve3dPoint section = r.getSectionCurvePoint(planeNormal);
        ASSERT_EQ(section.getDerivativeDepth(), 4);
        EXPECT_EQ(section.Position(), r.Position());
        EXPECT_NEAR(section.Derivative(1).Length(), 1.0, 1e-14);
        EXPECT_NEAR(section.Derivative(1) * planeNormal, 0.0, 1e-14);
        EXPECT_NEAR(section.Derivative(2) * planeNormal, 0.0, 1e-13);
        EXPECT_NEAR(section.Derivative(2) * section.Derivative(1), 0.0, 1e-13);
        EXPECT_NEAR(section.getCurvature(), std::sin(theta) * std::sin(theta) / radius, 1e-13);
    }
    EXPECT_EQ(r.getSectionCurvePoint(r.getNormal()).getDerivativeDepth(), 0);
    EXPECT_EQ(QEL_Surface3dPoint(QEL_3dPoint(1, 2, 3)).getSectionCurvePoint(axis).getDerivativeDepth(), 0);
    // The normal curvature of a space direction is that of its image.
    EXPECT_NEAR(r.getNormalCurvature(around), -1.0 / radius, 1e-14);
}

// ---------------------------------------------------------------- average

TEST(SurfacePointAverage, OneSurfaceInTwoChartsAveragesToItself)
{
    const qel_test::SkewedTorus torus{3.0, 1.0, 0.4};
    const QEL_Surface3dPoint a = recordOf(torus, 0.7, 0.2);
    const QEL_Surface2dPoint phi(QEL_2dPoint::Origin, QEL_2dVector(0.8, 0.3), QEL_2dVector(-0.2, 1.1),
                                 QEL_2dVector(0.1, 0.0), QEL_2dVector(0.0, 0.2), QEL_2dVector(-0.1, 0.1));
    const QEL_Surface3dPoint b = a.getSurfacePoint(phi);
    ASSERT_EQ(b.getDerivativeDepth(), 2);
    for (const double t : {0.0, 0.3, 1.0}) {
        const QEL_Surface3dPoint m = getAverageSurfacePoint(a, b, t, 1, QEL_PARAM_BOTH);
        ASSERT_EQ(m.getDerivativeDepth(), 2);
        for (std::size_t k = 1; k <= 2; ++k)
            for (std::size_t j = 0; j <= k; ++j)
                expectNear(m.Derivative(k - j, j), a.Derivative(k - j, j), 1e-11);
        const QEL_Surface3dPoint n = getAverageSurfacePoint(a, b, t, 2, QEL_PARAM_BOTH);
        for (std::size_t k = 1; k <= 2; ++k)
            for (std::size_t j = 0; j <= k; ++j)
                expectNear(n.Derivative(k - j, j), b.Derivative(k - j, j), 1e-11);
        // The common frame is orthonormal.
        const QEL_Surface3dPoint f = getAverageSurfacePoint(a, b, t, 0, QEL_PARAM_U);
        EXPECT_NEAR(f.Derivative(1, 0).Length(), 1.0, 1e-12);
        EXPECT_NEAR(f.Derivative(1, 0) * f.Derivative(0, 1), 0.0, 1e-12);
        expectNear(f.getNormal(), a.getNormal(), 1e-12);
    }
}

TEST(SurfacePointAverage, TurnsTheNormalsTogether)
{
    const double c = std::cos(170.0 * PI / 180.0), s = std::sin(170.0 * PI / 180.0);
    const QEL_Surface3dPoint a(QEL_3dPoint(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
    const QEL_Surface3dPoint b(QEL_3dPoint(2, 0, 0), V(1, 0, 0), V(0, c, s));
    const QEL_Surface3dPoint m = getAverageSurfacePoint(a, b, 0.5, 0, QEL_PARAM_BOTH);
    ASSERT_EQ(m.getDerivativeDepth(), 1);
    EXPECT_EQ(m.Position(), QEL_3dPoint(1, 0, 0));
    // 170 degrees are taken as -10: both turn 5 degrees towards each other.
    const QEL_3dVector expected(0, std::sin(5.0 * PI / 180.0), std::cos(5.0 * PI / 180.0));
    EXPECT_TRUE(m.getNormal().isParallel(expected, 1e-9)) << m.getNormal().X() << " " << m.getNormal().Y() << " "
                                                          << m.getNormal().Z();

    EXPECT_EQ(getAverageSurfacePoint(a, QEL_Surface3dPoint(), 0.5, 0, QEL_PARAM_BOTH).getDerivativeDepth(), -1);
    const QEL_Surface3dPoint positionOnly = getAverageSurfacePoint(a, QEL_Surface3dPoint(QEL_3dPoint(4, 0, 0)), 0.25, 0,
                                                                   QEL_PARAM_BOTH);
    EXPECT_EQ(positionOnly.getDerivativeDepth(), 0);
    EXPECT_EQ(positionOnly.Position(), QEL_3dPoint(1, 0, 0));
    const QEL_Surface3dPoint pinched(QEL_3dPoint(0, 0, 0), V(1, 0, 0), V(2, 0, 0));
    EXPECT_EQ(getAverageSurfacePoint(a, pinched, 0.5, 1, QEL_PARAM_U).getDerivativeDepth(), 0);
}

// ---------------------------------------------------------------- continuity measures

QEL_2dVector P2(double x, double y) { return QEL_2dVector(x, y); }

TEST(Deviation, CurveMeasuresOfSimplePairs)
{
    using namespace QEL_Deviation;
    const QEL_2dPoint o(0, 0);
    EXPECT_DOUBLE_EQ(G0(QEL_Curve2dPoint(o), QEL_Curve2dPoint(QEL_2dPoint(3, 4))), 5.0);
    EXPECT_EQ(G0(QEL_Curve2dPoint(), QEL_Curve2dPoint(o)), QEL_UNSET);
    EXPECT_EQ(G1(QEL_Curve2dPoint(o, P2(1, 0)), QEL_Curve2dPoint(o, P2(-1, 0))), 0.0);
    EXPECT_DOUBLE_EQ(G1(QEL_Curve2dPoint(o, P2(1, 0)), QEL_Curve2dPoint(o, P2(0, 1))), PI / 2);
    EXPECT_EQ(G1(QEL_Curve2dPoint(o, P2(1, 0)), QEL_Curve2dPoint(o, P2(std::cos(5e-6), std::sin(5e-6)))), 0.0);
    EXPECT_EQ(G1(QEL_Curve2dPoint(o, P2(1, 0)), QEL_Curve2dPoint(o)), QEL_UNSET);

    // Curvature vectors (0, 2) and (0, -2), (0, 2) and 0, 5e-5 and 0 at unit speed along x.
    const auto bent = [&](double k) { return QEL_Curve2dPoint(o, P2(1, 0), P2(0, k)); };
    EXPECT_EQ(G2(bent(2), bent(2)), 0.0);
    EXPECT_DOUBLE_EQ(G2(bent(2), bent(-2)), 1.0);
    EXPECT_DOUBLE_EQ(G2(bent(2), bent(0)), (2 - 0.0001) / (2 + 0.0001));
    EXPECT_EQ(G2(bent(5e-5), bent(0)), 0.0);
    // Arcs of radii 1 and 3 meeting with a common tangent.
    EXPECT_NEAR(G2(bent(1), bent(1.0 / 3.0)), (1 - 1.0 / 3) / (1 + 1.0 / 3), 1e-15);

    // Two straight lines: G3 folds the angle of their tangents, G4 is 0.
    const auto line = [&](double angle) {
        return QEL_Curve2dPoint(o, P2(std::cos(angle), std::sin(angle)), P2(0, 0), P2(0, 0), P2(0, 0));
    };
    EXPECT_NEAR(G3(line(0.0), line(0.4)), 0.4, 1e-15);
    EXPECT_NEAR(G3(line(0.0), line(PI - 0.4)), 0.4, 1e-14);
    EXPECT_EQ(G4(line(0.0), line(0.4)), 0.0);
    // A record of depth 3 is too shallow for G4.
    const QEL_Curve2dPoint three(o, P2(1, 0), P2(0, 1), P2(0, 0));
    EXPECT_EQ(G4(three, three), QEL_UNSET);
    EXPECT_EQ(G3(three, three), 0.0);
}

// A point of a space curve re-expressed in another parameter has the same geometry: every
// measure is 0. Disturbing the derivative of order k leaves the measures below k at 0.
TEST(Deviation, ReparametrisedCurvesJoinAndDisturbancesShowAtTheirOrder)
{
    using namespace QEL_Deviation;
    const QEL_Curve3dPoint c(QEL_3dPoint(1, 2, 3), V(1.0, 0.2, 0.1), V(0.1, 0.8, -0.3), V(0.3, -0.2, 0.5),
                             V(-0.4, 0.1, 0.2));
    QEL_Curve3dPoint r = c;
    r.applyTrafo(0.7, 0.3, -0.2, 0.4);
    using Measure = double (*)(const QEL_Curve3dPoint&, const QEL_Curve3dPoint&);
    const Measure measures[] = {&G0, &G1, &G2, &G3, &G4};
    for (std::size_t g = 0; g < 5; ++g)
        EXPECT_NEAR(measures[g](c, r), 0.0, 1e-10) << "G" << g;
    for (std::size_t k = 1; k <= 4; ++k) {
        QEL_Curve3dPoint disturbed = c;
        disturbed.Derivative(k) = c.Derivative(k) + V(0.0, 0.0, 0.5);
        for (std::size_t g = 0; g < k; ++g)
            EXPECT_NEAR(measures[g](disturbed, r), 0.0, 1e-10) << "G" << g << " with d" << k << " disturbed";
        EXPECT_GT(measures[k](disturbed, r), 1e-3) << "G" << k;
        EXPECT_EQ(measures[k](disturbed, r), measures[k](r, disturbed));
    }
    // Without a tangent the curvature cannot be formed: no measure above G0 is a number.
    const QEL_Curve3dPoint cusp(QEL_3dPoint(1, 2, 3), V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1));
    for (std::size_t g = 2; g < 5; ++g)
        EXPECT_EQ(measures[g](cusp, c), QEL_UNSET) << "G" << g;
}

TEST(Deviation, SurfaceMeasures)
{
    using namespace QEL_Deviation;
    const qel_test::SkewedTorus torus{3.0, 1.0, 0.4};
    const QEL_Surface3dPoint a = recordOf(torus, 0.7, 0.2);
    const QEL_Surface2dPoint phi(QEL_2dPoint::Origin, QEL_2dVector(0.8, 0.3), QEL_2dVector(-0.2, 1.1),
                                 QEL_2dVector(0.1, 0.0), QEL_2dVector(0.0, 0.2), QEL_2dVector(-0.1, 0.1),
                                 QEL_2dVector(0.05, 0.0), QEL_2dVector(0.0, 0.1), QEL_2dVector(0.2, 0.0),
                                 QEL_2dVector(0.0, -0.1), QEL_2dVector(0.1, 0.1), QEL_2dVector(0.0, 0.3),
                                 QEL_2dVector(-0.2, 0.0), QEL_2dVector(0.0, 0.0), QEL_2dVector(0.3, -0.1));
    const QEL_Surface3dPoint b = a.getSurfacePoint(phi);
    const QEL_3dVector d = a.Derivative(1, 0) + 0.3 * a.Derivative(0, 1);
    EXPECT_EQ(G0(a, b), 0.0);
    EXPECT_EQ(G1(a, b), 0.0);
    EXPECT_NEAR(G2(a, b, d), 0.0, 1e-12);
    EXPECT_NEAR(G3(a, b, d), 0.0, 1e-9);
    EXPECT_NEAR(G4(a, b, d), 0.0, 1e-9);

    // A sphere of radius 2 and its tangent plane at the north pole of a regular chart.
    const QEL_Surface3dPoint sphere(QEL_3dPoint(0, 0, 2), V(1, 0, 0), V(0, 1, 0), V(0, 0, -0.5), V(0, 0, 0),
                                    V(0, 0, -0.5));
    const QEL_Surface3dPoint plane(QEL_3dPoint(0, 0, 2), V(1, 0, 0), V(0, 1, 0), V(0, 0, 0), V(0, 0, 0), V(0, 0, 0));
    EXPECT_EQ(G1(sphere, plane), 0.0);
    EXPECT_NEAR(G2(sphere, plane, V(0, 1, 0)), (0.5 - 0.0001) / (0.5 + 0.0001), 1e-12);
    EXPECT_EQ(G2(sphere, QEL_Surface3dPoint(QEL_3dPoint::Origin, V(1, 0, 0), V(0, 1, 0)), V(0, 1, 0)), QEL_UNSET);
    EXPECT_EQ(G3(sphere, plane, V(0, 1, 0)), QEL_UNSET);
    EXPECT_EQ(G0(QEL_Surface3dPoint(), plane), QEL_UNSET);
}

} // namespace
