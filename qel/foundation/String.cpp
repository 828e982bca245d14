/*
 * Implements the narrow and the wide string on one shared template that owns a terminated buffer
 * with its length and capacity. Text is copied in mainly through setText, which replaces, and
 * appendText, which extends; they get room from allocate, which drops the old text, and
 * reallocate, which keeps it. A string without a buffer is a state of its own, distinct from the
 * empty text: searches and number getters return false for it, and comparison puts it first.
 * Conversions between the two kinds go unit by unit, and numbers are printed and parsed as narrow
 * text.
 */
#include "qel/foundation/String.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

// Goes through the unsigned type of the same width, so a negative char is not sign-extended: the
// byte 0xE9 gives 233, not 0xFFFFFFE9.
template <class Ch>
std::uint32_t unitOf(Ch c)
{
    return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Ch>>(c));
}

// The C classification functions take unsigned char values only; higher units are left alone.
template <class Ch>
bool isSpaceUnit(Ch c)
{
    const std::uint32_t u = unitOf(c);
    return u <= 255 && std::isspace(static_cast<int>(u));
}

template <class Ch>
Ch mapCase(Ch c, bool upper)
{
    const std::uint32_t u = unitOf(c);
    // std::toupper and std::tolower are undefined for values beyond unsigned char, so higher units
    // come back unchanged.
    if (u > 255)
        return c;
    return static_cast<Ch>(upper ? std::toupper(static_cast<int>(u)) : std::tolower(static_cast<int>(u)));
}

// A byte counts as signed 8-bit and lands in a 16-bit code unit.
wchar_t widen(char c)
{
    // The byte 0xE9 is -23 as a signed char and becomes the unit 0xFFE9; narrow keeps the low byte
    // and so gets 0xE9 back.
    return static_cast<wchar_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<signed char>(c))));
}

char narrow(wchar_t c) { return static_cast<char>(static_cast<unsigned char>(unitOf(c) & 0xFFu)); }

template <class Ch>
std::size_t textLength(const Ch* text)
{
    return std::char_traits<Ch>::length(text);
}

template <class Ch>
std::basic_string_view<Ch> viewOf(const Ch* text)
{
    return std::basic_string_view<Ch>(text, textLength(text));
}

// snprintf measured first, so the whole text fits whatever the format makes of the value.
template <class... Args>
std::vector<char> printed(const char* format, Args... args)
{
    // The first pass only counts; the result then holds n characters and the terminator, which is
    // why callers take size() - 1 as the length. A failed format gives a lone terminator, hence
    // length 0.
    const int n = std::snprintf(nullptr, 0, format, args...);
    if (n < 0)
        return std::vector<char>(1, '\0');
    std::vector<char> text(static_cast<std::size_t>(n) + 1);
    std::snprintf(text.data(), text.size(), format, args...);
    return text;
}

// The leading number of a narrow text, as strtol / strtod read it.
bool parseLong(const char* text, long& value)
{
    char* end = nullptr;
    // strtol sets errno on overflow but never resets it, so an old ERANGE would otherwise reject a
    // good number.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // No digits, or a value beyond long, fails and leaves value untouched. Text after the number
    // is accepted: "12abc" gives 12.
    if (end == text || errno == ERANGE)
        return false;
    value = v;
    return true;
}

bool parseDouble(const char* text, double& value)
{
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (end == text || errno == ERANGE)
        return false;
    value = v;
    return true;
}

