// The life of a render context and of its job: PDEV enable and disable with GDIINFO and DEVINFO, the
// render-state events, the device surface and its bands, the document and page framing, the page geometry and
// transform of a page on its own sheet, the page-setup transfer and the side and sheet counters.
#pragma once

#include <windows.h>
#include <winddi.h>

#include "render/jobsettings.h"
#include "render/rdpdev.h"

// ---- Page setup and counters ------------------------------------------------------------------------------

VOID RdPageSetupFromDevmode(const OEMDEV* pOem, RDPAGESETUP* pSetup);
VOID RdPageSetupToDevmode(OEMDEV* pOem, const RDPAGESETUP* pSetup);
VOID RdSetPageSetup(RDPDEV* pdev, const RDPAGESETUP* pSetup);

BOOL RdIsCollate(RDPDEV* pdev);
BOOL RdIsCollatedCopies(RDPDEV* pdev);
LONG RdGetPageSides(RDPDEV* pdev);
VOID RdSetPageSides(RDPDEV* pdev, LONG n);
VOID RdSetOutputSides(RDPDEV* pdev, LONG n);
DWORD RdGetSheetCount(RDPDEV* pdev);

// ---- Geometry
// ----------------------------------------------------------------------------------------------

// The paper geometry of the job's document paper for an orientation (1 portrait, other landscape); the
// 16-byte block is zeroed.
VOID RdCalcPaperGeometry(RDPAPERGEOM* pGeom, LONG* palZero4, const SELFDMODE* pJob, DWORD dwOrientation);
// The geometry of the output sheet.
VOID RdCalcPageGeometry(RDPAPERGEOM* pGeom, SELFDMODE* pJob, DWORD dwOrientation);
// The paper's size and margins in 0.1 mm: the document paper (bOutput 0) or the output paper; FALSE for an
// id the description does not list.
BOOL RdGetPaperExtent(RDPDEV* pdev, LONG nId, BOOL bOutput, LONG* pcx, LONG* pcy, LONG* palMargins);
LONG RdCalcScalePercent(RDPDEV* pdev);
LONG RdCalcFitPercent(LONG cx1, LONG cy1, LONG cx2, LONG cy2);
VOID RdCalcFitScale(RDPDEV* pdev, LONG* plScaleX, LONG* plScaleY);
// Where a page that is not imposed lands on its sheet (fitted and centred); each output may be null.
VOID RdCalcLayoutOrigin(RDPDEV* pdev, LONG* px, LONG* py, LONG* pcx, LONG* pcy);
// The page origin from RdCalcLayoutOrigin; FALSE (nothing set) when imposing.
BOOL RdSetLayoutOrigin(RDPDEV* pdev);
// Poster tiles per side: 2, 3 or 4 for the poster kinds, else 1.
LONG RdGetPosterTiles(RDPDEV* pdev);
// 0.1 mm from dots, any remainder counted as a whole unit.
LONG RdDotsToMm10Up(LONG lDots, LONG lDpi);
// (a x b + c / 2) / c with a 64-bit product; 0 for c = 0.
DWORD RdMulDivRound(DWORD a, DWORD b, DWORD c);
BOOL RdSetPageOriginForPage(RDPDEV* pdev, WORD wPage);
VOID RdApplyPageTransform(RDPDEV* pdev, WORD wPage);
VOID RdResetPageClip(RDPDEV* pdev);

// ---- PDEV life
// -----------------------------------------------------------------------------------------------

// DrvEnablePDEV without the font cache: the description reference, the printer's name, the context with the
// job's settings, its blocks and render-state event 1. Null on any failure, with the reference given back.
RDPDEV* RdEnablePdev(const DEVMODEW* pdm, LPCWSTR pwszLogAddress, HANDLE hPrinter);
// GDIINFO and DEVINFO up to the caller's sizes (each buffer zeroed first), and no standard patterns.
VOID RdReportPdev(RDPDEV* pdev, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                  ULONG cjDevInfo, DEVINFO* pdi);
// Frees what the context holds and the context, and drops its description reference (after event 2).
VOID RdDisablePdev(RDPDEV* pdev);

// A resource of the font module (EngFindResource); null with a size of 0 when no font module is loaded.
PVOID RdFindFontResource(RDPDEV* pdev, INT iName, INT iType, ULONG* pulSize);

// The built-in colour block and colour adjustment of the device block.
VOID RdGetBuiltinColorBlock(RDCOLORBLOCK* pBlock, BYTE* pbColorAdjustment24);

BOOL RdFillDeviceBlock(RDPDEV* pdev, const SELFDMODE* pJob, HANDLE hPrinter, LPCWSTR pszPrinterName,
                       LPCWSTR pszLogAddress);
// GDIINFO and DEVINFO of the context.
VOID RdFillGdiInfo(RDPDEV* pdev, GDIINFO* pGdi);
VOID RdFillDevInfo(RDPDEV* pdev, DEVINFO* pDev);

