// Strict PCL XL reader for tests. Tables follow the public protocol reference.
#include "xldecoder.h"

#include <cstring>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace xldec {

namespace {

// One row of the attribute table. Decoder::Check holds each attribute of an operator against its
// row, so a new attribute or a further permitted type is a change of data, not of code.
struct AttrInfo {
    const char* name;
    std::vector<uint8_t> types; // allowed data type tags
    int maxEnum;                // for ubyte enumerations: the largest value, -1 when not an enumeration
};

// The map is built on the first call and then shared. Names are string literals, so the pointers
// that AttributeName hands out stay valid for the whole run.
const std::map<uint16_t, AttrInfo>& Attrs() {
    static const std::map<uint16_t, AttrInfo> m = {
        {0x02, {"PaletteDepth", {kUByte}, 2}},
        {0x03, {"ColorSpace", {kUByte}, 6}},
        {0x04, {"NullBrush", {kUByte}, 0}},
        {0x05, {"NullPen", {kUByte}, 0}},
        {0x06, {"PaletteData", {kUByteArray}, -1}},
        {0x08, {"PatternSelectID", {kSInt16}, -1}},
        {0x09, {"GrayLevel", {kUByte, kReal32}, -1}},
        {0x0B, {"RGBColor", {kUByteArray, kReal32Array}, -1}},
        {0x0C, {"PatternOrigin", {kSInt16XY}, -1}},
        {0x0D, {"NewDestinationSize", {kUInt16XY}, -1}},
        {0x24, {"MediaDestination", {kUByte}, -1}},
        {0x25, {"MediaSize", {kUByte, kUByteArray}, -1}},
        {0x26, {"MediaSource", {kUByte}, -1}},
        {0x27, {"MediaType", {kUByteArray}, -1}},
        {0x28, {"Orientation", {kUByte}, 4}},
        {0x29, {"PageAngle", {kSInt16, kReal32}, -1}},
        {0x2A, {"PageOrigin", {kUByteXY, kUInt16XY, kSInt16XY, kReal32XY}, -1}},
        {0x2B, {"PageScale", {kUByteXY, kUInt16XY, kReal32XY}, -1}},
        {0x2C, {"ROP3", {kUByte}, -1}},
        {0x2D, {"TxMode", {kUByte}, 1}},
        {0x2F, {"CustomMediaSize", {kUInt16XY, kReal32XY}, -1}},
        {0x30, {"CustomMediaSizeUnits", {kUByte}, 2}},
        {0x31, {"PageCopies", {kUInt16}, -1}},
        {0x34, {"SimplexPageMode", {kUByte}, 0}},
        {0x35, {"DuplexPageMode", {kUByte}, 1}},
        {0x36, {"DuplexPageSide", {kUByte}, 1}},
        {0x41, {"ArcDirection", {kUByte}, 1}},
        {0x42, {"BoundingBox", {kUByteBox, kUInt16Box, kSInt16Box, kReal32Box}, -1}},
        {0x43, {"DashOffset", {kUInt16, kSInt16, kReal32}, -1}},
        {0x44, {"EllipseDimension", {kUByteXY, kUInt16XY, kReal32XY}, -1}},
        {0x45, {"EndPoint", {kUByteXY, kUInt16XY, kSInt16XY, kReal32XY}, -1}},
        {0x46, {"FillMode", {kUByte}, 1}},
        {0x47, {"LineCapStyle", {kUByte}, 3}},
        {0x48, {"LineJoinStyle", {kUByte}, 3}},
        {0x49, {"MiterLength", {kUByte, kUInt16, kReal32}, -1}},
        {0x4A, {"LineDashStyle", {kUByteArray, kUInt16Array, kSInt16Array, kReal32Array}, -1}},
        {0x4B, {"PenWidth", {kUByte, kUInt16, kReal32}, -1}},
        {0x4C, {"Point", {kUByteXY, kUInt16XY, kSInt16XY, kReal32XY}, -1}},
        {0x4D, {"NumberOfPoints", {kUByte, kUInt16}, -1}},
        {0x4E, {"SolidLine", {kUByte}, 0}},
        {0x4F, {"StartPoint", {kUByteXY, kUInt16XY, kSInt16XY, kReal32XY}, -1}},
        {0x50, {"PointType", {kUByte}, 3}},
        {0x51, {"ControlPoint1", {kUByteXY, kUInt16XY, kSInt16XY, kReal32XY}, -1}},
        {0x52, {"ControlPoint2", {kUByteXY, kUInt16XY, kSInt16XY, kReal32XY}, -1}},
        {0x53, {"ClipRegion", {kUByte}, 1}},
        {0x54, {"ClipMode", {kUByte}, 1}},
        {0x62, {"ColorDepth", {kUByte}, 2}},
        {0x63, {"BlockHeight", {kUInt16}, -1}},
        {0x64, {"ColorMapping", {kUByte}, 1}},
        {0x65, {"CompressMode", {kUByte}, 3}},
        {0x66, {"DestinationBox", {kUInt16Box}, -1}},
        {0x67, {"DestinationSize", {kUInt16XY}, -1}},
        {0x68, {"PatternPersistence", {kUByte}, 2}},
        {0x69, {"PatternDefineID", {kSInt16}, -1}},
        {0x6B, {"SourceHeight", {kUInt16}, -1}},
        {0x6C, {"SourceWidth", {kUInt16}, -1}},
        {0x6D, {"StartLine", {kUInt16}, -1}},
        {0x6E, {"PadBytesMultiple", {kUByte}, -1}},
        {0x6F, {"BlockByteLength", {kUInt32}, -1}},
        {0x81, {"CommentData", {kUByteArray, kUInt16Array}, -1}},
        {0x82, {"DataOrg", {kUByte}, 1}},
        {0x86, {"Measure", {kUByte}, 2}},
        {0x88, {"SourceType", {kUByte}, 0}},
        {0x89, {"UnitsPerMeasure", {kUInt16XY, kReal32XY}, -1}},
        {0x8B, {"StreamName", {kUByteArray, kUInt16Array}, -1}},
        {0x8C, {"StreamDataLength", {kUInt32}, -1}},
        {0x8F, {"ErrorReport", {kUByte}, 6}},
        {0xA1, {"CharAngle", {kSInt16, kReal32}, -1}},
        {0xA2, {"CharCode", {kUInt16}, -1}},
        {0xA3, {"CharDataSize", {kUInt16, kUInt32}, -1}},
        {0xA4, {"CharScale", {kReal32XY}, -1}},
        {0xA5, {"CharShear", {kReal32XY}, -1}},
        {0xA6, {"CharSize", {kUInt16, kReal32}, -1}},
        {0xA7, {"FontHeaderLength", {kUInt16, kUInt32}, -1}},
        {0xA8, {"FontName", {kUByteArray, kUInt16Array}, -1}},
        {0xA9, {"FontFormat", {kUByte}, 0}},
        {0xAA, {"SymbolSet", {kUInt16}, -1}},
        {0xAB, {"TextData", {kUByteArray, kUInt16Array}, -1}},
        {0xAC, {"CharSubModeArray", {kUByteArray}, -1}},
        {0xAF, {"XSpacingData", {kUByteArray, kSInt16Array, kUInt16Array}, -1}},
        {0xB0, {"YSpacingData", {kUByteArray, kSInt16Array, kUInt16Array}, -1}},
        {0xB1, {"CharBoldValue", {kReal32}, -1}},
    };
    return m;
}

// Says whether embedded data must follow the operator. With kDataWithPoints it follows when
// NumberOfPoints is given; a path operator with a single EndPoint has none.
enum DataRule { kNoData, kAlwaysData, kDataWithPoints };

// One row of the operator table. Check accepts the required and optional attributes and those of
// the alternatives in oneOf, and rejects the rest unless anyAttributes is set.
struct OpInfo {
    const char* name;
    std::vector<uint16_t> required;
    std::vector<uint16_t> optional;
    std::vector<std::vector<uint16_t>> oneOf; // exactly one alternative, complete
    DataRule data = kNoData;
    bool anyAttributes = false;
};

// The grammar of the operators, keyed by tag and built on the first call. Rules that depend on
// values or on earlier operators are not here but in CheckSemantics, CheckData and Structure.
const std::map<uint8_t, OpInfo>& Ops() {
    using V = std::vector<uint16_t>;
    // The alternatives shared by several operators. They stand before the map because its rows
    // copy them while it is being built.
    static const std::vector<std::vector<uint16_t>> kBrush = {{0x0B}, {0x09}, {0x04}, {0x08}};
    static const std::vector<std::vector<uint16_t>> kPen = {{0x0B}, {0x09}, {0x05}, {0x08}};
    // Either one end point in the attributes, or a point count with a point type, in which case
    // the points come as embedded data.
    static const std::vector<std::vector<uint16_t>> kPoints = {{0x45}, {0x4D, 0x50}};
    static const std::vector<std::vector<uint16_t>> kBezier = {{0x51, 0x52, 0x45}, {0x4D, 0x50}};
    static const std::map<uint8_t, OpInfo> m = {
        {0x41, {"BeginSession", V{0x86, 0x89}, V{0x8F}, {}}},
        {0x42, {"EndSession", V{}, V{}, {}}},
        {0x43, {"BeginPage", V{0x28}, V{0x24, 0x26, 0x27, 0x34, 0x35, 0x36}, {{0x25}, {0x2F, 0x30}}}},
        {0x44, {"EndPage", V{}, V{0x31}, {}}},
        {0x46, {"VendorUnique", V{}, V{}, {}, kNoData, true}},
        {0x47, {"Comment", V{}, V{0x81}, {}}},
        {0x48, {"OpenDataSource", V{0x88, 0x82}, V{}, {}}},
        {0x49, {"CloseDataSource", V{}, V{}, {}}},
        {0x4F, {"BeginFontHeader", V{0xA8, 0xA9}, V{}, {}}},
        {0x50, {"ReadFontHeader", V{0xA7}, V{}, {}, kAlwaysData}},
        {0x51, {"EndFontHeader", V{}, V{}, {}}},
        {0x52, {"BeginChar", V{0xA8}, V{}, {}}},
        {0x53, {"ReadChar", V{0xA2, 0xA3}, V{}, {}, kAlwaysData}},
        {0x54, {"EndChar", V{}, V{}, {}}},
        {0x55, {"RemoveFont", V{0xA8}, V{}, {}}},
        {0x5B, {"BeginStream", V{0x8B}, V{}, {}}},
        {0x5C, {"ReadStream", V{0x8C}, V{}, {}, kAlwaysData}},
        {0x5D, {"EndStream", V{}, V{}, {}}},
        {0x5E, {"ExecStream", V{0x8B}, V{}, {}}},
        {0x5F, {"RemoveStream", V{0x8B}, V{}, {}}},
        {0x60, {"PopGS", V{}, V{}, {}}},
        {0x61, {"PushGS", V{}, V{}, {}}},
        {0x62, {"SetClipReplace", V{0x53}, V{}, {}}},
        {0x63, {"SetBrushSource", V{}, V{0x0C, 0x0D}, kBrush}},
        {0x64, {"SetCharAngle", V{0xA1}, V{}, {}}},
        {0x65, {"SetCharScale", V{0xA4}, V{}, {}}},
        {0x66, {"SetCharShear", V{0xA5}, V{}, {}}},
        {0x67, {"SetClipIntersect", V{0x53}, V{}, {}}},
        {0x68, {"SetClipRectangle", V{0x53, 0x42}, V{}, {}}},
        {0x69, {"SetClipToPage", V{}, V{}, {}}},
        {0x6A, {"SetColorSpace", V{0x03}, V{0x02, 0x06}, {}}},
        {0x6B, {"SetCursor", V{0x4C}, V{}, {}}},
        {0x6C, {"SetCursorRel", V{0x4C}, V{}, {}}},
        {0x6E, {"SetFillMode", V{0x46}, V{}, {}}},
        {0x6F, {"SetFont", V{0xA8, 0xA6, 0xAA}, V{}, {}}},
        {0x70, {"SetLineDash", V{}, V{0x43}, {{0x4A}, {0x4E}}}},
        {0x71, {"SetLineCap", V{0x47}, V{}, {}}},
        {0x72, {"SetLineJoin", V{0x48}, V{}, {}}},
        {0x73, {"SetMiterLimit", V{0x49}, V{}, {}}},
        {0x74, {"SetPageDefaultCTM", V{}, V{}, {}}},
        {0x75, {"SetPageOrigin", V{0x2A}, V{}, {}}},
        {0x76, {"SetPageRotation", V{0x29}, V{}, {}}},
        {0x77, {"SetPageScale", V{0x2B}, V{}, {}}},
        {0x78, {"SetPaintTxMode", V{0x2D}, V{}, {}}},
        {0x79, {"SetPenSource", V{}, V{}, kPen}},
        {0x7A, {"SetPenWidth", V{0x4B}, V{}, {}}},
        {0x7B, {"SetROP", V{0x2C}, V{}, {}}},
        {0x7C, {"SetSourceTxMode", V{0x2D}, V{}, {}}},
        {0x7D, {"SetCharBoldValue", V{0xB1}, V{}, {}}},
        {0x7F, {"SetClipMode", V{0x54}, V{}, {}}},
        {0x80, {"SetPathToClip", V{}, V{}, {}}},
        {0x81, {"SetCharSubMode", V{0xAC}, V{}, {}}},
        {0x84, {"CloseSubPath", V{}, V{}, {}}},
        {0x85, {"NewPath", V{}, V{}, {}}},
        {0x86, {"PaintPath", V{}, V{}, {}}},
        {0x91, {"ArcPath", V{0x42, 0x4F, 0x45}, V{0x41}, {}}},
        {0x93, {"BezierPath", V{}, V{}, kBezier, kDataWithPoints}},
        {0x95, {"BezierRelPath", V{}, V{}, kBezier, kDataWithPoints}},
        {0x96, {"Chord", V{0x42, 0x4F, 0x45}, V{}, {}}},
        {0x97, {"ChordPath", V{0x42, 0x4F, 0x45}, V{}, {}}},
        {0x98, {"Ellipse", V{0x42}, V{}, {}}},
        {0x99, {"EllipsePath", V{0x42}, V{}, {}}},
        {0x9B, {"LinePath", V{}, V{}, kPoints, kDataWithPoints}},
        {0x9D, {"LineRelPath", V{}, V{}, kPoints, kDataWithPoints}},
        {0x9E, {"Pie", V{0x42, 0x4F, 0x45}, V{}, {}}},
        {0x9F, {"PiePath", V{0x42, 0x4F, 0x45}, V{}, {}}},
        {0xA0, {"Rectangle", V{0x42}, V{}, {}}},
        {0xA1, {"RectanglePath", V{0x42}, V{}, {}}},
        {0xA2, {"RoundRectangle", V{0x42, 0x44}, V{}, {}}},
        {0xA3, {"RoundRectanglePath", V{0x42, 0x44}, V{}, {}}},
        {0xA8, {"Text", V{0xAB}, V{0xAF, 0xB0}, {}}},
        {0xA9, {"TextPath", V{0xAB}, V{0xAF, 0xB0}, {}}},
        {0xB0, {"BeginImage", V{0x64, 0x62, 0x6C, 0x6B}, V{}, {{0x67}, {0x66}}}},
        {0xB1, {"ReadImage", V{0x6D, 0x63, 0x65}, V{0x6E, 0x6F}, {}, kAlwaysData}},
        {0xB2, {"EndImage", V{}, V{}, {}}},
        {0xB3, {"BeginRastPattern", V{0x64, 0x62, 0x6C, 0x6B, 0x67, 0x69, 0x68}, V{}, {}}},
        {0xB4, {"ReadRastPattern", V{0x6D, 0x63, 0x65}, V{0x6E, 0x6F}, {}, kAlwaysData}},
        {0xB5, {"EndRastPattern", V{}, V{}, {}}},
    };
    return m;
}

// Thrown from any depth of the decoder and caught in Run, which makes it the error of the Result,
// so it does not reach the caller of Decode.
class DecodeError : public std::runtime_error {
public:
    explicit DecodeError(const std::string& s) : std::runtime_error(s) {}
};

// Element layout of a data type tag: element size, element count (0 for arrays), signed, real.
struct TypeShape {
    int size;
    int count;
    bool isSigned;
    bool real;
};

// Splits the tag into an element type in the low three bits and a grouping in the rest. Tag 0xD3
// has base 3, a signed two-byte integer, and group 0xD0, a pair. Tags outside the table give
// false, and s may then be partly filled.
bool ShapeOf(uint8_t tag, TypeShape* s) {
    int base = tag & 0x07;
    int group = tag & 0xF8;
    static const int kSizes[6] = {1, 2, 4, 2, 4, 4};
    // Also keeps the index within kSizes, since three bits can reach 7.
    if (base > 5) {
        return false;
    }
    s->size = kSizes[base];
    s->isSigned = base == 3 || base == 4;
    s->real = base == 5;
    switch (group) {
    case 0xC0:
        s->count = 1;
        return true;
    case 0xC8:
        s->count = 0;
        return true;
    case 0xD0:
        s->count = 2;
        return true;
    case 0xE0:
        s->count = 4;
        return true;
    default:
        return false;
    }
}

// A cursor over the bytes in which each read checks the remaining length first and then moves pos.
// Multi-byte numbers are low byte first, the one order ReadHeader accepts. It keeps a reference,
// so the vector must outlive it and must not change meanwhile.
class Reader {
public:
    Reader(const std::vector<uint8_t>& b) : b_(b) {}
    size_t pos = 0;
    bool AtEnd() const { return pos >= b_.size(); }
    uint8_t Peek() const { return b_.at(pos); }
    uint8_t U8() {
        Need(1);
        return b_[pos++];
    }
    uint16_t U16() {
        Need(2);
        // Low byte first: bytes 34 12 give 0x1234.
        uint16_t v = static_cast<uint16_t>(b_[pos] | (b_[pos + 1] << 8));
        pos += 2;
        return v;
    }
    uint32_t U32() {
        Need(4);
        // Each byte is widened before its shift; a plain byte would become a signed int, and
        // shifting a high one by 24 would overflow it.
        uint32_t v = static_cast<uint32_t>(b_[pos]) | (static_cast<uint32_t>(b_[pos + 1]) << 8) |
                     (static_cast<uint32_t>(b_[pos + 2]) << 16) | (static_cast<uint32_t>(b_[pos + 3]) << 24);
        pos += 4;
        return v;
    }
    // Throws without moving pos, so the offset in the message is where the token part that does
    // not fit begins.
    void Need(size_t n) const {
        if (pos + n > b_.size()) {
            std::ostringstream o;
            o << "stream ends inside a token at offset " << pos << " (need " << n << " bytes)";
            throw DecodeError(o.str());
        }
    }
    std::vector<uint8_t> Bytes(size_t n) {
        Need(n);
        std::vector<uint8_t> v(b_.begin() + static_cast<ptrdiff_t>(pos),
                               b_.begin() + static_cast<ptrdiff_t>(pos + n));
        pos += n;
        return v;
    }

private:
    const std::vector<uint8_t>& b_;
};

// Reads one element in the shape's size. For four-byte elements it also hands back the raw pattern
// through bits, from which ReadValue makes a real; for shorter ones bits is left alone.
int64_t ReadElement(Reader& r, const TypeShape& s, uint32_t* bits) {
    switch (s.size) {
    case 1:
        return r.U8();
    case 2: {
        uint16_t v = r.U16();
        // Both arms widen to int, so the sign survives: 0xFFFE gives -2 for a signed element and
        // 65534 for an unsigned one.
        return s.isSigned ? static_cast<int16_t>(v) : v;
    }
    default: {
        uint32_t v = r.U32();
        *bits = v;
        return s.isSigned ? static_cast<int32_t>(v) : v;
    }
    }
}

// Reads what follows a type tag. Scalars, pairs and boxes have a fixed count, while an array
// carries its own. Integers land in ints; reals land in reals, with their raw patterns at the same
// index in bits.
Value ReadValue(Reader& r, uint8_t tag) {
    TypeShape s{};
    if (!ShapeOf(tag, &s)) {
        std::ostringstream o;
        o << "unknown data type tag 0x" << std::hex << int(tag);
        throw DecodeError(o.str());
    }
    Value v;
    v.tag = tag;
    v.real = s.real;
    v.array = s.count == 0;
    size_t n = s.count;
    // The array length is itself a tagged token, either ubyte or uint16: a ubyte tag and the byte
    // 3 announce three elements. A length of 0 gives an empty array.
    if (v.array) {
        uint8_t ct = r.U8();
        if (ct == kUByte) {
            n = r.U8();
        } else if (ct == kUInt16) {
            n = r.U16();
        } else {
            throw DecodeError("array length is not a ubyte or uint16 token");
        }
    }
    for (size_t i = 0; i < n; i++) {
        uint32_t bits = 0;
        int64_t e = ReadElement(r, s, &bits);
        if (s.real) {
            float f;
            // Copies the pattern instead of casting the pointer, which the aliasing rules of C++
            // forbid.
            std::memcpy(&f, &bits, 4);
            v.reals.push_back(f);
            v.bits.push_back(bits);
        } else {
            v.ints.push_back(e);
        }
    }
    return v;
}

// What a raster block needs from its Begin operator, and how far the blocks have come. OpenRaster
// fills it, Raster checks against it and advances nextLine, and the End operator clears open.
// Images and patterns have one each.
struct RasterContext {
    bool open = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t nextLine = 0;
};

std::string Hex(uint32_t v) {
    std::ostringstream o;
    o << "0x" << std::hex << v;
    return o.str();
}

// Decodes one stream in a single pass. Run gathers values and attributes until an operator token
// arrives; Check then tests it, reads its embedded data and updates the state that later operators
// are judged by. That state belongs to the object, so a Decoder serves one Run, and a user stream
// body gets a Decoder of its own.
class Decoder {
public:
    Decoder(const std::vector<uint8_t>& bytes, const Options& options) : r_(bytes), options_(options) {}

