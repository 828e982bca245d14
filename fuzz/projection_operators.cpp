// The surface and point projection operators on surfaces, bases and points made from the
// fuzzer's bytes: bicubic inputs with NaN, unset and far values among their control points, base
// lists of planes, faces (with or without a hole), grid meshes, points and empty slots, any
// direction, distance limit and flag. A refused run carries exactly one code (2 without input, 3
// with an empty base), a successful one none; results are valid NURBS surfaces with finite nets,
// projected points are finite, and the input surface is left as it was.
#include "FuzzInput.h"
#include "FuzzNurbs.h"
#include "support/ArrayMeshAdapter.cpp"

#include "qel/geometry/Vertex.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/SurfaceProjectionOperator.h"
#include "qel/operators/Vertex3dProjectionOperator.h"
#include "qel/topology/Face.h"

#include <cmath>
#include <vector>

namespace {

double coordinate(FuzzInput& in) { return in.byte() % 8 ? (static_cast<int>(in.byte()) - 128) / 64.0 : in.number(); }

bool finite(QEL_3dPoint const& p)
{
    for (int c = 0; c < 3; ++c)
        if (!std::isfinite(p[c]) || isUnset(p[c]))
            return false;
    return true;
}

QEL_NurbsSurface3d_ptr inputOf(FuzzInput& in)
{
    const std::size_t degree = 1 + in.index(3);
    const std::size_t nu = degree + 1 + in.index(2), nv = degree + 1 + in.index(2);
    auto* nurbs = new QEL_NurbsSurface3d(QEL_KnotVector(degree, nu, QEL_Interval(0, 1), true),
                                         QEL_KnotVector(degree, nv, QEL_Interval(0, 1), true), false);
    const double lift = in.byte() / 128.0;
    for (std::size_t i = 0; i < nu; ++i)
        for (std::size_t j = 0; j < nv; ++j) {
            QEL_3dPoint p(double(i) / double(nu - 1), double(j) / double(nv - 1), lift);
            if (in.byte() % 4 == 0)
                p = QEL_3dPoint(p[0] + coordinate(in) / 8, p[1] + coordinate(in) / 8, p[2] + coordinate(in) / 8);
            nurbs->setControlPoint(i, j, p);
        }
    QEL_NurbsSurface3d_ptr s;
    s.Create(nurbs);
    return s;
}

QEL_Surface3d_ptr planeOf(FuzzInput& in)
{
    const double a = (static_cast<int>(in.byte()) - 128) / 128.0;
    const double b = a + 0.05 + in.byte() / 64.0;
    const double z = (static_cast<int>(in.byte()) - 128) / 64.0;
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(a, a, z), QEL_3dPoint(b, a, z), QEL_3dPoint(b, b, z),
                                    QEL_3dPoint(a, b, z), QEL_Interval(0, 1), QEL_Interval(0, 1)));
    return s;
}

ListOfQEL_Curve2d_ptr holeLoop(double lo, double hi)
{
    const QEL_2dPoint c[] = {QEL_2dPoint(lo, lo), QEL_2dPoint(lo, hi), QEL_2dPoint(hi, hi), QEL_2dPoint(hi, lo)};
    ListOfQEL_Curve2d_ptr curves;
    for (int k = 0; k < 4; ++k) {
        QEL_Curve2d_ptr segment;
        segment.Create(new QEL_NurbsCurve2d(c[k], c[(k + 1) % 4], QEL_Interval(0, 1)));
        curves.Append(segment);
    }
    return curves;
}

ListOfQEL_Geometry3d_ptr baseOf(FuzzInput& in)
{
    ListOfQEL_Geometry3d_ptr base;
    const std::size_t n = in.index(4);
    for (std::size_t k = 0; k < n; ++k) {
        switch (in.byte() % 5) {
        case 0: base.Append(planeOf(in)); break;
        case 1: {
            QEL_Face_ptr face;
            face.Create(new QEL_Face(planeOf(in)));
            if (in.byte() % 2) {
                const double lo = 0.1 + in.byte() / 1024.0;
                face->addLoop(holeLoop(lo, lo + 0.05 + in.byte() / 1024.0));
            }
            base.Append(face);
            break;
        }
        case 2: {
            QEL_TestArrayMesh_ptr mesh;
            mesh.Create(QEL_TestArrayMesh::grid(1 + in.index(4), 1 + in.index(4), 0.1 + in.byte() / 128.0,
                                                in.byte() % 2));
            base.Append(mesh);
            break;
        }
        case 3: {
            QEL_Vertex3d_ptr vertex;
            vertex.Create(new QEL_Vertex3d(QEL_3dPoint(coordinate(in), coordinate(in), coordinate(in))));
            base.Append(vertex);
            break;
        }
        default: base.Append(QEL_Geometry3d_ptr()); break;
        }
    }
    return base;
}

