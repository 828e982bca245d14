// The symmetry operator, the mesh subset operator and the variable offset creator on arbitrary
// input. Every call returns. Symmetry: one result per input, untreated inputs handed back as they
// are, run true exactly when every object was treated, adapt results mirrored in the plane. Mesh
// subset: a failed run leaves no result and the face list as it was; a replacing run lists each
// face once. Variable offset: success exactly when a result exists, which keeps the input's
// control structure; a failure reports at most one of the codes 2 to 5.

#include "FuzzInput.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface1d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/MeshSubsetOperator.h"
#include "qel/operators/SymmetryOperator.h"
#include "qel/operators/VariableOffsetSurfaceCreator.h"
#include "support/ArrayMeshAdapter.cpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

// Mostly moderate values, sometimes the hostile ones.
double value(FuzzInput& in, bool tame)
{
    // A tame value skips this test and uses one byte. Otherwise about one draw in ten is an
    // arbitrary number, NaN or infinite ones included where number() yields them.
    if (!tame && in.byte() % 10 == 0)
        return in.number();
    return (static_cast<int>(in.byte()) - 128) / 32.0;
}

QEL_3dPoint point(FuzzInput& in, bool tame)
{
    // Separate initialisers read the bytes in x, y, z order; as constructor arguments their order
    // would be left to the compiler.
    const double x = value(in, tame), y = value(in, tame), z = value(in, tame);
    return QEL_3dPoint(x, y, z);
}

QEL_KnotVector knots(FuzzInput& in, size_t degree, size_t count)
{
    if (in.byte() % 3 == 0)
        return QEL_KnotVector(degree, count, QEL_Interval(0.0, 1.0), in.byte() % 2 == 0);
    // Clamped, with random inner knots.
    QEL_ListOfDouble k;
    // The list has degree + count - 1 knots, without an extra one at each end. Degree 2 with 5
    // points gives 0, 0, two inner knots, 1, 1.
    for (size_t i = 0; i < degree; ++i)
        k.Append(0.0);
    std::vector<double> inner;
    // Inner knots lie from 1/16 to 15/16, strictly between the clamped ends, and may coincide.
    for (size_t i = degree + 1; i < count; ++i)
        inner.push_back((in.byte() % 15 + 1) / 16.0);
    // Knots must not decrease, and the draws come in any order.
    std::sort(inner.begin(), inner.end());
    for (double t : inner)
        k.Append(t);
    for (size_t i = 0; i < degree; ++i)
        k.Append(1.0);
    return QEL_KnotVector(degree, k);
}

// Case 0 has a zero normal and case 1 may have any. The remaining four cases fix the normal's z
// part at 1, so it cannot vanish.
QEL_Plane plane(FuzzInput& in)
{
    switch (in.byte() % 6) {
    case 0: return QEL_Plane(QEL_3dPoint::Origin, QEL_3dVector::Zero);
    case 1: return QEL_Plane(point(in, false), QEL_3dVector(value(in, false), value(in, false), value(in, false)));
    default: return QEL_Plane(point(in, true), QEL_3dVector(value(in, true), value(in, true), 1.0));
    }
}

