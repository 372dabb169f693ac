// Text output: rectangles, brush and ROP, font choice, soft-font download under the font-memory budget,
// character attributes, SetFont, the cursor, the advances and the Text operators.
#include "text/textout.h"

#include <cstring>

#include "graphics/coverage.h"
#include "graphics/graphics.h"
#include "pclxl/xlgstate.h"
#include "pclxl/xlpath.h"
#include "pclxl/xltext.h"
#include "render/description.h"
#include "render/framing.h"
#include "render/jobsettings.h"
#include "text/devfont.h"
#include "text/geometry.h"
#include "text/softfont.h"
#include "text/ttfread.h"

namespace {

BYTE Rop3OfRop2(ULONG rop2) {
    LONG code = XlConvertRop(static_cast<LONG>(rop2 & 0xFF), 1);
    return code < 0 ? 0xF0 : static_cast<BYTE>(code >> 16);
}

// Background watermarks drawn through GDI paint with ROP 0xA8.
BOOL WatermarkRule(RDPDEV* pdev) {
    PCMNDCDATA pCmn = RdGetCmnDevCap();
    return pCmn != nullptr && pCmn->Feature.nWatermark_DrawType == 2 && pdev->Xl.bWatermarkDrawing != 0 &&
           RdGetPrivateDevmode(RdGetJobDevmode(pdev))->WmkInfo.bBkGrnd != 0;
}

VOID FillRect(RDPDEV* pdev, const RECTL* prc, BRUSHOBJ* pbo, ULONG rop2) {
    GrGetBrushKind(pdev, pbo);
    GrSelectBrush(pdev, pbo, nullptr, 1);
    if (WatermarkRule(pdev)) {
        XlWriteSetROP(pdev, 0xA8);
    } else {
        XlUpdateRop(pdev, 0, Rop3OfRop2(rop2));
    }
    GrSelectPen(pdev, nullptr, nullptr, nullptr, 1);
    XlUpdateFillMode(pdev, 1);
    XLBOX16 box{static_cast<SHORT>(prc->left), static_cast<SHORT>(prc->top), static_cast<SHORT>(prc->right),
                static_cast<SHORT>(prc->bottom)};
    XlEmitRectangle(pdev, 2, &box, FALSE);
}

// Zeroed per-string storage: in place for strings of up to N glyphs (nearly all), from the process heap for
// longer ones. Get gives null without memory.
template <typename T, SIZE_T N> class STRINGSCRATCH {
public:
    STRINGSCRATCH() = default;
    STRINGSCRATCH(const STRINGSCRATCH&) = delete;
    STRINGSCRATCH& operator=(const STRINGSCRATCH&) = delete;
    ~STRINGSCRATCH() {
        if (m_pHeap != nullptr) {
            HeapFree(GetProcessHeap(), 0, m_pHeap);
        }
    }
    T* Get(SIZE_T c) {
        if (c <= N) {
            memset(m_a, 0, sizeof(T) * c);
            return m_a;
        }
        m_pHeap = static_cast<T*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(T) * c));
        return m_pHeap;
    }

private:
    T m_a[N];
    T* m_pHeap = nullptr;
};

constexpr SIZE_T kInPlaceGlyphs = 128;

// The soft font of one string: its name, source and mode.
struct DOWNLOAD {
    CHAR szName[64];
    BOOL bBitmap;
    FONTSOURCE src;
};

// The characters of a string's glyphs. A glyph is one UTF-16 unit of pwszOrg, or a surrogate pair: a high
// surrogate followed by a low one. The unit after a high surrogate lies in the string when more glyphs
// follow; after the last glyph it is read only when that glyph has a glyph of the font (a lone surrogate
// maps to none), so nothing past the string's units is read. Without pwszOrg, or for glyph indexes, there
// are no characters: the codes are the units or glyph handles themselves.
struct GLYPHCHARS {
    BOOL bChars;     // pdwChars holds characters, which the font's codes stand for
    DWORD* pdwChars; // one per glyph
};

BOOL IsHighSurrogate(WCHAR w) {
    return w >= 0xD800 && w <= 0xDBFF;
}

