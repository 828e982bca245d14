/*
 * Checks isDecomposable and the weighted evalDeBoorNet of QEL_ApproxUtils against inputs whose
 * answers are known. RationalLines builds a control net with weights and samples it. The net tests
 * hand those points and weights to the fit as separate arrays and either compare the result with
 * the original net through expectNet or rebuild curves from it with Spline. The remaining tests
 * cover unit weights, fixed data positions and arguments that must be refused. The empty constants
 * noIndices, noParams, noDerivs and noWeights stand for constraints a call doesn't use.
 */
#include "NetTruth.h"
#include "qel/fitting/ApproxUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using QEL_ApproxUtils::Weight;
using fit_test::Spline;

// The values are listed row by row, since they are copied through the flat index: {2, 4, 3, 6} in
// a 2 x 2 matrix puts 4 at (0, 1) and 3 at (1, 0). The list must not be longer than rows *
// columns, as nothing here checks it.
QEL_MatrixOfDouble matrix(size_t rows, size_t columns, const std::vector<double>& values)
{
    QEL_MatrixOfDouble a(rows, columns);
    for (size_t k = 0; k < values.size(); ++k)
        a[k] = values[k];
    return a;
}

TEST(IsDecomposable, RankOneMatricesAndTheirFactors)
{
    struct Case {
        QEL_MatrixOfDouble weights;
        bool rankOne;
    };
    // A matrix passes when every entry equals its row factor times its column factor over the
    // pivot. For {1, 2, 2, 1} with pivot 1 the last entry would have to be 2 * 2 / 1 = 4, so it
    // fails. In the 4 x 3 case the nonzero entries sit at (1, 2) and (3, 0), sharing neither row
    // nor column, so an absolute tolerance that dropped the smaller one would wrongly report rank
    // one.
    const std::vector<Case> cases = {{matrix(2, 2, {2, 4, 3, 6}), true},
                                     {matrix(2, 2, {1, 2, 2, 1}), false},
                                     {matrix(3, 2, {0, 0, 0, 5, 0, 0}), true},
                                     {matrix(2, 3, {1, 1, 1, 1, 1, 1}), true},
                                     {matrix(3, 3, {1, 1, 1, 1, 1, 1, 1, 1, 2}), false},
                                     {matrix(2, 2, {1, NAN, 1, 1}), false},
                                     // Small weights: the scale of a rational weight means nothing.
                                     {matrix(2, 2, {2e-9, 4e-9, 3e-9, 6e-9}), true},
                                     {matrix(2, 2, {1e-9, 2e-9, 2e-9, 1e-9}), false},
                                     // Rank two with a small pivot: the weight 2.5e-14 is no zero.
                                     {matrix(4, 3, {0, 0, 0, 0, 0, -1e-13, 0, 0, 0, 2.5e-14, 0, 0}), false}};
    for (const Case& c : cases) {
        QEL_ListOfDouble rows, columns;
        double pivot = -1.0;
        ASSERT_EQ(QEL_ApproxUtils::isDecomposable(c.weights, rows, columns, pivot), c.rankOne);
        if (!c.rankOne)
            continue;
        ASSERT_EQ(rows.size(), c.weights.rowCount());
        ASSERT_EQ(columns.size(), c.weights.columnCount());
        // The factors are the pivot's own column and row, so both contain the pivot and their
        // product has to be divided by it once: for {2, 4, 3, 6}, 3 * 4 / 2 = 6.
        for (size_t i = 0; i < rows.size(); ++i)
            for (size_t j = 0; j < columns.size(); ++j)
                EXPECT_DOUBLE_EQ(rows[i] * columns[j] / pivot, c.weights(i, j));
    }
    QEL_ListOfDouble rows, columns;
    double pivot = -1.0;
    ASSERT_TRUE(QEL_ApproxUtils::isDecomposable(matrix(2, 2, {2, 4, 3, 6}), rows, columns, pivot));
    // The pivot expected here is 2, not the largest entry 6. The checks above hold for other
    // pivots too, so these lines pin down the choice.
    EXPECT_EQ(pivot, 2.0);
    EXPECT_EQ(rows[0], 2.0);
    EXPECT_EQ(rows[1], 3.0);
    EXPECT_EQ(columns[0], 2.0);
    EXPECT_EQ(columns[1], 4.0);

    // Nothing to pivot on: false with the lists as they were.
    rows.resize(1);
    rows[0] = 9.0;
    // An empty matrix and an all-zero one are treated alike: the pivot is set to 0 although the
    // call returns false, while the 9.0 stored in rows has to survive.
    for (const QEL_MatrixOfDouble& none : {QEL_MatrixOfDouble(), QEL_MatrixOfDouble(2, 2, 0.0)}) {
        EXPECT_FALSE(QEL_ApproxUtils::isDecomposable(none, rows, columns, pivot));
        EXPECT_EQ(pivot, 0.0);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0], 9.0);
    }
}

