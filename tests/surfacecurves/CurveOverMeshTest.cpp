/*
 * Checks a curve made by projecting a base curve onto a mesh, either to the closest point or along
 * a fixed direction, against closed forms on flat, tilted and roof-shaped meshes. Without
 * extension the curve is cut to a stretch where it lies over the mesh; with extension it continues
 * beyond the border in a plane. The projection is kept as a table of samples (parameter, point,
 * mesh location, located flag), which evaluation starts from and edits such as revert, trim and
 * seam shift must keep in step with the base curve.
 */
#include "qel/surfacecurves/CurveOverMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qel/geometry/Geometry3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/detail/DistUtilsAccess.h"
#include "support/ArrayMeshAdapter.h"

namespace {

// The tolerance for comparing a copy with its source.
constexpr double CLOSE = 1e-9;
// The index reported when a location belongs to no boundary.
constexpr std::size_t NO = QEL_CurveOverMesh::NO_BOUNDARY;

// The default domain [0, 1] makes t the fraction of the way from a to b, which the closed forms in
// the tests rely on.
QEL_Curve3d_ptr line(QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_Interval const& domain = QEL_Interval(0, 1))
{
    QEL_Curve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(a, b, domain));
    return c;
}

// The unit square z = 0 as n x n cells, moved by shift; every vertex lifted to z = slope x.
QEL_MeshAdapter_ptr square(std::size_t n = 7, QEL_3dVector const& shift = QEL_3dVector(0, 0, 0),
                           double slope = 0.0)
{
    // Cells of size 1 / n make the grid one unit wide whatever n is, so the border stays at 0 and
    // 1.
    QEL_TestArrayMesh* mesh = QEL_TestArrayMesh::grid(n, n, 1.0 / static_cast<double>(n), true);
    for (std::size_t k = 0; k < mesh->getVertexCount(); ++k) {
        const QEL_3dPoint p = mesh->getVertex(k) + shift;
        // The lift uses x after the shift, so shifted squares lie on the same plane z = slope x.
        mesh->setVertex(k, QEL_3dPoint(p.x, p.y, p.z + slope * p.x));
    }
    QEL_MeshAdapter_ptr m;
    m.Create(mesh);
    return m;
}

// An unset direction selects projection to the closest point, a set one parallel projection. The
// max distance 0.5 is ample for the base curves at height 0.2.
QEL_CurveOverMesh_ptr over(QEL_Curve3d_ptr const& base, QEL_MeshAdapter_ptr const& mesh, bool extension,
                           QEL_3dVector const& direction = QEL_3dVector::Unset, double maxDistance = 0.5,
                           bool boundaryPlanes = true)
{
    QEL_CurveOverMesh_ptr c;
    c.Create(new QEL_CurveOverMesh(base, mesh, extension, direction, maxDistance, false, boundaryPlanes));
    return c;
}

void expectNear(QEL_3dPoint const& a, QEL_3dPoint const& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

QEL_3dVector derivative(QEL_CurveOverMesh const& c, double t)
{
    double out[6];
    // EXPECT is used because gtest's ASSERT macros need a function that returns void. The first
    // three values are the point, so the derivative starts at index 3.
    EXPECT_TRUE(c.evaluate3d(t, out, 1, QEL_LIMIT_FROM_BELOW));
    return QEL_3dVector(out[3], out[4], out[5]);
}

// The flat square seen by a line at height 0.2 running across it from x = -0.5 to x = 1.5.
QEL_Curve3d_ptr across() { return line(QEL_3dPoint(-0.5, 0.5, 0.2), QEL_3dPoint(1.5, 0.5, 0.2)); }

} // namespace

