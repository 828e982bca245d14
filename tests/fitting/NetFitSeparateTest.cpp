/*
 * Checks the separate tensor-product fit, which splits the net at knots where it is only C0, fits
 * each patch to its own data and joins the patches along shared control points. Scattered and
 * gridded data are mostly sampled from a known surface, so a fit on the same knots must give that
 * surface's net back. Where no known net is the measure, the expected one comes from the plain
 * fit, either of the whole or of patches cut and joined by hand, and must match exactly. The last
 * test passes inconsistent arguments and expects failure without a change to the output.
 */
#include "ScatteredCase.h"

#include "qel/fitting/ApproxUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

using QEL_ApproxUtils::Weight;
using fit_test::RationalNet;
using fit_test::Scattered;
using fit_test::expectNet;
using fit_test::listOf;
using fit_test::randomParams;

namespace {

// Cubic, only C0 at 0.5: nine control points, pieces of five sharing the fifth.
QEL_KnotVector creaseU() { return QEL_KnotVector(3, listOf({0.0, 0.3, 0.5, 0.5, 0.5, 0.8, 1.0}), false); }
// Quadratic on [-1, 2], only C0 at 0.5: five control points, pieces of three sharing the third.
QEL_KnotVector creaseV() { return QEL_KnotVector(2, listOf({-1.0, 0.5, 0.5, 2.0}), false); }

// Gridded input for one fit: points(i, j) belongs to paramsU[i] and paramsV[j]. The fixed lists
// hold row and column indices, not parameters. A seam value of -1 fits that direction open, and 2
// asks for a closed C2 seam. Conditions left empty impose nothing.
struct Gridded {
    MatrixOfQEL_3dPoint points;
    QEL_ListOfDouble paramsU, paramsV, pU, pV, pUU, pVV;
    QEL_ListOfSizeType fixedU, fixedV;
    MatrixOfQEL_3dVector dU, dV, dUU, dVV, dUV, dUUV, dUVV, dUUVV;
    int seamU = -1, seamV = -1;
    bool maxPointWeight = false;

    // Replaces the parameters and the points only; conditions, fixed indices and seams set earlier
    // stay, so their sizes have to fit the new grid.
    void sample(const RationalNet& s, const QEL_ListOfDouble& u, const QEL_ListOfDouble& v)
    {
        paramsU = u;
        paramsV = v;
        points.resize(u.size(), v.size());
        for (size_t i = 0; i < u.size(); ++i)
            for (size_t j = 0; j < v.size(); ++j)
                points(i, j) = s.point(u[i], v[j]);
    }
    // The separate fit of points or vectors, or the plain fit of points.
    template <class MV>
    bool fitWith(bool separate, const MV& values, const QEL_KnotVector& ku, const QEL_KnotVector& kv,
                 const QEL_MatrixOfDouble* w, MV& out, const Weight& wu = Weight(), const Weight& wv = Weight()) const
    {
        if (separate)
            return QEL_ApproxUtils::evalDeBoorNetSeparate(values, paramsU, paramsV, fixedU, fixedV, dU, pU, dV, pV, dUU,
                                                          pUU, dVV, pVV, dUV, dUUV, dUVV, dUUVV, ku, kv, seamU, seamV, w,
                                                          out, wu, wv, maxPointWeight);
        // The plain fit is instantiated for points only. With vectors the branch is discarded at
        // compile time, and asking for the plain fit returns false without touching out.
        if constexpr (std::is_same<MV, MatrixOfQEL_3dPoint>::value)
            return QEL_ApproxUtils::evalDeBoorNet(values, paramsU, paramsV, fixedU, fixedV, dU, pU, dV, pV, dUU, pUU,
                                                  dVV, pVV, dUV, dUUV, dUVV, dUUVV, ku, kv, seamU, seamV, w, out, wu,
                                                  wv, maxPointWeight);
        return false;
    }
};

// The parameters with every u (or v, by index) on the break added once more on it.
ListOfQEL_2dPoint withBreakParams(ListOfQEL_2dPoint params)
{
    // Appends 20 parameters whatever the input holds: ten on u = 0.5 with v from 0 to 0.9, and ten
    // on v = 0.5 with u from 0 to 0.9. At k = 5 both are (0.5, 0.5), so the data also contain a
    // duplicate at the crossing of the breaks.
    for (size_t k = 0; k < 10; ++k) {
        params.Append(QEL_2dPoint(0.5, 0.1 * double(k)));
        params.Append(QEL_2dPoint(0.1 * double(k), 0.5));
    }
    return params;
}

}  // namespace

