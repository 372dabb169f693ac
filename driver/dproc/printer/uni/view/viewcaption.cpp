// The size caption of the paper preview (the document paper, an arrow, the paper printed on, the copies)
// and the paper names, dimensions and decimal texts it is made of.
#include "viewframe.h"

#include <stdio.h>
#include <string.h>

#include <drvdefaults.h>
#include <sheetmodel.h>

#include "../devmode/devmode.h"
#include "../framework/uiunits.h"
#include "../printer/custpaperlists.h"
#include "../framework/uisheet.h"
#include "../startup/uniglobals.h"

namespace {

// Builds the preview's size caption in two stages. BuildLines looks up the dimensions and names of
// the document paper and the output paper, and AppendSize adds the measurements for user-defined
// and custom papers. View_BuildCaptionLines returns these lines as text, while
// View_DrawSizeCaption draws them with an arrow between them and the copy count in the corner.
// Lengths travel in tenths of a millimetre, with an optional finer value a hundred times larger
// that serves the inch conversion; zero there means that none is known.
constexpr INT kLineChars = 160;

// Custom papers are recognised by bit 0x1000 or by the range 512 to 522. Id 256, the user-defined
// paper, is not among them and is handled separately by the callers.
bool IsCustomId(LONG nId) {
    return (nId & 0x1000) != 0 || (nId >= 512 && nId <= 522);
}

// The first entry with the id wins; a null list gives a null result.
const PAPERLISTITEM* FindListEntry(const PAPERLISTITEM* pList, INT nCount, LONG nId) {
    for (INT i = 0; pList && i < nCount; i++)
        if (static_cast<LONG>(pList[i].nPaperId) == nId)
            return &pList[i];
    return nullptr;
}

void CopyName(LPWSTR pszText, INT cchText, const WCHAR* pszName, size_t cchName) {
    size_t n = 0;
    // Stops at the source's NUL, at the end of a name field that has none, or one short of the
    // destination's size, which leaves room for the terminator.
    while (n < cchName && pszName[n] != 0 && static_cast<INT>(n) < cchText - 1) {
        pszText[n] = pszName[n];
        n++;
    }
    pszText[n] = 0;
}

// Custom ids are looked up in the sheet's own list, others in the device tables, where nKind 1
// means document papers and 3 output papers. An id that is not found leaves an empty text.
void PaperName(SHORT nPaperId, LPCPROPSHEETPAGEW pSheet, const OEMDEV* pOemDev, LPWSTR pszText, INT cchText,
               INT nKind, BYTE* pbyUnit) {
    if (!pszText || cchText <= 0)
        return;
    pszText[0] = 0;
    BYTE byUnit = 0;
    if (IsCustomId(nPaperId)) {
        if (const PAPERLISTITEM* e = FindListEntry(CustPaper_GetPaperSizeList(pSheet),
                                                   CustPaper_GetPaperSizeCount(pSheet), nPaperId)) {
            CopyName(pszText, cchText, e->szName, 48);
            byUnit = e->byUnit;
        }
    } else if (const CMNDCDATA* pCmnDc = GetCmnDcData()) {
        if (nKind == 1) {
            byUnit = pOemDev ? pOemDev->byUnitInUserDefPaper : 0;
            for (const CMNDCPAPERSIZE* p = pCmnDc->pPaperSize; p && p->head.szKey[0] != 0; p++)
                if (p->head.nId == nPaperId) {
                    CopyName(pszText, cchText, p->szDispName3, 48);
                    break;
                }
        } else if (nKind == 3) {
            byUnit = pOemDev ? pOemDev->byUnitOutUserDefPaper : 0;
            for (const CMNDCOUTPAPER* p = pCmnDc->pOutPaperSize; p && p->head.szKey[0] != 0; p++)
                if (p->head.nId == nPaperId) {
                    CopyName(pszText, cchText, p->szDispName3, 48);
                    break;
                }
        }
    }
    // A custom paper brings its own unit; otherwise the unit comes from the settings, and 0,
    // meaning millimetres, stands when neither supplies one.
    if (pbyUnit)
        *pbyUnit = byUnit;
}

// One dimension of a custom paper in inch units (1/1000 on MFP models, else 1/100), rounded up at the
// user-paper minimum and down at the maximum so that the text stays inside the allowed range.
INT CustomToInch(LONG nId, LONG nMm10, LONG nPrecise, LONG nMin, LONG nMax, bool bThousandths) {
    bool bAtMin = false, bAtMax = false;
    // Only these ids are held to the user-paper limits; a custom id with bit 0x1000 outside this
    // range goes straight to the plain conversion.
    if (nId >= 512 && nId <= 522) {
        if (nPrecise != 0) {
            // The precise value is in thousandths of a millimetre, so a limit of 900 (90.0 mm) is
            // compared as 90000. The wide type keeps the product from overflowing.
            bAtMin = static_cast<LONGLONG>(nMin) * 100 >= nPrecise;
            bAtMax = nPrecise >= static_cast<LONGLONG>(nMax) * 100;
        } else {
            bAtMin = nMm10 == nMin;
            bAtMax = nMm10 == nMax;
        }
    }
    // 90.0 mm is about 3543.3 thousandths of an inch. Showing 3543 would mean 89.99 mm, below a
    // minimum of 90.0, so 3544 is shown. If both limits coincide, this test comes first and the
    // value is rounded up.
    if (bAtMin)
        return bThousandths ? UiMm10ToIn1000Up(nMm10) : UiMm10ToIn100Up(nMm10);
    if (bAtMax)
        return bThousandths ? UiMm10ToIn1000Down(nMm10) : UiMm10ToIn100Down(nMm10);
    // The precise value matters only at this resolution; hundredths of an inch are taken from the
    // tenths of a millimetre.
    if (bThousandths)
        return nPrecise != 0 ? UiMmToInch(nPrecise) : UiMm10ToIn1000(nMm10);
    return UiMm10ToIn100(nMm10);
}

// Appends " (W x L unit)" of a paper to pszLine.
void AppendSize(LPWSTR pszLine, LPCPROPSHEETPAGEW pSheet, const OEMDEV* pOemDev, LONG nId, BYTE byUnit,
                const LONG* pSize, const LONG* pPrecise, bool bOutput) {
    const CMNDCDATA* pCmnDc = GetCmnDcData();
    const bool bThousandths = pCmnDc && pCmnDc->nPaperSizeFigure == 1;
    WCHAR szW[16], szL[16];
    // A separate buffer is needed because pszLine is itself an argument of the formatting and is
    // overwritten only at the end.
    WCHAR szOut[kLineChars];
    if (!byUnit) {
        // A size of 2159 by 2794 appends " (215.9x279.4mm)".
        View_FormatDecimal(pSize[0], 10, szW, 16);
        View_FormatDecimal(pSize[1], 10, szL, 16);
        _snwprintf(szOut, kLineChars, u"%s (%sx%smm)", pszLine, szW, szL);
    } else {
        LONG w = 0, l = 0;
        // The user-defined paper has its inch size stored in the settings, so it is taken as it
        // stands and not converted back from millimetres.
        if (nId == 256) {
            if (pOemDev) {
                const SIZE in = bOutput ? pOemDev->sizOutUserDefPaperIN : pOemDev->sizInUserDefPaperIN;
                w = in.cx;
                l = in.cy;
            }
        } else {
            ULONGLONG qMin = 0, qMax = 0;
            if (nId >= 512 && nId <= 522)
                GetUserPaperLimits(pSheet ? UiGetDevOption(pSheet) : nullptr, pCmnDc, &qMin, &qMax);
            // Each limit packs two lengths: the width in the low 32 bits and the length in the
            // high 32 bits.
            w = CustomToInch(nId, pSize[0], pPrecise[0], static_cast<LONG>(qMin & 0xFFFFFFFF),
                             static_cast<LONG>(qMax & 0xFFFFFFFF), bThousandths);
            l = CustomToInch(nId, pSize[1], pPrecise[1], static_cast<LONG>(qMin >> 32),
                             static_cast<LONG>(qMax >> 32), bThousandths);
        }
        const INT nDivisor = bThousandths ? 1000 : 100;
        View_FormatDecimal(w, nDivisor, szW, 16);
        View_FormatDecimal(l, nDivisor, szL, 16);
        WCHAR szMark[2] = {};
        // Exactly one character is converted, without a NUL; the zeroed array supplies the
        // terminator.
        MultiByteToWideChar(CP_ACP, 0, "\"", 1, szMark, 1);
        _snwprintf(szOut, kLineChars, u"%s (%sx%s%s)", pszLine, szW, szL, szMark);
    }
    // _snwprintf writes no terminator when the text fills the buffer.
    szOut[kLineChars - 1] = 0;
    lstrcpynW(pszLine, szOut, kLineChars);
}

// The four extra characters leave room for View_FitTextEllipsis, which writes three dots and a NUL
// at the cut position even when that lies at the end of a full line.
struct Caption {
    WCHAR szFirst[kLineChars + 4] = {};
    WCHAR szOutput[kLineChars + 4] = {};
    bool bRepeat = false; // the output line is the first line again
};

void BuildLines(LPCPROPSHEETPAGEW pSheet, const OEMDEV* d, Caption& c) {
    const CMNDCDATA* pCmnDc = GetCmnDcData();
    // The zeros matter: View_GetPaperDimensions can leave sizes and precise values untouched, and
    // a zero precise value selects the conversion from tenths.
    LONG size1[2] = {}, margins[4] = {}, precise1[2] = {};
    View_GetPaperDimensions(pSheet, d, d->nPaperSize, 0, size1, margins, precise1);
    LONG size2[2] = {}, precise2[2] = {};
    SHORT nOutId = d->nOutPaperSize;
    // With these two ids the output follows the document paper, so its line is a copy of the
    // first.
    if (d->nOutPaperSize == 356 || d->nOutPaperSize == 357) {
        size2[0] = size1[0];
        size2[1] = size1[1];
        nOutId = d->nPaperSize;
        c.bRepeat = true;
    } else if (d->nOutPaperSize == 358) {
        // This path supplies no precise size, so precise2 stays zero. The id is then resolved to
        // an actual paper, which decides the name and whether a size is appended.
        GetOutPaperDimension(pCmnDc, d, size2);
        nOutId = ResolveOutPaperSize(pCmnDc, d->nPaperSize, d->nOutPaperSize);
    } else {
        // The margins are not used here, but View_GetPaperDimensions returns without a size if it
        // gets no place for them.
        LONG m2[4] = {};
        View_GetPaperDimensions(pSheet, d, d->nOutPaperSize, 1, size2, m2, precise2);
    }

    BYTE byUnit = 0;
    PaperName(d->nPaperSize, pSheet, d, c.szFirst, kLineChars, 1, &byUnit);
    if (d->nPaperSize == 256 || IsCustomId(d->nPaperSize))
        AppendSize(c.szFirst, pSheet, d, d->nPaperSize, byUnit, size1, precise1, false);
    if (c.bRepeat) {
        lstrcpynW(c.szOutput, c.szFirst, kLineChars);
        return;
    }
    PaperName(nOutId, pSheet, d, c.szOutput, kLineChars, 3, &byUnit);
    // When the output papers have no name for the user-defined paper, the document papers' name
    // for it is used.
    if (c.szOutput[0] == 0 && nOutId == 256)
        PaperName(256, pSheet, d, c.szOutput, kLineChars, 1, &byUnit);
    if (nOutId == 256 || IsCustomId(nOutId))
        AppendSize(c.szOutput, pSheet, d, nOutId, byUnit, size2, precise2, true);
}

// Draws a caption line at (x, y), shortened to the width the caption allows, and returns its height.
INT DrawLine(HDC hdc, const RECT* prc, INT x, INT y, LPWSTR pszLine) {
    // The line is shortened in place, so the caller's buffer afterwards holds the text as drawn.
    INT n = lstrlenW(pszLine);
    SIZE sz = {};
    GetTextExtentPoint32W(hdc, pszLine, n, &sz);
    const INT cxAvailable = prc->right - 2 * (prc->left + 2);
    if (sz.cx >= cxAvailable) {
        View_FitTextEllipsis(hdc, pszLine, n, sz.cx, cxAvailable);
        n = lstrlenW(pszLine);
    }
    SIZE szDrawn = {};
    // An empty line is measured as "X" so that it still takes up a line's height and what follows
    // keeps its position.
    GetTextExtentPoint32W(hdc, pszLine[0] ? pszLine : u"X", pszLine[0] ? n : 1, &szDrawn);
    ExtTextOutW(hdc, x, y, ETO_CLIPPED, prc, pszLine, static_cast<UINT>(n), nullptr);
    return szDrawn.cy;
}

} // namespace

