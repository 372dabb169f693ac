// WDRX7T_J through its one export, loaded the way the rendering core loads it; streams are checked with
// libjpeg-turbo as the independent decoder and as the source of the standard tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <testkit/fixture.hpp>

#include "jpeg_support.hpp"

using namespace jpegtest;

namespace {

// Drives the JPEG encoder library from outside: each test loads the DLL afresh, fills a parameter
// block and calls the one entry point in measure or encode mode. A measure stores the stream size
// in cbDst; an encode takes cbDst as the capacity of pbDst and stores the bytes written. The
// Encode helper chains the two, and the tests either decode its stream with libjpeg-turbo and
// compare pixels, or take it apart into segments and compare bytes. Tests of failures call the
// entry point directly and check the status word and what became of cbDst. Source rows are stored
// bottom-up, which matters wherever a test works out offsets or short sizes.
class JpegDll : public testkit::MachineTest {
protected:
    // A fatal assertion here makes googletest skip the test body but still run TearDown, so
    // encode_ is known to be non-null in each test body.
    void SetUp() override {
        MachineTest::SetUp();
        const std::u16string path = testkit::WinPath(testkit::DriverDir() + "/WDRX7T_J.DLL");
        module_ = LoadLibraryW(reinterpret_cast<LPCWSTR>(path.c_str()));
        ASSERT_NE(module_, nullptr);
        encode_ = reinterpret_cast<PFN_JPEG_ENCODESTART>(GetProcAddress(module_, "Jpeg_EncodeStart"));
        ASSERT_NE(encode_, nullptr);
    }
    void TearDown() override {
        // Still null when SetUp failed before or at the load.
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
        // The base fixture goes down last, mirroring SetUp, so the library is loaded and freed
        // while the base fixture is up.
        MachineTest::TearDown();
    }

    // Measure, then encode into a buffer of exactly the measured size (heap: overruns are caught).
    std::vector<BYTE> Encode(JPEGENCPARAM p) {
        // The block is taken by value, so the caller's copy keeps its own pbDst and cbDst and can
        // be passed again.
        p.pbDst = nullptr;
        p.cbDst = 0;
        const WORD measured = encode_(&p, JPEG_MODE_MEASURE);
        EXPECT_EQ(measured, 0) << std::hex << measured;
        // The failure is already recorded; the empty vector lets a caller stop before it decodes
        // or parses nothing.
        if (measured != 0) {
            return {};
        }
        const DWORD size = p.cbDst;
        std::vector<BYTE> out(size);
        // cbDst is not set again: it still holds the measured size and now serves as the capacity,
        // with no byte to spare.
        p.pbDst = out.data();
        const WORD encoded = encode_(&p, JPEG_MODE_ENCODE);
        EXPECT_EQ(encoded, 0) << std::hex << encoded;
        EXPECT_EQ(p.cbDst, size) << "measure and encode disagree";
        return out;
    }

