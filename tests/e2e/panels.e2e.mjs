// Side panels and view modes in the real window: outline, statistics, reading mode, slide show.
import { test, assert } from './harness.mjs';

const EDITOR = `document.querySelector('#editor .ProseMirror').editor`;
const MARKDOWN = `${EDITOR}.storage.markdown.getMarkdown()`;
const VIEWS = 'window.pennaroViews';

async function ready(app) {
  await app.waitFor(`!!(${EDITOR}) && !!${VIEWS}`, 15000);
  await app.waitFor(`(window.focus(), ${EDITOR}.commands.focus('end'), document.hasFocus() && ${EDITOR}.isFocused)`, 10000);
}

// Content set as a command, so the update notification refreshes the panels as typing would:
// in the frame that shows the change.
const setDocument = (app, markdown) =>
  app.evaluate(`(${EDITOR}.commands.setContent(${JSON.stringify(markdown)}, true), new Promise((painted) => requestAnimationFrame(() => painted(true))))`);

const RECORD_INVOKES = `(() => {
  const shell = window.pennaroShell;
  const invoke = shell.invoke.bind(shell);
  window.__invokes = [];
  shell.invoke = (command, args) => { window.__invokes.push({ command, args }); return invoke(command, args); };
})()`;

const outlineRows = `Array.from(document.querySelectorAll('#outline-panel .outline-row')).map((r) => r.textContent + (r.classList.contains('active') ? '*' : ''))`;

test('the outline lists, collapses, stores and scrolls to headings', async (app) => {
  await ready(app);
  await app.evaluate(RECORD_INVOKES);
  const filler = Array.from({ length: 60 }, (_, i) => `Paragraphe ${i}.`).join('\n\n');
  await setDocument(app, `# A\n\n## B\n\n## C\n\n${filler}\n\n# D\n\n${filler}`);
  await app.evaluate(`${VIEWS}.toggleOutline()`);
  assert.equal(await app.evaluate(`document.getElementById('outline-panel').hidden`), false);
  assert.equal(await app.evaluate(`document.querySelector('#outline-panel .panel-title').textContent`), 'Plan');
  assert.deepEqual(await app.evaluate(outlineRows), ['▾A*', '•B', '•C', '•D']);

  await app.click('#outline-panel .outline-row .outline-caret');
  await app.waitFor(`${outlineRows}.length === 2`, 3000);
  assert.deepEqual(await app.evaluate(outlineRows), ['▸A*', '•D']);
  const stored = await app.evaluate(`window.__invokes.filter((i) => i.command === 'set_outline_collapsed')`);
  assert.deepEqual(stored, [{ command: 'set_outline_collapsed', args: { current: null, collapsed: ['1A'] } }]);
  assert.equal(await app.evaluate(`document.getElementById('editor').scrollTop`), 0, 'a caret click does not scroll');

  // a click on the row of D scrolls the editor to it, and D becomes the active heading
  await app.click('#outline-panel .outline-row:last-child .outline-label');
  await app.waitFor(`${outlineRows}.join() === '▸A,•D*'`, 5000);
  assert.ok((await app.evaluate(`document.getElementById('editor').scrollTop`)) > 200);

  // a change of the document re-renders the panel and keeps the collapsed set
  await app.evaluate(`${EDITOR}.commands.insertContentAt(${EDITOR}.state.doc.content.size,
    { type: 'heading', attrs: { level: 2 }, content: [{ type: 'text', text: 'E' }] })`);
  await app.waitFor(`${outlineRows}.join() === '▸A,▾D*,•E'`, 3000);
  await app.evaluate(`${VIEWS}.toggleOutline()`);
  assert.equal(await app.evaluate(`document.getElementById('outline-panel').hidden`), true);
});

const statRows = `Object.fromEntries(Array.from(document.querySelectorAll('#stats-panel .stat-row')).map((r) => [r.firstChild.textContent, r.lastChild.textContent]))`;

