/*
 * Checks how creation results are gathered into one list of surfaces. A plain surface is stored as
 * it is, while a triangle patch is split into three four-sided NURBS pieces around its centre.
 * Expected points come from an independent Bernstein sum over the same control net, evaluated at
 * barycentric coordinates mapped from each piece's parameters. A call replaces the old list when
 * it succeeds and leaves it alone when any triangle cannot be used.
 */
#include "qel/foundation/PointNets.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfaces/TriangleBezierSurface.h"
#include "qel/utils/CreationUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using Bary = std::array<double, 3>;

// Control point for the index triple, shared by the patch and the reference sum so both describe
// the same cubic. For example (1, 1, 1) gives (1.2, 0.9, cos 4).
QEL_3dPoint node(size_t i, size_t j, size_t k)
{
    return QEL_3dPoint(double(i) + 0.2 * double(j * k), double(j) - 0.1 * double(i * i), std::cos(double(i + 3 * k)));
}

// A cubic triangle patch with a curved net.
QEL_TriangleSurface_ptr cubicTriangle()
{
    QEL_TriangleBezierSurface_ptr t;
    t.Create(new QEL_TriangleBezierSurface(3, false));
    for (size_t i = 0; i <= 3; ++i)
        for (size_t j = 0; i + j <= 3; ++j)
            EXPECT_TRUE(t->setControlPoint(i, j, 3 - i - j, node(i, j, 3 - i - j)));
    return QEL_TriangleSurface_ptr(t);
}

// The cubic at (u, v, w) by its Bernstein sum.
QEL_3dPoint cubicAt(Bary const& b)
{
    // Factorials of 0 to 3, for the factor 3! / (i! j! k!). At the corner (1, 0, 0) only i = 3
    // remains, because pow(0, 0) is 1 and higher powers of 0 vanish, so the sum is exactly that
    // corner's control point.
    const double f[4] = {1, 1, 2, 6};
    QEL_3dVector sum = QEL_3dVector::Zero;
    for (size_t i = 0; i <= 3; ++i)
        for (size_t j = 0; i + j <= 3; ++j) {
            const size_t k = 3 - i - j;
            const double B = 6.0 / (f[i] * f[j] * f[k]) * std::pow(b[0], double(i)) * std::pow(b[1], double(j)) *
                             std::pow(b[2], double(k));
            sum += B * (node(i, j, k) - QEL_3dPoint::Origin);
        }
    return QEL_3dPoint::Origin + sum;
}

// Linear blend of two barycentric triples; if both sum to 1, so does the result.
Bary mix(Bary const& a, Bary const& b, double t)
{
    return {(1 - t) * a[0] + t * b[0], (1 - t) * a[1] + t * b[1], (1 - t) * a[2] + t * b[2]};
}

// Each piece is the triangle at the bilinear image of its corners: the centre, an edge midpoint,
// a corner and the next edge midpoint.
void expectPiecesOfTheCubic(ListOfQEL_Surface3d_ptr const& list, size_t first)
{
    // The pieces start at index first, and callers must have checked the list size before, since
    // the list is indexed without a test. The ASSERT leaves only this helper, not the calling
    // test.
    const double t3 = 1.0 / 3.0;
    const Bary P = {t3, t3, t3}, Q23 = {0, 0.5, 0.5}, Q13 = {0.5, 0, 0.5}, Q12 = {0.5, 0.5, 0};
    const Bary corners[3][4] = {{P, Q23, {0, 0, 1}, Q13}, {P, Q13, {1, 0, 0}, Q12}, {P, Q12, {0, 1, 0}, Q23}};
    for (size_t q = 0; q < 3; ++q) {
        const QEL_NurbsSurface3d_ptr piece(list[first + q]);
        ASSERT_TRUE(piece.IsValid());
        Bary const* c = corners[q];
        // A cubic with bilinear arguments has degree 3 in s and in t, so ten values in each
        // direction are more than enough to pin the piece down.
        for (int a = 0; a < 10; ++a)
            for (int b = 0; b < 10; ++b) {
                const double s = a / 9.0, t = b / 9.0;
                // Corners 0, 1, 2, 3 sit at (s, t) = (0, 0), (1, 0), (1, 1), (0, 1). That is why
                // the second edge is blended from c[3] to c[2].
                const Bary at = mix(mix(c[0], c[1], s), mix(c[3], c[2], s), t);
                EXPECT_LT(piece->getPointAt(s, t).Dist(cubicAt(at)), 1e-12) << q << " " << s << " " << t;
            }
    }
}

