#!/usr/bin/env python3
"""Builds hatchbox's payload: a ZIP archive of the installation behind a 16-byte payload header.

Payload layout (little-endian): archive offset (4 bytes, counted from the payload's start), archive
size (4 bytes), 8 reserved bytes, then the archive itself at the stated offset.

The archive is written by hand rather than with the zipfile module so that every field the unpacker
relies on is ours to choose: made-by version 0 (MS-DOS), external attributes 0x10 on folder entries
and the DOS attribute bits of each file, one disk, no ZIP64 records, no data descriptors. Files are
deflated unless that does not make them smaller; then they are stored.

Usage:
  packer.py --output payload.bin [--folder DIR]... [--add NAME=PATH]... [--attr NAME=HEX]...
            [--archive-offset N]
--folder adds everything below DIR (names relative to DIR, a folder entry per sub-folder);
--add adds one file under the archive name NAME; --attr sets the DOS attributes of entry NAME
(for example 01 for read-only). Entries keep the order given; a folder's contents are sorted.
"""
import argparse
import os
import struct
import sys
import zlib

STORED = 0
DEFLATED = 8
ATTR_READONLY = 0x01
ATTR_DIRECTORY = 0x10
DOS_TIME = 0        # 00:00:00
DOS_DATE = 0x0021   # 1980-01-01: a fixed stamp keeps builds reproducible
HEADER_SIZE = 16


class Entry:
    """One archive entry. data is None for folders; method None picks the smaller of the two."""

    def __init__(self, name, data=None, attr=None, method=None, flags=0):
        self.name = name
        self.data = data
        self.attr = attr if attr is not None else (ATTR_DIRECTORY if data is None else 0)
        self.method = method
        self.flags = flags


def deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def encode(entry):
    """The entry's method, CRC-32 and stored bytes."""
    data = entry.data or b""
    crc = zlib.crc32(data) & 0xFFFFFFFF
    method = entry.method
    packed = deflate(data) if method in (None, DEFLATED) and data else b""
    if method is None:
        method = DEFLATED if data and len(packed) < len(data) else STORED
    if method == STORED:
        packed = data
    return method, crc, packed


def write_zip(entries, comment=b""):
    """The archive bytes for the entries, in their order."""
    out = bytearray()
    central = bytearray()
    for e in entries:
        name = e.name.encode("utf-8")
        flags = e.flags | (0x800 if not name.isascii() else 0)
        method, crc, packed = encode(e)
        size = len(e.data or b"")
        offset = len(out)
        if offset >= 1 << 32 or len(packed) >= 1 << 32 or size >= 1 << 32:
            raise ValueError("archive too large for a ZIP without ZIP64 records")
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, method, DOS_TIME, DOS_DATE,
                           crc, len(packed), size, len(name), 0)
        out += name + packed
        # made-by: version 2.0 on host 0 (MS-DOS), so the external attributes are DOS attributes.
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, flags, method, DOS_TIME,
                               DOS_DATE, crc, len(packed), size, len(name), 0, 0, 0, 0,
                               e.attr, offset)
        central += name
    start = len(out)
    out += central
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central),
                       start, len(comment))
    out += comment
    return bytes(out)


def payload(archive, offset=HEADER_SIZE, reserved=b"\0" * 8, filler=b""):
    """Header + filler up to the offset + archive."""
    if offset < HEADER_SIZE:
        raise ValueError("the archive cannot start inside the payload header")
    gap = offset - HEADER_SIZE
    filler = (filler * (gap // max(len(filler), 1) + 1))[:gap] if filler else b"\0" * gap
    return struct.pack("<II", offset, len(archive)) + reserved + filler + archive


def folder_entries(root):
    """Entries for everything below root: folders as "name/", files with their bytes, sorted."""
    entries = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames.sort()
        rel = os.path.relpath(dirpath, root)
        prefix = "" if rel == "." else rel.replace(os.sep, "/") + "/"
        if prefix:
            entries.append(Entry(prefix))
        for f in sorted(filenames):
            with open(os.path.join(dirpath, f), "rb") as fh:
                entries.append(Entry(prefix + f, fh.read()))
    return entries


def main(argv):
    ap = argparse.ArgumentParser(description="Builds hatchbox's payload resource.")
    ap.add_argument("--output", required=True)
    ap.add_argument("--folder", action="append", default=[])
    ap.add_argument("--add", action="append", default=[], metavar="NAME=PATH")
    ap.add_argument("--attr", action="append", default=[], metavar="NAME=HEX")
    ap.add_argument("--archive-offset", type=int, default=HEADER_SIZE)
    args = ap.parse_args(argv)

    entries = []
    for root in args.folder:
        if not os.path.isdir(root):
            ap.error(f"not a folder: {root}")
        entries += folder_entries(root)
    for item in args.add:
        name, sep, path = item.partition("=")
        if not sep or not name:
            ap.error(f"--add wants NAME=PATH: {item}")
        with open(path, "rb") as fh:
            entries.append(Entry(name, fh.read()))
    for item in args.attr:
        name, _, value = item.partition("=")
        hits = [e for e in entries if e.name == name]
        if not hits:
            ap.error(f"--attr names no entry: {name}")
        for e in hits:
            e.attr = int(value, 16)
    names = [e.name.lower() for e in entries]
    if len(set(names)) != len(names):
        ap.error("two entries share a name (letter case ignored)")

    data = payload(write_zip(entries), args.archive_offset)
    tmp = args.output + ".tmp"
    with open(tmp, "wb") as fh:
        fh.write(data)
    os.replace(tmp, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
