// Page view: the paper preview driver, its overrides, the background, the sheet and the document picture.
#include "viewpreview.h"

#include <string.h>

#include <sheetmodel.h>

#include "../framework/uiunits.h"
#include "../startup/uniglobals.h"
#include "viewframe.h"
#include "viewlayout.h"
#include "viewmarks.h"

// ---- Overrides
// ----------------------------------------------------------------------------------------------

namespace {

// Finds a printer entry by its number from 1: entry 3 starts (3 - 1) * 5 = 10 bytes into the
// override block. Null for a missing work area or a number out of range, which turns the set,
// clear and get functions below into no-ops.
BYTE* PrinterEntry(PSHEETWORK pWork, UINT nEntry) {
    if (!pWork || nEntry < 1 || nEntry > VIEWOVR_PRINTER_ENTRIES)
        return NULL;
    return reinterpret_cast<BYTE*>(pWork) + SHEETWORK_VIEWOVERRIDE +
           (nEntry - 1) * VIEWOVR_PRINTER_ENTRY_SIZE;
}

// The paper entries follow the ten printer entries, so entry 2 starts at 10 * 5 + 9 = 59 bytes
// into the block.
BYTE* PaperEntry(PSHEETWORK pWork, UINT nEntry) {
    if (!pWork || nEntry < 1 || nEntry > VIEWOVR_PAPER_ENTRIES)
        return NULL;
    return reinterpret_cast<BYTE*>(pWork) + SHEETWORK_VIEWOVERRIDE +
           VIEWOVR_PRINTER_ENTRIES * VIEWOVR_PRINTER_ENTRY_SIZE + (nEntry - 1) * VIEWOVR_PAPER_ENTRY_SIZE;
}

// The OEMDEV offset and width of each paper-view entry.
struct PaperField {
    // A byte offset from the start of OEMDEV. It must match that record's layout, since
    // View_ApplyPaperOverrides writes there without any type check.
    UINT cbOffset;
    UINT cbWidth;
};
// Indexed by entry number minus 1, so the rows must stay in the order of VIEWPAPEROVR.
// VIEWOVR_INUSERMM, entry 14, is the row {89, 4}.
const PaperField kPaperFields[VIEWOVR_PAPER_ENTRIES] = {
    {72, 1},   {74, 2},   {104, 2},  {1403, 1}, {1404, 1}, {2504, 1}, {2505, 1}, {2436, 1}, {2453, 1},
    {2492, 1}, {2493, 1}, {2494, 1}, {2495, 1}, {89, 4},   {96, 8},   {111, 4},  {116, 8},  {1405, 1},
};

} // namespace

void View_SetPaperOverride(PSHEETWORK pWork, UINT nEntry, ULONGLONG qValue) {
    if (BYTE* p = PaperEntry(pWork, nEntry)) {
        p[0] = 1;
        // The value begins one byte after the flag and is therefore unaligned; memcpy avoids an
        // unaligned access.
        memcpy(p + 1, &qValue, sizeof(qValue));
    }
}

void View_ClearPaperOverride(PSHEETWORK pWork, UINT nEntry) {
    if (BYTE* p = PaperEntry(pWork, nEntry))
        memset(p, 0, VIEWOVR_PAPER_ENTRY_SIZE);
}

void View_SetPrinterOverride(PSHEETWORK pWork, UINT nEntry, DWORD dwValue) {
    if (BYTE* p = PrinterEntry(pWork, nEntry)) {
        p[0] = 1;
        memcpy(p + 1, &dwValue, sizeof(dwValue));
    }
}

void View_ClearPrinterOverride(PSHEETWORK pWork, UINT nEntry) {
    if (BYTE* p = PrinterEntry(pWork, nEntry))
        memset(p, 0, VIEWOVR_PRINTER_ENTRY_SIZE);
}

BOOL View_GetPaperOverride(const SHEETWORK* pWork, UINT nEntry, ULONGLONG* pqValue) {
    // The cast only lets the getter share PaperEntry with the setters; nothing is written through
    // the pointer.
    const BYTE* p = PaperEntry(const_cast<PSHEETWORK>(pWork), nEntry);
    if (!p || p[0] == 0)
        return FALSE;
    // The out pointer may be null when just the flag matters. It is left untouched when the entry
    // is not set.
    if (pqValue)
        memcpy(pqValue, p + 1, sizeof(*pqValue));
    return TRUE;
}

