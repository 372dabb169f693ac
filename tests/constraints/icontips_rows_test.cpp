// The stop icons of the conditions that read the open dialog's lists, the host, the device options and the
// machine's web-service versions, typed row by row from the icons' conditions, on a dialog that holds every
// icon with the watermark, preset and custom-paper lists those conditions count. The formatted tips fill
// only the conversions they expect and are cut at the icon's text.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/ui.hpp>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <windows.h>

#include "constraints/cstbuiltin.h"
#include "constraints/csteval.h"
#include "constraints/cstneighbours.h"
#include "cst_fixture.hpp"
#include "framework/uifolder.h"
#include "framework/uisheet.h"
#include "framework/uistopicons.h"
#include "presets/easyset.h"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace {

using csttest::W;

// Leaves the dialog to the default handling; the tests read the results from the icon records, not
// from the windows.
INT_PTR CALLBACK PlainDialog(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

// The dialog template and the icon records are both made from this list. An icon that a case names
// must be in it, because Icon() answers null for other ids and the tests use its result directly.
const std::vector<WORD> kIcons = {1154, 1158, 1167, 1192, 1219, 1297, 1399, 1425, 1530, 1548, 1927, 1929,
                                  1995, 2191, 2214, 2216, 2217, 2218, 2219, 2220, 2221, 2222, 2223, 2224,
                                  2260, 2262, 2264, 2280, 2354, 2501, 2502, 2503, 2504, 2523, 2533, 2534,
                                  2544, 2547, 2563, 2596, 3105, 3179, 3205, 3208, 3221, 3283, 3286, 3289};

// What the neighbours that are not built yet answer in a case.
struct Answers {
    // The zeros stand for nothing found or not supported; an edit index of -1 stands for no preset
    // selected, since 0 is already the first entry of the list.
    INT excel = 0, mode = 0, publicPresets = 0, perUserPresets = 0, editIndex = -1, auth = 0, login = 0;
    INT phases = 0;
    BOOL fetchDesk = FALSE, forms = FALSE;
    INT formFlag = -1; // -1: no form selected
    // The key is the machine, a slash and the phase, as in "M1/P2". When no phase is asked for,
    // nothing follows the slash, as in "M2/". A key that is not here answers version 0.0.
    std::map<std::string, double> versions;
};
// The installed functions are plain function pointers, so their lambdas can capture nothing and
// read their answers from this one object.
Answers g;

// The functions look at g when they are called, not when they are installed, so a case may change
// its answers after Reset() has installed them.
void InstallAnswers() {
    CSTNEIGHBOURS* n = Cst_GetNeighbours();
    n->pfnExcelJobCtrl = [](LPCPROPSHEETPAGEW) { return g.excel; };
    n->pfnWatermarkSharingMode = [](LPCPROPSHEETPAGEW) { return g.mode; };
    n->pfnPresetCounts = [](LPCPROPSHEETPAGEW, INT* p, INT* u) {
        *p = g.publicPresets, *u = g.perUserPresets;
    };
    n->pfnEditPresetIndex = [](HWND) { return g.editIndex; };
    n->pfnIsInstalledFetchDesk = []() { return g.fetchDesk; };
    n->pfnHasOverlayForms = [](LPCPROPSHEETPAGEW, INT) { return g.forms; };
    // Tells three states apart: -1 answers FALSE with flag 0, 0 answers TRUE with flag 0 (a form
    // that is not shared), and 1 answers TRUE with flag 1 (a shared form).
    n->pfnSelectedFormFlag = [](HWND, DWORD* f) {
        *f = g.formFlag < 0 ? 0u : static_cast<DWORD>(g.formFlag);
        return g.formFlag >= 0 ? TRUE : FALSE;
    };
    n->pfnAuthItemSelected = [](HWND, const DEVOPTITEM*) { return g.auth; };
    n->pfnDrvLoginSupported = [](LPCPROPSHEETPAGEW) { return g.login; };
    n->pfnVersionHasPhases = [](LPCSTR) { return g.phases; };
    n->pfnMachineVersion = [](const CMNDCDATA*, const DEVOPTITEM*, LPCSTR m, LPCSTR p) {
        auto it = g.versions.find(std::string(m) + "/" + (p != nullptr ? p : ""));
        return it != g.versions.end() ? it->second : 0.0;
    };
}

using WmEntry = CSTWMLISTENTRY;

// Holds one dialog, one list of icon records and the two settings records for a test. A test
// changes some inputs, calls Run() and reads the icon's record; Reset() must come between two
// cases, because Run() adds to the texts it finds and the engine's sheet, context and row states
// are global. SetUp() ends with Reset(), so the first case starts from the same state as the later
// ones.
class IconRowsTest : public csttest::CstTest {
protected:
    void SetUp() override {
        CstTest::SetUp();
        ASSERT_TRUE(AllocToolChipStrTable());
        csttest::FillTipTable();
        // These entries carry conversions, so that a case can see which values were put in: 600
        // and 1200 turn entry 164 into "Fits 600, needs 1200".
        SetEntry(164, u"Fits %d, needs %d");
        SetEntry(330, u"No login on %s");
        SetEntry(331, u"No login on %s in %s");
        for (UINT n : {334u, 335u, 336u})
            SetEntry(n, W("F" + std::to_string(n) + " %s"));
        Build();
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        // A dialog template written as words: the style and the extended style take two each, word
        // 4 is the number of controls, then come the position, the size of 300 by 200, and three
        // zeros for no menu, the default class and no title.
        std::vector<WORD> tmpl = {LOWORD(WS_POPUP), HIWORD(WS_POPUP), 0, 0, 0, 0, 0, 300, 200, 0, 0, 0};
        WORD count = 0;
        auto item = [&](WORD id, WORD cls, DWORD st) {
            // Windows expects a control's entry on a 4-byte boundary. The header ends at word 12,
            // and an entry is 13 words long, so the second would start at word 25; one zero word
            // moves it to 26.
            while (tmpl.size() % 2 != 0)
                tmpl.push_back(0);
            st |= WS_CHILD | WS_VISIBLE;
            // After the id, 0xFFFF says that the class is given by its number rather than by a
            // name; the last two zeros are an empty text and no creation data. The top edge
            // repeats after twelve controls, so controls lie over each other, which does not
            // matter to tests that use them by id.
            std::vector<WORD> w = {
                LOWORD(st), HIWORD(st), 0,   0, 4, static_cast<WORD>(4 + count % 12 * 16), 14, 14,
                id,         0xFFFF,     cls, 0, 0};
            tmpl.insert(tmpl.end(), w.begin(), w.end());
            count++;
        };
        // 0x0080 is the predefined number of the button class.
        for (WORD id : kIcons)
            item(id, 0x0080, BS_OWNERDRAW);
        // 0x0083 is the list box class. Without the sorting style the entries stay in the order
        // they were added, which the cases need when they select an entry by its index.
        for (WORD id : {1681, 1547, 1907})
            item(id, 0x0083, WS_BORDER);
        // The check box whose enabled state decides the e-mail notice icon, 2501.
        item(1218, 0x0080, BS_AUTOCHECKBOX);
        // The number of controls is known only now and goes into the header's word 4, which was 0
        // until here; with 0 left there the dialog would be created without controls.
        tmpl[4] = count;
        dlg_ = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), nullptr,
                                          PlainDialog, 0);
        ASSERT_NE(dlg_, nullptr);
        for (WORD id : kIcons) {
            STOPICONINFO r = {};
            r.dwCtrlId = id;
            icons_.push_back(r);
        }
        // A record of id 0 closes the list, because Run() passes the engine a pointer without a
        // count. It must stay the last one.
        icons_.push_back(STOPICONINFO{});
        Reset();
    }
    // The global sheet and context are emptied and the neighbours put back here because they would
    // otherwise keep pointers to this fixture's records and the answers of its last case for the
    // next test.
    void TearDown() override {
        DestroyWindow(dlg_);
        ui_.reset();
        *Cst_GetSheet() = CSTSHEET{};
        *Cst_GetContext() = CSTCONTEXT{};
        Cst_ResetNeighbours();
        FreeToolChipStrTable();
        CstTest::TearDown();
    }
    // Every input of the conditions back to nothing.
    void Reset() {
        // Zeros, not the driver's defaults: a case names the settings that matter to it and can
        // take the others as 0. A case without a duplex or colour mode therefore runs with 0 for
        // both, a value the one-sided and black and white cases do not use.
        memset(&oem_, 0, sizeof(oem_));
        memset(&dev_, 0, sizeof(dev_));
        dc_->Feature = CMNDCFEATURE{};
        dc_->nCstMsgValue1 = dc_->nCstMsgValue2 = 0;
        // The case of the selectable colour is the one that raises this to 3.
        dc_->byDevInfo_dmColor = 1;
        dc_->pMediaType = nullptr;
        dc_->pMachineInfo = nullptr;
        dc_->nMachineInfoCount = 0;
        // The option tables, like the media list, are local to the tests that set them, so the
        // pointers are dropped here and such a test sets its own again after each Reset().
        SetDevOptItemTable(nullptr);
        *Cst_GetSheet() = CSTSHEET{};
        Cst_GetSheet()->pOemDev = &oem_;
        Cst_GetSheet()->pDevOption = &dev_;
        *Cst_GetContext() = CSTCONTEXT{};
        Cst_GetContext()->nOptionIndex = -1;
        Machine().Unset("image");
        g = Answers{};
        // First the neighbours' own state, then the test's answers over it; in the other order the
        // answers would be wiped out.
        Cst_ResetNeighbours();
        InstallAnswers();
        // The lists are emptied before the containers below, since their entries' item data point
        // at records in those containers.
        for (WORD id : {1681, 1547, 1907})
            SendDlgItemMessageW(dlg_, id, LB_RESETCONTENT, 0, 0);
        wm_.clear();
        presetRecords_.clear();
        presetItems_.clear();
        // The list box keeps addresses of these elements, so the vector must not move them as it
        // grows. The largest case adds 50 (30 public and 20 per-user) and the random rounds at
        // most 39, both within 64.
        wm_.reserve(64);
        EnableWindow(GetDlgItem(dlg_, 1218), TRUE);
        // The row states live in the item table shared by the cases; one left at 1 would go on
        // disabling its control, and the icon that depends on it, in the next case.
        for (INT i = 0; i < Cst_GetItemCount(table_); i++)
            Rows()[i].dwCtrlState = 0;
        // Emptying the text's first character is enough to start a new tip. The flags have to go
        // with it, because a header whose bit is still set is not written again.
        for (STOPICONINFO& r : icons_)
            r.dwShow = r.dwFlags = 0, r.szText[0] = 0;
    }
    // Gives a pointer into icons_, which stays valid for the whole test because the vector no
    // longer grows after SetUp().
    STOPICONINFO* Icon(DWORD id) {
        for (STOPICONINFO& r : icons_)
            if (r.dwCtrlId == id)
                return &r;
        return nullptr;
    }
    // Entry n starts n * MSGSTR_CHARS characters into the table. The text and its ending null must
    // fit into that many characters, or they would run into entry n + 1.
    void SetEntry(UINT n, const std::u16string& s) {
        LPWSTR t = static_cast<LPWSTR>(GlobalLock(GetToolChipStrTable()));
        std::copy(s.begin(), s.end() + 1, reinterpret_cast<char16_t*>(t + n * MSGSTR_CHARS));
        GlobalUnlock(GetToolChipStrTable());
    }
    // The item data is the address of the record just added, so the record may still be changed
    // afterwards and the engine sees the change. The key is cut to 31 characters and its ending
    // null.
    void AddWatermark(bool isPublic, const char* key) {
        wm_.push_back(WmEntry{isPublic ? 1u : 0u, {}});
        lstrcpynA(wm_.back().Info.szKey, key, 32);
        LRESULT i = SendDlgItemMessageW(dlg_, 1681, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"w"));
        SendDlgItemMessageW(dlg_, 1681, LB_SETITEMDATA, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(&wm_.back()));
    }
    // The public entries come first, so after Watermarks(30, 1) the per-user one has index 30. The
    // public ones carry a key and count as built-in in the cases below.
    void Watermarks(int publicCount, int privateCount) {
        for (int i = 0; i < publicCount; i++)
            AddWatermark(true, "WM_001");
        for (int i = 0; i < privateCount; i++)
            AddWatermark(false, "");
    }
    // An entry as the Edit dialog makes it: a record whose first field is the dialog's copy of the preset.
    void AddPreset(bool perUser, WORD shipped) {
        // The entry's item data leads to an element of presetRecords_, and that one to the preset
        // in presetItems_, so both must last as long as the list entry does.
        presetItems_.emplace_back();
        EASYSETITEM& item = presetItems_.back();
        std::memset(&item, 0, sizeof(item));
        item.bPerUser = perUser ? 1 : 0;
        item.Header.wFixed = shipped;
        presetRecords_.push_back(&item);
        LRESULT i = SendDlgItemMessageW(dlg_, 1907, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"p"));
        SendDlgItemMessageW(dlg_, 1907, LB_SETITEMDATA, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(&presetRecords_.back()));
    }
    // The condition counts these entries, so they have neither different texts nor item data.
    void CustomPapers(int n) {
        for (int i = 0; i < n; i++)
            SendDlgItemMessageW(dlg_, 1547, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"c"));
    }
    // An index of -1 takes the selection away, as the list box message defines it.
    void Select(WORD id, int i) { SendDlgItemMessageW(dlg_, id, LB_SETCURSEL, static_cast<WPARAM>(i), 0); }
    // The answer 1 is expected in every case, also in those where no icon is shown.
    void Run() { EXPECT_EQ(Cst_ApplyBuiltinRules(dlg_, icons_.data()), 1); }

    std::unique_ptr<testkit::Ui> ui_;
    // The engine gets pointers to these two records through the sheet state and may change them:
    // switching off the interleaving, for example, is seen in oem_.bOHP.
    OEMDEV oem_;
    DEVOPTION dev_;
    HWND dlg_ = nullptr;
    std::vector<STOPICONINFO> icons_;
    std::vector<WmEntry> wm_;
    // Deques, because adding at the end leaves the addresses of the earlier elements valid,
    // however many presets a case adds.
    std::deque<EASYSETITEM> presetItems_;
    std::deque<const EASYSETITEM*> presetRecords_;
};

