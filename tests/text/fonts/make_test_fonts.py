#!/usr/bin/python3
"""Writes the TrueType fonts of the text tests into a folder: made with fontTools, so that each shows one
feature of the font format the soft-font download must read.

  sftest_short.ttf  short loca; cmap (0,3) before (3,1) mapping 'A'..'Z' differently; numberOfHMetrics below
                    the glyph count; composites with each scale form and word arguments; a 'cvt ' table of
                    72,000 bytes; fpgm and prep of lengths that are not multiples of 4
  sftest_long.ttf   long loca; a Shift-JIS (3,2) subtable only; Japanese code page bit
  sftest_coll.ttc   three members "Softfont Coll A", "Softfont Coll B" and one whose names are all in
                    Japanese records (language 0x0411)
  sftest_bars.ttf   bars of 1 to 40 pixels at 100 pixels per em (characters 'a' onwards, half-pixel steps)
  sftest_supp.ttf   characters beyond 16 bits (U+20BB7, U+10FFFF) in a format-12 map beside a format-4 one,
                    with glyphs of their own and of U+5BB6 and the private-use U+F8FF and U+F8FE
"""
import array
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection, newTable
from fontTools.ttLib.tables import _l_o_c_a
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4
from fontTools.ttLib.tables._g_l_y_f import GlyphComponent, Glyph

UPEM = 1000


