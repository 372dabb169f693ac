// The settings icon panel under the page view: up to fifteen icons in a 5 x 3 grid, one per feature of the
// model, each showing the state of its feature in the working settings and carrying a tooltip that spells
// it out.
#include "viewframe.h"

#include "../constraints/cstneighbours.h"
#include "../framework/uihints.h"
#include "../framework/uisheet.h"
#include "../stamps/hfdevlist.h"
#include "../startup/uniglobals.h"

namespace {

// Appends cells to the caller's array and counts them; View_PaintSettingsPanel later paints them
// in that order. Add does not check the array's size, so the array must hold every cell that one
// pass can add. The calls below use each grid position at most once per pass, which keeps the
// count within the fifteen places.
class Cells {
public:
    explicit Cells(VIEWPANELCELL* p) : p_(p) {}
    // A cell with one picture whose mask has the next id (or the mask given).
    VIEWPANELCELL& Add(INT nRow, INT nColumn, WORD wImage, INT nHint, WORD wMask = 0) {
        // The result refers into the caller's array, so AddOutputMethod and AddCovers can put more
        // layers or hints on the cell just added. The slot is reset first so that its layer and
        // hint counts start at zero.
        VIEWPANELCELL& c = p_[n_++];
        c = VIEWPANELCELL{};
        c.nRow = nRow;
        c.nColumn = nColumn;
        // Picture 0 gives a cell without layers, which AddCovers then fills itself. A negative
        // hint adds no tooltip text, while hint 0 would count as one.
        if (wImage != 0)
            Layer(c, wImage, wMask);
        if (nHint >= 0)
            c.anHint[c.nHints++] = nHint;
        return c;
    }
    // Layers are painted in the order they are added, so a later one lies on top. Mask 0 stands
    // for the id after the picture: picture 801 takes mask 802.
    static void Layer(VIEWPANELCELL& c, WORD wImage, WORD wMask = 0) {
        c.awImage[c.nLayers] = wImage;
        c.awMask[c.nLayers] = wMask != 0 ? wMask : static_cast<WORD>(wImage + 1);
        c.nLayers++;
    }
    INT Count() const { return n_; }

private:
    VIEWPANELCELL* p_;
    INT n_ = 0;
};

// Form creation takes the place of the output method, whatever nOutputMethod holds. Otherwise
// several method values share one icon, and an unlisted value shows the default icon 803 with hint
// 1.
void AddOutputMethod(Cells& cells, const OEMDEV* d, bool bFormCreation) {
    if (bFormCreation) {
        cells.Add(0, 0, 801, 8);
        return;
    }
    switch (d->nOutputMethod) {
    case 1:
    case 7:
        cells.Add(0, 0, 807, 2);
        break;
    case 2:
    case 8:
        cells.Add(0, 0, 809, 3);
        break;
    case 3:
    case 17:
        // Two layers: the default picture 803 below and 811 over it, each with the next id as its
        // mask.
        Cells::Layer(cells.Add(0, 0, 803, 4), 811);
        break;
    case 4:
    case 10:
        cells.Add(0, 0, 805, 5);
        break;
    case 9:
        Cells::Layer(cells.Add(0, 0, 803, 6), 815);
        break;
    case 11:
        cells.Add(0, 0, 1086, 9);
        break;
    default:
        cells.Add(0, 0, 803, 1);
        break;
    }
}

// Builds one cell from up to three layers and up to two hints. With the front cover on in mode 2
// and the back cover off, the layers are 873 and 879 and the hints are 106 and 108.
void AddCovers(Cells& cells, const OEMDEV* d) {
    VIEWPANELCELL& c = cells.Add(1, 0, 0, -1);
    const BYTE nFront = d->nFrontCoverMode;
    const BYTE nBack = d->nBackCoverMode;
    // The back cover goes in first, then the middle picture, then the front cover, because later
    // layers cover earlier ones. A cover that is on with a mode outside 1 to 5 adds no layer of
    // its own.
    if (d->bBackCover) {
        if (nBack == 1 || nBack == 4)
            Cells::Layer(c, 867);
        else if (nBack == 2 || nBack == 3 || nBack == 5)
            Cells::Layer(c, 869);
    }
    // The middle picture depends on the two cover switches alone, not on their modes, so it is
    // present even when both covers are off.
    Cells::Layer(c, d->bFrontCover || d->bBackCover ? 873 : 871);
    if (d->bFrontCover) {
        if (nFront == 1 || nFront == 4)
            Cells::Layer(c, 877);
        else if (nFront == 2 || nFront == 3 || nFront == 5)
            Cells::Layer(c, 879);
    }
    // Modes 1 and 4 blank, 2 printed one-sided, 3 two-sided, 5 printed by the printer.
    auto hint = [](BYTE bOn, BYTE nMode, INT nOff, INT nBlank, INT n2, INT n3, INT n5) {
        // A cover that is off still has its own hint. An unknown mode of a cover that is on gives
        // -1, which the checks below turn into no line for that side.
        if (!bOn)
            return nOff;
        return nMode == 1 || nMode == 4 ? nBlank : nMode == 2 ? n2 : nMode == 3 ? n3 : nMode == 5 ? n5 : -1;
    };
    const INT nFrontHint = hint(d->bFrontCover, nFront, 103, 104, 106, 107, 105);
    const INT nBackHint = hint(d->bBackCover, nBack, 108, 109, 111, 112, 110);
    if (nFrontHint >= 0)
        c.anHint[c.nHints++] = nFrontHint;
    if (nBackHint >= 0)
        c.anHint[c.nHints++] = nBackHint;
}

void AddSeparator(Cells& cells, const OEMDEV* d) {
    if (!d->CoverPrinter.bSeparator) {
        cells.Add(1, 1, 885, 120);
        return;
    }
    // Modes other than 1, 2 and 3 share the default icon 887, so a separator that is on always has
    // a cell.
    switch (d->CoverPrinter.nSeparatorMode) {
    case 1:
        cells.Add(1, 1, 891, 121);
        break;
    case 2:
        cells.Add(1, 1, 893, 122);
        break;
    case 3:
        cells.Add(1, 1, 889, 124);
        break;
    default:
        cells.Add(1, 1, 887, 123);
        break;
    }
}

void AddWatermark(Cells& cells, const CMNDCDATA* pCmnDc, const OEMDEV* d, bool bWatermark,
                  bool bFormCreation) {
    // Without the overlay feature the cell shows the watermark alone. Its three pictures 907, 908
    // and 909 share mask 906, so the mask must be passed explicitly; the next-id rule would pick a
    // wrong one.
    if (!pCmnDc->Feature.fgOverlay) {
        if (!bWatermark)
            cells.Add(1, 3, 907, 150, 906);
        else
            cells.Add(1, 3, d->WmkInfo.bBkGrnd ? 909 : 908, d->WmkInfo.bBkGrnd ? 151 : 152, 906);
        return;
    }
    const INT nType = pCmnDc->Feature.nOverlay_DlgType;
    const BYTE nSwitch = d->nOverlay_Switch_op;
    const bool bType2 = nType == 2;
    // The dialog type decides which field counts: types 0 and 1 read bOverlay, type 2 reads the
    // switch, where 2 and 3 mean on. The caller's bFormCreation covers switch values 1 and 4 of
    // type 2.
    const bool bOverlayOn =
        ((nType == 1 || nType == 0) && d->bOverlay) || (bType2 && (nSwitch == 2 || nSwitch == 3));
    // Each base starts three picture and mask pairs: +0 no overlay, +2 overlay on, +4 form
    // creation. A watermark with an overlay gives 11118 + 2 = 11120 with mask 11121. Form creation
    // is tested first and so wins over an overlay that is on.
    const WORD wBase = bWatermark ? 11118 : 11112;
    if (bFormCreation)
        cells.Add(1, 3, static_cast<WORD>(wBase + 4),
                  bWatermark ? (bType2 ? 242 : 224) : (bType2 ? 238 : 221));
    else if (bOverlayOn)
        cells.Add(1, 3, static_cast<WORD>(wBase + 2),
                  bWatermark ? (bType2 ? (nSwitch == 3 ? 244 : 243) : 225)
                             : (bType2 ? (nSwitch == 3 ? 240 : 239) : 222));
    else
        cells.Add(1, 3, wBase, bWatermark ? (bType2 ? 241 : 223) : (bType2 ? 237 : 220));
}

// Each row holds a picture and its hint, indexed by nColorMatch. Rows 0 and 1 share a picture and
// differ only in the hint. Colour mode 2 with match 4 gives picture 918 and hint 164; a grey mode
// with the same match gives 938 and 184.
void AddColour(Cells& cells, const OEMDEV* d) {
    static constexpr WORD kColour[10][2] = {{910, 160}, {910, 161}, {922, 162}, {924, 163}, {918, 164},
                                            {928, 165}, {912, 166}, {920, 167}, {914, 168}, {916, 169}};
    static constexpr WORD kGrey[10][2] = {{930, 180}, {930, 181}, {940, 182}, {942, 183}, {938, 184},
                                          {946, 185}, {932, 186}, {930, 187}, {934, 188}, {936, 189}};
    const BYTE m = d->nColorMode;
    const bool bColour = m == 0 || m == 2 || m == 3 || m == 4;
    // A match value above 9 falls back to row 0, which keeps the index inside the ten-row tables.
    const BYTE n = d->nColorMatch <= 9 ? d->nColorMatch : 0;
    const WORD* row = bColour ? kColour[n] : kGrey[n];
    cells.Add(2, 0, row[0], row[1]);
}

void AddDateTime(Cells& cells, const CMNDCDATA* pCmnDc, const OEMDEV* d) {
    const bool bDate = d->DateTimePageNo.bDateTime != 0;
    const bool bPage = d->DateTimePageNo.bPageNo != 0;
    if (pCmnDc->Feature.nDateTimePage_DlgType == 4) {
        static constexpr INT kHints[8] = {212, 215, 214, 218, 213, 217, 216, 219};
        // The three switches form an index: numbering 1, page number 2, date 4. Date and page
        // number without numbering give 2 + 4 = 6, hence hint 216. The picture only tells nothing
        // set (11126) from anything set (11128).
        const INT i = (d->DateTimePageNo.bNumberingPRN ? 1 : 0) + (bPage ? 2 : 0) + (bDate ? 4 : 0);
        cells.Add(2, 3, i == 0 ? 11126 : 11128, kHints[i]);
    } else if (bDate && bPage) {
        cells.Add(2, 3, 11128, 232);
    } else if (bDate) {
        cells.Add(2, 3, 11130, 231);
    } else if (bPage) {
        cells.Add(2, 3, 11124, 230);
    } else {
        cells.Add(2, 3, 11126, 229);
    }
}

void AddHeaderFooter(Cells& cells, LPCPROPSHEETPAGEW pSheet, const OEMDEV* d) {
    // Without a device list the bHeadFooter switch alone decides. With a list, an empty one is
    // tested before the switch, so it shows hint 229 even when the switch is on.
    if (!Hf_IsDeviceListUsed(pSheet)) {
        cells.Add(2, 4, d->bHeadFooter ? 11138 : 11132, d->bHeadFooter ? 234 : 233);
        return;
    }
    if (Hf_IsDeviceListEmpty(pSheet)) {
        cells.Add(2, 4, 11132, 229);
        return;
    }
    if (!d->bHeadFooter) {
        cells.Add(2, 4, 11132, 233);
        return;
    }
    bool bHeader = d->bHFE_PrintHeader != 0;
    bool bFooter = d->bHFE_PrintFooter != 0;
    // One filled header or footer among the entry's four is enough, and the job's own flags count
    // as well. When the chosen setting has no entry, only those flags decide.
    if (const HFDEVENTRY* e = Hf_GetDeviceEntry(pSheet, d->nHFE_DevSetting)) {
        for (INT i = 0; i < 4; i++) {
            bHeader = bHeader || e->abHeader[i] != 0;
            bFooter = bFooter || e->abFooter[i] != 0;
        }
    }
    if (bHeader && bFooter)
        cells.Add(2, 4, 11138, 234);
    else if (bHeader)
        cells.Add(2, 4, 11136, 236);
    else if (bFooter)
        cells.Add(2, 4, 11134, 235);
    else
        cells.Add(2, 4, 11132, 233);
}

// Gives null for id 0, without the image library or when the load fails. The caller owns the
// bitmap and has to delete it.
HBITMAP LoadIcon(WORD wId) {
    HINSTANCE hInst = GetImgResInst();
    return hInst && wId != 0 ? LoadBitmapW(hInst, MAKEINTRESOURCEW(wId)) : nullptr;
}

} // namespace

