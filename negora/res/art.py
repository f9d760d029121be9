#!/usr/bin/env python3
"""Draws Negora's pictures into a folder: the program icon (16, 32 and 48 pixels), the application
cursor, the about picture (360 x 96), the status bar background (200 x 28) and the four 24 x 24 button
images (apply, reset, help, browse) on one 96 x 24 strip. Everything is computed here, so a build
needs nothing but Python.    art.py <output folder>"""
import math
import os
import struct
import sys


def clamp(v):
    return max(0, min(255, int(round(v))))


def mix(a, b, t):
    return tuple(clamp(a[i] + (b[i] - a[i]) * t) for i in range(len(a)))


class Canvas:
    def __init__(self, w, h, fill=(255, 255, 255, 255)):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def get(self, x, y):
        return self.px[y * self.w + x]

    def blend(self, x, y, rgb, cover):
        """Puts colour rgb over pixel (x, y) with coverage 0..1."""
        if cover <= 0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        p = self.px[y * self.w + x]
        cover = min(1.0, cover)
        a0 = p[3] / 255.0
        a = cover + a0 * (1 - cover)
        for i in range(3):
            c = (rgb[i] * cover + p[i] * a0 * (1 - cover)) / a if a > 0 else 0
            p[i] = clamp(c)
        p[3] = clamp(a * 255)

    def shape(self, inside, colour_at, samples=4):
        """Fills the points where inside(x, y) holds, antialiased by supersampling."""
        for y in range(self.h):
            for x in range(self.w):
                hits = 0
                for sy in range(samples):
                    for sx in range(samples):
                        if inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples):
                            hits += 1
                if hits:
                    self.blend(x, y, colour_at(x, y), hits / (samples * samples))


def round_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def polygon(points):
    def inside(x, y):
        n, c = len(points), False
        j = n - 1
        for i in range(n):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                c = not c
            j = i
        return c
    return inside


def thick_line(x0, y0, x1, y1, w):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (w / 2) ** 2
    return inside


# --- the picture of the program: a film frame with an aperture ------------------------------------

def emblem(size):
    c = Canvas(size, size, (0, 0, 0, 0))
    s = size / 48.0
    top, bottom = (92, 140, 196), (36, 60, 104)
    c.shape(round_rect(3 * s, 3 * s, 45 * s, 45 * s, 8 * s), lambda x, y: mix(top, bottom, y / size))
    c.shape(round_rect(6 * s, 6 * s, 42 * s, 42 * s, 6 * s), lambda x, y: mix((232, 240, 248), (176, 196, 220), y / size))
    c.shape(circle(24 * s, 24 * s, 14 * s), lambda x, y: (40, 52, 72))
    for k in range(6):
        a = k * math.pi / 3
        pts = []
        for da, rr in ((0.0, 13.0), (0.55, 13.0), (0.9, 5.0)):
            pts.append((24 * s + math.cos(a + da) * rr * s, 24 * s + math.sin(a + da) * rr * s))
        pts.append((24 * s, 24 * s))
        c.shape(polygon(pts), lambda x, y, k=k: mix((96, 150, 210), (150, 200, 240), k / 5.0))
    c.shape(circle(24 * s, 24 * s, 4 * s), lambda x, y: (20, 26, 40))
    c.shape(circle(19 * s, 19 * s, 2.2 * s), lambda x, y: (240, 248, 255))
    return c


def dib_bytes(c, bits):
    """BITMAPINFOHEADER-less pixel rows, bottom-up, 24 or 32 bits."""
    rows = []
    for y in range(c.h - 1, -1, -1):
        row = bytearray()
        for x in range(c.w):
            r, g, b, a = c.get(x, y)
            row += bytes((b, g, r)) if bits == 24 else bytes((b, g, r, a))
        while len(row) % 4:
            row.append(0)
        rows.append(bytes(row))
    return b"".join(rows)


def write_bmp(path, c):
    data = dib_bytes(c, 24)
    header = struct.pack("<IiiHHIIiiII", 40, c.w, c.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(header) + len(data), 0, 0, 14 + len(header)))
        f.write(header + data)


