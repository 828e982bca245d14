// The mesh approximation operator on grid meshes made from the fuzzer's bytes: heights from the
// bytes with NaN, unset and far values among them, meshes turned to face x or y, collapsed grids,
// given corners and base planes, every degree mode, smoothing, extrapolation and the boundary
// variant, and a second run on the same operator. A successful run leaves a valid NURBS surface
// with a finite net and reports found corners unless corners were given; a failed run keeps the
// earlier result; the host's mesh is left as it was.
#include "FuzzInput.h"
#include "support/ArrayMeshAdapter.cpp"

#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/SurfaceMeshApproxOperator.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

double coordinate(FuzzInput& in) { return in.byte() % 16 ? (static_cast<int>(in.byte()) - 128) / 64.0 : in.number(); }

bool finite(QEL_3dPoint const& p)
{
    for (int c = 0; c < 3; ++c)
        if (!std::isfinite(p[c]) || isUnset(p[c]))
            return false;
    return true;
}

QEL_MeshAdapter_ptr meshOf(FuzzInput& in)
{
    const size_t n = 1 + in.index(5), m = 1 + in.index(5);
    const double h = in.byte() % 8 ? 0.1 + in.byte() / 128.0 : 0.0;
    QEL_TestArrayMesh* mesh = QEL_TestArrayMesh::grid(n, m, h, in.byte() % 2);
    const int turn = in.byte() % 3;
    const double a = (static_cast<int>(in.byte()) - 128) / 256.0, b = (static_cast<int>(in.byte()) - 128) / 256.0;
    for (size_t j = 0; j <= m; ++j)
        for (size_t i = 0; i <= n; ++i) {
            const double x = double(i) * h, y = double(j) * h;
            double z = a * x * x + b * x * y;
            if (in.byte() % 8 == 0)
                z += coordinate(in) / 4;
            const QEL_3dPoint p = turn == 0 ? QEL_3dPoint(x, y, z)
                                            : (turn == 1 ? QEL_3dPoint(z, x, y) : QEL_3dPoint(x, z, y));
            mesh->setVertex(j * (n + 1) + i, p);
        }
    QEL_MeshAdapter_ptr p;
    p.Create(mesh);
    return p;
}

std::vector<unsigned char> verticesOf(QEL_MeshAdapter_ptr const& mesh)
{
    std::vector<unsigned char> bytes;
    for (size_t k = 0; k < mesh->getVertexCount(); ++k) {
        const QEL_3dPoint p = mesh->getVertex(k);
        for (int c = 0; c < 3; ++c) {
            unsigned char raw[sizeof(double)];
            const double value = p[c];
            std::memcpy(raw, &value, sizeof raw);
            bytes.insert(bytes.end(), raw, raw + sizeof raw);
        }
    }
    return bytes;
}

void configure(FuzzInput& in, QEL_SurfaceMeshApproxOperator& op)
{
    // Small degrees keep one run short.
    switch (in.byte() % 3) {
    case 0: op.setMinMaxDegree(in.smallInt(0, 3), in.smallInt(0, 3)); break;
    case 1: op.setRequiredDegree(in.smallInt(0, 3), in.smallInt(0, 3)); break;
    default: break;
    }
    if (in.byte() % 2)
        op.setMaxDeviation(in.byte() % 4 ? in.byte() / 256.0 : in.number());
    op.setSmooth(in.byte() % 4 == 0);
    if (in.byte() % 2)
        op.setSmoothFactor(in.byte() % 4 ? in.byte() / 200.0 : in.number());
    op.setExtrapolate(in.byte() % 4 == 0);
    op.setMeshBoundary(in.byte() % 8 == 0);
    if (in.byte() % 4 == 0)
        op.setBasePlane(QEL_Plane(QEL_3dPoint(coordinate(in), coordinate(in), coordinate(in)),
                                  QEL_3dVector(coordinate(in), coordinate(in), coordinate(in))));
    if (in.byte() % 8 == 0)
        op.resetCalculatedPlane();
}

// Whether corners set by the harness may still wait for a run (a failed run may or may not have
// reached them).
struct Corners {
    bool given = false;
    bool known = true;
};

void runOnce(FuzzInput& in, QEL_SurfaceMeshApproxOperator& op, Corners& corners)
{
    if (in.byte() % 4 == 0) {
        QEL_3dPoint c[4];
        for (QEL_3dPoint& p : c)
            p = QEL_3dPoint(coordinate(in), coordinate(in), coordinate(in));
        op.setCornerPoints(c[0], c[1], c[2], c[3]);
        corners = Corners{true, true};
    }
    const QEL_Surface3d_ptr earlier = op.getResult();
    const bool ran = op.run();
    const QEL_Surface3d_ptr result = op.getResult();
    if (!ran) {
        FUZZ_CHECK(result.operator->() == earlier.operator->());
        corners.known = !corners.given;
        return;
    }
    FUZZ_CHECK(!result.IsNull() && result->isValid() && result->IsAKindOf(QEL_NurbsSurface3d::ClassName()));
    MatrixOfQEL_3dPoint net;
    FUZZ_CHECK(QEL_NurbsSurface3d_ptr(result)->getControlPoints(net));
    for (size_t k = 0; k < net.size(); ++k)
        FUZZ_CHECK(finite(net[k]));
    // A success has used any given corners, else found its own.
    QEL_3dPoint c[4];
    if (corners.known)
        FUZZ_CHECK(op.getCornerPoints(c[0], c[1], c[2], c[3]) == !corners.given);
    corners = Corners{false, true};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    QEL_SurfaceMeshApproxOperator op;
    const QEL_MeshAdapter_ptr mesh = in.byte() % 16 ? meshOf(in) : QEL_MeshAdapter_ptr();
    const std::vector<unsigned char> before = mesh.IsNull() ? std::vector<unsigned char>() : verticesOf(mesh);
    op.setInputMesh(mesh);
    Corners corners;
    configure(in, op);
    runOnce(in, op, corners);
    if (in.byte() % 2) {
        if (in.byte() % 4 == 0)
            op.setInputMesh(meshOf(in));
        configure(in, op);
        runOnce(in, op, corners);
    }
    if (!mesh.IsNull())
        FUZZ_CHECK(verticesOf(mesh) == before);
    return 0;
}
