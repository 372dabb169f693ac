#!/usr/bin/env python3
"""Independent writer and reader of the binary description files, written from the format's description
(standard library only). It lays files out differently from the compiler on purpose: fixed parts of the
sections first, then one shared pool of arrays, records and texts (texts shared where equal), records of a
list in reverse order, the end offset right behind the last section, reserved words zero.

  xpdref.py write OUTDIR          writes the reference files and, for each, NAME.expect (its listing)
  xpdref.py decode FILE [--command]  prints the listing of a file
  xpdref.py editrules FILE KEY...   prints the input rules of the edit fields held in the named sections

The listing names every section of the chain and, for the kinds this script knows by section name, what
the readers take from it.
"""
import struct
import sys
from pathlib import Path

# ---- Kinds by section name (what the readers of each section take) ----------------------------------------
KINDS = {
    "Version": "entries", "MessageStr": "entries", "WM_Font": "entries", "Alpha": "entries",
    "Staple": "option", "OutputTray": "option", "HolePunch": "option", "StapleX": "option",
    "InTray": "tray", "MediaType": "tray", "Collate": "tray",
    "Resolution": "resolution", "OutPaperSize": "outpaper", "PaperSize": "paper",
    "TabPaperPaperSize": "value", "DeviceOption": "value",
    "FeatureSetting": "kv", "DevInfo": "kv", "UI_Encryption": "kv", "PJL_Encryption": "kv",
    "RegistryKeySetting": "kv256", "ConsumSetting": "kv256",
    "Copies": "range", "Zoom": "range", "UserPaper_Width": "range",
    "UserLargePaper_Width": "sizepair", "UserLongLengthPaper_Length": "sizepair",
    "MachineInfo": "machineinfo", "Country": "country",
}
RECORD_SIZE = {"entries": 16, "option": 148, "tray": 156, "resolution": 40, "outpaper": 324, "paper": 1136,
               "value": 28}
CRYPT_SECTIONS = ("ui_encryption", "pjl_encryption")


def kind_of(name):
    for k, v in KINDS.items():
        if k.lower() == name.lower():
            return v
    return None


# ---- Rendering shared by the writer's expectations and the reader's listing ------------------------------
def a(b):
    """An ASCII text as the listing shows it."""
    if b is None:
        return "-"
    out = ""
    for c in b:
        out += chr(c) if 0x20 < c < 0x7F and c not in (0x5C, 0x3D) else "\\x%02X" % c
    return out if out else "''"


def w(units):
    if units is None:
        return "-"
    return "u" + ".".join("%04X" % u for u in units) if units else "u"


def u16(s):
    data = s.encode("utf-16-le")
    return [data[i] | (data[i + 1] << 8) for i in range(0, len(data), 2)]


# ---- Writer --------------------------------------------------------------------------------------------
class Pool:
    def __init__(self):
        self.data = bytearray()
        self.texts = {}
        self.base = 0

    def at(self):
        return self.base + len(self.data)

    def align(self, n):
        while (self.base + len(self.data)) % n:
            self.data.append(0)

    def put(self, b, align=4):
        self.align(align)
        o = self.at()
        self.data += b
        return o

    def ascii(self, s):
        key = ("a", s)
        if key not in self.texts:
            self.texts[key] = self.put(s.encode("ascii") + b"\0", 1)
        return self.texts[key]

    def wide(self, s):
        key = ("w", s)
        if key not in self.texts:
            self.texts[key] = self.put(s.encode("utf-16-le") + b"\0\0", 2)
        return self.texts[key]


def chars(s, n):
    b = s.encode("latin-1") if isinstance(s, str) else s
    assert len(b) < n
    return b + b"\0" * (n - len(b))