    HMODULE module_ = nullptr;
    PFN_JPEG_ENCODESTART encode_ = nullptr;
};

// Least PSNR (dB) of the decoded image against the source, by quality; grey has no chroma loss.
struct PsnrFloor {
    BYTE quality;
    double grey;
    double colour;
};
// One row for each entry of kQualities. A quality added there needs a row here too, or its PSNR
// check is held to a floor of 0.
constexpr PsnrFloor kPsnrFloors[] = {
    {1, 23.0, 18.0},
    {50, 36.0, 31.5},
    {75, 37.5, 33.0},
    {100, 54.0, 36.0},
};

// Matches the quality exactly, with no interpolation: 75 in colour gives 33.0, while 76 gives 0, a
// floor that asks almost nothing.
double Floor(BYTE quality, bool grey) {
    for (const PsnrFloor& f : kPsnrFloors) {
        if (f.quality == quality) {
            return grey ? f.grey : f.colour;
        }
    }
    return 0;
}

struct Size {
    DWORD w, h;
};
// Chosen around the 8 and 16 pixel unit borders: a single pixel, less than a block wide but one
// row over a block high, exactly one 16 x 16 unit, and one pixel past a border both ways (17 = 16
// + 1, 33 = 32 + 1).
constexpr Size kSizes[] = {{1, 1}, {7, 9}, {16, 16}, {17, 33}};
constexpr WORD kDepths[] = {8, 16, 24, 32};
constexpr BYTE kQualities[] = {1, 50, 75, 100};

// Walks the full cross product: 4 depths, 2 orders, 3 samplings, 4 sizes and 4 qualities make 384
// streams. The trace message names the combination, since an assertion alone would not tell which
// one failed.
TEST_F(JpegDll, EveryDepthSamplingAndQualityDecodesWithinItsPsnr) {
    for (WORD depth : kDepths) {
        for (BYTE order : {BYTE{0}, BYTE{1}}) {
            for (BYTE sampling = 0; sampling <= 2; sampling++) {
                for (const Size& size : kSizes) {
                    SourceImage img = MakeImage(size.w, size.h, depth, order, size.w * 131 + size.h);
                    for (BYTE q : kQualities) {
                        SCOPED_TRACE(testing::Message() << depth << " bpp, order " << int(order)
                                                        << ", sampling " << int(sampling) << ", " << size.w
                                                        << "x" << size.h << ", quality " << int(q));
                        const std::vector<BYTE> stream = Encode(MakeParam(img, q, sampling));
                        ASSERT_FALSE(stream.empty());
                        const Decoded d = Decode(stream);
                        ASSERT_TRUE(d.ok) << d.error;
                        EXPECT_EQ(d.width, size.w);
                        EXPECT_EQ(d.height, size.h);
                        // An 8 bpp source is coded as a single grey component whatever the
                        // sampling; the other depths give three.
                        EXPECT_EQ(d.components, depth == 8 ? 1 : 3);
                        // A 1 x 1 image is a flat block: only the DC term and colour rounding matter.
                        EXPECT_GE(Psnr(d.pixels, img.expected), Floor(q, depth == 8));
                    }
                }
            }
        }
    }
}

TEST_F(JpegDll, PageSizedImageDecodesWithinItsPsnr) {
    // With 16 x 16 units the width divides evenly (2480 = 155 * 16) but the height does not (3508
    // = 219 * 16 + 4), so the last unit row holds four real rows and is otherwise filled.
    SourceImage img = MakeImage(2480, 3508, 24, JPEG_ORDER_BGR, 7);
    const std::vector<BYTE> stream = Encode(MakeParam(img, 75, JPEG_SAMPLING_420));
    const Decoded d = Decode(stream);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.width, 2480u);
    EXPECT_EQ(d.height, 3508u);
    const double psnr = Psnr(d.pixels, img.expected);
    EXPECT_GE(psnr, Floor(75, false));
    // Puts the measured value into googletest's XML report, so drift above the floor can be seen
    // as well.
    RecordProperty("psnr", std::to_string(psnr));
}

TEST_F(JpegDll, NoiseAtQualityHundredEncodesAndDecodes) {
    // Noise at quality 100 makes the longest block codes, with many stuffed bytes.
    for (WORD depth : {WORD{8}, WORD{24}}) {
        SCOPED_TRACE(depth);
        SourceImage img = MakeImage(64, 48, depth, 0, 99, true);
        const std::vector<BYTE> stream = Encode(MakeParam(img, 100, JPEG_SAMPLING_444));
        const Decoded d = Decode(stream);
        ASSERT_TRUE(d.ok) << d.error;
        // Noise has its own floors, lower than the 54.0 and 36.0 that the table holds for quality
        // 100.
        EXPECT_GE(Psnr(d.pixels, img.expected), depth == 8 ? 45.0 : 30.0);
        // Noise does not compress: the stream is larger than the pixels.
        EXPECT_GT(stream.size(), img.expected.size());
    }
}

TEST_F(JpegDll, MeasureWritesNothingAndLeavesNoTrace) {
    SourceImage img = MakeImage(40, 24, 32, 0, 3);
    JPEGENCPARAM p = MakeParam(img, 80, JPEG_SAMPLING_422);
    // A real buffer and a nonsense capacity go in, to show that a measure neither writes through
    // pbDst nor depends on the incoming cbDst.
    std::vector<BYTE> canary(4096, 0xA5);
    p.pbDst = canary.data();
    p.cbDst = 12345;
    ASSERT_EQ(encode_(&p, JPEG_MODE_MEASURE), 0);
    EXPECT_TRUE(std::all_of(canary.begin(), canary.end(), [](BYTE b) { return b == 0xA5; }));
    const DWORD measured = p.cbDst;
    // The same call again gives the same size; encoding writes exactly that many bytes.
    p.cbDst = 0;
    ASSERT_EQ(encode_(&p, JPEG_MODE_MEASURE), 0);
    EXPECT_EQ(p.cbDst, measured);
    // The 64 extra bytes are part of the capacity passed in, so the encoder may use them; that
    // they keep 0x5A shows it stops at the measured size. cbDst must come back as that size, not
    // as the capacity.
    std::vector<BYTE> out(measured + 64, 0x5A);
    p.pbDst = out.data();
    p.cbDst = static_cast<DWORD>(out.size());
    ASSERT_EQ(encode_(&p, JPEG_MODE_ENCODE), 0);
    EXPECT_EQ(p.cbDst, measured);
    EXPECT_TRUE(std::all_of(out.begin() + measured, out.end(), [](BYTE b) { return b == 0x5A; }));
    // The stream ends with FF D9, the end-of-image marker.
    EXPECT_EQ(out[measured - 2], 0xFF);
    EXPECT_EQ(out[measured - 1], 0xD9);
}

