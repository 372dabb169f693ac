// Dialogs and pages relabelled from their display-string tables: the Basic page of the dialog library with
// the common table in the items form and its own table, against the texts of the description source; the
// table rules on a small table of the test's own; single texts by key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <testkit/machine.hpp>
#include <testkit/printer.hpp>
#include <testkit/printer_fixture.hpp>
#include <testkit/ui.hpp>

#include "framework/uidispstr.h"
#include "library_sheet_fixture.hpp"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace {

using Labels = std::vector<std::pair<int, std::u16string>>;

std::u16string TextOf(HWND h) {
    WCHAR text[200] = {};
    GetWindowTextW(h, text, 200);
    return text;
}

// What the Basic page's procedure does at WM_INITDIALOG.
enum class Relabelling { CommonItems, CommonItemsAndOwn };
Relabelling g_relabelling = Relabelling::CommonItemsAndOwn;

INT_PTR CALLBACK BasicPageProc(HWND h, UINT msg, WPARAM, LPARAM lParam) {
    if (msg != WM_INITDIALOG)
        return FALSE;
    const auto* psp = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    EXPECT_EQ(ReplaceDlgDispStringCmnItem(h, GetDispStrTable("Property_0", 0), 100,
                                          reinterpret_cast<LPVOID>(psp->lParam)),
              1);
    if (g_relabelling == Relabelling::CommonItemsAndOwn) {
        EXPECT_EQ(ReplaceDlgDispString(h, GetDispStrTableById(100)), 1);
    }
    return TRUE;
}

class DispStrTest : public uiftest::LibrarySheetTest {
protected:
    // A modeless sheet of the Basic page template; returns the page.
    HWND OpenBasicPage(Relabelling relabelling) {
        g_relabelling = relabelling;
        PROPSHEETPAGEW psp{};
        psp.dwSize = sizeof(psp);
        psp.hInstance = dialogs_;
        psp.pszTemplate = MAKEINTRESOURCEW(100);
        psp.pfnDlgProc = BasicPageProc;
        HPROPSHEETPAGE page = CreatePropertySheetPageW(&psp);
        PROPSHEETHEADERW h{};
        h.dwSize = sizeof(h);
        h.dwFlags = PSH_MODELESS;
        h.pszCaption = u"ORVANTE Q8450N";
        h.nPages = 1;
        h.phpage = &page;
        sheet_ = reinterpret_cast<HWND>(PropertySheetW(&h));
        ui_->Pump();
        return PropSheet_IndexToHwnd(sheet_, 0);
    }
};

// The common table's labels, typed from the description source (section Property_0): the view button
// starts with the first of its six labels.
const Labels kCommonLabels = {
    {1130, u"Printer View"}, {1201, u"Printer Information..."}, {1131, u"Deve Zer:"}, {1133, u"Save..."},
    {1134, u"Edit..."},
};

TEST_F(DispStrTest, TheCommonTableInItsItemsFormLabelsTheControlsAndLeavesTheCaption) {
    HWND page = OpenBasicPage(Relabelling::CommonItems);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(TextOf(page), u"Basics"); // the template's caption
    for (const auto& [id, text] : kCommonLabels)
        EXPECT_EQ(TextOf(GetDlgItem(page, id)), text) << id;
    // Controls the table does not name keep their template texts.
    EXPECT_EQ(TextOf(GetDlgItem(page, 1001)), u"Original Document Size");
}

TEST_F(DispStrTest, APageRelabelledFromItsTableShowsTheDescriptionsTexts) {
    HWND page = OpenBasicPage(Relabelling::CommonItemsAndOwn);
    ASSERT_NE(page, nullptr);
    // Typed from the description source, section Property_1.
    const Labels own = {
        {1001, u"Original Size:"},   {1036, u"Output Size:"},    {1227, u"Auto"},
        {1228, u"Manual"},           {1178, u"Zoom (%d - %d)"},  {1063, u"Orientation"},
        {1020, u"Portrait"},         {1023, u"Landscape"},       {1005, u"Paper Type:"},
        {1008, u"Paper Source:"},    {1064, u"Copies:"},         {1014, u"Collate"},
        {1136, u"Output Method:"},   {1285, u"User Setting..."}, {2170, u"Authentication..."},
        {1193, u"Paper Option 1"},   {1194, u"Paper Option 2"},  {1018, u"Offset"},
        {1898, u"Paper Setting..."}, {1287, u"Tray Setting..."},
    };
    EXPECT_EQ(TextOf(page), u"Basic");
    for (const auto& [id, text] : own)
        EXPECT_EQ(TextOf(GetDlgItem(page, id)), text) << id;
    for (const auto& [id, text] : kCommonLabels)
        EXPECT_EQ(TextOf(GetDlgItem(page, id)), text) << id;
    ui_->Pump();
    testkit::Picture picture = ui_->WindowPicture(sheet_);
    ui_->SaveWindowPng(sheet_, UIF_PICTURE_DIR "/basic_relabelled.png");
    std::string why;
    EXPECT_TRUE(testkit::Ui::MatchesGolden(picture, UIF_GOLDEN_DIR "/basic_relabelled.png", &why)) << why;
}

