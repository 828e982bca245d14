// The deviation operator with random inputs (curves, surfaces, faces with a hole, meshes, null),
// references and settings, run twice with settings changed in between. A false run leaves no
// records; every record holds two equal non-empty lists; after a true run the smallest deviation
// is at most the largest, every recorded distance lies between them and within the active
// filters, and the sum is at least the largest deviation.

#include "FuzzGeometry.h"
#include "FuzzInput.h"
#include "qel/analysis/DeviationOperator.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/topology/Face.h"
#include "support/ArrayMeshAdapter.cpp"

#include <cfloat>
#include <cmath>

namespace {

QEL_MeshAdapter_ptr decodeMesh(FuzzInput& in)
{
    QEL_MeshAdapter_ptr m;
    switch (in.byte() % 4) {
    case 0: m.Create(QEL_TestArrayMesh::unitSquareTriangles()); break;
    case 1: m.Create(QEL_TestArrayMesh::cube()); break;
    default: {
        const std::size_t n = 1 + in.index(5);
        QEL_TestArrayMesh* grid = QEL_TestArrayMesh::grid(n, n, 1.0 / static_cast<double>(n), in.byte() % 2 == 0);
        for (int k = in.smallInt(0, 3); k > 0; --k) {
            const std::size_t v = in.index(grid->getVertexCount());
            QEL_3dPoint p = grid->getVertex(v);
            p.z = value(in);
            grid->setVertex(v, p);
        }
        m.Create(grid);
    }
    }
    return m;
}

// A face on a random surface, now and then with a rectangular hole in its parameter plane. The
// hole only on domains of moderate size: loops are tessellated by edge length, and a loop
// across a domain of length 1e300 takes seconds to tessellate, whoever asks.
QEL_Geometry3d_ptr decodeFace(FuzzInput& in)
{
    QEL_Face_ptr face;
    face.Create(new QEL_Face(decodeSurface(in), 1e-6, 1e-6));
    if (in.byte() % 2 == 0 && face->getSurface().IsValid()) {
        QEL_Surface3d_ptr const& s = face->getSurface();
        const QEL_Interval U = s->getDomain(QEL_PARAM_U), V = s->getDomain(QEL_PARAM_V);
        if (!(U.getLength() <= 100.0 && V.getLength() <= 100.0))
            return face;
        const double a = 0.1 + in.byte() / 1024.0, b = 0.6 + in.byte() / 1024.0;
        const QEL_2dPoint c[] = {QEL_2dPoint(U.getValueAtBarycentricCoordinate(a), V.getValueAtBarycentricCoordinate(a)),
                                 QEL_2dPoint(U.getValueAtBarycentricCoordinate(a), V.getValueAtBarycentricCoordinate(b)),
                                 QEL_2dPoint(U.getValueAtBarycentricCoordinate(b), V.getValueAtBarycentricCoordinate(b)),
                                 QEL_2dPoint(U.getValueAtBarycentricCoordinate(b), V.getValueAtBarycentricCoordinate(a))};
        ListOfQEL_Curve2d_ptr hole;
        for (int k = 0; k < 4; ++k) {
            QEL_Curve2d_ptr segment;
            segment.Create(new QEL_PolylineCurve2d(c[k], c[(k + 1) % 4], QEL_Interval(0.0, 1.0)));
            hole.Append(segment);
        }
        face->addLoop(hole);
    }
    return face;
}

QEL_Geometry3d_ptr decodeObject(FuzzInput& in)
{
    switch (in.byte() % 6) {
    case 0: return QEL_Geometry3d_ptr();
    case 1: return decodeCurve<QEL_NurbsCurve3d_ptr, QEL_NurbsCurve3d, QEL_3dPoint>(in);
    case 2: return decodeSurface(in);
    case 3: return decodeFace(in);
    case 4: return decodeMesh(in);
    default: {
        // A degree-1 curve: sampled at its control points.
        QEL_NurbsCurve3d_ptr c;
        const std::size_t n = 2 + in.index(6);
        c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(1, n, QEL_Interval(0.0, 1.0), true), false));
        for (std::size_t i = 0; i < n; ++i)
            c->setControlPoint(i, decodePoint<QEL_3dPoint>(in));
        return c;
    }
    }
}

// What the filters are, as the setters' rules make them.
struct Filters {
    bool minOn = false, maxOn = false;
    double minimum = DBL_MIN, maximum = DBL_MAX;

    void set(QEL_DeviationOperator& op, FuzzInput& in)
    {
        const bool on = in.byte() % 2 == 0;
        const double v = in.byte() % 3 == 0 ? in.number() : in.byte() / 64.0;
        if (in.byte() % 2 == 0) {
            op.setMinDeviation(on, v);
            minOn = on;
            if (on && v > 0.0)
                minimum = v;
        } else {
            op.setMaxDeviation(on, v);
            maxOn = on;
            if (on && v > 1e-5)
                maximum = v;
        }
    }
};

void configure(QEL_DeviationOperator& op, Filters& filters, FuzzInput& in)
{
    for (int k = in.smallInt(0, 5); k > 0; --k) {
        switch (in.byte() % 6) {
        case 0: op.setNumberOfGraphPoints(in.smallInt(-2, 12)); break;
        case 1: op.setNumberOfGraphs(in.smallInt(-2, 5)); break;
        case 2: op.setUVDirection(static_cast<QEL_ParamDirection>(in.smallInt(-1, 2))); break;
        case 3: {
            const QEL_3dVector d = in.byte() % 4 == 0 ? QEL_3dVector::Unset
                                                      : QEL_3dVector(value(in), value(in), value(in));
            op.setProjDirection(in.byte() % 2 == 0, d);
            break;
        }
        case 4: filters.set(op, in); break;
        default: op.setProjectable(in.byte() % 2 == 0); break;
        }
    }
}

void check(QEL_DeviationOperator const& op, bool ran, Filters const& filters)
{
    const ListOfQEL_AnalysisResultGraphOnCurve_ptr results = op.getResult();
    FUZZ_CHECK(ran == (results.size() > 0));
    if (!ran)
        return;
    double smallest, largest;
    QEL_3dPoint atSmallest, atLargest;
    FUZZ_CHECK(op.getMinMax(smallest, largest, atSmallest, atLargest));
    FUZZ_CHECK(smallest <= largest);
    const double sum = op.getDeviationSum();
    FUZZ_CHECK(sum >= largest);
    for (std::size_t k = 0; k < results.size(); ++k) {
        FUZZ_CHECK(results[k].IsValid());
        ListOfQEL_3dPoint base, graph;
        FUZZ_CHECK(results[k]->getGraph(base, graph));
        FUZZ_CHECK(base.size() > 0 && base.size() == graph.size());
        for (std::size_t i = 0; i < base.size(); ++i) {
            const double d = base[i].Dist(graph[i]);
            FUZZ_CHECK(std::isfinite(d));
            FUZZ_CHECK(smallest <= d && d <= largest);
            FUZZ_CHECK(!(filters.minOn && filters.minimum > d));
            FUZZ_CHECK(!(filters.maxOn && d > filters.maximum));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    QEL_DeviationOperator op;
    Filters filters;
    op.setInputObject(decodeObject(in));
    for (int k = in.smallInt(0, 3); k > 0; --k)
        op.setReference(decodeObject(in));
    configure(op, filters, in);
    check(op, op.run(), filters);
    configure(op, filters, in);
    if (in.byte() % 3 == 0)
        op.setInputObject(decodeObject(in));
    if (in.byte() % 3 == 0)
        op.setReference(decodeObject(in));
    check(op, op.run(), filters);
    return 0;
}
