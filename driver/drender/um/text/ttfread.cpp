// TrueType readers of the soft-font download. All values in a font are big-endian.
#include "text/ttfread.h"

#include <cstring>

namespace {

// Pool tag of the parse caches.
constexpr ULONG kParseTag = 0x54747063;

// Built byte by byte, so it works at odd addresses and on a little-endian CPU: bytes 12 34 give
// 0x1234. There is no bounds check here; the caller must have proved the range first.
WORD U16(const BYTE* p) {
    return static_cast<WORD>((p[0] << 8) | p[1]);
}

DWORD U32(const BYTE* p) {
    return (static_cast<DWORD>(p[0]) << 24) | (static_cast<DWORD>(p[1]) << 16) |
           (static_cast<DWORD>(p[2]) << 8) | p[3];
}

// TRUE when [offset, offset + cb) lies inside a block of size cbTotal.
BOOL Inside(ULONGLONG offset, ULONGLONG cb, ULONGLONG cbTotal) {
    // The offset is tested first so that the subtraction cannot wrap, and the sum of offset and cb
    // is never formed. For a block of 12, offset 10 with 4 bytes fails because 4 > 2, while offset
    // 12 with 0 bytes passes.
    return offset <= cbTotal && cb <= cbTotal - offset;
}

// A source with a device context is refused here, so the functions that walk the file bytes fail
// on it instead of reading through a null pointer.
BOOL HasImage(const FONTSOURCE* pSrc) {
    return pSrc != nullptr && pSrc->pImage != nullptr && pSrc->pFile != nullptr && pSrc->hdc == nullptr &&
           pSrc->dwBase <= pSrc->cbFile;
}

// The language of a family-name record is accepted for a font of this character set.
BOOL LanguageAccepted(WORD wLang, BYTE jCharSet) {
    switch (wLang) {
    case 0x0409:
    case 0x0809:
        return jCharSet == ANSI_CHARSET;
    case 0x0411:
        return jCharSet == SHIFTJIS_CHARSET;
    case 0x0804:
    case 0x1004:
        return jCharSet == GB2312_CHARSET;
    case 0x0404:
    case 0x0C04:
    case 0x1404:
        return jCharSet == CHINESEBIG5_CHARSET;
    case 0x0412:
        return jCharSet == JOHAB_CHARSET || jCharSet == HANGUL_CHARSET;
    case 0x040D:
        return jCharSet == HEBREW_CHARSET;
    case 0x0419:
        return jCharSet == RUSSIAN_CHARSET;
    case 0x3801:
        return jCharSet == ARABIC_CHARSET;
    // From here on the language is accepted whatever the character set is, unlike the cases above,
    // which each tie a language to particular sets.
    case 0x040C:
    case 0x0407:
    case 0x0410:
    case 0x0C0A:
    case 0x0405:
    case 0x040E:
    case 0x0415:
    case 0x0816:
    case 0x041B:
    case 0x0406:
    case 0x041D:
    case 0x040B:
    case 0x0814:
    case 0x0413:
    case 0x0418:
        return TRUE;
    default:
        return FALSE;
    }
}

// The Windows family name of a collection member equals the font's (UTF-16 big-endian against the
// IFIMETRICS name, at most 32 units each).
BOOL MemberMatches(const BYTE* pFile, DWORD cbFile, DWORD dwMember, const IFIMETRICS* pifi,
                   const WCHAR* pwszFamily) {
    // With the member's offset as base, FontFindTable walks this member's own table directory
    // rather than that of the first font in the file.
    FONTSOURCE src = FontSourceFromImage(pFile, cbFile, dwMember);
    DWORD dwName = 0, cbName = 0;
    if (!FontFindTable(&src, FontTag("name"), &dwName, &cbName) || cbName < 6) {
        return FALSE;
    }
    const BYTE* pName = pFile + dwName;
    WORD cRecords = U16(pName + 2);
    WORD dwStorage = U16(pName + 4);
    for (DWORD r = 0; r < cRecords; ++r) {
        // Records of 12 bytes follow a 6-byte header, so record 2 starts at 30. A record that runs
        // past the table ends the search as no match.
        ULONGLONG at = 6 + 12ull * r;
        if (!Inside(at, 12, cbName)) {
            return FALSE;
        }
        const BYTE* rec = pName + at;
        // Platform 3 with encoding 1 is Windows Unicode, and name ID 1 is the family name. Other
        // records are passed over, as are languages that do not suit the font's character set.
        if (U16(rec) != 3 || U16(rec + 2) != 1 || U16(rec + 6) != 1 ||
            !LanguageAccepted(U16(rec + 4), pifi->jWinCharSet)) {
            continue;
        }
        // The first accepted record is the member's family name.
        WORD cb = U16(rec + 8);
        // The string offset counts from the storage area, which itself counts from the start of
        // the name table. Hence the check against cbName and the reads from pName.
        ULONGLONG str = static_cast<ULONGLONG>(dwStorage) + U16(rec + 10);
        if (!Inside(str, cb, cbName)) {
            return FALSE;
        }
        DWORD cUnits = cb / 2;
        if (cUnits > 32) {
            cUnits = 32;
        }
        DWORD cName = 0;
        while (cName < cUnits && U16(pName + str + 2 * cName) != 0) {
            ++cName;
        }
        DWORD cFamily = 0;
        // The scan goes one unit beyond the limit so that a longer name shows up as 33 and is
        // refused below, without running on through memory in search of a terminator.
        while (cFamily < 33 && pwszFamily[cFamily] != 0) {
            ++cFamily;
        }
        if (cFamily > 32 || cFamily != cName) {
            return FALSE;
        }
        for (DWORD i = 0; i < cName; ++i) {
            // The comparison is exact, with no case folding; the record's units are turned from
            // big-endian before they are compared.
            if (U16(pName + str + 2 * i) != static_cast<WORD>(pwszFamily[i])) {
                return FALSE;
            }
        }
        return TRUE;
    }
    return FALSE;
}

} // namespace

