#!/usr/bin/env python3
"""Writes the text meshes of the sample buildings and of the copulas that erect them
(content/meshes/<Name>.aod). Every shape is made of boxes; the build does not run this script:
run it after changing a shape and commit the meshes (meshbuild turns them into ".msh" files at
every build).

    tools/building_meshes.py            (from the repository root)

Coordinates are in tiles: x to the east, y to the south (the file stores -y), z up; tile (0, 0)
of the footprint spans x 0..1 and y 0..1. Each building has one footprint box per tile, the
approach points (HT1-HT4) before its four sides, the departure points (SM1-SM4) a little further
out, the two slot-effect points (CH1, CH2) on its roof, the copula offset (IN) at its first tile,
the centre of its footprint (CE: the previews turn the building about it, effects aim away from it)
and, where units enter, the entrance (MV).

A copula has three animations: 1 opens it (its two roof halves slide apart), 2 shows the
building rise inside it (a block grows from the ground) and 3 is its working loop (a crane arm
turns once around).
"""
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "meshes")

# The six faces of a box over its eight corners (index: x high + 2 * y high + 4 * top), two
# triangles each, with the normal of the face (in file coordinates) and the two coordinates of a
# corner that its texture follows.
FACES = [
    ((0, 2, 3), (0, 3, 1), (0, 0, -1), "xy"),
    ((4, 5, 7), (4, 7, 6), (0, 0, 1), "xy"),
    ((0, 1, 5), (0, 5, 4), (0, -1, 0), "xz"),
    ((2, 6, 7), (2, 7, 3), (0, 1, 0), "xz"),
    ((0, 4, 6), (0, 6, 2), (-1, 0, 0), "yz"),
    ((1, 3, 7), (1, 7, 5), (1, 0, 0), "yz"),
]


def f(v):
    return "%.4f" % v


class Part:
    """One part of a mesh: boxes with their materials, an optional position, animation and
    nested parts."""

    def __init__(self, name, position=None):
        self.name = name
        self.position = position
        self.vertices, self.uvs, self.normals, self.faces = [], [], [], []
        self.animation = None
        self.children = []

    def box(self, x0, y0, z0, x1, y1, z1, material):
        base = len(self.vertices)
        for i in range(8):
            x = x1 if i & 1 else x0
            y = y1 if i & 2 else y0
            z = z1 if i & 4 else z0
            self.vertices.append((x, -y, z))
        for tri_a, tri_b, normal, plane in FACES:
            for tri in (tri_a, tri_b):
                uv_base = len(self.uvs)
                for corner in tri:
                    x, y, z = self.vertices[base + corner]
                    a, b = {"xy": (x, y), "xz": (x + y, z), "yz": (y - x, z)}[plane]
                    self.uvs.append((2 * a, 2 * b))
                self.normals.append(normal)
                n = len(self.normals) - 1
                self.faces.append((base + tri[0], base + tri[1], base + tri[2],
                                   uv_base, uv_base + 1, uv_base + 2, n, n, n, material))

    def lines(self, indent, extra=()):
        pad = " " * indent
        out = [pad + "Object " + self.name, pad + "{"]
        inner = pad + "  "
        if self.position:
            out.append(inner + "Position " + ",".join(f(v) for v in self.position))
        out += [inner + "VertexList %d" % len(self.vertices), inner + "{"]
        out += [inner + "  Vertex " + ",".join(f(c) for c in v) for v in self.vertices]
        out += [inner + "}", inner + "UVVertexList %d" % len(self.uvs), inner + "{"]
        out += [inner + "  UVVertex " + ",".join(f(c) for c in uv) for uv in self.uvs]
        out += [inner + "}", inner + "NormalList %d" % len(self.normals), inner + "{"]
        out += [inner + "  Normal " + ",".join(f(c) for c in n) for n in self.normals]
        out += [inner + "}", inner + "FaceList %d" % len(self.faces), inner + "{"]
        out += [inner + "  Face " + ",".join(str(c) for c in face) for face in self.faces]
        out.append(inner + "}")
        out += [inner + line for line in extra]
        if self.animation:
            out += [inner + line for line in self.animation]
        for child in self.children:
            out += child.lines(indent + 2)
        out.append(pad + "}")
        return out


def boxes(size, height):
    """The footprint boxes of a size x size building, all of one height."""
    rows = ["Boxes %d" % (size * size), "{"]
    for ty in range(size):
        for tx in range(size):
            rows.append("  Box %s,%s,%s,0,0,0,0,0,0,0,0,0" % (f(tx + 0.5), f(-(ty + 0.5)), f(height)))
    return rows + ["}"]


