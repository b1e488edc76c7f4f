#!/usr/bin/env python3
"""Writes the text meshes of the campaign's mission globe (content/meshes/NEX*.aod): the globe,
its glow and the space sphere behind it, the markers of the missions (open, in the three later
states, the current one, which rises and sinks with the interface's animation counters, and the
pointer) and the three meshes of the mission button (its turning
frame, the choose and the end pictures). Like tools/building_meshes.py (whose writer it uses) the
build does not run it: run it after changing a shape and commit the meshes.

    tools/globe_meshes.py            (from the repository root)

The globe has radius 0.7 about the origin (it fills its square at the dialog's viewing distance). A marker stands on the globe's surface at longitude 0
and latitude 0, that is on the positive x axis: the globe's key angles turn it to its mission's
place. The space sphere is seen from inside, so its faces are turned inwards.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from building_meshes import Part, write  # noqa: E402


def sphere(part, radius, material, rows=12, columns=24, inwards=False, centre=(0.0, 0.0, 0.0)):
    base = len(part.vertices)
    cx, cy, cz = centre
    for r in range(rows + 1):
        lat = math.pi * r / rows - math.pi / 2
        for c in range(columns + 1):
            lon = 2 * math.pi * c / columns
            part.vertices.append((cx + radius * math.cos(lat) * math.cos(lon),
                                  cy + radius * math.cos(lat) * math.sin(lon), cz + radius * math.sin(lat)))
    for r in range(rows):
        for c in range(columns):
            a = base + r * (columns + 1) + c
            b, d, e = a + 1, a + columns + 1, a + columns + 2
            for tri in ((a, b, e), (a, e, d)):
                if inwards:
                    tri = (tri[0], tri[2], tri[1])
                uv_base = len(part.uvs)
                for v in tri:
                    k = v - base
                    part.uvs.append((2.0 * (k % (columns + 1)) / columns, 1.0 * (k // (columns + 1)) / rows))
                nx, ny, nz = (sum(part.vertices[v][i] - centre[i] for v in tri) / 3.0 for i in range(3))
                length = math.sqrt(nx * nx + ny * ny + nz * nz) or 1.0
                sign = -1.0 if inwards else 1.0
                part.normals.append((sign * nx / length, sign * ny / length, sign * nz / length))
                n = len(part.normals) - 1
                part.faces.append((tri[0], tri[1], tri[2], uv_base, uv_base + 1, uv_base + 2, n, n, n, material))


def ring(part, radius, tube, material, segments=32, sides=6):
    """A torus about the y axis (it faces a camera that looks along y)."""
    base = len(part.vertices)
    for s in range(segments):
        a = 2 * math.pi * s / segments
        for t in range(sides):
            b = 2 * math.pi * t / sides
            r = radius + tube * math.cos(b)
            part.vertices.append((r * math.cos(a), tube * math.sin(b), r * math.sin(a)))
    for s in range(segments):
        for t in range(sides):
            a = base + s * sides + t
            b = base + s * sides + (t + 1) % sides
            d = base + ((s + 1) % segments) * sides + t
            e = base + ((s + 1) % segments) * sides + (t + 1) % sides
            for tri in ((a, d, e), (a, e, b)):
                uv_base = len(part.uvs)
                part.uvs += [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0)]
                part.normals.append((0.0, 1.0, 0.0))
                n = len(part.normals) - 1
                part.faces.append((tri[0], tri[1], tri[2], uv_base, uv_base + 1, uv_base + 2, n, n, n, material))


RADIUS = 0.7


def spike(part, height, width, material, start=RADIUS):
    """A four-sided pyramid on the positive x axis from `start` outwards."""
    base = len(part.vertices)
    w = width / 2
    part.vertices += [(start, -w, -w), (start, w, -w), (start, w, w), (start, -w, w), (start + height, 0.0, 0.0)]
    for tri in ((0, 1, 4), (1, 2, 4), (2, 3, 4), (3, 0, 4), (0, 2, 1), (0, 3, 2)):
        uv_base = len(part.uvs)
        part.uvs += [(0.0, 0.0), (1.0, 0.0), (0.5, 1.0)]
        part.normals.append((1.0, 0.0, 0.0))
        n = len(part.normals) - 1
        part.faces.append((base + tri[0], base + tri[1], base + tri[2], uv_base, uv_base + 1, uv_base + 2, n, n, n,
                           material))


def main():
    globe = Part("Globe")
    sphere(globe, RADIUS, 0)
    write("NEXGLOBE1", ["GlobeLand.tex"], globe, [])
    glow = Part("Glow")
    ring(glow, RADIUS + 0.03, 0.02, 0)
    write("NEXGLOW1", ["MarkerCyan.tex"], glow, [])
    space = Part("Space")
    sphere(space, 8.0, 0, rows=10, columns=20, inwards=True)
    write("NEXSPACE1", ["GlobeSpace.tex"], space, [])
    for name, texture, height in (("NEXMISSION1", "MarkerBlue.tex", 0.1), ("NEXMISSION2", "MarkerYellow.tex", 0.15),
                                  ("NEXMISSION3", "MarkerRed.tex", 0.1), ("NEXMISSION4", "MarkerOrange.tex", 0.1),
                                  ("NEXMISSION5", "MarkerCyan.tex", 0.1)):
        marker = Part("Marker")
        if name == "NEXMISSION2":
            # The current mission's spike rises and sinks back with the interface's animation
            # counters while the pointer's arrival blinks (frames 0 to 12).
            blink = Part("Blink")
            spike(blink, height, 0.06, 0)
            blink.animation = ["Animation 0,13", "{", "  Translation 0,0.0000,0.0000,0.0000",
                               "  Translation 6,0.0800,0.0000,0.0000", "  Translation 12,0.0000,0.0000,0.0000", "}"]
            marker.children.append(blink)
        else:
            spike(marker, height, 0.06, 0)
        write(name, [texture], marker, [])
    pointer = Part("Pointer")
    spike(pointer, 0.25, 0.03, 0, start=RADIUS + 0.02)
    write("NEXMISSIONS", ["MarkerYellow.tex"], pointer, [])
    frame = Part("Frame")
    ring(frame, 0.9, 0.08, 0, sides=8)
    write("NEXSTART", ["MeshMetal.tex"], frame, [])
    choose = Part("Choose")
    sphere(choose, 0.7, 0, rows=8, columns=16)
    write("NEXSTARTG", ["GlobeLand.tex"], choose, [])
    end = Part("End")
    sphere(end, 0.6, 0, rows=6, columns=12)
    write("NEXEND", ["MarkerRed.tex"], end, [])


if __name__ == "__main__":
    main()
