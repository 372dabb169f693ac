// Page view: the marks that the paper preview lays over the sheet (overlay form, watermark, binding edge or
// booklet fold, punch holes, staples, page turn). Each decides from the settings whether and what to draw and
// changes nothing.
#pragma once

#include <windows.h>

#include <drvrecords.h>

void View_DrawOverlayMark(HDC hdc, const RECT* prcPage, const OEMDEV* pOemDev, BOOL bLandscape);
// bCoreSheet: the sheet is one of the UI core's (UiIsCoreSheet).
void View_DrawWatermarkMark(HDC hdc, const RECT* prcLayout, BOOL bCoreSheet, const OEMDEV* pOemDev,
                            BOOL bLandscape);
void View_DrawBindingMark(HDC hdc, const RECT* prcPage, const OEMDEV* pOemDev, BOOL bLandscape);
void View_DrawPunchMarks(HDC hdc, const RECT* prcPage, const OEMDEV* pOemDev, BOOL bLandscape);
void View_DrawStapleMarks(HDC hdc, const RECT* prcPage, const OEMDEV* pOemDev, BOOL bLandscape);
void View_DrawPageTurnMark(HDC hdc, const RECT* prcPage, const OEMDEV* pOemDev, BOOL bLandscape);