// One row of the table: set() changes the inputs after a Reset(), icon is the record to look at,
// and tip is its whole text, line breaks included.
struct Case {
    const char* name;
    std::function<void()> set;
    DWORD icon;
    const char* tip; // nullptr: the icon stays hidden without a tip
};

// Goes through the conditions one by one, mostly in pairs that differ in one input, so that a
// failing row points at the input that decides it. The references below stay good for the whole
// table, because Reset() assigns new values to the same objects instead of replacing them.
TEST_F(IconRowsTest, EachRowShowsItsIconWithItsTipInOrder) {
    CSTCONTEXT& c = *Cst_GetContext();
    CMNDCFEATURE& f = dc_->Feature;
    OEMDEV& o = oem_;
    DEVOPTION& d = dev_;
    // Sets the name of the host program that the conditions ask for; Reset() removes it again.
    auto image = [&](const char* name) { Machine().Set("image", name); };
    // Many of the tips need both: the sheet is the core one and the printer is a connection.
    auto coreConn = [&] { c.bCoreSheet = 1, c.bConnection = 1; };
    // Spooling EMF takes the driver's feature and the device option together. This also sets the
    // connection, so a case for a local printer has to clear bConnection after calling it, not
    // before.
    auto emf = [&] { coreConn(), f.fgEMFSpool = 1, d.nEmfSpool = 1; };
    // The access value decides between the tips: none gives 336 on the overlay switch, read gives
    // 334 on the folder icon, and read and write together leave both quiet. The path is what their
    // %s is filled with.
    auto sharedFolder = [&](LONG access) {
        f.fgOverlay_Shared = 1, d.nOverlayShared = 1, d.nSharedFolderAccess = access;
        lstrcpyW(d.szSharedFolder, u"\\\\srv\\forms");
    };
    // The lines of a tip are joined by a carriage return and line feed, with a header H before the
    // reasons T that belong to it. The comparison is exact, so the overlay's closing line break
    // counts: with forms the text is "H1\r\nT304\r\n", and when T158 follows, a blank line stands
    // between, as in "H1\r\nT312\r\n\r\nT158".
    const std::vector<Case> cases = {
        {"separator pages from the desktop on a connection",
         [&] { f.fgSeparatePagePrint = 1, coreConn(), image("Explorer.EXE"); }, 1158, "T311"},
        {"separator pages from version 6",
         [&] { f.fgSeparatePagePrint = 1, coreConn(), image("Explorer.EXE"), c.bVistaOrLater = 1; }, 1158,
         nullptr},
        {"toner save under the driver's copy protection",
         [&] {
             // The feature values say that the driver offers copy protection, bCopyProtect that
             // the document uses it; the tip needs both.
             c.bCoreSheet = 1, f.nCopyProtect = 256, f.fgCopyProtect_DlgTypeDriver = 1;
             f.nCopyProtect_DlgType = 1, o.bCopyProtect = 1;
         },
         1167, "H1\r\nT332"},
        {"toner save with copy protection off",
         [&] {
             // The same driver features as in the row before, but without bCopyProtect, so nothing
             // is shown.
             c.bCoreSheet = 1, f.nCopyProtect = 256, f.fgCopyProtect_DlgTypeDriver = 1,
             f.nCopyProtect_DlgType = 1;
         },
         1167, nullptr},
        {"printer overlay download tool missing", [&] { f.fgPrinterOverlay_FDesk = 1; }, 1192, "T205"},
        {"download tool installed", [&] { f.fgPrinterOverlay_FDesk = 1, g.fetchDesk = TRUE; }, 1192, nullptr},
        {"download tool of soft overlays", [&] { f.fgPrinterOverlay_FDesk = 1, f.nOverlay_DlgType = 1; },
         1192, nullptr},
        {"overlay without forms", [&] {}, 1219, "T158"},
        {"overlay with forms", [&] { g.forms = TRUE; }, 1219, nullptr},
        {"overlay spooled from a 32-bit application", [&] { emf(), image("SPLWOW64.EXE"), g.forms = TRUE; },
         1219, "H1\r\nT304\r\n"},
        {"overlay with a watermark from version 6", [&] { coreConn(), c.bVistaOrLater = 1, o.bWmk = 1; },
         1219, "H1\r\nT312\r\n\r\nT158"},
        {"overlay with copy protection from version 6",
         [&] { coreConn(), c.bVistaOrLater = 1, o.bCopyProtect = 1, f.nCopyProtect = 256, g.forms = TRUE; },
         1219, "H1\r\nT332\r\n"},
        {"overlay in black and white", [&] { o.nColorMode = 1; }, 1219, "T155\r\nT158"},
        {"overlay in black and white on a mono driver", [&] { o.nColorMode = 1, c.bMonoDriver = 1; }, 1219,
         "T158"},
        {"overlay in a black and white booklet with forms",
         [&] { f.fgBookletPrint = 1, o.nColorMode = 1, o.nDuplex = 3, g.forms = TRUE; }, 1219,
         "T156\r\nT157"},
        {"overlay in a black and white booklet without forms",
         [&] { f.fgBookletPrint = 1, o.nColorMode = 1, o.nDuplex = 3; }, 1219, "T158"},
        {"overlay in black and white two-sided",
         [&] { f.fgBookletPrint = 1, o.nColorMode = 1, o.nDuplex = 2; }, 1219, "T156\r\nT158"},
        {"resolution fixed by the spreadsheet's job control", [&] { image("EXCEL.EXE"), g.excel = 1; }, 1297,
         "T253"},
        {"resolution without job control", [&] { image("EXCEL.EXE"); }, 1297, nullptr},
        {"resolution already disabled by a rule",
         [&] { image("EXCEL.EXE"), g.excel = 1, Rows()[Cst_FindItemRow(table_, 1013)].dwCtrlState = 1; },
         1297, nullptr},
        {"back binding margin one-sided with the same margins", [&] { o.nDuplex = 1, o.bBindingSame = 1; },
         1399, "T91"},
        {"back binding margin with the same margins", [&] { o.nDuplex = 2, o.bBindingSame = 1; }, 1399,
         "T90"},
        {"back binding margin two-sided", [&] { o.nDuplex = 2; }, 1399, nullptr},
        {"back image shift one-sided", [&] { o.nDuplex = 1; }, 1425, "T101"},
        {"colour download tool missing", [&] { f.fgColorSetting_FDesk = 1; }, 1530, "T205"},
        {"ten custom papers", [&] { CustomPapers(10); }, 1548, "T292"},
        {"nine custom papers", [&] { CustomPapers(9); }, 1548, nullptr},
        {"save preset without rights", [&] {}, 1995, "T20"},
        {"save preset, 29 public and 20 per-user",
         [&] { c.bCanAdminister = 1, g.publicPresets = 29, g.perUserPresets = 20; }, 1995, "T21"},
        {"save preset, 30 public", [&] { c.bCanAdminister = 1, g.publicPresets = 30; }, 1995, "T22"},
        {"save preset below both limits",
         [&] { c.bCanAdminister = 1, g.publicPresets = 29, g.perUserPresets = 19; }, 1995, nullptr},
        {"edit a per-user preset without rights", [&] { AddPreset(true, 0), g.editIndex = 0; }, 1927, "T20"},
        {"edit a public preset without rights", [&] { AddPreset(false, 0), g.editIndex = 0; }, 1927, nullptr},
        {"edit a public preset with 20 per-user",
         [&] {
             // The edited preset goes in first and so has index 0. It is public, and the 20
             // per-user presets after it have reached the limit, which gives T21.
             c.bCanAdminister = 1, AddPreset(false, 0), g.editIndex = 0;
             for (int i = 0; i < 20; i++)
                 AddPreset(true, 0);
         },
         1927, "T21"},
        {"edit a shipped preset with 20 per-user",
         [&] {
             // Differs from the row before in the edited preset alone: it is a shipped one, and
             // the full per-user list no longer matters.
             c.bCanAdminister = 1, AddPreset(false, 1), g.editIndex = 0;
             for (int i = 0; i < 20; i++)
                 AddPreset(true, 0);
         },
         1927, nullptr},
        {"edit a per-user preset with 30 public",
         [&] {
             // The other direction: a per-user preset is edited and 30 public ones are there,
             // which gives T22. They are marked as shipped and count all the same.
             c.bCanAdminister = 1, AddPreset(true, 0), g.editIndex = 0;
             for (int i = 0; i < 30; i++)
                 AddPreset(false, 1);
         },
         1927, "T22"},
        {"edit a selection past the list", [&] { AddPreset(true, 0), g.editIndex = 1; }, 1927, nullptr},
        {"import with 20 per-user presets",
         [&] {
             // Here 20 entries are the limit, and the tip comes without any rights being set.
             g.editIndex = 0;
             for (int i = 0; i < 20; i++)
                 AddPreset(true, 0);
         },
         1929, "T4"},
        {"import with 19 per-user presets",
         [&] {
             // One fewer than in the row before, which leaves room for an import.
             g.editIndex = 0;
             for (int i = 0; i < 19; i++)
                 AddPreset(true, 0);
         },
         1929, nullptr},
        {"import without a selection",
         [&] {
             // The list is as full as in the first import row, but the edit index stays at -1 from
             // Reset(), so no tip is given.
             for (int i = 0; i < 20; i++)
                 AddPreset(true, 0);
         },
         1929, nullptr},
        {"copy protect from the desktop on a connection",
         [&] { f.nCopyProtect = 256, coreConn(), image("Explorer.EXE"); }, 2191, "T311"},
        {"per-page setting spooled from a 32-bit application", [&] { emf(), image("SPLWOW64.EXE"); }, 2214,
         "H1\r\nT304"},
        {"per-page setting spooled locally", [&] { emf(), image("SPLWOW64.EXE"), c.bConnection = 0; }, 2214,
         nullptr},
        {"watermark that does not fit",
         [&] { dc_->nCstMsgValue1 = 600, dc_->nCstMsgValue2 = 1200, o.nColorMode = 1; }, 2216,
         "Fits 600, needs 1200"},
        {"watermark in black and white", [&] { o.nColorMode = 1; }, 2216, "T152"},
        {"watermark in a plug-in booklet", [&] { f.fgBookletPrint = 1, o.nDuplex = 4; }, 2216, "T154"},
        {"watermark in a black and white core booklet",
         [&] { f.fgBookletPrint = 1, o.nDuplex = 4, o.nColorMode = 1, c.bCoreSheet = 1; }, 2216, "T153"},
        {"watermark on a mono driver", [&] { o.nColorMode = 1, c.bMonoDriver = 1; }, 2216, nullptr},
        {"new watermark without rights, 20 per-user", [&] { Watermarks(0, 20); }, 2217, "T183"},
        {"new watermark with rights, 30 public and 20 per-user",
         [&] { c.bCanAdminister = 1, Watermarks(30, 20); }, 2217, "T182"},
        {"new watermark with rights, 29 public", [&] { c.bCanAdminister = 1, Watermarks(29, 20); }, 2217,
         nullptr},
        {"delete a shared watermark of no key without rights",
         [&] { g.mode = 1, Watermarks(0, 1), Select(1681, 0); }, 2218, "T184"},
        {"delete a built-in watermark", [&] { c.bCanAdminister = 1, Watermarks(1, 0), Select(1681, 0); },
         2218, "T185"},
        {"delete without a selection", [&] { g.mode = 1, Watermarks(0, 1); }, 2218, nullptr},
        {"share without rights", [&] {}, 2219, "T20"},
        {"share a public watermark of no key with 20 per-user",
         [&] {
             // The public watermark is added before the 20 per-user ones, so index 0 selects it
             // and T21 reports that the per-user list is full.
             c.bCanAdminister = 1, g.mode = 1, AddWatermark(true, ""), Watermarks(0, 20), Select(1681, 0);
         },
         2219, "T21"},
        {"share a built-in watermark",
         [&] { c.bCanAdminister = 1, g.mode = 1, Watermarks(1, 0), Select(1681, 0); }, 2219, "T186"},
        {"share a per-user watermark with 30 public",
         [&] { c.bCanAdminister = 1, g.mode = 2, Watermarks(30, 1), Select(1681, 30); }, 2219, "T22"},
        {"share with rights and no selection", [&] { c.bCanAdminister = 1, g.mode = 2, Watermarks(30, 0); },
         2219, nullptr},
        {"two colours offered, colour mode 1", [&] { f.fgSelectColor2Color = 1, o.nColorMode = 1; }, 2220,
         "T250"},
        {"two colours selected", [&] { f.fgSelectColor2Color = 1, o.nColorMode = 2; }, 2220, nullptr},
        {"smoothing of the per-object adjustment",
         [&] { o.ColorAdjustMFP.nMatchSettings = 1, o.ColorAdjustMFP.nMatchType = 0; }, 2221, "T270"},
        {"start-up without a printer host", [&] {}, 2222, "T282"},
        {"start-up with the other device link", [&] { d.bLumeridge = 1; }, 2222, nullptr},
        {"binding shift in a booklet", [&] { f.fgBookletPrint = 1, o.nDuplex = 3; }, 2223, "T73"},
        {"binding edge in a booklet", [&] { f.fgBookletPrint = 1, o.nDuplex = 4; }, 2224, "T74"},
        {"copies under the spreadsheet's job control", [&] { image("EXCEL.EXE"), g.excel = 1; }, 2260, "T41"},
        {"copies in another program with job control", [&] { g.excel = 1; }, 2260, nullptr},
        {"overlay for presentations from the desktop", [&] { image("Explorer.EXE"), c.bCoreSheet = 1; }, 2262,
         "T311"},
        {"overlay for presentations on a plug-in sheet", [&] { image("Explorer.EXE"); }, 2262, nullptr},
        {"job control from a 32-bit application", [&] { image("SPLWOW64.EXE"); }, 2264, "T311"},
        {"selectable colour under job control", [&] { dc_->byDevInfo_dmColor = 3, g.excel = 1; }, 2280,
         "T255"},
        {"print with black in colour keeps its header whole",
         [&] { f.fgPrintWithBlack = 1, o.nColorMode = 2; }, 2354, "H1\\n\r\nT271"},
        {"print with black in black and white", [&] { f.fgPrintWithBlack = 1, o.nColorMode = 1; }, 2354,
         nullptr},
        {"e-mail notice enabled", [&] { f.fgEmailNotify = 1; }, 2501, "T301"},
        {"e-mail notice disabled", [&] { f.fgEmailNotify = 1, EnableWindow(GetDlgItem(dlg_, 1218), FALSE); },
         2501, nullptr},
        {"authentication option on a connection", [&] { emf(), g.auth = 1; }, 2502, "H2\r\nT315"},
        {"authentication option locally", [&] { emf(), c.bConnection = 0, g.auth = 1; }, 2502, "H3\r\nT315"},
        {"another device option", [&] { emf(); }, 2502, nullptr},
        {"EMF spooling with user authentication on a connection", [&] { emf(), f.fgUserAuthentication = 1; },
         2503, "H6\r\nT316\r\nT317\r\nT318\r\n\r\nH9\r\nT329"},
        {"EMF spooling with account tracking locally",
         [&] { emf(), c.bConnection = 0, f.fgAccountTrackSetting = 1; }, 2503, "H7\r\nT319"},
        {"EMF spooling from version 6", [&] { emf(), c.bVistaOrLater = 1, f.fgUserAuthentication = 1; }, 2503,
         nullptr},
        {"form creation spooled from a 32-bit application",
         [&] { emf(), image("SPLWOW64.EXE"), f.fgOverlay = 1; }, 2533, "H1\r\nT304"},
        {"verify authentication locally", [&] { emf(), c.bConnection = 0, f.fgVerifyAuthentic = 1; }, 2534,
         "H3\r\nT315"},
        {"verify authentication on a connection", [&] { emf(), f.fgVerifyAuthentic = 1; }, 2534,
         "H2\r\nT315"},
        {"verify authentication without the feature", [&] { emf(); }, 2534, nullptr},
        {"image compression in black and white",
         [&] { c.bCoreSheet = 1, f.fgImageCompression = 1, o.nColorMode = 1; }, 2544, "H2\r\nT254"},
        {"watermark list on a shared watermark of no key",
         [&] { g.mode = 1, Watermarks(0, 1), Select(1681, 0); }, 2547, "T151"},
        {"watermark list with rights",
         [&] { c.bCanAdminister = 1, g.mode = 1, Watermarks(0, 1), Select(1681, 0); }, 2547, nullptr},
        {"chapter preview with the chapter number free", [&] {}, 2563, "T171"},
        {"blank-page ratio on a core sheet", [&] { c.bCoreSheet = 1; }, 2596, "H1"},
        {"blank-page ratio spooling EMF", [&] { emf(); }, 2596, "H1\r\nT304"},
        {"blank-page ratio from a 32-bit application from version 6",
         [&] {
             // Two settings give a line each under one header: the watermark T312, as in the
             // overlay's row, and the separator T314.
             c.bCoreSheet = 1, c.bVistaOrLater = 1, image("SPLWOW64.EXE"), o.bWmk = 1;
             o.CoverPrinter.bSeparator = 1;
         },
         2596, "H1\r\nT312\r\nT314"},
        {"blank-page ratio on a plug-in sheet", [&] { f.fgEMFSpool = 1, d.nEmfSpool = 1; }, 2596, nullptr},
        {"overlay switch on an unreadable shared folder", [&] { sharedFolder(UI_FOLDER_ACCESS_NONE); }, 3105,
         "F336 \\\\srv\\forms"},
        {"overlay switch on a readable shared folder", [&] { sharedFolder(UI_FOLDER_ACCESS_READ); }, 3105,
         nullptr},
        {"second overlay without forms in black and white",
         [&] { f.nOverlay_DlgType = 2, o.nOverlay_Switch_op = 2, o.nColorMode = 1; }, 3105, "T155\r\nT323"},
        {"copy-protect password", [&] { f.nCopyProtect = 2, o.nCSE_CopyProtectOp = 1; }, 3179, "H1\r\nT230"},
        {"copy-protect password of operation 2", [&] { f.nCopyProtect = 2, o.nCSE_CopyProtectOp = 2; }, 3179,
         nullptr},
        {"copy-protect pattern", [&] { f.nCopyProtect = 2, o.nCSE_CopyProtectOp = 4; }, 3205, "H2\r\nT231"},
        {"copy-protect effect", [&] { f.nCopyProtect = 2, o.nCSE_CopyProtectOp = 4; }, 3208, "H2\r\nT231"},
        {"copy-protect contrast", [&] { f.nCopyProtect = 2, o.nCSE_CopyProtectOp = 3; }, 3221, nullptr},
        {"shared overlay folder read-only", [&] { sharedFolder(UI_FOLDER_ACCESS_READ); }, 3286,
         "F334 \\\\srv\\forms"},
        {"shared overlay folder writable", [&] { sharedFolder(UI_FOLDER_ACCESS_READWRITE); }, 3286, nullptr},
        {"delete a shared form", [&] { sharedFolder(UI_FOLDER_ACCESS_READWRITE), g.formFlag = 1; }, 3289,
         "F335 \\\\srv\\forms"},
    };
    // Reset() has to come before set(), since it clears what set() writes, and Run() after both.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Reset();
        k.set();
        Run();
        // The icon must be exactly 1, not just different from 0.
        EXPECT_EQ(Icon(k.icon)->dwShow, k.tip != nullptr ? 1u : 0u);
        // A hidden icon must have an empty text too, so a condition that writes a tip without
        // showing it fails here.
        EXPECT_EQ(testkit::U8(Icon(k.icon)->szText), k.tip != nullptr ? k.tip : "");
    }
}

