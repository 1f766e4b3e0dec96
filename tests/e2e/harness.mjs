// End-to-end harness: each test gets a fresh temporary home and a fresh
// build/host/pennaro under Xvfb, driven over the DevTools protocol.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import CDP from 'chrome-remote-interface';

export { assert };

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const PROGRAM = path.join(ROOT, 'build/host/pennaro');
export const ARTIFACTS = path.join(ROOT, 'build/e2e-artifacts');

const tests = [];

export function test(name, fn, options = {}) {
  tests.push({ name, fn, options, file: currentFile });
}

let currentFile = null;
export function setCurrentFile(file) {
  currentFile = file;
}
export function registeredTests() {
  return tests;
}

export { track as trackProcess };

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Rejects after `ms` with `message`, so that no wait is unbounded.
export function withTimeout(promise, ms, message) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(message)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// ---------------------------------------------------------------- processes

// Everything this harness started and has not seen end: stopped by pid if the run ends early.
const running = new Set();

function track(child) {
  running.add(child);
  child.once('exit', () => running.delete(child));
  return child;
}

process.on('exit', () => {
  for (const child of running) {
    try {
      process.kill(child.pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
});
// A closed output pipe (the run's output piped into a pager) must not leave programs behind.
for (const stream of [process.stdout, process.stderr]) {
  stream.on('error', (error) => {
    if (error.code === 'EPIPE') process.exit(1);
  });
}

// ---------------------------------------------------------------- display

let display = null;

// One Xvfb for the whole run, on a display number it picks itself.
export async function startDisplay() {
  if (display) return display;
  const child = track(spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp', '-ac'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  }));
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const number = await withTimeout(
    new Promise((resolve, reject) => {
      let text = '';
      child.stdio[3].on('data', (chunk) => {
        text += chunk;
        if (text.includes('\n')) resolve(text.trim());
      });
      child.on('exit', (code) => reject(new Error(`Xvfb exited (${code}): ${stderr}`)));
    }),
    15000,
    'Xvfb did not report its display',
  );
  display = { pid: child.pid, child, name: `:${number}` };
  return display;
}

export async function stopDisplay() {
  if (!display) return;
  const { child } = display;
  display = null;
  await stopChild(child, 3000);
}

async function stopChild(child, graceMs) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolve) => child.once('exit', resolve));
  try {
    process.kill(child.pid, 'SIGTERM');
  } catch {
    return;
  }
  const done = await Promise.race([exited.then(() => true), sleep(graceMs).then(() => false)]);
  if (!done) {
    try {
      process.kill(child.pid, 'SIGKILL');
    } catch {
      return;
    }
    await Promise.race([exited, sleep(2000)]);
  }
}

// ---------------------------------------------------------------- keys

const NAMED_KEYS = {
  Enter: { code: 'Enter', keyCode: 13, text: '\r' },
  Escape: { code: 'Escape', keyCode: 27 },
  Tab: { code: 'Tab', keyCode: 9, text: '\t' },
  Backspace: { code: 'Backspace', keyCode: 8 },
  Delete: { code: 'Delete', keyCode: 46 },
  Insert: { code: 'Insert', keyCode: 45 },
  Home: { code: 'Home', keyCode: 36 },
  End: { code: 'End', keyCode: 35 },
  PageUp: { code: 'PageUp', keyCode: 33 },
  PageDown: { code: 'PageDown', keyCode: 34 },
  ArrowUp: { code: 'ArrowUp', keyCode: 38 },
  ArrowDown: { code: 'ArrowDown', keyCode: 40 },
  ArrowLeft: { code: 'ArrowLeft', keyCode: 37 },
  ArrowRight: { code: 'ArrowRight', keyCode: 39 },
  ' ': { code: 'Space', keyCode: 32, text: ' ' },
};
for (let n = 1; n <= 12; n++) NAMED_KEYS[`F${n}`] = { code: `F${n}`, keyCode: 111 + n };

const PUNCTUATION = {
  '-': ['Minus', 189], '=': ['Equal', 187], '[': ['BracketLeft', 219], ']': ['BracketRight', 221],
  '\\': ['Backslash', 220], ';': ['Semicolon', 186], "'": ['Quote', 222], ',': ['Comma', 188],
  '.': ['Period', 190], '/': ['Slash', 191], '`': ['Backquote', 192],
};

function describeKey(key) {
  if (NAMED_KEYS[key]) return { key, ...NAMED_KEYS[key] };
  if (key.length !== 1) throw new Error(`unknown key name: ${key}`);
  const upper = key.toUpperCase();
  if (/[a-z]/i.test(key)) return { key, code: `Key${upper}`, keyCode: upper.charCodeAt(0), text: key };
  if (/[0-9]/.test(key)) return { key, code: `Digit${key}`, keyCode: key.charCodeAt(0), text: key };
  if (PUNCTUATION[key]) return { key, code: PUNCTUATION[key][0], keyCode: PUNCTUATION[key][1], text: key };
  return { key, code: '', keyCode: 0, text: key };
}

// ---------------------------------------------------------------- app

class App {
  constructor({ tmpDir, docsDir, configPath, child, client, port }) {
    this.tmpDir = tmpDir;
    this.docsDir = docsDir;
    this.configPath = configPath;
    this.child = child;
    this.client = client;
    this.port = port;
    this.pid = child.pid;
    this.stderr = '';
  }

  async evaluate(expression) {
    const { result, exceptionDetails } = await this.client.Runtime.evaluate({
      expression: String(expression),
      awaitPromise: true,
      returnByValue: true,
      userGesture: true,
    });
    if (exceptionDetails) throw new Error(await this.#exceptionMessage(exceptionDetails));
    return result.value;
  }

  async #exceptionMessage(details) {
    const exception = details.exception;
    if (!exception) return details.text || 'evaluation failed';
    if (exception.type === 'string') return exception.value;
    if (exception.objectId) {
      try {
        const { result } = await this.client.Runtime.callFunctionOn({
          objectId: exception.objectId,
          functionDeclaration: 'function () { return this && this.message !== undefined ? String(this.message) : String(this); }',
          returnByValue: true,
        });
        if (typeof result.value === 'string') return result.value;
      } catch {
        // fall through to the description
      }
    }
    if ('value' in exception) return String(exception.value);
    return exception.description || details.text || 'evaluation failed';
  }

  async waitFor(expression, timeoutMs = 10000) {
    const deadline = Date.now() + timeoutMs;
    let lastError = null;
    for (;;) {
      try {
        const value = await this.evaluate(expression);
        if (value) return value;
        lastError = null;
      } catch (error) {
        lastError = error;
      }
      if (Date.now() >= deadline) {
        throw new Error(`waitFor timed out after ${timeoutMs} ms: ${expression}` + (lastError ? ` (${lastError.message})` : ''));
      }
      await sleep(50);
    }
  }

  async key(name, modifiers = {}) {
    const described = describeKey(name);
    const mask = (modifiers.alt ? 1 : 0) | (modifiers.ctrl ? 2 : 0) | (modifiers.meta ? 4 : 0) | (modifiers.shift ? 8 : 0);
    let key = described.key;
    let text = described.text;
    if (modifiers.shift && key.length === 1) {
      key = key.toUpperCase();
      text = text && text.toUpperCase();
    }
    if (modifiers.ctrl || modifiers.alt || modifiers.meta) text = undefined;
    const base = {
      key,
      code: described.code,
      windowsVirtualKeyCode: described.keyCode,
      nativeVirtualKeyCode: described.keyCode,
      modifiers: mask,
    };
    await this.client.Input.dispatchKeyEvent({
      ...base,
      type: text ? 'keyDown' : 'rawKeyDown',
      ...(text ? { text, unmodifiedText: text } : {}),
    });
    await this.client.Input.dispatchKeyEvent({ ...base, type: 'keyUp' });
  }

  async type(text) {
    await this.client.Input.insertText({ text });
  }

  async click(selector) {
    const point = await this.evaluate(`(() => {
      const element = document.querySelector(${JSON.stringify(selector)});
      if (!element) return null;
      element.scrollIntoView({ block: 'center', inline: 'center' });
      const box = element.getBoundingClientRect();
      return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
    })()`);
    if (!point) throw new Error(`no element matches ${selector}`);
    const { Input } = this.client;
    await Input.dispatchMouseEvent({ type: 'mouseMoved', x: point.x, y: point.y });
    await Input.dispatchMouseEvent({ type: 'mousePressed', x: point.x, y: point.y, button: 'left', buttons: 1, clickCount: 1 });
    await Input.dispatchMouseEvent({ type: 'mouseReleased', x: point.x, y: point.y, button: 'left', buttons: 0, clickCount: 1 });
  }

  async screenshot(file) {
    const target = path.isAbsolute(file) ? file : path.join(ARTIFACTS, file);
    fs.mkdirSync(path.dirname(target), { recursive: true });
    const { data } = await this.client.Page.captureScreenshot({ format: 'png' });
    fs.writeFileSync(target, Buffer.from(data, 'base64'));
    return target;
  }

  readConfig() {
    try {
      return fs.readFileSync(this.configPath, 'utf8');
    } catch {
      return null;
    }
  }

  // Keys for the native windows of the program (message boxes, file and print dialogs),
  // sent to the focused X window; xdotool names such as 'Return', 'Escape', 'ctrl+a'.
  async nativeKey(...keys) {
    await runXdotool(this.display, ['key', '--clearmodifiers', ...keys]);
  }

  async nativeXdotool(args) {
    await runXdotool(this.display, args);
  }

  async nativeType(text) {
    await runXdotool(this.display, ['type', '--clearmodifiers', '--delay', '20', text]);
  }

  // The titles of the program's visible native windows (the main window, open dialogs).
  async nativeWindowTitles() {
    const ids = (await runXdotool(this.display, ['search', '--onlyvisible', '--pid', String(this.pid), '--name', '.*'], true))
      .split('\n')
      .filter(Boolean);
    const titles = [];
    for (const id of ids) titles.push((await runXdotool(this.display, ['getwindowname', id], true)).trim());
    return titles;
  }

  // Resolves with the exit status once the program has ended.
  async waitForExit(timeoutMs = 10000) {
    if (this.exited) return this.child.exitCode;
    return withTimeout(
      new Promise((resolve) => this.child.once('exit', (code) => resolve(code))),
      timeoutMs,
      `pennaro did not exit within ${timeoutMs} ms`,
    );
  }

  get exited() {
    return this.child.exitCode !== null || this.child.signalCode !== null;
  }
}

// Waits until the program shows a native window beside the main one (a box or a dialog);
// resolves with the titles of its windows.
export async function waitForNativeBox(app, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const titles = (await app.nativeWindowTitles()).filter((t) => t !== '');
    if (titles.length > 1) return titles;
    if (Date.now() > deadline) throw new Error(`no dialog appeared: ${titles.join(', ')}`);
    await sleep(100);
  }
}

