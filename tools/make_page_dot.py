#!/usr/bin/env python3
"""Writes the C++ base64 text of the page indicator's built-in dot: a 32 x 32 PNG, 8-bit grey with alpha, white,
opaque inside a filled circle of radius 15 with a one-pixel soft edge, clear outside. Output goes to stdout."""
import base64
import math
import struct
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def dot_png(size=32, radius=15.0):
    rows = bytearray()
    centre = (size - 1) / 2.0
    for y in range(size):
        rows.append(0)  # no filter
        for x in range(size):
            d = math.hypot(x - centre, y - centre)
            alpha = max(0, min(255, int(round(255 * (radius + 0.5 - d)))))
            rows += bytes((255, alpha))
    header = struct.pack(">IIBBBBB", size, size, 8, 4, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
            chunk(b"IEND", b""))


def main():
    text = base64.b64encode(dot_png()).decode("ascii")
    print("// %d characters, written by tools/make_page_dot.py" % len(text))
    for i in range(0, len(text), 100):
        print('    "%s"' % text[i:i + 100])


if __name__ == "__main__":
    main()
