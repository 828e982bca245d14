#pragma once

#include <cstddef>
#include <new>

/// The one rectangular container of the library: a row-major matrix of X whose rows and columns
/// go in and out as the list class L (which must offer size(), operator[] and resize(n)).
/// Every MatrixOfX class of the library is this template, named by QEL_DECLARE_MATRIX.
///
/// Storage is one array of exactly as many slots as the last growth needed. The slots after the
/// rows x columns elements (the spare slots) are kept for the next growth; which operations reset
/// them and which leave them as they were is part of each operation. New storage is always
/// value-initialised (numbers zero, classes default-constructed), so no slot is ever indeterminate.
///
/// Copies are deep; there are no move operations (a move copies). Element access is unchecked;
/// operations on whole rows and columns report a bad index or list length by false or by doing
/// nothing.
template <class X, class L>
class QEL_Matrix {
public:
    /// The element type and the list type of rows and columns.
    ///@{
    using ElementType = X;
    using ListType = L;
    ///@}

    /// A rows x columns matrix of value-initialised elements (the default: 0 x 0).
    ///@{
    QEL_Matrix() = default;
    QEL_Matrix(size_t rows, size_t columns)
        : m_rows(rows), m_columns(columns), m_allocated(slotCount(rows, columns)),
          m_data(allocate(m_allocated))
    {
    }
    ///@}
    /// Deep copies; assignment resets this matrix's spare slots.
    QEL_Matrix(const QEL_Matrix& other)
        : m_rows(other.m_rows), m_columns(other.m_columns), m_allocated(other.size()),
          m_data(allocate(m_allocated))
    {
        copyElements(other.m_data, m_data, m_allocated);
    }
    /// Frees the storage.
    ~QEL_Matrix() { delete[] m_data; }

    /// A deep copy of other: new storage of exactly other's size only when this matrix has too
    /// little, otherwise its spare slots are reset.
    QEL_Matrix& operator=(const QEL_Matrix& other)
    {
        if (&other == this)
            return *this;
        const size_t n = other.size();
        if (m_allocated < n) {
            X* fresh = allocate(n);
            delete[] m_data;
            m_data = fresh;
            m_allocated = n;
        } else {
            resetSlots(n, m_allocated);
        }
        copyElements(other.m_data, m_data, n);
        m_rows = other.m_rows;
        m_columns = other.m_columns;
        return *this;
    }

    /// Equal sizes and equal elements in order.
    ///@{
    bool operator==(const QEL_Matrix& other) const
    {
        if (m_rows != other.m_rows || m_columns != other.m_columns)
            return false;
        const size_t n = size();
        for (size_t k = 0; k < n; ++k)
            if (!(m_data[k] == other.m_data[k]))
                return false;
        return true;
    }
    bool operator!=(const QEL_Matrix& other) const { return !(*this == other); }
    ///@}

    /// Element k in row-major order, or element (i, j); no range check.
    ///@{
    X& operator[](size_t k) { return m_data[k]; }
    const X& operator[](size_t k) const { return m_data[k]; }
    X& operator()(size_t i, size_t j) { return m_data[i * m_columns + j]; }
    const X& operator()(size_t i, size_t j) const { return m_data[i * m_columns + j]; }
    ///@}

    /// The numbers of rows, columns and elements; whether the matrix is square, and square with
    /// (i, j) equal to (j, i).
    ///@{
    size_t rowCount() const { return m_rows; }
    size_t columnCount() const { return m_columns; }
    size_t size() const { return m_rows * m_columns; }
    bool isQuadratic() const { return m_rows == m_columns; }
    bool isSymmetric() const
    {
        if (!isQuadratic())
            return false;
        for (size_t i = 1; i < m_rows; ++i)
            for (size_t j = 0; j < i; ++j)
                if (!((*this)(i, j) == (*this)(j, i)))
                    return false;
        return true;
    }
    ///@}
    /// The number of quadrilateral cells of a net of points.
    size_t facetCount() const
    {
        return (m_rows >= 2 && m_columns >= 2) ? (m_rows - 1) * (m_columns - 1) : 0;
    }