// A printer sheet has no document settings: the icons of its pages and of the Custom Paper Setting dialog
// still get their tips, and the rows that read the document's settings are left as they are.
TEST_F(IconRowsTest, APrinterSheetWithoutDocumentSettingsStillShowsItsOwnIcons) {
    // SetUp() has already reset the inputs, so the one difference from an ordinary case is the
    // missing settings record.
    Cst_GetSheet()->pOemDev = nullptr;
    CustomPapers(10);
    Run();
    EXPECT_EQ(Icon(1548)->dwShow, 1u);
    EXPECT_EQ(testkit::U8(Icon(1548)->szText), "T292");
    EXPECT_EQ(Icon(2222)->dwShow, 1u);
    EXPECT_EQ(testkit::U8(Icon(2222)->szText), "T282");
    // With document settings the overlay row shows T158 on this dialog; here it is not looked at.
    EXPECT_EQ(Icon(1219)->dwShow, 0u);
    EXPECT_EQ(testkit::U8(Icon(1219)->szText), "");
    // With nine papers, one below the limit, the icon must stay hidden. This shows that it
    // followed the count above and was not shown merely because the settings are missing.
    Reset();
    Cst_GetSheet()->pOemDev = nullptr;
    CustomPapers(9);
    Run();
    EXPECT_EQ(Icon(1548)->dwShow, 0u);
}

