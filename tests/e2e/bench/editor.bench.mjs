// Editor timings in the real window, for a 20,000-word document and a 1 MiB one side by side:
// keystrokes to the painted frame (typed character, Enter, Backspace, in a paragraph, a list
// and a table; without panels and with both), scrolling with the panels, a tab switch, search
// typing and replace-all near 7,000 matches, opening as a multiple of markdown-it's parse of
// the same text, writing the document to Markdown (after opening, and after one typed character),
// and the keystroke floor of a bare editor with the same extensions.
// Run: node tests/e2e/bench/editor.bench.mjs [--quick]
import path from 'node:path';
import { launch, stopDisplay, sleep } from '../harness.mjs';
import { EDITOR, PROBE, generate, median, percentile, placeCaret, probed, setPanels } from './keystroke-probe.mjs';

const QUICK = process.argv.includes('--quick');
const DOCS = [
  { label: '20,000 words', kib: 138, keys: QUICK ? 5 : 11 },
  { label: '1 MiB', kib: 1024, keys: QUICK ? 3 : 7 },
];
const SEARCH_MATCHES = 7000;
const PLACES = ['paragraph', 'list', 'table'];

const step = (what) => console.error(`… ${what}`);

async function keystrokes(app, count) {
  const times = { char: [], enter: [], backspace: [] };
  for (let i = 0; i < count; i++) {
    times.char.push(await probed(app, () => app.type('x')));
    await sleep(20);
    times.enter.push(await probed(app, () => app.key('Enter')));
    await sleep(20);
    times.backspace.push(await probed(app, () => app.key('Backspace')));
    await sleep(20);
  }
  return { char: median(times.char), enter: median(times.enter), backspace: median(times.backspace) };
}

// Scrolls the editor area down by a fixed step each frame for two seconds.
async function scrolling(app, startAt = 0) {
  return app.evaluate(`new Promise((resolve) => {
    const area = document.getElementById('editor');
    area.scrollTop = Math.min(${startAt}, area.scrollHeight / 2);
    const frames = [];
    let longTasks = 0;
    let observer = null;
    try {
      observer = new PerformanceObserver((list) => { longTasks += list.getEntries().length; });
      observer.observe({ entryTypes: ['longtask'] });
    } catch {}
    let last = null;
    const end = performance.now() + 2000;
    const tick = (now) => {
      if (last !== null) frames.push(now - last);
      last = now;
      area.scrollTop += 60;
      if (now < end) requestAnimationFrame(tick);
      else setTimeout(() => { observer?.disconnect(); resolve({ frames, longTasks }); }, 50);
    };
    requestAnimationFrame(tick);
  })`);
}

// The same document with every block drawn and laid out, in place of the program's drawing of
// the blocks near the view only: left to the browser to skip off screen, or not skipped at all.
const VARIANTS = {
  'every block laid out, skipped off screen by the browser (content-visibility: auto)':
    '#editor .ProseMirror > * { content-visibility: auto; contain-intrinsic-height: auto 3em; }',
  'every block laid out, none skipped': '',
};

const summariseScroll = (scroll) => ({
  p50: median(scroll.frames),
  p95: percentile(scroll.frames, 95),
  max: Math.max(...scroll.frames),
  longTasks: scroll.longTasks,
});

// The term among a few common ones whose count in the document's text comes nearest to the goal.
async function searchTerm(app) {
  return app.evaluate(`(() => {
    const doc = ${EDITOR}.state.doc;
    const lower = doc.textBetween(0, doc.content.size, '\\n', ' ').toLowerCase();
    let best = null;
    for (const term of ['e', 'es', 'de', 'le', 'et', 'la', 'te', 'ti', 'on', 'en', 'ex', 'ste', 'ion', 'tion', 'texte', 'document']) {
      const count = lower.split(term).length - 1;
      if (!best || Math.abs(count - ${SEARCH_MATCHES}) < Math.abs(best.count - ${SEARCH_MATCHES})) best = { term, count };
    }
    return best.term;
  })()`);
}

