/*
 * Fits the control net of a tensor-product surface to scattered data by solving one weighted
 * linear least-squares system for all free control points at once. The public overloads bundle
 * their long argument lists and pass them through a generic callable to a single template, which
 * serves both point and vector data. That template checks the arguments, counts the rows, then
 * fills them in a fixed order: data points, derivative conditions, smoothing. The solution is
 * finally spread over the full net, with control points repeated across a seam read from the same
 * unknown. No state survives a call.
 */
#include "qel/fitting/ApproxUtils.h"
#include "qel/fitting/detail/NetSystem.h"
#include "qel/fitting/detail/ScatteredNetFit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using QEL_ApproxUtils::Weight;
using namespace qel_detail::fitting;

// A knot vector that a net fit can evaluate everywhere.
bool isFittable(const QEL_KnotVector& knots)
{
    return knots.getDegree() >= 1 && knots.getControlPointCount() > knots.getDegree() && knots.isValid(false);
}

// Control weights of zero, negative or not finite leave rows of the rational basis undefined.
bool arePositive(const QEL_MatrixOfDouble& weights)
{
    for (size_t e = 0; e < weights.size(); ++e)
        if (!(weights[e] > 0.0 && std::isfinite(weights[e])))
            return false;
    return true;
}

// Any order other than 1 takes the second-derivative weight. A mixed condition never gets here
// with order 2: it asks once per direction with order 1, so its weight is a product, by default
// 0.1 * 0.1 = 0.01 at an inner parameter.
double conditionWeight(const Weight& w, size_t order, bool inner)
{
    if (order == 1)
        return inner ? w.innerDeriv1Weight : w.endDeriv1Weight;
    return inner ? w.innerDeriv2Weight : w.endDeriv2Weight;
}

