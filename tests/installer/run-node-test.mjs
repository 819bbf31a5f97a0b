// Runs node's test runner over one test file, or reports the test skipped (exit status 77,
// which ctest counts as skipped) when npm packages that it imports are not installed.
//   node run-node-test.mjs FILE [PACKAGE...]
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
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
const run = spawnSync(process.execPath, ['--test', file], { stdio: 'inherit' });
process.exit(run.status ?? 1);
