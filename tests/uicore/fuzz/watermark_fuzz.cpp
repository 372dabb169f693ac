/*
 * Draws one watermark, described by the input, on a memory DC and aborts when the DC's state
 * differs afterwards. The DC is first given settings other than its defaults, so a drawing that
 * only resets them is noticed too. After the comparison, the optional callback receives numbers
 * that tell apart the kinds of record drawn.
 */
#include "watermark_fuzz.hpp"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <windows.h>

#include <drvrecords.h>

#include "udcjobsteps.h"

namespace {

// The faces a record may name besides its own bytes: one with a bold form, one without, one not installed.
const char16_t* const kFaces[] = {u"Arial", u"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF", u"Times New Roman",
                                  u"No Such Face"};

// Reads a little-endian number and moves at past it: bytes 2C 01 give 300. Bytes beyond the end
// count as zero, and at then stops moving.
uint32_t Take(const uint8_t* data, size_t size, size_t& at, size_t bytes) {
    uint32_t v = 0;
    for (size_t i = 0; i < bytes && at < size; ++i, ++at) {
        v |= static_cast<uint32_t>(data[at]) << (8 * i);
    }
    return v;
}

struct DcState {
    HGDIOBJ font, pen, brush, bitmap;
    COLORREF text, back;
    int bkMode, fillMode, rop2, graphicsMode, mapMode;
    UINT align;
    POINT current;
    XFORM xf;
    // The transform is compared bit for bit, so even 0.0 against -0.0 counts as a change.
    bool operator==(const DcState& o) const {
        return font == o.font && pen == o.pen && brush == o.brush && bitmap == o.bitmap && text == o.text &&
               back == o.back && bkMode == o.bkMode && fillMode == o.fillMode && rop2 == o.rop2 &&
               graphicsMode == o.graphicsMode && mapMode == o.mapMode && align == o.align &&
               current.x == o.current.x && current.y == o.current.y &&
               std::memcmp(&xf, &o.xf, sizeof(xf)) == 0;
    }
};

DcState StateOf(HDC hdc) {
    // Zeroed first, so a query that fails without writing leaves the same value in both snapshots.
    DcState s{};
    s.font = GetCurrentObject(hdc, OBJ_FONT);
    s.pen = GetCurrentObject(hdc, OBJ_PEN);
    s.brush = GetCurrentObject(hdc, OBJ_BRUSH);
    s.bitmap = GetCurrentObject(hdc, OBJ_BITMAP);
    s.text = GetTextColor(hdc);
    s.back = GetBkColor(hdc);
    s.bkMode = GetBkMode(hdc);
    s.fillMode = GetPolyFillMode(hdc);
    s.rop2 = GetROP2(hdc);
    s.graphicsMode = GetGraphicsMode(hdc);
    s.mapMode = GetMapMode(hdc);
    s.align = GetTextAlign(hdc);
    GetCurrentPositionEx(hdc, &s.current);
    GetWorldTransform(hdc, &s.xf);
    return s;
}

} // namespace

int WatermarkFuzzOne(const uint8_t* data, size_t size, PFN_WATERMARKFEATURE pfnFeature) {
    std::vector<BYTE> buf(sizeof(OEMDEV), 0);
    auto* o = reinterpret_cast<POEMDEV>(buf.data());
    std::memcpy(&o->WmkInfo, data, size < sizeof(WMINFO) ? size : sizeof(WMINFO));
    // Starts past the record even when the input is shorter; the Take calls then all return 0,
    // giving a resolution of 1 and an empty page.
    size_t at = sizeof(WMINFO);
    // Sizes that keep one input quick: the drawing's cost grows with the font and the page.
    o->nResoH = static_cast<SHORT>(Take(data, size, at, 2) % 600) + 1;
    o->nResoV = static_cast<SHORT>(Take(data, size, at, 2) % 600) + 1;
    o->nColorMode = static_cast<BYTE>(Take(data, size, at, 1));
    LONG w = static_cast<LONG>(Take(data, size, at, 2) % 640);
    LONG h = static_cast<LONG>(Take(data, size, at, 2) % 640);
    uint32_t face = Take(data, size, at, 1);
    o->WmkInfo.wSize = static_cast<WORD>(o->WmkInfo.wSize % 100);
    // Remainders 0 to 3 choose a listed face; 4 keeps the name bytes from the record. The field is
    // cleared first so that nothing of the old name follows the new one.
    if (face % 5 != 4) {
        std::memset(o->WmkInfo.szFontName, 0, sizeof(o->WmkInfo.szFontName));
        const char16_t* f = kFaces[face % 5];
        std::memcpy(o->WmkInfo.szFontName, f, std::char_traits<char16_t>::length(f) * 2);
    }
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(hdc, 64, 64);
    HGDIOBJ oldBm = SelectObject(hdc, bm);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    // The same byte's top bit turns the DC: 0x80 is 128, which gives face 3 and the transform.
    // GM_ADVANCED must come first, since SetWorldTransform fails without it.
    if (face & 0x80) {
        SetGraphicsMode(hdc, GM_ADVANCED);
        XFORM turned = {0.5F, 0.5F, -0.5F, 0.5F, 3.0F, 4.0F};
        SetWorldTransform(hdc, &turned);
    }
    // With TA_UPDATECP, text output moves the current position, so the drawing has to put back the
    // point (5, 7) as well as the alignment.
    SetTextAlign(hdc, TA_UPDATECP | TA_RIGHT | TA_BOTTOM);
    MoveToEx(hdc, 5, 7, nullptr);
    DcState before = StateOf(hdc);
    BOOL drawn = Udc_DrawWatermark(hdc, o, w, h);
    if (!(StateOf(hdc) == before)) {
        std::abort(); // the DC is not as the application left it
    }
    if (pfnFeature != nullptr) {
        // Each property has its own base number to keep its values apart from the others. A
        // reduced angle of -45 is reported as 64 + 135 = 199.
        pfnFeature(drawn ? 1 : 0);
        pfnFeature(2 + face % 5);
        pfnFeature(8 + o->WmkInfo.wFrame % 4);
        pfnFeature(16 + (o->WmkInfo.nStyle & 7));
        pfnFeature(32 + (o->WmkInfo.bMultiStamp ? 1 : 0) + (o->WmkInfo.bBkGrnd ? 2 : 0) +
                   (o->nColorMode == 1 ? 4 : 0));
        pfnFeature(64 + static_cast<uint32_t>(Udc_ReduceAngle(o->WmkInfo.nAngle) + 180));
    }
    // The old objects go back in first, because a bitmap or brush still selected into a DC must
    // not be deleted.
    SelectObject(hdc, oldBrush);
    DeleteObject(brush);
    SelectObject(hdc, oldBm);
    DeleteObject(bm);
    DeleteDC(hdc);
    return 0;
}