    /// Row i or column j into the list, resized to fit; false, list untouched, for an index out of
    /// range.
    ///@{
    bool GetRow(size_t i, L& row) const
    {
        if (i >= m_rows)
            return false;
        row.resize(m_columns);
        for (size_t j = 0; j < m_columns; ++j)
            row[j] = (*this)(i, j);
        return true;
    }
    bool GetColumn(size_t j, L& column) const
    {
        if (j >= m_columns)
            return false;
        column.resize(m_rows);
        for (size_t i = 0; i < m_rows; ++i)
            column[i] = (*this)(i, j);
        return true;
    }
    ///@}
    /// Overwrites row i or column j; false, nothing changed, for an index out of range or a list of
    /// the wrong length.
    ///@{
    bool SetRow(size_t i, const L& row)
    {
        if (i >= m_rows || row.size() != m_columns)
            return false;
        for (size_t j = 0; j < m_columns; ++j)
            (*this)(i, j) = row[j];
        return true;
    }
    bool SetColumn(size_t j, const L& column)
    {
        if (j >= m_columns || column.size() != m_rows)
            return false;
        for (size_t i = 0; i < m_rows; ++i)
            (*this)(i, j) = column[i];
        return true;
    }
    ///@}
    /// Sets every element to value.
    void SetAll(const X& value)
    {
        const size_t n = size();
        for (size_t k = 0; k < n; ++k)
            m_data[k] = value;
    }

    /// Inserts the list as row or column pos (pos = count appends, 0 prepends); nothing for a
    /// position beyond the count or a list of the wrong length. The forms without a list insert a
    /// value-initialised first row or column.
    ///@{
    void InsertRowAt(size_t pos, const L& row)
    {
        if (pos <= m_rows && row.size() == m_columns)
            insertRow(pos, &row);
    }
    void InsertColumnAt(size_t pos, const L& column)
    {
        if (pos <= m_columns && column.size() == m_rows)
            insertColumn(pos, &column);
    }
    void AppendRow(const L& row) { InsertRowAt(m_rows, row); }
    void PrependRow(const L& row) { InsertRowAt(0, row); }
    void AppendColumn(const L& column) { InsertColumnAt(m_columns, column); }
    void PrependColumn(const L& column) { InsertColumnAt(0, column); }
    void PrependRow() { insertRow(0, nullptr); }
    void PrependColumn() { insertColumn(0, nullptr); }
    ///@}
    /// Appends a row. Within the existing storage the new last row shows the spare slots as they
    /// are; new storage is value-initialised.
    void AppendRow() { resizeRows(m_rows + 1); }
    /// Appends a value-initialised last column.
    void AppendColumn() { resizeColumns(m_columns + 1); }

    /// Removes row i or column j; false, nothing changed, for an index out of range.
    ///@{
    bool RemoveRow(size_t i)
    {
        if (i >= m_rows)
            return false;
        const size_t n = size();
        for (size_t k = (i + 1) * m_columns; k < n; ++k)
            m_data[k - m_columns] = m_data[k];
        resetSlots(n - m_columns, n);
        --m_rows;
        return true;
    }
    bool RemoveColumn(size_t j)
    {
        if (j >= m_columns)
            return false;
        const size_t n = size();
        size_t target = 0;
        for (size_t k = 0; k < n; ++k)
            if (k % m_columns != j)
                m_data[target++] = m_data[k];
        resetSlots(target, n);
        --m_columns;
        return true;
    }
    ///@}
    /// Removes the first or the last row or column; false, nothing changed, when there is none.
    /// On an empty matrix rows - 1 wraps and the removal reports false.
    ///@{
    bool RemoveStartRow() { return RemoveRow(0); }
    bool RemoveEndRow() { return RemoveRow(m_rows - 1); }
    bool RemoveStartColumn() { return RemoveColumn(0); }
    bool RemoveEndColumn() { return RemoveColumn(m_columns - 1); }
    ///@}
    /// Makes the matrix 0 x 0; without keepMemory the storage is released too, with it the
    /// elements stay in the storage as spare slots.
    void RemoveAll(bool keepMemory)
    {
        m_rows = 0;
        m_columns = 0;
        if (!keepMemory) {
            delete[] m_data;
            m_data = nullptr;
            m_allocated = 0;
        }
    }

