// The capability record of the device description (WDRX7T_D.XPD): feature settings, ranges, device
// information and one heap table per choice list. Load_CmnDevCap builds it from an open description,
// Delete_CmnDevCap frees it with all its tables.
//
// The same source is compiled into WDRX7T_U, WDRX7T_C and WDRX7T_X. Two build differences are compile
// definitions: WDRX7T_DEVCAP_UI (the UI procedure library) accepts "Enable_JALocale" for "Smoothing" and
// gives the "BindingEdge_MFP" items their ids; the other builds leave them 0.
//
// Every item table is one block of (count + 1) items; the last item has an empty key and ends the table.
// A table of a section that the description lacks is null, which consumers treat as empty.
#pragma once

#include <windows.h>

#include <stddef.h>

#include <xpdfile.h>

// Icon id kept in every item (the system warning icon).
#define CMNDC_ITEM_MARK 32515

// Lengths of the fixed fields, in characters with the NUL.
#define CMNDC_KEY_CHARS 32
#define CMNDC_CMD_CHARS 128

#pragma pack(push, 1)

// ---- Feature settings ("FeatureSetting") ------------------------------------------------------------------
typedef struct _CMNDCFEATURE {
    INT fgSeparatePagePrint;
    INT fgSeparatePagePrintDriver;
    INT fgSeparator_HostName;
    INT fgSeparator_AccessNum;
    INT fgOHP_Interleave;
    INT fgOHP_Interleave_op;
    INT fgDlg_ColorAdjust;
    INT nDlg_ColorAdjust;
    INT nFixedFeature1;
    INT fgColorSeparation;
    INT fgTonerSave;
    INT fgPoint4Character;
    INT fgDiminBarcode;
    INT fgImageCompression;
    INT fgQualityOption;
    INT fgDnst_TonerSave;
    INT fgDnst_DraftPrint;
    INT fgSmoothing;
    INT fgSmoothing_op;
    INT fgThinning;
    INT fgThinning_op;
    INT fgEdgeType;
    INT fgEdgeType_op;
    INT fgPattern;
    INT fgColorProfileSource;
    INT fgColorAdjustIccProf;
    INT nDlg_ColorSetting;
    INT fgColorSetting_FDesk;
    INT fgColorSetting_MngProf;
    INT fgColAdj_FDesk;
    INT fgColAdj_MngProf;
    INT nColorProfile_MgrType;
    INT nColorProfile_FileName;
    INT fgPaperOption1;
    INT fgPaperOption2;
    INT fgPoster;
    INT fgPerPageSetting;
    INT fgPICover;
    INT fgPICover_InsertPage;
    INT fgMediaTypeDetail;
    INT fgMediaWeight;
    INT fgMediaColor;
    INT fgMediaPrePunched;
    INT fgJobOffset;
    INT fgBoxSave;
    INT fgEngine2in1;
    INT fgChapter;
    INT nChapterMaxCnt;
    INT fgBookletPrint;
    INT fgBindingEdge;
    INT fgBindingShift;
    INT fgImageShift;
    INT fgImageShift_SwitchSetup;
    INT fgStaple;
    INT fgHolePunch;
    INT fgCenterStaple;
    INT fgCenterErase;
    INT fgFolding;
    INT fgAdhesiveBind;
    INT fgTrim;
    INT fgDivideOutput;
    INT fgOutputTray;
    INT fgOutputOrder;
    INT fgPileMode;
    INT fgTandem;
    INT fgPerfectBinding;
    INT fgTABImageShift;
    INT fgPaperArrangement;
    INT fgBookletCentering;
    INT fgPPS_PaperSrc;
    INT fgPPS_MediaType;
    INT fgPPS_Staple;
    INT fgPPS_FinishStapling;
    INT fgPPS_HolePunch;
    INT fgPPS_TabPaper;
    INT fgPPS_TabPosition;
    INT nPPS_TabPaperSetting;
    INT fgDlg_MediaType_DevStatus;
    INT fgPPS_InsertPage;
    INT fgPPS_PunchSetting;
    INT fgPPS_StapleSetting;
    INT nOverlay_DlgType;
    INT nSoftOverlay_DlgType;
    INT fgOverlay_Shared;
    INT fgPrinterOverlay_FDesk;
    INT fgHeaderFooter;
    INT fgNumberDlg_Type;
    INT fgNumberDlg_Color;
    INT nCopyProtect;
    INT fgCopyProtect_DlgTypeDriver;
    INT fgOverlay;
    INT nPrinterOverlay_MgrType;
    INT nPrinterOverlay_FileName;
    INT fgDateTimePage;
    INT fgHeaderFooterNumber_HeaderFooter;
    INT fgHeaderFooterNumber_Number;
    INT nCopyProtect_DlgType;
    INT nDateTimePage_DlgType;
    INT nHeaderFooter_DlgType;
    INT nPageNumberType;
    INT fgHeaderPosition;
    INT fgFooterPosition;
    INT fgPrintWithBlack;
    INT fgAutoTrapping;
    INT fgBlackOverPrint;
    INT fgBlackOverPrint_op;
    INT fgSelectColor2Color;
    INT fgGlossyMode;
    INT fgEMFSpool;
    INT fgUserAuthentication;
    INT fgAccountTrack;
    INT fgPaperSourceTraySetting;
    INT fgPrintPosition;
    INT fgLumerWebConnect;
    INT fgLumerDataAdmin;
    INT fgLumerPrnComplete;
    INT fgFirstSheetAll;
    INT nFixedFeature2;
    INT fgUserData;
    INT fgExcelJobCtrl;
    INT fgRectOutMode;
    INT nFixedFeature3;
    INT fgChkBlankRatio;
    INT fgEncryptionKey;
    INT nFixedFeature4;
    INT nFixedFeature5;
    INT fgMediaTypeInfo;
    INT fgPaper_L_LargerThan_W;
    INT fgPaperMerge;
    CHAR szPaperMergeSize[129];
    INT nPaperMergeRange;
    INT fgVerifyAuthentic;
    INT fgUserAuthentication_M;
    INT fgColAdj_Smoothing;
    INT nCustomPaperType;
    INT fgConfirmFaxNumber;
    INT fgSaveBlankPaper;
    INT nFixedFeature6;
    INT fgImageShiftPrint;
    INT fgFCoverPrint;
    INT fgBCoverPrint;
    INT fgOHPPrint;
    INT fgAuthenticationServerSetting;
    INT fgAuthenticationVerify;
    INT fgPublicUserAuthentication;
    INT fgUserAuthenticationSetting;
    INT fgAccountTrackSetting;
    INT fgMultiDepartmentMng;
    INT fgEmailNotify;
    INT fgTreeDomainName;
    INT fgExpenseCode;
    INT fgExpenseCodePassword;
    INT nWatermark_DrawType;
    INT nDlg_MediaType;
    INT fgInterimAuthenticSetting;
    INT nOVPJLVer;
    INT nPPS_LVEditLines;
    INT fgUseDeviceLinkProfile;
    BYTE byMyTab_AccessKind; // set at run time by the UI core
    BYTE byMyTab_Open;
    BYTE byMyTab_Open_User;
    BYTE byMyTab_Open_Client;
    BYTE byMyTab_Edit;
    BYTE byMyTab_Edit_User;
    BYTE byMyTab_Edit_Client;
    INT fgMyTab_Management;
    BYTE byMyTab_Open_Copy;
    BYTE byMyTab_Open_User_Copy;
    BYTE byMyTab_Open_Client_Copy;
    INT fgJobRetention;
    INT fgCollate;
    INT fgAddDevInfoToRec;
    INT nSelectColorUI;
    INT nDlg_EasySet;
    INT fgUseLongLengthPaper;
    INT fgUseLargeCustomPaper;
    INT fgVXLKDriverUserPassword;
    INT nFixedFeature7;
    INT nDateTimePageColor;
    INT nFixedFeature9;
    INT fgOverlayInfoColor;
    INT fgDAPI_PrintSupport;
    INT nFixedFeature11;
    INT fgBlackCNRed;
    INT fgImg_EdgeEnhance;
    INT fgText_EdgeEnhance;
    INT fgGraph_EdgeEnhance;
    INT nSeparatePage_Type;
} CMNDCFEATURE, *PCMNDCFEATURE;
static_assert(sizeof(CMNDCFEATURE) == 177 * 4 + 129 + 10);
static_assert(offsetof(CMNDCFEATURE, szPaperMergeSize) == 129 * 4);

