// The modal dialog launcher on the dialog library's templates: results, the three creation paths (GUI font
// outside the NT family, no context help on classic templates from NT 6.0, by id before), the My Tab marker
// hidden and put back, and the template copies checked by a walker of the published template layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <commctrl.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/ui.hpp>
#include <winplat/comctl.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "framework/uidlgbox.h"
#include "framework/uisheetwork.h"
#include "startup/startup_internal.h"

namespace {

using sheettest::CoreSheet;

// What a dialog saw while it was open.
struct Inside {
    bool opened = false;
    DWORD marker = 0;
    INT modal = 0;
    bool contextHelp = false;
    std::u16string face;
    std::vector<std::string> activations; // the activation log when the dialog starts
    int id = 0;                           // GetDlgCtrlID at WM_INITDIALOG
    LONG_PTR proc = 0;                    // the dialog's procedure then
};
Inside g_inside;
// RecordingProc gets no user data, so it reaches the My Tab record through this pointer. It is
// read without a null check and must be set before a dialog runs.
PMYTABSTATE g_state = nullptr;

// Takes its snapshot at WM_INITDIALOG, while MyDialogBox is still inside the modal call, so the
// tests can compare the record during the dialog with the record after it. IDOK and IDCANCEL end
// the dialog with their own id, which is how a scripted button becomes the launcher's result.
INT_PTR CALLBACK RecordingProc(HWND h, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        g_inside.opened = true;
        g_inside.marker = g_state->dwMarker;
        g_inside.modal = g_state->bModal;
        g_inside.contextHelp = (GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_CONTEXTHELP) != 0;
        LOGFONTW lf{};
        // GetObjectW copies the LOGFONTW of the dialog's font, so the face is the name the font
        // was created with, for example MS Shell Dlg, and not the face it maps to.
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)), sizeof(lf), &lf);
        g_inside.face = lf.lfFaceName;
        g_inside.activations = winplat::comctl::ActivationLog();
        g_inside.id = GetDlgCtrlID(h);
        g_inside.proc = GetWindowLongPtrW(h, DWLP_DLGPROC);
        return TRUE;
    }
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(h, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

std::u16string GuiFace() {
    LOGFONTW lf{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    return lf.lfFaceName;
}

class DlgBoxTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        InitCommonControls(); // the templates hold up-down and list-view controls
        dialogs_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_S.DLL").c_str());
        ASSERT_NE(dialogs_, nullptr);
        // The record gets its marker before it is attached to the sheet's work data. g_state and
        // the sheet then share this one object, so a change made by the launcher shows both in
        // RecordingProc and in state_.
        state_ = {};
        state_.dwMarker = MYTAB_MARKER;
        g_state = &state_;
        SheetWork_SetMyTabState(UiGetSheetWork(core_.Ctx()), &state_);
    }
    void TearDown() override {
        FreeLibrary(dialogs_);
        ui_.reset();
        MachineTest::TearDown();
    }
    LPARAM Ctx() { return reinterpret_cast<LPARAM>(core_.Ctx()); }
    // Copies the resource bytes out of the module so that tests can slice and compare them as
    // vectors. EXPECT_NE is used because an ASSERT cannot leave a function that returns a value.
    std::vector<BYTE> Resource(int id) {
        HRSRC r = FindResourceW(dialogs_, MAKEINTRESOURCEW(id), RT_DIALOG);
        EXPECT_NE(r, nullptr);
        auto* p = static_cast<const BYTE*>(LockResource(LoadResource(dialogs_, r)));
        return std::vector<BYTE>(p, p + SizeofResource(dialogs_, r));
    }

    std::unique_ptr<testkit::Ui> ui_;
    HMODULE dialogs_ = nullptr;
    CoreSheet core_;
    MYTABSTATE state_{};
};

