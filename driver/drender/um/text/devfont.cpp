// The device-font table of a render context: one entry per resident font, read from the font module's
// metrics resources (type 259, ids 1 to 128) and its Shift-JIS glyph set (type 260, id 1).
//
// What an entry is built from is only those resources (and the ANSI code page of the computed glyph sets),
// so the module keeps the last table it built with a copy of the resources it was built from. A render
// context whose font module holds exactly those bytes shares that table's metrics, glyph sets and width
// tables, read-only, instead of copying and adjusting all of them again; its entries are its own (the
// queries write the transform of their last call into them). A context whose resources differ builds a
// table that replaces the kept one; a table that fell short of memory while it was built is never kept.
// The kept table is given up when the driver is disabled or the module unloaded, and freed once the last
// context sharing it is disabled.
#include "text/devfont.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "render/framing.h"
#include "render/jobsettings.h"
#include "render/keptlist.h"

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
// the copy's handles. Null when the resource is missing, malformed or cannot be copied (then *pbShort).
FD_GLYPHSET* LoadShiftJisGlyphSet(RDPDEV* pdev, BOOL* pbShort) {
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
        *pbShort = TRUE;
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

// The widths of entry iEntry into *pEntry (its metrics already loaded), as FontLoadWidthTable describes.
VOID LoadWidths(RDPDEV* pdev, DEVFONTENTRY* pEntry, INT iEntry, BOOL* pbShort) {
    ULONG cb = 0;
    const BYTE* pRes = FindMetrics(pdev, iEntry, &cb);
    if (pRes == nullptr) {
        return;
    }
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
        *pbShort = TRUE;
    }
}

// Entry iEntry into *pEntry, as FontLoadEntry describes; an allocation that failed sets *pbShort.
INT LoadEntry(RDPDEV* pdev, DEVFONTENTRY* pEntry, INT iEntry, BOOL* pbShort) {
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
        *pbShort = TRUE;
        return 1;
    }
    memcpy(pCopy, pRes + offMetrics, cbIfi);
    auto* pifi = reinterpret_cast<IFIMETRICS*>(pCopy);
    pifi->cjThis = cbIfi;
    AdjustMetrics(pifi, pCopy, cbIfi);
    pEntry->pifi = pifi;

    if (pifi->jWinCharSet == ANSI_CHARSET || pifi->jWinCharSet == SYMBOL_CHARSET) {
        pEntry->pGlyphSet = EngComputeGlyphSet(0, 0, 256);
        if (pEntry->pGlyphSet == nullptr) {
            *pbShort = TRUE;
        }
    } else if (pifi->jWinCharSet == SHIFTJIS_CHARSET) {
        pEntry->pGlyphSet = LoadShiftJisGlyphSet(pdev, pbShort);
    }

    LoadWidths(pdev, pEntry, iEntry, pbShort);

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

// Frees what the entries of a table point at, each block once (a kept table shares its glyph sets between
// entries).
VOID FreeEntryBlocks(DEVFONTENTRY* pEntries) {
    std::vector<PVOID> freed;
    auto freeOnce = [&freed](PVOID pv) {
        if (pv == nullptr) {
            return;
        }
        for (PVOID p : freed) {
            if (p == pv) {
                return;
            }
        }
        freed.push_back(pv);
        EngFreeMem(pv);
    };
    for (INT i = 0; i < DEVFONT_MAX; ++i) {
        DEVFONTENTRY* pEntry = &pEntries[i];
        freeOnce(pEntry->pwWidths);
        freeOnce(pEntry->pGlyphSet);
        freeOnce(pEntry->pifi);
    }
}

// ---- The table kept by the module -------------------------------------------------------------------------

constexpr INT kSources = DEVFONT_MAX + 1; // the metrics of every entry, then the Shift-JIS glyph set

const BYTE* SourceOf(RDPDEV* pdev, INT iSource, ULONG* pcb) {
    *pcb = 0;
    return static_cast<const BYTE*>(iSource < DEVFONT_MAX
                                        ? RdFindFontResource(pdev, iSource + 1, DEVFONT_RES_METRICS, pcb)
                                        : RdFindFontResource(pdev, 1, DEVFONT_RES_GLYPHSET, pcb));
}

struct KeptFonts {
    UINT uAnsiCodePage = 0;              // of the computed glyph sets
    BOOL abSource[kSources] = {};        // the resource was there
    std::vector<BYTE> aSource[kSources]; // its bytes
    DEVFONTENTRY aEntries[DEVFONT_MAX] = {};
    LONG cUsers = 0;            // tables of render contexts that share its blocks
    BOOL bCurrent = FALSE;      // the module's kept table
    KeptFonts* pNext = nullptr; // the next table of the list
};

VOID FreeKept(KeptFonts* pKept) {
    FreeEntryBlocks(pKept->aEntries);
    delete pKept;
}

using KeptState = KeptList<KeptFonts, FreeKept>;

KeptState& Kept() {
    static KeptState state;
    return state;
}

BOOL SourcesMatch(RDPDEV* pdev, const KeptFonts& kept) {
    if (GetACP() != kept.uAnsiCodePage) {
        return FALSE;
    }
    for (INT i = 0; i < kSources; ++i) {
        ULONG cb = 0;
        const BYTE* p = SourceOf(pdev, i, &cb);
        if ((p != nullptr) != kept.abSource[i]) {
            return FALSE;
        }
        if (p != nullptr &&
            (cb != kept.aSource[i].size() || (cb != 0 && memcmp(p, kept.aSource[i].data(), cb) != 0))) {
            return FALSE;
        }
    }
    return TRUE;
}

