// The device block of a render context, its built-in colour data, and the GDIINFO and DEVINFO it reports.
#include <cstring>

#include <winspool.h>

#include <udcprinter.h>

#include "render/escape.h"
#include "render/description.h"
#include "render/framing.h"

namespace {

// Builds a render context, reports it to GDI and takes it down again. RdEnablePdev loads the
// shared description, allocates the context and fills it in steps that each read what the one
// before wrote: merged job settings, setting block, device block, then the enable event.
// RdReportPdev turns the finished device block into the GDIINFO and DEVINFO that GDI reads, and on
// the way leaves the page extent for the writer. RdDisablePdev releases what the context holds,
// the description last, and also serves as the cleanup for an enable that failed halfway.
const WCHAR kFontModule[] = TEXT("WDRX7T_F.DLL");

VOID MakeFont(LOGFONTW* plf, LONG lResoH, BYTE bCharSet, BYTE bPitchFamily, LPCWSTR pszFace) {
    memset(plf, 0, sizeof(*plf));
    // The negative sign asks for a character height instead of a cell height. Adding 71 rounds up:
    // 600 dpi gives 100 dots exactly, 200 dpi gives 34 for 33.3.
    plf->lfHeight = -((lResoH * 12 + 71) / 72); // 12 points, rounded up
    plf->lfWeight = FW_NORMAL;
    plf->lfCharSet = bCharSet;
    plf->lfOutPrecision = OUT_STRING_PRECIS;
    plf->lfClipPrecision = CLIP_CHARACTER_PRECIS;
    plf->lfQuality = DEFAULT_QUALITY;
    plf->lfPitchAndFamily = bPitchFamily;
    lstrcpynW(plf->lfFaceName, pszFace, LF_FACESIZE);
}

// WDRX7T_F.DLL from the folder of the printer's driver file, loaded as a font module.
HANDLE LoadFontModule(HANDLE hPrinter) {
    DWORD cbNeeded = 0;
    // This first call is only meant to deliver the needed size, so its failure is expected and the
    // result is judged by cbNeeded.
    GetPrinterDriverW(hPrinter, nullptr, 2, nullptr, 0, &cbNeeded);
    if (cbNeeded < sizeof(DRIVER_INFO_2W)) {
        return nullptr;
    }
    BYTE* pInfo = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cbNeeded));
    if (pInfo == nullptr) {
        return nullptr;
    }
    HANDLE hModule = nullptr;
    if (GetPrinterDriverW(hPrinter, nullptr, 2, pInfo, cbNeeded, &cbNeeded)) {
        LPCWSTR pszDriver = reinterpret_cast<DRIVER_INFO_2W*>(pInfo)->pDriverPath;
        WCHAR szPath[MAX_PATH] = {};
        if (pszDriver != nullptr && lstrlenW(pszDriver) < MAX_PATH) {
            lstrcpynW(szPath, pszDriver, MAX_PATH);
            // Ends as the index just behind the last backslash, 5 for C:\d\x.dll. Cutting there
            // keeps the folder with its backslash; a path without any backslash becomes empty,
            // leaving the bare module name.
            INT iCut = 0;
            for (INT i = 0; szPath[i]; ++i) {
                if (szPath[i] == u'\\') {
                    iCut = i + 1;
                }
            }
            szPath[iCut] = 0;
            // The strict comparison leaves room for the terminator. A path that would be too long
            // is not loaded, and the caller sees the same nullptr as for a missing module.
            if (iCut + lstrlenW(kFontModule) < MAX_PATH) {
                lstrcatW(szPath, kFontModule);
                hModule = EngLoadModule(szPath);
            }
        }
    }
    // pszDriver points into this block, so it can be freed only after the path has been copied.
    HeapFree(GetProcessHeap(), 0, pInfo);
    return hModule;
}

// Before Windows NT 6.0 a connection to a remote printer keeps journaling: TRUE when the printer has its own
// key on this machine.
BOOL IsLocalPrinterKey(LPCWSTR pszPrinterName) {
    WCHAR szKey[MAX_PATH + 64] = TEXT("System\\CurrentControlSet\\Control\\Print\\Printers\\");
    INT n = lstrlenW(szKey);
    // A backslash separates registry keys, so the printer's key has commas instead: \\server\p is
    // looked up as ,,server,p. The bound keeps two characters of the buffer free, so the
    // terminator fits even when a long name is cut.
    for (INT i = 0; pszPrinterName[i] && n < MAX_PATH + 62; ++i) {
        szKey[n++] = pszPrinterName[i] == u'\\' ? u',' : pszPrinterName[i];
    }
    szKey[n] = 0;
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, szKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) {
        return FALSE;
    }
    RegCloseKey(hKey);
    return TRUE;
}

