// The built-in default document settings: the compile-time record, the locale paper, the printer's default
// record for a sheet and the mono defaults.
#include <drvdefaults.h>

#include <string.h>

#include <winspool.h>

#include "settings_internal.hpp"

namespace {

// The substitution rows every record starts from: five Latin faces, then four Japanese faces (names in code
// page 932).
struct SubFontRow {
    // Both names are byte strings copied unchanged into ANSI fields, so no code page conversion
    // takes place on the way into the record.
    LPCSTR pszTrueType;
    BYTE byIndex;
    LPCSTR pszDevice;
};

constexpr SubFontRow kLatinFontRows[] = {
    {"Arial", 5, "Arial"},    {"Courier New", 11, "Courier"}, {"Times New Roman", 23, "Times New Roman"},
    {"Symbol", 20, "Symbol"}, {"Wingdings", 26, "Wingdings"},
};

// Each name is written in hex escapes, so its bytes do not depend on the encoding in which this
// source is saved.
constexpr SubFontRow kJapaneseFontRows[] = {
    {"\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e", 29, "HGGothic-Bold"},
    {"\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e", 30, "HGPGothic-Bold"},
    {"\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9", 31, "HGMincho-Light"},
    {"\x82\x6c\x82\x72\x20\x82\x6f\x96\xbe\x92\xa9", 32, "HGPMincho-Light"},
};

// Copies at most cbDst - 1 bytes and leaves the rest of the field zero. A five-byte field given
// "Courier" holds "Cour" and a zero. cbDst must be at least 1, or the subtraction wraps. The zero
// tail matters for font names, because SetSubFontKeys sums the whole field.
void CopyAnsi(CHAR* pDst, size_t cbDst, LPCSTR pszSrc) {
    memset(pDst, 0, cbDst);
    memcpy(pDst, pszSrc, strnlen(pszSrc, cbDst - 1));
}

// SubFontEntryNum is both the row count and the next free slot, so it must be correct before the
// first call. A row that finds the table full is dropped silently.
void AddSubFontRow(POEMDEV p, const SubFontRow& row) {
    WORD n = p->SubFontEntryNum;
    if (n >= OEMDEV_SUBFONT_ROWS) {
        return;
    }
    CopyAnsi(p->SubTTFontName[n], sizeof(p->SubTTFontName[n]), row.pszTrueType);
    CopyAnsi(p->SubPrnFontName[n], sizeof(p->SubPrnFontName[n]), row.pszDevice);
    p->bySubPrnFontIndex[n] = row.byIndex;
    p->SubFontEntryNum = static_cast<WORD>(n + 1);
}

// Clearing first leaves the key empty and the remaining members zero, so only the three paper
// attributes differ from zero.
void SetPtInfoDefaults(PTINFO* pInfo) {
    memset(pInfo, 0, sizeof(*pInfo));
    pInfo->nPaperType2 = 256;
    pInfo->nPaperWeight = 257;
    pInfo->nPaperColor = 257;
}

void SetProfileName(PROFILEREF* pRef, LPCWSTR pszName) {
    memset(pRef->szProfileName, 0, sizeof(pRef->szProfileName));
    // lstrcpynW counts characters, not bytes, and its limit includes the terminator, so a longer
    // name is cut and still ends in zero.
    lstrcpynW(pRef->szProfileName, pszName, static_cast<INT>(sizeof(pRef->szProfileName) / sizeof(WCHAR)));
}

// Builds the record by value and never reads the shared block, so each call gives the same content
// whatever the locale step has changed. A member not assigned below stays zero through the initial
// clearing.
OEMDEV MakeCompiledOEMDev() {
    OEMDEV d;
    memset(&d, 0, sizeof(d));
    // Header.
    d.dwSize = OEMDEV_SIZE;
    // The signature is exactly four bytes with no terminator, so it must not be read as a C
    // string.
    memcpy(d.dwSignature, OEMDEV_SIGNATURE, 4);
    d.dwVersion = OEMDEV_VERSION;
    d.dwPrivSize = OEMDEV_SIZE;
    CopyAnsi(d.szModelName, sizeof(d.szModelName), OEMDEV_MODEL_NAME);
    CopyAnsi(d.szPdlName, sizeof(d.szPdlName), OEMDEV_PDL_NAME);

    // Paper, scaling and trays: A4 portrait on the automatic tray.
    d.nOrientation = 1;
    d.nPaperSize = 9;
    // Metric sizes are in tenths of a millimetre: 2100 by 2970 is 210 by 297 mm.
    d.sizPaper = {2100, 2970};
    d.rcMargin = {43, 43, 43, 43};
    d.sizInUserDefPaperMM = {2100, 2970};
    // Inch sizes are in hundredths: 210 mm / 25.4 is 8.27 inches, hence 827, and 297 mm gives
    // 1169. Change them together with the metric pair.
    d.sizInUserDefPaperIN.cx = 827;
    d.sizInUserDefPaperIN.cy = 1169;
    d.nOutPaperSize = 357;
    d.sizOutPaper = {2100, 2970};
    d.sizOutUserDefPaperMM = {2100, 2970};
    d.sizOutUserDefPaperIN.cx = 827;
    d.sizOutUserDefPaperIN.cy = 1169;
    d.bScaleAuto = 1;
    d.nScale = 100;
    d.nDefaultSource = 7;
    d.nMediaType = 257;
    PTINFO info;
    SetPtInfoDefaults(&info);
    d.PTInfoAuto = info;
    // Each tray starts with the same paper attributes as the automatic entry.
    for (DWORD i = 0; i < OEMDEV_TRAY_COUNT; ++i) {
        d.PTInfoEach[i] = info;
    }

    // Copies, output method and job identity.
    d.nCopies = 1;
    d.bHidePassword = 1;
    d.nServerSetting = 1;

    // Page layout, duplex and binding.
    d.nNup = 1;
    d.bPageBorder = 1;
    d.nDuplex = 1;
    d.nBookletOrder = 1;
    d.bPrintOrder = 1;
    d.byNupPages = 1;
    d.byNupOrder = 1;
    d.byPosterPages = 1;
    d.byBookletOrder = 1;
    d.wBookletMargin = 1;
    d.bBindingSame = 1;

    // Finishing, covers and inserted sheets.
    d.nStapleMode = 1;
    d.nPunchNum = 1;
    d.nOutBin = 257;
    d.nFoldingMode = 3;
    d.nPageLoopNum = 1;
    d.byReserved2510[0] = 1;
    d.nCoverMode = 1;
    d.nCoverTray = 1;
    d.nSpinWidth_mm = 100;
    d.nTABWidth_mm = 125;
    d.nFrontCoverMode = 1;
    d.nFrontCoverTray = 32767;
    d.nBackCoverMode = 1;
    d.nBackCoverTray = 32767;
    d.nOHPMode = 1;
    d.nOHPTray = 257;
    d.CoverPrinter.nSeparatorMode = 1;
    d.CoverPrinter.nSeparatorTray = 32767;

    // Watermark.
    d.WmkInfo.nStyle = 1;
    d.WmkInfo.wSize = 72;
    d.WmkInfo.crColor = 255;
    d.WmkInfo.wFrame = 1;
    d.WmkInfo.bBkGrnd = 1;

    // Header, footer, numbering, copy protection and stamps.
    d.nNumberingDensity = 1;
    d.nNumberingStartNum = 1;
    d.nDateStampMode = 1;
    d.nPageStampStartPage = 1;
    d.nPageStampStartNum = 1;
    d.nHFE_DevSetting = 1;
    d.bHFE_PrintHeader = 1;
    d.bHFE_PrintFooter = 1;
    d.dwHFE_StartNumber = 1;
    d.bHFE_Digit = 1;
    d.nHFE_TextColor = 1;
    d.nHFE_HeaderPos = 2;
    d.nHFE_FooterPos = 2;
    d.nCSE_CopyProtectOp = 1;
    d.bStamp = 1;
    d.nFixedStamp = 1;
    d.nRecordStamp = 1;
    d.nPatternSize = 1;
    d.nAngle = 1;
    d.bCompositeMethod = 1;
    d.nBackPattern = 1;
    d.nCPE_CP_Color = 1;
    d.nCPE_SS_Color = 1;
    d.DateTimePageNo.nDT_PagetoPrint = 1;
    d.DateTimePageNo.nDT_Color = 1;
    d.DateTimePageNo.nDT_Position = 1;
    d.DateTimePageNo.byReserved7[0] = 1;
    d.DateTimePageNo.byReserved7[1] = 1;
    d.DateTimePageNo.nPN_StartPage = 1;
    d.DateTimePageNo.nPN_StartNum = 1;
    d.DateTimePageNo.nPN_ChapterNum = 1;
    d.DateTimePageNo.bPN_PrintCoverCK = 1;
    d.DateTimePageNo.nPN_PrintCover = 1;
    d.DateTimePageNo.nPN_PrintNumColor = 1;
    d.DateTimePageNo.nPN_PrintNumPos = 1;
    constexpr BYTE kReserved3176[13] = {1, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1};
    // The source array sets the length of the copy, so adding bytes to it also widens the write
    // into the record.
    memcpy(d.DateTimePageNo.byReserved30, kReserved3176, sizeof(kReserved3176));
    d.DateTimePageNo.nNM_StartNumPRN = 1;
    d.DateTimePageNo.nNM_DensityPRN = 1;
    d.DateTimePageNo.nNM_TextSizePRN = 1;
    d.CP_DateTime.wTimeFormat = 1;
    d.DPE_DateTime.wTimeFormat = 1;
    d.dwStartNumber = 1;
    d.bDigit = 1;

    // Overlay forms and device overlays.
    d.nFormListPos = -1;
    d.nOverlay = 2;
    d.DevOvlInfo.bDevOvlSurfacePrint = 1;
    d.DevOvlInfo.DevOvlSurface.nDevOvlNo = 1;
    d.DevOvlInfo.DevOvlSurface.nDevOvlDensity = 100;
    d.DevOvlInfo.bDevOvlBackPrint = 1;
    d.DevOvlInfo.DevOvlBack.nDevOvlNo = 1;
    d.DevOvlInfo.DevOvlBack.nDevOvlDensity = 100;
    d.DevOvlInfo.bDevOvlSameSurface = 1;
    d.nFormListPos2p = -1;
    constexpr BYTE kReserved3459[14] = {0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1};
    memcpy(d.byReserved3459, kReserved3459, sizeof(kReserved3459));

    // Colour, quality and profiles.
    d.ColorAdjustMFP.EachEtc.nMatchBalance = 1;
    d.ColorAdjustMFP.EachEtc.nScreenSmooth = 1;
    d.ColorICM.nMethod = 1;
    d.ColorICM.nIntent = 2;
    d.nResoH = 600;
    d.nResoV = 600;
    d.nResoHV = 848;
    d.nBitsPixel = 24;
    d.nColorPattern = 1;
    d.nCompressMode = 4;
    d.nSmoothing = 1;
    d.nThinning = 1;
    d.ColorImage.nColorChg = 1;
    d.ColorImage.nScreen = 1;
    d.ColorChar.nMkBlack = 1;
    d.ColorGraphics.nColorChg = 1;
    d.ColorGraphics.nScreen = 2;
    d.nColorGraphics = 1;
    d.nCommonRGBColor = 1;
    d.nImageRGBColor = 1;
    d.nCharRGBColor = 1;
    d.nGraphicsRGBColor = 1;
    SetProfileName(&d.CharRGBSc, TEXT("sRGB"));
    SetProfileName(&d.ImageRGBSc, TEXT("sRGB"));
    SetProfileName(&d.GraphRGBSc, TEXT("sRGB"));
    d.nJpegCompressRatio = 95;
    d.nJpegSamplingRate = 2;

    // Fonts: the nine built-in substitution rows.
    d.nFontDownLoad = 1;
    // The cleared count makes these rows 0 to 4, and the Japanese faces follow as rows 5 to 8.
    for (const SubFontRow& row : kLatinFontRows) {
        AddSubFontRow(&d, row);
    }
    for (const SubFontRow& row : kJapaneseFontRows) {
        AddSubFontRow(&d, row);
    }
    // Runs after the rows are in place, since the keys are computed from the stored names and the
    // row count.
    SetSubFontKeys(&d);

    // Other page, authentication and run-time stamps.
    d.bPPTRmvWhiteBkg = 1;
    d.bRectOutMode = 1;
    d.b2ColorGradation = 1;
    d.nChkBlankRatio = 75;
    d.byReserved6868[1] = 5;
    d.sizServerPaper = {2100, 2970};
    d.byFontCacheMax = 128;
    return d;
}

// The one shared, changeable default record. The font tables it is built from are constexpr, so
// they are ready before this initialiser runs.
OEMDEV g_DefaultOEMDev = MakeCompiledOEMDev();
// Holds the result of the last SetDefaultPaperByLocale call, and -1 before the first call or after
// a reset.
INT g_nLocalePaperId = -1;

} // namespace