void View_GetPaperName(SHORT nPaperId, LPCPROPSHEETPAGEW pSheet, LPWSTR pszText, INT cchText, INT nKind,
                       BYTE* pbyUnit) {
    PaperName(nPaperId, pSheet, pSheet ? UiGetPrivDevmode(pSheet) : nullptr, pszText, cchText, nKind,
              pbyUnit);
}

// nList 0 selects the document papers, any other value the output papers. Returns 1 when the kind
// of paper could be handled and 0 otherwise; a custom id missing from the list also returns 1 but
// leaves the sizes as the caller set them.
INT View_GetPaperDimensions(LPCPROPSHEETPAGEW pSheet, const OEMDEV* pOemDev, SHORT nPaperId, INT nList,
                            LONG* pSize, LONG* pMargins, LONG* pPrecise) {
    const PAPERLISTITEM* pList =
        nList == 0 ? CustPaper_GetPaperSizeList(pSheet) : CustPaper_GetOutPaperSizeList(pSheet);
    const INT nCount =
        nList == 0 ? CustPaper_GetPaperSizeCount(pSheet) : CustPaper_GetOutPaperSizeCount(pSheet);
    if (!pList || nCount <= 0 || !pSize || !pMargins || !pPrecise)
        return 0;
    // These margins are the starting values; only a paper found in the device table replaces them
    // with its own.
    GetUserPaperMargins(pMargins);
    if (IsCustomId(nPaperId)) {
        if (const PAPERLISTITEM* e = FindListEntry(pList, nCount, nPaperId)) {
            pSize[0] = e->nWidth;
            pSize[1] = e->nLength;
            pPrecise[0] = e->nPreciseWidth;
            pPrecise[1] = e->nPreciseLength;
        }
        return 1;
    }
    if (nPaperId == 256) {
        if (!pOemDev)
            return 0;
        const SHORTSIZE mm = nList == 0 ? pOemDev->sizInUserDefPaperMM : pOemDev->sizOutUserDefPaperMM;
        const SIZE in = nList == 0 ? pOemDev->sizInUserDefPaperIN : pOemDev->sizOutUserDefPaperIN;
        pSize[0] = mm.cx;
        pSize[1] = mm.cy;
        const LONG aIn[2] = {in.cx, in.cy};
        for (INT i = 0; i < 2; i++) {
            // Turns thousandths of an inch into thousandths of a millimetre: 8500 gives 215900.
            // That rounds to 2159 tenths and is kept if the stored size is 2159 too. If the two
            // sizes disagree, the millimetre size times 100 is used instead.
            const LONGLONG p = (static_cast<LONGLONG>(aIn[i]) * 254 + 5) / 10;
            pPrecise[i] = (p + 50) / 100 != pSize[i] ? pSize[i] * 100 : static_cast<LONG>(p);
        }
        return 1;
    }
    const CMNDCDATA* pCmnDc = GetCmnDcData();
    for (const CMNDCPAPERSIZE* p = pCmnDc ? pCmnDc->pPaperSize : nullptr; p && p->head.szKey[0] != 0; p++) {
        if (p->head.nId == nPaperId) {
            pSize[0] = static_cast<LONG>(p->nPaperWidth);
            pSize[1] = static_cast<LONG>(p->nPaperLength);
            pMargins[0] = static_cast<LONG>(p->rcPaperMargin.left);
            pMargins[1] = static_cast<LONG>(p->rcPaperMargin.top);
            pMargins[2] = static_cast<LONG>(p->rcPaperMargin.right);
            pMargins[3] = static_cast<LONG>(p->rcPaperMargin.bottom);
            return 1;
        }
    }
    return 0;
}