// ---- Items
// ------------------------------------------------------------------------------------------------- The head
// of every item: the item size of its table, the key, the id of the choice, the not-available mark of the
// constraint engine and the icon id.
typedef struct _CMNDCITEMHEAD {
    DWORD cbSize;
    CHAR szKey[CMNDC_KEY_CHARS];
    INT nId;
    DWORD dwDisabled;
    WORD wMark;
    WORD wReserved;
} CMNDCITEMHEAD, *PCMNDCITEMHEAD;
static_assert(sizeof(CMNDCITEMHEAD) == 48);
static_assert(offsetof(CMNDCITEMHEAD, nId) == 36);
static_assert(offsetof(CMNDCITEMHEAD, dwDisabled) == 40);
static_assert(offsetof(CMNDCITEMHEAD, wMark) == 44);

// 144 bytes: entry lists, special trays, JobRetention, DoubleSides, SelectColor, the binding-edge table.
typedef struct _CMNDCOPTION {
    CMNDCITEMHEAD head;
    WCHAR szDispName[48];
} CMNDCOPTION, *PCMNDCOPTION;
static_assert(sizeof(CMNDCOPTION) == 144);

// 240 bytes: MediaType, MediaColor, OutputOrder, PerPageListPrintType, MediaPrePunched, PerPageListStaple,
// Combination.
typedef struct _CMNDCCMDOPTION {
    CMNDCITEMHEAD head;
    WCHAR szDispName[32];
    CHAR szCmdValue[CMNDC_CMD_CHARS];
} CMNDCCMDOPTION, *PCMNDCCMDOPTION;
static_assert(sizeof(CMNDCCMDOPTION) == 240);

