// When the stage draws: once for every change, continuously only while something moves, and not
// at all while the page is hidden. Software WebGL makes every frame cost a lot of CPU.

/** What the frame just drawn asks of the next: nothing, the idle motion, or an eased change. */
export type Next = "still" | "motion" | "moving";

/** The idle motion (breathing, sway, cape) is slow and draws at its own pace (see motionPace.ts),
 * since every software-rendered frame costs tens of milliseconds of CPU. Turns, drags and the head
 * following the pointer draw every display frame. */
export const MOTION_FRAME_MS = 100;
// the display frame that follows the timer comes up to one refresh later
const TIMER_LEAD_MS = 8;
// frame times jitter; a frame this much early still counts as due
const EARLY_MS = 2;

export interface FrameClock {
  /** Calls back at the next display frame with its time. */
  request(callback: (now: number) => void): number;
  cancel(id: number): void;
  /** Calls back once `ms` have passed. */
  wait(ms: number, callback: () => void): number;
  cancelWait(id: number): void;
}

const windowClock: FrameClock = {
  request: (callback) => window.requestAnimationFrame(callback),
  cancel: (id) => window.cancelAnimationFrame(id),
  wait: (ms, callback) => window.setTimeout(callback, ms),
  cancelWait: (id) => window.clearTimeout(id),
};

export class FrameLoop {
  private frame: number | null = null;
  private timer: number | null = null;
  private last: number | undefined;
  private changed = false;
  private hidden = false;
  private stopped = false;
  private next: Next = "still";
  private pace = MOTION_FRAME_MS;

  /** `draw` renders one frame advanced by d seconds; `motionFrameMs` tells, after a frame of the
   * idle motion, how long until the next. */
  constructor(
    private readonly draw: (d: number) => Next,
    private readonly clock: FrameClock = windowClock,
    private readonly motionFrameMs: () => number = () => MOTION_FRAME_MS,
  ) {}

  /** Something shown changed: draw it in the next frame, without waiting for the motion's rate. */
  invalidate() {
    this.changed = true;
    this.cancelTimer();
    this.requestFrame();
  }

  setHidden(hidden: boolean) {
    if (hidden === this.hidden) return;
    this.hidden = hidden;
    if (!hidden) return this.invalidate();
    this.cancel();
    // the first frame after the pause does not jump by the time spent hidden
    this.last = undefined;
  }

  stop() {
    this.stopped = true;
    this.cancel();
  }

  private cancel() {
    if (this.frame !== null) this.clock.cancel(this.frame);
    this.frame = null;
    this.cancelTimer();
  }

  private cancelTimer() {
    if (this.timer !== null) this.clock.cancelWait(this.timer);
    this.timer = null;
  }

  private requestFrame() {
    if (this.frame === null && !this.hidden && !this.stopped) this.frame = this.clock.request(this.tick);
  }

  // the idle motion waits on a timer, not frame by frame: a display frame asked for and left
  // unused still wakes the engine
  private waitForMotion(ms: number) {
    if (this.timer !== null || this.hidden || this.stopped) return;
    this.timer = this.clock.wait(Math.max(0, ms - TIMER_LEAD_MS), () => {
      this.timer = null;
      this.requestFrame();
    });
  }

  private readonly tick = (now: number) => {
    this.frame = null;
    if (!this.changed && this.next === "motion" && this.last !== undefined && now - this.last < this.pace - EARLY_MS) {
      this.waitForMotion(this.pace - (now - this.last));
      return;
    }
    const d = this.last === undefined ? 0 : (now - this.last) / 1000;
    this.changed = false;
    this.next = this.draw(d);
    this.last = this.next === "still" ? undefined : now;
    if (this.next === "moving") this.requestFrame();
    else if (this.next === "motion") {
      this.pace = this.motionFrameMs();
      this.waitForMotion(this.pace);
    }
  };
}
