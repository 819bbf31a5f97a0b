// The installer on every PHP version that @php-wasm/node ships, from 5.2 on: the page, an
// image, the installation run and a failing run, each given what a web server gives a script
// (its folder as the current folder, PHP_SELF, the query string).
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { LegacyPHPVersions, PHP, SupportedPHPVersions } from '@php-wasm/universal';
import { loadNodeRuntime } from '@php-wasm/node';

import {
    bytes, closing, dataFileNames, dispositionPattern, entryNames, expectedInstall, expectedPage, htmlForm,
    logoImage, makeInstaller, text, writeTree,
} from './support.mjs';

const versions = [...SupportedPHPVersions, ...LegacyPHPVersions];
const largeFile = crypto.randomBytes(200000);
const projectName = `Tom's <b>"Blog" & more`;
const firstFile = 'sub/start.php';
const projectFiles = {
    'index.php': '<?php echo "home"; ?>\n',
    'sub/start.php': '<?php echo "start"; ?>\r\n',
    'a/b/deep.bin': crypto.randomBytes(3000),
    'empty.txt': '',
    'block.bin': crypto.randomBytes(2736),
    "it's & <that>.txt": 'names',
    // Bytes beyond ASCII. WebAssembly's file system reads path bytes as UTF-8 and garbles any
    // other byte, so the Latin-1 name is left to the php -S tests; here it is é in UTF-8.
    'caf\xc3\xa9.txt': 'non-ASCII name',
};

let projectDir;
let installer;
let largeInstaller;
let steppedInstaller;
let dataFileInstaller;
before(() => {
    projectDir = fs.mkdtempSync(path.join(os.tmpdir(), 'qp-wasm-'));
    writeTree(path.join(projectDir, 'large'), { 'large.bin': crypto.randomBytes(1600000) });
    largeInstaller = makeInstaller(path.join(projectDir, 'large'), 'large', 'large.bin');
    const site = path.join(projectDir, 'site');
    writeTree(site, projectFiles);
    installer = makeInstaller(site, projectName, firstFile);
    installer.bytes = fs.readFileSync(installer.path);
    // Larger than one piece the stepped installer decodes at a time, so its checksum is carried
    // from piece to piece in the runtime's own integers (32 bits in WebAssembly).
    writeTree(site, { 'big/random.bin': largeFile });
    steppedInstaller = makeInstaller(site, projectName, firstFile, { args: ['--large'] });
    steppedInstaller.bytes = fs.readFileSync(steppedInstaller.path);
    // Three volumes: the random file's text runs across two of them.
    dataFileInstaller = makeInstaller(site, projectName, firstFile,
                                      { args: ['--data-file', '--volume-size', '128K'] });
    dataFileInstaller.bytes = fs.readFileSync(dataFileInstaller.path);
    dataFileInstaller.dataFiles = dataFileNames(site, projectName).map(
        (name) => ({ name, bytes: fs.readFileSync(path.join(site, name)) }));
    assert.equal(dataFileInstaller.dataFiles.length, 3);
});
after(() => fs.rmSync(projectDir, { recursive: true, force: true }));

// Names and whether the installer refuses them on a server whose separator is "/" and "\\".
const nameCases = [
    ['index.php', false, false],
    ['sub/start.php', false, false],
    ['..x/y..z/.hidden/./a', false, false],
    ['..', true, true],
    ['../x', true, true],
    ['a/../../x', true, true],
    ['a/..', true, true],
    ['/etc/passwd', true, true],
    ['', true, true],
    ['nul\0.php', true, true],
    ['a\\b.txt', false, true],
    ['..\\..\\x', false, true],
    ['\\x', false, true],
    ['x:y', false, true],
    ['C:/x', false, true],
    ['.../x', false, true],
    ['a/.. /x', false, true],
];

test('the pinned package ships PHP 5.2, 7.4 and 8.0 to 8.5', () => {
    for (const version of ['5.2', '7.4', '8.0', '8.1', '8.2', '8.3', '8.4', '8.5']) {
        assert.ok(versions.includes(version), version);
    }
});

