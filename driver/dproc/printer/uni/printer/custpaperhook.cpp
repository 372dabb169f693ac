// Printer pages: the custom-paper page hook.
#include "custpaperhook.h"

void CustPaper_PageMsgHook(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // TODO(printer pages): the custom-paper dialog's page messages.
    (void)hPage;
    (void)uMsg;
    (void)wParam;
    (void)lParam;
}
