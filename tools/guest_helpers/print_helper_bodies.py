#!/usr/bin/env python3
"""Prints the table of the compiler helpers' bodies (platform/x86/guest_helper_bodies.inc) that the
guest machine recognises and runs as native operations.

Compiles script_helpers.h as the module builder compiles a script (same compiler and flags) and
writes each helper's bytes, with the rel32 field of every call to another helper as a hole that
names the callee. Run it again when the compiler, its flags or script_helpers.h change:
    tools/guest_helpers/print_helper_bodies.py > platform/x86/guest_helper_bodies.inc
"""
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# As tools/module_builder/module_builder.cpp compiles a script.
FLAGS = ("-m32 -c -std=gnu11 -ffreestanding -fno-builtin -fno-pic -fno-pie -march=pentium2 -mno-sse -mno-sse2"
         " -mno-mmx -mno-3dnow -mpreferred-stack-boundary=2 -O2 -fno-common -fno-optimize-sibling-calls"
         " -fno-jump-tables -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector"
         " -fcf-protection=none -fno-tree-loop-distribute-patterns -Wall").split()
HELPERS = ["__udivmoddi4", "__udivdi3", "__umoddi3", "__divdi3", "__moddi3", "__divmoddi4",
           "__popcountsi2", "__popcountdi2", "__paritysi2", "__paritydi2"]
ENUM = {"__udivmoddi4": "eUdivmoddi4", "__udivdi3": "eUdivdi3", "__umoddi3": "eUmoddi3", "__divdi3": "eDivdi3",
        "__moddi3": "eModdi3", "__divmoddi4": "eDivmoddi4", "__popcountsi2": "ePopcountsi2",
        "__popcountdi2": "ePopcountdi2", "__paritysi2": "eParitysi2", "__paritydi2": "eParitydi2"}


def main():
    cc = os.environ.get("CC", "gcc")
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "helpers.c")
        obj = os.path.join(tmp, "helpers.o")
        with open(src, "w") as f:
            f.write('#include "script_helpers.h"\n')
        subprocess.check_call([cc] + FLAGS + ["-I", os.path.join(ROOT, "tools/module_builder/include"), src, "-o", obj])
        text = subprocess.check_output(["objcopy", "-O", "binary", "--only-section=.text", obj, "/dev/stdout"])
        symbols = {}
        for line in subprocess.check_output(["nm", "-S", obj], text=True).splitlines():
            parts = line.split()
            if len(parts) == 4 and parts[3] in HELPERS:
                symbols[parts[3]] = (int(parts[0], 16), int(parts[1], 16))
        relocs = []
        for line in subprocess.check_output(["objdump", "-r", "-j", ".text", obj], text=True).splitlines():
            m = re.match(r"([0-9a-f]+)\s+R_386_PC32\s+(\S+)", line)
            if m:
                relocs.append((int(m.group(1), 16), m.group(2)))
            elif re.match(r"[0-9a-f]+\s+R_386", line):
                sys.exit("a helper holds a relocation other than a call: " + line)
    version = subprocess.check_output([cc, "--version"], text=True).splitlines()[0]
    print("// Made by tools/guest_helpers/print_helper_bodies.py from script_helpers.h with " + version + ".")
    for name in HELPERS:
        start, size = symbols[name]
        holes = [(off - start, callee) for off, callee in relocs if start <= off < start + size]
        for _, callee in holes:
            if callee not in HELPERS:
                sys.exit(name + " calls " + callee)
        body = ", ".join("0x%02X" % b for b in text[start:start + size])
        hole_text = ", ".join("{%d, EGuestHelper::%s}" % (off, ENUM[callee]) for off, callee in holes)
        print("{EGuestHelper::%s, {%s}, {%s}}," % (ENUM[name], body, hole_text))


if __name__ == "__main__":
    main()
