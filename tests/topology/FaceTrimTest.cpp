#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "LoopFixtures.h"
#include "qel/geometry/CurveTesselationParameter.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation2d.h"
#include "qel/surfacecurves/SurfaceCurve.h"

using qel_test::nurbs;
using qel_test::plane;
using qel_test::polyline;
using qel_test::segment;
using qel_test::TestTrim;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Trim {
    QEL_FaceTrim_ptr keep;
    TestTrim* t;
    TestTrim* operator->() const { return t; }
};

Trim make(QEL_Curve2d_ptr const& curve, QEL_Surface3d_ptr const& surface, bool reverted = false,
          QEL_2dVector const& violation = QEL_2dVector::Unset, bool skip = false)
{
    Trim trim;
    trim.t = new TestTrim(curve, surface, reverted, violation, skip);
    trim.keep.Create(trim.t);
    return trim;
}

// Independent truth: crossings of non-neighbouring chords of 400 samples.
bool denseSelfCrossing(QEL_Curve2d_ptr const& curve)
{
    const QEL_Interval d = curve->getDomain();
    const int n = 400;
    std::vector<QEL_2dPoint> p;
    for (int k = 0; k <= n; ++k)
        p.push_back(curve->getPointAt(d.getMin() + d.getLength() * k / n));
    const bool closed = p.front().Dist(p.back()) < 1e-12;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 2; j < n; ++j) {
            if (closed && i == 0 && j == n - 1)
                continue;
            QEL_2dPoint hit;
            double s, t;
            if (qel_test::crossSegments(p[i], p[i + 1], p[j], p[j + 1], hit, s, t))
                return true;
        }
    }
    return false;
}

// A segment that refuses to be cut once it starts beyond u = 1, so that a transform moves it
// and its real trim curve then cannot follow.
class FragileSegment : public QEL_PolylineCurve2d {
public:
    FragileSegment(QEL_2dPoint const& a, QEL_2dPoint const& b) : QEL_PolylineCurve2d(a, b, QEL_Interval(0.0, 1.0)) {}
    QEL_Geometry_ptr clone() const override
    {
        QEL_Geometry_ptr copy;
        copy.Create(new FragileSegment(*this));
        return copy;
    }
    bool trim(QEL_Interval const& range) override
    {
        return getPointAtStart().x <= 1.0 && QEL_PolylineCurve2d::trim(range);
    }
};

} // namespace

TEST(FaceTrim, StateBitsAndWhichTestsRun)
{
    const QEL_Curve2d_ptr inside = segment(QEL_2dPoint(0.2, 0.2), QEL_2dPoint(0.8, 0.3));
    const QEL_Curve2d_ptr outside = segment(QEL_2dPoint(0.2, 0.2), QEL_2dPoint(1.8, 0.3));
    QEL_Curve2d_ptr broken;
    broken.Create(new QEL_PolylineCurve2d(10));
    struct Case {
        QEL_Curve2d_ptr curve;
        QEL_Surface3d_ptr surface;
        int state;
    };
    const Case cases[] = {
        {inside, plane(), 0},
        // No surface: bits 4 and 16 are still evaluated, 8 is skipped.
        {inside, QEL_Surface3d_ptr(), 1},
        {outside, plane(), 8},
        {broken, plane(), 2},
        {QEL_Curve2d_ptr(), plane(), 2},
        {QEL_Curve2d_ptr(), QEL_Surface3d_ptr(), 3},
    };
    for (Case const& c : cases) {
        const Trim trim = make(c.curve, c.surface);
        EXPECT_EQ(trim->getState(), c.state) << c.state;
        EXPECT_EQ(trim->isValid(), c.state == 0);
    }

    // A skipped check is valid whatever the curve; a later check finds the faults.
    const Trim skipped = make(outside, QEL_Surface3d_ptr(), false, QEL_2dVector::Unset, true);
    EXPECT_EQ(skipped->getState(), 0);
    // Bit 1 outside the mask stays clear, so the surface-curve test runs and fails.
    skipped->checkState(0x1e);
    EXPECT_EQ(skipped->getState(), 8);
    skipped->checkState(0x1f);
    EXPECT_EQ(skipped->getState(), 1);
    // Bits above 16 in the mask are cleared and never set; bits outside the mask stay.
    skipped->checkState(0x2e);
    EXPECT_EQ(skipped->getState(), 1);

    // A trim domain that fails (bit 4) reports neither 8 nor 16.
    const Trim cut = make(outside, plane());
    ASSERT_TRUE(cut->setTrimDomain(QEL_Interval(0.5, 0.9)));
    QEL_Curve2d_ptr curve = cut->getTrimCurve(false);
    ASSERT_TRUE(curve->setDomain(QEL_Interval(0.0, 0.25)));
    cut->checkState(0x1f);
    EXPECT_EQ(cut->getState(), 4);
}