    // No decode error leaves this method: the first one stops the loop and becomes res.error, with
    // ok false. Operators accepted before it stay in res.ops, so a listing shows how far the
    // stream was good.
    Result Run() {
        Result res;
        try {
            if (options_.expectHeader) {
                ReadHeader(res);
            }
            // In this format a value comes before its attribute id, and attributes come before
            // their operator. value holds the one value still waiting for an id, pending the
            // attributes still waiting for an operator.
            std::vector<Attribute> pending;
            std::optional<Value> value;
            while (!r_.AtEnd()) {
                size_t at = r_.pos;
                uint8_t t = r_.U8();
                if (t == kAttrUByte || t == kAttrUInt16) {
                    if (!value) {
                        throw DecodeError("attribute id at offset " + std::to_string(at) +
                                          " without a value");
                    }
                    Attribute a;
                    a.id = t == kAttrUByte ? r_.U8() : r_.U16();
                    a.name = AttributeName(a.id);
                    a.value = std::move(*value);
                    value.reset();
                    pending.push_back(std::move(a));
                } else if (t == kDataLength || t == kDataLengthByte) {
                    // Check reads the data of an operator right behind its tag, so a length token
                    // that turns up here belongs to no operator.
                    throw DecodeError("embedded data at offset " + std::to_string(at) +
                                      " after no operator that reads data");
                } else if ((t >= 0xC0 && t <= 0xEF)) {
                    // Two values in a row mean the first one has no id; without this test it would
                    // be overwritten unnoticed.
                    if (value) {
                        throw DecodeError("value at offset " + std::to_string(at) +
                                          " follows a value without attribute id");
                    }
                    value = ReadValue(r_, t);
                } else {
                    if (value) {
                        throw DecodeError("operator at offset " + std::to_string(at) +
                                          " follows a value without attribute id");
                    }
                    Operation op;
                    op.offset = at;
                    op.tag = t;
                    op.attrs = std::move(pending);
                    // A moved-from vector is valid but its content is unspecified, so it is
                    // cleared before it collects the next attributes.
                    pending.clear();
                    // Runs before the push, so an operator that breaks a rule is named in the
                    // error and missing from res.ops.
                    Check(op);
                    res.ops.push_back(std::move(op));
                }
            }
            // Leftover values or attributes mean the stream was cut off before an operator.
            if (value || !pending.empty()) {
                throw DecodeError("stream ends with attributes that no operator takes");
            }
            if (streamOpen_) {
                throw DecodeError("stream ends inside the definition of user stream " + streamName_);
            }
            // Reached when the loop has ended without an error; after a failure in it, res.streams
            // stays empty.
            res.streams = std::move(streams_);
            if (options_.expectHeader && options_.sessionStructure) {
                if (inSession_ || inPage_ || dataSource_) {
                    throw DecodeError("stream ends inside a session, data source or page");
                }
            }
            res.ok = true;
        } catch (const DecodeError& e) {
            res.ok = false;
            // Operation::At throws out_of_range, not DecodeError, so it needs its own handler to
            // end in the same kind of result.
            res.error = e.what();
        } catch (const std::out_of_range& e) {
            res.ok = false;
            res.error = std::string("missing value: ") + e.what();
        }
        return res;
    }

private:
    void ReadHeader(Result& res) {
        std::string line;
        while (true) {
            uint8_t c = r_.U8();
            if (c == '\n') {
                break;
            }
            line.push_back(static_cast<char>(c));
            // Without a limit, binary data lacking a line feed would be swallowed whole before the
            // error. The 257th character ends the search.
            if (line.size() > 256) {
                throw DecodeError("stream header has no line end");
            }
        }
        // Stored before it is checked, so a rejected header still appears in the listing.
        res.header = line;
        const std::string kPrefix = ") HP-PCL XL;";
        if (line.compare(0, kPrefix.size(), kPrefix) != 0) {
            throw DecodeError("stream header is not a low-byte-first header: \"" + line + "\"");
        }
        // class ";" revision [";" comment]
        std::string rest = line.substr(kPrefix.size());
        size_t i = 0;
        // Moves i over a run of digits and tells whether there was at least one. In the rest
        // "2;0;note" the first call stops at the first semicolon and the second at the next.
        auto digits = [&]() {
            size_t s = i;
            while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
                i++;
            }
            return i > s;
        };
        if (!digits() || i >= rest.size() || rest[i] != ';') {
            throw DecodeError("stream header lacks the protocol class");
        }
        i++;
        // The revision may end the line or be followed by a semicolon and a comment; the text
        // after that semicolon is not examined.
        if (!digits() || (i < rest.size() && rest[i] != ';')) {
            throw DecodeError("stream header lacks the protocol revision");
        }
    }

