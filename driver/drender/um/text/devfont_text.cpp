// The resident branch of text output: which font draws a string, the substitution of TrueType fonts by
// resident fonts through the user's table, the resident font's attributes, SetFont name and codes; and the
// small text routines the text path shares.
#include <cstring>

#include "render/jobsettings.h"
#include "text/devfont.h"
#include "text/repertoire.h"

namespace {

// Sorts a font object into a device font, a TrueType font or another outline font and records the
// result in a TXTFONTCHOICE that the later steps read. TxtChooseFont fills it and asks
// TxtSubstituteFont whether a resident font can stand in for a TrueType one.
// TxtDeviceCharAttributes, TxtDeviceFontName and TxtMakeDeviceCodes work from the chosen entry and
// metrics, so the choice has to come first. What TxtMakeDeviceCodes returns may own memory and
// goes back through TxtFreeCodes. The code page, name and memory routines at the end keep no
// state.
constexpr ULONG kTag = 0x74786554; // "Text"
constexpr INT kSubstitutionRows = OEMDEV_SUBFONT_ROWS;
static_assert(kSubstitutionRows == 27);

// The result is a code, not a bit mask: regular 0, bold 1, italic 2, both 4. TxtSubstituteFont
// counts styles differently and uses an offset of 3 for bold italic.
BYTE StateOf(BOOL bBold, BOOL bItalic) {
    return bBold && bItalic ? 4 : (bItalic ? 2 : (bBold ? 1 : 0));
}

// The family name of the metrics in the code page of its character set, into a 64-byte buffer.
INT FamilyName(const IFIMETRICS* pifi, CHAR (&achFamily)[64]) {
    const auto* pName =
        reinterpret_cast<LPCWSTR>(reinterpret_cast<const BYTE*>(pifi) + pifi->dpwszFamilyName);
    // An offset of zero or less, or one at or past the size of the metrics, gives an empty name
    // and length 0. pName is computed above but read only after this test.
    if (pifi->dpwszFamilyName <= 0 || static_cast<ULONGLONG>(pifi->dpwszFamilyName) >= pifi->cjThis) {
        memset(achFamily, 0, sizeof(achFamily));
        return 0;
    }
    switch (pifi->jWinCharSet) {
    case ANSI_CHARSET:
        return TxtToCodePage1252(pName, -1, achFamily, sizeof(achFamily));
    case SHIFTJIS_CHARSET:
        return TxtToCodePage932(pName, -1, achFamily, sizeof(achFamily));
    default:
        return RdWideToMultiByte(pName, -1, achFamily, sizeof(achFamily), -1);
    }
}

WORD TrueTypeSymbolSet(BYTE jWinCharSet) {
    switch (jWinCharSet) {
    case ANSI_CHARSET:
        return 629;
    case SYMBOL_CHARSET:
        return 621;
    case SHIFTJIS_CHARSET:
        return 619;
    default:
        return 629;
    }
}

// Every character of the string is one the resident font of the row can print.
BOOL InRepertoire(const STROBJ* pstro, DWORD dwCodePage, BYTE jWinCharSet) {
    const ULONG c = pstro->cGlyphs;
    LPCWSTR pwsz = pstro->pwszOrg;
    // An empty string passes every branch below; a string with glyphs but without character codes
    // cannot be checked and is refused.
    if (c != 0 && pwsz == nullptr) {
        return FALSE;
    }
    if (jWinCharSet == SHIFTJIS_CHARSET) {
        for (ULONG i = 0; i < c; ++i) {
            if (!TxtIsJapaneseResidentChar(pwsz[i])) {
                return FALSE;
            }
        }
        return TRUE;
    }
    if (jWinCharSet == SYMBOL_CHARSET) {
        if (c == 0) {
            return TRUE;
        }
        // Two bytes per character leave room behind the converted codes: 3 characters get 6 bytes,
        // so the terminator written at index 5 overwrites none of the 3 single-byte codes.
        const SIZE_T cb = static_cast<SIZE_T>(c) * 2;
        auto* pb = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, static_cast<ULONG>(cb), kTag));
        if (pb == nullptr || cb > 0x7FFFFFFF) {
            if (pb != nullptr) {
                EngFreeMem(pb);
            }
            return FALSE;
        }
        WideCharToMultiByte(CP_SYMBOL, 0, pwsz, static_cast<INT>(c), reinterpret_cast<LPSTR>(pb),
                            static_cast<INT>(cb), nullptr, nullptr);
        pb[cb - 1] = 0;
        BOOL bAll = TRUE;
        // The buffer starts zeroed, so a 0 among the first c bytes marks a character for which no
        // symbol code was written.
        for (ULONG i = 0; i < c && bAll; ++i) {
            bAll = pb[i] != 0;
        }
        EngFreeMem(pb);
        return bAll;
    }
    // Strings in code page 1252 pass unchecked; under another code page only characters up to 0xFF
    // are accepted.
    if (dwCodePage != 1252) {
        for (ULONG i = 0; i < c; ++i) {
            if (pwsz[i] > 0xFF) {
                return FALSE;
            }
        }
    }
    return TRUE;
}

} // namespace

