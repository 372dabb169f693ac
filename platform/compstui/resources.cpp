// The service's own strings and its printer icon, which callers name by number.
#include <compstui.h>

#include <winplat/compstui.hpp>

namespace winplat::compstui {

namespace {

// One string of the service in both languages it speaks; String picks between them by the user's
// UI language.
struct Text {
    UINT id;
    const char16_t* english;
    const char16_t* japanese;
};

const Text kTexts[] = {
    {IDS_CPSUI_PRINTER, u"Printer", u"プリンタ"},         {IDS_CPSUI_PORTRAIT, u"Portrait", u"縦"},
    {IDS_CPSUI_LANDSCAPE, u"Landscape", u"横"},           {IDS_CPSUI_NUP_NORMAL, u"1 Up", u"1 ページ/枚"},
    {IDS_CPSUI_NUP_TWOUP, u"2 Up", u"2 ページ/枚"},       {IDS_CPSUI_NUP_FOURUP, u"4 Up", u"4 ページ/枚"},
    {IDS_CPSUI_NUP_SIXUP, u"6 Up", u"6 ページ/枚"},       {IDS_CPSUI_NUP_NINEUP, u"9 Up", u"9 ページ/枚"},
    {IDS_CPSUI_NUP_SIXTEENUP, u"16 Up", u"16 ページ/枚"},
};

bool Japanese() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

} // namespace

// An id outside the table gives an empty string, which CommonPropertySheetUIW takes as its cue to
// look for the title in the caller's module.
std::u16string String(UINT id) {
    for (const auto& t : kTexts)
        if (t.id == id)
            return Japanese() ? t.japanese : t.english;
    return {};
}

// The printer icon: a grey body with a paper tray and a sheet coming out, on a transparent ground.
HICON PrinterIcon(int cx, int cy) {
    if (cx <= 0)
        cx = 32;
    if (cy <= 0)
        cy = 32;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP color = CreateCompatibleBitmap(screen, cx, cy);
    HBITMAP mask = CreateBitmap(cx, cy, 1, 1, nullptr);
    ReleaseDC(nullptr, screen);
    // The shapes are laid out on a 32 by 32 grid and scaled with integer division: at 16 by 16 the
    // paper (9, 3, 23, 13) becomes (4, 1, 11, 6).
    auto scaled = [&](int x, int y, int r, int b) {
        return RECT{x * cx / 32, y * cy / 32, r * cx / 32, b * cy / 32};
    };
    RECT all{0, 0, cx, cy};
    HGDIOBJ old = SelectObject(dc, color);
    // Where the mask is white the colour bitmap is XORed onto the screen, so the ground has to be
    // black to leave it unchanged.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HBRUSH body = CreateSolidBrush(RGB(128, 128, 128));
    HBRUSH dark = CreateSolidBrush(RGB(64, 64, 64));
    RECT paper = scaled(9, 3, 23, 13), box = scaled(3, 12, 29, 24), slot = scaled(6, 20, 26, 22),
         sheet = scaled(8, 21, 24, 29);
    FillRect(dc, &paper, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FillRect(dc, &box, body);
    FillRect(dc, &slot, dark);
    FillRect(dc, &sheet, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(dc, mask);
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Black in the mask makes a pixel opaque. The slot lies wholly inside the box, so it needs no
    // rectangle of its own.
    for (const RECT& r : {paper, box, sheet})
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Both bitmaps must be out of the DC before the icon is made from them and they are deleted.
    SelectObject(dc, old);
    DeleteObject(body);
    DeleteObject(dark);
    DeleteDC(dc);
    ICONINFO info{TRUE, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies the bitmaps, so these two are freed here, while the icon is the
    // caller's to destroy.
    DeleteObject(mask);
    DeleteObject(color);
    return icon;
}

} // namespace winplat::compstui
