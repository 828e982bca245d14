#include "qel/surfacecurves/SurfaceIntersectionCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qel/geometry/Geometry3d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/detail/ParallelProjection.h"
#include "qel/topology/Face.h"
#include "qel/topology/MultiFace.h"
#include "support/ArrayMeshAdapter.h"
#include "support/PointLists.h"
#include "topology/FaceFixtures.h"

namespace {

using qel_detail::ProjectionFace;
using qel_detail::ProjectionTopology;

// The plane z = h with u = x, v = y over [x0, x1] x [0, 1].
QEL_Surface3d_ptr plane(double x0, double x1, double h = 0.0)
{
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(x0, 0, h), QEL_3dPoint(x1, 0, h), QEL_3dPoint(x1, 1, h),
                                    QEL_3dPoint(x0, 1, h), QEL_Interval(x0, x1), QEL_Interval(0, 1)));
    return s;
}

// At z = 1 along y = 0.5 from x = -0.5 to 2.5.
QEL_Curve3d_ptr line()
{
    QEL_Curve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_3dPoint(-0.5, 0.5, 1), QEL_3dPoint(2.5, 0.5, 1), QEL_Interval(0, 1)));
    return c;
}

// The x range a list of pieces covers on the height h; every node lies on the line's shadow
// there and is the swept line's point at its (t, s) on the projecting surface.
struct Cover {
    double x0 = 1e300, x1 = -1e300;
};
Cover expectOnShadow(std::vector<QEL_SurfaceIntersectionCurve_ptr> const& pieces, double h)
{
    Cover c;
    for (auto const& piece : pieces) {
        EXPECT_TRUE(piece->isValid());
        EXPECT_EQ(piece->getSurfaceIndex(), 0);
        ListOfQEL_3dPoint const& p = piece->getNodePoints();
        ListOfQEL_2dPoint const& ts = piece->getNodeSurfaceParameters(1);
        for (std::size_t i = 0; i < p.size(); ++i) {
            EXPECT_NEAR(p[i].y, 0.5, 1e-7);
            EXPECT_NEAR(p[i].z, h, 1e-7);
            // curve(t) + s d with d = (0, 0, 1) about the curve's box centre.
            EXPECT_NEAR(p[i].x, -0.5 + 3 * ts[i].x, 1e-7);
            EXPECT_NEAR(p[i].z, 1 + ts[i].y, 1e-7);
            c.x0 = std::fmin(c.x0, p[i].x);
            c.x1 = std::fmax(c.x1, p[i].x);
        }
    }
    return c;
}

std::vector<QEL_SurfaceIntersectionCurve_ptr> asVector(ListOfQEL_SurfaceIntersectionCurve_ptr const& list)
{
    std::vector<QEL_SurfaceIntersectionCurve_ptr> v;
    for (std::size_t i = 0; i < list.size(); ++i)
        v.push_back(list[i]);
    return v;
}

// Plain surfaces side by side along x; across x = k + 1 the neighbour is the next one at the
// same point with continuity 1.
class Row : public ProjectionTopology {
public:
    std::vector<QEL_Surface3d_ptr> surfaces;
    std::size_t getFaceCount() const override { return surfaces.size(); }
    bool getBoundingBox(std::size_t face, QEL_BoundingBox3d& box) const override
    {
        return face < surfaces.size() && surfaces[face]->getBoundingBox(box);
    }
    std::size_t getSubFaceCount(std::size_t) const override { return 1; }
    bool readSubFace(std::size_t face, std::size_t, bool, bool, ProjectionFace& target) const override
    {
        target = ProjectionFace();
        target.surface = face < surfaces.size() ? surfaces[face] : QEL_Surface3d_ptr();
        return target.surface.IsValid();
    }
    void getNeighbor(std::size_t face, QEL_2dPoint const& uv, QEL_2dVector const& d, bool, Neighbor& n) const override
    {
        n = Neighbor();
        n.face = face;
        const double x = uv.x;
        if (std::fabs(x - (face + 1.0)) < 1e-6 && d.x > 0 && face + 1 < surfaces.size())
            n = Neighbor{face + 1, 0, uv, 1};
        else if (std::fabs(x - face) < 1e-6 && d.x < 0 && face > 0)
            n = Neighbor{face - 1, 0, uv, 1};
    }
};

} // namespace

