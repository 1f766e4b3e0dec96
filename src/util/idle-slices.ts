// Idle work done in slices, so that a key pressed meanwhile waits for one piece at most: each
// slice takes the pieces that fit in it, judged by the time the pieces before took for their
// size. The browser gives one idle callback per idle period (up to 50 ms while nothing else
// happens): a slice of a few milliseconds would leave most of that period unused, so where the
// page can tell that input is waiting, a slice takes up to a frame's time and ends as soon as
// input comes. Not the whole period: a timer due meanwhile would wait for it.

// The length of a slice where waiting input cannot be seen, and where it can.
const SLICE_MS = 4;
const WATCHED_SLICE_MS = 16;

type InputPending = { isInputPending?: (options?: { includeContinuous?: boolean }) => boolean };
const scheduling = (): InputPending | undefined =>
  (globalThis.navigator as { scheduling?: InputPending } | undefined)?.scheduling;

/** Whether a key, click or wheel turn is waiting for the page; false where that cannot be seen. */
export function inputPending(): boolean {
  return scheduling()?.isInputPending?.({ includeContinuous: true }) ?? false;
}

/** What the idle period still holds for a slice, up to a frame where waiting input can be seen, else a few milliseconds. */
export function sliceLength(deadline?: { timeRemaining(): number }): number {
  const longest = scheduling()?.isInputPending ? WATCHED_SLICE_MS : SLICE_MS;
  return Math.max(1, Math.min(longest, deadline?.timeRemaining() ?? SLICE_MS));
}

/** The time work takes per unit of its size, learnt from the pieces done. */
export interface WorkRate {
  /** The time a piece of `units` took. */
  learn(units: number, ms: number): void;
  /** The time a piece of `units` is expected to take. */
  cost(units: number): number;
}

export function workRate(initialMsPerUnit: number): WorkRate {
  let msPerUnit = initialMsPerUnit;
  return {
    learn(units, ms) {
      // Smoothed: one piece slowed by a collection of garbage does not halve the next slices.
      if (units > 0) msPerUnit = (msPerUnit + ms / units) / 2;
    },
    cost: (units) => units * msPerUnit,
  };
}