TEST(CurveOverMesh, ALineAcrossTheSquareIsCutWhereItLeavesTheMesh)
{
    // The last direction points down and has length 2: neither the sign nor the length of the
    // direction may change the result.
    const struct {
        QEL_3dVector direction;
    } cases[] = {{QEL_3dVector::Unset}, {QEL_3dVector(0, 0, 1)}, {QEL_3dVector(0, 0, -2)}};
    for (auto const& k : cases) {
        const QEL_CurveOverMesh_ptr c = over(across(), square(), false, k.direction);
        ASSERT_TRUE(c->isValid());
        EXPECT_EQ(c->isParallelProjection(), k.direction != QEL_3dVector::Unset);
        const QEL_Interval d = c->getDomain();
        // The line is x = -0.5 + 2t, so it enters the square at t = 0.25 (x = 0) and leaves it at
        // t = 0.75 (x = 1). The ends come from a search, hence the wider tolerance.
        EXPECT_NEAR(d.getMin(), 0.25, 1e-3);
        EXPECT_NEAR(d.getMax(), 0.75, 1e-3);
        // The first and last samples have to sit exactly on the domain ends, so that each
        // parameter inside has a sample on both sides.
        EXPECT_EQ(c->getSampleParameters().Start(), d.getMin());
        EXPECT_EQ(c->getSampleParameters().End(), d.getMax());
        for (double t : {0.3, 0.41, 0.5, 0.66, 0.74}) {
            expectNear(c->getPointAt(t), QEL_3dPoint(-0.5 + 2 * t, 0.5, 0), 1e-9);
            // On a flat mesh the foot moves just like the base curve, by 2 in x for one unit of t.
            const QEL_3dVector v = derivative(*c, t);
            expectNear(QEL_3dPoint(v.x, v.y, v.z), QEL_3dPoint(2, 0, 0), 1e-9);
        }
        // Twelve values are the point and three derivatives. The filling with 7 shows that the
        // second and third derivatives are written as zeros and not skipped.
        std::vector<double> out(12, 7.0);
        ASSERT_TRUE(c->evaluate3d(0.5, out.data(), 3, QEL_LIMIT_FROM_BELOW));
        for (std::size_t i = 6; i < 12; ++i)
            EXPECT_EQ(out[i], 0.0);
        // The base curve was replaced by a trimmed clone; outside it there is no location.
        EXPECT_FALSE(c->evaluate3d(0.1, out.data(), 0, QEL_LIMIT_FROM_BELOW));
        // At t = 0.9 the base line would be at x = 1.3, off the mesh; without extension the curve
        // ends before that.
        EXPECT_EQ(c->getPointAt(0.9), QEL_3dPoint::Unset);
    }
}

TEST(CurveOverMesh, WithExtensionThePointsBeyondTheBorderLieInTheExtensionPlane)
{
    for (QEL_3dVector const& direction : {QEL_3dVector::Unset, QEL_3dVector(0, 0, 1)})
        for (bool planes : {true, false}) {
            const QEL_Curve3d_ptr base = across();
            const QEL_CurveOverMesh_ptr c = over(base, square(), true, direction, 0.5, planes);
            ASSERT_TRUE(c->isValid());
            // With extension nothing is cut off, so the given base curve is kept as it is, with no
            // trimmed clone.
            EXPECT_EQ(c->getBaseCurve().DataPtr(), base.DataPtr());
            EXPECT_EQ(c->getDomain(), QEL_Interval(0, 1));
            expectNear(c->getPointAt(0), QEL_3dPoint(-0.5, 0.5, 0), 1e-9);
            // The parameters lie on both sides of the borders at t = 0.25 and t = 0.75, and a
            // single formula has to hold for all of them.
            for (double t : {0.0, 0.1, 0.2, 0.5, 0.83, 1.0}) {
                expectNear(c->getPointAt(t), QEL_3dPoint(-0.5 + 2 * t, 0.5, 0), 1e-9);
                const QEL_3dVector v = derivative(*c, t);
                EXPECT_NEAR((v - QEL_3dVector(2, 0, 0)).Length(), 0.0, 1e-9);
            }
            QEL_BoundingBox3d box;
            // The box covers the parts beyond the border as well: x runs from -0.5 to 1.5,
            // although the mesh ends at 0 and 1.
            ASSERT_TRUE(c->getBoundingBox(box));
            expectNear(box.getMinCorner(), QEL_3dPoint(-0.5, 0.5, 0), 1e-9);
            expectNear(box.getMaxCorner(), QEL_3dPoint(1.5, 0.5, 0), 1e-9);
        }
}

