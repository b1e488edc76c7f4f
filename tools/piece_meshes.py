#!/usr/bin/env python3
"""Writes the text meshes of the sample pieces (content/meshes/<Name>.aod): the six variants of
the wall, the seven variants of the narrow bridge, the road, the railroad piece and the two train
cars. Like tools/building_meshes.py
(whose box helpers it uses) the build does not run it: run it after changing a shape and commit
the meshes (meshbuild turns them into ".msh" files at every build).

    tools/piece_meshes.py            (from the repository root)

Each piece covers one tile (x 0..1 east, y 0..1 south, z up, in tiles) and is drawn at heading 0
here; the game turns it by its heading. A piece's variant is chosen by the sides it joins at
heading 0 (1 north, 2 east, 4 south, 8 west):
- wall: 0 a lone pillar, 1 an end (south), 2 straight (north, south), 3 a bend (south, west),
  4 a junction (east, south, west), 5 a crossing;
- bridge: 0 an end (south; its north side is the ramp), 1 straight (north, south), 2 a bend
  (south, west), 3 a junction (east, south, west), 4 a crossing, 5 a fork (north, east, south),
  6 a fork (north, south, west). Its deck lies at the piece's own height; the pillars reach
  down into the water.
"""
from building_meshes import Part, write, f

NORTH, EAST, SOUTH, WEST = 1, 2, 4, 8
WALL_SIDES = [0, SOUTH, NORTH | SOUTH, SOUTH | WEST, EAST | SOUTH | WEST, 15]
WALL_NAMES = ["WallPiece", "WallEnd", "WallStraight", "WallBend", "WallJunction", "WallCross"]
BRIDGE_SIDES = [SOUTH, NORTH | SOUTH, SOUTH | WEST, EAST | SOUTH | WEST, 15, NORTH | EAST | SOUTH,
                NORTH | SOUTH | WEST]
BRIDGE_NAMES = ["BridgePiece", "BridgeStraight", "BridgeBend", "BridgeJunction", "BridgeCross",
                "BridgeForkEast", "BridgeForkWest"]


def one_tile(height):
    return ["Boxes 1", "{", "  Box 0.5,-0.5,%s,0,0,0,0,0,0,0,0,0" % f(height), "}"]


def wall(name, sides):
    stone = 0
    p = Part(name)
    top, cap = 0.45, 0.5
    p.box(0.36, 0.36, 0.0, 0.64, 0.64, cap + 0.05, stone)  # the pillar at the centre
    arms = {NORTH: (0.38, 0.0, 0.62, 0.5), EAST: (0.5, 0.38, 1.0, 0.62), SOUTH: (0.38, 0.5, 0.62, 1.0),
            WEST: (0.0, 0.38, 0.5, 0.62)}
    for side, (x0, y0, x1, y1) in arms.items():
        if sides & side:
            p.box(x0, y0, 0.0, x1, y1, top, stone)
            # the coping stones, a little wider than the wall
            wide = 0.04
            if x1 - x0 < y1 - y0:
                p.box(x0 - wide, y0, top, x1 + wide, y1, cap, stone)
            else:
                p.box(x0, y0 - wide, top, x1, y1 + wide, cap, stone)
    write(name, ["MeshWall.tex"], p, one_tile(cap))


