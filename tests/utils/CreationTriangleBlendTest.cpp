/*
 * Checks the triangle blend, which fills the space between three strips with one triangular Bezier
 * patch or, in its list form, with three NURBS patches. The first tests reach private building
 * steps through an access struct: the one-dimensional laws, the rows taken from curves and the
 * foot point on base geometry. Later ones blend strips whose answer is known, namely planar ones,
 * a sphere octant and a quadratic graph, and the last looks at corner derivatives. evalPatch
 * computes patch points from the control net, so these checks do not lean on the library's own
 * patch evaluator.
 */
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfacecurves/CylinderStrip.h"
#include "qel/surfaces/TriangleBezierSurface.h"
#include "qel/utils/CreationUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Reaches the private corner-patch functions.
struct QEL_CreationUtilsTestAccess {
    // d must hold four vectors, the first to fourth derivative at the end of the interval. laws
    // must hold two curves, one for the x and one for the y of the arguments.
    static void setLaws1(QEL_NurbsCurve1d* laws, QEL_2dPoint const& a, QEL_2dPoint const& b, QEL_2dVector const* d)
    {
        QEL_CreationUtils::set_laws1(laws, a, b, d[0], d[1], d[2], d[3]);
    }
    static void setLaws2(QEL_NurbsCurve1d* laws, QEL_2dPoint const* v, QEL_2dVector const* d1, QEL_2dVector const* d2)
    {
        QEL_CreationUtils::set_laws2(laws, v, d1, d2);
    }
    static void differenceVectors(QEL_Curve3dPoint const& a, QEL_Curve3dPoint const& b, bool flatten,
                                  QEL_3dVector const& normal, QEL_3dVector& d0, QEL_3dVector& d1)
    {
        QEL_CreationUtils::evalDifferenceVectors(a, b, flatten, normal, d0, d1);
    }
    static void row(QEL_NurbsCurve3d_ptr const& c, QEL_Interval const& r, size_t degree, ListOfQEL_3dPoint& points,
                    QEL_ListOfDouble* weights)
    {
        QEL_CreationUtils::get_row(c, r, degree, points, weights);
    }
    static bool baseInfo(QEL_3dPoint const& p, ListOfQEL_Geometry3d_ptr const& base, QEL_3dPoint& foot,
                         QEL_3dVector& normal)
    {
        return QEL_CreationUtils::get_base_info(p, base, foot, normal);
    }
    static void ends(int c, QEL_Strip_ptr const& strip, int depth, ListOfQEL_Surface3dPoint& out)
    {
        QEL_CreationUtils::get_surface_points(c, strip, strip->getDomain(), depth, out);
    }
    static void corners(int c, ListOfQEL_Strip_ptr const& strips, ListOfQEL_Interval const& ranges,
                        QEL_ListOfInt const& depths, MatrixOfQEL_Surface3dPoint& out)
    {
        QEL_CreationUtils::get_surface_points(c, strips, ranges, depths, out);
    }
};

