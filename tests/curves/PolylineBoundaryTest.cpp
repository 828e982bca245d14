/*
 * Checks that a mesh hands out its boundary loops as polylines, and that the bounding cuboid of a
 * polyline is the one computed from the same points as a list. The polyline form of the loop query
 * builds on the index form, which is why a mesh whose index form fails is used to test the failure
 * path. Null handles placed in the output list beforehand show whether a call replaces, extends or
 * leaves the list.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "qel/curves/Polyline3d.h"
#include "qel/math/BoundingCuboid.h"
#include "qel/utils/ConstructionUtils.h"
#include "support/ArrayMeshAdapter.h"

namespace {

QEL_TestArrayMesh_ptr adopt(QEL_TestArrayMesh* mesh)
{
    QEL_TestArrayMesh_ptr p;
    p.Create(mesh);
    return p;
}

// A mesh that cannot list its boundary loops.
class LooplessMesh : public QEL_TestArrayMesh {
public:
    using QEL_TestArrayMesh::QEL_TestArrayMesh;
    using QEL_TestArrayMesh::getBoundaries;
    // Overriding one overload hides the others of that name, so the using-declaration above is
    // needed to keep the polyline form callable on this class.
    bool getBoundaries(ListOfQEL_ListOfSizeType&, bool) const override { return false; }
};

// Compares the stored bytes, so even 0.0 and -0.0 count as different. That is stricter than any
// tolerance and demands that both routes do the same arithmetic in the same order.
bool sameBits(QEL_BoundingCuboid const& a, QEL_BoundingCuboid const& b)
{
    if (std::memcmp(&a.Center(), &b.Center(), sizeof(QEL_3dPoint)) != 0)
        return false;
    for (std::size_t k = 0; k < 3; ++k)
        if (std::memcmp(&a.Axis(k), &b.Axis(k), sizeof(QEL_3dVector)) != 0)
            return false;
    return true;
}

} // namespace

TEST(PolylineBoundary, MeshLoopsBecomePolylines)
{
    const QEL_TestArrayMesh_ptr square = adopt(QEL_TestArrayMesh::unitSquareTriangles());
    ListOfQEL_ListOfSizeType loops;
    ASSERT_TRUE(square->getBoundaries(loops, false));
    ASSERT_EQ(loops.size(), 1u);

    ListOfQEL_Polyline3d_ptr polylines;
    // This null entry must be gone after the call, since false as the last argument means replace.
    polylines.Append(QEL_Polyline3d_ptr());
    ASSERT_TRUE(square->getBoundaries(polylines, false));
    ASSERT_EQ(polylines.size(), 1u);
    ASSERT_TRUE(polylines[0].IsValid());
    QEL_Polyline3d const& loop = *polylines[0];
    ASSERT_EQ(loop.getVertexCount(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(loop[i], square->getVertex(loops[0][i])) << i;
    // The loop is left open: four vertices with three unit edges between them, and the first
    // vertex is not repeated to close the square.
    EXPECT_EQ(loop.getLength(), 3.0);

    // With true the new loop is appended to the one already there, giving two; the next call
    // replaces both.
    ASSERT_TRUE(square->getBoundaries(polylines, true));
    EXPECT_EQ(polylines.size(), 2u);
    ASSERT_TRUE(square->getBoundaries(polylines, false));
    EXPECT_EQ(polylines.size(), 1u);

    // A closed mesh has none.
    const QEL_TestArrayMesh_ptr cube = adopt(QEL_TestArrayMesh::cube());
    ASSERT_TRUE(cube->getBoundaries(polylines, false));
    // Having no boundary is a success with an empty list, not a failure.
    EXPECT_EQ(polylines.size(), 0u);

    // Loops that cannot be listed leave the polylines as they were.
    const QEL_TestArrayMesh_ptr loopless =
        adopt(new LooplessMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {LooplessMesh::Face(0, 1, 2)}));
    polylines.Append(QEL_Polyline3d_ptr());
    EXPECT_FALSE(loopless->getBoundaries(polylines, false));
    EXPECT_EQ(polylines.size(), 1u);
}

TEST(PolylineBoundary, PolylineBoxEqualsTheListBox)
{
    ListOfQEL_3dPoint points;
    for (int i = 0; i < 17; ++i) {
        const double t = 0.37 * i;
        points.Append(QEL_3dPoint(3.0 * std::cos(t) + 0.1 * i, std::sin(t), 0.05 * i * i - 2.0));
    }
    const QEL_Polyline3d polyline(points);
    QEL_BoundingCuboid fromList, fromPolyline;
    ASSERT_TRUE(QEL_ConstructionUtils::evalBoundingCuboid(points, fromList, 0.01));
    ASSERT_TRUE(QEL_ConstructionUtils::evalBoundingCuboid(polyline, fromPolyline, 0.01));
    EXPECT_TRUE(sameBits(fromList, fromPolyline));
    // Every vertex inside the box.
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QEL_3dVector d = points[i] - fromPolyline.Center();
        for (std::size_t k = 0; k < 3; ++k) {
            const QEL_3dVector axis = fromPolyline.Axis(k);
            // The length of an axis is the half extent of the box in that direction. The left side
            // is the vertex's distance from the centre measured along the axis, with 1e-12 allowed
            // for rounding.
            EXPECT_LE(std::fabs(d * axis) / axis.Length(), axis.Length() + 1e-12);
        }
    }
    QEL_BoundingCuboid empty;
    // Without points there is no box to fit, so the call reports failure.
    EXPECT_FALSE(QEL_ConstructionUtils::evalBoundingCuboid(QEL_Polyline3d(), empty, 0.01));
}
