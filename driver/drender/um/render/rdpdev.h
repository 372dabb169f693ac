// RDPDEV: the render context of one device context, with its settings block (RDSETTING) and device block
// (RDDEVICE).
//
// The record is one flat, zeroed allocation of 36,464 bytes. Private escape 0x10001 hands a copy of all of
// it to the user-interface core, which reads fields at fixed offsets, so the record is an exchanged format:
// every offset asserted below is fixed. The pointers it holds mean something only inside this process.
// The record is byte-packed; read fields by value through the record, never through a pointer or a
// reference to a packed member.
#pragma once

#include <cstddef>

#include <windows.h>

#include <drvrecords.h>

#include "pclxl/xlcore.h"
#include "pclxl/xlstate.h"
#include "render/pagesetup.h"
#include "render/sink.h"

#define RDPDEV_SIGNATURE 0x8940u
#define RDPDEV_SIZE 36464u
#define RDJOBSTATE_SIZE 4472u

// dwState: the document state flags.
#define RDST_SESSION 0x01u   // the session is open
#define RDST_PAGE 0x02u      // a page is open
#define RDST_WRITTEN 0x04u   // a write reached (or was dropped on purpose before) the spooler
#define RDST_FAILED 0x08u    // the spooler failed or the document was aborted: nothing more is sent
#define RDST_PAGEENDED 0x10u // a page of the document has ended

// Values the settings block always carries.
#define RDSETTING_SPOOLBUFFER 512u
#define RDSURFACE_BANDING 1u
#define RDSURFACE_DEVICE 2u
#define RDCOLORFORMAT_RGB24 2u
#define RDOPTA_DEFAULT 0x49u    // 0x8 loads the font module, 0x40 is read by the stretch blit
#define RDOPTB_DEFAULT 0x2002u  // 0x1 adds a repeated full-page band; 0x2 and 0x2000 are read by the blits
#define RDOPTC_DEFAULT 0x73FF3u // read bit by bit by the blit, line and path hooks

// Band directions of the band setup.
#define RDBAND_PORTRAIT 17u
#define RDBAND_LANDSCAPE270 18u
#define RDBAND_LANDSCAPE90 34u

#define RDBAND_MAX 129
#define RDBANDF_DRAW 0x1   // the band is drawn
#define RDBANDF_REPEAT 0x2 // repeated full-page band

// Filled by the PJL command-template loader and by the colour-setting table loader.
struct COLORSETTINGGROUP;
struct INTERSHEETLIST;
struct PJLCMDLINEGROUP; // the start- and end-command tables (pjl/pjlcmd.h)

#pragma pack(push, 1)

// The first 132 bytes of a DEVDMODE (its three header words and its COLORINFO).
struct RDCOLORBLOCK {
    DWORD dwHeader1;
    DWORD dwHeader2;
    DWORD dwHeader3;
    COLORINFO ColorInfo;
};

// One band (also the page frame): twelve i32.
struct RDBAND {
    LONG x;         // origin on the page, dots
    LONG y;         //
    LONG cx;        // band width, dots (aligned)
    LONG cy;        // band height, dots
    LONG cxVisible; // visible width
    LONG cyVisible; // visible height (the last band of a stack gets the remainder)
    LONG cbLine;    // bytes per line
    LONG lFlags;    // RDBANDF_*
    LONG alZero[4]; //
};

