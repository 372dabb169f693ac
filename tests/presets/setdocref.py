#!/usr/bin/env python3
"""Independent reader and writer of the settings document text, written from its grammar.

Usage:
  setdocref.py dump DIR        every DIR/*.in (UTF-16LE text) -> DIR/*.dump
  setdocref.py load FILE       FILE read as a settings file (UTF-8, byte-order mark optional) -> dump on stdout
  setdocref.py get FILE SECTION KEY   the raw value of a key of a settings file (empty when missing)
  setdocref.py records FILE SECTION COUNTKEY RECORD FIELD...
                               the records of a list section: the count, then one line per record with its
                               fields' values joined by "|" (texts unquoted and unescaped)
  setdocref.py custompaper FILE  the custom paper record of section CustomPaper as the printer stores it
                               (1,002 bytes, hexadecimal): i16 count, then ten 100-byte entries of a
                               UTF-16 name[36], six i32 (width, length, four margins), i16 id, u16 unit

A dump has one line per node, every string as hexadecimal UTF-16 code units (4 digits each):
  S <name>                       a section (the unnamed leading section has an empty name)
  L <kind> <key> <value> <text>  a line of the section above
  T <serialised text>            the text the document serialises to
"""
import os
import struct
import sys

CRLF = "\r\n"


def trim(s):
    return s.strip(" \t")


def header(line):
    t = trim(line)
    if not t.startswith("["):
        return None
    i = t.find("]", 1)
    if i < 2:
        return None
    return t[1:i][:255]


def new_line(text):
    t = trim(text)
    if t.startswith(";"):
        return (0, "", "", text)
    i = text.find("=")
    if i >= 0:
        key = trim(text[:i])[:1023]
        value = trim(text[i + 1:])[:1023]
    else:
        key = text[:1023]
        value = ""
    return (1 if key else 2, key, value, text)


def parse(text):
    lines = text.split(CRLF)
    if lines and lines[-1] == "":
        lines.pop()
    doc = []
    cur = None
    for line in lines:
        name = header(line)
        if name is not None:
            cur = [name, []]
            doc.append(cur)
            continue
        if cur is None:
            cur = ["", []]
            doc.append(cur)
        cur[1].append(new_line(line))
    return doc


def serialise(doc):
    out = []
    last = 2
    for n, (name, lines) in enumerate(doc):
        if name:
            out.append("[" + name + "]" + CRLF)
        for kind, key, value, text in lines:
            out.append(text + CRLF)
            last = kind
        if n + 1 < len(doc) and last == 1:
            out.append(CRLF)
    return "".join(out)


def hexs(s):
    b = s.encode("utf-16-le", "surrogatepass")
    return "".join("%02X%02X" % (b[i + 1], b[i]) for i in range(0, len(b), 2)) or "-"


def dump(doc):
    rows = []
    for name, lines in doc:
        rows.append("S " + hexs(name))
        for kind, key, value, text in lines:
            rows.append("L %d %s %s %s" % (kind, hexs(key), hexs(value), hexs(text)))
    rows.append("T " + hexs(serialise(doc)))
    return "\n".join(rows) + "\n"


def load(path):
    data = open(path, "rb").read()
    if data[:3] == b"\xef\xbb\xbf":
        data = data[3:]
    if not data:
        raise SystemExit("empty settings file")
    text = data.decode("utf-8")
    text = text.split("\0", 1)[0]
    return parse(text)


def get_raw(doc, section, key):
    for name, lines in doc:
        if name and name == section:
            for kind, k, v, _ in lines:
                if kind == 1 and k == key:
                    return v
            return ""
    return ""


ESCAPES = {"n": "\n", "r": "\r", '"': '"', "'": "'", "\\": "\\"}


def unquote(raw):
    s = raw
    if s.startswith('"'):
        s = s[1:]
        if len(raw) >= 2 and s.endswith('"'):
            s = s[:-1]
    out = []
    i = 0
    while i < len(s):
        c = s[i]
        if c == "\\":
            if i + 1 < len(s) and s[i + 1] in ESCAPES:
                out.append(ESCAPES[s[i + 1]])
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def records(doc, section, count_key, record, fields):
    raw = get_raw(doc, section, count_key)
    digits = ""
    t = raw.lstrip(" \t")
    if t and t[0] in "+-":
        digits, t = t[:1], t[1:]
    while t and t[0] in "0123456789":
        digits, t = digits + t[:1], t[1:]
    n = int(digits) if digits.strip("+-") else 0
    rows = [str(n)]
    for i in range(n):
        vals = []
        for f in fields:
            v = get_raw(doc, section, "%s[%d].%s" % (record, i, f))
            vals.append(unquote(v) if v.startswith('"') else v)
        rows.append("|".join(vals))
    return "\n".join(rows) + "\n"


def leading_int(raw):
    t = raw.lstrip(" \t")
    digits = ""
    if t and t[0] in "+-":
        digits, t = t[:1], t[1:]
    while t and t[0] in "0123456789":
        digits, t = digits + t[:1], t[1:]
    return int(digits) if digits.strip("+-") else 0


def custompaper(doc):
    sec = "CustomPaper"
    n = leading_int(get_raw(doc, sec, "nCount"))
    out = struct.pack("<h", n)
    for i in range(10):
        if i >= n:
            out += bytes(100)
            continue
        key = "Papers[%d].%%s" % i
        raw = get_raw(doc, sec, key % "szName")
        name = (unquote(raw) if raw.startswith('"') else raw).encode("utf-16-le")[:70]
        out += name + bytes(72 - len(name))
        for f in ("nWidth", "nLength", "nImageLeft", "nImageTop", "nImageRight", "nImageBottom"):
            out += struct.pack("<i", leading_int(get_raw(doc, sec, key % f)))
        out += struct.pack("<hH", leading_int(get_raw(doc, sec, key % "nPaperId")),
                           leading_int(get_raw(doc, sec, key % "wUnit")))
    return out.hex()


def main():
    if sys.argv[1] == "dump":
        d = sys.argv[2]
        for f in sorted(os.listdir(d)):
            if f.endswith(".in"):
                raw = open(os.path.join(d, f), "rb").read()
                text = raw.decode("utf-16-le", "surrogatepass")
                with open(os.path.join(d, f[:-3] + ".dump"), "w") as o:
                    o.write(dump(parse(text)))
    elif sys.argv[1] == "load":
        sys.stdout.write(dump(load(sys.argv[2])))
    elif sys.argv[1] == "get":
        sys.stdout.buffer.write(get_raw(load(sys.argv[2]), sys.argv[3], sys.argv[4]).encode("utf-8"))
    elif sys.argv[1] == "records":
        doc = load(sys.argv[2])
        out = records(doc, sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6:])
        sys.stdout.buffer.write(out.encode("utf-8"))
    elif sys.argv[1] == "custompaper":
        sys.stdout.write(custompaper(load(sys.argv[2])))
    else:
        raise SystemExit("unknown command")


if __name__ == "__main__":
    main()
