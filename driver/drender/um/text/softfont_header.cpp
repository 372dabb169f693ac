// The font header of a soft font and its segments.
#include <cstring>

#include "pclxl/xltext.h"
#include "render/jobsettings.h"
#include "text/softfont.h"

namespace {

// Keeps the low 16 bits of v, high byte first whatever the processor's byte order: 0x1234 goes out
// as 12 34.
VOID PutBE16(BYTE* p, DWORD v) {
    p[0] = static_cast<BYTE>(v >> 8);
    p[1] = static_cast<BYTE>(v);
}

VOID PutBE32(BYTE* p, DWORD v) {
    p[0] = static_cast<BYTE>(v >> 24);
    p[1] = static_cast<BYTE>(v >> 16);
    p[2] = static_cast<BYTE>(v >> 8);
    p[3] = static_cast<BYTE>(v);
}

// A segment head: two identifier bytes and the size of what follows.
VOID PutSegmentHead(BYTE* p, BYTE a, BYTE b, DWORD cbSize) {
    p[0] = a;
    p[1] = b;
    PutBE32(p + 2, cbSize);
}

// Splits a table into reads whose size fits the WORD count: 70000 bytes go as 65532 and then 4468.
// The block size is a multiple of 4, so only the last read can be shorter. With cb 0 nothing is
// written.
VOID WriteBlock(RDPDEV* pdev, const BYTE* p, DWORD cb) {
    while (cb > 0) {
        DWORD n = cb < FONT_HEADER_BLOCK ? cb : FONT_HEADER_BLOCK;
        XlWriteReadFontHeader(pdev, p, static_cast<WORD>(n));
        p += n;
        cb -= n;
    }
}

} // namespace

DWORD FontWriteGTSegment(RDPDEV* pdev, const FONTSOURCE* pSrc, BOOL bMeasure) {
    // S bounds the table data that the loop below may place in the buffer.
    DWORD S = FontPaddedTableSum(pSrc);
    if (S == 0) {
        return 0;
    }
    // Head, offset table, directory and the padded tables, read whole before anything is written.
    const DWORD cbFixed = 6 + 12 + 96;
    // The zero fill supplies the padding after each table and the empty directory fields of a
    // table that is left out.
    auto* pBuf = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cbFixed + S));
    if (pBuf == nullptr) {
        return 0;
    }
    BYTE* pOffsetTable = pBuf + 6;
    if (FontTableRead(pSrc, 0, 0, pOffsetTable, 12) != 12) {
        HeapFree(GetProcessHeap(), 0, pBuf);
        return 0;
    }
    PutBE16(pOffsetTable + 4, 6);    // numTables
    PutBE16(pOffsetTable + 6, 0x60); // searchRange
    PutBE16(pOffsetTable + 10, 0);   // rangeShift
    BYTE* pDir = pBuf + 18;
    DWORD cbData = 0; // padded bytes placed after the directory
    for (DWORD i = 0; i < 6; ++i) {
        DWORD tag = g_FontGTTables[i];
        BYTE* e = pDir + 16 * i;
        // The tag is copied as it lies in memory, unlike the big-endian numbers. A skipped table
        // keeps its tag, with offset and length 0.
        memcpy(e, &tag, 4);
        DWORD len = FontTableRead(pSrc, tag, 0, nullptr, 0);
        if (len == 0 || len == GDI_ERROR) {
            continue;
        }
        // Rounds up to a multiple of 4: 54 becomes 56.
        DWORD padded = (len + 3) & ~3u;
        // A table the source cannot hand out after all is left out (zero entry) rather than sent short.
        if (cbData + padded > S || FontTableRead(pSrc, tag, 0, pBuf + cbFixed + cbData, len) != len) {
            // Clears what a failed read may have left, because the next table takes the same place
            // and relies on zero padding.
            memset(pBuf + cbFixed + cbData, 0, S - cbData);
            continue;
        }
        // Offsets count from the offset table, not the segment head: 12 + 96 = 108 for the first
        // table. If that one has 54 bytes, the second starts at 164.
        PutBE32(e + 8, 108 + cbData);
        // The directory holds the unpadded length; the write loop pads it again.
        PutBE32(e + 12, len);
        cbData += padded;
    }
    if (cbData == 0) {
        HeapFree(GetProcessHeap(), 0, pBuf);
        return 0;
    }
    // Sized by what was really placed, which is less than S when a table was dropped. The 6 bytes
    // of the head are not counted.
    PutSegmentHead(pBuf, 'G', 'T', 108 + cbData);
    if (!bMeasure) {
        XlWriteReadFontHeader(pdev, pBuf, 6);
        XlWriteReadFontHeader(pdev, pOffsetTable, 12);
        XlWriteReadFontHeader(pdev, pDir, 96);
        const BYTE* p = pBuf + cbFixed;
        for (DWORD i = 0; i < 6; ++i) {
            // Reads the length back from the directory, so that p steps over the packed tables
            // exactly as they were placed and left-out ones are passed by.
            DWORD len = (static_cast<DWORD>(pDir[16 * i + 12]) << 24) | (pDir[16 * i + 13] << 16) |
                        (pDir[16 * i + 14] << 8) | pDir[16 * i + 15];
            if (len != 0) {
                DWORD padded = (len + 3) & ~3u;
                WriteBlock(pdev, p, padded);
                p += padded;
            }
        }
    }
    HeapFree(GetProcessHeap(), 0, pBuf);
    return cbFixed + cbData;
}

