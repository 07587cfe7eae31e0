// The part of the stage that a frame has to draw: where the figure is now and where it was in the
// frame before, so that its old pixels are cleared too. Everything outside stays transparent, and
// software WebGL pays for every pixel it clears, shades and smooths.

/** A rectangle of canvas pixels, y growing downwards; `right` and `bottom` are exclusive. */
export interface Region {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

// smoothing reads and changes pixels next to an edge; rasterising may reach a pixel past a corner
export const REGION_MARGIN = 4;

/** The bounds of projected points (x, y pairs in canvas pixels) with a margin, inside the canvas. */
export function regionAround(points: ArrayLike<number>, width: number, height: number, margin = REGION_MARGIN): Region {
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  for (let i = 0; i + 1 < points.length; i += 2) {
    const x = points[i]!;
    const y = points[i + 1]!;
    // a point behind the camera projects anywhere: then draw everything
    if (!Number.isFinite(x) || !Number.isFinite(y)) return { left: 0, top: 0, right: width, bottom: height };
    left = Math.min(left, x);
    right = Math.max(right, x);
    top = Math.min(top, y);
    bottom = Math.max(bottom, y);
  }
  if (left > right) return { left: 0, top: 0, right: 0, bottom: 0 };
  const clamp = (value: number, limit: number) => Math.min(limit, Math.max(0, value));
  return {
    left: clamp(Math.floor(left) - margin, width),
    top: clamp(Math.floor(top) - margin, height),
    right: clamp(Math.ceil(right) + margin, width),
    bottom: clamp(Math.ceil(bottom) + margin, height),
  };
}

const empty = (r: Region) => r.right <= r.left || r.bottom <= r.top;

export function union(a: Region, b: Region): Region {
  if (empty(a)) return b;
  if (empty(b)) return a;
  return { left: Math.min(a.left, b.left), top: Math.min(a.top, b.top), right: Math.max(a.right, b.right), bottom: Math.max(a.bottom, b.bottom) };
}
