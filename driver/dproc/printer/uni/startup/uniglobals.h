// Process-wide state of the UI procedure library: what start-up (DllMain / InitGlobalTables) builds once
// per process and every page, dialog and settings function of the library reads afterwards.
//
// Everything here is set at process attach, only read between attach and detach (the hint lists and flags
// excepted), and released at process detach. None of it is locked except the message tables, which are
// movable global memory: lock a table with GlobalLock for the time of a read.
//
// The built-in default document settings (OEMDEV) belong to the settings library (drvdefaults.h); the
// built-in default DEVOPTION is GetBuiltinDefaultDevOption() there.
#pragma once

#include <windows.h>

#include <stddef.h>

#include <cmndcdata.h>
#include <ddprocapi.h>
#include <drvrecords.h>
#include <xpdfile.h>

// ---- Instances ------------------------------------------------------------------------------------------
// The library's own module; set first at attach and never cleared.
HINSTANCE GetModuleInstance(void);
void SetModuleInstance(HINSTANCE hInstance);
// The dialog-template library WDRX7T_S; null when it could not be loaded.
HINSTANCE GetDlgResInst(void);
void SetDlgResInst(HINSTANCE hInstance);
// The image and string library WDRX7T_R; null when it could not be loaded and after detach. Exported.
extern "C" __declspec(dllexport) HINSTANCE WINAPI GetImgResInst(void);
void SetImgResInst(HINSTANCE hInstance);

// ---- Records built from the description -------------------------------------------------------------------
// The capability record of WDRX7T_D.XPD; null when the description could not be read (every caller must
// test it) and after detach.
PCMNDCDATA GetCmnDcData(void);
// The description's feature switches of that record; all zero without the description.
const CMNDCFEATURE& GetCmnDcFeatures(void);
// The installable-option table of section DeviceOption (ended by an item with an empty key); null without
// the section or the description.
PDEVOPTITEM GetDevOptItemTable(void);
// The six media-type lists; null without the description.
PMEDIATYPELIST GetMediaTypeListPtr(void);
// The constraint item table (global memory), null until the constraint engine builds it.
HGLOBAL GetCstItemTable(void);

// ---- Message tables ---------------------------------------------------------------------------------------
#define MSGSTR_ENTRIES 999u
#define MSGSTR_CHARS 350u // units per entry, with the NUL
#define MSGSTR_TABLE_BYTES (MSGSTR_ENTRIES * MSGSTR_CHARS * sizeof(WCHAR))

// Each returns the table's handle (GMEM_MOVEABLE | GMEM_ZEROINIT, MSGSTR_TABLE_BYTES), null when the table
// is not allocated.
HGLOBAL GetMessageStrTable(void);
HGLOBAL GetChgMessageStrTable(void);
HGLOBAL GetCstMessageStrTable(void);
HGLOBAL GetToolChipStrTable(void);
HGLOBAL GetViewTipsStrTable(void);
HGLOBAL GetHintStrTable(void);
// On a locked table: the text of entry n (a process-wide empty text when n is 999 or more or the table is
// null) and its length.
LPCWSTR GetMsgStrEntry(LPCWSTR pTable, UINT nEntry);
UINT GetMsgStrLength(LPCWSTR pTable, UINT nEntry);

// ---- Hint dialog table ------------------------------------------------------------------------------------
#define HINTDLG_ROWS 29u
#define HINTLIST_MAX 100u   // numbers in a hint list
#define HINTLIST_BYTES 400u // HINTLIST_MAX i32 numbers
#define HINTAREA_BYTES 36u  // the hint area record of the hint display

typedef struct _HINTDLGINFO {
    INT nDialogId;     // dialog or page id; 0 ends the table
    INT bHasHints;     // 1 when the constraint engine recorded a hint for the dialog
    HGLOBAL hHintList; // HINTLIST_BYTES: up to HINTLIST_MAX HintStr numbers
    INT nHintCount;    // 0 to HINTLIST_MAX
    HGLOBAL hHintArea; // HINTAREA_BYTES
} HINTDLGINFO, *PHINTDLGINFO;

// The 29 rows and the ending row (dialog id 0).
PHINTDLGINFO GetHintDlgInfoTable(void);