// ---- The built-in block
// ------------------------------------------------------------------------------------
POEMDEV GetBuiltinDefaultOEMDev(void) {
    // Hands out the live block, not a copy: a caller's change shows up in later fallback defaults
    // until the block is reset.
    return &g_DefaultOEMDev;
}

void ResetBuiltinDefaultOEMDev(void) {
    // Assigning in place keeps pointers from GetBuiltinDefaultOEMDev valid, though the values
    // behind them change.
    g_DefaultOEMDev = MakeCompiledOEMDev();
    g_nLocalePaperId = -1;
    ResetWatermarkFontList();
}

// Unlike GetBuiltinDefaultOEMDev, this gives the values before any locale paper. The buffer must
// hold a full OEMDEV.
BOOL MakeCompiledDefaultOEMDev(POEMDEV pOemDev) {
    if (pOemDev == NULL) {
        return FALSE;
    }
    OEMDEV d = MakeCompiledOEMDev();
    memcpy(pOemDev, &d, sizeof(OEMDEV));
    return TRUE;
}

// A row's key is the plain sum of its name bytes: "Arial" gives 65 + 114 + 105 + 97 + 108 = 489.
// Call it again after any change to the names or the row count.
void SetSubFontKeys(POEMDEV pOemDev) {
    if (pOemDev == NULL) {
        return;
    }
    DWORD nRows = pOemDev->SubFontEntryNum;
    if (nRows > OEMDEV_SUBFONT_ROWS) {
        nRows = OEMDEV_SUBFONT_ROWS;
    }
    // Goes through the whole table, not just the used rows, so that unused rows get key 0 instead
    // of keeping an old one.
    for (DWORD i = 0; i < OEMDEV_SUBFONT_ROWS; ++i) {
        LONG nSum = 0;
        if (i < nRows) {
            // Bytes must be read unsigned: 0x82 has to add 130, where a signed CHAR would add
            // -126.
            const BYTE* pName = reinterpret_cast<const BYTE*>(pOemDev->SubTTFontName[i]);
            for (DWORD b = 0; b < sizeof(pOemDev->SubTTFontName[i]); ++b) {
                nSum += pName[b];
            }
        }
        pOemDev->SubTTFontNameNumber[i] = nSum;
    }
}

