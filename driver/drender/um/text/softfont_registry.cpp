// The registry of downloaded soft fonts: a ring of at most 200 names in the writer state, each with glyph
// pages that record which glyphs the printer holds.
#include <cstring>

#include "pclxl/xltext.h"
#include "text/softfont.h"

namespace {

// Codes given to characters without one of their own are searched downwards from the end of the private
// use area.
constexpr WORD kFirstFreeCode = 0xF8FF;

BOOL BitOf(const DWORD* pdwMap, DWORD c) {
    return (pdwMap[c / 32] & (0x80000000u >> (c % 32))) != 0;
}

VOID SetBit(DWORD* pdwMap, DWORD c) {
    pdwMap[c / 32] |= 0x80000000u >> (c % 32);
}

// A character's own code: itself, for a 16-bit character that is neither a surrogate nor U+FFFF (the code
// of the default character and of components).
BOOL HasOwnCode(DWORD dwChar) {
    return dwChar < 0xFFFF && (dwChar < 0xD800 || dwChar > 0xDFFF);
}

// The index of the character's entry in the page's assigned codes, or where it would go.
DWORD FindAssigned(const DLGLYPHPAGE* pPage, DWORD dwChar) {
    DWORD lo = 0, hi = pPage->cAssigned;
    while (lo < hi) {
        DWORD mid = lo + (hi - lo) / 2;
        if (pPage->pAssigned[mid].dwChar < dwChar) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// The code the character goes under in the page: TRUE with it, FALSE when it has none yet.
BOOL CodeInPage(const DLGLYPHPAGE* pPage, DWORD dwChar, WORD* pwCode) {
    DWORD at = FindAssigned(pPage, dwChar);
    if (at < pPage->cAssigned && pPage->pAssigned[at].dwChar == dwChar) {
        *pwCode = pPage->pAssigned[at].wCode;
        return TRUE;
    }
    if (HasOwnCode(dwChar) && !BitOf(pPage->adwAssigned, dwChar)) {
        *pwCode = static_cast<WORD>(dwChar);
        return TRUE;
    }
    return FALSE;
}

// A code no glyph of the page holds and no character was given: searched downwards from where the last
// search ended, every code but the surrogates and 0xFFFF tried once. FALSE when there is none.
BOOL FreeCode(DLGLYPHPAGE* pPage, WORD* pwCode) {
    DWORD c = pPage->wNextFree;
    for (DWORD tried = 0; tried < 0x10000; ++tried, c = (c == 0 ? 0xFFFE : c - 1)) {
        if (!HasOwnCode(c) || BitOf(pPage->adwGlyphMap, c) || BitOf(pPage->adwAssigned, c)) {
            continue;
        }
        *pwCode = static_cast<WORD>(c);
        pPage->wNextFree = static_cast<WORD>(c == 0 ? 0xFFFE : c - 1);
        return TRUE;
    }
    return FALSE;
}

DLFONTREC* Records(const RDDOWNLOADLIST& list) {
    return reinterpret_cast<DLFONTREC*>(list.pRecords);
}

BOOL PageMatches(const DLGLYPHPAGE* pPage, DWORD dwFontNumber, BYTE bStyle, BOOL bGlyphIndex, BOOL bBitmap) {
    if (pPage == nullptr) {
        return FALSE;
    }
    if (bBitmap) {
        return pPage->dwKey == dwFontNumber;
    }
    return pPage->bStyle == bStyle && pPage->bGlyphIndex == static_cast<DWORD>(bGlyphIndex != 0);
}

// The record and page of a registered font: TRUE with their indexes. *piNamed is the first record of that
// name (-1 none).
BOOL Lookup(RDPDEV* pdev, const CHAR* pszSuffix, DWORD dwFontNumber, BYTE bStyle, BOOL bGlyphIndex,
            BOOL bBitmap, INT* piRecord, INT* piPage, INT* piNamed) {
    CHAR szName[64];
    FontMakeName(pdev, dwFontNumber, bStyle, bGlyphIndex, pszSuffix, szName);
    RDDOWNLOADLIST list = RdGetDownloadList(pdev);
    DLFONTREC* pRecords = Records(list);
    *piNamed = -1;
    if (pRecords == nullptr) {
        return FALSE;
    }
    for (INT i = 0; i < list.cRecords; ++i) {
        DLFONTREC& rec = pRecords[i];
        if (memcmp(rec.szName, szName, sizeof(szName)) != 0) {
            continue;
        }
        if (*piNamed < 0) {
            *piNamed = i;
        }
        if (!bBitmap) {
            if (rec.cPages > 0 && PageMatches(rec.ppPages[0], dwFontNumber, bStyle, bGlyphIndex, FALSE)) {
                *piRecord = i;
                *piPage = 0;
                return TRUE;
            }
            continue;
        }
        // Bitmap: the first record of the name decides.
        for (INT p = 0; p < rec.cPages; ++p) {
            if (PageMatches(rec.ppPages[p], dwFontNumber, bStyle, bGlyphIndex, TRUE)) {
                *piRecord = i;
                *piPage = p;
                return TRUE;
            }
        }
        return FALSE;
    }
    return FALSE;
}

DLGLYPHPAGE* NewPage(DWORD dwFontNumber, BYTE bStyle, BOOL bGlyphIndex, BOOL bBitmap) {
    auto* pPage =
        static_cast<DLGLYPHPAGE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(DLGLYPHPAGE)));
    if (pPage != nullptr) {
        pPage->dwKey = bBitmap ? dwFontNumber : 0;
        pPage->bStyle = bBitmap ? 0 : bStyle;
        pPage->bGlyphIndex = bBitmap ? 0 : static_cast<DWORD>(bGlyphIndex != 0);
        pPage->wNextFree = kFirstFreeCode;
    }
    return pPage;
}

// RemoveFont for a record (once per glyph page); when it is the selected font, the next string selects its
// font again.
VOID RemoveRecordFont(RDPDEV* pdev, const DLFONTREC& rec) {
    XlWriteEndChar(pdev);
    for (WORD p = 0; p < rec.cPages; ++p) {
        XlWriteRemoveFont(pdev, rec.szName);
    }
    XLSTATE& xl = pdev->Xl;
    if (memcmp(xl.abLastFont, rec.szName, sizeof(rec.szName)) == 0) {
        xl.dwLastFontId = 0;
        memset(xl.abLastFont, 0, sizeof(xl.abLastFont));
    }
}

VOID SetCurrent(RDPDEV* pdev, INT iRecord, INT iPage) {
    RDDOWNLOADLIST list = RdGetDownloadList(pdev);
    list.sCurFont = static_cast<SHORT>(iRecord);
    list.sCurPage = static_cast<SHORT>(iPage);
    RdSetDownloadList(pdev, list);
}

} // namespace

