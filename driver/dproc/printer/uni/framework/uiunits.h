// UI framework: the integer arithmetic of lengths, fixed-point texts of numeric edits and the limits of the
// dialogs' numeric fields. All arithmetic is signed 32-bit integer arithmetic (UiMulDivRoundSat excepted);
// divisions truncate toward zero. UiMulDiv, UiMulDivRound and the metric conversions are in sheetmodel.h,
// the paper sizes in 0.1 mm and the zoom in uisheet.h.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <drvrecords.h>
#include <sheetmodel.h>

// (a * b + c - 1) / c
INT UiMulDivUp(INT a, INT b, INT c);
// (a * b + c / 2) / c in 64 bits, saturated to the 32-bit range.
INT UiMulDivRoundSat(INT a, INT b, INT c);

// ---- Conversions
INT UiMm10ToIn100Up(INT x);
INT UiMm10ToIn100Down(INT x);
INT UiMm10ToIn1000Up(INT x);
INT UiMm10ToIn1000Down(INT x);
INT UiIn100ToMm10(INT x);
INT UiIn1000ToMm10(INT x);
INT UiMmToInch(INT x);
INT UiMmToInchUp(INT x);
INT UiMmToInchDown(INT x);
INT UiMmToInchSat(INT x);
INT UiInchToMm(INT x);
INT UiInchToMmSat(INT x);
INT UiRoundDiv10(INT x);
INT UiRoundDiv100(INT x);
INT UiRoundDiv1000(INT x);
INT UiDiv254(INT x);
INT UiDiv254Up(INT x);
INT UiDiv254Down(INT x);
INT UiMul254(INT x);
INT UiMul254Sat(INT x);

// ---- Fixed-point texts
// Blanks, an optional sign, digits, optionally a point and exactly two (three) decimal positions (a missing
// or non-digit decimal counts 0); the value scaled by 100 (1000), wrapping in 32 bits. Null or empty: 0.
INT UiParseFixed2(LPCWSTR pszText);
INT UiParseFixed3(LPCWSTR pszText);
INT UiParseHundredths(LPCWSTR pszText);
INT UiParseThousandths(LPCWSTR pszText);
// UiParseFixed2 / 10, truncated.
INT UiParseTenths(LPCWSTR pszText);
// "%d.%01d" (two, three decimals) of a scaled value, a leading '-' when negative; cut to cchBuffer - 1.
void UiFormatTenths(INT nValue, LPWSTR pszBuffer, INT cchBuffer);
void UiFormatHundredths(INT nValue, LPWSTR pszBuffer, INT cchBuffer);
void UiFormatThousandths(INT nValue, LPWSTR pszBuffer, INT cchBuffer);
// Cuts pszText at its first character that is not a digit (nor '-' / '.' when allowed), writes the cut text
// to the edit and puts the caret at the cut. Nothing is written when every character is allowed.
void DlgFilterNumberText(HWND hDlg, INT nEditId, LPWSTR pszText, BOOL bAllowMinus, BOOL bAllowPoint);
// The characters of the longer "%d" text of a and b (the minus counts).
INT UiMaxDigitCount(INT a, INT b);
// bmWidth in the low and bmHeight in the high 32 bits; 0 unless the whole BITMAP was read.
ULONGLONG UiGetBitmapSize(HBITMAP hBitmap);

// ---- Paper sizes in micrometres
// Size (width, length) of a paper in 0.001 mm, from the sheet's paper list of the side (the PaperSize list,
// or the OutPaperSize list for the output side): a custom paper or server form by its list entry, the
// user-defined size (256) by its inch form when that agrees with its 0.1 mm form to 0.1 mm, else by the
// 0.1 mm form, and a paper of the model by its paper table row. 1 when found; 0, with the size untouched,
// when the side has no list or no entry or row has the id.
INT UiGetPaperSizeUm(LPCPROPSHEETPAGEW pSheet, LPVOID pReserved, const OEMDEV* pOemDev, SHORT nPaperId,
                     BOOL bOutput, LONG* pSize);

// ---- Limits of numeric fields
INT UiGetMaxCopies(LPCPROPSHEETPAGEW pSheet);
INT UiGetZoomMin(void);
INT UiGetZoomMax(void);
INT UiGetBindShiftFrontMin(void);
INT UiGetBindShiftFrontMax(void);
INT UiGetBindShiftBackMin(void);
INT UiGetBindShiftBackMax(void);
INT UiGetImgShiftFrontHMin(void);
INT UiGetImgShiftFrontHMax(void);
INT UiGetImgShiftFrontVMin(void);
INT UiGetImgShiftFrontVMax(void);
INT UiGetImgShiftBackHMin(void);
INT UiGetImgShiftBackHMax(void);
INT UiGetImgShiftBackVMin(void);
INT UiGetImgShiftBackVMax(void);
INT UiGetTabImgShiftMin(void);
INT UiGetTabImgShiftMax(void);
INT UiGetQAdjBrightnessMin(void);
INT UiGetQAdjBrightnessMax(void);
INT UiGetQAdjContrastMin(void);
INT UiGetQAdjContrastMax(void);
INT UiGetQAdjChromaMin(void);
INT UiGetQAdjChromaMax(void);
INT UiGetNmeStartNumberMin(void);
INT UiGetNmeStartNumberMax(void);
INT UiGetDnstDensityMin(void);
INT UiGetDnstDensityMax(void);
// The limit made a multiple of nStep (truncating toward zero); a step of 0 leaves it.
INT UiGetColAdjBrightnessMin(INT nStep);
INT UiGetColAdjBrightnessMax(INT nStep);
INT UiGetColAdjContrastMin(INT nStep);
INT UiGetColAdjContrastMax(INT nStep);
INT UiGetDnstDensityMinStep(INT nStep);
INT UiGetDnstDensityMaxStep(INT nStep);
INT UiGetPageNumStartPageMin(void);
INT UiGetPageNumStartPageMax(void);
INT UiGetPageNumStartNumMin(void);
INT UiGetPageNumStartNumMax(void);
INT UiGetNumberingStartNumMin(void);
INT UiGetNumberingStartNumMax(void);
INT UiGetChapterNumMin(void);
INT UiGetChapterNumMax(void);
INT UiGetDevOvlSurfaceDensityMin(void);
INT UiGetDevOvlSurfaceDensityMax(void);
INT UiGetDevOvlBackDensityMin(void);
INT UiGetDevOvlBackDensityMax(void);
INT UiGetCpeStartNumberMin(void);
INT UiGetCpeStartNumberMax(void);
