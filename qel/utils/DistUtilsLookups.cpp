/*
 * Converts between parameters and fractional sample indices, supplies default tolerances, and
 * finds the parameter range around a value in which a curve or surface has no reported break. A
 * fractional index of 1.25 means a quarter of the way from sample 1 to sample 2. The range lookups
 * unwrap a curve or surface that is built on another one, recursing until they reach a kind that
 * can report its breaks, and otherwise fall back to the whole domain. Input that cannot be
 * answered gives QEL_UNSET or a default interval.
 */
#include "qel/utils/DistUtils.h"

#include "qel/curves/OffsetCurve3d.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/geometry/Curve1d.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Geometry.h"
#include "qel/geometry/Geometry2d.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/CurveOverSurface3d.h"
#include "qel/surfacecurves/Strip.h"
#include "qel/surfacecurves/SurfaceCurve.h"
#include "qel/surfaces/HelixSurface.h"
#include "qel/surfaces/OffsetSurface.h"
#include "qel/surfaces/ProfileSurface.h"
#include "qel/surfaces/RevolutionSurface.h"
#include "qel/surfaces/SumSurface.h"
#include "qel/surfaces/TubularSurface.h"
#include "qel/surfaces/detail/SurfaceOver.h"
#include "qel/utils/detail/DistUtilsAccess.h"

#include <cmath>
#include <cstdint>

const double QEL_DistUtils::StepRatio = 2.0 / 3.0;

namespace {

// Whether x is a fractional index of a list of n samples.
bool isSampleIndex(double x, size_t n) { return n > 0 && x >= 0.0 && x <= static_cast<double>(n - 1); }

// The value at a fractional index of n samples given by value(i); no neighbour is read at an
// integral index.
template <class Value>
double valueAtIndex(double x, size_t n, Value const& value)
{
    // Also catches an empty list and a NaN index, so the cast below sees only values it can
    // represent.
    if (!isSampleIndex(x, n))
        return QEL_UNSET;
    const size_t i = static_cast<size_t>(x);
    const double f = x - static_cast<double>(i);
    const double a = value(i);
    // The unset marker is an ordinary number to the arithmetic, and blending it would yield a
    // value that no longer looks unset. Both neighbours are therefore tested before use.
    if (f == 0.0 || a == QEL_UNSET)
        return a;
    const double b = value(i + 1);
    // For the samples 0, 2, 6 and x = 1.25 this is 0.75 * 2 + 0.25 * 6 = 3.
    return b == QEL_UNSET ? QEL_UNSET : (1.0 - f) * a + f * b;
}

template <class PolylineCurvePtr>
double polylineParameter(PolylineCurvePtr const& curve, double x)
{
    if (curve.IsNull())
        return QEL_UNSET;
    return valueAtIndex(x, curve->getVertexCount(), [&](size_t i) { return curve->getParameter(i); });
}

// Kinds whose breaks the curve's own discontinuity queries report.
bool hasBreakLookup(QEL_BaseUnknown const& curve)
{
    return curve.IsAKindOf("QEL_NurbsCurve1d") || curve.IsAKindOf("QEL_NurbsCurve2d") ||
           curve.IsAKindOf("QEL_NurbsCurve3d") || curve.IsAKindOf("QEL_Strip");
}

template <class Curve>
void breakRange(Curve const& curve, double t, QEL_Interval& range)
{
    // The domain is the answer unless both lookups succeed, so kinds without break queries and a
    // NaN parameter end up with the full domain.
    range = curve.getDomain();
    if (!hasBreakLookup(curve) || t != t)
        return;
    const double lo = curve.getPrevDiscontinuity(t, 1, false, true);
    const double hi = curve.getNextDiscontinuity(t, 1, false, true);
    // A lookup that cannot answer keeps the domain's end.
    if (lo != QEL_UNSET && hi != QEL_UNSET && lo <= hi)
        range = QEL_Interval(lo, hi);
}

// Passes both ends through the limit's ropeValue. A missing or invalid limit, or an invalid range,
// changes nothing.
void limitRange(QEL_Interval& range, QEL_Interval const* limit)
{
    if (!limit || !limit->isValid() || !range.isValid())
        return;
    limit->ropeValue(range[0]);
    limit->ropeValue(range[1]);
}

// Not built yet: curves over meshes ("QEL_CurveOverMesh") take the G1 range of their base curve.
// Until that kind exists no curve is of it; a curve that names it keeps its own domain.
bool unwrapCurveOverMesh(QEL_Curve3d const&, double, QEL_Interval&) { return false; }

} // namespace

