// The page view on the description and the image library of the driver folder, with the device library
// that records its printer pictures bound into the procedure table; sheets of the dialog library's pages
// whose procedure acts as a page (the view hook for every message, the view painted from WM_DRAWITEM).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/ui.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "framework/uisheetwork.h"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"
#include "view/viewframe.h"

namespace viewtest {

// One call the recording device library saw.
struct DrawCall {
    RECT rc;
    POINT ptOrigin;
    BYTE abRequest[177];
};

inline int g_pageId = 0;

// A page: the view hook first, then the paint of its view control.
inline INT_PTR CALLBACK TestPageProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG)
        SetWindowLongPtrW(h, DWLP_USER, lParam);
    // The page id each page window was created with.
    static std::map<HWND, int> ids;
    if (msg == WM_INITDIALOG)
        ids[h] = g_pageId;
    const INT nPageId = ids.count(h) ? ids[h] : g_pageId;
    View_PageHook(nPageId, h, msg, wParam, lParam);
    if (msg == WM_DRAWITEM) {
        const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (static_cast<INT>(d->CtlID) == View_GetViewCtrlId(nPageId))
            View_PaintPreview(nPageId, h, d->hDC, &d->rcItem, UiGetSheetContext(h), 0);
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}

class ViewTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        images_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_R.DLL").c_str());
        ASSERT_NE(images_, nullptr);
        InitCommonControls();
        AllocMessageStrTable();
        AllocViewTipsStrTable();
        InitGlobalTables(images_);
        ASSERT_NE(GetCmnDcData(), nullptr);
        SetImgResInst(images_);
        dialogs_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_S.DLL").c_str());
        ASSERT_NE(dialogs_, nullptr);
        recorder_ = LoadLibraryW(testkit::WinPath(testkit::TestLibDir() + "/viewframe/WDRX7T_D.DLL").c_str());
        ASSERT_NE(recorder_, nullptr);
        LoadDDProcLib(recorder_);
        ASSERT_NE(GetDDProc(DDPROC_DrawPrinterView), nullptr);
        Calls(true);
    }
    void TearDown() override {
        if (sheet_ != nullptr)
            DestroyWindow(sheet_);
        FreeDDProcLib();
        SetImgResInst(nullptr);
        ReleaseGlobalTables();
        FreeViewTipsStrTable();
        FreeMessageStrTable();
        FreeLibrary(recorder_);
        FreeLibrary(dialogs_);
        FreeLibrary(images_);
        ui_.reset();
        MachineTest::TearDown();
    }

    // The pictures the device library was asked for since the last clear.
    std::vector<DrawCall> Calls(bool clear = false) {
        using Fn = INT(WINAPI*)(BYTE*, INT, BOOL);
        auto fn = reinterpret_cast<Fn>(GetProcAddress(recorder_, "RecD_GetCalls"));
        std::vector<DrawCall> calls(16);
        const INT n = fn(reinterpret_cast<BYTE*>(calls.data()),
                         static_cast<INT>(calls.size() * sizeof(DrawCall)), clear);
        calls.resize(n);
        return calls;
    }

    // A modeless sheet of the page templates on one sheet record.
    HWND OpenSheet(LPARAM record, std::vector<int> ids) {
        std::vector<HPROPSHEETPAGE> handles;
        for (int id : ids) {
            PROPSHEETPAGEW psp{};
            psp.dwSize = sizeof(psp);
            psp.hInstance = dialogs_;
            psp.pszTemplate = MAKEINTRESOURCEW(id);
            psp.pfnDlgProc = TestPageProc;
            psp.lParam = record;
            handles.push_back(CreatePropertySheetPageW(&psp));
        }
        // Pages are created when first shown; each takes the id the test names before showing it.
        g_pageId = ids[0];
        PROPSHEETHEADERW h{};
        h.dwSize = sizeof(h);
        h.dwFlags = PSH_MODELESS;
        h.pszCaption = u"Q8450N";
        h.nPages = static_cast<UINT>(handles.size());
        h.phpage = handles.data();
        sheet_ = reinterpret_cast<HWND>(PropertySheetW(&h));
        ui_->Pump();
        return sheet_;
    }
    HWND ShowPage(int index, int id) {
        g_pageId = id;
        ui_->ClickTab(sheet_, index);
        ui_->Pump();
        return testkit::Ui::CurrentPage(sheet_);
    }
    static std::u16string Text(HWND dlg, int id) {
        WCHAR s[128] = {};
        GetDlgItemTextW(dlg, id, s, 128);
        return s;
    }

    std::unique_ptr<testkit::Ui> ui_;
    HMODULE images_ = nullptr;
    HMODULE dialogs_ = nullptr;
    HMODULE recorder_ = nullptr;
    HWND sheet_ = nullptr;
    // Declared after the windows' owners so that it outlives the sheet that TearDown destroys.
    sheettest::CoreSheet core_;
};

// The sheet's DEVOPTION inside its working SELFDMODE.
inline PDEVOPTION DevOptionOf(sheettest::CoreSheet& core) {
    return reinterpret_cast<PDEVOPTION>(reinterpret_cast<BYTE*>(core.self.get()) + 8036);
}

} // namespace viewtest