// The input is in tenths of a millimetre, not dots, and fractions are dropped: 2079 gives 207.
// Zero and negative lengths give 0, which keeps the unsigned result from becoming huge.
ULONG MmFromDots(LONG lMm10) {
    return lMm10 > 0 ? static_cast<ULONG>(lMm10 / 10) : 0;
}

} // namespace

VOID RdGetBuiltinColorBlock(RDCOLORBLOCK* b, BYTE* pbAdjust) {
    memset(b, 0, sizeof(*b));
    b->dwHeader1 = 2;
    // RdFillGdiInfo later reports this field as the halftone pattern size, and dwHeader3 as the
    // device pel setting.
    b->dwHeader2 = HT_PATSIZE_8x8_M;
    b->dwHeader3 = 0;
    COLORINFO& c = b->ColorInfo;
    // Chromaticities carry four implied decimals, so 6810 stands for x = 0.6810; the gammas of
    // 10000 below stand for 1.0.
    c.Red = {6810, 3050, 0};
    c.Green = {2260, 6550, 0};
    c.Blue = {1810, 500, 0};
    c.Cyan = {2000, 2450, 0};
    c.Magenta = {5210, 2100, 0};
    c.Yellow = {4750, 5100, 0};
    c.AlignmentWhite = {3324, 3474, 10000};
    c.RedGamma = c.GreenGamma = c.BlueGamma = 10000;
    c.MagentaInCyanDye = 1422;
    c.YellowInCyanDye = 952;
    c.CyanInMagentaDye = 787;
    c.YellowInMagentaDye = 495;
    c.CyanInYellowDye = 324;
    c.MagentaInYellowDye = 248;
    COLORADJUSTMENT ca{};
    static_assert(sizeof(ca) == 24);
    // The brightness, contrast and similar fields stay at the zero of the initializer. pbAdjust
    // must have room for the whole structure, 24 bytes.
    ca.caSize = sizeof(ca);
    ca.caRedGamma = ca.caGreenGamma = ca.caBlueGamma = 10000;
    ca.caReferenceWhite = 10000;
    memcpy(pbAdjust, &ca, sizeof(ca));
}

BOOL RdFillDeviceBlock(RDPDEV* pdev, const SELFDMODE* pJob, HANDLE hPrinter, LPCWSTR pszPrinterName,
                       LPCWSTR pszLogAddress) {
    RDDEVICE& dev = pdev->Device;
    // The context is later freed through this pointer, so it is carried over the memset and put
    // back before the first point where this function can fail. Without that, the cleanup in
    // RdDisablePdev would have no context to free.
    RDPDEV* pSelf = dev.pSelf;
    memset(&dev, 0, sizeof(dev));
    WCHAR szName[260] = {};
    if (pszPrinterName != nullptr) {
        lstrcpynW(szName, pszPrinterName, 260);
    }
    memcpy(dev.szPrinterName, szName, sizeof(szName));
    WCHAR szPort[260] = {};
    if (pszLogAddress != nullptr) {
        lstrcpynW(szPort, pszLogAddress, 260);
    }
    memcpy(dev.szPortName, szPort, sizeof(szPort));
    const RDSETTING& set = pdev->Setting;
    const OEMDEV& oem = pJob->DrvDevMode.OemDev;
    RDPAPERGEOM geom;
    RdCalcPaperGeometry(&geom, dev.alZero15068, pJob, set.dwOrientation);
    dev.Geom = geom;
    dev.GeomB = geom;
    dev.GeomA = geom;
    dev.cMinBands = 1;
    dev.cMaxBands = 1;
    dev.cbLineAlign = 4;
    dev.cLineAlign = 1;
    // Orientation 1 is portrait and any other value is handled as landscape, where byRenderOption
    // 1 picks the 270-degree direction and everything else the 90-degree one.
    dev.dwBandDirection = set.dwOrientation == 1
                              ? RDBAND_PORTRAIT
                              : (oem.byRenderOption == 1 ? RDBAND_LANDSCAPE270 : RDBAND_LANDSCAPE90);
    dev.dwBandOptions = 0;
    LOGFONTW lf;
    MakeFont(&lf, set.lResoH, SHIFTJIS_CHARSET, FIXED_PITCH | FF_ROMAN, TEXT("ＭＳ ゴシック"));
    dev.lfDefault = lf;
    MakeFont(&lf, set.lResoH, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, TEXT("Helvetica"));
    dev.lfAnsiVar = lf;
    MakeFont(&lf, set.lResoH, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, TEXT("Courier"));
    dev.lfAnsiFixed = lf;
    dev.hPrinter = hPrinter;
    dev.pSelf = pSelf;
    // The module is loaded only when this option bit is set, but then it is required: if it cannot
    // be loaded, the whole enable fails.
    if (set.dwOptionsA & 0x8) {
        dev.hFontModule = LoadFontModule(hPrinter);
        if (dev.hFontModule == nullptr) {
            return FALSE;
        }
    }
    // Any colour format other than RGB24 gets a BGR palette. The handle is stored in the device
    // block at once, so RdDisablePdev deletes it if a later step fails.
    dev.hPalette =
        EngCreatePalette(set.dwColorFormat == RDCOLORFORMAT_RGB24 ? PAL_RGB : PAL_BGR, 0, nullptr, 0, 0, 0);
    if (dev.hPalette == nullptr) {
        return FALSE;
    }
    dev.dwOrientation = set.dwOrientation;
    dev.lResoH = set.lResoH;
    dev.lResoV = set.lResoV;
    dev.lResoHV = set.lResoHV;
    dev.dwCopies = set.dwCopies;
    // A non-zero kind in the settings brings its own colour data along; otherwise kind 3 goes with
    // the built-in data. Kind, colour block and adjustment come from the same source in both cases
    // and should be changed together.
    if (set.dwHalftoneKind2 != 0) {
        dev.dwHalftoneKind2 = set.dwHalftoneKind2;
        dev.ColorBlock = set.ColorBlock;
        memcpy(dev.abColorAdjustment, set.abColorAdjustment, sizeof(dev.abColorAdjustment));
    } else {
        dev.dwHalftoneKind2 = 3;
        RDCOLORBLOCK block;
        RdGetBuiltinColorBlock(&block, dev.abColorAdjustment);
        dev.ColorBlock = block;
    }
    return TRUE;
}