TEST(NetFitSeparate, WithoutBreaksItIsThePlainFit)
{
    // With a degree, a count and an interval, the last argument asks for clamped ends, so this one
    // is uniform and unclamped. With a knot list, as in creaseU, the last argument asks for a
    // periodic knot vector instead.
    const QEL_KnotVector periodic(3, 9, QEL_Interval(0.0, 1.0), false);
    const QEL_KnotVector clamped(2, 6, QEL_Interval(-1.0, 2.0), true);
    for (int seamU : {-1, 2}) {
        const RationalNet surface(periodic, clamped, true);
        Scattered s;
        s.sample(surface, randomParams(200, QEL_Interval(0, 1), QEL_Interval(-1, 2), 1));
        s.seamU = seamU;
        MatrixOfQEL_3dPoint separate, plain;
        ASSERT_TRUE(s.fit(true, periodic, clamped, &surface.weights, separate, Weight(0.01), Weight(0.0, 0.01)));
        ASSERT_TRUE(s.fit(false, periodic, clamped, &surface.weights, plain, Weight(0.01), Weight(0.0, 0.01)));
        // Equality is exact, without a tolerance: with nothing to split, the separate fit has to
        // do the same arithmetic in the same order as the plain one.
        EXPECT_EQ(separate, plain);

        Gridded g;
        g.sample(surface, fit_test::uniformList(0.0, 1.0, 15), fit_test::uniformList(-1.0, 2.0, 11));
        g.seamU = seamU;
        ASSERT_TRUE(g.fitWith(true, g.points, periodic, clamped, &surface.weights, separate));
        ASSERT_TRUE(g.fitWith(false, g.points, periodic, clamped, &surface.weights, plain));
        EXPECT_EQ(separate, plain);
    }
}

TEST(NetFitSeparate, ScatteredPatchesRecoverACreasedRationalSurface)
{
    struct Case {
        QEL_KnotVector ku, kv;
    };
    // The first case splits u alone, giving two patches of 5 x 6 control points. The second splits
    // both directions, giving four patches of 5 x 3.
    const Case cases[] = {{creaseU(), QEL_KnotVector(3, 6, QEL_Interval(-1.0, 2.0), true)}, {creaseU(), creaseV()}};
    for (const Case& c : cases) {
        const RationalNet surface(c.ku, c.kv, true);
        Scattered s;
        s.sample(surface, withBreakParams(randomParams(600, QEL_Interval(0, 1), QEL_Interval(-1, 2), 2)));
        MatrixOfQEL_3dPoint net;
        ASSERT_TRUE(s.fit(true, c.ku, c.kv, &surface.weights, net));
        // The data lie on a surface with these very knots and weights, so the least squares
        // residual is zero and the net comes back up to rounding.
        expectNet(net, surface.net, 1e-9);

        // The vector overload fits the same numbers.
        MatrixOfQEL_3dVector fitted;
        ASSERT_TRUE(s.fitWith(true, s.vectors(), c.ku, c.kv, &surface.weights, fitted));
        fit_test::expectSameNumbers(fitted, net);
    }
}

