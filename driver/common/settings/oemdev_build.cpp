// Completion of the built-in default document settings from the description and the capability record.
#include <drvdefaults.h>
#include <optionkeys.h>

#include <string.h>

#include <span>

#include "settings_internal.hpp"

namespace {

// ---- Built-in option vocabularies -------------------------------------------------------------------------
// The start-up completes the built-in default before it refreshes the option lists of the pages from the
// description, so the defaults below map a section's default key through the built-in items of those
// lists (the same keys and values the refreshed lists keep): the option key tables, and of ColorSetting
// only the rows of its built-in list.
using OptionKeys = std::span<const OPTIONKEY>;

// A default key that matches only a row past this count is not found, so StepColor then leaves
// nColorMatch as it was.
constexpr OptionKeys kColorSetting = OptionKeys(kColorSettingKeys).first(kColorSettingBuiltinCount);

// Returns a pointer into the table itself, not a copy, so a caller can work out the row number
// from it, as StepCopyProtect does. With a prefix, the key must start with it and only the rest is
// compared: "Text_Abc" with prefix "Text_" is looked up as "Abc".
const OPTIONKEY* FindKey(OptionKeys map, LPCSTR pszKey, LPCSTR pszPrefix = "") {
    size_t cchPrefix = strlen(pszPrefix);
    if (cchPrefix > 0) {
        // Without this length test the loop below could run past the end of a key shorter than the
        // prefix.
        if (strlen(pszKey) < cchPrefix) {
            return NULL;
        }
        // ASCII letters are folded by hand, so the prefix matches in either case and does not
        // depend on the locale.
        for (size_t i = 0; i < cchPrefix; ++i) {
            CHAR a = pszKey[i], b = pszPrefix[i];
            if (a >= 'A' && a <= 'Z')
                a = static_cast<CHAR>(a - 'A' + 'a');
            if (b >= 'A' && b <= 'Z')
                b = static_cast<CHAR>(b - 'A' + 'a');
            if (a != b) {
                return NULL;
            }
        }
        pszKey += cchPrefix;
    }
    for (const OPTIONKEY& kv : map) {
        if (XpdKeyEquals(kv.pszKey, pszKey)) {
            return &kv;
        }
    }
    return NULL;
}

// ---- Description helpers ----------------------------------------------------------------------------------
// The default key of a list section (empty and FALSE when there is none).
BOOL DefaultKey(PXPDFILE pFile, LPCSTR pszSection, CHAR (&szKey)[XPD_TEXT_BUFFER]) {
    // A null pFile stops here before the buffer is touched, so callers may read szKey only after a
    // TRUE result.
    return pFile != NULL && XpdGetDefaultKey(pFile, pszSection, szKey, sizeof(szKey));
}

// Goes from the section's default key to the table row and its value. *pnValue is written only on
// success, which lets the steps below reuse one variable n for many sections without a failed
// lookup disturbing a field.
BOOL DefaultFromMap(PXPDFILE pFile, LPCSTR pszSection, OptionKeys map, INT* pnValue, LPCSTR pszPrefix = "") {
    CHAR szKey[XPD_TEXT_BUFFER];
    if (!DefaultKey(pFile, pszSection, szKey)) {
        return FALSE;
    }
    const OPTIONKEY* pFound = FindKey(map, szKey, pszPrefix);
    if (pFound == NULL) {
        return FALSE;
    }
    *pnValue = pFound->nValue;
    return TRUE;
}

// The offset of entry i of the list (0 when it cannot be read).
DWORD EntryAt(PXPDFILE pFile, const SectionList& s, DWORD i) {
    // Offset 0 stands for "no entry" throughout, so EntryKey and the other callers can test for it
    // instead of needing a separate result.
    DWORD dwEntry = 0;
    if (!ReadListElement(pFile, s.list, i, &dwEntry)) {
        return 0;
    }
    return dwEntry;
}

// The buffer is cleared before anything can fail, so it holds an empty string when the entry is
// missing, unreadable or has no key.
BOOL EntryKey(PXPDFILE pFile, DWORD dwEntry, CHAR (&szKey)[XPD_TEXT_BUFFER]) {
    memset(szKey, 0, sizeof(szKey));
    XPDENTRY entry = {};
    return dwEntry != 0 && XpdReadEntry(pFile, dwEntry, &entry) && entry.dwKey != 0 &&
           XpdReadStringExA(pFile, entry.dwKey, szKey, sizeof(szKey));
}

// The position (in list order) of the first entry whose key equals the section's default key, with the
// entry's offset. FALSE without the section, its default or a matching entry.
BOOL DefaultEntryIndex(PXPDFILE pFile, LPCSTR pszSection, DWORD* pdwIndex, DWORD* pdwEntry) {
    CHAR szDefault[XPD_TEXT_BUFFER];
    SectionList s;
    // The default key is read from the section OpenList has already found, so the key and the
    // entries compared with it come from the same section.
    if (!OpenList(pFile, pszSection, &s) ||
        !XpdGetDefaultKeyAt(pFile, s.dwSection, szDefault, sizeof(szDefault))) {
        return FALSE;
    }
    for (DWORD i = 0; i < s.dwCount; ++i) {
        DWORD dwEntry = EntryAt(pFile, s, i);
        CHAR szKey[XPD_TEXT_BUFFER];
        // An entry whose key cannot be read is passed over but still counts as a position, so the
        // index stays equal to the place in the list. If keys repeat, the first one wins.
        if (EntryKey(pFile, dwEntry, szKey) && XpdKeyEquals(szKey, szDefault)) {
            *pdwIndex = i;
            // pdwEntry is optional; DefaultPosition passes NULL because it needs the position
            // alone.
            if (pdwEntry != NULL) {
                *pdwEntry = dwEntry;
            }
            return TRUE;
        }
    }
    return FALSE;
}

// The default of a list whose values are the positions of its entries (RGBProf, DestinationProf,
// Simu_CMYKGray): the position of the default entry in the section, which is the value the pages' list
// gives that entry.
BOOL DefaultPosition(PXPDFILE pFile, LPCSTR pszSection, INT* pnValue) {
    // Adding, removing or reordering entries in the description changes the number stored, since
    // the value is the position and not an id from the record.
    DWORD dwIndex = 0;
    if (!DefaultEntryIndex(pFile, pszSection, &dwIndex, NULL)) {
        return FALSE;
    }
    *pnValue = static_cast<INT>(dwIndex);
    return TRUE;
}

// The display text of the section's default entry (at most cchText - 1 characters).
void DefaultEntryText(PXPDFILE pFile, LPCSTR pszSection, LPWSTR pszText, DWORD cchText) {
    // Clearing first means a missing section, default or text gives an empty string. StepProfiles
    // also relies on the cleared tail, because it copies the whole buffer.
    memset(pszText, 0, cchText * sizeof(WCHAR));
    SectionList s;
    XPDENTRY entry = {};
    if (OpenList(pFile, pszSection, &s) && s.list.dwDefault != 0 &&
        XpdReadEntry(pFile, s.list.dwDefault, &entry) && entry.dwText != 0) {
        XpdReadStringExW(pFile, entry.dwText, pszText, cchText);
    }
}

// The id word of a section's default entry (option, tray and value records keep it at +12).
BOOL DefaultId(PXPDFILE pFile, LPCSTR pszSection, INT* pnValue) {
    // Unlike DefaultFromMap, no key table is involved here: the number in the description is the
    // setting value itself. *pnValue keeps its old content on failure.
    DWORD dwValue = 0;
    if (pFile == NULL || !GetSectionDefaultValue(pFile, pszSection, &dwValue)) {
        return FALSE;
    }
    *pnValue = static_cast<INT>(dwValue);
    return TRUE;
}

// Serves sections that describe a numeric range instead of a list of entries. As with the other
// readers, the output is written only on success.
BOOL RangeDefault(PXPDFILE pFile, LPCSTR pszSection, INT* pnValue) {
    LONG nValue = 0;
    if (pFile == NULL || !GetRangeDefault(pFile, pszSection, &nValue)) {
        return FALSE;
    }
    *pnValue = nValue;
    return TRUE;
}

// Bit 0x100 of the header word at +44: the section lists its entries in the order its readers take.
BOOL IsOrderedSection(PXPDFILE pFile, LPCSTR pszSection) {
    DWORD dwSection = XpdFindSection(pFile, pszSection);
    XPDSECTIONHEADER header = {};
    // A section that is missing or whose header cannot be read counts as not ordered, which makes
    // StepFonts keep its fixed values.
    if (dwSection == 0 || !XpdReadSectionHeader(pFile, dwSection, &header)) {
        return FALSE;
    }
    DWORD dwFlags = 0;
    // Copied bytewise because the word lies in a reserved byte array and has no field of its own.
    memcpy(&dwFlags, header.abReserved + 8, sizeof(dwFlags));
    return (dwFlags & 0x100u) != 0;
}

// Item tables that begin like CMNDCITEMHEAD: key at +4, id at +36, text at +48.
LPCSTR ItemKey(const BYTE* pItem) {
    return reinterpret_cast<LPCSTR>(pItem + 4);
}

// Walks a table of cbItem-sized items and stops at the first one whose key starts with a zero
// byte, so every table passed in must end with such an item. The result points into the table and
// lives as long as the table does.
const BYTE* FindItem(LPCVOID pItems, DWORD cbItem, LPCSTR pszKey) {
    // The size must cover the header up to the text at +48. This also protects the subtraction of
    // 48 in GetOptionDefaultShort from wrapping below zero.
    if (pItems == NULL || cbItem < 48) {
        return NULL;
    }
    for (const BYTE* p = static_cast<const BYTE*>(pItems); p[4] != 0; p += cbItem) {
        // The extra zeroed character ends the string even when a key fills its whole field.
        CHAR szItemKey[CMNDC_KEY_CHARS + 1] = {};
        memcpy(szItemKey, ItemKey(p), CMNDC_KEY_CHARS);
        if (XpdKeyEquals(szItemKey, pszKey)) {
            return p;
        }
    }
    return NULL;
}

// Copied with memcpy because the item is addressed as raw bytes, which promise no alignment or
// type.
INT ItemId(const BYTE* pItem) {
    INT nId = 0;
    memcpy(&nId, pItem + 36, sizeof(nId));
    return nId;
}

// ---- Watermark font list ----------------------------------------------------------------------------------
WCHAR g_WatermarkFonts[WATERMARK_FONT_COUNT][WATERMARK_FONT_CHARS];
// Counts the rows of g_WatermarkFonts in use. Both are module-wide and must change together, as
// LoadWatermarkFonts and ResetWatermarkFontList do.
DWORD g_dwWatermarkFonts = 0;

// Step 26: the faces of WM_Font into the list; the face of the default entry into szCPFontName.
void LoadWatermarkFonts(PXPDFILE pFile, POEMDEV p) {
    SectionList s;
    // Without the section the list of an earlier load stays in place, as does szCPFontName;
    // ResetWatermarkFontList is the call that empties the list.
    if (!OpenList(pFile, "WM_Font", &s)) {
        return;
    }
    memset(g_WatermarkFonts, 0, sizeof(g_WatermarkFonts));
    g_dwWatermarkFonts = 0;
    CHAR szDefault[XPD_TEXT_BUFFER];
    BOOL bDefault = XpdGetDefaultKeyAt(pFile, s.dwSection, szDefault, sizeof(szDefault));
    // Entries beyond the fixed table are ignored. A default entry among them is not reached by the
    // loop, so szCPFontName then keeps its value.
    DWORD n = s.dwCount < WATERMARK_FONT_COUNT ? s.dwCount : WATERMARK_FONT_COUNT;
    for (DWORD i = 0; i < n; ++i) {
        DWORD dwEntry = EntryAt(pFile, s, i);
        XPDENTRY entry = {};
        // An entry without readable text leaves an empty row instead of closing the gap, so row i
        // still belongs to entry i of the section.
        if (dwEntry != 0 && XpdReadEntry(pFile, dwEntry, &entry) && entry.dwText != 0) {
            XpdReadStringExW(pFile, entry.dwText, g_WatermarkFonts[i], WATERMARK_FONT_CHARS);
        }
        CHAR szKey[XPD_TEXT_BUFFER];
        if (bDefault && EntryKey(pFile, dwEntry, szKey) && XpdKeyEquals(szKey, szDefault)) {
            memset(p->szCPFontName, 0, sizeof(p->szCPFontName));
            // The limit of 32 includes the terminator, so a longer face name is cut to 31
            // characters.
            lstrcpynW(p->szCPFontName, g_WatermarkFonts[i], 32);
        }
    }
    // Set after the rows are filled, and equal to the number of rows visited, blank ones included.
    g_dwWatermarkFonts = n;
}

// ---- Steps ------------------------------------------------------------------------------------------------
void SetUserSizes(POEMDEV p, const CMNDCDATA* pCmnDc) {
    SHORT cx = p->sizPaper.cx, cy = p->sizPaper.cy;
    p->sizInUserDefPaperMM = {cx, cy};
    p->sizOutUserDefPaperMM = {cx, cy};
    p->sizInUserDefPaperIN.cx = UserSizeToInch(cx, pCmnDc);
    p->sizInUserDefPaperIN.cy = UserSizeToInch(cy, pCmnDc);
    p->sizOutUserDefPaperIN.cx = UserSizeToInch(cx, pCmnDc);
    p->sizOutUserDefPaperIN.cy = UserSizeToInch(cy, pCmnDc);
}

// Converts 0.1 mm to 0.01 inch. One inch is 254 tenths of a millimetre, and adding 127, half of
// that, rounds positive values to the nearest: 2100 gives 210127 / 254 = 827, or 8.27 inches.
SHORT Mm10ToIn100(INT nValue) {
    return static_cast<SHORT>((nValue * 100 + 127) / 254);
}

// The same conversion from whole millimetres, hence the factor 1000: 10 mm gives 10127 / 254 = 39,
// or 0.39 inch.
SHORT MmToIn100(INT nValue) {
    return static_cast<SHORT>((nValue * 1000 + 127) / 254);
}

// The locale's paper key is only a preference, as GetPaperSizeByName falls back to the section's
// default paper. If neither can be read, the id, size and margins all stay as they were, so they
// never come from different papers.
void StepPaper(PXPDFILE pFile, POEMDEV p, LPCSTR pszLocalePaperKey) {
    SHORT nPaperId = 0;
    XPDPAPERRECORD record;
    if (GetPaperSizeByName(pFile, pszLocalePaperKey, &nPaperId, &record)) {
        p->nPaperSize = nPaperId;
        p->sizPaper = {static_cast<SHORT>(record.dwWidth), static_cast<SHORT>(record.dwLength)};
        p->rcMargin = {static_cast<SHORT>(record.adwMargin[0] & 0xFFFF),
                       static_cast<SHORT>(record.adwMargin[1] & 0xFFFF),
                       static_cast<SHORT>(record.adwMargin[2] & 0xFFFF),
                       static_cast<SHORT>(record.adwMargin[3] & 0xFFFF)};
    }
}

// The output paper can depend on the document paper, so this must run after StepPaper has set
// sizPaper. Without a readable default record nothing is changed.
void StepOutputPaper(PXPDFILE pFile, POEMDEV p) {
    SectionList s;
    XPDOUTPAPERRECORD record = {};
    if (!OpenList(pFile, "OutPaperSize", &s) || s.list.dwDefault == 0 ||
        !XpdReadOutPaperRecord(pFile, s.list.dwDefault, &record)) {
        return;
    }
    SHORT nId = static_cast<SHORT>(record.dwId);
    p->nOutPaperSize = nId;
    SHORT cx = p->sizPaper.cx, cy = p->sizPaper.cy;
    // Id 357 means the output paper has the size of the document paper, so the sizes in the record
    // are not used.
    if (nId == 357) {
        p->sizOutPaper = {cx, cy};
    } else if (nId == 358) {
        // Twice the document paper: its width is the document length, its length twice the document width.
        p->sizOutPaper = {cy, static_cast<SHORT>(cx * 2)};
    } else {
        // All other ids carry their own width and length in the record.
        p->sizOutPaper = {static_cast<SHORT>(record.dwValue1), static_cast<SHORT>(record.dwValue2)};
    }
}

// Each value is taken separately, so a description that lacks one of these sections still sets the
// others. The media type goes to two places, the document's own field and PTInfoAuto, which have
// to agree.
void StepMediaAndTray(PXPDFILE pFile, POEMDEV p) {
    INT n = 0;
    if (DefaultId(pFile, "MediaType", &n)) {
        p->nMediaType = static_cast<SHORT>(n);
        p->PTInfoAuto.nPaperType2 = static_cast<SHORT>(n);
    }
    if (DefaultId(pFile, "MediaWeight", &n)) {
        p->PTInfoAuto.nPaperWeight = static_cast<SHORT>(n);
    }
    if (DefaultId(pFile, "MediaColor", &n)) {
        p->PTInfoAuto.nPaperColor = static_cast<SHORT>(n);
    }
    if (DefaultId(pFile, "MediaPrePunched", &n)) {
        p->PTInfoAuto.nPaperPrePunched = static_cast<BYTE>(n);
    }
    if (DefaultId(pFile, "InTray", &n)) {
        p->nDefaultSource = static_cast<SHORT>(n);
    }
}

// Copies and Zoom are numeric ranges, while Collate is a list whose default entry carries the
// value, hence the two kinds of reader.
void StepCopies(PXPDFILE pFile, POEMDEV p) {
    INT n = 0;
    if (RangeDefault(pFile, "Copies", &n)) {
        p->nCopies = static_cast<WORD>(n);
    }
    if (DefaultId(pFile, "Collate", &n)) {
        p->bCollate = static_cast<BYTE>(n);
    }
    if (RangeDefault(pFile, "Zoom", &n)) {
        p->nScale = static_cast<SHORT>(n);
    }
}

void StepJobOptions(PXPDFILE pFile, POEMDEV p) {
    struct ByteField {
        LPCSTR pszSection;
        size_t cbAt;
    };
    // Every field in this table must be one byte wide, because the loop stores a single BYTE at
    // the offset. OutputTray is handled apart since nOutBin takes a SHORT.
    static constexpr ByteField kBytes[] = {
        {"PaperOption1", offsetof(OEMDEV, bPaperOption1)}, {"PaperOption2", offsetof(OEMDEV, bPaperOption2)},
        {"Staple", offsetof(OEMDEV, nStapleMode)},         {"HolePunch", offsetof(OEMDEV, nPunchNum)},
        {"Folding", offsetof(OEMDEV, nFoldingMode)},       {"Combination", offsetof(OEMDEV, nLayoutMode)},
        {"OutputOrder", offsetof(OEMDEV, nOutputMode)},
    };
    INT n = 0;
    for (const ByteField& f : kBytes) {
        // A missing section skips only its own row and leaves that field unchanged.
        if (DefaultId(pFile, f.pszSection, &n)) {
            reinterpret_cast<BYTE*>(p)[f.cbAt] = static_cast<BYTE>(n);
        }
    }
    if (DefaultId(pFile, "OutputTray", &n)) {
        p->nOutBin = static_cast<SHORT>(n);
    }
}

// Stores each shift in its metric field and in its inch field, computed from the same default so
// that the two agree. StepBindingEdge later compares nBindingUp with nBindingDown, so this step
// must come first.
void StepMarginsAndShifts(PXPDFILE pFile, POEMDEV p) {
    INT n = 0;
    if (RangeDefault(pFile, "BindShift_Front", &n)) {
        p->nBindingUp = static_cast<SHORT>(n);
        p->nBindingUp_Inch = MmToIn100(n);
    }
    if (RangeDefault(pFile, "BindShift_Back", &n)) {
        p->nBindingDown = static_cast<SHORT>(n);
        p->nBindingDown_Inch = MmToIn100(n);
    }
    if (DefaultId(pFile, "DoubleSides", &n)) {
        p->nDuplex = static_cast<BYTE>(n);
    }
    // The description gives the image shifts in millimetres (as their limits); the fields hold 0.1 mm.
    struct Shift {
        LPCSTR pszSection;
        size_t cbValue;
        size_t cbInch;
    };
    static constexpr Shift kShifts[] = {
        {"ImgShiftPrn_FrontH", offsetof(OEMDEV, nFrontImgShiftX), offsetof(OEMDEV, nFrontImgShiftX_Inch)},
        {"ImgShiftPrn_FrontV", offsetof(OEMDEV, nFrontImgShiftY), offsetof(OEMDEV, nFrontImgShiftY_Inch)},
        {"ImgShiftPrn_BackH", offsetof(OEMDEV, nBackImgShiftX), offsetof(OEMDEV, nBackImgShiftX_Inch)},
        {"ImgShiftPrn_BackV", offsetof(OEMDEV, nBackImgShiftY), offsetof(OEMDEV, nBackImgShiftY_Inch)},
    };
    for (const Shift& s : kShifts) {
        if (RangeDefault(pFile, s.pszSection, &n)) {
            // A default of 5 mm is stored as 50, and Mm10ToIn100 turns that into 5127 / 254 = 20,
            // or 0.20 inch. The inch value is computed from the scaled number, so the factor 10
            // must be applied first.
            SHORT nValue = static_cast<SHORT>(n * 10);
            SHORT nInch = Mm10ToIn100(nValue);
            // The fields are reached by byte offset, so the value is copied as two bytes instead
            // of through a cast pointer.
            memcpy(reinterpret_cast<BYTE*>(p) + s.cbValue, &nValue, sizeof(nValue));
            memcpy(reinterpret_cast<BYTE*>(p) + s.cbInch, &nInch, sizeof(nInch));
        }
    }
    if (RangeDefault(pFile, "DivideFinish", &n)) {
        p->nPageLoopNum = static_cast<SHORT>(n);
    }
    if (DefaultId(pFile, "OHP_Interleave", &n)) {
        p->nOHPMode = static_cast<BYTE>(n);
    }
}

// The tray defaults are keys that need translating into tray ids, which GetSpecialTrayDefault
// does. The form location is looked up in the capability record's own table, so pCmnDc must not be
// null here.
void StepSpecialTrays(PXPDFILE pFile, const CMNDCDATA* pCmnDc, POEMDEV p) {
    SHORT nTray = 0;
    if (GetSpecialTrayDefault(pFile, "FCoverTray", &nTray)) {
        p->nFrontCoverTray = nTray;
    }
    if (GetSpecialTrayDefault(pFile, "BCoverTray", &nTray)) {
        p->nBackCoverTray = nTray;
    }
    if (GetSpecialTrayDefault(pFile, "SeparatePageTray", &nTray)) {
        p->CoverPrinter.nSeparatorTray = nTray;
    }
    if (GetSpecialTrayDefault(pFile, "OHPIntTray", &nTray)) {
        p->nOHPTray = nTray;
    }
    SetLocationDefault(pFile, "OvlForm_Location", pCmnDc->pOvlFormLocation, p);
}

// Step 10: the default watermark of the description.
void StepWatermark(PXPDFILE pFile, const CMNDCDATA* pCmnDc, POEMDEV p) {
    BOOL bColorDevice = pCmnDc->nDevInfo_ColorDevice == 1;
    DWORD dwIndex = 0, dwEntry = 0;
    // The list position is recorded even when the default is WM_None or its record cannot be read;
    // the watermark details are replaced only for a real watermark.
    if (DefaultEntryIndex(pFile, "Watermark", &dwIndex, &dwEntry)) {
        p->wWmkListPos = static_cast<WORD>(dwIndex);
        CHAR szKey[XPD_TEXT_BUFFER];
        BYTE record[80] = {};
        if (EntryKey(pFile, dwEntry, szKey) && !XpdKeyEquals(szKey, "WM_None") &&
            XpdReadBlock(pFile, dwEntry, sizeof(record), record)) {
            // The changes are made on a copy and stored in one go, so members of WMINFO that the
            // record does not supply keep their present values.
            WMINFO w = p->WmkInfo;
            // Reads the 32-bit value at a byte offset of the record. The largest offset used is
            // 72, which ends at 76 and so fits the 80 bytes read.
            auto word = [&](DWORD at) {
                DWORD v = 0;
                memcpy(&v, record + at, sizeof(v));
                return v;
            };
            memset(w.szKey, 0, sizeof(w.szKey));
            // One byte less than the field is copied, so the zero written by the memset remains as
            // the terminator and an overlong key is cut.
            memcpy(w.szKey, szKey, strnlen(szKey, sizeof(w.szKey) - 1));
            memset(w.szWmkTitle, 0, sizeof(w.szWmkTitle));
            memset(w.szWmkStr, 0, sizeof(w.szWmkStr));
            memset(w.szFontName, 0, sizeof(w.szFontName));
            // The words at 20, 32 and 44 are offsets of strings in the description, and 0 means
            // there is none. The matching text then stays empty, because the fields were cleared
            // above.
            if (word(20) != 0)
                XpdReadStringExW(pFile, word(20), w.szWmkTitle, 32);
            if (word(32) != 0)
                XpdReadStringExW(pFile, word(32), w.szWmkStr, 129);
            if (word(44) != 0)
                XpdReadStringExW(pFile, word(44), w.szFontName, 32);
            w.nStyle = static_cast<SHORT>(word(48) & 0xFFFF);
            w.wSize = static_cast<WORD>(word(52) & 0xFFFF);
            // A device without colour gets mid grey in place of the described colour.
            w.crColor = bColorDevice ? word(56) : 0x808080u;
            w.nAngle = static_cast<SHORT>(word(60) & 0xFFFF);
            w.ptWmkPos.x = static_cast<LONG>(word(64));
            w.ptWmkPos.y = static_cast<LONG>(word(68));
            w.wFrame = static_cast<WORD>(word(72) & 0xFFFF);
            p->WmkInfo = w;
        }
    }
    // Runs even when no default watermark was found, and replaces the grey set above, so on such a
    // device the density section has the last word.
    if (!bColorDevice) {
        INT d = 0;
        COLORREF cr = 0x808080u;
        if (RangeDefault(pFile, "WM_TextDensity", &d)) {
            // Clamped so that 255 - d fits one colour byte; otherwise the multiplication below
            // would spill into the neighbouring channels.
            d = d < 0 ? 0 : (d > 255 ? 255 : d);
            // A higher density gives a darker grey. Multiplying by 0x010101 repeats the byte in
            // red, green and blue: density 100 gives 155, or 0x9B, and so 0x9B9B9B. Density 0 is
            // white and 255 black.
            cr = static_cast<COLORREF>(255 - d) * 0x010101u;
        }
        p->WmkInfo.crColor = cr;
    }
}

void StepStamps(PXPDFILE pFile, const CMNDCDATA* pCmnDc, POEMDEV p) {
    INT n = 0;
    if (RangeDefault(pFile, "NME_StartNumber", &n)) {
        p->nNumberingStartNum = static_cast<SHORT>(n);
    }
    if (RangeDefault(pFile, "CPE_CP_Density", &n)) {
        p->nCPE_CP_Density = static_cast<SHORT>(n);
    }
    if (RangeDefault(pFile, "CPE_SS_Density", &n)) {
        p->nCPE_SS_Density = static_cast<SHORT>(n);
    }
    // This comes from the capability record, not the description, and is therefore written on
    // every build, while the numbers around it change only if their section has a default.
    p->DateTimePageNo.nPN_PrintCover = pCmnDc->Feature.nDateTimePage_DlgType == 1 ? 1 : 0;
    if (RangeDefault(pFile, "DPE_PageNumStartNum", &n)) {
        p->DateTimePageNo.nPN_StartNum = static_cast<SHORT>(n);
    }
    if (RangeDefault(pFile, "DPE_NumberingStartNum", &n)) {
        p->DateTimePageNo.nNM_StartNumPRN = static_cast<SHORT>(n);
    }
}

void StepColor(PXPDFILE pFile, const CMNDCDATA* pCmnDc, POEMDEV p) {
    INT n = 0;
    if (DefaultId(pFile, "SelectColor", &n)) {
        p->nColorMode = static_cast<BYTE>(n);
    }
    // Set on every build from the capability flag, so the value p came in with is lost.
    p->nSelectTwoColors = pCmnDc->Feature.fgBlackCNRed != 0 ? 6 : 0;
    if (DefaultFromMap(pFile, "ColorSetting", kColorSetting, &n)) {
        p->nColorMatch = static_cast<BYTE>(n);
    }
    struct Kind {
        LPCSTR pszPrefix;
        size_t cbObject;
        BOOL bGraphics;
    };
    static constexpr Kind kKinds[] = {{"Text_", offsetof(OEMDEV, ColorChar), FALSE},
                                      {"Img_", offsetof(OEMDEV, ColorImage), FALSE},
                                      {"Graph_", offsetof(OEMDEV, ColorGraphics), TRUE}};
    // The same three lookups run for text, images and graphics. The prefix builds the section name
    // and is also stripped from the default key, so one key table can serve all the kinds:
    // Text_RGBColorMatch keys lose "Text_" before kColorMatchKeys is searched.
    for (const Kind& k : kKinds) {
        CHAR szSection[48];
        COLOROBJECT o;
        // The object is copied out, changed and copied back, so that members without a default in
        // the description keep their values.
        memcpy(&o, reinterpret_cast<BYTE*>(p) + k.cbObject, sizeof(o));
        lstrcpynA(szSection, k.pszPrefix, sizeof(szSection));
        // lstrcatA checks no length. The longest name built here, Graph_RGBColorMatch, has 19
        // characters and fits the 48-byte buffer; a longer prefix or suffix must fit as well.
        lstrcatA(szSection, "RGBColorMatch");
        if (DefaultFromMap(pFile, szSection, kColorMatchKeys, &n, k.pszPrefix)) {
            o.nColorChg = static_cast<BYTE>(n);
        }
        lstrcpynA(szSection, k.pszPrefix, sizeof(szSection));
        lstrcatA(szSection, "Halftone");
        // Graphics have a halftone table of their own, while text and images share kHalftoneKeys.
        if (k.bGraphics ? DefaultFromMap(pFile, szSection, kGraphHalftoneKeys, &n, k.pszPrefix)
                        : DefaultFromMap(pFile, szSection, kHalftoneKeys, &n, k.pszPrefix)) {
            o.nScreen = static_cast<BYTE>(n);
        }
        lstrcpynA(szSection, k.pszPrefix, sizeof(szSection));
        lstrcatA(szSection, "RGBGray");
        if (DefaultFromMap(pFile, szSection, kGrayKeys, &n, k.pszPrefix)) {
            o.nMkBlack = static_cast<BYTE>(n);
        }
        memcpy(reinterpret_cast<BYTE*>(p) + k.cbObject, &o, sizeof(o));
    }
    CHAR szKey[XPD_TEXT_BUFFER];
    if (DefaultKey(pFile, "Graphics", szKey)) {
        // Any default key other than Graph_MatchImage gives 0; without a default key the field is
        // left alone.
        p->nColorGraphics = XpdKeyEquals(szKey, "Graph_MatchImage") ? 1 : 0;
    }
}

void StepResolution(PXPDFILE pFile, POEMDEV p) {
    DWORD dwIndex = 0, dwEntry = 0;
    XPDRESOLUTIONRECORD record = {};
    // Index and record are both obtained before anything is stored, so byResolution cannot point
    // at one entry while the numbers describe another.
    if (!DefaultEntryIndex(pFile, "Resolution", &dwIndex, &dwEntry) ||
        !XpdReadResolutionRecord(pFile, dwEntry, &record)) {
        return;
    }
    // This is the position in the Resolution section, not a value in dots per inch.
    p->byResolution = static_cast<BYTE>(dwIndex);
    p->nResoH = static_cast<SHORT>(record.dwResoX & 0xFFFF);
    p->nResoV = static_cast<SHORT>(record.dwResoY & 0xFFFF);
    p->nResoHV = static_cast<SHORT>(record.dwResoHV & 0xFFFF);
    // Only 1 and 24 bits per pixel are accepted. Any other number, such as 8, becomes 24.
    p->nBitsPixel = (record.dwBitsPerPixel == 1 || record.dwBitsPerPixel == 24)
                        ? static_cast<SHORT>(record.dwBitsPerPixel)
                        : static_cast<SHORT>(24);
}

void StepProfiles(PXPDFILE pFile, const CMNDCDATA* pCmnDc, POEMDEV p) {
    INT n = 0;
    if (DefaultPosition(pFile, "RGBProf", &n)) {
        p->nCommonRGBColor = static_cast<SHORT>(n);
    }
    struct Kind {
        LPCSTR pszPrefix;
        size_t cbId;
        size_t cbRef;
        size_t cbDest;
    };
    static constexpr Kind kKinds[] = {
        {"Text_", offsetof(OEMDEV, nCharRGBColor), offsetof(OEMDEV, CharRGBSc),
         offsetof(OEMDEV, nCharDestColor)},
        {"Img_", offsetof(OEMDEV, nImageRGBColor), offsetof(OEMDEV, ImageRGBSc),
         offsetof(OEMDEV, nImageDestColor)},
        {"Graph_", offsetof(OEMDEV, nGraphicsRGBColor), offsetof(OEMDEV, GraphRGBSc),
         offsetof(OEMDEV, nGraphDestColor)},
    };
    // For each kind the RGB profile sets an id and a display name, and the destination sets an id.
    // A default key missing from the table leaves the id and the name untouched together, so they
    // stay a pair.
    for (const Kind& k : kKinds) {
        CHAR szSection[48];
        lstrcpynA(szSection, k.pszPrefix, sizeof(szSection));
        lstrcatA(szSection, "RGBProf");
        if (DefaultFromMap(pFile, szSection, kRGBProfKeys, &n, k.pszPrefix)) {
            SHORT nId = static_cast<SHORT>(n);
            memcpy(reinterpret_cast<BYTE*>(p) + k.cbId, &nId, sizeof(nId));
            // The name shown for the profile is the text of the entry, as the pages' list shows it.
            WCHAR szName[41];
            DefaultEntryText(pFile, szSection, szName, 41);
            // All 41 characters are copied, zeros included, so nothing remains of a longer earlier
            // name. szProfileName must have room for at least 41 characters.
            memcpy(reinterpret_cast<BYTE*>(p) + k.cbRef + offsetof(PROFILEREF, szProfileName), szName,
                   sizeof(szName));
        }
        lstrcpynA(szSection, k.pszPrefix, sizeof(szSection));
        lstrcatA(szSection, "Destination");
        if (DefaultFromMap(pFile, szSection, kDestinationKeys, &n, k.pszPrefix)) {
            SHORT nId = static_cast<SHORT>(n);
            memcpy(reinterpret_cast<BYTE*>(p) + k.cbDest, &nId, sizeof(nId));
        }
    }
    // A single location default goes to five profile references at once; SetLocationDefault
    // spreads it.
    SetLocationDefault(pFile, "Prof_Location", pCmnDc->pProfLocation, p);
    if (DefaultFromMap(pFile, "SimulationProf", kSimulationProfKeys, &n)) {
        p->nSimProfileMode = static_cast<SHORT>(n);
    }
    // DestinationProf is stored as a list position, unlike the per-object destinations above,
    // which go through kDestinationKeys.
    if (DefaultPosition(pFile, "DestinationProf", &n)) {
        p->nDestProfileMode = static_cast<SHORT>(n);
    }
    CHAR szKey[XPD_TEXT_BUFFER];
    if (DefaultKey(pFile, "MatchPaperColor", szKey)) {
        p->bMatchPaperColor = XpdKeyEquals(szKey, "MatchPaperColorON") ? 1 : 0;
    }
    if (DefaultPosition(pFile, "Simu_CMYKGray", &n)) {
        p->nSimCMYKGray = static_cast<SHORT>(n);
    }
}

// The first three settings take their values from the option tables of the capability record, so a
// default key must also appear in the device's table to have any effect. EdgeType_op uses a fixed
// key table instead.
void StepQuality(PXPDFILE pFile, const CMNDCDATA* pCmnDc, POEMDEV p) {
    BYTE b = 0;
    if (GetOptionDefaultByte(pFile, "NME_Density", pCmnDc->pNMEDensity, sizeof(CMNDCOPTION), &b)) {
        p->nNumberingDensity = b;
    }
    if (GetOptionDefaultByte(pFile, "Smoothing_op", pCmnDc->pSmoothingOp, sizeof(CMNDCOPTION), &b)) {
        p->nSmoothing = b;
    }
    if (GetOptionDefaultByte(pFile, "Thinning_op", pCmnDc->pThinningOp, sizeof(CMNDCOPTION), &b)) {
        p->nThinning = b;
    }
    INT n = 0;
    if (DefaultFromMap(pFile, "EdgeType_op", kEdgeTypeKeys, &n)) {
        p->nEdgeType = static_cast<BYTE>(n);
    }
}

void StepCopyProtect(PXPDFILE pFile, const CMNDCDATA* pCmnDc, POEMDEV p) {
    INT n = 0;
    // The value 256 selects the CPDE sections alone. The early return keeps the CPE, HFE and CSE
    // sections from overwriting nFixedStamp and nBackPattern.
    if (pCmnDc->Feature.nCopyProtect == 256) {
        if (DefaultFromMap(pFile, "CPDE_String", kDriverStringKeys, &n)) {
            p->nFixedStamp = static_cast<BYTE>(n);
        }
        CHAR szKey[XPD_TEXT_BUFFER];
        if (DefaultKey(pFile, "CPDE_Pattern", szKey) && FindPatternNumber(szKey, "CPDE_Pattern", &n)) {
            p->nBackPattern = static_cast<BYTE>(n);
        }
        return;
    }
    CHAR szKey[XPD_TEXT_BUFFER];
    if (pCmnDc->Feature.nCopyProtect_DlgType == 3 && DefaultKey(pFile, "CPE_StringTYPE3_op", szKey)) {
        const OPTIONKEY* pFound = FindKey(kStampStringKeys, szKey);
        if (pFound != NULL) {
            // The row number, not the value, tells the two kinds of stamp apart: rows from
            // kFirstMachineStampKey on are recorded stamps, earlier ones fixed stamps. The order
            // of kStampStringKeys therefore matters, and the subtraction works because FindKey
            // returns a pointer into that same array.
            if (static_cast<DWORD>(pFound - kStampStringKeys) >= kFirstMachineStampKey) {
                p->nStampType = 1;
                p->nRecordStamp = static_cast<BYTE>(pFound->nValue);
            } else {
                p->nStampType = 0;
                p->nFixedStamp = static_cast<BYTE>(pFound->nValue);
            }
        }
    }
    if (DefaultKey(pFile, "CPE_CP_Pattern", szKey) && FindPatternNumber(szKey, "CPE_CP_Pattern", &n)) {
        p->nBackPattern = static_cast<BYTE>(n);
    }
    if (DefaultFromMap(pFile, "HFE_HeaderPosition", kHeaderPositionKeys, &n)) {
        p->nHFE_HeaderPos = static_cast<BYTE>(n);
    }
    if (DefaultFromMap(pFile, "HFE_FooterPosition", kFooterPositionKeys, &n)) {
        p->nHFE_FooterPos = static_cast<BYTE>(n);
    }
    if (DefaultFromMap(pFile, "CopyProtect_op", kCopyProtectOpKeys, &n)) {
        p->nCSE_CopyProtectOp = static_cast<BYTE>(n);
    }
    // Writes the same field as CPE_CP_Pattern above, so if both sections have a usable default,
    // this one wins.
    if (DefaultKey(pFile, "CSE_CP_Pattern", szKey) && FindPatternNumber(szKey, "CSE_CP_Pattern", &n)) {
        p->nBackPattern = static_cast<BYTE>(n);
    }
}

void StepDensityAndSwitches(PXPDFILE pFile, POEMDEV p) {
    INT n = 0;
    if (RangeDefault(pFile, "Dnst_Density", &n)) {
        // The low byte is kept and read as signed, so negative defaults survive: -3 becomes 0xFD
        // and is stored as -3 again.
        p->nMonoDensity = static_cast<INT8>(n & 0xFF);
    }
    if (RangeDefault(pFile, "ColAdj_Brightness", &n)) {
        p->nMonoBrightness = static_cast<INT8>(n & 0xFF);
    }
    if (RangeDefault(pFile, "ColAdj_Contrast", &n)) {
        p->nMonoContrast = static_cast<INT8>(n & 0xFF);
    }
    if (DefaultId(pFile, "Img_Edge", &n)) {
        p->bImageEdgeEnhance = static_cast<BYTE>(n);
    }
    if (DefaultId(pFile, "Text_Edge", &n)) {
        p->bCharEdgeEnhance = static_cast<BYTE>(n);
    }
    if (DefaultId(pFile, "Graph_Edge", &n)) {
        p->bGraphEdgeEnhance = static_cast<BYTE>(n);
    }
    if (DefaultId(pFile, "EdgeType", &n)) {
        p->bEdgeType = static_cast<BYTE>(n);
    }
    if (DefaultFromMap(pFile, "PrintWithBlack_op", kPrintWithBlackKeys, &n)) {
        p->nPrintBlack = static_cast<BYTE>(n);
    }
    if (DefaultId(pFile, "AutoTrapping", &n)) {
        p->bAutoTrapping = static_cast<BYTE>(n);
    }
    if (DefaultFromMap(pFile, "ColAdj_PureBlack", kPureBlackKeys, &n)) {
        // The one default is written to the overall setting and to the text, photo and third
        // group, so that they start out equal whichever of them is used.
        INT8 v = static_cast<INT8>(n);
        p->ColorAdjustMFP.OthersAll.nPureBlack = v;
        p->ColorAdjustMFP.EachText.Others.nPureBlack = v;
        p->ColorAdjustMFP.EachPhoto.Others.nPureBlack = v;
        p->ColorAdjustMFP.EachEtcType2.Others.nPureBlack = v;
    }
}

// The ratio check has two separate settings: the switch comes from the id of its default entry,
// the choice that goes with it from a key table.
void StepOtherSwitches(PXPDFILE pFile, POEMDEV p) {
    INT n = 0;
    if (DefaultId(pFile, "RectOutMode", &n)) {
        p->bRectOutMode = static_cast<BYTE>(n);
    }
    if (DefaultId(pFile, "ChkBlankRatio", &n)) {
        p->bChkBlankRatio = static_cast<BYTE>(n);
    }
    if (DefaultFromMap(pFile, "ChkBlankRatio_op", kChkBlankRatioKeys, &n)) {
        p->nChkBlankRatio = static_cast<BYTE>(n);
    }
}

// Two numberings share nBinding. With fgBindingEdge at 1 the edge depends on the orientation;
// otherwise it is a value from 14 to 17 or one from the binding edge table.
void StepBindingEdge(PXPDFILE pFile, const CMNDCDATA* pCmnDc, POEMDEV p) {
    INT n = 0;
    if (pCmnDc->Feature.fgBindingEdge == 1) {
        // Each orientation has its own fallback, 0 for portrait and 2 for landscape, used when the
        // section has no known default. Testing the result is essential, since n may still hold
        // the number of the lookup before.
        INT nPortrait = DefaultFromMap(pFile, "BindingEdge_PRN_Portrait", kBindingPortraitKeys, &n) ? n : 0;
        INT nLandscape =
            DefaultFromMap(pFile, "BindingEdge_PRN_Landscape", kBindingLandscapeKeys, &n) ? n : 2;
        // nOrientation must already be set in p, as no step of this build assigns it before this
        // point. The value 1 selects portrait, all others landscape.
        p->nBinding = static_cast<BYTE>(p->nOrientation == 1 ? nPortrait : nLandscape);
    } else {
        BYTE nBinding = p->nBinding;
        // A value outside this numbering is replaced by 14 first, so the field is valid even if
        // the description gives no usable default below.
        if (nBinding < 14 || nBinding > 17) {
            p->nBinding = 14;
        }
        CHAR szKey[XPD_TEXT_BUFFER];
        if (DefaultKey(pFile, "BindingEdge_MFP", szKey)) {
            const BYTE* pItem = FindItem(CmnDevCap_BindingEdgeTable(), sizeof(CMNDCOPTION), szKey);
            if (pItem != NULL) {
                p->nBinding = static_cast<BYTE>(ItemId(pItem));
            }
        }
    }
    // Compares the millimetre shifts stored by StepMarginsAndShifts, whichever branch was taken
    // above. Run before that step, it would compare the old values.
    SHORT nUp = p->nBindingUp, nDown = p->nBindingDown;
    p->bBindingSame = nUp == nDown ? 1 : 0;
}

void StepFonts(PXPDFILE pFile, POEMDEV p) {
    INT n = 0;
    // Set before the lookup, so 1 is the result when the section is missing, not ordered or has an
    // unknown default.
    p->nFontDownLoad = 1;
    if (IsOrderedSection(pFile, "FontDownload") &&
        DefaultFromMap(pFile, "FontDownload", kFontDownloadKeys, &n)) {
        p->nFontDownLoad = static_cast<BYTE>(n);
    }
    p->nTTFont = 1;
    CHAR szKey[XPD_TEXT_BUFFER];
    // The sense is reversed: FontSubstituteON stores 0, while every other outcome keeps the 1 set
    // above.
    if (IsOrderedSection(pFile, "FontSubstitute") && DefaultKey(pFile, "FontSubstitute", szKey)) {
        if (XpdKeyEquals(szKey, "FontSubstituteON")) {
            p->nTTFont = 0;
        }
    }
}

} // namespace