// Step 18 of the build: the compile-time font table, five rows on the models whose colour setting dialog is
// of type 2 or 7, else nine.
void ResetSubFontTable(POEMDEV pOemDev, const CMNDCDATA* pCmnDc) {
    // Without this clearing, a five-row table built over a nine-row one would keep the old names
    // in rows 5 to 8.
    memset(pOemDev->SubTTFontName, 0, sizeof(pOemDev->SubTTFontName));
    memset(pOemDev->bySubPrnFontIndex, 0, sizeof(pOemDev->bySubPrnFontIndex));
    memset(pOemDev->SubPrnFontName, 0, sizeof(pOemDev->SubPrnFontName));
    // AddSubFontRow appends at this count, so it must be zero before the first row.
    pOemDev->SubFontEntryNum = 0;
    for (const SubFontRow& row : kLatinFontRows) {
        AddSubFontRow(pOemDev, row);
    }
    // With no model data the dialog type counts as 0, which selects the nine-row table.
    INT nDialog = pCmnDc != NULL ? pCmnDc->Feature.nDlg_ColorSetting : 0;
    if (nDialog != 2 && nDialog != 7) {
        for (const SubFontRow& row : kJapaneseFontRows) {
            AddSubFontRow(pOemDev, row);
        }
    }
    SetSubFontKeys(pOemDev);
}

