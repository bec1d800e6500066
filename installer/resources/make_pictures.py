#!/usr/bin/env python3
"""Draws the installer's bitmaps as 16-colour bitmap files: the check pictures 100 and 110
and the picture strip 10000 of the directory browser. Run it here to remake them."""
import struct

PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
           (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, DARK_YELLOW, NAVY, SILVER, GREY, YELLOW, MAGENTA, WHITE, GREEN = 0, 3, 4, 7, 8, 11, 13, 15, 10


def write_bmp(path, pixels):
    height, width = len(pixels), len(pixels[0])
    row = ((width * 4 + 31) // 32) * 4
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray(row)
        for x, c in enumerate(pixels[y]):
            line[x // 2] |= c << (4 if x % 2 == 0 else 0)
        data += line
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(data), 0, 0, 16, 16)
    offset = 14 + len(header) + len(table)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + table + data)


def canvas(width, height, colour):
    return [[colour] * width for _ in range(height)]


def rect(p, x0, y0, x1, y1, fill, edge=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            on_edge = x in (x0, x1) or y in (y0, y1)
            p[y][x] = edge if (edge is not None and on_edge) else fill


def check(ticked):
    p = canvas(13, 13, WHITE)
    rect(p, 0, 0, 12, 12, WHITE, BLACK)
    if ticked:
        for x, y in [(3, 6), (4, 7), (5, 8), (6, 7), (7, 6), (8, 5), (9, 4), (10, 3)]:
            p[y][x] = p[y + 1][x] = BLACK
    return p


def strip():
    p = canvas(82, 48, MAGENTA)  # the background that the browser recolours
    # parent directory (0, 16): an open folder; subdirectory (48, 16): a closed folder
    rect(p, 1, 19, 6, 21, YELLOW, DARK_YELLOW)
    rect(p, 1, 21, 14, 30, YELLOW, DARK_YELLOW)
    rect(p, 3, 24, 15, 30, YELLOW, DARK_YELLOW)
    rect(p, 49, 19, 54, 21, YELLOW, DARK_YELLOW)
    rect(p, 49, 21, 62, 30, YELLOW, DARK_YELLOW)
    # diskette (0, 32)
    rect(p, 2, 34, 13, 45, NAVY, BLACK)
    rect(p, 5, 34, 10, 37, SILVER, BLACK)
    rect(p, 4, 41, 11, 45, WHITE, BLACK)
    # fixed disk (16, 32)
    rect(p, 17, 37, 30, 43, SILVER, BLACK)
    p[40][28] = GREEN
    # CD-ROM (32, 32)
    for y in range(33, 47):
        for x in range(33, 47):
            d = (x - 39.5) ** 2 + (y - 39.5) ** 2
            if d <= 42:
                p[y][x] = BLACK if d > 32 else (MAGENTA if d < 4 else SILVER)
    # network drive (48, 32)
    rect(p, 49, 34, 62, 40, SILVER, BLACK)
    rect(p, 55, 41, 56, 44, BLACK)
    rect(p, 51, 45, 60, 45, BLACK)
    # RAM disk (64, 32)
    rect(p, 65, 36, 78, 43, GREEN, BLACK)
    for x in range(67, 78, 3):
        rect(p, x, 44, x, 46, BLACK)
    return p


write_bmp("check100.bmp", check(False))
write_bmp("check110.bmp", check(True))
write_bmp("strip10000.bmp", strip())
