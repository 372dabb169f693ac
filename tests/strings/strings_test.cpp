// The lstr family, CompareString, LCMapStringW and the USER character helpers.
#include <testkit/fixture.hpp>

#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "reference.hpp"

using strings_test::Hex;
using strings_test::RunPython;
using testkit::MachineTest;
using testkit::U8;

namespace {

// Checks the copying, comparing, mapping and stepping functions for strings, mostly by running a
// table of inputs through a call and its expected result. Two tests take their expectations from
// elsewhere: lstrcmpiA is held against CompareStringA, and the width mapping against rows printed
// by a Python program. The ANSI functions read their bytes in the machine's code page, so tests
// that depend on a particular one set "acp" before the call. Where a failure should leave an error
// code, the last error is cleared first so that an older code cannot satisfy the check.
class Strings : public MachineTest {};

// Writes each unit as four lower-case hex digits, the same form as '%04x' in the Python program,
// so the two can be compared as text: "ｶﾞ" gives "ff76ff9e". Four digits and a NUL fit the buffer
// because a unit has 16 bits.
std::string HexUnits(std::u16string_view s) {
    std::string out;
    char buf[8];
    for (char16_t c : s) {
        std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(c));
        out += buf;
    }
    return out;
}

// The maximum given to lstrcpyn counts the NUL: 4 keeps "abc" of "abcdef", and 1 leaves just the
// NUL. The maximum of 100 is larger than dst, which works because copying stops at the end of the
// source.
TEST_F(Strings, LstrCopiesAreBoundedAndTerminated) {
    EXPECT_EQ(lstrlenW(nullptr), 0);
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_EQ(lstrlenW(u"abc"), 3);

    struct Case {
        int max;
        std::u16string expected;
    } cases[] = {{4, u"abc"}, {1, u""}, {7, u"abcdef"}, {100, u"abcdef"}};
    for (const auto& c : cases) {
        WCHAR dst[16];
        std::fill(std::begin(dst), std::end(dst), u'#');
        EXPECT_EQ(lstrcpynW(dst, u"abcdef", c.max), dst);
        EXPECT_EQ(std::u16string(dst), c.expected) << c.max;
        // The unit after the NUL must still be the marker. For a maximum of 100 that is index 7,
        // which also shows that the rest of the count is not padded.
        EXPECT_EQ(dst[c.expected.size() + 1], u'#') << "wrote past the NUL for " << c.max;

        char a[16];
        std::fill(std::begin(a), std::end(a), '#');
        EXPECT_EQ(lstrcpynA(a, "abcdef", c.max), a);
        EXPECT_EQ(std::string(a), U8(c.expected));
    }
    // With a maximum of 0 there is no room even for a NUL, so the old text stays, yet the
    // destination is still returned.
    WCHAR untouched[4] = {u'x', 0};
    EXPECT_EQ(lstrcpynW(untouched, u"abc", 0), untouched);
    EXPECT_EQ(untouched[0], u'x');

    WCHAR buf[16] = u"ab";
    EXPECT_EQ(lstrcatW(buf, u"cd"), buf);
    // After the append, buf holds "abcd" and its NUL is at index 4. Copying to that place
    // overwrites the NUL and so extends the text.
    EXPECT_EQ(lstrcpyW(buf + 4, u"ef"), buf + 4);
    EXPECT_EQ(std::u16string(buf), u"abcdef");
}

