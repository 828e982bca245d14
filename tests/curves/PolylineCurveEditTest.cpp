/*
 * Builds small 2D polyline curves, edits them and checks the resulting vertices, parameters and
 * snap tolerance. The tests run from single vertices through joins of whole curves to remaps of
 * the whole parameter range. Parameters are mostly compared exactly, because the inputs are chosen
 * so that the arithmetic does not round; where it does, a near comparison is used. Several refusal
 * tests copy the curve first and compare it afterwards with same(), so a half-done edit would
 * show. The order of statements matters within a test, since later expectations build on the edits
 * before them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "PolylineTestLists.h"

using namespace polyline_test;

namespace {

// Vertices (i, i^2 / 4) for i = 0 .. n-1 over the parameters.
QEL_PolylineCurve2d_ptr curve(std::vector<double> const& t)
{
    // The vertices lie on a parabola, so no two coincide and no three are in line. With increasing
    // parameters the curve is therefore valid, and a point identifies its vertex.
    std::vector<QEL_2dPoint> v;
    for (std::size_t i = 0; i < t.size(); ++i)
        v.push_back(QEL_2dPoint(static_cast<double>(i), static_cast<double>(i * i) / 4.0));
    QEL_PolylineCurve2d_ptr c;
    c.Create(new QEL_PolylineCurve2d(points2d(v), values(t)));
    return c;
}

QEL_2dPoint at(QEL_Curve2d const& c, double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW)
{
    return c.getPointAt(t, side);
}

// Vertices, parameters and tolerance bit for bit.
bool same(QEL_PolylineCurve2d const& a, QEL_PolylineCurve2d const& b)
{
    // The counts are compared first, so the loop below can index both curves. The tolerance is
    // compared exactly too, since domain changes rescale it.
    if (a.getVertexCount() != b.getVertexCount() || parametersOf(a) != parametersOf(b) ||
        a.getParameterSnapTolerance() != b.getParameterSnapTolerance())
        return false;
    for (std::size_t i = 0; i < a.getVertexCount(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

TEST(PolylineCurveEdit, VerticesOneAtATimeKeepTheParameterGap)
{
    QEL_PolylineCurve2d c;
    // A first vertex gets parameter 0 and the second 1, as there is no gap yet that could be
    // repeated.
    EXPECT_TRUE(c.appendVertex(QEL_2dPoint(0, 0)));
    EXPECT_EQ(parametersOf(c), (std::vector<double>{0}));
    EXPECT_TRUE(c.appendVertex(QEL_2dPoint(1, 0)));
    EXPECT_EQ(parametersOf(c), (std::vector<double>{0, 1}));
    // The last gap is 3 - 1 = 2, so the new vertex lands at 3 + 2 = 5.
    QEL_PolylineCurve2d spaced = *curve({0, 1, 3});
    EXPECT_TRUE(spaced.appendVertex(QEL_2dPoint(9, 9)));
    EXPECT_EQ(spaced.getParameter(3), 5.0);
    // A single vertex has no gap to repeat. Its given parameter 2 stays and the next one is a step
    // of 1 further on, at 3.
    QEL_PolylineCurve2d single(points2d({{0, 0}}), values({2}));
    EXPECT_EQ(single.getParameter(0), 2.0);
    single.appendVertex(QEL_2dPoint(1, 1));
    EXPECT_EQ(single.getParameter(1), 3.0);

    // An explicit parameter must clear the last one by more than the snap tolerance of 1e-5: a gap
    // of 3e-5 is taken, while 3.00005 is just 2e-5 past the new end and is refused.
    QEL_PolylineCurve2d g = *curve({0, 1, 3});
    EXPECT_TRUE(g.appendVertex(3.00003, QEL_2dPoint(5, 5)));
    EXPECT_FALSE(g.appendVertex(3.00005, QEL_2dPoint(6, 6)));
    EXPECT_FALSE(g.appendVertex(QEL_UNSET, QEL_2dPoint(6, 6)));
    EXPECT_FALSE(g.appendVertex(kInf, QEL_2dPoint(6, 6)));
    EXPECT_EQ(g.getVertexCount(), 4u);

    QEL_PolylineCurve2d h = *curve({0, 1, 3});
    // Index 7 is past the three vertices, so the insertion acts as an append and has to keep the
    // same distance from the last parameter.
    EXPECT_TRUE(h.insertVertexAt(7, 3.00003, QEL_2dPoint(5, 5)));
    EXPECT_FALSE(h.insertVertexAt(7, 3.00004, QEL_2dPoint(5, 5)));
    // Inserting at 1 puts the vertex between parameters 0 and 1. Both 0.00001 and 0.99999 are a
    // mere 1e-5 from a neighbour, so each end of the gap is tested.
    EXPECT_FALSE(h.insertVertexAt(1, 0.00001, QEL_2dPoint(5, 5)));
    EXPECT_FALSE(h.insertVertexAt(1, 0.99999, QEL_2dPoint(5, 5)));
    EXPECT_FALSE(h.insertVertexAt(1, kNaN, QEL_2dPoint(5, 5)));
    EXPECT_TRUE(h.insertVertexAt(1, 0.5, QEL_2dPoint(0.5, 0)));
    EXPECT_TRUE(h.insertVertexAt(0, -1, QEL_2dPoint(-1, 0)));
    EXPECT_EQ(parametersOf(h), (std::vector<double>{-1, 0, 0.5, 1, 3, 3.00003}));
    // This vertex went in at index 1; the later insertion at the front moved it to 2.
    EXPECT_EQ(h[2], QEL_2dPoint(0.5, 0));
    EXPECT_TRUE(h.removeVertexAt(0));
    // Five vertices are left after the removal, so 5 is the first index out of range.
    EXPECT_FALSE(h.removeVertexAt(5));
    EXPECT_EQ(parametersOf(h), (std::vector<double>{0, 0.5, 1, 3, 3.00003}));

    // A changed parameter must keep its distance from both neighbours, here 0 and 0.5. The first
    // parameter has a neighbour on one side alone, which is why -7 is accepted below.
    EXPECT_FALSE(h.setParameter(1, 0.00001));
    EXPECT_FALSE(h.setParameter(5, 9));
    EXPECT_FALSE(h.setParameter(1, kNaN));
    EXPECT_TRUE(h.setParameter(1, 0.25));
    EXPECT_TRUE(h.setParameter(0, -7));
    // The whole list is checked before it is taken: three values do not fit five vertices, 3 and
    // 3.00001 are too close, and an infinite end is refused.
    EXPECT_FALSE(h.setParameters(values({0, 1, 2})));
    EXPECT_FALSE(h.setParameters(values({0, 1, 2, 3, 3.00001})));
    EXPECT_FALSE(h.setParameters(values({0, 1, 2, 3, kInf})));
    EXPECT_TRUE(h.setParameters(values({0, 1, 2, 3, 4})));
    EXPECT_TRUE(h.setVertex(4, QEL_2dPoint(4, 4)));
    EXPECT_FALSE(h.setVertex(5, QEL_2dPoint(4, 4)));

    EXPECT_TRUE(h.setVertices(points2d({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}), true));
    EXPECT_EQ(parametersOf(h), (std::vector<double>{0, 1, 2, 3, 4}));
    // Spacing the parameters by 2 makes the next check tell: a list merely cut to two entries
    // would be {0, 2}, while renumbering gives {0, 1}.
    EXPECT_TRUE(h.setParameters(values({0, 2, 4, 6, 8})));
    EXPECT_TRUE(h.setVertices(points2d({{0, 0}, {1, 0}}), true));
    EXPECT_EQ(parametersOf(h), (std::vector<double>{0, 1}));
    EXPECT_TRUE(h.removeAllVertices());
    EXPECT_EQ(h.getVertexCount(), 0u);
    EXPECT_EQ(h.getParameter(0), QEL_UNSET);
}

TEST(PolylineCurveEdit, AppendAndPrependShiftTheOtherParameters)
{
    // Passed as the index, NO_INDEX takes the whole of the other curve.
    const std::size_t all = QEL_PolylineCurve2d::NO_INDEX;
    struct Case {
        bool append;
        std::vector<double> mine, theirs;
        std::size_t index;
        std::vector<double> expected;
    };
    // The receiver keeps its parameters and the other curve is shifted to lie 1 away. Appending
    // {0, 1} to {0, 2} moves it by 3, to {3, 4}; prepending it to {5, 6} also moves it by 3. For
    // an append the index is the first vertex taken, so 1 adds one vertex; for a prepend the
    // vertices up to the index are taken, so 0 adds one. An empty receiver takes the parameters
    // unshifted.
    for (Case const& k : {Case{true, {0, 2}, {0, 1}, all, {0, 2, 3, 4}}, Case{true, {0, 2}, {0, 1}, 1, {0, 2, 3}},
                          Case{false, {5, 6}, {0, 1}, all, {3, 4, 5, 6}}, Case{false, {5, 6}, {0, 1}, 0, {4, 5, 6}},
                          Case{true, {}, {7, 8}, all, {7, 8}}, Case{false, {}, {7, 8}, all, {7, 8}}}) {
        QEL_PolylineCurve2d_ptr c = curve(k.mine);
        const std::size_t added = k.append ? c->append(curve(k.theirs), k.index) : c->prepend(curve(k.theirs), k.index);
        EXPECT_EQ(added, k.expected.size() - k.mine.size());
        EXPECT_EQ(parametersOf(*c), k.expected);
        EXPECT_TRUE(c->isValid());
    }
    // The smaller snap tolerance wins.
    QEL_PolylineCurve2d_ptr a = curve({0, 1});
    QEL_PolylineCurve2d_ptr b = curve({0, 1});
    b->setParameterSnapTolerance(1e-7);
    EXPECT_EQ(a->append(b, all), 2u);
    EXPECT_EQ(a->getParameterSnapTolerance(), 1e-7);
    // Refused: an empty or invalid other, an invalid receiver with vertices.
    EXPECT_EQ(a->append(QEL_PolylineCurve2d_ptr(), all), 0u);
    QEL_PolylineCurve2d_ptr invalid;
    // Two coincident vertices make the curve invalid though not empty. The difference matters: an
    // empty receiver accepts another curve, this one must refuse.
    invalid.Create(new QEL_PolylineCurve2d(points2d({{0, 0}, {0, 0}})));
    EXPECT_EQ(a->append(invalid, all), 0u);
    EXPECT_EQ(invalid->append(a, all), 0u);
    EXPECT_EQ(invalid->getVertexCount(), 2u);
}

TEST(PolylineCurveEdit, AppendingACurveToItselfCopiesTheRangeFirst)
{
    std::vector<double> t;
    for (int i = 0; i < 30; ++i)
        t.push_back(i);
    QEL_PolylineCurve2d_ptr c = curve(t);
    // Source and target are the same list here. Reading from it while it grows could follow moved
    // storage or pick up vertices just added, so the range has to be fixed before the first one is
    // appended.
    EXPECT_EQ(c->append(c, 1), 29u);
    ASSERT_EQ(c->getVertexCount(), 59u);
    // Vertices 1 to 29 are repeated behind the original 30, so vertex 30 equals vertex 1 and gets
    // parameter 29 + 1 = 30.
    for (std::size_t i = 30; i < 59; ++i) {
        EXPECT_EQ((*c)[i], (*c)[i - 29]) << i;
        EXPECT_EQ(c->getParameter(i), 29.0 + static_cast<double>(i - 29)) << i;
    }
    QEL_PolylineCurve2d_ptr d = curve({0, 1, 2});
    // The copy of {0, 1, 2} is shifted by -3, so that its last parameter, -1, lies one step before
    // the old start.
    EXPECT_EQ(d->prepend(d, QEL_PolylineCurve2d::NO_INDEX), 3u);
    EXPECT_EQ(parametersOf(*d), (std::vector<double>{-3, -2, -1, 0, 1, 2}));
}

TEST(PolylineCurveEdit, JoiningMeetsAtTheMidpointOfTheGap)
{
    auto open = [](QEL_2dPoint a, QEL_2dPoint b) {
        QEL_PolylineCurve2d_ptr c;
        c.Create(new QEL_PolylineCurve2d(points2d({a, b})));
        return c;
    };
    // The ends (1, 0) and (1.01, 0) are 0.01 apart: too far for a tolerance of 0.001, near enough
    // for 0.1.
    const QEL_PolylineCurve2d_ptr other = open({1.01, 0}, {2, 0});
    QEL_PolylineCurve2d_ptr c = open({0, 0}, {1, 0});
    const QEL_PolylineCurve2d before(*c);
    EXPECT_FALSE(c->append(other, false, 0.001));
    EXPECT_TRUE(same(*c, before));
    // A NaN tolerance must be refused explicitly or by a comparison that fails on NaN; otherwise
    // it could pass for no limit.
    EXPECT_FALSE(c->append(other, false, kNaN));
    EXPECT_TRUE(c->append(other, false, 0.1));
    // The two meeting ends become one vertex, so 2 + 2 - 1 = 3 remain.
    ASSERT_EQ(c->getVertexCount(), 3u);
    EXPECT_EQ((*c)[1], QEL_2dPoint(1.005, 0));
    EXPECT_EQ(parametersOf(*c), (std::vector<double>{0, 1, 2}));

    QEL_PolylineCurve2d_ptr front = open({5, 5}, {6, 6});
    // With true the other curve is joined at the start of this one. The ends (5, 4) and (5, 5) are
    // 1 apart, yet a tolerance of 0 accepts them: zero turns the gap check off. The old parameters
    // 0 and 1 stay and the new vertex gets -1.
    EXPECT_TRUE(front->append(open({0, 0}, {5, 4}), true, 0.0));
    ASSERT_EQ(front->getVertexCount(), 3u);
    EXPECT_EQ((*front)[1], QEL_2dPoint(5, 4.5));
    EXPECT_EQ(parametersOf(*front), (std::vector<double>{-1, 0, 1}));

    // Closed curves are refused.
    QEL_PolylineCurve2d_ptr loop;
    // First and last vertex coincide, which closes the curve. The tolerance of 0 below rules out
    // the gap as the reason for the refusal.
    loop.Create(new QEL_PolylineCurve2d(points2d({{0, 0}, {1, 0}, {1, 1}, {0, 0}})));
    EXPECT_FALSE(open({0, 0}, {-1, 0})->append(loop, false, 0.0));
    // A join whose moved end would leave this curve without a segment changes nothing.
    QEL_PolylineCurve2d_ptr shortOne = open({0, 0}, {1, 0});
    const QEL_PolylineCurve2d shortBefore(*shortOne);
    // The midpoint of (1, 0) and (-1, 0) is (0, 0), which is this curve's own start, so its one
    // segment would shrink to nothing.
    EXPECT_FALSE(shortOne->append(open({-1, 0}, {-2, 0}), false, 0.0));
    EXPECT_TRUE(same(*shortOne, shortBefore));
}

TEST(PolylineCurveEdit, Parameterisations)
{
    QEL_PolylineCurve2d c(points2d({{0, 0}, {3, 4}, {3, 4}}), values({2, 3, 4}));
    // Chord lengths are added up from the first parameter: 2, 2 + 5 = 7, 7 + 0 = 7. The call
    // succeeds even though the repeated parameter leaves the curve invalid.
    EXPECT_TRUE(c.setChordalParameterization());
    EXPECT_EQ(parametersOf(c), (std::vector<double>{2, 7, 7}));
    EXPECT_FALSE(c.isValid());
    QEL_PolylineCurve2d d(points2d({{0, 0}, {3, 4}, {3, 8}}), values({2, 3, 4}));
    // The steps are the square roots of the chord lengths 5 and 4. The expected sum is built in
    // the same order, so that exact comparison holds.
    EXPECT_TRUE(d.setCentripetalParameterization());
    EXPECT_EQ(parametersOf(d), (std::vector<double>{2, 2 + std::sqrt(5.0), 2 + std::sqrt(5.0) + 2}));
    EXPECT_TRUE(d.setEquidistantParameterization());
    EXPECT_EQ(parametersOf(d), (std::vector<double>{2, 3, 4}));
    EXPECT_TRUE(QEL_PolylineCurve2d().setChordalParameterization());
    // Disagreeing counts.
    d.getPolyline()->appendVertex(QEL_2dPoint(9, 9));
    // The polyline now has four vertices against three parameters, because an edit through
    // getPolyline() does not touch the parameter list.
    EXPECT_FALSE(d.setChordalParameterization());

    QEL_ListOfDouble oldBreaks, newBreaks;
    // Parameter steps of 5 and 4 match the segment lengths, so the speed is 1 throughout and the
    // break lists hold just the two ends.
    QEL_PolylineCurve2d chordal(points2d({{0, 0}, {3, 4}, {3, 8}}), values({0, 5, 9}));
    EXPECT_TRUE(chordal.smoothParameterization(false, &oldBreaks, &newBreaks));
    EXPECT_EQ(oldBreaks.size(), 2u);
    EXPECT_EQ(newBreaks.size(), 2u);
    // Here the speeds are 5 and 4, so the vertex between them becomes a break, and its new
    // parameter is the first segment's length, 5. The lists are reused and come back with three
    // entries, so old contents are replaced.
    QEL_PolylineCurve2d other(points2d({{0, 0}, {3, 4}, {3, 8}}), values({0, 1, 2}));
    EXPECT_TRUE(other.smoothParameterization(false, &oldBreaks, &newBreaks));
    EXPECT_EQ(oldBreaks.size(), 3u);
    EXPECT_EQ(newBreaks[1], 5.0);
    EXPECT_FALSE(QEL_PolylineCurve2d().smoothParameterization(false, &oldBreaks, &newBreaks));
}

TEST(PolylineCurveEdit, DomainsAndRevertRestoreTheCurve)
{
    QEL_PolylineCurve2d_ptr c = curve({0, 1, 2});
    // The domain grows from length 2 to 10. The snap tolerance is scaled by the same factor of 5,
    // from 1e-5 to 5e-5.
    EXPECT_TRUE(c->setDomain(QEL_Interval(0, 10)));
    EXPECT_EQ(parametersOf(*c), (std::vector<double>{0, 5, 10}));
    EXPECT_DOUBLE_EQ(c->getParameterSnapTolerance(), 5e-5);
    // The last interval has finite ends, but its length of 2e308 overflows to infinity, so
    // checking the ends alone is not enough.
    for (QEL_Interval const& bad : {QEL_Interval(3, 3), QEL_Interval(3, 1), QEL_Interval(), QEL_Interval(0, kInf),
                                    QEL_Interval(kNaN, 1), QEL_Interval(-1e308, 1e308)}) {
        EXPECT_FALSE(c->setDomain(bad));
        EXPECT_EQ(parametersOf(*c), (std::vector<double>{0, 5, 10}));
    }
    EXPECT_TRUE(c->setDomain(QEL_Interval(0, 10)));

    // There and back, and revert twice, give the curve again.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> step(0.1, 1.0);
    std::vector<double> t{0.0};
    for (int i = 0; i < 8; ++i)
        t.push_back(t.back() + step(random));
    QEL_PolylineCurve2d_ptr d = curve(t);
    const QEL_PolylineCurve2d original(*d);
    // Scaling to length 20 and back rounds, hence the near comparisons below; the tolerance has to
    // make the same round trip.
    ASSERT_TRUE(d->setDomain(QEL_Interval(-3, 17)));
    ASSERT_TRUE(d->setDomain(original.getDomain()));
    for (std::size_t i = 0; i < t.size(); ++i)
        EXPECT_NEAR(d->getParameter(i), t[i], 1e-14);
    EXPECT_NEAR(d->getParameterSnapTolerance(), 1e-5, 1e-19);
    QEL_PolylineCurve2d r(original);
    // Reverting reverses the vertices and negates the parameters, so the point at u is found at
    // -u. Negation does not round, which is why two reverts restore the curve bit for bit.
    ASSERT_TRUE(r.revert());
    EXPECT_EQ(r.getDomain(), QEL_Interval(-t.back(), -0.0));
    for (double u : {0.3, 1.7, 2.9})
        EXPECT_EQ(at(r, -u), at(original, u));
    ASSERT_TRUE(r.revert());
    EXPECT_TRUE(same(r, original));
    EXPECT_FALSE(QEL_PolylineCurve2d().revert());
    QEL_PolylineCurve2d spaced = *curve({0, 1, 3});
    spaced.revert();
    EXPECT_EQ(parametersOf(spaced), (std::vector<double>{-3, -1, -0.0}));
}

// A range too narrow for its values to keep nine parameters apart is refused, the curve as it
// was; one that keeps them apart is taken and the curve stays valid.
TEST(PolylineCurveEdit, DomainThatWouldMergeParametersIsRefused)
{
    const QEL_PolylineCurve2d_ptr c = curve({0, 1, 2, 3, 4, 5, 6, 7, 8});
    const QEL_PolylineCurve2d original(*c);
    // Doubles near 1e16 are 2 apart, so a width of 8 has room for five distinct values, not nine.
    // The second interval is likewise just a few representable steps wide.
    for (QEL_Interval const& merging : {QEL_Interval(1e16, 1e16 + 8), QEL_Interval(1e300, 1.000000000000001e300)}) {
        EXPECT_FALSE(c->setDomain(merging));
        EXPECT_TRUE(same(*c, original));
        EXPECT_TRUE(c->isValid());
    }
    // A width of 32 gives steps of 4, which are exact at this size.
    ASSERT_TRUE(c->setDomain(QEL_Interval(1e16, 1e16 + 32)));
    EXPECT_TRUE(c->isValid());
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(at(*c, c->getParameter(i)), original[i]) << i;
}

TEST(PolylineCurveEdit, ReparameterisationMapsEveryOldPoint)
{
    QEL_PolylineCurve2d_ptr c = curve({0, 1, 2});
    // The breaks map [0, 2] linearly to [0, 1], so each parameter is halved and no vertex is
    // added.
    EXPECT_TRUE(c->reparameterize(values({0, 2}), values({0, 1})));
    EXPECT_EQ(parametersOf(*c), (std::vector<double>{0, 0.5, 1}));

    QEL_PolylineCurve2d_ptr d = curve({0, 1, 2});
    const QEL_PolylineCurve2d original(*d);
    // The break at 1.5 falls inside a segment. The speed changes there, so a vertex is inserted at
    // new parameter 1, and the old vertex at 1 moves to 1 / 1.5 = 2/3.
    ASSERT_TRUE(d->reparameterize(values({0, 1.5, 2}), values({0, 1, 2})));
    ASSERT_EQ(d->getVertexCount(), 4u);
    const std::vector<double> p = parametersOf(*d);
    EXPECT_EQ(p[0], 0.0);
    EXPECT_DOUBLE_EQ(p[1], 2.0 / 3.0);
    EXPECT_EQ(p[2], 1.0);
    EXPECT_EQ(p[3], 2.0);
    // old u in [0, 1.5] goes to u / 1.5, in [1.5, 2] to 1 + 2 (u - 1.5).
    for (double u : {0.0, 0.2, 0.9, 1.0, 1.3, 1.5, 1.6, 1.95, 2.0}) {
        const double mapped = u <= 1.5 ? u / 1.5 : 1.0 + 2.0 * (u - 1.5);
        EXPECT_LT(at(*d, mapped).Dist(at(original, u)), 1e-12) << u;
    }

    // Refusals leave the curve as it was.
    QEL_PolylineCurve2d_ptr e = curve({0, 1, 2});
    const QEL_PolylineCurve2d before(*e);
    // The pairs are, in order: too few new breaks, too many, a first break 1e-9 off the domain
    // start, new breaks that do not increase, old breaks 1e-6 apart and so within the snap
    // tolerance, an infinite new break, and a last break short of the domain end.
    for (auto const& breaks : {std::vector<std::vector<double>>{{0, 2}, {0}}, {{0, 2}, {0, 1, 2}},
                               {{1e-9, 2}, {0, 1}}, {{0, 2}, {1, 1}}, {{0, 1, 1.000001, 2}, {0, 1, 2, 3}},
                               {{0, 2}, {0, kInf}}, {{0, 1.99}, {0, 1}}}) {
        EXPECT_FALSE(e->reparameterize(values(breaks[0]), values(breaks[1])));
        EXPECT_TRUE(same(*e, before));
    }
    EXPECT_FALSE(QEL_PolylineCurve2d().reparameterize(values({0, 1}), values({0, 1})));
}
