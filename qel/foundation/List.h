#pragma once

#include "qel/foundation/SmartPointer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

namespace qel_detail {
[[noreturn]] void throwListTooLong();
}

/// QEL_List<T>: the one sequence container of the interface, a thin layer over one std::vector.
///
/// - Capacity is managed here, not by the vector's own growth: a list that needs more room than it
///   has reserved grows to the larger of the needed size and 1.5 times its capacity. Copies reserve
///   exactly the source's size; the default constructor reserves 10.
/// - The only failures are std::length_error ("vector too long") beyond max_size() and
///   std::bad_alloc.
/// - Containers trust their callers: no access, insertion, removal or exchange tests its position
///   or the list's emptiness.
/// - There are no move operations: a temporary list is copied.
/// - Element equality is the element's own ==: numbers by value (a NaN equals nothing, 0.0 equals
///   -0.0), raw pointers by address, smart pointers empty-with-empty or through the pointee's
///   virtual ==, nested lists recursively, value classes by their operator==.
/// - Values handed to Append, Prepend, InsertAt and resize may be elements of the list itself, also
///   when the list has to grow.
///
/// Named lists: QEL_DECLARE_LIST(X) after the element type X declares the class ListOfX (and
/// extern-declares QEL_List<X>); QEL_DECLARE_POINTER_LIST(X) declares ListOfXPtr over X*; one
/// source of the owning subsystem then says QEL_IMPLEMENT_LIST(X) (or QEL_IMPLEMENT_LIST(X*)),
/// which compiles every member and so needs X to be default-constructible and comparable by ==.
/// A list class nested in another class is QEL_LIST_CLASS(Name, T) inside it, with
/// QEL_EXTERN_LIST(T) at namespace scope. Named lists add nothing to the template but
/// constructors and assignments; their "move" operations copy and leave the source as it was.
/// A named list of smart pointers is also made, implicitly, from a list of smart pointers to a
/// derived class (a ListOfQEL_Geometry3d_ptr from a ListOfQEL_Surface3d_ptr): each element is
/// upcast, and the copy reserves exactly the source's size.
template <class T>
class QEL_List {
    static_assert(!std::is_same<T, bool>::value, "flags go into QEL_ListOfBool");

public:
    /// An empty list with room for capacity elements, 10 by default.
    ///@{
    QEL_List() : QEL_List(10) {}
    explicit QEL_List(size_t capacity) { m_vector.reserve(checkedCount(capacity)); }
    ///@}
    /// A copy with room for exactly the source's elements.
    QEL_List(const QEL_List& other)
    {
        m_vector.reserve(other.m_vector.size());
        m_vector.insert(m_vector.end(), other.m_vector.begin(), other.m_vector.end());
    }
    ~QEL_List() = default;

    /// Copies other's elements; the storage grows, by the growth rule, only when this list has
    /// less room than other has elements.
    QEL_List& operator=(const QEL_List& other)
    {
        if (this == &other)
            return *this;
        const size_t n = other.m_vector.size();
        if (n <= m_vector.capacity()) {
            // Assigns over the common part, destroys or constructs the rest; no new storage.
            m_vector.assign(other.m_vector.begin(), other.m_vector.end());
        } else {
            std::vector<T> grown;
            grown.reserve(grownCapacity(n));
            grown.insert(grown.end(), other.m_vector.begin(), other.m_vector.end());
            m_vector.swap(grown);
        }
        return *this;
    }

    /// The same size and equal elements in order.
    ///@{
    bool operator==(const QEL_List& other) const
    {
        const size_t n = m_vector.size();
        if (n != other.m_vector.size())
            return false;
        if (n == 0)
            return true;
        if constexpr (std::is_integral<T>::value || std::is_pointer<T>::value)
            return std::memcmp(m_vector.data(), other.m_vector.data(), n * sizeof(T)) == 0;
        else
            return std::equal(m_vector.begin(), m_vector.end(), other.m_vector.begin());
    }
    bool operator!=(const QEL_List& other) const { return !(*this == other); }
    ///@}

    /// Element index; not checked against the size.
    ///@{
    T& operator[](size_t index) { return m_vector[index]; }
    const T& operator[](size_t index) const { return m_vector[index]; }
    ///@}

