// Helpers of the JPEG encoder tests: synthetic images, the independent decoder (libjpeg-turbo), PSNR and
// marker-segment parsing.
#pragma once

#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

// The platform headers define INT32 already; keep libjpeg's configuration header from defining it again.
#define XMD_H
#include <jpeglib.h>

#include "jpegenc.h"

namespace jpegtest {

// A bottom-up DIB-style source image and the RGB (or grey) values it stands for, top row first.
struct SourceImage {
    DWORD width = 0;
    DWORD height = 0;
    WORD bitCount = 24;
    BYTE channelOrder = 0;
    DWORD stride = 0;
    std::vector<BYTE> bits;     // bottom row first, rows padded to four bytes
    std::vector<BYTE> expected; // top row first, 3 bytes per pixel (1 for grey): what the pixels mean
};

inline DWORD DibStride(DWORD width, WORD bitCount) {
    return ((width * bitCount + 31) & ~31u) / 8;
}

struct Lcg {
    uint32_t state;
    explicit Lcg(uint32_t seed) : state(seed) {}
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

// Smooth photographic-like content with fine texture; noise = true gives uniform random samples.
inline BYTE SampleAt(DWORD x, DWORD y, int c, Lcg& rng, bool noise) {
    if (noise) {
        return static_cast<BYTE>(rng.Next());
    }
    const double v = 128.0 + 70.0 * std::sin(x * 0.031 + c * 1.7) * std::cos(y * 0.023 + c * 0.5) +
                     25.0 * std::sin((x + 2.0 * y) * 0.11 + c) + static_cast<int>(rng.Next() % 9) - 4;
    return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Builds an image in the encoder's input layout.
inline SourceImage MakeImage(DWORD width, DWORD height, WORD bitCount, BYTE channelOrder, uint32_t seed,
                             bool noise = false) {
    SourceImage img;
    img.width = width;
    img.height = height;
    img.bitCount = bitCount;
    img.channelOrder = channelOrder;
    img.stride = DibStride(width, bitCount);
    img.bits.assign(static_cast<size_t>(img.stride) * height, 0);
    const int channels = bitCount == 8 ? 1 : 3;
    img.expected.resize(static_cast<size_t>(width) * height * channels);
    Lcg rng(seed);
    const bool blueFirst = channelOrder == JPEG_ORDER_BGR;
    for (DWORD y = 0; y < height; y++) {
        BYTE* row = img.bits.data() + static_cast<size_t>(height - 1 - y) * img.stride;
        for (DWORD x = 0; x < width; x++) {
            BYTE* want = &img.expected[(static_cast<size_t>(y) * width + x) * channels];
            if (bitCount == 8) {
                row[x] = want[0] = SampleAt(x, y, 0, rng, noise);
                continue;
            }
            BYTE rgb[3];
            for (int c = 0; c < 3; c++) {
                rgb[c] = SampleAt(x, y, c, rng, noise);
            }
            if (bitCount == 16) {
                const unsigned r5 = rgb[0] >> 3, g5 = rgb[1] >> 3, b5 = rgb[2] >> 3;
                const unsigned lo = blueFirst ? b5 : r5, hi = blueFirst ? r5 : b5;
                const unsigned v = lo | (g5 << 5) | (hi << 10) | ((rng.Next() & 1) << 15);
                row[2 * x] = static_cast<BYTE>(v);
                row[2 * x + 1] = static_cast<BYTE>(v >> 8);
                want[0] = static_cast<BYTE>(r5 << 3);
                want[1] = static_cast<BYTE>(g5 << 3);
                want[2] = static_cast<BYTE>(b5 << 3);
            } else {
                BYTE* px = row + x * (bitCount / 8);
                px[0] = blueFirst ? rgb[2] : rgb[0];
                px[1] = rgb[1];
                px[2] = blueFirst ? rgb[0] : rgb[2];
                if (bitCount == 32) {
                    px[3] = static_cast<BYTE>(rng.Next());
                }
                std::memcpy(want, rgb, 3);
            }
        }
    }
    return img;
}

inline JPEGENCPARAM MakeParam(SourceImage& img, BYTE quality, BYTE sampling) {
    JPEGENCPARAM p{};
    p.pbSrc = img.bits.data();
    p.cbSrc = static_cast<DWORD>(img.bits.size());
    p.dwWidth = img.width;
    p.dwHeight = img.height;
    p.lStride = -static_cast<LONG>(img.stride);
    p.wBitCount = img.bitCount;
    p.bQuality = quality;
    p.bSampling = sampling;
    p.bChannelOrder = img.channelOrder;
    return p;
}

// Decoded image from libjpeg-turbo; any warning counts as an error.
struct Decoded {
    bool ok = false;
    std::string error;
    DWORD width = 0;
    DWORD height = 0;
    int components = 0;
    std::vector<BYTE> pixels; // top row first; RGB or grey
};

namespace detail {
struct StrictErrorMgr {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};
inline void ErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<StrictErrorMgr*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->jump, 1);
}
inline void EmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0) { // a warning: corrupt data and the like
        ErrorExit(cinfo);
    }
}
} // namespace detail