DWORD FontWriteHeader(RDPDEV* pdev, FONTOBJ* pfo, const CHAR* pszName, const FONTSOURCE* pSrc, BOOL bBitmap,
                      BOOL bMeasure) {
    UNREFERENCED_PARAMETER(pfo);
    if (bMeasure) {
        if (bBitmap) {
            // The 8, 10 and 6 are the header, the BR segment and the null segment written below,
            // so a change there must be repeated here.
            return 7 + 8 + 10 + 6 + 1;
        }
        // Measuring still reads every table, so that a table that cannot be read is not counted;
        // the 12 is the GC segment.
        return 7 + 8 + FontWriteGTSegment(pdev, pSrc, TRUE) + 12 + 6 + 1;
    }
    XlWriteBeginFontHeader(pdev, pszName);
    BYTE abHeader[8] = {0, 0, 0, 0, static_cast<BYTE>(bBitmap ? 254 : 1), 0, 0x04, 0x00};
    XlWriteReadFontHeader(pdev, abHeader, sizeof(abHeader));
    if (bBitmap) {
        const OEMDEV* pOem = RdGetPrivateDevmode(RdGetJobDevmode(pdev));
        BYTE abBR[10];
        PutSegmentHead(abBR, 'B', 'R', 4);
        PutBE16(abBR + 6, static_cast<WORD>(pOem->nResoH));
        PutBE16(abBR + 8, static_cast<WORD>(pOem->nResoV));
        XlWriteReadFontHeader(pdev, abBR, sizeof(abBR));
    } else {
        FontWriteGTSegment(pdev, pSrc, FALSE);
        BYTE abGC[12];
        PutSegmentHead(abGC, 'G', 'C', 6);
        PutBE16(abGC + 6, 0);      // format
        PutBE16(abGC + 8, 0xFFFF); // default galley character
        PutBE16(abGC + 10, 0);     // regions
        XlWriteReadFontHeader(pdev, abGC, sizeof(abGC));
    }
    BYTE abNull[6];
    // Closes the segment list with a size of 0, so it must come after all other segments.
    PutSegmentHead(abNull, 0xFF, 0xFF, 0);
    XlWriteReadFontHeader(pdev, abNull, sizeof(abNull));
    XlWriteEndFontHeader(pdev);
    return 0;
}
