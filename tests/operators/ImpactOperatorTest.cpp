/*
 * Checks what an impact operator does with its inputs before and around a run: how the setters
 * sort host objects into lists by kind, what is derived from them, and which settings cause a
 * rebind. The tests build small lines, unit patches, faces and meshes with the helpers below, hand
 * them to the operator, then read its inner state through the access class. Object lists, derived
 * lists and rebind lists are all addressed by the position of an object in the list that was set,
 * so the order in a fixture is part of the expectation. Binding needs both geometry and
 * references, so a test that counts rebinds supplies both first, while tests of sorting and
 * topology get by with one list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ImpactOperatorAccess.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/math/Unset.h"
#include "../support/ArrayMeshAdapter.h"
#include "../support/PointLists.h"
#include "../support/TestCurves.h"
#include "../support/TestSurfaces.h"

using Access = qel_detail::ImpactOperatorAccess;

namespace {

// Expected seam value for a parameter direction that an object does not have, such as the second
// direction of a curve or both directions of a vertex. It differs from an open curve or surface,
// which reports a negative value.
constexpr int NO_SEAM = 2147483646;

QEL_Geometry3d_ptr own(QEL_Geometry3d* x) { return qel_test::adopt<QEL_Geometry3d_ptr>(x); }

// A mesh that may not be changed.
QEL_Geometry3d_ptr frozenMesh()
{
    QEL_TestArrayMesh* mesh = QEL_TestArrayMesh::unitSquareTriangles();
    // The flag belongs to the test mesh class, so it is set while the concrete pointer is still at
    // hand; the returned base-class pointer no longer shows it.
    mesh->mutableMesh = false;
    return own(mesh);
}

QEL_Geometry3d_ptr nurbsLine(const QEL_3dPoint& a, const QEL_3dPoint& b)
{
    return own(new QEL_NurbsCurve3d(a, b, QEL_Interval::Unit));
}

// Has the same end points and domain as nurbsLine would give, so where the two are sorted
// differently the class of the object is the reason, not its shape.
QEL_Geometry3d_ptr polyline(const QEL_3dPoint& a, const QEL_3dPoint& b)
{
    return own(new QEL_PolylineCurve3d(a, b, QEL_Interval::Unit));
}

// The bilinear patch (x0 + u w, y0 + v h, 0) over the unit square.
QEL_Surface3d_ptr nurbsPlane(double x0, double y0, double w, double h)
{
    QEL_Surface3d_ptr s;
    // The corners go in around the patch, not row by row. The domain stays 0 to 1 in both
    // directions whatever w and h are, so a patch of 2 by 3 still takes loops in unit coordinates.
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(x0, y0, 0), QEL_3dPoint(x0 + w, y0, 0),
                                    QEL_3dPoint(x0 + w, y0 + h, 0), QEL_3dPoint(x0, y0 + h, 0), QEL_Interval::Unit,
                                    QEL_Interval::Unit));
    return s;
}

// The counter-clockwise rectangle of the parameter plane.
ListOfQEL_Curve2d_ptr rectangle(double u0, double v0, double u1, double v1)
{
    // The first corner is repeated at the end so that segment k can run from c[k] to c[k + 1] and
    // the fourth one closes the loop without a wrapped index.
    const QEL_2dPoint c[5] = {QEL_2dPoint(u0, v0), QEL_2dPoint(u1, v0), QEL_2dPoint(u1, v1), QEL_2dPoint(u0, v1),
                              QEL_2dPoint(u0, v0)};
    ListOfQEL_Curve2d_ptr curves;
    for (int k = 0; k < 4; ++k) {
        QEL_Curve2d_ptr segment;
        segment.Create(new QEL_PolylineCurve2d(c[k], c[k + 1], QEL_Interval::Unit));
        curves.Append(segment);
    }
    return curves;
}

QEL_Face_ptr faceOn(const QEL_Surface3d_ptr& surface, double u0, double v0, double u1, double v1)
{
    QEL_Face_ptr f;
    f.Create(new QEL_Face(surface));
    // The loop is given in surface parameters, not in space: on a patch that starts at x = 2, the
    // rectangle 0 to 1 still covers the whole patch. EXPECT is used because a fatal ASSERT cannot
    // stand in a function that returns a value, so a failed loop is reported and the face is
    // returned all the same.
    EXPECT_TRUE(f->setOuterLoop(rectangle(u0, v0, u1, v1), false));
    return f;
}

QEL_Geometry3d_ptr vertex(double x) { return own(new QEL_Vertex3d(QEL_3dPoint(x, 0, 0))); }

// An object of a kind the operator does not handle.
QEL_Geometry3d_ptr unknownKind() { return own(new QEL_SurfaceTopology()); }

QEL_Geometry3d_ptr nonNurbsSurface() { return own(new qel_test::TestSurface()); }

ListOfQEL_Geometry3d_ptr listOf(std::vector<QEL_Geometry3d_ptr> const& objects)
{
    return qel_test::listOf<ListOfQEL_Geometry3d_ptr>(objects);
}

QEL_ListOfSizeType indices(std::vector<size_t> const& values) { return qel_test::listOf<QEL_ListOfSizeType>(values); }

// An operator bound to one reference vertex with the given geometry.
void bind(QEL_ImpactOperator& op, const ListOfQEL_Geometry3d_ptr& geometry)
{
    op.setGeometryObjects(geometry);
    // The reference has no role beyond making the second list non-empty, which is what completes
    // the binding. A failed ASSERT below leaves this helper but not the calling test.
    op.setReferenceObjects(listOf({vertex(9)}));
    ASSERT_TRUE(op.isInitialized());
}

} // namespace

TEST(ImpactOperator, ReportsMissingObjectsAndBindsOnlyWithBothLists)
{
    QEL_ImpactOperator op;
    EXPECT_FALSE(op.isInitialized());
    EXPECT_EQ(op.getGeometryObjectCount(), 0u);
    EXPECT_EQ(op.getReferenceObjectCount(), 0u);
    EXPECT_FALSE(op.run());
    // A list of one entry, the code 2. The next steps show that 2 stands for missing references
    // and 3 for missing geometry; with both lists empty the references are reported.
    EXPECT_EQ(op.getProgressInfo(), QEL_ListOfInt(1, 2));
    EXPECT_FALSE(op.project());
    EXPECT_EQ(op.getProgressInfo(), QEL_ListOfInt(1, 2));

    // Geometry first: stored, nothing bound, still code 2.
    const ListOfQEL_Geometry3d_ptr geometry = listOf({nurbsLine(QEL_3dPoint(0, 0, 1), QEL_3dPoint(1, 0, 1))});
    op.setGeometryObjects(geometry);
    EXPECT_FALSE(op.isInitialized());
    // Setting one list alone must not count as a rebind. The counter moves when the second list
    // arrives and completes the pair.
    EXPECT_EQ(Access::rebindCount(op), 0u);
    EXPECT_FALSE(op.run());
    EXPECT_EQ(op.getProgressInfo(), QEL_ListOfInt(1, 2));

    op.setReferenceObjects(listOf({vertex(0)}));
    EXPECT_TRUE(op.isInitialized());
    EXPECT_EQ(Access::rebindCount(op), 1u);
    // An empty index list means the whole geometry was rebound, not that nothing was. Later tests
    // rely on this too, so read it together with the counter.
    EXPECT_EQ(Access::lastRebind(op).size(), 0u) << "everything is rebound";
    ListOfQEL_Geometry3d_ptr out;
    op.getGeometryObjects(out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].DataPtr(), geometry[0].DataPtr()) << "the host's object, not a copy";

    // Setting an empty list takes the binding back: the point references are emptied and a run
    // fails with the same code as before any reference was set.
    op.setReferenceObjects(ListOfQEL_Geometry3d_ptr());
    EXPECT_FALSE(op.isInitialized());
    EXPECT_EQ(Access::pointReference(op).size(), 0u);
    EXPECT_FALSE(op.run());
    EXPECT_EQ(op.getProgressInfo(), QEL_ListOfInt(1, 2));

    QEL_ImpactOperator referencesOnly;
    referencesOnly.setReferenceObjects(listOf({vertex(0)}));
    EXPECT_FALSE(referencesOnly.run());
    EXPECT_EQ(referencesOnly.getProgressInfo(), QEL_ListOfInt(1, 3));
    EXPECT_FALSE(referencesOnly.project());
    EXPECT_EQ(referencesOnly.getProgressInfo(), QEL_ListOfInt(1, 3));
}

TEST(ImpactOperator, SortsReferencesByKindInTableOrder)
{
    QEL_TestArrayMesh* mesh = QEL_TestArrayMesh::unitSquareQuad();
    QEL_Face_ptr face = faceOn(nurbsPlane(0, 0, 1, 1), 0, 0, 1, 1);
    QEL_Geometry3d_ptr multi = own(new QEL_MultiFace(nurbsPlane(0, 0, 1, 1)));
    // The entries stand in the order of the kinds tested below, so entry r belongs in list r for r
    // from 0 to 6. The polyline is also a general 3D curve, as the conversion further down shows,
    // yet it must land in the polyline list and not in the curve list.
    const ListOfQEL_Geometry3d_ptr refs =
        listOf({vertex(0), polyline(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)), own(mesh),
                nurbsLine(QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 1, 0)), QEL_Geometry3d_ptr(nurbsPlane(0, 0, 1, 1)),
                QEL_Geometry3d_ptr(face), multi, unknownKind(), QEL_Geometry3d_ptr()});
    QEL_ImpactOperator op;
    // The setting is made before the objects arrive, so storing the references has to apply it. No
    // geometry is set here, which shows that sorting references does not wait for a binding.
    op.setExtensionUsage(true);
    op.setReferenceObjects(refs);
    ASSERT_EQ(op.getReferenceObjectCount(), refs.size());

    // Entry r of the table lands in list r; the unknown object and the null entry in none.
    const bool in[7][9] = {
        {1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 1, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 1, 0, 0}};
    // Each list is as long as the input and holds null where an entry is of another kind, so one
    // index serves all of them.
    for (size_t r = 0; r < refs.size(); ++r) {
        EXPECT_EQ(!Access::referenceVertices(op)[r].IsNull(), in[0][r]) << r;
        EXPECT_EQ(!Access::referencePolylines(op)[r].IsNull(), in[1][r]) << r;
        EXPECT_EQ(!Access::referenceMeshes(op)[r].IsNull(), in[2][r]) << r;
        EXPECT_EQ(!Access::referenceCurves(op)[r].IsNull(), in[3][r]) << r;
        EXPECT_EQ(!Access::referenceSurfaces(op)[r].IsNull(), in[4][r]) << r;
        EXPECT_EQ(!Access::referenceFaces(op)[r].IsNull(), in[5][r]) << r;
        EXPECT_EQ(!Access::referenceMultiFaces(op)[r].IsNull(), in[6][r]) << r;
    }

    // Outside evaluation follows the setting on curves and surfaces only.
    QEL_Curve3d_ptr line(refs[3]), poly(refs[1]);
    QEL_Surface3d_ptr plane(refs[4]);
    EXPECT_TRUE(line->isOutsideEvaluable());
    EXPECT_TRUE(plane->isOutsideEvaluable(QEL_PARAM_U));
    EXPECT_TRUE(plane->isOutsideEvaluable(QEL_PARAM_V));
    // The polyline is a curve as well but does not take part in the setting, so it stays off while
    // the line and the plane are on.
    EXPECT_FALSE(poly->isOutsideEvaluable());
    // Changing the setting later must reach the references already stored, without setting them
    // again.
    op.setExtensionUsage(false);
    EXPECT_FALSE(line->isOutsideEvaluable());
    EXPECT_FALSE(plane->isOutsideEvaluable(QEL_PARAM_V));
    // Not switched back when the operator goes.
    {
        // A second operator shares the same reference objects and ends with this block. The flag
        // lives on the host's objects, so it outlasts the operator that set it, and the first
        // operator, whose setting is off, does not restore it either.
        QEL_ImpactOperator other;
        other.setExtensionUsage(true);
        other.setReferenceObjects(refs);
    }
    EXPECT_TRUE(line->isOutsideEvaluable());
}

TEST(ImpactOperator, SortsGeometryAndDerivesKnotsSeamsAndTopologyRoles)
{
    QEL_Geometry3d_ptr curve = nurbsLine(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0));
    QEL_Surface3d_ptr surface = nurbsPlane(0, 0, 1, 1);
    QEL_Face_ptr face = faceOn(nurbsPlane(2, 0, 1, 1), 0, 0, 1, 1);
    // A face whose surface is no NURBS surface. It is expected in neither the face list nor the
    // surface list, although it is a valid face, and its seam entry keeps the default.
    QEL_Face_ptr faceOnOther = faceOn(QEL_Surface3d_ptr(nonNurbsSurface()), 0, 0, 1, 1);
    QEL_MultiFace_ptr multi;
    multi.Create(new QEL_MultiFace(nurbsPlane(4, 0, 1, 1)));
    // The positions used below: 0 vertex, 1 polyline, 2 mesh, 3 frozen mesh, 4 curve, 5 surface, 6
    // face, 7 face on another surface, 8 face set, 9 unknown kind, 10 null. Inserting an entry
    // shifts every index in this test.
    const ListOfQEL_Geometry3d_ptr geometry = listOf(
        {vertex(0), polyline(QEL_3dPoint(0, 1, 0), QEL_3dPoint(1, 1, 0)), own(QEL_TestArrayMesh::unitSquareQuad()),
         frozenMesh(), curve, QEL_Geometry3d_ptr(surface), QEL_Geometry3d_ptr(face),
         QEL_Geometry3d_ptr(faceOnOther), QEL_Geometry3d_ptr(multi), unknownKind(), QEL_Geometry3d_ptr()});
    QEL_ImpactOperator op;
    // References are not set at all, so knots, seams and topology roles must come from storing the
    // geometry and not from binding it.
    op.setGeometryObjects(geometry);
    ASSERT_EQ(op.getGeometryObjectCount(), geometry.size());

    EXPECT_FALSE(Access::geometryVertices(op)[0].IsNull());
    EXPECT_FALSE(Access::geometryPolylines(op)[1].IsNull());
    EXPECT_TRUE(Access::geometryNurbsCurves(op)[1].IsNull()) << "a polyline is no NURBS curve";
    EXPECT_FALSE(Access::geometryMeshes(op)[2].IsNull());
    EXPECT_TRUE(Access::geometryMeshes(op)[3].IsNull()) << "an immutable mesh never moves";
    EXPECT_FALSE(Access::geometryNurbsCurves(op)[4].IsNull());
    EXPECT_EQ(Access::geometryNurbsSurfaces(op)[5].DataPtr(), surface.DataPtr());
    EXPECT_EQ(Access::geometryFaces(op)[6].DataPtr(), face.DataPtr());
    // A face fills two lists at the same index: itself in the face list and its underlying surface
    // in the surface list. The pointers are compared because the surface must be the face's own,
    // not a copy. The face set at 8 works the same way.
    EXPECT_EQ(Access::geometryNurbsSurfaces(op)[6].DataPtr(), face->getSurface().DataPtr());
    EXPECT_EQ(Access::geometryMultiFaces(op)[8].DataPtr(), multi.DataPtr());
    EXPECT_EQ(Access::geometryNurbsSurfaces(op)[8].DataPtr(), multi->getSurface().DataPtr());
    for (size_t i : {7u, 9u, 10u}) {
        EXPECT_TRUE(Access::geometryFaces(op)[i].IsNull()) << i;
        EXPECT_TRUE(Access::geometryNurbsSurfaces(op)[i].IsNull()) << i;
        EXPECT_TRUE(Access::geometryVertices(op)[i].IsNull()) << i;
    }

    // Knot vectors as set; the v side and other kinds keep the defaults.
    const QEL_NurbsCurve3d_ptr nurbs(curve);
    // The first index is the parameter direction and the second the object. A curve fills
    // direction 0 and leaves a default knot vector in direction 1, while a surface fills both.
    EXPECT_TRUE(Access::inputKnotVectors(op, 0)[4] == nurbs->getKnotVector());
    EXPECT_TRUE(Access::inputKnotVectors(op, 1)[4] == QEL_KnotVector());
    EXPECT_TRUE(Access::inputKnotVectors(op, 1)[5] == QEL_NurbsSurface3d_ptr(surface)->getKnotVector(QEL_PARAM_V));
    EXPECT_TRUE(Access::inputKnotVectors(op, 0)[0] == QEL_KnotVector());
    EXPECT_LT(Access::seamContinuity(op, 0)[4], 0) << "an open line has no seam";
    EXPECT_EQ(Access::seamContinuity(op, 1)[4], NO_SEAM);
    EXPECT_LT(Access::seamContinuity(op, 1)[5], 0);
    for (size_t i : {0u, 1u, 2u, 3u, 7u, 9u, 10u})
        EXPECT_EQ(Access::seamContinuity(op, 0)[i], NO_SEAM) << i;

    // Curves and polylines go to the curve network, surfaces, faces and face sets to the surface
    // topology; the face on another surface to neither.
    EXPECT_EQ(Access::curveTopologyObjects(op), indices({1, 4}));
    EXPECT_EQ(Access::surfaceTopologyObjects(op), indices({5, 6, 8}));

    // Knot vectors are taken once: a later edit of the curve does not reach them.
    const QEL_KnotVector before = Access::inputKnotVectors(op, 0)[4];
    double t = 0.5;
    // The insertion is asserted to succeed, so the curve's own knots really differ from now on; an
    // operator that kept a link to the curve instead of a copy would fail the next check.
    ASSERT_TRUE(nurbs->insertKnot(t, 1, 1e-9, false));
    EXPECT_TRUE(Access::inputKnotVectors(op, 0)[4] == before);
}

TEST(ImpactOperator, TrivialOuterLoopFlags)
{
    QEL_MultiFace_ptr one, two;
    one.Create(new QEL_MultiFace(nurbsPlane(0, 0, 1, 1)));
    two.Create(new QEL_MultiFace(nurbsPlane(0, 0, 1, 1)));
    // The face set starts with one face, and giving an outer loop for index 1 adds the second, as
    // the count below confirms.
    ASSERT_TRUE(two->setOuterLoop(1, rectangle(0, 0, 1, 1), false));
    ASSERT_EQ(two->getFaceCount(), 2u);
    const ListOfQEL_Geometry3d_ptr geometry =
        listOf({QEL_Geometry3d_ptr(faceOn(nurbsPlane(0, 0, 1, 1), 0, 0, 1, 1)),
                QEL_Geometry3d_ptr(faceOn(nurbsPlane(0, 0, 1, 1), 0.2, 0.2, 0.8, 0.8)), QEL_Geometry3d_ptr(one),
                QEL_Geometry3d_ptr(two), QEL_Geometry3d_ptr(nurbsPlane(0, 0, 1, 1))});
    QEL_ImpactOperator op;
    op.setGeometryObjects(geometry);
    // True needs a single face whose loop runs around the full domain. The inset face fails on its
    // loop, the set of two fails although its added loop covers the domain, and the bare surface
    // has no loop to judge.
    const bool expected[5] = {true, false, true, false, false};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(Access::trivialOuterLoop(op)[i], expected[i]) << i;
}

TEST(ImpactOperator, CroppingTrimsFacesFirstAndRebindsTheCroppedOnes)
{
    QEL_ImpactOperator op;
    op.setCropping(true);
    QEL_Face_ptr inset = faceOn(nurbsPlane(0, 0, 1, 1), 0.2, 0.1, 0.8, 0.7);
    // Cropping is already on and no references exist, so the crop has to happen while the geometry
    // is stored. It changes the host's face in place.
    op.setGeometryObjects(listOf({QEL_Geometry3d_ptr(inset)}));
    // The domain shrinks from the unit square to the box of the loop, u from 0.2 to 0.8 and v from
    // 0.1 to 0.7. It is not rescaled to 0 to 1, so the loop's coordinates keep their meaning.
    QEL_BoundingBox2d domain = inset->getSurface()->getDomain();
    EXPECT_NEAR(domain.getMinCorner().x, 0.2, 1e-12);
    EXPECT_NEAR(domain.getMaxCorner().x, 0.8, 1e-12);
    EXPECT_NEAR(domain.getMinCorner().y, 0.1, 1e-12);
    EXPECT_NEAR(domain.getMaxCorner().y, 0.7, 1e-12);

    // Switched on while bound: only the faces whose crop changed something are rebound.
    QEL_ImpactOperator bound;
    QEL_Face_ptr second = faceOn(nurbsPlane(0, 0, 1, 1), 0.5, 0.5, 1, 1);
    // Entry 0 is a face whose loop already fills its domain, entry 1 has nothing to crop, and
    // entry 2 is the inset face. That leaves index 2 as the one expected in the rebind list.
    bind(bound, listOf({QEL_Geometry3d_ptr(faceOn(nurbsPlane(0, 0, 1, 1), 0, 0, 1, 1)), vertex(0),
                        QEL_Geometry3d_ptr(second)}));
    // Binding has already raised the counter, so the checks compare with a value taken here and
    // not with a fixed number.
    const size_t count = Access::rebindCount(bound);
    bound.setCropping(true);
    EXPECT_EQ(Access::rebindCount(bound), count + 1);
    EXPECT_EQ(Access::lastRebind(bound), QEL_ListOfSizeType(1, 2));
    EXPECT_NEAR(second->getSurface()->getDomain().getMinCorner().x, 0.5, 1e-12);
    // Off undoes nothing and rebinds nothing; on again with nothing to crop rebinds all.
    bound.setCropping(false);
    EXPECT_NEAR(second->getSurface()->getDomain().getMinCorner().x, 0.5, 1e-12);
    EXPECT_EQ(Access::rebindCount(bound), count + 1);
    bound.setCropping(true);
    // A switch to on counts as one rebind even when no face changed. With no cropped indices to
    // name, the list is empty, which means everything.
    EXPECT_EQ(Access::rebindCount(bound), count + 2);
    EXPECT_EQ(Access::lastRebind(bound).size(), 0u);
}

TEST(ImpactOperator, ReferenceExtentsOfASingleSurface)
{
    const double U = QEL_UNSET;
    struct Case {
        const char* name;
        ListOfQEL_Geometry3d_ptr refs;
        // The length along v comes first: the patch is 2 wide along u and 3 along v, and the
        // expected pair is {3, 2}. The extents are lengths in space, since the domain is the unit
        // square in each case.
        double extent[2];
    };
    QEL_MultiFace_ptr multi;
    multi.Create(new QEL_MultiFace(nurbsPlane(0, 0, 2, 3)));
    // The first three cases hold exactly one surface, plain or under a face or face set, and get
    // its side lengths. Two surfaces, a curve or a null entry leave both extents unset.
    const Case cases[] = {
        {"plane", listOf({QEL_Geometry3d_ptr(nurbsPlane(0, 0, 2, 3))}), {3, 2}},
        {"face", listOf({QEL_Geometry3d_ptr(faceOn(nurbsPlane(0, 0, 2, 3), 0, 0, 1, 1))}), {3, 2}},
        {"face set", listOf({QEL_Geometry3d_ptr(multi)}), {3, 2}},
        {"two planes", listOf({QEL_Geometry3d_ptr(nurbsPlane(0, 0, 2, 3)), QEL_Geometry3d_ptr(nurbsPlane(0, 0, 1, 1))}),
         {U, U}},
        {"curve", listOf({nurbsLine(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0))}), {U, U}},
        {"null", listOf({QEL_Geometry3d_ptr()}), {U, U}},
    };
    for (auto const& c : cases) {
        QEL_ImpactOperator op;
        op.setReferenceObjects(c.refs);
        for (int d = 0; d < 2; ++d)
            EXPECT_NEAR(Access::referenceExtent(op, d), c.extent[d], 1e-9) << c.name << " " << d;
    }
}

TEST(ImpactOperator, ScalarSettingsKeepTheirRanges)
{
    QEL_ImpactOperator op;
    EXPECT_EQ(Access::impactRadius(op), std::numeric_limits<double>::max());
    // One operator goes through the rows in order, so a refused radius shows as the previous
    // value. The lower limit 0.001 is itself refused, and so is NaN; 0.0011 is the first to be
    // stored, it survives the -5, and 7 then replaces it.
    const struct {
        double radius;
        double stored;
    } radii[] = {{0.001, std::numeric_limits<double>::max()},
                 {0.0005, std::numeric_limits<double>::max()},
                 {std::nan(""), std::numeric_limits<double>::max()},
                 {0.0011, 0.0011},
                 {-5, 0.0011},
                 {7, 7}};
    for (auto const& r : radii) {
        op.setImpactRadius(r.radius);
        EXPECT_EQ(Access::impactRadius(op), r.stored) << r.radius;
    }

    const double scale[2] = {2, 3};
    op.setParameterScale(scale);
    // A null pointer leaves the stored pair alone, so the scale remains 2 and 3 instead of falling
    // back to a default.
    op.setParameterScale(nullptr);
    EXPECT_EQ(Access::parameterScale(op)[0], 2);
    EXPECT_EQ(Access::parameterScale(op)[1], 3);
    op.setParameterShift(nullptr);
    EXPECT_EQ(Access::parameterShift(op)[0], 0);

    QEL_ApproxUtils::Weight w(1, 2, 3);
    // This field is set apart from the three constructor values, to show that the whole weight is
    // stored and not just those three.
    w.innerDeriv2Weight = 9;
    op.setSmoothingWeights(QEL_PARAM_BOTH, w);
    // The value 5 names none of the directions used here, so the call must change nothing: the
    // loop still finds 2 and 9, not 7.
    op.setSmoothingWeights(static_cast<QEL_ParamDirection>(5), QEL_ApproxUtils::Weight(7, 7, 7));
    for (int d = 0; d < 2; ++d) {
        EXPECT_EQ(Access::smoothingWeight(op, d).w2, 2);
        EXPECT_EQ(Access::smoothingWeight(op, d).innerDeriv2Weight, 9);
    }
    op.setSmoothingWeights(QEL_PARAM_V, QEL_ApproxUtils::Weight(4, 0, 0));
    EXPECT_EQ(Access::smoothingWeight(op, 0).w1, 1);
    EXPECT_EQ(Access::smoothingWeight(op, 1).w1, 4);
}

TEST(ImpactOperator, ProjectionDirectionNormalisesIgnoresParallelsAndUnsets)
{
    QEL_ImpactOperator op;
    // Without a binding the counter would stay put whatever the setter did, so both lists have to
    // be in place before the steps.
    bind(op, listOf({vertex(0)}));
    const double nan = std::nan("");
    // The steps build on one another, because a rebind is due when the stored direction changes.
    // (0, 0, -5) is parallel to the stored (0, 0, 1), so the old sign stays and nothing is
    // rebound. Too short, zero and non-finite vectors all store Unset, and the second such vector
    // in a row rebinds nothing. For 1e300 the squares overflow a double, so the expected unit
    // vector can only come from scaling before the length is taken.
    const struct {
        QEL_3dVector v;
        QEL_3dVector stored;
        bool rebinds;
    } steps[] = {
        {QEL_3dVector(0, 0, 2), QEL_3dVector(0, 0, 1), true},
        {QEL_3dVector(0, 0, -5), QEL_3dVector(0, 0, 1), false},
        {QEL_3dVector(1e-5, 0, 0), QEL_3dVector::Unset, true},
        {QEL_3dVector::Zero, QEL_3dVector::Unset, false},
        {QEL_3dVector(1e300, 1e300, 0), QEL_3dVector(std::sqrt(0.5), std::sqrt(0.5), 0), true},
        {QEL_3dVector(nan, 0, 1), QEL_3dVector::Unset, true},
        {QEL_3dVector(0, std::numeric_limits<double>::infinity(), 0), QEL_3dVector::Unset, false},
        {QEL_3dVector(3, 4, 0), QEL_3dVector(0.6, 0.8, 0), true},
        {QEL_3dVector(0, 1, 0), QEL_3dVector(0, 1, 0), true},
    };
    for (auto const& s : steps) {
        const size_t count = Access::rebindCount(op);
        op.setProjectionDirection(s.v);
        const QEL_3dVector& d = Access::projectionDirection(op);
        if (s.stored == QEL_3dVector::Unset)
            EXPECT_TRUE(d == QEL_3dVector::Unset);
        else
            EXPECT_NEAR(Dist(QEL_3dPoint(d.x, d.y, d.z), QEL_3dPoint(s.stored.x, s.stored.y, s.stored.z)), 0, 1e-15);
        EXPECT_EQ(Access::rebindCount(op), count + (s.rebinds ? 1 : 0)) << s.v.x << " " << s.v.y << " " << s.v.z;
    }
}

TEST(ImpactOperator, RebindingSettersRebindWhatTheyAffect)
{
    QEL_ImpactOperator op;
    // Degrees 1 (the line) and 3 (the raised copy); a surface of degrees 1 and 1.
    QEL_Geometry3d_ptr cubic = nurbsLine(QEL_3dPoint(0, 1, 0), QEL_3dPoint(1, 1, 0));
    // The conversion gives another pointer to the same curve, so raising the degree here changes
    // the object that is bound below.
    ASSERT_TRUE(QEL_NurbsCurve3d_ptr(cubic)->raiseDegree(3));
    ASSERT_EQ(QEL_NurbsCurve3d_ptr(cubic)->getKnotVector().getDegree(), 3u);
    bind(op, listOf({vertex(0), nurbsLine(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)), cubic,
                     QEL_Geometry3d_ptr(nurbsPlane(0, 0, 1, 1))}));
    size_t count = Access::rebindCount(op);

    op.setMinDegree(2);
    EXPECT_EQ(Access::rebindCount(op), ++count);
    // Entries 1 and 3 have degree 1, below the new minimum of 2. The cubic at 2 already meets it
    // and the vertex at 0 has no degree, so neither is listed.
    EXPECT_EQ(Access::lastRebind(op), indices({1, 3}));
    op.setMinDegree(2);
    EXPECT_EQ(Access::rebindCount(op), count) << "unchanged";
    op.setMinDegree(40);
    EXPECT_EQ(Access::minDegree(op), 40);
    EXPECT_EQ(Access::rebindCount(op), count) << "out of range: stored only";
    // Going from 40 back to 0 changes the stored value again, but no entry has a degree below 0,
    // and the counter stays.
    op.setMinDegree(0);
    EXPECT_EQ(Access::rebindCount(op), count);

    // Flags that rebind everything on a change only.
    for (auto set : {&QEL_ImpactOperator::setControlPointMode, &QEL_ImpactOperator::setExtensionUsage}) {
        (op.*set)(true);
        EXPECT_EQ(Access::rebindCount(op), ++count);
        EXPECT_EQ(Access::lastRebind(op).size(), 0u);
        (op.*set)(true);
        EXPECT_EQ(Access::rebindCount(op), count);
    }
    op.setKeepRatio(true);
    EXPECT_EQ(Access::rebindCount(op), count) << "already the default";
    op.setKeepRatio(false);
    EXPECT_EQ(Access::rebindCount(op), ++count);
    // Settings that only store.
    op.setImpactRadius(1);
    op.setDifferenceApproximation(true);
    op.setSurfaceApproach(true);
    op.setParameterReflection(true);
    op.setOrientation(3, true);
    op.setMaxContinuity(-1);
    op.setContinuityCheck(true);
    op.setTolerances(0.01, 0.1, 0.2, 0.3, 0.4);
    // The operator is still bound, so a rebind by one of the setters above would show in the
    // counter. Each of them is given a valid change and still must not cause one.
    EXPECT_EQ(Access::rebindCount(op), count);
}

TEST(ImpactOperator, NeighbourhoodsNameGeometryIndices)
{
    // Two squares sharing the side x = 1, at geometry indices 3 and 7 among vertices.
    ListOfQEL_Geometry3d_ptr geometry;
    for (int i = 0; i < 9; ++i)
        geometry.Append(vertex(i));
    // Indices 3 and 7 are chosen so that a topology numbering its own members 0 and 1 could not
    // pass by chance: the results must be translated back to positions in the geometry list.
    geometry[3] = QEL_Geometry3d_ptr(nurbsPlane(0, 0, 1, 1));
    geometry[7] = QEL_Geometry3d_ptr(nurbsPlane(1, 0, 1, 1));
    QEL_ImpactOperator op;
    op.setGeometryObjects(geometry);
    ListOfQEL_3dPoint points;
    QEL_ListOfInt codes;
    op.getNeighborhoodInfo(points, codes);
    EXPECT_EQ(points.size(), 0u) << "nothing glued before an evaluation";

    // The topologies glue within the G0 tolerance, which starts at 0.
    op.setTolerances(1e-3, 0.01, 0, 0, 0);
    // Switching the topology on evaluates it at once with the tolerances of that moment, so they
    // have to be set first. No references are needed for this.
    op.setTopology(true);
    QEL_SurfaceTopologyNeighborhoodInfo info;
    op.getNeighborhoodInfo(info);
    ASSERT_GE(info.size(), 1u);
    for (size_t k = 0; k < info.size(); ++k) {
        const size_t a = info.unit[0][k], b = info.unit[1][k];
        // Which of the two squares is named first is left open, so both orders pass.
        EXPECT_TRUE((a == 3 && b == 7) || (a == 7 && b == 3)) << a << " " << b;
    }
    op.getNeighborhoodInfo(points, codes);
    ASSERT_GE(points.size(), 1u);
    EXPECT_EQ(points.size(), codes.size());
    for (size_t k = 0; k < points.size(); ++k)
        EXPECT_NEAR(points[k].x, 1.0, 1e-9) << "on the shared side";

    // Border: one point on each of the six outer sides, none on the shared one.
    op.getBorderInfo(points, codes);
    // Two squares have eight sides; the shared one takes away one from each, which leaves six.
    ASSERT_EQ(points.size(), 6u);
    EXPECT_EQ(codes.size(), 6u);
    // Rejects points strictly inside the shared side. Its ends (1, 0) and (1, 1) are let through
    // because they also belong to outer sides.
    for (size_t k = 0; k < points.size(); ++k)
        EXPECT_FALSE(std::fabs(points[k].x - 1) < 1e-9 && points[k].y > 1e-9 && points[k].y < 1 - 1e-9);

    // Setting the objects again rebuilds and, with the topology on, evaluates at once.
    op.setGeometryObjects(geometry);
    op.getNeighborhoodInfo(info);
    EXPECT_GE(info.size(), 1u);
}

TEST(ImpactOperator, SetPosWritesEachContainerWithinBounds)
{
    const QEL_3dPoint p(5, 6, 7);
    ListOfQEL_3dPoint list(2);
    list.resize(2);
    Access::setPos(list, 1, p);
    // Only indices 0 and 1 exist, so the write at 9 must be dropped without growing the list.
    Access::setPos(list, 9, p);
    EXPECT_TRUE(list[1] == p);
    EXPECT_TRUE(list[0] == QEL_3dPoint(0, 0, 0));

    MatrixOfQEL_3dPoint net;
    net.resize(2, 3);
    // With three columns, index 4 is row 4 / 3 = 1 and column 4 % 3 = 1. Counting column after
    // column would give (0, 2) instead. Index 6 is the first one past the end of the 2 by 3 net.
    Access::setPos(net, 4, p);
    Access::setPos(net, 6, p);
    EXPECT_TRUE(net(1, 1) == p) << "row after row";

    QEL_PolylineCurve3d poly(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_Interval::Unit);
    // The polyline has two points, so index 1 is its end point and index 5 is out of range.
    Access::setPos(poly, 1, p);
    Access::setPos(poly, 5, p);
    EXPECT_TRUE(poly.getPointAtEnd() == p);

    QEL_TestArrayMesh_ptr mesh;
    mesh.Create(QEL_TestArrayMesh::unitSquareQuad());
    Access::setPos(*mesh, 2, p);
    Access::setPos(*mesh, 99, p);
    EXPECT_TRUE(mesh->getVertex(2) == p);
    // The qualified name calls the base-class version directly and bypasses the override of the
    // test mesh. The base version refuses the write and reports false, so a mesh class has to
    // override it before its vertices can be moved.
    EXPECT_FALSE(mesh->QEL_MeshAdapter::setVertex(0, p)) << "read-only by default";
    EXPECT_TRUE(mesh->getVertex(0) == QEL_3dPoint(0, 0, 0));
}
