/*
 * Checks the net fit that handles many curves in one call, all sharing one parameter list and one
 * knot vector. Most data start as a known control net, are sampled through the separately written
 * Spline evaluator and go into evalDeBoorNet, which must return the net they came from. Where no
 * such net exists, the result is compared line by line with evalDeBoorPolygon, or checked for the
 * positions and tangents it has to keep. Refused input must return false and leave the output
 * argument as it was.
 */
#include "NetTruth.h"
#include "qel/fitting/ApproxUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using QEL_ApproxUtils::Weight;
using fit_test::Spline;

// Lets test arguments be written as braced values; order is kept and an empty vector gives an
// empty list.
QEL_ListOfDouble list(const std::vector<double>& values)
{
    QEL_ListOfDouble l;
    for (double v : values)
        l.Append(v);
    return l;
}

// Lines of a known control matrix (n control points per column) sampled along u: data(i, j) is the
// curve of column j at params[i].
struct LineData {
    // The 8 rows of control and the row loop in the constructor must match the 8 control points of
    // this knot vector, because Spline pairs its knots with one column of control.
    QEL_KnotVector kv{3, 8, QEL_Interval(0.0, 2.0), true};
    MatrixOfQEL_3dPoint control{8, 5};
    MatrixOfQEL_3dPoint points;
    QEL_ListOfDouble params;

    // With m above 8 the lines have more samples than unknowns, yet all samples agree with one
    // cubic spline, so a least-squares fit can reach the control points without residual.
    explicit LineData(size_t m)
    {
        // Each column gets its own curve, so mixed-up columns show in the comparison. For example,
        // control(4, 2) is (4, sin 8, 0.3 * 2 * 1), about (4, 0.989, 0.6).
        for (size_t i = 0; i < 8; ++i)
            for (size_t j = 0; j < 5; ++j)
                control(i, j) = QEL_3dPoint(double(i), std::sin(double(i + 2 * j)), 0.3 * double(j) * double(i % 3));
        params = list(fit_test::uniform(m, 0.0, 2.0));
        points.resize(m, 5);
        for (size_t j = 0; j < 5; ++j) {
            const Spline s(kv, column(control, j));
            for (size_t i = 0; i < m; ++i)
                points(i, j) = s.point(params[i]);
        }
    }
    // Static and taking the net as an argument, so that it serves fitted nets as well as the
    // control net of the data.
    static std::vector<QEL_3dPoint> column(const MatrixOfQEL_3dPoint& net, size_t j)
    {
        std::vector<QEL_3dPoint> c;
        for (size_t i = 0; i < net.rowCount(); ++i)
            c.push_back(net(i, j));
        return c;
    }
};

// Takes the net by value, so the caller's matrix keeps its orientation.
MatrixOfQEL_3dPoint transposed(MatrixOfQEL_3dPoint net)
{
    net.Transpose();
    return net;
}

// The size checks come first because the loop walks both nets with one flat index. A failed ASSERT
// leaves only this helper; the calling test carries on.
void expectNear(const MatrixOfQEL_3dPoint& a, const MatrixOfQEL_3dPoint& b, double tol)
{
    ASSERT_EQ(a.rowCount(), b.rowCount());
    ASSERT_EQ(a.columnCount(), b.columnCount());
    for (size_t k = 0; k < a.size(); ++k)
        EXPECT_LT(a[k].Dist(b[k]), tol) << "element " << k;
}

// Empty arguments for fits without fixed positions or derivative conditions. Parameters and
// derivatives have to be empty together, since a parameter without its derivative is refused.
const QEL_ListOfSizeType noIndices;
const QEL_ListOfDouble noParams;
const MatrixOfQEL_3dVector noDerivs;

