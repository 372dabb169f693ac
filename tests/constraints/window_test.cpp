// The engine's steps on a dialog's windows: forced values shown without notifications, the controls a rule
// disables, hidden controls, the focus, and the boxes.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/ui.hpp>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "constraints/csteval.h"
#include "constraints/cstitems.h"
#include "constraints/cstpasses.h"
#include "../devmode/sheet_fixture.hpp"
#include "framework/uisheet.h"
#include "framework/uisheetwork.h"
#include "framework/uidlgctl.h"

namespace {

// An in-memory dialog template: a combo box 1011 with companions 1012 (static) and 1013 (hidden static), a
// check box 1020, an edit 1030 and an OK button.
class DialogTemplate {
public:
    // Words go in the order of the Win32 DLGTEMPLATE layout: style, extended style, item count,
    // position and size, menu, class, title. DS_SETFONT in the style is what makes the point size
    // and typeface after the title part of the header.
    DialogTemplate() {
        Dword(DS_SETFONT | WS_POPUP | WS_CAPTION | WS_VISIBLE);
        Dword(0);
        // The item count must equal the number of Item calls below, or the dialog manager reads
        // too few items or runs past the data.
        Word(5);
        Word(0), Word(0), Word(200), Word(120);
        Word(0), Word(0), Text(u"Test"), Word(8), Text(u"MS Shell Dlg");
        Item(1011, 0x0085, CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL | WS_VISIBLE, 10, 10, 100, 80);
        Item(1012, 0x0082, WS_VISIBLE, 120, 10, 60, 10);
        Item(1013, 0x0082, 0, 120, 24, 60, 10);
        Item(1020, 0x0080, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 10, 40, 100, 12);
        Item(1030, 0x0081, ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 10, 60, 50, 12);
    }
    // The pointer leads into words_, so it holds only while this object lives and no more words
    // are added.
    LPCDLGTEMPLATEW Get() const { return reinterpret_cast<LPCDLGTEMPLATEW>(words_.data()); }

private:
    void Word(WORD w) { words_.push_back(w); }
    // The low word goes first, as a little-endian DWORD lies in memory: 0x00010002 is stored as
    // 0x0002, 0x0001.
    void Dword(DWORD d) { Word(LOWORD(d)), Word(HIWORD(d)); }
    void Text(const std::u16string& s) {
        for (char16_t c : s)
            Word(c);
        Word(0);
    }
    // Each item must start on a DWORD boundary, counted here in words from the start of the
    // template. The header takes 30 words, so the first item needs no padding; an item takes 13,
    // so the next would start at word 43 and gets one zero word first.
    void Align() {
        if (words_.size() % 2 != 0)
            Word(0);
    }
    // WS_VISIBLE is not added here, so an item passed without it, such as 1013, is created hidden.
    void Item(WORD id, WORD cls, DWORD style, short x, short y, short cx, short cy) {
        Align();
        Dword(style | WS_CHILD);
        Dword(0);
        Word(x), Word(y), Word(cx), Word(cy), Word(id);
        // 0xFFFF announces a predefined class atom instead of a class name: 0x0080 button, 0x0081
        // edit, 0x0082 static, 0x0085 combo box. The two zeros are an empty title and no creation
        // data.
        Word(0xFFFF), Word(cls), Word(0), Word(0);
    }
    std::vector<WORD> words_;
};

INT_PTR CALLBACK Plain(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

// strncpy adds no terminator when the key fills szKey, so keys must be shorter than the field.
CSTOPTIONHEAD Record(const char* key, LONG value) {
    CSTOPTIONHEAD h = {};
    h.cbSize = sizeof(CSTOPTIONHEAD);
    strncpy(h.szKey, key, sizeof(h.szKey));
    h.nValue = value;
    return h;
}

class CstWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        dlg_ = CreateDialogIndirectParamW(nullptr, tmpl_.Get(), nullptr, Plain, 0);
        ASSERT_NE(dlg_, nullptr);
        // Rows 0 to 2 are filled below; row 3 keeps its zeros.
        rows_.assign(4, CSTITEM{});
        Row(0, u"Staple", 1011, CST_CTRL_COMBO, {1012, 1013});
        Row(1, u"Collate", 1020, CST_CTRL_CHECK, {});
        Row(2, u"Copies", 1030, CST_CTRL_NUMBER, {});
        // The table is the vector's own storage, so rows_ must not be resized while it is set.
        // Tests change rows in place.
        Cst_SetEvalItemTable((HGLOBAL)rows_.data());
        Cst_ItemTableChanged();
        HWND combo = GetDlgItem(dlg_, 1011);
        for (size_t i = 0; i < 3; i++) {
            SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)u"x");
            // Each entry carries a pointer to its record, so records_ must outlive the combo box.
            // The box has no CBS_SORT, so the string just added sits at index i.
            SendMessageW(combo, CB_SETITEMDATA, i, (LPARAM)&records_[i]);
        }
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
        // Messages left over from the setup are delivered and then dropped from the log, so a test
        // sees only the notifications it caused itself.
        ui_->Pump();
        ui_->ClearLog();
    }
    // The table is withdrawn before rows_ is destroyed, and the dialog goes before the harness
    // that watches it.
    void TearDown() override {
        Cst_SetEvalItemTable(nullptr);
        Cst_ItemTableChanged();
        DestroyWindow(dlg_);
        ui_.reset();
    }
    void Row(int i, const char16_t* keyword, DWORD id, DWORD type, std::vector<DWORD> companions) {
        CSTITEM& r = rows_[i];
        r.dwCtrlId = id;
        r.dwCtrlType = type;
        r.nForcedValue = -1;
        for (size_t k = 0; k < companions.size(); k++)
            r.adwCompanionIds[k] = companions[k];
        std::u16string s = keyword;
        // No terminator is copied; the keyword ends at the zeros left by CSTITEM{}.
        std::copy(s.begin(), s.end(), reinterpret_cast<char16_t*>(r.szKeyword));
    }
    bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(dlg_, id)) != 0; }
    // The style bit is read because IsWindowVisible would also depend on the parent's visibility.
    bool Visible(int id) { return (GetWindowLongW(GetDlgItem(dlg_, id), GWL_STYLE) & WS_VISIBLE) != 0; }

    testkit::ScopedMachine machine_;
    std::unique_ptr<testkit::Ui> ui_;
    DialogTemplate tmpl_;
    HWND dlg_ = nullptr;
    std::vector<CSTITEM> rows_;
    // The values differ from the list positions, so a lookup by value can be told from one by
    // index: value 7 is entry 2, and 5 belongs to none.
    CSTOPTIONHEAD records_[3] = {Record("None", 0), Record("OneStapleLeftTop", 4),
                                 Record("TwoStaplesLeft", 7)};
};

