// The header/footer requests to the printer's web service.
#include "hfcomm.h"

INT VXLK_GetDeviceApiVersion(LPCPROPSHEETPAGEW pSheet) {
    // TODO(device communication): the version the printer's web service reports. Every Q8450N answers 0.
    (void)pSheet;
    return 0;
}

BOOL VXLK_GetHeaderFooterListMsg(HWND hOwner, LPCPROPSHEETPAGEW pSheet) {
    // TODO(device communication): the request of the printer's header/footer settings; till then it fails.
    (void)hOwner;
    (void)pSheet;
    return FALSE;
}