// Finds a section and reads its list header. TRUE does not promise entries: without an offset
// array the count is 0, yet the default offset in the header can still be used, as StepOutputPaper
// does. The result is cleared first, so after a failure dwSection and dwCount are 0.
BOOL OpenList(PXPDFILE pFile, LPCSTR pszSection, SectionList* pList) {
    *pList = SectionList{};
    if (pFile == NULL) {
        return FALSE;
    }
    DWORD dwSection = XpdFindSection(pFile, pszSection);
    // The second test keeps the addition below from wrapping around to a small, wrong offset.
    if (dwSection == 0 || dwSection > 0xFFFFFFFFu - XPD_LIST_OFFSET ||
        !XpdReadListHeader(pFile, dwSection + XPD_LIST_OFFSET, &pList->list)) {
        return FALSE;
    }
    pList->dwSection = dwSection;
    // The count comes from the file, so it is limited with XpdClampCount, given the size of one
    // offset, before loops rely on it.
    pList->dwCount =
        pList->list.dwOffsetArray != 0 ? XpdClampCount(pFile, pList->list.dwCount, sizeof(DWORD)) : 0;
    return TRUE;
}

// ---- Pattern keys: "<prefix><n>" with n from 1 to 8
// ---------------------------------------------------------
BOOL FindPatternNumber(LPCSTR pszKey, LPCSTR pszPrefix, INT* pnValue) {
    size_t cchPrefix = strlen(pszPrefix);
    // The number is a single digit, so the key must be exactly one character longer than the
    // prefix. This rejects "CPE_CP_Pattern12" at once, while "CPE_CP_Pattern3" goes on and gives
    // 3.
    if (strlen(pszKey) != cchPrefix + 1) {
        return FALSE;
    }
    // The prefix and its digit must fit these 40 characters, because wsprintfA is not told the
    // size of the buffer.
    CHAR szExpected[40];
    for (INT i = 1; i <= 8; ++i) {
        wsprintfA(szExpected, "%s%d", pszPrefix, i);
        if (XpdKeyEquals(szExpected, pszKey)) {
            *pnValue = i;
            return TRUE;
        }
    }
    return FALSE;
}

