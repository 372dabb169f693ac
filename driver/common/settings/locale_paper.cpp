// The paper of the user's locale, range defaults, and the printer's stored default document settings.
#include "settings_internal.hpp"

#include <string.h>

#include <winspool.h>

namespace {

// Derives default document settings from three sources: the user's locale, the printer's stored
// data and the description. The locale paper goes from country code to paper id to key, with the
// description's default paper size as fallback for an unmatched country. The Excel job control
// default works in two steps: one function fills the common data from the description, and another
// prefers the printer's stored value over it.
const CHAR g_szEmpty[1] = {0};

INT ReadLocaleNumber(LCTYPE lcType, BOOL* pbRead) {
    WCHAR szValue[32] = {};
    *pbRead = GetLocaleInfoW(LOCALE_USER_DEFAULT, lcType, szValue, 32) != 0;
    // A failed read also gives 0, which is the metric answer for LOCALE_IMEASURE, so pbRead tells
    // the two apart.
    return *pbRead ? _wtoi(szValue) : 0;
}

} // namespace

INT IsInchLocale(void) {
    BOOL bRead = FALSE;
    INT n = ReadLocaleNumber(LOCALE_IMEASURE, &bRead);
    return bRead && n == 1 ? 1 : 0;
}

INT FindPaperIdByCountry(INT nCountry, const CMNDCDATA* pCmnDc) {
    // Country 0 is refused up front, since it would otherwise match a zero slot in a country list.
    if (pCmnDc == NULL || nCountry == 0) {
        return -1;
    }
    const CMNDCPAPERSIZE* pPaper = pCmnDc->pPaperSize;
    for (DWORD i = 0; pPaper != NULL && pPaper[i].head.szKey[0] != 0; ++i) {
        for (DWORD c = 0; c < sizeof(pPaper[i].nCountryList) / sizeof(DWORD); ++c) {
            DWORD dwCountry = pPaper[i].nCountryList[c];
            if (dwCountry == static_cast<DWORD>(nCountry)) {
                // The first paper in table order wins when several list the same country.
                return pPaper[i].head.nId;
            }
        }
    }
    return -1;
}

INT GetFirstPaperSizeId(PXPDFILE pFile) {
    DWORD dwId = 0;
    if (!GetSectionDefaultValue(pFile, "PaperSize", &dwId) || static_cast<INT>(dwId) <= 0) {
        return -1;
    }
    return static_cast<INT>(dwId);
}

// The result points into pCmnDc's paper table or at a static empty string, so the caller must not
// free it or keep it longer than the table.
LPCSTR GetLocaleDefaultPaperKey(const CMNDCDATA* pCmnDc, PXPDFILE pFile) {
    INT nId = FindPaperIdByCountry(GetUserCountryCode(), pCmnDc);
    if (nId == -1) {
        nId = GetFirstPaperSizeId(pFile);
    }
    if (nId == -1 || pCmnDc == NULL) {
        return g_szEmpty;
    }
    const CMNDCPAPERSIZE* pPaper = pCmnDc->pPaperSize;
    for (DWORD i = 0; pPaper != NULL && pPaper[i].head.szKey[0] != 0; ++i) {
        if (pPaper[i].head.nId == nId) {
            return pPaper[i].head.szKey;
        }
    }
    return g_szEmpty;
}

BOOL GetRangeDefault(PXPDFILE pFile, LPCSTR pszSection, LONG* pnDefault) {
    if (pFile == NULL || pszSection == NULL || pnDefault == NULL) {
        return FALSE;
    }
    DWORD dwSection = XpdFindSection(pFile, pszSection);
    XPDRANGE range = {};
    // The upper bound keeps adding the record offset from wrapping past 32 bits; on failure
    // *pnDefault stays untouched.
    if (dwSection == 0 || dwSection > 0xFFFFFFFFu - XPD_RECORD_OFFSET ||
        !XpdReadRange(pFile, dwSection + XPD_RECORD_OFFSET, &range)) {
        return FALSE;
    }
    *pnDefault = range.nDefault;
    return TRUE;
}

BOOL ReadDefaultOEMDev(HANDLE hPrinter, POEMDEV pOemDev) {
    return ReadPrinterDataBlock(hPrinter, PRINTERDATA_DEFAULTOEMDEV, pOemDev, sizeof(OEMDEV));
}

INT GetDefaultExcelJobCtrl(HANDLE hPrinter, const CMNDCDATA* pCmnDc) {
    DWORD dwValue = 0;
    if (ReadPrinterDataBlock(hPrinter, PRINTERDATA_DEFAULTEXCELJOBCTRL, &dwValue, sizeof(dwValue))) {
        return dwValue != 0 ? 1 : 0;
    }
    if (pCmnDc == NULL) {
        return 0;
    }
    DWORD dwDefault = pCmnDc->nExcelJobCtrl;
    return dwDefault != 0 ? 1 : 0;
}

void SetExcelJobCtrlDefault(PXPDFILE pFile, PCMNDCDATA pCmnDc) {
    if (pCmnDc == NULL) {
        return;
    }
    // Set before the lookup, so a description without this default leaves the control on.
    pCmnDc->nExcelJobCtrl = 1;
    DWORD dwValue = 0;
    if (GetSectionDefaultValue(pFile, "ExcelJobCtrl", &dwValue)) {
        pCmnDc->nExcelJobCtrl = dwValue;
    }
}