TEST_F(JpegDll, ParameterErrorsInTheirOrder) {
    struct Case {
        const char* name;
        DWORD w, h;
        WORD bpp;
        BYTE quality, sampling;
        DWORD mode;
        WORD status;
    };
    // Cases with two or more faults pin the order of the checks: size first, then quality and
    // sampling, then depth. For example 8 x 8 at 12 bpp with quality 0 must give 0x2F00, not the
    // 0x21A0 of the bad depth. The mode faults come with otherwise good parameters, so the place
    // of that check is not pinned.
    const Case cases[] = {
        {"width 0 before bad depth", 0, 8, 1, 0, 9, 0, 0x2030},
        {"height 0 before bad quality", 8, 0, 24, 0, 0, 1, 0x2030},
        {"width above 65535", 65536, 8, 24, 75, 0, 0, 0x2030},
        {"height above 65535", 8, 70000, 24, 75, 0, 1, 0x2030},
        {"quality 0 before bad depth", 8, 8, 12, 0, 0, 0, 0x2F00},
        {"quality 101", 8, 8, 24, 101, 0, 0, 0x2F00},
        {"sampling 3 before bad depth", 8, 8, 12, 75, 3, 0, 0x2F00},
        {"depth 12", 8, 8, 12, 75, 0, 0, 0x21A0},
        {"depth 1", 8, 8, 1, 75, 2, 1, 0x21A0},
        {"mode 2", 8, 8, 24, 75, 0, 2, 0x2F00},
        {"mode 0x0102 counts only the low byte: 2", 8, 8, 24, 75, 0, 0x0102, 0x2F00},
    };
    // 256 bytes hold an 8 x 8 image at up to 32 bpp, so in the 8 x 8 cases a short source cannot
    // be what fails.
    std::vector<BYTE> src(8 * 8 * 4, 0x80);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JPEGENCPARAM p{};
        p.pbSrc = src.data();
        p.cbSrc = static_cast<DWORD>(src.size());
        p.dwWidth = c.w;
        p.dwHeight = c.h;
        p.wBitCount = c.bpp;
        p.bQuality = c.quality;
        p.bSampling = c.sampling;
        // A recognisable value, so that any store to the field shows, even a store of 0.
        p.cbDst = 0xDEADBEEF;
        EXPECT_EQ(encode_(&p, c.mode), c.status);
        EXPECT_EQ(p.cbDst, 0xDEADBEEFu) << "a refused call leaves offset 24 alone";
    }
    // The low byte of the mode decides: 0x0100 is a measure.
    JPEGENCPARAM p{};
    p.pbSrc = src.data();
    p.cbSrc = static_cast<DWORD>(src.size());
    p.dwWidth = p.dwHeight = 8;
    p.wBitCount = 8;
    p.bQuality = 75;
    EXPECT_EQ(encode_(&p, 0x0100), 0);
    // 324 bytes is the length of a grey stream's headers up to the scan data, as the layout test
    // checks, so a real measure must exceed it.
    EXPECT_GT(p.cbDst, 324u);
}

TEST_F(JpegDll, ShortSourceFailsBothModes) {
    struct Case {
        const char* name;
        WORD bpp;
        DWORD w, h;
        DWORD cbSrc;
        WORD status;
    };
    // The sizes follow from the row lengths. Four 24 bpp pixels are 12 bytes, so four rows need 48
    // and 47 is one short. The 8 x 8 grey image needs 64, and its top row is stored last, at
    // offset 56: with 63 bytes that row is cut after 7 of its 8 bytes, with 56 it has none, and
    // the two give different statuses.
    const Case cases[] = {
        {"colour, last row short", 24, 4, 4, 47, 0x2085},
        {"colour, empty", 32, 4, 4, 0, 0x2085},
        {"grey, fetch ends inside a row", 8, 8, 8, 63, 0x2085},
        {"grey, row begins at the end", 8, 8, 8, 56, 0x2080},
    };
    std::vector<BYTE> src(4096, 0x40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A measure has to read the pixels too, so both modes must report the same cause.
        for (DWORD mode : {DWORD{0}, DWORD{1}}) {
            std::vector<BYTE> out(8192);
            JPEGENCPARAM p{};
            p.pbSrc = src.data();
            p.cbSrc = c.cbSrc;
            p.pbDst = out.data();
            p.cbDst = static_cast<DWORD>(out.size());
            p.dwWidth = c.w;
            p.dwHeight = c.h;
            p.wBitCount = c.bpp;
            p.bQuality = 75;
            EXPECT_EQ(encode_(&p, mode), c.status);
            // Unlike a call refused for its parameters, which leaves cbDst alone, a call that
            // fails while coding stores 0.
            EXPECT_EQ(p.cbDst, 0u);
        }
    }
    // The bottom-up rows are enough, even without the padding bytes of the last (top) row.
    JPEGENCPARAM p{};
    p.pbSrc = src.data();
    // Five 24 bpp pixels take 15 bytes, padded to 16. Three full rows and one unpadded row make 63
    // bytes, one less than the padded 64.
    p.cbSrc = 3 * 16 + 5 * 3;
    p.dwWidth = 5;
    p.dwHeight = 4;
    p.wBitCount = 24;
    p.bQuality = 75;
    EXPECT_EQ(encode_(&p, JPEG_MODE_MEASURE), 0);
}