    /// A rows x columns matrix. Does not keep the contents: new storage is value-initialised;
    /// within the existing storage the current elements are reset and further elements show the
    /// spare slots as they are.
    void resize(size_t rows, size_t columns)
    {
        const size_t n = slotCount(rows, columns);
        if (n > m_allocated) {
            X* fresh = allocate(n);
            delete[] m_data;
            m_data = fresh;
            m_allocated = n;
        } else {
            resetSlots(0, size());
        }
        m_rows = rows;
        m_columns = columns;
    }
    /// The rows that stay are kept. New rows are value-initialised when the storage grows;
    /// within the existing storage they show the spare slots as they are.
    void resizeRows(size_t rows)
    {
        const size_t n = slotCount(rows, m_columns);
        if (n > m_allocated) {
            X* fresh = allocate(n);
            copyElements(m_data, fresh, size());
            delete[] m_data;
            m_data = fresh;
            m_allocated = n;
        }
        m_rows = rows;
    }
    /// The columns that stay are kept; new columns are value-initialised.
    void resizeColumns(size_t columns)
    {
        const size_t n = slotCount(m_rows, columns);
        const size_t kept = columns < m_columns ? columns : m_columns;
        if (n > m_allocated) {
            X* fresh = allocate(n);
            for (size_t i = 0; i < m_rows; ++i)
                copyElements(m_data + i * m_columns, fresh + i * columns, kept);
            delete[] m_data;
            m_data = fresh;
            m_allocated = n;
        } else if (columns < m_columns) {
            for (size_t i = 1; i < m_rows; ++i)
                for (size_t j = 0; j < columns; ++j)
                    m_data[i * columns + j] = m_data[i * m_columns + j];
        } else if (columns > m_columns && m_rows > 0) {
            for (size_t i = m_rows - 1; i > 0; --i)
                for (size_t j = m_columns; j-- > 0;)
                    m_data[i * columns + j] = m_data[i * m_columns + j];
            for (size_t i = 0; i < m_rows; ++i)
                resetSlots(i * columns + m_columns, i * columns + columns);
        }
        m_columns = columns;
    }

    /// Exchanges rows and columns, in new storage of exactly the elements' size. A symmetric
    /// matrix (0 x 0 included) is its own transpose and keeps its storage.
    void Transpose()
    {
        if (isSymmetric())
            return;
        const size_t n = size();
        X* fresh = allocate(n);
        for (size_t i = 0; i < m_rows; ++i)
            for (size_t j = 0; j < m_columns; ++j)
                fresh[j * m_rows + i] = m_data[i * m_columns + j];
        delete[] m_data;
        m_data = fresh;
        m_allocated = n;
        const size_t rows = m_rows;
        m_rows = m_columns;
        m_columns = rows;
    }
    /// Reverses the order of the rows, or of the columns.
    ///@{
    void reverseRows()
    {
        for (size_t a = 0, b = m_rows; a + 1 < b; ++a, --b)
            swapRows(a, b - 1);
    }
    void reverseColumns()
    {
        for (size_t a = 0, b = m_columns; a + 1 < b; ++a, --b)
            swapColumns(a, b - 1);
    }
    ///@}
    /// Exchanges rows a and b, or columns a and b; not checked against the counts.
    ///@{
    void swapRows(size_t a, size_t b)
    {
        if (a == b)
            return;
        for (size_t j = 0; j < m_columns; ++j)
            exchange((*this)(a, j), (*this)(b, j));
    }
    void swapColumns(size_t a, size_t b)
    {
        if (a == b)
            return;
        for (size_t i = 0; i < m_rows; ++i)
            exchange((*this)(i, a), (*this)(i, b));
    }
    ///@}

private:
    /// A shape whose element count does not fit a size_t can never be allocated.
    static size_t slotCount(size_t rows, size_t columns)
    {
        if (columns != 0 && rows > static_cast<size_t>(-1) / columns)
            throw std::bad_array_new_length();
        return rows * columns;
    }
    /// n value-initialised slots; null for none.
    static X* allocate(size_t n) { return n ? new X[n]() : nullptr; }
    /// Assigns n elements over.
    static void copyElements(const X* from, X* to, size_t n)
    {
        for (size_t k = 0; k < n; ++k)
            to[k] = from[k];
    }
    /// Class elements go through their own assignment, so that owned resources are released.
    void resetSlots(size_t from, size_t to)
    {
        for (size_t k = from; k < to; ++k)
            m_data[k] = X();
    }
    /// Through a copy and two assignments.
    static void exchange(X& a, X& b)
    {
        X kept(a);
        a = b;
        b = kept;
    }

