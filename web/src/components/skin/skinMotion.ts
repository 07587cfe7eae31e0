// The figure's motion as numbers: breathing arms and legs, the waving cape, head tracking and the
// eased turn. Pure, so the viewer only copies the results onto its model.

export const REST_YAW = -0.2;
export const BACK_YAW = Math.PI - 0.2;
export const TURN_SECONDS = 0.24;
export const DRAG_RADIANS_PER_PIXEL = 0.009;
export const KEY_TURN = 0.15;

export const restYaw = (showBack: boolean) => (showBack ? BACK_YAW : REST_YAW);

export interface Turn {
  from: number;
  to: number;
  elapsed: number;
}

export interface Pose {
  leftArm: { roll: number; pitch: number };
  rightArm: { roll: number; pitch: number };
  leftLeg: { roll: number; pitch: number };
  rightLeg: { roll: number; pitch: number };
  bodyRoll: number;
  cape: { pitch: number; roll: number };
}

/** Strength s and phase a of the frame; both 0 when the figure stands still. */
export function motionOf(animate: boolean, strength: number, t: number) {
  return animate ? { s: strength, a: 1.65 * t } : { s: 0, a: 0 };
}

export function poseAt(animate: boolean, s: number, a: number): Pose {
  const leftArmPitch = Math.sin(0.8 * a) * s * 0.18;
  const legPitch = Math.sin(0.6 * a) * s * 0.025;
  return {
    leftArm: { roll: 0.18 + Math.sin(0.7 * a) * s * 0.065, pitch: leftArmPitch },
    rightArm: { roll: -0.18 - Math.sin(0.7 * a + 0.6) * s * 0.065, pitch: -leftArmPitch },
    leftLeg: { roll: 0.025, pitch: legPitch },
    rightLeg: { roll: -0.025, pitch: -legPitch },
    bodyRoll: Math.sin(0.6 * a) * s * 0.025,
    cape: {
      pitch: 0.18 + (animate ? 0.07 * Math.sin(1.4 * a) + 0.025 * Math.sin(3.1 * a) : 0),
      roll: animate ? 0.025 * Math.sin(1.1 * a) : 0,
    },
  };
}

/** Moves the cape's vertices from their rest positions (x, y, z triples) into `out`. */
export function waveCape(rest: ArrayLike<number>, out: { [index: number]: number }, t: number, s: number) {
  for (let i = 0; i < rest.length; i += 3) {
    const x0 = rest[i]!;
    const y0 = rest[i + 1]!;
    const z0 = rest[i + 2]!;
    const r = (8 - y0) / 16;
    out[i] = x0 + Math.sin(1.1 * t - 2 * r) * r * r * 0.18 * s;
    out[i + 1] = y0;
    out[i + 2] = z0 + (0.7 * Math.sin(2 * t - 3 * r) + 0.25) * r * r * s;
  }
}

/** Advances a running turn; returns the yaw and whether the turn has ended. */
export function stepTurn(turn: Turn, d: number): { yaw: number; done: boolean } {
  turn.elapsed += Math.min(d, 0.1);
  const p = Math.min(1, turn.elapsed / TURN_SECONDS);
  return { yaw: turn.from + (turn.to - turn.from) * (1 - (1 - p) ** 3), done: p >= 1 };
}

/** The yaw normalised to (−π, π]. */
export function normalisedYaw(yaw: number): number {
  let y = Math.atan2(Math.sin(yaw), Math.cos(yaw));
  if (y <= -Math.PI) y += 2 * Math.PI;
  return y;
}

/** The yaw to turn to so the figure reaches its rest angle the short way round. */
export function restTarget(yaw: number, rest: number): number {
  const difference = rest - yaw;
  return yaw + Math.atan2(Math.sin(difference), Math.cos(difference));
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** Where the head wants to look: toward the pointer, or straight ahead. */
export function headTarget(
  pointer: { x: number; y: number } | undefined,
  rect: Rect,
  figureYaw: number,
  following: boolean,
): { yaw: number; pitch: number } {
  if (!pointer || !following) return { yaw: 0, pitch: 0 };
  const y = normalisedYaw(figureYaw);
  return {
    yaw: clamp(((pointer.x - rect.left - rect.width / 2) / Math.max(rect.width, 1)) * 0.5 - y, -0.5, 0.5),
    pitch: clamp(((pointer.y - rect.top - rect.height * 0.25) / Math.max(rect.height, 1)) * 0.35, -0.15, 0.18),
  };
}

export const smoothing = (d: number) => 1 - Math.exp(-9 * Math.min(d, 0.1));

/** The cape texture coordinates of one face vertex, from its box coordinates (u, v). */
export function capeUv(face: readonly [number, number, number, number], u: number, v: number): [number, number] {
  const [x, y, width, height] = face;
  return [(x + u * width) / 64, 1 - (y + (1 - v) * height) / 32];
}

// texel rectangles of the six faces in the engine's order +x, −x, +y, −y, +z, −z
export const capeFaces = [
  [11, 1, 1, 16],
  [0, 1, 1, 16],
  [1, 0, 10, 1],
  [11, 0, 10, 1],
  [1, 1, 10, 16],
  [12, 1, 10, 16],
] as const;