TEST_F(IconRowsTest, ChapterPreviewShowsInEveryRunWithTheTipOfTheChapterNumbersState) {
    // The row is checked before it is used as an index, because a control that is not in the table
    // gives a negative one.
    const INT row = Cst_FindItemRow(table_, 2555);
    ASSERT_GE(row, 0);
    Run();
    EXPECT_EQ(Icon(2563)->dwShow, 1u);
    EXPECT_EQ(testkit::U8(Icon(2563)->szText), "T171");
    Reset();
    // Has to follow Reset(), which sets the row states back to 0. The disabled chapter number
    // turns the tip from T171 into T170, while the icon is shown in both runs.
    Rows()[row].dwCtrlState = 1;
    Run();
    EXPECT_EQ(Icon(2563)->dwShow, 1u);
    EXPECT_EQ(testkit::U8(Icon(2563)->szText), "T170");
}

TEST_F(IconRowsTest, ASelectedFormOutsideTheSharedFolderHidesTheIconATableRuleShowed) {
    dc_->Feature.fgOverlay_Shared = 1;
    dev_.nOverlayShared = 1;
    // 0 is a selected form that is not shared, -1 no selected form at all; both must hide the
    // icon.
    for (INT flag : {0, -1}) {
        // Stands in for a table rule that has shown the icon before the built-in rules run. It is
        // set again for each flag, because the run before has hidden it.
        Icon(3289)->dwShow = 1;
        lstrcpyW(Icon(3289)->szText, u"Rule");
        g.formFlag = flag;
        Run();
        EXPECT_EQ(Icon(3289)->dwShow, 0u) << flag;
    }
    // Tip 335 empty: a shared form shows nothing and leaves the rule's icon.
    SetEntry(335, u"");
    g.formFlag = 1;
    // The text needs no second copy: hiding the icon leaves the text as it was, so "Rule" is still
    // there from the loop.
    Icon(3289)->dwShow = 1;
    Run();
    EXPECT_EQ(Icon(3289)->dwShow, 1u);
    EXPECT_EQ(testkit::U8(Icon(3289)->szText), "Rule");
}