// ---- Public readers ---------------------------------------------------------------------------------------
BOOL GetPaperSizeByName(PXPDFILE pFile, LPCSTR pszKey, SHORT* pnPaperId, PXPDPAPERRECORD pRecord) {
    SectionList s;
    if (!OpenList(pFile, "PaperSize", &s)) {
        return FALSE;
    }
    DWORD dwFound = 0;
    // A null or empty key skips the search and goes straight to the default paper.
    if (pszKey != NULL && pszKey[0] != 0) {
        for (DWORD i = 0; i < s.dwCount && dwFound == 0; ++i) {
            DWORD dwEntry = EntryAt(pFile, s, i);
            CHAR szKey[XPD_TEXT_BUFFER];
            if (EntryKey(pFile, dwEntry, szKey) && XpdKeyEquals(szKey, pszKey)) {
                dwFound = dwEntry;
            }
        }
    }
    // Also reached when the wanted paper is not in this printer's list, so TRUE does not mean that
    // pszKey was found.
    if (dwFound == 0) {
        dwFound = s.list.dwDefault;
    }
    XPDPAPERRECORD record;
    memset(&record, 0, sizeof(record));
    if (dwFound == 0 || !XpdReadPaperRecord(pFile, dwFound, &record)) {
        return FALSE;
    }
    if (pnPaperId != NULL) {
        *pnPaperId = static_cast<SHORT>(record.dwId & 0xFFFF);
    }
    if (pRecord != NULL) {
        memcpy(pRecord, &record, sizeof(record));
    }
    return TRUE;
}

