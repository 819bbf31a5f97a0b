// The installer for projects of any size (--large) on `php -S` under tight limits, driven by
// its own page in headless Chromium: many files, changed line ends, a step killed in the
// middle, damaged data.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { chromium } from 'playwright-core';

import {
    chromiumArgs, chromiumOnPath, holdAt, installThroughPage, killedMidFile, makeInstaller, openPage,
    patience, startPhpServer, tempDir, writeTree,
} from './support.mjs';

const limits = ['memory_limit=32M', 'max_execution_time=5'];

let browser;
before(async () => {
    browser = await chromium.launch({ executablePath: chromiumOnPath(), args: chromiumArgs });
});
after(async () => browser?.close());

function pack(t, files, options = []) {
    const project = tempDir(t, 'large-project');
    writeTree(project, files);
    return makeInstaller(project, 'site', 'index.php', { args: ['--large', ...options] });
}

// Serves the installer text (latin1) alone in an empty folder as install.php.
function site(t, installerText, before = {}) {
    const root = tempDir(t, 'large-site');
    writeTree(root, before);
    fs.writeFileSync(path.join(root, 'install.php'), Buffer.from(installerText, 'latin1'));
    return root;
}

// Opens the page, starts the installation and waits for the frame's final word.
function runInstallation(t, base, until = /Done\. Now redirecting to|NOT OK/) {
    return installThroughPage(browser, t, `${base}/install.php`, until, { timeout: 240000 });
}

function expectSameTree(root, files) {
    for (const [name, content] of Object.entries(files)) {
        const want = typeof content === 'string' ? Buffer.from(content, 'latin1') : content;
        assert.ok(fs.readFileSync(path.join(root, name)).equals(want), `${name} differs`);
    }
}

// The installer's temporaries and its lock.
function leftovers(root) {
    return fs.readdirSync(root, { recursive: true }).filter((name) => /\.~tmp|~lock/.test(name));
}

const manyFiles = {};
for (let i = 0; i < 20000; ++i) {
    manyFiles[`f${i % 100}/n${i}.txt`] = `file ${i} ` + 'x'.repeat(i % 97);
}
manyFiles['index.php'] = '<?php echo "Welcome"; ?>';
manyFiles['bin/random.bin'] = crypto.randomBytes(3 * 1024 * 1024 + 7);
manyFiles["it's & <odd>.txt"] = 'odd name';
const manyNames = Object.keys(manyFiles);

const lineEnds = [
    { label: 'as written (CR LF)', convert: (text) => text },
    { label: 'converted to LF', convert: (text) => text.replace(/\r\n/g, '\n') },
    { label: 'converted to LF, then to CR LF',
      convert: (text) => text.replace(/\r\n/g, '\n').replace(/\n/g, '\r\n') },
];

let manyInstaller;
for (const { label, convert } of lineEnds) {
    test(`20,000 files install byte for byte within 32M and 5 s, line ends ${label}`,
         async (t) => {
        manyInstaller ??= pack(t, manyFiles).text;
        const root = site(t, convert(manyInstaller));
        const { base } = await startPhpServer(t, root, { ini: limits });
        const { page, incidents, progress } = await runInstallation(t, base);

        const lines = progress.split('\n');
        assert.equal(lines.filter((line) => line.endsWith('... [ ok ]')).length, manyNames.length);
        assert.ok(progress.includes("Extracting it's & <odd>.txt... [ ok ]\n"));
        assert.ok(progress.endsWith('\nDone. Now redirecting to index.php...'));
        expectSameTree(root, manyFiles);
        assert.deepEqual(leftovers(root), []);
        assert.ok(!fs.existsSync(path.join(root, 'install.php')), 'the installer deleted itself');
        await page.waitForURL((url) => url.pathname === '/index.php', { timeout: patience });
        assert.equal((await page.locator('body').textContent()).trim(), 'Welcome');
        assert.deepEqual(incidents, []);
    });
}

test('--keep-installer leaves the installer and asks to delete it', async (t) => {
    const files = { 'index.php': 'home', 'a/b.txt': 'b' };
    const root = site(t, pack(t, files, ['--keep-installer']).text);
    const { base } = await startPhpServer(t, root, { ini: limits });
    const { page } = await runInstallation(t, base);
    expectSameTree(root, files);
    assert.ok(fs.existsSync(path.join(root, 'install.php')));
    assert.equal(await page.frame({ name: 'progress' }).locator('p b').textContent(),
                 'PLEASE DELETE THIS INSTALLATION SCRIPT NOW!!!');
});

test('the redirect reaches a first file whose name holds "#", " " and "%"', async (t) => {
    const project = tempDir(t, 'large-project');
    writeTree(project, { 'we#b 100%.php': '<?php echo "landed";', 'index.php': 'home' });
    const installer = makeInstaller(project, 'site', 'we#b 100%.php', { args: ['--large'] });
    const root = site(t, installer.text);
    const { base } = await startPhpServer(t, root, { ini: limits });
    const { page, incidents } = await runInstallation(t, base);
    await page.waitForURL((url) => url.pathname === '/we%23b%20100%25.php', { timeout: patience });
    assert.equal((await page.locator('body').textContent()).trim(), 'landed');
    assert.deepEqual(incidents, []);
});

