#!/usr/bin/env python3
"""Draws the two pictures of the progress ring (8-bit RGBA PNG files).

Run once; the pictures are kept in app/widgets/ and built into the program.
Edges are anti-aliased by sampling each pixel 4 x 4 times.
"""
import struct
import sys
import zlib
from pathlib import Path

SAMPLES = 4


def png(width, height, pixels):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\x00" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def mix(a, b, t):
    t = min(max(t, 0.0), 1.0)
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def draw(size, colour_at):
    """colour_at(r) gives (r, g, b) or None (transparent) at distance r from the centre."""
    centre = size / 2.0
    pixels = []
    for y in range(size):
        for x in range(size):
            total = [0.0, 0.0, 0.0]
            covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    px = x + (sx + 0.5) / SAMPLES - centre
                    py = y + (sy + 0.5) / SAMPLES - centre
                    colour = colour_at((px * px + py * py) ** 0.5)
                    if colour is not None:
                        covered += 1
                        for i in range(3):
                            total[i] += colour[i]
            if covered:
                pixels += [round(total[i] / covered) for i in range(3)] + [round(255 * covered / SAMPLES ** 2)]
            else:
                pixels += [0, 0, 0, 0]
    return png(size, size, pixels)


def back(r):
    if r > 46.0:
        return None
    if r > 43.5:
        return (242, 242, 242)
    if r > 42.5:
        return (125, 195, 83)
    if r > 36.0:
        return (169, 246, 122)
    if r > 24.0:
        return mix((239, 255, 216), (207, 255, 171), (r - 24.0) / 12.0)
    return (239, 255, 216)


def fill(r):
    if r < 32.0 or r > 43.0:
        return None
    return mix((126, 204, 84), (53, 153, 0), (r - 32.0) / 11.0)


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "app" / "widgets")
    (folder / "ring_back.png").write_bytes(draw(93, back))
    (folder / "ring_fill.png").write_bytes(draw(87, fill))


if __name__ == "__main__":
    main()
