#!/usr/bin/env python3
"""Writes the text meshes of the sample service units (content/meshes/<Name>.aod): the repairer
with its arm, the minelayer, and the lifter with its hook. Like tools/building_meshes.py (whose box helpers it uses) the
build does not run it: run it after changing a shape and commit the meshes (meshbuild turns them
into ".msh" files at every build).

    tools/unit_meshes.py            (from the repository root)

Coordinates are in tiles around the unit's centre: x to the east, y to the south (the file
stores -y), z up; the unit faces north (-y). Each mesh carries the selection mark (SL) and the
two dust points (SE1, SE2) of the sample units; the repairer also the mount point of its arm
(BC1), the minelayer its two laying points behind it (CH1 and CH2, the mesh points 36 and 37
where its laying effect starts), the builder the two ends of its blade (CH1 and CH2, where the
dust of its digging rises).

The arm's second animation reaches out, works and draws back: frames 0 to 5 reach out, 6 to 11
are the working loop (the head nods), and 12 to 17 fold it back; the first animation holds the
arm still. The minelayer's second animation lowers its laying chute: frame 0 at rest, 4 lowered,
5 laying, 8 raised back. The builder's second animation works its blade: frames 0 to 4 lower it,
5 to 10 are the working loop (it scrapes twice), 11 to 15 raise it again.

The transporter is a fuselage with a rotor on top (animation 1 of the file, the model's second:
30 frames of one turn; the game shows it from frame 24 on while the rotor spins), a hatch under
its belly (animation 2, the third: 6 frames from closed to open) and a lift below the hatch
(animation 3, the fourth: 4 frames from up to lowered).

The hook's third animation lowers its cable: frame 0 raised, 5 lowered;
its hold point (SS1, mesh point 8) is where a lifted unit hangs. The lifter's mount point (BC1)
carries the hook at its front.

The delivery lifter is a small rotorcraft: a cabin and tail boom with a rotor on top (animation 1,
30 frames of one turn) and its mount point (BC1) under the belly, where its hook hangs.
"""
import math

from building_meshes import Part, write, f

UNIT_MATERIALS = ["MeshArmour.tex", "MeshTrack.tex"]
ARMOUR, TRACK = 0, 1


def hull(part, length, width, height):
    """Tracks on both sides and the hull between them."""
    part.box(-width / 2, -length / 2, 0.0, -width / 2 + 0.08, length / 2, 0.14, TRACK)
    part.box(width / 2 - 0.08, -length / 2, 0.0, width / 2, length / 2, 0.14, TRACK)
    part.box(-width / 2 + 0.06, -length / 2 + 0.02, 0.08, width / 2 - 0.06, length / 2 - 0.02, height, ARMOUR)


def common_slots(top, extra):
    rows = ["Slot SL,0.0000,0.0000,%s,0.6000,%s" % (f(top), f(top))]
    rows += ["Slot SE1,-0.2300,-0.2600,0.0000", "Slot SE2,0.2300,-0.2600,0.0000"] + extra
    return ["Slots %d" % len(rows), "{"] + ["  " + r for r in rows] + ["}"]


def still(frames, position):
    """An animation 1 that holds the part where it is."""
    return ["Animation 1,%d" % frames, "{", "  Translation 0,%s" % ",".join(f(v) for v in position),
            "  Translation %d,%s" % (frames - 1, ",".join(f(v) for v in position)), "}"]


def repairer():
    p = Part("Repairer")
    hull(p, 0.62, 0.46, 0.24)
    p.box(-0.12, 0.05, 0.24, 0.12, 0.25, 0.36, ARMOUR)  # the cab at the back
    write("Repairer", UNIT_MATERIALS, p,
          common_slots(0.36, ["Slot BC1,0.0000,-0.0500,0.2400,0.0000,-1.0000,0.2400,180.0000"]))


