// How often the idle motion draws: whenever its fastest point has moved about two pixels since the
// frame before, so slow phases of the motion cost fewer frames and no step grows larger.

export const MOTION_STEP_PX = 2.5;
// never faster than 20 frames per second, never slower than 4
export const MOTION_MIN_MS = 50;
export const MOTION_MAX_MS = 250;
/** The pace before two frames of the motion tell its speed. */
export const MOTION_FIRST_MS = 100;

/**
 * The wait before the next frame, from the figure's points (x, y pairs in pixels) in the frame
 * before and in this one, `elapsedMs` apart. Points behind the camera (NaN) are left out.
 */
export function motionFrameMs(before: ArrayLike<number> | undefined, now: ArrayLike<number>, elapsedMs: number): number {
  if (!before || before.length !== now.length || !(elapsedMs > 0)) return MOTION_FIRST_MS;
  let moved = 0;
  for (let i = 0; i + 1 < now.length; i += 2) {
    const distance = Math.hypot(now[i]! - before[i]!, now[i + 1]! - before[i + 1]!);
    if (distance > moved) moved = distance;
  }
  if (moved === 0) return MOTION_MAX_MS;
  return Math.min(MOTION_MAX_MS, Math.max(MOTION_MIN_MS, (MOTION_STEP_PX * elapsedMs) / moved));
}