double QEL_DistUtils::getParameter(QEL_ListOfDouble const& parameters, double const& index)
{
    return valueAtIndex(index, parameters.size(), [&](size_t i) { return parameters[i]; });
}

double QEL_DistUtils::getParameter(QEL_PolylineCurve2d_ptr const& curve, double const& index)
{
    return polylineParameter(curve, index);
}

double QEL_DistUtils::getParameter(QEL_PolylineCurve3d_ptr const& curve, double const& index)
{
    return polylineParameter(curve, index);
}

// The two directions are looked up independently, so one coordinate can be unset while the other
// is good.
QEL_2dPoint QEL_DistUtils::getParameter(QEL_ListOfDouble const& u, QEL_ListOfDouble const& v,
                                        QEL_2dPoint const& index)
{
    return QEL_2dPoint(getParameter(u, index[0]), getParameter(v, index[1]));
}

// The inverse of getParameter for an increasing list: with 0, 2, 6 and t = 3 the loop stops at i =
// 2 and returns 1 + (3 - 2) / (6 - 2) = 1.25. Values outside the list are clamped to its first or
// last index. NaN fails every comparison and falls through to QEL_UNSET.
double QEL_DistUtils::getPolyParameter(QEL_ListOfDouble const& parameters, double t)
{
    const size_t n = parameters.size();
    if (n == 0 || t == QEL_UNSET)
        return QEL_UNSET;
    if (parameters[0] >= t)
        return 0.0;
    // Tested before the loop, so a value repeated at the end gives the last index: 0, 2, 2 with t
    // = 2 returns 2. Repeated further inside, as in 0, 2, 2, 6, it gives the first one, 1.
    if (t >= parameters[n - 1])
        return static_cast<double>(n - 1);
    for (size_t i = 1; i < n; ++i) {
        if (parameters[i] == t)
            return static_cast<double>(i);
        if (parameters[i] > t) {
            const double x = static_cast<double>(i - 1) +
                             (t - parameters[i - 1]) / (parameters[i] - parameters[i - 1]);
            // A list that does not increase can bracket t by an earlier, larger value.
            return isSampleIndex(x, n) ? x : QEL_UNSET;
        }
    }
    return QEL_UNSET;
}

QEL_2dPoint QEL_DistUtils::getNetParameter(QEL_ListOfDouble const& u, QEL_ListOfDouble const& v, double s,
                                           double t)
{
    return QEL_2dPoint(getPolyParameter(u, s), getPolyParameter(v, t));
}

// Spans the samples on either side of the index and n more each way. Index 2.4 with n = 1 reaches
// from sample 1 to sample 4, whereas the integral index 2 reaches only from 1 to 3.
QEL_Interval QEL_DistUtils::getRange(QEL_ListOfDouble const& parameters, double index, size_t n)
{
    const size_t size = parameters.size();
    if (!isSampleIndex(index, size))
        return QEL_Interval();
    // Sample indices fit a 32-bit count in practice; wider margins clamp to the list.
    const double lo = std::floor(index) - static_cast<double>(n);
    // The bounds are computed as doubles because an unsigned subtraction would wrap round below
    // zero.
    const double hi = std::ceil(index) + static_cast<double>(n);
    const size_t first = lo <= 0.0 ? 0 : static_cast<size_t>(lo);
    const size_t last = hi >= static_cast<double>(size - 1) ? size - 1 : static_cast<size_t>(hi);
    return QEL_Interval(parameters[first], parameters[last]);
}

