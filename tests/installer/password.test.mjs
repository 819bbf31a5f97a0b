// Installers that ask for a password, in each layout, on `php -S` and in headless Chromium: an
// empty and a wrong password and requests that carry neither password nor token write nothing;
// ten wrong passwords within a minute close the page for a minute, on the clock the gate file
// records; the right one installs. The password's bytes are nowhere on the server.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { chromium } from 'playwright-core';

import {
    chromiumArgs, chromiumOnPath, dataFileNames, expectOnlyProject, makeInstaller, openPage,
    patience, startPhpServer, tempDir, writeTree,
} from './support.mjs';

const password = 'Sesam, öffne dich';
const files = {
    'index.php': '<?php echo "Welcome"; ?>',
    'sub/page.txt': 'a page',
};
const layouts = [
    { label: 'ordinary', args: [] },
    { label: 'stepped', args: ['--large'] },
    { label: 'two-file', args: ['--data-file'] },
];
const gateFile = '~qp.~gate.php';

let browser;
before(async () => {
    browser = await chromium.launch({ executablePath: chromiumOnPath(), args: chromiumArgs });
});
after(async () => browser?.close());

// The installer and its data files, packed with the password, served alone.
async function serve(t, layout) {
    const project = tempDir(t, 'gate-project');
    writeTree(project, files);
    const secret = path.join(tempDir(t, 'gate-secret'), 'password');
    fs.writeFileSync(secret, password + '\n');
    makeInstaller(project, 'site', 'index.php', { args: [...layout.args, '--password-file', secret] });
    const root = tempDir(t, 'gate-site');
    const packed = ['site_qLp.php', ...dataFileNames(project, 'site')];
    for (const name of packed) fs.copyFileSync(path.join(project, name), path.join(root, name));
    const { base } = await startPhpServer(t, root);
    return { root, base, url: `${base}/site_qLp.php`, packed };
}

// Types a password on the page and waits for what the frame then says.
async function submit(t, url, typed, until) {
    const { page, incidents } = await openPage(browser, t, url);
    await page.locator('#password').fill(typed);
    await page.getByRole('button', { name: 'BEGIN INSTALLATION' }).click();
    const body = page.frame({ name: 'progress' }).locator('body');
    await body.filter({ hasText: until }).waitFor({ timeout: patience });
    return { page, incidents, text: await body.textContent() };
}

// Nothing of the project and no temporary is on the server; the packed files are.
function expectNothingWritten(root, packed) {
    const left = fs.readdirSync(root).filter((name) => name !== gateFile).sort();
    assert.deepEqual(left, [...packed].sort());
}

function expectNoPasswordIn(root) {
    const needle = Buffer.from(password, 'utf8');
    for (const name of fs.readdirSync(root, { recursive: true })) {
        const full = path.join(root, name);
        if (fs.statSync(full).isFile()) {
            assert.equal(fs.readFileSync(full).indexOf(needle), -1, `${name} holds the password`);
        }
    }
}

for (const layout of layouts) {
    test(`${layout.label}: no, a wrong and the right password`, async (t) => {
        const { root, url, packed } = await serve(t, layout);
        expectNoPasswordIn(root);
        for (const [typed, said] of [['', /Type the installer's password/],
                                     ['sesam, öffne dich', /Wrong password/]]) {
            const { text } = await submit(t, url, typed, /Nothing has been written/);
            assert.match(text, said);
            expectNothingWritten(root, packed);
        }
        const { page, incidents, text } = await submit(t, url, password, /Done\. Now redirecting to|NOT OK/);
        assert.match(text, /Done\. Now redirecting to index\.php/);
        await page.waitForURL((address) => address.pathname === '/index.php', { timeout: patience });
        assert.equal((await page.locator('body').textContent()).trim(), 'Welcome');
        assert.deepEqual(incidents, []);
        // The installer, its data files and the gate file are gone: only the project stays.
        expectOnlyProject(root, files);
    });

    test(`${layout.label}: requests without the password or the token write nothing`, async (t) => {
        const { root, url, packed } = await serve(t, layout);
        const form = (fields) => ({ method: 'POST', body: new URLSearchParams(fields) });
        const requests = [
            [`${url}?action=install`, {}],
            [`${url}?action=install`, form({})],
            [`${url}?action=install`, form({ password: '' })],
            [`${url}?action=install&password=${encodeURIComponent(password)}`, {}],
            [`${url}?action=step`, {}],
            [`${url}?action=step`, form({})],
            [`${url}?action=step&key=0123456789abcdef0123456789abcdef`, {}],
            [`${url}?action=step`, form({ key: '0123456789abcdef0123456789abcdef' })],
            [`${url}?action=step&wait=1`, form({})],
        ];
        for (const [address, options] of requests) {
            const body = await (await fetch(address, options)).text();
            if (layout.label === 'ordinary' && address.includes('action=step')) {
                assert.equal(body, '', address);
            } else {
                assert.match(body, /Nothing has been written/, `${address} ${JSON.stringify(options.body)}`);
            }
            expectNothingWritten(root, packed);
        }
        // A token comes only with the password, and opens only this installer's steps.
        if (layout.label !== 'ordinary') {
            const opened = await (await fetch(`${url}?action=install`, form({ password }))).text();
            const key = /var key = '([0-9a-f]{32})';/.exec(opened)[1];
            const gate = fs.readFileSync(path.join(root, gateFile), 'latin1');
            assert.ok(gate.startsWith('<?php __halt_compiler();'));
            assert.ok(!gate.includes(key), 'the gate file keeps a hash of the token, not the token');
            const wrong = key.replace(/^./, (c) => (c === '0' ? '1' : '0'));
            const refused = await (await fetch(`${url}?action=step`, form({ key: wrong }))).text();
            assert.match(refused, /Nothing has been written/);
            expectNothingWritten(root, packed);
            const step = await (await fetch(`${url}?action=step`, form({ key }))).text();
            assert.match(step, /QP-END|QP-NEXT/);
        }
    });

    test(`${layout.label}: eleven wrong passwords close the page for a minute`, async (t) => {
        const { root, url, packed } = await serve(t, layout);
        const gate = path.join(root, gateFile);
        const form = (typed) => ({ method: 'POST', body: new URLSearchParams({ password: typed }) });
        for (let i = 0; i < 10; ++i) {
            const body = await (await fetch(`${url}?action=install`, form(`wrong ${i}`))).text();
            assert.match(body, /Wrong password/, `try ${i + 1}`);
        }
        assert.equal((await fs.promises.readFile(gate, 'latin1')).split('\n')[0], '<?php __halt_compiler();');
        // The eleventh through the page, and then the right one, are refused alike.
        const eleventh = await submit(t, url, 'wrong 10', /Nothing has been written/);
        assert.match(eleventh.text, /Too many wrong passwords/);
        const during = await (await fetch(`${url}?action=install`, form(password))).text();
        assert.match(during, /Too many wrong passwords/);
        expectNothingWritten(root, packed);
        // A minute on: the gate file's times, set back by the test, are the clock it reads.
        const earlier = fs.readFileSync(gate, 'latin1')
            .replace(/^(fail|lock) (\d+)$/gm, (line, kind, time) => `${kind} ${Number(time) - 61}`);
        fs.writeFileSync(gate, earlier, 'latin1');
        const { text } = await submit(t, url, password, /Done\. Now redirecting to|NOT OK/);
        assert.match(text, /Done\. Now redirecting to index\.php/);
        expectOnlyProject(root, files);
    });
}
