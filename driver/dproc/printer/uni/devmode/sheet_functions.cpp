// The settings-model functions that work on a property sheet: the corrections applied to the sheet's working
// private settings, the poster and booklet checks of plug-in hosts without EMF spooling, the N-up tables of a
// sheet, the printer host address of the sheet's work area and the printer's default device settings of a
// sheet.
#include <windows.h>
#include <winspool.h>

#include <string.h>

#include <drvdefaults.h>
#include <printerkey.h>

#include "../framework/uisheet.h"
#include "devmode.h"
#include "dm_context.h"

namespace {

template <typename T> T ReadAt(const BYTE* pBase, size_t cbOffset) {
    T v;
    memcpy(&v, pBase + cbOffset, sizeof(v));
    return v;
}

BOOL IsPoster(BYTE nNup) {
    return nNup == 7 || nNup == 8 || nNup == 9;
}

// The values both plug-in checks use: the document record's private settings, whether the queue is raw only
// and whether the host spools EMF. FALSE on UI core sheets, a null sheet, other kinds or without settings.
struct PLUGINSPOOL {
    LPBYTE pDoc;
    POEMDEV pOemDev;
    BOOL bRaw;
    BOOL bEmf;
};

BOOL GetPluginSpool(LPCPROPSHEETPAGEW pSheet, PLUGINSPOOL* p) {
    ZeroMemory(p, sizeof(*p));
    if (!pSheet || UiIsCoreSheet(pSheet)) {
        return FALSE;
    }
    p->pDoc = UiGetPluginDocRecord(pSheet);
    p->pOemDev = UiGetPluginPrivDevmode(p->pDoc);
    if (!p->pOemDev) {
        return FALSE;
    }
    LPBYTE pUips = ReadAt<LPBYTE>(p->pDoc, PLUGINDOC_UIPSPARAM);
    HANDLE hPrinter = ReadAt<HANDLE>(pUips, OEMUIPSPARAM_PRINTER);
    p->bRaw = UiIsPrinterRawOnly(hPrinter) == 1;
    p->bEmf = UiGetOsVersionClass() >= 1 ? IsEmfSpoolOn(p->pDoc) : 1;
    return TRUE;
}

} // namespace

INT IsEmfSpoolOn(LPCVOID pPluginDocRecord) {
    if (!pPluginDocRecord) {
        return 1;
    }
    LPBYTE pCuip = ReadAt<LPBYTE>(static_cast<const BYTE*>(pPluginDocRecord), PLUGINDOC_CUIPPARAM);
    if (!pCuip) {
        return 1;
    }
    POPTITEM pItems = ReadAt<POPTITEM>(pCuip, OEMCUIPPARAM_DRVOPTITEMS);
    DWORD cItems = ReadAt<DWORD>(pCuip, OEMCUIPPARAM_CDRVOPTITEMS);
    POPTITEM pItem = UiFindOptItemByName(pItems, cItems, MAKEINTRESOURCEW(UIPLUGIN_EMFSPOOL_ITEM));
    return pItem && pItem->Sel == 1 ? 0 : 1;
}

INT FixBindingEdgeCtx(LPCPROPSHEETPAGEW pSheet) {
    const CMNDCDATA* pCmnDc = DmCmnDc();
    if (!pCmnDc || pCmnDc->Feature.fgBindingEdge == 0) {
        return 0;
    }
    return FixBindingEdge(UiGetPrivDevmode(pSheet));
}

INT FixPageLayoutCtx(LPCPROPSHEETPAGEW pSheet) {
    return FixPageLayout(UiGetPrivDevmode(pSheet));
}

INT FixStapleModeCtx(LPCPROPSHEETPAGEW pSheet) {
    POEMDEV pOemDev = UiGetPrivDevmode(pSheet);
    return pOemDev ? FixStapleMode(pOemDev) : 0;
}

INT FixBookletOrderCtx(LPCPROPSHEETPAGEW pSheet) {
    return FixBookletOrder(UiGetPrivDevmode(pSheet));
}

INT FixLayoutModeCtx(LPCPROPSHEETPAGEW pSheet) {
    return FixLayoutMode(UiGetPrivDevmode(pSheet));
}

INT FixPosterNoEmf(LPCPROPSHEETPAGEW pSheet) {
    PLUGINSPOOL s;
    if (!GetPluginSpool(pSheet, &s) || !IsPoster(s.pOemDev->nNup)) {
        return 0;
    }
    const CMNDCDATA* pCmnDc = DmCmnDc();
    BOOL bPoster = pCmnDc && pCmnDc->Feature.fgPoster != 0;
    if (bPoster && s.bEmf && !s.bRaw) {
        return 0;
    }
    BYTE nDefault = GetBuiltinDefaultOEMDev()->nNup;
    if (s.pOemDev->nNup == nDefault) {
        return 0;
    }
    s.pOemDev->nNup = nDefault;
    return 1;
}

INT FixBookletNoEmf(LPCPROPSHEETPAGEW pSheet) {
    const CMNDCDATA* pCmnDc = DmCmnDc();
    if (!pCmnDc || pCmnDc->Feature.fgBookletPrint == 0) {
        return 0;
    }
    PLUGINSPOOL s;
    if (!GetPluginSpool(pSheet, &s)) {
        return 0;
    }
    BYTE nDuplex = s.pOemDev->nDuplex;
    if ((nDuplex != 3 && nDuplex != 4) || (s.bEmf && !s.bRaw)) {
        return 0;
    }
    BYTE nDefault = GetBuiltinDefaultOEMDev()->nDuplex;
    INT nChanged = nDefault != nDuplex ? 1 : 0;
    s.pOemDev->nDuplex = nDefault;
    if (nDefault == 1) {
        LPBYTE pCuip = ReadAt<LPBYTE>(s.pDoc, PLUGINDOC_CUIPPARAM);
        PDEVMODEW pdm = pCuip ? ReadAt<PDEVMODEW>(pCuip, OEMCUIPPARAM_PUBLICDM) : nullptr;
        if (pdm) {
            pdm->dmDuplex = DMDUP_SIMPLEX;
        }
    }
    return nChanged;
}