// The table expects exactly -1, 0 or 1, not merely a sign. Case decides only between texts that
// are otherwise equal, which is why "a" against "A" is -1 with lstrcmpW and 0 with lstrcmpiW.
TEST_F(Strings, LstrCompares) {
    EXPECT_EQ(lstrcmpiW(u"MyTab_Left01", u"mytab_left01"), 0);
    EXPECT_NE(lstrcmpW(u"MyTab_Left01", u"mytab_left01"), 0);
    EXPECT_EQ(lstrcmpW(u"MS Gothic", u"MS Gothic"), 0);
    EXPECT_EQ(lstrcmpiA("Option_Key", "OPTION_KEY"), 0);
    EXPECT_NE(lstrcmpA("Option_Key", "OPTION_KEY"), 0);

    struct Case {
        const char16_t* a;
        const char16_t* b;
        int cmp;  // lstrcmpW
        int cmpi; // lstrcmpiW
    } cases[] = {
        {u"a", u"b", -1, -1},
        {u"A", u"b", -1, -1},     // letters first, case second (code-unit order would
                                  // say 'A' < 'b' too)
        {u"B", u"a", 1, 1},       // ... but 'B' (0x42) < 'a' (0x61) in code-unit order
        {u"a", u"A", -1, 0},      // lower case first
        {u"abc", u"ab", 1, 1},    // a longer text after its prefix
        {u"a_", u"aZ", -1, -1},   // symbols before letters
        {u"a1", u"aa", -1, -1},   // digits before letters
        {u"co-op", u"con", 1, 1}, // the hyphen is passed over in the first round
        {u"", u"", 0, 0},
        {u"", u"a", -1, -1},
        {nullptr, u"a", -1, -1},
        {u"a", nullptr, 1, 1},
        {nullptr, nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        // The "(null)" text is for the trace; the calls below get the null pointer itself.
        SCOPED_TRACE(U8(c.a ? c.a : u"(null)") + " / " + U8(c.b ? c.b : u"(null)"));
        EXPECT_EQ(lstrcmpW(c.a, c.b), c.cmp);
        EXPECT_EQ(lstrcmpiW(c.a, c.b), c.cmpi);
        // Swapping the arguments must flip the sign, so each row tests both directions.
        EXPECT_EQ(lstrcmpW(c.b, c.a), -c.cmp);
    }
}

// lstrcmpiA takes ASCII texts its own way; every answer is the one CompareStringA gives the same texts
// with NORM_IGNORECASE: case, the order of symbols, digits and letters, prefixes, the characters word sort
// passes over (hyphen, apostrophe) anywhere, bytes above 0x7F, texts longer than 64 characters.
TEST_F(Strings, LstrcmpiAAgreesWithCompareString) {
    // These two first differ at their 70th character when case is ignored, so a comparison that
    // gave up after 64 characters would call them equal.
    const std::string longA(70, 'k'), longB = std::string(69, 'K') + "l";
    const std::vector<std::string> texts = {
        "",          "a",      "A",    "b",     "B",    "Z",          "_",          "~",
        "9",         "a1",     "aa",   "abc",   "ABD",  "ab",         "abc ",       "a_",
        "aZ",        "co-op",  "coop", "con",   "-",    "--",         "a-",         "a'",
        "it's",      "its",    "Its",  "a\x01", "\x7F", "Option_Key", "OPTION_KEY", "\xE9t\xE9",
        "\xC9T\xC9", "ab\xE9", "ab",   longA,   longB,  longA + "-",
    };
    // Each text meets each other text in both orders, and itself as well.
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            // CompareStringA answers 1, 2 or 3 for less, equal and greater. Taking away
            // CSTR_EQUAL, which is 2, turns that into the -1, 0 or 1 of lstrcmpiA.
            const int expected =
                CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) -
                CSTR_EQUAL;
            EXPECT_EQ(lstrcmpiA(a.c_str(), b.c_str()), expected) << "\"" << a << "\" / \"" << b << "\"";
        }
    }
}

// A length of -1 means that the text runs to its NUL; the row with 3 compares just the first three
// units of "abcdef". By default the hyphen merely breaks ties, so "co-op" comes after "coop". With
// SORT_STRINGSORT it counts as a symbol in its place, and "co-op" comes before "con" because "-"
// sorts before "n".
TEST_F(Strings, CompareStringFlags) {
    struct Case {
        const char16_t* a;
        int cchA;
        const char16_t* b;
        DWORD flags;
        int expected;
    } cases[] = {
        {u"ABC", -1, u"abc", 0, CSTR_GREATER_THAN},
        {u"ABC", -1, u"abc", NORM_IGNORECASE, CSTR_EQUAL},
        {u"ÉCOLE", -1, u"école", NORM_IGNORECASE, CSTR_EQUAL},
        {u"ＡＢＣ", -1, u"ABC", NORM_IGNOREWIDTH, CSTR_EQUAL},
        {u"ＡＢＣ", -1, u"ABC", 0, CSTR_GREATER_THAN},
        {u"ｶﾞｲﾄﾞ", -1, u"ガイド", NORM_IGNOREWIDTH, CSTR_EQUAL},
        {u"ひらがな", -1, u"ヒラガナ", NORM_IGNOREKANATYPE, CSTR_EQUAL},
        {u"ひらがな", -1, u"ヒラガナ", 0, CSTR_LESS_THAN},
        {u"a-b c.", -1, u"abc", NORM_IGNORESYMBOLS, CSTR_EQUAL},
        {u"e\u0301", -1, u"e", NORM_IGNORENONSPACE, CSTR_EQUAL},
        {u"abcdef", 3, u"abc", 0, CSTR_EQUAL},
        {u"co-op", -1, u"coop", 0, CSTR_GREATER_THAN},
        {u"co-op", -1, u"con", SORT_STRINGSORT, CSTR_LESS_THAN}, // the string sort counts the hyphen
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, c.flags, c.a, c.cchA, c.b, -1), c.expected)
            << U8(c.a) << " / " << U8(c.b) << " flags " << std::hex << c.flags;

    SetLastError(0);
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0x40000000, u"a", -1, u"a", -1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    SetLastError(0);
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, nullptr, -1, u"a", -1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // The ANSI form reads its texts in the ANSI code page.
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE,
                             "\x82\xA0"
                             "ABC",
                             -1,
                             "\x82\xA0"
                             "abc",
                             -1),
              CSTR_EQUAL);
    // The lengths are in bytes, so 2 covers one double-byte character: 82 A0 is "あ" and 83 41 is
    // "ア". They differ in kana type alone, which the flag ignores.
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNOREKANATYPE, "\x82\xA0", 2, "\x83\x41", 2),
              CSTR_EQUAL);
}