bool parseInt(const char* text, int& value)
{
    long v = 0;
    // The range test matters where long is wider than int; without it the cast would change the
    // value.
    if (!parseLong(text, v) || v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

// The narrow text that the number getters read. A wide unit above 255 ends it: its low byte could
// pass for a digit.
const char* numberText(const QEL_String& s, std::string&) { return s.Array(); }

// The result points into scratch, which must outlive its use. Example: the unit 0x0133 has the low
// byte 0x33, the digit 3, so "12" followed by it would read as 123 if the loop did not stop there.
const char* numberText(const QEL_wString& s, std::string& scratch)
{
    for (std::size_t i = 0; i < s.size() && unitOf(s[i]) <= 255; ++i)
        scratch.push_back(narrow(s[i]));
    return scratch.c_str();
}

// Turns the npos of a failed search into false and leaves pos as it was.
template <class Ch>
bool foundAt(std::size_t at, std::size_t& pos)
{
    if (at == std::basic_string_view<Ch>::npos)
        return false;
    pos = at;
    return true;
}

} // namespace

// ---- shared implementation ----

template <class S, class Ch>
QEL_BasicString<S, Ch>::QEL_BasicString()
{
    allocate(0);
}

template <class S, class Ch>
QEL_BasicString<S, Ch>::QEL_BasicString(const QEL_BasicString& other)
{
    setText(other.m_text, other.m_length);
}

template <class S, class Ch>
QEL_BasicString<S, Ch>& QEL_BasicString<S, Ch>::operator=(const QEL_BasicString& other)
{
    return assign(static_cast<const S&>(other));
}

template <class S, class Ch>
QEL_BasicString<S, Ch>::~QEL_BasicString()
{
    delete[] m_text;
}

template <class S, class Ch>
void QEL_BasicString<S, Ch>::allocate(std::size_t n)
{
    // With >= a capacity of zero leads to a buffer even for n = 0, so m_text can be written below.
    // The old text is lost in either case.
    if (n >= m_capacity) {
        const std::size_t capacity = std::max(n, MIN_ALLOC);
        // Keeps the byte count of capacity + 1 units from overflowing.
        if (capacity >= SIZE_MAX / sizeof(Ch))
            throw std::bad_alloc();
        // Allocated before the old buffer is freed, so a throwing new leaves the string as it was.
        Ch* text = new Ch[capacity + 1];
        delete[] m_text;
        m_text = text;
        m_capacity = capacity;
    }
    m_length = 0;
    m_text[0] = Ch(0);
}

template <class S, class Ch>
void QEL_BasicString<S, Ch>::reallocate(std::size_t n)
{
    if (n < m_capacity)
        return;
    if (n >= SIZE_MAX / sizeof(Ch) - MIN_ALLOC)
        throw std::bad_alloc();
    // Here n is at least m_capacity, so the difference cannot wrap. Small growth gets MIN_ALLOC
    // units of slack, so that a run of short appends does not copy the text each time; a larger
    // jump gets just n.
    const std::size_t capacity = n - m_capacity <= MIN_ALLOC ? n + MIN_ALLOC : n;
    Ch* text = new Ch[capacity + 1];
    if (m_length)
        std::memcpy(text, m_text, m_length * sizeof(Ch));
    text[m_length] = Ch(0);
    delete[] m_text;
    m_text = text;
    m_capacity = capacity;
}

// Both copy helpers take text that may lie inside this string's own buffer.
template <class S, class Ch>
void QEL_BasicString<S, Ch>::setText(const Ch* text, std::size_t n)
{
    if (text == nullptr)
        n = 0;
    std::vector<Ch> saved;
    std::less<const Ch*> before;
    // Text from the own buffer is saved first, because allocate overwrites its first unit or frees
    // it. std::less orders pointers into unrelated arrays too, which the plain < does not
    // guarantee.
    if (n && m_text && !before(text, m_text) && before(text, m_text + m_capacity + 1)) {
        saved.assign(text, text + n);
        text = saved.data();
    }
    allocate(n);
    if (n)
        std::memcpy(m_text, text, n * sizeof(Ch));
    m_length = n;
    m_text[n] = Ch(0);
}

template <class S, class Ch>
void QEL_BasicString<S, Ch>::appendText(const Ch* text, std::size_t n)
{
    // Written as a subtraction so that m_length + n cannot wrap round before it is tested.
    if (n > SIZE_MAX / sizeof(Ch) - m_length)
        throw std::bad_alloc();
    std::vector<Ch> saved;
    std::less<const Ch*> before;
    // reallocate may free the buffer that text points into, as when a string is appended to
    // itself.
    if (n && m_text && !before(text, m_text) && before(text, m_text + m_capacity + 1)) {
        saved.assign(text, text + n);
        text = saved.data();
    }
    reallocate(m_length + n);
    if (n)
        std::memcpy(m_text + m_length, text, n * sizeof(Ch));
    m_length += n;
    m_text[m_length] = Ch(0);
}

template <class S, class Ch>
S& QEL_BasicString<S, Ch>::assign(const S& other)
{
    // Self-assignment is skipped unless the string has no buffer; then setText gives it an empty
    // one, as it does when the source has none.
    if (&other != this || !m_text)
        setText(other.m_text, other.m_length);
    return self();
}

template <class S, class Ch>
S& QEL_BasicString<S, Ch>::assign(const Ch* text)
{
    setText(text, text ? textLength(text) : 0);
    return self();
}

template <class S, class Ch>
S& QEL_BasicString<S, Ch>::append(const S& other)
{
    if (other.m_text)
        appendText(other.m_text, other.m_length);
    else if (!m_text)
        allocate(0);
    return self();
}

template <class S, class Ch>
S& QEL_BasicString<S, Ch>::append(const Ch* text)
{
    if (text)
        appendText(text, textLength(text));
    else if (!m_text)
        allocate(0);
    return self();
}

template <class S, class Ch>
S& QEL_BasicString<S, Ch>::append(Ch c)
{
    appendText(&c, 1);
    return self();
}

template <class S, class Ch>
S QEL_BasicString<S, Ch>::operator+(const S& other) const
{
    S result(static_cast<const S&>(*this));
    result.append(other);
    return result;
}

template <class S, class Ch>
S QEL_BasicString<S, Ch>::operator+(const Ch* text) const
{
    S result(static_cast<const S&>(*this));
    result.append(text);
    return result;
}

template <class S, class Ch>
void QEL_BasicString<S, Ch>::clear()
{
    if (m_text) {
        m_length = 0;
        m_text[0] = Ch(0);
    }
}

template <class S, class Ch>
void QEL_BasicString<S, Ch>::reserve(std::size_t n)
{
    // Works only on an empty string, since allocate would drop its text. The spare unit in
    // allocate(n + 1) makes the capacity exceed n, so text of up to n units then goes in without a
    // new buffer.
    if (m_length != 0 || n < m_capacity)
        return;
    if (n == SIZE_MAX)
        throw std::bad_alloc();
    allocate(n + 1);
}

// Compares unsigned units up to the first terminator, not up to m_length. No buffer equals a null
// text and sorts before any text, the empty one included; the byte 0xE9 sorts after z.
template <class S, class Ch>
int QEL_BasicString<S, Ch>::compare(const Ch* text) const
{
    if (text == nullptr)
        return m_text ? 1 : 0;
    if (m_text == nullptr)
        return -1;
    for (std::size_t i = 0;; ++i) {
        const std::uint32_t a = unitOf(m_text[i]);
        const std::uint32_t b = unitOf(text[i]);
        if (a != b)
            return a < b ? -1 : 1;
        if (a == 0)
            return 0;
    }
}

template <class S, class Ch>
int QEL_BasicString<S, Ch>::compare(const S& other) const
{
    return compare(other.m_text);
}

// The views end at the first terminator, so text behind an embedded one is not searched. An empty
// s is found at 0.
template <class S, class Ch>
bool QEL_BasicString<S, Ch>::Find(const S& s, std::size_t& pos) const
{
    if (!m_text || !s.m_text)
        return false;
    return foundAt<Ch>(viewOf(m_text).find(viewOf(s.m_text)), pos);
}

// Reads pos as the start and writes the match back to it. The start itself counts, so a caller
// looking for the next match must advance pos first.
template <class S, class Ch>
bool QEL_BasicString<S, Ch>::FindFirst(const S& s, std::size_t& pos) const
{
    if (!m_text || !s.m_text || pos >= m_length)
        return false;
    return foundAt<Ch>(viewOf(m_text).find(viewOf(s.m_text), pos), pos);
}

// Searches from the beginning, whatever pos holds on entry.
template <class S, class Ch>
bool QEL_BasicString<S, Ch>::FindFirst(Ch c, std::size_t& pos) const
{
    if (!m_text)
        return false;
    return foundAt<Ch>(viewOf(m_text).find(c), pos);
}

template <class S, class Ch>
bool QEL_BasicString<S, Ch>::FindLast(Ch c, std::size_t& pos) const
{
    if (!m_text)
        return false;
    return foundAt<Ch>(viewOf(m_text).rfind(c), pos);
}

// Keeps what stands before the first match: "name=value" cut at "=" leaves "name". The buffer
// keeps its size, and without a match nothing changes.
template <class S, class Ch>
bool QEL_BasicString<S, Ch>::CutAt(const S& s)
{
    std::size_t at = 0;
    if (!Find(s, at))
        return false;
    m_text[at] = Ch(0);
    m_length = textLength(m_text);
    return true;
}

// The range is half-open and clamped to the length: from "abcdef", 2 and 4 give "cd". An empty or
// reversed range gives the empty text.
template <class S, class Ch>
S QEL_BasicString<S, Ch>::substring(std::size_t first, std::size_t end) const
{
    S result;
    end = std::min(end, m_length);
    if (first < end)
        result.setText(m_text + first, end - first);
    return result;
}

template <class S, class Ch>
S QEL_BasicString<S, Ch>::substring(std::size_t first) const
{
    return substring(first, m_length);
}

template <class S, class Ch>
S QEL_BasicString<S, Ch>::right(std::size_t n) const
{
    // Asking for as much as the length or more gives the whole text; right(2) of "abcdef" is
    // substring(4), "ef".
    return substring(n < m_length ? m_length - n : 0);
}

// Returns false only when there is no buffer, not when there was nothing to trim.
template <class S, class Ch>
bool QEL_BasicString<S, Ch>::trim()
{
    if (!m_text)
        return false;
    std::size_t first = 0;
    while (first < m_length && isSpaceUnit(m_text[first]))
        ++first;
    if (first == m_length) {
        m_length = 0;
        m_text[0] = Ch(0);
        return true;
    }
    std::size_t last = m_length - 1;
    // Needs no lower bound: the test above has shown that a unit other than space exists.
    while (isSpaceUnit(m_text[last]))
        --last;
    if (first == 0 && last == m_length - 1)
        return true;
    m_length = last - first + 1;
    // The ranges may overlap, so memmove is required. For " ab " first is 1 and last is 2, and two
    // units move to the front.
    std::memmove(m_text, m_text + first, m_length * sizeof(Ch));
    m_text[m_length] = Ch(0);
    return true;
}

template <class S, class Ch>
bool QEL_BasicString<S, Ch>::convertCase(bool upper)
{
    if (!m_text)
        return false;
    for (std::size_t i = 0; i < m_length; ++i)
        m_text[i] = mapCase(m_text[i], upper);
    return true;
}

template <class S, class Ch>
bool QEL_BasicString<S, Ch>::getInt(int& value) const
{
    // Declared out here because the wide numberText returns a pointer into it that the parser
    // still reads.
    std::string scratch;
    return m_text && parseInt(numberText(static_cast<const S&>(*this), scratch), value);
}

template <class S, class Ch>
bool QEL_BasicString<S, Ch>::getLong(long& value) const
{
    std::string scratch;
    return m_text && parseLong(numberText(static_cast<const S&>(*this), scratch), value);
}

template <class S, class Ch>
bool QEL_BasicString<S, Ch>::getDouble(double& value) const
{
    std::string scratch;
    return m_text && parseDouble(numberText(static_cast<const S&>(*this), scratch), value);
}

// The template members are defined in this file alone, so these instantiations supply their code
// to other files; they must follow the definitions.
template class QEL_BasicString<QEL_String, char>;
template class QEL_BasicString<QEL_wString, wchar_t>;

// ---- narrow ----

QEL_String::QEL_String(const QEL_wString& other)
{
    const std::size_t n = other.Array() ? other.size() : 0;
    allocate(n);
    for (std::size_t i = 0; i < n; ++i)
        m_text[i] = narrow(other[i]);
    // Set after allocate, which resets the length to 0.
    m_length = n;
    m_text[n] = '\0';
}

QEL_String::QEL_String(const char* text) { assign(text); }

// A null text leaves the string as NoBuffer made it, whereas the narrow constructor turns null
// into an empty text with a buffer.
QEL_String::QEL_String(const wchar_t* text) : QEL_BasicString(NoBuffer{})
{
    if (text)
        *this = QEL_String(QEL_wString(text));
}

QEL_String::QEL_String(char c) { setText(&c, 1); }

// A format passed in must take exactly one argument of the value's type, as printf demands.
QEL_String::QEL_String(int value, const char* format)
{
    const std::vector<char> text = printed(format ? format : "%d", value);
    setText(text.data(), text.size() - 1);
}

QEL_String::QEL_String(long value, const char* format)
{
    const std::vector<char> text = printed(format ? format : "%ld", value);
    setText(text.data(), text.size() - 1);
}

QEL_String::QEL_String(double value, const char* format)
{
    // Tiny values become a plain zero, also under a caller's format, so -1e-12 prints as
    // "0.000000" without a minus sign.
    if (std::fabs(value) < 1e-10)
        value = 0.0;
    // Large values take %g to stay short: 5e12 gives "5e+12", while 2.5 gives "2.500000".
    if (!format)
        format = std::fabs(value) > 1e12 ? "%g" : "%f";
    const std::vector<char> text = printed(format, value);
    setText(text.data(), text.size() - 1);
}

// The character at pos itself is tested in both directions; pos changes only on success.
bool QEL_String::findNextChar(char c, std::size_t& pos, bool backwards) const
{
    if (pos >= m_length)
        return false;
    if (backwards) {
        // The test comes before the decrement, so index 0 is still visited and the unsigned
        // counter ends the loop without wrapping.
        for (std::size_t i = pos + 1; i-- > 0;)
            if (m_text[i] == c) {
                pos = i;
                return true;
            }
        return false;
    }
    for (std::size_t i = pos; i < m_length; ++i)
        if (m_text[i] == c) {
            pos = i;
            return true;
        }
    return false;
}

bool QEL_String::RemoveEndingBlanks()
{
    if (!m_text)
        return false;
    if (m_length < 2)
        return true;
    std::size_t last = m_length - 1;
    // Stops at index 1, so the first character stays even when it is blank: three blanks become
    // one, where trim would leave none.
    while (last >= 1 && isSpaceUnit(m_text[last]))
        --last;
    m_text[last + 1] = '\0';
    m_length = textLength(m_text);
    return true;
}

bool QEL_String::Format(const char* fmt, ...)
{
    if (!fmt) {
        assign("");
        return false;
    }
    char text[2048];
    va_list args;
    va_start(args, fmt);
    // Printed into a local buffer, so arguments may point into this string's own text. The size
    // counts the terminator: at most 2046 characters are kept, and a longer result is cut but
    // still returns true.
    const int n = std::vsnprintf(text, 2047, fmt, args);
    va_end(args);
    if (n < 0)
        text[0] = '\0';
    assign(text);
    return n >= 0;
}

bool QEL_String::print(std::FILE* file, const char* fmt) const
{
    if (!file)
        return false;
    // A format passed in must take one narrow string argument.
    return std::fprintf(file, fmt ? fmt : "%s", m_text ? m_text : "") >= 0;
}

// ---- wide ----

const double QEL_wString::m_decShift[20] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                            1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};

