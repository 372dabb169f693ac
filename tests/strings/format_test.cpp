// wsprintfW / wsprintfA with Windows' meanings and the 1,024-character limit.
#include <testkit/fixture.hpp>

#include <windows.h>

#include <climits>
#include <cstdint>
#include <string>

#include "reference.hpp"

using strings_test::Hex;
using testkit::MachineTest;
using testkit::U8;

namespace {

// Formats values through wsprintfW, wsprintfA and wvsprintfW and compares both the text and the
// returned count with what Windows gives. The wrappers F and FA call the variadic functions on a
// local buffer and hand back a string, so the conversion tests can keep their cases in tables. The
// tests of the length limit and of the argument list call the functions directly, because they
// need to see the buffer itself.
class Format : public MachineTest {};

// The buffer holds 1,100 units, more than the 1,023 characters and NUL that the limit test expects
// at most. The string is rebuilt up to the first NUL, so a wrong count or a stray NUL inside the
// text fails here and names the format.
template <typename... A> std::u16string F(const WCHAR* fmt, A... args) {
    WCHAR buf[1100];
    int n = wsprintfW(buf, fmt, args...);
    EXPECT_EQ(static_cast<size_t>(n), std::u16string(buf).size()) << U8(fmt);
    return std::u16string(buf);
}

// The count is in bytes here, so a double-byte character such as "あ" adds 2 to it.
template <typename... A> std::string FA(const CHAR* fmt, A... args) {
    CHAR buf[1100];
    int n = wsprintfA(buf, fmt, args...);
    EXPECT_EQ(static_cast<size_t>(n), std::string(buf).size()) << fmt;
    return std::string(buf);
}

TEST_F(Format, WideConversions) {
    struct Case {
        std::u16string got;
        std::u16string expected;
    } cases[] = {
        {F(u"%d", 42), u"42"},
        {F(u"%d", -5), u"-5"},
        {F(u"%i", INT_MIN), u"-2147483648"},
        {F(u"%u", 4000000000u), u"4000000000"},
        {F(u"%u", -1), u"4294967295"},
        {F(u"%x", 255), u"ff"},
        {F(u"%X", 0xBEEFu), u"BEEF"},
        {F(u"%08lX", 0xABCDu), u"0000ABCD"},
        {F(u"%#x", 255), u"0xff"},
        {F(u"%s", u"wide"), u"wide"},
        {F(u"%S", "narrow"), u"narrow"},
        {F(u"%ls", u"wide"), u"wide"},
        {F(u"%ws", u"wide"), u"wide"},
        {F(u"%hs", "narrow"), u"narrow"},
        {F(u"%c", u'あ'), u"あ"},
        {F(u"%C", 'A'), u"A"},
        {F(u"%hc", 'z'), u"z"},
        {F(u"%-5d|", 42), u"42   |"},
        {F(u"%5d|", 42), u"   42|"},
        {F(u"%05d", -42), u"-0042"},
        {F(u"%%"), u"%"},
        {F(u"%d%%", 50), u"50%"},
        {F(u"%5s|%-5s|", u"ab", u"cd"), u"   ab|cd   |"},
        {F(u"%.2s", u"abcdef"), u"ab"},
        {F(u"%.3S", "abcdef"), u"abc"},
        {F(u"%.2d", 5), u"05"},
        {F(u"%03d", 7), u"007"},
        {F(u"%4d", 7), u"   7"},
        {F(u"%0d", 7), u"7"},
        {F(u"%02X", 10), u"0A"},
        {F(u"%04d%02d%02d", 2024, 5, 9), u"20240509"},
        {F(u"tq%06x.tmp", 0x1a2b), u"tq001a2b.tmp"},
        {F(u"BP%08ld%s", 12, u".prn"), u"BP00000012.prn"},
        {F(u"%c%d.%01dmm]", u'[', 12, 5), u"[12.5mm]"},
        {F(u"%d/%S/%S", 7, "2024", "05"), u"7/2024/05"},
        {F(u"%ld", -1), u"-1"},
        {F(u"%ld", static_cast<int32_t>(0x80000000u)), u"-2147483648"},
        {F(u"%lu", 0xFFFFFFFFu), u"4294967295"},
        {F(u"%I64d", INT64_C(-1099511627776)), u"-1099511627776"},
        {F(u"%lld", INT64_C(1) << 40), u"1099511627776"},
        {F(u"%I64X", UINT64_C(0x123456789A)), u"123456789A"},
        {F(u"%s", static_cast<const WCHAR*>(nullptr)), u"(null)"},
        {F(u"%s (%s) %s", u"a", u"b", u"c"), u"a (b) c"},
        {F(u"Software\\%s\\%s", u"V", u"P"), u"Software\\V\\P"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << U8(c.expected);
}

TEST_F(Format, NarrowArgumentsUseTheAnsiCodePage) {
    // "あ" is 82 A0 in code page 932.
    EXPECT_EQ(F(u"%S|%hs", "\x82\xA0", "\x82\xA0"), u"あ|あ");
    EXPECT_EQ(F(u"%s", u"あ"), F(u"%hs", "\x82\xA0"));
    // The expectations above need code page 932, so the switch has to come after them. Under 1252
    // each byte is a character: E9 80 gives two, "é" and "€".
    Machine().Set("acp", "1252");
    EXPECT_EQ(F(u"%S", "\xE9\x80"), u"é€");
    EXPECT_EQ(F(u"%C", 0xE9), u"é");
}

TEST_F(Format, NarrowConversions) {
    const WCHAR kLoneSurrogate[] = {0x4E00, 0xD800, 0};
    struct Case {
        std::string got;
        std::string expected;
    } cases[] = {
        {FA("%d/%s", 7, "x"), "7/x"},
        {FA("%S", u"あい"), "\x82\xA0\x82\xA2"},
        {FA("%ls|%hs", u"w", "n"), "w|n"},
        {FA("%c%C", 'a', u'あ'), "a\x82\xA0"},
        {FA("%S", kLoneSurrogate), "\x88\xEA?"},
        {FA("%-4s|", "ab"), "ab  |"},
        {FA("%.3S", u"abcdef"), "abc"},
        {FA("%.1S", u"あい"), ""}, // one byte cannot hold half of a double-byte character
        {FA("%08lX", 0xABCDu), "0000ABCD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(c.got), Hex(c.expected)) << c.expected;
}

TEST_F(Format, OutputStopsAt1023Characters) {
    std::u16string longText(1500, u'x');
    WCHAR buf[1100];
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(wsprintfW(buf, u"%s", longText.c_str()), 1023);
    EXPECT_EQ(std::u16string(buf), longText.substr(0, 1023));
    // The text fills indexes 0 to 1022 and the NUL sits at 1023, so index 1024 is the first unit
    // that must keep its marker.
    EXPECT_EQ(buf[1024], u'#');

    // Cut in the middle of a later conversion.
    std::fill(std::begin(buf), std::end(buf), u'#');
    // 1010 letters, a hyphen, eight digits and another hyphen make 1020 characters, which leaves
    // room for three of the four letters of "tail".
    std::u16string first(1010, u'a');
    EXPECT_EQ(wsprintfW(buf, u"%s-%08d-%s", first.c_str(), 7, u"tail"), 1023);
    EXPECT_EQ(std::u16string(buf), first + u"-00000007-tai");
    EXPECT_EQ(buf[1023], 0);

    std::string narrow(1500, 'y');
    CHAR a[1100];
    EXPECT_EQ(wsprintfA(a, "%s", narrow.c_str()), 1023);
    EXPECT_EQ(std::string(a), narrow.substr(0, 1023));

    // A double-byte character that does not fit is left out whole.
    std::string lead(1022, 'z');
    EXPECT_EQ(wsprintfA(a, "%s%S", lead.c_str(), u"あ"), 1022);
    EXPECT_EQ(std::string(a), lead);
    // Exactly 1,023 characters are not cut.
    std::u16string exact(1023, u'e');
    EXPECT_EQ(wsprintfW(buf, u"%s", exact.c_str()), 1023);
}

TEST_F(Format, WvsprintfTakesAnArgumentList) {
    // wvsprintfW takes a va_list, so a variadic lambda is needed to make one. The result is kept
    // in n so that va_end runs before the return.
    auto call = [](LPWSTR out, LPCWSTR fmt, ...) {
        va_list ap;
        va_start(ap, fmt);
        int n = wvsprintfW(out, fmt, ap);
        va_end(ap);
        return n;
    };
    WCHAR buf[64];
    EXPECT_EQ(call(buf, u"%s=%d", u"Form", 3), 6);
    EXPECT_EQ(std::u16string(buf), u"Form=3");
}

} // namespace