export async function waitForNoNativeBox(app, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const titles = (await app.nativeWindowTitles()).filter((t) => t !== '');
    if (titles.length <= 1) return;
    if (Date.now() > deadline) throw new Error(`a dialog stayed open: ${titles.join(', ')}`);
    await sleep(100);
  }
}

// Runs xdotool on the test display; with `output`, resolves with what it printed
// (a search that finds nothing exits with status 1 and prints nothing).
function runXdotool(displayName, args, output = false) {
  return withTimeout(
    new Promise((resolve, reject) => {
      const child = track(spawn('xdotool', args, {
        stdio: ['ignore', output ? 'pipe' : 'ignore', 'ignore'],
        env: { ...process.env, DISPLAY: displayName },
      }));
      let text = '';
      if (output) child.stdout.on('data', (chunk) => (text += chunk));
      child.on('error', reject);
      child.on('exit', (code) => {
        if (code === 0 || (output && code === 1 && !text)) resolve(text);
        else reject(new Error(`xdotool ${args.join(' ')}: status ${code}`));
      });
    }),
    10000,
    'xdotool did not finish',
  );
}

// Starts the program on a prepared home; resolves once the page's load event has fired.
export async function launch({ config, files, args = [], env = {}, startTimeoutMs = 45000 } = {}) {
  const { name: displayName } = await startDisplay();
  const tmpDir = fs.mkdtempSync(path.join(os.tmpdir(), 'pennaro-e2e-'));
  const home = path.join(tmpDir, 'home');
  const configHome = path.join(tmpDir, 'config');
  const docsDir = path.join(tmpDir, 'docs');
  const runtimeDir = path.join(tmpDir, 'runtime');
  for (const dir of [home, configHome, docsDir, runtimeDir]) fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  const configPath = path.join(configHome, 'Pennaro', 'config.json');
  if (config !== undefined) {
    // A function gets the documents' folder, for configurations that name documents by full path.
    const stored = typeof config === 'function' ? config({ docsDir }) : config;
    fs.mkdirSync(path.dirname(configPath), { recursive: true });
    fs.writeFileSync(configPath, typeof stored === 'string' ? stored : JSON.stringify(stored, null, 2));
  }
  for (const [name, content] of Object.entries(files || {})) {
    const target = path.join(docsDir, name);
    fs.mkdirSync(path.dirname(target), { recursive: true });
    fs.writeFileSync(target, content);
  }

  const port = await freePort();
  const startedAt = Date.now();
  const child = track(spawn(PROGRAM, args, {
    cwd: docsDir,
    stdio: ['ignore', 'ignore', 'pipe'],
    env: {
      ...process.env,
      DISPLAY: displayName,
      HOME: home,
      XDG_CONFIG_HOME: configHome,
      XDG_RUNTIME_DIR: runtimeDir,
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
      QTWEBENGINE_CHROMIUM_FLAGS: '--no-sandbox --disable-gpu',
      QTWEBENGINE_DISABLE_SANDBOX: '1',
      QT_QPA_PLATFORM: 'xcb',
      ...env,
    },
  }));
  let stderr = '';
  child.stderr.on('data', (chunk) => {
    stderr += chunk;
    if (stderr.length > 200000) stderr = stderr.slice(-100000);
  });

  const cleanup = async () => {
    await stopChild(child, 3000);
    fs.rmSync(tmpDir, { recursive: true, force: true });
  };

  try {
    const client = await connect(child, port, startTimeoutMs, () => stderr);
    const app = new App({ tmpDir, docsDir, configPath, child, client, port });
    Object.defineProperty(app, 'stderr', { get: () => stderr });
    app.startedAt = startedAt;
    app.display = displayName;
    await client.Page.enable();
    await client.Runtime.enable();
    await app.waitFor("document.readyState === 'complete'", startTimeoutMs);
    // The page's own start-up (configuration, session, first tab) runs after the load event;
    // tests begin once it has settled, so it cannot take back the focus or replace what they set up.
    await app.waitFor("!window.pennaro || window.pennaro.started.then(() => true, () => true)", startTimeoutMs);
    app.close = async () => {
      try {
        await withTimeout(client.close(), 2000, 'closing the DevTools connection');
      } catch {
        // the program may already be gone
      }
      await cleanup();
    };
    return app;
  } catch (error) {
    await cleanup();
    error.message += stderr ? `\n--- program stderr ---\n${stderr.slice(-4000)}` : '';
    throw error;
  }
}