TEST(CurveOverMesh, OnATiltedPlaneTheFeetAndTheVelocityAreTheClosedForms)
{
    // z = 0.3 x: unit normal n = (-0.3, 0, 1) / |.|; the foot of C is C - ((C - O) . n) n.
    const QEL_MeshAdapter_ptr mesh = square(8, QEL_3dVector(0, 0, 0), 0.3);
    // The feet of the whole line fall inside the square, so nothing is cut and the domain stays
    // [0, 1].
    const QEL_Curve3d_ptr base = line(QEL_3dPoint(0.2, 0.1, 0.4), QEL_3dPoint(0.7, 0.9, 0.1));
    const QEL_CurveOverMesh_ptr c = over(base, mesh, false);
    ASSERT_TRUE(c->isValid());
    EXPECT_EQ(c->getDomain(), QEL_Interval(0, 1));
    QEL_3dVector n(-0.3, 0, 1);
    n.normalize();
    for (double t : {0.05, 0.37, 0.5, 0.81}) {
        const QEL_3dPoint C = base->getPointAt(t);
        // The plane passes through the origin, so C - O measured along n is the distance to take
        // off. At t = 0.5, C = (0.45, 0.5, 0.25) has the distance 0.115 / |(-0.3, 0, 1)|.
        expectNear(c->getPointAt(t), C - ((C - QEL_3dPoint::Origin) * n) * n, 1e-9);
        // The velocity against a central difference of the points.
        const double h = 1e-5;
        // The factor 0.5 / h is 1 / (2h). The difference uses points alone and so checks the
        // velocity independently of its formula.
        const QEL_3dVector fd = (c->getPointAt(t + h) - c->getPointAt(t - h)) * (0.5 / h);
        EXPECT_NEAR((derivative(*c, t) - fd).Length(), 0.0, 1e-6);
    }
    // Along the z axis the feet are straight below.
    const QEL_CurveOverMesh_ptr down = over(base, mesh, false, QEL_3dVector(0, 0, 1));
    ASSERT_TRUE(down->isValid());
    for (double t : {0.1, 0.6}) {
        const QEL_3dPoint C = base->getPointAt(t);
        // x and y are kept and z comes from the plane, so the height of the base curve has no
        // influence.
        expectNear(down->getPointAt(t), QEL_3dPoint(C.x, C.y, 0.3 * C.x), 1e-9);
        const QEL_3dVector v = derivative(*down, t);
        // The base moves by (0.5, 0.8, -0.3) per unit of t. Its z part drops out, and the foot
        // climbs 0.3 * 0.5 = 0.15.
        EXPECT_NEAR((v - QEL_3dVector(0.5, 0.8, 0.15)).Length(), 0.0, 1e-9);
    }
}

TEST(CurveOverMesh, SampleParametersAnswerWithTheStoredSample)
{
    const QEL_CurveOverMesh_ptr c = over(across(), square(), true);
    ASSERT_TRUE(c->isValid());
    QEL_ListOfDouble const& t = c->getSampleParameters();
    // Even a straight base curve is sampled densely, so there are samples on and off the mesh to
    // choose from.
    ASSERT_GE(t.size(), 30u);
    for (std::size_t i : {std::size_t(0), std::size_t(3), t.size() - 1}) {
        // The outputs start with values that differ from the expected ones, so leaving them
        // unwritten would be noticed.
        QEL_3dPoint p(7, 7, 7);
        bool located = true;
        std::size_t boundary = 5;
        const QEL_MeshAdapterParameter at = c->getMeshParameter(t[i], p, located, boundary);
        // The comparisons are exact: at a sample parameter the stored entry is handed back, and a
        // new projection could differ in the last digits.
        EXPECT_TRUE(at == c->getSampleLocations()[i]);
        EXPECT_EQ(p, c->getSamplePoints()[i]);
        EXPECT_EQ(located, c->getSampleLocatedFlags()[i]);
        EXPECT_EQ(boundary, NO);
    }
    // The first sample is at x = -0.5, outside the square, while the middle one is over it.
    EXPECT_FALSE(c->getSampleLocatedFlags()[0]);
    EXPECT_TRUE(c->getSampleLocatedFlags()[t.size() / 2]);
    // Outside the domain: nothing written.
    QEL_3dPoint p(7, 7, 7);
    bool located = true;
    std::size_t boundary = 5;
    // One parameter beyond the end, one unset and one NaN; the last fails ordinary range
    // comparisons silently and has to be refused as well.
    EXPECT_FALSE(c->getMeshParameter(1.5, p, located, boundary).isValid());
    EXPECT_FALSE(c->getMeshParameter(QEL_UNSET, p, located, boundary).isValid());
    EXPECT_FALSE(c->getMeshParameter(std::nan(""), p, located, boundary).isValid());
    // The outputs still hold their starting values, so callers must look at the returned location
    // before they use them.
    EXPECT_EQ(p, QEL_3dPoint(7, 7, 7));
    EXPECT_TRUE(located);
    EXPECT_EQ(boundary, 5u);
}

