/*
 * Mirrors the control net of NURBS curves and surfaces about a plane, either by writing one half
 * over the other or by averaging both. The handlers check that an object fits, pass local points,
 * weights and knots through edit, and build a new object from them, so a refusal at any step
 * leaves the input as it was. A curve is treated as a net with a single row, which lets the same
 * two editing routines serve both kinds. The static getOptimalPlane functions stand apart from a
 * run and propose a plane through the middle by arc length.
 */
#include "qel/operators/SymmetryOperator.h"

#include <algorithm>
#include <cmath>

#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/IntersectionUtils.h"
#include "qel/utils/MeasureUtils.h"

namespace {

// Knots that isSymmetric accepts within this tolerance are left exactly as they are.
constexpr double kSymmetricKnotTolerance = 1.1920928955078125e-07;
// When averaging, a pair whose distances from the centre differ by no more than this stays
// untouched.
constexpr double kKnotDifference = 2.220446049250313e-15;

bool crossesOnce(ListOfQEL_3dPoint const& polygon, QEL_Plane const& plane)
{
    // The count must be exactly one, because a polygon with no crossing or with several does not
    // split into one half on each side.
    return QEL_IntersectionUtils::numberOfIntersections(polygon, plane) == 1;
}

QEL_3dPoint foot(QEL_Plane const& plane, QEL_3dPoint const& p)
{
    QEL_3dPoint q;
    plane.getClosestPoint(p, q);
    return q;
}

// Runs f on each row of the net with the weights, transposed around the call for direction u.
template <class F>
void alongRows(MatrixOfQEL_3dPoint& net, QEL_MatrixOfDouble* weights, QEL_ParamDirection dir, F&& f)
{
    // After transposition each row runs along u, so f can pair column k with column n - 1 - k for
    // either direction. The row and column counts swap too, so f has to read them itself and not
    // use values from before the call.
    const bool transpose = dir == QEL_PARAM_U;
    if (transpose) {
        net.Transpose();
        if (weights)
            weights->Transpose();
    }
    f();
    if (transpose) {
        net.Transpose();
        if (weights)
            weights->Transpose();
    }
}

// The mirrored knot values of adapt or the averaged ones of adjust, written back; false when the
// knot vector refuses them.
bool symmetricKnots(QEL_KnotVector& knots, bool adapting, bool side)
{
    if (knots.isSymmetric(kSymmetricKnotTolerance))
        return true;
    QEL_ListOfDouble k;
    if (!knots.getKnotValues(k))
        return false;
    const size_t m = k.size();
    const double c = knots.getDomain().getMid();
    // An empty list has to be caught here, as m - 1 below would wrap around.
    if (m == 0 || !std::isfinite(c))
        return false;
    // With an odd count the middle knot has no partner, and the loop below never reaches it.
    if (m % 2 == 1)
        k[m / 2] = c;
    // Take the knots 0, 0, 0, 0.2, 0.6, 1, 1, 1 with c = 0.5. Adapting with side set turns 0.6
    // into 0.8; without side it turns 0.2 into 0.4. Averaging takes the distances 0.3 and 0.1 to
    // 0.2 and gives 0.3 and 0.7.
    for (size_t i = 0, j = m - 1; i < j; ++i, --j) {
        // The max and min keep the written knot from passing to the other side of c.
        if (adapting) {
            if (side)
                k[j] = std::max(2.0 * c - k[i], c);
            else
                k[i] = std::min(2.0 * c - k[j], c);
        } else {
            const double a = std::fabs(c - k[i]);
            const double b = std::fabs(c - k[j]);
            if (std::fabs(a - b) > kKnotDifference) {
                k[i] = c - (a + b) * 0.5;
                k[j] = c + (a + b) * 0.5;
            }
        }
    }
    return knots.setKnotValues(k);
}

} // namespace

QEL_SymmetryOperator::QEL_SymmetryOperator() = default;
QEL_SymmetryOperator::~QEL_SymmetryOperator() = default;