QEL_wString::QEL_wString(const QEL_String& other)
{
    const std::size_t n = other.Array() ? other.size() : 0;
    allocate(n);
    for (std::size_t i = 0; i < n; ++i)
        m_text[i] = widen(other[i]);
    m_length = n;
    m_text[n] = L'\0';
}

QEL_wString::QEL_wString(const wchar_t* text) { assign(text); }

QEL_wString::QEL_wString(const char* text) : QEL_BasicString(NoBuffer{})
{
    if (text)
        *this = QEL_wString(QEL_String(text));
}

// Goes through the narrow string so that a byte is widened by the same rule as in a text.
QEL_wString::QEL_wString(char c) : QEL_wString(QEL_String(c)) {}

QEL_wString::QEL_wString(wchar_t c) { setText(&c, 1); }

QEL_wString::QEL_wString(int value, const char* format) : QEL_wString(QEL_String(value, format)) {}

QEL_wString::QEL_wString(long value, const char* format) : QEL_wString(QEL_String(value, format)) {}

QEL_wString::QEL_wString(double value, const char* format) : QEL_wString(QEL_String(value, format)) {}

QEL_wString::QEL_wString(const wchar_t* prefix, const double& value, unsigned minDecimals, unsigned maxDecimals)
{
    // At most 18, so that most + 1 stays within the 20 powers of the table.
    const unsigned most = std::min(maxDecimals, 18u);
    unsigned decimals = minDecimals;
    // NaN is "not 0" here, so it keeps minDecimals like every value that has no leading zeros.
    if (!(std::floor(value * m_decShift[most + 1]) == 0.0) && decimals < most)
        while (decimals < most && std::floor(value * m_decShift[decimals]) == 0.0)
            ++decimals;
    // A double has no more than 1074 decimals worth printing.
    const int precision = static_cast<int>(std::min(decimals, 1074u));
    const std::vector<char> number = printed("%.*f", precision, value);
    assign(prefix);
    append(QEL_wString(QEL_String(number.data())));
}

