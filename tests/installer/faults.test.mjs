// The three layouts against what real web servers do to them: functions a host disabled and
// output compression (Debian's PHP-FPM behind nginx), a client that goes away, a lock file or a
// folder the server may not write, a forged step, a step that dies (php -S).
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { test } from 'node:test';

import {
    dataFileNames, dyingSteps, expectOnlyProject, fpmPrograms, holdAt, makeInstaller,
    startFpmServer, startPhpServer, stepChain, tempDir, text, treeOf, writeTree,
} from './support.mjs';

const asRoot = process.getuid() === 0;
// As root every file is writable: the server then runs as nobody.
const nobody = 65534;
const noFpm = !fpmPrograms() && 'needs php-fpm and nginx (scripts/install-deps.sh test)';

const layouts = [
    { layout: 'ordinary', args: [] },
    { layout: 'stepped', args: ['--large'] },
    { layout: 'data file', args: ['--data-file'] },
];

const files = { 'index.php': '<?php echo "home";', 'sub/a.txt': 'a', 'sub/b.bin': crypto.randomBytes(70000) };

// Each layout's installer packed once: its files by name.
const packed = {};
function pack(t, args) {
    const key = args.join(' ');
    if (!packed[key]) {
        const project = tempDir(t, 'faults-project');
        writeTree(project, files);
        makeInstaller(project, 'site', 'index.php', { args: ['--sorted', ...args] });
        packed[key] = {};
        for (const name of ['site_qLp.php', ...dataFileNames(project, 'site')]) {
            packed[key][name] = fs.readFileSync(path.join(project, name));
        }
    }
    return packed[key];
}

// The installer's files in `dir`, made if need be, writable for the server's user.
function place(dir, installer, before = {}) {
    fs.mkdirSync(dir, { recursive: true });
    writeTree(dir, before);
    for (const [name, content] of Object.entries(installer)) fs.writeFileSync(path.join(dir, name), content);
    if (asRoot) fs.chmodSync(dir, 0o777);
    return dir;
}

// One whole run of the layout's installer at `base` + `folder`: the ordinary installer in one
// request, the stepped ones step by step as their page asks.
async function install(base, layout, folder = '') {
    if (layout === 'ordinary') {
        const response = await fetch(`${base}${folder}/site_qLp.php?action=install`,
                                     { headers: { 'accept-encoding': 'gzip, deflate' } });
        return { progress: text(Buffer.from(await response.arrayBuffer())),
                 encoding: response.headers.get('content-encoding') };
    }
    return stepChain(base + folder, 'site_qLp.php');
}

const done = /Done\. Now redirecting to index\.php\.\.\./;

const disabled = [
    { name: 'rename', needed: true },
    { name: 'flock', needed: true },
    { name: 'realpath', needed: true },
    { name: 'chmod', needed: false },
    { name: 'touch', needed: false },
];
for (const { name, needed } of disabled) {
    test(`PHP-FPM with ${name}() disabled: every layout ${needed ? 'names it before writing' : 'installs without it'}`,
         { skip: noFpm }, async (t) => {
        const root = tempDir(t, 'faults-fpm');
        fs.chmodSync(root, 0o755);
        const sites = layouts.map(({ layout, args }) => ({ layout, dir: place(path.join(root, layout.replace(' ', '-')), pack(t, args)) }));
        const { base } = await startFpmServer(t, root, { admin: { disable_functions: name } });
        for (const { layout, dir } of sites) {
            const before = treeOf(dir);
            const { progress } = await install(base, layout, '/' + path.basename(dir));
            if (needed) {
                assert.ok(progress.includes(`This server has disabled the PHP function ${name}(), which the ` +
                                            'installer needs: nothing has been written. Ask the host to enable ' +
                                            `${name}() for this site, then run the installation again.`), `${layout}: ${progress}`);
                assert.match(progress, /NOT OK - ABORTING/);
                assert.deepEqual(treeOf(dir), before, `${layout}: nothing written`);
            } else {
                assert.match(progress, done, `${layout}: ${progress}`);
                expectOnlyProject(dir, files);
            }
        }
    });
}