QEL_Interval QEL_DistUtils::getRange(QEL_ListOfDouble const& parameters, size_t index, size_t n)
{
    const size_t size = parameters.size();
    if (index >= size)
        return QEL_Interval();
    // Both comparisons are arranged so that neither index - n nor index + n can wrap, however
    // large n is. The check above ensures that size - 1 - index is not negative.
    const size_t first = index <= n ? 0 : index - n;
    const size_t last = n >= size - 1 - index ? size - 1 : index + n;
    return QEL_Interval(parameters[first], parameters[last]);
}

// The comparison is exact. It suits indices from getPolyParameter, which returns precisely 0 or n
// - 1 for values at or beyond the ends; an index just inside is not at the border.
bool QEL_DistUtils::atBorder(QEL_ListOfDouble const& parameters, double const& index)
{
    const size_t n = parameters.size();
    return n > 0 && (index == 0.0 || index == static_cast<double>(n - 1));
}

// One direction at its border is enough.
bool QEL_DistUtils::atBorder(QEL_ListOfDouble const& u, QEL_ListOfDouble const& v, QEL_2dPoint const& index)
{
    return atBorder(u, index[0]) || atBorder(v, index[1]);
}

QEL_LimitSide QEL_DistUtils::getLimitSide(double t, QEL_Interval const& range)
{
    return qel_detail::DistUtilsAccess::limitSide(t, range);
}

QEL_CurveSide QEL_DistUtils::getCurveSide(double t, QEL_Interval const& domain)
{
    return qel_detail::DistUtilsAccess::curveSide(t, domain);
}

// One millionth of the box's extent, separately for each direction: a diagonal of (10, 20) gives
// (1e-5, 2e-5). A direction without extent gets zero.
QEL_2dVector QEL_DistUtils::getTolerance(QEL_BoundingBox2d const& box) { return box.getDiagonal() * 1e-6; }

QEL_3dVector QEL_DistUtils::getTolerance(QEL_BoundingBox3d const& box) { return box.getDiagonal() * 1e-6; }

double QEL_DistUtils::getTolerance(QEL_Interval const& interval)
{
    return interval.isValid() ? 1e-6 * interval.getLength() : QEL_UNSET;
}

// In this overload and the two point overloads the argument's value is ignored; its type alone
// selects the tolerance.
double QEL_DistUtils::getTolerance(double const&) { return 1e-9; }

double QEL_DistUtils::getTolerance(QEL_2dPoint const&) { return QEL_Geometry2d::ROUGH_CLOSENESS_TOLERANCE; }

double QEL_DistUtils::getTolerance(QEL_3dPoint const&) { return QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE; }

double QEL_DistUtils::getTolerance(QEL_Geometry_ptr const& geometry)
{
    // A null geometry counts as dimension 0 and so gets the same 1e-9 as a plain number.
    const int dimension = geometry.IsValid() ? geometry->getDimension() : 0;
    if (dimension == 2)
        return QEL_Geometry2d::ROUGH_CLOSENESS_TOLERANCE;
    if (dimension == 3)
        return QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE;
    return 1e-9;
}

namespace {

// The G1 range of a kind that has no curve inside it.
template <class CurvePtr>
void ownG1Range(CurvePtr const& curve, double t, QEL_Interval& range, QEL_Interval const* limit)
{
    // Reset first, so that a null curve leaves a default interval and not the caller's old values.
    range = QEL_Interval();
    if (curve.IsNull())
        return;
    breakRange(*curve, t, range);
    limitRange(range, limit);
}

} // namespace

