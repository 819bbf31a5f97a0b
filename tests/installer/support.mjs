// Helpers shared by the installer tests: projects on disk, the real command line, a real
// `php -S` server, and the texts the installer is expected to send.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

export const cli = process.env.QUILLPACK_CLI;
export const assetsDir = process.env.QUILLPACK_ASSETS;
export const productPage = process.env.QUILLPACK_PRODUCT_PAGE;
export const phpBinary = process.env.QUILLPACK_PHP || 'php';
if (!cli || !assetsDir || !productPage) {
    throw new Error('QUILLPACK_CLI, QUILLPACK_ASSETS and QUILLPACK_PRODUCT_PAGE must be set');
}

// How long a test waits for the page or the server to get somewhere: a guard against a hang,
// far beyond what a loaded machine takes, never a measure of speed.
export const patience = 180000;

export const loadingImage = fs.readFileSync(path.join(assetsDir, 'loading.gif'));
export const logoImage = fs.readFileSync(path.join(assetsDir, 'qLp-Logo.jpg'));

// Names and texts travel as Latin-1 strings: one character per byte, as the installer (which
// declares iso-8859-1) treats them.
export const bytes = (text) => Buffer.from(text, 'latin1');
export const text = (buffer) => Buffer.from(buffer).toString('latin1');

export function tempDir(t, label) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), `qp-${label}-`));
    t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
    return dir;
}

// Writes files given as { 'relative/name': Buffer|string } below dir; names are Latin-1 strings.
export function writeTree(dir, files) {
    for (const [name, content] of Object.entries(files)) {
        const full = Buffer.concat([bytes(dir + '/'), bytes(name)]);
        fs.mkdirSync(Buffer.concat([bytes(dir + '/'), bytes(path.posix.dirname(name))]),
                     { recursive: true });
        fs.writeFileSync(full, typeof content === 'string' ? bytes(content) : content);
    }
}

export function readTreeFile(dir, name) {
    return fs.readFileSync(Buffer.concat([bytes(dir + '/'), bytes(name)]));
}

export function isFolder(dir, name) {
    try {
        return fs.statSync(Buffer.concat([bytes(dir + '/'), bytes(name)])).isDirectory();
    } catch {
        return false;
    }
}

export function pathExists(dir, name) {
    return fs.existsSync(Buffer.concat([bytes(dir + '/'), bytes(name)]));
}

// Packs projectDir with the real command line, checks the result with `php -l`, and returns
// the installer's path and text. `args` are further options, such as --keep-installer.
export function makeInstaller(projectDir, name, firstFile, { args = [] } = {}) {
    // Arguments reach the program as UTF-8: names and first files here are ASCII.
    const run = spawnSync(cli, [projectDir, '--name', name, '--first-file', firstFile, ...args],
                          { encoding: 'latin1', maxBuffer: 1 << 30 });
    assert.equal(run.status, 0, `quillpack-cli failed: ${run.stderr}`);
    const installer = Buffer.concat([bytes(projectDir + '/'), bytes(name + '_qLp.php')]);
    const lint = spawnSync(phpBinary, ['-l', installer], { encoding: 'latin1' });
    assert.equal(lint.status, 0, `php -l: ${lint.stdout}${lint.stderr}`);
    assert.match(lint.stdout, /^No syntax errors detected/);
    return { path: installer, text: text(fs.readFileSync(installer)) };
}

// The data files of a two-file installer beside it in dir, in their order.
export function dataFileNames(dir, name) {
    const stem = `${name}_qLp-data`;
    const names = fs.readdirSync(dir, { encoding: 'latin1' })
        .filter((file) => file === `${stem}.php` || /^-[0-9]+\.php$/.test(file.slice(stem.length))
                && file.startsWith(stem));
    const number = (file) => Number(file.slice(stem.length + 1, -4)) || 0;
    return names.sort((a, b) => number(a) - number(b));
}

// The relative names the installer carries, in its extraction order.
export function entryNames(installerText) {
    const names = [];
    for (const match of installerText.matchAll(/^\$files\['((?:[^'\\]|\\.)*)'\] = '/gm)) {
        names.push(match[1].replace(/\\(.)/g, '$1'));
    }
    return names;
}