// Every capacity short of the measured size fails with the cause of the segment it ends in, stores 0 and
// never writes past the capacity (heap buffers of exactly that size).
TEST_F(JpegDll, EveryShortCapacityFailsWithItsSegmentCause) {
    for (WORD depth : {WORD{8}, WORD{24}}) {
        SCOPED_TRACE(depth);
        SourceImage img = MakeImage(24, 20, depth, 0, 5);
        JPEGENCPARAM base = MakeParam(img, 90, JPEG_SAMPLING_420);
        const std::vector<BYTE> full = Encode(base);
        ASSERT_FALSE(full.empty());
        const std::vector<Segment> segs = ParseSegments(full);
        ASSERT_EQ(segs.size(), 5u); // APP0 DHT DQT SOF0 SOS
        // Start of the entropy-coded data: the SOS marker and its length field take two bytes
        // each, and the parsed body leaves both out.
        const size_t ecs = segs.back().offset + 2 + 2 + segs.back().body.size();
        ASSERT_EQ(ecs, depth == 8 ? 324u : 607u);
        // Maps a capacity to the statuses accepted for it. The first part that does not fit whole
        // sets the cause, so a capacity that ends exactly where a segment starts belongs to that
        // segment.
        auto causeAt = [&](size_t c) -> std::vector<WORD> {
            if (c < 2 || c >= full.size() - 2) {
                return {0x2005}; // SOI, EOI
            }
            if (c >= ecs) {
                // Entropy-coded data; the last one or two bytes come from the final flush.
                if (c >= full.size() - 4) {
                    return {0x2080, 0x2085};
                }
                return {0x2080};
            }
            static constexpr struct {
                BYTE marker;
                WORD cause;
            } causes[] = {{0xE0, 0x0090}, {0xC4, 0x0040}, {0xDB, 0x0050}, {0xC0, 0x0070}, {0xDA, 0x0080}};
            for (const Segment& s : segs) {
                // The 4 covers marker and length. APP0 starts at 2 and has a 14-byte body, so it
                // owns capacities 2 to 19; 20 already belongs to the DHT segment.
                if (c >= s.offset && c < s.offset + 4 + s.body.size()) {
                    for (const auto& m : causes) {
                        if (m.marker == s.marker) {
                            // The segment's own bits are added to the general write failure: a cut
                            // DHT gives 0x2005 | 0x0040 = 0x2045.
                            return {static_cast<WORD>(0x2005 | m.cause)};
                        }
                    }
                }
            }
            // A capacity that no segment accounts for gets an empty list, which no status can
            // match, so a gap in the mapping fails the test.
            return {};
        };
        for (size_t cap = 0; cap < full.size(); cap++) {
            // At capacity 0 data() may return null; the status expected is still the one for the
            // missing start-of-image marker.
            std::vector<BYTE> out(cap);
            // A fresh copy on each round, because the call overwrites cbDst.
            JPEGENCPARAM p = base;
            p.pbDst = out.data();
            p.cbDst = static_cast<DWORD>(cap);
            const WORD status = encode_(&p, JPEG_MODE_ENCODE);
            const std::vector<WORD> want = causeAt(cap);
            EXPECT_NE(std::find(want.begin(), want.end(), status), want.end())
                << "capacity " << cap << " of " << full.size() << ": status " << std::hex << status;
            EXPECT_EQ(p.cbDst, 0u);
        }
    }
}