BOOL View_GetPrinterOverride(const SHEETWORK* pWork, UINT nEntry, DWORD* pdwValue) {
    const BYTE* p = PrinterEntry(const_cast<PSHEETWORK>(pWork), nEntry);
    if (!p || p[0] == 0)
        return FALSE;
    if (pdwValue)
        memcpy(pdwValue, p + 1, sizeof(*pdwValue));
    return TRUE;
}

// Overwrites the settings in place and keeps no copy, so the caller has to save and restore them,
// as View_DrawPaperPreview does. A pending paper size of 9 writes the bytes 09 00 at offset 74.
void View_ApplyPaperOverrides(const SHEETWORK* pWork, POEMDEV pOemDev) {
    if (!pWork || !pOemDev)
        return;
    for (UINT n = 1; n <= VIEWOVR_PAPER_ENTRIES; n++) {
        ULONGLONG q = 0;
        if (View_GetPaperOverride(pWork, n, &q)) {
            const PaperField& f = kPaperFields[n - 1];
            // The low bytes of the little-endian value, at the field's width.
            memcpy(reinterpret_cast<BYTE*>(pOemDev) + f.cbOffset, &q, f.cbWidth);
        }
    }
}

// ---- Pictures -------------------------------------------------------------------------------------------

ViewPicture::ViewPicture(UINT nId) {
    // Any failure leaves the handle null and the size 0 x 0. Callers test Loaded() instead of
    // handling an error.
    HINSTANCE hRes = GetImgResInst();
    if (!hRes)
        return;
    hBitmap_ = LoadBitmapW(hRes, MAKEINTRESOURCEW(nId));
    if (!hBitmap_)
        return;
    // The size comes packed in one value: width in the low 32 bits, height in the high 32 bits.
    ULONGLONG q = UiGetBitmapSize(hBitmap_);
    cx_ = static_cast<INT>(static_cast<DWORD>(q));
    cy_ = static_cast<INT>(static_cast<DWORD>(q >> 32));
}

ViewPicture::~ViewPicture() {
    if (hBitmap_)
        DeleteObject(hBitmap_);
}

BOOL ViewPicture::Blt(HDC hdc, INT x, INT y, DWORD dwRop) const {
    return BltPart(hdc, x, y, cx_, cy_, dwRop);
}

BOOL ViewPicture::BltPart(HDC hdc, INT x, INT y, INT cx, INT cy, DWORD dwRop) const {
    if (!hBitmap_)
        return FALSE;
    // Each call makes its own memory DC and takes the bitmap out of it again, so the bitmap is
    // free to be deleted by the destructor. The result of BitBlt itself is not checked.
    HDC hMem = CreateCompatibleDC(hdc);
    if (!hMem)
        return FALSE;
    HGDIOBJ hOld = SelectObject(hMem, hBitmap_);
    BitBlt(hdc, x, y, cx, cy, hMem, 0, 0, dwRop);
    SelectObject(hMem, hOld);
    DeleteDC(hMem);
    return TRUE;
}

BOOL View_DrawMaskedPicture(HDC hdc, UINT nImage, UINT nMask, INT x, INT y) {
    ViewPicture mask(nMask);
    ViewPicture image(nImage);
    // Both pictures are checked before the first drawing step, because a mask drawn without its
    // image would leave a black shape.
    if (!mask.Loaded() || !image.Loaded())
        return FALSE;
    mask.Blt(hdc, x, y, SRCAND);
    image.Blt(hdc, x, y, SRCINVERT);
    return TRUE;
}

// The halves are rounded down separately. A picture larger than the rectangle overhangs on both
// sides: width 60 in 40 starts at 20 - 30 = -10.
POINT View_CentreIn(const RECT& rc, INT w, INT h) {
    POINT pt;
    pt.x = rc.left + (rc.right - rc.left) / 2 - w / 2;
    pt.y = rc.top + (rc.bottom - rc.top) / 2 - h / 2;
    return pt;
}

// ---- Derived values ---------------------------------------------------------------------------------------

BOOL View_HasBookletPrint(void) {
    const CMNDCDATA* p = GetCmnDcData();
    return p && p->Feature.fgBookletPrint != 0;
}

