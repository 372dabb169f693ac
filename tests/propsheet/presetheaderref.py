#!/usr/bin/env python3
"""Independent reader of a stored preset value: the 792-byte header in front of the UTF-16 settings text.

Usage: presetheaderref.py FILE   -> one "field=value" line per header field, in header order

Layout (little-endian): 0 magic (4 bytes), 4 u32 versionnum, 8 name (32 UTF-16 units), 72 comment (256),
584 model (37), 658 version (16), 690 system (32), 754 language (8), 770 restore flags (8 bytes),
778 u16 fixed, 780 u16 icon on, 782 u16 icon number, 784 u32 reserved, 788 u32 text bytes; the text follows.
Texts end at their first NUL; "text" is the stored text's first line.
"""
import struct
import sys

HEADER = struct.Struct("<4sI64s512s74s32s64s16s8sHHHII")
assert HEADER.size == 792


def wide(raw):
    text = raw.decode("utf-16-le", errors="replace")
    end = text.find("\0")
    return text if end < 0 else text[:end]


def main(path):
    with open(path, "rb") as f:
        value = f.read()
    if len(value) < HEADER.size:
        print("short=%d" % len(value))
        return 1
    (magic, versionnum, name, comment, model, version, system, language, restore, fixed, icon_on, icon_no,
     reserved, text_bytes) = HEADER.unpack_from(value)
    text = value[HEADER.size:]
    lines = [
        ("magic", magic.decode("latin-1")),
        ("versionnum", versionnum),
        ("name", wide(name)),
        ("comment", wide(comment)),
        ("model", wide(model)),
        ("version", wide(version)),
        ("system", wide(system)),
        ("language", wide(language)),
        ("restore", restore.hex()),
        ("fixed", fixed),
        ("iconon", icon_on),
        ("iconno", icon_no),
        ("reserved", reserved),
        ("textbytes", text_bytes),
        ("textfollows", len(text)),
        ("text", text.decode("utf-16-le", errors="replace").lstrip("\ufeff").split("\r\n", 1)[0]),
    ]
    for key, val in lines:
        print("%s=%s" % (key, val))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