TEST(CurveOverMesh, BadInputGivesAnInvalidCurveAndRefusals)
{
    const QEL_MeshAdapter_ptr mesh = square(4);
    QEL_CurveOverMesh_ptr empty;
    empty.Create(new QEL_CurveOverMesh());
    // The curves lack both inputs, lack one of them, lie out of reach of the mesh, or meet it in
    // one point. The last line reaches z = 0 only at its end x = 0, and a single point gives no
    // stretch to keep.
    const QEL_CurveOverMesh_ptr cases[] = {
        empty,
        over(QEL_Curve3d_ptr(), mesh, true),
        over(across(), QEL_MeshAdapter_ptr(), true),
        // Far above the mesh and beyond every max distance.
        over(line(QEL_3dPoint(0.2, 0.2, 5), QEL_3dPoint(0.8, 0.8, 5)), mesh, false),
        over(line(QEL_3dPoint(0.2, 0.2, 5), QEL_3dPoint(0.8, 0.8, 5)), mesh, true),
        // Touching the mesh at a single point only.
        over(line(QEL_3dPoint(-1, 0.5, 0.3), QEL_3dPoint(0, 0.5, 0)), mesh, false, QEL_3dVector::Unset, 0.001),
    };
    for (QEL_CurveOverMesh_ptr const& c : cases) {
        // The dot asks the smart pointer and the arrow asks the curve: the object exists, but it
        // is not a usable curve.
        ASSERT_TRUE(c.IsValid());
        EXPECT_FALSE(c->isValid());
        EXPECT_EQ(c->getPointAt(0.5), QEL_3dPoint::Unset);
        std::vector<double> out(6, 7.0);
        EXPECT_FALSE(c->evaluate3d(0.5, out.data(), 1, QEL_LIMIT_FROM_BELOW));
        EXPECT_EQ(out[0], 7.0);
        QEL_BoundingBox3d box;
        EXPECT_FALSE(c->getBoundingBox(box));
        // An invalid curve reports the default interval, not the domain of the base curve it was
        // given.
        EXPECT_EQ(c->getDomain(), QEL_Interval());
        // Each edit must refuse, since there is no sample table to keep in step with the base
        // curve.
        EXPECT_FALSE(c->trim(QEL_Interval(0.1, 0.2)));
        EXPECT_FALSE(c->extend(QEL_Interval(-1, 2)));
        EXPECT_FALSE(c->revert());
        EXPECT_FALSE(c->setDomain(QEL_Interval(0, 2)));
        EXPECT_FALSE(c->smoothParameterization(false, nullptr, nullptr));
        EXPECT_FALSE(c->shiftSeam(0.5, false, 0.0, 0.0));
        EXPECT_FALSE(c->reduceSeamContinuity(0));
        EXPECT_EQ(c->getSeamContinuity(0.0), -1);
        EXPECT_EQ(c->getContinuityAt(0.5), 2147483646);
    }
    const QEL_CurveOverMesh_ptr good = over(across(), mesh, false);
    ASSERT_TRUE(good->isValid());
    // Transforming is refused on a valid curve too, even for a plain translation.
    EXPECT_FALSE(good->transform(QEL_Transformation3d(QEL_3dVector(1, 0, 0))));
    QEL_NurbsCurve3d_ptr nurbs;
    // There is no NURBS form either, although the result on this flat mesh is a straight line.
    EXPECT_FALSE(good->createNurbsCurve(nurbs));
    EXPECT_TRUE(good->IsAKindOf("QEL_CurveOverMesh"));
    EXPECT_TRUE(good->IsAKindOf("QEL_Curve3d"));
    EXPECT_STREQ(good->IsA(), "QEL_CurveOverMesh");
    // The evaluation fails at NaN and far outside, writing nothing.
    std::vector<double> out(3, 7.0);
    EXPECT_FALSE(good->evaluate3d(std::nan(""), out.data(), 0, QEL_LIMIT_FROM_BELOW));
    // 1e300 is finite, so a test for NaN or infinity alone would let it through; the domain has to
    // be checked.
    EXPECT_FALSE(good->evaluate3d(1e300, out.data(), 0, QEL_LIMIT_FROM_BELOW));
    EXPECT_EQ(out[0], 7.0);
}