    // The order of steps matters. Attributes are checked before the embedded data is read, because
    // lengths and counts come from them; Structure comes last, because UserStreams needs op.data.
    // A raster block relies on the context that an earlier Begin operator opened there.
    void Check(Operation& op) {
        auto it = Ops().find(op.tag);
        if (it == Ops().end()) {
            throw DecodeError("unknown operator tag " + Hex(op.tag) + " at offset " +
                              std::to_string(op.offset));
        }
        const OpInfo& info = it->second;
        // Set early because Operation::At puts the name into its message.
        op.name = info.name;
        std::string where = std::string(info.name) + " at offset " + std::to_string(op.offset);
        std::set<uint16_t> seen;
        for (const Attribute& a : op.attrs) {
            if (!seen.insert(a.id).second) {
                throw DecodeError(where + ": attribute " + a.name + " given twice");
            }
            // Comes after the duplicate test, so even an operator with free attributes may not
            // repeat an id.
            if (info.anyAttributes) {
                continue;
            }
            auto ai = Attrs().find(a.id);
            if (ai == Attrs().end()) {
                throw DecodeError(where + ": unknown attribute id " + Hex(a.id));
            }
            bool typeOk = false;
            for (uint8_t t : ai->second.types) {
                typeOk = typeOk || t == a.value.tag;
            }
            if (!typeOk) {
                throw DecodeError(where + ": attribute " + a.name + " has data type " + Hex(a.value.tag));
            }
            // Attributes with several types, or with a maxEnum of -1, are not enumerations in the
            // table and skip this range test.
            if (ai->second.maxEnum >= 0 && a.value.tag == kUByte && a.value.Int() > ai->second.maxEnum) {
                throw DecodeError(where + ": attribute " + a.name + " value " +
                                  std::to_string(a.value.Int()) + " is not an enumeration value");
            }
        }
        if (!info.anyAttributes) {
            std::set<uint16_t> allowed(info.required.begin(), info.required.end());
            allowed.insert(info.optional.begin(), info.optional.end());
            for (uint16_t id : info.required) {
                if (!seen.count(id)) {
                    throw DecodeError(where + ": required attribute " + AttributeName(id) + " missing");
                }
            }
            // Counts how many alternatives are present in full. LinePath with NumberOfPoints but
            // no PointType has one of two and fails at once; SetPenSource with both RGBColor and
            // GrayLevel completes two and fails below.
            if (!info.oneOf.empty()) {
                int complete = 0;
                for (const auto& alt : info.oneOf) {
                    size_t have = 0;
                    for (uint16_t id : alt) {
                        have += seen.count(id);
                        // Added whether present or not, so that the final loop over seen accepts
                        // the ids of the alternatives.
                        allowed.insert(id);
                    }
                    if (have == alt.size()) {
                        complete++;
                    } else if (have != 0) {
                        throw DecodeError(where + ": incomplete attribute group starting " +
                                          AttributeName(alt[0]));
                    }
                }
                if (complete != 1) {
                    throw DecodeError(where + ": needs exactly one of its attribute alternatives, has " +
                                      std::to_string(complete));
                }
            }
            // Runs last, so a missing or incomplete attribute is reported ahead of a surplus one.
            for (uint16_t id : seen) {
                if (!allowed.count(id)) {
                    throw DecodeError(where + ": attribute " + AttributeName(id) + " not allowed");
                }
            }
        }
        CheckSemantics(op, where);
        bool wantsData =
            info.data == kAlwaysData || (info.data == kDataWithPoints && op.Find(0x4D) != nullptr);
        if (wantsData) {
            ReadData(op, where);
            CheckData(op, where);
        }
        Structure(op, where);
    }