def build_record(kind, r, pool, name=""):
    """r: dict of the record's values."""
    key = pool.ascii(r["key"]) if r.get("key") is not None else 0
    text = pool.wide(r["text"]) if r.get("text") is not None else 0
    if kind == "entries":
        return bytearray(struct.pack("<IIII", key, 0, text, 0))
    if kind == "option":
        return bytearray(struct.pack("<IIIi", key, 0, text, r.get("id", 0)) + chars(r.get("command", ""), 128) +
                         b"\0" * 4)
    if kind == "tray":
        return bytearray(struct.pack("<IIIi", key, 0, text, r.get("id", 0)) + b"\0" * 8 +
                         struct.pack("<I", r.get("listed", 0)) + chars(r.get("command", ""), 128))
    if kind == "resolution":
        return bytearray(struct.pack("<III", key, 0, text) + b"\0" * 8 +
                         struct.pack("<IIIII", r["x"], r["y"], r["hv"], r["bpp"], r["scale"]))
    if kind == "outpaper":
        b = bytearray(324)
        struct.pack_into("<IIIIi", b, 0, key, 0, text, 0, r["id"])
        struct.pack_into("<IIII", b, 308, pool.wide(r["text2"]) if "text2" in r else 0, r.get("value1", 0), 0,
                         r.get("value2", 0))
        return b
    if kind == "paper":
        b = bytearray(1136)
        struct.pack_into("<IIIIi", b, 0, key, 0, text, 0, r["id"])
        struct.pack_into("<IIII", b, 24, r["width"], r["length"], r.get("maxwidth", 0), r.get("maxlength", 0))
        if "extents" in r:
            struct.pack_into("<I", b, 40, 1)
            for i, e in enumerate(r["extents"]):
                struct.pack_into("<III", b, 44 + 12 * i, *e)
        if "margin" in r:
            struct.pack_into("<IIII", b, 136, *r["margin"])
            struct.pack_into("<I", b, 288, 1)
        struct.pack_into("<I", b, 308, pool.wide(r["text2"]) if "text2" in r else 0)
        b[312:440] = chars(r.get("command", ""), 128)
        struct.pack_into("<I", b, 440, r.get("feed", 0))
        struct.pack_into("<I", b, 448, r.get("printposition", 0))
        b[452:484] = chars(r.get("double", ""), 32)
        struct.pack_into("<III", b, 484, r.get("doubleid", 0), r.get("doublewidth", 0), r.get("doublelength", 0))
        b[496:624] = chars(r.get("doublecommand", ""), 128)
        for i, c in enumerate(r.get("countries", [])):
            struct.pack_into("<I", b, 700 + 4 * i, c)
        return b
    if kind == "value":
        v = r.get("values", [0, 0, 0, 0])
        return bytearray(struct.pack("<IIIiiii", key, 0, text, *v))
    raise ValueError(kind)