// ---- Font choice and substitution ----------------------------------------------------------------------

INT TxtSubstituteFont(RDPDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, const IFIMETRICS* pifi, LPCSTR pszFamily,
                      INT cbFamily, BOOL bVertical) {
    const OEMDEV* pOem = RdGetPrivateDevmode(RdGetJobDevmode(pdev));
    const DWORD dwCodePage = STROBJ_dwGetCodePage(pstro);
    const BOOL bGlyphIndex = (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0;
    // Each refusal returns -1, and the caller then keeps the TrueType font. Substitution needs a
    // zero nTTFont, at least one table row and real character codes, since glyph indices cannot be
    // looked up in a repertoire. Metrics with FM_INFO_DSIG are admitted whatever the code page.
    if (pOem->nTTFont != 0 || pOem->SubFontEntryNum == 0 || bGlyphIndex ||
        !(dwCodePage == 0 || dwCodePage == 932 || dwCodePage == 1252 || (pifi->flInfo & FM_INFO_DSIG))) {
        return -1;
    }
    LONG lSum = 0;
    // The table is keyed by the sum of the name's bytes, taken unsigned so that bytes from 0x80 up
    // add rather than subtract: Arial gives 65+114+105+97+108 = 489. A vertical font skips its
    // leading '@' and so finds the same row as the upright one.
    for (INT i = bVertical ? 1 : 0; i < cbFamily && i < 64; ++i) {
        lSum += static_cast<BYTE>(pszFamily[i]);
    }
    // The row count comes from the devmode, so it is capped to keep the loop inside the table.
    const INT cRows = pOem->SubFontEntryNum < kSubstitutionRows ? pOem->SubFontEntryNum : kSubstitutionRows;
    INT iRow = -1;
    for (INT i = 0; i < cRows && iRow < 0; ++i) {
        LONG lKey;
        memcpy(&lKey, reinterpret_cast<const BYTE*>(pOem->SubTTFontNameNumber) + i * sizeof(LONG),
               sizeof(lKey));
        if (lKey == lSum) {
            iRow = i;
        }
    }
    // The search stops at the first matching row. The repertoire is tested only after a match,
    // which spares other fonts the walk over the string.
    if (iRow < 0 || !InRepertoire(pstro, dwCodePage, pifi->jWinCharSet)) {
        return -1;
    }
    // Family numbers count from 1; a row without one (0) names no resident font.
    const INT iFamily = pOem->bySubPrnFontIndex[iRow];
    if (iFamily == 0) {
        return -1;
    }
    // Each family takes four consecutive entries: regular, bold, italic, bold italic. Family 3 in
    // bold italic gives (3 - 1) * 4 + 1 + 2 = 11. A simulated style counts the same as a real one.
    INT iEntry = (iFamily - 1) * 4;
    if ((pfo->flFontType & FO_SIM_BOLD) || (pifi->fsSelection & FM_SEL_BOLD)) {
        iEntry += 1;
    }
    if ((pfo->flFontType & FO_SIM_ITALIC) || (pifi->fsSelection & FM_SEL_ITALIC)) {
        iEntry += 2;
    }
    if (iEntry >= DEVFONT_MAX) {
        return -1;
    }
    const DEVFONTENTRY* pEntry = FontGetEntry(pdev, iEntry);
    // The character sets must agree because InRepertoire tested the string against the TrueType
    // font's set, while TxtMakeDeviceCodes converts by the resident font's.
    if (pEntry == nullptr || pEntry->pifi->jWinCharSet != pifi->jWinCharSet) {
        return -1;
    }
    return iEntry;
}

// Tries the device font first, then TrueType, then other outlines. TXTFONT_NOMETRICS means the
// kind was recognised but its metrics or entry could not be had; TXTFONT_NONE means that no case
// applied. iEntry stays -1 unless a resident font draws the string.
INT TxtChooseFont(RDPDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, TXTFONTCHOICE* pChoice) {
    memset(pChoice, 0, sizeof(*pChoice));
    pChoice->iEntry = -1;
    // The code page is part of the key, so one font object used under two code pages gets two
    // keys; the device branch below goes back to iUniq alone.
    pChoice->dwFontKey = pfo->iUniq + STROBJ_dwGetCodePage(pstro);
    pChoice->bGlyphIndex = (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0;
    IFIMETRICS* pifiFont = FONTOBJ_pifi(pfo);
    // The metrics pointer is probed before its first use, and the TrueType and outline branches
    // give up when the probe fails. The device branch does not depend on it, as it takes its
    // metrics from the font table.
    const BOOL bReadable = pifiFont != nullptr && TxtIsReadableMemory(pifiFont, sizeof(IFIMETRICS));
    pChoice->bOutline =
        (pfo->flFontType & FO_POSTSCRIPT) != 0 || (bReadable && (pifiFont->flInfo & FM_INFO_TECH_TYPE1) != 0);

    const INT n = FontDeviceFontCount(pdev);
    // Faces count from 1 and table entries from 0, so face 1 is entry 0.
    if (pfo->iFace >= 1 && pfo->iFace <= static_cast<ULONG>(n) && (pfo->flFontType & FO_TYPE_DEVICE)) {
        // A device font that GDI realised.
        DEVFONTENTRY* pEntry = FontGetEntry(pdev, static_cast<INT>(pfo->iFace) - 1);
        if (pEntry == nullptr) {
            return TXTFONT_NOMETRICS;
        }
        pChoice->bDevice = TRUE;
        pChoice->iEntry = static_cast<INT>(pfo->iFace) - 1;
        pChoice->pEntry = pEntry;
        pChoice->pifi = pEntry->pifi;
        pChoice->wSymbolSet = pEntry->wSymbolSet;
        pChoice->fwdUnitsPerEm = pEntry->pifi->fwdUnitsPerEm;
        pChoice->dwFontKey = pfo->iUniq;
        return TXTFONT_CHOSEN;
    }
    if (pfo->flFontType & FO_TYPE_TRUETYPE) {
        if (!bReadable) {
            return TXTFONT_NOMETRICS;
        }
        pChoice->pifi = pifiFont;
        // This stays the TrueType font's value even when the substitution below replaces pifi by
        // the resident font's metrics.
        pChoice->fwdUnitsPerEm = pifiFont->fwdUnitsPerEm;
        pChoice->wTrueTypeSymbolSet = TrueTypeSymbolSet(pifiFont->jWinCharSet);
        // bSimState holds the styles GDI is asked to simulate, bStyle those the font itself has.
        pChoice->bSimState =
            StateOf((pfo->flFontType & FO_SIM_BOLD) != 0, (pfo->flFontType & FO_SIM_ITALIC) != 0);
        pChoice->bStyle =
            StateOf((pifiFont->fsSelection & FM_SEL_BOLD) != 0, (pifiFont->fsSelection & FM_SEL_ITALIC) != 0);
        pChoice->cbFamily = FamilyName(pifiFont, pChoice->achFamily);
        // Must be known before the substitution, which skips the '@' in its sum; TxtDeviceFontName
        // later puts it back in front of the resident name.
        pChoice->bVertical = pChoice->achFamily[0] == '@';
        const INT iEntry = TxtSubstituteFont(pdev, pfo, pstro, pifiFont, pChoice->achFamily,
                                             pChoice->cbFamily, pChoice->bVertical);
        if (iEntry >= 0) {
            // TxtSubstituteFont has already refused a null entry for this index.
            DEVFONTENTRY* pEntry = FontGetEntry(pdev, iEntry);
            pChoice->bDevice = TRUE;
            pChoice->iEntry = iEntry;
            pChoice->pEntry = pEntry;
            pChoice->pifi = pEntry->pifi;
            pChoice->wSymbolSet = pEntry->wSymbolSet;
        } else {
            pChoice->wSymbolSet = 0;
        }
        return TXTFONT_CHOSEN;
    }
    if (pChoice->bOutline) {
        if (!bReadable) {
            return TXTFONT_NOMETRICS;
        }
        pChoice->pifi = pifiFont;
        pChoice->fwdUnitsPerEm = pifiFont->fwdUnitsPerEm;
        pChoice->cbFamily = FamilyName(pifiFont, pChoice->achFamily);
        return TXTFONT_CHOSEN;
    }
    return TXTFONT_NONE;
}

// ---- The resident font's attributes, name and codes -----------------------------------------------------

VOID TxtDeviceCharAttributes(const TXTFONTCHOICE* pChoice, FLOAT* pfBold, FLOAT* pfShearX, FLOAT* pfShearY) {
    // The remainder undoes the entry arithmetic of TxtSubstituteFont: entry 11 gives 3, bold
    // italic. Emboldening and slant are applied only where the entry asks for simulation, and
    // without an entry all three values are 0.
    const INT k = pChoice->iEntry % 4;
    const DEVFONTENTRY* pEntry = pChoice->pEntry;
    *pfBold = pEntry != nullptr && (k == 1 || k == 3) && pEntry->bBoldSim ? 0.015f : 0.0f;
    *pfShearX = pEntry != nullptr && (k == 2 || k == 3) && pEntry->bItalicSim ? 0.31623f : 0.0f;
    *pfShearY = 0.0f;
}

VOID TxtDeviceFontName(const TXTFONTCHOICE* pChoice, BYTE abName[64]) {
    memset(abName, 0, 64);
    if (pChoice->pEntry == nullptr) {
        return;
    }
    // With the '@' in front only 15 bytes of the name are copied, so both forms fill 16 bytes and
    // the rest of the buffer stays zero.
    if (pChoice->bVertical) {
        abName[0] = '@';
        memcpy(abName + 1, pChoice->pEntry->szXlName, 15);
    } else {
        memcpy(abName, pChoice->pEntry->szXlName, 16);
    }
}

VOID TxtMakeDeviceCodes(const TXTFONTCHOICE* pChoice, const STROBJ* pstro, TXTCODES* pCodes) {
    memset(pCodes, 0, sizeof(*pCodes));
    const ULONG c = pstro->cGlyphs;
    LPCWSTR pwsz = pstro->pwszOrg;
    pCodes->cCodes = c;
    // Without a conversion the string's own UTF-16 codes go out.
    pCodes->bWide = TRUE;
    // This pointer is borrowed from the string object: pOwned stays null, and the codes may be
    // used only as long as the string lives.
    pCodes->pCodes = pwsz;
    // The upper limit keeps c * 2 within a positive INT: 0x3FFFFFFF * 2 = 0x7FFFFFFE.
    if (pChoice->pifi == nullptr || pwsz == nullptr || c == 0 || c > 0x3FFFFFFF) {
        return;
    }
    const BYTE jCharSet = pChoice->pifi->jWinCharSet;
    const ULONG cb = c * 2;
    if (jCharSet == ANSI_CHARSET || jCharSet == SYMBOL_CHARSET) {
        auto* pb = static_cast<CHAR*>(EngAllocMem(FL_ZERO_MEMORY, cb, kTag));
        if (pb == nullptr) {
            return;
        }
        if (jCharSet == ANSI_CHARSET) {
            TxtToCodePage1252(pwsz, static_cast<INT>(c), pb, static_cast<INT>(cb));
        } else {
            WideCharToMultiByte(CP_SYMBOL, 0, pwsz, static_cast<INT>(c), pb, static_cast<INT>(cb), nullptr,
                                nullptr);
            pb[cb - 1] = 0;
        }
        pCodes->bWide = FALSE;
        pCodes->pCodes = pb;
        pCodes->pOwned = pb;
        return;
    }
    if (jCharSet != SHIFTJIS_CHARSET) {
        return;
    }
    BOOL bDoubleByte = FALSE;
    // Code page 932 has single bytes for ASCII and for the half-width katakana U+FF61 to U+FF9F. A
    // string of 'A' and U+FF71 leaves the flag clear; one U+3042 sets it and stops the scan.
    for (ULONG i = 0; i < c && !bDoubleByte; ++i) {
        bDoubleByte = pwsz[i] > 0xFF9F || (pwsz[i] >= 0x7F && pwsz[i] <= 0xFF60);
    }
    auto* pb = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, cb, kTag));
    if (pb == nullptr) {
        return;
    }
    // Set for single-byte strings too, unlike the local of the same name; bWide tells which form
    // the buffer holds.
    pCodes->bDoubleByte = TRUE;
    pCodes->pOwned = pb;
    pCodes->pCodes = pb;
    if (!bDoubleByte) {
        TxtToCodePage932(pwsz, static_cast<INT>(c), reinterpret_cast<LPSTR>(pb), static_cast<INT>(cb));
        pCodes->bWide = FALSE;
        return;
    }
    // Each character in its own 16-bit slot: one byte as it is, two bytes as first x 256 + second.
    for (ULONG i = 0; i < c; ++i) {
        CHAR ach[4];
        const INT n = TxtToCodePage932(&pwsz[i], 1, ach, sizeof(ach));
        // U+3042 converts to the bytes 0x82 0xA0 and becomes 0x82A0, while 'A' becomes 0x0041.
        const WORD w = n >= 2 ? static_cast<WORD>(static_cast<BYTE>(ach[0]) * 256 + static_cast<BYTE>(ach[1]))
                              : static_cast<WORD>(static_cast<BYTE>(ach[0]));
        memcpy(pb + 2 * i, &w, sizeof(w));
    }
    pCodes->bWide = TRUE;
}

