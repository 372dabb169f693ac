// Engine memory, font modules and computed glyph sets.
#include <cstring>
#include <string>
#include <vector>

#include <testkit/fixture.hpp>
#include <winddi.h>
#include <winplat/engine.hpp>
#include <winplat/heldmemory.hpp>
#include <winplat/hooks.hpp>

namespace {

using winplat::engine::BlockTag;
using winplat::engine::LiveBlockCount;

// Exercises three parts of the engine: tagged memory blocks, resource lookup in a loaded module,
// and glyph sets computed from a code page. The parts meet in the live block count, because a
// glyph set is itself an engine block that the caller releases with EngFreeMem. Tests that watch
// this count read it before allocating and expect the same number after the release, so a leaked
// block shows as a difference. The last error, the allocation failure hook and the machine's ANSI
// code page are state outside the objects, so tests set them just before the calls that depend on
// them.
class EngineMemory : public testkit::MachineTest {};

TEST_F(EngineMemory, ZeroedBlocksCarryTheirTagAndAreFreed) {
    const size_t before = LiveBlockCount();
    auto* block = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, 4096, 0x31415926));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(LiveBlockCount(), before + 1);
    EXPECT_EQ(BlockTag(block), 0x31415926u);
    // The user memory check below reuses the first 100 bytes of this buffer, so it must stay at
    // least that long.
    std::vector<BYTE> zero(4096, 0);
    EXPECT_EQ(std::memcmp(block, zero.data(), zero.size()), 0);
    EngFreeMem(block);
    EXPECT_EQ(LiveBlockCount(), before);
    // The tag is asked for after the release, so BlockTag has to answer 0 for an address that is
    // no longer a live block.
    EXPECT_EQ(BlockTag(block), 0u);

    auto* user = static_cast<BYTE*>(EngAllocUserMem(100, 7));
    ASSERT_NE(user, nullptr);
    // No zeroing flag was passed here, yet user memory is expected to arrive zeroed.
    EXPECT_EQ(std::memcmp(user, zero.data(), 100), 0);
    EngFreeMem(user); // the wrong release function: refused, the block stays
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(LiveBlockCount(), before + 1);
    EngFreeUserMem(user);
    EXPECT_EQ(LiveBlockCount(), before);
}

// An engine block is held, so the memory query answers for it without the kernel, from its allocation to
// its release and not a moment longer.
TEST_F(EngineMemory, BlocksAreHeldForTheMemoryQueryUntilFreed) {
    const size_t before = winplat::HeldMemoryCount();
    auto* block = static_cast<BYTE*>(EngAllocMem(0, 300, 9));
    auto* user = static_cast<BYTE*>(EngAllocUserMem(40, 9));
    ASSERT_NE(block, nullptr);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(winplat::HeldMemoryCount(), before + 2);
    uintptr_t start = 0, end = 0;
    ASSERT_TRUE(winplat::HeldMemoryAt(reinterpret_cast<uintptr_t>(block + 299), start, end));
    EXPECT_EQ(start, reinterpret_cast<uintptr_t>(block));
    EXPECT_EQ(end, reinterpret_cast<uintptr_t>(block + 300));
    EXPECT_FALSE(IsBadWritePtr(block, 300));
    EngFreeMem(user); // refused: the block stays held
    EXPECT_TRUE(winplat::HeldMemoryAt(reinterpret_cast<uintptr_t>(user), start, end));
    EngFreeUserMem(user);
    EngFreeMem(block);
    EXPECT_EQ(winplat::HeldMemoryCount(), before);
    EXPECT_FALSE(winplat::HeldMemoryAt(reinterpret_cast<uintptr_t>(block), start, end));
}

