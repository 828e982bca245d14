/*
 * Runs the duct surface constructions one by one on small control nets and compares the surfaces
 * with the rails they were built from. The fixture holds the settings, the net and the outputs; a
 * test fills them, calls a construction made from the fixture and reads the surfaces back from it.
 * Rows of the net run along u and columns across the rails, while the list of gap lengths sets
 * where each rail lies in v for the single surfaces. Runs append to one shared result list, so a
 * test with several runs either clears the list or counts on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qel/math/Interval.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/detail/DuctConstruction.h"

namespace {

// The constructions with their own settings, result and deviation, and rails on one cubic
// knot vector of two spans.
struct Duct {
    // A construction writes its results through to these fields, so the fixture has to outlive it.
    QEL_DuctSurfaceCreator::Settings settings;
    ListOfQEL_Curve3d_ptr trimmed;
    ListOfQEL_Surface3d_ptr result;
    // Negative stands for "not measured". A construction that measures its deviation stores zero
    // or more here and sets the two points below, which start as Unset.
    double maxDeviation = -1.0;
    QEL_3dPoint onInput = QEL_3dPoint::Unset;
    QEL_3dPoint onResult = QEL_3dPoint::Unset;
    QEL_ListOfDouble splitsV;
    ListOfQEL_Curve3d_ptr profilePieces;
    // Degree 3 with 5 control points gives 5 - 3 = 2 spans, here over u from 0 to 2. Every rail
    // uses this vector, so a rail and a surface can be compared at the same u.
    QEL_KnotVector knotsU{3, 5, QEL_Interval(0.0, 2.0), true};
    MatrixOfQEL_3dPoint P;
    QEL_MatrixOfDouble W;
    QEL_MatrixOfDouble D;

    // The tests change settings between runs and call this again each time. Surfaces from earlier
    // runs stay in result.
    qel_detail::DuctConstruction make()
    {
        return qel_detail::DuctConstruction{settings, false,    trimmed, result,       maxDeviation,
                                            onInput,  onResult, splitsV, profilePieces};
    }

    // n rails across y at the given heights, each bent differently along u.
    void rails(std::vector<double> const& ys, bool shareFirstPoint = false)
    {
        const std::size_t n = ys.size();
        const std::size_t R = knotsU.getControlPointCount();
        P = MatrixOfQEL_3dPoint(R, n);
        W = QEL_MatrixOfDouble(R, n);
        for (std::size_t r = 0; r < n; ++r) {
            for (std::size_t c = 0; c < R; ++c) {
                // The phase of the sine depends on r, so the rails are not shifted copies of one
                // another and a column used in the wrong place shows up as a gap.
                const double z = std::sin(0.7 * double(c) + double(r)) + 0.3 * double(r * r);
                P(c, r) = QEL_3dPoint(double(c), ys[r] + 0.2 * double(c % 2), z);
                if (shareFirstPoint && c == 0)
                    P(c, r) = QEL_3dPoint(0.0, 0.0, 0.0);
                W(c, r) = 1.0;
            }
        }
        // D(c, j) is the distance in row c from column j to the next column, so P must be complete
        // first. The modulo turns the last column into the way back to rail 0, which the closed
        // cases need: with 4 rails, D(c, 3) runs from rail 3 to rail 0.
        D = QEL_MatrixOfDouble(R, n);
        for (std::size_t c = 0; c < R; ++c)
            for (std::size_t j = 0; j < n; ++j)
                D(c, j) = P(c, j).Dist(P(c, (j + 1) % n));
        trimmed.RemoveAll(true);
        for (std::size_t r = 0; r < n; ++r)
            trimmed.Append(rail(r));
    }

    // Rebuilds rail r from the net as it is now, without weights. It matches the surface's edge
    // only while the weights in that column are equal, as rails() leaves them.
    QEL_Curve3d_ptr rail(std::size_t r) const
    {
        ListOfQEL_3dPoint points;
        for (std::size_t c = 0; c < P.rowCount(); ++c)
            points.Append(P(c, r));
        QEL_NurbsCurve3d_ptr c;
        c.Create(new QEL_NurbsCurve3d(knotsU, &points, nullptr));
        return QEL_Curve3d_ptr(c);
    }

    QEL_NurbsSurface3d_ptr surface(std::size_t k) const { return QEL_NurbsSurface3d_ptr(result[k]); }
};

QEL_ListOfDouble list(std::vector<double> const& values)
{
    QEL_ListOfDouble out;
    for (double v : values)
        out.Append(v);
    return out;
}

// Largest distance between the surface's iso curve at v and rail r, sampled along u.
double railGap(Duct const& duct, QEL_NurbsSurface3d_ptr const& s, std::size_t r, double v)
{
    const QEL_Curve3d_ptr rail = duct.rail(r);
    double worst = 0.0;
    for (int i = 0; i <= 20; ++i) {
        // 21 samples cover the whole domain 0 to 2 of knotsU, both ends and the inner knot at u =
        // 1 included. A change to that domain must be repeated here.
        const double u = 2.0 * i / 20.0;
        worst = std::max(worst, s->getPointAt(u, v).Dist(rail->getPointAt(u)));
    }
    return worst;
}

// One NaN or infinity in the net is enough to fail. Distance checks at sampled points would not
// say which surface has a bad control point, and exact comparisons look at single points.
bool finiteNet(QEL_NurbsSurface3d_ptr const& s)
{
    for (std::size_t i = 0; i < s->getControlPointCount(QEL_PARAM_U); ++i)
        for (std::size_t j = 0; j < s->getControlPointCount(QEL_PARAM_V); ++j) {
            QEL_3dPoint p;
            s->getControlPoint(i, j, p);
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return false;
        }
    return true;
}

} // namespace

TEST(DuctSurfaceConstruction, SingleC0HasABreakAtEveryRail)
{
    Duct duct;
    duct.rails({0.0, 2.0, 5.0});
    // Gaps of 2 and 3 put the rails at v = 0, 0 + 2 = 2 and 2 + 3 = 5, which are the breaks
    // expected below.
    duct.make().singleC0(duct.P, duct.W, duct.knotsU, false, list({2.0, 3.0}));
    ASSERT_EQ(duct.result.size(), 1u);
    QEL_NurbsSurface3d_ptr s = duct.surface(0);
    EXPECT_EQ(s->getDegree(QEL_PARAM_V), 1u);
    QEL_ListOfDouble breaks;
    ASSERT_TRUE(s->getSpanVector(QEL_PARAM_V, breaks));
    ASSERT_EQ(breaks.size(), 3u);
    EXPECT_EQ(breaks[0], 0.0);
    EXPECT_EQ(breaks[1], 2.0);
    EXPECT_EQ(breaks[2], 5.0);
    for (std::size_t r = 0; r < 3; ++r)
        EXPECT_LT(railGap(duct, s, r, breaks[r]), 1e-9) << r;

    // Closed across: the fourth column repeats rail 0.
    duct.result.RemoveAll(true);
    // As many gaps as rails means closed: the last gap of 4 leads from rail 2 back to rail 0, at v
    // = 2 + 3 + 4 = 9. Rail 0 therefore has to appear at both ends of the v domain.
    duct.make().singleC0(duct.P, duct.W, duct.knotsU, false, list({2.0, 3.0, 4.0}));
    ASSERT_EQ(duct.result.size(), 1u);
    s = duct.surface(0);
    ASSERT_TRUE(s->getSpanVector(QEL_PARAM_V, breaks));
    ASSERT_EQ(breaks.size(), 4u);
    EXPECT_EQ(breaks[3], 9.0);
    EXPECT_LT(railGap(duct, s, 0, 9.0), 1e-9);
    EXPECT_LT(railGap(duct, s, 0, 0.0), 1e-9);
}

TEST(DuctSurfaceConstruction, SmoothSingleSurfacesPassThroughEveryRail)
{
    struct Case {
        int continuity;
        std::vector<double> d;
        std::size_t countV;
    };
    // With g gaps the counts are 2g + 2 for continuity 1 and 3g + 3 for continuity 2. Three gaps
    // give 8 and 12, four give 10 and 15. A cubic with double inner knots and a quintic with
    // triple ones need just these numbers.
    const Case cases[] = {
        {1, {2.0, 3.0, 1.5}, 8},      {2, {2.0, 3.0, 1.5}, 12},     // open
        {1, {2.0, 3.0, 1.5, 2.5}, 10}, {2, {2.0, 3.0, 1.5, 2.5}, 15}, // closed
    };
    for (Case const& c : cases) {
        Duct duct;
        duct.rails({0.0, 2.0, 5.0, 6.5});
        const QEL_ListOfDouble d = list(c.d);
        if (c.continuity == 1)
            duct.make().singleC1(duct.P, duct.W, duct.knotsU, false, d, duct.D);
        else
            duct.make().singleC2(duct.P, duct.W, duct.knotsU, false, d, duct.D);
        ASSERT_EQ(duct.result.size(), 1u);
        const QEL_NurbsSurface3d_ptr s = duct.surface(0);
        EXPECT_EQ(s->getControlPointCount(QEL_PARAM_V), c.countV);
        double t = 0.0;
        // There is one more rail position than there are gaps. In the closed cases r reaches 4 and
        // r % 4 leads back to rail 0, at v = 2 + 3 + 1.5 + 2.5 = 9.
        for (std::size_t r = 0; r <= c.d.size(); ++r) {
            EXPECT_LT(railGap(duct, s, r % 4, t), 1e-9) << c.continuity << " rail " << r;
            if (r < c.d.size())
                t += c.d[r];
        }
        // Smooth across every inner rail: one-sided v derivatives agree.
        QEL_3dPoint p;
        QEL_3dVector su, below, above;
        // v = 2 is the parameter of rail 1, the end of the first gap. Only the side in v differs
        // between the two calls, so any difference comes from the joint. The bound grows with the
        // length of the derivative.
        s->evalDeriv1At(0.7, 2.0, p, su, below, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
        s->evalDeriv1At(0.7, 2.0, p, su, above, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE);
        EXPECT_LT((below - above).Length(), 1e-9 * (1.0 + below.Length()));
    }
}

TEST(DuctSurfaceConstruction, RailsSharingAControlPointGiveNoTangentTermThere)
{
    // Every rail starts at the origin: D vanishes in row 0, which must not become NaN.
    Duct duct;
    duct.rails({0.0, 2.0, 5.0, 6.5}, true);
    // Zero over zero has to count as no share at all, or the tangent terms of row 0 would carry
    // NaN into the net.
    EXPECT_EQ(qel_detail::tangentShare(0.0, 0.0), 0.0);
    const QEL_ListOfDouble d = list({2.0, 3.0, 1.5});
    duct.make().singleC1(duct.P, duct.W, duct.knotsU, false, d, duct.D);
    duct.make().singleC2(duct.P, duct.W, duct.knotsU, false, d, duct.D);
    // Degree 0 leaves the patches in the degree they were made with, so the net checked below is
    // the one the construction wrote.
    duct.settings.degreeV = 0;
    duct.make().perGap(duct.P, duct.W, duct.knotsU, false, d, duct.D);
    // One surface from singleC1, one from singleC2 and three from perGap, one for each gap.
    ASSERT_EQ(duct.result.size(), 5u);
    for (std::size_t k = 0; k < duct.result.size(); ++k) {
        EXPECT_TRUE(finiteNet(duct.surface(k))) << k;
        QEL_3dPoint p;
        // Column 1 is the first one after rail 0, where a tangent term would show. In row 0 all
        // rails meet at the origin, so this point must be exactly the origin, with no tolerance.
        duct.surface(k)->getControlPoint(0, 1, p);
        EXPECT_EQ(p, QEL_3dPoint::Origin) << k;
    }
}

TEST(DuctSurfaceConstruction, FittedSurfaceReducesBreakPointsAndDegree)
{
    struct Case {
        std::size_t rails;
        std::size_t degreeV;
        std::size_t segmentsV;
        std::size_t countV;
        std::size_t degreeOut;
        bool measured;
    };
    // countV is the number of control points before a lowered degree is raised again. A cubic with
    // 5 spans has 5 + 3 = 8, one with 2 spans has 5, and degree 6 with 9 points has 3 spans.
    const Case cases[] = {
        {4, 3, 0, 4, 3, false}, // the second and second-to-last break go: interpolation
        {4, 3, 5, 8, 3, false}, // the same two go; finishing then makes 5 spans
        {6, 3, 2, 5, 3, true},  // k = 3: two spans, approximated
        {3, 3, 0, 3, 2, false}, // the degree drops to 2
        {9, 6, 0, 9, 6, true},  // high degree: smoothed and measured
    };
    for (Case const& c : cases) {
        Duct duct;
        std::vector<double> ys;
        QEL_ListOfDouble d;
        for (std::size_t r = 0; r < c.rails; ++r) {
            // The odd rails are moved by 0.3, which makes the gaps alternate between 2.3 and 1.7.
            // Uniform spacing would hide a mistake in the rail parameters.
            ys.push_back(2.0 * double(r) + 0.3 * double(r % 2));
            if (r > 0)
                d.Append(ys[r] - ys[r - 1]);
        }
        duct.rails(ys);
        duct.settings.segmentsV = c.segmentsV;
        duct.settings.degreeV = c.degreeV;
        duct.make().singleCr(duct.P, duct.W, duct.knotsU, false, d);
        ASSERT_EQ(duct.result.size(), 1u) << c.rails;
        const QEL_NurbsSurface3d_ptr s = duct.surface(0);
        // Finishing raises a lowered degree back to degree v.
        EXPECT_EQ(s->getDegree(QEL_PARAM_V), c.degreeV) << c.rails;
        // Raising a one-span surface by one degree adds one control point: the case with 3 rails
        // goes from 3 points in degree 2 to 3 + (3 - 2) = 4 in degree 3.
        EXPECT_EQ(s->getControlPointCount(QEL_PARAM_V), c.countV + (c.degreeV - c.degreeOut)) << c.rails;
        EXPECT_EQ(duct.maxDeviation >= 0.0, c.measured) << c.rails;
        // A surface that interpolates must meet each rail at its summed gap length. An
        // approximating one need not, so there only the record of the measured deviation is
        // checked.
        if (!c.measured) {
            double t = 0.0;
            for (std::size_t r = 0; r < c.rails; ++r) {
                EXPECT_LT(railGap(duct, s, r, t), 1e-9) << c.rails << " rail " << r;
                if (r < d.size())
                    t += d[r];
            }
        } else {
            EXPECT_NE(duct.onInput, QEL_3dPoint::Unset);
            EXPECT_NE(duct.onResult, QEL_3dPoint::Unset);
        }
    }
}

TEST(DuctSurfaceConstruction, PatchesPerGapMeetWithMatchingTangents)
{
    struct Case {
        std::size_t degreeV;
        bool closed;
        std::vector<std::size_t> degrees;
    };
    const Case cases[] = {
        {3, false, {3, 3, 3}},    // 2, 3, 2 raised by finishing
        {0, false, {3, 5, 3}},    // left as made
        {3, true, {3, 3, 3, 3}},  // all cubic
        {1, false, {1, 1, 1}},
    };
    for (Case const& c : cases) {
        Duct duct;
        duct.rails({0.0, 2.0, 5.0, 6.5});
        duct.settings.degreeV = c.degreeV;
        // The fourth gap of 6.5 is the way from the last rail back to the first. It adds a fourth
        // patch, whose far edge is rail 0.
        const QEL_ListOfDouble d = c.closed ? list({2.0, 3.0, 1.5, 6.5}) : list({2.0, 3.0, 1.5});
        duct.make().perGap(duct.P, duct.W, duct.knotsU, false, d, duct.D);
        ASSERT_EQ(duct.result.size(), c.degrees.size());
        for (std::size_t j = 0; j < c.degrees.size(); ++j) {
            const QEL_NurbsSurface3d_ptr s = duct.surface(j);
            EXPECT_EQ(s->getDegree(QEL_PARAM_V), c.degrees[j]) << c.degreeV << " gap " << j;
            // Each patch has its own v domain from 0 to 1, whatever its gap length: rail j lies at
            // 0 and the next rail at 1.
            EXPECT_LT(railGap(duct, s, j, 0.0), 1e-9);
            EXPECT_LT(railGap(duct, s, (j + 1) % 4, 1.0), 1e-9);
            // Patch 0 has no patch before it in the list, and patches of degree 1 are ruled, so
            // they may kink at a rail.
            if (j == 0 || c.degreeV == 1)
                continue;
            // Cross tangents of the two patches at their common rail are parallel.
            QEL_3dPoint p;
            QEL_3dVector su, left, right;
            duct.surface(j - 1)->evalDeriv1At(0.9, 1.0, p, su, left);
            s->evalDeriv1At(0.9, 0.0, p, su, right);
            // The patches have separate v domains, so their tangents may differ in length, and
            // only the direction counts. The bound limits the sine of the angle between them.
            // Since the comparison is strict, a tangent of length zero fails too.
            EXPECT_LT(CrossProduct(left, right).Length(), 1e-9 * left.Length() * right.Length()) << j;
        }
    }
}

TEST(DuctSurfaceConstruction, CrownLiftsTheMiddleOfEveryCrossSection)
{
    // Two straight rails 10 apart along x: V x U points down z.
    struct Case {
        double absolute;
        double proportional;
        bool across;
        bool base;
        double height;
    };
    // With equal weights the inner column of a degree 2 patch counts half at v = 0.5. A lift of 2
    // thus needs an offset of 4, and the proportional crown 0.2 on a chord of 10 gives an offset
    // of 2 and a lift of 1.
    const Case cases[] = {
        {2.0, 0.0, true, true, 2.0},
        {2.0, 0.0, true, false, 2.0},
        {0.0, 0.2, false, true, 1.0},
        {0.0, 0.2, true, false, 1.0},
    };
    for (Case const& c : cases) {
        Duct duct;
        const std::size_t R = duct.knotsU.getControlPointCount();
        duct.P = MatrixOfQEL_3dPoint(R, 2);
        duct.W = QEL_MatrixOfDouble(R, 2);
        for (std::size_t i = 0; i < R; ++i) {
            duct.P(i, 0) = QEL_3dPoint(double(i), 0.0, 0.0);
            duct.P(i, 1) = QEL_3dPoint(double(i), 10.0, 0.0);
            duct.W(i, 0) = duct.W(i, 1) = 1.0;
        }
        duct.settings.absoluteCrown = c.absolute;
        duct.settings.proportionalCrown = c.proportional;
        duct.settings.proportionalCrownAcross = c.across;
        duct.settings.crownEvaluationBase = c.base;
        duct.make().crowned(duct.P, duct.W, duct.knotsU, false, false);
        ASSERT_EQ(duct.result.size(), 1u);
        const QEL_NurbsSurface3d_ptr s = duct.surface(0);
        EXPECT_EQ(s->getDegree(QEL_PARAM_V), 2u);
        for (double u : {0.0, 0.5, 1.3, 2.0}) {
            const QEL_3dVector a = s->getPointAt(u, 0.0) - QEL_3dPoint::Origin;
            const QEL_3dVector b = s->getPointAt(u, 1.0) - QEL_3dPoint::Origin;
            const QEL_3dPoint chordMid = QEL_3dPoint::Origin + (a + b) * 0.5;
            const QEL_3dVector lift = s->getPointAt(u, 0.5) - chordMid;
            // V points along y and U along x, and y cross x is minus z, so a positive crown lowers
            // the middle.
            EXPECT_NEAR(lift.z, -c.height, 1e-9) << u;
            // The sum is a squared length, so the bound of 1e-18 allows a sideways shift of about
            // 1e-9.
            EXPECT_NEAR(lift.x * lift.x + lift.y * lift.y, 0.0, 1e-18) << u;
        }
    }
}

TEST(DuctSurfaceConstruction, CrownBiasShapeAndWeights)
{
    Duct duct;
    const std::size_t R = duct.knotsU.getControlPointCount();
    duct.P = MatrixOfQEL_3dPoint(R, 2);
    duct.W = QEL_MatrixOfDouble(R, 2);
    for (std::size_t i = 0; i < R; ++i) {
        duct.P(i, 0) = QEL_3dPoint(double(i), 0.0, 0.0);
        duct.P(i, 1) = QEL_3dPoint(double(i), 4.0, 1.0);
        duct.W(i, 0) = 4.0;
        duct.W(i, 1) = 1.0;
    }
    // A bias of 1 moves the inner column all the way to rail 1.
    duct.settings.crownBiasFactor = 1.0;
    duct.make().crowned(duct.P, duct.W, duct.knotsU, false, true);
    ASSERT_EQ(duct.result.size(), 1u);
    QEL_NurbsSurface3d_ptr s = duct.surface(0);
    for (std::size_t i = 0; i < R; ++i) {
        QEL_3dPoint inner;
        s->getControlPoint(i, 1, inner);
        EXPECT_LT(inner.Dist(duct.P(i, 1)), 1e-12) << i; // no crown height: on rail 1
        // The inner weight is the geometric mean of the rail weights, sqrt(4 * 1) = 2; the
        // arithmetic mean would be 2.5.
        EXPECT_DOUBLE_EQ(s->getControlWeight(i, 1), 2.0);
    }
    // This shape factor takes two inner columns, hence degree 3 in v. The second of them, column
    // 2, also gets the weight 2. The new surface is appended after the first one.
    duct.settings.crownShapeFactor = 1.5;
    duct.make().crowned(duct.P, duct.W, duct.knotsU, false, true);
    ASSERT_EQ(duct.result.size(), 2u);
    EXPECT_EQ(duct.surface(1)->getDegree(QEL_PARAM_V), 3u);
    EXPECT_DOUBLE_EQ(duct.surface(1)->getControlWeight(2, 2), 2.0);
}

TEST(DuctSurfaceConstruction, BadNetsAppendNothing)
{
    Duct duct;
    duct.rails({0.0, 2.0, 5.0});
    const QEL_ListOfDouble d = list({2.0, 3.0});
    const MatrixOfQEL_3dPoint empty;
    const QEL_MatrixOfDouble noWeights;
    // One construction serves all the calls, so a rejected net must not leave anything behind that
    // a later call would append.
    qel_detail::DuctConstruction make = duct.make();
    make.singleC0(empty, noWeights, duct.knotsU, false, d);
    // Three rails need two gaps when open and three when closed; a single one fits neither.
    make.singleC1(duct.P, duct.W, duct.knotsU, false, list({2.0}), duct.D);
    make.singleCr(duct.P, duct.W, QEL_KnotVector(), false, d);
    make.perGap(duct.P, duct.W, duct.knotsU, false, QEL_ListOfDouble(), duct.D);
    make.crowned(duct.P, duct.W, duct.knotsU, false, false); // three rails
    // Coincident rails: the rail parameters do not increase.
    make.singleC2(duct.P, duct.W, duct.knotsU, false, list({0.0, 0.0}), duct.D);
    EXPECT_EQ(duct.result.size(), 0u);
    // The sizes are all valid now, and a single coordinate that is not a number must be enough to
    // refuse the net.
    duct.P(1, 1).x = std::nan("");
    make.singleC0(duct.P, duct.W, duct.knotsU, false, d);
    EXPECT_EQ(duct.result.size(), 0u);
}