// ---- Locale paper -----------------------------------------------------------------------------------------
INT SetDefaultPaperByLocale(const CMNDCDATA* pCmnDc, BYTE* pbUnit, PXPDFILE pFile) {
    // Works directly on the shared block, so the locale paper stays in effect for later users of
    // the built-in defaults.
    INT nPaperId = ApplyLocalePaper(pCmnDc, pFile, &g_DefaultOEMDev, pbUnit);
    g_nLocalePaperId = nPaperId;
    return nPaperId;
}

INT GetLocaleDefaultPaperId(void) {
    return g_nLocalePaperId;
}

// ---- The printer's default record -------------------------------------------------------------------------
POEMDEV LoadDefaultOEMDev(const CMNDCDATA* pCmnDc, POEMDEV pDefaultBuffer, HANDLE hPrinter, PXPDFILE pFile) {
    if (pDefaultBuffer == NULL) {
        return NULL;
    }
    // A stored record is returned as read: neither the locale paper nor the mono values are
    // applied to it.
    if (ReadDefaultOEMDev(hPrinter, pDefaultBuffer)) {
        return pDefaultBuffer;
    }
    // Must precede the copy, which would otherwise miss the locale paper.
    SetDefaultPaperByLocale(pCmnDc, NULL, pFile);
    memcpy(pDefaultBuffer, &g_DefaultOEMDev, sizeof(OEMDEV));
    // Applied to the copy, so one mono printer does not alter the shared defaults for others.
    SetMonoDefaults(pDefaultBuffer, hPrinter, NULL);
    return pDefaultBuffer;
}

