#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets under corpus/<target>/.

The key parser's target takes its bytes as a terminal sends them. The terminal output's
target is seeded with pseudo-random bytes. The import target takes
its file's bytes as they are (first byte even) or as runs of
three bytes: value, count - 1 low, count - 1 high (first byte odd). The other two targets
read their input through libFuzzer's FuzzedDataProvider, which takes its numbers from the
end of the input backwards; Provider below writes such inputs from the numbers that the
target is to read, in the order it reads them.

Run it from anywhere: python3 tests/fuzz/make_corpus.py
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(data))


class Provider:
    """Builds an input that FuzzedDataProvider reads back as the numbers given."""

    def __init__(self):
        self.taken = []  # the bytes in the order the provider takes them

    def int_in_range(self, lo, hi, value):
        assert lo <= value <= hi
        span = hi - lo
        width = 0
        while width < 8 and (span >> (8 * width)) > 0:
            width += 1
        offset = value - lo
        for i in reversed(range(width)):
            self.taken.append((offset >> (8 * i)) & 0xFF)
        return self

    def boolean(self, value):
        self.taken.append(1 if value else 0)
        return self

    def uint8(self, value):
        return self.int_in_range(0, 255, value)

    def uint32(self, value):
        return self.int_in_range(0, 2**32 - 1, value)

    def int32(self, value):
        return self.int_in_range(-(2**31), 2**31 - 1, value)

    def data(self):
        # One byte in front keeps bytes remaining until the last number has been read.
        return bytes([0]) + bytes(reversed(self.taken))


# ---- the import: any bytes as the text file ----

def raw(data):
    return b"\x00" + data


def runs(*pairs):
    out = bytearray(b"\x01")
    for value, count in pairs:
        out += struct.pack("<BH", value, count - 1)
    return bytes(out)


def import_seeds():
    write("import_lines", "exported", raw(b"Title\r\nLine one\r\n\r\nLine three\r\n"))
    write("import_lines", "empty", raw(b""))
    write("import_lines", "278-lines", raw(b"x\r\n" * 278))
    write("import_lines", "long-line-and-ctrl-z",
          raw(b"T" * 100 + b"\r\n" + b"cut\x1aafter\r\nmore\r\n"))
    write("import_lines", "line-ends",
          raw(b"lone\nfeed\r\rcr alone\r\n\n\r\n\r\n"))
    # A CR on the reader's last buffered byte, its LF on the first of the next piece.
    write("import_lines", "cr-lf-across-pieces",
          runs((ord("a"), 65535), (13, 1), (10, 1), (ord("b"), 10)))
    # A long line skipped across a piece boundary up to a Ctrl-Z.
    write("import_lines", "ctrl-z-in-skipped-rest",
          runs((ord("c"), 65536), (ord("c"), 4464), (26, 1), (ord("d"), 5), (13, 1), (10, 1)))


# ---- the block scans ----

CONFIG_FIRST = 17651
CONFIG_BLOCK = 3179
RECORD = 22225
WHOLE, BARE, OFF, CUT, PAIR, OTHER = range(6)


def plants(p, items):
    p.int_in_range(0, 8, len(items))
    for kind, place, extra in items:
        p.int_in_range(0, 5, kind)
        p.int_in_range(0, 3, place[0])
        if place[0] == 0:
            p.int_in_range(-3, 40, place[1])
        elif place[0] == 1:
            p.int_in_range(-40, 40, place[1])
        elif place[0] == 2:
            p.int_in_range(-3, 3, place[1])
        else:
            p.int_in_range(place[2], place[3], place[1])
        for lo, hi, value in extra:
            p.int_in_range(lo, hi, value)


def piece(p, case, value=None, block=CONFIG_BLOCK):
    p.int_in_range(0, 4, case)
    ranges = {0: (1, 4), 1: (0, 2), 2: (1, 8192), 3: (1, 3 * block)}
    if case in ranges:
        p.int_in_range(*ranges[case], value)


def config_file(size, filler, items, piece_case, piece_value=None, seed=7):
    p = Provider().boolean(True)
    p.int_in_range(0, CONFIG_FIRST + 3 * CONFIG_BLOCK + 64, size)
    p.uint32(seed)
    p.int_in_range(0, 3, filler)
    plants(p, items)
    piece(p, piece_case, piece_value)
    return p.data()


def record_file(size_hint, start, size, filler, items, piece_case, piece_value=None):
    p = Provider().boolean(False)
    p.int_in_range(0, 3 * RECORD, size_hint)
    p.boolean(False)
    p.int_in_range(-3, size_hint + 3, start)
    p.int_in_range(0, max(0, min(start + 1, size_hint)) + 3 * RECORD + 64, size)
    p.uint32(11)
    p.int_in_range(0, 3, filler)
    plants(p, items)
    piece(p, piece_case, piece_value, RECORD)
    return p.data()


