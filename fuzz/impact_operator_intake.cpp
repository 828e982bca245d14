// The impact operator fed random object lists (nulls, unknown kinds, immutable meshes, faces on
// other surfaces, degenerate curves and planes) and every setter with random values: nothing may
// crash, the counts follow the lists, the operator is bound exactly when both lists are set, and
// with a list empty run and project report code 2 or 3 and change no object.
#include "FuzzInput.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/geometry/Vertex.h"
#include "qel/math/BoundingBox.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/ImpactOperator.h"
#include "qel/surfaces/OffsetSurface.h"
#include "qel/topology/Face.h"
#include "qel/topology/MultiFace.h"
#include "support/ArrayMeshAdapter.cpp"
#include "support/TestCurves.h"

#include <cstring>
#include <vector>

namespace {

QEL_Geometry3d_ptr own(QEL_Geometry3d* x) { return qel_test::adopt<QEL_Geometry3d_ptr>(x); }

// A mesh that may not be changed.
QEL_Geometry3d_ptr frozenMesh()
{
    QEL_TestArrayMesh* mesh = QEL_TestArrayMesh::unitSquareTriangles();
    mesh->mutableMesh = false;
    return own(mesh);
}

QEL_3dPoint point(FuzzInput& in) { return QEL_3dPoint(in.number(), in.number(), in.number()); }

// Mostly grid values in [0, 1], now and then any number.
double gridValue(FuzzInput& in)
{
    const int b = in.byte();
    return b < 240 ? (b % 11) / 10.0 : in.number();
}

QEL_Surface3d_ptr plane(FuzzInput& in)
{
    const QEL_3dPoint o = point(in);
    const double w = in.number(), h = in.number();
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(o, QEL_3dPoint(o.x + w, o.y, o.z), QEL_3dPoint(o.x + w, o.y + h, o.z),
                                    QEL_3dPoint(o.x, o.y + h, o.z), QEL_Interval::Unit, QEL_Interval::Unit));
    return s;
}

ListOfQEL_Curve2d_ptr rectangle(FuzzInput& in)
{
    const double u0 = gridValue(in), v0 = gridValue(in), u1 = gridValue(in), v1 = gridValue(in);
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

QEL_Geometry3d_ptr object(FuzzInput& in)
{
    switch (in.byte() % 12) {
    case 0: return QEL_Geometry3d_ptr();
    case 1: return own(new QEL_Vertex3d(point(in)));
    case 2: return own(new QEL_PolylineCurve3d(point(in), point(in), QEL_Interval::Unit));
    case 3: return own(QEL_TestArrayMesh::grid(1 + in.index(3), 1 + in.index(3), 1.0, in.byte() % 2 == 0));
    case 4: return frozenMesh();
    case 5: return own(new QEL_NurbsCurve3d(point(in), point(in), QEL_Interval::Unit));
    case 6: return QEL_Geometry3d_ptr(plane(in));
    case 7:
    case 8: {
        QEL_Surface3d_ptr surface = plane(in);
        if (in.byte() % 4 == 0)
            surface.Create(new QEL_OffsetSurface(surface, in.number()));
        QEL_Face_ptr f;
        f.Create(new QEL_Face(surface));
        if (in.byte() % 2)
            (void)f->setOuterLoop(rectangle(in), false);
        return QEL_Geometry3d_ptr(f);
    }
    case 9: {
        QEL_MultiFace_ptr f;
        f.Create(new QEL_MultiFace(plane(in)));
        if (in.byte() % 2)
            (void)f->setOuterLoop(in.index(3), rectangle(in), false);
        return QEL_Geometry3d_ptr(f);
    }
    case 10: return own(new QEL_SurfaceTopology());
    default: return own(new QEL_NurbsCurve3d());
    }
}

ListOfQEL_Geometry3d_ptr objects(FuzzInput& in)
{
    ListOfQEL_Geometry3d_ptr list;
    const size_t n = in.index(6);
    for (size_t k = 0; k < n; ++k)
        list.Append(object(in));
    return list;
}

// The bounding boxes of the objects, bit for bit (NaN compares by its bits).
std::vector<unsigned char> fingerprint(const ListOfQEL_Geometry3d_ptr& list)
{
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i < list.size(); ++i) {
        QEL_BoundingBox3d box;
        const bool ok = !list[i].IsNull() && list[i]->getBoundingBox(box);
        bytes.push_back(ok ? 1 : 0);
        if (!ok)
            continue;
        const QEL_3dPoint corners[2] = {box.getMinCorner(), box.getMaxCorner()};
        const auto* raw = reinterpret_cast<const unsigned char*>(corners);
        bytes.insert(bytes.end(), raw, raw + sizeof corners);
    }
    return bytes;
}

