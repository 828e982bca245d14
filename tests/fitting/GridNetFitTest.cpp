/*
 * Checks evalDeBoorNet, which fits the control net of a B-spline surface to a grid of points, with
 * optional derivative lines, fixed lines, control weights and closed directions. GridData samples
 * a known surface and holds the arguments of a call; a test changes some of them, calls fit and
 * compares the net with the known one through expectNet. Exact data must give that net back
 * whichever way the fit is solved, one direction after the other or both at once. Refused calls
 * must return false and leave the output net as it was, which the tests see from a net of size
 * one.
 */
#include "NetTruth.h"
#include "qel/fitting/ApproxUtils.h"
#include "qel/fitting/detail/GridNetFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using QEL_ApproxUtils::Weight;
using fit_test::NetSurface;

QEL_ListOfDouble list(const std::vector<double>& values)
{
    QEL_ListOfDouble l;
    for (double v : values)
        l.Append(v);
    return l;
}

// Every argument of a gridded fit, filled from a known bicubic surface.
struct GridData {
    // Cubic in both directions with 7 by 6 control points on [0, 1] by [0, 2]. Counts and domains
    // differ, so mixing up u and v changes the result.
    NetSurface surface{QEL_KnotVector(3, 7, QEL_Interval(0.0, 1.0), true), QEL_KnotVector(3, 6, QEL_Interval(0.0, 2.0), true)};
    MatrixOfQEL_3dPoint points;
    // The first two lists belong to the grid of points. The other four hold the parameters of the
    // first and second derivative lines in each direction.
    QEL_ListOfDouble paramsU, paramsV, pU, pV, pUU, pVV;
    // Indices of data rows and columns that the fit has to treat as fixed, not parameter values.
    QEL_ListOfSizeType fixedU, fixedV;
    MatrixOfQEL_3dVector dU, dV, dUU, dVV, dUV, dUUV, dUVV, dUUVV;
    // Not owned: the matrix must live until fit returns. Null means a fit without control weights.
    const QEL_MatrixOfDouble* weights = nullptr;
    // The value -1 marks an open direction.
    int seamU = -1, seamV = -1;
    // Setting this asks for the simultaneous fit of both directions.
    bool maxPointWeight = false;

    // 15 by 12 points for 7 by 6 control points, so the default fit has more data than unknowns.
    GridData() : paramsU(list(fit_test::uniform(15, 0.0, 1.0))), paramsV(list(fit_test::uniform(12, 0.0, 2.0)))
    {
        sample();
    }
    // Has to run again after a change of the surface or of the parameters, or the points still
    // belong to the old ones.
    void sample()
    {
        points.resize(paramsU.size(), paramsV.size());
        for (size_t i = 0; i < paramsU.size(); ++i)
            for (size_t j = 0; j < paramsV.size(); ++j)
                points(i, j) = surface.point(paramsU[i], paramsV[j]);
    }
    // Derivative matrix of order (a, b) at the u parameters us and the v parameters vs.
    MatrixOfQEL_3dVector derivatives(const QEL_ListOfDouble& us, const QEL_ListOfDouble& vs, size_t a, size_t b) const
    {
        // Rows follow u and columns follow v for every derivative, also for lines that run across
        // the other direction. An empty parameter list gives an empty matrix.
        MatrixOfQEL_3dVector d(us.size(), vs.size());
        for (size_t i = 0; i < us.size(); ++i)
            for (size_t j = 0; j < vs.size(); ++j)
                d(i, j) = surface.derivative(us[i], vs[j], a, b);
        return d;
    }
    // Adds first derivatives in u along both boundary rows and, if asked, second derivatives along
    // u = 0.5. The matrices have one column for each v parameter, so paramsV must be final before
    // the call.
    void withU(bool second)
    {
        pU = list({0.0, 1.0});
        dU = derivatives(pU, paramsV, 1, 0);
        if (second) {
            pUU = list({0.5});
            dUU = derivatives(pUU, paramsV, 2, 0);
        }
    }
    // The same in v, at the ends 0 and 2 and at the middle 1, with one row for each u parameter.
    void withV(bool second)
    {
        pV = list({0.0, 2.0});
        dV = derivatives(paramsU, pV, 0, 1);
        if (second) {
            pVV = list({1.0});
            dVV = derivatives(paramsU, pVV, 0, 2);
        }
    }
    // The mixed derivatives that carry the derivative lines of one direction through the other.
    void mixed()
    {
        // Sized by the derivative parameter lists, so withU and withV must have run before. With
        // both second orders dUUV is 1 by 2: one line at u = 0.5, two at v = 0 and v = 2.
        dUV = derivatives(pU, pV, 1, 1);
        dUUV = derivatives(pUU, pV, 2, 1);
        dUVV = derivatives(pU, pVV, 1, 2);
        dUUVV = derivatives(pUU, pVV, 2, 2);
    }
    bool fit(MatrixOfQEL_3dPoint& out, const Weight& wu = Weight(), const Weight& wv = Weight()) const
    {
        // The knot vectors come from the known surface, so the fitted net can be compared with its
        // net element by element.
        return QEL_ApproxUtils::evalDeBoorNet(points, paramsU, paramsV, fixedU, fixedV, dU, pU, dV, pV, dUU, pUU, dVV,
                                              pVV, dUV, dUUV, dUVV, dUUVV, surface.ku, surface.kv, seamU, seamV,
                                              weights, out, wu, wv, maxPointWeight);
    }
};