const DWORD g_FontGTTables[6] = {FontTag("cvt "), FontTag("fpgm"), FontTag("gdir"),
                                 FontTag("head"), FontTag("maxp"), FontTag("prep")};

// The result points into the caller's file image and copies nothing, so the image must outlive it.
// For a null file or a base past the end it stays all zero; TxtTextOut takes the null pImage as
// its cue to send bitmaps.
FONTSOURCE FontSourceFromImage(const BYTE* pFile, DWORD cbFile, DWORD dwBase) {
    FONTSOURCE src{};
    if (pFile != nullptr && dwBase <= cbFile) {
        src.pFile = pFile;
        src.cbFile = cbFile;
        src.dwBase = dwBase;
        src.pImage = pFile + dwBase;
    }
    return src;
}

// Finds a table through the directory at the source's base. The offset returned counts from the
// start of the file, also for a collection member, so callers add it to pFile and not to pImage.
// Both outputs are left untouched on failure.
BOOL FontFindTable(const FONTSOURCE* pSrc, DWORD dwTag, DWORD* pdwOffset, DWORD* pcbLength) {
    if (!HasImage(pSrc)) {
        return FALSE;
    }
    ULONGLONG cbFile = pSrc->cbFile;
    if (!Inside(pSrc->dwBase, 12, cbFile)) {
        return FALSE;
    }
    WORD cTables = U16(pSrc->pImage + 4);
    for (DWORD i = 0; i < cTables; ++i) {
        // The directory has a 12-byte header and 16-byte entries: tag, checksum, offset, length.
        // With base 0, entry 2 is at 44.
        ULONGLONG at = pSrc->dwBase + 12ull + 16ull * i;
        if (!Inside(at, 16, cbFile)) {
            return FALSE;
        }
        const BYTE* e = pSrc->pFile + at;
        // The tag is copied in file byte order, not read with U32, so dwTag must have its four
        // letters in that same order in memory.
        DWORD tag = 0;
        memcpy(&tag, e, 4);
        if (tag != dwTag) {
            continue;
        }
        DWORD off = U32(e + 8);
        DWORD len = U32(e + 12);
        if (!Inside(off, len, cbFile)) {
            return FALSE;
        }
        *pdwOffset = off;
        *pcbLength = len;
        return TRUE;
    }
    return FALSE;
}

