// Editor timings in the real window, beside markdown-it's own parse of the same text:
// reading a 1 MiB document into the editor, writing it back, and handling one typed
// character in a 5,000-line document. Run: node tests/e2e/bench/editor.bench.mjs
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launch, stopDisplay, ROOT } from '../harness.mjs';

const RUNS = 5;
const KEYSTROKES = 40;

function generator() {
  // Beside the repository root; a worktree sits one level further down.
  for (const candidate of ['../shared/bench/gen-doc.py', '../../shared/bench/gen-doc.py']) {
    const file = path.resolve(ROOT, candidate);
    if (fs.existsSync(file)) return file;
  }
  throw new Error('gen-doc.py not found beside the repository');
}

const generate = (kib) => execFileSync('python3', [generator(), String(kib)], { maxBuffer: 64 << 20 }).toString('utf8');

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const step = (what) => console.error(`… ${what}`);

const EDITOR = `document.querySelector('#editor .ProseMirror').editor`;

async function timeReadWrite(app, text) {
  return app.evaluate(`(() => {
    const editor = ${EDITOR};
    const text = window.__benchText;
    const md = editor.storage.markdown.parser.md;
    const t0 = performance.now();
    md.parse(text, {});
    const t1 = performance.now();
    md.render(text);
    const t2 = performance.now();
    editor.commands.setContent(text, false);
    const t3 = performance.now();
    const out = editor.storage.markdown.getMarkdown();
    const t4 = performance.now();
    return { parse: t1 - t0, render: t2 - t1, read: t3 - t2, write: t4 - t3, outLength: out.length };
  })()`);
}

// From the browser's input event to the editor's update, and to the next painted frame.
async function timeKeystrokes(app) {
  await app.evaluate(`(() => {
    const editor = ${EDITOR};
    editor.commands.focus();
    const doc = editor.state.doc;
    // Caret at the end of the middle block, so that text follows and precedes it.
    let target = null, seen = 0;
    doc.forEach((node, offset) => {
      if (seen++ === Math.floor(doc.childCount / 2)) target = offset + node.nodeSize - 1;
    });
    editor.commands.setTextSelection(target);
    window.__keys = [];
    editor.view.dom.addEventListener('beforeinput', () => { window.__keyStart = performance.now(); }, true);
    editor.on('update', () => {
      const start = window.__keyStart, updated = performance.now();
      requestAnimationFrame(() => window.__keys.push({ update: updated - start, frame: performance.now() - start }));
    });
  })()`);
  for (let i = 0; i < KEYSTROKES; i++) {
    await app.type('x');
    await app.waitFor(`window.__keys.length >= ${i + 1}`, 5000);
  }
  const keys = await app.evaluate('window.__keys');
  return { update: median(keys.map((k) => k.update)), frame: median(keys.map((k) => k.frame)) };
}

async function passText(app, text) {
  // In pieces: one DevTools message per MiB is fine, but keep headroom.
  await app.evaluate('window.__benchText = ""');
  for (let i = 0; i < text.length; i += 256 * 1024) {
    await app.evaluate(`window.__benchText += ${JSON.stringify(text.slice(i, i + 256 * 1024))}`);
  }
}

async function main() {
  const big = generate(1024);
  const lines = generate(512).split('\n');
  if (lines.length < 5000) throw new Error(`generated only ${lines.length} lines`);
  const fiveThousand = lines.slice(0, 5000).join('\n');

  step('starting the program');
  const app = await launch({ startTimeoutMs: 60000 });
  try {
    await app.waitFor(`!!(${EDITOR})`, 15000);
    step('passing the 1 MiB document');
    await passText(app, big);
    step('reading and writing');
    const runs = [];
    for (let i = 0; i < RUNS; i++) runs.push(await timeReadWrite(app, big));
    const pick = (key) => median(runs.map((r) => r[key]));
    const parse = pick('parse');
    const report = (label, ms, ref) =>
      console.log(`${label.padEnd(44)} ${ms.toFixed(1).padStart(9)} ms${ref ? `  (${(ms / ref).toFixed(1)}× markdown-it parse)` : ''}`);
    console.log(`document: ${(Buffer.byteLength(big) / 1024).toFixed(0)} KiB, ${big.split('\n').length} lines; median of ${RUNS} runs`);
    report('markdown-it parse (reference)', parse);
    report('markdown-it parse + render to HTML', parse + pick('render'), parse);
    report('read into the editor (load)', pick('read'), parse);
    report('write back to Markdown (serialise)', pick('write'), parse);
    console.log(`written back: ${(runs[0].outLength / 1024).toFixed(0)} KiB`);

    step('typing in the 5,000-line document');
    await passText(app, fiveThousand);
    await app.evaluate(`${EDITOR}.commands.setContent(window.__benchText, false)`);
    const key = await timeKeystrokes(app);
    console.log(`5,000-line document (${(Buffer.byteLength(fiveThousand) / 1024).toFixed(0)} KiB), median of ${KEYSTROKES} characters:`);
    report('one typed character, input to update', key.update);
    report('one typed character, input to painted frame', key.frame);
  } finally {
    await app.close();
    await stopDisplay();
  }
}

await main();