void View_FormatDecimal(INT nValue, INT nDivisor, LPWSTR pszText, INT cchText) {
    if (!pszText || cchText <= 0)
        return;
    if (nDivisor <= 0)
        nDivisor = 1;
    INT nDigits = 0;
    // Counts the decimals the divisor stands for, so 1000 gives 3. The wide counter can step past
    // a divisor near the top of the INT range.
    for (LONGLONG n = 1; n < nDivisor; n *= 10)
        nDigits++;
    // A negative length never comes from the settings; it keeps its sign in front of its digits.
    const bool bNegative = nValue < 0;
    // Widening before the negation keeps the smallest INT representable.
    const LONGLONG v = bNegative ? -static_cast<LONGLONG>(nValue) : nValue;
    const LONGLONG nWhole = v / nDivisor;
    const LONGLONG nRest = v % nDivisor;
    WCHAR szFraction[16] = {};
    if (nDigits > 0 && nDigits < 12) {
        WCHAR szFormat[8];
        // Builds a zero-padded format such as "%03d"; without the padding, 8050 over 1000 would
        // read 8.5 where 8.05 is meant.
        _snwprintf(szFormat, 8, u"%%0%dd", nDigits);
        _snwprintf(szFraction, 16, szFormat, static_cast<INT>(nRest));
        // Trailing zeros are dropped, so 8500 over 1000 gives "8.5", and 2970 over 10 gives "297"
        // because the fraction ends up empty.
        for (INT i = lstrlenW(szFraction) - 1; i >= 0 && szFraction[i] == L'0'; i--)
            szFraction[i] = 0;
    }
    WCHAR szText[48];
    if (szFraction[0])
        _snwprintf(szText, 48, u"%s%d.%s", bNegative ? u"-" : u"", static_cast<INT>(nWhole), szFraction);
    else
        _snwprintf(szText, 48, u"%s%d", bNegative ? u"-" : u"", static_cast<INT>(nWhole));
    szText[47] = 0;
    INT i = 0;
    for (; i < cchText - 1 && szText[i]; i++)
        pszText[i] = szText[i];
    // The whole rest of the buffer is cleared, so cchText must not exceed its real size.
    for (; i < cchText; i++)
        pszText[i] = 0;
}