// The settings block, filled once from the job settings.
struct RDSETTING {
    DWORD dwOrientation;        // 0    1 portrait, 2 landscape
    LONG lResoH;                // 4    dots per inch
    LONG lResoV;                // 8
    LONG lResoHV;               // 12   ulAspectXY
    DWORD dwHalftoneKind1;      // 16   0: none
    BYTE abHalftone1[1024];     // 20
    DWORD dwHalftoneKind2;      // 1044 0: none
    BYTE abHalftone2[1024];     // 1048
    RDCOLORBLOCK ColorBlock;    // 2072 copied from the start of the job's DEVDMODE
    BYTE abColorAdjustment[24]; // 2204 COLORADJUSTMENT copied from DEVDMODE offset 1,756
    DWORD dwReserved2228;       // 2228
    DWORD dwCopies;             // 2232 nCopies of the job
    DWORD cbSpoolBuffer;        // 2236 RDSETTING_SPOOLBUFFER
    DWORD dwSurfaceKind;        // 2240 RDSURFACE_*
    DWORD dwColorFormat;        // 2244 RDCOLORFORMAT_RGB24
    DWORD dwOptionsA;           // 2248 0x49
    DWORD dwOptionsB;           // 2252 0x2002
    DWORD dwOptionsC;           // 2256 0x73FF3
    DWORD dwOne;                // 2260 1
    DWORD acbWorkBuffer[5];     // 2264 work-buffer sizes
    BYTE abReserved2284[872];   // 2284
};

// The device block, filled once when the context is enabled. Record offsets in the comments.
struct RDDEVICE {
    WCHAR szPrinterName[260];   // 12864 from PRINTER_INFO_4
    WCHAR szPortName[260];      // 13384 pwszLogAddress
    WCHAR szDocName[260];       // 13904 from DrvStartDoc
    WCHAR szExtraName[260];     // 14424 carried across DrvResetPDEV, otherwise empty
    DWORD dwJobId;              // 14944 from DrvStartDoc
    RDPAPERGEOM Geom;           // 14948 the working paper geometry
    RDPAPERGEOM GeomA;          // 14988 copy A
    RDPAPERGEOM GeomB;          // 15028 copy B: what GDIINFO, the transforms and the clip read
    LONG alZero15068[4];        // 15068
    DWORD cMinBands;            // 15084 band setup: 1
    DWORD cMaxBands;            // 15088 1
    DWORD cbLineAlign;          // 15092 4
    DWORD cLineAlign;           // 15096 1
    DWORD dwBandDirection;      // 15100 RDBAND_PORTRAIT, RDBAND_LANDSCAPE270 or RDBAND_LANDSCAPE90
    DWORD dwBandOptions;        // 15104 0 (bit 0x1 forces banding)
    DWORD adwBandZero[4];       // 15108
    LOGFONTW lfDefault;         // 15124
    LOGFONTW lfAnsiVar;         // 15216
    LOGFONTW lfAnsiFixed;       // 15308
    DWORD cDeviceFonts;         // 15400 DEVINFO.cFonts
    DWORD dwFontCounter2;       // 15404
    DWORD dwFontCounter3;       // 15408
    BYTE abPad15412[4];         // 15412
    VOID* pFontCache;           // 15416 FONTCACHE: the device-font table (text/devfont.h)
    VOID* pReserved15424;       // 15424
    DWORD dwReserved15432;      // 15432
    BYTE abPad15436[4];         // 15436
    HANDLE hPrinter;            // 15440 hDriver of DrvEnablePDEV
    HANDLE hdev;                // 15448 from DrvCompletePDEV
    HPALETTE hPalette;          // 15456
    HANDLE hSurface;            // 15464
    HANDLE hFontModule;         // 15472 WDRX7T_F loaded as an image
    HANDLE hReserved15480;      // 15480
    struct RDPDEV* pSelf;       // 15488 used to free the record
    DWORD dwReserved15496;      // 15496
    DWORD dwOrientation;        // 15500 copy of the settings block's orientation
    BYTE abReserved15504[1024]; // 15504
    DWORD cPagesContext;        // 16528 pages started in this context
    DWORD cPagesJob;            // 16532 pages started in the job
    DWORD cPagesAll;            // 16536 pages started in all documents of this context and its forebears
    DWORD cxBand;               // 16540 band state
    DWORD cyBand;               // 16544
    DWORD cbBandLine;           // 16548
    RECTL rcBand;               // 16552
    RDBAND PageFrame;           // 16568
    RDBAND aBands[RDBAND_MAX];  // 16616
    DWORD cBands;               // 22808
    DWORD iBand;                // 22812
    LONG xBandOrigin;           // 22816
    LONG yBandOrigin;           // 22820
    DWORD bBanding;             // 22824
    LONG lResoH;                // 22828 copies of the settings block
    LONG lResoV;                // 22832
    LONG lResoHV;               // 22836
    DWORD dwCopies;             // 22840
    BYTE abReserved22844[140];  // 22844
    BYTE* pSpoolBuffer;         // 22984 output buffer area
    DWORD cbSpoolCapacity;      // 22992 0 while no buffer exists
    DWORD cbSpoolFill;          // 22996
    DWORD dwSpoolError;         // 23000 error of the WritePrinter call that failed, 0 none
    DWORD dwState;              // 23004 RDST_*
    VOID* apWorkBuffer[5];      // 23008
    DWORD acbWorkBuffer[5];     // 23048
    DWORD dwColorFormat;        // 23068 surface description
    BYTE* pBandBits;            // 23072 banding bitmap only
    DWORD cxSurface;            // 23080
    DWORD cySurface;            // 23084
    DWORD cbSurfaceLine;        // 23088
    DWORD cySurface2;           // 23092
    DWORD dwHalftoneKind1;      // 23096 halftone data
    BYTE abHalftone1[1024];     // 23100
    DWORD dwHalftoneKind2;      // 24124
    BYTE abHalftone2[1024];     // 24128
    RDCOLORBLOCK ColorBlock;    // 25152
    BYTE abColorAdjustment[24]; // 25284 COLORADJUSTMENT
    BYTE abReserved25308[1844]; // 25308
};

