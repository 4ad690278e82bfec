#!/usr/bin/env python3
"""Prints the scroll bar's two white pictures as base64 palette PNGs: a 12 x 6 half disc (flat edge at the bottom)
with a soft rim, and a 12 x 1 opaque strip. gx/ui/scroll_view_bar.cpp holds the output."""

import base64
import math
import struct
import zlib

LEVELS = 16


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def palette_png(width, height, alpha_rows):
    # Every entry is white; the transparency chunk gives entry i the alpha i / (LEVELS - 1).
    palette = b"\xff\xff\xff" * LEVELS
    alphas = bytes(round(255 * i / (LEVELS - 1)) for i in range(LEVELS))
    raw = b"".join(b"\x00" + bytes(round(a * (LEVELS - 1)) for a in row) for row in alpha_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
            + chunk(b"PLTE", palette) + chunk(b"tRNS", alphas) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def coverage(px, py, cx, cy, radius, samples=4):
    inside = 0
    for sy in range(samples):
        for sx in range(samples):
            x = px + (sx + 0.5) / samples
            y = py + (sy + 0.5) / samples
            inside += math.hypot(x - cx, y - cy) <= radius
    return inside / (samples * samples)


def half_circle():
    # Rows top first: the round side at the top, the flat side on the bottom row's lower edge.
    return palette_png(12, 6, [[coverage(x, y, 6.0, 6.0, 6.0) for x in range(12)] for y in range(6)])


def body():
    return palette_png(12, 1, [[1.0] * 12])


if __name__ == "__main__":
    for name, png in (("half circle", half_circle()), ("body", body())):
        print(f"{name}: {len(png)} bytes")
        print(base64.b64encode(png).decode())
