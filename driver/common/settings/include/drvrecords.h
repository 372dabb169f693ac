// The settings records of the driver, byte for byte.
//
// OEMDEV (private document settings), DEVOPTION and DEVDMODE (device settings), DRVDEVMODE (the DEVMODE
// the driver hands out) and SELFDMODE (the container in which the UI core, the UI procedure library and the
// rendering core exchange settings) are stored in DEVMODEs, printer data, the registry and preset records,
// and they cross module and process boundaries. Their layouts are therefore fixed to the byte: every record
// here is byte-packed and little-endian, and every field offset is pinned by a static_assert below.
//
// Fields lie at odd offsets (sizInUserDefPaperMM.cx at 89, PTInfoAuto at 135, ...): read and write them by
// value through the record (p->field = v, v = p->field), or with memcpy, never through a pointer or a
// reference to a packed member.
//
// The in-memory option tables (DEVOPTITEM, OPTLISTITEM, MEDIATYPELIST) are defined here too, because every
// module that builds or reads them shares their shape.
#pragma once

#include <stddef.h>

#include <windows.h>

// The printer's COLORINFO (the DDI record: 30 LONGs, 120 bytes) is held inside DEVDMODE.
#include <winddi.h>
static_assert(sizeof(COLORINFO) == 120, "COLORINFO is 30 LONGs");
static_assert(sizeof(DEVMODEW) == 220, "the public DEVMODE part is 220 bytes");
static_assert(sizeof(HANDLE) == 8 && sizeof(void*) == 8, "the records carry 64-bit handles and pointers");

// ---- Constants of the records
// -------------------------------------------------------------------------------
#define OEMDEV_SIZE 7664u
#define OEMDEV_SIGNATURE "RAZI" // four characters, no terminator in the record
#define OEMDEV_VERSION 1u
#define OEMDEV_MODEL_NAME "Q8450N"
#define OEMDEV_PDL_NAME "PCLXL"
#define OEMDEV_CHECKSUM_WORDS 1915u // the checksum covers bytes 0 to 7659
#define OEMDEV_TRAY_COUNT 10u
#define OEMDEV_SUBFONT_ROWS 27u

#define DRVDEVMODE_SIZE 7896u
#define DRVDEVMODE_DRIVEREXTRA 7676u // dmDriverExtra of every DEVMODE the driver makes
#define DRVDEVMODE_OEMDEV_OFFSET 224u
#define DRVDEVMODE_SIGNATURE 0x28116119u
#define DRVDEVMODE_TRAILER_SIZE 8u // the signature word and the word after it

#define SELFDMODE_SIZE 9688u
#define SELFDMODE_DEVDMODE_OFFSET 7904u
#define SELFDMODE_DEVOPTION_OFFSET 8036u

#define DEVDMODE_SIZE 1780u
#define DEVOPTION_SIZE 1504u
#define DEVOPTION_TRAY_COUNT 10u
#define DEVOPTION_MAX_OPTIONS 64u

#define DEVOPTITEM_SIZE 152u
#define OPTLISTITEM_SIZE 144u
#define OPTLISTITEM_ICONID 32515u // the stock warning icon shown with a list value

#define FIXSETTING_SIZE 452u
#define EASYSETHEADER_SIZE 792u
#define FIXSETTING_MAX_PAIRS 7u

#define WMINFO_SIZE 449u
#define WMORDER_SIZE 100u

#pragma pack(push, 1)

// ---- Small sub-records ------------------------------------------------------------------------------------
// A size and a rectangle of 16-bit lengths (0.1 mm), as the settings keep them.
typedef struct _SHORTSIZE {
    SHORT cx;
    SHORT cy;
} SHORTSIZE;

typedef struct _SHORTRECT {
    SHORT left;
    SHORT top;
    SHORT right;
    SHORT bottom;
} SHORTRECT;

// Paper settings of one input tray inside OEMDEV (45 bytes).
typedef struct _PTINFO {
    CHAR szKey[32];        // +0  key of the tray (the InTray option key)
    LONG nValue;           // +32 tray id
    SHORT nPaperType2;     // +36 media type id
    SHORT nPaperWeight;    // +38 media weight id
    BYTE byReserved40[2];  // +40
    SHORT nPaperColor;     // +42 media colour id
    BYTE nPaperPrePunched; // +44 pre-punched media id
} PTINFO, *PPTINFO;

// One watermark definition (449 bytes): stored as a REG_BINARY value of exactly this size and embedded
// unchanged in OEMDEV as WmkInfo.
typedef struct _WMINFO {
    CHAR szKey[32];       // +0   key of a built-in definition ("WM_001" ...), empty for a user's own
    WCHAR szWmkTitle[32]; // +32  name shown in the watermark list
    WCHAR szWmkStr[129];  // +96  the printed text
    WCHAR szFontName[32]; // +354 font face
    SHORT nStyle;         // +418 1 regular, 2 italic, 3 bold, 4 bold italic
    WORD wSize;           // +420 character height in points
    COLORREF crColor;     // +422 text colour, 0x00BBGGRR
    SHORT nAngle;         // +426 rotation in degrees, counter-clockwise positive
    POINT ptWmkPos;       // +428 offset of the text centre from the page centre, percent of the half page
    POINT ptStrPOS;       // +436 second position, carried and compared only
    WORD wFrame;          // +444 2 ellipse, 3 rectangle, otherwise none
    BYTE bBkGrnd;         // +446 print behind (transparent)
    BYTE bFstPg;          // +447 first page only
    BYTE bMultiStamp;     // +448 repeat over the page
} WMINFO, *PWMINFO;

// One entry of the watermark display order (100 bytes, REG_BINARY).
typedef struct _WMORDER {
    CHAR szKey[32];   // +0  szKey of the watermark
    LONG bPublic;     // +32 non-zero: public list; 0: per-user list
    WCHAR szName[32]; // +36 szWmkTitle of the watermark
} WMORDER, *PWMORDER;

// Separator page settings (OEMDEV CoverPrinter).
typedef struct _COVERPRINTER {
    BYTE bSeparator;           // +0
    BYTE nSeparatorMode;       // +1
    SHORT nSeparatorTray;      // +2 32767: the tray of the body paper
    BYTE nSeparatorPageSource; // +4
} COVERPRINTER;

// Date/time and page-number printing (OEMDEV DateTimePageNo, 50 bytes).
typedef struct _DATETIMEPAGENO {
    BYTE bDateTime;          // +0
    SHORT nDT_PagetoPrint;   // +1
    SHORT nDT_Color;         // +3
    SHORT nDT_Position;      // +5
    BYTE byReserved7[2];     // +7
    BYTE bPageNo;            // +9
    LONG nPN_StartPage;      // +10
    LONG nPN_StartNum;       // +14
    LONG nPN_ChapterNum;     // +18
    BYTE bPN_PageNumFormat;  // +22
    BYTE bPN_PrintCoverCK;   // +23
    SHORT nPN_PrintCover;    // +24
    SHORT nPN_PrintNumColor; // +26
    SHORT nPN_PrintNumPos;   // +28
    BYTE byReserved30[13];   // +30
    BYTE bNumberingPRN;      // +43
    SHORT nNM_StartNumPRN;   // +44
    SHORT nNM_DensityPRN;    // +46
    SHORT nNM_TextSizePRN;   // +48
} DATETIMEPAGENO;

// A date/time format (OEMDEV CP_DateTime and DPE_DateTime).
typedef struct _DATETIMEFORMAT {
    WORD wDateFormat; // +0
    LONG bTimeFormat; // +2
    WORD wTimeFormat; // +6
} DATETIMEFORMAT;

// One side of a device overlay.
typedef struct _DEVOVLSIDE {
    BYTE nDevOvlNo;        // +0 device overlay number
    BYTE nDevOvlColor;     // +1
    BYTE nDevOvlDensity;   // +2
    BYTE nDevOvlPlacement; // +3
} DEVOVLSIDE;

// Device overlays (OEMDEV DevOvlInfo).
typedef struct _DEVOVLINFO {
    BYTE bDevOvlSurfacePrint; // +0 front side on
    DEVOVLSIDE DevOvlSurface; // +1
    BYTE bDevOvlBackPrint;    // +5 back side on
    DEVOVLSIDE DevOvlBack;    // +6
    BYTE bDevOvlSameSurface;  // +10 back side uses the front settings
    BYTE nDevOvlPages;        // +11
} DEVOVLINFO;

// The three parts of a colour adjustment group (signed steps around 0).
typedef struct _COLMATCH {
    BYTE nType;       // +0
    INT8 nBrightness; // +1
    INT8 nContrast;   // +2
    INT8 nSaturation; // +3
} COLMATCH;

typedef struct _COLBALANCE {
    INT8 nCyan;    // +0
    INT8 nMagenta; // +1
    INT8 nYellow;  // +2
    INT8 nBlack;   // +3
} COLBALANCE;

typedef struct _COLOTHERS {
    INT8 nPureBlack; // +0
    INT8 nScreen;    // +1
    INT8 nSmoothing; // +2
} COLOTHERS;

// One colour adjustment group (12 bytes).
typedef struct _COLADJSET {
    COLMATCH Match;     // +0
    COLBALANCE Balance; // +4
    COLOTHERS Others;   // +8
    BYTE byReserved11;  // +11
} COLADJSET;

typedef struct _COLADJETC {
    INT8 nMatchBalance; // +0
    INT8 nScreenSmooth; // +1
} COLADJETC;

// Colour adjustment of OEMDEV (ColorAdjustMFP, 52 bytes). The group of all objects spells its parts
// MatchAll, BalanceAll and OthersAll (so do its settings keys); the other groups are COLADJSETs.
typedef struct _COLORADJUSTMFP {
    BYTE nMatchSettings;    // +0  adjustment target
    BYTE nMatchType;        // +1  object of the per-object adjustment
    COLMATCH MatchAll;      // +2
    COLBALANCE BalanceAll;  // +6
    COLOTHERS OthersAll;    // +10
    BYTE byReserved13;      // +13
    COLADJSET EachText;     // +14
    COLADJSET EachPhoto;    // +26
    COLADJETC EachEtc;      // +38
    COLADJSET EachEtcType2; // +40
} COLORADJUSTMFP;

// ICM method and intent of the public DEVMODE, 1-based.
typedef struct _COLORICM {
    BYTE nMethod; // +0
    BYTE nIntent; // +1
} COLORICM;

// Colour handling of one kind of object (images, text, graphics).
typedef struct _COLOROBJECT {
    BYTE nColorChg;    // +0 colour matching
    BYTE nScreen;      // +1 halftone
    BYTE nMkBlack;     // +2 grey rendering
    BYTE nDestProfile; // +3
} COLOROBJECT;

// A reference to a colour profile (172 bytes).
typedef struct _PROFILEREF {
    WCHAR szProfileName[41];  // +0   shown name
    WCHAR szDownloadName[41]; // +82  download name
    LONG dwSrcType;           // +164 location id (section Prof_Location)
    BYTE byReserved168[4];    // +168
} PROFILEREF;

// One entry of the per-user lists of printer-held colour profiles (172 bytes, the layout of PROFILEREF). It
// is stored byte for byte as a registry value; an entry is identified by (szDownloadName without regard to
// case, dwSrcType). dwKind is what the printer reported for a resident profile (6 offered as an RGB source
// profile, 10 as a simulation or destination profile); settings files carry no key for it.
typedef struct _PROFILEITEM {
    WCHAR szProfileName[41];  // +0   shown name, at most 40 characters
    WCHAR szDownloadName[41]; // +82  file name in the printer, at most 40 characters
    DWORD dwSrcType;          // +164 location id (section Prof_Location)
    DWORD dwKind;             // +168
} PROFILEITEM, *PPROFILEITEM;

