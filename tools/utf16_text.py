#!/usr/bin/env python3
"""Writes a UTF-8 text file as UTF-16 little-endian with a byte-order mark (the form the game
reads its subtitles in): utf16_text.py <source> <output>."""
import sys

if len(sys.argv) != 3:
    sys.exit("usage: utf16_text.py <source> <output>")
with open(sys.argv[1], encoding="utf-8") as source:
    text = source.read()
with open(sys.argv[2], "wb") as output:
    output.write(b"\xff\xfe" + text.encode("utf-16-le"))