void symmetry(FuzzInput& in)
{
    ListOfQEL_Geometry3d_ptr objects;
    // Chosen once for the objects together, because the mirror check further down applies only to
    // runs with moderate coordinates.
    const bool tame = in.byte() % 4 != 0;
    for (int k = in.smallInt(0, 3); k > 0; --k) {
        const size_t degree = 1 + in.index(3);
        const size_t count = degree + 1 + in.index(5);
        const bool rational = in.byte() % 3 == 0;
        if (in.byte() % 3 == 0) {
            const size_t degreeV = 1 + in.index(2), countV = degreeV + 1 + in.index(2);
            MatrixOfQEL_3dPoint net(count, countV);
            // The weights are drawn even for a non-rational surface, which then gets a null
            // pointer for them. They lie between 0.25 and 2, so none is zero or negative.
            QEL_MatrixOfDouble w(count, countV, 1.0);
            for (size_t i = 0; i < count; ++i)
                for (size_t j = 0; j < countV; ++j) {
                    net(i, j) = point(in, tame);
                    w(i, j) = 0.25 + (in.byte() % 8) / 4.0;
                }
            QEL_NurbsSurface3d_ptr s;
            s.Create(new QEL_NurbsSurface3d(knots(in, degree, count), knots(in, degreeV, countV), &net,
                                            rational ? &w : nullptr));
            objects.Append(s);
        } else {
            ListOfQEL_3dPoint points;
            QEL_ListOfDouble w;
            for (size_t i = 0; i < count; ++i) {
                points.Append(point(in, tame));
                w.Append(0.25 + (in.byte() % 8) / 4.0);
            }
            QEL_NurbsCurve3d_ptr c;
            c.Create(new QEL_NurbsCurve3d(knots(in, degree, count), &points, rational ? &w : nullptr));
            objects.Append(c);
        }
        // A null entry may follow any object, so three rounds can give six entries.
        if (in.byte() % 10 == 0)
            objects.Append(QEL_Geometry3d_ptr());
    }
    QEL_SymmetryOperator op;
    const QEL_Plane p = plane(in);
    const int mode = in.byte() % 3;
    op.setPlane(p);
    op.setMode(mode);
    op.setGeometry(objects);
    const bool all = op.run();
    const QEL_SymmetryOperator::Result r = op.getResult();
    FUZZ_CHECK(r.geometry.size() == objects.size());
    FUZZ_CHECK(r.processed == (objects.size() > 0));
    FUZZ_CHECK(!r.secondFlag && r.points.size() == 0);
    bool treatedAll = true;
    for (size_t k = 0; k < objects.size(); ++k) {
        // An object counts as untreated when the result points to the very same object. Equal
        // geometry at another address counts as treated.
        const bool same = r.geometry[k].DataPtr() == objects[k].DataPtr();
        treatedAll = treatedAll && !same;
        if (same)
            continue;
        FUZZ_CHECK(r.geometry[k].IsValid());
        const QEL_NurbsCurve3d_ptr c(r.geometry[k]);
        // Arbitrary coordinates could overflow or be NaN, which no tolerance covers, so the mirror
        // check needs tame input. It also applies only to curves in mode 1.
        if (mode != 1 || !c.IsValid() || !tame)
            continue;
        // Adapt: each pair is a point and its mirror image.
        ListOfQEL_3dPoint q;
        c->getControlPoints(q);
        const QEL_3dVector& N = p.getNormal();
        // Pairs run from both ends inwards. With five points, 0 goes with 4 and 1 with 3, while
        // the middle one has no partner and is not checked.
        for (size_t i = 0; i < q.size() / 2; ++i) {
            const QEL_3dPoint& A = q[i];
            const QEL_3dPoint& B = q[q.size() - 1 - i];
            // Steps back twice the signed distance along the normal, which takes a unit normal. In
            // the plane z = 0, (1, 2, 3) becomes (1, 2, -3).
            const QEL_3dPoint mirrored = A - (2.0 * p.getSignedDistanceTo(A)) * N;
            const double scale = 1.0 + (A - p.getOrigin()).Length() + (B - p.getOrigin()).Length();
            FUZZ_CHECK(mirrored.Dist(B) <= 1e-9 * scale);
        }
    }
    // With no objects treatedAll is still true, so run() has to answer true for an empty list.
    FUZZ_CHECK(all == treatedAll);
    // The proposals return, for curves and surfaces.
    for (size_t k = 0; k < objects.size(); ++k) {
        // Every entry is offered both as a curve and as a surface, so each function also meets
        // objects of the other kind and null ones. The answers are ignored.
        QEL_SymmetryOperator::getOptimalPlane(QEL_Curve3d_ptr(objects[k]));
        QEL_SymmetryOperator::getOptimalPlane(QEL_Surface3d_ptr(objects[k]), in.byte() % 2 ? QEL_PARAM_U : QEL_PARAM_V);
    }
}

void subsets(FuzzInput& in)
{
    const size_t n = 1 + in.index(5), m = 1 + in.index(5);
    QEL_TestArrayMesh* grid = QEL_TestArrayMesh::grid(n, m, 1.0 / static_cast<double>(n), in.byte() % 2 == 0);
    // Up to six draws change a vertex's height only. The same vertex may come up twice, and the
    // last height stays.
    for (int k = in.smallInt(0, 6); k > 0; --k) {
        const size_t v = in.index(grid->getVertexCount());
        QEL_3dPoint p = grid->getVertex(v);
        p[2] = in.byte() % 8 == 0 ? in.number() : value(in, true) * 0.2;
        grid->setVertex(v, p);
    }
    // Normals are computed after the vertices have moved, so they fit the bent grid. A face whose
    // normal is not computed keeps an unset one unless the call writes something else.
    if (in.byte() % 4 != 0) {
        std::vector<QEL_3dVector> normals;
        for (size_t f = 0; f < grid->getFaceCount(); ++f) {
            QEL_3dVector nf = QEL_3dVector::Unset;
            grid->computeFaceNormal(f, nf);
            normals.push_back(nf);
        }
        grid->setFaceNormals(normals);
    }
    // Ownership of the grid is settled here: either the pointer takes it or it is deleted at once
    // and the operator gets a null mesh. From here on it is reached through mesh only.
    QEL_MeshAdapter_ptr mesh;
    if (in.byte() % 10 != 0)
        mesh.Create(grid);
    else
        delete grid;
    const size_t faceCount = mesh.IsValid() ? mesh->getFaceCount() : 0;
    QEL_MeshSubsetOperator op;
    op.setReferenceAdapter(mesh);
    if (in.byte() % 4 == 0) {
        QEL_ListOfSizeType seed;
        // Indices may run up to two past the face count and may repeat, so the starting list can
        // name faces that do not exist.
        for (int k = in.smallInt(0, 4); k > 0; --k)
            seed.Append(in.index(faceCount + 3));
        op.setResultFaceList(seed);
    }
    // The same operator serves every run, so the face list and the modes left by one run are the
    // starting point of the next.
    for (int run = in.smallInt(1, 4); run > 0 && !in.empty(); --run) {
        const QEL_3dPoint pick = in.byte() % 8 == 0 ? QEL_3dPoint::Unset : point(in, in.byte() % 4 != 0);
        op.setRefNormalSelection(pick, value(in, false), value(in, false));
        switch (in.byte() % 4) {
        case 0: op.setMergeMode(in.byte() % 2 == 0); break;
        case 1: op.setSubtractMode(in.byte() % 2 == 0); break;
        default: break;
        }
        const bool replace = in.byte() % 3 == 0;
        // Comes after the random modes above and overrides them, including any left on by an
        // earlier run.
        if (replace) {
            op.setMergeMode(false);
            op.setSubtractMode(false);
        }
        QEL_ListOfSizeType before;
        op.getResultFaceList(before);
        const bool ok = op.run();
        QEL_ListOfSizeType after;
        op.getResultFaceList(after);
        FUZZ_CHECK(ok == op.getResult().IsValid());
        if (!ok) {
            FUZZ_CHECK(after == before);
            FUZZ_CHECK(op.getOuterBoundary().IsNull());
        } else if (replace || before.size() == 0) {
            // Only a list built afresh is checked for range and repeats. When faces are merged
            // into or taken from an earlier list, bad or double entries from the seed may remain.
            std::set<size_t> unique;
            for (size_t k = 0; k < after.size(); ++k) {
                FUZZ_CHECK(after[k] < faceCount);
                // insert() reports false in second when the index was already there, which exposes
                // a face listed twice.
                FUZZ_CHECK(unique.insert(after[k]).second);
            }
            FUZZ_CHECK(after.size() > 0);
        }
        op.getOuterBoundary();
        op.getInverseMesh();
    }
}