template <class LV, class MV>
bool fitNet(const ScatteredData<LV>& data, const NetFitSettings& s, MV& controlPoints)
{
    const QEL_KnotVector& ku = s.knotVectorU;
    const QEL_KnotVector& kv = s.knotVectorV;
    if (!data.sizesMatch(ku, kv, s.controlWeights))
        return false;
    // A negative seam continuity means an open direction.
    if (s.seamContinuityU > ku.getSupportedSeamContinuity() || s.seamContinuityV > kv.getSupportedSeamContinuity())
        return false;
    if (!isFittable(ku) || !isFittable(kv) || (s.controlWeights && !arePositive(*s.controlWeights)))
        return false;
    const size_t p = ku.getDegree(), q = kv.getDegree();
    const size_t nu = ku.getControlPointCount(), nv = kv.getControlPointCount();
    const bool closedU = s.seamContinuityU >= 0, closedV = s.seamContinuityV >= 0;
    // Seam continuity 0 repeats one control point, continuity 2 repeats three. With 10 control
    // points and continuity 2, 7 remain free.
    const size_t repeatedU = closedU ? size_t(s.seamContinuityU) + 1 : 0;
    const size_t repeatedV = closedV ? size_t(s.seamContinuityV) + 1 : 0;
    // The counts are unsigned, so without this test the subtraction below could wrap around or
    // leave no unknowns.
    if (repeatedU >= nu || repeatedV >= nv)
        return false;
    const NetColumns net{nu - repeatedU, nv - repeatedV};
    // All argument checks lie above this line, so they leave the caller's net untouched. Later
    // failures return with the net already resized.
    controlPoints.resize(nu, nv);

    const LV& points = *data.points;
    const ListOfQEL_2dPoint& params = *data.params;
    // Orders (along u, along v) of the condition blocks; second derivatives need that degree.
    static const size_t orders[CONDITION_KINDS][2] = {{1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}};
    size_t counts[CONDITION_KINDS];
    size_t conditionRows = points.size();
    for (size_t k = 0; k < CONDITION_KINDS; ++k) {
        // Both degrees are at least 1 here, so only the pure second derivatives can drop out: with
        // p = 1 the (2, 0) block is skipped while (1, 1) stays.
        const bool used = orders[k][0] <= p && orders[k][1] <= q;
        counts[k] = used ? data.derivs[k]->size() : 0;
        conditionRows += counts[k];
    }
    const SmoothingCounts su(s.weightU, net.fu, nu, closedU), sv(s.weightV, net.fv, nv, closedV);
    // Smoothing along u is repeated for each free line in v, and the other way round.
    const size_t R = conditionRows + net.fv * su.total() + net.fu * sv.total();
    // Fewer rows than unknowns cannot determine the net. Enough rows are no guarantee either, so
    // the solver may still fail.
    if (R < net.count())
        return false;

    // A data or condition row touches at most (p + 1) * (q + 1) control points, 16 for a bicubic
    // net.
    SystemRows A(conditionRows * (p + 1) * (q + 1) + net.fv * su.entries(net.fu) + net.fu * sv.entries(net.fv));
    // Starts at zero because the smoothing rows never set a right side: they pull their
    // differences towards zero.
    QEL_MatrixOfDouble B(R, 3, 0.0);
    FitBasis basisU(ku, nullptr), basisV(kv, nullptr);
    BasisAt x, y;
    // The control weights go in here and not into the two univariate bases, since a weight matrix
    // need not split into a u part and a v part.
    const TensorRows tensor(net, s.controlWeights);
    const QEL_Interval domainU = ku.getDomain(), domainV = kv.getDomain();
    const double Lu = domainU.getLength(), Lv = domainV.getLength();
    // A closed direction has no ends, so every parameter counts as inner there.
    auto innerU = [&](double u) { return closedU || domainU.contains(u, true); };
    auto innerV = [&](double v) { return closedV || domainV.contains(v, true); };
    auto setRight = [&](size_t row, double scale, const auto& value) {
        for (size_t c = 0; c < 3; ++c)
            B(row, c) = scale * value[c];
    };

    // Flags make the lookup per point constant time. Duplicate indices do no harm and indices
    // beyond the data are ignored.
    std::vector<char> isFixed(points.size(), 0);
    for (size_t k = 0; k < data.fixedIndices->size(); ++k)
        if ((*data.fixedIndices)[k] < points.size())
            isFixed[(*data.fixedIndices)[k]] = 1;

    // Runs on through all blocks, so the fill order and the counts above must stay in step.
    size_t row = 0;
    for (size_t r = 0; r < points.size(); ++r, ++row) {
        const double u = params[r][0], v = params[r][1];
        double w = 0.0;
        // Explicit weights replace the whole scheme below, including the raise for fixed points.
        if (data.pointWeights) {
            w = (*data.pointWeights)[r];
        } else {
            const Weight& a = s.weightU;
            const Weight& b = s.weightV;
            // Fixed wins over inner and end in both directions. It only weighs the point more
            // heavily; the fit still approximates it.
            const double wu = isFixed[r] ? a.fixedPointWeight : innerU(u) ? a.innerPointWeight : a.endPointWeight;
            const double wv = isFixed[r] ? b.fixedPointWeight : innerV(v) ? b.innerPointWeight : b.endPointWeight;
            // With the default weights a point at a corner of two open directions gets 10 by the
            // maximum and 100 by the product; on one edge only, both give 10.
            w = s.maxPointWeight ? std::max(wu, wv) : wu * wv;
        }
        if (!evaluateBasisAt(basisU, u, 0, x) || !evaluateBasisAt(basisV, v, 0, y))
            return false;
        // Both sides of the equation carry w, so the squared residual counts with w * w: weight 10
        // acts as 100 in the sum.
        setRight(row, w, points[r]);
        tensor.add(A, row, w, x, y, 0, 0);
    }
    for (size_t k = 0; k < CONDITION_KINDS; ++k) {
        const size_t a = orders[k][0], b = orders[k][1];
        for (size_t c = 0; c < counts[k]; ++c, ++row) {
            const double u = (*data.derivParams[k])[c][0], v = (*data.derivParams[k])[c][1];
            // Derivatives with respect to parameters scaled to a unit domain.
            double scale = 1.0;
            // By the chain rule a derivative grows by the domain length per order: on a domain of
            // length 4 a first derivative is multiplied by 4, a second by 16. This keeps the
            // balance between points and derivatives independent of how the knots are scaled.
            if (a > 0)
                scale *= conditionWeight(s.weightU, a, innerU(u)) * (a == 1 ? Lu : Lu * Lu);
            if (b > 0)
                scale *= conditionWeight(s.weightV, b, innerV(v)) * (b == 1 ? Lv : Lv * Lv);
            if (!evaluateBasisAt(basisU, u, a, x) || !evaluateBasisAt(basisV, v, b, y))
                return false;
            setRight(row, scale, (*data.derivs[k])[c]);
            tensor.add(A, row, scale, x, y, a, b);
        }
    }
    // The row index now equals conditionRows, so smoothing fills the rest of the system.
    if (!addNetSmoothingRows(A, row, ku, kv, su, sv, net, s.weightU, s.weightV))
        return false;

    QEL_MatrixOfDouble X;
    if (!solveNetSystem(A, B, net.count(), X))
        return false;
    // Runs over the full net, not just the free part. With 10 control points along u and
    // continuity 2, rows 7, 8 and 9 read the unknowns of rows 0, 1 and 2, so the seam closes
    // exactly.
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j)
            for (size_t c = 0; c < 3; ++c)
                controlPoints(i, j)[c] = X(net(i, j), c);
    return true;
}