VOID RdFillGdiInfo(RDPDEV* pdev, GDIINFO* g) {
    memset(g, 0, sizeof(*g));
    const RDDEVICE& dev = pdev->Device;
    const RDPAPERGEOM G = dev.GeomB;
    const OEMDEV* p = RdGetPrivateDevmode(RdGetJobDevmode(pdev));
    BOOL bPortrait = dev.dwOrientation == 1;
    LONG lResoH = p->nResoH, lResoV = p->nResoV;
    g->ulVersion = 0x400;
    g->ulTechnology = DT_RASPRINTER;
    // The resolutions are those of the printer, so they trade places when the page is turned: 600
    // by 300 dpi in landscape is reported as 300 in x and 600 in y.
    g->ulLogPixelsX = static_cast<ULONG>(bPortrait ? lResoH : lResoV);
    g->ulLogPixelsY = static_cast<ULONG>(bPortrait ? lResoV : lResoH);
    g->ulAspectX = g->ulLogPixelsX;
    g->ulAspectY = g->ulLogPixelsY;
    g->ulAspectXY = static_cast<ULONG>(p->nResoHV);
    g->ulHorzSize = MmFromDots(G.cxPrintable);
    g->ulVertSize = MmFromDots(G.cyPrintable);
    g->ulHorzRes = static_cast<ULONG>(G.cxPrintDots);
    g->ulVertRes = static_cast<ULONG>(G.cyPrintDots);
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    if (pCmnDc != nullptr &&
        (pCmnDc->Feature.nCustomPaperType == 2 || pCmnDc->Feature.nCustomPaperType == 3)) {
        // The dimension across the printer is limited to its printable width.
        LONG lLimit = static_cast<LONG>(pCmnDc->nDevInfo_PrintableWidth);
        // In landscape the page's height lies across the printer, so there the vertical size is
        // limited and the width is left alone. The physical sheet size reported further down is
        // not limited.
        LONG lAcross = bPortrait ? G.cxPrintable : G.cyPrintable;
        // A limit of zero or less means no limit. This has to happen before the end of the
        // function, where the writer's page extent is taken from the resulting fields.
        if (lLimit > 0 && lAcross >= lLimit) {
            ULONG ulSize = static_cast<ULONG>(lLimit / 10);
            ULONG ulRes = static_cast<ULONG>(RdMm10ToDotsVia1000(lLimit, static_cast<LONG>(g->ulLogPixelsX)));
            if (bPortrait) {
                g->ulHorzSize = ulSize;
                g->ulHorzRes = ulRes;
            } else {
                g->ulVertSize = ulSize;
                g->ulVertRes = ulRes;
            }
        }
    }
    // Only a depth of 1 gives a monochrome device; any other value is reported as 24-bit colour,
    // and the bit count and halftone format have to change together.
    if (p->nBitsPixel == 1) {
        g->cBitsPixel = 1;
        g->ulNumColors = 256;
        g->ulHTOutputFormat = HT_FORMAT_1BPP;
    } else {
        g->cBitsPixel = 24;
        g->ulNumColors = 0xFFFFFF;
        g->ulHTOutputFormat = HT_FORMAT_24BPP;
    }
    g->cPlanes = 1;
    g->flTextCaps = TC_OP_CHARACTER | TC_CR_90 | TC_CR_ANY | TC_IA_ABLE;
    g->xStyleStep = 1;
    g->yStyleStep = 1;
    // At 600 dpi this is 12, so with steps of 1 a styled line advances one unit per 12 pixels, a
    // fiftieth of an inch.
    g->denStyleStep = static_cast<LONG>(g->ulLogPixelsX / 50);
    g->ptlPhysOffset.x = G.xOffsetDots;
    g->ptlPhysOffset.y = G.yOffsetDots;
    g->szlPhysSize.cx = G.cxSheetDots;
    g->szlPhysSize.cy = G.cySheetDots;
    RDCOLORBLOCK block = dev.ColorBlock;
    g->ciDevice = block.ColorInfo;
    g->ulDevicePelsDPI = block.dwHeader3;
    g->ulHTPatternSize = block.dwHeader2;
    g->ulPrimaryOrder = PRIMARY_ORDER_ABC;
    g->flHTFlags = HT_FLAG_HAS_BLACK_DYE;
    // The page extent the writer's marked-area estimate reads.
    pdev->Xl.cxMarkPage = g->ulHorzRes;
    pdev->Xl.cyMarkPage = g->ulVertRes;
}

