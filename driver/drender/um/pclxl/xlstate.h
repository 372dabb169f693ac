// XLSTATE: the PCL XL writer's state block inside the render context. Private escape 0x10001 copies the
// render context out whole, so every offset below is fixed. Besides the writer's own graphics-state shadow
// it holds fields of the page framing, the composition, the fonts and the escapes; those are kept here at
// their places so that every user of the block sees one layout.
#pragma once

#include <cstddef>

#include <windows.h>

#include "render/pagesetup.h"
#include "render/sink.h"

// Cache kinds of the brush, pen, colour-space and line-dash shadows.
enum : BYTE {
    XLCACHE_UNSET = 255,
    XLBRUSH_NULL = 1,
    XLBRUSH_GRAY = 2,
    XLBRUSH_RGB = 3,
    XLBRUSH_PATTERN = 4,     // pattern selected by id (2-byte id kept)
    XLBRUSH_RASTPATTERN = 5, // raster pattern defined and selected (no data kept)
    XLPEN_NULL = 1,
    XLPEN_GRAY = 2,
    XLPEN_RGB = 3,
    XLCS_PLAIN = 1,   // colour space without palette
    XLCS_PALETTE = 2, // colour space with palette
    XLDASH_SOLID = 1,
    XLDASH_ARRAY = 2,
};

// Page-marks flags: one bit per kind of visible mark on the page (blank-page detection).
enum : DWORD {
    XLMARK_TEXT = 0x1,
    XLMARK_IMAGE = 0x2,
    XLMARK_CLOSESUBPATH = 0x4,
    XLMARK_PAINTPATH = 0x8,
    XLMARK_BEZIERPATH = 0x20,
    XLMARK_LINEPATH = 0x40,
    XLMARK_BEZIERRELPATH = 0x80,
    XLMARK_LINERELPATH = 0x100,
    XLMARK_RECTANGLEPATH = 0x400,
    XLMARK_RECTANGLEPATHU = 0x800,
    XLMARK_RECTANGLE = 0x1000,
};

#pragma pack(push, 1)

