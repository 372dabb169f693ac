// PCL XL binary tokens: data types, attribute ids, operators, and the writers of single tokens.
// The stream is opened with DataOrg eBinaryLowByteFirst: every multi-byte value is low byte first.
#pragma once

#include <windows.h>

#include "render/sink.h"

// Positions in the data-type tag table.
enum XLDATATYPE : BYTE {
    // The first twenty positions are four groups of five in the same order of element types, so
    // adding 5, 10 or 15 gives the _XY, _BOX or _ARRAY form: SINT16 is 3, then 8, 13 and 18.
    XLDT_UBYTE = 0,
    XLDT_UINT16 = 1,
    XLDT_UINT32 = 2,
    XLDT_SINT16 = 3,
    XLDT_SINT32 = 4,
    XLDT_UBYTE_XY = 5,
    XLDT_UINT16_XY = 6,
    XLDT_UINT32_XY = 7,
    XLDT_SINT16_XY = 8,
    XLDT_SINT32_XY = 9,
    XLDT_UBYTE_BOX = 10,
    XLDT_UINT16_BOX = 11,
    XLDT_UINT32_BOX = 12,
    XLDT_SINT16_BOX = 13,
    XLDT_SINT32_BOX = 14,
    XLDT_UBYTE_ARRAY = 15,
    XLDT_UINT16_ARRAY = 16,
    XLDT_UINT32_ARRAY = 17,
    XLDT_SINT16_ARRAY = 18,
    XLDT_SINT32_ARRAY = 19,
    XLDT_DATALENGTH = 20,
    XLDT_DATALENGTHBYTE = 21,
    XLDT_ATTR_UBYTE = 22,
    XLDT_ATTR_UINT16 = 23,
    XLDT_REAL32 = 24,
    XLDT_REAL32_XY = 25,
    // Sizes the tag table; a new type needs an entry there at the same position.
    XLDT_COUNT = 26
};
extern const BYTE g_abXlDataTypeTags[XLDT_COUNT];

// The writer's operator numbers (positions in the operator table).
enum XLOPNUM : BYTE {
    // These numbers are not the bytes of the stream; XLTOKENBUF::Op and XlWriteOperator translate
    // them. XLOP_SETCURSOR is 81 and goes out as 0x6B. The gaps between the values must stay,
    // because each value is a table position.
    XLOP_BEGINSESSION = 0,
    XLOP_ENDSESSION = 1,
    XLOP_BEGINPAGE = 2,
    XLOP_ENDPAGE = 3,
    XLOP_OPENDATASOURCE = 6,
    XLOP_CLOSEDATASOURCE = 7,
    XLOP_BEGINFONTHEADER = 23,
    XLOP_READFONTHEADER = 24,
    XLOP_ENDFONTHEADER = 25,
    XLOP_BEGINCHAR = 27,
    XLOP_READCHAR = 28,
    XLOP_ENDCHAR = 30,
    XLOP_REMOVEFONT = 31,
    XLOP_BEGINSTREAM = 41,
    XLOP_READSTREAM = 42,
    XLOP_ENDSTREAM = 43,
    XLOP_EXECSTREAM = 44,
    XLOP_POPGS = 45,
    XLOP_PUSHGS = 46,
    XLOP_SETCLIPREPLACE = 47,
    XLOP_SETBRUSHSOURCE = 48,
    XLOP_SETCHARANGLE = 57,
    XLOP_SETCHARSCALE = 58,
    XLOP_SETCHARSHEAR = 60,
    XLOP_SETCLIPINTERSECT = 71,
    XLOP_SETCLIPRECTANGLE = 72,
    XLOP_SETCLIPTOPAGE = 73,
    XLOP_SETCOLORSPACE = 74,
    XLOP_SETCURSOR = 81,
    XLOP_SETCURSORREL = 82,
    XLOP_SETFILLMODE = 85,
    XLOP_SETFONT = 86,
    XLOP_SETLINEDASH = 87,
    XLOP_SETLINECAP = 88,
    XLOP_SETLINEJOIN = 89,
    XLOP_SETPAGEDEFAULTCTM = 91,
    XLOP_SETPAGEORIGIN = 92,
    XLOP_SETPAGEROTATION = 93,
    XLOP_SETPAGESCALE = 94,
    XLOP_SETPAINTTXMODE = 95,
    XLOP_SETPENSOURCE = 96,
    XLOP_SETPENWIDTH = 105,
    XLOP_SETROP = 106,
    XLOP_SETSOURCETXMODE = 107,
    XLOP_SETCHARBOLDVALUE = 108,
    XLOP_SETCLIPMODE = 109,
    XLOP_CLOSESUBPATH = 112,
    XLOP_NEWPATH = 114,
    XLOP_PAINTPATH = 115,
    XLOP_BEZIERPATH = 120,
    XLOP_BEZIERRELPATH = 122,
    XLOP_LINEPATH = 128,
    XLOP_LINERELPATH = 129,
    XLOP_RECTANGLE = 132,
    XLOP_RECTANGLEPATH = 133,
    XLOP_TEXT = 142,
    XLOP_BEGINIMAGE = 145,
    XLOP_READIMAGE = 146,
    XLOP_ENDIMAGE = 147,
    XLOP_BEGINRASTPATTERN = 153,
    XLOP_READRASTPATTERN = 154,
    XLOP_ENDRASTPATTERN = 158,
    XLOP_REMOVESTREAM = 163,
    // Translates to 0x46, the same byte that the table holds at position 4.
    XLOP_VENDORUNIQUE = 164,
    // One more than the highest position. It sizes the code table and is the bound that the
    // operator writers check before they index it.
    XLOP_COUNT = 165
};
extern const BYTE g_abXlOperatorCodes[XLOP_COUNT];

