// The DEVMODE functions: factory settings, the public fields rebuilt from the private settings, and the
// merge of an application's public fields into the private settings.
#include <windows.h>
#include <winspool.h>

#include <drvdefaults.h>
#include <printerkey.h>

#include "../framework/uisheet.h"
#include "devmode.h"
#include "dm_context.h"

#ifndef DMORIENT_PORTRAIT
#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#endif

namespace {

// Allows for rounding in an application's sizes: a table width of 2100 matches 2097 to 2103.
constexpr DWORD kPaperTolerance = 3; // 0.1 mm

// The bytes of an application's DEVMODE that its dmSize covers, in a zeroed public record, with dmFields
// limited to the fields that lie wholly inside it.
void CopyCoveredPublicPart(const DEVMODEW* pdmIn, DEVMODEW* pLocal) {
    // Zeroing first means that each early return leaves dmFields at 0, and a merge from such a
    // record takes over no field.
    ZeroMemory(pLocal, sizeof(*pLocal));
    if (!pdmIn) {
        return;
    }
    DWORD cb = pdmIn->dmSize;
    // A caller's record may be larger than this DEVMODEW; the excess is not copied, so pLocal is
    // not overrun.
    if (cb > sizeof(DEVMODEW)) {
        cb = sizeof(DEVMODEW);
    }
    // If dmFields is not wholly covered, nothing says which members are valid, so the record
    // counts as empty.
    if (cb < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) {
        return;
    }
    CopyMemory(pLocal, pdmIn, cb);
    struct FIELDSPAN {
        DWORD dwBit;
        DWORD dwEnd;
    };
    // Each entry gives the end of the last member its merge step reads, not always the end of its
    // own member. DM_PAPERSIZE reaches to dmPaperWidth because MergePaper may read the dimensions,
    // and DM_PRINTQUALITY to dmYResolution because MergeResolution compares both values.
    static const FIELDSPAN kSpans[] = {
        {DM_ORIENTATION, offsetof(DEVMODEW, dmOrientation) + sizeof(short)},
        {DM_PAPERSIZE, offsetof(DEVMODEW, dmPaperWidth) + sizeof(short)},
        {DM_PAPERLENGTH, offsetof(DEVMODEW, dmPaperLength) + sizeof(short)},
        {DM_PAPERWIDTH, offsetof(DEVMODEW, dmPaperWidth) + sizeof(short)},
        {DM_COPIES, offsetof(DEVMODEW, dmCopies) + sizeof(short)},
        {DM_DEFAULTSOURCE, offsetof(DEVMODEW, dmDefaultSource) + sizeof(short)},
        {DM_PRINTQUALITY, offsetof(DEVMODEW, dmYResolution) + sizeof(short)},
        {DM_COLOR, offsetof(DEVMODEW, dmColor) + sizeof(short)},
        {DM_DUPLEX, offsetof(DEVMODEW, dmDuplex) + sizeof(short)},
        {DM_YRESOLUTION, offsetof(DEVMODEW, dmYResolution) + sizeof(short)},
        {DM_COLLATE, offsetof(DEVMODEW, dmCollate) + sizeof(short)},
        {DM_MEDIATYPE, offsetof(DEVMODEW, dmMediaType) + sizeof(DWORD)},
    };
    for (const FIELDSPAN& span : kSpans) {
        // With a dmSize of 94, for example, DM_COLOR (end 94) stays, while DM_DUPLEX (end 96) and
        // DM_PRINTQUALITY (end 98) are dropped.
        if (span.dwEnd > cb) {
            pLocal->dmFields &= ~span.dwBit;
        }
    }
}

// The process's executable file name (without its folder), at most cch - 1 characters.
void GetProcessFileName(LPWSTR pszName, DWORD cch) {
    pszName[0] = 0;
    WCHAR szPath[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    // A result of MAX_PATH means the path was cut, so its last part could be wrong; the name then
    // stays empty and matches no program.
    if (n == 0 || n >= MAX_PATH) {
        return;
    }
    LPCWSTR pszFile = szPath;
    for (LPCWSTR p = szPath; *p; ++p) {
        if (*p == TEXT('\\') || *p == TEXT('/')) {
            pszFile = p + 1;
        }
    }
    lstrcpynW(pszName, pszFile, static_cast<int>(cch));
}

// The printer opened by name without defaults; null when it cannot be opened.
HANDLE OpenByName(LPCWSTR pszPrinterName) {
    // The caller owns the handle and must close it with ClosePrinter.
    HANDLE h = nullptr;
    if (!pszPrinterName || !pszPrinterName[0] ||
        !OpenPrinterW(const_cast<LPWSTR>(pszPrinterName), &h, nullptr)) {
        return nullptr;
    }
    return h;
}

// The Excel job control of the printer: the per-user value, else the description default.
DWORD ExcelJobCtrlOf(LPCWSTR pszPrinterName, BOOL* pbOpened) {
    // Without a reachable printer the record's default is returned, or 1 without a record.
    // *pbOpened lets the caller tell that default from a value looked up through the printer.
    const CMNDCDATA* pCmnDc = DmCmnDc();
    DWORD dwCtrl = pCmnDc ? pCmnDc->nExcelJobCtrl : 1;
    *pbOpened = FALSE;
    HANDLE h = OpenByName(pszPrinterName);
    if (h) {
        *pbOpened = TRUE;
        dwCtrl = Udc_GetExcelJobCtrl(h, DmVendorName(), pCmnDc);
        ClosePrinter(h);
    }
    return dwCtrl;
}

// Limits the value while it is still a LONG, so that a large one is not wrapped by the narrowing:
// 40000 with the range 900 to 3200 gives 3200. The limits themselves must fit a SHORT.
SHORT Clamp(LONG v, LONG nMin, LONG nMax) {
    if (v < nMin) {
        v = nMin;
    }
    if (v > nMax) {
        v = nMax;
    }
    return static_cast<SHORT>(v);
}

// The first paper of the description's table whose size is within the tolerance of (w, l); -1 when none.
INT FindPaperBySize(const CMNDCDATA* pCmnDc, LONG w, LONG l) {
    if (!pCmnDc || !pCmnDc->pPaperSize) {
        return -1;
    }
    INT i = 0;
    // Width and length are compared as given, without swapping: 2970 by 2100 does not match a 2100
    // by 2970 entry. The index returned is a position in this table.
    for (const CMNDCPAPERSIZE* p = pCmnDc->pPaperSize; p->head.szKey[0] != 0 && p->head.nId != 0; ++p, ++i) {
        LONG pw = static_cast<LONG>(p->nPaperWidth);
        LONG pl = static_cast<LONG>(p->nPaperLength);
        if (w >= pw - static_cast<LONG>(kPaperTolerance) && w <= pw + static_cast<LONG>(kPaperTolerance) &&
            l >= pl - static_cast<LONG>(kPaperTolerance) && l <= pl + static_cast<LONG>(kPaperTolerance)) {
            return i;
        }
    }
    return -1;
}

// Finds the requested paper in the paper list, then brings the size, margins, zoom and output size
// in pOemDev into line with it. pScratch supplies the device options that the list and the size
// limits depend on.
void MergePaper(POEMDEV pOemDev, const DEVMODEW* pIn, const DEVDMODE* pScratch) {
    const CMNDCDATA* pCmnDc = DmCmnDc();
    SHORT nIn = pIn->dmPaperSize;
    INT nIndex;
    INT nTableIndex = -1;
    // A nonzero id is looked up directly. Id 0 means that only dimensions were given: a table
    // paper close to them wins, else the request becomes a user-defined paper. The table index
    // serves as a list index because the paper list starts with the description's papers.
    if (nIn != 0) {
        nIndex = FindPaperListIndex(nullptr, pOemDev, pScratch, nullptr, nIn);
    } else {
        nTableIndex = FindPaperBySize(pCmnDc, pIn->dmPaperWidth, pIn->dmPaperLength);
        nIndex = nTableIndex >= 0 ? nTableIndex
                                  : FindPaperListIndex(nullptr, pOemDev, pScratch, nullptr, PAPERID_USER);
    }
    // An unknown paper leaves all private paper fields as they were.
    if (nIndex < 0) {
        return;
    }
    // The same id needs no work, except for the user-defined paper, whose dimensions can change
    // while its id stays the same.
    if (pOemDev->nPaperSize == nIn && !(nIn == PAPERID_USER && pOemDev->nPaperSize == PAPERID_USER)) {
        return;
    }
    SHORT nNew = nIn;
    if (nIn == 0) {
        nNew = nTableIndex >= 0 ? static_cast<SHORT>(pCmnDc->pPaperSize[nTableIndex].head.nId) : PAPERID_USER;
    }
    pOemDev->nPaperSize = nNew;
    LONG size[2] = {0, 0};
    GetPaperListSize(nullptr, pOemDev, pScratch, nullptr, nIndex, size, nullptr);
    if (nNew == PAPERID_USER) {
        // The requested dimensions are held within the large limits, which depend on the device
        // options.
        ULONGLONG qMin = 0;
        ULONGLONG qMax = 0;
        GetUserPaperLargeLimits(&pScratch->DevOption, pCmnDc, &qMin, &qMax);
        SHORTSIZE s;
        s.cx = Clamp(pIn->dmPaperWidth, static_cast<LONG>(USERPAPER_WIDTH(qMin)),
                     static_cast<LONG>(USERPAPER_WIDTH(qMax)));
        s.cy = Clamp(pIn->dmPaperLength, static_cast<LONG>(USERPAPER_LENGTH(qMin)),
                     static_cast<LONG>(USERPAPER_LENGTH(qMax)));
        SHORTSIZE old = pOemDev->sizInUserDefPaperMM;
        // The inch size is recomputed only when the metric size changes, so an unchanged paper
        // keeps its stored inch values and gains no rounding difference.
        if (old.cx != s.cx || old.cy != s.cy) {
            pOemDev->sizInUserDefPaperMM = s;
            SIZE in;
            // The record selects the inch unit: thousandths when nPaperSizeFigure is nonzero, else
            // hundredths.
            BOOL bThousandths = pCmnDc && pCmnDc->nPaperSizeFigure != 0;
            in.cx = bThousandths ? UiMm10ToIn1000(s.cx) : UiMm10ToIn100(s.cx);
            in.cy = bThousandths ? UiMm10ToIn1000(s.cy) : UiMm10ToIn100(s.cy);
            pOemDev->sizInUserDefPaperIN = in;
        }
        // From here on the limited request replaces the size that the paper list gave.
        size[0] = s.cx;
        size[1] = s.cy;
    }
    LONG margins[4] = {0, 0, 0, 0};
    GetPaperListMargins(nullptr, pOemDev, nullptr, nIndex, margins);
    SHORTSIZE paper;
    paper.cx = static_cast<SHORT>(size[0]);
    paper.cy = static_cast<SHORT>(size[1]);
    pOemDev->sizPaper = paper;
    SHORTRECT rc;
    rc.left = static_cast<SHORT>(margins[0]);
    rc.top = static_cast<SHORT>(margins[1]);
    rc.right = static_cast<SHORT>(margins[2]);
    rc.bottom = static_cast<SHORT>(margins[3]);
    pOemDev->rcMargin = rc;
    // A server form's size is also kept in a field of its own.
    if (nNew & PAPERID_SERVER_FORM) {
        pOemDev->sizServerPaper = paper;
    }
    // Must follow the writes of sizPaper and rcMargin, since the fit is computed from pOemDev.
    if (pOemDev->bScaleAuto) {
        // A fit that cannot be computed (a paper without printable area) keeps the zoom in force.
        INT nZoom = UiCalcFitZoom(nullptr, pOemDev, nullptr);
        if (nZoom > 0) {
            pOemDev->nScale = static_cast<SHORT>(nZoom);
        }
    }
    SHORT nOut = pOemDev->nOutPaperSize;
    // These two ids mean that the output paper equals the document paper, so its size has to
    // follow.
    if (nOut == PAPERID_OUT_SAME1 || nOut == PAPERID_OUT_SAME2) {
        pOemDev->sizOutPaper = paper;
    }
}

void MergeResolution(POEMDEV pOemDev, const DEVMODEW* pIn) {
    INT nCount = GetResolutionCount(nullptr, nullptr, nullptr);
    const CMNDCDATA* pCmnDc = DmCmnDc();
    for (INT i = 0; i < nCount; ++i) {
        const CMNDCRESOLUTION& r = pCmnDc->pResolution[i];
        SHORT h = static_cast<SHORT>(r.nResoH);
        SHORT v = static_cast<SHORT>(r.nResoV);
        // Both values must match one table entry; a pair that is not in the table changes nothing.
        if (h != pIn->dmPrintQuality || v != pIn->dmYResolution) {
            continue;
        }
        // Repeated entries with the same pair are skipped once the pair is in force.
        if (pOemDev->nResoH == h && pOemDev->nResoV == v) {
            continue;
        }
        pOemDev->nResoH = h;
        pOemDev->nResoV = v;
        pOemDev->nResoHV = static_cast<SHORT>(r.nResoHV);
        // There is no break, so among entries with this pair the last one supplies byResolution,
        // while nResoHV comes from the entry found first.
        for (INT k = 0; k < nCount; ++k) {
            if (pCmnDc->pResolution[k].nResoH == r.nResoH && pCmnDc->pResolution[k].nResoV == r.nResoV) {
                pOemDev->byResolution = static_cast<BYTE>(pCmnDc->pResolution[k].head.nId & 0xFF);
            }
        }
    }
}

void MergeColor(POEMDEV pOemDev, const DEVMODEW* pIn, LPCWSTR pszPrinterName) {
    const CMNDCDATA* pCmnDc = DmCmnDc();
    // For any other value of byDevInfo_dmColor the application's colour request is ignored.
    if (!pCmnDc || pCmnDc->byDevInfo_dmColor != 3) {
        return;
    }
    const CMNDCOPTION* pList = pCmnDc->pSelectColor;
    if (pIn->dmColor == DMCOLOR_COLOR) {
        // A mono driver holds the mode at 1 even when colour is requested.
        if (IsMonoDriver(pOemDev->hPrinter, pszPrinterName) == 1) {
            pOemDev->nColorMode = 1;
        } else if (pOemDev->nColorMode == 1) {
            // Runs only when leaving mode 1, so a colour mode already chosen is kept. The first
            // entry with an id other than 1 is taken; cbSize 0 ends the list.
            for (INT i = 0; pList && pList[i].head.cbSize != 0; ++i) {
                if (pList[i].head.nId != 1) {
                    pOemDev->nColorMode = static_cast<BYTE>(pList[i].head.nId);
                    break;
                }
            }
        }
    } else if (pIn->dmColor == DMCOLOR_MONOCHROME && pOemDev->nColorMode != 1) {
        // Mode 1 is set only if the list offers it; otherwise the present mode stays.
        for (INT i = 0; pList && pList[i].head.cbSize != 0; ++i) {
            if (pList[i].head.nId == 1) {
                pOemDev->nColorMode = 1;
                break;
            }
        }
    }
}

void MergeDuplex(POEMDEV pOemDev, const DEVMODEW* pIn) {
    const CMNDCDATA* pCmnDc = DmCmnDc();
    // A value other than the two duplex kinds counts as simplex (1).
    INT nRequest = (pIn->dmDuplex == DMDUP_VERTICAL || pIn->dmDuplex == DMDUP_HORIZONTAL) ? pIn->dmDuplex : 1;
    // The public field cannot express modes 3 and 4, so an application's request does not replace
    // them.
    if (pOemDev->nDuplex == 3 || pOemDev->nDuplex == 4) {
        return;
    }
    // The private field takes just on (2) or off (1) here; the requested edge, vertical or
    // horizontal, is handled by the functions below, chosen by whether the record has the
    // four-edge binding.
    pOemDev->nDuplex = nRequest == 1 ? 1 : 2;
    if (pCmnDc && pCmnDc->Feature.fgBindingEdge) {
        MergeDuplexFourEdge(pOemDev, nRequest);
    } else if (nRequest == 1) {
        MergeDuplexNone(pOemDev);
    } else {
        MergeDuplexAutoBinding(pOemDev, pIn);
    }
}

} // namespace

BOOL DmIsExcelProcess(void) {
    WCHAR szName[MAX_PATH];
    GetProcessFileName(szName, MAX_PATH);
    // The name is empty when the path could not be read, which gives FALSE.
    return lstrcmpiW(szName, TEXT("EXCEL.EXE")) == 0;
}

INT SetPublicDuplex(PDEVMODEW pdm, const OEMDEV* pOemDev, INT nExcelSimplex, LPCVOID pExcelGate) {
    return SetPublicDuplexOf(DmCmnDc(), pdm, pOemDev, nExcelSimplex, pExcelGate);
}

// Turns duplex on and, if the binding is automatic (14), replaces it with a fixed edge where the
// automatic one would contradict the application's dmDuplex. Returns 1 when a field changed.
INT MergeDuplexAutoBinding(POEMDEV pOemDev, const DEVMODEW* pdmIn) {
    if (!pOemDev || !pdmIn) {
        return 0;
    }
    INT nResult = 0;
    if (pOemDev->nDuplex != 2) {
        pOemDev->nDuplex = 2;
        nResult = 1;
    }
    // A binding other than 14 was set explicitly and is kept.
    if (pOemDev->nBinding != 14) {
        return nResult;
    }
    const CMNDCDATA* pCmnDc = DmCmnDc();
    INT nEdge = GetAutoBindingEdge(pCmnDc, GetOutPaperSize(pCmnDc, pOemDev),
                                   GetSheetOrientation(pCmnDc, pOemDev->nOrientation, pOemDev), pOemDev);
    INT nKind = pOemDev->nNup;
    // Kinds 7, 8 and 9 become 0, which no branch below accepts while bNup is 1, so the binding
    // then stays at 14.
    if (nKind == 7 || nKind == 8 || nKind == 9) {
        nKind = 0;
    }
    INT nTurns;
    // Counts how often the layout swaps the roles of the long and short edge: not for plain pages
    // or kinds 2, 4 and 5, once for kinds 1 and 3, and once more with bLayout. Two swaps cancel
    // out, so only the parity matters.
    if (pOemDev->bNup == 0 || (pOemDev->bNup == 1 && (nKind == 2 || nKind == 4 || nKind == 5))) {
        nTurns = 0;
    } else if (pOemDev->bNup == 1 && (nKind == 1 || nKind == 3)) {
        nTurns = 1;
    } else {
        return nResult;
    }
    if (pOemDev->bLayout) {
        ++nTurns;
    }
    BOOL bOdd = (nTurns & 1) != 0;
    INT nWanted;
    short d = pdmIn->dmDuplex;
    short o = pdmIn->dmOrientation;
    // Without a valid orientation the requested edge cannot be worked out.
    if (o != DMORIENT_PORTRAIT && o != DMORIENT_LANDSCAPE) {
        return nResult;
    }
    if (d == DMDUP_HORIZONTAL) {
        // Portrait with DMDUP_HORIZONTAL and no turn gives TRUE != FALSE, so 17; one turn gives
        // TRUE != TRUE, so 15. Landscape, or DMDUP_VERTICAL in place of horizontal, swaps the two
        // results.
        nWanted = (o == DMORIENT_PORTRAIT) != bOdd ? 17 : 15;
    } else if (d == DMDUP_VERTICAL) {
        nWanted = (o == DMORIENT_PORTRAIT) != bOdd ? 15 : 17;
    } else {
        return nResult;
    }
    // If the automatic edge already agrees, the binding stays at 14 and can go on following later
    // changes of paper or layout.
    if (nEdge != nWanted) {
        pOemDev->nBinding = static_cast<BYTE>(nWanted);
        nResult = 1;
    }
    return nResult;
}

extern "C" __declspec(dllexport) DWORD WINAPI Prc_GetDriverVersion(void) {
    return PRC_DRIVER_VERSION;
}

extern "C" __declspec(dllexport) INT WINAPI
    Prc_ResetDocDMode(PDEVMODEW pdm, POEMDEV pOemDev, LPVOID pReserved, LPCWSTR pszPrinterName) {
    UNREFERENCED_PARAMETER(pReserved);
    if (!pOemDev) {
        return 1;
    }
    // Runs before the copy so that the built-in record copied next reflects the refreshed
    // defaults.
    DmRefreshLocaleDefaults();
    CopyMemory(pOemDev, GetBuiltinDefaultOEMDev(), OEMDEV_SIZE);
    SetMonoDefaults(pOemDev, nullptr, pszPrinterName);
    HANDLE h = OpenByName(pszPrinterName);
    if (h) {
        // The stored settings are read into a scratch record, so a missing value or one of another
        // size leaves the built-in defaults in pOemDev untouched.
        BYTE* pScratch = static_cast<BYTE*>(LocalAlloc(LPTR, OEMDEV_SIZE));
        if (pScratch) {
            DWORD dwType = 0;
            DWORD cbGot = 0;
            if (GetPrinterDataW(h, const_cast<LPWSTR>(TEXT("EasySetFirstOEMDev")), &dwType, pScratch,
                                OEMDEV_SIZE, &cbGot) == ERROR_SUCCESS &&
                cbGot == OEMDEV_SIZE) {
                // Replaces the whole record, including what SetMonoDefaults set.
                CopyMemory(pOemDev, pScratch, OEMDEV_SIZE);
            }
            LocalFree(pScratch);
        }
        ClosePrinter(h);
    }
    // Comes last because the public fields are derived from the final private settings. No device
    // settings are passed, so server forms are not in the paper list used here.
    if (pdm) {
        Prc_UpdateCmnDModeArea(pdm, pOemDev, nullptr, nullptr, pszPrinterName);
    }
    return 1;
}

extern "C" __declspec(dllexport) INT WINAPI
    Prc_ResetDevDMode(PDEVDMODE pDevDMode, LPVOID pReserved, LPCWSTR pszPrinterName) {
    UNREFERENCED_PARAMETER(pReserved);
    UNREFERENCED_PARAMETER(pszPrinterName);
    if (pDevDMode) {
        ResetDevDMode(pDevDMode);
    }
    return 1;
}

extern "C" __declspec(dllexport) void WINAPI Prc_ResetDevOption(PDEVOPTION pDevOption) {
    if (pDevOption) {
        ResetDevOption(pDevOption);
    }
}

// Rebuilds the public fields from the private settings, which stay unchanged. pdm must already be
// initialised: dmFields is only adjusted bit by bit, and dmCollate is not written.
extern "C" __declspec(dllexport) INT WINAPI
    Prc_UpdateCmnDModeArea(PDEVMODEW pdm, POEMDEV pOemDev, PDEVDMODE pDevDMode, LPVOID pReserved,
                           LPCWSTR pszPrinterName) {
    UNREFERENCED_PARAMETER(pReserved);
    if (!pdm || !pOemDev) {
        return 0;
    }
    const CMNDCDATA* pCmnDc = DmCmnDc();
    if (pszPrinterName) {
        WCHAR szName[261];
        // Copying by way of a local buffer also works when pszPrinterName points at dmDeviceName
        // itself. The second copy cuts the name to CCHDEVICENAME - 1 characters.
        lstrcpynW(szName, pszPrinterName, ARRAYSIZE(szName));
        lstrcpynW(pdm->dmDeviceName, szName, CCHDEVICENAME);
    }
    INT nIndex = FindPaperListIndex(pdm, pOemDev, pDevDMode, nullptr, pOemDev->nPaperSize);
    pdm->dmOrientation = pOemDev->nOrientation;
    pdm->dmPaperSize = pOemDev->nPaperSize;
    SHORTSIZE paper = pOemDev->sizPaper;
    pdm->dmPaperLength = paper.cy;
    pdm->dmPaperWidth = paper.cx;
    pdm->dmCopies = static_cast<short>(pOemDev->nCopies);
    pdm->dmDefaultSource = pOemDev->nDefaultSource;
    pdm->dmPrintQuality = pOemDev->nResoH;
    SetPublicColor(pCmnDc, pdm, pOemDev);
    BOOL bOpened = FALSE;
    DWORD dwCtrl = ExcelJobCtrlOf(pszPrinterName, &bOpened);
    // Needs both the running process to be Excel and a nonzero control value. The value also
    // counts when it is only the default, because bOpened is not consulted here.
    INT nExcelSimplex = DmIsExcelProcess() && dwCtrl != 0 ? 1 : 0;
    SetPublicDuplex(pdm, pOemDev, nExcelSimplex, GetBuiltinDefaultOEMDev());
    pdm->dmYResolution = pOemDev->nResoV;
    // Other values of nTTFont leave dmTTOption as it was.
    if (pOemDev->nTTFont == 0) {
        pdm->dmTTOption = DMTT_SUBDEV;
    } else if (pOemDev->nTTFont == 1) {
        pdm->dmTTOption = DMTT_DOWNLOAD;
    }
    pdm->dmMediaType = static_cast<DWORD>(static_cast<LONG>(pOemDev->nMediaType));
    COLORICM icm = pOemDev->ColorICM;
    pdm->dmICMMethod = icm.nMethod;
    pdm->dmICMIntent = icm.nIntent;
    pdm->dmFields |= DM_COLLATE;
    // A paper missing from the list has no name, so the flag and the old form name are both
    // cleared, lest the name contradict dmPaperSize.
    if (nIndex >= 0) {
        GetPaperListName(pdm, pOemDev, pDevDMode, nullptr, nIndex, pdm->dmFormName, CCHFORMNAME, nullptr);
    } else {
        pdm->dmFields &= ~DM_FORMNAME;
        ZeroMemory(pdm->dmFormName, sizeof(pdm->dmFormName));
    }
    return 1;
}

// Takes over the valid fields of pdmIn one by one, corrects the combination, then rebuilds pdmOut
// from the result. An unusable value is skipped or limited and does not fail the merge; 0 is
// returned only for a null pOemDev or a failed allocation.
extern "C" __declspec(dllexport) INT WINAPI
    Prc_MergeDMode(PDEVMODEW pdmOut, POEMDEV pOemDev, LPVOID pReserved, const DEVMODEW* pdmIn,
                   LPCWSTR pszPrinterName, const DEVOPTION* pDevOption) {
    UNREFERENCED_PARAMETER(pReserved);
    if (!pOemDev) {
        return 0;
    }
    // Zeroed device settings in which only DevOption is filled in; the paper functions need them.
    // They must live until Prc_UpdateCmnDModeArea has run.
    PDEVDMODE pScratch = static_cast<PDEVDMODE>(LocalAlloc(LPTR, sizeof(DEVDMODE)));
    if (!pScratch) {
        return 0;
    }
    if (pDevOption) {
        CopyMemory(&pScratch->DevOption, pDevOption, sizeof(DEVOPTION));
    } else {
        ResetDevOption(&pScratch->DevOption);
    }
    DEVMODEW in;
    // Works on a local copy, so pdmIn may be null, short, or the same record as pdmOut.
    CopyCoveredPublicPart(pdmIn, &in);
    DWORD dwFields = in.dmFields;

    if ((dwFields & DM_ORIENTATION) &&
        (in.dmOrientation == DMORIENT_PORTRAIT || in.dmOrientation == DMORIENT_LANDSCAPE)) {
        pOemDev->nOrientation = static_cast<BYTE>(in.dmOrientation);
    }
    // Only DM_PAPERSIZE starts a paper change; the length or width flag alone has no effect.
    if (dwFields & DM_PAPERSIZE) {
        MergePaper(pOemDev, &in, pScratch);
    }
    if ((dwFields & DM_MEDIATYPE) &&
        FindMediaTypeIndex(nullptr, nullptr, nullptr, static_cast<INT>(in.dmMediaType)) >= 0) {
        pOemDev->nMediaType = static_cast<SHORT>(in.dmMediaType & 0xFFFF);
    }
    if (dwFields & DM_COPIES) {
        INT n = in.dmCopies;
        INT nMax = GetMaxCopies(nullptr, pOemDev, nullptr);
        // The upper limit is applied first, so the result is at least 1 even if the maximum is 0.
        // With a maximum of 99, 500 becomes 99 and 0 becomes 1.
        if (n > nMax) {
            n = nMax;
        }
        if (n < 1) {
            n = 1;
        }
        pOemDev->nCopies = static_cast<WORD>(n);
    }
    if ((dwFields & DM_DEFAULTSOURCE) &&
        FindInTrayIndex(nullptr, nullptr, nullptr, in.dmDefaultSource) >= 0) {
        pOemDev->nDefaultSource = in.dmDefaultSource;
    }
    // Either flag leads to a comparison of both values, so an application that fills in only one
    // of them changes the resolution only if the pair still matches an entry.
    if (dwFields & (DM_PRINTQUALITY | DM_YRESOLUTION)) {
        MergeResolution(pOemDev, &in);
    }
    if (dwFields & DM_COLOR) {
        MergeColor(pOemDev, &in, pszPrinterName);
    }
    BOOL bOpened = FALSE;
    DWORD dwCtrl = ExcelJobCtrlOf(pszPrinterName, &bOpened);
    WCHAR szProcess[16];
    // The process name comes from the private record, not from the process running now. The last
    // character is forced to NUL in case the field is full.
    CopyMemory(szProcess, reinterpret_cast<const BYTE*>(pOemDev) + offsetof(OEMDEV, szProcessName),
               sizeof(szProcess));
    szProcess[15] = 0;
    // Here bOpened does count: if the printer could not be opened, the default control value alone
    // does not stop the duplex merge.
    BOOL bExcelKeep = bOpened && dwCtrl != 0 && lstrcmpiW(szProcess, TEXT("EXCEL.EXE")) == 0;
    if ((dwFields & DM_DUPLEX) && !bExcelKeep) {
        MergeDuplex(pOemDev, &in);
    }
    // Collation goes straight from input to output here, as Prc_UpdateCmnDModeArea does not write
    // dmCollate.
    if ((dwFields & DM_COLLATE) && pdmOut && (in.dmCollate == 0 || in.dmCollate == 1)) {
        pdmOut->dmCollate = in.dmCollate;
    }
    // The corrections follow all the merges because they judge the combined settings; before a
    // later merge they could be undone by it.
    FixBindingEdge(pOemDev);
    FixPageLayout(pOemDev);
    FixBookletOrder(pOemDev);
    FixLayoutMode(pOemDev);
    if (pdmOut) {
        // Called after the corrections, so pdmOut shows the settings in force and not merely those
        // requested. It receives the same device options that MergePaper used.
        Prc_UpdateCmnDModeArea(pdmOut, pOemDev, pScratch, nullptr, pszPrinterName);
    }
    LocalFree(pScratch);
    return 1;
}

extern "C" __declspec(dllexport) INT WINAPI
    Prc_NormalizeDMode(PDEVMODEW pdm, POEMDEV pOemDev, LPVOID pReserved, LPCWSTR pszPrinterName,
                       PDEVDMODE pDevDMode) {
    // No record is read or changed, and the result is 1 for any arguments, null pointers included.
    UNREFERENCED_PARAMETER(pdm);
    UNREFERENCED_PARAMETER(pOemDev);
    UNREFERENCED_PARAMETER(pReserved);
    UNREFERENCED_PARAMETER(pszPrinterName);
    UNREFERENCED_PARAMETER(pDevDMode);
    return 1;
}
