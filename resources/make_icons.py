#!/usr/bin/env python3
"""Draws the programs' icons, a mail envelope wrapped by a bird-like swoosh, as .ico files, and the installer's
picture with the same art.

ON is blue, OFF the same in grey; the art is plain geometry here so it can be changed and rebuilt.
Sizes from PNG_FROM up are stored as PNG images (read by Windows Vista and later), which keeps the program
files small; 16 px, the classic small icon, stays a 256-colour bitmap, the form every reader of icons takes.
"""
import math
import struct
import sys
import zlib

PNG_FROM = 20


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


def png_image(size, pixels):
    """A 32-bit RGBA PNG; transparent where pixels holds None."""
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter: none
        for p in row:
            raw += bytes((*p, 255)) if p else bytes(4)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))


def write_ico(path, images):
    pal = palette()
    blobs = [png_image(size, pixels) if size >= PNG_FROM else ico_image(size, pixels, pal) for size, pixels in images]
    out = struct.pack('<HHH', 0, 1, len(blobs))
    offset = 6 + 16 * len(blobs)
    for (size, _), blob in zip(images, blobs):
        bits = 32 if size >= PNG_FROM else 8
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, bits, len(blob), offset)
        offset += len(blob)
    with open(path, 'wb') as f:
        f.write(out + b''.join(blobs))


THEMES = {
    # swirl tail, swirl head, envelope body, outline, eye
    'on': ((40, 96, 190), (52, 150, 235), (236, 244, 253), (22, 52, 112), (255, 255, 255)),
    'off': ((92, 92, 92), (150, 150, 150), (238, 238, 238), (64, 64, 64), (255, 255, 255)),
}


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def scene(x, y, size, theme):
    """Colour (r, g, b) or None at a point of the unit square (y grows downwards)."""
    tail, head, body, line, eye = THEMES[theme]
    px = 1.0 / size  # one pixel in unit lengths
    colour = None
    # The bird: a swoosh from the lower left, under and around the envelope, ending in a head up left.
    cx, cy, r = 0.5, 0.53, 0.385
    start, span = 140.0, 275.0
    phi = math.degrees(math.atan2(y - cy, x - cx))
    if phi > start:
        phi -= 360.0
    t = (start - phi) / span
    if 0.0 <= t <= 1.0:
        width = 0.05 + 0.11 * t
        if abs(math.hypot(x - cx, y - cy) - r) < width / 2:
            colour = mix(tail, head, t)
    end = math.radians(start - span)
    hx, hy = cx + r * math.cos(end), cy + r * math.sin(end)
    hr = 0.115
    # Beak: a short wedge pointing away along the flight.
    bx, by = math.sin(end), -math.cos(end)
    tipx, tipy = hx + bx * 0.23, hy + by * 0.23
    if seg_dist(x, y, hx, hy, tipx, tipy) < 0.055 * (1 - min(1.0, math.hypot(x - hx, y - hy) / 0.23)) + 0.012:
        colour = (245, 170, 40) if theme == 'on' else (176, 176, 176)
    if math.hypot(x - hx, y - hy) < hr:
        colour = head
        if size >= 24 and math.hypot(x - (hx + 0.03), y - (hy - 0.025)) < 0.028:
            colour = eye
    # The envelope in front, with its flap.
    # Edges snapped to whole pixels at every size, so the outline stays one crisp pixel wide.
    left, right, top, bottom = (round(f * size) / size for f in (3 / 16, 13 / 16, 5 / 16, 12 / 16))
    if left <= x <= right and top <= y <= bottom:
        edge = min(x - left, right - x, y - top, bottom - y)
        colour = line if edge < px else body
        fx, fy = 0.5, 0.56
        if seg_dist(x, y, left, top, fx, fy) < 0.55 * px or seg_dist(x, y, right, top, fx, fy) < 0.55 * px:
            colour = line
    return colour


def draw(size, theme, samples=4):
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            hits = []
            for sy in range(samples):
                for sx in range(samples):
                    c = scene((px + (sx + 0.5) / samples) / size, (py + (sy + 0.5) / samples) / size, size, theme)
                    if c:
                        hits.append(c)
            if len(hits) * 2 < samples * samples:
                row.append(None)
            elif size <= 16:
                # At the smallest size blended edges only blur: each pixel takes its most common colour.
                row.append(max(set(hits), key=hits.count))
            else:
                row.append(tuple(round(sum(c[i] for c in hits) / len(hits)) for i in range(3)))
        rows.append(row)
    return rows


# The shell's small icon at 100, 125, 150 and 200 % is 16, 20, 24 and 32 px; 48 is the program's own icon in
# Explorer. Each size is drawn on its own pixel grid, not scaled from another.
TRAY_SIZES = (48, 32, 24, 20, 16)


def write_wizard(path, width=164, height=314, art=112):
    """The installer's picture beside its last page (24-bit BMP, the size the installer's pages expect): the
    blue icon, drawn large, on a light band of its colours."""
    top, bottom = (250, 252, 255), (196, 222, 248)
    icon = draw(art, 'on')
    x0, y0 = (width - art) // 2, 56
    rows = bytearray()
    stride = (width * 3 + 3) // 4 * 4
    for y in reversed(range(height)):
        line = bytearray()
        for x in range(width):
            p = None
            if y0 <= y < y0 + art and x0 <= x < x0 + art:
                p = icon[y - y0][x - x0]
            r, g, b = p if p else (round(v) for v in mix(top, bottom, y / (height - 1)))
            line += bytes((b, g, r))
        rows += line + bytes(stride - len(line))
    header = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(rows), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + bytes(rows))


def main(out_dir):
    write_ico(f'{out_dir}/ON.ico', [(s, draw(s, 'on')) for s in TRAY_SIZES])
    write_ico(f'{out_dir}/OFF.ico', [(s, draw(s, 'off')) for s in TRAY_SIZES])
    write_ico(f'{out_dir}/Config.ico', [(s, draw(s, 'on')) for s in (48, 32, 16)])
    write_wizard(f'{out_dir}/Wizard.bmp')


if __name__ == '__main__':
    main(sys.argv[1])
