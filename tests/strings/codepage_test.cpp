// Code pages: MultiByteToWideChar / WideCharToMultiByte against Python's codecs, and Windows' rules for
// lengths, buffers, default characters and lead bytes.
#include <testkit/fixture.hpp>

#include <windows.h>

#include <cstring>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "reference.hpp"

using strings_test::Hex;
using strings_test::RunPython;
using testkit::MachineTest;
using testkit::U8;
using testkit::W;

namespace {

// These tests drive the Windows code page calls through two helpers: one turns UTF-16 into bytes
// and the other turns bytes into UTF-16, each asking for the size first and then converting.
// Expected values are either literals or the output of a small Python program, read back row by
// row from a string stream. The tests that read Python rows in a while loop also check the row
// count, because an empty output would otherwise pass without comparing anything. Machine settings
// such as the ANSI code page are set inside a test before the calls that depend on them.
class CodePage : public MachineTest {};

// Converts with an explicit length, so no terminating NUL is counted or written. Empty text yields
// "<fail>", because a zero length is an error for the API. The flag pointer goes to both calls and
// must be null for UTF-8, which rejects it.
std::string Narrow(UINT cp, std::u16string_view text, BOOL* usedDefault) {
    int n = WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                usedDefault);
    if (n <= 0)
        return "<fail>";
    std::string out(static_cast<size_t>(n), '\0');
    // The second call must write exactly the size the first one announced.
    EXPECT_EQ(WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                                  usedDefault),
              n);
    return out;
}

// The flags reach both the size query and the conversion, so input that MB_ERR_INVALID_CHARS
// rejects already fails at the query and gives "<fail>".
std::u16string Wide(UINT cp, const std::string& bytes, DWORD flags = 0) {
    int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0)
        return u"<fail>";
    std::u16string out(static_cast<size_t>(n), u'\0');
    EXPECT_EQ(MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n), n);
    return out;
}

// Takes ints so that values above 0x7F can be listed without a narrowing error, and builds the
// string by appending, so a zero byte would not end it.
std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b)
        s += static_cast<char>(c);
    return s;
}

TEST_F(CodePage, TextsAgreeWithPythonCodecsAndRoundTrip) {
    const std::vector<std::string> texts = {"ASCII text 0123 ~\\", "ひらがな", "カタカナ", "漢字表示",
                                            "ＭＳ ゴシック",       "€",        "é",        "Ä ß ÿ œ"};
    // The texts travel as hex digits, which keeps quotes, backslashes and non-ASCII characters out
    // of the Python source.
    std::string program = "texts=[";
    for (const auto& t : texts)
        program += "bytes.fromhex('" + Hex(t) + "').decode(),";
    // With errors='replace' Python writes '?' for what it cannot encode, the same byte as the
    // default character here. The ok column comes from a strict encode: "€" gives 80 and 1 for
    // page 1252, but 3f and 0 for page 932.
    program += "]\n"
               "for cp,codec in ((932,'cp932'),(1252,'cp1252'),(65001,'utf-8')):\n"
               "  for i,t in enumerate(texts):\n"
               "    try:\n"
               "      t.encode(codec); ok=1\n"
               "    except UnicodeError: ok=0\n"
               "    print(cp,i,t.encode(codec,errors='replace').hex(),ok)\n";
    std::istringstream lines(RunPython(program));
    int cp, index, ok, rows = 0;
    std::string hex;
    while (lines >> cp >> index >> hex >> ok) {
        ++rows;
        SCOPED_TRACE(std::to_string(cp) + " " + texts[static_cast<size_t>(index)]);
        std::u16string text = W(texts[static_cast<size_t>(index)]);
        // Starts as TRUE so that a FALSE result has to come from the call.
        BOOL used = TRUE;
        std::string bytes = Narrow(static_cast<UINT>(cp), text, cp == CP_UTF8 ? nullptr : &used);
        EXPECT_EQ(Hex(bytes), hex);
        if (cp != CP_UTF8) {
            EXPECT_EQ(used, ok ? FALSE : TRUE);
        }
        // Only lossless rows can return to the original; a '?' no longer tells which character it
        // replaced.
        if (ok) {
            EXPECT_EQ(U8(Wide(static_cast<UINT>(cp), bytes)), texts[static_cast<size_t>(index)]);
        }
    }
    EXPECT_EQ(rows, 3 * static_cast<int>(texts.size()));
}