def slots(size, roof, entrance=None, dock=None):
    """Approach and departure points before the four sides, slot effects on the roof, the copula
    offset at the first tile, an entrance when given (x, y) and, when given, a dock: the point
    inside where units appear and the point outside its gate where they leave ((x, y), (x, y))."""
    c = size / 2.0
    sides = [(c, -0.4), (size + 0.4, c), (c, size + 0.4), (-0.4, c)]
    further = [(c, -1.2), (size + 1.2, c), (c, size + 1.2), (-1.2, c)]
    rows = []
    for i, (x, y) in enumerate(sides):
        rows.append("Slot HT%d,%s,%s,0.0000,0.0000" % (i + 1, f(x), f(-y)))
    for i, (x, y) in enumerate(further):
        rows.append("Slot SM%d,%s,%s,0.0000" % (i + 1, f(x), f(-y)))
    rows.append("Slot CH1,%s,%s,%s" % (f(0.5), f(-0.5), f(roof)))
    rows.append("Slot CH2,%s,%s,%s" % (f(size - 0.5), f(-(size - 0.5)), f(roof)))
    rows.append("Slot IN,0.5000,-0.5000,0.0000")
    rows.append("Slot CE,%s,%s,0.0000" % (f(c), f(-c)))
    if entrance:
        x, y = entrance
        rows.append("Slot MV,%s,%s,0.0000,%s,%s,0.0000" % (f(x), f(-y), f(x), f(-(y - 1))))
    if dock:
        (ix, iy), (ox, oy) = dock
        rows.append("Slot PR,%s,%s,0.0000,%s,%s,0.0000" % (f(ix), f(-iy), f(ix), f(-(iy - 1))))
        rows.append("Slot MV,%s,%s,0.0000,%s,%s,0.0000" % (f(ox), f(-oy), f(ox), f(-(oy - 1))))
    return ["Slots %d" % len(rows), "{"] + ["  " + r for r in rows] + ["}"]


def write(name, materials, root, extra):
    text = ["Static", "{", "PlugIn 133", "}", "Materials %d" % len(materials), "{"]
    text += ["  Texture " + m for m in materials]
    text += ["}"] + root.lines(0, extra)
    with open(os.path.join(ROOT, name + ".aod"), "w", newline="\n") as out:
        out.write("\n".join(text) + "\n")


WALL, METAL, ROOF, SCAFFOLD = 0, 1, 2, 3
BUILDING_MATERIALS = ["MeshWall.tex", "MeshMetal.tex", "MeshRoof.tex"]


def headquarters():
    """The base: a broad hall with a command tower and a mast, 3 x 3 tiles."""
    p = Part("Headquarters")
    p.box(0.15, 0.15, 0.0, 2.85, 2.85, 0.70, WALL)
    p.box(0.10, 0.10, 0.70, 2.90, 2.90, 0.80, ROOF)
    p.box(0.90, 0.90, 0.80, 2.10, 2.10, 1.50, WALL)
    p.box(0.85, 0.85, 1.50, 2.15, 2.15, 1.58, ROOF)
    p.box(1.45, 1.45, 1.58, 1.55, 1.55, 2.30, METAL)
    p.box(1.25, 0.05, 0.0, 1.75, 0.15, 0.45, METAL)
    write("Headquarters", BUILDING_MATERIALS, p, boxes(3, 1.5) + slots(3, 0.8, (1.5, 0.0)))


def factory():
    """A factory hall with a saw-tooth roof, a chimney and a gate on its north side, 3 x 3."""
    p = Part("Factory")
    p.box(0.10, 0.30, 0.0, 2.90, 2.90, 0.70, WALL)
    for i in range(3):
        y = 0.35 + i * 0.85
        p.box(0.10, y, 0.70, 2.90, y + 0.40, 0.95, ROOF)
        p.box(0.10, y + 0.40, 0.70, 2.90, y + 0.80, 0.82, ROOF)
    p.box(2.30, 0.40, 0.95, 2.60, 0.70, 1.70, METAL)
    p.box(1.00, 0.10, 0.0, 2.00, 0.30, 0.55, METAL)
    # Units made here appear inside the gate and leave through it to the north.
    write("Factory", BUILDING_MATERIALS, p, boxes(3, 1.0) + slots(3, 0.95, dock=((1.5, 0.5), (1.5, -0.5))))


def power_plant():
    """A power plant: a generator block and two cooling towers, 2 x 2."""
    p = Part("PowerPlant")
    p.box(0.10, 0.10, 0.0, 1.90, 1.90, 0.45, WALL)
    p.box(0.20, 0.20, 0.45, 0.90, 0.90, 1.25, METAL)
    p.box(0.15, 0.15, 1.25, 0.95, 0.95, 1.32, ROOF)
    p.box(1.10, 1.10, 0.45, 1.80, 1.80, 1.05, METAL)
    p.box(1.05, 1.05, 1.05, 1.85, 1.85, 1.12, ROOF)
    write("PowerPlant", BUILDING_MATERIALS, p, boxes(2, 1.3) + slots(2, 1.25))