TEST(FaceTrim, RevertedTrimSwapsEndsAndTangents)
{
    const Trim trim = make(segment(QEL_2dPoint(0.0, 0.0), QEL_2dPoint(1.0, 0.0)), plane(), true);
    ASSERT_TRUE(trim->isValid());
    EXPECT_EQ(trim->getPointAtStart(), QEL_2dPoint(1.0, 0.0));
    EXPECT_EQ(trim->getPointAtEnd(), QEL_2dPoint(0.0, 0.0));
    EXPECT_EQ(trim->getTangentAtStart(), QEL_2dVector(-1.0, 0.0));
    EXPECT_EQ(trim->getTangentAtEnd(), QEL_2dVector(-1.0, 0.0));

    // Curves made from the trim follow it; the trim curve itself is not reverted.
    QEL_Curve2d_ptr copy;
    ASSERT_TRUE(trim->createCurve(copy));
    EXPECT_EQ(copy->getPointAtStart(), QEL_2dPoint(1.0, 0.0));
    QEL_NurbsCurve2d_ptr nurbsCopy;
    ASSERT_TRUE(trim->createNurbsCurve(nurbsCopy));
    EXPECT_EQ(nurbsCopy->getPointAtStart(), QEL_2dPoint(1.0, 0.0));
    EXPECT_EQ(trim->getTrimCurve(false)->getPointAtStart(), QEL_2dPoint(0.0, 0.0));
    // The surface curve keeps the curve's own direction.
    EXPECT_EQ(trim->getSurfaceCurve()->getPointAtStart(), QEL_3dPoint(0.0, 0.0, 0.0));

    // A reverted copy that is not valid is no copy: a parameter at minus the unset value
    // becomes the unset value.
    ListOfQEL_2dPoint points;
    points.Append(QEL_2dPoint(0.2, 0.2));
    points.Append(QEL_2dPoint(0.4, 0.2));
    QEL_ListOfDouble parameters;
    parameters.Append(QEL_UNSET_NEGATIVE);
    parameters.Append(0.0);
    QEL_Curve2d_ptr edge;
    edge.Create(new QEL_PolylineCurve2d(points, parameters));
    const Trim extreme = make(edge, plane(), true, QEL_2dVector::Unset, true);
    EXPECT_FALSE(extreme->createCurve(copy));
    EXPECT_TRUE(copy.IsNull());

    // The unset answers without a curve; invalid trims convert to nothing.
    const Trim empty = make(QEL_Curve2d_ptr(), plane());
    EXPECT_EQ(empty->getPointAtStart(), QEL_2dPoint::Unset);
    EXPECT_EQ(empty->getTangentAtEnd(), QEL_2dVector::Unset);
    EXPECT_FALSE(empty->isNurbsLike());
    EXPECT_FALSE(empty->createCurve(copy));
    EXPECT_TRUE(copy.IsNull());
    QEL_BoundingBox2d box;
    EXPECT_FALSE(empty->getBoundingBox(box));
}

