import { describe, expect, it } from "vitest";
import type { BannerSelection } from "../records";
import {
  BANNER_BYTES,
  bannerPixels,
  decodeBase64,
  dragTo,
  encodeBannerPixels,
  encodeBase64,
  fittedPlacement,
  handles,
  historyLabels,
  nextBannerHistory,
  placedBounds,
  startDrag,
  transferPhase,
  transferText,
  uploadFileError,
  uploadSizeError,
  UPLOAD_TEXTS,
} from "./banner";

const W = 320;
const H = 512;

function pixel(rgba: Uint8ClampedArray, x: number, y: number) {
  const p = (y * W + x) * 4;
  return [rgba[p], rgba[p + 1], rgba[p + 2], rgba[p + 3]];
}

const banner = (preset: BannerSelection["preset"], pixels = "", revision = crypto.randomUUID()): BannerSelection => ({ preset, pixels, revision });

// A custom picture whose bytes say where they are: red = x mod 256, green = y mod 256, blue = seed.
function customPixels(seed: number): string {
  const rgb = new Uint8Array(BANNER_BYTES);
  for (let y = 0; y < H; y++)
    for (let x = 0; x < W; x++) {
      const o = (y * W + x) * 3;
      rgb[o] = x & 255;
      rgb[o + 1] = y & 255;
      rgb[o + 2] = seed;
    }
  return encodeBase64(rgb);
}

describe("ready-made designs, pixel by pixel", () => {
  const gradients = [
    { preset: "sunset", top: [226, 118, 105], bottom: [52, 35, 72] },
    { preset: "aurora", top: [156, 121, 237], bottom: [27, 104, 116] },
    { preset: "ice", top: [148, 197, 255], bottom: [21, 38, 65] },
    { preset: "custom", top: [148, 197, 255], bottom: [21, 38, 65] },
  ] as const;
  for (const g of gradients) {
    it(`${g.preset}: the vertical gradient, each channel rounded, opaque`, () => {
      const rgba = bannerPixels(banner(g.preset));
      for (let y = 0; y < H; y++) {
        const expected = [0, 1, 2].map((c) => Math.round(g.top[c]! + ((g.bottom[c]! - g.top[c]!) * y) / 511));
        // the ice wedge never reaches the edge columns
        for (const x of [0, 319]) expect(pixel(rgba, x, y)).toEqual([...expected, 255]);
      }
      expect(pixel(rgba, 0, 0)).toEqual([...g.top, 255]);
      expect(pixel(rgba, 319, 511)).toEqual([...g.bottom, 255]);
    });
  }

  it("sunset at row 100 is rounded per channel", () => {
    // 226 + (52-226)*100/511 = 191.95…, 118 - 83*100/511 = 101.76…, 105 - 33*100/511 = 98.54…
    expect(pixel(bannerPixels(banner("sunset")), 160, 100)).toEqual([192, 102, 99, 255]);
  });

  it("ice: the pale wedge, 160 pixels wide at the top and one pixel at the bottom", () => {
    const rgba = bannerPixels(banner("ice"));
    const pale = [214, 235, 255, 255];
    const wedgeColumns = (y: number) => [...Array(W).keys()].filter((x) => pixel(rgba, x, y).join() === pale.join());
    const top = wedgeColumns(0);
    expect(top[0]).toBe(81);
    expect(top.at(-1)).toBe(239);
    expect(top.length).toBe(159);
    expect(wedgeColumns(511)).toEqual([160]);
    for (let y = 0; y < H; y += 37) {
      const limit = (128 - y / 4) / 8;
      for (let x = 0; x < W; x++) expect(pixel(rgba, x, y).join() === pale.join()).toBe(Math.abs(x / 5 - 32) < limit);
    }
  });

  it("kest: the dark base under the Botanica drawing", () => {
    const rgba = bannerPixels(banner("kest"));
    for (let p = 0; p < rgba.length; p += 4) if (rgba[p] !== 12 || rgba[p + 1] !== 15 || rgba[p + 2] !== 20 || rgba[p + 3] !== 255) throw new Error(`pixel ${p / 4}`);
  });

  it("custom: the three bytes at (y × 320 + x) × 3", () => {
    const rgba = bannerPixels(banner("custom", customPixels(77)));
    for (const [x, y] of [[0, 0], [319, 0], [5, 300], [319, 511], [256, 257]] as const) expect(pixel(rgba, x, y)).toEqual([x & 255, y & 255, 77, 255]);
  });
});