void QEL_DistUtils::getG1Range(QEL_Curve1d_ptr const& curve, double t, QEL_Interval& range,
                               QEL_Interval const* limit)
{
    ownG1Range(curve, t, range, limit);
}

void QEL_DistUtils::getG1Range(QEL_Curve2d_ptr const& curve, double t, QEL_Interval& range,
                               QEL_Interval const* limit)
{
    ownG1Range(curve, t, range, limit);
}

// Looks through wrapping curves to the one that carries the breaks. The inner calls get no limit;
// it is applied once at the end, whichever branch supplied the range.
void QEL_DistUtils::getG1Range(QEL_Curve3d_ptr const& curve, double t, QEL_Interval& range,
                               QEL_Interval const* limit)
{
    range = QEL_Interval();
    if (curve.IsNull())
        return;
    // Each typed pointer is valid only if the curve is of that kind, so these three lines serve as
    // the type tests for the branches below.
    const QEL_CurveOnSurface3d_ptr onSurface(curve);
    const QEL_CurveOverSurface3d_ptr overSurface(curve);
    const QEL_OffsetCurve3d_ptr offset(curve);
    if (onSurface.IsValid()) {
        // The parameter curve alone: creases of the surface are no breaks of the search.
        getG1Range(onSurface->getParameterCurve(), t, range, nullptr);
    } else if (overSurface.IsValid() && overSurface->getBaseCurve().IsValid()) {
        getG1Range(overSurface->getBaseCurve(), t, range, nullptr);
    } else if (unwrapCurveOverMesh(*curve, t, range)) {
    } else if (offset.IsValid() && offset->getCurve().IsValid()) {
        // The parameter is handed on unchanged, which relies on the offset curve sharing the
        // parameterisation of the curve inside it. The call recurses, so wrappers may be nested.
        getG1Range(offset->getCurve(), t, range, nullptr);
    } else {
        breakRange(*curve, t, range);
    }
    limitRange(range, limit);
}

void QEL_DistUtils::getG1Range(QEL_NurbsCurve3d_ptr const& curve, double t, QEL_Interval& range,
                               QEL_Interval const* limit)
{
    // A NURBS curve wraps nothing, so the tests for wrapping kinds are skipped.
    ownG1Range(curve, t, range, limit);
}

void QEL_DistUtils::getG1Range(QEL_SurfaceCurve_ptr const& curve, double t, QEL_Interval& range,
                               QEL_Interval const* limit)
{
    // The conversion selects the general 3d overload, which does the unwrapping. Without it the
    // call would resolve to this same method and never end.
    getG1Range(QEL_Curve3d_ptr(curve), t, range, limit);
}

namespace {

// The range of one NURBS direction between its nearest breaks around t.
void nurbsSurfaceRange(QEL_Surface3d const& surface, QEL_ParamDirection dir, double t, QEL_Interval& range)
{
    // Works like breakRange, for one direction of a surface: the domain stays unless both lookups
    // answer and are in order.
    range = surface.getDomain(dir);
    if (t != t)
        return;
    const double lo = surface.getPrevDiscontinuity(dir, t, 1, false, true);
    const double hi = surface.getNextDiscontinuity(dir, t, 1, false, true);
    if (lo != QEL_UNSET && hi != QEL_UNSET && lo <= hi)
        range = QEL_Interval(lo, hi);
}

} // namespace

