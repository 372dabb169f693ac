/*
 * Builds a one-bit tile from the job's stamp text and background pictures and repeats it across
 * the page. GrTileCopyProtect is the entry for a page: when the writer state holds no tile size it
 * has GrBuildCopyProtectPattern load the pictures, render the text into a mask and its inverse,
 * combine them and capture the result as a user stream. After that a page only executes the stream
 * at each tile position. The tile size in the writer state is shared by both steps and doubles as
 * the sign that the stream exists. Both steps disturb the writer's shadow state, so each resets it
 * before returning.
 */
#include "graphics/copyprotect.h"

#include <algorithm>
#include <cstring>

#include "graphics/graphics.h"
#include "pclxl/xlcore.h"
#include "pclxl/xlgstate.h"
#include "pclxl/xlpage.h"
#include "pclxl/xlpath.h"
#include "render/description.h"
#include "render/framing.h"
#include "render/pagestore.h"
#include "render/sink.h"

namespace {

constexpr LONG kMaxPatternSide = 4096; // no pattern picture is larger
constexpr LONG kMaxTileSide = 32767;   // tile positions and sizes are 16-bit on the printer
constexpr DWORD kStreamBuffer = 65536; // the work buffer of the stream definition
constexpr BYTE kClipInterior = 0;      // ClipRegion eInterior

// Built-in pattern kind 1: 16 x 16, two bytes a row.
constexpr BYTE kBuiltinA[16][2] = {{0x0F, 0xFF}, {0x0F, 0xFF}, {0x0F, 0xFF}, {0x0F, 0xFF},
                                   {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF},
                                   {0xFF, 0x0F}, {0xFF, 0x0F}, {0xFF, 0x0F}, {0xFF, 0x0F},
                                   {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}};
// Built-in pattern kind 2: one byte a row, repeated across the row.
constexpr BYTE kBuiltinB[4] = {0x77, 0xFF, 0xDD, 0xFF};

VOID* Alloc(SIZE_T cb) {
    // The zero fill is relied on: GrBlitGlyphBits only sets bits, so the block for the tile masks
    // has to start out blank.
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cb);
}
VOID Free(VOID* p) {
    if (p != nullptr) {
        HeapFree(GetProcessHeap(), 0, p);
    }
}

LONG RoundUp(LONG v, LONG m) {
    // Integer division drops the remainder: RoundUp(130, 64) is 193 / 64 * 64 = 192. A multiple of
    // zero or less returns v unchanged and avoids a division by zero.
    return m <= 0 ? v : (v + m - 1) / m * m;
}

// A face that a font of this DC's list carries.
int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM lParam) {
    *reinterpret_cast<BOOL*>(lParam) = TRUE;
    // Returning 0 ends the enumeration, since one match is enough.
    return 0;
}
BOOL FaceExists(HDC hdc, const WCHAR* pszFace) {
    if (pszFace == nullptr || pszFace[0] == 0) {
        return FALSE;
    }
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(lf.lfFaceName, pszFace, LF_FACESIZE);
    BOOL bFound = FALSE;
    EnumFontFamiliesExW(hdc, &lf, FaceFound, reinterpret_cast<LPARAM>(&bFound), 0);
    return bFound;
}

