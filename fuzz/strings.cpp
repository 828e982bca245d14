// Random edits of a narrow and a wide string, each shadowed by a standard string holding the text
// it must have. After each step the text, its length and its terminator must match the shadow.
#include "FuzzInput.h"
#include "qel/foundation/String.h"
#include "qel/math/SimpleFunctions.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <string>

namespace {

// Bytes without zeros, biased towards blanks, digits and signs.
std::string piece(FuzzInput& in)
{
    // The two bytes above 127 are negative where char is signed, which exercises sign extension
    // and blank tests.
    static const char alphabet[] = " \t\n-+.e0123456789aZ%s\xE9\xA0";
    std::string s;
    const size_t n = in.index(48);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = in.byte();
        // An odd byte picks from the alphabet with its upper seven bits; the - 1 leaves out the
        // terminator. An even byte gets its low bit set, so 0 becomes 1 and no zero can cut the
        // text short.
        s.push_back(b & 1 ? alphabet[(b >> 1) % (sizeof alphabet - 1)] : static_cast<char>(b | 1));
    }
    return s;
}

// The cast is required: std::isspace is undefined for negative values other than EOF, and a plain
// char above 127 may be negative.
bool space(char c) { return std::isspace(static_cast<unsigned char>(c)); }

// For a text of blanks alone, first runs up to size() and the second loop does not start, so
// substr gets a valid position and returns an empty string.
std::string trimmed(const std::string& s)
{
    size_t first = 0, last = s.size();
    while (first < last && space(s[first]))
        ++first;
    while (last > first && space(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

// Sign-extends each byte to 16 bits, then widens without sign: 'A' stays 0x41, but 0xE9 becomes
// 0xFFE9. Passing through 16 bits gives the same number for two-byte and four-byte wchar_t.
std::wstring widened(const std::string& s)
{
    std::wstring w;
    for (char c : s)
        w.push_back(static_cast<wchar_t>(static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(c)))));
    return w;
}

// The tests for null and length come ahead of the reads that depend on them. The text is built
// from an explicit length, so a zero inside it would show up as a difference.
void checkNarrow(const QEL_String& s, const std::string& model)
{
    FUZZ_CHECK(s.Array() != nullptr);
    FUZZ_CHECK(s.size() == model.size());
    FUZZ_CHECK(std::string(s.Array(), s.size()) == model);
    FUZZ_CHECK(s.Array()[s.size()] == '\0');
}

void checkWide(const QEL_wString& s, const std::wstring& model)
{
    FUZZ_CHECK(s.Array() != nullptr);
    FUZZ_CHECK(s.size() == model.size());
    FUZZ_CHECK(std::wstring(s.Array(), s.size()) == model);
    FUZZ_CHECK(s.Array()[s.size()] == L'\0');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    QEL_String s;
    std::string model;
    QEL_wString w;
    std::wstring wideModel;
    // Both strings live across the steps, so each edit works on the buffer and capacity left by
    // the earlier ones.
    for (int step = 0; step < 64 && !in.empty(); ++step) {
        switch (in.byte() % 14) {
        case 0: {
            model = piece(in);
            s = model.c_str();
            break;
        }
        case 1: {
            const std::string p = piece(in);
            s += p.c_str();
            model += p;
            break;
        }
        case 2:
            // Self-appends double the text: keep it small.
            if (model.size() < 4096) {
                // Source and target are the same object here. An append that grows its buffer and
                // then reads the old one would copy from released memory.
                s.append(s);
                model += model;
            }
            break;
        case 3: {
            if (model.size() >= 4096)
                break;
            const size_t from = in.index(model.size() + 2);
            // The source is a pointer into the string's own buffer. A start past the end is
            // clamped to the terminator and appends nothing; "abcd" from 2 becomes "abcdcd".
            s.append(s.Array() + (from <= model.size() ? from : model.size()));
            model += model.substr(from <= model.size() ? from : model.size());
            break;
        }
        case 4:
            s.trim();
            model = trimmed(model);
            break;
        case 5: {
            // Both positions can exceed the length by up to 2, and first may lie behind end.
            const size_t first = in.index(model.size() + 3), end = in.index(model.size() + 3);
            const QEL_String sub = s.substring(first, end);
            const size_t clamped = end < model.size() ? end : model.size();
            // The end is exclusive and clamped to the length: "hello" from 1 to 7 gives "ello",
            // from 4 to 2 an empty string. The comparison must precede substr, as clamped - first
            // would wrap otherwise.
            checkNarrow(sub, first < clamped ? model.substr(first, clamped - first) : std::string());
            const size_t n = in.index(model.size() + 3);
            checkNarrow(s.right(n), n < model.size() ? model.substr(model.size() - n) : model);
            break;
        }
        case 6: {
            // At most three bytes, so that matches do occur. An empty needle is found at 0, which
            // means CutAt must report success and leave nothing.
            const std::string needle = piece(in).substr(0, 3);
            const bool found = s.CutAt(QEL_String(needle.c_str()));
            const size_t at = model.find(needle);
            FUZZ_CHECK(found == (at != std::string::npos));
            if (found)
                model.resize(at);
            break;
        }
        case 7: {
            // The preset number reveals a failed conversion that writes to its argument anyway.
            int value = 12345;
            const bool ok = s.getInt(value);
            char* end = nullptr;
            // strtol sets errno on overflow but does not clear it on success, so an old ERANGE
            // would spoil the result.
            errno = 0;
            const long expected = std::strtol(model.c_str(), &end, 10);
            // Text after the digits is accepted: "12abc" gives 12, "abc" is invalid. The INT
            // limits matter where long is wider than int.
            const bool valid = end != model.c_str() && errno != ERANGE && expected >= INT_MIN && expected <= INT_MAX;
            FUZZ_CHECK(ok == valid);
            FUZZ_CHECK(value == (valid ? static_cast<int>(expected) : 12345));
            double d = 0.5;
            s.getDouble(d);
            break;
        }
        case 8: {
            const double value = in.number();
            // With "%f" the largest double needs 309 digits before the point, so this format tests
            // long output.
            const char* formats[] = {nullptr, "%.2lf", "%g", "%.30e", "%f"};
            const char* format = formats[in.index(5)];
            const QEL_String text(value, format);
            FUZZ_CHECK(text.Array()[text.size()] == '\0');
            const QEL_wString wide(value, format);
            FUZZ_CHECK(wide.size() == text.size());
            break;
        }
        case 9: {
            const double value = in.number();
            // The two are drawn independently, so the minimum may exceed the maximum.
            const unsigned minDecimals = static_cast<unsigned>(in.index(25)), maxDecimals = static_cast<unsigned>(in.index(25));
            const QEL_wString text(L"v=", value, minDecimals, maxDecimals);
            FUZZ_CHECK(text.size() >= 3);
            break;
        }
        case 10: {
            const std::string other = piece(in);
            const int c = s.compare(other.c_str());
            // std::string orders chars as unsigned, so bytes above 127 come after ASCII, and s
            // must agree. Its result may be any number of the right sign, hence the reduction to
            // -1, 0 or 1.
            const int expected = model.compare(other);
            FUZZ_CHECK(c == (expected < 0 ? -1 : expected > 0 ? 1 : 0));
            break;
        }
        case 11: {
            const std::string p = piece(in);
            w += QEL_wString(p.c_str());
            wideModel += widened(p);
            if (in.byte() & 1) {
                w.trim();
                size_t first = 0, last = wideModel.size();
                // The bound keeps std::isspace within its defined range. Widened bytes above 127
                // land at 0xFF80 or higher and so do not count as blanks.
                auto wspace = [](wchar_t c) { return c <= 255 && std::isspace(static_cast<int>(c)); };
                while (first < last && wspace(wideModel[first]))
                    ++first;
                while (last > first && wspace(wideModel[last - 1]))
                    --last;
                wideModel = wideModel.substr(first, last - first);
            }
            break;
        }
        case 12:
            s.RemoveEndingBlanks();
            // The first character stays even if it is blank: three blanks become one, and a text
            // shorter than 2 is left alone.
            if (model.size() >= 2) {
                size_t last = model.size() - 1;
                while (last >= 1 && space(model[last]))
                    --last;
                model.resize(last + 1);
            }
            break;
        default: {
            // Numeric helpers on hostile numbers: nothing may trap.
            const double a = in.number(), b = in.number();
            QEL_SimpleFunctions::validateTolerance(a, in.byte() & 1, b, in.number(), in.number());
            QEL_SimpleFunctions::mod2Pi(a, in.byte() & 1);
            QEL_SimpleFunctions::roundSymmetric(a, in.byte());
            const double values[] = {a, b, in.number(), in.number(), in.number()};
            QEL_SimpleFunctions::getSigmaFunction(values, in.index(6), in.index(7));
            int rest = 0;
            // The draw covers nearly all 32-bit values, so the upper half turns into negative
            // numbers, for which the logarithm must be -1.
            const int n = static_cast<int>(in.index(UINT32_MAX));
            const int log = QEL_SimpleFunctions::ilog2(n, &rest);
            // For n = 10, a log of 3 and a rest of 2 pass, as 8 + 2 = 10.
            FUZZ_CHECK(n < 1 ? log == -1 : (rest >= 0 && (int64_t(1) << log) + rest == n));
            const uint64_t row = in.index(120);
            FUZZ_CHECK(QEL_SimpleFunctions::getBinomialCoefficient(row, 0) == 1);
            const uint64_t k = in.index(row + 1);
            // Entries k and row - k must be equal exactly, although the middle ones of the higher
            // rows exceed 64 bits.
            FUZZ_CHECK(QEL_SimpleFunctions::getBinomialCoefficient(row, k) ==
                       QEL_SimpleFunctions::getBinomialCoefficient(row, row - k));
            break;
        }
        }
        // Both strings are compared after every step, including the ones that merely read, so a
        // query that alters its string is noticed.
        checkNarrow(s, model);
        checkWide(w, wideModel);
    }
    return 0;
}