// ---- Device-dependent procedure library (WDRX7T_D) --------------------------------------------------------
enum DDPROCSLOT {
    DDPROC_DrawPrinterView = 0,
    DDPROC_MIB_IsAccessOK,
    DDPROC_MIB_IsModelOK,
    DDPROC_MIB_OptionRequest,
    DDPROC_MIB_MrkSupRequest,
    DDPROC_MIB_OverlayRequest,
    DDPROC_MIB_FreeOverlayInfo,
    DDPROC_MIB_ProfileRequest,
    DDPROC_MIB_FreeProfileInfo,
    DDPROC_GET_MrkSupItemList,
    DDPROC_DrawLogoImage,
    DDPROC_DrawLogoVersionTab,
    DDPROC_DeviceCapabilities,
    DDPROC_DlgProc,
    DDPROC_FeatureNameItemTable,
    DDPROC_FeatureNameValuePtr,
    DDPROC_GetPrinterIPAddress,
    DDPROC_IsEnableBdcLib,
    DDPROC_GetPrinterInfo_MIB,
    DDPROC_GetPrinterInfo_MIB2,
    DDPROC_GetPrinterStatus_USB,
    DDPROC_DeletePrinterStatus_USB,
    DDPROC_IsSupportModel_USB,
    DDPROC_OptionRequest_USB,
    DDPROC_InputTrayStatus_USB,
    DDPROC_Chk_ChangeMessage_Staple,
    DDPROC_Chk_ChangeMessage_Punch,
    DDPROC_Chk_AvailablePunch,
    DDPROC_Chk_AvailableStaple,
    DDPROC_SLOT_COUNT // 29
};

// Each slot is cast by its caller to the PFN_<name> type of ddprocapi.h.
typedef struct _DDPROCTABLE {
    HMODULE hModule;                 // null while the library is not bound
    FARPROC apfn[DDPROC_SLOT_COUNT]; // null: the function is not available
} DDPROCTABLE, *PDDPROCTABLE;

// The export names, in slot order.
extern const CHAR* const g_apszDDProcNames[DDPROC_SLOT_COUNT];

void LoadDDProcLib(HINSTANCE hInstance);
void FreeDDProcLib(void);
HMODULE GetDDProcLibHandle(void);
const DDPROCTABLE* GetDDProcTable(void);
// A slot, or null.
FARPROC GetDDProc(DDPROCSLOT nSlot);

// ---- Display-string tables --------------------------------------------------------------------------------
#pragma pack(push, 1)
typedef struct _DLGDISPSTR {
    INT anCtrlId[17]; // controls showing the text; ends at the first 0; -1: a named text of no control
    WCHAR szText[96]; // at most 95 characters
    CHAR szKey[32];   // key of the text in the description section
} DLGDISPSTR, *PDLGDISPSTR;
#pragma pack(pop)
static_assert(sizeof(DLGDISPSTR) == 292);
static_assert(offsetof(DLGDISPSTR, szText) == 68);
static_assert(offsetof(DLGDISPSTR, szKey) == 260);

// The nIndex-th table (0 first) that start-up fills from section pszSection, in start-up order; null when
// there is none. The copy-protect edit table (2124) is found under "Dlg_CopyProtectDrvEdit" and
// "Dlg_CopyProtectEdit" (index 0); the N-up style table under "Dlg_SetNupStyle".
PDLGDISPSTR GetDispStrTable(LPCSTR pszSection, UINT nIndex);
// The table whose row 0 carries the dialog or page id; null when none (the first one for ids with two).
PDLGDISPSTR GetDispStrTableById(INT nDialogId);
// The text of the first row of a table whose key equals pszKey exactly; null when no row has it.
LPCWSTR GetDispStrText(const DLGDISPSTR* pTable, LPCSTR pszKey);

// Texts taken out of the tables at start-up.
LPCWSTR GetEasySetDefaultName(void);  // "Default"
LPCWSTR GetEasySetUntitledName(void); // "Untitled"
LPCWSTR GetCreateOvlFormTitle(void);
LPCWSTR GetImportOvlFormTitle(void);
// 0 file name, 1 overlay name, 2 location.
LPCWSTR GetOvlFormColumnTitle(UINT nColumn);
// 0 form name ... 8 other pages (the nine Dlg_OverlayInfo labels).
LPCWSTR GetOverlayInfoLabel(UINT nLabel);
// 0 RGB colour, 1 simulation, 2 destination.
LPCWSTR GetProfTypeColumnTitle(UINT nColumn);
// 0 file name, 1 profile name, 2 location.
LPCWSTR GetProfFileColumnTitle(UINT nColumn);
LPCWSTR GetPrinterFontNotUseText(void);
LPCWSTR GetVersionDriverLabel(void);

