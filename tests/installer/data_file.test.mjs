// The installer program with its data in files of their own (--data-file, --volume-size) on
// `php -S` under a memory_limit smaller than the project, driven by its own page in headless
// Chromium: many files, volumes missing, cut short or with changed line ends, volumes of
// another build, damaged or under another's name, a request for a data file, a step killed in
// the middle.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { chromium } from 'playwright-core';

import {
    chromiumArgs, chromiumOnPath, cli, dataFileNames, expectOnlyProject, get, installThroughPage,
    killedMidFile, makeInstaller, packDataFile as pack, patience, serveAlone as site,
    startPhpServer, stepChain, tempDir, treeOf, writeTree,
} from './support.mjs';

const limits = ['memory_limit=32M', 'max_execution_time=5'];

let browser;
before(async () => {
    browser = await chromium.launch({ executablePath: chromiumOnPath(), args: chromiumArgs });
});
after(async () => browser?.close());

const runInstallation = (t, base, until) => installThroughPage(browser, t, `${base}/site_qLp.php`, until);

test('20,000 files install from program and data file within 32M and 5 s, and both go',
     async (t) => {
    const files = {};
    for (let i = 0; i < 20000; ++i) files[`f${i % 100}/n${i}.txt`] = `file ${i} ` + 'y'.repeat(i % 89);
    files['index.php'] = '<?php echo "Welcome"; ?>';
    files['bin/random.bin'] = crypto.randomBytes(40 * 1024 * 1024 + 5);
    const packed = pack(t, files);
    assert.deepEqual(Object.keys(packed), ['site_qLp.php', 'site_qLp-data.php']);
    assert.ok(packed['site_qLp.php'].length < 64 * 1024, 'the program holds no data');
    const root = site(t, packed);
    const { base } = await startPhpServer(t, root, { ini: limits });
    const { page, incidents, progress } = await runInstallation(t, base);

    assert.equal(progress.split('\n').filter((line) => line.endsWith('... [ ok ]')).length,
                 Object.keys(files).length);
    assert.ok(progress.endsWith('\nDone. Now redirecting to index.php...'), progress.slice(-300));
    expectOnlyProject(root, files);
    await page.waitForURL((url) => url.pathname === '/index.php', { timeout: patience });
    assert.equal((await page.locator('body').textContent()).trim(), 'Welcome');
    assert.deepEqual(incidents, []);
});

const volumeFiles = {
    'index.php': 'home',
    'a/random.bin': crypto.randomBytes(100 * 1024),
    'a/small.txt': 'small',
    'b/more.bin': crypto.randomBytes(20 * 1024),
};
let volumes;
const volumeCases = [
    { label: 'all three as written', damage: () => {}, installs: true },
    { label: 'the second missing', damage: (root) => fs.rmSync(path.join(root, 'site_qLp-data-2.php')),
      abort: /^Checking site_qLp-data-2\.php\.\.\. \[ NOT OK - ABORTING \]\nThe data file is missing: upload site_qLp-data-2\.php beside this script, whole \(\d+ bytes\), then run it again\.$/ },
    { label: 'the third cut short',
      damage: (root) => fs.truncateSync(path.join(root, 'site_qLp-data-3.php'),
                                        volumes['site_qLp-data-3.php'].length - 78),
      abort: /^Checking site_qLp-data-3\.php\.\.\. \[ NOT OK - ABORTING \]\nThe data file is \d+ bytes long/ },
    { label: 'the first with its line ends converted to LF',
      damage: (root) => {
          const name = path.join(root, 'site_qLp-data-1.php');
          fs.writeFileSync(name, fs.readFileSync(name, 'latin1').replace(/\r\n/g, '\n'), 'latin1');
      },
      installs: true },
];
for (const { label, damage, installs, abort } of volumeCases) {
    test(`three volumes of 64K, ${label}`, async (t) => {
        volumes ??= pack(t, volumeFiles, ['--volume-size', '64K']);
        assert.deepEqual(Object.keys(volumes), ['site_qLp.php', 'site_qLp-data-1.php',
                                                'site_qLp-data-2.php', 'site_qLp-data-3.php']);
        for (const [name, content] of Object.entries(volumes)) {
            assert.ok(content.length <= 64 * 1024, name);
            assert.ok(content.toString('latin1').endsWith('\r\n'), `${name} is cut at a line end`);
        }
        const root = site(t, volumes);
        damage(root);
        const before = treeOf(root);
        const { base } = await startPhpServer(t, root, { ini: limits });
        const { progress } = await runInstallation(t, base);
        if (installs) {
            assert.ok(progress.endsWith('\nDone. Now redirecting to index.php...'), progress);
            expectOnlyProject(root, volumeFiles);
        } else {
            assert.match(progress, abort);
            assert.deepEqual(treeOf(root), before, 'nothing was written');
        }
    });
}

