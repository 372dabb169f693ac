#!/usr/bin/env python3
# The six watermarks a new printer gets, packed field by field from the published record layout (449 bytes,
# little-endian: key, title, text, face, style, size, colour, angle, position x/y, second position x/y,
# frame, background, first page, repeat). Writes builtins.bin, the six records one after the other.
import struct
import sys

ROWS = [
    ("WM_001", "CONFIDENTIAL", "Confidential", 1, 200, 0, 0, 0, 2),
    ("WM_002", "TOP SECRET", "Top Secret", 3, 48, 0, 28, -36, 3),
    ("WM_003", "COPY", "Copy", 3, 48, 0, 28, -36, 3),
    ("WM_004", "DO NOT COPY", "Do Not Copy", 3, 48, -45, 50, -50, 3),
    ("WM_005", "DRAFT", "Draft", 1, 114, 45, 0, 0, 1),
    ("WM_006", "FINAL", "Final", 1, 88, 45, 0, 0, 1),
]


def utf16(text, chars):
    return text.encode("utf-16-le").ljust(chars * 2, b"\0")


out = b""
for key, title, text, style, size, angle, x, y, frame in ROWS:
    record = struct.pack("<32s64s258s64shHIhiiiiHBBB", key.encode("ascii"), utf16(title, 32), utf16(text, 129),
                         utf16("Arial", 32), style, size, 0x0000FF, angle, x, y, 0, 0, frame, 1, 0, 0)
    assert len(record) == 449
    out += record
open(sys.argv[1] if len(sys.argv) > 1 else "builtins.bin", "wb").write(out)