TEST(NetFitSeparate, ConditionsAndFixedPointsGoToTheirPatches)
{
    const RationalNet surface(creaseU(), creaseV(), false);
    Scattered s;
    // Few points in the patch u > 0.5, v > 0.5: derivative conditions complete it.
    ListOfQEL_2dPoint params;
    const ListOfQEL_2dPoint all = randomParams(400, QEL_Interval(0, 1), QEL_Interval(-1, 2), 4);
    // Keeps the points outside the patch and, inside it, only those whose index is a multiple of
    // 20. The patch covers a quarter of the domain, so of about 100 points some five remain.
    for (size_t k = 0; k < all.size(); ++k)
        if (all[k][0] < 0.5 || all[k][1] < 0.5 || k % 20 == 0)
            params.Append(all[k]);
    size_t inPatch = 0;
    for (size_t k = 0; k < params.size(); ++k)
        inPatch += params[k][0] > 0.5 && params[k][1] > 0.5;
    // Guards the premise. The patch has 5 x 3 = 15 control points, so fewer than 15 points cannot
    // determine it, yet some are needed because derivatives alone leave its position open.
    ASSERT_GE(inPatch, 4u);
    ASSERT_LT(inPatch, 15u);
    s.sample(surface, params);
    // Derivative orders in u and v for each kind of condition. The row order must match the index
    // of derivs and derivParams.
    static const size_t orders[5][2] = {{1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}};
    for (size_t k = 0; k < 5; ++k) {
        // Twelve parameters of each kind, 60 in all, drawn from the sparse patch alone, where the
        // derivatives have one value.
        s.derivParams[k] = randomParams(12, QEL_Interval(0.5, 1), QEL_Interval(0.5, 2), 30 + unsigned(k));
        for (size_t q = 0; q < s.derivParams[k].size(); ++q)
            s.derivs[k].Append(surface.derivative(s.derivParams[k][q][0], s.derivParams[k][q][1], orders[k][0],
                                                  orders[k][1]));
    }
    MatrixOfQEL_3dPoint net;
    ASSERT_TRUE(s.fit(true, surface.ku, surface.kv, nullptr, net));
    expectNet(net, surface.net, 1e-8);

    // Without them that patch has too little data.
    Scattered bare = s;
    // Values and parameters are emptied together, since lists of different lengths would be
    // rejected for that reason and not for the lack of data.
    for (size_t k = 0; k < 5; ++k) {
        bare.derivs[k].RemoveAll(true);
        bare.derivParams[k].RemoveAll(true);
    }
    EXPECT_FALSE(bare.fit(true, surface.ku, surface.kv, nullptr, net));
    // The net still has the 9 x 5 size of the successful fit before: a failing fit does not resize
    // it.
    EXPECT_EQ(net.rowCount(), 9u);
    EXPECT_EQ(net.columnCount(), 5u);
    // ... unless bending rows fill it in.
    EXPECT_TRUE(bare.fit(true, surface.ku, surface.kv, nullptr, net, Weight(0.01), Weight(0.01)));
}

TEST(NetFitSeparate, ClosedSplitDirectionWrapsScatteredData)
{
    // Periodic with period 1, so the knots continue as -0.25 and -0.5 below 0 and as 1.25 and 1.5
    // above 1. The triple knot at 0.5 is the only break; the seam itself is smooth.
    const QEL_KnotVector ku(3, listOf({0.0, 0.25, 0.5, 0.5, 0.5, 0.75, 1.0}), true);
    const QEL_KnotVector kv(2, 5, QEL_Interval(0.0, 1.0), true);
    const RationalNet surface(ku, kv, false);
    Scattered s;
    s.sample(surface, randomParams(300, QEL_Interval(0, 1), QEL_Interval(0, 1), 6));
    s.fixed.Append(0);
    s.seamU = 2;
    MatrixOfQEL_3dPoint net;
    ASSERT_TRUE(s.fit(true, ku, kv, nullptr, net));

    // The two u patches by hand: each fitted open to its data, the first also to the data whose
    // u - 1 reaches its knots below 0 (after its own), the last to those whose u + 1 reaches
    // its knots above 1.
    ListOfQEL_KnotVector pieces;
    ASSERT_TRUE(ku.getLinkedKnotVectors(pieces));
    ASSERT_EQ(pieces.size(), 2u);
    // Two pieces of five control points share one, so 2 * 5 - 1 = 9 rows.
    MatrixOfQEL_3dPoint expected(9, 5);
    for (size_t i = 0; i < 2; ++i) {
        const QEL_KnotVector& piece = pieces[i];
        // The window runs from the outermost knot of the piece to the break: [-0.5, 0.5] for the
        // first and [0.5, 1.5] for the last. A datum at u = 0.8 enters the first as -0.2 and the
        // last as 0.8.
        const double lo = i == 0 ? piece.getKnotValue(0) : 0.5;
        const double hi = i == 1 ? piece.getKnotValue(piece.getKnotCount() - 1) : 0.5;
        const double shift = i == 0 ? -1.0 : 1.0;
        Scattered p;
        // Own data come first and shifted data second. The order of the rows affects rounding, and
        // the final comparison is exact, so the passes cannot be merged or swapped.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t k = 0; k < s.params.size(); ++k) {
                const double u = s.params[k][0] + (pass == 0 ? 0.0 : shift);
                if (u >= lo && u <= hi) {
                    // The index is taken before the point is appended, so it is the place the
                    // point is about to get. A shifted copy of point 0 is fixed as well.
                    if (k == 0)
                        p.fixed.Append(p.points.size());
                    p.params.Append(QEL_2dPoint(u, s.params[k][1]));
                    p.points.Append(s.points[k]);
                }
            }
        ASSERT_GT(p.points.size(), 100u);
        MatrixOfQEL_3dPoint patch;
        ASSERT_TRUE(p.fit(false, piece, kv, nullptr, patch));
        // Piece i fills rows 4i to 4i + 4. Row 4 is written twice and keeps the values of the
        // second piece, which the net must hold too.
        for (size_t r = 0; r < 5; ++r)
            for (size_t c = 0; c < 5; ++c)
                expected(4 * i + r, c) = patch(r, c);
    }
    EXPECT_EQ(net, expected);
}