// 256 bytes: InTray.
typedef struct _CMNDCINTRAY {
    CMNDCITEMHEAD head;
    WCHAR szDispName[32];
    CHAR szCmdValue[CMNDC_CMD_CHARS];
    BYTE abReserved[16];
} CMNDCINTRAY, *PCMNDCINTRAY;
static_assert(sizeof(CMNDCINTRAY) == 256);

// 272 bytes: OutputTray, Folding, OutputMethod, Prof_Location, OvlForm_Location, OHP_Interleave,
// PaperArrangement.
typedef struct _CMNDCLONGOPTION {
    CMNDCITEMHEAD head;
    WCHAR szDispName[48];
    CHAR szCmdValue[CMNDC_CMD_CHARS];
} CMNDCLONGOPTION, *PCMNDCLONGOPTION;
static_assert(sizeof(CMNDCLONGOPTION) == 272);

// Conflict record of a staple or punch position for one binding edge (15, 16, 17); filled by the start-up
// tables of the settings model.
typedef struct _CMNDCBINDCONFLICT {
    DWORD dwConflict;
    DWORD dwCstMessage;
    DWORD dwSubstitute;
    DWORD dwChgMessage;
} CMNDCBINDCONFLICT;
static_assert(sizeof(CMNDCBINDCONFLICT) == 16);

// 288 bytes: HolePunch, Staple.
typedef struct _CMNDCFINISHOPTION {
    CMNDCITEMHEAD head;
    WCHAR szDispName[32];
    CHAR szCmdValue[CMNDC_CMD_CHARS];
    CMNDCBINDCONFLICT aBind[3];
} CMNDCFINISHOPTION, *PCMNDCFINISHOPTION;
static_assert(sizeof(CMNDCFINISHOPTION) == 288);
static_assert(offsetof(CMNDCFINISHOPTION, aBind) == 240);