// Looks for the description file in the module's own folder. If the path or the file can't be had,
// pFile stays NULL and loading goes on without it.
POEMDEV GetDefaultOEMDev(HMODULE hModule, const CMNDCDATA* pCmnDc, POEMDEV pDefaultBuffer, HANDLE hPrinter) {
    if (pDefaultBuffer == NULL) {
        return NULL;
    }
    PXPDFILE pFile = NULL;
    WCHAR szPath[MAX_PATH] = {};
    DWORD cch = GetModuleFileNameW(hModule, szPath, MAX_PATH);
    // GetModuleFileNameW returns 0 on failure and the buffer size when the path was cut, so both
    // cases are skipped.
    if (cch > 0 && cch < MAX_PATH) {
        // Replace the file name after the last separator.
        LPWSTR pName = szPath;
        for (LPWSTR p = szPath; *p != 0; ++p) {
            if (*p == L'\\' || *p == L'/' || *p == L':') {
                pName = p + 1;
            }
        }
        size_t cchDir = static_cast<size_t>(pName - szPath);
        size_t cchFile = lstrlenW(DESCRIPTION_FILE_NAME);
        // The strict comparison leaves room for the terminator, which the copy below includes.
        if (cchDir + cchFile < MAX_PATH) {
            memcpy(pName, DESCRIPTION_FILE_NAME, (cchFile + 1) * sizeof(WCHAR));
            pFile = XpdOpenFile(szPath);
        }
    }
    // The file has to stay open through this call, which passes it on to the locale paper step.
    POEMDEV pResult = LoadDefaultOEMDev(pCmnDc, pDefaultBuffer, hPrinter, pFile);
    if (pFile != NULL) {
        XpdCloseFile(pFile);
    }
    return pResult;
}

