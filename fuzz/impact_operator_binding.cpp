// The impact operator binding random objects to random references (invalid ones, NaN points,
// curved ones), with random projection directions and extension on and off: nothing may crash,
// every governing index is a reference or (size_t)-2, bound points have finite coordinates, the
// distance extremes are ordered once a point is bound, and the used references are valid,
// distinct and governing.
#include "FuzzImpactObjects.h"
#include "operators/ImpactOperatorAccess.h"

#include <cmath>

namespace {

using namespace impact_fuzz;
using Access = qel_detail::ImpactOperatorAccess;

// Larger than any real index, so the range test on governing indices has to allow it by name.
constexpr size_t UNBOUND = static_cast<size_t>(-2);

// Two to five points give a Bezier curve of degree one to four. The result of the creation is
// ignored, so a refused curve is passed on as well.
QEL_Geometry3d_ptr curved(FuzzInput& in)
{
    ListOfQEL_3dPoint points;
    const size_t n = 2 + in.index(4);
    for (size_t k = 0; k < n; ++k)
        points.Append(nearPoint(in));
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d());
    (void)c->createBezierCurve(points, QEL_Interval::Unit);
    return QEL_Geometry3d_ptr(c);
}

QEL_Geometry3d_ptr bent(FuzzInput& in)
{
    MatrixOfQEL_3dPoint net(3, 3);
    // The base is a flat 3 by 3 grid, k = 5 giving (1, 2, 0); each point is then displaced by 0.3
    // of a random point, which bends the surface.
    for (size_t k = 0; k < 9; ++k)
        net[k] = QEL_3dPoint(static_cast<double>(k / 3), static_cast<double>(k % 3), 0) + (nearPoint(in) - QEL_3dPoint::Origin) * 0.3;
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d());
    (void)s->createBezierSurface(net, QEL_Interval::Unit, QEL_Interval::Unit);
    return QEL_Geometry3d_ptr(s);
}

// Two of the five cases fall to the shared object generator, the others give a curve, a surface or
// a vertex.
QEL_Geometry3d_ptr anyObject(FuzzInput& in)
{
    switch (in.byte() % 5) {
    case 0: return curved(in);
    case 1: return bent(in);
    case 2: return own(new QEL_Vertex3d(nearPoint(in)));
    default: return object(in);
    }
}

ListOfQEL_Geometry3d_ptr someObjects(FuzzInput& in)
{
    ListOfQEL_Geometry3d_ptr list;
    const size_t n = in.index(5);
    for (size_t k = 0; k < n; ++k)
        list.Append(anyObject(in));
    return list;
}

bool isFinitePoint(const QEL_3dPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

void checkBinding(const QEL_ImpactOperator& op)
{
    // Before the operator is initialized there is no binding to look at.
    if (!op.isInitialized())
        return;
    const size_t references = op.getReferenceObjectCount();
    for (size_t i = 0; i < op.getGeometryObjectCount(); ++i) {
        const QEL_ListOfSizeType& governing = Access::pointReference(op, i);
        const ListOfQEL_3dPoint& local = Access::localCoordinates(op, i);
        // The two lists run in parallel: entry j holds the governing reference and the local
        // coordinates of the same point.
        FUZZ_CHECK(local.size() == governing.size());
        bool bound = false;
        for (size_t j = 0; j < governing.size(); ++j) {
            const size_t r = governing[j];
            FUZZ_CHECK(r < references || r == UNBOUND);
            // The coordinates of an unbound point carry no promise and are not examined.
            if (r == UNBOUND)
                continue;
            bound = true;
            FUZZ_CHECK(isFinitePoint(local[j]));
        }
        if (bound)
            FUZZ_CHECK(Access::minDistance(op, i) <= Access::maxDistance(op, i));
        const QEL_ListOfSizeType& used = Access::usedReferences(op, i);
        for (size_t k = 0; k < used.size(); ++k) {
            FUZZ_CHECK(used[k] < references);
            size_t at = 0;
            // findFirst gives the earliest position, so a repeat is caught: in 4, 7, 4 the entry
            // at position 2 is found at 0.
            FUZZ_CHECK(used.findFirst(used[k], at) && at == k);
            // A used reference must govern at least one point of this object.
            FUZZ_CHECK(governing.findFirst(used[k], at));
        }
        // Ties the two lists together: some point is bound exactly when some reference is used.
        FUZZ_CHECK(bound == (used.size() > 0));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    QEL_ImpactOperator op;
    for (int step = 0; step < 12 && !in.empty(); ++step) {
        // The setters come in random order, so each may arrive before or after the objects and
        // references are there.
        switch (in.byte() % 8) {
        case 0: op.setReferenceObjects(someObjects(in)); break;
        case 1: op.setGeometryObjects(someObjects(in)); break;
        case 2: op.setExtensionUsage(in.byte() % 2); break;
        case 3: op.setProjectionDirection(in.byte() % 2 ? vector(in) : nearPoint(in) - QEL_3dPoint::Origin); break;
        case 4: op.setControlPointMode(in.byte() % 2); break;
        case 5: op.setMinDegree(in.smallInt(-1, 6)); break;
        case 6: op.setSurfaceApproach(in.byte() % 2); op.setKeepRatio(in.byte() % 2); break;
        default: op.setCropping(in.byte() % 2); break;
        }
        // Checked after each single setter, so a binding left inconsistent by one setting is
        // noticed before the next one can hide it.
        checkBinding(op);
    }
    return 0;
}