TEST_F(IconRowsTest, AHeaderTheTableRulesWroteIsNotRepeated) {
    // The table rules' tip collection gave the row entry 1 (bit 0) already.
    dc_->Feature.nCopyProtect = 2;
    // On an empty row this setting gives "H1\r\nT230", as the table of cases shows. Here bit 0 of
    // the flags says that H1 is there, so T230 alone is added after the rule's line.
    oem_.nCSE_CopyProtectOp = 1;
    Icon(3179)->dwFlags = 1;
    Icon(3179)->dwShow = 1;
    lstrcpyW(Icon(3179)->szText, u"H1\r\nRule");
    Run();
    EXPECT_EQ(testkit::U8(Icon(3179)->szText), "H1\r\nRule\r\nT230");
    // The run must not add or lose a header bit, or a later header would be left out or repeated.
    EXPECT_EQ(Icon(3179)->dwFlags, 1u);
}

// Uncollated copies on transparencies cannot be interleaved: the setting is switched off and the Cover
// Page learns it may not offer the check box; the sheet is not marked changed.
TEST_F(IconRowsTest, OhpTransparenciesWithUncollatedCopiesSwitchOffInterleaving) {
    // The third record stays zeroed and ends the list, which is passed on without a count.
    std::vector<CMNDCCMDOPTION> media(3);
    for (CMNDCCMDOPTION& m : media)
        memset(&m, 0, sizeof(m));
    lstrcpyA(media[0].head.szKey, "Plain");
    media[0].head.nId = 1;
    lstrcpyA(media[1].head.szKey, "ohp2");
    // 5 is the number the cases put into nMediaType for transparencies; plain paper has 1.
    media[1].head.nId = 5;
    // The expected results come in two parts: whether the setting is switched off and the tip
    // shown, and what Cst_GetOhpInterleaveAllowed() then answers. They mostly go together, but not
    // when a rule has disabled the check box: the setting stays at 1 and yet the answer is 0.
    struct Tray {
        const char* name;
        INT media, copies, collate, core, ohpPrint, stateWord;
        bool fires;
        DWORD allowed;
    };
    const INT row = Cst_FindItemRow(table_, 1214);
    ASSERT_GE(row, 0);
    const std::vector<Tray> cases = {
        {"2 uncollated copies on transparencies", 5, 2, 0, 0, 0, 0, true, 0},
        {"collated", 5, 2, 1, 0, 0, 0, false, 1},
        {"one copy", 5, 1, 0, 0, 0, 0, false, 1},
        {"plain paper", 1, 2, 0, 0, 0, 0, false, 1},
        {"core sheet without OHP printing", 5, 2, 0, 1, 0, 0, false, 1},
        {"core sheet with OHP printing", 5, 2, 0, 1, 1, 0, true, 0},
        {"the check box disabled by a rule", 1, 2, 0, 0, 0, 1, false, 0},
    };
    for (const Tray& k : cases) {
        SCOPED_TRACE(k.name);
        Reset();
        dc_->pMediaType = media.data();
        dc_->Feature.fgOHP_Interleave = 1;
        // This matters on a core sheet alone: the first case is on a plug-in sheet and fires with
        // 0, while the core sheet fires only with 1.
        dc_->Feature.fgOHPPrint = k.ohpPrint;
        Cst_GetContext()->bCoreSheet = k.core;
        // A state of 1 is what a table rule leaves on a disabled check box, and it must be written
        // after Reset() has cleared the rows.
        Rows()[row].dwCtrlState = static_cast<DWORD>(k.stateWord);
        oem_.nMediaType = static_cast<SHORT>(k.media);
        oem_.nDefaultSource = 7; // the automatic tray: its media type is nMediaType
        oem_.nCopies = static_cast<WORD>(k.copies);
        oem_.bCollate = static_cast<BYTE>(k.collate);
        oem_.bOHP = 1;
        DWORD changed = 0;
        // A local flag word shows whether the run marks the sheet as changed; the next Reset()
        // drops the pointer before another run could use it.
        Cst_GetSheet()->pdwFlags = &changed;
        Run();
        EXPECT_EQ(Cst_GetOhpInterleaveAllowed(), k.allowed);
        EXPECT_EQ(oem_.bOHP, k.fires ? 0 : 1);
        EXPECT_EQ(testkit::U8(Icon(1154)->szText), k.fires ? "T132" : "");
        EXPECT_EQ(changed, 0u);
    }
    // Without the feature nothing is decided.
    Reset();
    // The setting starts at 1, so that a run which switched it off without the feature would be
    // noticed.
    oem_.bOHP = 1;
    Run();
    EXPECT_EQ(oem_.bOHP, 1);
}