// Rational lines along v: row i of the control net with weights that do not factor, sampled with
// their weight function, its derivatives and those of the Euclidean curve.
struct RationalLines {
    // The 4 lines and 7 control points per line are repeated as literals in the loops below and in
    // expectNet, so a change of size has to be made in all of them.
    QEL_KnotVector kv{3, 7, QEL_Interval(0.0, 1.0), true};
    MatrixOfQEL_3dPoint control{4, 7};
    QEL_MatrixOfDouble controlWeights{4, 7};
    MatrixOfQEL_3dPoint points;
    QEL_MatrixOfDouble weights;
    QEL_ListOfDouble params;

    RationalLines()
    {
        for (size_t i = 0; i < 4; ++i)
            for (size_t j = 0; j < 7; ++j) {
                control(i, j) = QEL_3dPoint(double(j), double(i) + 0.3 * std::sin(double(j)), std::cos(double(i + j)));
                // The squared sine keeps the weights between 1 and 1.5, so the weight function
                // stays positive and the divisions by it are well defined.
                controlWeights(i, j) = 1.0 + 0.5 * std::sin(double(3 * i + j)) * std::sin(double(3 * i + j));
            }
        const std::vector<double> t = fit_test::uniform(25, 0.0, 1.0);
        for (double x : t)
            params.Append(x);
        points.resize(4, 25);
        weights.resize(4, 25);
        for (size_t i = 0; i < 4; ++i)
            for (size_t k = 0; k < 25; ++k) {
                // The fit is given the projected point and the weight at the same parameter, not
                // the product of the two.
                points(i, k) = euclidean(i).point(t[k]);
                weights(i, k) = weightFunction(i).point(t[k])[0];
            }
    }
    std::vector<double> rowWeights(size_t i) const
    {
        std::vector<double> w;
        for (size_t j = 0; j < 7; ++j)
            w.push_back(controlWeights(i, j));
        return w;
    }
    // With weighted set, each point is multiplied by its weight, giving the numerator of the
    // rational curve; otherwise the plain control points are returned.
    std::vector<QEL_3dPoint> row(size_t i, bool weighted) const
    {
        std::vector<QEL_3dPoint> r;
        for (size_t j = 0; j < 7; ++j)
            r.push_back(weighted ? QEL_3dPoint((control(i, j) - QEL_3dPoint::Origin) * controlWeights(i, j))
                                 : control(i, j));
        return r;
    }
    Spline euclidean(size_t i) const { return Spline(kv, row(i, false), rowWeights(i)); }
    // The weights travel in the x coordinate so that the point evaluation of Spline serves for a
    // scalar function too; callers read component [0].
    Spline weightFunction(size_t i) const
    {
        std::vector<QEL_3dPoint> w;
        for (double x : rowWeights(i))
            w.push_back(QEL_3dPoint(x, 0.0, 0.0));
        return Spline(kv, w);
    }
    // First and second derivatives of the Euclidean curve of row i and of its weight at t.
    void derivatives(size_t i, double t, QEL_3dVector& D1, QEL_3dVector& D2, double& w1, double& w2) const
    {
        // h is the numerator curve w * P as a polynomial spline, and w its denominator.
        const Spline h(kv, row(i, true)), w(weightFunction(i));
        const double w0 = w.point(t)[0];
        w1 = w.derivative(t, 1)[0];
        w2 = w.derivative(t, 2)[0];
        const QEL_3dVector P = euclidean(i).point(t) - QEL_3dPoint::Origin;
        // Differentiating h = w * P gives h' = w' * P + w * P', solved here for P'. The next line
        // does the same with h'' = w'' * P + 2 * w' * P' + w * P'', so it needs D1 to be computed
        // first.
        D1 = (h.derivative(t, 1) - P * w1) / w0;
        D2 = (h.derivative(t, 2) - P * w2 - D1 * (2.0 * w1)) / w0;
    }
};

const QEL_ListOfSizeType noIndices;
const QEL_ListOfDouble noParams;
const MatrixOfQEL_3dVector noDerivs;
const QEL_MatrixOfDouble noWeights;