INT View_GetPanelCells(LPCPROPSHEETPAGEW pSheet, const OEMDEV* d, VIEWPANELCELL* pCells) {
    const CMNDCDATA* pCmnDc = GetCmnDcData();
    // Without settings, an array or the capability record there are no cells, and the panel stays
    // an empty white field.
    if (!d || !pCells || !pCmnDc)
        return 0;
    Cells cells(pCells);
    const INT nOvlType = pCmnDc->Feature.nOverlay_DlgType;
    // Computed once because both the output method cell and the watermark cell change their look
    // during form creation.
    const bool bFormCreation = (nOvlType == 1 && d->bCreateForm) ||
                               (nOvlType == 2 && (d->nOverlay_Switch_op == 1 || d->nOverlay_Switch_op == 4));
    // On a sheet that is not one of the core's, a model with booklet printing hides the watermark
    // while nDuplex is 3 or 4. A null pSheet is treated like such a sheet.
    const bool bWatermark =
        d->bWmk && ((pSheet && UiIsCoreSheet(pSheet)) || !pCmnDc->Feature.fgBookletPrint ||
                    (d->nDuplex != 3 && d->nDuplex != 4));
    const DEVOPTION* pDevOption = pSheet ? UiGetDevOption(pSheet) : nullptr;
    const DEVOPTITEM* pItems = GetDevOptItemTable();

    if (pCmnDc->Feature.fgJobRetention)
        AddOutputMethod(cells, d, bFormCreation);
    if (pCmnDc->Feature.fgImageShift)
        cells.Add(0, 1, d->bImgShift ? 819 : 817, d->bImgShift ? 21 : 20);
    if (pCmnDc->Feature.fgChapter)
        cells.Add(0, 2, d->bChapterMode ? 823 : 821, d->bChapterMode ? 31 : 30);

    // Covers, watermark and colour are added on every model; the other cells depend on a feature
    // of the capability record.
    AddCovers(cells, d);
    if (pCmnDc->Feature.fgSeparatePagePrint)
        AddSeparator(cells, d);
    // The three pictures share mask 898, so it is given explicitly.
    if (pCmnDc->Feature.fgOHP_Interleave)
        cells.Add(1, 2,
                  !d->bOHP           ? 899
                  : d->nOHPMode == 2 ? 900
                                     : 897,
                  !d->bOHP           ? 130
                  : d->nOHPMode == 2 ? 132
                                     : 131,
                  898);
    AddWatermark(cells, pCmnDc, d, bWatermark, bFormCreation);
    if (pCmnDc->Feature.nCopyProtect == 256)
        cells.Add(1, 4,
                  !d->bCopyProtect      ? 956
                  : d->bCompositeMethod ? 11110
                                        : 11108,
                  !d->bCopyProtect      ? 226
                  : d->bCompositeMethod ? 250
                                        : 228);

    AddColour(cells, d);
    if (pCmnDc->Feature.fgUserAuthentication) {
        // The two device options have opposite defaults when neither item is selected:
        // authentication counts as on unless its Dis item is selected, while account track counts
        // as off unless its Ena item is selected.
        const bool bOff =
            DevOpt_IsSelected(pDevOption, pItems, "DevUserAuthentication", "DevUserAuthentic_Dis") != 0;
        cells.Add(2, 1, bOff ? 948 : 950, bOff ? 200 : 201);
    }
    if (pCmnDc->Feature.fgAccountTrackSetting) {
        const bool bOn = DevOpt_IsSelected(pDevOption, pItems, "DevAccountTrack", "DevAccountTrack_Ena") != 0;
        cells.Add(2, 2, bOn ? 954 : 952, bOn ? 211 : 210);
    }
    if (pCmnDc->Feature.fgDateTimePage)
        AddDateTime(cells, pCmnDc, d);
    if (pCmnDc->Feature.fgHeaderFooterNumber_HeaderFooter)
        AddHeaderFooter(cells, pSheet, d);
    return cells.Count();
}

