// Colour profiles held by the printer: the sort of the device's answer and the sheet's resident lists.
#include "profileresident.h"

#include <cmndcdata.h>
#include <printerkey.h>

#include <string.h>

#include "../auth/devlists.h"
#include "../framework/uisheet.h"
#include "../startup/uniglobals.h"
#include "profilelists.h"

namespace {

// The field (width bytes, terminated or not) holds exactly the text.
template <size_t N> bool FieldIs(const CHAR (&field)[N], const char* pszText) {
    // The whole text has to match: "On" in a four-byte field passes, while "O" and "One" fail on
    // length. A text of N bytes or longer never matches, since n < N is tested first.
    const size_t n = strlen(pszText);
    return n < N && strnlen(field, N) == n && memcmp(field, pszText, n) == 0;
}

// Copies a field of width N into a destination of M bytes: at most min(N, M - 1) bytes, terminated.
template <size_t N, size_t M> void CopyField(CHAR (&dst)[M], const CHAR (&src)[N]) {
    // The smaller cap keeps the read inside src and leaves one byte of dst for the terminator.
    // With N = 4 and M = 8, up to 4 bytes are copied; with both 8, up to 7, so the last byte of a
    // full field is dropped.
    const size_t cap = N < M - 1 ? N : M - 1;
    const size_t n = strnlen(src, cap);
    memcpy(dst, src, n);
    dst[n] = 0;
}

// Replaces the query used by Quality_GetDeviceProfiles; while it is null, SheetProfileList runs
// instead.
PFN_GETPROFILELIST s_pfnSource = nullptr;

// The device web service's profile list for the sheet's printer, its device options and working settings.
BOOL SheetProfileList(HWND hOwner, LPCPROPSHEETPAGEW pSheet, DEVPROFILELIST* pList) {
    if (!pSheet)
        return FALSE;
    return VXLK_GetProfileList(hOwner, UiGetPrinterHandle(pSheet), nullptr, UiGetDevOption(pSheet),
                               UiGetPrivDevmode(pSheet), reinterpret_cast<LPBYTE>(UiGetSheetWork(pSheet)),
                               pList);
}

void SetResident(const PROFILEINFOITEM* pEntries, DWORD nEntries, LPCPROPSHEETPAGEW pSheet, INT nKind) {
    // The old list goes first, so an empty answer, or one without a usable location, leaves the
    // sheet with no resident profiles of this kind.
    Quality_FreeSheetProfiles(pSheet, PROFILE_RESIDENT, nKind);
    if (!pEntries || nEntries == 0)
        return;
    if (nEntries > RESIDENT_PROFILE_MAX)
        nEntries = RESIDENT_PROFILE_MAX;
    PPROFILEITEM pItems = static_cast<PPROFILEITEM>(LocalAlloc(LPTR, nEntries * sizeof(PROFILEITEM)));
    if (!pItems)
        return;
    DWORD n = 0;
    // Kept items are packed: n advances on success alone, so if the second of three entries is
    // skipped, the third lands in pItems[1]. Since n never passes i, the block sized for nEntries
    // suffices.
    for (DWORD i = 0; i < nEntries; i++) {
        const PROFILEINFOITEM& e = pEntries[i];
        CHAR szLocation[sizeof(e.szLocation)];
        CopyField(szLocation, e.szLocation);
        DWORD dwValue = 0;
        // Entries whose location is not in the driver's table are dropped, among them those whose
        // key is empty because the device's storage name was unknown.
        if (!Quality_LocationKeyToValue(szLocation, &dwValue))
            continue;
        CHAR szName[128];
        WCHAR wsz[128];
        PROFILEITEM& item = pItems[n];
        CopyField(szName, e.szFileName);
        wsz[0] = 0;
        // A failed conversion, for instance a text that does not fit in 127 characters with its
        // terminator, can leave partial output; the name is then emptied, but the item is kept.
        if (MultiByteToWideChar(CP_ACP, 0, szName, -1, wsz, 127) == 0)
            wsz[0] = 0;
        wsz[127] = 0;
        lstrcpynW(item.szDownloadName, wsz, PROFILE_NAME_CHARS + 1);
        CopyField(szName, e.szProfileName);
        wsz[0] = 0;
        if (MultiByteToWideChar(CP_ACP, 0, szName, -1, wsz, 127) == 0)
            wsz[0] = 0;
        wsz[127] = 0;
        lstrcpynW(item.szProfileName, wsz, PROFILE_NAME_CHARS + 1);
        // The source type is the number of the storage location, not its key.
        item.dwSrcType = dwValue;
        item.dwKind = e.dwKind;
        n++;
    }
    if (n == 0) {
        LocalFree(pItems);
        return;
    }
    // The block is handed over with the list and is not freed here, unlike on the empty path
    // above.
    Quality_SetSheetProfiles(pSheet, PROFILE_RESIDENT, nKind, PROFILELIST{pItems, n});
}

} // namespace

