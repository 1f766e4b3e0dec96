// After each test the worker's event loop turns once. The runner reports to the main process
// by messages whose answers are read there: a file of synchronous tests that runs for a minute
// on a busy machine would otherwise see those reports time out, and the run count as failed.
// The timer comes from Node itself, which a test's fake timers do not replace.
import { setImmediate } from 'node:timers/promises';
import { afterEach } from 'vitest';

afterEach(async () => {
  await setImmediate();
});
