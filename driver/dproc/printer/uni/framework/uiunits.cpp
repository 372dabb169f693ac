// UI framework: unit arithmetic, fixed-point texts and the limits of numeric fields.
#include "uiunits.h"

#include <windows.h>

#include <limits.h>
#include <stdint.h>
#include <string.h>

#include "../devmode/devmode.h"
#include "../printer/custpaperlists.h"
#include "../startup/uniglobals.h"
#include "uiformat.h"
#include "uisheet.h"

namespace {

// a * b with 32-bit wrap-around, without signed overflow.
INT WrapMul(INT a, INT b) {
    return static_cast<INT>(static_cast<UINT>(a) * static_cast<UINT>(b));
}

INT WrapAdd(INT a, INT b) {
    return static_cast<INT>(static_cast<UINT>(a) + static_cast<UINT>(b));
}

// n / c truncating, with INT_MIN / -1 left at INT_MIN (the wrapped quotient).
INT WrapDiv(INT n, INT c) {
    if (c == 0)
        return -1;
    // This one quotient does not fit an INT, and on x86 the division would raise an exception.
    if (n == INT_MIN && c == -1)
        return n;
    return n / c;
}

} // namespace

// ---- Primitives
// --------------------------------------------------------------------------------------------

INT UiMulDivUp(INT a, INT b, INT c) {
    if (c == 0)
        return -1;
    // Adding c - 1 before the truncating division rounds up: 2970 * 100 = 297000, plus 253 is
    // 297253, and over 254 gives 1170, where the plain quotient is 1169. This holds for a product
    // of 0 or more and a positive c; the product must also fit 32 bits, since it wraps.
    return WrapDiv(WrapAdd(WrapMul(a, b), WrapAdd(c, -1)), c);
}

// Adding half the divisor rounds a product of 0 or more to the nearest value for a positive c. The
// result is clamped instead of wrapped: UiMul254Sat(10000000) would be 2540000000 and returns
// 2147483647.
INT UiMulDivRoundSat(INT a, INT b, INT c) {
    if (c == 0)
        return -1;
    // |a * b| < 2^62 and c / 2 fits, so the 64-bit sum cannot overflow; neither can the quotient.
    int64_t n = static_cast<int64_t>(a) * b + c / 2;
    int64_t q = n / c;
    if (q > INT_MAX)
        return INT_MAX;
    if (q < INT_MIN)
        return INT_MIN;
    return static_cast<INT>(q);
}

// ---- Conversions
// -------------------------------------------------------------------------------------------

INT UiMm10ToIn100Up(INT x) {
    // An inch is 254 tenths of a millimetre, so 2100 tenths become 210000 / 254, rounded up to 827
    // hundredths of an inch.
    return UiMulDivUp(x, 100, 254);
}
INT UiMm10ToIn100Down(INT x) {
    return UiMulDiv(x, 100, 254);
}
// With the factor 1000 the 32-bit product wraps once x passes 2147483.
INT UiMm10ToIn1000Up(INT x) {
    return UiMulDivUp(x, 1000, 254);
}
INT UiMm10ToIn1000Down(INT x) {
    return UiMulDiv(x, 1000, 254);
}
INT UiIn100ToMm10(INT x) {
    return UiMulDivRound(x, 254, 100);
}
INT UiIn1000ToMm10(INT x) {
    return UiMulDivRound(x, 254, 1000);
}
// 10 / 254 is 1 / 25.4, so this family keeps the decimal scale of its input: thousandths of a
// millimetre come back as thousandths of an inch.
INT UiMmToInch(INT x) {
    return UiMulDivRound(x, 10, 254);
}
INT UiMmToInchUp(INT x) {
    return UiMulDivUp(x, 10, 254);
}
INT UiMmToInchDown(INT x) {
    return UiMulDiv(x, 10, 254);
}
INT UiMmToInchSat(INT x) {
    return UiMulDivRoundSat(x, 10, 254);
}
INT UiInchToMm(INT x) {
    return UiMulDivRound(x, 254, 10);
}
INT UiInchToMmSat(INT x) {
    return UiMulDivRoundSat(x, 254, 10);
}
INT UiRoundDiv10(INT x) {
    return UiMulDivRound(x, 1, 10);
}
INT UiRoundDiv100(INT x) {
    return UiMulDivRound(x, 1, 100);
}
INT UiRoundDiv1000(INT x) {
    return UiMulDivRound(x, 1, 1000);
}
INT UiDiv254(INT x) {
    return UiMulDivRound(x, 1, 254);
}
INT UiDiv254Up(INT x) {
    return UiMulDivUp(x, 1, 254);
}
INT UiDiv254Down(INT x) {
    return UiMulDiv(x, 1, 254);
}
INT UiMul254(INT x) {
    return UiMulDivRound(x, 254, 1);
}
INT UiMul254Sat(INT x) {
    return UiMulDivRoundSat(x, 254, 1);
}

