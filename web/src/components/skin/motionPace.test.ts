import { describe, expect, it } from "vitest";
import { MOTION_FIRST_MS, MOTION_MAX_MS, MOTION_MIN_MS, MOTION_STEP_PX, motionFrameMs } from "./motionPace";

describe("motionFrameMs", () => {
  it.each([
    // the fastest point moved 1.5 px in 100 ms: a step takes 100 / 1.5 ms per pixel
    ["the fastest point sets the pace", [0, 0, 10, 10], [0.5, 0, 11.5, 10], 100, (MOTION_STEP_PX * 100) / 1.5],
    ["a fast phase draws more often", [0, 0], [4, 0], 100, (MOTION_STEP_PX * 100) / 4],
    ["at most 20 frames per second", [0, 0], [40, 0], 100, MOTION_MIN_MS],
    ["at least 4 frames per second", [0, 0], [0.1, 0], 100, MOTION_MAX_MS],
    ["standing still: the slowest pace", [5, 5], [5, 5], 100, MOTION_MAX_MS],
    ["a point behind the camera is left out", [0, 0, NaN, 1], [1.5, 0, NaN, 9], 100, (MOTION_STEP_PX * 100) / 1.5],
  ])("%s", (_, before, now, elapsed, want) => {
    expect(motionFrameMs(before, now, elapsed)).toBeCloseTo(want, 6);
  });

  it.each([
    ["no frame before", undefined, [1, 1], 100],
    ["other points (a cape put on)", [0, 0], [0, 0, 1, 1], 100],
    ["no time passed", [0, 0], [1, 1], 0],
  ])("the first pace with %s", (_, before, now, elapsed) => {
    expect(motionFrameMs(before, now, elapsed)).toBe(MOTION_FIRST_MS);
  });
});