INT FontMakeName(RDPDEV* pdev, DWORD dwFontNumber, BYTE bStyle, BOOL bGlyphIndex, const CHAR* pszSuffix,
                 CHAR* pszOut) {
    UNREFERENCED_PARAMETER(pdev);
    UNREFERENCED_PARAMETER(bStyle);
    UNREFERENCED_PARAMETER(bGlyphIndex);
    CHAR szSuffix[65] = {};
    if (pszSuffix != nullptr) {
        memcpy(szSuffix, pszSuffix, strnlen(pszSuffix, 64));
    }
    // The whole name: "BP", the number in decimal with at least eight digits (leading zeros), the suffix;
    // then its first 63 characters.
    CHAR szFull[96] = {'B', 'P'};
    CHAR achDigits[10];
    size_t cDigits = 0;
    DWORD v = dwFontNumber;
    do {
        achDigits[cDigits++] = static_cast<CHAR>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    size_t n = 2;
    for (size_t i = cDigits; i < 8; ++i) {
        szFull[n++] = '0';
    }
    while (cDigits != 0) {
        szFull[n++] = achDigits[--cDigits];
    }
    memcpy(szFull + n, szSuffix, strlen(szSuffix));
    memset(pszOut, 0, 64);
    memcpy(pszOut, szFull, strnlen(szFull, 63));
    return 1;
}

INT FontIsDownloaded(RDPDEV* pdev, const CHAR* pszSuffix, DWORD dwFontNumber, BYTE bStyle, BOOL bGlyphIndex,
                     BOOL bBitmap) {
    INT r = -1, p = -1, named = -1;
    return Lookup(pdev, pszSuffix, dwFontNumber, bStyle, bGlyphIndex, bBitmap, &r, &p, &named) ? 1 : 0;
}

const DLGLYPHPAGE* FontFindDownloadPage(RDPDEV* pdev, const CHAR* pszSuffix, DWORD dwFontNumber, BYTE bStyle,
                                        BOOL bGlyphIndex, BOOL bBitmap) {
    INT r = -1, p = -1, named = -1;
    if (!Lookup(pdev, pszSuffix, dwFontNumber, bStyle, bGlyphIndex, bBitmap, &r, &p, &named)) {
        return nullptr;
    }
    return Records(RdGetDownloadList(pdev))[r].ppPages[p];
}

INT FontRegisterDownload(RDPDEV* pdev, const CHAR* pszSuffix, DWORD dwFontNumber, BYTE bStyle,
                         BOOL bGlyphIndex, BOOL bBitmap) {
    INT r = -1, p = -1, named = -1;
    if (Lookup(pdev, pszSuffix, dwFontNumber, bStyle, bGlyphIndex, bBitmap, &r, &p, &named)) {
        SetCurrent(pdev, r, p);
        return 1;
    }
    INT ok = 0;
    if (named >= 0 && bBitmap) {
        ok = FontAddDownloadRecord(pdev, pszSuffix, dwFontNumber, bStyle, bGlyphIndex,
                                   static_cast<WORD>(named), TRUE);
    } else if (named >= 0) {
        // A TrueType font whose name the printer already holds in another style or glyph-index mode: the
        // printer takes no second header under one name, so the old font is removed and its record serves
        // the new one.
        RDDOWNLOADLIST list = RdGetDownloadList(pdev);
        DLFONTREC& rec = Records(list)[named];
        RemoveRecordFont(pdev, rec);
        CHAR szName[64];
        memcpy(szName, rec.szName, sizeof(szName));
        RdFreeDownloadRecord(&rec);
        auto** ppPages =
            static_cast<DLGLYPHPAGE**>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(void*)));
        DLGLYPHPAGE* pPage = NewPage(dwFontNumber, bStyle, bGlyphIndex, FALSE);
        if (ppPages != nullptr && pPage != nullptr) {
            memcpy(rec.szName, szName, sizeof(szName));
            ppPages[0] = pPage;
            rec.ppPages = ppPages;
            rec.cPages = 1;
            SetCurrent(pdev, named, 0);
            return 0;
        }
        // Without memory the record keeps its name and no page; nothing can be marked.
        memcpy(rec.szName, szName, sizeof(szName));
        HeapFree(GetProcessHeap(), 0, ppPages);
        HeapFree(GetProcessHeap(), 0, pPage);
    } else {
        ok = FontAddDownloadRecord(pdev, pszSuffix, dwFontNumber, bStyle, bGlyphIndex, 0xFFFF, bBitmap);
    }
    if (!ok) {
        SetCurrent(pdev, -1, -1);
    }
    return 0;
}

