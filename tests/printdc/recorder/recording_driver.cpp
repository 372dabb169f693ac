// The recording driver: a rendering library with the same entry as the real one (QueryFunctionTblPtr)
// whose hooks log every call with its arguments, one line each, and write a small job so that the
// spooler receives bytes. Its device is an A4 or Letter page at 300 dpi on a device-managed surface that
// hooks every drawing call.
//
// Settings (environment): WDRX7T_RECORDER_FAIL = EnablePDEV | EnableSurface makes that call fail with
// ERROR_NOT_SUPPORTED; WDRX7T_RECORDER_BANDING=1 marks the surface for banding (two bands per page);
// WDRX7T_RECORDER_FONTS=N offers N device fonts; WDRX7T_RECORDER_SURFACE=bitmap makes the surface a white
// engine bitmap that hooks nothing, so that the engine draws everything, and escape kReadPixels copies
// its pixels out.
#include <windows.h>
#include <winddi.h>
#include <winspool.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "call_log.hpp"

namespace {

using recorder::Hex;
using recorder::LogLine;

// The engine's services, taken directly.
#define ENG(name) (&name)

// ExtEscape code that copies a rectangle of the bitmap surface (RECTL in) as rows of 24-bit pixels,
// blue first and without padding, to the output.
constexpr ULONG kReadPixels = 0x7E01;

// The device state behind the DHPDEV handle. RecEnablePDEV allocates it and returns its address,
// the hooks get it back by a cast or through PdevOf, and RecDisablePDEV deletes it, so the handle
// must not be used after that call.
struct RecPdev {
    // The handle received as hDriver. Emit writes the job bytes to it; this struct does not own it
    // and RecDisablePDEV does not close it.
    HANDLE hPrinter = nullptr;
    // Stored at enable time and again by RecCompletePDEV; RecEnableSurface associates the surface
    // with the value held at that moment.
    HDEV hdev = nullptr;
    HPALETTE hpal = nullptr;
    HSURF hsurf = nullptr;
    SIZEL sizl{0, 0};
    // Index of the current band within the page: RecStartBanding sets it to 0 and RecNextBand
    // counts it up.
    int nBand = 0;
    // Pages started since RecStartDoc. RecResetPDEV copies it to the new device so that page
    // numbers continue.
    DWORD dwPages = 0;
    DWORD dwStop = 0;      // the stop flag of the private escapes
    BYTE abJobId[27] = {}; // the job identifier text they set
    bool bJobIdSet = false;
};

// Relies on dhpdev holding the pointer that RecEnablePDEV returned, which the engine places in the
// SURFOBJ. A null surface gives null, which Emit and ImageEscape accept, but the banding hooks use
// the result unchecked and so need a surface.
RecPdev* PdevOf(SURFOBJ* pso) {
    return pso != nullptr ? reinterpret_cast<RecPdev*>(pso->dhpdev) : nullptr;
}

// Sends raw bytes to the spooler. Without a device or printer handle the text is dropped, and the
// result of WritePrinter is ignored, so a failed write does not change what the calling hook
// returns.
void Emit(RecPdev* pdev, const std::string& text) {
    if (pdev == nullptr || pdev->hPrinter == nullptr) {
        return;
    }
    DWORD cbWritten = 0;
    WritePrinter(pdev->hPrinter, const_cast<char*>(text.data()), static_cast<DWORD>(text.size()), &cbWritten);
}

// A null pointer is logged as the word null, so the log tells a missing rectangle from an empty
// one such as (0,0,0,0).
std::string Rect(const RECTL* prcl) {
    if (prcl == nullptr) {
        return "null";
    }
    std::ostringstream o;
    o << "(" << prcl->left << "," << prcl->top << "," << prcl->right << "," << prcl->bottom << ")";
    return o.str();
}

std::string Point(const POINTL* pptl) {
    if (pptl == nullptr) {
        return "null";
    }
    std::ostringstream o;
    o << "(" << pptl->x << "," << pptl->y << ")";
    return o.str();
}

// Logs the complexity class and the bounding rectangle but does not enumerate the rectangles of a
// complex region. Two different regions with the same bounds therefore give the same text. The
// cast to int makes the byte print as a number, not as a character.
std::string Clip(CLIPOBJ* pco) {
    if (pco == nullptr) {
        return "null";
    }
    std::ostringstream o;
    o << "{complexity=" << static_cast<int>(pco->iDComplexity) << " bounds=" << Rect(&pco->rclBounds) << "}";
    return o.str();
}

std::string Brush(BRUSHOBJ* pbo) {
    if (pbo == nullptr) {
        return "null";
    }
    std::ostringstream o;
    // The engine sets iSolidColor to 0xFFFFFFFF when the brush is not a solid colour; any other
    // value is the colour itself.
    if (pbo->iSolidColor != 0xFFFFFFFF) {
        o << "solid(0x" << std::hex << pbo->iSolidColor << ")";
    } else {
        o << "pattern";
        // Asking for the realized brush makes the engine call RecRealizeBrush if that has not
        // happened yet. As the drawing hooks build their text before they log it, the
        // DrvRealizeBrush line then stands ahead of the line of the call that uses the brush.
        if (auto pfn = ENG(BRUSHOBJ_pvGetRbrush)) {
            o << (pfn(pbo) != nullptr ? "(realized)" : "(unrealized)");
        }
    }
    return o.str();
}

// A surface: its size, format and a hash of its visible rows from the top.
std::string Surface(SURFOBJ* pso) {
    if (pso == nullptr) {
        return "null";
    }
    std::ostringstream o;
    o << "{type=" << pso->iType << " size=" << pso->sizlBitmap.cx << "x" << pso->sizlBitmap.cy
      << " format=" << pso->iBitmapFormat;
    // A device-managed surface has no pixel memory, so pvScan0 is null and only the size and
    // format are logged.
    if (pso->pvScan0 != nullptr) {
        // Bits per pixel indexed by the BMF constant, from BMF_1BPP = 1 to BMF_32BPP = 6. Formats
        // from 7 up are compressed and get 0 bits, which makes the row length 0 and leaves the
        // hash at its start value.
        static const int s_bits[] = {0, 1, 4, 8, 16, 24, 32};
        int bpp = pso->iBitmapFormat < 7 ? s_bits[pso->iBitmapFormat] : 0;
        // Bytes of a row that hold pixels, rounded up: 10 pixels at 1 bit give (10 + 7) / 8 = 2
        // bytes, at 24 bits (240 + 7) / 8 = 30. Alignment padding stays out of the hash, since its
        // contents mean nothing.
        size_t cbRow = (static_cast<size_t>(pso->sizlBitmap.cx) * bpp + 7) / 8;
        unsigned long long h = 0xCBF29CE484222325ull;
        // pvScan0 is the top row and lDelta is negative for a bottom-up bitmap, hence the signed
        // offset. The hash of one row seeds the next, so the same pixels give the same value
        // whichever way the rows lie in memory.
        for (LONG y = 0; y < pso->sizlBitmap.cy; ++y) {
            const BYTE* row =
                static_cast<const BYTE*>(pso->pvScan0) + static_cast<ptrdiff_t>(y) * pso->lDelta;
            h = recorder::Fnv1a(row, cbRow, h);
        }
        o << " delta=" << pso->lDelta << " bits=" << Hex(h);
    }
    o << "}";
    return o.str();
}

std::string Path(PATHOBJ* ppo) {
    auto start = ENG(PATHOBJ_vEnumStart);
    auto next = ENG(PATHOBJ_bEnum);
    if (ppo == nullptr || start == nullptr || next == nullptr) {
        return "null";
    }
    std::ostringstream o;
    o << "[";
    // Enumeration state lives in the PATHOBJ, so it has to be rewound before the first
    // PATHOBJ_bEnum call.
    start(ppo);
    BOOL bMore;
    do {
        PATHDATA pd{};
        // The return value says whether more data follows, and the last batch arrives together
        // with FALSE. That is why the test stands at the end of the loop: testing first would lose
        // the final records.
        bMore = next(ppo, &pd);
        // In a do-while loop, continue jumps to the condition, so an empty last batch still ends
        // the loop.
        if (pd.count == 0) {
            continue;
        }
        o << "{flags=0x" << std::hex << pd.flags << std::dec << ":";
        for (ULONG i = 0; i < pd.count; ++i) {
            // Points are logged as raw 28.4 fixed-point numbers, sixteen to the pixel: a logged
            // 160 means pixel 10, and 168 means 10.5.
            o << " " << pd.pptfx[i].x << "," << pd.pptfx[i].y;
        }
        o << "}";
    } while (bMore);
    o << "]";
    return o.str();
}

// Line attributes with the style array: cosmetic lengths are whole style units, geometric ones world
// units.
std::string Lines(LINEATTRS* pla) {
    if (pla == nullptr) {
        return "null";
    }
    // Widths and styles are unions of float and long, and this flag says which member is valid.
    // Reading the wrong one would log the bit pattern: a float 1.0 would come out as 1065353216.
    const bool bGeometric = (pla->fl & LA_GEOMETRIC) != 0;
    std::ostringstream o;
    o << "{fl=0x" << std::hex << pla->fl << std::dec << " join=" << pla->iJoin << " cap=" << pla->iEndCap;
    if (bGeometric) {
        o << " width=" << pla->elWidth.e << " miter=" << pla->eMiterLimit;
    } else {
        o << " width=" << pla->elWidth.l;
    }
    o << " style=[";
    // A solid line has no style array, so both the count and the pointer are tested and the result
    // is an empty list.
    for (ULONG i = 0; i < pla->cstyle && pla->pstyle != nullptr; ++i) {
        o << (i ? "," : "");
        if (bGeometric) {
            o << pla->pstyle[i].e;
        } else {
            o << pla->pstyle[i].l;
        }
    }
    o << "] state=";
    if (bGeometric) {
        o << pla->elStyleState.e;
    } else {
        o << pla->elStyleState.l;
    }
    o << "}";
    return o.str();
}

// A transform's matrix (eM11, eM12, eM21, eM22).
std::string Xform(XFORMOBJ* pxo) {
    // The translation is fetched with the rest but not logged. A null object and a failed query
    // both come out as null.
    XFORML m{};
    if (pxo == nullptr || XFORMOBJ_iGetXform(pxo, &m) == DDI_ERROR) {
        return "null";
    }
    std::ostringstream o;
    o << "{" << m.eM11 << "," << m.eM12 << "," << m.eM21 << "," << m.eM22 << "}";
    return o.str();
}

// ---- PDEV and surface ---------------------------------------------------------------------------------
DHPDEV APIENTRY RecEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                              ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                              LPWSTR pwszDeviceName, HANDLE hDriver) {
    std::ostringstream o;
    o << "DrvEnablePDEV(devmode=";
    if (pdm != nullptr) {
        o << "{size=" << pdm->dmSize << " extra=" << pdm->dmDriverExtra
          << " orientation=" << pdm->dmOrientation << " paper=" << pdm->dmPaperSize
          << " copies=" << pdm->dmCopies << " color=" << pdm->dmColor << "}";
    } else {
        o << "null";
    }
    o << ", log=" << recorder::Utf8(pwszLogAddress) << ", cPat=" << cPat << ", cjCaps=" << cjCaps
      << ", cjDevInfo=" << cjDevInfo << ", hdev=" << (hdev ? "set" : "null")
      << ", device=" << recorder::Utf8(pwszDeviceName) << ", printer=" << (hDriver ? "set" : "null") << ")";
    // Logged before the failure setting is looked at, so that a refused call still leaves its
    // line.
    LogLine(o.str());
    if (recorder::Setting(TEXT("WDRX7T_RECORDER_FAIL")) == "EnablePDEV") {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // Owned by the engine's handle from the return below until RecDisablePDEV.
    auto* pdev = new RecPdev;
    pdev->hPrinter = hDriver;
    pdev->hdev = hdev;
    // A4 (or Letter) at 300 dpi, landscape when asked.
    bool bLetter = pdm != nullptr && (pdm->dmFields & DM_PAPERSIZE) && pdm->dmPaperSize == DMPAPER_LETTER;
    // Paper size in pixels at 300 dpi: Letter is 8.5 x 300 = 2550 by 11 x 300 = 3300, and A4 is
    // 210 mm / 25.4 x 300 = 2480 by 297 mm / 25.4 x 300 = 3508. A paper size or orientation counts
    // only when its bit in dmFields is set, so a missing DEVMODE gives A4 portrait.
    LONG cx = bLetter ? 2550 : 2480, cy = bLetter ? 3300 : 3508;
    if (pdm != nullptr && (pdm->dmFields & DM_ORIENTATION) && pdm->dmOrientation == DMORIENT_LANDSCAPE) {
        LONG t = cx;
        cx = cy;
        cy = t;
    }
    pdev->sizl = SIZEL{cx, cy};
    GDIINFO gi{};
    gi.ulVersion = 0x400;
    gi.ulTechnology = DT_RASPRINTER;
    // Pixels to whole millimetres, pixels / 300 x 25.4 in integer steps: 2480 x 254 / 3000 gives
    // 209 and 3508 x 254 / 3000 gives 297, the fraction being cut off. The swap for landscape has
    // to come before this, because the resolution and size fields all derive from cx and cy.
    gi.ulHorzSize = static_cast<ULONG>(cx * 254 / 3000);
    gi.ulVertSize = static_cast<ULONG>(cy * 254 / 3000);
    gi.ulHorzRes = static_cast<ULONG>(cx);
    gi.ulVertRes = static_cast<ULONG>(cy);
    gi.cBitsPixel = 24;
    gi.cPlanes = 1;
    gi.ulNumColors = 0xFFFFFF;
    gi.ulLogPixelsX = gi.ulLogPixelsY = 300;
    gi.ulAspectX = gi.ulAspectY = 300;
    // The diagonal of the two aspects: the square root of 300² + 300² is 424.26, cut to 424.
    gi.ulAspectXY = 424;
    gi.flTextCaps = 0x419;
    gi.szlPhysSize = SIZEL{cx, cy};
    gi.ulHTOutputFormat = HT_FORMAT_24BPP;
    // A style unit of three pixels.
    gi.xStyleStep = 1;
    gi.yStyleStep = 1;
    // A pixel advances the style by xStyleStep / denStyleStep = 1/3 unit, so a cosmetic dash of 2
    // units covers 6 pixels.
    gi.denStyleStep = 3;
    // Copies no more than the caller's buffer holds. With a smaller cjCaps the structure is cut
    // short, and with a larger one the bytes past it stay as they were.
    std::memcpy(pdevcaps, &gi, cjCaps < sizeof gi ? cjCaps : sizeof gi);
    DEVINFO di{};
    di.flGraphicsCaps =
        GCAPS_BEZIERS | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL | GCAPS_HALFTONE | GCAPS_OPAQUERECT;
    di.iDitherFormat = BMF_24BPP;
    // An unset variable reads as an empty string, which atoi turns into 0, so no device fonts are
    // offered by default.
    di.cFonts = static_cast<ULONG>(std::atoi(recorder::Setting(TEXT("WDRX7T_RECORDER_FONTS")).c_str()));
    if (auto pfn = ENG(EngCreatePalette)) {
        // A bitmap surface keeps its pixels blue first, as a DIB does.
        const bool bBitmap = recorder::Setting(TEXT("WDRX7T_RECORDER_SURFACE")) == "bitmap";
        // Kept in the device state because the engine is only lent the handle through hpalDefault;
        // RecDisablePDEV deletes it.
        pdev->hpal = pfn(bBitmap ? PAL_BGR : PAL_RGB, 0, nullptr, 0, 0, 0);
    }
    di.hpalDefault = pdev->hpal;
    std::memcpy(pdi, &di, cjDevInfo < sizeof di ? cjDevInfo : sizeof di);
    // No hatch pattern surfaces are supplied. The slots are cleared so that the caller finds null
    // handles there and not leftover values.
    for (ULONG i = 0; i < cPat && phsurfPatterns != nullptr; ++i) {
        phsurfPatterns[i] = nullptr;
    }
    return reinterpret_cast<DHPDEV>(pdev);
}

// Has to run before RecEnableSurface, which passes the stored handle to EngAssociateSurface.
VOID APIENTRY RecCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    LogLine(std::string("DrvCompletePDEV(hdev=") + (hdev ? "set" : "null") + ")");
    reinterpret_cast<RecPdev*>(dhpdev)->hdev = hdev;
}

