#!/usr/bin/env python3
"""Draws the sample game's assets into OUT (app/sample/res in the repository, where its output is kept):
a sprite sheet (sheet.png + sheet.plist), a bitmap font (pixel.png + pixel.fnt), a tile set and a small TMX map
(tiles.png + level.tmx) and a particle system (spark.png + sparks.plist). Everything is drawn from code, so the
output is the same on every run; --check compares OUT with what the script would write instead of writing."""
import argparse
import math
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_OUT = os.path.join(ROOT, "app", "sample", "res")
SAMPLES = 4  # supersampling per axis for smooth shape edges


def png(width, height, pixels):
    """An RGBA PNG from a row-major list of (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows += bytes(pixels[y * width + x])

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
            chunk(b"IEND", b""))


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [(0, 0, 0, 0)] * (width * height)

    def shape(self, x0, y0, w, h, colour_at):
        """Fills the cell at (x0, y0) of size w x h; colour_at(u, v) gives (r, g, b) or None for a point of the
        cell in 0..1 coordinates (v downwards). Coverage becomes alpha."""
        for y in range(h):
            for x in range(w):
                total, rgb = 0, [0, 0, 0]
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        u = (x + (sx + 0.5) / SAMPLES) / w
                        v = (y + (sy + 0.5) / SAMPLES) / h
                        c = colour_at(u, v)
                        if c is not None:
                            total += 1
                            for i in range(3):
                                rgb[i] += c[i]
                if total:
                    alpha = round(255 * total / (SAMPLES * SAMPLES))
                    self.pixels[(y0 + y) * self.width + x0 + x] = tuple(round(c / total) for c in rgb) + (alpha,)

    def fill(self, x0, y0, w, h, colour):
        for y in range(h):
            for x in range(w):
                self.pixels[(y0 + y) * self.width + x0 + x] = colour

    def encode(self):
        return png(self.width, self.height, self.pixels)


def inside_polygon(u, v, points):
    inside = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > v) != (yj > v) and u < (xj - xi) * (v - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


# ---- Sprite sheet

def ship(u, v):
    # An arrow pointing up, cyan with a darker keel.
    if not inside_polygon(u, v, [(0.5, 0.04), (0.94, 0.94), (0.5, 0.72), (0.06, 0.94)]):
        return None
    return (40, 150, 190) if abs(u - 0.5) < 0.08 else (90, 220, 250)


def star(u, v):
    points = []
    for k in range(10):
        r = 0.48 if k % 2 == 0 else 0.2
        a = -math.pi / 2 + k * math.pi / 5
        points.append((0.5 + r * math.cos(a), 0.52 + r * math.sin(a)))
    return (255, 220, 60) if inside_polygon(u, v, points) else None


def coin(u, v):
    d = math.hypot(u - 0.5, v - 0.5)
    if d > 0.47:
        return None
    return (150, 90, 20) if d > 0.36 else (245, 170, 40)


def gem(u, v):
    if abs(u - 0.5) + abs(v - 0.5) > 0.46:
        return None
    return (250, 120, 230) if u < 0.5 else (190, 50, 170)


def cloud(u, v):
    for cx, cy, r in ((0.3, 0.6, 0.28), (0.55, 0.42, 0.36), (0.78, 0.62, 0.22)):
        if math.hypot((u - cx) * 2, v - cy) < r:
            return (245, 248, 255)
    return None


SHEET_SIZE = (128, 64)
# name, x, y, width, height, drawing
SHEET_FRAMES = [
    ("ship.png", 0, 0, 32, 32, ship),
    ("star.png", 32, 0, 32, 32, star),
    ("coin.png", 64, 0, 24, 24, coin),
    ("gem.png", 88, 0, 24, 24, gem),
    ("cloud.png", 0, 32, 64, 32, cloud),
]


def sheet():
    canvas = Canvas(*SHEET_SIZE)
    for _, x, y, w, h, draw in SHEET_FRAMES:
        canvas.shape(x, y, w, h, draw)
    frames = []
    for name, x, y, w, h, _ in SHEET_FRAMES:
        frames.append("""        <key>%s</key>
        <dict>
            <key>frame</key>
            <string>{{%d,%d},{%d,%d}}</string>
            <key>offset</key>
            <string>{0,0}</string>
            <key>rotated</key>
            <false/>
            <key>sourceColorRect</key>
            <string>{{0,0},{%d,%d}}</string>
            <key>sourceSize</key>
            <string>{%d,%d}</string>
        </dict>
