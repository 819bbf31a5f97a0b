// The stepped compressed installer of a real application, installed from headless Chromium
// through `php -S` under memory_limit=32M and max_execution_time=5, as a user's browser runs
// its page; prints the time, the steps and whether the tree came back byte for byte.
//   QUILLPACK_CLI=build/bin/quillpack-cli QUILLPACK_ASSETS=assets QUILLPACK_PRODUCT_PAGE=x \
//       node bench/stepped_browser.mjs TREE [OPTIONS...]
// OPTIONS default to --compress --large.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { chromium } from 'playwright-core';

import {
    chromiumArgs, chromiumOnPath, installThroughPage, installerUrl, makeInstaller, serveAlone,
    startPhpServer, tempDir,
} from '../tests/installer/support.mjs';

const [tree, ...given] = process.argv.slice(2);
if (!tree) {
    console.error('usage: node bench/stepped_browser.mjs TREE [OPTIONS...]');
    process.exit(2);
}
const options = given.length > 0 ? given : ['--compress', '--large'];
const cleanups = [];
const t = { after: (cleanup) => cleanups.push(cleanup) };
try {
    const project = tempDir(t, 'bench-project');
    fs.cpSync(tree, project, { recursive: true });
    makeInstaller(project, 'site', 'index.php', { args: ['--sorted', ...options] });
    const installer = fs.readFileSync(path.join(project, 'site_qLp.php'));
    fs.rmSync(path.join(project, 'site_qLp.php'));
    const root = serveAlone(t, { 'site_qLp.php': installer });
    const server = await startPhpServer(t, root,
                                        { ini: ['memory_limit=32M', 'max_execution_time=5'] });
    const browser = await chromium.launch({ executablePath: chromiumOnPath(), args: chromiumArgs });
    t.after(() => browser.close());
    const start = Date.now();
    const { progress } = await installThroughPage(browser, t, installerUrl(server.base, 'site_qLp.php'));
    const seconds = (Date.now() - start) / 1000;
    const steps = (server.log().match(/\?action=step/g) || []).length;
    const same = spawnSync('diff', ['-r', project, root]).status === 0;
    console.log(`| ${options.join(' ')} | ${installer.length} | ${seconds.toFixed(1)} | ${steps} | ` +
                `${/Done\. Now redirecting to/.test(progress) ? 'done' : 'failed'} | ` +
                `${same ? 'byte for byte' : 'DIFFERS'} |`);
    if (!same || !/Done\. Now redirecting to/.test(progress)) {
        console.error(progress.slice(-2000));
        process.exitCode = 1;
    }
} finally {
    for (const cleanup of cleanups.reverse()) await cleanup();
}
