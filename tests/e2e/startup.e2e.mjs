// The document named on the command line reaches the page through initial_file.
import fs from 'node:fs';
import path from 'node:path';
import os from 'node:os';
import { test, assert } from './harness.mjs';

const initialFile = (app) => app.evaluate(`window.pennaroShell.invoke('initial_file', {})`);

// The argument must exist before the program starts, so it lives in a folder made here.
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'pennaro-args-'));
const note = path.join(folder, 'Note.md');
fs.writeFileSync(note, '# Note');
process.on('exit', () => fs.rmSync(folder, { recursive: true, force: true }));

test('an existing file given on the command line is replied as given', async (app) => {
  assert.equal(await initialFile(app), note);
}, { args: [note] });

test('a folder or a missing file on the command line gives null', async (app) => {
  assert.equal(await initialFile(app), null);
}, { args: [folder] });

test('no argument gives null', async (app) => {
  assert.equal(await initialFile(app), null);
});
