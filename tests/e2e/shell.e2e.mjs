// The shell as the page sees it: the embedded page, the command channel,
// the permission list, the link opener and the window commands.
import { spawn } from 'node:child_process';
import http from 'node:http';
import path from 'node:path';
import { test, assert, sleep, withTimeout, trackProcess, ROOT, waitForNativeBox, waitForNoNativeBox } from './harness.mjs';

const DRAG_SOURCE = path.join(ROOT, 'build/host/tests/shell_drag_source/pennaro_drag_source');

// A real drag from another program: press on the source window, move onto ours, release.
async function dragFiles(app, files, from, to) {
  const source = trackProcess(spawn(DRAG_SOURCE, [String(from.x - 40), String(from.y - 40), ...files], {
    stdio: ['ignore', 'pipe', 'ignore'],
    env: { ...process.env, DISPLAY: app.display, QT_QPA_PLATFORM: 'xcb' },
  }));
  let output = '';
  source.stdout.on('data', (chunk) => (output += chunk));
  const exited = new Promise((resolve) => source.once('exit', (code) => resolve(code)));
  try {
    await withTimeout((async () => { while (!output.includes('ready')) await sleep(50); })(), 10000, 'drag source did not start');
    await sleep(300);
    await app.nativeXdotool(['mousemove', String(from.x), String(from.y)]);
    await app.nativeXdotool(['mousedown', '1']);
    for (let step = 1; step <= 10; step++) {
      const x = Math.round(from.x + ((to.x - from.x) * step) / 10);
      const y = Math.round(from.y + ((to.y - from.y) * step) / 10);
      await app.nativeXdotool(['mousemove', String(x), String(y)]);
      await sleep(50);
    }
    await sleep(200);
    await app.nativeXdotool(['mouseup', '1']);
    return await withTimeout(exited, 10000, 'drag source did not finish');
  } finally {
    if (source.exitCode === null) process.kill(source.pid, 'SIGKILL');
  }
}

const waitForDialog = waitForNativeBox;
const waitForNoDialog = waitForNoNativeBox;

test('the page comes from the asset table, titled Pennaro', async (app) => {
  assert.equal(await app.evaluate('document.title'), 'Pennaro');
  assert.equal(await app.evaluate('location.href'), 'pennaro://localhost/index.html');
  // The module ran (the bridge was there before it) and the stylesheet applied.
  assert.equal(await app.evaluate(`new URL(document.querySelector('script[type=module]').src).pathname`),
    '/assets/index-1SR-C0oX.js');
  assert.ok(await app.evaluate(`document.styleSheets.length > 0 && document.styleSheets[0].cssRules.length > 0`));
  // Any other path falls back to the page itself.
  const fallback = await app.evaluate(`new Promise((resolve) => {
    const frame = document.createElement('iframe');
    frame.onload = () => resolve(frame.contentDocument.title);
    frame.src = '/no/such/file';
    document.body.appendChild(frame);
  })`);
  assert.equal(fallback, 'Pennaro');
});

test('invoke of an unknown name fails with the shell text', async (app) => {
  await assert.rejects(app.evaluate(`window.pennaroShell.invoke('x', {})`), { message: 'Command x not found' });
  await assert.rejects(app.evaluate(`window.pennaroShell.invoke('Read_File')`), {
    message: 'Command Read_File not found',
  });
  // The rejection is the text itself, so the page's own prefix reads naturally.
  assert.equal(
    await app.evaluate(`window.pennaroShell.invoke('x').catch((e) => 'Erreur : ' + e)`),
    'Erreur : Command x not found',
  );
});

test('requests are answered in the order they were sent', async (app) => {
  const order = await app.evaluate(`(async () => {
    const seen = [];
    const calls = [];
    for (let i = 0; i < 50; i++) {
      calls.push(i % 2
        ? window.pennaroShell.invoke('missing_' + i).catch(() => seen.push(i))
        : window.pennaroShell.call('app', 'name').then(() => seen.push(i)));
    }
    await Promise.all(calls);
    return seen;
  })()`);
  assert.deepEqual(order, [...Array(50).keys()]);
});

