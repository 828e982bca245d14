// The surface and point projection operators on surfaces, bases and points made from the
// fuzzer's bytes: bicubic inputs with NaN, unset and far values among their control points, base
// lists of planes, faces (with or without a hole), grid meshes, points and empty slots, any
// direction, distance limit and flag. A refused run carries exactly one code (2 without input, 3
// with an empty base), a successful one none; results are valid NURBS surfaces with finite nets,
// projected points are finite, and the input surface is left as it was.
#include "FuzzInput.h"
#include "FuzzNurbs.h"
#include "FuzzProjectionBases.h"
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

void projectSurface(FuzzInput& in)
{
    const QEL_NurbsSurface3d_ptr input = in.byte() % 8 ? inputOf(in) : QEL_NurbsSurface3d_ptr();
    const std::vector<double> before = input.IsNull() ? std::vector<double>() : surfaceState(input->base());
    const ListOfQEL_Geometry3d_ptr base = baseOf(in);
    QEL_SurfaceProjectionOperator op;
    op.setInputSurface(input);
    op.setProjectionBase(base);
    commonSettings(in, op);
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
