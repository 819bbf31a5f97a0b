// A whole installation as a user sees it: Debian's Chromium (headless, driven by
// playwright-core) on the installation page served by `php -S`.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { chromium } from 'playwright-core';

import {
    chromiumArgs, chromiumOnPath, closing, dataFileNames, dyingSteps, entryNames,
    installThroughPage, loadingImage, makeInstaller, patience, startPhpServer, tempDir, urlForm,
    writeTree,
} from './support.mjs';

let browser;
before(async () => {
    browser = await chromium.launch({
        executablePath: chromiumOnPath(),
        args: chromiumArgs,
    });
});
after(async () => browser?.close());

// Packs a project and serves its installer as install.php in an empty folder.
async function serve(t, { name, files, firstFile, folders = [] }) {
    const project = tempDir(t, 'browser-project');
    for (const folder of folders) fs.mkdirSync(path.join(project, folder), { recursive: true });
    writeTree(project, files);
    const installer = makeInstaller(project, name, firstFile);
    const root = tempDir(t, 'browser-site');
    fs.copyFileSync(installer.path, path.join(root, 'install.php'));
    const server = await startPhpServer(t, root);
    return { base: server.base, names: entryNames(installer.text) };
}

// A page that records every dialog and every page error of any of its frames, and the delay
// that each frame asks before it leaves for the first file (its goto()).
async function openPage(t) {
    const context = await browser.newContext();
    t.after(() => context.close());
    await context.addInitScript(() => {
        const plain = window.setTimeout;
        window.setTimeout = function (handler, delay, ...rest) {
            if (String(handler).includes('goto')) window.qpRedirectDelay = delay;
            return plain.call(this, handler, delay, ...rest);
        };
    });
    const page = await context.newPage();
    const incidents = [];
    page.on('dialog', (dialog) => {
        incidents.push(`dialog: ${dialog.message()}`);
        dialog.dismiss().catch(() => {});
    });
    page.on('pageerror', (error) => incidents.push(`error: ${error.message}`));
    return { page, incidents };
}

async function naturalWidth(locator) {
    await locator.evaluate((img) => img.complete || new Promise((resolve) => {
        img.addEventListener('load', resolve);
        img.addEventListener('error', resolve);
    }));
    return locator.evaluate((img) => img.naturalWidth);
}

// Clicks BEGIN INSTALLATION and follows the run to its closing text; returns the delay that
// the closing text asks before the first file.
async function install(page, { name, names, firstFile }) {
    await page.getByText('BEGIN INSTALLATION').click();

    const loading = page.locator('#dynamic img');
    assert.equal(await loading.getAttribute('alt'), 'Loading...');
    assert.equal(await naturalWidth(loading), 32, 'the loading image is shown');
    assert.equal(await page.locator('#dynamic span.style1').textContent(), `Installing ${name}...`);

    const frame = page.frame({ name: 'progress' });
    const pre = frame.locator('pre');
    await pre.filter({ hasText: 'Done. Now redirecting to' }).waitFor({ timeout: patience });
    assert.equal(await pre.textContent(),
                 names.map((file) => `Extracting ${file}... [ ok ]\n`).join('') +
                     `\nDone. Now redirecting to ${firstFile}...`);
    assert.equal(await frame.locator('p b').textContent(), closing.deleted);
    // Once the answer is whole, the page goes on to the first file: it tells of no failure.
    await frame.waitForLoadState('load');
    assert.equal(await page.locator('#dynamic span.style1').textContent(), `Installing ${name}...`);
    return frame.evaluate(() => window.qpRedirectDelay);
}

// The window leaves for the first file five seconds after the closing text: the delay the
// page asks, not one measured, which a loaded machine would stretch or seem to shorten.
async function expectRedirect(page, delay, firstFile, content) {
    assert.equal(delay, 5000, 'the closing text waits five seconds before the first file');
    await page.waitForURL((url) => decodeURIComponent(url.pathname) === `/${firstFile}`,
                          { timeout: patience });
    assert.equal((await page.locator('body').textContent()).trim(), content);
}

test('a whole installation ends at the first file', async (t) => {
    const name = 'Guest book';
    const files = {
        'index.php': '<?php echo "Welcome " . "home"; ?>',
        'img/dot.gif': loadingImage,
        'notes.txt': 'notes',
    };
    const { base, names } = await serve(t, { name, files, firstFile: 'index.php' });
    const { page, incidents } = await openPage(t);

    await page.goto(`${base}/install.php`);
    assert.equal(await page.title(), `Quillpack - ${name} installation`);
    assert.equal(await page.locator('#dynamic').textContent(), `${name} installation `);
    const logo = page.locator('img[alt="qLp Logo"]');
    assert.equal(await naturalWidth(logo), 148, 'the logo is shown');

    const delay = await install(page, { name, names, firstFile: 'index.php' });
    await expectRedirect(page, delay, 'index.php', 'Welcome home');
    assert.deepEqual(incidents, []);
});