BOOL GetSpecialTrayDefault(PXPDFILE pFile, LPCSTR pszSection, SHORT* pnTrayId) {
    CHAR szKey[XPD_TEXT_BUFFER];
    if (pszSection == NULL || pnTrayId == NULL || !DefaultKey(pFile, pszSection, szKey)) {
        return FALSE;
    }
    LONGLONG nTray = 0;
    // The id depends on the section as well as the key, so both are passed on. It arrives as a
    // 64-bit number and is narrowed to the SHORT used by the tray fields.
    if (!CmnDevCap_GetSpecialTrayId(pszSection, szKey, &nTray)) {
        return FALSE;
    }
    *pnTrayId = static_cast<SHORT>(nTray);
    return TRUE;
}

// Uses the SHORT reader without asking for text and keeps the low byte of the id, so it suits
// options whose ids lie below 256.
BOOL GetOptionDefaultByte(PXPDFILE pFile, LPCSTR pszSection, LPCVOID pItems, DWORD cbItem, BYTE* pbValue) {
    SHORT nValue = 0;
    if (pbValue == NULL || !GetOptionDefaultShort(pFile, pszSection, pItems, cbItem, &nValue, NULL)) {
        return FALSE;
    }
    *pbValue = static_cast<BYTE>(nValue);
    return TRUE;
}

