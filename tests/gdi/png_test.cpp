// The PNG pictures of the test kit, decoded by an independent reader (Python's zlib, not libpng).
#include <testkit/fixture.hpp>
#include <testkit/gdi.hpp>

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Saves small bitmaps as PNG files and checks the pixels through a second decoder, so that an
// error shared by writer and reader cannot hide. The test draws known colours, saves the picture
// and hands the script and the file name to Python, whose printed text is compared with a literal.
// The script checks the signature and each chunk's CRC, joins the IDAT bodies, undoes the row
// filters from the left, upper and upper-left bytes, and prints a header line followed by one line
// of hex pixels per row.
const char kDecoder[] = R"PY(
import struct, sys, zlib
d = open(sys.argv[1], 'rb').read()
assert d[:8] == b'\x89PNG\r\n\x1a\n'
pos, idat = 8, b''
while pos < len(d):
    n, kind = struct.unpack('>I4s', d[pos:pos + 8])
    body = d[pos + 8:pos + 8 + n]
    assert zlib.crc32(kind + body) == struct.unpack('>I', d[pos + 8 + n:pos + 12 + n])[0]
    if kind == b'IHDR':
        w, h, depth, ctype = struct.unpack('>IIBB', body[:10])
    elif kind == b'IDAT':
        idat += body
    pos += 12 + n
raw = zlib.decompress(idat)
stride, out, prev = w * 3, [], bytearray(w * 3)
for y in range(h):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - 3] if i >= 3 else 0
        b, c = prev[i], (prev[i - 3] if i >= 3 else 0)
        p = a + b - c
        pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
        pred = [0, a, b, (a + b) // 2, a if pa <= pb and pa <= pc else (b if pb <= pc else c)][f]
        line[i] = (line[i] + pred) & 255
    out.append(' '.join('%02x%02x%02x' % tuple(line[x * 3:x * 3 + 3]) for x in range(w)))
    prev = line
print('%d %d %d %d' % (w, h, depth, ctype))
print('\n'.join(out))
)PY";

// The script is closed before Python starts, so that its buffered text is on disk. Standard error
// is not captured: a failed assert in the script shows up as output that differs from the expected
// text.
std::string RunPython(const std::string& script, const std::string& arg) {
    std::string path = arg + ".py";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(script.c_str(), f);
    std::fclose(f);
    FILE* p = popen(("python3 " + path + " " + arg).c_str(), "r");
    std::string out;
    char buf[256];
    while (p && std::fgets(buf, sizeof buf, p))
        out += buf;
    if (p)
        pclose(p);
    return out;
}

TEST(Png, DecodesToTheBitmapsPixels) {
    testkit::ScopedMachine machine;
    BITMAPINFO bi{};
    // The positive height makes the rows bottom-up in memory, while SetPixel counts from the top,
    // so the expected row order also proves the flip. Three 24-bit pixels take 9 bytes padded to
    // 12, and the padding must stay out of the picture.
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    const COLORREF colors[2][3] = {{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)},
                                   {RGB(1, 2, 3), RGB(255, 255, 255), RGB(128, 64, 32)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            SetPixel(dc, x, y, colors[y][x]);
    std::string file = machine.Root() + "/picture.png";
    ASSERT_TRUE(testkit::SavePng(dc, file)); // a DC saves its selected bitmap
    EXPECT_EQ(RunPython(kDecoder, file), "3 2 8 2\nff0000 00ff00 0000ff\n010203 ffffff 804020\n");
    // A monochrome bitmap is saved in its two colours.
    HBITMAP mono = CreateBitmap(2, 1, 1, 1, "\x40\x00");
    // The bits 0x40 start 01, the highest bit being the leftmost pixel: black, then white.
    ASSERT_TRUE(testkit::SavePng(mono, file));
    EXPECT_EQ(RunPython(kDecoder, file), "2 1 8 2\n000000 ffffff\n");
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
    DeleteObject(mono);
}

} // namespace