// Hands the page count to the new device: after two pages on the old one, the next RecStartPage
// writes PAGE 3. Nothing else is carried over, so the stop flag and the job identifier start out
// cleared. The old state is not freed here but by its own RecDisablePDEV call.
BOOL APIENTRY RecResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
    LogLine(std::string("DrvResetPDEV(old=") + (dhpdevOld ? "set" : "null") +
            ", new=" + (dhpdevNew ? "set" : "null") + ")");
    auto* pOld = reinterpret_cast<RecPdev*>(dhpdevOld);
    auto* pNew = reinterpret_cast<RecPdev*>(dhpdevNew);
    pNew->dwPages = pOld->dwPages;
    return TRUE;
}

// Frees the palette and then the state itself. The surface is not touched, so RecDisableSurface
// must have run before, while the state still holds its handle.
VOID APIENTRY RecDisablePDEV(DHPDEV dhpdev) {
    LogLine("DrvDisablePDEV()");
    auto* pdev = reinterpret_cast<RecPdev*>(dhpdev);
    if (pdev->hpal != nullptr) {
        if (auto pfn = ENG(EngDeletePalette)) {
            pfn(pdev->hpal);
        }
    }
    delete pdev;
}

HSURF APIENTRY RecEnableSurface(DHPDEV dhpdev) {
    auto* pdev = reinterpret_cast<RecPdev*>(dhpdev);
    std::ostringstream o;
    o << "DrvEnableSurface(size=" << pdev->sizl.cx << "x" << pdev->sizl.cy << ")";
    LogLine(o.str());
    if (recorder::Setting(TEXT("WDRX7T_RECORDER_FAIL")) == "EnableSurface") {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto create = ENG(EngCreateDeviceSurface);
    auto associate = ENG(EngAssociateSurface);
    if (create == nullptr || associate == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    const bool bBitmap = recorder::Setting(TEXT("WDRX7T_RECORDER_SURFACE")) == "bitmap";
    HSURF hsurf = nullptr;
    if (bBitmap) {
        // A zero width and null bits leave the row length and the pixel memory to the engine;
        // BMF_TOPDOWN puts the first row at the lowest address.
        hsurf = reinterpret_cast<HSURF>(EngCreateBitmap(pdev->sizl, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
        // The pixels can be reached only through a locked SURFOBJ. Setting three bytes per pixel
        // to 0xFF makes the page white, like blank paper, and the lock is given back before the
        // surface is associated.
        if (SURFOBJ* pso = hsurf != nullptr ? EngLockSurface(hsurf) : nullptr) {
            for (LONG y = 0; y < pso->sizlBitmap.cy; ++y) {
                std::memset(static_cast<BYTE*>(pso->pvScan0) + static_cast<ptrdiff_t>(y) * pso->lDelta, 0xFF,
                            static_cast<size_t>(pso->sizlBitmap.cx) * 3);
            }
            EngUnlockSurface(pso);
        }
    } else {
        // The device state doubles as the surface handle. Such a surface has no pixels of its own,
        // so the kReadPixels escape answers 0 for it.
        hsurf = create(reinterpret_cast<DHSURF>(pdev), pdev->sizl, BMF_24BPP);
    }
    if (hsurf == nullptr) {
        return nullptr;
    }
    // A flag sends that kind of drawing to the matching hook in g_Table. With 0 the engine draws
    // into the bitmap itself and the drawing hooks log nothing for it. A flag added here needs an
    // entry in the table as well.
    FLONG hooks = bBitmap ? 0
                          : HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH |
                                HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_LINETO | HOOK_COPYBITS |
                                HOOK_STRETCHBLTROP | HOOK_GRADIENTFILL;
    if (!associate(hsurf, pdev->hdev, hooks)) {
        // The handle is not yet in the device state, so RecDisableSurface could not find it; it
        // has to be deleted here or it would leak.
        if (auto del = ENG(EngDeleteSurface)) {
            del(hsurf);
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (recorder::Setting(TEXT("WDRX7T_RECORDER_BANDING")) == "1") {
        if (auto mark = ENG(EngMarkBandingSurface)) {
            mark(hsurf);
        }
    }
    pdev->hsurf = hsurf;
    return hsurf;
}

VOID APIENTRY RecDisableSurface(DHPDEV dhpdev) {
    LogLine("DrvDisableSurface()");
    auto* pdev = reinterpret_cast<RecPdev*>(dhpdev);
    if (pdev->hsurf != nullptr) {
        if (auto del = ENG(EngDeleteSurface)) {
            del(pdev->hsurf);
        }
        // Cleared so that a repeated call does not delete the same surface twice.
        pdev->hsurf = nullptr;
    }
}

VOID APIENTRY RecDisableDriver() {
    LogLine("DrvDisableDriver()");
}

// ---- Document and page ---------------------------------------------------------------------------------
BOOL APIENTRY RecStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
    std::ostringstream o;
    o << "DrvStartDoc(doc=" << recorder::Utf8(pwszDocName) << ", job=" << dwJobId << ")";
    LogLine(o.str());
    RecPdev* pdev = PdevOf(pso);
    if (pdev != nullptr) {
        // Numbering restarts with the document, so the first RecStartPage of a job writes PAGE 1.
        pdev->dwPages = 0;
    }
    Emit(pdev, "RECORDING JOB " + recorder::Utf8(pwszDocName) + "\n");
    return TRUE;
}

BOOL APIENTRY RecStartPage(SURFOBJ* pso) {
    LogLine("DrvStartPage()");
    RecPdev* pdev = PdevOf(pso);
    if (pdev != nullptr) {
        ++pdev->dwPages;
        Emit(pdev, "PAGE " + std::to_string(pdev->dwPages) + "\n");
    }
    return TRUE;
}

BOOL APIENTRY RecSendPage(SURFOBJ* pso) {
    LogLine("DrvSendPage()");
    Emit(PdevOf(pso), "END PAGE\n");
    return TRUE;
}

BOOL APIENTRY RecEndDoc(SURFOBJ* pso, FLONG fl) {
    LogLine("DrvEndDoc(flags=" + std::to_string(fl) + ")");
    // ED_ABORTDOC marks a cancelled job; the closing text lets the spooled bytes show which way
    // the job ended.
    Emit(PdevOf(pso), fl & ED_ABORTDOC ? "ABORTED\n" : "END JOB\n");
    return TRUE;
}

// Called once per page before drawing when the surface is marked for banding. The first band
// begins at the page origin, and the reset is what lets RecNextBand count afresh on the next page.
BOOL APIENTRY RecStartBanding(SURFOBJ* pso, POINTL* pptl) {
    LogLine("DrvStartBanding()");
    RecPdev* pdev = PdevOf(pso);
    pdev->nBand = 0;
    *pptl = POINTL{0, 0};
    return TRUE;
}

// Gives the origin of the next band, or (-1,-1) when the page is finished. On A4 portrait,
// RecStartBanding gives (0,0), the first call here (0,1754) and the second (-1,-1).
BOOL APIENTRY RecNextBand(SURFOBJ* pso, POINTL* pptl) {
    RecPdev* pdev = PdevOf(pso);
    ++pdev->nBand;
    if (pdev->nBand >= 2) {
        *pptl = POINTL{-1, -1};
    } else {
        *pptl = POINTL{0, pdev->sizl.cy / 2};
    }
    // Logged after the origin is worked out, so the line shows the answer and not the caller's
    // input.
    LogLine("DrvNextBand(" + Point(pptl) + ")");
    return TRUE;
}

LONG ImageEscape(RecPdev* pdev, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

// Tries three answers in turn: the pixel copy, then ImageEscape for private codes, then a pattern
// that depends on the buffer sizes. The call is logged first with at most 16 input bytes, so
// longer input is visible only through cjIn.
ULONG APIENTRY RecEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    std::ostringstream o;
    o << "DrvEscape(code=" << iEsc << ", cjIn=" << cjIn << ", in=" << pvIn << ", bytes=";
    for (ULONG i = 0; i < cjIn && i < 16 && pvIn != nullptr; ++i) {
        char sz[4];
        std::snprintf(sz, sizeof sz, "%02x", static_cast<const BYTE*>(pvIn)[i]);
        o << sz;
    }
    o << ", cjOut=" << cjOut << ", out=" << pvOut << ")";
    LogLine(o.str());
    if (iEsc == kReadPixels) {
        if (pso == nullptr || pso->pvScan0 == nullptr || pvIn == nullptr || cjIn < sizeof(RECTL)) {
            return 0;
        }
        RECTL r{};
        // Copied out because the input is a plain byte buffer with no promise of alignment for a
        // RECTL.
        std::memcpy(&r, pvIn, sizeof r);
        // The bounds and order tests come before the size test, so its product is formed from
        // positive sides no larger than the surface. A rectangle of 10 by 2 pixels needs 10 x 2 x
        // 3 = 60 output bytes. A failed test returns 0 with the output untouched.
        if (r.left < 0 || r.top < 0 || r.right > pso->sizlBitmap.cx || r.bottom > pso->sizlBitmap.cy ||
            r.left >= r.right || r.top >= r.bottom ||
            cjOut < static_cast<ULONG>((r.right - r.left) * (r.bottom - r.top) * 3) || pvOut == nullptr) {
            return 0;
        }
        BYTE* out = static_cast<BYTE*>(pvOut);
        for (LONG y = r.top; y < r.bottom; ++y) {
            const BYTE* row =
                static_cast<const BYTE*>(pso->pvScan0) + static_cast<ptrdiff_t>(y) * pso->lDelta;
            // The offset of 3 bytes per pixel matches the BMF_24BPP bitmap made in
            // RecEnableSurface. Rows are packed: 10 pixels advance the output by 30 bytes,
            // whatever the surface stride is.
            std::memcpy(out, row + r.left * 3, static_cast<size_t>(r.right - r.left) * 3);
            out += (r.right - r.left) * 3;
        }
        return 1;
    }
    LONG lImage = ImageEscape(PdevOf(pso), iEsc, cjIn, pvIn, cjOut, pvOut);
    // A value of 0 or 1 is a finished answer; -1 means ImageEscape did not take the code and the
    // pattern below applies.
    if (lImage >= 0) {
        return static_cast<ULONG>(lImage);
    }
    // The answer: the output filled with 0xA0, 0xA1, ... and a result that depends on both sizes.
    for (ULONG i = 0; i < cjOut && pvOut != nullptr; ++i) {
        // The value wraps at a byte: index 0 gives 0xA0, index 95 gives 0xFF and index 96 gives
        // 0x00.
        static_cast<BYTE*>(pvOut)[i] = static_cast<BYTE>(0xA0 + i);
    }
    // With 4 bytes in and 8 out the result is 1012, so a caller can check that both sizes arrived
    // unchanged.
    return 1000 + cjIn + cjOut;
}

// ---- Private escapes answered from a context image ------------------------------------------------------
// With WDRX7T_RECORDER_CONTEXT naming a file (a Windows path) the private codes of the user-interface core
// are answered as the rendering core would: the context copy is the file's first 36,464 bytes (with the job
// identifier text the escapes set at 28,478), the page records for the coverage code are the 544-byte records
// that follow it (as many as the i16 at 28,352 counts), the stop codes set a flag that the query codes read,
// and every other private code is served without an effect.
constexpr ULONG kContextSize = 36464;
constexpr ULONG kPageRecordSize = 544;

// Reads the file afresh on each call, so a changed file takes effect at the next escape. Returns
// false when the variable is unset, the path does not fit the buffer or the file cannot be opened;
// ImageEscape then answers -1.
bool ContextImage(std::vector<BYTE>& image) {
    WCHAR szPath[MAX_PATH];
    DWORD cch = GetEnvironmentVariableW(TEXT("WDRX7T_RECORDER_CONTEXT"), szPath, MAX_PATH);
    if (cch == 0 || cch >= MAX_PATH) {
        return false;
    }
    HANDLE h = CreateFileW(szPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD cb = GetFileSize(h, nullptr);
    // Padded with zeros to at least the context size, so the fixed offsets used by ImageEscape
    // stay inside the buffer even when the file is short. Bytes that the read does not deliver
    // remain zero.
    image.assign(cb >= kContextSize ? cb : kContextSize, 0);
    DWORD cbRead = 0;
    ReadFile(h, image.data(), cb, &cbRead, nullptr);
    CloseHandle(h);
    return true;
}

// The codes that set the stop flag. Each has its query partner one higher in IsQueryStop: 0x40002
// is read back with 0x40003, 0x40011 with 0x40012. The two lists must be kept in step.
bool IsStop(ULONG c) {
    return c == 0x40002 || c == 0x40011 || c == 0x40016 || c == 0x40030 || c == 0x40032;
}
bool IsQueryStop(ULONG c) {
    return c == 0x40003 || c == 0x40012 || c == 0x40017 || c == 0x40031 || c == 0x40033;
}

// -1: not answered from an image (no image, or not a private code).
LONG ImageEscape(RecPdev* pdev, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    std::vector<BYTE> image;
    // The tests run from cheap to costly: the file is opened only for a private code on a real
    // device.
    if (pdev == nullptr || iEsc < 0x10000 || !ContextImage(image)) {
        return -1;
    }
    if (IsStop(iEsc)) {
        // All stop codes share this one flag, so any of them is seen by every query code. Nothing
        // clears it again; a new device starts with 0.
        pdev->dwStop = 1;
        return 1;
    }
    if (IsQueryStop(iEsc)) {
        if (pvOut == nullptr || cjOut < 4) {
            return 0;
        }
        std::memcpy(pvOut, &pdev->dwStop, 4);
        return 1;
    }
    switch (iEsc) {
    case 0x10001:
        // The context is copied whole or not at all: with fewer than 36,464 bytes of room the
        // answer is 0.
        if (pvOut == nullptr || cjOut < kContextSize) {
            return 0;
        }
        // The identifier is laid over the copy in memory, bytes 28,478 to 28,504, and the file
        // keeps its own text. This has to come before the copy to the caller.
        if (pdev->bJobIdSet) {
            std::memcpy(image.data() + 28478, pdev->abJobId, 27);
        }
        std::memcpy(pvOut, image.data(), kContextSize);
        return 1;
    case 0x30007:
        // Asks for 27 bytes of input but keeps 26; the last place is forced to zero so that the
        // stored text is terminated whatever the caller sent.
        if (pvIn == nullptr || cjIn < 27) {
            return 0;
        }
        std::memcpy(pdev->abJobId, pvIn, 26);
        pdev->abJobId[26] = 0;
        pdev->bJobIdSet = true;
        return 1;
    case 0x60001: {
        SHORT nCount = 0;
        std::memcpy(&nCount, image.data() + 28352, 2);
        WORD wIndex = 0;
        if (pvIn == nullptr || cjIn < 2 || pvOut == nullptr || cjOut < kPageRecordSize) {
            return 0;
        }
        std::memcpy(&wIndex, pvIn, 2);
        // Records are numbered from 0 behind the context: index 1 starts at 36,464 + 544 = 37,008
        // and needs an image of at least 37,552 bytes.
        size_t at = kContextSize + static_cast<size_t>(wIndex) * kPageRecordSize;
        // The count is tested for being positive first, because the cast to WORD would turn a
        // negative one into a large limit. The last test covers a file that holds fewer records
        // than its count claims.
        if (nCount <= 0 || wIndex >= static_cast<WORD>(nCount) || at + kPageRecordSize > image.size()) {
            return 0;
        }
        std::memcpy(pvOut, image.data() + at, kPageRecordSize);
        return 1;
    }
    default:
        // Reports success and leaves the output buffer as it was.
        return 1;
    }
}

// ---- Drawing -------------------------------------------------------------------------------------------
BOOL APIENTRY RecBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                        ROP4 rop4) {
    std::ostringstream o;
    o << "DrvBitBlt(dest=" << Rect(prclTrg) << ", src=" << Surface(psoSrc) << ", from=" << Point(pptlSrc)
      << ", mask=" << (psoMask ? Surface(psoMask) + " at " + Point(pptlMask) : std::string("null"))
      << ", clip=" << Clip(pco) << ", xlate=" << (pxlo ? "set" : "null") << ", brush=" << Brush(pbo)
      << ", org=" << Point(pptlBrush) << ", rop4=0x" << std::hex << rop4 << ")";
    LogLine(o.str());
    (void)psoTrg;
    // Reports the drawing as done although nothing is painted. The drawing hooks below work the
    // same way: their effect is the log line, and no drawing reaches the printer.
    return TRUE;
}

BOOL APIENTRY RecCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          POINTL* pptlSrc) {
    std::ostringstream o;
    o << "DrvCopyBits(dest=" << Rect(prclDest) << ", src=" << Surface(psoSrc) << ", from=" << Point(pptlSrc)
      << ", clip=" << Clip(pco) << ", xlate=" << (pxlo ? "set" : "null") << ")";
    LogLine(o.str());
    (void)psoDest;
    return TRUE;
}

BOOL APIENTRY RecStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                            POINTL* pptlMask, ULONG iMode) {
    std::ostringstream o;
    // Both source and destination are rectangles here, so the scale can be read from the line. The
    // mask is noted with its origin, but its pixels are not hashed as they are in RecBitBlt.
    o << "DrvStretchBlt(dest=" << Rect(prclDest) << ", src=" << Surface(psoSrc) << ", from=" << Rect(prclSrc)
      << ", mask=" << (psoMask ? "set" + Point(pptlMask) : std::string("null")) << ", clip=" << Clip(pco)
      << ", xlate=" << (pxlo ? "set" : "null") << ", ca=" << (pca ? "set" : "null")
      << ", htorg=" << Point(pptlHTOrg) << ", mode=" << iMode << ")";
    LogLine(o.str());
    (void)psoDest;
    return TRUE;
}

BOOL APIENTRY RecStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                               XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                               RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
    std::ostringstream o;
    o << "DrvStretchBltROP(dest=" << Rect(prclDest) << ", src=" << Surface(psoSrc)
      << ", from=" << Rect(prclSrc) << ", mask=" << (psoMask ? "set" + Point(pptlMask) : std::string("null"))
      << ", clip=" << Clip(pco) << ", xlate=" << (pxlo ? "set" : "null") << ", ca=" << (pca ? "set" : "null")
      << ", htorg=" << Point(pptlHTOrg) << ", mode=" << iMode << ", brush=" << Brush(pbo) << ", rop4=0x"
      << std::hex << rop4 << ")";
    LogLine(o.str());
    (void)psoDest;
    return TRUE;
}

BOOL APIENTRY RecGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex,
                              ULONG nVertex, PVOID pvMesh, ULONG nMesh, RECTL* prclExtents,
                              POINTL* pptlDitherOrg, ULONG ulMode) {
    std::ostringstream o;
    o << "DrvGradientFill(vertices=[";
    // A vertex is written as position and 16-bit colour channels in hexadecimal: full red at
    // (10,20) gives 10,20:ff00/0/0. The alpha channel is left out. The switch back to decimal
    // keeps the next position readable.
    for (ULONG i = 0; i < nVertex; ++i) {
        o << (i ? " " : "") << pVertex[i].x << "," << pVertex[i].y << ":" << std::hex << pVertex[i].Red << "/"
          << pVertex[i].Green << "/" << pVertex[i].Blue << std::dec;
    }
    o << "], meshes=" << nMesh << ", extents=" << Rect(prclExtents) << ", dither=" << Point(pptlDitherOrg)
      << ", mode=" << ulMode << ", clip=" << Clip(pco) << ", xlate=" << (pxlo ? "set" : "null") << ")";
    LogLine(o.str());
    (void)psoDest;
    (void)pvMesh;
    return TRUE;
}

BOOL APIENTRY RecTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                         RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                         MIX mix) {
    std::ostringstream o;
    // The string and font objects are used without a null test. The glyph count limits how much of
    // the text is read, and a missing text is logged as (null).
    o << "DrvTextOut(text=" << recorder::Utf8(pstro->pwszOrg, pstro->cGlyphs) << ", glyphs=" << pstro->cGlyphs
      << ", positions=[";
    auto start = ENG(STROBJ_vEnumStart);
    auto next = ENG(STROBJ_bEnum);
    if (start != nullptr && next != nullptr) {
        // Glyph positions come in batches, and the last batch arrives together with FALSE, so the
        // loop tests at the end as in Path.
        start(pstro);
        BOOL bMore;
        // Declared outside the loop so that the separator is also right between batches: two
        // glyphs give 36@100,200 37@150,200 even if they come separately.
        bool first = true;
        do {
            ULONG c = 0;
            GLYPHPOS* pgp = nullptr;
            bMore = next(pstro, &c, &pgp);
            for (ULONG i = 0; i < c && pgp != nullptr; ++i) {
                o << (first ? "" : " ") << pgp[i].hg << "@" << pgp[i].ptl.x << "," << pgp[i].ptl.y;
                first = false;
            }
        } while (bMore);
    }
    o << "], background=" << Rect(&pstro->rclBkGround) << ", font={uniq=" << pfo->iUniq << " type=0x"
      << std::hex << pfo->flFontType << std::dec;
    // Hashing the whole font file identifies the font by its contents, independent of iUniq. When
    // the engine supplies no file data, the word none takes the place of the hash.
    if (auto file = ENG(FONTOBJ_pvTrueTypeFontFile)) {
        ULONG cj = 0;
        PVOID pv = file(pfo, &cj);
        o << " file=" << cj << ":" << (pv ? Hex(recorder::Fnv1a(pv, cj)) : std::string("none"));
    }
    o << "}, clip=" << Clip(pco) << ", extra=" << Rect(prclExtra) << ", opaque=" << Rect(prclOpaque)
      << ", fore=" << Brush(pboFore) << ", back=" << Brush(pboOpaque) << ", org=" << Point(pptlOrg)
      << ", mix=0x" << std::hex << mix << ")";
    LogLine(o.str());
    (void)pso;
    return TRUE;
}

