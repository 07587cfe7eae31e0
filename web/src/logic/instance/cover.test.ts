import { describe, expect, it } from "vitest";
import {
  COVER_BACKGROUND,
  FILE_TOO_LARGE,
  MAX_COVER_DATA_URL,
  TOO_DETAILED,
  TOO_MANY_PIXELS,
  UNREADABLE,
  WRONG_TYPE,
  coverCropRect,
  coverDataUrl,
  drawCoverCrop,
  loadCoverImage,
  type CoverPicture,
} from "./cover";

function decoder(width: number, height: number) {
  const released: number[] = [];
  const decode = async (): Promise<CoverPicture> => ({ source: {} as CanvasImageSource, width, height, release: () => released.push(1) });
  return { decode, released };
}

const file = (size: number, type = "image/png") => new Blob([new Uint8Array(size)], { type });

describe("loadCoverImage", () => {
  it.each<[string, Blob, number, number, string | null, number]>([
    ["a GIF", file(10, "image/gif"), 10, 10, WRONG_TYPE, 0],
    ["a file of exactly 12,582,912 bytes", file(12_582_912, "image/webp"), 10, 10, null, 0],
    ["one byte more", file(12_582_913), 10, 10, FILE_TOO_LARGE, 0],
    ["8192 × 2929 pixels", file(10, "image/jpeg"), 8192, 2929, null, 0],
    ["8192 × 2930 pixels (over 24 megapixels)", file(10), 8192, 2930, TOO_MANY_PIXELS, 1],
    ["8193 × 100 pixels", file(10), 8193, 100, TOO_MANY_PIXELS, 1],
    ["100 × 8193 pixels", file(10), 100, 8193, TOO_MANY_PIXELS, 1],
  ])("%s", async (_, blob, width, height, message, released) => {
    const d = decoder(width, height);
    const loading = loadCoverImage(blob, d.decode);
    if (message) await expect(loading).rejects.toThrow(message);
    else expect((await loading).width).toBe(width);
    expect(d.released).toHaveLength(released);
  });

  it("turns a decoder failure into its own text", async () => {
    await expect(loadCoverImage(file(10), () => Promise.reject(new DOMException("bad", "InvalidStateError")))).rejects.toThrow(UNREADABLE);
  });
});

describe("coverCropRect", () => {
  it.each([
    ["a square at zoom 1, top", [1000, 1000, { x: 50, y: 0, zoom: 1 }], { left: 0, top: 0, width: 1000, height: 562.5 }],
    ["a square at zoom 1, bottom", [1000, 1000, { x: 50, y: 100, zoom: 1 }], { left: 0, top: 437.5, width: 1000, height: 562.5 }],
    ["a wide picture slides along its width", [3200, 900, { x: 25, y: 50, zoom: 1 }], { left: 400, top: 0, width: 1600, height: 900 }],
    ["zoom 2 in the middle", [1600, 900, { x: 50, y: 50, zoom: 2 }], { left: 400, top: 225, width: 800, height: 450 }],
    ["values outside their ranges are clamped", [1600, 900, { x: 150, y: -20, zoom: 9 }], { left: 960, top: 0, width: 640, height: 360 }],
  ] as const)("%s", (_, [width, height, crop], rect) => {
    expect(coverCropRect(width, height, crop)).toEqual(rect);
  });
});

describe("drawing and storing the cover", () => {
  it("draws the section onto a 960 × 540 canvas over the background colour", () => {
    const drawn: unknown[][] = [];
    const context = { fillStyle: "", fillRect: (...a: unknown[]) => drawn.push(["fill", context.fillStyle, ...a]), drawImage: (...a: unknown[]) => drawn.push(["image", ...a.slice(1)]) };
    const canvas = { width: 300, height: 150, getContext: () => context as never };
    drawCoverCrop(canvas, { source: {} as CanvasImageSource, width: 1000, height: 1000, release() {} }, { x: 50, y: 100, zoom: 1 });
    expect([canvas.width, canvas.height]).toEqual([960, 540]);
    expect(drawn).toEqual([
      ["fill", COVER_BACKGROUND, 0, 0, 960, 540],
      ["image", 0, 437.5, 1000, 562.5, 0, 0, 960, 540],
    ]);
  });

  it.each([
    [MAX_COVER_DATA_URL, true],
    [MAX_COVER_DATA_URL + 1, false],
  ])("a JPEG data URL of %i characters is kept: %s", (length, kept) => {
    const url = "data:image/jpeg;base64,".padEnd(length, "A");
    let asked: unknown[] = [];
    const result = coverDataUrl({ toDataURL: (...args: unknown[]) => ((asked = args), url) } as never);
    expect(asked).toEqual(["image/jpeg", 0.78]);
    expect(result).toEqual(kept ? { ok: true, value: url } : { ok: false, message: TOO_DETAILED });
  });
});