test('a second page waits while an installation runs and says when it has ended', async (t) => {
    const files = { 'index.php': 'home', 'big.bin': crypto.randomBytes(1024 * 1024) };
    const root = site(t, pack(t, files).text);
    // The first page's step is held in the middle of big.bin until the second page waits.
    const hold = holdAt(t, 'big.bin.~tmp.php', 100000);
    // Two workers, as a web server has: each page's requests are answered as they come.
    const { base } = await startPhpServer(t, root, {
        ini: [...limits, ...hold.ini], env: { PHP_CLI_SERVER_WORKERS: '2', ...hold.env } });
    const pages = [];
    for (let i = 0; i < 2; ++i) {
        pages.push((await openPage(browser, t, `${base}/install.php`)).page);
    }
    const [first, second] = pages.map((page) => page.frame({ name: 'progress' }).locator('pre'));
    await pages[0].getByText('BEGIN INSTALLATION').click();
    await hold.held();
    await pages[1].getByText('BEGIN INSTALLATION').click();
    await second.filter({ hasText: 'Another installation is running. This page waits for it to end...' })
        .waitFor({ timeout: patience });
    hold.release();
    await first.filter({ hasText: 'Done. Now redirecting to index.php...' }).waitFor({ timeout: 120000 });
    await second.filter({ hasText: 'The installation that was running has ended' }).waitFor({ timeout: patience });
    assert.doesNotMatch(await second.textContent(), /NOT OK/);
    expectSameTree(root, files);
    assert.deepEqual(fs.readdirSync(root).sort(), ['big.bin', 'index.php']);
});

// The first Base64 line of an entry, found by its entry line.
function firstDataLine(installerText, name) {
    const head = installerText.indexOf(`\r\n'${name}' `);
    const start = installerText.indexOf('\r\n', head + 2) + 2;
    return { start, end: installerText.indexOf('\r\n', start) };
}

const damages = [
    { label: 'a character changed', damage: (line) => (line[0] === 'A' ? 'B' : 'A') + line.slice(1) },
    { label: 'a character lost', damage: (line) => line.slice(1) },
    { label: 'not Base64', damage: (line) => '*' + line.slice(1) },
];
for (const { label, damage } of damages) {
    test(`a damaged line (${label}) stops the run and leaves the earlier file in place`,
         async (t) => {
        const files = { 'index.php': 'home', 'data/page.bin': crypto.randomBytes(5000),
                        'z.txt': 'after' };
        const text = pack(t, files).text;
        const { start, end } = firstDataLine(text, 'data/page.bin');
        const damaged = text.slice(0, start) + damage(text.slice(start, end)) + text.slice(end);
        assert.notEqual(damaged, text);
        const root = site(t, damaged, { 'data/page.bin': 'the earlier file' });
        const { base } = await startPhpServer(t, root, { ini: limits });
        const { progress } = await runInstallation(t, base);

        assert.ok(progress.endsWith('Extracting data/page.bin... [ NOT OK - ABORTING ]'), progress);
        assert.equal(fs.readFileSync(path.join(root, 'data/page.bin'), 'latin1'), 'the earlier file');
        assert.deepEqual(leftovers(root), []);
        assert.ok(fs.existsSync(path.join(root, 'install.php')));
    });
}

test('refused names stop the run before anything is written', async (t) => {
    const cases = ["../outside.txt", 'a/../../up.txt', '/etc/abs.txt'];
    for (const name of cases) {
        const text = pack(t, { 'index.php': 'home', 'plain.txt': 'p' }).text
            .replace("\r\n'plain.txt' ", `\r\n'${name}' `);
        const root = site(t, text);
        const { base } = await startPhpServer(t, root, { ini: limits });
        const { progress } = await runInstallation(t, base);
        assert.ok(progress.endsWith(`Extracting ${name}... [ NOT OK - ABORTING ]`), progress);
        assert.ok(!fs.existsSync(path.resolve(root, name)), `${name} was written`);
        assert.ok(!progress.includes('plain.txt'));
    }
});

test('a project file of the installer\'s own name stops the run and leaves the installer', async (t) => {
    const text = pack(t, { 'index.php': 'home', 'install.php': 'the project\'s own page' }).text;
    const root = site(t, text);
    const { base } = await startPhpServer(t, root, { ini: limits });
    const { progress } = await runInstallation(t, base);
    assert.match(progress, /Extracting install\.php\.\.\. \[ NOT OK - ABORTING \]\nRename this installation script/);
    assert.equal(fs.readFileSync(path.join(root, 'install.php'), 'latin1'), text);
    assert.deepEqual(leftovers(root), []);
});

test('a step killed in the middle of a file is repeated from its start', async (t) => {
    const big = crypto.randomBytes(3 * 1024 * 1024);
    const files = { 'index.php': 'home', 'big.bin': big };
    const root = site(t, pack(t, files).text);
    const { progress, killedAt } = await killedMidFile(
        t, root, limits, 'big.bin.~tmp.php', big.length / 3, (base) => runInstallation(t, base));
    assert.ok(killedAt < big.length, 'killed before the file was complete');

    assert.equal(progress, 'Extracting index.php... [ ok ]\nExtracting big.bin... [ ok ]\n' +
                           '\nDone. Now redirecting to index.php...');
    expectSameTree(root, files);
    assert.deepEqual(leftovers(root), []);
});
