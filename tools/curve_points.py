#!/usr/bin/env python3
"""Writes units/movement/curve_point_rows.inc: the ten rows of 47 curve points of ground and air steps.

Each row is a path inside one tile, given as offsets from the tile centre in 1/256 tile (x to
the east, y to the south) and the heading of travel at each point (0 north, 64 east). A row is
pinned by its key points (position and heading at points 0, 23 and 46, or at 0 and 46 alone);
between them the path is a cubic Hermite segment whose end tangents follow the key headings, so
that the heading changes smoothly. Points are spaced along the arc length by a quadratic profile
through the key points (a constant spacing where a row has no middle key), and each heading is the
direction of the path at its point. The build does not run this script: run it after changing a
row and commit the output.

    tools/curve_points.py > units/movement/curve_point_rows.inc
"""

import math

POINTS = 47
MIDDLE = 23

# Key points per row: (index, x, y, heading).
ROWS = [
    # 0: from an edge middle to the corner at its side, turning back by three eighths
    [(0, 0, -125, 125), (MIDDLE, 59, -92, 60), (46, 126, -126, 33)],
    # 1: from a corner to the neighbouring corner, a quarter turn
    [(0, -125, -125, 96), (46, 125, -125, 32)],
    # 2: from an edge middle to the opposite diagonal corner, an eighth turn
    [(0, 0, -125, 128), (46, 125, 125, 96)],
    # 3: from an edge middle to the neighbouring edge middle, a quarter turn
    [(0, 0, -124, 128), (MIDDLE, 36, -36, 96), (46, 124, 0, 64)],
    # 4: from the centre to a corner, an eighth turn
    [(0, 0, -1, 0), (46, 124, -124, 32)],
    # 5: from the centre to an edge middle, a quarter turn
    [(0, 0, -1, 0), (46, 125, 0, 64)],
    # 6: from the centre facing a corner to an edge middle, an eighth turn
    [(0, 1, -1, 32), (46, 125, 0, 64)],
    # 7: from the centre facing a corner to the next corner, a quarter turn
    [(0, 1, -1, 32), (46, 124, 124, 96)],
    # 8: straight from the centre to the edge middle of the north
    [(0, 0, -1, 0), (MIDDLE, 0, -51, 0), (46, 0, -125, 0)],
    # 9: straight from the centre to the north-east corner
    [(0, 1, -1, 32), (MIDDLE, 45, -45, 32), (46, 124, -124, 32)],
]


def unit_vector(heading):
    angle = heading * 2.0 * math.pi / 256.0
    return math.sin(angle), -math.cos(angle)


def heading_of(dx, dy):
    return math.atan2(dx, -dy) * 256.0 / (2.0 * math.pi)


class Segment:
    """A cubic Hermite segment between two key points, with a table of its arc length."""

    def __init__(self, a, b):
        (_, x0, y0, h0), (_, x1, y1, h1) = a, b
        chord = math.hypot(x1 - x0, y1 - y0)
        turn = ((h1 - h0 + 128) % 256 - 128) * 2.0 * math.pi / 256.0
        # Tangent length of a circular arc with this chord and turn (the chord for a straight one).
        scale = chord if abs(turn) < 1e-9 else 2.0 * chord * math.tan(turn / 4.0) / math.sin(turn / 2.0)
        u0, u1 = unit_vector(h0), unit_vector(h1)
        self.p0, self.p1 = (x0, y0), (x1, y1)
        self.m0 = (u0[0] * scale, u0[1] * scale)
        self.m1 = (u1[0] * scale, u1[1] * scale)
        self.samples = [0.0]
        previous = self.at(0.0)
        for k in range(1, 4097):
            point = self.at(k / 4096.0)
            self.samples.append(self.samples[-1] + math.hypot(point[0] - previous[0], point[1] - previous[1]))
            previous = point
        self.length = self.samples[-1]

    def at(self, t):
        t2, t3 = t * t, t * t * t
        h00, h10, h01, h11 = 2 * t3 - 3 * t2 + 1, t3 - 2 * t2 + t, -2 * t3 + 3 * t2, t3 - t2
        return tuple(h00 * self.p0[i] + h10 * self.m0[i] + h01 * self.p1[i] + h11 * self.m1[i] for i in range(2))

    def tangent(self, t):
        t2 = t * t
        d00, d10, d01, d11 = 6 * t2 - 6 * t, 3 * t2 - 4 * t + 1, -6 * t2 + 6 * t, 3 * t2 - 2 * t
        return tuple(d00 * self.p0[i] + d10 * self.m0[i] + d01 * self.p1[i] + d11 * self.m1[i] for i in range(2))

    def parameter_at(self, s):
        lo, hi = 0, len(self.samples) - 1
        while hi - lo > 1:
            mid = (lo + hi) // 2
            if self.samples[mid] <= s:
                lo = mid
            else:
                hi = mid
        span = self.samples[hi] - self.samples[lo]
        fraction = 0.0 if span <= 0 else (s - self.samples[lo]) / span
        return (lo + fraction) / (len(self.samples) - 1)


def round_half_away(value):
    return int(math.floor(abs(value) + 0.5)) * (1 if value >= 0 else -1)


def make_row(keys):
    segments = [Segment(keys[k], keys[k + 1]) for k in range(len(keys) - 1)]
    total = sum(s.length for s in segments)
    if len(segments) == 1:
        arc = [total * i / (POINTS - 1) for i in range(POINTS)]
    else:
        # s(i) = a i^2 + b i through (0, 0), (23, first length), (46, total).
        first = segments[0].length
        a = (total - 2.0 * first) / (2.0 * MIDDLE * MIDDLE)
        b = (first - a * MIDDLE * MIDDLE) / MIDDLE
        arc = [a * i * i + b * i for i in range(POINTS)]
    points = []
    key_at = {k[0]: k for k in keys}
    for i in range(POINTS):
        if i in key_at:
            _, x, y, h = key_at[i]
            points.append((x, y, h % 256))
            continue
        s = arc[i]
        index = 0
        while index + 1 < len(segments) and s > segments[index].length:
            s -= segments[index].length
            index += 1
        segment = segments[index]
        t = segment.parameter_at(min(s, segment.length))
        x, y = segment.at(t)
        dx, dy = segment.tangent(t)
        points.append((round_half_away(x), round_half_away(y), round_half_away(heading_of(dx, dy)) % 256))
    return points


def main():
    print("// Written by tools/curve_points.py; do not edit by hand.")
    print("// Row r, point i: {x offset, y offset, heading}.")
    for row, keys in enumerate(ROWS):
        points = make_row(keys)
        print("{ // row %d" % row)
        for start in range(0, POINTS, 8):
            chunk = points[start:start + 8]
            print("    " + " ".join("{%d, %d, %d}," % p for p in chunk))
        print("},")


if __name__ == "__main__":
    main()