// The middle-server login record of the job, kept as an opaque copy for the PJL job header.
struct RDJOBSTATE {
    BYTE abData[RDJOBSTATE_SIZE];
};

struct RDPDEV {
    WORD wSignature;                        // 0     RDPDEV_SIGNATURE
    WORD wZero2;                            // 2
    DWORD cbSize;                           // 4     RDPDEV_SIZE
    SELFDMODE JobDevmode;                   // 8     the job settings
    SELFDMODE* pJobDevmode;                 // 9696  points at JobDevmode (meaningless in a copy)
    RDSETTING Setting;                      // 9704
    DWORD dwZero12860;                      // 12860
    RDDEVICE Device;                        // 12864
    XLSTATE Xl;                             // 27152 writer state
    WORD wGuard;                            // 31000 RDPDEV_SIGNATURE
    BYTE abZero31002[6];                    // 31002
    PJLCMDGROUP* pBeginPageGroups;          // 31008 PJL command tables, null until loaded
    PJLCMDLINEGROUP* pStartCommandGroups;   // 31016
    PJLCMDLINEGROUP* pEndCommandGroups;     // 31024
    COLORSETTINGGROUP* pColorSettingGroups; // 31032
    BYTE bPjlFileRefused;                   // 31040 the command file failed its checks: every job fails
    BYTE abZero31041[7];                    // 31041
    INTERSHEETLIST* pChapterList;           // 31048 PJL state of the job header
    SHORT nPageSetIndex;                    // 31056
    BYTE abPad31058[6];                     // 31058
    CHAR** ppPageSetNames;                  // 31064
    LONG* pPageSetKinds;                    // 31072
    BYTE abZero31080[908];                  // 31080
    RDJOBSTATE JobState;                    // 31988
    DWORD dwZero36460;                      // 36460
};

#pragma pack(pop)

// Layout of the blocks.
static_assert(sizeof(RDCOLORBLOCK) == 132);
static_assert(sizeof(RDBAND) == 48);
static_assert(sizeof(LOGFONTW) == 92);
static_assert(sizeof(RDPAPERGEOM) == 40);
static_assert(sizeof(SELFDMODE) == 9688);
static_assert(sizeof(XLSTATE) == 3848);
static_assert(sizeof(RDSETTING) == 3156);
static_assert(sizeof(RDDEVICE) == 14288);
static_assert(sizeof(RDJOBSTATE) == 4472);
static_assert(sizeof(RDPDEV) == RDPDEV_SIZE);