// Finds the section's default key in a table of the capability record and returns the id of that
// item. If pszText is given, it must have room for 41 characters; it is written only when the item
// is found.
BOOL GetOptionDefaultShort(PXPDFILE pFile, LPCSTR pszSection, LPCVOID pItems, DWORD cbItem, SHORT* pnValue,
                           LPWSTR pszText) {
    CHAR szKey[XPD_TEXT_BUFFER];
    if (pszSection == NULL || pnValue == NULL || !DefaultKey(pFile, pszSection, szKey)) {
        return FALSE;
    }
    const BYTE* pItem = FindItem(pItems, cbItem, szKey);
    if (pItem == NULL) {
        return FALSE;
    }
    *pnValue = static_cast<SHORT>(ItemId(pItem));
    if (pszText != NULL) {
        memset(pszText, 0, 41 * sizeof(WCHAR));
        // The text fills the rest of the item after its 48-byte header, so an item of 128 bytes
        // has room for (128 - 48) / 2 = 40 characters.
        DWORD cchField = (cbItem - 48) / sizeof(WCHAR);
        // Stops at a zero, at the end of the item or after 40 characters. The 41st stays zero from
        // the memset, so the text is always terminated.
        for (DWORD i = 0; i < 40 && i < cchField; ++i) {
            WCHAR c;
            memcpy(&c, pItem + 48 + i * sizeof(WCHAR), sizeof(c));
            if (c == 0) {
                break;
            }
            pszText[i] = c;
        }
    }
    return TRUE;
}