def write_description(sections, end_before=None):
    """sections: list of (name, kind, data). end_before: index of a section placed at or after the end offset."""
    fixed_size = {"range": 64 + 48, "sizepair": 64 + 8}
    offs, at = [], 8
    for name, kind, data in sections:
        at = (at + 3) & ~3
        offs.append(at)
        at += fixed_size.get(kind, 64)
    fixed_end = (at + 3) & ~3
    out = bytearray(fixed_end)
    pool = Pool()
    pool.base = fixed_end
    for i, (name, kind, data) in enumerate(sections):
        S = offs[i]
        out[S:S + 32] = chars(name, 32)
        count = default = array = first = 0
        if kind in RECORD_SIZE:
            recs = data["records"]
            count = len(recs)
            # records in reverse order in the pool, texts after them
            placed = [0] * count
            for j in reversed(range(count)):
                placed[j] = pool.put(build_record(kind, recs[j], pool))
            if kind == "entries":
                for j in range(count - 1):
                    struct.pack_into("<I", pool.data, placed[j] - pool.base + 12, placed[j + 1])
            array = pool.put(b"".join(struct.pack("<I", p) for p in placed)) if count else 0
            default = placed[data.get("default", 0)] if count else 0
            first = placed[0] if count else 0
        elif kind in ("kv", "kv256"):
            vlen = 32 if kind == "kv" else 256
            sets = [data["records"], data.get("crypt_records", data["records"])]
            rec_offs = []
            for recs in sets:
                rec_offs.append(pool.put(b"".join(chars(k, 32) + chars(v, vlen) for k, v in recs)))
            if sets[0] is sets[1]:
                rec_offs[1] = rec_offs[0]
            block = pool.put(struct.pack("<III", len(sets[0]), rec_offs[1], rec_offs[0]))
            array = pool.put(struct.pack("<I", block))
            count, default = 1, 0
        elif kind == "range":
            struct.pack_into("<iii", out, S + 64 + 36, data["min"], data["max"], data["default"])
        elif kind == "sizepair":
            struct.pack_into("<II", out, S + 64, data["min"], data["max"])
        elif kind == "machineinfo":
            groups = []
            for gname, items in data["groups"]:
                items_at = pool.put(b"".join(chars(n, 32) + chars(v, 128) for n, v in items)) if items else 0
                groups.append(pool.put(chars(gname, 32) + struct.pack("<II", len(items), items_at)))
            array = pool.put(b"".join(struct.pack("<I", g) for g in groups))
            count = len(groups)
        elif kind == "country":
            rec = pool.put(struct.pack("<II", data["language"], 0))
            array = pool.put(struct.pack("<I", rec))
            count = 1
        struct.pack_into("<I", out, S + 32, first)
        struct.pack_into("<III", out, S + 52, count, default, array)
    end = fixed_end if end_before is None else offs[end_before]
    for i, S in enumerate(offs):
        nxt = offs[i + 1] if i + 1 < len(offs) else max(end, fixed_end)
        struct.pack_into("<I", out, S + 48, nxt)
    struct.pack_into("<II", out, 0, 0, end)
    return bytes(out + pool.data)


def write_command(sections):
    """Command-template file: 40-byte headers; "Version" entries, command groups, "PJL_Encryption"."""
    out = bytearray(8)
    offs = []
    for name, kind, data in sections:
        offs.append(len(out))
        out += chars(name, 32) + b"\0" * 8 + b"\0" * 8
    fixed_end = len(out)
    pool = Pool()
    pool.base = fixed_end
    for i, (name, kind, data) in enumerate(sections):
        S = offs[i]
        if kind == "entries":
            recs = data["records"]
            placed = [0] * len(recs)
            for j in reversed(range(len(recs))):
                placed[j] = pool.put(build_record("entries", recs[j], pool))
            for j in range(len(recs) - 1):
                struct.pack_into("<I", pool.data, placed[j] - pool.base + 12, placed[j + 1])
            struct.pack_into("<I", out, S + 32, placed[0] if placed else 0)
            struct.pack_into("<II", out, S + 40, len(recs), 0)
        elif kind == "commands":
            groups = []
            for gname, items in data["groups"]:
                item_offs = []
                for iname, text in items:
                    t = pool.put(text.encode("latin-1") + b"\0", 1)
                    item_offs.append((iname, t, len(text) + 1))
                hdrs = [0] * len(item_offs)
                for j in reversed(range(len(item_offs))):
                    iname, t, n = item_offs[j]
                    hdrs[j] = pool.put(chars(iname, 32) + struct.pack("<III", n, t, 0))
                for j in range(len(hdrs) - 1):
                    struct.pack_into("<I", pool.data, hdrs[j] - pool.base + 40, hdrs[j + 1])
                groups.append(pool.put(chars(gname, 32) + struct.pack("<II", len(items), hdrs[0] if hdrs else 0)))
            table = pool.put(b"".join(struct.pack("<I", g) for g in groups))
            struct.pack_into("<II", out, S + 40, len(groups), table)
        elif kind == "pjlkv":
            recs = pool.put(b"".join(chars(k, 32) + chars(v, 32) for k, v in data["records"]))
            block = pool.put(struct.pack("<II", len(data["records"]), recs))
            table = pool.put(struct.pack("<I", block))
            struct.pack_into("<II", out, S + 40, 1, table)
    for i, S in enumerate(offs):
        struct.pack_into("<I", out, S + 36, offs[i + 1] if i + 1 < len(offs) else fixed_end)
    struct.pack_into("<II", out, 0, 0, fixed_end)
    return bytes(out + pool.data)


