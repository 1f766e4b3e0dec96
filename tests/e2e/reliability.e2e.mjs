// What a page call, a file or a document may hold must never freeze or kill the window.
import http from 'node:http';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { test, assert } from './harness.mjs';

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

test('a slow command leaves the window answering; the commands behind it keep their order', async (app) => {
  const server = await silentServer();
  try {
    const started = await app.evaluate(`(() => {
      window.__order = [];
      const t0 = performance.now();
      const note = (name) => () => window.__order.push([name, performance.now() - t0]);
      window.pennaroShell.invoke('export_pdf', { path: ${JSON.stringify(path.join(app.docsDir, 'out.pdf'))},
        markdown: '# Titre\\n\\n![img](${server.url}a.png)\\n', current: null, author: '', date: '' })
        .then(note('export'), note('export-failed'));
      window.pennaroShell.invoke('set_theme', { theme: 'sombre' }).then(note('set_theme'));
      window.pennaroShell.invoke('get_theme', {}).then((theme) => window.__order.push(['get_theme:' + theme, performance.now() - t0]));
      return true;
    })()`);
    assert.ok(started);
    // The window's own calls and the page itself answer while the export waits for the image.
    const t = await app.evaluate(`(async () => {
      const t0 = performance.now();
      await window.pennaroShell.call('window', 'inner_size', {});
      return performance.now() - t0;
    })()`);
    assert.ok(t < 2000, `the window answered after ${t} ms`);
    assert.deepEqual(await app.evaluate('window.__order.length'), 0);
    await app.waitFor('window.__order.length === 3', 30000);
    const order = await app.evaluate('window.__order.map(([name]) => name)');
    assert.deepEqual(order, ['export', 'set_theme', 'get_theme:sombre']);
  } finally {
    await server.close();
  }
}, { timeoutMs: 90000 });

const EDITOR = `document.querySelector('#editor .ProseMirror').editor`;
const MARKDOWN = `${EDITOR}.storage.markdown.getMarkdown()`;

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
