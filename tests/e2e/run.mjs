// Runs the end-to-end tests: `node tests/e2e/run.mjs [files...]` (default: every *.e2e.mjs here).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { registeredTests, runTest, setCurrentFile, stopDisplay, PROGRAM } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const files = process.argv.slice(2).length
  ? process.argv.slice(2).map((file) => path.resolve(file))
  : fs.readdirSync(here).filter((file) => file.endsWith('.e2e.mjs')).sort().map((file) => path.join(here, file));

if (!fs.existsSync(PROGRAM)) {
  console.error(`missing ${PROGRAM}: run make build first`);
  process.exit(2);
}

let passed = 0;
let failed = 0;
const stopping = async () => {
  await stopDisplay();
  process.exit(130);
};
process.on('SIGINT', stopping);
// A test that stops early may leave a page call pending; its later failure must not end the run.
process.on('unhandledRejection', (reason) => {
  console.log(`     (unhandled rejection: ${reason && reason.message ? reason.message : reason})`);
});
process.on('SIGTERM', stopping);

try {
  for (const file of files) {
    setCurrentFile(file);
    await import(pathToFileURL(file).href);
  }
  for (const entry of registeredTests()) {
    const label = `${path.basename(entry.file, '.e2e.mjs')}: ${entry.name}`;
    const started = Date.now();
    let { ok, error } = await runTest(entry);
    if (!ok) {
      // Each test drives a whole desktop program on a shared display; a failure is run once more
      // in a fresh program and reported either way, so an intermittent one stays visible.
      console.log(`RETRY ${label}: ${String(error && error.message ? error.message : error).split('\n')[0]}`);
      ({ ok, error } = await runTest(entry));
    }
    const ms = Date.now() - started;
    if (ok) {
      passed++;
      console.log(`ok   ${label} (${ms} ms)`);
    } else {
      failed++;
      console.log(`FAIL ${label} (${ms} ms)\n     ${String(error && error.stack ? error.stack : error).split('\n').join('\n     ')}`);
      if (error && error.stderrTail) console.log(`     --- program stderr ---\n${error.stderrTail}`);
    }
  }
} finally {
  await stopDisplay();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
