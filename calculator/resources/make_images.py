#!/usr/bin/env python3
"""Draws the calculator's icon and its default background texture.

Writes tabulon.ico (32 by 32, 32 bits with a transparency mask) and
sandblst.bmp (64 by 64, 4 bits per pixel, a tileable sand-blasted grain).
Run it again only to change the pictures; its output is committed."""

import random
import struct
from pathlib import Path

HERE = Path(__file__).resolve().parent


def sand_texture(size=64, seed=1994):
    rng = random.Random(seed)
    # Fine grain: white noise, then one pass of wrap-around smoothing so the
    # tile has no seams, then sparse bright and dark blast pits.
    noise = [[rng.random() for _ in range(size)] for _ in range(size)]
    smooth = [[0.0] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            total = 0.0
            for dy, dx, w in ((0, 0, 4), (0, 1, 1), (0, -1, 1), (1, 0, 1), (-1, 0, 1)):
                total += w * noise[(y + dy) % size][(x + dx) % size]
            smooth[y][x] = total / 8.0
    for _ in range(size * size // 24):
        x, y = rng.randrange(size), rng.randrange(size)
        smooth[y][x] = min(1.0, smooth[y][x] + 0.35) if rng.random() < 0.5 else max(0.0, smooth[y][x] - 0.35)
    levels = 16
    lo = min(min(r) for r in smooth)
    hi = max(max(r) for r in smooth)
    index = [[min(levels - 1, int((v - lo) / (hi - lo + 1e-9) * levels)) for v in row] for row in smooth]
    # Warm greys from dark sand to pale sand.
    palette = []
    for i in range(levels):
        t = i / (levels - 1)
        palette.append((int(150 + 80 * t), int(140 + 80 * t), int(118 + 74 * t)))
    return index, palette


def write_bmp4(path, index, palette):
    height = len(index)
    width = len(index[0])
    stride = ((width * 4 + 31) // 32) * 4
    rows = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray(stride)
        for x in range(width):
            v = index[y][x]
            if x % 2 == 0:
                row[x // 2] |= v << 4
            else:
                row[x // 2] |= v
        rows += row
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(rows), 2835, 2835, 16, 16)
    path.write_bytes(header + info + table + bytes(rows))


def icon_pixels():
    size = 32
    clear = (0, 0, 0, 0)
    px = [[clear] * size for _ in range(size)]

    def box(x0, y0, x1, y1, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                px[y][x] = colour + (255,)

    # Paper tape leaving the top of the machine, with printed lines.
    box(16, 1, 27, 12, (255, 255, 255))
    for y in (3, 6, 9):
        box(18, y, 25, y + 1, (90, 90, 90))
    box(15, 1, 16, 12, (40, 40, 40))
    box(27, 1, 28, 12, (40, 40, 40))
    # Body with a dark outline.
    box(3, 10, 29, 31, (40, 40, 40))
    box(4, 11, 28, 30, (190, 190, 190))
    # Display: green figures on black.
    box(6, 13, 26, 18, (0, 0, 0))
    for x in (15, 17, 19, 21, 23):
        box(x, 14, x + 1, 17, (0, 255, 0))
    # Keys: four rows of four, the last column in blue for the operators.
    for row in range(3):
        for col in range(4):
            x = 6 + col * 5
            y = 20 + row * 3
            colour = (60, 80, 160) if col == 3 else (245, 245, 245)
            box(x, y, x + 4, y + 2, colour)
    return px


def write_ico(path, px):
    size = len(px)
    xor = bytearray()
    for y in range(size - 1, -1, -1):
        for (r, g, b, a) in px[y]:
            xor += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        row = bytearray(mask_stride)
        for x in range(size):
            if px[y][x][3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = info + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 6 + 16)
    path.write_bytes(directory + image)


if __name__ == "__main__":
    index, palette = sand_texture()
    write_bmp4(HERE / "sandblst.bmp", index, palette)
    write_ico(HERE / "tabulon.ico", icon_pixels())