TEST_F(CstWindow, TheDialogHasOnlyItsOwnControls) {
    EXPECT_TRUE(Cst_DialogHasItem(dlg_, 1011));
    EXPECT_FALSE(Cst_DialogHasItem(dlg_, 1099));
    // Unused companion slots of a row hold 0, so id 0 has to count as absent.
    EXPECT_FALSE(Cst_DialogHasItem(dlg_, 0));
    EXPECT_FALSE(Cst_DialogHasItem(nullptr, 1011));
}

TEST_F(CstWindow, AForcedValueIsShownWithoutANotification) {
    Cst_ShowForcedValue(dlg_, 0, 7);
    EXPECT_EQ(SendDlgItemMessageW(dlg_, 1011, CB_GETCURSEL, 0, 0), 2);
    Cst_ShowForcedValue(dlg_, 0, 5); // no entry has it: the selection stays
    EXPECT_EQ(SendDlgItemMessageW(dlg_, 1011, CB_GETCURSEL, 0, 0), 2);
    Cst_ShowForcedValue(dlg_, 1, 1);
    EXPECT_EQ(SendDlgItemMessageW(dlg_, 1020, BM_GETCHECK, 0, 0), BST_CHECKED);
    ui_->Pump();
    EXPECT_TRUE(ui_->Notifications(dlg_).empty());
    // The edit is forced after the log was checked, so the test makes no statement about
    // notifications from a number. ES_NUMBER restricts typing only, so a set text may hold a minus
    // sign.
    Cst_ShowForcedValue(dlg_, 2, -3);
    BOOL ok = FALSE;
    EXPECT_EQ((INT)GetDlgItemInt(dlg_, 1030, &ok, TRUE), -3);
}