    // Insertion and removal.

    /// Adds value at the end, at the start, or before element index (the size appends; a larger
    /// index is not checked).
    ///@{
    void Append(const T& value) { InsertAt(m_vector.size(), value); }
    void Prepend(const T& value) { InsertAt(0, value); }
    void InsertAt(size_t index, const T& value)
    {
        const T* source = &value;
        if (m_vector.size() == m_vector.capacity())
            source = growKeeping(m_vector.size() + 1, source);
        // Within the capacity the vector copies an aliased value before it shifts anything.
        m_vector.insert(m_vector.begin() + static_cast<std::ptrdiff_t>(index), *source);
    }
    ///@}

    /// Removes the first, the last or element index; the list must hold it (not checked).
    ///@{
    void RemoveStart() { RemovePosition(0); }
    void RemoveEnd() { m_vector.pop_back(); }
    void RemovePosition(size_t index) { m_vector.erase(m_vector.begin() + static_cast<std::ptrdiff_t>(index)); }
    ///@}
    /// Removes the first element equal to value; nothing when there is none.
    void RemoveValue(const T& value)
    {
        size_t index;
        if (findFirst(value, index))
            RemovePosition(index);
    }
    /// Removes every element. Without keepMemory the storage is released too.
    void RemoveAll(bool keepMemory)
    {
        m_vector.clear();
        if (!keepMemory)
            std::vector<T>().swap(m_vector);
    }
    /// Sets every element to value. An element of the list as value works: assigning an element
    /// to itself leaves it unchanged.
    void SetAll(const T& value) { std::fill(m_vector.begin(), m_vector.end(), value); }

    /// The first and the last element; the list must not be empty (not checked).
    ///@{
    T& Start() { return m_vector.front(); }
    const T& Start() const { return m_vector.front(); }
    T& End() { return m_vector.back(); }
    const T& End() const { return m_vector.back(); }
    ///@}
    /// The storage itself, for standard algorithms working in place.
    ///@{
    std::vector<T>& Vector() { return m_vector; }
    const std::vector<T>& Vector() const { return m_vector; }
    ///@}

    // Search. The index is written only on success.

    /// Whether an element equals value; fromEnd only chooses where the scan starts.
    bool contains(const T& value, bool fromEnd) const
    {
        if (fromEnd) {
            size_t index;
            return findLast(value, index);
        }
        return std::find(m_vector.begin(), m_vector.end(), value) != m_vector.end();
    }
    /// The index of the first (the last) element equal to value; false, index untouched, when
    /// there is none.
    ///@{
    bool findFirst(const T& value, size_t& index) const
    {
        const auto found = std::find(m_vector.begin(), m_vector.end(), value);
        if (found == m_vector.end())
            return false;
        index = static_cast<size_t>(found - m_vector.begin());
        return true;
    }
    bool findLast(const T& value, size_t& index) const
    {
        for (size_t i = m_vector.size(); i-- > 0;) {
            if (m_vector[i] == value) {
                index = i;
                return true;
            }
        }
        return false;
    }
    ///@}

    // Size and order.

    /// Shrinks or grows the list to n elements. New elements are value-initialised: zero numbers,
    /// null pointers, empty smart pointers, default-constructed classes (an empty list with room
    /// for 10).
    void resize(size_t n)
    {
        if (n > m_vector.capacity())
            growKeeping(n, nullptr);
        m_vector.resize(n);
    }
    /// Shrinks or grows the list to n elements; new elements are copies of value, which may be an
    /// element of the list.
    void resize(size_t n, const T& value)
    {
        const T* source = &value;
        if (n > m_vector.capacity())
            source = growKeeping(n, source);
        m_vector.resize(n, *source);
    }
    /// Reverses the order of the elements. Exchanges go through a copy-constructed temporary and
    /// two copy assignments, so an element keeps only what its copy constructor copies when it
    /// passes through the temporary.
    void reverse()
    {
        if (m_vector.size() < 2)
            return;
        for (size_t first = 0, last = m_vector.size() - 1; first < last; ++first, --last)
            exchange(m_vector[first], m_vector[last]);
    }
    /// The number of elements.
    size_t size() const { return m_vector.size(); }
    /// Exchanges elements i and j (not checked), as reverse does: through a copy-constructed
    /// temporary and two copy assignments.
    void swap(size_t i, size_t j) { exchange(m_vector[i], m_vector[j]); }

private:
    size_t checkedCount(size_t n) const
    {
        if (n > m_vector.max_size())
            qel_detail::throwListTooLong();
        return n;
    }