# ---- Reader --------------------------------------------------------------------------------------------
class File:
    def __init__(self, data):
        self.d = data

    def u32(self, o):
        return struct.unpack_from("<I", self.d, o)[0] if o + 4 <= len(self.d) else None

    def i32(self, o):
        return struct.unpack_from("<i", self.d, o)[0] if o + 4 <= len(self.d) else None

    def ascii(self, o, limit=350):
        """A NUL-terminated text of at most limit characters, or None."""
        if o == 0:
            return None
        end = self.d.find(b"\0", o, o + limit + 1)
        return None if end < 0 else self.d[o:end]

    def wide(self, o, limit=350):
        if o == 0:
            return None
        units = []
        for i in range(limit + 1):
            p = o + 2 * i
            if p + 2 > len(self.d):
                return None
            u = self.d[p] | (self.d[p + 1] << 8)
            if u == 0:
                return units if units else None
            units.append(u)
        return None

    def chars(self, o, n):
        b = self.d[o:o + n]
        z = b.find(b"\0")
        return b if z < 0 else b[:z]


def sections_of(f, header, next_at):
    end = f.u32(4) or 0
    at, seen = 8, set()
    while at + header <= len(f.d) and at not in seen:
        seen.add(at)
        name = f.chars(at, 32)
        yield at, name.decode("latin-1"), at < end
        nxt = f.u32(at + next_at)
        if nxt is None or nxt >= end:
            return
        at = nxt


def list_record(f, kind, o, section):
    key = a(f.ascii(f.u32(o))) if f.u32(o) else "-"
    text = w(f.wide(f.u32(o + 8))) if f.u32(o + 8) else "-"
    if kind == "entries":
        return "key=%s text=%s" % (key, text)
    if kind == "option":
        return "key=%s text=%s id=%d command=%s" % (key, text, f.i32(o + 12), a(f.chars(o + 16, 128)))
    if kind == "tray":
        return "key=%s text=%s id=%d listed=%d command=%s" % (key, text, f.i32(o + 12), f.u32(o + 24),
                                                               a(f.chars(o + 28, 128)))
    if kind == "resolution":
        return "key=%s text=%s x=%d y=%d hv=%d bpp=%d scale=%d" % ((key, text) + struct.unpack_from("<5I", f.d, o + 20))
    if kind == "outpaper":
        t2 = w(f.wide(f.u32(o + 308))) if f.u32(o + 308) else "-"
        return "key=%s text=%s id=%d text2=%s value1=%d value2=%d" % (key, text, f.i32(o + 16), t2, f.u32(o + 312),
                                                                       f.u32(o + 320))
    if kind == "paper":
        s = "key=%s text=%s id=%d size=%dx%d max=%dx%d" % ((key, text, f.i32(o + 16)) +
                                                           struct.unpack_from("<4I", f.d, o + 24))
        if f.u32(o + 40):
            ext = []
            for i in range(6):
                r, x, y = struct.unpack_from("<3I", f.d, o + 44 + 12 * i)
                if r == 0:
                    break
                ext.append("%d:%d:%d" % (r, x, y))
            s += " extents=" + ",".join(ext)
        if f.u32(o + 288):
            s += " margin=%d,%d,%d,%d" % struct.unpack_from("<4I", f.d, o + 136)
        t2 = w(f.wide(f.u32(o + 308))) if f.u32(o + 308) else "-"
        countries = []
        for i in range(47):
            c = f.u32(o + 700 + 4 * i)
            if c == 0:
                break
            countries.append(str(c))
        s += " text2=%s command=%s feed=%d printposition=%d double=%s:%d:%d:%d:%s countries=%s" % (
            t2, a(f.chars(o + 312, 128)), f.u32(o + 440), f.u32(o + 448), a(f.chars(o + 452, 31)), f.u32(o + 484),
            f.u32(o + 488), f.u32(o + 492), a(f.chars(o + 496, 127)), ",".join(countries) or "-")
        return s
    if kind == "value":
        return "key=%s text=%s values=%d,%d,%d,%d" % ((key, text) + struct.unpack_from("<4i", f.d, o + 12))
    raise ValueError(kind)


