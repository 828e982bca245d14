/*
 * Checks an ellipsoid stored as a centre C and three axis vectors X, Y, Z, which may be skew, with
 * the points C + cos v (cos u X + sin u Y) + sin v Z. The helpers provide an independent measure:
 * one solves for the axis coordinates of a point, and others build random ellipsoids, frames and
 * exact sphere patches. The tests apply it to points, normals, principal axes, boxes,
 * transformations and NURBS patches. Invalid ellipsoids must refuse these operations and leave
 * their data and the output lists alone. The random tests use fixed seeds.
 */
#include "qel/surfaces/Ellipsoid.h"

#include "qel/foundation/MatrixOfDouble.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Plane.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

const double PI = 3.14159265358979323846;

// Points are compared by passing their difference together with the zero vector.
void expectNear(QEL_3dVector const& a, QEL_3dVector const& b, double tol)
{
    for (size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(a[c], b[c], tol) << "coordinate " << c;
}

// |A^-1 (p - C)| for the matrix A with columns X, Y, Z: 1 on the ellipsoid.
double implicitRadius(QEL_Ellipsoid const& e, QEL_3dPoint const& p)
{
    const QEL_3dVector &X = e.getXAxis(), &Y = e.getYAxis(), &Z = e.getZAxis();
    const QEL_3dVector d = p - e.getCenter();
    // Cramer's rule.
    const double det = TripleProduct(X, Y, Z);
    // s holds the coefficients in d = s0 X + s1 Y + s2 Z, so it also works for skew axes. For axes
    // of length 2, 3, 4 and d = (2, 0, 0), det is 24 and s = (1, 0, 0), of length 1. Coplanar axes
    // would divide by zero, so the ellipsoid must be valid.
    const QEL_3dVector s(TripleProduct(d, Y, Z) / det, TripleProduct(X, d, Z) / det, TripleProduct(X, Y, d) / det);
    return s.Length();
}

QEL_3dVector randomVector(std::mt19937_64& rng, double size)
{
    std::uniform_real_distribution<double> x(-size, size);
    return QEL_3dVector(x(rng), x(rng), x(rng));
}

// Axes of random lengths and directions, at least 0.3 rad from parallel.
QEL_Ellipsoid randomEllipsoid(std::mt19937_64& rng)
{
    // Draws again until the axes are far enough from coplanar. The triple product of unit vectors
    // is at most the sine of the angle between any two of them, so a value above 0.3 keeps each
    // pair over 0.304 rad from parallel. Its absolute value is tested, so left-handed axes come
    // out too.
    for (;;) {
        QEL_Ellipsoid e(QEL_3dPoint(0, 0, 0) + randomVector(rng, 10.0), randomVector(rng, 5.0), randomVector(rng, 3.0),
                        randomVector(rng, 2.0));
        if (std::fabs(TripleProduct(e.getXAxis().normalized(), e.getYAxis().normalized(), e.getZAxis().normalized())) >
                0.3 &&
            e.isValid())
            return e;
    }
}

QEL_3dVector randomUnit(std::mt19937_64& rng)
{
    // Three independent normal values have no preferred direction, so the normalised vector is
    // spread evenly over the sphere; values drawn from a cube would favour its corners.
    std::normal_distribution<double> g;
    return QEL_3dVector(g(rng), g(rng), g(rng)).normalize();
}

// A random right-handed orthonormal frame.
std::array<QEL_3dVector, 3> randomFrame(std::mt19937_64& rng)
{
    // b is perpendicular to a by construction, and the product of two perpendicular unit vectors
    // needs no normalising.
    const QEL_3dVector a = randomUnit(rng), b = CrossProduct(a, randomUnit(rng)).normalize();
    return {a, b, CrossProduct(a, b)};
}

// Eight rational biquadratic patches of the unit sphere about c: quarter meridians from a pole
// to the equator times quarter turns.
ListOfQEL_Surface3d_ptr spherePatches(QEL_3dPoint const& c)
{
    // The cosine of 45 degrees is the middle weight that makes a rational quadratic with end
    // weights 1 an exact quarter circle.
    const double h = std::sqrt(0.5);
    const QEL_KnotVector kv(2, QEL_Interval::Unit);
    ListOfQEL_Surface3d_ptr patches;
    for (int hemisphere : {-1, 1})
        for (int quarter = 0; quarter < 4; ++quarter) {
            // The meridian's control points as radius and height: the pole, the corner where the
            // two end tangents meet, and the equator. Radius 0 at the pole makes the first row of
            // the net fall together in one point.
            const double rho[3] = {0.0, 1.0, 1.0}, z[3] = {1.0 * hemisphere, 1.0 * hemisphere, 0.0},
                         wm[3] = {1.0, h, 1.0};
            const double a0 = quarter * PI / 2, a1 = a0 + PI / 2;
            // The middle entry is the sum of the other two, again the tangent corner: for quarter
            // 0 the three are (1, 0), (1, 1) and (0, 1).
            const QEL_3dVector turn[3] = {QEL_3dVector(std::cos(a0), std::sin(a0), 0),
                                          QEL_3dVector(std::cos(a0) - std::sin(a0), std::sin(a0) + std::cos(a0), 0),
                                          QEL_3dVector(std::cos(a1), std::sin(a1), 0)};
            const double wt[3] = {1.0, h, 1.0};
            MatrixOfQEL_3dPoint net(3, 3);
            QEL_MatrixOfDouble weights(3, 3);
            for (size_t i = 0; i < 3; ++i)
                for (size_t j = 0; j < 3; ++j) {
                    // The points are not multiplied by their weights; these go to the constructor
                    // in a separate matrix. For the inner control point the weight is h * h = 0.5.
                    net(i, j) = c + rho[i] * turn[j] + QEL_3dVector(0, 0, z[i]);
                    weights(i, j) = wm[i] * wt[j];
                }
            QEL_NurbsSurface3d_ptr patch;
            patch.Create(new QEL_NurbsSurface3d(kv, kv, &net, &weights));
            patches.Append(patch);
        }
    return patches;
}

// Every mapped patch lies on the ellipsoid.
void expectPatchesOn(QEL_Ellipsoid const& e, ListOfQEL_NurbsSurface3d_ptr const& patches, double tol)
{
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(patches.size(), 8u);
    for (size_t p = 0; p < patches.size(); ++p) {
        ASSERT_TRUE(patches[p].IsValid());
        EXPECT_TRUE(patches[p]->isRational());
        // 0.125 is exact in binary, so the loop reaches 1.0 itself and the borders of the patch
        // are sampled too.
        for (double u = 0.0; u <= 1.0; u += 0.125)
            for (double v = 0.0; v <= 1.0; v += 0.125)
                EXPECT_NEAR(implicitRadius(e, patches[p]->getPointAt(u, v)), 1.0, tol) << p << " " << u << " " << v;
    }
}

} // namespace

