// UI framework: identity texts, string helpers, the 8.3 check and the code-page conversion.
#include "uiident.h"

#include <stdio.h>
#include <string.h>

#include <winspool.h>

#include <drvdefaults.h>

#include "../startup/uniglobals.h"

namespace {

// Helpers that turn model and printer data into short texts, check and split names, and convert
// code pages. The language tag starts from the model's country code, goes through the tag table or
// a hexadecimal fallback, and ends upper-cased in a static wide buffer; the driver name has its
// own static buffer, so neither result is freed by the caller. The string helpers instead hand out
// LocalAlloc memory. Lookups and conversions report a miss through their return value.
struct LangTag {
    DWORD dwId;
    const CHAR* pszTag;
};

// Ids are compared whole, so a language alone and a language with its region need separate rows:
// 0x409 gives EN-US, while 0xC09 matches no row although 0x09 is listed.
const LangTag kLangTags[50] = {
    {0x09, "EN"}, {0x409, "EN-US"}, {0x809, "EN-GB"}, {0x0C, "FR"},     {0x07, "DE"},     {0x10, "IT"},
    {0x0A, "ES"}, {0x11, "JA"},     {0x804, "ZH-CN"}, {0x404, "ZH-TW"}, {0x12, "KO"},     {0x05, "CS"},
    {0x0D, "HE"}, {0x0E, "HU"},     {0x15, "PL"},     {0x16, "PT"},     {0x416, "PT-BR"}, {0x816, "PT-PT"},
    {0x19, "RU"}, {0x1B, "SK"},     {0x01, "AR"},     {0x06, "DA"},     {0x1D, "SV"},     {0x0B, "FI"},
    {0x14, "NO"}, {0x13, "NL"},     {0x18, "RO"},     {0x1F, "TR"},     {0x08, "EL"},     {0x27, "LT"},
    {0x25, "ET"}, {0x26, "LV"},     {0x24, "SL"},     {0x22, "UK"},     {0x1A, "HR"},     {0x3E, "MS"},
    {0x21, "ID"}, {0x1E, "TH"},     {0x2A, "VI"},     {0x20, "UR"},     {0x39, "HI"},     {0x50, "MN"},
    {0x36, "AF"}, {0x03, "CA"},     {0x29, "FA"},     {0x23, "BE"},     {0x02, "BG"},     {0x3A, "MT"},
    {0x0F, "IS"}, {0x42D, "EU-ES"},
};

WCHAR s_szLanguageTag[64];
WCHAR s_szDriverName[260];

BOOL IsInvalid83Char(BYTE c) {
    // strchr also finds the terminating NUL of its list, so zero is ruled out first. The dot is
    // not listed because UiIsValid83Name handles it itself.
    return c != 0 && strchr("\"*+,/:;<=>?[\\]|", c) != nullptr;
}

} // namespace

LPCWSTR UiGetPlatformName(LPVOID pIgnored) {
    UNREFERENCED_PARAMETER(pIgnored);
    return TEXT("Windows NT x64");
}

LPCSTR UiLangIdToTag(DWORD dwLangId) {
    for (const LangTag& t : kLangTags) {
        if (t.dwId == dwLangId)
            return t.pszTag;
    }
    return nullptr;
}

LPCWSTR UiGetDriverLanguageTag(void) {
    PCMNDCDATA pCmnDc = GetCmnDcData();
    // Without model data the code is 0, which has no row, and the tag becomes "0000".
    const DWORD dwCode = pCmnDc ? pCmnDc->nCountry : 0;
    CHAR szTag[64] = {};
    if (LPCSTR pszTag = UiLangIdToTag(dwCode))
        lstrcpynA(szTag, pszTag, sizeof(szTag));
    else
        snprintf(szTag, sizeof(szTag), "%04x", static_cast<unsigned>(dwCode));
    // This matters for the hexadecimal fallback, since the table's tags are upper-case already:
    // 0xC09 is printed as "0c09" and becomes "0C09".
    for (CHAR* p = szTag; *p != 0; p++) {
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<CHAR>(*p - 'a' + 'A');
    }
    memset(s_szLanguageTag, 0, sizeof(s_szLanguageTag));
    MultiByteToWideChar(CP_ACP, 0, szTag, -1, s_szLanguageTag, 64);
    s_szLanguageTag[63] = 0;
    return s_szLanguageTag;
}