// Two builds whose files differ in their last bytes alone: seven volumes of 64K each, of the
// same sizes in both. Volumes of the two must not mix, and
// damage that keeps a volume's size and its Base64 well formed is found before anything is
// written, and blamed on its volume.
const buildA = crypto.randomBytes(320000);
const buildB = Buffer.concat([buildA.subarray(0, buildA.length - 1000), crypto.randomBytes(1000)]);
let builds;
const volumeName = (n) => `site_qLp-data-${n}.php`;
const mixCases = [
    { label: "A's program with B's volume 7",
      damage: (root) => fs.writeFileSync(path.join(root, volumeName(7)), builds.b[volumeName(7)]),
      page: /^Checking site_qLp-data-7\.php\.\.\. \[ NOT OK - ABORTING \]\nsite_qLp-data-7\.php belongs to another build of the project \(build [0-9a-f]{16}, this installer's [0-9a-f]{16}\): upload the data files packed with this installer, then run it again\.$/,
      cli: /^quillpack-cli: .*\/site_qLp-data-7\.php:2: a volume of another build \([0-9a-f]{16}\) than the installer's \([0-9a-f]{16}\)/ },
    { label: 'volume 4 with one Base64 character changed',
      damage: (root) => {
          const name = path.join(root, volumeName(4));
          const data = fs.readFileSync(name);
          const at = data.indexOf('\n', data.length >> 1) + 10;
          data[at] = data[at] === 0x41 ? 0x42 : 0x41;
          fs.writeFileSync(name, data);
      },
      page: /^Checking site_qLp-data-4\.php\.\.\. \[ NOT OK - ABORTING \]\nsite_qLp-data-4\.php is damaged: its lines give the checksum [0-9a-f]{8}, not the [0-9a-f]{8} packed\. Upload it again, whole, then run it again\.$/,
      cli: /^quillpack-cli: .*\/site_qLp-data-4\.php:2: the data file is damaged: its lines give the CRC-32 [0-9a-f]{8}, not the [0-9a-f]{8} written\n$/ },
    { label: 'volumes 3 and 4 under each other\'s names',
      damage: (root) => {
          fs.writeFileSync(path.join(root, volumeName(3)), builds.a[volumeName(4)]);
          fs.writeFileSync(path.join(root, volumeName(4)), builds.a[volumeName(3)]);
      },
      page: /^Checking site_qLp-data-3\.php\.\.\. \[ NOT OK - ABORTING \]\nsite_qLp-data-3\.php holds volume 4 of this build, not volume 3: /,
      cli: /^quillpack-cli: .*\/site_qLp-data-3\.php:2: volume 4 of the build, where volume 3 belongs\n$/ },
];
for (const { label, damage, page, cli: said } of mixCases) {
    test(`seven volumes: ${label} are refused before anything is written`, async (t) => {
        builds ??= {
            a: pack(t, { 'index.php': 'home', 'big.bin': buildA }, ['--volume-size', '64K', '--sorted']),
            b: pack(t, { 'index.php': 'home', 'big.bin': buildB }, ['--volume-size', '64K', '--sorted']),
        };
        const names = Object.keys(builds.a);
        assert.deepEqual(names, ['site_qLp.php', ...[1, 2, 3, 4, 5, 6, 7].map(volumeName)]);
        // Apart from their lines VOLUME, volumes 2 to 6 are the same in both builds; the
        // entry line in volume 1 and volume 7 differ in bytes of the same size.
        const data = (volume) => volume.subarray(volume.indexOf('\n', volume.indexOf('\n') + 1));
        for (const name of names.slice(2, 7)) assert.ok(data(builds.a[name]).equals(data(builds.b[name])), name);
        for (const name of names) assert.equal(builds.a[name].length, builds.b[name].length, name);
        assert.equal(builds.a[volumeName(3)].length, builds.a[volumeName(4)].length);

        const root = site(t, builds.a);
        damage(root);
        for (const command of ['--list', '--verify']) {
            const run = spawnSync(cli, [command, path.join(root, 'site_qLp.php')], { encoding: 'latin1' });
            assert.equal(run.status, 2, `${command}: ${run.stdout}${run.stderr}`);
            assert.match(run.stderr, said, command);
        }
        const before = treeOf(root);
        const { base } = await startPhpServer(t, root, { ini: limits });
        const { progress, mark } = await stepChain(base, 'site_qLp.php');
        assert.equal(mark, 'ABORT');
        assert.match(progress, page);
        assert.deepEqual(treeOf(root), before, 'nothing was written, and the lock has gone');
    });
}

// Both stepped layouts keep what an archive keeps: the permission bits and the time of change.
for (const layout of [['--large'], ['--data-file'], ['--data-file', '--volume-size', '64K']]) {
    test(`${layout.join(' ')}: permission bits and times of change come out as packed`, async (t) => {
        const project = tempDir(t, 'meta-project');
        const files = { 'index.php': 'home', 'bin/run.cgi': '#!/bin/sh\n', 'private.txt': 'p',
                        'big.bin': crypto.randomBytes(100 * 1024) };
        writeTree(project, files);
        const modes = { 'index.php': 0o644, 'bin/run.cgi': 0o755, 'private.txt': 0o600,
                        'big.bin': 0o640 };
        const times = { 'index.php': 1000000000, 'bin/run.cgi': 1200000000,
                        'private.txt': 1300000000, 'big.bin': 1400000000 };
        for (const name of Object.keys(files)) {
            fs.chmodSync(path.join(project, name), modes[name]);
            fs.utimesSync(path.join(project, name), times[name], times[name]);
        }
        makeInstaller(project, 'site', 'index.php', { args: layout });
        const root = tempDir(t, 'meta-site');
        for (const name of ['site_qLp.php', ...dataFileNames(project, 'site')]) {
            fs.copyFileSync(path.join(project, name), path.join(root, name));
        }
        const { base } = await startPhpServer(t, root, { ini: limits });
        const { progress } = await runInstallation(t, base);
        assert.ok(progress.endsWith('\nDone. Now redirecting to index.php...'), progress);
        expectOnlyProject(root, files);
        for (const name of Object.keys(files)) {
            const stat = fs.statSync(path.join(root, name));
            assert.equal(stat.mode & 0o777, modes[name], `${name}: mode`);
            assert.equal(Math.round(stat.mtimeMs / 1000), times[name], `${name}: time`);
        }
    });
}

test('a request for a data file answers nothing and writes nothing', async (t) => {
    const packed = pack(t, { 'index.php': 'home', 'secret.txt': 'not for visitors' });
    const root = site(t, packed);
    const before = treeOf(root);
    const { base } = await startPhpServer(t, root, { ini: limits });
    for (const query of ['', '?action=step', '?action=install']) {
        const response = await get(`${base}/site_qLp-data.php${query}`);
        assert.equal(response.status, 200);
        assert.equal(response.body.length, 0, `site_qLp-data.php${query} answered`);
    }
    assert.deepEqual(treeOf(root), before);
});

test('a data file of several GB is refused at the allocation, unread', async (t) => {
    const root = tempDir(t, 'data-huge');
    const name = path.join(root, 'site_qLp-data.php');
    fs.writeFileSync(name, '<?php __halt_compiler();\r\n');
    fs.truncateSync(name, 4 * 1024 * 1024 * 1024);
    const server = await startPhpServer(t, root, { ini: limits });
    const response = await get(`${server.base}/site_qLp-data.php`).catch(() => null);
    // PHP allocates the script's size before it reads a byte: the allocation is refused at once.
    // The built-in server's process ends with that error; a pool of workers replaces one.
    assert.ok(response === null || !response.body.includes('__halt_compiler'));
    const refused = /memory (?:size|limit) of \d+ bytes exhausted \(tried to allocate (\d+) bytes\)/;
    // The server writes it to its log once the process ends, which may follow the answer.
    while (!refused.test(server.log())) await new Promise((resolve) => setTimeout(resolve, 50));
    assert.ok(Number(server.log().match(refused)?.[1]) > 4 * 1024 * 1024 * 1024, server.log());
    assert.deepEqual(fs.readdirSync(root), ['site_qLp-data.php']);
    assert.equal(fs.statSync(name).size, 4 * 1024 * 1024 * 1024);
});

test('a step killed in the middle of a file in a later volume is repeated', async (t) => {
    const big = crypto.randomBytes(3 * 1024 * 1024);
    const files = { 'index.php': 'home', 'big.bin': big };
    const root = site(t, pack(t, files, ['--volume-size', '2M']));
    assert.ok(fs.existsSync(path.join(root, 'site_qLp-data-2.php')), 'the file spans volumes');
    // Past the first volume's share of the file.
    const { progress, killedAt } = await killedMidFile(
        t, root, limits, 'big.bin.~tmp.php', Math.floor(big.length * 0.55),
        (base) => runInstallation(t, base));
    assert.ok(killedAt < big.length, 'killed before the file was complete');
    assert.equal(progress, 'Extracting index.php... [ ok ]\nExtracting big.bin... [ ok ]\n' +
                           '\nDone. Now redirecting to index.php...');
    expectOnlyProject(root, files);
});