// Selects the first face that has every character of the text; nullptr (the DC's default font) when none
// has. The previous font is returned in *phOld.
HFONT SelectStampFont(HDC hdc, const OEMDEV* pOem, const WCHAR* pszText, int cch, HGDIOBJ* phOld,
                      LONG* pnTenths) {
    *pnTenths = 0;
    // The job's own font is tried first, then the default settings' font.
    const WCHAR* faces[2] = {pOem->szCPFontName, RdGetDefaultOemDev()->szCPFontName};
    LONG nPoints = pOem->nPatternSize == 0 ? 48 : pOem->nPatternSize == 3 ? 78 : 63;
    // Tenths of a degree, counted counterclockwise: 450 makes the text climb to the right, -450
    // makes it fall. The caller learns the angle only if a font is chosen; the DC's default font
    // is drawn level.
    LONG nTenths = pOem->nAngle == 0 ? 450 : pOem->nAngle == 2 ? -450 : 0;
    // One extra WORD keeps the allocation above zero bytes for an empty text.
    WORD* pIdx = static_cast<WORD*>(Alloc(static_cast<SIZE_T>(cch) * sizeof(WORD) + sizeof(WORD)));
    if (pIdx == nullptr) {
        return nullptr;
    }
    HFONT hChosen = nullptr;
    for (const WCHAR* face : faces) {
        WCHAR szFace[LF_FACESIZE] = {};
        memcpy(szFace, face,
               sizeof(WCHAR) * (LF_FACESIZE - 1)); // settings hold 32 characters, not always ended
        if (!FaceExists(hdc, szFace)) {
            continue;
        }
        LOGFONTW lf{};
        // A negative height asks for the character height without internal leading. At 600 dots
        // per inch, 48 points give -(48 * 600 / 72) = -400.
        lf.lfHeight = -MulDiv(nPoints, pOem->nResoV, 72);
        lf.lfEscapement = nTenths;
        lf.lfOrientation = nTenths;
        lf.lfCharSet = DEFAULT_CHARSET;
        lstrcpynW(lf.lfFaceName, szFace, LF_FACESIZE);
        HFONT h = CreateFontIndirectW(&lf);
        if (h == nullptr) {
            continue;
        }
        HGDIOBJ hOld = SelectObject(hdc, h);
        // With this flag GDI writes 0xFFFF for a character the font lacks, so a single such index
        // rejects the face.
        BOOL bAll = GetGlyphIndicesW(hdc, pszText, cch, pIdx, GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR &&
                    std::find(pIdx, pIdx + cch, static_cast<WORD>(0xFFFF)) == pIdx + cch;
        // The accepted font stays selected in the DC, because the caller measures and draws with
        // it. The caller must select *phOld back before it deletes the font.
        if (bAll) {
            *phOld = hOld;
            *pnTenths = nTenths;
            hChosen = h;
            break;
        }
        // A font must not be deleted while it is selected, so the old one goes back first.
        SelectObject(hdc, hOld);
        DeleteObject(h);
    }
    Free(pIdx);
    return hChosen;
}

// The upright bounds of the glyphs' black boxes of a turned run whose pen starts at (0, 0) (device
// coordinates, growing downwards); FALSE when no glyph has a box.
BOOL TurnedRunBounds(HDC hdc, const WCHAR* pszText, int cch, RECT* prc) {
    // Each FIXED is written as fraction then whole part, so {0, 1} is 1.0 and the matrix leaves
    // the glyph unchanged.
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    LONG penX = 0, penY = 0;
    BOOL bAny = FALSE;
    for (int i = 0; i < cch; ++i) {
        GLYPHMETRICS gm{};
        if (GetGlyphOutlineW(hdc, pszText[i], GGO_METRICS, &gm, 0, nullptr, &identity) == GDI_ERROR) {
            continue;
        }
        // The glyph origin counts upwards from the baseline while the box counts downwards. With
        // the pen at y 0, an origin of 30 and a box 40 high, the box runs from -30 to 10.
        RECT box{penX + gm.gmptGlyphOrigin.x, penY - gm.gmptGlyphOrigin.y,
                 penX + gm.gmptGlyphOrigin.x + static_cast<LONG>(gm.gmBlackBoxX),
                 penY - gm.gmptGlyphOrigin.y + static_cast<LONG>(gm.gmBlackBoxY)};
        if (!bAny) {
            *prc = box;
        } else {
            UnionRect(prc, prc, &box);
        }
        bAny = TRUE;
        // A turned font advances on both axes, so the pen has to follow gmCellIncY too.
        // GrRenderStampText moves its pen by the same steps; if the two differed, glyphs would
        // land outside the bounds measured here.
        penX += gm.gmCellIncX;
        penY -= gm.gmCellIncY; // the glyph's metrics count upwards
    }
    return bAny;
}

// A pattern for the tile: the loaded picture, or none (the built-in kind stands in).
const BITMAP* Loaded(const BITMAP& bm) {
    return bm.bmBits != nullptr ? &bm : nullptr;
}

// The tile image sent into the current output with the two-entry palette, ANDed with the page.
BOOL SendTile(RDPDEV* pdev, SURFOBJ* psoTile, const OEMDEV* pOem, LONG cx, LONG cy) {
    ULONG aulPalette[2];
    GrCopyProtectPalette(pOem, aulPalette);
    // A translation table of the driver's own: readers take pulXlate and never ask the engine about it.
    XLATEOBJ xlo{};
    xlo.flXlate = XO_TABLE;
    xlo.iSrcType = PAL_INDEXED;
    xlo.iDstType = PAL_RGB;
    xlo.cEntries = 2;
    xlo.pulXlate = aulPalette;
    XlWriteSetPageScale(pdev, 1000000, 1000000);
    RECTL rc{0, 0, cx, cy};
    POINTL pt{0, 0};
    // The ROP4 holds 0x88, destination AND source, in both halves. A white palette entry therefore
    // leaves the page as it is and only the ink entry marks it.
    return GrBitBlt(pdev, nullptr, psoTile, nullptr, &xlo, &rc, &pt, nullptr, 0x8888);
}

// Captures the tile into a store of its own and defines it as the stream; the page's capture switch and
// store, its marks and its marked-area list are as before.
BOOL DefineTileStream(RDPDEV* pdev, SURFOBJ* psoTile, const OEMDEV* pOem, LONG cx, LONG cy) {
    XLSTATE& xl = pdev->Xl;
    PAGESTORE* pStore = RdCreatePageStore(0, PAGESTORE_MEMORY);
    BYTE* pbBuffer = static_cast<BYTE*>(Alloc(kStreamBuffer));
    BOOL bOk = FALSE;
    if (pStore != nullptr && pbBuffer != nullptr) {
        // These four values belong to the page being written. They are saved before the output is
        // pointed at the tile's own store, and put back whether or not the send worked.
        DWORD bCapture = xl.bCapture;
        VOID* pPageStore = xl.pPageStore;
        DWORD dwMarks = xl.dwPageMarks;
        DWORD cRects = xl.cMarkedRects;
        xl.bCapture = 1;
        xl.pPageStore = pStore;
        BOOL bSent = SendTile(pdev, psoTile, pOem, cx, cy);
        xl.bCapture = bCapture;
        xl.pPageStore = pPageStore;
        xl.dwPageMarks = dwMarks;
        // Only the count is put back, as the array may have been reallocated meanwhile. The
        // minimum drops rectangles the tile added, and does not raise the count again if the list
        // was emptied.
        xl.cMarkedRects = std::min(xl.cMarkedRects, cRects);
        // What the tile set in the writer's shadow was written into the stream, not into the page.
        RdResetXlGraphicsState(pdev);
        GrForgetClip(pdev);
        if (bSent) {
            // RdDefineStream takes its data from a page record, so the store is wrapped in a
            // temporary one with an empty page setup.
            PAGEREC rec{};
            RDPAGESETUP setup{};
            RdInitPageRecord(&rec, 0, pStore, &setup);
            bOk = RdDefineStream(pdev, &rec, GR_CP_STREAM, pbBuffer, kStreamBuffer);
        }
    }
    Free(pbBuffer);
    if (pStore != nullptr) {
        RdDestroyPageStore(pStore);
    }
    return bOk;
}

} // namespace

