// The header/footer requests to the printer's web service.
#include "hfcomm.h"

#include "devlists.h"

#include "../framework/uisheet.h"

// Unpacks a property sheet page into its printer handle, device options, settings and work area,
// passes them to the overload of the same name, and reduces the result to TRUE or FALSE. A null
// page gives FALSE before its parts are looked up.
BOOL VXLK_GetHeaderFooterListMsg(HWND hOwner, LPCPROPSHEETPAGEW pSheet) {
    return pSheet && VXLK_GetHeaderFooterListMsg(hOwner, UiGetPrinterHandle(pSheet), nullptr,
                                                 UiGetDevOption(pSheet), UiGetPrivDevmode(pSheet),
                                                 reinterpret_cast<LPBYTE>(UiGetSheetWork(pSheet)))
               ? TRUE
               : FALSE;
}

BOOL VXLK_GetHeaderFooterList(HWND hOwner, LPCPROPSHEETPAGEW pSheet) {
    return pSheet && VXLK_GetHeaderFooterList(hOwner, UiGetPrinterHandle(pSheet), nullptr,
                                              UiGetDevOption(pSheet), UiGetPrivDevmode(pSheet),
                                              reinterpret_cast<LPBYTE>(UiGetSheetWork(pSheet)))
               ? TRUE
               : FALSE;
}
