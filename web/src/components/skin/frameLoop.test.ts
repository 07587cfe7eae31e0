import { describe, expect, it } from "vitest";
import { FrameLoop, MOTION_FRAME_MS, type Next } from "./frameLoop";

// A display refreshing at 60 Hz: frames run only while a callback is requested; timers fire
// before the refresh that follows their time.
function display() {
  let now = 1000;
  let nextId = 1;
  const pending = new Map<number, (now: number) => void>();
  const timers = new Map<number, { at: number; callback: () => void }>();
  let requested = 0;
  return {
    clock: {
      request(callback: (now: number) => void) {
        requested++;
        pending.set(nextId, callback);
        return nextId++;
      },
      cancel(id: number) {
        pending.delete(id);
      },
      wait(ms: number, callback: () => void) {
        timers.set(nextId, { at: now + ms, callback });
        return nextId++;
      },
      cancelWait(id: number) {
        timers.delete(id);
      },
    },
    get waiting() {
      return pending.size + timers.size;
    },
    /** How many display frames were asked for so far. */
    get requested() {
      return requested;
    },
    /** Runs `count` refreshes of 1/60 s. */
    run(count: number) {
      for (let i = 0; i < count; i++) {
        now += 1000 / 60;
        for (const [id, timer] of [...timers])
          if (timer.at <= now) {
            timers.delete(id);
            timer.callback();
          }
        const callbacks = [...pending.values()];
        pending.clear();
        for (const callback of callbacks) callback(now);
      }
    },
  };
}

// A stage whose frames answer `next` and record their deltas.
function stage(next: () => Next = () => "still", pace?: () => number) {
  const screen = display();
  const deltas: number[] = [];
  const loop = new FrameLoop(
    (d) => {
      deltas.push(d);
      return next();
    },
    screen.clock,
    pace,
  );
  return { screen, deltas, loop };
}

describe("FrameLoop", () => {
  it("draws a change once and then asks for no more frames", () => {
    const { screen, deltas, loop } = stage();
    screen.run(30);
    expect(deltas).toEqual([]);
    loop.invalidate();
    loop.invalidate();
    screen.run(60);
    expect(deltas).toEqual([0]);
    expect(screen.waiting).toBe(0);
  });

  it("draws the idle motion at its pace, a change at once", () => {
    const { screen, deltas, loop } = stage(() => "motion");
    loop.invalidate();
    screen.run(60);
    const fps = 1000 / MOTION_FRAME_MS;
    expect(deltas.length).toBe(fps);
    expect(deltas.slice(1).every((d) => Math.abs(d - MOTION_FRAME_MS / 1000) < 1e-6)).toBe(true);
    // between its frames the motion asks for no display frame, each of which would wake the engine
    expect(screen.requested).toBe(fps);
    deltas.length = 0;
    screen.run(1);
    const drawn = deltas.length;
    loop.invalidate();
    screen.run(1);
    expect(deltas.length).toBe(drawn + 1);
  });

  it("waits as long as the motion's pace asks after each of its frames", () => {
    const paces = [50, 250, 150];
    const { screen, deltas, loop } = stage(() => "motion", () => paces[(deltas.length - 1) % paces.length]!);
    loop.invalidate();
    screen.run(120);
    // display frames come every 1/60 s: each wait ends at the first frame at or after its time
    expect(deltas.slice(1, 7).map((d) => Math.round(d * 60))).toEqual([3, 15, 9, 3, 15, 9]);
  });

  it("draws every frame of an eased change, then stops when it ends", () => {
    let left = 10;
    const { screen, deltas, loop } = stage(() => (--left > 0 ? "moving" : "still"));
    loop.invalidate();
    screen.run(40);
    expect(deltas.length).toBe(10);
    expect(deltas[1]).toBeCloseTo(1 / 60, 9);
    expect(screen.waiting).toBe(0);
  });

  it("draws nothing while hidden, and the first frame after it does not jump", () => {
    const { screen, deltas, loop } = stage(() => "motion");
    loop.invalidate();
    screen.run(10);
    loop.setHidden(true);
    const before = deltas.length;
    loop.invalidate();
    screen.run(600);
    expect(deltas.length).toBe(before);
    expect(screen.waiting).toBe(0);
    loop.setHidden(false);
    screen.run(1);
    expect(deltas.at(-1)).toBe(0);
    expect(deltas.length).toBe(before + 1);
  });

  it("draws nothing once stopped", () => {
    const { screen, deltas, loop } = stage(() => "motion");
    loop.invalidate();
    screen.run(4);
    loop.stop();
    loop.invalidate();
    loop.setHidden(true);
    loop.setHidden(false);
    const drawn = deltas.length;
    screen.run(60);
    expect(deltas.length).toBe(drawn);
    expect(screen.waiting).toBe(0);
  });
});