// The device web-service login: a machine whose version has a driver login is named in the tip, once per
// phase when its versions come in phases.
TEST_F(IconRowsTest, MachinesWithTheDriverLoginAreNamedInTheLoginTip) {
    // The value lists have no count either; the last element of each stays zeroed and ends it.
    std::vector<OPTLISTITEM> machines(3), phases(3);
    auto value = [](OPTLISTITEM& v, const char* key, const char16_t* text) {
        memset(&v, 0, sizeof(v));
        v.cbSize = sizeof(OPTLISTITEM);
        lstrcpyA(v.szKey, key);
        lstrcpyW(v.szText, text);
    };
    value(machines[0], "M1", u"Machine One");
    value(machines[1], "M2", u"Machine Two");
    memset(&machines[2], 0, sizeof(OPTLISTITEM));
    value(phases[0], "P1", u"Phase One");
    value(phases[1], "P2", u"Phase Two");
    memset(&phases[2], 0, sizeof(OPTLISTITEM));
    std::vector<DEVOPTITEM> items(3);
    for (DEVOPTITEM& i : items)
        memset(&i, 0, sizeof(i));
    // The tips take the machines from the values of this option and the phases from those of the
    // next one. The keys are what the version is asked for with, the texts are what the tip shows:
    // M2 is named as "Machine Two".
    lstrcpyA(items[0].szKey, "OpMachine");
    items[0].pValues = machines.data();
    lstrcpyA(items[1].szKey, "OpMachinePhase");
    items[1].nIndex = 1;
    items[1].pValues = phases.data();
    // The versions use the keys of Answers; supported is the answer of the sheet's own machine,
    // which makes the tip needless when it is 1.
    struct Login {
        const char* name;
        std::map<std::string, double> versions;
        INT phases, supported;
        const char* tip;
    };
    // The versions with a login are not simply those from some number up: 3.3, 5.0 and 6.0 are
    // named here, while 3.1, 4.0 and 51.1 are not. In the phases case M2 has no entry for P2, so
    // its version is 0.0 and it is named for the first phase alone.
    const std::vector<Login> cases = {
        {"one machine with a login version",
         {{"M2/", 5.0}, {"M1/", 4.0}},
         0,
         0,
         "H1\r\nNo login on Machine Two"},
        {"both without", {{"M1/", 3.1}, {"M2/", 51.1}}, 0, 0, nullptr},
        {"phases",
         {{"M1/P1", 3.3}, {"M1/P2", 6.0}, {"M2/P1", 5.0}},
         1,
         0,
         "H1\r\nNo login on Machine One in Phase Two\r\nNo login on Machine Two in Phase One"},
        {"the machine supports the driver login", {{"M1/", 5.0}}, 0, 1, nullptr},
    };
    for (const Login& k : cases) {
        SCOPED_TRACE(k.name);
        Reset();
        // Comes after Reset(), which takes the table away.
        SetDevOptItemTable(items.data());
        dc_->Feature.fgVXLKDriverUserPassword = 1;
        g.versions = k.versions;
        g.phases = k.phases;
        g.login = k.supported;
        Run();
        EXPECT_EQ(Icon(3283)->dwShow, k.tip != nullptr ? 1u : 0u);
        EXPECT_EQ(testkit::U8(Icon(3283)->szText), k.tip != nullptr ? k.tip : "");
    }
    // The table ends with this test, so the global pointer to it must not stay.
    SetDevOptItemTable(nullptr);
}