// The record and its blocks.
static_assert(offsetof(RDPDEV, wSignature) == 0);
static_assert(offsetof(RDPDEV, cbSize) == 4);
static_assert(offsetof(RDPDEV, JobDevmode) == 8);
static_assert(offsetof(RDPDEV, JobDevmode.DrvDevMode.OemDev) == 232);
static_assert(offsetof(RDPDEV, JobDevmode.DevDMode) == 7912);
static_assert(offsetof(RDPDEV, JobDevmode.DevDMode.DevOption) == 8044);
static_assert(offsetof(RDPDEV, pJobDevmode) == 9696);
static_assert(offsetof(RDPDEV, Setting) == 9704);
static_assert(offsetof(RDPDEV, Device) == 12864);
static_assert(offsetof(RDPDEV, Xl) == 27152);
static_assert(offsetof(RDPDEV, wGuard) == 31000);
static_assert(offsetof(RDPDEV, pBeginPageGroups) == 31008);
static_assert(offsetof(RDPDEV, pStartCommandGroups) == 31016);
static_assert(offsetof(RDPDEV, pEndCommandGroups) == 31024);
static_assert(offsetof(RDPDEV, pColorSettingGroups) == 31032);
static_assert(offsetof(RDPDEV, pChapterList) == 31048);
static_assert(offsetof(RDPDEV, nPageSetIndex) == 31056);
static_assert(offsetof(RDPDEV, ppPageSetNames) == 31064);
static_assert(offsetof(RDPDEV, pPageSetKinds) == 31072);
static_assert(offsetof(RDPDEV, abZero31080) == 31080);
static_assert(offsetof(RDPDEV, JobState) == 31988);
static_assert(offsetof(RDPDEV, dwZero36460) == 36460);

// The settings block, in order.
static_assert(offsetof(RDSETTING, dwHalftoneKind1) == 16);
static_assert(offsetof(RDSETTING, dwHalftoneKind2) == 1044);
static_assert(offsetof(RDSETTING, ColorBlock) == 2072);
static_assert(offsetof(RDSETTING, abColorAdjustment) == 2204);
static_assert(offsetof(RDSETTING, dwCopies) == 2232);
static_assert(offsetof(RDSETTING, cbSpoolBuffer) == 2236);
static_assert(offsetof(RDSETTING, dwOptionsC) == 2256);
static_assert(offsetof(RDSETTING, acbWorkBuffer) == 2264);

// Offsets the user-interface core and the job header read (record offsets).
static_assert(offsetof(RDPDEV, Device.szDocName) == 13904);
static_assert(offsetof(RDPDEV, Device.dwJobId) == 14944);
static_assert(offsetof(RDPDEV, Device.GeomB.cxPrintDots) == 15052);
static_assert(offsetof(RDPDEV, Device.GeomB.cyPrintDots) == 15056);
static_assert(offsetof(RDPDEV, Device.hPrinter) == 15440);
static_assert(offsetof(RDPDEV, Device.cPagesContext) == 16528);
static_assert(offsetof(RDPDEV, Device.cPagesJob) == 16532);
static_assert(offsetof(RDPDEV, Device.cPagesAll) == 16536);
static_assert(offsetof(RDPDEV, Device.dwState) == 23004);
static_assert(offsetof(RDPDEV, Xl.wNupPagesPlaced) == 28104);
static_assert(offsetof(RDPDEV, Xl.bSheetOpen) == 28108);
static_assert(offsetof(RDPDEV, Xl.bCapture) == 28304);
static_assert(offsetof(RDPDEV, Xl.bPerPageFonts) == 28308);
static_assert(offsetof(RDPDEV, Xl.pPageStore) == 28312);
static_assert(offsetof(RDPDEV, Xl.pJobStore) == 28320);
static_assert(offsetof(RDPDEV, Xl.pSessionRecords) == 28328);
static_assert(offsetof(RDPDEV, Xl.cSessionRecords) == 28336);
static_assert(offsetof(RDPDEV, Xl.pPageRecords) == 28344);
static_assert(offsetof(RDPDEV, Xl.cPageRecords) == 28352);
static_assert(offsetof(RDPDEV, Xl.bPageDuplex) == 28360);
static_assert(offsetof(RDPDEV, Xl.lPageSides) == 28372);
static_assert(offsetof(RDPDEV, Xl.bSessionHeader) == 28382);
static_assert(offsetof(RDPDEV, Xl.bFirstRecordPrologue) == 28383);
static_assert(offsetof(RDPDEV, Xl.bSheetBreak) == 28404);
static_assert(offsetof(RDPDEV, Xl.dwKeptJobId) == 28408);
static_assert(offsetof(RDPDEV, Xl.wCopyOverride) == 28476);
static_assert(offsetof(RDPDEV, Xl.abPjl1326) == 28478);
static_assert(offsetof(RDPDEV, Xl.bOutputOff) == 28512);
static_assert(offsetof(RDPDEV, Xl.abOverlayHandle) == 28520);
static_assert(offsetof(RDPDEV, Xl.bNoCompose) == 29592);

