// Smart pointers of the library's own kinds in the overload sets and list inputs that take them.
#include "qel/qel.h"
#include "support/PointLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <utility>

namespace {

using qel_test::points3;

// These are checked at compile time: a pointer converts implicitly towards a base kind, never down
// to a derived one or across to an unrelated one. A broken rule stops the build instead of failing
// a test.
static_assert(std::is_convertible<QEL_NurbsCurve3d_ptr, QEL_Curve3d_ptr>::value, "");
static_assert(std::is_convertible<QEL_NurbsCurve3d_ptr, QEL_Geometry_ptr>::value, "");
static_assert(std::is_convertible<QEL_CurveOnSurface3d_ptr, QEL_Curve3d_ptr>::value, "two levels up");
static_assert(!std::is_convertible<QEL_Surface3d_ptr, QEL_Curve3d_ptr>::value, "");
static_assert(!std::is_convertible<QEL_Geometry_ptr, QEL_Curve3d_ptr>::value, "");
static_assert(!std::is_convertible<QEL_Curve2d_ptr, QEL_Curve3d_ptr>::value, "");

// Lists follow the same direction as their elements. The last line also keeps a list of plain
// points from passing for a list of geometry pointers.
static_assert(std::is_convertible<ListOfQEL_Surface3d_ptr, ListOfQEL_Geometry3d_ptr>::value, "");
static_assert(std::is_convertible<ListOfQEL_NurbsSurface3d_ptr, ListOfQEL_Surface3d_ptr>::value, "");
static_assert(!std::is_convertible<ListOfQEL_Geometry3d_ptr, ListOfQEL_Surface3d_ptr>::value, "");
static_assert(!std::is_convertible<ListOfQEL_Curve3d_ptr, ListOfQEL_Surface3d_ptr>::value, "");
static_assert(!std::is_convertible<ListOfQEL_3dPoint, ListOfQEL_Geometry3d_ptr>::value, "");

// Whether QEL_DistUtils::closestPoint(point, pointer, foot, fourth, &dist, nullptr) is a valid call.
template <class P, class Fourth, class = void>
struct ClosestPointCompiles : std::false_type {};
// Chosen only when the call inside decltype is well formed; otherwise substitution fails quietly
// and the primary template answers false. The arguments go in as const lvalues of P, so any match
// has to come through an implicit conversion of the pointer.
template <class P, class Fourth>
struct ClosestPointCompiles<
    P, Fourth,
    std::void_t<decltype(QEL_DistUtils::closestPoint(std::declval<QEL_3dPoint const&>(), std::declval<P const&>(),
                                                     std::declval<QEL_3dPoint&>(), std::declval<Fourth>(),
                                                     std::declval<double*>(), nullptr))>> : std::true_type {};

// With nullptr as the fourth argument the type of that output cannot tell the overloads apart, so
// the pointer kind alone has to decide without ambiguity.
static_assert(ClosestPointCompiles<QEL_NurbsSurface3d_ptr, std::nullptr_t>::value, "the surface overload");
static_assert(ClosestPointCompiles<QEL_NurbsCurve3d_ptr, std::nullptr_t>::value, "the curve overload");
// A surface with a parameter output for a curve: no overload, rather than an empty curve.
static_assert(!ClosestPointCompiles<QEL_NurbsSurface3d_ptr, double*>::value, "");

// The unit square in z = 0 as a bilinear NURBS patch.
QEL_NurbsSurface3d_ptr unitSquare()
{
    QEL_NurbsSurface3d_ptr s;
    // The corners are passed in order around the square, and both parameter ranges are the unit
    // interval, so a point (x, y, 0) of the patch has its coordinates between 0 and 1.
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0),
                                    QEL_3dPoint(0, 1, 0), QEL_Interval::Unit, QEL_Interval::Unit));
    return s;
}