void expectNet(const MatrixOfQEL_3dPoint& actual, const MatrixOfQEL_3dPoint& expected, double tol, const std::string& what)
{
    // A fatal check leaves just this helper. Here that is enough to keep the loop below from
    // reading past the end of a net of the wrong shape.
    ASSERT_EQ(actual.rowCount(), expected.rowCount()) << what;
    ASSERT_EQ(actual.columnCount(), expected.columnCount()) << what;
    for (size_t k = 0; k < actual.size(); ++k)
        EXPECT_LT(actual[k].Dist(expected[k]), tol) << what << " element " << k;
}

// Exact data give back the net on every road: both weight modes, every case of the sequential
// fit (the first direction chosen by the derivative lines and the fixed lines) and the
// simultaneous fit with derivative lines.
TEST(GridNetFit, ExactDataGiveBackTheBicubicNetOnEveryRoad)
{
    // u2 takes effect only together with u1, while v2 also works without v1.
    struct Road {
        const char* name;
        bool u1, u2, v1, v2, fixU, fixV, maxWeight;
    };
    const std::vector<Road> roads = {
        {"A: points only", false, false, false, false, false, false, false},
        {"A: u data and fixed rows", true, true, false, false, true, false, false},
        {"B: v data", false, false, true, true, false, false, false},
        {"C: first v derivatives", true, true, true, false, false, false, false},
        {"D: v first, u first derivatives", true, false, true, true, false, false, false},
        {"E: second derivatives both ways", true, true, true, true, false, false, false},
        {"E: second v derivatives only", true, true, false, true, false, false, false},
        {"F: fixed columns", true, true, true, true, false, true, false},
        {"simultaneous", false, false, false, false, false, false, true},
        {"simultaneous with derivatives", true, true, true, true, false, false, true},
        {"simultaneous with fixed lines", false, false, false, false, true, true, false},
    };
    for (const Road& road : roads) {
        // Fresh data for every road, so no derivative or fixed line carries over from the one
        // before.
        GridData data;
        if (road.u1)
            data.withU(road.u2);
        if (road.v1)
            data.withV(road.v2);
        // withV cannot leave out the first derivatives, so the road with second derivatives alone
        // is filled in here.
        if (!road.v1 && road.v2) {
            data.pVV = list({1.0});
            data.dVV = data.derivatives(data.paramsU, data.pVV, 0, 2);
        }
        // Comes after the derivative lines because it reads their parameters. For roads without
        // lines it yields empty matrices.
        data.mixed();
        // Row 6 of 15 and, below, column 5 of 12 are inner lines. Their points lie on the surface,
        // so fixing them does not move the expected net.
        if (road.fixU)
            data.fixedU.Append(6);
        if (road.fixV)
            data.fixedV.Append(5);
        data.maxPointWeight = road.maxWeight;
        MatrixOfQEL_3dPoint net;
        ASSERT_TRUE(data.fit(net)) << road.name;
        expectNet(net, data.surface.net, 1e-8, road.name);
    }
}

// Homogeneous truth of a rational surface: the polynomial surfaces of W·P and of W.
QEL_3dPoint rationalPoint(const NetSurface& weighted, const NetSurface& weights, double u, double v)
{
    // The weight surface keeps its value in x, as the weight nets below are built that way.
    const double w = weights.derivative(u, v, 0, 0)[0];
    return QEL_3dPoint::Origin + weighted.derivative(u, v, 0, 0) / w;
}