ULONG APIENTRY RecGetGlyphMode(DHPDEV, FONTOBJ* pfo) {
    LogLine("DrvGetGlyphMode(uniq=" + std::to_string(pfo ? pfo->iUniq : 0) + ")");
    // Asks the engine for glyphs as bitmaps, not as outlines or bare handles.
    return FO_GLYPHBITS;
}

BOOL APIENTRY RecRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                              XLATEOBJ* pxlo, ULONG iHatch) {
    std::ostringstream o;
    o << "DrvRealizeBrush(pattern=" << Surface(psoPattern) << ", mask=" << (psoMask ? "set" : "null")
      << ", xlate=" << (pxlo ? "set" : "null") << ", hatch=" << iHatch << ")";
    LogLine(o.str());
    (void)psoTarget;
    if (auto alloc = ENG(BRUSHOBJ_pvAllocRbrush)) {
        // The 16 bytes are never filled; the allocation alone gives the brush a non-null
        // realization, which Brush then logs as realized. The engine owns the memory. A failed
        // allocation returns FALSE, and the brush stays unrealized.
        return alloc(pbo, 16) != nullptr;
    }
    return FALSE;
}

BOOL APIENTRY RecPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
    std::ostringstream o;
    o << "DrvPaint(clip=" << Clip(pco) << ", brush=" << Brush(pbo) << ", org=" << Point(pptlBrushOrg)
      << ", mix=0x" << std::hex << mix << ")";
    LogLine(o.str());
    (void)pso;
    return TRUE;
}