BOOL View_Has4Bind(void) {
    const CMNDCDATA* p = GetCmnDcData();
    // Exactly the value 1 counts; other nonzero values of the feature do not.
    return p && p->Feature.fgBindingEdge == 1;
}

BOOL View_IsBooklet(const OEMDEV* pOemDev) {
    return pOemDev && (pOemDev->nDuplex == 3 || pOemDev->nDuplex == 4);
}

BOOL View_IsPoster(const OEMDEV* pOemDev) {
    return pOemDev && pOemDev->bNup && pOemDev->nNup >= 7 && pOemDev->nNup <= 9;
}

// ---- Background -------------------------------------------------------------------------------------------

void View_DrawPreviewBackground(HDC hdc, const RECT* prcInner, const OEMDEV* pOemDev) {
    if (!prcInner || !pOemDev)
        return;
    const INT W = prcInner->right - prcInner->left;
    const INT H = prcInner->bottom - prcInner->top;
    {
        // The inner block frees the tile before the badge is loaded.
        ViewPicture tile(204);
        const INT w = tile.Width(), h = tile.Height();
        // The size test also guards the loops, which would never advance with a zero step.
        if (tile.Loaded() && w > 0 && h > 0) {
            for (INT y = 0; y < H; y += h) {
                // The last column and row are cut to the rest, so nothing is drawn outside the
                // rectangle. A 64 wide tile over a width of 150 is drawn 64, 64 and 22 wide.
                for (INT x = 0; x < W; x += w)
                    tile.BltPart(hdc, prcInner->left + x, prcInner->top + y, W - x < w ? W - x : w,
                                 H - y < h ? H - y : h, SRCCOPY);
            }
        }
    }
    if (pOemDev->nColorMode != 2)
        return;
    // An orientation other than 1 or 2 without combination gets no badge; ChooseSheet shows no
    // plain or booklet sheet for it either.
    if (pOemDev->nOrientation != 1 && pOemDev->nOrientation != 2 && !View_IsCombinationOn(pOemDev))
        return;
    static const UINT kBadges[] = {9956, 9964, 9960, 9962, 9966, 9958, 11150};
    // Keeps the index inside the table; a larger value shows no badge.
    if (pOemDev->nSelectTwoColors >= sizeof(kBadges) / sizeof(kBadges[0]))
        return;
    const UINT nBadge = kBadges[pOemDev->nSelectTwoColors];
    // The mask is the id after the badge. The height uses the same 27 pixels at the top that
    // View_DrawSheet leaves out of its centring, while x is fixed at 15.
    View_DrawMaskedPicture(hdc, nBadge, nBadge + 1, 15, prcInner->top + 27 + (H - 27 + 4) / 2);
}

// ---- Sheet ------------------------------------------------------------------------------------------------