VOID GrPatternIds(BOOL bB, SHORT nColor, WORD (&awIds)[3]) {
    WORD base = bB ? GR_CP_PATTERN_B : GR_CP_PATTERN_A;
    WORD first = nColor == 6 ? base + 1 : nColor == 7 ? base + 2 : base;
    // The other colour's picture is the second choice and the black one the last. Pattern A with
    // colour 6 gives 1002, 1003, 1001; for black all three entries are 1001.
    WORD swapped = first == base + 1 ? base + 2 : first == base + 2 ? base + 1 : base;
    awIds[0] = first;
    awIds[1] = swapped;
    awIds[2] = base;
}

WORD GrBackgroundId(BYTE nBackPattern) {
    // Choice 2 gives 1011 - 1 + 2 = 1012 and choice 8 gives 1018. Choices 0, 1 and anything above
    // 8 use 1011.
    return nBackPattern >= 2 && nBackPattern <= 8 ? static_cast<WORD>(GR_CP_BACKGROUND - 1 + nBackPattern)
                                                  : GR_CP_BACKGROUND;
}

VOID GrCopyProtectPalette(const OEMDEV* pOem, ULONG (&aulPalette)[2]) {
    SHORT nColor = pOem->bCompositeMethod ? pOem->nCPE_CP_Color : pOem->nCPE_SS_Color;
    ULONG ink = nColor == 6 ? 0xFF00FF : nColor == 7 ? 0xFFFF00 : 0x000000;
    // The two modes are opposite. In a plain tile a set bit is text and takes the ink; in a latent
    // one a set bit is bare paper and the clear bits take the ink.
    aulPalette[0] = pOem->bCompositeMethod ? ink : 0xFFFFFF;
    aulPalette[1] = pOem->bCompositeMethod ? 0xFFFFFF : ink;
}

