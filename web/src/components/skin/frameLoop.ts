// When the stage draws: once for every change, continuously only while something moves, and not
// at all while the page is hidden. Software WebGL makes every frame cost a lot of CPU.

/** What the frame just drawn asks of the next: nothing, the idle motion, or an eased change. */
export type Next = "still" | "motion" | "moving";

/** The idle motion (breathing, sway, cape) is slow: at 20 frames per second no part moves more than
 * about a pixel and a half from one frame to the next. */
export const MOTION_FRAME_MS = 1000 / 20;
// frame times jitter; a frame this much early still counts as due
const EARLY_MS = 2;

export interface FrameClock {
  request(callback: (now: number) => void): number;
  cancel(id: number): void;
}

const windowClock: FrameClock = {
  request: (callback) => window.requestAnimationFrame(callback),
  cancel: (id) => window.cancelAnimationFrame(id),
};

export class FrameLoop {
  private id: number | null = null;
  private last: number | undefined;
  private changed = false;
  private hidden = false;
  private stopped = false;
  private next: Next = "still";

  /** `draw` renders one frame advanced by d seconds. */
  constructor(
    private readonly draw: (d: number) => Next,
    private readonly clock: FrameClock = windowClock,
  ) {}

  /** Something shown changed: draw it in the next frame, without waiting for the motion's rate. */
  invalidate() {
    this.changed = true;
    this.schedule();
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
    if (this.id !== null) this.clock.cancel(this.id);
    this.id = null;
  }

  private schedule() {
    if (this.id === null && !this.hidden && !this.stopped) this.id = this.clock.request(this.tick);
  }

  private readonly tick = (now: number) => {
    this.id = null;
    if (!this.changed && this.next === "motion" && this.last !== undefined && now - this.last < MOTION_FRAME_MS - EARLY_MS) {
      this.schedule();
      return;
    }
    const d = this.last === undefined ? 0 : (now - this.last) / 1000;
    this.changed = false;
    this.next = this.draw(d);
    this.last = this.next === "still" ? undefined : now;
    if (this.next !== "still") this.schedule();
  };
}
