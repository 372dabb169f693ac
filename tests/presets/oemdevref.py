#!/usr/bin/env python3
"""The OEMDEV section that a record's bytes give, written from the section's key table (oemdevkeys.txt).

Usage: oemdevref.py KEYS RECORD FULLFILE TYPE2
  KEYS      the key table: key count type width offset stride condition, one row a line
  RECORD    the 7,664 bytes of the record
  FULLFILE  1 for the full settings file, 0 for presets
  TYPE2     1 when the description's colour adjustment is of type 2
Prints the section as the settings text (UTF-8): "[OEMDEV]" and one "key=value" line per key.
"""
import struct
import sys


def esc(s):
    out = []
    for c in s:
        out.append({"\n": "\\n", "\r": "\\r", '"': '\\"', "'": "\\'", "\\": "\\\\"}.get(c, c))
    return '"' + "".join(out) + '"'


def value(rec, typ, width, off):
    if typ in ("u8", "i8", "u16", "i16", "i32"):
        fmt = {"u8": "<B", "i8": "<b", "u16": "<H", "i16": "<h", "i32": "<i"}[typ]
        return str(struct.unpack_from(fmt, rec, off)[0])
    raw = rec[off:off + width]
    if typ == "ansi":
        return esc(raw.split(b"\0", 1)[0].decode("cp932"))
    text = raw.decode("utf-16-le", "surrogatepass")
    return esc(text.split("\0", 1)[0])


def main():
    rows = [l.split() for l in open(sys.argv[1]) if l.strip() and not l.startswith("#")]
    rec = open(sys.argv[2], "rb").read()
    full = sys.argv[3] == "1"
    type2 = sys.argv[4] == "1"
    lines = ["[OEMDEV]"]
    i = 0
    while i < len(rows):
        key, count, typ, width, off, stride, cond = rows[i]
        group = [rows[i]]
        if int(count) == 10 and int(stride) == 45:
            while i + len(group) < len(rows) and rows[i + len(group)][1] == "10" and rows[i + len(group)][5] == "45":
                group.append(rows[i + len(group)])
        i += len(group)
        if (cond == "preset" and full) or (cond == "fullfile" and not full) or (cond == "type2" and not type2):
            continue
        for n in range(int(count)):
            for g in group:
                k = g[0].replace("%d", str(n)) if int(g[1]) > 1 else g[0]
                lines.append(k + "=" + value(rec, g[2], int(g[3]), int(g[4]) + int(g[5]) * n))
    sys.stdout.buffer.write(("\r\n".join(lines) + "\r\n").encode("utf-8"))


main()
