/*
 * Checks how an impact operator exchanges its reference objects, and how it then maps the
 * parameters bound on an old reference to the new one. The tests set geometry objects and
 * references, which binds them, then set scale, shift, orientation or ratio, call
 * replaceReferenceObjects and read the outcome through Access. Settings come before the exchange
 * because the maps are computed during it. The helpers build small geometry whose parameters can
 * be read off its coordinates, so expected values can be worked out by hand. An operator keeps
 * marks and maps between calls, so table-driven tests build a new one for each case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ImpactOperatorAccess.h"
#include "../support/ArrayMeshAdapter.h"
#include "../support/PointLists.h"
#include "../support/RectangleLoops.h"
#include "../support/TestCurves.h"
#include "../support/TestSurfaces.h"

using Access = qel_detail::ImpactOperatorAccess;

namespace {

QEL_Geometry3d_ptr own(QEL_Geometry3d* x) { return qel_test::adopt<QEL_Geometry3d_ptr>(x); }

ListOfQEL_Geometry3d_ptr listOf(std::vector<QEL_Geometry3d_ptr> const& objects)
{
    return qel_test::listOf<ListOfQEL_Geometry3d_ptr>(objects);
}

QEL_Geometry3d_ptr vertexAt(double x, double y, double z) { return own(new QEL_Vertex3d(QEL_3dPoint(x, y, z))); }

// Parameter t lies at x = length * t, so on line(1) a vertex above x = 0.4 has its nearest point
// at parameter 0.4. The curve range tests rely on this.
QEL_Geometry3d_ptr line(double length)
{
    return own(new QEL_NurbsCurve3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(length, 0, 0), QEL_Interval::Unit));
}

QEL_Geometry3d_ptr polyline(std::vector<QEL_3dPoint> const& points)
{
    return own(new QEL_PolylineCurve3d(qel_test::points3(points)));
}

// (w u, h v, 0) over the unit square.
QEL_Surface3d_ptr plane(double w, double h)
{
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(w, 0, 0), QEL_3dPoint(w, h, 0),
                                    QEL_3dPoint(0, h, 0), QEL_Interval::Unit, QEL_Interval::Unit));
    return s;
}

// The unit square face with the given holes.
QEL_Geometry3d_ptr face(int holes)
{
    // EXPECT is used here because gtest's ASSERT macros return without a value and so compile only
    // in functions returning void.
    QEL_Face_ptr f;
    f.Create(new QEL_Face(plane(1, 1)));
    EXPECT_TRUE(f->setOuterLoop(qel_test::rectangleLoop(0, 0, 1, 1, false), false));
    for (int k = 0; k < holes; ++k) {
        // Hole 0 spans 0.1 to 0.3 in u and hole 1 spans 0.5 to 0.7, so they stay apart. A third
        // would reach from 0.9 to 1.1 and leave the unit square, so holes must be at most 2.
        const double a = 0.1 + 0.4 * k;
        EXPECT_TRUE(f->addLoop(qel_test::rectangleLoop(a, 0.4, a + 0.2, 0.6, true)));
    }
    return QEL_Geometry3d_ptr(f);
}

// The holes share one rectangle, so a second would coincide with the first; callers pass 0 or 1.
QEL_Geometry3d_ptr faceSet(int holes)
{
    QEL_MultiFace_ptr f;
    f.Create(new QEL_MultiFace(plane(1, 1)));
    for (int k = 0; k < holes; ++k)
        EXPECT_TRUE(f->addLoop(0, qel_test::rectangleLoop(0.4, 0.4, 0.6, 0.6, true)));
    return QEL_Geometry3d_ptr(f);
}

// Two calls with the same n give equal counts but distinct objects, which lets a case tell the
// candidate from the mesh it replaces.
QEL_Geometry3d_ptr mesh(size_t n) { return own(QEL_TestArrayMesh::grid(n, 1, 1.0, true)); }

// Gives the identity of the held object as a plain base pointer, so that smart pointers of
// different kinds can be compared with each other. The result owns nothing and is meant for
// comparison only.
const QEL_BaseUnknown* address(const QEL_SmartPointerBase& p)
{
    // Deriving from the base brings pointeeOf into scope; no Peek object is ever created.
    struct Peek : QEL_SmartPointerBase {
        static const QEL_BaseUnknown* of(const QEL_SmartPointerBase& q) { return pointeeOf(q); }
    };
    return Peek::of(p);
}

// The kind entries of reference r that hold the object, in table order.
std::string entriesHolding(const QEL_ImpactOperator& op, size_t r, const QEL_Geometry3d_ptr& object)
{
    const QEL_BaseUnknown* target = address(object);
    std::string names;
    const auto note = [&](const QEL_SmartPointerBase& entry, const char* name) {
        // Without the test on target, a null object would match each empty entry of the reference.
        // With it, a null candidate yields the empty string, as the case "null for a curve"
        // expects.
        if (target && address(entry) == target)
            names += names.empty() ? name : std::string(" ") + name;
    };
    note(Access::referenceVertices(op)[r], "vertex");
    note(Access::referencePolylines(op)[r], "polyline");
    note(Access::referenceMeshes(op)[r], "mesh");
    note(Access::referenceCurves(op)[r], "curve");
    note(Access::referenceSurfaces(op)[r], "surface");
    note(Access::referenceFaces(op)[r], "face");
    note(Access::referenceMultiFaces(op)[r], "faces");
    return names;
}

// Works on a copy because applyTrafo changes its argument in place; the original point is still
// needed for the failure message.
void expectMaps(const QEL_Transformation2d& map, const QEL_2dPoint& from, const QEL_2dPoint& to)
{
    QEL_2dPoint p = from;
    map.applyTrafo(p);
    EXPECT_NEAR(p.x, to.x, 1e-12) << "(" << from.x << ", " << from.y << ")";
    EXPECT_NEAR(p.y, to.y, 1e-12) << "(" << from.x << ", " << from.y << ")";
}

// Taking t by value gives applyTrafo a local variable to overwrite, so the caller's parameter is
// untouched.
double mapped(const QEL_Transformation1d& map, double t)
{
    map.applyTrafo(t);
    return t;
}

// Vertices bound to a unit plane reference at the given barycentric parameters.
ListOfQEL_Geometry3d_ptr verticesOver(std::vector<QEL_2dPoint> const& uv)
{
    std::vector<QEL_Geometry3d_ptr> list;
    for (const QEL_2dPoint& p : uv)
        list.push_back(vertexAt(p.x, p.y, 0.5));
    return listOf(list);
}

// Bound to the unit plane over [0.2, 0.6] x [0.2, 0.6].
void bindToUnitPlane(QEL_ImpactOperator& op)
{
    op.setGeometryObjects(verticesOver({{0.2, 0.2}, {0.6, 0.6}}));
    op.setReferenceObjects(listOf({QEL_Geometry3d_ptr(plane(1, 1))}));
    ASSERT_NEAR(Access::boundRange(op, 0).getMin(), 0.2, 1e-9);
    ASSERT_NEAR(Access::boundRange(op, 1).getMax(), 0.6, 1e-9);
}

} // namespace

TEST(ImpactOperatorReplacing, CompatibilityRowsDecideEachExchange)
{
    struct Case {
        const char* name;
        QEL_Geometry3d_ptr current, candidate;
        bool ok;
        // Names the entries that hold the candidate after the call; empty when the exchange is
        // refused.
        const char* holders;
    };
    const std::vector<QEL_3dPoint> three = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const std::vector<Case> cases = {
        {"vertex", vertexAt(0, 0, 0), vertexAt(1, 0, 0), true, "vertex"},
        {"vertex for a curve", vertexAt(0, 0, 0), line(1), false, ""},
        {"polyline, same count", polyline(three), polyline({{0, 1, 0}, {1, 1, 0}, {2, 1, 0}}), true, "polyline"},
        {"polyline, other count", polyline(three), polyline({{0, 0, 0}, {2, 0, 0}}), false, ""},
        // The polyline entry keeps the old object; the curve entry, tested first, takes the new.
        {"polyline for a curve", polyline(three), line(2), true, "curve"},
        {"curve for a polyline", line(2), polyline(three), true, "curve"},
        {"mesh, same counts", mesh(2), mesh(2), true, "mesh"},
        {"mesh, other counts", mesh(2), mesh(3), false, ""},
        {"surface", QEL_Geometry3d_ptr(plane(1, 1)), QEL_Geometry3d_ptr(plane(2, 1)), true, "surface"},
        {"surface for a face", QEL_Geometry3d_ptr(plane(1, 1)), face(0), false, ""},
        {"face, same loops", face(1), face(1), true, "face"},
        {"face with one hole more", face(1), face(2), false, ""},
        {"face set, same loops", faceSet(1), faceSet(1), true, "faces"},
        {"face set with a hole more", faceSet(0), faceSet(1), false, ""},
        {"null for a curve", line(1), QEL_Geometry3d_ptr(), false, ""},
        {"unknown kind", own(new QEL_SurfaceTopology()), own(new QEL_SurfaceTopology()), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QEL_ImpactOperator op;
        op.setGeometryObjects(listOf({vertexAt(0.5, 0.5, 1)}));
        op.setReferenceObjects(listOf({c.current}));
        // Taken before the call so that a refused exchange can be shown to leave the current
        // object in exactly the entries it had. For the unknown kind this is the empty string both
        // before and after.
        const std::string before = entriesHolding(op, 0, c.current);
        EXPECT_EQ(op.replaceReferenceObjects(listOf({c.current}), listOf({c.candidate})), c.ok);
        EXPECT_EQ(entriesHolding(op, 0, c.candidate), c.holders);
        if (!c.ok) {
            EXPECT_EQ(entriesHolding(op, 0, c.current), before);
        }
    }
    // Replaced by a curve, the polyline stays in its own entry.
    const QEL_Geometry3d_ptr old = polyline(three);
    QEL_ImpactOperator op;
    op.setReferenceObjects(listOf({old}));
    EXPECT_TRUE(op.replaceReferenceObjects(listOf({old}), listOf({line(2)})));
    EXPECT_EQ(entriesHolding(op, 0, old), "polyline");
}

// A pair is an old reference and its replacement at the same list position. Marks are read as one
// digit per geometry object, so "1010" means objects 0 and 2 are affected.
TEST(ImpactOperatorReplacing, ExchangesStopAtTheFirstFailingPairAndMarkOnlyTheirObjects)
{
    const QEL_Geometry3d_ptr refs[3] = {vertexAt(0, 0, 0), vertexAt(10, 0, 0), vertexAt(20, 0, 0)};
    // The references are shared by the cases, but the operator's tables are not: an exchange
    // alters only the operator it is called on.
    const auto fresh = [&](QEL_ImpactOperator& op) {
        // Objects 0 and 2 near reference 1, object 1 near reference 0, object 3 near 0 and 2.
        op.setGeometryObjects(listOf({vertexAt(10, 0, 1), vertexAt(0, 0, 1), vertexAt(10, 1, 0),
                                      polyline({{0, 0, 1}, {20, 0, 1}})}));
        op.setReferenceObjects(listOf({refs[0], refs[1], refs[2]}));
    };
    const auto marks = [](const QEL_ImpactOperator& op) {
        std::string s;
        for (size_t g = 0; g < Access::affectedObjects(op).size(); ++g)
            s += Access::affectedObjects(op)[g] ? '1' : '0';
        return s;
    };
    {
        QEL_ImpactOperator op;
        fresh(op);
        ASSERT_EQ(marks(op), "0000");
        EXPECT_TRUE(op.replaceReferenceObjects(listOf({refs[1]}), listOf({vertexAt(10, 0, 2)})));
        EXPECT_EQ(marks(op), "1010");
        // Marks add up over calls: exchanging reference 1 marked objects 0 and 2, and reference 2
        // now adds object 3, the polyline that spans references 0 and 2.
        EXPECT_TRUE(op.replaceReferenceObjects(listOf({refs[2]}), listOf({vertexAt(20, 0, 2)})));
        EXPECT_EQ(marks(op), "1011");
    }
    struct Case {
        const char* name;
        std::vector<QEL_Geometry3d_ptr> old, replacement;
        const char* marks;
        // Number of pairs that go through before the failure; used below only as zero or not zero.
        size_t exchanged;
    };
    const QEL_Geometry3d_ptr v = vertexAt(0, 0, 5);
    // The first four lists fail before anything is exchanged. In the last, reference 0 accepts the
    // vertex v, which marks objects 1 and 3, and then the line is refused for the vertex at
    // reference 2.
    const std::vector<Case> failing = {
        {"other sizes", {refs[0], refs[1]}, {v}, "0000", 0},
        {"longer than the references", {refs[0], refs[1], refs[2], refs[0]}, {v, v, v, v}, "0000", 0},
        {"not a reference", {v}, {vertexAt(1, 0, 0)}, "0000", 0},
        {"null old object", {QEL_Geometry3d_ptr()}, {v}, "0000", 0},
        // No roll-back: the first pair stays exchanged and its objects marked.
        {"second pair of another kind", {refs[0], refs[2]}, {v, line(1)}, "0101", 1},
    };
    for (const Case& c : failing) {
        SCOPED_TRACE(c.name);
        QEL_ImpactOperator op;
        fresh(op);
        EXPECT_FALSE(op.replaceReferenceObjects(listOf(c.old), listOf(c.replacement)));
        EXPECT_EQ(marks(op), c.marks);
        EXPECT_EQ(entriesHolding(op, 0, v), c.exchanged ? "vertex" : "");
        // Reference 2 keeps its object throughout, also in the last case, where it belongs to the
        // pair that fails.
        EXPECT_EQ(entriesHolding(op, 2, refs[2]), "vertex");
    }
}

TEST(ImpactOperatorReplacing, ExchangedReferencesTakeTheExtensionSetting)
{
    QEL_ImpactOperator op;
    op.setExtensionUsage(true);
    const QEL_Geometry3d_ptr old = line(1);
    const QEL_Surface3d_ptr kept = plane(1, 1);
    op.setReferenceObjects(listOf({old, QEL_Geometry3d_ptr(kept)}));
    const QEL_Curve3d_ptr curve(line(2));
    const QEL_Surface3d_ptr surface = plane(2, 2);
    // The new curve must start with the setting off, otherwise the check after the exchange would
    // prove nothing.
    ASSERT_FALSE(curve->isOutsideEvaluable());
    // Only the exchanged reference is set; a failing exchange of nothing sets every one.
    kept->enableOutsideEvaluation(QEL_PARAM_BOTH, false);
    EXPECT_TRUE(op.replaceReferenceObjects(listOf({old}), listOf({QEL_Geometry3d_ptr(curve)})));
    EXPECT_TRUE(curve->isOutsideEvaluable());
    EXPECT_FALSE(kept->isOutsideEvaluable(QEL_PARAM_U));
    // One old object against no replacement is a size mismatch, so the call returns false, yet it
    // still applies the extension setting to the references already in place.
    EXPECT_FALSE(op.replaceReferenceObjects(listOf({old}), listOf({})));
    EXPECT_TRUE(kept->isOutsideEvaluable(QEL_PARAM_U));
    // The one-list form exchanges every reference.
    EXPECT_TRUE(op.replaceReferenceObjects(listOf({line(3), QEL_Geometry3d_ptr(surface)})));
    EXPECT_TRUE(surface->isOutsideEvaluable(QEL_PARAM_U));
    EXPECT_TRUE(surface->isOutsideEvaluable(QEL_PARAM_V));
}

TEST(ImpactOperatorReplacing, CurveRangeMapsByScaleShiftAndReflection)
{
    struct Case {
        const char* name;
        double from, to, scale, shift;
        bool reflection;
        // Images of from and to in that order, not sorted: under reflection t becomes 1 - t, so
        // min is the larger of the two.
        double min, max;
    };
    const Case cases[] = {
        {"shift up by half the free space", 0.25, 0.5, 1, 0.5, false, 0.5, 0.75},
        {"shift down by half the free space", 0.4, 0.6, 1, -0.5, false, 0.2, 0.4},
        {"scaled about the middle", 0.4, 0.6, 2, 0, false, 0.3, 0.7},
        {"scaled against the lower end", 0.1, 0.3, 2, 0, false, 0, 0.4},
        {"scaled against the upper end", 0.7, 0.9, 2, 0, false, 0.6, 1},
        {"scaled over the whole domain", 0.1, 0.3, 5, 0, false, 0, 1},
        {"scaled beyond the whole domain", 0.1, 0.3, 9, 0, false, 0, 1},
        {"reflected after the map", 0.25, 0.5, 1, 0.5, true, 0.5, 0.25},
        {"reflected alone", 0.25, 0.5, 1, 0, true, 0.75, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QEL_ImpactOperator op;
        op.setGeometryObjects(listOf({vertexAt(c.from, 1, 0), vertexAt(c.to, 1, 0)}));
        op.setReferenceObjects(listOf({line(1)}));
        ASSERT_NEAR(Access::boundRange(op, 0).getMin(), c.from, 1e-9);
        ASSERT_NEAR(Access::boundRange(op, 0).getMax(), c.to, 1e-9);
        // Both settings take a pair of values; a curve reference uses the first, and the second is
        // left neutral.
        const double scale[2] = {c.scale, 1}, shift[2] = {c.shift, 0};
        op.setParameterScale(scale);
        op.setParameterShift(shift);
        op.setParameterReflection(c.reflection);
        // The replacement is three times as long, yet the expected values ignore that, since the
        // map works on parameters in [0, 1] and not on lengths.
        EXPECT_TRUE(op.replaceReferenceObjects(listOf({line(3)})));
        EXPECT_NEAR(mapped(Access::parameterMap1d(op), c.from), c.min, 1e-9);
        EXPECT_NEAR(mapped(Access::parameterMap1d(op), c.to), c.max, 1e-9);
        // A curve exchange fills only the one-dimensional map; the surface tests check the
        // reverse.
        EXPECT_TRUE(Access::parameterMap2d(op).isIdentity());
    }
    // Bound beyond the end: not clamped, no shift, only scaled about its middle.
    QEL_ImpactOperator op;
    // Must be set before the references, so that the vertices at 1.2 and 1.4 bind beyond the
    // curve's end instead of at parameter 1.
    op.setExtensionUsage(true);
    op.setGeometryObjects(listOf({vertexAt(1.2, 1, 0), vertexAt(1.4, 1, 0)}));
    op.setReferenceObjects(listOf({line(1)}));
    ASSERT_NEAR(Access::boundRange(op, 0).getMin(), 1.2, 1e-6);
    const double scale[2] = {2, 1}, shift[2] = {0.5, 0};
    op.setParameterScale(scale);
    op.setParameterShift(shift);
    EXPECT_TRUE(op.replaceReferenceObjects(listOf({line(1)})));
    // The middle is about 1.3. It maps to itself, which shows that the shift of 0.5 has no effect,
    // while 1.4 goes to 1.5 because the distance from the middle doubles.
    const double mid = Access::boundRange(op, 0).getMid();
    EXPECT_NEAR(mapped(Access::parameterMap1d(op), mid), mid, 1e-9);
    EXPECT_NEAR(mapped(Access::parameterMap1d(op), mid + 0.1), mid + 0.2, 1e-9);
}

// One positive turn sends (a, b) to (1 - b, a), so (0.2, 0.3) goes to (0.7, 0.2). Flip then
// mirrors the first coordinate, giving (0.3, 0.2). Reflection mirrors the same coordinate, so the
// two together cancel in the map, but flipSide follows flip alone.
TEST(ImpactOperatorReplacing, QuarterTurnsMirrorAndFlipSide)
{
    struct Case {
        const char* name;
        int turns;
        bool flip, reflection;
        // Where (a, b) goes.
        QEL_2dPoint (*to)(double, double);
        bool flipSide;
    };
    const Case cases[] = {
        {"none", 0, false, false, [](double a, double b) { return QEL_2dPoint(a, b); }, false},
        {"a quarter turn", 1, false, false, [](double a, double b) { return QEL_2dPoint(1 - b, a); }, false},
        {"a quarter turn, flipped", 1, true, false, [](double a, double b) { return QEL_2dPoint(b, a); }, true},
        {"a half turn", 2, false, false, [](double a, double b) { return QEL_2dPoint(1 - a, 1 - b); }, false},
        {"a full turn", 4, false, false, [](double a, double b) { return QEL_2dPoint(a, b); }, false},
        {"one turn back", -1, false, false, [](double a, double b) { return QEL_2dPoint(b, 1 - a); }, false},
        {"reflection alone mirrors u", 0, false, true, [](double a, double b) { return QEL_2dPoint(1 - a, b); }, false},
        {"flip and reflection cancel", 0, true, true, [](double a, double b) { return QEL_2dPoint(a, b); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QEL_ImpactOperator op;
        bindToUnitPlane(op);
        op.setOrientation(c.turns, c.flip);
        op.setParameterReflection(c.reflection);
        // The replacement has the proportions of the old plane, so the ratio correction stays out
        // of the expected values.
        EXPECT_TRUE(op.replaceReferenceObjects(listOf({QEL_Geometry3d_ptr(plane(1, 1))})));
        EXPECT_EQ(Access::flipSide(op), c.flipSide);
        // The point (0.9, 0.1) lies outside the bound region, which shows that the map holds
        // beyond it.
        for (const QEL_2dPoint& p : {QEL_2dPoint(0.2, 0.3), QEL_2dPoint(0.9, 0.1), QEL_2dPoint(0.5, 0.5)})
            expectMaps(Access::parameterMap2d(op), p, c.to(p.x, p.y));
        EXPECT_TRUE(Access::parameterMap1d(op).isIdentity());
    }
}

// The direction that became relatively longer is shrunk about the region's middle; the other keeps
// its range. On plane(2, 1) the u range 0.2 to 0.6 was 0.4 long, and 0.4 is now only 0.2 of the
// parameter, so about the middle 0.4 it becomes 0.3 to 0.5.
TEST(ImpactOperatorReplacing, KeepRatioKeepsTheBoundRegionsProportions)
{
    struct Case {
        const char* name;
        bool keepRatio;
        int turns;
        double w, h;
        // Images of the corners (0.2, 0.2) and (0.6, 0.6) of the bound region.
        QEL_2dPoint low, high;
    };
    // In the turned case v shrinks first, taking (0.2, 0.2) to (0.2, 0.3), and the turn then gives
    // (1 - 0.3, 0.2) = (0.7, 0.2). A width of 1.005 is off by 0.5 % and is left alone. A width of
    // 0 offers no usable ratio, so the map stays the identity.
    const Case cases[] = {
        // Twice as long in u: the region keeps its width, half the fraction of u.
        {"stretched in u", true, 0, 2, 1, {0.3, 0.2}, {0.5, 0.6}},
        {"stretched in v", true, 0, 1, 2, {0.2, 0.3}, {0.6, 0.5}},
        // A quarter turn lays the old v along the new u: the old v shrinks, then turns.
        {"stretched in u, turned", true, 1, 2, 1, {0.7, 0.2}, {0.5, 0.6}},
        {"proportions within 1 %", true, 0, 1.005, 1, {0.2, 0.2}, {0.6, 0.6}},
        {"keep ratio off", false, 0, 2, 1, {0.2, 0.2}, {0.6, 0.6}},
        {"collapsed surface", true, 0, 0, 1, {0.2, 0.2}, {0.6, 0.6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QEL_ImpactOperator op;
        bindToUnitPlane(op);
        op.setKeepRatio(c.keepRatio);
        op.setOrientation(c.turns, false);
        EXPECT_TRUE(op.replaceReferenceObjects(listOf({QEL_Geometry3d_ptr(plane(c.w, c.h))})));
        expectMaps(Access::parameterMap2d(op), QEL_2dPoint(0.2, 0.2), c.low);
        expectMaps(Access::parameterMap2d(op), QEL_2dPoint(0.6, 0.6), c.high);
    }
}

TEST(ImpactOperatorReplacing, MapsStayWhenTheExchangeFails)
{
    // A face brings its surface to the ratio, though it cannot replace a plane.
    QEL_ImpactOperator op;
    bindToUnitPlane(op);
    QEL_Face_ptr f;
    f.Create(new QEL_Face(plane(2, 1)));
    // The map is computed before the pair is tested for compatibility, so the call fails but
    // leaves the ratio map of the 2 by 1 surface behind.
    EXPECT_FALSE(op.replaceReferenceObjects(listOf({QEL_Geometry3d_ptr(f)})));
    expectMaps(Access::parameterMap2d(op), QEL_2dPoint(0.2, 0.2), QEL_2dPoint(0.3, 0.2));
    EXPECT_EQ(Access::affectedObjects(op)[0], false);
    // A null object or a list of another size fails after the map is set.
    op.setKeepRatio(false);
    op.setOrientation(1, true);
    // The operator has one reference, so the empty list and the list of two both have the wrong
    // size. The latter starts with a plane that would fit, yet nothing is marked, so no pair is
    // exchanged first.
    for (const ListOfQEL_Geometry3d_ptr& list : {listOf({QEL_Geometry3d_ptr()}), listOf({}),
                                                 listOf({QEL_Geometry3d_ptr(plane(1, 1)), line(1)})}) {
        EXPECT_FALSE(op.replaceReferenceObjects(list));
        expectMaps(Access::parameterMap2d(op), QEL_2dPoint(0.2, 0.3), QEL_2dPoint(0.3, 0.2));
        EXPECT_TRUE(Access::flipSide(op));
        EXPECT_EQ(Access::affectedObjects(op)[1], false);
    }
}

TEST(ImpactOperatorReplacing, RatioSearchOnAnIsoCurveItCannotMatchEnds)
{
    // Iso curves x = (2t - 1)^2 and (2t - 1)^3, shrunk about t = 0.5 by the search: the first
    // makes it swing between [0.25, 0.75] and [0, 1] for ever, the second overshoot beyond the
    // domain, where no length can be measured. Both end with the factor 1.
    const std::vector<std::vector<QEL_3dPoint>> bezierPoints = {{{1, 0, 0}, {-1, 0, 0}, {1, 0, 0}},
                                                                {{-1, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {1, 0, 0}}};
    // Half of the full length 2 is wanted, that is 1. The first curve has length 0.5 over [0.25,
    // 0.75], and doubling that width leads back to [0, 1]. The second has only 0.25 there, and
    // four times the width would be [-0.5, 1.5], outside the domain.
    for (const auto& points : bezierPoints) {
        SCOPED_TRACE(points.size());
        QEL_NurbsCurve3d_ptr bezier;
        bezier.Create(new QEL_NurbsCurve3d());
        ASSERT_TRUE(bezier->createBezierCurve(qel_test::points3(points), QEL_Interval::Unit));
        QEL_Curve3d_ptr iso(bezier);
        auto* surface = new qel_test::TestSurface();
        // The surface is given the address of the local iso, which must therefore outlive it.
        // Declaring iso before op ensures this, as op, which takes the surface as a reference, is
        // destroyed first.
        surface->isoCurve = &iso;
        surface->isoSucceeds = true;
        // Recorded extents 2 (along v) and 1 (along u) against 2 and 2: u is to shrink.
        QEL_ImpactOperator op;
        op.setGeometryObjects(verticesOver({{0.2, 0.2}, {0.6, 0.6}}));
        op.setReferenceObjects(listOf({QEL_Geometry3d_ptr(plane(1, 2))}));
        // The exchange itself must succeed: a search that finds no ratio costs only the
        // correction, not the replacement.
        EXPECT_TRUE(op.replaceReferenceObjects(listOf({own(surface)})));
        EXPECT_TRUE(Access::parameterMap2d(op).isIdentity());
    }
}