namespace {

using Access = QEL_CreationUtilsTestAccess;

// The weights must match the points one for one. The list is handed over only when weights are
// given; a null pointer makes the curve polynomial.
QEL_NurbsCurve3d_ptr bezier(std::vector<QEL_3dPoint> const& points, QEL_Interval const& domain = QEL_Interval::Unit,
                            std::vector<double> const* weights = nullptr)
{
    ListOfQEL_3dPoint list;
    for (auto const& p : points)
        list.Append(p);
    QEL_ListOfDouble w;
    if (weights)
        for (double x : *weights)
            w.Append(x);
    QEL_NurbsCurve3d_ptr curve;
    curve.Create(new QEL_NurbsCurve3d(QEL_KnotVector(points.size() - 1, domain), &list, weights ? &w : nullptr));
    return curve;
}

// The value and derivatives 1, 2 of a law at s, by its own evaluator.
double lawDerivative(QEL_NurbsCurve1d const& law, double s, size_t k)
{
    // Slot 0 takes the value and slot k the k-th derivative, up to the fourth. The array starts at
    // zero, so k must stay below 5 for a meaningful answer.
    double out[6] = {};
    EXPECT_TRUE(law.evaluate1d(s, out, 4, QEL_LIMIT_FROM_BELOW));
    return out[k];
}

QEL_NurbsCurve1d law(size_t degree) { return QEL_NurbsCurve1d(QEL_KnotVector(degree, QEL_Interval::Unit), false); }

// The number of coefficients explains the degrees: degree 1 has two, enough for the end values;
// degree 3 has four and adds the first derivatives; degree 5 has six and adds the second ones. Law
// 0 takes the x and law 1 the y of each entry, so law 1 must run from -1 to 3.
TEST(CreationCornerLaws, HermiteLawsReproduceTheirEndData)
{
    // Degrees 1, 3 and 5 take values; 3 and 5 first derivatives; 5 also second derivatives.
    const QEL_2dPoint values[2] = {QEL_2dPoint(0.5, -1.0), QEL_2dPoint(2.0, 3.0)};
    const QEL_2dVector d1[2] = {QEL_2dVector(1.5, -2.0), QEL_2dVector(0.25, 4.0)};
    const QEL_2dVector d2[2] = {QEL_2dVector(-3.0, 1.0), QEL_2dVector(2.0, -5.0)};
    const size_t pairs[][2] = {{1, 5}, {3, 1}, {5, 3}, {5, 5}};
    for (auto const& degrees : pairs) {
        QEL_NurbsCurve1d laws[2] = {law(degrees[0]), law(degrees[1])};
        Access::setLaws2(laws, values, d1, d2);
        for (size_t l = 0; l < 2; ++l) {
            const size_t p = degrees[l];
            for (size_t e = 0; e < 2; ++e) {
                EXPECT_NEAR(lawDerivative(laws[l], double(e), 0), values[e].at(l), 1e-12);
                if (p >= 3) {
                    EXPECT_NEAR(lawDerivative(laws[l], double(e), 1), d1[e].at(l), 1e-12);
                }
                if (p >= 5) {
                    // The second derivative of a quintic multiplies control point differences by 5
                    // * 4 = 20, so rounding errors grow and the tolerance is wider.
                    EXPECT_NEAR(lawDerivative(laws[l], double(e), 2), d2[e].at(l), 1e-11);
                }
            }
        }
    }
    // Degrees 2 and 4 (and 6) keep their points.
    QEL_NurbsCurve1d other[2] = {law(2), law(4)};
    for (size_t l = 0; l < 2; ++l)
        for (size_t i = 0; i <= other[l].getDegree(); ++i)
            other[l].setControlPoint(i, 7.0);
    // With its points at 7 a law is the constant 7; reading 7 at 0.3 after the call shows that the
    // points were left alone.
    Access::setLaws2(other, values, d1, d2);
    for (size_t l = 0; l < 2; ++l)
        EXPECT_DOUBLE_EQ(lawDerivative(other[l], 0.3, 0), 7.0);
}

TEST(CreationCornerLaws, EndLawsReproduceStartValueAndEndDerivatives)
{
    const QEL_2dPoint a(1.0, -2.0), b(-0.5, 4.0);
    const QEL_2dVector d[4] = {QEL_2dVector(2.0, -1.0), QEL_2dVector(-3.0, 0.5), QEL_2dVector(6.0, 2.0),
                               QEL_2dVector(-12.0, 24.0)};
    // A law of degree p has p + 1 coefficients, for the value at 0, the value at 1 and the
    // derivatives 1 to p - 1 at 1. For p = 3 these are two values and two derivatives, so d[2] and
    // d[3] are not checked.
    for (size_t p = 1; p <= 5; ++p) {
        QEL_NurbsCurve1d laws[2] = {law(p), law(p)};
        Access::setLaws1(laws, a, b, d);
        for (size_t l = 0; l < 2; ++l) {
            EXPECT_NEAR(lawDerivative(laws[l], 0.0, 0), a.at(l), 1e-12) << p;
            EXPECT_NEAR(lawDerivative(laws[l], 1.0, 0), b.at(l), 1e-12) << p;
            for (size_t k = 1; k < p; ++k)
                EXPECT_NEAR(lawDerivative(laws[l], 1.0, k), d[k - 1].at(l), 1e-10) << p << " " << k;
        }
    }
}

TEST(CreationCornerLaws, DifferenceVectorsFlattenAlongTheNormal)
{
    const QEL_Curve3dPoint a(QEL_3dPoint(0.0, 0.0, 0.0)), b(QEL_3dPoint(1.0, 1.0, 1.0));
    QEL_3dVector d0, d1;
    Access::differenceVectors(a, b, true, QEL_3dVector(0.0, 0.0, 1.0), d0, d1);
    // The chord (1, 1, 1) loses its part along the normal (0, 0, 1), which leaves (1, 1, 0). d1 is
    // the same vector seen from b, with the sign reversed.
    EXPECT_EQ(d0, QEL_3dVector(1.0, 1.0, 0.0));
    EXPECT_EQ(d1, QEL_3dVector(-1.0, -1.0, 0.0));
    // A normal too short to trust, or no flattening, keeps the whole chord.
    Access::differenceVectors(a, b, true, QEL_3dVector(0.0, 0.0, 3e-5), d0, d1);
    EXPECT_EQ(d0, QEL_3dVector(1.0, 1.0, 1.0));
    Access::differenceVectors(a, b, false, QEL_3dVector(0.0, 0.0, 1.0), d0, d1);
    EXPECT_EQ(d0, QEL_3dVector(1.0, 1.0, 1.0));
}

TEST(CreationCornerRows, RowIsThePieceOverTheRangeRaised)
{
    const QEL_NurbsCurve3d_ptr curve =
        bezier({QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 2, 0), QEL_3dPoint(3, -1, 1), QEL_3dPoint(4, 0, 2)},
               QEL_Interval(0.0, 2.0));
    struct Case {
        QEL_Interval range;
        size_t degree;
        size_t count;
    };
    // The second range runs backwards, so its row must go from parameter 1.5 to 0.25. In the third
    // the requested degree 2 lies below the curve's 3; a row is raised but not lowered, so four
    // points come back.
    const Case cases[] = {{QEL_Interval(0.5, 1.5), 5, 6}, {QEL_Interval(1.5, 0.25), 4, 5}, {QEL_Interval(0.0, 2.0), 2, 4}};
    for (auto const& c : cases) {
        ListOfQEL_3dPoint row;
        QEL_ListOfDouble weights;
        Access::row(curve, c.range, c.degree, row, &weights);
        ASSERT_EQ(row.size(), c.count);
        EXPECT_EQ(weights.size(), c.count);
        // The row's Bezier agrees with the curve along the range, in its direction.
        const QEL_NurbsCurve3d_ptr piece = bezier(std::vector<QEL_3dPoint>(&row[0], &row[0] + row.size()));
        // Steps of 0.125 are exact in binary, so the loop reaches 1.0 and tests the end of the row
        // too.
        for (double s = 0.0; s <= 1.0; s += 0.125) {
            const QEL_3dPoint p = piece->getPointAt(s);
            // For the backward range s = 0.5 gives 1.5 + 0.5 * (0.25 - 1.5) = 0.875.
            const QEL_3dPoint q = curve->getPointAt(c.range.getValueAtBarycentricCoordinate(s));
            EXPECT_LT(p.Dist(q), 1e-12);
        }
    }
}