QEL_Surface3d_ptr square()
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0),
                                    QEL_3dPoint(0, 1, 0), QEL_Interval::Unit, QEL_Interval::Unit));
    return QEL_Surface3d_ptr(s);
}

// The five old entries must go, and the list must share the given surface, not hold a copy of it.
TEST(CreationResultList, SurfaceAloneReplacesTheList)
{
    ListOfQEL_Surface3d_ptr list;
    for (int k = 0; k < 5; ++k)
        list.Append(square());
    const QEL_Surface3d_ptr s = square();
    EXPECT_TRUE(QEL_CreationUtils::createResultList(s, list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].DataPtr(), s.DataPtr());
}

TEST(CreationResultList, TrianglesSplitIntoThreePiecesEach)
{
    ListOfQEL_Surface3d_ptr list;
    ASSERT_TRUE(QEL_CreationUtils::createResultList(cubicTriangle(), list));
    ASSERT_EQ(list.size(), 3u);
    expectPiecesOfTheCubic(list, 0);

    // The list still holds three pieces from the call before; a size of 6 and not 9 shows that the
    // call replaces them.
    const QEL_TriangleSurface_ptr two[2] = {cubicTriangle(), cubicTriangle()};
    ASSERT_TRUE(QEL_CreationUtils::createResultList(two, list));
    ASSERT_EQ(list.size(), 6u);
    expectPiecesOfTheCubic(list, 3);

    const QEL_Surface3d_ptr s = square();
    // The surface comes first, followed by the triangles in order, so their pieces start at 1 and
    // 4.
    ASSERT_TRUE(QEL_CreationUtils::createResultList(s, two, list));
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(list[0].DataPtr(), s.DataPtr());
    expectPiecesOfTheCubic(list, 1);
    expectPiecesOfTheCubic(list, 4);
}

TEST(CreationResultList, AMissingOrUnsplittableTriangleLeavesTheList)
{
    const QEL_Surface3d_ptr s = square();
    ListOfQEL_Surface3d_ptr list;
    list.Append(s);
    list.Append(s);
    const QEL_TriangleSurface_ptr none;
    QEL_TriangleBezierSurface_ptr empty;
    empty.Create(new QEL_TriangleBezierSurface());
    // The first pair has a usable triangle before the missing one. Nothing from that first
    // triangle may reach the list, so the result must be all or nothing.
    const QEL_TriangleSurface_ptr cases[][2] = {{cubicTriangle(), none},
                                                {none, cubicTriangle()},
                                                {QEL_TriangleSurface_ptr(empty), cubicTriangle()}};
    for (auto const& pair : cases) {
        EXPECT_FALSE(QEL_CreationUtils::createResultList(pair, list));
        EXPECT_FALSE(QEL_CreationUtils::createResultList(s, pair, list));
        // Picks the unusable triangle of the pair: the second if it is null, otherwise the first.
        EXPECT_FALSE(QEL_CreationUtils::createResultList(pair[1].IsNull() ? pair[1] : pair[0], list));
        EXPECT_EQ(list.size(), 2u);
    }
    EXPECT_FALSE(QEL_CreationUtils::createResultList(s, nullptr, list));
    // The cast gives the null pointer the array type, so the overload for two triangles is the one
    // called.
    EXPECT_FALSE(QEL_CreationUtils::createResultList(static_cast<QEL_TriangleSurface_ptr const*>(nullptr), list));
    EXPECT_EQ(list.size(), 2u);
}

} // namespace
