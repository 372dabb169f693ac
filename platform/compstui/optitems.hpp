// The service's pages over a COMPROPSHEETUI: the checked record, the items' tree page and the caller's own
// pages, shared by the files of the service.
#pragma once

#include <compstui.h>
#include <prsht.h>

#include <memory>
#include <string>
#include <vector>

namespace winplat::compstui {

struct Node;
struct OptItems;

// One page the service made for a COMPROPSHEETUI: its PROPSHEETPAGEW's lParam.
struct OptPage {
    OptItems* items = nullptr;
    int dlgPageIdx = -1;    // the DLGPAGE it shows (-1: the items of every page)
    DLGPROC proc = nullptr; // the caller's procedure of its own template
    PSPINFO info{};
    std::u16string title;
};

// What the service keeps of a COMPROPSHEETUI while its pages live.
struct OptItems {
    COMPROPSHEETUI ui{};      // the caller's record (the items stay the caller's)
    std::vector<BYTE> levels; // each item's level after the check
    Node* group = nullptr;    // the compstui handle of the pages
    HANDLE hComPropSheet = nullptr;
    std::vector<std::unique_ptr<OptPage>> pages;
};

// Checks the record and makes its pages (not added to any sheet yet): 0 or the ERR_CPSUI_* code.
LONG MakeComPropSheetPages(const COMPROPSHEETUI* ui, HANDLE group, std::shared_ptr<OptItems>& out,
                           std::vector<HPROPSHEETPAGE>& pages);
PFNCOMPROPSHEET ComPropSheetFunction();
// The items' answer to the sheet's apply: false when the callback keeps the sheet from applying.
bool ApplyItems(OptItems& o, HWND dlg, bool ok);

// Checks the record: 0, or the ERR_CPSUI_* code of the first fault. Selections and levels out of range
// are brought into range (in the caller's items) and reported through `fixed`.
LONG CheckComPropSheetUi(const COMPROPSHEETUI* ui, std::vector<BYTE>& levels, int& fixed);

// Text of an item name or an option: a string, or a resource id (the service's own or the caller's).
std::u16string ItemText(const OptItems& o, LPCWSTR text);
// "name: value" as the tree shows an item.
std::u16string ItemLine(const OptItems& o, const OPTITEM& item);

// The callback of the items: answers CPSUICB_ACTION_*; 0 without a callback.
LONG CallItems(OptItems& o, HWND dlg, WORD reason, OPTITEM* item, LONG oldSel);
bool IgnoresApply(Node* group);
// The group's pages apply (the tree page's PSN_APPLY, CPSFUNC_DO_APPLY_CPSUI).
bool ApplyGroup(Node* group, HWND dlg, bool ok);

// The tree page's dialog procedure; its page's lParam is the OptItems.
INT_PTR CALLBACK TreePageProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
// The tree page's template (made in memory).
const std::vector<BYTE>& TreePageTemplate();

} // namespace winplat::compstui
