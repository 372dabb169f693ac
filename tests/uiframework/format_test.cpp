// The formatter of data texts: only the expected conversions are filled, each by an argument of its kind.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include <windows.h>

#include "framework/uiformat.h"

namespace {

// N and T build one argument of each kind and leave the member of the other kind at 0 or null.
UIFMTARG N(INT v) {
    return {UIFMT_NUMBER, v, nullptr};
}
UIFMTARG T(LPCWSTR s) {
    return {UIFMT_TEXT, 0, s};
}

TEST(UiFormatText, FillsOnlyTheExpectedConversionsAndWritesTheRestLiterally) {
    // A conversion that does not match the next argument's kind is copied as it stands and uses up
    // no argument: "%s and %d" with 7 and 8 gives "%s and 7". Widths of up to two digits are
    // filled, while "%123d" stays literal, and a null text is written as nothing.
    struct Case {
        const char16_t* format;
        std::vector<UIFMTARG> args;
        const char16_t* expected;
    } cases[] = {
        {u"%d to %d %%", {N(25), N(400)}, u"25 to 400 %"},
        {u"%d.%02d to %d.%02d inch", {N(1), N(5), N(11), N(69)}, u"1.05 to 11.69 inch"},
        {u"%s", {N(5), N(6)}, u"%s"},
        {u"%s and %d", {N(7), N(8)}, u"%s and 7"},
        {u"%d%d%d", {N(1), N(2)}, u"12%d"},
        {u"%d", {}, u"%d"},
        {u"%x %n %p %ls %5s %-d %", {N(1)}, u"%x %n %p %ls %5s %-d %"},
        {u"100%", {}, u"100%"},
        {u"%s/%s", {T(u"a"), T(nullptr)}, u"a/"},
        {u"%s%s", {T(u"%d%s"), T(u"x")}, u"%d%sx"},
        {u"%d then %s", {T(u"t"), N(3)}, u"%d then t"},
        {u"[%d]", {N(INT_MIN)}, u"[-2147483648]"},
        {u"%05d|%3d|%2d", {N(-42), N(5), N(12345)}, u"-0042|  5|12345"},
        {u"%123d", {N(9)}, u"%123d"},
        {u"%%d", {N(9)}, u"%d"},
        {u"", {N(1)}, u""},
    };
    for (const Case& c : cases) {
        WCHAR out[64];
        for (WCHAR& ch : out)
            ch = u'#';
        INT n = UiFormatText(out, 64, c.format, c.args.data(), static_cast<INT>(c.args.size()));
        std::string name(c.format, c.format + std::char_traits<char16_t>::length(c.format));
        EXPECT_EQ(std::u16string(out), c.expected) << name;
        // The result is the number of characters written, without the NUL.
        EXPECT_EQ(n, static_cast<INT>(std::char_traits<char16_t>::length(c.expected))) << name;
    }
}

TEST(UiFormatText, IsCutToItsBufferAndAlwaysTerminated) {
    WCHAR out[8];
    for (WCHAR& ch : out)
        ch = u'#';
    // Size 5 leaves four characters beside the NUL, so "<abcdefgh>" is cut to "<abc" and 4 is
    // returned, not the full length.
    EXPECT_EQ(UiFormatTwoTexts(out, 5, u"<%s>", u"abcdefgh", nullptr), 4);
    EXPECT_EQ(std::u16string(out), u"<abc");
    EXPECT_EQ(out[5], u'#');
    EXPECT_EQ(UiFormatTwoNumbers(out, 4, u"%d", -123456, 0), 3);
    EXPECT_EQ(std::u16string(out), u"-12");
    EXPECT_EQ(UiFormatTwoNumbers(out, 1, u"%d", 5, 0), 0);
    EXPECT_EQ(out[0], 0);
    out[0] = u'#';
    // A size of 0 leaves the buffer alone, whereas a null format below still ends it with a NUL.
    EXPECT_EQ(UiFormatTwoNumbers(out, 0, u"%d", 5, 0), 0);
    EXPECT_EQ(out[0], u'#');
    EXPECT_EQ(UiFormatText(out, 8, nullptr, nullptr, 0), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(UiFormatText(nullptr, 8, u"x", nullptr, 0), 0);
    // A null argument array counts as having no arguments, whatever count comes with it, so all
    // five characters stay literal.
    EXPECT_EQ(UiFormatText(out, 8, u"%d-%s", nullptr, 2), 5);
    EXPECT_EQ(std::u16string(out), u"%d-%s");
    EXPECT_EQ(UiFormatTwoNumbers(out, 8, u"%d/%d", 3, -4), 4);
    EXPECT_EQ(std::u16string(out), u"3/-4");
}

} // namespace