// The length may change with the width: "ｶﾞ" is two units and becomes the single "ガ", while "ぱ"
// becomes the two units "ﾊﾟ". The expected texts are therefore not as long as the inputs in some
// rows.
TEST_F(Strings, LCMapStringMappings) {
    struct Case {
        DWORD flags;
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {LCMAP_UPPERCASE, u"abc é ÿ ß", u"ABC É Ÿ ß"},    {LCMAP_LOWERCASE, u"ABC É Ÿ", u"abc é ÿ"},
        {LCMAP_FULLWIDTH, u"AB 1~", u"ＡＢ　１～"},       {LCMAP_FULLWIDTH, u"ｶﾞﾊﾟｳﾞｱ", u"ガパヴア"},
        {LCMAP_HALFWIDTH, u"ガギ・ーＡ　", u"ｶﾞｷﾞ･ｰA "},  {LCMAP_HALFWIDTH, u"ひらがな", u"ひらがな"},
        {LCMAP_KATAKANA, u"ひらがなabc", u"ヒラガナabc"}, {LCMAP_HIRAGANA, u"カタカナ", u"かたかな"},
        {LCMAP_KATAKANA | LCMAP_HALFWIDTH, u"ぱ", u"ﾊﾟ"}, {LCMAP_UPPERCASE | LCMAP_FULLWIDTH, u"ab", u"ＡＢ"},
    };
    for (const auto& c : cases) {
        WCHAR out[32];
        int n = LCMapStringW(LOCALE_USER_DEFAULT, c.flags, c.in, -1, out, 32);
        // This has to stop the test, because a count of 0 would make n - 1 a huge length and an
        // index before the buffer.
        ASSERT_GT(n, 0) << U8(c.in);
        // A source length of -1 includes the NUL, and so does the returned count. For "ab" it is
        // 3, and the text is the first two units.
        EXPECT_EQ(std::u16string(out, static_cast<size_t>(n - 1)), c.out) << U8(c.in);
        EXPECT_EQ(out[n - 1], 0);
        // A destination size of 0 asks for the needed size without writing, and it must match the
        // count of the real call.
        EXPECT_EQ(LCMapStringW(LOCALE_USER_DEFAULT, c.flags, c.in, -1, nullptr, 0), n) << U8(c.in);
    }
    WCHAR small[2];
    SetLastError(0);
    // With an explicit length of 3 no NUL is added, but three units still do not fit into two.
    EXPECT_EQ(LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_UPPERCASE, u"abc", 3, small, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Pairs that ask for opposite mappings are refused, and so is a call that names no mapping.
    for (DWORD bad : {DWORD(LCMAP_UPPERCASE | LCMAP_LOWERCASE), DWORD(LCMAP_HALFWIDTH | LCMAP_FULLWIDTH),
                      DWORD(LCMAP_HIRAGANA | LCMAP_KATAKANA), DWORD(0)}) {
        SetLastError(0);
        EXPECT_EQ(LCMapStringW(LOCALE_USER_DEFAULT, bad, u"a", 1, small, 2), 0) << bad;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS)) << bad;
    }
    // The same buffer may be source and destination.
    WCHAR inPlace[] = u"mixed Case";
    // The 11 units are the ten characters and the NUL; upper case keeps the length here.
    EXPECT_EQ(LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_UPPERCASE, inPlace, -1, inPlace, 11), 11);
    EXPECT_EQ(std::u16string(inPlace), u"MIXED CASE");
}

