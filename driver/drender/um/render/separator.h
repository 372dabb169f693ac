// Separator pages of a composed job: a banner sheet with the job's information at the start of the job, at
// the start of each copy or at the end of each copy, on a sheet of its own.
#pragma once

#include <windows.h>

#include "render/rdpdev.h"

// The writer of the separator page's text inside the area (x0, y0, W, H) of the open page (bTrailer: the
// trailer page's text); 1 when all of it was drawn. The text library provides it and the module sets it at
// process attach; without one a separator page is its frame only.
typedef LONG (*RDSEPARATORTEXTFN)(RDPDEV* pdev, LONG x0, LONG y0, LONG W, LONG H, BOOL bTrailer);
VOID RdSetSeparatorTextWriter(RDSEPARATORTEXTFN pfn);

// Prints one separator page (bAtEnd: the trailer page after a copy, else a header page) from the separator
// tray, with the blank back or the counted side that keeps the next page on a sheet of its own (the end
// separator of the last copy gets none). bodyEnd is not used. Returns 1.
LONG RdPrintSeparatorPage(RDPDEV* pdev, WORD wCopies, LONG bodyEnd, BOOL bAtEnd, BOOL bLastCopy);

// The separator's drawing area on the output sheet, in dots, for the page turned portrait: its origin at the
// printable offsets and its size the sheet less twice the larger margin on each axis.
VOID RdGetSeparatorArea(RDPDEV* pdev, LONG* px, LONG* py, LONG* pcx, LONG* pcy);
