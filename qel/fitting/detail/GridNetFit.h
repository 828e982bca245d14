#pragma once

#include "qel/fitting/ApproxUtils.h"

// The gridded net fit of vector data (derivative-like nets); the same fit as the exported one
// for points, for the fits that combine pieces of both kinds.
namespace qel_detail {
namespace fitting {

bool evalDeBoorNetOfVectors(const MatrixOfQEL_3dVector& points, const QEL_ListOfDouble& paramsU,
                            const QEL_ListOfDouble& paramsV, const QEL_ListOfSizeType& fixedIndicesU,
                            const QEL_ListOfSizeType& fixedIndicesV, const MatrixOfQEL_3dVector& derivsU,
                            const QEL_ListOfDouble& derivParamsU, const MatrixOfQEL_3dVector& derivsV,
                            const QEL_ListOfDouble& derivParamsV, const MatrixOfQEL_3dVector& derivsUU,
                            const QEL_ListOfDouble& derivParamsUU, const MatrixOfQEL_3dVector& derivsVV,
                            const QEL_ListOfDouble& derivParamsVV, const MatrixOfQEL_3dVector& derivsUV,
                            const MatrixOfQEL_3dVector& derivsUUV, const MatrixOfQEL_3dVector& derivsUVV,
                            const MatrixOfQEL_3dVector& derivsUUVV, const QEL_KnotVector& knotVectorU,
                            const QEL_KnotVector& knotVectorV, int seamContinuityU, int seamContinuityV,
                            const QEL_MatrixOfDouble* controlWeights, MatrixOfQEL_3dVector& controlPoints,
                            const QEL_ApproxUtils::Weight& weightU, const QEL_ApproxUtils::Weight& weightV,
                            bool maxPointWeight);

}  // namespace fitting
}  // namespace qel_detail