async function searchFigures(app, term) {
  await app.evaluate(`(() => {
    window.pennaroViews.openSearch();
    const input = document.getElementById('search-input');
    input.value = '';
    input.dispatchEvent(new Event('input'));
    document.getElementById('replace-input').value = 'Tout';
    input.focus();
  })()`);
  await sleep(200);
  const typing = [];
  for (let i = 0; i < 3; i++) {
    await app.evaluate(`(() => { const input = document.getElementById('search-input'); input.value = ''; input.dispatchEvent(new Event('input')); })()`);
    await sleep(100);
    typing.push(await probed(app, () => app.type(term)));
  }
  const matches = await app.evaluate(`document.getElementById('search-count').textContent`);
  // A keystroke in the document while the term is set.
  await placeCaret(app, 'paragraph');
  const inDoc = [];
  for (let i = 0; i < 5; i++) {
    inDoc.push(await probed(app, () => app.type('x')));
    await sleep(20);
  }
  // Replace-all from the button, then its undo in the document.
  await sleep(600);
  const replaceAll = await probed(app, () => app.click('#search-replace-all'), 120000);
  const after = await app.evaluate(`document.getElementById('search-count').textContent`);
  await app.evaluate(`${EDITOR}.commands.focus()`);
  await sleep(200);
  const undo = await probed(app, () => app.key('z', { ctrl: true }), 120000);
  const restored = await app.evaluate(`document.getElementById('search-count').textContent`);
  // Once more: the view then holds what the undo left (the caret's block drawn apart).
  await sleep(600);
  const again = await probed(app, () => app.click('#search-replace-all'), 120000);
  await app.evaluate(`${EDITOR}.commands.focus()`);
  await sleep(200);
  const undoAgain = await probed(app, () => app.key('z', { ctrl: true }), 120000);
  await app.evaluate(`window.pennaroViews.closeSearch()`);
  return { typing: median(typing), matches, inDoc: median(inDoc), replaceAll, after, undo, restored, again, undoAgain };
}

// In the page: after each Ctrl+Tab, the time to the task after the first painted frame whose
// view shows a drawn block at its middle (a first frame may show only the room kept for undrawn
// blocks).
const TEXT_IN_VIEW_PROBE = `(() => {
  if (window.__textInView) return;
  const probe = window.__textInView = { times: [] };
  const channel = new MessageChannel();
  let start = 0;
  // A drawn block across a band at the view's middle: the point at the middle itself may fall
  // beside a narrow block (a code block, a table) or between two blocks, on the editor's own
  // background, and stay there.
  const textAtMiddle = () => {
    const area = document.getElementById('editor').getBoundingClientRect();
    const middle = area.top + area.height / 2;
    const large = document.querySelector('#editor .ProseMirror.large-doc');
    for (const block of document.querySelectorAll(large ? '#editor .ProseMirror > .drawn' : '#editor .ProseMirror > *')) {
      const box = block.getBoundingClientRect();
      if (box.height > 0 && box.top <= middle + 40 && box.bottom >= middle - 40) return true;
    }
    return false;
  };
  channel.port1.onmessage = () => {
    if (textAtMiddle()) probe.times.push(performance.now() - start);
    else requestAnimationFrame(() => channel.port2.postMessage(0));
  };
  window.addEventListener('keydown', (e) => {
    if (e.key !== 'Tab' || !e.ctrlKey) return;
    start = e.timeStamp;
    requestAnimationFrame(() => channel.port2.postMessage(0));
  }, true);
})()`;

async function tabSwitch(app) {
  const times = [];
  await app.evaluate(`${EDITOR}.commands.focus()`);
  await app.evaluate(TEXT_IN_VIEW_PROBE);
  for (let i = 0; i < 6; i++) {
    times.push(await probed(app, () => app.key('Tab', { ctrl: true })));
    await app.waitFor(`window.__textInView.times.length > ${i}`, 60000);
    await sleep(300);
  }
  return { frame: median(times), textInView: median(await app.evaluate('window.__textInView.times')) };
}

// The time from the call to the painted frame that shows the text (checked in every frame,
// before it paints), and to the whole document.
async function opening(app, file) {
  return app.evaluate(`new Promise((resolve) => {
    const t0 = performance.now();
    const done = window.pennaro.workspace.openPath(${JSON.stringify(file)});
    const ws = window.pennaro.workspace;
    const whole = () => !ws.isLoading || !ws.isLoading();
    const channel = new MessageChannel();
    let shown = null;
    channel.port1.onmessage = () => { shown = performance.now() - t0; check(); };
    const frame = () => {
      if (${EDITOR}.state.doc.content.size > 2) channel.port2.postMessage(0);
      else requestAnimationFrame(frame);
    };
    const check = () => {
      if (whole()) done.then(() => resolve({ shown, whole: performance.now() - t0 }));
      else setTimeout(check, 5);
    };
    requestAnimationFrame(frame);
  })`);
}

async function parseTime(app) {
  return app.evaluate(`(() => {
    const md = ${EDITOR}.storage.markdown.parser.md;
    const text = window.__benchText;
    const times = [];
    for (let i = 0; i < 3; i++) {
      const t0 = performance.now();
      md.parse(text, {});
      times.push(performance.now() - t0);
    }
    times.sort((a, b) => a - b);
    return times[1];
  })()`);
}

