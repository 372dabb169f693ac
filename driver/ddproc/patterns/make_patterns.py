#!/usr/bin/env python3
"""Writes the monochrome pictures of the copy-protect pattern: patterns A and B in three variants each
(black, magenta and yellow stamps), eight backgrounds and their pictures for the pattern list. A set bit
stays paper-white in the latent image, a clear bit takes the stamp colour; every width is a multiple of 8."""
import struct
import sys


def bmp(path, width, height, pixel):
    """A 1-bit bottom-up BMP with a black (0) and white (1) colour table; pixel(x, y) counts y from the
    top."""
    assert width % 8 == 0
    stride = (width + 31) // 32 * 4
    rows = b''
    for y in reversed(range(height)):
        row = bytearray(stride)
        for x in range(width):
            if pixel(x, y):
                row[x // 8] |= 0x80 >> (x % 8)
        rows += bytes(row)
    colours = struct.pack('<BBBB', 0, 0, 0, 0) + struct.pack('<BBBB', 255, 255, 255, 0)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 1, 0, len(rows), 0, 0, 2, 0)
    body = info + colours + rows
    head = struct.pack('<2sIHHI', b'BM', 14 + len(body), 0, 0, 14 + 40 + len(colours))
    with open(path, 'wb') as f:
        f.write(head + body)


def blocks(size, block):
    """Clear squares of block x block pixels on the diagonal of a size x size cell: coarse dots that a
    copier keeps."""
    half = size // 2
    return lambda x, y: not ((x % size < block and y % size < block) or
                             (half <= x % size < half + block and half <= y % size < half + block))


def dots(step, phase):
    """Single clear pixels every step pixels, rows alternating by phase: fine dots that a copier loses."""
    return lambda x, y: not (y % 2 == 0 and (x + (y // 2) * phase) % step == 0)


def background(kind):
    """64 x 64 textures under the stamp: 1 plain, 2 to 8 thin white lines of several directions."""
    return {
        1: lambda x, y: False,
        2: lambda x, y: y % 16 == 0,
        3: lambda x, y: x % 16 == 0,
        4: lambda x, y: (x + y) % 16 == 0,
        5: lambda x, y: (x - y) % 16 == 0,
        6: lambda x, y: x % 16 == 0 or y % 16 == 0,
        7: lambda x, y: (x + y) % 16 == 0 or (x - y) % 16 == 0,
        8: lambda x, y: (x // 8 + y // 8) % 2 == 0 and x % 8 == 0,
    }[kind]


def main(out):
    bmp(out + '/pattern_a_black.bmp', 16, 16, blocks(16, 3))
    bmp(out + '/pattern_a_magenta.bmp', 16, 16, blocks(16, 5))
    bmp(out + '/pattern_a_yellow.bmp', 16, 16, blocks(16, 2))
    bmp(out + '/pattern_b_black.bmp', 8, 4, dots(4, 1))
    bmp(out + '/pattern_b_magenta.bmp', 8, 4, dots(4, 3))
    bmp(out + '/pattern_b_yellow.bmp', 8, 8, dots(8, 3))
    for kind in range(1, 9):
        bmp(out + '/background_%d.bmp' % kind, 64, 64, background(kind))
    # The pictures of the pattern list of the single-page copy-protect editor: each background at 80 x 80
    # (at most 84 pixels square).
    for kind in range(1, 9):
        bmp(out + '/list_background_%d.bmp' % kind, 80, 80, background(kind))


if __name__ == '__main__':
    main(sys.argv[1])
