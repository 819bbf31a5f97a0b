// Both installer layouts on `php -S` against what a server may hold or do: links planted on
// the way, a full disk, private and read-only files, a second installation at the same time, a
// run that stops in the middle, HEAD requests, names that do not fit on a line or beside a suffix.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import {
    bytes, closing, holdAt, makeInstaller, startPhpServer, tempDir, text, writeTree,
} from './support.mjs';

// What a stepped installation that deleted its installer ends with, as the ordinary one does.
const deleted = `<p><b>${closing.deleted}</b></p>`;
const asRoot = process.getuid() === 0;
// As root every file is writable: the server then runs as nobody.
const nobody = 65534;

const layouts = [
    { layout: 'ordinary', args: [], install: (base, options) => ordinaryRun(base, options) },
    { layout: 'stepped', args: ['--large'], install: (base, options) => steppedRun(base, options) },
];

function pack(t, files, args = []) {
    const project = tempDir(t, 'adv-project');
    writeTree(project, files);
    return makeInstaller(project, 'site', 'index.php', { args: ['--sorted', ...args] });
}

// A fresh folder holding the installer as install.php and what `before` gives.
function site(t, installer, before = {}) {
    const root = tempDir(t, 'adv-site');
    writeTree(root, before);
    fs.copyFileSync(installer.path, path.join(root, 'install.php'));
    return root;
}

async function ordinaryRun(base) {
    const response = await fetch(`${base}/install.php?action=install`);
    return { progress: text(Buffer.from(await response.arrayBuffer())) };
}

// The step chain as the stepped layout's page runs it: each answer names the next request.
// Returns the progress and the texts of the waits it was told; `stopAfter` steps end it early.
async function steppedRun(base, { stopAfter = Infinity, onStep, name = 'install.php' } = {}) {
    let url = `${base}/${encodeURIComponent(name)}?action=step`;
    let progress = '';
    const waits = [];
    for (let steps = 0; steps < stopAfter; ++steps) {
        const response = await fetch(url);
        if (response.status === 404) return { progress, waits, gone: true };
        const body = text(Buffer.from(await response.arrayBuffer()));
        const marker = /<!--QP-(NEXT|WAIT):(.*?)-->$/s.exec(body);
        if (!marker) return { progress: progress + body.replace(/<!--QP-[A-Z]+-->/, ''), waits };
        if (marker[1] === 'NEXT') progress += body.slice(0, marker.index);
        else waits.push(body.slice(0, marker.index));
        url = new URL(marker[2], base).href;
        if (onStep) await onStep();
        if (marker[1] === 'WAIT') await new Promise((resolve) => setTimeout(resolve, 200));
    }
    return { progress, waits, stopped: url };
}

const ok = (name) => `Extracting ${name}... [ ok ]\n`;
const notOk = (name) => `Extracting ${name}... [ NOT OK - ABORTING ]`;

// What the installer may leave on the server: nothing but the project's files.
function leftovers(root) {
    return fs.readdirSync(root, { recursive: true })
        .filter((name) => /\.~tmp|~lock/.test(name));
}