def bridge(name, sides, end):
    plank, metal = 0, 1
    p = Part(name)
    deck = 0.08
    p.box(0.0, 0.0, -deck, 1.0, 1.0, 0.0, plank)
    rail = 0.22
    post = 0.05
    # A railing along every side the piece does not join; an end leaves its ramp side open.
    closed = 15 & ~sides
    if end:
        closed &= ~NORTH
    railings = {NORTH: (0.0, 0.0, 1.0, post), EAST: (1.0 - post, 0.0, 1.0, 1.0),
                SOUTH: (0.0, 1.0 - post, 1.0, 1.0), WEST: (0.0, 0.0, post, 1.0)}
    for side, (x0, y0, x1, y1) in railings.items():
        if closed & side:
            p.box(x0, y0, rail - 0.04, x1, y1, rail, metal)
            for t in (0.1, 0.5, 0.9):
                if x1 - x0 > y1 - y0:
                    p.box(t - post / 2, y0, 0.0, t + post / 2, y1, rail, metal)
                else:
                    p.box(x0, t - post / 2, 0.0, x1, t + post / 2, rail, metal)
    # Two pillars under the deck, across the way the bridge runs.
    across = (EAST, WEST) if sides & (NORTH | SOUTH) else (NORTH, SOUTH)
    for side in across:
        cx, cy = {NORTH: (0.5, 0.15), EAST: (0.85, 0.5), SOUTH: (0.5, 0.85), WEST: (0.15, 0.5)}[side]
        p.box(cx - 0.07, cy - 0.07, -1.6, cx + 0.07, cy + 0.07, -deck, metal)
    write(name, ["MeshPlank.tex", "MeshMetal.tex"], p, one_tile(rail))


def rail():
    """A railroad piece: sleepers across the tile and two rails along it (east-west at heading 64,
    the way trains run over it)."""
    wood, metal = 0, 1
    p = Part("RailPiece")
    for t in (0.1, 0.35, 0.6, 0.85):
        p.box(t - 0.06, 0.15, 0.0, t + 0.06, 0.85, 0.03, wood)
    for y in (0.3, 0.7):
        p.box(0.0, y - 0.03, 0.03, 1.0, y + 0.03, 0.07, metal)
    write("RailPiece", ["MeshPlank.tex", "MeshMetal.tex"], p, one_tile(0.07))


def train_car(name, engine):
    """A train car two tiles long, drawn facing east (heading 64): its anchor is the rear (west)
    tile. The engine has a cab at its rear and a chimney (slot CH1, the smoke point) at its front."""
    body, metal = 0, 1
    p = Part(name)
    # The chassis and the wheels under it.
    p.box(0.05, 0.25, 0.08, 1.95, 0.75, 0.18, metal)
    for x in (0.3, 0.8, 1.2, 1.7):
        for y0, y1 in ((0.22, 0.3), (0.7, 0.78)):
            p.box(x - 0.1, y0, 0.0, x + 0.1, y1, 0.16, metal)
    if engine:
        p.box(0.1, 0.28, 0.18, 1.9, 0.72, 0.5, body)   # the boiler
        p.box(0.1, 0.22, 0.18, 0.65, 0.78, 0.75, body)  # the cab
        p.box(0.05, 0.2, 0.75, 0.7, 0.8, 0.8, metal)    # its roof
        p.box(1.6, 0.42, 0.5, 1.76, 0.58, 0.78, metal)  # the chimney
        top = 0.8
        extra = ["Slots 1", "{", "  Slot CH1,1.6800,-0.5000,0.8000", "}"]
    else:
        p.box(0.1, 0.25, 0.18, 1.9, 0.75, 0.6, body)
        p.box(0.08, 0.23, 0.6, 1.92, 0.77, 0.64, metal)
        top = 0.64
        extra = []
    boxes = ["Boxes 2", "{", "  Box 0.5000,-0.5000,%s,0,0,0,0,0,0,0,0,0" % f(top),
             "  Box 1.5000,-0.5000,%s,0,0,0,0,0,0,0,0,0" % f(top), "}"]
    write(name, ["MeshWall.tex", "MeshMetal.tex"], p, boxes + extra)


def road():
    p = Part("RoadPiece")
    p.box(0.0, 0.0, 0.0, 1.0, 1.0, 0.03, 0)
    write("RoadPiece", ["MeshGravel.tex"], p, one_tile(0.03))


if __name__ == "__main__":
    for name, sides in zip(WALL_NAMES, WALL_SIDES):
        wall(name, sides)
    for i, (name, sides) in enumerate(zip(BRIDGE_NAMES, BRIDGE_SIDES)):
        bridge(name, sides, i == 0)
    road()
    rail()
    train_car("Locomotive", True)
    train_car("Wagon", False)