TEST(CreationCornerRows, BaseInfoTakesTheNearestSurfaceAndNoneGivesUnset)
{
    // A horizontal square of side 10 around the z axis, wide enough for the foot of the test point
    // to lie straight above or below it.
    auto planePatch = [](double z) {
        QEL_NurbsSurface3d_ptr s;
        s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(-5, -5, z), QEL_3dPoint(5, -5, z), QEL_3dPoint(5, 5, z),
                                        QEL_3dPoint(-5, 5, z), QEL_Interval::Unit, QEL_Interval::Unit));
        return QEL_Geometry3d_ptr(s);
    };
    QEL_3dPoint foot;
    QEL_3dVector normal;
    ListOfQEL_Geometry3d_ptr base;
    // With no base geometry the call returns false, and both outputs must read as Unset.
    EXPECT_FALSE(Access::baseInfo(QEL_3dPoint(0, 0, 0), base, foot, normal));
    EXPECT_EQ(foot, QEL_3dPoint::Unset);
    EXPECT_EQ(normal, QEL_3dVector::Unset);
    // This curve passes 0.25 from the test point, nearer than the planes at distances 3, 1 and 1,
    // so the foot point would show it if curves were counted.
    base.Append(QEL_Geometry3d_ptr(bezier({QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)}))); // skipped kind
    // The farthest plane comes first, so the search has to replace it with a nearer one.
    base.Append(planePatch(3.0));
    base.Append(planePatch(-1.0));
    base.Append(planePatch(1.0)); // as near as the one before: the first wins
    ASSERT_TRUE(Access::baseInfo(QEL_3dPoint(0.5, 0.25, 0.0), base, foot, normal));
    EXPECT_LT(foot.Dist(QEL_3dPoint(0.5, 0.25, -1.0)), 1e-9);
    EXPECT_NEAR(std::fabs(normal.z), normal.Length(), 1e-12);
}

// Three strips along the triangle (0,0,0), (1,0,0), (0,1,0) in z = 0, each with the cross vector
// into the triangle within the plane; the side curves are Bezier curves of the given degree.
ListOfQEL_Strip_ptr planarStrips(size_t degree, double bulge)
{
    // Side k runs from corner k to the next, so the strips form a closed ring. Interior control
    // points move against the inward vector: for degree 3 and bulge 0.1 side 0 has (0, 0, 0),
    // (1/3, -0.1, 0), (2/3, -0.1, 0) and (1, 0, 0). The end points stay, or the corners would no
    // longer meet. The degree must be at least 1, because s divides by it.
    const QEL_3dPoint A(0, 0, 0), B(1, 0, 0), C(0, 1, 0);
    const QEL_3dPoint ends[3][2] = {{A, B}, {B, C}, {C, A}};
    const QEL_3dVector inward[3] = {QEL_3dVector(0, 1, 0), QEL_3dVector(-1, -1, 0), QEL_3dVector(1, 0, 0)};
    ListOfQEL_Strip_ptr strips;
    for (size_t k = 0; k < 3; ++k) {
        std::vector<QEL_3dPoint> points;
        for (size_t i = 0; i <= degree; ++i) {
            const double s = double(i) / double(degree);
            QEL_3dPoint p = (1.0 - s) * ends[k][0] + s * ends[k][1];
            if (i > 0 && i < degree)
                p = p - bulge * inward[k];
            points.push_back(p);
        }
        QEL_Strip_ptr strip;
        strip.Create(new QEL_CylinderStrip(QEL_Curve3d_ptr(bezier(points)), 0.3 * inward[k]));
        strips.Append(strip);
    }
    return strips;
}

