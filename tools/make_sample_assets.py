#!/usr/bin/env python3
"""Draws the sample game's assets into OUT (app/sample/res in the repository, where its output is kept):
a sprite sheet (sheet.png + sheet.plist), a bitmap font (pixel.png + pixel.fnt), a tile set and a small TMX map
(tiles.png + level.tmx), a particle system (spark.png + sparks.plist), the widgets' images (ui_*.png), sounds
(tap.wav, coin.wav, music.wav), an armature (robot.json over the sprite sheet), a skeleton (flyer.json with
flyer.atlas + flyer.png; flyer.skel, its binary form, comes from the converter given by --sinew-convert) and a
studio scene with a timeline (banner.gsb, compiled by the FlatBuffers compiler given by --flatc). Everything is made from code, so the output is the same on every run; --check
compares OUT with what the script would write instead of writing."""
import argparse
import json
import math
import os
import struct
import subprocess
import sys
import tempfile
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


# ---- Widget images

def image(width, height, colour_at):
    canvas = Canvas(width, height)
    canvas.shape(0, 0, width, height, colour_at)
    return canvas.encode()


def rounded(fill, rim, radius=0.25):
    def draw(u, v):
        dx = max(abs(u - 0.5) - (0.5 - radius), 0) / radius
        dy = max(abs(v - 0.5) - (0.5 - radius), 0) / radius
        d = math.hypot(dx, dy)
        if d > 1:
            return None
        return rim if d > 0.6 or abs(u - 0.5) > 0.46 or abs(v - 0.5) > 0.42 else fill
    return draw


def tick(u, v):
    # A check mark drawn as a thick two-segment line.
    def near(ax, ay, bx, by):
        t = max(0, min(1, ((u - ax) * (bx - ax) + (v - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)))
        return math.hypot(u - ax - t * (bx - ax), v - ay - t * (by - ay)) < 0.1
    return (60, 230, 90) if near(0.2, 0.5, 0.42, 0.75) or near(0.42, 0.75, 0.82, 0.22) else None


def widget_images():
    return {
        "ui_button.png": image(64, 24, rounded((70, 110, 200), (30, 50, 110))),
        "ui_button_down.png": image(64, 24, rounded((40, 70, 150), (20, 30, 80))),
        "ui_bar_back.png": image(128, 12, rounded((30, 30, 40), (80, 80, 90), 0.4)),
        "ui_bar.png": image(128, 12, rounded((90, 220, 110), (40, 140, 60), 0.4)),
        "ui_box.png": image(20, 20, rounded((230, 230, 240), (90, 90, 110), 0.2)),
        "ui_tick.png": image(20, 20, tick),
        "ui_field.png": image(32, 20, rounded((250, 250, 250), (120, 120, 140), 0.3)),
    }


# ---- Sounds: 16-bit mono PCM WAV

RATE = 22050


def wav(samples):
    data = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(x * 32767))))) for x in samples)
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE" +
            b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16) +
            b"data" + struct.pack("<I", len(data)) + data)


def tone(notes, seconds_each, volume):
    out = []
    count = int(RATE * seconds_each)
    for frequency in notes:
        for i in range(count):
            envelope = min(1.0, i / 200, (count - i) / 200)
            out.append(volume * envelope * math.sin(2 * math.pi * frequency * i / RATE))
    return out


def sounds():
    return {
        "tap.wav": wav(tone([880], 0.08, 0.5)),
        "coin.wav": wav(tone([988, 1319], 0.06, 0.5)),
        "music.wav": wav(tone([262, 330, 392, 330], 0.25, 0.3)),
    }


# ---- Armature: a robot of sheet frames (body, arm, hand) with a waving movement and a frame event

def armature():
    def frame(index, duration, rotation, event=None):
        data = {"fi": index, "dr": duration, "x": 0, "y": 0, "kX": rotation, "kY": rotation, "cX": 1, "cY": 1,
                "dI": 0, "twE": 0}
        if event:
            data["evt"] = event
        return data

    def bone(name, parent, x, y, frame_name):
        data = {"name": name, "x": x, "y": y, "z": 0, "cX": 1, "cY": 1, "kX": 0, "kY": 0,
                "display_data": [{"displayType": 0, "name": frame_name, "skin_data": [{"x": 0, "y": 0}]}]}
        if parent:
            data["parent"] = parent
        return data

    document = {
        "content_scale": 1.0,
        "armature_data": [{"name": "robot", "version": 1.2, "bone_data": [
            bone("body", None, 0, 0, "ship.png"),
            bone("arm", "body", 14, 10, "gem.png"),
            bone("hand", "arm", 14, 6, "star.png"),
        ]}],
        "animation_data": [{"name": "robot", "mov_data": [
            {"name": "wave", "dr": 40, "lp": True, "to": 0, "drTW": 40, "twE": 0, "mov_bone_data": [
                # Every bone needs its frames: one the movement leaves out shows nothing while it plays.
                {"name": "body", "dl": 0, "frame_data": [frame(0, 20, 0), frame(20, 20, 0.1), frame(40, 0, 0)]},
                {"name": "arm", "dl": 0, "frame_data": [frame(0, 20, 0, "wave"), frame(20, 20, -0.8), frame(40, 0, 0)]},
                {"name": "hand", "dl": 0, "frame_data": [frame(0, 20, 0), frame(20, 20, 1.2), frame(40, 0, 0)]},
            ]},
        ]}],
        "texture_data": [
            {"name": "ship", "width": 32, "height": 32, "pX": 0.5, "pY": 0.5},
            {"name": "gem", "width": 24, "height": 24, "pX": 0.5, "pY": 0.5},
            {"name": "star", "width": 32, "height": 32, "pX": 0.5, "pY": 0.5},
        ],
        "config_file_path": ["sheet.png"],
    }
    return {"robot.json": (json.dumps(document, indent=1, sort_keys=True) + "\n").encode()}


