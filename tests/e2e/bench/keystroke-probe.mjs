// What the benches share: the benchmark documents, medians, and in the page a probe that times
// an input event to its painted frame, with the caret and the panels put in place.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { ROOT, launch, sleep } from '../harness.mjs';

function generator() {
  // Beside the repository root; a worktree sits one level further down.
  for (const candidate of ['../shared/bench/gen-doc.py', '../../shared/bench/gen-doc.py']) {
    const file = path.resolve(ROOT, candidate);
    if (fs.existsSync(file)) return file;
  }
  throw new Error('gen-doc.py not found beside the repository');
}

export const generate = (kib) => execFileSync('python3', [generator(), String(kib)], { maxBuffer: 64 << 20 }).toString('utf8');

export const percentile = (values, p) => {
  if (!values.length) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))];
};
export const median = (values) => percentile(values, 50);

export const EDITOR = `document.querySelector('#editor .ProseMirror').editor`;

// In the page: a probe that times from an input event (its own time stamp) to the task that
// follows the next painted frame. `arm` resets it; `__probe.times` collects the results.
export const PROBE = `(() => {
  if (window.__probe) return;
  const probe = window.__probe = { armed: false, times: [], start: 0 };
  const channel = new MessageChannel();
  channel.port1.onmessage = () => { probe.times.push(performance.now() - probe.start); };
  probe.arm = () => { probe.armed = true; };
  probe.fire = (stamp) => {
    if (!probe.armed) return;
    probe.armed = false;
    const now = performance.now();
    probe.start = stamp > now - 1000 && stamp <= now ? stamp : now;
    requestAnimationFrame(() => channel.port2.postMessage(0));
  };
  for (const type of ['keydown', 'beforeinput', 'click']) {
    window.addEventListener(type, (e) => probe.fire(e.timeStamp), true);
  }
})()`;

export async function probed(app, action, timeoutMs = 60000) {
  const before = await app.evaluate('(window.__probe.arm(), window.__probe.times.length)');
  await action();
  await app.waitFor(`window.__probe.times.length > ${before}`, timeoutMs);
  return app.evaluate(`window.__probe.times[${before}]`);
}

// The program with a document of that text open and read whole, and the probe in its page.
export async function openWithProbe(text) {
  const app = await launch({ startTimeoutMs: 60000, files: { 'a.md': text } });
  try {
    await app.waitFor(`!!(${EDITOR})`, 15000);
    await app.evaluate(`window.pennaro.workspace.openPath(${JSON.stringify(path.join(app.docsDir, 'a.md'))})`);
    await app.waitFor(`!window.pennaro.workspace.isLoading || !window.pennaro.workspace.isLoading()`, 60000);
    await sleep(800);
    await app.evaluate(PROBE);
  } catch (error) {
    await app.close();
    throw error;
  }
  return app;
}

// Puts the caret at the end of the text block of that kind nearest the document's middle.
export async function placeCaret(app, place, editorExpr = EDITOR) {
  const ok = await app.evaluate(`(() => {
    const editor = ${editorExpr};
    const doc = editor.state.doc;
    const want = ${JSON.stringify(place)};
    const middle = doc.content.size / 2;
    let best = null;
    doc.descendants((node, pos, parent) => {
      if (!node.isTextblock) return true;
      const kind = parent.type.name === 'doc' && node.type.name === 'paragraph' ? 'paragraph'
        : parent.type.name === 'listItem' ? 'list'
        : parent.type.name === 'tableCell' ? 'table' : null;
      if (kind === want && node.content.size > 0 && (best === null || Math.abs(pos - middle) < Math.abs(best - middle))) {
        best = pos + node.nodeSize - 1;
      }
      return false;
    });
    if (best === null) return false;
    editor.chain().focus().setTextSelection(best).scrollIntoView().run();
    return true;
  })()`);
  await sleep(150);
  return ok;
}

export async function setPanels(app, shown) {
  await app.evaluate(`(() => {
    for (const [id, toggle] of [['outline-panel', 'toggleOutline'], ['stats-panel', 'toggleStats']]) {
      const panel = document.getElementById(id);
      if (panel && panel.hidden === ${shown}) window.pennaroViews[toggle]();
    }
  })()`);
  await sleep(300);
}

