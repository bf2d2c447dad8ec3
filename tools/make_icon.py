"""Draws the game's icon (a truck in mud under a dusk sky).

With no arguments: the 128x128 desktop icon, packaging/slogmire.png.
`make_icon.py --size N [--maskable] OUT` draws it at N x N for the web app: larger sizes are
drawn from the same shapes (not scaled up from the small picture) and smoothed; a maskable icon
fills the whole square and keeps the picture inside the middle 80% a launcher's mask may leave.
"""
import argparse
import os
import struct
import zlib

BASE = 128
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "packaging", "slogmire.png")


def pixel(x, y, rounded=True):
    """The colour at (x, y) of the 128-unit picture; coordinates may lie outside it."""
    # Rounded square: transparent outside.
    r, cx, cy = 22, min(max(x, 22), 105), min(max(y, 22), 105)
    if rounded and (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return (0, 0, 0, 0)
    if y > 92:  # mud
        return (74, 56, 35, 255) if int(x * 7 + y * 3) % 23 else (60, 44, 27, 255)
    sky = (min(255, int(200 - y)), min(255, int(140 - y * 0.6)), min(255, int(90 - y * 0.3)), 255)
    colour = sky
    # The truck: cab and load bed, in the game's red.
    if 50 <= y <= 84 and 24 <= x <= 74 or 38 <= y <= 84 and 74 <= x <= 102:
        colour = (192, 57, 43, 255)
    if 44 <= y <= 58 and 80 <= x <= 96:
        colour = (150, 190, 220, 255)
    for wx in (40, 88):  # wheels
        if (x - wx) ** 2 + (y - 88) ** 2 <= 121:
            colour = (26, 26, 27, 255) if (x - wx) ** 2 + (y - 88) ** 2 > 16 else (120, 120, 120, 255)
    return colour


def render(size, maskable):
    """Rows of RGBA pixels. The desktop size samples each pixel once, as it always has."""
    if size == BASE and not maskable:
        return [[pixel(x, y) for x in range(size)] for y in range(size)]
    # A maskable icon's picture shrinks to 80% around the centre; the sky and mud go on to the
    # edges, so no mask shape shows a transparent corner.
    span = BASE / 0.8 if maskable else BASE
    offset = (BASE - span) / 2
    step = span / size
    n = 3  # samples per axis, where a pixel is not one colour
    # Pixel corners first: a pixel whose four corners and centre agree is that colour (most of
    # the picture); only edges are sampled finely.
    corners = [[pixel(offset + i * step, offset + j * step, not maskable) for i in range(size + 1)]
               for j in range(size + 1)]
    rows = []
    for y in range(size):
        row = []
        top, bottom = corners[y], corners[y + 1]
        for x in range(size):
            c = top[x]
            if c == top[x + 1] == bottom[x] == bottom[x + 1] == pixel(
                    offset + (x + 0.5) * step, offset + (y + 0.5) * step, not maskable):
                row.append(c)
                continue
            acc = [0, 0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    c = pixel(offset + (x + (sx + 0.5) / n) * step,
                              offset + (y + (sy + 0.5) / n) * step, not maskable)
                    # Premultiplied, so transparent samples do not darken the edge.
                    acc[0] += c[0] * c[3]
                    acc[1] += c[1] * c[3]
                    acc[2] += c[2] * c[3]
                    acc[3] += c[3]
            a = acc[3]
            row.append((0, 0, 0, 0) if a == 0 else
                       (round(acc[0] / a), round(acc[1] / a), round(acc[2] / a), round(a / (n * n))))
        rows.append(row)
    return rows


def write_png(path, rows):
    h, w = len(rows), len(rows[0])
    raw = b"".join(b"\0" + b"".join(struct.pack("4B", *p) for p in row) for row in rows)

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def main():
    parser = argparse.ArgumentParser(description="Draw the game's icon as PNG.")
    parser.add_argument("--size", type=int, default=BASE, help="width and height in pixels")
    parser.add_argument("--maskable", action="store_true", help="full-bleed icon for masked launchers")
    parser.add_argument("out", nargs="?", default=OUT, help="output file (default: the desktop icon)")
    args = parser.parse_args()
    if not 16 <= args.size <= 1024:
        parser.error(f"--size {args.size}: must be from 16 to 1024")
    write_png(args.out, render(args.size, args.maskable))


if __name__ == "__main__":
    main()