// Cuts the text in place and puts three dots after it. The buffer must have room for four
// characters from the cut position on.
void View_FitTextEllipsis(HDC hdc, LPWSTR pszText, INT cchLength, INT cxFull, INT cxAvailable) {
    if (!hdc || !pszText || cchLength < 0)
        return;
    WCHAR szDots[4] = {};
    MultiByteToWideChar(CP_ACP, 0, "...", 3, szDots, 3);
    SIZE sz = {};
    GetTextExtentPoint32W(hdc, szDots, 3, &sz);
    const INT nAvailable = cxAvailable - sz.cx;
    // The average width is kept in hundredths of a unit: 40 characters over 600 give 1500, and 450
    // available units then suggest 30 characters as the first guess.
    const INT nPerChar = cchLength > 0 ? (cxFull * 100) / cchLength : 0;
    INT nGuess = nPerChar > 0 ? (nAvailable * 100) / nPerChar : cchLength;
    if (nGuess > cchLength)
        nGuess = cchLength;
    // The guess is only ever lowered, until the measured start of the text fits. If nothing fits,
    // only the dots remain.
    while (nGuess > 0) {
        GetTextExtentPoint32W(hdc, pszText, nGuess, &sz);
        if (sz.cx <= nAvailable)
            break;
        nGuess--;
    }
    if (nGuess < 0)
        nGuess = 0;
    memcpy(pszText + nGuess, szDots, sizeof(szDots));
}

