#!/usr/bin/env python3
"""Picture strips for the owner-drawing tests of the copy-protect lists: 32-pixel rows told apart by the row
number they show in bars (row k: bars 0 to k set), and all-clear masks, as 1-bit BMP files."""
import struct
import sys


def bmp(path, width, height, pixel):
    stride = (width + 31) // 32 * 4
    rows = b''
    for y in range(height - 1, -1, -1):
        line = bytearray(stride)
        for x in range(width):
            if pixel(x, y):
                line[x // 8] |= 0x80 >> (x % 8)
        rows += bytes(line)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 1, 0, len(rows), 0, 0, 2, 0)
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    head = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(palette) + len(rows), 0, 0,
                       14 + len(info) + len(palette))
    with open(path, 'wb') as f:
        f.write(head + info + palette + rows)


def row_bars(x, y):
    row, inner = y // 32, y % 32
    return inner // 3 <= row and inner % 3 == 0 and 4 <= x < 28


def main(out):
    for name, height in (('option', 256), ('angle', 96)):
        bmp('%s/%s_strip.bmp' % (out, name), 32, height, row_bars)
        bmp('%s/%s_mask.bmp' % (out, name), 32, height, lambda x, y: False)


if __name__ == '__main__':
    main(sys.argv[1])