// Reads from a device context or from a file image. Failure looks different in each: GetFontData
// gives GDI_ERROR, the image path gives 0. For a named table in an image the result is the length
// of the whole table, even when cb asks for less.
DWORD FontTableRead(const FONTSOURCE* pSrc, DWORD dwTag, DWORD dwOffset, BYTE* pDst, DWORD cb) {
    if (pSrc == nullptr) {
        return 0;
    }
    BOOL bDc = pSrc->hdc != nullptr;
    BOOL bImage = pSrc->pImage != nullptr;
    // Exactly one of the two sources must be set; with both or neither there is no telling which
    // to read, and the result is 0.
    if (bDc == bImage) {
        return 0;
    }
    if (bDc) {
        // A null destination goes with a size of 0, which makes GetFontData return the size of the
        // data instead of copying it.
        return GetFontData(pSrc->hdc, dwTag, dwOffset, pDst, pDst != nullptr ? cb : 0);
    }
    if (!HasImage(pSrc)) {
        return 0;
    }
    if (dwTag == 0) {
        if (pDst == nullptr) {
            return 0;
        }
        // Tag 0 means raw bytes of the font, with dwOffset counted from the source's base. The sum
        // is made in 64 bits so that it cannot wrap.
        if (!Inside(static_cast<ULONGLONG>(pSrc->dwBase) + dwOffset, cb, pSrc->cbFile)) {
            return 0;
        }
        memcpy(pDst, pSrc->pImage + dwOffset, cb);
        return cb;
    }
    DWORD off = 0, len = 0;
    if (!FontFindTable(pSrc, dwTag, &off, &len)) {
        return 0;
    }
    if (pDst != nullptr) {
        if (!Inside(static_cast<ULONGLONG>(off) + dwOffset, cb, pSrc->cbFile)) {
            return 0;
        }
        memcpy(pDst, pSrc->pFile + off + dwOffset, cb);
    }
    return len;
}

// Adds the table lengths, each rounded up to a multiple of 4: a length of 54 counts as 56. A table
// absent from an image adds 0, and GDI_ERROR from a device context is skipped.
DWORD FontPaddedTableSum(const FONTSOURCE* pSrc) {
    DWORD sum = 0;
    for (DWORD tag : g_FontGTTables) {
        DWORD len = FontTableRead(pSrc, tag, 0, nullptr, 0);
        if (len != GDI_ERROR) {
            sum += (len + 3) & ~3u;
        }
    }
    return sum;
}

// The cache hangs on the font object's pvConsumer and is made on first use. Zeroed memory matters:
// zero offsets and a zero bParsed mean "not looked up yet" to the functions below. The result is
// null when memory runs out.
TTPARSECACHE* FontGetParseCache(FONTOBJ* pfo) {
    if (pfo == nullptr) {
        return nullptr;
    }
    if (pfo->pvConsumer == nullptr) {
        pfo->pvConsumer = EngAllocMem(FL_ZERO_MEMORY, sizeof(TTPARSECACHE), kParseTag);
    }
    return static_cast<TTPARSECACHE*>(pfo->pvConsumer);
}

// The subtable copy goes first, since its pointer lives in the cache. Clearing pvConsumer makes a
// second call harmless and lets FontGetParseCache start afresh.
VOID FontFreeParseCache(FONTOBJ* pfo) {
    if (pfo == nullptr || pfo->pvConsumer == nullptr) {
        return;
    }
    auto* pCache = static_cast<TTPARSECACHE*>(pfo->pvConsumer);
    if (pCache->pCmapSubtable != nullptr) {
        EngFreeMem(pCache->pCmapSubtable);
    }
    EngFreeMem(pCache);
    pfo->pvConsumer = nullptr;
}