TEST(SmartPointerKinds, ANurbsSurfaceReachesTheSurfaceOverload)
{
    const QEL_NurbsSurface3d_ptr surface = unitSquare();
    // The first two points lie straight above or below the square, so the foot keeps x and y and
    // the distance is |z|. The third has x = 2 outside the patch, so its foot stops at the edge x
    // = 1, a distance of 1 away.
    struct Case {
        QEL_3dPoint point, foot;
        double dist;
    } cases[] = {
        {QEL_3dPoint(0.3, 0.4, 2.0), QEL_3dPoint(0.3, 0.4, 0.0), 2.0},
        {QEL_3dPoint(0.75, 0.5, -1.5), QEL_3dPoint(0.75, 0.5, 0.0), 1.5},
        {QEL_3dPoint(2.0, 0.5, 0.0), QEL_3dPoint(1.0, 0.5, 0.0), 1.0},  // beyond the u border
    };
    for (const auto& c : cases) {
        QEL_3dPoint foot;
        // No distance is negative, so an output left unwritten by the call fails the comparison
        // below.
        double dist = -1.0;
        QEL_DistUtils::closestPoint(c.point, surface, foot, nullptr, &dist, nullptr);
        EXPECT_NEAR(Dist(foot, c.foot), 0.0, 1e-9);
        EXPECT_NEAR(dist, c.dist, 1e-9);
    }
    // Calls through a converted pointer may hold references for a while, but none may remain: the
    // local pointer is the sole owner again.
    EXPECT_EQ(surface->RefCount(), 1);
}

TEST(SmartPointerKinds, APolylineCurveIsMeasuredAsACurve)
{
    // One parameter for each vertex of the polyline; the same list then serves as the places at
    // which the length is evaluated.
    QEL_ListOfDouble parameters;
    for (double t : {0.0, 1.0, 2.0})
        parameters.Append(t);
    // Legs of 3 and 4 at a right angle.
    QEL_PolylineCurve3d_ptr polyline;
    polyline.Create(new QEL_PolylineCurve3d(
        points3({QEL_3dPoint(0, 0, 0), QEL_3dPoint(3, 0, 0), QEL_3dPoint(3, 4, 0)}), parameters));
    QEL_ListOfDouble lengths;
    // The lengths accumulate from the start of the curve: 0 at the first vertex, 3 after the first
    // leg, 3 + 4 = 7 after the second.
    QEL_MeasureUtils::evalArcLength(polyline, parameters, lengths);
    ASSERT_EQ(lengths.size(), 3u);
    EXPECT_NEAR(lengths[0], 0.0, 1e-9);
    EXPECT_NEAR(lengths[1], 3.0, 1e-9);
    EXPECT_NEAR(lengths[2], 7.0, 1e-9);
}

TEST(SmartPointerKinds, ListsOfSurfacesServeAsListsOfGeometry)
{
    // The 50 reserves room and adds no elements, as the size of 3 after three appends shows. It
    // makes the capacity check on the converted list meaningful: that list is sized to its
    // contents, not to the source's reserve.
    ListOfQEL_Surface3d_ptr surfaces(50);
    surfaces.Append(unitSquare());
    surfaces.Append(QEL_Surface3d_ptr());
    surfaces.Append(unitSquare());
    {
        // The conversion builds a separate list whose pointers share the surfaces, hence a count
        // of 2 inside this block and 1 again after it.
        const ListOfQEL_Geometry3d_ptr geometry = surfaces;
        ASSERT_EQ(geometry.size(), 3u);
        EXPECT_EQ(geometry.Vector().capacity(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            // The empty pointer in the middle keeps its slot, so indices match between both lists;
            // casting its null pointer gives null again.
            EXPECT_EQ(geometry[i].DataPtr(), static_cast<QEL_Geometry3d*>(surfaces[i].DataPtr()));
            if (surfaces[i].IsValid()) {
                EXPECT_EQ(surfaces[i]->RefCount(), 2);
            }
        }
    }
    EXPECT_EQ(surfaces[0]->RefCount(), 1);
    EXPECT_EQ(surfaces[2]->RefCount(), 1);
    EXPECT_EQ(ListOfQEL_Geometry3d_ptr(ListOfQEL_Surface3d_ptr(0)).Vector().capacity(), 0u);

    // A host hands its surfaces to an operator input as they are.
    QEL_FilletSurfaceCreator creator;
    creator.setInputSet(0, surfaces);
    const ListOfQEL_Geometry3d_ptr taken = creator.getInputSet(0);
    // Unlike the plain conversion, the input set closes the gap, so its second entry is the
    // surface at index 2 of the source list.
    ASSERT_EQ(taken.size(), 2u);  // the empty pointer is skipped
    EXPECT_EQ(taken[0].DataPtr(), static_cast<QEL_Geometry3d*>(surfaces[0].DataPtr()));
    EXPECT_EQ(taken[1].DataPtr(), static_cast<QEL_Geometry3d*>(surfaces[2].DataPtr()));
}

}  // namespace
