// export_pdf called from the real page, the written file read back with poppler and qpdf.
import { test, assert } from './harness.mjs';
import { writeFileSync, existsSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';

// A real 1 x 1 PNG.
const PNG_BASE64 =
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==';

function invoke(app, args) {
  return app.evaluate(`window.pennaroShell.invoke('export_pdf', ${JSON.stringify(args)})`);
}

function tool(name, ...args) {
  return execFileSync(name, args, { encoding: 'utf8' });
}

test('export_pdf writes the A4 document with cover page, contents, fonts and images', async (app) => {
  writeFileSync(join(app.docsDir, 'logo.png'), Buffer.from(PNG_BASE64, 'base64'));
  const path = join(app.docsDir, 'compte-rendu.pdf');
  const reply = await invoke(app, {
    path,
    markdown: '# Titre\n\nUn **paragraphe** avec `du code` et [[Autre]].\n\n- un\n- deux\n\n![logo](logo.png)\n\n![absente](absente.png)\n',
    current: join(app.docsDir, 'Note.md'),
    author: 'Jeanne Dupont',
    date: '16 décembre 2026',
  });
  assert.equal(reply, null);
  tool('qpdf', '--check', path);
  const info = tool('pdfinfo', path);
  assert.match(info, /Title:\s+compte-rendu\n/);
  assert.match(info, /Pages:\s+3\n/);
  assert.match(info, /A4/);
  const text = tool('pdftotext', path, '-');
  const pages = text.split('\f');
  assert.match(pages[0], /compte-rendu[\s\S]*Jeanne Dupont[\s\S]*16 décembre 2026[\s\S]*Exporté depuis Pennaro[\s\S]*1\s*\/\s*3/);
  assert.match(pages[1], /Table des matières[\s\S]*1\.\s+Titre[\s\S]*2\s*\/\s*3/);
  assert.match(pages[2], /1\s+Titre/);
  assert.match(pages[2], /Un paragraphe avec du code et Autre\s*\./);
  assert.match(pages[2], /\[Image manquante : absente \(absente\.png\)\]/);
  assert.match(pages[2], /3\s*\/\s*3/);
  const fonts = tool('pdffonts', path);
  assert.match(fonts, /CID TrueType\s+Identity-H\s+yes yes yes/);
  const images = tool('pdfimages', '-list', path);
  assert.match(images, /\n\s+3\s+0 image\s+1\s+1\s+rgb\s+3\s+8/);
}, { files: { 'Note.md': '# Titre' } });

test('export_pdf refuses a missing author and reports a missing folder', async (app) => {
  const path = join(app.docsDir, 'out.pdf');
  await assert.rejects(invoke(app, { path, markdown: '# a', current: null, date: '' }), {
    message: 'invalid args `author` for command `export_pdf`: command export_pdf missing required key author',
  });
  assert.equal(existsSync(path), false);
  await assert.rejects(
    invoke(app, { path: join(app.docsDir, 'absent', 'out.pdf'), markdown: 'a', current: null, author: '', date: '' }),
    { message: 'No such file or directory (os error 2)' },
  );
});