TEST(Ellipsoid, AxesTwoThreeFour)
{
    QEL_Ellipsoid e(QEL_3dPoint(0, 0, 0), QEL_3dVector(2, 0, 0), QEL_3dVector(0, 3, 0), QEL_3dVector(0, 0, 4));
    EXPECT_TRUE(e.isValid());
    EXPECT_STREQ(e.IsA(), "QEL_Ellipsoid");
    EXPECT_TRUE(e.IsAKindOf("QEL_Geometry3d"));
    expectNear(e.getPointAt(0, 0) - QEL_3dPoint(2, 0, 0), QEL_3dVector::Zero, 1e-15);
    expectNear(e.getPointAt(PI / 2, 0) - QEL_3dPoint(0, 3, 0), QEL_3dVector::Zero, 1e-15);
    expectNear(e.getPointAt(0, PI / 2) - QEL_3dPoint(0, 0, 4), QEL_3dVector::Zero, 1e-15);
    expectNear(e.getNormalAt(0, 0), QEL_3dVector(1, 0, 0), 1e-15);
    EXPECT_FALSE(e.isSphere());
    const QEL_Ellipsoid before(e);
    // The axes are orthogonal already, so normalize must leave them bit for bit as they are. It
    // does not sort them either: 2, 3, 4 stays in rising order.
    EXPECT_TRUE(e.normalize());
    EXPECT_EQ(e.getXAxis(), before.getXAxis());
    EXPECT_EQ(e.getYAxis(), before.getYAxis());
    EXPECT_EQ(e.getZAxis(), before.getZAxis());
    QEL_BoundingBox3d box;
    ASSERT_TRUE(e.getBoundingBox(box));
    EXPECT_EQ(box.getMinCorner(), QEL_3dPoint(-2, -3, -4));
    EXPECT_EQ(box.getMaxCorner(), QEL_3dPoint(2, 3, 4));

    // From a frame: a x, b y, c times the normal.
    const QEL_Plane plane(QEL_3dPoint(1, 2, 3), QEL_3dVector(0, 1, 0), QEL_3dVector(0, 0, 1));
    // The frame's normal is (0, 1, 0) x (0, 0, 1) = (1, 0, 0), which is why the third axis becomes
    // (4, 0, 0).
    const QEL_Ellipsoid framed(plane, 2.0, 3.0, 4.0);
    EXPECT_EQ(framed.getCenter(), QEL_3dPoint(1, 2, 3));
    expectNear(framed.getXAxis(), QEL_3dVector(0, 2, 0), 1e-15);
    expectNear(framed.getYAxis(), QEL_3dVector(0, 0, 3), 1e-15);
    expectNear(framed.getZAxis(), QEL_3dVector(4, 0, 0), 1e-15);

    QEL_Ellipsoid_ptr copy(e.clone());
    ASSERT_TRUE(copy.IsValid());
    EXPECT_EQ(copy->getZAxis(), e.getZAxis());
}

