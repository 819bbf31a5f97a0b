// The installer on a real PHP web server: Debian's `php -S`, serving an installer written by
// the real command line.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import {
    bytes, dispositionPattern, entryNames, expectedInstall, expectedPage, get, htmlForm, installerUrl,
    isFolder, loadingImage, logoImage, makeInstaller, pathExists, readTreeFile, startPhpServer,
    tempDir, text, writeTree,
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

// One packed project for the file; each test serves a fresh copy of its installer.
let packed;
let projectDir;
before(() => {
    projectDir = fs.mkdtempSync(path.join(os.tmpdir(), 'qp-project-'));
    writeTree(projectDir, projectFiles);
    packed = { ...makeInstaller(projectDir, projectName, 'index.php'),
               fileName: `${projectName}_qLp.php` };
});
after(() => fs.rmSync(projectDir, { recursive: true, force: true }));

async function serveInstaller(t, { prepare, user } = {}) {
    const { path: installerPath, fileName, text: installerText } = packed;
    const root = tempDir(t, 'site');
    fs.copyFileSync(installerPath, path.join(root, fileName));
    const names = entryNames(installerText);
    if (prepare) prepare(root, names);
    const server = await startPhpServer(t, root, { user });
    return { root, url: installerUrl(server.base, fileName), self: `/${fileName}`, names };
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

test('the installation run re-creates every file and folder, and runs again', async (t) => {
    const { url, root, names } = await serveInstaller(t);
    assert.deepEqual([...names].sort(), Object.keys(projectFiles).sort());

    const expected = expectedInstall(names, 'index.php');
    const first = await get(`${url}?action=install`);
    assert.equal(first.status, 200);
    assert.equal(text(first.body), expected);
    for (const [name, content] of Object.entries(projectFiles)) {
        assert.ok(readTreeFile(root, name).equals(Buffer.isBuffer(content) ? content : bytes(content)),
                  name);
    }
    for (const folder of ['sub', 'a', 'a/b']) assert.ok(isFolder(root, folder), folder);

    // Files changed since are written again; files the installer does not name stay.
    fs.writeFileSync(path.join(root, 'index.php'), 'changed');
    fs.writeFileSync(path.join(root, 'extra.txt'), 'mine');
    const second = await get(`${url}?action=install`);
    assert.equal(text(second.body), expected);
    assert.equal(fs.readFileSync(path.join(root, 'index.php'), 'latin1'), projectFiles['index.php']);
    assert.equal(fs.readFileSync(path.join(root, 'extra.txt'), 'latin1'), 'mine');
});

// The run stops at the file that was not written: nothing after it is extracted or sent.
function expectedAbort(names, failed) {
    return '<pre>' +
        names.slice(0, failed).map((name) => `Extracting ${htmlForm(name)}... [ ok ]\n`).join('') +
        `Extracting ${htmlForm(names[failed])}... [ NOT OK - ABORTING ]`;
}

test('a folder where a file must go stops the run', async (t) => {
    const { url, root, names } = await serveInstaller(t, {
        prepare: (dir, names) => fs.mkdirSync(Buffer.concat([bytes(dir + '/'), bytes(middleName(names))])),
    });
    const failed = names.indexOf(middleName(names));
    const response = await get(`${url}?action=install`);
    assert.equal(text(response.body), expectedAbort(names, failed));
    for (const name of names.slice(failed + 1)) {
        assert.ok(!pathExists(root, name), `${name} must not be written`);
    }
    for (const name of names.slice(0, failed)) assert.ok(pathExists(root, name), name);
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
    const failed = names.indexOf(middleName(names));
    const response = await get(`${url}?action=install`);
    assert.equal(text(response.body), expectedAbort(names, failed));
    assert.equal(readTreeFile(root, middleName(names)).toString('latin1'), 'old content');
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
