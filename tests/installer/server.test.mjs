// The installer on a real PHP web server: Debian's `php -S`, serving an installer written by
// the real command line.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import {
    bytes, closing, dispositionPattern, entryNames, expectedInstall, expectedPage, get, htmlForm,
    holdAt, installerUrl, isFolder, loadingImage, logoImage, makeInstaller, pathExists, phpBinary,
    readTreeFile, startPhpServer, tempDir, text, writeTree,
} from './support.mjs';

// Names made to trip up PHP literals, HTML and URLs, and one byte beyond ASCII (Latin-1 é).
const projectName = `O'Brien & <Sons> "Shop"`;
const projectFiles = {
    'index.php': '<?php echo "home"; ?>\n',
    'sub/start.php': '<?php echo "start"; ?>\r\n',
    'a/b/deep.bin': crypto.randomBytes(5000),
    'empty.txt': '',
    'block.bin': crypto.randomBytes(2736),  // its Base64 text ends with a line end
    "it's.txt": "quote\n",
    'R&D notes.txt': 'ampersand',
    'a<b>c.txt': 'angle brackets',
    'caf\xe9.txt': 'latin-1 name \xe9',
};

// One packed project for the file, with and without --keep-installer; each test serves a
// fresh copy of an installer.
const fileName = `${projectName}_qLp.php`;
let packed;
let kept;
let projectDir;
before(() => {
    projectDir = fs.mkdtempSync(path.join(os.tmpdir(), 'qp-project-'));
    writeTree(projectDir, projectFiles);
    // Each installer leaves the project folder before the next is packed.
    const pack = (options) => {
        const installer = makeInstaller(projectDir, projectName, 'index.php', options);
        fs.unlinkSync(installer.path);
        return { bytes: bytes(installer.text), text: installer.text };
    };
    kept = pack({ args: ['--keep-installer'] });
    packed = pack();
});
after(() => fs.rmSync(projectDir, { recursive: true, force: true }));

// Serves an installer (the packed one unless given) under `as` in a fresh folder.
async function serveInstaller(t, { installer = packed, as = fileName, prepare, user, ini } = {}) {
    const root = tempDir(t, 'site');
    fs.writeFileSync(Buffer.concat([bytes(root + '/'), bytes(as)]), installer.bytes);
    const names = entryNames(installer.text);
    if (prepare) prepare(root, names);
    const server = await startPhpServer(t, root, { user, ini });
    return { root, url: installerUrl(server.base, as), self: `/${as}`, names };
}

// A name neither first nor last in extraction order, at the top of the project.
function middleName(names) {
    const inner = names.slice(1, -1).filter((name) => !name.includes('/'));
    return inner[Math.floor(inner.length / 2)];
}

test('the installation page answers no action, "0" and an empty action', async (t) => {
    const { url, self } = await serveInstaller(t);
    for (const query of ['', '?action=0', '?action=', '?action']) {
        const response = await get(url + query);
        assert.equal(response.status, 200, query);
        assert.match(response.headers.get('content-type'), /^text\/html/, query);
        assert.equal(text(response.body), expectedPage(projectName, self), query);
    }
});

test('any other action gets an empty response', async (t) => {
    const { url, root } = await serveInstaller(t);
    for (const query of ['?action=Install', '?action=INSTALL', '?action=images', '?action=1',
                         '?action=install%20']) {
        const response = await get(url + query);
        assert.equal(response.status, 200, query);
        assert.equal(response.body.length, 0, query);
    }
    assert.deepEqual(fs.readdirSync(root).length, 1, 'nothing was extracted');
});

test('both images are served as inline JPEG with a fresh random name', async (t) => {
    const { url } = await serveInstaller(t);
    const numbers = new Set();
    for (const [key, picture] of [['loading', loadingImage], ['qLp-Logo', logoImage]]) {
        for (let i = 0; i < 10; ++i) {
            const response = await get(`${url}?action=image&name=${key}`);
            assert.equal(response.status, 200);
            assert.equal(response.headers.get('content-type'), 'image/jpeg');
            const match = dispositionPattern.exec(response.headers.get('content-disposition'));
            assert.ok(match, response.headers.get('content-disposition'));
            const number = Number(match[1]);
            assert.ok(number >= 1 && number <= 9999, match[1]);
            numbers.add(number);
            assert.ok(response.body.equals(picture), `${key} bytes`);
        }
    }
    assert.ok(numbers.size > 1, 'the number is drawn anew for each request');

    for (const query of ['?action=image&name=none', '?action=image']) {
        const response = await get(url + query);
        assert.equal(response.headers.get('content-type'), 'image/jpeg', query);
        assert.match(response.headers.get('content-disposition'), dispositionPattern, query);
        assert.equal(response.body.length, 0, query);
    }
});