export function htmlForm(value) {
    return value.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
        .replace(/"/g, '&quot;').replace(/'/g, '&#039;');
}

export function scriptForm(value) {
    const escapes = { '\\': '\\\\', "'": "\\'", '"': '\\"', '\r': '\\r', '\n': '\\n', '<': '\\x3C' };
    return value.replace(/[\\'"\r\n<]/g, (c) => escapes[c]);
}

// A name as an address: each part between "/" percent-encoded per byte, as rawurlencode does.
export function urlForm(value) {
    return value.split('/').map((part) => [...bytes(part)].map((b) =>
        /[A-Za-z0-9._~-]/.test(String.fromCharCode(b)) ? String.fromCharCode(b)
            : '%' + b.toString(16).toUpperCase().padStart(2, '0')).join('')).join('/');
}

// The installation page for a project name and the script's own address.
export function expectedPage(projectName, self) {
    const name = htmlForm(projectName);
    // The page links the script's address encoded: "#", "?" and "%" in its name stay the name.
    const link = urlForm(self);
    const address = htmlForm(link);
    return [
        '<html>',
        '<head>',
        `<title>Quillpack - ${name} installation</title>`,
        '<style type="text/css">',
        '<!--',
        '.style1 {',
        '\tfont-family: Verdana, Arial, Helvetica, sans-serif;',
        '\tfont-weight: bold;',
        '\tfont-size: 24px;',
        '}',
        'body,td,th {',
        '\tfont-family: Verdana, Arial, Helvetica, sans-serif;',
        '\tfont-size: 12px;',
        '}',
        '-->',
        '</style>',
        '<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1" /></head>',
        '<body>',
        '<table border="0" width="100%">',
        '<tr>',
        `<td align="left" valign="middle"><div id='dynamic'><span class="style1">${name} installation </span></div></td>`,
        `<td align="right" valign="middle"><a href="${productPage}" target="_blank"><img src="${address}?action=image&name=qLp-Logo" alt="qLp Logo" border="0" /></a></td>`,
        '</tr>',
        '</table>',
        `<p>This one file script will extract ${name}'s files into folder where is this script itself and then it will navigate to the ${name}'s index file. </p>`,
        '<script language="javascript1.2">',
        `new Image().src = '${scriptForm(link)}?action=image&name=loading';`,
        'var started = false;',
        'function start() {',
        'started = true;',
        "var dyn = document.getElementById('dynamic');",
        `dyn.innerHTML = '<img src="${scriptForm(address)}?action=image&name=loading" alt="Loading..." border="0" /> <span class="style1">Installing ${scriptForm(name)}...</span>';`,
        '}',
        'function ended(frame) {',
        'if (!started) { return; }',
        "var why = '';",
        'try {',
        "	if (typeof frame.contentWindow.goto == 'function') { return; }",
        '	var body = frame.contentWindow.document.body;',
        "	var text = body ? body.textContent.replace(/^\\s+|\\s+$/g, '') : '';",
        "	if (text == '') { why = 'The server answered with an empty page: PHP stopped before the installer could say why, most often at memory_limit or max_execution_time. The server\\'s error log tells.'; }",
        "	else if (body.getElementsByTagName('pre').length > 0) { why = 'The installer says why below.'; }",
        "	else { why = 'The server answered with a page of its own: ' + text.split('\\n')[0]; }",
        '} catch (e) {',
        "	why = 'The connection to the server broke off before the installer answered.';",
        '}',
        "var dyn = document.getElementById('dynamic');",
        "dyn.innerHTML = '<span class=\"style1\">Installation stopped</span><br />';",
        'dyn.appendChild(document.createTextNode(why));',
        '}',
        '</script>',
        `<p align="center" class="style1"> &gt;&gt; <a href="${address}?action=install" target="progress" onclick="start();">BEGIN INSTALLATION</a> &lt;&lt; </p>`,
        '<p align="center">',
        '<iframe width="100%" height="350" name="progress" onload="ended(this);">Your browser doesn\'t have support for IFRAMES. Upgrade yout browser then try again...</iframe>',
        '</p>',
        '</body>',
        '</html>',
        '',
    ].join('\r\n');
}

// The closing notes of an installation run, by what became of the installer.
export const closing = {
    deleted: 'This installation script has been deleted from the server.',
    undeletable: 'This installation script could not delete itself. PLEASE DELETE IT NOW!!!',
    kept: 'PLEASE DELETE THIS INSTALLATION SCRIPT NOW!!!',
    replaced: "This installation script was replaced by the project's file of the same name.",
};

// The body of a complete installation run.
export function expectedInstall(names, firstFile, note = closing.deleted) {
    return '<pre>' + names.map((name) => `Extracting ${htmlForm(name)}... [ ok ]\n`).join('') +
        `\nDone. Now redirecting to ${htmlForm(firstFile)}...</pre><p><b>${note}</b></p>` +
        ['<script>', 'function goto() {',
         `\twindow.parent.location = '${scriptForm(urlForm(firstFile))}';`,
         '}', "window.setTimeout('goto()',5000);", '</script>'].join('\r\n');
}

export const dispositionPattern = /^inline; filename="qLp-([1-9][0-9]{0,3})\.jpg"$/;

export function chromiumOnPath() {
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
        for (const name of ['chromium', 'chromium-browser']) {
            const candidate = path.join(dir, name);
            try {
                fs.accessSync(candidate, fs.constants.X_OK);
                return candidate;
            } catch {
                // not here
            }
        }
    }
    throw new Error('chromium not found on PATH (scripts/install-deps.sh test installs it)');
}

export const chromiumArgs = ['--disable-gpu', '--disable-background-networking',
                             '--disable-dev-shm-usage', '--disable-extensions', '--no-first-run',
                             '--disable-sync'];

export function freePort() {
    return new Promise((resolve, reject) => {
        const server = net.createServer();
        server.once('error', reject);
        server.listen(0, '127.0.0.1', () => {
            const { port } = server.address();
            server.close(() => resolve(port));
        });
    });
}

// Whether a Unix socket takes connections.
function canConnect(socketPath) {
    return new Promise((resolve) => {
        const socket = net.connect(socketPath);
        socket.once('connect', () => { socket.destroy(); resolve(true); });
        socket.once('error', () => resolve(false));
    });
}

// Starts `php -S` on a free loopback port serving root; `user` runs it as that uid/gid through
// setpriv (used when the tests run as root, so that file permissions apply to the server);
// `ini` holds settings such as 'memory_limit=16M', `env` variables for the server (such as
// PHP_CLI_SERVER_WORKERS), `cwd` the server's working folder (the served one unless given),
// to which PHP returns before a request's shutdown functions run, as other servers do with
// theirs. `stop` ends the server before the test does, `kill(signal)` with that signal.
export async function startPhpServer(t, root, { user, ini = [], env = {}, cwd = root } = {}) {
    const settings = ini.flatMap((setting) => ['-d', setting]);
    if (user !== undefined) {
        // PHP's own lock and temporary files go where that user may write.
        const scratch = tempDir(t, 'php-scratch');
        fs.chmodSync(scratch, 0o777);
        settings.push('-d', `opcache.lockfile_path=${scratch}`, '-d', `sys_temp_dir=${scratch}`);
    }
    for (let attempt = 0; attempt < 5; ++attempt) {
        const port = await freePort();
        const args = [...settings, '-S', `127.0.0.1:${port}`, '-t', root];
        const [command, commandArgs] = user === undefined ? [phpBinary, args]
            : ['setpriv', [`--reuid=${user}`, `--regid=${user}`, '--clear-groups', phpBinary, ...args]];
        // A group of its own: with PHP_CLI_SERVER_WORKERS the server is several processes.
        const child = spawn(command, commandArgs, { cwd, stdio: ['ignore', 'ignore', 'pipe'],
                                                    env: { ...process.env, ...env }, detached: true });
        const server = await phpListening(child, port);
        if (server.up) {
            const kill = async (signal) => { server.kill(signal); await server.exited; };
            const stop = () => kill();
            t.after(stop);
            return { base: `http://127.0.0.1:${port}`, port, log: server.log, stop, kill };
        }
        if (!/Address already in use|Failed to listen/.test(server.log())) {
            throw new Error(`php -S did not start: ${server.log()}`);
        }
    }
    throw new Error('no free port for php -S');
}

// Waits until the php -S in `child` says that it listens on `port`, or until it ends (another
// process may have taken the port since it was found free: a connection alone may reach that
// one). `up` tells which; `log` gives what the server wrote so far.
async function phpListening(child, port) {
    let log = '';
    const exited = new Promise((resolve) => child.once('exit', resolve));
    const started = `Development Server (http://127.0.0.1:${port}) started`;
    const up = await new Promise((resolve) => {
        child.stderr.on('data', (chunk) => {
            log += chunk;
            if (log.includes(started)) resolve(true);
        });
        exited.then(() => resolve(false));
    });
    const kill = (signal = 'SIGTERM') => {
        try { process.kill(-child.pid, signal); } catch { /* gone already */ }
    };
    if (!up) await exited;
    return { up, exited, kill, log: () => log };
}

// A hold on the installer's requests at a known place (hold_hook.php, through the server's
// auto_prepend_file): the write that takes `file` (relative to the served folder) past `after`
// bytes waits until release() and, with `seconds`, until its request has run that long;
// `released` releases it from the start. With `spin` it spins until max_execution_time ends
// the request; with `fatal` it ends the request with a fatal error. Give `ini` and `env` to
// startPhpServer; held() resolves once a request holds.
export function holdAt(t, file, after, { seconds = 0, released = false, spin = false, fatal = false } = {}) {
    const dir = tempDir(t, 'hold');
    const release = () => fs.writeFileSync(path.join(dir, 'release'), '');
    if (released) release();
    return {
        ini: [`auto_prepend_file=${path.join(path.dirname(new URL(import.meta.url).pathname), 'hold_hook.php')}`],
        env: { QP_HOLD_FILE: file, QP_HOLD_AFTER: String(after), QP_HOLD_DIR: dir,
               QP_HOLD_SECONDS: String(seconds), ...(spin ? { QP_HOLD_SPIN: '1' } : {}),
               ...(fatal ? { QP_HOLD_FATAL: '1' } : {}) },
        release,
        held: async () => {
            while (!fs.existsSync(path.join(dir, 'held'))) await new Promise((r) => setTimeout(r, 20));
        },
    };
}

// GET with the body as a Buffer.
export async function get(url) {
    const response = await fetch(url, { redirect: 'manual' });
    return { status: response.status, headers: response.headers,
             body: Buffer.from(await response.arrayBuffer()) };
}

// The address of the installer in a served folder.
export function installerUrl(base, fileName) {
    return `${base}/${urlForm(fileName)}`;
}

// A loopback port that the test holds for as long as it runs, passing each connection on to
// the server of the moment (`passTo(port)`; `hold()` keeps new connections waiting until the
// next one): a server killed and started anew is reached at the same address, whose port no
// other process can take in between. A connection cut on the server's side is cut on the
// client's side alike.
async function frontPort(t) {
    let target;
    const waiting = [];
    const open = new Set();
    const front = net.createServer((client) => {
        open.add(client);
        client.once('close', () => open.delete(client));
        const passOn = (port) => {
            if (client.destroyed) return;
            const server = net.connect(port, '127.0.0.1');
            open.add(server);
            server.once('close', () => open.delete(server));
            client.pipe(server);
            server.pipe(client);
            client.on('error', () => server.destroy());
            server.on('error', () => client.resetAndDestroy());
        };
        client.pause();
        if (target === undefined) waiting.push(passOn); else passOn(target);
    });
    await new Promise((resolve, reject) => {
        front.once('error', reject);
        front.listen(0, '127.0.0.1', resolve);
    });
    t.after(() => new Promise((resolve) => {
        for (const socket of open) socket.destroy();
        front.close(resolve);
    }));
    return {
        base: `http://127.0.0.1:${front.address().port}`,
        hold: () => { target = undefined; },
        passTo: (port) => {
            target = port;
            for (const passOn of waiting.splice(0)) passOn(port);
        },
    };
}

// Serves root with php -S under the settings and runs `install` on its address; the write
// that takes the file `temp` (relative to root) past `past` bytes is held, the server is then
// killed with SIGKILL, and a new one, without the hold, takes over at the same address.
// Returns what `install` gave and the size the file was killed at.
export async function killedMidFile(t, root, settings, temp, past, install) {
    const hold = holdAt(t, temp, past);
    const front = await frontPort(t);
    const held = await startPhpServer(t, root, { ini: [...settings, ...hold.ini], env: hold.env });
    front.passTo(held.port);
    const running = install(front.base);
    await hold.held();
    front.hold();
    await held.kill('SIGKILL');
    const killedAt = fs.statSync(path.join(root, temp)).size;
    front.passTo((await startPhpServer(t, root, { ini: settings })).port);
    return { ...(await running), killedAt };
}

// The two-file layout and a run through the installation page, for the tests of both.
// Packs the files; returns the program and the data files as { name: Buffer }.
export function packDataFile(t, files, options = []) {
    const project = tempDir(t, 'data-project');
    writeTree(project, files);
    makeInstaller(project, 'site', 'index.php', { args: ['--data-file', ...options] });
    const packed = {};
    for (const name of ['site_qLp.php', ...dataFileNames(project, 'site')]) {
        packed[name] = fs.readFileSync(path.join(project, name));
    }
    return packed;
}

// The packed files alone in an empty folder.
export function serveAlone(t, packed) {
    const root = tempDir(t, 'data-site');
    for (const [name, content] of Object.entries(packed)) {
        fs.writeFileSync(path.join(root, name), content);
    }
    return root;
}

// A page in a browser context of its own, closed after the test, opened at `url`; `incidents`
// gathers the page's errors.
export async function openPage(browser, t, url) {
    const context = await browser.newContext();
    t.after(() => context.close());
    const page = await context.newPage();
    const incidents = [];
    page.on('pageerror', (error) => incidents.push(error.message));
    await page.goto(url);
    return { page, incidents };
}

export async function installThroughPage(browser, t, url, until = /Done\. Now redirecting to|NOT OK/,
                                         { timeout = 1200000 } = {}) {
    const { page, incidents } = await openPage(browser, t, url);
    assert.equal(await page.title(), 'Quillpack - site installation');
    await page.getByText('BEGIN INSTALLATION').click();
    const pre = page.frame({ name: 'progress' }).locator('pre');
    await pre.filter({ hasText: until }).waitFor({ timeout });
    return { page, incidents, progress: await pre.textContent() };
}

// Every file of the folder, with its bytes, as { relative name: Buffer }.
export function treeOf(root) {
    const tree = {};
    for (const name of fs.readdirSync(root, { recursive: true })) {
        const full = path.join(root, name);
        if (fs.statSync(full).isFile()) tree[name] = fs.readFileSync(full);
    }
    return tree;
}

// After a complete run the folder holds the project and nothing else, byte for byte.
export function expectOnlyProject(root, files) {
    const have = fs.readdirSync(root, { recursive: true })
        .filter((name) => fs.statSync(path.join(root, name)).isFile()).sort();
    assert.deepEqual(have, Object.keys(files).sort());
    for (const [name, content] of Object.entries(files)) {
        const want = typeof content === 'string' ? Buffer.from(content, 'latin1') : content;
        assert.ok(fs.readFileSync(path.join(root, name)).equals(want), `${name} differs`);
    }
}

// Debian's PHP-FPM, as a host runs it, behind a small FastCGI front (Debian's nginx), each on a
// loopback port of the test's own; null where either is not installed. `admin` holds the pool's
// php_admin_value settings (disable_functions...), which a script cannot change, `values` its
// php_value settings, which it can, as those of php.ini. As root the pool runs as nobody, so
// that file permissions apply to it.
export function fpmPrograms() {
    const fpm = ['/usr/sbin/php-fpm', ...fs.existsSync('/usr/sbin') ? fs.readdirSync('/usr/sbin')
        .filter((name) => /^php-fpm[0-9.]+$/.test(name)).map((name) => `/usr/sbin/${name}`) : []]
        .find((candidate) => fs.existsSync(candidate));
    const nginx = ['/usr/sbin/nginx'].find((candidate) => fs.existsSync(candidate));
    return fpm && nginx ? { fpm, nginx } : null;
}

export async function startFpmServer(t, root, { admin = {}, values = {} } = {}) {
    const { fpm, nginx } = fpmPrograms();
    const dir = tempDir(t, 'fpm');
    fs.chmodSync(dir, 0o777);
    const asRoot = process.getuid() === 0;
    // A socket in the test's own folder: no port that another test's server could hold.
    const socket = path.join(dir, 'fpm.sock');
    fs.writeFileSync(path.join(dir, 'fpm.conf'), [
        '[global]', `error_log = ${dir}/fpm.log`, 'daemonize = no', `pid = ${dir}/fpm.pid`,
        '[site]', `listen = ${socket}`, 'listen.mode = 0666', 'pm = static', 'pm.max_children = 2',
        ...(asRoot ? ['user = nobody', 'group = nogroup'] : []),
        `php_admin_value[sys_temp_dir] = ${dir}`, `php_admin_value[opcache.lockfile_path] = ${dir}`,
        ...Object.entries(admin).map(([key, value]) => `php_admin_value[${key}] = ${value}`),
        ...Object.entries(values).map(([key, value]) => `php_value[${key}] = ${value}`), '',
    ].join('\n'));
    const running = [];
    const stop = async () => {
        await Promise.all(running.map((child) => new Promise((resolve) => {
            if (child.exitCode !== null || child.signalCode !== null) return resolve();
            child.once('exit', resolve);
            try { process.kill(-child.pid); } catch { resolve(); }
        })));
    };
    t.after(stop);
    const alive = (child) => child.exitCode === null && child.signalCode === null;
    const logs = () => ['fpm.log', 'nginx.log'].map((name) => {
        try { return fs.readFileSync(path.join(dir, name), 'utf8'); } catch { return ''; }
    }).join('\n');
    const pool = spawn(fpm, ['-y', path.join(dir, 'fpm.conf')], { stdio: 'ignore', detached: true });
    running.push(pool);
    while (!(fs.existsSync(socket) && await canConnect(socket))) {
        if (!alive(pool)) throw new Error(`PHP-FPM did not start: ${logs()}`);
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
    // nginx answers a probe with a token of this server's own, so that one that another process
    // started on the same port is not taken for it.
    const token = crypto.randomBytes(16).toString('hex');
    for (let attempt = 0; attempt < 5; ++attempt) {
        const httpPort = await freePort();
        fs.writeFileSync(path.join(dir, 'nginx.conf'), `daemon off;
master_process off;
error_log ${dir}/nginx.log;
pid ${dir}/nginx.pid;
events { worker_connections 64; }
http {
    access_log off;
    client_body_temp_path ${dir}/body; proxy_temp_path ${dir}/proxy; fastcgi_temp_path ${dir}/fastcgi;
    uwsgi_temp_path ${dir}/uwsgi; scgi_temp_path ${dir}/scgi;
    server {
        listen 127.0.0.1:${httpPort};
        root ${root};
        location = /.ready-${token} { return 200 "${token}"; }
        location ~ [^/]\\.php(/|$) {
            fastcgi_split_path_info ^(.+?\\.php)(/.*)$;
            include /etc/nginx/fastcgi_params;
            fastcgi_param SCRIPT_FILENAME $document_root$fastcgi_script_name;
            fastcgi_pass unix:${socket};
        }
    }
}
`);
        const web = spawn(nginx, ['-p', dir, '-c', path.join(dir, 'nginx.conf'), '-e', path.join(dir, 'nginx.log')],
                          { stdio: 'ignore', detached: true });
        running.push(web);
        const base = `http://127.0.0.1:${httpPort}`;
        const ours = () => fetch(`${base}/.ready-${token}`).then((r) => r.text()).then((body) => body === token,
                                                                                       () => false);
        while (alive(web)) {
            if (await ours()) return { base, stop };
            await new Promise((resolve) => setTimeout(resolve, 50));
        }
        if (!/Address already in use/.test(logs())) break;
    }
    throw new Error(`nginx did not start: ${logs()}`);
}

// The stepped layouts' chain of steps as their page runs it, without a browser: each answer
// names the next request. Returns the progress, the last answer's mark and the requests made.
export async function stepChain(base, name, { first = '?action=step&new=1&tok=' + '0123456789abcdef'.repeat(2) } = {}) {
    let url = `${base}/${urlForm(name)}${first}`;
    let progress = '';
    for (let requests = 1; ; ++requests) {
        const response = await fetch(url, { headers: { 'accept-encoding': 'gzip, deflate' } });
        const body = text(Buffer.from(await response.arrayBuffer()));
        const marker = /<!--QP-(NEXT|WAIT):(.*?)-->$/s.exec(body);
        if (!marker || marker[1] === 'WAIT') {
            const mark = /<!--QP-([A-Z]+)-->/.exec(body);
            return { progress: progress + body.replace(/<!--QP-[A-Z]+(:.*?)?-->/g, ''),
                     mark: mark ? mark[1] : marker ? 'WAIT' : '', status: response.status,
                     encoding: response.headers.get('content-encoding'), requests };
        }
        progress += body.slice(0, marker.index);
        url = new URL(marker[2], base).href;
    }
}

// A PHP ini that the test writes: a prepended script that turns a warning into an error once
// the first file is in place, so that the step writing the next one dies every time it runs.
// Each request is counted in a log.
export function dyingSteps(t, root) {
    const dir = tempDir(t, 'faults-prepend');
    const log = path.join(dir, 'requests.log');
    const prepend = path.join(dir, 'prepend.php');
    fs.writeFileSync(prepend, `<?php
file_put_contents('${log}', $_SERVER['QUERY_STRING'] . "\\n", FILE_APPEND);
if (isset($_GET['action']) && $_GET['action'] === 'step' && !isset($_GET['stop'])) {
    set_error_handler(function () {
        if (file_exists('${root}/index.php')) { throw new Error('the test stops this step'); }
        return false;
    });
}
`);
    fs.chmodSync(dir, 0o777);
    return { ini: [`auto_prepend_file=${prepend}`], requests: () => fs.readFileSync(log, 'latin1').split('\n').filter(Boolean) };
}