LPCWSTR UiGetDriverName(HANDLE hPrinter) {
    // Cleared first, so a failed query returns an empty text and not the name from an earlier
    // call.
    memset(s_szDriverName, 0, sizeof(s_szDriverName));
    DWORD cbNeeded = 0;
    // Called without a buffer just to learn the size; cbNeeded is still 0 when the query fails for
    // another reason.
    GetPrinterDriverW(hPrinter, nullptr, 1, nullptr, 0, &cbNeeded);
    if (cbNeeded == 0)
        return s_szDriverName;
    LPBYTE pInfo = static_cast<LPBYTE>(LocalAlloc(LPTR, cbNeeded));
    if (pInfo != nullptr && GetPrinterDriverW(hPrinter, nullptr, 1, pInfo, cbNeeded, &cbNeeded)) {
        // pName points into pInfo, so the name is copied out before the block is freed.
        LPCWSTR pszName = reinterpret_cast<DRIVER_INFO_1W*>(pInfo)->pName;
        if (pszName != nullptr)
            lstrcpynW(s_szDriverName, pszName, 260);
    }
    if (pInfo != nullptr)
        LocalFree(pInfo);
    return s_szDriverName;
}

INT UiFindOvlLocationId(LPCSTR pszKey, LONG* pnId) {
    PCMNDCDATA pCmnDc = GetCmnDcData();
    // The table ends at a row with an empty key. A null pszKey skips the search and takes the
    // default below.
    for (const CMNDCLONGOPTION* p = pCmnDc ? pCmnDc->pOvlFormLocation : nullptr;
         p != nullptr && p->head.szKey[0] != 0 && pszKey != nullptr; p++) {
        if (lstrcmpA(p->head.szKey, pszKey) == 0) {
            if (pnId != nullptr)
                *pnId = p->head.nId;
            return 1;
        }
    }
    POEMDEV pDefault = GetBuiltinDefaultOEMDev();
    // The id is written on a miss too, so only the return value tells a match from the default.
    if (pnId != nullptr)
        *pnId = pDefault ? pDefault->dwOvlSrcType : 0;
    return 0;
}

INT UiIsValid83Name(LPCWSTR pszName) {
    if (pszName == nullptr || pszName[0] == 0)
        return 0;
    CHAR szAnsi[260] = {};
    // Fails, and so refuses the name, when the ANSI text with its NUL exceeds 259 bytes.
    if (WideCharToMultiByte(CP_ACP, 0, pszName, -1, szAnsi, sizeof(szAnsi) - 1, nullptr, nullptr) == 0)
        return 0;
    INT nBase = 0, nExt = 0;
    BOOL bExt = FALSE;
    for (INT i = 0; szAnsi[i] != 0; i++) {
        const BYTE c = static_cast<BYTE>(szAnsi[i]);
        INT& n = bExt ? nExt : nBase;
        // Tested before the invalid characters, because the second byte of a double-byte character
        // can equal a backslash or a bar. Each pair counts as two, so four such characters fill
        // the base name.
        if (IsDBCSLeadByte(c) && szAnsi[i + 1] != 0) {
            n += 2;
            i++;
        } else if (IsInvalid83Char(c)) {
            return 0;
        } else if (c == '.') {
            if (bExt)
                return 0;
            bExt = TRUE;
        } else {
            n += 1;
        }
    }
    // The extension is required: "ABCDEFGH.TXT" passes with 8 and 3, "README" fails with an
    // extension length of 0.
    return nBase >= 1 && nBase <= 8 && nExt >= 1 && nExt <= 3 ? 1 : 0;
}

INT UiIniKeyExists(LPCWSTR pszSection, LPCWSTR pszKey, LPCWSTR pszIniPath) {
    WCHAR szValue[260];
    GetPrivateProfileStringW(pszSection, pszKey, TEXT("Default01"), szValue, 260, pszIniPath);
    if (lstrcmpW(szValue, TEXT("Default01")) != 0)
        return 1;
    // A stored value of "Default01" looks missing to the first probe, but here it differs from
    // "Default02" and counts as found. Only a missing key returns both defaults.
    GetPrivateProfileStringW(pszSection, pszKey, TEXT("Default02"), szValue, 260, pszIniPath);
    return lstrcmpW(szValue, TEXT("Default02")) != 0 ? 1 : 0;
}

LPWSTR UiDupString(LPCWSTR pszText) {
    if (pszText == nullptr)
        return nullptr;
    const INT cch = lstrlenW(pszText);
    LPWSTR p = static_cast<LPWSTR>(LocalAlloc(LPTR, static_cast<SIZE_T>(cch + 2) * sizeof(WCHAR)));
    // The NUL is not copied; the zero-filled block supplies it.
    if (p != nullptr)
        memcpy(p, pszText, static_cast<size_t>(cch) * sizeof(WCHAR));
    return p;
}