const site = '/var/www/site';
const fileName = `${projectName}_qLp.php`;
const self = `/${fileName}`;

// A value as a PHP single-quoted literal.
const phpLiteral = (value) => `'${value.replace(/[\\']/g, '\\$&')}'`;

// One request to the installer as a web server makes it.
function request(php, query) {
    return php.run({
        scriptPath: `${site}/${fileName}`,
        relativeUri: `${self}?${query}`,
        $_SERVER: {
            PHP_SELF: self,
            SCRIPT_NAME: self,
            SCRIPT_FILENAME: `${site}/${fileName}`,
            DOCUMENT_ROOT: site,
            REQUEST_URI: `${encodeURI(self)}?${query}`,
            QUERY_STRING: query,
        },
    });
}

async function startRuntime(t, version, script = installer) {
    // Each runtime needs a process id of its own for its file locks.
    const php = new PHP(await loadNodeRuntime(version, { emscriptenOptions: { processId: 1 } }));
    t.after(() => php.exit());
    php.mkdirTree(site);
    php.writeFile(`${site}/${fileName}`, script.bytes);
    php.chdir(site);
    const probe = await php.run({ code: '<?php echo PHP_VERSION;' });
    assert.ok(probe.text.startsWith(`${version}.`), probe.text);
    return php;
}

for (const version of versions) {
    test(`PHP ${version}: page, image and installation run`, async (t) => {
        const php = await startRuntime(t, version);
        const names = entryNames(installer.text);

        const page = await request(php, '');
        assert.equal(text(page.bytes), expectedPage(projectName, self));
        assert.equal(text((await request(php, 'action=0')).bytes), expectedPage(projectName, self));
        assert.equal((await request(php, 'action=Install')).bytes.length, 0);

        const image = await request(php, 'action=image&name=qLp-Logo');
        assert.deepEqual(image.headers['content-type'], ['image/jpeg']);
        assert.match(image.headers['content-disposition'][0], dispositionPattern);
        assert.ok(Buffer.from(image.bytes).equals(logoImage));

        const run = await request(php, 'action=install');
        assert.equal(text(run.bytes), expectedInstall(names, firstFile));
        for (const [name, content] of Object.entries(projectFiles)) {
            const written = Buffer.from(php.readFileAsBuffer(`${site}/${bytes(name).toString()}`));
            assert.ok(written.equals(Buffer.isBuffer(content) ? content : bytes(content)), name);
        }
        assert.ok(php.isDir(`${site}/a/b`));
        assert.ok(!php.fileExists(`${site}/${fileName}`), 'the installer deleted itself');
    });

    test(`PHP ${version}: the name check, given either separator`, async (t) => {
        const php = await startRuntime(t, version);
        const encoded = nameCases.map(([name]) => `base64_decode('${bytes(name).toString('base64')}')`);
        const result = await php.run({ code: `<?php
            $_GET = array('action' => 'none');
            include ${phpLiteral(`${site}/${fileName}`)};
            foreach (array(${encoded.join(', ')}) as $name) {
                echo UnsafeName($name, '/') ? 1 : 0, UnsafeName($name, '\\\\') ? 1 : 0, ' ';
            }` });
        const got = result.text.trim().split(' ');
        nameCases.forEach(([name, slash, backslash], i) => {
            assert.equal(got[i], `${Number(slash)}${Number(backslash)}`, JSON.stringify(name));
        });
    });

    test(`PHP ${version}: out of memory while decoding, the file keeps its content`,
         async (t) => {
        const php = await startRuntime(t, version);
        php.writeFile(`${site}/large_qLp.php`, fs.readFileSync(largeInstaller.path));
        php.writeFile(`${site}/large.bin`, 'old content');
        // The installer's own functions, under a limit that leaves no room for the entry. PHP
        // ends with status 255, which php.run reports as a failure carrying the response.
        const result = await php.run({ code: `<?php
            $_GET = array('action' => 'none');
            chdir('${site}');
            include '${site}/large_qLp.php';
            ini_set('memory_limit', memory_get_usage(true) + 262144);
            register_shutdown_function('ReportFatalError');
            ExtractFile('large.bin');` }).catch((error) => error.response ?? Promise.reject(error));
        assert.equal(result.exitCode, 255);
        assert.match(result.text, /^Extracting large\.bin\.\.\. \[ NOT OK - ABORTING \]\nPHP error: Allowed memory size of \d+ bytes exhausted/);
        assert.equal(php.readFileAsText(`${site}/large.bin`), 'old content');
    });

    test(`PHP ${version}: a file that cannot be opened stops the run`, async (t) => {
        const php = await startRuntime(t, version);
        const names = entryNames(installer.text);
        const blocked = names[1];
        php.mkdirTree(`${site}/${blocked}`);

        const run = await request(php, 'action=install');
        // Found before anything is written.
        assert.equal(text(run.bytes),
                     `<pre>Checking ${htmlForm(blocked)}... [ NOT OK - ABORTING ]\n` +
                         'A folder stands where this file goes: remove or rename it. Nothing has been ' +
                         'written; run the installation again once that is done.');
        for (const name of [names[0], ...names.slice(2)]) {
            assert.ok(!php.fileExists(`${site}/${name}`), `${name} must not be written`);
        }
    });
}

