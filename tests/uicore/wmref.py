#!/usr/bin/env python3
"""Independent reference of the watermark geometry, written from the drawing rules with the standard library
only: the text origin and the frame points of a stamp, and the stamp centres of a tiled page, printed as the
calls the GDI recorder logs.

  wmref.py stamp CX CY TEXTW TMHEIGHT TMDESCENT ANGLE FRAME TEXT
  wmref.py tiles W H RESOH RESOV TEXTW TMHEIGHT TMDESCENT PENW ANGLE FRAME OFFX OFFY TEXT

"stamp" prints the ExtTextOutW and (for FRAME 2 ellipse, 3 rectangle) the Polyline of one stamp centred at
(CX, CY); "tiles" prints "centre X Y" for every stamp of the grid in drawing order, then every stamp's calls.
All arithmetic is on integers with division and remainder truncating toward zero, as in C.
"""
import math
import sys


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def trem(a, b):
    return a - b * tdiv(a, b)


def table(fn, degrees):
    # The row of an angle is (a + 180) mod 360: +180 uses the row of -180, 1000 that of -80.
    row = (degrees + 180) % 360
    value = fn((row - 180) * math.pi / 180.0) * 1e6
    return int(value)  # int() truncates toward zero


def c(a):
    return tdiv(table(math.cos, a), 100)


def s(a):
    return tdiv(table(math.sin, a), 100)


def turn(cx, cy, angle, ex, ey):
    return (cx + tdiv(ex * c(angle) + ey * s(angle), 10000), cy + tdiv(-ex * s(angle) + ey * c(angle), 10000))


def stamp_calls(cx, cy, textw, tmh, tmd, angle, frame, text):
    x0 = cx - tdiv(textw, 2)
    y0 = cy + tdiv(tmh, 2) - tmd
    tx, ty = turn(cx, cy, angle, x0 - cx, y0 - cy)
    calls = ["ExtTextOutW(%d,%d,0,%s)" % (tx, ty, text)]
    rx = int(0.75 * textw)
    ry = int(0.75 * tmh)
    if ry > rx:
        rx = ry
    if frame == 2:
        pts = [turn(cx, cy, angle, tdiv(rx * c(phi), 10000), tdiv(ry * s(phi), 10000)) for phi in range(361)]
    elif frame == 3:
        pts = [turn(cx, cy, angle, x, y) for x, y in ((-rx, ry), (rx, ry), (rx, -ry), (-rx, -ry), (-rx, ry))]
    else:
        pts = []
    if pts:
        calls.append("Polyline(%d,%s)" % (len(pts), ",".join("%d,%d" % p for p in pts)))
    return calls


def tile_centres(w, h, resoh, resov, textw, tmh, penw, angle, frame, offx, offy):
    if frame in (2, 3):
        hx = int((textw + tdiv(penw, 2)) * 0.75)
        hy = int((tmh + tdiv(penw, 2)) * 0.75)
    else:
        hx = tdiv(textw, 2)
        hy = tdiv(tmh, 2)
    if hy > hx:
        hx = hy
    p = [turn(0, 0, angle, x, y) for x, y in ((-hx, hy), (hx, hy), (hx, -hy), (-hx, -hy))]
    bw = max(abs(p[2][0] - p[0][0]), abs(p[3][0] - p[1][0]))
    bh = max(abs(p[2][1] - p[0][1]), abs(p[3][1] - p[1][1]))
    sx = bw + 2 * int(0.167 * resoh + 0.5)
    sy = bh + 2 * int(0.167 * resov + 0.5)
    y = trem(tdiv(h, 2) + sy - tdiv(sy * offy, 100), sy)
    if y > 0:
        y -= sy
    x0 = trem(tdiv(w, 2) + sx + tdiv(sx * offx, 100), sx)
    if x0 > 0:
        x0 -= sx
    centres = []
    while y - tdiv(sy, 2) < h:
        x = x0
        while x - tdiv(sx, 2) < w:
            centres.append((x, y))
            x += sx
        y += sy
    return centres


def main(argv):
    if len(argv) == 10 and argv[1] == "stamp":
        n = [int(v) for v in argv[2:9]]
        print("\n".join(stamp_calls(*n, argv[9])))
        return 0
    if len(argv) == 15 and argv[1] == "tiles":
        w, h, resoh, resov, textw, tmh, tmd, penw, angle, frame, offx, offy = (int(v) for v in argv[2:14])
        centres = tile_centres(w, h, resoh, resov, textw, tmh, penw, angle, frame, offx, offy)
        for x, y in centres:
            print("centre %d %d" % (x, y))
        for x, y in centres:
            print("\n".join(stamp_calls(x, y, textw, tmh, tmd, angle, frame, argv[14])))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
