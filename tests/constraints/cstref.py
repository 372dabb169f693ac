#!/usr/bin/env python3
"""Independent writer and reader of the constraint tables (WDRX7T_C.XPD), written from the format's
description with the standard library only. The writer lays files out unlike the compiler on purpose
(actions first, then tokens, conditions and rules; reserved words and slots filled with junk) and also
writes the malformed files the compiler refuses to make.

  cstref.py write OUTDIR     writes the fixtures and, for each sound one, NAME.expect (its listing)
  cstref.py decode FILE      prints the listing of a file

Listing: one line "version KEY|VALUE", then per rule "rule KIND item=KW/OPT target=KW/OPT", its conditions
" cond KW/OPT CMP", " tokens ..." and " action CODE ARG".
"""
import struct
import sys
from pathlib import Path

HEADER = 240
RULE = 292
COND = 132
ACTION = 8


def wide32(s):
    b = s.encode("utf-16-le")
    assert len(b) <= 64
    return b + b"\0" * (64 - len(b))


def cond_bytes(keyword, option, compare):
    return wide32(keyword) + wide32(option) + struct.pack("<I", compare)


def unwide(b):
    units = struct.unpack("<32H", b)
    out = []
    for u in units:
        if u == 0:
            break
        out.append(chr(u))
    return "".join(out)


class Rule:
    def __init__(self, kind, item=("", ""), target=("", ""), conds=(), tokens=(), actions=()):
        self.kind, self.item, self.target = kind, item, target
        self.conds, self.tokens, self.actions = list(conds), list(tokens), list(actions)


def write(rules, version=("Ver_Cst", "1.00"), junk=True, override=None, cond_counts=None):
    """A file with the arrays in the order actions, tokens, conditions, rules. override changes header
    fields by name after the layout is made; cond_counts replaces the per-rule condition counts."""
    acts = b"".join(struct.pack("<Ii", c, a) for r in rules for c, a in r.actions)
    toks = b"".join(struct.pack("<I", t) for r in rules for t in r.tokens)
    conds = b"".join(cond_bytes(*c) for r in rules for c in r.conds)
    recs = b""
    for i, r in enumerate(rules):
        count = len(r.conds) if cond_counts is None else cond_counts[i]
        slot = 0xDEADBEEF if junk else 0
        recs += struct.pack("<IB3xIiI", r.kind, count, slot, len(r.tokens), slot)
        recs += cond_bytes(r.item[0], r.item[1], 0x77 if junk else 0)
        recs += cond_bytes(r.target[0], r.target[1], 0x99 if junk else 0)
        recs += struct.pack("<B3xI", len(r.actions), slot)
    acts_at = HEADER
    toks_at = acts_at + len(acts)
    conds_at = toks_at + len(toks)
    rules_at = conds_at + len(conds)
    fields = {
        "nRules": len(rules), "dwRulesOffset": rules_at,
        "nConds": len(conds) // COND, "dwCondsOffset": conds_at,
        "nTokens": len(toks) // 4, "dwTokensOffset": toks_at,
        "nActions": len(acts) // ACTION, "dwActionsOffset": acts_at,
    }
    fields.update(override or {})
    r8 = 0x11111111 if junk else 0
    head = struct.pack("<iIIiIIiIIiII", fields["nRules"], fields["dwRulesOffset"], r8, fields["nConds"],
                       fields["dwCondsOffset"], r8, fields["nTokens"], fields["dwTokensOffset"], r8,
                       fields["nActions"], fields["dwActionsOffset"], r8)
    key = version[0].encode("ascii")
    value = version[1].encode("ascii")
    head += key + b"\0" * (64 - len(key)) + value + b"\0" * (128 - len(value))
    assert len(head) == HEADER
    return head + acts + toks + conds + recs