// Fills the cache that the cmap, loca and hmtx lookups depend on. TRUE means that a format 4 cmap
// subtable was found; the other values may be filled even when the result is FALSE.
BOOL FontParseImage(TTPARSECACHE* pCache, const FONTSOURCE* pSrc) {
    if (pCache == nullptr) {
        return FALSE;
    }
    if (pCache->bParsed) {
        return pCache->pCmapSubtable != nullptr;
    }
    if (!HasImage(pSrc)) {
        return FALSE;
    }
    const BYTE* pFile = pSrc->pFile;
    DWORD cbCmapTable = 0, dwHhea = 0, cbHhea = 0;
    if (pCache->dwCmapOffset == 0) {
        DWORD off = 0, len = 0;
        if (FontFindTable(pSrc, FontTag("cmap"), &off, &len)) {
            pCache->dwCmapOffset = off;
            cbCmapTable = len;
        }
        // The count of full hmtx entries is the 2-byte field at 34, so 36 bytes of the table must
        // exist.
        if (FontFindTable(pSrc, FontTag("hhea"), &dwHhea, &cbHhea) && cbHhea >= 36) {
            pCache->cHMetrics = U16(pFile + dwHhea + 34);
        }
        if (FontFindTable(pSrc, FontTag("hmtx"), &off, &len)) {
            pCache->dwHmtxOffset = off;
            pCache->cbHmtx = len;
        }
    }
    // The first encoding record whose subtable has format 4, whatever its platform and encoding.
    if (pCache->dwCmapOffset != 0 && cbCmapTable >= 4) {
        const BYTE* pCmap = pFile + pCache->dwCmapOffset;
        WORD cRecords = U16(pCmap + 2);
        for (DWORD r = 0; r < cRecords && pCache->pCmapSubtable == nullptr; ++r) {
            ULONGLONG at = 4 + 8ull * r;
            if (!Inside(at, 8, cbCmapTable)) {
                break;
            }
            DWORD sub = U32(pCmap + at + 4);
            if (!Inside(sub, 14, cbCmapTable) || U16(pCmap + sub) != 4) {
                continue;
            }
            WORD cbSub = U16(pCmap + sub + 2);
            // This is twice the segment count, so it must be even and not zero. With 4 segments it
            // is 8, and the subtable needs at least 16 + 4 * 8 = 48 bytes.
            WORD segX2 = U16(pCmap + sub + 6);
            // Four arrays of segX2 bytes and the reserved pad after endCode.
            if (!Inside(sub, cbSub, cbCmapTable) || segX2 == 0 || (segX2 & 1) != 0 ||
                16ull + 4ull * segX2 > cbSub) {
                continue;
            }
            // The cache owns this copy, so character lookups do not need the file image.
            // FontFreeParseCache releases it.
            auto* pCopy = static_cast<BYTE*>(EngAllocMem(0, cbSub, kParseTag));
            if (pCopy == nullptr) {
                return FALSE;
            }
            memcpy(pCopy, pCmap + sub, cbSub);
            pCache->pCmapSubtable = pCopy;
            pCache->cbCmapSubtable = cbSub;
            pCache->cSegmentsX2 = segX2;
            pCache->cSegments = static_cast<WORD>(segX2 / 2);
            // The offsets are from the start of the subtable. For segX2 = 8 the end codes are at
            // 14, the start codes at 24 after the 2-byte pad, and the deltas at 32.
            pCache->wEndCodeOffset = 14;
            pCache->wStartCodeOffset = static_cast<WORD>(14 + segX2 + 2);
            pCache->wIdDeltaOffset = static_cast<WORD>(pCache->wStartCodeOffset + segX2);
            pCache->wEncodingId = U16(pCmap + at + 2);
        }
    }
    DWORD off = 0, len = 0;
    if (FontFindTable(pSrc, FontTag("head"), &off, &len) && len >= 52) {
        pCache->wIndexToLocFormat = U16(pFile + off + 50);
    }
    if (FontFindTable(pSrc, FontTag("maxp"), &off, &len) && len >= 6) {
        pCache->cGlyphs = U16(pFile + off + 4);
    }
    // Set even when no usable subtable turned up, so later calls answer from the cache without
    // searching again.
    pCache->bParsed = 1;
    return pCache->pCmapSubtable != nullptr;
}

// Turns a UTF-16 unit into the code that the subtable is keyed by. Encoding 2 goes through code
// page 932 and encoding 5 through the system's ANSI page; others pass unchanged. A two-byte result
// has its lead byte on top: U+3042 becomes 0x82A0 in page 932.
WORD FontCmapConvertChar(WORD wEncodingId, WORD wc) {
    if (wc <= 0x7E || (wEncodingId != 2 && wEncodingId != 5)) {
        return wc;
    }
    WCHAR w = static_cast<WCHAR>(wc);
    CHAR ab[4] = {};
    INT n = WideCharToMultiByte(wEncodingId == 2 ? 932 : CP_ACP, 0, &w, 1, ab, sizeof(ab), nullptr, nullptr);
    if (n == 1) {
        return static_cast<BYTE>(ab[0]);
    }
    if (n == 2) {
        return static_cast<WORD>((static_cast<BYTE>(ab[0]) << 8) | static_cast<BYTE>(ab[1]));
    }
    return wc;
}