bool QEL_SymmetryOperator::run()
{
    m_result.geometry.RemoveAll(true);
    bool all = true;
    for (size_t i = 0; i < m_geometry.size(); ++i) {
        QEL_Geometry3d_ptr const& object = m_geometry[i];
        QEL_Geometry3d_ptr treated;
        if (object.IsAKindOf("QEL_NurbsCurve3d"))
            treated = handleCurveInner(QEL_NurbsCurve3d_ptr(object));
        else if (object.IsAKindOf("QEL_NurbsSurface3d"))
            treated = handleSurfaceInner(QEL_NurbsSurface3d_ptr(object));
        // Something is appended for each input, so output i belongs to input i; a false return
        // only says that at least one object came back untreated.
        if (treated.IsValid()) {
            m_result.geometry.Append(treated);
        } else {
            m_result.geometry.Append(object);
            all = false;
        }
        m_result.processed = true;
    }
    return all;
}

bool QEL_SymmetryOperator::edit(MatrixOfQEL_3dPoint& net, QEL_KnotVector& knots, QEL_MatrixOfDouble* weights,
                                QEL_ParamDirection dir) const
{
    return m_mode == 1 ? adapt(net, knots, weights, m_plane, dir) : adjust(net, knots, weights, m_plane, dir);
}

QEL_NurbsCurve3d_ptr QEL_SymmetryOperator::handleCurveInner(QEL_NurbsCurve3d_ptr const& curve) const
{
    QEL_NurbsCurve3d_ptr result;
    if (!curve.IsValid() || !curve->isValid() || !m_plane.isValid())
        return result;
    ListOfQEL_3dPoint points;
    if (!curve->getControlPoints(points) || !crossesOnce(points, m_plane))
        return result;
    QEL_KnotVector knots(curve->getKnotVector());
    const size_t n = points.size();
    // The points run along the second index, hence QEL_PARAM_V in the call to edit, for which
    // alongRows does not transpose.
    MatrixOfQEL_3dPoint net(1, n);
    for (size_t k = 0; k < n; ++k)
        net(0, k) = points[k];
    const bool rational = curve->isRational();
    QEL_MatrixOfDouble weights(1, n);
    if (rational) {
        QEL_ListOfDouble w;
        curve->getControlWeights(w);
        if (w.size() != n)
            return result;
        for (size_t k = 0; k < n; ++k)
            weights(0, k) = w[k];
    }
    if (!edit(net, knots, rational ? &weights : nullptr, QEL_PARAM_V))
        return result;
    QEL_ListOfDouble w(n);
    for (size_t k = 0; k < n; ++k) {
        points[k] = net(0, k);
        if (rational)
            w.Append(weights(0, k));
    }
    result.Create(new QEL_NurbsCurve3d(knots, &points, rational ? &w : nullptr));
    // Edited values need not form a valid curve; the empty handle then makes run hand back the
    // input.
    if (!result->isValid())
        result.Clear();
    return result;
}

QEL_NurbsSurface3d_ptr QEL_SymmetryOperator::handleSurfaceInner(QEL_NurbsSurface3d_ptr const& surface) const
{
    QEL_NurbsSurface3d_ptr result;
    if (!surface.IsValid() || !surface->isValid() || !m_plane.isValid())
        return result;
    // The direction itself serves as index in knots[dir], so QEL_PARAM_U has to be 0 and
    // QEL_PARAM_V 1.
    QEL_KnotVector knots[2] = {surface->getKnotVector(QEL_PARAM_U), surface->getKnotVector(QEL_PARAM_V)};
    const size_t nu = surface->getControlPointCount(QEL_PARAM_U);
    const size_t nv = surface->getControlPointCount(QEL_PARAM_V);
    // Rows running in u are those of fixed v index, and so on.
    auto rowCrossesOnce = [&](QEL_ParamDirection fixed, size_t index) {
        ListOfQEL_3dPoint row;
        return surface->getControlPointRow(fixed, index, row) && crossesOnce(row, m_plane);
    };
    QEL_ParamDirection dir;
    // Only the two outer rows of a direction are tested, while the edit later changes the inner
    // rows as well. Direction u is tried first and wins when both fit.
    if (rowCrossesOnce(QEL_PARAM_V, 0) && rowCrossesOnce(QEL_PARAM_V, nv - 1))
        dir = QEL_PARAM_U;
    else if (rowCrossesOnce(QEL_PARAM_U, 0) && rowCrossesOnce(QEL_PARAM_U, nu - 1))
        dir = QEL_PARAM_V;
    else
        return result;
    MatrixOfQEL_3dPoint net;
    if (!surface->getControlPoints(net) || net.rowCount() != nu || net.columnCount() != nv)
        return result;
    const bool rational = surface->isRational();
    QEL_MatrixOfDouble weights;
    if (rational) {
        surface->getControlWeights(weights);
        if (weights.rowCount() != nu || weights.columnCount() != nv)
            return result;
    }
    if (!edit(net, knots[dir], rational ? &weights : nullptr, dir))
        return result;
    result.Create(new QEL_NurbsSurface3d(knots[0], knots[1], &net, rational ? &weights : nullptr));
    if (!result->isValid())
        result.Clear();
    return result;
}

