/*
 * Pins down the string helpers: UTF-8 to wide and back, Mac Roman to UTF-8, printf-style
 * formatting, ASCII-only case handling and trimming. Expected values split on _WIN32 where the
 * platforms differ. On Windows malformed text yields U+FFFD and an embedded NUL survives;
 * elsewhere malformed text raises std::range_error and the wide and Mac Roman conversions end at
 * the first NUL. The tests share only constant samples, so their order does not matter.
 */
#include "qvsdk/utils/strings.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::string_literals;
using namespace std::string_view_literals;

namespace {

// "a", e acute, euro sign: 1 + 2 + 3 bytes.
constexpr std::string_view aeeuro_utf8 = "a\xC3\xA9\xE2\x82\xAC";
// G clef, U+1D11E, outside the Basic Multilingual Plane.
constexpr std::string_view clef_utf8 = "\xF0\x9D\x84\x9E";

TEST(Utf8ToWstring, ConvertsToThePlatformsWideForm)
{
    EXPECT_EQ(qvsdk::utf8_to_wstring(""), L"");
    EXPECT_EQ(qvsdk::utf8_to_wstring(aeeuro_utf8), std::wstring({L'a', wchar_t(0xE9), wchar_t(0x20AC)}));
#ifdef _WIN32
    // Above U+FFFF a 16-bit wchar_t needs a surrogate pair: 0x1D11E - 0x10000 = 0xD11E, whose top
    // ten bits 0x34 give 0xD834 and low ten bits 0x11E give 0xDD1E.
    EXPECT_EQ(qvsdk::utf8_to_wstring(clef_utf8), std::wstring({wchar_t(0xD834), wchar_t(0xDD1E)}));
#else
    EXPECT_EQ(qvsdk::utf8_to_wstring(clef_utf8), std::wstring(1, wchar_t(0x1D11E)));
#endif
}

TEST(Utf8ToWstring, EmbeddedNul)
{
    // The sv suffix keeps all five characters; a plain literal would become a view that ends at
    // the NUL, and the test would prove nothing.
    const std::wstring converted = qvsdk::utf8_to_wstring("ab\0cd"sv);
#ifdef _WIN32
    EXPECT_EQ(converted, L"ab\0cd"s);
#else
    EXPECT_EQ(converted, L"ab");
#endif
}

TEST(Utf8ToWstring, StopsAtTheEndOfTheView)
{
    // The view ends inside a longer string; nothing after it may be read.
    const std::string text = "xyz\xC3\xA9";
    EXPECT_EQ(qvsdk::utf8_to_wstring(std::string_view(text).substr(0, 2)), L"xy");
}

TEST(Utf8ToWstring, InvalidInput)
{
    // A lone byte, a sequence cut short, an overlong form, an encoded surrogate.
    const std::string_view cases[] = {"\xFF", "a\xE2\x82", "\xC0\xAF", "\xED\xA0\x80"};
    // By plain bit arithmetic C0 AF would decode to 0x2F, a slash, and ED A0 80 to U+D800; a
    // strict decoder must refuse both.
    for (std::string_view text : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
#ifdef _WIN32
        // How many replacement characters appear is left open; one is enough.
        const std::wstring converted = qvsdk::utf8_to_wstring(text);
        ASSERT_FALSE(converted.empty());
        EXPECT_NE(converted.find(wchar_t(0xFFFD)), std::wstring::npos);
#else
        EXPECT_THROW(qvsdk::utf8_to_wstring(text), std::range_error);
#endif
    }
}

TEST(WstringToUtf8, RoundTrips)
{
    // Holds sequences of one, two, three and four bytes; the closing z shows that conversion
    // carries on after the clef.
    const std::string text = std::string(aeeuro_utf8) + std::string(clef_utf8) + "z";
    EXPECT_EQ(qvsdk::wstring_to_utf8(qvsdk::utf8_to_wstring(text)), text);
    EXPECT_EQ(qvsdk::wstring_to_utf8(L""), "");
}

TEST(WstringToUtf8, ConvertsOnlyTheView)
{
    const std::wstring text = {L'a', wchar_t(0xE9)};
    EXPECT_EQ(qvsdk::wstring_to_utf8(std::wstring_view(text).substr(0, 1)), "a");
}

TEST(WstringToUtf8, EmbeddedNulAndUnencodable)
{
#ifdef _WIN32
    EXPECT_EQ(qvsdk::wstring_to_utf8(L"a\0b"sv), "a\0b"s);
    // A lone surrogate has no UTF-8 form: the system substitutes U+FFFD.
    EXPECT_EQ(qvsdk::wstring_to_utf8(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
#else
    EXPECT_EQ(qvsdk::wstring_to_utf8(L"a\0b"sv), "a");
    // 0x110000 is one past the last Unicode code point, 0x10FFFF.
    EXPECT_THROW(qvsdk::wstring_to_utf8(std::wstring(1, wchar_t(0x110000))), std::range_error);
    EXPECT_THROW(qvsdk::wstring_to_utf8(std::wstring(1, wchar_t(0xD800))), std::range_error);
#endif
}

TEST(Utf8Conversion, ConcurrentCallersGetTheirOwnResults)
{
    std::promise<void> start;
    // Each task copies the shared future and waits on it, so the conversions start together and
    // overlap.
    std::shared_future<void> go = start.get_future().share();
    std::vector<std::future<bool>> results;
    for (int t = 0; t < 4; ++t) {
        // Without launch::async a task could be deferred until get() and the calls would run one
        // after another.
        results.push_back(std::async(std::launch::async, [go, t] {
            go.wait();
            // Texts differ by thread, 7 to 10 bytes long, so a result buffer shared between
            // callers would show up as a wrong string.
            const std::string text = std::string(t + 1, 'x') + std::string(aeeuro_utf8);
            bool all_equal = true;
            for (int i = 0; i < 500; ++i)
                all_equal = all_equal && qvsdk::wstring_to_utf8(qvsdk::utf8_to_wstring(text)) == text;
            return all_equal;
        }));
    }
    // Must come before the get() calls, which would otherwise wait forever on tasks still held at
    // the gate.
    start.set_value();
    for (auto& result : results)
        EXPECT_TRUE(result.get());
}

TEST(MacRoman, ConvertsBytesToUtf8)
{
    struct Case {
        std::string_view mac_roman;
        std::string_view utf8;
    };
    // Output can outgrow input: the single byte DB becomes three bytes of UTF-8.
    const Case cases[] = {
        {"plain ASCII 0-9~", "plain ASCII 0-9~"},
        {"\x80", "\xC3\x84"},          // A diaeresis
        {"\xDB", "\xE2\x82\xAC"},      // euro sign
        {"\xF0", "\xEF\xA3\xBF"},      // Apple logo, private use
        {"\xFF", "\xCB\x87"},          // caron
        {"\xCA", "\xC2\xA0"},          // no-break space
        {"\xA5", "\xE2\x80\xA2"},      // bullet
        {"\xDE\xDF", "\xEF\xAC\x81\xEF\xAC\x82"},  // fi and fl ligatures
        {"caf\x8E", "caf\xC3\xA9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qvsdk::macroman_to_utf8(c.mac_roman), c.utf8) << testing::PrintToString(std::string(c.mac_roman));
}

TEST(MacRoman, TableMapsEveryHighByteToADistinctNonAsciiCodePoint)
{
    // The table covers only the high half, so byte b sits at index b - 0x80. The upper bound of
    // 0xFFFF also lets the code point fit one wchar_t on either platform, which the one-character
    // comparison below relies on.
    for (int i = 0; i < 128; ++i) {
        const std::uint32_t code_point = qvsdk::macRomanUTF8[i];
        EXPECT_GE(code_point, 0xA0u) << "byte " << 0x80 + i;
        EXPECT_LE(code_point, 0xFFFFu) << "byte " << 0x80 + i;
        for (int j = 0; j < i; ++j)
            EXPECT_NE(code_point, qvsdk::macRomanUTF8[j]) << "bytes " << 0x80 + j << " and " << 0x80 + i;
        // Each byte converts on its own to that code point.
        const char byte = static_cast<char>(0x80 + i);
        EXPECT_EQ(qvsdk::utf8_to_wstring(qvsdk::macroman_to_utf8(std::string_view(&byte, 1))),
                  std::wstring(1, static_cast<wchar_t>(code_point)));
    }
}

TEST(MacRoman, NulByte)
{
#ifdef _WIN32
    EXPECT_EQ(qvsdk::macroman_to_utf8("a\0\x80"sv), "a\0\xC3\x84"s);
#else
    EXPECT_EQ(qvsdk::macroman_to_utf8("a\0\x80"sv), "a");
#endif
}

TEST(AnsiToUtf8, CopiesBytesUnchanged)
{
    // E9 followed by a NUL is not valid UTF-8, so the result is valid UTF-8 only when the input
    // already was.
    EXPECT_EQ(qvsdk::ansi_to_utf8("x\xE9\0y"sv), "x\xE9\0y"s);
}

TEST(StringFormat, FormatsIntoAString)
{
    EXPECT_EQ(qvsdk::string_format("%d-%s", 7, "x"), "7-x");
    EXPECT_EQ(qvsdk::string_format(""), "");
    EXPECT_EQ(qvsdk::string_format("Load Layer %d: %.2f ms\n", 3, 1.5), "Load Layer 3: 1.50 ms\n");
    // 2.25 is exact in binary, so one decimal is a tie and rounds to the even digit, 2.2.
    EXPECT_EQ(qvsdk::string_format("%5.1f|%-3u|%x", 2.25f, 9u, 255), "  2.2|9  |ff");
}

TEST(StringFormat, LongResultsComeBackWhole)
{
    for (int length : {510, 511, 512, 513, 5000}) {
        SCOPED_TRACE(length);
        // The width pads z with spaces on the left: for 510 it is 509, giving 508 spaces, z at
        // index 508 and the bar at 509.
        const std::string result = qvsdk::string_format("%*s|", length - 1, "z");
        // Fatal on purpose: on a result shorter than two characters, size() - 2 below would wrap
        // and substr would throw.
        ASSERT_EQ(result.size(), static_cast<std::size_t>(length));
        EXPECT_EQ(result.substr(result.size() - 2), "z|");
        EXPECT_EQ(result.find_first_not_of(' '), static_cast<std::size_t>(length - 2));
    }
}

TEST(StringFormat, FormattingErrorRaisesLengthError)
{
#ifdef _WIN32
    // GTEST_SKIP returns from the test, so the expectation below still compiles on Windows but
    // does not run.
    GTEST_SKIP() << "mingw's formatter reports no error for a bad width or an unconvertible wide string";
#endif
    // A field width beyond INT_MAX cannot be reported as an int length.
    EXPECT_THROW(qvsdk::string_format("%2147483648d", 1), std::length_error);
}

TEST(ICompare, IgnoresAsciiCase)
{
    struct Case {
        std::string_view a, b;
        bool equal;
    };
    // The last bytes of the accented pair, A9 and 89, differ only in bit 0x20, just as ASCII cases
    // do; folding that bit without checking for a letter would call them equal.
    const Case cases[] = {
        {"ABC", "abc", true},     {"abc", "abcd", false}, {"", "", true},
        {"a1_Z", "A1_z", true},   {"abc", "abd", false},  {"", "a", false},
        {"\xC3\xA9", "\xC3\x89", false},  // e acute against E acute: not ASCII
    };
    for (const Case& c : cases)
        EXPECT_EQ(qvsdk::icompare(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(Case, ChangesOnlyAsciiLetters)
{
    EXPECT_EQ(qvsdk::string_lower("AbC1"), "abc1");
    EXPECT_EQ(qvsdk::string_upper("caf\xC3\xA9 x"), "CAF\xC3\xA9 X");
    // Lowering byte by byte as Latin-1 would turn C3 into E3 and break the UTF-8 sequence.
    EXPECT_EQ(qvsdk::string_lower("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");
    EXPECT_EQ(qvsdk::string_upper(""), "");
}

TEST(Trim, ViewsTheInputsCharacters)
{
    struct Case {
        // One table drives all three functions through this pointer, so they must keep exactly
        // this signature.
        std::string_view (*trim)(std::string_view);
        std::string_view in, out;
    };
    const Case cases[] = {
        {qvsdk::trim, "  a b \n", "a b"},
        {qvsdk::trim, "\t\v\f\r x", "x"},
        {qvsdk::trim, "   ", ""},
        {qvsdk::ltrim, "   ", ""},
        {qvsdk::ltrim, " a ", "a "},
        {qvsdk::rtrim, "", ""},
        {qvsdk::rtrim, " a \t", " a"},
        {qvsdk::rtrim, "\xC2\xA0", "\xC2\xA0"},  // no-break space bytes are not blanks
    };
    for (const Case& c : cases) {
        const std::string_view result = c.trim(c.in);
        EXPECT_EQ(result, c.out) << testing::PrintToString(std::string(c.in));
        // The result must lie inside the input's own characters, so it lives no longer than they
        // do. An empty result is exempt, as its pointer carries no text.
        if (!result.empty()) {
            EXPECT_GE(result.data(), c.in.data());
            EXPECT_LE(result.data() + result.size(), c.in.data() + c.in.size());
        }
    }
}

}  // namespace