TEST(ParallelProjection, LooseElementsEachGetTheirShadowInBothSenses)
{
    ListOfQEL_Geometry3d_ptr base;
    base.Append(QEL_Geometry3d_ptr(plane(0, 1)));
    QEL_Geometry3d_ptr mesh;
    mesh.Create(QEL_TestArrayMesh::unitSquareTriangles());
    base.Append(mesh);
    base.Append(QEL_Geometry3d_ptr());
    base.Append(QEL_Geometry3d_ptr(plane(1, 2)));
    // Stacked below the first: it gets the same part of the line.
    base.Append(QEL_Geometry3d_ptr(plane(0, 1, -1)));
    for (QEL_3dVector const& d : {QEL_3dVector(0, 0, 1), QEL_3dVector(0, 0, -2), QEL_3dVector(0.3, 0, 1)}) {
        SCOPED_TRACE(d.x);
        const auto pieces = asVector(QEL_SurfaceIntersectionCurve::getCurves(line(), base, false, false, d));
        std::vector<QEL_SurfaceIntersectionCurve_ptr> top, below;
        for (auto const& p : pieces)
            (p->getNodePoints()[0].z > -0.5 ? top : below).push_back(p);
        if (d.x != 0.0) {
            // Slanted, the shadow moves along x with the height: only the count and the faces' heights.
            EXPECT_FALSE(top.empty());
            EXPECT_FALSE(below.empty());
            continue;
        }
        const Cover t = expectOnShadow(top, 0.0), b = expectOnShadow(below, -1.0);
        // The abutting planes are found as neighbours: their pieces join at x = 1.
        ASSERT_EQ(top.size(), 2u);
        ListOfQEL_3dPoint const &p0 = top[0]->getNodePoints(), &p1 = top[1]->getNodePoints();
        EXPECT_LT(std::fmin(std::fmin(p0.End().Dist(p1.Start()), p0.Start().Dist(p1.End())),
                            std::fmin(p0.Start().Dist(p1.Start()), p0.End().Dist(p1.End()))),
                  1e-3);
        EXPECT_NEAR(t.x0, 0.0, 1e-7);
        EXPECT_NEAR(t.x1, 2.0, 1e-7);
        EXPECT_NEAR(b.x0, 0.0, 1e-7);
        EXPECT_NEAR(b.x1, 1.0, 1e-7);
    }
    for (QEL_3dVector const& d : {QEL_3dVector::Unset, QEL_3dVector(1e-5, 0, 0)})
        EXPECT_EQ(QEL_SurfaceIntersectionCurve::getCurves(line(), base, false, false, d).size(), 0u);
    EXPECT_EQ(QEL_SurfaceIntersectionCurve::getCurves(QEL_Curve3d_ptr(), base, false, false, QEL_3dVector(0, 0, 1))
                  .size(),
              0u);
    // Beside every face's shadow nothing projects.
    EXPECT_EQ(QEL_SurfaceIntersectionCurve::getCurves(line(), base, false, false, QEL_3dVector(0, 1, 0)).size(), 0u);
}

TEST(ParallelProjection, TheLoopsOfAFaceCutItsTrace)
{
    // The face on [0, 1]^2 with a hole over x in [0.4, 0.6].
    QEL_Face_ptr face;
    face.Create(new QEL_Face(plane(0, 1)));
    ASSERT_TRUE(face->addLoop(qel_test::hole(0.4, 0.2, 0.6, 0.8)));
    ASSERT_TRUE(face->isValid());
    // A face set entity of that one face cuts alike.
    QEL_MultiFace_ptr faces;
    faces.Create(new QEL_MultiFace(*face, false));
    ASSERT_TRUE(faces->isValid());
    struct Case {
        bool skipLoops, skipHoles;
        std::vector<std::pair<double, double>> spans;
    } const cases[] = {{false, false, {{0.0, 0.4}, {0.6, 1.0}}}, {false, true, {{0.0, 1.0}}}, {true, false, {{0.0, 1.0}}}};
    for (QEL_Geometry3d_ptr const& element : {QEL_Geometry3d_ptr(face), QEL_Geometry3d_ptr(faces)}) {
        for (Case const& c : cases) {
            SCOPED_TRACE(testing::Message() << element->IsA() << c.skipLoops << c.skipHoles);
            ListOfQEL_Geometry3d_ptr base;
            base.Append(element);
            auto pieces = asVector(
                QEL_SurfaceIntersectionCurve::getCurves(line(), base, c.skipLoops, c.skipHoles, QEL_3dVector(0, 0, 1)));
            ASSERT_EQ(pieces.size(), c.spans.size());
            std::vector<std::pair<double, double>> spans;
            for (auto const& p : pieces) {
                const Cover x = expectOnShadow({p}, 0.0);
                spans.emplace_back(x.x0, x.x1);
            }
            std::sort(spans.begin(), spans.end());
            for (std::size_t k = 0; k < spans.size(); ++k) {
                EXPECT_NEAR(spans[k].first, c.spans[k].first, 1e-6);
                EXPECT_NEAR(spans[k].second, c.spans[k].second, 1e-6);
            }
        }
    }
}

