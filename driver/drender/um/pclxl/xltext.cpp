// Font and text operators.
#include "pclxl/xltext.h"

#include <cstring>

#include "pclxl/xlcore.h"
#include "pclxl/xltoken.h"

namespace {

// Turns font downloads, font selection, character transforms and text runs into binary tokens for
// the device's output sink. Values go out first, each followed by its attribute id, and the
// operator closes the group. A character download opens on demand, takes several glyphs and is
// closed once, with dwCharDownloadOpen in the shared XLSTATE keeping track. The same state holds
// the last angle, scale, shear and bold value sent, so that an unchanged setting costs no output,
// and it gathers download byte counts and the page's text mark.
WORD NameLength(const CHAR* psz) {
    // Counting stops at 0xFFFF, so the cast to WORD cannot wrap. A null name counts as 0 and goes
    // out as an empty array.
    return psz != nullptr ? static_cast<WORD>(strnlen(psz, 0xFFFF)) : 0;
}

// Sends the name array and its attribute id but no operator, so the caller must follow with the
// operator that takes the name.
VOID WriteFontName(RDPDEV* pdev, const CHAR* pszFontName) {
    XlWriteUByteArray(pdev, reinterpret_cast<const BYTE*>(pszFontName), NameLength(pszFontName));
    BYTE ab[2] = {0xF8, XLA_FONTNAME};
    RdWriteOutput(pdev, ab, sizeof(ab));
}

// The token stream is low byte first, but the fields inside a character's data block are high byte
// first: 0x1234 becomes 12 34.
VOID PutBE16(BYTE* p, WORD w) {
    p[0] = static_cast<BYTE>(w >> 8);
    p[1] = static_cast<BYTE>(w & 0xFF);
}

// Puts out 13 bytes: 3 for the code, 5 for the size and 2 for each attribute id, plus the
// operator. XlWriteReadChar adds the same 13 to its byte count, so the two must change together.
VOID WriteCharHeader(RDPDEV* pdev, WORD wCode, DWORD cbSize) {
    XLTOKENBUF t;
    t.UInt16(wCode);
    t.Attr(XLA_CHARCODE);
    t.UInt32(cbSize);
    t.Attr(XLA_CHARDATASIZE);
    t.Op(XLOP_READCHAR);
    t.Flush(pdev);
}

// Ordered comparison: a NaN never equals the kept value.
BOOL SameFloat(FLOAT a, FLOAT b) {
    // Zeros of either sign compare equal, so a change from 0.0 to -0.0 is not sent.
    return a == b;
}

} // namespace

VOID XlWriteBeginFontHeader(RDPDEV* pdev, const CHAR* pszFontName) {
    WriteFontName(pdev, pszFontName);
    XLTOKENBUF t;
    t.UByte(0);
    t.Attr(XLA_FONTFORMAT);
    t.Op(XLOP_BEGINFONTHEADER);
    t.Flush(pdev);
    // The 7 bytes are two attribute ids, the two-byte format value and the operator; the name
    // array is not part of the count.
    RdGetXlState(pdev)->dwDownloadBytes += 7;
}

VOID XlWriteReadFontHeader(RDPDEV* pdev, const BYTE* pData, WORD cbData) {
    XLTOKENBUF t;
    t.UInt16(cbData);
    t.Attr(XLA_FONTHEADERLENGTH);
    t.Op(XLOP_READFONTHEADER);
    // The short form is refused, so the length header takes 5 bytes even for a small block. It
    // announces cbData bytes, which pData must supply right after the flush.
    t.DataLength(cbData, FALSE);
    t.Flush(pdev);
    XlWriteRaw(pdev, pData, cbData);
    RdGetXlState(pdev)->dwDownloadBytes += cbData;
}

VOID XlWriteEndFontHeader(RDPDEV* pdev) {
    XlWriteOperator(pdev, XLOP_ENDFONTHEADER);
    RdGetXlState(pdev)->dwDownloadBytes += 1;
}

// Opens a character download only if none is open, so XlWriteReadChar can call it for each glyph.
// While one is open the name is ignored; call XlWriteEndChar before moving to another font.
VOID XlWriteBeginChar(RDPDEV* pdev, const CHAR* pszFontName) {
    XLSTATE* xl = RdGetXlState(pdev);
    if (!xl->dwCharDownloadOpen) {
        WriteFontName(pdev, pszFontName);
        XlWriteOperator(pdev, XLOP_BEGINCHAR);
        xl->dwCharDownloadOpen = 1;
    }
    xl->dwDownloadBytes += 3;
}

