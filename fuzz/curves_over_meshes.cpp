// Curves over meshes: construction from arbitrary base curves, meshes and settings, evaluation
// at arbitrary parameters, edits, and the marches over lists of meshes and of surfaces and faces,
// and the projection along a direction by intersections. Every call returns; evaluations of a
// valid curve inside its domain are finite; refused edits change nothing; the pieces of the march
// are valid and lie inside the curve's domain; the intersection pieces are valid curves on a
// face's surface whose swept-curve parameters lie in the curve's domain.

#include "FuzzInput.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOverSurface3d.h"
#include "qel/surfacecurves/CurveOverMesh.h"
#include "qel/surfacecurves/SurfaceIntersectionCurve.h"
#include "qel/topology/Face.h"
#include "support/ArrayMeshAdapter.cpp"

#include <cmath>
#include <utility>
#include <vector>

namespace {

// The ordinary values run from -1 (byte 0) to about 2.98 (byte 255), so they fall on, beside and
// above a mesh of unit size.
double coordinate(FuzzInput& in)
{
    // Mostly small values near the mesh, sometimes the hostile ones.
    return in.byte() % 8 == 0 ? in.number() : (static_cast<int>(in.byte()) - 64) / 64.0;
}

QEL_3dPoint point(FuzzInput& in)
{
    // Declarators are initialised from left to right, so the input goes to x, y and z in that
    // order; as arguments of a single call the three reads would have no fixed order.
    const double x = coordinate(in), y = coordinate(in), z = coordinate(in);
    return QEL_3dPoint(x, y, z);
}

// May return a null pointer (remainder 0), which callers pass on as it is, so a missing mesh is
// part of the test. Remainders 3 and 4 both lead to the grid.
QEL_MeshAdapter_ptr mesh(FuzzInput& in)
{
    QEL_MeshAdapter_ptr m;
    switch (in.byte() % 5) {
    case 0: return m;
    case 1: m.Create(QEL_TestArrayMesh::unitSquareTriangles()); break;
    case 2: m.Create(QEL_TestArrayMesh::cube()); break;
    default: {
        const std::size_t n = 1 + in.index(6);
        // Held as a raw pointer of the concrete type because the vertices are moved through it; m
        // takes ownership after the last bump.
        QEL_TestArrayMesh* grid = QEL_TestArrayMesh::grid(n, n, 1.0 / static_cast<double>(n), in.byte() % 2 == 0);
        // Bumps, sometimes a hostile vertex.
        for (int k = in.smallInt(0, 4); k > 0; --k) {
            const std::size_t v = in.index(grid->getVertexCount());
            QEL_3dPoint p = grid->getVertex(v);
            // Only z changes, so the vertices keep their layout in x and y. An ordinary bump lies
            // between -0.3 and about 0.9, and coordinate() can still supply an extreme value of
            // its own.
            p.z = in.byte() % 6 == 0 ? in.number() : coordinate(in) * 0.3;
            grid->setVertex(v, p);
        }
        m.Create(grid);
    }
    }
    return m;
}

// Returns null for one remainder in ten, otherwise a NURBS curve made from two points, which may
// coincide or hold values that are not finite.
QEL_Curve3d_ptr curve(FuzzInput& in)
{
    QEL_Curve3d_ptr c;
    if (in.byte() % 10 == 0)
        return c;
    const QEL_3dPoint a = point(in), b = point(in);
    double t0 = 0.0, t1 = 1.0;
    // The two numbers go into the interval unchecked, so the domain may be reversed, empty or NaN
    // and the classes under test have to answer for it.
    if (in.byte() % 4 == 0) {
        t0 = in.number();
        t1 = in.number();
    }
    c.Create(new QEL_NurbsCurve3d(a, b, QEL_Interval(t0, t1)));
    return c;
}

// The unset vector and the zero vector are separate cases here, since code that tests for one does
// not thereby handle the other.
QEL_3dVector direction(FuzzInput& in)
{
    switch (in.byte() % 4) {
    case 0: return QEL_3dVector::Unset;
    case 1: return QEL_3dVector(0, 0, 1);
    case 2: return QEL_3dVector(coordinate(in), coordinate(in), coordinate(in));
    default: return QEL_3dVector(0, 0, 0);
    }
}

bool finite(QEL_3dPoint const& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Holds only for a valid curve; the caller tests that first. The sample lists are parallel, so one
// index must work in all of them.
void checkValid(QEL_CurveOverMesh const& c)
{
    const QEL_Interval d = c.getDomain();
    FUZZ_CHECK(d.isValid());
    QEL_ListOfDouble const& t = c.getSampleParameters();
    FUZZ_CHECK(t.size() >= 2 && t.size() == c.getSamplePoints().size() &&
               t.size() == c.getSampleLocations().size() && t.size() == c.getSampleLocatedFlags().size());
    // Equal neighbours are accepted, but a NaN parameter is not, because it makes the comparison
    // false.
    for (std::size_t i = 1; i < t.size(); ++i)
        FUZZ_CHECK(t[i] >= t[i - 1]);
}

// Flattens each sample into five doubles: parameter, x, y, z and the located flag. Two samples
// give ten entries, so a changed sample count already shows as a changed size.
std::vector<double> snapshot(QEL_CurveOverMesh const& c)
{
    std::vector<double> s;
    QEL_ListOfDouble const& t = c.getSampleParameters();
    for (std::size_t i = 0; i < t.size(); ++i) {
        s.push_back(t[i]);
        s.push_back(c.getSamplePoints()[i].x);
        s.push_back(c.getSamplePoints()[i].y);
        s.push_back(c.getSamplePoints()[i].z);
        s.push_back(c.getSampleLocatedFlags()[i] ? 1.0 : 0.0);
    }
    return s;
}

bool same(std::vector<double> const& a, std::vector<double> const& b)
{
    if (a.size() != b.size())
        return false;
    // Compared with sameBits and not with ==, under which an unchanged NaN would differ from
    // itself and a correct refusal would look like a change.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameBits(a[i], b[i]))
            return false;
    return true;
}

// The square [a, b]^2 of the parameter plane as a loop, counter-clockwise or clockwise.
ListOfQEL_Curve2d_ptr squareLoop(double a, double b, bool clockwise)
{
    QEL_2dPoint c[4] = {{a, a}, {b, a}, {b, b}, {a, b}};
    // Exchanging the second and fourth corners reverses the sense but keeps the start: (a,a),
    // (a,b), (b,b), (b,a).
    if (clockwise)
        std::swap(c[1], c[3]);
    ListOfQEL_Curve2d_ptr loop;
    for (int k = 0; k < 4; ++k) {
        QEL_Curve2d_ptr side;
        // The remainder leads the fourth side back to the first corner, so the loop closes on
        // exactly equal points.
        side.Create(new QEL_PolylineCurve2d(c[k], c[(k + 1) % 4], QEL_Interval(0, 1)));
        loop.Append(side);
    }
    return loop;
}

} // namespace

// Reads the base curve, mesh and settings common to all routes, then takes one of three:
// projection onto a list of surfaces, faces and meshes, the march over a list of meshes, or
// repeated operations on a single curve over a mesh. The first two return early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const QEL_Curve3d_ptr base = curve(in);
    const QEL_MeshAdapter_ptr m = mesh(in);
    const bool extension = in.byte() % 2 == 0;
    const QEL_3dVector v = direction(in);
    // The two coordinates are separate reads, so their product is not a square and can pull the
    // distance below zero: -0.5 and 0.5 give 0.05 - 0.25 = -0.2.
    const double maxDistance = in.byte() % 3 == 0 ? in.number() : 0.05 + coordinate(in) * coordinate(in);
    const bool planes = in.byte() % 2 == 0;

