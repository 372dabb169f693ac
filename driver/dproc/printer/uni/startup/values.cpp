// Other start-up values: input limits, the watermark presets and template, the page-number sample, the
// legal notices, the supply-shop switch, the consumables and download-manager settings and the company name.
#include <windows.h>

#include <string.h>

#include <drvdefaults.h>

#include "startup_internal.h"

namespace {

// Holds start-up values in file-level statics with three kinds of access: ResetStartupValues
// writes the built-in defaults, the Load functions replace them with what the device description
// gives, and the Get functions hand them out. Each getter runs the reset first if none has
// happened, but the loaders do not. A reset must therefore come before the first load, otherwise
// the first getter would overwrite the loaded values with defaults. A section missing from the
// description leaves the matching default in place. Pointers from the getters refer to the statics
// themselves, so a later reset or load changes what they show.
STARTUPLIMIT s_aBindShift[2];
STARTUPLIMIT s_aImgShift[4];
STARTUPLIMIT s_TabImgShift;
// TakePreset fills at most WMPRESET_COUNT slots, so the extra record stays zero and a loaded table
// ends in a record with an empty key.
WMINFO s_aPresets[WMPRESET_COUNT + 1];
WMINFO s_Template;
WCHAR s_szDefaultWmFont[32];
WCHAR s_szPageNumSample[48];
WCHAR s_aszLegal[3][91];
BYTE s_bySupplyShop;
CHAR s_szConsumables[256];
CHAR s_szDownloadManager[256];
WCHAR s_szVendor[256];
// Set at the end of ResetStartupValues, whether that was called directly or through EnsureReset.
BOOL s_bReset = FALSE;

// One row of built-in preset data; ResetStartupValues copies it into a WMINFO and adds the font,
// colour and background flag that the rows share.
struct Preset {
    const char* pszKey;
    LPCWSTR pszTitle;
    LPCWSTR pszText;
    SHORT nStyle;
    WORD wSize;
    SHORT nAngle;
    LONG x;
    LONG y;
    WORD wFrame;
};

const Preset kPresets[] = {
    {"WM_001", TEXT("CONFIDENTIAL"), TEXT("Confidential"), 1, 200, 0, 0, 0, 2},
    {"WM_002", TEXT("TOP SECRET"), TEXT("Top Secret"), 3, 48, 0, 28, -36, 3},
    {"WM_003", TEXT("COPY"), TEXT("Copy"), 3, 48, 0, 28, -36, 3},
    {"WM_004", TEXT("DO NOT COPY"), TEXT("Do Not Copy"), 3, 48, -45, 50, -50, 3},
    {"WM_005", TEXT("DRAFT"), TEXT("Draft"), 1, 114, 45, 0, 0, 1},
    {"WM_006", TEXT("FINAL"), TEXT("Final"), 1, 88, 45, 0, 0, 1},
};

void CopyW(LPWSTR pszDst, UINT cchDst, LPCWSTR pszSrc) {
    lstrcpynW(pszDst, pszSrc, static_cast<int>(cchDst));
}

// A text into a field of a packed record, which may lie unaligned: cut to cchField - 1 and terminated.
void SetField(void* pField, UINT cchField, LPCWSTR pszSrc) {
    UINT n = static_cast<UINT>(lstrlenW(pszSrc));
    // One place is kept for the terminator: a 40-character text in a 32-character field is cut to
    // 31.
    if (n >= cchField)
        n = cchField - 1;
    // The copy below brings no NUL along; the terminator and the cleared tail both come from this
    // fill.
    memset(pField, 0, cchField * sizeof(WCHAR));
    memcpy(pField, pszSrc, n * sizeof(WCHAR));
}
// Gives the field as a byte address computed from its offset, so no WCHAR pointer to a possibly
// unaligned member is formed.
#define WMFIELD(w, field) (reinterpret_cast<LPBYTE>(&(w)) + offsetof(WMINFO, field))

void EnsureReset(void) {
    if (!s_bReset)
        ResetStartupValues();
}

// Without device data the device counts as colour, which keeps the coloured watermark defaults.
BOOL IsColorDevice(const CMNDCDATA* pCmnDc) {
    DWORD dwColor = pCmnDc != nullptr ? pCmnDc->nDevInfo_ColorDevice : 1;
    return dwColor != 0;
}

// Range record of a section: FALSE when the section is missing.
BOOL ReadLimit(PXPDFILE pFile, LPCSTR pszSection, LONG nScale, STARTUPLIMIT* pLimit) {
    XPDRANGE range = {};
    if (!CmnDevCap_ReadRangeSection(pFile, pszSection, &range))
        return FALSE;
    // Written only after a successful read, so a missing section keeps the default limit. With
    // nScale 10, a range of -100 to 100 becomes -1000 to 1000.
    pLimit->nMin = range.nMin * nScale;
    pLimit->nMax = range.nMax * nScale;
    return TRUE;
}

// Returns FALSE once the sample has been taken and TRUE for every entry it passes over.
BOOL TakePreviewSample(const STARTUPENTRY* pEntry, UINT, LPVOID) {
    if (!KeyMatchPrefix(pEntry->szKey, "DPE_PN_Preview_PageNum"))
        return TRUE;
    CopyW(s_szPageNumSample, 48, pEntry->szText);
    return FALSE;
}

BOOL TakeLegalNotice(const STARTUPENTRY* pEntry, UINT, LPVOID) {
    static const char* const kWords[3] = {"Copyright1", "Copyright2", "Copyright3"};
    for (UINT i = 0; i < 3; i++) {
        // The key begins with the word (its 10 characters, without regard to case).
        if (lstrlenA(pEntry->szKey) >= 10 && KeyMatchPrefix(pEntry->szKey, kWords[i])) {
            memset(s_aszLegal[i], 0, sizeof(s_aszLegal[i]));
            CopyW(s_aszLegal[i], 91, pEntry->szText);
        }
    }
    return TRUE;
}

struct FontContext {
    CHAR szDefaultKey[STARTUP_KEY_CHARS];
};

BOOL TakeDefaultFont(const STARTUPENTRY* pEntry, UINT, LPVOID pContext) {
    const FontContext* pCtx = static_cast<const FontContext*>(pContext);
    // An empty default key selects nothing, so the built-in font stays.
    if (pCtx->szDefaultKey[0] != 0 && KeyMatchPrefix(pEntry->szKey, pCtx->szDefaultKey)) {
        CopyW(s_szDefaultWmFont, 32, pEntry->szText);
        // The template carries its own copy of the font name and has to change together with
        // s_szDefaultWmFont.
        SetField(WMFIELD(s_Template, szFontName), 32, pEntry->szText);
    }
    return TRUE;
}

// nPresets is both the number of slots filled so far and the index of the next free one.
struct PresetContext {
    PXPDFILE pFile;
    UINT nPresets;
    BOOL bColor;
};

BOOL TakePreset(const STARTUPENTRY* pEntry, UINT, LPVOID pContext) {
    PresetContext* pCtx = static_cast<PresetContext*>(pContext);
    // The "no watermark" entry takes no slot, and entries beyond the table's capacity are passed
    // over.
    if (KeyMatchPrefix(pEntry->szKey, "WM_None") || pCtx->nPresets >= WMPRESET_COUNT)
        return TRUE;
    BYTE ab[80] = {};
    // The slot is claimed only after this read succeeds, so an unreadable record leaves no gap in
    // the table.
    if (!XpdReadBlock(pCtx->pFile, pEntry->dwOffset, sizeof(ab), ab))
        return TRUE;
    // Fields are copied out bytewise because the byte buffer promises no alignment for wider
    // types.
    auto u32 = [&](UINT off) {
        DWORD v;
        memcpy(&v, ab + off, 4);
        return v;
    };
    auto u16 = [&](UINT off) {
        WORD v;
        memcpy(&v, ab + off, 2);
        return v;
    };
    WMINFO& w = s_aPresets[pCtx->nPresets++];
    memset(&w, 0, sizeof(w));
    lstrcpynA(w.szKey, pEntry->szKey, sizeof(w.szKey));
    WCHAR szText[XPD_TEXT_BUFFER];
    // Each row pairs the place in the record that holds a text's file offset with the destination
    // field and its capacity in characters.
    struct {
        UINT off;
        LPBYTE pDst;
        UINT cch;
    } texts[] = {
        {20, WMFIELD(w, szWmkTitle), 32}, {32, WMFIELD(w, szWmkStr), 129}, {44, WMFIELD(w, szFontName), 32}};
    for (auto& t : texts) {
        szText[0] = 0;
        DWORD dwText = u32(t.off);
        // A zero offset means no text; szText was emptied above, so the field does not inherit the
        // previous row's text.
        if (dwText != 0)
            XpdReadStringExW(pCtx->pFile, dwText, szText, t.cch);
        SetField(t.pDst, t.cch, szText);
    }
    // The value is read as unsigned and turned back into a signed one; for the angle below, a
    // stored 65491 becomes -45.
    w.nStyle = static_cast<SHORT>(u16(48));
    w.wSize = u16(52);
    // A device without colour gets mid grey whatever colour the record names.
    w.crColor = pCtx->bColor ? u32(56) : 0x808080;
    w.nAngle = static_cast<SHORT>(u16(60));
    w.ptWmkPos.x = static_cast<LONG>(u32(64));
    w.ptWmkPos.y = static_cast<LONG>(u32(68));
    w.wFrame = u16(72);
    w.bBkGrnd = ab[76];
    w.bFstPg = ab[77];
    w.bMultiStamp = ab[78];
    return TRUE;
}

// The records of a key/value section of 288-byte records; FALSE when the section is missing.
template <typename F> BOOL WalkLongRecords(PXPDFILE pFile, LPCSTR pszSection, F fn) {
    DWORD dwSection = pFile != nullptr ? XpdFindSection(pFile, pszSection) : 0;
    if (dwSection == 0)
        return FALSE;
    DWORD dwCount = 0, dwRecords = 0;
    // The section exists here even if it yields no records, so the answer is still TRUE; FALSE is
    // kept for a missing section.
    if (!XpdReadKeyValueBlock(pFile, dwSection, pszSection, &dwCount, &dwRecords) || dwRecords == 0)
        return TRUE;
    dwCount = XpdClampCount(pFile, dwCount, sizeof(XPDLONGKEYVALUE));
    for (DWORD i = 0; i < dwCount; i++) {
        XPDLONGKEYVALUE rec = {};
        // A failed read ends the walk, but the records already passed to fn keep their effect.
        if (!XpdReadBlock(pFile, dwRecords + i * sizeof(rec), sizeof(rec), &rec))
            break;
        // A value that fills its field without a NUL is cut to 255 characters.
        rec.szKey[sizeof(rec.szKey) - 1] = 0;
        rec.szValue[sizeof(rec.szValue) - 1] = 0;
        fn(rec);
    }
    return TRUE;
}

} // namespace