test('names made to break out of HTML and JavaScript are shown as text and run nothing',
     async (t) => {
    // No "/": the project name names the installer file.
    const name = `Evil '"<script><img src=x onerror=alert(1)> & co`;
    const firstFile = `sub/it's <start>.php`;
    const files = {
        [firstFile]: '<?php echo "Arrived"; ?>',
        [`x'"<img src=y onerror=top.__pwned=1>.txt`]: 'one',
        [`';top.__pwned=2;'.txt`]: 'two',
        [`<script>alert(3)<`]: 'three',
    };
    const { base, names } = await serve(t, { name, files, firstFile });
    const { page, incidents } = await openPage(t);

    await page.goto(`${base}/install.php`);
    assert.deepEqual(incidents, []);
    assert.equal(await page.title(), `Quillpack - ${name} installation`);
    assert.equal(await page.locator('#dynamic').textContent(), `${name} installation `);
    assert.match(await page.locator('p').first().textContent(),
                 new RegExp(`^This one file script will extract ${name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}'s files`));

    const delay = await install(page, { name, names, firstFile });
    assert.equal(await page.evaluate(() => document.scripts.length), 1, 'no script was added');
    assert.equal(await page.evaluate(() => document.images.length), 2, 'logo and loading only');
    assert.equal(await page.frame({ name: 'progress' }).evaluate(() => document.images.length), 0);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);

    await expectRedirect(page, delay, firstFile, 'Arrived');
    assert.deepEqual(incidents, []);
});

test('the redirect reaches a first file whose name holds address characters', async (t) => {
    for (const firstFile of ['#hash?.php', 'a b/c%d.php']) {
        const { base, names } = await serve(t, {
            name: 'site', files: { [firstFile]: '<?php echo "Arrived"; ?>', 'index.php': 'home' },
            firstFile,
        });
        const { page, incidents } = await openPage(t);
        await page.goto(`${base}/install.php`);
        const delay = await install(page, { name: 'site', names, firstFile });
        await expectRedirect(page, delay, firstFile, 'Arrived');
        assert.deepEqual(incidents, [], firstFile);
    }
});

test('an address with path info made to inject markup runs nothing', async (t) => {
    const { base } = await serve(t, { name: 'site', files: { 'index.php': 'home' },
                                      firstFile: 'index.php' });
    const { page, incidents } = await openPage(t);
    const injected = `"><script>alert(5)</script><img src=x onerror=alert(6)>`;

    const response = await page.goto(`${base}/install.php/${injected}`);
    // The server hands the decoded path to the script; the page's links carry it encoded.
    assert.ok(!(await response.text()).includes('<script>alert'));
    assert.deepEqual(incidents, []);
    assert.equal(await page.locator('a[target="progress"]').getAttribute('href'),
                 `/install.php/${urlForm(injected)}?action=install`);
    assert.equal(await page.title(), 'Quillpack - site installation');

    await page.getByText('BEGIN INSTALLATION').click();
    const loading = page.locator('#dynamic img');
    assert.equal(await loading.getAttribute('src'),
                 `/install.php/${urlForm(injected)}?action=image&name=loading`);
    await page.frame({ name: 'progress' }).locator('pre')
        .filter({ hasText: 'Done. Now redirecting to' }).waitFor({ timeout: patience });
    assert.equal(await page.evaluate(() => document.scripts.length), 1);
    assert.equal(await page.evaluate(() => document.images.length), 2);
    assert.deepEqual(incidents, []);
});