QEL_3dPoint netPoint(QEL_TriangleBezierSurface const& patch, size_t i, size_t j, size_t k)
{
    QEL_3dPoint p;
    EXPECT_TRUE(patch.getControlPoint(i, j, k, p));
    return p;
}

// The patch at barycentric (u, v, w) by de Casteljau on the homogeneous net.
QEL_3dPoint evalPatch(QEL_TriangleBezierSurface const& patch, double u, double v, double w)
{
    const size_t n = patch.getDegree();
    // Entries are kept as (x h, y h, z h, h) with weight h. The steps then stay linear for
    // rational patches too, and one division at the end gives the point.
    std::vector<std::vector<double>> level;
    for (size_t i = 0; i <= n; ++i)
        for (size_t j = 0; i + j <= n; ++j) {
            const QEL_3dPoint p = netPoint(patch, i, j, n - i - j);
            const double h = patch.getControlWeight(i, j, n - i - j);
            level.push_back({p.x * h, p.y * h, p.z * h, h});
        }
    // Index of entry (i, j) in a level of degree m, stored row by row, where row a has m + 1 - a
    // entries. In degree 3, entry (1, 2) follows the four of row 0 and has index 4 + 2 = 6.
    auto at = [](size_t m, size_t i, size_t j) {
        size_t index = 0;
        for (size_t a = 0; a < i; ++a)
            index += m + 1 - a;
        return index + j;
    };
    // Each pass turns a level of degree m into one of degree m - 1, stored in the order at()
    // expects, until one entry is left.
    for (size_t m = n; m > 0; --m) {
        std::vector<std::vector<double>> next;
        for (size_t i = 0; i < m; ++i)
            for (size_t j = 0; i + j < m; ++j) {
                // u, v and w weight the entries one step up in i, j and k. The k index is not
                // stored: it is what i and j leave of the degree.
                std::vector<double> q(4);
                for (size_t c = 0; c < 4; ++c)
                    q[c] = u * level[at(m, i + 1, j)][c] + v * level[at(m, i, j + 1)][c] + w * level[at(m, i, j)][c];
                next.push_back(q);
            }
        level.swap(next);
    }
    return QEL_3dPoint(level[0][0] / level[0][3], level[0][1] / level[0][3], level[0][2] / level[0][3]);
}

QEL_TriangleBezierSurface_ptr blend(ListOfQEL_Strip_ptr const& strips, size_t degree, bool cross)
{
    QEL_TriangleSurface_ptr result;
    EXPECT_TRUE(QEL_CreationUtils::createTriangleBlend(strips, result, degree, cross, false));
    return QEL_TriangleBezierSurface_ptr(result);
}

TEST(CreationTriangleBlend, WrongStripCountsAndBadStripsLeaveTheResult)
{
    const ListOfQEL_Strip_ptr three = planarStrips(3, 0.1);
    QEL_TriangleSurface_ptr kept;
    // Starts as a real triangle, so that the failing calls have something they could wrongly
    // replace.
    kept.Create(new QEL_TriangleBezierSurface(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(0, 1, 0)));
    const QEL_TriangleSurface_ptr before = kept;
    ListOfQEL_Strip_ptr two, four = three, withEmpty = three, withInvalid = three;
    two.Append(three[0]);
    two.Append(three[1]);
    four.Append(three[0]);
    withEmpty[1].Clear();
    QEL_Strip_ptr invalid;
    // A strip object that exists but has no curve, unlike the empty handle in withEmpty.
    invalid.Create(new QEL_CurveSetStrip(QEL_Curve3d_ptr()));
    withInvalid[2] = invalid;
    for (ListOfQEL_Strip_ptr const* strips : {&two, &four, &withEmpty, &withInvalid}) {
        EXPECT_FALSE(QEL_CreationUtils::createTriangleBlend(*strips, kept, 0, true, false));
        // Compares addresses, since a new patch of equal shape would also be a replacement.
        EXPECT_EQ(kept.DataPtr(), before.DataPtr());
    }
    // No Bezier patch holds degree 33.
    EXPECT_FALSE(QEL_CreationUtils::createTriangleBlend(three, kept, 33, true, false));
    EXPECT_EQ(kept.DataPtr(), before.DataPtr());
    ListOfQEL_Surface3d_ptr list;
    // The list form treats failure differently: it empties the list, even of entries that were
    // there before.
    list.Append(QEL_Surface3d_ptr());
    EXPECT_FALSE(QEL_CreationUtils::createTriangleBlend(two, list, 0, true, false));
    EXPECT_EQ(list.size(), 0u);
}

