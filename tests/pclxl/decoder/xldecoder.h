// A strict reader of PCL XL binary streams (binary, low byte first), written for tests from the public
// protocol reference: it knows the data types, attribute ids and operator tags of the protocol, the
// attributes each operator requires or allows, the embedded-data rules, and it unpacks raster data
// compressed by run length or delta row. Any deviation ends the decode with a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace xldec {

// Data type tags of the protocol.
enum Tag : uint8_t {
    kUByte = 0xC0,
    kUInt16 = 0xC1,
    kUInt32 = 0xC2,
    kSInt16 = 0xC3,
    kSInt32 = 0xC4,
    kReal32 = 0xC5,
    kUByteArray = 0xC8,
    kUInt16Array = 0xC9,
    kUInt32Array = 0xCA,
    kSInt16Array = 0xCB,
    kSInt32Array = 0xCC,
    kReal32Array = 0xCD,
    kUByteXY = 0xD0,
    kUInt16XY = 0xD1,
    kUInt32XY = 0xD2,
    kSInt16XY = 0xD3,
    kSInt32XY = 0xD4,
    kReal32XY = 0xD5,
    kUByteBox = 0xE0,
    kUInt16Box = 0xE1,
    kUInt32Box = 0xE2,
    kSInt16Box = 0xE3,
    kSInt32Box = 0xE4,
    kReal32Box = 0xE5,
    kAttrUByte = 0xF8,
    kAttrUInt16 = 0xF9,
    kDataLength = 0xFA,
    kDataLengthByte = 0xFB,
};

struct Value {
    uint8_t tag = 0;
    bool real = false;
    bool array = false;
    std::vector<int64_t> ints;  // elements of integer types
    std::vector<float> reals;   // elements of real types
    std::vector<uint32_t> bits; // raw bit patterns of real elements

    size_t Count() const { return real ? reals.size() : ints.size(); }
    int64_t Int(size_t i = 0) const { return ints.at(i); }
    float Real(size_t i = 0) const { return reals.at(i); }
    std::string Text() const; // a ubyte array as text
    std::string ToString() const;
};

struct Attribute {
    uint16_t id = 0;
    std::string name;
    Value value;
};

struct Operation {
    size_t offset = 0; // of the operator tag in the stream
    uint8_t tag = 0;
    std::string name;
    std::vector<Attribute> attrs;
    bool hasData = false;
    bool shortLength = false; // 0xFB form
    std::vector<uint8_t> data;
    std::vector<uint8_t> raster; // unpacked rows of ReadImage and ReadRastPattern (not for JPEG)
    size_t rasterRowBytes = 0;   // bytes of one unpacked row

    const Attribute* Find(uint16_t id) const;
    const Value& At(uint16_t id) const; // throws when absent
};

struct Options {
    bool expectHeader = true;     // a stream header first
    bool sessionStructure = true; // with a header: BeginSession, OpenDataSource, pages, and their ends
};

struct Result;

// A user stream defined in the decoded stream: its name and its body decoded as a stream of its own
// (header, no session).
struct StreamBody {
    std::string name;
    std::vector<uint8_t> bytes;
    std::vector<Operation> ops;
};

struct Result {
    bool ok = false;
    std::string error;
    std::string header; // the stream header line, without its line end
    std::vector<Operation> ops;
    std::vector<StreamBody> streams;

    std::string Listing() const;
    std::vector<std::string> Names() const;
};

Result Decode(const std::vector<uint8_t>& bytes, const Options& options = {});

// Names of the protocol (for messages and listings); "?" when unknown.
const char* OperatorName(uint8_t tag);
const char* AttributeName(uint16_t id);

// Raster unpackers, exposed for the encoder tests. Both return nullopt with a message on bad data.
std::optional<std::vector<uint8_t>> UnpackRle(const uint8_t* p, size_t n, std::string* error);
// Rows of rowBytes, each preceded by its two-byte length; the seed row starts as zeros.
std::optional<std::vector<uint8_t>> UnpackDeltaRow(const uint8_t* p, size_t n, size_t rowBytes, size_t rows,
                                                   std::string* error);
// One row of delta-row commands (without the row length) applied to the seed row.
bool ApplyDeltaRow(const uint8_t* p, size_t n, std::vector<uint8_t>& seed, std::string* error);

} // namespace xldec