TEST(FaceTrim, TrimDomainMakesAndDropsTheRealTrimCurve)
{
    const QEL_Curve2d_ptr line = segment(QEL_2dPoint(0.0, 0.0), QEL_2dPoint(1.0, 0.5));
    const Trim trim = make(line, plane());
    EXPECT_EQ(trim->getTrimCurve(true).DataPtr(), line.DataPtr());

    ASSERT_TRUE(trim->setTrimDomain(QEL_Interval(0.25, 0.75)));
    const QEL_Curve2d_ptr real = trim->getTrimCurve(true);
    EXPECT_NE(real.DataPtr(), line.DataPtr());
    EXPECT_EQ(real->getDomain(), QEL_Interval(0.25, 0.75));
    EXPECT_EQ(trim->getPointAtStart(), QEL_2dPoint(0.25, 0.125));
    EXPECT_EQ(trim->getPointAtEnd(), QEL_2dPoint(0.75, 0.375));
    QEL_BoundingBox2d box;
    ASSERT_TRUE(trim->getBoundingBox(box));
    EXPECT_EQ(box.getMinCorner(), QEL_2dPoint(0.25, 0.125));

    // Refused: beyond the curve, invalid, collapsed, not a number; the old domain stays.
    for (QEL_Interval bad : {QEL_Interval(0.5, 1.5), QEL_Interval(QEL_UNSET, 0.5), QEL_Interval(0.5, 0.5),
                             QEL_Interval(std::nan(""), 0.5)}) {
        EXPECT_FALSE(trim->setTrimDomain(bad));
        EXPECT_EQ(trim->getTrimDomain(), QEL_Interval(0.25, 0.75));
    }

    ASSERT_TRUE(trim->setTrimDomain(QEL_Interval(0.0, 1.0)));
    EXPECT_EQ(trim->getTrimCurve(true).DataPtr(), line.DataPtr());
}

TEST(FaceTrim, SetDomainMapsTheTrimDomain)
{
    const Trim trim = make(segment(QEL_2dPoint(0.0, 0.0), QEL_2dPoint(1.0, 0.0)), plane(), true);
    ASSERT_TRUE(trim->setTrimDomain(QEL_Interval(0.25, 0.75)));
    QEL_CurveTesselationParameter settings;
    ASSERT_TRUE(trim->buildTesselationCache(settings));
    const QEL_2dPoint start = trim->getPointAtStart();
    const QEL_2dPoint end = trim->getPointAtEnd();

    ASSERT_TRUE(trim->setDomain(QEL_Interval(0.0, 10.0)));
    EXPECT_EQ(trim->getDomain(), QEL_Interval(0.0, 10.0));
    EXPECT_EQ(trim->getTrimDomain(), QEL_Interval(2.5, 7.5));
    EXPECT_EQ(trim->getPointAtStart(), start);
    EXPECT_EQ(trim->getPointAtEnd(), end);
    // The cache runs in trim orientation over the negated domain.
    EXPECT_EQ(trim->getTesselationCache()->getDomain(), QEL_Interval(-10.0, 0.0));

    // A refused domain changes nothing.
    for (QEL_Interval bad : {QEL_Interval(5.0, 1.0), QEL_Interval(-std::numeric_limits<double>::infinity(), 3.0),
                             QEL_Interval(-1e308, 1e308), QEL_Interval(std::nan(""), 1.0)}) {
        EXPECT_FALSE(trim->setDomain(bad));
        EXPECT_EQ(trim->getDomain(), QEL_Interval(0.0, 10.0));
        EXPECT_EQ(trim->getTrimDomain(), QEL_Interval(2.5, 7.5));
        EXPECT_EQ(trim->getPointAtStart(), start);
    }
}

