// UI framework: edit rules, tab tool tips, tool windows, locale and tab-paper defaults at start-up.
#include <windows.h>

#include <string.h>

#include <drvdefaults.h>

#include "../startup/startup_internal.h"
#include "uiframework_startup.h"

namespace {

// Keeps the tab-paper values and font in variables that hold usable defaults before any set-up
// step runs. UiRefreshLocaleDefaultsFrom puts the locale's paper id into the first value.
// UiInitTabPaperDefaults chooses the font and, when the description has a row for the paper,
// replaces the whole set; it falls back on that first value, so the refresh belongs before it. The
// getters return pointers to the variables themselves, so callers see later changes.
DWORD s_adwTabPaperDefaults[TABPAPER_DEFAULT_VALUES] = {9, 2100, 2970, 1860, 5, 34, 34, 10, 0};
WCHAR s_szTabPaperFont[32] = TEXT("Arial");

// "ＭＳ Ｐゴシック"
const WCHAR s_szJapaneseGothic[] = {0xFF2D, 0xFF33, 0x0020, 0xFF30, 0x30B4, 0x30B7, 0x30C3, 0x30AF, 0};

} // namespace

void UiRefreshLocaleDefaultsFrom(PXPDFILE pFile) {
    INT nPaperId = SetDefaultPaperByLocale(GetCmnDcData(), NULL, pFile);
    // A result of 0 or less leaves the previous id in place.
    if (nPaperId > 0)
        s_adwTabPaperDefaults[0] = static_cast<DWORD>(nPaperId);
}

void UiRefreshLocaleDefaults(void) {
    WCHAR szPath[MAX_PATH] = {};
    PXPDFILE pFile = NULL;
    if (BuildSiblingPath(GetModuleInstance(), DESCRIPTION_FILE_NAME, szPath, MAX_PATH))
        pFile = XpdOpenFile(szPath);
    // A missing file still refreshes the defaults, with no description.
    UiRefreshLocaleDefaultsFrom(pFile);
    XpdCloseFile(pFile);
}

void UiInitTabPaperDefaults(void) {
    const CMNDCDATA* pCmnDc = GetCmnDcData();
    DWORD dwLanguage = pCmnDc != NULL ? pCmnDc->nCountry : 0;
    // PRIMARYLANGID keeps the low ten bits, so a full language id such as 0x0411 matches as well
    // as the bare 0x11.
    if (dwLanguage == 0x11 || PRIMARYLANGID(dwLanguage) == 0x11)
        lstrcpynW(s_szTabPaperFont, s_szJapaneseGothic, 32);
    else
        lstrcpynW(s_szTabPaperFont, TEXT("Arial"), 32);
    if (pCmnDc == NULL)
        return;
    const CMNDCTABPAPER* pRows = pCmnDc->pTabPaperPaperSize;
    if (pRows == NULL)
        return;
    INT nPaperId = GetLocaleDefaultPaperId();
    if (nPaperId < 0)
        nPaperId = static_cast<INT>(s_adwTabPaperDefaults[0]);
    // The table ends at an empty key, and the first row with the paper's id is used. Without a
    // matching row the earlier values stay.
    for (const CMNDCTABPAPER* p = pRows; p->head.szKey[0] != 0; p++) {
        if (p->head.nId != nPaperId)
            continue;
        // Paper id 1 takes 15, 15 and 5 where the other papers take 34, 34 and 10.
        BOOL bOne = nPaperId == 1;
        DWORD adw[TABPAPER_DEFAULT_VALUES] = {static_cast<DWORD>(nPaperId),
                                              p->adwValue[0],
                                              p->adwValue[1],
                                              p->adwValue[2],
                                              5,
                                              bOne ? 15u : 34u,
                                              bOne ? 15u : 34u,
                                              bOne ? 5u : 10u,
                                              0};
        memcpy(s_adwTabPaperDefaults, adw, sizeof(adw));
        break;
    }
}

const DWORD* UiGetTabPaperDefaults(void) {
    return s_adwTabPaperDefaults;
}
LPCWSTR UiGetTabPaperFontName(void) {
    return s_szTabPaperFont;
}
