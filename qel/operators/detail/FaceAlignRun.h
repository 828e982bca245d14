#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/FaceAlignOperator.h"

namespace qel_detail {

/// Finite and set in every coordinate.
template <class P>
bool isUsable(P const& p, size_t dimension)
{
    for (size_t k = 0; k < dimension; ++k)
        if (!std::isfinite(p[k]) || p[k] == QEL_UNSET)
            return false;
    return true;
}

/// The index of the sample nearest to each query in the plane, the first one on ties: a k-d tree
/// of boxes split at the median of their wider side, searched nearer half first and pruned by the
/// distance to a box, so that border-heavy samples (curves along a face's sides) stay cheap.
class NearestSampleSearch {
public:
    explicit NearestSampleSearch(std::vector<QEL_2dPoint> const& samples);
    /// (size_t)-1 without samples; the squared distance in distanceSqr.
    size_t nearest(QEL_2dPoint const& query, double& distanceSqr) const;

private:
    struct Node {
        QEL_2dPoint low, high;
        size_t begin = 0, end = 0;
        size_t children[2] = {0, 0}; ///< 0: a leaf
    };
    size_t build(size_t begin, size_t end);
    void search(size_t node, QEL_2dPoint const& query, size_t& best, double& bestSqr) const;

    std::vector<QEL_2dPoint> const& m_samples;
    std::vector<size_t> m_order;
    std::vector<Node> m_nodes;
};

} // namespace qel_detail

/// The working state of one face alignment run, dropped at its end.
struct QEL_FaceAlignOperator::Run {
    static constexpr double closedTolerance = 1.490116119385e-08;

    struct Sample {
        QEL_Surface3dPoint strip;
        QEL_2dPoint uv;
        double weight = 1.0;
        QEL_3dVector displacement;
        QEL_3dPoint position;
    };

    QEL_NurbsSurface3d_ptr surface; ///< the face's surface, read only
    QEL_NurbsSurface3d_ptr working; ///< the surface itself or a trimmed clone
    bool trimmed[2] = {false, false};
    QEL_Interval box[2];
    QEL_KnotVector knots[2];
    QEL_Interval domain[2];
    int seam[2] = {-1, -1};
    QEL_ListOfDouble par[2];
    QEL_ListOfSizeType kinks[2];
    bool rational = false;
    QEL_MatrixOfDouble weights;
    double tolerance = 0.0;
    int maxDepth = 0;

    std::vector<Sample> samples;
    size_t curveSamples = 0;
    std::vector<size_t> first, last;

    QEL_MatrixOfDouble const* controlWeights() const { return rational ? &weights : nullptr; }
};
