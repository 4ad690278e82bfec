#!/usr/bin/env python3
"""Builds the sample game's patch for gx-patch-server: OUT/<N>/ holds the files of app/sample_patch/ (the changed
script and the patch's version file) and the new image res/badge.png, which this script draws; OUT/news.txt holds
the short news text the server serves beside the patches."""
import argparse
import os
import shutil
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = os.path.join(ROOT, "app", "sample_patch")
BADGE_SIZE = 16
NEWS = "Patch 1 is out: a gold badge spins in the sky."


def png(width, height, pixel):
    """An RGBA PNG whose pixel(x, y) gives each (r, g, b, a)."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def badge(x, y):
    # A gold disc with a dark rim on a transparent square.
    cx = cy = (BADGE_SIZE - 1) / 2
    d2 = (x - cx) ** 2 + (y - cy) ** 2
    if d2 > (BADGE_SIZE / 2) ** 2:
        return (0, 0, 0, 0)
    if d2 > (BADGE_SIZE / 2 - 2) ** 2:
        return (90, 60, 10, 255)
    return (240, 190, 40, 255)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("out", help="the patch server's root folder")
    parser.add_argument("--number", type=int, default=1, help="the patch number (that of the source's version file)")
    args = parser.parse_args()

    folder = os.path.join(args.out, str(args.number))
    if os.path.exists(folder):
        shutil.rmtree(folder)
    shutil.copytree(SOURCE, folder)
    with open(os.path.join(folder, "res", "badge.png"), "wb") as out:
        out.write(png(BADGE_SIZE, BADGE_SIZE, badge))
    with open(os.path.join(args.out, "news.txt"), "w") as out:
        out.write(NEWS + "\n")
    print(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
