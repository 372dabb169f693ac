// Presets: the sheet's watermark lists, loaded from the stores when the first page of a sheet starts,
// written back by the sheet's apply page and freed at a page end, and the fit of the working settings'
// watermark to them.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <drvrecords.h>

// The sheet's lists as the pages see them (null pointers and 0 counts before loading).
typedef struct _WMSHEETLISTS {
    WMINFO* pPublic;
    INT nPublic;
    WMINFO* pUser;
    INT nUser;
    WMORDER* pOrder;
    INT nOrder;
} WMSHEETLISTS;
WMSHEETLISTS Wm_GetSheetLists(LPCPROPSHEETPAGEW pSheet);
// Stores the counts (each within its list's room; the arrays stay where they are).
void Wm_SetSheetCounts(LPCPROPSHEETPAGEW pSheet, INT nPublic, INT nUser, INT nOrder);

// Loads the lists once per sheet: the overlay forms, the ten per-page lists (named from the description when
// the store has no name), and the watermark lists: at most 30 public records, 20 per-user records (each
// font-checked) and 50 order entries, then fits the working settings' watermark to them. FALSE when the
// arrays cannot be had (the sheet then has no lists).
BOOL EasySet_LoadSheetLists(LPCPROPSHEETPAGEW pSheet);
// Writes the lists back: the overlay forms, the per-page lists, the public watermark list unless the sheet is
// an application's and the printer a connection (it needs administrator access and fails silently without),
// the per-user list and the order. Records a store held beyond the sheet's room are kept after the sheet's
// records. FALSE when a write failed.
BOOL EasySet_SaveSheetLists(LPCPROPSHEETPAGEW pSheet);
void EasySet_FreeSheetLists(LPCPROPSHEETPAGEW pSheet);

// A face that is not installed becomes "Arial" (the whole 32-character field cleared first).
void Wm_ValidateFontName(WMINFO* pWm);
// TRUE once after loading the lists moved a stored position that lay beyond the order list into it (the flag
// is cleared by the call): the page that shows the list then marks itself changed.
BOOL Wm_TakePositionFitted(LPCPROPSHEETPAGEW pSheet);
// Fits wWmkListPos and WmkInfo of the settings to the sheet's lists.
void Wm_SyncDModeWatermark(LPCPROPSHEETPAGEW pSheet, POEMDEV pDev);
// The same over explicit lists (the sheet's or any others).
void Wm_SyncWatermarkToLists(const WMSHEETLISTS& lists, POEMDEV pDev);