for (const { layout, args, install } of layouts) {
    const files = { 'index.php': '<?php echo "home";', 'sub/a.txt': 'a' };
    const plants = [
        { label: 'at a target', plant: (root, outside) => fs.symlinkSync(outside + '/victim.txt', path.join(root, 'index.php')),
          installs: true },
        { label: 'at a temporary name',
          plant: (root, outside) => fs.symlinkSync(outside + '/victim.txt', path.join(root, 'index.php.~tmp.php')),
          installs: true },
        { label: 'at a folder on the way', plant: (root, outside) => fs.symlinkSync(outside + '/dir', path.join(root, 'sub')),
          installs: false },
    ];
    for (const { label, plant, installs } of plants) {
        test(`${layout}: a link planted ${label} writes nothing outside the folder`, async (t) => {
            const outside = tempDir(t, 'adv-outside');
            writeTree(outside, { 'victim.txt': 'victim', 'dir/.keep': '' });
            const root = site(t, pack(t, files, args));
            plant(root, outside);
            const { base } = await startPhpServer(t, root);
            const { progress } = await install(base);

            assert.equal(fs.readFileSync(path.join(outside, 'victim.txt'), 'latin1'), 'victim');
            assert.deepEqual(fs.readdirSync(path.join(outside, 'dir')), ['.keep']);
            if (installs) {
                assert.match(progress, /Done\. Now redirecting to index\.php/);
                for (const [name, content] of Object.entries(files)) {
                    assert.ok(!fs.lstatSync(path.join(root, name)).isSymbolicLink(), name);
                    assert.equal(fs.readFileSync(path.join(root, name), 'latin1'), content);
                }
            } else if (layout === 'ordinary') {
                // Refused before the first file is written.
                assert.equal(progress, '<pre>Linked folder on the way to sub/a.txt [ NOT OK - ABORTING ]');
                assert.ok(!fs.existsSync(path.join(root, 'index.php')));
            } else {
                assert.ok(progress.endsWith(notOk('sub/a.txt')), progress);
            }
            assert.deepEqual(leftovers(root), []);
        });
    }

    test(`${layout}: a full disk leaves the old file as it was`, { skip: !asRoot && 'needs root to mount a tmpfs' },
         async (t) => {
        const big = crypto.randomBytes(600 * 1024);
        const installer = pack(t, { 'index.php': 'home', 'z/big.bin': big }, args);
        const root = path.join(tempDir(t, 'adv-full'), 'mnt');
        fs.mkdirSync(root);
        // Room for the installer and the old file, not for a second copy of the file.
        const size = Math.ceil((installer.text.length + big.length + 200 * 1024) / 4096) * 4;
        const mount = spawnSync('mount', ['-t', 'tmpfs', '-o', `size=${size}k`, 'tmpfs', root]);
        assert.equal(mount.status, 0, String(mount.stderr));
        try {
            fs.copyFileSync(installer.path, path.join(root, 'install.php'));
            writeTree(root, { 'z/big.bin': crypto.randomBytes(big.length - 1) });
            const old = fs.readFileSync(path.join(root, 'z/big.bin'));

            const server = await startPhpServer(t, root);
            const { progress } = await install(server.base);
            assert.ok(progress.endsWith(notOk('z/big.bin')), progress);
            assert.ok(fs.readFileSync(path.join(root, 'z/big.bin')).equals(old));
            assert.deepEqual(leftovers(root), []);
            await server.stop();
        } finally {
            spawnSync('umount', ['-l', root]);
        }
    });

    test(`${layout}: a private file keeps its mode, a read-only one is refused and kept`, async (t) => {
        const installer = pack(t, { 'config.php': 'new config', 'index.php': 'new home', 'z.txt': 'z' }, args);
        const root = site(t, installer, { 'config.php': 'old config', 'index.php': 'old home' });
        fs.chmodSync(path.join(root, 'config.php'), 0o600);
        fs.chmodSync(path.join(root, 'index.php'), 0o444);
        if (asRoot) {
            fs.chownSync(path.join(root, 'config.php'), nobody, nobody);
            fs.chmodSync(root, 0o777);
        }
        const { base } = await startPhpServer(t, root, { user: asRoot ? nobody : undefined });
        const { progress } = await install(base);

        // The read-only file is refused, with the reason, before anything is written.
        assert.ok(progress.endsWith("Checking index.php... [ NOT OK - ABORTING ]\nThe web server's user may not " +
                                    'write this file: make it writable for that user, or remove it. Nothing has ' +
                                    'been written; run the installation again once that is done.'), progress);
        assert.equal(fs.readFileSync(path.join(root, 'config.php'), 'latin1'), 'old config');
        assert.equal(fs.readFileSync(path.join(root, 'index.php'), 'latin1'), 'old home');
        assert.ok(!fs.existsSync(path.join(root, 'z.txt')));
        assert.deepEqual(leftovers(root), []);

        fs.chmodSync(path.join(root, 'index.php'), 0o666);
        assert.match((await install(base)).progress, /Done\. Now redirecting to index\.php/);
        assert.equal(fs.readFileSync(path.join(root, 'config.php'), 'latin1'), 'new config');
        assert.equal(fs.statSync(path.join(root, 'config.php')).mode & 0o777, 0o600);
        assert.deepEqual(leftovers(root), []);
    });

    test(`${layout}: HEAD installs nothing, the GET that follows installs`, async (t) => {
        const root = site(t, pack(t, { 'index.php': 'home' }, args));
        const { base } = await startPhpServer(t, root);
        const query = layout === 'ordinary' ? 'install' : 'step';
        const head = await fetch(`${base}/install.php?action=${query}`, { method: 'HEAD' });
        assert.equal(head.status, 200);
        assert.deepEqual(fs.readdirSync(root), ['install.php']);
        const { progress } = await install(base);
        assert.match(progress, /Done\. Now redirecting to index\.php/);
        assert.equal(fs.readFileSync(path.join(root, 'index.php'), 'latin1'), 'home');
    });

    test(`${layout}: a name with a line break and one of 253 bytes install`, async (t) => {
        const files = { 'index.php': 'home', 'line\nbreak.txt': 'two lines', [`d/${'n'.repeat(253)}`]: 'long name',
                        'z.txt': 'after them' };
        const root = site(t, pack(t, files, args));
        const { progress } = await install((await startPhpServer(t, root)).base);
        assert.match(progress, /Done\. Now redirecting to index\.php/);
        for (const [name, content] of Object.entries(files)) {
            assert.equal(fs.readFileSync(path.join(root, name), 'latin1'), content, JSON.stringify(name));
        }
        assert.deepEqual(leftovers(root), []);
    });
}

