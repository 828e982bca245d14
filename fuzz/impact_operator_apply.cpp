// The impact operator moving random objects after the host edited references and objects in
// place (references moved or turned, knots inserted into curves, vertices added to polylines) or
// exchanged references (moved copies, other kinds, nulls, lists of other sizes), under random
// settings: nothing may crash, objects whose structure the host changed since they
// were bound stay bit for bit (without the topology, which may draw any of its curves along),
// and objects whose points were all finite before a move stay finite.
#include "FuzzImpactObjects.h"
#include "operators/ImpactOperatorAccess.h"
#include "qel/math/Transformation3d.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace impact_fuzz;
using Access = qel_detail::ImpactOperatorAccess;

// Gives two to five vertices, as the index adds 0 to 3.
QEL_Geometry3d_ptr polyline(FuzzInput& in)
{
    ListOfQEL_3dPoint points;
    const size_t n = 2 + in.index(4);
    for (size_t k = 0; k < n; ++k)
        points.Append(nearPoint(in));
    return own(new QEL_PolylineCurve3d(points));
}

// Gives zero to four objects; an empty list is a valid case, and the steps that edit an object
// test for it.
ListOfQEL_Geometry3d_ptr movingObjects(FuzzInput& in)
{
    ListOfQEL_Geometry3d_ptr list;
    const size_t n = in.index(5);
    for (size_t k = 0; k < n; ++k)
        list.Append(in.byte() % 4 == 0 ? polyline(in) : anyObject(in));
    return list;
}