SIZEL GrCopyProtectTileSize(LONG cx, LONG cy, LONG cxPattern, LONG cyPattern) {
    // The width leaves one text height free on each side. Rounding to whole backgrounds lets the
    // background run on unbroken from tile to tile: a text of 200 x 50 over 64 x 64 gives 300 x
    // 50, rounded to 320 x 64.
    return SIZEL{RoundUp(cx + 2 * cy, cxPattern), RoundUp(cy, cyPattern)};
}

VOID GrStampText(const OEMDEV* pOem, WCHAR* pszOut, size_t cchOut) {
    if (cchOut == 0) {
        return;
    }
    pszOut[0] = 0;
    if (pOem->nFixedStamp == 100) {
        // The custom text may fill its array without a terminator, so the loop is bounded by the
        // array as well as by the output, with one place kept for the final zero.
        size_t n = std::min(cchOut - 1, std::size(pOem->szCPText));
        size_t i = 0;
        for (; i < n && pOem->szCPText[i] != 0; ++i) {
            pszOut[i] = pOem->szCPText[i];
        }
        pszOut[i] = 0;
    } else if (const RDCPSTRING* rows = RdGetCopyProtectStrings(); rows != nullptr) {
        // A row with cbSize 0 ends the table, even before RD_CPSTRING_ROWS is reached.
        for (size_t r = 0; r < RD_CPSTRING_ROWS && rows[r].cbSize != 0; ++r) {
            if (rows[r].nId == pOem->nFixedStamp) {
                // lstrcpynW copies at most one character less than its limit, so no more than
                // RD_CPSTRING_TEXT characters are read from the row, terminated or not.
                lstrcpynW(pszOut, rows[r].szText,
                          static_cast<int>(std::min<size_t>(cchOut, RD_CPSTRING_TEXT + 1)));
                break;
            }
        }
    }
    if (pszOut[0] == 0) {
        lstrcpynW(pszOut, u"Copy Protect", static_cast<int>(cchOut));
    }
}

DWORD GrLoadPatternBitmap(HMODULE hLib, WORD wId, BITMAP* pbm) {
    *pbm = BITMAP{};
    HANDLE h = LoadImageW(hLib, MAKEINTRESOURCEW(wId), IMAGE_BITMAP, 0, 0, LR_MONOCHROME);
    if (h == nullptr) {
        return 0;
    }
    auto hbm = static_cast<HBITMAP>(h);
    BITMAP bm{};
    LONG cbRead = 0;
    // GrOrPattern divides by the width in bytes and by the height, so neither may be zero, and the
    // width must be a multiple of 8 for whole bytes to repeat. The upper limits keep the size
    // product within a LONG: at most 4096 * 4096 = 16777216 bytes.
    if (GetObjectW(hbm, sizeof(bm), &bm) == sizeof(bm) && bm.bmBitsPixel == 1 && bm.bmPlanes == 1 &&
        bm.bmWidth >= 8 && bm.bmWidth % 8 == 0 && bm.bmWidth <= kMaxPatternSide && bm.bmHeight > 0 &&
        bm.bmHeight <= kMaxPatternSide && bm.bmWidthBytes >= bm.bmWidth / 8 &&
        bm.bmWidthBytes <= kMaxPatternSide) {
        LONG cb = bm.bmWidthBytes * bm.bmHeight;
        auto* pBits = static_cast<BYTE*>(Alloc(static_cast<SIZE_T>(cb)));
        if (pBits != nullptr) {
            cbRead = GetBitmapBits(hbm, cb, pBits);
            if (cbRead == cb) {
                // The record is handed out only after a complete read. It points to the heap copy,
                // so it outlives the GDI bitmap deleted below.
                bm.bmBits = pBits;
                *pbm = bm;
            } else {
                Free(pBits);
                cbRead = 0;
            }
        }
    }
    DeleteObject(hbm);
    return static_cast<DWORD>(cbRead);
}