TEST(NetFitSeparate, GriddedPatchesRecoverACreasedSurface)
{
    const RationalNet surface(creaseU(), creaseV(), true);
    Gridded g;
    g.sample(surface, fit_test::uniformList(0.0, 1.0, 21), fit_test::uniformList(-1.0, 2.0, 13));
    // The crease has to lie on a grid line, so that the patches on both sides get that line: 10/20
    // = 0.5 in u and -1 + 3 * 6/12 = 0.5 in v.
    ASSERT_EQ(g.paramsU[10], 0.5);
    ASSERT_EQ(g.paramsV[6], 0.5);
    MatrixOfQEL_3dPoint net;
    ASSERT_TRUE(g.fitWith(true, g.points, surface.ku, surface.kv, &surface.weights, net));
    expectNet(net, surface.net, 1e-9);

    // The vector overload, and polynomial data with u-derivative lines and fixed rows.
    MatrixOfQEL_3dVector vectors(g.points.rowCount(), g.points.columnCount()), fitted;
    for (size_t e = 0; e < g.points.size(); ++e)
        vectors[e] = g.points[e] - QEL_3dPoint::Origin;
    ASSERT_TRUE(g.fitWith(true, vectors, surface.ku, surface.kv, &surface.weights, fitted));
    fit_test::expectSameNumbers(fitted, net);

    const RationalNet polynomial(creaseU(), creaseV(), false);
    Gridded d;
    d.sample(polynomial, fit_test::uniformList(0.0, 1.0, 11), fit_test::uniformList(-1.0, 2.0, 13));
    // (A derivative on the crease would have two values.)
    d.pU = listOf({0.25, 0.75});
    // One row for each entry of pU and one column for each entry of paramsV. The lines at 0.25 and
    // 0.75 give each u patch one.
    d.dU.resize(2, 13);
    for (size_t k = 0; k < 2; ++k)
        for (size_t j = 0; j < 13; ++j)
            d.dU(k, j) = polynomial.derivative(d.pU[k], d.paramsV[j], 1, 0);
    // Row 5 is u = 0.5, the crease, and so belongs to both u patches.
    d.fixedU.Append(5);
    ASSERT_TRUE(d.fitWith(true, d.points, polynomial.ku, polynomial.kv, nullptr, net));
    expectNet(net, polynomial.net, 1e-9);
}

TEST(NetFitSeparate, GriddedClosedDirectionWrapsRowsAtBothEnds)
{
    // Closed in u without a break, split in v: both patches are fitted closed in u to the data
    // rows with the rows of either end wrapped in.
    const QEL_KnotVector ku(3, 8, QEL_Interval(0.0, 1.0), false);
    RationalNet surface(ku, creaseV(), false);
    Gridded g;
    QEL_ListOfDouble paramsU;
    // Stops at 15/16, because u = 1 is the same place as u = 0 on the closed surface.
    for (size_t i = 0; i < 16; ++i)
        paramsU.Append(double(i) / 16.0);
    g.sample(surface, paramsU, fit_test::uniformList(-1.0, 2.0, 13));
    g.seamU = 2;
    MatrixOfQEL_3dPoint net;
    ASSERT_TRUE(g.fitWith(true, g.points, ku, surface.kv, nullptr, net));

    const double below = ku.getKnotValue(0), above = ku.getKnotValue(ku.getKnotCount() - 1);
    QEL_ListOfDouble wrappedU;
    std::vector<size_t> rows;
    // Here the shifts run upwards, so wrappedU increases from end to end. The knots reach from
    // -0.4 to 1.4: rows 10 to 15 come in below, rows 0 to 6 above, and 6 + 16 + 7 = 29 rows
    // result.
    for (double shift : {-1.0, 0.0, 1.0})
        for (size_t i = 0; i < paramsU.size(); ++i)
            if (paramsU[i] + shift >= below && paramsU[i] + shift <= above) {
                wrappedU.Append(paramsU[i] + shift);
                // Remembers the source row, since a wrapped row reuses the points of the original
                // one.
                rows.push_back(i);
            }
    ASSERT_GT(wrappedU.size(), paramsU.size());
    ListOfQEL_KnotVector pieces;
    ASSERT_TRUE(surface.kv.getLinkedKnotVectors(pieces));
    MatrixOfQEL_3dPoint expected(ku.getControlPointCount(), 5);
    for (size_t j = 0; j < 2; ++j) {
        Gridded p;
        p.paramsU = wrappedU;
        // Column 6 is v = 0.5 and goes to both patches, so each gets seven columns; the second
        // starts at offset 6.
        for (size_t c = 0; c < 13; ++c)
            if (j == 0 ? c <= 6 : c >= 6)
                p.paramsV.Append(g.paramsV[c]);
        p.points.resize(rows.size(), p.paramsV.size());
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < p.paramsV.size(); ++c)
                p.points(r, c) = g.points(rows[r], c + (j == 0 ? 0 : 6));
        p.seamU = 2;
        MatrixOfQEL_3dPoint patch;
        ASSERT_TRUE(p.fitWith(false, p.points, ku, pieces[j], nullptr, patch));
        // Patch j fills columns 2j to 2j + 2. The shared column 2 ends up with the values of the
        // second patch.
        for (size_t r = 0; r < patch.rowCount(); ++r)
            for (size_t c = 0; c < 3; ++c)
                expected(r, 2 * j + c) = patch(r, c);
    }
    EXPECT_EQ(net, expected);
}

