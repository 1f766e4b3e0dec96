// The configuration store as the page reaches it: commands through the real bridge,
// config.json checked byte for byte on disk.
import { test, assert } from './harness.mjs';

const KEYS = [
  'recent_files', 'session_files', 'theme', 'editor_width', 'autosave_interval_s', 'slide_separator',
  'reading_wpm', 'date_format', 'datetime_format', 'auto_close_pairs', 'pdf_author', 'html_inline_images',
  'html_css_path', 'outline_collapsed', 'window_w', 'window_h', 'window_x', 'window_y',
];

const invoke = (app, command, args = {}) =>
  app.evaluate(`window.pennaroShell.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})`);

// The file's layout is two-space indentation with no final line feed, which is exactly what
// JSON.stringify(value, null, 2) writes for the record the page receives.
function assertFileHolds(app, config) {
  const text = app.readConfig();
  assert.equal(text, JSON.stringify(config, null, 2));
  assert.ok(text.startsWith('{\n  "recent_files": '));
  assert.ok(text.endsWith('\n}'));
}

test('set_theme then get_config: the page sees the change and the file holds it', async (app) => {
  assert.equal(await invoke(app, 'set_theme', { theme: 'sombre' }), null);
  const config = await invoke(app, 'get_config');
  assert.deepEqual(Object.keys(config), KEYS);
  assert.equal(config.theme, 'sombre');
  assert.equal(await invoke(app, 'get_theme'), 'sombre');
  assertFileHolds(app, config);
  assert.ok(app.readConfig().includes('\n  "theme": "sombre",\n'));
});

test('a hand-edited file loads whole and loses its unknown keys at the next save', async (app) => {
  const before = await invoke(app, 'get_config');
  assert.deepEqual(before.recent_files, ['D:\\Notes\\Idées.md']);
  assert.equal(before.window_x, -1920);
  assert.deepEqual(before.outline_collapsed, { 'D:\\Notes\\Idées.md': ['2Introduction'] });
  assert.equal(await invoke(app, 'set_theme', { theme: 'nuit' }), null);
  const after = await invoke(app, 'get_config');
  assert.equal(after.theme, 'nuit');
  assertFileHolds(app, after);
  const text = app.readConfig();
  assert.ok(!text.includes('zoom'));
  assert.ok(text.includes('"D:\\\\Notes\\\\Idées.md"'));
  assert.ok(text.includes('"window_x": -1920,'));
}, {
  config: '{"recent_files":["D:\\\\Notes\\\\Idées.md"],"zoom":[1.5,{"a":null}],"window_x":-1920,' +
    '"outline_collapsed":{"D:\\\\Notes\\\\Idées.md":["2Introduction"]}}\n',
});

test('a damaged file gives the defaults and is replaced only by a save', async (app) => {
  const damaged = '\uFEFF{"theme":"zen"}';
  assert.equal((await invoke(app, 'get_config')).theme, 'clair');
  assert.equal(await invoke(app, 'set_prefs', { prefs: { editor_width: 900 } }).catch((e) => e.message),
    'invalid args `prefs` for command `set_prefs`: missing field `autosave_interval_s`');
  assert.equal(app.readConfig(), damaged);
  await invoke(app, 'set_window_geometry', { w: 1280, h: 820, x: -8, y: -8 });
  const config = await invoke(app, 'get_config');
  assert.equal(config.theme, 'clair');
  assert.equal(config.window_x, -8);
  assertFileHolds(app, config);
}, { config: '\uFEFF{"theme":"zen"}' });