// Attribute ids written by the system.
enum XLATTR : BYTE {
    // Unlike the operator numbers, these values go into the stream unchanged, after the tag 0xF8:
    // XLA_TEXTDATA is written as F8 AB.
    XLA_PALETTEDEPTH = 0x02,
    XLA_COLORSPACE = 0x03,
    XLA_NULLBRUSH = 0x04,
    XLA_NULLPEN = 0x05,
    XLA_PALETTEDATA = 0x06,
    XLA_PATTERNSELECTID = 0x08,
    XLA_GRAYLEVEL = 0x09,
    XLA_RGBCOLOR = 0x0B,
    XLA_MEDIASIZE = 0x25,
    XLA_MEDIASOURCE = 0x26,
    XLA_MEDIATYPE = 0x27,
    XLA_ORIENTATION = 0x28,
    XLA_PAGEANGLE = 0x29,
    XLA_PAGEORIGIN = 0x2A,
    XLA_PAGESCALE = 0x2B,
    XLA_ROP3 = 0x2C,
    XLA_TXMODE = 0x2D,
    XLA_CUSTOMMEDIASIZE = 0x2F,
    XLA_CUSTOMMEDIASIZEUNITS = 0x30,
    XLA_PAGECOPIES = 0x31,
    XLA_SIMPLEXPAGEMODE = 0x34,
    XLA_DUPLEXPAGEMODE = 0x35,
    XLA_BOUNDINGBOX = 0x42,
    XLA_DASHOFFSET = 0x43,
    XLA_ENDPOINT = 0x45,
    XLA_FILLMODE = 0x46,
    XLA_LINECAPSTYLE = 0x47,
    XLA_LINEJOINSTYLE = 0x48,
    XLA_LINEDASHSTYLE = 0x4A,
    XLA_PENWIDTH = 0x4B,
    XLA_POINT = 0x4C,
    XLA_NUMBEROFPOINTS = 0x4D,
    XLA_SOLIDLINE = 0x4E,
    XLA_POINTTYPE = 0x50,
    XLA_CLIPREGION = 0x53,
    XLA_CLIPMODE = 0x54,
    XLA_COLORDEPTH = 0x62,
    XLA_BLOCKHEIGHT = 0x63,
    XLA_COLORMAPPING = 0x64,
    XLA_COMPRESSMODE = 0x65,
    XLA_DESTINATIONSIZE = 0x67,
    XLA_PATTERNPERSISTENCE = 0x68,
    XLA_PATTERNDEFINEID = 0x69,
    XLA_SOURCEHEIGHT = 0x6B,
    XLA_SOURCEWIDTH = 0x6C,
    XLA_STARTLINE = 0x6D,
    XLA_DATAORG = 0x82,
    XLA_MEASURE = 0x86,
    XLA_SOURCETYPE = 0x88,
    XLA_UNITSPERMEASURE = 0x89,
    XLA_STREAMNAME = 0x8B,
    XLA_STREAMDATALENGTH = 0x8C,
    XLA_ERRORREPORT = 0x8F,
    XLA_CHARANGLE = 0xA1,
    XLA_CHARCODE = 0xA2,
    XLA_CHARDATASIZE = 0xA3,
    XLA_CHARSCALE = 0xA4,
    XLA_CHARSHEAR = 0xA5,
    XLA_CHARSIZE = 0xA6,
    XLA_FONTHEADERLENGTH = 0xA7,
    XLA_FONTNAME = 0xA8,
    XLA_FONTFORMAT = 0xA9,
    XLA_SYMBOLSET = 0xAA,
    XLA_TEXTDATA = 0xAB,
    XLA_XSPACINGDATA = 0xAF,
    XLA_YSPACINGDATA = 0xB0,
    XLA_CHARBOLDVALUE = 0xB1,
};

