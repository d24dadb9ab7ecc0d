#!/usr/bin/env python3
"""Draws the programs' icons and writes them as 256-colour .ico files (placeholder art, replaced soon)."""
import struct
import sys


def palette():
    cube = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
    greys = [(v, v, v) for v in (round(i * 255 / 41) for i in range(1, 41))]
    return cube + greys


def nearest(pal, rgb):
    return min(range(len(pal)), key=lambda i: sum((a - b) ** 2 for a, b in zip(pal[i], rgb)))


def ico_image(size, pixels, pal):
    """pixels: rows top to bottom of (r, g, b) or None for transparent."""
    xor_stride = (size + 3) // 4 * 4
    and_stride = ((size + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(pixels):
        line = bytearray(nearest(pal, p) if p else 0 for p in row)
        xor += line + bytes(xor_stride - size)
        bits = bytearray(and_stride)
        for x, p in enumerate(row):
            if p is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 8, 0, len(xor) + len(mask), 0, 0, 256, 0)
    colours = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in pal)
    return header + colours + bytes(xor) + bytes(mask)


def write_ico(path, images):
    pal = palette()
    blobs = [ico_image(size, pixels, pal) for size, pixels in images]
    out = struct.pack('<HHH', 0, 1, len(blobs))
    offset = 6 + 16 * len(blobs)
    for (size, _), blob in zip(images, blobs):
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 8, len(blob), offset)
        offset += len(blob)
    with open(path, 'wb') as f:
        f.write(out + b''.join(blobs))


def draw(size, colour):
    return [[colour if 1 <= x < size - 1 and 3 <= y < size - 3 else None for x in range(size)] for y in range(size)]


def main(out_dir):
    blue, grey = (40, 110, 200), (140, 140, 140)
    write_ico(f'{out_dir}/ON.ico', [(16, draw(16, blue))])
    write_ico(f'{out_dir}/OFF.ico', [(s, draw(s, grey)) for s in (48, 32, 16)])
    write_ico(f'{out_dir}/Config.ico', [(s, draw(s, blue)) for s in (48, 32, 16)])


if __name__ == '__main__':
    main(sys.argv[1])
