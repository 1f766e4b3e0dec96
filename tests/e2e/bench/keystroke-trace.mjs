// Keystroke timings and traces in the real window, for looking into where a key's time goes.
// Run: node tests/e2e/bench/keystroke-trace.mjs [--kib N] [--rounds N] [--places paragraph,list,table]
//   [--panels off,on] [--trace DIR] (the last round's keys traced) [--profile] (a CPU profile per place)
//   [--slow MS] (each key profiled, those slower summed up)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, stopDisplay, sleep } from '../harness.mjs';
import { EDITOR, PROBE, generate, median, placeCaret, probed, setPanels } from './keystroke-probe.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i < 0 ? fallback : process.argv[i + 1];
};
const KIB = Number(arg('kib', 1024));
const ROUNDS = Number(arg('rounds', 9));
const TRACE_DIR = arg('trace', null);
const PROFILE = process.argv.includes('--profile');
const PLACES = arg('places', 'paragraph,list,table').split(',');
const PANELS = arg('panels', 'off,on').split(',');
// Each key profiled alone; the profile of a key slower than this is summed up.
const SLOW = Number(arg('slow', 0));

const text = generate(KIB);

const KEYS = { char: (app) => app.type('x'), enter: (app) => app.key('Enter'), backspace: (app) => app.key('Backspace') };

// The main thread's tasks from the key's input event to the probe's end: each task's start and
// length, with the named work inside it.
const NAMED = new Set(['EventDispatch', 'FunctionCall', 'UpdateLayoutTree', 'Layout', 'Paint', 'PrePaint', 'CompositeLayers', 'Layerize', 'MinorGC', 'MajorGC', 'FireAnimationFrame', 'TimerFire', 'HitTest', 'ParseHTML', 'V8.GCFinalizeMC', 'V8.GCScavenger']);
function summarise(events, ms) {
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
      parts.push(`${what} ${(e.dur / 1000).toFixed(1)}`);
    }
    lines.push(`    +${((task.ts - from) / 1000).toFixed(1)} ${(task.dur / 1000).toFixed(1)} ms: ${parts.join(', ')}`);
  }
  return '\n' + lines.join('\n');
}

async function traced(app, action) {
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

async function main() {
  const app = await launch({ startTimeoutMs: 60000, files: { 'a.md': text } });
  try {
    await app.waitFor(`!!(${EDITOR})`, 15000);
    await app.evaluate(`window.pennaro.workspace.openPath(${JSON.stringify(path.join(app.docsDir, 'a.md'))})`);
    await app.waitFor(`!window.pennaro.workspace.isLoading || !window.pennaro.workspace.isLoading()`, 60000);
    await sleep(800);
    await app.evaluate(PROBE);
    if (TRACE_DIR) fs.mkdirSync(TRACE_DIR, { recursive: true });
    for (const panels of PANELS) {
      await setPanels(app, panels === 'on');
      for (const place of PLACES) {
        await placeCaret(app, place);
        const times = { char: [], enter: [], backspace: [] };
        if (PROFILE) {
          await app.client.Profiler.enable();
          await app.client.Profiler.setSamplingInterval({ interval: 100 });
          await app.client.Profiler.start();
        }
        for (let round = 0; round < ROUNDS; round++) {
          for (const [name, key] of Object.entries(KEYS)) {
            if (TRACE_DIR && round === ROUNDS - 1) {
              const { ms, events } = await traced(app, () => key(app));
              times[name].push(ms);
              const file = path.join(TRACE_DIR, `${place}-${panels}-${name}.json`);
              fs.writeFileSync(file, JSON.stringify({ traceEvents: events }));
              console.log(`  trace ${place} ${panels} ${name} ${ms.toFixed(1)} ms: ${summarise(events, ms)}`);
            } else if (SLOW) {
              await app.client.Profiler.enable();
              await app.client.Profiler.setSamplingInterval({ interval: 100 });
              await app.client.Profiler.start();
              const ms = await probed(app, () => key(app));
              const { profile } = await app.client.Profiler.stop();
              times[name].push(ms);
              if (ms > SLOW) {
                console.log(`  slow ${place} ${panels} round ${round} ${name}: ${ms.toFixed(1)} ms`);
                printProfile(profile, true);
              }
            } else {
              times[name].push(await probed(app, () => key(app)));
            }
            await sleep(30);
          }
        }
        if (PROFILE) {
          const { profile } = await app.client.Profiler.stop();
          const file = path.join(os.tmpdir(), `keystrokes-${place}-${panels}.cpuprofile`);
          fs.writeFileSync(file, JSON.stringify(profile));
          console.log(`  profile in ${file}`);
          printProfile(profile);
        }
        const row = Object.entries(times).map(([k, v]) => `${k} ${median(v).toFixed(1)} [${v.map((t) => t.toFixed(0)).join(' ')}]`).join('  ');
        console.log(`${place} panels ${panels}: ${row}`);
      }
    }
  } finally {
    await app.close();
    await stopDisplay();
  }
}

// Time by function: its own (or, `inclusive`, with what it calls), the 25 largest.
function printProfile(profile, inclusive = false) {
  const self = new Map();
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
    for (const key of names) self.set(key, (self.get(key) ?? 0) + ms);
  }
  const top = [...self].filter(([k]) => !k.startsWith('(idle)') && !k.startsWith('(program)') && !k.startsWith('(root)')).sort((a, b) => b[1] - a[1]).slice(0, inclusive ? 45 : 25);
  for (const [k, v] of top) console.log(`    ${v.toFixed(1).padStart(7)} ms  ${k}`);
}

await main();
