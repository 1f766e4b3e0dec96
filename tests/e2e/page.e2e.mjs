// The page in the real window: its regions and texts, the CSS-only menus, the theme choice
// with its colours and its storing, reading mode, and a screenshot of each theme.
import { test, assert } from './harness.mjs';

const THEMES = ['clair', 'sombre', 'zen', 'sepia', 'psy', 'neon'];

const css = (selector, prop) =>
  `getComputedStyle(document.querySelector(${JSON.stringify(selector)})).getPropertyValue(${JSON.stringify(prop)}).trim()`;
const rgb = (hex) => {
  const n = parseInt(hex.slice(1), 16);
  return `rgb(${n >> 16}, ${(n >> 8) & 255}, ${n & 255})`;
};

// Records every program command the page sends, with its outcome, before passing it on.
const RECORD_INVOKES = `(() => {
  const shell = window.pennaroShell;
  const original = shell.invoke.bind(shell);
  window.__invokes = [];
  shell.invoke = (command, args) => {
    const entry = { command, args, outcome: 'pending' };
    window.__invokes.push(entry);
    const reply = original(command, args);
    reply.then(() => { entry.outcome = 'ok'; }, (e) => { entry.outcome = 'failed: ' + e; });
    return reply;
  };
  return true;
})()`;

const CHOOSE_THEME = (name) => `(() => {
  const select = document.getElementById('theme-select');
  select.focus();
  select.value = ${JSON.stringify(name)};
  select.dispatchEvent(new Event('change', { bubbles: true }));
  return document.body.className;
})()`;

test('regions and start texts are in place', async (app) => {
  const facts = await app.evaluate(`(() => {
    const text = (id) => document.getElementById(id)?.textContent ?? null;
    const shown = (id) => { const el = document.getElementById(id); return !!el && getComputedStyle(el).display !== 'none'; };
    return {
      title: document.title,
      lang: document.documentElement.lang,
      theme: [...document.body.classList].filter((c) => c.startsWith('theme-')),
      menus: [...document.querySelectorAll('#menubar .menu-trigger')].map((t) => t.textContent),
      toolbar: document.querySelectorAll('#toolbar [data-cmd]').length,
      actions: document.querySelectorAll('#menubar [data-action]').length,
      path: text('path'),
      counterShown: shown('counter'),
      version: text('app-version'),
      visible: ['menubar', 'toolbar', 'workspace', 'editor', 'statusbar'].filter(shown),
      hidden: ['tabbar-if-empty', 'search-bar', 'reading-exit', 'outline-panel', 'stats-panel', 'context-menu',
        'link-modal', 'wikilink-modal', 'prefs-modal', 'presentation']
        .filter((id) => id === 'tabbar-if-empty'
          ? document.getElementById('tabbar').children.length === 0 && !shown('tabbar')
          : !shown(id)),
      dropdownsShown: [...document.querySelectorAll('.dropdown')].filter((d) => getComputedStyle(d).display !== 'none').length,
    };
  })()`);
  assert.equal(facts.title, 'Pennaro');
  assert.equal(facts.lang, 'fr');
  assert.deepEqual(facts.menus, ['Fichier', 'Affichage', 'Outils', 'Aide']);
  assert.equal(facts.toolbar, 20);
  assert.equal(facts.actions, 18);
  assert.deepEqual(facts.visible, ['menubar', 'toolbar', 'workspace', 'editor', 'statusbar']);
  // The tab bar counts as hidden only while it is empty: start-up may already have opened a tab.
  assert.deepEqual(facts.hidden.filter((id) => id !== 'tabbar-if-empty'), ['search-bar', 'reading-exit',
    'outline-panel', 'stats-panel', 'context-menu', 'link-modal', 'wikilink-modal', 'prefs-modal', 'presentation']);
  assert.equal(facts.dropdownsShown, 0, 'no menu is open at start');
  assert.equal(facts.counterShown, true);
  assert.match(facts.version, /^(—|0\.66\.0)$/);
  assert.deepEqual(facts.theme, ['theme-clair']);
  // The editor area fills what the bars leave.
  const editorHeight = await app.evaluate(`document.getElementById('editor').getBoundingClientRect().height`);
  const windowHeight = await app.evaluate('window.innerHeight');
  assert.ok(editorHeight > windowHeight * 0.6, `editor ${editorHeight}px of ${windowHeight}px`);
});

test('a menu opens with the focus and closes without it', async (app) => {
  const dropdownShown = (index) => `getComputedStyle(document.querySelectorAll('.dropdown')[${index}]).display !== 'none'`;
  await app.click('#menubar .menu-item:nth-child(2) .menu-trigger');
  assert.equal(await app.evaluate(dropdownShown(1)), true, 'Affichage open after a click on its title');
  assert.equal(await app.evaluate(dropdownShown(0)), false);
  // The theme choice sits in that list: with the focus on it, the list stays open.
  await app.evaluate(`document.getElementById('theme-select').focus()`);
  assert.equal(await app.evaluate(dropdownShown(1)), true, 'open while the theme choice has the focus');
  await app.click('#statusbar');
  await app.evaluate(`document.activeElement && document.activeElement.blur()`);
  assert.equal(await app.evaluate(dropdownShown(1)), false, 'closed once the focus left it');
});

