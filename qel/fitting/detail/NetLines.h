#pragma once

#include "qel/fitting/detail/FitValue.h"
#include "qel/geometry/GeometryEnumerations.h"

#include <cstddef>
#include <vector>

/// A matrix seen as the data lines of a fit in one parameter direction: in u the lines are the
/// columns (positions run along the first index), in any other direction the rows.
namespace qel_detail {
namespace fitting {

struct NetLines {
    bool alongU;
    explicit NetLines(QEL_ParamDirection direction) : alongU(direction == QEL_PARAM_U) {}

    template <class M>
    size_t positions(const M& matrix) const { return alongU ? matrix.rowCount() : matrix.columnCount(); }
    template <class M>
    size_t lines(const M& matrix) const { return alongU ? matrix.columnCount() : matrix.rowCount(); }
    template <class M>
    auto& at(M& matrix, size_t position, size_t line) const
    {
        return alongU ? matrix(position, line) : matrix(line, position);
    }
    /// Positions by lines in the matrix's own orientation, previous contents dropped.
    template <class M>
    void resize(M& matrix, size_t positions, size_t lines) const
    {
        if (alongU)
            matrix.resize(positions, lines);
        else
            matrix.resize(lines, positions);
    }
};

/// The data of a matrix of values and its two derivative matrices by position and system column
/// (line · coordinates + coordinate), as the line fit reads them.
template <class V, class D, class MV, class MD>
struct NetSource {
    NetLines net;
    const MV& points;
    const MD& derivs1;
    const MD& derivs2;
    size_t lineCount;

    size_t columns() const { return lineCount * FitValue<V>::dim; }
    double point(size_t r, size_t c) const
    {
        return FitValue<V>::get(net.at(points, r, c / FitValue<V>::dim), c % FitValue<V>::dim);
    }
    double deriv1(size_t q, size_t c) const
    {
        return FitValue<D>::get(net.at(derivs1, q, c / FitValue<D>::dim), c % FitValue<D>::dim);
    }
    double deriv2(size_t q, size_t c) const
    {
        return FitValue<D>::get(net.at(derivs2, q, c / FitValue<D>::dim), c % FitValue<D>::dim);
    }
};

/// P (n rows of lines · dim values) into the n control points of every line.
template <class V, class M>
void writeLines(const std::vector<double>& P, NetLines net, size_t n, size_t lines, M& controlPoints)
{
    constexpr size_t d = FitValue<V>::dim;
    net.resize(controlPoints, n, lines);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < lines; ++j)
            for (size_t c = 0; c < d; ++c)
                FitValue<V>::set(net.at(controlPoints, i, j), c, P[(i * lines + j) * d + c]);
}

}  // namespace fitting
}  // namespace qel_detail
