"""Draws the game's icon (a truck in mud under a dusk sky) at the sizes of the desktop's icon
theme: packaging/slogmire.png (128 px) and packaging/slogmire-48.png, -64.png and -256.png.

The picture is drawn on a 128-unit square; each pixel averages 4 x 4 samples of it, so every
size has smooth edges."""
import os
import struct
import zlib

DESIGN = 128
SAMPLES = 4
SIZES = (48, 64, 128, 256)
PACKAGING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "packaging")


def design(x, y):
    """The colour at design coordinates (x, y), 0..128 each."""
    # Rounded square: transparent outside.
    r, cx, cy = 22, min(max(x, 22), 105), min(max(y, 22), 105)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return (0, 0, 0, 0)
    if y > 92:  # mud
        return (74, 56, 35, 255) if (int(x) * 7 + int(y) * 3) % 23 else (60, 44, 27, 255)
    colour = (int(200 - y), int(140 - y * 0.6), int(90 - y * 0.3), 255)  # sky
    # The truck: cab and load bed, in the game's red.
    if 50 <= y <= 84 and 24 <= x <= 74 or 38 <= y <= 84 and 74 <= x <= 102:
        colour = (192, 57, 43, 255)
    if 44 <= y <= 58 and 80 <= x <= 96:
        colour = (150, 190, 220, 255)
    for wx in (40, 88):  # wheels
        if (x - wx) ** 2 + (y - 88) ** 2 <= 121:
            colour = (26, 26, 27, 255) if (x - wx) ** 2 + (y - 88) ** 2 > 16 else (120, 120, 120, 255)
    return colour


def pixel(px, py, size):
    # Premultiplied average, so transparent corners do not darken the edge.
    acc = [0.0, 0.0, 0.0, 0.0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = (px + (sx + 0.5) / SAMPLES) * DESIGN / size
            y = (py + (sy + 0.5) / SAMPLES) * DESIGN / size
            r, g, b, a = design(x, y)
            acc[0] += r * a
            acc[1] += g * a
            acc[2] += b * a
            acc[3] += a
    n = SAMPLES * SAMPLES
    alpha = acc[3] / n
    if alpha == 0:
        return (0, 0, 0, 0)
    return tuple(round(c / acc[3]) for c in acc[:3]) + (round(alpha),)


def png(size):
    rows = b"".join(b"\0" + b"".join(struct.pack("4B", *pixel(x, y, size)) for x in range(size))
                    for y in range(size))

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main():
    for size in SIZES:
        name = "slogmire.png" if size == 128 else f"slogmire-{size}.png"
        with open(os.path.join(PACKAGING, name), "wb") as f:
            f.write(png(size))


if __name__ == "__main__":
    main()