// ---- Mono drivers -----------------------------------------------------------------------------------------
namespace {

BOOL DriverNameEndsWithMono(HANDLE hPrinter) {
    DWORD cbNeeded = 0;
    // The first call only asks for the buffer size and is expected to fail. If no size comes back,
    // the check below treats the driver as not mono.
    GetPrinterDriverW(hPrinter, NULL, 1, NULL, 0, &cbNeeded);
    if (cbNeeded < sizeof(DRIVER_INFO_1W)) {
        return FALSE;
    }
    HANDLE hHeap = GetProcessHeap();
    LPBYTE pBuffer = static_cast<LPBYTE>(HeapAlloc(hHeap, HEAP_ZERO_MEMORY, cbNeeded));
    if (pBuffer == NULL) {
        return FALSE;
    }
    BOOL bMono = FALSE;
    if (GetPrinterDriverW(hPrinter, NULL, 1, pBuffer, cbNeeded, &cbNeeded)) {
        // pName points into pBuffer, so the comparison has to finish before the buffer is freed.
        LPCWSTR pszName = reinterpret_cast<DRIVER_INFO_1W*>(pBuffer)->pName;
        if (pszName != NULL) {
            INT cch = lstrlenW(pszName);
            // The length test keeps the pointer from going before the start of a short name. Case
            // counts: "Mono" matches, "MONO" does not.
            bMono = cch >= 4 && memcmp(pszName + cch - 4, TEXT("Mono"), 4 * sizeof(WCHAR)) == 0;
        }
    }
    HeapFree(hHeap, 0, pBuffer);
    return bMono;
}

} // namespace

// A given handle takes precedence and stays open for its owner. The name is used only without one,
// and a printer that can't be opened counts as not mono.
INT IsMonoDriver(HANDLE hPrinter, LPCWSTR pszPrinterName) {
    if (hPrinter != NULL) {
        return DriverNameEndsWithMono(hPrinter) ? 1 : 0;
    }
    if (pszPrinterName == NULL) {
        return 0;
    }
    HANDLE hOpened = NULL;
    if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinterName), &hOpened, NULL) || hOpened == NULL) {
        return 0;
    }
    BOOL bMono = DriverNameEndsWithMono(hOpened);
    ClosePrinter(hOpened);
    return bMono ? 1 : 0;
}

// Does nothing unless the driver is found to be mono, which includes the case where neither handle
// nor name is given.
void SetMonoDefaults(POEMDEV pOemDev, HANDLE hPrinter, LPCWSTR pszPrinterName) {
    if (pOemDev == NULL || IsMonoDriver(hPrinter, pszPrinterName) != 1) {
        return;
    }
    // On a freshly compiled record only this value and the two overlay colours change. The other
    // assignments matter for records whose colours were set differently.
    pOemDev->nColorMode = 1;
    pOemDev->nCPE_CP_Color = 1;
    pOemDev->nCPE_SS_Color = 1;
    pOemDev->DateTimePageNo.nDT_Color = 1;
    pOemDev->DateTimePageNo.nPN_PrintNumColor = 1;
    pOemDev->nHFE_TextColor = 1;
    pOemDev->DevOvlInfo.DevOvlSurface.nDevOvlColor = 2;
    pOemDev->DevOvlInfo.DevOvlBack.nDevOvlColor = 2;
}