namespace {

// Filled by ChooseSheet and read by View_DrawSheet. rcInset holds the widths to cut from the
// picture's four edges, not coordinates; what remains is the page part that the marks are drawn
// on.
struct SheetPicture {
    UINT nImage = 0;
    UINT nMask = 0;
    RECT rcInset{0, 0, 4, 4};
    BOOL bLying = FALSE;
};

// The sheet picture of the settings; FALSE when no picture is shown.
BOOL ChooseSheet(const OEMDEV* p, SheetPicture& s) {
    // Kinds 1 and 3 turn the sheet against the orientation setting.
    const INT nKind = GetNupKind(p);
    const BOOL bTurned = nKind == 1 || nKind == 3;
    const BYTE nOrient = p->nOrientation;
    // The booklet is tested before the poster, so it wins when both are set. Here orientation 1
    // lies and 2 stands, the reverse of the plain sheet below.
    if (View_IsBooklet(p)) {
        if (nOrient == 1)
            s.bLying = !bTurned;
        else if (nOrient == 2)
            s.bLying = bTurned;
        else
            return FALSE;
        s.nImage = s.bLying ? 215 : 213;
        s.nMask = s.nImage + 1;
        return TRUE;
    }
    if (View_IsPoster(p)) {
        // Lying 2x2, 3x3, 4x4, then upright; without and with the overlap margin lines.
        static const UINT kPlain[2][3][2] = {{{9977, 9976}, {9979, 9978}, {9981, 9980}},
                                             {{9983, 9982}, {9985, 9984}, {9987, 9986}}};
        static const UINT kMargin[2][3][2] = {{{530, 529}, {532, 531}, {534, 533}},
                                              {{536, 535}, {538, 537}, {540, 539}}};
        // Any orientation other than 1 counts as lying for a poster, so this branch always has a
        // picture.
        const UINT nUpright = nOrient == 1 ? 1 : 0;
        // nNup 7, 8 and 9 give 0, 1 and 2. An upright poster with nNup 8 and margin lines takes
        // picture 538 with mask 537; here the mask is the id before the picture, so the tables
        // hold both.
        const UINT nTiles = p->nNup - 7u;
        const UINT* pIds = p->nPosterMarginLine ? kMargin[nUpright][nTiles] : kPlain[nUpright][nTiles];
        s.nImage = pIds[0];
        s.nMask = pIds[1];
        s.bLying = !nUpright;
        return TRUE;
    }
    const BOOL bCombination = View_IsCombinationOn(p);
    if (!bCombination && nOrient != 1 && nOrient != 2)
        return FALSE;
    // Turning and combination each flip the sheet, so together they cancel out: orientation 2 with
    // both lies, as it does with neither.
    BOOL bLying = nOrient != 1;
    if (bTurned)
        bLying = !bLying;
    if (bCombination)
        bLying = !bLying;
    s.bLying = bLying;
    if (!p->bMusenToji) {
        s.nImage = bLying ? 215 : 213;
        s.nMask = s.nImage + 1;
        return TRUE;
    }
    // With bMusenToji the binding selects a picture whose extra 30 pixels at the right or bottom
    // are not part of the page. A binding that is not listed leaves the image id 0 and the result
    // FALSE, but bLying is already set.
    const BYTE b = p->nBinding;
    if (bLying) {
        if (b <= 7 || b == 11 || (b >= 14 && b <= 17)) {
            s.nImage = 9968;
            s.rcInset = {0, 0, 30, 0};
        }
    } else if (b == 1 || b == 3 || b == 5 || b == 7 || b == 16) {
        s.nImage = 9974;
        s.rcInset = {0, 0, 10, 30};
    } else if (b == 0 || b == 2 || b == 4 || b == 6 || b == 10 || b == 14 || b == 15 || b == 17) {
        s.nImage = 9972;
        s.rcInset = {0, 0, 0, 30};
    }
    s.nMask = s.nImage + 1;
    return s.nImage != 0;
}

} // namespace

void View_DrawSheet(HDC hdc, const RECT* prcInner, const OEMDEV* pOemDev, RECT* prcPage, BOOL* pbLandscape,
                    RECT* prcSheet) {
    // Empty rectangles are the result when there is no sheet, so the out values are defined in
    // every case.
    RECT rcPage = {0, 0, 0, 0}, rcSheet = {0, 0, 0, 0};
    SheetPicture s;
    if (prcInner && pOemDev && ChooseSheet(pOemDev, s)) {
        ViewPicture mask(s.nMask);
        ViewPicture image(s.nImage);
        if (mask.Loaded() && image.Loaded()) {
            const INT W = prcInner->right - prcInner->left;
            const INT H = prcInner->bottom - prcInner->top;
            const INT w = image.Width(), h = image.Height();
            const RECT& in = s.rcInset;
            // Centres the page part, not the whole picture. With W 300, a picture 200 wide and a
            // right inset of 30, x is (300 - 170) / 2 = 65, and the page has 65 pixels free on
            // either side.
            const INT x = prcInner->left + (W - (w + in.left - in.right)) / 2;
            const INT y = prcInner->top + 27 + ((H - 27) - (h + in.top - in.bottom)) / 2;
            mask.Blt(hdc, x, y, SRCAND);
            image.Blt(hdc, x, y, SRCINVERT);
            rcPage = {x + in.left, y + in.top, x + w - in.right, y + h - in.bottom};
            rcSheet = {x, y, x + w, y + h};
        }
    }
    if (prcPage)
        *prcPage = rcPage;
    // The flag comes from ChooseSheet and may be TRUE even when no picture was drawn.
    if (pbLandscape)
        *pbLandscape = s.bLying;
    if (prcSheet)
        *prcSheet = rcSheet;
}