// ---- Fixed-point texts
// -------------------------------------------------------------------------------------

namespace {

// nScale must be 10 to the power of nDecimals, since the scaled whole part and the fraction are
// simply added: "12.5" with 2 and 100 gives 12 * 100 + 50 = 1250. A text without digits gives 0.
INT ParseFixed(LPCWSTR p, INT nDecimals, INT nScale) {
    if (p == nullptr)
        return 0;
    while (*p == u' ')
        p++;
    // The sign is kept apart until the end, because a whole part of 0 could not carry it: "-0.05"
    // has to become -5.
    INT nSign = 1;
    if (*p == u'-') {
        nSign = -1;
        p++;
    } else if (*p == u'+') {
        p++;
    }
    UINT uValue = 0;
    for (; *p >= u'0' && *p <= u'9'; p++)
        uValue = uValue * 10u + static_cast<UINT>(*p - u'0');
    UINT uFraction = 0;
    if (*p == u'.') {
        p++;
        // Runs exactly nDecimals times. Missing digits count as 0 and further ones are dropped
        // without rounding, so "1.999" with two decimals gives 199.
        for (INT i = 0; i < nDecimals; i++) {
            uFraction *= 10u;
            // Another character in the fraction counts as the digit 0 and is stepped over: "1.x5"
            // with two decimals gives 105. The closing NUL is not stepped over, so a short text is
            // not read past its end.
            if (*p >= u'0' && *p <= u'9')
                uFraction += static_cast<UINT>(*p - u'0');
            if (*p != 0)
                p++;
        }
    }
    UINT uResult = uValue * static_cast<UINT>(nScale) + uFraction;
    return static_cast<INT>(nSign < 0 ? 0u - uResult : uResult);
}

// nDecimals indexes both tables and must be 0 to 3. The separator is a point whatever the user's
// locale, which is what ParseFixed reads back.
void FormatFixed(INT nValue, INT nDecimals, LPWSTR pszBuffer, INT cchBuffer) {
    if (pszBuffer == nullptr || cchBuffer <= 0)
        return;
    static const UINT kScale[] = {1u, 10u, 100u, 1000u};
    static const LPCWSTR kFormat[] = {u"%d.%d", u"%d.%01d", u"%d.%02d", u"%d.%03d"};
    // The magnitude as unsigned, so that INT_MIN has one too; both parts then fit a signed number.
    UINT uAbs = nValue < 0 ? 0u - static_cast<UINT>(nValue) : static_cast<UINT>(nValue);
    WCHAR sz[32];
    // The minus is written by hand because %d would lose it when the whole part is 0: -5 with two
    // decimals has to read -0.05. With nSign 0 the number starts at sz[0] and overwrites it.
    sz[0] = u'-';
    INT nSign = nValue < 0 ? 1 : 0;
    UiFormatTwoNumbers(sz + nSign, 32 - nSign, kFormat[nDecimals], static_cast<INT>(uAbs / kScale[nDecimals]),
                       static_cast<INT>(uAbs % kScale[nDecimals]));
    lstrcpynW(pszBuffer, sz, cchBuffer);
}

} // namespace

INT UiParseFixed2(LPCWSTR pszText) {
    return ParseFixed(pszText, 2, 100);
}
INT UiParseFixed3(LPCWSTR pszText) {
    return ParseFixed(pszText, 3, 1000);
}
INT UiParseHundredths(LPCWSTR pszText) {
    return UiParseFixed2(pszText);
}
INT UiParseThousandths(LPCWSTR pszText) {
    return UiParseFixed3(pszText);
}
INT UiParseTenths(LPCWSTR pszText) {
    return UiParseFixed2(pszText) / 10;
}

void UiFormatTenths(INT nValue, LPWSTR pszBuffer, INT cchBuffer) {
    FormatFixed(nValue, 1, pszBuffer, cchBuffer);
}
void UiFormatHundredths(INT nValue, LPWSTR pszBuffer, INT cchBuffer) {
    FormatFixed(nValue, 2, pszBuffer, cchBuffer);
}
void UiFormatThousandths(INT nValue, LPWSTR pszBuffer, INT cchBuffer) {
    FormatFixed(nValue, 3, pszBuffer, cchBuffer);
}

