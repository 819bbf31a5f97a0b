#!/usr/bin/env python3
"""Sizes and compression time of zlib's settings on a tree, as compressed installers deflate it.

    bench/compress_levels.py TREE [SETTING...]

A SETTING is LEVEL[:MEMLEVEL[:GOOD,LAZY,NICE,CHAIN]]: a zlib level, its memory level (8 unless
given) and, where given, deflateTune()'s four figures over the level; without SETTINGs, levels
1 to 6 and 9, and the packer's own setting (4:8:4,32,258,16).

Each file is raw-deflated (window bits -15) in pieces of 256 KiB, each a fresh stream, joined
into one stream, and kept stored where that is not smaller; the size is that of the Base64 text
(76 characters and CR LF a line). The deflating is done by the system's libz (through ctypes,
which reaches deflateTune()), the same library the packer links. The time is the CPU time of
one thread, the best of three; the packer shares the files out among its workers.
"""
import ctypes
import ctypes.util
import os
import sys
import time

PIECE = 256 * 1024
Z_SYNC_FLUSH = 2
Z_FINISH = 4
Z_OK = 0
Z_STREAM_END = 1


class ZStream(ctypes.Structure):
    _fields_ = [
        ('next_in', ctypes.c_void_p), ('avail_in', ctypes.c_uint), ('total_in', ctypes.c_ulong),
        ('next_out', ctypes.c_void_p), ('avail_out', ctypes.c_uint),
        ('total_out', ctypes.c_ulong), ('msg', ctypes.c_char_p), ('state', ctypes.c_void_p),
        ('zalloc', ctypes.c_void_p), ('zfree', ctypes.c_void_p), ('opaque', ctypes.c_void_p),
        ('data_type', ctypes.c_int), ('adler', ctypes.c_ulong), ('reserved', ctypes.c_ulong),
    ]


zlib = ctypes.CDLL(ctypes.util.find_library('z'))
zlib.zlibVersion.restype = ctypes.c_char_p
VERSION = zlib.zlibVersion()
OUT = ctypes.create_string_buffer(2 * PIECE + 1024)


def text_size(n):
    return 0 if n == 0 else (n + 2) // 3 * 4 + (n - 1) // 57 * 2


def deflated(data, level, memlevel, tune):
    """The size of the file's joined raw DEFLATE stream."""
    total = 0
    for at in range(0, max(len(data), 1), PIECE):
        piece = data[at:at + PIECE]
        stream = ZStream()
        if zlib.deflateInit2_(ctypes.byref(stream), level, 8, -15, memlevel, 0, VERSION,
                              ctypes.sizeof(stream)) != Z_OK:
            raise RuntimeError('deflateInit2 failed')
        if tune and zlib.deflateTune(ctypes.byref(stream), *tune) != Z_OK:
            raise RuntimeError('deflateTune failed')
        source = ctypes.create_string_buffer(piece, len(piece))
        stream.next_in = ctypes.cast(source, ctypes.c_void_p)
        stream.avail_in = len(piece)
        stream.next_out = ctypes.cast(OUT, ctypes.c_void_p)
        stream.avail_out = len(OUT)
        last = at + PIECE >= len(data)
        result = zlib.deflate(ctypes.byref(stream), Z_FINISH if last else Z_SYNC_FLUSH)
        if result != (Z_STREAM_END if last else Z_OK) or stream.avail_in != 0:
            raise RuntimeError('deflate left input behind')
        total += len(OUT) - stream.avail_out
        zlib.deflateEnd(ctypes.byref(stream))
    return total


def setting(text):
    parts = text.split(':')
    tune = tuple(int(n) for n in parts[2].split(',')) if len(parts) > 2 else None
    return int(parts[0]), int(parts[1]) if len(parts) > 1 else 8, tune


def main():
    tree = sys.argv[1]
    settings = [setting(s) for s in sys.argv[2:]] or (
        [(level, 8, None) for level in (1, 2, 3, 4, 5, 6, 9)] + [(4, 8, (4, 32, 258, 16))])
    files = []
    for folder, _, names in os.walk(tree):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, 'rb') as f:
                    files.append(f.read())
    raw = sum(len(data) for data in files)
    stored = sum(text_size(len(data)) for data in files)
    print(f'{len(files)} files, {raw} bytes; stored as Base64: {stored} bytes; '
          f'zlib {VERSION.decode()}')
    print('| level | memory level | deflateTune | Base64 text of the files | of stored '
          '| CPU seconds, one thread |')
    print('|---|---|---|---:|---:|---:|')
    for level, memlevel, tune in settings:
        spent = None
        for _ in range(3):
            started = time.process_time()
            total = 0
            for data in files:
                total += min(text_size(deflated(data, level, memlevel, tune)),
                             text_size(len(data)))
            run = time.process_time() - started
            spent = run if spent is None else min(spent, run)
        tuned = ','.join(str(n) for n in tune) if tune else '-'
        print(f'| {level} | {memlevel} | {tuned} | {total} | {total / stored:.3f} | {spent:.2f} |')


if __name__ == '__main__':
    main()