// 1648 bytes: MediaWeight.
typedef struct _CMNDCMEDIAWEIGHT {
    CMNDCITEMHEAD head;
    WCHAR szDispName[736];
    CHAR szCmdValue[CMNDC_CMD_CHARS];
} CMNDCMEDIAWEIGHT, *PCMNDCMEDIAWEIGHT;
static_assert(sizeof(CMNDCMEDIAWEIGHT) == 1648);

// 122 bytes: Resolution.
typedef struct _CMNDCRESOLUTION {
    CMNDCITEMHEAD head;
    WCHAR szDispName[32];
    WORD nResoH;
    WORD nResoV;
    WORD nResoHV;
    WORD nBitsPixel;
    WORD nPatternScale;
} CMNDCRESOLUTION, *PCMNDCRESOLUTION;
static_assert(sizeof(CMNDCRESOLUTION) == 122);
static_assert(offsetof(CMNDCRESOLUTION, nResoH) == 112);
static_assert(offsetof(CMNDCRESOLUTION, nBitsPixel) == 118);

// 156 bytes: TabPaperPaperSize.
typedef struct _CMNDCTABPAPER {
    CMNDCITEMHEAD head;
    WCHAR szDispName[48];
    DWORD adwValue[3];
} CMNDCTABPAPER, *PCMNDCTABPAPER;
static_assert(sizeof(CMNDCTABPAPER) == 156);

// 180 bytes: Collate.
typedef struct _CMNDCCOLLATE {
    CMNDCITEMHEAD head;
    DWORD dwValue;
    CHAR szCmdValue1[64];
    CHAR szCmdValue2[64];
} CMNDCCOLLATE, *PCMNDCCOLLATE;
static_assert(sizeof(CMNDCCOLLATE) == 180);

// 112 bytes: MediaTypeList_Tray.
typedef struct _CMNDCMEDIATRAY {
    CMNDCITEMHEAD head;
    WCHAR szDispName[32];
} CMNDCMEDIATRAY, *PCMNDCMEDIATRAY;
static_assert(sizeof(CMNDCMEDIATRAY) == 112);

// 440 bytes: OutPaperSize.
typedef struct _CMNDCOUTPAPER {
    CMNDCITEMHEAD head;
    WCHAR szDispName[48];
    WCHAR szDispName2[48];
    WCHAR szDispName3[48];
    WCHAR szDispName4[48];
    DWORD dwValue1;
    DWORD dwValue2;
} CMNDCOUTPAPER, *PCMNDCOUTPAPER;
static_assert(sizeof(CMNDCOUTPAPER) == 440);

typedef struct _CMNDCPIXELEXTENT {
    DWORD dwResolution;
    DWORD dwExtentX;
    DWORD dwExtentY;
} CMNDCPIXELEXTENT;

typedef struct _CMNDCMARGIN {
    DWORD left;
    DWORD top;
    DWORD right;
    DWORD bottom;
} CMNDCMARGIN;

typedef struct _CMNDCRESMARGIN {
    DWORD dwResolution;
    CMNDCMARGIN rcMargin; // in device pixels
} CMNDCRESMARGIN;
static_assert(sizeof(CMNDCRESMARGIN) == 20);