// Set as php.ini sets it, the installer turns it off for its answers; set so that no script may
// change it, the answers stay compressed, and whole.
for (const { label, settings, encoding } of [
    { label: 'as php.ini sets it', settings: { values: { 'zlib.output_compression': 'On' } }, encoding: null },
    { label: 'beyond the script\'s reach', settings: { admin: { 'zlib.output_compression': 'On' } }, encoding: 'gzip' },
]) {
    test(`PHP-FPM with zlib.output_compression on ${label}: every layout installs`, { skip: noFpm }, async (t) => {
        const root = tempDir(t, 'faults-zlib');
        fs.chmodSync(root, 0o755);
        const sites = layouts.map(({ layout, args }) => ({ layout, dir: place(path.join(root, layout.replace(' ', '-')), pack(t, args)) }));
        const { base } = await startFpmServer(t, root, settings);
        // The installation page itself is compressed as the host asks.
        const page = await fetch(`${base}/ordinary/site_qLp.php`, { headers: { 'accept-encoding': 'gzip' } });
        assert.equal(page.headers.get('content-encoding'), 'gzip');
        for (const { layout, dir } of sites) {
            const run = await install(base, layout, '/' + path.basename(dir));
            assert.match(run.progress, done, layout);
            assert.equal(run.encoding, encoding, layout);
            expectOnlyProject(dir, files);
        }
    });
}

test('a client that goes away at once does not stop the ordinary installation', async (t) => {
    const many = { ...files };
    for (let i = 0; i < 2000; ++i) many[`m/${i}.txt`] = `file ${i}`;
    const project = tempDir(t, 'faults-abort-project');
    writeTree(project, many);
    const installer = makeInstaller(project, 'site', 'index.php');
    const root = place(tempDir(t, 'faults-abort'), { 'site_qLp.php': fs.readFileSync(installer.path) });
    const { base } = await startPhpServer(t, root);
    const { port } = new URL(base);
    // The request goes out and the connection closes before a byte of the answer is read.
    await new Promise((resolve, reject) => {
        const socket = net.connect(Number(port), '127.0.0.1', () => {
            socket.end('GET /site_qLp.php?action=install HTTP/1.0\r\nHost: localhost\r\n\r\n', () => {
                socket.destroy();
                resolve();
            });
        });
        socket.once('error', reject);
    });
    // php -S answers one request at a time: this one once the installation has ended.
    assert.equal((await fetch(`${base}/index.php`)).status, 200);
    expectOnlyProject(root, many);
});

for (const { layout, args } of layouts) {
    test(`${layout}: a lock file the server may not write is refused before anything is written`,
         async (t) => {
        const root = place(tempDir(t, 'faults-lock'), pack(t, args));
        fs.writeFileSync(path.join(root, '~qp.~lock.php'), '');
        fs.chmodSync(path.join(root, '~qp.~lock.php'), 0o444);
        const before = treeOf(root);
        const { base } = await startPhpServer(t, root, { user: asRoot ? nobody : undefined });
        const { progress } = await install(base, layout);
        assert.ok(progress.includes('The installer cannot write its lock file ~qp.~lock.php beside itself: ' +
                                    'nothing has been written.'), progress);
        assert.match(progress, /NOT OK - ABORTING/);
        assert.deepEqual(treeOf(root), before);
    });

    test(`${layout}: a folder the server may not write is named before anything is written`, async (t) => {
        const root = place(tempDir(t, 'faults-folder'), pack(t, args), { 'sub/old.txt': 'old' });
        fs.chmodSync(path.join(root, 'sub'), 0o555);
        const before = treeOf(root);
        const { base } = await startPhpServer(t, root, { user: asRoot ? nobody : undefined });
        const { progress } = await install(base, layout);
        assert.ok(progress.includes('Checking sub/a.txt... [ NOT OK - ABORTING ]\nThe web server\'s user may ' +
                                    'not write in the folder sub: give that user write permission there. ' +
                                    'Nothing has been written'), progress);
        assert.deepEqual(treeOf(root), before);
        fs.chmodSync(path.join(root, 'sub'), 0o777);
    });
}

