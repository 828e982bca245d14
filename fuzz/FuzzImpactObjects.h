/*
 * Builds the geometry arguments of a fuzz run by spending bytes from one shared FuzzInput. objects
 * draws a list length and calls object for each entry; object picks a kind and fills it through
 * point, plane and rectangle. nearPoint and vector stand apart, for callers that need single
 * points or directions. The read position is the only shared state, so adding, dropping or
 * reordering a draw changes what a stored input decodes to.
 */
#pragma once

// Random object lists for the impact operator: nulls, unknown kinds, immutable meshes, faces on
// other surfaces, degenerate curves and planes.
#include "FuzzInput.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/geometry/Vertex.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfaces/OffsetSurface.h"
#include "qel/topology/Face.h"
#include "qel/topology/MultiFace.h"
#include "qel/topology/SurfaceTopology.h"
#include "support/ArrayMeshAdapter.cpp"
#include "support/RectangleLoops.h"
#include "support/TestCurves.h"

namespace impact_fuzz {

inline QEL_Geometry3d_ptr own(QEL_Geometry3d* x) { return qel_test::adopt<QEL_Geometry3d_ptr>(x); }

// A mesh that may not be changed.
inline QEL_Geometry3d_ptr frozenMesh()
{
    QEL_TestArrayMesh* mesh = QEL_TestArrayMesh::unitSquareTriangles();
    mesh->mutableMesh = false;
    return own(mesh);
}

inline QEL_3dPoint point(FuzzInput& in) { return QEL_3dPoint(in.number(), in.number(), in.number()); }

// Small coordinates mostly, so that points and references meet.
inline QEL_3dPoint nearPoint(FuzzInput& in)
{
    // The first byte chooses the branch, the second gives a multiple of 0.1 in [-2, 2]: 45 gives
    // 45 % 41 = 4, then (4 - 20) / 10 = -1.6.
    const auto c = [&in]() { return in.byte() < 230 ? (in.byte() % 41 - 20) / 10.0 : in.number(); };
    // Separate declarators fix the order of the draws; as constructor arguments they could be
    // evaluated in any order.
    const double x = c(), y = c(), z = c();
    return QEL_3dPoint(x, y, z);
}

// Mostly grid values in [0, 1], now and then any number.
inline double gridValue(FuzzInput& in)
{
    // One byte serves as both choice and value: 27 gives 27 % 11 = 5, so 0.5, while 240 and above
    // draw a number.
    const int b = in.byte();
    return b < 240 ? (b % 11) / 10.0 : in.number();
}

inline QEL_Surface3d_ptr plane(FuzzInput& in)
{
    const QEL_3dPoint o = point(in);
    const double w = in.number(), h = in.number();
    QEL_Surface3d_ptr s;
    // The corners run round a rectangle at constant z; a zero w or h collapses it, and NaN or
    // infinite values pass through unfiltered.
    s.Create(new QEL_NurbsSurface3d(o, QEL_3dPoint(o.x + w, o.y, o.z), QEL_3dPoint(o.x + w, o.y + h, o.z),
                                    QEL_3dPoint(o.x, o.y + h, o.z), QEL_Interval::Unit, QEL_Interval::Unit));
    return s;
}

inline ListOfQEL_Curve2d_ptr rectangle(FuzzInput& in)
{
    // The corners are not sorted, so u0 may exceed or equal u1, and likewise for v.
    const double u0 = gridValue(in), v0 = gridValue(in), u1 = gridValue(in), v1 = gridValue(in);
    return qel_test::rectangleLoop(u0, v0, u1, v1, false);
}

inline QEL_Geometry3d_ptr object(FuzzInput& in)
{
    // Spent input reads as 0 and so yields a null pointer. Faces own two of the twelve cases and
    // come up twice as often as any other kind.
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
        // The result is dropped on purpose: the face is returned whether or not it takes the loop.
        if (in.byte() % 2)
            (void)f->setOuterLoop(rectangle(in), false);
        return QEL_Geometry3d_ptr(f);
    }
    case 9: {
        QEL_MultiFace_ptr f;
        f.Create(new QEL_MultiFace(plane(in)));
        // The index, 0 to 2, is drawn without regard to how many faces f holds.
        if (in.byte() % 2)
            (void)f->setOuterLoop(in.index(3), rectangle(in), false);
        return QEL_Geometry3d_ptr(f);
    }
    case 10: return own(new QEL_SurfaceTopology());
    default: return own(new QEL_NurbsCurve3d());
    }
}

inline ListOfQEL_Geometry3d_ptr objects(FuzzInput& in)
{
    ListOfQEL_Geometry3d_ptr list;
    // Zero to five entries, nulls included; if the bytes run out midway, the remaining entries are
    // null.
    const size_t n = in.index(6);
    for (size_t k = 0; k < n; ++k)
        list.Append(object(in));
    return list;
}

inline QEL_3dVector vector(FuzzInput& in)
{
    switch (in.byte() % 4) {
    case 0: return QEL_3dVector::Zero;
    case 1: return QEL_3dVector::Unset;
    default: return QEL_3dVector(in.number(), in.number(), in.number());
    }
}

} // namespace impact_fuzz
