// Shell timings on the real program: the round trip of a trivial command from
// the page, and the time from process start to the page's load event.
import { launch, stopDisplay } from '../harness.mjs';

const STARTS = 5;
const CALLS = 1000;

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mean = values.reduce((a, b) => a + b, 0) / values.length;
  return { median: percentile(sorted, 50), p99: percentile(sorted, 99), min: sorted[0], max: sorted[sorted.length - 1], mean };
}

// Times the calls one after the other, as the page awaits each reply (the page's clock has 0.1 ms steps).
async function roundTrips(app, call) {
  return app.evaluate(`(async () => {
    const times = [];
    const once = () => ${call};
    for (let i = 0; i < 50; i++) await once();  // warm-up
    for (let i = 0; i < ${CALLS}; i++) {
      const start = performance.now();
      await once();
      times.push(performance.now() - start);
    }
    return times;
  })()`);
}

const format = (ms) => `${ms.toFixed(3)} ms`;

try {
  const startups = [];
  let app = null;
  for (let run = 0; run < STARTS; run++) {
    app = await launch();
    const loadedAt = await app.evaluate(
      `performance.timeOrigin + performance.getEntriesByType('navigation')[0].loadEventStart`,
    );
    startups.push(loadedAt - app.startedAt);
    if (run < STARTS - 1) await app.close();
  }
  const start = summary(startups);
  console.log(`shell start-up to load event (${STARTS} runs): median ${start.median.toFixed(0)} ms, ` +
    `min ${start.min.toFixed(0)} ms, max ${start.max.toFixed(0)} ms`);

  const unknown = summary(await roundTrips(app, `window.pennaroShell.invoke('no_such_command').catch(() => {})`));
  console.log(`invoke round trip, unknown name (${CALLS} calls): median ${format(unknown.median)}, p99 ${format(unknown.p99)}, mean ${format(unknown.mean)}`);
  const builtin = summary(await roundTrips(app, `window.pennaroShell.call('app', 'name')`));
  console.log(`call round trip, app name (${CALLS} calls): median ${format(builtin.median)}, p99 ${format(builtin.p99)}, mean ${format(builtin.mean)}`);
  await app.close();
} finally {
  await stopDisplay();
}