BOOL IsLowSurrogate(WCHAR w) {
    return w >= 0xDC00 && w <= 0xDFFF;
}

// pdwChars: cGlyphs entries to fill.
BOOL CharsOfGlyphs(const STROBJ* pstro, const GLYPHPOS* pgp, BOOL bGlyphIndex, DWORD* pdwChars,
                   GLYPHCHARS* pgc) {
    const SIZE_T n = pstro->cGlyphs;
    pgc->bChars = pstro->pwszOrg != nullptr && !bGlyphIndex;
    pgc->pdwChars = pdwChars;
    if (pgc->pdwChars == nullptr) {
        return FALSE;
    }
    if (pstro->pwszOrg == nullptr) {
        for (SIZE_T i = 0; i < n; ++i) {
            pgc->pdwChars[i] = static_cast<WORD>(pgp[i].hg);
        }
        return TRUE;
    }
    const WCHAR* pw = pstro->pwszOrg;
    SIZE_T u = 0;
    for (SIZE_T i = 0; i < n; ++i) {
        DWORD c = pw[u++];
        if (pgc->bChars && IsHighSurrogate(static_cast<WCHAR>(c)) && (i + 1 < n || pgp[i].hg != 0) &&
            IsLowSurrogate(pw[u])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (pw[u++] - 0xDC00u);
        }
        pgc->pdwChars[i] = c;
    }
    return TRUE;
}

DWORD MeasureGlyph(RDPDEV* pdev, FONTOBJ* pfo, DOWNLOAD& dl, GLYPHPOS* pgp, WORD wCode, BOOL bGlyphIndex,
                   BOOL bByHandle) {
    if (dl.bBitmap) {
        return FontDownloadBitmapGlyph(pdev, pgp, pfo, dl.szName, wCode, TRUE);
    }
    return FontDownloadTTGlyphMem(pdev, pfo, dl.szName, wCode, pgp->hg, FALSE, &dl.src, bGlyphIndex, TRUE,
                                  bByHandle);
}

// The font-memory budget: every downloaded font is removed when this string's download would reach it.
VOID ApplyBudget(RDPDEV* pdev, FONTOBJ* pfo, const TXTFONTCHOICE& fc, DOWNLOAD& dl, STROBJ* pstro,
                 GLYPHPOS* pgp, const GLYPHCHARS& gc, const IFIMETRICS* pifi) {
    XLSTATE& xl = pdev->Xl;
    if (xl.dwFontBudget == 0) {
        xl.dwDownloadBytes = 0;
        return;
    }
    ULONGLONG P = 0;
    auto limit = [&]() {
        if (xl.dwDownloadBytes + P >= xl.dwFontBudget) {
            RdFreeDownloadFonts(pdev);
            xl.dwDownloadBytes = 0;
            P = 0;
        }
    };
    const DLGLYPHPAGE* pPage =
        FontFindDownloadPage(pdev, fc.achFamily, fc.dwFontKey, fc.bStyle, fc.bGlyphIndex, dl.bBitmap);
    if (pPage == nullptr) {
        P += FontWriteHeader(pdev, pfo, dl.szName, &dl.src, dl.bBitmap, TRUE) + 3;
        if (!dl.bBitmap) {
            P += FontDownloadTTGlyphMem(pdev, pfo, dl.szName, pifi->wcDefaultChar, 0, TRUE, &dl.src,
                                        fc.bGlyphIndex, TRUE);
        }
        P += 1;
        limit();
    }
    P += 3;
    for (SIZE_T i = 0; i < pstro->cGlyphs; ++i) {
        const DWORD ch = gc.pdwChars[i];
        if (!gc.bChars) {
            if (!FontPageHasGlyph(pPage, static_cast<WORD>(ch))) {
                P += MeasureGlyph(pdev, pfo, dl, &pgp[i], static_cast<WORD>(ch), fc.bGlyphIndex, FALSE);
            }
        } else if (!FontPageHoldsChar(pPage, ch)) {
            BOOL bOwn = ch < 0xFFFF && (ch < 0xD800 || ch > 0xDFFF);
            P +=
                MeasureGlyph(pdev, pfo, dl, &pgp[i], bOwn ? static_cast<WORD>(ch) : 0, fc.bGlyphIndex, !bOwn);
        }
    }
    P += 1;
    limit();
}