BOOL APIENTRY RecFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                          MIX mix, FLONG flOptions) {
    std::ostringstream o;
    o << "DrvFillPath(path=" << Path(ppo) << ", clip=" << Clip(pco) << ", brush=" << Brush(pbo)
      << ", org=" << Point(pptlBrushOrg) << ", mix=0x" << std::hex << mix << ", options=" << flOptions << ")";
    LogLine(o.str());
    (void)pso;
    return TRUE;
}

BOOL APIENTRY RecStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
    std::ostringstream o;
    // The transform is logged with the line attributes because geometric widths are in world units
    // and mean nothing on the device without it.
    o << "DrvStrokePath(path=" << Path(ppo) << ", clip=" << Clip(pco) << ", xform=" << Xform(pxo)
      << ", brush=" << Brush(pbo) << ", org=" << Point(pptlBrushOrg) << ", line=" << Lines(plineattrs)
      << ", mix=0x" << std::hex << mix << ")";
    LogLine(o.str());
    (void)pso;
    return TRUE;
}

BOOL APIENTRY RecStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                   BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                   POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) {
    std::ostringstream o;
    o << "DrvStrokeAndFillPath(path=" << Path(ppo) << ", clip=" << Clip(pco) << ", xform=" << Xform(pxo)
      << ", stroke=" << Brush(pboStroke) << ", line=" << Lines(plineattrs) << ", fill=" << Brush(pboFill)
      << ", org=" << Point(pptlBrushOrg) << ", mix=0x" << std::hex << mixFill << ", options=" << flOptions
      << ")";
    LogLine(o.str());
    (void)pso;
    return TRUE;
}