VOID RdFillDevInfo(RDPDEV* pdev, DEVINFO* d) {
    memset(d, 0, sizeof(*d));
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    const OEMDEV* p = RdGetPrivateDevmode(pJob);
    const DEVOPTION& opt = RdGetDevmodeExtra(pJob)->DevOption;
    FLONG fl = 0;
    // The flag tells GDI not to journal the job, that is, not to spool it as a metafile. The block
    // below may take it back.
    if (opt.nEmfSpool == 0) {
        fl |= GCAPS_DONTJOURNAL;
    }
    if (RdIsProcessImage(TEXT("SPLWOW64.EXE"))) {
        OSVERSIONINFOW vi{};
        vi.dwOSVersionInfoSize = sizeof(vi);
        // When the version cannot be read, the system counts as a newer one and the printer key is
        // not looked up.
        BOOL bOld = GetVersionExW(&vi) && vi.dwMajorVersion < 6;
        WCHAR szName[260];
        memcpy(szName, pdev->Device.szPrinterName, sizeof(szName));
        if (!bOld || IsLocalPrinterKey(szName)) {
            const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
            COVERPRINTER cover = p->CoverPrinter;
            BOOL bCopyProtect = p->bCopyProtect && pCmnDc != nullptr && pCmnDc->Feature.nCopyProtect == 256 &&
                                pCmnDc->Feature.nCopyProtect_DlgType == 1;
            // Inside the 32-bit print host, a watermark, an active separator or copy protection
            // makes the job journal even with nEmfSpool at 0. Copy protection counts only when the
            // device description also reports the matching feature.
            if (p->bWmk || (cover.bSeparator && cover.nSeparatorMode != 0) || bCopyProtect) {
                fl &= ~static_cast<FLONG>(GCAPS_DONTJOURNAL);
            }
        }
    }
    fl |= GCAPS_BEZIERS | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL | GCAPS_HALFTONE | GCAPS_OPAQUERECT;
    d->flGraphicsCaps = fl;
    d->lfDefaultFont = pdev->Device.lfDefault;
    d->lfAnsiVarFont = pdev->Device.lfAnsiVar;
    d->lfAnsiFixFont = pdev->Device.lfAnsiFixed;
    d->cFonts = pdev->Device.cDeviceFonts;
    // Does not follow the job's depth: a 1-bit job also gets 24 bits here, while its GDIINFO says
    // 1.
    d->iDitherFormat = BMF_24BPP;
    d->hpalDefault = pdev->Device.hPalette;
}

// ---- PDEV life
// ----------------------------------------------------------------------------------------------