for (const { layout, args, install } of [
    ...layouts, { layout: 'data file', args: ['--data-file'], install: (base) => steppedRun(base) }]) {
    test(`${layout}: empty folders are made, and one planted as a link is refused`, async (t) => {
        const project = tempDir(t, 'adv-project');
        writeTree(project, { 'index.php': 'home', 'data/pages/start.txt': 'start' });
        const empty = ['data/attic', 'a/b/c', "it's"];
        for (const name of empty) fs.mkdirSync(path.join(project, name), { recursive: true });
        const installer = makeInstaller(project, 'site', 'index.php', { args: ['--sorted', ...args] });
        const serve = () => {
            const root = site(t, installer);
            if (layout === 'data file') fs.copyFileSync(path.join(project, 'site_qLp-data.php'), path.join(root, 'site_qLp-data.php'));
            return root;
        };

        const root = serve();
        const { progress } = await install((await startPhpServer(t, root)).base);
        assert.match(progress, /Done\. Now redirecting to index\.php/);
        for (const name of empty) {
            assert.ok(progress.includes(`Making folder ${name.replace("'", '&#039;')}... [ ok ]\n`), progress);
            assert.ok(fs.statSync(path.join(root, name)).isDirectory(), name);
            assert.deepEqual(fs.readdirSync(path.join(root, name)), [], name);
        }
        assert.equal(fs.readFileSync(path.join(root, 'data/pages/start.txt'), 'latin1'), 'start');

        const outside = tempDir(t, 'adv-outside');
        const planted = serve();
        fs.mkdirSync(path.join(planted, 'data'));
        fs.symlinkSync(outside, path.join(planted, 'data/attic'));
        const refused = await install((await startPhpServer(t, planted)).base);
        if (layout === 'ordinary') {
            assert.equal(refused.progress, '<pre>Linked folder on the way to data/attic [ NOT OK - ABORTING ]');
        } else {
            assert.ok(refused.progress.endsWith('Making folder data/attic... [ NOT OK - ABORTING ]'), refused.progress);
        }
        assert.deepEqual(fs.readdirSync(outside), []);
        assert.deepEqual(leftovers(planted), []);
    });
}