TEST(GridNetFit, ControlWeights)
{
    // Equal weights factor: the B-spline net on the sequential road.
    GridData data;
    // A common factor cancels between numerator and weight, so the points need no change and the
    // plain net is the answer.
    const QEL_MatrixOfDouble equal(7, 6, 2.0);
    data.weights = &equal;
    MatrixOfQEL_3dPoint net;
    ASSERT_TRUE(data.fit(net));
    expectNet(net, data.surface.net, 1e-9, "equal weights");

    // Weights that do not factor, with rational data on them: the simultaneous fit.
    QEL_MatrixOfDouble W(7, 6);
    // The sine keeps the weights between 0.6 and 1.4, so no division by zero can occur, and its
    // argument i * j + i ties row and column together so that the matrix is no product of two
    // lists.
    for (size_t i = 0; i < 7; ++i)
        for (size_t j = 0; j < 6; ++j)
            W(i, j) = 1.0 + 0.4 * std::sin(double(i * j + i));
    // Copied for the knot vectors; both nets are overwritten next.
    NetSurface weighted = data.surface, weightNet = data.surface;
    for (size_t k = 0; k < W.size(); ++k) {
        // The homogeneous net holds weight times point, measured from the origin, and the weight
        // itself goes to x of the other net.
        weighted.net[k] = QEL_3dPoint::Origin + (data.surface.net[k] - QEL_3dPoint::Origin) * W[k];
        weightNet.net[k] = QEL_3dPoint(W[k], 0.0, 0.0);
    }
    for (size_t i = 0; i < data.paramsU.size(); ++i)
        for (size_t j = 0; j < data.paramsV.size(); ++j)
            data.points(i, j) = rationalPoint(weighted, weightNet, data.paramsU[i], data.paramsV[j]);
    data.weights = &W;
    ASSERT_TRUE(data.fit(net));
    expectNet(net, data.surface.net, 1e-9, "rational");

    // A rank-one matrix of weights: sequential with one factor list per direction.
    for (size_t i = 0; i < 7; ++i)
        for (size_t j = 0; j < 6; ++j)
            W(i, j) = (1.0 + 0.25 * double(i)) * (2.0 - 0.25 * double(j));
    // W has changed, so both homogeneous nets and the points have to be rebuilt. data.weights
    // still points at W and sees the new values without being set again.
    for (size_t k = 0; k < W.size(); ++k) {
        weighted.net[k] = QEL_3dPoint::Origin + (data.surface.net[k] - QEL_3dPoint::Origin) * W[k];
        weightNet.net[k] = QEL_3dPoint(W[k], 0.0, 0.0);
    }
    for (size_t i = 0; i < data.paramsU.size(); ++i)
        for (size_t j = 0; j < data.paramsV.size(); ++j)
            data.points(i, j) = rationalPoint(weighted, weightNet, data.paramsU[i], data.paramsV[j]);
    QEL_ListOfDouble rows, columns;
    double pivot;
    // Makes sure that the matrix really factors; otherwise the check below could succeed by way of
    // the simultaneous fit.
    ASSERT_TRUE(QEL_ApproxUtils::isDecomposable(W, rows, columns, pivot));
    ASSERT_TRUE(data.fit(net));
    expectNet(net, data.surface.net, 1e-9, "rank one");

    // A weight matrix of another shape than the net.
    const QEL_MatrixOfDouble wrong(7, 5, 1.0);
    // Both ways of solving must refuse a 7 by 5 matrix for a net of 7 by 6.
    for (bool simultaneous : {false, true}) {
        data.weights = &wrong;
        data.maxPointWeight = simultaneous;
        MatrixOfQEL_3dPoint kept(1, 1);
        EXPECT_FALSE(data.fit(kept));
        EXPECT_EQ(kept.size(), 1u);
    }
}

