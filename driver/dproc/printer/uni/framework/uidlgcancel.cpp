// UI framework: the backup and the Cancel of sub-dialogs that edit the working private settings in place.
#include "uidlgcancel.h"

#include <drvrecords.h>

#include <string.h>

#include "uisheet.h"

namespace {

// Lets a sub-dialog edit the working private settings in place and still be cancelled:
// UiBackupDlgDevmode copies them aside, and both cancel functions copy them back before ending the
// dialog with 2. The backup must therefore be taken before the first edit, or Cancel brings back
// older contents.
void Restore(LPCPROPSHEETPAGEW pSheet) {
    POEMDEV pWork = pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
    POEMDEV pBackup = pSheet ? UiGetDlgBackupDevmode(pSheet) : nullptr;
    if (pWork && pBackup && pWork != pBackup)
        memcpy(pWork, pBackup, sizeof(OEMDEV));
}

} // namespace

void UiBackupDlgDevmode(LPCPROPSHEETPAGEW pSheet) {
    POEMDEV pWork = pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
    POEMDEV pBackup = pSheet ? UiGetDlgBackupDevmode(pSheet) : nullptr;
    if (pWork && pBackup && pWork != pBackup)
        memcpy(pBackup, pWork, sizeof(OEMDEV));
}

INT_PTR Cp_CancelDialog(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    Restore(pSheet);
    EndDialog(hDlg, 2);
    return TRUE;
}

INT_PTR Dlg_CancelRestoreDMode(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    Restore(pSheet);
    EndDialog(hDlg, 2);
    return 0;
}