async function serialiseTime(app) {
  return app.evaluate(`(() => {
    const ws = window.pennaro.workspace;
    const t0 = performance.now();
    const text = ws.activeMarkdown ? ws.activeMarkdown() : ${EDITOR}.storage.markdown.getMarkdown();
    return { ms: performance.now() - t0, length: text.length };
  })()`);
}

// A write after one typed character in a paragraph, the document written just before: the time
// a save or an autosave takes while the document is being edited.
async function writeAfterTyping(app) {
  const times = [];
  for (let i = 0; i < 3; i++) {
    await placeCaret(app, 'paragraph');
    await app.type('x');
    await sleep(100);
    times.push((await serialiseTime(app)).ms);
  }
  return median(times);
}

async function passText(app, text) {
  // In pieces: one DevTools message per MiB is fine, but keep headroom.
  await app.evaluate('window.__benchText = ""');
  for (let i = 0; i < text.length; i += 256 * 1024) {
    await app.evaluate(`window.__benchText += ${JSON.stringify(text.slice(i, i + 256 * 1024))}`);
  }
}

// The page with its editor replaced by a bare one with the same extensions, in a fresh editor
// area under the same stylesheet: no panels, no update listeners, none of the program's own
// handling. What the browser and the editor library cost by themselves.
async function bareEditor(app) {
  await app.evaluate(`(() => {
    const old = ${EDITOR};
    const EditorClass = old.constructor;
    const extensions = old.options.extensions;
    old.destroy();
    for (const id of ['outline-panel', 'stats-panel', 'search-bar']) {
      const el = document.getElementById(id);
      if (el) el.hidden = true;
    }
    const area = document.getElementById('editor');
    const host = document.createElement('div');
    host.id = 'editor';
    area.replaceWith(host);
    const bare = new EditorClass({ element: host, extensions, content: '' });
    bare.commands.setContent(window.__benchText, false);
    window.__bare = bare;
  })()`);
  await sleep(1500);
}

async function measureDocument(doc) {
  const text = generate(doc.kib);
  const words = text.split(/\s+/).filter(Boolean).length;
  const result = { doc, words, bytes: Buffer.byteLength(text) };
  step(`${doc.label}: starting the program`);
  const app = await launch({ startTimeoutMs: 60000, files: { 'a.md': text, 'b.md': text } });
  try {
    await app.waitFor(`!!(${EDITOR})`, 15000);
    await app.evaluate(PROBE);
    await passText(app, text);
    step(`${doc.label}: opening`);
    result.parse = await parseTime(app);
    result.open = await opening(app, path.join(app.docsDir, 'a.md'));
    await sleep(500);
    result.serialise = await serialiseTime(app);
    result.writeAfterTyping = await writeAfterTyping(app);

    result.keys = {};
    for (const panels of [false, true]) {
      await setPanels(app, panels);
      for (const place of PLACES) {
        step(`${doc.label}: keystrokes in a ${place}${panels ? ', panels shown' : ''}`);
        if (!(await placeCaret(app, place))) continue;
        result.keys[`${place}${panels ? '+panels' : ''}`] = await keystrokes(app, doc.keys);
      }
    }
    step(`${doc.label}: scrolling with the panels`);
    result.scroll = summariseScroll(await scrolling(app));
    // The same against the browser skipping every block off screen, and against no skipping.
    result.variants = {};
    for (const [i, [name, rule]] of Object.entries(VARIANTS).entries()) {
      step(`${doc.label}: ${name}`);
      await app.evaluate(`(() => {
        window.pennaro.workspace.getRenderWindow().drawEverything(true);
        const style = document.getElementById('bench-variant') ?? document.head.appendChild(Object.assign(document.createElement('style'), { id: 'bench-variant' }));
        style.textContent = ${JSON.stringify(rule)};
      })()`);
      await sleep(500);
      const scroll = summariseScroll(await scrolling(app, 12000 * (i + 1)));
      await placeCaret(app, 'paragraph');
      const keys = await keystrokes(app, 3);
      result.variants[name] = { scroll, keys };
    }
    await app.evaluate(`(document.getElementById('bench-variant')?.remove(), window.pennaro.workspace.getRenderWindow().drawEverything(false))`);
    await setPanels(app, false);

    result.term = await searchTerm(app);
    step(`${doc.label}: search for "${result.term}"`);
    result.search = await searchFigures(app, result.term);

    step(`${doc.label}: tab switch`);
    await app.evaluate(`window.pennaro.workspace.openPath(${JSON.stringify(path.join(app.docsDir, 'b.md'))})`);
    await sleep(1500);
    result.tab = await tabSwitch(app);

    step(`${doc.label}: bare editor floor`);
    await bareEditor(app);
    await placeCaret(app, 'paragraph', 'window.__bare');
    result.floor = await keystrokes(app, doc.keys);
    await placeCaret(app, 'list', 'window.__bare');
    result.floorList = await keystrokes(app, doc.keys);
  } finally {
    await app.close();
  }
  return result;
}

