// The stop icons and tips of the built-in conditions: each built row, typed from the conditions of its icon,
// on a dialog holding the icons: which icon shows and the text of its tip, header entries once per row with
// their line-break escape cut, a blank line before a header that follows other reasons.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/ui.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "constraints/cstbuiltin.h"
#include "constraints/csteval.h"
#include "cst_fixture.hpp"
#include "framework/uistopicons.h"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace {

using csttest::W;

INT_PTR CALLBACK PlainDialog(HWND, UINT msg, WPARAM, LPARAM) {
    // TRUE on WM_INITDIALOG leaves the first focus to the dialog manager; FALSE for the other
    // messages hands them on to its default processing.
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

// One list drives the controls of the dialog, the rows cleared before a case and the rows checked
// after it. An id added here needs a row in the stop-icon table, because Row() searches without an
// end test.
const std::vector<WORD> kIcons = {1108, 1113, 1119, 1140, 1153};

// Builds what a rule pass reads and writes: the tip table, a sheet pointing at the fixture's own
// option structures, and a dialog with one control per icon. Sheet, context, tip table and
// stop-icon table outlive a test, so TearDown puts them back.
class IconTipsTest : public csttest::CstTest {
protected:
    void SetUp() override {
        CstTest::SetUp();
        ASSERT_TRUE(AllocToolChipStrTable());
        csttest::FillTipTable();
        memset(&oem_, 0, sizeof(oem_));
        memset(&dev_, 0, sizeof(dev_));
        *Cst_GetSheet() = CSTSHEET{};
        // The sheet keeps pointers to these members, so a case can clear and refill oem_ and dev_
        // in place without attaching them again.
        Cst_GetSheet()->pOemDev = &oem_;
        Cst_GetSheet()->pDevOption = &dev_;
        *Cst_GetContext() = CSTCONTEXT{};
        Cst_GetContext()->nOptionIndex = -1;
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        // An in-memory DLGTEMPLATE written as words: style, extended style, control count,
        // position, a size of 200 by 100, then zeros for no menu, the default class and an empty
        // title.
        std::vector<WORD> tmpl = {LOWORD(WS_POPUP),
                                  HIWORD(WS_POPUP),
                                  0,
                                  0,
                                  static_cast<WORD>(kIcons.size()),
                                  0,
                                  0,
                                  200,
                                  100,
                                  0,
                                  0,
                                  0};
        short y = 4;
        for (WORD id : kIcons) {
            // Each control entry must start on a DWORD boundary. The header has 12 words and needs
            // no padding; an entry has 13, so the second one would start at word 25 and gets one
            // zero word to move it to 26.
            while (tmpl.size() % 2 != 0)
                tmpl.push_back(0);
            const DWORD st = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
            // 0xFFFF followed by 0x0080 names the button class by its atom; the last two zeros are
            // an empty title and no creation data.
            std::vector<WORD> w = {LOWORD(st), HIWORD(st), 0,      0, 10, static_cast<WORD>(y), 14, 14,
                                   id,         0xFFFF,     0x0080, 0, 0};
            tmpl.insert(tmpl.end(), w.begin(), w.end());
            y += 16;
        }
        dlg_ = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), nullptr,
                                          PlainDialog, 0);
        ASSERT_NE(dlg_, nullptr);
    }
    void TearDown() override {
        DestroyWindow(dlg_);
        ui_.reset();
        // The table is shared by the whole process and rows gather text from pass to pass; a row
        // left shown would also break the tests that expect an untouched table.
        for (PSTOPICONINFO r = UiGetStopIconTable(); r->dwCtrlId != 0; r++)
            r->dwShow = r->dwFlags = 0, r->szText[0] = 0;
        *Cst_GetSheet() = CSTSHEET{};
        *Cst_GetContext() = CSTCONTEXT{};
        FreeToolChipStrTable();
        CstTest::TearDown();
    }
    // The loop has no stop at the end row, so the id must be in the table; for a control listed
    // twice the first row is returned.
    static PSTOPICONINFO Row(DWORD id) {
        PSTOPICONINFO r = UiGetStopIconTable();
        while (r->dwCtrlId != id)
            r++;
        return r;
    }
    void SetEntry(UINT n, const std::u16string& s) {
        LPWSTR t = static_cast<LPWSTR>(GlobalLock(GetToolChipStrTable()));
        // Entries lie MSGSTR_CHARS characters apart, so entry n starts at n * MSGSTR_CHARS. The
        // range goes one past the text to take the terminating null along; an empty string writes
        // that null alone.
        std::copy(s.begin(), s.end() + 1, reinterpret_cast<char16_t*>(t + n * MSGSTR_CHARS));
        GlobalUnlock(GetToolChipStrTable());
    }
    std::unique_ptr<testkit::Ui> ui_;
    OEMDEV oem_;
    DEVOPTION dev_;
    HWND dlg_ = nullptr;
};