test('shell open refuses targets outside the pattern', async (app) => {
  const refusal =
    'Scoped command argument at position 0 was found, but failed regex validation ' +
    '^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+';
  for (const target of ['/etc/passwd', 'Note.md', 'http://a', 'mailto:a', 'file:///etc/passwd']) {
    await assert.rejects(app.evaluate(`window.pennaroShell.call('shell', 'open', { path: ${JSON.stringify(target)} })`), {
      message: refusal,
    });
  }
});

test('built-in commands outside the list are refused, listed ones run', async (app) => {
  await assert.rejects(app.evaluate(`window.pennaroShell.call('window', 'destroy')`), /not allowed/);
  await assert.rejects(app.evaluate(`window.pennaroShell.call('fs', 'read_file', { path: '/etc/passwd' })`), /not allowed/);
  assert.equal(await app.evaluate(`window.pennaroShell.call('app', 'name')`), 'Pennaro');
  assert.equal(await app.evaluate(`window.pennaroShell.call('app', 'version')`), '0.66.0');
  assert.equal(await app.evaluate(`window.pennaroShell.call('window', 'title')`), 'Pennaro');
  await assert.rejects(app.evaluate(`window.pennaroShell.call('menu', 'new')`), /not supported/);
  // Arguments are checked before the command runs.
  await assert.rejects(app.evaluate(`window.pennaroShell.call('window', 'set_size', { width: 'wide', height: 700 })`), {
    message: /^invalid args `width` for command `set_size`: invalid type: /,
  });
});

test('window size and position in physical pixels, with their events', async (app) => {
  const size = await app.evaluate(`window.pennaroShell.call('window', 'inner_size')`);
  const scale = await app.evaluate(`window.pennaroShell.call('window', 'scale_factor')`);
  assert.deepEqual(size, { width: Math.round(1280 * scale), height: Math.round(820 * scale) });
  assert.equal(await app.evaluate(`window.pennaroShell.call('window', 'is_minimized')`), false);

  await app.evaluate(`(async () => {
    window.__events = [];
    window.__unlisten = [
      await window.pennaroShell.listen('window-resized', (e) => window.__events.push(['resized', e.payload])),
      await window.pennaroShell.listen('window-moved', (e) => window.__events.push(['moved', e.payload])),
    ];
  })()`);
  await app.evaluate(`window.pennaroShell.call('window', 'set_size', { width: 1000, height: 700 })`);
  await app.waitFor(`window.__events.some(([k, p]) => k === 'resized' && p.width === 1000 && p.height === 700)`);
  assert.deepEqual(await app.evaluate(`window.pennaroShell.call('window', 'inner_size')`), { width: 1000, height: 700 });

  await app.evaluate(`window.pennaroShell.call('window', 'set_position', { x: 40, y: 30 })`);
  await app.waitFor(`window.__events.some(([k]) => k === 'moved')`);
  const position = await app.evaluate(`window.pennaroShell.call('window', 'outer_position')`);
  assert.deepEqual(position, { x: 40, y: 30 });

  // Below the minimum size the window stops at 720 × 480 logical pixels.
  await app.evaluate(`window.pennaroShell.call('window', 'set_size', { width: 100, height: 100 })`);
  await app.waitFor(`window.pennaroShell.call('window', 'inner_size').then((s) => s.width === Math.round(720 * ${scale}))`);
  assert.deepEqual(await app.evaluate(`window.pennaroShell.call('window', 'inner_size')`), {
    width: Math.round(720 * scale),
    height: Math.round(480 * scale),
  });

  // After unlisten no more events arrive.
  await app.evaluate(`window.__unlisten.forEach((f) => f()); window.__events = []`);
  await app.evaluate(`window.pennaroShell.call('window', 'set_size', { width: 900, height: 600 })`);
  await app.waitFor(`window.pennaroShell.call('window', 'inner_size').then((s) => s.width === 900)`);
  assert.deepEqual(await app.evaluate('window.__events'), []);
});

