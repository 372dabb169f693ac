// Byte streams, marker segments, the built-in tables and the Huffman block coder.
#include <cstring>

#include "jpegint.h"

namespace jpeg {

// ---------------------------------------------------------------------------------------------------
// Built-in tables.

// clang-format off
// Body of a DHT segment with the four standard tables: DC luminance (class/id 0x00), AC luminance (0x10),
// DC chrominance (0x01), AC chrominance (0x11); each is its class/id byte, 16 code counts and the values.
const BYTE g_abJpegHuffData[416] = {
    // DC luminance
    0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0,
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
    // AC luminance
    0x10, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 125,
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07,
    0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0,
    0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28,
    0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49,
    0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
    0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
    0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
    0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5,
    0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
    0xf9, 0xfa,
    // DC chrominance
    0x01, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0,
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
    // AC chrominance
    0x11, 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 119,
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71,
    0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0,
    0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26,
    0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48,
    0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68,
    0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
    0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5,
    0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
    0xf9, 0xfa,
};

// Id byte and 64 entries (natural order) of the luminance table, then of the chrominance table.
const BYTE g_abJpegQuantData[130] = {
    0x00,
    16, 11, 10, 16, 24, 40, 51, 61,
    12, 12, 14, 19, 26, 58, 60, 55,
    14, 13, 16, 24, 40, 57, 69, 56,
    14, 17, 22, 29, 51, 87, 80, 62,
    18, 22, 37, 56, 68, 109, 103, 77,
    24, 35, 55, 64, 81, 104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101,
    72, 92, 95, 98, 112, 100, 103, 99,
    0x01,
    17, 18, 24, 47, 99, 99, 99, 99,
    18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99,
    47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
};

// clang-format on

#define JPEG_HUFF_THIRD_TABLE 208

// Scales one base table entry by quality. Below 50 the percentage is 5000 / quality, from 50 up it
// is 200 - 2 * quality, and the result is rounded. Base 16 gives 32 at quality 25 (s = 200), 16 at
// 50 (s = 100) and 8 at 75 (s = 50). bQuality must be 1 to 100: zero would divide by zero, and
// above 100 the unsigned subtraction wraps. WriteDqt checks this before it calls.
BYTE JpegScaleQuantEntry(BYTE bBase, BYTE bQuality) {
    const DWORD s = bQuality < 50 ? 5000u / bQuality : 200u - 2u * bQuality;
    DWORD e = (bBase * s + 50u) / 100u;
    // Entries go out as single bytes, so large ones saturate: base 16 at quality 1 gives 800 and
    // becomes 255.
    if (e > 255) {
        e = 255;
    }
    // At quality 100 the percentage is 0 and every entry lands here. A zero entry would make
    // WriteDqt divide by zero when it forms the reciprocal.
    if (e == 0) {
        e = 1;
    }
    return static_cast<BYTE>(e);
}

// ---------------------------------------------------------------------------------------------------
// Streams.

void JpegStreamInitMemory(JPEGSTREAM* s, LPBYTE pbData, DWORD cbSize, WORD* pwStatus) {
    s->dwBitAcc = 0;
    s->cBitsPending = 0;
    // The kind has to be set before the two order calls below, because they ignore any stream that
    // is not a memory stream.
    s->dwKind = JPEG_STREAM_MEMORY;
    s->pbData = pbData;
    s->cbSize = cbSize;
    s->dwPos = 0;
    s->pwStatus = pwStatus;
    JpegStreamSetReadOrder(s, 1);
    JpegStreamSetWriteOrder(s, 1);
}

// A counter stream has no buffer: writes only move its position, so running the encoder on it
// yields the output size. The memset also leaves fWriteLittle clear, and the order setters never
// change it for this kind, which does not matter to a byte count.
void JpegStreamInitCounter(JPEGSTREAM* s, WORD* pwStatus) {
    std::memset(s, 0, sizeof(*s));
    s->dwKind = JPEG_STREAM_COUNTER;
    s->pwStatus = pwStatus;
}

void JpegStreamSetReadOrder(JPEGSTREAM* s, DWORD dwOrder) {
    if (s->dwKind == JPEG_STREAM_MEMORY) {
        s->fReadLittle = dwOrder == 1;
    }
}

// Order 1 means low byte first, any other value high byte first. JPEG segments carry their 16-bit
// fields high byte first, so a memory stream, which starts out in order 1, must be switched before
// JpegEncodeImage writes to it.
void JpegStreamSetWriteOrder(JPEGSTREAM* s, DWORD dwOrder) {
    if (s->dwKind == JPEG_STREAM_MEMORY) {
        s->fWriteLittle = dwOrder == 1;
    }
}

// A counter reports the furthest position it reached, a memory stream the number of bytes written
// so far; for the latter cbSize is the capacity of the buffer.
DWORD JpegStreamResultSize(const JPEGSTREAM* s) {
    return s->dwKind == JPEG_STREAM_COUNTER ? s->cbSize : s->dwPos;
}

// The caller has already checked that dwPos + cb does not wrap.
static void CounterAdvance(JPEGSTREAM* s, DWORD cb) {
    s->dwPos += cb;
    if (s->dwPos > s->cbSize) {
        s->cbSize = s->dwPos;
    }
}

BOOL JpegStreamReadByte(JPEGSTREAM* s, BYTE* pb) {
    if (s->dwKind != JPEG_STREAM_MEMORY) {
        return FALSE;
    }
    s->cBitsPending = 0; // a partly read bit byte is dropped
    if (s->dwPos >= s->cbSize) {
        *s->pwStatus |= JPEG_CAUSE_RANGE;
        return FALSE;
    }
    *pb = s->pbData[s->dwPos++];
    return TRUE;
}

// One byte into the stream, without the pending-bit rule.
static BOOL PutRawByte(JPEGSTREAM* s, BYTE b) {
    if (s->dwKind != JPEG_STREAM_MEMORY) {
        // The position is 32 bits wide, so the count stops with a range cause instead of wrapping
        // to zero and reporting a tiny size.
        if (s->dwPos == 0xFFFFFFFFu) {
            *s->pwStatus |= JPEG_CAUSE_RANGE;
            return FALSE;
        }
        CounterAdvance(s, 1);
        return TRUE;
    }
    if (s->dwPos >= s->cbSize) {
        *s->pwStatus |= JPEG_CAUSE_RANGE;
        return FALSE;
    }
    s->pbData[s->dwPos++] = b;
    return TRUE;
}

BOOL JpegStreamWriteByte(JPEGSTREAM* s, BYTE b) {
    if (s->cBitsPending != 0) {
        const BYTE pending = static_cast<BYTE>(s->dwBitAcc);
        s->dwBitAcc = 0;
        s->cBitsPending = 0;
        if (!PutRawByte(s, pending)) {
            return FALSE;
        }
    }
    return PutRawByte(s, b);
}

BOOL JpegStreamWrite16(JPEGSTREAM* s, WORD w) {
    const BYTE lo = LOBYTE(w);
    const BYTE hi = HIBYTE(w);
    if (s->fWriteLittle) {
        return JpegStreamWriteByte(s, lo) && JpegStreamWriteByte(s, hi);
    }
    return JpegStreamWriteByte(s, hi) && JpegStreamWriteByte(s, lo);
}

BOOL JpegStreamFlushBits(JPEGSTREAM* s) {
    if (s->cBitsPending == 0) {
        return TRUE;
    }
    // The last byte is filled up with one bits, as JPEG asks. With the three bits 101 pending,
    // free is 5 and the byte becomes 10111111, or 0xBF.
    const DWORD free = 8 - s->cBitsPending;
    const BYTE b = static_cast<BYTE>((s->dwBitAcc << free) | ((1u << free) - 1));
    s->dwBitAcc = 0;
    s->cBitsPending = 0;
    if (!PutRawByte(s, b)) {
        return FALSE;
    }
    // If all pending bits are ones the padded byte is 0xFF, which a decoder would take for the
    // start of a marker unless a zero follows. The raw write is used because this byte still
    // belongs to the entropy-coded data.
    return b == 0xFF ? PutRawByte(s, 0x00) : TRUE;
}

// ---------------------------------------------------------------------------------------------------
// Segments.

static BOOL WriteMarker(JPEGSTREAM* s, BYTE bCode) {
    return JpegStreamWriteByte(s, 0xFF) && JpegStreamWriteByte(s, bCode);
}

static BOOL WriteApp0(JPEGSTREAM* s) {
    static const BYTE body[14] = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    // The segment length counts its own two bytes but not the marker: 2 + 14 = 16.
    if (!WriteMarker(s, 0xE0) || !JpegStreamWrite16(s, 16)) {
        return FALSE;
    }
    for (BYTE b : body) {
        if (!JpegStreamWriteByte(s, b)) {
            return FALSE;
        }
    }
    return TRUE;
}

// Code lengths and codes per symbol from the counts and values of one table (generation of the size
// list and of the codes in order of increasing length).
static void BuildHuffCodes(const BYTE* pbCounts, const BYTE* pbValues, DWORD cValues, JPEGHUFFTABLE* t) {
    BYTE sizes[257];
    WORD codes[256];
    DWORD k = 0;
    for (DWORD l = 1; l <= 16; l++) {
        for (DWORD i = 0; i < pbCounts[l - 1]; i++) {
            sizes[k++] = static_cast<BYTE>(l);
        }
    }
    sizes[k] = 0;
    DWORD code = 0;
    DWORD si = sizes[0];
    k = 0;
    while (sizes[k] != 0) {
        while (sizes[k] == si) {
            codes[k++] = static_cast<WORD>(code++);
        }
        code <<= 1;
        si++;
    }
    std::memset(t->abLength, 0, sizeof(t->abLength));
    std::memset(t->awCode, 0, sizeof(t->awCode));
    std::memset(t->adwPut, 0, sizeof(t->adwPut));
    for (k = 0; k < cValues; k++) {
        const DWORD n = pbValues[k] & 0x0F; // value bits that follow the code
        t->abLength[pbValues[k]] = sizes[k];
        t->awCode[pbValues[k]] = codes[k];
        t->adwPut[pbValues[k]] = (static_cast<DWORD>(codes[k]) << n << 5) | (sizes[k] + n);
    }
}

// Writes the tables and builds the encoder's code tables from the same bytes, so the two cannot
// differ. This step must also run when only counting, since the scan codes through the pointers
// set at its end.
static BOOL WriteDht(JPEGSTATE* st) {
    JPEGSTREAM* s = st->pDst;
    // Greyscale needs only the luminance pair. The lengths below are 2 + 208 and 2 + 416: each DC
    // table takes 17 + 12 = 29 bytes and each AC table 17 + 162 = 179, so a pair takes 208.
    const DWORD cTables = st->cComponents == 1 ? 2 : 4;
    if (!WriteMarker(s, 0xC4) || !JpegStreamWrite16(s, cTables == 2 ? 210 : 418)) {
        return FALSE;
    }
    DWORD off = 0;
    for (DWORD t = 0; t < cTables; t++) {
        // Guards the fixed segment length already written: if the luminance pair did not end at
        // this offset, the length would not match the data.
        if (t == 2 && off != JPEG_HUFF_THIRD_TABLE) {
            return FALSE;
        }
        if (off + 17 > sizeof(g_abJpegHuffData)) {
            return FALSE;
        }
        const BYTE* pbCounts = &g_abJpegHuffData[off + 1];
        DWORD cValues = 0;
        for (DWORD l = 0; l < 16; l++) {
            cValues += pbCounts[l];
        }
        if (cValues > 256 || off + 17 + cValues > sizeof(g_abJpegHuffData)) {
            return FALSE;
        }
        for (DWORD i = 0; i < 17 + cValues; i++) {
            if (!JpegStreamWriteByte(s, g_abJpegHuffData[off + i])) {
                return FALSE;
            }
        }
        // Only the id is kept. The class in the high four bits is already expressed by which of
        // pDc and pAc points to the table.
        st->aHuff[t].bId = g_abJpegHuffData[off] & 0x0F;
        BuildHuffCodes(pbCounts, &g_abJpegHuffData[off + 17], cValues, &st->aHuff[t]);
        off += 17 + cValues;
    }
    st->aComp[0].pDc = &st->aHuff[0];
    st->aComp[0].pAc = &st->aHuff[1];
    // All components after the first share the chrominance pair. With one component the loop does
    // not run, and aHuff[2] and aHuff[3] stay unbuilt.
    for (DWORD c = 1; c < st->cComponents; c++) {
        st->aComp[c].pDc = &st->aHuff[2];
        st->aComp[c].pAc = &st->aHuff[3];
    }
    return TRUE;
}

static BOOL WriteDqt(JPEGSTATE* st) {
    JPEGSTREAM* s = st->pDst;
    const DWORD cTables = st->cComponents == 1 ? 1 : 2;
    // Each table is one id byte and 64 entries, so the length is 67 for one table and 132 for two.
    if (!WriteMarker(s, 0xDB) || !JpegStreamWrite16(s, static_cast<WORD>(65 * cTables + 2))) {
        return FALSE;
    }
    for (DWORD t = 0; t < cTables; t++) {
        const BYTE* pbTable = &g_abJpegQuantData[t * 65];
        JPEGQUANTTABLE* q = &st->aQuant[t];
        if (!JpegStreamWriteByte(s, pbTable[0])) {
            return FALSE;
        }
        q->bPrecision = pbTable[0] >> 4;
        q->bId = pbTable[0] & 0x0F;
        if (st->bQuality > 100 || st->bQuality == 0) {
            return FALSE;
        }
        BYTE abEntry[64];
        for (DWORD i = 0; i < 64; i++) {
            const BYTE e = JpegScaleQuantEntry(pbTable[1 + i], st->bQuality);
            abEntry[i] = e;
            // The quantiser divides by eight times the entry, since the forward DCT leaves its
            // output scaled up by 8. alHalf is half that divisor and makes the division round to
            // nearest.
            q->awDivisor[i] = static_cast<WORD>(e * 8);
            q->alHalf[i] = e * 4;
            // Fixed-point reciprocal used by JpegDctQuantAvx2. For e = 16 it is 32,769: a
            // coefficient of -300 gives (300 + 64) >> 3 = 45, then 45 * 32,769 >> 19 = 2, the same
            // as 364 / 128, and the sign is put back to give -2.
            q->alRecip[i] = static_cast<int32_t>((1u << 19) / e + 1);
        }
        for (DWORD k = 0; k < 64; k++) {
            // The file wants zigzag order, while the arrays filled above stay in natural order to
            // match the DCT output.
            if (!JpegStreamWriteByte(s, abEntry[g_abJpegZigzag[k]])) {
                return FALSE;
            }
        }
    }
    st->aComp[0].pQuant = &st->aQuant[0];
    for (DWORD c = 1; c < st->cComponents; c++) {
        st->aComp[c].pQuant = &st->aQuant[1];
    }
    return TRUE;
}

// Has to run after WriteDqt, which sets pQuant, and before WriteScan, which repeats the component
// ids assigned here.
static BOOL WriteSof0(JPEGSTATE* st) {
    JPEGSTREAM* s = st->pDst;
    const BYTE n = st->cComponents;
    // Length 8 + 3n: two length bytes, precision, height, width, component count, then three bytes
    // per component. The height comes before the width.
    if (!WriteMarker(s, 0xC0) || !JpegStreamWrite16(s, static_cast<WORD>(8 + 3 * n)) ||
        !JpegStreamWriteByte(s, 8) || !JpegStreamWrite16(s, st->wHeight16) ||
        !JpegStreamWrite16(s, st->wWidth16) || !JpegStreamWriteByte(s, n)) {
        return FALSE;
    }
    for (BYTE c = 0; c < n; c++) {
        JPEGCOMPONENT* comp = &st->aComp[c];
        comp->bId = static_cast<BYTE>(c + 1);
        // Both sampling factors share one byte, horizontal in the high half: 2 by 2 is written as
        // 0x22.
        if (!JpegStreamWriteByte(s, comp->bId) ||
            !JpegStreamWriteByte(s, static_cast<BYTE>((comp->bH << 4) + comp->bV)) ||
            !JpegStreamWriteByte(s, comp->pQuant->bId)) {
            return FALSE;
        }
    }
    return TRUE;
}

static BOOL WriteScan(JPEGSTATE* st) {
    JPEGSTREAM* s = st->pDst;
    const BYTE n = st->cComponents;
    // Length 6 + 2n: two length bytes, the component count, two bytes per component and the three
    // closing bytes.
    if (!WriteMarker(s, 0xDA) || !JpegStreamWrite16(s, static_cast<WORD>(6 + 2 * n)) ||
        !JpegStreamWriteByte(s, n)) {
        return FALSE;
    }
    for (BYTE c = 0; c < n; c++) {
        const JPEGCOMPONENT* comp = &st->aComp[c];
        if (!JpegStreamWriteByte(s, comp->bId) ||
            !JpegStreamWriteByte(s, static_cast<BYTE>((comp->pDc->bId << 4) + comp->pAc->bId))) {
            return FALSE;
        }
    }
    // Baseline scan parameters: coefficients 0 to 63 in one pass, with no successive
    // approximation. The entropy-coded data must follow directly.
    if (!JpegStreamWriteByte(s, 0) || !JpegStreamWriteByte(s, 63) || !JpegStreamWriteByte(s, 0)) {
        return FALSE;
    }
    return JpegEncodeScan(st);
}

BOOL JpegEncodeImage(JPEGSTATE* st) {
    JPEGSTREAM* s = st->pDst;
    WORD* pwStatus = st->pwStatus;
    if (!WriteMarker(s, 0xD8)) {
        return FALSE;
    }
    struct Step {
        BOOL (*pfn)(JPEGSTATE*);
        WORD wCause;
    };
    // The order matters beyond the file layout: the table steps set the pointers that the frame
    // header and the scan read. The first failing step adds its own cause to whatever the stream
    // has already recorded, and nothing more is written.
    static const Step steps[] = {
        {[](JPEGSTATE* p) { return WriteApp0(p->pDst); }, JPEG_CAUSE_APP0},
        {WriteDht, JPEG_CAUSE_DHT},
        {WriteDqt, JPEG_CAUSE_DQT},
        {WriteSof0, JPEG_CAUSE_SOF0},
        {WriteScan, JPEG_CAUSE_SCAN},
    };
    for (const Step& step : steps) {
        if (!step.pfn(st)) {
            *pwStatus |= step.wCause;
            return FALSE;
        }
    }
    return WriteMarker(s, 0xD9);
}

// ---------------------------------------------------------------------------------------------------
// Block coder. Bits gather MSB first in a 64-bit accumulator; a flush moves its whole bytes out eight at
// a time, each 0xFF followed by a stuffed 0x00, and leaves fewer than eight bits. Between calls the
// stream keeps those bits.
//
// The coder flushes at fixed points instead of testing the count after each code: after the DC code,
// after each ZRL, and after every second AC code. Since no code with its value bits is longer than 27
// bits (a DC code of 11 and 11 value bits; an AC code of 16 and 10), fewer than 38 bits are pending at
// the end of a block and at most 59 at any flush.

namespace {

// Largest byte count of one block part: an AC part of 63 codes of at most 16 + 10 bits (206 bytes),
// every byte stuffed, and the eight bytes a flush stores. The DC part is far smaller.
constexpr DWORD kPartScratch = 1024;

struct BITWRITER {
    uint64_t qwAcc; // the pending bits are the low cBits bits; any bits above them are left over
    DWORD cBits;
    LPBYTE pb;
};

// The coder works on a writer held in registers: every step is inlined into the MCU and block calls.
#define JPEG_INLINE inline __attribute__((always_inline))

// Appends cLen bits (no bits set above them).
JPEG_INLINE void PutBits(BITWRITER& w, DWORD dwBits, DWORD cLen) {
    w.qwAcc = (w.qwAcc << cLen) | dwBits;
    w.cBits += cLen;
}

// Moves every whole pending byte out; cBits is at most 59, and eight bytes at pb may be written.
JPEG_INLINE void Flush(BITWRITER& w) {
    // The pending bits at the top, zeros below: no byte but a whole pending one can be 0xFF.
    const uint64_t top = (w.qwAcc << (63 - w.cBits)) << 1;
    const DWORD cBytes = w.cBits >> 3;
    w.cBits &= 7;
    const uint64_t be = __builtin_bswap64(top);
    std::memcpy(w.pb, &be, 8);
    if (((~top - 0x0101010101010101u) & top & 0x8080808080808080u) == 0) {
        w.pb += cBytes;
        return;
    }
    for (DWORD i = 0; i < cBytes; i++) {
        const BYTE b = static_cast<BYTE>(top >> (56 - 8 * i));
        *w.pb++ = b;
        if (b == 0xFF) {
            *w.pb++ = 0x00;
        }
    }
}

// The low n bits of v.
JPEG_INLINE DWORD LowBits(DWORD v, DWORD n) {
    return v & ((1u << n) - 1);
}

JPEG_INLINE void EncodeDc(BITWRITER& w, JPEGCOMPONENT* comp, const SHORT* psBlock) {
    const int32_t diff = static_cast<int32_t>(psBlock[0]) - comp->sDcPred;
    comp->sDcPred = psBlock[0];
    const DWORD a = static_cast<DWORD>(diff < 0 ? -diff : diff);
    const DWORD n = 31 - static_cast<DWORD>(__builtin_clz(2 * a + 1)); // bit length of a, 0 for 0
    const DWORD put = comp->pDc->adwPut[n];
    PutBits(w, (put >> 5) | LowBits(static_cast<DWORD>(diff < 0 ? diff - 1 : diff), n), put & 31);
    Flush(w);
}

// The code of the next non-zero AC coefficient (bit k of *pqwNonZero), after the ZRLs of its run.
JPEG_INLINE void PutAcCode(BITWRITER& w, const JPEGHUFFTABLE* t, const JPEGACBLOCK& ac, uint64_t* pqwNonZero,
                           DWORD* pLast) {
    const DWORD k = static_cast<DWORD>(__builtin_ctzll(*pqwNonZero));
    *pqwNonZero &= *pqwNonZero - 1;
    DWORD run = k - *pLast - 1;
    *pLast = k;
    if (run > 15) [[unlikely]] {
        const DWORD zrl = t->adwPut[0xF0];
        do {
            PutBits(w, zrl >> 5, zrl & 31);
            Flush(w);
            run -= 16;
        } while (run > 15);
    }
    const DWORD n = ac.abCategory[k];
    const DWORD put = t->adwPut[(run << 4) + n];
    PutBits(w, (put >> 5) | LowBits(static_cast<DWORD>(ac.asValue[k]), n), put & 31);
}

JPEG_INLINE void EncodeAc(BITWRITER& w, const JPEGCOMPONENT* comp, const JPEGACBLOCK& ac) {
    const JPEGHUFFTABLE* t = comp->pAc;
    uint64_t qwNonZero = ac.qwNonZero;
    DWORD last = 0;
    while (qwNonZero != 0) {
        PutAcCode(w, t, ac, &qwNonZero, &last);
        if (qwNonZero == 0) {
            break;
        }
        PutAcCode(w, t, ac, &qwNonZero, &last);
        Flush(w);
    }
    if ((ac.qwNonZero >> 63) == 0) {
        const DWORD eob = t->adwPut[0x00];
        PutBits(w, eob >> 5, eob & 31);
    }
}

// Moves one part gathered in the scratch area into the stream; a part that does not fit fails whole.
inline BOOL CommitPart(JPEGSTREAM* s, BOOL fWrite, const BYTE* pb, DWORD cb) {
    if (!fWrite) {
        // Written as a subtraction because dwPos + cb could wrap.
        if (cb > 0xFFFFFFFFu - s->dwPos) {
            *s->pwStatus |= JPEG_CAUSE_RANGE;
            return FALSE;
        }
        CounterAdvance(s, cb);
        return TRUE;
    }
    if (cb > s->cbSize - s->dwPos) {
        return FALSE;
    }
    std::memcpy(s->pbData + s->dwPos, pb, cb);
    s->dwPos += cb;
    return TRUE;
}

JPEG_INLINE void KeepPending(JPEGSTREAM* s, const BITWRITER& w) {
    s->dwBitAcc = static_cast<DWORD>(w.qwAcc & ((1u << w.cBits) - 1));
    s->cBitsPending = w.cBits;
}

// Codes every block of an MCU straight into the destination, which has room for all of them. The
// vector form is compiled for the AVX2 processors, with their bit instructions.
template <bool kVector>
JPEG_INLINE void CodeMcuDirect(JPEGSTATE* st, const SHORT (*pasBlocks)[64], const BYTE* pbComponent,
                               DWORD cBlocks) {
    JPEGSTREAM* s = st->pDst;
    LPBYTE pbStart = s->pbData + s->dwPos;
    BITWRITER w{s->dwBitAcc, s->cBitsPending, pbStart};
    for (DWORD i = 0; i < cBlocks; i++) {
        JPEGCOMPONENT* comp = &st->aComp[pbComponent[i]];
        JPEGACBLOCK ac;
        if constexpr (kVector) {
            JpegPrepareAcAvx2(pasBlocks[i], &ac);
        } else {
            JpegPrepareAc(pasBlocks[i], &ac);
        }
        EncodeDc(w, comp, pasBlocks[i]);
        EncodeAc(w, comp, ac);
    }
    Flush(w);
    s->dwPos += static_cast<DWORD>(w.pb - pbStart);
    KeepPending(s, w);
}

JPEG_AVX2 void CodeMcuDirectAvx2(JPEGSTATE* st, const SHORT (*pasBlocks)[64], const BYTE* pbComponent,
                                 DWORD cBlocks) {
    CodeMcuDirect<true>(st, pasBlocks, pbComponent, cBlocks);
}

void CodeMcuDirectPlain(JPEGSTATE* st, const SHORT (*pasBlocks)[64], const BYTE* pbComponent, DWORD cBlocks) {
    CodeMcuDirect<false>(st, pasBlocks, pbComponent, cBlocks);
}

} // namespace

void JpegPrepareAc(const SHORT* psBlock, JPEGACBLOCK* ac) {
    uint64_t qwNonZero = 0;
    ac->asValue[0] = 0;
    ac->abCategory[0] = 0;
    for (DWORD k = 1; k < 64; k++) {
        const int32_t v = psBlock[g_abJpegZigzag[k]];
        const DWORD a = static_cast<DWORD>(v < 0 ? -v : v);
        ac->abCategory[k] = static_cast<BYTE>(31 - __builtin_clz(2 * a + 1));
        ac->asValue[k] = static_cast<SHORT>(v < 0 ? v - 1 : v);
        qwNonZero |= static_cast<uint64_t>(v != 0) << k;
    }
    ac->qwNonZero = qwNonZero;
}

BOOL JpegEncodeBlock(JPEGSTATE* st, JPEGCOMPONENT* comp, const SHORT* psBlock) {
    JPEGACBLOCK ac;
    if (st->fSimd) {
        JpegPrepareAcAvx2(psBlock, &ac);
    } else {
        JpegPrepareAc(psBlock, &ac);
    }
    JPEGSTREAM* s = st->pDst;
    const BOOL fWrite = (st->wWriteFlags & JPEG_WRITE_OUTPUT) && s->dwKind == JPEG_STREAM_MEMORY;
    BITWRITER w{s->dwBitAcc, s->cBitsPending, nullptr};
    if (fWrite && s->cbSize - s->dwPos >= 2 * kPartScratch) {
        // Both parts surely fit: code straight into the destination.
        LPBYTE pbStart = s->pbData + s->dwPos;
        w.pb = pbStart;
        EncodeDc(w, comp, psBlock);
        EncodeAc(w, comp, ac);
        Flush(w);
        s->dwPos += static_cast<DWORD>(w.pb - pbStart);
    } else {
        BYTE abScratch[kPartScratch];
        w.pb = abScratch;
        EncodeDc(w, comp, psBlock);
        if (!CommitPart(s, fWrite, abScratch, static_cast<DWORD>(w.pb - abScratch))) {
            return FALSE;
        }
        w.pb = abScratch;
        EncodeAc(w, comp, ac);
        Flush(w);
        if (!CommitPart(s, fWrite, abScratch, static_cast<DWORD>(w.pb - abScratch))) {
            return FALSE;
        }
    }
    KeepPending(s, w);
    return TRUE;
}

BOOL JpegEncodeMcu(JPEGSTATE* st, const SHORT (*pasBlocks)[64], const BYTE* pbComponent, DWORD cBlocks) {
    JPEGSTREAM* s = st->pDst;
    const BOOL fWrite = (st->wWriteFlags & JPEG_WRITE_OUTPUT) && s->dwKind == JPEG_STREAM_MEMORY;
    if (!fWrite || s->cbSize - s->dwPos < cBlocks * 2 * kPartScratch) {
        for (DWORD i = 0; i < cBlocks; i++) {
            if (!JpegEncodeBlock(st, &st->aComp[pbComponent[i]], pasBlocks[i])) {
                return FALSE;
            }
        }
        return TRUE;
    }
    // Every block surely fits: one writer codes them all straight into the destination.
    if (st->fSimd) {
        CodeMcuDirectAvx2(st, pasBlocks, pbComponent, cBlocks);
    } else {
        CodeMcuDirectPlain(st, pasBlocks, pbComponent, cBlocks);
    }
    return TRUE;
}

} // namespace jpeg