// In these cases the automatic degree is the side degree plus 3c + 1 with cross variation and plus
// 3c without, for continuity c of 1 or 2. Continuity 0 adds nothing.
TEST(CreationTriangleBlend, DegreeFollowsTheStripsAndTheContinuity)
{
    // Cubic sides, depth 4 (continuity 2): 3 + 7 with cross variation, 3 + 6 without.
    const ListOfQEL_Strip_ptr strips = planarStrips(3, 0.1);
    EXPECT_EQ(blend(strips, 0, true)->getDegree(), 10u);
    EXPECT_EQ(blend(strips, 0, false)->getDegree(), 9u);
    // A given degree below 3c + 1 is raised to it.
    EXPECT_EQ(blend(strips, 2, true)->getDegree(), 7u);
    // The strips are reached through handles, so their depth can change although the list is
    // const. At continuity 1 the lowest degree is 3 * 1 + 1 = 4, and the cubic sides give 3 + 4 =
    // 7 or 3 + 3 = 6.
    for (size_t k = 0; k < 3; ++k)
        strips[k]->setCrossDerivativeDepth(1);
    EXPECT_EQ(blend(strips, 2, true)->getDegree(), 4u);
    EXPECT_EQ(blend(strips, 0, true)->getDegree(), 7u);
    EXPECT_EQ(blend(strips, 0, false)->getDegree(), 6u);
    for (size_t k = 0; k < 3; ++k)
        strips[k]->setCrossDerivativeDepth(0);
    EXPECT_EQ(blend(strips, 0, true)->getDegree(), 3u);
}

TEST(CreationTriangleBlend, PlanarStripsGiveAPlanarPatchBoundedByTheExactSides)
{
    // Exact one-span sides at every continuity: the patch's boundary is the strip curves, and
    // the whole net lies in the strips' plane.
    for (int depth : {0, 1, 2}) {
        for (bool cross : {true, false}) {
            const ListOfQEL_Strip_ptr strips = planarStrips(3, 0.1);
            for (size_t k = 0; k < 3; ++k)
                strips[k]->setCrossDerivativeDepth(depth);
            const QEL_TriangleBezierSurface_ptr patch = blend(strips, 0, cross);
            ASSERT_TRUE(patch.IsValid());
            const size_t n = patch->getDegree();
            EXPECT_GE(n, size_t(3 * depth + 1));
            for (size_t i = 0; i <= n; ++i)
                for (size_t j = 0; i + j <= n; ++j)
                    EXPECT_LT(std::fabs(netPoint(*patch, i, j, n - i - j).z), 1e-12);
            for (double s = 0.0; s <= 1.0; s += 0.25) {
                // Side 0 runs from corner (0, n, 0) to (0, 0, n), side 1 to (n, 0, 0), side 2 back.
                EXPECT_LT(evalPatch(*patch, 0, 1 - s, s).Dist(strips[0]->getPointAt(s)), 1e-12);
                // The direction is part of the check: at s = 0 side 1 gives (0, 0, 1), the corner
                // where side 0 ended.
                EXPECT_LT(evalPatch(*patch, s, 0, 1 - s).Dist(strips[1]->getPointAt(s)), 1e-12);
                EXPECT_LT(evalPatch(*patch, 1 - s, s, 0).Dist(strips[2]->getPointAt(s)), 1e-12);
            }
        }
    }
}