function printTable(results) {
  const ms = (v) => (Number.isFinite(v) ? `${v.toFixed(1)} ms` : '-');
  const cols = results.map((r) => `${r.doc.label} (${(r.bytes / 1024).toFixed(0)} KiB)`);
  const rows = [];
  const row = (label, fn) => rows.push([label, ...results.map((r) => {
    try {
      return fn(r);
    } catch {
      return '-';
    }
  })]);
  row('words', (r) => String(r.words));
  row('markdown-it parse (reference)', (r) => ms(r.parse));
  row('open: text shown', (r) => `${ms(r.open.shown)} = ${(r.open.shown / r.parse).toFixed(1)}× parse`);
  row('open: whole document', (r) => `${ms(r.open.whole)} = ${(r.open.whole / r.parse).toFixed(1)}× parse`);
  row('serialise to Markdown', (r) => ms(r.serialise.ms));
  row('write after one typed character', (r) => ms(r.writeAfterTyping));
  for (const panels of [false, true]) {
    for (const place of PLACES) {
      const key = `${place}${panels ? '+panels' : ''}`;
      const where = `${place}${panels ? ', panels' : ''}`;
      row(`char, ${where}`, (r) => ms(r.keys[key].char));
      row(`Enter, ${where}`, (r) => ms(r.keys[key].enter));
      row(`Backspace, ${where}`, (r) => ms(r.keys[key].backspace));
    }
  }
  row('floor (bare editor): char, paragraph', (r) => ms(r.floor.char));
  row('floor: Enter, paragraph', (r) => ms(r.floor.enter));
  row('floor: Backspace, paragraph', (r) => ms(r.floor.backspace));
  row('floor: char, list', (r) => ms(r.floorList.char));
  row('char, paragraph ÷ floor', (r) => `${(r.keys.paragraph.char / r.floor.char).toFixed(2)}×`);
  row('Enter, paragraph ÷ floor', (r) => `${(r.keys.paragraph.enter / r.floor.enter).toFixed(2)}×`);
  row('char, paragraph, panels ÷ floor', (r) => `${(r.keys['paragraph+panels'].char / r.floor.char).toFixed(2)}×`);
  row('char, list, panels ÷ floor', (r) => `${(r.keys['list+panels'].char / r.floorList.char).toFixed(2)}×`);
  const frames = (sc) => `${sc.p50.toFixed(0)} / ${sc.p95.toFixed(0)} / ${sc.max.toFixed(0)} ms, ${sc.longTasks} long`;
  row('scroll with panels: frame p50 / p95 / max, long tasks in 2 s', (r) => frames(r.scroll));
  for (const name of Object.keys(VARIANTS)) {
    row(`  ${name}: scroll`, (r) => frames(r.variants[name].scroll));
    row(`  ${name}: char, paragraph, panels`, (r) => ms(r.variants[name].keys.char));
  }
  row('tab switch (Ctrl+Tab)', (r) => ms(r.tab.frame));
  row('tab switch: text in view', (r) => ms(r.tab.textInView));
  row('search term', (r) => `"${r.term}": ${r.search.matches}`);
  row('search field keystroke', (r) => ms(r.search.typing));
  row('document keystroke, term set', (r) => ms(r.search.inDoc));
  row('replace-all by "Tout"', (r) => `${ms(r.search.replaceAll)} (then ${r.search.after})`);
  row('its undo', (r) => `${ms(r.search.undo)} (then ${r.search.restored})`);
  row('replace-all again, after the undo / its undo', (r) => `${ms(r.search.again)} / ${ms(r.search.undoAgain)}`);

  const widths = [Math.max(...rows.map((r) => r[0].length)), ...cols.map((c, i) => Math.max(c.length, ...rows.map((r) => r[i + 1].length)))];
  const line = (cells) => cells.map((c, i) => (i === 0 ? c.padEnd(widths[0]) : c.padStart(widths[i]))).join('  ');
  console.log('medians; keystrokes from the input event to the task after the painted frame');
  console.log(line(['', ...cols]));
  for (const r of rows) console.log(line(r));
}

async function main() {
  const results = [];
  try {
    for (const doc of DOCS) {
      results.push(await measureDocument(doc));
      console.error(JSON.stringify(results.at(-1)));
    }
  } finally {
    await stopDisplay();
  }
  printTable(results);
}

await main();
