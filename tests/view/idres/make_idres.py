#!/usr/bin/env python3
"""Writes an id-coded image library for the tests of the page view: every picture the previews load, at the
size the view expects, and a resource script naming them.

Three kinds of picture:
- pair:  an image in one flat colour that names its id, and its mask (all black), so that the picture
         drawn mask AND, image XOR covers its whole rectangle in that colour;
- flat:  a single picture in its id's flat colour (drawn with SRCCOPY: tiles and document pictures);
- and:   a single picture drawn with SRCAND alone: white with a black one-pixel outline and, when there
         is room, its id in black dots along the row at a third of its height (bit i at x = 2 + i, bit 0
         first), or for a narrow picture down the column at a third of its width (bit i at y = 2 + i).

The colour of id n: red 64 + (n >> 7), green 2 * (n & 127) + 1, blue (3 * red + 5 * green + 45) & 255.
tests/view/view_fixture.hpp decodes it.

Usage: make_idres.py OUTDIR [--without ID,...]  (writes OUTDIR/idres.rc and OUTDIR/<id>.bmp; the pictures
named after --without are left out, as from a library that lacks them)
"""
import struct
import sys

PICTURES = []  # (id, width, height, kind, mask id or None)


def pair(image, w, h, mask=None):
    PICTURES.append((image, w, h, 'pair', image + 1 if mask is None else mask))


def flat(image, w, h):
    PICTURES.append((image, w, h, 'flat', None))


def andonly(image, w, h):
    PICTURES.append((image, w, h, 'and', None))


# ---- Paper preview: background, sheets, stacks, posters, badges, document pictures ----------------------
flat(204, 204, 200)
pair(213, 93, 121)
pair(215, 121, 93)
pair(9968, 146, 96)
pair(9972, 96, 146)
pair(9974, 96, 146)
for image, mask in ((9977, 9976), (9979, 9978), (9981, 9980), (530, 529), (532, 531), (534, 533)):
    pair(image, 121, 93, mask)
for image, mask in ((9983, 9982), (9985, 9984), (9987, 9986), (536, 535), (538, 537), (540, 539)):
    pair(image, 93, 121, mask)
for image in (9956, 9958, 9960, 9962, 9964, 9966, 11150):
    pair(image, 21, 27)

# Document pictures: per colour set and N-up kind, row 0 (lying 93x65), row 1 (upright 65x93), then
# rows 2 to 7 of 18 consecutive ids (rows 2, 4, 5: 95x65; rows 3, 6, 7: 65x95).
ROW0 = {('c', 0): (219, 247, 231), ('c', 1): (221, 249, 237), ('c', 2): (223, 251, 239),
        ('c', 3): (225, 253, 241), ('c', 4): (227, 255, 243), ('c', 5): (229, 258, 245),
        ('g', 0): (259, 283, 271), ('g', 1): (261, 285, 273), ('g', 2): (263, 287, 275),
        ('g', 3): (265, 289, 277), ('g', 4): (267, 291, 279), ('g', 5): (269, 293, 281)}
ROW1 = {('c', 0): (217, 246, 230), ('c', 1): (220, 248, 236), ('c', 2): (222, 250, 238),
        ('c', 3): (224, 252, 240), ('c', 4): (226, 254, 242), ('c', 5): (228, 256, 244),
        ('g', 0): (260, 284, 272), ('g', 1): (262, 286, 274), ('g', 2): (264, 288, 276),
        ('g', 3): (266, 290, 278), ('g', 4): (268, 292, 280), ('g', 5): (270, 294, 282)}
for key in ROW0:
    for image in ROW0[key]:
        flat(image, 93, 65)
    for image in ROW1[key]:
        flat(image, 65, 93)
    first = (551 if key[0] == 'c' else 659) + 18 * key[1]
    for row in range(2, 8):
        w, h = (95, 65) if row in (2, 4, 5) else (65, 95)
        for column in range(3):
            flat(first + 3 * (row - 2) + column, w, h)

# ---- Marks ----------------------------------------------------------------------------------------------
andonly(331, 99, 71)
andonly(332, 71, 99)
pair(11020, 51, 71)
pair(11018, 71, 51)
for image, w, h in ((433, 115, 5), (435, 115, 7), (437, 5, 115), (439, 7, 115), (441, 87, 5), (443, 87, 7),
                    (445, 5, 87), (447, 7, 87)):
    pair(image, w, h)
andonly(11022, 85, 7)
andonly(11062, 85, 7)
andonly(11023, 7, 85)
andonly(11063, 7, 85)
for image in (10008, 10012, 10016):
    pair(image, 115, 9)
for image in (10010, 10014, 10018):
    pair(image, 9, 115)
for image in (10020, 10024, 10028):
    pair(image, 87, 9)
