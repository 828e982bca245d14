/*
 * Builds an exact sphere from six rational patches of degree 4 by 4, one for each face of a cube.
 * One face net is made from a small table of control point classes, scaled by the radius, and then
 * rotated six times about the centre.
 */
#include "qel/utils/CreationUtils.h"

#include "qel/curves/detail/AngleSweep.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"

#include <cmath>

namespace {

constexpr double kTolerance = 1.490116119385e-8;

// One class of index pairs of the face net: the unit-sphere vector (x, |y|, |z|) before division
// by the denominator, the denominator and the weight.
struct FaceEntry {
    // y and z are stored without sign and get it from signOf. Swapping the row and column class
    // swaps y and z, so the table is symmetric.
    double x, y, z, denominator, weight;
};

// Classes of a row or column index: 0 for 0 and 4, 1 for 1 and 3, 2 for the middle.
constexpr FaceEntry kFaceEntries[3][3] = {
    {{0.5773502691896257, 0.5773502691896257, 0.5773502691896257, 1.0, 1.0},
     {3.5773502691896257, 1.5773502691896257, 3.5773502691896257, 5.04145188432738, 0.8912112036083971},
     {3.8867513459481287, 0.0, 3.8867513459481287, 5.1547005383792515, 0.8591167563965418}},
    {{3.5773502691896257, 3.5773502691896257, 1.5773502691896257, 5.04145188432738, 0.8912112036083971},
     {9.886751345948129, 4.196152422706632, 4.196152422706632, 9.886751345948129, 0.6179219591217581},
     {10.505553499465135, 0.0, 4.113248654051871, 9.04145188432738, 0.5327726615983149}},
    {{3.8867513459481287, 3.8867513459481287, 0.0, 5.1547005383792515, 0.8591167563965418},
     {10.505553499465135, 4.113248654051871, 0.0, 9.04145188432738, 0.5327726615983149},
     {5.8452994616207485, 0.0, 0.0, 4.1547005383792515, 0.46163339315325014}},
};

// Indices 0 and 4, as well as 1 and 3, mirror each other and share a class. The middle index has
// sign 0, matching the zero coordinates in the table.
std::size_t indexClass(std::size_t i) { return i == 2 ? 2 : (i == 1 || i == 3 ? 1 : 0); }
double signOf(std::size_t i) { return i < 2 ? -1.0 : (i > 2 ? 1.0 : 0.0); }

// The face vector of patch k: patch 0 is the face of positive x, the others its images.
QEL_3dVector mapToPatch(std::size_t k, QEL_3dVector const& p)
{
    // The six maps are proper rotations, so the patches have the same orientation. They carry
    // positive x to x, z, -x, -y, -z and y in turn, which covers the cube.
    switch (k) {
    case 0: return p;
    case 1: return QEL_3dVector(-p.z, p.y, p.x);
    case 2: return QEL_3dVector(-p.x, p.y, -p.z);
    case 3: return QEL_3dVector(-p.y, -p.x, -p.z);
    case 4: return QEL_3dVector(-p.y, p.z, -p.x);
    default: return QEL_3dVector(-p.y, p.x, p.z);
    }
}

} // namespace

bool QEL_CreationUtils::createSphere(QEL_3dPoint const& centre, double const& radius, ListOfQEL_Surface3d_ptr& result)
{
    result.RemoveAll(false);
    // A negative radius passes. It mirrors the points through the centre, which turns the patches'
    // orientation over relative to the outside.
    if (!qel_detail::isFinitePoint(centre, 3) || !qel_detail::isFiniteValue(radius) || std::fabs(radius) < kTolerance)
        return false;
    MatrixOfQEL_3dVector face(5, 5);
    QEL_MatrixOfDouble weights(5, 5);
    for (std::size_t i = 0; i < 5; ++i) {
        for (std::size_t j = 0; j < 5; ++j) {
            FaceEntry const& e = kFaceEntries[indexClass(i)][indexClass(j)];
            const double scale = radius / e.denominator;
            // The row index runs along z and the column index along y. For radius 2 the entry (0,
            // 0) becomes (1.1547, -1.1547, -1.1547), a point on the sphere.
            face(i, j) = QEL_3dVector(scale * e.x, scale * signOf(j) * e.y, scale * signOf(i) * e.z);
            weights(i, j) = e.weight;
        }
    }
    const QEL_KnotVector knots(4, QEL_Interval::Unit);
    // Collected apart and assigned at the end, so a failure halfway leaves the result list empty.
    ListOfQEL_Surface3d_ptr patches;
    for (std::size_t k = 0; k < 6; ++k) {
        MatrixOfQEL_3dPoint net(5, 5);
        for (std::size_t i = 0; i < 5; ++i) {
            for (std::size_t j = 0; j < 5; ++j) {
                net(i, j) = centre + mapToPatch(k, face(i, j));
                if (!qel_detail::isFinitePoint(net(i, j), 3))
                    return false;
            }
        }
        QEL_NurbsSurface3d_ptr patch;
        patch.Create(new QEL_NurbsSurface3d(knots, knots, &net, &weights));
        if (patch.IsNull() || !patch->isValid())
            return false;
        patches.Append(QEL_Surface3d_ptr(patch));
    }
    result = patches;
    return true;
}
