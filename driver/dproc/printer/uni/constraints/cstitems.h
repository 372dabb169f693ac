// Constraint engine: item definitions, the item table, the static option lists and the rule index.
#pragma once

#include <windows.h>

#include <stddef.h>

#include <cmndcdata.h>
#include <drvrecords.h>

#include "cstengine.h"

#define CST_ITEMDEF_COUNT 346u
#define CST_STATIC_LIST_COUNT 222u
#define CST_MAX_IDS 10u
// Row of no item (also the answer of a failed lookup by control).
#define CST_NO_ROW (-1)

// Control types of an item.
#define CST_CTRL_COMBO 1u
#define CST_CTRL_LIST 2u
#define CST_CTRL_RADIO 3u
#define CST_CTRL_NUMBER 4u
#define CST_CTRL_CHECK 5u
#define CST_CTRL_BUTTON 6u

// Width kinds of a bound field.
#define CST_WIDTH_I32A 1u
#define CST_WIDTH_I32B 2u
#define CST_WIDTH_I32C 3u
#define CST_WIDTH_U8 4u
#define CST_WIDTH_I16 5u
#define CST_WIDTH_U16 6u
#define CST_WIDTH_I32D 7u
#define CST_WIDTH_I32E 8u
#define CST_WIDTH_I8 9u
#define CST_WIDTH_READONLY32 10u

// One row of the static item definitions.
typedef struct _CSTITEMDEF {
    DWORD adwDialogIds[CST_MAX_IDS]; // ended by 0 when fewer than 10
    DWORD dwCtrlId;
    DWORD dwCtrlType;
    CHAR szKeyword[32];
    CHAR szSecondKeyword[32]; // radio buttons: the option key the button stands for
    DWORD dwStopIconId;
    DWORD adwCompanionIds[CST_MAX_IDS];
    DWORD dwOutside; // non-zero: the device-dependent library supplies the option list
} CSTITEMDEF;

// One row of the item table.
typedef struct _CSTITEM {
    DWORD dwCtrlId;
    DWORD adwCompanionIds[CST_MAX_IDS];
    DWORD dwStopIconId;
    DWORD adwDialogIds[CST_MAX_IDS];
    DWORD dwCtrlType;
    WCHAR szKeyword[32]; // empty ends the table
    WCHAR szSecondKeyword[32];
    INT bDevOptionRow;
    DWORD dwOutside;
    LPVOID pField;      // bound setting, or null
    DWORD dwWidthKind;  // how pField is read and written
    INT nForcedValue;   // -1: none
    DWORD dwCtrlState;  // 1: a rule disables the controls
    DWORD dwDevicePart; // the row is bound to the printer's device part
    LPVOID pOptionList; // option records, or null
} CSTITEM, *PCSTITEM;

#pragma pack(push, 1)
// The start of every option record (records of 145- and 241-byte lists lie at odd addresses).
typedef struct _CSTOPTIONHEAD {
    DWORD cbSize;
    CHAR szKey[32];
    LONG nValue;
    DWORD dwDisabled;
} CSTOPTIONHEAD, *PCSTOPTIONHEAD;
// Records of the static lists without a display text.
typedef struct _CSTOPTION48 {
    DWORD cbSize;
    CHAR szKey[32];
    LONG nValue;
    DWORD dwDisabled;
    DWORD dwReserved;
} CSTOPTION48;
// "DoubleSides": the combo entry that shows the option and whether it is available.
typedef struct _CSTOPTION53 {
    DWORD cbSize;
    CHAR szKey[32];
    LONG nValue;
    DWORD dwDisabled;
    DWORD dwReserved;
    LONG nComboId;
    BYTE byAvailable;
} CSTOPTION53;
#pragma pack(pop)
static_assert(sizeof(CSTOPTIONHEAD) == 44 && sizeof(CSTOPTION48) == 48 && sizeof(CSTOPTION53) == 53);
static_assert(offsetof(CSTOPTION53, nComboId) == 48 && offsetof(CSTOPTION53, byAvailable) == 52);

// One entry of the rule index.
typedef struct _CSTRULEINDEX {
    INT nCondCount;
    INT* pnCondRows; // item row of each condition, -1 when none
    INT nItemRow;
    INT bPaperRule;
    // The row of the item in the dialog that asked last (a dialog may show its own row of an item another
    // dialog shows first); kept for one dialog, table and table generation.
    DWORD dwAskingDialog;
    HGLOBAL hAskingTable;
    DWORD dwAskingGeneration;
    INT nAskingRow;
} CSTRULEINDEX, *PCSTRULEINDEX;