struct XLSTATE {
    BYTE abHead[8];            // 0
    WORD wResoH;               // 8   horizontal resolution (dpi), copied at enable
    WORD wResoV;               // 10  vertical resolution
    BYTE abPageValues[30];     // 12  page values of the framing
    BYTE bPaintTxMode;         // 42  TxMode of SetPaintTxMode written last, 255 unset
    BYTE bSourceTxMode;        // 43  TxMode of SetSourceTxMode written last, 255 unset
    LONG lRop3;                // 44  ROP3 written last; -1 or 0x00FC008A unset
    WORD wShadowReset;         // 48  0xFFFF with the shadow, not read
    SHORT sPenWidth;           // 50  pen width written last, -1 unset
    BYTE bLineJoin;            // 52
    BYTE bLineCap;             // 53
    BYTE bFillMode;            // 54
    BYTE bPad55;               // 55
    DWORD dwPageClipWritten;   // 56  page clip written (0xFFFF after a reset)
    BYTE bClipMode;            // 60  clip mode written last, 255 unset
    BYTE bShadowReset2;        // 61  255 with the shadow, not read
    SHORT sPatternId;          // 62  current raster-pattern id
    DWORD dwPatternPending;    // 64  pattern definition pending
    DWORD dwPageValue68;       // 68
    DWORD crBrushKept1;        // 72  colours kept by the brush realization
    DWORD crBrushKept2;        // 76
    DWORD dwPageValue80;       // 80
    BYTE abDownloadList[28];   // 84  download-font list
    DWORD dwLastFontId;        // 112 identity of the font last selected
    FLOAT fCharScaleX;         // 116 CharScale written last
    FLOAT fCharScaleY;         // 120
    FLOAT fCharShearX;         // 124 CharShear written last
    FLOAT fCharShearY;         // 128
    FLOAT fCharBold;           // 132 CharBoldValue written last
    BYTE abLastFont[64];       // 136 first 64 bytes of the SetFont record written last
    DWORD dwCharDownloadOpen;  // 200 character download open
    BYTE bTextReserved204;     // 204
    BYTE bPad205;              // 205
    SHORT sCharAngle;          // 206 CharAngle written last
    SHORT sTextReserved208;    // 208
    BYTE abReserved210[36];    // 210
    BYTE bEnableZero;          // 246 0 at enable, not read
    BYTE bBrushKind;           // 247
    BYTE* pBrushData;          // 248 own copy
    WORD cbBrushData;          // 256
    BYTE bBrushWhite;          // 258 the brush paints white
    BYTE bPenKind;             // 259
    BYTE abPad260[4];          // 260
    BYTE* pPenData;            // 264
    WORD cbPenData;            // 272
    BYTE bPenWhite;            // 274
    BYTE bColorSpaceKind;      // 275
    BYTE bColorSpace;          // 276 colour space written last
    BYTE abPad277[3];          // 277
    BYTE* pPalette;            // 280 palette written last (own copy)
    WORD cbPalette;            // 288
    BYTE bPaletteHasColour;    // 290 an entry of the palette is not white
    BYTE bPad291;              // 291
    WORD cWhitePatterns;       // 292 number of white raster-pattern ids
    BYTE abPad294[2];          // 294
    SHORT* pWhitePatterns;     // 296 white raster-pattern ids
    BYTE bDashKind;            // 304
    BYTE abPad305[7];          // 305
    WORD* pDashData;           // 312
    WORD cDashData;            // 320 element count
    BYTE abClipCache[26];      // 322 clip cache
    RDPAGESETUP PageSetup;     // 348 page setup of the current page
    DWORD dwPageMarks;         // 868 page-marks flags
    DWORD dwPathPoints;        // 872 path point buffers
    BYTE abPad876[4];          // 876
    VOID* pPathBuffer1;        // 880
    VOID* pPathBuffer2;        // 888
    DWORD bWatermarkDrawing;   // 896 watermark being drawn
    DWORD bNoClip;             // 900
    DWORD dwPageValue904;      // 904
    DWORD dwDownloadBytes;     // 908 download byte counter
    DWORD dwFontBudget;        // 912 font-memory budget
    DWORD cMarkedRects;        // 916 marked-area rectangle list: count,
    RECTL* pMarkedRects;       // 920 the rectangles (device pixels), nullptr when empty,
    DWORD cMarkedRectsMax;     // 928 room in the array
    BYTE abPad932[4];          // 932
    DWORD cxMarkPage;          // 936 page size in dots for the marked-area estimate
    DWORD cyMarkPage;          // 940
    BYTE abPad944[8];          // 944
    WORD wNupPagesPlaced;      // 952 pages placed on N-up or booklet sheets
    BYTE abPad954[2];          // 954
    DWORD bSheetOpen;          // 956
    LONG alNupCells[16][2];    // 960 cell origins (x, y) in dots on the sheet
    LONG cxNupCell;            // 1088 cell width and height, dots
    LONG cyNupCell;            // 1092
    LONG lNupPageScale;        // 1096 N-up scale in millionths that the page transform applies
    LONG lNupScale;            // 1100 the same, read by the pattern brush (1,000,000 after enable)
    LONG cxNupPage;            // 1104 scaled page width and height, dots
    LONG cyNupPage;            // 1108
    LONG xNupCentre;           // 1112 centring offsets in the cell, dots
    LONG yNupCentre;           // 1116
    const BYTE* pNupOrder;     // 1120 page-order table in use
    LONG lCompressMode;        // 1128 -1 default, 0 none, 1 RLE, 2 JPEG, 3 delta row
    BYTE bJpegSampling;        // 1132
    BYTE abPad1133[3];         // 1133
    BYTE bJpegQuality;         // 1136
    BYTE abPad1137[7];         // 1137
    HANDLE hJpegModule;        // 1144
    DWORD bCapture;            // 1152
    DWORD bPerPageFonts;       // 1156
    VOID* pPageStore;          // 1160
    VOID* pJobStore;           // 1168
    VOID* pSessionRecords;     // 1176
    LONG cSessionRecords;      // 1184
    BYTE abPad1188[4];         // 1188
    VOID* pPageRecords;        // 1192
    LONG cPageRecords;         // 1200
    SHORT sLastTray;           // 1204 tray id of the last MediaSource
    SHORT sLastMediaType;      // 1206 media type id of the last MediaType
    BYTE bPageDuplex;          // 1208 duplex setting of the current page
    BYTE bPad1209;             // 1209
    WORD wLastCopies;          // 1210 copies of the last EndPage
    BYTE bLastDuplex;          // 1212 duplex setting written last
    BYTE abPad1213[3];         // 1213
    LONG lOutputSides;         // 1216 output-side counter
    LONG lPageSides;           // 1220 page-side counter
    SHORT sPageOriginX;        // 1224 page origin for SetPageOrigin
    SHORT sPageOriginY;        // 1226
    BYTE bSheetOrientation;    // 1228 nOrientation of the sheet's first page
    BYTE bSheetRotate180;      // 1229 its bRotate180
    BYTE bSessionHeader;       // 1230
    BYTE bFirstRecordPrologue; // 1231
    BYTE abBindingSnap[16];    // 1232 binding and image-shift settings of the sheet's first page
    BYTE bSheetBinding;        // 1248 nBinding of the sheet's first page
    BYTE abCompose1249[3];     // 1249
    DWORD bSheetBreak;         // 1252
    DWORD dwKeptJobId;         // 1256
    WORD wLayoutMarker;        // 1260 layout-orientation marker
    BYTE bLayoutOrientation;   // 1262
    BYTE bPad1263;             // 1263
    LONG lSheetCount;          // 1264 sheet count at the start of the copy being composed
    BYTE abKeptValue[4];       // 1268 the value of the kept-value escape
    DWORD bInsertedPage;       // 1272 a page the composition adds is being written
    DWORD dwComposeError;      // 1276 why the composition of the job failed (0 it did not)
    BYTE abCompose1280[44];    // 1280
    WORD wCopyOverride;        // 1324 copy-count override (0 none)
    BYTE abPjl1326[34];        // 1326
    DWORD bOutputOff;          // 1360
    BYTE abPad1364[4];         // 1364
    BYTE abOverlayHandle[8];   // 1368
    BYTE abWatermarkLists[56]; // 1376
    BYTE abReserved1432[1002]; // 1432 read by no one
    BYTE abPad2434[2];         // 2434
    BYTE abEscape2436[4];      // 2436
    DWORD bNoCompose;          // 2440
    BYTE abEscape2444[12];     // 2444 escape fields (the job date)
    LONG cxCopyProtectTile;    // 2456 copy-protect tile size in dots; 0 until the pattern "CP0" is defined
    LONG cyCopyProtectTile;    // 2460 in the current PCL XL session
    BYTE abEscape2464[1384];   // 2464 escape and job-message fields
};

