#!/usr/bin/env python3
"""Writes the pictures of the resource test module: a 4-bit bitmap, a 1-bit bitmap, an icon with two
images and a cursor, each with contents the tests know (see resources_test.cpp)."""
import struct
import sys


def info_header(width, height, bpp, colors):
    return struct.pack('<IiiHHIIiiII', 40, width, height, 1, bpp, 0, 0, 0, 0, colors, 0)


def rows(width, height, bpp, pixel):
    """Bottom-up rows, DWORD-aligned, from pixel(x, y) with y counted from the top."""
    stride = (width * bpp + 31) // 32 * 4
    out = b''
    for y in reversed(range(height)):
        bits = 0
        row = bytearray(stride)
        for x in range(width):
            v = pixel(x, y)
            bit = x * bpp
            row[bit // 8] |= v << (8 - bpp - bit % 8)
        out += bytes(row)
    return out


def table16():
    return b''.join(struct.pack('<BBBB', (i * 8) & 255, (255 - i * 16) & 255, (i * 16) & 255, 0) for i in range(16))


def bmp(path, width, height, bpp, colors, pixel):
    body = info_header(width, height, bpp, 0) + colors + rows(width, height, bpp, pixel)
    head = struct.pack('<2sIHHI', b'BM', 14 + len(body), 0, 0, 14 + 40 + len(colors))
    open(path, 'wb').write(head + body)


def icon_image(size, bpp, colors, pixel, mask):
    return (info_header(size, 2 * size, bpp, 0) + colors + rows(size, size, bpp, pixel) +
            rows(size, size, 1, mask))


def main(out):
    bmp(out + '/check.bmp', 5, 3, 4, table16(), lambda x, y: (y * 5 + x) % 16)
    mono = struct.pack('<BBBB', 0, 0, 0, 0) + struct.pack('<BBBB', 255, 255, 255, 0)
    bmp(out + '/mono.bmp', 10, 2, 1, mono, lambda x, y: (x + y) % 2)

    images = [icon_image(16, 4, table16(), lambda x, y: 9, lambda x, y: 1 if x < 8 else 0),
              icon_image(32, 4, table16(), lambda x, y: 12, lambda x, y: 0)]
    head = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b''
    for size, data in zip((16, 32), images):
        entries += struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    open(out + '/test.ico', 'wb').write(head + entries + b''.join(images))

    cursor = icon_image(32, 1, mono, lambda x, y: 1 if x == y else 0, lambda x, y: 0 if x == y else 1)
    head = struct.pack('<HHH', 0, 2, 1) + struct.pack('<BBBBHHII', 32, 32, 0, 0, 5, 7, len(cursor), 6 + 16)
    open(out + '/test.cur', 'wb').write(head + cursor)


if __name__ == '__main__':
    main(sys.argv[1])
