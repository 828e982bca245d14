#pragma once

#include <cstddef>
#include <vector>

namespace qel_detail {

/// The control net of a triangular Bezier patch of degree n: the homogeneous points P(i, j, k),
/// i + j + k = n, stride doubles each (x w, y w, z w, w when rational, x, y, z otherwise), stored
/// by increasing i and, within one i, by increasing j.
class TriangleNet {
public:
    TriangleNet(std::size_t degree, bool rational)
        : m_degree(degree), m_stride(rational ? 4 : 3), m_rational(rational),
          m_data((degree + 1) * (degree + 2) / 2 * m_stride, 0.0)
    {
    }

    std::size_t degree() const { return m_degree; }
    std::size_t stride() const { return m_stride; }
    bool isRational() const { return m_rational; }
    std::size_t pointCount() const { return (m_degree + 1) * (m_degree + 2) / 2; }
    double* data() { return m_data.data(); }
    double const* data() const { return m_data.data(); }

    /// Null unless i + j + k = n.
    ///@{
    double* point(std::size_t i, std::size_t j, std::size_t k)
    {
        return valid(i, j, k) ? m_data.data() + index(i, j) * m_stride : nullptr;
    }
    double const* point(std::size_t i, std::size_t j, std::size_t k) const
    {
        return valid(i, j, k) ? m_data.data() + index(i, j) * m_stride : nullptr;
    }
    ///@}

private:
    bool valid(std::size_t i, std::size_t j, std::size_t k) const
    {
        return i <= m_degree && j <= m_degree - i && k == m_degree - i - j;
    }
    std::size_t index(std::size_t i, std::size_t j) const { return i * (m_degree + 1) - i * (i - 1) / 2 + j; }

    std::size_t m_degree;
    std::size_t m_stride;
    bool m_rational;
    std::vector<double> m_data;
};

/// Completes the inner points of the net (i >= sideCounts[0], j >= sideCounts[1],
/// k >= sideCounts[2]) from the rows near its sides: every row parallel to a side is completed as
/// a Bezier curve, and the three row-wise completions are combined with a correction term; a side
/// with count 0 first has its boundary row completed from the points near its corners. True
/// without change when two counts together exceed the degree; false, the net unchanged, for a
/// degree above 32 (no Bezier curve holds its rows), when a row completion fails or when the
/// result is not sound.
bool completeTriangleNet(TriangleNet& net, std::size_t const* sideCounts, bool bezierFill);

} // namespace qel_detail
