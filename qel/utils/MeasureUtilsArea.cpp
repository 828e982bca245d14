/*
 * Sums the length of the cross product of the two first derivatives over a grid of parameter
 * cells, which approximates the area. The sampling service supplies the breakpoints in u and v,
 * each cell between neighbours gets nine Gauss points, and one failed evaluation turns the whole
 * result into the unset value.
 */
#include "qel/utils/MeasureUtils.h"

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Surface3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/Measures.h"

// The area of a surface over parameter ranges.

namespace {
namespace m = qel_detail::measures;
using Rule = m::GaussLegendre3;
} // namespace

double QEL_MeasureUtils::getAreaSize(QEL_Surface3d_ptr const& surface, QEL_Interval const* uRange,
                                     QEL_Interval const* vRange)
{
    if (surface.IsNull())
        return QEL_UNSET;
    QEL_ListOfDouble u, v;
    QEL_ConstructionUtils::getDiscretePar(QEL_PARAM_U, surface, u, uRange, QEL_ConstructionUtils::MinSize, 0, 0);
    QEL_ConstructionUtils::getDiscretePar(QEL_PARAM_V, surface, v, vRange, QEL_ConstructionUtils::MinSize, 0, 0);
    // The sampling refuses invalid surfaces and unusable ranges.
    if (u.size() == 0 || v.size() == 0)
        return QEL_UNSET;
    double area = 0.0;
    QEL_3dPoint p;
    QEL_3dVector su, sv;
    // Starts at 1 because a cell needs two breakpoints; a list with a single value leaves the area
    // at 0.
    for (size_t i = 1; i < u.size(); ++i) {
        // Middle and half width map the rule's nodes into the cell: for u from 2 to 4 a node x
        // lands at 3 + 1 * x.
        const double mu = (u[i] + u[i - 1]) * 0.5;
        const double hu = (u[i] - u[i - 1]) * 0.5;
        for (size_t j = 1; j < v.size(); ++j) {
            const double mv = (v[j] + v[j - 1]) * 0.5;
            const double hv = (v[j] - v[j - 1]) * 0.5;
            for (size_t a = 0; a < 3; ++a) {
                for (size_t b = 0; b < 3; ++b) {
                    if (!surface->evalDeriv1At(mu + hu * Rule::NODES[a], mv + hv * Rule::NODES[b], p, su, sv,
                                               QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
                        return QEL_UNSET;
                    area += CrossProduct(su, sv).Length() * (hu * Rule::WEIGHTS[a]) * (hv * Rule::WEIGHTS[b]);
                }
            }
        }
        if (!std::isfinite(area))
            return QEL_UNSET;
    }
    return m::finiteOrUnset(area);
}