// Each row picks a path by winver and platform. 151 is a classic template and 3108 an extended
// one; on 10.0 the first loses the context help button and the second keeps it. The GUI font is
// expected in the last row alone.
TEST_F(DlgBoxTest, EachPathOpensTheTemplateWithTheMarkerHiddenAndPutBack) {
    struct Case {
        const char* name;
        int id;
        const char* winver;
        const char* platform;
        int button;
        bool contextHelp; // the caption's help button inside
        bool guiFont;
    } cases[] = {
        {"classic on 10.0", 151, "10.0.19045", "2", IDOK, false, false},
        {"classic on 10.0, cancelled", 151, "10.0.19045", "2", IDCANCEL, false, false},
        {"extended on 10.0", 3108, "10.0.19045", "2", IDOK, true, false},
        {"classic on 5.1, by id", 151, "5.1.2600", "2", IDOK, true, false},
        {"outside the NT family", 151, "4.10.1998", "1", IDCANCEL, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine().Set("winver", c.winver);
        Machine().Set("platform", c.platform);
        // Cleared for each row, or the values of the previous dialog would satisfy the checks of
        // one that did not open.
        g_inside = {};
        // On every path the dialog is known by its template id, a copy as much as one made by id.
        ui_->Script(c.id, {}, c.button);
        // The call is modal and returns after the scripted button has closed the dialog, so the
        // script has to be in place before it.
        INT_PTR result = MyDialogBox(dialogs_, nullptr, c.id, RecordingProc, Ctx());
        EXPECT_EQ(result, c.button);
        ASSERT_TRUE(g_inside.opened);
        EXPECT_EQ(g_inside.id, c.id);
        EXPECT_EQ(g_inside.proc, reinterpret_cast<LONG_PTR>(RecordingProc));
        EXPECT_EQ(g_inside.marker, 0u);
        EXPECT_EQ(g_inside.modal, 1);
        EXPECT_EQ(g_inside.contextHelp, c.contextHelp);
        if (c.guiFont)
            EXPECT_EQ(g_inside.face, GuiFace());
        else
            EXPECT_EQ(g_inside.face, u"MS Shell Dlg");
        EXPECT_EQ(state_.dwMarker, MYTAB_MARKER);
        EXPECT_EQ(state_.bModal, 0);
    }
}

TEST_F(DlgBoxTest, AMissingTemplateGivesMinusOneAndTheMarkerComesBack) {
    Machine().Set("winver", "10.0.19045");
    EXPECT_EQ(MyDialogBox(dialogs_, nullptr, 4242, RecordingProc, Ctx()), -1);
    EXPECT_EQ(state_.dwMarker, MYTAB_MARKER);
    EXPECT_EQ(state_.bModal, 0);
    Machine().Set("platform", "1");
    EXPECT_EQ(MyDialogBox(dialogs_, nullptr, 4242, RecordingProc, Ctx()), -1);
    EXPECT_EQ(state_.dwMarker, MYTAB_MARKER);
}

// Templates of the test program's own resources: 9001 has no controls and ends with its face name, 9002
// counts two controls and holds one.
TEST_F(DlgBoxTest, BadIdsAndTemplatesFailAsTheDialogManagerDoesAndAnEmptyTemplateOpens) {
    HINSTANCE self = GetModuleHandleW(nullptr);
    struct Case {
        const char* name;
        HINSTANCE instance;
        INT id;
        const char* winver;
        const char* platform;
        INT_PTR result;
        DWORD error; // the last error after a failure
        int seenId;  // GetDlgCtrlID at WM_INITDIALOG, 0: no dialog
    } cases[] = {
        {"missing on 10.0", dialogs_, 4242, "10.0.19045", "2", -1, ERROR_RESOURCE_NAME_NOT_FOUND, 0},
        {"missing by id", dialogs_, 4242, "5.1.2600", "2", -1, ERROR_RESOURCE_NAME_NOT_FOUND, 0},
        {"missing outside NT", dialogs_, 4242, "4.10.1998", "1", -1, ERROR_RESOURCE_NAME_NOT_FOUND, 0},
        {"high bits of the id", dialogs_, 0x10000 + 4242, "10.0.19045", "2", -1,
         ERROR_RESOURCE_NAME_NOT_FOUND, 0},
        {"only the low 16 bits name it", dialogs_, 0x10000 + 151, "10.0.19045", "2", IDOK, 0, 151},
        {"items cut off on 10.0", self, 9002, "10.0.19045", "2", -1, ERROR_INVALID_DATA, 0},
        {"items cut off by id", self, 9002, "5.1.2600", "2", -1, ERROR_INVALID_DATA, 0},
        {"items cut off outside NT", self, 9002, "4.10.1998", "1", -1, ERROR_INVALID_DATA, 0},
        {"no controls on 10.0", self, 9001, "10.0.19045", "2", IDOK, 0, 9001},
        {"no controls by id", self, 9001, "5.1.2600", "2", IDOK, 0, 9001},
        {"no controls outside NT", self, 9001, "4.10.1998", "1", IDOK, 0, 9001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine().Set("winver", c.winver);
        Machine().Set("platform", c.platform);
        g_inside = {};
        // The kit knows a dialog by its 16-bit template id, so the high bits go first: 0x10000 +
        // 151 is 65687, and masking gives 151, the same id that GetDlgCtrlID reports.
        ui_->Script(c.id & 0xFFFF, {}, IDOK);
        SetLastError(0);
        EXPECT_EQ(MyDialogBox(c.instance, nullptr, c.id, RecordingProc, Ctx()), c.result);
        if (c.result == -1) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        EXPECT_EQ(g_inside.opened, c.seenId != 0);
        EXPECT_EQ(g_inside.id, c.seenId);
        EXPECT_EQ(state_.dwMarker, MYTAB_MARKER);
        EXPECT_EQ(state_.bModal, 0);
        ui_.reset(); // the scripts of dialogs that did not open go with the kit
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
    }
}

// The log shows the order: the activation is its first entry and the deactivation its last, and
// the snapshot taken at WM_INITDIALOG holds no deactivation yet, so the dialog started between the
// two.
TEST_F(DlgBoxTest, TheDialogRunsInsideAnActivationAndAFailedOneShowsNone) {
    Machine().Set("winver", "10.0.19045");
    for (int id : {151, 3108}) {
        SCOPED_TRACE(id);
        winplat::comctl::ClearActivationLog();
        g_inside = {};
        ui_->Script(id, {}, IDOK);
        EXPECT_EQ(MyDialogBox(dialogs_, nullptr, id, RecordingProc, Ctx()), IDOK);
        ASSERT_TRUE(g_inside.opened);
        std::vector<std::string> after = winplat::comctl::ActivationLog();
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(after.front(), "ActivateActCtx 1");
        EXPECT_EQ(after.back(), "DeactivateActCtx 0");
        EXPECT_EQ(std::count(g_inside.activations.begin(), g_inside.activations.end(), "DeactivateActCtx 0"),
                  0);
    }
    // The activation fails: no dialog, -1, and the marker comes back.
    winplat::comctl::ClearActivationLog();
    winplat::comctl::FailActivations(1);
    g_inside = {};
    EXPECT_EQ(MyDialogBox(dialogs_, nullptr, 151, RecordingProc, Ctx()), -1);
    EXPECT_FALSE(g_inside.opened);
    EXPECT_EQ(state_.dwMarker, MYTAB_MARKER);
    EXPECT_EQ(state_.bModal, 0);
    // The lone entry shows that a failed activation is not paired with a deactivation.
    EXPECT_EQ(winplat::comctl::ActivationLog(), std::vector<std::string>{"ActivateActCtx failed"});
    // A dialog that cannot be made keeps its error past the deactivation.
    SetLastError(0);
    EXPECT_EQ(MyDialogBox(dialogs_, nullptr, 4242, RecordingProc, Ctx()), -1);
    // The deactivation runs after the failed creation, so a nonzero code here means that it did
    // not wipe the error. A nonzero value is enough; the exact codes are checked in the table of
    // bad ids.
    EXPECT_NE(GetLastError(), 0u);
}

// The template id decides how lParam is read. 2171 gets the same Ctx() that makes 151 hide the
// marker, yet leaves the marker alone; 170 gets the address of a record and must find the context
// inside it.
TEST_F(DlgBoxTest, OnlySheetContextsTouchTheMarker) {
    Machine().Set("winver", "10.0.19045");
    // 2171 takes the caller's own record: the marker stays while the dialog runs.
    g_inside = {};
    ui_->Script(2171, {}, IDOK);
    EXPECT_EQ(MyDialogBox(dialogs_, nullptr, 2171, RecordingProc, Ctx()), IDOK);
    ASSERT_TRUE(g_inside.opened);
    EXPECT_EQ(g_inside.marker, MYTAB_MARKER);
    EXPECT_EQ(g_inside.modal, 0);
    // 170 takes a record that begins with the sheet context.
    struct {
        // Must stay the first member: the address of the record is then the address of this
        // pointer, and the launcher reaches the context through one extra indirection.
        LPCPROPSHEETPAGEW ctx;
        int more;
    } record{core_.Ctx(), 7};
    g_inside = {};
    ui_->Script(170, {}, IDCANCEL);
    EXPECT_EQ(MyDialogBox(dialogs_, nullptr, 170, RecordingProc, reinterpret_cast<LPARAM>(&record)),
              IDCANCEL);
    EXPECT_EQ(g_inside.marker, 0u);
    EXPECT_EQ(g_inside.modal, 1);
    EXPECT_EQ(state_.dwMarker, MYTAB_MARKER);
    // A sheet without a My Tab record: nothing to hide.
    CoreSheet plain;
    // RecordingProc reads g_state whatever sheet is used, so it needs a record to point at even
    // though this sheet has none.
    g_state = &state_;
    ui_->Script(151, {}, IDOK);
    EXPECT_EQ(MyDialogBox(dialogs_, nullptr, 151, RecordingProc, reinterpret_cast<LPARAM>(plain.Ctx())),
              IDOK);
    EXPECT_EQ(SheetWork_GetMyTabState(UiGetSheetWork(plain.Ctx())), nullptr);
}

// ---- Template copies --------------------------------------------------------------------------------------

// An independent walker of the published layouts: the offsets of the font block and of the first item.
struct Walk {
    bool ok = false;
    bool extended = false;
    size_t font = 0, face = 0, items = 0;
    std::u16string faceName;
    WORD point = 0;
};

// Steps over the header, menu, class and title to the font block. It reads that block without
// looking at the style, so the template must have DS_SETFONT and be well formed; just the string
// scan is held to the vector's size.
Walk WalkTemplate(const std::vector<BYTE>& t) {
    Walk w;
    auto u16 = [&](size_t off) { return static_cast<WORD>(t[off] | (t[off + 1] << 8)); };
    auto sz = [&](size_t off) {
        while (off + 2 <= t.size() && u16(off) != 0)
            off += 2;
        return off + 2;
    };
    // An extended template starts with its version word and then the signature 0xFFFF; in a
    // classic one that second word is the high half of the style.
    w.extended = u16(2) == 0xFFFF;
    size_t off = w.extended ? 26 : 18;
    for (int field = 0; field < 2; field++) { // menu, class
        WORD first = u16(off);
        // 0 means none and takes one word, 0xFFFF is followed by an ordinal and takes two, and
        // other values begin a NUL-terminated string.
        off = first == 0 ? off + 2 : first == 0xFFFF ? off + 4 : sz(off);
    }
    off = sz(off); // title
    w.font = off;
    w.point = u16(off);
    w.face = off + (w.extended ? 6 : 2);
    off = sz(w.face);
    for (size_t i = w.face; i + 2 < off; i += 2)
        w.faceName += static_cast<char16_t>(u16(i));
    // Items start on a DWORD boundary: an end at 30 becomes 33 & ~3 = 32, while an end at 28 stays
    // 28.
    w.items = (off + 3) & ~size_t{3};
    w.ok = w.items <= t.size();
    return w;
}

TEST_F(DlgBoxTest, TheCopyEqualsTheResourceButForTheFontBlock) {
    for (int id : {151, 3108}) {
        SCOPED_TRACE(id);
        std::vector<BYTE> res = Resource(id);
        DWORD need = UiLoadDlgTemplate(dialogs_, id, nullptr, 0);
        EXPECT_EQ(need, std::max<DWORD>(2 * res.size(), res.size() + DLGBOX_MAX_GROWTH));
        std::vector<BYTE> small(need - 1, 0xAB);
        EXPECT_EQ(UiLoadDlgTemplate(dialogs_, id, small.data(), need - 1), need);
        EXPECT_EQ(small, std::vector<BYTE>(need - 1, 0xAB)); // nothing written
        std::vector<BYTE> copy(need, 0);
        ASSERT_EQ(UiLoadDlgTemplate(dialogs_, id, copy.data(), need), need);

        Walk a = WalkTemplate(res), b = WalkTemplate(copy);
        ASSERT_TRUE(a.ok && b.ok);
        EXPECT_EQ(a.extended, id == 3108);
        EXPECT_EQ(std::vector<BYTE>(res.begin(), res.begin() + a.font),
                  std::vector<BYTE>(copy.begin(), copy.begin() + b.font));
        EXPECT_EQ(a.faceName, u"MS Shell Dlg");
        EXPECT_EQ(b.faceName, GuiFace());
        WORD point = 0;
        UiGetGuiFontInfo(&point, nullptr, 0, nullptr);
        EXPECT_EQ(b.point, point);
        // A face of another length moves the items, so each side is cut at its own items offset.
        // The length comes from the resource, because the copy has spare bytes after its last
        // item.
        EXPECT_EQ(std::vector<BYTE>(res.begin() + a.items, res.end()),
                  std::vector<BYTE>(copy.begin() + b.items, copy.begin() + b.items + (res.size() - a.items)));
    }
    EXPECT_EQ(UiLoadDlgTemplate(dialogs_, 4242, nullptr, 0), 0u);
}

// A classic template with DS_SETFONT, no menu, class or title, an empty face name and no items.
std::vector<BYTE> TinyTemplate(DWORD style) {
    // The 28 bytes are 18 of header, one zero word each for menu, class and title, the point size
    // at 24 and the NUL of the empty face at 26.
    std::vector<BYTE> t(28, 0);
    std::memcpy(t.data(), &style, 4);
    t[18 + 6] = 8; // point size
    return t;
}

TEST(DlgTemplateTest, ATinyTemplateWhoseFaceGrowsStaysInItsCopy) {
    testkit::ScopedMachine machine;
    std::vector<BYTE> tiny = TinyTemplate(DS_SETFONT | WS_POPUP);
    const DWORD room = static_cast<DWORD>(tiny.size()) + DLGBOX_MAX_GROWTH;
    std::vector<BYTE> copy(room);
    std::memcpy(copy.data(), tiny.data(), tiny.size());
    ASSERT_TRUE(UiSetDlgTemplateFont(copy.data(), tiny.data(), static_cast<DWORD>(tiny.size()), room));
    Walk w = WalkTemplate(std::vector<BYTE>(copy.begin(), copy.end()));
    EXPECT_EQ(w.faceName, GuiFace());
    // Into a buffer that cannot hold the new face nothing is rewritten.
    std::vector<BYTE> cramped(tiny);
    // The buffer holds exactly the 28 bytes of the source, so a face with characters cannot fit;
    // the call must refuse before it changes a byte.
    EXPECT_FALSE(UiSetDlgTemplateFont(cramped.data(), tiny.data(), static_cast<DWORD>(tiny.size()),
                                      static_cast<DWORD>(cramped.size())));
    EXPECT_EQ(cramped, tiny);
    // Without DS_SETFONT the copy stays byte for byte.
    std::vector<BYTE> plain = TinyTemplate(WS_POPUP), plainCopy = plain;
    plainCopy.resize(room);
    EXPECT_TRUE(UiSetDlgTemplateFont(plainCopy.data(), plain.data(), static_cast<DWORD>(plain.size()), room));
    EXPECT_EQ(std::vector<BYTE>(plainCopy.begin(), plainCopy.begin() + plain.size()), plain);
}

TEST(DlgTemplateTest, MalformedTemplatesAreNotWalkedPastTheirEnd) {
    std::vector<BYTE> tiny = TinyTemplate(DS_SETFONT);
    EXPECT_TRUE(UiIsDlgTemplateWhole(tiny.data(), static_cast<DWORD>(tiny.size())));
    EXPECT_FALSE(UiIsDlgTemplateWhole(tiny.data(), 17)); // shorter than the header
    // A title without its NUL inside the size.
    std::vector<BYTE> title(24, 0);
    // Menu and class are the zero words at 18 and 20. The title begins at 22, its one character
    // fills the last two bytes, and no room is left for the NUL.
    title[22] = 'A';
    EXPECT_FALSE(UiIsDlgTemplateWhole(title.data(), static_cast<DWORD>(title.size())));
    // An extended header claims 26 bytes.
    std::vector<BYTE> ex(20, 0);
    // 20 bytes would do for a classic header of 18, so the signature has to be recognised for the
    // size to be rejected.
    ex[0] = 1;
    ex[2] = ex[3] = 0xFF;
    EXPECT_FALSE(UiIsDlgTemplateWhole(ex.data(), static_cast<DWORD>(ex.size())));
    std::vector<BYTE> copy(200);
    EXPECT_FALSE(UiSetDlgTemplateExFont(copy.data(), ex.data(), static_cast<DWORD>(ex.size()), 200));
}

TEST(DlgTemplateTest, TheModelChoosesTheTemplateVariants) {
    testkit::ScopedMachine machine;
    EXPECT_EQ(FaxCoverSheet_PopupDialog(), -1);
    // The rows change cap after SetCmnDcData has been called and the choosers see the changes, so
    // the pointer is kept, not a copy. The record has to live until the pointer is cleared at the
    // end.
    static CMNDCDATA cap;
    std::memset(&cap, 0, sizeof(cap));
    SetCmnDcData(&cap);
    CMNDCFEATURE& f = cap.Feature;
    struct Case {
        // Writes just the fields its row needs; the others keep their values from earlier rows.
        // The overlay rows therefore set both of their fields: (1, 2) gives 212, (2, 1) gives 119
        // and (0, 2) gives 195.
        std::function<void()> set;
        std::function<INT()> choose;
        INT expected;
    } cases[] = {
        {[&] { f.nDlg_EasySet = 2; }, DlgBox_SaveEasySetTemplate, 220},
        {[&] { f.nDlg_EasySet = 1; }, DlgBox_SaveEasySetTemplate, 167},
        {[&] { f.nOverlay_DlgType = 1, f.nSoftOverlay_DlgType = 2; }, DlgBox_OverlayInfoTemplate, 212},
        {[&] { f.nOverlay_DlgType = 2, f.nSoftOverlay_DlgType = 1; }, DlgBox_OverlayInfoTemplate, 119},
        {[&] { f.nOverlay_DlgType = 0, f.nSoftOverlay_DlgType = 2; }, DlgBox_OverlayInfoTemplate, 195},
        {[&] { f.nPrinterOverlay_MgrType = 2; }, DlgBox_ManageOvlFormTemplate, 194},
        {[&] { f.nPrinterOverlay_MgrType = 1; }, DlgBox_ManageOvlFormTemplate, 127},
        {[&] { f.nDateTimePage_DlgType = 4; }, DlgBox_DateTimePageEditTemplate, 224},
        {[&] { f.nDateTimePage_DlgType = 1; }, DlgBox_DateTimePageEditTemplate, 2055},
        {[&] { f.nDateTimePage_DlgType = 2; }, DlgBox_DateTimePageEditTemplate, 191},
        {[&] { f.nColorProfile_MgrType = 4; }, DlgBox_ManageProfileTemplate, 219},
        {[&] { f.nColorProfile_MgrType = 1; }, DlgBox_ManageProfileTemplate, 218},
        {[&] { f.nHeaderFooter_DlgType = 2; }, DlgBox_HeaderFooterEditTemplate, 223},
        {[&] { f.nHeaderFooter_DlgType = 1; }, DlgBox_HeaderFooterEditTemplate, 185},
        {[&] { f.nCopyProtect = 256; }, DlgBox_CopyProtectEditTemplate, 3270},
        {[&] { f.nCopyProtect = 1; }, DlgBox_CopyProtectEditTemplate, 2124},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(c.choose(), c.expected);
    }
    CoreSheet core;
    sheettest::PluginDocSheet plugin;
    // Indexed by nDlg_ColorSetting; the first column is for the core sheet, the second for the
    // plug-in document sheet. Types 0, 2 and 9 share a pair, and types 1 and 3 differ in the
    // second column alone.
    const INT colour[10][2] = {{125, 124},   {123, 122},   {125, 124},   {123, 128},   {2506, 2505},
                               {2508, 2507}, {2530, 2529}, {2590, 2589}, {3296, 3295}, {125, 124}};
    for (INT type = 0; type <= 9; type++) {
        f.nDlg_ColorSetting = type;
        EXPECT_EQ(DlgBox_ColorSettingTemplate(core.Ctx()), colour[type][0]) << type;
        EXPECT_EQ(DlgBox_ColorSettingTemplate(plugin.Ctx()), colour[type][1]) << type;
    }
    // cap is static and outlives the test, but the global pointer must not carry this test's model
    // into later ones.
    SetCmnDcData(nullptr);
}

} // namespace
