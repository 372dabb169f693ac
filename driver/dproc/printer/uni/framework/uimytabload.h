// UI framework: reading the My Tab arrangement (MYTABLAYOUT) from its stores.
//
// An arrangement is an array of i32 group ids: the left column from top to bottom, -1, the right column from
// top to bottom, 0. Its stores: the description's default (FeatureSetting "MyTab_Left<n>" /
// "MyTab_Right<n>"), the user's copy (HKEY_CURRENT_USER "Software\<company>\<driver>\<printer>", "MyTabData")
// and the copy shared through the printer's data ("MyTabData"), which counts only while the printer's My Tab
// management (DEVOPTION byte 972) is exactly 1 and its sharing (973) is on.
//
// Every reader returns a new zeroed GlobalAlloc block that the caller frees with GlobalFree, or null. A
// stored value of another type than REG_BINARY, or whose size is 0 or not a whole number of entries, counts
// as absent, like a value that cannot be read. A block read from a store always carries one more zero entry
// behind the stored bytes, so it is terminated whatever the store held.
#pragma once

#include <windows.h>

#include <prsht.h>

#include "uimytabstate.h"

#define MYTAB_LAYOUT_SEPARATOR (-1)

// The kinds of a stored value: 1 "MyTabInfo" (the user's guide flag), any other "MyTabData".
#define MYTAB_VALUE_INFO 1
#define MYTAB_VALUE_DATA 0

// ---- Stores ----------------------------------------------------------------------------------------------
// The printer data "MyTabInfo" (kind 1) or "MyTabData"; *pcbData (when given) the stored size.
LPVOID MyTabReadPrinterData(HANDLE hPrinter, INT nKind, DWORD* pcbData = nullptr);
// "Software\<company>\<driver>\<printer>" (the printer name without its leading backslashes) into pszPath
// of at least MAX_PATH * 2 characters; 0 for a null buffer or when the names cannot be read.
INT MyTabUserKeyPath(HANDLE hPrinter, LPWSTR pszPath);
// The user's "MyTabInfo" (kind 1) or "MyTabData" of the printer and its stored size in *pcbData.
LPVOID MyTabReadUserValue(HANDLE hPrinter, DWORD* pcbData, INT nKind);
LPVOID MyTabReadUserValueCtx(LPCPROPSHEETPAGEW pSheet, DWORD* pcbData, INT nKind);
LPVOID MyTabReadUserData(HANDLE hPrinter, INT nKind);
// Copies at most cbDst bytes of the user's "MyTabInfo" into pDst; nothing when either is missing.
void MyTabReadGuideFlag(LPCPROPSHEETPAGEW pSheet, LPVOID pDst, DWORD cbDst);

// ---- Arrangement -----------------------------------------------------------------------------------------
// The description's default in a block of 4 bytes per record of its FeatureSetting section plus 8, and
// that block's size; {-1, 0} without the section, a single 0 without My Tab keys, null without the file.
LPVOID MyTabLoadDefaultLayout(DWORD* pcbBlock);
// The description's default into the state's arrangement; unchanged when the description has no My Tab key.
void MyTabReadDescLayout(LPCPROPSHEETPAGEW pSheet, PMYTABSTATE pState);
// Fills the state's arrangement: the shared one, else the user's, else the description's default.
void MyTabLoadLayout(LPCPROPSHEETPAGEW pSheet);
// With bRefresh: merges the printer's switches into the model's My Tab permissions and, while sharing is
// off, sets the show-guide switch (975) from the user's guide flag; the result is null. Without: the shared
// arrangement when management is exactly 1 and sharing is on, else null. *pcbData: the stored size.
LPVOID MyTabGetSharedLayout(LPCPROPSHEETPAGEW pSheet, INT bRefresh, DWORD* pcbData = nullptr);

// Copies a stored arrangement of cSrc entries into pDst of cDst entries and returns the entries written
// with the terminator (0 when cDst is 0). The copy ends at the source's 0 or its end and always ends with
// 0; the first -1 is kept, later ones, other negative ids and ids already copied are dropped. Ids are not
// checked against the model: a group it does not offer stays in the arrangement. The room of the
// separator and the terminator is kept, so a full buffer drops the ids that do not fit.
DWORD MyTabCopyLayout(INT* pDst, DWORD cDst, const INT* pSrc, DWORD cSrc);

// 1 when the model offers My Tab management, sharing (973) and editing (974) are on, the user may administer
// the printer and the printer is a connection to another machine's printer: such a user edits the shared
// arrangement whatever the permissions say.
INT MyTabCanAdminEdit(LPCPROPSHEETPAGEW pSheet);
