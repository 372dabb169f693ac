// What the PCL XL writer asks of the render core. The render core implements every function declared
// here; the writer reads job settings, description values and page geometry only through them.
#pragma once

#include <windows.h>

#include "render/pagesetup.h"
#include "render/sink.h"

// The job settings (private settings of the job) and description values that the writer reads.
struct XLJOBINFO {
    // Job settings.
    LONG nColorMode;      // 1 grey job
    BOOL bStopBlankPaper; // record page marks
    LONG nCompressMode;   // the compression setting as chosen (0..5)
    LONG nCopies;
    BOOL bCollate;
    LONG nPaperSize;
    LONG nOutPaperSize;
    LONG nScale; // percent
    BOOL bScaleAuto;
    BOOL bNup;
    LONG nNup;
    LONG nDuplex; // 3 and 4 booklet
    LONG nOrientation;
    LONG nColorPattern;
    LONG nBindingMode;
    COLORREF crWatermark; // WmkInfo.crColor, red in the low byte
    // Paper type (nPaperType2) of the automatic tray record and of the ten per-tray records.
    LONG nPaperTypeAuto;
    LONG anPaperTypeEach[10];
    // Device description.
    WORD wProtocolMajor; // protocol class
    WORD wProtocolMinor;
    BOOL bMediaTypeDetail;   // "MediaTypeDetail" enabled
    BOOL bPatternFeature;    // "Pattern" enabled
    LONG nResolutionFactor;  // factor (4 or 8) of the Resolution item of the job's resolution, 0 none
    LONG nWatermarkDrawType; // "Watermark_DrawType"
    LONG nDefaultInPaper;    // default input paper id, -1 none
    LONG nMaxCustomLength;   // maximum custom paper length, 0.1 mm
    BOOL bBookletCapable;    // device capability 0 (booklet printing)
};

// Fills the record from the current job settings and the loaded description.
VOID RdGetXlJobInfo(RDPDEV* pdev, XLJOBINFO* pInfo);

// The two job settings the writers consult on every drawing call, as RdGetXlJobInfo gives them, without
// reading the description: the colour mode (nColorMode) and whether page marks are recorded
// (bStopBlankPaper).
LONG RdGetXlColorMode(RDPDEV* pdev);
BOOL RdGetXlStopBlankPaper(RDPDEV* pdev);

// Page geometry that the page clip and the watermark pattern read.
struct XLPAGEGEOM {
    RDPAPERGEOM SheetB; // copy B of the paper geometry (the output sheet)
    RDPAPERGEOM Page;   // the page geometry (RdCalcPageGeometry of the job's orientation)
    BOOL bSpecialPaper; // RdIsSpecialPaper
    LONG cxJobPaper;    // RdGetPaperSize of the job, 0.1 mm
    LONG cyJobPaper;
    LONG nScalePercent;      // RdCalcScalePercent
    LONG lBindingShiftScale; // RdCalcBindingShiftScale, millionths
};
VOID RdGetXlPageGeometry(RDPDEV* pdev, XLPAGEGEOM* pGeom);

// Description option tables looked up by the page writer.
enum XLOPTTABLE { XLOPT_OUTPAPERSIZE = 0, XLOPT_MEDIATYPE = 1, XLOPT_INTRAY = 2 };

// TRUE when id is an id of the table; its key (up to 32 characters) is copied, terminated, into pszKey.
BOOL RdXlFindOptionKey(RDPDEV* pdev, XLOPTTABLE table, LONG id, CHAR* pszKey, DWORD cchKey);

// The PaperSize table entry with that id (0.1 mm); FALSE when there is none.
BOOL RdXlGetPaperTableSize(RDPDEV* pdev, LONG id, LONG* pcx, LONG* pcy);

// Paper of a page (RdGetPagePaperInfo): its key (empty when none), its paper id (256 for custom and user
// sizes) and its width and length in 0.1 mm. FALSE when the paper cannot be determined.
struct XLPAGEPAPER {
    CHAR szKey[33];
    LONG nPaperId;
    LONG cx;
    LONG cy;
};
BOOL RdXlGetPagePaperInfo(RDPDEV* pdev, const RDPAGESETUP* pSetup, XLPAGEPAPER* pPaper);

// The "BeginPage" section of the PJL template file as loaded into the render context.
#pragma pack(push, 1)
struct PJLCMDITEM {
    CHAR szName[32]; // up to 32 characters; empty ends the list
    CHAR szValue[512];
};
#pragma pack(pop)
static_assert(sizeof(PJLCMDITEM) == 544);
struct PJLCMDGROUP {
    CHAR szName[32]; // up to 32 characters; empty ends the list
    PJLCMDITEM* pItems;
};
// The group list, or nullptr when the template file has no "BeginPage" section.
const PJLCMDGROUP* RdGetBeginPageGroups(RDPDEV* pdev);

// Predicates and counters of the core.
BOOL RdIsLargePaper(RDPDEV* pdev, const RDPAGESETUP* pSetup);
BOOL RdIsPaperFeedAllowed(BOOL bSkip, WORD wOrientation, const RDPAGESETUP* pSetup);
VOID RdAddOutputSides(RDPDEV* pdev, LONG n);
VOID RdAddPageSides(RDPDEV* pdev, LONG n);
BOOL RdIsOddSide(RDPDEV* pdev);
VOID RdGetPageSetup(RDPDEV* pdev, RDPAGESETUP* pSetup);

// Copy-protect tiles: placement 1 at page start, 0 at page end. Returns 1 when tiles were written.
LONG GrTileCopyProtect(RDPDEV* pdev, LONG placement);