def repair_arm():
    frames = 18
    p = Part("RepairArm")
    p.box(-0.06, -0.06, 0.0, 0.06, 0.06, 0.08, ARMOUR)  # the turning base
    boom = Part("Boom", (0.0, 0.0, 0.08))
    boom.box(-0.03, -0.32, 0.0, 0.03, 0.02, 0.05, ARMOUR)
    boom.box(-0.05, -0.38, -0.04, 0.05, -0.30, 0.06, TRACK)  # the tool head
    # Reach: the boom lowers from upright (frame 0) to level (5); the work nods it three times;
    # the fold raises it again.
    angle = {0: math.pi / 2, 5: 0.0, 6: 0.0, 8: 0.15, 9: 0.0, 11: 0.15, 12: 0.0, 17: math.pi / 2}
    keys = ["  TcbRotation %d,1.0000,0.0000,0.0000,%s" % (k, f(-a)) for k, a in sorted(angle.items())]
    boom.animation = still(frames, (0.0, 0.0, 0.08)) + \
        ["Animation 2,%d" % frames, "{", "  Translation 0,0.0000,0.0000,0.0800"] + keys + ["}"]
    p.children.append(boom)
    write("RepairArm", UNIT_MATERIALS, p, [])


def minelayer():
    frames = 9
    p = Part("Minelayer")
    hull(p, 0.66, 0.48, 0.26)
    p.box(-0.14, -0.20, 0.26, 0.14, 0.10, 0.34, ARMOUR)  # the mine store
    chute = Part("Chute", (0.0, -0.33, 0.16))
    chute.box(-0.08, 0.0, -0.03, 0.08, 0.16, 0.03, TRACK)
    angle = {0: 0.0, 4: 0.9, 5: 0.9, 8: 0.0}
    chute.animation = still(frames, (0.0, -0.33, 0.16)) + \
        ["Animation 2,%d" % frames, "{", "  Translation 0,0.0000,-0.3300,0.1600"] + \
        ["  TcbRotation %d,1.0000,0.0000,0.0000,%s" % (k, f(a)) for k, a in sorted(angle.items())] + ["}"]
    p.children.append(chute)
    write("Minelayer", UNIT_MATERIALS, p,
          common_slots(0.34, ["Slot CH1,-0.1000,-0.4000,0.0500", "Slot CH2,0.1000,-0.4000,0.0500"]))


def transporter():
    p = Part("Transporter")
    p.box(-0.16, -0.70, 0.20, 0.16, 0.55, 0.48, ARMOUR)  # the fuselage
    p.box(-0.05, 0.55, 0.34, 0.05, 1.05, 0.44, ARMOUR)  # the tail boom
    p.box(-0.22, -0.30, 0.00, -0.18, 0.30, 0.20, TRACK)  # the skids
    p.box(0.18, -0.30, 0.00, 0.22, 0.30, 0.20, TRACK)
    rotor = Part("Rotor", (0.0, 0.0, 0.50))
    rotor.box(-0.04, -0.95, 0.0, 0.04, 0.95, 0.03, TRACK)
    rotor.box(-0.95, -0.04, 0.0, 0.95, 0.04, 0.03, TRACK)
    rotor.animation = ["Animation 1,30", "{", "  Translation 0,0.0000,0.0000,0.5000"] + \
        ["  TcbRotation %d,0.0000,0.0000,1.0000,%s" % (k, f(2 * math.pi * k / 29)) for k in (0, 10, 20, 29)] + ["}"]
    hatch = Part("Hatch", (0.0, -0.10, 0.20))
    hatch.box(-0.12, -0.25, -0.02, 0.12, 0.25, 0.0, ARMOUR)
    hatch.animation = ["Animation 2,6", "{", "  Translation 0,0.0000,-0.1000,0.2000"] + \
        ["  TcbRotation %d,1.0000,0.0000,0.0000,%s" % (k, f(a)) for k, a in ((0, 0.0), (5, 1.2))] + ["}"]
    lift = Part("Lift", (0.0, -0.10, 0.18))
    lift.box(-0.10, -0.18, -0.02, 0.10, 0.18, 0.0, TRACK)
    lift.animation = ["Animation 3,4", "{", "  Translation 0,0.0000,-0.1000,0.1800",
                      "  Translation 3,0.0000,-0.1000,0.0200", "}"]
    p.children += [rotor, hatch, lift]
    write("Transporter", UNIT_MATERIALS, p,
          common_slots(0.48, []))