BOOL APIENTRY RecLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                        RECTL* prclBounds, MIX mix) {
    std::ostringstream o;
    // The end points are whole device pixels, unlike the fixed-point coordinates that Path writes.
    o << "DrvLineTo(" << x1 << "," << y1 << " -> " << x2 << "," << y2 << ", bounds=" << Rect(prclBounds)
      << ", clip=" << Clip(pco) << ", brush=" << Brush(pbo) << ", mix=0x" << std::hex << mix << ")";
    LogLine(o.str());
    (void)pso;
    return TRUE;
}

// ---- Device fonts: faces described by a fixed record --------------------------------------------------
IFIMETRICS g_Ifi = [] {
    // One static record serves all device faces. RecQueryFont returns its address, so it has to
    // outlive the call; apart from the fields set here it is zero.
    IFIMETRICS ifi{};
    ifi.cjThis = sizeof(IFIMETRICS);
    ifi.fwdUnitsPerEm = 1000;
    ifi.usWinWeight = 400;
    return ifi;
}();
// Apart from its size the record is zero: it lists no glyph runs, so the device fonts claim no
// characters.
FD_GLYPHSET g_GlyphSet = [] {
    FD_GLYPHSET gs{};
    gs.cjThis = sizeof(FD_GLYPHSET);
    return gs;
}();