def listing(data, command=False):
    f = File(data)
    lines = []
    header, next_at, list_at = (40, 36, 40) if command else (52, 48, 52)
    for S, name, below in sections_of(f, header, next_at):
        kind = kind_of(name)
        if command:
            kind = {"version": "entries", "pjl_encryption": "pjlkv"}.get(name.lower(), "commands")
        lines.append("section %s%s %s" % (a(name.encode("latin-1")), "" if below else " (past end)", kind or "?"))
        if not below or kind is None:
            continue
        count = f.u32(S + list_at) or 0
        if command:
            table = f.u32(S + list_at + 4) or 0
        else:
            default, table = f.u32(S + 56), f.u32(S + 60)
        if kind in RECORD_SIZE:
            if command:
                # only the entry chain is read in the command file
                o = f.u32(S + 32)
                for i in range(count):
                    lines.append("  chain %d %s" % (i, list_record(f, "entries", o, name)))
                    o = f.u32(o + 12)
                continue
            offs = [f.u32(table + 4 * i) for i in range(count)]
            for i, o in enumerate(offs):
                lines.append("  entry %d %s" % (i, list_record(f, kind, o, name)))
            if kind == "entries":
                o = f.u32(S + 32)
                keys = []
                for i in range(count):
                    keys.append(a(f.ascii(f.u32(o))))
                    o = f.u32(o + 12)
                lines.append("  chain " + " ".join(keys))
            if count:
                lines.append("  default %s" % (a(f.ascii(f.u32(default))) if default else "-"))
        elif kind in ("kv", "kv256"):
            block = f.u32(table)
            n = f.u32(block)
            recs = f.u32(block + 4) if name.lower() in CRYPT_SECTIONS else f.u32(block + 8)
            size, vlen = (64, 32) if kind == "kv" else (288, 256)
            for i in range(n):
                o = recs + size * i
                lines.append("  pair %s %s" % (a(f.chars(o, 32)), a(f.chars(o + 32, vlen))))
        elif kind == "range":
            lines.append("  range min=%d max=%d default=%d" % struct.unpack_from("<iii", f.d, S + 64 + 36))
        elif kind == "sizepair":
            lines.append("  size min=%d max=%d" % struct.unpack_from("<II", f.d, S + 64))
        elif kind == "machineinfo":
            for i in range(count):
                g = f.u32(table + 4 * i)
                n, items = f.u32(g + 32), f.u32(g + 36)
                lines.append("  group %s %d" % (a(f.chars(g, 31)), n))
                for k in range(n):
                    o = items + 160 * k
                    lines.append("    item %s %s" % (a(f.chars(o, 31)), a(f.chars(o + 32, 127))))
        elif kind == "country":
            lines.append("  language %d" % f.u32(f.u32(table)))
        elif kind == "commands":
            for i in range(count):
                g = f.u32(table + 4 * i)
                n, item = f.u32(g + 32), f.u32(g + 36)
                lines.append("  group %s %d" % (a(f.chars(g, 31)), n))
                for k in range(n):
                    ln, t = f.u32(item + 32), f.u32(item + 36)
                    lines.append("    item %s %s" % (a(f.chars(item, 31)), a(f.d[t:t + ln - 1] if ln else b"")))
                    item = f.u32(item + 40)
        elif kind == "pjlkv":
            block = f.u32(table)
            n, recs = f.u32(block), f.u32(block + 4)
            for i in range(n):
                o = recs + 64 * i
                lines.append("  pair %s %s" % (a(f.chars(o, 32)), a(f.chars(o + 32, 32))))
    return "\n".join(lines) + "\n"