TEST(CreationTriangleBlend, OnlyExactRationalSidesMakeThePatchRational)
{
    // A rational side with end weights 1 is exact and makes the patch rational, the other
    // boundary weights 1; with an end weight of 2 the side is fitted and the patch polynomial.
    struct Case {
        std::vector<double> weights;
        bool rational;
    };
    // A corner has one weight for two sides, and the polynomial neighbours need 1 there, so a
    // curve with end weight 2 does not fit in as it stands.
    const Case cases[] = {{{1.0, 0.5, 2.0, 1.0}, true}, {{2.0, 1.0, 1.0, 1.0}, false}};
    for (auto const& c : cases) {
        ListOfQEL_Strip_ptr strips = planarStrips(3, 0.1);
        const std::vector<QEL_3dPoint> points = {QEL_3dPoint(0, 0, 0), QEL_3dPoint(0.3, -0.1, 0),
                                                 QEL_3dPoint(0.7, -0.1, 0), QEL_3dPoint(1, 0, 0)};
        QEL_Strip_ptr strip;
        strip.Create(new QEL_CylinderStrip(QEL_Curve3d_ptr(bezier(points, QEL_Interval::Unit, &c.weights)),
                                           QEL_3dVector(0, 0.3, 0)));
        strips[0] = strip;
        const QEL_TriangleBezierSurface_ptr patch = blend(strips, 0, true);
        ASSERT_TRUE(patch.IsValid());
        EXPECT_EQ(patch->isRational(), c.rational);
        const size_t n = patch->getDegree();
        // Interior weights of side 1 (second index 0) and side 2 (third index 0), which come from
        // polynomial curves. The flag in the loop condition skips these checks for the fitted
        // case.
        for (size_t t = 1; c.rational && t < n; ++t) {
            EXPECT_DOUBLE_EQ(patch->getControlWeight(t, 0, n - t), 1.0);
            EXPECT_DOUBLE_EQ(patch->getControlWeight(n - t, t, 0), 1.0);
        }
        for (double s = 0.0; c.rational && s <= 1.0; s += 0.125)
            EXPECT_LT(evalPatch(*patch, 0, 1 - s, s).Dist(strip->getPointAt(s)), 1e-12);
    }
}

TEST(CreationTriangleBlend, ListFormSplitsThePatchIntoThreeNurbsPatches)
{
    ListOfQEL_Surface3d_ptr list;
    ASSERT_TRUE(QEL_CreationUtils::createTriangleBlend(planarStrips(3, 0.1), list, 0, true, false));
    ASSERT_EQ(list.size(), 3u);
    for (size_t q = 0; q < 3; ++q)
        EXPECT_TRUE(QEL_NurbsSurface3d_ptr(list[q]).IsValid());
    // Only a Bezier patch can be split.
    QEL_TriangleSurface_ptr none;
    // An empty handle is refused and the three surfaces stay in the list, whereas a failing blend
    // clears it.
    EXPECT_FALSE(QEL_CreationUtils::createResultList(none, list));
    EXPECT_EQ(list.size(), 3u);
}

// The band of the unit sphere from the equator quarter (x, y >= 0) up to latitude 45 degrees as
// an exact rational biquadratic patch, its coordinates turned by the cyclic permutation `turn`
// times, so that its u = 0 border runs (1,0,0) -> (0,1,0), then (0,1,0) -> (0,0,1), (0,0,1) -> (1,0,0).
QEL_Surface3d_ptr sphereBand(int turn)
{
    // The middle weight of a rational quadratic arc is the cosine of half its angle: h = cos 45
    // degrees for the quarter circle, c = cos 22.5 degrees for the arc of 45 degrees. The middle
    // control point lies where the end tangents cross, for the shorter arc at height t = tan 22.5
    // degrees.
    const double h = std::sqrt(0.5), t = std::tan(M_PI / 8.0), c = std::cos(M_PI / 8.0);
    const double ax[3] = {1, 1, 0}, ay[3] = {0, 1, 1}, aw[3] = {1, h, 1};
    const double mx[3] = {1, 1, h}, mz[3] = {0, t, h}, mw[3] = {1, c, 1};
    MatrixOfQEL_3dPoint net(3, 3);
    QEL_MatrixOfDouble weights(3, 3);
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) {
            // Index i runs along the equator and j up the meridian. mx is the distance from the z
            // axis and so scales x and y, as in a surface of revolution; the weights multiply
            // likewise.
            double p[3] = {ax[i] * mx[j], ay[i] * mx[j], mz[j]};
            for (int r = 0; r < turn; ++r) {
                // One turn maps (x, y, z) to (z, x, y), so (1, 0, 0) becomes (0, 1, 0). z is saved
                // first, because p[2] is overwritten before p[0] takes its old value.
                const double z = p[2];
                p[2] = p[1], p[1] = p[0], p[0] = z;
            }
            net(i, j) = QEL_3dPoint(p[0], p[1], p[2]);
            weights(i, j) = aw[i] * mw[j];
        }
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(2, QEL_Interval::Unit), QEL_KnotVector(2, QEL_Interval::Unit), &net,
                                    &weights));
    return QEL_Surface3d_ptr(s);
}