// The section name decides which fields receive the id. For a name other than the two tested here
// nothing is stored, though a matching item still gives TRUE. A missing default or an unknown key
// returns FALSE with pOemDev unchanged.
BOOL SetLocationDefault(PXPDFILE pFile, LPCSTR pszSection, const CMNDCLONGOPTION* pTable, POEMDEV pOemDev) {
    CHAR szKey[XPD_TEXT_BUFFER];
    if (pszSection == NULL || pOemDev == NULL || !DefaultKey(pFile, pszSection, szKey)) {
        return FALSE;
    }
    const BYTE* pItem = FindItem(pTable, sizeof(CMNDCLONGOPTION), szKey);
    if (pItem == NULL) {
        return FALSE;
    }
    LONG nId = ItemId(pItem);
    if (XpdKeyEquals(pszSection, "OvlForm_Location")) {
        pOemDev->dwOvlSrcType = nId;
    } else if (XpdKeyEquals(pszSection, "Prof_Location")) {
        pOemDev->CharRGBSc.dwSrcType = nId;
        pOemDev->ImageRGBSc.dwSrcType = nId;
        pOemDev->GraphRGBSc.dwSrcType = nId;
        pOemDev->SimProfile.dwSrcType = nId;
        pOemDev->DestProfile.dwSrcType = nId;
    }
    return TRUE;
}