""" % (name, x, y, w, h, w, h, w, h))
    plist = PLIST_HEAD + """<dict>
    <key>frames</key>
    <dict>
%s    </dict>
    <key>metadata</key>
    <dict>
        <key>format</key>
        <integer>2</integer>
        <key>size</key>
        <string>{%d,%d}</string>
        <key>textureFileName</key>
        <string>sheet.png</string>
    </dict>
</dict>
</plist>
""" % ("".join(frames), SHEET_SIZE[0], SHEET_SIZE[1])
    return {"sheet.png": canvas.encode(), "sheet.plist": plist.encode()}


PLIST_HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
"""

# ---- Bitmap font: 5 x 7 glyphs drawn at twice their size, with a dark outline

GLYPHS = {
    "0": "01110 10001 10011 10101 11001 10001 01110", "1": "00100 01100 00100 00100 00100 00100 01110",
    "2": "01110 10001 00001 00010 00100 01000 11111", "3": "11110 00001 00001 01110 00001 00001 11110",
    "4": "00010 00110 01010 10010 11111 00010 00010", "5": "11111 10000 11110 00001 00001 10001 01110",
    "6": "00110 01000 10000 11110 10001 10001 01110", "7": "11111 00001 00010 00100 01000 01000 01000",
    "8": "01110 10001 10001 01110 10001 10001 01110", "9": "01110 10001 10001 01111 00001 00010 01100",
    "A": "01110 10001 10001 11111 10001 10001 10001", "B": "11110 10001 10001 11110 10001 10001 11110",
    "C": "01110 10001 10000 10000 10000 10001 01110", "D": "11100 10010 10001 10001 10001 10010 11100",
    "E": "11111 10000 10000 11110 10000 10000 11111", "F": "11111 10000 10000 11110 10000 10000 10000",
    "G": "01110 10001 10000 10111 10001 10001 01111", "H": "10001 10001 10001 11111 10001 10001 10001",
    "I": "01110 00100 00100 00100 00100 00100 01110", "J": "00111 00010 00010 00010 00010 10010 01100",
    "K": "10001 10010 10100 11000 10100 10010 10001", "L": "10000 10000 10000 10000 10000 10000 11111",
    "M": "10001 11011 10101 10101 10001 10001 10001", "N": "10001 10001 11001 10101 10011 10001 10001",
    "O": "01110 10001 10001 10001 10001 10001 01110", "P": "11110 10001 10001 11110 10000 10000 10000",
    "Q": "01110 10001 10001 10001 10101 10010 01101", "R": "11110 10001 10001 11110 10100 10010 10001",
    "S": "01111 10000 10000 01110 00001 00001 11110", "T": "11111 00100 00100 00100 00100 00100 00100",
    "U": "10001 10001 10001 10001 10001 10001 01110", "V": "10001 10001 10001 10001 10001 01010 00100",
    "W": "10001 10001 10001 10101 10101 10101 01010", "X": "10001 10001 01010 00100 01010 10001 10001",
    "Y": "10001 10001 10001 01010 00100 00100 00100", "Z": "11111 00001 00010 00100 01000 10000 11111",
    ":": "00000 01100 01100 00000 01100 01100 00000", "!": "00100 00100 00100 00100 00100 00000 00100",
    "-": "00000 00000 00000 11111 00000 00000 00000", ".": "00000 00000 00000 00000 00000 01100 01100",
    " ": "00000 00000 00000 00000 00000 00000 00000",
}
SCALE = 2
CELL_W, CELL_H = 5 * SCALE + 2, 7 * SCALE + 2  # one pixel of outline on each side
FONT_COLUMNS = 8