TEST_F(EngineMemory, ForeignPointersAndInjectedFailures) {
    int local = 5;
    SetLastError(0);
    EngFreeMem(&local);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(local, 5);
    // A null pointer is accepted; the test asks for nothing beyond the call returning.
    EngFreeMem(nullptr);

    // The hook receives the name of the allocating function and returns true to make that call
    // fail. Matching on the name leaves allocations made under other names alone.
    winplat::SetAllocationFailureHook(
        [](const char* api, size_t) { return std::strcmp(api, "EngAllocMem") == 0; });
    EXPECT_EQ(EngAllocMem(FL_ZERO_MEMORY, 16, 1), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    // An empty hook ends the injection. Without this the next EngAllocMem would fail as well.
    winplat::SetAllocationFailureHook({});
    void* block = EngAllocMem(0, 16, 1);
    EXPECT_NE(block, nullptr);
    EngFreeMem(block);
}

class EngineModule : public testkit::MachineTest {
protected:
    static std::u16string Path() { return testkit::WinPath(testkit::TestLibDir() + "/WDRX7T_W.DLL"); }
};

TEST_F(EngineModule, FindsResourcesByIntegerIdAndType) {
    std::u16string path = Path();
    // The path is held in a non-const string because EngLoadModule takes a pointer to mutable
    // characters.
    HANDLE module = EngLoadModule(path.data());
    ASSERT_NE(module, nullptr);

    struct Case {
        int id, type;
        std::vector<BYTE> bytes; // empty: absent
        DWORD error;
    };
    // The error tells which half of the key was missing: type 259 exists but has no id 9, so the
    // name is reported, while nothing has type 260, so the type is reported. Id 0 is refused as an
    // argument.
    const Case cases[] = {
        {4, 259, {0x0B, 0x0A}, 0},
        {3, 258, {0x02, 0x01, 0x04, 0x03}, 0},
        {9, 259, {}, ERROR_RESOURCE_NAME_NOT_FOUND},
        {1, 260, {}, ERROR_RESOURCE_TYPE_NOT_FOUND}, // the named "GLYPHSET" type is not type 260
        {0, 259, {}, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << "/" << c.type);
        // A nonzero start value shows that a failed lookup writes 0 to the size instead of leaving
        // it untouched.
        ULONG size = 12345;
        SetLastError(0);
        auto* data = static_cast<const BYTE*>(EngFindResource(module, c.id, c.type, &size));
        if (c.bytes.empty()) {
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(size, 0u);
            EXPECT_EQ(GetLastError(), c.error);
        } else {
            ASSERT_NE(data, nullptr);
            ASSERT_EQ(size, c.bytes.size());
            EXPECT_EQ(std::vector<BYTE>(data, data + size), c.bytes);
        }
    }
    EngFreeModule(module);
    ULONG size = 1;
    // Id 4 of type 259 was found above, so this failure comes from the released handle alone. The
    // size is still reset to 0.
    EXPECT_EQ(EngFindResource(module, 4, 259, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(EngineModule, MissingFileFails) {
    std::u16string missing = testkit::W("C:\\Windows\\System32\\spool\\drivers\\x64\\3\\NOFONT.DLL");
    EXPECT_EQ(EngLoadModule(missing.data()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// The glyph handle of a character in a glyph set, or HGLYPH_INVALID.
HGLYPH HandleOf(const FD_GLYPHSET* set, WCHAR wc) {
    // Each run covers wcLow up to but excluding wcLow + cGlyphs, and phg is indexed by the offset
    // in the run: with wcLow '0' and 10 glyphs, '9' reads phg[9]. The sum is computed as int, so a
    // run that ends at U+FFFF does not wrap.
    for (ULONG r = 0; r < set->cRuns; ++r) {
        const WCRUN& run = set->awcrun[r];
        if (wc >= run.wcLow && wc < run.wcLow + run.cGlyphs) {
            return run.phg[wc - run.wcLow];
        }
    }
    return HGLYPH_INVALID;
}

class EngineGlyphSet : public testkit::MachineTest {};

TEST_F(EngineGlyphSet, CodePageRangesBecomeRuns) {
    struct Case {
        int codePage;
        WCHAR wc;
        HGLYPH expected;
    };
    // A handle is the character's single-byte code in the code page, as with U+20AC at 0x80 in
    // 1252. The rows with code page 0 expect the machine to start with 932 as its ANSI code page.
    const Case cases[] = {
        {1252, u'A', 0x41},
        {1252, u'\u20AC', 0x80},
        {1252, u'\u00E9', 0xE9},
        {1252, u'\u30A2', HGLYPH_INVALID},
        {0, u'A', 0x41},
        {0, u'\uFF71', 0xB1},
        {0, u'\u0081', HGLYPH_INVALID}, // 932: 0x81 leads
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.codePage << " U+" << std::hex << static_cast<int>(c.wc));
        const size_t before = LiveBlockCount();
        FD_GLYPHSET* set = EngComputeGlyphSet(c.codePage, 0, 256);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(HandleOf(set, c.wc), c.expected);
        EXPECT_EQ(set->flAccel, static_cast<FLONG>(GS_8BIT_HANDLES));
        // Runs ascend without overlap; the handles follow the runs inside the one block.
        ULONG glyphs = 0;
        const auto* base = reinterpret_cast<const BYTE*>(set);
        // The offset of awcrun is used instead of sizeof(FD_GLYPHSET), because the structure
        // already contains one WCRUN and that run would be counted twice.
        const auto* handles = base + offsetof(FD_GLYPHSET, awcrun) + set->cRuns * sizeof(WCRUN);
        for (ULONG r = 0; r < set->cRuns; ++r) {
            if (r > 0) {
                // The comparison is strict, so two runs that merely touch fail too: neighbouring
                // characters have to share one run.
                EXPECT_GT(set->awcrun[r].wcLow, set->awcrun[r - 1].wcLow + set->awcrun[r - 1].cGlyphs);
            }
            // The running total of earlier glyphs locates each run's first handle, so the handle
            // array has no gaps between runs.
            EXPECT_EQ(reinterpret_cast<const BYTE*>(set->awcrun[r].phg), handles + glyphs * sizeof(HGLYPH));
            glyphs += set->awcrun[r].cGlyphs;
        }
        EXPECT_EQ(glyphs, set->cGlyphsSupported);
        EXPECT_EQ(set->cjThis,
                  offsetof(FD_GLYPHSET, awcrun) + set->cRuns * sizeof(WCRUN) + glyphs * sizeof(HGLYPH));
        EngFreeMem(set);
        EXPECT_EQ(LiveBlockCount(), before);
    }
}

TEST_F(EngineGlyphSet, RangeLimits) {
    FD_GLYPHSET* digits = EngComputeGlyphSet(1252, 0x30, 10);
    ASSERT_NE(digits, nullptr);
    ASSERT_EQ(digits->cRuns, 1u);
    EXPECT_EQ(digits->awcrun[0].wcLow, u'0');
    EXPECT_EQ(digits->awcrun[0].cGlyphs, 10);
    EXPECT_EQ(digits->awcrun[0].phg[9], 0x39u);
    EngFreeMem(digits);
    EXPECT_EQ(EngComputeGlyphSet(1252, 0, 0), nullptr);
    // 200 + 57 is 257, one past the 256 single-byte codes; the range of 0 and 256 used above is
    // the largest that fits.
    EXPECT_EQ(EngComputeGlyphSet(1252, 200, 57), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// The sets of one range are made once per code page: code page 0 follows the machine's ANSI code page from
// one call to the next, and each call's block is the caller's own.
TEST_F(EngineGlyphSet, CodePageZeroFollowsTheMachinesAnsiCodePageFromCallToCall) {
    // Each code page comes up twice with the other in between, so a stored set handed out for the
    // wrong page would be noticed on the way back.
    for (const char* acp : {"932", "1252", "932", "1252"}) {
        SCOPED_TRACE(acp);
        Machine().Set("acp", acp);
        const bool japanese = std::string(acp) == "932";
        FD_GLYPHSET* first = EngComputeGlyphSet(0, 0, 256);
        FD_GLYPHSET* second = EngComputeGlyphSet(0, 0, 256);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(HandleOf(first, u'\u00E9'), japanese ? HGLYPH_INVALID : 0xE9u);
        EXPECT_EQ(HandleOf(first, u'\uFF71'), japanese ? 0xB1u : HGLYPH_INVALID);
        ASSERT_NE(first, second);
        ASSERT_EQ(first->cjThis, second->cjThis);
        ASSERT_EQ(first->cRuns, second->cRuns);
        // The first set is released before the second is read, so the second must not point into
        // the first one's block.
        EngFreeMem(first);
        for (ULONG r = 0; r < second->cRuns; ++r) {
            const WCRUN& run = second->awcrun[r];
            for (USHORT g = 0; g < run.cGlyphs; ++g) {
                WCHAR wc = 0;
                // Converting the handle back as a byte of code page 0 must give the run's
                // character again. MB_ERR_INVALID_CHARS makes an undefined byte fail instead of
                // turning into a substitute character.
                const CHAR code = static_cast<CHAR>(run.phg[g]);
                ASSERT_EQ(MultiByteToWideChar(0, MB_ERR_INVALID_CHARS, &code, 1, &wc, 1), 1);
                EXPECT_EQ(wc, static_cast<WCHAR>(run.wcLow + g));
            }
        }
        EngFreeMem(second);
    }
}

} // namespace
