#!/usr/bin/env python3
"""Deterministic damage for the input checks of tools/reliability.sh.

mutate(data, rng, style) returns (damaged bytes, list of what was done);
rng is a random.Random seeded by the caller from the run's seed and the
case number, so that one case's input can be made again on its own:

    python3 tools/reliability/mutate.py --style xml --seed 7 --case 42 IN OUT

Styles: "xml" (settings and scene files), "text" (profiles, server
replies, command lines) and "binary" (music files). Each case applies one to
three of: bit flips, cuts, inserted markup, huge or odd numbers, unclosed
comments and CDATA sections, wrong encodings, long values, NUL bytes,
repetition.
"""
import argparse
import random
import re

HUGE_NUMBERS = [
    b"99999999999999999999999", b"-99999999999999999999", b"2147483647", b"2147483648", b"-2147483648",
    b"-2147483649", b"4294967295", b"4294967296", b"1e308", b"-1e308", b"1e999", b"nan", b"NaN", b"inf",
    b"-inf", b"-0", b"0", b"-1", b"0x7FFFFFFF", b"0xFFFFFFFFFFFFFFFF", b"65536", b"32768", b"16385",
    b"0.000000000001", b"1.7976931348623157e308", b"", b" ", b"12abc", b"--5", b"+7",
]

MARKUP = [
    b"<", b">", b"</", b"<a>", b"</settings>", b"<settings>", b"<emberon>", b"</emberon>", b"<config/>",
    b"<!-- ", b"-->", b"<![CDATA[", b"]]>", b"&", b"&amp", b"&#0;", b"&#xFFFFFFFF;", b"&unknown;", b"\"",
    b"'", b"=", b"<?xml version=\"1.0\"?>", b"<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\">]>", b"<x a=\"1\" a=\"2\"/>",
    b"<script name=\"x\" stage=\"FRAME\"><![CDATA[", b"</script>", b"<window/>", b"\x00", b"\r", b"\n",
]

ENCODING_DECLS = [b"UTF-16", b"ISO-8859-1", b"bogus", b"UTF-8", b"", b"Windows-1252\x00"]


def _flip_bits(data, rng, notes, focus=None):
    if not data:
        return data
    b = bytearray(data)
    count = rng.choice([1, 1, 2, 3, 8, 32])
    end = len(b) if focus is None else min(len(b), focus)
    for _ in range(count):
        i = rng.randrange(end)
        b[i] ^= 1 << rng.randrange(8)
    notes.append("flip %d bit(s)" % count)
    return bytes(b)


