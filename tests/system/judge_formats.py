#!/usr/bin/env python3
"""Judges the files that Negora's format plug-ins wrote (formats_system_test) with readers no one here
wrote: Pillow decodes the pixels, exiftool reads the camera's data. The pixels must equal what Negora
showed (display.raw: width, height, then rows of blue, green, red, transparency), exactly for the
lossless formats. A lossy file must be as close to them as the format library's own tool gets at the
same setting on the same pixels (cjpeg -quality 90, cwebp -q 92), and never below a floor.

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
# name: the reference tool's command (input and output paths appended), the loss allowed against it
LOSSY = {"round.jpg": (["cjpeg", "-quality", "90", "-outfile"], 0.1),
         "round.webp": (["cwebp", "-quiet", "-q", "92", "-o"], 0.3)}
FLOOR_DB = 33.0
WITH_EXIF = ["round.jpg", "round.png", "round.tif", "round.webp"]
# What the test typed into the mark-up window before saving (artist "Jane Roe", "ISO-3.28e+06", "1e+03 mm"):
# an ISO past what ISOSpeedRatings holds is marked 65535 there and given whole in ISOSpeed.
USER_TYPED = {"Artist": "Jane Roe", "ISO": 65535, "SensitivityType": 3, "ISOSpeed": 3280000, "FocalLength": 1000}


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
    out = subprocess.run(["exiftool", "-j", "-n", "-Make", "-Model", "-Artist", "-ExposureTime", "-FNumber", "-ISO",
                          "-SensitivityType", "-ISOSpeed", "-FocalLength", "-DateTimeOriginal", "-Orientation",
                          "-ColorSpace"] + paths,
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
        reference = ""
        if name not in LOSSY:
            if quality != float("inf"):
                failures.append("%s: pixels differ (PSNR %.2f dB), expected exact" % (name, quality))
        else:
            command, allowed = LOSSY[name]
            ppm = os.path.join(folder, "shown.ppm")
            if not os.path.exists(ppm):
                shown.save(ppm)
            ref_path = os.path.join(folder, "reference" + os.path.splitext(name)[1])
            if command[0] == "cwebp":
                subprocess.run(command[:-1] + [ppm, "-o", ref_path], check=True)
            else:
                subprocess.run(command + [ref_path, ppm], check=True)
            with Image.open(ref_path) as ref:
                ref_quality = psnr(ref.convert("RGB"), shown)
            reference = "  (%s: %.2f dB)" % (command[0], ref_quality)
            if quality < ref_quality - allowed or quality < FLOOR_DB:
                failures.append("%s: PSNR %.2f dB against %.2f dB of %s at the same setting" %
                                (name, quality, ref_quality, command[0]))
        print("%-11s %s  PSNR %s%s" % (name, img.format, "exact" if quality == float("inf") else "%.2f dB" % quality,
                                      reference))

    camera = exif([sample])[os.path.basename(sample)]
    tags = exif([os.path.join(folder, n) for n in WITH_EXIF if os.path.exists(os.path.join(folder, n))])
    want = {"Make": "Canon", "Model": "EOS 30D", "ExposureTime": 0.0025, "FNumber": 22,
            "DateTimeOriginal": camera.get("DateTimeOriginal"), "Orientation": 1, "ColorSpace": 1}
    want.update(USER_TYPED)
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
