// Search and replace and wikilinks in the real window.
import fs from 'node:fs';
import path from 'node:path';
import { test, assert, sleep } from './harness.mjs';

const EDITOR = `document.querySelector('#editor .ProseMirror').editor`;
const MARKDOWN = `${EDITOR}.storage.markdown.getMarkdown()`;
const VIEWS = 'window.pennaroViews';
const COUNT = `document.getElementById('search-count').textContent`;

async function ready(app) {
  await app.waitFor(`!!(${EDITOR}) && !!${VIEWS}`, 15000);
  await app.waitFor(`(window.focus(), ${EDITOR}.commands.focus('end'), document.hasFocus() && ${EDITOR}.isFocused)`, 10000);
}

const setDocument = (app, markdown) => app.evaluate(`${EDITOR}.commands.setContent(${JSON.stringify(markdown)}, true)`);

test('the search bar counts, moves, replaces and closes', async (app) => {
  await ready(app);
  await setDocument(app, 'nord-sud, Nord et nord');
  // The editor's own update handling may take the focus back once after setContent; open again until
  // the bar keeps it, as a user pressing Ctrl+F would.
  await app.waitFor(`(${VIEWS}.openSearch(), document.activeElement.id === 'search-input')`, 3000);
  await app.type('nord');
  await app.waitFor(`${COUNT} === '1 / 3'`, 3000);
  assert.equal(await app.evaluate(`document.querySelectorAll('#editor .search-match').length`), 3);
  await app.key('Enter');
  assert.equal(await app.evaluate(COUNT), '2 / 3');
  await app.key('F3', { shift: true });
  assert.equal(await app.evaluate(COUNT), '1 / 3', 'one press of Shift+F3 moves one match');
  await app.key('F3', { shift: true });
  assert.equal(await app.evaluate(COUNT), '3 / 3', 'wraps to the last');
  await app.click('#search-next');
  await app.click('#search-next');
  assert.equal(await app.evaluate(COUNT), '2 / 3');

  await app.click('#replace-input');
  await app.type('ouest');
  await app.click('#search-replace');
  assert.equal(await app.evaluate(MARKDOWN), 'nord-sud, ouest et nord');
  assert.equal(await app.evaluate(COUNT), '2 / 2', 'the following match is current');

  // several changes of the field in one frame, then a step at once: the step uses the last text
  assert.equal(await app.evaluate(`(() => {
    const i = document.getElementById('search-input');
    for (const text of ['o', 'ou', 'ouest']) { i.value = text; i.dispatchEvent(new Event('input')); }
    document.getElementById('search-next').click();
    return ${COUNT};
  })()`), '1 / 1');
  await app.evaluate(`(() => { const i = document.getElementById('search-input'); i.value = 'nord'; i.dispatchEvent(new Event('input')); })()`);
  await app.waitFor(`${COUNT} === '1 / 2'`, 3000);

  // pattern mode with groups
  await app.click('#search-regex');
  await app.evaluate(`(() => { const i = document.getElementById('search-input'); i.value = '(\\\\w+)-(\\\\w+)'; i.dispatchEvent(new Event('input')); })()`);
  // typing searches at most once a frame: a second change in the same frame is searched at the next
  await app.waitFor(`${COUNT} === '1 / 1'`, 3000);
  await app.evaluate(`document.getElementById('replace-input').value = '$2-$1'`);
  await app.click('#search-replace-all');
  assert.equal(await app.evaluate(MARKDOWN), 'sud-nord, ouest et nord');

  // an unfinished pattern finds nothing and says nothing
  await app.evaluate(`(() => { const i = document.getElementById('search-input'); i.value = '('; i.dispatchEvent(new Event('input')); })()`);
  await app.waitFor(`${COUNT} === '0 / 0'`, 3000);

  await app.click('#search-input');
  await app.key('Escape');
  assert.equal(await app.evaluate(`document.getElementById('search-bar').hidden`), true);
  assert.equal(await app.evaluate(`document.querySelectorAll('#editor .search-match').length`), 0);
  await app.waitFor(`${EDITOR}.isFocused`, 3000);
  assert.equal(await app.evaluate(`document.getElementById('search-input').value`), '(', 'the field keeps its text');
});

