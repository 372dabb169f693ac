// Page view: the page layouts of the paper preview (page frame, dividing lines, page numbers, the booklet
// leaf and the booklet icon).
#pragma once

#include <windows.h>

#include <drvrecords.h>

// One row of page-number glyphs: the count of glyphs used (2, 4 or 8), then (image id, mask id) pairs.
#pragma pack(push, 1)
typedef struct _PAGENUMROW {
    DWORD nCount;
    DWORD adwGlyph[8][2];
} PAGENUMROW;
#pragma pack(pop)
static_assert(sizeof(PAGENUMROW) == 68);

// The four rows (combination kind 0 to 3) of every two-page numbering; see pagenumrows.h.
typedef PAGENUMROW PAGENUMTABLE[4];

// Where a glyph goes in its cell.
#define VIEWGLYPH_BOTTOM 0u
#define VIEWGLYPH_TOP 1u
// Corner flags: the glyph lies in that outer corner of its cell, 1 pixel from its edges.
#define VIEWGLYPH_NOCORNER 0u
#define VIEWGLYPH_TOPLEFT 1u
#define VIEWGLYPH_TOPRIGHT 2u
#define VIEWGLYPH_BOTTOMLEFT 3u
#define VIEWGLYPH_BOTTOMRIGHT 4u

BOOL View_IsCombinationOn(const OEMDEV* pOemDev);
BOOL View_IsCombinationShown(const OEMDEV* pOemDev, BOOL bLandscape);
INT View_GetCombinationKind(const OEMDEV* pOemDev);

// The frame and dividing-line pictures; the layout rectangle is the frame picture centred on the page
// rectangle, or the page rectangle itself when the frame picture cannot be loaded.
void View_DrawLayoutFrame(HDC hdc, const RECT* prcPage, const OEMDEV* pOemDev, BOOL bLandscape,
                          RECT* prcLayout);
void View_DrawLayoutNumbers(HDC hdc, const RECT* prcLayout, const OEMDEV* pOemDev, BOOL bLandscape);
void View_DrawBookletLeaf(HDC hdc, const OEMDEV* pOemDev, const RECT* prcSheet, BOOL bLandscape);
void View_DrawBookletIcon(HDC hdc, const RECT* prcSheet, const OEMDEV* pOemDev, BOOL bLandscape);

// The numbering family: the plain variants always draw what their page order allows; the two-page variants
// answer 0 when their preconditions do not hold (nothing drawn).
INT View_PlainNup1(HDC hdc, const RECT* prcLayout, const OEMDEV* pOemDev, BOOL bLandscape);
INT View_PlainNup2(HDC hdc, const RECT* prcLayout, const OEMDEV* pOemDev, BOOL bLandscape);
INT View_PlainNup4(HDC hdc, const RECT* prcLayout, const OEMDEV* pOemDev, BOOL bLandscape);
INT View_PlainNup6(HDC hdc, const RECT* prcLayout, const OEMDEV* pOemDev, BOOL bLandscape);
INT View_PlainNup9(HDC hdc, const RECT* prcLayout, const OEMDEV* pOemDev, BOOL bLandscape);
INT View_PlainNup16(HDC hdc, const RECT* prcLayout, const OEMDEV* pOemDev, BOOL bLandscape);
INT View_CombNup1(HDC hdc, const RECT* prcLayout, const OEMDEV* pOemDev, BOOL bLandscape);
INT View_CombNup2(HDC hdc, const RECT* prcLayout, const OEMDEV* pOemDev, BOOL bLandscape);
INT View_CombNup4(HDC hdc, const RECT* prcLayout, const OEMDEV* pOemDev, BOOL bLandscape);
INT View_CombNup6(HDC hdc, const RECT* prcLayout, const OEMDEV* pOemDev, BOOL bLandscape);
INT View_CombNup9(HDC hdc, const RECT* prcLayout, const OEMDEV* pOemDev, BOOL bLandscape);
INT View_CombNup16(HDC hdc, const RECT* prcLayout, const OEMDEV* pOemDev, BOOL bLandscape);
INT View_BookletNup1(HDC hdc, const RECT* prcLayout, const OEMDEV* pOemDev, BOOL bLandscape);
INT View_BookletNup2(HDC hdc, const RECT* prcLayout, const OEMDEV* pOemDev, BOOL bLandscape);
INT View_BookletNup4(HDC hdc, const RECT* prcLayout, const OEMDEV* pOemDev, BOOL bLandscape);
INT View_BookletNup6(HDC hdc, const RECT* prcLayout, const OEMDEV* pOemDev, BOOL bLandscape);
INT View_BookletNup9(HDC hdc, const RECT* prcLayout, const OEMDEV* pOemDev, BOOL bLandscape);
INT View_BookletNup16(HDC hdc, const RECT* prcLayout, const OEMDEV* pOemDev, BOOL bLandscape);

// Upright glyphs of the numbers at the bottom centre of each cell; returns nCount.
INT View_DrawPageNumbers(HDC hdc, INT nCount, const RECT* pCells, const INT* pnNumbers);
// The row's first nCount glyphs into the cells, each at the top or bottom (top flags) or in a corner (corner
// flags, may be null); returns 1.
INT View_DrawNumberGlyphs(HDC hdc, INT nCount, const RECT* pCells, const PAGENUMROW* pRow, const UINT* pTop,
                          const UINT* pCorner);