// ---- OEMDEV: the private document settings (7,664 bytes) -------------------------------------------------
// Found inside a DEVMODE at offset 224, and by its first twelve bytes {7664, "RAZI", 1}. Reserved bytes are
// copied and checksummed like every other byte. The field names are the keys of the settings files.
typedef struct _OEMDEV {
    // Header.
    DWORD dwSize;         // 0    7664
    CHAR dwSignature[4];  // 4    "RAZI", no terminator
    DWORD dwVersion;      // 8    1
    DWORD dwPrivSize;     // 12   7664 again; checked by the DEVMODE validation
    CHAR szModelName[16]; // 16   "Q8450N"
    CHAR szPdlName[16];   // 32   "PCLXL"
    BYTE byReserved48[4]; // 48
    LONG bPassthruOff;    // 52
    BYTE byReserved56[8]; // 56
    HANDLE hPrinter;      // 64   printer handle of the current process; meaningless once stored

    // Paper, scaling and trays.
    BYTE nOrientation;                    // 72   1 portrait, 2 landscape
    BYTE byReserved73;                    // 73
    SHORT nPaperSize;                     // 74   paper id
    SHORTSIZE sizPaper;                   // 76
    SHORTRECT rcMargin;                   // 80
    BYTE byUnitInUserDefPaper;            // 88   0 mm, 1 inch
    SHORTSIZE sizInUserDefPaperMM;        // 89
    BYTE byReserved93[3];                 // 93
    SIZE sizInUserDefPaperIN;             // 96
    SHORT nOutPaperSize;                  // 104
    SHORTSIZE sizOutPaper;                // 106
    BYTE byUnitOutUserDefPaper;           // 110
    SHORTSIZE sizOutUserDefPaperMM;       // 111
    BYTE byReserved115;                   // 115
    SIZE sizOutUserDefPaperIN;            // 116
    BYTE bScaleAuto;                      // 124
    BYTE byReserved125;                   // 125
    SHORT nScale;                         // 126
    SHORT nDefaultSource;                 // 128  7: the automatic tray
    SHORT nMediaType;                     // 130
    BYTE byReserved132[3];                // 132
    PTINFO PTInfoAuto;                    // 135
    PTINFO PTInfoEach[OEMDEV_TRAY_COUNT]; // 180

    // Copies, output method and job identity.
    WORD nCopies;               // 630
    BYTE bCollate;              // 632
    BYTE bJobOffset;            // 633
    BYTE nPrintPosition;        // 634
    BYTE nOutputMethod;         // 635
    BYTE nJobNameMode;          // 636  1: the job name is szJobName
    BYTE byReserved637;         // 637
    WCHAR szJobName[65];        // 638
    BYTE bHidePassword;         // 768
    BYTE byJobPassword[73];     // 769  ciphertext
    SHORT nJobPasswordLen;      // 842
    BYTE bPaperOption1;         // 844
    BYTE bPaperOption2;         // 845
    BYTE bUserAuth;             // 846
    BYTE nBoxHoldType;          // 847
    CHAR szOVUserName[193];     // 848
    CHAR szOVUserKey[73];       // 1041
    BYTE bAccountTrack;         // 1114
    CHAR szOVSectionName[9];    // 1115
    CHAR szOVSectionKey[17];    // 1124
    BYTE byReserved1141;        // 1141
    SHORT nServerSetting;       // 1142
    WCHAR szTreeDomainName[81]; // 1144
    WCHAR szExpenseCode[9];     // 1306
    BYTE byServerPassword[73];  // 1324 ciphertext
    BYTE byReserved1397;        // 1397
    SHORT nServerPasswordLen;   // 1398
    SHORT nFullBleed;           // 1400
    BYTE byReserved1402;        // 1402

    // Page layout, duplex and binding.
    BYTE bNup;                  // 1403
    BYTE nNup;                  // 1404
    BYTE nPageLayout;           // 1405
    BYTE bNupBorder_ui;         // 1406
    BYTE bPageBorder;           // 1407
    BYTE nPosterMarginLine;     // 1408
    BYTE bRotate180;            // 1409
    BYTE bStopBlankPaper;       // 1410
    BYTE bChapterMode;          // 1411
    WCHAR szChapterPage[512];   // 1412
    BYTE nDuplex;               // 2436 1 one-sided, 2 two-sided, 3 and 4 booklet
    BYTE bMusenToji;            // 2437
    BYTE nBookletOrder;         // 2438
    BYTE bBookletBorder;        // 2439
    BYTE bPrintOrder;           // 2440
    BYTE byNupPages;            // 2441
    BYTE byNupOrder;            // 2442
    BYTE bNupBorder;            // 2443
    BYTE byPosterPages;         // 2444
    BYTE bPosterBorder;         // 2445
    BYTE byBookletOrder;        // 2446
    BYTE byReserved2447;        // 2447
    WORD wBookletSheets;        // 2448
    WORD wBookletMargin;        // 2450
    BYTE bBinding;              // 2452
    BYTE nBinding;              // 2453 binding edge code
    BYTE bBindingSame;          // 2454
    BYTE byBindingUnit;         // 2455
    SHORT nBindingUp;           // 2456 mm
    SHORT nBindingDown;         // 2458
    SHORT nBindingUp_Inch;      // 2460 1/100 inch
    SHORT nBindingDown_Inch;    // 2462
    BYTE nBindingMode;          // 2464
    BYTE bImgShift;             // 2465
    BYTE byImageShiftUnit;      // 2466
    BYTE byReserved2467;        // 2467
    SHORT nFrontImgShiftX;      // 2468 0.1 mm
    SHORT nFrontImgShiftY;      // 2470
    SHORT nBackImgShiftX;       // 2472
    SHORT nBackImgShiftY;       // 2474
    SHORT nFrontImgShiftX_Inch; // 2476 1/100 inch
    SHORT nFrontImgShiftY_Inch; // 2478
    SHORT nBackImgShiftX_Inch;  // 2480
    SHORT nBackImgShiftY_Inch;  // 2482
    SHORT nFrontImgShiftGap;    // 2484
    SHORT nFrontImgShiftOutOfs; // 2486
    SHORT nBackImgShiftGap;     // 2488
    SHORT nBackImgShiftOutOfs;  // 2490

    // Finishing, covers and inserted sheets.
    BYTE bStaple;              // 2492
    BYTE nStapleMode;          // 2493
    BYTE bPunch;               // 2494
    BYTE nPunchNum;            // 2495
    SHORT nOutBin;             // 2496
    BYTE nOutputMode;          // 2498
    BYTE bCenterStapleFold;    // 2499
    BYTE bCenterErase;         // 2500
    BYTE bFolding;             // 2501
    BYTE nFoldingMode;         // 2502
    BYTE bTrim;                // 2503
    BYTE bLayout;              // 2504
    BYTE nLayoutMode;          // 2505
    BYTE bPageLoop;            // 2506
    BYTE byReserved2507;       // 2507
    SHORT nPageLoopNum;        // 2508
    BYTE byReserved2510[2];    // 2510
    BYTE bPileMode;            // 2512
    BYTE bTandem;              // 2513
    BYTE bPerfectBinding;      // 2514
    BYTE bTABImageShift;       // 2515
    BYTE bPaperArrangement;    // 2516
    BYTE nCoverMode;           // 2517
    BYTE nCoverTray;           // 2518
    BYTE bCoverDuplex;         // 2519
    BYTE bCoverTrim;           // 2520
    BYTE byReserved2521;       // 2521
    SHORT nSpinWidth_mm;       // 2522
    SHORT nTABWidth_mm;        // 2524
    BYTE bFrontCover;          // 2526
    BYTE nFrontCoverMode;      // 2527
    SHORT nFrontCoverTray;     // 2528 32767: the tray of the body paper
    BYTE bBackCover;           // 2530
    BYTE nBackCoverMode;       // 2531
    SHORT nBackCoverTray;      // 2532
    BYTE bOHP;                 // 2534
    BYTE nOHPMode;             // 2535
    SHORT nOHPTray;            // 2536
    COVERPRINTER CoverPrinter; // 2538
    BYTE byReserved2543[10];   // 2543

    // Watermark.
    BYTE bWmk;        // 2553
    WORD wWmkListPos; // 2554 index in the watermark order list
    WMINFO WmkInfo;   // 2556 copy of the current watermark definition

    // Header, footer, numbering, copy protection and stamps.
    BYTE bHeadFooter;               // 3005
    BYTE bNumbering;                // 3006
    BYTE nNumberingType;            // 3007
    BYTE nNumberingDensity;         // 3008
    BYTE nNumberingColor;           // 3009
    BYTE nNumberingMode;            // 3010
    BYTE byReserved3011;            // 3011
    SHORT nNumberingStartNum;       // 3012
    BYTE bDateStamp;                // 3014
    BYTE nDateStampType;            // 3015
    BYTE nDateStampMode;            // 3016
    BYTE bPageStamp;                // 3017
    BYTE nPageStampMode;            // 3018
    BYTE byReserved3019;            // 3019
    SHORT nPageStampStartPage;      // 3020
    SHORT nPageStampStartNum;       // 3022
    SHORT nHFE_DevSetting;          // 3024
    BYTE bHFE_PrintHeader;          // 3026
    BYTE bHFE_PrintFooter;          // 3027
    LONG dwHFE_StartNumber;         // 3028
    BYTE bHFE_Digit;                // 3032
    BYTE nHFE_PagetoPrint;          // 3033
    SHORT nHFE_TextColor;           // 3034
    BYTE nHFE_HeaderPos;            // 3036
    BYTE nHFE_FooterPos;            // 3037
    BYTE bCopyProtect;              // 3038
    BYTE nCSE_CopyProtectOp;        // 3039
    BYTE byCopyProtectPassword[73]; // 3040 ciphertext
    BYTE byReserved3113;            // 3113
    SHORT nCopyProtectPasswordLen;  // 3114
    BYTE bStamp;                    // 3116
    BYTE nStampType;                // 3117
    BYTE nFixedStamp;               // 3118
    BYTE nRecordStamp;              // 3119
    BYTE bTimeDate;                 // 3120
    BYTE nDateFormat;               // 3121
    BYTE nTimeFormat;               // 3122
    BYTE nPattern;                  // 3123
    BYTE nPatternSize;              // 3124
    BYTE byReserved3125;            // 3125
    SHORT nAngle;                   // 3126
    BYTE bSerialNo;                 // 3128
    BYTE bDistributionNumber;       // 3129
    BYTE bJobNumber;                // 3130
    BYTE bCompositeMethod;          // 3131
    BYTE nCPE_CP_Placement;         // 3132
    BYTE nCPE_SS_Placement;         // 3133
    BYTE nBackPattern;              // 3134
    BYTE byReserved3135;            // 3135
    SHORT nCPE_CP_Color;            // 3136
    SHORT nCPE_CP_Density;          // 3138
    SHORT nCPE_CP_Contrast;         // 3140
    SHORT nCPE_SS_Color;            // 3142
    SHORT nCPE_SS_Density;          // 3144
    DATETIMEPAGENO DateTimePageNo;  // 3146
    DATETIMEFORMAT CP_DateTime;     // 3196
    DATETIMEFORMAT DPE_DateTime;    // 3204
    LONG dwStartNumber;             // 3212
    LONG bDigit;                    // 3216
    WCHAR szCPText[32];             // 3220
    WCHAR szCPFontName[32];         // 3284

    // Overlay forms and device overlays.
    BYTE bOverlay;           // 3348
    BYTE byReserved3349;     // 3349
    SHORT nFormListPos;      // 3350 -1: none
    BYTE bCreateForm;        // 3352
    BYTE byReserved3353;     // 3353
    WCHAR szOvlFname_PS[41]; // 3354
    LONG dwOvlSrcType;       // 3436
    BYTE nOverlay;           // 3440
    BYTE nFormLaying;        // 3441
    BYTE nOverlay_Switch_op; // 3442
    DEVOVLINFO DevOvlInfo;   // 3443
    BYTE byReserved3455;     // 3455
    SHORT nFormListPos2p;    // 3456
    BYTE bEnable2p;          // 3458
    BYTE byReserved3459[14]; // 3459

    // Colour mode and colour adjustment.
    BYTE nColorMode;               // 3473 1: black and white
    BYTE nColorMatch;              // 3474
    BYTE byReserved3475[4];        // 3475
    COLORADJUSTMFP ColorAdjustMFP; // 3479
    INT8 nMonoDensity;             // 3531
    INT8 nMonoBrightness;          // 3532
    INT8 nMonoContrast;            // 3533
    BYTE nSelectTwoColors;         // 3534
    COLORICM ColorICM;             // 3535

    // Resolution and quality.
    BYTE byResolution;     // 3537
    SHORT nResoH;          // 3538
    SHORT nResoV;          // 3540
    SHORT nResoHV;         // 3542
    SHORT nBitsPixel;      // 3544
    BYTE nColorPattern;    // 3546
    BYTE nCompressMode;    // 3547
    BYTE bGlossyMode;      // 3548
    BYTE bTonerSave;       // 3549
    BYTE bPoint4Char;      // 3550
    BYTE bDiminBarcode;    // 3551
    BYTE bColorSeparation; // 3552
    BYTE bSmoothing;       // 3553
    BYTE nSmoothing;       // 3554
    BYTE bDraftPrint;      // 3555
    BYTE bThinning;        // 3556
    BYTE nThinning;        // 3557
    BYTE bPrintBlack;      // 3558
    BYTE nPrintBlack;      // 3559
    BYTE bEdgeType;        // 3560
    BYTE nEdgeType;        // 3561
    BYTE bAutoTrapping;    // 3562
    BYTE bBlackOverPrint;  // 3563
    BYTE nBlackOverPrint;  // 3564

    // Per-object colour handling and profiles.
    COLOROBJECT ColorImage;    // 3565
    COLOROBJECT ColorChar;     // 3569
    COLOROBJECT ColorGraphics; // 3573
    BYTE nColorGraphics;       // 3577
    SHORT nSimProfileMode;     // 3578
    PROFILEREF SimProfile;     // 3580
    SHORT nDestProfileMode;    // 3752
    PROFILEREF DestProfile;    // 3754
    BYTE byReserved3926[2];    // 3926
    LONG dwProfSrcType;        // 3928
    SHORT nCommonRGBColor;     // 3932
    SHORT nImageRGBColor;      // 3934
    SHORT nCharRGBColor;       // 3936
    SHORT nGraphicsRGBColor;   // 3938
    PROFILEREF CharRGBSc;      // 3940
    PROFILEREF ImageRGBSc;     // 4112
    PROFILEREF GraphRGBSc;     // 4284
    SHORT nCharDestColor;      // 4456
    SHORT nImageDestColor;     // 4458
    SHORT nGraphDestColor;     // 4460
    PROFILEREF CharDestSc;     // 4462
    PROFILEREF ImageDestSc;    // 4634
    PROFILEREF GraphDestSc;    // 4806
    BYTE bImageEdgeEnhance;    // 4978
    BYTE bCharEdgeEnhance;     // 4979
    BYTE bGraphEdgeEnhance;    // 4980
    BYTE bMatchPaperColor;     // 4981
    SHORT nSimCMYKGray;        // 4982
    BYTE nJpegCompressRatio;   // 4984
    BYTE nJpegSamplingRate;    // 4985

    // Fonts and the font substitution table.
    BYTE nTTFont;                                  // 4986 0: substitute device fonts per the table
    BYTE nFontDownLoad;                            // 4987
    CHAR SubTTFontName[OEMDEV_SUBFONT_ROWS][32];   // 4988 TrueType face names (ANSI)
    BYTE bySubPrnFontIndex[OEMDEV_SUBFONT_ROWS];   // 5852 device font number of each row
    CHAR SubPrnFontName[OEMDEV_SUBFONT_ROWS][32];  // 5879 device font names
    BYTE byReserved6743;                           // 6743
    WORD SubFontEntryNum;                          // 6744 valid rows, at most 27
    BYTE byReserved6746[2];                        // 6746
    LONG SubTTFontNameNumber[OEMDEV_SUBFONT_ROWS]; // 6748 byte sum of each row's SubTTFontName
    BYTE byReserved6856[4];                        // 6856

    // Other page, authentication and run-time stamps.
    LONG bPPTRmvWhiteBkg;          // 6860
    BYTE bRectOutMode;             // 6864
    BYTE b2ColorGradation;         // 6865
    BYTE bChkBlankRatio;           // 6866
    BYTE nChkBlankRatio;           // 6867
    BYTE byReserved6868[2];        // 6868
    BYTE nUserAuthentication;      // 6870
    BYTE nAccountTrack;            // 6871
    BYTE nEmailNotify;             // 6872
    BYTE byReserved6873;           // 6873
    WCHAR szEmailAddress[129];     // 6874
    BYTE nUserAuthMode;            // 7132
    BYTE byReserved7133;           // 7133
    WCHAR szAuthUserName[81];      // 7134
    BYTE byAuthPassword[81];       // 7296 ciphertext
    BYTE byReserved7377;           // 7377
    SHORT nAuthPasswordLen;        // 7378
    WCHAR szDepartmentName[13];    // 7380
    BYTE byDepartmentPassword[73]; // 7406 ciphertext
    BYTE byReserved7479;           // 7479
    SHORT nDepartmentPasswordLen;  // 7480
    CHAR szAccessNumber[5];        // 7482
    BYTE byReserved7487;           // 7487
    BYTE nAuthOption;              // 7488
    BYTE byReserved7489[44];       // 7489
    BYTE nLowDensity;              // 7533
    SHORTSIZE sizServerPaper;      // 7534 size of a custom-list or print-server paper
    BYTE byRenderOption;           // 7538
    BYTE byFontCacheMax;           // 7539 128 and above count as 128
    BYTE nPresetKind;              // 7540 3: changed by hand ("Untitled")
    BYTE byReserved7541;           // 7541
    WCHAR szPresetName[32];        // 7542
    WCHAR szProcessName[16];       // 7606 file name of the process that made the DEVMODE
    BYTE byReserved7638[2];        // 7638
    DWORD dwProcessVersion;        // 7640 major product version of that process
    BYTE byReserved7644;           // 7644 always written as 0
    BYTE byPrinterConnection;      // 7645 1: a connection to a remote printer
    BYTE byReserved7646[2];        // 7646
    DWORD dwOsMajorVersion;        // 7648
    DWORD dwOsMinorVersion;        // 7652
    DWORD dwOsPlatformId;          // 7656
    DWORD dwCheckSum;              // 7660 sum of the 1,915 words before it
} OEMDEV, *POEMDEV;