VOID XlWriteReadChar(RDPDEV* pdev, const CHAR* pszFontName, const BYTE* pGlyph, DWORD cbGlyph, WORD wCharCode,
                     const TTCHARREC* pTTChar, const BMCHARREC* pBMChar, BOOL bBitmap) {
    XLSTATE* xl = RdGetXlState(pdev);
    // Only the record that matches bBitmap is needed; the other may be null. The test comes before
    // any output, so a missing record leaves no half-written character.
    if (bBitmap ? pBMChar == nullptr : pTTChar == nullptr) {
        return;
    }
    // With no glyph data the length becomes 0, which keeps the loops below from reading through
    // the null pointer.
    if (pGlyph == nullptr) {
        cbGlyph = 0;
    }
    XlWriteBeginChar(pdev, pszFontName);
    // The 10 extra bytes are the character header (abHead) that precedes the glyph data in both
    // formats.
    DWORD cbSize = cbGlyph + 10;
    if (!bBitmap) {
        // The default character and component glyphs are stored under code 0xFFFF instead of their
        // own code.
        WORD wCode = (pTTChar->bDefaultChar || pTTChar->bComponent) ? 0xFFFF : wCharCode;
        WriteCharHeader(pdev, wCode, cbSize);
        xl->dwDownloadBytes += 13;
        BYTE abLen[5];
        DWORD n = XlPutDataLength(abLen, cbSize, FALSE);
        RdWriteOutput(pdev, abLen, n);
        xl->dwDownloadBytes += 5;
        BYTE abHead[10];
        abHead[0] = 0x01; // format 1
        abHead[1] = 0x01; // class 1
        // This size counts from its own field onward: the 8 header bytes left after format and
        // class, plus the glyph. For a 100-byte glyph the tokens announce 110 and this field says
        // 108.
        PutBE16(abHead + 2, static_cast<WORD>(cbGlyph + 8));
        // Both metrics are already big-endian in the record, so they are copied as they are;
        // PutBE16 would swap them back. The glyph index is in host order and does need it.
        memcpy(abHead + 4, &pTTChar->sLeftSideBearing, 2);
        memcpy(abHead + 6, &pTTChar->wAdvanceWidth, 2);
        PutBE16(abHead + 8, pTTChar->bDefaultChar ? 0 : pTTChar->wGlyphIndex);
        RdWriteOutput(pdev, abHead, sizeof(abHead));
        xl->dwDownloadBytes += 10;
        XlWriteRaw(pdev, pGlyph, cbGlyph);
        xl->dwDownloadBytes += cbGlyph;
        return;
    }
    WriteCharHeader(pdev, wCharCode, cbSize);
    xl->dwDownloadBytes += 13;
    BYTE abLen[5];
    // Bitmap data may use the short length header. A 100-byte glyph gives cbSize 110 and a 2-byte
    // header; from 256 on it takes 5 bytes, so n is what gets counted.
    DWORD n = XlPutDataLength(abLen, cbSize, cbSize < 256);
    RdWriteOutput(pdev, abLen, n);
    xl->dwDownloadBytes += n;
    BYTE abHead[10];
    abHead[0] = 0x00; // format 0
    abHead[1] = 0x00; // class 0
    PutBE16(abHead + 2, pBMChar->wLeftOffset);
    PutBE16(abHead + 4, pBMChar->wTopOffset);
    PutBE16(abHead + 6, pBMChar->wPaddedWidth);
    PutBE16(abHead + 8, pBMChar->wHeight);
    RdWriteOutput(pdev, abHead, sizeof(abHead));
    xl->dwDownloadBytes += 10;

    // The source rows are packed to whole bytes of the true width, while the output rows have the
    // padded width. With a true width of 10 and a padded width of 32, cbRow is 2 and cbPad is 22 /
    // 8 = 2, giving 4 bytes a row.
    DWORD cbRow = (pBMChar->wTrueWidth + 7u) / 8u;
    DWORD cbPad = pBMChar->wPaddedWidth > pBMChar->wTrueWidth
                      ? (static_cast<DWORD>(pBMChar->wPaddedWidth) - pBMChar->wTrueWidth) / 8u
                      : 0;
    DWORD cbPadTotal = cbPad * pBMChar->wHeight;
    // cbGlyph is the size after padding, so the padding is taken off to find how many source bytes
    // to read. For 3 rows of the example, 12 - 6 leaves 6. If padding alone reaches cbGlyph, no
    // source byte is read and the last loop fills with zeros.
    DWORD cbUsed = cbGlyph > cbPadTotal ? cbGlyph - cbPadTotal : 0;
    BYTE abOut[256];
    DWORD cbOut = 0;
    DWORD cbWritten = 0;
    for (DWORD i = 0; i < cbUsed; i++) {
        abOut[cbOut++] = pGlyph[i];
        cbWritten++;
        // Padding follows each complete source row. The zero check avoids a division by zero for a
        // true width of 0, and the bound on cbWritten keeps the padding within the announced size.
        if (cbRow != 0 && (i + 1) % cbRow == 0) {
            for (DWORD p = 0; p < cbPad && cbWritten < cbGlyph; p++) {
                abOut[cbOut++] = 0;
                cbWritten++;
                // The buffer must be emptied inside this loop as well, since one row's padding can
                // run past its 256 bytes.
                if (cbOut == sizeof(abOut)) {
                    RdWriteOutput(pdev, abOut, cbOut);
                    cbOut = 0;
                }
            }
        }
        if (cbOut == sizeof(abOut)) {
            RdWriteOutput(pdev, abOut, cbOut);
            cbOut = 0;
        }
    }
    // The data always has the size announced in CharDataSize.
    while (cbWritten < cbGlyph) {
        abOut[cbOut++] = 0;
        cbWritten++;
        if (cbOut == sizeof(abOut)) {
            RdWriteOutput(pdev, abOut, cbOut);
            cbOut = 0;
        }
    }
    if (cbOut != 0) {
        RdWriteOutput(pdev, abOut, cbOut);
    }
    xl->dwDownloadBytes += cbWritten;
}