def icon_image(c):
    xor = dib_bytes(c, 32)
    mask_row = ((c.w + 31) // 32) * 4
    mask = bytearray()
    for y in range(c.h - 1, -1, -1):
        row = bytearray(mask_row)
        for x in range(c.w):
            if c.get(x, y)[3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    header = struct.pack("<IiiHHIIiiII", 40, c.w, c.h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + bytes(mask)


def write_icon(path, canvases, kind=1, hotspot=(0, 0)):
    images = [icon_image(c) for c in canvases]
    out = bytearray(struct.pack("<HHH", 0, kind, len(images)))
    offset = 6 + 16 * len(images)
    for c, img in zip(canvases, images):
        planes, bits = (1, 32) if kind == 1 else hotspot
        out += struct.pack("<BBBBHHII", c.w % 256, c.h % 256, 0, 0, planes, bits, len(img), offset)
        offset += len(img)
    for img in images:
        out += img
    with open(path, "wb") as f:
        f.write(out)


def cursor():
    """A slim arrow with a small aperture mark; hot spot at its tip (1, 1)."""
    c = Canvas(32, 32, (0, 0, 0, 0))
    arrow = [(1, 1), (1, 19), (5.5, 15), (8.5, 22), (11, 21), (8, 14.2), (14, 14.2)]
    c.shape(polygon(arrow), lambda x, y: (255, 255, 255))
    inner = [(2.4, 4), (2.4, 16), (5.9, 12.9), (9, 19.6), (9.7, 19.3), (6.6, 12.6), (11, 12.6)]
    c.shape(polygon(inner), lambda x, y: (16, 24, 40))
    c.shape(ring(19, 22, 3.2, 5), lambda x, y: (60, 110, 180))
    return c


def about_picture():
    w, h = 360, 96
    c = Canvas(w, h)
    sky0, sky1 = (214, 226, 242), (243, 243, 247)
    c.shape(lambda x, y: True, lambda x, y: mix(sky0, sky1, y / h), samples=1)
    # Soft hills of light in three tones.
    for k, (amp, base, col) in enumerate(((10, 62, (190, 206, 230)), (8, 72, (168, 188, 220)), (6, 82, (150, 172, 210)))):
        c.shape(lambda x, y, amp=amp, base=base, k=k: y > base + amp * math.sin(x / (38 + 9 * k) + k),
                lambda x, y, col=col: col, samples=2)
    logo = emblem(64)
    for y in range(64):
        for x in range(64):
            r, g, b, a = logo.get(x, y)
            c.blend(20 + x, 16 + y, (r, g, b), a / 255.0)
    # A row of bars that reads as a histogram.
    for i in range(24):
        hgt = 8 + 22 * (0.5 + 0.5 * math.sin(i * 0.55)) * math.exp(-((i - 12) / 9.0) ** 2)
        x0 = 104 + i * 9
        c.shape(round_rect(x0, 70 - hgt, x0 + 6, 70, 1.5), lambda x, y: (110, 130, 170), samples=2)
    c.shape(thick_line(104, 74, 320, 74, 1.6), lambda x, y: (90, 110, 150), samples=2)
    return c


def statusbar():
    w, h = 200, 28
    c = Canvas(w, h)
    top, mid, bottom = (246, 248, 252), (226, 232, 242), (208, 216, 230)

    def col(x, y):
        t = y / (h - 1)
        return mix(top, mid, t * 2) if t < 0.5 else mix(mid, bottom, (t - 0.5) * 2)
    c.shape(lambda x, y: True, col, samples=1)
    for x in range(w):
        c.blend(x, 0, (180, 190, 208), 1.0)
    # The zoom indicator's seat on the right part.
    c.shape(round_rect(59, 3, 121, 25, 4), lambda x, y: mix((255, 255, 255), (234, 238, 246), y / h), samples=3)
    c.shape(lambda x, y: 140 <= x <= 141 and 4 <= y <= 24, lambda x, y: (196, 204, 220), samples=1)
    return c


def buttons():
    c = Canvas(96, 24)
    ink = (56, 88, 136)
    # apply: a check mark
    c.shape(thick_line(5, 12.5, 10, 18, 3), lambda x, y: (40, 130, 70))
    c.shape(thick_line(10, 18, 19, 6, 3), lambda x, y: (40, 130, 70))
    # reset: a circular arrow
    c.shape(lambda x, y: ring(36, 12, 5.5, 8)(x, y) and not (x > 36 and y < 12), lambda x, y: ink)
    c.shape(polygon([(36, 1.5), (42, 4), (36, 7.5)]), lambda x, y: ink)
    # help: a question mark in a disc
    c.shape(circle(60, 12, 9.5), lambda x, y: (70, 120, 190))
    c.shape(lambda x, y: ring(60, 9, 2.3, 4.3)(x, y) and not (x < 58 and y > 9), lambda x, y: (255, 255, 255))
    c.shape(thick_line(60, 13, 60, 14.5, 2.4), lambda x, y: (255, 255, 255))
    c.shape(circle(60, 18, 1.4), lambda x, y: (255, 255, 255))
    # browse: an open folder
    c.shape(polygon([(74, 6), (80, 6), (82, 8), (90, 8), (90, 19), (74, 19)]), lambda x, y: (214, 170, 70))
    c.shape(polygon([(76, 11), (93, 11), (90, 19), (74, 19)]), lambda x, y: (240, 200, 100))
    return c


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_icon(os.path.join(out, "negora.ico"), [emblem(16), emblem(32), emblem(48)])
    write_icon(os.path.join(out, "negora.cur"), [cursor()], kind=2, hotspot=(1, 1))
    write_bmp(os.path.join(out, "about.bmp"), about_picture())
    write_bmp(os.path.join(out, "statusbar.bmp"), statusbar())
    write_bmp(os.path.join(out, "buttons.bmp"), buttons())


if __name__ == "__main__":
    main()
