/*
 * Keeps flags in one heap array that the object owns, counting the flags in use apart from the
 * room. Insertions go through resize, which gets room from ReAllocate and keeps the contents,
 * while construction, assignment and RemoveAll use Allocate, which drops them. Slots at or above
 * the size may hold stale flags, and resize overwrites them before they come into use.
 */
#include "qel/foundation/ListOfBool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// The room may be smaller than the growth step: for n = 3 the array holds 3 flags, and the fourth
// makes it 3 + 10 = 13.
QEL_ListOfBool::QEL_ListOfBool(size_t n) : m_growBy(std::max<size_t>(n, 10)) { Allocate(n); }

QEL_ListOfBool::QEL_ListOfBool(size_t n, bool value) : QEL_ListOfBool(n) { resize(n, value); }

// The member initialisers leave no array and zero room, so the assignment allocates only when the
// source holds flags.
QEL_ListOfBool::QEL_ListOfBool(const QEL_ListOfBool& other) : m_growBy(other.m_growBy) { *this = other; }

QEL_ListOfBool::~QEL_ListOfBool() { delete[] m_data; }

QEL_ListOfBool& QEL_ListOfBool::operator=(const QEL_ListOfBool& other)
{
    if (this == &other)
        return *this;
    // Takes the source's whole room, not just its size. This runs before m_size changes, so a
    // failed allocation leaves the list intact.
    if (m_allocated < other.m_size)
        Allocate(other.m_allocated);
    m_size = other.m_size;
    // Either array pointer may be null when there is nothing to copy, and memcpy must not be given
    // null.
    if (m_size > 0)
        std::memcpy(m_data, other.m_data, m_size);
    return *this;
}

bool QEL_ListOfBool::operator==(const QEL_ListOfBool& other) const
{
    if (this == &other)
        return true;
    return m_size == other.m_size && (m_size == 0 || std::equal(m_data, m_data + m_size, other.m_data));
}

void QEL_ListOfBool::Append(bool value)
{
    resize(m_size + 1);
    m_data[m_size - 1] = value;
}

void QEL_ListOfBool::Prepend(bool value) { InsertAt(0, value); }

void QEL_ListOfBool::InsertAt(size_t pos, bool value)
{
    if (pos > m_size)
        return;
    // Growing first opens a free slot at the end. Inserting at 1 into 3 flags makes the size 4 and
    // then shifts 4 - 1 - 1 = 2 flags up; the ranges overlap, so memmove is required.
    resize(m_size + 1);
    std::memmove(m_data + pos + 1, m_data + pos, m_size - 1 - pos);
    m_data[pos] = value;
}

void QEL_ListOfBool::RemovePosition(size_t pos)
{
    // Only the flags behind pos move down: removing flag 0 of 3 moves 2.
    std::memmove(m_data + pos, m_data + pos + 1, m_size - 1 - pos);
    --m_size;
    m_data[m_size] = false;
}

void QEL_ListOfBool::RemoveValue(const bool& value)
{
    size_t pos;
    if (findFirst(value, pos))
        RemovePosition(pos);
}

void QEL_ListOfBool::RemoveAll(bool keepMemory)
{
    m_size = 0;
    // Allocate(0) frees the array and leaves a null pointer with zero room, from which a later
    // insertion can grow again.
    if (!keepMemory)
        Allocate(0);
}

void QEL_ListOfBool::SetAll(const bool& value) { std::fill(m_data, m_data + m_size, value); }

bool QEL_ListOfBool::contains(const bool& value, bool fromEnd) const
{
    size_t pos;
    return fromEnd ? findLast(value, pos) : findFirst(value, pos);
}

bool QEL_ListOfBool::findFirst(const bool& value, size_t& pos) const
{
    for (size_t i = 0; i < m_size; ++i) {
        if (m_data[i] == value) {
            pos = i;
            return true;
        }
    }
    return false;
}

bool QEL_ListOfBool::findLast(const bool& value, size_t& pos) const
{
    // The test comes before the decrement, so the unsigned index visits 0 and stops without being
    // used after it wraps.
    for (size_t i = m_size; i-- > 0;) {
        if (m_data[i] == value) {
            pos = i;
            return true;
        }
    }
    return false;
}

void QEL_ListOfBool::negate()
{
    for (size_t i = 0; i < m_size; ++i)
        m_data[i] = !m_data[i];
}

void QEL_ListOfBool::resize(size_t n, bool value)
{
    if (n > m_size) {
        // The value was passed by copy, so a flag of this same list can be given even though its
        // array may be freed here.
        ReAllocate(n);
        std::fill(m_data + m_size, m_data + n, value);
    }
    m_size = n;
}

void QEL_ListOfBool::reverse() { std::reverse(m_data, m_data + m_size); }

void QEL_ListOfBool::swap(size_t i, size_t j) { std::swap(m_data[i], m_data[j]); }

void QEL_ListOfBool::Allocate(size_t n)
{
    // The new array comes first, so a failed allocation leaves the list as it was.
    bool* data = n > 0 ? new bool[n]() : nullptr;
    delete[] m_data;
    m_data = data;
    m_allocated = n;
}

void QEL_ListOfBool::ReAllocate(size_t n)
{
    if (n <= m_allocated)
        return;
    // Caps the sum at SIZE_MAX, because a wrapped sum would ask for far too little room.
    const size_t stepped = m_allocated > SIZE_MAX - m_growBy ? SIZE_MAX : m_allocated + m_growBy;
    const size_t room = std::max(stepped, n);
    // Allocated before the old array is deleted, so a failure here loses no flags.
    bool* data = new bool[room]();
    if (m_size > 0)
        std::memcpy(data, m_data, m_size);
    delete[] m_data;
    m_data = data;
    m_allocated = room;
}
