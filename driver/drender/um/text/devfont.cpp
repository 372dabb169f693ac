// The device-font table of a render context: one entry per resident font, read from the font module's
// metrics resources (type 259, ids 1 to 128) and its Shift-JIS glyph set (type 260, id 1).
#include "text/devfont.h"

#include <cstddef>
#include <cstring>

#include "render/framing.h"
#include "render/jobsettings.h"

static_assert(sizeof(DEVFONTENTRY) == 80);
static_assert(offsetof(DEVFONTENTRY, cbWidths) == 40 && offsetof(DEVFONTENTRY, szXlName) == 56 &&
              offsetof(DEVFONTENTRY, wSymbolSet) == 76);
static_assert(sizeof(FONTCACHE) == sizeof(VOID*));

namespace {

constexpr ULONG kTag = 0x746E6F46; // "Font"

// Header words of a metrics resource (u32 offsets from the resource start).
constexpr ULONG kOffMetrics = 8;
constexpr ULONG kOffNameRecord = 12;
constexpr ULONG kOffWidths = 20;
constexpr ULONG kHeaderRead = 24;
constexpr ULONG kNameInRecord = 6; // the PCL XL name begins 6 bytes into the name record
constexpr ULONG kNameCopied = 20;

DWORD ReadU32(const BYTE* p) {
    DWORD v;
    memcpy(&v, p, sizeof(v));
    return v;
}

// The metrics resource of entry i with its size; null when the module lacks it or it is too short to hold
// the header words that are read.
const BYTE* FindMetrics(RDPDEV* pdev, INT iEntry, ULONG* pcb) {
    ULONG cb = 0;
    const BYTE* p = static_cast<const BYTE*>(RdFindFontResource(pdev, iEntry + 1, DEVFONT_RES_METRICS, &cb));
    if (p == nullptr || cb < kHeaderRead) {
        return nullptr;
    }
    *pcb = cb;
    return p;
}

// TRUE when [off, off + len) lies inside a block of cb bytes.
BOOL Inside(ULONG off, ULONG len, ULONG cb) {
    return off <= cb && len <= cb - off;
}

BOOL FixedPitch(const IFIMETRICS* pifi) {
    return (pifi->jWinPitchAndFamily & 0x0F) == FIXED_PITCH;
}

WORD SymbolSetOf(INT iEntry) {
    INT id = iEntry + 1;
    if (id >= 77 && id <= 84) {
        return 621; // 19M
    }
    if (id >= 101 && id <= 104) {
        return 18540; // 579L
    }
    if (id >= 109 && id <= 112) {
        return 460; // 14L
    }
    if (id >= 113 && id <= 128) {
        return 619; // 19K
    }
    return 629; // 19U
}

// Masks the UTF-16 units of a name inside the metrics copy to their low 12 bits (symbol fonts store their
// names at U+F020..U+F07E). A name offset outside the copy is left alone.
VOID MaskName(BYTE* pCopy, ULONG cb, PTRDIFF dp) {
    if (dp <= 0 || static_cast<ULONGLONG>(dp) >= cb) {
        return;
    }
    for (ULONG off = static_cast<ULONG>(dp); off + sizeof(WCHAR) <= cb; off += sizeof(WCHAR)) {
        WCHAR wc;
        memcpy(&wc, pCopy + off, sizeof(wc));
        if (wc == 0) {
            break;
        }
        wc = static_cast<WCHAR>(wc & 0x0FFF);
        memcpy(pCopy + off, &wc, sizeof(wc));
    }
}

VOID AdjustMetrics(IFIMETRICS* pifi, BYTE* pCopy, ULONG cb) {
    ULONG fl = FM_INFO_TECH_OUTLINE_NOT_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_1BPP |
               FM_INFO_NOT_CONTIGUOUS | FM_INFO_RIGHT_HANDED;
    if (FixedPitch(pifi)) {
        fl |= FM_INFO_OPTICALLY_FIXED_PITCH;
        fl |= pifi->jWinCharSet == SHIFTJIS_CHARSET ? FM_INFO_DBCS_FIXED_PITCH : FM_INFO_CONSTANT_WIDTH;
    }
    pifi->flInfo = fl;
    if (pifi->fsSelection == 0) {
        pifi->fsSelection = FM_SEL_REGULAR;
    }
    pifi->fsType = FM_NO_EMBEDDING;
    pifi->ulPanoseCulture = 0;
    if (pifi->jWinCharSet == SYMBOL_CHARSET) {
        pifi->lCharBias = 0;
        MaskName(pCopy, cb, pifi->dpwszFamilyName);
        MaskName(pCopy, cb, pifi->dpwszStyleName);
        MaskName(pCopy, cb, pifi->dpwszFaceName);
        MaskName(pCopy, cb, pifi->dpwszUniqueName);
    }
    PANOSE& p = pifi->panose;
    memset(&p, 0, sizeof(p));
    p.bSerifStyle = (pifi->jWinPitchAndFamily & 0xF0) == FF_SWISS ? 11 : 0;
    p.bWeight = static_cast<BYTE>(pifi->usWinWeight / 100 + 1);
    p.bProportion = (pifi->jWinPitchAndFamily & 1) ? 9 : 0;
}

// The Shift-JIS glyph set: a copy of the engine-layout image of resource 260 whose run pointers point at
// the copy's handles. Null when the resource is missing, malformed or cannot be copied.
FD_GLYPHSET* LoadShiftJisGlyphSet(RDPDEV* pdev) {
    ULONG cb = 0;
    const BYTE* p = static_cast<const BYTE*>(RdFindFontResource(pdev, 1, DEVFONT_RES_GLYPHSET, &cb));
    constexpr ULONG kHead = offsetof(FD_GLYPHSET, awcrun);
    if (p == nullptr || cb < kHead) {
        return nullptr;
    }
    const ULONG cGlyphs = ReadU32(p + 8), cRuns = ReadU32(p + 12);
    const ULONGLONG cbRuns = static_cast<ULONGLONG>(cRuns) * sizeof(WCRUN);
    const ULONGLONG cbNeeded = kHead + cbRuns + static_cast<ULONGLONG>(cGlyphs) * sizeof(HGLYPH);
    if (cRuns == 0 || cbNeeded > cb) {
        return nullptr;
    }
    // The runs must hand out exactly the glyph handles the image holds.
    ULONGLONG cCounted = 0;
    for (ULONG r = 0; r < cRuns; ++r) {
        WCRUN run;
        memcpy(&run, p + kHead + r * sizeof(WCRUN), sizeof(run));
        cCounted += run.cGlyphs;
    }
    if (cCounted != cGlyphs) {
        return nullptr;
    }
    auto* pCopy = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, cb, kTag));
    if (pCopy == nullptr) {
        return nullptr;
    }
    memcpy(pCopy, p, cb);
    auto* pSet = reinterpret_cast<FD_GLYPHSET*>(pCopy);
    pSet->flAccel = GS_UNICODE_HANDLES;
    auto* phg = reinterpret_cast<HGLYPH*>(pCopy + kHead + cbRuns);
    for (ULONG r = 0; r < cRuns; ++r) {
        WCRUN* pRun = reinterpret_cast<WCRUN*>(pCopy + kHead + r * sizeof(WCRUN));
        pRun->phg = phg;
        phg += pRun->cGlyphs;
    }
    return pSet;
}

} // namespace