inline Decoded Decode(const std::vector<BYTE>& stream) {
    Decoded out;
    jpeg_decompress_struct cinfo;
    detail::StrictErrorMgr err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = detail::ErrorExit;
    err.pub.emit_message = detail::EmitMessage;
    err.message[0] = 0;
    std::vector<BYTE>* pixels = &out.pixels;
    if (setjmp(err.jump)) {
        out.ok = false;
        out.error = err.message;
        jpeg_destroy_decompress(&cinfo);
        return out;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, stream.data(), static_cast<unsigned long>(stream.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out.width = cinfo.output_width;
    out.height = cinfo.output_height;
    out.components = cinfo.output_components;
    const size_t rowBytes = static_cast<size_t>(out.width) * out.components;
    pixels->resize(rowBytes * out.height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels->data() + rowBytes * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    out.ok = true;
    return out;
}

// Natural-order index of each zigzag position, from the walk over the anti-diagonals.
inline std::vector<int> ZigzagToNatural() {
    std::vector<int> order;
    for (int sum = 0; sum <= 14; sum++) {
        for (int i = 0; i <= sum; i++) {
            const int row = (sum % 2 == 0) ? sum - i : i; // even diagonals run upwards
            const int col = sum - row;
            if (row < 8 && col < 8) {
                order.push_back(row * 8 + col);
            }
        }
    }
    return order;
}

inline double Psnr(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
    if (a.size() != b.size() || a.empty()) {
        return -1.0;
    }
    double sum = 0;
    for (size_t i = 0; i < a.size(); i++) {
        const double d = static_cast<double>(a[i]) - b[i];
        sum += d * d;
    }
    if (sum == 0) {
        return 99.0;
    }
    return 10.0 * std::log10(255.0 * 255.0 * a.size() / sum);
}

// One marker segment of a stream: its marker code, offset of the marker and the body after the length.
struct Segment {
    BYTE marker;
    size_t offset;
    std::vector<BYTE> body;
};

// Marker segments up to and including SOS (the body of SOS is its header only).
inline std::vector<Segment> ParseSegments(const std::vector<BYTE>& s) {
    std::vector<Segment> out;
    size_t i = 2; // after SOI
    while (i + 4 <= s.size() && s[i] == 0xFF) {
        const BYTE m = s[i + 1];
        const size_t len = (static_cast<size_t>(s[i + 2]) << 8) | s[i + 3];
        if (len < 2 || i + 2 + len > s.size()) {
            break;
        }
        out.push_back({m, i, std::vector<BYTE>(s.begin() + i + 4, s.begin() + i + 2 + len)});
        i += 2 + len;
        if (m == 0xDA) {
            break;
        }
    }
    return out;
}

} // namespace jpegtest