void SetDefaultOutputMethodOf(PXPDFILE pFile, const CMNDCDATA* pCmnDc, POEMDEV pOemDev) {
    INT n = 0;
    // Three things must agree: the capability flag, the presence of the option table and a default
    // above 0. Otherwise the output method stays as it was.
    if (pCmnDc != NULL && pCmnDc->Feature.fgJobRetention == 1 && pCmnDc->pJobRetention != NULL &&
        DefaultId(pFile, "JobRetention", &n) && n > 0) {
        pOemDev->nOutputMethod = static_cast<BYTE>(n);
    }
}

// Applies the same rule directly to the shared built-in default, for use apart from a full build.
void SetDefaultOutputMethod(PXPDFILE pFile, const CMNDCDATA* pCmnDc) {
    SetDefaultOutputMethodOf(pFile, pCmnDc, GetBuiltinDefaultOEMDev());
}

void SetCoverDefaults(const CMNDCDATA* pCmnDc, POEMDEV pOemDev) {
    if (pCmnDc == NULL || pOemDev == NULL) {
        return;
    }
    // Both modes are overwritten on every call: 1 if the device can print on that cover, 4 if not.
    pOemDev->nFrontCoverMode = pCmnDc->Feature.fgFCoverPrint != 0 ? 1 : 4;
    pOemDev->nBackCoverMode = pCmnDc->Feature.fgBCoverPrint != 0 ? 1 : 4;
}

