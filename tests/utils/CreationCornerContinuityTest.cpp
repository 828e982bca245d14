#include "CornerPatchFixtures.h"

#include "qel/surfaces/TriangleBezierSurface.h"
#include "qel/utils/CreationUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// The n-sided fills on strips with exact germs: every fill that answers true meets its strips
// and its own patches within 1e-12 in position, 1e-8 rad in the normal and, at depth 2, 1e-6
// relative in the normal curvature across.

namespace {

using namespace cornerfix;


const Graph kQuartic = graph({{2, 0, 0.3}, {1, 1, -0.2}, {0, 2, 0.1}, {3, 0, 0.05}, {1, 2, -0.04}, {4, 0, 0.02},
                              {2, 2, -0.03}, {0, 3, 0.04}});
const Graph kParaboloid = graph({{2, 0, 0.3}, {0, 2, 0.3}});

void expectWithinBounds(Continuity const& c, int depth, bool innerCurvature, std::string const& what)
{
    EXPECT_TRUE(withinBounds(c, depth, innerCurvature)) << what << ": " << c;
}

std::vector<Patch> patches(ListOfQEL_Surface3d_ptr const& list)
{
    std::vector<Patch> p;
    for (std::size_t i = 0; i < list.size(); ++i)
        p.push_back(patchOf(*list[i], "patch " + std::to_string(i)));
    return p;
}

struct StarCase {
    std::size_t n;
    int depth, seam, centre;
    double balance;
    std::uint64_t degree;
};

std::string describe(StarCase const& c)
{
    return "n " + std::to_string(c.n) + " depth " + std::to_string(c.depth) + " seam " + std::to_string(c.seam) +
           " centre " + std::to_string(c.centre) + " balance " + std::to_string(c.balance) + " degree " +
           std::to_string(c.degree);
}

bool star(ListOfQEL_Strip_ptr const& strips, StarCase const& c, ListOfQEL_Surface3d_ptr& list)
{
    const ListOfQEL_Geometry3d_ptr base;
    return QEL_CreationUtils::createStarBlend(strips, QEL_3dPoint::Unset, QEL_3dVector::Unset, base, list, c.degree,
                                              c.degree, false, false, c.seam, c.centre, false, false, 1.0, c.balance);
}

// Strips of depth 2 take their corner germs with the along derivatives of their cross
// derivatives, so the corners of the second-order rows agree.
TEST(CornerContinuityStar, DepthTwoStripsAreTakenOverToCurvature)
{
    const StarCase cases[] = {
        {3, 2, 1, 1, 1.0, 0}, {3, 2, 1, 2, 1.0, 0}, {4, 2, 1, 1, 1.0, 0}, {5, 2, 1, 2, 1.0, 0},
        {6, 2, 1, 1, 1.0, 0}, {7, 2, 1, 1, 1.0, 0}, {8, 2, 1, 2, 1.0, 0}, {4, 2, 2, 2, 1.0, 0},
        {4, 2, 2, 2, 0.8, 0}, {5, 2, 1, 1, 1.0, 9},
    };
    for (Graph const* g : {&kQuartic, &kParaboloid})
        for (StarCase const& c : cases) {
            ListOfQEL_Surface3d_ptr list;
            ASSERT_TRUE(star(polygonStrips(*g, c.n, c.depth), c, list)) << describe(c);
            const Continuity m = measure(patches(list), *g, c.depth);
            EXPECT_EQ(m.innerSides, 2 * c.n) << describe(c);
            EXPECT_EQ(m.stripSides, 2 * c.n) << describe(c);
            expectWithinBounds(m, c.depth, c.seam == 2, describe(c));
        }
}

// Every chain length, depth, continuity and balance: a star that answers true keeps the bounds
// (raising its automatic degrees where the table's are too low), one that cannot answers false
// with an empty list. Without balancing, and balanced with four strips, it always can.
TEST(CornerContinuityStar, EveryStarKeepsItsBoundsOrAnswersFalse)
{
    for (Graph const* g : {&kQuartic, &kParaboloid})
        for (std::size_t n : {3, 4, 5, 6, 7, 8})
            for (int depth : {1, 2}) {
                const ListOfQEL_Strip_ptr strips = polygonStrips(*g, n, depth);
                for (int seam : {1, 2})
                    for (int centre : {seam, 2})
                        for (double balance : {1.0, 0.8, 1.3}) {
                            if ((balance != 1.0 && n % 2 == 1) || (seam == 2 && centre == 2 && seam != centre))
                                continue;
                            const StarCase c = {n, depth, seam, centre, balance, 0};
                            ListOfQEL_Surface3d_ptr list;
                            list.Append(QEL_Surface3d_ptr());
                            if (!star(strips, c, list)) {
                                EXPECT_EQ(list.size(), 0u) << describe(c);
                                EXPECT_FALSE(balance == 1.0 || n == 4) << describe(c);
                                continue;
                            }
                            ASSERT_EQ(list.size(), n) << describe(c);
                            expectWithinBounds(measure(patches(list), *g, depth), depth, seam == 2, describe(c));
                        }
            }
}

// Six balanced spokes with curvature at the centre: no degree gives them one tangent plane.
TEST(CornerContinuityStar, SixBalancedSpokesWithCentreCurvatureAreRefused)
{
    for (double balance : {0.8, 1.3})
        for (std::uint64_t degree : {0, 8}) {
            const StarCase c = {6, 1, 1, 2, balance, degree};
            ListOfQEL_Surface3d_ptr list;
            EXPECT_FALSE(star(polygonStrips(kQuartic, 6, 1), c, list)) << describe(c);
            EXPECT_EQ(list.size(), 0u);
        }
}

} // namespace