    // Consumes the length token and the bytes, leaving the reader at the next token for the loop
    // in Run. It must be called right after the operator tag and its attribute checks, with
    // nothing read in between.
    void ReadData(Operation& op, const std::string& where) {
        if (r_.AtEnd()) {
            throw DecodeError(where + ": embedded data missing");
        }
        uint8_t t = r_.U8();
        size_t n;
        // The one-byte form reaches up to 255 bytes, the other up to 32 bits. Which one was used
        // is kept in shortLength, so that a listing can tell them apart.
        if (t == kDataLengthByte) {
            n = r_.U8();
            op.shortLength = true;
        } else if (t == kDataLength) {
            n = r_.U32();
        } else {
            throw DecodeError(where + ": embedded data missing (found " + Hex(t) + ")");
        }
        op.hasData = true;
        op.data = r_.Bytes(n);
    }

    // Rules between attributes of one operator that the tables cannot express. It runs after the
    // table checks, so required attributes are present and have a permitted type.
    void CheckSemantics(const Operation& op, const std::string& where) {
        if (op.tag == 0x6A) {
            bool depth = op.Find(0x02) != nullptr;
            bool data = op.Find(0x06) != nullptr;
            if (depth != data) {
                throw DecodeError(where + ": PaletteDepth and PaletteData go together");
            }
            if (data) {
                int64_t cs = op.At(0x03).Int();
                // One byte per entry for color space 1, else three: a palette of 7 bytes in a
                // three-component space leaves one over and is rejected.
                size_t comps = cs == 1 ? 1 : 3;
                if (op.At(0x06).Count() % comps != 0) {
                    throw DecodeError(where + ": palette is not a whole number of entries");
                }
            }
            // Remembered beyond this operator, since OpenRaster takes the samples per pixel of
            // direct color from it.
            colorComponents_ = op.At(0x03).Int() == 1 ? 1 : 3;
        }
        // The table allows the offset next to either alternative, so a solid line with an offset
        // has to be caught here.
        if (op.tag == 0x70 && op.Find(0x43) && !op.Find(0x4A)) {
            throw DecodeError(where + ": DashOffset without LineDashStyle");
        }
        // Spacing is given per character, so each array that is present must be as long as the
        // text: 5 characters need 5 values.
        if ((op.tag == 0xA8 || op.tag == 0xA9)) {
            size_t n = op.At(0xAB).Count();
            for (uint16_t id : {uint16_t(0xAF), uint16_t(0xB0)}) {
                if (op.Find(id) && op.At(id).Count() != n) {
                    throw DecodeError(where + ": spacing array and text differ in length");
                }
            }
        }
        if (op.tag == 0x63 || op.tag == 0x79) {
            if (op.Find(0x0B) && op.At(0x0B).Count() != 3) {
                throw DecodeError(where + ": RGBColor needs three components");
            }
        }
    }