// Every entry of the module's fonts built from scratch with the resources it was built from; null when
// memory fell short on the way (nothing is kept then).
KeptFonts* BuildKept(RDPDEV* pdev) {
    auto* pKept = new (std::nothrow) KeptFonts;
    if (pKept == nullptr) {
        return nullptr;
    }
    pKept->uAnsiCodePage = GetACP();
    try {
        for (INT i = 0; i < kSources; ++i) {
            ULONG cb = 0;
            const BYTE* p = SourceOf(pdev, i, &cb);
            pKept->abSource[i] = p != nullptr;
            if (p != nullptr) {
                pKept->aSource[i].assign(p, p + cb);
            }
        }
    } catch (const std::bad_alloc&) {
        delete pKept;
        return nullptr;
    }
    BOOL bShort = FALSE;
    for (INT i = 0; i < DEVFONT_MAX; ++i) {
        LoadEntry(pdev, &pKept->aEntries[i], i, &bShort);
    }
    if (bShort) {
        FreeKept(pKept);
        return nullptr;
    }
    // Glyph sets made from the same source are the same set: every entry shares the first one.
    FD_GLYPHSET* pComputed = nullptr;
    FD_GLYPHSET* pShiftJis = nullptr;
    for (DEVFONTENTRY& entry : pKept->aEntries) {
        if (entry.pGlyphSet == nullptr) {
            continue;
        }
        FD_GLYPHSET*& pFirst = entry.pifi->jWinCharSet == SHIFTJIS_CHARSET ? pShiftJis : pComputed;
        if (pFirst == nullptr) {
            pFirst = entry.pGlyphSet;
        } else {
            EngFreeMem(entry.pGlyphSet);
            entry.pGlyphSet = pFirst;
        }
    }
    return pKept;
}

// The first loaded entry of a table, or -1.
INT FirstLoaded(const DEVFONTENTRY* pEntries, INT n) {
    for (INT i = 0; i < n; ++i) {
        if (pEntries[i].pifi != nullptr) {
            return i;
        }
    }
    return -1;
}

// The first n entries of the kept table into a context's zeroed entries, building the kept table first when
// the context's resources are not what it was built from. FALSE when no table can be kept.
BOOL ShareKept(RDPDEV* pdev, DEVFONTENTRY* pEntries, INT n) {
    KeptState& state = Kept();
    std::lock_guard<std::mutex> hold(state.mutex);
    if (state.pCurrent == nullptr || !SourcesMatch(pdev, *state.pCurrent)) {
        KeptFonts* pBuilt = BuildKept(pdev);
        if (pBuilt == nullptr) {
            return FALSE;
        }
        state.MakeCurrent(pBuilt);
    }
    memcpy(pEntries, state.pCurrent->aEntries, static_cast<SIZE_T>(n) * sizeof(DEVFONTENTRY));
    if (FirstLoaded(pEntries, n) >= 0) {
        ++state.pCurrent->cUsers; // a table without fonts shares nothing
    }
    return TRUE;
}

// TRUE when the entries share a kept table (their loaded entries are its blocks): their hold on it is let go.
BOOL LeaveKept(const DEVFONTENTRY* pEntries) {
    const INT i = FirstLoaded(pEntries, DEVFONT_MAX);
    if (i < 0) {
        return FALSE;
    }
    KeptState& state = Kept();
    std::lock_guard<std::mutex> hold(state.mutex);
    return state.Leave([&](const KeptFonts& kept) { return kept.aEntries[i].pifi == pEntries[i].pifi; });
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
    if (n == 0 || ShareKept(pdev, pCache->pEntries, n)) {
        return;
    }
    FontBuildOwnTable(pdev);
}

VOID FontBuildOwnTable(RDPDEV* pdev) {
    FONTCACHE* pCache = FontGetCache(pdev);
    if (pCache->pEntries == nullptr) {
        return;
    }
    const INT n = FontDeviceFontCount(pdev);
    for (INT i = 0; i < n; ++i) {
        FontLoadEntry(pdev, &pCache->pEntries[i], i);
    }
}

VOID FontReleaseKeptTable() {
    KeptState& state = Kept();
    std::lock_guard<std::mutex> hold(state.mutex);
    state.RetireCurrent();
}

INT FontLoadEntry(RDPDEV* pdev, DEVFONTENTRY* pEntry, INT iEntry) {
    BOOL bShort = FALSE;
    return LoadEntry(pdev, pEntry, iEntry, &bShort);
}

VOID FontLoadWidthTable(RDPDEV* pdev, INT iEntry) {
    FONTCACHE* pCache = FontGetCache(pdev);
    if (pCache->pEntries == nullptr || iEntry < 0 || iEntry >= DEVFONT_MAX) {
        return;
    }
    BOOL bShort = FALSE;
    LoadWidths(pdev, &pCache->pEntries[iEntry], iEntry, &bShort);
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
    // Entries that share the kept table own none of their blocks.
    if (!LeaveKept(pCache->pEntries)) {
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
    }
    EngFreeMem(pCache->pEntries);
    pCache->pEntries = nullptr;
}
