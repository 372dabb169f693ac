// The shipped presets of a printer, installed once: the preset files that section "EasySet" of the
// description lists (beside the modules) become the default preset and the public presets, fixed (not
// editable); the default preset's settings over the built-in record become "EasySetFirstOEMDev".
#include <string.h>

#include <drvdefaults.h>
#include <printerkey.h>
#include <winspool.h>

#include <vector>

#include "../startup/startup_internal.h"
#include "../startup/uniglobals.h"
#include "easyset.h"

// Turns the preset files listed in the printer's description file into stored printer data, once
// per printer. SetEasySetPreset opens the printer with the administer right, returns at once when
// the installed mark is set, and otherwise reads the list and builds the presets through
// ShippedPreset. It writes the default preset, the first settings record and the public presets,
// and the mark last. A run that fails on the way therefore leaves no mark, and the next call
// starts again from the beginning.
extern "C" __declspec(dllexport) BOOL WINAPI SetEasySetPreset(LPCWSTR pszPrinterName);

namespace {

// Highest number of the File, Name and Comment keys that are looked up; it also sizes the row
// table in SetEasySetPreset.
#define EASYSET_SHIPPED_MAX 9u

const BYTE kAllRestore[EASYSET_RESTORE_ITEMS] = {1, 1, 1, 1, 1, 1, 1, 1};

// A file of the module's folder.
bool BesideModule(LPCWSTR pszName, WCHAR (&szPath)[MAX_PATH]) {
    DWORD n = GetModuleFileNameW(GetModuleInstance(), szPath, MAX_PATH);
    // A path that does not fit comes back cut, with a length of MAX_PATH, so that is refused like
    // a failure.
    if (n == 0 || n >= MAX_PATH)
        return false;
    LPWSTR pSlash = nullptr;
    for (LPWSTR p = szPath; *p; p++) {
        if (*p == TEXT('\\') || *p == TEXT('/'))
            pSlash = p;
    }
    // Room is needed for the folder, its slash, the name and the terminator. With the slash at
    // index 40 and a name of 12 characters, 41 + 12 = 53 is below 260 and the terminator lands at
    // index 53.
    if (!pSlash || (pSlash - szPath) + 1 + lstrlenW(pszName) >= MAX_PATH)
        return false;
    lstrcpyW(pSlash + 1, pszName);
    return true;
}

// One shipped preset: its file, fixed and with every restore byte; the file's name and comment, else the
// list's. The text keeps the file's keys, so the preset changes only what the file names.
PEASYSETITEM ShippedPreset(LPCWSTR pszFile, LPCWSTR pszName, LPCWSTR pszComment, LPCWSTR pszDriver) {
    WCHAR szPath[MAX_PATH];
    if (!pszFile || !*pszFile || !BesideModule(pszFile, szPath))
        return nullptr;
    PSETDOC pDoc = SetFile_Load(szPath);
    if (!pDoc)
        return nullptr;
    // The seed supplies a valid header for the running driver, with wFixed 1 and all restore bytes
    // set. Its own text, made from the built-in record, is thrown away below.
    PEASYSETITEM pSeed = EasySet_CreateFromSettings(TEXT(""), TEXT(""), kAllRestore, 1, 0, 0, pszDriver,
                                                    GetBuiltinDefaultOEMDev());
    PEASYSETITEM pItem = nullptr;
    if (pSeed) {
        EASYSETHEADER h = pSeed->Header;
        EASYSETDEFAULTS defaults{pszName, pszComment};
        EASYSETHEADER fromFile = h;
        // The file's name and comment (or the list's), with the running driver's identity.
        memset(fromFile.name, 0, sizeof(fromFile.name));
        memset(fromFile.comment, 0, sizeof(fromFile.comment));
        // Mode 0 reads the document into fromFile. Only the name and comment go on to h, so the
        // driver identity given in the file does not reach the preset.
        if (SetFile_TransferDriverInfo(0, pDoc, &defaults, &fromFile, nullptr)) {
            memcpy(h.name, fromFile.name, sizeof(h.name));
            memcpy(h.comment, fromFile.comment, sizeof(h.comment));
            DWORD cb = 0;
            LPWSTR pText = nullptr;
            // Mode 1 writes h into the document before it is serialized, so that the text and the
            // binary header agree.
            if (SetFile_TransferDriverInfo(1, pDoc, nullptr, &h, nullptr) &&
                (pText = SetFile_Serialize(pDoc, &cb))) {
                pItem = EasySet_Duplicate(pSeed);
                if (pItem) {
                    // An item's text has to be GlobalAlloc memory, so the serialized text is
                    // copied. The extra zeroed WCHAR terminates the copy and is not counted in
                    // dwTextBytes.
                    LPWSTR pCopy = static_cast<LPWSTR>(GlobalAlloc(GPTR, cb + sizeof(WCHAR)));
                    if (pCopy) {
                        memcpy(pCopy, pText, cb);
                        GlobalFree(pItem->pszText);
                        pItem->pszText = pCopy;
                        pItem->Header = h;
                        pItem->Header.dwTextBytes = cb;
                    } else {
                        EasySet_FreeItem(pItem);
                        pItem = nullptr;
                    }
                }
            }
            SetFile_MemFree(pText);
        }
        EasySet_FreeItem(pSeed);
    }
    SetFile_Destroy(pDoc);
    return pItem;
}

} // namespace