// Step by step download of the string's font and glyphs; fills the code array.
VOID Download(RDPDEV* pdev, FONTOBJ* pfo, const TXTFONTCHOICE& fc, DOWNLOAD& dl, STROBJ* pstro, GLYPHPOS* pgp,
              const GLYPHCHARS& gc, WORD* pwCodes, const IFIMETRICS* pifi) {
    ApplyBudget(pdev, pfo, fc, dl, pstro, pgp, gc, pifi);
    if (!FontRegisterDownload(pdev, fc.achFamily, fc.dwFontKey, fc.bStyle, fc.bGlyphIndex, dl.bBitmap)) {
        FontWriteHeader(pdev, pfo, dl.szName, &dl.src, dl.bBitmap, FALSE);
        if (!dl.bBitmap) {
            FontDownloadTTGlyphMem(pdev, pfo, dl.szName, pifi->wcDefaultChar, 0, TRUE, &dl.src,
                                   fc.bGlyphIndex, FALSE);
            XlWriteEndChar(pdev);
        }
    }
    // A glyph the current page holds already takes its code and nothing changes; the page is found again
    // after every other glyph, whose code or download may change the registry.
    const DLGLYPHPAGE* pPage = FontCurrentPage(pdev);
    for (SIZE_T i = 0; i < pstro->cGlyphs; ++i) {
        const DWORD ch = gc.pdwChars[i];
        WORD wCode = static_cast<WORD>(ch);
        if (gc.bChars ? FontPageHeldCode(pPage, ch, &wCode) : FontPageHasGlyph(pPage, wCode)) {
            pwCodes[i] = wCode;
            continue;
        }
        wCode = static_cast<WORD>(ch);
        BOOL bByHandle = FALSE;
        if (gc.bChars) {
            if (!FontCodeOfChar(pdev, ch, &wCode)) {
                // No code left for it: it prints as the font's default character.
                pwCodes[i] = 0xFFFF;
                pPage = FontCurrentPage(pdev);
                continue;
            }
            bByHandle = wCode != ch;
        }
        if (!FontTestGlyphMark(pdev, pfo, dl.szName, wCode, FALSE)) {
            if (dl.bBitmap) {
                FontDownloadBitmapGlyph(pdev, &pgp[i], pfo, dl.szName, wCode, FALSE);
            } else {
                FontDownloadTTGlyphMem(pdev, pfo, dl.szName, wCode, pgp[i].hg, FALSE, &dl.src, fc.bGlyphIndex,
                                       FALSE, bByHandle);
            }
        }
        pwCodes[i] = wCode;
        pPage = FontCurrentPage(pdev);
    }
    XlWriteEndChar(pdev);
}

// Bold value and shear of a downloaded font from the engine's simulations.
VOID DownloadCharAttributes(const TXTFONTCHOICE& fc, FLOAT* pfBold, FLOAT* pfShearX) {
    *pfBold = (fc.bSimState == 1 || fc.bSimState == 4) ? 0.015f : 0.0f;
    *pfShearX = (fc.bSimState == 2 || fc.bSimState == 4) ? 0.31623f : 0.0f;
}

FLOAT ScaleOf(XFORMOBJ* pxo) {
    XFORML m{};
    if (XFORMOBJ_iGetXform(pxo, &m) == DDI_ERROR) {
        return 1.0f;
    }
    if (m.eM11 != 0 && m.eM22 != 0) {
        return m.eM11 / m.eM22;
    }
    if (m.eM12 != 0 && m.eM21 != 0) {
        FLOAT a = m.eM12 < 0 ? -m.eM12 : m.eM12;
        FLOAT b = m.eM21 < 0 ? -m.eM21 : m.eM21;
        return a / b;
    }
    return 1.0f;
}

} // namespace

