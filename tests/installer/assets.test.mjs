// The committed pictures have the formats the installer and the main window rely on.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { assetsDir, loadingImage, logoImage } from './support.mjs';

function readGif(data) {
    assert.equal(data.subarray(0, 6).toString('latin1'), 'GIF89a');
    const gif = { width: data.readUInt16LE(6), height: data.readUInt16LE(8), frames: 0,
                  localPalettes: 0, loops: undefined };
    const packed = data[10];
    gif.globalPalette = packed & 0x80 ? 2 ** ((packed & 7) + 1) : 0;
    let at = 13 + 3 * gif.globalPalette;
    const skipSubBlocks = () => {
        while (data[at] !== 0) at += data[at] + 1;
        at += 1;
    };
    for (;;) {
        const introducer = data[at];
        if (introducer === 0x3b) break;
        if (introducer === 0x21) {
            const label = data[at + 1];
            at += 2;
            if (label === 0xff && data.subarray(at + 1, at + 12).toString('latin1') === 'NETSCAPE2.0') {
                gif.loops = data.readUInt16LE(at + 14);
            }
            if (label === 0xff) at += data[at] + 1;
            skipSubBlocks();
        } else if (introducer === 0x2c) {
            gif.frames += 1;
            const flags = data[at + 9];
            at += 10;
            if (flags & 0x80) {
                gif.localPalettes += 1;
                at += 3 * 2 ** ((flags & 7) + 1);
            }
            at += 1;  // LZW code size
            skipSubBlocks();
        } else {
            assert.fail(`unexpected GIF block 0x${introducer.toString(16)} at ${at}`);
        }
    }
    return gif;
}

function readJpeg(data) {
    assert.equal(data.readUInt16BE(0), 0xffd8, 'SOI');
    const jpeg = { jfif: false };
    let at = 2;
    while (at < data.length) {
        assert.equal(data[at], 0xff, `marker at ${at}`);
        const marker = data[at + 1];
        const length = data.readUInt16BE(at + 2);
        if (marker === 0xe0 && data.subarray(at + 4, at + 9).toString('latin1') === 'JFIF\0') {
            jpeg.jfif = true;
        }
        if (marker >= 0xc0 && marker <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(marker)) {
            jpeg.frame = marker;
            jpeg.height = data.readUInt16BE(at + 5);
            jpeg.width = data.readUInt16BE(at + 7);
            jpeg.components = data[at + 9];
            return jpeg;
        }
        at += 2 + length;
    }
    assert.fail('no frame header');
}

test('the loading image is an endless 9-frame 32x32 GIF with one 256-colour palette', () => {
    assert.deepEqual(readGif(loadingImage), {
        width: 32, height: 32, frames: 9, localPalettes: 0, loops: 0, globalPalette: 256,
    });
});

test('the logo is a 148x32 baseline JFIF JPEG with 3 components', () => {
    assert.deepEqual(readJpeg(logoImage),
                     { jfif: true, frame: 0xc0, width: 148, height: 32, components: 3 });
});

test('the banner is a 450x200 JPEG', () => {
    const banner = readJpeg(fs.readFileSync(path.join(assetsDir, 'banner.jpg')));
    assert.deepEqual([banner.jfif, banner.width, banner.height, banner.components],
                     [true, 450, 200, 3]);
});