TEST_F(JpegDll, StreamLayoutAndStandardHuffmanTables) {
    // The standard tables as libjpeg-turbo holds them.
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    cinfo.in_color_space = JCS_RGB;
    cinfo.input_components = 3;
    // Fills in the standard tables according to in_color_space, which must therefore be set first.
    // No compression is started, so no destination is needed.
    jpeg_set_defaults(&cinfo);
    std::vector<BYTE> expected;
    // Luminance DC and AC come first, then chrominance. The byte before each table carries its
    // class in the high half (0 DC, 1 AC) and its number in the low half.
    const std::pair<JHUFF_TBL*, BYTE> order[] = {{cinfo.dc_huff_tbl_ptrs[0], 0x00},
                                                 {cinfo.ac_huff_tbl_ptrs[0], 0x10},
                                                 {cinfo.dc_huff_tbl_ptrs[1], 0x01},
                                                 {cinfo.ac_huff_tbl_ptrs[1], 0x11}};
    for (const auto& [t, classId] : order) {
        expected.push_back(classId);
        int count = 0;
        // bits[l] counts the codes of length l and bits[0] is unused. The sum of the counts is the
        // number of symbol values to copy.
        for (int l = 1; l <= 16; l++) {
            expected.push_back(t->bits[l]);
            count += t->bits[l];
        }
        expected.insert(expected.end(), t->huffval, t->huffval + count);
    }
    jpeg_destroy_compress(&cinfo);
    // Each table has 1 class byte and 16 counts, then 12 symbols for DC or 162 for AC: 2 * 29 + 2
    // * 179 = 416.
    ASSERT_EQ(expected.size(), 416u);

    for (WORD depth : {WORD{8}, WORD{24}}) {
        SCOPED_TRACE(depth);
        SourceImage img = MakeImage(9, 9, depth, 0, 1);
        const std::vector<BYTE> s = Encode(MakeParam(img, 75, JPEG_SAMPLING_420));
        const bool grey = depth == 8;
        const std::vector<Segment> segs = ParseSegments(s);
        ASSERT_EQ(segs.size(), 5u);
        EXPECT_EQ(s[0], 0xFF);
        EXPECT_EQ(s[1], 0xD8);
        EXPECT_EQ(segs[0].marker, 0xE0);
        // The identifier with its zero, version 1.01, no density unit, a density of 1 by 1 and no
        // thumbnail: 14 bytes.
        const std::vector<BYTE> jfif = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
        EXPECT_EQ(segs[0].body, jfif);
        EXPECT_EQ(segs[1].marker, 0xC4);
        EXPECT_EQ(segs[1].body.size() + 4, grey ? 212u : 420u);
        // Compares as many bytes as the segment has. A grey stream carries just the two luminance
        // tables, 208 bytes, which are the first half of the expected list.
        EXPECT_TRUE(std::equal(segs[1].body.begin(), segs[1].body.end(), expected.begin()));
        EXPECT_EQ(segs[2].marker, 0xDB);
        // The 2 is the length field, which counts itself: 65 + 2 for one table, 130 + 2 for two.
        EXPECT_EQ(segs[2].body.size() + 2, grey ? 67u : 132u);
        EXPECT_EQ(segs[3].marker, 0xC0);
        const std::vector<BYTE> sofGrey = {8, 0, 9, 0, 9, 1, 1, 0x11, 0};
        // After precision, height, width and component count come three bytes per component:
        // number, sampling factors, quantisation table. 0x22 marks luminance as sampled twice as
        // densely both ways for 4:2:0; grey has 0x11 although the same sampling was asked for.
        const std::vector<BYTE> sofColour = {8, 0, 9, 0, 9, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
        EXPECT_EQ(segs[3].body, grey ? sofGrey : sofColour);
        EXPECT_EQ(segs[4].marker, 0xDA);
        const std::vector<BYTE> sosGrey = {1, 1, 0x00, 0, 63, 0};
        const std::vector<BYTE> sosColour = {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
        EXPECT_EQ(segs[4].body, grey ? sosGrey : sosColour);
        // The header parts add up. Grey: 2 + 18 + 212 + 69 + 13 + 10 = 324. Colour: 2 + 18 + 420 +
        // 134 + 19 + 14 = 607.
        EXPECT_EQ(segs[4].offset + 4 + segs[4].body.size(), grey ? 324u : 607u);
    }
}

// The DQT tables, parsed back from the stream (zigzag order), equal libjpeg-turbo's standard tables scaled
// by the same quality rule (baseline clamp to 1 ... 255), at every quality.
TEST_F(JpegDll, QuantTablesAreTheStandardTablesScaled) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    cinfo.in_color_space = JCS_RGB;
    cinfo.input_components = 3;
    jpeg_set_defaults(&cinfo);
    // The unscaled standard tables (quality 50 is scale 100 %).
    jpeg_set_quality(&cinfo, 50, TRUE);
    std::array<std::array<int, 64>, 2> base{};
    for (int t = 0; t < 2; t++) {
        for (int i = 0; i < 64; i++) {
            base[t][i] = cinfo.quant_tbl_ptrs[t]->quantval[i];
        }
    }
    // Two known corners of the standard tables, checked first so that a wrong base is not mistaken
    // for an encoder fault below.
    EXPECT_EQ(base[0][0], 16);
    EXPECT_EQ(base[1][63], 99);
    const std::vector<int> zigzag = ZigzagToNatural();
    ASSERT_EQ(zigzag.size(), 64u);
    EXPECT_EQ(zigzag[2], 8);
    EXPECT_EQ(zigzag[3], 16);
    SourceImage img = MakeImage(8, 8, 24, 0, 2);
    SourceImage grey = MakeImage(8, 8, 8, 0, 2);
    for (int q = 1; q <= 100; q++) {
        SCOPED_TRACE(q);
        jpeg_set_quality(&cinfo, q, TRUE);
        // The usual quality rule in whole numbers: quality 1 gives 5000, 49 gives 102, 75 gives 50
        // and 100 gives 0.
        const int scale = q < 50 ? 5000 / q : 200 - 2 * q;
        const std::vector<BYTE> s = Encode(MakeParam(img, static_cast<BYTE>(q), JPEG_SAMPLING_444));
        const std::vector<Segment> segs = ParseSegments(s);
        ASSERT_GE(segs.size(), 3u);
        const std::vector<BYTE>& dqt = segs[2].body;
        ASSERT_EQ(dqt.size(), 130u);
        for (int t = 0; t < 2; t++) {
            // Each table takes 65 bytes. The first one holds the precision in its high half (0 for
            // 8-bit entries) and the table number in its low half.
            EXPECT_EQ(dqt[t * 65], t);
            for (int k = 0; k < 64; k++) {
                const int natural = zigzag[k];
                // For the entry 16, quality 75 gives (16 * 50 + 50) / 100 = 8. Quality 1 gives
                // 800, clamped to 255, and quality 100 gives 0, raised to 1 because a divisor may
                // not be zero.
                const int want = std::clamp((base[t][natural] * scale + 50) / 100, 1, 255);
                EXPECT_EQ(dqt[t * 65 + 1 + k], want) << "table " << t << " zigzag " << k;
                // The same entry against the library's own scaling, so that a slip in the formula
                // above cannot pass unnoticed. quantval is in natural order, hence the mapped
                // index.
                EXPECT_EQ(dqt[t * 65 + 1 + k], cinfo.quant_tbl_ptrs[t]->quantval[natural]);
            }
        }
        const std::vector<BYTE> gs = Encode(MakeParam(grey, static_cast<BYTE>(q), JPEG_SAMPLING_444));
        const std::vector<Segment> gsegs = ParseSegments(gs);
        ASSERT_GE(gsegs.size(), 3u);
        ASSERT_EQ(gsegs[2].body.size(), 65u);
        // The grey stream holds table 0 alone, equal to the first 65 bytes of the colour segment.
        EXPECT_TRUE(std::equal(gsegs[2].body.begin(), gsegs[2].body.end(), dqt.begin()));
    }
    jpeg_destroy_compress(&cinfo);
}

TEST_F(JpegDll, GreyIgnoresSamplingAndChannelOrderSwapsOnlyRedAndBlue) {
    SourceImage grey = MakeImage(21, 13, 8, 0, 4);
    const std::vector<BYTE> g0 = Encode(MakeParam(grey, 60, JPEG_SAMPLING_420));
    EXPECT_EQ(Encode(MakeParam(grey, 60, JPEG_SAMPLING_444)), g0);
    EXPECT_EQ(Encode(MakeParam(grey, 60, JPEG_SAMPLING_422)), g0);
    grey.channelOrder = JPEG_ORDER_BGR;
    EXPECT_EQ(Encode(MakeParam(grey, 60, JPEG_SAMPLING_420)), g0);

    // The same pixels written red first and blue first give the same stream; any order byte other than 1
    // is red first.
    for (WORD depth : {WORD{16}, WORD{24}, WORD{32}}) {
        SCOPED_TRACE(depth);
        SourceImage rgb = MakeImage(19, 11, depth, 0, 8);
        SourceImage bgr = MakeImage(19, 11, depth, JPEG_ORDER_BGR, 8);
        // The comparison means something only if both images stand for the same pixels and differ
        // just in byte order.
        ASSERT_EQ(rgb.expected, bgr.expected);
        const std::vector<BYTE> a = Encode(MakeParam(rgb, 85, JPEG_SAMPLING_422));
        EXPECT_EQ(Encode(MakeParam(bgr, 85, JPEG_SAMPLING_422)), a);
        JPEGENCPARAM p = MakeParam(rgb, 85, JPEG_SAMPLING_422);
        p.bChannelOrder = 7;
        EXPECT_EQ(Encode(p), a);
        p.bChannelOrder = JPEG_ORDER_BGR; // red-first bytes read blue first: another image
        EXPECT_NE(Encode(p), a);
    }
}

// Edge MCUs are filled by repeating the last real column and row: an image padded that way by hand to
// whole MCUs codes to the same scan, only the frame size differs.
TEST_F(JpegDll, EdgeMcusRepeatTheLastColumnAndRow) {
    for (WORD depth : kDepths) {
        for (BYTE sampling = 0; sampling <= 2; sampling++) {
            SCOPED_TRACE(testing::Message() << depth << " bpp, sampling " << int(sampling));
            // Unit size in pixels: 16 x 16 for sampling 0, 16 x 8 for 1, and 8 x 8 for 2 and for
            // grey at any sampling.
            const DWORD mw = depth == 8 || sampling == 2 ? 8 : 16;
            const DWORD mh = depth == 8 || sampling != 0 ? 8 : 16;
            const DWORD w = mw + 1, h = mh + 1; // one real column and row in the last MCUs
            SourceImage img = MakeImage(w, h, depth, 0, 21);
            // Made for its buffer and stride; the loop below overwrites its pixels.
            SourceImage padded = MakeImage(2 * mw, 2 * mh, depth, 0, 21);
            const DWORD cb = depth / 8;
            for (DWORD y = 0; y < 2 * mh; y++) {
                // y counts from the top while rows are stored bottom-up, hence the h - 1 - sy.
                // With 16-row units h is 17 and the padded height 32: y = 20 is clamped to row 16,
                // read from stored row 0 and written to stored row 11.
                const DWORD sy = y < h ? y : h - 1;
                const BYTE* from = img.bits.data() + static_cast<size_t>(h - 1 - sy) * img.stride;
                BYTE* to = padded.bits.data() + static_cast<size_t>(2 * mh - 1 - y) * padded.stride;
                for (DWORD x = 0; x < 2 * mw; x++) {
                    const DWORD sx = x < w ? x : w - 1;
                    std::memcpy(to + x * cb, from + sx * cb, cb);
                }
            }
            const std::vector<BYTE> a = Encode(MakeParam(img, 90, sampling));
            const std::vector<BYTE> b = Encode(MakeParam(padded, 90, sampling));
            const std::vector<Segment> sa = ParseSegments(a);
            const std::vector<Segment> sb = ParseSegments(b);
            ASSERT_EQ(sa.size(), 5u);
            ASSERT_EQ(sb.size(), 5u);
            const size_t scan = sa[4].offset;
            ASSERT_EQ(sb[4].offset, scan);
            // Runs from the SOS marker to the end of the stream, so the scan header and the end
            // marker are compared too, and so are the lengths.
            EXPECT_TRUE(std::equal(a.begin() + scan, a.end(), b.begin() + scan, b.end()));
            // Headers differ only in the frame's height and width.
            const size_t sof = sa[3].offset + 5;
            EXPECT_EQ(a[sof] * 256 + a[sof + 1], static_cast<int>(h));
            EXPECT_EQ(a[sof + 2] * 256 + a[sof + 3], static_cast<int>(w));
            for (size_t i = 0; i < scan; i++) {
                if (i < sof || i >= sof + 4) {
                    EXPECT_EQ(a[i], b[i]) << i;
                }
            }
        }
    }
}

TEST_F(JpegDll, StrideFieldIsNotUsed) {
    SourceImage img = MakeImage(13, 7, 24, 0, 6);
    JPEGENCPARAM p = MakeParam(img, 70, JPEG_SAMPLING_420);
    const std::vector<BYTE> a = Encode(p);
    // With a nonsense stride the stream must not change, so the distance between rows has to come
    // from width and depth.
    p.lStride = 12345;
    EXPECT_EQ(Encode(p), a);
}

TEST_F(JpegDll, ExportsOnlyItsEntryPoint) {
    std::string error;
    std::vector<std::string> names = testkit::ElfExports(testkit::DriverDir() + "/WDRX7T_J.DLL", &error);
    ASSERT_TRUE(error.empty()) << error;
    // Sorted, so the order of the symbol table does not matter.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"DllMain", "Jpeg_EncodeStart"}));
}

// The encode after a measure hands back the measured stream only for that same image: a changed source
// byte, another quality or another channel order is coded afresh, and every stream equals the one a lone
// encode (no measure before it) writes.
TEST_F(JpegDll, EncodeAfterMeasureWritesTheStreamOfItsOwnImage) {
    SourceImage img = MakeImage(53, 37, 24, 0, 21, true);
    // p is a copy, but its source pointer still leads to the image's pixels, so the result
    // reflects those pixels as they are at the time of the call.
    auto lone = [&](JPEGENCPARAM p) { // an encode with no measure of this image before it
        SourceImage other = MakeImage(8, 8, 24, 0, 1);
        JPEGENCPARAM q = MakeParam(other, 50, JPEG_SAMPLING_444);
        EXPECT_EQ(encode_(&q, JPEG_MODE_MEASURE), 0); // replaces what was kept
        std::vector<BYTE> out(1 << 16);
        p.pbDst = out.data();
        p.cbDst = static_cast<DWORD>(out.size());
        EXPECT_EQ(encode_(&p, JPEG_MODE_ENCODE), 0);
        out.resize(p.cbDst);
        return out;
    };
    const JPEGENCPARAM base = MakeParam(img, 75, JPEG_SAMPLING_420);
    const std::vector<BYTE> want = lone(base);
    // Measured, then encoded twice: the kept stream, then a fresh coding.
    EXPECT_EQ(Encode(base), want);
    {
        JPEGENCPARAM p = base;
        std::vector<BYTE> out(want.size());
        p.pbDst = out.data();
        p.cbDst = static_cast<DWORD>(out.size());
        EXPECT_EQ(encode_(&p, JPEG_MODE_ENCODE), 0);
        EXPECT_EQ(out, want);
    }
    struct Change {
        const char* what;
        // Applied between measure and encode. The first edit leaves the parameters alone and
        // alters the pixels behind them, so comparing pointers and sizes would not reveal it.
        std::function<void(JPEGENCPARAM&)> edit;
    };
    const Change changes[] = {
        {"a source byte", [&](JPEGENCPARAM&) { img.bits[img.bits.size() / 2] ^= 0x40; }},
        {"the quality", [](JPEGENCPARAM& p) { p.bQuality = 50; }},
        {"the sampling", [](JPEGENCPARAM& p) { p.bSampling = JPEG_SAMPLING_444; }},
        {"the channel order", [](JPEGENCPARAM& p) { p.bChannelOrder = JPEG_ORDER_BGR; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const std::vector<BYTE> before = img.bits;
        JPEGENCPARAM p = base;
        p.cbDst = 0;
        ASSERT_EQ(encode_(&p, JPEG_MODE_MEASURE), 0);
        c.edit(p);
        std::vector<BYTE> out(1 << 16);
        p.pbDst = out.data();
        p.cbDst = static_cast<DWORD>(out.size());
        ASSERT_EQ(encode_(&p, JPEG_MODE_ENCODE), 0);
        out.resize(p.cbDst);
        // Equality here would mean that the stream kept from the measure was handed back for a
        // changed image.
        EXPECT_NE(out, want);
        EXPECT_EQ(out, lone(p));
        // Restored only now, since lone(p) has to read the changed pixels; the next change again
        // starts from the original image.
        img.bits = before;
    }
    // Too little room after a measure fails as it does without one, and leaves the stream to a later call.
    JPEGENCPARAM p = base;
    p.cbDst = 0;
    ASSERT_EQ(encode_(&p, JPEG_MODE_MEASURE), 0);
    // One byte short, so everything fits except the second byte of the two-byte end marker.
    std::vector<BYTE> small(want.size() - 1);
    p.pbDst = small.data();
    p.cbDst = static_cast<DWORD>(small.size());
    EXPECT_EQ(encode_(&p, JPEG_MODE_ENCODE), 0x2005); // the end-of-image marker has no room
    EXPECT_EQ(p.cbDst, 0u);
    std::vector<BYTE> out(want.size());
    p.pbDst = out.data();
    p.cbDst = static_cast<DWORD>(out.size());
    EXPECT_EQ(encode_(&p, JPEG_MODE_ENCODE), 0);
    EXPECT_EQ(out, want);
}

// Calls on two threads at once each report their own causes.
TEST_F(JpegDll, ConcurrentCallsKeepTheirOwnStatus) {
    SourceImage good = MakeImage(48, 32, 24, 0, 12);
    // The image needs 48 * 32 * 3 = 4608 bytes and a single row 144, so 100 bytes cannot supply
    // even one row.
    std::vector<BYTE> shortSource(100, 0);
    // Each thread gets its own counter and no assertion runs inside, so the threads share no test
    // state that changes; the counts are checked after the joins.
    auto run = [&](bool failing, int* mismatches) {
        for (int i = 0; i < 60; i++) {
            JPEGENCPARAM p = MakeParam(good, 75, JPEG_SAMPLING_420);
            if (failing) {
                p.pbSrc = shortSource.data();
                p.cbSrc = static_cast<DWORD>(shortSource.size());
            }
            const WORD status = encode_(&p, JPEG_MODE_MEASURE);
            // A status shared between calls would show up as 0x2085 in the good thread or as 0 in
            // the failing one.
            if (status != (failing ? 0x2085 : 0)) {
                ++*mismatches;
            }
        }
    };
    int badA = 0, badB = 0;
    std::thread a(run, true, &badA);
    std::thread b(run, false, &badB);
    // Both joins come before the counters are read, and before TearDown unloads the code the
    // threads are running.
    a.join();
    b.join();
    EXPECT_EQ(badA, 0);
    EXPECT_EQ(badB, 0);
}

} // namespace