// The ordinary page's own installation request failing: the page says in place of
// "Installing..." that the run stopped and what failed. A PHP file the test writes, prepended
// to every request, answers that one request in the installer's stead.
const failedRequests = [
    { label: 'an HTTP 500 with an empty page', answer: 'http_response_code(500); exit;',
      said: 'The server answered with an empty page: PHP stopped before the installer could say why, ' +
            'most often at memory_limit or max_execution_time. The server\'s error log tells.' },
    { label: 'an error page of the server\'s own',
      answer: 'http_response_code(502); echo "<html>\\r\\n<head><title>502 Bad Gateway</title></head>\\r\\n<body>\\r\\n' +
              '<center><h1>502 Bad Gateway</h1></center>\\r\\n<hr><center>nginx</center>\\r\\n</body>\\r\\n</html>\\r\\n"; exit;',
      said: 'The server answered with a page of its own: 502 Bad Gateway' },
    { label: 'a connection that breaks off', answer: 'posix_kill(getmypid(), 9);',
      said: 'The connection to the server broke off before the installer answered.' },
    { label: 'the installer\'s own stop', answer: '', standing: { 'img': 'a file where a folder goes' },
      said: 'The installer says why below.' },
];
for (const { label, answer, standing = {}, said } of failedRequests) {
    test(`ordinary: the page says what failed after ${label}`, async (t) => {
        const project = tempDir(t, 'browser-failed');
        writeTree(project, { 'index.php': 'home', 'img/dot.gif': loadingImage });
        const installer = makeInstaller(project, 'site', 'index.php');
        const root = tempDir(t, 'browser-failed-site');
        writeTree(root, standing);
        fs.copyFileSync(installer.path, path.join(root, 'install.php'));
        const prepend = path.join(tempDir(t, 'browser-failed-prepend'), 'prepend.php');
        fs.writeFileSync(prepend, `<?php if (isset($_GET['action']) && $_GET['action'] === 'install') { ${answer} }\n`);
        const { base } = await startPhpServer(t, root, { ini: [`auto_prepend_file=${prepend}`] });
        const { page, incidents } = await openPage(t);
        await page.goto(`${base}/install.php`);
        await page.getByText('BEGIN INSTALLATION').click();
        const dynamic = page.locator('#dynamic');
        await dynamic.filter({ hasText: 'Installation stopped' }).waitFor({ timeout: patience });
        assert.equal(await dynamic.locator('span.style1').textContent(), 'Installation stopped');
        assert.equal(await dynamic.textContent(), `Installation stopped${said}`);
        assert.deepEqual(incidents, []);
        assert.ok(!fs.existsSync(path.join(root, 'index.php')), 'nothing was installed');
    });
}

// Both stepped layouts: a step that dies every time it runs (made so by a PHP ini the test
// writes) is asked for once more, then the page says what failed and what to do, and the lock goes.
for (const layout of [['--large'], ['--data-file']]) {
    test(`${layout}: a step that dies twice stops the page with its cause, not with a wait`, async (t) => {
        const project = tempDir(t, 'browser-dying');
        writeTree(project, { 'index.php': 'home', 'sub/a.txt': 'a' });
        makeInstaller(project, 'site', 'index.php', { args: ['--sorted', ...layout] });
        const root = tempDir(t, 'browser-dying-site');
        for (const name of ['site_qLp.php', ...dataFileNames(project, 'site')]) {
            fs.copyFileSync(path.join(project, name), path.join(root, name));
        }
        const dying = dyingSteps(t, root);
        const { base } = await startPhpServer(t, root, { ini: dying.ini });
        const { progress, incidents } = await installThroughPage(browser, t, `${base}/site_qLp.php`);
        // Asked for again, the step died at its first file, which the first attempt had written.
        assert.ok(progress.startsWith('Extracting index.php... [ NOT OK - ABORTING ]\n' +
                                      'PHP error: Uncaught Error: the test stops this step'), progress);
        assert.ok(progress.includes('The installation has stopped: this step failed twice. The files written ' +
                                    'before it stay.\nWhere a limit of the server is the cause, raise memory_limit'), progress);
        assert.doesNotMatch(progress, /Another installation/);
        assert.deepEqual(incidents, []);
        // The page lets go of the lock once it has said so.
        while (fs.existsSync(path.join(root, '~qp.~lock.php'))) await new Promise((resolve) => setTimeout(resolve, 20));
        const steps = dying.requests().filter((query) => query.startsWith('action=step'));
        assert.equal(steps.filter((query) => !query.includes('stop=1')).length, 2, steps.join('\n'));
        assert.equal(steps.filter((query) => query.includes('stop=1')).length, 1, steps.join('\n'));
        assert.deepEqual(fs.readdirSync(root).filter((name) => /~tmp/.test(name)), []);
    });
}

// The installer's name is the project's: "#", "%", "?" and "\" stay part of it in the page's links.
for (const layout of [[], ['--large']]) {
    test(`${layout.join(' ') || 'ordinary'}: an installer named with "#", "%", "?" and "\\" installs from its page`,
         async (t) => {
        const name = 'a#b%20c?d\\e';
        const project = tempDir(t, 'browser-named');
        writeTree(project, { 'index.php': 'home' });
        makeInstaller(project, name, 'index.php', { args: layout });
        const root = tempDir(t, 'browser-named-site');
        fs.copyFileSync(path.join(project, `${name}_qLp.php`), path.join(root, `${name}_qLp.php`));
        const { base } = await startPhpServer(t, root);
        const { page, incidents } = await openPage(t);
        await page.goto(`${base}/${urlForm(`${name}_qLp.php`)}`);
        assert.equal(await page.title(), `Quillpack - ${name} installation`);
        await page.getByText('BEGIN INSTALLATION').click();
        await page.waitForURL((url) => url.pathname === '/index.php', { timeout: patience });
        assert.equal((await page.locator('body').textContent()).trim(), 'home');
        assert.deepEqual(incidents, []);
    });
}