test('opening the search takes the selected text, blocks joined by one blank', async (app) => {
  await ready(app);
  await setDocument(app, 'abc x\n\ny def');
  await app.evaluate(`${EDITOR}.commands.setTextSelection({ from: 5, to: 9 })`);
  await app.evaluate(`${VIEWS}.openSearch()`);
  assert.equal(await app.evaluate(`document.getElementById('search-input').value`), 'x y');
  assert.equal(await app.evaluate(COUNT), '0 / 0');
});

const popupRows = `Array.from(document.querySelectorAll('#wikilink-popup:not([hidden]) .wikilink-item')).map((e) => e.textContent + (e.classList.contains('active') ? '*' : ''))`;

test('typing "[[" offers the sibling documents and Enter makes the wikilink', async (app) => {
  await ready(app);
  await app.type('voir ');
  await app.type('[');
  await app.type('[');
  await app.waitFor(`${popupRows}.length === 2`, 5000);
  assert.deepEqual(await app.evaluate(popupRows), ['Alpha*', 'beta']);
  await app.type('al');
  await app.waitFor(`${popupRows}.length === 2 && ${popupRows}[0].startsWith('Nouveau')`, 3000);
  assert.deepEqual(await app.evaluate(popupRows), ['Nouveau : al*', 'Alpha']);
  await app.key('ArrowDown');
  assert.deepEqual(await app.evaluate(popupRows), ['Nouveau : al', 'Alpha*']);
  await app.key('Enter');
  await app.waitFor(`${popupRows}.length === 0`, 3000);
  await app.type(' fin');
  assert.equal(await app.evaluate(MARKDOWN), 'voir [[Alpha]] fin');

  await app.type(' ');
  await app.type('[');
  await app.type('[');
  await app.type('x');
  await app.waitFor(`${popupRows}.length === 1`, 3000);
  await app.key('Escape');
  await app.waitFor(`${popupRows}.length === 0`, 3000);
  assert.equal(await app.evaluate(`${EDITOR}.state.doc.textContent`), 'voir Alpha fin [[x]]');
}, { files: { 'Alpha.md': '# Alpha\n', 'beta.md': 'b\n' } });

const dblclickLink = (name) => `(() => {
  const a = Array.from(document.querySelectorAll('#editor a[data-wikilink]')).find((e) => e.textContent === ${JSON.stringify(name)});
  a.dispatchEvent(new MouseEvent('dblclick', { bubbles: true, cancelable: true }));
})()`;

test('a double-click follows a wikilink, or offers to create the missing file', async (app) => {
  await ready(app);
  await setDocument(app, '[[Alpha]] et [[Note]]');
  await app.evaluate(dblclickLink('Alpha'));
  await app.waitFor(`${MARKDOWN} === '# Alpha'`, 5000);

  await setDocument(app, '[[Alpha]] et [[Note]]');
  await app.evaluate(dblclickLink('Note'));
  await app.waitFor(`!document.getElementById('wikilink-modal').hidden`, 5000);
  const target = path.join(app.docsDir, 'Note.md');
  assert.equal(await app.evaluate(`document.getElementById('wikilink-path').textContent`), target);
  await app.click('#wikilink-cancel');
  assert.equal(await app.evaluate(`document.getElementById('wikilink-modal').hidden`), true);
  assert.equal(fs.existsSync(target), false);

  await app.evaluate(dblclickLink('Note'));
  await app.waitFor(`!document.getElementById('wikilink-modal').hidden`, 5000);
  await app.click('#wikilink-create');
  await app.waitFor(`${MARKDOWN} === '# Note'`, 5000);
  assert.equal(fs.readFileSync(target, 'utf8'), '# Note\n\n');
  assert.equal(await app.evaluate(`document.getElementById('wikilink-modal').hidden`), true);

  // the new file is offered at the next "[["
  await app.waitFor(`(${EDITOR}.commands.focus('end'), ${EDITOR}.isFocused)`, 3000);
  await app.type(' ');
  await app.type('[');
  await app.type('[');
  await app.waitFor(`${popupRows}.join() === 'Alpha*,Note'`, 5000);
}, { files: { 'Alpha.md': '# Alpha\n' } });