// Returns the full lines without shortening them to a drawing width. Either buffer may be null,
// and without settings both are left untouched.
void View_BuildCaptionLines(LPCPROPSHEETPAGEW pSheet, const OEMDEV* pOemDev, LPWSTR pszFirst,
                            LPWSTR pszOutput, INT cchLine) {
    if (!pOemDev)
        return;
    Caption c;
    BuildLines(pSheet, pOemDev, c);
    if (pszFirst && cchLine > 0)
        lstrcpynW(pszFirst, c.szFirst, cchLine);
    if (pszOutput && cchLine > 0)
        lstrcpynW(pszOutput, c.szOutput, cchLine);
}

void View_DrawSizeCaption(HDC hdc, const RECT* prc, LPCPROPSHEETPAGEW pSheet, const LOGFONTW* pFont,
                          BOOL bBackup) {
    if (!hdc || !prc || !pSheet || !pFont)
        return;
    const OEMDEV* d = bBackup ? UiGetSheetBackupDevmode(pSheet) : UiGetPrivDevmode(pSheet);
    if (!d)
        return;
    Caption c;
    BuildLines(pSheet, d, c);

    // The saved state brings back the text colour and background mode on every way out from here.
    const INT nSaved = SaveDC(hdc);
    HFONT hFont = CreateFontIndirectW(pFont);
    if (!hFont) {
        RestoreDC(hdc, nSaved);
        return;
    }
    HGDIOBJ hOldFont = SelectObject(hdc, hFont);
    SetTextColor(hdc, RGB(255, 255, 255));
    SetBkMode(hdc, TRANSPARENT);
    const INT x = prc->left + 2;
    INT y = prc->top + 2;
    y += DrawLine(hdc, prc, x, y, c.szFirst);

    SIZE szX = {};
    GetTextExtentPoint32W(hdc, u"X", 1, &szX);
    // The arrow sits in a square as high as a text line, indented by a quarter of an "X".
    const INT nSide = szX.cy;
    RECT rcArrow = {x + szX.cx / 4, y, x + szX.cx / 4 + nSide, y + nSide};
    // With a line height of 16 the square shrinks by 4 on each side, leaving a triangle 8 units
    // wide that points down.
    InflateRect(&rcArrow, -(nSide / 4), -(nSide / 4));
    const POINT apt[3] = {{rcArrow.left, rcArrow.top},
                          {rcArrow.left + (rcArrow.right - rcArrow.left) / 2, rcArrow.bottom},
                          {rcArrow.right, rcArrow.top}};
    HPEN hPen = CreatePen(PS_SOLID, 0, RGB(255, 255, 255));
    HBRUSH hBrush = CreateSolidBrush(RGB(255, 255, 255));
    HGDIOBJ hOldPen = SelectObject(hdc, hPen);
    HGDIOBJ hOldBrush = SelectObject(hdc, hBrush);
    Polygon(hdc, apt, 3);
    // The old pen and brush go back first, because an object still selected into a device context
    // must not be deleted.
    SelectObject(hdc, hOldPen);
    SelectObject(hdc, hOldBrush);
    DeleteObject(hPen);
    DeleteObject(hBrush);
    y += nSide;

    DrawLine(hdc, prc, x, y, c.bRepeat ? c.szFirst : c.szOutput);

    WCHAR szCopies[16];
    _snwprintf(szCopies, 16, u"x%d", static_cast<INT>(d->nCopies));
    szCopies[15] = 0;
    SIZE szC = {};
    const INT nCopies = lstrlenW(szCopies);
    GetTextExtentPoint32W(hdc, szCopies, nCopies, &szC);
    // The copy count is placed from its measured size, so that it ends two units inside the bottom
    // right corner however many digits it has.
    ExtTextOutW(hdc, prc->right - 2 - szC.cx, prc->bottom - 2 - szC.cy, ETO_CLIPPED, prc, szCopies,
                static_cast<UINT>(nCopies), nullptr);

    // The font must leave the device context before it is deleted; RestoreDC alone would come too
    // late for that.
    SelectObject(hdc, hOldFont);
    DeleteObject(hFont);
    RestoreDC(hdc, nSaved);
}