WORD FontCmapLookupMem(const BYTE* pSubtable, WORD cbSubtable, WORD cSegments, WORD cSegmentsX2,
                       WORD wStartCodeOffset, WORD wEndCodeOffset, WORD wIdDeltaOffset, WORD wEncodingId,
                       WORD* pwChar) {
    if (pSubtable == nullptr || pwChar == nullptr) {
        return 0;
    }
    // The caller's character is overwritten with the converted code, even if the lookup then finds
    // no glyph.
    WORD c = FontCmapConvertChar(wEncodingId, *pwChar);
    *pwChar = c;
    // The range offsets follow the deltas directly. All arrays are checked once here, along with
    // cSegments against their size, so the loop can index them without further checks.
    DWORD wRangeOffset = static_cast<DWORD>(wIdDeltaOffset) + cSegmentsX2;
    if (!Inside(wRangeOffset, cSegmentsX2, cbSubtable) || !Inside(wEndCodeOffset, cSegmentsX2, cbSubtable) ||
        !Inside(wStartCodeOffset, cSegmentsX2, cbSubtable) || cSegments * 2u > cSegmentsX2) {
        return 0;
    }
    for (DWORD i = 0; i < cSegments; ++i) {
        WORD end = U16(pSubtable + wEndCodeOffset + 2 * i);
        WORD start = U16(pSubtable + wStartCodeOffset + 2 * i);
        if (!(end >= c && c >= start)) {
            continue;
        }
        WORD delta = U16(pSubtable + wIdDeltaOffset + 2 * i);
        DWORD atRange = wRangeOffset + 2 * i;
        WORD range = U16(pSubtable + atRange);
        if (range == 0) {
            // The sum is meant to wrap at 16 bits: character 0x41 with delta 0xFFE3 gives glyph
            // 0x24.
            return static_cast<WORD>(delta + c);
        }
        // A range offset counts from its own position in the subtable. With the entry at 40, a
        // range of 8 and the third character of the segment, the glyph is at 40 + 8 + 4 = 52.
        ULONGLONG at = static_cast<ULONGLONG>(atRange) + range + 2ull * (c - start);
        if (!Inside(at, 2, cbSubtable)) {
            return 0;
        }
        WORD g = U16(pSubtable + at);
        // Glyph 0 means missing and must stay 0, so the delta is added to real glyphs alone.
        return g != 0 ? static_cast<WORD>(g + delta) : 0;
    }
    return 0;
}

// FontParseImage must have run first, as the glyph count and the loca format come from the cache.
// The offset returned counts from the start of glyf. An outline of length 0 is a success: it is a
// glyph with nothing to draw.
BOOL FontLocaLookupMem(TTPARSECACHE* pCache, const FONTSOURCE* pSrc, WORD wGlyph, DWORD* pdwOffset,
                       DWORD* pcbLength) {
    if (pCache == nullptr || !HasImage(pSrc) || wGlyph >= pCache->cGlyphs) {
        return FALSE;
    }
    // The table positions are kept in the cache after the first lookup, so one cache must be used
    // with one font image.
    if (pCache->dwLocaOffset == 0 &&
        !FontFindTable(pSrc, FontTag("loca"), &pCache->dwLocaOffset, &pCache->cbLoca)) {
        return FALSE;
    }
    if (pCache->dwGlyfOffset == 0 &&
        !FontFindTable(pSrc, FontTag("glyf"), &pCache->dwGlyfOffset, &pCache->cbGlyf)) {
        return FALSE;
    }
    const BYTE* pLoca = pSrc->pFile + pCache->dwLocaOffset;
    DWORD off = 0, next = 0;
    if (pCache->wIndexToLocFormat == 0) {
        // A glyph's length is the distance to the next entry, so two neighbouring entries must be
        // readable.
        if (!Inside(2ull * wGlyph, 4, pCache->cbLoca)) {
            return FALSE;
        }
        // The short format stores half the offset: a stored 0x0100 means byte 512.
        off = 2u * U16(pLoca + 2 * wGlyph);
        next = 2u * U16(pLoca + 2 * wGlyph + 2);
    } else {
        if (!Inside(4ull * wGlyph, 8, pCache->cbLoca)) {
            return FALSE;
        }
        off = U32(pLoca + 4 * wGlyph);
        next = U32(pLoca + 4 * wGlyph + 4);
    }
    if (next < off || !Inside(off, next - off, pCache->cbGlyf)) {
        return FALSE;
    }
    *pdwOffset = off;
    *pcbLength = next - off;
    return TRUE;
}