# ---- Input rules of edit fields ------------------------------------------------------------------------
def edit_rule(f, S):
    """The rule record 64 bytes behind the section start, read field by field, as one line (None: cut off)."""
    o = S + 64
    if o + 48 > len(f.d):
        return None
    head = struct.unpack_from("<6I", f.d, o)
    length_kind, min_len, max_len = struct.unpack_from("<3I", f.d, o + 24)
    min_value, max_value = struct.unpack_from("<2i", f.d, o + 36)
    o += 48
    lists = []
    for name, size in (("letters", 1), ("digits", 1), ("symbols", 2), ("double", 1)):
        if o + 8 > len(f.d):
            return None
        kind, count = struct.unpack_from("<2I", f.d, o)
        o += 8
        data = f.d[o:o + count * size]
        if len(data) < count * size:
            return None
        o += count * size
        if size == 2:
            text = ".".join("%04X" % u for u in struct.unpack_from("<%dH" % count, data))
        else:
            text = data.hex().upper()
        lists.append("%s=%d:%s" % (name, kind, text if count else "-"))
    if o + 40 > len(f.d):
        return None
    checks = struct.unpack_from("<10I", f.d, o)
    return "length=%d,%d,%d value=%d,%d head=%s %s check=%s lengthcheck=%s" % (
        length_kind, min_len, max_len, min_value, max_value, ",".join(map(str, head)), " ".join(lists),
        ",".join(map(str, checks[:5])), ",".join(map(str, checks[5:])))


def edit_rules(data, keys):
    f = File(data)
    found = {}
    for S, name, below in sections_of(f, 52, 48):
        if below and name.lower() not in found:
            found[name.lower()] = S
    lines = []
    for key in keys:
        S = found.get(key.lower())
        line = edit_rule(f, S) if S is not None else None
        lines.append("rule %s %s" % (key, line if line is not None else "none"))
    return "\n".join(lines) + "\n"


