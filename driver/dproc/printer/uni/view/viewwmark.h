// The watermark preview of the Overlay page and the watermark dialogs: a preview object that holds the paper
// and the watermark, draws a small picture of the page with the watermark into a dialog control, and the
// tenth-degree sine and cosine that the paper preview's watermark cells use too.
#pragma once

#include <windows.h>

#include <drvrecords.h>

// The preview object; zero-filled at creation. Not stored: it lives in memory for one sheet.
typedef struct _WMPREVIEW {
    RECT rcPaper;      // {0, 0, width, length} in 0.1 mm
    RECT rcPaperInch;  // the same page in 1/100 inch
    RECT rcPaperPoint; // the same page in points
    WCHAR szText[64];  // the text that is measured, NUL-terminated
    LOGFONTW lfFont;   // height in points, escapement in tenths of a degree, weight, italic, face
    COLORREF crColor;  // text colour
    INT nPosX;         // horizontal position, percent
    INT nPosY;         // vertical position, percent
    INT nFrame;        // 2 oval frame, 3 box frame, otherwise none
    RECT rcView;       // the page inside the control, client pixels, set at every draw
} WMPREVIEW, *PWMPREVIEW;

// ---- Tenth-degree trigonometry --------------------------------------------------------------------------
// sin and cos of nTenths / 10 + 0.5 degrees in thousandths (-999..999); an angle above 3600 is taken modulo
// 3600.
INT View_SinTenthDeg(WORD nTenths);
INT View_CosTenthDeg(WORD nTenths);

// ---- The object -------------------------------------------------------------------------------------------
// A zeroed object from LocalAlloc (null when memory fails); the owner frees it with LocalFree.
PWMPREVIEW View_WmPreviewCreate(void);
// The page: width x length when bPortrait, else length x width; the paper size is in 0.1 mm.
VOID View_WmPreviewSetPaper(PWMPREVIEW pPreview, BOOL bPortrait, SIZE sizPaper);
// Text, font, style, size, angle, colour, position and frame of a watermark definition.
VOID View_WmPreviewSetWatermark(PWMPREVIEW pPreview, const WMINFO* pWmInfo);
// 1 regular, 2 italic, 3 bold, 4 bold italic; any other style changes nothing.
VOID View_WmPreviewSetStyle(PWMPREVIEW pPreview, INT nStyle);
// At most 63 characters and the NUL.
VOID View_WmPreviewSetText(PWMPREVIEW pPreview, LPCWSTR pszText);
VOID View_WmPreviewSetColor(PWMPREVIEW pPreview, COLORREF crColor);
VOID View_WmPreviewSetFrame(PWMPREVIEW pPreview, INT nFrame);
VOID View_WmPreviewSetPosX(PWMPREVIEW pPreview, INT nPercent);
VOID View_WmPreviewSetPosY(PWMPREVIEW pPreview, INT nPercent);
// Draws the preview into control nCtrlId of hDlg from the object and the sheet's private settings (the
// current watermark's text, position, angle, frame, size, transparency and repetition, the colour mode and
// the overlay switches). Nothing for a null object or a missing control.
VOID View_WmPreviewDraw(PWMPREVIEW pPreview, HWND hDlg, INT nCtrlId, const OEMDEV* pOemDev);

// ---- Steps of the drawing ---------------------------------------------------------------------------------
// The LOGFONTW of the first display font family named exactly pszFace (letter case counts), else that of the
// stock DEFAULT_GUI_FONT.
VOID View_FindFontFamily(LPCWSTR pszFace, LOGFONTW* pLf);
// rcView from the control's client size: the page fitted into 80 % of it and centred.
VOID View_WmPreviewFitPage(PWMPREVIEW pPreview, const RECT* prcClient);
// The L-shaped corner marks around the page rectangle (pixels) when an overlay form is in use.
VOID View_DrawOverlayMarks(HDC hdc, const RECT* prcPage, const OEMDEV* pOemDev);
// The watermark text, frame and tiles on the page rectangle in page points.
VOID View_WmDrawWatermark(const WMPREVIEW* pPreview, HDC hdc, const RECT* prcPage, const OEMDEV* pOemDev);