test('events emitted by the page reach its listeners', async (app) => {
  const payload = await app.evaluate(`new Promise(async (resolve) => {
    await window.pennaroShell.listen('ping', (e) => resolve(e.payload));
    await window.pennaroShell.call('event', 'emit', { event: 'ping', payload: { n: 1, text: 'é' } });
  })`);
  assert.deepEqual(payload, { n: 1, text: 'é' });
  await assert.rejects(app.evaluate(`window.pennaroShell.listen('bad name!', () => {})`), /invalid value/);
});

test('alert returns at once, confirm answers through the dialog message', async (app) => {
  // The real boxes are native; record what the page sends instead.
  const sent = await app.evaluate(`(async () => {
    const calls = [];
    const original = window.pennaroShell.call;
    window.pennaroShell.call = (area, command, args) => {
      calls.push([area, command, args]);
      return Promise.resolve(args.buttons === 'YesNo' ? true : null);
    };
    const alertResult = window.alert('Bonjour');
    const answer = await window.confirm('Fermer ?');
    window.pennaroShell.call = original;
    return { alertResult: alertResult === undefined ? 'undefined' : alertResult, answer, calls };
  })()`);
  assert.deepEqual(sent.calls[0], ['dialog', 'message', { message: 'Bonjour' }]);
  assert.equal(sent.calls[1][0], 'dialog');
  assert.equal(sent.calls[1][2].buttons, 'YesNo');
  assert.equal(sent.alertResult, 'undefined');
  assert.equal(sent.answer, true);

  // The real alert does not wait for the box to be closed.
  const elapsed = await app.evaluate(`(() => { const t = performance.now(); alert('x'); return performance.now() - t; })()`);
  assert.ok(elapsed < 100, `alert took ${elapsed} ms`);
});

test('native message boxes: alert does not wait, confirm answers yes and no', async (app) => {
  // The box is on screen while the page goes on.
  assert.equal(await app.evaluate(`alert('Bonjour'), 'after'`), 'after');
  const titles = await waitForDialog(app);
  assert.deepEqual(titles, ['Pennaro', 'Pennaro']);
  await app.nativeKey('Return');
  await waitForNoDialog(app);

  // "Non" is the default button: Enter keeps what the question would discard; O answers "Oui".
  for (const [key, expected] of [['Return', false], ['o', true], ['Escape', false]]) {
    const answer = app.evaluate(`confirm('Fermer sans enregistrer ?').then((v) => ({ v, type: typeof v }))`);
    await waitForDialog(app);
    await app.nativeKey(key);
    assert.deepEqual(await answer, { v: expected, type: 'boolean' });
    await waitForNoDialog(app);
  }
});

test('file dialogs answer the chosen path, or null when cancelled', async (app) => {
  const note = path.join(app.docsDir, 'Note.md');
  const filters = [{ name: 'Markdown', extensions: ['md', 'markdown', 'mdown'] }];
  const opened = app.evaluate(`window.pennaroShell.call('dialog', 'open', ${JSON.stringify({ multiple: false, filters, defaultPath: note })})`);
  await waitForDialog(app);
  await app.nativeKey('Return');
  assert.equal(await opened, note);
  await waitForNoDialog(app);

  // Saving proposes the first filter's extension when the name has none.
  const saved = app.evaluate(`window.pennaroShell.call('dialog', 'save', ${JSON.stringify({
    filters: [{ name: 'Markdown', extensions: ['md'] }],
    defaultPath: path.join(app.docsDir, 'Nouveau'),
  })})`);
  await waitForDialog(app);
  await app.nativeKey('Return');
  assert.equal(await saved, path.join(app.docsDir, 'Nouveau.md'));
  await waitForNoDialog(app);

  const cancelled = app.evaluate(`window.pennaroShell.call('dialog', 'open', { filters: ${JSON.stringify(filters)} })`);
  await waitForDialog(app);
  await app.nativeKey('Escape');
  assert.equal(await cancelled, null);
}, { files: { 'Note.md': '# Note' } });