// 1268 bytes: PaperSize.
typedef struct _CMNDCPAPERSIZE {
    CMNDCITEMHEAD head;
    WCHAR szDispName[48];
    WCHAR szDispName2[48]; // the first display text again
    WCHAR szDispName3[48]; // the second display text
    WCHAR szDispName4[48]; // the second display text again
    CHAR szCmdValue[CMNDC_CMD_CHARS];
    DWORD nPaperWidth;
    DWORD nPaperLength;
    DWORD bPixelExtents;
    CMNDCPIXELEXTENT aPixelExtent[6];
    DWORD bValues2;
    DWORD adwValues2[2];
    CMNDCMARGIN rcPaperMargin; // 0.1 mm
    CMNDCRESMARGIN aResMargin[6];
    DWORD adwValues3[4];
    DWORD bMargin;
    DWORD bResMargin;
    DWORD bValues3;
    DWORD nFeedCode;
    DWORD nPrintPosition;
    DWORD bDouble;
    CHAR szDoubleKey[32];
    DWORD nDoubleId;
    DWORD nDoubleWidth;
    DWORD nDoubleLength;
    CHAR szDoubleCmdValue[CMNDC_CMD_CHARS];
    DWORD bEntries;
    BYTE abEntries[72];
    DWORD nCountryList[47];
} CMNDCPAPERSIZE, *PCMNDCPAPERSIZE;
static_assert(sizeof(CMNDCPAPERSIZE) == 1268);
static_assert(offsetof(CMNDCPAPERSIZE, szDispName) == 48);
static_assert(offsetof(CMNDCPAPERSIZE, szCmdValue) == 432);
static_assert(offsetof(CMNDCPAPERSIZE, nPaperWidth) == 560);
static_assert(offsetof(CMNDCPAPERSIZE, rcPaperMargin) == 656);
static_assert(offsetof(CMNDCPAPERSIZE, aResMargin) == 672);
static_assert(offsetof(CMNDCPAPERSIZE, adwValues3) == 792);
static_assert(offsetof(CMNDCPAPERSIZE, bMargin) == 808);
static_assert(offsetof(CMNDCPAPERSIZE, nFeedCode) == 820);
static_assert(offsetof(CMNDCPAPERSIZE, nPrintPosition) == 824);
static_assert(offsetof(CMNDCPAPERSIZE, nCountryList) == 1080);

typedef struct _CMNDCMACHINEITEM {
    CHAR szName[32];
    CHAR szValue[128];
} CMNDCMACHINEITEM, *PCMNDCMACHINEITEM;
static_assert(sizeof(CMNDCMACHINEITEM) == 160);

typedef struct _CMNDCMACHINEINFO {
    CHAR szName[32];
    DWORD nItems; // the group's items + 1 (the empty end item)
    PCMNDCMACHINEITEM pItems;
} CMNDCMACHINEINFO, *PCMNDCMACHINEINFO;

