#!/usr/bin/env python3
"""Writes the damaged files of tests/hostile that come from an outside file
or are built byte by byte:

  ogg-version IN OUT PAGE   an Ogg file with the header version byte of page
                            PAGE set to 255, the page checksum mended
                            (ogg_sync_version.ogg: a 96 kHz stereo tone of
                            one second, page 2, its first audio page)
  ogg-flip IN OUT AT MASK   an Ogg file with the byte at AT (from the file's
                            start) XORed with MASK and that page's checksum
                            mended (ogg_setup_flip.ogg: a 44.1 kHz stereo tone
                            of one second, a bit of a code length in its setup
                            header: AT 1426, MASK 0x40)
  png-huge OUT              a PNG declaring 10,000 x 10,000 one-bit pixels
  ttf-huge OUT              a TrueType font whose glyph for A to Z is 2,000 em
                            square, its advance one em
"""
import struct
import sys
import zlib


def ogg_crc(data):
    crc = 0
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) & 0xFFFFFFFF if crc & 0x80000000 else (crc << 1) & 0xFFFFFFFF
    return crc


def ogg_pages(data):
    pages, at = [], 0
    while at + 27 <= len(data) and data[at:at + 4] == b'OggS':
        segments = data[at + 26]
        length = 27 + segments + sum(data[at + 27:at + 27 + segments])
        pages.append((at, bytearray(data[at:at + length])))
        at += length
    return pages


def mend(page):
    page[22:26] = b'\0\0\0\0'
    page[22:26] = struct.pack('<I', ogg_crc(bytes(page)))


def ogg_version(source, target, index):
    pages = ogg_pages(open(source, 'rb').read())
    page = pages[index][1]
    page[4] = 255
    mend(page)
    open(target, 'wb').write(b''.join(p for _, p in pages))


def ogg_flip(source, target, at, mask):
    pages = ogg_pages(open(source, 'rb').read())
    for start, page in pages:
        if start <= at < start + len(page):
            page[at - start] ^= mask
            mend(page)
    open(target, 'wb').write(b''.join(p for _, p in pages))


def png_chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))


def png_huge(target, side=10000):
    row = b'\0' + b'\0' * ((side + 7) // 8)
    compressor = zlib.compressobj(9)
    data = b''.join(compressor.compress(row) for _ in range(side)) + compressor.flush()
    header = struct.pack('>IIBBBBB', side, side, 1, 0, 0, 0, 0)
    open(target, 'wb').write(b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', header) + png_chunk(b'IDAT', data) +
                             png_chunk(b'IEND', b''))


def ttf_huge(target, em=16, ems=2000):
    side = em * ems  # font units, within 16 bits
    glyph = struct.pack('>hhhhhH', 1, 0, 0, side, side, 3) + struct.pack('>H', 0) + bytes([1, 1, 1, 1])
    glyph += struct.pack('>hhhh', 0, side, 0, -side) + struct.pack('>hhhh', 0, 0, side, 0)
    glyph += b'\0' * (len(glyph) % 2)
    tables = {
        b'head': struct.pack('>IIIIHHqqhhhhHHhhh', 0x10000, 0x10000, 0, 0x5F0F3CF5, 0, em, 0, 0, 0, 0, side, side,
                             0, 8, 2, 0, 0),
        b'hhea': struct.pack('>IhhhHhhhhhhhhhhhH', 0x10000, em - 2, -2, 0, em, 0, 0, side, 1, 0, 0, 0, 0, 0, 0, 0,
                             2),
        b'maxp': struct.pack('>IHHHHHHHHHHHHHH', 0x10000, 2, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0),
        b'hmtx': struct.pack('>HhHh', em, 0, em, 0),
        b'loca': struct.pack('>HHH', 0, 0, len(glyph) // 2),
        b'glyf': glyph,
        # Format 4: A to Z are glyph 1.
        b'cmap': struct.pack('>HHHHI', 0, 1, 3, 1, 12) + struct.pack(
            '>HHHHHHHHHHHHhh', 4, 32, 0, 4, 4, 1, 0, 0x5A, 0xFFFF, 0, 0x41, 0xFFFF, 1 - 0x41, 1) +
            struct.pack('>HH', 0, 0),
    }
    names = sorted(tables)
    power = 1 << (len(names).bit_length() - 1)
    out = struct.pack('>IHHHH', 0x10000, len(names), power * 16, power.bit_length() - 1, (len(names) - power) * 16)
    offset = 12 + 16 * len(names)
    body = b''
    for name in names:
        data = tables[name] + b'\0' * (-len(tables[name]) % 4)
        out += name + struct.pack('>III', 0, offset + len(body), len(tables[name]))
        body += data
    open(target, 'wb').write(out + body)


if __name__ == '__main__':
    kind, args = sys.argv[1], sys.argv[2:]
    if kind == 'ogg-version':
        ogg_version(args[0], args[1], int(args[2]))
    elif kind == 'ogg-flip':
        ogg_flip(args[0], args[1], int(args[2]), int(args[3], 0))
    elif kind == 'png-huge':
        png_huge(args[0])
    elif kind == 'ttf-huge':
        ttf_huge(args[0])
    else:
        sys.exit(__doc__)