// The kind is tested by name, and the first match settles both ranges. The static casts depend on
// these tests, so a cast must not be moved out of its branch.
void QEL_DistUtils::getG1Range(QEL_Surface3d_ptr const& surface, QEL_2dPoint const& uv, QEL_Interval& uRange,
                               QEL_Interval& vRange)
{
    uRange = vRange = QEL_Interval();
    if (surface.IsNull())
        return;
    QEL_Surface3d const& s = *surface;
    // A profile surface has its rail's ranges in u, limited to its u domain, and those of its
    // profile at u in v.
    if (s.IsAKindOf("QEL_ProfileSurface")) {
        auto const& profiled = static_cast<QEL_ProfileSurface const&>(s);
        // A separate copy is needed: getG1Range resets the range it is given before it reads the
        // limit, so uRange cannot serve as both.
        const QEL_Interval uDomain = s.getDomain(QEL_PARAM_U);
        uRange = uDomain;
        if (profiled.getRailCurve().IsValid())
            getG1Range(profiled.getRailCurve(), uv[0], uRange, &uDomain);
        // The profile belongs to this one u, so the v range holds for uv[0] and may differ at
        // another u. Without a profile, v keeps its whole domain.
        const QEL_NurbsCurve3d_ptr profile = profiled.getProfile(uv[0], QEL_LIMIT_FROM_BELOW);
        vRange = s.getDomain(QEL_PARAM_V);
        if (profile.IsValid())
            getG1Range(QEL_Curve3d_ptr(profile), uv[1], vRange, nullptr);
        return;
    }
    // Surfaces over surfaces and meshes have their original's parameterisation and breaks.
    if (s.IsAKindOf("QEL_SurfaceOverSurface3d") || s.IsAKindOf("QEL_SurfaceOverMesh")) {
        // Both parameters go to the original surface unchanged, and the recursion handles whatever
        // kind that is.
        getG1Range(static_cast<qel_detail::SurfaceOver const&>(s).getOriginalSurface(), uv, uRange, vRange);
        return;
    }
    // A surface swept along a curve: the curve's range in its direction, the whole domain across.
    auto swept = [&](auto const& curve, QEL_ParamDirection c) {
        // r is the direction across the curve. With the curve along u, uRange comes from the curve
        // at uv[0] and vRange is the surface's full v domain.
        const QEL_ParamDirection r = c == QEL_PARAM_U ? QEL_PARAM_V : QEL_PARAM_U;
        getG1Range(curve, uv[c], c == QEL_PARAM_U ? uRange : vRange, nullptr);
        (r == QEL_PARAM_U ? uRange : vRange) = s.getDomain(r);
    };
    if (s.IsAKindOf("QEL_RevolutionSurface") || s.IsAKindOf("QEL_HelixSurface")) {
        auto const& sweep = static_cast<qel_detail::SweptSurface const&>(s);
        swept(sweep.getCurve(), sweep.getCurveDirection());
        return;
    }
    if (s.IsAKindOf("QEL_TubularSurface")) {
        auto const& tube = static_cast<QEL_TubularSurface const&>(s);
        swept(tube.getSurfaceCurve(), tube.getCurveDirection());
        return;
    }
    if (s.IsAKindOf("QEL_OffsetSurface")) {
        QEL_Surface3d_ptr const& base = static_cast<QEL_OffsetSurface const&>(s).getSurface();
        // A surface that names itself as its base would recurse without end. In that case, or
        // without a base, control goes on to the tests below and at last to the domain.
        if (base.IsValid() && base.operator->() != &s) {
            getG1Range(base, uv, uRange, vRange);
            return;
        }
    }
    if (s.IsAKindOf("QEL_SumSurface")) {
        auto const& sum = static_cast<QEL_SumSurface const&>(s);
        // Each direction depends on its own curve only, so the two ranges are found independently
        // and no limit is applied.
        getG1Range(sum.getCurve(QEL_PARAM_U), uv[0], uRange, nullptr);
        getG1Range(sum.getCurve(QEL_PARAM_V), uv[1], vRange, nullptr);
        return;
    }
    if (s.IsAKindOf("QEL_NurbsSurface3d")) {
        nurbsSurfaceRange(s, QEL_PARAM_U, uv[0], uRange);
        nurbsSurfaceRange(s, QEL_PARAM_V, uv[1], vRange);
        return;
    }
    // Kinds not recognised above are searched over their whole domain.
    uRange = s.getDomain(QEL_PARAM_U);
    vRange = s.getDomain(QEL_PARAM_V);
}
