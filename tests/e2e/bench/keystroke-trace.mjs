// Keystroke timings and traces in the real window, for looking into where a key's time goes.
// Run: node tests/e2e/bench/keystroke-trace.mjs [--kib N] [--rounds N] [--places paragraph,list,table]
//   [--panels off,on] [--trace DIR] (the last round's keys traced) [--profile] (a CPU profile per place)
//   [--slow MS] (each key profiled, those slower summed up)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { stopDisplay, sleep } from '../harness.mjs';
import { generate, median, openWithProbe, placeCaret, probed, printProfile, setPanels, summarise, traced } from './keystroke-probe.mjs';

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

async function main() {
  const app = await openWithProbe(text);
  try {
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

await main();
