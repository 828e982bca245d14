/*
 * Decides whether two sampled curves run along each other within a tolerance. Each sample of one
 * curve is projected on the other's polygon, and a local search on the real curves runs only where
 * that foot is neither close nor beyond an end. The test runs in both directions, and one sample
 * shown to be too far away settles the answer as false.
 */
#include "qel/utils/DistUtils.h"

#include "qel/geometry/Curve3d.h"
#include "qel/utils/detail/FootSearch.h"

#include <cmath>

using namespace qel_detail::dist;

namespace {

// Holds references only, so the curve and both lists must outlive it.
struct Sampled {
    QEL_Curve3d_ptr const& curve;
    QEL_ListOfDouble const& parameters;
    ListOfQEL_3dPoint const& points;
};

// The segment of b's polygon nearest to q, walking from segment j in one direction only: the
// segment parameter and distance of the foot.
void walk(QEL_3dPoint const& q, ListOfQEL_3dPoint const& b, size_t& j, double& s, double& d)
{
    // Index of the last segment; b needs at least two points, or the unsigned subtraction wraps.
    const size_t last = b.size() - 2;
    int direction = 0;
    for (;;) {
        QEL_3dPoint foot;
        QEL_DistUtils::closestPoint(q, b[j], b[j + 1], foot, &s, &d);
        // Once a direction is set it cannot reverse, so a corner ends the walk instead of looping:
        // s = 1 on segment 0 moves to segment 1, and s = 0 there returns j = 1.
        if (s == 1.0 && direction >= 0 && j < last) {
            ++j;
            direction = 1;
        } else if (s == 0.0 && direction <= 0 && j > 0) {
            --j;
            direction = -1;
        } else {
            return;
        }
    }
}

// Whether every sample of a lies near b or faces beyond b's ends.
bool passes(Sampled const& a, Sampled const& b, bool opposite, double tolerance)
{
    // The distance is to the polygon, not the curve, hence the margin: with tolerance 1, a sample
    // at 0.85 is accepted and one at 0.95 is searched.
    const double near = 0.9 * tolerance;
    const size_t nb = b.points.size();
    // j carries over from sample to sample, so each walk resumes at the previous foot.
    size_t j = opposite ? nb - 2 : 0;
    for (size_t i = 0; i < a.points.size(); ++i) {
        double s = 0.0, d = 0.0;
        walk(a.points[i], b.points, j, s, d);
        if (d <= near)
            continue;
        if ((s <= 0.0 && j == 0) || (s >= 1.0 && j >= nb - 2))
            continue;
        QEL_Interval rangeA = QEL_DistUtils::getRange(a.parameters, i, 1);
        // The foot becomes a fractional index: segment 3 with s = 0.25 gives 3.25.
        QEL_Interval rangeB = QEL_DistUtils::getRange(b.parameters, static_cast<double>(j) + s, 1);
        const double startB = QEL_DistUtils::getParameter(b.parameters, static_cast<double>(j) + s);
        double tA = QEL_UNSET, tB = QEL_UNSET;
        const double farthest = QEL_DistUtils::evalMaxDist(a.curve, b.curve, a.parameters[i], startB, rangeA, rangeB,
                                                           nullptr, nullptr, &tA, &tB);
        // A failed local search is no proof that the curves are apart.
        if (farthest == QEL_UNSET || std::isnan(farthest))
            continue;
        if (farthest > tolerance && (rangeA.contains(tA, true) || rangeB.contains(tB, true)))
            return false;
    }
    return true;
}

bool finiteSamples(QEL_ListOfDouble const& parameters, ListOfQEL_3dPoint const& points)
{
    for (size_t i = 0; i < points.size(); ++i)
        if (!isFinite(parameters[i]) || !isFinitePoint(points[i]))
            return false;
    return true;
}

} // namespace

bool QEL_DistUtils::areAdjacent(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2, bool opposite,
                                double tolerance, QEL_ListOfDouble const& parameters1,
                                QEL_ListOfDouble const& parameters2, ListOfQEL_3dPoint const& points1,
                                ListOfQEL_3dPoint const& points2)
{
    if (curve1.IsNull() || curve2.IsNull() || !curve1->isValid() || !curve2->isValid())
        return false;
    // The negated comparison also rejects a NaN tolerance. Sizes are compared before
    // finiteSamples, which indexes the parameters by the number of points.
    if (points1.size() < 2 || points2.size() < 2 || parameters1.size() != points1.size() ||
        parameters2.size() != points2.size() || !(tolerance >= 0.0) || !finiteSamples(parameters1, points1) ||
        !finiteSamples(parameters2, points2))
        return false;
    const Sampled one{curve1, parameters1, points1}, two{curve2, parameters2, points2};
    return passes(one, two, opposite, tolerance) && passes(two, one, opposite, tolerance);
}