for image in (10022, 10026, 10030):
    pair(image, 9, 87)
for image in (9988, 9992, 9996):
    pair(image, 115, 10)
for image in (9990, 9994, 9998, 10000):
    pair(image, 10, 115)
for image in (10002, 11064):
    pair(image, 87, 10)
for image in (10004, 10006):
    pair(image, 10, 87)
for colour, grey, w, h in ((425, 11008, 29, 123), (423, 11006, 25, 123), (421, 11004, 123, 29),
                           (419, 11048, 123, 25), (417, 11002, 28, 95), (415, 11000, 24, 95),
                           (429, 11010, 95, 28), (427, 11050, 95, 24)):
    pair(colour, w, h)
    pair(grey, w, h)

# ---- Page layouts ---------------------------------------------------------------------------------------
andonly(295, 95, 67)
andonly(296, 67, 95)
andonly(348, 97, 67)
andonly(350, 67, 97)
andonly(297, 1, 65)
andonly(298, 65, 1)
for image in (299, 301, 303, 305):
    andonly(image, 93, 65)
    andonly(image + 1, 65, 93)
andonly(334, 97, 1)
andonly(337, 1, 97)
for image in (339, 341, 343, 345):
    andonly(image, 97, 67)
    andonly(image + 1, 67, 97)
UPRIGHT = {1: 307, 2: 309, 3: 311, 4: 313, 5: 315, 6: 317, 7: 319, 8: 491, 9: 321, 10: 493, 11: 495, 12: 497,
           13: 323, 16: 325, 17: 499, 18: 501, 20: 503, 29: 505, 32: 507}
TURNED = {1: 509, 2: 511, 3: 513, 4: 515, 5: 517, 6: 519, 7: 521, 9: 523, 13: 525, 16: 527}
for glyphs in (UPRIGHT, TURNED):
    for number, image in glyphs.items():
        pair(image, 11 if number < 10 else 19, 13)
for image, w, h in ((11012, 60, 91), (11014, 60, 91), (11016, 91, 60), (11052, 91, 60)):
    pair(image, w, h)
for first in (11024, 11032, 11040, 11054):
    for image in range(first, first + 8, 2):
        pair(image, 36, 36)


def colour(n):
    r = 64 + (n >> 7)
    g = 2 * (n & 127) + 1
    b = (3 * r + 5 * g + 45) & 255
    return r, g, b


def bmp24(path, w, h, pixel):
    stride = (w * 3 + 3) // 4 * 4
    data = bytearray()
    for y in reversed(range(h)):
        row = bytearray()
        for x in range(w):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += bytes(stride - len(row))
        data += row
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 0, 0, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(data), 0, 0, 14 + len(info))
    with open(path, 'wb') as f:
        f.write(head + info + data)


def and_pixel(n, w, h):
    def pixel(x, y):
        if x == 0 or y == 0 or x == w - 1 or y == h - 1:
            return (0, 0, 0)
        if w >= 18 and h >= 5:
            if y == h // 3 and 2 <= x < 16 and (n >> (x - 2)) & 1:
                return (0, 0, 0)
        elif h >= 18 and w >= 5:
            if x == w // 3 and 2 <= y < 16 and (n >> (y - 2)) & 1:
                return (0, 0, 0)
        return (255, 255, 255)
    return pixel


def main(out, without=()):
    masks = {}
    seen = set()
    script = ['// Generated by make_idres.py: the id-coded pictures of the page view tests.',
              '#include <winresrc.h>', '', 'LANGUAGE LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN', '']
    for image, w, h, kind, mask in PICTURES:
        if image in without:
            continue
        assert image not in seen, image
        seen.add(image)
        if kind == 'and':
            bmp24('%s/%d.bmp' % (out, image), w, h, and_pixel(image, w, h))
        else:
            c = colour(image)
            bmp24('%s/%d.bmp' % (out, image), w, h, lambda x, y, c=c: c)
        script.append('%d BITMAP "%d.bmp"' % (image, image))
        if mask is not None:
            assert masks.get(mask, (w, h)) == (w, h), mask
            masks[mask] = (w, h)
    for mask, (w, h) in masks.items():
        assert mask not in seen, mask
        seen.add(mask)
        bmp24('%s/%d.bmp' % (out, mask), w, h, lambda x, y: (0, 0, 0))
        script.append('%d BITMAP "%d.bmp"' % (mask, mask))
    with open(out + '/idres.rc', 'w') as f:
        f.write('\n'.join(script) + '\n')


if __name__ == '__main__':
    left_out = ()
    if len(sys.argv) > 3 and sys.argv[2] == '--without':
        left_out = tuple(int(n) for n in sys.argv[3].split(','))
    main(sys.argv[1], left_out)