test('the web view prompt, print dialog, element full screen and clipboard work', async (app) => {
  const answer = app.evaluate(`prompt("URL de l'image :", 'abc')`);
  await waitForDialog(app);
  await app.nativeKey('ctrl+a');
  await app.nativeType('https://example.org/a.png');
  await app.nativeKey('Return');
  assert.equal(await answer, 'https://example.org/a.png');
  await waitForNoDialog(app);

  const cancelled = app.evaluate(`prompt('Tapez un numéro :')`);
  await waitForDialog(app);
  await app.nativeKey('Escape');
  assert.equal(await cancelled, null);
  await waitForNoDialog(app);

  assert.equal(await app.evaluate(`window.print(), 'asked'`), 'asked');
  const titles = await waitForDialog(app);
  assert.ok(titles.includes('Imprimer'), titles.join(', '));
  await app.nativeKey('Escape');
  await waitForNoDialog(app);

  await app.evaluate(`document.documentElement.requestFullscreen()`);
  await app.waitFor(`window.pennaroShell.call('window', 'is_fullscreen')`);
  assert.equal(await app.evaluate('document.fullscreenElement === document.documentElement'), true);
  await app.evaluate(`document.exitFullscreen()`);
  await app.waitFor(`window.pennaroShell.call('window', 'is_fullscreen').then((v) => !v)`);

  assert.equal(
    await app.evaluate(`navigator.clipboard.writeText('copié ✓').then(() => navigator.clipboard.readText())`),
    'copié ✓',
  );
});

test('files dragged onto the window arrive as one drop event with absolute paths', async (app) => {
  await app.evaluate(`window.pennaroShell.call('window', 'set_position', { x: 100, y: 100 })`);
  await app.waitFor(`window.pennaroShell.call('window', 'outer_position').then((p) => p.x === 100 && p.y === 100)`);
  await app.evaluate(`(async () => {
    window.__drops = [];
    await window.pennaroShell.listen('file-drop', (e) => window.__drops.push(e.payload));
  })()`);
  const files = [path.join(app.docsDir, 'Note.md'), path.join(app.docsDir, 'photo.png')];
  const status = await dragFiles(app, files, { x: 1600, y: 200 }, { x: 600, y: 400 });
  assert.equal(status, 0, 'the drop was accepted');
  const drops = await app.waitFor('window.__drops.length && window.__drops');
  const scale = await app.evaluate(`window.pennaroShell.call('window', 'scale_factor')`);
  assert.deepEqual(drops, [{ paths: files, position: { x: Math.round(500 * scale), y: Math.round(300 * scale) } }]);
}, { files: { 'Note.md': '# Note', 'photo.png': 'png' } });

test('drags inside the page stay with the page, as tab reordering needs', async (app) => {
  await app.evaluate(`window.pennaroShell.call('window', 'set_position', { x: 0, y: 0 })`);
  await app.waitFor(`window.pennaroShell.call('window', 'outer_position').then((p) => p.x === 0 && p.y === 0)`);
  await app.evaluate(`(() => {
    document.body.innerHTML = '<div id="a" draggable="true" style="position:absolute;left:100px;top:100px;width:100px;height:40px;background:#8cf">tab A</div>' +
      '<div id="b" style="position:absolute;left:500px;top:100px;width:100px;height:40px;background:#fc8">tab B</div>';
    window.__pageDrops = [];
    window.__fileDrops = 0;
    window.pennaroShell.listen('file-drop', () => window.__fileDrops++);
    a.addEventListener('dragstart', (e) => { e.dataTransfer.setData('text/plain', 'tab-0'); e.dataTransfer.effectAllowed = 'move'; });
    b.addEventListener('dragover', (e) => e.preventDefault());
    b.addEventListener('drop', (e) => { e.preventDefault(); window.__pageDrops.push(e.dataTransfer.getData('text/plain')); });
  })()`);
  await app.nativeXdotool(['mousemove', '150', '120']);
  await app.nativeXdotool(['mousedown', '1']);
  for (let x = 160; x <= 550; x += 30) { await app.nativeXdotool(['mousemove', String(x), '120']); await sleep(40); }
  await app.nativeXdotool(['mousemove', '550', '120']);
  await sleep(200);
  await app.nativeXdotool(['mouseup', '1']);
  assert.deepEqual(await app.waitFor('window.__pageDrops.length && window.__pageDrops', 5000), ['tab-0']);
  assert.equal(await app.evaluate('window.__fileDrops'), 0);
});