test('the statistics follow the document', async (app) => {
  await ready(app);
  await app.evaluate(`${VIEWS}.toggleStats()`);
  assert.deepEqual(await app.evaluate(statRows), {
    Caractères: '0', Mots: '0', 'Temps de lecture': '0 min', Paragraphes: '0', 'Éléments de liste': '0',
    Liens: '0', Images: '0', 'Blocs de code': '0', Tableaux: '0',
  });
  await setDocument(app, '# Titre\n\n## Sous\n\nUn **[lien](https://a.fr)** et [[Note]].\n\n- a\n- [b](https://a.fr) x [c](https://a.fr)');
  assert.deepEqual(await app.evaluate(statRows), {
    Caractères: '31', Mots: '10', 'Temps de lecture': '1 min', Paragraphes: '3', 'Éléments de liste': '2',
    Liens: '4', Images: '0', 'Blocs de code': '0', Tableaux: '0', Titres: '2', H1: '1', H2: '1',
  });
  assert.equal(await app.evaluate(`document.querySelectorAll('#stats-panel .stat-hr').length`), 2);
  assert.equal(await app.evaluate(`document.querySelectorAll('#stats-panel .stat-sub').length`), 2);
  await app.type(' mot');
  await app.waitFor(`${statRows}.Mots === '11'`, 3000);
});

test('reading mode hides the chrome, locks editing and gives the panels back', async (app) => {
  await ready(app);
  await app.evaluate(`${VIEWS}.toggleStats()`);
  await app.type('texte');
  await app.evaluate(`${VIEWS}.toggleReadingMode()`);
  const inReading = await app.evaluate(`({
    body: document.body.classList.contains('reading-mode'),
    menubar: getComputedStyle(document.getElementById('menubar')).display,
    stats: getComputedStyle(document.getElementById('stats-panel')).display,
    exit: getComputedStyle(document.getElementById('reading-exit')).display,
    editable: ${EDITOR}.isEditable,
  })`);
  assert.equal(inReading.body, true);
  assert.equal(inReading.menubar, 'none');
  assert.equal(inReading.stats, 'none');
  assert.notEqual(inReading.exit, 'none');
  assert.equal(inReading.editable, false);
  await app.type('zz');
  assert.equal(await app.evaluate(MARKDOWN), 'texte', 'no editing in reading mode');

  await app.click('#reading-exit');
  await app.waitFor(`!document.body.classList.contains('reading-mode')`, 3000);
  await app.waitFor(`${EDITOR}.isEditable && ${EDITOR}.isFocused`, 3000);
  assert.notEqual(await app.evaluate(`getComputedStyle(document.getElementById('stats-panel')).display`), 'none');
});

test('the slide show cuts at rules, moves with the keys and closes on Escape', async (app) => {
  await ready(app);
  await setDocument(app, 'Un\n\n---\n\n# Deux\n\n***\n\nTrois <b>x</b>');
  const before = await app.evaluate(MARKDOWN);
  await app.evaluate(`${VIEWS}.openPresentation()`);
  const shown = `({ open: !document.getElementById('presentation').hidden,
    count: document.getElementById('present-count').textContent,
    slide: document.querySelector('.present-slide').innerHTML.trim() })`;
  assert.deepEqual(await app.evaluate(shown), { open: true, count: '1 / 3', slide: '<p>Un</p>' });
  await app.key('ArrowRight');
  assert.deepEqual(await app.evaluate(shown), { open: true, count: '2 / 3', slide: '<h1>Deux</h1>' });
  await app.key('End');
  assert.deepEqual(await app.evaluate(shown), { open: true, count: '3 / 3', slide: '<p>Trois &lt;b&gt;x&lt;/b&gt;</p>' });
  await app.key('ArrowRight');
  assert.equal((await app.evaluate(shown)).count, '3 / 3', 'no wrap at the end');
  await app.click('#present-prev');
  assert.equal((await app.evaluate(shown)).count, '2 / 3');
  await app.key('Home');
  assert.equal((await app.evaluate(shown)).count, '1 / 3');

  await app.type('lettres');
  await app.key('Escape');
  await app.waitFor(`document.getElementById('presentation').hidden`, 3000);
  assert.equal(await app.evaluate(MARKDOWN), before, 'typed letters did not reach the document');
  // leaving full screen takes the window a moment
  await app.waitFor(`${EDITOR}.isFocused && !document.fullscreenElement`, 10000);
});