// Frees only a converted buffer, never the string's own codes. The clearing makes a second call
// harmless.
VOID TxtFreeCodes(TXTCODES* pCodes) {
    if (pCodes->pOwned != nullptr) {
        EngFreeMem(pCodes->pOwned);
    }
    memset(pCodes, 0, sizeof(*pCodes));
}

// ---- Shared text routines ------------------------------------------------------------------------------

INT TxtToCodePage932(LPCWSTR pwsz, INT cch, LPSTR pszOut, INT cbOut) {
    return RdWideToMultiByte(pwsz, cch, pszOut, cbOut, 932);
}

INT TxtToCodePage1252(LPCWSTR pwsz, INT cch, LPSTR pszOut, INT cbOut) {
    return RdWideToMultiByte(pwsz, cch, pszOut, cbOut, 1252);
}

// Compares 16-bit units as unsigned numbers, case included. Both names must end in a zero unit,
// for nothing else bounds the loop; the copies through memcpy allow names at odd addresses.
INT TxtCompareNames(const VOID* pa, const VOID* pb) {
    const auto* a = static_cast<const BYTE*>(pa);
    const auto* b = static_cast<const BYTE*>(pb);
    for (;; a += 2, b += 2) {
        WORD wa, wb;
        memcpy(&wa, a, sizeof(wa));
        memcpy(&wb, b, sizeof(wb));
        if (wa != wb) {
            return wa < wb ? -1 : 1;
        }
        if (wa == 0) {
            return 0;
        }
    }
}