void Quality_SetProfileListSource(PFN_GETPROFILELIST pfn) {
    s_pfnSource = pfn;
}

// The result is a string literal, never null, and must not be freed; an unknown or null storage
// name gives "".
LPCSTR Quality_MapDeviceLocation(const CHAR* pszStorage) {
    static const struct {
        const char* pszDevice;
        const char* pszKey;
    } kMap[] = {
        {"DownloadHdd", "Prof_HDD"}, {"DownloadFlashRom", "Prof_Flash"}, {"DownloadRam", "Prof_Memory"}};
    if (!pszStorage)
        return "";
    // The length is bounded by the field width because the device's field may lack a terminator.
    // The match is exact and case-sensitive.
    const size_t n = strnlen(pszStorage, sizeof(DEVPROFILE::szStorage));
    for (const auto& m : kMap)
        if (strlen(m.pszDevice) == n && memcmp(m.pszDevice, pszStorage, n) == 0)
            return m.pszKey;
    return "";
}

// On FALSE *pdwValue is left untouched. An empty key is refused up front, as it would otherwise
// look like the table's end mark.
BOOL Quality_LocationKeyToValue(LPCSTR pszKey, DWORD* pdwValue) {
    const CMNDCDATA* pCmn = GetCmnDcData();
    if (!pszKey || !*pszKey || !pdwValue || !pCmn || !pCmn->pProfLocation)
        return FALSE;
    // The table has no count; an entry with an empty key ends it.
    for (const CMNDCLONGOPTION* p = pCmn->pProfLocation; p->head.szKey[0]; p++) {
        if (strncmp(p->head.szKey, pszKey, sizeof(p->head.szKey)) == 0) {
            *pdwValue = static_cast<DWORD>(p->head.nId);
            return TRUE;
        }
    }
    return FALSE;
}