// Texts from the description and paths from the device options are data: a path that fills its field to
// the end is cut there, a tip of unexpected conversions prints them as written, and the icon's text is cut
// at its size.
TEST_F(IconRowsTest, FormattedTipsFillOnlyTheirConversionsAndAreCut) {
    dc_->Feature.fgOverlay_Shared = 1;
    dev_.nOverlayShared = 1;
    dev_.nSharedFolderAccess = UI_FOLDER_ACCESS_READ;
    // Every character of the field is written, its last one included, so the reader has to stop at
    // the field's size because no null stops it.
    for (WCHAR& ch : dev_.szSharedFolder)
        ch = u'p'; // 260 characters and no end inside the field
    dev_.nSharedFolderAccess = UI_FOLDER_ACCESS_READ;
    // The conversion is two characters, so the text is 349 long. Filled with the 260 characters of
    // the path it becomes 260 + 347 = 607.
    std::u16string longTip = u"%s" + std::u16string(347, u'x');
    ASSERT_EQ(longTip.size(), 349u);
    SetEntry(334, longTip);
    Run();
    EXPECT_EQ(std::u16string(Icon(3286)->szText), std::u16string(260, u'p') + std::u16string(347, u'x'));
    // A row already near its end: cut at 4,095 characters.
    Reset();
    dc_->Feature.fgOverlay_Shared = 1;
    dev_.nOverlayShared = 1;
    dev_.nSharedFolderAccess = UI_FOLDER_ACCESS_READ;
    lstrcpyW(dev_.szSharedFolder, u"\\\\srv\\forms");
    // 3,900 characters and the line break make 3,902. The path has 11 characters and the rest of
    // the tip 347, so the uncut text would have 4,260.
    std::u16string filled(3900, u'r'); // tip 334 is still the long one: 3,902 + 358 characters
    lstrcpyW(Icon(3286)->szText, filled.c_str());
    Run();
    std::u16string got(Icon(3286)->szText);
    // 193 characters of the tip are left after the first 3,902, and the ending null still has its
    // place.
    EXPECT_EQ(got.size(), 4095u);
    EXPECT_EQ(got.substr(0, 3902), filled + u"\r\n");
    // Conversions the tip does not expect stay as written.
    Reset();
    dc_->Feature.fgOverlay_Shared = 1;
    dev_.nOverlayShared = 1;
    dev_.nSharedFolderAccess = UI_FOLDER_ACCESS_READ;
    lstrcpyW(dev_.szSharedFolder, u"D:\\f");
    // The tip expects one string, so the first %s takes the path and the rest is copied. Given to
    // an ordinary formatting function, the second %s would read an argument that was not passed
    // and %n would write through one.
    SetEntry(334, u"%s%s%n");
    Run();
    EXPECT_EQ(testkit::U8(Icon(3286)->szText), "D:\\f%s%n");
    Reset();
    dc_->nCstMsgValue1 = 600;
    dc_->nCstMsgValue2 = 1200;
    // This tip expects two numbers: they go into the two %d in their order, and the %s before and
    // the %x after them are left alone.
    SetEntry(164, u"%s %d %d %x");
    Run();
    EXPECT_EQ(testkit::U8(Icon(2216)->szText), "%s 600 1200 %x");
    // An empty tip 164 ends the watermark's conditions: no other reason either.
    Reset();
    dc_->nCstMsgValue1 = 600;
    dc_->nCstMsgValue2 = 1200;
    // Colour mode 1 alone gives T152 on this icon, as the table of cases shows, so an icon that
    // stays hidden proves that the conditions stopped at the empty tip.
    oem_.nColorMode = 1;
    SetEntry(164, u"");
    Run();
    EXPECT_EQ(Icon(2216)->dwShow, 0u);
}

// An option's nIndex names a slot of the device options' nOptionIndex, and the number in that slot
// picks one of the option's values. The tip appears when the value picked for either option is a
// switched-on one, so both steps are needed to get a row right.
TEST_F(IconRowsTest, DeviceOptionsAreReadByTheirSelectedValue) {
    std::vector<OPTLISTITEM> auth(4), track(3);
    auto value = [](OPTLISTITEM& v, const char* key, LONG id) {
        memset(&v, 0, sizeof(v));
        lstrcpyA(v.szKey, key);
        v.nId = id;
    };
    value(auth[0], "DevUserAuthentic_Off", 0);
    value(auth[1], "DevUserAuthentic_Engin", 1);
    value(auth[2], "DevUserAuthentic_InterSV", 2);
    memset(&auth[3], 0, sizeof(OPTLISTITEM));
    value(track[0], "DevAccountTrack_Dis", 0);
    value(track[1], "DevAccountTrack_Ena", 1);
    memset(&track[2], 0, sizeof(OPTLISTITEM));
    std::vector<DEVOPTITEM> items(3);
    for (DEVOPTITEM& i : items)
        memset(&i, 0, sizeof(i));
    lstrcpyA(items[0].szKey, "DevUserAuthentication");
    // The slot is not the position in the item table: this first item is read from
    // nOptionIndex[3].
    items[0].nIndex = 3;
    items[0].pValues = auth.data();
    lstrcpyA(items[1].szKey, "DevAccountTrack");
    // The second item uses slot 63, far from its position 1; one of the rows below moves it to 64.
    items[1].nIndex = 63;
    items[1].pValues = track.data();
    struct Sel {
        LONG authIndex, trackIndex, trackItemIndex;
        bool shows;
    };
    // In {2, 0, 63} slot 3 holds 2, which picks DevUserAuthentic_InterSV, and the tip appears. In
    // {0, 1, 63} the account tracking gives it. In the last row slot 63 still holds 1, but the
    // item now names slot 64, so that selection does not count.
    for (const Sel& k : std::vector<Sel>{
             {0, 0, 63, false}, {1, 0, 63, true}, {2, 0, 63, true}, {0, 1, 63, true}, {0, 1, 64, false}}) {
        SCOPED_TRACE(testing::Message() << k.authIndex << " " << k.trackIndex << " " << k.trackItemIndex);
        Reset();
        // Reset() does not touch the local items, so the index is written anew for each row.
        items[1].nIndex = k.trackItemIndex;
        SetDevOptItemTable(items.data());
        Cst_GetContext()->bCoreSheet = 1;
        Cst_GetContext()->bConnection = 1;
        dc_->Feature.fgEMFSpool = 1;
        dev_.nEmfSpool = 1;
        dev_.nOptionIndex[3] = k.authIndex;
        dev_.nOptionIndex[63] = k.trackIndex;
        Run();
        EXPECT_EQ(testkit::U8(Icon(2504)->szText), k.shows ? "H2\r\nT315" : "");
    }
    SetDevOptItemTable(nullptr);
    // Both sides of one boundary, and 0.0, which is what a machine without a known version gives.
    EXPECT_EQ(VXLK_IsDrvLoginVersion(3.1), 0);
    EXPECT_EQ(VXLK_IsDrvLoginVersion(3.2), 1);
    EXPECT_EQ(VXLK_IsDrvLoginVersion(0.0), 0);
}

