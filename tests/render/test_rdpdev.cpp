// The render context record: tags, the validity check, job ids, the copy-count escapes and the small
// arithmetic helpers.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "render/rdpdev.h"

namespace {

// Frees the record on every way out of a test, including the early return of a failed ASSERT.
struct PdevDeleter {
    void operator()(RDPDEV* p) const { RdFreePdev(p); }
};
using PdevPtr = std::unique_ptr<RDPDEV, PdevDeleter>;

// memcpy reads the value at an offset that need not be aligned for T. The offset is not checked,
// so offset + sizeof(T) has to stay within the copy.
template <typename T> T ReadAt(const std::vector<BYTE>& bytes, size_t offset) {
    T v{};
    memcpy(&v, bytes.data() + offset, sizeof(v));
    return v;
}

TEST(RenderContext, AllocatedRecordIsZeroedAndTagged) {
    PdevPtr pdev(RdAllocPdev());
    ASSERT_NE(pdev, nullptr);
    // What a copy of the record (private escape 0x10001) shows.
    std::vector<BYTE> copy(RDPDEV_SIZE);
    memcpy(copy.data(), pdev.get(), RDPDEV_SIZE);
    EXPECT_EQ(ReadAt<WORD>(copy, 0), 0x8940);
    EXPECT_EQ(ReadAt<WORD>(copy, 2), 0);
    EXPECT_EQ(ReadAt<DWORD>(copy, 4), 36464u);
    EXPECT_EQ(ReadAt<WORD>(copy, 31000), 0x8940);
    EXPECT_EQ(ReadAt<SELFDMODE*>(copy, 9696), &pdev->JobDevmode);
    EXPECT_EQ(RdGetJobDevmode(pdev.get()),
              reinterpret_cast<SELFDMODE*>(reinterpret_cast<BYTE*>(pdev.get()) + 8));
    // Everything else is zero.
    size_t nonZero = 0;
    // The skipped ranges are the ones set on allocation: the first 8 bytes, the guard word at
    // 31000, the devmode pointer at 9696 and 8 bytes at 15488. A field that gets a start value
    // later has to be added here.
    for (size_t i = 0; i < copy.size(); i++) {
        bool tag = i < 8 || (i >= 31000 && i < 31002) || (i >= 9696 && i < 9704) || (i >= 15488 && i < 15496);
        if (!tag && copy[i] != 0) {
            nonZero++;
        }
    }
    EXPECT_EQ(nonZero, 0u);
    EXPECT_TRUE(RdIsValidPdev(pdev.get()));
}

TEST(RenderContext, DamagedRecordsAreRejected) {
    struct Case {
        const char* what;
        size_t offset;
        std::vector<BYTE> bytes;
    };
    // The bytes are written low byte first: 0x41, 0x89 makes the first word 0x8941 instead of
    // 0x8940, and 0x88 at 31001 turns the guard word into 0x8840. Each case damages one field of a
    // fresh record, so no check can hide behind another.
    const Case cases[] = {
        {"first word", 0, {0x41, 0x89}},      {"size field", 4, {0x71, 0x8E, 0x00, 0x00}}, // 36,465
        {"size field zero", 4, {0, 0, 0, 0}}, {"guard word", 31000, {0x00, 0x00}},
        {"guard word byte", 31001, {0x88}},
    };
    for (const Case& c : cases) {
        PdevPtr pdev(RdAllocPdev());
        ASSERT_NE(pdev, nullptr);
        memcpy(reinterpret_cast<BYTE*>(pdev.get()) + c.offset, c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(RdIsValidPdev(pdev.get())) << c.what;
    }
    EXPECT_FALSE(RdIsValidPdev(nullptr));
}

// The document's job id wins whenever it is not 0; the kept one is used otherwise, and 0 comes
// back when neither is set.
TEST(RenderContext, JobIdFallsBackToTheKeptOne) {
    struct Case {
        DWORD docJob, keptJob, expected;
    };
    const Case cases[] = {{17, 0, 17}, {17, 9, 17}, {0, 17, 17}, {0, 0, 0}};
    for (const Case& c : cases) {
        PdevPtr pdev(RdAllocPdev());
        ASSERT_NE(pdev, nullptr);
        pdev->Device.dwJobId = c.docJob;
        pdev->Xl.dwKeptJobId = c.keptJob;
        EXPECT_EQ(RdGetJobId(pdev.get()), c.expected) << c.docJob << "/" << c.keptJob;
        // The UI core's copy finds the spooler job id and the kept one at their offsets.
        std::vector<BYTE> copy(RDPDEV_SIZE);
        memcpy(copy.data(), pdev.get(), RDPDEV_SIZE);
        EXPECT_EQ(ReadAt<DWORD>(copy, 14944), c.docJob);
        EXPECT_EQ(ReadAt<DWORD>(copy, 28408), c.keptJob);
    }
}

TEST(RenderContext, StandardEscapes) {
    // withIn and withOut decide whether a 4-byte buffer or null with size 0 is passed.
    struct Case {
        ULONG esc;
        bool withIn;
        DWORD in;
        bool withOut;
        ULONG result;
        DWORD copiesAfter;
        DWORD out; // 0xFFFFFFFF: untouched
    };
    const Case cases[] = {
        {QUERYESCSUPPORT, false, 0, false, 1, 3, 0xFFFFFFFF},
        {SETCOPYCOUNT, true, 5, true, 1, 5, 5},
        {SETCOPYCOUNT, true, 7, false, 1, 7, 0xFFFFFFFF},
        {SETCOPYCOUNT, false, 0, true, 1, 3, 3}, // reports the current count, keeps it
        {SETCOPYCOUNT, false, 0, false, 1, 3, 0xFFFFFFFF},
        {PASSTHROUGH, true, 5, true, 0, 3, 0xFFFFFFFF},
        {GETTECHNOLOGY, false, 0, true, 0, 3, 0xFFFFFFFF},
        {12345, true, 5, true, 0, 3, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        PdevPtr pdev(RdAllocPdev());
        ASSERT_NE(pdev, nullptr);
        // The count starts at 3, a value no case sets, so an untouched count can be told from one
        // that was written. Likewise out starts at 0xFFFFFFFF.
        RdSetCopyCount(pdev.get(), 3);
        DWORD in = c.in, out = 0xFFFFFFFF;
        ULONG r = RdStandardEscape(pdev.get(), c.esc, c.withIn ? 4 : 0, c.withIn ? &in : nullptr,
                                   c.withOut ? 4 : 0, c.withOut ? &out : nullptr);
        EXPECT_EQ(r, c.result) << c.esc;
        EXPECT_EQ(RdGetCopyCount(pdev.get()), c.copiesAfter) << c.esc;
        EXPECT_EQ(out, c.out) << c.esc;
    }
    // An input shorter than a count changes nothing.
    PdevPtr pdev(RdAllocPdev());
    ASSERT_NE(pdev, nullptr);
    RdSetCopyCount(pdev.get(), 3);
    BYTE shortIn[2] = {9, 0};
    // The 2 bytes are fewer than the 4 a DWORD count takes, so the 9 is not taken as a count; the
    // escape still returns 1.
    EXPECT_EQ(RdStandardEscape(pdev.get(), SETCOPYCOUNT, 2, shortIn, 0, nullptr), 1u);
    EXPECT_EQ(RdGetCopyCount(pdev.get()), 3u);
}

TEST(RenderContext, SettingBlockFromTheJob) {
    PdevPtr pdev(RdAllocPdev());
    ASSERT_NE(pdev, nullptr);
    auto job = std::make_unique<SELFDMODE>();
    memset(job.get(), 0, sizeof(SELFDMODE));
    job->DrvDevMode.OemDev.nOrientation = 2;
    job->DrvDevMode.OemDev.nResoH = 600;
    job->DrvDevMode.OemDev.nResoV = -2; // sign-extended
    job->DrvDevMode.OemDev.nResoHV = 849;
    job->DrvDevMode.OemDev.nCopies = 40000;
    BYTE* dev = reinterpret_cast<BYTE*>(&job->DevDMode);
    for (size_t i = 0; i < sizeof(DEVDMODE); i++) {
        dev[i] = static_cast<BYTE>(i * 13 + 1);
    }
    ASSERT_TRUE(RdFillSettingBlock(pdev.get(), job.get()));
    std::vector<BYTE> copy(RDPDEV_SIZE);
    memcpy(copy.data(), pdev.get(), RDPDEV_SIZE);
    const size_t set = 9704;
    struct Field {
        size_t offset;
        DWORD value;
    };
    // Values are read back as DWORDs: -2 must arrive as 0xFFFFFFFE, and 40000, which is above the
    // signed 16-bit range, must stay positive.
    const Field fields[] = {
        {0, 2},         {4, 600},        {8, 0xFFFFFFFE}, {12, 849}, {16, 0},   {1044, 0},
        {2228, 0},      {2232, 40000},   {2236, 512},     {2240, 2}, {2244, 2}, {2248, 0x49},
        {2252, 0x2002}, {2256, 0x73FF3}, {2260, 1},       {2264, 0}, {2280, 0},
    };
    for (const Field& f : fields) {
        EXPECT_EQ(ReadAt<DWORD>(copy, set + f.offset), f.value) << "settings offset " << f.offset;
    }
    EXPECT_EQ(memcmp(copy.data() + set + 2072, dev, 132), 0);
    // The second copy lands at 2072 + 132 = 2204 but comes from byte 1756. The fill pattern tells
    // the sources apart: byte 1756 is 45, while running on from byte 132 would start with 181.
    EXPECT_EQ(memcmp(copy.data() + set + 2204, dev + 1756, 24), 0);
    EXPECT_FALSE(RdFillSettingBlock(pdev.get(), nullptr));
}

// RdMulDiv cuts the quotient and RdMulDivUp rounds it up: 2100 * 600 / 254 is 4960.6, so 4960 and
// 4961. A quotient above 32 bits becomes 0xFFFFFFFF, as 6,000,000,000 does, and a divisor of 0
// gives 0.
TEST(RenderHelpers, MulDivVariants) {
    struct Case {
        DWORD a, b, c, trunc, up;
    };
    const Case cases[] = {
        {10, 3, 4, 7, 8},             // 7.5
        {12, 3, 4, 9, 9},             // exact
        {0, 600, 254, 0, 0},          //
        {2100, 600, 254, 4960, 4961}, // 210 mm at 600 dpi in 0.1 mm
        {1, 1, 3, 0, 1},              //
        {0xFFFFFFFF, 1, 1, 0xFFFFFFFF, 0xFFFFFFFF},
        {0x10000, 0x10000, 0x10000, 0x10000, 0x10000}, // the product passes 32 bits
        {4000000000u, 3, 2, 0xFFFFFFFF, 0xFFFFFFFF},   // the quotient does not fit: saturated
        {5, 7, 0, 0, 0},                               // no divisor
        {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RdMulDiv(c.a, c.b, c.c), c.trunc) << c.a << "*" << c.b << "/" << c.c;
        EXPECT_EQ(RdMulDivUp(c.a, c.b, c.c), c.up) << c.a << "*" << c.b << "/" << c.c;
    }
    EXPECT_EQ(RdMul(600, 254), 152400u);
}

// The results fit weights of 30, 59 and 11, divided by 100 and cut: 10 * 30 + 20 * 59 + 30 * 11 =
// 1810 gives 18. The weights add up to 100, so equal channels keep their value.
TEST(RenderHelpers, GrayLevel) {
    struct Case {
        DWORD r, g, b;
        BYTE level;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {255, 255, 255, 255},
        {255, 0, 0, 76},
        {0, 255, 0, 150},
        {0, 0, 255, 28},
        {128, 128, 128, 128},
        {1, 1, 1, 1},
        {10, 20, 30, 18},             // 1810 / 100
        {0x1FF, 0x100, 0xABCD00, 76}, // low bytes only
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RdGrayLevel(c.r, c.g, c.b), c.level) << c.r << "," << c.g << "," << c.b;
    }
}

} // namespace