test('closing the window ends the program with status 0', async (app) => {
  // Closed a moment later, so that this evaluation's own answer is not cut off.
  await app.evaluate(`setTimeout(() => window.pennaroShell.call('window', 'close'), 200), true`);
  assert.equal(await app.waitForExit(10000), 0);
});

test('navigation away from the program origin is refused', async (app) => {
  await app.evaluate(`location.href = 'https://127.0.0.1:9/'`);
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(await app.evaluate('location.href'), 'pennaro://localhost/index.html');
  await app.evaluate('void window.open("https://127.0.0.1:9/")');
  await new Promise((r) => setTimeout(r, 300));
  const { default: CDP } = await import('chrome-remote-interface');
  const pages = (await CDP.List({ host: '127.0.0.1', port: app.port })).filter((t) => t.type === 'page');
  assert.deepEqual(pages.map((t) => t.url), ['pennaro://localhost/index.html']);
});

// A one-pixel PNG.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
  'base64',
);

test('the page loads network images but no local file', async (app) => {
  const requests = [];
  const server = http.createServer((request, response) => {
    requests.push(request.url);
    response.writeHead(200, { 'content-type': 'image/png' });
    response.end(PNG);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const load = (src) => app.evaluate(`new Promise((resolve) => {
    const image = new Image();
    image.onload = () => resolve('loaded');
    image.onerror = () => resolve('refused');
    image.src = ${JSON.stringify(src)};
    setTimeout(() => resolve('timeout'), 5000);
  })`);
  try {
    assert.equal(await load(`http://127.0.0.1:${server.address().port}/photo.png`), 'loaded');
    assert.deepEqual(requests, ['/photo.png']);
    assert.equal(await load('file://' + path.join(app.docsDir, 'photo.png')), 'refused');
  } finally {
    server.close();
  }
}, { files: { 'photo.png': PNG } });

test('the harness drives keys, text and clicks like a user', async (app) => {
  await app.evaluate(`(() => {
    document.body.innerHTML = '<input id="field"><button id="go" style="margin:40px">Go</button>';
    window.__keys = [];
    window.__clicks = 0;
    field.addEventListener('keydown', (e) => window.__keys.push((e.ctrlKey ? 'ctrl+' : '') + (e.shiftKey ? 'shift+' : '') + e.key));
    go.addEventListener('click', () => window.__clicks++);
    field.focus();
  })()`);
  await app.type('Pennaro é');
  await app.key('Backspace');
  await app.key('ArrowLeft');
  await app.key('x');
  await app.key('X', { shift: true });
  assert.equal(await app.evaluate('field.value'), 'PennaroxX ');
  await app.key('a', { ctrl: true });
  await app.key('Delete');
  assert.equal(await app.evaluate('field.value'), '');
  await app.key('Enter');
  await app.key('F11');
  await app.key('Escape');
  assert.deepEqual(await app.evaluate('window.__keys'), [
    'Backspace', 'ArrowLeft', 'x', 'shift+X', 'ctrl+a', 'Delete', 'Enter', 'F11', 'Escape',
  ]);
  await app.click('#go');
  assert.equal(await app.evaluate('window.__clicks'), 1);
  await assert.rejects(app.click('#absent'), /no element matches #absent/);
  await assert.rejects(app.evaluate('(() => { throw new TypeError("boom"); })()'), { message: 'boom' });
  await assert.rejects(app.waitFor('false', 200), /waitFor timed out/);
  assert.equal(app.readConfig(), null);
});

test('screenshot of the window is not empty', async (app) => {
  const file = await app.screenshot('shell-window.png');
  const fs = await import('node:fs');
  const bytes = fs.readFileSync(file);
  assert.ok(bytes.length > 1000, `screenshot has ${bytes.length} bytes`);
  assert.equal(bytes.subarray(1, 4).toString(), 'PNG');
});