TEST(GridNetFit, TwoControlPointShortcuts)
{
    // 2 x 2 data on a 2 x 2 net are the net.
    MatrixOfQEL_3dPoint corners(2, 2), net;
    for (size_t k = 0; k < 4; ++k)
        corners[k] = QEL_3dPoint(double(k), double(k * k), 1.0);
    const QEL_KnotVector linear(1, 2, QEL_Interval(0.0, 1.0), true);
    const QEL_ListOfSizeType none;
    const MatrixOfQEL_3dVector nod;
    const QEL_ListOfDouble nop;
    // The parameter lists are empty, which would not do for a real fit. The call must still
    // succeed, since four points on a 2 by 2 net need no system to be solved.
    ASSERT_TRUE(QEL_ApproxUtils::evalDeBoorNet(corners, nop, nop, none, none, nod, nop, nod, nop, nod, nop, nod, nop,
                                               nod, nod, nod, nod, linear, linear, -1, -1, nullptr, net, Weight(),
                                               Weight(), true));
    EXPECT_EQ(net, corners);
    // Data handed on as they are must be finite like any fitted net.
    MatrixOfQEL_3dPoint broken(corners), untouched(1, 1);
    // One NaN in one coordinate is enough to make the whole call fail.
    broken(1, 0).y = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(QEL_ApproxUtils::evalDeBoorNet(broken, nop, nop, none, none, nod, nop, nod, nop, nod, nop, nod, nop,
                                                nod, nod, nod, nod, linear, linear, -1, -1, nullptr, untouched,
                                                Weight(), Weight(), true));
    EXPECT_EQ(untouched.size(), 1u);
    // The same for the simultaneous system.
    MatrixOfQEL_3dPoint grid(4, 4);
    for (size_t k = 0; k < grid.size(); ++k)
        grid[k] = QEL_3dPoint(double(k % 4), double(k / 4), 1.0);
    grid(1, 2).x = std::numeric_limits<double>::quiet_NaN();
    // Four parameters for four cubic control points: the system is square, and the NaN in the grid
    // must still be noticed.
    const QEL_ListOfDouble four = list({0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0});
    const QEL_KnotVector cubic(3, 4, QEL_Interval(0.0, 1.0), true);
    EXPECT_FALSE(QEL_ApproxUtils::evalDeBoorNet(grid, four, four, none, none, nod, nop, nod, nop, nod, nop, nod, nop,
                                                nod, nod, nod, nod, cubic, cubic, -1, -1, nullptr, untouched,
                                                Weight(), Weight(), true));
    EXPECT_EQ(untouched.size(), 1u);

    // Two data columns on two control columns: the u fits of the columns; v arguments unused.
    GridData data;
    data.surface = NetSurface(data.surface.ku, linear);
    data.paramsV = list({0.0, 1.0});
    data.sample();
    // Replaced after sampling, so the points stay valid while the v arguments no longer fit them:
    // one parameter outside the domain, and derivative parameters without derivatives. The fit
    // must not look at them.
    data.paramsV = list({7.0});
    data.pV = list({1.0, 2.0});
    MatrixOfQEL_3dPoint plain;
    ASSERT_TRUE(data.fit(plain));
    expectNet(plain, data.surface.net, 1e-10, "two columns");
    // Weights of one change nothing in theory, so the weighted road has to agree with the plain
    // one up to rounding.
    const QEL_MatrixOfDouble ones(7, 2, 1.0);
    data.weights = &ones;
    ASSERT_TRUE(data.fit(net));
    expectNet(net, plain, 1e-12, "two columns with weights");
    // Each net column must also be what the curve fit gives for the matching data column.
    for (size_t j = 0; j < 2; ++j) {
        ListOfQEL_3dPoint column, polygon;
        data.points.GetColumn(j, column);
        ASSERT_TRUE(QEL_ApproxUtils::evalDeBoorPolygon(column, data.paramsU, none, ListOfQEL_3dVector(), nop,
                                                       ListOfQEL_3dVector(), nop, data.surface.ku, -1, nullptr,
                                                       polygon, Weight()));
        for (size_t i = 0; i < 7; ++i)
            EXPECT_LT(net(i, j).Dist(polygon[i]), 1e-12);
    }
    // The weights must have the net's shape in both dimensions.
    const QEL_MatrixOfDouble wide(7, 3, 1.0);
    data.weights = &wide;
    MatrixOfQEL_3dPoint kept(1, 1);
    EXPECT_FALSE(data.fit(kept));
    EXPECT_EQ(kept.size(), 1u);
}