namespace {

const Graph kEyeGraph = graph({{2, 0, 0.3}, {0, 2, 0.2}, {1, 1, 0.1}});
const Graph kDropGraph = graph({{1, 0, 0.2}, {0, 2, 0.3}});

struct Fill {
    bool ok = false;
    std::vector<Patch> patches;
    ListOfQEL_Surface3d_ptr list;
    QEL_Surface3d_ptr single;
    QEL_TriangleSurface_ptr tri[2];
};

Fill eyeTriangles(ListOfQEL_Strip_ptr const& strips, std::uint64_t degree, bool cross, int seam)
{
    Fill f;
    f.ok = QEL_CreationUtils::createEyeBlend(strips, f.tri, degree, cross, false, seam);
    if (f.ok)
        for (int k = 0; k < 2; ++k)
            f.patches.push_back(patchOf(dynamic_cast<QEL_TriangleBezierSurface const&>(*f.tri[k]), "triangle"));
    return f;
}

Fill eyePatches(ListOfQEL_Strip_ptr const& strips, std::uint64_t degree, bool cross)
{
    Fill f;
    const ListOfQEL_Geometry3d_ptr base;
    f.ok = QEL_CreationUtils::createEyeBlend(strips, nullptr, nullptr, base, f.list, degree, cross, false, 1.0);
    if (f.ok)
        f.patches = patches(f.list);
    return f;
}

Fill dropPatches(QEL_Strip_ptr const& strip, std::uint64_t degree, bool cross)
{
    Fill f;
    const ListOfQEL_Geometry3d_ptr base;
    f.ok = QEL_CreationUtils::createDropBlend(strip, QEL_3dPoint::Unset, QEL_3dVector::Unset, base, f.single, f.tri,
                                              degree, cross, false, 1.0);
    if (f.ok) {
        f.patches.push_back(patchOf(*f.single, "tip"));
        for (int k = 0; k < 2; ++k)
            f.patches.push_back(patchOf(dynamic_cast<QEL_TriangleBezierSurface const&>(*f.tri[k]), "triangle"));
    }
    return f;
}

// At depth 1 the corner relations of the laws use the second derivatives of the corner germs.
TEST(CornerContinuityEye, DepthOneStripsAreTakenOverTangentially)
{
    for (Graph const* g : {&kEyeGraph, &kQuartic}) {
        const ListOfQEL_Strip_ptr strips = eyeStrips(*g, 1, g == &kEyeGraph ? 4 : 8);
        for (std::uint64_t degree : {0, 12}) {
            for (int seam : {1, 2}) {
                const Fill f = eyeTriangles(strips, degree, false, seam);
                ASSERT_TRUE(f.ok);
                const Continuity m = measure(f.patches, *g, 1);
                EXPECT_EQ(m.innerSides, 2u);
                EXPECT_EQ(m.stripSides, 4u);
                expectWithinBounds(m, 1, false, "triangles, seam " + std::to_string(seam));
            }
            const Fill f = eyePatches(strips, degree, false);
            ASSERT_TRUE(f.ok);
            const Continuity m = measure(f.patches, *g, 1);
            EXPECT_EQ(m.innerSides, 10u);
            EXPECT_EQ(m.stripSides, 6u);
            expectWithinBounds(m, 1, false, "four patches");
        }
    }
}

// Every form, depth, seam and law component: an eye that answers true keeps the bounds, one
// that cannot answers false with its outputs as they were. Depth 1 with regular corners and the
// four patches at depth 2 always can; parallel cross vectors leave the varied cross component
// without corner solution.
TEST(CornerContinuityEye, EveryEyeKeepsItsBoundsOrAnswersFalse)
{
    for (Graph const* g : {&kEyeGraph, &kQuartic})
        for (int depth : {1, 2})
            for (bool parallel : {false, true}) {
                const ListOfQEL_Strip_ptr strips = eyeStrips(*g, depth, g == &kEyeGraph ? 4 : 8, parallel);
                for (bool cross : {false, true}) {
                    const std::string what = "depth " + std::to_string(depth) + " parallel " +
                                             std::to_string(parallel) + " cross " + std::to_string(cross);
                    for (int seam : {1, 2}) {
                        Fill f;
                        f.tri[0].Create(new QEL_TriangleBezierSurface(1, false));
                        QEL_TriangleSurface_ptr before = f.tri[0];
                        f.ok = QEL_CreationUtils::createEyeBlend(strips, f.tri, 0, cross, false, seam);
                        if (!f.ok) {
                            EXPECT_EQ(&*f.tri[0], &*before) << what;
                            EXPECT_TRUE(f.tri[1].IsNull()) << what;
                            EXPECT_TRUE(depth == 2 || (parallel && cross)) << what;
                            continue;
                        }
                        for (int k = 0; k < 2; ++k)
                            f.patches.push_back(
                                patchOf(dynamic_cast<QEL_TriangleBezierSurface const&>(*f.tri[k]), "triangle"));
                        expectWithinBounds(measure(f.patches, *g, depth), depth, seam == 2, "triangles " + what);
                    }
                    const Fill f = eyePatches(strips, 0, cross);
                    if (!f.ok) {
                        EXPECT_EQ(f.list.size(), 0u);
                        EXPECT_TRUE(parallel && cross) << what;
                        continue;
                    }
                    expectWithinBounds(measure(f.patches, *g, depth), depth, false, "four patches " + what);
                }
            }
}

TEST(CornerContinuityDrop, DepthOneStripIsTakenOverTangentially)
{
    const Fill f = dropPatches(dropStrip(kEyeGraph, 1, 6), 0, false);
    ASSERT_TRUE(f.ok);
    const Continuity m = measure(f.patches, kEyeGraph, 1);
    EXPECT_EQ(m.innerSides, 6u);
    EXPECT_EQ(m.stripSides, 4u);
    expectWithinBounds(m, 1, false, "drop");
}

// Every depth and law component on the teardrop: a drop that answers true keeps the bounds, one
// that cannot answers false with its outputs untouched. The strip's own law component at depth 1
// always can.
TEST(CornerContinuityDrop, EveryDropKeepsItsBoundsOrAnswersFalse)
{
    for (Graph const* g : {&kDropGraph, &kEyeGraph})
        for (int depth : {0, 1, 2})
            for (bool cross : {false, true})
                for (std::uint64_t degree : {0, 9}) {
                    const QEL_Strip_ptr strip = dropStrip(*g, depth, g == &kDropGraph ? 4 : 6);
                    const std::string what = "depth " + std::to_string(depth) + " cross " + std::to_string(cross) +
                                             " degree " + std::to_string(degree);
                    const Fill f = dropPatches(strip, degree, cross);
                    if (!f.ok) {
                        EXPECT_TRUE(f.single.IsNull() && f.tri[0].IsNull() && f.tri[1].IsNull()) << what;
                        EXPECT_TRUE(depth == 2 || cross) << what;
                        continue;
                    }
                    expectWithinBounds(measure(f.patches, *g, depth), depth, false, what);
                }
}

// A ring on the graph: the oval q(s) = (1 - 32 s^2 (1 - s)^2, 8.5 s (1 - s)(1 - 2 s)), closed
// with one tangent, cross vectors along the outward normal. A circle blend that answers true
// keeps the bounds; one that cannot answers false with an empty list.
TEST(CornerContinuityCircle, EveryRingKeepsItsBoundsOrAnswersFalse)
{
    for (int depth : {0, 1, 2})
        for (std::uint64_t degree : {0, 10}) {
            const QEL_Strip_ptr strip = ringStrip(kEyeGraph, depth, 8);
            ListOfQEL_Surface3d_ptr list;
            list.Append(QEL_Surface3d_ptr());
            const ListOfQEL_Geometry3d_ptr base;
            if (!QEL_CreationUtils::createCircleBlend(strip, nullptr, nullptr, base, list, degree, false, 1.0, false)) {
                EXPECT_EQ(list.size(), 0u);
                EXPECT_GE(depth, 1);
                continue;
            }
            ASSERT_EQ(list.size(), 5u);
            expectWithinBounds(measure(patches(list), kEyeGraph, depth), depth, false,
                               "ring depth " + std::to_string(depth));
        }
}

// Triangle and rectangle on straight strips of the quartic graph, every depth and law form.
TEST(CornerContinuityTriangleRectangle, StripsAreTakenOverToTheirDepth)
{
    const std::vector<QEL_2dPoint> corners[2] = {
        {QEL_2dPoint(0, 0), QEL_2dPoint(1.2, 0.1), QEL_2dPoint(0.3, 1.1)},
        {QEL_2dPoint(0, 0), QEL_2dPoint(1.2, 0.1), QEL_2dPoint(1.1, 1.0), QEL_2dPoint(-0.1, 0.9)}};
    for (auto const& P : corners)
        for (int depth : {1, 2})
            for (bool cross : {false, true})
                for (std::uint64_t degree : {0, 9}) {
                    const ListOfQEL_Strip_ptr strips = aroundStrips(kQuartic, P, depth);
                    std::vector<Patch> ps;
                    QEL_TriangleSurface_ptr tri;
                    QEL_Surface3d_ptr rect;
                    if (P.size() == 3) {
                        ASSERT_TRUE(QEL_CreationUtils::createTriangleBlend(strips, tri, degree, cross, false));
                        ps.push_back(patchOf(dynamic_cast<QEL_TriangleBezierSurface const&>(*tri), "triangle"));
                    } else {
                        ASSERT_TRUE(QEL_CreationUtils::createRectangleBlend(strips, rect, degree, degree, cross, false));
                        ps.push_back(patchOf(*rect, "rectangle"));
                    }
                    const Continuity m = measure(ps, kQuartic, depth);
                    EXPECT_EQ(m.stripSides, P.size());
                    expectWithinBounds(m, depth, false,
                                       std::to_string(P.size()) + " sides, depth " + std::to_string(depth));
                }
}

} // namespace
