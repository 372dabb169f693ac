// Page-level records shared by the render core and the PCL XL writer.
#pragma once

#include <cstddef>

#include <windows.h>

#pragma pack(push, 1)

// The settings of one page that may change from page to page. It travels inside every captured page
// record, which is copied out to the user-interface core, so its offsets are fixed.
struct RDPAGESETUP {
    SHORT nPaperSize;          // 0
    SHORT cxPaper;             // 2  sizPaper.cx
    SHORT cyPaper;             // 4  sizPaper.cy
    SHORT nOutPaperSize;       // 6
    SHORT cxOutPaper;          // 8  sizOutPaper.cx
    SHORT cyOutPaper;          // 10 sizOutPaper.cy
    SHORT nMediaType;          // 12
    SHORT nDefaultSource;      // 14 tray id
    BYTE nOrientation;         // 16 1 portrait, 2 landscape
    BYTE bZero17;              // 17
    SHORT nScale;              // 18
    BYTE nBinding;             // 20
    BYTE bBinding;             // 21
    SHORT nBindingUp;          // 22
    SHORT nBindingDown;        // 24
    BYTE bNup;                 // 26
    BYTE nNup;                 // 27
    BYTE nDuplex;              // 28 1 simplex
    BYTE bRotate180;           // 29
    BYTE nPageLayout;          // 30
    BYTE bPageBorder;          // 31
    BYTE bImgShift;            // 32
    BYTE bZero33;              // 33
    SHORT nFrontImgShiftX;     // 34
    SHORT nFrontImgShiftY;     // 36
    SHORT nBackImgShiftX;      // 38
    SHORT nBackImgShiftY;      // 40
    BYTE bWmk;                 // 42
    BYTE bZero43;              // 43
    WORD wWmkListPos;          // 44
    BYTE abWmkInfo[449];       // 46 the current watermark definition (WMINFO)
    BYTE bHeadFooter;          // 495
    BYTE bNumbering;           // 496
    BYTE nNumberingType;       // 497
    BYTE nNumberingDensity;    // 498
    BYTE nNumberingColor;      // 499
    BYTE nNumberingMode;       // 500
    BYTE bZero501;             // 501
    SHORT nNumberingStartNum;  // 502
    BYTE bDateStamp;           // 504
    BYTE nDateStampType;       // 505
    BYTE nDateStampMode;       // 506
    BYTE bPageStamp;           // 507
    BYTE nPageStampMode;       // 508
    BYTE bZero509;             // 509
    SHORT nPageStampStartPage; // 510
    SHORT nPageStampStartNum;  // 512
    BYTE bSessionHeader;       // 514
    BYTE bTabMark;             // 515 0xFF none
    BYTE abZero516[4];         // 516
};

#pragma pack(pop)

static_assert(sizeof(RDPAGESETUP) == 520);
static_assert(offsetof(RDPAGESETUP, nDefaultSource) == 14);
static_assert(offsetof(RDPAGESETUP, nOrientation) == 16);
static_assert(offsetof(RDPAGESETUP, nDuplex) == 28);
static_assert(offsetof(RDPAGESETUP, abWmkInfo) == 46);
static_assert(offsetof(RDPAGESETUP, bHeadFooter) == 495);
static_assert(offsetof(RDPAGESETUP, nPageStampStartNum) == 512);
static_assert(offsetof(RDPAGESETUP, bSessionHeader) == 514);

// Paper geometry of a sheet or a page: lengths in 0.1 mm or in device dots.
struct RDPAPERGEOM {
    LONG cxSheet;     // sheet width, 0.1 mm, along x of the page as printed
    LONG cySheet;     // sheet length, 0.1 mm
    LONG cxPrintable; // printable width, 0.1 mm
    LONG cyPrintable; // printable length, 0.1 mm
    LONG cxSheetDots; // sheet width in dots
    LONG cySheetDots; // sheet length in dots
    LONG cxPrintDots; // printable width in dots
    LONG cyPrintDots; // printable length in dots
    LONG xOffsetDots; // x offset of the printable area
    LONG yOffsetDots; // y offset of the printable area
};
static_assert(sizeof(RDPAPERGEOM) == 40);