LPWSTR UiAppendString(LPWSTR pszFirst, LPCWSTR pszSecond) {
    if (pszFirst == nullptr || pszSecond == nullptr)
        return nullptr;
    const INT a = lstrlenW(pszFirst), b = lstrlenW(pszSecond);
    LPWSTR p = static_cast<LPWSTR>(LocalAlloc(LPTR, static_cast<SIZE_T>(a + b + 1) * sizeof(WCHAR)));
    if (p != nullptr) {
        memcpy(p, pszFirst, static_cast<size_t>(a) * sizeof(WCHAR));
        memcpy(p + a, pszSecond, static_cast<size_t>(b) * sizeof(WCHAR));
    }
    // Freed after both copies, so pszFirst must come from LocalAlloc and pszSecond may point into
    // it.
    LocalFree(pszFirst);
    return p;
}

void UiSplitAtComma(LPCWSTR pszText, LPWSTR pszFirst, INT cchFirst, LPWSTR pszSecond, INT cchSecond) {
    // Both outputs are cleared before pszText is read, so they must not overlap it.
    if (pszFirst != nullptr && cchFirst > 0)
        memset(pszFirst, 0, static_cast<size_t>(cchFirst) * sizeof(WCHAR));
    if (pszSecond != nullptr && cchSecond > 0)
        memset(pszSecond, 0, static_cast<size_t>(cchSecond) * sizeof(WCHAR));
    if (pszText == nullptr)
        return;
    INT nComma = -1;
    for (INT i = 0; pszText[i] != 0; i++) {
        if (pszText[i] == ',') {
            nComma = i;
            break;
        }
    }
    if (nComma < 0)
        return;
    // The count includes the NUL: "ab,cd,e" has its comma at 2, so a count of 3 gives "ab", and
    // the second part is "cd,e".
    if (pszFirst != nullptr && cchFirst > 0)
        lstrcpynW(pszFirst, pszText, nComma + 1 < cchFirst ? nComma + 1 : cchFirst);
    if (pszSecond != nullptr && cchSecond > 0)
        lstrcpynW(pszSecond, pszText + nComma + 1, cchSecond);
}

LPCWSTR UiNextChar(LPCWSTR p) {
    // Steps one UTF-16 unit without testing for the end, so the caller must stop at the NUL.
    return p + 1;
}

void UiLocalFree(LPVOID p) {
    if (p != nullptr)
        LocalFree(p);
}

INT UiCp1252ToUtf8(const BYTE* pBytes, INT cbBytes, LPSTR pszOut, INT cbOut) {
    if (pBytes == nullptr || pszOut == nullptr || cbOut <= 0 || cbBytes < 0)
        return 0;
    // The extra zero character ends the text, as a conversion with an explicit length adds no NUL.
    // Code page 1252 gives at most one wide character per byte.
    LPWSTR pWide = static_cast<LPWSTR>(LocalAlloc(LPTR, static_cast<SIZE_T>(cbBytes + 1) * sizeof(WCHAR)));
    if (pWide == nullptr)
        return 0;
    INT nResult = 1;
    if (cbBytes > 0 && MultiByteToWideChar(1252, MB_PRECOMPOSED, reinterpret_cast<LPCSTR>(pBytes), cbBytes,
                                           pWide, cbBytes) > 0) {
        // The text up to its first NUL, with its NUL: a text longer than cbOut - 1 bytes does not convert.
        if (WideCharToMultiByte(CP_UTF8, 0, pWide, -1, pszOut, cbOut, nullptr, nullptr) == 0) {
            // A failed conversion can leave part of the text without a NUL. The byte 0x80, the
            // euro sign, needs three UTF-8 bytes, so cbOut must be at least 4 for it.
            pszOut[0] = 0;
            nResult = 0;
        }
    }
    LocalFree(pWide);
    return nResult;
}

INT UiReturnZero(LPVOID pIgnored) {
    UNREFERENCED_PARAMETER(pIgnored);
    return 0;
}

LPVOID FontNameList_GetFirst(LPVOID pList) {
    if (pList == nullptr)
        return nullptr;
    LPVOID pFirst = nullptr;
    // Depends on the object's layout: with 8-byte pointers it reads bytes 8 to 15, so a member
    // placed ahead of the first node would change the result.
    memcpy(&pFirst, static_cast<const BYTE*>(pList) + sizeof(LPVOID), sizeof(pFirst));
    return pFirst;
}
