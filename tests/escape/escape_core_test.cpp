// The escapes on render contexts of the render core library: page records made with the page-store
// functions, the queries of the settings escapes with a procedure library that lacks an export and with
// none, and the copy count.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/description.h"
#include "render/escape.h"
#include "render/pagestore.h"
#include "render/rdpdev.h"

namespace {

using testkit::WinPath;
using Bytes = std::vector<BYTE>;

// Hands the context back to RdFreePdev, the counterpart of the RdAllocPdev call in NewPdev, which
// a plain delete would bypass. unique_ptr skips the deleter for a null pointer.
struct PdevDeleter {
    void operator()(RDPDEV* p) const { RdFreePdev(p); }
};
using PdevPtr = std::unique_ptr<RDPDEV, PdevDeleter>;

// sizeof counts the literal's closing zero, so the name arrives terminated: 15 characters of two
// bytes, 30 bytes in all.
PdevPtr NewPdev() {
    PdevPtr p(RdAllocPdev());
    memcpy(p->Device.szPrinterName, u"ORVANTE Q8450N", sizeof(u"ORVANTE Q8450N"));
    return p;
}

class EscapeCoreTest : public testkit::MachineTest {};

// ---- Page records --------------------------------------------------------------------------------------

class PageRecordTest : public EscapeCoreTest {
protected:
    void SetUp() override {
        EscapeCoreTest::SetUp();
        pdev_ = NewPdev();
        store_ = RdCreatePageStore(1, 0);
        ASSERT_NE(store_, nullptr);
        ASSERT_TRUE(RdStoreAppend(store_, "page one", 8));
        PAGEREC* recs = nullptr;
        // Both records are filled with the same 0 and 8 for the store and differ in number and
        // ratio: 0.25 in the first, 0.5 in the second. The tab mark starts at 0xFF so that a later
        // 0 or 1 shows as a change.
        for (DWORD i = 0; i < 2; ++i) {
            PAGEREC rec{};
            RDPAGESETUP setup{};
            setup.bTabMark = 0xFF;
            RdFillPageRecord(&rec, i + 1, store_, 0, 8, &setup);
            float ratio = 0.25f * static_cast<float>(i + 1);
            memcpy(reinterpret_cast<BYTE*>(&rec) + 540, &ratio, 4);
            // The returned pointer replaces recs on each pass; the next append and the context
            // must use the latest one, not the one passed in.
            recs = RdAppendPageRecord(recs, i, &rec, nullptr, i + 1);
            ASSERT_NE(recs, nullptr);
        }
        pdev_->Xl.pPageRecords = recs;
        pdev_->Xl.cPageRecords = 2;
    }
    // The context's record pointer is cleared once the array is freed, so RdFreePdev does not meet
    // a stale one. Resetting pdev_ here releases the context before the base TearDown; left to the
    // destructor, it would go after it.
    void TearDown() override {
        RdFreeIfSet(pdev_->Xl.pPageRecords);
        pdev_->Xl.pPageRecords = nullptr;
        RdDestroyPageStore(store_);
        pdev_.reset();
        EscapeCoreTest::TearDown();
    }
    PAGEREC* Records() { return static_cast<PAGEREC*>(pdev_->Xl.pPageRecords); }