// Returns one block holding header and items, to be released with a single LocalFree. Null means
// no input or no memory; when no profile qualifies, the result is a header with zero counts.
PROFILEINFO* Quality_SortDeviceProfiles(const DEVPROFILELIST* pList) {
    if (!pList)
        return nullptr;
    INT n = pList->nCount;
    // A negative or too large count means the whole table is scanned; zeroed slots then drop out
    // at the "On" test.
    if (n < 0 || n >= DEVPROFILE_MAX)
        n = DEVPROFILE_MAX;
    INT aRgb[DEVPROFILE_MAX], aCmyk[DEVPROFILE_MAX];
    INT nRgb = 0, nCmyk = 0;
    for (INT i = 0; i < n; i++) {
        const DEVPROFILE& d = pList->aProfiles[i];
        if (!FieldIs(d.szStatus, "On"))
            continue;
        // Class and colour space must both fit: an "Mntr" profile in "CMYK" goes to neither list.
        if ((FieldIs(d.szClass, "Scnr") || FieldIs(d.szClass, "Mntr")) && FieldIs(d.szColorSpace, "RGB"))
            aRgb[nRgb++] = i;
        else if (FieldIs(d.szClass, "Prtr") && FieldIs(d.szColorSpace, "CMYK"))
            aCmyk[nCmyk++] = i;
    }
    // CMYK profiles count twice because they serve as both simulation and destination. With 3 RGB
    // and 2 CMYK profiles there are 7 items: RGB at 0 to 2, simulation at 3 to 4, destination at 5
    // to 6.
    const size_t nAll = static_cast<size_t>(nRgb) + 2u * static_cast<size_t>(nCmyk);
    PROFILEINFO* pInfo =
        static_cast<PROFILEINFO*>(LocalAlloc(LPTR, sizeof(PROFILEINFO) + nAll * sizeof(PROFILEINFOITEM)));
    if (!pInfo)
        return nullptr;
    PROFILEINFOITEM* pItems = reinterpret_cast<PROFILEINFOITEM*>(pInfo + 1);
    pInfo->nRgbCount = static_cast<DWORD>(nRgb);
    pInfo->pRgb = pItems;
    pInfo->nSimCount = static_cast<DWORD>(nCmyk);
    pInfo->pSim = pItems + nRgb;
    pInfo->nDestCount = static_cast<DWORD>(nCmyk);
    pInfo->pDest = pItems + nRgb + nCmyk;
    auto fill = [&](PROFILEINFOITEM& e, const DEVPROFILE& d, DWORD dwKind) {
        CopyField(e.szProfileName, d.szProfileName);
        CopyField(e.szFileName, d.szFileName);
        lstrcpynA(e.szLocation, Quality_MapDeviceLocation(d.szStorage), sizeof(e.szLocation));
        e.dwKind = dwKind;
    };
    for (INT i = 0; i < nRgb; i++)
        fill(pInfo->pRgb[i], pList->aProfiles[aRgb[i]], PROFILE_KIND_RGB);
    for (INT i = 0; i < nCmyk; i++) {
        fill(pInfo->pSim[i], pList->aProfiles[aCmyk[i]], PROFILE_KIND_CMYK);
        fill(pInfo->pDest[i], pList->aProfiles[aCmyk[i]], PROFILE_KIND_CMYK);
    }
    return pInfo;
}

// The return value is the source's own result, while *ppInfo is set independently of it: a failed
// query over the zeroed list still yields an empty PROFILEINFO. The caller frees *ppInfo with
// LocalFree.
BOOL Quality_GetDeviceProfiles(HWND hOwner, LPCPROPSHEETPAGEW pSheet, PROFILEINFO** ppInfo) {
    if (ppInfo)
        *ppInfo = nullptr;
    DEVPROFILELIST* pList = static_cast<DEVPROFILELIST*>(LocalAlloc(LPTR, sizeof(DEVPROFILELIST)));
    if (!pList)
        return FALSE;
    const PFN_GETPROFILELIST pfn = s_pfnSource ? s_pfnSource : SheetProfileList;
    const BOOL bOk = pfn(hOwner, pSheet, pList);
    PROFILEINFO* pInfo = Quality_SortDeviceProfiles(pList);
    // The sorted result holds copies of the texts, so the raw list can go now.
    LocalFree(pList);
    if (ppInfo)
        *ppInfo = pInfo;
    else if (pInfo)
        LocalFree(pInfo);
    return bOk;
}