IFIMETRICS* APIENTRY RecQueryFont(DHPDEV, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid) {
    LogLine("DrvQueryFont(file=" + std::to_string(iFile) + ", face=" + std::to_string(iFace) + ")");
    if (pid != nullptr) {
        *pid = 0;
    }
    // Any file and any face other than 0 get the same record; face 0 gets null.
    return iFace != 0 ? &g_Ifi : nullptr;
}

PVOID APIENTRY RecQueryFontTree(DHPDEV, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
    LogLine("DrvQueryFontTree(file=" + std::to_string(iFile) + ", face=" + std::to_string(iFace) +
            ", mode=" + std::to_string(iMode) + ")");
    if (pid != nullptr) {
        *pid = 0;
    }
    // Only the glyph set is answered. Other modes, such as kerning pairs, get null.
    return iMode == QFT_GLYPHSET ? &g_GlyphSet : nullptr;
}

LONG APIENTRY RecQueryFontData(DHPDEV, FONTOBJ*, ULONG iMode, HGLYPH hg, GLYPHDATA*, PVOID, ULONG cjSize) {
    LogLine("DrvQueryFontData(mode=" + std::to_string(iMode) + ", glyph=" + std::to_string(hg) +
            ", size=" + std::to_string(cjSize) + ")");
    // FD_ERROR tells the engine that no glyph data is available, so the output buffers are left
    // untouched.
    return static_cast<LONG>(FD_ERROR);
}