TEST(FaceTrim, TransformScalesCurveAndViolationTolerance)
{
    const Trim trim = make(segment(QEL_2dPoint(0.1, 0.2), QEL_2dPoint(0.3, 0.4)), plane(), false,
                           QEL_2dVector(1e-3, 2e-3));
    ASSERT_TRUE(trim->transform(QEL_Transformation2d(QEL_2dPoint(0.0, 0.0), 2.0)));
    EXPECT_EQ(trim->getPointAtStart(), QEL_2dPoint(0.2, 0.4));
    EXPECT_EQ(trim->getPointAtEnd(), QEL_2dPoint(0.6, 0.8));
    EXPECT_EQ(trim->getViolationTolerance(), QEL_2dVector(2e-3, 4e-3));
    EXPECT_TRUE(trim->isValid());

    // An unset tolerance stays unset; moving out of the domain is found by the re-check.
    const Trim plain = make(segment(QEL_2dPoint(0.1, 0.2), QEL_2dPoint(0.3, 0.4)), plane());
    ASSERT_TRUE(plain->transform(QEL_Transformation2d(QEL_2dPoint(0.0, 0.0), 3.0)));
    EXPECT_EQ(plain->getViolationTolerance(), QEL_2dVector::Unset);
    EXPECT_EQ(plain->getState(), 8);
}

// A transform whose real trim curve cannot follow is refused and leaves everything as it was:
// the curve, the cut, the tolerance and the state. One that can be followed moves both.
TEST(FaceTrim, RefusedTransformLeavesTheTrimAsItWas)
{
    QEL_Curve2d_ptr curve;
    curve.Create(new FragileSegment(QEL_2dPoint(0.1, 0.2), QEL_2dPoint(0.5, 0.6)));
    const Trim trim = make(curve, plane(), false, QEL_2dVector(1e-3, 2e-3));
    ASSERT_TRUE(trim->setTrimDomain(QEL_Interval(0.25, 0.75)));
    trim->checkState(0x1f);
    ASSERT_TRUE(trim->isValid());
    const QEL_Curve2d_ptr real = trim->getTrimCurve(true);
    ASSERT_FALSE(real == curve);
    const QEL_2dPoint start = trim->getPointAtStart(), end = trim->getPointAtEnd();
    EXPECT_NEAR(start.x, 0.2, 1e-15);
    EXPECT_NEAR(end.y, 0.5, 1e-15);

    EXPECT_FALSE(trim->transform(QEL_Transformation2d(QEL_2dVector(2.0, 0.0))));
    EXPECT_EQ(curve->getPointAtStart(), QEL_2dPoint(0.1, 0.2));
    EXPECT_EQ(curve->getPointAtEnd(), QEL_2dPoint(0.5, 0.6));
    EXPECT_TRUE(trim->getTrimCurve(false) == curve);
    EXPECT_TRUE(trim->getTrimCurve(true) == real);
    EXPECT_EQ(trim->getPointAtStart(), start);
    EXPECT_EQ(trim->getPointAtEnd(), end);
    EXPECT_EQ(trim->getTrimDomain(), QEL_Interval(0.25, 0.75));
    EXPECT_EQ(trim->getViolationTolerance(), QEL_2dVector(1e-3, 2e-3));
    EXPECT_TRUE(trim->isValid());

    // A move it can follow: the shared curve moves in place, the real trim curve with it.
    ASSERT_TRUE(trim->transform(QEL_Transformation2d(QEL_2dVector(0.25, 0.0))));
    EXPECT_TRUE(trim->getTrimCurve(false) == curve);
    EXPECT_NEAR(curve->getPointAtStart().x, 0.35, 1e-15);
    EXPECT_NEAR(trim->getPointAtStart().x, 0.45, 1e-15);
    EXPECT_NEAR(trim->getPointAtEnd().x, 0.65, 1e-15);
    EXPECT_TRUE(trim->isValid());
}