def extractor():
    """A resource extractor: a platform with a drilling tower and a store, 2 x 2."""
    p = Part("Extractor")
    p.box(0.10, 0.10, 0.0, 1.90, 1.90, 0.25, WALL)
    for x, y in ((0.60, 0.60), (1.30, 0.60), (0.60, 1.30), (1.30, 1.30)):
        p.box(x, y, 0.25, x + 0.10, y + 0.10, 1.40, METAL)
    p.box(0.55, 0.55, 1.40, 1.45, 1.45, 1.50, METAL)
    p.box(0.20, 1.30, 0.25, 0.55, 1.80, 0.70, ROOF)
    write("Extractor", BUILDING_MATERIALS, p, boxes(2, 1.5) + slots(2, 1.5))


def accumulator():
    """A power store: a plinth with four battery cells and a charge column, 2 x 2."""
    p = Part("Accumulator")
    p.box(0.10, 0.10, 0.0, 1.90, 1.90, 0.20, WALL)
    for x, y in ((0.20, 0.20), (1.10, 0.20), (0.20, 1.10), (1.10, 1.10)):
        p.box(x, y, 0.20, x + 0.70, y + 0.70, 0.80, METAL)
        p.box(x + 0.05, y + 0.05, 0.80, x + 0.65, y + 0.65, 0.86, ROOF)
    p.box(0.90, 0.90, 0.20, 1.10, 1.10, 1.20, METAL)
    write("Accumulator", BUILDING_MATERIALS, p, boxes(2, 0.9) + slots(2, 0.86))


def gate():
    """A gate in a wall line, 3 tiles along x: two posts on tiles 0 and 2 and the door over the
    passage tile 1 between them (only the posts are footprint). Animation 1 lowers the door: frame
    0 stands open (the door raised under the lintel), the last frame closed."""
    frames = 8
    p = Part("Gate")
    p.box(0.10, 0.25, 0.0, 0.95, 0.75, 1.00, WALL)
    p.box(2.05, 0.25, 0.0, 2.90, 0.75, 1.00, WALL)
    p.box(0.10, 0.20, 1.00, 2.90, 0.80, 1.15, ROOF)
    door = Part("Door")
    door.box(0.95, 0.40, 0.0, 2.05, 0.60, 0.90, METAL)
    door.animation = ["Animation 1,%d" % frames, "{", "  Translation 0,0.0000,0.0000,0.9500",
                      "  Translation %d,0.0000,0.0000,0.0000" % (frames - 1), "}"]
    p.children.append(door)
    rows = ["Boxes 2", "{", "  Box 0.5000,-0.5000,1.1500,0,0,0,0,0,0,0,0,0",
            "  Box 2.5000,-0.5000,1.1500,0,0,0,0,0,0,0,0,0", "}"]
    passage = ["Slots 3", "{", "  Slot WT1,1.5000,-0.5000,0.0000", "  Slot IN,0.5000,-0.5000,0.0000",
               "  Slot CE,1.5000,-0.5000,0.0000", "}"]
    write("Gate", BUILDING_MATERIALS, p, rows + passage)


