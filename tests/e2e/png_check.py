#!/usr/bin/env python3
"""Checks a screenshot: png_check.py FILE.png WIDTHxHEIGHT [X,Y=R,G,B ...]

The file must be an 8-bit RGB PNG of that size (a size of "-" takes any) whose pixels at the points
given have those colours; every difference is printed and the exit code is 1.
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour, interlace) == (8, 2, 0), "not 8-bit RGB"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * 3, [], bytearray(width * 3)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b, c = prev[i], prev[i - 3] if i >= 3 else 0
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            pred = [0, a, b, (a + b) // 2, a if pa <= pb and pa <= pc else b if pb <= pc else c][kind]
            line[i] = (line[i] + pred) & 255
        rows.append(line)
        prev = line
    return width, height, rows


def main(argv):
    width, height, rows = read_png(argv[1])
    ok = True
    if argv[2] != "-" and argv[2] != "%dx%d" % (width, height):
        print("size %dx%d, not %s" % (width, height, argv[2]))
        ok = False
    for point in argv[3:]:
        at, colour = point.split("=")
        x, y = map(int, at.split(","))
        expected = tuple(map(int, colour.split(",")))
        got = tuple(rows[y][3 * x:3 * x + 3]) if 0 <= x < width and 0 <= y < height else None
        if got != expected:
            print("pixel %d,%d is %s, not %s" % (x, y, got, expected))
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
