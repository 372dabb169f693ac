// The C run-time's functions over 16-bit WCHAR.
#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <climits>
#include <string>

#include <testkit/machine.hpp>

using testkit::U8;

namespace {

// Checks the run-time's path, number, string and formatting functions on 16-bit text, with tables
// where many inputs share one call and direct calls elsewhere. No machine fixture is used, since
// the tests pass in what they need as arguments. Buffers are filled with "#" where it matters
// which units a call writes. errno is cleared before the conversions whose range error is checked,
// because a successful call does not clear it.
TEST(Wcrt, SplitPath) {
    struct Case {
        const char16_t* path;
        const char16_t *drive, *dir, *name, *ext;
    } cases[] = {
        {u"\\\\srv\\share\\f\\a.QFO", u"", u"\\\\srv\\share\\f\\", u"a", u".QFO"},
        {u"C:\\dir\\sub\\name.ext", u"C:", u"\\dir\\sub\\", u"name", u".ext"},
        {u"name", u"", u"", u"name", u""},
        {u"C:name.tar.gz", u"C:", u"", u"name.tar", u".gz"},
        {u"dir.d\\file", u"", u"dir.d\\", u"file", u""},
        {u"a/b/c.txt", u"", u"a/b/", u"c", u".txt"},
        {u"C:\\", u"C:", u"\\", u"", u""},
        {u".profile", u"", u"", u"", u".profile"},
        {u"", u"", u"", u"", u""},
    };
    for (const auto& c : cases) {
        // The drive keeps its colon, the directory its last separator and the extension its dot.
        // Only a dot after the last separator counts, and the last such dot wins: "name.tar.gz"
        // splits into "name.tar" and ".gz", while "dir.d\file" has no extension.
        WCHAR drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
        _wsplitpath(c.path, drive, dir, name, ext);
        SCOPED_TRACE(U8(c.path));
        EXPECT_EQ(std::u16string(drive), c.drive);
        EXPECT_EQ(std::u16string(dir), c.dir);
        EXPECT_EQ(std::u16string(name), c.name);
        EXPECT_EQ(std::u16string(ext), c.ext);
    }
    // Parts may be skipped, and an overlong part is cut to its buffer size.
    WCHAR name[_MAX_FNAME], dir[_MAX_DIR];
    _wsplitpath(u"C:\\x\\file.txt", nullptr, nullptr, name, nullptr);
    EXPECT_EQ(std::u16string(name), u"file");
    // The directory part is 402 characters long with its two backslashes. The result is one short
    // of _MAX_DIR because the NUL takes the last place.
    std::u16string longDir = u"\\" + std::u16string(400, u'd') + u"\\f.txt";
    _wsplitpath(longDir.c_str(), nullptr, dir, nullptr, nullptr);
    EXPECT_EQ(std::u16string(dir).size(), static_cast<size_t>(_MAX_DIR - 1));
}

// A missing colon, backslash or dot is added between the parts, but not doubled when already
// there, so the first two calls build the same path. A null part is left out.
TEST(Wcrt, MakePath) {
    WCHAR path[_MAX_PATH];
    _wmakepath(path, u"C", u"\\dir", u"file", u"txt");
    EXPECT_EQ(std::u16string(path), u"C:\\dir\\file.txt");
    _wmakepath(path, u"C:", u"\\dir\\", u"file", u".txt");
    EXPECT_EQ(std::u16string(path), u"C:\\dir\\file.txt");
    _wmakepath(path, nullptr, u"\\\\srv\\share\\", u"a", nullptr);
    EXPECT_EQ(std::u16string(path), u"\\\\srv\\share\\a");
    // The name alone is longer than _MAX_PATH, so the path is cut to leave room for the NUL.
    std::u16string longName(400, u'n');
    _wmakepath(path, u"C", nullptr, longName.c_str(), u"ext");
    EXPECT_EQ(std::u16string(path).size(), static_cast<size_t>(_MAX_PATH - 1));
}

// Without a digit the end goes back to the very start, even past skipped spaces, as for "  +". In
// "0x" the 0 alone is a number, so one character is consumed. "zz" in base 36 is 35 * 36 + 35 =
// 1295. Values outside 32 bits stop at the nearest limit, and their digits still count as
// consumed.
TEST(Wcrt, IntegerPrefixes) {
    struct Case {
        const char16_t* text;
        int base;
        LONG value;
        size_t end; // characters consumed
        bool range;
    } cases[] = {
        {u"  -42x", 10, -42, 5, false},
        {u"\t7", 10, 7, 2, false},
        {u"", 10, 0, 0, false},
        {u"+5", 10, 5, 2, false},
        {u"x", 10, 0, 0, false},
        {u"  +", 10, 0, 0, false},
        {u"12abc", 10, 12, 2, false},
        {u"0x1A", 16, 26, 4, false},
        {u"0x1A", 0, 26, 4, false},
        {u"017", 0, 15, 3, false},
        {u"0x", 16, 0, 1, false},
        {u"zz", 36, 35 * 36 + 35, 2, false},
        {u"2147483647", 10, INT32_MAX, 10, false},
        {u"2147483648", 10, INT32_MAX, 10, true},
        {u"-2147483648", 10, INT32_MIN, 11, false},
        {u"-99999999999", 10, INT32_MIN, 12, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.text));
        WCHAR* end = nullptr;
        errno = 0;
        EXPECT_EQ(wcstol(c.text, &end, c.base), c.value);
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.end);
        EXPECT_EQ(errno == ERANGE, c.range);
        // _wtoi and _wtol take no base, so they can be held only against the decimal rows.
        if (c.base == 10) {
            EXPECT_EQ(_wtoi(c.text), static_cast<int>(c.value));
            EXPECT_EQ(_wtol(c.text), c.value);
        }
    }
    EXPECT_EQ(wcstoul(u"-1", nullptr, 10), 4294967295u);
    // 4294967296 gives the same value as "-1" above, so errno is what shows the overflow.
    errno = 0;
    EXPECT_EQ(wcstoul(u"4294967296", nullptr, 10), 4294967295u);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(wcstoul(u"ffffffff", nullptr, 16), 0xFFFFFFFFu);
}