TEST(FaceTrim, SetEndPointsMovesTheEndControlPoints)
{
    const Trim trim = make(segment(QEL_2dPoint(0.0, 0.0), QEL_2dPoint(1.0, 0.0)), plane());
    EXPECT_FALSE(trim->setEndPoints(QEL_2dPoint(0.5, 0.5), QEL_2dPoint(0.5, 0.5), true));
    EXPECT_EQ(trim->getPointAtEnd(), QEL_2dPoint(1.0, 0.0));
    EXPECT_FALSE(trim->setEndPoints(QEL_2dPoint::Unset, QEL_2dPoint(0.5, 0.5), true));

    // On a reverted cubic the trim's start is the curve's last control point; the inner
    // control points stay.
    const Trim cubic = make(nurbs(3, {{0.1, 0.1}, {0.3, 0.4}, {0.6, 0.4}, {0.9, 0.1}}), plane(), true);
    ASSERT_TRUE(cubic->setTrimDomain(QEL_Interval(0.0, 0.5)));
    ASSERT_TRUE(cubic->setEndPoints(QEL_2dPoint(0.8, 0.2), QEL_2dPoint(0.2, 0.2), true));
    EXPECT_EQ(cubic->getPointAtStart(), QEL_2dPoint(0.8, 0.2));
    EXPECT_EQ(cubic->getPointAtEnd(), QEL_2dPoint(0.2, 0.2));
    const QEL_NurbsCurve2d_ptr moved(cubic->getTrimCurve(false));
    ASSERT_TRUE(moved.IsValid());
    QEL_2dPoint last;
    ASSERT_TRUE(moved->getControlPoint(moved->getControlPointCount() - 1, last));
    EXPECT_EQ(last, QEL_2dPoint(0.8, 0.2));
    // The new curve is used whole.
    EXPECT_EQ(cubic->getTrimDomain(), moved->getDomain());
    EXPECT_TRUE(cubic->getTrimCurve(true).DataPtr() == moved.DataPtr());
    EXPECT_TRUE(cubic->isValid());
}

TEST(FaceTrim, TesselationCacheFollowsTheOrientation)
{
    const Trim trim = make(segment(QEL_2dPoint(0.0, 0.0), QEL_2dPoint(1.0, 1.0)), plane(), true);
    QEL_CurveTesselationParameter settings;
    ASSERT_TRUE(trim->buildTesselationCache(settings));
    ASSERT_NE(trim->getTesselationCacheParameter(), nullptr);
    EXPECT_EQ(trim->getTesselationCache()->getPointAtStart(), trim->getPointAtStart());
    EXPECT_EQ(trim->getTesselationCache()->getPointAtEnd(), trim->getPointAtEnd());
    trim->revert();
    EXPECT_EQ(trim->getTesselationCache()->getPointAtStart(), QEL_2dPoint(0.0, 0.0));

    // Copies take their own cache; bad settings store nothing.
    const QEL_FaceTrim_ptr copy(trim->clone());
    ASSERT_TRUE(copy.IsValid());
    EXPECT_NE(copy->getTesselationCache().DataPtr(), trim->getTesselationCache().DataPtr());
    EXPECT_NE(copy->getTrimCurve(false).DataPtr(), trim->getTrimCurve(false).DataPtr());
    EXPECT_EQ(copy->getPointAtEnd(), trim->getPointAtEnd());
    settings.initialEdgesCount = 0;
    EXPECT_FALSE(trim->buildTesselationCache(settings));
    EXPECT_TRUE(trim->getTesselationCache().IsNull());
    EXPECT_EQ(trim->getTesselationCacheParameter(), nullptr);
}

TEST(FaceTrim, SelfIntersectionSetsBit16)
{
    // The bowtie and the two polygons that the half-turn split used to miss, inside the domain.
    const QEL_Curve2d_ptr crossing[] = {
        polyline({{0.1, 0.1}, {0.3, 0.3}, {0.3, 0.1}, {0.1, 0.3}, {0.1, 0.1}}),
        polyline({{0.0, 0.0}, {0.2, 0.0}, {0.1, 0.1}, {0.1, -0.1}}),
        polyline({{0.0, 0.6}, {1.0, 0.6}, {0.0, 0.3}, {0.0, 0.0}, {0.5, 0.0}, {0.5, 1.0}}),
    };
    for (QEL_Curve2d_ptr const& c : crossing) {
        const Trim trim = make(c, plane(QEL_Interval(-1.0, 2.0), QEL_Interval(-1.0, 2.0)));
        EXPECT_EQ(trim->getState(), 16);
    }
}