// A run that dies of a fatal error where the server's working folder is another: the shutdown
// function removes the temporary by its full path, and nothing of that name in that folder.
test('ordinary: a fatal error leaves no temporary where the server works in another folder', async (t) => {
    const root = place(tempDir(t, 'faults-fatal'), pack(t, []));
    const elsewhere = tempDir(t, 'faults-elsewhere');
    const decoys = { 'sub/b.bin.~tmp.php': 'not the installer\'s', '~qp.~lock.php': 'not its lock' };
    writeTree(elsewhere, decoys);
    const hold = holdAt(t, 'sub/b.bin.~tmp.php', 30000, { fatal: true });
    // A limit of its own: the command line's php.ini may set none.
    const { base } = await startPhpServer(t, root, { ini: ['memory_limit=128M', ...hold.ini], env: hold.env,
                                                     cwd: elsewhere });
    const { progress } = await install(base, 'ordinary');
    assert.match(progress, /Extracting sub\/b\.bin\.\.\. \[ NOT OK - ABORTING \]\nPHP error: Allowed memory size of \d+ bytes exhausted/);
    assert.deepEqual(fs.readdirSync(root, { recursive: true }).filter((name) => /~lock|~tmp/.test(name)), [],
                     'neither the temporary nor the lock stays');
    assert.equal(fs.readFileSync(path.join(root, 'index.php'), 'latin1'), files['index.php']);
    assert.ok(!fs.existsSync(path.join(root, 'sub/b.bin')), 'the file being written is not in place');
    assert.deepEqual(Object.keys(treeOf(elsewhere)).sort(), Object.keys(decoys).map((name) => path.normalize(name)).sort());
});

// Empty folders are targets too: checked with the files before the first write.
const emptyFolderCases = [
    { label: 'a file stands where an empty folder goes', before: { 'empty': 'a file' },
      said: 'Checking empty... [ NOT OK - ABORTING ]\nA file stands where the folder empty goes: remove or rename it. Nothing has been written' },
    { label: 'a file stands where a folder on the way to one goes', before: { 'deep': 'a file' },
      said: 'Checking deep/er... [ NOT OK - ABORTING ]\nA file stands where the folder deep goes: remove or rename it. Nothing has been written' },
    { label: 'the folder an empty folder goes in may not be written', before: { 'deep/old.txt': 'old' }, readOnly: 'deep',
      said: 'Checking deep/er... [ NOT OK - ABORTING ]\nThe web server\'s user may not write in the folder deep: give that user write permission there. Nothing has been written' },
    { label: 'the empty folders stand already in a folder that may not be written', before: { 'deep/er/old.txt': 'old', 'empty/old.txt': 'old' },
      readOnly: 'deep' },
];
for (const { layout, args } of layouts) {
    for (const { label, before: standing, readOnly, said } of emptyFolderCases) {
        test(`${layout}: ${label}`, async (t) => {
            const project = tempDir(t, 'faults-empty-project');
            writeTree(project, files);
            fs.mkdirSync(path.join(project, 'empty'));
            fs.mkdirSync(path.join(project, 'deep/er'), { recursive: true });
            makeInstaller(project, 'site', 'index.php', { args: ['--sorted', ...args] });
            const installer = {};
            for (const name of ['site_qLp.php', ...dataFileNames(project, 'site')]) {
                installer[name] = fs.readFileSync(path.join(project, name));
            }
            const root = place(tempDir(t, 'faults-empty'), installer, standing);
            if (readOnly) fs.chmodSync(path.join(root, readOnly), 0o555);
            const before = treeOf(root);
            const { base } = await startPhpServer(t, root, { user: asRoot ? nobody : undefined });
            const { progress } = await install(base, layout);
            if (said) {
                assert.ok(progress.includes(said), progress);
                assert.deepEqual(treeOf(root), before);
            } else {
                assert.match(progress, done);
                assert.ok(fs.statSync(path.join(root, 'deep/er')).isDirectory());
                assert.equal(fs.readFileSync(path.join(root, 'sub/a.txt'), 'latin1'), files['sub/a.txt']);
            }
            if (readOnly) fs.chmodSync(path.join(root, readOnly), 0o777);
        });
    }
}

