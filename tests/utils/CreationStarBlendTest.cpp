/*
 * Checks the star blend, which fills the hole inside a closed chain of n strips with n surfaces,
 * called sectors here. The fixtures build strips around a regular polygon, and star() passes them
 * with an Options record to the library. Sector i has the centre at (0, 0), the second half of
 * strip i along u = 1 and the first half of strip i + 1 along v = 1; its other two borders are
 * spokes shared with the neighbouring sectors. The tests sample these borders or compare degrees
 * and control nets.
 */
#include "qel/foundation/PointNets.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfacecurves/CylinderStrip.h"
#include "qel/utils/CreationUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;

QEL_NurbsCurve3d_ptr bezier(std::vector<QEL_3dPoint> const& points)
{
    ListOfQEL_3dPoint list;
    for (auto const& p : points)
        list.Append(p);
    QEL_NurbsCurve3d_ptr curve;
    curve.Create(new QEL_NurbsCurve3d(QEL_KnotVector(points.size() - 1, QEL_Interval::Unit), &list, nullptr));
    return curve;
}

// The graph of z = f(x, y) for a quadratic f, over an affine map of (u, v): one biquadratic
// Bezier patch (control points from the values at u, v in {0, 1/2, 1}).
struct Quadratic {
    // There is no constant term, so such a graph passes through the origin, and the default values
    // give the plane z = 0.
    double xx = 0, xy = 0, yy = 0, x = 0;
    QEL_3dPoint at(double px, double py) const
    {
        return QEL_3dPoint(px, py, xx * px * px + xy * px * py + yy * py * py + x * px);
    }
};

// Samples f at nine points O + u U + v V and turns the samples into control points, first in u and
// then in v. This is exact, since f over an affine map has degree at most 2 in u and in v. The z
// of O, U and V does not count: at() computes it anew.
QEL_NurbsSurface3d_ptr graphPatch(Quadratic const& f, QEL_3dPoint const& O, QEL_3dVector const& U,
                                  QEL_3dVector const& V)
{
    QEL_3dPoint P[3][3];
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            const QEL_3dPoint q = O + (0.5 * a) * U + (0.5 * b) * V;
            P[a][b] = f.at(q.x, q.y);
        }
    // Inverse of the Bernstein values at 0, 1/2, 1 in each direction.
    auto inner = [](QEL_3dPoint const& p0, QEL_3dPoint const& pm, QEL_3dPoint const& p1) {
        // Sums to 2 pm - p0/2 - p1/2, the middle control point of the parabola through the
        // samples. For t * t the samples 0, 1/4, 1 give 1/2 - 0 - 1/2 = 0.
        return pm + (pm - p0) + (pm - p1) + 0.5 * ((p0 - pm) + (p1 - pm));
    };
    QEL_3dPoint R[3][3];
    for (int b = 0; b < 3; ++b) {
        R[0][b] = P[0][b];
        R[1][b] = inner(P[0][b], P[1][b], P[2][b]);
        R[2][b] = P[2][b];
    }
    MatrixOfQEL_3dPoint net(3, 3);
    for (int a = 0; a < 3; ++a) {
        net(a, 0) = R[a][0];
        net(a, 1) = inner(R[a][0], R[a][1], R[a][2]);
        net(a, 2) = R[a][2];
    }
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(2, QEL_Interval::Unit), QEL_KnotVector(2, QEL_Interval::Unit),
                                    &net, nullptr));
    return s;
}