describe("pixel text", () => {
  it("drops alpha and encodes 491,520 bytes as 655,360 characters that decode back", () => {
    const rgba = new Uint8ClampedArray(W * H * 4);
    for (let i = 0; i < rgba.length; i++) rgba[i] = (i * 7) & 255;
    const text = encodeBannerPixels(rgba);
    expect(text.length).toBe(655_360);
    expect(text).toMatch(/^[A-Za-z0-9+/]+$/);
    const bytes = decodeBase64(text)!;
    expect(bytes.length).toBe(BANNER_BYTES);
    for (const p of [0, 1, 12345, W * H - 1]) expect([...bytes.subarray(p * 3, p * 3 + 3)]).toEqual([...rgba.subarray(p * 4, p * 4 + 3)]);
    expect(Buffer.from(bytes).toString("base64")).toBe(text);
  });

  it.each([["Zm9v", "foo"], ["Zm8", "fo"], ["Zg", "f"], ["", ""]])("decodes %s", (text, plain) => {
    expect(Buffer.from(decodeBase64(text)!).toString()).toBe(plain);
  });
  it.each(["Zm9v=", "Zm9v!", "Z", "Zm9vé"])("refuses %s", (text) => {
    expect(decodeBase64(text)).toBeNull();
  });
});

describe("history", () => {
  it("saving the same preset twice keeps one entry, newest first", () => {
    const first = banner("ice");
    const second = banner("ice");
    const history = nextBannerHistory(second, nextBannerHistory(first, [banner("aurora")]));
    expect(history.map((b) => b.revision)).toEqual([second.revision, history[1]!.revision]);
    expect(history.map((b) => b.preset)).toEqual(["ice", "aurora"]);
  });

  it("keeps two different custom pictures and one entry per same picture", () => {
    const a = customPixels(1);
    const b = customPixels(2);
    let history = nextBannerHistory(banner("custom", a), []);
    history = nextBannerHistory(banner("custom", b), history);
    expect(history.map((e) => e.pixels)).toEqual([b, a]);
    history = nextBannerHistory(banner("custom", a), history);
    expect(history.map((e) => e.pixels)).toEqual([a, b]);
    expect(historyLabels([banner("kest"), ...history])).toEqual(["Kest · Botanica", "Eigenes Cape 1", "Eigenes Cape 2"]);
  });

  it("a seventh distinct design pushes the oldest out", () => {
    let history: BannerSelection[] = [];
    const designs = [banner("none"), banner("kest"), banner("ice"), banner("aurora"), banner("sunset"), banner("custom", customPixels(1)), banner("custom", customPixels(2))];
    for (const design of designs) history = nextBannerHistory(design, history);
    expect(history).toHaveLength(6);
    expect(history.map((e) => e.revision)).toEqual(designs.slice(1).reverse().map((e) => e.revision));
  });
});

