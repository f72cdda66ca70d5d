#!/usr/bin/python3
"""Reads a TrueType font program with fontTools and prints what the PDF
font tests check, as JSON: whether every table and the whole file have the
checksums they should, the tables, the cmap encoding records, the units per
em, and for each code of the (1, 0) subtable its glyph, the glyph's
advance and the number of points of its outline (composite glyphs
resolved); one fact a
line, words separated by blanks."""
import struct
import sys

from fontTools.ttLib import TTFont


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def main(path):
    raw = open(path, "rb").read()
    count = struct.unpack(">H", raw[4:6])[0]
    tables_ok = True
    adjustment = None
    for i in range(count):
        tag, stored, offset, length = struct.unpack(">4sIII", raw[12 + 16 * i:28 + 16 * i])
        data = raw[offset:offset + length]
        if tag == b"head":
            adjustment = struct.unpack(">I", data[8:12])[0]
            data = data[:8] + b"\0\0\0\0" + data[12:]
        tables_ok = tables_ok and checksum(data) == stored and offset % 4 == 0
    whole = bytearray(raw)
    head = [struct.unpack(">4sIII", raw[12 + 16 * i:28 + 16 * i]) for i in range(count)]
    head = [entry for entry in head if entry[0] == b"head"]
    if head:
        whole[head[0][2] + 8:head[0][2] + 12] = b"\0\0\0\0"
    file_ok = adjustment is not None and (0xB1B0AFBA - checksum(bytes(whole))) & 0xFFFFFFFF == adjustment

    font = TTFont(path, checkChecksums=2, lazy=False)
    for tag in font.keys():
        font[tag]  # every table decompiles
    glyf = font["glyf"]
    mac = {}
    for table in font["cmap"].tables:
        if (table.platformID, table.platEncID) != (1, 0):
            continue
        for code, name in table.cmap.items():
            glyph = glyf[name]
            points = len(glyph.getCoordinates(glyf)[0]) if glyph.numberOfContours != 0 else 0
            mac[code] = [font.getGlyphID(name), font["hmtx"][name][0], points]
    print("tables_ok", int(tables_ok))
    print("file_ok", int(file_ok))
    print("tables", " ".join(sorted(tag.strip() for tag in font.keys() if tag != "GlyphOrder")))
    print("cmaps", " ".join("%d,%d" % (t.platformID, t.platEncID) for t in font["cmap"].tables))
    print("units", font["head"].unitsPerEm)
    print("glyphs", font["maxp"].numGlyphs)
    for code in sorted(mac):
        print("mac", code, *mac[code])


if __name__ == "__main__":
    main(sys.argv[1])