void ResetStartupValues(void) {
    s_aBindShift[0] = s_aBindShift[1] = {0, 50};
    for (STARTUPLIMIT& l : s_aImgShift)
        l = {-1000, 1000};
    s_TabImgShift = {100, 150};
    // Clears whatever an earlier load left, including slots that the built-in presets do not
    // reach.
    memset(s_aPresets, 0, sizeof(s_aPresets));
    UINT i = 0;
    for (const Preset& p : kPresets) {
        WMINFO& w = s_aPresets[i++];
        lstrcpynA(w.szKey, p.pszKey, sizeof(w.szKey));
        SetField(WMFIELD(w, szWmkTitle), 32, p.pszTitle);
        SetField(WMFIELD(w, szWmkStr), 129, p.pszText);
        SetField(WMFIELD(w, szFontName), 32, TEXT("Arial"));
        w.nStyle = p.nStyle;
        w.wSize = p.wSize;
        w.crColor = 255;
        w.nAngle = p.nAngle;
        w.ptWmkPos.x = p.x;
        w.ptWmkPos.y = p.y;
        w.wFrame = p.wFrame;
        w.bBkGrnd = 1;
    }
    memset(&s_Template, 0, sizeof(s_Template));
    SetField(WMFIELD(s_Template, szFontName), 32, TEXT("Arial"));
    s_Template.nStyle = 1;
    s_Template.wSize = 72;
    s_Template.crColor = 255;
    s_Template.wFrame = 1;
    s_Template.bBkGrnd = 1;
    CopyW(s_szDefaultWmFont, 32, TEXT("Arial"));
    s_szPageNumSample[0] = 0;
    memset(s_aszLegal, 0, sizeof(s_aszLegal));
    s_bySupplyShop = 1;
    s_szConsumables[0] = 0;
    s_szDownloadManager[0] = 0;
    CopyW(s_szVendor, 256, TEXT("ORVANTE"));
    s_bReset = TRUE;
}