// ---- Document picture -------------------------------------------------------------------------------------

namespace {

// Rows 0 and 1 of the twelve tables (colour kinds 0 to 5, then grey), by zoom column: fitting, enlarged,
// reduced. Rows 2 to 7 are 18 consecutive ids from the table's first.
const UINT kRow0[12][3] = {{219, 247, 231}, {221, 249, 237}, {223, 251, 239}, {225, 253, 241},
                           {227, 255, 243}, {229, 258, 245}, {259, 283, 271}, {261, 285, 273},
                           {263, 287, 275}, {265, 289, 277}, {267, 291, 279}, {269, 293, 281}};
const UINT kRow1[12][3] = {{217, 246, 230}, {220, 248, 236}, {222, 250, 238}, {224, 252, 240},
                           {226, 254, 242}, {228, 256, 244}, {260, 284, 272}, {262, 286, 274},
                           {264, 288, 276}, {266, 290, 278}, {268, 292, 280}, {270, 294, 282}};

// The same modes count as colour here as in the colour cell of the settings panel; the others
// choose a grey table.
BOOL IsColourMode(BYTE nColorMode) {
    return nColorMode == 0 || nColorMode == 2 || nColorMode == 3 || nColorMode == 4;
}

} // namespace

void View_DrawPageImage(HDC hdc, const RECT* prcPage, LPCPROPSHEETPAGEW pSheet, BOOL bLandscape,
                        BOOL bBackup) {
    const OEMDEV* p = bBackup ? UiGetSheetBackupDevmode(pSheet) : UiGetPrivDevmode(pSheet);
    if (!prcPage || !p)
        return;
    INT nKind = GetNupKind(p);
    // Only kinds 0 to 5 have tables; any other kind draws no document picture and keeps the index
    // valid.
    if (nKind < 0 || nKind > 5)
        return;
    const UINT nTable = (IsColourMode(p->nColorMode) ? 0u : 6u) + static_cast<UINT>(nKind);
    UINT nColumn = 0;
    // Automatic scaling always counts as fitting. Otherwise the scale is compared with the fitting
    // zoom: scale 100 against a fit of 71 gives column 1, enlarged.
    if (!p->bScaleAuto) {
        const INT nFit = UiCalcFitZoom(pSheet, p, NULL);
        nColumn = p->nScale < nFit ? 2 : p->nScale > nFit ? 1 : 0;
    }
    // -1 means no special row yet. Layout modes 2 and 3 have pictures for a lying sheet only, 4
    // and 5 for an upright one only; a mismatch stays at -1 and ends in the plain row 0 or 1.
    INT nRow = -1;
    if (p->bLayout) {
        switch (p->nLayoutMode) {
        case 0:
        case 1:
            nRow = bLandscape ? 2 : 3;
            break;
        case 2:
            nRow = bLandscape ? 4 : -1;
            break;
        case 3:
            nRow = bLandscape ? 5 : -1;
            break;
        case 4:
            nRow = bLandscape ? -1 : 6;
            break;
        case 5:
            nRow = bLandscape ? -1 : 7;
            break;
        default:
            break;
        }
    }
    // A booklet replaces whatever row the layout chose.
    if (View_IsBooklet(p))
        nRow = bLandscape ? 2 : 3;
    if (nRow < 0)
        nRow = bLandscape ? 0 : 1;
    // Rows 2 to 7 are computed: six rows of three columns make 18 ids per table. Colour kind 2,
    // row 4, column 1 gives 551 + 36 + 6 + 1 = 594.
    UINT nId;
    if (nRow == 0)
        nId = kRow0[nTable][nColumn];
    else if (nRow == 1)
        nId = kRow1[nTable][nColumn];
    else
        nId = (nTable < 6 ? 551u : 659u) + 18u * (nTable % 6) + 3u * static_cast<UINT>(nRow - 2) + nColumn;
    ViewPicture picture(nId);
    if (!picture.Loaded())
        return;
    POINT pt = View_CentreIn(*prcPage, picture.Width(), picture.Height());
    // On a poster SRCAND keeps the dark tile lines of the sheet visible through the light parts of
    // the picture; SRCCOPY would cover them.
    picture.Blt(hdc, pt.x, pt.y, View_IsPoster(p) ? SRCAND : SRCCOPY);
}

