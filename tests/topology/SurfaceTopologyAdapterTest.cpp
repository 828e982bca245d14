/*
 * Checks a topology adapter through its neighbour queries, bounding boxes, surface access and
 * transform. Each test builds small faces, glues them into a topology and wraps that in an
 * adapter; one test wraps a null topology instead. The neighbour queries answer with a continuity,
 * or -1 for no neighbour, and write the face, sub index and parameters through references. Those
 * indices start at 9, which no test expects, so an answer that was never written shows up.
 */
#include <gtest/gtest.h>

#include "SurfaceTopologyAccess.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/topology/SurfaceTopologyAdapter.h"

using namespace qel_test;

namespace {

// The sub index expected wherever the light query crosses no seam. It is one below the largest
// size_t, so it differs from an index of -1 cast to size_t.
constexpr size_t NONE = static_cast<size_t>(-2);

// Gluing sets no continuity on the pairs, so a test that wants an exact neighbour calls setConti
// first. It can do so through getTopology, because the adapter works on the topology it is given
// here.
QEL_NativeSurfaceTopologyAdapter_ptr adapterOver(ListOfQEL_Geometry3d_ptr const& list)
{
    QEL_SurfaceTopology_ptr t;
    t.Create(new QEL_SurfaceTopology(glued(list)));
    QEL_NativeSurfaceTopologyAdapter_ptr a;
    a.Create(new QEL_NativeSurfaceTopologyAdapter(t));
    return a;
}

// A closed prism round the z axis, degree 1 in u with its seam in the middle of the side x = 1
// (u on [0, 5]); open unless closed is set.
QEL_Surface3d_ptr prism(bool closed)
{
    // The last point decides the seam: (1, 0) repeats the first point and closes the ring, while
    // (1, -0.5) leaves a gap of 0.5, far above the gluing gap of 1e-3.
    const double ring[6][2] = {{1, 0}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {1, closed ? 0.0 : -0.5}};
    MatrixOfQEL_3dPoint net(6, 2);
    for (size_t i = 0; i < 6; ++i)
        for (size_t j = 0; j < 2; ++j)
            net(i, j) = QEL_3dPoint(ring[i][0], ring[i][1], static_cast<double>(j));
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(1, 6, QEL_Interval(0, 5), true),
                                    QEL_KnotVector(1, 2, QEL_Interval(0, 1), true), &net, nullptr));
    return s;
}

} // namespace

TEST(SurfaceTopologyAdapter, EmptyNativeAdapterGivesNeutralAnswers)
{
    QEL_NativeSurfaceTopologyAdapter_ptr a;
    a.Create(new QEL_NativeSurfaceTopologyAdapter(QEL_SurfaceTopology_ptr()));
    EXPECT_FALSE(a->isValid());
    EXPECT_EQ(a->getFaceCount(), 0u);
    EXPECT_TRUE(a->getFaceEntity(0).IsNull());
    EXPECT_TRUE(a->getSurface(0).IsNull());
    EXPECT_TRUE(a->clone().IsNull());
    QEL_BoundingBox3d box;
    // The box holds a point beforehand, so a failing call that cleared or grew it would change the
    // corner compared below.
    box.expandBy(QEL_3dPoint(1, 2, 3));
    const QEL_BoundingBox3d before = box;
    // The qualified name bypasses virtual dispatch and runs the base class's own version.
    EXPECT_FALSE(a->QEL_SurfaceTopologyAdapter::getBoundingBox(box));
    EXPECT_EQ(box.getMinCorner(), before.getMinCorner());
    EXPECT_FALSE(a->getBoundingBox(0, box));
    size_t face2 = 9, sub = 9;
    QEL_2dPoint uv2;
    for (int light = 0; light < 2; ++light) {
        const int r = light ? a->getNeighborLight(0, QEL_2dPoint(0.5, 0.5), QEL_2dVector(1, 0), face2, sub, uv2)
                            : a->getNeighbor(0, QEL_2dPoint(0.5, 0.5), QEL_2dVector(1, 0), face2, sub, uv2);
        EXPECT_EQ(r, -1);
    }
    EXPECT_TRUE(a->IsAKindOf("QEL_SurfaceTopologyAdapter"));
    EXPECT_TRUE(a->IsAKindOf("QEL_Geometry3d"));
}

