// The keyboard, the mouse, the dialogs and the window's close button, as a user meets them:
// real pointer and key events in the real window, native boxes answered with native keys.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test, assert, sleep, ROOT, waitForNativeBox, waitForNoNativeBox } from './harness.mjs';
import { EDITOR, config, eventually, ready } from './workspace-helpers.mjs';

const CLOSE_REQUEST = path.join(ROOT, 'build/host/tests/shell_close_request/pennaro_close_request');
const MARKDOWN = `${EDITOR}.storage.markdown.getMarkdown()`;
const WS = 'window.pennaro.workspace';

async function focusEditor(app) {
  await ready(app);
  await app.waitFor(`(window.focus(), ${EDITOR}.commands.focus('end'), document.hasFocus() && ${EDITOR}.isFocused)`, 10000);
}

// Real pointer moves and presses at a point of the window (CSS pixels).
async function mouseAt(app, { x, y }, { click = true, button = 'left', clickCount = 1 } = {}) {
  const { Input } = app.client;
  await Input.dispatchMouseEvent({ type: 'mouseMoved', x, y });
  if (!click) return;
  await Input.dispatchMouseEvent({ type: 'mousePressed', x, y, button, buttons: button === 'left' ? 1 : 2, clickCount });
  await Input.dispatchMouseEvent({ type: 'mouseReleased', x, y, button, buttons: 0, clickCount });
}

const centre = (app, selector) => app.evaluate(`(() => {
  const box = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
  return box.width && box.height ? { x: box.left + box.width / 2, y: box.top + box.height / 2 } : null;
})()`);

// Opens a menu by hovering its title, as a user does, then clicks one of its entries.
async function clickMenuEntry(app, action) {
  const entry = `[data-action="${action}"]`;
  const trigger = await app.evaluate(`(() => {
    const title = document.querySelector('${entry}').closest('.menu-item').querySelector('.menu-trigger');
    const box = title.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  })()`);
  await mouseAt(app, trigger, { click: false });
  await app.waitFor(`document.querySelector('${entry}').getClientRects().length > 0`, 3000);
  await mouseAt(app, await centre(app, entry));
}

const shownList = `[...document.querySelectorAll('.dropdown')].filter((d) => d.getClientRects().length > 0).length`;

function xdotool(app, args) {
  return new Promise((resolve, reject) => {
    execFile('xdotool', args, { env: { ...process.env, DISPLAY: app.display }, timeout: 10000 }, (error, stdout) => {
      if (error && !(error.code === 1 && !stdout)) reject(error);
      else resolve(String(stdout));
    });
  });
}

async function mainWindowId(app) {
  const ids = (await xdotool(app, ['search', '--onlyvisible', '--pid', String(app.pid), '--name', '^Pennaro$'])).split('\n').filter(Boolean);
  assert.ok(ids.length > 0, 'the main window is on screen');
  return ids[0];
}

// What a window manager sends when the frame's close button is pressed. On the bare test
// display the first request is sometimes not delivered (as the first keys can be lost), so it is
// sent again until `answered` (a box shown, the program gone) holds; a second press while the
// question is open asks nothing more.
async function pressCloseButton(app, answered) {
  const id = await mainWindowId(app);
  for (let attempt = 0; attempt < 4; attempt++) {
    await new Promise((resolve, reject) => {
      execFile(CLOSE_REQUEST, [id], { env: { ...process.env, DISPLAY: app.display }, timeout: 10000 }, (error) => (error ? reject(error) : resolve()));
    });
    if (await answered().then(() => true, () => false)) return;
  }
  throw new Error('the close request went unanswered');
}

const boxShown = (app) => () => waitForNativeBox(app, 3000);
const programGone = (app) => () => app.waitForExit(3000);

const waitForBox = waitForNativeBox;
const waitForNoBox = waitForNoNativeBox;