bool QEL_wString::Format(const wchar_t* fmt, ...)
{
    if (!fmt) {
        assign(L"");
        return false;
    }
    // vswprintf does not tell the length of a text that does not fit: retry in larger buffers and
    // keep the first 2047 characters.
    const std::size_t limit = 2047;
    std::vector<wchar_t> text(limit + 1);
    int n = -1;
    // Tries the sizes 2047, 8188, 32752, 131008 and 524032. A format that fails at all of them
    // gives the empty text and false.
    for (std::size_t size = limit; size <= (std::size_t(1) << 20); size *= 4) {
        text.resize(size + 1);
        va_list args;
        // Restarted for each attempt, because vswprintf uses up the argument list.
        va_start(args, fmt);
        n = std::vswprintf(text.data(), size, fmt, args);
        va_end(args);
        if (n >= 0)
            break;
    }
    if (n < 0)
        text[0] = L'\0';
    // The buffer has at least limit + 1 units, so this index exists even after the first attempt.
    text[limit] = L'\0';
    assign(text.data());
    return n >= 0;
}

bool QEL_wString::print(std::FILE* file, const wchar_t* fmt) const
{
    if (!file)
        return false;
    return std::fwprintf(file, fmt ? fmt : L"%ls", m_text ? m_text : L"") >= 0;
}

QEL_IMPLEMENT_LIST(QEL_String)
QEL_IMPLEMENT_LIST(QEL_wString)
