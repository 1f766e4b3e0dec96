// The document workspace in the real window: open, edit, save, session, autosave, close, exports.
import fs from 'node:fs';
import path from 'node:path';
import { test, assert, sleep } from './harness.mjs';
import { EDITOR, config, eventually, ready } from './workspace-helpers.mjs';

const WS = 'window.pennaro.workspace';
const MARKDOWN = `${EDITOR}.storage.markdown.getMarkdown()`;

// Replaces the shell's file dialogs by fixed answers, and records alerts and questions.
async function fakeDialogs(app, { open = null, save = null, confirm = true } = {}) {
  await app.evaluate(`(() => {
    const shell = window.pennaroShell;
    shell.realCall ??= shell.call.bind(shell);
    window.seen = { alerts: [], confirms: [], saveOptions: [] };
    shell.call = async (area, command, args) => {
      if (area === 'dialog' && command === 'open') return ${JSON.stringify(open)};
      if (area === 'dialog' && command === 'save') { window.seen.saveOptions.push(args); return ${JSON.stringify(save)}; }
      return shell.realCall(area, command, args);
    };
    window.alert = (m) => { window.seen.alerts.push(String(m)); };
    window.confirm = async (m) => { window.seen.confirms.push(String(m)); return ${JSON.stringify(confirm)}; };
  })()`);
}

async function typeAtEnd(app, text) {
  await app.waitFor(`(window.focus(), ${EDITOR}.commands.focus('end'), ${EDITOR}.isFocused)`, 10000);
  await app.type(text);
}

const statusText = (app) => app.evaluate(`document.getElementById('path').textContent`);
const tabLabels = (app) => app.evaluate(`[...document.querySelectorAll('#tabbar .tab-label')].map((e) => e.textContent)`);

test('a document opened from the dialog is edited and saved to its file', async (app) => {
  await ready(app);
  const file = path.join(app.docsDir, 'Note.md');
  await fakeDialogs(app, { open: file });
  await app.evaluate(`${WS}.openFileDialog()`);
  await app.waitFor(`${MARKDOWN} === '# Note'`, 5000);
  assert.deepEqual(await tabLabels(app), ['Note.md']);
  assert.equal(await statusText(app), 'Note.md');

  await typeAtEnd(app, ' du jour');
  await app.waitFor(`document.getElementById('path').textContent === '● Note.md'`, 3000);
  assert.equal(await app.evaluate(`document.querySelectorAll('#tabbar .tab-dot').length`), 1);

  await app.evaluate(`${WS}.saveFile()`);
  assert.equal(fs.readFileSync(file, 'utf8'), '# Note du jour');
  assert.equal(await statusText(app), 'Note.md');
  assert.equal(await app.evaluate(`document.querySelectorAll('#tabbar .tab-dot').length`), 0);
  assert.deepEqual(config(app).recent_files, [file]);
  await eventually(() => assert.deepEqual(config(app).session_files, [file]));
}, { files: { 'Note.md': '# Note' } });

test('Save As of a new document writes the file and names the tab; a cancelled dialog keeps it untitled', async (app) => {
  await ready(app);
  await typeAtEnd(app, 'Brouillon');
  await fakeDialogs(app, { save: null });
  await app.evaluate(`${WS}.saveFile()`);
  assert.equal(await statusText(app), '● (nouveau document)');

  const file = path.join(app.docsDir, 'Nouveau.md');
  await fakeDialogs(app, { save: file });
  await app.evaluate(`${WS}.saveFileAs()`);
  assert.equal(fs.readFileSync(file, 'utf8'), 'Brouillon');
  assert.deepEqual(await tabLabels(app), ['Nouveau.md']);
  assert.deepEqual(await app.evaluate(`window.seen.saveOptions`), [
    { filters: [{ name: 'Markdown', extensions: ['md'] }], defaultPath: 'document.md' },
  ]);
  await eventually(() => assert.deepEqual(config(app).session_files, [file]));
});