BOOL WINAPI SetEasySetPreset(LPCWSTR pszPrinterName) {
    if (!pszPrinterName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PRINTER_DEFAULTSW pd = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE hPrinter = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinterName), &hPrinter, &pd))
        return FALSE;
    DWORD dwDone = 0, type = 0, cb = 0;
    // Only a REG_DWORD of 4 bytes that is not 0 counts as the mark; a value of another type or
    // size lets the installation run.
    if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(EASYSET_VALUE_INSTALLED), &type,
                        reinterpret_cast<LPBYTE>(&dwDone), sizeof(dwDone), &cb) == ERROR_SUCCESS &&
        type == REG_DWORD && cb == 4 && dwDone != 0) {
        ClosePrinter(hPrinter);
        return TRUE;
    }
    BOOL ok = FALSE;
    WCHAR szDriver[64];
    WCHAR szDesc[MAX_PATH];
    PXPDFILE pFile = nullptr;
    if (Cmn_GetDriverName(hPrinter, szDriver, 64) && BesideModule(TEXT("WDRX7T_D.XPD"), szDesc))
        pFile = XpdOpenFile(szDesc);
    // 3 rows for the default preset, 3 for each of the 9 numbered files and one left with an empty
    // key at the end, 31 in all. File1 is row 3, Comment9 is row 29.
    DLGDISPSTR rows[3 + 3 * EASYSET_SHIPPED_MAX + 1];
    memset(rows, 0, sizeof(rows));
    static const CHAR* const kDefaultKeys[3] = {"DefaultFile", "DefaultName", "DefaultComment"};
    for (UINT i = 0; i < 3; i++)
        lstrcpynA(rows[i].szKey, kDefaultKeys[i], 32);
    for (UINT i = 0; i < EASYSET_SHIPPED_MAX; i++) {
        wsprintfA(rows[3 + 3 * i].szKey, "File%u", i + 1);
        wsprintfA(rows[4 + 3 * i].szKey, "Name%u", i + 1);
        wsprintfA(rows[5 + 3 * i].szKey, "Comment%u", i + 1);
    }
    for (DLGDISPSTR& r : rows)
        r.anCtrlId[0] = -1;
    PEASYSETLIST pList = nullptr;
    PEASYSETITEM pDefault = nullptr;
    // A list without a DefaultFile text installs nothing, even when numbered files are present.
    if (pFile && LoadDispStrTable(pFile, "EasySet", rows) && rows[0].szText[0]) {
        pDefault = ShippedPreset(rows[0].szText, rows[1].szText, rows[2].szText, szDriver);
        pList = EasySet_NewList();
    }
    if (pDefault && pList) {
        // Every listed file must be there: a missing one leaves the printer without its presets.
        bool all = true;
        for (UINT i = 0; i < EASYSET_SHIPPED_MAX && all; i++) {
            const DLGDISPSTR* f = &rows[3 + 3 * i];
            // An unused number is skipped, so the list may have gaps.
            if (!f->szText[0])
                continue;
            PEASYSETITEM p = ShippedPreset(f->szText, f[1].szText, f[2].szText, szDriver);
            all = p && EasySet_Append(pList, p, 0);
            // An item that was not appended still belongs to this function; the appended ones go
            // with the list.
            if (!all)
                EasySet_FreeItem(p);
        }
        OEMDEV first;
        memcpy(&first, GetBuiltinDefaultOEMDev(), sizeof(first));
        pDefault->bDefault = 1;
        // The settings are worked out on a copy of the built-in record, with no pinned settings,
        // before anything is written. A text that cannot be parsed thus leaves the printer data as
        // it was.
        if (all && EasySet_ApplyToOemDev(pDefault, &first, nullptr)) {
            // Stored form is the header directly followed by the text. The header takes 792 bytes
            // (offsets 8 to 800 of the item), so a text of 28000 bytes makes a value of 28792.
            std::vector<BYTE> v(sizeof(EASYSETHEADER) + pDefault->Header.dwTextBytes);
            memcpy(v.data(), &pDefault->Header, sizeof(EASYSETHEADER));
            memcpy(v.data() + sizeof(EASYSETHEADER), pDefault->pszText, pDefault->Header.dwTextBytes);
            DWORD one = 1;
            // The && chain stops at the first write that fails, so the mark is set only after the
            // other three succeeded.
            ok = SetPrinterDataW(hPrinter, const_cast<LPWSTR>(EASYSET_VALUE_DEFAULT), REG_BINARY, v.data(),
                                 static_cast<DWORD>(v.size())) == ERROR_SUCCESS &&
                 SetPrinterDataW(hPrinter, const_cast<LPWSTR>(EASYSET_VALUE_FIRSTOEMDEV), REG_BINARY,
                                 reinterpret_cast<LPBYTE>(&first), sizeof(first)) == ERROR_SUCCESS &&
                 EasySet_StorePublic(pList, pszPrinterName) &&
                 SetPrinterDataW(hPrinter, const_cast<LPWSTR>(EASYSET_VALUE_INSTALLED), REG_DWORD,
                                 reinterpret_cast<LPBYTE>(&one), 4) == ERROR_SUCCESS;
        }
    }
    EasySet_FreeItem(pDefault);
    EasySet_FreeList(pList);
    if (pFile)
        XpdCloseFile(pFile);
    ClosePrinter(hPrinter);
    return ok;
}