test('choosing sombre recolours the page and stores the theme', async (app) => {
  await app.evaluate(RECORD_INVOKES);
  assert.equal(await app.evaluate(css('body', 'background-color')), rgb('#f4f3ee'));
  assert.equal(await app.evaluate(css('#editor', 'background-color')), rgb('#ffffff'));

  // As a user does it: open Affichage, move to the choice, step from Clair to the next theme.
  await app.click('#menubar .menu-item:nth-child(2) .menu-trigger');
  await app.evaluate(`document.getElementById('theme-select').focus()`);
  await app.key('ArrowDown');
  await app.waitFor(`document.body.classList.contains('theme-sombre')`, 5000);
  assert.equal(await app.evaluate(`document.getElementById('theme-select').value`), 'sombre');
  assert.equal(await app.evaluate(css('body', 'background-color')), rgb('#131419'));
  assert.equal(await app.evaluate(css('#editor', 'background-color')), rgb('#1c1d23'));

  const call = await app.waitFor(`(() => {
    const c = window.__invokes.find((i) => i.command === 'set_theme');
    return c && c.outcome !== 'pending' ? c : null;
  })()`, 10000);
  assert.deepEqual(call.args, { theme: 'sombre' });
  assert.equal(call.outcome, 'ok');
  assert.equal(JSON.parse(app.readConfig()).theme, 'sombre');

  // Back to clair while reading: the reading-mode class stays.
  await app.evaluate(`document.body.classList.add('reading-mode')`);
  const classes = await app.evaluate(CHOOSE_THEME('clair'));
  assert.deepEqual(classes.split(' ').sort(), ['reading-mode', 'theme-clair']);
  assert.equal(await app.evaluate(css('body', 'background-color')), rgb('#f4f3ee'));
  assert.equal(await app.evaluate(css('#editor', 'background-color')), rgb('#ffffff'));
});

test('a theme that cannot be stored stays applied', async (app) => {
  await app.evaluate(`(() => {
    const shell = window.pennaroShell;
    const original = shell.invoke.bind(shell);
    shell.invoke = (command, args) => command === 'set_theme' ? Promise.reject('disque plein') : original(command, args);
    return true;
  })()`);
  await app.evaluate(CHOOSE_THEME('neon'));
  await app.evaluate('new Promise((resolve) => setTimeout(resolve, 200))');
  assert.equal(await app.evaluate(`document.body.className`), 'theme-neon');
  assert.equal(await app.evaluate(css('body', 'background-color')), rgb('#0b0f17'));
  const stored = app.readConfig();
  assert.ok(stored === null || JSON.parse(stored).theme !== 'neon', 'nothing stored');
});

test('each theme has its colours, and a screenshot', async (app) => {
  const expected = {
    clair: ['#f4f3ee', '#ebe9e1', '#ffffff'], sombre: ['#131419', '#191a20', '#1c1d23'],
    zen: ['#ebe6d6', '#e1dcc8', '#f3efde'], sepia: ['#efe3c8', '#e6d6b3', '#f7ecd1'],
    psy: ['#150a26', '#1d0e36', '#1a0b2e'], neon: ['#0b0f17', '#0f1420', '#0d1320'],
  };
  // Open the outline panel and the search bar so the screenshots show most surfaces.
  await app.evaluate(`(() => {
    document.getElementById('search-bar').hidden = false;
    document.getElementById('outline-panel').hidden = false;
    return true;
  })()`);
  // Some text in the editor, when it is mounted, so the document's colours show too.
  await app.click('#editor');
  await app.type('Un paragraphe pour juger des couleurs du thème.');
  for (const theme of THEMES) {
    await app.evaluate(CHOOSE_THEME(theme));
    await app.evaluate(`document.getElementById('theme-select').blur()`);
    const [bg, chrome, panel] = expected[theme];
    assert.equal(await app.evaluate(css('body', 'background-color')), rgb(bg), theme);
    assert.equal(await app.evaluate(css('#toolbar', 'background-color')), rgb(chrome), theme);
    assert.equal(await app.evaluate(css('#editor', 'background-color')), rgb(panel), theme);
    const shadow = await app.evaluate(css('.dropdown', 'box-shadow'));
    assert.equal(shadow.includes('0.7'), theme === 'sombre', `${theme} shadow ${shadow}`);
    await app.screenshot(`theme-${theme}.png`);
  }
});

test('reading mode hides the bars and shows its exit', async (app) => {
  await app.evaluate(`(() => {
    document.getElementById('search-bar').hidden = false;
    document.body.classList.add('reading-mode');
    return true;
  })()`);
  const shown = await app.evaluate(`['menubar', 'tabbar', 'toolbar', 'search-bar', 'statusbar', 'reading-exit', 'editor']
    .filter((id) => getComputedStyle(document.getElementById(id)).display !== 'none')`);
  assert.deepEqual(shown, ['reading-exit', 'editor']);
  assert.equal(await app.evaluate(css('#reading-exit', 'position')), 'fixed');
  assert.equal(await app.evaluate(css('#editor', 'padding')), '40px 24px');
  await app.evaluate(`document.body.classList.remove('reading-mode')`);
  assert.notEqual(await app.evaluate(css('#search-bar', 'display')), 'none', 'an open search bar comes back');
});