function expectProject(root) {
    for (const [name, content] of Object.entries(projectFiles)) {
        assert.ok(readTreeFile(root, name).equals(Buffer.isBuffer(content) ? content : bytes(content)),
                  name);
    }
    for (const folder of ['sub', 'a', 'a/b']) assert.ok(isFolder(root, folder), folder);
}

test('the installation run re-creates every file and folder, then deletes the installer',
     async (t) => {
    const { url, root, names } = await serveInstaller(t);
    assert.deepEqual([...names].sort(), Object.keys(projectFiles).sort());

    const first = await get(`${url}?action=install`);
    assert.equal(first.status, 200);
    assert.equal(text(first.body), expectedInstall(names, 'index.php'));
    expectProject(root);
    assert.ok(!pathExists(root, fileName), 'the installer is gone');

    // Nobody can revert the site through it afterwards.
    fs.writeFileSync(path.join(root, 'index.php'), 'changed');
    const second = await get(`${url}?action=install`);
    assert.equal(second.status, 404);
    assert.equal(fs.readFileSync(path.join(root, 'index.php'), 'latin1'), 'changed');
});

test('an installer packed with --keep-installer stays and runs again', async (t) => {
    const { url, root, names } = await serveInstaller(t, { installer: kept });
    const expected = expectedInstall(names, 'index.php', closing.kept);
    assert.equal(text((await get(`${url}?action=install`)).body), expected);
    assert.ok(pathExists(root, fileName));

    // Files changed since are written again; files the installer does not name stay.
    fs.writeFileSync(path.join(root, 'index.php'), 'changed');
    fs.writeFileSync(path.join(root, 'extra.txt'), 'mine');
    assert.equal(text((await get(`${url}?action=install`)).body), expected);
    assert.equal(fs.readFileSync(path.join(root, 'index.php'), 'latin1'), projectFiles['index.php']);
    assert.equal(fs.readFileSync(path.join(root, 'extra.txt'), 'latin1'), 'mine');
    assert.ok(pathExists(root, fileName));
});

test('an installer served under the name of a project file leaves that file in place',
     async (t) => {
    const { url, root, names } = await serveInstaller(t, { as: 'index.php' });
    assert.equal(text((await get(`${url}?action=install`)).body),
                 expectedInstall(names, 'index.php', closing.replaced));
    expectProject(root);
});

test('an installer that cannot delete itself asks the user to remove it', async (t) => {
    // The folder is read-only and its sub-folder writable, for a server that is not root; the
    // lock file stands there, writable.
    const project = tempDir(t, 'undeletable');
    writeTree(project, { 'app/index.php': 'home', 'app/data/notes.txt': 'notes' });
    const installer = makeInstaller(project, 'app', 'app/index.php');
    const { url, root, names } = await serveInstaller(t, {
        installer: { bytes: bytes(installer.text), text: installer.text },
        user: process.getuid() === 0 ? 65534 : undefined,
        prepare: (dir) => {
            fs.mkdirSync(path.join(dir, 'app'), { mode: 0o777 });
            fs.chmodSync(path.join(dir, 'app'), 0o777);
            fs.writeFileSync(path.join(dir, '~qp.~lock.php'), '', { mode: 0o666 });
            fs.chmodSync(path.join(dir, '~qp.~lock.php'), 0o666);
            fs.chmodSync(dir, 0o555);
        },
    });
    try {
        assert.equal(text((await get(`${url}?action=install`)).body),
                     expectedInstall(names, 'app/index.php', closing.undeletable));
        assert.equal(readTreeFile(root, 'app/data/notes.txt').toString(), 'notes');
        assert.ok(pathExists(root, fileName));
    } finally {
        fs.chmodSync(root, 0o755);
    }
});

// The run stops before the first write at the file that cannot be written, with the reason.
function expectedAbort(name, reason) {
    return `<pre>Checking ${htmlForm(name)}... [ NOT OK - ABORTING ]\n${reason}. ` +
        'Nothing has been written; run the installation again once that is done.';
}

test('a folder where a file must go stops the run', async (t) => {
    const { url, root, names } = await serveInstaller(t, {
        prepare: (dir, names) => fs.mkdirSync(Buffer.concat([bytes(dir + '/'), bytes(middleName(names))])),
    });
    const response = await get(`${url}?action=install`);
    assert.equal(text(response.body), expectedAbort(middleName(names),
                                                    'A folder stands where this file goes: remove or rename it'));
    for (const name of names) {
        if (name !== middleName(names)) assert.ok(!pathExists(root, name), `${name} must not be written`);
    }
});