test('a wikilink that cannot be written keeps the dialog and says why', async (app) => {
  await ready(app);
  await app.evaluate(`(() => {
    const shell = window.pennaroShell;
    const invoke = shell.invoke.bind(shell);
    window.__alerts = [];
    window.alert = (text) => window.__alerts.push(text);
    shell.invoke = (command, args) => command === 'write_file' ? Promise.reject('Permission refusée (os error 13)') : invoke(command, args);
  })()`);
  await setDocument(app, '[[Note]]');
  await app.evaluate(dblclickLink('Note'));
  await app.waitFor(`!document.getElementById('wikilink-modal').hidden`, 5000);
  await app.click('#wikilink-create');
  await app.waitFor(`window.__alerts.length === 1`, 3000);
  assert.deepEqual(await app.evaluate(`window.__alerts`), ['Erreur de création : Permission refusée (os error 13)']);
  assert.equal(await app.evaluate(`document.getElementById('wikilink-modal').hidden`), false);
  await app.key('Escape');
  await app.waitFor(`document.getElementById('wikilink-modal').hidden`, 3000);
});

// In a large document scrolled to its middle: the blocks in view show a new term's matches as
// soon as it is typed, every drawn block shows them a few frames later (the caret's block too,
// drawn apart when the view leaves it), and the count is whole.
const LINES = Array.from({ length: 600 }, (_, i) => `Ligne ${i} : le chat et le chien, ${i % 3 ? 'la' : 'le'} fin.`);
const highlightsOf = (which) => `(() => {
  const area = document.getElementById('editor').getBoundingClientRect();
  const term = document.getElementById('search-input').value.toLowerCase();
  const faults = [];
  let checked = 0;
  let apart = 0;
  for (const block of document.querySelectorAll('#editor .ProseMirror > p')) {
    const box = block.getBoundingClientRect();
    if (!block.getClientRects().length) continue;
    if (${which === 'in view'} && (box.bottom < area.top || box.top > area.bottom)) continue;
    if (block.classList.contains('drawn-apart')) apart++;
    const expected = term ? block.textContent.toLowerCase().split(term).length - 1 : 0;
    const shown = block.querySelectorAll('.search-match').length;
    checked++;
    if (shown !== expected) faults.push(block.textContent.slice(0, 12) + ': ' + shown + ' of ' + expected);
  }
  return { checked, apart, faults: faults.slice(0, 5) };
})()`;

// Every drawn block shows its matches, within a few seconds.
async function drawnSettle(app, what) {
  let last = null;
  for (let i = 0; i < 50; i++) {
    last = await app.evaluate(highlightsOf('drawn'));
    if (!last.faults.length) return last;
    await sleep(100);
  }
  assert.deepEqual(last.faults, [], `${what}: drawn blocks`);
  return last;
}

