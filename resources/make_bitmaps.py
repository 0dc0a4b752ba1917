#!/usr/bin/env python3
"""Draws the control's two pictures and writes them as 24-bit BMP files.

face.bmp (44 x 44) stands for the control on a host's form at design time; toolbox.bmp
(16 x 15) is its toolbox image. Both show the same glyph: a small calculator with a display
and a grid of keys, the operator keys in orange. Run it from anywhere; it writes next to
itself. The files are committed, so a build never needs to run this.
"""

import pathlib
import struct

BACKGROUND = (192, 192, 192)
BODY = (52, 73, 94)
DISPLAY = (200, 230, 201)
DIGITS = (30, 60, 40)
KEY = (236, 240, 241)
OPERATOR_KEY = (230, 126, 34)

FILE_HEADER_SIZE = 14
INFO_HEADER_SIZE = 40
BITS_PER_PIXEL = 24


class Canvas:
    def __init__(self, width, height, colour):
        self.width = width
        self.height = height
        self.pixels = [[colour] * width for _ in range(height)]  # top row first

    def fill(self, left, top, width, height, colour):
        for y in range(top, top + height):
            for x in range(left, left + width):
                self.pixels[y][x] = colour

    def plot(self, x, y, colour):
        self.pixels[y][x] = colour


def draw_calculator(canvas, body, display, keys, key_size, gap, digit_lines):
    """body and display are (left, top, width, height); keys is (left, top, columns, rows);
    digit_lines are (row in the display, width, margin from its right end)."""
    left, top, width, height = body
    canvas.fill(left, top, width, height, BODY)
    for x, y in ((left, top), (left + width - 1, top), (left, top + height - 1),
                 (left + width - 1, top + height - 1)):
        canvas.plot(x, y, BACKGROUND)  # rounded corners
    canvas.fill(*display, DISPLAY)
    d_left, d_top, d_width, d_height = display
    for row, width, margin in digit_lines:  # digits stand at the right end of a display
        canvas.fill(d_left + d_width - margin - width, d_top + row, width, 1, DIGITS)
    k_left, k_top, columns, rows = keys
    key_width, key_height = key_size
    for row in range(rows):
        for column in range(columns):
            colour = OPERATOR_KEY if column == columns - 1 else KEY
            canvas.fill(k_left + column * (key_width + gap), k_top + row * (key_height + gap),
                        key_width, key_height, colour)


def bmp_bytes(canvas):
    """BITMAPFILEHEADER, BITMAPINFOHEADER, then bottom-up BGR rows padded to 4 bytes."""
    row_size = (canvas.width * 3 + 3) // 4 * 4
    image_size = row_size * canvas.height
    offset = FILE_HEADER_SIZE + INFO_HEADER_SIZE
    out = bytearray(b"BM")
    out += struct.pack("<IHHI", offset + image_size, 0, 0, offset)
    out += struct.pack("<IiiHHIIiiII", INFO_HEADER_SIZE, canvas.width, canvas.height, 1,
                       BITS_PER_PIXEL, 0, image_size, 3780, 3780, 0, 0)  # 96 dpi
    for row in reversed(canvas.pixels):
        line = bytearray()
        for red, green, blue in row:
            line += bytes((blue, green, red))
        line += bytes(row_size - len(line))
        out += line
    return bytes(out)


def face():
    canvas = Canvas(44, 44, BACKGROUND)
    draw_calculator(canvas, body=(6, 2, 32, 40), display=(9, 5, 26, 9),
                    keys=(9, 17, 4, 4), key_size=(5, 4), gap=2,
                    digit_lines=[(3, 11, 2), (5, 11, 2)])
    return canvas


def toolbox():
    canvas = Canvas(16, 15, BACKGROUND)
    draw_calculator(canvas, body=(2, 0, 12, 15), display=(4, 2, 8, 3),
                    keys=(4, 6, 3, 3), key_size=(2, 2), gap=1,
                    digit_lines=[(1, 4, 2)])
    return canvas


def main():
    here = pathlib.Path(__file__).resolve().parent
    (here / "face.bmp").write_bytes(bmp_bytes(face()))
    (here / "toolbox.bmp").write_bytes(bmp_bytes(toolbox()))


if __name__ == "__main__":
    main()
