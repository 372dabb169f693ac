// Stand-in page procedures of the probe build: the document pages that My Tab hosts and the library does not
// have yet (the Basics page is the library's own), reduced to what a page does with its controls and its
// sheet. Each one relabels its controls from its display-string table, fills its combo boxes, reports a
// change with MyTabSetChanged and UiMarkPageChanged, takes the commands of the controls of its own groups,
// answers the Default button on every page, clears the sheet's first watermark list when the Overlay page
// starts (as a page reading an empty store would) and refuses PSN_KILLACTIVE through UiSetPageWindowLong when
// the test asks it to. Like every document page it stores its control rectangles for My Tab, frees them when
// it goes and offers the My Tab menu first on a right-click. Every call is logged.
#include <windows.h>

#include <prsht.h>

#include <string.h>

#include <drvrecords.h>

#include "framework/uimytabgroups.h"
#include "framework/uimytabhooks.h"
#include "framework/uimytabpage.h"
#include "framework/uisheet.h"
#include "framework/uisheetwork.h"
#include "startup/uniglobals.h"
#include "probe.h"

namespace {

PROBEPAGECALL s_aLog[PROBE_PAGE_LOG];
UINT s_nLog = 0;
INT s_nRefusingPage = 0;

bool OwnsControl(INT nPage, INT nId) {
    const INT* p = UiMyTabGroupTable();
    for (UINT i = 0; i < MYTAB_GROUP_TABLE_ENTRIES && p[i] != 0;) {
        const INT page = p[i++];
        for (; i < MYTAB_GROUP_TABLE_ENTRIES && p[i] != MYTAB_PAGE_END; i++) {
            if (page == nPage && p[i] == nId)
                return true;
        }
        i++;
    }
    return false;
}

// The page's own texts from its display-string table, on the controls that the window holds.
void Relabel(INT nPage, HWND hDlg) {
    for (PDLGDISPSTR p = GetDispStrTableById(nPage); p != nullptr && p->szKey[0] != 0; p++) {
        for (UINT i = 0; i < 17 && p->anCtrlId[i] != 0; i++) {
            if (p->anCtrlId[i] > 0 && p->anCtrlId[i] != nPage && p->szText[0] != 0 &&
                GetDlgItem(hDlg, p->anCtrlId[i]))
                SetDlgItemTextW(hDlg, p->anCtrlId[i], p->szText);
        }
    }
}

BOOL CALLBACK FillCombo(HWND hCtrl, LPARAM) {
    WCHAR szClass[16] = {};
    GetClassNameW(hCtrl, szClass, 16);
    if (lstrcmpiW(szClass, u"ComboBox") == 0 && SendMessageW(hCtrl, CB_GETCOUNT, 0, 0) == 0) {
        for (LPCWSTR item : {u"First", u"Second", u"Third"})
            SendMessageW(hCtrl, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        SendMessageW(hCtrl, CB_SETCURSEL, 0, 0);
    }
    return TRUE;
}

INT_PTR StandIn(INT nPage, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet =
        uMsg == WM_INITDIALOG ? reinterpret_cast<LPCPROPSHEETPAGEW>(lParam) : UiGetSheetContext(hDlg);
    UINT nDetail = 0;
    if (uMsg == WM_COMMAND)
        nDetail = LOWORD(wParam);
    else if (uMsg == WM_NOTIFY && lParam)
        nDetail = reinterpret_cast<const NMHDR*>(lParam)->code;
    if (s_nLog < PROBE_PAGE_LOG &&
        (uMsg == WM_INITDIALOG || uMsg == WM_COMMAND || uMsg == WM_NOTIFY || uMsg == WM_DESTROY))
        s_aLog[s_nLog++] = {nPage, uMsg, nDetail};
    switch (uMsg) {
    case WM_INITDIALOG:
        if (uMsg == WM_INITDIALOG && GetWindowLongPtrW(hDlg, DWLP_USER) == 0)
            SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        Relabel(nPage, hDlg);
        EnumChildWindows(hDlg, FillCombo, 0);
        // The Overlay page reads the sheet's first watermark list from its store, which holds nothing.
        if (PSHEETWORK pWork = nPage == 190 && pSheet ? UiGetSheetWork(pSheet) : nullptr) {
            const INT n = SheetWork_Read<INT>(pWork, 24);
            if (LPBYTE p = SheetWork_Read<LPBYTE>(pWork, 28))
                memset(p, 0, static_cast<size_t>(n > 0 ? n : 0) * WMINFO_SIZE);
        }
        MyTabStoreCtrlRects(hDlg, pSheet, nPage);
        return 1;
    case WM_DESTROY:
        MyTabFreeCtrlRects(hDlg, pSheet, nPage);
        return 0;
    case WM_CONTEXTMENU:
        return MyTabPageContextMenu(hDlg, nPage, reinterpret_cast<HWND>(wParam), lParam);
    case WM_COMMAND: {
        const INT nId = LOWORD(wParam);
        if (nId == 1032) {
            MyTabSetChanged(hDlg, pSheet, 1);
            return 1;
        }
        if (!OwnsControl(nPage, nId))
            return 0;
        MyTabSetChanged(hDlg, pSheet, 1);
        UiMarkPageChanged(hDlg, pSheet);
        return 1;
    }
    case WM_NOTIFY:
        if (nDetail == static_cast<UINT>(PSN_KILLACTIVE) && s_nRefusingPage == nPage) {
            UiSetPageWindowLong(hDlg, pSheet, DWLP_MSGRESULT, 1);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

} // namespace

#define PROBE_PAGE(name, id)                                                                                 \
    extern "C" __declspec(dllexport) INT_PTR CALLBACK name(HWND hDlg, UINT uMsg, WPARAM wParam,              \
                                                           LPARAM lParam) {                                  \
        return StandIn(id, hDlg, uMsg, wParam, lParam);                                                      \
    }
#undef PROBE_PAGE

extern "C" __declspec(dllexport) UINT WINAPI Probe_PageLog(PROBEPAGECALL* pOut, UINT nRoom) {
    UINT n = s_nLog < nRoom ? s_nLog : nRoom;
    for (UINT i = 0; i < n; i++)
        pOut[i] = s_aLog[i];
    s_nLog = 0;
    return n;
}

extern "C" __declspec(dllexport) void WINAPI Probe_PageRefuseKill(INT nPage) {
    s_nRefusingPage = nPage;
}