QEL_3dVector vector(FuzzInput& in)
{
    switch (in.byte() % 4) {
    case 0: return QEL_3dVector::Zero;
    case 1: return QEL_3dVector::Unset;
    default: return QEL_3dVector(in.number(), in.number(), in.number());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    QEL_ImpactOperator op;
    ListOfQEL_Geometry3d_ptr references, geometry;
    for (int step = 0; step < 24 && !in.empty(); ++step) {
        switch (in.byte() % 20) {
        case 0: references = objects(in); op.setReferenceObjects(references); break;
        case 1: geometry = objects(in); op.setGeometryObjects(geometry); break;
        case 2: op.setCropping(in.byte() % 2); break;
        case 3: op.setControlPointMode(in.byte() % 2); break;
        case 4: op.setExtensionUsage(in.byte() % 2); break;
        case 5: op.setKeepRatio(in.byte() % 2); break;
        case 6: op.setMinDegree(in.smallInt(-3, 40)); break;
        case 7: op.setImpactRadius(in.number()); break;
        case 8: {
            const double v[2] = {in.number(), in.number()};
            op.setParameterScale(in.byte() % 4 ? v : nullptr);
            op.setParameterShift(in.byte() % 4 ? v : nullptr);
            break;
        }
        case 9: op.setOrientation(in.smallInt(-8, 8), in.byte() % 2); break;
        case 10: op.setProjectionDirection(vector(in)); break;
        case 11: {
            QEL_ApproxUtils::Weight w(in.number(), in.number(), in.number());
            op.setSmoothingWeights(static_cast<QEL_ParamDirection>(in.smallInt(-3, 3)), w);
            break;
        }
        case 12: op.setTopology(in.byte() % 2); break;
        case 13: op.setTolerances(in.number(), in.number(), in.number(), in.number(), in.number()); break;
        case 14: op.setMaxContinuity(in.smallInt(-2, 6)); op.setContinuityCheck(in.byte() % 2); break;
        case 15: {
            ListOfQEL_3dPoint points;
            QEL_ListOfInt codes;
            op.getBorderInfo(points, codes);
            FUZZ_CHECK(points.size() == codes.size());
            op.getNeighborhoodInfo(points, codes);
            FUZZ_CHECK(points.size() == codes.size());
            break;
        }
        case 16: {
            QEL_SurfaceTopologyNeighborhoodInfo info;
            op.getNeighborhoodInfo(info);
            for (size_t k = 0; k < info.size(); ++k)
                for (int side = 0; side < 2; ++side)
                    FUZZ_CHECK(info.unit[side][k] < geometry.size());
            break;
        }
        default: {
            const std::vector<unsigned char> before = fingerprint(geometry);
            const bool moved = in.byte() % 2 ? op.run() : op.project();
            if (references.size() == 0 || geometry.size() == 0) {
                FUZZ_CHECK(!moved);
                FUZZ_CHECK(op.getProgressInfo().size() == 1);
                FUZZ_CHECK(op.getProgressInfo()[0] == (references.size() == 0 ? 2 : 3));
                FUZZ_CHECK(fingerprint(geometry) == before);
            }
            break;
        }
        }
        FUZZ_CHECK(op.getReferenceObjectCount() == references.size());
        FUZZ_CHECK(op.getGeometryObjectCount() == geometry.size());
        FUZZ_CHECK(op.isInitialized() == (references.size() > 0 && geometry.size() > 0));
    }
    return 0;
}
