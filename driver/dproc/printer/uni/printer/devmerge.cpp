// The printer's answer of a device read brought into device options and a sheet work area.
#include "devmerge.h"

#include <string.h>

#include <uicrypt.h>

#include "cfgpage.h"
#include "../auth/authexports.h"
#include "../startup/uniglobals.h"

namespace {

// Brings a printer's reply into the device options and its key data into the sheet work area, and
// tells what changed. DevMerge_Read is the combined path: reported trays, then options, then key,
// each adding its flags. The tray merges find a change by comparing the records with a copy taken
// beforehand. The key merge deciphers the stored key only to compare it and wipes its local copies
// afterwards.
constexpr INT kKeyField = 73; // the stored key's cipher field

} // namespace

INT DevMerge_StoredKey(HANDLE hPrinter, const DEVOPTION* pOpt, CHAR (&szOut)[73]) {
    SecureZeroMemory(szOut, sizeof(szOut));
    if (!pOpt || pOpt->nDevicePasswordLen <= 0 || pOpt->nDevicePasswordLen > kKeyField)
        return 0;
    // The buffer is both input and output: the cipher is copied in and deciphered in place.
    memcpy(szOut, pOpt->byDevicePassword, kKeyField);
    const INT n = UiCrypt_DecryptPassword(hPrinter, szOut, pOpt->nDevicePasswordLen, kKeyField);
    // The text must leave room for its terminator: 72 characters end at szOut[72], the last byte,
    // while 73 would write past it. A refused result is wiped so that no partial text reaches the
    // caller.
    if (n <= 0 || n >= kKeyField) {
        SecureZeroMemory(szOut, sizeof(szOut));
        return 0;
    }
    szOut[n] = 0;
    return n;
}

void DevMerge_PutWorkKey(PSHEETWORK pWork, size_t cbOffset, LPCSTR pszText) {
    if (!pWork)
        return;
    BYTE* pField = reinterpret_cast<BYTE*>(pWork) + cbOffset;
    // Zeroing the whole field first removes a longer earlier key and supplies the terminator,
    // since the copy stops one byte short of the field.
    SecureZeroMemory(pField, SHEETWORK_CFG_KEYCHARS);
    if (pszText)
        memcpy(pField, pszText, strnlen(pszText, SHEETWORK_CFG_KEYCHARS - 1));
}

INT DevMerge_Options(PDEVOPTION pDevOption, const DEVOPTREQ* pReq) {
    return Cfg_MergeOptionRows(pDevOption, GetDevOptItemTable(), pReq);
}

INT DevMerge_Trays(PDEVOPTION pDevOption, const DEVOPTREQ* pReq) {
    if (!pDevOption)
        return 0;
    // The row merge's own result is not used; comparing against this copy gives 1 only when a
    // record's bytes really differ.
    SRCTRAYSETTING before[DEVOPTION_TRAY_COUNT];
    memcpy(before, pDevOption->TraySetting, sizeof(before));
    Cfg_MergeTrayRows(pDevOption, pReq, GetMediaTypeListPtr(), GetCmnDcFeatures().nDlg_MediaType);
    return memcmp(before, pDevOption->TraySetting, sizeof(before)) == 0 ? 0 : 1;
}

INT DevMerge_ReportedTrays(PDEVOPTION pDevOption, const DEVOPTREQ* pReq) {
    if (!pDevOption || !pReq)
        return 0;
    // Needed because Dev_MergeReportedTrays returns 1 for any recognised value, even one equal to
    // what was stored.
    SRCTRAYSETTING before[DEVOPTION_TRAY_COUNT];
    memcpy(before, pDevOption->TraySetting, sizeof(before));
    Dev_MergeReportedTrays(pDevOption, pReq->nTrays, pReq->pTrays, GetMediaTypeListPtr());
    return memcmp(before, pDevOption->TraySetting, sizeof(before)) == 0 ? 0 : 1;
}

DWORD DevMerge_Key(HANDLE hPrinter, PDEVOPTION pOpt, PSHEETWORK pWork, const DEVOPTREQ* pReq) {
    if (!pOpt || !pWork || !pReq || !pReq->pKeyReply || !pReq->bKeyRead ||
        GetCmnDcFeatures().fgEncryptionKey == 0)
        return 0;
    DWORD dwFlags = 0;
    const CHAR* pReply = static_cast<const CHAR*>(pReq->pKeyReply);
    CHAR szType[32] = {}, szReplyKey[32] = {};
    // The reply holds the type name at byte 0 and the key at byte 32; copying at most 31
    // characters keeps the zeroed last byte as terminator.
    memcpy(szType, pReply, strnlen(pReply, 31));
    memcpy(szReplyKey, pReply + 32, strnlen(pReply + 32, 31));
    const SHORT nType = static_cast<SHORT>(VXLK_GetEncKeyType(szType));
    CHAR szStored[kKeyField];
    const INT nStored = DevMerge_StoredKey(hPrinter, pOpt, szStored);
    SheetWork_Write<INT>(pWork, SHEETWORK_CFG_KEYREAD, 1);
    SheetWork_Write<SHORT>(pWork, SHEETWORK_CFG_KEYTYPE, nType);
    DevMerge_PutWorkKey(pWork, SHEETWORK_CFG_DEVKEY, szReplyKey);
    // Only type 2 turns the switch on: with the switch at 1 and a reported type of 0, it becomes 0
    // and DEVMERGE_KEYBOX is set.
    const SHORT nBox = nType == 2 ? 1 : 0;
    if (nBox != pOpt->nEncryptionKey) {
        pOpt->nEncryptionKey = nBox;
        dwFlags |= DEVMERGE_KEYBOX;
    }
    // Two absent keys compare as equal (length 0 on both sides), and "AB12" against "ab12" raises
    // no flag.
    if (static_cast<INT>(strlen(szReplyKey)) != nStored || lstrcmpiA(szReplyKey, szStored) != 0)
        dwFlags |= DEVMERGE_KEY;
    SecureZeroMemory(szStored, sizeof(szStored));
    SecureZeroMemory(szReplyKey, sizeof(szReplyKey));
    return dwFlags;
}

BOOL DevMerge_Read(HANDLE hPrinter, PDEVOPTION pDevOption, PSHEETWORK pWork, const DEVOPTREQ* pReq,
                   DWORD* pdwFlags) {
    if (pdwFlags)
        *pdwFlags = 0;
    if (!pDevOption || !pReq || !GetDevOptItemTable())
        return FALSE;
    DWORD dwFlags = 0;
    if (DevMerge_ReportedTrays(pDevOption, pReq))
        dwFlags |= DEVMERGE_TRAYS;
    if (DevMerge_Options(pDevOption, pReq))
        dwFlags |= DEVMERGE_OPTIONS;
    dwFlags |= DevMerge_Key(hPrinter, pDevOption, pWork, pReq);
    if (pdwFlags)
        *pdwFlags = dwFlags;
    // TRUE means the merge ran, not that something changed; the flags may still be 0.
    return TRUE;
}
