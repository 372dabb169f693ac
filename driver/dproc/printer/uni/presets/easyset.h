// The preset store: presets in memory (EASYSETITEM, a header and its settings text), the sheet's list of them
// (EASYSETLIST), their stored form (printer data for the default and public presets, the user's printer key
// for the per-user ones, each value a header followed by the UTF-16 text) and the application of a preset to
// private settings.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <drvrecords.h>

#include "setsections.h"

// Bytes of one stored preset, header included. A preset made from a sheet holds every key of the OEMDEV
// section and takes about 28 KB, so the limit only bounds what a damaged store can make the reader take.
#define EASYSET_VALUE_MAX 0x100000u
#define EASYSET_ORDER_MAX 50u      // entries of the stored order
#define EASYSET_NAME_CHARS 31u     // characters of a name
#define EASYSET_COMMENT_CHARS 255u // characters of a comment
#define EASYSET_DRIVER_VERSION TEXT("1.2.6")

// Printer data and per-user values.
#define EASYSET_VALUE_DEFAULT TEXT("DefaultEasySet")
#define EASYSET_VALUE_COUNT TEXT("EasySetDataCnt")
#define EASYSET_VALUE_DATA TEXT("EasySetData%04d")
#define EASYSET_VALUE_ORDER TEXT("EasySetOrder%02d")
#define EASYSET_VALUE_ORDERCOUNT TEXT("EasySetOrderCnt")
#define EASYSET_VALUE_FIRSTOEMDEV TEXT("EasySetFirstOEMDev")
#define EASYSET_VALUE_INSTALLED TEXT("SetEasySetPreset")

// byEasySetState of the private settings.
#define EASYSET_STATE_DEFAULT 0u
#define EASYSET_STATE_PUBLIC 1u
#define EASYSET_STATE_PERUSER 2u
#define EASYSET_STATE_UNTITLED 3u

#pragma pack(push, 1)
// One preset in memory. The Edit dialog's hints read the per-user flag at +4 and wFixed at +786.
typedef struct _EASYSETITEM {
    DWORD bDefault;             // +0   1 for the default preset
    INT bPerUser;               // +4   0 for a shared preset
    EASYSETHEADER Header;       // +8
    LPWSTR pszText;             // +800 the settings text (Header.dwTextBytes bytes), GlobalAlloc
    struct _EASYSETITEM* pPrev; // +808
    struct _EASYSETITEM* pNext; // +816
} EASYSETITEM, *PEASYSETITEM;

typedef struct _EASYSETLIST {
    PEASYSETITEM pHead;
    PEASYSETITEM pTail;
    PEASYSETITEM pSelected;
    LPVOID pTooltip; // the preset combo's drop-down tooltip object
} EASYSETLIST, *PEASYSETLIST;
#pragma pack(pop)
static_assert(offsetof(EASYSETITEM, bPerUser) == 4 && offsetof(EASYSETITEM, Header) == 8 &&
              offsetof(EASYSETITEM, Header.wFixed) == 786 && offsetof(EASYSETITEM, pszText) == 800);

// The sheet's list: a pointer in its work area.
#define SHEETWORK_EASYSETLIST 1373u

// ---- Presets ---------------------------------------------------------------------------------------------
// A new unlinked preset of the given settings: magic, version 1, name (31), comment (255), driver name (36),
// the driver version, platform and language, the restore bytes and flags; its text holds the DriverInfo,
// EasySetName and OEMDEV (preset form) sections. Null on failure.
PEASYSETITEM EasySet_CreateFromSettings(LPCWSTR pszName, LPCWSTR pszComment, const BYTE* pbyRestore,
                                        WORD wFixed, WORD wIconOn, WORD wIconNo, LPCWSTR pszDriverName,
                                        const OEMDEV* pOemDev);
