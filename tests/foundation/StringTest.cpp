/*
 * Checks the narrow and wide QEL strings: construction from numbers and text, buffer growth,
 * comparison, searching, editing, number parsing, formatting and printing. Most tests run a table
 * of inputs through one method and compare the result by way of text(), which goes by size() and
 * so also sees zero characters inside a string. A string made from a null pointer of the other
 * width has no buffer at all, a state that differs from an empty string. Output variables are
 * preset to values such as 99 because a failed search or number getter must leave them alone.
 */
#include "qel/foundation/String.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <limits>
#include <string>

namespace {

// The type of the null matters. A null of the string's own width gives an empty string with a
// buffer, a null of the other width gives a string without one. A bare nullptr would not say which
// is meant.
const wchar_t* const kNullWide = nullptr;
const char* const kNullNarrow = nullptr;

std::string text(const QEL_String& s) { return std::string(s.Array(), s.size()); }
std::wstring text(const QEL_wString& s) { return std::wstring(s.Array(), s.size()); }

// The capacity is not public. An emptied string keeps its buffer, and appending moves the buffer
// as soon as the new length reaches the capacity: count the characters up to that move.
std::size_t capacityOf(QEL_String& s)
{
    // Measuring destroys the contents, so they are saved first. With a capacity of 30 the buffer
    // stays in place up to 29 characters; the 30th moves it, the loop ends and size() is 30.
    const std::string saved = text(s);
    s.clear();
    const char* buffer = s.Array();
    while (s.Array() == buffer)
        s.append('c');
    const std::size_t capacity = s.size();
    // Only the text is restored. The buffer has grown, so the string no longer has the capacity
    // just measured.
    s = saved.c_str();
    return capacity;
}

TEST(String, NumberRuleOfTheDoubleConstructor)
{
    struct Case {
        double value;
        const char* format;
        const char* expected;
    };
    // Two limits apply. Magnitudes below 1e-10 print as zero, whatever the format. Without a
    // format, values up to 1e12 print with six decimals, while larger ones such as 2e12 take the
    // shorter exponent form.
    const Case cases[] = {
        {1e-11, nullptr, "0.000000"},
        {-1e-11, nullptr, "0.000000"},                 // replaced by +0: no minus sign
        {1e-11, "%.3e", "0.000e+00"},                  // also with a caller's format
        {-1e-10, nullptr, "-0.000000"},                // 1e-10 itself is not replaced
        {1e12, nullptr, "1000000000000.000000"},
        {-1e12, nullptr, "-1000000000000.000000"},
        {2e12, nullptr, "2e+12"},
        {-2e12, nullptr, "-2e+12"},
        {3.5, "%.2f", "3.50"},
        {0.25, nullptr, "0.250000"},
        {1.23432101234321e308, nullptr, "1.23432e+308"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(QEL_String(c.value, c.format)), c.expected) << c.value;
        EXPECT_EQ(text(QEL_wString(c.value, c.format)), text(QEL_wString(QEL_String(c.expected))));
    }
    // NaN fails every ordered comparison and must not slip into the replacement by zero. The text
    // is only searched for "nan", since the sign printed with it can vary.
    const std::string nan = text(QEL_String(std::numeric_limits<double>::quiet_NaN(), nullptr));
    EXPECT_NE(nan.find("nan"), std::string::npos);
}

TEST(String, IntegerConstructors)
{
    EXPECT_EQ(text(QEL_String(42, nullptr)), "42");
    // The width of 4 includes the minus sign, which leaves three places for the digits.
    EXPECT_EQ(text(QEL_String(-7, "%04d")), "-007");
    EXPECT_EQ(text(QEL_String(123456789L, nullptr)), "123456789");
    EXPECT_EQ(text(QEL_String(255L, "%lx")), "ff");
    EXPECT_EQ(text(QEL_wString(42, nullptr)), L"42");
    EXPECT_EQ(text(QEL_wString(-5L, nullptr)), L"-5");
}

TEST(String, NumberTextLongerThanItsRoomIsWrittenWhole)
{
    char expected[512];
    // The expected text comes from snprintf because 1e100 has no exact binary value: its digits
    // are not a 1 followed by zeros.
    std::snprintf(expected, sizeof expected, "%.2lf", 1e100);
    const QEL_String big(1e100, "%.2lf");
    // 101 digits before the point, the point itself and two decimals make 104 characters.
    EXPECT_EQ(big.size(), 104u);
    EXPECT_EQ(text(big), expected);
    EXPECT_EQ(QEL_String(7, "%200d").size(), 200u);
    EXPECT_EQ(QEL_String(7L, "%300ld").size(), 300u);
    EXPECT_EQ(QEL_wString(1e100, "%.2lf").size(), 104u);
}

TEST(String, TextAndCharacterConstructors)
{
    EXPECT_EQ(text(QEL_String("abc")), "abc");
    EXPECT_EQ(text(QEL_String(kNullNarrow)), "");
    EXPECT_NE(QEL_String(kNullNarrow).Array(), nullptr);
    EXPECT_EQ(text(QEL_String(L"abc")), "abc");
    EXPECT_EQ(text(QEL_wString("abc")), L"abc");
    EXPECT_EQ(text(QEL_wString(L'z')), L"z");
    EXPECT_EQ(text(QEL_wString('z')), L"z");
    // The zero character stands inside the text.
    const QEL_String zero('\0');
    // The length is stored, not found by looking for a terminator, which would give 0 here. The
    // copy below must keep it as well.
    EXPECT_EQ(zero.size(), 1u);
    EXPECT_EQ(zero[0], '\0');
    EXPECT_EQ(QEL_String(zero).size(), 1u);
}

TEST(String, WidthConversionFollowsSixteenBitRules)
{
    // Each byte is widened as a signed value cut to 16 bits: 0xE9 is -23 and becomes 0xFFE9, 0x7F
    // stays, 0x80 becomes 0xFF80. The result is the same where wchar_t has 32 bits.
    const QEL_wString wide(QEL_String("\xE9\x7F\x80"));
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_EQ(static_cast<unsigned>(wide[0]), 0xFFE9u);
    EXPECT_EQ(static_cast<unsigned>(wide[1]), 0x7Fu);
    EXPECT_EQ(static_cast<unsigned>(wide[2]), 0xFF80u);
    EXPECT_EQ(static_cast<unsigned>(QEL_wString('\xE9')[0]), 0xFFE9u);
    // Narrowing keeps the low byte, so a widened text comes back as it was.
    EXPECT_EQ(text(QEL_String(wide)), "\xE9\x7F\x80");
    // The low bytes are 0x34, 0x41 and 0x00, so the result has three characters, the last one
    // zero. The expected literal is split because the hex escape would otherwise take the A as a
    // further digit.
    const wchar_t units[] = {0x1234, 0x41, 0x1F600, 0};
    EXPECT_EQ(text(QEL_String(units)), std::string("\x34" "A\x00", 3));
}

TEST(String, StateWithoutBuffer)
{
    // A wide null given to the narrow string produces the state without buffer. Reading it must
    // work, and failing calls must leave their arguments unchanged.
    QEL_String none(kNullWide);
    EXPECT_EQ(none.Array(), nullptr);
    EXPECT_EQ(none.size(), 0u);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(none == kNullNarrow);
    // A default string has a buffer and therefore does not equal null, although its size is 0 too.
    EXPECT_FALSE(QEL_String() == kNullNarrow);
    // No buffer sorts below any text, even below the empty string, and equals only its own kind.
    EXPECT_EQ(none.compare("a"), -1);
    EXPECT_EQ(none.compare(QEL_String(kNullWide)), 0);
    EXPECT_EQ(QEL_String("").compare(none), 1);
    std::size_t pos = 0;
    // Even the empty pattern, which is found at 0 in a string with a buffer, is not found here.
    EXPECT_FALSE(none.Find(QEL_String(""), pos));
    EXPECT_FALSE(none.FindFirst('a', pos));
    EXPECT_FALSE(none.FindLast('a', pos));
    EXPECT_FALSE(none.findNextChar('a', pos, false));
    EXPECT_FALSE(none.CutAt(QEL_String("a")));
    EXPECT_FALSE(none.trim());
    EXPECT_FALSE(none.ToLower());
    EXPECT_FALSE(none.RemoveEndingBlanks());
    int i = 5;
    EXPECT_FALSE(none.getInt(i));
    EXPECT_EQ(i, 5);
    EXPECT_EQ(none.substring(0).size(), 0u);
    none.clear();
    // Clearing does not create a buffer.
    EXPECT_EQ(none.Array(), nullptr);

    // Copies and conversions of it have a buffer.
    EXPECT_NE(QEL_String(none).Array(), nullptr);
    EXPECT_NE(QEL_wString(none).Array(), nullptr);
    QEL_wString wideNone(kNullNarrow);
    EXPECT_EQ(wideNone.Array(), nullptr);
    EXPECT_TRUE(wideNone == kNullWide);
    double d = 3.0;
    EXPECT_FALSE(wideNone.getDouble(d));
    EXPECT_EQ(d, 3.0);

    QEL_String appended(kNullWide);
    // Appending null adds no characters but still creates the buffer, so the string becomes an
    // ordinary empty one.
    appended.append(kNullNarrow);
    ASSERT_NE(appended.Array(), nullptr);
    EXPECT_EQ(text(appended), "");
    QEL_String assigned(kNullWide);
    assigned = "xy";
    EXPECT_EQ(text(assigned), "xy");
    QEL_String grown(kNullWide);
    grown += "abc";
    EXPECT_EQ(text(grown), "abc");
}

TEST(String, GrowthRule)
{
    QEL_String fresh;
    EXPECT_EQ(capacityOf(fresh), 30u);
    QEL_String assigned(std::string(35, 'a').c_str());
    EXPECT_EQ(capacityOf(assigned), 35u);

    struct Case {
        std::size_t start, added, expected;
    };
    // Starting from a capacity of 30, 29 characters fit without a move. New lengths 30 and 40 get
    // 30 extra, giving 60 and 70, while 61 and 100 get exactly their length. In the first row the
    // text of 35 has capacity 35, and one more character gives 36 + 30 = 66.
    const Case cases[] = {{35, 1, 66}, {0, 40, 70}, {0, 100, 100}, {0, 30, 60}, {0, 29, 30}, {0, 61, 61}};
    for (const Case& c : cases) {
        QEL_String s;
        if (c.start)
            s = std::string(c.start, 'a').c_str();
        const std::string added(c.added, 'b');
        s.append(added.c_str());
        EXPECT_EQ(s.size(), c.start + c.added);
        // Comes last, since capacityOf itself moves the buffer.
        EXPECT_EQ(capacityOf(s), c.expected) << c.start << " + " << c.added;
    }
}

TEST(String, ReserveOnlyForAnEmptyString)
{
    QEL_String s;
    const char* buffer = s.Array();
    // A request for 29 fits the default capacity of 30; a request for 30 reaches it and moves the
    // buffer, the same limit as for appending.
    s.reserve(29);
    EXPECT_EQ(s.Array(), buffer);
    s.reserve(30);
    EXPECT_NE(s.Array(), buffer);
    buffer = s.Array();
    s = "abc";
    // With text in the string the request is ignored, however large. The unchanged address also
    // shows that assigning "abc" reused the reserved buffer.
    s.reserve(1000);
    EXPECT_EQ(s.Array(), buffer);
    EXPECT_EQ(text(s), "abc");
}

TEST(String, AssignAndAppendFromItself)
{
    QEL_String s("abcdef");
    s.assign(s);
    EXPECT_EQ(text(s), "abcdef");
    s.append(s);
    EXPECT_EQ(text(s), "abcdefabcdef");
    // The source lies inside the buffer being written: the second half has to move to the front
    // without being damaged on the way.
    s.assign(s.Array() + 6);
    EXPECT_EQ(text(s), "abcdef");
    // The source runs up to the very terminator that the append overwrites, so its length has to
    // be known before copying starts.
    s.append(s.Array() + 3);
    EXPECT_EQ(text(s), "abcdefdef");
    // An append that moves the buffer reads its source first.
    QEL_String full(std::string(30, 'x').c_str());
    // Going from 30 to 60 characters needs a new buffer while the source is still in the old one.
    // Freeing the old one before the copy would lose the text.
    full.append(full.Array());
    EXPECT_EQ(text(full), std::string(60, 'x'));
    QEL_String exact(std::string(40, 'y').c_str());
    exact.assign(exact.Array());
    EXPECT_EQ(text(exact), std::string(40, 'y'));
    QEL_wString w(L"ab");
    w += w;
    EXPECT_EQ(text(w), L"abab");
    EXPECT_EQ(text(w + L"c"), L"ababc");
    EXPECT_EQ(text(QEL_String("a") + QEL_String("b") + "c"), "abc");
}

TEST(String, Compare)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // The results are exactly -1, 0 or 1, not just a sign. The rows with 0xE9 show that bytes
    // compare as unsigned; as signed values they would sort below "a".
    const Case cases[] = {{"abc", "abd", -1}, {"b", "abc", 1}, {"abc", "abc", 0}, {"ab", "abc", -1},
                          {"", "", 0},        {"\xE9", "a", 1}, {"a", "\xE9", -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(QEL_String(c.a).compare(c.b), c.expected) << c.a << " " << c.b;
        EXPECT_EQ(QEL_String(c.a).compare(QEL_String(c.b)), c.expected);
        EXPECT_EQ(QEL_String(c.a) < QEL_String(c.b), c.expected < 0);
        EXPECT_EQ(QEL_String(c.a) >= c.b, c.expected >= 0);
    }
    EXPECT_EQ(QEL_String("a").compare(kNullNarrow), 1);
    // Wide units compare as unsigned 16-bit values: a widened high byte sorts above ASCII.
    EXPECT_EQ(QEL_wString("\xE9").compare(L"z"), 1);
    EXPECT_TRUE(QEL_wString(L"abc") == L"abc");
    EXPECT_TRUE(QEL_wString(L"abc") != QEL_wString(L"abd"));
    EXPECT_TRUE(QEL_wString(kNullNarrow) == QEL_wString(kNullNarrow));
}

TEST(String, Search)
{
    const QEL_String s("abcabc");
    std::size_t pos = 99;
    // Find ignores the 99 and searches from the start; pos is purely an output here.
    EXPECT_TRUE(s.Find(QEL_String("ca"), pos));
    EXPECT_EQ(pos, 2u);
    EXPECT_FALSE(s.Find(QEL_String("x"), pos));
    EXPECT_EQ(pos, 2u);
    EXPECT_TRUE(s.Find(QEL_String(""), pos));
    EXPECT_EQ(pos, 0u);
    // A pattern without buffer is never found, unlike the empty pattern just before.
    EXPECT_FALSE(s.Find(QEL_String(kNullWide), pos));

    pos = 1;
    // With a string pattern, FindFirst starts at pos: from 1 the match at 0 is skipped and the
    // next one is at 3. A start equal to the size finds nothing.
    EXPECT_TRUE(s.FindFirst(QEL_String("abc"), pos));
    EXPECT_EQ(pos, 3u);
    pos = 6;
    EXPECT_FALSE(s.FindFirst(QEL_String("c"), pos));
    pos = 4;
    EXPECT_TRUE(s.FindFirst('a', pos));  // always from the start
    EXPECT_EQ(pos, 0u);
    EXPECT_TRUE(s.FindLast('a', pos));
    EXPECT_EQ(pos, 3u);
    EXPECT_FALSE(s.FindLast('z', pos));

    const QEL_wString w(L"x\u00e9y\u00e9");
    EXPECT_TRUE(w.FindLast(L'\u00e9', pos));
    EXPECT_EQ(pos, 3u);
    pos = 0;
    EXPECT_TRUE(w.FindFirst(QEL_wString(L"y"), pos));
    EXPECT_EQ(pos, 2u);
}

TEST(String, FindNextChar)
{
    struct Case {
        const char* text;
        std::size_t from;
        bool backwards, found;
        std::size_t pos;
    };
    // The search tests the starting position itself, then steps in the given direction. A start
    // equal to the size fails even backwards. The last row must stop at 0 without the unsigned
    // position wrapping around. On failure pos keeps its start value.
    const Case cases[] = {{"abca", 3, true, true, 3},   {"abcd", 3, true, true, 0},  {"abca", 1, false, true, 3},
                          {"abcd", 1, false, false, 1}, {"abca", 4, true, false, 4}, {"abca", 0, true, true, 0}};
    for (const Case& c : cases) {
        std::size_t pos = c.from;
        EXPECT_EQ(QEL_String(c.text).findNextChar('a', pos, c.backwards), c.found) << c.text << " " << c.from;
        EXPECT_EQ(pos, c.pos) << c.text << " " << c.from;
    }
}

TEST(String, CutAt)
{
    QEL_String s("key = value");
    // The cut takes the separator away too, and a failed cut below leaves the text as it was.
    EXPECT_TRUE(s.CutAt(QEL_String(" =")));
    EXPECT_EQ(text(s), "key");
    EXPECT_FALSE(s.CutAt(QEL_String("z")));
    EXPECT_EQ(text(s), "key");
    QEL_wString w(L"a.b.c");
    // With several separators, the first one counts.
    EXPECT_TRUE(w.CutAt(QEL_wString(L".")));
    EXPECT_EQ(text(w), L"a");
}

TEST(String, SubstringAndRight)
{
    const QEL_String s("abcdef");
    // The second argument is an end position, not a length, and is not included: 1 to 3 gives the
    // characters at 1 and 2. An end past the text is clipped to its size.
    EXPECT_EQ(text(s.substring(1, 3)), "bc");
    EXPECT_EQ(text(s.substring(2, 100)), "cdef");
    EXPECT_EQ(text(s.substring(3, 3)), "");
    EXPECT_EQ(text(s.substring(4)), "ef");
    EXPECT_EQ(text(s.substring(6)), "");
    EXPECT_EQ(text(s.right(2)), "ef");
    EXPECT_EQ(text(s.right(0)), "");
    // Out of range: empty, resp. the whole text, never a read past the text.
    EXPECT_EQ(text(s.substring(5, 2)), "");
    EXPECT_EQ(text(s.substring(50)), "");
    EXPECT_EQ(text(s.right(10)), "abcdef");
    EXPECT_EQ(text(QEL_wString(L"abcdef").substring(1, 4)), L"bcd");
}

TEST(String, TrimAndRemoveEndingBlanks)
{
    struct Case {
        const char* in;
        const char* trimmed;
        const char* withoutEndingBlanks;
    };
    // trim clears both ends, RemoveEndingBlanks only the right one, and it keeps at least one
    // character: three blanks become one, and a single blank stays. Both return true even when
    // there is nothing to remove.
    const Case cases[] = {{" a ", "a", " a"},  {"a ", "a", "a"},     {"   ", "", " "}, {"a", "a", "a"},
                          {" ", "", " "},      {"ab  ", "ab", "ab"}, {"", "", ""},    {"\t x y\n", "x y", "\t x y"}};
    for (const Case& c : cases) {
        QEL_String t(c.in);
        EXPECT_TRUE(t.trim());
        EXPECT_EQ(text(t), c.trimmed) << '"' << c.in << '"';
        QEL_String r(c.in);
        EXPECT_TRUE(r.RemoveEndingBlanks());
        EXPECT_EQ(text(r), c.withoutEndingBlanks) << '"' << c.in << '"';
        QEL_wString w(c.in);
        w.trim();
        EXPECT_EQ(text(QEL_String(w)), c.trimmed);
    }
    // Bytes above 127 and wide units above 255 are never white space.
    QEL_String high("\xA0x\xA0");
    high.trim();
    EXPECT_EQ(high.size(), 3u);
    // The low bytes are 0x09 and 0x20, tab and space. A test that narrowed the units first would
    // trim them wrongly.
    const wchar_t units[] = {0x2009, L'x', 0x120, 0};
    QEL_wString wide(units);
    wide.trim();
    EXPECT_EQ(wide.size(), 3u);
}

TEST(String, Case)
{
    QEL_String s("Hello, World \xC9\xFF");
    s.ToUpper();
    // Only ASCII letters change case; the bytes 0xC9 and 0xFF pass through both calls untouched.
    EXPECT_EQ(text(s), "HELLO, WORLD \xC9\xFF");
    s.ToLower();
    EXPECT_EQ(text(s), "hello, world \xC9\xFF");
    // Units above 255 are left alone, even where their low byte is a letter.
    const wchar_t units[] = {L'a', 0x141, 0x161, L'Z', 0};
    QEL_wString w(units);
    w.ToUpper();
    EXPECT_EQ(static_cast<unsigned>(w[0]), unsigned(L'A'));
    EXPECT_EQ(static_cast<unsigned>(w[1]), 0x141u);
    EXPECT_EQ(static_cast<unsigned>(w[2]), 0x161u);
    w.ToLower();
    EXPECT_EQ(static_cast<unsigned>(w[3]), unsigned(L'z'));
    EXPECT_EQ(static_cast<unsigned>(w[1]), 0x141u);
}

TEST(String, NumberGetters)
{
    struct IntCase {
        const char* in;
        bool ok;
        int value;
    };
    // Leading blanks are skipped and text after the digits is ignored. Without digits, or with a
    // value outside int such as 2147483648, one above INT_MAX, the call fails and the 99 remains.
    const IntCase ints[] = {{"12x", true, 12},       {"  -7", true, -7},          {"x", false, 99},
                            {"", false, 99},         {"2147483647", true, INT_MAX}, {"-2147483648", true, INT_MIN},
                            {"2147483648", false, 99}, {"-99999999999", false, 99}, {"+", false, 99}};
    for (const IntCase& c : ints) {
        int value = 99;
        EXPECT_EQ(QEL_String(c.in).getInt(value), c.ok) << c.in;
        EXPECT_EQ(value, c.value) << c.in;
        value = 99;
        EXPECT_EQ(QEL_wString(c.in).getInt(value), c.ok) << c.in;
        EXPECT_EQ(value, c.value) << c.in;
    }
    long l = 1;
    // This value does not fit into 32 bits, so the check needs a platform with a 64-bit long.
    EXPECT_TRUE(QEL_String("-9000000000").getLong(l));
    EXPECT_EQ(l, -9000000000L);
    l = 1;
    EXPECT_FALSE(QEL_String("99999999999999999999999").getLong(l));
    EXPECT_FALSE(QEL_String("abc").getLong(l));
    EXPECT_EQ(l, 1);

    double d = 1.0;
    EXPECT_TRUE(QEL_String(" 2.5e3 mm").getDouble(d));
    EXPECT_EQ(d, 2500.0);
    d = 1.0;
    // 1e999 is too large for a double. It counts as a failure and does not store infinity.
    EXPECT_FALSE(QEL_String("1e999").getDouble(d));
    EXPECT_FALSE(QEL_String("mm").getDouble(d));
    EXPECT_EQ(d, 1.0);
    EXPECT_TRUE(QEL_wString(L"-0.125").getDouble(d));
    EXPECT_EQ(d, -0.125);
    // A wide unit whose low byte is a digit is not one.
    const wchar_t fakeDigit[] = {0x131, 0};
    int i = 99;
    EXPECT_FALSE(QEL_wString(fakeDigit).getInt(i));
    const wchar_t digitsThenWide[] = {L'4', L'2', 0x132, 0};
    EXPECT_TRUE(QEL_wString(digitsThenWide).getInt(i));
    EXPECT_EQ(i, 42);
}

TEST(String, WideNumberWithChosenDecimals)
{
    struct Case {
        const wchar_t* prefix;
        double value;
        unsigned minDecimals, maxDecimals;
        const wchar_t* expected;
    };
    // Decimals start at the minimum and rise until the first nonzero digit shows: 0.00123 goes
    // from 2 to 3 and prints 0.001, and 5.5 stays at 2. Negative values are not lifted, so
    // -0.00123 prints -0.00. In the last row the minimum of 12 wins over the smaller maximum of 6.
    const Case cases[] = {
        {L"d = ", 0.00123, 2, 6, L"d = 0.001"},
        {L"d = ", 5.5, 2, 6, L"d = 5.50"},
        {L"d = ", -0.00123, 2, 6, L"d = -0.00"},
        {L"", 0.0, 1, 6, L"0.0"},
        {nullptr, 0.5, 0, 6, L"0.5"},       // raised from 0 decimals to the first nonzero digit
        {L"x", 1e-30, 2, 6, L"x0.00"},      // too small to lift: minDecimals
        {L"", 0.000000000000123, 0, 40, L"0.0000000000001"},  // maxDecimals is capped at 18
        {L"", 0.000123, 0, 3, L"0.000"},    // not lifted to 1 within three decimals
        {L"", 0.25, 12, 6, L"0.250000000000"},
    };
    for (const Case& c : cases) {
        const QEL_wString s(c.prefix, c.value, c.minDecimals, c.maxDecimals);
        EXPECT_EQ(text(s), c.expected) << c.value;
    }
    // NaN keeps minDecimals; long prefixes and long numbers are kept whole.
    const std::wstring nan = text(QEL_wString(L"v ", std::numeric_limits<double>::quiet_NaN(), 3, 6));
    EXPECT_NE(nan.find(L"nan"), std::wstring::npos);
    const std::wstring prefix(500, L'p');
    // The prefix of 500 plus the 104 characters of the number: neither part is cut.
    EXPECT_EQ(QEL_wString(prefix.c_str(), 1e100, 2, 2).size(), 500u + 104u);
}

TEST(String, Format)
{
    QEL_String s("old");
    EXPECT_TRUE(s.Format("%s-%d-%.1f", "a", 7, 0.25));
    // 0.25 lies exactly halfway between two results and is rounded to the even digit, giving 0.2.
    EXPECT_EQ(text(s), "a-7-0.2");
    // A null format reports failure and also empties the string; the former text is not kept.
    EXPECT_FALSE(s.Format(nullptr));
    EXPECT_EQ(text(s), "");
    EXPECT_TRUE(s.Format("%s", std::string(5000, 'z').c_str()));
    // Text that is too long is cut, yet the call still returns true, so success does not mean
    // complete. The narrow limit is 2046 characters, the wide one below 2047.
    EXPECT_EQ(s.size(), 2046u);

    QEL_wString w(L"old");
    EXPECT_TRUE(w.Format(L"%ls=%d", L"n", 3));
    EXPECT_EQ(text(w), L"n=3");
    EXPECT_TRUE(w.Format(L"%ls", std::wstring(5000, L'z').c_str()));
    EXPECT_EQ(w.size(), 2047u);
    EXPECT_EQ(text(w), std::wstring(2047, L'z'));
    EXPECT_FALSE(w.Format(nullptr));
    EXPECT_EQ(text(w), L"");
    // Library-held text never becomes a format: percent signs in a text are printed as they are.
    QEL_String percent("%s%n%d");
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(percent.print(file));
    EXPECT_TRUE(QEL_String("[x]").print(file, "<%s>"));
    // A string without buffer prints nothing and still reports success.
    EXPECT_TRUE(QEL_String(kNullWide).print(file));
    // Repositioning is required between writing and reading the same stream. It also puts the
    // reading at the start, so one line holds the output of all three calls.
    std::rewind(file);
    char read[64] = {};
    ASSERT_NE(std::fgets(read, sizeof read, file), nullptr);
    EXPECT_STREQ(read, "%s%n%d<[x]>");
    std::fclose(file);
    EXPECT_FALSE(percent.print(nullptr));
}

TEST(String, WidePrint)
{
    // Uses a file of its own, since the first operation on a stream makes it either narrow or
    // wide, and the two must not be mixed.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(QEL_wString(L"%ls ab").print(file));
    EXPECT_TRUE(QEL_wString(L"c").print(file, L"(%ls)"));
    std::rewind(file);
    wchar_t read[64] = {};
    ASSERT_NE(std::fgetws(read, 64, file), nullptr);
    EXPECT_EQ(std::wstring(read), L"%ls ab(c)");
    std::fclose(file);
}

TEST(String, ListsOfStrings)
{
    ListOfQEL_String list;
    list.Append(QEL_String("a"));
    list.Append(QEL_String("b"));
    // The copy has strings of its own: appending to its first element leaves the original list as
    // it was.
    ListOfQEL_String copy(list);
    copy[0].append("x");
    EXPECT_EQ(text(list[0]), "a");
    EXPECT_EQ(text(copy[0]), "ax");
    EXPECT_FALSE(copy == list);
    copy[0] = "a";
    // Lists compare by the text of their elements, so putting "a" back makes them equal again.
    EXPECT_TRUE(copy == list);
    std::size_t index = 0;
    EXPECT_TRUE(list.findFirst(QEL_String("b"), index));
    EXPECT_EQ(index, 1u);

    ListOfQEL_wString wide;
    wide.Append(QEL_wString(L"w"));
    wide.Append(QEL_wString(kNullNarrow));
    ListOfQEL_wString wideCopy(wide);
    EXPECT_TRUE(wideCopy == wide);
    EXPECT_NE(wideCopy[1].Array(), nullptr);  // a copy of a string without buffer has one
}

} // namespace
