// Work asked for by each change and done once in the next frame.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { frameTask } from '../../src/util/frame-task';

const nextFrame = (): Promise<unknown> => new Promise((painted) => requestAnimationFrame(painted));

describe('a frame task', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  it('runs once in the next frame however often it was asked for, and again when asked after it ran', async () => {
    const work = vi.fn();
    const task = frameTask(work);
    task.schedule();
    task.schedule();
    task.schedule();
    expect(work).not.toHaveBeenCalled();
    await nextFrame();
    expect(work).toHaveBeenCalledTimes(1);
    task.schedule();
    await nextFrame();
    expect(work).toHaveBeenCalledTimes(2);
  });

  it('does nothing once cancelled by a caller that did the work itself, until asked again', async () => {
    const work = vi.fn();
    const task = frameTask(work);
    task.schedule();
    task.cancel();
    await nextFrame();
    expect(work).not.toHaveBeenCalled();
    task.schedule();
    await nextFrame();
    expect(work).toHaveBeenCalledTimes(1);
  });

  it('runs on a page that paints no frames, after a short wait', () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    vi.stubGlobal('requestAnimationFrame', () => 0);
    const work = vi.fn();
    frameTask(work).schedule();
    vi.advanceTimersByTime(50);
    expect(work).not.toHaveBeenCalled();
    vi.advanceTimersByTime(100);
    expect(work).toHaveBeenCalledTimes(1);
  });
});