void SetPaperArrangementDefault(PXPDFILE pFile, const CMNDCDATA* pCmnDc, POEMDEV pOemDev) {
    INT n = 0;
    // A default of 0 is treated like a missing one and does not overwrite the present arrangement.
    if (pCmnDc != NULL && pOemDev != NULL && pCmnDc->Feature.fgPaperArrangement == 1 &&
        pCmnDc->pPaperArrangement != NULL && DefaultId(pFile, "PaperArrangement", &n) && n != 0) {
        pOemDev->bPaperArrangement = static_cast<BYTE>(n);
    }
}

// Returns the module's own table, not a copy, so its content changes with the next load or reset.
// The count may be left out by passing NULL.
const WCHAR (*GetWatermarkFontList(DWORD* pdwCount))[WATERMARK_FONT_CHARS] {
    if (pdwCount != NULL) {
        *pdwCount = g_dwWatermarkFonts;
    }
    return g_WatermarkFonts;
}

void ResetWatermarkFontList(void) {
    memset(g_WatermarkFonts, 0, sizeof(g_WatermarkFonts));
    g_dwWatermarkFonts = 0;
}

// ---- The build --------------------------------------------------------------------------------------------
void BuildDefaultOEMDevInto(POEMDEV p, PXPDFILE pFile, PCMNDCDATA pCmnDc, LPCSTR pszLocalePaperKey,
                            HMODULE hModule, LPCWSTR pszFontLibrary) {
    StepPaper(pFile, p, pszLocalePaperKey);                        // 1
    StepOutputPaper(pFile, p);                                     // 2
    StepMediaAndTray(pFile, p);                                    // 3
    StepCopies(pFile, p);                                          // 4
    SetDefaultOutputMethodOf(pFile, pCmnDc, p);                    // 5
    SetUserSizes(p, pCmnDc);                                       // 6
    StepJobOptions(pFile, p);                                      // 7
    StepMarginsAndShifts(pFile, p);                                // 8
    StepSpecialTrays(pFile, pCmnDc, p);                            // 9
    StepWatermark(pFile, pCmnDc, p);                               // 10
    StepStamps(pFile, pCmnDc, p);                                  // 11
    StepColor(pFile, pCmnDc, p);                                   // 12
    StepResolution(pFile, p);                                      // 13
    StepProfiles(pFile, pCmnDc, p);                                // 14
    StepQuality(pFile, pCmnDc, p);                                 // 15
    StepCopyProtect(pFile, pCmnDc, p);                             // 16
    StepDensityAndSwitches(pFile, p);                              // 17
    ResetSubFontTable(p, pCmnDc);                                  // 18
    SetExcelJobCtrlDefault(pFile, pCmnDc);                         // 19
    StepOtherSwitches(pFile, p);                                   // 20
    StepBindingEdge(pFile, pCmnDc, p);                             // 21
    StepFonts(pFile, p);                                           // 22
    // Copies the metric custom size, which SetUserSizes took from the document paper, so the
    // server paper starts out as that same size.
    p->sizServerPaper = p->sizInUserDefPaperMM;                    // 23
    LoadDeviceFontSubstitution(hModule, pFile, pszFontLibrary, p); // 24
    FillTrayPaperDefaults(pCmnDc, p);
    SetCoverDefaults(pCmnDc, p);
    SetPaperArrangementDefault(pFile, pCmnDc, p);
    // Both the flag and dialog type 3 are required; on other devices the two match fields are not
    // touched.
    if (pCmnDc->Feature.fgDlg_ColorAdjust != 0 && pCmnDc->Feature.nDlg_ColorAdjust == 3) { // 25
        p->ColorAdjustMFP.nMatchSettings = 1;
        p->ColorAdjustMFP.nMatchType = 0;
    }
    // Besides setting the font name in p, this refills the module-wide font list, even when p is
    // not the shared built-in default.
    LoadWatermarkFonts(pFile, p); // 26
}

void BuildDefaultOEMDev(PXPDFILE pFile, PCMNDCDATA pCmnDc, LPCSTR pszLocalePaperKey, HMODULE hModule,
                        LPCWSTR pszFontLibrary) {
    // Either pointer being null leaves the built-in default exactly as it was, and this is the
    // check that BuildDefaultOEMDevInto itself does not make.
    if (pFile == NULL || pCmnDc == NULL) {
        return;
    }
    BuildDefaultOEMDevInto(GetBuiltinDefaultOEMDev(), pFile, pCmnDc, pszLocalePaperKey, hModule,
                           pszFontLibrary);
}
