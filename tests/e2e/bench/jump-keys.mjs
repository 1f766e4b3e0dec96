// The first key after a jump, in the real window, beside the key that follows it: the caret put
// far from where it was (Ctrl+End, Ctrl+Home, a place far away set and scrolled to, as a click or
// the outline would), then a key typed a moment later and another one, each timed from its input
// event to the painted frame.
// Run: node tests/e2e/bench/jump-keys.mjs [--kib N] [--rounds N] [--wait MS] [--panels off,on]
//   [--keys char,enter] [--trace DIR] (the last round's keys traced)
//   [--compare] (both keys profiled: the functions the first one spends more time in)
import fs from 'node:fs';
import path from 'node:path';
import { stopDisplay, sleep } from '../harness.mjs';
import { EDITOR, generate, median, openWithProbe, printDifference, probed, profileTimes, setPanels, summarise, traced } from './keystroke-probe.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i < 0 ? fallback : process.argv[i + 1];
};
const KIB = Number(arg('kib', 138));
const ROUNDS = Number(arg('rounds', 7));
const WAIT = Number(arg('wait', 150));
const PANELS = arg('panels', 'off,on').split(',');
const KEYS = arg('keys', 'char,enter').split(',');
const TRACE_DIR = arg('trace', null);
const COMPARE = process.argv.includes('--compare');

const press = { char: (app) => app.type('x'), enter: (app) => app.key('Enter'), backspace: (app) => app.key('Backspace') };

// Where a jump takes the caret: the end of the paragraph nearest a fraction of the document.
const toFraction = (fraction) => async (app) => {
  await app.evaluate(`(() => {
    const editor = ${EDITOR};
    const doc = editor.state.doc;
    const goal = doc.content.size * ${fraction};
    let best = null;
    doc.forEach((node, pos) => {
      if (node.type.name === 'paragraph' && node.content.size > 0 && (best === null || Math.abs(pos - goal) < Math.abs(best - goal))) best = pos + node.nodeSize - 1;
    });
    editor.chain().focus().setTextSelection(best).scrollIntoView().run();
  })()`);
};
const JUMPS = {
  'Ctrl+End': (app) => app.key('End', { ctrl: true }),
  'Ctrl+Home': (app) => app.key('Home', { ctrl: true }),
  'far, 3/4': toFraction(0.75),
  'far, 1/4': toFraction(0.25),
};

async function profiled(app, action, into) {
  if (!COMPARE) return probed(app, action);
  await app.client.Profiler.enable();
  await app.client.Profiler.setSamplingInterval({ interval: 100 });
  await app.client.Profiler.start();
  const ms = await probed(app, action);
  const { profile } = await app.client.Profiler.stop();
  profileTimes(profile, true, into);
  return ms;
}

async function main() {
  const app = await openWithProbe(generate(KIB));
  try {
    await app.evaluate(`${EDITOR}.commands.focus()`);
    if (TRACE_DIR) fs.mkdirSync(TRACE_DIR, { recursive: true });
    const first = new Map();
    const then = new Map();
    let profiledKeys = 0;
    for (const panels of PANELS) {
      await setPanels(app, panels === 'on');
      for (const [jump, go] of Object.entries(JUMPS)) {
        const times = Object.fromEntries(KEYS.flatMap((k) => [[k, []], [`then ${k}`, []]]));
        for (let round = 0; round < ROUNDS; round++) {
          for (const key of KEYS) {
            // From the other end of the document first, so that each jump is far.
            await (jump === 'Ctrl+Home' ? JUMPS['Ctrl+End'] : JUMPS['Ctrl+Home'])(app);
            await sleep(400);
            await go(app);
            await sleep(WAIT);
            for (const [name, into] of [[key, first], [`then ${key}`, then]]) {
              let ms;
              if (TRACE_DIR && round === ROUNDS - 1) {
                const run = await traced(app, () => press[key](app));
                ms = run.ms;
                const file = path.join(TRACE_DIR, `${jump.replace(/\W+/g, '-')}-${panels}-${name.replace(' ', '-')}.json`);
                fs.writeFileSync(file, JSON.stringify({ traceEvents: run.events }));
                console.log(`  trace ${jump} ${panels} ${name} ${ms.toFixed(1)} ms: ${summarise(run.events, ms)}`);
              } else {
                ms = await profiled(app, () => press[key](app), into);
              }
              times[name].push(ms);
              await sleep(50);
            }
            profiledKeys++;
          }
        }
        const row = Object.entries(times).map(([k, v]) => `${k} ${median(v).toFixed(1)} [${v.map((t) => t.toFixed(0)).join(' ')}]`).join('  ');
        console.log(`${jump} panels ${panels}: ${row}`);
      }
    }
    if (COMPARE) {
      console.log('the first key after a jump against the next one, per key:');
      printDifference(first, then, profiledKeys);
    }
  } finally {
    await app.close();
    await stopDisplay();
  }
}

await main();
