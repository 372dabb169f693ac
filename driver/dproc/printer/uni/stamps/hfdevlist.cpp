// The device's header/footer settings as the page view shows them.
#include "hfdevlist.h"

#include "../framework/uisheetwork.h"

namespace {
HFDEVENTRY s_aDevice[HFDEV_ENTRIES] = {};
} // namespace

PHFDEVENTRY Hf_GetDeviceTable(void) {
    return s_aDevice;
}

const HFDEVENTRY* Hf_GetDeviceEntry(INT nSetting) {
    if (nSetting < 1 || nSetting > static_cast<INT>(HFDEV_ENTRIES))
        return nullptr;
    return &s_aDevice[nSetting - 1];
}

INT Hf_IsDeviceListUsed(LPCPROPSHEETPAGEW pSheet) {
    return SheetWork_GetInt(pSheet ? UiGetSheetWork(pSheet) : nullptr, SHEETWORK_HF_DEVICE) != 0;
}

INT Hf_IsDeviceListEmpty(LPCPROPSHEETPAGEW pSheet) {
    return SheetWork_GetInt(pSheet ? UiGetSheetWork(pSheet) : nullptr, SHEETWORK_HF_LISTEMPTY) != 0;
}

void Hf_LoadDeviceList(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // TODO(stamps): convert the sheet's device header/footer list into the display table.
    (void)hPage;
    (void)pSheet;
}