def _cut(data, rng, notes):
    if len(data) < 2:
        notes.append("empty")
        return b""
    how = rng.randrange(3)
    if how == 0:
        at = rng.randrange(len(data))
        notes.append("cut at %d of %d" % (at, len(data)))
        return data[:at]
    if how == 1:
        a = rng.randrange(len(data))
        b = min(len(data), a + rng.randrange(1, max(2, len(data) // 4)))
        notes.append("remove %d..%d" % (a, b))
        return data[:a] + data[b:]
    at = rng.randrange(len(data))
    notes.append("keep from %d" % at)
    return data[at:]


def _insert(data, rng, notes, fragments):
    at = rng.randrange(len(data) + 1)
    fragment = rng.choice(fragments)
    notes.append("insert %r at %d" % (fragment[:24], at))
    return data[:at] + fragment + data[at:]


def _numbers(data, rng, notes):
    spans = [m.span() for m in re.finditer(rb"-?\d+(\.\d+)?", data)]
    if not spans:
        return _insert(data, rng, notes, HUGE_NUMBERS)
    a, b = rng.choice(spans)
    value = rng.choice(HUGE_NUMBERS)
    notes.append("number %r -> %r" % (data[a:b][:16], value))
    return data[:a] + value + data[b:]


def _unclosed(data, rng, notes):
    fragment = rng.choice([b"<!-- never closed", b"<![CDATA[ never closed", b"<!--", b"<![CDATA[", b"<?xml",
                        b"\"never closed", b"<settings a=\"1"])
    at = rng.randrange(len(data) + 1)
    notes.append("unclosed %r at %d" % (fragment, at))
    return data[:at] + fragment + data[at:]


def _encoding(data, rng, notes):
    how = rng.randrange(7)
    if how == 0:
        notes.append("UTF-16LE with BOM")
        return b"\xff\xfe" + data.decode("latin-1").encode("utf-16-le")
    if how == 1:
        notes.append("UTF-16BE without BOM")
        return data.decode("latin-1").encode("utf-16-be")
    if how == 2:
        notes.append("UTF-8 BOM")
        return b"\xef\xbb\xbf" + data
    if how == 3:
        bad = rng.choice([b"\xc3\x28", b"\xff", b"\xe2\x82", b"\xf0\x9f\x98", b"\xb0", b"\xc0\xaf", b"\xed\xa0\x80"])
        at = rng.randrange(len(data) + 1)
        notes.append("invalid UTF-8 %r at %d" % (bad, at))
        return data[:at] + bad * rng.randrange(1, 4) + data[at:]
    if how == 4:
        decl = rng.choice(ENCODING_DECLS)
        new, n = re.subn(rb'encoding="[^"]*"', b'encoding="' + decl + b'"', data, count=1)
        if n:
            notes.append("encoding declared %r" % decl)
            return new
        notes.append("declaration with encoding %r" % decl)
        return b'<?xml version="1.0" encoding="' + decl + b'"?>' + data
    if how == 5:
        notes.append("high Latin-1 bytes")
        at = rng.randrange(len(data) + 1)
        return data[:at] + bytes(rng.randrange(0x80, 0x100) for _ in range(rng.randrange(1, 64))) + data[at:]
    notes.append("UTF-32LE")
    return data.decode("latin-1").encode("utf-32-le")


def _long_value(data, rng, notes):
    spans = [m.span(1) for m in re.finditer(rb'="([^"]*)"', data)] or [m.span(2) for m in
                                                                     re.finditer(rb"(=)\s*([^\r\n]*)", data)]
    n = rng.choice([64, 128, 256, 1024, 4096, 100000])
    filler = rng.choice([b"A", b"%s", b"%n", b"9", b"\\", b"/", b"\"", b"\xb0", b" "]) * n
    if not spans:
        notes.append("append %d bytes" % n)
        return data + filler
    a, b = rng.choice(spans)
    notes.append("value of %d x %r" % (n, filler[:1]))
    return data[:a] + filler + data[b:]


def _nul(data, rng, notes):
    at = rng.randrange(len(data) + 1)
    notes.append("NUL at %d" % at)
    return data[:at] + b"\x00" * rng.randrange(1, 5) + data[at:]


def _repeat(data, rng, notes):
    if len(data) > 200000:
        return _cut(data, rng, notes)
    times = rng.choice([2, 3, 50])
    notes.append("repeated %d times" % times)
    return data * times


def _nest(data, rng, notes):
    depth = rng.choice([100, 1000, 20000])
    notes.append("nested %d deep" % depth)
    at = rng.randrange(len(data) + 1)
    return data[:at] + b"<a>" * depth + b"</a>" * rng.choice([0, depth]) + data[at:]


OPERATIONS = {
    "xml": [(_flip_bits, 3), (_cut, 3), ("markup", 3), (_numbers, 4), (_unclosed, 3), (_encoding, 2),
            (_long_value, 2), (_nul, 1), (_repeat, 1), (_nest, 1)],
    "text": [(_flip_bits, 3), (_cut, 3), ("markup", 1), (_numbers, 5), (_encoding, 1), (_long_value, 2),
             (_nul, 1), (_repeat, 1)],
    "binary": [("header_flip", 4), (_flip_bits, 3), (_cut, 3), (_nul, 1), ("chunk", 1)],
}


def mutate(data, rng, style):
    """Damages `data` in one to three steps; returns (bytes, notes)."""
    notes = []
    ops = OPERATIONS[style]
    total = sum(w for _, w in ops)
    for _ in range(rng.choice([1, 1, 1, 2, 3])):
        pick = rng.randrange(total)
        for op, weight in ops:
            if pick < weight:
                break
            pick -= weight
        if op == "markup":
            data = _insert(data, rng, notes, MARKUP)
        elif op == "header_flip":
            # The stream's headers are where a decoder trusts sizes.
            data = _flip_bits(data, rng, notes, focus=8192)
        elif op == "chunk":
            a = rng.randrange(max(1, len(data)))
            fragment = data[a:a + rng.randrange(1, 65536)]
            notes.append("chunk of %d copied" % len(fragment))
            at = rng.randrange(len(data) + 1)
            data = data[:at] + fragment + data[at:]
        else:
            data = op(data, rng, notes)
    return data, notes


def case_rng(seed, case):
    return random.Random("%d:%d" % (seed, case))


def main():
    parser = argparse.ArgumentParser(description="Damages one file as case CASE of seed SEED does.")
    parser.add_argument("--style", choices=sorted(OPERATIONS), default="xml")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--case", type=int, default=0)
    parser.add_argument("input")
    parser.add_argument("output")
    args = parser.parse_args()
    with open(args.input, "rb") as f:
        data = f.read()
    damaged, notes = mutate(data, case_rng(args.seed, args.case), args.style)
    with open(args.output, "wb") as f:
        f.write(damaged)
    print("; ".join(notes))


if __name__ == "__main__":
    main()
