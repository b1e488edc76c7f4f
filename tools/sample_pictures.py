#!/usr/bin/env python3
"""Writes the PNG sources of the sample textures that are drawn shapes rather than generated
noise: the selection atlas, tree shadows, logos, default banners, the edge-grid arrows, the map
symbols with the placement marks, the building panel's tabs, the glow textures of mesh lights
and the pictures of the effect meshes. The build does not run this; run it after changing a shape and commit the pictures (texbuild turns them into
".tex" files at every build).

    tools/sample_pictures.py            (from the repository root)
"""
import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "textures")


class Picture:
    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.pixels = [list(fill) for _ in range(width * height)]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y * self.width + x] = list(colour)

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.set(x, y, colour)

    def blend(self, x, y, colour, a):
        """Paints colour over the pixel with coverage a (0..1), alpha accumulating."""
        if not (0 <= x < self.width and 0 <= y < self.height) or a <= 0:
            return
        p = self.pixels[y * self.width + x]
        a = min(a, 1.0)
        for i in range(3):
            p[i] = int(round(p[i] * (1 - a) + colour[i] * a))
        p[3] = int(round(min(255, p[3] + (colour[3] - p[3]) * a)))

    def write(self, path):
        raw = b"".join(b"\0" + bytes(v for p in self.pixels[y * self.width:(y + 1) * self.width] for v in p)
                       for y in range(self.height))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png)


# A 5 x 7 pixel font for the few letters and digits drawn here.
FONT = {
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
}


def glyph(pic, ch, x0, y0, scale, colour):
    for row, bits in enumerate(FONT[ch]):
        for col, bit in enumerate(bits):
            if bit == "1":
                pic.rect(x0 + col * scale, y0 + row * scale, x0 + (col + 1) * scale, y0 + (row + 1) * scale, colour)


SIDES = [(220, 40, 40), (40, 90, 230), (40, 190, 60), (240, 220, 40), (230, 130, 30), (150, 60, 200),
         (40, 200, 210), (240, 240, 240), (120, 120, 120), (160, 90, 40), (250, 140, 180), (20, 110, 60),
         (120, 20, 20), (20, 30, 110), (200, 200, 120), (60, 60, 60)]