TEST_F(CstWindow, AForcedNumberMarksTheSheetSoTheEditsHandlerSkipsItsCheck) {
    sheettest::CoreSheet core;
    SetWindowLongPtrW(dlg_, DWLP_USER, reinterpret_cast<LONG_PTR>(core.Ctx()));
    PSHEETWORK work = UiGetSheetWork(core.Ctx());
    ASSERT_NE(work, nullptr);
    // A bit is set beforehand so that the test notices if the mark overwrites the other flags
    // instead of being added to them.
    SheetWork_Write<DWORD>(work, SHEETWORK_DLGFLAGS, 0x1u);
    Cst_ShowForcedValue(dlg_, 1, 1); // a check box: no mark
    EXPECT_EQ(SheetWork_Read<DWORD>(work, SHEETWORK_DLGFLAGS), 0x1u);
    Cst_ShowForcedValue(dlg_, 2, 12);
    EXPECT_EQ(SheetWork_Read<DWORD>(work, SHEETWORK_DLGFLAGS), 0x1u | SHEETWORK_DLGFLAGS_FORCEDNUMBER);
    // core ends with this test while the dialog lives until TearDown, so the dialog must not keep
    // the pointer.
    SetWindowLongPtrW(dlg_, DWLP_USER, 0);
}

TEST_F(CstWindow, ADisabledRowTakesItsCompanionsAndTheFocus) {
    SetFocus(GetDlgItem(dlg_, 1011));
    rows_[0].dwCtrlState = 1;
    Cst_SetItemControls(dlg_, 0, 0, 1011);
    EXPECT_FALSE(Enabled(1011));
    EXPECT_FALSE(Enabled(1012));
    EXPECT_FALSE(Enabled(1013));
    // Windows does not move the focus away from a control that gets disabled, so the engine has to
    // hand it to the dialog.
    EXPECT_EQ(GetFocus(), dlg_);
    // Enabled again: the hidden companion stays hidden and disabled.
    rows_[0].dwCtrlState = 0;
    Cst_SetItemControls(dlg_, 0, 0, 1011);
    EXPECT_TRUE(Enabled(1011));
    EXPECT_TRUE(Enabled(1012));
    EXPECT_FALSE(Enabled(1013));
    EXPECT_FALSE(Visible(1013));
}

TEST_F(CstWindow, TheFocusStaysWhenAnotherControlChanged) {
    HWND check = GetDlgItem(dlg_, 1020);
    SetFocus(check);
    rows_[0].dwCtrlState = 1;
    Cst_SetItemControls(dlg_, 0, 0, 1020);
    EXPECT_FALSE(Enabled(1011));
    EXPECT_EQ(GetFocus(), check);
}