// n strips on the graph of f along a regular n-gon of radius 1 about the z axis, strip i from
// corner i - 1 to corner i (so strip i ends where strip i + 1 starts), their germs the graph
// outside the polygon: all corners agree to every order.
ListOfQEL_Strip_ptr polygonStrips(std::size_t n, Quadratic const& f, int depth = 1)
{
    ListOfQEL_Strip_ptr strips;
    auto corner = [&](std::size_t k) {
        const double a = 2.0 * kPi * double(k) / double(n);
        return QEL_3dPoint(std::cos(a), std::sin(a), 0.0);
    };
    for (std::size_t i = 0; i < n; ++i) {
        // Adding n before taking off 1 keeps the unsigned index from wrapping at i = 0. For later
        // strips the angle is a full turn larger, so shared corners may differ by rounding.
        const QEL_3dPoint A = corner(i + n - 1), B = corner(i);
        const QEL_3dPoint mid = A + 0.5 * (B - A);
        strips.Append(QEL_Strip_ptr());
        // The border v = 0 is the polygon edge lifted onto the graph, from A to B. V points away
        // from the centre, so the patch lies outside the hole to be filled.
        strips[i].Create(new QEL_CurveSetStrip(
            QEL_SIDE_V_MIN, QEL_Surface3d_ptr(graphPatch(f, A, B - A, 0.3 * (mid - QEL_3dPoint::Origin)))));
        strips[i]->setCrossDerivativeDepth(depth);
    }
    return strips;
}

// The same polygon in z = 0 with straight cubic strips and cross vectors in the plane.
ListOfQEL_Strip_ptr flatCubicStrips(std::size_t n)
{
    ListOfQEL_Strip_ptr strips;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 2.0 * kPi * double(i + n - 1) / double(n), b = 2.0 * kPi * double(i) / double(n);
        const QEL_3dPoint A(std::cos(a), std::sin(a), 0.0), B(std::cos(b), std::sin(b), 0.0);
        strips.Append(QEL_Strip_ptr());
        // Control points at thirds of the edge give a straight line of constant speed. The cross
        // vector is -0.3 times the edge's middle and so points towards the centre.
        strips[i].Create(new QEL_CylinderStrip(QEL_Curve3d_ptr(bezier({A, A + (B - A) / 3.0, B + (A - B) / 3.0, B})),
                                               QEL_3dVector(0, 0, 0) - 0.3 * (A + 0.5 * (B - A) - QEL_3dPoint::Origin)));
        strips[i]->setCrossDerivativeDepth(1);
    }
    return strips;
}

const Quadratic kFlat;
// Equal square terms and no mixed term make this graph symmetric about the z axis, which the
// rotation test relies on.
const Quadratic kBowl = {0.3, 0.0, 0.3, 0.0};
// Curves up in x and down in y and is tilted at the origin, so sectors cannot agree through
// symmetry.
const Quadratic kSaddle = {0.3, -0.2, -0.1, 0.1};

struct Options {
    // Zero leaves the degree to the library; a given degree that is too low is raised, as the
    // degree test shows.
    std::uint64_t degreeU = 0, degreeV = 0;
    bool cross = false, free = false;
    int seam = 1, centre = 1;
    bool t1 = false, t2 = false;
    double shape = 1.0, balance = 1.0;
    QEL_3dPoint point = QEL_3dPoint::Unset;
    QEL_3dVector normal = QEL_3dVector::Unset;
};

bool star(ListOfQEL_Strip_ptr const& strips, Options const& o, ListOfQEL_Surface3d_ptr& result)
{
    const ListOfQEL_Geometry3d_ptr base;
    return QEL_CreationUtils::createStarBlend(strips, o.point, o.normal, base, result, o.degreeU, o.degreeV, o.cross,
                                              o.free, o.seam, o.centre, o.t1, o.t2, o.shape, o.balance);
}

QEL_NurbsSurface3d const& sector(ListOfQEL_Surface3d_ptr const& list, std::size_t i)
{
    return dynamic_cast<QEL_NurbsSurface3d const&>(*list[i]);
}