TEST(CreationTriangleBlend, SphereOctantStripsGiveTheSphereAtCornersAndSides)
{
    ListOfQEL_Strip_ptr strips;
    for (int k = 0; k < 3; ++k) {
        QEL_Strip_ptr strip;
        // The side v = 0 of a band is its quarter of a great circle, and the three turned bands
        // close the ring around the octant.
        strip.Create(new QEL_CurveSetStrip(QEL_SIDE_V_MIN, sphereBand(k)));
        ASSERT_TRUE(strip->isValid());
        strips.Append(strip);
    }
    for (bool cross : {true, false}) {
        const QEL_TriangleBezierSurface_ptr patch = blend(strips, 0, cross);
        ASSERT_TRUE(patch.IsValid());
        EXPECT_TRUE(patch->isRational());
        const size_t n = patch->getDegree();
        // The exact rational sides keep the patch's boundary on the sphere.
        for (double s = 0.0; s <= 1.0; s += 0.125) {
            EXPECT_NEAR(evalPatch(*patch, 0, 1 - s, s).Dist(QEL_3dPoint::Origin), 1.0, 1e-12);
            EXPECT_NEAR(evalPatch(*patch, s, 0, 1 - s).Dist(QEL_3dPoint::Origin), 1.0, 1e-12);
        }
        // At each corner the two boundary legs span the sphere's tangent plane.
        const size_t corner[3][3] = {{0, n, 0}, {0, 0, n}, {n, 0, 0}};
        // At a corner the patch is tangent to the two control legs that leave it, whatever the
        // weights. A and B are the net points one step along the two sides, for example (0, n - 1,
        // 1) and (1, n - 1, 0) at corner (0, n, 0).
        for (auto const& q : corner) {
            const QEL_3dPoint P = netPoint(*patch, q[0], q[1], q[2]);
            QEL_3dPoint A, B;
            if (q[1] == n)
                A = netPoint(*patch, 0, n - 1, 1), B = netPoint(*patch, 1, n - 1, 0);
            else if (q[2] == n)
                A = netPoint(*patch, 1, 0, n - 1), B = netPoint(*patch, 0, 1, n - 1);
            else
                A = netPoint(*patch, n - 1, 1, 0), B = netPoint(*patch, n - 1, 0, 1);
            // P has length 1, so its product with the unit normal has size 1 only when the two are
            // parallel. The absolute value allows either orientation.
            const QEL_3dVector normal = CrossProduct(A - P, B - P).normalized();
            EXPECT_NEAR(std::fabs(normal * (P - QEL_3dPoint::Origin)), 1.0, 1e-12);
        }
    }
}

// z = f(x, y), a quadratic graph, and the biquadratic patch of it over the parallelogram from
// a along b - a and outward along o (the border v = 0 runs from a to b).
double graph(double x, double y) { return 0.3 * x * x - 0.2 * x * y + 0.25 * y * y + 0.1 * x; }
QEL_3dPoint onGraph(double x, double y) { return QEL_3dPoint(x, y, graph(x, y)); }

QEL_Surface3d_ptr graphBand(QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_3dVector const& o)
{
    // V[i][j] lies above the point i/2 of the way from a to b and j/2 of the way along o. The z of
    // q is dropped, so the arguments may be given in z = 0.
    QEL_3dPoint V[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const QEL_3dPoint q = a + (0.5 * i) * (b - a) + (0.5 * j) * o;
            V[i][j] = onGraph(q.x, q.y);
        }
    // Quadratic Bezier from values at 0, 1/2, 1 in each direction.
    auto toBezier = [](QEL_3dPoint const& p0, QEL_3dPoint const& ph, QEL_3dPoint const& p1, QEL_3dPoint* c) {
        c[0] = p0;
        // Makes the curve pass through ph at 1/2: for the values 1, 2, 5 the middle point is 4 -
        // 0.5 - 2.5 = 1, and 1/4 + 2/4 + 5/4 = 2.
        c[1] = QEL_3dPoint::Origin + (2.0 * (ph - QEL_3dPoint::Origin) - 0.5 * (p0 - QEL_3dPoint::Origin) -
                                      0.5 * (p1 - QEL_3dPoint::Origin));
        c[2] = p1;
    };
    // Converts along j into half, then along i into net. Both steps are linear, so the other order
    // would give the same patch.
    QEL_3dPoint half[3][3], net[3][3];
    for (int i = 0; i < 3; ++i)
        toBezier(V[i][0], V[i][1], V[i][2], half[i]);
    for (int j = 0; j < 3; ++j) {
        QEL_3dPoint column[3];
        toBezier(half[0][j], half[1][j], half[2][j], column);
        for (int i = 0; i < 3; ++i)
            net[i][j] = column[i];
    }
    MatrixOfQEL_3dPoint points(3, 3);
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            points(i, j) = net[i][j];
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(2, QEL_Interval::Unit), QEL_KnotVector(2, QEL_Interval::Unit),
                                    &points, nullptr));
    return QEL_Surface3d_ptr(s);
}