test('an existing file that cannot be written stops the run and keeps its content', async (t) => {
    // As root every file is writable: the server then runs as nobody, and the file stays root's.
    const asRoot = process.getuid() === 0;
    const { url, root, names } = await serveInstaller(t, {
        user: asRoot ? 65534 : undefined,
        prepare: (dir, names) => {
            const locked = Buffer.concat([bytes(dir + '/'), bytes(middleName(names))]);
            fs.chmodSync(dir, 0o777);
            fs.writeFileSync(locked, 'old content');
            fs.chmodSync(locked, 0o444);
        },
    });
    const response = await get(`${url}?action=install`);
    assert.equal(text(response.body), expectedAbort(
        middleName(names), "The web server's user may not write this file: make it writable for that user, or remove it"));
    assert.equal(readTreeFile(root, middleName(names)).toString('latin1'), 'old content');
    assert.ok(!pathExists(root, names[0]), 'nothing before it was written');
});

test('the worked example: the code block follows the project variables and ends the file', (t) => {
    const project = tempDir(t, 'guestbook');
    writeTree(project, { 'data/notes.txt': crypto.randomBytes(100),
                         'index.php': crypto.randomBytes(1000) });
    const { text: script } = makeInstaller(project, 'guestbook', path.join(project, 'index.php'));
    assert.ok(script.endsWith('?>\r\n'));
    assert.ok(!/[^\r]\n/.test(script), 'every line ends with CR LF');
    const lines = script.slice(0, -2).split('\r\n');

    // Header (6 lines), two entries of 2 and 18 lines, the project variables.
    assert.equal(lines[26], "$PROJ_NAME = 'guestbook';");
    assert.equal(lines[27], "$PROJ_INDEX = 'index.php';");
    assert.equal(lines[28], '$images = array();');
    assert.equal(lines.at(-1), '?>');

    // The pictures, laid out like a file entry's text.
    let at = 29;
    for (const [head, picture, tail] of [["$images['loading'] = '", loadingImage, "';"],
                                         ["$images['qLp-Logo'] = '", logoImage, "'; "]]) {
        const base64 = picture.toString('base64');
        const count = Math.ceil(base64.length / 76);
        const imageLines = lines.slice(at, at + count);
        assert.ok(imageLines[0].startsWith(head));
        assert.ok(imageLines.at(-1).endsWith(tail), JSON.stringify(imageLines.at(-1)));
        const joined = imageLines.join('\n');
        const body = joined.slice(head.length, joined.length - tail.length);
        body.split('\n').slice(0, -1).forEach((line) => assert.equal(line.length, 76));
        assert.equal(body.replace(/\n/g, ''), base64);
        at += count;
    }
    assert.equal(lines[at], '', 'an empty line follows the pictures');

    const disposition = lines.find((line) => line.includes('Content-Disposition'));
    assert.equal(disposition,
                 `\theader('Content-Disposition: inline; filename="qLp-'.rand(1,9999).'.jpg"');\t`);
    // Apart from those two, no line of the code block ends with a blank.
    const trailing = lines.slice(28).filter((line) => /[ \t]$/.test(line));
    assert.deepEqual(trailing, [lines[at - 1], disposition]);
});

// A project with one entry of 3 MB, whose decoding needs more than 10M allows.
function packLarge(t) {
    const project = tempDir(t, 'large');
    writeTree(project, { 'index.php': 'home', 'large.bin': crypto.randomBytes(3000000) });
    const made = makeInstaller(project, 'large', 'index.php');
    return { bytes: bytes(made.text), text: made.text };
}

test('an entry that needs more memory than PHP may use stops the run before any write',
     async (t) => {
    const installer = packLarge(t);
    const keepOld = (dir) => fs.writeFileSync(path.join(dir, 'large.bin'), 'old content');
    const refused = await serveInstaller(t, {
        installer, prepare: keepOld, ini: ['memory_limit=10M', 'disable_functions=ini_set'],
    });
    const body = text((await get(`${refused.url}?action=install`)).body);
    const match = /^<pre>Not enough memory: large\.bin needs about (\d+)M, and memory_limit is 10M, which this server does not let the installer raise\. Set memory_limit to (\d+)M or more \(php\.ini or \.htaccess\) and run the installation again\. \[ NOT OK - ABORTING \]$/.exec(body);
    assert.ok(match, body);
    assert.equal(match[1], match[2]);
    assert.equal(readTreeFile(refused.root, 'large.bin').toString(), 'old content');
    assert.deepEqual(fs.readdirSync(refused.root).sort(), [fileName, 'large.bin'].sort());

    // Where PHP lets the installer raise the limit, or the limit is the one it asked for, the
    // run completes.
    for (const ini of [['memory_limit=10M'], [`memory_limit=${match[1]}M`, 'disable_functions=ini_set']]) {
        const served = await serveInstaller(t, { installer, prepare: keepOld, ini });
        assert.equal(text((await get(`${served.url}?action=install`)).body),
                     expectedInstall(served.names, 'index.php'), ini.join(' '));
        assert.equal(readTreeFile(served.root, 'large.bin').length, 3000000, ini.join(' '));
    }
});

