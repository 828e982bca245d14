/*
 * Builds a strip from one side of a NURBS surface as a set of control rows: the border itself and
 * the rows behind it, which carry the surface's cross derivatives up to order four. createCurves
 * hands its rows to m_curves only after the last control point has been worked out, so a refused
 * surface leaves m_curves untouched. The constructors with a range then go through trimBorder,
 * which cuts the strip, reverts it for a decreasing range and, when end points are given, lets
 * alignBorderEnds fit both ends to them.
 */
#include <algorithm>
#include <cmath>
#include <new>

#include "qel/fitting/detail/AlignCoefficients.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfacecurves/detail/StripRowAlignment.h"

namespace {

// The surface itself, or a copy clamped at the side and at both ends along it, so that its
// control rows are the border's germ.
QEL_NurbsSurface3d_ptr clampedAt(QEL_NurbsSurface3d_ptr const& surface, QEL_SurfaceSide side)
{
    const QEL_ParamDirection across = QEL_getSideDirection(side);
    const QEL_ParamDirection along = across == QEL_PARAM_U ? QEL_PARAM_V : QEL_PARAM_U;
    const QEL_CurveSide end = QEL_getSideBound(side) == 0 ? QEL_CURVE_START : QEL_CURVE_END;
    // Across the side only the near end has to be clamped, since the rows are counted from there;
    // along the side both ends must be.
    if (surface->isClamped(across, end) && surface->isClamped(along, QEL_CURVE_BOTH_ENDS))
        return surface;
    QEL_NurbsSurface3d_ptr copy;
    // The conversion works on a copy so that the caller's surface keeps its knots. A failed
    // allocation or conversion gives a null pointer, which createCurves takes as a refusal.
    copy.Create(new (std::nothrow) QEL_NurbsSurface3d(*surface));
    if (copy.IsNull() || !copy->convertToClamped(across, end) || !copy->convertToClamped(along, QEL_CURVE_BOTH_ENDS))
        return QEL_NurbsSurface3d_ptr();
    return copy;
}

bool finitePoint(QEL_3dPoint const& p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

} // namespace

QEL_CurveSetStrip::QEL_CurveSetStrip(QEL_SurfaceSide side, QEL_Surface3d_ptr const& surface) : QEL_Strip(4, 4)
{
    createCurves(side, surface);
}

QEL_CurveSetStrip::QEL_CurveSetStrip(QEL_SurfaceSide side, QEL_Surface3d_ptr const& surface,
                                     QEL_Interval const& range)
    : QEL_Strip(4, 4)
{
    createCurves(side, surface);
    trimBorder(range, nullptr);
}

QEL_CurveSetStrip::QEL_CurveSetStrip(QEL_SurfaceSide side, QEL_Surface3d_ptr const& surface,
                                     QEL_Interval const& range, QEL_Surface3dPoint const* const ends)
    : QEL_Strip(4, 4)
{
    createCurves(side, surface);
    if (isNurbsLike())
        trimBorder(range, ends);
}

void QEL_CurveSetStrip::createCurves(QEL_SurfaceSide side, QEL_Surface3d_ptr const& given)
{
    using namespace QEL_AlignUtils;
    if (given.IsNull() || side < QEL_SIDE_V_MIN || side > QEL_SIDE_U_MIN || !given->IsAKindOf("QEL_NurbsSurface3d"))
        return;
    const QEL_NurbsSurface3d_ptr surface = clampedAt(QEL_NurbsSurface3d_ptr(given), side);
    if (surface.IsNull() || !surface->isValid())
        return;
    const QEL_KnotVector& K = surface->getKnotVector(QEL_getSideDirection(side));
    const std::size_t p = K.getDegree();
    const std::size_t n = K.getControlPointCount();
    if (p < 1 || n < 2)
        return;
    QEL_NurbsCurve3d_ptr rows[CURVE_COUNT];
    for (std::size_t r = 0; r < CURVE_COUNT; ++r) {
        // A surface with too few rows is padded with copies of the border row. With n = 3, rows 3
        // and 4 equal row 0, so d[3] and d[4] are zero and add nothing to the derivatives below.
        if (r < n) {
            if (!surface->getRowCurve(side, r, rows[r]) || rows[r].IsNull() || !rows[r]->isValid())
                return;
        } else {
            rows[r].Create(new (std::nothrow) QEL_NurbsCurve3d(*rows[0]));
            if (rows[r].IsNull())
                return;
        }
    }
    // Only the spans that exist: a factor beyond them meets a vanishing degree factor.
    double f[4] = {0.0, 0.0, 0.0, 0.0};
    getEndSpanFactors(QEL_getSideBound(side), &K, std::min<std::size_t>(4, n - 1), f);
    // The strip is polynomial across: its rows need the coefficients of unit weights.
    const double unitWeights[5] = {1.0, 1.0, 1.0, 1.0, 1.0};
    double u1[1], u2[2], u3[3], u4[4];
    getG1CoefficientsUnitSpan(4, unitWeights, u1);
    getG2CoefficientsUnitSpan(4, unitWeights, u2);
    getG3CoefficientsUnitSpan(4, unitWeights, u3);
    getG4CoefficientsUnitSpan(4, unitWeights, u4);
    const std::size_t count = rows[0]->getControlPointCount();
    for (std::size_t i = 0; i < count; ++i) {
        QEL_3dPoint P[CURVE_COUNT];
        double w[CURVE_COUNT];
        for (std::size_t r = 0; r < CURVE_COUNT; ++r) {
            if (!rows[r]->getControlPoint(i, P[r]))
                return;
            w[r] = rows[r]->getControlWeight(i);
        }
        QEL_3dVector d[CURVE_COUNT];
        for (std::size_t r = 1; r < CURVE_COUNT; ++r)
            d[r] = P[r] - P[0];
        // The coefficients depend on the weights of this control point, so they are worked out
        // anew for each i. They turn the differences to the border point into the first to fourth
        // cross derivatives D1 to D4.
        double c1[1], c2[2], c3[3], c4[4];
        getG1Coefficients(p, f, w, c1);
        getG2Coefficients(p, f, w, c2);
        getG3Coefficients(p, f, w, c3);
        getG4Coefficients(p, f, w, c4);
        const QEL_3dVector D1 = d[1] * c1[0];
        const QEL_3dVector D2 = d[1] * c2[0] + d[2] * c2[1];
        const QEL_3dVector D3 = d[1] * c3[0] + d[2] * c3[1] + d[3] * c3[2];
        const QEL_3dVector D4 = d[1] * c4[0] + d[2] * c4[1] + d[3] * c4[2] + d[4] * c4[3];
        QEL_3dVector e[CURVE_COUNT];
        // Solves the same relation backwards for the strip's rows, one order at a time, because
        // each order needs the offsets found before it. With u1 = {4} and u2 = {-24, 12}, say, D1
        // = 8 and D2 = 0 give e[1] = 2 and e[2] = (0 + 48) / 12 = 4, the evenly spaced rows of a
        // straight line.
        e[1] = D1 / u1[0];
        e[2] = (D2 - e[1] * u2[0]) / u2[1];
        e[3] = (D3 - e[1] * u3[0] - e[2] * u3[1]) / u3[2];
        e[4] = (D4 - e[1] * u4[0] - e[2] * u4[1] - e[3] * u4[2]) / u4[3];
        for (std::size_t r = 1; r < CURVE_COUNT; ++r) {
            // Row 0 is never written, so the border stays exactly the surface's own. A zero
            // divisor above shows up here as a non-finite point and ends the build.
            const QEL_3dPoint q = P[0] + e[r];
            if (!finitePoint(q) || !rows[r]->setControlPoint(i, q))
                return;
        }
    }
    for (std::size_t r = 0; r < CURVE_COUNT; ++r)
        m_curves[r] = QEL_Curve3d_ptr(rows[r]);
    setMaxCrossDerivativeDepth(4);
    setCrossDerivativeDepth(4);
}

void QEL_CurveSetStrip::trimBorder(QEL_Interval const& range, QEL_Surface3dPoint const* const ends)
{
    const QEL_Interval domain = getDomain();
    if (!isValid() || !range.isValid() || !domain.contains(range[0], false) || !domain.contains(range[1], false))
        return;
    // Trimming needs increasing limits, so the direction is handled separately. On the domain [0,
    // 10] the range [7, 3] trims to [3, 7] and then reverts, so that the strip starts at the old
    // 7.
    QEL_Interval increasing = range;
    if (increasing.isDecreasing())
        increasing.swapLimits();
    if (increasing != domain && !trim(increasing))
        return;
    if (range.isDecreasing() && !revert())
        return;
    // The domain is read again because the trim and the revert may have changed it; ends[0]
    // belongs to its start and ends[1] to its end.
    if (ends)
        alignBorderEnds(getDomain(), ends);
}

void QEL_CurveSetStrip::alignBorderEnds(QEL_Interval range, QEL_Surface3dPoint const* const ends)
{
    // The targets re-expressed in the strip's own parameters at its two ends.
    QEL_Surface3dPoint targets[2];
    for (int e = 0; e < 2; ++e) {
        // A negative depth marks an end without a target, which keeps its default point; depths
        // above 4 are cut to what the strip carries.
        const int depth = std::min(ends[e].getDerivativeDepth(), 4);
        if (depth < 0)
            continue;
        const QEL_Surface3dPoint own =
            getSurfacePointAt(range[e], static_cast<std::size_t>(depth), QEL_LIMIT_FROM_BELOW);
        // Leaves before any row is moved, so one end that cannot be evaluated stops the alignment
        // of both.
        if (own.getDerivativeDepth() < depth)
            return;
        targets[e] = depth == 0 ? ends[e] : ends[e].getSurfacePoint(own);
        // The position is set again from the given point, so that it holds exactly whatever the
        // change of parameters did.
        targets[e].Position() = ends[e].Position();
        targets[e].setDerivativeDepth(static_cast<std::size_t>(depth));
    }
    // The cross function depends on the rows and must be rebuilt once they have moved.
    if (qel_detail::alignStripRows(m_curves, static_cast<std::size_t>(getMaxCrossDerivativeDepth()), targets, false))
        resetCrossFunction();
}
