#!/usr/bin/env python3
"""Checks the resources of a built Windows program without running it (so for both bitnesses).

  check-resources.py PROGRAM [--icon NAME=S1,S2,...]... [--manifest TEXT]...

--icon: the icon group NAME holds exactly images of those pixel sizes, bitmaps or PNG images, each whole;
--manifest: the RT_MANIFEST resource 1 is there and contains TEXT.
Prints what it found and exits 1 when anything differs.
"""
import argparse
import struct
import sys
import zlib

RT_ICON, RT_GROUP_ICON, RT_MANIFEST = 3, 14, 24


def sections(pe):
    pe_at = struct.unpack_from('<I', pe, 0x3C)[0]
    if pe[pe_at:pe_at + 4] != b'PE\0\0':
        raise ValueError('not a PE file')
    count = struct.unpack_from('<H', pe, pe_at + 6)[0]
    opt_size = struct.unpack_from('<H', pe, pe_at + 20)[0]
    opt = pe_at + 24
    magic = struct.unpack_from('<H', pe, opt)[0]
    dirs = opt + (96 if magic == 0x10B else 112)
    rsrc_rva = struct.unpack_from('<I', pe, dirs + 2 * 8)[0]
    table = opt + opt_size
    out = []
    for i in range(count):
        _, vsize, rva, rawsize, rawptr = struct.unpack_from('<8sIIII', pe, table + 40 * i)
        out.append((rva, max(vsize, rawsize), rawptr))
    return rsrc_rva, out


def resources(pe):
    """{(type, name): bytes} where type and name are ints or upper-case strings (first language only)."""
    rsrc_rva, secs = sections(pe)

    def offset(rva):
        for start, size, raw in secs:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f'rva {rva:#x} outside every section')

    base = offset(rsrc_rva)

    def entries(dir_at):
        named, ids = struct.unpack_from('<HH', pe, dir_at + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from('<II', pe, dir_at + 16 + 8 * i)
            if name & 0x80000000:
                at = base + (name & 0x7FFFFFFF)
                length = struct.unpack_from('<H', pe, at)[0]
                key = pe[at + 2:at + 2 + 2 * length].decode('utf-16-le').upper()
            else:
                key = name
            yield key, target

    found = {}
    for rtype, t in entries(base):
        for rname, n in entries(base + (t & 0x7FFFFFFF)):
            for _, leaf in entries(base + (n & 0x7FFFFFFF)):
                data_rva, size = struct.unpack_from('<II', pe, base + leaf)
                at = offset(data_rva)
                found[(rtype, rname)] = pe[at:at + size]
                break
    return found


PNG_SIGNATURE = b'\x89PNG\r\n\x1a\n'


def png_width(image, name, icon_id):
    """The width of a square PNG image, after checking every chunk's CRC and that its pixels decompress whole."""
    at, width, height, idat, ended = 8, None, None, b'', False
    while at + 8 <= len(image) and not ended:
        length, kind = struct.unpack_from('>I4s', image, at)
        data = image[at + 8:at + 8 + length]
        crc = struct.unpack_from('>I', image, at + 8 + length)[0] if at + 12 + length <= len(image) else None
        if len(data) != length or crc != zlib.crc32(kind + data) & 0xFFFFFFFF:
            raise ValueError(f'icon {name}: PNG image {icon_id} is damaged at its {kind!r} chunk')
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack_from('>IIBB', data)
            # What a row holds, for the size check below: bytes per pixel by colour type at 8 bits.
            row = 1 + width * {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(colour, 0) * depth // 8
        elif kind == b'IDAT':
            idat += data
        ended = kind == b'IEND'
        at += 12 + length
    if width is None or not ended or width != height:
        raise ValueError(f'icon {name}: PNG image {icon_id} has no header, no end or is not square')
    try:
        pixels = zlib.decompress(idat)
    except zlib.error as e:
        raise ValueError(f'icon {name}: PNG image {icon_id} does not decompress: {e}')
    if len(pixels) != row * height:
        raise ValueError(f'icon {name}: PNG image {icon_id} holds {len(pixels)} bytes, not {row * height}')
    return width


def icon_sizes(res, name):
    group = res.get((RT_GROUP_ICON, name.upper()))
    if group is None:
        return None
    count = struct.unpack_from('<H', group, 4)[0]
    sizes = []
    for i in range(count):
        width, height, _, _, _, _, _, icon_id = struct.unpack_from('<BBBBHHIH', group, 6 + 14 * i)
        image = res.get((RT_ICON, icon_id))
        if image is None:
            raise ValueError(f'icon {name}: image {icon_id} missing')
        # The group's byte says 0 for 256; the image's own header is what the system draws.
        header_width = png_width(image, name, icon_id) if image[:8] == PNG_SIGNATURE else \
            struct.unpack_from('<i', image, 4)[0]
        if header_width != (width or 256) or height != width:
            raise ValueError(f'icon {name}: image {icon_id} is {header_width} px, its entry says {width}x{height}')
        sizes.append(header_width)
    return sizes


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('program')
    parser.add_argument('--icon', action='append', default=[])
    parser.add_argument('--manifest', action='append', default=[])
    args = parser.parse_args()
    with open(args.program, 'rb') as f:
        res = resources(f.read())
    ok = True
    for entry in args.icon:
        name, sizes = entry.split('=')
        want = sorted(int(s) for s in sizes.split(','))
        got = icon_sizes(res, name)
        print(f'icon {name}: {got}')
        if got is None or sorted(got) != want:
            print(f'  expected {want}')
            ok = False
    if args.manifest:
        manifest = res.get((RT_MANIFEST, 1))
        print(f'manifest 1: {"present" if manifest else "missing"}')
        text = manifest.decode('utf-8', 'replace') if manifest else ''
        for part in args.manifest:
            if part not in text:
                print(f'  does not contain {part!r}')
                ok = False
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