TEST(SurfaceTopologyAdapter, LightNeighborAtASeamAndAcrossEdges)
{
    size_t face2 = 9, sub = 9;
    QEL_2dPoint uv2;
    {
        QEL_NativeSurfaceTopologyAdapter_ptr a = adapterOver(entities({g(prism(true))}));
        // The directions point out of the domain, along the seam and back inside. All give the
        // same answer: u = 0 maps to u = 5 with v kept, and continuity 1 since the seam lies
        // within a flat side.
        for (QEL_2dVector dir : {QEL_2dVector(-1, 0), QEL_2dVector(0, 1), QEL_2dVector(1, 1)}) {
            EXPECT_EQ(a->getNeighborLight(0, QEL_2dPoint(0.0, 0.4), dir, face2, sub, uv2), 1);
            EXPECT_EQ(face2, 0u);
            EXPECT_EQ(sub, 0u);
            EXPECT_EQ(uv2, QEL_2dPoint(5.0, 0.4));
        }
    }
    {
        QEL_NativeSurfaceTopologyAdapter_ptr a = adapterOver(entities({g(prism(false))}));
        // Even with no neighbour the outputs are written: the query's own face and point come
        // back, with sub going from 0 to NONE.
        EXPECT_EQ(a->getNeighborLight(0, QEL_2dPoint(0.0, 0.4), QEL_2dVector(-1, 0), face2, sub, uv2), -1);
        EXPECT_EQ(face2, 0u);
        EXPECT_EQ(sub, NONE);
        EXPECT_EQ(uv2, QEL_2dPoint(0.0, 0.4));
    }
    // Two planes at a right angle along x = 1, then two coplanar ones.
    const QEL_Surface3d_ptr wall = patch(QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0), QEL_3dPoint(1, 1, 1),
                                         QEL_3dPoint(1, 0, 1));
    const struct {
        QEL_Surface3d_ptr other;
        int conti;
    } cases[] = {{wall, 0}, {square3d(1, 0), 1}};
    for (auto const& c : cases) {
        QEL_NativeSurfaceTopologyAdapter_ptr a = adapterOver(entities({g(square3d(0, 0)), g(c.other)}));
        EXPECT_EQ(a->getNeighborLight(0, QEL_2dPoint(1.0, 0.3), QEL_2dVector(1, 0), face2, sub, uv2), c.conti);
        EXPECT_EQ(face2, 1u);
        EXPECT_EQ(sub, NONE);
        // Compared in 3D because the parameters depend on the neighbour: the point is (0.3, 0) on
        // the wall but (0, 0.3) on the coplanar square.
        EXPECT_NEAR(a->getSurface(1)->getPointAt(uv2[0], uv2[1]).Dist(QEL_3dPoint(1, 0.3, 0)), 0.0, 1e-6);
        // The exact query agrees on the face once the pair has a continuity.
        a->getTopology()->setConti(1);
        size_t exact = 9;
        EXPECT_EQ(a->getNeighbor(0, QEL_2dPoint(1.0, 0.3), QEL_2dVector(1, 0), exact, sub, uv2), 1);
        EXPECT_EQ(exact, 1u);
    }
}

TEST(SurfaceTopologyAdapter, LightNeighborOfAPointThatRoundsOutOfTheBox)
{
    // x = 10 + u on the first square: its right edge may round just below 11, the box's left side.
    QEL_NativeSurfaceTopologyAdapter_ptr a = adapterOver(entities({g(square3d(10, 0)), g(square3d(11, 0))}));
    // The range leaves out both corners, and no k / 99 in it is exact in binary, so the heights
    // exercise rounding too.
    for (int k = 1; k < 99; ++k) {
        size_t face2 = 9, sub = 9;
        QEL_2dPoint uv2;
        EXPECT_EQ(a->getNeighborLight(0, QEL_2dPoint(1.0, k / 99.0), QEL_2dVector(1, 0), face2, sub, uv2), 1);
        EXPECT_EQ(face2, 1u) << k;
    }
}

TEST(SurfaceTopologyAdapter, DefaultsOfTheInterface)
{
    // The squares lie apart, so the box must span both: x from 0 to 4 and y from 0 to 2.
    QEL_NativeSurfaceTopologyAdapter_ptr a = adapterOver(entities({g(square3d(0, 0)), g(square3d(3, 1))}));
    ASSERT_TRUE(a->isValid());
    QEL_BoundingBox3d box;
    ASSERT_TRUE(a->QEL_SurfaceTopologyAdapter::getBoundingBox(box));
    EXPECT_EQ(box.getMinCorner(), QEL_3dPoint(0, 0, 0));
    EXPECT_EQ(box.getMaxCorner(), QEL_3dPoint(4, 2, 0));
    // Comparing pointers demands the very same object, not an equal copy. Index 2 below is one
    // past the last face and must give null.
    EXPECT_EQ(a->QEL_SurfaceTopologyAdapter::getSurface(1).DataPtr(), a->getFaceEntity(1).DataPtr());
    EXPECT_TRUE(a->QEL_SurfaceTopologyAdapter::getSurface(2).IsNull());
    // The shared topology moves with the adapter.
    const QEL_Transformation3d shift(QEL_3dVector(0, 0, 2));
    ASSERT_TRUE(a->transform(shift));
    EXPECT_EQ(a->getTopology()->getSurface(0)->getPointAt(0, 0), QEL_3dPoint(0, 0, 2));
}
