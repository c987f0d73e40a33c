#!/usr/bin/env python3
"""quorvane-cli's code pages against Python's codecs, which are generated
from Microsoft's tables: every byte, every lead byte with every byte, and
every BMP character, through url-decode --ansi and url-encode --ansi.

Where Python defines a byte or a pair, ours must read it the same, and
write a character only one of them reads as back as that byte or pair.
Where Python's table leaves a byte or pair undefined, Windows' own table
may still have it (0x80 and the user-defined rows of 936, the private-use
readings of undefined bytes in 874, 1253, 1255 and 1257; see
docs/decisions.md), so those are not compared, except for the rule Python
and we share: a lead byte before an ASCII byte that cannot be its trail is
U+FFFD, and the ASCII byte is itself.

usage: codepage_oracle_test.py path/to/quorvane-cli
"""
import subprocess
import sys
import urllib.parse

PAGES = {874: "cp874", 932: "cp932", 936: "gbk", 949: "cp949",
         950: "cp950", 1250: "cp1250", 1251: "cp1251", 1252: "cp1252",
         1253: "cp1253", 1254: "cp1254", 1255: "cp1255", 1256: "cp1256",
         1257: "cp1257", 1258: "cp1258"}
LEADS = {932: [*range(0x81, 0xA0), *range(0xE0, 0xFD)],
         936: range(0x81, 0xFF), 949: range(0x81, 0xFF),
         950: range(0x81, 0xFF)}
# The ASCII bytes that can follow a lead byte in Microsoft's tables.
ASCII_TRAILS = {932: range(0x40, 0x7F), 936: range(0x40, 0x7F),
                949: [*range(0x41, 0x5B), *range(0x61, 0x7B)],
                950: range(0x40, 0x7F)}

# Pairs Python's codec reads otherwise than Windows: Python's cp950 reads
# 0xC6A1-0xC8FE (and 0xC740-0xC77E) as the ETEN extension's kana and
# symbols, Windows' 950 (and ICU's windows-950-2000 taken from it) as
# private-use characters.
def python_differs(cp, seq):
    return cp == 950 and len(seq) == 2 and 0xC6 <= seq[0] <= 0xC8


cli = sys.argv[1]
failures = []


def fail(message):
    failures.append(message)


def cli_run(args, data):
    done = subprocess.run([cli, *args], input=data, capture_output=True,
                          check=False)
    if done.returncode != 0:
        sys.exit(f"quorvane-cli {' '.join(args)} failed: {done.stderr!r}")
    return done.stdout


def decode_ours(cp, items):
    """Each byte string read by url-decode --ansi, LF-separated."""
    data = "%0A".join("".join(f"%{b:02X}" for b in item) for item in items)
    out = cli_run(["url-decode", "--ansi", "--codepage", str(cp)],
                  data.encode())
    return out.decode("utf-8").split("\n")


def encode_ours(cp, chars):
    """Each character's bytes from url-encode --ansi."""
    out = cli_run(["url-encode", "--ansi", "--codepage", str(cp)],
                  "\n".join(chars).encode("utf-8", "surrogatepass"))
    return urllib.parse.unquote_to_bytes(out.decode("ascii")).split(b"\n")


def strict(data, codec):
    try:
        return data.decode(codec)
    except UnicodeDecodeError:
        return None


def show(text):
    return " ".join(f"U+{ord(c):04X}" for c in text)


def check_page(cp, codec):
    leads = set(LEADS.get(cp, ()))
    # Bytes to text: single bytes, pairs, and lead bytes before ASCII.
    items, wants = [], []
    for b in range(0x80, 0x100):
        if b in leads:
            continue
        want = strict(bytes([b]), codec)
        if want is not None:
            items.append(bytes([b]))
            wants.append(want)
    for lead in sorted(leads):
        for nxt in range(1, 0x100):
            pair = bytes([lead, nxt])
            want = strict(pair, codec)
            if python_differs(cp, pair):
                continue
            if want is not None and len(want) == 1:
                items.append(pair)
                wants.append(want)
            elif (nxt < 0x80 and nxt not in ASCII_TRAILS[cp]
                  and nxt != 0x0A):
                items.append(pair)
                wants.append("\ufffd" + chr(nxt))
    got = decode_ours(cp, items)
    if len(got) != len(items):
        fail(f"url-decode --ansi --codepage {cp}: {len(got)} lines for "
             f"{len(items)} items")
        return
    for item, g, w in zip(items, got, wants):
        if g != w:
            fail(f"url-decode --ansi --codepage {cp} of {item.hex()} = "
                 f"{show(g)}, want {show(w)} ({codec})")
    # Text to bytes: every character exactly one byte or pair of Python's
    # table reads as. (Python's encoder also writes characters its table
    # only reads through another (best fit, as U+00A2 to 0x8191 in 932) and
    # picks other duplicates than Windows (932's NEC and IBM rows); neither
    # is Windows' WideCharToMultiByte without flags.)
    sources = {}
    for item, w in zip(items, wants):
        if len(w) == 1 and w != "\ufffd":
            sources.setdefault(w, []).append(item)
    chars, want_bytes = [], []
    for c, seqs in sorted(sources.items()):
        if len(seqs) == 1 and not 0xD800 <= ord(c) <= 0xDFFF:
            chars.append(c)
            want_bytes.append(seqs[0])
    got_bytes = encode_ours(cp, chars)
    for c, g, w in zip(chars, got_bytes, want_bytes):
        if g != w:
            fail(f"url-encode --ansi --codepage {cp} of U+{ord(c):04X} = "
                 f"{g.hex()}, want {w.hex()} ({codec})")


for cp, codec in PAGES.items():
    check_page(cp, codec)
for message in failures[:40]:
    print("FAIL", message)
print(f"{len(failures)} failed" if failures else "all passed")
sys.exit(1 if failures else 0)
