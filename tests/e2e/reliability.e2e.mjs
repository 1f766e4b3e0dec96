// What a page call, a file or a document may hold must never freeze or kill the window.
import http from 'node:http';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test, assert } from './harness.mjs';

const EDITOR = `document.querySelector('#editor .ProseMirror').editor`;
const MARKDOWN = `${EDITOR}.storage.markdown.getMarkdown()`;

const invoke = (command, args) =>
  `window.pennaroShell.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)}).then((v) => ({ ok: true, v }), (e) => ({ ok: false, e: String(e) }))`;

// A loopback server that takes every request and never answers it.
async function silentServer() {
  const sockets = new Set();
  const server = http.createServer(() => {});
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => {
      for (const socket of sockets) socket.destroy();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

test('read_file on a pipe answers with the error and the other commands go on answering', async (app) => {
  const fifo = path.join(app.docsDir, 'x.md');
  execFileSync('mkfifo', [fifo]);
  const reply = await app.evaluate(invoke('read_file', { path: fifo }));
  assert.equal(reply.ok, false);
  assert.match(reply.e, /not a regular file/);
  const config = await app.evaluate(invoke('get_config', {}));
  assert.equal(config.ok, true);
  assert.equal(config.v.theme, 'clair');
});

test('a slow command leaves the window answering; the requests behind it keep their order', async (app) => {
  await app.waitFor(`!!(${EDITOR})`, 15000);
  await app.evaluate(`${EDITOR}.commands.setContent('', false)`);
  await app.waitFor(`(window.focus(), ${EDITOR}.commands.focus('end'), document.hasFocus() && ${EDITOR}.isFocused)`, 10000);
  const server = await silentServer();
  try {
    await app.evaluate(`(() => {
      window.__order = [];
      const note = (name) => () => window.__order.push(name);
      window.pennaroShell.invoke('export_pdf', { path: ${JSON.stringify(path.join(app.docsDir, 'out.pdf'))},
        markdown: '# Titre\\n\\n![img](${server.url}a.png)\\n', current: null, author: '', date: '' })
        .then(note('export'), note('export-failed'));
      window.pennaroShell.call('window', 'inner_size', {}).then(note('inner_size'));
      window.pennaroShell.invoke('set_theme', { theme: 'sombre' }).then(note('set_theme'));
      window.pennaroShell.invoke('get_theme', {}).then((theme) => window.__order.push('get_theme:' + theme));
      return true;
    })()`);
    // The export waits for the image; meanwhile the window takes keys and the page answers.
    const started = Date.now();
    await app.type('tapé pendant');
    await app.waitFor(`${MARKDOWN} === 'tapé pendant'`, 3000);
    assert.ok(Date.now() - started < 3000, 'the window took the keys late');
    assert.deepEqual(await app.evaluate('window.__order'), []);
    await app.waitFor('window.__order.length === 4', 30000);
    assert.deepEqual(await app.evaluate('window.__order'), ['export', 'inner_size', 'set_theme', 'get_theme:sombre']);
  } finally {
    await server.close();
  }
}, { timeoutMs: 90000 });


test('a click on a relative link or a wikilink in reading mode keeps the page and its text', async (app) => {
  await app.waitFor(`!!(${EDITOR})`, 15000);
  const text = 'Voir [la suite](suite.md), [ici](#plus bas) et [[Page]].\n\nfin du texte tapé';
  await app.evaluate(`${EDITOR}.commands.setContent(${JSON.stringify(text)}, true), window.__sameLoad = true`);
  const before = await app.evaluate(MARKDOWN);
  await app.evaluate('window.pennaroViews.toggleReadingMode(), true');
  await app.waitFor(`document.body.classList.contains('reading-mode')`, 3000);
  const links = await app.evaluate(`[...document.querySelectorAll('#editor .ProseMirror a')].length`);
  assert.ok(links >= 2, `links shown: ${links}`);
  for (let i = 0; i < links; i++) {
    await app.evaluate(`document.querySelectorAll('#editor .ProseMirror a')[${i}].setAttribute('data-probe', '${i}'), true`);
    await app.click(`#editor .ProseMirror a[data-probe="${i}"]`);
    await new Promise((r) => setTimeout(r, 700));
    assert.equal(await app.evaluate('window.__sameLoad === true'), true, `link ${i} reloaded the page`);
  }
  assert.equal(await app.evaluate('location.href'), 'pennaro://localhost/index.html');
  assert.equal(await app.evaluate(MARKDOWN), before);
  // A script may not navigate the page away either, to its own origin included.
  await app.evaluate(`location.href = 'pennaro://localhost/autre.md'`);
  await new Promise((r) => setTimeout(r, 700));
  assert.equal(await app.evaluate('window.__sameLoad === true'), true);
  assert.equal(await app.evaluate(MARKDOWN), before);
});

// Stands in for the system's opener: records the length of what it was given.
function stubOpener(dir) {
  const bin = path.join(dir, 'bin');
  fs.mkdirSync(bin, { recursive: true });
  const log = path.join(dir, 'opened.txt');
  fs.writeFileSync(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s' "$1" | wc -c >> '${log}'\n`, { mode: 0o755 });
  return { bin, log };
}
const openerDir = fs.mkdtempSync(path.join(os.tmpdir(), 'pennaro-opener-'));
const opener = stubOpener(openerDir);
process.on('exit', () => fs.rmSync(openerDir, { recursive: true, force: true }));

test('a double-click on a 60,000-character link answers and the program lives', async (app) => {
  await app.waitFor(`!!(${EDITOR})`, 15000);
  const web = 'https://diagrammes.example/svg/' + 'A'.repeat(60000);
  const local = 'schema-' + 'b'.repeat(60000) + '.md';
  await app.evaluate(`${EDITOR}.commands.setContent(${JSON.stringify(`[web](${web}) et [local](${local})`)}, false)`);
  await app.evaluate(`(() => { window.__alerts = []; window.alert = (m) => window.__alerts.push(String(m)); return true; })()`);
  const dblclick = (index) => app.evaluate(`(() => {
    const event = new MouseEvent('dblclick', { bubbles: true, cancelable: true, button: 0 });
    document.querySelectorAll('#editor a')[${index}].dispatchEvent(event);
    return event.defaultPrevented;
  })()`);
  // Outside the pattern: refused with the shell's text.
  assert.equal(await dblclick(1), true);
  await app.waitFor('window.__alerts.length === 1', 5000);
  assert.match((await app.evaluate('window.__alerts'))[0], /^Impossible d'ouvrir : Scoped command argument at position 0 was found, but failed regex validation /);
  // Inside it: handed whole to the system's opener.
  assert.equal(await dblclick(0), true);
  const deadline = Date.now() + 10000;
  while (!(fs.existsSync(opener.log) && fs.readFileSync(opener.log, 'utf8').trim()) && Date.now() < deadline) {
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.equal(Number(fs.readFileSync(opener.log, 'utf8').trim()), web.length);
  assert.equal(await app.evaluate('window.__alerts.length'), 1);
  assert.equal(app.exited, false);
  assert.equal(await app.evaluate(`window.pennaroShell.invoke('get_theme', {})`), 'clair');
}, { env: { PATH: `${opener.bin}:${process.env.PATH}` } });

test('a lone surrogate in the text is saved as U+FFFD; arguments that are not JSON are said to be so', async (app) => {
  const file = path.join(app.docsDir, 'surrogate.md');
  const reply = await app.evaluate(invoke('write_file', { path: file, content: 'avant \ud800 après' }));
  assert.deepEqual(reply, { ok: true, v: null });
  assert.equal(fs.readFileSync(file, 'utf8'), 'avant \ufffd après');
  // Past the page's writer, straight on the channel: the text reaches the host as it is.
  const raw = await app.evaluate(`new Promise((resolve) => {
    const channel = new QWebChannel(qt.webChannelTransport, (c) => {
      const host = c.objects.pennaroHost;
      host.replied.connect((id, ok, payload) => { if (id === -7) resolve({ ok, payload: JSON.parse(payload) }); });
      host.invoke(-7, 'write_file', '{"path": "x.md", ');
    });
  })`);
  assert.equal(raw.ok, false);
  assert.match(raw.payload, /^invalid args: not JSON/);
  assert.equal(fs.existsSync(path.join(app.docsDir, 'x.md')), false);
});

const SCREEN = { width: 1920, height: 1080 };  // the harness's display

test('a restored 30000 × 30000 size opens a window no larger than the screen, on the screen', async (app) => {
  await app.waitFor(`window.pennaroShell.call('window', 'inner_size', {}).then((s) => s.width < 30000)`, 10000);
  const size = await app.evaluate(`window.pennaroShell.call('window', 'outer_size', {})`);
  assert.ok(size.width <= SCREEN.width && size.height <= SCREEN.height, JSON.stringify(size));
  assert.ok(size.width >= 720 && size.height >= 480, JSON.stringify(size));
  const position = await app.evaluate(`window.pennaroShell.call('window', 'outer_position', {})`);
  assert.ok(position.x >= 0 && position.y >= 0, JSON.stringify(position));
  assert.ok(position.x + size.width <= SCREEN.width && position.y + size.height <= SCREEN.height, JSON.stringify(position));
  // A size asked for later is held to the screen the same way; one that fits is taken as it is.
  await app.evaluate(`window.pennaroShell.call('window', 'set_size', { width: 8000, height: 8000 })`);
  const asked = await app.evaluate(`window.pennaroShell.call('window', 'outer_size', {})`);
  assert.ok(asked.width <= SCREEN.width && asked.height <= SCREEN.height, JSON.stringify(asked));
  await app.evaluate(`window.pennaroShell.call('window', 'set_size', { width: 1000, height: 700 })`);
  await app.waitFor(`window.pennaroShell.call('window', 'inner_size', {}).then((s) => s.width === 1000 && s.height === 700)`, 5000);
}, { config: { window_w: 30000, window_h: 30000, window_x: -32000, window_y: 50000 } });

const PDF_QUOTE_LEVELS = 100000;

test('100,000 nested quotes export to HTML and to PDF, and the program lives', async (app) => {
  const html = path.join(app.docsDir, 'profond.html');
  const quotes = (levels) => '> '.repeat(levels) + 'fond du puits';
  const reply = await app.evaluate(`window.pennaroShell.invoke('export_html', { path: ${JSON.stringify(html)},
    markdown: ${JSON.stringify(quotes(100000))}, current: null, inlineImages: false, cssPath: null }).then(() => 'ok', String)`);
  assert.equal(reply, 'ok');
  const page = fs.readFileSync(html, 'utf8');
  assert.equal(page.split('<blockquote>').length - 1, 100000);
  assert.ok(page.includes('fond du puits'));

  const pdf = path.join(app.docsDir, 'profond.pdf');
  const pdfReply = await app.evaluate(`window.pennaroShell.invoke('export_pdf', { path: ${JSON.stringify(pdf)},
    markdown: ${JSON.stringify(quotes(PDF_QUOTE_LEVELS))}, current: null, author: '', date: '' }).then(() => 'ok', String)`);
  assert.equal(pdfReply, 'ok');
  assert.equal(fs.readFileSync(pdf).subarray(0, 5).toString(), '%PDF-');
  execFileSync('qpdf', ['--check', pdf], { stdio: 'ignore' });  // throws on a damaged file
  assert.equal(await app.evaluate(`window.pennaroShell.invoke('get_theme', {})`), 'clair');
}, { timeoutMs: 120000 });
