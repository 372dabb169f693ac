// Property sheets inside the layer: the page handles of CreatePropertySheetPageW and what the test kit
// reads of a running sheet.
#pragma once

#include <prsht.h>

#include <string>
#include <vector>

namespace winplat::comctl {

bool IsLivePage(HPROPSHEETPAGE page);
// The sheet's copy of a page's record (null for a handle that is not a live page).
PROPSHEETPAGEW* PageRecord(HPROPSHEETPAGE page);
// PSPCB_CREATE of a page with PSP_USECALLBACK: false when the callback refuses the page.
bool RunPageCreateCallback(HPROPSHEETPAGE page);
// The activation context the page's window is made in: the record's own (PSP_USEFUSIONCONTEXT), else the
// one active when CreatePropertySheetPageW made the page; null for none.
HANDLE PageActivationContext(HPROPSHEETPAGE page);

// The frame of the sheet that holds a page (null when none does).
HWND FrameOfPage(HPROPSHEETPAGE page);
// Sets the text of tab `index`.
void SetTabTitle(HWND tab, int index, const std::u16string& title);

// The frame's buttons and what a sheet shows, for the test kit.
struct SheetView {
    std::vector<std::u16string> titles; // the tabs, in page order
    int current = -1;
    bool applyEnabled = false;
    bool cancelEnabled = false;
    bool hasApply = false, hasHelp = false;
};
bool DescribeSheet(HWND sheet, SheetView& view);
bool IsSheetFrame(HWND hwnd);

} // namespace winplat::comctl