// Both values are copied as the font's own big-endian bytes, not converted to numbers. It needs
// the hmtx position and the metric count that FontParseImage stores.
BOOL FontHmtxLookup(const TTPARSECACHE* pCache, const FONTSOURCE* pSrc, WORD wGlyph, BYTE abAdvance[2],
                    BYTE abBearing[2]) {
    if (pCache == nullptr || !HasImage(pSrc) || pCache->dwHmtxOffset == 0 || pCache->cHMetrics == 0) {
        return FALSE;
    }
    const BYTE* pHmtx = pSrc->pFile + pCache->dwHmtxOffset;
    DWORD nLong = pCache->cHMetrics;
    if (wGlyph < nLong) {
        if (!Inside(4ull * wGlyph, 4, pCache->cbHmtx)) {
            return FALSE;
        }
        memcpy(abAdvance, pHmtx + 4 * wGlyph, 2);
        memcpy(abBearing, pHmtx + 4 * wGlyph + 2, 2);
        return TRUE;
    }
    // Glyphs past the full entries share the last advance and have just a bearing. With 3 full
    // entries, glyph 5 takes its bearing from 12 + 2 * 2 = 16 and its advance from 8.
    ULONGLONG atBearing = 4ull * nLong + 2ull * (wGlyph - nLong);
    if (!Inside(4ull * (nLong - 1), 4, pCache->cbHmtx) || !Inside(atBearing, 2, pCache->cbHmtx)) {
        return FALSE;
    }
    memcpy(abAdvance, pHmtx + 4 * (nLong - 1), 2);
    memcpy(abBearing, pHmtx + atBearing, 2);
    return TRUE;
}

// A negative contour count marks a composite glyph; a simple one gives 0. The caller provides room
// for cMax entries. When that is full or the data ends early, the components gathered so far are
// returned.
DWORD FontCompositeComponents(const BYTE* pGlyph, DWORD cbGlyph, TTCOMPONENT* pOut, DWORD cMax) {
    if (pGlyph == nullptr || cbGlyph < 10 || static_cast<SHORT>(U16(pGlyph)) >= 0) {
        return 0;
    }
    DWORD at = 10;
    DWORD n = 0;
    while (n < cMax && Inside(at, 4, cbGlyph)) {
        WORD flags = U16(pGlyph + at);
        pOut[n].wFlags = flags;
        pOut[n].wGlyph = U16(pGlyph + at + 2);
        ++n;
        at += 4;
        // The record's size depends on its flags: 4 bytes of arguments if they are words, else 2,
        // then 2, 4 or 8 bytes of scaling. Flags 0x0029 make a record of 4 + 4 + 2 = 10 bytes, and
        // bit 0x0020 says another follows.
        at += (flags & 0x0001) ? 4 : 2;
        if (flags & 0x0008) {
            at += 2;
        } else if (flags & 0x0040) {
            at += 4;
        } else if (flags & 0x0080) {
            at += 8;
        }
        if (!(flags & 0x0020)) {
            break;
        }
    }
    return n;
}

// The result serves as dwBase for FontSourceFromImage. It is 0 for a file that is no collection,
// which is then read from its start.
DWORD FontFindCollectionMember(const BYTE* pFile, DWORD cbFile, const IFIMETRICS* pifi) {
    if (pFile == nullptr || !Inside(0, 16, cbFile) || memcmp(pFile, "ttcf", 4) != 0) {
        return 0;
    }
    DWORD cMembers = U32(pFile + 8);
    if (cMembers > FONT_MAX_COLLECTION_MEMBERS) {
        cMembers = FONT_MAX_COLLECTION_MEMBERS;
    }
    if (cMembers == 0) {
        return 0;
    }
    DWORD cReadable = 0;
    // The member count comes from the file, so it is cut to the offsets that really fit in it.
    while (cReadable < cMembers && Inside(12 + 4ull * cReadable, 4, cbFile)) {
        ++cReadable;
    }
    if (cReadable == 0) {
        return 0;
    }
    DWORD dwFirst = U32(pFile + 12);
    // Without a family name to compare, the first member is taken, provided its offset lies in the
    // file.
    if (pifi == nullptr || pifi->dpwszFamilyName <= 0) {
        return dwFirst <= cbFile ? dwFirst : 0;
    }
    const auto* pwszFamily =
        reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(pifi) + pifi->dpwszFamilyName);
    for (DWORD m = 0; m < cReadable; ++m) {
        DWORD dwMember = U32(pFile + 12 + 4 * m);
        if (!Inside(dwMember, 12, cbFile)) {
            continue; // its offset table cannot be read
        }
        if (MemberMatches(pFile, cbFile, dwMember, pifi, pwszFamily)) {
            return dwMember;
        }
    }
    // No member matched by name, so the first one stands in for it.
    return dwFirst <= cbFile ? dwFirst : 0;
}