// A null pInfo clears the list, as zero entries do; the two setters below work alike.
void Quality_SetResidentRgbProfiles(const PROFILEINFO* pInfo, LPCPROPSHEETPAGEW pSheet) {
    SetResident(pInfo ? pInfo->pRgb : nullptr, pInfo ? pInfo->nRgbCount : 0, pSheet, PROFILE_RGBSOURCE);
}
void Quality_SetResidentSimProfiles(const PROFILEINFO* pInfo, LPCPROPSHEETPAGEW pSheet) {
    SetResident(pInfo ? pInfo->pSim : nullptr, pInfo ? pInfo->nSimCount : 0, pSheet, PROFILE_SIMULATION);
}
void Quality_SetResidentDestProfiles(const PROFILEINFO* pInfo, LPCPROPSHEETPAGEW pSheet) {
    SetResident(pInfo ? pInfo->pDest : nullptr, pInfo ? pInfo->nDestCount : 0, pSheet, PROFILE_DESTINATION);
}
void Quality_FreeResidentRgbProfiles(LPCPROPSHEETPAGEW pSheet) {
    Quality_FreeSheetProfiles(pSheet, PROFILE_RESIDENT, PROFILE_RGBSOURCE);
}
void Quality_FreeResidentSimProfiles(LPCPROPSHEETPAGEW pSheet) {
    Quality_FreeSheetProfiles(pSheet, PROFILE_RESIDENT, PROFILE_SIMULATION);
}
void Quality_FreeResidentDestProfiles(LPCPROPSHEETPAGEW pSheet) {
    Quality_FreeSheetProfiles(pSheet, PROFILE_RESIDENT, PROFILE_DESTINATION);
}

// Refills all three resident lists from one of two sources, chosen by the feature flag. Leaving
// early, before the setters, keeps the lists the sheet already has.
void Quality_QueryResidentProfiles(HWND hOwner, LPCPROPSHEETPAGEW pSheet) {
    const CMNDCFEATURE& f = GetCmnDcFeatures();
    if (f.fgColorProfileSource) {
        PROFILEINFO* pInfo = nullptr;
        // The BOOL is ignored; a failed query that still gives an empty result clears the three
        // lists.
        Quality_GetDeviceProfiles(hOwner, pSheet, &pInfo);
        if (!pInfo)
            return;
        Quality_SetResidentRgbProfiles(pInfo, pSheet);
        Quality_SetResidentSimProfiles(pInfo, pSheet);
        Quality_SetResidentDestProfiles(pInfo, pSheet);
        LocalFree(pInfo);
        return;
    }
    const auto pfnModelOk = reinterpret_cast<PFN_MIB_IsModelOK>(GetDDProc(DDPROC_MIB_IsModelOK));
    const auto pfnRequest = reinterpret_cast<PFN_MIB_ProfileRequest>(GetDDProc(DDPROC_MIB_ProfileRequest));
    const auto pfnFree = reinterpret_cast<PFN_MIB_FreeProfileInfo>(GetDDProc(DDPROC_MIB_FreeProfileInfo));
    // All three entry points are required before anything is requested, since a result could not
    // be released without the third.
    if (!pfnModelOk || !pfnRequest || !pfnFree)
        return;
    WCHAR szPrinter[PRINTERKEY_NAME_CHARS];
    if (!pSheet || !Cmn_GetPrinterName(UiGetPrinterHandle(pSheet), szPrinter, PRINTERKEY_NAME_CHARS))
        return;
    CHAR szAddress[64] = {};
    DWORD cbOut = 0;
    if (!Udc_GetPrinterAddressByName(szPrinter, szAddress, sizeof(szAddress), &cbOut))
        return;
    szAddress[sizeof(szAddress) - 1] = 0;
    if (!szAddress[0] || !pfnModelOk(szAddress))
        return;
    PROFILEINFO* pInfo = pfnRequest(szAddress);
    if (!pInfo)
        return;
    Quality_SetResidentRgbProfiles(pInfo, pSheet);
    Quality_SetResidentSimProfiles(pInfo, pSheet);
    Quality_SetResidentDestProfiles(pInfo, pSheet);
    // This block came from pfnRequest, so its matching release function is used rather than
    // LocalFree. The setters have already copied the entries.
    pfnFree(pInfo);
}
