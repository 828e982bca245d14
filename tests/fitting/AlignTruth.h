/*
 * Computes the expected position and derivatives of a rational B-spline curve at a parameter and
 * packs them into the library's curve point records. The 3D and the planar record draw on the same
 * derivative list, so they agree in x and y.
 */
#pragma once

#include "SplineTruth.h"

#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/nurbs/KnotVector.h"

#include <vector>

// End records of a rational B-spline from the independent evaluator: numerator and weight
// splines differentiated on their own, the quotient by the Leibniz rule.
namespace align_test {

inline QEL_KnotVector clampedKnots(size_t degree, std::vector<double> const& domainKnots)
{
    QEL_ListOfDouble knots(domainKnots.size());
    for (double k : domainKnots)
        knots.Append(k);
    return QEL_KnotVector(degree, knots, false);
}

struct RationalCurve {
    QEL_KnotVector knots;
    std::vector<QEL_3dPoint> points;
    std::vector<double> weights;

    // Returns depth + 1 vectors, entry 0 being the position. It needs a weight for each point and
    // a weight spline that is not zero at t, because each order is divided by that value.
    std::vector<QEL_3dVector> derivatives(double t, size_t depth) const
    {
        std::vector<QEL_3dPoint> num;
        std::vector<QEL_3dPoint> den;
        for (size_t i = 0; i < points.size(); ++i) {
            num.push_back(QEL_3dPoint(points[i][0] * weights[i], points[i][1] * weights[i], points[i][2] * weights[i]));
            // The weight travels in x so that the same point spline can evaluate it; component 0
            // is read back below.
            den.push_back(QEL_3dPoint(weights[i], 0.0, 0.0));
        }
        const fit_test::Spline A(knots, num), W(knots, den);
        std::vector<QEL_3dVector> a, c;
        std::vector<double> w;
        for (size_t k = 0; k <= depth; ++k) {
            a.push_back(k == 0 ? QEL_3dVector(A.point(t)[0], A.point(t)[1], A.point(t)[2]) : A.derivative(t, k));
            w.push_back(k == 0 ? W.point(t)[0] : W.derivative(t, k)[0]);
        }
        for (size_t k = 0; k <= depth; ++k) {
            QEL_3dVector v = a[k];
            double binom = 1.0;
            // Each order uses the lower ones already in c. For k = 2 the result is (a2 - 2 w1 c1 -
            // w2 c0) / w0.
            for (size_t i = 1; i <= k; ++i) {
                // Builds the binomial coefficient from the previous one; k = 3 gives 3, 3, 1.
                binom = binom * static_cast<double>(k - i + 1) / static_cast<double>(i);
                v -= (binom * w[i]) * c[k - i];
            }
            c.push_back(v / w[0]);
        }
        return c;
    }

    QEL_Curve3dPoint record(double t, size_t depth) const
    {
        const std::vector<QEL_3dVector> c = derivatives(t, depth);
        QEL_Curve3dPoint r(depth);
        r.Position() = QEL_3dPoint(c[0][0], c[0][1], c[0][2]);
        for (size_t k = 1; k <= depth; ++k)
            r.Derivative(k) = c[k];
        return r;
    }

    QEL_Curve2dPoint record2d(double t, size_t depth) const
    {
        const std::vector<QEL_3dVector> c = derivatives(t, depth);
        QEL_Curve2dPoint r(depth);
        r.Position() = QEL_2dPoint(c[0][0], c[0][1]);
        for (size_t k = 1; k <= depth; ++k)
            r.Derivative(k) = QEL_2dVector(c[k][0], c[k][1]);
        return r;
    }
};

} // namespace align_test
