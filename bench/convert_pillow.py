#!/usr/bin/env python3
"""The comparison script of the conversion benchmark: for every icon, open it, composite it on
silver, resize it to the glyph size by nearest neighbour and save it as a BMP file.

usage: convert_pillow.py OUTDIR WIDTH HEIGHT ICON...
"""
import os
import sys

from PIL import Image


def main():
    out, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    failed = 0
    for path in sys.argv[4:]:
        try:
            with Image.open(path) as im:
                im = im.convert("RGBA")
                ground = Image.new("RGBA", im.size, (192, 192, 192, 255))
                ground.alpha_composite(im)
                name = os.path.basename(path).split(".")[0].lower() + ".bmp"
                ground.convert("RGB").resize((w, h), Image.NEAREST).save(os.path.join(out, name), "BMP")
        except Exception as e:  # a broken icon is reported and the run goes on
            print("skipped %s: %s" % (path, e), file=sys.stderr)
            failed += 1
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
