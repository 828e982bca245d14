// The n-sided fills on strips cut from one random polynomial graph z = h(x, y) (so every germ is
// exact and all corners agree): stars of 3 to 8 strips, both eye forms, drops, triangles,
// rectangles and rings, any depth, continuity, balance, law component and degree. A fill that
// answers true meets its own patches (positions, normals, at seam continuity 2 normal curvatures
// across) and the graph along its strip sides to its depth; a given degree below the strips'
// own only approximates the strips, so then only the inner sides count. A refusal leaves the
// outputs as documented: an empty list, or the caller's pointers untouched.
#include "FuzzInput.h"
#include "utils/CornerPatchFixtures.h"

#include "qel/surfaces/TriangleBezierSurface.h"
#include "qel/utils/CreationUtils.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace cornerfix;

// Coefficients in [-0.3, 0.3] for terms up to total degree m.
Graph randomGraph(FuzzInput& in, int m)
{
    Graph g;
    for (int i = 0; i <= m; ++i)
        for (int j = 0; i + j <= m; ++j)
            if (i + j >= 1 && in.byte() % 3 == 0)
                g.c[i][j] = (static_cast<int>(in.byte() % 61) - 30) / 100.0;
    return g;
}

std::vector<Patch> listPatches(ListOfQEL_Surface3d_ptr const& list)
{
    std::vector<Patch> p;
    for (std::size_t i = 0; i < list.size(); ++i)
        p.push_back(patchOf(*list[i], "patch"));
    return p;
}

Patch trianglePatch(QEL_TriangleSurface_ptr const& t)
{
    return patchOf(dynamic_cast<QEL_TriangleBezierSurface const&>(*t), "triangle");
}

// Positions as the fills check them: relative to the fill's size.
const double kGap = 1e-10;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const int kind = in.byte() % 7;
    const int depth = in.smallInt(0, 2), seam = in.smallInt(1, 2);
    const bool cross = in.byte() % 2;
    const std::size_t given = in.byte() % 3 == 0 ? 2 + in.index(11) : 0;
    // The graph's degree: up to 4 for straight strips, less along the curved ones.
    const int m = kind <= 3 || kind == 5 ? 1 + static_cast<int>(in.index(4)) : 1 + static_cast<int>(in.index(2));
    const Graph g = randomGraph(in, m);
    const ListOfQEL_Geometry3d_ptr base;
    // The fills' outputs, alive while their patches are measured.
    std::vector<Patch> patches;
    ListOfQEL_Surface3d_ptr list;
    QEL_Surface3d_ptr single;
    QEL_TriangleSurface_ptr tri[2];
    bool innerCurvature = false;
    std::size_t stripDegree = 4;
    if (kind == 0) {
        const std::size_t n = 3 + in.index(6);
        const int centre = in.smallInt(seam, 2);
        const double balances[3] = {1.0, 0.8, 1.3};
        const double balance = balances[in.index(3)];
        list.Append(QEL_Surface3d_ptr());
        if (!QEL_CreationUtils::createStarBlend(polygonStrips(g, n, depth), QEL_3dPoint::Unset, QEL_3dVector::Unset,
                                                base, list, given, given, cross, false, seam, centre, false, false, 1.0,
                                                balance)) {
            FUZZ_CHECK(list.size() == 0);
            return 0;
        }
        FUZZ_CHECK(list.size() == n);
        patches = listPatches(list);
        innerCurvature = seam == 2;
    } else if (kind == 1 || kind == 2) {
        stripDegree = 2 * static_cast<std::size_t>(m);
        const ListOfQEL_Strip_ptr strips = eyeStrips(g, depth, stripDegree, in.byte() % 2);
        if (kind == 1) {
            if (!QEL_CreationUtils::createEyeBlend(strips, tri, given, cross, false, seam)) {
                FUZZ_CHECK(tri[0].IsNull() && tri[1].IsNull());
                return 0;
            }
            patches = {trianglePatch(tri[0]), trianglePatch(tri[1])};
            innerCurvature = seam == 2;
        } else {
            list.Append(QEL_Surface3d_ptr());
            if (!QEL_CreationUtils::createEyeBlend(strips, nullptr, nullptr, base, list, given, cross, false, 1.0)) {
                FUZZ_CHECK(list.size() == 0);
                return 0;
            }
            FUZZ_CHECK(list.size() == 4);
            patches = listPatches(list);
        }
    } else if (kind == 3) {
        stripDegree = 3 * static_cast<std::size_t>(m);
        if (!QEL_CreationUtils::createDropBlend(dropStrip(g, depth, stripDegree), QEL_3dPoint::Unset,
                                                QEL_3dVector::Unset, base, single, tri, given, cross, false, 1.0)) {
            FUZZ_CHECK(single.IsNull() && tri[0].IsNull() && tri[1].IsNull());
            return 0;
        }
        patches = {patchOf(*single, "tip"), trianglePatch(tri[0]), trianglePatch(tri[1])};
    } else if (kind == 4 || kind == 5) {
        const std::vector<QEL_2dPoint> corners =
            kind == 4 ? std::vector<QEL_2dPoint>{QEL_2dPoint(0, 0), QEL_2dPoint(1.2, 0.1), QEL_2dPoint(0.3, 1.1)}
                      : std::vector<QEL_2dPoint>{QEL_2dPoint(0, 0), QEL_2dPoint(1.2, 0.1), QEL_2dPoint(1.1, 1.0),
                                                 QEL_2dPoint(-0.1, 0.9)};
        // Straight strips of the graph's degree, at least linear.
        const ListOfQEL_Strip_ptr strips = aroundStrips(g, corners, std::max(depth, 1));
        stripDegree = 4;
        if (kind == 4) {
            if (!QEL_CreationUtils::createTriangleBlend(strips, tri[0], given, cross, false)) {
                FUZZ_CHECK(tri[0].IsNull());
                return 0;
            }
            patches = {trianglePatch(tri[0])};
        } else {
            if (!QEL_CreationUtils::createRectangleBlend(strips, single, given, given, cross, false)) {
                FUZZ_CHECK(single.IsNull());
                return 0;
            }
            patches = {patchOf(*single, "rectangle")};
        }
        const Continuity c = measure(patches, g, std::max(depth, 1));
        FUZZ_CHECK(withinBounds(c, std::max(depth, 1), false, given == 0 || given >= 9, kGap));
        return 0;
    } else {
        stripDegree = 4 * static_cast<std::size_t>(m);
        list.Append(QEL_Surface3d_ptr());
        if (!QEL_CreationUtils::createCircleBlend(ringStrip(g, depth, stripDegree), nullptr, nullptr, base, list,
                                                  given, false, 1.0, false)) {
            FUZZ_CHECK(list.size() == 0);
            return 0;
        }
        FUZZ_CHECK(list.size() == 5);
        patches = listPatches(list);
    }
    const Continuity c = measure(patches, g, depth);
    FUZZ_CHECK(withinBounds(c, depth, innerCurvature, given == 0 || given >= stripDegree, kGap));
    return 0;
}
