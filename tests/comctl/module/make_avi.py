#!/usr/bin/env python3
"""Writes the animation test clips: 12 frames of 32 x 32 at 100 ms, 8-bit with a 256-colour palette.

anim_rgb.avi: uncompressed frames; frame n is filled with palette index n + 1.
anim_rle.avi: RLE8 frames; frame 0 is filled with index 1, every later frame n skips to row 8 with a
delta escape and paints rows 8 to 23 with index n + 1, so the other rows keep frame 0's colour.
The file layout follows the published RIFF AVI and BI_RLE8 formats.
"""
import struct
import sys

W = H = 32
FRAMES = 12


def chunk(fourcc, data):
    pad = b"\0" if len(data) % 2 else b""
    return fourcc + struct.pack("<I", len(data)) + data + pad


def lst(kind, data):
    return chunk(b"LIST", kind + data)


def palette():
    out = b""
    for i in range(256):
        r, g, b = (i * 20) % 256, (255 - i * 20) % 256, 128
        out += bytes([b, g, r, 0])
    return out


def rgb_frame(n):
    return bytes([n + 1]) * (W * H)  # rows of 32 bytes need no padding


def rle_frame(n):
    out = b""
    if n == 0:
        for _ in range(H):
            out += bytes([W, 1, 0, 0])
    else:
        out += bytes([0, 2, 0, 8])  # delta: down to row 8 (rows count from the bottom)
        for _ in range(16):
            out += bytes([W, n + 1, 0, 0])
    return out + bytes([0, 1])


def avi(rle):
    compression = 1 if rle else 0
    avih = struct.pack("<10I4I", 100000, 0, 0, 0, FRAMES, 0, 1, 0, W, H, 0, 0, 0, 0)
    strh = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"vids", b"mrle" if rle else b"DIB ", 0, 0, 0, 0, 1, 10, 0,
                       FRAMES, 0, 0xFFFFFFFF, 0, 0, 0, W, H)
    frames = [rle_frame(n) if rle else rgb_frame(n) for n in range(FRAMES)]
    strf = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 8, compression, 0 if rle else W * H, 0, 0, 256, 0) + palette()
    hdrl = lst(b"hdrl", chunk(b"avih", avih) + lst(b"strl", chunk(b"strh", strh) + chunk(b"strf", strf)))
    movi = lst(b"movi", b"".join(chunk(b"00dc" if rle else b"00db", f) for f in frames))
    body = b"AVI " + hdrl + movi
    return b"RIFF" + struct.pack("<I", len(body)) + body


if __name__ == "__main__":
    folder = sys.argv[1]
    for name, rle in (("anim_rgb.avi", False), ("anim_rle.avi", True)):
        with open(f"{folder}/{name}", "wb") as f:
            f.write(avi(rle))
