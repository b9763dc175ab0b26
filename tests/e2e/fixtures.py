"""Image files for the end-to-end scripts, written from the file formats (imported by them, with
this directory on PYTHONPATH; run as a script it writes one icon of one colour).

  fixtures.py solid-icon PATH RRGGBB   a 32 x 32 32-bit icon of that colour, nothing transparent
"""
import struct
import sys


def info_header(width, height, bits, size=0):
    return struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, 0, size, 0, 0, 0, 0)


def write_ico(path, bits, pixels, mask, palette=b''):
    """A 32 x 32 icon of one image: its XOR rows (pixels) and AND rows (mask), both bottom-up."""
    image = info_header(32, 64, bits) + palette + pixels + mask
    entry = struct.pack('<BBBBHHII', 32, 32, len(palette) // 4, 0, 1, bits, len(image), 22)
    with open(path, 'wb') as f:
        f.write(struct.pack('<HHH', 0, 1, 1) + entry + image)


def write_bmp24(path, width, height, body):
    """A 24-bit bitmap of rows bottom-up, blue green red, each row a multiple of 4 bytes long."""
    assert width * 3 % 4 == 0 and len(body) == width * height * 3
    head = b'BM' + struct.pack('<IHHI', 54 + len(body), 0, 0, 54)
    with open(path, 'wb') as f:
        f.write(head + info_header(width, height, 24, len(body)) + body)


def write_solid_icon(path, rrggbb):
    r, g, b = bytes.fromhex(rrggbb)
    write_ico(path, 32, bytes((b, g, r, 0)) * (32 * 32), b'\0' * (4 * 32))


if __name__ == '__main__':
    if len(sys.argv) != 4 or sys.argv[1] != 'solid-icon':
        sys.exit(__doc__)
    write_solid_icon(sys.argv[2], sys.argv[3])
