// Runs node's test runner over one test file, or reports the test skipped (exit status 77,
// which ctest counts as skipped) when npm packages that it imports are not installed.
//   node run-node-test.mjs FILE [PACKAGE...]
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const [file, ...packages] = process.argv.slice(2);
const missing = packages.filter(
    (name) => !fs.existsSync(path.join(root, 'node_modules', name, 'package.json')));
if (missing.length > 0) {
    console.log(`skipped: ${missing.join(', ')} not installed; ` +
                `run \`npm ci --no-audit --no-fund\` in ${root}`);
    process.exit(77);
}
// Settings of the run's own: the command line speaks the language that the user stored last.
const config = fs.mkdtempSync(path.join(os.tmpdir(), 'qp-config-'));
const run = spawnSync(process.execPath, ['--test', file],
                      { stdio: 'inherit', env: { ...process.env, XDG_CONFIG_HOME: config } });
fs.rmSync(config, { recursive: true, force: true });
process.exit(run.status ?? 1);
