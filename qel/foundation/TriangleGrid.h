#pragma once

#include <cstddef>
#include <new>

/// One value per node of a triangular net with n nodes along each edge. A node is named (i, j, k)
/// with i + j + k = n - 1; it is stored at s(s + 1)/2 + j with s = i + j, so the storage runs in
/// blocks of s = 0 .. n - 1, block s holding j = 0 .. s. k only names the node.
///
/// Storage follows the matrix rules: one array of exactly the needed slots, reused when it
/// suffices, new slots value-initialised, deep copies and no move operations.
template <class X>
class QEL_TriangleGrid {
public:
    /// The element type.
    using ElementType = X;

    QEL_TriangleGrid() = default;
    /// A grid with edgeSize nodes along each edge, value-initialised (the default: no nodes).
    explicit QEL_TriangleGrid(size_t edgeSize)
        : m_edgeSize(edgeSize), m_allocated(nodeCount(edgeSize)), m_data(allocate(m_allocated))
    {
    }
    /// Deep copies; assignment resets this grid's spare slots.
    QEL_TriangleGrid(const QEL_TriangleGrid& other)
        : m_edgeSize(other.m_edgeSize), m_allocated(other.size()), m_data(allocate(m_allocated))
    {
        for (size_t k = 0; k < m_allocated; ++k)
            m_data[k] = other.m_data[k];
    }
    /// Frees the storage.
    ~QEL_TriangleGrid() { delete[] m_data; }

    /// A deep copy of other: new storage of exactly other's size only when this grid has too
    /// little, otherwise its spare slots are reset.
    QEL_TriangleGrid& operator=(const QEL_TriangleGrid& other)
    {
        if (&other == this)
            return *this;
        const size_t m = other.size();
        if (m_allocated < m) {
            X* fresh = allocate(m);
            delete[] m_data;
            m_data = fresh;
            m_allocated = m;
        } else {
            resetSlots(m, m_allocated);
        }
        for (size_t k = 0; k < m; ++k)
            m_data[k] = other.m_data[k];
        m_edgeSize = other.m_edgeSize;
        return *this;
    }

    /// Equal edge sizes and equal values in storage order.
    ///@{
    bool operator==(const QEL_TriangleGrid& other) const
    {
        if (m_edgeSize != other.m_edgeSize)
            return false;
        const size_t m = size();
        for (size_t k = 0; k < m; ++k)
            if (!(m_data[k] == other.m_data[k]))
                return false;
        return true;
    }
    bool operator!=(const QEL_TriangleGrid& other) const { return !(*this == other); }
    ///@}

    /// Node k in storage order, or node (i, j, k); no range check.
    ///@{
    X& operator[](size_t k) { return m_data[k]; }
    const X& operator[](size_t k) const { return m_data[k]; }
    X& operator()(size_t i, size_t j, size_t /*k*/) { return m_data[index(i, j)]; }
    X operator()(size_t i, size_t j, size_t /*k*/) const { return m_data[index(i, j)]; }
    ///@}

    /// The number of nodes along an edge and in all, n(n + 1)/2.
    ///@{
    size_t edgeSize() const { return m_edgeSize; }
    size_t size() const { return triangular(m_edgeSize); }
    ///@}
    /// The triangles of the grid: n(n - 1)/2 oriented as the whole and (n - 1)(n - 2)/2 turned.
    size_t facetCount() const { return m_edgeSize >= 2 ? (m_edgeSize - 1) * (m_edgeSize - 1) : 0; }

    /// edgeSize nodes along each edge, all value-initialised. Does not keep the contents.
    void resize(size_t edgeSize)
    {
        const size_t m = nodeCount(edgeSize);
        if (m > m_allocated) {
            X* fresh = allocate(m);
            delete[] m_data;
            m_data = fresh;
            m_allocated = m;
        } else {
            resetSlots(0, size());
        }
        m_edgeSize = edgeSize;
    }

private:
    static size_t index(size_t i, size_t j)
    {
        const size_t s = i + j;
        return s * (s + 1) / 2 + j;
    }
    /// n(n + 1)/2, halving the even factor first so that no intermediate overflows.
    static size_t triangular(size_t n) { return n % 2 == 0 ? (n / 2) * (n + 1) : n * ((n + 1) / 2); }
    /// An edge size whose node count does not fit a size_t can never be allocated.
    static size_t nodeCount(size_t n)
    {
        const size_t maximum = static_cast<size_t>(-1);
        const size_t a = n % 2 == 0 ? n / 2 : n;
        const size_t b = n % 2 == 0 ? n + 1 : (n + 1) / 2;
        if (n == maximum || (a != 0 && b > maximum / a))
            throw std::bad_array_new_length();
        return a * b;
    }
    /// n value-initialised slots; null for none.
    static X* allocate(size_t n) { return n ? new X[n]() : nullptr; }
    /// Slots from to to - 1 become X() through their own assignment.
    void resetSlots(size_t from, size_t to)
    {
        for (size_t k = from; k < to; ++k)
            m_data[k] = X();
    }

    size_t m_edgeSize = 0;
    size_t m_allocated = 0;
    X* m_data = nullptr;
};

// Declares the triangle-grid class TriangleGridOf<X> over the template. It adds nothing but its
// name; its moves copy. The matching QEL_IMPLEMENT_TRIANGLE_GRID goes into exactly one source
// file of the library.
#define QEL_DECLARE_TRIANGLE_GRID(X)                                                               \
    extern template class QEL_TriangleGrid<X>;                                                     \
    class TriangleGridOf##X : public QEL_TriangleGrid<X> {                                         \
    public:                                                                                        \
        TriangleGridOf##X() = default;                                                             \
        explicit TriangleGridOf##X(size_t edgeSize) : QEL_TriangleGrid<X>(edgeSize) {}             \
        TriangleGridOf##X(const TriangleGridOf##X& other) = default;                               \
        TriangleGridOf##X& operator=(const TriangleGridOf##X& other) = default;                    \
    }

#define QEL_IMPLEMENT_TRIANGLE_GRID(X) template class QEL_TriangleGrid<X>