// Width mapping of every halfwidth and fullwidth form against Unicode's compatibility decompositions.
TEST_F(Strings, WidthMappingAgreesWithUnicode) {
    // Each row is a kind, a code and the expected units in hex. F rows give the NFKC form, with
    // the combining voiced marks and macron replaced by their spacing forms. For H rows the
    // program composes each halfwidth katakana with no mark or a voiced mark, keeps results of one
    // character, and inverts that table: FF76 FF9E composes to 30AC, so 30AC expects "ff76ff9e".
    // Katakana without such an entry expect themselves.
    const std::string program =
        "import unicodedata as u\n"
        "for c in list(range(0xFF01,0xFF5F))+list(range(0xFF61,0xFFA0))+list(range(0xFFE0,0xFFE7)):\n"
        "  n=u.normalize('NFKC',chr(c))\n"
        "  n={'\\u3099':'\\u309b','\\u309a':'\\u309c',' \\u0304':'\\u00af'}.get(n,n)\n"
        "  print('F', '%04x' % c, ''.join('%04x' % ord(x) for x in n))\n"
        "half={}\n"
        "for h in range(0xFF61,0xFF9E):\n"
        "  for s in ('', '\\uff9e', '\\uff9f'):\n"
        "    n=u.normalize('NFKC',chr(h)+s)\n"
        "    if len(n)==1 and n not in half: half[n]=chr(h)+s\n"
        "for c in range(0x30A1,0x30FD):\n"
        "  print('H', '%04x' % c, ''.join('%04x' % ord(x) for x in half.get(chr(c),chr(c))))\n";
    std::istringstream lines(RunPython(program));
    std::string kind, in, expected;
    int rows = 0;
    while (lines >> kind >> in >> expected) {
        ++rows;
        WCHAR c = static_cast<WCHAR>(std::stoi(in, nullptr, 16));
        WCHAR out[8];
        // Halfwidth forms become fullwidth (LCMAP_FULLWIDTH); fullwidth ones halfwidth (LCMAP_HALFWIDTH).
        DWORD flags =
            kind == "H" ? LCMAP_HALFWIDTH : (c >= 0xFF61 && c <= 0xFF9F ? LCMAP_FULLWIDTH : LCMAP_HALFWIDTH);
        // The length is 1 with no NUL, so all n returned units belong to the result.
        int n = LCMapStringW(LOCALE_USER_DEFAULT, flags, &c, 1, out, 8);
        ASSERT_GT(n, 0);
        EXPECT_EQ(HexUnits(std::u16string_view(out, static_cast<size_t>(n))), expected) << kind << " " << in;
    }
    // The terms are the sizes of the program's four ranges: 94, 63 and 7 F rows and 92 H rows. If
    // Python does not run, there are no rows and the loop checks nothing, so this is what makes
    // the test fail.
    EXPECT_EQ(rows, 94 + 63 + 7 + 92);
}

TEST_F(Strings, CharUpperAndLowerW) {
    // A pointer whose value is just a character code asks for that one character to be converted,
    // and the result comes back in the same form.
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(u'a')))),
              static_cast<ULONG_PTR>(u'A'));
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(CharLowerW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(u'Ä')))),
              static_cast<ULONG_PTR>(u'ä'));
    // The conversion is done in place. "ß" stays as it is, so the length does not change, and
    // lowering afterwards does not restore the capital "S" of the original.
    WCHAR text[] = u"Straße émile ωmega ａｂ";
    EXPECT_EQ(CharUpperW(text), text);
    EXPECT_EQ(std::u16string(text), u"STRAßE ÉMILE ΩMEGA ＡＢ");
    EXPECT_EQ(CharLowerW(text), text);
    EXPECT_EQ(std::u16string(text), u"straße émile ωmega ａｂ");
    WCHAR part[] = u"abcdef";
    // The Buff forms convert a given number of units and return it. The second call works on the
    // "ABCdef" left by the first, so the "C" stays a capital.
    EXPECT_EQ(CharUpperBuffW(part, 3), 3u);
    EXPECT_EQ(std::u16string(part), u"ABCdef");
    EXPECT_EQ(CharLowerBuffW(part, 2), 2u);
    EXPECT_EQ(std::u16string(part), u"abCdef");
}

