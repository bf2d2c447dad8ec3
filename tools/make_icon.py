"""Draws the game's 128x128 icon (a truck in mud under a dusk sky) as packaging/slogmire.png."""
import os
import struct
import zlib

W = H = 128
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "packaging", "slogmire.png")


def pixel(x, y):
    # Rounded square: transparent outside.
    r, cx, cy = 22, min(max(x, 22), 105), min(max(y, 22), 105)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return (0, 0, 0, 0)
    if y > 92:  # mud
        return (74, 56, 35, 255) if (x * 7 + y * 3) % 23 else (60, 44, 27, 255)
    sky = (int(200 - y), int(140 - y * 0.6), int(90 - y * 0.3), 255)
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


def main():
    rows = b"".join(b"\0" + b"".join(struct.pack("4B", *pixel(x, y)) for x in range(W))
                    for y in range(H))

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    with open(OUT, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
