#!/usr/bin/env python3
"""Writes the payloads that hatchbox's tests extract or patch into copies of hatchbox.exe.

  make_payloads.py OUTPUT_FOLDER SETUP_EXE

Each payload is a 16-byte header and a ZIP archive built with the packer's own writer; the damaged
ones are then changed byte by byte where the damage belongs. Names tell what the tests expect.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "packer"))
import packer  # noqa: E402
from packer import Entry, payload, write_zip  # noqa: E402

TEXT = b"Tessaro setup payload line\r\n" * 40          # deflates well
NOISE = bytes((i * 7919 + 13) % 251 for i in range(700))  # stores (deflate gains nothing)


def standard(setup, setup_name="Setup.exe"):
    """A payload of every kind of entry the unpacker must write, with the installer at setup_name."""
    return [
        Entry("Readme.txt", TEXT, method=packer.DEFLATED),
        Entry("noise.bin", NOISE, method=packer.STORED),
        Entry("empty.txt", b""),
        Entry("docs/"),
        Entry("docs/guide.txt", b"guide\r\n", method=packer.DEFLATED),
        Entry("a/b/deep.txt", b"two folders down without entries of their own"),
        Entry("locked.txt", b"read-only", attr=packer.ATTR_READONLY),
        Entry(setup_name, setup),
    ]


def local_header_offset(archive, name):
    """Offset of the local header of the named entry, read from the central directory."""
    pos = archive.find(b"PK\x01\x02")
    while pos >= 0:
        name_len, extra_len, comment_len = struct.unpack_from("<HHH", archive, pos + 28)
        if archive[pos + 46:pos + 46 + name_len] == name.encode():
            return struct.unpack_from("<I", archive, pos + 42)[0]
        pos = archive.find(b"PK\x01\x02", pos + 46 + name_len + extra_len + comment_len)
    raise KeyError(name)


def data_offset(archive, name):
    at = local_header_offset(archive, name)
    name_len, extra_len = struct.unpack_from("<HH", archive, at + 26)
    return at + 30 + name_len + extra_len


def flip(archive, at, mask=0x5A):
    b = bytearray(archive)
    b[at] ^= mask
    return bytes(b)


def set_bits(archive, at, bits):
    b = bytearray(archive)
    b[at] |= bits
    return bytes(b)


def set_flag(archive, name, bit):
    """Sets a general-purpose flag bit of the entry in its local header and central record."""
    b = bytearray(archive)
    at = local_header_offset(archive, name)
    struct.pack_into("<H", b, at + 6, struct.unpack_from("<H", b, at + 6)[0] | bit)
    pos = archive.find(b"PK\x01\x02")
    while pos >= 0:
        name_len, extra_len, comment_len = struct.unpack_from("<HHH", archive, pos + 28)
        if archive[pos + 46:pos + 46 + name_len] == name.encode():
            struct.pack_into("<H", b, pos + 8, struct.unpack_from("<H", b, pos + 8)[0] | bit)
        pos = archive.find(b"PK\x01\x02", pos + 46 + name_len + extra_len + comment_len)
    return bytes(b)


def central_record(archive, index):
    """Offset of the central-directory record of entry index, walked from the end record."""
    end = archive.rfind(b"PK\x05\x06")
    pos = struct.unpack_from("<I", archive, end + 16)[0]
    for _ in range(index):
        name_len, extra_len, comment_len = struct.unpack_from("<HHH", archive, pos + 28)
        pos += 46 + name_len + extra_len + comment_len
    return pos


def set_size(archive, name, delta):
    """Changes the uncompressed size of the entry in its local header and central record alike, so
    that the entry opens and the wrong length shows only when its data is read."""
    b = bytearray(archive)
    at = local_header_offset(archive, name)
    struct.pack_into("<I", b, at + 22, struct.unpack_from("<I", b, at + 22)[0] + delta)
    pos = archive.find(b"PK\x01\x02")
    while pos >= 0:
        name_len, extra_len, comment_len = struct.unpack_from("<HHH", archive, pos + 28)
        if archive[pos + 46:pos + 46 + name_len] == name.encode():
            struct.pack_into("<I", b, pos + 24, struct.unpack_from("<I", b, pos + 24)[0] + delta)
        pos = archive.find(b"PK\x01\x02", pos + 46 + name_len + extra_len + comment_len)
    return bytes(b)


def main(out, setup_path):
    with open(setup_path, "rb") as fh:
        setup = fh.read()
    os.makedirs(out, exist_ok=True)
    good = write_zip(standard(setup))
    payloads = {
        # extract and run
        "ok": payload(good),
        "offset": payload(good, offset=48, reserved=b"\xde\xad\xbe\xef" * 2, filler=b"PK\x05\x06junk"),
        # The longest comment the reader finds its way past: the end record (22 bytes) and the
        # comment must fit the last 65,535 bytes of the archive.
        "comment": payload(write_zip(standard(setup), comment=b"x" * (65535 - 22))),
        "subfolder": payload(write_zip([Entry("Readme.txt", TEXT), Entry("bin/"), Entry("bin/Setup.exe", setup)])),
        "suffix": payload(write_zip([Entry("Readme.txt", TEXT), Entry("TessaroSetup.exe", setup)])),
        "nosetup": payload(write_zip([Entry("Readme.txt", TEXT), Entry("bin/Tool.exe", setup)])),
        "badsetup": payload(write_zip([Entry("Setup.exe", b"this is no program\r\n" * 10)])),
        # The demo installer's markers: a message sent to every top-level window, an exit code of 259.
        "broadcast": payload(write_zip([Entry("tes_broadcast.txt", b"1"), Entry("Setup.exe", setup)])),
        "exit259": payload(write_zip([Entry("tes_exit259.txt", b"1"), Entry("Setup.exe", setup)])),
        # refused
        "empty": payload(write_zip([])),
        "crc": payload(flip(good, data_offset(good, "noise.bin") + 100)),
        # Block type 3 does not exist: the inflater must stop at once.
        "deflate": payload(set_bits(good, data_offset(good, "Readme.txt"), 0x06)),
        "encrypted": payload(set_flag(good, "noise.bin", 0x01)),
        "patched": payload(set_flag(good, "noise.bin", 0x20)),
        "truncated": payload(good[:len(good) // 2]),
        "dotdot": payload(write_zip([Entry("Readme.txt", TEXT), Entry("../escaped.txt", b"outside")])),
        "deepdotdot": payload(write_zip([Entry("a/../../escaped.txt", b"outside")])),
        "drive": payload(write_zip([Entry("Readme.txt", TEXT), Entry("C:/escaped.txt", b"outside")])),
        "rooted": payload(write_zip([Entry("/escaped.txt", b"outside")])),
        # Blanks and line breaks in front of "..": the path join trims them, and what stays climbs out.
        "tabdotdot": payload(write_zip([Entry("Readme.txt", TEXT), Entry("\t..\\escaped.txt", b"outside")])),
        "crdotdot": payload(write_zip([Entry("\r../escaped.txt", b"outside")])),
        "lfdotdot": payload(write_zip([Entry("\n..\\escaped.txt", b"outside")])),
        "blankdotdot": payload(write_zip([Entry(" ../escaped.txt", b"outside")])),
        "tabdeep": payload(write_zip([Entry("\t\t..\\..\\escaped.txt", b"outside")])),
        # Names Windows turns into something else: a device, a stream, a folder without its dot or blank.
        "device": payload(write_zip([Entry("Readme.txt", TEXT), Entry("docs/", None), Entry("docs/CON.txt", b"x")])),
        "stream": payload(write_zip([Entry("Readme.txt", TEXT), Entry("Readme.txt:hidden", b"x")])),
        "trailingdot": payload(write_zip([Entry("docs./guide.txt", b"guide")])),
        "trailingblank": payload(write_zip([Entry("docs /guide.txt", b"guide")])),
        # The installer (deflated, several of the reader's pieces long, after a read-only file) states
        # a length 1000 bytes longer or shorter than its data: found only at the entry's end.
        "longer": payload(set_size(good, "Setup.exe", 1000)),
        "shorter": payload(set_size(good, "Setup.exe", -1000)),
        # The second central-directory record lost its signature: that entry's information is unreadable.
        "badrecord": payload(flip(good, central_record(good, 1) + 1)),
        # A file "data" stands where the folder for "data/inside.txt" must go.
        "blocked": payload(write_zip([Entry("Readme.txt", TEXT), Entry("data", b"a file"),
                                      Entry("data/inside.txt", b"cannot be written"), Entry("Setup.exe", setup)])),
    }
    # A header whose archive runs past the end of the payload.
    p = bytearray(payloads["ok"])
    struct.pack_into("<I", p, 4, len(p))
    payloads["overlong"] = bytes(p)
    # A payload resource too short to hold its own header.
    payloads["short"] = payloads["ok"][:10]
    for name, data in payloads.items():
        with open(os.path.join(out, name + ".bin"), "wb") as fh:
            fh.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
