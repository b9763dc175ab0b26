#!/usr/bin/env python3
"""Fills a directory with COUNT icon files copied from real icons found on this machine.

usage: scan_make_icons.py DIR COUNT [png256]

The sources are the icon files (*.ico) installed under /usr and the PNG icons of the installed
icon themes, each PNG wrapped as the single entry of an icon file, as current Windows icons carry
them. With "png256" only the themes' 256 x 256 PNG icons are used, the hardest case for a scan
(every file is decoded from PNG and brought down to 32 x 32). Names are distinct in every letter
case and come in no particular order, so the catalogue inserts all over its range.
"""
import os
import random
import struct
import sys


def icon_of_png(data):
    width, height = struct.unpack(">II", data[16:24])
    w = 0 if width >= 256 else width
    h = 0 if height >= 256 else height
    entry = struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(data), 6 + 16)
    return struct.pack("<HHH", 0, 1, 1) + entry + data


def sources(png256):
    found = []
    if not png256:
        for top in ("/usr/share", "/usr/lib"):
            for d, _, files in os.walk(top):
                for f in files:
                    if f.lower().endswith(".ico"):
                        path = os.path.join(d, f)
                        with open(path, "rb") as fh:
                            data = fh.read()
                        if data[:4] == b"\0\0\1\0":
                            found.append(data)
    for d, _, files in os.walk("/usr/share/icons"):
        for f in files:
            if not f.endswith(".png"):
                continue
            path = os.path.join(d, f)
            with open(path, "rb") as fh:
                data = fh.read()
            if data[:8] != b"\x89PNG\r\n\x1a\n":
                continue
            side = struct.unpack(">I", data[16:20])[0]
            if (png256 and side == 256) or (not png256 and side <= 48):
                found.append(icon_of_png(data))
    found = sorted(set(found))
    if not found:
        sys.exit("no icons found under /usr")
    return found


def main():
    out, count = sys.argv[1], int(sys.argv[2])
    png256 = len(sys.argv) > 3 and sys.argv[3] == "png256"
    icons = sources(png256)
    os.makedirs(out, exist_ok=True)
    rng = random.Random(18)
    numbers = list(range(count))
    rng.shuffle(numbers)
    words = ["Alpha", "bravo", "Charlie", "delta", "Echo", "foxtrot", "Golf", "hotel"]
    for i, n in enumerate(numbers):
        name = "%s%06d.ico" % (words[n % len(words)], n)
        with open(os.path.join(out, name), "wb") as fh:
            fh.write(icons[i % len(icons)])
    print("%d icons from %d real sources in %s" % (count, len(icons), out))


main()