// ---- Option item lists ------------------------------------------------------------------------------------
// Records longer than OPTLISTITEM keep its first 48 bytes and lengthen the text. In lists of 145- and
// 241-byte records every other record lies at an odd address: copy fields out by value (memcpy), never
// through a pointer to the field.
#pragma pack(push, 1)
typedef struct _OPTLISTITEM145 {
    DWORD cbSize;
    CHAR szKey[32];
    LONG nId;
    DWORD dwReserved40;
    WORD wIconId;
    WORD wReserved46;
    WCHAR szText[48];
    BYTE bySpare;
} OPTLISTITEM145, *POPTLISTITEM145;
typedef struct _OPTLISTITEM146 {
    DWORD cbSize;
    CHAR szKey[32];
    LONG nId;
    DWORD dwReserved40;
    WORD wIconId;
    WORD wReserved46;
    WCHAR szText[49];
} OPTLISTITEM146, *POPTLISTITEM146, NUPITEM, *PNUPITEM;
typedef struct _OPTLISTITEM241 {
    DWORD cbSize;
    CHAR szKey[32];
    LONG nId;
    DWORD dwReserved40;
    WORD wIconId;
    WORD wReserved46;
    WCHAR szText[96];
    BYTE byProfileSlot; // 1: a numbered row standing for one of the user's downloaded profiles, not listed
} OPTLISTITEM241, *POPTLISTITEM241;
#pragma pack(pop)
static_assert(sizeof(OPTLISTITEM145) == 145 && sizeof(OPTLISTITEM146) == 146 &&
              sizeof(OPTLISTITEM241) == 241);

// Icon id of the per-page setting list's items.
#define OPTLISTITEM_ICONID_PERPAGE 32516u

// A start-up option list by name: the section that fills it (for a section that fills two lists, index 1
// is the second), or the names of the lists that no section fills directly ("Nup_Poster", "Nup_NoPoster1",
// "Nup_NoPoster2", "NupDirection_LR", "NupDirection_TB", "NupDirection_Corner", "HFE_SelectDevSetting_Copy",
// "CPE_String_Copy", "CSE_String_Copy"). The copy-protect lists answer to each section that may fill them
// (e.g. "CPE_String", "CPDE_String" and "CPE_StringTYPE3_op" name the one strings list). Names compare
// without regard to case. *pcbRecord (when given) receives the record size (144, 145, 146 or 241). The list
// ends with a record whose key is empty. Null when no list has that name.
LPVOID GetStartupOptionList(LPCSTR pszName, UINT nIndex, DWORD* pcbRecord);
// The same for 144-byte lists only (null for other record sizes).
POPTLISTITEM GetStartupOptionList144(LPCSTR pszName, UINT nIndex);

// ---- Other start-up values --------------------------------------------------------------------------------
#define WMPRESET_COUNT 20u
typedef struct _STARTUPLIMIT {
    LONG nMin;
    LONG nMax;
} STARTUPLIMIT;
// Binding margins (millimetres): 0 front, 1 back. Image shift (0.1 mm): 0 front H, 1 front V, 2 back H,
// 3 back V. Tab image shift (0.1 mm).
STARTUPLIMIT GetBindShiftLimit(UINT nSide);
STARTUPLIMIT GetImgShiftLimit(UINT nWhich);
STARTUPLIMIT GetTabImgShiftLimit(void);
// The watermark font list is the settings library's (GetWatermarkFontList in drvdefaults.h).
// The preset watermarks (WMPRESET_COUNT records, ended by an empty key) and the new-watermark template.
PWMINFO GetPresetWatermarks(void);
PWMINFO GetNewWatermarkTemplate(void);
LPCWSTR GetPageNumPreviewSample(void);
// 1 to 3.
LPCWSTR GetLegalNoticeText(UINT nIndex);
BYTE GetSupplyShopSwitch(void);
LPCSTR GetConsumablesAddress(void);
LPCSTR GetDownloadManagerFileName(void);
// The company name of every registry path ("ORVANTE" unless the description names another).
LPCWSTR GetVendorName(void);