BOOL TxtTextOut(RDPDEV* pdev, SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
    UNREFERENCED_PARAMETER(pso);
    UNREFERENCED_PARAMETER(pptlOrg);
    if (pstro == nullptr || pfo == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    XLSTATE& xl = pdev->Xl;
    const OEMDEV* pOem = RdGetPrivateDevmode(RdGetJobDevmode(pdev));
    // The font: a resident one, or the font object's soft font. A string the driver cannot draw (a font of
    // another kind, missing metrics or transform) fails before anything is written.
    TXTFONTCHOICE fc{};
    XFORMOBJ* pxo = nullptr;
    const IFIMETRICS* pifi = nullptr;
    if (pstro->cGlyphs != 0) {
        if (TxtChooseFont(pdev, pfo, pstro, &fc) != TXTFONT_CHOSEN) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return FALSE;
        }
        pxo = FONTOBJ_pxoGetXform(pfo);
        pifi = fc.pifi;
        if (pxo == nullptr || !TxtIsReadableMemory(pxo, 4) || pifi == nullptr ||
            !TxtIsReadableMemory(pifi, 192)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    if (!GrSetClip(pdev, pco, nullptr)) {
        return FALSE;
    }
    if (prclExtra != nullptr) {
        FillRect(pdev, prclExtra, pboFore, mix & 0xFF);
    }
    if (prclOpaque != nullptr) {
        FillRect(pdev, prclOpaque, pboOpaque, (mix >> 8) & 0xFF);
    }
    if (pstro->cGlyphs == 0) {
        return TRUE;
    }

    GrGetBrushKind(pdev, pboFore);
    GrSelectBrush(pdev, pboFore, nullptr, 3);
    if (WatermarkRule(pdev)) {
        XlWriteSetROP(pdev, 0xA8);
    } else {
        XlUpdateRop(pdev, 0, 0xFC);
    }
    GrSelectPen(pdev, nullptr, nullptr, nullptr, 3);
    XlUpdateFillMode(pdev, 1);

    SHORT sAngle = TxtTextAngle(pxo, pifi->fwdUnitsPerEm, fc.fwdUnitsPerEm);
    XlWriteNewPath(pdev);

    GLYPHPOS* pOwnedPos = nullptr;
    GLYPHPOS* pgp = TxtGlyphPositions(pstro, &pOwnedPos);
    if (pgp == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    const SIZE_T n = pstro->cGlyphs;
    STRINGSCRATCH<WORD, kInPlaceGlyphs> codeStore;
    STRINGSCRATCH<DWORD, kInPlaceGlyphs> charStore;
    STRINGSCRATCH<SHORT, 2 * kInPlaceGlyphs> advanceStore;
    WORD* pwCodes = nullptr;
    DOWNLOAD dl{};
    if (!fc.bDevice) {
        dl.bBitmap = pOem->nFontDownLoad == 2;
        if (fc.bVertical || fc.bOutline) {
            XlWriteSetCharBoldValue(pdev, 0.0f);
            XlWriteSetCharShear(pdev, 0.0f, 0.0f);
            XlWriteSetCharScale(pdev, 1.0f, 1.0f);
            XlWriteSetCharAngle(pdev, 0);
            dl.bBitmap = TRUE;
        }
        if (!dl.bBitmap) {
            ULONG cbFile = 0;
            const auto* pFile = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(pfo, &cbFile));
            DWORD dwBase = 0;
            if (pFile != nullptr && cbFile >= 4 && memcmp(pFile, "ttcf", 4) == 0) {
                dwBase = FontFindCollectionMember(pFile, cbFile, FONTOBJ_pifi(pfo));
            }
            dl.src = FontSourceFromImage(pFile, cbFile, dwBase);
            // No font file to read outlines from: the glyphs go as bitmaps.
            if (dl.src.pImage == nullptr) {
                dl.bBitmap = TRUE;
            }
        }
        pwCodes = codeStore.Get(n);
        if (pwCodes == nullptr) {
            HeapFree(GetProcessHeap(), 0, pOwnedPos);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
        GLYPHCHARS gc{};
        if (!CharsOfGlyphs(pstro, pgp, fc.bGlyphIndex, charStore.Get(n), &gc)) {
            HeapFree(GetProcessHeap(), 0, pOwnedPos);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
        FontMakeName(pdev, fc.dwFontKey, fc.bStyle, fc.bGlyphIndex, fc.achFamily, dl.szName);
        Download(pdev, pfo, fc, dl, pstro, pgp, gc, pwCodes, pifi);
    }

    // Character attributes.
    BOOL bBitmapFont = !fc.bDevice && dl.bBitmap;
    if (!bBitmapFont) {
        FLOAT fBold = 0, fShearX = 0, fShearY = 0;
        if (fc.bDevice) {
            TxtDeviceCharAttributes(&fc, &fBold, &fShearX, &fShearY);
        } else {
            DownloadCharAttributes(fc, &fBold, &fShearX);
        }
        if (fBold != 0 && sAngle != 0) {
            XlWriteSetCharAngle(pdev, 0);
        }
        XlWriteSetCharBoldValue(pdev, fBold);
        if ((fShearX != 0 || fShearY != 0) && sAngle != 0) {
            XlWriteSetCharAngle(pdev, 0);
        }
        XlWriteSetCharShear(pdev, fShearX, fShearY);
        FLOAT fScale = ScaleOf(pxo);
        if (fScale != 0) {
            XlWriteSetCharScale(pdev, fScale, 1.0f);
        }
    }
    XlWriteSetCharAngle(pdev, bBitmapFont ? 0 : sAngle);

    // SetFont when the font differs from the one selected last.
    BYTE abName[64] = {};
    if (fc.bDevice) {
        TxtDeviceFontName(&fc, abName);
    } else {
        memcpy(abName, dl.szName, sizeof(abName));
    }
    if (xl.dwLastFontId != fc.dwFontKey || pfo->iUniq == 0 || TxtCompareNames(xl.abLastFont, abName) != 0) {
        XLFONTSELECT sel{};
        memcpy(sel.abName, abName, sizeof(sel.abName));
        INT em = TxtEmHeight(pfo, pxo, fc.fwdUnitsPerEm);
        sel.wCharSize = static_cast<WORD>(em != 0 ? em : 1);
        sel.wSymbolSet = fc.bDevice ? fc.wSymbolSet : 0;
        XlWriteSetFont(pdev, &sel, FALSE);
        memcpy(xl.abLastFont, abName, sizeof(xl.abLastFont));
    }
    xl.dwLastFontId = fc.dwFontKey;

    SHORT* psAdv = advanceStore.Get(2 * n);
    if (psAdv == nullptr || !TxtFillGlyphAdvances(pdev, pfo, pstro, sAngle, psAdv)) {
        HeapFree(GetProcessHeap(), 0, pOwnedPos);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }

    // The codes, and the Text operators (at most TXT_MAX_TEXT_GLYPHS glyphs each).
    TXTCODES codes{};
    if (fc.bDevice) {
        TxtMakeDeviceCodes(&fc, pstro, &codes);
    } else {
        codes.bWide = TRUE;
        codes.pCodes = pwCodes;
        codes.cCodes = static_cast<DWORD>(n);
    }
    const BYTE* pbCodes = static_cast<const BYTE*>(codes.pCodes);
    SIZE_T cbCode = codes.bWide ? 2 : 1;
    for (SIZE_T first = 0; first < n && pbCodes != nullptr; first += TXT_MAX_TEXT_GLYPHS) {
        SIZE_T c = n - first < TXT_MAX_TEXT_GLYPHS ? n - first : TXT_MAX_TEXT_GLYPHS;
        XlWriteSetCursor(pdev, pgp[first].ptl.x, pgp[first].ptl.y);
        XlWriteText(pdev, 0, codes.bWide, fc.bGlyphIndex, codes.bDoubleByte, pbCodes + first * cbCode,
                    psAdv + first, psAdv + n + first, static_cast<DWORD>(c));
    }
    GrRecordTextCoverage(pdev, codes.bWide, fc.bGlyphIndex, codes.bDoubleByte, codes.pCodes,
                         static_cast<DWORD>(n), pco, pstro);
    if (fc.bDevice) {
        TxtFreeCodes(&codes);
    }
    HeapFree(GetProcessHeap(), 0, pOwnedPos);
    return TRUE;
}
