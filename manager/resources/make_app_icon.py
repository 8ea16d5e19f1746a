#!/usr/bin/env python3
# Writes Tessel's application icon: nine 32-bit images (16 to 256 px) of a dark tile holding a 2x2 mosaic.
"""Usage: make_app_icon.py OUTPUT.ico

The design is drawn from signed distances to rounded rectangles, so every size is rendered directly
(no downscaling) with one pixel of edge anti-aliasing. Colours are the window's own palette.
"""
import struct
import sys

SIZES = (16, 20, 24, 32, 40, 48, 64, 128, 256)

# (red, green, blue): tile = channel-list face, mosaic = Save accent, one teal piece = status-line colour.
TILE = (17, 44, 73)
ACCENT = (44, 129, 239)
TEAL = (0, 204, 174)


def rounded_rect_distance(px, py, left, top, right, bottom, radius):
    """Signed distance in pixels from (px, py) to a rounded rectangle; negative inside."""
    cx, cy = (left + right) / 2, (top + bottom) / 2
    hx, hy = (right - left) / 2 - radius, (bottom - top) / 2 - radius
    dx, dy = abs(px - cx) - hx, abs(py - cy) - hy
    outside = (max(dx, 0.0) ** 2 + max(dy, 0.0) ** 2) ** 0.5
    return outside + min(max(dx, dy), 0.0) - radius


def coverage(distance):
    return min(max(0.5 - distance, 0.0), 1.0)


def shapes(size):
    """The tile and its four mosaic pieces, in pixels for an image of `size` pixels, painted in this order."""
    s = float(size)
    tile = ((0.0, 0.0, s, s, s * 0.2), TILE)
    # Whole-pixel pieces and gaps keep the small sizes crisp; the mosaic stays centred to within half a pixel.
    gap = max(round(s * 0.06), 1)
    piece = (size - 2 * round(s * 0.2) - gap) // 2
    margin = (size - 2 * piece - gap) // 2
    pieces = []
    for row in range(2):
        for col in range(2):
            left = margin + col * (piece + gap)
            top = margin + row * (piece + gap)
            colour = TEAL if (row, col) == (0, 1) else ACCENT
            pieces.append(((left, top, left + piece, top + piece, piece * 0.2), colour))
    return [tile] + pieces


def render(size):
    """Rows top to bottom of (blue, green, red, alpha) bytes, straight alpha."""
    layers = shapes(size)
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            px, py = x + 0.5, y + 0.5
            red = green = blue = 0.0
            alpha = 0.0
            for rect, (r, g, b) in layers:
                a = coverage(rounded_rect_distance(px, py, *rect))
                if a == 0.0:
                    continue
                # "over" compositing, colours premultiplied while mixing.
                red = r * a + red * (1 - a)
                green = g * a + green * (1 - a)
                blue = b * a + blue * (1 - a)
                alpha = a + alpha * (1 - a)
            if alpha > 0.0:
                row += bytes((round(blue / alpha), round(green / alpha), round(red / alpha), round(alpha * 255)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def icon_image(size):
    """One icon image: BITMAPINFOHEADER (height doubled for the mask), bottom-up BGRA pixels, 1-bit AND mask."""
    rows = render(size)
    mask_stride = ((size + 31) // 32) * 4
    pixels = b"".join(reversed(rows))
    mask = bytes(mask_stride * size)  # all zero: the alpha channel decides
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + mask


def icon_file(sizes):
    images = [icon_image(size) for size in sizes]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, image in zip(sizes, images):
        # A width or height of 256 is written as 0.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return directory + entries + b"".join(images)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as out:
        out.write(icon_file(SIZES))


if __name__ == "__main__":
    main()
