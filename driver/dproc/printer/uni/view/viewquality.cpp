// The quality preview of the Quality pages: a sample picture of the colour matching in colour or grey, and
// in the two-colour mode a badge of the colour pair; and the logical palette of a DIB's colour table.
#include "viewframe.h"

#include <stdlib.h>
#include <string.h>

#include "../framework/uisheet.h"
#include "../startup/uniglobals.h"

namespace {

// Picks bitmap resource ids from the settings' colour matching and colour mode, loads those
// bitmaps from the image library and paints them in mask and image pairs: the mask is ANDed in
// first, then the image XORed over it. View_DrawQualityPreview runs the whole sequence in a memory
// DC and copies the finished result to the target at the end. The palette of the picture travels
// back from View_DrawQualityPicture, so that the preview can realize it on the target before the
// copy; the preview then deletes it. The badge is placed relative to the picture's height, so both
// use the same id lookup.
struct PictureRow {
    WORD wColour, wColourMask, wGrey, wGreyMask;
};
// By nColorMatch 0 to 9; 0, 1 and values above 9 share the first picture.
constexpr PictureRow kPictures[10] = {
    {369, 370, 371, 372}, {369, 370, 371, 372},     {387, 388, 389, 390}, {391, 392, 393, 394},
    {381, 382, 383, 384}, {399, 400, 401, 402},     {373, 374, 375, 376}, {385, 386, 371, 372},
    {377, 378, 379, 380}, {1082, 1083, 1084, 1085},
};
// By nSelectTwoColors 0 to 6.
constexpr WORD kBadges[7] = {9956, 9964, 9960, 9962, 9966, 9958, 11150};

// Modes 0, 2, 3 and 4 take the colour pictures; the others, such as 1, take the grey ones.
bool IsColourSet(BYTE nColorMode) {
    return nColorMode == 0 || nColorMode == 2 || nColorMode == 3 || nColorMode == 4;
}

// A DIB resource of the image library, or null.
const BITMAPINFOHEADER* LoadDib(WORD wId) {
    // The returned pointer refers to resource memory owned by the loaded module, so callers never
    // free it.
    HINSTANCE hInst = GetImgResInst();
    if (!hInst || wId == 0)
        return nullptr;
    HRSRC hRes = FindResourceW(hInst, MAKEINTRESOURCEW(wId), RT_BITMAP);
    if (!hRes)
        return nullptr;
    HGLOBAL hData = LoadResource(hInst, hRes);
    const DWORD cb = SizeofResource(hInst, hRes);
    const auto p = hData ? static_cast<const BITMAPINFOHEADER*>(LockResource(hData)) : nullptr;
    // Both the resource and its stated header size must cover a full BITMAPINFOHEADER; callers
    // read the header fields without a further check.
    if (!p || cb < sizeof(BITMAPINFOHEADER) || p->biSize < sizeof(BITMAPINFOHEADER))
        return nullptr;
    return p;
}

// Size of the table between header and pixels. An explicit biClrUsed wins over the bit depth: 8
// bits with biClrUsed 0 gives 256 * 4 = 1024, with biClrUsed 20 it gives 80.
DWORD ColourTableBytes(const BITMAPINFOHEADER* p) {
    if (p->biClrUsed != 0)
        return p->biClrUsed * 4;
    switch (p->biBitCount) {
    case 1:
        return 8;
    case 4:
        return 64;
    case 8:
        return 1024;
    default:
        return 0;
    }
}

// Draws a DIB at its own size through its palette, as the background palette.
void DrawDib(HDC hdc, const BITMAPINFOHEADER* p, INT x, INT y, DWORD dwRop, HPALETTE hPal) {
    HPALETTE hOld = hPal ? SelectPalette(hdc, hPal, TRUE) : nullptr;
    if (hPal)
        RealizePalette(hdc);
    SetStretchBltMode(hdc, COLORONCOLOR);
    const INT w = p->biWidth;
    // A negative biHeight marks a top-down DIB, so only its magnitude is the size.
    const INT h = abs(p->biHeight);
    // In a packed DIB the pixels follow the header and the colour table directly.
    const BYTE* pBits = reinterpret_cast<const BYTE*>(p) + p->biSize + ColourTableBytes(p);
    StretchDIBits(hdc, x, y, w, h, 0, 0, w, h, pBits, reinterpret_cast<const BITMAPINFO*>(p), DIB_RGB_COLORS,
                  dwRop);
    // The old palette goes back before returning, because the caller deletes hPal and a palette
    // must not be deleted while selected.
    if (hOld) {
        SelectPalette(hdc, hOld, TRUE);
        RealizePalette(hdc);
    }
}

} // namespace