# ---- The reference files -------------------------------------------------------------------------------
def reference_files():
    ja = "\u30b9\u30c6\u30fc\u30d7\u30eb"  # a Japanese word in katakana
    desc = [
        ("Version", "entries", {"records": [{"key": "Ver_Basic", "text": "6.2"}, {"key": "VER_UISETUP", "text": "6.3"},
                                            {"key": "Ver_Localize", "text": "6.4"}], "default": 1}),
        ("Staple", "option", {"records": [{"key": "None", "text": "\u306a\u3057", "id": 0, "command": "OFF"},
                                          {"key": "TopLeft", "text": ja, "id": 1, "command": "@PJL SET STAPLE=LT"},
                                          {"key": "Dual", "text": "2 \U0001F4CE", "id": -7, "command": ""}],
                              "default": 2}),
        ("InTray", "tray", {"records": [{"key": "InTray1", "text": "Tray 1", "id": 257, "listed": 1,
                                         "command": "TRAY1"},
                                        {"key": "InTrayManual", "text": "Bypass", "id": 4, "listed": 0}]}),
        ("Resolution", "resolution", {"records": [{"key": "600dpi", "text": "600", "x": 600, "y": 600, "hv": 600,
                                                   "bpp": 24, "scale": 8},
                                                  {"key": "1200dpi", "text": "1200", "x": 1200, "y": 1200,
                                                   "hv": 1200, "bpp": 1, "scale": 4}]}),
        ("OutPaperSize", "outpaper", {"records": [{"key": "SameAsPaper", "text": "Same", "id": 356,
                                                   "text2": "Same as paper", "value1": 3, "value2": 9}]}),
        ("PaperSize", "paper", {"records": [
            {"key": "A4", "text": "A4", "id": 9, "width": 2100, "length": 2970,
             "extents": [(600, 4961, 7016), (1200, 9921, 14031)], "margin": (42, 42, 42, 42), "text2": "A4 (210x297)",
             "command": "A4", "feed": 15, "printposition": 1, "double": "A5", "doubleid": 11, "doublewidth": 1480,
             "doublelength": 2100, "doublecommand": "A5", "countries": [81, 1]},
            {"key": "UserPaper", "text": "User", "id": 256, "width": 900, "length": 1480, "maxwidth": 3048,
             "maxlength": 12000}]}),
        ("TabPaperPaperSize", "value", {"records": [{"key": "TabA4", "text": "Tab A4", "values": [5, 2230, 2970, -1]}]}),
        ("FeatureSetting", "kv", {"records": [("Staple", "Enable"), ("BindingEdge", "4Bind"),
                                              ("CopyProtect", "TYPE3")]}),
        ("DevInfo", "kv", {"records": [("PrintRatePPM", "45"), ("PDLType", "PCL6")],
                           "crypt_records": [("Ignored", "1")]}),
        ("UI_Encryption", "kv", {"records": [("CipherMode", "9")],
                                 "crypt_records": [("CipherMode", "2"), ("KeyID", "3")]}),
        ("RegistryKeySetting", "kv256", {"records": [("RegistryKeyVendorName", "V" * 200)]}),
        ("Copies", "range", {"min": 1, "max": 9999, "default": 1}),
        ("Zoom", "range", {"min": -25, "max": 400, "default": 100}),
        ("UserLargePaper_Width", "sizepair", {"min": 1000, "max": 3300}),
        ("MachineInfo", "machineinfo", {"groups": [("Engine", [("Model", "Q8450N"), ("Speed", "45")]),
                                                   ("Empty", [])]}),
        ("Country", "country", {"language": 0x11}),
    ]
    staple = [
        ("Alpha", "entries", {"records": [{"key": "A", "text": "a"}]}),
        ("staple", "option", {"records": [{"key": "Left", "text": "L", "id": 3, "command": "LEFT"}]}),
        ("StapleX", "option", {"records": [{"key": "Right", "text": "R", "id": 4, "command": "RIGHT"}]}),
        ("MessageStr", "entries", {"records": [{"key": "Msg001", "text": "beyond"}]}),
    ]
    command = [
        ("BeginPage", "commands", {"groups": [("BP_MediaType", [("Plain", "eSTDPlain")])]}),
        ("PJL_StartCommand", "commands", {"groups": [("JobStart", [("Start", "@PJL JOB NAME=\"%JobName%\""),
                                                                  ("Hold", "@PJL SET HOLD=ON")]),
                                                     ("Empty", [])]}),
        ("Version", "entries", {"records": [{"key": "VER_COMMAND", "text": "6.9"}]}),
        ("PJL_Encryption", "pjlkv", {"records": [("EncKeyID", "4"), ("ModelID", "12")]}),
    ]
    return {
        "REF_D.XPD": write_description(desc),
        # the last section starts at the end offset: it is not found
        "REF_STAPLE.XPD": write_description(staple, end_before=3),
        "REF_M.XPD": write_command(command),
    }


def main(argv):
    if len(argv) >= 2 and argv[0] == "write":
        outdir = Path(argv[1])
        outdir.mkdir(parents=True, exist_ok=True)
        for name, data in reference_files().items():
            (outdir / name).write_bytes(data)
            (outdir / (name + ".expect")).write_text(listing(data, name.endswith("_M.XPD")))
        return 0
    if len(argv) >= 2 and argv[0] == "decode":
        sys.stdout.write(listing(Path(argv[1]).read_bytes(), "--command" in argv[2:]))
        return 0
    if len(argv) >= 2 and argv[0] == "editrules":
        sys.stdout.write(edit_rules(Path(argv[1]).read_bytes(), argv[2:]))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