void DlgFilterNumberText(HWND hDlg, INT nEditId, LPWSTR pszText, BOOL bAllowMinus, BOOL bAllowPoint) {
    if (pszText == nullptr)
        return;
    // The text is cut at the first character that is not allowed, not just freed of it: "12a34"
    // becomes "12", with the caret at the cut.
    for (INT i = 0; pszText[i] != 0; i++) {
        WCHAR ch = pszText[i];
        BOOL bAllowed =
            (ch >= u'0' && ch <= u'9') || (bAllowMinus && ch == u'-') || (bAllowPoint && ch == u'.');
        if (!bAllowed) {
            pszText[i] = 0;
            // Setting the text of an edit control sends EN_CHANGE, so a dialog that filters there
            // enters this function again; the cut text holds only allowed characters, and the
            // nested call ends without another change.
            SetDlgItemTextW(hDlg, nEditId, pszText);
            SendDlgItemMessageW(hDlg, nEditId, EM_SETSEL, static_cast<WPARAM>(i), static_cast<LPARAM>(i));
            return;
        }
    }
}

INT UiMaxDigitCount(INT a, INT b) {
    WCHAR sz[16];
    INT na = UiFormatTwoNumbers(sz, 16, u"%d", a, 0);
    INT nb = UiFormatTwoNumbers(sz, 16, u"%d", b, 0);
    return na > nb ? na : nb;
}

ULONGLONG UiGetBitmapSize(HBITMAP hBitmap) {
    BITMAP bm;
    memset(&bm, 0, sizeof(bm));
    if (GetObjectW(hBitmap, sizeof(bm), &bm) != static_cast<int>(sizeof(bm)))
        return 0;
    return UI_MAKESIZE64(bm.bmWidth, bm.bmHeight);
}

// ---- Paper sizes in micrometres
// --------------------------------------------------------------------------------

namespace {

// The user-defined size in 0.001 mm, one dimension: the inch form (1/1000 inch) when it agrees with the
// 0.1 mm form to 0.1 mm, else the 0.1 mm form.
LONG UserDimensionUm(LONG nInch, LONG nMm10) {
    // The inch form is finer, 25.4 against 100 micrometres a step, but is used only while both
    // forms agree. 8268 is 210007 micrometres, which rounds to 2100 tenths; next to a stored 2100
    // the result is 210007, next to 2110 it is 211000.
    const INT nUm = UiInchToMm(static_cast<INT>(nInch));
    return UiRoundDiv100(nUm) == nMm10 ? nUm : nMm10 * 100;
}

} // namespace

INT UiGetPaperSizeUm(LPCPROPSHEETPAGEW pSheet, LPVOID pReserved, const OEMDEV* pOemDev, SHORT nPaperId,
                     BOOL bOutput, LONG* pSize) {
    (void)pReserved;
    if (pSize == nullptr)
        return 0;
    const PAPERLISTITEM* pList =
        bOutput ? CustPaper_GetOutPaperSizeList(pSheet) : CustPaper_GetPaperSizeList(pSheet);
    const INT nCount = bOutput ? CustPaper_GetOutPaperSizeCount(pSheet) : CustPaper_GetPaperSizeCount(pSheet);
    if (pList == nullptr || nCount <= 0)
        return 0;
    const INT nId = nPaperId;
    if ((nId & PAPERID_SERVER_FORM) || (nId >= PAPERID_CUSTOM_FIRST && nId <= PAPERID_CUSTOM_LAST)) {
        for (INT i = 0; i < nCount; i++) {
            const PAPERLISTITEM& e = pList[i];
            if (static_cast<INT>(e.nPaperId) != nId)
                continue;
            // A precise size of 0 means none was given; the 0.1 mm size times 100 then takes its
            // place, for each side on its own. 2100 becomes 210000.
            pSize[0] = e.nPreciseWidth != 0 ? e.nPreciseWidth : e.nWidth * 100;
            pSize[1] = e.nPreciseLength != 0 ? e.nPreciseLength : e.nLength * 100;
            return 1;
        }
        // No entry has the id: nothing was measured, so nothing is reported as found.
        return 0;
    }
    if (nId == PAPERID_USER) {
        if (pOemDev == nullptr)
            return 0;
        const SIZE inch = bOutput ? pOemDev->sizOutUserDefPaperIN : pOemDev->sizInUserDefPaperIN;
        const SHORTSIZE mm = bOutput ? pOemDev->sizOutUserDefPaperMM : pOemDev->sizInUserDefPaperMM;
        pSize[0] = UserDimensionUm(inch.cx, mm.cx);
        pSize[1] = UserDimensionUm(inch.cy, mm.cy);
        return 1;
    }
    const CMNDCPAPERSIZE* pEntry = FindPaperEntry(GetCmnDcData(), nId);
    if (pEntry == nullptr)
        return 0;
    pSize[0] = static_cast<LONG>(pEntry->nPaperWidth) * 100;
    pSize[1] = static_cast<LONG>(pEntry->nPaperLength) * 100;
    return 1;
}

