// export_html called from the real page, checked on disk.
import { test, assert } from './harness.mjs';
import { readFileSync, writeFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';

// A real 1 x 1 PNG.
const PNG_BASE64 =
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==';

function invoke(app, args) {
  return app.evaluate(`window.pennaroShell.invoke('export_html', ${JSON.stringify(args)})`);
}

test('export_html writes the standalone page with inlined images', async (app) => {
  writeFileSync(join(app.docsDir, 'logo.png'), Buffer.from(PNG_BASE64, 'base64'));
  const path = join(app.docsDir, 'rapport.final.html');
  const reply = await invoke(app, {
    path,
    markdown: '# Titre\n\nx^2^ et H~2~O, ~~barré~~\n\n- [x] fait\n\n![logo](logo.png)\n',
    current: join(app.docsDir, 'Note.md'),
    inlineImages: true,
    cssPath: null,
  });
  assert.equal(reply, null);
  const page = readFileSync(path, 'utf8');
  assert.ok(page.startsWith('<!DOCTYPE html>\n<html lang="fr"><head>\n<meta charset="utf-8">\n'), page);
  assert.ok(page.includes('<title>rapport.final</title>\n<style>\nbody { font-family:'));
  assert.ok(page.includes('<h1>Titre</h1>'));
  assert.ok(page.includes('x<sup>2</sup> et H<sub>2</sub>O, <del>barré</del>'));
  assert.ok(page.includes('<input type="checkbox" checked="" disabled="" /> fait'));
  assert.ok(page.includes(`<img src="data:image/png;base64,${PNG_BASE64}" alt="logo" />`));
  assert.ok(page.endsWith('\n</body></html>\n'));
}, { files: { 'Note.md': '# Titre' } });

test('export_html reports the system error and refuses a null inlineImages', async (app) => {
  const missing = join(app.docsDir, 'absent', 'out.html');
  await assert.rejects(invoke(app, { path: missing, markdown: 'a', current: null, inlineImages: false }), {
    message: 'No such file or directory (os error 2)',
  });
  const path = join(app.docsDir, 'out.html');
  await assert.rejects(invoke(app, { path, markdown: 'a', current: null, inlineImages: null, cssPath: null }), (error) =>
    error.message.startsWith('invalid args `inlineImages` for command `export_html`: invalid type: '),
  );
  assert.equal(existsSync(path), false);
});