test('ordinary: what a run that died left is removed by the next', async (t) => {
    const root = site(t, pack(t, { 'index.php': 'home', 'sub/a.txt': 'a' }),
                      { 'sub/a.txt.~tmp.php': '<?php __halt_compiler();left' });
    const { base } = await startPhpServer(t, root);
    assert.match((await ordinaryRun(base)).progress, /Done\./);
    assert.deepEqual(leftovers(root), []);
});

test('stepped: a stopped installation shows no source over HTTP and leaves nothing once run again',
     async (t) => {
    const secret = "<?php $password = 'hunter2';\n";
    const config = Buffer.concat([bytes(secret), crypto.randomBytes(300 * 1024)]);
    const files = { 'config.php': config, 'index.php': 'home' };
    const root = site(t, pack(t, files, ['--large']));
    // Steps of a third of a second; a write in the middle of config.php outlasts its step.
    const hold = holdAt(t, 'config.php.~tmp.php', 20000, { seconds: 0.5, released: true });
    const { base } = await startPhpServer(t, root, { ini: ['max_execution_time=1', ...hold.ini], env: hold.env });

    const temp = path.join(root, 'config.php.~tmp.php');
    const first = await steppedRun(base, { stopAfter: 1 });
    assert.ok(first.stopped && fs.existsSync(temp), 'stopped while the file was being written');
    // The temporary and the lock run and end at once; the old name is none of the installer's.
    for (const [name, status] of [['config.php.~tmp.php', 200], ['~qp.~lock.php', 200], ['config.php.~tmp', 404]]) {
        const response = await fetch(`${base}/${name}`);
        const body = text(Buffer.from(await response.arrayBuffer()));
        assert.equal(response.status, status, name);
        assert.ok(!body.includes('hunter2'), name);
        if (status === 200) assert.equal(body, '', name);
    }

    // Started again: told to wait while the stopped one may still go on, then it takes over.
    const again = await steppedRun(base);
    assert.match(again.waits[0], /^Another installation is running/);
    assert.equal(again.progress, ok('config.php') + ok('index.php') + '\nDone. Now redirecting to index.php...</pre>' + deleted);
    assert.ok(fs.readFileSync(path.join(root, 'config.php')).equals(config));
    assert.deepEqual(leftovers(root), []);
});

test('stepped: two installations at once give one, byte for byte', async (t) => {
    const big = crypto.randomBytes(1024 * 1024);
    const files = { 'big.bin': big, 'index.php': 'home' };
    const root = site(t, pack(t, files, ['--large']));
    // The first installation's step is held in the middle of big.bin while the second asks.
    const hold = holdAt(t, 'big.bin.~tmp.php', 100000);
    const { base } = await startPhpServer(t, root, {
        ini: ['max_execution_time=3', ...hold.ini], env: { PHP_CLI_SERVER_WORKERS: '2', ...hold.env } });

    const one = steppedRun(base);
    await hold.held();
    const asked = text(Buffer.from(await (await fetch(`${base}/install.php?action=step`)).arrayBuffer()));
    assert.match(asked, /^Another installation is running\. This page waits for it to end\.\.\.<!--QP-WAIT:/);
    hold.release();
    // Started while the first runs or once it has ended: it waits, or finds the installer gone.
    const two = await steppedRun(base);
    const first = await one;
    assert.equal(first.progress, ok('big.bin') + ok('index.php') + '\nDone. Now redirecting to index.php...</pre>' + deleted);
    assert.ok(two.gone || /has ended/.test(two.progress), two.progress);
    assert.ok(!/NOT OK|Extracting/.test(two.progress), two.progress);
    assert.ok(fs.readFileSync(path.join(root, 'big.bin')).equals(big));
    assert.deepEqual(fs.readdirSync(root).sort(), ['big.bin', 'index.php']);
});