// The render-state events (1 enable, 2 disable, 3 end of document, 4 page start, 5 surface enable, 6 surface
// disable); 1 in every case.
#define RDEVENT_ENABLEPDEV 1
#define RDEVENT_DISABLEPDEV 2
#define RDEVENT_ENDDOC 3
#define RDEVENT_STARTPAGE 4
#define RDEVENT_ENABLESURFACE 5
#define RDEVENT_DISABLESURFACE 6
#define RD_DOWNLOAD_RECORDS 20
#define RD_DOWNLOAD_RECORD_SIZE 80
// The job's watermark lists: loaded at event 1 (the job watermark chosen from them), freed at event 2.
VOID RdLoadJobWatermarks(RDPDEV* pdev, SELFDMODE* pJob);
VOID RdFreeJobWatermarks(RDPDEV* pdev);
INT RdRenderStateEvent(RDPDEV* pdev, SELFDMODE* pJob, DWORD dwEvent);
// The font-memory budget of the installed machine: the last "FontMemorySize" of the MachineInfo groups that
// match the selected OpMachine value; 0 without them.
DWORD RdGetFontMemoryBudget(const CMNDCDATA* pCmnDc, const DEVOPTITEM* pOptions, const DEVOPTION* pDevOption);

// One downloaded font name (RD_DOWNLOAD_RECORD_SIZE bytes) and one glyph page of it: the glyphs sent under
// that name for one key (bitmap fonts: the font number; TrueType: 0 with the style and glyph-index mode).
struct DLGLYPHPAGE {
    DWORD dwKey;
    BYTE bStyle;
    BYTE abPad[3];
    DWORD bGlyphIndex;
    DWORD adwGlyphMap[2048]; // glyph g is bit 0x80000000 >> (g % 32) of word g / 32
    // Characters without a code of their own (beyond 16 bits, lone surrogates, U+FFFF, or one whose own code
    // another character took): code c given to a character other than c is bit c of adwAssigned (as in the
    // glyph map), and pAssigned holds the cAssigned pairs, sorted by character, in room for cAlloc.
    DWORD adwAssigned[2048];
    struct DLCODE* pAssigned;
    DWORD cAssigned;
    DWORD cAlloc;
    WORD wNextFree; // where the search for a free code goes on (downwards)
    BYTE abPad2[6];
};
// A character and the code it goes under in one downloaded font.
struct DLCODE {
    DWORD dwChar;
    WORD wCode;
    WORD wPad;
};
struct DLFONTREC {
    CHAR szName[64];
    WORD cPages;
    BYTE abPad[6];
    DLGLYPHPAGE** ppPages;
};
// Downloaded fonts kept at most; the record array starts with room for RD_DOWNLOAD_RECORDS and grows.
#define RD_DOWNLOAD_RING 200
static_assert(sizeof(DLGLYPHPAGE) == 16424);
static_assert(sizeof(DLFONTREC) == RD_DOWNLOAD_RECORD_SIZE);

// The download-font list of the writer state (XLSTATE.abDownloadList): 20 zeroed records, their count, the
// next ring slot, the current font and page (-1 none). Read and written by value.
#pragma pack(push, 1)
struct RDDOWNLOADLIST {
    BYTE* pRecords; // RD_DOWNLOAD_RECORDS x RD_DOWNLOAD_RECORD_SIZE bytes
    WORD cRecords;
    WORD iNextSlot;
    SHORT sCurFont;
    SHORT sCurPage;
};
#pragma pack(pop)
RDDOWNLOADLIST RdGetDownloadList(RDPDEV* pdev);
VOID RdSetDownloadList(RDPDEV* pdev, const RDDOWNLOADLIST& list);
// Frees the glyph pages of every record, the records and the list (no RemoveFont is written).
VOID RdReleaseDownloadList(RDPDEV* pdev);
// Frees the glyph pages of one record and zeroes it.
VOID RdFreeDownloadRecord(DLFONTREC* pRec);
// RemoveFont for every downloaded font (once per glyph page), its pages freed; the list is empty after it,
// its record array kept.
VOID RdFreeDownloadFonts(RDPDEV* pdev);

// ---- Surfaces and bands
// ---------------------------------------------------------------------------------------

BOOL RdIsBandingBitmap(RDPDEV* pdev);
BOOL RdIsDeviceSurface(RDPDEV* pdev);
BOOL RdIsBandFlagSet(RDPDEV* pdev);
// The band layout for n bands; returns the band count t.
DWORD RdCalcBands(RDPDEV* pdev, DWORD n);
BOOL RdCreateSurface(RDPDEV* pdev);
VOID RdDeleteSurface(RDPDEV* pdev);

// ---- Document and page framing
// ------------------------------------------------------------------------------

// The capture decision: 0 none, else the number (1 to 11) of the first condition that holds; 12 when only the
// blank-ratio check asks for capture.
LONG RdCaptureReason(RDPDEV* pdev);
BOOL RdPerPageFontsNeeded(RDPDEV* pdev);

VOID RdStartDoc(RDPDEV* pdev, LPCWSTR pwszDocName, DWORD dwJobId);
// DrvStartPage after the page count and the page-start events: the session at the context's first page and
// the page, unless banding starts them.
VOID RdStartPageFrame(RDPDEV* pdev);
VOID RdSendPageFrame(RDPDEV* pdev);
VOID RdEndDoc(RDPDEV* pdev, FLONG fl);
VOID RdBeginSession(RDPDEV* pdev);
VOID RdBeginPage(RDPDEV* pdev);
VOID RdFinishPage(RDPDEV* pdev);
VOID RdFinishJob(RDPDEV* pdev);
VOID RdEndSheet(RDPDEV* pdev);
VOID RdResetPageState(RDPDEV* pdev);
VOID RdCountPageStart(RDPDEV* pdev);
BOOL RdStartBanding(RDPDEV* pdev, POINTL* pptl);
BOOL RdNextBand(RDPDEV* pdev, POINTL* pptl);