VOID APIENTRY RecDestroyFont(FONTOBJ* pfo) {
    // Nothing is attached to a font by this driver, so there is nothing to free.
    LogLine("DrvDestroyFont(uniq=" + std::to_string(pfo ? pfo->iUniq : 0) + ")");
}

LONG APIENTRY RecQueryTrueTypeOutline(DHPDEV, FONTOBJ*, HGLYPH hg, BOOL bMetricsOnly, GLYPHDATA*, ULONG cjBuf,
                                      TTPOLYGONHEADER*) {
    LogLine("DrvQueryTrueTypeOutline(glyph=" + std::to_string(hg) +
            ", metrics=" + std::to_string(bMetricsOnly) + ", size=" + std::to_string(cjBuf) + ")");
    return static_cast<LONG>(FD_ERROR);
}

// The cast to PFN accepts a function of any signature, so the compiler cannot notice a hook paired
// with the wrong index. Check the parameter list by hand when adding an entry.
#define REC_ENTRY(index, fn)                                                                                 \
    DRVFN {                                                                                                  \
        index, reinterpret_cast<PFN>(fn)                                                                     \
    }

// The engine finds a hook by its index value, so the order of the entries does not matter. The
// types of drawing that really arrive here also depend on the hook flags in RecEnableSurface.
const DRVFN g_Table[] = {
    REC_ENTRY(INDEX_DrvDisableDriver, RecDisableDriver),
    REC_ENTRY(INDEX_DrvEnablePDEV, RecEnablePDEV),
    REC_ENTRY(INDEX_DrvResetPDEV, RecResetPDEV),
    REC_ENTRY(INDEX_DrvCompletePDEV, RecCompletePDEV),
    REC_ENTRY(INDEX_DrvDisablePDEV, RecDisablePDEV),
    REC_ENTRY(INDEX_DrvEnableSurface, RecEnableSurface),
    REC_ENTRY(INDEX_DrvDisableSurface, RecDisableSurface),
    REC_ENTRY(INDEX_DrvBitBlt, RecBitBlt),
    REC_ENTRY(INDEX_DrvStretchBlt, RecStretchBlt),
    REC_ENTRY(INDEX_DrvCopyBits, RecCopyBits),
    REC_ENTRY(INDEX_DrvGradientFill, RecGradientFill),
    REC_ENTRY(INDEX_DrvStretchBltROP, RecStretchBltROP),
    REC_ENTRY(INDEX_DrvTextOut, RecTextOut),
    REC_ENTRY(INDEX_DrvGetGlyphMode, RecGetGlyphMode),
    REC_ENTRY(INDEX_DrvRealizeBrush, RecRealizeBrush),
    REC_ENTRY(INDEX_DrvPaint, RecPaint),
    REC_ENTRY(INDEX_DrvFillPath, RecFillPath),
    REC_ENTRY(INDEX_DrvStrokeAndFillPath, RecStrokeAndFillPath),
    REC_ENTRY(INDEX_DrvLineTo, RecLineTo),
    REC_ENTRY(INDEX_DrvStrokePath, RecStrokePath),
    REC_ENTRY(INDEX_DrvStartDoc, RecStartDoc),
    REC_ENTRY(INDEX_DrvStartPage, RecStartPage),
    REC_ENTRY(INDEX_DrvSendPage, RecSendPage),
    REC_ENTRY(INDEX_DrvEndDoc, RecEndDoc),
    REC_ENTRY(INDEX_DrvStartBanding, RecStartBanding),
    REC_ENTRY(INDEX_DrvNextBand, RecNextBand),
    REC_ENTRY(INDEX_DrvQueryFont, RecQueryFont),
    REC_ENTRY(INDEX_DrvQueryFontTree, RecQueryFontTree),
    REC_ENTRY(INDEX_DrvQueryFontData, RecQueryFontData),
    REC_ENTRY(INDEX_DrvDestroyFont, RecDestroyFont),
    REC_ENTRY(INDEX_DrvQueryTrueTypeOutline, RecQueryTrueTypeOutline),
    REC_ENTRY(INDEX_DrvEscape, RecEscape),
};

