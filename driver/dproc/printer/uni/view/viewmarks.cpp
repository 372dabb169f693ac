// Page view: the marks of the paper preview.
#include "viewmarks.h"

#include <string.h>

#include <sheetmodel.h>

#include "../startup/uniglobals.h"
#include "viewlayout.h"
#include "viewpreview.h"
#include "viewwmark.h"

namespace {

// The page rectangle shrunk by 1 pixel on every side.
RECT Shrunk(const RECT& rc) {
    // A rectangle of 0, 0, 100, 140 becomes 1, 1, 99, 139. The binding, punch and flat staple
    // marks are placed against these edges, so they stay inside the page frame's outermost pixels.
    RECT r = {rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
    return r;
}

// The half width is truncated, so left 10 and right 15 give 12. CentreY rounds in the same way.
INT CentreX(const RECT& rc) {
    return rc.left + (rc.right - rc.left) / 2;
}
INT CentreY(const RECT& rc) {
    return rc.top + (rc.bottom - rc.top) / 2;
}

// A masked picture (mask = image + 1) centred in a rectangle and moved by (dx, dy).
void DrawCentred(HDC hdc, const RECT& rc, UINT nImage, INT dx, INT dy) {
    // The picture is loaded here for its size and to give up quietly when it is absent; the
    // drawing itself goes by the two ids.
    ViewPicture image(nImage);
    if (!image.Loaded())
        return;
    POINT pt = View_CentreIn(rc, image.Width(), image.Height());
    View_DrawMaskedPicture(hdc, nImage, nImage + 1, pt.x + dx, pt.y + dy);
}

// A picture drawn with SRCAND alone, centred in a rectangle and moved by (dx, dy).
void AndCentred(HDC hdc, const RECT& rc, UINT nImage, INT dx, INT dy) {
    ViewPicture image(nImage);
    if (!image.Loaded())
        return;
    POINT pt = View_CentreIn(rc, image.Width(), image.Height());
    image.Blt(hdc, pt.x + dx, pt.y + dy, SRCAND);
}

// A strip along the binding edge: at the right end of R' for nBinding 16, at its left for 14, 15 and 17.
void DrawAtBindingSide(HDC hdc, const RECT& rcShrunk, BYTE nBinding, UINT nImage) {
    ViewPicture image(nImage);
    if (!image.Loaded())
        return;
    INT x;
    // The side follows the raw nBinding the caller passes, and any value outside 14 to 17 draws
    // nothing. The strip starts at the top of the rectangle in each case.
    if (nBinding == 16)
        x = rcShrunk.right - image.Width();
    else if (nBinding == 14 || nBinding == 15 || nBinding == 17)
        x = rcShrunk.left;
    else
        return;
    View_DrawMaskedPicture(hdc, nImage, nImage + 1, x, rcShrunk.top);
}

INT BindingEdge(const OEMDEV* p) {
    return GetBindingEdge(GetCmnDcData(), p->nOrientation, p);
}

// Mode 1 and values above 4 count as grey and select the grey page-turn pictures.
BOOL IsColourMode(BYTE nColorMode) {
    return nColorMode == 0 || nColorMode == 2 || nColorMode == 3 || nColorMode == 4;
}

} // namespace

// ---- Overlay ----------------------------------------------------------------------------------------------

void View_DrawOverlayMark(HDC hdc, const RECT* prcPage, const OEMDEV* p, BOOL bLandscape) {
    const CMNDCDATA* pCmnDc = GetCmnDcData();
    if (!prcPage || !p)
        return;
    // Without the common data the type falls back to 1, so the plain bOverlay flag decides. Type 2
    // ignores that flag and reads the switch option instead, and other types show no mark.
    const INT nType = pCmnDc ? pCmnDc->Feature.nOverlay_DlgType : 1;
    BOOL bOn;
    if (nType == 0 || nType == 1)
        bOn = p->bOverlay != 0;
    else if (nType == 2)
        bOn = p->nOverlay_Switch_op == 2 || p->nOverlay_Switch_op == 3;
    else
        bOn = FALSE;
    if (!bOn)
        return;
    if (!View_IsBooklet(p)) {
        AndCentred(hdc, *prcPage, bLandscape ? 331 : 332, 0, 0);
        return;
    }
    const INT W = prcPage->right - prcPage->left;
    const INT H = prcPage->bottom - prcPage->top;
    const BOOL bPrinter = View_HasBookletPrint();
    if (!bLandscape) {
        // The centre of a half page lies H / 4 from the page centre, and the 4 pulls the mark back
        // towards the fold. With H = 120 the mark moves 26 pixels down, or 26 up for booklet order
        // 4, which counts only when View_HasBookletPrint holds.
        const BOOL bUp = bPrinter && p->nBookletOrder == 4;
        DrawCentred(hdc, *prcPage, 11018, 0, bUp ? 4 - H / 4 : H / 4 - 4);
    } else {
        // The same shift along the width: the left half is taken for booklet order 2 with booklet
        // print, or for nBinding 16 without it.
        const BOOL bLeft = (bPrinter && p->nBookletOrder == 2) || (!bPrinter && p->nBinding == 16);
        DrawCentred(hdc, *prcPage, 11020, bLeft ? 4 - W / 4 : W / 4 - 4, 0);
    }
}

// ---- Watermark --------------------------------------------------------------------------------------------

void View_DrawWatermarkMark(HDC hdc, const RECT* prcLayout, BOOL bCoreSheet, const OEMDEV* p,
                            BOOL bLandscape) {
    if (!prcLayout || !p)
        return;
    const BOOL bBooklet = View_IsBooklet(p);
    // With booklet print, only the core sheet of a booklet carries the watermark.
    if (!bCoreSheet && View_HasBookletPrint() && bBooklet)
        return;
    const RECT& rc = *prcLayout;
    const INT W = rc.right - rc.left;
    const INT H = rc.bottom - rc.top;
    RECT aRects[2] = {rc, rc};
    BOOL abTurned[2] = {FALSE, FALSE};
    INT nRects = 1;
    BOOL bSideBySide = FALSE;
    // A combination splits the sheet into two halves: side by side for modes 0 to 3 in landscape,
    // stacked for modes 0, 1, 4 and 5 in portrait. Other pairs, such as mode 4 in landscape, keep
    // one rectangle. Modes 2 and 4 turn the first half, 3 and 5 the second.
    if (p->bLayout) {
        const BYTE m = p->nLayoutMode;
        if (bLandscape && m < 4) {
            nRects = 2;
            bSideBySide = TRUE;
        } else if (!bLandscape && (m == 0 || m == 1 || m == 4 || m == 5)) {
            nRects = 2;
        }
        if (nRects == 2) {
            abTurned[0] = m == 2 || m == 4;
            abTurned[1] = m == 3 || m == 5;
        }
    }
    // This must follow the combination step because a booklet overrides it: there are two halves
    // whatever the mode, and neither is turned.
    if (bBooklet) {
        nRects = 2;
        bSideBySide = bLandscape;
        abTurned[0] = abTurned[1] = FALSE;
    }
    if (nRects == 2) {
        if (bSideBySide) {
            aRects[0] = {rc.left, rc.top, rc.left + W / 2, rc.top + H};
            // Both halves get the same truncated size, so an odd W of 101 gives two halves of 50
            // and leaves the last pixel column out.
            aRects[1] = {rc.left + W / 2, rc.top, rc.left + W / 2 + W / 2, rc.top + H};
        } else {
            aRects[0] = {rc.left, rc.top, rc.left + W, rc.top + H / 2};
            aRects[1] = {rc.left, rc.top + H / 2, rc.left + W, rc.top + H / 2 + H / 2};
        }
    }
    if (!p->bWmk)
        return;
    // Halving a sheet swaps its orientation, so the grid is chosen for the shape of the half. With
    // kind 1 a landscape sheet in two halves gets 1 column and 2 rows in each half, while an
    // undivided one gets 2 columns and 1 row.
    const BOOL L = nRects == 2 ? !bLandscape : bLandscape;
    INT nCols = 1, nRows = 1, nPoints = 10;
    switch (GetNupKind(p)) {
    case 1:
        nCols = L ? 2 : 1;
        nRows = L ? 1 : 2;
        nPoints = 6;
        break;
    case 2:
        nCols = nRows = 2;
        nPoints = 4;
        break;
    case 3:
        nCols = L ? 3 : 2;
        nRows = L ? 2 : 3;
        nPoints = 4;
        break;
    case 4:
        nCols = nRows = 3;
        nPoints = 3;
        break;
    case 5:
        nCols = nRows = 4;
        nPoints = 2;
        break;
    default:
        break;
    }
    if (nRects == 2) {
        // Half sheets need smaller type than the sizes chosen above: kind 2 drops from 4 to 3
        // points. Kinds outside 1 to 5 use 6 instead of 10, and the range test also keeps the
        // index inside the table.
        static const INT kHalfPoints[6] = {6, 4, 3, 2, 1, 1};
        const INT k = GetNupKind(p);
        nPoints = k >= 1 && k <= 5 ? kHalfPoints[k] : 6;
    }

    WMINFO wm;
    // A byte copy works whatever the alignment of WmkInfo inside the record, and the code below
    // then reads a local structure.
    memcpy(&wm, reinterpret_cast<const BYTE*>(p) + offsetof(OEMDEV, WmkInfo), sizeof(wm));
    // The angle in degrees becomes tenths within 0 to 3600: -45 gives -450 and then 3150. One turn
    // is added or taken off first, and the remainder step below catches larger values, such as 800
    // degrees: 8000, then 4400, then 800.
    INT nTenths = wm.nAngle * 10;
    if (nTenths < 0)
        nTenths += 3600;
    if (nTenths > 3600)
        nTenths -= 3600;
    if (nTenths < 0 || nTenths > 3600) // angles beyond a whole turn: into one turn
        nTenths = (nTenths % 3600 + 3600) % 3600;

    LOGFONTW lf;
    memset(&lf, 0, sizeof(lf));
    // A negative height asks GDI for the character height without internal leading. At 96 dots per
    // inch, 10 points give -13.
    lf.lfHeight = -MulDiv(nPoints, GetDeviceCaps(hdc, LOGPIXELSY), 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    // Both angles must be equal, since GDI's compatible graphics mode does not support a character
    // orientation that differs from the escapement.
    lf.lfEscapement = lf.lfOrientation = nTenths;
    lstrcpynW(lf.lfFaceName, TEXT("Times New Roman"), LF_FACESIZE);
    // Failure here leaves the device context untouched, as nothing has been selected or changed
    // yet.
    HFONT hFont = CreateFontIndirectW(&lf);
    if (!hFont)
        return;

    INT r = GetRValue(wm.crColor), g = GetGValue(wm.crColor), b = GetBValue(wm.crColor);
    // A background watermark is lightened: each channel is halved and raised by 125, so 0 becomes
    // 125 and 255 becomes 252.
    if (wm.bBkGrnd) {
        r = r * 5 / 10 + 125;
        g = g * 5 / 10 + 125;
        b = b * 5 / 10 + 125;
    }
    // The weights add up to 100, so the result stays within 0 to 255. The step follows the
    // lightening, so pure red as a background watermark turns from 252, 125, 125 into grey 163.
    if (p->nColorMode == 1)
        r = g = b = (r * 30 + g * 59 + b * 11) / 100;
    const COLORREF crOld = SetTextColor(hdc, RGB(r, g, b));
    const INT nOldMode = SetBkMode(hdc, TRANSPARENT);
    HGDIOBJ hOldFont = SelectObject(hdc, hFont);
    // Sine and cosine are used as integers in thousandths; the divisor 1000 in the position
    // formulas must match that scale.
    const INT s = View_SinTenthDeg(static_cast<WORD>(nTenths));
    const INT c = View_CosTenthDeg(static_cast<WORD>(nTenths));
    static const WCHAR kText[] = TEXT("********");
    // This is the length of kText without its terminator and must change together with the text.
    const INT cch = 8;

    for (INT i = 0; i < nRects; i++) {
        const RECT& half = aRects[i];
        const INT hw = half.right - half.left, hh = half.bottom - half.top;
        for (INT row = 0; row < nRows; row++) {
            for (INT col = 0; col < nCols; col++) {
                // A cell's right and bottom edges use the same formula as the start of the next
                // cell, so rounding leaves no gap or overlap. A width of 100 in 3 columns gives
                // the edges 0, 33, 67 and 100.
                RECT cell = {half.left + MulDiv(hw, col, nCols), half.top + MulDiv(hh, row, nRows),
                             half.left + MulDiv(hw, col + 1, nCols), half.top + MulDiv(hh, row + 1, nRows)};
                SIZE ext = {0, 0};
                // GDI measures the text as if it were horizontal, so the rotation has to be worked
                // in by hand below.
                GetTextExtentPoint32W(hdc, kText, cch, &ext);
                const INT hx = ext.cx / 2, hy = ext.cy / 2;
                // This turns the text's upper left corner, at (-hx, -hy) from the cell centre,
                // counterclockwise with y growing downwards, so that the middle of the text stays
                // on the cell centre. At 900 tenths with hx = 20 and hy = 5 the start lies 5 left
                // of and 20 below the centre, and the text runs upwards.
                INT x = CentreX(cell) + MulDiv(-hx * c - hy * s, 1, 1000);
                INT y = CentreY(cell) + MulDiv(hx * s - hy * c, 1, 1000);
                // The shift is a third of the cell, and ty is negative so that a positive py moves
                // the text up. In a cell of 90 by 60 the position (50, 50) moves it 30 right and
                // 20 up; in a turned half both signs flip, giving 30 left and 20 down.
                INT tx = (cell.right - cell.left) / 3;
                INT ty = -((cell.bottom - cell.top) / 3);
                if (abTurned[i]) {
                    tx = -tx;
                    ty = -ty;
                }
                const LONG px = wm.ptWmkPos.x, py = wm.ptWmkPos.y;
                // Values from -33 to 33 keep the text centred on that axis, and so do values
                // beyond 100 either way.
                if (px >= -100 && px <= -34)
                    x -= tx;
                else if (px >= 34 && px <= 100)
                    x += tx;
                if (py >= -100 && py <= -34)
                    y -= ty;
                else if (py >= 34 && py <= 100)
                    y += ty;
                // Clipping to the cell keeps long or rotated text from running into its
                // neighbours.
                ExtTextOutW(hdc, x, y, ETO_CLIPPED, &cell, kText, cch, NULL);
            }
        }
    }
    // The font must be out of the device context before it is deleted, and the caller gets its
    // text colour and background mode back.
    SelectObject(hdc, hOldFont);
    SetBkMode(hdc, nOldMode);
    SetTextColor(hdc, crOld);
    DeleteObject(hFont);
}

// ---- Binding edge -----------------------------------------------------------------------------------------

void View_DrawBindingMark(HDC hdc, const RECT* prcPage, const OEMDEV* p, BOOL bLandscape) {
    if (!prcPage || !p || p->bMusenToji)
        return;
    const RECT rcS = Shrunk(*prcPage);
    const BOOL bMargin = p->bBinding != 0;
    if (View_IsBooklet(p)) {
        const BOOL bPrinter = View_HasBookletPrint();
        if (!bLandscape) {
            // In a booklet the mark sits near the fold at the page centre, moved 4 pixels to one
            // side of it by the booklet order or, in landscape without booklet print, by nBinding.
            // These pictures are combined with SRCAND and need no mask.
            const BOOL bDown = bPrinter && p->nBookletOrder == 4;
            AndCentred(hdc, rcS, bMargin ? 11022 : 11062, -2, bDown ? 4 : -4);
        } else {
            const BOOL bRight = (bPrinter && p->nBookletOrder == 2) || (!bPrinter && p->nBinding == 16);
            AndCentred(hdc, rcS, bMargin ? 11023 : 11063, bRight ? 4 : -4, -2);
        }
        return;
    }
    if (View_Has4Bind()) {
        // By nBinding 0 to 7: the band without margin, and where it lies (0 left/top, 1 right, 2 bottom).
        static const struct {
            UINT nImage;
            INT nWhere;
        } kBands[8] = {{437, 0}, {437, 1}, {433, 0}, {433, 2}, {445, 0}, {445, 1}, {441, 0}, {441, 2}};
        // nBinding indexes the table directly, and as an unsigned byte it needs only the upper
        // check.
        if (p->nBinding > 7)
            return;
        // Each picture is followed by its mask, so the version with a margin lies 2 ids further:
        // 437 and 438 without margin, 439 and 440 with it.
        const UINT nImage = kBands[p->nBinding].nImage + (bMargin ? 2u : 0u);
        ViewPicture image(nImage);
        if (!image.Loaded())
            return;
        // The band starts at the top left corner, and only right and bottom bands move along one
        // axis.
        INT x = rcS.left, y = rcS.top;
        if (kBands[p->nBinding].nWhere == 1)
            x = rcS.right - image.Width();
        else if (kBands[p->nBinding].nWhere == 2)
            y = rcS.bottom - image.Height();
        View_DrawMaskedPicture(hdc, nImage, nImage + 1, x, y);
        return;
    }
    const INT E = BindingEdge(p);
    UINT nImage;
    if (E >= 14 && E <= 16)
        nImage = bLandscape ? 445 : 437;
    else if (E == 17)
        nImage = bLandscape ? 433 : 441;
    else
        return;
    // The resolved edge E chooses the picture, while p->nBinding chooses the side.
    DrawAtBindingSide(hdc, rcS, p->nBinding, nImage + (bMargin ? 2u : 0u));
}

// ---- Punch holes ------------------------------------------------------------------------------------------

void View_DrawPunchMarks(HDC hdc, const RECT* prcPage, const OEMDEV* p, BOOL bLandscape) {
    if (!prcPage || !p || View_IsBooklet(p) || p->bMusenToji || !p->bPunch || View_Has4Bind())
        return;
    const INT E = BindingEdge(p);
    const BYTE P = p->nPunchNum;
    // Two, three and four holes.
    INT nHoles = 0;
    // The array is filled only for edges 14 to 17. For other edges nHoles stays 0 and the function
    // returns before reading it.
    UINT anStrips[3];
    if (E >= 14 && E <= 16) {
        // Each hole count has one general code and others tied to the edge. P = 7 with E = 14
        // means three holes, so a portrait page takes strip 10014; with E = 17 the same code
        // matches nothing and no holes are drawn.
        nHoles = (P == 1 || P == 4 || P == 5)     ? 2
                 : (P == 2 || P == 7 || P == 8)   ? 3
                 : (P == 3 || P == 10 || P == 11) ? 4
                                                  : 0;
        const UINT a[3] = {10010, 10014, 10018}, b[3] = {10022, 10026, 10030};
        memcpy(anStrips, bLandscape ? b : a, sizeof(anStrips));
    } else if (E == 17) {
        nHoles = (P == 1 || P == 6) ? 2 : (P == 2 || P == 9) ? 3 : (P == 3 || P == 12) ? 4 : 0;
        const UINT a[3] = {10020, 10024, 10028}, b[3] = {10008, 10012, 10016};
        memcpy(anStrips, bLandscape ? b : a, sizeof(anStrips));
    }
    if (nHoles == 0)
        return;
    DrawAtBindingSide(hdc, Shrunk(*prcPage), p->nBinding, anStrips[nHoles - 2]);
}

// ---- Staples ----------------------------------------------------------------------------------------------

void View_DrawStapleMarks(HDC hdc, const RECT* prcPage, const OEMDEV* p, BOOL bLandscape) {
    if (!prcPage || !p || p->bMusenToji || (!p->bStaple && !p->bCenterStapleFold))
        return;
    if (View_IsBooklet(p)) {
        // Without booklet print the landscape side comes from the resolved binding edge, with it
        // from the booklet order. The small shifts set the staples a few pixels off the page
        // centre, where the fold lies.
        if (!View_HasBookletPrint()) {
            if (!bLandscape) {
                DrawCentred(hdc, *prcPage, 10002, 0, -4);
                return;
            }
            const INT E = BindingEdge(p);
            if (E == 16)
                DrawCentred(hdc, *prcPage, 10006, 5, 0);
            else if (E == 14 || E == 15 || E == 17)
                DrawCentred(hdc, *prcPage, 10004, -4, 0);
        } else if (!bLandscape) {
            if (p->nBookletOrder == 4)
                DrawCentred(hdc, *prcPage, 11064, 0, 5);
            else
                DrawCentred(hdc, *prcPage, 10002, 0, -4);
        } else if (p->nBookletOrder == 2) {
            DrawCentred(hdc, *prcPage, 10006, 5, 0);
        } else {
            DrawCentred(hdc, *prcPage, 10004, -4, 0);
        }
        return;
    }
    const RECT rcS = Shrunk(*prcPage);
    // Reached without bStaple only when bCenterStapleFold is set. The staples then go halfway down
    // the left edge in portrait, or to the middle of the top edge in landscape.
    if (!p->bStaple || p->nStapleMode == 8) {
        const UINT nImage = bLandscape ? 10004 : 10002;
        ViewPicture image(nImage);
        if (!image.Loaded())
            return;
        if (!bLandscape)
            View_DrawMaskedPicture(hdc, nImage, nImage + 1, rcS.left, CentreY(rcS) - image.Height() / 2);
        else
            View_DrawMaskedPicture(hdc, nImage, nImage + 1, CentreX(rcS) - image.Width() / 2, rcS.top);
        return;
    }
    const INT E = BindingEdge(p);
    const BYTE S = p->nStapleMode;
    UINT nImage = 0;
    // The edge and the staple mode together choose the picture, and a pair without an entry leaves
    // 0, so nothing is drawn. For example, E = 16 with S = 1 in portrait gives 9994, placed at the
    // right below.
    if (E == 0 || E == 4 || E == 14 || E == 15) {
        if (S == 1 || S == 3)
            nImage = bLandscape ? 9988 : 9990;
        else if (S == 2 || S == 5)
            nImage = bLandscape ? 10004 : 9998;
    } else if (E == 1 || E == 5 || E == 16) {
        if (S == 1 || S == 4)
            nImage = bLandscape ? 9992 : 9994;
        else if (S == 2 || S == 6)
            nImage = bLandscape ? 10006 : 10000;
    } else if (E == 2) {
        // Edge 2 has pictures only in landscape, and edge 6 only in portrait.
        if (bLandscape)
            nImage = S == 3 ? 9988 : S == 4 ? 9992 : S == 7 ? 9996 : 0;
    } else if (E == 6) {
        if (!bLandscape)
            nImage = S == 3 ? 9988 : S == 4 ? 9992 : S == 7 ? 10002 : 0;
    } else if (E == 17) {
        if (S == 1 || S == 3)
            nImage = bLandscape ? 9988 : 9990;
        else if (S == 2 || S == 7)
            nImage = bLandscape ? 9996 : 10002;
        else if (S == 4)
            nImage = bLandscape ? 9992 : 9994;
    }
    if (nImage == 0)
        return;
    ViewPicture image(nImage);
    if (!image.Loaded())
        return;
    // The marks start at the top of the shrunk page, so only the horizontal side is decided here.
    // With E = 6, mode 4 goes right while modes 3 and 7 stay left.
    const BOOL bRight = E == 1 || E == 2 || E == 5 || E == 16 || ((E == 0 || E == 6) && S == 4) ||
                        (E == 17 && S == 4 && !bLandscape);
    View_DrawMaskedPicture(hdc, nImage, nImage + 1, bRight ? rcS.right - image.Width() : rcS.left, rcS.top);
}

// ---- Page turn --------------------------------------------------------------------------------------------

void View_DrawPageTurnMark(HDC hdc, const RECT* prcPage, const OEMDEV* p, BOOL bLandscape) {
    if (!prcPage || !p || (p->nDuplex != 2 && p->nDuplex != 3 && p->nDuplex != 4))
        return;
    const CMNDCDATA* pCmnDc = GetCmnDcData();
    INT e = p->nBinding;
    // Value 14 names no edge of its own, so it is resolved from the output paper size and the
    // sheet orientation before the table index is chosen.
    if (e == 14)
        e = GetAutoBindingEdge(pCmnDc, ResolveOutPaperSize(pCmnDc, p->nPaperSize, p->nOutPaperSize),
                               GetSheetOrientation(pCmnDc, p->nOrientation, p), p);
    INT f;
    // With booklet print the booklet order replaces the binding edge. Orders 1 to 3 give the same
    // indexes as edges 15 to 17, and an order outside 1 to 4 draws nothing.
    if (View_IsBooklet(p) && View_HasBookletPrint()) {
        switch (p->nBookletOrder) {
        case 1:
            f = bLandscape ? 4 : 0;
            break;
        case 2:
            f = bLandscape ? 5 : 1;
            break;
        case 3:
            f = bLandscape ? 2 : 6;
            break;
        case 4:
            f = bLandscape ? 3 : 7;
            break;
        default:
            return;
        }
    } else if (e == 15) {
        f = bLandscape ? 4 : 0;
    } else if (e == 16) {
        f = bLandscape ? 5 : 1;
    } else if (e == 17) {
        f = bLandscape ? 2 : 6;
    } else {
        // Other edges serve as the table index themselves, so the range check below must come
        // before the lookup.
        f = e;
    }
    if (f < 0 || f > 7)
        return;
    // Colour image, grey image and where the corner lies: 0 right side, 1 left side, 2 bottom, 3 top.
    static const struct {
        UINT nColour, nGrey;
        INT nWhere;
    } kTurns[8] = {{425, 11008, 0}, {423, 11006, 1}, {421, 11004, 2}, {419, 11048, 3},
                   {417, 11002, 0}, {415, 11000, 1}, {429, 11010, 2}, {427, 11050, 3}};
    const UINT nImage = IsColourMode(p->nColorMode) ? kTurns[f].nColour : kTurns[f].nGrey;
    ViewPicture image(nImage);
    if (!image.Loaded())
        return;
    const RECT& P = *prcPage;
    const INT w = image.Width(), h = image.Height();
    // The corner overlaps the page frame a little. At the right or bottom it reaches 6 pixels past
    // the edge: with P.right = 100 and w = 20, x is 86 and the picture ends at 106. The left side
    // keeps the default 2 pixels outside, and the top one moves up to 4.
    INT x = P.left - 2, y = P.top - 2;
    switch (kTurns[f].nWhere) {
    case 0:
        x = P.right - w + 6;
        break;
    case 2:
        y = P.bottom - h + 6;
        break;
    case 3:
        y = P.top - 4;
        break;
    default:
        break;
    }
    View_DrawMaskedPicture(hdc, nImage, nImage + 1, x, y);
}