FONTCACHE* FontGetCache(RDPDEV* pdev) {
    return reinterpret_cast<FONTCACHE*>(&pdev->Device.pFontCache);
}

INT FontDeviceFontCount(RDPDEV* pdev) {
    INT n = RdGetPrivateDevmode(RdGetJobDevmode(pdev))->byFontCacheMax;
    return n >= DEVFONT_MAX ? DEVFONT_MAX : n;
}

DEVFONTENTRY* FontGetEntry(RDPDEV* pdev, INT iEntry) {
    FONTCACHE* pCache = FontGetCache(pdev);
    if (pCache->pEntries == nullptr || iEntry < 0 || iEntry >= FontDeviceFontCount(pdev)) {
        return nullptr;
    }
    DEVFONTENTRY* pEntry = &pCache->pEntries[iEntry];
    return pEntry->pifi != nullptr ? pEntry : nullptr;
}

VOID FontBuildTable(RDPDEV* pdev) {
    FONTCACHE* pCache = FontGetCache(pdev);
    memset(pCache, 0, sizeof(*pCache));
    pCache->pEntries =
        static_cast<DEVFONTENTRY*>(EngAllocMem(FL_ZERO_MEMORY, DEVFONT_MAX * sizeof(DEVFONTENTRY), kTag));
    if (pCache->pEntries == nullptr) {
        return;
    }
    const INT n = FontDeviceFontCount(pdev);
    for (INT i = 0; i < n; ++i) {
        FontLoadEntry(pdev, &pCache->pEntries[i], i);
    }
}