def lifter():
    p = Part("Lifter")
    hull(p, 0.66, 0.50, 0.22)
    p.box(-0.10, 0.10, 0.22, 0.10, 0.28, 0.34, ARMOUR)  # the cab at the back
    p.box(-0.03, -0.20, 0.22, 0.03, 0.06, 0.52, TRACK)  # the mast the hook hangs from
    write("Lifter", UNIT_MATERIALS, p,
          common_slots(0.52, ["Slot BC1,0.0000,-0.2000,0.5200,0.0000,-1.0000,0.5200,180.0000"]))


def lift_hook():
    frames = 6
    p = Part("LiftHook")
    p.box(-0.04, -0.40, -0.02, 0.04, 0.02, 0.02, ARMOUR)  # the jib reaching forward
    cable = Part("Cable", (0.0, -0.38, 0.0))
    cable.box(-0.01, -0.01, -0.30, 0.01, 0.01, 0.0, TRACK)
    cable.box(-0.05, -0.05, -0.34, 0.05, 0.05, -0.30, ARMOUR)  # the hook block
    # The cable is paid out from raised (frame 0) to lowered (5) by moving the block down.
    cable.animation = still(frames, (0.0, -0.38, 0.0)) + \
        ["Animation 3,%d" % frames, "{", "  Translation 0,0.0000,-0.3800,0.2000",
         "  Translation %d,0.0000,-0.3800,0.0000" % (frames - 1), "}"]
    p.children.append(cable)
    write("LiftHook", UNIT_MATERIALS, p,
          ["Slots 1", "{", "  Slot SS1,0.0000,-0.3800,-0.3400", "}"])


def delivery_lifter():
    p = Part("DeliveryLifter")
    p.box(-0.14, -0.45, 0.30, 0.14, 0.30, 0.55, ARMOUR)  # the cabin
    p.box(-0.04, 0.30, 0.42, 0.04, 0.80, 0.52, ARMOUR)  # the tail boom
    p.box(-0.03, -0.05, 0.18, 0.03, 0.05, 0.30, TRACK)  # the winch under the belly
    rotor = Part("Rotor", (0.0, 0.0, 0.60))
    rotor.box(-0.04, -0.85, 0.0, 0.04, 0.85, 0.03, TRACK)
    rotor.box(-0.85, -0.04, 0.0, 0.85, 0.04, 0.03, TRACK)
    rotor.animation = ["Animation 1,30", "{", "  Translation 0,0.0000,0.0000,0.6000"] + \
        ["  TcbRotation %d,0.0000,0.0000,1.0000,%s" % (k, f(2 * math.pi * k / 29)) for k in (0, 10, 20, 29)] + ["}"]
    p.children.append(rotor)
    write("DeliveryLifter", UNIT_MATERIALS, p,
          common_slots(0.60, ["Slot BC1,0.0000,0.0000,0.1800,0.0000,-1.0000,0.1800,180.0000"]))


def builder():
    frames = 16
    p = Part("Builder")
    hull(p, 0.60, 0.46, 0.24)
    p.box(-0.10, 0.02, 0.24, 0.10, 0.22, 0.40, ARMOUR)  # the cab
    blade = Part("Blade", (0.0, -0.30, 0.20))
    blade.box(-0.22, -0.08, -0.12, 0.22, -0.04, 0.02, TRACK)
    blade.box(-0.03, -0.06, -0.02, 0.03, 0.02, 0.02, ARMOUR)  # the arm
    angle = {0: 0.0, 4: -0.5, 5: -0.5, 7: -0.3, 8: -0.5, 10: -0.3, 11: -0.5, 15: 0.0}
    blade.animation = still(frames, (0.0, -0.30, 0.20)) + \
        ["Animation 2,%d" % frames, "{", "  Translation 0,0.0000,-0.3000,0.2000"] + \
        ["  TcbRotation %d,1.0000,0.0000,0.0000,%s" % (k, f(a)) for k, a in sorted(angle.items())] + ["}"]
    p.children.append(blade)
    write("Builder", UNIT_MATERIALS, p,
          common_slots(0.40, ["Slot CH1,-0.2000,-0.4000,0.0200", "Slot CH2,0.2000,-0.4000,0.0200"]))


if __name__ == "__main__":
    repairer()
    repair_arm()
    minelayer()
    transporter()
    lifter()
    lift_hook()
    delivery_lifter()
    builder()