bool QEL_SymmetryOperator::adapt(MatrixOfQEL_3dPoint& net, QEL_KnotVector& knots, QEL_MatrixOfDouble* weights,
                                 QEL_Plane const& plane, QEL_ParamDirection dir)
{
    if (net.rowCount() == 0 || net.columnCount() == 0)
        return false;
    // N has to be of unit length, since F + d * N gives back the kept point only then.
    const QEL_3dVector& N = plane.getNormal();
    bool side = false;
    alongRows(net, weights, dir, [&] {
        const size_t n = net.columnCount();
        // The very first point decides for all rows. If its distance is positive, the front half
        // is kept, otherwise the back half. When the ends lie on opposite sides, this is the half
        // the normal points to, so reversing the normal swaps the halves.
        side = plane.getSignedDistanceTo(net(0, 0)) > 0.0;
        for (size_t r = 0; r < net.rowCount(); ++r) {
            for (size_t k = 0; k < n / 2; ++k) {
                QEL_3dPoint& A = net(r, k);
                QEL_3dPoint& B = net(r, n - 1 - k);
                QEL_3dPoint& R = side ? A : B;
                double d = plane.getSignedDistanceTo(R);
                // A kept point behind the plane is pulled onto it, and its partner lands on the
                // same spot. Mirroring it as it is would make the halves overlap.
                if (d < 0.0) {
                    R = foot(plane, R);
                    d = 0.0;
                }
                // With the plane z = 0, N = (0, 0, 1) and side set, A = (1, 0, 2) has d = 2 and F
                // = (1, 0, 0), so B becomes (1, 0, -2) and A stays.
                const QEL_3dPoint F = foot(plane, R);
                A = side ? F + d * N : F - d * N;
                B = side ? F - d * N : F + d * N;
            }
            // For n = 5 the pairs are 0-4 and 1-3; point 2 is its own mirror image and therefore
            // has to lie on the plane.
            if (n % 2 == 1)
                net(r, n / 2) = foot(plane, net(r, n / 2));
            // Weights are copied from the same half as the points; the middle weight of an odd row
            // stays.
            if (weights)
                for (size_t k = 0; k < n / 2; ++k) {
                    if (side)
                        (*weights)(r, n - 1 - k) = (*weights)(r, k);
                    else
                        (*weights)(r, k) = (*weights)(r, n - 1 - k);
                }
        }
    });
    // side is set inside the lambda, so this call has to follow it; the knots then mirror the same
    // half as the points.
    return symmetricKnots(knots, true, side);
}