// Single-token writers. Each writes its token with one call of the sink.
VOID XlWriteOperator(RDPDEV* pdev, BYTE nOperator);
// Pass TRUE for bAttribute to write bValue as an attribute id, FALSE to write it as data.
VOID XlWriteUByte(RDPDEV* pdev, BYTE bValue, BOOL bAttribute);
VOID XlWriteUInt16(RDPDEV* pdev, WORD wValue, BOOL bAttribute);
VOID XlWriteSInt16(RDPDEV* pdev, SHORT sValue);
VOID XlWriteUInt32(RDPDEV* pdev, DWORD dwValue);
VOID XlWriteReal32(RDPDEV* pdev, FLOAT fValue);
VOID XlWriteUInt16XY(RDPDEV* pdev, WORD x, WORD y);
VOID XlWriteSInt16XY(RDPDEV* pdev, SHORT x, SHORT y);
VOID XlWriteReal32XY(RDPDEV* pdev, FLOAT x, FLOAT y);
// Takes ready-made bit patterns, such as the results of XlMicroToReal32, so no FLOAT is needed on
// the way.
VOID XlWriteReal32XYBits(RDPDEV* pdev, DWORD x, DWORD y);
VOID XlWriteUInt16Box(RDPDEV* pdev, WORD a, WORD b, WORD c, WORD d);
VOID XlWriteSInt16Box(RDPDEV* pdev, SHORT a, SHORT b, SHORT c, SHORT d);
// cElements counts elements, not bytes, in the array writers. The attribute id is not included;
// the caller writes it next.
VOID XlWriteUByteArray(RDPDEV* pdev, const BYTE* pb, WORD cElements);
VOID XlWriteUInt16Array(RDPDEV* pdev, const WORD* pw, WORD cElements);
VOID XlWriteSInt16Array(RDPDEV* pdev, const SHORT* ps, WORD cElements);
// Adds no tag and no length, so the caller must already have announced cb bytes. Null or a size of
// 0 writes nothing.
VOID XlWriteRaw(RDPDEV* pdev, const VOID* pv, DWORD cb);

// Embedded-data header: 0xFB and one length byte when the short form is allowed and cb <= 255,
// otherwise 0xFA and four length bytes. Returns the header length (2 or 5).
DWORD XlPutDataLength(BYTE* pOut, DWORD cb, BOOL bShortAllowed);

// Numeric conversions.
DWORD XlMicroToReal32(LONG lMicro);
DWORD XlSwap32(DWORD dw);
// Returns the length of the vector (a, b) rounded up to a whole number; signs do not matter.
DWORD XlIntHypot(LONG a, LONG b);

