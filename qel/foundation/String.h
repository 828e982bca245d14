#pragma once

#include "qel/foundation/List.h"

#include <cstddef>
#include <cstdio>

// Narrow (char) and wide (wchar_t) text. Both classes share one implementation and one layout:
// a heap buffer of capacity + 1 characters, the length, the capacity. Wide characters follow
// 16-bit rules even where wchar_t is wider: widening treats a byte as signed (0x80..0xFF become
// 0xFF80..0xFFFF), narrowing keeps the low 8 bits.
//
// One state has no buffer at all (null text, length 0, capacity 0): a narrow string made from a
// null wide text, or a wide one from a null narrow text. Every member accepts it; assignment and
// appending give it a buffer. It equals a null text, an empty string with a buffer does not.
//
// No member checks indices handed to operator[]: the caller keeps them within the length.

class QEL_String;
class QEL_wString;

/// What the narrow and the wide string share; S is the string class, Ch its character type.
template <class S, class Ch>
class QEL_BasicString {
public:
    /// The character type: char or wchar_t.
    using CharType = Ch;

    /// Copies are deep: the text gets a buffer of its own (none when the source has none).
    ///@{
    QEL_BasicString(const QEL_BasicString& other);
    QEL_BasicString& operator=(const QEL_BasicString& other);
    ///@}
    /// Frees the buffer.
    ~QEL_BasicString();

    /// Replaces the text. A null text or a source without buffer gives the empty string. The
    /// source may be this string or lie inside its buffer.
    ///@{
    S& assign(const S& other);
    S& assign(const Ch* text);
    S& operator=(const Ch* text) { return assign(text); }
    ///@}

    /// Appending a null text changes nothing; small appends leave room for 30 more characters.
    ///@{
    S& append(const S& other);
    S& append(const Ch* text);
    S& append(Ch c);
    ///@}
    /// The same as append; operator+ gives a new string and leaves this one.
    ///@{
    S& operator+=(const S& other) { return append(other); }
    S& operator+=(const Ch* text) { return append(text); }
    S operator+(const S& other) const;
    S operator+(const Ch* text) const;
    ///@}

    /// Character i; i is not checked against the length.
    ///@{
    Ch& operator[](std::size_t i) { return m_text[i]; }
    Ch operator[](std::size_t i) const { return m_text[i]; }
    ///@}

    /// The zero-terminated text (null for a string without buffer), its length in characters,
    /// whether it is empty; clear makes it empty and keeps the buffer.
    ///@{
    const Ch* Array() const { return m_text; }
    std::size_t size() const { return m_length; }
    bool empty() const { return m_length == 0; }
    void clear();
    ///@}
    /// Only an empty string takes a new buffer, and only for n at least its capacity.
    void reserve(std::size_t n);

    /// -1, 0 or 1, characters compared as unsigned values up to the first difference.
    ///@{
    int compare(const S& other) const;
    int compare(const Ch* text) const;
    ///@}
    /// Orders by compare.
    ///@{
    bool operator==(const S& other) const { return compare(other) == 0; }
    bool operator!=(const S& other) const { return compare(other) != 0; }
    bool operator<(const S& other) const { return compare(other) < 0; }
    bool operator<=(const S& other) const { return compare(other) <= 0; }
    bool operator>(const S& other) const { return compare(other) > 0; }
    bool operator>=(const S& other) const { return compare(other) >= 0; }
    bool operator==(const Ch* text) const { return compare(text) == 0; }
    bool operator!=(const Ch* text) const { return compare(text) != 0; }
    bool operator<(const Ch* text) const { return compare(text) < 0; }
    bool operator<=(const Ch* text) const { return compare(text) <= 0; }
    bool operator>(const Ch* text) const { return compare(text) > 0; }
    bool operator>=(const Ch* text) const { return compare(text) >= 0; }
    ///@}

    /// The index of the first occurrence of s into pos; false, pos untouched, when there is none
    /// or either text has no buffer. Searches treat the text as ending at its first zero character.
    bool Find(const S& s, std::size_t& pos) const;
    /// As Find, starting at the index in pos; false at once when pos is not below the length.
    bool FindFirst(const S& s, std::size_t& pos) const;
    /// The first character c searching from index 0 (pos is not read), the last one searching
    /// from the end; pos receives its index. False, pos untouched, when there is none.
    ///@{
    bool FindFirst(Ch c, std::size_t& pos) const;
    bool FindLast(Ch c, std::size_t& pos) const;
    ///@}
    /// Ends the text where s first occurs, false when it does not; the capacity stays.
    bool CutAt(const S& s);

    /// Characters first to end - 1, end clamped to the length; empty when first is not below it.
    ///@{
    S substring(std::size_t first, std::size_t end) const;
    S substring(std::size_t first) const;
    ///@}
    /// The last n characters (the whole text when n exceeds the length).
    S right(std::size_t n) const;

    /// Removes leading and trailing white space. White space and case by the C library's
    /// classification of units 0 to 255; higher units are never white space and keep their case.
    /// False only for a string without buffer.
    bool trim();
    /// Lower or upper case in place; false only for a string without buffer.
    ///@{
    bool ToLower() { return convertCase(false); }
    bool ToUpper() { return convertCase(true); }
    ///@}