TEST(RowNetFit, SampledLinesGiveBackTheirControlPointsInBothOrientations)
{
    const LineData data(40);
    MatrixOfQEL_3dPoint u, v;
    // With QEL_PARAM_U each column is a line and params runs down the rows. Seam -1 means open
    // lines, and the null pointer means no control weights.
    ASSERT_TRUE(QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_U, data.points, data.params, noIndices, noDerivs, noParams,
                                               noDerivs, noParams, data.kv, -1, nullptr, u, Weight()));
    expectNear(u, data.control, 1e-10);
    // With QEL_PARAM_V each row is a line, so both the data and the expected net are transposed
    // while the parameters stay the same.
    ASSERT_TRUE(QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_V, transposed(data.points), data.params, noIndices, noDerivs,
                                               noParams, noDerivs, noParams, data.kv, -1, nullptr, v, Weight()));
    expectNear(v, transposed(data.control), 1e-10);

    // Interpolation (as many data as control points) at the Greville abscissae.
    QEL_ListOfDouble g;
    // One Greville abscissa per control point gives 8 data for 8 unknowns in each line, a square
    // system with nothing left to average.
    data.kv.getGrevilleAbscissae(g);
    MatrixOfQEL_3dPoint samples(8, 5);
    for (size_t j = 0; j < 5; ++j)
        for (size_t i = 0; i < 8; ++i)
            samples(i, j) = Spline(data.kv, LineData::column(data.control, j)).point(g[i]);
    ASSERT_TRUE(QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_U, samples, g, noIndices, noDerivs, noParams, noDerivs,
                                               noParams, data.kv, -1, nullptr, u, Weight()));
    expectNear(u, data.control, 1e-10);
}

TEST(RowNetFit, ExactDerivativeConditionsAndRationalWeightsKeepTheLines)
{
    const LineData data(30);
    // End derivatives and an inner second derivative of the true lines.
    const QEL_ListOfDouble dp1 = list({0.0, 2.0}), dp2 = list({0.7});
    // Row q belongs to parameter q of the matching list and column j to line j, so d1 is 2 x 5 for
    // the parameters 0 and 2.
    MatrixOfQEL_3dVector d1(2, 5), d2(1, 5);
    for (size_t j = 0; j < 5; ++j) {
        const Spline s(data.kv, LineData::column(data.control, j));
        d1(0, j) = s.derivative(0.0, 1);
        d1(1, j) = s.derivative(2.0, 1);
        d2(0, j) = s.derivative(0.7, 2);
    }
    MatrixOfQEL_3dPoint out;
    // The derivatives come from the same splines as the points, so the added conditions agree with
    // the data and must not move the solution.
    ASSERT_TRUE(QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_U, data.points, data.params, noIndices, d1, dp1, d2, dp2,
                                               data.kv, -1, nullptr, out, Weight()));
    expectNear(out, data.control, 1e-9);

    // Rational lines with the true control weights.
    const QEL_ListOfDouble w = list({1.0, 0.5, 2.0, 1.5, 0.8, 1.2, 3.0, 1.0});
    MatrixOfQEL_3dPoint rational(30, 5);
    for (size_t j = 0; j < 5; ++j) {
        std::vector<double> ws(w.size());
        for (size_t i = 0; i < w.size(); ++i)
            ws[i] = w[i];
        const Spline s(data.kv, LineData::column(data.control, j), ws);
        for (size_t i = 0; i < 30; ++i)
            rational(i, j) = s.point(data.params[i]);
    }
    ASSERT_TRUE(QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_U, rational, data.params, noIndices, noDerivs, noParams,
                                               noDerivs, noParams, data.kv, -1, &w, out, Weight()));
    expectNear(out, data.control, 1e-9);
}

