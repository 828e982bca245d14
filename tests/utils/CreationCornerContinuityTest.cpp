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

const double kPi = 3.14159265358979323846;

const Graph kQuartic = graph({{2, 0, 0.3}, {1, 1, -0.2}, {0, 2, 0.1}, {3, 0, 0.05}, {1, 2, -0.04}, {4, 0, 0.02},
                              {2, 2, -0.03}, {0, 3, 0.04}});
const Graph kParaboloid = graph({{2, 0, 0.3}, {0, 2, 0.3}});

// n straight strips along a regular n-gon of radius 1, strip i from corner i - 1 to corner i,
// cross vectors pointing out.
ListOfQEL_Strip_ptr polygon(Graph const& g, std::size_t n, int depth)
{
    ListOfQEL_Strip_ptr strips;
    auto corner = [&](std::size_t k) {
        const double a = 2.0 * kPi * double(k) / double(n);
        return QEL_2dPoint(std::cos(a), std::sin(a));
    };
    for (std::size_t i = 0; i < n; ++i) {
        const QEL_2dPoint A = corner(i + n - 1), B = corner(i);
        const QEL_2dVector out = 0.15 * ((A - QEL_2dPoint(0, 0)) + (B - QEL_2dPoint(0, 0)));
        strips.Append(straightStrip(g, A, B, out, depth));
    }
    return strips;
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
            ASSERT_TRUE(star(polygon(*g, c.n, c.depth), c, list)) << describe(c);
            const Continuity m = measure(patches(list), *g, c.depth);
            EXPECT_EQ(m.innerSides, 2 * c.n) << describe(c);
            EXPECT_EQ(m.stripSides, 2 * c.n) << describe(c);
            expectWithinBounds(m, c.depth, c.seam == 2, describe(c));
        }
}

} // namespace