// A new preset from a preset file: the header from its DriverInfo and EasySetName sections, restore bytes and
// flags 0, name and comment replaced by the given ones (also in the text).
PEASYSETITEM EasySet_CreateFromFile(LPCWSTR pszPath, LPCWSTR pszName, LPCWSTR pszComment);
// A new item whose text carries the item's (edited) header; the old item is freed on success and untouched
// on failure (null).
PEASYSETITEM EasySet_RewriteHeader(PEASYSETITEM pItem);
// 1 when the file reads as a settings document whose DriverInfo and EasySetName sections give a header
// (missing keys stay zero), else 0.
INT EasySet_ReadFileHeader(LPCWSTR pszPath, PEASYSETHEADER pHeader);
// A preset from a stored value (header then text); null when the value is not a whole preset: shorter than
// the header or longer than EASYSET_VALUE_MAX, without the magic and version 1, or with a text size that is
// odd, 0 or more than the bytes that follow.
PEASYSETITEM EasySet_FromStoredValue(const BYTE* pValue, DWORD cbValue);
PEASYSETITEM EasySet_Duplicate(const EASYSETITEM* pItem);
void EasySet_FreeItem(PEASYSETITEM pItem);

// ---- The list --------------------------------------------------------------------------------------------
PEASYSETLIST EasySet_NewList(void);
void EasySet_FreeList(PEASYSETLIST pList);
void EasySet_ClearList(PEASYSETLIST pList);
INT EasySet_CountAll(const EASYSETLIST* pList);
INT EasySet_CountPublic(const EASYSETLIST* pList);
INT EasySet_CountPerUser(const EASYSETLIST* pList);
PEASYSETITEM EasySet_GetSelected(const EASYSETLIST* pList);
PEASYSETITEM EasySet_GetHead(const EASYSETLIST* pList);
PEASYSETITEM EasySet_GetNext(const EASYSETITEM* pItem);
PEASYSETITEM EasySet_SelectByIndex(PEASYSETLIST pList, INT nIndex);
INT EasySet_SelectItem(PEASYSETLIST pList, PEASYSETITEM pItem);
// Appends the item with the per-user flag when its header has the magic and version 1; 1 on success, 0
// otherwise (the caller keeps the item).
INT EasySet_Append(PEASYSETLIST pList, PEASYSETITEM pItem, INT bPerUser);
LPVOID EasySet_GetComboTooltip(const EASYSETLIST* pList);

// ---- Stores ----------------------------------------------------------------------------------------------
// Every public preset but the default one as "EasySetData%04d" (from 0001) of the printer opened with the
// administer right, then "EasySetDataCnt", then the surplus values deleted. 1 on success; 0 when the printer
// cannot be opened so, a preset is over EASYSET_VALUE_MAX bytes (nothing written) or a write fails (the
// values written before are put back as they were).
INT EasySet_StorePublic(const EASYSETLIST* pList, LPCWSTR pszPrinterName);
// The same for the per-user presets under HKCU "Software\<company>\<driver>\<printer>".
INT EasySet_StorePerUser(const EASYSETLIST* pList, LPCWSTR pszCompany, LPCWSTR pszPrinterName,
                         LPCWSTR pszDriverName);
// "EasySetOrder%02d" ("<per-user flag>,<name>") for every preset but the default one in list order (at most
// 50), the higher numbers deleted, then "EasySetOrderCnt".
INT EasySet_StoreOrder(const EASYSETLIST* pList, LPCWSTR pszCompany, LPCWSTR pszPrinterName,
                       LPCWSTR pszDriverName);
// The stored presets of a printer: the default preset ("DefaultEasySet", else one made from pDefault), the
// public and the per-user presets in the stored order. Values that are not whole presets are skipped. Null
// when the default preset cannot be made.
PEASYSETLIST EasySet_LoadStored(HANDLE hPrinter, LPCWSTR pszCompany, const OEMDEV* pDefault);