// The stepped layout's chain, each step asked for as its answer names it.
async function runSteps(php) {
    let progress = '';
    let query = 'action=step';
    for (let step = 0; step < 50; ++step) {
        const body = text((await request(php, query)).bytes);
        const next = body.match(/<!--QP-NEXT:[^?]*\?(.*)-->$/);
        progress += next ? body.slice(0, next.index) : body;
        if (!next) break;
        query = next[1];
    }
    return progress;
}

const layouts = [
    { layout: 'ordinary', script: () => installer, install: (php) => request(php, 'action=install').then((r) => text(r.bytes)),
      refusal: '<pre>Linked folder on the way to a/b/deep.bin [ NOT OK - ABORTING ]' },
    { layout: 'stepped', script: () => steppedInstaller, install: runSteps,
      refusal: 'Extracting a/b/deep.bin... [ NOT OK - ABORTING ]<!--QP-ABORT-->' },
];

for (const version of versions) {
    for (const { layout, script, install, refusal } of layouts) {
        test(`PHP ${version}, ${layout} layout: HEAD, links, a leftover and a private file`, async (t) => {
            const php = await startRuntime(t, version, script());
            // The installer's own functions, beside the files it writes.
            const setup = (code) => php.run({ code: `<?php chdir('${site}'); ${code}` });
            const head = await php.run({ scriptPath: `${site}/${fileName}`, method: 'HEAD',
                                         relativeUri: `${self}?action=${layout === 'ordinary' ? 'install' : 'step'}`,
                                         $_SERVER: { PHP_SELF: self, REQUEST_METHOD: 'HEAD' } });
            assert.equal(head.httpStatusCode, 200);
            assert.deepEqual(php.listFiles(site), [fileName]);

            await setup(`mkdir('/var/www/outside/a', 0777, true);
                file_put_contents('/var/www/outside/victim.txt', 'victim');
                symlink('/var/www/outside', 'a');`);
            const refused = await install(php);
            assert.ok(refused.endsWith(refusal), refused);
            assert.deepEqual(php.listFiles('/var/www/outside/a'), []);

            await setup(`unlink('a');
                symlink('/var/www/outside/victim.txt', 'index.php');
                symlink('/var/www/outside/victim.txt', 'empty.txt.~tmp.php');
                file_put_contents('block.bin.~tmp.php', '<?php __halt_compiler();left');
                @mkdir('sub');
                file_put_contents('sub/start.php', 'old');
                chmod('sub/start.php', 0600);`);
            const run = await install(php);
            assert.ok(run.includes(`Done. Now redirecting to ${htmlForm(firstFile)}...</pre>`), run);
            assert.equal(php.readFileAsText('/var/www/outside/victim.txt'), 'victim');
            const check = await setup(`echo is_link('index.php') ? 'link' : file_get_contents('index.php'), '|',
                decoct(fileperms('sub/start.php') & 0777);`);
            assert.equal(check.text, `${projectFiles['index.php']}|600`);
            const left = (dir) => php.listFiles(dir).flatMap((name) =>
                php.isDir(`${dir}/${name}`) ? left(`${dir}/${name}`) : /~tmp|~lock/.test(name) ? [name] : []);
            assert.deepEqual(left(site), []);
        });
    }
}

