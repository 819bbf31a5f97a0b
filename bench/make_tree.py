#!/usr/bin/env python3
"""Generates the bench trees: make_tree.py files DIR COUNT FOLDERS | cms DIR | file PATH MIB |
text PATH MIB"""
import os
import random
import sys


def pool(size):
    with open("/dev/urandom", "rb") as urandom:
        return urandom.read(size)


def files(root, count, folders):
    # COUNT files of 1 to 16 KiB spread over FOLDERS folders, two levels deep.
    rng = random.Random(42)
    data = pool(64 << 20)
    per_top = max(1, int(folders ** 0.5))
    for i in range(count):
        f = i * folders // count
        folder = os.path.join(root, "d%d" % (f // per_top), "e%d" % (f % per_top))
        if i == 0 or (i - 1) * folders // count != f:
            os.makedirs(folder, exist_ok=True)
        size = rng.randint(1, 16) * 1024
        offset = rng.randrange(0, len(data) - size)
        with open(os.path.join(folder, "file%d.dat" % i), "wb") as out:
            out.write(data[offset:offset + size])
    with open(os.path.join(root, "index.php"), "w") as out:
        out.write("<?php\n")


def cms(root):
    # Shaped like a PHP CMS: about 3,000 scripts, styles and templates, and a few MB of pictures.
    rng = random.Random(7)
    data = pool(16 << 20)
    line = ('<?php if (!defined("CMS")) { exit; } $config["key"] = array("a" => 1, "b" => '
            '"text"); echo htmlspecialchars($config["b"]); ?>\n').encode()
    top = "core admin includes modules plugins themes lang vendor".split()
    for i in range(2900):
        ext = "php" if i % 10 < 7 else ("css" if i % 10 < 9 else "js")
        folder = os.path.join(root, top[i % 8], "m%d" % (i % 37), "s%d" % (i % 5))
        os.makedirs(folder, exist_ok=True)
        size = int(500 + rng.random() * rng.random() * 40000)
        with open(os.path.join(folder, "file%d.%s" % (i, ext)), "wb") as out:
            out.write((line * (size // len(line) + 1))[:size])
    gallery = os.path.join(root, "images", "gallery")
    os.makedirs(gallery, exist_ok=True)
    for i in range(100):
        size = int(20000 + rng.random() * 60000)
        with open(os.path.join(gallery, "photo%d.jpg" % i), "wb") as out:
            out.write(data[i * 100000:i * 100000 + size])
    with open(os.path.join(root, "index.php"), "w") as out:
        out.write('<?php define("CMS", 1); ?>\n')


def one_file(path, mib):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open("/dev/urandom", "rb") as urandom, open(path, "wb") as out:
        for _ in range(mib):
            out.write(urandom.read(1 << 20))


def text_file(path, mib):
    # Lines of words drawn at random: deflates to about a half.
    os.makedirs(os.path.dirname(path), exist_ok=True)
    rng = random.Random(11)
    words = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9)))
             for _ in range(5000)]
    with open(path, "w") as out:
        written = 0
        while written < mib << 20:
            line = " ".join(rng.choice(words) for _ in range(12)) + "\n"
            out.write(line)
            written += len(line)


if __name__ == "__main__":
    kind = sys.argv[1]
    if kind == "files":
        files(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    elif kind == "cms":
        cms(sys.argv[2])
    elif kind == "text":
        text_file(sys.argv[2], int(sys.argv[3]))
    else:
        one_file(sys.argv[2], int(sys.argv[3]))
