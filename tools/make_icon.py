"""Draws the game's icon (a truck in mud under a dusk sky).

With no arguments: the sizes of the desktop's icon theme, packaging/slogmire.png (128 px) and
packaging/slogmire-48.png, -64.png and -256.png. `make_icon.py --size N [--maskable] OUT` draws
it at N x N for the web app; a maskable icon fills the whole square and keeps the picture inside
the middle 80% that a launcher's mask may leave.

The picture is drawn on a 128-unit square; each pixel averages 4 x 4 samples of it, so every
size has smooth edges."""
import argparse
import os
import struct
import zlib

DESIGN = 128
SAMPLES = 4
SIZES = (48, 64, 128, 256)
PACKAGING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "packaging")


def design(x, y, rounded=True):
    """The colour at design coordinates (x, y), 0..128 each; they may lie outside."""
    # Rounded square: transparent outside.
    r, cx, cy = 22, min(max(x, 22), 105), min(max(y, 22), 105)
    if rounded and (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return (0, 0, 0, 0)
    if y > 92:  # mud
        return (74, 56, 35, 255) if (int(x) * 7 + int(y) * 3) % 23 else (60, 44, 27, 255)
    sky = (int(200 - y), int(140 - y * 0.6), int(90 - y * 0.3))
    colour = tuple(min(255, c) for c in sky) + (255,)  # sky (above the square when full-bleed)
    # The truck: cab and load bed, in the game's red.
    if 50 <= y <= 84 and 24 <= x <= 74 or 38 <= y <= 84 and 74 <= x <= 102:
        colour = (192, 57, 43, 255)
    if 44 <= y <= 58 and 80 <= x <= 96:
        colour = (150, 190, 220, 255)
    for wx in (40, 88):  # wheels
        if (x - wx) ** 2 + (y - 88) ** 2 <= 121:
            colour = (26, 26, 27, 255) if (x - wx) ** 2 + (y - 88) ** 2 > 16 else (120, 120, 120, 255)
    return colour


def pixel(px, py, size, maskable=False, samples=SAMPLES):
    # A maskable icon's picture shrinks to 80% around the centre; sky and mud go on to the edges.
    span = DESIGN / 0.8 if maskable else DESIGN
    offset = (DESIGN - span) / 2
    # Premultiplied average, so transparent corners do not darken the edge.
    acc = [0.0, 0.0, 0.0, 0.0]
    for sy in range(samples):
        for sx in range(samples):
            x = offset + (px + (sx + 0.5) / samples) * span / size
            y = offset + (py + (sy + 0.5) / samples) * span / size
            r, g, b, a = design(x, y, not maskable)
            acc[0] += r * a
            acc[1] += g * a
            acc[2] += b * a
            acc[3] += a
    n = samples * samples
    alpha = acc[3] / n
    if alpha == 0:
        return (0, 0, 0, 0)
    return tuple(round(c / acc[3]) for c in acc[:3]) + (round(alpha),)


def png(size, maskable=False):
    # Past the desktop's sizes a pixel is small enough for 2 x 2 samples (and four times quicker).
    samples = SAMPLES if size <= 256 else 2
    rows = b"".join(b"\0" + b"".join(struct.pack("4B", *pixel(x, y, size, maskable, samples))
                                     for x in range(size)) for y in range(size))

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", type=int, help="width and height in pixels (16 to 1024)")
    parser.add_argument("--maskable", action="store_true", help="full-bleed, for masked launchers")
    parser.add_argument("out", nargs="?", help="output file (with --size)")
    args = parser.parse_args()
    if args.size is not None or args.out:
        if args.size is None or not args.out:
            parser.error("--size N and OUT go together")
        if not 16 <= args.size <= 1024:
            parser.error(f"--size {args.size}: must be from 16 to 1024")
        with open(args.out, "wb") as f:
            f.write(png(args.size, args.maskable))
        return
    for size in SIZES:
        name = "slogmire.png" if size == 128 else f"slogmire-{size}.png"
        with open(os.path.join(PACKAGING, name), "wb") as f:
            f.write(png(size))


if __name__ == "__main__":
    main()