def rect_glyph(x0, y0, x1, y1, notch=0):
    pen = TTGlyphPen(None)
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    if notch:
        pen.lineTo(((x0 + x1) // 2, y1 - notch))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()
    return pen.glyph()


def empty_glyph():
    return TTGlyphPen(None).glyph()


def composite(parts):
    """parts: (glyph name, dx, dy, transform or None)."""
    g = Glyph()
    g.numberOfContours = -1
    g.components = []
    for name, dx, dy, transform in parts:
        c = GlyphComponent()
        c.glyphName = name
        c.x, c.y = dx, dy
        c.flags = 0
        if transform is not None:
            c.transform = transform
        g.components.append(c)
    return g


def base_builder(family, glyphs, metrics, cmap_tables, codepage_bits=1, fixed=False):
    fb = FontBuilder(UPEM, isTTF=True)
    order = list(glyphs.keys())
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({})  # replaced below
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200,
                ulCodePageRange1=codepage_bits, achVendID="TEST")
    fb.setupPost(isFixedPitch=1 if fixed else 0)
    fb.font["cmap"].tables = cmap_tables
    return fb


def subtable(platform, encoding, mapping):
    t = cmap_format_4(4)
    t.platformID = platform
    t.platEncID = encoding
    t.language = 0
    t.cmap = dict(mapping)
    return t


def latin_set(notch):
    glyphs = {".notdef": rect_glyph(50, 0, 450, 700), "space": empty_glyph()}
    for i in range(26):
        glyphs["L%02d" % i] = rect_glyph(40 + 3 * i, 0, 460 + 5 * i, 700, notch + i)
    glyphs["accent"] = rect_glyph(100, 750, 300, 900)
    return glyphs


def make_short(path):
    glyphs = latin_set(10)
    glyphs["compScale"] = composite([("L00", 0, 0, None), ("accent", 300, 0, [[0.5, 0], [0, 0.5]])])
    glyphs["compXY"] = composite([("L01", 0, 0, None), ("accent", 20, 10, [[0.5, 0], [0, 0.75]])])
    glyphs["compTwo"] = composite([("L02", 0, 0, None), ("accent", 400, -300, [[0.5, 0.25], [0.1, 0.5]])])
    names = list(glyphs.keys())
    # The last glyphs share one advance, so hmtx keeps fewer long metrics than glyphs.
    metrics = {}
    for i, n in enumerate(names):
        metrics[n] = (600 if i >= len(names) - 6 else 520 + 4 * i, 40 + i)
    upper = {0x41 + i: "L%02d" % i for i in range(26)}
    swapped = {0x41 + i: "L%02d" % (25 - i) for i in range(26)}
    extra = {0x20: "space", 0xC1: "compScale", 0xC2: "compXY", 0xC3: "compTwo"}
    first = subtable(0, 3, {**upper, **extra})
    second = subtable(3, 1, {**swapped, **extra})
    fb = base_builder("Softfont Short", glyphs, metrics, [first, second])
    font = fb.font
    font["fpgm"] = newTable("fpgm")
    font["fpgm"].program = program(bytes([0xB0, 0x00, 0x21, 0xB0, 0x00, 0x21]))
    font["prep"] = newTable("prep")
    font["prep"].program = program(bytes([0xB0, 0x00, 0x21]))
    font["cvt "] = newTable("cvt ")
    font["cvt "].values = array.array("h", [0] * 36000)
    font["maxp"].maxStackElements = 8
    font["maxp"].maxFunctionDefs = 0
    font.save(path)


def program(code):
    from fontTools.ttLib.tables import ttProgram
    p = ttProgram.Program()
    p.fromBytecode(code)
    return p


def make_long(path):
    glyphs = latin_set(20)
    glyphs["hira_a"] = rect_glyph(100, -50, 900, 750, 120)
    glyphs["kata_a_half"] = rect_glyph(60, 0, 440, 700, 90)
    names = list(glyphs.keys())
    metrics = {n: (1000 if n.startswith(("hira", "kata")) else 500, 30) for n in names}
    # Shift-JIS codes: ASCII letters, U+3042 (0x82A0) and U+FF71 (0xB1).
    mapping = {0x41 + i: "L%02d" % i for i in range(26)}
    mapping.update({0x20: "space", 0x82A0: "hira_a", 0xB1: "kata_a_half"})
    fb = base_builder("Softfont Long", glyphs, metrics, [subtable(3, 2, mapping)],
                      codepage_bits=(1 << 17), fixed=False)
    long_loca = _l_o_c_a.table__l_o_c_a.compile

    def compile_long(self, ttFont):
        locations = array.array("I", self.locations)
        ttFont["head"].indexToLocFormat = 1
        if sys.byteorder != "big":
            locations.byteswap()
        return locations.tobytes()

    _l_o_c_a.table__l_o_c_a.compile = compile_long
    try:
        fb.font.save(path)
    finally:
        _l_o_c_a.table__l_o_c_a.compile = long_loca


def make_member(family, notch, japanese_names_only):
    glyphs = latin_set(notch)
    names = list(glyphs.keys())
    metrics = {n: (500 + notch, 20) for n in names}
    mapping = {0x41 + i: "L%02d" % i for i in range(26)}
    mapping[0x20] = "space"
    fb = base_builder(family, glyphs, metrics, [subtable(3, 1, mapping)])
    if japanese_names_only:
        name = fb.font["name"]
        name.names = [n for n in name.names if n.platformID != 3]
        for nid, text in ((1, family), (2, "Regular"), (4, family), (6, family.replace(" ", ""))):
            name.setName(text, nid, 3, 1, 0x0411)
    return fb.font


def make_collection(path):
    coll = TTCollection()
    coll.fonts = [make_member("Softfont Coll A", 30, False), make_member("Softfont Coll B", 60, False),
                  make_member("Softfont Coll C", 90, True)]
    coll.save(path)


def make_bars(path):
    glyphs = {".notdef": rect_glyph(50, 0, 450, 700), "space": empty_glyph()}
    mapping = {0x20: "space"}
    # Bar k is k / 2 + 1 / 2 pixels wide at 100 pixels per em (10 units a pixel).
    for k in range(1, 80):
        width = 5 * k + 5
        glyphs["bar%02d" % k] = rect_glyph(20, 0, 20 + width, 500 + 3 * k)
        mapping[0x60 + k] = "bar%02d" % k
    metrics = {n: (900, 20) for n in glyphs}
    fb = base_builder("Softfont Bars", glyphs, metrics, [subtable(3, 1, mapping)])
    fb.font.save(path)


def make_supp(path):
    from fontTools.ttLib.tables._c_m_a_p import cmap_format_12
    glyphs = {".notdef": rect_glyph(50, 0, 450, 700), "space": empty_glyph()}
    bmp = {0x20: "space"}
    for i in range(26):
        glyphs["L%02d" % i] = rect_glyph(40 + 3 * i, 0, 460 + 5 * i, 700, 10 + i)
        bmp[0x41 + i] = "L%02d" % i
    for name, code, notch in (("ie", 0x5BB6, 150), ("pua1", 0xF8FF, 200), ("pua2", 0xF8FE, 250)):
        glyphs[name] = rect_glyph(60, -40, 940, 760, notch)
        bmp[code] = name
    glyphs["yoshi"] = rect_glyph(80, -60, 920, 780, 300)
    glyphs["last"] = rect_glyph(120, 0, 880, 600, 350)
    full = dict(bmp)
    full.update({0x20BB7: "yoshi", 0x10FFFF: "last"})
    metrics = {n: (1000, 30) for n in glyphs}
    t12 = cmap_format_12(12)
    t12.platformID, t12.platEncID, t12.language = 3, 10, 0
    t12.cmap = full
    fb = base_builder("Softfont Supp", glyphs, metrics, [subtable(3, 1, bmp), t12])
    fb.font.save(path)


def main():
    out = sys.argv[1]
    make_short(out + "/sftest_short.ttf")
    make_long(out + "/sftest_long.ttf")
    make_collection(out + "/sftest_coll.ttc")
    make_bars(out + "/sftest_bars.ttf")
    make_supp(out + "/sftest_supp.ttf")


if __name__ == "__main__":
    main()