INT FontAddDownloadRecord(RDPDEV* pdev, const CHAR* pszSuffix, DWORD dwFontNumber, BYTE bStyle,
                          BOOL bGlyphIndex, WORD wSlot, BOOL bBitmap) {
    RDDOWNLOADLIST list = RdGetDownloadList(pdev);
    if (list.pRecords == nullptr) {
        return 0;
    }
    if (wSlot != 0xFFFF) {
        // Another page for an existing record.
        if (wSlot >= list.cRecords) {
            return 0;
        }
        DLFONTREC& rec = Records(list)[wSlot];
        DLGLYPHPAGE* pPage = NewPage(dwFontNumber, bStyle, bGlyphIndex, bBitmap);
        auto** ppPages = static_cast<DLGLYPHPAGE**>(
            HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(void*) * (rec.cPages + 1u)));
        if (pPage == nullptr || ppPages == nullptr || rec.cPages == 0xFFFF) {
            HeapFree(GetProcessHeap(), 0, pPage);
            HeapFree(GetProcessHeap(), 0, ppPages);
            return 0;
        }
        if (rec.ppPages != nullptr) {
            memcpy(ppPages, rec.ppPages, sizeof(void*) * rec.cPages);
            HeapFree(GetProcessHeap(), 0, rec.ppPages);
        }
        ppPages[rec.cPages] = pPage;
        rec.ppPages = ppPages;
        rec.cPages++;
        SetCurrent(pdev, wSlot, rec.cPages - 1);
        return 1;
    }
    WORD iSlot = list.iNextSlot;
    if (list.cRecords >= RD_DOWNLOAD_RING) {
        // The ring is full: the record in the next slot is removed from the printer and reused.
        DLFONTREC& old = Records(list)[iSlot];
        RemoveRecordFont(pdev, old);
        RdFreeDownloadRecord(&old);
    } else if (list.cRecords >= RD_DOWNLOAD_RECORDS) {
        auto* pGrown = static_cast<BYTE*>(
            HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, (list.cRecords + 1u) * sizeof(DLFONTREC)));
        if (pGrown == nullptr) {
            return 0;
        }
        memcpy(pGrown, list.pRecords, list.cRecords * sizeof(DLFONTREC));
        HeapFree(GetProcessHeap(), 0, list.pRecords);
        list.pRecords = pGrown;
        RdSetDownloadList(pdev, list);
    }
    DLGLYPHPAGE* pPage = NewPage(dwFontNumber, bStyle, bGlyphIndex, bBitmap);
    auto** ppPages = static_cast<DLGLYPHPAGE**>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(void*)));
    if (pPage == nullptr || ppPages == nullptr) {
        HeapFree(GetProcessHeap(), 0, pPage);
        HeapFree(GetProcessHeap(), 0, ppPages);
        return 0;
    }
    DLFONTREC& rec = Records(list)[iSlot];
    FontMakeName(pdev, dwFontNumber, bStyle, bGlyphIndex, pszSuffix, rec.szName);
    ppPages[0] = pPage;
    rec.ppPages = ppPages;
    rec.cPages = 1;
    if (list.cRecords < RD_DOWNLOAD_RING) {
        list.cRecords++;
    }
    list.sCurFont = static_cast<SHORT>(iSlot);
    list.sCurPage = 0;
    list.iNextSlot = static_cast<WORD>((iSlot + 1) % RD_DOWNLOAD_RING);
    RdSetDownloadList(pdev, list);
    return 1;
}

