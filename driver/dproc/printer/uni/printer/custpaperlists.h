// The sheet's paper lists (model papers in paper-table order, then custom papers, then server forms), kept
// in the sheet work area while the sheet lives.
#pragma once

#include <windows.h>

#include <stddef.h>

#include "../framework/uisheet.h"

#pragma pack(push, 1)
typedef struct _PAPERLISTITEM {
    DWORD cbSize;           // 188
    CHAR szKey[32];         // 4
    DWORD nPaperId;         // 36
    DWORD dwDisabled;       // 40: set by the constraint engine
    WORD wIconId;           // 44
    WORD wReserved46;       // 46
    WCHAR szName[48];       // 48
    DWORD nPaperId2;        // 144: the paper id again
    LONG nWidth;            // 148: 0.1 mm
    LONG nLength;           // 152: 0.1 mm
    LONG nPreciseWidth;     // 156: 0.001 mm, 0 when none
    LONG nPreciseLength;    // 160: 0.001 mm, 0 when none
    BYTE abReserved164[16]; // 164
    BYTE byUnit;            // 180: non-zero inch
    BYTE abReserved181[7];  // 181
} PAPERLISTITEM, *PPAPERLISTITEM;
#pragma pack(pop)
static_assert(sizeof(PAPERLISTITEM) == 188 && offsetof(PAPERLISTITEM, nPaperId) == 36 &&
              offsetof(PAPERLISTITEM, szName) == 48 && offsetof(PAPERLISTITEM, nPaperId2) == 144 &&
              offsetof(PAPERLISTITEM, nWidth) == 148 && offsetof(PAPERLISTITEM, nPreciseLength) == 160 &&
              offsetof(PAPERLISTITEM, byUnit) == 180);

// The lists and their lengths; none and 0 before they are built (or for a context without a work area).
PPAPERLISTITEM CustPaper_GetPaperSizeList(LPCPROPSHEETPAGEW pSheet);
INT CustPaper_GetPaperSizeCount(LPCPROPSHEETPAGEW pSheet);
PPAPERLISTITEM CustPaper_GetOutPaperSizeList(LPCPROPSHEETPAGEW pSheet);
INT CustPaper_GetOutPaperSizeCount(LPCPROPSHEETPAGEW pSheet);
// Stores the lists the sheet's custom-paper hook built (none and 0 detach them); the work area's
// attached flag follows.
void CustPaper_SetSheetLists(LPCPROPSHEETPAGEW pSheet, PPAPERLISTITEM pPaper, INT nPaper, PPAPERLISTITEM pOut,
                             INT nOut);