// The edits run in sequence on one curve, so each block starts from the domain that the block
// before left behind.
TEST(CurveOverMesh, EditsKeepThePointsOnTheMesh)
{
    const QEL_CurveOverMesh_ptr c = over(across(), square(), true);
    ASSERT_TRUE(c->isValid());
    // The lists are copied by value, because the getters give access to the live table, which the
    // edits below change.
    const QEL_ListOfDouble before = c->getSampleParameters();
    const ListOfQEL_3dPoint points = c->getSamplePoints();

    // Revert twice restores the table; once maps t onto -t.
    ASSERT_TRUE(c->revert());
    const QEL_Interval reverted = c->getDomain();
    EXPECT_EQ(c->getSampleParameters().Start(), reverted.getMin());
    // The reverted domain is [-1, 0], so getMax() - t is -t, where the point formerly at t has to
    // be found.
    for (double t : {0.1, 0.4, 0.9})
        expectNear(c->getPointAt(reverted.getMax() - t), QEL_3dPoint(-0.5 + 2 * t, 0.5, 0), 1e-9);
    ASSERT_TRUE(c->revert());
    EXPECT_EQ(c->getSampleParameters().size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        // Parameters are negated and may pick up rounding, but the points are compared exactly:
        // reverting reorders them and does not project again.
        EXPECT_NEAR(c->getSampleParameters()[i], before[i], 1e-15);
        EXPECT_EQ(c->getSamplePoints()[i], points[i]);
    }

    // setDomain is affine.
    ASSERT_TRUE(c->setDomain(QEL_Interval(2, 4)));
    // The domain grows to twice its length and starts at 2, so the old t = 0.3 is now 2.6.
    for (double t : {0.0, 0.3, 1.0})
        expectNear(c->getPointAt(2 + 2 * t), QEL_3dPoint(-0.5 + 2 * t, 0.5, 0), 1e-9);
    // Back to [0, 1], so that the trims below can use x = -0.5 + 2t again.
    ASSERT_TRUE(c->setDomain(QEL_Interval(0, 1)));

    // Trim between samples inserts end samples; at sample parameters it inserts none.
    ASSERT_TRUE(c->trim(QEL_Interval(0.123, 0.8)));
    EXPECT_EQ(c->getDomain(), QEL_Interval(0.123, 0.8));
    // The trimmed table has to end exactly at the new domain ends, even where no sample was there
    // before.
    EXPECT_EQ(c->getSampleParameters().Start(), 0.123);
    EXPECT_EQ(c->getSampleParameters().End(), 0.8);
    for (double t : {0.123, 0.2, 0.5, 0.8})
        expectNear(c->getPointAt(t), QEL_3dPoint(-0.5 + 2 * t, 0.5, 0), 1e-9);
    const QEL_ListOfDouble kept = c->getSampleParameters();
    // Trimming to the second and the second last sample drops just the two outer ones, so the
    // count falls by two.
    ASSERT_TRUE(c->trim(QEL_Interval(kept[1], kept[kept.size() - 2])));
    EXPECT_EQ(c->getSampleParameters().size(), kept.size() - 2);

    // Extension prepares again over the longer base curve.
    ASSERT_TRUE(c->extend(QEL_Interval(0, 1)));
    EXPECT_EQ(c->getDomain(), QEL_Interval(0, 1));
    // t = 0.05 had been trimmed away, so this point comes from samples made by the extension.
    expectNear(c->getPointAt(0.05), QEL_3dPoint(-0.4, 0.5, 0), 1e-9);

    // A trim the base curve refuses changes nothing.
    const QEL_ListOfDouble now = c->getSampleParameters();
    // [3, 4] does not meet the domain [0, 1]. The base curve has to be asked before the table is
    // touched, or a refusal would leave the two out of step.
    EXPECT_FALSE(c->trim(QEL_Interval(3, 4)));
    EXPECT_TRUE(c->getSampleParameters() == now);
}

TEST(CurveOverMesh, CopiesShareOrCloneTheMesh)
{
    const QEL_CurveOverMesh_ptr c = over(across(), square(), false);
    ASSERT_TRUE(c->isValid());
    // clone() copies the mesh as well, while cloneSmart() shares it and saves the memory of a
    // large mesh.
    const QEL_CurveOverMesh_ptr deep(c->clone()), smart(c->cloneSmart());
    ASSERT_TRUE(deep->isValid());
    ASSERT_TRUE(smart->isValid());
    EXPECT_NE(deep->getMesh().DataPtr(), c->getMesh().DataPtr());
    EXPECT_EQ(smart->getMesh().DataPtr(), c->getMesh().DataPtr());
    // The base curve is cloned even in a smart clone, because trimming or reverting one curve must
    // not change the other.
    EXPECT_NE(smart->getBaseCurve().DataPtr(), c->getBaseCurve().DataPtr());
    QEL_CurveOverMesh assigned;
    assigned = *c;
    // Assignment behaves like clone() and takes its own mesh.
    EXPECT_NE(assigned.getMesh().DataPtr(), c->getMesh().DataPtr());
    for (double t : {0.3, 0.6}) {
        expectNear(deep->getPointAt(t), c->getPointAt(t), CLOSE);
        expectNear(assigned.getPointAt(t), c->getPointAt(t), CLOSE);
    }
}