BOOL FontPageHasGlyph(const DLGLYPHPAGE* pPage, WORD wGlyph) {
    return pPage != nullptr && (pPage->adwGlyphMap[wGlyph / 32] & (0x80000000u >> (wGlyph % 32))) != 0;
}

DLGLYPHPAGE* FontCurrentPage(RDPDEV* pdev) {
    RDDOWNLOADLIST list = RdGetDownloadList(pdev);
    if (list.pRecords == nullptr || list.cRecords == 0 || list.sCurFont < 0 || list.sCurPage < 0 ||
        list.sCurFont >= list.cRecords) {
        return nullptr;
    }
    DLFONTREC& rec = Records(list)[list.sCurFont];
    if (list.sCurPage >= rec.cPages) {
        return nullptr;
    }
    return rec.ppPages[list.sCurPage];
}

INT FontTestGlyphMark(RDPDEV* pdev, FONTOBJ* pfo, const CHAR* pszName, WORD wGlyph, BOOL bMeasure) {
    UNREFERENCED_PARAMETER(pfo);
    UNREFERENCED_PARAMETER(pszName);
    DLGLYPHPAGE* pPage = FontCurrentPage(pdev);
    if (pPage == nullptr) {
        return 0;
    }
    if (FontPageHasGlyph(pPage, wGlyph)) {
        return 1;
    }
    if (!bMeasure) {
        pPage->adwGlyphMap[wGlyph / 32] |= 0x80000000u >> (wGlyph % 32);
    }
    return 0;
}

BOOL FontPageHoldsChar(const DLGLYPHPAGE* pPage, DWORD dwChar) {
    WORD wCode = 0;
    return FontPageHeldCode(pPage, dwChar, &wCode);
}

BOOL FontPageHeldCode(const DLGLYPHPAGE* pPage, DWORD dwChar, WORD* pwCode) {
    WORD wCode = 0;
    if (pPage == nullptr || !CodeInPage(pPage, dwChar, &wCode) || !FontPageHasGlyph(pPage, wCode)) {
        return FALSE;
    }
    *pwCode = wCode;
    return TRUE;
}

BOOL FontCodeOfChar(RDPDEV* pdev, DWORD dwChar, WORD* pwCode) {
    DLGLYPHPAGE* pPage = FontCurrentPage(pdev);
    if (pPage == nullptr) {
        // No page to keep codes in: only a character's own code is safe.
        if (HasOwnCode(dwChar)) {
            *pwCode = static_cast<WORD>(dwChar);
            return TRUE;
        }
        return FALSE;
    }
    if (CodeInPage(pPage, dwChar, pwCode)) {
        return TRUE;
    }
    WORD wCode = 0;
    if (!FreeCode(pPage, &wCode)) {
        return FALSE;
    }
    if (pPage->cAssigned == pPage->cAlloc) {
        DWORD cNew = pPage->cAlloc == 0 ? 16 : pPage->cAlloc * 2;
        auto* pNew =
            static_cast<DLCODE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(DLCODE) * cNew));
        if (pNew == nullptr) {
            return FALSE;
        }
        if (pPage->pAssigned != nullptr) {
            memcpy(pNew, pPage->pAssigned, sizeof(DLCODE) * pPage->cAssigned);
            HeapFree(GetProcessHeap(), 0, pPage->pAssigned);
        }
        pPage->pAssigned = pNew;
        pPage->cAlloc = cNew;
    }
    DWORD at = FindAssigned(pPage, dwChar);
    memmove(pPage->pAssigned + at + 1, pPage->pAssigned + at, sizeof(DLCODE) * (pPage->cAssigned - at));
    pPage->pAssigned[at] = DLCODE{dwChar, wCode, 0};
    pPage->cAssigned++;
    SetBit(pPage->adwAssigned, wCode);
    *pwCode = wCode;
    return TRUE;
}
