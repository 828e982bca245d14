/*
 * Checks a surface that carries an original surface onto a mesh, by nearest point, along a fixed
 * direction or along the original's normal, and continues it past the mesh border on planes. The
 * mesh is a flat unit grid in z = 0, so expected points come from short formulas. Most of the
 * checks run while a guard object keeps closed-form searches installed in program-wide function
 * pointers. The surface keeps locations found at a grid of nodes and searches again between them,
 * so node data and evaluation are compared with each other, also after edits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "DerivedSurfaceFixtures.h"
#include "SurfaceOverMeshStandIns.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfaces/SurfaceOverMesh.h"

using namespace qel_test;
using surface_over_test::GridMesh;
using surface_over_test::MeshInstalled;

namespace {

const double CLOSE = 1e-12;

// A bilinear patch over [0, 1]^2 with the four corners.
QEL_Surface3d_ptr quad(QEL_3dPoint const& p00, QEL_3dPoint const& p10, QEL_3dPoint const& p11, QEL_3dPoint const& p01)
{
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(p00, p10, p11, p01, QEL_Interval(0, 1), QEL_Interval(0, 1)));
    return s;
}

// A waved bicubic sheet over [0, 1]^2 with x in [x0, x1], y in [0.2, 0.8] about height z.
QEL_Surface3d_ptr sheet(double x0, double x1, double z)
{
    const std::size_t n = 5;
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, n, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(3, n, QEL_Interval(0, 1), true), false));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            const double a = double(i) / (n - 1), b = double(j) / (n - 1);
            // The wave adds at most 0.05 to a control point's height, and the sheet lies within
            // the hull of its control points: one about z = 0.3 stays between 0.25 and 0.35. It
            // therefore never touches the mesh plane.
            s->setControlPoint(i, j, QEL_3dPoint(x0 + (x1 - x0) * a, 0.2 + 0.6 * b, z + 0.05 * std::sin(3 * a + b)));
        }
    return QEL_Surface3d_ptr(s);
}

QEL_MeshAdapter_ptr unitGrid()
{
    QEL_MeshAdapter_ptr m;
    // Ten cells of 0.1 per direction cover the unit square, so x = 1 is the border that the wider
    // sheets cross.
    m.Create(new GridMesh(10, 10, 0.1));
    return m;
}

// The direction picks the projection: unset takes the nearest mesh point, zero follows the
// original's normal, another vector is a fixed direction. The default mesh is built anew for each
// call, so surfaces made this way do not share one.
QEL_SurfaceOverMesh_ptr over(QEL_Surface3d_ptr const& original, QEL_3dVector const& direction, bool extension,
                             bool boundaryPlanes, QEL_MeshAdapter_ptr const& mesh = unitGrid())
{
    QEL_SurfaceOverMesh_ptr s;
    s.Create(new QEL_SurfaceOverMesh(original, mesh, extension, direction, 10.0, false, boundaryPlanes));
    return s;
}

// Triple 0 is the point, 1 the partial in u, 2 the partial in v, and the higher orders follow.
QEL_3dVector partial(std::vector<double> const& e, std::size_t t)
{
    return QEL_3dVector(e[3 * t], e[3 * t + 1], e[3 * t + 2]);
}

// First partials against central differences of the surface's own points, higher ones zero.
void expectPiecewisePlanarPartials(QEL_Surface3d const& s, double u, double v)
{
    // The samples must lie at least this step inside the domain, because evaluation outside it
    // fails.
    const double h = 1e-5;
    const std::vector<double> e = evaluated(s, u, v, 3);
    expectVectorNear(partial(e, 1), (s.getPointAt(u + h, v) - s.getPointAt(u - h, v)) / (2 * h), 1e-6);
    expectVectorNear(partial(e, 2), (s.getPointAt(u, v + h) - s.getPointAt(u, v - h)) / (2 * h), 1e-6);
    // Three triples, nine numbers, hold the point and the first partials. From index 9 on come
    // orders two and three, which the surface reports as exact zeros.
    for (std::size_t k = 9; k < e.size(); ++k)
        EXPECT_EQ(e[k], 0.0) << k;
}

} // namespace

TEST(SurfaceOverMesh, DefaultsAndFailures)
{
    const QEL_SurfaceOverMesh none;
    EXPECT_TRUE(none.getBoundaryPlaneUsage());
    EXPECT_FALSE(none.getExtensionPermission());
    EXPECT_FALSE(none.isValid());
    EXPECT_FALSE(none.isParallelProjection());
    EXPECT_EQ(none.getMaxDistance(), 0.001);
    // Values the call would not produce by itself, so the checks below can tell that a failing
    // query leaves its outputs alone.
    QEL_3dPoint p(7, 7, 7);
    bool onMesh = true;
    std::size_t loop = 5;
    EXPECT_FALSE(none.getMeshParameterAt(0.5, 0.5, p, onMesh, loop).isValid());
    EXPECT_EQ(p, QEL_3dPoint(7, 7, 7));
    EXPECT_EQ(loop, 5u);
    // With the mesh searches of the distance and intersection utilities both projections prepare
    // and drop the sheet onto the mesh.
    for (const QEL_3dVector& direction : {QEL_3dVector::Unset, QEL_3dVector(0, 0, 1)}) {
        // The mesh is flat and level, so the nearest point and the hit along z are both straight
        // below the sheet point. One set of expectations serves both projections.
        const QEL_Surface3d_ptr original = sheet(0.2, 0.8, 0.3);
        const QEL_SurfaceOverMesh_ptr real = over(original, direction, direction != QEL_3dVector::Unset, true);
        ASSERT_TRUE(real->isValid());
        const QEL_3dPoint above = original->getPointAt(0.4, 0.6), below = real->getPointAt(0.4, 0.6);
        EXPECT_NEAR(below.z, 0.0, 1e-9);
        EXPECT_NEAR(below.x, above.x, 1e-6);
        EXPECT_NEAR(below.y, above.y, 1e-6);
    }
    // From here to the end of the test the closed-form searches are in force; the loop above had
    // to run before, with the default ones.
    const MeshInstalled standIns;
    // Either input missing, the original or the mesh, makes the surface invalid.
    EXPECT_FALSE(over(QEL_Surface3d_ptr(), QEL_3dVector::Unset, false, true)->isValid());
    EXPECT_FALSE(over(sheet(0.2, 0.8, 0.3), QEL_3dVector::Unset, false, true, QEL_MeshAdapter_ptr())->isValid());
    // Beyond the mesh without extension permission.
    EXPECT_FALSE(over(sheet(0.5, 1.5, 0.3), QEL_3dVector::Unset, false, true)->isValid());
}

TEST(SurfaceOverMesh, NormalProjectionOntoTheMeshAndBeyond)
{
    const MeshInstalled standIns;
    // Reaches from x = 0.5 to 1.5, so about half of it has no mesh below.
    const QEL_Surface3d_ptr original = sheet(0.5, 1.5, 0.3);
    for (bool planes : {true, false}) {
        const QEL_SurfaceOverMesh_ptr s = over(original, QEL_3dVector::Unset, true, planes);
        ASSERT_TRUE(s->isValid()) << planes;
        // Both continuation planes are z = 0: the face plane and the border's regression plane.
        for (double u : {0.1, 0.37, 0.62, 0.95})
            for (double v : {0.15, 0.47, 0.81}) {
                const QEL_3dPoint p = original->getPointAt(u, v);
                // x and y are kept on either side of the border, since the continuation plane
                // coincides with the mesh plane.
                expectNear(s->getPointAt(u, v), QEL_3dPoint(p.x, p.y, 0), 1e-12);
                expectPiecewisePlanarPartials(*s, u, v);
            }
        std::size_t offMesh = 0;
        for (std::size_t k = 0; k < s->getNodeOnMesh().size(); ++k)
            offMesh += s->getNodeOnMesh()[k] ? 0 : 1;
        // Makes sure that some nodes really lie beyond the mesh; otherwise the loop above would
        // say nothing about the continuation.
        EXPECT_GT(offMesh, 0u);
        if (!planes) {
            ASSERT_EQ(s->getBoundaryLoops().size(), 1u);
            // The border of 10 x 10 cells has 4 * 10 vertices in a single loop.
            EXPECT_EQ(s->getBoundaryLoops()[0].size(), 40u);
            const QEL_3dVector n = s->getBoundaryPlaneNormals()[0];
            // The absolute value, because a fitted plane may have its normal up or down.
            EXPECT_NEAR(std::fabs(n.z), 1.0, 1e-12);
            // The last row is the sheet's edge at x = 1.5, beyond the mesh, so its nodes must
            // refer to a boundary loop, and 0 is the only one.
            const std::size_t last = s->getNodeBoundaryIndex().rowCount() - 1;
            EXPECT_EQ(s->getNodeBoundaryIndex()(last, 3), 0u);
        }
    }
}

TEST(SurfaceOverMesh, ParallelProjectionPastTheBorderFollowsTheChosenPlane)
{
    const MeshInstalled standIns;
    // Deliberately not of unit length: the formulas below have to divide by its components or
    // compare with zero.
    const QEL_3dVector w(1, 0, 1);
    // At height 0.5 the lines along w meet z = 0 at x - 0.5: beyond x = 1 for x > 1.5.
    const QEL_Surface3d_ptr original = sheet(0.8, 1.9, 0.5);
    // The same projection twice, differing in the boundary plane setting alone.
    const QEL_SurfaceOverMesh_ptr on = over(original, w, true, true), off = over(original, w, true, false);
    ASSERT_TRUE(on->isValid());
    ASSERT_TRUE(off->isValid());
    bool beyond = false;
    for (double u : {0.05, 0.3, 0.55, 0.8, 0.97})
        for (double v : {0.2, 0.6}) {
            const QEL_3dPoint S = original->getPointAt(u, v);
            // Goes back along w until z = 0. S = (1.7, 0.5, 0.5) gives (1.2, 0.5, 0), which is 0.2
            // past the border.
            const QEL_3dPoint hit = S - (S.z / w.z) * w;
            // With boundary planes: on z = 0, on the line through S along w.
            expectNear(on->getPointAt(u, v), hit, 1e-12);
            expectPiecewisePlanarPartials(*on, u, v);
            QEL_3dPoint q;
            bool onMesh = false;
            std::size_t loop = 99;
            // For a point beyond the mesh, q receives the border point to which the continuation
            // plane is attached.
            const QEL_MeshAdapterParameter at = off->getMeshParameterAt(u, v, q, onMesh, loop);
            ASSERT_TRUE(at.isValid());
            const QEL_3dPoint p = off->getPointAt(u, v);
            // Over the mesh the setting makes no difference, so the plain hit is expected and the
            // rest is skipped.
            if (onMesh) {
                expectNear(p, hit, 1e-12);
                continue;
            }
            beyond = true;
            // Without: on the plane through the border point normal to w, on the line along w.
            EXPECT_NEAR(q.x, 1.0, 1e-12);
            // For S = (1.7, 0.5, 0.5) the border point is q = (1, 0.5, 0). Moving S by s w so that
            // p - q is normal to w gives s = (-0.7 - 0.5) / 2 = -0.6 and p = (1.1, 0.5, -0.1),
            // below the mesh plane, where the other setting gives (1.2, 0.5, 0).
            EXPECT_NEAR((p - q) * w, 0.0, 1e-12);
            // A zero cross product means that p differs from S by a multiple of w.
            EXPECT_NEAR(CrossProduct(p - S, w).Length(), 0.0, 1e-12);
            const std::vector<double> e = evaluated(*off, u, v, 1);
            // The point moves within a plane normal to w, so neither partial has a part along w.
            EXPECT_NEAR(partial(e, 1) * w, 0.0, 1e-12);
            EXPECT_NEAR(partial(e, 2) * w, 0.0, 1e-12);
            expectPiecewisePlanarPartials(*off, u, v);
        }
    // Without this the test could pass with all samples over the mesh, each leaving at the
    // continue above.
    EXPECT_TRUE(beyond);
}

TEST(SurfaceOverMesh, NodesAndTheNearestNodeLookup)
{
    const MeshInstalled standIns;
    const QEL_SurfaceOverMesh_ptr s = over(sheet(0.2, 0.8, 0.3), QEL_3dVector(0, 0, 1), false, true);
    ASSERT_TRUE(s->isValid());
    // References into the surface, to be used while its grid is unchanged.
    QEL_ListOfDouble const& u = s->getGridParameters(QEL_PARAM_U);
    QEL_ListOfDouble const& v = s->getGridParameters(QEL_PARAM_V);
    QEL_3dPoint p;
    bool onMesh = false;
    std::size_t loop = 99;
    // Exactly at a node the stored location, point, flag and loop index come back, which is why
    // they are compared without a tolerance.
    const QEL_MeshAdapterParameter at = s->getMeshParameterAt(u[4], v[6], p, onMesh, loop);
    EXPECT_TRUE(at == s->getMeshParameters()(4, 6));
    EXPECT_EQ(p, s->getGridPoints()(4, 6));
    EXPECT_TRUE(onMesh);
    EXPECT_EQ(loop, s->getNodeBoundaryIndex()(4, 6));
    // Exactly half way between two rows: the lower one.
    EXPECT_TRUE(s->getAuxMeshParameter(0.5 * (u[4] + u[5]), v[6], p, onMesh) == s->getMeshParameters()(4, 6));
    // Six tenths of the way from row 4 to row 5, so row 5 is the nearer one.
    EXPECT_TRUE(s->getAuxMeshParameter(0.4 * u[4] + 0.6 * u[5], v[6], p, onMesh) == s->getMeshParameters()(5, 6));
    // Outside the domain: no location, nothing written; evaluation fails.
    p = QEL_3dPoint(7, 7, 7);
    EXPECT_FALSE(s->getMeshParameterAt(1.5, 0.5, p, onMesh, loop).isValid());
    EXPECT_EQ(p, QEL_3dPoint(7, 7, 7));
    // Order 3 in two parameters has 1 + 2 + 3 + 4 = 10 vectors, 30 numbers. The value 7 shows
    // whether the failing call wrote anything.
    std::vector<double> out(30, 7.0);
    EXPECT_FALSE(s->evaluate3d(1.5, 0.5, out.data(), 3, BELOW, BELOW));
    EXPECT_EQ(out[0], 7.0);
    // Neither a transformation nor a NURBS form is offered by this surface, even when it is valid.
    EXPECT_FALSE(s->transform(QEL_Transformation3d(QEL_3dVector(1, 0, 0))));
    QEL_NurbsSurface3d_ptr nurbs;
    EXPECT_FALSE(s->createNurbsSurface(nurbs));
    // The iso curve is the original's iso curve carried onto the mesh: the surface's own points.
    QEL_Curve3d_ptr iso;
    // Fixing u leaves a curve in v, so its parameter t is compared with the surface at (0.5, t).
    ASSERT_TRUE(s->createIsoCurve(QEL_PARAM_U, 0.5, iso));
    EXPECT_TRUE(iso->IsAKindOf("QEL_CurveOverMesh"));
    for (double t : {0.1, 0.45, 0.9})
        EXPECT_LT(iso->getPointAt(t).Dist(s->getPointAt(0.5, t)), 1e-9);
    EXPECT_FALSE(s->createIsoCurve(QEL_PARAM_U, 1.5, iso));
}

// Mesh feet that are never found, for as long as it lives.
struct NoMeshFoot {
    static bool none(QEL_3dPoint const&, QEL_MeshAdapter_ptr const&, QEL_MeshAdapterParameter const&,
                     QEL_3dPoint& foot, QEL_MeshAdapterParameter& location, double* distance)
    {
        foot = QEL_3dPoint::Unset;
        location = QEL_MeshAdapterParameter();
        if (distance)
            *distance = QEL_UNSET;
        return false;
    }
    NoMeshFoot() { qel_detail::SurfaceOverServices::meshFoot = &none; }
    // Restores the default search, so a later test does not inherit the failing one.
    ~NoMeshFoot() { qel_detail::SurfaceOverServices::meshFoot = &qel_detail::SurfaceOverServices::defaultMeshFoot; }
    NoMeshFoot(NoMeshFoot const&) = delete;
    NoMeshFoot& operator=(NoMeshFoot const&) = delete;
};

TEST(SurfaceOverMesh, AMissedLocationFailsTheEvaluation)
{
    // Declared outside the block because it has to outlive the guard in it.
    QEL_SurfaceOverMesh_ptr s;
    {
        const MeshInstalled standIns;
        s = over(sheet(0.2, 0.8, 0.3), QEL_3dVector::Unset, false, true);
        // The validity check takes place inside the block, so the node locations are found while
        // the closed-form searches are still installed.
        ASSERT_TRUE(s->isValid());
    }
    // A search that finds no location between the nodes: false, not an overflowed point.
    const NoMeshFoot missing;
    std::vector<double> out(9, 7.0);
    // (0.31, 0.47) is not a node, so a new search is needed, and it now fails.
    EXPECT_FALSE(s->evaluate3d(0.31, 0.47, out.data(), 1, BELOW, BELOW));
    EXPECT_EQ(out[0], 7.0);
    // The plain point query has no return flag and shows the failure as an unset point.
    EXPECT_EQ(s->getPointAt(0.31, 0.47), QEL_3dPoint::Unset);
    // At a node the stored location still answers.
    const double u = s->getGridParameters(QEL_PARAM_U)[2], v = s->getGridParameters(QEL_PARAM_V)[3];
    EXPECT_TRUE(s->evaluate3d(u, v, out.data(), 0, BELOW, BELOW));
    expectNear(QEL_3dPoint(out.data()), s->getGridPoints()(2, 3), CLOSE);
}

TEST(SurfaceOverMesh, EditsCarryEveryNodeMatrix)
{
    const MeshInstalled standIns;
    struct Edit {
        const char* name;
        std::function<bool(QEL_SurfaceOverMesh&)> apply;
        // Takes the parameters of a point before the edit to those of the same point afterwards.
        // Reverting v turns [0, 1] into [-1, 0], and setting its domain to [-1, 1] takes v = 0.4
        // to -0.2; trimming and extending leave parameters as they are.
        std::function<QEL_2dPoint(double, double)> map;
    } const edits[] = {
        {"revert", [](QEL_SurfaceOverMesh& s) { return s.revert(QEL_PARAM_V); },
         [](double u, double v) { return QEL_2dPoint(u, -v); }},
        {"swap", [](QEL_SurfaceOverMesh& s) { return s.swapUV(); },
         [](double u, double v) { return QEL_2dPoint(v, u); }},
        {"domain", [](QEL_SurfaceOverMesh& s) { return s.setDomain(QEL_PARAM_V, QEL_Interval(-1, 1)); },
         [](double u, double v) { return QEL_2dPoint(u, 2 * v - 1); }},
        {"trim", [](QEL_SurfaceOverMesh& s) { return s.trim(QEL_PARAM_U, QEL_Interval(0.1, 0.9)); },
         [](double u, double v) { return QEL_2dPoint(u, v); }},
        {"extend", [](QEL_SurfaceOverMesh& s) { return s.extend(QEL_PARAM_U, QEL_Interval(-0.2, 1.2)); },
         [](double u, double v) { return QEL_2dPoint(u, v); }},
    };
    for (Edit const& e : edits) {
        // A new surface per edit, since edits change it in place. It crosses the border and has
        // boundary planes off, so nodes on and off the mesh and their loop indices are all
        // involved.
        const QEL_SurfaceOverMesh_ptr s = over(sheet(0.5, 1.5, 0.3), QEL_3dVector::Unset, true, false);
        ASSERT_TRUE(s->isValid());
        // The u values stay within the trimmed range [0.1, 0.9] and fall on both sides of the
        // border, which the sheet crosses at u = 0.5.
        const double at[][2] = {{0.3, 0.4}, {0.71, 0.33}, {0.85, 0.79}};
        std::vector<QEL_3dPoint> before;
        for (auto const& uv : at)
            before.push_back(s->getPointAt(uv[0], uv[1]));
        ASSERT_TRUE(e.apply(*s)) << e.name;
        ASSERT_TRUE(s->isValid()) << e.name;
        const std::size_t rows = s->getGridParameters(QEL_PARAM_U).size(), columns = s->getGridParameters(QEL_PARAM_V).size();
        // Every node matrix has one row per u parameter and one column per v parameter. A swap
        // that turned only some of them, or a trim that changed the parameters alone, would break
        // these sizes.
        EXPECT_EQ(s->getMeshParameters().rowCount(), rows) << e.name;
        EXPECT_EQ(s->getNodeOnMesh().columnCount(), columns) << e.name;
        EXPECT_EQ(s->getNodeBoundaryIndex().rowCount(), rows) << e.name;
        EXPECT_EQ(s->getGridPoints().columnCount(), columns) << e.name;
        for (std::size_t k = 0; k < before.size(); ++k) {
            const QEL_2dPoint uv = e.map(at[k][0], at[k][1]);
            // The edits change how the surface is addressed, not where its points lie.
            expectNear(s->getPointAt(uv.x, uv.y), before[k], 1e-12);
        }
        // Equal sizes do not prove that the entries kept their places, so a selection of nodes is
        // compared with evaluation at their parameters.
        for (std::size_t i = 0; i < rows; i += 4)
            for (std::size_t j = 0; j < columns; j += 3)
                expectNear(s->getGridPoints()(i, j),
                           s->getPointAt(s->getGridParameters(QEL_PARAM_U)[i], s->getGridParameters(QEL_PARAM_V)[j]),
                           1e-12);
    }
}

TEST(SurfaceOverMesh, CopiesAndOffsetMode)
{
    const MeshInstalled standIns;
    const QEL_Surface3d_ptr original = quad(QEL_3dPoint(0.2, 0.2, 0.4), QEL_3dPoint(0.8, 0.2, 0.5),
                                            QEL_3dPoint(0.8, 0.8, 0.6), QEL_3dPoint(0.2, 0.8, 0.5));
    // A zero vector, in contrast to an unset one, selects the projection along the original's
    // normal.
    const QEL_SurfaceOverMesh_ptr s = over(original, QEL_3dVector::Zero, false, true);
    ASSERT_TRUE(s->isValid());
    EXPECT_TRUE(s->isOffset());
    // Along the original's normal down to z = 0.
    const QEL_3dVector n = original->getNormalAt(0.4, 0.3);
    const QEL_3dPoint S = original->getPointAt(0.4, 0.3);
    // The patch is the plane of heights 0.4 + 0.1 u + 0.1 v. At (0.4, 0.3), S = (0.44, 0.38,
    // 0.47), and following the tilted normal down to z = 0 ends near (0.518, 0.458, 0), not
    // straight below S.
    expectNear(s->getPointAt(0.4, 0.3), S - (S.z / n.z) * n, 1e-12);
    expectPiecewisePlanarPartials(*s, 0.4, 0.3);
    QEL_Curve3d_ptr iso;
    ASSERT_TRUE(s->createIsoCurve(QEL_PARAM_U, 0.4, iso));
    // In this mode the iso curve runs on the original surface: it yields S and not the projected
    // point.
    expectNear(iso->getPointAt(0.3), S, 1e-12);
    // The deep clone has a mesh of its own, while the smart one shares the mesh with the source
    // and copies only the original surface.
    const QEL_SurfaceOverMesh_ptr deep(s->clone()), smart(s->cloneSmart());
    EXPECT_NE(deep->getMesh().DataPtr(), s->getMesh().DataPtr());
    EXPECT_EQ(smart->getMesh().DataPtr(), s->getMesh().DataPtr());
    EXPECT_NE(smart->getOriginalSurface().DataPtr(), s->getOriginalSurface().DataPtr());
    expectNear(deep->getPointAt(0.4, 0.3), s->getPointAt(0.4, 0.3), CLOSE);
    EXPECT_TRUE(s->IsAKindOf("QEL_SurfaceOverMesh"));
}