TEST(CurveOverMesh, GetCurvesCutsACurveIntoPiecesOverAbuttingMeshes)
{
    // The line is x = -0.5 + 3t, over the first square for t from 1/6 to 1/2 and over the second
    // from 1/2 to 5/6.
    const QEL_Curve3d_ptr curve = line(QEL_3dPoint(-0.5, 0.5, 0.2), QEL_3dPoint(2.5, 0.5, 0.2));
    ListOfQEL_Geometry3d_ptr base;
    // The list starts with a curve and a null pointer, neither of them a mesh; both have to be
    // skipped without ending the search.
    base.Append(QEL_Geometry3d_ptr(curve->clone()));
    base.Append(QEL_Geometry3d_ptr());
    base.Append(QEL_Geometry3d_ptr(square(5)));
    base.Append(QEL_Geometry3d_ptr(square(5, QEL_3dVector(1, 0, 0))));
    for (QEL_3dVector const& direction : {QEL_3dVector::Unset, QEL_3dVector(0, 0, 1)}) {
        const ListOfQEL_CurveOverMesh_ptr pieces =
            QEL_CurveOverMesh::getCurves(curve, base, false, direction, 0.5, false, true);
        ASSERT_EQ(pieces.size(), 2u);
        EXPECT_NEAR(pieces[0]->getDomain().getMin(), 1.0 / 6, 1e-3);
        EXPECT_NEAR(pieces[0]->getDomain().getMax(), 0.5, 1e-3);
        EXPECT_NEAR(pieces[1]->getDomain().getMin(), 0.5, 1e-3);
        EXPECT_NEAR(pieces[1]->getDomain().getMax(), 5.0 / 6, 1e-3);
        for (std::size_t k = 0; k < 2; ++k) {
            // The two skipped entries shift the meshes, so piece k belongs to entry k + 2. The
            // pieces point to the given meshes and not to copies.
            EXPECT_EQ(pieces[k]->getMesh().DataPtr(), base[k + 2].DataPtr());
            const double t = pieces[k]->getDomain().getMid();
            expectNear(pieces[k]->getPointAt(t), QEL_3dPoint(-0.5 + 3 * t, 0.5, 0), 1e-9);
        }
    }
    // The pieces trim clones; the curve passed in keeps its full domain.
    EXPECT_EQ(curve->getDomain(), QEL_Interval(0, 1));
    // A null curve or an empty list gives an empty result, so callers can loop over it with no
    // special case.
    EXPECT_EQ(QEL_CurveOverMesh::getCurves(QEL_Curve3d_ptr(), base, false, QEL_3dVector::Unset, 0.5, false, true).size(),
              0u);
    EXPECT_EQ(QEL_CurveOverMesh::getCurves(curve, ListOfQEL_Geometry3d_ptr(), false, QEL_3dVector::Unset, 0.5, false,
                                           true)
                  .size(),
              0u);
}