// ---- The record
// --------------------------------------------------------------------------------------------

// A zeroed record with its tags, its size and the pointers to itself set; nullptr with
// ERROR_NOT_ENOUGH_MEMORY when memory is short. RdFreePdev releases it (nullptr is accepted).
RDPDEV* RdAllocPdev();
VOID RdFreePdev(RDPDEV* pdev);

// TRUE only for a record whose first word, size field and guard word are intact.
BOOL RdIsValidPdev(const RDPDEV* pdev);

// ---- Blocks and fields
// -----------------------------------------------------------------------------------------

SELFDMODE* RdGetJobDevmode(RDPDEV* pdev);
RDSETTING* RdGetSettingBlock(RDPDEV* pdev);
RDDEVICE* RdGetDeviceBlock(RDPDEV* pdev);

// Fills the settings block from the job settings (orientation, resolutions, copy count, the colour block
// and colour adjustment of the job's DEVDMODE) and the fixed values of this system. TRUE on success.
BOOL RdFillSettingBlock(RDPDEV* pdev, const SELFDMODE* pJob);

// The job id of DrvStartDoc when it is not 0, else the one kept across DrvResetPDEV.
DWORD RdGetJobId(RDPDEV* pdev);

// The copy count of the settings block.
DWORD RdGetCopyCount(RDPDEV* pdev);
VOID RdSetCopyCount(RDPDEV* pdev, DWORD dwCopies);

// The standard escapes of the render core (RdDriverEscape answers the queries). QUERYESCSUPPORT yields 1;
// SETCOPYCOUNT takes the count from the input when there is one (four bytes at least), stores it, writes the
// current count to the output when there is one, and yields 1; every other code (PASSTHROUGH, GETTECHNOLOGY
// among them) yields 0.
ULONG RdStandardEscape(RDPDEV* pdev, ULONG iEsc, ULONG cjIn, const VOID* pvIn, ULONG cjOut, VOID* pvOut);

// ---- Small shared operations
// ---------------------------------------------------------------------------------

// a x b / c, truncated; a x b / c rounded up. The product is formed in 64 bits; a result that does not fit
// 32 bits yields 0xFFFFFFFF, and a divisor of 0 yields 0.
DWORD RdMulDiv(DWORD a, DWORD b, DWORD c);
DWORD RdMulDivUp(DWORD a, DWORD b, DWORD c);
DWORD RdMul(DWORD a, DWORD b);

// (30 r + 59 g + 11 b) / 100 of the low bytes of the arguments.
BYTE RdGrayLevel(DWORD r, DWORD g, DWORD b);

// The state flags.
inline BOOL RdIsSessionOpen(const RDPDEV* pdev) {
    return (pdev->Device.dwState & RDST_SESSION) != 0;
}
inline BOOL RdIsPageOpen(const RDPDEV* pdev) {
    return (pdev->Device.dwState & RDST_PAGE) != 0;
}
inline BOOL RdIsPageEnded(const RDPDEV* pdev) {
    return (pdev->Device.dwState & RDST_PAGEENDED) != 0;
}