def bitmap_font():
    chars = sorted(GLYPHS, key=ord)
    rows = (len(chars) + FONT_COLUMNS - 1) // FONT_COLUMNS
    width = 128
    height = 1
    while height < rows * CELL_H:
        height *= 2
    canvas = Canvas(width, height)
    lines = ['info face="gx pixel" size=%d bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=0 aa=1 '
             'padding=0,0,0,0 spacing=0,0' % CELL_H,
             "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0" % (CELL_H + 2, CELL_H, width, height),
             'page id=0 file="pixel.png"',
             "chars count=%d" % len(chars)]
    for index, ch in enumerate(chars):
        cx, cy = (index % FONT_COLUMNS) * CELL_W, (index // FONT_COLUMNS) * CELL_H
        bits = [row for row in GLYPHS[ch].split()]
        on = set()
        for gy, row in enumerate(bits):
            for gx, bit in enumerate(row):
                if bit == "1":
                    for sy in range(SCALE):
                        for sx in range(SCALE):
                            on.add((1 + gx * SCALE + sx, 1 + gy * SCALE + sy))
        for y in range(CELL_H):
            for x in range(CELL_W):
                if (x, y) in on:
                    # Light at the top, warmer at the bottom.
                    t = y / (CELL_H - 1)
                    colour = (255, round(250 - 60 * t), round(200 - 150 * t), 255)
                elif any((x + dx, y + dy) in on for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                    colour = (40, 20, 60, 255)
                else:
                    continue
                canvas.pixels[(cy + y) * width + cx + x] = colour
        lines.append("char id=%d x=%d y=%d width=%d height=%d xoffset=0 yoffset=0 xadvance=%d page=0 chnl=15"
                     % (ord(ch), cx, cy, CELL_W, CELL_H, CELL_W - 1))
    return {"pixel.png": canvas.encode(), "pixel.fnt": ("\n".join(lines) + "\n").encode()}


# ---- Tile set and map

TILE = 16
MAP_W, MAP_H = 30, 6


def tile_set():
    canvas = Canvas(TILE * 4, TILE)

    def grass(u, v):
        return (70, 170, 60) if v > 0.25 else (120, 210, 90)

    def dirt(u, v):
        speck = (int(u * 16) * 7 + int(v * 16) * 13) % 11 == 0
        return (110, 70, 40) if speck else (150, 100, 60)

    def stone(u, v):
        edge = u < 0.07 or v < 0.07 or u > 0.93 or v > 0.93
        return (90, 90, 110) if edge else (150, 150, 170)

    def water(u, v):
        wave = math.sin((u + 0.25 * math.floor(v * 4)) * math.pi * 4) > 0.6
        return (150, 200, 250) if wave else (50, 110, 200)

    for i, draw in enumerate((grass, dirt, stone, water)):
        canvas.shape(i * TILE, 0, TILE, TILE, draw)
    return canvas.encode()


def level_map():
    # GIDs: 1 grass, 2 dirt, 3 stone, 4 water. Row 0 is the top of the map.
    rows = []
    for y in range(MAP_H):
        row = []
        for x in range(MAP_W):
            if 12 <= x < 17 and y >= 2:
                gid = 4 if y > 2 else 0
            elif y < 2:
                gid = 3 if (x in (4, 5, 22, 23, 24) and y == 1) or (x in (23,) and y == 0) else 0
            elif y == 2:
                gid = 1
            else:
                gid = 2
            row.append(str(gid))
        rows.append(",".join(row))
    return ("""<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" renderorder="right-down" width="%d" height="%d" tilewidth="%d" tileheight="%d">
 <tileset firstgid="1" name="tiles" tilewidth="%d" tileheight="%d">
  <image source="tiles.png" width="%d" height="%d"/>
 </tileset>
 <layer name="ground" width="%d" height="%d">
  <data encoding="csv">
%s
</data>
 </layer>
</map>
""" % (MAP_W, MAP_H, TILE, TILE, TILE, TILE, TILE * 4, TILE, MAP_W, MAP_H, ",\n".join(rows))).encode()


# ---- Particles

def spark():
    canvas = Canvas(16, 16)

    def dot(u, v):
        d = math.hypot(u - 0.5, v - 0.5) * 2
        return (255, 255, 255) if d < 1 else None

    canvas.shape(0, 0, 16, 16, dot)
    # A soft edge: alpha falls with the distance from the centre.
    for y in range(16):
        for x in range(16):
            r, g, b, a = canvas.pixels[y * 16 + x]
            d = math.hypot(x - 7.5, y - 7.5) / 8
            canvas.pixels[y * 16 + x] = (r, g, b, round(a * max(0.0, 1 - d)))
    return canvas.encode()


PARTICLES = [
    ("maxParticles", "integer", 60), ("duration", "real", -1), ("emitterType", "integer", 0),
    ("angle", "real", 270), ("angleVariance", "real", 25), ("speed", "real", 90), ("speedVariance", "real", 20),
    ("gravityx", "real", -40), ("gravityy", "real", 0), ("radialAcceleration", "real", 0),
    ("radialAccelVariance", "real", 0), ("tangentialAcceleration", "real", 0), ("tangentialAccelVariance", "real", 0),
    ("particleLifespan", "real", 1.2), ("particleLifespanVariance", "real", 0.3),
    ("startParticleSize", "real", 14), ("startParticleSizeVariance", "real", 4),
    ("finishParticleSize", "real", 4), ("finishParticleSizeVariance", "real", 0),
    ("startColorRed", "real", 1), ("startColorGreen", "real", 0.8), ("startColorBlue", "real", 0.3),
    ("startColorAlpha", "real", 1), ("startColorVarianceRed", "real", 0), ("startColorVarianceGreen", "real", 0.1),
    ("startColorVarianceBlue", "real", 0.1), ("startColorVarianceAlpha", "real", 0),
    ("finishColorRed", "real", 1), ("finishColorGreen", "real", 0.3), ("finishColorBlue", "real", 0.1),
    ("finishColorAlpha", "real", 0), ("finishColorVarianceRed", "real", 0), ("finishColorVarianceGreen", "real", 0),
    ("finishColorVarianceBlue", "real", 0), ("finishColorVarianceAlpha", "real", 0),
    ("sourcePositionx", "real", 0), ("sourcePositiony", "real", 0),
    ("sourcePositionVariancex", "real", 6), ("sourcePositionVariancey", "real", 2),
    ("rotationStart", "real", 0), ("rotationStartVariance", "real", 0), ("rotationEnd", "real", 0),
    ("rotationEndVariance", "real", 0),
    ("blendFuncSource", "integer", 1), ("blendFuncDestination", "integer", 771),
]


def particles():
    entries = "".join("    <key>%s</key>\n    <%s>%s</%s>\n" % (k, t, v, t) for k, t, v in PARTICLES)
    entries += "    <key>textureFileName</key>\n    <string>spark.png</string>\n"
    return (PLIST_HEAD + "<dict>\n" + entries + "</dict>\n</plist>\n").encode()


def assets():
    out = {}
    out.update(sheet())
    out.update(bitmap_font())
    out["tiles.png"] = tile_set()
    out["level.tmx"] = level_map()
    out["spark.png"] = spark()
    out["sparks.plist"] = particles()
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("out", nargs="?", default=DEFAULT_OUT, help="the folder to write (default: app/sample/res)")
    parser.add_argument("--check", action="store_true", help="only compare; exit 1 when a file differs or is missing")
    args = parser.parse_args()

    stale = []
    for name, data in sorted(assets().items()):
        path = os.path.join(args.out, name)
        if args.check:
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        stale.append(name)
            except OSError:
                stale.append(name)
        else:
            os.makedirs(args.out, exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    if stale:
        print("make_sample_assets: out of date in %s: %s (run tools/make_sample_assets.py)" % (args.out, ", ".join(stale)),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
