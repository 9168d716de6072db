#!/usr/bin/env python3
"""Draws the library's own images into resources/: the torch on and off icons, the success mark
and the back chevron, each 72 x 72 pixels on a transparent background.

    python3 tools/icons/make_icons.py [OUTPUT_DIR]

Standard library only. Shapes are sampled 4 x 4 times per pixel for smooth edges; the files are
plain RGBA PNGs (scale 1, no @2x/@3x variants), so the output is the same on every run.
"""

import math
import os
import struct
import sys
import zlib

SIZE = 72
SAMPLES = 4
ACCENT = (0x25, 0x96, 0xBE)
GREEN = (0x2E, 0xA0, 0x4F)
WHITE = (0xFF, 0xFF, 0xFF)


def inside_polygon(x, y, points):
    """Even-odd rule."""
    inside = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def distance_to_segment(x, y, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
    px, py = ax + t * dx, ay + t * dy
    return math.hypot(x - px, y - py)


def near_polyline(x, y, points, width):
    half = width / 2
    return any(distance_to_segment(x, y, points[i], points[i + 1]) <= half for i in range(len(points) - 1))


class Canvas:
    """Straight-alpha RGBA pixels; each layer is painted over what is there."""

    def __init__(self):
        self.pixels = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]

    def paint(self, colour, covers):
        """`covers(x, y)` tells whether a point (in pixel units) lies in the shape."""
        step = 1.0 / SAMPLES
        for py in range(SIZE):
            for px in range(SIZE):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if covers(px + (sx + 0.5) * step, py + (sy + 0.5) * step):
                            hits += 1
                if hits == 0:
                    continue
                alpha = hits / (SAMPLES * SAMPLES)
                r0, g0, b0, a0 = self.pixels[py][px]
                a0 /= 255.0
                out_a = alpha + a0 * (1 - alpha)
                mix = [
                    (c * alpha + c0 * a0 * (1 - alpha)) / out_a for c, c0 in zip(colour, (r0, g0, b0))
                ]
                self.pixels[py][px] = tuple(round(v) for v in mix) + (round(out_a * 255),)

    def erase(self, covers):
        """Clears the shape's coverage from what is painted (for the gap around the slash)."""
        step = 1.0 / SAMPLES
        for py in range(SIZE):
            for px in range(SIZE):
                hits = sum(
                    covers(px + (sx + 0.5) * step, py + (sy + 0.5) * step)
                    for sy in range(SAMPLES)
                    for sx in range(SAMPLES)
                )
                if hits:
                    r, g, b, a = self.pixels[py][px]
                    self.pixels[py][px] = (r, g, b, round(a * (1 - hits / (SAMPLES * SAMPLES))))

    def png(self):
        raw = b"".join(b"\x00" + bytes(c for pixel in row for c in pixel) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
        return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


BOLT = [(41, 6), (16, 40), (33, 40), (28, 66), (56, 30), (39, 30), (47, 6)]


def flash():
    canvas = Canvas()
    canvas.paint(ACCENT, lambda x, y: inside_polygon(x, y, BOLT))
    return canvas


def no_flash():
    canvas = flash()
    slash = [(12, 10), (60, 62)]
    canvas.erase(lambda x, y: near_polyline(x, y, slash, 12))
    canvas.paint(ACCENT, lambda x, y: near_polyline(x, y, slash, 5))
    return canvas


def success():
    canvas = Canvas()
    canvas.paint(GREEN, lambda x, y: math.hypot(x - 36, y - 36) <= 33)
    canvas.paint(WHITE, lambda x, y: near_polyline(x, y, [(20, 37), (31, 48), (52, 25)], 7))
    return canvas


def back():
    canvas = Canvas()
    canvas.paint(ACCENT, lambda x, y: near_polyline(x, y, [(44, 14), (22, 36), (44, 58)], 7))
    return canvas


ICONS = {
    "vlmr_ic_flash.png": flash,
    "vlmr_ic_no_flash.png": no_flash,
    "vlmr_ic_success.png": success,
    "velmora-back.png": back,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "resources")
    os.makedirs(out, exist_ok=True)
    for name, draw in ICONS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(draw().png())
        print(os.path.normpath(os.path.join(out, name)))


if __name__ == "__main__":
    main()