TEST(Ellipsoid, InvalidEllipsoidsRefuse)
{
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    const QEL_3dPoint c(1, 1, 1);
    const QEL_3dVector x(1, 0, 0), y(0, 2, 0), z(0, 0, 3);
    // The third case leans by 0.001 / 2 = 0.0005 rad from y. In the last one 1e160 is itself
    // finite, but its square, 1e320, exceeds the range of a double.
    const QEL_Ellipsoid cases[] = {
        QEL_Ellipsoid(),
        QEL_Ellipsoid(c, x, -2.0 * x, z),                             // parallel, opposite
        QEL_Ellipsoid(c, x, y, y + QEL_3dVector(0.001, 0, 0)),         // parallel within the angle
        QEL_Ellipsoid(c, x, y, QEL_3dVector(0, 0, 1e-4)),              // too short
        QEL_Ellipsoid(c, x, QEL_3dVector(nan, 1, 0), z),
        QEL_Ellipsoid(c, x, y, QEL_3dVector::Unset),
        QEL_Ellipsoid(QEL_3dPoint::Unset, x, y, z),
        QEL_Ellipsoid(QEL_3dPoint(inf, 0, 0), x, y, z),
        QEL_Ellipsoid(c, QEL_3dVector(1e160, 0, 0), y, z),             // squared length overflows
    };
    // Taken by value because transform and normalize work on the object itself; kept then serves
    // as the state to compare with.
    for (QEL_Ellipsoid e : cases) {
        EXPECT_FALSE(e.isValid());
        EXPECT_FALSE(e.isSphere());
        const QEL_Ellipsoid kept(e);
        EXPECT_FALSE(e.transform(QEL_Transformation3d(QEL_3dVector(1, 2, 3))));
        EXPECT_FALSE(e.normalize());
        // Compared byte by byte because some cases hold NaN, which is not equal to itself.
        EXPECT_TRUE(std::memcmp(&kept.getXAxis(), &e.getXAxis(), sizeof(QEL_3dVector)) == 0);
        EXPECT_TRUE(std::memcmp(&kept.getCenter(), &e.getCenter(), sizeof(QEL_3dPoint)) == 0);
        QEL_BoundingBox3d box;
        box.expandBy(QEL_3dPoint(0, 0, 0));
        EXPECT_FALSE(e.getBoundingBox(box));
        ListOfQEL_NurbsSurface3d_ptr out;
        // One null entry is put in beforehand. The size must still be 1 after both refusals, which
        // shows that a failed call neither appends to the list nor clears it.
        out.Append(QEL_NurbsSurface3d_ptr());
        EXPECT_FALSE(e.createNurbsSurfaces(out));
        EXPECT_FALSE(e.mapSpherePatches(spherePatches(e.getCenter()), out));
        EXPECT_EQ(out.size(), 1u);
        QEL_Transformation3d map(QEL_3dVector(1, 0, 0));
        EXPECT_FALSE(e.getSphereMapping(map));
    }
}