    // Bytes of one point, that is two coordinates of one byte for types 0 and 1 or of two bytes
    // for types 2 and 3. The enumeration limit in the attribute table has already ruled out larger
    // types.
    size_t PointBytes(const Operation& op, const std::string& where) {
        int64_t type = op.At(0x50).Int();
        if (type == 0 || type == 1) {
            return 2;
        }
        if (type == 2 || type == 3) {
            return 4;
        }
        throw DecodeError(where + ": bad PointType");
    }

    // Holds the length of the embedded data against what the attributes announced. An operator
    // that gains data in the table needs a case here, else its length goes unchecked.
    void CheckData(Operation& op, const std::string& where) {
        auto mustEqual = [&](uint64_t expected, const char* what) {
            if (op.data.size() != expected) {
                throw DecodeError(where + ": embedded data of " + std::to_string(op.data.size()) +
                                  " bytes, " + what + " says " + std::to_string(expected));
            }
        };
        switch (op.tag) {
        case 0x5C:
            mustEqual(static_cast<uint64_t>(op.At(0x8C).Int()), "StreamDataLength");
            break;
        case 0x50:
            mustEqual(static_cast<uint64_t>(op.At(0xA7).Int()), "FontHeaderLength");
            break;
        case 0x53:
            mustEqual(static_cast<uint64_t>(op.At(0xA3).Int()), "CharDataSize");
            break;
        case 0x93:
        case 0x95:
        case 0x9B:
        case 0x9D:
            // Three points of type 2 need 3 * 4 = 12 bytes.
            mustEqual(static_cast<uint64_t>(op.At(0x4D).Int()) * PointBytes(op, where), "NumberOfPoints");
            break;
        case 0xB1:
            Raster(op, where, image_);
            break;
        case 0xB4:
            Raster(op, where, pattern_);
            break;
        default:
            break;
        }
    }