// A page's own condition and the rules' lock of its dialog: enabled only when both allow it.
TEST_F(CstWindow, ABoundControlIsEnabledWhenAllowedAndNotLocked) {
    rows_[0].adwDialogIds[0] = 3108;
    rows_[0].dwCtrlState = 1;
    rows_[1].adwDialogIds[0] = 2055;
    rows_[2].adwDialogIds[0] = 191;
    rows_[2].adwDialogIds[1] = 2055;
    rows_[2].dwCtrlState = 1;
    struct Case {
        DWORD dialog, ctrl;
        BOOL allow;
        INT enabled;
    } cases[] = {
        {3108, 1011, TRUE, 0}, {3108, 1011, FALSE, 0}, // locked
        {2055, 1020, TRUE, 1}, {2055, 1020, FALSE, 0}, // not locked: the condition decides
        {2055, 1030, TRUE, 0},                         // the second dialog of the row
        {100, 1030, TRUE, 1},                          // no row of this dialog lists the control
        {0, 1030, TRUE, 0},                            // any dialog: the first row that lists one
        {0, 1099, TRUE, 1},                            // no row at all
    };
    for (const Case& c : cases) {
        // Each control starts in the opposite of the expected state, so a call that does nothing
        // fails the check. For 1099 there is no window and only the return value is tested.
        EnableWindow(GetDlgItem(dlg_, (INT)c.ctrl), !c.enabled);
        EXPECT_EQ(Cst_EnableBoundControl(dlg_, c.dialog, c.ctrl, (HGLOBAL)rows_.data(), c.allow), c.enabled)
            << c.dialog << "/" << c.ctrl << "/" << c.allow;
        if (c.ctrl != 1099) {
            EXPECT_EQ(Enabled((INT)c.ctrl), c.enabled != 0) << c.dialog << "/" << c.ctrl << "/" << c.allow;
        }
    }
    // Enabling never shows a hidden control.
    EXPECT_EQ(Cst_EnableBoundControl(dlg_, 2055, 1013, (HGLOBAL)rows_.data(), TRUE), 1);
    // The template creates 1013 enabled, so the call itself disabled it, although it returned 1:
    // the result tells whether the control is allowed, not the window's state.
    EXPECT_FALSE(Enabled(1013));
    EXPECT_FALSE(Visible(1013));
    // Without an item table nothing is locked.
    EXPECT_EQ(Cst_EnableBoundControl(dlg_, 3108, 1011, nullptr, TRUE), 1);
    EXPECT_TRUE(Enabled(1011));
}

TEST_F(CstWindow, TheQuestionAndTheWarningAreBoxesOfTheActiveWindow) {
    CSTCOLLECTION q = {};
    // The text holds a backslash and an n as two characters; the box shows a space and a line feed
    // in their place, so the length stays 10.
    std::u16string text = u"Lead\\nline";
    std::copy(text.begin(), text.end(), reinterpret_cast<char16_t*>(q.szText));
    // The answers serve the two questions in turn; the warning is the third box and its result is
    // not used.
    ui_->AnswerMessageBoxes({IDNO, IDYES});
    EXPECT_FALSE(Cst_AskChangeQuestion(dlg_, &q));
    EXPECT_TRUE(Cst_AskChangeQuestion(dlg_, &q));
    CSTCOLLECTION w = q;
    Cst_ShowWarning(dlg_, &w);
    auto boxes = ui_->MessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, u"Lead \nline");
    EXPECT_EQ(boxes[0].flags, (UINT)(MB_ICONQUESTION | MB_YESNO));
    EXPECT_EQ(boxes[2].flags, (UINT)(MB_ICONWARNING | MB_OK));
}

TEST(DlgEnableVisibleItem, EnablingNeverShowsAHiddenControl) {
    testkit::ScopedMachine machine;
    DialogTemplate tmpl;
    HWND d = CreateDialogIndirectParamW(nullptr, tmpl.Get(), nullptr, Plain, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(DlgHasItem(d, 1013));
    DlgEnableVisibleItem(d, 1013, TRUE);
    // The hidden control was created enabled, so a request to enable it in fact disables it.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1013)));
    EXPECT_FALSE(GetWindowLongW(GetDlgItem(d, 1013), GWL_STYLE) & WS_VISIBLE);
    DlgEnableVisibleItem(d, 1012, FALSE);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1012)));
    EXPECT_TRUE(GetWindowLongW(GetDlgItem(d, 1012), GWL_STYLE) & WS_VISIBLE);
    DlgEnableVisibleItem(d, 1012, TRUE);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1012)));
    DestroyWindow(d);
}

} // namespace