INT FixAllSettings(LPCPROPSHEETPAGEW pSheet, POEMDEV pOemDev) {
    if (!pSheet || !pOemDev) {
        return 0;
    }
    POEMDEV pWork = UiGetPrivDevmode(pSheet);
    if (!pWork) {
        return 0;
    }
    POEMDEV pSaved = nullptr;
    if (pWork != pOemDev) {
        pSaved = static_cast<POEMDEV>(LocalAlloc(LMEM_FIXED, sizeof(OEMDEV)));
        if (!pSaved) {
            return 0; // nothing changed
        }
        CopyMemory(pSaved, pWork, sizeof(OEMDEV));
        CopyMemory(pWork, pOemDev, sizeof(OEMDEV));
    }
    INT nResult = 0;
    nResult |= FixPosterNoEmf(pSheet);
    nResult |= FixBookletNoEmf(pSheet);
    nResult |= FixBindingEdgeCtx(pSheet);
    nResult |= FixPageLayoutCtx(pSheet);
    nResult |= FixStapleModeCtx(pSheet);
    nResult |= FixBookletOrderCtx(pSheet);
    nResult |= FixLayoutModeCtx(pSheet);
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    WCHAR szPrinter[PRINTERKEY_NAME_CHARS] = {};
    if (!Cmn_GetPrinterName(hPrinter, szPrinter, PRINTERKEY_NAME_CHARS)) {
        szPrinter[0] = 0;
    }
    SetMonoDefaults(pWork, hPrinter, szPrinter);
    if (pSaved) {
        CopyMemory(pOemDev, pWork, sizeof(OEMDEV));
        CopyMemory(pWork, pSaved, sizeof(OEMDEV));
        LocalFree(pSaved);
    }
    return nResult;
}

PNUPITEM GetNupItemTable(LPCPROPSHEETPAGEW pSheet, BOOL bWithoutPosters) {
    if (!pSheet) {
        return nullptr;
    }
    BOOL bFullUi = UiIsCoreSheet(pSheet) || UiGetOsVersionClass() != 0;
    LPCSTR pszList;
    if (bFullUi) {
        pszList = bWithoutPosters ? "Nup_NoPoster1" : "Nup";
    } else {
        pszList = bWithoutPosters ? "Nup_NoPoster2" : "Nup_Poster";
    }
    DWORD cbRecord = 0;
    LPVOID pList = GetStartupOptionList(pszList, 0, &cbRecord);
    return pList && cbRecord == sizeof(NUPITEM) ? static_cast<PNUPITEM>(pList) : nullptr;
}

INT IsLandscapeSheetCtx(LPCPROPSHEETPAGEW pSheet) {
    return IsLandscapeSheet(UiGetPrivDevmode(pSheet));
}

PDEVOPTION LoadDefaultDevOption(LPCPROPSHEETPAGEW pSheet) {
    PDEVOPTION pDevOption = UiGetDevOption(pSheet);
    if (!pDevOption) {
        return nullptr;
    }
    FillDefaultDevOption(UiGetPrinterHandle(pSheet), pDevOption);
    return pDevOption;
}

void GetPrinterHostCtx(LPVOID pReserved, LPCPROPSHEETPAGEW pSheet) {
    UNREFERENCED_PARAMETER(pReserved);
    PDEVOPTION pDevOption = UiGetDevOption(pSheet);
    PSHEETWORK pWork = UiGetSheetWork(pSheet);
    if (!pDevOption || !pWork) {
        return;
    }
    BYTE nDest = pDevOption->nDestCustomize;
    if (nDest == 2) {
        WCHAR szHost[ARRAYSIZE(pDevOption->szHostAddress) + 1] = {};
        CopyMemory(szHost, pDevOption->szHostAddress, sizeof(pDevOption->szHostAddress));
        // The stored name in the ANSI code page, cut whole characters short of the field and terminated.
        CHAR szAnsi[2 * ARRAYSIZE(szHost) + 1] = {};
        WideCharToMultiByte(CP_ACP, 0, szHost, -1, szAnsi, static_cast<int>(sizeof(szAnsi) - 1), nullptr,
                            nullptr);
        CHAR szField[SHEETWORK_HOST_CHARS] = {};
        UINT n = 0;
        while (szAnsi[n] != 0) {
            UINT cb = IsDBCSLeadByte(static_cast<BYTE>(szAnsi[n])) && szAnsi[n + 1] != 0 ? 2 : 1;
            if (n + cb > SHEETWORK_HOST_CHARS - 1) {
                break;
            }
            n += cb;
        }
        CopyMemory(szField, szAnsi, n);
        CopyMemory(pWork->szPrinterHost, szField, sizeof(szField));
    } else if (nDest == 0) {
        WCHAR szPrinter[PRINTERKEY_NAME_CHARS] = {};
        CHAR szAddress[SHEETWORK_HOST_CHARS] = {};
        DWORD cbOut = 0;
        if (!Cmn_GetPrinterName(UiGetPrinterHandle(pSheet), szPrinter, PRINTERKEY_NAME_CHARS) ||
            !Udc_GetPrinterAddressByName(szPrinter, szAddress, sizeof(szAddress), &cbOut)) {
            ZeroMemory(szAddress, sizeof(szAddress));
        }
        CopyMemory(pWork->szPrinterHost, szAddress, sizeof(szAddress));
    }
}