    PdevPtr pdev_;
    PAGESTORE* store_ = nullptr;
};

// Each refusal breaks one condition alone: index 2 with two records, 543 bytes of output, 1 byte
// of input for a WORD index. The buffer is compared once after the three calls, so a write by one
// of them would show.
TEST_F(PageRecordTest, CoverageNeedsAnIndexBelowTheCountAndTheWholeRecord) {
    Bytes out(544, 0xEE);
    WORD idx = 2;
    EXPECT_EQ(RdDriverEscape(pdev_.get(), PRIVESC_GET_PAGE_COVERAGE, 2, &idx, 544, out.data()), 0u);
    idx = 1;
    EXPECT_EQ(RdDriverEscape(pdev_.get(), PRIVESC_GET_PAGE_COVERAGE, 2, &idx, 543, out.data()), 0u);
    EXPECT_EQ(RdDriverEscape(pdev_.get(), PRIVESC_GET_PAGE_COVERAGE, 1, &idx, 544, out.data()), 0u);
    EXPECT_EQ(out, Bytes(544, 0xEE));
    EXPECT_EQ(RdDriverEscape(pdev_.get(), PRIVESC_GET_PAGE_COVERAGE, 2, &idx, 544, out.data()), 1u);
    EXPECT_EQ(memcmp(out.data(), &Records()[1], 544), 0);
    float ratio = 0;
    memcpy(&ratio, out.data() + 540, 4);
    EXPECT_EQ(ratio, 0.5f);
}

// The input is a little-endian DWORD index followed by the mark byte: {1, 0, 0, 0, 1} marks record
// 1 with 1. An index at the count still returns 1, so it takes the byte comparison of the records
// to show that nothing was written.
TEST_F(PageRecordTest, TabMarkSetsTheRecordsFlagOnlyForAnIndexBelowTheCount) {
    BYTE in[5] = {1, 0, 0, 0, 1};
    EXPECT_EQ(RdDriverEscape(pdev_.get(), PRIVESC_SET_TAB_MARK, 5, in, 0, nullptr), 1u);
    EXPECT_EQ(Records()[1].PageSetup.bTabMark, 1);
    EXPECT_EQ(Records()[0].PageSetup.bTabMark, 0xFF);
    Bytes before(reinterpret_cast<BYTE*>(Records()), reinterpret_cast<BYTE*>(Records() + 2));
    BYTE beyond[5] = {2, 0, 0, 0, 0};
    EXPECT_EQ(RdDriverEscape(pdev_.get(), PRIVESC_SET_TAB_MARK, 5, beyond, 0, nullptr), 1u);
    EXPECT_EQ(Bytes(reinterpret_cast<BYTE*>(Records()), reinterpret_cast<BYTE*>(Records() + 2)), before);
}

TEST_F(PageRecordTest, FirstPageContextCarriesTheFirstRecordsPageSetup) {
    Records()[0].PageSetup.nPaperSize = 5;
    Bytes out(RDPDEV_SIZE);
    ASSERT_EQ(
        RdDriverEscape(pdev_.get(), PRIVESC_GET_CONTEXT_FIRST_PAGE, 0, nullptr, RDPDEV_SIZE, out.data()), 1u);
    auto* copy = reinterpret_cast<RDPDEV*>(out.data());
    EXPECT_EQ(copy->JobDevmode.DrvDevMode.OemDev.nPaperSize, 5);
    EXPECT_EQ(pdev_->JobDevmode.DrvDevMode.OemDev.nPaperSize, 0); // the context itself is unchanged
}

TEST_F(EscapeCoreTest, CopyCountWithAndWithoutInput) {
    PdevPtr p = NewPdev();
    RdSetCopyCount(p.get(), 3);
    DWORD out = 0;
    EXPECT_EQ(RdDriverEscape(p.get(), SETCOPYCOUNT, 0, nullptr, 4, &out), 1u);
    EXPECT_EQ(out, 3u);
    DWORD five = 5;
    EXPECT_EQ(RdDriverEscape(p.get(), SETCOPYCOUNT, 4, &five, 0, nullptr), 1u);
    EXPECT_EQ(RdGetCopyCount(p.get()), 5u);
    // A damaged context: 0 and the last error.
    p->wGuard = 0;
    // Cleared first, so the code read below comes from this escape and not from an earlier call.
    SetLastError(0);
    EXPECT_EQ(RdDriverEscape(p.get(), SETCOPYCOUNT, 4, &five, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    p->wGuard = RDPDEV_SIGNATURE;
}

// ---- Settings forwarding -------------------------------------------------------------------------------

class ForwardTest : public EscapeCoreTest {
protected:
    // A folder holding a module of the driver (the core's stand-in, whose folder is searched) and, when
    // given, a stand-in settings library.
    HMODULE Anchor(const std::string& standIn) {
        std::string folder = Machine().Root() + "/fwd_" + (standIn.empty() ? "none" : standIn);
        EXPECT_TRUE(CreateDirectoryW(WinPath(folder).c_str(), nullptr));
        EXPECT_TRUE(testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_J.DLL", folder + "/WDRX7T_J.DLL"));
        if (!standIn.empty()) {
            EXPECT_TRUE(testkit::CopyHostFile(testkit::TestLibDir() + "/" + standIn + "/WDRX7T_U.DLL",
                                              folder + "/WDRX7T_U.DLL"));
        }
        // Loading by the full path of the copy makes the new folder the module's own, which is the
        // one searched. The caller frees the handle.
        HMODULE h = LoadLibraryW(WinPath(folder + "/WDRX7T_J.DLL").c_str());
        EXPECT_NE(h, nullptr);
        return h;
    }

    PdevPtr pdev_ = NewPdev();
};

// Two text fields, at 0 and 4096. The zero-filled buffer terminates both as long as each text is
// shorter than 4096 bytes.
Bytes SettingInput(const std::string& path, const std::string& printer) {
    Bytes in(8192);
    memcpy(in.data(), path.data(), path.size());
    memcpy(in.data() + 4096, printer.data(), printer.size());
    return in;
}

// The real library on a printer DC of the installed printer answers the settings codes themselves (see
// settings_dc_test.cpp); a library without one export and no library at all are played here.
TEST_F(ForwardTest, QueriesFollowTheExportsAndNoLibraryAnswersNothing) {
    struct Case {
        const char* standIn;
        int answers[5];
    };
    // The partial library leaves 10002 unanswered and the other four at 1; with no library the
    // five queries give 0.
    for (Case c : {Case{"escape_settings_partial", {1, 1, 0, 1, 1}}, Case{"", {0, 0, 0, 0, 0}}}) {
        SCOPED_TRACE(c.standIn);
        HMODULE anchor = Anchor(c.standIn);
        RdSetModuleHandle(anchor);
        for (WORD code = 10000; code <= 10004; ++code) {
            EXPECT_EQ(RdDriverEscape(pdev_.get(), QUERYESCSUPPORT, 2, &code, 0, nullptr),
                      static_cast<ULONG>(c.answers[code - 10000]))
                << code;
        }
        if (c.standIn[0] == 0) {
            Bytes in = SettingInput("C:\\a.dat", "");
            DWORD out = 0;
            for (ULONG code = 10000; code <= 10003; ++code) {
                EXPECT_EQ(RdDriverEscape(pdev_.get(), code, 8192, in.data(), 4, &out), 0u);
            }
            EXPECT_EQ(RdDriverEscape(pdev_.get(), 10004, 4, in.data(), 4, &out), 0u);
        }
        // The core's handle is cleared before the module is unloaded, so it does not name a freed
        // library when the next case starts.
        RdSetModuleHandle(nullptr);
        FreeLibrary(anchor);
    }
}

} // namespace
