#!/usr/bin/env python3
"""Sizes and compression time of each zlib level on a tree, as compressed installers deflate it.

    bench/compress_levels.py TREE [LEVEL...]

Each file is raw-deflated (window bits -15, memory level 8, as the packer does it) in pieces of
256 KiB joined into one stream, and kept stored where that is not smaller; the size is that of
the Base64 text (76 characters and CR LF a line). Python's zlib is the system's zlib, the same
library the packer links. The time is the CPU time of one thread; the packer shares the files
out among its workers.
"""
import os
import sys
import time
import zlib

PIECE = 256 * 1024


def text_size(n):
    return 0 if n == 0 else (n + 2) // 3 * 4 + (n - 1) // 57 * 2


def deflated(data, level):
    out = []
    for at in range(0, max(len(data), 1), PIECE):
        z = zlib.compressobj(level, zlib.DEFLATED, -15, 8)
        last = at + PIECE >= len(data)
        out.append(z.compress(data[at:at + PIECE]) + z.flush(zlib.Z_FINISH if last else zlib.Z_SYNC_FLUSH))
    return sum(len(piece) for piece in out)


def main():
    tree = sys.argv[1]
    levels = [int(level) for level in sys.argv[2:]] or [1, 3, 6, 9]
    files = []
    for folder, _, names in os.walk(tree):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, 'rb') as f:
                    files.append(f.read())
    raw = sum(len(data) for data in files)
    stored = sum(text_size(len(data)) for data in files)
    print(f'{len(files)} files, {raw} bytes; stored as Base64: {stored} bytes')
    print('| level | Base64 text of the files | of stored | CPU seconds, one thread |')
    print('|---|---|---|---|')
    for level in levels:
        started = time.process_time()
        total = 0
        for data in files:
            size = deflated(data, level)
            total += min(text_size(size), text_size(len(data)))
        spent = time.process_time() - started
        print(f'| {level} | {total} | {total / stored:.3f} | {spent:.2f} |')


if __name__ == '__main__':
    main()