test('stepped: a step asked for again after its file was renamed into place writes the file again',
     async (t) => {
    const files = { 'data.bin': crypto.randomBytes(100000), 'index.php': 'home' };
    const installer = pack(t, files, ['--large']);
    const root = site(t, installer);
    // The state of a step that ended in the check of data.bin, by a chain whose record stands;
    // the temporary is gone, as after a step that died once it had renamed the file.
    const script = installer.text;
    const head = script.indexOf("\r\n'data.bin' ") + 2;
    const next = script.indexOf("\r\n'index.php' ") + 2;
    fs.writeFileSync(path.join(root, '~qp.~lock.php'),
                     `<?php __halt_compiler();\nchain\n${Math.floor(Date.now() / 1000)}\n`);
    const { base } = await startPhpServer(t, root);
    const state = `tok=chain&at=${next}&head=${head}&done=100000&chk=24&crc=00000000&n=0`;
    const response = await fetch(`${base}/install.php?action=step&${state}`);
    const body = text(Buffer.from(await response.arrayBuffer()));
    // The step ends what the earlier one began: data.bin's line goes on.
    assert.equal(body, ' [ ok ]\n' + ok('index.php') + '\nDone. Now redirecting to index.php...</pre>' + deleted + '<!--QP-END-->');
    assert.ok(fs.readFileSync(path.join(root, 'data.bin')).equals(files['data.bin']));
    assert.deepEqual(leftovers(root), []);
});

test('stepped: an installer whose name holds "#", " " and "%" names its steps by address', async (t) => {
    const files = { 'big.bin': crypto.randomBytes(300 * 1024), 'index.php': 'home' };
    const root = site(t, pack(t, files, ['--large']));
    fs.renameSync(path.join(root, 'install.php'), path.join(root, 'in#stall 100%.php'));
    // Steps of a third of a second; a write in the middle of big.bin outlasts its step.
    const hold = holdAt(t, 'big.bin.~tmp.php', 20000, { seconds: 0.5, released: true });
    const { base } = await startPhpServer(t, root, { ini: ['max_execution_time=1', ...hold.ini], env: hold.env });
    let steps = 0;
    const { progress } = await steppedRun(base, { name: 'in#stall 100%.php', onStep: () => ++steps });
    assert.equal(progress, ok('big.bin') + ok('index.php') + '\nDone. Now redirecting to index.php...</pre>' + deleted);
    assert.ok(steps >= 1, 'the chain went on at an address that the installer named');
    assert.ok(fs.readFileSync(path.join(root, 'big.bin')).equals(files['big.bin']));
});

test('ordinary: a second run while one is writing says so and writes nothing', async (t) => {
    const files = { 'big.bin': crypto.randomBytes(100 * 1024), 'index.php': 'home' };
    const root = site(t, pack(t, files));
    // A second installer in the folder: it starts while the first is held writing big.bin.
    fs.copyFileSync(pack(t, { 'index.php': 'other' }).path, path.join(root, 'other.php'));
    const hold = holdAt(t, 'big.bin.~tmp.php', 1000);
    const { base } = await startPhpServer(t, root, {
        ini: hold.ini, env: { PHP_CLI_SERVER_WORKERS: '2', ...hold.env } });
    const first = ordinaryRun(base);
    await hold.held();
    const response = await fetch(`${base}/other.php?action=install`);
    assert.equal(text(Buffer.from(await response.arrayBuffer())),
                 '<pre>Another installation is running here. Wait for it to end: this one has written nothing.');
    hold.release();
    assert.match((await first).progress, /Done\. Now redirecting to index\.php/);
    assert.ok(fs.readFileSync(path.join(root, 'big.bin')).equals(files['big.bin']));
    assert.equal(fs.readFileSync(path.join(root, 'index.php'), 'latin1'), 'home');
    assert.deepEqual(fs.readdirSync(root).sort(), ['big.bin', 'index.php', 'other.php']);
});
