/*
 * Builds the base lists, directions and shared settings for projection operators from fuzz bytes,
 * and checks the progress codes afterwards. Faces and bare surfaces both come from the same square
 * patch, whose unit parameter domain is what lets a hole be placed by fixed fractions. Bytes are
 * consumed as each choice is made, so adding or reordering a read changes what an existing input
 * decodes to.
 */
#pragma once

// Projection bases from the fuzzer's bytes, shared by the projection targets: lists of planes,
// faces (with or without a hole), grid meshes, points and empty slots, any direction, and the
// progress codes every projection operator reports.

#include "FuzzInput.h"
#include "support/ArrayMeshAdapter.h"

#include "qel/geometry/Vertex.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/GeoBaseOperator.h"
#include "qel/topology/Face.h"

#include <cmath>
#include <cstddef>

namespace fuzz_projection {

inline double coordinate(FuzzInput& in)
{
    return in.byte() % 8 ? (static_cast<int>(in.byte()) - 128) / 64.0 : in.number();
}

// An unset coordinate fails as well, even if its stored value would pass isfinite.
inline bool finite(QEL_3dPoint const& p)
{
    for (int c = 0; c < 3; ++c)
        if (!std::isfinite(p[c]) || isUnset(p[c]))
            return false;
    return true;
}

// A horizontal square from (a, a) to (b, b) at height z. The side is at least 0.05, so the patch
// never collapses: bytes 128 and 64 give a = 0 and b = 1.05.
inline QEL_Surface3d_ptr planeOf(FuzzInput& in)
{
    const double a = (static_cast<int>(in.byte()) - 128) / 128.0;
    const double b = a + 0.05 + in.byte() / 64.0;
    const double z = (static_cast<int>(in.byte()) - 128) / 64.0;
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(a, a, z), QEL_3dPoint(b, a, z), QEL_3dPoint(b, b, z),
                                    QEL_3dPoint(a, b, z), QEL_Interval(0, 1), QEL_Interval(0, 1)));
    return s;
}

// The corners run clockwise in the parameter plane, against the counter-clockwise corner order of
// planeOf; the modulo joins the last segment to the first corner.
inline ListOfQEL_Curve2d_ptr holeLoop(double lo, double hi)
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

inline ListOfQEL_Geometry3d_ptr baseOf(FuzzInput& in)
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
                // Both ends stay inside the unit domain: lo is at most about 0.35 and the far side
                // at most about 0.65, so the hole never touches the outer boundary.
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
        // An empty slot counts towards the list size, so a base can be non-empty and still hold no
        // geometry.
        default: base.Append(QEL_Geometry3d_ptr()); break;
        }
    }
    return base;
}

inline QEL_3dVector directionOf(FuzzInput& in)
{
    switch (in.byte() % 5) {
    case 0: return QEL_3dVector::Unset;
    case 1: return QEL_3dVector(0, 0, -1);
    // Far from unit length, so an operator that relies on the length of the direction shows it
    // here.
    case 2: return QEL_3dVector(0, 0, 1e-5);
    case 3: return QEL_3dVector(coordinate(in), coordinate(in), coordinate(in));
    default: return QEL_3dVector(in.number(), in.number(), in.number());
    }
}

inline QEL_ParamDirection dirOf(FuzzInput& in) { return static_cast<QEL_ParamDirection>(in.smallInt(-1, 2)); }

// The cases are ranked: missing input is tested before an empty base, so when both hold only code
// 2 is accepted. A run that succeeds must leave no code, and any other refusal may leave none or a
// single 4.
inline void checkCodes(QEL_GeoBaseOperator const& op, bool ran, bool noInput, bool emptyBase)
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

// The settings every projection operator shares, in one order of reading.
template <class Op>
void commonSettings(FuzzInput& in, Op& op)
{
    op.setProjectionDirection(directionOf(in));
    // When the first byte is even the setter is not called and the operator keeps the value it
    // had; otherwise distances are mostly 0 to about 15.9, zero included.
    if (in.byte() % 2)
        op.setMaxDistance(in.byte() % 4 ? in.byte() / 16.0 : in.number());
    if (in.byte() % 2)
        op.setDeviationTolerance(in.byte() % 4 ? in.byte() / 256.0 : in.number());
    op.setDeviationEvaluation(in.byte() % 2);
    op.setExtensionPermission(in.byte() % 2);
    op.setBoundaryPlaneUsage(in.byte() % 2);
}

} // namespace fuzz_projection

using namespace fuzz_projection;