void offsets(FuzzInput& in)
{
    const bool tame = in.byte() % 4 != 0;
    QEL_Surface3d_ptr surface;
    // Remain 0 when no surface is made. A run that succeeded without one would then fail the check
    // on control point counts.
    size_t counts[2] = {0, 0};
    if (in.byte() % 10 != 0) {
        size_t degree[2];
        for (int d = 0; d < 2; ++d) {
            degree[d] = 1 + in.index(2);
            counts[d] = degree[d] + 1 + in.index(2);
        }
        MatrixOfQEL_3dPoint net(counts[0], counts[1]);
        QEL_MatrixOfDouble w(counts[0], counts[1], 1.0);
        // A gently curved sheet over the unit square, or arbitrary points.
        const bool sheet = in.byte() % 3 != 0;
        for (size_t i = 0; i < counts[0]; ++i)
            for (size_t j = 0; j < counts[1]; ++j) {
                // The sheet puts the points at whole steps in x and y; tame heights stay within
                // 0.8 of zero, since values reach 4 and are scaled by 0.2.
                net(i, j) = sheet ? QEL_3dPoint(double(i), double(j), value(in, tame) * 0.2) : point(in, tame);
                w(i, j) = 0.5 + (in.byte() % 4) / 4.0;
            }
        const bool rational = in.byte() % 3 == 0;
        surface.Create(new QEL_NurbsSurface3d(knots(in, degree[0], counts[0]), knots(in, degree[1], counts[1]), &net,
                                              rational ? &w : nullptr));
    }
    QEL_Surface1d_ptr law;
    if (in.byte() % 10 != 0) {
        // Decided once for the four corner values, so about a quarter of the laws are zero
        // everywhere and the offset has no distance to cover.
        const bool zero = in.byte() % 4 == 0;
        double c[4];
        for (double& x : c)
            x = zero ? 0.0 : value(in, tame) * 0.1;
        law.Create(new QEL_NurbsSurface1d(c[0], c[1], c[2], c[3], QEL_Interval(0, 1), QEL_Interval(0, 1)));
    }
    QEL_VariableOffsetSurfaceCreator creator;
    creator.setSurface(surface);
    creator.setOffset(law);
    // Any number may be passed as the tolerance; in the other runs the creator keeps its own.
    if (in.byte() % 4 == 0)
        creator.setMaxAngleTolerance(in.number());
    const bool ok = creator.run();
    const QEL_Surface3d_ptr result = creator.getResult();
    FUZZ_CHECK(ok == result.IsValid());
    const QEL_ListOfInt& codes = creator.getProgressInfo();
    if (ok) {
        FUZZ_CHECK(codes.size() == 0);
        const QEL_NurbsSurface3d_ptr r(result);
        FUZZ_CHECK(r.IsValid());
        FUZZ_CHECK(r->getControlPointCount(QEL_PARAM_U) == counts[0]);
        FUZZ_CHECK(r->getControlPointCount(QEL_PARAM_V) == counts[1]);
    } else {
        // A failure may come without a code, so the range is tested only when there is one to
        // read.
        FUZZ_CHECK(codes.size() <= 1);
        if (codes.size() == 1)
            FUZZ_CHECK(codes[0] >= 2 && codes[0] <= 5);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    switch (in.byte() % 3) {
    case 0: symmetry(in); break;
    case 1: subsets(in); break;
    default: offsets(in); break;
    }
    return 0;
}