# ---- Skeleton: a flyer with a body region and two mesh wings, animations "flap" and "glide" (mixed), an event

def flyer_page(u, v):
    if v < 0.5:  # body: a rounded orange drop in the top half
        return (240, 130, 40) if math.hypot((u - 0.25) * 2, (v - 0.25) * 2) < 0.46 else None
    if u >= 0.5:  # wing: a pale violet panel in the bottom right
        return (200, 170, 255) if 0.04 < u - 0.5 < 0.46 and 0.04 < v - 0.5 < 0.46 else None
    return None


def skeleton():
    page = image(64, 64, flyer_page)
    atlas = ("\nflyer.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
             "body\n  rotate: false\n  xy: 0, 0\n  size: 32, 32\n  orig: 32, 32\n  offset: 0, 0\n  index: -1\n"
             "wing\n  rotate: false\n  xy: 32, 32\n  size: 32, 32\n  orig: 32, 32\n  offset: 0, 0\n  index: -1\n")

    def wing(name, side):
        return {"type": "mesh", "hull": 4, "width": 32, "height": 32,
                "uvs": [0, 1, 1, 1, 1, 0, 0, 0, 0.5, 0.5],
                "triangles": [0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4],
                "vertices": [0, -8, side * 36, -14, side * 36, 14, 0, 8, side * 18, 0]}

    document = {
        "skeleton": {"hash": "flyer1", "sinew": "3.6.53", "width": 80, "height": 40},
        "bones": [
            {"name": "root"},
            {"name": "body", "parent": "root", "y": 4},
            {"name": "wingL", "parent": "body", "x": -6, "length": 30, "rotation": 180},
            {"name": "wingR", "parent": "body", "x": 6, "length": 30},
        ],
        "slots": [
            {"name": "wingL", "bone": "wingL", "attachment": "wing"},
            {"name": "wingR", "bone": "wingR", "attachment": "wing"},
            {"name": "body", "bone": "body", "attachment": "body"},
        ],
        "skins": {"default": {
            "body": {"body": {"width": 32, "height": 32}},
            "wingL": {"wing": wing("wing", 1)},
            "wingR": {"wing": wing("wing", 1)},
        }},
        "events": {"flap": {"int": 1, "string": "up"}},
        "animations": {
            "flap": {
                "bones": {
                    "wingL": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.25, "angle": -40}, {"time": 0.5, "angle": 0}]},
                    "wingR": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.25, "angle": 40}, {"time": 0.5, "angle": 0}]},
                },
                "events": [{"time": 0.25, "name": "flap"}],
            },
            "glide": {
                "bones": {
                    "body": {"translate": [{"time": 0, "y": 0}, {"time": 0.5, "y": 6}, {"time": 1, "y": 0}]},
                    "wingL": {"rotate": [{"time": 0, "angle": 10}, {"time": 1, "angle": 10}]},
                    "wingR": {"rotate": [{"time": 0, "angle": -10}, {"time": 1, "angle": -10}]},
                },
            },
        },
    }
    return {
        "flyer.png": page,
        "flyer.atlas": atlas.encode(),
        "flyer.json": (json.dumps(document, indent=1, sort_keys=True) + "\n").encode(),
    }


def skeleton_binary(json_bytes, converter):
    """flyer.skel: the converter's plain binary form of flyer.json."""
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "flyer.json")
        target = os.path.join(folder, "flyer.skel")
        with open(source, "wb") as f:
            f.write(json_bytes)
        subprocess.run([converter, source, target], check=True, stdout=subprocess.DEVNULL)
        with open(target, "rb") as f:
            return f.read()


# ---- Studio scene: a banner of two sheet sprites with a looping timeline (moves, turns and pulses them)

SCHEMA = os.path.join(ROOT, "gx", "studio", "loader", "scene_file.fbs")
BANNER_FRAMES = 120