void expectNet(const RationalLines& lines, const MatrixOfQEL_3dPoint& cps, const QEL_MatrixOfDouble& ws, double tol)
{
    // The sizes come first because the loop below uses one flat index for both nets. A failed
    // ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(cps.rowCount(), 4u);
    ASSERT_EQ(cps.columnCount(), 7u);
    ASSERT_EQ(ws.rowCount(), 4u);
    ASSERT_EQ(ws.columnCount(), 7u);
    for (size_t k = 0; k < cps.size(); ++k) {
        EXPECT_LT(cps[k].Dist(lines.control[k]), tol) << k;
        EXPECT_NEAR(ws[k], lines.controlWeights[k], tol) << k;
    }
}

TEST(RationalNetFit, TrueWeightsGiveBackTheNet)
{
    const RationalLines lines;
    MatrixOfQEL_3dPoint cps;
    QEL_MatrixOfDouble ws;
    // The samples come from curves on this very knot vector, so the 25 samples per line can be
    // matched by 7 control points without residual, and the fit has to return the original net up
    // to rounding.
    ASSERT_TRUE(QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_V, lines.points, lines.weights, lines.params, noIndices,
                                               noDerivs, noWeights, noParams, noDerivs, noWeights, noParams, lines.kv,
                                               -1, cps, ws, Weight()));
    expectNet(lines, cps, ws, 1e-9);

    // The same with consistent derivative conditions at data parameters; the fit direction turned.
    QEL_ListOfDouble dp1, dp2;
    dp1.Append(0.0);
    dp1.Append(lines.params[12]);
    // The second derivative is given at a parameter that also has a first derivative; the refused
    // cases further down include one without it.
    dp2.Append(lines.params[12]);
    // One row per derivative parameter and one column per line.
    MatrixOfQEL_3dVector d1(2, 4), d2(1, 4);
    QEL_MatrixOfDouble w1(2, 4), w2(1, 4);
    for (size_t i = 0; i < 4; ++i) {
        QEL_3dVector D2;
        double unused;
        lines.derivatives(i, dp1[0], d1(0, i), D2, w1(0, i), unused);
        lines.derivatives(i, dp1[1], d1(1, i), d2(0, i), w1(1, i), w2(0, i));
    }
    MatrixOfQEL_3dPoint points = lines.points;
    QEL_MatrixOfDouble weights = lines.weights;
    // For the fit in the U direction the parameter has to run down the rows, so the 4 x 25 data
    // become 25 x 4. The resulting 7 x 4 net is turned back before it is compared.
    points.Transpose();
    weights.Transpose();
    ASSERT_TRUE(QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_U, points, weights, lines.params, noIndices, d1, w1, dp1, d2,
                                               w2, dp2, lines.kv, -1, cps, ws, Weight()));
    cps.Transpose();
    ws.Transpose();
    expectNet(lines, cps, ws, 1e-9);
}

TEST(RationalNetFit, UnitWeightsAreThePlainFit)
{
    const RationalLines lines;
    MatrixOfQEL_3dPoint cps, plain;
    QEL_MatrixOfDouble ws;
    ASSERT_TRUE(QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_V, lines.points, QEL_MatrixOfDouble(4, 25, 1.0), lines.params,
                                               noIndices, noDerivs, noWeights, noParams, noDerivs, noWeights, noParams,
                                               lines.kv, -1, cps, ws, Weight()));
    ASSERT_TRUE(QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_V, lines.points, lines.params, noIndices, noDerivs, noParams,
                                               noDerivs, noParams, lines.kv, -1, nullptr, plain, Weight()));
    // Compared for equality instead of within a tolerance: unit weights must give the same net as
    // the overload without weights, and output weights of 1.
    EXPECT_EQ(cps, plain);
    EXPECT_EQ(ws, QEL_MatrixOfDouble(4, 7, 1.0));
}