TEST(Ellipsoid, SphereTest)
{
    std::mt19937_64 rng(3);
    const auto [a, b, c] = randomFrame(rng);
    // Lengths that spread by 0.00009 about 2 still count as equal, while a spread of 0.0002 does
    // not. The random frame keeps the result from depending on the coordinate directions.
    const struct {
        double lx, ly, lz;
        bool sphere;
    } cases[] = {{1, 1, 1, true}, {2, 2.00005, 2.00009, true}, {2, 2, 2.0002, false}, {1, 2, 1, false}};
    for (auto const& k : cases)
        EXPECT_EQ(QEL_Ellipsoid(QEL_3dPoint(4, 5, 6), k.lx * a, k.ly * b, k.lz * c).isSphere(), k.sphere) << k.lz;
    // Orthogonal within the angle counts, beyond it not.
    EXPECT_TRUE(QEL_Ellipsoid(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 0, 0), QEL_3dVector(0.001, 1, 0),
                              QEL_3dVector(0, 0, 1))
                    .isSphere());
    // The second axis leans by 0.003 rad, but its length differs from 1 by just 4.5e-6, less than
    // the spread accepted above. The angle alone decides here.
    EXPECT_FALSE(QEL_Ellipsoid(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 0, 0), QEL_3dVector(0.003, 1, 0),
                               QEL_3dVector(0, 0, 1))
                     .isSphere());
}

TEST(Ellipsoid, NormalsFollowTheGradient)
{
    std::mt19937_64 rng(4);
    for (int t = 0; t < 20; ++t) {
        QEL_Ellipsoid e = randomEllipsoid(rng);
        // The gradient below is normalised without dividing by det, so its sign is right for a
        // positive det only. Turning Z round changes the handedness but not the set of points,
        // since the ellipsoid is symmetric about its centre.
        if (TripleProduct(e.getXAxis(), e.getYAxis(), e.getZAxis()) < 0)
            e.getZAxis().negate();
        for (double u : {0.3, 2.0, -1.2})
            for (double v : {-1.1, 0.0, 0.7}) {
                const QEL_3dPoint p = e.getPointAt(u, v);
                EXPECT_NEAR(implicitRadius(e, p), 1.0, 1e-12);
                // The gradient of |A^-1 (p - C)|^2 is 2 A^-T A^-1 (p - C): normal to X', Y' x Z' ...
                const QEL_3dVector &X = e.getXAxis(), &Y = e.getYAxis(), &Z = e.getZAxis();
                const double det = TripleProduct(X, Y, Z);
                const QEL_3dVector d = p - e.getCenter();
                const QEL_3dVector s(TripleProduct(d, Y, Z) / det, TripleProduct(X, d, Z) / det,
                                     TripleProduct(X, Y, d) / det);
                // The cross products, divided by det, are the columns of A^-T. The factors 2 and 1
                // / det are left out because they change the length and not the direction.
                const QEL_3dVector gradient =
                    (s[0] * CrossProduct(Y, Z) + s[1] * CrossProduct(Z, X) + s[2] * CrossProduct(X, Y)).normalize();
                expectNear(e.getNormalAt(u, v), gradient, 1e-10);
            }
    }
}