test('the last session comes back as tabs, the first active, an unreadable file skipped silently', async (app) => {
  await ready(app);
  await fakeDialogs(app);
  assert.deepEqual(await tabLabels(app), ['A.md', 'B.md']);
  assert.equal(await app.evaluate(MARKDOWN), '# Alpha');
  assert.equal(await app.evaluate(`document.querySelector('#tabbar .tab.active .tab-label').textContent`), 'A.md');
  await app.click('#tabbar .tab:nth-child(2) .tab-label');
  await app.waitFor(`${MARKDOWN} === 'Bêta'`, 3000);
  // Start-up leaves the stored session alone.
  assert.deepEqual(config(app).session_files, ['A.md', 'gone.md', 'B.md']);
}, {
  config: { session_files: ['A.md', 'gone.md', 'B.md'] },
  files: { 'A.md': '# Alpha', 'B.md': 'Bêta' },
});

test('the command-line document that the session holds only activates its tab', async (app) => {
  await ready(app);
  assert.deepEqual(await tabLabels(app), ['A.md', 'B.md']);
  assert.equal(await app.evaluate(MARKDOWN), 'Bêta');
  // Neither the recent files nor the session were written: the file is as the test left it.
  // The relative argument names the session's tab once it is read against the start folder.
  assert.deepEqual(config(app), { session_files: ['A.md', 'B.md'].map((name) => path.join(app.docsDir, name)) });
}, {
  config: ({ docsDir }) => ({ session_files: ['A.md', 'B.md'].map((name) => path.join(docsDir, name)) }),
  files: { 'A.md': '# Alpha', 'B.md': 'Bêta' },
  args: ['B.md'],
});

test('autosave writes the modified document within its interval', async (app) => {
  await ready(app);
  const file = path.join(app.docsDir, 'Auto.md');
  await fakeDialogs(app, { open: file });
  await app.evaluate(`${WS}.openFileDialog()`);
  await app.waitFor(`${MARKDOWN} === 'v1'`, 5000);
  await typeAtEnd(app, ' v2');
  await eventually(() => assert.equal(fs.readFileSync(file, 'utf8'), 'v1 v2'), 6000);
  await app.waitFor(`document.getElementById('path').textContent === 'Auto.md'`, 3000);
}, { config: { autosave_interval_s: 1 }, files: { 'Auto.md': 'v1' } });

test('closing a modified tab asks first; a yes drops it and the session follows', async (app) => {
  await ready(app);
  await typeAtEnd(app, ' modifié');
  await fakeDialogs(app, { confirm: false });
  await app.click('#tabbar .tab.active .tab-close');
  await app.waitFor(`window.seen.confirms.length === 1`, 3000);
  assert.deepEqual(await app.evaluate(`window.seen.confirms`), ['« A.md » a des modifications non enregistrées.\nFermer quand même ?']);
  assert.deepEqual(await tabLabels(app), ['A.md', 'B.md']);

  await fakeDialogs(app, { confirm: true });
  await app.evaluate(`${WS}.closeTab(0)`);
  assert.deepEqual(await tabLabels(app), ['B.md']);
  assert.equal(await app.evaluate(MARKDOWN), 'Bêta');
  await eventually(() => assert.deepEqual(config(app).session_files, ['B.md']));
  assert.equal(fs.readFileSync(path.join(app.docsDir, 'A.md'), 'utf8'), '# Alpha');
}, {
  config: { session_files: ['A.md', 'B.md'] },
  files: { 'A.md': '# Alpha', 'B.md': 'Bêta' },
});