const steppedLayouts = [
    { label: 'the large layout', installer: () => steppedInstaller },
    { label: 'program and three data files', installer: () => dataFileInstaller },
];
for (const version of versions) for (const layout of steppedLayouts) {
    test(`PHP ${version}: ${layout.label}: the page and a whole installation in steps`, async (t) => {
        const installer = layout.installer();
        const php = await startRuntime(t, version, installer);
        for (const { name, bytes: content } of installer.dataFiles ?? []) {
            php.writeFile(`${site}/${name}`, content);
        }
        assert.equal(text((await request(php, '')).bytes), expectedPage(projectName, self));
        const image = await request(php, 'action=image&name=loading');
        assert.ok(Buffer.from(image.bytes).length > 0);

        const progress = await runSteps(php);
        assert.ok(progress.endsWith(`Done. Now redirecting to ${htmlForm(firstFile)}...</pre>` +
                                    `<p><b>${closing.deleted}</b></p><!--QP-END-->`), progress);
        const all = { ...projectFiles, 'big/random.bin': largeFile };
        assert.equal((progress.match(/\.\.\. \[ ok \]\n/g) || []).length,
                     Object.keys(all).length);
        for (const [name, content] of Object.entries(all)) {
            const written = Buffer.from(php.readFileAsBuffer(`${site}/${bytes(name).toString()}`));
            assert.ok(written.equals(Buffer.isBuffer(content) ? content : bytes(content)), name);
        }
        assert.ok(!php.fileExists(`${site}/${fileName}`), 'the installer deleted itself');
        for (const { name } of installer.dataFiles ?? []) {
            assert.ok(!php.fileExists(`${site}/${name}`), `${name} was deleted`);
        }
    });
}