    size_t grownCapacity(size_t needed) const
    {
        checkedCount(needed);
        const size_t limit = m_vector.max_size();
        const size_t capacity = m_vector.capacity();
        const size_t step = capacity / 2;
        const size_t grown = capacity > limit - step ? limit : capacity + step;
        return needed > grown ? needed : grown;
    }

    /// Grows to hold `needed` elements by the growth rule. When `value` points at an element of
    /// this list, returns where that element now lives; otherwise returns `value`.
    const T* growKeeping(size_t needed, const T* value)
    {
        const T* first = m_vector.data();
        const std::less<const T*> before;
        const bool inside = value && !before(value, first) && before(value, first + m_vector.size());
        const size_t position = inside ? static_cast<size_t>(value - first) : 0;
        m_vector.reserve(grownCapacity(needed));
        return inside ? m_vector.data() + position : value;
    }

    static void exchange(T& a, T& b)
    {
        T temporary(a);
        a = b;
        b = temporary;
    }

    std::vector<T> m_vector;
};

// The constructors and assignments of a named list class Name over QEL_List<T>.
#define QEL_LIST_MEMBERS(Name, T)                                                      \
    Name() : QEL_List<T>() {}                                                          \
    explicit Name(size_t capacity) : QEL_List<T>(capacity) {}                          \
    Name(const Name& other) : QEL_List<T>(other) {}                                    \
    Name(Name&& other) : QEL_List<T>(other) {}                                         \
    Name(const QEL_List<T>& other) : QEL_List<T>(other) {}                             \
    template <class U, std::enable_if_t<qel_detail::isProperBase<qel_detail::SmartPointee<T>,  \
                                                                 qel_detail::SmartPointee<U>>, \
                                        int> = 0>                                      \
    Name(const QEL_List<U>& other) : QEL_List<T>(other.size())                         \
    {                                                                                  \
        this->Vector().assign(other.Vector().begin(), other.Vector().end());           \
    }                                                                                  \
    ~Name() = default;                                                                 \
    Name& operator=(const Name& other)                                                 \
    {                                                                                  \
        QEL_List<T>::operator=(other);                                                 \
        return *this;                                                                  \
    }                                                                                  \
    Name& operator=(Name&& other)                                                      \
    {                                                                                  \
        QEL_List<T>::operator=(other);                                                 \
        return *this;                                                                  \
    }                                                                                  \
    Name& operator=(const QEL_List<T>& other)                                          \
    {                                                                                  \
        QEL_List<T>::operator=(other);                                                 \
        return *this;                                                                  \
    }

#define QEL_LIST_CLASS(Name, T)          \
    class Name : public QEL_List<T> {    \
    public:                              \
        QEL_LIST_MEMBERS(Name, T)        \
    };

#define QEL_EXTERN_LIST(T) extern template class QEL_List<T>;
#define QEL_IMPLEMENT_LIST(T) template class QEL_List<T>;

#define QEL_DECLARE_LIST(X) \
    QEL_EXTERN_LIST(X)      \
    QEL_LIST_CLASS(ListOf##X, X)

#define QEL_DECLARE_POINTER_LIST(X) \
    QEL_EXTERN_LIST(X*)             \
    QEL_LIST_CLASS(ListOf##X##Ptr, X*)

QEL_DECLARE_LIST(int)
QEL_DECLARE_LIST(double)
QEL_DECLARE_LIST(size_t)
QEL_DECLARE_POINTER_LIST(QEL_BaseUnknown)
QEL_DECLARE_LIST(QEL_BaseUnknown_ptr)
QEL_DECLARE_LIST(ListOfint)
QEL_DECLARE_LIST(ListOfdouble)
QEL_DECLARE_LIST(ListOfsize_t)
QEL_DECLARE_LIST(ListOfQEL_BaseUnknownPtr)
QEL_DECLARE_LIST(ListOfQEL_BaseUnknown_ptr)