TEST(Ellipsoid, NormalizeFindsPrincipalAxes)
{
    std::mt19937_64 rng(5);
    std::vector<QEL_Ellipsoid> cases = {
        QEL_Ellipsoid(QEL_3dPoint(1, 2, 3), QEL_3dVector(1, 0, 0), QEL_3dVector(1, 1, 0), QEL_3dVector(0, 0, 1))};
    for (int t = 0; t < 30; ++t)
        cases.push_back(randomEllipsoid(rng));
    // Spheroids and a sphere given by skew axes: A = M Q, M symmetric with repeated eigenvalues.
    for (auto lengths : {std::array<double, 3>{3, 1, 1}, {2, 2, 1}, {1.5, 1.5, 1.5 + 1e-9}}) {
        const std::array<QEL_3dVector, 3> frame = randomFrame(rng);
        const QEL_3dVector &a = frame[0], &b = frame[1], &c = frame[2];
        // M stretches a vector by lengths[k] along the k-th frame direction. Equal or nearly equal
        // lengths, such as 1.5 and 1.5 + 1e-9, are the hard input for a search for principal axes.
        auto M = [&](QEL_3dVector const& s) {
            return lengths[0] * (a * s) * a + lengths[1] * (b * s) * b + lengths[2] * (c * s) * c;
        };
        cases.push_back(QEL_Ellipsoid(QEL_3dPoint(0, 0, 0), M(QEL_3dVector(1, 0, 0)), M(QEL_3dVector(0.6, 0.8, 0)),
                                      M(QEL_3dVector(0, 0.6, 0.8))));
    }
    for (QEL_Ellipsoid const& old : cases) {
        // Skew cases only: orthogonal ones stay as they are.
        QEL_Ellipsoid e(old);
        ASSERT_TRUE(e.normalize());
        const QEL_3dVector &X = e.getXAxis(), &Y = e.getYAxis(), &Z = e.getZAxis();
        // The scale of the dot products, so that 1e-13 is a relative bound for long and short axes
        // alike.
        const double size = X.Length() * Y.Length() + Y.Length() * Z.Length() + Z.Length() * X.Length();
        // Pairs within about 0.00175 rad of a right angle count as orthogonal. normalize leaves
        // such axes alone, so they need be neither exactly perpendicular nor sorted by length, and
        // the checks below do not apply.
        if (old.getXAxis().isOrthogonal(old.getYAxis(), 0.0017453292519943296) &&
            old.getYAxis().isOrthogonal(old.getZAxis(), 0.0017453292519943296) &&
            old.getZAxis().isOrthogonal(old.getXAxis(), 0.0017453292519943296))
            continue;
        EXPECT_NEAR(X * Y, 0.0, 1e-13 * size);
        EXPECT_NEAR(Y * Z, 0.0, 1e-13 * size);
        EXPECT_NEAR(Z * X, 0.0, 1e-13 * size);
        EXPECT_GE(X.Length(), Y.Length() * (1 - 1e-12));
        EXPECT_GE(Y.Length(), Z.Length() * (1 - 1e-12));
        EXPECT_EQ(e.getCenter(), old.getCenter());
        // Perpendicular axes alone would not do; points of the old ellipsoid must satisfy the
        // equation of the new one, so that the surface itself is unchanged.
        for (double u = -3.0; u < 3.2; u += 0.4)
            for (double v = -1.5; v < 1.6; v += 0.3)
                EXPECT_NEAR(implicitRadius(e, old.getPointAt(u, v)), 1.0, 1e-12);
    }
}

