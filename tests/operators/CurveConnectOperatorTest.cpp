/*
 * Loose curves or strips are joined into chains here, and the tests check the chains, their links
 * and the curves made from them. An operator takes its input list, run groups the members starting
 * from the last one, and getters then give, per chain, the members, the connected curve, and the
 * link points, parameters and angles. With concatenation on, curves are also split at kinks and
 * contacts and gathered into catenae. Members are reversed and given new domains in place, so the
 * tests build fresh curves and clone whatever they compare with later. A separate static function
 * orients a row of sections.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "ApproxTestCurves.h"
#include "qel/curves/CompositeCurve.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/math/Plane.h"
#include "qel/operators/Curve2dConnectOperator.h"
#include "qel/operators/Curve3dConnectOperator.h"
#include "qel/surfacecurves/CompositeStrip.h"
#include "qel/surfacecurves/CylinderStrip.h"
#include "qel/math/Unset.h"
#include "support/TestStrips.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// What the getters return for a chain index that has no answer. It differs from 0, which means
// that the chain exists but has nothing to list, such as an open single curve without links.
constexpr std::size_t kNoIndex = static_cast<std::size_t>(-2);

// Each call makes a new object with the domain [0, 1]. Sharing one curve between operators would
// carry over reversals and domain changes from an earlier run.
QEL_Curve3d_ptr line(QEL_3dPoint const& a, QEL_3dPoint const& b)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(a, b, QEL_Interval(0.0, 1.0)));
    return QEL_Curve3d_ptr(c);
}

QEL_Curve2d_ptr line2d(QEL_2dPoint const& a, QEL_2dPoint const& b)
{
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d(a, b, QEL_Interval(0.0, 1.0)));
    return QEL_Curve2d_ptr(c);
}

// A full circle of the radius about the plane's origin, counter-clockwise from its first axis
// towards its second.
QEL_Curve3d_ptr circle(QEL_3dPoint const& centre, QEL_3dVector const& x, QEL_3dVector const& y, double radius)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d());
    // EXPECT and not ASSERT, because ASSERT macros return without a value and so cannot be used in
    // a function that returns one.
    EXPECT_TRUE(c->createArc(QEL_Plane(centre, x, y), radius, 0.0, 2.0 * kPi, false, 1e-9));
    return QEL_Curve3d_ptr(c);
}

ListOfQEL_Curve3d_ptr listOf(std::vector<QEL_Curve3d_ptr> const& curves)
{
    // The constructor argument only reserves room; the size grows with Append. Null entries are
    // passed on as they are, which the tests of empty entries rely on.
    ListOfQEL_Curve3d_ptr out(curves.size());
    for (auto const& c : curves)
        out.Append(c);
    return out;
}

// The largest distance from samples of the piece to the curve.
double distanceFrom(QEL_Curve3d_ptr const& piece, QEL_Curve3d_ptr const& curve)
{
    double worst = 0.0;
    // Takes 21 evenly spaced samples including both ends. The measure is one-sided: a short part
    // of the curve scores 0 against the whole, so equal extent needs a second call with the
    // arguments swapped.
    const QEL_Interval d = piece->getDomain();
    for (int k = 0; k <= 20; ++k) {
        QEL_3dPoint foot;
        double dist = 0.0;
        QEL_DistUtils::closestPoint(piece->getPointAt(d.getValueAtBarycentricCoordinate(k / 20.0)), curve, foot,
                                    nullptr, &dist, nullptr);
        worst = std::max(worst, dist);
    }
    return worst;
}

// Getters must answer before any run and for indices past the last chain. The lists are filled
// with one entry beforehand, so a size of 0 afterwards shows that a getter clears its output even
// when it has nothing to put in.
TEST(CurveConnectOperator, FreshOperatorAndMissingIndicesAnswerEmpty)
{
    QEL_Curve3dConnectOperator op;
    EXPECT_EQ(op.getResultCount(), 0u);
    EXPECT_EQ(op.getResultCatenaCount(), 0u);
    EXPECT_TRUE(op.getResult(0).IsNull());
    EXPECT_FALSE(op.run());

    op.setInputList(listOf({line({0, 0, 0}, {1, 0, 0})}));
    ASSERT_TRUE(op.run());
    ListOfQEL_Curve3d_ptr curves;
    curves.Append(QEL_Curve3d_ptr());
    ListOfQEL_Strip_ptr strips;
    strips.Append(QEL_Strip_ptr());
    ListOfQEL_3dPoint points;
    points.Append(QEL_3dPoint());
    QEL_ListOfDouble values;
    values.Append(1.0);
    EXPECT_EQ(op.getResultList(curves, 1), kNoIndex);
    EXPECT_EQ(curves.size(), 0u);
    EXPECT_EQ(op.getResultList(strips, 1), kNoIndex);
    EXPECT_EQ(strips.size(), 0u);
    // Concatenation was not asked for, so there is no catena even at index 0.
    EXPECT_EQ(op.getResultCatenaList(curves, 0), kNoIndex);
    EXPECT_EQ(op.getResultLinks(points, 1), kNoIndex);
    EXPECT_EQ(points.size(), 0u);
    EXPECT_EQ(op.getResultLinkParameters(values, 1), kNoIndex);
    EXPECT_EQ(values.size(), 0u);
    EXPECT_EQ(op.getResultLinkAngles(values, 1), kNoIndex);
    EXPECT_TRUE(op.getResult(1).IsNull());
    // A plain curve asked for as a strip gives an empty pointer in its place.
    EXPECT_EQ(op.getResultList(strips, 0), 1u);
    EXPECT_TRUE(strips[0].IsNull());
}

// Asking for concatenation also switches connecting on, and taking the request back leaves it on.
// The valid result shows this, since with several inputs and no connecting the result is null even
// for a chain of one. The gap of 2 keeps the lines in separate chains.
TEST(CurveConnectOperator, ConcatenationTurnsConnectingOnButNotOff)
{
    QEL_Curve3dConnectOperator op;
    op.setConnectResult(false);
    op.setConcatenateChains(true);
    op.setConcatenateChains(false);
    op.setInputList(listOf({line({0, 0, 0}, {1, 0, 0}), line({3, 0, 0}, {4, 0, 0})}));
    ASSERT_TRUE(op.run());
    EXPECT_EQ(op.getResultCount(), 2u);
    EXPECT_TRUE(op.getResult(0).IsValid());
    EXPECT_EQ(op.getResultCatenaCount(), 0u);
}

TEST(CurveConnectOperator, OneInputIsItsOwnChain)
{
    // A closed curve: one link, its closure, at the end of its domain.
    const QEL_Curve3d_ptr loop = circle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1.0);
    QEL_Curve3dConnectOperator op;
    op.setInputList(listOf({loop}));
    ASSERT_TRUE(op.run());
    const QEL_Curve3d_ptr result = op.getResult(0);
    ASSERT_TRUE(result.IsValid());
    // The result is a separate object, so changing it later does not touch the input.
    EXPECT_NE(result.DataPtr(), loop.DataPtr());
    ListOfQEL_3dPoint links;
    QEL_ListOfDouble params;
    QEL_ListOfDouble angles;
    ASSERT_EQ(op.getResultLinks(links, 0), 1u);
    EXPECT_LT(links[0].Dist({1, 0, 0}), 1e-12);
    ASSERT_EQ(op.getResultLinkParameters(params, 0), 1u);
    EXPECT_EQ(params[0], loop->getDomain().getMax());
    ASSERT_EQ(op.getResultLinkAngles(angles, 0), 1u);
    EXPECT_NEAR(angles[0], 0.0, 1e-9);

    // Without connecting, the result is an unchanged copy and the input keeps its parameters.
    const QEL_Curve3d_ptr open = line({0, 0, 0}, {3, 0, 0});
    // A domain other than [0, 1], so that any reparameterisation of the input or of its copy would
    // be noticed.
    open->setDomain(QEL_Interval(5.0, 6.0));
    op.setConnectResult(false);
    op.setInputList(listOf({open}));
    ASSERT_TRUE(op.run());
    EXPECT_EQ(open->getDomain(), QEL_Interval(5.0, 6.0));
    EXPECT_EQ(op.getResult(0)->getDomain(), QEL_Interval(5.0, 6.0));
    EXPECT_EQ(op.getResultLinks(links, 0), 0u);
}

// Without connecting there is no curve to measure parameters on, so the results are null and the
// link parameters answer kNoIndex. Link points can still be read from the ends of the members.
TEST(CurveConnectOperator, UnconnectedChainsAnswerFromTheirMembers)
{
    QEL_Curve3dConnectOperator op;
    op.setConnectResult(false);
    op.setInputList(listOf({line({0, 0, 0}, {1, 0, 0}), line({1, 0, 0}, {2, 0, 0}), line({5, 0, 0}, {6, 0, 0})}));
    ASSERT_TRUE(op.run());
    ASSERT_EQ(op.getResultCount(), 2u);
    QEL_ListOfDouble params;
    ListOfQEL_3dPoint links;
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(op.getResult(i).IsNull());
        EXPECT_EQ(op.getResultLinkParameters(params, i), kNoIndex);
    }
    // The seed (the last input) is alone; the other two meet at (1, 0, 0).
    EXPECT_EQ(op.getResultLinks(links, 0), 0u);
    ASSERT_EQ(op.getResultLinks(links, 1), 1u);
    EXPECT_LT(links[0].Dist({1, 0, 0}), 1e-12);
    // A larger gap closes the chain for the link getters, read when they are called.
    op.setMaxDist(2.5);
    // The second chain runs from (0, 0, 0) to (2, 0, 0). Its ends are 2 apart, within the new
    // limit of 2.5, so the closure counts as a second link although run was not called again.
    EXPECT_EQ(op.getResultLinks(links, 1), 2u);
}

// The kind of the members and the merging flag together decide the class of the result: merging
// gives one curve of the members' own kind, and without it they become segments of a composite
// curve.
TEST(CurveConnectOperator, ChainKindsDecideTheConnectedCurve)
{
    struct Case {
        const char* name;
        bool polylines;
        bool merging;
        const char* kind;
    };
    for (Case const& c : {Case{"nurbs merged", false, true, "QEL_NurbsCurve3d"},
                          Case{"nurbs apart", false, false, "QEL_CompositeCurve3d"},
                          Case{"polylines merged", true, true, "QEL_PolylineCurve3d"},
                          Case{"polylines apart", true, false, "QEL_CompositeCurve3d"}}) {
        SCOPED_TRACE(c.name);
        // The joints turn by about 2.3 and 2.9 degrees. That is little enough to connect without
        // raising the angle limit, while the points are not collinear, so a joint at a wrong
        // parameter would miss its vertex.
        const std::vector<QEL_3dPoint> p{{0, 0, 0}, {1, 0.02, 0}, {2, 0, 0}, {3, 0.03, 0}};
        std::vector<QEL_Curve3d_ptr> pieces;
        for (std::size_t k = 0; k + 1 < p.size(); ++k) {
            if (c.polylines) {
                ListOfQEL_3dPoint vertices;
                vertices.Append(p[k]);
                vertices.Append(p[k + 1]);
                QEL_PolylineCurve3d_ptr poly;
                poly.Create(new QEL_PolylineCurve3d(vertices));
                pieces.push_back(QEL_Curve3d_ptr(poly));
            } else {
                pieces.push_back(line(p[k], p[k + 1]));
            }
        }
        QEL_Curve3dConnectOperator op;
        op.setMerging(c.merging);
        // The middle piece comes last and is therefore the seed, so the chain has to grow at both
        // of its ends and still list the members in geometric order.
        op.setInputList(listOf({pieces[2], pieces[0], pieces[1]}));
        ASSERT_TRUE(op.run());
        ASSERT_EQ(op.getResultCount(), 1u);
        const QEL_Curve3d_ptr result = op.getResult(0);
        ASSERT_TRUE(result.IsValid());
        EXPECT_TRUE(result->IsAKindOf(c.kind));
        // The members' domains tile the result's, and the result passes through every vertex at
        // the members' joints.
        ListOfQEL_Curve3d_ptr chain;
        ASSERT_EQ(op.getResultList(chain, 0), 3u);
        // The domains are compared exactly: neighbours must share the same boundary value, so that
        // a parameter of a member is also a parameter of the result.
        EXPECT_EQ(chain[0]->getDomain().getMin(), result->getDomain().getMin());
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_LT(result->getPointAt(chain[k]->getDomain().getMax()).Dist(p[k + 1]), 1e-9);
            if (k > 0) {
                EXPECT_EQ(chain[k]->getDomain().getMin(), chain[k - 1]->getDomain().getMax());
            }
        }
        EXPECT_EQ(chain[2]->getDomain().getMax(), result->getDomain().getMax());
    }
}

// Strips go through the same operator as curves. The result is handed out as a curve pointer but
// has to be a strip underneath, and the chain lists the very objects passed in, not copies.
TEST(CurveConnectOperator, StripsConnectIntoAStrip)
{
    QEL_CylinderStrip_ptr a;
    a.Create(new QEL_CylinderStrip(line({0, 0, 0}, {1, 0, 0}), QEL_3dVector::ZAxis));
    QEL_CylinderStrip_ptr b;
    // This strip runs towards the other one, from (2, 0, 0) to (1, 0, 0), so the two meet end to
    // end and one of them has to be reversed.
    b.Create(new QEL_CylinderStrip(line({2, 0, 0}, {1, 0, 0}), QEL_3dVector::ZAxis));
    ListOfQEL_Strip_ptr strips(2);
    strips.Append(QEL_Strip_ptr(a));
    strips.Append(QEL_Strip_ptr(b));
    QEL_Curve3dConnectOperator op;
    op.setInputList(strips);
    ASSERT_TRUE(op.run());
    ASSERT_EQ(op.getResultCount(), 1u);
    const QEL_Curve3d_ptr result = op.getResult(0);
    ASSERT_TRUE(result.IsValid());
    EXPECT_TRUE(result->IsAKindOf("QEL_Strip"));
    ListOfQEL_Strip_ptr chain;
    ASSERT_EQ(op.getResultList(chain, 0), 2u);
    EXPECT_EQ(chain[0].DataPtr(), b.DataPtr());
    EXPECT_EQ(chain[1].DataPtr(), a.DataPtr());
    // The seed b runs from (2, 0, 0); a is turned to follow it.
    EXPECT_LT(result->getPointAtStart().Dist({2, 0, 0}), 1e-12);
    EXPECT_LT(result->getPointAtEnd().Dist({0, 0, 0}), 1e-12);
    EXPECT_LT(a->getPointAtStart().Dist({1, 0, 0}), 1e-12);
}

// A strip that cannot smooth its parameterisation refuses the chain's smoothing: the connected
// strip and its members keep finite domains, and every link point lies on the strip at its link
// parameter.
namespace {
// A strip whose smoothing reports success but moves its domain to start at the unset value.
class BrokenSmoothingStrip : public QEL_TestStrip {
public:
    bool smoothParameterization(bool, QEL_ListOfDouble*, QEL_ListOfDouble*) override
    {
        // Only the lower bound is spoilt. Together with the return value true, this means a caller
        // has to look at the domain itself to notice that the smoothing failed.
        domain = QEL_Interval(QEL_UNSET_NEGATIVE, domain[1]);
        return true;
    }
    QEL_Geometry_ptr clone() const override
    {
        QEL_Geometry_ptr p;
        // Copies as this class, so that a clone made by the operator keeps the broken smoothing. A
        // clone of the base type would smooth normally and the case would vanish.
        p.Create(new BrokenSmoothingStrip(*this));
        return p;
    }
};
} // namespace

// A connected strip whose smoothing leaves it without a usable domain is no result, and the
// members are not given pieces of it.
TEST(CurveConnectOperator, BrokenSmoothingGivesNoConnectedStrip)
{
    // This strip ends at the origin, where the curve of the broken one begins, so the two do form
    // a chain.
    QEL_CylinderStrip_ptr a;
    a.Create(new QEL_CylinderStrip(line({-1, 0, 0}, {0, 0, 0}), QEL_3dVector::ZAxis));
    QEL_Strip_ptr b;
    b.Create(new BrokenSmoothingStrip);
    ListOfQEL_Strip_ptr strips(2);
    strips.Append(QEL_Strip_ptr(a));
    strips.Append(b);
    QEL_Curve3dConnectOperator op;
    // Without merging, the strips are connected as segments of a composite strip.
    op.setMerging(false);
    op.setInputList(strips);
    // The run still succeeds and the chain still has its two members. The missing connected strip
    // shows only in the null result, so callers have to test the pointer as well as the return
    // value.
    ASSERT_TRUE(op.run());
    ASSERT_EQ(op.getResultCount(), 1u);
    EXPECT_TRUE(op.getResult(0).IsNull());
    ListOfQEL_Strip_ptr chain;
    ASSERT_EQ(op.getResultList(chain, 0), 2u);
    // The broken member did its own harm; the other keeps its domain.
    EXPECT_EQ(a->getDomain(), QEL_Interval(0.0, 1.0));
}

// Strips over a zero-length polyline cannot be evaluated and have no domain: the cylinder strip
// itself and a composite strip built from it. Such a strip is a chain of its own whose connected
// strip is empty and which has no links (its unset end points do not close it); the other strips
// connect as they would without it, every link on the connected strip at its link parameter.
TEST(CurveConnectOperator, StripsWithoutDomainConnectToNothing)
{
    // Two equal vertices give a polyline of length zero, which has no tangent for the strip to be
    // built on.
    ListOfQEL_3dPoint same(2);
    same.Append(QEL_3dPoint(1, 0, 0));
    same.Append(QEL_3dPoint(1, 0, 0));
    QEL_PolylineCurve3d_ptr point;
    point.Create(new QEL_PolylineCurve3d(same));
    QEL_CylinderStrip_ptr flat;
    flat.Create(new QEL_CylinderStrip(QEL_Curve3d_ptr(point), QEL_3dVector::ZAxis));
    QEL_CompositeStrip_ptr composite;
    composite.Create(new QEL_CompositeStrip(QEL_Strip_ptr(flat)));
    for (QEL_Strip_ptr const& broken : {QEL_Strip_ptr(flat), QEL_Strip_ptr(composite)}) {
        // Makes sure of the starting point: both strips must really be invalid and without a
        // domain, or the checks below would prove nothing.
        ASSERT_FALSE(broken->isValid());
        ASSERT_EQ(broken->getDomain().getMin(), QEL_UNSET);
        for (bool merging : {true, false}) {
            SCOPED_TRACE(merging);
            // Alone.
            ListOfQEL_Strip_ptr alone(1);
            alone.Append(broken);
            QEL_Curve3dConnectOperator single;
            single.setMerging(merging);
            single.setInputList(alone);
            ASSERT_TRUE(single.run());
            ASSERT_EQ(single.getResultCount(), 1u);
            EXPECT_TRUE(single.getResult(0).IsNull());
            ListOfQEL_3dPoint links;
            QEL_ListOfDouble parameters;
            EXPECT_EQ(single.getResultLinks(links, 0), 0u);
            // The answer is 0 and not kNoIndex: the chain exists and connecting is on, there is
            // merely no link to report.
            EXPECT_EQ(single.getResultLinkParameters(parameters, 0), 0u);

            // Among strips that connect: (-1,0,0)-(0,0,0) and (0,0,0)-(1,0,0), the broken one
            // touching the second at (1,0,0).
            QEL_CylinderStrip_ptr a;
            // New strips for each pass, since the run before has given its members other domains.
            a.Create(new QEL_CylinderStrip(line({-1, 0, 0}, {0, 0, 0}), QEL_3dVector::ZAxis));
            QEL_CylinderStrip_ptr b;
            b.Create(new QEL_CylinderStrip(line({0, 0, 0}, {1, 0, 0}), QEL_3dVector::ZAxis));
            ListOfQEL_Strip_ptr strips(3);
            strips.Append(QEL_Strip_ptr(a));
            // The broken strip stands between the two good ones in the list, so skipping over it
            // must not stop the search for neighbours. The last one, b, is the seed.
            strips.Append(broken);
            strips.Append(QEL_Strip_ptr(b));
            QEL_Curve3dConnectOperator op;
            op.setMerging(merging);
            op.setInputList(strips);
            ASSERT_TRUE(op.run());
            ASSERT_EQ(op.getResultCount(), 2u);
            // The order of the two chains is left open. They are told apart by their size: one
            // member means the broken strip, two mean the connected pair.
            for (std::size_t i = 0; i < 2; ++i) {
                ListOfQEL_Strip_ptr chain;
                const std::size_t members = op.getResultList(chain, i);
                ListOfQEL_3dPoint points;
                QEL_ListOfDouble at;
                const std::size_t n = op.getResultLinks(points, i);
                ASSERT_EQ(op.getResultLinkParameters(at, i), n);
                const QEL_Curve3d_ptr result = op.getResult(i);
                if (members == 1) {
                    EXPECT_EQ(chain[0].DataPtr(), broken.DataPtr());
                    EXPECT_TRUE(result.IsNull());
                    EXPECT_EQ(n, 0u);
                    continue;
                }
                ASSERT_EQ(members, 2u);
                ASSERT_TRUE(result.IsValid());
                EXPECT_EQ(result->getDomain().getMin(), 0.0);
                EXPECT_LT(result->getPointAtStart().Dist({-1, 0, 0}), 1e-12);
                EXPECT_LT(result->getPointAtEnd().Dist({1, 0, 0}), 1e-12);
                ASSERT_EQ(n, 1u);
                EXPECT_LT(points[0].Dist({0, 0, 0}), 1e-12);
                // Evaluating the strip at the link parameter must give the link point. This ties
                // the two getters together and would fail if the members' domains and the strip's
                // had drifted apart.
                EXPECT_LT(result->getPointAt(at[0]).Dist(points[0]), 1e-12);
            }
        }
    }
}

// Three strips lie end to end on the x axis from -1 to 2, with the test strip in the middle.
// Whether or not a connected strip comes out, no member may be left with an unusable domain.
TEST(CurveConnectOperator, RefusedSmoothingLeavesTheLinksOnTheStrip)
{
    // A null result is accepted for a single merging mode, so this flag makes sure that at least
    // one mode did give a strip and had its links checked.
    bool checked = false;
    for (bool merging : {true, false}) {
        SCOPED_TRACE(merging);
        QEL_CylinderStrip_ptr a;
        a.Create(new QEL_CylinderStrip(line({-1, 0, 0}, {0, 0, 0}), QEL_3dVector::ZAxis));
        // The graph surface z = 0 along y = 0: the strip's curve is (t, 0, 0) over [0, 1].
        auto* raw = new QEL_TestStrip;
        QEL_Strip_ptr b;
        b.Create(raw);
        QEL_CylinderStrip_ptr c;
        c.Create(new QEL_CylinderStrip(line({1, 0, 0}, {2, 0, 0}), QEL_3dVector::ZAxis));
        ListOfQEL_Strip_ptr strips(3);
        strips.Append(QEL_Strip_ptr(a));
        strips.Append(b);
        strips.Append(QEL_Strip_ptr(c));
        QEL_Curve3dConnectOperator op;
        op.setMerging(merging);
        op.setInputList(strips);
        ASSERT_TRUE(op.run());
        ASSERT_EQ(op.getResultCount(), 1u);
        ListOfQEL_Strip_ptr chain;
        ASSERT_EQ(op.getResultList(chain, 0), 3u);
        for (std::size_t k = 0; k < chain.size(); ++k) {
            // The bound of 1e300 is there besides isfinite because a huge finite marker value
            // would pass isfinite alone.
            const QEL_Interval d = chain[k]->getDomain();
            EXPECT_TRUE(std::isfinite(d[0]) && std::fabs(d[0]) < 1e300) << k;
            EXPECT_TRUE(std::isfinite(d[1]) && std::fabs(d[1]) < 1e300) << k;
        }
        const QEL_Curve3d_ptr result = op.getResult(0);
        if (result.IsNull())
            continue;
        ASSERT_TRUE(result->isValid());
        checked = true;
        const QEL_Interval domain = result->getDomain();
        EXPECT_LT(std::fabs(domain[0]), 1e300);
        EXPECT_LT(std::fabs(domain[1]), 1e300);
        QEL_ListOfDouble params;
        ListOfQEL_3dPoint links;
        ASSERT_EQ(op.getResultLinkParameters(params, 0), op.getResultLinks(links, 0));
        for (std::size_t k = 0; k < params.size(); ++k)
            EXPECT_LT(result->getPointAt(params[k]).Dist(links[k]), 1e-9) << k;
    }
    EXPECT_TRUE(checked);
}

// With unified domains each stretch between kinks gets a parameter length of 1, whatever its real
// length. The lines are 3, 0.5 and 2.5 long, yet the links lie 1 and 2 after the start and the
// whole domain has length 3.
TEST(CurveConnectOperator, UnifiedDomainsGiveUnitPiecesBetweenKinks)
{
    QEL_Curve3dConnectOperator op;
    // The path turns by 90 degrees at the first joint and by about 53 at the second. The limit of
    // 100 lets both connect into one chain.
    op.setMaxAngle(100.0 * kPi / 180.0);
    op.setUnifyDomains(true);
    op.setInputList(listOf({line({0, 0, 0}, {3, 0, 0}), line({3, 0, 0}, {3, 0.5, 0}), line({3, 0.5, 0}, {1, 2, 0})}));
    ASSERT_TRUE(op.run());
    QEL_ListOfDouble params;
    ASSERT_EQ(op.getResultLinkParameters(params, 0), 2u);
    const QEL_Interval domain = op.getResult(0)->getDomain();
    EXPECT_NEAR(domain.getLength(), 3.0, 1e-12);
    EXPECT_NEAR(params[0] - domain.getMin(), 1.0, 1e-12);
    EXPECT_NEAR(params[1] - domain.getMin(), 2.0, 1e-12);
}

// A closed curve with a kink at an inner knot and a smooth seam: split at the kink, then joined
// across the seam into one curve from the kink round to the kink.
TEST(CurveConnectOperator, SplitClosedCurveRejoinsAcrossItsSmoothSeam)
{
    const QEL_NurbsCurve3d_ptr drop = approx_test::nurbs(approx_test::knots(2, {0, 1, 2}, {2, 2, 2}),
                                                         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 0}});
    // The run changes the curve it was given, so the comparison needs a clone made beforehand.
    const QEL_Curve3d_ptr original(drop->clone());
    QEL_Curve3dConnectOperator op;
    op.setConcatenateChains(true);
    op.setInputList(listOf({QEL_Curve3d_ptr(drop)}));
    // At the inner knot the direction changes from (-1, 1) to (-1, -1), a kink of 90 degrees at
    // (0, 1, 0). At the origin the curve arrives and leaves along +x, so there the two halves can
    // be joined again.
    ASSERT_TRUE(op.run());
    ASSERT_EQ(op.getResultCatenaCount(), 1u);
    ListOfQEL_Curve3d_ptr pieces;
    ASSERT_EQ(op.getResultCatenaList(pieces, 0), 1u);
    EXPECT_LT(pieces[0]->getPointAtStart().Dist({0, 1, 0}), 1e-12);
    EXPECT_LT(pieces[0]->getPointAtEnd().Dist({0, 1, 0}), 1e-12);
    // Measured both ways: the first check shows that the piece stays on the original, the second
    // that no part of the original was lost.
    EXPECT_LT(distanceFrom(pieces[0], original), 1e-9);
    EXPECT_LT(distanceFrom(original, pieces[0]), 1e-9);
}

// A gap of 0.005 between two lines: one NURBS curve through the link, at the link parameter.
TEST(CurveConnectOperator, TwoLinesJoinIntoOneNurbsCurveThroughTheLink)
{
    for (bool backwards : {false, true}) {
        SCOPED_TRACE(backwards);
        const QEL_Curve3d_ptr a = line({0, 0, 0}, {1, 0, 0});
        // Turning b round makes both lines run towards the gap. As the last input, b keeps its
        // direction, so the chain then runs from x = 2 to x = 0 and it is a that gets reversed.
        const QEL_Curve3d_ptr b = backwards ? line({2, 0, 0}, {1.005, 0, 0}) : line({1.005, 0, 0}, {2, 0, 0});
        QEL_Curve3dConnectOperator op;
        op.setInputList(listOf({a, b}));
        ASSERT_TRUE(op.run());
        ASSERT_EQ(op.getResultCount(), 1u);
        const QEL_Curve3d_ptr result = op.getResult(0);
        ASSERT_TRUE(result.IsValid());
        EXPECT_TRUE(result->IsAKindOf("QEL_NurbsCurve3d"));
        ListOfQEL_Curve3d_ptr chain;
        ASSERT_EQ(op.getResultList(chain, 0), 2u);
        // The seed (the last input) keeps its direction; the other is reverted in place.
        const QEL_3dPoint start = backwards ? QEL_3dPoint(2, 0, 0) : QEL_3dPoint(0, 0, 0);
        const QEL_3dPoint end = backwards ? QEL_3dPoint(0, 0, 0) : QEL_3dPoint(2, 0, 0);
        // The pointers show the order of the members and also that the chain holds the input
        // objects themselves.
        EXPECT_EQ(chain[0].DataPtr(), (backwards ? b : a).DataPtr());
        EXPECT_EQ(chain[1].DataPtr(), (backwards ? a : b).DataPtr());
        EXPECT_LT(result->getPointAtStart().Dist(start), 1e-12);
        EXPECT_LT(result->getPointAtEnd().Dist(end), 1e-12);
        if (backwards) {
            EXPECT_LT(a->getPointAtStart().Dist({1, 0, 0}), 1e-12);
            EXPECT_LT(b->getPointAtStart().Dist({2, 0, 0}), 1e-12);
        }

        ListOfQEL_3dPoint links;
        QEL_ListOfDouble params;
        QEL_ListOfDouble angles;
        ASSERT_EQ(op.getResultLinks(links, 0), 1u);
        ASSERT_EQ(op.getResultLinkParameters(params, 0), 1u);
        ASSERT_EQ(op.getResultLinkAngles(angles, 0), 1u);
        // The tolerance covers the gap of 0.005: the link may lie anywhere between the two ends,
        // not exactly on one of them.
        EXPECT_LE(links[0].Dist({1, 0, 0}), 0.01);
        EXPECT_LE(result->getPointAt(params[0]).Dist({1, 0, 0}), 0.01);
        EXPECT_NEAR(angles[0], 0.0, 1e-12);
        // The members' domains are consecutive pieces of the result's domain.
        EXPECT_EQ(chain[0]->getDomain().getMin(), result->getDomain().getMin());
        EXPECT_EQ(chain[0]->getDomain().getMax(), chain[1]->getDomain().getMin());
        EXPECT_EQ(chain[1]->getDomain().getMax(), result->getDomain().getMax());
    }
}

// The edges of a square, shuffled and partly reversed: one closed chain, seeded by (and ending
// with) the last input, with a link at every corner.
TEST(CurveConnectOperator, ShuffledSquareEdgesCloseIntoOneChain)
{
    const std::vector<QEL_3dPoint> corners{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const QEL_Curve3d_ptr e0 = line(corners[0], corners[1]);
    // This edge is the last input and so sets the direction, from (1, 1) down to (1, 0). The chain
    // then goes clockwise, which leaves e3 as it is and needs e0 and e2 reversed.
    const QEL_Curve3d_ptr e1 = line(corners[2], corners[1]);
    const QEL_Curve3d_ptr e2 = line(corners[2], corners[3]);
    const QEL_Curve3d_ptr e3 = line(corners[0], corners[3]);
    QEL_Curve3dConnectOperator op;
    // The corners turn by 90 degrees, so the limit has to be above that for the edges to connect.
    op.setMaxAngle(100.0 * kPi / 180.0);
    op.setInputList(listOf({e2, e0, e3, e1}));
    ASSERT_TRUE(op.run());
    ASSERT_EQ(op.getResultCount(), 1u);
    ListOfQEL_Curve3d_ptr chain;
    ASSERT_EQ(op.getResultList(chain, 0), 4u);
    EXPECT_EQ(chain.End().DataPtr(), e1.DataPtr());
    // The index wraps round, so the end of the last edge is also compared with the start of the
    // first, which is the closure.
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_LT(chain[k]->getPointAtEnd().Dist(chain[(k + 1) % 4]->getPointAtStart()), 1e-12);
    ListOfQEL_3dPoint links;
    QEL_ListOfDouble angles;
    ASSERT_EQ(op.getResultLinks(links, 0), 4u);
    ASSERT_EQ(op.getResultLinkAngles(angles, 0), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        // The links are compared with the nearest corner, because which corner comes first depends
        // on how the chain grew.
        double nearest = 1e9;
        for (auto const& c : corners)
            nearest = std::min(nearest, links[k].Dist(c));
        EXPECT_LT(nearest, 1e-12);
        EXPECT_NEAR(angles[k], kPi / 2, 1e-9);
    }
    const QEL_Curve3d_ptr result = op.getResult(0);
    ASSERT_TRUE(result.IsValid());
    EXPECT_TRUE(result->isClosed(1e-9));
}

// A closed NURBS member cannot merge into a NURBS curve: the chain becomes a composite curve
// instead of losing it.
TEST(CurveConnectOperator, RefusedMergeConnectsAsComposite)
{
    const QEL_Curve3d_ptr loop = circle({1, 0.5, 0}, {0, -1, 0}, {1, 0, 0}, 0.5);
    const QEL_Curve3d_ptr lead = line({0, 0, 0}, {1, 0, 0});
    // Start point and axes of the circle are chosen so that it leaves (1, 0, 0) along +x, just as
    // the line arrives. The link is smooth, and being closed is what keeps the circle from
    // merging.
    ASSERT_LT(loop->getPointAtStart().Dist({1, 0, 0}), 1e-12);
    QEL_Curve3dConnectOperator op;
    op.setInputList(listOf({loop, lead}));
    ASSERT_TRUE(op.run());
    ListOfQEL_Curve3d_ptr chain;
    ASSERT_EQ(op.getResultList(chain, 0), 2u);
    // Converting the pointer gives a valid one only if the result really is a composite curve, so
    // this also tests the class.
    const QEL_CompositeCurve3d_ptr result(op.getResult(0));
    ASSERT_TRUE(result.IsValid());
    EXPECT_EQ(result->getSegmentCount(), 2u);
    QEL_ListOfDouble params;
    ASSERT_EQ(op.getResultLinkParameters(params, 0), 1u);
    EXPECT_LT(result->getPointAt(params[0]).Dist({1, 0, 0}), 1e-9);
    // The middle of the second member's domain must give a point on the circle, 0.5 from its
    // centre. A result that had dropped the circle would not pass there.
    EXPECT_NEAR(result->getPointAt(chain[1]->getDomain().getMid()).Dist({1, 0.5, 0}), 0.5, 1e-9);
    EXPECT_EQ(chain[1]->getDomain().getMax(), result->getDomain().getMax());
}

// Null entries are passed over without creating a chain or failing the run. If nothing else is
// left, run returns false and the chain of the earlier run is gone, unlike a getter that keeps old
// results.
TEST(CurveConnectOperator, EmptyEntriesAreSkipped)
{
    QEL_Curve3dConnectOperator op;
    op.setInputList(listOf({QEL_Curve3d_ptr(), line({0, 0, 0}, {1, 0, 0}), QEL_Curve3d_ptr()}));
    ASSERT_TRUE(op.run());
    EXPECT_EQ(op.getResultCount(), 1u);
    op.setInputList(listOf({QEL_Curve3d_ptr(), QEL_Curve3d_ptr()}));
    EXPECT_FALSE(op.run());
    EXPECT_EQ(op.getResultCount(), 0u);
}

// Degree 2 with a double knot at 1: the tangent turns there by the given angle.
QEL_NurbsCurve3d_ptr kinked(double degrees)
{
    const double a = degrees * kPi / 180.0;
    // The control points before the joint lie on the x axis and the ones after it along d, so the
    // tangents on both sides of the double knot enclose exactly the given angle.
    const QEL_3dVector d(std::cos(a), std::sin(a), 0.0);
    const QEL_3dPoint joint(2, 0, 0);
    return approx_test::nurbs(approx_test::knots(2, {0, 1, 2}, {2, 2, 2}),
                              {{0, 0, 0}, {1, 0, 0}, joint, joint + d, joint + 2.0 * d});
}

// The two angles lie on either side of the limit in force when none is set: the kink of 10 degrees
// splits the curve into two pieces, the one of 3 degrees leaves it whole.
TEST(CurveConnectOperator, ConcatenationSplitsAtKinksSharperThanTheAngle)
{
    for (double degrees : {10.0, 3.0}) {
        SCOPED_TRACE(degrees);
        const QEL_NurbsCurve3d_ptr curve = kinked(degrees);
        // Keeps the uncut shape for the comparisons, since the operator works on the curve handed
        // to it.
        const QEL_Curve3d_ptr original(curve->clone());
        QEL_Curve3dConnectOperator op;
        op.setConcatenateChains(true);
        op.setInputList(listOf({QEL_Curve3d_ptr(curve)}));
        ASSERT_TRUE(op.run());
        ASSERT_EQ(op.getResultCatenaCount(), 1u);
        ListOfQEL_Curve3d_ptr pieces;
        const std::size_t count = op.getResultCatenaList(pieces, 0);
        ASSERT_EQ(count, degrees > 5.0 ? 2u : 1u);
        // The catena and the connected curve share an object: the first piece is the result curve
        // itself, cut down. Changing one therefore changes the other.
        EXPECT_EQ(pieces[0].DataPtr(), op.getResult(0).DataPtr());
        EXPECT_LT(pieces[0]->getPointAtStart().Dist(original->getPointAtStart()), 1e-12);
        EXPECT_LT(pieces.End()->getPointAtEnd().Dist(original->getPointAtEnd()), 1e-12);
        for (std::size_t k = 0; k < count; ++k)
            EXPECT_LT(distanceFrom(pieces[k], original), 1e-9);
        if (count == 2) {
            EXPECT_LT(pieces[0]->getPointAtEnd().Dist({2, 0, 0}), 1e-12);
        }
    }
}

// A closed square: split at its three inner corners; the closure is a corner too, so the four
// sides stay apart.
TEST(CurveConnectOperator, SplitLoopStaysApartAtAKinkedClosure)
{
    // The first corner is repeated at the end, which closes the curve and also lets the checks
    // below read corners[k + 1] for the last side.
    const std::vector<QEL_3dPoint> corners{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    const QEL_NurbsCurve3d_ptr square = approx_test::nurbs(approx_test::knots(1, {0, 1, 2, 3, 4}, {1, 1, 1, 1, 1}),
                                                           corners);
    QEL_Curve3dConnectOperator op;
    op.setConcatenateChains(true);
    op.setInputList(listOf({QEL_Curve3d_ptr(square)}));
    ASSERT_TRUE(op.run());
    ListOfQEL_Curve3d_ptr pieces;
    // The pieces come in the order of the curve. If the closure at the origin had been joined,
    // there would be three pieces, the first starting at another corner.
    ASSERT_EQ(op.getResultCatenaList(pieces, 0), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_LT(pieces[k]->getPointAtStart().Dist(corners[k]), 1e-12);
        EXPECT_LT(pieces[k]->getPointAtEnd().Dist(corners[k + 1]), 1e-12);
    }
}

// Four lines overshooting at the corners of the unit square: one closed catena of the four sides.
TEST(CurveConnectOperator, OvershootingFrameMakesOneClosedCatena)
{
    // Each line is 1.4 long and sticks out by 0.2 at both ends, so no two end points meet. The
    // corners have to be found where the lines cross, and the overhangs cut off.
    QEL_Curve3dConnectOperator op;
    op.setConcatenateChains(true);
    op.setInputList(listOf({line({-0.2, 0, 0}, {1.2, 0, 0}), line({1, -0.2, 0}, {1, 1.2, 0}),
                            line({1.2, 1, 0}, {-0.2, 1, 0}), line({0, 1.2, 0}, {0, -0.2, 0})}));
    ASSERT_TRUE(op.run());
    ASSERT_EQ(op.getResultCatenaCount(), 1u);
    ListOfQEL_Curve3d_ptr pieces;
    ASSERT_EQ(op.getResultCatenaList(pieces, 0), 4u);
    const std::vector<QEL_3dPoint> corners{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_LT(pieces[k]->getPointAtEnd().Dist(pieces[(k + 1) % 4]->getPointAtStart()), 1e-6);
        // A side of length 1 shows that both overhangs are gone, since an uncut line would measure
        // 1.4.
        EXPECT_NEAR(pieces[k]->getPointAtStart().Dist(pieces[k]->getPointAtEnd()), 1.0, 1e-6);
        double nearest = 1e9;
        for (auto const& c : corners)
            nearest = std::min(nearest, pieces[k]->getPointAtStart().Dist(c));
        EXPECT_LT(nearest, 1e-6);
    }
}

// Three lines through one point meet there at one parameter of each: no catena piece of length 0.
TEST(CurveConnectOperator, ContactsAtOneParameterMakeNoEmptyPiece)
{
    QEL_Curve3dConnectOperator op;
    op.setConcatenateChains(true);
    // All three lines pass through the origin at their middle, t = 0.5, so each has two contacts
    // at the same parameter. Cutting once per contact would leave a piece from 0.5 to 0.5.
    op.setInputList(listOf({line({-1, 0, 0}, {1, 0, 0}), line({0, -1, 0}, {0, 1, 0}), line({-1, -1, 0}, {1, 1, 0})}));
    ASSERT_TRUE(op.run());
    // The pieces are counted over all catenae, because how they are grouped at the crossing is
    // left open. At least one piece per line has to remain.
    std::size_t pieces = 0;
    for (std::size_t i = 0; i < op.getResultCatenaCount(); ++i) {
        ListOfQEL_Curve3d_ptr catena;
        op.getResultCatenaList(catena, i);
        for (std::size_t k = 0; k < catena.size(); ++k) {
            EXPECT_GT(catena[k]->getDomain().getLength(), 0.0);
            ++pieces;
        }
    }
    EXPECT_GE(pieces, 3u);
}

// Coaxial circles of opposite senses: the second is reversed and its seam follows the first's.
TEST(CurveConnectOperator, OrientCurvesMatchesCoaxialCircles)
{
    const QEL_Curve3d_ptr first = circle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1.0);
    // The axes are swapped, so this circle starts at (0, 1, 2) and runs clockwise seen from above,
    // against the first one.
    const QEL_Curve3d_ptr second = circle({0, 0, 2}, {0, 1, 0}, {1, 0, 0}, 1.0);
    ListOfQEL_Curve3d_ptr sections = listOf({first, second});
    QEL_ListOfBool reversed;
    QEL_ListOfBool seams;
    // The curves are changed in place; the two lists only report what was done, with one flag per
    // section for a reversal and one for a moved seam.
    QEL_Curve3dConnectOperator::orientCurves(sections, reversed, seams, false, 0.0, false, QEL_UNSET,
                                             QEL_3dPoint::Unset);
    ASSERT_EQ(reversed.size(), 2u);
    ASSERT_EQ(seams.size(), 2u);
    EXPECT_FALSE(reversed[0]);
    EXPECT_TRUE(reversed[1]);
    EXPECT_FALSE(seams[0]);
    EXPECT_TRUE(seams[1]);
    EXPECT_LT(first->getPointAtStart().Dist({1, 0, 0}), 1e-12);
    EXPECT_LT(second->getPointAtStart().Dist({1, 0, 2}), 1e-6);
    // The seam is a boundary of the domain, so the tangent is taken as the limit from inside, from
    // above the lower bound.
    const QEL_3dVector t0 = first->getTangentAt(first->getDomain().getMin(), QEL_LIMIT_FROM_ABOVE);
    const QEL_3dVector t1 = second->getTangentAt(second->getDomain().getMin(), QEL_LIMIT_FROM_ABOVE);
    EXPECT_LT((t0 - t1).Length(), 1e-6);
    EXPECT_TRUE(second->isClosed(1e-9));
}

// Open sections are turned to run alike, with or without a reference point near the wanted starts.
// Flags are stored at the position of the section in the input, so empty entries need a flag of
// their own, which stays false.
TEST(CurveConnectOperator, OrientCurvesTurnsOpenSectionsAndPassesOverEmptyOnes)
{
    struct Case {
        const char* name;
        QEL_3dPoint reference;
    };
    for (Case const& c : {Case{"samples", QEL_3dPoint::Unset}, Case{"reference", QEL_3dPoint(0, -0.1, 0)}}) {
        SCOPED_TRACE(c.name);
        const QEL_Curve3d_ptr a = line({0, 0, 0}, {0, 1, 0});
        const QEL_Curve3d_ptr b = line({1, 1, 0}, {1, 0, 0});
        const QEL_Curve3d_ptr d = line({2, 0, 0}, {2, 1, 0});
        // Here b runs downwards between two sections that run upwards. Only b is to be turned, and
        // d has to agree with it after the turn, not before.
        ListOfQEL_Curve3d_ptr sections = listOf({QEL_Curve3d_ptr(), a, QEL_Curve3d_ptr(), b, d});
        QEL_ListOfBool reversed;
        QEL_ListOfBool seams;
        QEL_Curve3dConnectOperator::orientCurves(sections, reversed, seams, false, QEL_UNSET, false, QEL_UNSET,
                                                 c.reference);
        ASSERT_EQ(reversed.size(), 5u);
        const bool expected[5] = {false, false, false, true, false};
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(reversed[i], expected[i]) << i;
            EXPECT_FALSE(seams[i]);
        }
        EXPECT_LT(b->getPointAtStart().Dist({1, 0, 0}), 1e-12);
        EXPECT_LT(a->getPointAtStart().Dist({0, 0, 0}), 1e-12);
    }
    ListOfQEL_Curve3d_ptr one = listOf({line({0, 0, 0}, {1, 0, 0})});
    // The lists start with three true entries, so the checks show that old contents are replaced:
    // one section gives one flag each, both false.
    QEL_ListOfBool reversed(3, true);
    QEL_ListOfBool seams(3, true);
    QEL_Curve3dConnectOperator::orientCurves(one, reversed, seams, false, 0.0, false, 0.0, QEL_3dPoint::Unset);
    ASSERT_EQ(reversed.size(), 1u);
    EXPECT_FALSE(reversed[0]);
    EXPECT_FALSE(seams[0]);
}

// An open section followed by a circle whose part matched to it runs over the seam: the seam moves
// to the middle of the unmatched part, and the circle turns only when it runs against the line.
TEST(CurveConnectOperator, OrientCurvesMovesASeamOutOfTheMatchedPart)
{
    for (bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise);
        // The line stands above the circle's seam at (1, 0, 0) with half its length on either
        // side, so the matching part of the circle runs across the seam.
        const QEL_Curve3d_ptr lead = line({1, -0.5, 1}, {1, 0.5, 1});
        const QEL_Curve3d_ptr loop =
            clockwise ? circle({0, 0, 0}, {1, 0, 0}, {0, -1, 0}, 1.0) : circle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1.0);
        ListOfQEL_Curve3d_ptr sections = listOf({lead, loop});
        QEL_ListOfBool reversed;
        QEL_ListOfBool seams;
        QEL_Curve3dConnectOperator::orientCurves(sections, reversed, seams, false, 0.0, false, 0.0,
                                                 QEL_3dPoint::Unset);
        ASSERT_EQ(reversed.size(), 2u);
        EXPECT_FALSE(reversed[0]);
        // The circle has to run towards +y below the line. The counter-clockwise one does so
        // already, and only the clockwise one is reversed; the seam moves in both cases.
        EXPECT_EQ(reversed[1], clockwise);
        EXPECT_TRUE(seams[1]);
        EXPECT_LT(loop->getPointAtStart().Dist({-1, 0, 0}), 1e-5);
        // Both now run towards +y where they face each other.
        const QEL_3dPoint foot = QEL_3dPoint(1, 0, 0);
        // The seam no longer lies at this point, so the parameter has to be searched for before
        // the tangent can be compared with the direction of the line.
        double t = 0.0;
        QEL_3dPoint onLoop;
        QEL_DistUtils::closestPoint(foot, loop, onLoop, &t, nullptr, nullptr);
        EXPECT_GT(loop->getTangentAt(t) * QEL_3dVector(0, 1, 0), 0.99);
    }
}

// The normal follows the right-hand rule for the direction of travel: +z for counter-clockwise, -z
// for clockwise. The planar form returns the same information as a sign, 1 or -1.
TEST(CurveConnectOperator, MeanPlaneOfCirclesFollowsTheirSense)
{
    for (bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise);
        const QEL_Curve3d_ptr c =
            clockwise ? circle({1, 2, 3}, {0, 1, 0}, {1, 0, 0}, 2.0) : circle({1, 2, 3}, {1, 0, 0}, {0, 1, 0}, 2.0);
        QEL_3dPoint centre;
        QEL_3dPoint start;
        QEL_3dVector normal;
        ASSERT_TRUE(qel_detail::Curve3dConnectTraits::eval_mean_plane(c, centre, start, normal));
        EXPECT_LT(centre.Dist({1, 2, 3}), 1e-3);
        EXPECT_LT(start.Dist(c->getPointAtStart()), 1e-12);
        EXPECT_LT((normal - QEL_3dVector(0, 0, clockwise ? -1.0 : 1.0)).Length(), 1e-9);

        QEL_NurbsCurve2d_ptr planar;
        planar.Create(new QEL_NurbsCurve2d());
        // The sense of the arc comes from the order of its angles: from 2 pi down to 0 is
        // clockwise.
        ASSERT_TRUE(planar->createArc(QEL_2dPoint(1, 2), 2.0, clockwise ? 2.0 * kPi : 0.0,
                                      clockwise ? 0.0 : 2.0 * kPi, false, 1e-9));
        QEL_2dPoint centre2;
        QEL_2dPoint start2;
        double sense = 0.0;
        ASSERT_TRUE(qel_detail::Curve2dConnectTraits::eval_mean_plane(QEL_Curve2d_ptr(planar), centre2, start2, sense));
        EXPECT_EQ(sense, clockwise ? -1.0 : 1.0);
    }
    // An open curve is refused and leaves the outputs alone.
    QEL_3dPoint centre(7, 7, 7);
    QEL_3dPoint start;
    QEL_3dVector normal;
    // The centre was set to (7, 7, 7) beforehand, so that any write to it before the refusal would
    // be seen.
    EXPECT_FALSE(qel_detail::Curve3dConnectTraits::eval_mean_plane(line({0, 0, 0}, {1, 0, 0}), centre, start, normal));
    EXPECT_EQ(centre, QEL_3dPoint(7, 7, 7));
}

// The planar operator keeps a closed chain in the order it grew.
TEST(Curve2dConnectOperator, ClosedChainKeepsItsGrowthOrder)
{
    const QEL_Curve2d_ptr e0 = line2d({0, 0}, {1, 0});
    const QEL_Curve2d_ptr e1 = line2d({1, 0}, {1, 1});
    const QEL_Curve2d_ptr e2 = line2d({1, 1}, {0, 0});
    ListOfQEL_Curve2d_ptr input(3);
    input.Append(e0);
    input.Append(e1);
    input.Append(e2);
    QEL_Curve2dConnectOperator op;
    // The sharpest corners of this triangle, at (1, 1) and at the origin, turn by 135 degrees, so
    // the limit has to be above that for all three sides to connect.
    op.setMaxAngle(170.0 * kPi / 180.0);
    op.setInputList(input);
    ASSERT_TRUE(op.run());
    ListOfQEL_Curve2d_ptr chain;
    ASSERT_EQ(op.getResultList(chain, 0), 3u);
    // From the seed e2, e1 is prepended at one tie and e0 appended at the next (the later join
    // wins); space chains would end with e2.
    EXPECT_EQ(chain[0].DataPtr(), e1.DataPtr());
    EXPECT_EQ(chain[1].DataPtr(), e2.DataPtr());
    EXPECT_EQ(chain[2].DataPtr(), e0.DataPtr());
    QEL_ListOfDouble params;
    // Three links for three members, as the closure counts too. In the chain order e1, e2, e0 they
    // lie at (1, 1), at (0, 0) and, as the closure at the end of the domain, at (1, 0).
    ASSERT_EQ(op.getResultLinkParameters(params, 0), 3u);
    const QEL_Curve2d_ptr result = op.getResult(0);
    ASSERT_TRUE(result.IsValid());
    EXPECT_LT(result->getPointAt(params[0]).Dist({1, 1}), 1e-9);
    EXPECT_LT(result->getPointAt(params[1]).Dist({0, 0}), 1e-9);
    EXPECT_LT(result->getPointAt(params[2]).Dist({1, 0}), 1e-9);
}

} // namespace

namespace {

// The planar counterpart of the coaxial circles. The outer circle runs clockwise from (0, 2), so
// it needs both a reversal and a new seam to start at (2, 0), on the same ray as the inner one's
// start.
TEST(Curve2dConnectOperator, OrientCurvesMatchesConcentricCircles)
{
    QEL_NurbsCurve2d_ptr inner;
    inner.Create(new QEL_NurbsCurve2d());
    ASSERT_TRUE(inner->createArc(QEL_2dPoint(0, 0), 1.0, 0.0, 2.0 * kPi, false, 1e-9));
    // Clockwise from the top.
    QEL_NurbsCurve2d_ptr outer;
    outer.Create(new QEL_NurbsCurve2d());
    ASSERT_TRUE(outer->createArc(QEL_2dPoint(0, 0), 2.0, 2.5 * kPi, 0.5 * kPi, false, 1e-9));
    ASSERT_LT(outer->getPointAtStart().Dist({0, 2}), 1e-12);
    ListOfQEL_NurbsCurve2d_ptr sections(2);
    // The list holds pointers to the same curves, so the changes made to the sections can be read
    // from outer afterwards.
    sections.Append(inner);
    sections.Append(outer);
    QEL_ListOfBool reversed;
    QEL_ListOfBool seams;
    QEL_Curve2dConnectOperator::orientCurves(sections, reversed, seams, false, 0.0, false, 0.0, QEL_2dPoint::Unset);
    ASSERT_EQ(reversed.size(), 2u);
    EXPECT_FALSE(reversed[0]);
    EXPECT_TRUE(reversed[1]);
    EXPECT_TRUE(seams[1]);
    EXPECT_LT(outer->getPointAtStart().Dist({2, 0}), 1e-5);
    // At (2, 0) a counter-clockwise circle heads along +y. This confirms that the curve itself was
    // reversed and not just flagged.
    const QEL_2dVector t = outer->getTangentAt(outer->getDomain().getMin(), QEL_LIMIT_FROM_ABOVE);
    EXPECT_LT((t - QEL_2dVector(0, 1)).Length(), 1e-5);
}

} // namespace