def listing(data):
    """The listing of a sound file, read from its bytes."""
    (n_rules, rules_at, _, n_conds, conds_at, _, n_toks, toks_at, _, n_acts, acts_at, _) = struct.unpack_from(
        "<iIIiIIiIIiII", data, 0)
    key = data[48:112].split(b"\0")[0].decode("ascii")
    value = data[112:240].split(b"\0")[0].decode("ascii")
    lines = ["version %s|%s" % (key, value)]
    c = t = a = 0
    for i in range(n_rules):
        at = rules_at + i * RULE
        kind, count = struct.unpack_from("<IB", data, at)
        (n_tok,) = struct.unpack_from("<i", data, at + 12)
        (n_act,) = struct.unpack_from("<B", data, at + 284)
        item = (unwide(data[at + 20:at + 84]), unwide(data[at + 84:at + 148]))
        target = (unwide(data[at + 152:at + 216]), unwide(data[at + 216:at + 280]))
        lines.append("rule %d item=%s/%s target=%s/%s" % (kind, item[0], item[1], target[0], target[1]))
        for j in range(count):
            p = conds_at + (c + j) * COND
            (cmp_,) = struct.unpack_from("<I", data, p + 128)
            lines.append(" cond %s/%s %d" % (unwide(data[p:p + 64]), unwide(data[p + 64:p + 128]), cmp_))
        toks = struct.unpack_from("<%dI" % n_tok, data, toks_at + t * 4) if n_tok else ()
        lines.append(" tokens" + "".join(" %d" % x for x in toks))
        for j in range(n_act):
            code, arg = struct.unpack_from("<Ii", data, acts_at + (a + j) * ACTION)
            lines.append(" action %d %d" % (code, arg))
        c, t, a = c + count, t + n_tok, a + n_act
    return "\n".join(lines) + "\n"


def fixtures():
    """name -> (bytes, sound)"""
    out = {}
    three = [
        Rule(1022, ("DoubleSides", ""), ("DoubleSides", "OFF"),
             [("MediaType", "Envelope", 1005), ("MediaType", "Postcard", 1005)], [0, 1, 1004, 1017],
             [(1029, 3), (1028, 0)]),
        Rule(1023, ("Staple_op", ""), ("Staple_op", "OneStapleLeftTop"), [], [], [(1030, 4)]),
        Rule(1024, ("", ""), ("", ""),
             [("Copies", "10", 1013), ("Collate", "ON", 1006), ("Orientation", "Landscape", 1005)],
             [0, 1, 1003, 2, 1004, 1017], [(1032, 0), (1031, 7), (1031, 8)]),
    ]
    out["REF_THREE_C.XPD"] = (write(three, version=("VER_cst", "2.10")), True)
    out["REF_EMPTY_C.XPD"] = (write([]), True)
    # Counts that lie: each gives the empty rule set.
    out["BAD_NEGATIVE_C.XPD"] = (write(three, override={"nConds": -1}), False)
    out["BAD_RUNPAST_C.XPD"] = (write(three, cond_counts=[2, 0, 4]), False)
    base = write(three)
    out["BAD_OFFSET_C.XPD"] = (write(three, override={"dwActionsOffset": len(base) - 8}), False)
    out["BAD_HUGE_C.XPD"] = (write(three, override={"nTokens": 0x7FFFFFFF}), False)
    # Token lists that break the postfix form: the rules load but are never evaluable.
    bad_tokens = [
        Rule(1022, ("A", ""), ("A", "x"), [("K", "1", 1005)], [1003, 1017]),                      # underflow
        Rule(1022, ("B", ""), ("B", "x"), [("K", "1", 1005)], [0] * 21 + [1003] * 20 + [1017]),   # 21 deep
        Rule(1022, ("C", ""), ("C", "x"), [("K", "1", 1005)], [0, 1, 1004, 1017]),                # cond 1 of 1
        Rule(1022, ("D", ""), ("D", "x"), [("K", "1", 1005)], [0, 1017]),                          # sound
        Rule(1022, ("E", ""), ("E", "x"), [("K", "1", 1005)], [0] * 20 + [1003] * 19 + [1017]),   # 20 deep
    ]
    out["BAD_TOKENS_C.XPD"] = (write(bad_tokens), True)
    return out


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "write":
        outdir = Path(sys.argv[2])
        outdir.mkdir(parents=True, exist_ok=True)
        for name, (data, sound) in fixtures().items():
            (outdir / name).write_bytes(data)
            if sound:
                (outdir / (name + ".expect")).write_text(listing(data))
        return 0
    if len(sys.argv) == 3 and sys.argv[1] == "decode":
        sys.stdout.write(listing(Path(sys.argv[2]).read_bytes()))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
