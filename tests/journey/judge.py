#!/usr/bin/env python3
"""Judges the pictures of the journey with readers no one here wrote: the JPEG that the installed
Negora saved and the PNG that the portable copy saved. Pillow decodes both: they have the size of the
developed sample photo, show a photo (not a flat or empty picture) and the same one (the lossless PNG
against the JPEG, PSNR above a floor). exiftool reads the camera's make and model from the JPEG.

    judge.py <journey out folder>
"""
import json
import math
import os
import subprocess
import sys

from PIL import Image, ImageChops, ImageStat

FLOOR_DB = 33.0
MIN_STDDEV = 10.0


def psnr(a, b):
    sum2 = sum(ImageStat.Stat(ImageChops.difference(a, b)).sum2)
    mse = sum2 / (a.size[0] * a.size[1] * 3)
    return float("inf") if mse == 0 else 10 * math.log10(255 * 255 / mse)


def main():
    folder = sys.argv[1]
    failures = []
    pictures = {}
    for name, kind in (("installed.jpg", "JPEG"), ("portable.png", "PNG")):
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            failures.append("%s: missing" % name)
            continue
        with Image.open(path) as img:
            if img.format != kind:
                failures.append("%s: a %s file, expected %s" % (name, img.format, kind))
            pictures[name] = img.convert("RGB")
        spread = ImageStat.Stat(pictures[name]).stddev
        print("%-13s %dx%d  spread %s" % ((name,) + pictures[name].size + (["%.1f" % s for s in spread],)))
        if min(spread) < MIN_STDDEV:
            failures.append("%s: nearly flat (spread %s), not the photo" % (name, spread))
    if len(pictures) == 2:
        jpeg, png = pictures["installed.jpg"], pictures["portable.png"]
        if jpeg.size != png.size:
            failures.append("sizes differ: %dx%d and %dx%d" % (jpeg.size + png.size))
        elif jpeg.size[0] < 3000:
            failures.append("%dx%d is smaller than the developed photo" % jpeg.size)
        else:
            quality = psnr(jpeg, png)
            print("installed.jpg against portable.png: PSNR %.2f dB" % quality)
            if quality < FLOOR_DB:
                failures.append("the two saves differ: PSNR %.2f dB" % quality)
    jpeg_path = os.path.join(folder, "installed.jpg")
    if os.path.exists(jpeg_path):
        out = subprocess.run(["exiftool", "-j", "-Make", "-Model", jpeg_path], check=True, capture_output=True,
                             text=True).stdout
        row = json.loads(out)[0]
        print("installed.jpg EXIF Make %r Model %r" % (row.get("Make"), row.get("Model")))
        if row.get("Make") != "Canon" or row.get("Model") != "EOS 30D":
            failures.append("installed.jpg: Make %r Model %r, expected 'Canon' 'EOS 30D'" %
                            (row.get("Make"), row.get("Model")))
    for line in failures:
        print("FAIL " + line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