TEST_F(Strings, AnsiCaseLeavesDoubleByteCharactersAlone) {
    // 0x83 0x61 is a katakana in code page 932; its trail byte 0x61 is not an 'a'.
    char text[] = "ab\x83\x61z\xE9";
    // The final 0xE9 is a lead byte in this page with no trail byte after it, and it must be left
    // unchanged.
    Machine().Set("acp", "932");
    EXPECT_EQ(CharUpperA(text), text);
    EXPECT_EQ(Hex(text), Hex("AB\x83\x61Z\xE9"));

    char latin[] = "ab\x83\x61z\xE9\xFF";
    // The same bytes are now single characters, so the 0x61 after 0x83 is an ordinary "a" and
    // becomes 0x41.
    Machine().Set("acp", "1252");
    CharUpperA(latin);
    // Under 1252: ƒ has no capital in the page, é becomes É, ÿ becomes Ÿ (0x9F).
    EXPECT_EQ(Hex(latin), Hex("AB\x83\x41Z\xC9\x9F"));
    CharLowerA(latin);
    EXPECT_EQ(Hex(latin), Hex("ab\x83\x61z\xE9\xFF"));
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(CharUpperA(reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(0xE9)))),
              0xC9u);
}

TEST_F(Strings, CharNextAndPrevA) {
    // In code page 932 this reads as "a", 82 A0, 82 82, 82 61 and "b", starting at 0, 1, 3, 5 and
    // 7, with the NUL at 8. The literal is split because the hex escape would otherwise take in
    // the "ab" that follows.
    const char text[] = "a\x82\xA0\x82\x82\x82"
                        "ab";
    struct Case {
        const char* acp;
        std::vector<int> starts; // character starts, then the NUL
    } cases[] = {{"932", {0, 1, 3, 5, 7, 8}}, {"1252", {0, 1, 2, 3, 4, 5, 6, 7, 8}}};
    for (const auto& c : cases) {
        Machine().Set("acp", c.acp);
        SCOPED_TRACE(c.acp);
        for (size_t i = 0; i + 1 < c.starts.size(); ++i) {
            EXPECT_EQ(CharNextA(text + c.starts[i]), text + c.starts[i + 1]);
            // 0x82 can be a lead or a trail byte, so looking at the byte before is not enough to
            // step back. The start of the text is passed for this reason.
            EXPECT_EQ(CharPrevA(text, text + c.starts[i + 1]), text + c.starts[i]);
        }
        // Stepping stops at both ends: at the NUL going forward and at the start going back.
        EXPECT_EQ(CharNextA(text + c.starts.back()), text + c.starts.back());
        EXPECT_EQ(CharPrevA(text, text), text);
    }
}

TEST_F(Strings, CharNextAndPrevW) {
    // The "e" and its combining accent are stepped over as one character, so the stops are 0, 2, 3
    // and the NUL at 4.
    const WCHAR text[] = u"e\u0301xy";
    EXPECT_EQ(CharNextW(text), text + 2);
    EXPECT_EQ(CharNextW(text + 2), text + 3);
    EXPECT_EQ(CharNextW(text + 4), text + 4);
    EXPECT_EQ(CharPrevW(text, text + 2), text);
    EXPECT_EQ(CharPrevW(text, text + 3), text + 2);
    EXPECT_EQ(CharPrevW(text, text), text);
}

// Letters without case, such as "あ" and "漢", are alphabetic but neither upper nor lower. The
// fullwidth digit is alphanumeric but not alphabetic, like "5".
TEST_F(Strings, CharacterClasses) {
    struct Case {
        WCHAR c;
        bool alpha, alnum, upper, lower;
    } cases[] = {
        {u'a', true, true, false, true},    {u'Z', true, true, true, false},
        {u'5', false, true, false, false},  {u'_', false, false, false, false},
        {u'é', true, true, false, true},    {u'Ω', true, true, true, false},
        {u'あ', true, true, false, false},  {u'漢', true, true, false, false},
        {u'１', false, true, false, false}, {u' ', false, false, false, false},
        {u'Ａ', true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(std::u16string(1, c.c)));
        // The functions promise a nonzero value for yes, not 1, so the result is turned into a
        // bool before comparing.
        EXPECT_EQ(IsCharAlphaW(c.c) != FALSE, c.alpha);
        EXPECT_EQ(IsCharAlphaNumericW(c.c) != FALSE, c.alnum);
        EXPECT_EQ(IsCharUpperW(c.c) != FALSE, c.upper);
        EXPECT_EQ(IsCharLowerW(c.c) != FALSE, c.lower);
    }
}

} // namespace
