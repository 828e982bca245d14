/*
 * Packs the long argument list of a gridded net fit into one read-only bundle of references, so
 * that a fit can be written once over the matrix type and handed on as a single object.
 * withGridArguments builds the bundle from the flat list, calls the given callable with it and
 * returns that result. The control points travel beside the bundle, because they are the output
 * and the bundle holds inputs only. The two fitGridNet overloads take such a bundle directly, one
 * for point nets and one for vector nets.
 */
#pragma once

#include "qel/fitting/ApproxUtils.h"

/// The gridded net fit with its arguments bundled, for points and for vector data
/// (derivative-like nets), for the fits that combine pieces of both kinds.
namespace qel_detail {
namespace fitting {

/// The arguments of one gridded fit, as the exported entry lists them.
template <class MV>
struct GridArguments {
    // A reference, like the other matrices and lists here: nothing is copied, so the arguments
    // must outlive the bundle, and a write to a control point matrix that is also passed as the
    // data changes this input.
    const MV& points;
    const QEL_ListOfDouble& paramsU;
    const QEL_ListOfDouble& paramsV;
    const QEL_ListOfSizeType& fixedU;
    const QEL_ListOfSizeType& fixedV;
    // Derivatives are vectors whatever MV is, so point and vector nets share these types.
    const MatrixOfQEL_3dVector& dU;
    const QEL_ListOfDouble& pU;
    const MatrixOfQEL_3dVector& dV;
    const QEL_ListOfDouble& pV;
    const MatrixOfQEL_3dVector& dUU;
    const QEL_ListOfDouble& pUU;
    const MatrixOfQEL_3dVector& dVV;
    const QEL_ListOfDouble& pVV;
    // The mixed derivatives come without parameter lists of their own, unlike the four pure ones
    // above.
    const MatrixOfQEL_3dVector& dUV;
    const MatrixOfQEL_3dVector& dUUV;
    const MatrixOfQEL_3dVector& dUVV;
    const MatrixOfQEL_3dVector& dUUVV;
    const QEL_KnotVector& ku;
    const QEL_KnotVector& kv;
    // The line fit fitDataLines takes a negative seam number as open and s >= 0 as s + 1 repeated
    // control points: with 10 control points and s = 1, 8 are free and the last two copy the first
    // two.
    int seamU;
    int seamV;
    // The only pointer in the bundle, hence the only input that can be null.
    const QEL_MatrixOfDouble* weights;
    const QEL_ApproxUtils::Weight& weightU;
    const QEL_ApproxUtils::Weight& weightV;
    bool maxPointWeight;
};

/// fit(arguments, controlPoints) on the argument list of an exported gridded net fit.
template <class MV, class Fit>
bool withGridArguments(Fit fit, const MV& points, const QEL_ListOfDouble& paramsU, const QEL_ListOfDouble& paramsV,
                       const QEL_ListOfSizeType& fixedIndicesU, const QEL_ListOfSizeType& fixedIndicesV,
                       const MatrixOfQEL_3dVector& derivsU, const QEL_ListOfDouble& derivParamsU,
                       const MatrixOfQEL_3dVector& derivsV, const QEL_ListOfDouble& derivParamsV,
                       const MatrixOfQEL_3dVector& derivsUU, const QEL_ListOfDouble& derivParamsUU,
                       const MatrixOfQEL_3dVector& derivsVV, const QEL_ListOfDouble& derivParamsVV,
                       const MatrixOfQEL_3dVector& derivsUV, const MatrixOfQEL_3dVector& derivsUUV,
                       const MatrixOfQEL_3dVector& derivsUVV, const MatrixOfQEL_3dVector& derivsUUVV,
                       const QEL_KnotVector& knotVectorU, const QEL_KnotVector& knotVectorV, int seamContinuityU,
                       int seamContinuityV, const QEL_MatrixOfDouble* controlWeights, MV& controlPoints,
                       const QEL_ApproxUtils::Weight& weightU, const QEL_ApproxUtils::Weight& weightV,
                       bool maxPointWeight)
{
    // Initialised by position, so this order must follow the member order exactly. Many neighbours
    // share a type, and swapping two of them, such as the seam numbers, would still compile.
    const GridArguments<MV> g{points,        paramsU,         paramsV,        fixedIndicesU, fixedIndicesV,
                              derivsU,       derivParamsU,    derivsV,        derivParamsV,  derivsUU,
                              derivParamsUU, derivsVV,        derivParamsVV,  derivsUV,      derivsUUV,
                              derivsUVV,     derivsUUVV,      knotVectorU,    knotVectorV,   seamContinuityU,
                              seamContinuityV, controlWeights, weightU,       weightV,       maxPointWeight};
    // The bundle is a local, so the callable must not keep a reference to it after returning.
    return fit(g, controlPoints);
}

// The bundle's matrix type selects the overload, and the control points must be of that same type.
bool fitGridNet(const GridArguments<MatrixOfQEL_3dPoint>& arguments, MatrixOfQEL_3dPoint& controlPoints);
bool fitGridNet(const GridArguments<MatrixOfQEL_3dVector>& arguments, MatrixOfQEL_3dVector& controlPoints);

/// The vector fit with the argument list of the exported point fit.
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
