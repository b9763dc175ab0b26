#!/usr/bin/env python3
"""Fills a directory with COUNT icon files copied from real icons found on this machine.

usage: scan_make_icons.py DIR COUNT [png256 | multisize]

The sources are the icon files (*.ico) installed under /usr and the PNG icons of the installed
icon themes, each PNG wrapped as the single entry of an icon file, as current Windows icons carry
them. With "png256" only the themes' 256 x 256 PNG icons are used, the hardest case for a scan
(every file is decoded from PNG and brought down to 32 x 32). With "multisize" every file holds
one theme icon at 16, 32, 48 and 256 pixels, four PNG entries, the way current Windows icons
come: the 32 x 32 one is drawn, the 256 x 256 one is most of the file. Names are distinct in every letter
case and come in no particular order, so the catalogue inserts all over its range.
"""
import os
import random
import struct
import sys


def icon_of_pngs(pngs):
    out = struct.pack("<HHH", 0, 1, len(pngs))
    offset = 6 + 16 * len(pngs)
    for data in pngs:
        width, height = struct.unpack(">II", data[16:24])
        w = 0 if width >= 256 else width
        h = 0 if height >= 256 else height
        out += struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(pngs)


def icon_of_png(data):
    return icon_of_pngs([data])


def multisize_sources():
    """Theme icons found at 16, 32, 48 and 256 pixels under the same theme, context and name."""
    sizes = (16, 32, 48, 256)
    by_name = {}
    for d, _, files in os.walk("/usr/share/icons"):
        parts = d.split(os.sep)
        for i, part in enumerate(parts):
            if part in ("%dx%d" % (n, n) for n in sizes):
                key_dir = os.sep.join(parts[:i] + parts[i + 1:])
                side = int(part.split("x")[0])
                break
        else:
            continue
        for f in files:
            if f.endswith(".png"):
                by_name.setdefault((key_dir, f), {})[side] = os.path.join(d, f)
    found = []
    for key in sorted(by_name):
        paths = by_name[key]
        if all(n in paths for n in sizes):
            pngs = []
            for n in sizes:
                with open(paths[n], "rb") as fh:
                    pngs.append(fh.read())
            if all(p[:8] == b"\x89PNG\r\n\x1a\n" for p in pngs):
                found.append(icon_of_pngs(pngs))
    if not found:
        sys.exit("no theme icons at 16, 32, 48 and 256 pixels under /usr/share/icons")
    return found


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
    kind = sys.argv[3] if len(sys.argv) > 3 else ""
    icons = multisize_sources() if kind == "multisize" else sources(kind == "png256")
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