VOID GrFreePatternBitmap(BITMAP* pbm) {
    // The record is emptied after the free, so a second call finds a null pointer and does
    // nothing.
    Free(pbm->bmBits);
    *pbm = BITMAP{};
}

VOID GrBlitGlyphBits(BITMAP* pbm, const BYTE* pGlyph, LONG cx, LONG cy, LONG x, LONG y) {
    if (pbm->bmBits == nullptr || pGlyph == nullptr || cx <= 0 || cy <= 0) {
        return;
    }
    // GGO_BITMAP rows are padded to 32 bits: 20 pixels take 4 bytes, 33 pixels take 8.
    const LONG cbGlyphRow = (cx + 31) / 32 * 4;
    auto* pBits = static_cast<BYTE*>(pbm->bmBits);
    for (LONG r = 0; r < cy; ++r) {
        const LONG dy = y + r;
        if (dy < 0 || dy >= pbm->bmHeight) {
            continue;
        }
        const BYTE* src = pGlyph + static_cast<ptrdiff_t>(r) * cbGlyphRow;
        BYTE* dst = pBits + static_cast<ptrdiff_t>(dy) * pbm->bmWidthBytes;
        for (LONG gx = 0; gx < cx; ++gx) {
            const LONG dx = x + gx;
            // The leftmost pixel is the highest bit of a byte. Pixel 10 is in byte 1 under mask
            // 0x80 >> 2 = 0x20.
            if (dx >= 0 && dx < pbm->bmWidth && (src[gx / 8] & (0x80 >> (gx % 8))) != 0) {
                dst[dx / 8] = static_cast<BYTE>(dst[dx / 8] | (0x80 >> (dx % 8)));
            }
        }
    }
}

VOID GrOrPattern(BITMAP* pTarget, const BITMAP* pPattern, INT nKind) {
    auto* pBits = static_cast<BYTE*>(pTarget->bmBits);
    if (pBits == nullptr) {
        return;
    }
    for (LONG r = 0; r < pTarget->bmHeight; ++r) {
        BYTE* row = pBits + static_cast<ptrdiff_t>(r) * pTarget->bmWidthBytes;
        for (LONG b = 0; b < pTarget->bmWidthBytes; ++b) {
            BYTE v;
            // The column wraps at the picture's width rather than its row stride, so padding bytes
            // are not tiled in. A picture 64 pixels wide has 8 bytes a row, and target byte 9
            // takes byte 1.
            if (pPattern != nullptr && pPattern->bmBits != nullptr) {
                v = static_cast<const BYTE*>(
                    pPattern->bmBits)[(r % pPattern->bmHeight) * pPattern->bmWidthBytes +
                                      b % (pPattern->bmWidth / 8)];
            } else if (nKind == GR_CP_BUILTIN_A) {
                v = kBuiltinA[r % 16][b % 2];
            } else {
                v = kBuiltinB[r % 4];
            }
            row[b] |= v;
        }
    }
}

VOID GrMergeCopyProtect(SURFOBJ* pso, const BITMAP* pBackground, const BITMAP* pT, const BITMAP* pW) {
    auto* pDst = static_cast<BYTE*>(pso->pvScan0);
    const auto* bg = static_cast<const BYTE*>(pBackground->bmBits);
    const auto* t = static_cast<const BYTE*>(pT->bmBits);
    const auto* w = static_cast<const BYTE*>(pW->bmBits);
    for (LONG y = 0; y < pso->sizlBitmap.cy; ++y) {
        BYTE* row = pDst + static_cast<ptrdiff_t>(y) * pso->lDelta;
        // The loop runs over T's row bytes, so the surface must be at least as wide as T; the
        // caller creates it with T's size.
        for (LONG i = 0; i < pT->bmWidthBytes; ++i) {
            BYTE b =
                bg[(y % pBackground->bmHeight) * pBackground->bmWidthBytes + i % pBackground->bmWidthBytes];
            BYTE tt = t[(y % pT->bmHeight) * pT->bmWidthBytes + i % pT->bmWidthBytes];
            BYTE ww = w[(y % pW->bmHeight) * pW->bmWidthBytes + i % pW->bmWidthBytes];
            // Where T is set, the left side is 1 and the result is W; elsewhere W is 1 from its
            // inverted text and the result is the background. The text thus shows what was ORed
            // into W, its surroundings what was ORed into the background.
            row[i] = static_cast<BYTE>((b | tt) & ww);
        }
    }
}