    // Checks one block of rows and unpacks it into op.raster. Blocks must arrive in order and
    // without gaps, which is why the context remembers the next line expected.
    void Raster(Operation& op, const std::string& where, RasterContext& ctx) {
        if (!ctx.open) {
            throw DecodeError(where + ": raster data outside its Begin operator");
        }
        uint32_t start = static_cast<uint32_t>(op.At(0x6D).Int());
        uint32_t rows = static_cast<uint32_t>(op.At(0x63).Int());
        int64_t mode = op.At(0x65).Int();
        if (start != ctx.nextLine) {
            throw DecodeError(where + ": StartLine " + std::to_string(start) + ", expected " +
                              std::to_string(ctx.nextLine));
        }
        // An empty block would leave nextLine where it was, so it is rejected along with one that
        // passes the source height.
        if (rows == 0 || start + rows > ctx.height) {
            throw DecodeError(where + ": block of " + std::to_string(rows) +
                              " lines outside the source height");
        }
        ctx.nextLine = start + rows;
        // Rounds the row up to whole bytes: 10 pixels of 3 bits are 30 bits, hence 4 bytes.
        size_t rowBytes = (static_cast<size_t>(ctx.width) * ctx.bitsPerPixel + 7) / 8;
        // Rows are padded to a multiple of 4 bytes unless PadBytesMultiple says otherwise: a row
        // of 5 bytes becomes (5 + 3) / 4 * 4 = 8. A multiple of 0 or 1 leaves the row as it is,
        // which also avoids a division by zero.
        size_t pad = op.Find(0x6E) ? static_cast<size_t>(op.At(0x6E).Int()) : 4;
        size_t padded = pad > 1 ? (rowBytes + pad - 1) / pad * pad : rowBytes;
        std::string err;
        switch (mode) {
        case 0:
            if (op.data.size() != padded * rows) {
                throw DecodeError(where + ": uncompressed data of " + std::to_string(op.data.size()) +
                                  " bytes for " + std::to_string(rows) + " rows of " +
                                  std::to_string(padded));
            }
            op.raster = op.data;
            op.rasterRowBytes = padded;
            break;
        case 1: {
            auto out = UnpackRle(op.data.data(), op.data.size(), &err);
            if (!out) {
                throw DecodeError(where + ": " + err);
            }
            // The packed data covers the padded rows as one run of bytes, so the total is compared
            // and not the single row.
            if (out->size() != padded * rows) {
                throw DecodeError(where + ": run-length data unpacks to " + std::to_string(out->size()) +
                                  " bytes, expected " + std::to_string(padded * rows));
            }
            op.raster = std::move(*out);
            op.rasterRowBytes = padded;
            break;
        }
        case 3: {
            // Delta rows are built without padding, so rowBytes and not padded is the row size
            // here and in rasterRowBytes. Whoever walks op.raster must step by that field.
            auto out = UnpackDeltaRow(op.data.data(), op.data.size(), rowBytes, rows, &err);
            if (!out) {
                throw DecodeError(where + ": " + err);
            }
            op.raster = std::move(*out);
            op.rasterRowBytes = rowBytes;
            break;
        }
        default:
            break; // JPEG data is not unpacked here
        }
    }

