/*
 * Stateless static helpers: some classify a parameter by its place in an interval, the others hand
 * their arguments on to static members of QEL_DistUtils. The classifiers compare with the ends
 * exactly, so a computed parameter has to pass through snapToEnds first if a rounding error must
 * not hide that it is an end.
 */
#pragma once

#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/Interval.h"
#include "qel/utils/DistUtils.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace qel_detail {

/// The private lookups of QEL_DistUtils for the search kernels of its sources and for the tests.
struct DistUtilsAccess {
    static QEL_LimitSide limitSide(double t, QEL_Interval const& range)
    {
        // At the lower end there is nothing below to take a limit from; on [0, 2] both 1 and 2 are
        // approached from below.
        return t == range[0] ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
    }
    static QEL_CurveSide curveSide(double t, QEL_Interval const& domain)
    {
        if (t == domain[0])
            return QEL_CURVE_START;
        // Interior parameters get QEL_CURVE_BOTH_ENDS too.
        return t == domain[1] ? QEL_CURVE_END : QEL_CURVE_BOTH_ENDS;
    }
    /// t onto an end of the domain when it lies within a few rounding steps inside it.
    static void snapToEnds(double& t, QEL_Interval const& domain)
    {
        const double a = domain[0], b = domain[1];
        if (!(a < b) || !std::isfinite(b - a) || !std::isfinite(t))
            return;
        // Near an end at 0 the spacing of doubles is almost nil, so the domain's length sets the
        // tolerance: on [0, 1] t snaps within about 8.9e-16. For an end at 1e6 the spacing, about
        // 1.2e-10, takes over.
        const double floor = DBL_EPSILON * (b - a);
        if (t != a && std::fabs(t - a) <= 4.0 * std::max(std::nextafter(std::fabs(a), HUGE_VAL) - std::fabs(a), floor))
            t = a;
        else if (t != b && std::fabs(t - b) <= 4.0 * std::max(std::nextafter(std::fabs(b), HUGE_VAL) - std::fabs(b), floor))
            t = b;
    }
    template <class CurvePtr>
    static void g1Range(CurvePtr const& curve, double t, QEL_Interval& range, QEL_Interval const* limit = nullptr)
    {
        QEL_DistUtils::getG1Range(curve, t, range, limit);
    }
    static void g1Range(QEL_Surface3d_ptr const& surface, QEL_2dPoint const& uv, QEL_Interval& uRange,
                        QEL_Interval& vRange)
    {
        QEL_DistUtils::getG1Range(surface, uv, uRange, vRange);
    }
    static double stepRatio() { return QEL_DistUtils::StepRatio; }
    static bool discreteExtrema(MatrixOfQEL_3dPoint const& net, size_t idx[2][2][3], QEL_3dPoint ext[2],
                                QEL_MatrixOfBool const* mask)
    {
        return QEL_DistUtils::findDiscreteExtrema(net, idx, ext, mask);
    }
    static void extrema(QEL_Surface3d_ptr const& surface, QEL_ListOfDouble const uv[2], size_t const idx[2][2][3],
                        QEL_3dPoint ext[2], QEL_2dPoint params[2][3], QEL_3dVector const& tolerances)
    {
        QEL_DistUtils::findExtrema(surface, uv, idx, ext, params, tolerances);
    }
    template <class... A>
    static auto tolerance(A const&... a)
    {
        // The auto return type drops references, so callers receive a value.
        return QEL_DistUtils::getTolerance(a...);
    }
};

} // namespace qel_detail
