#!/usr/bin/env python3
"""Judges the files that Negora's format plug-ins wrote (formats_system_test) with readers no one here
wrote: Pillow decodes the pixels, exiftool reads the camera's data. The pixels must equal what Negora
showed (display.raw: width, height, then rows of blue, green, red, transparency), exactly for the
lossless formats and with a PSNR of at least 40 dB for JPEG and lossy WebP.

    judge_formats.py <formats_out folder> <sample raw file>
"""
import json
import math
import os
import struct
import subprocess
import sys

from PIL import Image, ImageChops, ImageStat

LOSSLESS = ["round.bmp", "round.png", "round.tif"]
LOSSY = {"round.jpg": 40.0, "round.webp": 40.0}
WITH_EXIF = ["round.jpg", "round.png", "round.tif", "round.webp"]


def display(folder):
    with open(os.path.join(folder, "display.raw"), "rb") as f:
        data = f.read()
    width, height = struct.unpack_from("<II", data)
    pixels = data[8:]
    assert len(pixels) == width * height * 4, "display.raw has %d bytes for %dx%d" % (len(pixels), width, height)
    return Image.frombuffer("RGBA", (width, height), pixels, "raw", "BGRA", 0, 1).convert("RGB")


def psnr(a, b):
    diff = ImageChops.difference(a, b)
    sum2 = sum(ImageStat.Stat(diff).sum2)
    mse = sum2 / (a.size[0] * a.size[1] * 3)
    return float("inf") if mse == 0 else 10 * math.log10(255 * 255 / mse)


def exif(paths):
    out = subprocess.run(["exiftool", "-j", "-n", "-Make", "-Model", "-ExposureTime", "-FNumber", "-ISO",
                          "-DateTimeOriginal", "-Orientation", "-ColorSpace"] + paths,
                         check=True, capture_output=True, text=True).stdout
    return {os.path.basename(row["SourceFile"]): row for row in json.loads(out)}


def main():
    folder, sample = sys.argv[1], sys.argv[2]
    failures = []
    shown = display(folder)
    for name in LOSSLESS + list(LOSSY):
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            failures.append("%s: missing" % name)
            continue
        with Image.open(path) as img:
            got = img.convert("RGB")
        if got.size != shown.size:
            failures.append("%s: %dx%d, shown %dx%d" % ((name,) + got.size + shown.size))
            continue
        quality = psnr(got, shown)
        need = LOSSY.get(name)
        if need is None and quality != float("inf"):
            failures.append("%s: pixels differ (PSNR %.2f dB), expected exact" % (name, quality))
        elif need is not None and quality < need:
            failures.append("%s: PSNR %.2f dB, expected at least %.0f" % (name, quality, need))
        print("%-11s %s  PSNR %s" % (name, img.format, "exact" if quality == float("inf") else "%.2f dB" % quality))

    camera = exif([sample])[os.path.basename(sample)]
    tags = exif([os.path.join(folder, n) for n in WITH_EXIF if os.path.exists(os.path.join(folder, n))])
    want = {"Make": "Canon", "Model": "EOS 30D", "ExposureTime": 0.0025, "FNumber": 22, "ISO": 640,
            "DateTimeOriginal": camera.get("DateTimeOriginal"), "Orientation": 1, "ColorSpace": 1}
    for name in WITH_EXIF:
        row = tags.get(name, {})
        for key, value in want.items():
            got = row.get(key)
            same = abs(got - value) < 1e-6 if isinstance(value, float) and isinstance(got, (int, float)) else got == value
            if not same:
                failures.append("%s: %s is %r, expected %r" % (name, key, got, value))
        print("%-11s EXIF %s" % (name, {k: row.get(k) for k in want}))

    for line in failures:
        print("FAIL " + line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