TEST(Wcrt, IntegerToText) {
    // Radix 2 can need 32 digits and a NUL. The minus sign belongs to radix 10; in radix 16, -1 is
    // written as its bit pattern.
    WCHAR buf[40];
    struct Case {
        int value;
        int radix;
        const char16_t* text;
    } cases[] = {{0, 10, u"0"},         {-123, 10, u"-123"},   {INT_MIN, 10, u"-2147483648"},
                 {-1, 16, u"ffffffff"}, {255, 2, u"11111111"}, {35, 36, u"z"}};
    for (const auto& c : cases) {
        EXPECT_EQ(_itow(c.value, buf, c.radix), buf);
        EXPECT_EQ(std::u16string(buf), c.text);
    }
    EXPECT_EQ(std::u16string(_ultow(4294967295u, buf, 10)), u"4294967295");
    EXPECT_EQ(std::u16string(_ltow(-7, buf, 10)), u"-7");
}

TEST(Wcrt, StringFunctions) {
    EXPECT_EQ(wcslen(u"abc"), 3u);
    EXPECT_EQ(wcsnlen(u"abc", 2), 2u);
    // wcsncpy pads with NULs and does not terminate a text that fills the count.
    WCHAR buf[8];
    std::fill(std::begin(buf), std::end(buf), u'#');
    // Two letters and three NULs fill the count of 5, so index 5 keeps its marker.
    wcsncpy(buf, u"ab", 5);
    EXPECT_EQ(std::u16string(buf, 6), (std::u16string{u'a', u'b', 0, 0, 0, u'#'}));
    // This writes three letters and no NUL. The 0 expected at index 3 is left over from the
    // padding of the call before, so the two calls must stay in this order.
    wcsncpy(buf, u"abcdef", 3);
    EXPECT_EQ(std::u16string(buf, 4), (std::u16string{u'a', u'b', u'c', 0}));

    // 16-bit units compare unsigned.
    EXPECT_GT(wcscmp(u"\uFF21", u"a"), 0);
    EXPECT_LT(wcscmp(u"ab", u"abc"), 0);
    EXPECT_EQ(wcscmp(u"abc", u"abc"), 0);
    EXPECT_EQ(wcsncmp(u"abcX", u"abcY", 3), 0);
    // Only A-Z fold in the C locale.
    EXPECT_EQ(_wcsicmp(u"PrinterName", u"printername"), 0);
    EXPECT_NE(_wcsicmp(u"É", u"é"), 0);
    EXPECT_LT(_wcsicmp(u"a", u"B"), 0);
    EXPECT_EQ(_wcsnicmp(u"ABCx", u"abcy", 3), 0);

    const WCHAR* s = u"a\\b\\c";
    EXPECT_EQ(wcschr(s, u'\\'), s + 1);
    EXPECT_EQ(wcsrchr(s, u'\\'), s + 3);
    // The terminator is part of the text for this search, so looking for 0 finds the end.
    EXPECT_EQ(wcschr(s, 0), s + 5);
    EXPECT_EQ(wcschr(s, u'z'), nullptr);
    EXPECT_EQ(wcsstr(s, u"b\\c"), s + 2);
    EXPECT_EQ(wcsstr(s, u""), s);
    EXPECT_EQ(wcsstr(s, u"bb"), nullptr);

    WCHAR mixed[] = u"Mixed É";
    EXPECT_EQ(std::u16string(_wcsupr(mixed)), u"MIXED É");
    EXPECT_EQ(std::u16string(_wcslwr(mixed)), u"mixed É");
    WCHAR cat[16] = u"ab";
    // wcscat makes "abcd", then wcsncat adds at most two units of "efgh" and a NUL.
    EXPECT_EQ(std::u16string(wcsncat(wcscat(cat, u"cd"), u"efgh", 2)), u"abcdef");
}