// The main thread's tasks from the key's input event to the probe's end: each task's start and
// length, with the named work inside it; in brackets the thread's own time, where the machine
// gave the thread less than the whole of it.
const timeOf = (e) => `${(e.dur / 1000).toFixed(1)}${e.tdur !== undefined && e.dur - e.tdur > 500 ? ` (${(e.tdur / 1000).toFixed(1)})` : ''}`;
const NAMED = new Set(['EventDispatch', 'FunctionCall', 'UpdateLayoutTree', 'Layout', 'Paint', 'PrePaint', 'CompositeLayers', 'Layerize', 'MinorGC', 'MajorGC', 'FireAnimationFrame', 'TimerFire', 'HitTest', 'ParseHTML', 'V8.GCFinalizeMC', 'V8.GCScavenger']);
export function summarise(events, ms) {
  const main = events.find((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain');
  const mine = events.filter((e) => e.tid === main?.tid && e.pid === main?.pid && e.ph === 'X');
  const input = mine.find((e) => e.name === 'EventDispatch' && ['keydown', 'beforeinput'].includes(e.args?.data?.type));
  if (!input) return 'no input event';
  const from = input.ts;
  const to = from + ms * 1000;
  const tasks = mine.filter((e) => e.name === 'ThreadControllerImpl::RunTask' && e.ts + e.dur >= from - 1 && e.ts <= to);
  const lines = [];
  for (const task of tasks) {
    const inside = mine.filter((e) => e !== task && e.ts >= task.ts && e.ts + e.dur <= task.ts + task.dur && NAMED.has(e.name));
    const parts = [];
    for (const e of inside) {
      // Only the outermost named events.
      if (inside.some((o) => o !== e && o.ts <= e.ts && o.ts + o.dur >= e.ts + e.dur && o.dur > e.dur)) continue;
      const what = e.name === 'EventDispatch' ? e.args?.data?.type : e.name === 'FunctionCall' ? `fn ${e.args?.data?.functionName || '?'}@${(e.args?.data?.url || '').split('/').pop()}:${e.args?.data?.lineNumber}` : e.name;
      parts.push(`${what} ${timeOf(e)}`);
    }
    lines.push(`    +${((task.ts - from) / 1000).toFixed(1)} ${timeOf(task)} ms: ${parts.join(', ')}`);
  }
  return '\n' + lines.join('\n');
}

export async function traced(app, action) {
  const { client } = app;
  const events = [];
  const collect = ({ value }) => events.push(...value);
  client.on('Tracing.dataCollected', collect);
  await client.Tracing.start({
    traceConfig: { includedCategories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'blink', 'v8', 'disabled-by-default-v8.cpu_profiler', 'toplevel'], recordMode: 'recordAsMuchAsPossible' },
    transferMode: 'ReportEvents',
  });
  await sleep(50);
  const ms = await probed(app, action);
  await sleep(50);
  const done = new Promise((resolve) => client.once('Tracing.tracingComplete', resolve));
  await client.Tracing.end();
  await done;
  client.removeListener?.('Tracing.dataCollected', collect);
  return { ms, events };
}

// Time by function in a CPU profile: its own, or (`inclusive`) with what it calls.
export function profileTimes(profile, inclusive = false, into = new Map()) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const dt = profile.timeDeltas;
  const counts = new Map();
  profile.samples.forEach((id, i) => counts.set(id, (counts.get(id) ?? 0) + (dt[i + 1] ?? 0) / 1000));
  const parents = new Map();
  for (const n of profile.nodes) for (const c of n.children ?? []) parents.set(c, n.id);
  const label = (n) => `${n.callFrame.functionName || '(anon)'} ${path.basename(n.callFrame.url)}:${n.callFrame.lineNumber}`;
  for (const [id, ms] of counts) {
    const names = new Set();
    for (let at = id; at !== undefined && (inclusive || at === id); at = parents.get(at)) names.add(label(byId.get(at)));
    for (const key of names) into.set(key, (into.get(key) ?? 0) + ms);
  }
  return into;
}

const isOwnWork = (name) => !name.startsWith('(idle)') && !name.startsWith('(program)') && !name.startsWith('(root)');

// The 25 largest (45 inclusive) functions of a profile.
export function printProfile(profile, inclusive = false) {
  const top = [...profileTimes(profile, inclusive)].filter(([k]) => isOwnWork(k)).sort((a, b) => b[1] - a[1]).slice(0, inclusive ? 45 : 25);
  for (const [k, v] of top) console.log(`    ${v.toFixed(1).padStart(7)} ms  ${k}`);
}

// The functions whose time differs most between two sets of times, per key (over `keys` keys).
export function printDifference(first, then, keys) {
  const names = new Set([...first.keys(), ...then.keys()]);
  const rows = [...names].filter(isOwnWork).map((k) => [k, ((first.get(k) ?? 0) - (then.get(k) ?? 0)) / keys, (first.get(k) ?? 0) / keys]);
  rows.sort((a, b) => b[1] - a[1]);
  for (const [k, diff, own] of rows.slice(0, 40)) console.log(`    ${diff.toFixed(2).padStart(7)} ms more (${own.toFixed(2)} ms)  ${k}`);
}