// A small table on a dialog of the library: record 0 names the caption twice, ids of -1, an empty text,
// a control the dialog lacks and a text that fills its field without an end.
TEST_F(DispStrTest, TheTableRulesOnASmallTable) {
    DLGDISPSTR table[6] = {};
    auto row = [](DLGDISPSTR& r, std::vector<int> ids, const std::u16string& text, const char* key) {
        r = DLGDISPSTR{};
        for (size_t i = 0; i < ids.size(); i++)
            r.anCtrlId[i] = ids[i];
        std::copy(text.begin(), text.end(), r.szText);
        strncpy(r.szKey, key, sizeof(r.szKey));
    };
    row(table[0], {151, 151}, u"Caption", "Caption");
    row(table[1], {-1, IDOK}, u"Accept", "OkKey");
    row(table[2], {IDCANCEL}, u"", "Empty");
    row(table[3], {4242, IDCANCEL}, u"Stop", "Missing");
    for (WCHAR& c : table[4].szText)
        c = u'x';
    table[4].anCtrlId[0] = 9;
    strncpy(table[4].szKey, "Long", sizeof(table[4].szKey));
    // table[5] ends the table.
    HWND dlg = CreateDialogParamW(
        dialogs_, MAKEINTRESOURCEW(151), nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; },
        0);
    ASSERT_NE(dlg, nullptr);
    // The dialog's own WM_SETTEXT messages, counted.
    static int captions;
    static WNDPROC previous;
    captions = 0;
    previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(dlg, GWLP_WNDPROC));
    SetWindowLongPtrW(dlg, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(+[](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
                          if (msg == WM_SETTEXT)
                              ++captions;
                          return CallWindowProcW(previous, h, msg, w, l);
                      }));
    std::u16string cancelBefore = TextOf(GetDlgItem(dlg, IDCANCEL));
    EXPECT_EQ(ReplaceDlgDispString(dlg, table), 1);
    EXPECT_EQ(TextOf(dlg), u"Caption");
    EXPECT_EQ(captions, 2);
    EXPECT_EQ(TextOf(GetDlgItem(dlg, IDOK)), u"Accept");
    EXPECT_EQ(TextOf(GetDlgItem(dlg, IDCANCEL)), u"Stop");
    EXPECT_NE(cancelBefore, u"Stop");
    if (HWND help = GetDlgItem(dlg, 9)) {
        EXPECT_EQ(TextOf(help), std::u16string(95, u'x'));
    }
    // The items form: record 0's ids are control ids, records 1 to 5 skipped, the caption untouched.
    SetWindowTextW(dlg, u"Before");
    captions = 0;
    row(table[0], {IDCANCEL}, u"First", "Caption");
    UiReplaceDispStringItems(dlg, table);
    EXPECT_EQ(TextOf(dlg), u"Before");
    EXPECT_EQ(captions, 0);
    EXPECT_EQ(TextOf(GetDlgItem(dlg, IDCANCEL)), u"First");
    EXPECT_EQ(TextOf(GetDlgItem(dlg, IDOK)), u"Accept");
    SetWindowLongPtrW(dlg, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    DestroyWindow(dlg);
    // Nothing to relabel, nothing done.
    EXPECT_EQ(ReplaceDlgDispString(nullptr, table), 1);
    EXPECT_EQ(ReplaceDlgDispStringCmnItem(dlg, nullptr, 0, nullptr), 1);

    // Keys are found exactly, case included; the text is cut to the buffer.
    WCHAR text[8] = {};
    EXPECT_EQ(UiGetDispStringByKey(table, "OkKey", text, 8), 1);
    EXPECT_EQ(std::u16string(text), u"Accept");
    EXPECT_EQ(UiGetDispStringByKey(table, "OKKEY", text, 8), 0);
    EXPECT_EQ(UiGetDispStringByKey(table, "OkKe", text, 8), 0);
    EXPECT_EQ(UiGetDispStringByKey(table, "Long", text, 8), 1);
    EXPECT_EQ(std::u16string(text), std::u16string(7, u'x'));
    EXPECT_EQ(UiGetDispStringByKey(GetDispStrTableById(100), "Prop_Basic", text, 8), 1);
    EXPECT_EQ(std::u16string(text), u"Basic");
}

} // namespace