// ---- The record
// --------------------------------------------------------------------------------------------
typedef struct _CMNDCDATA {
    CMNDCFEATURE Feature;
    WORD nCopies_Max;
    WORD nCopies_Min;
    WORD nUserPaper_WidthMin;
    WORD nUserPaper_WidthMax;
    WORD nUserPaper_LengthMin;
    WORD nUserPaper_LengthMax;
    WORD nUserLongLengthPaper_WidthMin;
    WORD nUserLongLengthPaper_WidthMax;
    WORD nUserLongLengthPaper_LengthMin;
    WORD nUserLongLengthPaper_LengthMax;
    WORD nUserLargePaper_WidthMin;
    WORD nUserLargePaper_WidthMax;
    WORD nUserLargePaper_LengthMin;
    WORD nUserLargePaper_LengthMax;
    WORD nNME_StartNumberMax;
    WORD nNME_StartNumberMin;
    DWORD nDevInfo_PrintRatePPM;
    DWORD nDevInfo_PrintRate;
    BYTE byDevInfo_PrintRateUnit; // 1 other, 2 CPS, 3 LPM, 4 IPM
    DWORD nDevInfo_PrintableWidth;
    DWORD nDevInfo_Staple;
    DWORD nDevInfo_ColorDevice;
    SHORT nDevInfo_PDLTypeMajor;
    SHORT nDevInfo_PDLTypeMinor;
    BYTE byDevInfo_MachineEncryption; // 1 AES, 2 another value, 0 none
    DWORD nMachineInfoCount;          // groups + 1 (the empty end group)
    PCMNDCMACHINEINFO pMachineInfo;
    BYTE byDevInfo_dmColor; // 3 selectable colour, 2 monochrome, 1 colour
    DWORD nPaperSizeFigure; // 1 for the figure type "MFP"
    PCMNDCPAPERSIZE pPaperSize;
    DWORD nUserPaperMinWidth;
    DWORD nUserPaperMaxWidth;
    DWORD nUserPaperMinLength;
    DWORD nUserPaperMaxLength;
    CMNDCMARGIN rcUserPaperMargin;
    CMNDCRESMARGIN UserPaperResMargin[6];
    DWORD nUserPaperValues3[4];
    PCMNDCOUTPAPER pOutPaperSize;
    PCMNDCCMDOPTION pMediaType;
    PCMNDCINTRAY pInTray;
    PCMNDCLONGOPTION pOutputTray;
    PCMNDCMEDIAWEIGHT pMediaWeight;
    PCMNDCCMDOPTION pMediaColor;
    PCMNDCRESOLUTION pResolution;
    DWORD nCountry;
    DWORD nExcelJobCtrl; // set by the settings model's default builder
    PCMNDCCMDOPTION pCombination;
    PCMNDCLONGOPTION pFolding;
    PCMNDCFINISHOPTION pHolePunch;
    PCMNDCCMDOPTION pOutputOrder;
    PCMNDCCMDOPTION pPerPageListPrintType;
    PCMNDCCMDOPTION pMediaPrePunched;
    PCMNDCFINISHOPTION pStaple;
    PCMNDCCMDOPTION pPerPageListStaple;
    PCMNDCLONGOPTION pOutputMethod;
    PCMNDCOPTION pJobRetention;
    PCMNDCLONGOPTION pOvlFormLocation;
    PCMNDCLONGOPTION pProfLocation;
    PCMNDCOPTION pFCoverTray;
    PCMNDCOPTION pBCoverTray;
    PCMNDCOPTION pSeparatePageTray;
    PCMNDCOPTION pOHPIntTray;
    PCMNDCOPTION pPIFrontCover;
    PCMNDCOPTION pPIBackCover;
    PCMNDCOPTION pPerPageListPaperSrc;
    PCMNDCTABPAPER pTabPaperPaperSize;
    PCMNDCCOLLATE pCollate;
    PCMNDCLONGOPTION pOHPInterleave;
    PCMNDCLONGOPTION pPaperArrangement;
    PCMNDCMEDIATRAY pMediaTypeListTray;
    PCMNDCOPTION pNMEDensity;
    PCMNDCOPTION pSmoothingOp;
    PCMNDCOPTION pThinningOp;
    PCMNDCOPTION pBindingEdgeMFP;
    INT nDnst_DensityMax;
    INT nDnst_DensityMin;
    INT nColAdj_BrightnessMax;
    INT nColAdj_BrightnessMin;
    INT nColAdj_ContrastMax;
    INT nColAdj_ContrastMin;
    INT nZoomMax;
    INT nZoomMin;
    PCMNDCOPTION pDoubleSides;
    INT nPageNumStartPageMax;
    INT nPageNumStartPageMin;
    INT nDPE_PageNumStartNumMax;
    INT nDPE_PageNumStartNumMin;
    INT nDPE_NumberingStartNumMax;
    INT nDPE_NumberingStartNumMin;
    INT nChapterNumMax;
    INT nChapterNumMin;
    PCMNDCOPTION pSelectColor;
    INT nCstMsgValue1; // run time: quality pages and constraint messages
    INT nCstMsgValue2;
    INT nCPE_StartNumberMax;
    INT nCPE_StartNumberMin;
    // Run time: the watermark fit note of a resolution change (dots per inch and points; a hint while both
    // are at least 1) and the Other page's two-colour gradation offer (0: not offered).
    INT nWmFitReso;
    INT nWmFitSize;
    INT fg2ColorGradation;
} CMNDCDATA, *PCMNDCDATA;
static_assert(offsetof(CMNDCDATA, Feature) == 0);

// ---- Tray-name table -----------------------------------------------------------------------------------
// Columns of the special-tray sections, in this order.
#define CMNDC_SPECIAL_TRAYS 7

typedef struct _CMNDCTRAYNAME {
    CHAR szName[32];
    WORD nTrayId;
    CHAR szTrayText[128];
    CHAR aszSpecialKey[CMNDC_SPECIAL_TRAYS][32];
} CMNDCTRAYNAME, *PCMNDCTRAYNAME;
static_assert(sizeof(CMNDCTRAYNAME) == 386);

#pragma pack(pop)

