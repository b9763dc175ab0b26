#!/usr/bin/env python3
"""Writes a set of icon files for the conversion benchmark: mixed colour depths (1, 4, 8, 24 and
32 bits, PNG entries), mixed sizes (16 to 256 pixels, some files with several entries) and a few
broken files. Standard library only; the same count always gives the same files.

usage: convert_make_icons.py DIR [COUNT]
"""
import os
import random
import struct
import sys
import zlib


def dib_entry(w, h, bits, rng):
    """A BITMAPINFOHEADER image (height doubled), colour table, XOR bits and AND mask."""
    colours = 1 << bits if bits <= 8 else 0
    palette = b"".join(struct.pack("<BBBB", rng.randrange(256), rng.randrange(256), rng.randrange(256), 0)
                       for _ in range(colours))
    row = ((w * bits + 31) // 32) * 4
    xor = bytearray()
    for y in range(h):
        line = bytearray(row)
        if bits >= 8:
            step = bits // 8
            for x in range(w):
                v = (x * 7 + y * 13) & 0xFF
                px = [v, (v * 3) & 0xFF, (255 - v), 0xFF if bits == 32 else 0][:step]
                if bits == 32 and (x + y) % 5 == 0:
                    px[3] = 0x80
                line[x * step:(x + 1) * step] = bytes(px)
        else:
            for i in range(len(line)):
                line[i] = (i * 37 + y * 11) & 0xFF
        xor += line
    mrow = ((w + 31) // 32) * 4
    mask = bytearray()
    for y in range(h):
        line = bytearray(mrow)
        for x in range(w):
            if (x - w // 2) ** 2 + (y - h // 2) ** 2 > (w // 2) ** 2:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, bits, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + palette + bytes(xor) + bytes(mask), colours


def png_entry(w, h):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            a = 0 if (x + y) % 7 == 0 else (255 if (x * y) % 3 else 128)
            raw += bytes(((x * 5) & 0xFF, (y * 5) & 0xFF, ((x + y) * 3) & 0xFF, a))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b""))


def icon_file(entries):
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    images = b""
    for w, h, bits, colours, data in entries:
        out += struct.pack("<BBBBHHII", w & 0xFF, h & 0xFF, colours & 0xFF, 0, 1, bits, len(data), offset)
        offset += len(data)
        images += data
    return out + images


def make(rng, i):
    kind = i % 10
    sizes = [16, 24, 32, 48, 64]
    if kind < 7:
        entries = []
        for _ in range(1 + i % 3):
            s = rng.choice(sizes)
            bits = rng.choice([1, 4, 8, 24, 32])
            data, colours = dib_entry(s, s, bits, rng)
            entries.append((s, s, bits, colours, data))
        return icon_file(entries)
    if kind < 9:
        s = rng.choice([32, 48, 256 if i % 50 == 7 else 64])
        return icon_file([(s, s, 32, 0, png_entry(s, s))])
    # Broken now and then: a truncated file, a cursor, text.
    if i % 200 == 9:
        data, colours = dib_entry(32, 32, 4, rng)
        return icon_file([(32, 32, 4, colours, data)])[:100]
    if i % 200 == 79:
        return struct.pack("<HHH", 0, 2, 0)
    if i % 200 == 149:
        return b"not an icon at all\n"
    data, colours = dib_entry(32, 32, 8, rng)
    return icon_file([(32, 32, 8, colours, data)])


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    os.makedirs(out, exist_ok=True)
    rng = random.Random(20240601)
    for i in range(count):
        with open(os.path.join(out, "icon%04d.ico" % i), "wb") as f:
            f.write(make(rng, i))


if __name__ == "__main__":
    main()