// Waits for the page target on the program's debugging port and attaches to it.
async function connect(child, port, timeoutMs, stderr) {
  const deadline = Date.now() + timeoutMs;
  let lastError = null;
  while (Date.now() < deadline) {
    if (child.exitCode !== null || child.signalCode !== null) {
      throw new Error(`pennaro exited early (status ${child.exitCode}, signal ${child.signalCode})`);
    }
    try {
      const targets = await withTimeout(CDP.List({ host: '127.0.0.1', port }), 2000, 'listing targets');
      const page = targets.find((t) => t.type === 'page' && t.url.startsWith('pennaro:'));
      if (page) return await withTimeout(CDP({ host: '127.0.0.1', port, target: page, local: true }), 5000, 'attaching');
    } catch (error) {
      lastError = error;
    }
    await sleep(100);
  }
  throw new Error(`no page to attach to within ${timeoutMs} ms` + (lastError ? ` (${lastError.message})` : '') + (stderr() ? '' : ''));
}

// Runs one registered test; resolves with { ok, error }.
export async function runTest(entry) {
  const { name, fn, options } = entry;
  const timeoutMs = options.timeoutMs ?? 60000;
  let app = null;
  try {
    await withTimeout(
      (async () => {
        app = await launch(options);
        await fn(app);
      })(),
      timeoutMs,
      `test timed out after ${timeoutMs} ms`,
    );
    return { ok: true };
  } catch (error) {
    if (app && !app.exited) {
      try {
        await withTimeout(app.screenshot(`${name.replace(/[^\w.-]+/g, '_')}.png`), 5000, 'screenshot');
      } catch {
        // no screenshot when the page is gone
      }
    }
    if (app && app.stderr) error.stderrTail = app.stderr.slice(-2000);
    return { ok: false, error };
  } finally {
    if (app) await app.close();
  }
}