TEST(ParallelProjection, AChainRunsOnAcrossTheNeighbours)
{
    Row row;
    for (double x = 0; x < 3; ++x)
        row.surfaces.push_back(plane(x, x + 1));
    ListOfQEL_SurfaceIntersectionCurve_ptr result;
    qel_detail::projectAlongOntoFaceSet(line(), row, false, false, false, QEL_3dVector(0, 0, 1), result);
    const auto pieces = asVector(result);
    ASSERT_EQ(pieces.size(), 3u);
    const Cover all = expectOnShadow(pieces, 0.0);
    EXPECT_NEAR(all.x0, 0.0, 1e-7);
    EXPECT_NEAR(all.x1, 2.5, 1e-7);
    // One chain: each piece begins where the one before it ends.
    for (std::size_t k = 0; k + 1 < pieces.size(); ++k)
        EXPECT_LT(pieces[k]->getNodePoints().End().Dist(pieces[k + 1]->getNodePoints().Start()), 1e-3);
}

// A closed curve gives one chain that closes on itself: the circle of radius 0.3 about (0.5, 0.5)
// at z = 1 falls onto the plane z = 0 as the circle there.
TEST(ParallelProjection, AClosedCurveGivesAClosedChain)
{
    const double r = 0.3, w = std::sqrt(0.5);
    const double c[9][3] = {{r, 0, 1}, {r, r, w}, {0, r, 1}, {-r, r, w}, {-r, 0, 1},
                            {-r, -r, w}, {0, -r, 1}, {r, -r, w}, {r, 0, 1}};
    ListOfQEL_3dPoint points;
    QEL_ListOfDouble weights;
    for (auto const& q : c) {
        points.Append(QEL_3dPoint(0.5 + q[0], 0.5 + q[1], 1));
        weights.Append(q[2]);
    }
    QEL_Curve3d_ptr circle;
    circle.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, qel_test::doubles({0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1})),
                                       &points, &weights));
    ASSERT_TRUE(circle->isValid());
    ASSERT_TRUE(circle->isClosed(1e-9));
    ListOfQEL_Geometry3d_ptr base;
    base.Append(QEL_Geometry3d_ptr(plane(0, 1)));
    const auto pieces = asVector(QEL_SurfaceIntersectionCurve::getCurves(circle, base, false, false, QEL_3dVector(0, 0, 1)));
    ASSERT_FALSE(pieces.empty());
    for (auto const& piece : pieces) {
        ListOfQEL_3dPoint const& p = piece->getNodePoints();
        for (std::size_t i = 0; i < p.size(); ++i) {
            EXPECT_NEAR(p[i].z, 0.0, 1e-7);
            EXPECT_NEAR(std::hypot(p[i].x - 0.5, p[i].y - 0.5), r, 1e-7);
        }
    }
    EXPECT_LT(pieces.front()->getNodePoints().Start().Dist(pieces.back()->getNodePoints().End()), 1e-3);
    for (std::size_t k = 0; k + 1 < pieces.size(); ++k)
        EXPECT_LT(pieces[k]->getNodePoints().End().Dist(pieces[k + 1]->getNodePoints().Start()), 1e-3);
}
