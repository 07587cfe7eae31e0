import { describe, expect, it } from "vitest";
import {
  BACK_YAW,
  capeFaces,
  capeUv,
  headTarget,
  motionOf,
  normalisedYaw,
  poseAt,
  REST_YAW,
  restTarget,
  stepTurn,
  waveCape,
} from "./skinMotion";

const rect = { left: 100, top: 50, width: 300, height: 400 };

describe("skin motion", () => {
  it.each([0, 1.3, 17.9])("stands still in the rest pose without motion (t = %s)", (t) => {
    const { s, a } = motionOf(false, 1.5, t);
    const pose = poseAt(false, s, a);
    expect(pose.leftArm).toEqual({ roll: 0.18, pitch: 0 });
    expect(pose.rightArm.roll).toBeCloseTo(-0.18, 12);
    expect(pose.cape).toEqual({ pitch: 0.18, roll: 0 });
    expect(pose.bodyRoll).toBe(0);
    const rest = [1, 8, 0.5, -5, -8, 0.5, 0, 0, 0];
    const out: number[] = [];
    waveCape(rest, out, t, s);
    expect(out).toEqual(rest);
  });

  it("waves the cape's bottom edge and keeps its top edge still", () => {
    const out: number[] = [];
    waveCape([2, 8, 0.5, 2, -8, 0.5], out, 0.7, 1);
    expect(out.slice(0, 3)).toEqual([2, 8, 0.5]);
    expect(out[3]).toBeCloseTo(2 + Math.sin(0.77 - 2) * 0.18, 12);
    expect(out[5]).toBeCloseTo(0.5 + 0.7 * Math.sin(1.4 - 3) + 0.25, 12);
  });

  it.each([
    { case: "far right", pointer: { x: 1e6, y: 250 }, yaw: 0.5 },
    { case: "far left", pointer: { x: -1e6, y: 250 }, yaw: -0.5 },
    { case: "far below", pointer: { x: 250, y: 1e6 }, pitch: 0.18 },
    { case: "far above", pointer: { x: 250, y: -1e6 }, pitch: -0.15 },
  ])("limits the head toward a pointer $case", ({ pointer, yaw, pitch }) => {
    const target = headTarget(pointer, rect, REST_YAW, true);
    if (yaw !== undefined) expect(target.yaw).toBe(yaw);
    if (pitch !== undefined) expect(target.pitch).toBe(pitch);
  });

  it("looks straight ahead without a pointer or while not following (dragging, motion off)", () => {
    expect(headTarget(undefined, rect, REST_YAW, true)).toEqual({ yaw: 0, pitch: 0 });
    expect(headTarget({ x: 1e6, y: 1e6 }, rect, REST_YAW, false)).toEqual({ yaw: 0, pitch: 0 });
  });

  it("accounts for the figure's own turn, normalised", () => {
    const centre = { x: 250, y: 150 };
    expect(headTarget(centre, rect, 0.3, true).yaw).toBeCloseTo(-0.3, 12);
    expect(headTarget(centre, rect, 0.3 + 4 * Math.PI, true).yaw).toBeCloseTo(-0.3, 12);
    expect(normalisedYaw(-Math.PI)).toBeCloseTo(Math.PI, 12);
  });

  it("eases a turn over 0.24 s with the frame time capped at 0.1 s", () => {
    const turn = { from: 0, to: 1, elapsed: 0 };
    const first = stepTurn(turn, 5);
    expect(turn.elapsed).toBe(0.1);
    expect(first.yaw).toBeCloseTo(1 - (1 - 0.1 / 0.24) ** 3, 12);
    expect(first.done).toBe(false);
    stepTurn(turn, 0.1);
    expect(stepTurn(turn, 0.1)).toEqual({ yaw: 1, done: true });
  });

  it.each([
    { yaw: REST_YAW + 2 * Math.PI * 3 + 0.5, rest: REST_YAW, to: REST_YAW + 2 * Math.PI * 3 },
    { yaw: -3, rest: BACK_YAW, to: BACK_YAW - 2 * Math.PI },
    { yaw: REST_YAW, rest: REST_YAW, to: REST_YAW },
  ])("turns back to rest the short way from $yaw", ({ yaw, rest, to }) => {
    const target = restTarget(yaw, rest);
    expect(target).toBeCloseTo(to, 10);
    expect(Math.abs(target - yaw)).toBeLessThanOrEqual(Math.PI);
  });

  it("maps the cape front onto texels (1, 1) to (11, 17)", () => {
    const front = capeFaces[4];
    expect(capeUv(front, 0, 1)).toEqual([1 / 64, 1 - 1 / 32]);
    expect(capeUv(front, 1, 0)).toEqual([11 / 64, 1 - 17 / 32]);
  });
});
