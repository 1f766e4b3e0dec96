// Idle work done in slices of a few milliseconds, so that a key pressed meanwhile waits that
// long at most: each slice takes the pieces that fit in it, judged by the time the pieces before
// took for their size.

// The length of a slice, at most.
const SLICE_MS = 4;

/** What the idle period still holds for a slice, up to a few milliseconds. */
export function sliceLength(deadline?: { timeRemaining(): number }): number {
  return Math.max(1, Math.min(SLICE_MS, deadline?.timeRemaining() ?? SLICE_MS));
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
