import { describe, expect, it } from "vitest";
import { regionAround, union } from "./drawRegion";

describe("regionAround", () => {
  it.each([
    ["whole pixels around fractional points, with the margin", [10.2, 20.7, 30.5, 40.1], 2, { left: 8, top: 18, right: 33, bottom: 43 }],
    ["kept inside the canvas", [-5, -5, 120, 90], 4, { left: 0, top: 0, right: 100, bottom: 80 }],
    ["one point", [50, 50], 0, { left: 50, top: 50, right: 50, bottom: 50 }],
    ["no points: nothing", [], 4, { left: 0, top: 0, right: 0, bottom: 0 }],
    ["a point behind the camera: everything", [10, 10, NaN, 3], 4, { left: 0, top: 0, right: 100, bottom: 80 }],
    ["an infinite point: everything", [10, 10, Infinity, 3], 4, { left: 0, top: 0, right: 100, bottom: 80 }],
  ])("%s", (_, points, margin, want) => {
    expect(regionAround(points, 100, 80, margin)).toEqual(want);
  });
});

describe("union", () => {
  const a = { left: 10, top: 10, right: 20, bottom: 30 };
  it("covers both, so the pixels of the frame before are cleared", () => {
    expect(union(a, { left: 15, top: 5, right: 40, bottom: 25 })).toEqual({ left: 10, top: 5, right: 40, bottom: 30 });
  });
  it("ignores an empty region", () => {
    const none = { left: 0, top: 0, right: 0, bottom: 0 };
    expect(union(none, a)).toEqual(a);
    expect(union(a, none)).toEqual(a);
  });
});