// Value 9 in colour gives 1082 and 1083, in grey 1084 and 1085. A null pOemDev or a value such as
// 12 falls back to row 0.
void View_GetQualityPictureIds(const OEMDEV* pOemDev, INT bColourSet, WORD* pwImage, WORD* pwMask) {
    const BYTE n = pOemDev ? pOemDev->nColorMatch : 0;
    const PictureRow& row = kPictures[n <= 9 ? n : 0];
    *pwImage = bColourSet ? row.wColour : row.wGrey;
    *pwMask = bColourSet ? row.wColourMask : row.wGreyMask;
}

// Both ids stay 0 when there is no badge to show, and callers test for that. The mask id is the
// image id plus one: nSelectTwoColors 2 gives 9960 and 9961.
void View_GetQualityBadgeIds(const OEMDEV* pOemDev, WORD* pwImage, WORD* pwMask) {
    *pwImage = *pwMask = 0;
    if (!pOemDev || pOemDev->nColorMode != 2 || pOemDev->nSelectTwoColors > 6)
        return;
    *pwImage = kBadges[pOemDev->nSelectTwoColors];
    *pwMask = static_cast<WORD>(*pwImage + 1);
}

// The caller owns the returned palette. Without biClrUsed the entry count follows from the bit
// depth, 2, 16 or 256, and it is capped at 256.
HPALETTE View_CreateDibPalette(const BITMAPINFOHEADER* pHeader) {
    if (!pHeader)
        return nullptr;
    DWORD n = pHeader->biClrUsed;
    if (n == 0)
        n = pHeader->biBitCount == 1 ? 2 : pHeader->biBitCount == 4 ? 16 : pHeader->biBitCount == 8 ? 256 : 0;
    if (n > 256)
        n = 256;
    // LOGPALETTE already holds one entry, so only n - 1 are added; the test for 0 stops the
    // unsigned subtraction from wrapping. With 16 entries that is 8 + 15 * 4 = 68 bytes.
    const size_t cb = sizeof(LOGPALETTE) + (n > 0 ? n - 1 : 0) * sizeof(PALETTEENTRY);
    auto* pLog = static_cast<LOGPALETTE*>(calloc(1, cb));
    if (!pLog)
        return nullptr;
    pLog->palVersion = 0x300;
    pLog->palNumEntries = static_cast<WORD>(n);
    const BYTE* pTable = reinterpret_cast<const BYTE*>(pHeader) + 40;
    // The DIB table stores blue, green, red, while a palette entry starts with red, so the
    // channels are moved one by one.
    for (DWORD i = 0; i < n; i++) {
        pLog->palPalEntry[i].peBlue = pTable[i * 4];
        pLog->palPalEntry[i].peGreen = pTable[i * 4 + 1];
        pLog->palPalEntry[i].peRed = pTable[i * 4 + 2];
        pLog->palPalEntry[i].peFlags = 0;
    }
    HPALETTE hPal = CreatePalette(pLog);
    free(pLog);
    return hPal;
}

// Returns the image's palette, which the caller must delete. Null can mean that nothing was drawn,
// but also that the picture was drawn without a palette.
HPALETTE View_DrawQualityPicture(HDC hdc, const OEMDEV* pOemDev, INT xCentre, INT yCentre) {
    if (!hdc || !pOemDev)
        return nullptr;
    WORD wImage, wMask;
    View_GetQualityPictureIds(pOemDev, IsColourSet(pOemDev->nColorMode), &wImage, &wMask);
    const BITMAPINFOHEADER* pImage = LoadDib(wImage);
    const BITMAPINFOHEADER* pMask = LoadDib(wMask);
    // Nothing is drawn unless both halves are there: an image XORed without its mask would mix
    // with the background.
    if (!pImage || !pMask)
        return nullptr;
    const INT x = xCentre - pImage->biWidth / 2;
    const INT y = yCentre - abs(pImage->biHeight) / 2;
    HPALETTE hMaskPal = View_CreateDibPalette(pMask);
    // Black mask pixels clear the background and white ones keep it; the later XOR then fills the
    // cleared area.
    DrawDib(hdc, pMask, x, y, SRCAND, hMaskPal);
    if (hMaskPal)
        DeleteObject(hMaskPal);
    HPALETTE hPal = View_CreateDibPalette(pImage);
    DrawDib(hdc, pImage, x, y, SRCINVERT, hPal);
    return hPal;
}