TEST(CurveOverMesh, BeyondTheBorderTheBoundaryPlaneOrTheTangentPlaneHoldsThePoint)
{
    // A roof z = 0.3 |x - 0.5|: its border loop has the regression plane z = const, while the
    // tangent plane at the border x = 0 has the normal (0.3, 0, 1). C lies beyond that border and
    // its foot is the border point P = (0, 0.5, 0.15).
    const QEL_3dPoint C(-0.3, 0.5, 0.4), P(0, 0.5, 0.15);
    // d = (-0.3, 0, 0.25) leads from the border point to C; each expected point is P plus the part
    // of d that lies in the respective plane.
    const QEL_3dVector d = C - P;
    QEL_3dVector n(0.3, 0, 1);
    n.normalize();
    // With the numbers, d * (0.3, 0, 1) = 0.16, and 0.16 / 1.09 = 0.147 times (0.3, 0, 1) is taken
    // off, which gives about (-0.344, 0.5, 0.253).
    const QEL_3dPoint inTangentPlane = P + d - (d * n) * n;
    // The horizontal plane is laid through the foot P and not through the middle of the border
    // loop, so the height is 0.15.
    const QEL_3dPoint inBoundaryPlane(C.x, C.y, P.z);
    // The rows differ in mesh size and plane flag. The tangent plane is expected with the flag
    // set, and also without it when the border has too many vertices.
    const struct {
        std::size_t n, m;
        bool boundaryPlanes;
        QEL_3dPoint expected;
    } cases[] = {
        {8, 8, true, inTangentPlane},
        {8, 8, false, inBoundaryPlane},
        // 100 x 1 cells: 202 border vertices, too many for a regression plane.
        {100, 1, false, inTangentPlane},
    };
    for (auto const& k : cases) {
        // The cells have size 1 here; dividing by the cell counts below scales the grid to the
        // unit square. Both 8 and 100 are even, so a column of vertices falls on the fold x = 0.5.
        QEL_TestArrayMesh* roof = QEL_TestArrayMesh::grid(k.n, k.m, 1.0, false);
        for (std::size_t v = 0; v < roof->getVertexCount(); ++v) {
            const QEL_3dPoint q = roof->getVertex(v);
            const double x = q.x / static_cast<double>(k.n), y = q.y / static_cast<double>(k.m);
            roof->setVertex(v, QEL_3dPoint(x, y, 0.3 * std::fabs(x - 0.5)));
        }
        QEL_MeshAdapter_ptr mesh;
        mesh.Create(roof);
        // The base line runs 0.8 in x, from -0.5 to 0.3, and C lies 0.2 after its start, hence t =
        // 0.25.
        const QEL_Curve3d_ptr base = line(C - QEL_3dVector(0.2, 0, 0), C + QEL_3dVector(0.6, 0, 0));
        const QEL_CurveOverMesh_ptr c = over(base, mesh, true, QEL_3dVector::Unset, 1.0, k.boundaryPlanes);
        ASSERT_TRUE(c->isValid());
        // C is at t = 0.25, between samples: a fresh walk from the nearest sample.
        QEL_3dPoint foot;
        bool located = true;
        // 99 is no boundary of this mesh, so it shows whether the index was written.
        std::size_t boundary = 99;
        ASSERT_TRUE(c->getMeshParameter(0.25, foot, located, boundary).isValid());
        EXPECT_FALSE(located);
        expectNear(foot, P, 1e-9);
        // With the flag set the index is left alone. Otherwise it names border loop 0, even for
        // the long mesh where the tangent plane is used in the end.
        EXPECT_EQ(boundary, k.boundaryPlanes ? std::size_t(99) : std::size_t(0));
        expectNear(c->getPointAt(0.25), k.expected, 1e-9);
    }
}