def selection():
    """The 64 x 64 selection atlas: digits, bar fills, gauges, pips, side colours, experience."""
    p = Picture(64, 64)
    white = (255, 255, 255, 255)
    for d in range(10):  # group digits, 6 pixels apart, rows 0..9
        glyph(p, str(d), 6 * d + 1, 1, 1, white)
    p.rect(1, 12, 41, 15, (40, 220, 60, 255))   # hit-point fill
    p.rect(1, 17, 41, 20, (60, 140, 255, 255))  # shield fill
    p.rect(1, 22, 40, 25, (0, 0, 0, 160))       # bar background
    p.rect(42, 12, 48, 15, (250, 200, 40, 255))  # second gauge fill
    p.rect(42, 17, 48, 20, (0, 0, 0, 160))      # second gauge background
    for y in range(10, 25):                       # ammunition pips: filled, empty
        for x in range(51, 57):
            p.set(x, y, (250, 210, 60, 255) if 1 <= x - 51 <= 4 and 11 <= y <= 23 else (0, 0, 0, 200))
        for x in range(57, 63):
            p.set(x, y, (90, 90, 90, 200) if 1 <= x - 57 <= 4 and 11 <= y <= 23 else (0, 0, 0, 200))
    for i in range(64):                           # side colours, one texel each on row 28
        r, g, b = SIDES[i % 16]
        p.rect(i, 27, i + 1, 30, (r, g, b, 255))
    for n in range(8):                            # experience icons: n + 1 chevrons
        x0, y0 = (n % 4) * 16, 32 + (n // 4) * 16
        for k in range(min(n + 1, 4)):
            y = y0 + 12 - k * 3 - (n // 4)
            for t in range(6):
                p.set(x0 + 2 + t, y - t // 2, (250, 210, 60, 255))
                p.set(x0 + 13 - t, y - t // 2, (250, 210, 60, 255))
        if n >= 4:
            p.rect(x0 + 6, y0 + 1, x0 + 10, y0 + 4, (250, 210, 60, 255))
    p.write(os.path.join(ROOT, "Textures", "Selection.png"))


def soft_blob(p, cx, cy, rx, ry, colour, fall=0.35):
    for y in range(p.height):
        for x in range(p.width):
            d = math.hypot((x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry)
            if d < 1:
                p.blend(x, y, colour, min(1.0, (1 - d) / fall))


def tree_shadows():
    """Four tree-shadow frames of 32 x 32 side by side: round, tall, two crowns, sparse."""
    p = Picture(128, 32)
    shade = (0, 0, 0, 150)
    soft_blob(p, 16, 16, 13, 13, shade)
    soft_blob(p, 48, 16, 8, 14, shade)
    soft_blob(p, 76, 13, 9, 9, shade)
    soft_blob(p, 87, 20, 8, 8, shade)
    for cx, cy in ((104, 10), (116, 12), (108, 22), (120, 23)):
        soft_blob(p, cx, cy, 5, 5, shade)
    p.write(os.path.join(ROOT, "Textures", "TreeShadows.png"))


def logos():
    """The name across three 192 x 192 logos (576 x 192 in all)."""
    p = Picture(576, 192, (12, 16, 28, 255))
    for x in range(576):
        for y in (44, 45, 146, 147):
            p.set(x, y, (200, 160, 60, 255))
    scale = 11
    text = "TORVANE"
    width = len(text) * 6 * scale - scale
    x = (576 - width) // 2
    for ch in text:
        glyph(p, ch, x + 4, 60 + 4, scale, (0, 0, 0, 255))
        glyph(p, ch, x, 60, scale, (235, 225, 200, 255))
        x += 6 * scale
    p.write(os.path.join(ROOT, "Textures", "Logos.png"))


def banners():
    """The two default banners, 32 x 32 each: a split field with a diamond."""
    p = Picture(64, 32)
    for i, (a, b) in enumerate((((180, 30, 30), (240, 220, 200)), ((30, 60, 160), (220, 220, 220)))):
        x0 = i * 32
        for y in range(32):
            for x in range(32):
                c = a if (x < 16) != (y < 16) else b
                if abs(x - 15.5) + abs(y - 15.5) < 8:
                    c = (230, 190, 60)
                edge = x in (0, 31) or y in (0, 31)
                p.set(x0 + x, y, (20, 20, 20, 255) if edge else (c[0], c[1], c[2], 255))
    p.write(os.path.join(ROOT, "Banners", "Banners.png"))


def arrows():
    """The edge grid: 16 frames of 32 x 32 by the four mask bits (1 the top edge, 2 the left
    edge, 4 the upper-left corner, 8 the upper-right corner)."""
    p = Picture(512, 32)
    mark = (255, 255, 255, 220)
    for mask in range(16):
        x0 = mask * 32
        if mask & 1:
            p.rect(x0 + 2, 0, x0 + 30, 2, mark)
            for t in range(5):
                p.rect(x0 + 16 - t, 2 + t, x0 + 16 + t + 1, 3 + t, mark)
        if mask & 2:
            p.rect(x0, 2, x0 + 2, 30, mark)
            for t in range(5):
                p.rect(x0 + 2 + t, 16 - t, x0 + 3 + t, 16 + t + 1, mark)
        if mask & 4:
            for t in range(8):
                p.rect(x0 + t, t, x0 + t + 2, t + 2, mark)
        if mask & 8:
            for t in range(8):
                p.rect(x0 + 30 - t, t, x0 + 32 - t, t + 2, mark)
    p.write(os.path.join(ROOT, "Textures", "Arrows.png"))


# The frames of the map symbols after the first eight shapes: the pictures of the placement
# marks (the game's mark palette names these frames). Each is (kind, colour): "fill" a tile filled
# with a see-through colour in a brighter outline, "cross" a red cross, "ring" a point, "arrow"
# the front of a building (frames 20-23: up, right, down, left).
MARK_FRAMES = {
    8: ("fill", (230, 50, 40)),     # building footprint, result 0 (refused)
    9: ("fill", (60, 200, 70)),     # result 1
    10: ("fill", (200, 210, 60)),   # result 2
    11: ("fill", (60, 200, 200)),   # result 3
    12: ("ring", (80, 140, 240)),   # patrol point
    13: ("fill", (150, 100, 50)),   # tunnel line
    14: ("fill", (170, 170, 180)),  # wall line
    15: ("cross", (230, 50, 40)),   # wall line, refused
    16: ("fill", (210, 180, 120)),  # flattening and road line
    17: ("cross", (230, 50, 40)),   # refused
    18: ("fill", (110, 80, 50)),    # trench line
    19: ("cross", (230, 50, 40)),   # refused
    20: ("arrow", 0), 21: ("arrow", 1), 22: ("arrow", 2), 23: ("arrow", 3),
    24: ("ring", (60, 200, 220)),   # bridge candidate, piece code 2
    25: ("fill", (60, 200, 220)),   # bridge piece
    26: ("cross", (230, 50, 40)),   # bridge piece impossible
    27: ("fill", (240, 150, 40)),   # mine line or area
    29: ("ring", (60, 200, 70)),    # first point
    30: ("ring", (80, 140, 240)),   # second point
    31: ("fill", (170, 90, 220)),   # air-bridge line
    61: ("fill", (90, 50, 120)),    # tunnel overlay
    63: ("cross", (240, 150, 40)),  # mine line or area, refused
}


def symbols():
    """Map symbols, 64 frames of 32 x 32 in an 8 x 8 grid: eight shapes (ring, cross, square,
    triangle, diamond, star, arrow, dot), then the placement marks (MARK_FRAMES); the frames the
    table leaves out stay empty."""
    p = Picture(256, 256)
    ink = (255, 230, 80, 255)
    for f in range(8):
        x0 = f * 32
        for y in range(32):
            for x in range(32):
                u, v = x + 0.5 - 16, y + 0.5 - 16
                r = math.hypot(u, v)
                a = math.atan2(v, u)
                inside = [
                    9 <= r <= 12,
                    abs(abs(u) - abs(v)) < 2.5 and r < 12,
                    max(abs(u), abs(v)) <= 11 and max(abs(u), abs(v)) >= 8,
                    v < 10 and v > -11 and abs(u) * 2 < v + 11,
                    abs(u) + abs(v) <= 12,
                    r < 6 + 6 * abs(math.cos(2.5 * a)),
                    (abs(u) < 3 and -10 < v < 6) or (v >= 0 and v < 10 and abs(u) < 10 - v),
                    r <= 6,
                ][f]
                if inside:
                    p.set(x0 + x, y, ink)
    for f, (kind, colour) in MARK_FRAMES.items():
        x0, y0 = (f % 8) * 32, (f // 8) * 32
        for y in range(32):
            for x in range(32):
                u, v = x + 0.5 - 16, y + 0.5 - 16
                edge = min(x, y, 31 - x, 31 - y) < 2
                if kind == "fill":
                    p.set(x0 + x, y0 + y, tuple(min(255, c + 40) for c in colour) + (230,) if edge else colour + (130,))
                elif kind == "cross":
                    if abs(abs(u) - abs(v)) < 3 and max(abs(u), abs(v)) < 13:
                        p.set(x0 + x, y0 + y, colour + (255,))
                    elif edge:
                        p.set(x0 + x, y0 + y, colour + (200,))
                elif kind == "ring":
                    if 8 <= math.hypot(u, v) <= 12:
                        p.set(x0 + x, y0 + y, colour + (255,))
                else:
                    # A white arrow pointing out of the building, turned a quarter per rotation.
                    for _ in range(colour):
                        u, v = v, -u
                    if (abs(u) < 3 and -2 < v < 12) or (-12 < v <= -2 and abs(u) < 12 + v):
                        p.set(x0 + x, y0 + y, (250, 250, 250, 255))
    p.write(os.path.join(ROOT, "Textures", "Symbolic.png"))
    with open(os.path.join(ROOT, "Textures", "Symbolic.txt"), "w") as f:
        f.write("# Textures\\Symbolic.tex: the map symbols drawn on tiles (written by tools/sample_pictures.py):\n"
                "# eight shapes (ring, cross, square, triangle, diamond, star, arrow, dot), then the pictures\n"
                "# of the placement marks; the mark palette maps mark codes to these frames.\n"
                "frames 64\n")
        for n in range(64):
            f.write("image png Symbolic.png part %d %d 32 32 alpha\n" % ((n % 8) * 32, (n // 8) * 32))


TAB_PICTURES = ("building", "tank", "helicopter", "civil", "builder")


def tab_pictures():
    """The tabs of the building panel, 40 x 20 each side by side: buildings, armed tanks, armed
    helicopters, civil units and the builder, on the dark fill (row 0) and, for the current tab,
    on the pressed fill (row 1)."""
    p = Picture(200, 40)
    for row, fill in ((0, (24, 36, 48, 255)), (1, (64, 88, 120, 255))):
        for i, what in enumerate(TAB_PICTURES):
            x0, y0 = i * 40, row * 20
            p.rect(x0, y0, x0 + 40, y0 + 20, (200, 180, 120, 255))
            p.rect(x0 + 1, y0 + 1, x0 + 39, y0 + 20, fill)
            ink = WHITE if row == 1 else (200, 200, 190, 255)
            cx, cy = x0 + 20, y0 + 11
            if what == "building":
                p.rect(cx - 8, cy - 2, cx + 8, cy + 6, ink)
                for k in range(9):
                    p.rect(cx - k, cy - 2 - (8 - k) // 2, cx + k, cy - 1 - (8 - k) // 2, ink)
            elif what == "tank":
                p.rect(cx - 9, cy + 1, cx + 9, cy + 6, ink)
                p.rect(cx - 4, cy - 3, cx + 4, cy + 1, ink)
                p.rect(cx + 4, cy - 2, cx + 12, cy, ink)
            elif what == "helicopter":
                p.rect(cx - 12, cy - 6, cx + 12, cy - 5, ink)
                p.rect(cx - 1, cy - 5, cx + 1, cy - 2, ink)
                p.rect(cx - 6, cy - 2, cx + 4, cy + 4, ink)
                p.rect(cx + 4, cy - 1, cx + 12, cy + 1, ink)
            elif what == "civil":
                p.rect(cx - 9, cy - 4, cx + 3, cy + 4, ink)
                p.rect(cx + 3, cy - 1, cx + 9, cy + 4, ink)
                for wx in (cx - 6, cx + 5):
                    p.rect(wx - 2, cy + 4, wx + 2, cy + 7, ink)
            else:
                p.rect(cx - 9, cy + 2, cx + 5, cy + 6, ink)
                for k in range(10):
                    p.rect(cx - 2 + k, cy + 1 - k, cx + k, cy + 3 - k, ink)
                p.rect(cx + 7, cy - 9, cx + 11, cy - 6, ink)
    p.write(os.path.join(ROOT, "Interface", "Tabs.png"))


def glows():
    """Light textures of meshes, 32 x 32 each: head light, its alpha form, two round lights, snow."""
    p = Picture(160, 32)
    for y in range(32):
        for x in range(32):
            r = math.hypot(x + 0.5 - 16, y + 0.5 - 16) / 16
            k = max(0.0, 1 - r)
            p.set(x, y, (int(255 * k), int(250 * k), int(220 * k), 255))             # additive head light
            p.set(32 + x, y, (255, 250, 220, int(255 * k * k)))                      # head light by alpha
            p.set(64 + x, y, (int(255 * k * k), int(230 * k * k), int(160 * k), 255))  # warm light
            p.set(96 + x, y, (int(160 * k), int(200 * k * k), int(255 * k * k), 255))  # cold light
            n = (x * 7919 + y * 104729 + x * y * 31) % 97
            p.set(128 + x, y, (235 + n % 20, 240 + n % 15, 250, 200 + n // 2 % 56))   # snow
    p.write(os.path.join(ROOT, "Textures", "Glows.png"))


def effects():
    """The pictures of the effect meshes: a 4 x 4 atlas of a fireball growing and burning out
    (frames row by row, 32 x 32 each), then a smoke puff, a muzzle flash, a beam cross-section and
    a spark, 32 x 32 each, all drawn by alpha."""
    p = Picture(256, 128)
    for f in range(16):
        ox, oy = (f % 4) * 32, (f // 4) * 32
        t = f / 15.0
        radius = 6 + 9 * math.sqrt(t)
        heat = 1 - t
        for y in range(32):
            for x in range(32):
                dx, dy = x + 0.5 - 16, y + 0.5 - 16
                # A lumpy edge that turns with the frame.
                lump = 1 + 0.07 * math.sin(5 * math.atan2(dy, dx) + f) + 0.04 * math.sin(11 * math.atan2(dy, dx) - 2 * f)
                r = math.hypot(dx, dy) / (radius * lump)
                if r >= 1:
                    continue
                core = max(0.0, 1 - r / max(0.2, 0.8 * heat))
                red = 255
                green = int(90 + 165 * max(core, heat * (1 - r * r)))
                blue = int(30 + 210 * core * heat)
                dark = 0.3 + 0.7 * (1 - t * r)
                a = min(1.0, 1.4 * (1 - r ** 3)) * (0.3 + 0.7 * heat)
                p.set(ox + x, oy + y, (int(red * dark), int(green * dark), int(blue * dark), int(255 * a)))
    for y in range(32):
        for x in range(32):
            dx, dy = x + 0.5 - 16, y + 0.5 - 16
            r = math.hypot(dx, dy) / 15.5
            n = 0.5 + 0.25 * math.sin(dx * 0.7 + math.sin(dy * 0.5)) + 0.25 * math.sin(dy * 0.6 - dx * 0.3)
            k = max(0.0, 1 - r)
            grey = int(140 + 70 * n)
            p.set(128 + x, y, (grey, grey, grey, int(255 * min(1.0, 1.6 * k) * (0.7 + 0.3 * n))))
            star = max(0.0, 1 - min(abs(dx), abs(dy)) / 3.0) * max(0.0, 1 - r) + max(0.0, 1 - r * 2.2)
            star = min(1.0, star)
            p.set(160 + x, y, (255, int(200 + 55 * star), int(120 + 135 * star * star), int(255 * star)))
            across = max(0.0, 1 - abs(dx) / 16.0)
            p.set(192 + x, y, (255, int(255 * across ** 3), int(255 * across ** 3), int(255 * across * across)))
            spark = max(0.0, 1 - r * 1.6)
            p.set(224 + x, y, (255, 255, int(180 + 75 * spark), int(255 * spark)))
    p.write(os.path.join(ROOT, "Textures", "Effects.png"))


# The pointer shapes: (hot spot x, y, animation kind, period, drawing). Shape n is image n of
# Interface\CursorsMM.tex; each image holds four 32 x 32 animation frames in a 2 x 2 grid.
ARROW = [(1, 1), (1, 23), (6, 18), (10, 27), (14, 25), (10, 17), (17, 17)]


def inside(poly, x, y):
    hit = False
    j = len(poly) - 1
    for i in range(len(poly)):
        (xi, yi), (xj, yj) = poly[i], poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def fill_poly(p, ox, oy, poly, colour, outline=(0, 0, 0, 255)):
    for y in range(32):
        for x in range(32):
            if inside(poly, x + 0.5, y + 0.5):
                edge = not all(inside(poly, x + 0.5 + dx, y + 0.5 + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
                p.set(ox + x, oy + y, outline if edge else colour)


def ring(p, ox, oy, cx, cy, r, width, colour):
    for y in range(32):
        for x in range(32):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if abs(d - r) <= width / 2:
                p.set(ox + x, oy + y, colour)


def disc(p, ox, oy, cx, cy, r, colour):
    for y in range(32):
        for x in range(32):
            if math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= r:
                p.set(ox + x, oy + y, colour)


def cross_hair(p, ox, oy, f, colour, r=9):
    rr = r + (f % 2)
    ring(p, ox, oy, 16, 16, rr, 2.2, (0, 0, 0, 255))
    ring(p, ox, oy, 16, 16, rr, 1.2, colour)
    for a, b in ((2, 10), (22, 30)):
        p.rect(ox + 15, oy + a, ox + 17, oy + b, colour)
        p.rect(ox + a, oy + 15, ox + b, oy + 17, colour)


def arrow_with(badge):
    def draw(p, ox, oy, f):
        fill_poly(p, ox, oy, ARROW, (250, 250, 250, 255))
        if badge is not None:
            badge(p, ox, oy, f)
    return draw


def badge_disc(colour):
    return lambda p, ox, oy, f: (disc(p, ox, oy, 24, 24, 6.5, (0, 0, 0, 255)),
                                 disc(p, ox, oy, 24, 24, 5 + (f % 2) * 0.7, colour))


def badge_letter(ch, colour):
    def draw(p, ox, oy, f):
        p.rect(ox + 18, oy + 17, ox + 31, oy + 31, (0, 0, 0, 200))
        glyph(p, ch, ox + 20, oy + 19 + (1 if f in (1, 2) else 0), 2, colour)
    return draw


def move_arrows(colour):
    def draw(p, ox, oy, f):
        d = f % 2
        for poly in ([(16, 2 + d), (21, 8 + d), (11, 8 + d)], [(16, 30 - d), (21, 24 - d), (11, 24 - d)],
                     [(2 + d, 16), (8 + d, 11), (8 + d, 21)], [(30 - d, 16), (24 - d, 11), (24 - d, 21)]):
            fill_poly(p, ox, oy, poly, colour)
        disc(p, ox, oy, 16, 16, 3, (0, 0, 0, 255))
        disc(p, ox, oy, 16, 16, 2, colour)
    return draw


def forbidden(p, ox, oy, f):
    ring(p, ox, oy, 16, 16, 10, 4, (0, 0, 0, 255))
    ring(p, ox, oy, 16, 16, 10, 2.5, (220, 40, 40, 255))
    for i in range(-8, 9):
        p.rect(ox + 16 + i - 1, oy + 16 + i - 1, ox + 16 + i + 2, oy + 16 + i + 2, (220, 40, 40, 255))


def bracket(colour):
    def draw(p, ox, oy, f):
        s = 3 + f
        for x0, y0, dx, dy in ((s, s, 1, 1), (31 - s, s, -1, 1), (s, 31 - s, 1, -1), (31 - s, 31 - s, -1, -1)):
            for i in range(7):
                p.set(ox + x0 + dx * i, oy + y0, colour)
                p.set(ox + x0, oy + y0 + dy * i, colour)
                p.set(ox + x0 + dx * i, oy + y0 + dy, (0, 0, 0, 255))
                p.set(ox + x0 + dx, oy + y0 + dy * i, (0, 0, 0, 255))
    return draw



def dots(n, colour):
    def draw(p, ox, oy, f):
        for i in range(n):
            disc(p, ox, oy, 10 + 6 * i, 29, 2.2, (0, 0, 0, 255))
            disc(p, ox, oy, 10 + 6 * i, 29, 1.5, colour)
    return draw


def feedback(colour):
    def draw(p, ox, oy, f):
        ring(p, ox, oy, 16, 16, 3 + 4 * f, 2, colour)
    return draw


def house(p, ox, oy, f):
    fill_poly(p, ox, oy, [(20, 24), (25, 19), (30, 24), (30, 31), (20, 31)], (230, 200, 90, 255))


WHITE, RED, GREEN, BLUE, YELLOW, CYAN, ORANGE, GREY = ((250, 250, 250, 255), (230, 50, 40, 255),
                                                      (60, 210, 80, 255), (70, 120, 240, 255),
                                                      (240, 220, 50, 255), (60, 220, 230, 255),
                                                      (240, 150, 40, 255), (150, 150, 150, 255))
CURSOR_SHAPES = [
    (1, 1, 0, 8, arrow_with(None)),                          # 0 the interface's arrow
    (1, 1, 0, 8, arrow_with(badge_disc(GREY))),              # 1
    (1, 1, 0, 8, arrow_with(badge_disc(WHITE))),             # 2
    (16, 16, 1, 4, move_arrows(YELLOW)),                     # 3 turning the view
    (1, 1, 0, 8, arrow_with(badge_disc(GREEN))),             # 4 select
    (16, 16, 1, 6, bracket(GREEN)),                          # 5 the object would be selected
    (1, 1, 0, 8, arrow_with(badge_letter("E", CYAN))),       # 6 escort
    (1, 1, 1, 6, arrow_with(badge_letter("R", YELLOW))),     # 7 patrol
    (1, 1, 1, 6, arrow_with(badge_letter("A", CYAN))),       # 8 take up
    (1, 1, 1, 6, arrow_with(badge_letter("V", CYAN))),       # 9 put down
    (16, 16, 1, 5, move_arrows(GREEN)),                      # 10 move
    (16, 16, 1, 6, lambda p, ox, oy, f: cross_hair(p, ox, oy, f, BLUE)),            # 11 spy flight
    (1, 1, 1, 6, arrow_with(badge_letter("R", GREEN))),      # 12 repair
    (1, 1, 1, 6, arrow_with(badge_letter("O", ORANGE))),     # 13 convert
    (16, 16, 1, 4, lambda p, ox, oy, f: cross_hair(p, ox, oy, f, RED)),            # 14 attack
    (16, 16, 1, 3, lambda p, ox, oy, f: cross_hair(p, ox, oy, f, ORANGE, 11)),     # 15 super attack
    (1, 1, 1, 6, arrow_with(badge_letter("N", GREEN))),      # 16 enter
    (1, 1, 1, 6, arrow_with(badge_letter("T", YELLOW))),     # 17
    (1, 1, 0, 8, arrow_with(badge_letter("1", WHITE))),      # 18
    (0, 0, 0, 8, dots(3, YELLOW)),                           # 19 line formation overlay
    (1, 1, 0, 8, arrow_with(badge_letter("2", WHITE))),      # 20
    (1, 1, 0, 8, arrow_with(badge_letter("3", WHITE))),      # 21
    (1, 1, 0, 8, arrow_with(badge_letter("4", WHITE))),      # 22
    (1, 1, 0, 8, arrow_with(badge_letter("5", WHITE))),      # 23
    (1, 1, 1, 6, arrow_with(badge_letter("6", ORANGE))),     # 24
    (16, 16, 0, 8, forbidden),                               # 25 nothing to do here
    (16, 16, 1, 6, bracket(YELLOW)),                         # 26 a target for the pending command
    (16, 16, 1, 6, move_arrows(CYAN)),                       # 27 placing; also the square formation overlay
    (0, 0, 1, 8, lambda p, ox, oy, f: disc(p, ox, oy, 27, 5, 3 + f % 2, RED)),    # 28 recording overlay
    (0, 0, 0, 8, house),                                     # 29 a building commands
    (0, 0, 0, 8, dots(2, WHITE)),                            # 30 formation overlay
    (0, 0, 0, 8, dots(3, CYAN)),                             # 31 a platoon commands
    (16, 16, 0, 2, feedback(GREEN)),                         # 32 feedback after an order
    (16, 16, 0, 2, feedback(YELLOW)),                        # 33
    (16, 16, 1, 2, feedback(RED)),                           # 34
    (16, 16, 1, 2, feedback(CYAN)),                          # 35
]


def cursors():
    """The pointer shapes in a 6 x 6 sheet of 64 x 64 images, and their texture description."""
    p = Picture(384, 384)
    lines = ["# Interface\\CursorsMM.tex: the mouse pointer shapes (written by tools/sample_pictures.py).",
             "# Image n is shape n: four animation frames in a 2 x 2 grid of 32 x 32 cells; its extra values",
             "# are the hot spot x and y (pixels of a cell), the animation kind (0 loop, 1 ping-pong) and",
             "# the period in frames per step.",
             "frames %d" % len(CURSOR_SHAPES)]
    for n, (hx, hy, kind, period, draw) in enumerate(CURSOR_SHAPES):
        x0, y0 = (n % 6) * 64, (n // 6) * 64
        for f in range(4):
            draw(p, x0 + (f & 1) * 32, y0 + (f >> 1) * 32, f)
        lines.append("image png CursorsMM.png part %d %d 64 64 alpha extra %d %d %d %d" % (x0, y0, hx, hy, kind, period))
    p.write(os.path.join(ROOT, "Interface", "CursorsMM.png"))
    with open(os.path.join(ROOT, "Interface", "CursorsMM.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def bar_icons():
    """The interface bar's button pictures, 8 cells of 32 x 32 on the dark fill of the frames, each
    drawn in the middle 20 x 20 texels: next land (an arrow), tunnels (an arch), the information
    panel (a framed page), research (a flask), simple or advanced commands (a plus), alliances (two
    rings), giving money (a coin) and objectives (a flag)."""
    fill = (0x18, 0x24, 0x30, 255)
    ink = (240, 232, 200, 255)
    p = Picture(256, 32, fill)
    none = ink  # the shapes have no dark outline: they stand on the dark fill
    fill_poly(p, 0, 0, [(9, 13), (17, 13), (17, 9), (24, 16), (17, 23), (17, 19), (9, 19)], ink, none)
    ring(p, 32, 0, 16, 20, 7, 3, ink)
    p.rect(32, 20, 64, 32, fill)
    p.rect(32 + 7, 20, 32 + 10, 25, ink)
    p.rect(32 + 22, 20, 32 + 25, 25, ink)
    p.rect(32 + 6, 25, 32 + 26, 26, ink)
    p.rect(64 + 9, 8, 64 + 23, 24, ink)
    p.rect(64 + 11, 10, 64 + 21, 22, fill)
    for y in (12, 15, 18):
        p.rect(64 + 12, y, 64 + 20, y + 1, ink)
    fill_poly(p, 96, 0, [(14, 7), (18, 7), (18, 13), (24, 24), (8, 24), (14, 13)], ink, none)
    p.rect(96 + 15, 8, 96 + 17, 13, fill)
    p.rect(128 + 14, 8, 128 + 18, 24, ink)
    p.rect(128 + 8, 14, 128 + 24, 18, ink)
    ring(p, 160, 0, 12, 16, 5, 2, ink)
    ring(p, 160, 0, 20, 16, 5, 2, ink)
    disc(p, 192, 0, 16, 16, 8, ink)
    disc(p, 192, 0, 16, 16, 6, fill)
    p.rect(192 + 15, 11, 192 + 17, 21, ink)
    p.rect(224 + 10, 7, 224 + 12, 25, ink)
    fill_poly(p, 224, 0, [(12, 8), (24, 11), (12, 15)], ink, none)
    p.write(os.path.join(ROOT, "Interface", "BarIcons.png"))


def map_buttons():
    """The mini-map's button pictures, 12 cells of 16 x 16 on the dark fill: zoom in (a plus), zoom
    out (a minus), the backdrop of the button row (the fill alone), the terrain modes (altitudes:
    contour lines; rendered: a patch of ground colours; flat: one plain colour), the side filters
    (all: a green and a red dot; own: green; enemy: red) and the kind filters (all: a house and a
    dot; buildings: the house; units: the dot)."""
    fill = (0x18, 0x24, 0x30, 255)
    ink = (240, 232, 200, 255)
    p = Picture(192, 16, fill)

    def house(ox, cx):
        p.rect(ox + cx - 3, 8, ox + cx + 3, 13, ink)
        fill_poly(p, ox, 0, [(cx - 4, 8), (cx, 3), (cx + 4, 8)], ink, ink)

    p.rect(0 + 3, 7, 0 + 13, 9, ink)
    p.rect(0 + 7, 3, 0 + 9, 13, ink)
    p.rect(16 + 3, 7, 16 + 13, 9, ink)
    for i, y in enumerate((4, 8, 12)):
        p.rect(48 + 2 + i, y, 48 + 14 - i, y + 1, ink)
    for y in range(3, 13):
        for x in range(3, 13):
            p.set(64 + x, y, (80 + 9 * x, 120 + 6 * y, 60, 255) if (x + y) % 3 else (60, 90, 40, 255))
    p.rect(80 + 3, 3, 80 + 13, 13, (90, 130, 70, 255))
    disc(p, 96, 0, 5, 8, 3, GREEN)
    disc(p, 96, 0, 11, 8, 3, RED)
    disc(p, 112, 0, 8, 8, 3, GREEN)
    disc(p, 128, 0, 8, 8, 3, RED)
    house(144, 5)
    disc(p, 144, 0, 12, 9, 2, ink)
    house(160, 8)
    disc(p, 176, 0, 8, 8, 3, ink)
    p.write(os.path.join(ROOT, "Interface", "MapButtons.png"))


class Cell:
    """A 24 x 24 cell of a picture: drawing in cell coordinates, cut at the cell's edges."""

    SIZE = 24

    def __init__(self, pic, ox, oy):
        self.pic, self.ox, self.oy = pic, ox, oy

    def set(self, x, y, colour):
        if 0 <= x < self.SIZE and 0 <= y < self.SIZE:
            self.pic.set(self.ox + x, self.oy + y, colour)

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(y0, 0), min(y1, self.SIZE)):
            for x in range(max(x0, 0), min(x1, self.SIZE)):
                self.set(x, y, colour)

    def shape(self, test, colour):
        for y in range(self.SIZE):
            for x in range(self.SIZE):
                if test(x + 0.5, y + 0.5):
                    self.set(x, y, colour)

    def disc(self, cx, cy, r, colour):
        self.shape(lambda x, y: math.hypot(x - cx, y - cy) <= r, colour)

    def ring(self, cx, cy, r, width, colour):
        self.shape(lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= width / 2, colour)

    def poly(self, points, colour):
        self.shape(lambda x, y: inside(points, x, y), colour)

    def line(self, x0, y0, x1, y1, width, colour):
        def near(x, y):
            dx, dy = x1 - x0, y1 - y0
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / float(dx * dx + dy * dy or 1)))
            return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= width / 2
        self.shape(near, colour)


WHITE, BLACK = (240, 236, 220, 255), (0, 0, 0, 255)
RED, GREEN, BLUE = (220, 60, 50, 255), (70, 190, 80, 255), (80, 140, 240, 255)
YELLOW, GREY, ORANGE = (240, 210, 60, 255), (130, 130, 130, 255), (230, 140, 40, 255)


def icon_arrow(c, colour=WHITE):
    c.poly([(4, 10), (13, 10), (13, 5), (20, 12), (13, 19), (13, 14), (4, 14)], colour)


def icon_down(c, colour=WHITE):
    c.poly([(10, 4), (14, 4), (14, 12), (19, 12), (12, 20), (5, 12), (10, 12)], colour)


def icon_up(c, colour=WHITE):
    c.poly([(10, 20), (14, 20), (14, 12), (19, 12), (12, 4), (5, 12), (10, 12)], colour)


def icon_cross_hair(c, colour=RED):
    c.ring(12, 12, 6.5, 2, colour)
    for a, b in ((2, 8), (16, 22)):
        c.rect(11, a, 13, b, colour)
        c.rect(a, 11, b, 13, colour)


def icon_mines(c, tiles):
    for x, y in tiles:
        c.disc(x, y, 2.6, ORANGE)
        c.set(int(x), int(y), BLACK)


def icon_bolt(c, colour):
    c.poly([(13, 3), (6, 13), (11, 13), (9, 21), (18, 10), (13, 10), (15, 3)], colour)


def icon_gate(c, bars, colour=WHITE):
    c.rect(4, 5, 6, 20, colour)
    c.rect(18, 5, 20, 20, colour)
    for x in bars:
        c.rect(x, 8, x + 2, 20, GREY)


# The command buttons' pictures by skin number: each a 24 x 24 symbol on the button's face.
COMMAND_ICONS = {
    104: lambda c: (c.disc(12, 14, 6, ORANGE), c.disc(12, 10, 4, YELLOW)),
    106: lambda c: (c.ring(12, 12, 7, 2.5, RED), c.line(7, 17, 17, 7, 2.5, RED)),
    110: lambda c: c.poly([(8, 4), (16, 4), (20, 8), (20, 16), (16, 20), (8, 20), (4, 16), (4, 8)], RED),
    111: icon_arrow,
    112: lambda c: (c.poly([(12, 3), (15, 10), (21, 13), (15, 14), (13, 21), (11, 21), (9, 14), (3, 13), (9, 10)], WHITE)),
    114: lambda c: (c.rect(10, 4, 14, 20, GREEN), c.rect(4, 10, 20, 14, GREEN)),
    115: lambda c: (c.ring(12, 12, 7, 3, BLUE), c.poly([(15, 2), (21, 6), (15, 10)], BLUE)),
    116: lambda c: (c.poly([(12, 3), (20, 11), (15, 11), (15, 20), (9, 20), (9, 11), (4, 11)], GREEN)),
    117: lambda c: icon_mines(c, [(x, y) for x in (6, 12, 18) for y in (6, 12, 18)]),
    118: lambda c: icon_mines(c, [(6, 6), (18, 6), (12, 12), (6, 18), (18, 18)]),
    119: lambda c: icon_mines(c, [(6, 8), (17, 5), (13, 14), (5, 19), (19, 18)]),
    120: lambda c: icon_mines(c, [(5, 19), (9.5, 14.5), (14.5, 9.5), (19, 5)]),
    121: lambda c: (icon_up(c), c.rect(6, 20, 18, 22, GREY)),
    122: lambda c: (icon_down(c), c.rect(6, 20, 18, 22, GREY)),
    123: lambda c: (c.poly([(6, 4), (18, 4), (12, 12)], YELLOW), c.poly([(12, 12), (18, 20), (6, 20)], YELLOW)),
    124: icon_cross_hair,
    127: lambda c: (c.rect(5, 9, 19, 19, ORANGE), c.rect(5, 7, 19, 9, YELLOW), c.rect(11, 9, 13, 19, BLACK)),
    134: lambda c: (c.ring(12, 12, 7.5, 2, BLUE), c.rect(4, 11, 20, 13, BLUE), c.rect(11, 4, 13, 20, BLUE)),
    138: lambda c: icon_bolt(c, YELLOW),
    139: lambda c: (icon_bolt(c, GREY), c.line(5, 19, 19, 5, 2.5, RED)),
    143: lambda c: (c.rect(10, 5, 14, 19, YELLOW), c.rect(5, 10, 19, 14, YELLOW)),
    144: lambda c: (c.line(5, 5, 19, 19, 3.5, RED), c.line(19, 5, 5, 19, 3.5, RED)),
    145: lambda c: (c.rect(6, 4, 8, 21, WHITE), c.poly([(8, 4), (19, 8), (8, 12)], RED)),
    146: lambda c: (c.disc(12, 12, 8, YELLOW), c.rect(11, 6, 13, 18, ORANGE), c.rect(8, 8, 15, 10, ORANGE),
                   c.rect(9, 14, 16, 16, ORANGE)),
    147: lambda c: (c.disc(12, 14, 6.5, GREY), c.rect(11, 3, 13, 8, ORANGE)),
    148: lambda c: (c.poly([(12, 2), (16, 8), (16, 18), (8, 18), (8, 8)], WHITE), c.rect(9, 18, 15, 22, ORANGE)),
    149: lambda c: (c.disc(9, 14, 5.5, YELLOW), c.disc(15, 10, 5.5, YELLOW), c.ring(15, 10, 5.5, 1, ORANGE)),
    163: lambda c: (c.rect(5, 8, 19, 19, ORANGE), c.line(5, 8, 12, 4, 2, YELLOW), c.line(12, 4, 19, 8, 2, YELLOW)),
    181: lambda c: (c.disc(12, 12, 7, WHITE), c.disc(12, 12, 3.5, BLUE), c.disc(12, 12, 1.5, BLACK)),
    182: lambda c: c.poly([(12, 3), (14.5, 9.5), (21, 9.5), (16, 14), (18, 21), (12, 17), (6, 21), (8, 14), (3, 9.5),
                          (9.5, 9.5)], YELLOW),
    183: lambda c: (icon_down(c, GREEN), c.rect(4, 20, 20, 22, GREEN)),
    189: lambda c: (c.poly([(3, 12), (12, 6), (21, 12), (12, 18)], WHITE), c.disc(12, 12, 3, BLUE)),
    190: lambda c: icon_gate(c, []),
    191: lambda c: icon_gate(c, [8, 11, 14]),
    192: lambda c: (icon_gate(c, [11]), c.disc(12, 6, 2.5, GREEN)),
}


def command_face(c, pressed):
    """The face of a command picture: a dark fill (lighter while pressed) in a light frame."""
    c.rect(0, 0, 24, 24, (200, 180, 120, 255))
    c.rect(1, 1, 23, 23, (70, 90, 130, 255) if pressed else (30, 40, 60, 255))


def command_pictures():
    """The command buttons' pictures in one 256 x 256 image: the normal faces in rows 0-3 (ten to a
    row), the pressed faces in rows 4-7, and below them the page arrows and the bars' fills."""
    p = Picture(256, 256)
    for n, number in enumerate(sorted(COMMAND_ICONS)):
        for pressed in (False, True):
            c = Cell(p, (n % 10) * 24, (n // 10 + (4 if pressed else 0)) * 24)
            command_face(c, pressed)
            COMMAND_ICONS[number](c)
    # Page arrows, 16 x 16 at y 192: forward (a right chevron), back (a left chevron), each
    # normal and dimmed.
    for i, (points, colour) in enumerate(((((5, 3), (11, 8), (5, 13)), WHITE), (((11, 3), (5, 8), (11, 13)), WHITE),
                                          (((5, 3), (11, 8), (5, 13)), GREY), (((11, 3), (5, 8), (11, 13)), GREY))):
        c = Cell(p, i * 16, 192)
        c.rect(0, 0, 16, 16, (200, 180, 120, 255))
        c.rect(1, 1, 15, 15, (30, 40, 60, 255))
        c.poly(list(points), colour)
    # Bar fills: health green and shield blue, 8 x 8 at y 208.
    p.rect(0, 208, 8, 216, GREEN)
    p.rect(8, 208, 16, 216, BLUE)
    p.write(os.path.join(ROOT, "Interface", "Commands.png"))
    order = ", ".join(str(number) for number in sorted(COMMAND_ICONS))
    with open(os.path.join(ROOT, "Interface", "Commands.txt"), "w") as f:
        f.write("# Interface\\Commands.tex: the command buttons' pictures (written by tools/sample_pictures.py):\n"
                "# 24 x 24 faces for the skins %s in that order, ten to a row\n"
                "# (pressed faces four rows below), page arrows at y 192, bar fills at y 208.\n"
                "image png Commands.png\n" % order)


if __name__ == "__main__":
    selection()
    tree_shadows()
    logos()
    banners()
    arrows()
    symbols()
    glows()
    effects()
    cursors()
    bar_icons()
    map_buttons()
    command_pictures()
    tab_pictures()