TEST(CreationTriangleBlend, StripsOfAQuadraticGraphAreFilledByTheGraphItself)
{
    // The graph over the triangle is a quadratic patch: with its strips' exact cross derivatives
    // every law, row and completion reproduces it, so this checks the corner relations.
    const QEL_3dPoint A(0, 0, 0), B(1.2, 0.1, 0), C(0.3, 1.1, 0);
    const QEL_3dPoint P[3] = {A, B, C};
    ListOfQEL_Strip_ptr strips;
    for (int k = 0; k < 3; ++k) {
        const QEL_3dPoint a = P[k], b = P[(k + 1) % 3], opposite = P[(k + 2) % 3];
        const QEL_3dVector along = b - a;
        // At right angles to the side, with the sign chosen to point away from the third corner,
        // so that the band lies outside the triangle. For side 0 it is (0.1, -1.2, 0); its product
        // with C - A = (0.3, 1.1, 0) is -1.29, so it is kept.
        QEL_3dVector out(along.y, -along.x, 0.0);
        if (out * (opposite - a) > 0)
            out = -1.0 * out;
        QEL_Strip_ptr strip;
        strip.Create(new QEL_CurveSetStrip(QEL_SIDE_V_MIN, graphBand(a, b, 0.5 * out)));
        ASSERT_TRUE(strip->isValid());
        strips.Append(strip);
    }
    for (int depth : {1, 2}) {
        for (bool cross : {true, false}) {
            for (size_t k = 0; k < 3; ++k)
                strips[k]->setCrossDerivativeDepth(depth);
            const QEL_TriangleBezierSurface_ptr patch = blend(strips, 0, cross);
            ASSERT_TRUE(patch.IsValid());
            for (double u : {0.1, 0.25, 0.4, 0.6})
                for (double v : {0.1, 0.2, 0.3}) {
                    if (u + v >= 1.0)
                        continue;
                    const double w = 1.0 - u - v;
                    // u belongs to C, v to A and w to B, following the corner order of the patch.
                    // For u = v = 0.1 this gives 0.8 B + 0.1 C = (0.99, 0.19, 0), as A is the
                    // origin.
                    const QEL_3dPoint q = QEL_3dPoint::Origin + (v * (A - QEL_3dPoint::Origin) +
                                                                 w * (B - QEL_3dPoint::Origin) +
                                                                 u * (C - QEL_3dPoint::Origin));
                    // Tests the parametrisation as well as the shape: the patch point must lie
                    // above q itself, not just somewhere on the graph.
                    EXPECT_LT(evalPatch(*patch, u, v, w).Dist(onGraph(q.x, q.y)), 1e-9)
                        << depth << cross << " " << u << " " << v;
                }
        }
    }
}

TEST(CreationCornerGerms, DepthZeroStripsTakeTheirCrossFromTheNeighbourCurves)
{
    const ListOfQEL_Strip_ptr strips = planarStrips(3, 0.1);
    ListOfQEL_Interval ranges;
    QEL_ListOfInt depths;
    for (size_t k = 0; k < 3; ++k) {
        ranges.Append(strips[k]->getDomain());
        depths.Append(0);
    }
    MatrixOfQEL_Surface3dPoint corners;
    Access::corners(1, strips, ranges, depths, corners);
    for (size_t k = 0; k < 3; ++k) {
        const size_t p = (k + 2) % 3;
        const QEL_3dVector startTangent = strips[k]->getTangentAt(0.0);
        const QEL_3dVector endTangent = strips[p]->getTangentAt(1.0);
        // Derivative (1, 0) goes across a strip and (0, 1) along it. At its end strip p takes the
        // tangent of the curve leaving the corner; at its start strip k takes the arriving curve's
        // tangent reversed. Both lead away from the corner along the neighbouring side.
        EXPECT_LT((corners(p, 1).Derivative(1, 0) - startTangent).Length(), 1e-12);
        EXPECT_LT((corners(k, 0).Derivative(1, 0) + endTangent).Length(), 1e-12);
        EXPECT_LT((corners(k, 0).Derivative(0, 1) - strips[k]->getVelocityAt(0.0)).Length(), 1e-12);
    }
    // One strip meeting itself: its start takes the reversed tangent at its end, and its end the
    // tangent at its start.
    ListOfQEL_Surface3dPoint ends;
    Access::ends(1, strips[1], 0, ends);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_LT((ends[0].Derivative(1, 0) + strips[1]->getTangentAt(1.0)).Length(), 1e-12);
    EXPECT_LT((ends[1].Derivative(1, 0) - strips[1]->getTangentAt(0.0)).Length(), 1e-12);
    // Continuity 2 gives depth 4 at every corner.
    Access::corners(2, strips, ranges, depths, corners);
    // The depths passed in are still 0, so the 4 comes from the continuity argument and not from
    // the strips.
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(corners(k, 0).getDerivativeDepth(), 4);
}

} // namespace