test('exports write an HTML page and a PDF file of the unsaved document', async (app) => {
  await ready(app);
  await typeAtEnd(app, ' et suite');
  const html = path.join(app.docsDir, 'out.html');
  await fakeDialogs(app, { save: html });
  await app.evaluate(`${WS}.exportHtml()`);
  assert.match(fs.readFileSync(html, 'utf8'), /Rapport et suite/);
  const pdf = path.join(app.docsDir, 'out.pdf');
  await fakeDialogs(app, { save: pdf });
  await app.evaluate(`${WS}.exportPdf()`);
  assert.equal(fs.readFileSync(pdf).subarray(0, 5).toString(), '%PDF-');
  assert.deepEqual(await app.evaluate(`window.seen.saveOptions`), [
    { filters: [{ name: 'PDF', extensions: ['pdf'] }], defaultPath: path.join(app.docsDir, 'R.pdf') },
  ]);
  assert.equal(await app.evaluate(`window.seen.alerts.length`), 0);
  assert.equal(await statusText(app), '● R.md');
  assert.equal(fs.readFileSync(path.join(app.docsDir, 'R.md'), 'utf8'), '# Rapport');
}, { files: { 'R.md': '# Rapport' }, args: ['R.md'] });

test('a failed open and a failed export show their French alerts', async (app) => {
  await ready(app);
  await fakeDialogs(app, { open: path.join('/nonexistent', 'x.md'), save: '/nonexistent/dir/out.pdf' });
  await app.evaluate(`${WS}.openFileDialog()`);
  await app.evaluate(`${WS}.exportPdf()`);
  const alerts = await app.evaluate(`window.seen.alerts`);
  assert.equal(alerts.length, 2);
  assert.match(alerts[0], /^Erreur d'ouverture : .*\(os error 2\)$/);
  assert.match(alerts[1], /^Erreur export PDF : /);
  assert.deepEqual(await tabLabels(app), ['Sans titre']);
});

// Two long documents in tabs: each comes back in the first frame painted after the key with
// the same block at the same place in view, its own panels, search matches and undo history.
const longText = (word) => Array.from({ length: 900 }, (_, i) => (i % 100 === 25 ? `## ${word} partie ${(i - 25) / 100}` : `${word} ${i} : ${'texte '.repeat(1 + (i % 7))}fin.`)).join('\n\n');

// The top-level block at the view's top, and its top below the view's.
const VIEW_PLACE = `(() => {
  const top = document.getElementById('editor').getBoundingClientRect().top;
  for (const el of document.querySelectorAll('#editor .ProseMirror > *')) {
    const box = el.getBoundingClientRect();
    if (box.height > 0 && box.bottom > top) return { text: el.textContent, offset: box.top - top };
  }
  return null;
})()`;
// What the window shows of the active document.
const SHOWN = `({
  place: ${VIEW_PLACE},
  path: document.getElementById('path').textContent,
  heading: document.querySelector('#outline-panel .outline-row')?.textContent ?? '',
  words: [...document.querySelectorAll('#stats-panel .stat-row')].find((r) => r.firstChild.textContent === 'Mots')?.lastChild.textContent,
  count: document.getElementById('search-count').textContent,
  matchesInView: (() => {
    const area = document.getElementById('editor').getBoundingClientRect();
    return [...document.querySelectorAll('#editor .search-match')].filter((m) => { const b = m.getBoundingClientRect(); return b.bottom > area.top && b.top < area.bottom; }).length;
  })(),
})`;
// Takes what is shown in each frame painted after a Ctrl+Tab, before anything else runs.
const RECORD_FIRST_FRAMES = `(() => {
  window.firstFrames = [];
  const channel = new MessageChannel();
  channel.port1.onmessage = () => window.firstFrames.push(${SHOWN});
  window.addEventListener('keydown', (e) => { if (e.key === 'Tab') requestAnimationFrame(() => channel.port2.postMessage(0)); }, true);
})()`;

test('switching between long documents keeps each one’s place, panels, search and its own undo', async (app) => {
  await ready(app);
  for (const name of ['Un.md', 'Deux.md']) {
    await app.evaluate(`${WS}.openPath(${JSON.stringify(path.join(app.docsDir, name))})`);
    await app.waitFor(`!${WS}.isLoading()`, 10000);
  }
  await app.evaluate(`(window.pennaroViews.toggleOutline(), window.pennaroViews.toggleStats())`);
  // A search for a word of the second document only.
  await app.waitFor(`(window.pennaroViews.openSearch(), document.activeElement.id === 'search-input')`, 3000);
  await app.evaluate(`(() => { const i = document.getElementById('search-input'); i.value = 'Deux'; i.dispatchEvent(new Event('input')); })()`);
  await app.waitFor(`document.getElementById('search-count').textContent.endsWith(' / 900')`, 5000);
  await app.waitFor(`${SHOWN}.matchesInView > 0`, 5000);
  const second = await app.evaluate(SHOWN);
  // In the first tab: a word typed in the middle, then the view scrolled two thirds down.
  await app.key('Tab', { ctrl: true });
  await app.waitFor(`${EDITOR}.state.doc.firstChild.textContent.startsWith('Un 0')`, 5000);
  await app.evaluate(`(() => {
    const editor = ${EDITOR};
    let at = 0;
    editor.state.doc.forEach((node, pos) => { if (node.textContent.startsWith('Un 450 ')) at = pos + 1; });
    editor.chain().focus().setTextSelection(at).insertContent('MOT ').run();
  })()`);
  await app.evaluate(`(() => { const area = document.getElementById('editor'); area.scrollTop = area.scrollHeight * 0.66; })()`);
  await app.waitFor(`(${VIEW_PLACE} ?? { text: '' }).text.startsWith('Un ')`, 5000);
  // Once the view rests, its drawn blocks measured.
  await sleep(1500);
  const first = await app.evaluate(SHOWN);
  assert.equal(first.path, '● Un.md');
  assert.match(first.heading, /Un partie 0/);
  assert.equal(first.count, '0 / 0');
  assert.equal(first.matchesInView, 0);
  assert.match(second.heading, /Deux partie 0/);
  assert.notEqual(first.words, second.words);

  await app.evaluate(RECORD_FIRST_FRAMES);
  const sameView = (shown, left) => {
    assert.ok(shown.place, 'a block is in view');
    assert.equal(shown.place.text, left.place.text);
    assert.ok(Math.abs(shown.place.offset - left.place.offset) < 1, JSON.stringify({ shown: shown.place, left: left.place }));
  };
  for (let round = 0; round < 2; round++) {
    await app.key('Tab', { ctrl: true });
    await app.waitFor(`window.firstFrames.length === ${2 * round + 1}`, 5000);
    const toSecond = await app.evaluate(`window.firstFrames[${2 * round}]`);
    sameView(toSecond, second);
    assert.deepEqual([toSecond.path, toSecond.heading, toSecond.words, toSecond.count], [second.path, second.heading, second.words, second.count]);
    await app.waitFor(`${SHOWN}.matchesInView > 0`, 5000);
    await app.key('Tab', { ctrl: true });
    await app.waitFor(`window.firstFrames.length === ${2 * round + 2}`, 5000);
    const toFirst = await app.evaluate(`window.firstFrames[${2 * round + 1}]`);
    sameView(toFirst, first);
    assert.deepEqual([toFirst.path, toFirst.heading, toFirst.words, toFirst.count, toFirst.matchesInView], [first.path, first.heading, first.words, first.count, 0]);
    // The drawn blocks measured again once the view rests leave the view where it is.
    await sleep(800);
    sameView(await app.evaluate(SHOWN), first);
  }
  // Undo in the first tab takes back its word; the second tab has nothing to undo.
  await app.evaluate(`${EDITOR}.commands.undo()`);
  assert.equal(await app.evaluate(`${EDITOR}.state.doc.textContent.includes('MOT')`), false);
  await app.key('Tab', { ctrl: true });
  await app.waitFor(`${EDITOR}.state.doc.firstChild.textContent.startsWith('Deux 0')`, 5000);
  assert.equal(await app.evaluate(`${EDITOR}.can().undo()`), false);
  assert.equal(await app.evaluate(`${EDITOR}.state.doc.childCount`), 900);
}, { files: { 'Un.md': longText('Un'), 'Deux.md': longText('Deux') } });
