/*
 * Turns parts of a control net into curves and writes a curve back as one control row. The net is
 * addressed row by row along u: point i along u, j along v starts at (i * countV + j) * m_stride.
 * A receiving curve first takes the surface's rational form and the knots of the direction it runs
 * in, and only then are its points filled and its derivative cache reset. Writing into the net
 * checks everything before the first store and ends with touch().
 */
#include "qel/nurbs/NurbsSurfaceBase.h"

#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurveBase.h"

#include <cmath>
#include <cstring>

// Curves from the net: exact iso curves and single control rows. Combining the homogeneous
// stored points with basis values keeps rational surfaces exact.

namespace {

// The direction whose index is fixed along a side: v for sides 0 and 2, u for 1 and 3.
size_t fixedDirection(QEL_SurfaceSide side) { return side == QEL_SIDE_V_MIN || side == QEL_SIDE_V_MAX ? 1 : 0; }

// Relies on the four side values being consecutive, from QEL_SIDE_V_MIN up to QEL_SIDE_U_MIN.
bool isSide(QEL_SurfaceSide side) { return side >= QEL_SIDE_V_MIN && side <= QEL_SIDE_U_MIN; }

} // namespace

bool QEL_NurbsSurfaceBase::createNurbsIsoCurve(QEL_ParamDirection dir, double t, QEL_NurbsCurveBase& curve) const
{
    if (!isDirection(dir) || curve.getDimension() != m_dimension || !hasNetStorage() || std::isnan(t) ||
        t == QEL_UNSET)
        return false;
    const size_t d = static_cast<size_t>(dir);
    // d is the direction held at t, o the one the resulting curve runs along.
    const size_t o = 1 - d;
    const QEL_KnotVector& kd = m_knots[d];
    const QEL_Interval domain = kd.getDomain();
    const double s = m_snapTolerance[d];
    int end = -1;
    // The comparison is strict, so a zero tolerance snaps nothing and t at a domain end then goes
    // through the basis evaluation.
    if (std::fabs(domain[0] - t) < s) {
        t = domain[0];
        end = 0;
    } else if (std::fabs(domain[1] - t) < s) {
        t = domain[1];
        end = 1;
    } else if (!domain.contains(t, false) && !m_outside[d]) {
        return false;
    }
    // Equal dimension and rational flag give both sides the same point layout, which the raw
    // copies below depend on.
    if (!std::isfinite(t) || !curve.setRational(m_rational) || !curve.setKnotVector(m_knots[o]))
        return false;
    const size_t countV = m_knots[1].getControlPointCount();
    const size_t n = kd.getControlPointCount();
    const size_t m = m_knots[o].getControlPointCount();
    // Stored point (index a along d, index r along o).
    auto stored = [&](size_t a, size_t r) { return m_net + (d == 0 ? a * countV + r : r * countV + a) * m_stride; };
    // At a clamped end the outermost row is the iso curve itself, so copying it avoids the
    // rounding of a basis sum.
    if (end >= 0 && kd.isClampedKnotVector(end == 0 ? QEL_CURVE_START : QEL_CURVE_END)) {
        const size_t a = end == 0 ? 0 : n - 1;
        for (size_t r = 0; r < m; ++r)
            std::memcpy(curve.getCP(r), stored(a, r), m_stride * sizeof(double));
        curve.resetDerivativeCache();
        return true;
    }
    const size_t p = kd.getDegree();
    if (!ensureScratch(0, (p + 1) * (p + 1)))
        return false;
    double* table = m_scratch[0];
    size_t span = 0;
    if (!kd.evaluateNurbsBasis(t, span, table, QEL_LIMIT_FROM_BELOW))
        return false;
    for (size_t r = 0; r < m; ++r) {
        double* target = curve.getCP(r);
        for (size_t c = 0; c < m_stride; ++c)
            target[c] = 0.0;
        // Only p + 1 rows have nonzero basis values at t. With p = 3 and span = 5 they are rows 2
        // to 5, weighted by table[0] to table[3].
        for (size_t a = span - p; a <= span; ++a) {
            const double N = table[a - (span - p)];
            const double* P = stored(a, r);
            for (size_t c = 0; c < m_stride; ++c)
                target[c] += N * P[c];
        }
    }
    curve.resetDerivativeCache();
    return true;
}

bool QEL_NurbsSurfaceBase::getRowCurve(QEL_SurfaceSide side, size_t index, QEL_NurbsCurveBase& curve) const
{
    if (curve.getDimension() != m_dimension || !isSide(side) || !hasNetStorage())
        return false;
    const size_t f = fixedDirection(side);
    const size_t o = 1 - f;
    const size_t count = m_knots[f].getControlPointCount();
    // Tested before the curve is changed, so a bad index leaves it as it was.
    if (index >= count)
        return false;
    if (!curve.setRational(m_rational) || !curve.setKnotVector(m_knots[o]))
        return false;
    // index counts inward from the named side: with 5 rows, index 1 means row 1 on a minimum side
    // and row 3 on a maximum side.
    const size_t row = side == QEL_SIDE_U_MAX || side == QEL_SIDE_V_MAX ? count - 1 - index : index;
    const size_t countV = m_knots[1].getControlPointCount();
    const size_t m = m_knots[o].getControlPointCount();
    for (size_t k = 0; k < m; ++k) {
        const size_t at = f == 0 ? row * countV + k : k * countV + row;
        std::memcpy(curve.getCP(k), m_net + at * m_stride, m_stride * sizeof(double));
    }
    curve.resetDerivativeCache();
    return true;
}

bool QEL_NurbsSurfaceBase::setRowCurve(QEL_SurfaceSide side, size_t index, QEL_NurbsCurveBase const& curve)
{
    if (curve.getDimension() != m_dimension || !isSide(side) || (curve.isRational() && !m_rational) ||
        !hasNetStorage())
        return false;
    const size_t f = fixedDirection(side);
    const size_t o = 1 - f;
    const size_t count = m_knots[f].getControlPointCount();
    if (index >= count || curve.getKnotVector() != m_knots[o] || curve.getStride() == 0)
        return false;
    const size_t row = side == QEL_SIDE_U_MAX || side == QEL_SIDE_V_MAX ? count - 1 - index : index;
    const size_t countV = m_knots[1].getControlPointCount();
    const size_t m = m_knots[o].getControlPointCount();
    // All points are tested before any is stored, so a refusal cannot leave a half-written row.
    for (size_t k = 0; k < m; ++k)
        if (!curve.getCP(k))
            return false;
    for (size_t k = 0; k < m; ++k) {
        const size_t at = f == 0 ? row * countV + k : k * countV + row;
        double* target = m_net + at * m_stride;
        double const* source = curve.getCP(k);
        if (!curve.isRational() && m_rational) {
            std::memcpy(target, source, m_dimension * sizeof(double));
            // A non-rational curve point is its own homogeneous form once it has weight 1.
            target[m_dimension] = 1.0;
        } else {
            std::memcpy(target, source, m_stride * sizeof(double));
        }
    }
    touch();
    return true;
}