// ---- DEVOPTION: installed options and printer-wide settings (1,504 bytes) --------------------------------
// Printer data "DefaultDevOption", per user "AN283571_YHSX", and inside DEVDMODE.

// The paper loaded in one input tray (48 bytes).
typedef struct _SRCTRAYSETTING {
    CHAR szTrayKey[32];    // +0  key of the tray (the InTray option key)
    LONG nTrayId;          // +32
    WORD nPaperSize;       // +36 paper id
    WORD nPaperDir;        // +38 1 portrait, 2 landscape, 0xFFFF unknown
    WORD nPaperType;       // +40 media type id
    WORD nPaperWeight;     // +42
    WORD nPaperColor;      // +44
    BYTE nPaperPrePunched; // +46
    BYTE byReserved47;     // +47
} SRCTRAYSETTING, *PSRCTRAYSETTING;

typedef struct _DEVOPTION {
    SRCTRAYSETTING TraySetting[DEVOPTION_TRAY_COUNT]; // 0
    SHORT nEncryptionKey;                             // 480 encryption setting (no key material)
    BYTE byDevicePassword[73];                        // 482 ciphertext of the device web-service password
    BYTE byReserved555;                               // 555
    SHORT nDevicePasswordLen;                         // 556
    BYTE bLumeridge;                                  // 558
    BYTE byReserved559;                               // 559
    SHORT nAutoAcquisition;                           // 560
    BYTE nDestCustomize;                              // 562 0: address from the port, 2: szHostAddress
    BYTE byReserved563;                               // 563
    WCHAR szHostAddress[64];                          // 564
    DWORD nOptionCount;                               // 692 installable-option items covered by nOptionIndex
    LONG nOptionIndex[DEVOPTION_MAX_OPTIONS];         // 696 selected value index of each item
    SHORT nEmfSpool;                                  // 952
    SHORT nDisplayConstMsg;                           // 954
    SHORT nUseServerForm;                             // 956
    SHORT nFirstSheetAll;                             // 958
    SHORT nHardSecurityMode;                          // 960
    SHORT nVerifyAuthentic;                           // 962
    SHORT nPopupAuthenticDlg;                         // 964
    SHORT nConfirmFaxNumber;                          // 966
    SHORT nSecurePrintForced;                         // 968
    WORD wRenderState;                                // 970 written only by the rendering core
    BYTE bShowMyTab;                                  // 972
    BYTE bShareMyTab;                                 // 973
    BYTE bAllowMyTabEdit;                             // 974
    BYTE bShowMyTabGuide;                             // 975
    SHORT nOverlayShared;                             // 976
    WCHAR szSharedFolder[260];                        // 978
    BYTE byReserved1498[2];                           // 1498
    LONG nSharedFolderAccess; // 1500 0 not usable, 1 readable, 17 readable and writable
} DEVOPTION, *PDEVOPTION;

// ---- DEVDMODE: the device settings record of a printer (1,780 bytes) -------------------------------------
// Printer data "Private DevMode01" (bytes 0 to 1023) and "Private DevMode02" (the other 756), and the device
// part of every SELFDMODE.
typedef struct _DEVDMODE {
    DWORD dwHeader1;         // 0    2
    DWORD dwHeader2;         // 4    7
    DWORD dwHeader3;         // 8    0
    COLORINFO ColorInfo;     // 12
    DEVOPTION DevOption;     // 132
    BYTE byReserved1636[81]; // 1636
    WCHAR szHostName[17];    // 1717 the host name the job carries
    CHAR szAccessNumber[5];  // 1751 access-number text, NUL-terminated
    BYTE byRenderTable[24];  // 1756 kept 0 by the settings model
} DEVDMODE, *PDEVDMODE;

#define DEVDMODE_CHUNK_SIZE 1024u // size of "Private DevMode01"; the rest goes to "Private DevMode02"

// ---- DRVDEVMODE: the DEVMODE of the driver (7,896 bytes) --------------------------------------------------
typedef struct _DRVDEVMODE {
    DEVMODEW dmPublic;     // 0    dmSpecVersion 0x401, dmSize 220, dmDriverExtra 7676
    BYTE byPadding220[4];  // 220  not written
    OEMDEV OemDev;         // 224
    DWORD dwDrvSignature;  // 7888 DRVDEVMODE_SIGNATURE
    BYTE byPadding7892[4]; // 7892 copied with the signature, not written
} DRVDEVMODE, *PDRVDEVMODE;

// ---- SELFDMODE: the settings container (9,688 bytes) ------------------------------------------------------
// A DRVDEVMODE followed by the printer's DEVDMODE; always one block of SELFDMODE_SIZE bytes.
typedef struct _SELFDMODE {
    DRVDEVMODE DrvDevMode; // 0
    BYTE byPadding7896[8]; // 7896 not written
    DEVDMODE DevDMode;     // 7904 (its DEVOPTION at 8036)
    BYTE byPadding9684[4]; // 9684
} SELFDMODE, *PSELFDMODE;

// ---- FIXSETTING: printer data "DD-FixSetting" (452 bytes) -------------------------------------------------
typedef struct _FIXSETTINGPAIR {
    CHAR szKey[32];   // +0  feature keyword ("OutputMethod", "SelectColor", ...), ANSI
    CHAR szValue[32]; // +32 ANSI
} FIXSETTINGPAIR;