    // Starts the context of an image or pattern. Its counterpart in Structure closes it, and a
    // second Begin of the same kind before that is an error.
    void OpenRaster(const Operation& op, RasterContext& ctx, const std::string& where) {
        if (ctx.open) {
            throw DecodeError(where + ": raster already open");
        }
        ctx.open = true;
        ctx.width = static_cast<uint32_t>(op.At(0x6C).Int());
        ctx.height = static_cast<uint32_t>(op.At(0x6B).Int());
        static const uint32_t kBits[3] = {1, 4, 8};
        // The enumeration limit of 2 for ColorDepth in the attribute table keeps this index inside
        // kBits; raising the one calls for extending the other.
        uint32_t bits = kBits[op.At(0x62).Int()];
        // With mapping 1 a pixel is a single palette index, otherwise it has one sample per color
        // component: 8 bits and 3 components make 24 bits per pixel.
        uint32_t comps = op.At(0x64).Int() == 1 ? 1 : colorComponents_;
        ctx.bitsPerPixel = bits * comps;
        ctx.nextLine = 0;
        if (ctx.width == 0 || ctx.height == 0) {
            throw DecodeError(where + ": empty source size");
        }
    }

    // Tracks what is open across operators. Raster and user stream rules hold for each stream; the
    // nesting of session, data source and page is checked just when both options ask for it.
    void Structure(const Operation& op, const std::string& where) {
        // This throws, so a case that calls it does not go on to change the state.
        auto fail = [&](const char* why) { throw DecodeError(where + ": " + why); };
        UserStreams(op, where);
        switch (op.tag) {
        case 0xB0:
            OpenRaster(op, image_, where);
            break;
        case 0xB2:
            if (!image_.open) {
                fail("EndImage without BeginImage");
            }
            image_.open = false;
            break;
        case 0xB3:
            OpenRaster(op, pattern_, where);
            break;
        case 0xB5:
            if (!pattern_.open) {
                fail("EndRastPattern without BeginRastPattern");
            }
            pattern_.open = false;
            break;
        default:
            break;
        }
        // User stream bodies are decoded with sessionStructure off, since they are run from within
        // a page and open no session of their own.
        if (!options_.expectHeader || !options_.sessionStructure) {
            return;
        }
        switch (op.tag) {
        case 0x41:
            if (inSession_) {
                fail("nested BeginSession");
            }
            inSession_ = true;
            break;
        case 0x42:
            // The parts close in the reverse of their opening order: EndPage, CloseDataSource,
            // EndSession. The flags enforce it, and the data source may stay open over several
            // pages.
            if (!inSession_ || dataSource_ || inPage_) {
                fail("EndSession out of place");
            }
            inSession_ = false;
            break;
        case 0x48:
            if (!inSession_ || dataSource_) {
                fail("OpenDataSource out of place");
            }
            dataSource_ = true;
            break;
        case 0x49:
            if (!dataSource_ || inPage_) {
                fail("CloseDataSource out of place");
            }
            dataSource_ = false;
            break;
        case 0x43:
            if (!dataSource_ || inPage_) {
                fail("BeginPage out of place");
            }
            inPage_ = true;
            break;
        case 0x44:
            if (!inPage_) {
                fail("EndPage without BeginPage");
            }
            inPage_ = false;
            break;
        default:
            // An open data source is enough here, so operators such as font downloads and stream
            // definitions may also stand between pages.
            if (!dataSource_) {
                fail("operator outside the data source");
            }
            break;
        }
    }

    // BeginStream, ReadStream... EndStream: the body is itself a stream with its own header.
    void UserStreams(const Operation& op, const std::string& where) {
        switch (op.tag) {
        case 0x5B:
            if (streamOpen_) {
                throw DecodeError(where + ": BeginStream inside a stream definition");
            }
            streamOpen_ = true;
            streamName_ = op.At(0x8B).Text();
            streamBytes_.clear();
            break;
        case 0x5C:
            if (!streamOpen_) {
                throw DecodeError(where + ": ReadStream outside a stream definition");
            }
            // A definition may come in several ReadStream pieces; they are decoded together at
            // EndStream, so a token may cross a piece boundary.
            streamBytes_.insert(streamBytes_.end(), op.data.begin(), op.data.end());
            break;
        case 0x5D: {
            if (!streamOpen_) {
                throw DecodeError(where + ": EndStream without BeginStream");
            }
            streamOpen_ = false;
            Options inner;
            inner.expectHeader = true;
            inner.sessionStructure = false;
            // The body gets a fresh Decoder with its own reader and state, which needs a header
            // but no session. Offsets in its error text therefore count from the start of the
            // body, not of the outer stream.
            Result body = Decoder(streamBytes_, inner).Run();
            if (!body.ok) {
                throw DecodeError(where + ": user stream " + streamName_ + ": " + body.error);
            }
            // Appended in order of definition; a name defined again adds another entry and does
            // not replace the first.
            streams_.push_back(StreamBody{streamName_, streamBytes_, std::move(body.ops)});
            break;
        }
        default:
            // Between BeginStream and EndStream just ReadStream is accepted; those three tags are
            // handled above, so whatever arrives here with a definition open is misplaced.
            if (streamOpen_) {
                throw DecodeError(where + ": operator inside a stream definition");
            }
            break;
        }
    }

    Reader r_;
    Options options_;
    bool streamOpen_ = false;
    std::string streamName_;
    std::vector<uint8_t> streamBytes_;
    std::vector<StreamBody> streams_;
    bool inSession_ = false;
    bool dataSource_ = false;
    bool inPage_ = false;
    size_t colorComponents_ = 1; // eGray until SetColorSpace says otherwise
    RasterContext image_;
    RasterContext pattern_;
};

} // namespace

// Turns the integer elements into characters, one each. A value of reals has no integers and gives
// an empty string.
std::string Value::Text() const {
    std::string s;
    for (int64_t e : ints) {
        s.push_back(static_cast<char>(e));
    }
    return s;
}

// Square brackets mark an array, even one with a single element; round ones mark a pair or a box,
// and a scalar stands bare.
std::string Value::ToString() const {
    std::ostringstream o;
    if (array) {
        o << "[";
    } else if (Count() > 1) {
        o << "(";
    }
    size_t n = Count();
    // Prints at most 32 elements, so a long array keeps its listing line readable; the full count
    // follows below.
    for (size_t i = 0; i < n && i < 32; i++) {
        if (i) {
            o << ", ";
        }
        if (real) {
            o << reals[i];
        } else {
            o << ints[i];
        }
    }
    if (n > 32) {
        o << ", ... " << n << " elements";
    }
    if (array) {
        o << "]";
    } else if (Count() > 1) {
        o << ")";
    }
    return o.str();
}

