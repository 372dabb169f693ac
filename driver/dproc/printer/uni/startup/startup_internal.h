// Start-up internals of the UI procedure library: the loaders and setters that only the attach and detach
// sequences and their tests use.
#pragma once

#include <windows.h>

#include "uniglobals.h"

// ---- Record pointers (InitGlobalTables / ReleaseGlobalTables) --------------------------------------------
void SetCmnDcData(PCMNDCDATA pCmnDc);
void SetDevOptItemTable(PDEVOPTITEM pTable);
void SetMediaTypeListPtr(PMEDIATYPELIST pList);
void SetCstItemTable(HGLOBAL hTable);

// ---- Sibling paths --------------------------------------------------------------------------------------
// Drive and directory of the module's path followed by pszFileName; FALSE when the path does not fit.
BOOL BuildSiblingPath(HINSTANCE hInstance, LPCWSTR pszFileName, LPWSTR pszPath, DWORD cchPath);
// Loads a library that lies beside the module; null when it cannot be loaded.
HMODULE LoadSiblingLibrary(HINSTANCE hInstance, LPCWSTR pszFileName);

// ---- Key match -------------------------------------------------------------------------------------------
// Two ASCII keys match when they agree, ignoring case, over the length of the shorter one.
BOOL KeyMatchPrefix(LPCSTR pszA, LPCSTR pszB);

// ---- Walking the entries of a list section ---------------------------------------------------------------
// Longest key that the loaders read, in characters.
#define STARTUP_KEY_CHARS 128u

// One entry of a list section as the loaders see it.
typedef struct _STARTUPENTRY {
    DWORD dwOffset; // of the 16-byte entry
    XPDENTRY Entry;
    CHAR szKey[STARTUP_KEY_CHARS]; // cut to 127 characters
    WCHAR szText[XPD_TEXT_BUFFER]; // cut to XPD_MAX_TEXT characters
} STARTUPENTRY;

// Calls pfn for each entry in chain order (first at the section header's first-entry offset, each next one
// at the entry's next offset), as many as the list header counts (bounded by the file's size), stopping at
// a null offset or when pfn returns FALSE. FALSE when the section is missing.
typedef BOOL (*PFN_STARTUPENTRY)(const STARTUPENTRY* pEntry, UINT nIndex, LPVOID pContext);
BOOL WalkSectionChain(PXPDFILE pFile, LPCSTR pszSection, PFN_STARTUPENTRY pfn, LPVOID pContext);
// The same in the order of the list header's offset array; at most nMost entries.
BOOL WalkSectionArray(PXPDFILE pFile, LPCSTR pszSection, UINT nMost, PFN_STARTUPENTRY pfn, LPVOID pContext);

// ---- Message tables --------------------------------------------------------------------------------------
BOOL AllocMessageStrTable(void);
BOOL AllocChgMessageStrTable(void);
BOOL AllocCstMessageStrTable(void);
BOOL AllocToolChipStrTable(void);
BOOL AllocViewTipsStrTable(void);
BOOL AllocHintStrTable(void);
void FreeMessageStrTable(void);
void FreeChgMessageStrTable(void);
void FreeCstMessageStrTable(void);
void FreeToolChipStrTable(void);
void FreeViewTipsStrTable(void);
void FreeHintStrTable(void);
// 1, or 0 when the section is missing (the table is then unchanged) or the table is null.
INT LoadMsgStrTable(PXPDFILE pFile, LPCSTR pszSection, LPWSTR pTable, UINT cchEntry);
// The entry number of a message key: the run of decimal digits that starts at its first digit (0 without
// digits); MSGSTR_ENTRIES or more when the number does not fit the table.
UINT MsgKeyNumber(LPCSTR pszKey);
// Locks each allocated table, loads it from the section of its name and unlocks it.
void LoadAllMessageTables(PXPDFILE pFile);

void AllocHintBlocks(void);
void FreeHintBlocks(void);

// ---- Display-string tables -------------------------------------------------------------------------------
INT LoadDispStrTable(PXPDFILE pFile, LPCSTR pszSection, PDLGDISPSTR pTable);
// Fills the nIndex-th table of a section from that section, then takes the texts that start-up keeps out
// of that table.
void LoadDispStr(PXPDFILE pFile, LPCSTR pszSection, UINT nIndex);
// Overwrites the copy-protect edit table (2124) with the built-in driver-side table, up to and including
// its ending row.
void UseCopyProtectDrvTable(void);
// Puts every display-string table and taken text back to its built-in content.
void ResetDispStrTables(void);

// ---- Option item lists -----------------------------------------------------------------------------------
INT LoadItemTexts(PXPDFILE pFile, LPCSTR pszSection, LPVOID pList, DWORD cbRecord);
// LoadItemTexts over the offset array, for sections of option records, whose word at +12 is the option id
// and not the next entry (the lists of the capability record).
INT LoadItemTextsByArray(PXPDFILE pFile, LPCSTR pszSection, LPVOID pList, DWORD cbRecord);
INT LoadItemListOrdered(PXPDFILE pFile, LPCSTR pszSection, LPVOID pList, DWORD cbRecord, BOOL bNeedOrderBit);
// Units of the text field of a record of this size (0 for an unknown size).
UINT ItemTextUnits(DWORD cbRecord);
// Puts every start-up list back to its built-in items.
void ResetOptionLists(void);
// Overwrites the copy-protect lists with the items of the driver-side dialog.
void UseCopyProtectDrvLists(void);
// Marks the machine rows of the stamp and pattern lists (the byte after their 48-character text) and ends
// their texts within those 48 characters; run after every load of those lists.
void MarkStampListRows(void);
// Start-up list storage by canonical name (internal: also the copies and derived lists).
LPBYTE OptionListStorage(LPCSTR pszName, UINT nIndex, DWORD* pcbRecord, UINT* pnRecords);

// ---- Lists by key rules, values, order -------------------------------------------------------------------
void LoadKeyMapList(PXPDFILE pFile, LPCSTR pszSection, const CMNDCDATA* pCmnDc);
void LoadNupLists(void);
void LoadNupDirectionLists(void);
void LoadBindingEdgeLists(PXPDFILE pFile);
void LoadColorSettingList(PXPDFILE pFile);
void LoadColorMatchLists(PXPDFILE pFile);
void LoadDestinationLists(PXPDFILE pFile);
void ApplyFinishingSubstitutes(PCMNDCDATA pCmnDc);
void LoadCopyProtectLists(PXPDFILE pFile, const CMNDCDATA* pCmnDc);

void ResetStartupValues(void);
void LoadRangeLimits(PXPDFILE pFile, BOOL bTab);
void LoadWatermarkFonts(PXPDFILE pFile);
void LoadPresetWatermarks(PXPDFILE pFile, const CMNDCDATA* pCmnDc);
void LoadPageNumPreview(PXPDFILE pFile);
void LoadLegalNotices(PXPDFILE pFile);
void LoadSupplyShopSwitch(PXPDFILE pFile);
void LoadLongKeyValueSettings(PXPDFILE pFile);
// The default watermark font face (from WM_Font's default entry), "Arial" built in.
LPCWSTR GetDefaultWatermarkFont(void);

// Step 9 of InitGlobalTables: every display-string, list and value load in the one start-up order.
void LoadStartupTables(PXPDFILE pFile, PCMNDCDATA pCmnDc);

// ---- Start-up itself --------------------------------------------------------------------------------------
void InitGlobalTables(HINSTANCE hInstance);
void ReleaseGlobalTables(void);
void ResetConstraintState(void);
void ProcessAttach(HINSTANCE hInstance);
void ProcessDetach(void);
