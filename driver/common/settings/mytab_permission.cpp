// My Tab permissions: the printer's My Tab switches merged into the model's permissions, for the UI core's
// page list and the UI procedure library's My Tab page alike.
#include <windows.h>

#include <drvdefaults.h>

// Both permission sets are changed in place. The copy marks decide which open permissions take
// bShow, then the share switch settles the user and client values. Null input returns FALSE with
// nothing written.
BOOL Udc_ApplyMyTabPermission(PCMNDCDATA pCmnDc, const DEVOPTION* pDevOption) {
    if (pCmnDc == NULL || pDevOption == NULL)
        return FALSE;
    CMNDCFEATURE& f = pCmnDc->Feature;
    const BYTE bShow = pDevOption->bShowMyTab;
    const BYTE bEdit = pDevOption->bAllowMyTabEdit;
    if (f.fgMyTab_Management != 0) {
        if (f.byMyTab_Open_Copy == 1)
            f.byMyTab_Open = bShow;
        if (f.byMyTab_Open_User_Copy == 1)
            f.byMyTab_Open_User = bShow;
        if (f.byMyTab_Open_Client_Copy == 1)
            f.byMyTab_Open_Client = bShow;
    }
    // This must follow the block above, because sharing overwrites the user and client open values
    // whatever their copy marks say. byMyTab_Open is left as it is.
    if (pDevOption->bShareMyTab != 0) {
        f.byMyTab_Open_User = bShow;
        f.byMyTab_Open_Client = bShow;
        f.byMyTab_Edit = bEdit;
        f.byMyTab_Edit_User = 0;
        f.byMyTab_Edit_Client = 0;
    } else {
        f.byMyTab_Edit = bEdit;
        f.byMyTab_Edit_User = bEdit;
        f.byMyTab_Edit_Client = bEdit;
    }
    return TRUE;
}

// The merge runs first, so pCmnDc is modified by this read. With a null pDevOption the merge does
// nothing and the stored values are reported.
BOOL Udc_GetMyTabPermission(LPCWSTR pszPrinterName, const DEVOPTION* pDevOption, PCMNDCDATA pCmnDc,
                            BYTE* pbPermission) {
    UNREFERENCED_PARAMETER(pszPrinterName);
    if (pCmnDc == NULL || pbPermission == NULL)
        return FALSE;
    Udc_ApplyMyTabPermission(pCmnDc, pDevOption);
    const CMNDCFEATURE& f = pCmnDc->Feature;
    // Kinds other than 0 and 2 get the user permission.
    switch (f.byMyTab_AccessKind) {
    case 0:
        *pbPermission = f.byMyTab_Open;
        break;
    case 2:
        *pbPermission = f.byMyTab_Open_Client;
        break;
    default:
        *pbPermission = f.byMyTab_Open_User;
        break;
    }
    return TRUE;
}
