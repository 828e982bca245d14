#pragma once

#include <cstddef>
#include <vector>

// A plain tensor-product NURBS surface evaluator written the way textbooks present it: binary
// span search over the full knot sequences, the triangular basis recursion with its divisions,
// derivative basis functions from it, the partials of the homogeneous surface row by row, and the
// rational quotient rule with binomial coefficients. It shares no code with the library and
// serves as reference and as the baseline of the benchmarks. Allocates nothing per evaluation.
class TextbookNurbsSurface {
public:
    // Degrees, Cartesian control points (countU x countV points of dimension doubles, the v index
    // running fastest), the full knot sequences (count + degree + 1 knots each) and optional
    // weights (countU x countV, empty: polynomial).
    TextbookNurbsSurface(size_t dimension, size_t degreeU, size_t degreeV, size_t countU, size_t countV,
                         std::vector<double> points, std::vector<double> knotsU, std::vector<double> knotsV,
                         std::vector<double> weights = {});

    // From the library's stored knots (the outermost pair of the full sequence left out).
    static std::vector<double> fullKnots(std::vector<double> const& stored);

    // All partials of total order up to depth (at most 8) at (u, v): (depth + 1)(depth + 2) / 2
    // tuples of dimension doubles, by total order and within it by decreasing order in u. At a
    // knot the span above is used, at the domain end the last one.
    void evaluate(double u, double v, size_t depth, double* out) const;

    size_t dimension() const { return m_dimension; }

private:
    struct Direction {
        size_t degree;
        size_t count;
        std::vector<double> knots;
        size_t findSpan(double t) const;
        // ders: (order + 1) rows of degree + 1 values.
        void derivativeBasisFunctions(size_t span, double t, size_t order, double* ders) const;
    };

    size_t m_dimension;
    size_t m_stride;
    bool m_rational;
    Direction m_dir[2];
    // Homogeneous points (w x, w) when rational, else x.
    std::vector<double> m_points;
    mutable std::vector<double> m_work;
};
