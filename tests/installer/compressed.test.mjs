// Compressed installers on php -S, with PHP's gzinflate and with the installer's own inflater
// (gzinflate disabled), and that inflater against PHP's gzdeflate on php-cli.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';

import {
    bytes, dataFileNames, expectOnlyProject, get, installerUrl, makeInstaller, phpBinary,
    serveAlone, startPhpServer, tempDir, text, writeTree,
} from './support.mjs';

const inflater = path.join(path.dirname(fileURLToPath(import.meta.url)),
                           '../../src/packaging/installer/inflate.php');
const noZlib = 'disable_functions=gzinflate,gzuncompress,gzdecode';

test('the own inflater gives back what gzdeflate made, of every shape, and refuses damage', () => {
    const run = spawnSync(phpBinary, ['-r', `
        require ${JSON.stringify(inflater)};
        mt_srand(5);
        $random = '';
        for ($i = 0; $i < 90000; $i++) { $random .= chr(mt_rand(0, 255)); }
        $words = '';
        for ($i = 0; $i < 30000; $i++) { $words .= 'w' . mt_rand(0, 400) . (mt_rand(0, 9) ? ' ' : "\\n"); }
        $near = substr($random, 0, 30000);
        $cases = array(
            'empty' => '', 'one byte' => 'x', 'random (stored blocks)' => $random,
            'text (dynamic blocks)' => $words, 'zeros (long runs)' => str_repeat("\\0", 400000),
            'a match 30000 bytes back' => $near . substr($random, 50000, 400) . $near,
            'every byte value' => implode('', array_map('chr', range(0, 255))),
            'the inflater itself' => file_get_contents(${JSON.stringify(inflater)}));
        foreach ($cases as $name => $data) {
            foreach (array(0, 1, 6, 9) as $level) {
                $z = gzdeflate($data, $level);
                echo $name, ' ', $level, ': ', InflateString($z, strlen($data)) === $data ? 'same' : 'DIFFERENT', "\\n";
            }
        }
        # Fixed Huffman codes: what zlib's Z_FIXED strategy writes.
        $fixed = deflate_init(ZLIB_ENCODING_RAW, array('strategy' => ZLIB_FIXED));
        $z = deflate_add($fixed, $words, ZLIB_FINISH);
        echo 'fixed codes: ', InflateString($z, strlen($words)) === $words ? 'same' : 'DIFFERENT', "\\n";
        $z = gzdeflate($words, 9);
        echo 'refused:';
        echo ' ', var_export(InflateString($z, strlen($words) - 1), true);
        echo ' ', var_export(InflateString(substr($z, 0, -5), strlen($words)), true);
        echo ' ', var_export(InflateString("\\x07" . substr($z, 1), strlen($words)), true);
        echo ' ', var_export(InflateString('', 10), true), "\\n";
    `], { encoding: 'latin1' });
    assert.equal(run.status, 0, run.stderr);
    const lines = run.stdout.trim().split('\n');
    assert.equal(lines.filter((line) => line.endsWith(': same')).length, 8 * 4 + 1, run.stdout);
    assert.equal(lines.at(-1), 'refused: false false false false');
});

const rows = bytes(Array.from({ length: 30000 }, (_, i) => `row ${i % 331} <?php echo $x; ?>\n`).join(''));
const files = {
    'index.php': '<?php echo "home"; ?>\n',
    'text/rows.txt': rows,                    // several pieces, deflated
    'img/random.bin': crypto.randomBytes(70000),  // stored: it does not shrink
    'empty.txt': '',
    "it's & <that>.txt": 'names names names names names names',
};
const layouts = [
    { label: 'ordinary', args: [] },
    { label: 'stepped', args: ['--large'] },
    { label: 'program and data files', args: ['--data-file', '--volume-size', '64K'] },
];

function pack(t, args) {
    const project = tempDir(t, 'zipped-project');
    writeTree(project, files);
    makeInstaller(project, 'site', 'index.php', { args: ['--compress', '--sorted', ...args] });
    const packed = {};
    for (const name of ['site_qLp.php', ...dataFileNames(project, 'site')]) {
        packed[name] = fs.readFileSync(path.join(project, name));
    }
    return packed;
}

// The ordinary run in one request; the stepped ones step by step, as their page asks.
async function install(base, stepped) {
    if (!stepped) return text((await get(`${installerUrl(base, 'site_qLp.php')}?action=install`)).body);
    let progress = '';
    let url = `${installerUrl(base, 'site_qLp.php')}?action=step`;
    for (let step = 0; step < 100; ++step) {
        const body = text((await get(url)).body);
        const next = body.match(/<!--QP-NEXT:(.*)-->$/);
        progress += next ? body.slice(0, next.index) : body;
        if (!next) break;
        url = `${base}${next[1].startsWith('/') ? '' : '/'}${next[1].replace(/&amp;/g, '&')}`;
    }
    return progress;
}