QEL_3dVector directionOf(FuzzInput& in)
{
    switch (in.byte() % 5) {
    case 0: return QEL_3dVector::Unset;
    case 1: return QEL_3dVector(0, 0, -1);
    case 2: return QEL_3dVector(0, 0, 1e-5);
    case 3: return QEL_3dVector(coordinate(in), coordinate(in), coordinate(in));
    default: return QEL_3dVector(in.number(), in.number(), in.number());
    }
}

QEL_ParamDirection dirOf(FuzzInput& in) { return static_cast<QEL_ParamDirection>(in.smallInt(-1, 2)); }

void checkCodes(QEL_GeoBaseOperator const& op, bool ran, bool noInput, bool emptyBase)
{
    QEL_ListOfInt const& codes = op.getProgressInfo();
    if (noInput) {
        FUZZ_CHECK(!ran && codes.size() == 1 && codes[0] == 2);
    } else if (emptyBase) {
        FUZZ_CHECK(!ran && codes.size() == 1 && codes[0] == 3);
    } else if (ran) {
        FUZZ_CHECK(codes.size() == 0);
    } else {
        FUZZ_CHECK(codes.size() <= 1);
        if (codes.size() == 1)
            FUZZ_CHECK(codes[0] == 4);
    }
}

void projectSurface(FuzzInput& in)
{
    const QEL_NurbsSurface3d_ptr input = in.byte() % 8 ? inputOf(in) : QEL_NurbsSurface3d_ptr();
    const std::vector<double> before = input.IsNull() ? std::vector<double>() : surfaceState(input->base());
    const ListOfQEL_Geometry3d_ptr base = baseOf(in);
    QEL_SurfaceProjectionOperator op;
    op.setInputSurface(input);
    op.setProjectionBase(base);
    op.setProjectionDirection(directionOf(in));
    if (in.byte() % 2)
        op.setMaxDistance(in.byte() % 4 ? in.byte() / 16.0 : in.number());
    if (in.byte() % 2)
        op.setDeviationTolerance(in.byte() % 4 ? in.byte() / 256.0 : in.number());
    op.setDeviationEvaluation(in.byte() % 2);
    op.setExtensionPermission(in.byte() % 2);
    op.setBoundaryPlaneUsage(in.byte() % 2);
    // Small searches keep one run short.
    op.setMaxDegree(QEL_PARAM_BOTH, 1 + in.smallInt(0, 2));
    op.setMaxNSegments(QEL_PARAM_BOTH, 1 + in.smallInt(0, 2));
    op.setMaxDegree(dirOf(in), in.smallInt(1, 3));
    const bool ran = op.run();
    checkCodes(op, ran, input.IsNull(), base.size() == 0);
    ListOfQEL_Surface3d_ptr results = op.getResult();
    FUZZ_CHECK(ran == (results.size() > 0));
    for (std::size_t k = 0; k < results.size(); ++k) {
        FUZZ_CHECK(!results[k].IsNull() && results[k]->isValid());
        FUZZ_CHECK(results[k]->IsAKindOf(QEL_NurbsSurface3d::ClassName()));
        MatrixOfQEL_3dPoint net;
        FUZZ_CHECK(QEL_NurbsSurface3d_ptr(results[k])->getControlPoints(net));
        for (std::size_t i = 0; i < net.size(); ++i)
            FUZZ_CHECK(finite(net[i]));
    }
    const double deviation = op.getMaxDeviation(nullptr, nullptr);
    FUZZ_CHECK(std::isfinite(deviation) && deviation >= 0.0);
    if (!input.IsNull())
        FUZZ_CHECK(same(surfaceState(input->base()), before));
}

void projectPoint(FuzzInput& in)
{
    QEL_3dPoint p(coordinate(in), coordinate(in), coordinate(in));
    if (in.byte() % 8 == 0)
        p = QEL_3dPoint::Unset;
    const ListOfQEL_Geometry3d_ptr base = baseOf(in);
    QEL_Vertex3dProjectionOperator op;
    if (in.byte() % 2) {
        op.setInputPosition(p);
    } else {
        QEL_Vertex3d_ptr vertex;
        if (in.byte() % 4)
            vertex.Create(new QEL_Vertex3d(p));
        else
            p = QEL_3dPoint::Unset;
        op.setInputVertex(vertex);
    }
    op.setProjectionBase(base);
    op.setProjectionDirection(directionOf(in));
    if (in.byte() % 2)
        op.setMaxDistance(in.byte() % 4 ? in.byte() / 16.0 : in.number());
    op.setSkipLoops(in.byte() % 2);
    op.setSkipHoles(in.byte() % 2);
    op.setExtensionPermission(in.byte() % 2);
    op.setBoundaryPlaneUsage(in.byte() % 2);
    const bool ran = op.run();
    checkCodes(op, ran, !finite(p), base.size() == 0);
    if (ran) {
        FUZZ_CHECK(finite(op.getResultPosition()));
        FUZZ_CHECK(finite(op.getResult()->getPoint()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    if (in.byte() % 2)
        projectSurface(in);
    else
        projectPoint(in);
    return 0;
}