TEST(Ellipsoid, BoxBoundsTurnedEllipsoidsTightly)
{
    QEL_Ellipsoid turned(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 1, 0), QEL_3dVector(-1, 1, 0), QEL_3dVector(0, 0, 1));
    QEL_BoundingBox3d box;
    ASSERT_TRUE(turned.getBoundingBox(box));
    // The half width along a coordinate is the length of that row of the axis matrix: here the row
    // is (1, -1, 0), which gives sqrt 2. Adding up the absolute values would give 2, a box that is
    // too large.
    EXPECT_NEAR(box.getMaxCorner()[0], std::sqrt(2.0), 1e-15);
    EXPECT_TRUE(box.contains(turned.getPointAt(PI / 4, 0), false));

    std::mt19937_64 rng(6);
    std::uniform_real_distribution<double> angle(-PI, PI);
    for (int t = 0; t < 20; ++t) {
        const QEL_Ellipsoid e = randomEllipsoid(rng);
        ASSERT_TRUE(e.getBoundingBox(box));
        // Halving the second angle gives a v between -pi/2 and pi/2, the full range of latitudes.
        for (int s = 0; s < 2000; ++s)
            ASSERT_TRUE(box.contains(e.getPointAt(angle(rng), angle(rng) / 2), false));
        // The point that reaches face k: C + A s with s along row k of A.
        for (size_t k = 0; k < 3; ++k) {
            // Among unit vectors s, the one along row k makes the k-th coordinate of A s largest,
            // namely the length of the row. The point opposite, 2 C - far, reaches the lower face,
            // so the box is tight on both sides.
            const QEL_3dVector s =
                QEL_3dVector(e.getXAxis()[k], e.getYAxis()[k], e.getZAxis()[k]).normalize();
            const QEL_3dPoint far = e.getCenter() + s[0] * e.getXAxis() + s[1] * e.getYAxis() + s[2] * e.getZAxis();
            EXPECT_NEAR(far[k], box.getMaxCorner()[k], 1e-12);
            EXPECT_NEAR(2 * e.getCenter()[k] - far[k], box.getMinCorner()[k], 1e-12);
        }
    }
}

TEST(Ellipsoid, TransformMapsThePoints)
{
    std::mt19937_64 rng(7);
    QEL_Ellipsoid e = randomEllipsoid(rng);
    const QEL_Ellipsoid old(e);
    const QEL_Transformation3d trafo(QEL_3dPoint(1, -2, 0.5), QEL_3dVector(0.3, 1, -0.2), 1.1, 0.7, 2.0);
    // The mapped ellipsoid must give the mapped point at the same (u, v), which is stricter than
    // covering the same set of points.
    ASSERT_TRUE(e.transform(trafo));
    for (double u : {0.0, 1.0, 2.5})
        for (double v : {-0.5, 0.4}) {
            QEL_3dPoint p = old.getPointAt(u, v);
            trafo.applyTrafo(p);
            expectNear(e.getPointAt(u, v) - p, QEL_3dVector::Zero, 1e-12);
        }
}