// A plain search that returns the first match, which is enough because Check rejects repeated ids.
// The pointer reaches into attrs and is valid as long as that vector is unchanged.
const Attribute* Operation::Find(uint16_t id) const {
    for (const Attribute& a : attrs) {
        if (a.id == id) {
            return &a;
        }
    }
    return nullptr;
}

// For attributes the caller counts on; use Find for optional ones. Run catches the exception while
// decoding, but later users of a Result have to deal with it themselves.
const Value& Operation::At(uint16_t id) const {
    const Attribute* a = Find(id);
    if (a == nullptr) {
        throw std::out_of_range(name + " has no " + AttributeName(id));
    }
    return a->value;
}

// One line per operator: offset, name, attributes and the size of the embedded data. After a
// failure the error comes last, below the operators that were accepted before it.
std::string Result::Listing() const {
    std::ostringstream o;
    if (!header.empty()) {
        o << "header \"" << header << "\"\n";
    }
    for (const Operation& op : ops) {
        o << op.offset << ": " << op.name;
        for (const Attribute& a : op.attrs) {
            o << " " << a.name << "=" << a.value.ToString();
        }
        if (op.hasData) {
            o << " <" << op.data.size() << " bytes" << (op.shortLength ? ", short length" : "") << ">";
        }
        o << "\n";
    }
    if (!ok) {
        o << "error: " << error << "\n";
    }
    return o.str();
}

std::vector<std::string> Result::Names() const {
    std::vector<std::string> v;
    for (const Operation& op : ops) {
        v.push_back(op.name);
    }
    return v;
}

Result Decode(const std::vector<uint8_t>& bytes, const Options& options) {
    return Decoder(bytes, options).Run();
}

const char* OperatorName(uint8_t tag) {
    auto it = Ops().find(tag);
    return it == Ops().end() ? "?" : it->second.name;
}

// Gives "?" for an unknown id instead of failing, because Run names each attribute before Check
// has looked the id up.
const char* AttributeName(uint16_t id) {
    auto it = Attrs().find(id);
    return it == Attrs().end() ? "?" : it->second.name;
}

// Unpacks byte runs led by a signed control byte. From 0 up it announces control + 1 literal
// bytes; from -1 down to -127 it repeats the next byte 1 - control times. So 02 AA BB CC FE 00
// gives AA BB CC 00 00 00. Empty input gives an empty result, not an error.
std::optional<std::vector<uint8_t>> UnpackRle(const uint8_t* p, size_t n, std::string* error) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < n) {
        int8_t c = static_cast<int8_t>(p[i++]);
        if (c >= 0) {
            size_t len = static_cast<size_t>(c) + 1;
            if (i + len > n) {
                *error = "run-length literal runs past the data";
                return std::nullopt;
            }
            out.insert(out.end(), p + i, p + i + len);
            // A control byte of -128 matches neither branch and is skipped without output.
            i += len;
        } else if (c != -128) {
            if (i >= n) {
                *error = "run-length repeat without its byte";
                return std::nullopt;
            }
            out.insert(out.end(), static_cast<size_t>(1 - c), p[i++]);
        }
    }
    return out;
}

// Changes the previous row, passed in as seed, into the next one. A command byte holds the
// replacement count less one in its top three bits and the bytes to skip in the low five: 0x42
// skips 2 and replaces 3. No commands at all leave the row as it was.
bool ApplyDeltaRow(const uint8_t* p, size_t n, std::vector<uint8_t>& seed, std::string* error) {
    size_t i = 0;
    size_t pos = 0;
    while (i < n) {
        uint8_t cmd = p[i++];
        size_t count = (cmd >> 5) + 1;
        size_t offset = cmd & 0x1F;
        // An offset of 31 goes on in further bytes, which are added up until one is not 255: 31,
        // then FF 04, makes 31 + 255 + 4 = 290. A following 0 is needed to say exactly 31.
        if (offset == 31) {
            while (true) {
                if (i >= n) {
                    *error = "delta-row offset runs past the row";
                    return false;
                }
                uint8_t e = p[i++];
                offset += e;
                if (e != 255) {
                    break;
                }
            }
        }
        // Offsets count from the end of the last replacement, not from the start of the row.
        pos += offset;
        // Both ends are tested before the copy: the source must hold the replacement bytes and the
        // row must have room for them.
        if (i + count > n) {
            *error = "delta-row replacement bytes run past the row";
            return false;
        }
        if (pos + count > seed.size()) {
            *error = "delta-row replacement past the end of the row";
            return false;
        }
        std::memcpy(seed.data() + pos, p + i, count);
        i += count;
        pos += count;
    }
    return true;
}

// Unpacks rows that each start with a two-byte length, low byte first. With rows of 4 bytes, 03 00
// 21 AA BB gives 00 AA BB 00, and a following 00 00 repeats that row.
std::optional<std::vector<uint8_t>> UnpackDeltaRow(const uint8_t* p, size_t n, size_t rowBytes, size_t rows,
                                                   std::string* error) {
    // The first row is built on zeros. The seed is then carried from row to row, so rows can be
    // unpacked just in order, and each call starts afresh.
    std::vector<uint8_t> seed(rowBytes, 0);
    std::vector<uint8_t> out;
    size_t i = 0;
    for (size_t r = 0; r < rows; r++) {
        if (i + 2 > n) {
            *error = "delta-row data ends before row " + std::to_string(r);
            return std::nullopt;
        }
        size_t len = static_cast<size_t>(p[i] | (p[i + 1] << 8));
        i += 2;
        // The length is tested against the remaining data first, so that ApplyDeltaRow can treat
        // it as the bound of its row.
        if (i + len > n) {
            *error = "delta-row row " + std::to_string(r) + " runs past the data";
            return std::nullopt;
        }
        if (!ApplyDeltaRow(p + i, len, seed, error)) {
            return std::nullopt;
        }
        i += len;
        out.insert(out.end(), seed.begin(), seed.end());
    }
    // The rows must use up the data exactly; bytes left over point to a wrong row count or length.
    if (i != n) {
        *error = "delta-row data has " + std::to_string(n - i) + " bytes after the last row";
        return std::nullopt;
    }
    return out;
}

} // namespace xldec