// Steps one UTF-16 unit, so a surrogate pair takes two calls.
LPCWSTR TxtNextChar(LPCWSTR pwsz) {
    return pwsz + 1;
}

namespace {

INT ProbeMemory(const VOID* pv, DWORD dwAllowed) {
    if (pv == nullptr) {
        return 0;
    }
    MEMORY_BASIC_INFORMATION mbi;
    if (VirtualQuery(pv, &mbi, sizeof(mbi)) != sizeof(mbi)) {
        return 0;
    }
    // PAGE_GUARD is a modifier added to an access right: a guarded read-write page (0x104) would
    // pass the mask test below, yet touching it raises an exception.
    if (mbi.Protect & (PAGE_GUARD | PAGE_NOACCESS)) {
        return 0;
    }
    return (mbi.Protect & dwAllowed) != 0 ? 1 : 0;
}

} // namespace

INT TxtIsReadableMemory(const VOID* pv, SIZE_T cb) {
    UNREFERENCED_PARAMETER(cb);
    return ProbeMemory(pv, PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                               PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY);
}

// Copy-on-write pages count as writable, since a write to one gives the process its own copy.
INT TxtIsWritableMemory(const VOID* pv, SIZE_T cb) {
    UNREFERENCED_PARAMETER(cb);
    return ProbeMemory(pv, PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY);
}