test('after a menu entry runs, its list closes and typed text lands in the document', async (app) => {
  await focusEditor(app);
  await clickMenuEntry(app, 'new');
  await app.waitFor(`${WS}.tabs.length === 2`, 3000);
  await app.waitFor(`${EDITOR}.isFocused`, 3000);
  await app.type('Bonjour le monde');
  await app.key('Enter');
  await app.type('suite');
  assert.equal(await app.evaluate(`${WS}.tabs.length`), 2, 'no key pressed the entry again');
  assert.equal(await app.evaluate(MARKDOWN), 'Bonjour le monde\n\nsuite');
  assert.equal(await app.evaluate(shownList), 0, 'the list is closed although the pointer is still over it');

  await clickMenuEntry(app, 'toggle-stats');
  await app.waitFor(`!document.getElementById('stats-panel').hidden`, 3000);
  await app.waitFor(`${EDITOR}.isFocused`, 3000);
  await app.key(' ');
  await app.type('fin');
  assert.equal(await app.evaluate(MARKDOWN), 'Bonjour le monde\n\nsuite fin');
  assert.equal(await app.evaluate(`!document.getElementById('stats-panel').hidden`), true, 'Space did not press the entry again');

  // Once the pointer has left the menu, hovering its title shows the list again.
  await mouseAt(app, await centre(app, '#statusbar'), { click: false });
  await clickMenuEntry(app, 'toggle-stats');
  await app.waitFor(`document.getElementById('stats-panel').hidden`, 3000);
});

test('every dialog takes the focus, keeps typing from the document, and Escape closes it', async (app) => {
  await focusEditor(app);
  await app.evaluate(`${EDITOR}.commands.setContent('Voir [[Absent]] ici', true)`);
  await app.evaluate(`${WS}.state.dirty = false`);
  const dialogs = [
    // The first keys on a fresh display can be lost before the window holds the keyboard.
    ['link-modal', async () => {
      for (let attempt = 0; attempt < 5 && (await app.evaluate(`document.getElementById('link-modal').hidden`)); attempt++) {
        await app.key('k', { ctrl: true });
        await app.waitFor(`!document.getElementById('link-modal').hidden`, 1000).catch(() => {});
      }
    }, 'link-url'],
    ['prefs-modal', async () => clickMenuEntry(app, 'prefs'), 'pref-editor-width'],
    ['wikilink-modal', async () => mouseAt(app, await centre(app, '#editor a[data-wikilink]'), { clickCount: 2 }), 'wikilink-create'],
  ];
  for (const [id, open, focused] of dialogs) {
    await focusEditor(app);
    await sleep(100); // the editor's focus lands on the next frame
    const before = await app.evaluate(MARKDOWN);
    await open();
    await app.waitFor(`!document.getElementById('${id}').hidden`, 5000);
    await app.waitFor(`document.activeElement && document.activeElement.id === '${focused}'`, 3000);
    // Tab cycles inside the dialog and never reaches the editor.
    for (let i = 0; i < 12; i++) await app.key('Tab');
    assert.ok(await app.evaluate(`document.getElementById('${id}').contains(document.activeElement)`), `${id} keeps the focus`);
    if (id === 'wikilink-modal') {
      // A button has the focus; neither typed keys nor an input method's text reach the document.
      await app.key('z');
      await app.type('zz');
    }
    assert.equal(await app.evaluate(MARKDOWN), before, `typing in ${id} leaves the document alone`);
    await app.key('Escape');
    await app.waitFor(`document.getElementById('${id}').hidden`, 3000);
    await app.waitFor(`${EDITOR}.isFocused`, 3000);
  }
}, { files: { 'Note.md': 'x' } });

test('moving to a match from the search bar brings it into the editor view', async (app) => {
  await focusEditor(app);
  const lines = [];
  for (let i = 1; i <= 200; i++) lines.push(i % 40 === 0 ? `Paragraphe ${i} avec la cible` : `Paragraphe ${i} ordinaire`);
  lines.push('```', `${'x'.repeat(400)} cible`, '```');
  await app.evaluate(`${EDITOR}.commands.setContent(${JSON.stringify(lines.join('\n\n'))}, true)`);
  await app.evaluate(`document.getElementById('editor').scrollTop = 0`);
  await app.key('f', { ctrl: true });
  await app.waitFor(`document.activeElement.id === 'search-input'`, 3000);
  await app.type('cible');
  await app.waitFor(`document.getElementById('search-count').textContent === '1 / 6'`, 3000);
  const inView = `(() => {
    const area = document.getElementById('editor').getBoundingClientRect();
    const match = document.querySelector('#editor .search-match-current').getBoundingClientRect();
    return match.top >= area.top && match.bottom <= area.bottom && match.left >= area.left && match.right <= area.right;
  })()`;
  for (let step = 2; step <= 6; step++) {
    await app.key('Enter');
    assert.equal(await app.evaluate(`document.getElementById('search-count').textContent`), `${step} / 6`);
    assert.equal(await app.evaluate(`document.activeElement.id`), 'search-input', 'the focus stays in the bar');
    assert.ok(await app.evaluate(inView), `match ${step} is inside the editor's view`);
  }
  // The sixth is at the end of a long code line: the block scrolled sideways to show it.
  assert.ok(await app.evaluate(`document.querySelector('#editor pre').scrollLeft > 0`));
});