// Fixed positions move the weighted points and the weights together, so the rational line meets
// its data point exactly; with exact data the weight change is zero, which is no failure.
TEST(RationalNetFit, FixedPositionsAreMetExactly)
{
    RationalLines lines;
    QEL_ListOfSizeType fixed;
    // This is an index into the data parameters, not the control points, and it applies to all 4
    // lines.
    fixed.Append(13);
    MatrixOfQEL_3dPoint cps;
    QEL_MatrixOfDouble ws;
    ASSERT_TRUE(QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_V, lines.points, lines.weights, lines.params, fixed, noDerivs,
                                               noWeights, noParams, noDerivs, noWeights, noParams, lines.kv, -1, cps,
                                               ws, Weight()));
    expectNet(lines, cps, ws, 1e-9);

    // The data are disturbed so that they are no longer samples of the original curves; otherwise
    // even an unconstrained fit would meet point 13. The weight factor stays between 0.95 and
    // 1.05, which keeps the weights positive.
    for (size_t k = 0; k < lines.points.size(); ++k) {
        lines.points[k] = lines.points[k] + QEL_3dVector(0.02 * std::sin(double(5 * k)), 0.0, 0.01);
        lines.weights[k] *= 1.0 + 0.05 * std::cos(double(3 * k));
    }
    ASSERT_TRUE(QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_V, lines.points, lines.weights, lines.params, fixed, noDerivs,
                                               noWeights, noParams, noDerivs, noWeights, noParams, lines.kv, -1, cps,
                                               ws, Weight()));
    for (size_t i = 0; i < 4; ++i) {
        std::vector<QEL_3dPoint> row;
        std::vector<double> w;
        for (size_t j = 0; j < 7; ++j) {
            row.push_back(cps(i, j));
            w.push_back(ws(i, j));
        }
        // The fitted net is evaluated as a rational curve, since the condition concerns the
        // projected point and not the control points themselves.
        const Spline s(lines.kv, row, w);
        EXPECT_LT(s.point(lines.params[13]).Dist(lines.points(i, 13)), 1e-12) << i;
        // The end points are met as well, though only index 13 was listed as fixed.
        EXPECT_EQ(cps(i, 0), lines.points(i, 0));
        EXPECT_EQ(ws(i, 0), lines.weights(i, 0));
        EXPECT_EQ(cps(i, 6), lines.points(i, 24));
    }
}

TEST(RationalNetFit, InconsistentArgumentsLeaveBothOutputsUntouched)
{
    const RationalLines lines;
    QEL_ListOfDouble atData, offData, second;
    atData.Append(lines.params[3]);
    // This value must match none of the data parameters, because a derivative condition is
    // accepted only at one of them.
    offData.Append(0.123);
    // Differs from the parameter in atData, so the second derivative has no first derivative
    // beside it.
    second.Append(lines.params[5]);
    MatrixOfQEL_3dVector d1(1, 4), d2(1, 4);
    // The data have 4 lines, so 3 rows of weights cannot match them.
    const QEL_MatrixOfDouble w1(1, 4, 0.0), w2(1, 4, 0.0), wrong(3, 25, 1.0);
    // The entries point to locals and to the shared empty constants, so those must outlive the
    // table.
    struct Failure {
        const char* what;
        const QEL_MatrixOfDouble* weights;
        const MatrixOfQEL_3dVector* derivs1;
        const QEL_MatrixOfDouble* weights1;
        const QEL_ListOfDouble* params1;
        const MatrixOfQEL_3dVector* derivs2;
        const QEL_MatrixOfDouble* weights2;
        const QEL_ListOfDouble* params2;
        int seam;
    };
    const std::vector<Failure> failures = {
        {"data weights", &wrong, &noDerivs, &noWeights, &noParams, &noDerivs, &noWeights, &noParams, -1},
        {"derivative weights", &lines.weights, &d1, &noWeights, &atData, &noDerivs, &noWeights, &noParams, -1},
        {"second derivative weights", &lines.weights, &noDerivs, &noWeights, &noParams, &d2, &noWeights, &second, -1},
        {"derivative without data", &lines.weights, &d1, &w1, &offData, &noDerivs, &noWeights, &noParams, -1},
        {"second derivative without first", &lines.weights, &d1, &w1, &atData, &d2, &w2, &second, -1},
        {"seam", &lines.weights, &noDerivs, &noWeights, &noParams, &noDerivs, &noWeights, &noParams, 1},
    };
    for (const Failure& f : failures) {
        // Both outputs start with a size no successful fit here would produce, and the weight
        // holds 5.0, so a write before the refusal shows up.
        MatrixOfQEL_3dPoint cps(1, 1);
        QEL_MatrixOfDouble ws(1, 1, 5.0);
        EXPECT_FALSE(QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_V, lines.points, *f.weights, lines.params, noIndices,
                                                    *f.derivs1, *f.weights1, *f.params1, *f.derivs2, *f.weights2,
                                                    *f.params2, lines.kv, f.seam, cps, ws, Weight()))
            << f.what;
        EXPECT_EQ(cps.size(), 1u);
        EXPECT_EQ(ws, QEL_MatrixOfDouble(1, 1, 5.0)) << f.what;
    }
}

}  // namespace