// One call loads either the tab limit or the bind and image shift limits, never both groups, so a
// caller that needs all of them calls twice.
void LoadRangeLimits(PXPDFILE pFile, BOOL bTab) {
    if (bTab) {
        ReadLimit(pFile, "TABImageShift", 1, &s_TabImgShift);
        return;
    }
    ReadLimit(pFile, "BindShift_Front", 1, &s_aBindShift[0]);
    ReadLimit(pFile, "BindShift_Back", 1, &s_aBindShift[1]);
    // The description gives millimetres; the limits are tenths of a millimetre.
    ReadLimit(pFile, "ImgShiftPrn_FrontH", 10, &s_aImgShift[0]);
    ReadLimit(pFile, "ImgShiftPrn_FrontV", 10, &s_aImgShift[1]);
    ReadLimit(pFile, "ImgShiftPrn_BackH", 10, &s_aImgShift[2]);
    ReadLimit(pFile, "ImgShiftPrn_BackV", 10, &s_aImgShift[3]);
}

void LoadWatermarkFonts(PXPDFILE pFile) {
    FontContext ctx = {};
    if (pFile == nullptr || XpdFindSection(pFile, "WM_Font") == 0)
        return;
    // The key has to be known before the walk, since TakeDefaultFont compares each entry with it.
    XpdGetDefaultKey(pFile, "WM_Font", ctx.szDefaultKey, sizeof(ctx.szDefaultKey));
    WalkSectionArray(pFile, "WM_Font", WATERMARK_FONT_COUNT, TakeDefaultFont, &ctx);
}