TEST(Ellipsoid, NurbsPatchesLieOnTheEllipsoid)
{
    // Orthogonal axes of different lengths, turned out of the coordinate frame.
    const QEL_3dPoint c(1, -2, 0.5);
    // Y has length 3 and Z length 0.5, and Y * Z = -0.72 + 0.72 = 0, so the axes are exactly
    // orthogonal on paper.
    const QEL_3dVector X(2, 0, 0), Y(0, 1.8, 2.4), Z(0, -0.4, 0.3);
    const QEL_Ellipsoid e(c, X, Y, Z);
    ListOfQEL_NurbsSurface3d_ptr out;
    // The null entry must be gone afterwards: a successful call replaces what the list held, so
    // six patches remain and not seven.
    out.Append(QEL_NurbsSurface3d_ptr());
    ASSERT_TRUE(e.createNurbsSurfaces(out));
    ASSERT_EQ(out.size(), 6u);
    for (size_t k = 0; k < out.size(); ++k) {
        ASSERT_FALSE(out[k].IsNull());
        for (double u = 0; u <= 1.0; u += 0.125)
            for (double v = 0; v <= 1.0; v += 0.125) {
                const QEL_3dVector d = out[k]->getPointAt(u, v) - c;
                // Dividing the projection by the squared length gives the coordinate in units of
                // the axis. This shortcut needs orthogonal axes; skew ones need the full solution
                // in implicitRadius.
                const double x = d * X / X.LengthSqr(), y = d * Y / Y.LengthSqr(), z = d * Z / Z.LengthSqr();
                EXPECT_NEAR(x * x + y * y + z * z, 1.0, 1e-13) << k << " " << u << " " << v;
            }
    }
}

TEST(Ellipsoid, SpherePatchesMapOntoTheEllipsoid)
{
    const QEL_3dPoint c(3, -1, 2);
    // Orthonormal axes leave the patches as they are.
    const QEL_Ellipsoid unit(c, QEL_3dVector(1, 0, 0), QEL_3dVector(0, 1, 0), QEL_3dVector(0, 0, 1));
    const ListOfQEL_Surface3d_ptr sphere = spherePatches(c);
    ListOfQEL_NurbsSurface3d_ptr out;
    ASSERT_TRUE(unit.mapSpherePatches(sphere, out));
    expectPatchesOn(unit, out, 1e-14);
    for (size_t p = 0; p < out.size(); ++p) {
        const QEL_NurbsSurface3d_ptr original(sphere[p]);
        // The pointers differ while the surfaces are equal with tolerance 0, so the output holds
        // copies and later changes to it do not reach the input.
        EXPECT_NE(out[p].DataPtr(), original.DataPtr());
        EXPECT_TRUE(out[p]->isEqual(*original, 0.0));
    }

    // Axes only nearly orthogonal: scaling along them would miss the ellipsoid by about 6.
    const QEL_Ellipsoid nearly(c, QEL_3dVector(100, 0, 0), 50.0 * QEL_3dVector(std::sin(0.0015), std::cos(0.0015), 0),
                               QEL_3dVector(0, 0, 20));
    // The same list is passed again without being emptied; expectPatchesOn asks for exactly eight,
    // so the old entries must have been replaced.
    ASSERT_TRUE(nearly.mapSpherePatches(sphere, out));
    expectPatchesOn(nearly, out, 1e-9);

    std::mt19937_64 rng(8);
    for (int t = 0; t < 10; ++t) {
        QEL_Ellipsoid e = randomEllipsoid(rng);
        ASSERT_TRUE(e.mapSpherePatches(spherePatches(e.getCenter()), out));
        expectPatchesOn(e, out, 1e-9);
        QEL_Transformation3d map;
        ASSERT_TRUE(e.getSphereMapping(map));
        for (int s = 0; s < 50; ++s) {
            // The mapping expects points of the unit sphere about the ellipsoid's own centre, not
            // about the origin.
            QEL_3dPoint p = e.getCenter() + randomUnit(rng);
            map.applyTrafo(p);
            EXPECT_NEAR(implicitRadius(e, p), 1.0, 1e-12);
        }
    }

    // A list entry that is not a NURBS surface refuses the whole list.
    ListOfQEL_Surface3d_ptr broken = sphere;
    // The null entry comes last, after eight good patches, so the list below stays empty only if
    // nothing is handed out before the whole input has been accepted.
    broken.Append(QEL_Surface3d_ptr());
    out.RemoveAll(false);
    EXPECT_FALSE(nearly.mapSpherePatches(broken, out));
    EXPECT_EQ(out.size(), 0u);
}