TEST(CurveOverMesh, OnlyTheFirstStretchOverTheMeshIsKept)
{
    // Two unit squares side by side with a gap: [0, 1] x [0, 1] and [2, 3] x [0, 1].
    std::vector<QEL_3dPoint> vertices;
    std::vector<QEL_MeshAdapter::MeshFace> faces;
    for (double x0 : {0.0, 2.0}) {
        const QEL_TestArrayMesh* part = QEL_TestArrayMesh::grid(5, 5, 0.2, true);
        // Face indices count from the start of their own part, so they are raised by the number of
        // vertices already collected.
        const std::size_t offset = vertices.size();
        for (std::size_t v = 0; v < part->getVertexCount(); ++v)
            vertices.push_back(part->getVertex(v) + QEL_3dVector(x0, 0, 0));
        for (std::size_t f = 0; f < part->getFaceCount(); ++f) {
            const QEL_MeshAdapter::MeshFace face = part->getFace(f);
            faces.emplace_back(face[0] + offset, face[1] + offset, face[2] + offset);
        }
        // The part was needed just for its vertices and faces, which have been copied; no smart
        // pointer holds it, so it is deleted here.
        delete part;
    }
    QEL_MeshAdapter_ptr mesh;
    mesh.Create(new QEL_TestArrayMesh(vertices, faces));
    // x = -0.5 + 4 t: over the first square for t in [0.125, 0.375].
    const QEL_Curve3d_ptr base = line(QEL_3dPoint(-0.5, 0.5, 0.1), QEL_3dPoint(3.5, 0.5, 0.1));
    const QEL_CurveOverMesh_ptr c = over(base, mesh, false);
    ASSERT_TRUE(c->isValid());
    // Cutting works on a clone, so the caller's base curve still has its full domain, as the next
    // check shows.
    EXPECT_NE(c->getBaseCurve().DataPtr(), base.DataPtr());
    EXPECT_EQ(base->getDomain(), QEL_Interval(0, 1));
    EXPECT_NEAR(c->getDomain().getMin(), 0.125, 1e-3);
    EXPECT_NEAR(c->getDomain().getMax(), 0.375, 1e-3);
    // The base curve is trimmed to the same range as the result, so the two can be evaluated at
    // equal parameters.
    EXPECT_EQ(c->getBaseCurve()->getDomain(), c->getDomain());
    // The search ranges of the distance utilities follow the base curve.
    QEL_Interval range;
    qel_detail::DistUtilsAccess::g1Range(QEL_Curve3d_ptr(c), 0.2, range, nullptr);
    // The range is compared with the trimmed base curve; with the given curve's domain, a search
    // could run into parameters that have no point.
    EXPECT_EQ(range, c->getBaseCurve()->getDomain());
    // The march goes on to the second square.
    ListOfQEL_Geometry3d_ptr targets;
    targets.Append(QEL_Geometry3d_ptr(mesh));
    const ListOfQEL_CurveOverMesh_ptr pieces =
        QEL_CurveOverMesh::getCurves(base, targets, false, QEL_3dVector::Unset, 0.5, false, true);
    // One mesh can yield several pieces, where the constructor keeps just the first. The second
    // square, x from 2 to 3, is covered for t from 0.625 to 0.875.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_NEAR(pieces[1]->getDomain().getMin(), 0.625, 1e-3);
    EXPECT_NEAR(pieces[1]->getDomain().getMax(), 0.875, 1e-3);
}

TEST(CurveOverMesh, ASeamShiftRotatesTheSamplesWithoutProjectingAgain)
{
    // A closed square loop at height 0.1 over the mesh, degree 1, clamped, parameter 0..4. The
    // samples at the old seam meet as two of equal parameter.
    ListOfQEL_3dPoint corners;
    // The first corner is repeated at the end, which closes the loop as a clamped curve needs it.
    for (QEL_3dPoint const& p : {QEL_3dPoint(0.2, 0.2, 0.1), QEL_3dPoint(0.8, 0.2, 0.1), QEL_3dPoint(0.8, 0.8, 0.1),
                                 QEL_3dPoint(0.2, 0.8, 0.1), QEL_3dPoint(0.2, 0.2, 0.1)})
        corners.Append(p);
    QEL_Curve3d_ptr loop;
    // Degree 1 with five control points over [0, 4] gives one unit of parameter to each side of
    // the square.
    loop.Create(new QEL_NurbsCurve3d(QEL_KnotVector(1, 5, QEL_Interval(0, 4), true), &corners, nullptr));
    ASSERT_TRUE(loop->isValid());
    const QEL_CurveOverMesh_ptr c = over(loop, square(), false);
    ASSERT_TRUE(c->isValid());
    ASSERT_TRUE(c->isSeamShiftable(1e-9));
    const std::size_t n = c->getSampleParameters().size();
    // 1.5 is the middle of the second side, at (0.8, 0.5), so the new seam falls between two
    // corners.
    ASSERT_TRUE(c->shiftSeam(1.5, false, 0.0, 0.0));
    // An unchanged count fits samples that were rotated into a new order; a fresh projection could
    // choose another number.
    EXPECT_EQ(c->getSampleParameters().size(), n);
    const QEL_Interval d = c->getDomain();
    QEL_ListOfDouble const& t = c->getSampleParameters();
    for (std::size_t i = 0; i < t.size(); ++i) {
        EXPECT_TRUE(d.contains(t[i], 1e-12));
        if (i > 0) {
            // Equal neighbours are allowed, because the samples from the two ends of the old loop
            // now meet inside the table at one parameter.
            EXPECT_LE(t[i - 1], t[i]);
        }
    }
    for (double u : {0.1, 0.37, 0.62, 0.93}) {
        const double at = d.getValueAtBarycentricCoordinate(u);
        const QEL_3dPoint b = c->getBaseCurve()->getPointAt(at);
        // The base curve and the table must have been shifted by the same amount; otherwise the
        // foot would not lie straight below the base point.
        expectNear(c->getPointAt(at), QEL_3dPoint(b.x, b.y, 0), 1e-9);
    }
}