VOID XlWriteEndChar(RDPDEV* pdev) {
    XLSTATE* xl = RdGetXlState(pdev);
    // Does nothing when no download is open, so it may be called without knowing whether a glyph
    // was sent.
    if (xl->dwCharDownloadOpen) {
        XlWriteOperator(pdev, XLOP_ENDCHAR);
        xl->dwCharDownloadOpen = 0;
        xl->dwDownloadBytes += 1;
    }
}

VOID XlWriteRemoveFont(RDPDEV* pdev, const CHAR* pszFontName) {
    WriteFontName(pdev, pszFontName);
    XlWriteOperator(pdev, XLOP_REMOVEFONT);
}

VOID XlWriteSetFont(RDPDEV* pdev, const XLFONTSELECT* pFont, BOOL bWide) {
    if (pFont == nullptr) {
        return;
    }
    // The name ends at its terminator, at the latest with the 64 bytes of the record.
    if (bWide) {
        WORD aw[32];
        WORD c = 0;
        for (; c < 32; c++) {
            // The name is a byte array in a packed record, so its 16-bit units are copied out
            // instead of being read through a WORD pointer.
            memcpy(&aw[c], pFont->abName + 2 * c, 2);
            if (aw[c] == 0) {
                break;
            }
        }
        XlWriteUInt16Array(pdev, aw, c);
    } else {
        WORD c = 0;
        while (c < 64 && pFont->abName[c] != 0) {
            c++;
        }
        XlWriteUByteArray(pdev, pFont->abName, c);
    }
    XLTOKENBUF t;
    // This id belongs to the name array just sent, so nothing may be written between the two.
    t.Attr(XLA_FONTNAME);
    t.UInt16(pFont->wCharSize);
    t.Attr(XLA_CHARSIZE);
    t.UInt16(pFont->wSymbolSet);
    t.Attr(XLA_SYMBOLSET);
    t.Op(XLOP_SETFONT);
    t.Flush(pdev);
}

VOID XlWriteSetCharAngle(RDPDEV* pdev, SHORT sAngle) {
    XLSTATE* xl = RdGetXlState(pdev);
    if (xl->sCharAngle != sAngle) {
        XLTOKENBUF t;
        t.SInt16(sAngle);
        t.Attr(XLA_CHARANGLE);
        t.Op(XLOP_SETCHARANGLE);
        t.Flush(pdev);
    }
    xl->sCharAngle = sAngle;
}

VOID XlWriteSetCharScale(RDPDEV* pdev, FLOAT x, FLOAT y) {
    XLSTATE* xl = RdGetXlState(pdev);
    // Both axes must match to skip the output, because the operator carries them as a pair.
    if (SameFloat(xl->fCharScaleX, x) && SameFloat(xl->fCharScaleY, y)) {
        return;
    }
    XLTOKENBUF t;
    t.Real32XY(XlFloatBits(x), XlFloatBits(y));
    t.Attr(XLA_CHARSCALE);
    t.Op(XLOP_SETCHARSCALE);
    t.Flush(pdev);
    xl->fCharScaleX = x;
    xl->fCharScaleY = y;
    // Forgets the angle last sent, so the next XlWriteSetCharAngle with a value other than -1 is
    // written even if the angle is unchanged. Set the scale before the angle.
    xl->sCharAngle = -1;
}

VOID XlWriteSetCharShear(RDPDEV* pdev, FLOAT x, FLOAT y) {
    XLSTATE* xl = RdGetXlState(pdev);
    if (SameFloat(xl->fCharShearX, x) && SameFloat(xl->fCharShearY, y)) {
        return;
    }
    XLTOKENBUF t;
    t.Real32XY(XlFloatBits(x), XlFloatBits(y));
    t.Attr(XLA_CHARSHEAR);
    t.Op(XLOP_SETCHARSHEAR);
    t.Flush(pdev);
    xl->fCharShearX = x;
    xl->fCharShearY = y;
}