struct Case {
    const char* name;
    std::function<void(CMNDCDATA&, OEMDEV&, DEVOPTION&, CSTCONTEXT&)> set;
    DWORD icon;
    const char* tip; // nullptr: hidden
};

TEST_F(IconTipsTest, EachBuiltRowShowsItsIconWithItsTip) {
    // Sets the four inputs with which the job retention icon shows. The cases that call it and
    // then change one more value prove that this value alone hides the icon.
    auto emf = [](CMNDCDATA& dc, OEMDEV&, DEVOPTION& d, CSTCONTEXT& c) {
        c.bCoreSheet = 1, c.bConnection = 1, dc.Feature.fgEMFSpool = 1, d.nEmfSpool = 1;
    };
    const std::vector<Case> cases = {
        {"tray settings on the automatic tray",
         [](auto& dc, auto& o, auto&, auto&) {
             dc.Feature.fgPaperSourceTraySetting = 1, o.nDefaultSource = 7;
         },
         1108, nullptr},
        {"tray settings on another tray",
         [](auto& dc, auto& o, auto&, auto&) {
             dc.Feature.fgPaperSourceTraySetting = 1, o.nDefaultSource = 1;
         },
         1108, "T40"},
        {"tray settings without the feature", [](auto&, auto& o, auto&, auto&) { o.nDefaultSource = 1; },
         1108, nullptr},
        {"booklet on a plug-in sheet",
         [](auto& dc, auto& o, auto&, auto&) { dc.Feature.fgBookletPrint = 1, o.nDuplex = 4; }, 1113, "T154"},
        {"booklet on a core sheet",
         [](auto& dc, auto& o, auto&, auto& c) {
             dc.Feature.fgBookletPrint = 1, o.nDuplex = 3, c.bCoreSheet = 1;
         },
         1113, nullptr},
        {"two-sided on a plug-in sheet",
         [](auto& dc, auto& o, auto&, auto&) { dc.Feature.fgBookletPrint = 1, o.nDuplex = 2; }, 1113,
         nullptr},
        {"plug-in colour match 7", [](auto&, auto& o, auto&, auto&) { o.nColorMatch = 7; }, 1119, nullptr},
        {"plug-in colour match 1", [](auto&, auto& o, auto&, auto&) { o.nColorMatch = 1; }, 1119, "T251"},
        {"core colour match 7", [](auto&, auto& o, auto&, auto& c) { o.nColorMatch = 7, c.bCoreSheet = 1; },
         1119, "T252"},
        {"core colour match 8", [](auto&, auto& o, auto&, auto& c) { o.nColorMatch = 8, c.bCoreSheet = 1; },
         1119, nullptr},
        {"job retention spooling EMF on a connection", emf, 1140, "H8\r\nT315"},
        {"job retention from version 6",
         [&](auto& dc, auto& o, auto& d, auto& c) { emf(dc, o, d, c), c.bVistaOrLater = 1; }, 1140, nullptr},
        {"job retention on a local printer",
         [&](auto& dc, auto& o, auto& d, auto& c) { emf(dc, o, d, c), c.bConnection = 0; }, 1140, nullptr},
        {"job retention without EMF in the device options",
         [&](auto& dc, auto& o, auto& d, auto& c) { emf(dc, o, d, c), d.nEmfSpool = 0; }, 1140, nullptr},
        {"back cover tray with both covers in a booklet",
         [](auto& dc, auto& o, auto&, auto&) {
             dc.Feature.fgBCoverPrint = 1, o.nDuplex = 3, o.bFrontCover = 1, o.bBackCover = 1;
         },
         1153, "T131"},
        {"back cover tray without a front cover",
         [](auto& dc, auto& o, auto&, auto&) {
             dc.Feature.fgBCoverPrint = 1, o.nDuplex = 3, o.bBackCover = 1;
         },
         1153, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        memset(&oem_, 0, sizeof(oem_));
        memset(&dev_, 0, sizeof(dev_));
        dc_->Feature = CMNDCFEATURE{};
        *Cst_GetContext() = CSTCONTEXT{};
        // A pass adds to the text already in a row, so tips of the case before would otherwise
        // stay in front of the new ones.
        for (WORD id : kIcons)
            Row(id)->dwShow = Row(id)->dwFlags = 0, Row(id)->szText[0] = 0;
        oem_.nColorMatch = 8; // 1119 hidden on either sheet unless the case says otherwise
        k.set(*dc_, oem_, dev_, *Cst_GetContext());
        EXPECT_EQ(Cst_ApplyBuiltinRules(dlg_, UiGetStopIconTable()), 1);
        // All five rows are checked each time: for the plug-in booklet case 1113 must hold T154,
        // while 1108, 1119, 1140 and 1153 stay hidden with empty text.
        for (WORD id : kIcons) {
            const bool shows = id == k.icon && k.tip != nullptr;
            EXPECT_EQ(Row(id)->dwShow, shows ? 1u : 0u) << id;
            EXPECT_EQ(testkit::U8(Row(id)->szText), shows ? k.tip : "") << id;
        }
    }
}

TEST_F(IconTipsTest, HeadersComeOnceAfterABlankLineAndAnEmptyTipShowsNothing) {
    Cst_GetContext()->bCoreSheet = 1;
    Cst_GetContext()->bConnection = 1;
    dc_->Feature.fgEMFSpool = 1;
    dev_.nEmfSpool = 1;
    // A table rule's reason is there already: the header follows a blank line.
    lstrcpyW(Row(1140)->szText, u"Reason");
    Row(1140)->dwShow = 1;
    Cst_ApplyBuiltinRules(dlg_, UiGetStopIconTable());
    EXPECT_EQ(testkit::U8(Row(1140)->szText), "Reason\r\n\r\nH8\r\nT315");
    // The pass that wrote H8 leaves 128, bit 7 alone, in the row's flags.
    EXPECT_EQ(Row(1140)->dwFlags, 1u << 7);
    // A second pass in the same run does not repeat the header.
    Cst_ApplyBuiltinRules(dlg_, UiGetStopIconTable());
    EXPECT_EQ(testkit::U8(Row(1140)->szText), "Reason\r\n\r\nH8\r\nT315\r\nT315");
    // Tip 315 empty: the condition fails.
    Row(1140)->dwShow = Row(1140)->dwFlags = 0;
    Row(1140)->szText[0] = 0;
    SetEntry(315, u"");
    Cst_ApplyBuiltinRules(dlg_, UiGetStopIconTable());
    EXPECT_EQ(Row(1140)->dwShow, 0u);
    EXPECT_EQ(Row(1140)->szText[0], 0);
    // Without the tip table nothing is written.
    FreeToolChipStrTable();
    Cst_ApplyBuiltinRules(dlg_, UiGetStopIconTable());
    EXPECT_EQ(Row(1140)->szText[0], 0);
    // TearDown frees the tip table, so it is allocated again after the early release above.
    ASSERT_TRUE(AllocToolChipStrTable());
}

} // namespace