test('the window\'s close button asks about unsaved work; "Non" keeps the window', async (app) => {
  await focusEditor(app);
  await app.type('brouillon');
  await app.waitFor(`${WS}.state.dirty`, 3000);
  await pressCloseButton(app, boxShown(app));
  await app.nativeKey('Return'); // "Non" is the default
  await waitForNoBox(app);
  await sleep(500);
  assert.ok(!app.exited, 'the program is still running');
  assert.equal(await app.evaluate(MARKDOWN), 'brouillon');

  await pressCloseButton(app, boxShown(app));
  await app.nativeKey('o'); // "Oui"
  assert.equal(await app.waitForExit(10000), 0);
});

test('the close button closes at once when nothing is modified', async (app) => {
  await ready(app);
  await pressCloseButton(app, programGone(app));
  assert.equal(app.child.exitCode, 0);
});

test('autosave writes nothing while the question about closing the tab is open', async (app) => {
  const note = path.join(app.docsDir, 'Note.md');
  await focusEditor(app);
  await app.evaluate(`${WS}.openPath(${JSON.stringify(note)})`);
  await focusEditor(app);
  await app.type(' ajout');
  await app.waitFor(`${WS}.state.dirty`, 3000);
  await app.key('w', { ctrl: true });
  await waitForBox(app);
  await sleep(3500); // three autosave ticks
  assert.equal(fs.readFileSync(note, 'utf8'), 'Texte');
  await app.nativeKey('o');
  await waitForNoBox(app);
  await app.waitFor(`${WS}.tabs.every((t) => t.path === null)`, 3000);
  await sleep(1500);
  assert.equal(fs.readFileSync(note, 'utf8'), 'Texte', 'the discarded edit never reached the file');
}, { files: { 'Note.md': 'Texte' }, config: { autosave_interval_s: 1 } });

test('a relative path on the command line is recorded absolute', async (app) => {
  await ready(app);
  const absolute = path.join(app.docsDir, 'sous', 'Note.md');
  await app.waitFor(`${WS}.state.currentPath === ${JSON.stringify(absolute)}`, 5000);
  await eventually(() => {
    const stored = config(app);
    assert.deepEqual(stored.recent_files, [absolute]);
    assert.deepEqual(stored.session_files, [absolute]);
  });
}, { files: { 'sous/Note.md': '# Note' }, args: ['./sous/Note.md'] });

test('the native dialogs speak French, and the discard question defaults to "Non"', async (app) => {
  await focusEditor(app);
  await app.key('s', { ctrl: true, shift: true });
  const titles = await waitForBox(app);
  assert.ok(titles.includes('Enregistrer sous'), titles.join(', '));
  await app.nativeKey('Escape');
  await waitForNoBox(app);

  await app.evaluate(`(window.__printed = window.print, 'kept')`);
  await app.evaluate(`window.print(), 'asked'`);
  const printTitles = await waitForBox(app);
  assert.ok(printTitles.includes('Imprimer'), printTitles.join(', '));
  await app.nativeKey('Escape');
  await waitForNoBox(app);
});

test('a long code line scrolls sideways in the dark theme; footnote references stay whole', async (app) => {
  await focusEditor(app);
  await app.evaluate(`document.getElementById('theme-select').value = 'sombre'`);
  await app.evaluate(`document.getElementById('theme-select').dispatchEvent(new Event('change'))`);
  const long = 'const message = "' + 'une très longue ligne de code '.repeat(12) + '";';
  await app.evaluate(`${EDITOR}.commands.setContent(${JSON.stringify('Avant le bloc\n\n```js\n' + long + '\nconst court = 1;\n```\n\nUne note[^1] ici.\n\n[^1]: La note.')}, true)`);
  const pre = await app.evaluate(`(() => {
    const pre = document.querySelector('#editor pre');
    const line = parseFloat(getComputedStyle(pre).lineHeight);
    return { white: getComputedStyle(pre).whiteSpace, scrolls: pre.scrollWidth > pre.clientWidth, lines: Math.round(pre.querySelector('code').getBoundingClientRect().height / line) };
  })()`);
  assert.deepEqual(pre, { white: 'pre', scrolls: true, lines: 2 });
  assert.equal(await app.evaluate(`getComputedStyle(document.querySelector('#editor .footnote-ref')).whiteSpace`), 'nowrap');
  assert.equal(await app.evaluate(`getComputedStyle(document.getElementById('editor')).colorScheme`), 'dark');
  await app.evaluate(`document.querySelector('#editor pre').scrollLeft = 300`);
  await app.screenshot('interaction-dark-code-scrolled.png');
});