test('a function the installer needs, disabled by the server, is named before anything is written',
     async (t) => {
    let first;
    const { url, root } = await serveInstaller(t, {
        ini: ['disable_functions=base64_decode'],
        prepare: (dir, names) => {
            first = names[0];
            fs.writeFileSync(Buffer.concat([bytes(dir + '/'), bytes(first)]), 'old content');
        },
    });
    assert.equal(text((await get(`${url}?action=install`)).body),
                 '<pre>This server has disabled the PHP function base64_decode(), which the installer ' +
                 'needs: nothing has been written. Ask the host to enable base64_decode() for this ' +
                 'site, then run the installation again. [ NOT OK - ABORTING ]');
    assert.equal(readTreeFile(root, first).toString(), 'old content');
    assert.ok(pathExists(root, fileName));
});

test('running out of memory while decoding leaves the existing file as it was', (t) => {
    const dir = tempDir(t, 'oom');
    fs.writeFileSync(path.join(dir, 'install.php'), packLarge(t).bytes);
    fs.writeFileSync(path.join(dir, 'large.bin'), 'old content');
    // The installer's own functions, with a limit that leaves no room for the decoded entry.
    const run = spawnSync(phpBinary, ['-r', `
        $_GET = array('action' => 'none');
        include 'install.php';
        ini_set('memory_limit', memory_get_usage(true) + 262144);
        register_shutdown_function('ReportFatalError');
        ExtractFile('large.bin');`], { cwd: dir, encoding: 'latin1' });
    assert.match(run.stdout, /^Extracting large\.bin\.\.\. \[ NOT OK - ABORTING \]\nPHP error: Allowed memory size of \d+ bytes exhausted \(tried to allocate \d+ bytes\)$/);
    assert.equal(fs.readFileSync(path.join(dir, 'large.bin'), 'latin1'), 'old content');
});

// An entry line for a hand-made or tampered installer.
function withEntry(installer, name, content) {
    const entry = `$files['${name.replace(/[\\']/g, '\\$&')}'] = '${Buffer.from(content).toString('base64')}';\r\n`;
    const at = installer.text.indexOf('$PROJ_NAME = ');
    const changed = installer.text.slice(0, at) + entry + installer.text.slice(at);
    return { bytes: bytes(changed), text: changed };
}

test('a name that leads out of the folder stops the run before the first file', async (t) => {
    const outside = tempDir(t, 'outside');
    const escaped = `escaped-${crypto.randomUUID()}.txt`;  // beside the served folder
    for (const name of [`../${escaped}`, `sub/../../${escaped}`, `${outside}/absolute.txt`]) {
        const { url, root } = await serveInstaller(t, { installer: withEntry(packed, name, 'x') });
        assert.equal(text((await get(`${url}?action=install`)).body),
                     `<pre>Unsafe file name: ${htmlForm(name)} [ NOT OK - ABORTING ]`, name);
        assert.deepEqual(fs.readdirSync(root), [fileName], name);
        assert.ok(!fs.existsSync(path.join(path.dirname(root), escaped)), name);
        assert.deepEqual(fs.readdirSync(outside), [], name);
    }
});

test('a run stopped by max_execution_time names the layout installed in steps', async (t) => {
    const project = tempDir(t, 'slow-project');
    writeTree(project, { 'index.php': 'home', 'slow.txt': 'x'.repeat(5000) });
    const installer = makeInstaller(project, 'many', 'index.php');
    const root = tempDir(t, 'slow-site');
    fs.copyFileSync(installer.path, path.join(root, 'many_qLp.php'));
    // The write of slow.txt runs on until the time limit ends the request.
    const hold = holdAt(t, 'slow.txt.~tmp.php', 1000, { spin: true });
    const { base } = await startPhpServer(t, root, { ini: ['max_execution_time=1', ...hold.ini], env: hold.env });
    const body = text((await get(`${base}/many_qLp.php?action=install`)).body);
    assert.match(body, / \[ NOT OK - ABORTING \]\nPHP error: Maximum execution time of 1 second exceeded[^\n]*\nThis project is too large to install in one request on this server\. Pack it in the layout installed in steps \(one file installed in steps; quillpack-cli --large\), whose installer works within max_execution_time\.$/);
    assert.ok(fs.existsSync(path.join(root, 'many_qLp.php')), 'the installer stays');
});