// Every character of code page 932, both ways, against Python's cp932 codec.
TEST_F(CodePage, Cp932TableAgreesWithPython) {
    // Yields all single bytes, then each lead byte with each possible trail byte. A sequence that
    // fails to decode, or decodes to something other than one character (the TypeError from ord),
    // is printed as "-".
    const std::string program =
        "def ranges():\n"
        "  for b in range(256): yield bytes([b])\n"
        "  for l in list(range(0x81,0xA0))+list(range(0xE0,0xFD)):\n"
        "    for t in list(range(0x40,0x7F))+list(range(0x80,0xFD)): yield bytes([l,t])\n"
        "for b in ranges():\n"
        "  try: print(b.hex(), '%x' % ord(b.decode('cp932')))\n"
        "  except (UnicodeError, TypeError): print(b.hex(), '-')\n";
    std::istringstream lines(RunPython(program));
    std::string hex, wc;
    std::map<char16_t, std::vector<std::string>> encodings;
    int rows = 0, mismatches = 0;
    while (lines >> hex >> wc) {
        ++rows;
        std::string bytes;
        // Two hex digits make one byte: "82a0" becomes 0x82, 0xA0.
        for (size_t i = 0; i < hex.size(); i += 2)
            bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        bool lead = bytes.size() == 1 && IsDBCSLeadByteEx(932, static_cast<BYTE>(bytes[0]));
        if (lead)
            continue; // a lone lead byte is not a character
        // Room for four units lets a wrong result of two characters show up as n == 2 instead of a
        // buffer error.
        WCHAR out[4] = {};
        // Cleared for each row, since an error left by an earlier row could otherwise satisfy the
        // check below.
        SetLastError(0);
        int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                    out, 4);
        if (wc == "-") {
            if (n != 0 || GetLastError() != ERROR_NO_UNICODE_TRANSLATION) {
                ADD_FAILURE() << hex << " should not decode";
                ++mismatches;
            }
        } else {
            char16_t expected = static_cast<char16_t>(std::stoi(wc, nullptr, 16));
            if (n != 1 || out[0] != expected) {
                ADD_FAILURE() << hex << " decodes to " << std::hex << static_cast<int>(out[0]) << " not "
                              << wc;
                ++mismatches;
            }
            // Collects the reverse mapping from Python's answers, not from the result under test,
            // so the second half has an independent reference.
            encodings[expected].push_back(bytes);
        }
        // Ends the test at the twentieth mismatch, so a wholly wrong table does not print
        // thousands of failures.
        ASSERT_LT(mismatches, 20);
    }
    // 31 + 29 = 60 lead bytes times 63 + 125 = 188 trail bytes, plus the 256 single bytes, makes
    // 11536 rows. Skipped lone lead bytes are counted too.
    ASSERT_EQ(rows, 256 + 60 * 188);
    // Back: a character with one encoding gives it; one with several gives one that decodes back to it.
    for (const auto& [c, list] : encodings) {
        BOOL used = TRUE;
        std::string bytes = Narrow(932, std::u16string(1, c), &used);
        ASSERT_FALSE(used) << std::hex << static_cast<int>(c);
        if (list.size() == 1) {
            ASSERT_EQ(Hex(bytes), Hex(list[0])) << std::hex << static_cast<int>(c);
        } else {
            ASSERT_EQ(Wide(932, bytes), std::u16string(1, c)) << std::hex << static_cast<int>(c);
        }
    }
    // Where the vendor rows repeat a character, Windows writes the IBM extension row (and the JIS row
    // for the symbols of row 2).
    const std::pair<char16_t, std::string> preferred[] = {
        {0x2170, Bytes({0xFA, 0x40})}, {0x7E8A, Bytes({0xFA, 0x5C})}, {0x2252, Bytes({0x81, 0xE0})},
        {0xFFE2, Bytes({0x81, 0xCA})}, {0x2235, Bytes({0x81, 0xE6})}, {0x2160, Bytes({0x87, 0x54})},
    };
    // The round trip above accepts any of the duplicate encodings; this pins the exact one, so
    // U+2252 must give 81e0.
    for (const auto& [c, bytes] : preferred)
        EXPECT_EQ(Hex(Narrow(932, std::u16string(1, c), nullptr)), Hex(bytes))
            << std::hex << static_cast<int>(c);
}

