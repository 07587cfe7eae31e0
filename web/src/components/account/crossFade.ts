// The cross-fade of the sign-in pictures, drawn in a few even steps of opacity rather than once per
// display frame. Where the window draws in software, every step repaints the whole picture column
// (about 45 ms of CPU at 1440 × 940, nearly all of it the engine's cost per painted pixel, whatever
// the pictures show), so a fade at the display rate took over a second of CPU every 7 s.

export const FADE_MS = 1200;
export const FADE_STEPS = 5;

// CSS "ease", cubic-bezier(0.25, 0.1, 0.25, 1), at the curve parameter s
const bezier = (s: number, p1: number, p2: number) => 3 * (1 - s) * (1 - s) * s * p1 + 3 * (1 - s) * s * s * p2 + s * s * s;

/** The share of the fade's time after which CSS "ease" has reached `value` (0 to 1). */
export function easeTimeOf(value: number): number {
  // the curve's output rises steadily with s, so halving finds the s of `value`
  let low = 0;
  let high = 1;
  for (let i = 0; i < 30; i++) {
    const s = (low + high) / 2;
    if (bezier(s, 0.1, 1) < value) low = s;
    else high = s;
  }
  return bezier((low + high) / 2, 0.25, 0.25);
}

/**
 * Each step: when (ms after the start) the fade moves on to which share of its way (k / steps). A
 * step is taken when CSS ease passes halfway to it, so the shown share is always the step nearest
 * to the smooth fade; the last one lands where ease is nearly done and its slow end is left out.
 */
export function fadeSchedule(steps = FADE_STEPS, duration = FADE_MS): { at: number; value: number }[] {
  return Array.from({ length: steps }, (_, index) => ({
    at: Math.round(easeTimeOf((index + 0.5) / steps) * duration),
    value: (index + 1) / steps,
  }));
}