// ---- Applying --------------------------------------------------------------------------------------------
// The preset's text over pOemDev as its restore bytes allow (pinned settings pFix optional), then its state
// and name (empty for the default preset). FALSE and nothing changed when the text cannot be parsed.
BOOL EasySet_ApplyToOemDev(const EASYSETITEM* pItem, POEMDEV pOemDev, const FIXSETTING* pFix);
// 1 when applying the preset to a copy of pOemDev leaves every byte of the section's fields (the OEMDEV keys'
// fields, preset form) as they are in pOemDev.
INT EasySet_Reproduces(const EASYSETITEM* pItem, const OEMDEV* pOemDev, const FIXSETTING* pFix);
// Selects the preset that byEasySetState and szEasySetName name (0: the default preset) when it reproduces
// the settings (with bVerify) and applies it again; otherwise nothing is selected.
PEASYSETITEM EasySet_ReselectFromOemDev(PEASYSETLIST pList, POEMDEV pOemDev, const FIXSETTING* pFix,
                                        INT bVerify);

// ---- Sheets ----------------------------------------------------------------------------------------------
// The sheet's list in its work area (null when none).
PEASYSETLIST EasySet_GetSheetList(LPCPROPSHEETPAGEW pSheet);
void EasySet_SetSheetList(LPCPROPSHEETPAGEW pSheet, PEASYSETLIST pList);
// The sheet's list loaded from the printer's stores, the state's preset selected when it reproduces the
// working settings; null on failure.
PEASYSETLIST EasySet_LoadList(LPCPROPSHEETPAGEW pSheet, LPCWSTR pszCompany);
// The preset over the sheet's working settings with the printer's pinned settings, then the sheet's lists as
// the preset's restore bytes allow (EasySet_RestoreSheetLists); the sheet marked changed.
void EasySet_ApplyPreset(const EASYSETITEM* pItem, LPCPROPSHEETPAGEW pSheet);
// A new preset of the sheet's settings (EasySet_CreateFromSettings) whose text also carries the sheet's
// lists (EasySet_WriteSheetLists).
PEASYSETITEM EasySet_CreateFromSheet(LPCWSTR pszName, LPCWSTR pszComment, const BYTE* pbyRestore, WORD wFixed,
                                     WORD wIconOn, WORD wIconNo, LPCWSTR pszDriverName, const OEMDEV* pOemDev,
                                     LPCPROPSHEETPAGEW pSheet);

// ---- The sheet's lists in presets ------------------------------------------------------------------------
// The sheet's per-page list n (1 to 10) in its work area; null when the sheet holds none.
PINTERSHEETLIST EasySet_GetSheetPerPageList(LPCPROPSHEETPAGEW pSheet, INT nList);
void EasySet_SetSheetPerPageList(LPCPROPSHEETPAGEW pSheet, INT nList, PINTERSHEETLIST pList);
// The lists the sheet holds into the document: its host overlay forms, its watermark lists and order, its
// per-page lists. FALSE with the document's last error when a key cannot be written.
BOOL EasySet_WriteSheetLists(PSETDOC pDoc, LPCPROPSHEETPAGEW pSheet);
// The document's lists over the sheet's, as the restore bytes allow: byte 3 the host overlay forms, byte 4
// the per-page lists, byte 5 the user's watermark list and the order, byte 6 (with byte 5) the public
// watermark list for a user who may administer the printer. Byte 7 is not used: presets bring no
// colour-profile list back. A list section that does not read, or that the document lacks, leaves the sheet's
// list as it is; the watermark lists are cut to the sheet's room.
void EasySet_RestoreSheetLists(PSETDOC pDoc, const BYTE* pbyRestore, LPCPROPSHEETPAGEW pSheet);

// ---- Imported files --------------------------------------------------------------------------------------
// What a settings or preset file's header says of the running driver.
typedef enum _EASYSETCHECK {
    EASYSETCHECK_OK = 0,
    EASYSETCHECK_NOT_SETTINGS, // versionnum not 1
    EASYSETCHECK_LANGUAGE,     // another language
    EASYSETCHECK_MODEL,        // another model
    EASYSETCHECK_SYSTEM,       // another platform
    EASYSETCHECK_VERSION,      // another driver version (the user may accept it)
} EASYSETCHECK;
// Checks in order: versionnum and language (tag compared without case), the model (the driver name; for a
// monochrome driver, whose name ends with " Mono", the name without those five characters), the platform
// name, the driver version.
INT EasySet_CheckFileHeader(const EASYSETHEADER* pHeader, LPCWSTR pszDriverName, INT bMonoDriver);