INT FontLoadEntry(RDPDEV* pdev, DEVFONTENTRY* pEntry, INT iEntry) {
    ULONG cb = 0;
    const BYTE* pRes = FindMetrics(pdev, iEntry, &cb);
    if (pRes == nullptr) {
        return 0;
    }
    // The metrics must lie whole inside the resource; a shorter record than the engine's is no font.
    const ULONG offMetrics = ReadU32(pRes + kOffMetrics);
    if (!Inside(offMetrics, sizeof(ULONG), cb)) {
        return 0;
    }
    const ULONG cbIfi = ReadU32(pRes + offMetrics);
    if (cbIfi < sizeof(IFIMETRICS) || !Inside(offMetrics, cbIfi, cb)) {
        return 0;
    }
    auto* pCopy = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, cbIfi, kTag));
    if (pCopy == nullptr) {
        return 1;
    }
    memcpy(pCopy, pRes + offMetrics, cbIfi);
    auto* pifi = reinterpret_cast<IFIMETRICS*>(pCopy);
    pifi->cjThis = cbIfi;
    AdjustMetrics(pifi, pCopy, cbIfi);
    pEntry->pifi = pifi;

    if (pifi->jWinCharSet == ANSI_CHARSET || pifi->jWinCharSet == SYMBOL_CHARSET) {
        pEntry->pGlyphSet = EngComputeGlyphSet(0, 0, 256);
    } else if (pifi->jWinCharSet == SHIFTJIS_CHARSET) {
        pEntry->pGlyphSet = LoadShiftJisGlyphSet(pdev);
    }

    FontLoadWidthTable(pdev, iEntry);

    const ULONG offName = ReadU32(pRes + kOffNameRecord);
    memset(pEntry->szXlName, 0, sizeof(pEntry->szXlName));
    if (offName != 0 && Inside(offName, kNameInRecord + kNameCopied, cb)) {
        memcpy(pEntry->szXlName, pRes + offName + kNameInRecord, kNameCopied);
        const CHAR chBold = pEntry->szXlName[17], chItalic = pEntry->szXlName[18];
        pEntry->szXlName[16] = 0;
        const INT k = iEntry % 4;
        pEntry->bBoldSim = (k == 1 || k == 3) && chBold == 'B';
        pEntry->bItalicSim = (k == 2 || k == 3) && chItalic == 'I';
    }
    pEntry->wSymbolSet = SymbolSetOf(iEntry);
    return 1;
}

VOID FontLoadWidthTable(RDPDEV* pdev, INT iEntry) {
    FONTCACHE* pCache = FontGetCache(pdev);
    if (pCache->pEntries == nullptr || iEntry < 0 || iEntry >= DEVFONT_MAX) {
        return;
    }
    ULONG cb = 0;
    const BYTE* pRes = FindMetrics(pdev, iEntry, &cb);
    if (pRes == nullptr) {
        return;
    }
    DEVFONTENTRY* pEntry = &pCache->pEntries[iEntry];
    const IFIMETRICS* pifi = pEntry->pifi;
    if (pifi == nullptr || FixedPitch(pifi) || pifi->chLastChar < pifi->chFirstChar) {
        pEntry->cbWidths = 0;
        return;
    }
    const WORD cbWidths = static_cast<WORD>((pifi->chLastChar - pifi->chFirstChar + 2) * sizeof(WORD));
    pEntry->cbWidths = cbWidths;
    if (pEntry->pwWidths == nullptr) {
        pEntry->pwWidths = static_cast<WORD*>(EngAllocMem(FL_ZERO_MEMORY, cbWidths, kTag));
        const ULONG offWidths = ReadU32(pRes + kOffWidths);
        if (pEntry->pwWidths != nullptr && offWidths != 0 && Inside(offWidths, cbWidths, cb)) {
            memcpy(pEntry->pwWidths, pRes + offWidths, cbWidths);
        }
    }
    if (pEntry->pwWidths == nullptr) {
        pEntry->cbWidths = 0;
    }
}

LONG FontGetCharWidth(RDPDEV* pdev, INT iFont, ULONG ulChar) {
    const DEVFONTENTRY* pEntry = FontGetEntry(pdev, iFont - 1);
    if (iFont <= 0 || pEntry == nullptr) {
        return 0;
    }
    const IFIMETRICS* pifi = pEntry->pifi;
    if (ulChar >= 256 || pEntry->pwWidths == nullptr) {
        return (pifi->flInfo & FM_INFO_DBCS_FIXED_PITCH) ? pifi->fwdMaxCharInc : pifi->fwdAveCharWidth;
    }
    const ULONG cWidths = pEntry->cbWidths / sizeof(WORD);
    // Outside the table's range the default character's width; a default character that the table does not
    // hold (a malformed resource) counts as the average width.
    const ULONG i = ulChar < pifi->chFirstChar || ulChar > pifi->chLastChar
                        ? static_cast<ULONG>(pifi->chDefaultChar) - pifi->chFirstChar
                        : ulChar - pifi->chFirstChar;
    if (i >= cWidths) {
        return pifi->fwdAveCharWidth;
    }
    return pEntry->pwWidths[i];
}

VOID FontFreeTable(RDPDEV* pdev) {
    FONTCACHE* pCache = FontGetCache(pdev);
    if (pCache->pEntries == nullptr) {
        return;
    }
    // Every entry is looked at, so a table stays free of leaks whatever the settings say now.
    for (INT i = 0; i < DEVFONT_MAX; ++i) {
        DEVFONTENTRY* pEntry = &pCache->pEntries[i];
        if (!TxtIsWritableMemory(pEntry, sizeof(*pEntry))) {
            continue;
        }
        if (pEntry->pwWidths != nullptr) {
            EngFreeMem(pEntry->pwWidths);
            pEntry->pwWidths = nullptr;
            pEntry->cbWidths = 0;
        }
        if (pEntry->pGlyphSet != nullptr) {
            EngFreeMem(pEntry->pGlyphSet);
            pEntry->pGlyphSet = nullptr;
        }
        if (pEntry->pifi != nullptr) {
            EngFreeMem(pEntry->pifi);
            pEntry->pifi = nullptr;
        }
    }
    EngFreeMem(pCache->pEntries);
    pCache->pEntries = nullptr;
}