LONG GrRenderStampText(RDPDEV* pdev, const OEMDEV* pOem, BITMAP* pT, BITMAP* pW) {
    UNREFERENCED_PARAMETER(pdev);
    WCHAR szText[RD_CPSTRING_TEXT + 1];
    GrStampText(pOem, szText, std::size(szText));
    const int cch = lstrlenW(szText);
    // Read before the loop below overwrites W's geometry with the tile's.
    const LONG cxPattern = pW->bmWidth, cyPattern = pW->bmHeight;
    HDC hdc = GetDC(nullptr);
    if (hdc == nullptr) {
        return 0;
    }
    HGDIOBJ hOld = nullptr;
    LONG nTenths = 0;
    HFONT hFont = SelectStampFont(hdc, pOem, szText, cch, &hOld, &nTenths);
    LONG result = 0;
    SIZE ext{};
    TEXTMETRICW tm{};
    if (GetTextExtentPoint32W(hdc, szText, cch, &ext) && GetTextMetricsW(hdc, &tm) && ext.cx > 0 &&
        ext.cy > 0) {
        // Level text: cx + 2 cy by cy, the pen on the baseline one text height from the left. A turned run
        // takes the bounds of its glyphs instead, so that the whole stamp lies inside the tile.
        SIZEL tile = GrCopyProtectTileSize(ext.cx, ext.cy, cxPattern, cyPattern);
        POINT pen{ext.cy, tm.tmAscent};
        RECT run{};
        // GetTextExtentPoint32W measures as if the text were level, so a turned run needs its real
        // bounds. If no glyph could be measured, the level layout stays.
        if (nTenths != 0 && TurnedRunBounds(hdc, szText, cch, &run)) {
            tile = SIZEL{RoundUp(run.right - run.left + 2 * ext.cy, cxPattern),
                         RoundUp(run.bottom - run.top, cyPattern)};
            // Moves the run so that its topmost ink is on row 0 and its leftmost ink one text
            // height in. With left -10, top -300 and a text height of 80, the pen starts at (90,
            // 300).
            pen = POINT{ext.cy - run.left, -run.top};
        }
        LONG cbRow = (tile.cx + 7) / 8;
        if (tile.cx > 0 && tile.cy > 0 && tile.cx <= kMaxTileSide && tile.cy <= kMaxTileSide) {
            SIZE_T cbBitmap = static_cast<SIZE_T>(cbRow) * static_cast<SIZE_T>(tile.cy);
            // One allocation holds both masks, T first and W right after it. W's pointer must
            // therefore never be freed on its own.
            auto* pBlock = static_cast<BYTE*>(Alloc(2 * cbBitmap));
            if (pBlock != nullptr) {
                for (BITMAP* p : {pT, pW}) {
                    *p = BITMAP{};
                    p->bmWidth = tile.cx;
                    p->bmHeight = tile.cy;
                    p->bmWidthBytes = cbRow;
                    p->bmPlanes = 1;
                    p->bmBitsPixel = 1;
                }
                pT->bmBits = pBlock;
                pW->bmBits = pBlock + cbBitmap;
                const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
                LONG penX = pen.x, penY = pen.y;
                for (int i = 0; i < cch; ++i) {
                    GLYPHMETRICS gm{};
                    // The first call only asks for the size. A glyph without pixels, such as a
                    // space, reports 0 and is not drawn.
                    DWORD cb = GetGlyphOutlineW(hdc, szText[i], GGO_BITMAP, &gm, 0, nullptr, &identity);
                    BYTE* pGlyph = cb != GDI_ERROR && cb > 0 ? static_cast<BYTE*>(Alloc(cb)) : nullptr;
                    if (pGlyph != nullptr && GetGlyphOutlineW(hdc, szText[i], GGO_BITMAP, &gm, cb, pGlyph,
                                                              &identity) != GDI_ERROR) {
                        GrBlitGlyphBits(pT, pGlyph, static_cast<LONG>(gm.gmBlackBoxX),
                                        static_cast<LONG>(gm.gmBlackBoxY), penX + gm.gmptGlyphOrigin.x,
                                        penY - gm.gmptGlyphOrigin.y);
                    } else {
                        // Nothing to draw, but the metrics are still needed to advance the pen;
                        // without them the next glyph would land on this one's place.
                        GetGlyphOutlineW(hdc, szText[i], GGO_METRICS, &gm, 0, nullptr, &identity);
                    }
                    Free(pGlyph);
                    penX += gm.gmCellIncX;
                    penY -= gm.gmCellIncY; // the glyph's metrics count upwards
                }
                // W is derived only after every glyph is in T, so it is the exact inverse of the
                // finished text.
                for (SIZE_T k = 0; k < cbBitmap; ++k) {
                    pBlock[cbBitmap + k] = static_cast<BYTE>(~pBlock[k]);
                }
                result = 1;
            }
        }
    }
    // Without a chosen font hOld was never set, and the DC still has its own font.
    if (hFont != nullptr) {
        SelectObject(hdc, hOld);
        DeleteObject(hFont);
    }
    ReleaseDC(nullptr, hdc);
    return result;
}