typedef struct _FIXSETTING {
    DWORD dwCount;                              // 0 valid pairs; more than 7 count as 7
    FIXSETTINGPAIR Pairs[FIXSETTING_MAX_PAIRS]; // 4
} FIXSETTING, *PFIXSETTING;

// ---- EASYSETHEADER: the header of a stored preset (792 bytes), followed by its UTF-16 settings text --------
#define EASYSET_MAGIC "OVES"
#define EASYSET_VERSION 1u
#define EASYSET_RESTORE_ITEMS 8u

typedef struct _EASYSETHEADER {
    CHAR szMagic[4];                            // 0   "OVES", no terminator
    DWORD versionnum;                           // 4   EASYSET_VERSION
    WCHAR name[32];                             // 8
    WCHAR comment[256];                         // 72
    WCHAR model[37];                            // 584 the printer's driver name
    WCHAR version[16];                          // 658 driver version text
    WCHAR system[32];                           // 690 platform name
    WCHAR language[8];                          // 754 language tag
    BYTE byRestoreItem[EASYSET_RESTORE_ITEMS];  // 770 0 paper size and orientation, 1 copies, 2 tray paper
                                                //     types, 3 overlay files, 4 per-page lists, 5 watermarks,
                                                //     6 shared watermarks too, 7 colour profiles
    WORD wFixed;                                // 778 1: default and shipped presets (not editable)
    WORD wIconOn;                               // 780
    WORD wIconNo;                               // 782
    DWORD dwReserved;                           // 784 0
    DWORD dwTextBytes;                          // 788 byte length of the text that follows
} EASYSETHEADER, *PEASYSETHEADER;

// ---- Option tables (in memory) ----------------------------------------------------------------------------
// One value of an option list (144 bytes); an array ends with an item whose key is empty.
typedef struct _OPTLISTITEM {
    DWORD cbSize;       // +0  OPTLISTITEM_SIZE
    CHAR szKey[32];     // +4  key of the value; empty ends the array
    LONG nId;           // +36 position of the value, or the description's id (media lists)
    DWORD dwReserved40; // +40 0
    WORD wIconId;       // +44 OPTLISTITEM_ICONID
    WORD wReserved46;   // +46 0
    WCHAR szText[48];   // +48 display text
} OPTLISTITEM, *POPTLISTITEM;

// One installable option of section "DeviceOption" (152 bytes); the table ends with an item whose key is
// empty (its cbSize is still set).
typedef struct _DEVOPTITEM {
    DWORD cbSize;         // +0   DEVOPTITEM_SIZE
    CHAR szKey[32];       // +4   option key, also its value section and constraint keyword
    LONG nIndex;          // +36  position of the item in the table
    BYTE byReserved40[8]; // +40
    WCHAR szName[48];     // +48  display name
    OPTLISTITEM* pValues; // +144 the option's values
} DEVOPTITEM, *PDEVOPTITEM;

// The six lists that turn tray paper ids into texts (48 bytes).
typedef struct _MEDIATYPELIST {
    OPTLISTITEM* pSizeList;   // +0  paper sizes
    OPTLISTITEM* pOrientList; // +8  orientations
    OPTLISTITEM* pTypeList;   // +16 media types
    OPTLISTITEM* pWeightList; // +24 media weights
    OPTLISTITEM* pColorList;  // +32 media colours
    OPTLISTITEM* pHoleList;   // +40 pre-punched media
} MEDIATYPELIST, *PMEDIATYPELIST;

// The request of a printer picture that the page view hands to the device library's DrawPrinterView (177
// bytes, byte-packed). Mode 0 (a printer page) fills only the two pointers; every flag is 0 or 1. Neither the
// bin flags nor the folding-mode flags are in numeric order of their ids.
#define PRNVIEWINFO_SIZE 177u
typedef struct _PRNVIEWINFO {
    BYTE nMode;                     // +0   1 document page, 0 printer page
    const DEVOPTITEM* pDevOptItems; // +1   the installable-option items
    const DEVOPTION* pDevOption;    // +9   the sheet's device options
    CHAR szInTray[32];              // +17  key of the selected input tray, or empty
    LONG afOutBin[12];              // +49  bins of kPrnViewOutBins
    LONG fCenterStapleFold;         // +97
    BYTE byReserved101[8];          // +101
    LONG afFoldModeA[4];            // +109 folding modes of kPrnViewFoldModesA
    LONG fTrim;                     // +125
    LONG afFoldModeB[11];           // +129 folding modes of kPrnViewFoldModesB
    LONG fFolding;                  // +173 the folding setting
} PRNVIEWINFO, *PPRNVIEWINFO;
inline constexpr SHORT kPrnViewOutBins[12] = {258, 271, 272, 274, 276, 273, 275, 277, 278, 279, 280, 281};
inline constexpr BYTE kPrnViewFoldModesA[4] = {3, 4, 5, 6};
inline constexpr BYTE kPrnViewFoldModesB[11] = {15, 13, 14, 1, 2, 7, 8, 9, 10, 11, 12};
// The device library's export that draws it: DrawPrinterView of ddprocapi.h.

#pragma pack(pop)