TEST_F(CodePage, Cp1252TableAgreesWithPython) {
    // Unassigned bytes are printed as -1, so each row still holds two numbers for the stream to
    // read.
    std::istringstream lines(RunPython("for b in range(256):\n"
                                       "  try: print(b, ord(bytes([b]).decode('cp1252')))\n"
                                       "  except UnicodeError: print(b, -1)\n"));
    int b, wc, rows = 0;
    while (lines >> b >> wc) {
        ++rows;
        std::string byte(1, static_cast<char>(b));
        // The five unassigned bytes map to the C1 controls of the same value, as in Windows.
        char16_t expected = static_cast<char16_t>(wc < 0 ? b : wc);
        // The explicit length of 1 lets byte 0 be converted like the others. Byte 0x80 gives
        // U+20AC, while the unassigned 0x81 gives U+0081.
        EXPECT_EQ(Wide(1252, byte), std::u16string(1, expected)) << b;
        BOOL used = TRUE;
        EXPECT_EQ(Narrow(1252, std::u16string(1, expected), &used), byte) << b;
        EXPECT_FALSE(used);
    }
    EXPECT_EQ(rows, 256);
}

TEST_F(CodePage, GothicInCp932AndTheBufferRules) {
    const WCHAR text[] = u"ゴシック";
    char out[16];
    // A length of -1 includes the terminating NUL: four characters of two bytes plus one byte make
    // 9. With the explicit length 4 below, the NUL is left out and the size is 8.
    ASSERT_EQ(WideCharToMultiByte(932, 0, text, -1, out, sizeof out, nullptr, nullptr), 9);
    EXPECT_EQ(Hex(std::string(out, 9)), "835383568362834e00");
    EXPECT_EQ(WideCharToMultiByte(932, 0, text, -1, nullptr, 0, nullptr, nullptr), 9);
    EXPECT_EQ(WideCharToMultiByte(932, 0, text, 4, nullptr, 0, nullptr, nullptr), 8);
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(932, 0, text, -1, out, 4, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // A double-byte character is never split: 3 bytes hold one character of "ゴシ", not one and a half.
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(932, 0, text, 2, out, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    WCHAR wide[8];
    EXPECT_EQ(MultiByteToWideChar(932, MB_PRECOMPOSED, "\x83\x53\x83\x56", -1, nullptr, 0), 3);
    ASSERT_EQ(MultiByteToWideChar(932, MB_PRECOMPOSED, "\x83\x53\x83\x56", -1, wide, 8), 3);
    EXPECT_EQ(std::u16string(wide), u"ゴシ");
    SetLastError(0);
    // Two units would hold both characters but not the NUL that the length -1 includes, so the
    // call fails instead of returning unterminated text.
    EXPECT_EQ(MultiByteToWideChar(932, 0, "\x83\x53\x83\x56", -1, wide, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(CodePage, AnsiCodePageDecidesDefaultCharactersAndLeadBytes) {
    const WCHAR a[] = u"\u3042";
    char out[4] = {};
    BOOL used = FALSE;

    // The page is switched twice within this test, and the same CP_ACP call must follow the
    // current setting each time.
    Machine().Set("acp", "1252");
    EXPECT_EQ(GetACP(), 1252u);
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, a, 1, out, 4, nullptr, &used), 1);
    EXPECT_EQ(out[0], '?');
    EXPECT_TRUE(used);
    // A default character given by the caller takes the place of the page's own '?'.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, a, 1, out, 4, "*", &used), 1);
    EXPECT_EQ(out[0], '*');
    EXPECT_FALSE(IsDBCSLeadByte(0x82));
    for (int b = 0; b < 256; ++b)
        ASSERT_FALSE(IsDBCSLeadByte(static_cast<BYTE>(b))) << b;

    Machine().Set("acp", "932");
    EXPECT_EQ(GetACP(), 932u);
    // Set to TRUE again so that the FALSE expected below must be written by the call.
    used = TRUE;
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, a, 1, out, 4, nullptr, &used), 2);
    EXPECT_EQ(Hex(std::string(out, 2)), "82a0");
    EXPECT_FALSE(used);
    EXPECT_TRUE(IsDBCSLeadByte(0x82));
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(IsDBCSLeadByteEx(932, static_cast<BYTE>(b)) != FALSE,
                  (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))
            << b;
}

TEST_F(CodePage, BrokenDoubleByteInput) {
    // A lead byte without a trail byte, or with a byte that cannot follow it, becomes the katakana middle
    // dot (the page's Unicode default) and the following byte is kept.
    EXPECT_EQ(Wide(932, Bytes({'a', 0x82})), u"a\u30FB");
    // A space is outside the trail byte range, so only 0x82 is replaced and the space survives as
    // a second character.
    EXPECT_EQ(Wide(932, Bytes({0x82, ' '})), u"\u30FB ");
    // Here 0x40 is a possible trail byte but the pair has no character, so both bytes together
    // become one dot and no "@" remains.
    EXPECT_EQ(Wide(932, Bytes({0x85, 0x40})), u"\u30FB");
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "a\x82", 2, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST_F(CodePage, Utf8FollowsWindows) {
    // Lone surrogates become U+FFFD.
    const WCHAR lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
    // The view is built from a pointer and ends at the 0 element, so four units are converted: 61,
    // efbfbd, 62, efbfbd.
    EXPECT_EQ(Hex(Narrow(CP_UTF8, lone, nullptr)), "61efbfbd62efbfbd");
    const WCHAR pair[] = {0xD83D, 0xDE00, 0};
    EXPECT_EQ(Hex(Narrow(CP_UTF8, pair, nullptr)), "f09f9880");
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));

    // Default characters are not allowed with UTF-8.
    BOOL used;
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", -1, nullptr, 0, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", -1, nullptr, 0, "?", nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Ill-formed input is replaced as Python's decoder does it (one U+FFFD per maximal ill-formed part).
    const std::vector<std::string> broken = {
        Bytes({0xC0, 0xAF}),       Bytes({0xE0, 0x80, 0xAF}),
        Bytes({0xED, 0xA0, 0x80}), Bytes({0xF4, 0x90, 0x80}),
        Bytes({0xE3, 0x81, 'a'}),  Bytes({0xF0, 0x9F, 0x98}),
        Bytes({0xFF, 'x', 0x80}),  Bytes({'a', 0xE3}),
        Bytes({0xE3, 0x81, 0x82}), Bytes({0xF0, 0x9F, 0x98, 0x80}),
    };
    // The last two entries of the list are well formed, so ordinary decoding goes through the same
    // comparison.
    std::string program = "for h in [";
    for (const auto& b : broken)
        program += "'" + Hex(b) + "',";
    program += "]: print(bytes.fromhex(h).decode('utf-8', errors='replace').encode('utf-16-le').hex())\n";
    std::istringstream lines(RunPython(program));
    for (const auto& b : broken) {
        std::string expected;
        ASSERT_TRUE(lines >> expected);
        std::u16string got = Wide(CP_UTF8, b);
        std::string gotHex;
        // Writes the low byte first to match Python's utf-16-le: C0 AF becomes two U+FFFD, which
        // reads "fdfffdff".
        for (char16_t c : got)
            gotHex += Hex(std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)});
        EXPECT_EQ(gotHex, expected) << Hex(b);
    }
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xC0\xAF", 2, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST_F(CodePage, SymbolCodePage) {
    // Bytes below 0x20 keep their value, and those from 0x20 up move to 0xF000 plus the byte, so
    // 0x41 becomes U+F041.
    EXPECT_EQ(Wide(CP_SYMBOL, Bytes({0x10, 0x20, 0x41, 0xFF})),
              (std::u16string{0x0010, 0xF020, 0xF041, 0xF0FF}));
    // Going back, both U+F041 and U+0041 give 0x41. U+F01F and U+F100 lie just outside the range
    // U+F020 to U+F0FF and get the default character.
    struct Case {
        char16_t in;
        int out; // -1: the default character
    } cases[] = {{0xF041, 0x41}, {0x0041, 0x41}, {0x00E9, 0xE9}, {0x0009, 0x09}, {0xF0FF, 0xFF},
                 {0xF020, 0x20}, {0xF01F, -1},   {0x0100, -1},   {0xF100, -1}};
    for (const auto& c : cases) {
        BOOL used = TRUE;
        std::string s = Narrow(CP_SYMBOL, std::u16string(1, c.in), &used);
        EXPECT_EQ(s, std::string(1, static_cast<char>(c.out < 0 ? '?' : c.out)))
            << std::hex << static_cast<int>(c.in);
        EXPECT_EQ(used, c.out < 0 ? TRUE : FALSE) << std::hex << static_cast<int>(c.in);
    }
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_SYMBOL, MB_PRECOMPOSED, "a", 1, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST_F(CodePage, BadArguments) {
    WCHAR w[4];
    char c[4];
    // Clears the last error before each call, so the code compared afterwards was set by that
    // call; the label identifies the case in a failure message.
    auto check = [](const char* what, auto call, DWORD error) {
        SetLastError(0);
        EXPECT_EQ(call(), 0) << what;
        EXPECT_EQ(GetLastError(), error) << what;
    };
    check(
        "unknown page", [&] { return MultiByteToWideChar(12345, 0, "a", 1, w, 4); }, ERROR_INVALID_PARAMETER);
    check(
        "unknown page back", [&] { return WideCharToMultiByte(12345, 0, u"a", 1, c, 4, nullptr, nullptr); },
        ERROR_INVALID_PARAMETER);
    check(
        "empty input", [&] { return MultiByteToWideChar(932, 0, "a", 0, w, 4); }, ERROR_INVALID_PARAMETER);
    check(
        "null input", [&] { return MultiByteToWideChar(932, 0, nullptr, 1, w, 4); }, ERROR_INVALID_PARAMETER);
    check(
        "negative size", [&] { return MultiByteToWideChar(932, 0, "a", 1, w, -1); }, ERROR_INVALID_PARAMETER);
    // A null output is an error only with a nonzero size; with size 0 it is the size query the
    // helpers rely on.
    check(
        "null output", [&] { return WideCharToMultiByte(932, 0, u"a", 1, nullptr, 4, nullptr, nullptr); },
        ERROR_INVALID_PARAMETER);
    check(
        "utf-8 flags", [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, w, 4); },
        ERROR_INVALID_FLAGS);
    check(
        "unknown flag", [&] { return WideCharToMultiByte(932, 0x8000, u"a", 1, c, 4, nullptr, nullptr); },
        ERROR_INVALID_FLAGS);
    EXPECT_FALSE(IsValidCodePage(12345));
    EXPECT_FALSE(IsDBCSLeadByteEx(12345, 0x82));
}