void LoadPresetWatermarks(PXPDFILE pFile, const CMNDCDATA* pCmnDc) {
    BOOL bColor = IsColorDevice(pCmnDc);
    if (pFile != nullptr && XpdFindSection(pFile, "Watermark") != 0) {
        // The description's presets replace the built-in ones as a whole; clearing first keeps
        // leftovers out when it lists fewer.
        memset(s_aPresets, 0, sizeof(s_aPresets));
        PresetContext ctx = {pFile, 0, bColor};
        WalkSectionArray(pFile, "Watermark", WMPRESET_COUNT, TakePreset, &ctx);
    }
    if (!bColor)
        s_Template.crColor = 0x808080;
    // These flags come from the built-in default settings and override the background flag set by
    // the reset.
    const OEMDEV* pDefault = GetBuiltinDefaultOEMDev();
    if (pDefault != nullptr) {
        s_Template.bBkGrnd = pDefault->WmkInfo.bBkGrnd;
        s_Template.bFstPg = pDefault->WmkInfo.bFstPg;
        s_Template.bMultiStamp = pDefault->WmkInfo.bMultiStamp;
    }
}

void LoadPageNumPreview(PXPDFILE pFile) {
    WalkSectionChain(pFile, "DPE_PN_Preview", TakePreviewSample, nullptr);
}

void LoadLegalNotices(PXPDFILE pFile) {
    WalkSectionChain(pFile, "Dlg_VersionInfo", TakeLegalNotice, nullptr);
}

