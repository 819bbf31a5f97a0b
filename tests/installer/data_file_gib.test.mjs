// A project of 1 GiB of random bytes, installed from program and data file on `php -S` under
// a memory_limit of 32M, from headless Chromium: byte for byte, and nothing else left.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { chromium } from 'playwright-core';

import {
    chromiumArgs, chromiumOnPath, installThroughPage, makeInstaller, startPhpServer, tempDir,
} from './support.mjs';

let browser;
before(async () => {
    browser = await chromium.launch({ executablePath: chromiumOnPath(), args: chromiumArgs });
});
after(async () => browser?.close());

async function sha256(file) {
    const hash = crypto.createHash('sha256');
    for await (const chunk of fs.createReadStream(file)) hash.update(chunk);
    return hash.digest('hex');
}

test('1 GiB of random bytes installs from program and data file within 32M', async (t) => {
    const project = tempDir(t, 'data-gib');
    const big = path.join(project, 'random.bin');
    const out = fs.openSync(big, 'w');
    for (let i = 0; i < 16; ++i) fs.writeSync(out, crypto.randomBytes(64 * 1024 * 1024));
    fs.closeSync(out);
    const want = await sha256(big);
    fs.writeFileSync(path.join(project, 'index.php'), 'home');
    makeInstaller(project, 'site', 'index.php', { args: ['--data-file'] });
    const root = tempDir(t, 'data-gib-site');
    for (const name of ['site_qLp.php', 'site_qLp-data.php']) {
        fs.renameSync(path.join(project, name), path.join(root, name));
    }
    fs.rmSync(big);

    const { base } = await startPhpServer(t, root,
                                          { ini: ['memory_limit=32M', 'max_execution_time=5'] });
    const { progress } = await installThroughPage(browser, t, `${base}/site_qLp.php`);
    assert.equal(progress, 'Extracting index.php... [ ok ]\nExtracting random.bin... [ ok ]\n' +
                           '\nDone. Now redirecting to index.php...');
    assert.deepEqual(fs.readdirSync(root).sort(), ['index.php', 'random.bin']);
    assert.equal(await sha256(path.join(root, 'random.bin')), want);
});