    /// Inserts a row at pos; a null row inserts reset elements.
    void insertRow(size_t pos, const L* row)
    {
        const size_t n = slotCount(m_rows + 1, m_columns);
        const size_t start = pos * m_columns;
        if (n > m_allocated) {
            X* fresh = allocate(n);
            copyElements(m_data, fresh, start);
            copyElements(m_data + start, fresh + start + m_columns, size() - start);
            delete[] m_data;
            m_data = fresh;
            m_allocated = n;
        } else {
            for (size_t k = size(); k-- > start;)
                m_data[k + m_columns] = m_data[k];
        }
        for (size_t j = 0; j < m_columns; ++j)
            m_data[start + j] = row ? (*row)[j] : X();
        ++m_rows;
    }
    /// Inserts a column at pos; a null column inserts reset elements.
    void insertColumn(size_t pos, const L* column)
    {
        const size_t columns = m_columns + 1;
        const size_t n = slotCount(m_rows, columns);
        if (n > m_allocated) {
            X* fresh = allocate(n);
            for (size_t i = 0; i < m_rows; ++i) {
                copyElements(m_data + i * m_columns, fresh + i * columns, pos);
                copyElements(m_data + i * m_columns + pos, fresh + i * columns + pos + 1, m_columns - pos);
            }
            delete[] m_data;
            m_data = fresh;
            m_allocated = n;
        } else {
            // Every element moves to a higher index: move from the last one backwards.
            for (size_t i = m_rows; i-- > 0;)
                for (size_t j = m_columns; j-- > 0;)
                    m_data[i * columns + j + (j >= pos ? 1 : 0)] = m_data[i * m_columns + j];
        }
        for (size_t i = 0; i < m_rows; ++i)
            m_data[i * columns + pos] = column ? (*column)[i] : X();
        m_columns = columns;
    }

    size_t m_rows = 0;
    size_t m_columns = 0;
    size_t m_allocated = 0;
    X* m_data = nullptr;
};

// Declares the matrix class MatrixOf<X> over the template, with rows and columns as list class L.
// It adds nothing but its name; its moves copy. The matching QEL_IMPLEMENT_MATRIX goes into
// exactly one source file of the library.
#define QEL_DECLARE_MATRIX(X, L)                                                                   \
    extern template class QEL_Matrix<X, L>;                                                        \
    class MatrixOf##X : public QEL_Matrix<X, L> {                                                  \
    public:                                                                                        \
        MatrixOf##X() = default;                                                                   \
        MatrixOf##X(size_t rows, size_t columns) : QEL_Matrix<X, L>(rows, columns) {}              \
        MatrixOf##X(const MatrixOf##X& other) = default;                                           \
        MatrixOf##X& operator=(const MatrixOf##X& other) = default;                                \
    }

#define QEL_IMPLEMENT_MATRIX(X, L) template class QEL_Matrix<X, L>