void View_DrawQualityBadge(HDC hdc, const RECT* prc, const OEMDEV* pOemDev) {
    WORD wImage, wMask;
    View_GetQualityBadgeIds(pOemDev, &wImage, &wMask);
    // The id lookup yields 0 for a null pOemDev, so this test also covers the later reads through
    // that pointer.
    if (!hdc || !prc || wImage == 0)
        return;
    WORD wPicture, wPictureMask;
    View_GetQualityPictureIds(pOemDev, TRUE, &wPicture, &wPictureMask);
    // Loaded only for its height, which sets the badge's vertical position.
    const BITMAPINFOHEADER* pPicture = LoadDib(wPicture);
    HINSTANCE hInst = GetImgResInst();
    HBITMAP hImage = hInst ? LoadBitmapW(hInst, MAKEINTRESOURCEW(wImage)) : nullptr;
    HBITMAP hMask = hInst ? LoadBitmapW(hInst, MAKEINTRESOURCEW(wMask)) : nullptr;
    HDC hMem = CreateCompatibleDC(hdc);
    if (pPicture && hImage && hMask && hMem) {
        const BYTE n = pOemDev->nColorMatch;
        const INT x = 15;
        // Measures from the top of the centred picture. For a rectangle from 0 to 200 and a
        // picture 100 high that is 100 - 50 + 3 = 53, or 67 when nColorMatch is 3 or 6.
        const INT y = prc->top + (prc->bottom - prc->top) / 2 - abs(pPicture->biHeight) / 2 +
                      (n == 3 || n == 6 ? 17 : 3);
        BITMAP bm = {};
        GetObjectW(hMask, sizeof(bm), &bm);
        // hOld is the DC's original bitmap. It is selected back at the end so that neither loaded
        // bitmap is still in the DC when it is deleted.
        HGDIOBJ hOld = SelectObject(hMem, hMask);
        BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, hMem, 0, 0, SRCAND);
        GetObjectW(hImage, sizeof(bm), &bm);
        SelectObject(hMem, hImage);
        BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, hMem, 0, 0, SRCINVERT);
        SelectObject(hMem, hOld);
    }
    // Reached after partial failures too, so each handle is tested by itself.
    if (hMem)
        DeleteDC(hMem);
    if (hImage)
        DeleteObject(hImage);
    if (hMask)
        DeleteObject(hMask);
}

// Expects prcItem to start at 0, 0: the drawing uses its coordinates, while the memory picture and
// the final copy start at the origin.
void View_DrawQualityPreview(HDC hdc, const RECT* prcItem, LPCPROPSHEETPAGEW pSheet, BOOL bBackup) {
    if (!hdc || !prcItem || !pSheet)
        return;
    const OEMDEV* pOemDev = bBackup ? UiGetSheetBackupDevmode(pSheet) : UiGetPrivDevmode(pSheet);
    const INT w = prcItem->right - prcItem->left;
    const INT h = prcItem->bottom - prcItem->top;
    if (!pOemDev || w <= 0 || h <= 0)
        return;
    ViewMemoryDc mem(hdc, w, h);
    if (!mem)
        return;
    HDC hMem = mem.Dc();
    const RECT rcFill = {0, 0, w, h};
    FillRect(hMem, &rcFill, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    View_DrawFrame(hMem, prcItem);
    HPALETTE hPal = View_DrawQualityPicture(hMem, pOemDev, prcItem->left + w / 2, prcItem->top + h / 2);
    View_DrawQualityBadge(hMem, prcItem, pOemDev);
    // Drawn a second time because the picture and badge may have covered parts of the frame.
    View_DrawFrame(hMem, prcItem);
    HPALETTE hOldPal = nullptr;
    // Realized on the target before the copy, so that a palette display has the picture's colours
    // when the pixels arrive.
    if (hPal) {
        hOldPal = SelectPalette(hdc, hPal, FALSE);
        RealizePalette(hdc);
    }
    BitBlt(hdc, 0, 0, w, h, hMem, 0, 0, SRCCOPY);
    // The previous palette is selected back first, then the picture's palette, owned here, is
    // deleted.
    if (hPal) {
        if (hOldPal)
            SelectPalette(hdc, hOldPal, TRUE);
        RealizePalette(hdc);
        DeleteObject(hPal);
    }
}