void LoadSupplyShopSwitch(PXPDFILE pFile) {
    DWORD dwSection = pFile != nullptr ? XpdFindSection(pFile, "Mervox") : 0;
    if (dwSection == 0)
        return;
    // A present section changes the default from 1 to 0 even before its record is read, so a list
    // that cannot be followed leaves the switch at 0.
    s_bySupplyShop = 0;
    XPDLISTHEADER list = {};
    DWORD dwRecord = 0;
    BYTE ab[20] = {};
    // Follows the list header to its offset array, the first offset to a 20-byte record, and takes
    // byte 16 of that. A zero offset on the way ends the search.
    if (XpdReadListHeader(pFile, dwSection + XPD_LIST_OFFSET, &list) && list.dwOffsetArray != 0 &&
        XpdReadOffset(pFile, list.dwOffsetArray, &dwRecord) && dwRecord != 0 &&
        XpdReadBlock(pFile, dwRecord, sizeof(ab), ab))
        s_bySupplyShop = ab[16];
}

void LoadLongKeyValueSettings(PXPDFILE pFile) {
    WalkLongRecords(pFile, "ConsumSetting", [](const XPDLONGKEYVALUE& r) {
        if (KeyMatchPrefix(r.szKey, "URL"))
            lstrcpynA(s_szConsumables, r.szValue, sizeof(s_szConsumables));
    });
    WalkLongRecords(pFile, "FetchDeskSetting", [](const XPDLONGKEYVALUE& r) {
        if (KeyMatchPrefix(r.szKey, "DLFileName"))
            lstrcpynA(s_szDownloadManager, r.szValue, sizeof(s_szDownloadManager));
    });
    // Both names are collected before one is chosen, so the order of the records does not matter;
    // the registry name wins over the plain one.
    WCHAR szVendor[256] = {}, szRegistryVendor[256] = {};
    BOOL bSection = WalkLongRecords(pFile, "RegistryKeySetting", [&](const XPDLONGKEYVALUE& r) {
        LPWSTR pszDst = nullptr;
        if (KeyMatchPrefix(r.szKey, "VendorName"))
            pszDst = szVendor;
        else if (KeyMatchPrefix(r.szKey, "RegistryKeyVendorName"))
            pszDst = szRegistryVendor;
        if (pszDst == nullptr)
            return;
        memset(pszDst, 0, 256 * sizeof(WCHAR));
        // At most 255 characters are converted into the cleared 256, so the last one remains as
        // terminator.
        MultiByteToWideChar(CP_ACP, 0, r.szValue, -1, pszDst, 255);
    });
    if (!bSection)
        return;
    if (szRegistryVendor[0] != 0)
        CopyW(s_szVendor, 256, szRegistryVendor);
    else if (szVendor[0] != 0)
        CopyW(s_szVendor, 256, szVendor);
}

LPCWSTR GetDefaultWatermarkFont(void) {
    EnsureReset();
    return s_szDefaultWmFont;
}

// A side other than 0 or 1 gets the limit of side 0.
STARTUPLIMIT GetBindShiftLimit(UINT nSide) {
    EnsureReset();
    return s_aBindShift[nSide < 2 ? nSide : 0];
}
STARTUPLIMIT GetImgShiftLimit(UINT nWhich) {
    EnsureReset();
    return s_aImgShift[nWhich < 4 ? nWhich : 0];
}
STARTUPLIMIT GetTabImgShiftLimit(void) {
    EnsureReset();
    return s_TabImgShift;
}
PWMINFO GetPresetWatermarks(void) {
    EnsureReset();
    return s_aPresets;
}
PWMINFO GetNewWatermarkTemplate(void) {
    EnsureReset();
    return &s_Template;
}
LPCWSTR GetPageNumPreviewSample(void) {
    EnsureReset();
    return s_szPageNumSample;
}
LPCWSTR GetLegalNoticeText(UINT nIndex) {
    EnsureReset();
    // The index counts from 1; anything outside 1 to 3 gives a null pointer, while a notice that
    // was not loaded gives an empty string.
    return (nIndex >= 1 && nIndex <= 3) ? s_aszLegal[nIndex - 1] : nullptr;
}
BYTE GetSupplyShopSwitch(void) {
    EnsureReset();
    return s_bySupplyShop;
}
LPCSTR GetConsumablesAddress(void) {
    EnsureReset();
    return s_szConsumables;
}
LPCSTR GetDownloadManagerFileName(void) {
    EnsureReset();
    return s_szDownloadManager;
}
LPCWSTR GetVendorName(void) {
    EnsureReset();
    return s_szVendor;
}