    if (in.byte() % 8 == 0) {
        // Surfaces and meshes as the targets of a projection onto a list.
        ListOfQEL_Geometry3d_ptr list;
        for (int k = in.smallInt(0, 3); k > 0; --k) {
            if (in.byte() % 3 == 0) {
                list.Append(QEL_Geometry3d_ptr(mesh(in)));
                continue;
            }
            // The added 0.25 keeps the patch from collapsing in x for ordinary values.
            const double x0 = coordinate(in), x1 = x0 + 0.25 + std::fabs(coordinate(in));
            QEL_Geometry3d_ptr plane;
            // Three corners lie at z = 0 while the last has a height of its own, so the patch is
            // flat only when that height is zero.
            plane.Create(new QEL_NurbsSurface3d(QEL_3dPoint(x0, 0, 0), QEL_3dPoint(x1, 0, 0), QEL_3dPoint(x1, 1, 0),
                                                QEL_3dPoint(x0, 1, coordinate(in)), QEL_Interval(0, 1),
                                                QEL_Interval(0, 1)));
            // Used as two bits: 1 sets an outer loop, 2 adds a hole, 3 does both, and 0 puts the
            // bare surface on the list.
            const int loops = in.byte() % 4;
            if (loops == 0) {
                list.Append(plane);
                continue;
            }
            // A face on the plane, trimmed inside, holed, or both (its loops may be refused).
            QEL_Face_ptr face;
            face.Create(new QEL_Face(QEL_Surface3d_ptr(plane)));
            // a is at most 31/64 and b at least 33/64, so a < b holds and the outer square never
            // turns inside out.
            const double a = (in.byte() % 32) / 64.0, b = 1.0 - (in.byte() % 32) / 64.0;
            if (loops & 1)
                face->setOuterLoop(squareLoop(a, b, false), false);
            // The hole spans 0.25 to 0.75 for a = 0 and shrinks to about 0.37 to 0.63 for the
            // largest a. With a narrow outer square it sticks out of it, a case the face must
            // accept or refuse.
            if (loops & 2)
                face->addLoop(squareLoop(0.25 + a / 4, 0.75 - a / 4, true));
            list.Append(QEL_Geometry3d_ptr(face));
        }
        const bool flags[2] = {in.byte() % 2 == 0, in.byte() % 2 == 0};
        const bool enlarging = in.byte() % 2 == 0;
        // Taken before the projection, both as the range the pieces must keep to and to show
        // afterwards that the base curve was not altered.
        const QEL_Interval domain = base.IsValid() ? base->getDomain() : QEL_Interval();
        const ListOfQEL_CurveOverSurface3d_ptr pieces = QEL_CurveOverSurface3d::getCurves(
            base, list, extension, in.byte() % 2 == 0, in.byte() % 2 == 0, v, enlarging ? flags : nullptr,
            in.number(), maxDistance, in.byte() % 2 == 0);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            FUZZ_CHECK(pieces[i].IsValid() && pieces[i]->isValid());
            // Enlarging may grow a piece's base curve beyond the input's ends.
            const QEL_Interval d = pieces[i]->getDomain();
            // Without enlargement the bounds are exact: no tolerance is granted at either end.
            FUZZ_CHECK(enlarging || (d.getMin() >= domain.getMin() && d.getMax() <= domain.getMax()));
        }
        if (in.byte() % 2 == 0) {
            const ListOfQEL_SurfaceIntersectionCurve_ptr along =
                QEL_SurfaceIntersectionCurve::getCurves(base, list, in.byte() % 2 == 0, in.byte() % 2 == 0, v);
            for (std::size_t i = 0; i < along.size(); ++i) {
                FUZZ_CHECK(along[i].IsValid() && along[i]->isValid() && along[i]->getSurfaceIndex() == 0);
                // The second surface parameters of each node carry the swept curve's parameter in
                // x, which is what must lie in the base domain.
                ListOfQEL_2dPoint const& ts = along[i]->getNodeSurfaceParameters(1);
                // Intersection nodes are computed numerically, so they get a margin that grows
                // with the domain: 2e-6 for a length of 1.
                const double slack = 1e-6 * (1.0 + domain.getLength());
                for (std::size_t k = 0; k < ts.size(); ++k)
                    FUZZ_CHECK(ts[k].x >= domain.getMin() - slack && ts[k].x <= domain.getMax() + slack);
            }
            // The second alternative is true only when the domain does not equal itself, as with
            // NaN ends; no comparison could succeed then.
            if (base.IsValid())
                FUZZ_CHECK(base->getDomain() == domain || !(domain == domain));
        }
        return 0;
    }

    if (in.byte() % 4 == 0) {
        ListOfQEL_Geometry3d_ptr list;
        // Null entries are put in on purpose, besides those mesh() returns itself, so the march
        // must step over them.
        for (int k = in.smallInt(0, 3); k > 0; --k)
            list.Append(in.byte() % 4 == 0 ? QEL_Geometry3d_ptr() : QEL_Geometry3d_ptr(mesh(in)));
        const QEL_Interval domain = base.IsValid() ? base->getDomain() : QEL_Interval();
        const ListOfQEL_CurveOverMesh_ptr pieces =
            QEL_CurveOverMesh::getCurves(base, list, extension, v, maxDistance, false, planes);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            FUZZ_CHECK(pieces[i].IsValid() && pieces[i]->isValid());
            const QEL_Interval d = pieces[i]->getDomain();
            FUZZ_CHECK(d.getMin() >= domain.getMin() && d.getMax() <= domain.getMax());
        }
        if (base.IsValid())
            FUZZ_CHECK(base->getDomain() == domain || !(domain == domain));
        return 0;
    }

    QEL_CurveOverMesh_ptr c;
    // The curve may turn out invalid, for instance with a null base or mesh; the steps below still
    // run on it and expect refusals.
    c.Create(new QEL_CurveOverMesh(base, m, extension, v, maxDistance, in.byte() % 2 == 0, planes));
    for (int step = 0; step < 12 && !in.empty(); ++step) {
        const bool valid = c->isValid();
        if (valid)
            checkValid(*c);
        const std::vector<double> before = snapshot(*c);
        // The remainder runs from 0 to 64, so t can be exactly either end of the domain, where
        // span searches have their edge cases.
        const double t = in.byte() % 3 == 0 ? in.number() : c->getDomain().getValueAtBarycentricCoordinate(
                                                                 (in.byte() % 65) / 64.0);
        const int op = in.byte() % 10;
        switch (op) {
        case 0:
        case 1:
        case 2: {
            // Room for a point and three derivatives, 3 * (3 + 1) doubles, matching the depths
            // drawn below.
            double out[12];
            const std::size_t depth = in.index(4);
            const bool ok = c->evaluate3d(t, out, depth, QEL_LIMIT_FROM_BELOW);
            FUZZ_CHECK(!ok || valid);
            if (ok)
                for (std::size_t k = 0; k < 3 * (depth + 1); ++k)
                    FUZZ_CHECK(std::isfinite(out[k]));
            const QEL_3dPoint p = c->getPointAt(t);
            FUZZ_CHECK(!ok || finite(p));
            QEL_BoundingBox3d box;
            // An equality, not an implication: a valid curve must have a box and an invalid one
            // must not.
            FUZZ_CHECK(c->getBoundingBox(box) == valid);
            break;
        }
        case 3: {
            const double b = in.number();
            // t usually lies in the domain while b is arbitrary, so reversed, empty and NaN
            // intervals are frequent here and in the extension and domain change below.
            if (!c->trim(QEL_Interval(t, b)))
                FUZZ_CHECK(same(before, snapshot(*c)));
            break;
        }
        case 4: {
            const double b = in.number();
            if (!c->extend(QEL_Interval(t, b)))
                FUZZ_CHECK(same(before, snapshot(*c)));
            break;
        }
        case 5:
            if (!c->revert())
                FUZZ_CHECK(same(before, snapshot(*c)));
            break;
        case 6: {
            const double b = in.number();
            if (!c->setDomain(QEL_Interval(t, b)))
                FUZZ_CHECK(same(before, snapshot(*c)));
            break;
        }
        case 7:
            if (!c->shiftSeam(t, in.byte() % 2 == 0, 0.0, 0.0))
                FUZZ_CHECK(same(before, snapshot(*c)));
            break;
        case 8:
            if (!c->smoothParameterization(in.byte() % 2 == 0, nullptr, nullptr))
                FUZZ_CHECK(same(before, snapshot(*c)));
            break;
        default: {
            QEL_CurveOverMesh_ptr copy(in.byte() % 2 == 0 ? c->clone() : c->cloneSmart());
            // Copying must preserve invalidity as well as validity.
            FUZZ_CHECK(copy.IsValid() && copy->isValid() == valid);
            QEL_3dPoint p;
            bool located = false;
            std::size_t boundary = 0;
            // Nothing is asserted about the outcome; the call only has to return for whatever t
            // is.
            c->getMeshParameter(t, p, located, boundary);
            // The copy takes the original's place, so the remaining steps edit and check it, and
            // state it shares wrongly or lacks can surface later.
            c = copy;
        }
        }
    }
    return 0;
}