constexpr ULONG kEntries = sizeof(g_Table) / sizeof(g_Table[0]);

} // namespace

// Every load of the module counts one up in WDRX7T_RECORDER_RENDER_LOADS, so that a test sees when the
// module was loaded afresh.
extern "C" __declspec(dllexport) BOOL WINAPI DllMain(HINSTANCE, DWORD fdwReason, LPVOID) {
    if (LOWORD(fdwReason) == DLL_PROCESS_ATTACH) {
        std::string loads =
            std::to_string(std::atoi(recorder::Setting(TEXT("WDRX7T_RECORDER_RENDER_LOADS")).c_str()) + 1);
        std::u16string wide(loads.begin(), loads.end());
        SetEnvironmentVariableW(TEXT("WDRX7T_RECORDER_RENDER_LOADS"), wide.c_str());
    }
    return TRUE;
}

// A caller first passes null to learn the number of entries and then a buffer of that many.
// cEntries counts entries, not bytes. The table has 32, so a buffer for 31 is refused with 0 and
// ERROR_BAD_DRIVER_LEVEL, and nothing is copied.
extern "C" __declspec(dllexport) ULONG APIENTRY QueryFunctionTblPtr(DRVFN* pBuffer, ULONG cEntries) {
    if (pBuffer == nullptr) {
        return kEntries;
    }
    if (cEntries < kEntries) {
        SetLastError(ERROR_BAD_DRIVER_LEVEL);
        return 0;
    }
    std::memcpy(pBuffer, g_Table, sizeof g_Table);
    return kEntries;
}

// Ignores its argument, returns 0 and leaves no line in the log.
extern "C" __declspec(dllexport) ULONG APIENTRY SetChildInfo(PVOID) {
    return 0;
}