// One run of rules of a kind.
typedef struct _CSTRULEGROUP {
    DWORD dwKind;
    INT nFirst;
    INT nCount;
} CSTRULEGROUP;

// Rows the engine remembers while it builds the table (0 until found).
enum CSTREMEMBERED {
    CST_ROW_PAPERSIZE = 0,
    CST_ROW_OUTPAPERSIZE,
    CST_ROW_USERPAPER_WIDTH,
    CST_ROW_USERPAPER_LENGTH,
    CST_ROW_OUTUSERPAPER_WIDTH,
    CST_ROW_OUTUSERPAPER_LENGTH,
    CST_ROW_RESOLUTION,
    CST_ROW_STAPLE_OP,
    CST_ROW_HOLEPUNCH_OP,
    CST_ROW_COLADJ_SMOOTHING,
    CST_ROW_HEADERFOOTER,
    CST_ROW_PAPERSIZETWICE, // 1 when the OutPaperSize table has the key "PaperSizeTwice"
};

// Two keywords compared over at most 32 characters, case counting.
BOOL Cst_KeywordEquals32(LPCWSTR a, LPCWSTR b);

// ---- Static data ------------------------------------------------------------------------------------------
UINT Cst_GetStaticListCount(void);
LPCSTR Cst_GetStaticListKeyword(UINT nIndex);
// The list of pair nIndex: start-up's own list of that name when it holds one, else the static list.
LPVOID Cst_GetStaticListAt(UINT nIndex, DWORD* pcbRecord);
// The list of the pair whose keyword equals (without regard to case), or null.
LPVOID Cst_FindStaticList(LPCSTR pszKeyword, DWORD* pcbRecord);

// ---- Item table -------------------------------------------------------------------------------------------
// The filters of the builder; both read the process's description (GetCmnDcData).
BOOL Cst_IsItemLeftOut(const CSTITEMDEF* pDef);
DWORD Cst_GetStopIconId(const CSTITEMDEF* pDef);
INT Cst_FindItemRow(HGLOBAL hItemTable, DWORD dwCtrlId);
INT Cst_FindItemIndex(HGLOBAL hItemTable, DWORD dwCtrlId);
INT Cst_FindItemDefIndex(DWORD dwCtrlId);
// A number that changes whenever a table is built or its keywords change (what is derived from a table is
// kept per generation).
DWORD Cst_GetItemTableGeneration(void);
void Cst_ItemTableChanged(void);
// The row count of a table (rows before the empty keyword); 0 for none.
INT Cst_GetItemCount(HGLOBAL hItemTable);
// The sheet's own paper lists for the PaperSize and OutPaperSize rows; null gives the description's back.
void Cst_AttachSheetPaperLists(HGLOBAL hItemTable, LPVOID pPaperList, LPVOID pOutPaperList);
INT Cst_FindItemRowByKeyword(HGLOBAL hItemTable, LPCWSTR pszKeyword, LPCWSTR pszOption,
                             const CMNDCDATA* pCmnDc);

// ---- Rule index -------------------------------------------------------------------------------------------
INT Cst_GetCondItemRow(INT nRule, INT nCond);
// The row of a rule's item: the row of that item (keyword and option) in the dialog the engine evaluates for,
// when that dialog has one, else the table's first row of the item; -1 on a printer sheet for a row without
// the device part.
INT Cst_GetRuleItemRow(HGLOBAL hItemTable, BOOL bPrinterSheet, INT nRule);
INT Cst_IsPaperRule(INT nRule);
// The run of rules of a kind (1022 to 1025); first and count 0 when the file has none.
CSTRULEGROUP Cst_GetRuleGroup(DWORD dwKind);
// A remembered row (CSTREMEMBERED).
INT Cst_GetRememberedRow(INT nWhich);

// ---- Option lists -----------------------------------------------------------------------------------------
// The record size of a list (its first record's), 0 for none.
DWORD Cst_ListRecordSize(LPCVOID pList);
// Record n of a list by the first record's size, or null past the end.
PCSTOPTIONHEAD Cst_ListRecord(LPVOID pList, INT n);
INT Cst_ListLength(LPCVOID pList);
