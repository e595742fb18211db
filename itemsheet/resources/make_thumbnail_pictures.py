#!/usr/bin/python3
"""Draws the two pictures the upload window shows in an item's Thumbnail box: one while the picture
is being prepared, one when it could not be prepared. 24-bit BMP files, drawn here from simple
shapes, the same byte for byte on every run.

    make_thumbnail_pictures.py FOLDER

writes FOLDER/thumb.bmp and FOLDER/failed_thumb.bmp.
"""
import math
import os
import struct
import sys

WIDTH, HEIGHT = 96, 72
PAPER = (255, 255, 255)
FRAME = (176, 190, 206)
SKY = (226, 236, 246)
HILL_FAR = (186, 204, 224)
HILL_NEAR = (150, 174, 204)
SUN = (246, 214, 120)
BUSY = (60, 124, 200)
FAILED_SKY = (240, 232, 232)
FAILED_HILL_FAR = (214, 200, 200)
FAILED_HILL_NEAR = (196, 176, 176)
CROSS = (206, 52, 52)


class Canvas:
    def __init__(self, width, height, colour):
        self.width, self.height = width, height
        self.rows = [[colour] * width for _ in range(height)]

    def put(self, x, y, colour, cover=1.0):
        if 0 <= x < self.width and 0 <= y < self.height and cover > 0:
            old = self.rows[y][x]
            cover = min(cover, 1.0)
            self.rows[y][x] = tuple(round(o + (c - o) * cover) for o, c in zip(old, colour))

    def fill(self, inside, colour, box=None):
        """Paints every pixel whose centre area `inside` covers, with 4 x 4 samples for soft edges."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        for y in range(max(y0, 0), min(y1, self.height)):
            for x in range(max(x0, 0), min(x1, self.width)):
                hits = sum(inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4) for i in range(4) for j in range(4))
                self.put(x, y, colour, hits / 16)

    def rectangle(self, left, top, right, bottom, colour):
        self.fill(lambda x, y: left <= x < right and top <= y < bottom, colour)

    def circle(self, cx, cy, r, colour):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour)

    def hill(self, peak_x, peak_y, half_width, base_y, colour):
        """A rounded hill: a cosine bump standing on base_y."""
        def inside(x, y):
            d = abs(x - peak_x) / half_width
            if d >= 1 or y > base_y:
                return False
            return y >= base_y - (base_y - peak_y) * (1 + math.cos(math.pi * d)) / 2
        self.fill(inside, colour)

    def line(self, x0, y0, x1, y1, thickness, colour):
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
            px, py = x0 + t * dx, y0 + t * dy
            return (x - px) ** 2 + (y - py) ** 2 <= (thickness / 2) ** 2
        self.fill(inside, colour)

    def bmp(self):
        stride = (self.width * 3 + 3) // 4 * 4
        pixels = bytearray()
        for row in reversed(self.rows):  # bottom row first
            line = bytearray()
            for r, g, b in row:
                line += bytes((b, g, r))
            pixels += line + bytes(stride - len(line))
        header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 14 + 40)
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
        return header + info + bytes(pixels)


def landscape(sky, far, near, sun):
    canvas = Canvas(WIDTH, HEIGHT, PAPER)
    canvas.rectangle(0, 0, WIDTH, HEIGHT, FRAME)
    canvas.rectangle(3, 3, WIDTH - 3, HEIGHT - 3, sky)
    if sun:
        canvas.circle(70, 20, 8, sun)
    canvas.hill(30, 30, 34, HEIGHT - 3, far)
    canvas.hill(68, 40, 40, HEIGHT - 3, near)
    return canvas


def preparing():
    """A photo's outline with three dots: something is on its way."""
    canvas = landscape(SKY, HILL_FAR, HILL_NEAR, SUN)
    canvas.rectangle(26, 50, 70, 64, PAPER)
    for i, cx in enumerate((36, 48, 60)):
        canvas.circle(cx, 57, 3.2, BUSY if i == 0 else HILL_NEAR)
    return canvas


def failed():
    """The same photo faded, crossed out in red."""
    canvas = landscape(FAILED_SKY, FAILED_HILL_FAR, FAILED_HILL_NEAR, None)
    canvas.circle(48, 36, 17, PAPER)
    canvas.circle(48, 36, 15, CROSS)
    canvas.circle(48, 36, 12, PAPER)
    canvas.line(39.5, 44.5, 56.5, 27.5, 3.5, CROSS)
    return canvas


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, canvas in (("thumb.bmp", preparing()), ("failed_thumb.bmp", failed())):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(canvas.bmp())


if __name__ == "__main__":
    main()