// A function template cannot be passed as an argument without fixing its types; this generic
// lambda can, and deduces them when called.
const auto FIT_NET = [](const auto& data, const NetFitSettings& settings, auto& controlPoints) {
    return fitNet(data, settings, controlPoints);
};

}  // namespace

namespace qel_detail {
namespace fitting {

// Plain overloads give other source files an entry to the template, which is local to this one.
bool fitScatteredNet(const ScatteredData<ListOfQEL_3dPoint>& data, const NetFitSettings& settings,
                     MatrixOfQEL_3dPoint& controlPoints)
{
    return fitNet(data, settings, controlPoints);
}

bool fitScatteredNet(const ScatteredData<ListOfQEL_3dVector>& data, const NetFitSettings& settings,
                     MatrixOfQEL_3dVector& controlPoints)
{
    return fitNet(data, settings, controlPoints);
}

}  // namespace fitting
}  // namespace qel_detail

namespace QEL_ApproxUtils {

bool evalDeBoorNet(const ListOfQEL_3dPoint& points, const ListOfQEL_2dPoint& params,
                   const QEL_ListOfSizeType& fixedIndices, const QEL_ListOfDouble* pointWeights,
                   const ListOfQEL_3dVector& derivsU, const ListOfQEL_2dPoint& derivParamsU,
                   const ListOfQEL_3dVector& derivsV, const ListOfQEL_2dPoint& derivParamsV,
                   const ListOfQEL_3dVector& derivsUU, const ListOfQEL_2dPoint& derivParamsUU,
                   const ListOfQEL_3dVector& derivsUV, const ListOfQEL_2dPoint& derivParamsUV,
                   const ListOfQEL_3dVector& derivsVV, const ListOfQEL_2dPoint& derivParamsVV,
                   const QEL_KnotVector& knotVectorU, const QEL_KnotVector& knotVectorV, int seamContinuityU,
                   int seamContinuityV, const QEL_MatrixOfDouble* controlWeights, MatrixOfQEL_3dPoint& controlPoints,
                   const Weight& weightU, const Weight& weightV, bool maxPointWeight)
{
    return withScatteredArguments(FIT_NET, points, params, fixedIndices, pointWeights, derivsU, derivParamsU, derivsV,
                                  derivParamsV, derivsUU, derivParamsUU, derivsUV, derivParamsUV, derivsVV,
                                  derivParamsVV, knotVectorU, knotVectorV, seamContinuityU, seamContinuityV,
                                  controlWeights, controlPoints, weightU, weightV, maxPointWeight);
}

// Differs from the overload above only in the type of the data and of the control net.
bool evalDeBoorNet(const ListOfQEL_3dVector& points, const ListOfQEL_2dPoint& params,
                   const QEL_ListOfSizeType& fixedIndices, const QEL_ListOfDouble* pointWeights,
                   const ListOfQEL_3dVector& derivsU, const ListOfQEL_2dPoint& derivParamsU,
                   const ListOfQEL_3dVector& derivsV, const ListOfQEL_2dPoint& derivParamsV,
                   const ListOfQEL_3dVector& derivsUU, const ListOfQEL_2dPoint& derivParamsUU,
                   const ListOfQEL_3dVector& derivsUV, const ListOfQEL_2dPoint& derivParamsUV,
                   const ListOfQEL_3dVector& derivsVV, const ListOfQEL_2dPoint& derivParamsVV,
                   const QEL_KnotVector& knotVectorU, const QEL_KnotVector& knotVectorV, int seamContinuityU,
                   int seamContinuityV, const QEL_MatrixOfDouble* controlWeights, MatrixOfQEL_3dVector& controlPoints,
                   const Weight& weightU, const Weight& weightV, bool maxPointWeight)
{
    return withScatteredArguments(FIT_NET, points, params, fixedIndices, pointWeights, derivsU, derivParamsU, derivsV,
                                  derivParamsV, derivsUU, derivParamsUU, derivsUV, derivParamsUV, derivsVV,
                                  derivParamsVV, knotVectorU, knotVectorV, seamContinuityU, seamContinuityV,
                                  controlWeights, controlPoints, weightU, weightV, maxPointWeight);
}

}  // namespace QEL_ApproxUtils