    /// The leading number of the text (after white space). False, with the target untouched, when
    /// there is no buffer, no number or one out of the target's range.
    ///@{
    bool getInt(int& value) const;
    bool getLong(long& value) const;
    bool getDouble(double& value) const;
    ///@}

protected:
    /// Room for this many more characters is added when a short text grows.
    static constexpr std::size_t MIN_ALLOC = 30;

    /// The empty string with a buffer.
    QEL_BasicString();
    /// The tag that asks for the state without buffer.
    struct NoBuffer {};
    /// The state without buffer.
    explicit QEL_BasicString(NoBuffer) {}

    /// Buffer management of the derived classes: a buffer for n characters (reallocate keeps the
    /// text), the text replaced by or extended with n characters, case conversion.
    ///@{
    void allocate(std::size_t n);
    void reallocate(std::size_t n);
    void setText(const Ch* text, std::size_t n);
    void appendText(const Ch* text, std::size_t n);
    bool convertCase(bool upper);
    ///@}

    /// The buffer (capacity + 1 characters, zero-terminated), the length and the capacity.
    ///@{
    Ch* m_text = nullptr;
    std::size_t m_length = 0;
    std::size_t m_capacity = 0;
    ///@}

private:
    S& self() { return static_cast<S&>(*this); }
};

/// Narrow text: construction from numbers and wide text, printf formatting and output to files.
class QEL_String : public QEL_BasicString<QEL_String, char> {
public:
    /// The empty string; from wide text by keeping the low 8 bits of each character; from a
    /// zero-terminated text (null gives the empty string).
    ///@{
    QEL_String() = default;
    QEL_String(const QEL_wString& other);
    QEL_String(const char* text);
    ///@}
    /// From a zero-terminated wide text, narrowed likewise. Null gives the string without buffer.
    QEL_String(const wchar_t* text);
    /// The one character c.
    QEL_String(char c);
    /// A null format prints with "%d", "%ld". The text is as long as the format makes it.
    ///@{
    explicit QEL_String(int value, const char* format = nullptr);
    explicit QEL_String(long value, const char* format = nullptr);
    ///@}
    /// Magnitudes below 1e-10 print as +0; a null format is "%g" above 1e12 and "%f" otherwise.
    explicit QEL_String(double value, const char* format = nullptr);

    /// As assign: a null text gives the empty string.
    QEL_String& operator=(const char* text) { return assign(text); }

    /// From pos onwards, or backwards down to index 0; pos must be within the text.
    bool findNextChar(char c, std::size_t& pos, bool backwards) const;
    /// Ends the text after its last character that is not white space; never removes the first one.
    bool RemoveEndingBlanks();

    /// printf into the string; output beyond 2046 characters is cut. False for a null format.
    bool Format(const char* fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    /// fprintf(file, fmt, text), fmt "%s" when null.
    bool print(std::FILE* file, const char* fmt = nullptr) const;
};

/// Wide text with 16-bit character rules: construction from numbers and narrow text, wprintf
/// formatting and output to files.
class QEL_wString : public QEL_BasicString<QEL_wString, wchar_t> {
public:
    /// The empty string; from narrow text by widening each byte as a signed value; from a
    /// zero-terminated wide text (null gives the empty string).
    ///@{
    QEL_wString() = default;
    QEL_wString(const QEL_String& other);
    QEL_wString(const wchar_t* text);
    ///@}
    /// From a zero-terminated narrow text, widened likewise. Null gives the string without buffer.
    QEL_wString(const char* text);
    /// The one character c, widened or as it is.
    ///@{
    QEL_wString(char c);
    QEL_wString(wchar_t c);
    ///@}
    /// Printed narrow as by QEL_String, then widened.
    ///@{
    explicit QEL_wString(int value, const char* format = nullptr);
    explicit QEL_wString(long value, const char* format = nullptr);
    explicit QEL_wString(double value, const char* format = nullptr);
    ///@}
    /// prefix then the value with minDecimals decimals, raised (up to min(maxDecimals, 18)) until a
    /// positive value below 1 shows its first nonzero digit.
    QEL_wString(const wchar_t* prefix, const double& value, unsigned minDecimals, unsigned maxDecimals);

    /// As assign: a null text gives the empty string.
    QEL_wString& operator=(const wchar_t* text) { return assign(text); }

    /// wprintf into the string; output beyond 2047 characters is cut. False for a null format.
    bool Format(const wchar_t* fmt, ...);
    /// fwprintf(file, fmt, text), fmt L"%ls" when null (the wide text on this platform).
    bool print(std::FILE* file, const wchar_t* fmt = nullptr) const;

private:
    static const double m_decShift[20];
};

extern template class QEL_BasicString<QEL_String, char>;
extern template class QEL_BasicString<QEL_wString, wchar_t>;

QEL_DECLARE_LIST(QEL_String)
QEL_DECLARE_LIST(QEL_wString)