bool QEL_SymmetryOperator::adjust(MatrixOfQEL_3dPoint& net, QEL_KnotVector& knots, QEL_MatrixOfDouble* weights,
                                  QEL_Plane const& plane, QEL_ParamDirection dir)
{
    if (net.rowCount() == 0 || net.columnCount() == 0)
        return false;
    const QEL_3dVector& N = plane.getNormal();
    alongRows(net, weights, dir, [&] {
        const size_t n = net.columnCount();
        for (size_t r = 0; r < net.rowCount(); ++r) {
            QEL_3dPoint M;
            // M is the centre of the row: its middle point, or halfway between the two middle
            // points. It is taken before the middle point is projected, as the projection would
            // lose its distance to the plane.
            if (n % 2 == 1) {
                M = net(r, n / 2);
                net(r, n / 2) = foot(plane, M);
            } else {
                M = net(r, n / 2 - 1) + 0.5 * (net(r, n / 2) - net(r, n / 2 - 1));
            }
            const double dM = plane.getSignedDistanceTo(M);
            for (size_t k = 0; k < n / 2; ++k) {
                QEL_3dPoint& A = net(r, k);
                QEL_3dPoint& B = net(r, n - 1 - k);
                // Distances count from M, which shifts an off-centre row onto the plane. Heights
                // 5, 2, -1, -3 over z = 0 put M at 0.5; the outer pair has a = 4.5, b = -3.5 and h
                // = 4 and ends at 4 and -4, the inner pair at 1.5 and -1.5.
                const double a = plane.getSignedDistanceTo(A) - dM;
                const double b = plane.getSignedDistanceTo(B) - dM;
                const double h = (std::fabs(a) + std::fabs(b)) * 0.5;
                double ua, va, ub, vb;
                plane.getClosestPoint(A, ua, va);
                plane.getClosestPoint(B, ub, vb);
                // The in-plane positions are averaged as well, so both points of the pair end up
                // on one line along N. Both have to be read before A is overwritten.
                const QEL_3dPoint C = plane.getPointAt(0.5 * (ua + ub), 0.5 * (va + vb));
                A = C + ((a >= 0.0 ? 1.0 : -1.0) * h) * N;
                B = C + ((b >= 0.0 ? 1.0 : -1.0) * h) * N;
                if (weights) {
                    const double w = 0.5 * ((*weights)(r, k) + (*weights)(r, n - 1 - k));
                    (*weights)(r, k) = w;
                    (*weights)(r, n - 1 - k) = w;
                }
            }
        }
    });
    return symmetricKnots(knots, false, false);
}

QEL_Plane QEL_SymmetryOperator::getOptimalPlane(QEL_Curve3d_ptr const& curve)
{
    // The zero normal marks this plane as the answer for each failure below.
    const QEL_Plane none(QEL_3dPoint::Origin, QEL_3dVector::Zero);
    if (!curve.IsValid() || !curve->isValid())
        return none;
    const double t = QEL_MeasureUtils::getParamOfRelArcLength(curve, 0.5, nullptr, 0.001);
    QEL_3dPoint p;
    QEL_3dVector d;
    if (!std::isfinite(t) || isUnset(t) || !curve->evalDeriv1At(t, p, d))
        return none;
    return QEL_Plane(p, d);
}

QEL_Plane QEL_SymmetryOperator::getOptimalPlane(QEL_Surface3d_ptr const& surface, QEL_ParamDirection dir)
{
    QEL_Plane plane(QEL_3dPoint::Origin, QEL_3dVector::Zero);
    if (!surface.IsValid() || !surface->isValid() || (dir != QEL_PARAM_U && dir != QEL_PARAM_V))
        return plane;
    const QEL_ParamDirection other = dir == QEL_PARAM_U ? QEL_PARAM_V : QEL_PARAM_U;
    // The parameter at half the arc length of the iso curve on which `fixed` is at its middle.
    auto halfway = [&](QEL_ParamDirection fixed) {
        QEL_Curve3d_ptr iso;
        const double mid = surface->getDomain(fixed).getMid();
        if (isUnset(mid) || !surface->createIsoCurve(fixed, mid, iso) || !iso.IsValid())
            return QEL_UNSET;
        return QEL_MeasureUtils::getParamOfRelArcLength(iso, 0.5, nullptr, 0.001);
    };
    // Holding the other direction at its middle leaves a curve that runs in dir, so td is a
    // parameter of dir. For dir u, td is the u value found on the curve where v is at its middle.
    const double td = halfway(other);
    const double to = halfway(dir);
    if (!std::isfinite(td) || !std::isfinite(to) || isUnset(td) || isUnset(to))
        return plane;
    const double u = dir == QEL_PARAM_U ? td : to;
    const double v = dir == QEL_PARAM_U ? to : td;
    QEL_3dPoint p;
    QEL_3dVector su, sv;
    if (!surface->evalDeriv1At(u, v, p, su, sv))
        return plane;
    // The plane is spanned by the other derivative and the surface normal. With su = (1, 1, 0), sv
    // = (0, 1, 0) and dir u, the cross product is (0, 0, 1), so the plane holds y and z and its
    // normal runs along x, not along su.
    plane.defineByFrame(p, dir == QEL_PARAM_U ? sv : su, CrossProduct(su, sv));
    return plane;
}