VOID XlWriteSetCharBoldValue(RDPDEV* pdev, FLOAT fValue) {
    XLSTATE* xl = RdGetXlState(pdev);
    if (SameFloat(xl->fCharBold, fValue)) {
        return;
    }
    XLTOKENBUF t;
    t.Real32(XlFloatBits(fValue));
    t.Attr(XLA_CHARBOLDVALUE);
    t.Op(XLOP_SETCHARBOLDVALUE);
    t.Flush(pdev);
    xl->fCharBold = fValue;
}

LONG XlHasVisibleText(DWORD dwUnused, BOOL bWide, BOOL bForceVisible, BOOL bDbcsBlank, const VOID* pText,
                      DWORD cChars) {
    UNREFERENCED_PARAMETER(dwUnused);
    if (bForceVisible) {
        return 1;
    }
    if (pText == nullptr) {
        return 0;
    }
    if (bWide) {
        const BYTE* pb = static_cast<const BYTE*>(pText);
        for (DWORD i = 0; i < cChars; i++) {
            WORD w;
            memcpy(&w, pb + 2 * i, 2);
            // In wide text only 13 and 32 count as blank, plus the two values below when
            // bDbcsBlank is set. A wide tab therefore counts as visible.
            if (w == 13 || w == 32) {
                continue;
            }
            if (bDbcsBlank && (w == 0x8140 || w == 0x0D0A)) {
                continue;
            }
            return 1;
        }
        return 0;
    }
    const BYTE* pb = static_cast<const BYTE*>(pText);
    for (DWORD i = 0; i < cChars; i++) {
        // Narrow text treats the control characters 9 to 13 and the space as blank; bDbcsBlank has
        // no effect here.
        if ((pb[i] >= 9 && pb[i] <= 13) || pb[i] == 32) {
            continue;
        }
        return 1;
    }
    return 0;
}

// Lets XlWriteText leave out a spacing array that would move nothing. A null array counts as all
// zeros.
LONG XlHasNonZero(DWORD cValues, const SHORT* ps) {
    if (ps == nullptr) {
        return 0;
    }
    for (DWORD i = 0; i < cValues; i++) {
        if (ps[i] != 0) {
            return 1;
        }
    }
    return 0;
}

VOID XlWriteText(RDPDEV* pdev, DWORD dwUnused, BOOL bWide, BOOL bForceVisible, BOOL bDbcsBlank,
                 const VOID* pText, const SHORT* pdx, const SHORT* pdy, DWORD cChars) {
    XLSTATE* xl = RdGetXlState(pdev);
    if (pText == nullptr) {
        return;
    }
    if (RdGetXlStopBlankPaper(pdev) && (xl->dwPageMarks & XLMARK_TEXT) == 0 && !xl->bWatermarkDrawing) {
        if (XlHasVisibleText(dwUnused, bWide, bForceVisible, bDbcsBlank, pText, cChars) &&
            xl->bBrushWhite == 0) {
            xl->dwPageMarks |= XLMARK_TEXT;
        }
    }
    // Arrays count at most 65,535 elements: longer texts go out as consecutive Text operators, each moving
    // the cursor on as the printer draws it.
    const BYTE* pb = static_cast<const BYTE*>(pText);
    DWORD cbChar = bWide ? 2 : 1;
    DWORD iFirst = 0;
    do {
        DWORD c = cChars - iFirst;
        if (c > 0xFFFF) {
            c = 0xFFFF;
        }
        if (bWide) {
            XlWriteUInt16Array(pdev, reinterpret_cast<const WORD*>(pb + iFirst * cbChar),
                               static_cast<WORD>(c));
        } else {
            XlWriteUByteArray(pdev, pb + iFirst, static_cast<WORD>(c));
        }
        BYTE abAttr[2] = {0xF8, XLA_TEXTDATA};
        RdWriteOutput(pdev, abAttr, 2);
        if (c > 1) {
            if (pdx != nullptr && XlHasNonZero(c, pdx + iFirst)) {
                XlWriteSInt16Array(pdev, pdx + iFirst, static_cast<WORD>(c));
                BYTE ab[2] = {0xF8, XLA_XSPACINGDATA};
                RdWriteOutput(pdev, ab, 2);
            }
            if (pdy != nullptr && XlHasNonZero(c, pdy + iFirst)) {
                XlWriteSInt16Array(pdev, pdy + iFirst, static_cast<WORD>(c));
                BYTE ab[2] = {0xF8, XLA_YSPACINGDATA};
                RdWriteOutput(pdev, ab, 2);
            }
        }
        XlWriteOperator(pdev, XLOP_TEXT);
        iFirst += c;
    } while (iFirst < cChars);
}