// Every line of the scalar fit is the polygon fit of that line: closed and open, with derivative
// conditions, fixed positions and smoothing.
TEST(RowNetFit, ScalarLinesEqualSeparatePolygonFits)
{
    struct Case {
        QEL_KnotVector kv;
        int seam;
        Weight weight;
    };
    QEL_KnotVector periodic(3, 9, QEL_Interval(0.0, 1.0), true);
    // Prepares the knots for a closed line; seam 2 in the case list below refers to this cycled
    // vector.
    periodic.cycleKnotVector(2);
    std::vector<Case> cases = {{QEL_KnotVector(3, 9, QEL_Interval(0.0, 1.0), true), -1, Weight(0.01, 0.001)},
                               {periodic, 2, Weight(0.0, 0.0, 0.05)},
                               {QEL_KnotVector(2, 6, QEL_Interval(0.0, 1.0), true), -1, Weight()}};
    const size_t m = 25, N = 4;
    // Lines are rows here, as QEL_PARAM_V expects: N lines of m values, with one column per
    // derivative parameter.
    QEL_MatrixOfDouble points(N, m), derivs1(N, 2), derivs2(N, 1);
    for (size_t j = 0; j < N; ++j) {
        for (size_t i = 0; i < m; ++i)
            points(j, i) = std::cos(3.0 * double(i) / double(m) + double(j)) + 0.1 * double(j);
        // The first derivatives differ from line to line, so a condition applied to the wrong line
        // changes the result.
        derivs1(j, 0) = 1.0 + double(j);
        derivs1(j, 1) = -0.5 * double(j);
        derivs2(j, 0) = 2.0;
    }
    // The parameters run from 0 to 0.96 and leave out 1.0, which on a closed line is the same
    // place as 0.
    QEL_ListOfDouble params;
    for (size_t i = 0; i < m; ++i)
        params.Append(double(i) / double(m));
    QEL_ListOfSizeType fixed;
    fixed.Append(7);
    fixed.Append(15);
    const QEL_ListOfDouble dp1 = list({0.0, 0.5}), dp2 = list({0.3});
    for (const Case& c : cases) {
        QEL_MatrixOfDouble net;
        ASSERT_TRUE(QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_V, points, params, fixed, derivs1, dp1, derivs2, dp2,
                                                   c.kv, c.seam, nullptr, net, c.weight));
        ASSERT_EQ(net.rowCount(), N);
        ASSERT_EQ(net.columnCount(), c.kv.getControlPointCount());
        for (size_t j = 0; j < N; ++j) {
            QEL_ListOfDouble line, l1, l2, polygon;
            points.GetRow(j, line);
            derivs1.GetRow(j, l1);
            derivs2.GetRow(j, l2);
            ASSERT_TRUE(QEL_ApproxUtils::evalDeBoorPolygon(line, params, fixed, l1, dp1, l2, dp2, c.kv, c.seam,
                                                           nullptr, polygon, c.weight));
            // Compared with a small tolerance, not bit for bit, because the two routes may round
            // differently.
            for (size_t i = 0; i < polygon.size(); ++i)
                EXPECT_NEAR(net(j, i), polygon[i], 1e-11) << "seam " << c.seam << " line " << j << " point " << i;
        }
        // The check also keeps seam -1 from being cast to a huge size_t. With 9 columns and seam
        // 2, columns 6, 7 and 8 must equal columns 0, 1 and 2 exactly.
        if (c.seam >= 0) {
            for (size_t j = 0; j < N; ++j)
                for (size_t k = 0; k <= size_t(c.seam); ++k)
                    EXPECT_EQ(net(j, k), net(j, net.columnCount() - 1 - size_t(c.seam) + k));
        }
    }
}

TEST(RowNetFit, FixedPositionsEndsAndTangentsOfEveryLine)
{
    LineData data(30);
    // Noise so that the least-squares lines miss the data.
    for (size_t k = 0; k < data.points.size(); ++k)
        data.points[k] = data.points[k] + QEL_3dVector(0.01 * std::sin(double(7 * k)), 0.01 * std::cos(double(k)), 0.0);
    // Away from the start leg, which the tangent turns after the fixed position was matched.
    QEL_ListOfSizeType fixed;
    fixed.Append(20);
    MatrixOfQEL_3dVector d1(1, 5);
    for (size_t j = 0; j < 5; ++j)
        d1(0, j) = QEL_3dVector(1.0, double(j), 0.5);
    const QEL_ListOfDouble dp1 = list({0.0});
    MatrixOfQEL_3dPoint out;
    ASSERT_TRUE(QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_U, data.points, data.params, fixed, d1, dp1, noDerivs,
                                               noParams, data.kv, -1, nullptr, out, Weight()));
    for (size_t j = 0; j < 5; ++j) {
        const Spline s(data.kv, LineData::column(out, j));
        // Sample 20 is listed as fixed, so the curve has to pass through it despite the noise.
        EXPECT_LT(s.point(data.params[20]).Dist(data.points(20, j)), 1e-12);
        // The end positions are met exactly though they are not in the fixed list: net row 0 takes
        // data row 0, and net row 7 takes data row 29.
        EXPECT_EQ(out(0, j), data.points(0, j));
        EXPECT_EQ(out(7, j), data.points(29, j));
        // A vanishing cross product makes the first leg parallel to the given tangent, and a
        // positive dot product rules out the opposite direction. The length of the tangent is not
        // checked.
        const QEL_3dVector leg = out(1, j) - out(0, j);
        EXPECT_LT(CrossProduct(leg, d1(0, j)).Length(), 1e-12);
        EXPECT_GT(leg * d1(0, j), 0.0);
    }
}