// Corner data are copied to the net in the open case, while a closed direction has no corners to
// copy.
TEST(GridNetFit, SimultaneousFitCopiesClampedCornersOnly)
{
    GridData data;
    // Noisy data whose corner parameters lie inside the domain.
    data.paramsU = list(fit_test::uniform(15, 0.05, 0.95));
    data.paramsV = list(fit_test::uniform(12, 0.1, 1.9));
    data.sample();
    // The noise takes the points off the surface, so equal corners can come only from copying and
    // not from an exact fit.
    for (size_t k = 0; k < data.points.size(); ++k)
        data.points[k] = data.points[k] + QEL_3dVector(0.0, 0.0, 0.01 * std::sin(double(k)));
    data.maxPointWeight = true;
    MatrixOfQEL_3dPoint net;
    ASSERT_TRUE(data.fit(net, Weight(0.01), Weight(0.0, 0.01)));
    EXPECT_EQ(net(0, 0), data.points(0, 0));
    // The last net column 5 goes with data column 11 and, below, the last net row 6 with data row
    // 14.
    EXPECT_EQ(net(0, 5), data.points(0, 11));
    EXPECT_EQ(net(6, 5), data.points(14, 11));
    EXPECT_EQ(net(6, 0), data.points(14, 0));

    // Closed in v: a periodic net whose last control columns repeat the first; no corner copied.
    QEL_KnotVector periodic(3, 8, QEL_Interval(0.0, 2.0), true);
    periodic.cycleKnotVector(2);
    data.surface = NetSurface(data.surface.ku, periodic);
    // In a periodic cubic net the last three columns repeat the first three, so 5 of the 8 are
    // free. The known net has to follow this rule for the comparison to hold.
    for (size_t i = 0; i < 7; ++i)
        for (size_t j = 0; j < 3; ++j)
            data.surface.net(i, 5 + j) = data.surface.net(i, j);
    data.seamV = 2;
    data.paramsV = list(fit_test::uniform(13, 0.0, 2.0));
    // v = 2 is the same place as v = 0 on the closed surface, so the last of the 13 values is
    // dropped and the seam is not sampled twice.
    data.paramsV.RemoveEnd();
    data.sample();
    ASSERT_TRUE(data.fit(net));
    expectNet(net, data.surface.net, 1e-8, "closed in v");
    // Compared exactly: the repeated columns must be copies, not separately solved values.
    for (size_t i = 0; i < 7; ++i)
        for (size_t j = 0; j < 3; ++j)
            EXPECT_EQ(net(i, j), net(i, 5 + j));
}

TEST(GridNetFit, MissingMixedDerivativesFailTheSequentialFitOnly)
{
    GridData data;
    // First derivatives in both directions, but no call of mixed, so the cross derivatives stay
    // empty.
    data.withU(false);
    data.withV(false);
    MatrixOfQEL_3dPoint net(1, 1);
    EXPECT_FALSE(data.fit(net));
    EXPECT_EQ(net.size(), 1u);
    // The simultaneous fit puts all conditions into one system and can do without derivatives of
    // derivative lines.
    data.maxPointWeight = true;
    ASSERT_TRUE(data.fit(net));
    expectNet(net, data.surface.net, 1e-8, "simultaneous without mixed derivatives");

    // Inconsistent sizes are refused by the simultaneous fit before anything is written.
    data.pU = list({0.0});
    MatrixOfQEL_3dPoint kept(1, 1);
    EXPECT_FALSE(data.fit(kept));
    EXPECT_EQ(kept.size(), 1u);
}

TEST(GridNetFit, VectorFormIsThePointForm)
{
    // Uses derivative lines in both directions, so the mixed derivatives pass through the vector
    // form as well.
    GridData data;
    data.withU(true);
    data.withV(false);
    data.mixed();
    for (bool simultaneous : {false, true}) {
        data.maxPointWeight = simultaneous;
        MatrixOfQEL_3dPoint net;
        ASSERT_TRUE(data.fit(net));
        MatrixOfQEL_3dVector vectors(data.points.rowCount(), data.points.columnCount()), vnet;
        // A point becomes its vector from the origin; the result is turned back the same way
        // below.
        for (size_t k = 0; k < vectors.size(); ++k)
            vectors[k] = data.points[k] - QEL_3dPoint::Origin;
        ASSERT_TRUE(qel_detail::fitting::evalDeBoorNetOfVectors(
            vectors, data.paramsU, data.paramsV, data.fixedU, data.fixedV, data.dU, data.pU, data.dV, data.pV, data.dUU,
            data.pUU, data.dVV, data.pVV, data.dUV, data.dUUV, data.dUVV, data.dUUVV, data.surface.ku, data.surface.kv,
            -1, -1, nullptr, vnet, Weight(), Weight(), simultaneous));
        ASSERT_EQ(vnet.size(), net.size());
        // Exact equality: the vector form has to give the same values to the last bit, on both
        // ways of solving.
        for (size_t k = 0; k < net.size(); ++k)
            EXPECT_EQ(QEL_3dPoint::Origin + vnet[k], net[k]);
    }
}

}  // namespace
