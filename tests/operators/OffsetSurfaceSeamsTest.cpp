/*
 * Checks the functions that record the seams of a NURBS surface, the inner knots whose
 * multiplicity reaches the degree, and that restore smoothness across them after control points
 * have moved. Record carries the arrays these functions share, and determine() fills it before
 * restore() uses it. The tests make seams by inserting knots, disturb control points by hand and
 * compare the net, or its distance from the C1 condition, before and after. Others cover the
 * updating of stored indices and parameters, and input that must change nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ApproxTestSurfaces.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/detail/OffsetSurfaceSeams.h"

using approx_test::controlNet;

namespace {

// Index 0 stands for seams in u and 1 for seams in v. t, a and b hold a seam's parameter and the
// next distinct knots around it, s its row in the net. c1 and g1 list rows counted in the other
// direction, so c1[0] holds v indices.
struct Record {
    QEL_ListOfDouble t[2], a[2], b[2];
    QEL_ListOfSizeType s[2];
    ListOfQEL_ListOfSizeType c1[2], g1[2];

    void determine(QEL_NurbsSurface3d_ptr const& surface) { qel_detail::determineC0data(t, a, b, s, c1, g1, surface); }
    void restore(QEL_NurbsSurface3d_ptr& surface) const { qel_detail::restoreC0conti(t, a, b, s, c1, g1, surface); }
};

std::vector<size_t> rows(QEL_ListOfSizeType const& list) { return list.Vector(); }

QEL_ListOfDouble listOf(std::vector<double> const& values)
{
    QEL_ListOfDouble list;
    for (double x : values)
        list.Append(x);
    return list;
}

QEL_KnotVector bezier(size_t degree) { return QEL_KnotVector(degree, degree + 1, QEL_Interval::Unit, true); }

// A smooth curved patch of the given degrees (a single Bezier patch).
QEL_NurbsSurface3d_ptr smoothPatch(size_t du, size_t dv) { return approx_test::wavySurface(bezier(du), bezier(dv)); }

void insert(QEL_NurbsSurface3d_ptr const& s, QEL_ParamDirection dir, double t, size_t multiplicity)
{
    // A fatal assertion leaves only the function it stands in, so a test carries on after a failed
    // insert() or move(). point() returns a value, which rules out ASSERT_TRUE there.
    ASSERT_TRUE(s->insertKnot(dir, t, multiplicity, 0.0, true));
}

QEL_3dPoint point(QEL_NurbsSurface3d_ptr const& s, size_t i, size_t j)
{
    QEL_3dPoint p;
    EXPECT_TRUE(s->getControlPoint(i, j, p));
    return p;
}

void move(QEL_NurbsSurface3d_ptr const& s, size_t i, size_t j, QEL_3dVector const& by)
{
    ASSERT_TRUE(s->setControlPoint(i, j, point(s, i, j) + by));
}

// How far P0 of a u-seam row (or of a v-seam column) lies from the C1 point of its neighbours.
double c1Gap(QEL_NurbsSurface3d_ptr const& s, int d, size_t seam, size_t r, double t, double a, double b)
{
    auto at = [&](size_t k) { return d == 0 ? point(s, k, r) : point(s, r, k); };
    // Across a knot t between a and b, C1 means that P0 divides the segment from P- to P+ in the
    // ratio (t - a) : (b - t). With a = 0, t = 0.4 and b = 1 it is 0.6 P- + 0.4 P+.
    const QEL_3dPoint q = ((b - t) * at(seam - 1) + (t - a) * at(seam + 1)) / (b - a);
    return at(seam).Dist(q);
}

double netShift(MatrixOfQEL_3dPoint const& a, MatrixOfQEL_3dPoint const& b)
{
    double worst = 0.0;
    for (size_t i = 0; i < a.rowCount(); ++i)
        for (size_t j = 0; j < a.columnCount(); ++j)
            worst = std::fmax(worst, a(i, j).Dist(b(i, j)));
    return worst;
}

TEST(OffsetSurfaceSeams, SurfaceWithoutSeamsGivesAnEmptyRecordAndRestoresNothing)
{
    QEL_NurbsSurface3d_ptr s = smoothPatch(3, 3);
    insert(s, QEL_PARAM_U, 0.5, 2); // multiplicity below the degree: no seam
    Record r;
    r.determine(s);
    for (int d = 0; d < 2; ++d) {
        EXPECT_EQ(r.t[d].size(), 0u);
        EXPECT_EQ(r.s[d].size(), 0u);
        EXPECT_EQ(r.c1[d].size(), 0u);
        EXPECT_EQ(r.g1[d].size(), 0u);
    }
    const MatrixOfQEL_3dPoint before = controlNet(s);
    r.restore(s);
    EXPECT_EQ(netShift(before, controlNet(s)), 0.0);
}

TEST(OffsetSurfaceSeams, KnotInsertedSeamIsRecordedAndRestoredExactlyC1)
{
    QEL_NurbsSurface3d_ptr s = smoothPatch(3, 3);
    // Three more knots turn 4 rows into 7, with the seam points in row 3. The net has 4 columns,
    // so the boundary rows recorded as C1 are 0 and 3; the inner ones are restored as well without
    // being listed.
    insert(s, QEL_PARAM_U, 0.4, 3);
    Record r;
    r.determine(s);
    ASSERT_EQ(r.t[0].size(), 1u);
    EXPECT_EQ(r.t[1].size(), 0u);
    EXPECT_DOUBLE_EQ(r.t[0][0], 0.4);
    EXPECT_DOUBLE_EQ(r.a[0][0], 0.0);
    EXPECT_DOUBLE_EQ(r.b[0][0], 1.0);
    ASSERT_EQ(r.s[0][0], 3u);
    EXPECT_EQ(rows(r.c1[0][0]), (std::vector<size_t>{0, 3}));
    EXPECT_EQ(r.g1[0][0].size(), 0u);

    // A seam that is already C1 keeps every point.
    const MatrixOfQEL_3dPoint before = controlNet(s);
    r.restore(s);
    EXPECT_LT(netShift(before, controlNet(s)), 1e-12);

    // Moved P+ of the first row, a middle row and the last: every row ends exactly C1 again.
    for (size_t row : {0u, 1u, 3u})
        move(s, 4, row, QEL_3dVector(0.05, -0.1, 0.3));
    r.restore(s);
    for (size_t row = 0; row < 4; ++row)
        EXPECT_LT(c1Gap(s, 0, 3, row, 0.4, 0.0, 1.0), 1e-12) << row;
    // The seam points themselves never move.
    for (size_t row = 0; row < 4; ++row)
        EXPECT_EQ(point(s, 3, row), before(3, row));
}

TEST(OffsetSurfaceSeams, CreaseStaysAndG1BoundaryRowIsMadeStraight)
{
    // A crease: the seam row pushed out of line at both boundary rows.
    QEL_NurbsSurface3d_ptr crease = smoothPatch(3, 2);
    insert(crease, QEL_PARAM_U, 0.5, 3);
    // P0 is lifted in every row while its neighbours stay, so no row is C1 or G1. The seam is
    // still recorded, but with empty row lists, and restore() leaves it alone.
    for (size_t row = 0; row < 3; ++row)
        move(crease, 3, row, QEL_3dVector(0.0, 0.0, 1.0));
    Record r;
    r.determine(crease);
    ASSERT_EQ(r.c1[0].size(), 1u);
    EXPECT_EQ(r.c1[0][0].size(), 0u);
    EXPECT_EQ(r.g1[0][0].size(), 0u);
    const MatrixOfQEL_3dPoint before = controlNet(crease);
    r.restore(crease);
    EXPECT_EQ(netShift(before, controlNet(crease)), 0.0);

    // G1 at the last row: P0 slid along the line of its neighbours, C1 at the first row.
    QEL_NurbsSurface3d_ptr g1 = smoothPatch(3, 2);
    insert(g1, QEL_PARAM_U, 0.5, 3);
    const QEL_3dVector along = point(g1, 4, 2) - point(g1, 2, 2);
    // At t = 0.5 P0 lies midway between its neighbours, and this moves it to 0.7 of the way. The
    // tangent keeps its direction but jumps in length, so row 2 is G1 and no longer C1.
    move(g1, 3, 2, 0.2 * along);
    r.determine(g1);
    EXPECT_EQ(rows(r.c1[0][0]), (std::vector<size_t>{0}));
    EXPECT_EQ(rows(r.g1[0][0]), (std::vector<size_t>{2}));
    // The neighbours are bent off the line; the restoration puts them back on one through P0.
    move(g1, 4, 2, QEL_3dVector(0.0, 0.0, 0.2));
    const QEL_3dPoint p0 = point(g1, 3, 2);
    const double before0 = p0.Dist(point(g1, 2, 2)), before2 = p0.Dist(point(g1, 4, 2));
    r.restore(g1);
    // The cross product puts the three points on one line, the positive dot product keeps P0
    // between its neighbours, and the length bounds forbid either leg to grow.
    const QEL_3dVector left = p0 - point(g1, 2, 2), right = point(g1, 4, 2) - p0;
    EXPECT_LT(CrossProduct(left, right).Length(), 1e-12);
    EXPECT_GT(left * right, 0.0);
    EXPECT_LE(left.Length(), before0 + 1e-12);
    EXPECT_LE(right.Length(), before2 + 1e-12);
}

TEST(OffsetSurfaceSeams, BoundaryRowsCountOnlyAtClampedEnds)
{
    // v is unclamped: neither boundary row of the u-seam is tested.
    QEL_NurbsSurface3d_ptr s = approx_test::wavySurface(bezier(3), QEL_KnotVector(2, 5, QEL_Interval::Unit, false));
    // Inserting knots does not change the shape, so the surface is smooth across this seam; the
    // row lists stay empty only because v is unclamped.
    insert(s, QEL_PARAM_U, 0.5, 3);
    Record r;
    r.determine(s);
    ASSERT_EQ(r.c1[0].size(), 1u);
    EXPECT_EQ(r.c1[0][0].size(), 0u);
    EXPECT_EQ(r.g1[0][0].size(), 0u);
}

TEST(OffsetSurfaceSeams, DegreeTwoSeamsCloserThanThreeRowsAreSkipped)
{
    struct Case {
        std::vector<double> knots;
        size_t first, second;
        bool restored;
    };
    // In the first case the seams at 3 and 4 lie in rows 4 and 6, and row 5 is P+ of one and P- of
    // the other. The extra knot 3.5 in the second case adds a row, so the seams in rows 4 and 7
    // share no neighbour.
    const Case cases[] = {{{0, 0, 1, 2, 3, 3, 4, 4, 5, 5}, 4, 6, false}, {{0, 0, 1, 2, 3, 3, 3.5, 4, 4, 5, 5}, 4, 7, true}};
    for (Case const& c : cases) {
        QEL_NurbsSurface3d_ptr s = approx_test::wavySurface(QEL_KnotVector(2, listOf(c.knots)), bezier(2));
        Record r;
        r.determine(s);
        ASSERT_EQ(r.s[0].size(), 2u);
        EXPECT_EQ(r.s[0][0], c.first);
        EXPECT_EQ(r.s[0][1], c.second);
        // Make both seams C1 at the boundary rows by hand, then disturb the middle row.
        for (size_t k = 0; k < 2; ++k) {
            const size_t seam = r.s[0][k];
            const double t = r.t[0][k], a = r.a[0][k], b = r.b[0][k];
            for (size_t row = 0; row < 3; ++row) {
                const QEL_3dPoint q = ((b - t) * point(s, seam - 1, row) + (t - a) * point(s, seam + 1, row)) / (b - a);
                ASSERT_TRUE(s->setControlPoint(seam, row, q));
            }
        }
        // The row lists depend on the control points, so they are determined again once the seams
        // are C1. Moving P+ by 0.25 then opens a gap of 0.5 * 0.25 = 0.125 at the first seam of
        // the first case.
        r.determine(s);
        ASSERT_EQ(rows(r.c1[0][0]), (std::vector<size_t>{0, 2}));
        for (size_t k = 0; k < 2; ++k)
            move(s, r.s[0][k] + 1, 1, QEL_3dVector(0.0, 0.0, 0.25));
        const MatrixOfQEL_3dPoint before = controlNet(s);
        r.restore(s);
        for (size_t k = 0; k < 2; ++k) {
            const double gap = c1Gap(s, 0, r.s[0][k], 1, r.t[0][k], r.a[0][k], r.b[0][k]);
            if (c.restored)
                EXPECT_LT(gap, 1e-12) << c.second;
            else
                EXPECT_GT(gap, 0.01) << c.second;
        }
        if (!c.restored) {
            EXPECT_EQ(netShift(before, controlNet(s)), 0.0);
        }
    }
}

TEST(OffsetSurfaceSeams, CrossingOfTwoSeamsIsMadeC1BothWays)
{
    QEL_NurbsSurface3d_ptr s = smoothPatch(3, 3);
    insert(s, QEL_PARAM_U, 0.4, 3);
    insert(s, QEL_PARAM_V, 0.7, 3);
    Record r;
    r.determine(s);
    ASSERT_EQ(r.s[0].size(), 1u);
    ASSERT_EQ(r.s[1].size(), 1u);
    const size_t su = r.s[0][0], sv = r.s[1][0];
    EXPECT_EQ(rows(r.c1[0][0]), (std::vector<size_t>{0, sv, 6}));
    EXPECT_EQ(rows(r.c1[1][0]), (std::vector<size_t>{0, su, 6}));

    // A smooth crossing (including its twist) keeps all points.
    const MatrixOfQEL_3dPoint before = controlNet(s);
    r.restore(s);
    EXPECT_LT(netShift(before, controlNet(s)), 1e-12);

    // Disturb one diagonal point and the rows elsewhere along both seams.
    move(s, su + 1, sv + 1, QEL_3dVector(0.1, 0.2, -0.3));
    move(s, su - 1, 1, QEL_3dVector(0.0, 0.0, 0.2));
    move(s, 5, sv - 1, QEL_3dVector(0.1, 0.0, 0.0));
    r.restore(s);
    const double tu = r.t[0][0], au = r.a[0][0], bu = r.b[0][0];
    const double tv = r.t[1][0], av = r.a[1][0], bv = r.b[1][0];
    for (size_t row = 0; row < 7; ++row) {
        EXPECT_LT(c1Gap(s, 0, su, row, tu, au, bu), 1e-12) << "u-seam row " << row;
        EXPECT_LT(c1Gap(s, 1, sv, row, tv, av, bv), 1e-12) << "v-seam column " << row;
    }
}

TEST(OffsetSurfaceSeams, IndicesFollowInsertedKnotsAndParametersFollowKnotVectors)
{
    Record r;
    r.s[0].Append(3);
    r.s[0].Append(7);
    r.s[1].Append(4);
    r.c1[0].resize(2, QEL_ListOfSizeType());
    r.c1[0][0].Append(0);
    r.c1[0][0].Append(4);
    r.c1[1].resize(1, QEL_ListOfSizeType());
    for (size_t row : {0u, 3u, 7u, 9u})
        r.c1[1][0].Append(row);
    r.g1[0].resize(2, QEL_ListOfSizeType());
    r.g1[1].resize(1, QEL_ListOfSizeType());
    r.g1[1][0].Append(9);

    Record beyond = r;
    // 20 lies past every stored u index, so nothing moves. Position 5 below raises the u indices
    // beyond it by one: seam 7 becomes 8, and rows 7 and 9 of the v-seam become 8 and 10. s[1] and
    // c1[0] count in v and stay.
    qel_detail::updateC0indices(beyond.s, beyond.c1, beyond.g1, QEL_PARAM_U, 20);
    EXPECT_EQ(rows(beyond.s[0]), rows(r.s[0]));
    EXPECT_EQ(rows(beyond.c1[1][0]), rows(r.c1[1][0]));

    qel_detail::updateC0indices(r.s, r.c1, r.g1, QEL_PARAM_U, 5);
    EXPECT_EQ(rows(r.s[0]), (std::vector<size_t>{3, 8}));
    EXPECT_EQ(rows(r.s[1]), (std::vector<size_t>{4}));
    EXPECT_EQ(rows(r.c1[1][0]), (std::vector<size_t>{0, 3, 8, 10}));
    EXPECT_EQ(rows(r.g1[1][0]), (std::vector<size_t>{10}));
    EXPECT_EQ(rows(r.c1[0][0]), (std::vector<size_t>{0, 4}));

    // Re-read from a surface whose domains were stretched: the values of the new knots.
    QEL_NurbsSurface3d_ptr s = smoothPatch(3, 3);
    insert(s, QEL_PARAM_U, 0.4, 3);
    insert(s, QEL_PARAM_V, 0.7, 3);
    Record seams;
    seams.determine(s);
    ASSERT_TRUE(s->setDomain(QEL_PARAM_U, QEL_Interval(0.0, 10.0)));
    ASSERT_TRUE(s->setDomain(QEL_PARAM_V, QEL_Interval(-1.0, 1.0)));
    const QEL_KnotVector knots[2] = {s->getKnotVector(QEL_PARAM_U), s->getKnotVector(QEL_PARAM_V)};
    // The rows in seams.s select the knots, so the knot vectors have to be read after setDomain().
    // The seam at v = 0.7 moves to -1 + 2 * 0.7 = 0.4.
    qel_detail::updateC0parameters(seams.t, seams.a, seams.b, seams.s, knots);
    EXPECT_DOUBLE_EQ(seams.t[0][0], 4.0);
    EXPECT_DOUBLE_EQ(seams.a[0][0], 0.0);
    EXPECT_DOUBLE_EQ(seams.b[0][0], 10.0);
    EXPECT_DOUBLE_EQ(seams.t[1][0], 0.4);
    EXPECT_DOUBLE_EQ(seams.a[1][0], -1.0);
    EXPECT_DOUBLE_EQ(seams.b[1][0], 1.0);
}

TEST(OffsetSurfaceSeams, BadRecordsAndSurfacesChangeNothing)
{
    // Null surfaces, a default-constructed surface and null arrays have to be passed over; these
    // calls are tested by simply returning.
    Record empty;
    QEL_NurbsSurface3d_ptr none;
    empty.determine(none);
    empty.restore(none);
    QEL_NurbsSurface3d_ptr invalid;
    invalid.Create(new QEL_NurbsSurface3d());
    empty.determine(invalid);
    empty.restore(invalid);
    qel_detail::determineC0data(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, invalid);
    qel_detail::updateC0indices(nullptr, nullptr, nullptr, QEL_PARAM_U, 0);
    qel_detail::updateC0parameters(nullptr, nullptr, nullptr, nullptr, nullptr);

    // Seams whose rows lie outside the net, or whose knots are not a < t < b.
    QEL_NurbsSurface3d_ptr s = smoothPatch(3, 3);
    Record bad;
    // The u-seam sits in row 3, the last of four, and so has no P+. For the v-seam a equals t,
    // which leaves an empty span before it. Row 99 is outside the net too.
    for (int d = 0; d < 2; ++d) {
        bad.t[d].Append(0.5);
        bad.a[d].Append(d == 0 ? 0.0 : 0.5);
        bad.b[d].Append(1.0);
        bad.s[d].Append(d == 0 ? 3 : 1);
        bad.c1[d].resize(1, QEL_ListOfSizeType());
        bad.c1[d][0].Append(0);
        bad.c1[d][0].Append(99);
        bad.g1[d].resize(1, QEL_ListOfSizeType());
        bad.g1[d][0].Append(1);
    }
    const MatrixOfQEL_3dPoint before = controlNet(s);
    bad.restore(s);
    EXPECT_EQ(netShift(before, controlNet(s)), 0.0);
}

} // namespace
