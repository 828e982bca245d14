#pragma once

#include "qel/fitting/ApproxUtils.h"

#include <cstddef>

/// The net fit of scattered data with its arguments bundled, for the exported overloads and for
/// the piecewise fit that calls it once per patch.
namespace qel_detail {
namespace fitting {

/// The partial-derivative conditions of a scattered fit, in the order of their row blocks.
enum ScatteredCondition : size_t { DERIV_U, DERIV_V, DERIV_UU, DERIV_UV, DERIV_VV, CONDITION_KINDS };

/// Data values of list type LV (points or vectors) at (u, v) parameters and the conditions.
template <class LV>
struct ScatteredData {
    const LV* points;
    const ListOfQEL_2dPoint* params;
    const QEL_ListOfSizeType* fixedIndices;
    const QEL_ListOfDouble* pointWeights;
    const ListOfQEL_3dVector* derivs[CONDITION_KINDS];
    const ListOfQEL_2dPoint* derivParams[CONDITION_KINDS];

    /// Every value list exactly as long as its parameters, the point weights as the points and
    /// the control weights (when given) of the net's shape.
    bool sizesMatch(const QEL_KnotVector& knotVectorU, const QEL_KnotVector& knotVectorV,
                    const QEL_MatrixOfDouble* controlWeights) const
    {
        if (points->size() != params->size())
            return false;
        for (size_t k = 0; k < CONDITION_KINDS; ++k)
            if (derivs[k]->size() != derivParams[k]->size())
                return false;
        if (controlWeights && (controlWeights->rowCount() != knotVectorU.getControlPointCount() ||
                               controlWeights->columnCount() != knotVectorV.getControlPointCount()))
            return false;
        return !pointWeights || pointWeights->size() == points->size();
    }
};

/// The knot vectors, seams, control weights and weights of a net fit.
struct NetFitSettings {
    const QEL_KnotVector& knotVectorU;
    const QEL_KnotVector& knotVectorV;
    int seamContinuityU;
    int seamContinuityV;
    const QEL_MatrixOfDouble* controlWeights;
    const QEL_ApproxUtils::Weight& weightU;
    const QEL_ApproxUtils::Weight& weightV;
    bool maxPointWeight;
};

/// fit(data, settings, controlPoints) on the argument list of an exported scattered net fit.
template <class LV, class MV, class Fit>
bool withScatteredArguments(Fit fit, const LV& points, const ListOfQEL_2dPoint& params,
                            const QEL_ListOfSizeType& fixedIndices, const QEL_ListOfDouble* pointWeights,
                            const ListOfQEL_3dVector& derivsU, const ListOfQEL_2dPoint& derivParamsU,
                            const ListOfQEL_3dVector& derivsV, const ListOfQEL_2dPoint& derivParamsV,
                            const ListOfQEL_3dVector& derivsUU, const ListOfQEL_2dPoint& derivParamsUU,
                            const ListOfQEL_3dVector& derivsUV, const ListOfQEL_2dPoint& derivParamsUV,
                            const ListOfQEL_3dVector& derivsVV, const ListOfQEL_2dPoint& derivParamsVV,
                            const QEL_KnotVector& knotVectorU, const QEL_KnotVector& knotVectorV,
                            int seamContinuityU, int seamContinuityV, const QEL_MatrixOfDouble* controlWeights,
                            MV& controlPoints, const QEL_ApproxUtils::Weight& weightU,
                            const QEL_ApproxUtils::Weight& weightV, bool maxPointWeight)
{
    const ScatteredData<LV> data{&points,
                                 &params,
                                 &fixedIndices,
                                 pointWeights,
                                 {&derivsU, &derivsV, &derivsUU, &derivsUV, &derivsVV},
                                 {&derivParamsU, &derivParamsV, &derivParamsUU, &derivParamsUV, &derivParamsVV}};
    const NetFitSettings settings{knotVectorU,    knotVectorV, seamContinuityU, seamContinuityV,
                                  controlWeights, weightU,     weightV,         maxPointWeight};
    return fit(data, settings, controlPoints);
}

bool fitScatteredNet(const ScatteredData<ListOfQEL_3dPoint>& data, const NetFitSettings& settings,
                     MatrixOfQEL_3dPoint& controlPoints);
bool fitScatteredNet(const ScatteredData<ListOfQEL_3dVector>& data, const NetFitSettings& settings,
                     MatrixOfQEL_3dVector& controlPoints);

}  // namespace fitting
}  // namespace qel_detail