bool isFinitePoint(const QEL_3dPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The points that say where an object is: control points, vertices, the point of a vertex.
std::vector<QEL_3dPoint> pointsOf(const QEL_Geometry3d_ptr& g)
{
    std::vector<QEL_3dPoint> out;
    const QEL_NurbsCurve3d_ptr curve(g);
    const QEL_PolylineCurve3d_ptr line(g);
    const QEL_Vertex3d_ptr vertex(g);
    const QEL_MeshAdapter_ptr mesh(g);
    QEL_NurbsSurface3d_ptr surface(g);
    // A face or multi-face is represented by the control points of its underlying surface, so
    // trimming plays no part in the comparison.
    if (surface.IsNull() && !QEL_Face_ptr(g).IsNull())
        surface = QEL_Face_ptr(g)->getSurface();
    if (surface.IsNull() && !QEL_MultiFace_ptr(g).IsNull())
        surface = QEL_MultiFace_ptr(g)->getSurface();
    if (!curve.IsNull()) {
        ListOfQEL_3dPoint points;
        curve->getControlPoints(points);
        for (size_t k = 0; k < points.size(); ++k)
            out.push_back(points[k]);
    } else if (!line.IsNull()) {
        for (size_t k = 0; k < line->size(); ++k)
            out.push_back((*line)[k]);
    } else if (!vertex.IsNull()) {
        out.push_back(vertex->getPoint());
    } else if (!mesh.IsNull()) {
        for (size_t k = 0; k < mesh->getVertexCount(); ++k)
            out.push_back(mesh->getVertex(k));
    } else if (!surface.IsNull()) {
        MatrixOfQEL_3dPoint net;
        surface->getControlPoints(net);
        for (size_t k = 0; k < net.size(); ++k)
            out.push_back(net[k]);
    }
    // Stays empty for a null handle or a kind not handled above. allFinite and same both hold for
    // empty lists.
    return out;
}

bool allFinite(std::vector<QEL_3dPoint> const& points)
{
    for (const QEL_3dPoint& p : points)
        if (!isFinitePoint(p))
            return false;
    return true;
}

// Comparing bytes makes a NaN equal to itself and 0.0 different from -0.0, which the == operator
// would decide the other way round.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

bool same(std::vector<QEL_3dPoint> const& a, std::vector<QEL_3dPoint> const& b)
{
    // A changed number of points already counts as a difference, and the test keeps the loop
    // within both lists.
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (!sameBits(a[k].x, b[k].x) || !sameBits(a[k].y, b[k].y) || !sameBits(a[k].z, b[k].z))
            return false;
    return true;
}

// An object changed by the host since binding, and its points after the change.
struct Edited {
    // The handle is held here too, so the entry remains after the host has exchanged its geometry
    // list.
    QEL_Geometry3d_ptr object;
    // First filled after the edit and taken anew before each move.
    std::vector<QEL_3dPoint> points;
};

// Inserts a knot into a curve or appends a vertex to a polyline; whether its structure changed.
bool editStructure(FuzzInput& in, const QEL_Geometry3d_ptr& g)
{
    const QEL_NurbsCurve3d_ptr curve(g);
    const QEL_PolylineCurve3d_ptr line(g);
    if (!curve.IsNull()) {
        const size_t before = curve->getControlPointCount();
        double t = gridValue(in);
        (void)curve->insertKnot(t, 1 + in.index(2), 1e-9, true);
        // The change is judged by the number of control points, not by the return value, so a
        // refused insertion counts as no change.
        return curve->getControlPointCount() != before;
    }
    if (!line.IsNull()) {
        const size_t before = line->size();
        (void)line->appendVertex(nearPoint(in));
        // As with knots, the size tells whether the vertex really went in.
        return line->size() != before;
    }
    return false;
}

// An odd byte gives a shift, an even one a turn about an axis through a random point. The usual
// turn value runs from -1.5 to 1.5 in quarters: byte 20 gives (7 - 6) / 4 = 0.25.
QEL_Transformation3d motion(FuzzInput& in)
{
    if (in.byte() % 2)
        return QEL_Transformation3d(nearPoint(in) - QEL_3dPoint::Origin);
    const QEL_3dVector axis = in.byte() % 4 ? nearPoint(in) - QEL_3dPoint::Origin : vector(in);
    return QEL_Transformation3d(nearPoint(in), axis, in.byte() % 4 ? (in.byte() % 13 - 6) / 4.0 : in.number(), 1,
                                0);
}

// A moved copy of a reference, another object or none, for an exchange.
QEL_Geometry3d_ptr replacementFor(FuzzInput& in, const QEL_Geometry3d_ptr& current)
{
    // A null reference always ends here, so clone is never called on it. The outcome is another
    // object or null.
    if (current.IsNull() || in.byte() % 4 == 0)
        return in.byte() % 2 ? anyObject(in) : QEL_Geometry3d_ptr();
    // The motion is applied to a clone, so the reference still held by the operator does not move
    // with it.
    QEL_Geometry3d_ptr copy(current->clone());
    if (!copy.IsNull())
        (void)copy->transform(motion(in));
    return copy;
}

void exchange(FuzzInput& in, QEL_ImpactOperator& op, const ListOfQEL_Geometry3d_ptr& references)
{
    ListOfQEL_Geometry3d_ptr current;
    ListOfQEL_Geometry3d_ptr next;
    // With three references this gives 0 to 4 pairs; picks may repeat, so one reference can be
    // listed twice with different replacements.
    const size_t n = in.index(references.size() + 2);
    for (size_t k = 0; k < n; ++k) {
        // An empty reference list gives null entries, which avoids taking an index from an empty
        // range.
        const QEL_Geometry3d_ptr r = references.size() ? references[in.index(references.size())] : QEL_Geometry3d_ptr();
        current.Append(r);
        next.Append(replacementFor(in, r));
    }
    if (in.byte() % 2 == 0) {
        // One extra object makes the two lists differ in length.
        if (in.byte() % 4 == 0)
            next.Append(anyObject(in));
        (void)op.replaceReferenceObjects(current, next);
        return;
    }
    // The first scale runs from 1.0 to just under 5.0 or is a raw number; the second stays 1.0.
    const double scale[2] = {in.byte() % 2 ? 1.0 + in.byte() / 64.0 : in.number(), 1.0};
    // The first shift runs from -0.5 to 0.5 in eighths.
    const double shift[2] = {(in.byte() % 9) / 8.0 - 0.5, in.byte() % 2 ? 0.0 : in.number()};
    op.setParameterScale(scale);
    op.setParameterShift(shift);
    op.setParameterReflection(in.byte() % 2);
    op.setOrientation(in.smallInt(-2, 5), in.byte() % 2);
    op.setKeepRatio(in.byte() % 2);
    ListOfQEL_Geometry3d_ptr whole;
    // One replacement per reference in the same order, so unlike the lists above this one has the
    // old size.
    for (size_t k = 0; k < references.size(); ++k)
        whole.Append(replacementFor(in, references[k]));
    (void)op.replaceReferenceObjects(whole);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    QEL_ImpactOperator op;
    // These are the host's own handles. Steps 5 and 6 change objects through them without any call
    // to the operator.
    ListOfQEL_Geometry3d_ptr references;
    ListOfQEL_Geometry3d_ptr geometry;
    std::vector<Edited> edited;
    // The count after the latest step; a difference shows that the operator has bound its objects
    // again.
    size_t rebinds = Access::rebindCount(op);
    for (int step = 0; step < 16 && !in.empty(); ++step) {
        switch (in.byte() % 11) {
        case 0: references = assortedObjects(in); op.setReferenceObjects(references); break;
        case 1: geometry = movingObjects(in); op.setGeometryObjects(geometry); break;
        case 2:
            op.setControlPointMode(in.byte() % 2);
            op.setDifferenceApproximation(in.byte() % 2);
            op.setSurfaceApproach(in.byte() % 2);
            break;
        case 3:
            op.setMinDegree(in.smallInt(-1, 5));
            op.setImpactRadius(in.byte() % 2 ? in.byte() / 40.0 : in.number());
            op.setProjectionDirection(in.byte() % 2 ? vector(in) : nearPoint(in) - QEL_3dPoint::Origin);
            break;
        case 4:
            op.setTolerances(1e-3, 0.01, 0, 0, 0);
            op.setMaxContinuity(in.smallInt(-1, 2));
            op.setContinuityCheck(in.byte() % 2);
            op.setTopology(in.byte() % 2);
            break;
        case 5:
            if (references.size() != 0) {
                const QEL_Geometry3d_ptr& r = references[in.index(references.size())];
                // The list may hold null references, from an earlier exchange for instance.
                if (!r.IsNull())
                    (void)r->transform(motion(in));
            }
            break;
        case 6:
            if (geometry.size() != 0) {
                const QEL_Geometry3d_ptr& g = geometry[in.index(geometry.size())];
                // Recorded only if the structure changed. An object edited twice has two entries,
                // and both are refreshed before a move.
                if (!g.IsNull() && editStructure(in, g))
                    edited.push_back({g, pointsOf(g)});
            }
            break;
        case 7:
            exchange(in, op, references);
            // Read back from the operator, so that the next edits work on the references it holds
            // after the exchange, whether or not it took the new ones.
            references = Access::referenceObjects(op);
            break;
        default: {
            std::vector<bool> finite;
            // A null object is marked false, which also keeps it out of the check after the move.
            for (size_t k = 0; k < geometry.size(); ++k)
                finite.push_back(!geometry[k].IsNull() && allFinite(pointsOf(geometry[k])));
            // Points may have changed since the edit, for example in a move with the topology on,
            // so each snapshot must be from right before this move.
            for (Edited& e : edited)
                e.points = pointsOf(e.object);
            if (in.byte() % 2)
                (void)op.project();
            else
                (void)op.run();
            // A move must not bind again by itself; that would take an edited structure as the new
            // starting state and make the comparison below meaningless.
            FUZZ_CHECK(Access::rebindCount(op) == rebinds);
            for (size_t k = 0; k < geometry.size(); ++k)
                if (finite[k])
                    FUZZ_CHECK(allFinite(pointsOf(geometry[k])));
            // Without the topology an edited object must come through the move with the same
            // number of points and the same bits.
            if (!Access::topology(op))
                for (const Edited& e : edited)
                    FUZZ_CHECK(same(pointsOf(e.object), e.points));
            break;
        }
        }
        // Rebinding takes the objects as they are now.
        if (Access::rebindCount(op) != rebinds)
            edited.clear();
        // Carried to the next step, where a move is compared with the count from before it.
        rebinds = Access::rebindCount(op);
    }
    return 0;
}
