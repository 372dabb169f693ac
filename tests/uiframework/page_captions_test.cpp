// Every page of the document and device sheets relabelled as its procedure relabels it: the common column
// from the description's common table, the page's own controls from the page's table; no caption of a push
// button, check box, radio button or group box is then wider than the room its button draws it in.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <string>
#include <vector>

#include "../uicore/button_captions.hpp"
#include "framework/uidispstr.h"
#include "library_sheet_fixture.hpp"
#include "startup/uniglobals.h"

namespace {

struct PageRow {
    int id;
    bool commonColumn; // a document page: the common column on the left
};

// The pages of the Q8450N's document sheet (after My Tab, which relabels itself) and device sheet.
const PageRow kPages[] = {{100, true}, {101, true}, {112, true},  {190, true},
                          {105, true}, {187, true}, {102, false}, {107, false}};

INT_PTR CALLBACK RelabellingProc(HWND h, UINT msg, WPARAM, LPARAM lParam) {
    if (msg != WM_INITDIALOG)
        return FALSE;
    const auto* psp = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    const int id = static_cast<int>(reinterpret_cast<ULONG_PTR>(psp->pszTemplate));
    if (psp->lParam)
        ReplaceDlgDispStringCmnItem(h, GetDispStrTable("Property_0", 0), id, nullptr);
    if (const DLGDISPSTR* own = GetDispStrTableById(id))
        ReplaceDlgDispString(h, own);
    return TRUE;
}

class RelabelledCaptionsTest : public uiftest::LibrarySheetTest {};

TEST_F(RelabelledCaptionsTest, EveryButtonShowsItsWholeRelabelledCaption) {
    std::vector<captions::Clipped> clipped;
    int measured = 0, relabelled = 0;
    for (const PageRow& p : kPages) {
        SCOPED_TRACE(p.id);
        PROPSHEETPAGEW psp{};
        psp.dwSize = sizeof(psp);
        psp.hInstance = dialogs_;
        psp.pszTemplate = MAKEINTRESOURCEW(p.id);
        psp.pfnDlgProc = RelabellingProc;
        psp.lParam = p.commonColumn ? 1 : 0;
        HPROPSHEETPAGE page = CreatePropertySheetPageW(&psp);
        PROPSHEETHEADERW h{};
        h.dwSize = sizeof(h);
        h.dwFlags = PSH_MODELESS;
        h.pszCaption = u"ORVANTE Q8450N";
        h.nPages = 1;
        h.phpage = &page;
        sheet_ = reinterpret_cast<HWND>(PropertySheetW(&h));
        ASSERT_NE(sheet_, nullptr);
        ui_->Pump();
        HWND shown = PropSheet_IndexToHwnd(sheet_, 0);
        ASSERT_NE(shown, nullptr);
        relabelled += GetDispStrTableById(p.id) ? 1 : 0;
        captions::MeasurePage(shown, p.id, clipped, measured);
        DestroyWindow(sheet_);
        sheet_ = nullptr;
    }
    EXPECT_EQ(relabelled, 8); // every page has a table of its own
    EXPECT_GT(measured, 60);
    EXPECT_TRUE(clipped.empty()) << captions::Report(clipped);
}

} // namespace
