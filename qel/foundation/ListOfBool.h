#pragma once

#include <cstddef>

/// A list of flags with an array of its own (not the list template, so no vector<bool> proxies).
/// It grows to the larger of the needed size and its room plus growBy, where growBy is the
/// constructor's room but at least 10; the room shrinks only through RemoveAll(false).
/// Like every container it trusts its caller with indices and non-emptiness.
class QEL_ListOfBool {
public:
    /// An empty list with room for n flags, 10 by default; growBy is n but at least 10.
    ///@{
    QEL_ListOfBool() : QEL_ListOfBool(10) {}
    explicit QEL_ListOfBool(size_t n);
    ///@}
    /// n flags of value, growBy as above.
    QEL_ListOfBool(size_t n, bool value);
    /// A copy. Takes over the source's growBy; assignment keeps its own.
    QEL_ListOfBool(const QEL_ListOfBool& other);
    /// Frees the array.
    ~QEL_ListOfBool();
    /// Copies other's flags; keeps this list's growBy (the copy constructor takes the source's).
    QEL_ListOfBool& operator=(const QEL_ListOfBool& other);

    /// The same size and equal flags in order.
    ///@{
    bool operator==(const QEL_ListOfBool& other) const;
    bool operator!=(const QEL_ListOfBool& other) const { return !(*this == other); }
    ///@}

    /// Flag index; not checked against the size.
    ///@{
    bool& operator[](size_t index) { return m_data[index]; }
    const bool& operator[](size_t index) const { return m_data[index]; }
    ///@}
    /// The first and the last flag; the list must not be empty (not checked).
    ///@{
    bool& Start() { return m_data[0]; }
    const bool& Start() const { return m_data[0]; }
    bool& End() { return m_data[m_size - 1]; }
    const bool& End() const { return m_data[m_size - 1]; }
    ///@}

    /// Adds value at the end or at the start.
    ///@{
    void Append(bool value);
    void Prepend(bool value);
    ///@}
    /// Inserts value before flag pos. Does nothing when pos is beyond the size; pos equal to the
    /// size appends.
    void InsertAt(size_t pos, bool value);
    /// Removes flag pos, the first or the last flag; the list must hold it (not checked).
    ///@{
    void RemovePosition(size_t pos);
    void RemoveStart() { RemovePosition(0); }
    void RemoveEnd() { RemovePosition(m_size - 1); }
    ///@}
    /// Removes the first flag equal to value; nothing when there is none.
    void RemoveValue(const bool& value);
    /// Removes every flag. keepMemory false frees the array; growBy stays.
    void RemoveAll(bool keepMemory);
    /// Sets every flag to value.
    void SetAll(const bool& value);

    /// Whether a flag equals value; fromEnd only chooses where the scan starts.
    bool contains(const bool& value, bool fromEnd) const;
    /// The index of the first (the last) flag equal to value; false when there is none. pos is
    /// written only on success.
    ///@{
    bool findFirst(const bool& value, size_t& pos) const;
    bool findLast(const bool& value, size_t& pos) const;
    ///@}

    /// Flips every flag.
    void negate();
    /// Shrinks or grows the list to n flags. Flags added without a value are false.
    ///@{
    void resize(size_t n) { resize(n, false); }
    void resize(size_t n, bool value);
    ///@}
    /// Reverses the order of the flags.
    void reverse();
    /// Exchanges flags i and j (not checked).
    void swap(size_t i, size_t j);
    /// The number of flags.
    size_t size() const { return m_size; }

private:
    /// A new array of n flags in place of the old one; the contents are dropped.
    void Allocate(size_t n);
    /// The growth rule: room for at least n flags, keeping the flags in use.
    void ReAllocate(size_t n);

    size_t m_size = 0;
    size_t m_allocated = 0;
    size_t m_growBy = 10;
    bool* m_data = nullptr;
};
