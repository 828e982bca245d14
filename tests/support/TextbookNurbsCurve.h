#pragma once

#include <cstddef>
#include <vector>

// A plain NURBS curve evaluator written the way textbooks present it: binary span search over the
// full knot sequence, the triangular basis recursion, derivative basis functions from it, the
// weighted sum and the quotient rule. It shares no code with the library and serves as reference
// and as the baseline of the benchmarks. Allocates nothing per evaluation.
class TextbookNurbsCurve {
public:
    // degree, Cartesian control points (count x dimension, row by row), the full knot sequence of
    // count + degree + 1 knots, and optional weights (empty: polynomial).
    TextbookNurbsCurve(size_t dimension, size_t degree, std::vector<double> points, std::vector<double> knots,
                       std::vector<double> weights = {});

    // From the library's stored knots (the outermost pair of the full sequence left out).
    static std::vector<double> fullKnots(std::vector<double> const& stored);

    // Position and derivatives up to order (at most 8) at t, into (order + 1) x dimension doubles;
    // at a knot the span above is used, at the domain end the last one.
    void evaluate(double t, size_t order, double* out) const;

    size_t dimension() const { return m_dimension; }

private:
    size_t findSpan(double t) const;
    void basisFunctions(size_t span, double t, double* N) const;
    void derivativeBasisFunctions(size_t span, double t, size_t order, double* ders) const;

    size_t m_dimension;
    size_t m_degree;
    size_t m_count;
    std::vector<double> m_knots;
    // Homogeneous points (w x, w) when rational, else x.
    std::vector<double> m_points;
    bool m_rational;
    mutable std::vector<double> m_work;
};