// The self-intersection algorithm itself, with brute-force intersections.
TEST(TrimSelfIntersection, SplitsWhereTheTurningSpreadExceedsHalfATurn)
{
    struct Case {
        std::vector<QEL_2dPoint> polygon;
        std::vector<std::size_t> splits;
    };
    std::vector<QEL_2dPoint> arc;
    for (int k = 0; k <= 20; ++k)
        arc.push_back(QEL_2dPoint(std::cos(0.15 * k), std::sin(0.15 * k)));
    const Case cases[] = {
        {{{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}, {2}},
        {{{0, 0}, {2, 0}, {1, 1}, {1, -1}}, {2}},
        {{{0, 0}, {10, 0}, {0, -3}, {0, -6}, {5, -6}, {5, 5}}, {4}},
        {arc, {}},
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, {3}},
        // Short edges are skipped.
        {{{0, 0}, {1, 0}, {1, 1e-9}, {1, 1}}, {}},
    };
    for (Case const& c : cases) {
        ListOfQEL_2dPoint points;
        for (auto const& p : c.polygon)
            points.Append(p);
        QEL_ListOfSizeType splits;
        qel_detail::splitAtHalfTurns(points, splits);
        std::vector<std::size_t> got;
        for (std::size_t k = 0; k < splits.size(); ++k)
            got.push_back(splits[k]);
        EXPECT_EQ(got, c.splits) << c.polygon.size();
    }
}

TEST(TrimSelfIntersection, CrossingsOfPolylinesAndCurves)
{
    const qel_test::BruteForceServices brute;
    struct Case {
        QEL_Curve2d_ptr curve;
        bool crosses;
        const char* name;
    };
    QEL_Curve2d_ptr circle;
    {
        QEL_NurbsCurve2d_ptr c;
        c.Create(new QEL_NurbsCurve2d());
        ASSERT_TRUE(c->createArc(QEL_2dPoint(0.5, 0.5), 0.3, 0.0, 2.0 * kPi, false, 1e-9));
        circle = c;
    }
    const Case cases[] = {
        {polyline({{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}), true, "bowtie"},
        {polyline({{0, 0}, {2, 0}, {1, 1}, {1, -1}}), true, "hook"},
        {polyline({{0, 0}, {10, 0}, {0, -3}, {0, -6}, {5, -6}, {5, 5}}), true, "spiral"},
        {polyline({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}), false, "closed square"},
        {nurbs(1, {{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}), true, "degree-1 bowtie"},
        // The closing point between the first and last pieces is no crossing.
        {circle, false, "closed circle"},
        // A quadratic figure eight: its control polygon crosses, and so does the curve.
        {nurbs(2, {{0, 0}, {1, 1}, {2, 0}, {2, 1}, {1, 0}, {0, 1}, {0, 0}}), true, "figure eight"},
        // A cubic whose control polygon crosses while the curve does not: x' = 9 (1 - 2t)^2.
        {nurbs(3, {{0, 0}, {3, 1}, {0, 1}, {3, 0}}), false, "polygon only"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(denseSelfCrossing(c.curve), c.crosses) << c.name;
        EXPECT_EQ(qel_detail::intersectsItself(c.curve, brute), c.crosses) << c.name;
        EXPECT_EQ(qel_detail::intersectsItself(c.curve, qel_detail::FaceLoopServices::library()), c.crosses)
            << c.name;
    }
    EXPECT_FALSE(qel_detail::intersectsItself(QEL_Curve2d_ptr(), brute));
}
