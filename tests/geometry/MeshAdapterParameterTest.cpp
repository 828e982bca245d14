/*
 * Checks the record that locates a point on a mesh face by face index, four corner weights and a
 * code for the triangle or quad half that the weights refer to. Most tests build locations with
 * the helper below and compare the answers with tables covering the triangle code and the four
 * quad halves. Outputs are usually preset to 7 or 9, which separates a result that was written
 * from one left alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "qel/geometry/MeshAdapterParameter.h"
#include "qel/math/Unset.h"

namespace {

using Param = QEL_MeshAdapterParameter;
// The value is the second largest size_t, not the largest. It marks the absence of a face or
// corner index throughout these tests.
constexpr size_t NONE = static_cast<size_t>(-2);

Param at(double w0, double w1, double w2, double w3, Param::SubTriangleOfQuad code = Param::TRIANGLE,
         size_t face = 4)
{
    const double w[4] = {w0, w1, w2, w3};
    return Param(face, w, code);
}

} // namespace

TEST(MeshAdapterParameter, DefaultAndConstruction)
{
    const Param none;
    EXPECT_EQ(none.getFaceIndex(), NONE);
    EXPECT_EQ(none.getSubTriangleCode(), Param::TRIANGLE);
    EXPECT_FALSE(none.isValid());
    size_t corner = 7;
    EXPECT_FALSE(none.isVertex(corner));
    // A failed query still writes its output: the preset 7 is replaced by the no-index value.
    EXPECT_EQ(corner, NONE);
    double w[4];
    none.fetchBarycentricCoordinates(w);
    for (double x : w)
        EXPECT_EQ(x, QEL_UNSET);

    // A negative weight reads back as 0, so these weights come out as 0.5, 0.5, 0, 0.
    at(0.5, 0.5, -0.1, 0).fetchBarycentricCoordinates(w);
    EXPECT_EQ(w[0], 0.5);
    EXPECT_EQ(w[1], 0.5);
    EXPECT_EQ(w[2], 0.0);
    EXPECT_EQ(w[3], 0.0);

    // Null weights are accepted: the face index is kept, but the location is not valid.
    const Param noWeights(3, nullptr, Param::QUAD_012);
    EXPECT_EQ(noWeights.getFaceIndex(), 3u);
    EXPECT_FALSE(noWeights.isValid());
}

TEST(MeshAdapterParameter, ValidityByWeightSum)
{
    EXPECT_TRUE(at(0.2, 0.3, 0.5, 0).isValid());
    // The sum may miss 1 by a small amount: 1.000009 passes and 1.00002 fails, so the limit lies
    // between 9e-6 and 2e-5. A NaN weight fails too.
    EXPECT_TRUE(at(0.2, 0.3, 0.5 + 9e-6, 0).isValid());
    EXPECT_FALSE(at(0.2, 0.3, 0.5 + 2e-5, 0).isValid());
    EXPECT_FALSE(at(0.2, 0.3, 0.4, 0).isValid());
    EXPECT_FALSE(at(0.2, 0.3, std::nan(""), 0).isValid());
    EXPECT_FALSE(at(0.2, 0.3, 0.5, 0, Param::TRIANGLE, NONE).isValid());
}

TEST(MeshAdapterParameter, EqualityCopyAndCodes)
{
    const Param a = at(0.2, 0.3, 0.5, 0, Param::QUAD_012);
    Param b(a);
    EXPECT_TRUE(a == b);
    b = b;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(a != at(0.2, 0.3, 0.5, 0, Param::QUAD_230));
    EXPECT_TRUE(a != at(0.2, 0.3, 0.5, 0, Param::QUAD_012, 5));
    // Equality compares weights without tolerance, so even 1e-300 in the fourth weight makes a
    // difference.
    EXPECT_TRUE(a != at(0.2, 0.3, 0.5, 1e-300, Param::QUAD_012));
    const Param nan = at(std::nan(""), 0, 0, 0);
    // NaN never equals itself, so the first result needs a check for the same object before the
    // weights are compared. A copy has another address and comes out unequal.
    EXPECT_TRUE(nan == nan);
    EXPECT_FALSE(nan == Param(nan));

    // Opposite halves share the cut: 012 and 230 both contain corners 0 and 2, while 301 and 123
    // both contain 1 and 3. A triangle is its own opposite.
    const struct {
        Param::SubTriangleOfQuad code, opposite;
        size_t corners[3];
    } table[] = {{Param::TRIANGLE, Param::TRIANGLE, {0, 1, 2}},
                 {Param::QUAD_012, Param::QUAD_230, {0, 1, 2}},
                 {Param::QUAD_230, Param::QUAD_012, {2, 3, 0}},
                 {Param::QUAD_301, Param::QUAD_123, {3, 0, 1}},
                 {Param::QUAD_123, Param::QUAD_301, {1, 2, 3}}};
    for (const auto& row : table) {
        const Param p = at(1, 0, 0, 0, row.code);
        EXPECT_EQ(p.getOppositeSubTriangleCode(), row.opposite) << row.code;
        EXPECT_EQ(p.isOnTriangle(), row.code == Param::TRIANGLE);
        EXPECT_EQ(p.isOnQuad(), row.code != Param::TRIANGLE);
        size_t c[3] = {9, 9, 9};
        p.fetchSubTriangleVertexIndices(c);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(c[k], row.corners[k]) << row.code;
    }
    // No half has code 7, so the corner array keeps its 9s and the opposite falls back to the
    // triangle code.
    const Param unknown = at(1, 0, 0, 0, static_cast<Param::SubTriangleOfQuad>(7));
    size_t c[3] = {9, 9, 9};
    unknown.fetchSubTriangleVertexIndices(c);
    EXPECT_EQ(c[0], 9u);
    EXPECT_EQ(unknown.getOppositeSubTriangleCode(), Param::TRIANGLE);
}

TEST(MeshAdapterParameter, VertexAndEdgeClassification)
{
    const Param corner1 = at(0, 1, 0, 0);
    size_t c, a, b;
    ASSERT_TRUE(corner1.isVertex(c));
    EXPECT_EQ(c, 1u);
    ASSERT_TRUE(corner1.isEdgePoint(a, b));
    // On a triangle, corner 3 stands for corner 2, so the pair 1, 3 means edge 1-2. With a quad
    // code the same weights answer 1, 2, as the table below shows.
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 3u);

    // On a triangle (corner 3 repeats corner 2) every zero pattern names a real edge.
    const struct {
        double w[4];
        Param::SubTriangleOfQuad code;
        bool edge;
        size_t a, b;
    } table[] = {
        {{0, 0, 1, 0}, Param::TRIANGLE, true, 2, 3},
        {{0, 0.5, 0.5, 0}, Param::TRIANGLE, true, 1, 2},
        {{0.5, 0, 0.5, 0}, Param::TRIANGLE, true, 2, 0},
        {{0.5, 0.5, 0, 0}, Param::TRIANGLE, true, 0, 1},
        {{0.2, 0.3, 0.5, 0}, Param::TRIANGLE, false, NONE, NONE},
        // Quad halves: real edges.
        {{0, 0, 0.5, 0.5}, Param::QUAD_230, true, 2, 3},
        {{0.5, 0, 0, 0.5}, Param::QUAD_301, true, 3, 0},
        {{0, 0.5, 0.5, 0}, Param::QUAD_123, true, 1, 2},
        {{0.5, 0.5, 0, 0}, Param::QUAD_012, true, 0, 1},
        // The inner diagonals of a quad are no edges.
        {{0, 0.5, 0, 0.5}, Param::QUAD_123, false, NONE, NONE},
        {{0, 0.5, 0, 0.5}, Param::QUAD_301, false, NONE, NONE},
        {{0.5, 0, 0.5, 0}, Param::QUAD_012, false, NONE, NONE},
        {{0.5, 0, 0.5, 0}, Param::QUAD_230, false, NONE, NONE},
        // A quad's corner 1 still answers with an edge through it.
        {{0, 1, 0, 0}, Param::QUAD_012, true, 1, 2},
        {{0.2, 0.3, 0.5, 0}, Param::QUAD_012, false, NONE, NONE},
    };
    for (const auto& row : table) {
        const Param p(0, row.w, row.code);
        // Where no edge is found both outputs must become the no-index value, so they are reset to
        // 9 before every row.
        a = b = 9;
        EXPECT_EQ(p.isEdgePoint(a, b), row.edge) << row.w[0] << " " << row.w[1] << " " << row.w[2] << " " << row.code;
        EXPECT_EQ(a, row.a);
        EXPECT_EQ(b, row.b);
    }
}

TEST(MeshAdapterParameter, DominantCorner)
{
    // Corners 0 and 1 tie at 0.4, and the lower index wins.
    EXPECT_EQ(at(0.4, 0.4, 0.2, 0).getDominantIndex(), 0u);
    EXPECT_EQ(at(0.1, 0.2, 0.7, 0).getDominantIndex(), 2u);
    // A triangle never names corner 3; a quad does.
    EXPECT_EQ(at(0.1, 0.2, 0.3, 0.4).getDominantIndex(), 2u);
    EXPECT_EQ(at(0.1, 0.2, 0.3, 0.4, Param::QUAD_123).getDominantIndex(), 3u);
}

TEST(MeshAdapterParameter, ListAndMatrix)
{
    ListOfQEL_MeshAdapterParameter list;
    list.Append(at(0.2, 0.3, 0.5, 0));
    // Growing the list fills the new entries with default locations, whose face index is the
    // no-index value.
    list.resize(3);
    EXPECT_EQ(list[1].getFaceIndex(), NONE);
    size_t index = 9;
    // The search finds entry 0 because the same literals give bit-identical weights, as exact
    // equality requires.
    EXPECT_TRUE(list.findFirst(at(0.2, 0.3, 0.5, 0), index));
    EXPECT_EQ(index, 0u);
    MatrixOfQEL_MeshAdapterParameter m(2, 3);
    // Matrix cells start as default locations, so even the last cell of the 2 x 3 matrix is
    // invalid until assigned.
    EXPECT_FALSE(m(1, 2).isValid());
    m(1, 2) = list[0];
    EXPECT_TRUE(m(1, 2) == list[0]);
}
