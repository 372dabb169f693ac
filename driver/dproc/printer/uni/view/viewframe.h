// The page view of the document and printer pages: the frame and hook every page shares, the printer
// picture request, the quality preview, the settings icon panel and the size caption of the paper preview.
#pragma once

#include <windows.h>
#include <prsht.h>

#include <drvrecords.h>

// ---- Frame and hook -----------------------------------------------------------------------------------
#define VIEW_CTRL_TOGGLE 1130
#define VIEW_CTRL_WEB 1201
#define VIEW_CTRL_PANEL 1123
#define VIEW_CTRL_PAPER 1235
#define VIEW_CTRL_PRINTER 1104
#define VIEW_CTRL_QUALITY 1236
// The paint flag: a sub-dialog of the page is open, the picture shows the sheet's backup settings.
#define VIEW_PAINT_BACKUP 0x10000u

// The view control of a page id: VIEW_CTRL_PAPER, VIEW_CTRL_PRINTER, VIEW_CTRL_QUALITY, or 0 for none.
INT View_GetViewCtrlId(INT nPageId);
// That control of the page window; null when the page id has none or the page lacks it.
HWND View_GetViewWindow(INT nPageId, HWND hPage);
// 1 for the printer pages, whose view always shows the printer picture.
INT View_IsPrinterPage(INT nPageId);
// 1 for the Quality pages, whose paper view is the quality preview.
INT View_IsQualityPage(INT nPageId);

void View_PageHook(INT nPageId, HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
void View_PaintPreview(INT nPageId, HWND hPage, HDC hdc, const RECT* prcItem, LPCPROPSHEETPAGEW pSheet,
                       DWORD dwFlags);
void View_EnableWebButton(HWND hPage, LPCPROPSHEETPAGEW pSheet);
void View_SetToggleCaption(INT nPageId, HWND hPage, INT nToggle);
void View_SubclassViewWindow(INT nPageId, HWND hPage, LPCPROPSHEETPAGEW pSheet);
void View_ResetScrollBars(HWND hPage, LPCPROPSHEETPAGEW pSheet);
LRESULT CALLBACK View_ViewWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
void View_DrawFrame(HDC hdc, const RECT* prc);
// A memory DC holding a bitmap compatible with a target DC, for a picture composed off screen and copied
// in one blit; false when either cannot be made. Both are freed with it.
class ViewMemoryDc {
public:
    ViewMemoryDc(HDC hdcTarget, INT cx, INT cy);
    ~ViewMemoryDc();
    ViewMemoryDc(const ViewMemoryDc&) = delete;
    ViewMemoryDc& operator=(const ViewMemoryDc&) = delete;
    explicit operator bool() const { return hBitmap_ != nullptr; }
    HDC Dc() const { return hdc_; }

private:
    HDC hdc_ = nullptr;
    HBITMAP hBitmap_ = nullptr;
    HGDIOBJ hOld_ = nullptr;
};
// The URL of the printer's web page for an ANSI host (at most 63 characters): "http://host/", an IPv6
// literal in brackets without its zone. 0 (and an empty URL) for anything that is not a host name of
// letters, digits, '.' and '-', an IPv4 address or an IPv6 literal.
INT View_MakePrinterUrl(LPCSTR pszHost, LPWSTR pszUrl, INT cchUrl);

// ---- Printer picture request ---------------------------------------------------------------------------
void View_BuildPrinterViewRequest(BYTE byMode, LPCPROPSHEETPAGEW pSheet, PRNVIEWINFO* pInfo);

// ---- Quality preview -------------------------------------------------------------------------------------
void View_DrawQualityPreview(HDC hdc, const RECT* prcItem, LPCPROPSHEETPAGEW pSheet, BOOL bBackup);
HPALETTE View_DrawQualityPicture(HDC hdc, const OEMDEV* pOemDev, INT xCentre, INT yCentre);
void View_DrawQualityBadge(HDC hdc, const RECT* prc, const OEMDEV* pOemDev);
HPALETTE View_CreateDibPalette(const BITMAPINFOHEADER* pHeader);
// The image and mask ids of the quality picture and of the two-colour badge (0 when none).
void View_GetQualityPictureIds(const OEMDEV* pOemDev, INT bColourSet, WORD* pwImage, WORD* pwMask);
void View_GetQualityBadgeIds(const OEMDEV* pOemDev, WORD* pwImage, WORD* pwMask);

// ---- Settings icon panel --------------------------------------------------------------------------------
#define VIEWPANEL_MAX_LAYERS 3
#define VIEWPANEL_MAX_HINTS 2
// One cell of the panel: the pictures drawn in order (image ids; each mask is given beside it) and the
// ViewTipsStr numbers of its tooltip.
typedef struct _VIEWPANELCELL {
    INT nRow;
    INT nColumn;
    INT nLayers;
    WORD awImage[VIEWPANEL_MAX_LAYERS];
    WORD awMask[VIEWPANEL_MAX_LAYERS];
    INT nHints;
    INT anHint[VIEWPANEL_MAX_HINTS];
} VIEWPANELCELL;
#define VIEWPANEL_MAX_CELLS 15
// The cells the sheet's model and settings show, in drawing order; returns their number.
INT View_GetPanelCells(LPCPROPSHEETPAGEW pSheet, const OEMDEV* pOemDev, VIEWPANELCELL* pCells);
void View_PaintSettingsPanel(HDC hdc, const RECT* prcItem, HWND hPage, HWND hToolTip);
void View_DrawMaskedIcon(HDC hdc, const RECT* prcCell, HBITMAP hImage, HBITMAP hMask);

// ---- Size caption and paper names -------------------------------------------------------------------------
void View_DrawSizeCaption(HDC hdc, const RECT* prc, LPCPROPSHEETPAGEW pSheet, const LOGFONTW* pFont,
                          BOOL bBackup);
void View_GetPaperName(SHORT nPaperId, LPCPROPSHEETPAGEW pSheet, LPWSTR pszText, INT cchText, INT nKind,
                       BYTE* pbyUnit);
INT View_GetPaperDimensions(LPCPROPSHEETPAGEW pSheet, const OEMDEV* pOemDev, SHORT nPaperId, INT nList,
                            LONG* pSize, LONG* pMargins, LONG* pPrecise);
void View_FormatDecimal(INT nValue, INT nDivisor, LPWSTR pszText, INT cchText);
void View_FitTextEllipsis(HDC hdc, LPWSTR pszText, INT cchLength, INT cxFull, INT cxAvailable);
// The caption's lines as drawn (first line, output line), for a caller that shows them elsewhere.
void View_BuildCaptionLines(LPCPROPSHEETPAGEW pSheet, const OEMDEV* pOemDev, LPWSTR pszFirst,
                            LPWSTR pszOutput, INT cchLine);
