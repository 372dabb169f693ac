// Page view: the paper preview of the document pages (the drawing driver, its pending-value overrides, the
// background with the two-colour badge, the sheet and the document picture) and the picture helpers that the
// marks and layouts share.
//
// Every picture comes from the image library (GetImgResInst) by id, is loaded for the one drawing and freed
// at once. A picture that cannot be loaded is left out; the rest of the preview is still drawn.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <cmndcdata.h>
#include <drvrecords.h>

#include "../framework/uisheet.h"

// ---- Pending-value overrides (VIEWOVERRIDE) in the sheet work area
// ------------------------------------------ Ten printer-view entries {u8 set flag, u32 value}, then eighteen
// paper-view entries {u8 set flag, 8-byte value}, byte-packed. Entry numbers count from 1.
#define SHEETWORK_VIEWOVERRIDE SHEETWORK_VIEW_OVERRIDES
#define VIEWOVR_PRINTER_ENTRIES 10u
#define VIEWOVR_PRINTER_ENTRY_SIZE 5u
#define VIEWOVR_PAPER_ENTRIES 18u
#define VIEWOVR_PAPER_ENTRY_SIZE 9u
#define VIEWOVR_SIZE                                                                                         \
    (VIEWOVR_PRINTER_ENTRIES * VIEWOVR_PRINTER_ENTRY_SIZE + VIEWOVR_PAPER_ENTRIES * VIEWOVR_PAPER_ENTRY_SIZE)
static_assert(VIEWOVR_SIZE == 212u && VIEWOVR_SIZE == sizeof(VIEWOVERRIDE) &&
              VIEWOVR_PRINTER_ENTRIES == VIEWOVERRIDE_PRINTER_ENTRIES && VIEWOVR_PAPER_ENTRIES == VIEWOVERRIDE_PAPER_ENTRIES);

// Printer-view entries (read by the printer picture request).
enum VIEWPRNOVR {
    VIEWPRNOVR_DEFAULTSOURCE = 1, // nDefaultSource, i16
    VIEWPRNOVR_OUTBIN = 2,        // nOutBin, i16
    VIEWPRNOVR_CENTERSTAPLEFOLD = 3,
    VIEWPRNOVR_FOLDING = 8,
    VIEWPRNOVR_FOLDINGMODE = 9,
};

// Paper-view entries, each overriding one OEMDEV field.
enum VIEWPAPEROVR {
    VIEWOVR_ORIENTATION = 1,
    VIEWOVR_PAPERSIZE,
    VIEWOVR_OUTPAPERSIZE,
    VIEWOVR_NUPON,
    VIEWOVR_NUP,
    VIEWOVR_LAYOUTON,
    VIEWOVR_LAYOUTMODE,
    VIEWOVR_DUPLEX,
    VIEWOVR_BINDING,
    VIEWOVR_STAPLEON,
    VIEWOVR_STAPLEMODE,
    VIEWOVR_PUNCHON,
    VIEWOVR_PUNCHNUM,
    VIEWOVR_INUSERMM,
    VIEWOVR_INUSERIN,
    VIEWOVR_OUTUSERMM,
    VIEWOVR_OUTUSERIN,
    VIEWOVR_PAGELAYOUT,
};

// A page handler sets an entry to the field's value before its change and clears it (flag 0, value 0) after
// DoConstraints, whatever the outcome. Entries outside the tables and a null work area are ignored.
void View_SetPaperOverride(PSHEETWORK pWork, UINT nEntry, ULONGLONG qValue);
void View_ClearPaperOverride(PSHEETWORK pWork, UINT nEntry);
void View_SetPrinterOverride(PSHEETWORK pWork, UINT nEntry, DWORD dwValue);
void View_ClearPrinterOverride(PSHEETWORK pWork, UINT nEntry);
// TRUE with the pending value when the entry is set.
BOOL View_GetPaperOverride(const SHEETWORK* pWork, UINT nEntry, ULONGLONG* pqValue);
BOOL View_GetPrinterOverride(const SHEETWORK* pWork, UINT nEntry, DWORD* pdwValue);
// Writes every set paper-view entry into the settings, each at its field's offset and width.
void View_ApplyPaperOverrides(const SHEETWORK* pWork, POEMDEV pOemDev);

// ---- Pictures of the image library ------------------------------------------------------------------------
// One picture loaded from the image library for the time of a drawing.
class ViewPicture {
public:
    explicit ViewPicture(UINT nId);
    ~ViewPicture();
    ViewPicture(const ViewPicture&) = delete;
    ViewPicture& operator=(const ViewPicture&) = delete;
    BOOL Loaded() const { return hBitmap_ != NULL; }
    INT Width() const { return cx_; }
    INT Height() const { return cy_; }
    // The whole picture, or its cx × cy top-left part, at (x, y) with a raster operation; FALSE when the
    // picture or the memory DC is missing.
    BOOL Blt(HDC hdc, INT x, INT y, DWORD dwRop) const;
    BOOL BltPart(HDC hdc, INT x, INT y, INT cx, INT cy, DWORD dwRop) const;

private:
    HBITMAP hBitmap_ = NULL;
    INT cx_ = 0;
    INT cy_ = 0;
};

// The mask with SRCAND, then the image with SRCINVERT at (x, y); FALSE when either is missing (nothing
// drawn).
BOOL View_DrawMaskedPicture(HDC hdc, UINT nImage, UINT nMask, INT x, INT y);
// A picture of w × h centred in a rectangle: its top-left corner.
POINT View_CentreIn(const RECT& rc, INT w, INT h);

// ---- Derived values of the settings
// ------------------------------------------------------------------------ The capability record's feature
// switches (off without a record).
BOOL View_HasBookletPrint(void);
BOOL View_Has4Bind(void);
// nDuplex 3 or 4.
BOOL View_IsBooklet(const OEMDEV* pOemDev);
// bNup set and nNup 7, 8 or 9.
BOOL View_IsPoster(const OEMDEV* pOemDev);

// ---- The preview ------------------------------------------------------------------------------------------
// Draws the whole paper preview into the view rectangle (origin (0, 0)) of hdc: off screen, from the sheet's
// backup settings when bBackup is 1, else its working settings, with the pending overrides applied for the
// time of the paint only.
void View_DrawPaperPreview(HDC hdc, const RECT* prcView, LPCPROPSHEETPAGEW pSheet, BOOL bBackup);
// Tiles of picture 204 over exactly the inner rectangle, and the two-colour badge.
void View_DrawPreviewBackground(HDC hdc, const RECT* prcInner, const OEMDEV* pOemDev);
// The sheet picture; its page part, the landscape sheet flag and the whole picture's rectangle (each out
// argument may be null). Without a picture the rectangles are empty at the origin.
void View_DrawSheet(HDC hdc, const RECT* prcInner, const OEMDEV* pOemDev, RECT* prcPage, BOOL* pbLandscape,
                    RECT* prcSheet);
// The document picture centred in the page rectangle, from the settings of the sheet context.
void View_DrawPageImage(HDC hdc, const RECT* prcPage, LPCPROPSHEETPAGEW pSheet, BOOL bLandscape,
                        BOOL bBackup);
