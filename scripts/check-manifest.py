#!/usr/bin/env python3
"""Fails unless a Windows program's embedded manifest (RT_MANIFEST, id 1) says every given text.

Usage: check-manifest.py PROGRAM TEXT...
Reads the PE file's resource directory itself, so it checks the built file as Windows' loader finds it.
"""
import struct
import sys

RT_MANIFEST = 24


def manifest(data: bytes) -> str:
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    rsrc_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    table = optional + optional_size
    for i in range(sections):
        vsize, va, rawsize, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
        if va <= rsrc_rva < va + max(vsize, rawsize):
            base = raw + rsrc_rva - va
            to_file = raw - va
            break
    else:
        raise ValueError("no resource section")

    def entries(offset):
        named, ids = struct.unpack_from("<HH", data, base + offset + 12)
        for n in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * n)
            yield name, target

    for kind, level1 in entries(0):
        if kind != RT_MANIFEST:
            continue
        for ident, level2 in entries(level1 & 0x7FFFFFFF):
            if ident != 1:
                continue
            for _language, leaf in entries(level2 & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, base + leaf)
                return data[rva + to_file:rva + to_file + size].decode("utf-8")
    raise ValueError("no RT_MANIFEST 1")


def main() -> int:
    program, texts = sys.argv[1], sys.argv[2:]
    with open(program, "rb") as f:
        text = manifest(f.read())
    missing = [t for t in texts if t not in text]
    for t in missing:
        print(f"{program}: the manifest does not say {t}", file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