// ---- Limits
// ------------------------------------------------------------------------------------------------

namespace {

const CMNDCDATA* Cmn() {
    return GetCmnDcData();
}

// A range the description did not give is left {0, 0} by the start-up reader.
BOOL HasRange(INT nMax, INT nMin) {
    // One non-zero end is enough: 0 to 500 is a given range, and its minimum of 0 is then used as
    // it is.
    return nMax != 0 || nMin != 0;
}

// Rounds a limit toward zero to a multiple of the step: with step 10, 127 becomes 120 and -127
// becomes -120. Step 0 returns the limit itself, because WrapDiv would answer -1 for it.
INT ToStep(INT nLimit, INT nStep) {
    if (nStep == 0)
        return nLimit;
    return WrapMul(WrapDiv(nLimit, nStep), nStep);
}

// Type 2 limits page numbers to four digits, 9999 in place of 99999. Without description data the
// long form applies.
BOOL IsShortPageNumDialog() {
    const CMNDCDATA* p = Cmn();
    return p != nullptr && p->Feature.nDateTimePage_DlgType == 2;
}

} // namespace

INT UiGetMaxCopies(LPCPROPSHEETPAGEW pSheet) {
    return GetMaxCopies(UiGetPublicDevmode(pSheet), UiGetPrivDevmode(pSheet), nullptr);
}

// Zero or a negative value counts as not given and falls back to 25 percent.
INT UiGetZoomMin(void) {
    const CMNDCDATA* p = Cmn();
    return (p == nullptr || p->nZoomMin <= 0) ? 25 : p->nZoomMin;
}
INT UiGetZoomMax(void) {
    const CMNDCDATA* p = Cmn();
    return (p == nullptr || p->nZoomMax <= 0) ? 400 : p->nZoomMax;
}

INT UiGetBindShiftFrontMin(void) {
    return GetBindShiftLimit(0).nMin;
}
INT UiGetBindShiftFrontMax(void) {
    return GetBindShiftLimit(0).nMax;
}
INT UiGetBindShiftBackMin(void) {
    return GetBindShiftLimit(1).nMin;
}
INT UiGetBindShiftBackMax(void) {
    return GetBindShiftLimit(1).nMax;
}
// The index runs front horizontal 0, front vertical 1, back horizontal 2, back vertical 3; each
// Min and Max pair must use the same one.
INT UiGetImgShiftFrontHMin(void) {
    return GetImgShiftLimit(0).nMin;
}
INT UiGetImgShiftFrontHMax(void) {
    return GetImgShiftLimit(0).nMax;
}
INT UiGetImgShiftFrontVMin(void) {
    return GetImgShiftLimit(1).nMin;
}
INT UiGetImgShiftFrontVMax(void) {
    return GetImgShiftLimit(1).nMax;
}
INT UiGetImgShiftBackHMin(void) {
    return GetImgShiftLimit(2).nMin;
}
INT UiGetImgShiftBackHMax(void) {
    return GetImgShiftLimit(2).nMax;
}
INT UiGetImgShiftBackVMin(void) {
    return GetImgShiftLimit(3).nMin;
}
INT UiGetImgShiftBackVMax(void) {
    return GetImgShiftLimit(3).nMax;
}
INT UiGetTabImgShiftMin(void) {
    return GetTabImgShiftLimit().nMin;
}
INT UiGetTabImgShiftMax(void) {
    return GetTabImgShiftLimit().nMax;
}

INT UiGetQAdjBrightnessMin(void) {
    return -9;
}
INT UiGetQAdjBrightnessMax(void) {
    return 9;
}
INT UiGetQAdjContrastMin(void) {
    return -9;
}
INT UiGetQAdjContrastMax(void) {
    return 9;
}
INT UiGetQAdjChromaMin(void) {
    return -9;
}
INT UiGetQAdjChromaMax(void) {
    return 9;
}