def silo():
    """A missile silo, 1 x 1: a concrete ring with a hatch. Animation 1 is one launch: the hatch
    slides open in its first half (the missile leaves at the middle frame) and shuts in the second."""
    frames = 12
    p = Part("Silo")
    p.box(0.05, 0.05, 0.0, 0.95, 0.95, 0.35, WALL)
    hatch = Part("Hatch")
    hatch.box(0.15, 0.15, 0.35, 0.85, 0.85, 0.42, METAL)
    hatch.animation = ["Animation 1,%d" % frames, "{", "  Translation 0,0.0000,0.0000,0.0000",
                       "  Translation %d,0.7000,0.0000,0.0000" % (frames // 2),
                       "  Translation %d,0.0000,0.0000,0.0000" % (frames - 1), "}"]
    p.children.append(hatch)
    launch = ["Slots 4", "{", "  Slot BC1,0.5000,-0.5000,0.4000,0.5000,-1.5000,0.4000,180.0000",
              "  Slot MI1,0.5000,-0.5000,0.4000,0.5000,-0.5000,1.4000", "  Slot IN,0.5000,-0.5000,0.0000",
              "  Slot CE,0.5000,-0.5000,0.0000", "}"]
    write("Silo", BUILDING_MATERIALS, p, boxes(1, 0.42) + launch)


def bombing_control():
    """An airfield tower that calls the bombers, 2 x 2: a hall, a tower and a radar dish. Animation
    2 turns the dish once around while a flight is under way."""
    frames = 16
    p = Part("BombingControl")
    p.box(0.10, 0.10, 0.0, 1.90, 1.90, 0.50, WALL)
    p.box(0.05, 0.05, 0.50, 1.95, 1.95, 0.58, ROOF)
    p.box(1.30, 1.30, 0.58, 1.70, 1.70, 1.40, METAL)
    dish = Part("Dish", (1.5, -1.5, 1.40))
    dish.box(-0.35, -0.05, 0.0, 0.35, 0.05, 0.30, METAL)
    turn = 2 * math.pi * (frames - 1) / frames
    dish.animation = ["Animation 2,%d" % frames, "{", "  Translation 0,1.5000,-1.5000,1.4000",
                      "  TcbRotation 0,0.0000,0.0000,1.0000,0.0000",
                      "  TcbRotation %d,0.0000,0.0000,1.0000,%s" % (frames - 1, f(turn)), "}"]
    p.children.append(dish)
    write("BombingControl", BUILDING_MATERIALS, p, boxes(2, 1.4) + slots(2, 0.58))


def bomber():
    """A bomber plane, nose toward -y: fuselage, wings, tail."""
    p = Part("Bomber")
    p.box(-0.12, -0.70, -0.10, 0.12, 0.60, 0.10, METAL)
    p.box(-0.90, -0.10, -0.03, 0.90, 0.20, 0.03, WALL)
    p.box(-0.35, 0.45, -0.02, 0.35, 0.60, 0.02, WALL)
    p.box(-0.02, 0.40, 0.00, 0.02, 0.60, 0.30, WALL)
    write("Bomber", BUILDING_MATERIALS, p, [])


def copula(size):
    """The construction frame over a size x size footprint."""
    opening, rising, working = 10, 20, 16
    p = Part("Copula%d" % size)
    top = 1.2 + 0.2 * size
    for x, y in ((0.05, 0.05), (size - 0.20, 0.05), (0.05, size - 0.20), (size - 0.20, size - 0.20)):
        p.box(x, y, 0.0, x + 0.15, y + 0.15, top, SCAFFOLD)
    p.box(0.05, 0.05, top - 0.10, size - 0.05, 0.20, top, SCAFFOLD)
    p.box(0.05, size - 0.20, top - 0.10, size - 0.05, size - 0.05, top, SCAFFOLD)

    # Animation 1: the two roof halves slide apart, east and west, as the copula opens.
    half = size / 2.0
    for name, x0, x1, sign in (("RoofWest", 0.05, half, -1), ("RoofEast", half, size - 0.05, 1)):
        roof = Part(name)
        roof.box(x0, 0.20, top - 0.05, x1, size - 0.20, top + 0.05, ROOF)
        roof.animation = ["Animation 1,%d" % opening, "{", "  Translation 0,0.0000,0.0000,0.0000",
                          "  Translation %d,%s,0.0000,0.0000" % (opening - 1, f(sign * (half - 0.1))), "}"]
        p.children.append(roof)

    # Animation 2: the building block grows from the ground.
    block = Part("Rising")
    block.box(0.35, 0.35, 0.0, size - 0.35, size - 0.35, top - 0.3, WALL)
    # Keys spaced so that the block grows about evenly (scale keys are interpolated geometrically).
    heights = [(0, 0.05), (2, 0.15), (6, 0.4), (12, 0.7), (rising - 1, 1.0)]
    block.animation = ["Animation 2,%d" % rising, "{"] + \
        ["  TcbScale %d,1.0000,1.0000,%s" % (frame, f(h)) for frame, h in heights] + ["}"]
    p.children.append(block)

    # Animation 3: a crane arm on the first corner post turns once around.
    crane = Part("Crane", (0.125, -0.125, top))
    crane.box(-0.05, -0.05, 0.0, 0.05, 0.05, 0.35, METAL)
    crane.box(-0.05, -0.05, 0.30, size * 0.7, 0.05, 0.38, METAL)
    turn = 2 * math.pi * (working - 1) / working
    crane.animation = ["Animation 3,%d" % working, "{", "  Translation 0,%s,%s,%s" % (f(0.125), f(-0.125), f(top)),
                       "  TcbRotation 0,0.0000,0.0000,1.0000,0.0000",
                       "  TcbRotation %d,0.0000,0.0000,1.0000,%s" % (working - 1, f(turn)), "}"]
    p.children.append(crane)
    write("Copula%d" % size, ["MeshWall.tex", "MeshMetal.tex", "MeshRoof.tex", "MeshScaffold.tex"], p,
          boxes(size, top) + slots(size, top))


if __name__ == "__main__":
    headquarters()
    factory()
    power_plant()
    extractor()
    accumulator()
    copula(2)
    copula(3)
    gate()
    silo()
    bombing_control()
    bomber()
