#!/usr/bin/env python3
"""Writes the C++ byte array of the particles' built-in texture: a 32 x 32 RGBA PNG, white, whose alpha falls
linearly from 255 at the centre to 0 at 16 pixels from it (a soft dot). Output goes to stdout."""
import math
import struct
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def dot_png(size=32):
    rows = bytearray()
    centre = (size - 1) / 2.0
    for y in range(size):
        rows.append(0)  # no filter
        for x in range(size):
            d = math.hypot(x - centre, y - centre)
            alpha = max(0, min(255, int(round(255 * (1.0 - d / (size / 2.0))))))
            rows += bytes((255, 255, 255, alpha))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
            chunk(b"IEND", b""))


def main():
    png = dot_png()
    print("// %d bytes, written by tools/make_particle_dot.py" % len(png))
    for i in range(0, len(png), 16):
        print("    " + ", ".join("0x%02x" % b for b in png[i:i + 16]) + ",")


if __name__ == "__main__":
    main()