// ---- The driver -------------------------------------------------------------------------------------------

void View_DrawPaperPreview(HDC hdc, const RECT* prcView, LPCPROPSHEETPAGEW pSheet, BOOL bBackup) {
    POEMDEV p = bBackup == 1 ? UiGetSheetBackupDevmode(pSheet) : UiGetPrivDevmode(pSheet);
    if (!hdc || !prcView || !p)
        return;
    const BOOL bBackupPaint = bBackup == 1;
    PSHEETWORK pWork = UiGetSheetWork(pSheet);
    OEMDEV saved;
    // View_DrawPageImage fetches the settings again from pSheet, so the pending values go into the
    // live record and not into a copy. From here on every path must reach the restore at the end,
    // even when the DC or bitmap cannot be made.
    memcpy(&saved, p, sizeof(saved));
    if (pWork)
        View_ApplyPaperOverrides(pWork, p);

    HDC hMem = CreateCompatibleDC(hdc);
    if (hMem) {
        const INT cx =
            prcView->right > prcView->left ? prcView->right - prcView->left : prcView->left - prcView->right;
        const INT cy =
            prcView->bottom > prcView->top ? prcView->bottom - prcView->top : prcView->top - prcView->bottom;
        HBITMAP hBitmap = CreateCompatibleBitmap(hdc, cx, cy);
        HGDIOBJ hOld = hBitmap ? SelectObject(hMem, hBitmap) : NULL;
        if (hBitmap) {
            RECT rcInner = {prcView->left + 2, prcView->top + 2, prcView->right - 2, prcView->bottom - 2};
            View_DrawPreviewBackground(hMem, &rcInner, p);
            // Drops surplus pixel lines when a picture is shrunk in this DC instead of combining
            // them, which would change colours.
            SetStretchBltMode(hMem, COLORONCOLOR);
            RECT rcPage, rcSheet, rcLayout;
            BOOL bLandscape = FALSE;
            // Must come before the other marks: it fills the page and sheet rectangles and the
            // lying flag they take. Likewise View_DrawLayoutFrame fills rcLayout before the layout
            // numbers and the watermark use it. Later steps paint over earlier ones.
            View_DrawSheet(hMem, &rcInner, p, &rcPage, &bLandscape, &rcSheet);
            View_DrawPageImage(hMem, &rcPage, pSheet, bLandscape, bBackupPaint);
            View_DrawOverlayMark(hMem, &rcPage, p, bLandscape);
            View_DrawLayoutFrame(hMem, &rcPage, p, bLandscape, &rcLayout);
            View_DrawLayoutNumbers(hMem, &rcLayout, p, bLandscape);
            View_DrawWatermarkMark(hMem, &rcLayout, UiIsCoreSheet(pSheet), p, bLandscape);
            View_DrawBookletLeaf(hMem, p, &rcSheet, bLandscape);
            View_DrawBindingMark(hMem, &rcPage, p, bLandscape);
            View_DrawPunchMarks(hMem, &rcPage, p, bLandscape);
            View_DrawStapleMarks(hMem, &rcPage, p, bLandscape);
            View_DrawPageTurnMark(hMem, &rcPage, p, bLandscape);
            View_DrawBookletIcon(hMem, &rcSheet, p, bLandscape);
            LOGFONTW lf;
            memset(&lf, 0, sizeof(lf));
            GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
            // Nine points in device pixels, 12 at 96 dpi. The negative sign asks for the character
            // height without internal leading.
            lf.lfHeight = -MulDiv(9, GetDeviceCaps(hdc, LOGPIXELSY), 72);
            lf.lfWeight = FW_BOLD;
            View_DrawSizeCaption(hMem, &rcInner, pSheet, &lf, bBackupPaint);
            View_DrawFrame(hMem, prcView);
            // Copies from (0, 0) to (0, 0), so prcView has to start at the origin.
            BitBlt(hdc, 0, 0, cx, cy, hMem, 0, 0, SRCCOPY);
            SelectObject(hMem, hOld);
            DeleteObject(hBitmap);
        }
        DeleteDC(hMem);
    }
    // Undoes the overrides under the same condition that applied them. The whole record is put
    // back, so any other change made to it during the drawing is lost too.
    if (pWork)
        memcpy(p, &saved, sizeof(saved));
}