// Compressed installers of each layout: text that deflates (over several pieces in the stepped
// layouts), random bytes stored as they are, and the small files.
const compressible = bytes(Array.from({ length: 40000 }, (_, i) => `row ${i % 977} <?php echo $x; ?>\n`).join(''));
const compressedFiles = { ...projectFiles, 'text/rows.txt': compressible };
const compressedLayouts = [
    { label: 'ordinary', args: [], install: (php) => request(php, 'action=install').then((r) => text(r.bytes)) },
    { label: 'stepped', args: ['--large'], install: runSteps },
    { label: 'program and data file', args: ['--data-file'], install: runSteps },
];
const compressedInstallers = new Map();
function compressedInstaller({ label, args }) {
    if (!compressedInstallers.has(label)) {
        const dir = path.join(projectDir, `compressed-${compressedInstallers.size}`);
        writeTree(dir, compressedFiles);
        const made = makeInstaller(dir, projectName, firstFile, { args: ['--compress', ...args] });
        made.bytes = fs.readFileSync(made.path);
        made.dataFiles = dataFileNames(dir, projectName).map(
            (name) => ({ name, bytes: fs.readFileSync(path.join(dir, name)) }));
        compressedInstallers.set(label, made);
    }
    return compressedInstallers.get(label);
}
for (const version of versions) for (const layout of compressedLayouts) {
    test(`PHP ${version}: a compressed installer, ${layout.label} layout, installs byte for byte`, async (t) => {
        const made = compressedInstaller(layout);
        const php = await startRuntime(t, version, made);
        for (const { name, bytes: content } of made.dataFiles) php.writeFile(`${site}/${name}`, content);
        // The page that the installation runs in says which inflater this PHP uses.
        const page = text((await request(php, layout.args.length ? 'action=install' : '')).bytes);
        assert.match(page, /Files are inflated with PHP&#039;s zlib|inflated by the installer&#039;s own inflater/);
        const progress = await layout.install(php);
        assert.ok(progress.includes(`Done. Now redirecting to ${htmlForm(firstFile)}...</pre>`), progress);
        for (const [name, content] of Object.entries(compressedFiles)) {
            const written = Buffer.from(php.readFileAsBuffer(`${site}/${bytes(name).toString()}`));
            assert.ok(written.equals(Buffer.isBuffer(content) ? content : bytes(content)), name);
        }
    });
}

// Protected installers: the password by POST, checked by hash_pbkdf2 where PHP has it and by
// hash_hmac rounds where it does not (before 5.5); the steps carry the token it opened.
const secret = 'open sesame';
let protectedInstallers;
before(() => {
    const site = path.join(projectDir, 'site');
    const file = path.join(projectDir, 'password');
    fs.writeFileSync(file, `${secret}\n`);
    fs.rmSync(path.join(site, 'big'), { recursive: true, force: true });
    protectedInstallers = [['ordinary', []], ['stepped', ['--large']]].map(([layout, args]) => {
        const made = makeInstaller(site, projectName, firstFile, { args: [...args, '--password-file', file] });
        return { layout, bytes: fs.readFileSync(made.path) };
    });
});

function post(php, query, fields) {
    const body = new URLSearchParams(fields).toString();
    return php.run({
        scriptPath: `${site}/${fileName}`,
        relativeUri: `${self}?${query}`,
        method: 'POST',
        headers: { 'content-type': 'application/x-www-form-urlencoded' },
        body,
        $_SERVER: { PHP_SELF: self, SCRIPT_NAME: self, SCRIPT_FILENAME: `${site}/${fileName}`,
                    DOCUMENT_ROOT: site, REQUEST_METHOD: 'POST', QUERY_STRING: query },
    });
}

for (const version of versions) {
    test(`PHP ${version}: protected installers ask for the password`, async (t) => {
        for (const protectedInstaller of protectedInstallers) {
            const php = await startRuntime(t, version, protectedInstaller);
            const page = text((await request(php, '')).bytes);
            assert.match(page, /<input type="password" name="password"/);
            const wrong = text((await post(php, 'action=install', { password: 'open sesamE' })).bytes);
            assert.match(wrong, /Wrong password\. Nothing has been written\./, protectedInstaller.layout);
            assert.deepEqual(php.listFiles(site).filter((name) => !name.startsWith('~qp.')), [fileName]);
            const opened = text((await post(php, 'action=install', { password: secret })).bytes);
            let progress = opened;
            if (protectedInstaller.layout === 'stepped') {
                const key = /var key = '([0-9a-f]{32})';/.exec(opened)[1];
                progress = '';
                let query = 'action=step';
                for (let step = 0; step < 50; ++step) {
                    const body = text((await post(php, query, { key })).bytes);
                    const next = body.match(/<!--QP-NEXT:[^?]*\?(.*)-->$/);
                    progress += next ? body.slice(0, next.index) : body;
                    if (!next) break;
                    query = next[1];
                }
            }
            assert.ok(progress.includes(`Done. Now redirecting to ${htmlForm(firstFile)}...</pre>`),
                      `${protectedInstaller.layout}: ${progress}`);
            for (const [name, content] of Object.entries(projectFiles)) {
                const written = Buffer.from(php.readFileAsBuffer(`${site}/${bytes(name).toString()}`));
                assert.ok(written.equals(Buffer.isBuffer(content) ? content : bytes(content)), name);
            }
            assert.ok(!php.fileExists(`${site}/~qp.~gate.php`), 'the gate file went with the run');
        }
    });
}