test('a large document: the matches in view are highlighted at once, the drawn ones soon after', async (app) => {
  await ready(app);
  await setDocument(app, LINES.join('\n\n'));
  await app.evaluate(`(() => { const area = document.getElementById('editor'); area.scrollTop = area.scrollHeight / 2; })()`);
  await sleep(500);
  // The caret in the block at the middle of the view, where the user clicked.
  await app.evaluate(`(() => {
    const area = document.getElementById('editor').getBoundingClientRect();
    const editor = ${EDITOR};
    const at = editor.view.posAtCoords({ left: area.left + area.width / 2, top: area.top + area.height / 2 });
    editor.view.dispatch(editor.state.tr.setSelection(editor.state.selection.constructor.near(editor.state.doc.resolve(at.pos))));
  })()`);
  await sleep(200);
  await app.evaluate(`${VIEWS}.openSearch()`);
  const typed = (term) => app.evaluate(`(() => {
    const input = document.getElementById('search-input');
    input.value = ${JSON.stringify(term)};
    input.dispatchEvent(new Event('input'));
    return { count: ${COUNT}, inView: ${highlightsOf('in view')} };
  })()`);
  for (const [term, count] of [['le', '1 / 1400'], ['le c', '1 / 1200'], ['le chi', '1 / 600'], ['le', '1 / 1400'], ['zz', '0 / 0']]) {
    const at = await typed(term);
    assert.equal(at.count, count, term);
    assert.ok(at.inView.checked > 3, `${term}: blocks in view ${at.inView.checked}`);
    assert.deepEqual(at.inView.faults, [], `${term}: in view at once`);
    const drawn = await drawnSettle(app, term);
    assert.ok(drawn.checked > at.inView.checked, `${term}: more blocks drawn (${drawn.checked}) than in view`);
  }

  // The view scrolled far from the caret: its block, drawn apart, shows the matches too.
  const area = `document.getElementById('editor')`;
  const middle = await app.evaluate(`${area}.scrollTop`);
  await app.evaluate(`${area}.scrollTop = ${area}.scrollHeight * 0.9`);
  await app.waitFor(`document.querySelectorAll('#editor .drawn-apart').length === 1`, 3000);
  for (const term of ['chien', 'le']) {
    await typed(term);
    const drawn = await drawnSettle(app, `${term}, the caret's block apart`);
    assert.equal(drawn.apart, 1, `${term}: the caret's block is among those checked`);
  }
  await app.evaluate(`${area}.scrollTop = ${middle}`);
  await app.waitFor(`document.querySelectorAll('#editor .drawn-apart').length === 0`, 3000);

  // Replace-all and its undo: the text, the count and the highlights come back, the view stays.
  await typed('le');
  const caretBlock = `${EDITOR}.state.selection.$head.index(0)`;
  const rank = await app.evaluate(caretBlock);
  const top = await app.evaluate(`document.getElementById('editor').scrollTop`);
  await app.evaluate(`document.getElementById('replace-input').value = 'un'`);
  await app.click('#search-replace-all');
  assert.equal(await app.evaluate(COUNT), '0 / 0');
  assert.equal(await app.evaluate(caretBlock), rank, 'the caret stays in its block');
  assert.equal(await app.evaluate(`document.querySelectorAll('#editor .search-match').length`), 0);
  await app.evaluate(`${EDITOR}.commands.focus()`);
  await app.waitFor(`${EDITOR}.isFocused`, 3000);
  await app.key('z', { ctrl: true });
  await app.waitFor(`${COUNT} === '1 / 1400'`, 3000);
  assert.equal(await app.evaluate(MARKDOWN), LINES.join('\n\n'));
  await drawnSettle(app, 'undone');
  assert.ok(Math.abs((await app.evaluate(`document.getElementById('editor').scrollTop`)) - top) < 200, 'the view stays where it was');

  // The view scrolled far from the caret: a replace-all leaves the blocks in view drawn.
  await app.evaluate(`(() => { const area = document.getElementById('editor'); area.scrollTop = area.scrollHeight * 0.15; })()`);
  await sleep(500);
  await app.click('#search-replace-all');
  const inView = await app.evaluate(`(() => {
    const area = document.getElementById('editor').getBoundingClientRect();
    return Array.from(document.querySelectorAll('#editor .ProseMirror > p')).filter((p) => {
      const box = p.getBoundingClientRect();
      return p.getClientRects().length && box.bottom > area.top && box.top < area.bottom;
    }).length;
  })()`);
  assert.ok(inView > 3, `blocks drawn in view after a replace-all away from the caret: ${inView}`);
  assert.equal(await app.evaluate(COUNT), '0 / 0');
});
