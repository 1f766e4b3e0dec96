// Start-up, preferences and window geometry in the real window.
import { test, assert } from './harness.mjs';
import { EDITOR, config, eventually, ready } from './workspace-helpers.mjs';

const PREFS = 'window.pennaro.prefs';

test('with nothing stored the page starts with one untitled tab, the defaults and the version', async (app) => {
  await ready(app);
  assert.deepEqual(await app.evaluate(`[...document.querySelectorAll('#tabbar .tab-label')].map((e) => e.textContent)`), ['Sans titre']);
  assert.equal(await app.evaluate(`document.getElementById('path').textContent`), '(nouveau document)');
  assert.equal(await app.evaluate(`document.getElementById('counter').textContent`), '0 caractères');
  assert.equal(await app.evaluate(`document.getElementById('app-version').textContent`), '0.66.0');
  assert.equal(await app.evaluate(`document.documentElement.style.getPropertyValue('--editor-width')`), '820px');
}, { config: 'not json at all' });

test('stored preferences and theme are applied at start', async (app) => {
  await ready(app);
  assert.equal(await app.evaluate(`document.body.classList.contains('theme-sombre')`), true);
  assert.equal(await app.evaluate(`document.documentElement.style.getPropertyValue('--editor-width')`), '1000px');
  assert.equal(await app.evaluate(`${EDITOR}.extensionManager.extensions.find((e) => e.name === 'autoClosePairs').options.enabled`), false);
  assert.equal(await app.evaluate(`${EDITOR}.extensionManager.extensions.find((e) => e.name === 'editorShortcuts').options.dateFormat`), 'DD/MM/YYYY');
  await app.evaluate(`${PREFS}.openPrefs()`);
  assert.equal(await app.evaluate(`document.getElementById('pref-pdf-author').value`), 'Ada');
  assert.equal(await app.evaluate(`document.getElementById('pref-html-css').value`), '');
}, {
  config: { theme: 'sombre', editor_width: 1000, auto_close_pairs: false, date_format: 'DD/MM/YYYY', pdf_author: 'Ada', html_css_path: null },
});

test('the preferences dialog stores what it read from its fields', async (app) => {
  await ready(app);
  await app.evaluate(`${PREFS}.openPrefs()`);
  assert.equal(await app.evaluate(`document.getElementById('prefs-modal').hidden`), false);
  await app.evaluate(`(() => {
    const set = (id, v) => { document.getElementById(id).value = v; };
    set('pref-editor-width', '850.9');
    set('pref-autosave', '-5');
    set('pref-wpm', '49');
    set('pref-separator', 'h1');
    set('pref-date-format', '');
    set('pref-html-css', '  /tmp/style.css  ');
    document.getElementById('pref-html-inline').checked = false;
  })()`);
  await app.click('#prefs-ok');
  await app.waitFor(`document.getElementById('prefs-modal').hidden`, 3000);
  await eventually(() => assert.equal(config(app).editor_width, 850));
  const stored = config(app);
  assert.deepEqual(
    [stored.autosave_interval_s, stored.reading_wpm, stored.slide_separator, stored.date_format, stored.html_css_path, stored.html_inline_images],
    [30, 200, 'h1', 'YYYY-MM-DD', '/tmp/style.css', false],
  );
  assert.equal(await app.evaluate(`document.documentElement.style.getPropertyValue('--editor-width')`), '850px');

  // Cancel drops the edits.
  await app.evaluate(`${PREFS}.openPrefs()`);
  await app.evaluate(`document.getElementById('pref-wpm').value = '400'`);
  await app.click('#prefs-cancel');
  await app.waitFor(`document.getElementById('prefs-modal').hidden`, 3000);
  assert.equal(await app.evaluate(`${PREFS}.appConfig.reading_wpm`), 200);
});

test('the stored window geometry is restored at start', async (app) => {
  await ready(app);
  await app.waitFor(`window.pennaroShell.call('window', 'inner_size').then((s) => s.width === 900 && s.height === 600)`, 5000);
}, { config: { window_w: 900, window_h: 600, window_x: 30, window_y: 40 } });

test('resizing the window stores its geometry once the events stop', async (app) => {
  await ready(app);
  await app.evaluate(`window.pennaroShell.call('window', 'set_size', { width: 1010, height: 710 })`);
  await eventually(() => assert.deepEqual([config(app).window_w, config(app).window_h], [1010, 710]), 5000);
});

test('quitting with a modified document asks, and a no keeps the window', async (app) => {
  await ready(app);
  await app.waitFor(`(window.focus(), ${EDITOR}.commands.focus('end'), ${EDITOR}.isFocused)`, 10000);
  await app.type('x');
  await app.waitFor(`window.pennaro.workspace.state.dirty`, 3000);
  await app.evaluate(`window.asked = []; window.confirm = async (m) => { window.asked.push(m); return false; }`);
  await app.evaluate(`${PREFS}.quitApp()`);
  assert.deepEqual(await app.evaluate('window.asked'), ['Des modifications ne sont pas enregistrées.\nQuitter quand même ?']);
  assert.equal(app.child.exitCode, null);
});

test('quitting with nothing modified closes the window, and the program ends', async (app) => {
  await ready(app);
  await app.evaluate(`window.asked = []; window.confirm = async (m) => { window.asked.push(m); return true; }`);
  void app.evaluate(`${PREFS}.quitApp()`).catch(() => {});
  await eventually(() => assert.notEqual(app.child.exitCode ?? app.child.signalCode, null), 10000);
});