#pragma pack(pop)

static_assert(sizeof(XLSTATE) == 3848);
static_assert(offsetof(XLSTATE, bPaintTxMode) == 42);
static_assert(offsetof(XLSTATE, lRop3) == 44);
static_assert(offsetof(XLSTATE, sPenWidth) == 50);
static_assert(offsetof(XLSTATE, dwPageClipWritten) == 56);
static_assert(offsetof(XLSTATE, sPatternId) == 62);
static_assert(offsetof(XLSTATE, dwLastFontId) == 112);
static_assert(offsetof(XLSTATE, fCharBold) == 132);
static_assert(offsetof(XLSTATE, dwCharDownloadOpen) == 200);
static_assert(offsetof(XLSTATE, sCharAngle) == 206);
static_assert(offsetof(XLSTATE, bBrushKind) == 247);
static_assert(offsetof(XLSTATE, pBrushData) == 248);
static_assert(offsetof(XLSTATE, bPenKind) == 259);
static_assert(offsetof(XLSTATE, pPenData) == 264);
static_assert(offsetof(XLSTATE, bColorSpaceKind) == 275);
static_assert(offsetof(XLSTATE, pPalette) == 280);
static_assert(offsetof(XLSTATE, bPaletteHasColour) == 290);
static_assert(offsetof(XLSTATE, pWhitePatterns) == 296);
static_assert(offsetof(XLSTATE, bDashKind) == 304);
static_assert(offsetof(XLSTATE, cDashData) == 320);
static_assert(offsetof(XLSTATE, PageSetup) == 348);
static_assert(offsetof(XLSTATE, dwPageMarks) == 868);
static_assert(offsetof(XLSTATE, bWatermarkDrawing) == 896);
static_assert(offsetof(XLSTATE, dwDownloadBytes) == 908);
static_assert(offsetof(XLSTATE, cMarkedRects) == 916);
static_assert(offsetof(XLSTATE, pMarkedRects) == 920);
static_assert(offsetof(XLSTATE, cxMarkPage) == 936);
static_assert(offsetof(XLSTATE, wNupPagesPlaced) == 952);
static_assert(offsetof(XLSTATE, alNupCells) == 960);
static_assert(offsetof(XLSTATE, cxNupCell) == 1088);
static_assert(offsetof(XLSTATE, lNupPageScale) == 1096);
static_assert(offsetof(XLSTATE, lNupScale) == 1100);
static_assert(offsetof(XLSTATE, pNupOrder) == 1120);
static_assert(offsetof(XLSTATE, bSheetOrientation) == 1228);
static_assert(offsetof(XLSTATE, abBindingSnap) == 1232);
static_assert(offsetof(XLSTATE, bSheetBinding) == 1248);
static_assert(offsetof(XLSTATE, lSheetCount) == 1264);
static_assert(offsetof(XLSTATE, abKeptValue) == 1268);
static_assert(offsetof(XLSTATE, bInsertedPage) == 1272);
static_assert(offsetof(XLSTATE, dwComposeError) == 1276);
static_assert(offsetof(XLSTATE, lCompressMode) == 1128);
static_assert(offsetof(XLSTATE, bJpegQuality) == 1136);
static_assert(offsetof(XLSTATE, bCapture) == 1152);
static_assert(offsetof(XLSTATE, cPageRecords) == 1200);
static_assert(offsetof(XLSTATE, sLastTray) == 1204);
static_assert(offsetof(XLSTATE, wLastCopies) == 1210);
static_assert(offsetof(XLSTATE, bLastDuplex) == 1212);
static_assert(offsetof(XLSTATE, lOutputSides) == 1216);
static_assert(offsetof(XLSTATE, sPageOriginX) == 1224);
static_assert(offsetof(XLSTATE, bSessionHeader) == 1230);
static_assert(offsetof(XLSTATE, bSheetBreak) == 1252);
static_assert(offsetof(XLSTATE, wLayoutMarker) == 1260);
static_assert(offsetof(XLSTATE, bLayoutOrientation) == 1262);
static_assert(offsetof(XLSTATE, wCopyOverride) == 1324);
static_assert(offsetof(XLSTATE, bOutputOff) == 1360);
static_assert(offsetof(XLSTATE, abOverlayHandle) == 1368);
static_assert(offsetof(XLSTATE, abReserved1432) == 1432);
static_assert(offsetof(XLSTATE, bNoCompose) == 2440);
static_assert(offsetof(XLSTATE, cxCopyProtectTile) == 2456);

// The writer state of a render context (implemented by the render core).
XLSTATE* RdGetXlState(RDPDEV* pdev);

// Graphics-state shadow: every cached value becomes unset and the kept copies are freed.
VOID RdResetXlGraphicsState(RDPDEV* pdev);

// Start values of the writer's shadow when the render context or its surface is enabled.
VOID XlInitWriterState(RDPDEV* pdev);

// Frees every copy the shadow keeps (render context teardown).
VOID XlFreeWriterState(RDPDEV* pdev);