describe("editor geometry", () => {
  it.each([
    [320, 512, 0, 0.625],
    [1000, 500, 0, 0.64],
    [1000, 500, 90, 0.4],
    [100, 100, 270, 3.2],
    [8192, 10, 180, 32],
  ] as const)("a %i × %i picture at %i degrees is fitted with scale %f", (w, h, angle, scale) => {
    expect(fittedPlacement(w, h, angle)).toEqual({ x: 240, y: 220, scale: expect.closeTo(scale, 10), angle });
  });

  const natural = { width: 320, height: 512 };
  const fitted = fittedPlacement(320, 512); // 200 × 320 exactly on the crop frame

  it("a handle resize keeps the opposite corner and the proportions, between 0.08 and 12 times", () => {
    // bottom-right handle at (340, 380); the anchor is the top-left corner (140, 60)
    const drag = startDrag(natural, fitted, { x: 340, y: 380 })!;
    expect(drag.kind).toBe("resize");
    for (const [dx, dy, factor] of [[100, 160, 1.5], [-10000, -10000, 0.08], [100000, 100000, 12], [0, 0, 1]] as const) {
      const placed = dragTo(drag, { x: 340 + dx, y: 380 + dy });
      expect(placed.scale).toBeCloseTo(0.625 * factor, 10);
      const bounds = placedBounds(natural, placed);
      expect(bounds.left).toBeCloseTo(140, 9);
      expect(bounds.top).toBeCloseTo(60, 9);
      expect(bounds.width / bounds.height).toBeCloseTo(200 / 320, 10);
    }
  });

  it("a top-left resize keeps the bottom-right corner", () => {
    const drag = startDrag(natural, fitted, { x: 141, y: 61 })!;
    const placed = dragTo(drag, { x: 141 + 100, y: 61 + 160 });
    const bounds = placedBounds(natural, placed);
    expect(bounds.left + bounds.width).toBeCloseTo(340, 9);
    expect(bounds.top + bounds.height).toBeCloseTo(380, 9);
    expect(placed.scale).toBeCloseTo(0.625 * 0.5, 10);
  });

  it("a press inside moves, outside does nothing, and a clamped handle outside the picture still resizes", () => {
    const move = startDrag(natural, fitted, { x: 240, y: 220 })!;
    expect(move.kind).toBe("move");
    expect(dragTo(move, { x: 250, y: 200 })).toEqual({ ...fitted, x: 250, y: 200 });
    expect(startDrag(natural, fitted, { x: 20, y: 20 })).toBeNull();

    // a tiny picture in the canvas' corner: its top-left handle is kept at (8, 8), outside the picture
    const tiny = { x: 4, y: 4, scale: 0.01, angle: 0 as const };
    expect(handles(placedBounds(natural, tiny))[0]).toMatchObject({ x: 8, y: 8 });
    const press = startDrag(natural, tiny, { x: 20, y: 20 });
    expect(press).toMatchObject({ kind: "resize" });
  });

  it("the last handle hit wins", () => {
    // a picture so small that all four handles lie within 18 units of the press
    const dot = { x: 240, y: 220, scale: 0.01, angle: 0 as const };
    const drag = startDrag(natural, dot, { x: 240, y: 220 });
    expect(drag).toMatchObject({ kind: "resize", sx: 1, sy: 1 });
  });
});

describe("transfer status", () => {
  const revision = "3d6f0c36-8c1e-4a57-9d89-8c0c2b1f7a10";
  it.each([
    [{ phase: "synced", revision }, "Im Spiel übernommen · online geteilt"],
    [{ phase: "applied", revision }, "Im Spiel übernommen · Online-Abgleich ausstehend"],
    [{ phase: "synced", revision: "another" }, "Gespeichert · warte auf Kest Core Test 12 im Spiel"],
    [{ phase: "pending" }, "Gespeichert · warte auf Kest Core Test 12 im Spiel"],
    [{ phase: null, revision }, "Gespeichert · warte auf Kest Core Test 12 im Spiel"],
    [{ phase: "stuck", revision }, "Gespeichert · warte auf Kest Core Test 12 im Spiel"],
    [null, "Übernahme ins Spiel konnte noch nicht geprüft werden."],
  ])("%j reads %s", (reply, text) => {
    expect(transferText(transferPhase(reply, revision))).toBe(text);
  });
});

describe("upload limits", () => {
  it.each([
    [{ size: 8_388_608, type: "image/png" }, null],
    [{ size: 10, type: "image/jpeg" }, null],
    [{ size: 10, type: "image/webp" }, null],
    [{ size: 8_388_609, type: "image/png" }, UPLOAD_TEXTS.wrongFile],
    [{ size: 10, type: "image/gif" }, UPLOAD_TEXTS.wrongFile],
    [{ size: 10, type: "" }, UPLOAD_TEXTS.wrongFile],
  ])("%j", (file, error) => {
    expect(uploadFileError(file)).toBe(error);
  });
  it.each([
    [8192, 8192, null],
    [8193, 10, UPLOAD_TEXTS.tooLarge],
    [10, 8193, UPLOAD_TEXTS.tooLarge],
  ])("%i × %i", (w, h, error) => {
    expect(uploadSizeError(w, h)).toBe(error);
  });
});