TEST_F(CodePage, CodePageInformation) {
    CPINFO info;
    ASSERT_TRUE(GetCPInfo(932, &info));
    EXPECT_EQ(info.MaxCharSize, 2u);
    EXPECT_EQ(info.DefaultChar[0], '?');
    // Lead bytes are stored as pairs of first and last value. The remaining elements are zero, so
    // comparing the whole array also checks that the list ends after two ranges.
    const BYTE leads[MAX_LEADBYTES] = {0x81, 0x9F, 0xE0, 0xFC};
    EXPECT_EQ(std::memcmp(info.LeadByte, leads, MAX_LEADBYTES), 0);
    ASSERT_TRUE(GetCPInfo(1252, &info));
    EXPECT_EQ(info.MaxCharSize, 1u);
    // The structure still held the ranges of page 932, so the zero shows that the call overwrote
    // them.
    EXPECT_EQ(info.LeadByte[0], 0);
    ASSERT_TRUE(GetCPInfo(CP_UTF8, &info));
    EXPECT_EQ(info.MaxCharSize, 4u);
    EXPECT_FALSE(GetCPInfo(12345, &info));
    for (UINT cp : {437u, 850u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 65001u, 42u})
        EXPECT_TRUE(IsValidCodePage(cp)) << cp;
    Machine().Set("oemcp", "437");
    EXPECT_EQ(GetOEMCP(), 437u);
    EXPECT_EQ(Hex(Narrow(CP_OEMCP, u"\u2592", nullptr)), "b1");
}

TEST_F(CodePage, FirstUseFromManyThreads) {
    // The tables of a page are built on first use; threads racing for that must all see them complete.
    std::vector<std::thread> threads;
    // Sized before the threads start and never resized, so each thread writes its own element
    // without a lock. The index is captured by value because the loop variable moves on.
    std::vector<std::string> results(8);
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = Narrow(936, u"中文字", nullptr); });
    // The results may be read only after all threads are joined.
    for (auto& t : threads)
        t.join();
    std::string expected = RunPython("print('中文字'.encode('cp936').hex())");
    // Drops the line break that print adds, which would otherwise make each comparison fail.
    expected.erase(expected.find_last_not_of('\n') + 1);
    for (const auto& r : results)
        EXPECT_EQ(Hex(r), expected);
}

} // namespace
