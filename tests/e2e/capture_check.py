#!/usr/bin/env python3
"""The capture file through the whole program.

capture_check.py overlay FOLDER [--mask]
    writes FOLDER/capture_copyright.bmp, a 64 x 32 24-bit picture, and with --mask its 8-bit mask
    FOLDER/capture_copyright_.bmp (grey palette: 0 opaque at the left, 128 half-way in the middle,
    255 clear at the right)
capture_check.py compare SHOT.png CAPTURE.bmp none|opaque|masked WxH
    builds the file the capture must be from the screenshot (the screen page of W x H at its top
    left, fourth bytes 0), the
    overlay laid over it at 0, 0 as given, and the file's table: the 14-byte file header with size
    56 + 4 W H and offset 54, the 40-byte info header (W, +H, 1 plane, 32 bits, BI_RGB, zeros), the
    rows bottom first, 4 bytes a pixel, then two zero bytes; and compares it byte by byte.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_check import read_png

OVERLAY_W, OVERLAY_H = 64, 32


def overlay_pixel(x, y):
    return (4 * x, 8 * y, 0xC0)  # blue, green, red


def mask_value(x):
    return 0 if x < 16 else 128 if x < 48 else 255


def bmp(width, height, bits, rows_top_first, palette=b""):
    pixels = b"".join(reversed(rows_top_first))
    offset = 54 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 0, 0,
                       len(palette) // 4, 0)
    return header + info + palette + pixels


def write_overlay(folder, with_mask):
    rows = [bytes(c for x in range(OVERLAY_W) for c in overlay_pixel(x, y)) for y in range(OVERLAY_H)]
    open(os.path.join(folder, "capture_copyright.bmp"), "wb").write(bmp(OVERLAY_W, OVERLAY_H, 24, rows))
    if with_mask:
        grey = b"".join(bytes((g, g, g, 0)) for g in range(256))
        rows = [bytes(mask_value(x) for x in range(OVERLAY_W))] * OVERLAY_H
        open(os.path.join(folder, "capture_copyright_.bmp"), "wb").write(bmp(OVERLAY_W, OVERLAY_H, 8, rows, grey))


def expected(shot, kind, width, height):
    _, _, rgb = read_png(shot)
    page = [bytearray(b for x in range(width) for b in (row[3 * x + 2], row[3 * x + 1], row[3 * x], 0))
            for row in rgb[:height]]
    if kind != "none":
        for y in range(min(OVERLAY_H, height)):
            for x in range(min(OVERLAY_W, width)):
                source = overlay_pixel(x, y) + (0,)
                d = page[y]
                # The mask's byte a weighs the screen by t = a + 1 against the overlay; 255 leaves it.
                t = mask_value(x) + 1 if kind == "masked" else 1
                if t >= 256:
                    continue
                for k in range(4):
                    d[4 * x + k] = (d[4 * x + k] * t + source[k] * (257 - t)) >> 8
    out = struct.pack("<2sIII", b"BM", 56 + 4 * width * height, 0, 54)
    out += struct.pack("<IiiHH", 40, width, height, 1, 32) + bytes(24)
    out += b"".join(bytes(page[y]) for y in reversed(range(height)))
    return out + bytes(2)


def compare(shot, capture, kind, size):
    width, height = (int(n) for n in size.split("x"))
    want, got = expected(shot, kind, width, height), open(capture, "rb").read()
    if got == want:
        return 0
    if len(got) != len(want):
        print("the capture has %d bytes, %d expected" % (len(got), len(want)))
        return 1
    first = next(i for i in range(len(got)) if got[i] != want[i])
    print("the capture differs first at byte %d: %d, %d expected" % (first, got[first], want[first]))
    return 1


if __name__ == "__main__":
    if sys.argv[1] == "overlay":
        write_overlay(sys.argv[2], "--mask" in sys.argv[3:])
    else:
        sys.exit(compare(*sys.argv[2:6]))