TEST(RowNetFit, ShortcutAndFailuresLeaveTheOutputUntouched)
{
    // Two data on two control points: the data themselves, whatever else is given.
    MatrixOfQEL_3dPoint two(2, 3), out;
    for (size_t k = 0; k < two.size(); ++k)
        two[k] = QEL_3dPoint(double(k), 1.0, 2.0);
    // One parameter for two data and a derivative parameter without a derivative would be refused
    // elsewhere; here the data come back unchanged.
    ASSERT_TRUE(QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_U, two, list({5.0}), noIndices, noDerivs, list({1.0}),
                                               noDerivs, noParams, QEL_KnotVector(1, 2, QEL_Interval(0, 1), true), -1,
                                               nullptr, out, Weight()));
    EXPECT_EQ(out, two);
    // ... but finite like any fitted net.
    MatrixOfQEL_3dPoint broken(two), kept(1, 1);
    broken(1, 2).x = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_U, broken, list({5.0}), noIndices, noDerivs, list({1.0}),
                                                noDerivs, noParams, QEL_KnotVector(1, 2, QEL_Interval(0, 1), true), -1,
                                                nullptr, kept, Weight()));
    EXPECT_EQ(kept.size(), 1u);

    const LineData data(20);
    // Four columns against the five lines of the data.
    MatrixOfQEL_3dVector d1(1, 4);
    const QEL_ListOfDouble shortWeights = list({1.0, 1.0});
    QEL_ListOfSizeType beyond;
    // Valid indices for 20 data are 0 to 19, so 20 is the first one out of range.
    beyond.Append(20);
    const QEL_KnotVector linear(1, 8, QEL_Interval(0.0, 2.0), true);
    // Two rows, but the case below passes the single parameter 0.5, so the counts disagree besides
    // the degree being 1.
    MatrixOfQEL_3dVector d2(2, 5);
    // Larger shared arguments are held by pointer and must outlive the list of cases; points and
    // parameters are held by value, so temporaries can be passed.
    struct Failure {
        const char* what;
        MatrixOfQEL_3dPoint points;
        QEL_ListOfDouble params;
        const QEL_ListOfSizeType* fixed;
        const MatrixOfQEL_3dVector* derivs1;
        QEL_ListOfDouble derivParams1;
        const MatrixOfQEL_3dVector* derivs2;
        QEL_ListOfDouble derivParams2;
        const QEL_KnotVector* kv;
        int seam;
        const QEL_ListOfDouble* weights;
    };
    MatrixOfQEL_3dPoint one(1, 5);
    // Each case spoils one aspect of an otherwise usable call. The last has the right number of
    // parameters, but all equal 1.0, so 20 samples at one place cannot determine 8 control points.
    const std::vector<Failure> failures = {
        {"one position", one, list({0.0}), &noIndices, &noDerivs, noParams, &noDerivs, noParams, &data.kv, -1, nullptr},
        {"parameter count", data.points, list({0.0, 1.0}), &noIndices, &noDerivs, noParams, &noDerivs, noParams,
         &data.kv, -1, nullptr},
        {"derivative lines", data.points, data.params, &noIndices, &d1, list({0.0}), &noDerivs, noParams, &data.kv, -1,
         nullptr},
        {"derivative parameters", data.points, data.params, &noIndices, &noDerivs, list({0.0}), &noDerivs, noParams,
         &data.kv, -1, nullptr},
        {"second derivatives of a linear fit", data.points, data.params, &noIndices, &noDerivs, noParams, &d2,
         list({0.5}), &linear, -1, nullptr},
        {"control weights", data.points, data.params, &noIndices, &noDerivs, noParams, &noDerivs, noParams, &data.kv,
         -1, &shortWeights},
        {"seam", data.points, data.params, &noIndices, &noDerivs, noParams, &noDerivs, noParams, &data.kv, 1, nullptr},
        {"fixed index", data.points, data.params, &beyond, &noDerivs, noParams, &noDerivs, noParams, &data.kv, -1,
         nullptr},
        {"too few data", data.points, list(std::vector<double>(20, 1.0)), &noIndices, &noDerivs, noParams, &noDerivs,
         noParams, &data.kv, -1, nullptr},
    };
    for (const Failure& f : failures) {
        // A fresh 1 x 1 net with a marker value for each case shows both resizing and overwriting.
        MatrixOfQEL_3dPoint kept(1, 1);
        kept(0, 0) = QEL_3dPoint(7.0, 7.0, 7.0);
        EXPECT_FALSE(QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_U, f.points, f.params, *f.fixed, *f.derivs1,
                                                    f.derivParams1, *f.derivs2, f.derivParams2, *f.kv, f.seam,
                                                    f.weights, kept, Weight()))
            << f.what;
        EXPECT_EQ(kept.rowCount(), 1u);
        EXPECT_EQ(kept(0, 0), QEL_3dPoint(7.0, 7.0, 7.0)) << f.what;
    }
}

}  // namespace