// ---- Layout checks ----------------------------------------------------------------------------------------
#define DRVRECORDS_AT(type, field, offset)                                                                   \
    static_assert(offsetof(type, field) == (offset), #type "." #field " lies at " #offset)

static_assert(sizeof(SHORTSIZE) == 4 && sizeof(SHORTRECT) == 8);
static_assert(sizeof(PTINFO) == 45);
DRVRECORDS_AT(PTINFO, szKey, 0);
DRVRECORDS_AT(PTINFO, nValue, 32);
DRVRECORDS_AT(PTINFO, nPaperType2, 36);
DRVRECORDS_AT(PTINFO, nPaperWeight, 38);
DRVRECORDS_AT(PTINFO, byReserved40, 40);
DRVRECORDS_AT(PTINFO, nPaperColor, 42);
DRVRECORDS_AT(PTINFO, nPaperPrePunched, 44);

static_assert(sizeof(WMINFO) == WMINFO_SIZE);
DRVRECORDS_AT(WMINFO, szKey, 0);
DRVRECORDS_AT(WMINFO, szWmkTitle, 32);
DRVRECORDS_AT(WMINFO, szWmkStr, 96);
DRVRECORDS_AT(WMINFO, szFontName, 354);
DRVRECORDS_AT(WMINFO, nStyle, 418);
DRVRECORDS_AT(WMINFO, wSize, 420);
DRVRECORDS_AT(WMINFO, crColor, 422);
DRVRECORDS_AT(WMINFO, nAngle, 426);
DRVRECORDS_AT(WMINFO, ptWmkPos.x, 428);
DRVRECORDS_AT(WMINFO, ptWmkPos.y, 432);
DRVRECORDS_AT(WMINFO, ptStrPOS.x, 436);
DRVRECORDS_AT(WMINFO, ptStrPOS.y, 440);
DRVRECORDS_AT(WMINFO, wFrame, 444);
DRVRECORDS_AT(WMINFO, bBkGrnd, 446);
DRVRECORDS_AT(WMINFO, bFstPg, 447);
DRVRECORDS_AT(WMINFO, bMultiStamp, 448);

static_assert(sizeof(WMORDER) == WMORDER_SIZE);
DRVRECORDS_AT(WMORDER, szKey, 0);
DRVRECORDS_AT(WMORDER, bPublic, 32);
DRVRECORDS_AT(WMORDER, szName, 36);

static_assert(sizeof(COVERPRINTER) == 5);
static_assert(sizeof(DATETIMEPAGENO) == 50);
static_assert(sizeof(DATETIMEFORMAT) == 8);
static_assert(sizeof(DEVOVLSIDE) == 4 && sizeof(DEVOVLINFO) == 12);
static_assert(sizeof(COLADJSET) == 12);
DRVRECORDS_AT(COLADJSET, Match.nType, 0);
DRVRECORDS_AT(COLADJSET, Match.nBrightness, 1);
DRVRECORDS_AT(COLADJSET, Match.nContrast, 2);
DRVRECORDS_AT(COLADJSET, Match.nSaturation, 3);
DRVRECORDS_AT(COLADJSET, Balance.nCyan, 4);
DRVRECORDS_AT(COLADJSET, Balance.nMagenta, 5);
DRVRECORDS_AT(COLADJSET, Balance.nYellow, 6);
DRVRECORDS_AT(COLADJSET, Balance.nBlack, 7);
DRVRECORDS_AT(COLADJSET, Others.nPureBlack, 8);
DRVRECORDS_AT(COLADJSET, Others.nScreen, 9);
DRVRECORDS_AT(COLADJSET, Others.nSmoothing, 10);
DRVRECORDS_AT(COLADJSET, byReserved11, 11);
static_assert(sizeof(COLORADJUSTMFP) == 52);
static_assert(sizeof(COLOROBJECT) == 4 && sizeof(COLORICM) == 2);
static_assert(sizeof(PROFILEREF) == 172);
DRVRECORDS_AT(PROFILEREF, szProfileName, 0);
DRVRECORDS_AT(PROFILEREF, szDownloadName, 82);
DRVRECORDS_AT(PROFILEREF, dwSrcType, 164);
DRVRECORDS_AT(PROFILEREF, byReserved168, 168);
static_assert(sizeof(PROFILEITEM) == sizeof(PROFILEREF));
DRVRECORDS_AT(PROFILEITEM, szProfileName, 0);
DRVRECORDS_AT(PROFILEITEM, szDownloadName, 82);
DRVRECORDS_AT(PROFILEITEM, dwSrcType, 164);
DRVRECORDS_AT(PROFILEITEM, dwKind, 168);

// OEMDEV: header, paper, trays, copies, output method and job identity.
static_assert(sizeof(OEMDEV) == OEMDEV_SIZE);
static_assert(OEMDEV_CHECKSUM_WORDS * 4 == offsetof(OEMDEV, dwCheckSum));
DRVRECORDS_AT(OEMDEV, dwSize, 0);
DRVRECORDS_AT(OEMDEV, dwSignature, 4);
DRVRECORDS_AT(OEMDEV, dwVersion, 8);
DRVRECORDS_AT(OEMDEV, dwPrivSize, 12);
DRVRECORDS_AT(OEMDEV, szModelName, 16);
DRVRECORDS_AT(OEMDEV, szPdlName, 32);
DRVRECORDS_AT(OEMDEV, byReserved48, 48);
DRVRECORDS_AT(OEMDEV, bPassthruOff, 52);
DRVRECORDS_AT(OEMDEV, byReserved56, 56);
DRVRECORDS_AT(OEMDEV, hPrinter, 64);
DRVRECORDS_AT(OEMDEV, nOrientation, 72);
DRVRECORDS_AT(OEMDEV, byReserved73, 73);
DRVRECORDS_AT(OEMDEV, nPaperSize, 74);
DRVRECORDS_AT(OEMDEV, sizPaper.cx, 76);
DRVRECORDS_AT(OEMDEV, sizPaper.cy, 78);
DRVRECORDS_AT(OEMDEV, rcMargin.left, 80);
DRVRECORDS_AT(OEMDEV, rcMargin.top, 82);
DRVRECORDS_AT(OEMDEV, rcMargin.right, 84);
DRVRECORDS_AT(OEMDEV, rcMargin.bottom, 86);
DRVRECORDS_AT(OEMDEV, byUnitInUserDefPaper, 88);
DRVRECORDS_AT(OEMDEV, sizInUserDefPaperMM.cx, 89);
DRVRECORDS_AT(OEMDEV, sizInUserDefPaperMM.cy, 91);
DRVRECORDS_AT(OEMDEV, byReserved93, 93);
DRVRECORDS_AT(OEMDEV, sizInUserDefPaperIN.cx, 96);
DRVRECORDS_AT(OEMDEV, sizInUserDefPaperIN.cy, 100);
DRVRECORDS_AT(OEMDEV, nOutPaperSize, 104);
DRVRECORDS_AT(OEMDEV, sizOutPaper.cx, 106);
DRVRECORDS_AT(OEMDEV, sizOutPaper.cy, 108);
DRVRECORDS_AT(OEMDEV, byUnitOutUserDefPaper, 110);
DRVRECORDS_AT(OEMDEV, sizOutUserDefPaperMM.cx, 111);
DRVRECORDS_AT(OEMDEV, sizOutUserDefPaperMM.cy, 113);
DRVRECORDS_AT(OEMDEV, byReserved115, 115);
DRVRECORDS_AT(OEMDEV, sizOutUserDefPaperIN.cx, 116);
DRVRECORDS_AT(OEMDEV, sizOutUserDefPaperIN.cy, 120);
DRVRECORDS_AT(OEMDEV, bScaleAuto, 124);
DRVRECORDS_AT(OEMDEV, byReserved125, 125);
DRVRECORDS_AT(OEMDEV, nScale, 126);
DRVRECORDS_AT(OEMDEV, nDefaultSource, 128);
DRVRECORDS_AT(OEMDEV, nMediaType, 130);
DRVRECORDS_AT(OEMDEV, byReserved132, 132);
DRVRECORDS_AT(OEMDEV, PTInfoAuto, 135);
DRVRECORDS_AT(OEMDEV, PTInfoAuto.nValue, 167);
DRVRECORDS_AT(OEMDEV, PTInfoAuto.nPaperType2, 171);
DRVRECORDS_AT(OEMDEV, PTInfoAuto.nPaperPrePunched, 179);
DRVRECORDS_AT(OEMDEV, PTInfoEach, 180);
DRVRECORDS_AT(OEMDEV, PTInfoEach[9].nPaperPrePunched, 629);
DRVRECORDS_AT(OEMDEV, nCopies, 630);
DRVRECORDS_AT(OEMDEV, bCollate, 632);
DRVRECORDS_AT(OEMDEV, bJobOffset, 633);
DRVRECORDS_AT(OEMDEV, nPrintPosition, 634);
DRVRECORDS_AT(OEMDEV, nOutputMethod, 635);
DRVRECORDS_AT(OEMDEV, nJobNameMode, 636);
DRVRECORDS_AT(OEMDEV, byReserved637, 637);
DRVRECORDS_AT(OEMDEV, szJobName, 638);
DRVRECORDS_AT(OEMDEV, bHidePassword, 768);
DRVRECORDS_AT(OEMDEV, byJobPassword, 769);
DRVRECORDS_AT(OEMDEV, nJobPasswordLen, 842);
DRVRECORDS_AT(OEMDEV, bPaperOption1, 844);
DRVRECORDS_AT(OEMDEV, bPaperOption2, 845);
DRVRECORDS_AT(OEMDEV, bUserAuth, 846);
DRVRECORDS_AT(OEMDEV, nBoxHoldType, 847);
DRVRECORDS_AT(OEMDEV, szOVUserName, 848);
DRVRECORDS_AT(OEMDEV, szOVUserKey, 1041);
DRVRECORDS_AT(OEMDEV, bAccountTrack, 1114);
DRVRECORDS_AT(OEMDEV, szOVSectionName, 1115);
DRVRECORDS_AT(OEMDEV, szOVSectionKey, 1124);
DRVRECORDS_AT(OEMDEV, byReserved1141, 1141);
DRVRECORDS_AT(OEMDEV, nServerSetting, 1142);
DRVRECORDS_AT(OEMDEV, szTreeDomainName, 1144);
DRVRECORDS_AT(OEMDEV, szExpenseCode, 1306);
DRVRECORDS_AT(OEMDEV, byServerPassword, 1324);
DRVRECORDS_AT(OEMDEV, byReserved1397, 1397);
DRVRECORDS_AT(OEMDEV, nServerPasswordLen, 1398);
DRVRECORDS_AT(OEMDEV, nFullBleed, 1400);
DRVRECORDS_AT(OEMDEV, byReserved1402, 1402);

// OEMDEV: layout, duplex, binding and image shift.
DRVRECORDS_AT(OEMDEV, bNup, 1403);
DRVRECORDS_AT(OEMDEV, nNup, 1404);
DRVRECORDS_AT(OEMDEV, nPageLayout, 1405);
DRVRECORDS_AT(OEMDEV, bNupBorder_ui, 1406);
DRVRECORDS_AT(OEMDEV, bPageBorder, 1407);
DRVRECORDS_AT(OEMDEV, nPosterMarginLine, 1408);
DRVRECORDS_AT(OEMDEV, bRotate180, 1409);
DRVRECORDS_AT(OEMDEV, bStopBlankPaper, 1410);
DRVRECORDS_AT(OEMDEV, bChapterMode, 1411);
DRVRECORDS_AT(OEMDEV, szChapterPage, 1412);
DRVRECORDS_AT(OEMDEV, nDuplex, 2436);
DRVRECORDS_AT(OEMDEV, bMusenToji, 2437);
DRVRECORDS_AT(OEMDEV, nBookletOrder, 2438);
DRVRECORDS_AT(OEMDEV, bBookletBorder, 2439);
DRVRECORDS_AT(OEMDEV, bPrintOrder, 2440);
DRVRECORDS_AT(OEMDEV, byNupPages, 2441);
DRVRECORDS_AT(OEMDEV, byNupOrder, 2442);
DRVRECORDS_AT(OEMDEV, bNupBorder, 2443);
DRVRECORDS_AT(OEMDEV, byPosterPages, 2444);
DRVRECORDS_AT(OEMDEV, bPosterBorder, 2445);
DRVRECORDS_AT(OEMDEV, byBookletOrder, 2446);
DRVRECORDS_AT(OEMDEV, byReserved2447, 2447);
DRVRECORDS_AT(OEMDEV, wBookletSheets, 2448);
DRVRECORDS_AT(OEMDEV, wBookletMargin, 2450);
DRVRECORDS_AT(OEMDEV, bBinding, 2452);
DRVRECORDS_AT(OEMDEV, nBinding, 2453);
DRVRECORDS_AT(OEMDEV, bBindingSame, 2454);
DRVRECORDS_AT(OEMDEV, byBindingUnit, 2455);
DRVRECORDS_AT(OEMDEV, nBindingUp, 2456);
DRVRECORDS_AT(OEMDEV, nBindingDown, 2458);
DRVRECORDS_AT(OEMDEV, nBindingUp_Inch, 2460);
DRVRECORDS_AT(OEMDEV, nBindingDown_Inch, 2462);
DRVRECORDS_AT(OEMDEV, nBindingMode, 2464);
DRVRECORDS_AT(OEMDEV, bImgShift, 2465);
DRVRECORDS_AT(OEMDEV, byImageShiftUnit, 2466);
DRVRECORDS_AT(OEMDEV, byReserved2467, 2467);
DRVRECORDS_AT(OEMDEV, nFrontImgShiftX, 2468);
DRVRECORDS_AT(OEMDEV, nFrontImgShiftY, 2470);
DRVRECORDS_AT(OEMDEV, nBackImgShiftX, 2472);
DRVRECORDS_AT(OEMDEV, nBackImgShiftY, 2474);
DRVRECORDS_AT(OEMDEV, nFrontImgShiftX_Inch, 2476);
DRVRECORDS_AT(OEMDEV, nFrontImgShiftY_Inch, 2478);
DRVRECORDS_AT(OEMDEV, nBackImgShiftX_Inch, 2480);
DRVRECORDS_AT(OEMDEV, nBackImgShiftY_Inch, 2482);
DRVRECORDS_AT(OEMDEV, nFrontImgShiftGap, 2484);
DRVRECORDS_AT(OEMDEV, nFrontImgShiftOutOfs, 2486);
DRVRECORDS_AT(OEMDEV, nBackImgShiftGap, 2488);
DRVRECORDS_AT(OEMDEV, nBackImgShiftOutOfs, 2490);

// OEMDEV: finishing, covers and inserted sheets.
DRVRECORDS_AT(OEMDEV, bStaple, 2492);
DRVRECORDS_AT(OEMDEV, nStapleMode, 2493);
DRVRECORDS_AT(OEMDEV, bPunch, 2494);
DRVRECORDS_AT(OEMDEV, nPunchNum, 2495);
DRVRECORDS_AT(OEMDEV, nOutBin, 2496);
DRVRECORDS_AT(OEMDEV, nOutputMode, 2498);
DRVRECORDS_AT(OEMDEV, bCenterStapleFold, 2499);
DRVRECORDS_AT(OEMDEV, bCenterErase, 2500);
DRVRECORDS_AT(OEMDEV, bFolding, 2501);
DRVRECORDS_AT(OEMDEV, nFoldingMode, 2502);
DRVRECORDS_AT(OEMDEV, bTrim, 2503);
DRVRECORDS_AT(OEMDEV, bLayout, 2504);
DRVRECORDS_AT(OEMDEV, nLayoutMode, 2505);
DRVRECORDS_AT(OEMDEV, bPageLoop, 2506);
DRVRECORDS_AT(OEMDEV, byReserved2507, 2507);
DRVRECORDS_AT(OEMDEV, nPageLoopNum, 2508);
DRVRECORDS_AT(OEMDEV, byReserved2510, 2510);
DRVRECORDS_AT(OEMDEV, bPileMode, 2512);
DRVRECORDS_AT(OEMDEV, bTandem, 2513);
DRVRECORDS_AT(OEMDEV, bPerfectBinding, 2514);
DRVRECORDS_AT(OEMDEV, bTABImageShift, 2515);
DRVRECORDS_AT(OEMDEV, bPaperArrangement, 2516);
DRVRECORDS_AT(OEMDEV, nCoverMode, 2517);
DRVRECORDS_AT(OEMDEV, nCoverTray, 2518);
DRVRECORDS_AT(OEMDEV, bCoverDuplex, 2519);
DRVRECORDS_AT(OEMDEV, bCoverTrim, 2520);
DRVRECORDS_AT(OEMDEV, byReserved2521, 2521);
DRVRECORDS_AT(OEMDEV, nSpinWidth_mm, 2522);
DRVRECORDS_AT(OEMDEV, nTABWidth_mm, 2524);
DRVRECORDS_AT(OEMDEV, bFrontCover, 2526);
DRVRECORDS_AT(OEMDEV, nFrontCoverMode, 2527);
DRVRECORDS_AT(OEMDEV, nFrontCoverTray, 2528);
DRVRECORDS_AT(OEMDEV, bBackCover, 2530);
DRVRECORDS_AT(OEMDEV, nBackCoverMode, 2531);
DRVRECORDS_AT(OEMDEV, nBackCoverTray, 2532);
DRVRECORDS_AT(OEMDEV, bOHP, 2534);
DRVRECORDS_AT(OEMDEV, nOHPMode, 2535);
DRVRECORDS_AT(OEMDEV, nOHPTray, 2536);
DRVRECORDS_AT(OEMDEV, CoverPrinter.bSeparator, 2538);
DRVRECORDS_AT(OEMDEV, CoverPrinter.nSeparatorMode, 2539);
DRVRECORDS_AT(OEMDEV, CoverPrinter.nSeparatorTray, 2540);
DRVRECORDS_AT(OEMDEV, CoverPrinter.nSeparatorPageSource, 2542);
DRVRECORDS_AT(OEMDEV, byReserved2543, 2543);

// OEMDEV: watermark (the WMINFO fields as they lie in the record).
DRVRECORDS_AT(OEMDEV, bWmk, 2553);
DRVRECORDS_AT(OEMDEV, wWmkListPos, 2554);
DRVRECORDS_AT(OEMDEV, WmkInfo.szKey, 2556);
DRVRECORDS_AT(OEMDEV, WmkInfo.szWmkTitle, 2588);
DRVRECORDS_AT(OEMDEV, WmkInfo.szWmkStr, 2652);
DRVRECORDS_AT(OEMDEV, WmkInfo.szFontName, 2910);
DRVRECORDS_AT(OEMDEV, WmkInfo.nStyle, 2974);
DRVRECORDS_AT(OEMDEV, WmkInfo.wSize, 2976);
DRVRECORDS_AT(OEMDEV, WmkInfo.crColor, 2978);
DRVRECORDS_AT(OEMDEV, WmkInfo.nAngle, 2982);
DRVRECORDS_AT(OEMDEV, WmkInfo.ptWmkPos.x, 2984);
DRVRECORDS_AT(OEMDEV, WmkInfo.ptWmkPos.y, 2988);
DRVRECORDS_AT(OEMDEV, WmkInfo.ptStrPOS.x, 2992);
DRVRECORDS_AT(OEMDEV, WmkInfo.ptStrPOS.y, 2996);
DRVRECORDS_AT(OEMDEV, WmkInfo.wFrame, 3000);
DRVRECORDS_AT(OEMDEV, WmkInfo.bBkGrnd, 3002);
DRVRECORDS_AT(OEMDEV, WmkInfo.bFstPg, 3003);
DRVRECORDS_AT(OEMDEV, WmkInfo.bMultiStamp, 3004);

// OEMDEV: header, footer, numbering, copy protection and stamps.
DRVRECORDS_AT(OEMDEV, bHeadFooter, 3005);
DRVRECORDS_AT(OEMDEV, bNumbering, 3006);
DRVRECORDS_AT(OEMDEV, nNumberingType, 3007);
DRVRECORDS_AT(OEMDEV, nNumberingDensity, 3008);
DRVRECORDS_AT(OEMDEV, nNumberingColor, 3009);
DRVRECORDS_AT(OEMDEV, nNumberingMode, 3010);
DRVRECORDS_AT(OEMDEV, byReserved3011, 3011);
DRVRECORDS_AT(OEMDEV, nNumberingStartNum, 3012);
DRVRECORDS_AT(OEMDEV, bDateStamp, 3014);
DRVRECORDS_AT(OEMDEV, nDateStampType, 3015);
DRVRECORDS_AT(OEMDEV, nDateStampMode, 3016);
DRVRECORDS_AT(OEMDEV, bPageStamp, 3017);
DRVRECORDS_AT(OEMDEV, nPageStampMode, 3018);
DRVRECORDS_AT(OEMDEV, byReserved3019, 3019);
DRVRECORDS_AT(OEMDEV, nPageStampStartPage, 3020);
DRVRECORDS_AT(OEMDEV, nPageStampStartNum, 3022);
DRVRECORDS_AT(OEMDEV, nHFE_DevSetting, 3024);
DRVRECORDS_AT(OEMDEV, bHFE_PrintHeader, 3026);
DRVRECORDS_AT(OEMDEV, bHFE_PrintFooter, 3027);
DRVRECORDS_AT(OEMDEV, dwHFE_StartNumber, 3028);
DRVRECORDS_AT(OEMDEV, bHFE_Digit, 3032);
DRVRECORDS_AT(OEMDEV, nHFE_PagetoPrint, 3033);
DRVRECORDS_AT(OEMDEV, nHFE_TextColor, 3034);
DRVRECORDS_AT(OEMDEV, nHFE_HeaderPos, 3036);
DRVRECORDS_AT(OEMDEV, nHFE_FooterPos, 3037);
DRVRECORDS_AT(OEMDEV, bCopyProtect, 3038);
DRVRECORDS_AT(OEMDEV, nCSE_CopyProtectOp, 3039);
DRVRECORDS_AT(OEMDEV, byCopyProtectPassword, 3040);
DRVRECORDS_AT(OEMDEV, byReserved3113, 3113);
DRVRECORDS_AT(OEMDEV, nCopyProtectPasswordLen, 3114);
DRVRECORDS_AT(OEMDEV, bStamp, 3116);
DRVRECORDS_AT(OEMDEV, nStampType, 3117);
DRVRECORDS_AT(OEMDEV, nFixedStamp, 3118);
DRVRECORDS_AT(OEMDEV, nRecordStamp, 3119);
DRVRECORDS_AT(OEMDEV, bTimeDate, 3120);
DRVRECORDS_AT(OEMDEV, nDateFormat, 3121);
DRVRECORDS_AT(OEMDEV, nTimeFormat, 3122);
DRVRECORDS_AT(OEMDEV, nPattern, 3123);
DRVRECORDS_AT(OEMDEV, nPatternSize, 3124);
DRVRECORDS_AT(OEMDEV, byReserved3125, 3125);
DRVRECORDS_AT(OEMDEV, nAngle, 3126);
DRVRECORDS_AT(OEMDEV, bSerialNo, 3128);
DRVRECORDS_AT(OEMDEV, bDistributionNumber, 3129);
DRVRECORDS_AT(OEMDEV, bJobNumber, 3130);
DRVRECORDS_AT(OEMDEV, bCompositeMethod, 3131);
DRVRECORDS_AT(OEMDEV, nCPE_CP_Placement, 3132);
DRVRECORDS_AT(OEMDEV, nCPE_SS_Placement, 3133);
DRVRECORDS_AT(OEMDEV, nBackPattern, 3134);
DRVRECORDS_AT(OEMDEV, byReserved3135, 3135);
DRVRECORDS_AT(OEMDEV, nCPE_CP_Color, 3136);
DRVRECORDS_AT(OEMDEV, nCPE_CP_Density, 3138);
DRVRECORDS_AT(OEMDEV, nCPE_CP_Contrast, 3140);
DRVRECORDS_AT(OEMDEV, nCPE_SS_Color, 3142);
DRVRECORDS_AT(OEMDEV, nCPE_SS_Density, 3144);

// OEMDEV: date/time and page-number printing, the date/time formats.
DRVRECORDS_AT(OEMDEV, DateTimePageNo.bDateTime, 3146);
DRVRECORDS_AT(OEMDEV, DateTimePageNo.nDT_PagetoPrint, 3147);
DRVRECORDS_AT(OEMDEV, DateTimePageNo.nDT_Color, 3149);
DRVRECORDS_AT(OEMDEV, DateTimePageNo.nDT_Position, 3151);
DRVRECORDS_AT(OEMDEV, DateTimePageNo.byReserved7, 3153);
DRVRECORDS_AT(OEMDEV, DateTimePageNo.bPageNo, 3155);
DRVRECORDS_AT(OEMDEV, DateTimePageNo.nPN_StartPage, 3156);
DRVRECORDS_AT(OEMDEV, DateTimePageNo.nPN_StartNum, 3160);
DRVRECORDS_AT(OEMDEV, DateTimePageNo.nPN_ChapterNum, 3164);
DRVRECORDS_AT(OEMDEV, DateTimePageNo.bPN_PageNumFormat, 3168);
DRVRECORDS_AT(OEMDEV, DateTimePageNo.bPN_PrintCoverCK, 3169);
DRVRECORDS_AT(OEMDEV, DateTimePageNo.nPN_PrintCover, 3170);
DRVRECORDS_AT(OEMDEV, DateTimePageNo.nPN_PrintNumColor, 3172);
DRVRECORDS_AT(OEMDEV, DateTimePageNo.nPN_PrintNumPos, 3174);
DRVRECORDS_AT(OEMDEV, DateTimePageNo.byReserved30, 3176);
DRVRECORDS_AT(OEMDEV, DateTimePageNo.bNumberingPRN, 3189);
DRVRECORDS_AT(OEMDEV, DateTimePageNo.nNM_StartNumPRN, 3190);
DRVRECORDS_AT(OEMDEV, DateTimePageNo.nNM_DensityPRN, 3192);
DRVRECORDS_AT(OEMDEV, DateTimePageNo.nNM_TextSizePRN, 3194);
DRVRECORDS_AT(OEMDEV, CP_DateTime.wDateFormat, 3196);
DRVRECORDS_AT(OEMDEV, CP_DateTime.bTimeFormat, 3198);
DRVRECORDS_AT(OEMDEV, CP_DateTime.wTimeFormat, 3202);
DRVRECORDS_AT(OEMDEV, DPE_DateTime.wDateFormat, 3204);
DRVRECORDS_AT(OEMDEV, DPE_DateTime.bTimeFormat, 3206);
DRVRECORDS_AT(OEMDEV, DPE_DateTime.wTimeFormat, 3210);
DRVRECORDS_AT(OEMDEV, dwStartNumber, 3212);
DRVRECORDS_AT(OEMDEV, bDigit, 3216);
DRVRECORDS_AT(OEMDEV, szCPText, 3220);
DRVRECORDS_AT(OEMDEV, szCPFontName, 3284);

// OEMDEV: overlay forms and device overlays.
DRVRECORDS_AT(OEMDEV, bOverlay, 3348);
DRVRECORDS_AT(OEMDEV, byReserved3349, 3349);
DRVRECORDS_AT(OEMDEV, nFormListPos, 3350);
DRVRECORDS_AT(OEMDEV, bCreateForm, 3352);
DRVRECORDS_AT(OEMDEV, byReserved3353, 3353);
DRVRECORDS_AT(OEMDEV, szOvlFname_PS, 3354);
DRVRECORDS_AT(OEMDEV, dwOvlSrcType, 3436);
DRVRECORDS_AT(OEMDEV, nOverlay, 3440);
DRVRECORDS_AT(OEMDEV, nFormLaying, 3441);
DRVRECORDS_AT(OEMDEV, nOverlay_Switch_op, 3442);
DRVRECORDS_AT(OEMDEV, DevOvlInfo.bDevOvlSurfacePrint, 3443);
DRVRECORDS_AT(OEMDEV, DevOvlInfo.DevOvlSurface.nDevOvlNo, 3444);
DRVRECORDS_AT(OEMDEV, DevOvlInfo.DevOvlSurface.nDevOvlColor, 3445);
DRVRECORDS_AT(OEMDEV, DevOvlInfo.DevOvlSurface.nDevOvlDensity, 3446);
DRVRECORDS_AT(OEMDEV, DevOvlInfo.DevOvlSurface.nDevOvlPlacement, 3447);
DRVRECORDS_AT(OEMDEV, DevOvlInfo.bDevOvlBackPrint, 3448);
DRVRECORDS_AT(OEMDEV, DevOvlInfo.DevOvlBack.nDevOvlNo, 3449);
DRVRECORDS_AT(OEMDEV, DevOvlInfo.DevOvlBack.nDevOvlColor, 3450);
DRVRECORDS_AT(OEMDEV, DevOvlInfo.DevOvlBack.nDevOvlDensity, 3451);
DRVRECORDS_AT(OEMDEV, DevOvlInfo.DevOvlBack.nDevOvlPlacement, 3452);
DRVRECORDS_AT(OEMDEV, DevOvlInfo.bDevOvlSameSurface, 3453);
DRVRECORDS_AT(OEMDEV, DevOvlInfo.nDevOvlPages, 3454);
DRVRECORDS_AT(OEMDEV, byReserved3455, 3455);
DRVRECORDS_AT(OEMDEV, nFormListPos2p, 3456);
DRVRECORDS_AT(OEMDEV, bEnable2p, 3458);
DRVRECORDS_AT(OEMDEV, byReserved3459, 3459);

// OEMDEV: colour mode and colour adjustment.
DRVRECORDS_AT(OEMDEV, nColorMode, 3473);
DRVRECORDS_AT(OEMDEV, nColorMatch, 3474);
DRVRECORDS_AT(OEMDEV, byReserved3475, 3475);
DRVRECORDS_AT(OEMDEV, ColorAdjustMFP.nMatchSettings, 3479);
DRVRECORDS_AT(OEMDEV, ColorAdjustMFP.nMatchType, 3480);
DRVRECORDS_AT(OEMDEV, ColorAdjustMFP.MatchAll.nType, 3481);
DRVRECORDS_AT(OEMDEV, ColorAdjustMFP.BalanceAll.nCyan, 3485);
DRVRECORDS_AT(OEMDEV, ColorAdjustMFP.OthersAll.nPureBlack, 3489);
DRVRECORDS_AT(OEMDEV, ColorAdjustMFP.OthersAll.nSmoothing, 3491);
DRVRECORDS_AT(OEMDEV, ColorAdjustMFP.byReserved13, 3492);
DRVRECORDS_AT(OEMDEV, ColorAdjustMFP.EachText, 3493);
DRVRECORDS_AT(OEMDEV, ColorAdjustMFP.EachPhoto, 3505);
DRVRECORDS_AT(OEMDEV, ColorAdjustMFP.EachEtc.nMatchBalance, 3517);
DRVRECORDS_AT(OEMDEV, ColorAdjustMFP.EachEtc.nScreenSmooth, 3518);
DRVRECORDS_AT(OEMDEV, ColorAdjustMFP.EachEtcType2, 3519);
DRVRECORDS_AT(OEMDEV, nMonoDensity, 3531);
DRVRECORDS_AT(OEMDEV, nMonoBrightness, 3532);
DRVRECORDS_AT(OEMDEV, nMonoContrast, 3533);
DRVRECORDS_AT(OEMDEV, nSelectTwoColors, 3534);
DRVRECORDS_AT(OEMDEV, ColorICM.nMethod, 3535);
DRVRECORDS_AT(OEMDEV, ColorICM.nIntent, 3536);

// OEMDEV: resolution and quality.
DRVRECORDS_AT(OEMDEV, byResolution, 3537);
DRVRECORDS_AT(OEMDEV, nResoH, 3538);
DRVRECORDS_AT(OEMDEV, nResoV, 3540);
DRVRECORDS_AT(OEMDEV, nResoHV, 3542);
DRVRECORDS_AT(OEMDEV, nBitsPixel, 3544);
DRVRECORDS_AT(OEMDEV, nColorPattern, 3546);
DRVRECORDS_AT(OEMDEV, nCompressMode, 3547);
DRVRECORDS_AT(OEMDEV, bGlossyMode, 3548);
DRVRECORDS_AT(OEMDEV, bTonerSave, 3549);
DRVRECORDS_AT(OEMDEV, bPoint4Char, 3550);
DRVRECORDS_AT(OEMDEV, bDiminBarcode, 3551);
DRVRECORDS_AT(OEMDEV, bColorSeparation, 3552);
DRVRECORDS_AT(OEMDEV, bSmoothing, 3553);
DRVRECORDS_AT(OEMDEV, nSmoothing, 3554);
DRVRECORDS_AT(OEMDEV, bDraftPrint, 3555);
DRVRECORDS_AT(OEMDEV, bThinning, 3556);
DRVRECORDS_AT(OEMDEV, nThinning, 3557);
DRVRECORDS_AT(OEMDEV, bPrintBlack, 3558);
DRVRECORDS_AT(OEMDEV, nPrintBlack, 3559);
DRVRECORDS_AT(OEMDEV, bEdgeType, 3560);
DRVRECORDS_AT(OEMDEV, nEdgeType, 3561);
DRVRECORDS_AT(OEMDEV, bAutoTrapping, 3562);
DRVRECORDS_AT(OEMDEV, bBlackOverPrint, 3563);
DRVRECORDS_AT(OEMDEV, nBlackOverPrint, 3564);

// OEMDEV: per-object colour handling and profiles.
DRVRECORDS_AT(OEMDEV, ColorImage.nColorChg, 3565);
DRVRECORDS_AT(OEMDEV, ColorImage.nScreen, 3566);
DRVRECORDS_AT(OEMDEV, ColorImage.nMkBlack, 3567);
DRVRECORDS_AT(OEMDEV, ColorImage.nDestProfile, 3568);
DRVRECORDS_AT(OEMDEV, ColorChar.nColorChg, 3569);
DRVRECORDS_AT(OEMDEV, ColorChar.nScreen, 3570);
DRVRECORDS_AT(OEMDEV, ColorChar.nMkBlack, 3571);
DRVRECORDS_AT(OEMDEV, ColorChar.nDestProfile, 3572);
DRVRECORDS_AT(OEMDEV, ColorGraphics.nColorChg, 3573);
DRVRECORDS_AT(OEMDEV, ColorGraphics.nScreen, 3574);
DRVRECORDS_AT(OEMDEV, ColorGraphics.nMkBlack, 3575);
DRVRECORDS_AT(OEMDEV, ColorGraphics.nDestProfile, 3576);
DRVRECORDS_AT(OEMDEV, nColorGraphics, 3577);
DRVRECORDS_AT(OEMDEV, nSimProfileMode, 3578);
DRVRECORDS_AT(OEMDEV, SimProfile, 3580);
DRVRECORDS_AT(OEMDEV, nDestProfileMode, 3752);
DRVRECORDS_AT(OEMDEV, DestProfile, 3754);
DRVRECORDS_AT(OEMDEV, byReserved3926, 3926);
DRVRECORDS_AT(OEMDEV, dwProfSrcType, 3928);
DRVRECORDS_AT(OEMDEV, nCommonRGBColor, 3932);
DRVRECORDS_AT(OEMDEV, nImageRGBColor, 3934);
DRVRECORDS_AT(OEMDEV, nCharRGBColor, 3936);
DRVRECORDS_AT(OEMDEV, nGraphicsRGBColor, 3938);
DRVRECORDS_AT(OEMDEV, CharRGBSc, 3940);
DRVRECORDS_AT(OEMDEV, ImageRGBSc, 4112);
DRVRECORDS_AT(OEMDEV, GraphRGBSc, 4284);
DRVRECORDS_AT(OEMDEV, nCharDestColor, 4456);
DRVRECORDS_AT(OEMDEV, nImageDestColor, 4458);
DRVRECORDS_AT(OEMDEV, nGraphDestColor, 4460);
DRVRECORDS_AT(OEMDEV, CharDestSc, 4462);
DRVRECORDS_AT(OEMDEV, ImageDestSc, 4634);
DRVRECORDS_AT(OEMDEV, GraphDestSc, 4806);
DRVRECORDS_AT(OEMDEV, bImageEdgeEnhance, 4978);
DRVRECORDS_AT(OEMDEV, bCharEdgeEnhance, 4979);
DRVRECORDS_AT(OEMDEV, bGraphEdgeEnhance, 4980);
DRVRECORDS_AT(OEMDEV, bMatchPaperColor, 4981);
DRVRECORDS_AT(OEMDEV, nSimCMYKGray, 4982);
DRVRECORDS_AT(OEMDEV, nJpegCompressRatio, 4984);
DRVRECORDS_AT(OEMDEV, nJpegSamplingRate, 4985);

// OEMDEV: fonts.
DRVRECORDS_AT(OEMDEV, nTTFont, 4986);
DRVRECORDS_AT(OEMDEV, nFontDownLoad, 4987);
DRVRECORDS_AT(OEMDEV, SubTTFontName, 4988);
DRVRECORDS_AT(OEMDEV, bySubPrnFontIndex, 5852);
DRVRECORDS_AT(OEMDEV, SubPrnFontName, 5879);
DRVRECORDS_AT(OEMDEV, byReserved6743, 6743);
DRVRECORDS_AT(OEMDEV, SubFontEntryNum, 6744);
DRVRECORDS_AT(OEMDEV, byReserved6746, 6746);
DRVRECORDS_AT(OEMDEV, SubTTFontNameNumber, 6748);
DRVRECORDS_AT(OEMDEV, byReserved6856, 6856);

// OEMDEV: other page, authentication and run-time stamps.
DRVRECORDS_AT(OEMDEV, bPPTRmvWhiteBkg, 6860);
DRVRECORDS_AT(OEMDEV, bRectOutMode, 6864);
DRVRECORDS_AT(OEMDEV, b2ColorGradation, 6865);
DRVRECORDS_AT(OEMDEV, bChkBlankRatio, 6866);
DRVRECORDS_AT(OEMDEV, nChkBlankRatio, 6867);
DRVRECORDS_AT(OEMDEV, byReserved6868, 6868);
DRVRECORDS_AT(OEMDEV, nUserAuthentication, 6870);
DRVRECORDS_AT(OEMDEV, nAccountTrack, 6871);
DRVRECORDS_AT(OEMDEV, nEmailNotify, 6872);
DRVRECORDS_AT(OEMDEV, byReserved6873, 6873);
DRVRECORDS_AT(OEMDEV, szEmailAddress, 6874);
DRVRECORDS_AT(OEMDEV, nUserAuthMode, 7132);
DRVRECORDS_AT(OEMDEV, byReserved7133, 7133);
DRVRECORDS_AT(OEMDEV, szAuthUserName, 7134);
DRVRECORDS_AT(OEMDEV, byAuthPassword, 7296);
DRVRECORDS_AT(OEMDEV, byReserved7377, 7377);
DRVRECORDS_AT(OEMDEV, nAuthPasswordLen, 7378);
DRVRECORDS_AT(OEMDEV, szDepartmentName, 7380);
DRVRECORDS_AT(OEMDEV, byDepartmentPassword, 7406);
DRVRECORDS_AT(OEMDEV, byReserved7479, 7479);
DRVRECORDS_AT(OEMDEV, nDepartmentPasswordLen, 7480);
DRVRECORDS_AT(OEMDEV, szAccessNumber, 7482);
DRVRECORDS_AT(OEMDEV, byReserved7487, 7487);
DRVRECORDS_AT(OEMDEV, nAuthOption, 7488);
DRVRECORDS_AT(OEMDEV, byReserved7489, 7489);
DRVRECORDS_AT(OEMDEV, nLowDensity, 7533);
DRVRECORDS_AT(OEMDEV, sizServerPaper.cx, 7534);
DRVRECORDS_AT(OEMDEV, sizServerPaper.cy, 7536);
DRVRECORDS_AT(OEMDEV, byRenderOption, 7538);
DRVRECORDS_AT(OEMDEV, byFontCacheMax, 7539);
DRVRECORDS_AT(OEMDEV, nPresetKind, 7540);
DRVRECORDS_AT(OEMDEV, byReserved7541, 7541);
DRVRECORDS_AT(OEMDEV, szPresetName, 7542);
DRVRECORDS_AT(OEMDEV, szProcessName, 7606);
DRVRECORDS_AT(OEMDEV, byReserved7638, 7638);
DRVRECORDS_AT(OEMDEV, dwProcessVersion, 7640);
DRVRECORDS_AT(OEMDEV, byReserved7644, 7644);
DRVRECORDS_AT(OEMDEV, byPrinterConnection, 7645);
DRVRECORDS_AT(OEMDEV, byReserved7646, 7646);
DRVRECORDS_AT(OEMDEV, dwOsMajorVersion, 7648);
DRVRECORDS_AT(OEMDEV, dwOsMinorVersion, 7652);
DRVRECORDS_AT(OEMDEV, dwOsPlatformId, 7656);
DRVRECORDS_AT(OEMDEV, dwCheckSum, 7660);

// SRCTRAYSETTING and DEVOPTION.
static_assert(sizeof(SRCTRAYSETTING) == 48);
DRVRECORDS_AT(SRCTRAYSETTING, szTrayKey, 0);
DRVRECORDS_AT(SRCTRAYSETTING, nTrayId, 32);
DRVRECORDS_AT(SRCTRAYSETTING, nPaperSize, 36);
DRVRECORDS_AT(SRCTRAYSETTING, nPaperDir, 38);
DRVRECORDS_AT(SRCTRAYSETTING, nPaperType, 40);
DRVRECORDS_AT(SRCTRAYSETTING, nPaperWeight, 42);
DRVRECORDS_AT(SRCTRAYSETTING, nPaperColor, 44);
DRVRECORDS_AT(SRCTRAYSETTING, nPaperPrePunched, 46);
DRVRECORDS_AT(SRCTRAYSETTING, byReserved47, 47);

static_assert(sizeof(DEVOPTION) == DEVOPTION_SIZE);
DRVRECORDS_AT(DEVOPTION, TraySetting, 0);
DRVRECORDS_AT(DEVOPTION, nEncryptionKey, 480);
DRVRECORDS_AT(DEVOPTION, byDevicePassword, 482);
DRVRECORDS_AT(DEVOPTION, byReserved555, 555);
DRVRECORDS_AT(DEVOPTION, nDevicePasswordLen, 556);
DRVRECORDS_AT(DEVOPTION, bLumeridge, 558);
DRVRECORDS_AT(DEVOPTION, byReserved559, 559);
DRVRECORDS_AT(DEVOPTION, nAutoAcquisition, 560);
DRVRECORDS_AT(DEVOPTION, nDestCustomize, 562);
DRVRECORDS_AT(DEVOPTION, byReserved563, 563);
DRVRECORDS_AT(DEVOPTION, szHostAddress, 564);
DRVRECORDS_AT(DEVOPTION, nOptionCount, 692);
DRVRECORDS_AT(DEVOPTION, nOptionIndex, 696);
DRVRECORDS_AT(DEVOPTION, nEmfSpool, 952);
DRVRECORDS_AT(DEVOPTION, nDisplayConstMsg, 954);
DRVRECORDS_AT(DEVOPTION, nUseServerForm, 956);
DRVRECORDS_AT(DEVOPTION, nFirstSheetAll, 958);
DRVRECORDS_AT(DEVOPTION, nHardSecurityMode, 960);
DRVRECORDS_AT(DEVOPTION, nVerifyAuthentic, 962);
DRVRECORDS_AT(DEVOPTION, nPopupAuthenticDlg, 964);
DRVRECORDS_AT(DEVOPTION, nConfirmFaxNumber, 966);
DRVRECORDS_AT(DEVOPTION, nSecurePrintForced, 968);
DRVRECORDS_AT(DEVOPTION, wRenderState, 970);
DRVRECORDS_AT(DEVOPTION, bShowMyTab, 972);
DRVRECORDS_AT(DEVOPTION, bShareMyTab, 973);
DRVRECORDS_AT(DEVOPTION, bAllowMyTabEdit, 974);
DRVRECORDS_AT(DEVOPTION, bShowMyTabGuide, 975);
DRVRECORDS_AT(DEVOPTION, nOverlayShared, 976);
DRVRECORDS_AT(DEVOPTION, szSharedFolder, 978);
DRVRECORDS_AT(DEVOPTION, byReserved1498, 1498);
DRVRECORDS_AT(DEVOPTION, nSharedFolderAccess, 1500);

// DEVDMODE.
static_assert(sizeof(DEVDMODE) == DEVDMODE_SIZE);
DRVRECORDS_AT(DEVDMODE, dwHeader1, 0);
DRVRECORDS_AT(DEVDMODE, dwHeader2, 4);
DRVRECORDS_AT(DEVDMODE, dwHeader3, 8);
DRVRECORDS_AT(DEVDMODE, ColorInfo, 12);
DRVRECORDS_AT(DEVDMODE, DevOption, 132);
DRVRECORDS_AT(DEVDMODE, byReserved1636, 1636);
DRVRECORDS_AT(DEVDMODE, szHostName, 1717);
DRVRECORDS_AT(DEVDMODE, szAccessNumber, 1751);
DRVRECORDS_AT(DEVDMODE, byRenderTable, 1756);
static_assert(DEVDMODE_CHUNK_SIZE < DEVDMODE_SIZE && DEVDMODE_SIZE - DEVDMODE_CHUNK_SIZE == 756);

// DRVDEVMODE and SELFDMODE, and the DEVMODE offsets of the private fields that the UI core stamps.
static_assert(sizeof(DRVDEVMODE) == DRVDEVMODE_SIZE);
DRVRECORDS_AT(DRVDEVMODE, dmPublic, 0);
DRVRECORDS_AT(DRVDEVMODE, byPadding220, 220);
DRVRECORDS_AT(DRVDEVMODE, OemDev, DRVDEVMODE_OEMDEV_OFFSET);
DRVRECORDS_AT(DRVDEVMODE, dwDrvSignature, 7888);
DRVRECORDS_AT(DRVDEVMODE, byPadding7892, 7892);
static_assert(sizeof(DEVMODEW) + DRVDEVMODE_DRIVEREXTRA == DRVDEVMODE_SIZE);
DRVRECORDS_AT(DRVDEVMODE, OemDev.dwPrivSize, 236);
DRVRECORDS_AT(DRVDEVMODE, OemDev.szModelName, 240);
DRVRECORDS_AT(DRVDEVMODE, OemDev.szPdlName, 256);
DRVRECORDS_AT(DRVDEVMODE, OemDev.hPrinter, 288);
DRVRECORDS_AT(DRVDEVMODE, OemDev.szProcessName, 7830);
DRVRECORDS_AT(DRVDEVMODE, OemDev.dwProcessVersion, 7864);
DRVRECORDS_AT(DRVDEVMODE, OemDev.byReserved7644, 7868);
DRVRECORDS_AT(DRVDEVMODE, OemDev.byPrinterConnection, 7869);
DRVRECORDS_AT(DRVDEVMODE, OemDev.dwOsMajorVersion, 7872);
DRVRECORDS_AT(DRVDEVMODE, OemDev.dwOsMinorVersion, 7876);
DRVRECORDS_AT(DRVDEVMODE, OemDev.dwOsPlatformId, 7880);
DRVRECORDS_AT(DRVDEVMODE, OemDev.dwCheckSum, 7884);

static_assert(sizeof(SELFDMODE) == SELFDMODE_SIZE);
DRVRECORDS_AT(SELFDMODE, DrvDevMode, 0);
DRVRECORDS_AT(SELFDMODE, byPadding7896, 7896);
DRVRECORDS_AT(SELFDMODE, DevDMode, SELFDMODE_DEVDMODE_OFFSET);
DRVRECORDS_AT(SELFDMODE, DevDMode.DevOption, SELFDMODE_DEVOPTION_OFFSET);
DRVRECORDS_AT(SELFDMODE, byPadding9684, 9684);
DRVRECORDS_AT(SELFDMODE, DrvDevMode.OemDev, 224);
DRVRECORDS_AT(SELFDMODE, DrvDevMode.dwDrvSignature, 7888);

// FIXSETTING.
static_assert(sizeof(FIXSETTINGPAIR) == 64);
static_assert(sizeof(FIXSETTING) == FIXSETTING_SIZE);
DRVRECORDS_AT(FIXSETTING, dwCount, 0);
DRVRECORDS_AT(FIXSETTING, Pairs, 4);
DRVRECORDS_AT(FIXSETTING, Pairs[0].szValue, 36);
DRVRECORDS_AT(FIXSETTING, Pairs[6].szValue, 420);

// EASYSETHEADER.
static_assert(sizeof(EASYSETHEADER) == EASYSETHEADER_SIZE);
DRVRECORDS_AT(EASYSETHEADER, szMagic, 0);
DRVRECORDS_AT(EASYSETHEADER, versionnum, 4);
DRVRECORDS_AT(EASYSETHEADER, name, 8);
DRVRECORDS_AT(EASYSETHEADER, comment, 72);
DRVRECORDS_AT(EASYSETHEADER, model, 584);
DRVRECORDS_AT(EASYSETHEADER, version, 658);
DRVRECORDS_AT(EASYSETHEADER, system, 690);
DRVRECORDS_AT(EASYSETHEADER, language, 754);
DRVRECORDS_AT(EASYSETHEADER, byRestoreItem, 770);
DRVRECORDS_AT(EASYSETHEADER, wFixed, 778);
DRVRECORDS_AT(EASYSETHEADER, wIconOn, 780);
DRVRECORDS_AT(EASYSETHEADER, wIconNo, 782);
DRVRECORDS_AT(EASYSETHEADER, dwReserved, 784);
DRVRECORDS_AT(EASYSETHEADER, dwTextBytes, 788);

// Option tables.
static_assert(sizeof(OPTLISTITEM) == OPTLISTITEM_SIZE);
DRVRECORDS_AT(OPTLISTITEM, cbSize, 0);
DRVRECORDS_AT(OPTLISTITEM, szKey, 4);
DRVRECORDS_AT(OPTLISTITEM, nId, 36);
DRVRECORDS_AT(OPTLISTITEM, dwReserved40, 40);
DRVRECORDS_AT(OPTLISTITEM, wIconId, 44);
DRVRECORDS_AT(OPTLISTITEM, wReserved46, 46);
DRVRECORDS_AT(OPTLISTITEM, szText, 48);
static_assert(sizeof(DEVOPTITEM) == DEVOPTITEM_SIZE);
DRVRECORDS_AT(DEVOPTITEM, cbSize, 0);
DRVRECORDS_AT(DEVOPTITEM, szKey, 4);
DRVRECORDS_AT(DEVOPTITEM, nIndex, 36);
DRVRECORDS_AT(DEVOPTITEM, byReserved40, 40);
DRVRECORDS_AT(DEVOPTITEM, szName, 48);
DRVRECORDS_AT(DEVOPTITEM, pValues, 144);
static_assert(sizeof(PRNVIEWINFO) == PRNVIEWINFO_SIZE);
DRVRECORDS_AT(PRNVIEWINFO, pDevOptItems, 1);
DRVRECORDS_AT(PRNVIEWINFO, pDevOption, 9);
DRVRECORDS_AT(PRNVIEWINFO, szInTray, 17);
DRVRECORDS_AT(PRNVIEWINFO, afOutBin, 49);
DRVRECORDS_AT(PRNVIEWINFO, afOutBin[5], 69);
DRVRECORDS_AT(PRNVIEWINFO, fCenterStapleFold, 97);
DRVRECORDS_AT(PRNVIEWINFO, afFoldModeA, 109);
DRVRECORDS_AT(PRNVIEWINFO, fTrim, 125);
DRVRECORDS_AT(PRNVIEWINFO, afFoldModeB, 129);
DRVRECORDS_AT(PRNVIEWINFO, fFolding, 173);
static_assert(sizeof(MEDIATYPELIST) == 48);
DRVRECORDS_AT(MEDIATYPELIST, pSizeList, 0);
DRVRECORDS_AT(MEDIATYPELIST, pOrientList, 8);
DRVRECORDS_AT(MEDIATYPELIST, pTypeList, 16);
DRVRECORDS_AT(MEDIATYPELIST, pWeightList, 24);
DRVRECORDS_AT(MEDIATYPELIST, pColorList, 32);
DRVRECORDS_AT(MEDIATYPELIST, pHoleList, 40);

#undef DRVRECORDS_AT

// ---- OEMDEV checksum --------------------------------------------------------------------------------------
// The 32-bit wrap-around sum of the 1,915 little-endian words at bytes 0 to 7659; stored in dwCheckSum, so it
// does not cover itself. Whoever stores a DEVMODE sets it; whoever accepts one checks it.
inline DWORD CalcOemDevChecksum(const OEMDEV* pOemDev) {
    if (!pOemDev) {
        return 0;
    }
    const BYTE* p = reinterpret_cast<const BYTE*>(pOemDev);
    DWORD dwSum = 0;
    for (DWORD i = 0; i < OEMDEV_CHECKSUM_WORDS; ++i, p += 4) {
        dwSum += static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
                 (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
    }
    return dwSum;
}

inline void SetOemDevChecksum(OEMDEV* pOemDev) {
    if (pOemDev) {
        pOemDev->dwCheckSum = CalcOemDevChecksum(pOemDev);
    }
}

inline BOOL CheckOemDevChecksum(const OEMDEV* pOemDev) {
    return pOemDev && pOemDev->dwCheckSum == CalcOemDevChecksum(pOemDev);
}