for (const layout of layouts) {
    for (const [inflaterLabel, ini, note] of [
        ['gzinflate', [], "Files are inflated with PHP&#039;s zlib (gzinflate)."],
        ['the own inflater', [noZlib], 'This PHP has no zlib: files are inflated by the installer&#039;s own inflater, which is slower.'],
    ]) {
        test(`${layout.label} layout, ${inflaterLabel}: the project installs byte for byte`, async (t) => {
            const packed = pack(t, layout.args);
            const stepped = layout.args.length > 0;
            const program = Object.values(packed).map(text).join('');
            assert.match(program, stepped ? /^'text\/rows.txt' \d+ [0-9a-f]{8} 0\d{3} \d+ deflated\r$/m
                                           : /^\$files\['text\/rows.txt'\] = array\(\d+, '[0-9a-f]{8}', '/m);
            const root = serveAlone(t, packed);
            const server = await startPhpServer(t, root, { ini: [...ini, 'max_execution_time=5'] });
            const page = text((await get(`${installerUrl(server.base, 'site_qLp.php')}${stepped ? '?action=install' : ''}`)).body);
            assert.ok(page.includes(note), page);
            const progress = await install(server.base, stepped);
            assert.match(progress, /Done\. Now redirecting to index\.php/, progress);
            expectOnlyProject(root, files);
        });
    }
}

// A damaged deflated text stops the run at that file, naming it, before it takes the name.
for (const layout of layouts.slice(0, 2)) {
    for (const ini of [[], [noZlib]]) {
        test(`${layout.label} layout${ini.length ? ', own inflater' : ''}: a damaged entry stops the run`, async (t) => {
            const packed = pack(t, layout.args);
            const program = text(packed['site_qLp.php']);
            // A Base64 character well inside rows.txt's deflated text, changed for another.
            const at = program.indexOf('\n', program.indexOf('rows.txt')) + 200;
            const changed = program[at] === 'A' ? 'B' : 'A';
            packed['site_qLp.php'] = bytes(program.slice(0, at) + changed + program.slice(at + 1));
            const root = serveAlone(t, packed);
            fs.mkdirSync(path.join(root, 'text'));
            fs.writeFileSync(path.join(root, 'text/rows.txt'), 'the old file');
            const server = await startPhpServer(t, root, { ini });
            const progress = await install(server.base, layout.args.length > 0);
            assert.match(progress, /Extracting text\/rows\.txt\.\.\. \[ NOT OK - ABORTING \]/, progress);
            assert.equal(fs.readFileSync(path.join(root, 'text/rows.txt'), 'latin1'), 'the old file');
            assert.deepEqual(fs.readdirSync(path.join(root, 'text')), ['rows.txt']);
        });
    }
}

// A large deflated file: the installer raises memory_limit to what inflating it takes (four
// times the file, gzinflate growing its buffer), where asking for less ran out of memory.
test('ordinary layout: a deflated file of 40 MiB installs where the installer may raise memory_limit', async (t) => {
    // Words drawn at random: text that deflates to about a half, as a site's logs and dumps do.
    const pick = crypto.randomBytes(8 << 20);
    let at = 0;
    const next = (n) => { at = (at + 2) % pick.length; return pick.readUInt16LE(at) % n; };
    const words = Array.from({ length: 5000 }, () =>
        Array.from({ length: 2 + next(8) }, () => String.fromCharCode(97 + next(26))).join(''));
    const lines = [];
    for (let size = 0; size < 40 << 20;) {
        const line = Array.from({ length: 12 }, () => words[next(5000)]).join(' ') + '\n';
        lines.push(line);
        size += line.length;
    }
    const large = { 'index.php': '<?php echo 1;\n', 'big.txt': bytes(lines.join('')) };
    const project = tempDir(t, 'large-deflated');
    writeTree(project, large);
    makeInstaller(project, 'site', 'index.php', { args: ['--compress'] });
    const root = serveAlone(t, { 'site_qLp.php': fs.readFileSync(path.join(project, 'site_qLp.php')) });
    const server = await startPhpServer(t, root, { ini: ['memory_limit=64M'] });
    const progress = await install(server.base, false);
    assert.match(progress, /Done\. Now redirecting to index\.php/, progress);
    expectOnlyProject(root, large);
});