void View_DrawMaskedIcon(HDC hdc, const RECT* prcCell, HBITMAP hImage, HBITMAP hMask) {
    if (!hdc || !prcCell || !hImage || !hMask)
        return;
    BITMAP bm = {};
    if (!GetObjectW(hImage, sizeof(bm), &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return;
    BITMAP bmMask = {};
    if (!GetObjectW(hMask, sizeof(bmMask), &bmMask))
        return;
    const INT cw = prcCell->right - prcCell->left;
    const INT ch = prcCell->bottom - prcCell->top;
    // An icon that fits the cell keeps its own size and sits at the top left corner, not in the
    // centre.
    RECT rc = {prcCell->left, prcCell->top, prcCell->left + bm.bmWidth, prcCell->top + bm.bmHeight};
    // If either side is too small, the smaller ratio scales both sides and the result is centred.
    // A 64 x 40 icon in a 48 x 40 cell gets the factor 0.75, becomes 48 x 30 and starts 5 pixels
    // below the cell's top.
    if (cw < bm.bmWidth || ch < bm.bmHeight) {
        const float fx = static_cast<float>(cw) / static_cast<float>(bm.bmWidth);
        const float fy = static_cast<float>(ch) / static_cast<float>(bm.bmHeight);
        const float f = fx < fy ? fx : fy;
        const INT dw = static_cast<INT>(static_cast<float>(bm.bmWidth) * f);
        const INT dh = static_cast<INT>(static_cast<float>(bm.bmHeight) * f);
        rc.left = prcCell->left + cw / 2 - dw / 2;
        rc.top = prcCell->top + ch / 2 - dh / 2;
        rc.right = rc.left + dw;
        rc.bottom = rc.top + dh;
    }
    HDC hMem = CreateCompatibleDC(hdc);
    if (!hMem)
        return;
    // The mask must go first: SRCAND clears the icon's shape to black, and SRCINVERT then sets the
    // picture's colours there. Both are stretched to the same rectangle, even if their own sizes
    // differ.
    HGDIOBJ hOld = SelectObject(hMem, hMask);
    StretchBlt(hdc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, hMem, 0, 0, bmMask.bmWidth,
               bmMask.bmHeight, SRCAND);
    SelectObject(hMem, hImage);
    StretchBlt(hdc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, hMem, 0, 0, bm.bmWidth,
               bm.bmHeight, SRCINVERT);
    // The old object goes back before the DC is deleted, so the caller's bitmaps are no longer
    // selected and can be deleted.
    SelectObject(hMem, hOld);
    DeleteDC(hMem);
}

void View_PaintSettingsPanel(HDC hdc, const RECT* prcItem, HWND hPage, HWND hToolTip) {
    if (!hdc || !prcItem)
        return;
    const INT w =
        prcItem->right > prcItem->left ? prcItem->right - prcItem->left : prcItem->left - prcItem->right;
    const INT h =
        prcItem->bottom > prcItem->top ? prcItem->bottom - prcItem->top : prcItem->top - prcItem->bottom;
    if (w == 0 || h == 0)
        return;
    // Everything is drawn off screen and copied once, so the separate layers do not flicker.
    ViewMemoryDc mem(hdc, w, h);
    if (!mem)
        return;
    HDC hMem = mem.Dc();
    FillRect(hMem, prcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

    // Without a page or its sheet context the settings are null, and just the background and the
    // frame are drawn.
    LPCPROPSHEETPAGEW pSheet = hPage ? UiGetSheetContext(hPage) : nullptr;
    const OEMDEV* pOemDev = pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
    VIEWPANELCELL aCells[VIEWPANEL_MAX_CELLS];
    const INT nCells = View_GetPanelCells(pSheet, pOemDev, aCells);
    // A margin of 3 pixels stays on each side. At a width of 261 a cell is (261 - 6) / 5 = 51
    // wide, and column 2 runs from 105 to 156. Any rest of the division stays unused at the right
    // and bottom.
    const INT cw = (prcItem->right - prcItem->left - 6) / 5;
    const INT ch = (prcItem->bottom - prcItem->top - 6) / 3;
    for (INT i = 0; i < nCells; i++) {
        const VIEWPANELCELL& c = aCells[i];
        const RECT rcCell = {prcItem->left + 3 + c.nColumn * cw, prcItem->top + 3 + c.nRow * ch,
                             prcItem->left + 3 + (c.nColumn + 1) * cw, prcItem->top + 3 + (c.nRow + 1) * ch};
        for (INT k = 0; k < c.nLayers; k++) {
            // The bitmaps live for this one layer only. If either is missing, View_DrawMaskedIcon
            // skips the layer, but the cell still gets its tooltip.
            HBITMAP hImage = LoadIcon(c.awImage[k]);
            HBITMAP hMask = LoadIcon(c.awMask[k]);
            View_DrawMaskedIcon(hMem, &rcCell, hImage, hMask);
            if (hImage)
                DeleteObject(hImage);
            if (hMask)
                DeleteObject(hMask);
        }
        if (c.nHints > 0)
            HintAddPreviewTip(hPage, hToolTip, &rcCell, c.anHint, c.nHints);
    }
    View_DrawFrame(hMem, prcItem);
    // The copy starts at (0, 0) in both DCs while the cells use prcItem's coordinates, so prcItem
    // has to start at the origin.
    BitBlt(hdc, 0, 0, w, h, hMem, 0, 0, SRCCOPY);
}
