// The average of two surface point records.

#include <cmath>

#include "qel/geometry/Surface2dPoint.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Transformation3d.h"

namespace {
// Normals or partials closer than 0.1 degree count as parallel.
constexpr double PARALLEL_ANGLE = 0.001745329252;
constexpr double HALF_PI = 1.5707963267948966;
constexpr double PI = 3.141592653589793;

// The blend of x and y with weight t on y, y flipped when it points against x.
QEL_3dVector alignedBlend(const QEL_3dVector& x, const QEL_3dVector& y, double t)
{
    // A product of exactly zero takes the second form, so perpendicular vectors are blended with y
    // reversed.
    return x * y > 0.0 ? (1.0 - t) * x + t * y : (1.0 - t) * x - t * y;
}
} // namespace

// Blends the positions, turns both records onto a common normal, reparametrizes one or both so
// that their partials refer to the same parameter directions, and only then blends the partials
// order by order. Blending earlier would mix derivatives taken along different directions.
QEL_Surface3dPoint getAverageSurfacePoint(const QEL_Surface3dPoint& a, const QEL_Surface3dPoint& b, double t,
                                          int mode, QEL_ParamDirection dir)
{
    const int k = std::min(a.getDerivativeDepth(), b.getDerivativeDepth());
    if (k < 0)
        return QEL_Surface3dPoint();
    const QEL_3dPoint position = (1.0 - t) * a.Position() + t * b.Position();
    if (k < 1 || !a.isRegular() || !b.isRegular())
        return QEL_Surface3dPoint(position);

    QEL_Surface3dPoint A = a, B = b;
    QEL_3dVector nA = a.getNormal(), nB = b.getNormal();
    if (!nA.isParallel(nB, PARALLEL_ANGLE)) {
        // Both turn about nA x nB onto a common normal, taking nB reversed when that is nearer.
        const QEL_3dVector axis = CrossProduct(nA, nB);
        double phi = nA.Angle(nB);
        // An angle of 170 degrees becomes -10: with t = 0.25, A turns by -2.5 and B by 7.5
        // degrees, which leaves the two normals opposite. The sign test in the blend n below
        // allows for that.
        if (phi > HALF_PI)
            phi -= PI;
        const QEL_Transformation3d turnA(a.Position(), axis, t * phi, 1.0, 0.0);
        const QEL_Transformation3d turnB(b.Position(), axis, -(1.0 - t) * phi, 1.0, 0.0);
        A.transform(turnA);
        // nA and nB were taken before the turn, so they are turned separately to stay in step with
        // A and B.
        turnA.applyTrafo(nA);
        B.transform(turnB);
        turnB.applyTrafo(nB);
    }

    QEL_Surface3dPoint R(static_cast<std::size_t>(k));
    R.Position() = position;
    if (mode == 1) {
        B.applyTrafo(B.getImage(A));
    } else if (mode == 2) {
        A.applyTrafo(A.getImage(B));
    } else {
        const QEL_3dVector n = nA * nB > 0.0 ? (1.0 - t) * nA + t * nB : (1.0 - t) * nA - t * nB;
        const QEL_3dVector aSu = A.Derivative(1, 0), aSv = A.Derivative(0, 1);
        const QEL_3dVector bSu = B.Derivative(1, 0), bSv = B.Derivative(0, 1);
        // With no direction given, v is tested first and leads when both pairs of partials are
        // parallel.
        const bool ledByV = dir == QEL_PARAM_V || (dir != QEL_PARAM_U && aSv.isParallel(bSv, PARALLEL_ANGLE));
        const bool ledByU = dir == QEL_PARAM_U || (!ledByV && aSu.isParallel(bSu, PARALLEL_ANGLE));
        QEL_3dVector su, sv;
        if (ledByV) {
            sv = alignedBlend(aSv, bSv, t);
            // This order of the factors makes su x sv point along n, as n x su does in the u
            // branch.
            su = CrossProduct(sv, n);
        } else if (ledByU) {
            su = alignedBlend(aSu, bSu, t);
            sv = CrossProduct(n, su);
        } else {
            sv = aSv;
            su = CrossProduct(sv, n);
        }
        R.Derivative(1, 0) = su.normalize();
        R.Derivative(0, 1) = sv.normalize();
        A.applyTrafo(A.getImage(R));
        B.applyTrafo(B.getImage(R));
    }
    for (std::size_t order = 1; order <= static_cast<std::size_t>(k); ++order)
        for (std::size_t j = 0; j <= order; ++j)
            R.Derivative(order - j, j) = (1.0 - t) * A.Derivative(order - j, j) + t * B.Derivative(order - j, j);
    return R;
}