const forgeries = [
    { label: 'with no installation running', lock: null },
    { label: 'while another installation holds the lock', lock: 'other-chain' },
];
// The stepped program's own answers in each shipped language; letters outside ASCII as HTML
// references, which its pages show whatever encoding the server names.
const answers = [
    { lang: [], none: /^No installation that this page started runs here: nothing has been changed\./,
      other: /^Another installation has taken over/ },
    { lang: ['--lang', 'de'], none: /^Hier l&auml;uft keine Installation, die diese Seite gestartet hat: Nichts wurde ge&auml;ndert\./,
      other: /^Eine andere Installation hat diese abgel&ouml;st\./ },
    { lang: ['--lang', 'fr'], none: /^Aucune installation lanc&eacute;e par cette page n&rsquo;est en cours ici/,
      other: /^Une autre installation a pris le relais de celle-ci\./ },
];
for (const { label, lock } of forgeries) {
    for (const { lang, none, other } of answers) {
        test(`stepped${lang.length ? ` (${lang[1]})` : ''}: a forged step ${label} changes nothing`, async (t) => {
            const root = place(tempDir(t, 'faults-forged'), pack(t, ['--large', ...lang]));
            const record = lock && `<?php __halt_compiler();\n${lock}\n${Math.floor(Date.now() / 1000)}\n`;
            if (record) fs.writeFileSync(path.join(root, '~qp.~lock.php'), record);
            const before = treeOf(root);
            const { base } = await startPhpServer(t, root);
            const response = await fetch(`${base}/site_qLp.php?action=step&tok=${'ab'.repeat(16)}&at=1000&head=900&n=0`);
            const body = text(Buffer.from(await response.arrayBuffer()));
            assert.match(body, lock ? other : none);
            assert.ok(/^[\x00-\x7f]*$/.test(body), body);
            assert.deepEqual(treeOf(root), before);
        });
    }
}

for (const { layout, args } of layouts.slice(1)) {
    test(`${layout}: a step that dies says why, is known as the page's own, and is stopped`, async (t) => {
        const root = place(tempDir(t, 'faults-dying'), pack(t, args));
        const dying = dyingSteps(t, root);
        const { base } = await startPhpServer(t, root, { ini: dying.ini });
        const first = await stepChain(base, 'site_qLp.php');
        assert.equal(first.mark, 'FAILED');
        assert.ok(first.progress.includes('Extracting sub/a.txt...PHP error: Uncaught Error: the test stops this step'),
                  first.progress);
        assert.ok(fs.existsSync(path.join(root, '~qp.~lock.php')), 'the lock stays for the step asked for again');
        // Asked for again, the step is the chain's own, not another installation's.
        const again = await stepChain(base, 'site_qLp.php');
        assert.equal(again.mark, 'FAILED', again.progress);
        assert.doesNotMatch(again.progress, /Another installation/);
        const stop = await fetch(`${base}/site_qLp.php?action=step&new=1&tok=${'0123456789abcdef'.repeat(2)}&stop=1`);
        assert.equal(text(Buffer.from(await stop.arrayBuffer())), '<!--QP-STOPPED-->');
        assert.deepEqual(fs.readdirSync(root).filter((name) => /~lock|~tmp/.test(name)), []);
        assert.equal(fs.readFileSync(path.join(root, 'index.php'), 'latin1'), files['index.php']);
    });
}