TEST(NetFitSeparate, RejectedArgumentsLeaveTheNetUntouched)
{
    const RationalNet surface(creaseU(), creaseV(), true);
    Scattered s;
    s.sample(surface, randomParams(300, QEL_Interval(0, 1), QEL_Interval(-1, 2), 8));
    Gridded g;
    g.sample(surface, fit_test::uniformList(0.0, 1.0, 21), fit_test::uniformList(-1.0, 2.0, 13));
    // A 2 x 3 net cannot be mistaken for a 9 x 5 result. The same net goes through the calls
    // below, so one comparison after them shows whether any of them wrote to it.
    const MatrixOfQEL_3dPoint before(2, 3);
    MatrixOfQEL_3dPoint net = before;

    Scattered shortParams = s;
    shortParams.params.RemoveEnd();
    EXPECT_FALSE(shortParams.fit(true, surface.ku, surface.kv, &surface.weights, net));
    Scattered longCondition = s;
    // Kind 3 is the mixed derivative; it now has a parameter without a value.
    longCondition.derivParams[3].Append(QEL_2dPoint(0.5, 0.5));
    EXPECT_FALSE(longCondition.fit(true, surface.ku, surface.kv, &surface.weights, net));
    QEL_ListOfDouble fewWeights;
    // Ten weights for 300 points. They are passed by pointer, so the list must outlive the fit.
    fewWeights.resize(10);
    Scattered weighted = s;
    weighted.pointWeights = &fewWeights;
    EXPECT_FALSE(weighted.fit(true, surface.ku, surface.kv, nullptr, net));
    // One row short of the nine control points in u.
    const QEL_MatrixOfDouble smallWeights(8, 5, 1.0);
    EXPECT_FALSE(s.fit(true, surface.ku, surface.kv, &smallWeights, net));
    EXPECT_FALSE(g.fitWith(true, g.points, surface.ku, surface.kv, &smallWeights, net));
    Gridded longParams = g;
    longParams.paramsU.Append(1.0);
    EXPECT_FALSE(longParams.fitWith(true, longParams.points, surface.ku, surface.kv, nullptr, net));
    Gridded lines = g;
    lines.pV.Append(0.5);
    // A v-derivative line needs one value for each of the 21 rows of data, not 20.
    lines.dV.resize(20, 1);
    EXPECT_FALSE(lines.fitWith(true, lines.points, surface.ku, surface.kv, nullptr, net));
    // Knots that decrease, split or not.
    const QEL_KnotVector decreasing(3, listOf({0, 0, 0, 0.5, 0.5, 0.5, 0.4, 1, 1, 1}));
    EXPECT_FALSE(s.fit(true, decreasing, surface.kv, nullptr, net));
    EXPECT_FALSE(g.fitWith(true, g.points, surface.ku, decreasing, nullptr, net));
    EXPECT_FALSE(s.fit(true, QEL_KnotVector(), surface.kv, nullptr, net));
    EXPECT_EQ(net, before);

    // A patch without data.
    Scattered partial;
    ListOfQEL_2dPoint params;
    // With all u below 0.45, the patches beyond 0.5 get no points, and the whole fit fails
    // although the other patches have data.
    for (size_t k = 0; k < s.params.size(); ++k)
        if (s.params[k][0] < 0.45)
            params.Append(s.params[k]);
    partial.sample(surface, params);
    EXPECT_FALSE(partial.fit(true, surface.ku, surface.kv, &surface.weights, net));
}