INT UiGetNmeStartNumberMin(void) {
    const CMNDCDATA* p = Cmn();
    // The cast through WORD reads the value as unsigned 16-bit, so a stored -1 comes out as 65535.
    return p == nullptr ? 0 : static_cast<INT>(static_cast<WORD>(p->nNME_StartNumberMin));
}
INT UiGetNmeStartNumberMax(void) {
    const CMNDCDATA* p = Cmn();
    return p == nullptr ? 0 : static_cast<INT>(static_cast<WORD>(p->nNME_StartNumberMax));
}

INT UiGetDnstDensityMin(void) {
    const CMNDCDATA* p = Cmn();
    return p == nullptr ? 0 : p->nDnst_DensityMin;
}
INT UiGetDnstDensityMax(void) {
    const CMNDCDATA* p = Cmn();
    return p == nullptr ? 0 : p->nDnst_DensityMax;
}

INT UiGetColAdjBrightnessMin(INT nStep) {
    const CMNDCDATA* p = Cmn();
    return ToStep(p == nullptr ? 0 : p->nColAdj_BrightnessMin, nStep);
}
INT UiGetColAdjBrightnessMax(INT nStep) {
    const CMNDCDATA* p = Cmn();
    return ToStep(p == nullptr ? 0 : p->nColAdj_BrightnessMax, nStep);
}
INT UiGetColAdjContrastMin(INT nStep) {
    const CMNDCDATA* p = Cmn();
    return ToStep(p == nullptr ? 0 : p->nColAdj_ContrastMin, nStep);
}
INT UiGetColAdjContrastMax(INT nStep) {
    const CMNDCDATA* p = Cmn();
    return ToStep(p == nullptr ? 0 : p->nColAdj_ContrastMax, nStep);
}
INT UiGetDnstDensityMinStep(INT nStep) {
    return ToStep(UiGetDnstDensityMin(), nStep);
}
INT UiGetDnstDensityMaxStep(INT nStep) {
    return ToStep(UiGetDnstDensityMax(), nStep);
}

INT UiGetPageNumStartPageMin(void) {
    return 1;
}
INT UiGetPageNumStartPageMax(void) {
    return IsShortPageNumDialog() ? 9999 : 99999;
}

INT UiGetPageNumStartNumMin(void) {
    const CMNDCDATA* p = Cmn();
    // Minimum and maximum make the same test on both ends, so a caller gets either the given pair
    // or the fallback pair, not a mix of the two.
    if (p != nullptr && HasRange(p->nDPE_PageNumStartNumMax, p->nDPE_PageNumStartNumMin))
        return p->nDPE_PageNumStartNumMin;
    return 1;
}
INT UiGetPageNumStartNumMax(void) {
    const CMNDCDATA* p = Cmn();
    if (p != nullptr && HasRange(p->nDPE_PageNumStartNumMax, p->nDPE_PageNumStartNumMin))
        return p->nDPE_PageNumStartNumMax;
    return IsShortPageNumDialog() ? 9999 : 99999;
}

INT UiGetNumberingStartNumMin(void) {
    const CMNDCDATA* p = Cmn();
    if (p != nullptr && HasRange(p->nDPE_NumberingStartNumMax, p->nDPE_NumberingStartNumMin))
        return p->nDPE_NumberingStartNumMin;
    return 1;
}
INT UiGetNumberingStartNumMax(void) {
    const CMNDCDATA* p = Cmn();
    if (p != nullptr && HasRange(p->nDPE_NumberingStartNumMax, p->nDPE_NumberingStartNumMin))
        return p->nDPE_NumberingStartNumMax;
    // This fallback does not depend on the dialog type, unlike the one for the page number.
    return 9999;
}

INT UiGetChapterNumMin(void) {
    return 1;
}
INT UiGetChapterNumMax(void) {
    return 100;
}
INT UiGetDevOvlSurfaceDensityMin(void) {
    return 20;
}
INT UiGetDevOvlSurfaceDensityMax(void) {
    return 100;
}
INT UiGetDevOvlBackDensityMin(void) {
    return 20;
}
INT UiGetDevOvlBackDensityMax(void) {
    return 100;
}

INT UiGetCpeStartNumberMin(void) {
    const CMNDCDATA* p = Cmn();
    // There is no fallback range here: absent description data and a range left at 0 to 0 both
    // give 0.
    return p == nullptr ? 0 : p->nCPE_StartNumberMin;
}
INT UiGetCpeStartNumberMax(void) {
    const CMNDCDATA* p = Cmn();
    return p == nullptr ? 0 : p->nCPE_StartNumberMax;
}