LONG GrBuildCopyProtectPattern(RDPDEV* pdev, const OEMDEV* pOem) {
    WCHAR szPath[MAX_PATH];
    if (!RdGetModuleRelativePath(u"WDRX7T_D.DLL", szPath, MAX_PATH)) {
        return 0;
    }
    // The library carries pictures only: it is mapped as data, none of its code runs.
    HMODULE hLib = LoadLibraryExW(szPath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (hLib == nullptr) {
        return 0;
    }
    const BOOL bLatent = pOem->bCompositeMethod != 0;
    BITMAP patA{}, patB{}, bg{};
    if (bLatent) {
        WORD ids[3];
        GrPatternIds(FALSE, pOem->nCPE_CP_Color, ids);
        // Stops at the first picture that loads. If none does, the record stays empty and
        // GrOrPattern falls back to the built-in kind.
        for (WORD id : ids) {
            if (GrLoadPatternBitmap(hLib, id, &patA) != 0) {
                break;
            }
        }
        GrPatternIds(TRUE, pOem->nCPE_CP_Color, ids);
        for (WORD id : ids) {
            if (GrLoadPatternBitmap(hLib, id, &patB) != 0) {
                break;
            }
        }
    }
    // The plain tile needs the background too: its size decides how the tile is rounded. Without
    // it no pattern is built.
    GrLoadPatternBitmap(hLib, GrBackgroundId(pOem->nBackPattern), &bg);
    FreeLibrary(hLib);
    LONG result = 0;
    BITMAP t{}, w{};
    if (bg.bmBits != nullptr) {
        // W carries the background's geometry into GrRenderStampText. Its bits are cleared so that
        // two records do not point to the same buffer.
        w = bg;
        w.bmBits = nullptr;
        if (GrRenderStampText(pdev, pOem, &t, &w)) {
            if (bLatent) {
                BOOL bB = pOem->nPattern == 1;
                // The order matters. W must take the plain background before the second pattern is
                // ORed into it two lines below; otherwise the text area would show both patterns
                // and stand out less from its surroundings.
                GrOrPattern(&w, &bg, 0);
                GrOrPattern(&w, Loaded(bB ? patB : patA), bB ? GR_CP_BUILTIN_B : GR_CP_BUILTIN_A);
                GrOrPattern(&bg, Loaded(bB ? patA : patB), bB ? GR_CP_BUILTIN_A : GR_CP_BUILTIN_B);
            }
            SIZEL size{t.bmWidth, t.bmHeight};
            HBITMAP hbm =
                EngCreateBitmap(size, t.bmWidthBytes, BMF_1BPP, BMF_TOPDOWN, bLatent ? nullptr : t.bmBits);
            SURFOBJ* pso = hbm != nullptr ? EngLockSurface(reinterpret_cast<HSURF>(hbm)) : nullptr;
            if (pso != nullptr) {
                if (bLatent) {
                    GrMergeCopyProtect(pso, &bg, &t, &w);
                }
                if (DefineTileStream(pdev, pso, pOem, t.bmWidth, t.bmHeight)) {
                    // Set only once the stream is defined, since GrTileCopyProtect takes a
                    // positive size to mean that the stream can be executed.
                    pdev->Xl.cxCopyProtectTile = t.bmWidth;
                    pdev->Xl.cyCopyProtectTile = t.bmHeight;
                    result = 1;
                }
                EngUnlockSurface(pso);
            }
            if (hbm != nullptr) {
                EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
            }
            Free(t.bmBits); // the block of T and W
        }
    }
    GrFreePatternBitmap(&patA);
    GrFreePatternBitmap(&patB);
    GrFreePatternBitmap(&bg);
    return result;
}

LONG GrTileCopyProtect(RDPDEV* pdev, LONG placement) {
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    const OEMDEV* pOem = &pJob->DrvDevMode.OemDev;
    XLSTATE& xl = pdev->Xl;
    // Latent and plain stamps have separate placement settings. A call for the other placement
    // writes nothing.
    const LONG want = pOem->bCompositeMethod ? pOem->nCPE_CP_Placement : pOem->nCPE_SS_Placement;
    if (pCmnDc == nullptr || pCmnDc->Feature.nCopyProtect != 256 || !pOem->bCopyProtect ||
        placement != want || xl.bInsertedPage) {
        return 0;
    }
    // A failed build leaves the size at zero, so the next matching call tries again. The check
    // after the build also guarantees positive steps, without which the loops below would not end.
    if (xl.cxCopyProtectTile <= 0 || xl.cyCopyProtectTile <= 0) {
        xl.cxCopyProtectTile = 0;
        xl.cyCopyProtectTile = 0;
        GrBuildCopyProtectPattern(pdev, pOem);
        if (xl.cxCopyProtectTile <= 0 || xl.cyCopyProtectTile <= 0) {
            return 0;
        }
    }
    RDPAPERGEOM g{};
    // The orientation the page's BeginPage was written for.
    RdCalcPageGeometry(&g, pJob, xl.bLayoutOrientation);
    const SHORT sOriginX = xl.sPageOriginX, sOriginY = xl.sPageOriginY;
    const SHORT cx = static_cast<SHORT>(std::clamp<LONG>(g.cxPrintDots, 0, kMaxTileSide));
    const SHORT cy = static_cast<SHORT>(std::clamp<LONG>(g.cyPrintDots, 0, kMaxTileSide));
    // Tiles start at the printable offset and go on until the edge is covered. With offset 100,
    // width 5000 and a tile of 2000, x takes 100, 2100 and 4100.
    for (LONG y = g.yOffsetDots; y < g.cyPrintDots; y += xl.cyCopyProtectTile) {
        for (LONG x = g.xOffsetDots; x < g.cxPrintDots; x += xl.cxCopyProtectTile) {
            // Each tile is bracketed by its own push and pop, so its origin and clip do not carry
            // over to the next tile or to the page.
            XlWritePushGS(pdev);
            XlWriteSetPageDefaultCTM(pdev);
            // XlWriteSetPageOrigin takes no coordinates, so the tile's position is passed through
            // the writer state. That is why the page's own origin is saved before the loops and
            // put back after them.
            xl.sPageOriginX = static_cast<SHORT>(x);
            xl.sPageOriginY = static_cast<SHORT>(y);
            XlWriteSetPageOrigin(pdev);
            XlWriteSetClipRectangle(pdev, kClipInterior, 0, 0, cx, cy);
            XlWriteExecStream(pdev, GR_CP_STREAM);
            XlWritePopGS(pdev);
        }
    }
    // The printer's state is back with PopGS; the writer's shadow is made to follow.
    xl.sPageOriginX = sOriginX;
    xl.sPageOriginY = sOriginY;
    RdResetXlGraphicsState(pdev);
    GrForgetClip(pdev);
    return 1;
}
