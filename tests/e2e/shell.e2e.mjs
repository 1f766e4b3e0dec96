// The shell as the page sees it: the embedded page, the command channel,
// the permission list, the link opener and the window commands.
import { test, assert } from './harness.mjs';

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

test('the clipboard takes text from the page', async (app) => {
  await app.evaluate(`window.focus()`);
  await app.evaluate(`navigator.clipboard.writeText('copié')`);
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

test('screenshot of the window is not empty', async (app) => {
  const file = await app.screenshot('shell-window.png');
  const fs = await import('node:fs');
  const bytes = fs.readFileSync(file);
  assert.ok(bytes.length > 1000, `screenshot has ${bytes.length} bytes`);
  assert.equal(bytes.subarray(1, 4).toString(), 'PNG');
});