RDPDEV* RdEnablePdev(const DEVMODEW* pdm, LPCWSTR pwszLogAddress, HANDLE hPrinter) {
    // Every enabled context holds the description until it is disabled.
    if (!RdLoadDescription()) {
        return nullptr;
    }
    WCHAR szPrinter[260] = {};
    if (!Udc_GetPrinterInfo(hPrinter, nullptr, szPrinter, sizeof(szPrinter), UDC_PI_PRINTER_NAME)) {
        // Until a context exists, each failure has to give back the description itself; later
        // failures leave that to RdDisablePdev, and doing both would release it twice.
        RdUnloadDescription();
        return nullptr;
    }
    RDPDEV* pdev = RdAllocPdev();
    if (pdev == nullptr) {
        RdUnloadDescription();
        return nullptr;
    }
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    // The order matters: the setting block is filled from the merged job, the device block reads
    // the setting block, and the event comes when both are ready. The first failure skips the
    // rest.
    BOOL bOk = RdMergeDevmode(pJob, pdm, hPrinter, szPrinter, RDMERGE_COPYALL | RDMERGE_INPUT2) != 0 &&
               RdFillSettingBlock(pdev, pJob) &&
               RdFillDeviceBlock(pdev, pJob, hPrinter, szPrinter, pwszLogAddress) &&
               RdRenderStateEvent(pdev, pJob, RDEVENT_ENABLEPDEV);
    if (!bOk) {
        // The cleanup calls may change the last error, so the cause of the failure is kept and set
        // again for the caller.
        DWORD dwError = GetLastError();
        // Sent even when the enable event was never reached, so its handler must cope with a
        // context that was only partly set up.
        RdRenderStateEvent(pdev, pJob, RDEVENT_DISABLEPDEV);
        RdDisablePdev(pdev);
        SetLastError(dwError);
        return nullptr;
    }
    // No device fonts are counted yet.
    pdev->Device.cDeviceFonts = 0;
    pdev->Device.dwFontCounter2 = 0;
    pdev->Device.dwFontCounter3 = 0;
    return pdev;
}

VOID RdReportPdev(RDPDEV* pdev, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                  ULONG cjDevInfo, DEVINFO* pdi) {
    GDIINFO gdi;
    // Runs even when the caller passes no buffer, because it also sets the page extent in the
    // writer state.
    RdFillGdiInfo(pdev, &gdi);
    if (pdevcaps != nullptr && cjCaps != 0) {
        // The caller's buffer may be shorter or longer than the structure: the shorter length is
        // copied, and any excess stays zero instead of holding leftover bytes.
        memset(pdevcaps, 0, cjCaps);
        memcpy(pdevcaps, &gdi, cjCaps < sizeof(gdi) ? cjCaps : sizeof(gdi));
    }
    DEVINFO info;
    RdFillDevInfo(pdev, &info);
    if (pdi != nullptr && cjDevInfo != 0) {
        memset(pdi, 0, cjDevInfo);
        memcpy(pdi, &info, cjDevInfo < sizeof(info) ? cjDevInfo : sizeof(info));
    }
    // Null handles tell GDI that the driver brings no hatch patterns of its own.
    for (ULONG i = 0; phsurfPatterns != nullptr && i < cPat; ++i) {
        phsurfPatterns[i] = nullptr;
    }
}

VOID RdDisablePdev(RDPDEV* pdev) {
    RDDEVICE& dev = pdev->Device;
    // The handles are tested because RdEnablePdev also comes here after a failure, when some may
    // not have been created, and cleared so that they cannot be released twice.
    if (dev.hPalette != nullptr) {
        EngDeletePalette(dev.hPalette);
        dev.hPalette = nullptr;
    }
    if (dev.hFontModule != nullptr) {
        EngFreeModule(dev.hFontModule);
        dev.hFontModule = nullptr;
    }
    RdFreeEscapeState(pdev); // the job's form file is closed, the escapes' copies freed
    RdDeleteSurface(pdev);
    // The device block lies inside the context, so the pointer is taken out before the context is
    // freed. After RdFreePdev neither pdev nor dev may be used.
    RDPDEV* pSelf = dev.pSelf;
    dev.pSelf = nullptr;
    RdFreePdev(pSelf);
    // Balances the one load made in RdEnablePdev, so each context must be disabled exactly once.
    RdUnloadDescription();
}

PVOID RdFindFontResource(RDPDEV* pdev, INT iName, INT iType, ULONG* pulSize) {
    if (pulSize != nullptr) {
        *pulSize = 0;
    }
    // Stays null when the option bit for the font module was not set, and the answer is then
    // nullptr with size 0. A pointer that is found lies in the loaded module and ends with it in
    // RdDisablePdev, so the caller must not free it.
    HANDLE hModule = pdev->Device.hFontModule;
    if (hModule == nullptr) {
        return nullptr;
    }
    return EngFindResource(hModule, iName, iType, pulSize);
}
