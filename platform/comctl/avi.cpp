// The reader of the animation control's clips: a RIFF "AVI " file with one video stream of 8-bit
// uncompressed, 8-bit RLE or 24-bit uncompressed frames, as its documentation allows. Every size is
// checked against what holds it: chunks against their list, the header and palette against their
// chunk, frame data against the frame's size; the number and size of frames are capped. Frames are
// decoded once into 32-bit pixels (RLE frames on top of the frame before, as the format means).
#include <winplat/comctl.hpp>

#include <algorithm>
#include <cstring>

namespace winplat::comctl {

namespace {

// Turns the bytes of a clip into 32-bit frames, stored top row first. ReadAvi checks the RIFF
// header and passes the body to Reader::Chunks, which walks the chunks in file order and calls
// itself for each list. The video stream's "strf" has to come before its frames, because Format
// sets up the size, palette and canvas that Frame decodes with. A failed check ends the walk by
// returning false up through the lists, and ReadAvi then gives back an empty clip and a reason.
constexpr int kMaxSide = 1024;
constexpr size_t kMaxFrames = 4096;
// At 1024 by 1024 this allows 16 frames, at 320 by 240 it allows 218.
constexpr size_t kMaxPixels = 16u << 20; // of all frames together
constexpr int kMaxDepth = 4;             // of nested lists

// Reads a little-endian value byte by byte, so p needs no alignment. The caller must have checked
// that four bytes are there.
uint32_t U32(const BYTE* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool Is(const BYTE* p, const char* fourcc) {
    return std::memcmp(p, fourcc, 4) == 0;
}

struct Reader {
    AviClip& clip;
    std::string why;
    bool haveHeader = false, haveFormat = false;
    int streams = 0, video = -1; // stream numbers in order; the first video stream's
    int width = 0, height = 0, bits = 0;
    bool topDown = false;
    uint32_t compression = 0;
    std::vector<uint32_t> palette;
    std::vector<BYTE> indices; // the RLE canvas, bottom row first
    // Set by the first video stream's "strh" and used up by the "strf" that follows, so Format
    // runs at most once and the size cannot change between frames.
    bool lastWasVideoHeader = false;

    // Returns false so that a check can record its reason and leave in one statement. The first
    // reason is kept.
    bool Fail(const char* reason) {
        if (why.empty())
            why = reason;
        return false;
    }

    bool Format(const BYTE* p, size_t n) {
        if (n < 40)
            return Fail("stream format shorter than a bitmap header");
        uint32_t headerSize = U32(p);
        int32_t w = static_cast<int32_t>(U32(p + 4)), h = static_cast<int32_t>(U32(p + 8));
        bits = p[14] | (p[15] << 8);
        compression = U32(p + 16);
        uint32_t used = U32(p + 32);
        // This has to hold before the palette test below, where n - headerSize would otherwise
        // wrap to a huge value.
        if (headerSize < 40 || headerSize > n)
            return Fail("bitmap header size outside its chunk");
        // The range is checked before h is negated, since the lowest 32-bit value has no positive
        // counterpart.
        if (w <= 0 || w > kMaxSide || h == 0 || h < -kMaxSide || h > kMaxSide)
            return Fail("frame size out of range");
        topDown = h < 0;
        width = w;
        height = topDown ? -h : h;
        bool rle = compression == 1; // BI_RLE8
        if (!((bits == 8 && (compression == 0 || rle)) || (bits == 24 && compression == 0)))
            return Fail("frame format not uncompressed 8/24-bit or 8-bit RLE");
        if (rle && topDown)
            return Fail("RLE frames cannot be top-down");
        if (bits == 8) {
            size_t colours = used ? used : 256;
            if (colours > 256)
                return Fail("palette larger than 256 colours");
            if (colours * 4 > n - headerSize)
                return Fail("palette outside its chunk");
            // Sized to 256 even when the file holds fewer colours, so that any pixel byte is a
            // valid index. The entries left over stay black.
            palette.assign(256, 0);
            for (size_t i = 0; i < colours; ++i) {
                const BYTE* q = p + headerSize + i * 4;
                // The file stores blue, green, red and a fourth byte that is not read. Hex bytes
                // 10 20 30 00 become 0x302010.
                palette[i] = (static_cast<uint32_t>(q[2]) << 16) | (static_cast<uint32_t>(q[1]) << 8) | q[0];
            }
        }
        indices.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        haveFormat = true;
        return true;
    }

    // Takes the row as the file stores it. With a height of 10, stored row 0 becomes row 9 of a
    // bottom-up frame and stays row 0 of a top-down one.
    void Pixel(std::vector<uint32_t>& frame, int x, int yBottomUp, uint32_t value) {
        int y = topDown ? yBottomUp : height - 1 - yBottomUp;
        frame[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = value;
    }

    bool Frame(const BYTE* p, size_t n) {
        if (!haveFormat)
            return Fail("frame before the stream format");
        // Counts the frame about to be made, so the cap is applied before its memory is taken.
        if (clip.frames.size() >= kMaxFrames ||
            (clip.frames.size() + 1) * static_cast<size_t>(width) * static_cast<size_t>(height) > kMaxPixels)
            return Fail("too many frames");
        std::vector<uint32_t> frame(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        if (compression == 1) {
            // RLE8: runs and escapes over the canvas the previous frame left.
            int x = 0, y = 0;
            size_t i = 0;
            // Data that ends early leaves the rest of the canvas as it was, so an RLE chunk with
            // no data repeats the frame before it.
            while (i + 1 < n && y < height) {
                BYTE count = p[i], value = p[i + 1];
                i += 2;
                if (count) {
                    // A run is cut at the right edge and does not wrap: a count of 5 at x = 6 in a
                    // width of 8 writes two pixels.
                    for (int k = 0; k < count && x < width; ++k, ++x)
                        indices[static_cast<size_t>(y) * static_cast<size_t>(width) +
                                static_cast<size_t>(x)] = value;
                    continue;
                }
                if (value == 0) { // end of line
                    x = 0, ++y;
                } else if (value == 1) { // end of bitmap
                    break;
                } else if (value == 2) { // delta
                    if (i + 1 >= n)
                        return Fail("RLE delta past the frame");
                    // This may carry x past the width, where later runs write nothing. A y past
                    // the height ends the loop.
                    x += p[i], y += p[i + 1];
                    i += 2;
                } else { // an absolute run, padded to a word
                    // A run of 3 takes 4 bytes. Only the run itself has to fit, so the last one in
                    // a chunk may lack its pad byte.
                    size_t run = value, padded = run + (run & 1);
                    if (i + run > n)
                        return Fail("RLE run past the frame");
                    for (size_t k = 0; k < run; ++k, ++x)
                        if (x < width && y < height)
                            indices[static_cast<size_t>(y) * static_cast<size_t>(width) +
                                    static_cast<size_t>(x)] = p[i + k];
                    i += std::min(padded, n - i);
                }
            }
            for (int yy = 0; yy < height; ++yy)
                for (int xx = 0; xx < width; ++xx)
                    Pixel(frame, xx, yy,
                          palette[indices[static_cast<size_t>(yy) * static_cast<size_t>(width) +
                                          static_cast<size_t>(xx)]]);
        } else {
            // Rows are padded to 4 bytes: 5 pixels of 24 bits make 120 bits, (120 + 31) / 32 gives
            // 4 words, so 16 bytes hold 15 of data.
            size_t stride = ((static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32) * 4;
            if (stride * static_cast<size_t>(height) > n)
                return Fail("frame data shorter than its size");
            for (int yy = 0; yy < height; ++yy) {
                const BYTE* row = p + static_cast<size_t>(yy) * stride;
                for (int xx = 0; xx < width; ++xx) {
                    uint32_t v;
                    if (bits == 8) {
                        v = palette[row[xx]];
                    } else {
                        const BYTE* q = row + static_cast<size_t>(xx) * 3;
                        v = (static_cast<uint32_t>(q[2]) << 16) | (static_cast<uint32_t>(q[1]) << 8) | q[0];
                    }
                    Pixel(frame, xx, yy, v);
                }
            }
        }
        clip.frames.push_back(std::move(frame));
        return true;
    }

    // A frame of the video stream: "NNdb" (uncompressed) or "NNdc" (compressed), NN its number.
    bool VideoChunk(const BYTE* id) const {
        if (video < 0 || video > 99)
            return false;
        return id[0] == '0' + video / 10 && id[1] == '0' + video % 10 && id[2] == 'd' &&
               (id[3] == 'b' || id[3] == 'c');
    }

    // Walks the chunks of one list. The two flags say which list it is: stream headers count only
    // directly inside "strl", and frames only inside "movi" or a "rec " list within it. Other
    // chunks are stepped over by their size.
    bool Chunks(const BYTE* p, size_t n, int depth, bool inStreamList, bool inMovie) {
        if (depth > kMaxDepth)
            return Fail("lists nested too deep");
        size_t at = 0;
        while (at + 8 <= n) {
            const BYTE* id = p + at;
            size_t size = U32(p + at + 4);
            // Compares by subtraction because at + 8 + size could overflow a 32-bit size_t. The
            // loop condition keeps n - at - 8 from wrapping.
            if (size > n - at - 8)
                return Fail("chunk larger than its list");
            const BYTE* data = p + at + 8;
            if (Is(id, "LIST")) {
                if (size < 4)
                    return Fail("list without a type");
                bool strl = Is(data, "strl");
                bool movie = Is(data, "movi") || (inMovie && Is(data, "rec "));
                if (!Chunks(data + 4, size - 4, depth + 1, strl, movie))
                    return false;
            } else if (Is(id, "avih")) {
                if (size < 40)
                    return Fail("main header too short");
                clip.usPerFrame = U32(data);
                haveHeader = true;
            } else if (Is(id, "strh") && inStreamList) {
                if (size < 4)
                    return Fail("stream header too short");
                // Only the first video stream is taken, but every stream header is counted, since
                // frame ids carry the stream's number: with audio first and video second, frames
                // are "01db" or "01dc".
                lastWasVideoHeader = Is(data, "vids") && video < 0;
                if (lastWasVideoHeader)
                    video = streams;
                ++streams;
            } else if (Is(id, "strf") && inStreamList && lastWasVideoHeader) {
                lastWasVideoHeader = false;
                if (!Format(data, size))
                    return false;
            } else if (inMovie && VideoChunk(id)) {
                if (!Frame(data, size))
                    return false;
            }
            // Chunks start at even offsets, so an odd size is followed by a pad byte: a size of 5
            // moves on by 14.
            at += 8 + size + (size & 1);
        }
        return true;
    }
};

} // namespace

bool ReadAvi(const BYTE* data, size_t size, AviClip& out, std::string* why) {
    out = AviClip{};
    Reader r{out};
    bool ok = false;
    if (!data || size < 12 || !Is(data, "RIFF") || !Is(data + 8, "AVI ")) {
        r.Fail("not a RIFF AVI file");
    } else {
        size_t riff = U32(data + 4);
        // The smaller of the stated and the real length keeps the walk inside data. It still
        // includes the 4 bytes of "AVI ", which are taken off below.
        size_t body = std::min(riff, size - 8);
        ok = body >= 4 && r.Chunks(data + 12, body - 4, 0, false, false);
        if (ok && !r.haveHeader)
            ok = r.Fail("no main header");
        if (ok && out.frames.empty())
            ok = r.Fail("no video frames");
    }
    if (!ok) {
        if (why)
            *why = r.why;
        // Frames decoded before the failure are already in out, so they are dropped here: the
        // caller gets a complete clip or an empty one.
        out = AviClip{};
        return false;
    }
    out.width = r.width;
    out.height = r.height;
    // A frame time of 0 becomes a tenth of a second.
    if (out.usPerFrame == 0)
        out.usPerFrame = 100000;
    return true;
}

} // namespace winplat::comctl