// Normals need depth 1 and curvatures depth 2. Failure is reported with EXPECT_TRUE, since the
// ASSERT macros return without a value and cannot be used in a function that returns one.
QEL_Surface3dPoint at(QEL_NurbsSurface3d const& s, double u, double v, std::size_t depth)
{
    QEL_Surface3dPoint p;
    EXPECT_TRUE(s.evalSurfacePointAt(u, v, p, depth, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    return p;
}

TEST(CreationStarBlend, BadArgumentsEmptyTheList)
{
    const ListOfQEL_Strip_ptr five = polygonStrips(5, kSaddle), four = polygonStrips(4, kSaddle);
    ListOfQEL_Strip_ptr two;
    two.Append(five[0]);
    two.Append(five[1]);
    const ListOfQEL_Strip_ptr shallow = polygonStrips(5, kSaddle, -1);
    // A copy of the list, so emptying its third handle leaves five whole for the other rows and
    // the last call.
    ListOfQEL_Strip_ptr withNull = five;
    withNull[2] = QEL_Strip_ptr();
    struct Case {
        const char* what;
        ListOfQEL_Strip_ptr const* strips;
        int seam, centre;
        double shape, balance;
        QEL_3dPoint point;
    };
    const double nan = std::nan("");
    // The balance rows use four strips, because five accept even a NaN balance, as the end of the
    // test shows. NaN gets rows of its own since a check such as x < 0 is false for it.
    const Case cases[] = {
        {"two strips", &two, 1, 1, 1.0, 1.0, QEL_3dPoint::Unset},
        {"null strip", &withNull, 1, 1, 1.0, 1.0, QEL_3dPoint::Unset},
        {"seam 2, centre 1", &five, 2, 1, 1.0, 1.0, QEL_3dPoint::Unset},
        {"centre 3", &five, 1, 3, 1.0, 1.0, QEL_3dPoint::Unset},
        {"seam 0", &five, 0, 1, 1.0, 1.0, QEL_3dPoint::Unset},
        {"negative depth", &shallow, 1, 1, 1.0, 1.0, QEL_3dPoint::Unset},
        {"shape factor 2", &five, 1, 1, 2.0, 1.0, QEL_3dPoint::Unset},
        {"shape factor NaN", &five, 1, 1, nan, 1.0, QEL_3dPoint::Unset},
        {"balance NaN", &four, 1, 1, 1.0, nan, QEL_3dPoint::Unset},
        {"balance negative", &four, 1, 1, 1.0, -2.0, QEL_3dPoint::Unset},
        {"balance zero", &four, 1, 2, 1.0, 0.0, QEL_3dPoint::Unset},
        {"NaN centre", &five, 1, 1, 1.0, 1.0, QEL_3dPoint(nan, 0, 0)},
    };
    for (Case const& c : cases) {
        ListOfQEL_Surface3d_ptr list;
        // The list starts with one entry, so size 0 afterwards proves that the failing call
        // emptied it.
        list.Append(QEL_Surface3d_ptr());
        Options o;
        o.seam = c.seam, o.centre = c.centre, o.shape = c.shape, o.balance = c.balance, o.point = c.point;
        EXPECT_FALSE(star(*c.strips, o, list)) << c.what;
        EXPECT_EQ(list.size(), 0u) << c.what;
    }
    // An odd chain ignores the balance factor.
    Options o;
    o.balance = nan;
    ListOfQEL_Surface3d_ptr list;
    EXPECT_TRUE(star(five, o, list));
}

// degreeU belongs to strips of even index and degreeV to those of odd index. V runs along strip i
// and U along strip i + 1, so in the last row, with degrees 7 and 5, sector 0 has degrees (5, 7)
// and sector 1 has (7, 5).
TEST(CreationStarBlend, DegreesFollowTheStripsContinuityAndTransition)
{
    const ListOfQEL_Strip_ptr five = flatCubicStrips(5), six = polygonStrips(6, kSaddle);
    struct Case {
        ListOfQEL_Strip_ptr const* strips;
        std::uint64_t u, v;
        int seam, centre;
        bool t1;
        std::size_t pu, pv; // of sector 0: degrees of strips 1 and 0
    };
    // For odd n the closing sector joins strips n - 1 and 0, both of even index, so two degrees
    // cannot alternate all round and pu equals pv. In the third row the requested 2 becomes 1 + 3
    // = 4, while 7 is high enough and stays.
    const Case cases[] = {
        {&five, 0, 0, 1, 1, false, 4, 4},  // fit degree 3 plus one for the laws
        {&five, 2, 9, 1, 1, false, 3, 3},  // raised to c1 + d + 1; degreeV ignored for odd n
        {&six, 2, 7, 1, 1, false, 7, 4},   // even: d + 3
        {&six, 2, 2, 2, 2, false, 5, 5},   // seam 2: d + 4
        {&six, 2, 2, 2, 2, true, 6, 6},    // with a transition: d + 5
        {&six, 7, 5, 1, 2, false, 5, 7},
    };
    for (Case const& c : cases) {
        Options o;
        o.degreeU = c.u, o.degreeV = c.v, o.seam = c.seam, o.centre = c.centre, o.t1 = c.t1;
        ListOfQEL_Surface3d_ptr list;
        ASSERT_TRUE(star(*c.strips, o, list));
        ASSERT_EQ(list.size(), c.strips->size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            QEL_NurbsSurface3d const& s = sector(list, i);
            EXPECT_EQ(s.getKnotVector(QEL_PARAM_U).getDegree(), i % 2 ? c.pv : c.pu) << c.u << " " << i;
            EXPECT_EQ(s.getKnotVector(QEL_PARAM_V).getDegree(), i % 2 ? c.pu : c.pv) << c.u << " " << i;
        }
    }
}

// Returns the sine, which is close to the angle when that is small. Opposite vectors also give 0,
// so the orientation of normals does not matter. A zero vector gives NaN, which fails EXPECT_LT.
double angleBetween(QEL_3dVector const& a, QEL_3dVector const& b)
{
    return CrossProduct(a, b).Length() / (a.Length() * b.Length());
}

// Strip j's point at its own parameter t.
QEL_Surface3dPoint germ(ListOfQEL_Strip_ptr const& strips, std::size_t j, double t)
{
    QEL_Surface3dPoint g;
    EXPECT_TRUE(strips[j]->evalStripSurfacePointAt(t, g, 1, QEL_LIMIT_FROM_BELOW));
    return g;
}

// Every sector takes over its two strip halves (positions exactly, normals of the germs) and meets
// its neighbours along the spokes with one normal, for each chain length and centre continuity.
void checkSectors(int centre, std::initializer_list<std::size_t> sizes, int depth = 1, std::uint64_t degreeU = 0,
                  std::uint64_t degreeV = 0)
{
    for (std::size_t n : sizes) {
        const ListOfQEL_Strip_ptr strips = polygonStrips(n, kSaddle, depth);
        Options o;
        o.centre = centre;
        o.degreeU = degreeU, o.degreeV = degreeV;
        // Some even chains balanced. Left out: six balanced spokes with curvature at the centre,
        // and balanced strips of depth 2 at the automatic degree, whose rows are fitted inexactly.
        const bool balanced =
            (depth == 1 || degreeU >= 6) && (n == 6 ? centre == 1 : n % 2 == 0 && centre == 2);
        // At depth 1, six strips are balanced with centre 1 only, four and eight with centre 2
        // only. Odd chains keep the factor 1.0.
        o.balance = balanced ? 0.8 : 1.0;
        ListOfQEL_Surface3d_ptr list;
        ASSERT_TRUE(star(strips, o, list)) << n;
        ASSERT_EQ(list.size(), n);
        for (std::size_t i = 0; i < n; ++i) {
            QEL_NurbsSurface3d const &S = sector(list, i), &P = sector(list, (i + n - 1) % n);
            const std::size_t k = (i + 1) % n;
            for (int q = 0; q <= 5; ++q) {
                // s = 0 is the middle of a strip (parameter 0.5), and s = 1 is the corner where
                // strip i ends (1.0) and strip i + 1 starts (0.0). So a and b are the same point
                // at s = 1.
                const double s = q / 5.0;
                // Second half of strip i along u = 1, first half of strip i + 1 along v = 1.
                const QEL_Surface3dPoint a = at(S, 1.0, s, 1), ga = germ(strips, i, 0.5 + 0.5 * s);
                const QEL_Surface3dPoint b = at(S, s, 1.0, 1), gb = germ(strips, k, 0.5 - 0.5 * s);
                EXPECT_LT(a.Position().Dist(ga.Position()), 1e-12) << n << " " << i << " " << s;
                EXPECT_LT(b.Position().Dist(gb.Position()), 1e-12) << n << " " << i << " " << s;
                EXPECT_LT(angleBetween(a.getNormal(), ga.getNormal()), 1e-6) << n << " " << i << " " << s;
                EXPECT_LT(angleBetween(b.getNormal(), gb.getNormal()), 1e-6) << n << " " << i << " " << s;
            }
            // The spoke from the centre to the middle of strip i is v = 0 in this sector and u = 0
            // in the previous one. The samples run from 0.025 to 0.975 and leave out both ends.
            for (int q = 0; q < 20; ++q) {
                const double t = (q + 0.5) / 20.0;
                const QEL_Surface3dPoint x = at(S, t, 0.0, 1), y = at(P, 0.0, t, 1);
                EXPECT_LT(x.Position().Dist(y.Position()), 1e-12);
                EXPECT_LT(angleBetween(x.getNormal(), y.getNormal()), 1e-6) << n << " " << i << " " << t;
            }
            EXPECT_LT(at(S, 0, 0, 0).Position().Dist(at(sector(list, 0), 0, 0, 0).Position()), 1e-14);
        }
    }
}

TEST(CreationStarBlend, SectorsTakeOverTheStripsAndMeetAlongTheSpokes) { checkSectors(1, {3, 4, 5, 6, 8}); }
TEST(CreationStarBlend, WithCurvatureAtTheCentreToo) { checkSectors(2, {3, 4, 5, 6, 8}); }
// The rows beside a strip are spaced for the degree across it, which is the other parity's.
TEST(CreationStarBlend, EvenChainsOfTwoDegrees) { checkSectors(1, {4, 6}, 1, 5, 7); }
TEST(CreationStarBlend, StripsOfDepthTwo)
{
    checkSectors(2, {3, 4, 7}, 2);
    // Degree 6 reaches the bound in checkSectors that turns balancing on, so this is the balanced
    // case for depth 2.
    checkSectors(2, {8}, 2, 6, 6);
}

TEST(CreationStarBlend, GivenCentreAndNormalPlanarityAndSymmetry)
{
    {
        const ListOfQEL_Strip_ptr strips = polygonStrips(5, kSaddle);
        Options o;
        o.point = QEL_3dPoint(0.05, -0.02, 0.3);
        // The normal has length 2; its direction is what counts, and angleBetween divides the
        // length out.
        o.normal = QEL_3dVector(0, 0, 2);
        ListOfQEL_Surface3d_ptr list;
        ASSERT_TRUE(star(strips, o, list));
        for (std::size_t i = 0; i < 5; ++i) {
            const QEL_Surface3dPoint c = at(sector(list, i), 0, 0, 1);
            EXPECT_LT(c.Position().Dist(o.point), 1e-14);
            EXPECT_LT(angleBetween(c.getNormal(), o.normal), 1e-9);
        }
    }
    for (int centre : {1, 2}) {
        // Strips in z = 0 must give flat sectors. Testing control points is stronger than
        // sampling, because a polynomial surface stays within the convex hull of its net.
        const ListOfQEL_Strip_ptr strips = polygonStrips(6, kFlat);
        Options o;
        o.centre = centre;
        o.balance = 1.3;
        ListOfQEL_Surface3d_ptr list;
        ASSERT_TRUE(star(strips, o, list));
        for (std::size_t i = 0; i < 6; ++i) {
            MatrixOfQEL_3dPoint net;
            ASSERT_TRUE(sector(list, i).getControlPoints(net));
            for (std::size_t r = 0; r < net.rowCount(); ++r)
                for (std::size_t c = 0; c < net.columnCount(); ++c)
                    EXPECT_LT(std::fabs(net(r, c).z), 1e-12);
        }
    }
    {
        // Bowl and pentagon are both unchanged by a turn of 72 degrees about z, so sector i must
        // be sector 0 turned by i * 72 degrees, control point by control point.
        const ListOfQEL_Strip_ptr strips = polygonStrips(5, kBowl);
        Options o;
        o.centre = 2;
        ListOfQEL_Surface3d_ptr list;
        ASSERT_TRUE(star(strips, o, list));
        MatrixOfQEL_3dPoint first;
        ASSERT_TRUE(sector(list, 0).getControlPoints(first));
        for (std::size_t i = 1; i < 5; ++i) {
            MatrixOfQEL_3dPoint net;
            ASSERT_TRUE(sector(list, i).getControlPoints(net));
            const QEL_Transformation3d turn(QEL_3dPoint::Origin, QEL_3dVector(0, 0, 1), 2.0 * kPi * double(i) / 5.0,
                                            1.0, 0.0);
            for (std::size_t r = 0; r < net.rowCount(); ++r)
                for (std::size_t c = 0; c < net.columnCount(); ++c) {
                    QEL_3dPoint p = first(r, c);
                    turn.applyTrafo(p);
                    EXPECT_LT(p.Dist(net(r, c)), 1e-12) << i << " " << r << " " << c;
                }
        }
    }
}

// The normal curvature of a sector at a point in the tangent direction w, for the normal n.
double curvatureAlong(QEL_Surface3dPoint const& x, QEL_3dVector const& w, QEL_3dVector const& n)
{
    const double k = x.getNormalCurvature(x.getImage(w));
    // Normal curvature changes sign with the normal. Measuring against the given n lets two
    // sectors be compared even if their own normals are opposite.
    return x.getNormal() * n < 0.0 ? -k : k;
}

TEST(CreationStarBlend, CurvatureContinuousSeams)
{
    struct Case {
        std::size_t n;
        bool t1, t2;
    };
    const Case cases[] = {{3, false, false}, {5, true, false}, {6, false, true}};
    for (Case const& c : cases) {
        const ListOfQEL_Strip_ptr strips = polygonStrips(c.n, kSaddle, 2);
        Options o;
        o.seam = o.centre = 2;
        o.t1 = c.t1, o.t2 = c.t2;
        ListOfQEL_Surface3d_ptr list;
        ASSERT_TRUE(star(strips, o, list)) << c.n;
        ASSERT_EQ(list.size(), c.n);
        for (std::size_t i = 0; i < c.n; ++i) {
            QEL_NurbsSurface3d const &S = sector(list, i), &P = sector(list, (i + c.n - 1) % c.n);
            for (int q = 0; q < 20; ++q) {
                const double t = (q + 0.5) / 20.0;
                const QEL_Surface3dPoint x = at(S, t, 0.0, 2), y = at(P, 0.0, t, 2);
                const QEL_3dVector n = x.getNormal();
                // Rows fitted from degree 6 on are smoothed: the strip halves meet within 1e-6.
                EXPECT_LT(angleBetween(n, y.getNormal()), 1e-5) << c.n << " " << i << " " << t;
                // The tangent direction at right angles to the spoke. Along the spoke the sectors
                // share a curve and a normal and so agree already; the curvature across it is what
                // would show a break.
                const QEL_3dVector across = CrossProduct(n, x.Derivative(1, 0));
                const double kx = curvatureAlong(x, across, n), ky = curvatureAlong(y, across, n);
                // The tolerance grows with the curvature: 1e-5 where kx is 0, 4e-5 where it is 3.
                EXPECT_NEAR(kx, ky, 1e-5 * (1.0 + std::fabs(kx))) << c.n << " " << i << " " << t;
            }
        }
    }
}

// Uses exact equality without a tolerance, so equivalent settings must give the same control
// points to the last bit. A net that cannot be read makes the result false.
bool sameNets(ListOfQEL_Surface3d_ptr const& a, ListOfQEL_Surface3d_ptr const& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        MatrixOfQEL_3dPoint x, y;
        if (!sector(a, i).getControlPoints(x) || !sector(b, i).getControlPoints(y) || x.rowCount() != y.rowCount() ||
            x.columnCount() != y.columnCount())
            return false;
        for (std::size_t r = 0; r < x.rowCount(); ++r)
            for (std::size_t c = 0; c < x.columnCount(); ++c)
                if (!(x(r, c) == y(r, c)))
                    return false;
    }
    return true;
}

TEST(CreationStarBlend, EquivalentSettingsGiveTheSameSectors)
{
    struct Case {
        const char* what;
        std::size_t n;
        Options a, b;
        bool same;
    };
    Options plain, seam2;
    seam2.seam = seam2.centre = 2;
    // Copied after seam2 has its continuity set, so t2 and both start from continuity 2 and the
    // others from the defaults.
    Options t2 = seam2, both = seam2, v9 = plain, t1 = plain, t1b = plain, b13 = plain;
    t2.t2 = true, both.t1 = both.t2 = true, v9.degreeV = 9;
    t1.t1 = t1b.t1 = true, t1b.balance = 1.3, b13.balance = 1.3;
    // The last row expects a difference, which also shows that sameNets can tell nets apart.
    const Case cases[] = {
        {"three strips take the second transition", 3, seam2, t2, true},
        {"both transitions are none", 5, seam2, both, true},
        {"odd n ignores degreeV", 5, plain, v9, true},
        {"six with the first transition ignore the balance", 6, t1, t1b, true},
        {"eight are balanced", 8, plain, b13, false},
    };
    for (Case const& c : cases) {
        const ListOfQEL_Strip_ptr strips = polygonStrips(c.n, kSaddle);
        ListOfQEL_Surface3d_ptr a, b;
        ASSERT_TRUE(star(strips, c.a, a)) << c.what;
        ASSERT_TRUE(star(strips, c.b, b)) << c.what;
        EXPECT_EQ(sameNets(a, b), c.same) << c.what;
    }
}

TEST(CreationStarBlend, RationalExactStripAndPositionOnlyStrips)
{
    ListOfQEL_Strip_ptr strips = flatCubicStrips(5);
    {
        // Strip 2 gets weights on its old control points. These lie on a straight edge and the end
        // weights are 1, so it still covers the same segment and only the parametrisation changes.
        // The new cross vector stays in z = 0.
        ListOfQEL_3dPoint points;
        QEL_NurbsCurve3d_ptr(strips[2]->getNurbsCurve(false))->getControlPoints(points);
        QEL_ListOfDouble weights;
        for (double w : {1.0, 1.6, 0.7, 1.0})
            weights.Append(w);
        QEL_NurbsCurve3d_ptr curve;
        curve.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, QEL_Interval::Unit), &points, &weights));
        strips[2].Create(new QEL_CylinderStrip(QEL_Curve3d_ptr(curve), QEL_3dVector(-0.1, -0.2, 0.0)));
        strips[2]->setCrossDerivativeDepth(1);
    }
    for (int depth : {1, 0}) {
        for (std::size_t i = 0; i < 5; ++i)
            strips[i]->setCrossDerivativeDepth(depth);
        ListOfQEL_Surface3d_ptr list;
        ASSERT_TRUE(star(strips, Options(), list));
        for (std::size_t i = 0; i < 5; ++i) {
            QEL_NurbsSurface3d const& S = sector(list, i);
            // One rational strip makes the whole set rational, including the sectors that do not
            // touch strip 2.
            EXPECT_TRUE(S.isRational());
            for (int q = 0; q <= 10; ++q) {
                const double s = q / 10.0;
                QEL_3dPoint a = strips[i]->getPointAt(0.5 + 0.5 * s), b = strips[(i + 1) % 5]->getPointAt(0.5 - 0.5 * s);
                EXPECT_LT(at(S, 1.0, s, 0).Position().Dist(a), 1e-12) << depth << " " << i << " " << s;
                EXPECT_LT(at(S, s, 1.0, 0).Position().Dist(b), 1e-12) << depth << " " << i << " " << s;
                // Points from the centre at s = 0 to (0.5, 1) on the outer border; flat strips
                // must give a flat blend.
                EXPECT_LT(std::fabs(at(S, 0.5 * s, s, 0).Position().z), 1e-12);
            }
        }
    }
}

} // namespace