def banner_description():
    # The loader reads an absent scale or colour as zeros, as the editor never leaves them out.
    def base(name, tag=0, x=0, y=0):
        return {"name": name, "actionTag": tag, "position": {"x": x, "y": y}, "scale": {"scaleX": 1, "scaleY": 1},
                "anchorPoint": {"scaleX": 0.5, "scaleY": 0.5}, "color": {"a": 255, "r": 255, "g": 255, "b": 255}}

    def sprite(name, tag, frame, x, y):
        return {"classname": "Sprite", "options": {"readerOptions": {
            "baseOptions": base(name, tag, x, y),
            "fileData": {"path": frame, "plistFile": "res/sheet.plist", "resourceType": 1}}}}

    def frames(kind, keys):
        return [{kind: dict({"frameIndex": index, "tween": True}, **value)} for index, value in keys]

    half = BANNER_FRAMES // 2
    return {
        "version": "1.0.0.0",
        "nodeTree": {"classname": "SingleNode", "options": {"readerOptions": {"baseOptions": base("banner")}},
                     "children": [sprite("gem", 11, "gem.png", 0, 0), sprite("coin", 12, "coin.png", 0, 0)]},
        "animation": {"duration": BANNER_FRAMES, "speed": 1.0, "timelines": [
            {"property": "Position", "actionTag": 11, "frames": frames("pointFrame", [
                (0, {"position": {"x": -60, "y": 0}}), (half, {"position": {"x": 60, "y": 0}}),
                (BANNER_FRAMES, {"position": {"x": -60, "y": 0}})])},
            {"property": "RotationSkew", "actionTag": 11, "frames": frames("scaleFrame", [
                (0, {"scale": {"scaleX": 0, "scaleY": 0}}),
                (BANNER_FRAMES, {"scale": {"scaleX": 360, "scaleY": 360}})])},
            {"property": "Position", "actionTag": 12, "frames": frames("pointFrame", [
                (0, {"position": {"x": 60, "y": 0}}), (half, {"position": {"x": -60, "y": 0}}),
                (BANNER_FRAMES, {"position": {"x": 60, "y": 0}})])},
            {"property": "Scale", "actionTag": 12, "frames": frames("scaleFrame", [
                (0, {"scale": {"scaleX": 1, "scaleY": 1}}), (half, {"scale": {"scaleX": 1.6, "scaleY": 1.6}}),
                (BANNER_FRAMES, {"scale": {"scaleX": 1, "scaleY": 1}})])},
        ]},
        "animationList": [{"name": "loop", "startIndex": 0, "endIndex": BANNER_FRAMES}],
    }


def studio_scene(flatc):
    """banner.gsb: the description compiled by flatc against the scene schema. The schema's option holder is
    untyped (each reader verifies its own table); here it is typed as the sprite's, whose table starts as a single
    node's does (the common options first), so one schema writes the root, a single node, and the sprites."""
    with open(SCHEMA) as f:
        schema = f.read()
    typed = schema.replace("readerOptions: ReaderOptionsTable (id: 0);", "readerOptions: SpriteProps (id: 0);")
    if typed == schema:
        raise SystemExit("make_sample_assets: the scene schema's option holder changed; update studio_scene()")
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "scene.fbs"), "w") as f:
            f.write(typed)
        with open(os.path.join(folder, "banner.json"), "w") as f:
            json.dump(banner_description(), f)
        # The schema's field names draw style warnings from flatc; its output is shown only when it fails.
        run = subprocess.run([flatc, "-b", "-o", folder, os.path.join(folder, "scene.fbs"),
                              os.path.join(folder, "banner.json")], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if run.returncode != 0:
            raise SystemExit("make_sample_assets: flatc failed:\n" + run.stdout.decode(errors="replace"))
        with open(os.path.join(folder, "banner.bin"), "rb") as f:
            return f.read()


def assets():
    out = {}
    out.update(sheet())
    out.update(bitmap_font())
    out["tiles.png"] = tile_set()
    out["level.tmx"] = level_map()
    out["spark.png"] = spark()
    out["sparks.plist"] = particles()
    out.update(widget_images())
    out.update(sounds())
    out.update(armature())
    out.update(skeleton())
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("out", nargs="?", default=DEFAULT_OUT, help="the folder to write (default: app/sample/res)")
    parser.add_argument("--check", action="store_true", help="only compare; exit 1 when a file differs or is missing")
    parser.add_argument("--sinew-convert", metavar="PROGRAM",
                        help="gx-sinew-convert, to write (or check) flyer.skel; without it flyer.skel is left alone")
    parser.add_argument("--flatc", metavar="PROGRAM",
                        help="the FlatBuffers compiler, to write (or check) banner.gsb; without it banner.gsb is "
                             "left alone")
    args = parser.parse_args()

    files = assets()
    if args.sinew_convert:
        files["flyer.skel"] = skeleton_binary(files["flyer.json"], args.sinew_convert)
    if args.flatc:
        files["banner.gsb"] = studio_scene(args.flatc)
    stale = []
    for name, data in sorted(files.items()):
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