def scan_seeds():
    end = CONFIG_FIRST + 2 * CONFIG_BLOCK
    write("block_scan", "config-block-at-first",
          config_file(end, 0, [(WHOLE, (0, 0), [])], 4))
    write("block_scan", "config-false-start-then-block",
          config_file(end, 3, [(PAIR, (0, 0), []), (WHOLE, (1, 2), [])], 0, 3))
    write("block_scan", "config-tag-one-off-then-block",
          config_file(end, 2, [(OFF, (0, 0), [(0, 14, 14), (0, 1, 1)]),
                               (WHOLE, (1, 5), [])], 1, 1))
    write("block_scan", "config-block-cut-by-end",
          config_file(end, 0, [(WHOLE, (2, 1), [])], 2, 4096))
    write("block_scan", "config-other-release-overlapping",
          config_file(end, 1, [(OTHER, (0, 2), []), (CUT, (0, 0), [(1, 33, 20)])], 3, 500))
    write("block_scan", "record-at-first-try",
          record_file(100, 99, 100 + RECORD + 50, 0, [(WHOLE, (0, 0), [])], 4, None))
    write("block_scan", "record-after-false-key",
          record_file(0, -1, 2 * RECORD, 3,
                      [(OFF, (0, 10), [(0, 30, 30), (0, 1, 0)]), (WHOLE, (1, 30), [])], 0, 1))
    write("block_scan", "record-start-past-the-end",
          record_file(5000, 5003, 5000, 2, [(BARE, (0, -3), [])], 2, 64))


# ---- the screen memory ----

class Screen:
    def __init__(self):
        self.p = Provider()

    def step(self, op, attr=7):
        self.p.uint8(attr)
        self.p.int_in_range(0, 7, op)
        return self

    def arg(self, value):
        if -2 <= value <= 83:
            self.p.int_in_range(0, 7, 1)
            self.p.int_in_range(-2, 83, value)
        else:
            self.p.int_in_range(0, 7, 0)
            self.p.int32(value)
        return self

    def window(self, x1, y1, x2, y2):
        self.step(0)
        for v in (x1, y1, x2, y2):
            self.arg(v)
        return self

    def goto(self, x, y):
        return self.step(1).arg(x).arg(y)

    def write(self, text, attr=0x1F):
        self.step(2, attr)
        self.p.int_in_range(1, 200, len(text))
        for ch in text:
            self.p.boolean(False)
            self.p.uint8(ch)
        return self

    def data(self):
        return self.p.data()


def screen_seeds():
    write("screen_memory", "wrap-and-scroll-in-window",
          Screen().window(70, 20, 80, 25).goto(11, 6).write(b"XY\r\nZ\x08\x08\x07")
          .step(7).data())
    write("screen_memory", "insert-delete-clear",
          Screen().window(5, 5, 20, 10).goto(1, 3).step(5, 0x4E).step(6, 0x2A)
          .write(b"abc").step(4, 0x70).step(6).data())
    write("screen_memory", "refused-windows-and-moves",
          Screen().window(10, 1, 9, 25).window(0, 0, 80, 25).window(1, 1, 81, 26)
          .window(2, 2, 2, 2).goto(2, 1).goto(1, 1).goto(2**31 - 1, 1).write(b"\n\n\x08")
          .data())
    many = Screen().window(1, 24, 80, 25)
    for _ in range(70):
        many.write(b"\n")
    write("screen_memory", "log-overflow", many.step(7).data())


def key_seeds():
    # The key parser takes the bytes as a terminal sends them.
    write("key_parser", "keys-of-each-kind",
          b"a\x1b[A\x1bOM\x1bOq\x1b[1;5D\x1b[4~\x1bx\x1b[[A\r\x7f")
    write("key_parser", "swallowed-and-modified",
          b"\x1b[M !!\x1b[<0;1;2M\x1b]0;t\x07\x1bP1$r\x1b\\\x1b[99z\x1bO2P")
    write("key_parser", "protocol-answers-and-keys",
          b"\x1b[?1u\x1b[?62c\x1b[27u\x1b[120;3u\x1b[57414u\x1b[27;5;99~")
    write("key_parser", "utf8-stray-alt",
          b"\xc3\xa9\xe2\x86\x90\xc3\r\xff\x1b\xc3\xa9\x1b\x1b[B\x1c")
    write("key_parser", "background-and-mode-answers",
          b"\x1b]11;rgb:ffff/ffff/ffff\x1b\\\x1b]11;rgb:00/00/00\x07\x1b[?1007;1$y"
          b"\x1b[?2004;2$ya\x1b]11;rgba:1/2/3/4\x1b\\")


def output_seeds():
    # The terminal output's target reads its numbers through FuzzedDataProvider; seeds of
    # bytes from a fixed pseudo-random sequence give it each capability set and theme.
    import random
    rng = random.Random(15)
    for i in range(16):
        size = (64, 256, 1024)[i % 3]
        write("terminal_output", "mixed-%02d" % i, [rng.randrange(256) for _ in range(size)])


if __name__ == "__main__":
    import_seeds()
    scan_seeds()
    screen_seeds()
    key_seeds()
    output_seeds()
