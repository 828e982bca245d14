#pragma once

#include "qel/math/Unset.h"

#include <cstddef>

// Element types that behave like the records of later subsystems, so the list template's
// contract with them can be pinned before those types exist.

// Like a differential point: the copy constructor starts the limit side and the scratch value
// afresh, assignment copies the limit side and leaves the target's scratch value; equality
// compares the derivatives up to the depth and the limit side, never the position.
struct QEL_TestPointRecord {
    QEL_TestPointRecord() = default;
    QEL_TestPointRecord(const QEL_TestPointRecord& o)
        : depth(o.depth), position(o.position), derivative{o.derivative[0], o.derivative[1]}
    {
    }
    QEL_TestPointRecord& operator=(const QEL_TestPointRecord& o)
    {
        if (this != &o) {
            depth = o.depth;
            position = o.position;
            derivative[0] = o.derivative[0];
            derivative[1] = o.derivative[1];
            limitSide = o.limitSide;
        }
        return *this;
    }
    bool operator==(const QEL_TestPointRecord& o) const
    {
        if (this == &o)
            return true;
        if (depth != o.depth)
            return false;
        for (int k = 0; k < depth && k < 2; ++k)
            if (!(derivative[k] == o.derivative[k]))
                return false;
        return limitSide == o.limitSide;
    }

    int depth = 0;
    double position = QEL_UNSET;
    double derivative[2] = {1.0, 0.0};
    int limitSide = 0;
    double scratch = 0.0;
};

// Like a knot vector: owns heap storage; the copy constructor starts empty and then assigns,
// and assignment reuses its own array when it is large enough.
class QEL_TestOwningRecord {
public:
    QEL_TestOwningRecord() = default;
    explicit QEL_TestOwningRecord(std::size_t n, double first = 0.0)
    {
        reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            m_values[i] = first + static_cast<double>(i);
        m_count = n;
    }
    QEL_TestOwningRecord(const QEL_TestOwningRecord& o) { *this = o; }
    QEL_TestOwningRecord& operator=(const QEL_TestOwningRecord& o)
    {
        if (this == &o)
            return *this;
        reserve(o.m_count);
        for (std::size_t i = 0; i < o.m_count; ++i)
            m_values[i] = o.m_values[i];
        m_count = o.m_count;
        return *this;
    }
    ~QEL_TestOwningRecord() { delete[] m_values; }
    bool operator==(const QEL_TestOwningRecord& o) const
    {
        if (this == &o)
            return true;
        if (m_count != o.m_count)
            return false;
        for (std::size_t i = 0; i < m_count; ++i)
            if (!(m_values[i] == o.m_values[i]))
                return false;
        return true;
    }
    std::size_t count() const { return m_count; }
    const double* values() const { return m_values; }

private:
    void reserve(std::size_t n)
    {
        if (n <= m_room)
            return;
        double* grown = new double[n];
        for (std::size_t i = 0; i < n; ++i)
            grown[i] = QEL_UNSET;
        delete[] m_values;
        m_values = grown;
        m_room = n;
    }

    std::size_t m_count = 0;
    std::size_t m_room = 0;
    double* m_values = nullptr;
};

// Like a mesh handle: a virtual equality that tests object identity only.
class QEL_TestHandle {
public:
    explicit QEL_TestHandle(int item = 0) : m_item(item) {}
    QEL_TestHandle(const QEL_TestHandle&) = default;
    QEL_TestHandle& operator=(const QEL_TestHandle&) = default;
    virtual ~QEL_TestHandle() = default;
    virtual bool operator==(const QEL_TestHandle& other) const { return this == &other; }
    int item() const { return m_item; }

private:
    int m_item;
};