// Kinds of the special-tray sections.
#define CMNDC_TRAY_FCOVER 1
#define CMNDC_TRAY_BCOVER 2
#define CMNDC_TRAY_SEPARATEPAGE 4
#define CMNDC_TRAY_OHPINT 8
#define CMNDC_TRAY_PIFRONTCOVER 16
#define CMNDC_TRAY_PIBACKCOVER 32
#define CMNDC_TRAY_PERPAGELIST 64

// ---- Loading ---------------------------------------------------------------------------------------------
// A new record from an open description, or null when the record cannot be allocated (or pFile is null).
PCMNDCDATA Load_CmnDevCap(PXPDFILE pFile);
// Frees the record with every table. A null record is ignored.
void Delete_CmnDevCap(PCMNDCDATA pData);

// Readers, in the order Load_CmnDevCap runs them. Each does nothing for a null record.
void CmnDevCap_ReadFeatures(PXPDFILE pFile, PCMNDCDATA pData);
void CmnDevCap_ReadFeatureSetting(PXPDFILE pFile, PCMNDCDATA pData);
void CmnDevCap_ReadFeatureSetting2(PXPDFILE pFile, PCMNDCDATA pData);
void CmnDevCap_ReadMyTabSetting(PXPDFILE pFile, PCMNDCDATA pData);

// n when the text is "TYPE<n>" (letter case ignored) with n from 1 to 255 written without leading zeros,
// else 0.
int CmnDevCap_ParseTypeNumber(LPCSTR pszText);
// The country code of the user's default locale, 0 when it cannot be read.
int GetUserCountryCode(void);

// Range of a numeric section: zeroes pOut; 1 when the section exists (pOut then holds what its range record
// gave), 0 when it does not.
int CmnDevCap_ReadRangeSection(PXPDFILE pFile, LPCSTR pszSection, PXPDRANGE pOut);

// ---- Tray-name table (process-wide; changed only by the "ALL_InTray" reader) --------------------------
// The 11 rows and the empty end row.
PCMNDCTRAYNAME CmnDevCap_TrayNameTable(void);
// Puts the built-in rows back. Load_CmnDevCap does it first, so every load starts from the same table.
void CmnDevCap_ResetTrayTable(void);
void CmnDevCap_SetTrayTableEntry(LPCSTR pszKey, DWORD dwId, LPCSTR pszText);
// The tray id of the row whose cell of the special-tray section pszSection equals pszKey, stored
// sign-extended over the 8 bytes at pnOut; 1 when found, 0 (nothing stored) otherwise.
int CmnDevCap_GetSpecialTrayId(LPCSTR pszSection, LPCSTR pszKey, LPVOID pnOut);

// The binding-edge table: "AutoBinding" 14, "LeftBinding" 15, "RightBinding" 16, "TopBinding" 17, end item.
const CMNDCOPTION* CmnDevCap_BindingEdgeTable(void);

// ---- Version texts --------------------------------------------------------------------------------------
#define XPDVER_CHARS 32
extern WCHAR szDriverVersion[XPDVER_CHARS];
extern WCHAR szBasicVersion[XPDVER_CHARS];
extern WCHAR szUISetupVersion[XPDVER_CHARS];
extern WCHAR szLocalizeVersion[XPDVER_CHARS];
extern WCHAR szCommandVersion[XPDVER_CHARS];
extern WCHAR szCstVersion[XPDVER_CHARS];

void XpdVer_ReadTextA(PXPDFILE pFile, DWORD dwOffset, LPSTR pszBuf, DWORD cchBuf);
void XpdVer_ReadTextW(PXPDFILE pFile, DWORD dwOffset, LPWSTR pszBuf, DWORD cchBuf);
void XpdVer_ReadDescVersion(PXPDFILE pFile);
void XpdVer_ReadDriverVersion(HINSTANCE hInstance);
void XpdVer_ReadCommandVersion(HINSTANCE hInstance);
// pHeader: the 240-byte header of the constraint file.
void XpdVer_SetCstVersion(LPCVOID pHeader);
// Puts the built-in texts back (process attach).
void XpdVer_ResetVersions(void);