TEST(Wcrt, BoundedFormatting) {
    WCHAR buf[8];
    std::fill(std::begin(buf), std::end(buf), u'#');
    // Five digits and the NUL fill the count of 6 exactly, so nothing is cut.
    EXPECT_EQ(_snwprintf(buf, 6, u"%d", 12345), 5);
    EXPECT_EQ(std::u16string(buf), u"12345");
    // Cut: -1, and the buffer still ends with a NUL inside the count.
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(_snwprintf(buf, 5, u"%d", 12345), -1);
    EXPECT_EQ(std::u16string(buf), u"1234");
    // With a count of 5 the NUL is at index 4, so index 5 must be untouched.
    EXPECT_EQ(buf[5], u'#');
    EXPECT_EQ(swprintf(buf, 8, u"%s/%S", u"a", "b"), 3);
    EXPECT_EQ(std::u16string(buf), u"a/b");
    EXPECT_EQ(_snwprintf(buf, 0, u"x"), -1);

    // No 1,024-character limit here.
    std::u16string big(2000, u'q');
    std::u16string out(4096, u'\0');
    EXPECT_EQ(_snwprintf(out.data(), out.size(), u"%s", big.c_str()), 2000);
    // Going through c_str() drops the unused NULs of the 4,096 units, which would otherwise make
    // the strings differ.
    EXPECT_EQ(std::u16string(out.c_str()), big);

    // The C run-time form has floating point.
    EXPECT_EQ(swprintf(buf, 8, u"%.2f", 3.14159), 4);
    EXPECT_EQ(std::u16string(buf), u"3.14");
    WCHAR wide[32];
    // Each star takes its width from the arguments: 4 for the number 7, then 3 for the
    // left-aligned "x". With the two bars that makes 4 + 1 + 3 + 1 = 9.
    EXPECT_EQ(swprintf(wide, 32, u"%*d|%-*s|", 4, 7, 3, u"x"), 9);
    EXPECT_EQ(std::u16string(wide), u"   7|x  |");
}

} // namespace