// The printer host of the sheet work area: a sheet that names its printer's host has the start-up choice.
TEST_F(IconRowsTest, StartUpNeedsThePrinterHost) {
    // The first run has a sheet that names no host and still gives T282, so it is the host's name
    // that counts and not the presence of a sheet.
    LPCPROPSHEETPAGEW sheet = UiSheetContextFromUserData(0);
    Cst_GetContext()->pSheet = sheet;
    Run();
    EXPECT_EQ(testkit::U8(Icon(2222)->szText), "T282");
    Reset();
    // Reset() empties the context, so the sheet has to be put back before the second run.
    Cst_GetContext()->pSheet = sheet;
    lstrcpyA(UiGetSheetWork(sheet)->szPrinterHost, "printer.example");
    Run();
    EXPECT_EQ(Icon(2222)->dwShow, 0u);
}

// Settings and device options from applications and settings files, and whatever the lists of the open
// dialog hold: any bytes, on any kind of sheet and host, give texts that end inside the icon's text.
TEST_F(IconRowsTest, AnyBytesOfTheSettingsAndDeviceOptionsStayInsideTheirRecords) {
    // A fixed seed gives the same 150 rounds in every run, so the round number in the trace is
    // enough to repeat a failure.
    std::mt19937 random(33);
    auto fill = [&](void* p, size_t n) {
        auto* b = static_cast<BYTE*>(p);
        for (size_t i = 0; i < n; i++)
            b[i] = static_cast<BYTE>(random());
    };
    const char* hosts[] = {"SPLWOW64.EXE", "Explorer.EXE", "EXCEL.EXE", "app.exe"};
    for (int round = 0; round < 150; round++) {
        SCOPED_TRACE(round);
        Reset();
        fill(&oem_, sizeof(oem_));
        fill(&dev_, sizeof(dev_));
        // Treats the features as a row of INTs. About a third get any value and the others 0 or 1,
        // so that switches are often simply on or off and the conditions behind them are reached.
        INT* feature = reinterpret_cast<INT*>(&dc_->Feature);
        for (size_t i = 0; i < sizeof(dc_->Feature) / sizeof(INT); i++)
            feature[i] = static_cast<INT>(random() % 3 == 0 ? random() : random() % 2);
        // One of -1, 0 and 1, so the first value is small or negative while the second can be any
        // number.
        dc_->nCstMsgValue1 = static_cast<INT>(random() % 3) - 1;
        dc_->nCstMsgValue2 = static_cast<INT>(random());
        CSTCONTEXT& c = *Cst_GetContext();
        c.bCoreSheet = static_cast<INT>(random() % 2), c.bVistaOrLater = static_cast<INT>(random() % 2);
        c.bConnection = static_cast<INT>(random() % 2), c.bCanAdminister = static_cast<INT>(random() % 2);
        c.bMonoDriver = static_cast<INT>(random() % 2);
        Machine().Set("image", hosts[random() % 4]);
        // The edit index runs from -1 to 3 and so is at times past the end of a short list; the
        // form flag runs through its three states from -1 to 1.
        g.mode = static_cast<INT>(random() % 4), g.editIndex = static_cast<INT>(random() % 5) - 1;
        g.forms = static_cast<BOOL>(random() % 2), g.formFlag = static_cast<INT>(random() % 3) - 1;
        const int wm = static_cast<int>(random() % 40), presets = static_cast<int>(random() % 40);
        // The record is filled after it was added, because the list holds its address and the
        // engine then reads the random bytes, among them a key that may have no ending null.
        for (int i = 0; i < wm; i++) {
            AddWatermark(random() % 2 == 0, "");
            fill(&wm_.back(), sizeof(WmEntry));
        }
        for (int i = 0; i < presets; i++) {
            AddPreset(random() % 2 == 0, 0);
            // Random bytes go into the preset itself and not into the pointer in presetRecords_,
            // which has to stay valid.
            fill(&presetItems_.back(), sizeof(EASYSETITEM));
        }
        // Gives -2 to 42 on a list of at most 39 entries, so negative indexes and indexes past the
        // end occur beside real ones.
        Select(1681, static_cast<int>(random() % 45) - 2);
        CustomPapers(static_cast<int>(random() % 12));
        Run();
        for (const STOPICONINFO& r : icons_) {
            // The closing record belongs to no icon.
            if (r.dwCtrlId == 0)
                continue;
            // Less than, not equal, because the ending null needs one of the characters.
            ASSERT_LT(lstrlenW(r.szText), static_cast<int>(UI_STOPICON_TEXT_CHARS)) << r.dwCtrlId;
            ASSERT_LE(r.dwShow, 1u) << r.dwCtrlId;
        }
    }
}

} // namespace

namespace {

// A machine's version list: one version, or "phase=version" entries.
TEST(MachineVersions, PhasesAndTheirVersions) {
    // The counts below, 2, 3 and 3, take in the empty entry at the end of each array.
    CMNDCMACHINEITEM single[2] = {{"VXLKVersion", "3.2"}, {}};
    CMNDCMACHINEITEM phased[3] = {{"Other", "x"}, {"VXLKVersion", "Phase1=3.1, phase2=4.5"}, {}};
    CMNDCMACHINEINFO groups[3] = {{"MachineA", 2, single}, {"MachineB", 3, phased}, {}};
    CMNDCDATA dc{};
    dc.pMachineInfo = groups;
    dc.nMachineInfoCount = 3;
    // A plain number is a version for the machine as a whole; entries with an equals sign are
    // phases. Null and an empty text have none.
    EXPECT_EQ(VXLK_HasVersionPhases("3.2"), 0);
    EXPECT_EQ(VXLK_HasVersionPhases("P1=3.1,P2=4.0"), 1);
    EXPECT_EQ(VXLK_HasVersionPhases(nullptr), 0);
    EXPECT_EQ(VXLK_HasVersionPhases(""), 0);
    // A single version answers for whatever phase is asked, so "MachineA" gives 3.2 with and
    // without one. With phases the name is compared without regard to case and the blank after the
    // comma is skipped: "PHASE2" finds "phase2=4.5". A phase, a missing phase or a machine that
    // finds nothing gives 0.0.
    const struct {
        const char* machine;
        const char* phase;
        double version;
    } kRows[] = {
        {"MachineA", nullptr, 3.2},  {"MachineA", "Phase1", 3.2}, {"MachineB", "PHASE2", 4.5},
        {"MachineB", "Phase1", 3.1}, {"MachineB", "Phase3", 0.0}, {"MachineB", nullptr, 0.0},
        {"MachineC", nullptr, 0.0},
    };
    for (const auto& r : kRows) {
        EXPECT_DOUBLE_EQ(VXLK_GetMachineVersion(&dc, nullptr, r.machine, r.phase), r.version)
            << r.machine << " " << (r.phase ? r.phase : "(none)");
    }
    // A version that is not wholly a number counts as none: "3.x" gives 0.0 and not 3.0.
    CMNDCMACHINEITEM bad[2] = {{"VXLKVersion", "P1=abc,P2=3.x"}, {}};
    groups[0].pItems = bad;
    EXPECT_DOUBLE_EQ(VXLK_GetMachineVersion(&dc, nullptr, "MachineA", "P1"), 0.0);
    EXPECT_DOUBLE_EQ(VXLK_GetMachineVersion(&dc, nullptr, "MachineA", "P2"), 0.0);
}

} // namespace