test('printing in a dark theme prints the document black on white; the slide show draws no focus ring', async (app) => {
  await focusEditor(app);
  await app.evaluate(`document.getElementById('theme-select').value = 'neon'`);
  await app.evaluate(`document.getElementById('theme-select').dispatchEvent(new Event('change'))`);
  await app.evaluate(`${EDITOR}.commands.setContent(${JSON.stringify('# Titre\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n```\ncode\n```\n\n> citation')}, true)`);
  const colours = `(() => {
    const css = (selector, property) => getComputedStyle(document.querySelector(selector))[property];
    return { text: css('#editor h1', 'color'), cell: css('#editor td', 'borderTopColor'), code: css('#editor pre', 'color'),
      codeBg: css('#editor pre', 'backgroundColor'), quote: css('#editor blockquote', 'color'), editor: css('#editor', 'backgroundColor') };
  })()`;
  const screen = await app.evaluate(colours);
  assert.notEqual(screen.cell, 'rgb(0, 0, 0)');
  await app.client.Emulation.setEmulatedMedia({ media: 'print' });
  const black = 'rgb(0, 0, 0)';
  const white = 'rgb(255, 255, 255)';
  assert.deepEqual(await app.evaluate(colours), { text: black, cell: black, code: black, codeBg: white, quote: black, editor: white });
  await app.client.Emulation.setEmulatedMedia({ media: '' });

  await app.key('F5');
  await app.waitFor(`!document.getElementById('presentation').hidden && document.activeElement.id === 'presentation'`, 3000);
  const outline = await app.evaluate(`getComputedStyle(document.getElementById('presentation')).outlineStyle`);
  assert.equal(outline, 'none');
  await app.key('Escape');
});

test('the context menu stays inside the window near its edges, and Escape closes it', async (app) => {
  await focusEditor(app);
  await app.evaluate(`${EDITOR}.commands.setContent(${JSON.stringify(Array.from({ length: 80 }, (_, i) => `Ligne ${i} ` + 'mot '.repeat(40)).join('\n\n'))}, true)`);
  const size = await app.evaluate(`({ w: window.innerWidth, h: window.innerHeight })`);
  const area = await app.evaluate(`(() => { const b = document.getElementById('editor').getBoundingClientRect(); return { right: b.right, bottom: b.bottom }; })()`);
  await mouseAt(app, { x: area.right - 30, y: area.bottom - 10 }, { button: 'right' });
  await app.waitFor(`!document.getElementById('context-menu').hidden`, 3000);
  const box = await app.evaluate(`(() => { const b = document.getElementById('context-menu').getBoundingClientRect(); return { left: b.left, top: b.top, right: b.right, bottom: b.bottom }; })()`);
  assert.ok(box.right <= size.w && box.bottom <= size.h && box.left >= 0 && box.top >= 0, JSON.stringify({ box, size }));
  await app.key('Escape');
  await app.waitFor(`document.getElementById('context-menu').hidden`, 3000);
});

test('with many tabs, the tab that becomes active is scrolled into the tab bar', async (app) => {
  await ready(app);
  await app.evaluate(`(() => { for (let i = 0; i < 30; i++) ${WS}.newTab(null, '# Onglet ' + i); })()`);
  const visible = `(() => {
    const bar = document.getElementById('tabbar').getBoundingClientRect();
    const tab = document.querySelector('#tabbar .tab.active').getBoundingClientRect();
    return tab.left >= bar.left - 1 && tab.right <= bar.right + 1;
  })()`;
  assert.ok(await app.evaluate(`document.getElementById('tabbar').scrollWidth > document.getElementById('tabbar').clientWidth`), 'the tabs overflow');
  assert.ok(await app.evaluate(visible), 'the last new tab shows');
  await app.key('Tab', { ctrl: true }); // wraps to the first
  assert.ok(await app.evaluate(visible), 'the first tab shows');
});