// A small builder of one operator's tokens in a stack buffer, handed to the sink in one call.
class XLTOKENBUF {
public:
    // One group between two flushes must fit in here. A character header, for example, takes 13
    // bytes.
    static constexpr DWORD kCapacity = 64;

    // The other put methods end up here, so this one check protects the buffer. Bytes past the
    // capacity are dropped without notice, which would cut a token short.
    VOID Byte(BYTE b) {
        if (m_cb < kCapacity) {
            m_ab[m_cb++] = b;
        }
    }
    // Low byte first, whatever the host's order: 0x1234 is stored as 34 12.
    VOID Word(WORD w) {
        Byte(static_cast<BYTE>(w & 0xFF));
        Byte(static_cast<BYTE>(w >> 8));
    }
    // The low word goes first, so 0x11223344 is stored as 44 33 22 11.
    VOID Dword(DWORD dw) {
        Word(static_cast<WORD>(dw & 0xFFFF));
        Word(static_cast<WORD>(dw >> 16));
    }
    // Names the value written just before it, so call it after the value and before Op.
    VOID Attr(BYTE id) {
        Byte(0xF8);
        Byte(id);
    }
    VOID UByte(BYTE v) {
        Byte(0xC0);
        Byte(v);
    }
    // The tag comes before the value: 300 is stored as C1 2C 01.
    VOID UInt16(WORD v) {
        Byte(0xC1);
        Word(v);
    }
    VOID UInt32(DWORD v) {
        Byte(0xC2);
        Dword(v);
    }
    // The cast keeps the two's complement bits, so -1 is stored as C3 FF FF.
    VOID SInt16(SHORT v) {
        Byte(0xC3);
        Word(static_cast<WORD>(v));
    }
    // One tag covers both coordinates, so the pair takes 5 bytes and a single attribute id follows
    // it.
    VOID UInt16XY(WORD x, WORD y) {
        Byte(0xD1);
        Word(x);
        Word(y);
    }
    VOID SInt16XY(SHORT x, SHORT y) {
        Byte(0xD3);
        Word(static_cast<WORD>(x));
        Word(static_cast<WORD>(y));
    }
    // Expects the bits of a float, not a number to convert; use XlFloatBits for a FLOAT. Passing 1
    // would not mean 1.0.
    VOID Real32(DWORD bits) {
        Byte(0xC5);
        Dword(bits);
    }
    VOID Real32XY(DWORD xbits, DWORD ybits) {
        Byte(0xD5);
        Dword(xbits);
        Dword(ybits);
    }
    // Takes 9 bytes; the four values are stored in the order given, with no check that they form a
    // proper box.
    VOID UInt16Box(WORD a, WORD b, WORD c, WORD d) {
        Byte(0xE1);
        Word(a);
        Word(b);
        Word(c);
        Word(d);
    }
    VOID SInt16Box(SHORT a, SHORT b, SHORT c, SHORT d) {
        Byte(0xE3);
        Word(static_cast<WORD>(a));
        Word(static_cast<WORD>(b));
        Word(static_cast<WORD>(c));
        Word(static_cast<WORD>(d));
    }
    // The count is a uint16 token with its own tag, which limits an array to 65,535 elements.
    // Three ubytes start with C8 C1 03 00. The elements do not go through this buffer, so flush
    // before sending them.
    VOID ArrayHeader(BYTE tag, WORD count) {
        Byte(tag);
        Byte(0xC1);
        Word(count);
    }
    VOID Op(BYTE nOperator);
    VOID DataLength(DWORD cb, BOOL bShortAllowed);
    VOID Flush(RDPDEV* pdev);
    // Counts the bytes collected since the last flush.
    DWORD Size() const { return m_cb; }
    // Points into the object itself, so it is valid only as long as the object lives, and only the
    // first Size() bytes have meaning.
    const BYTE* Data() const { return m_ab; }

private:
    // Not initialised; only the first m_cb bytes are ever sent.
    BYTE m_ab[kCapacity];
    DWORD m_cb = 0;
};

// The bits of a float, for the writers that keep floats.
DWORD XlFloatBits(FLOAT f);
