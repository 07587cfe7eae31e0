// The banner picture (320 × 512, RGB without alpha in `pixels`), the ready-made designs drawn
// pixel by pixel, the editor's geometry, the history rule and the transfer status texts.
import type { BannerSelection } from "../records";

export const BANNER_WIDTH = 320;
export const BANNER_HEIGHT = 512;
export const BANNER_BYTES = BANNER_WIDTH * BANNER_HEIGHT * 3;
export const HISTORY_LIMIT = 6;

export type BannerPreset = BannerSelection["preset"];
export type ReadyPreset = Exclude<BannerPreset, "custom">;

export const PRESET_LABELS: Record<ReadyPreset, string> = {
  none: "Kein Cape",
  kest: "Kest · Botanica",
  ice: "Eis",
  aurora: "Aurora",
  sunset: "Abendrot",
};
export const READY_PRESETS: readonly ReadyPreset[] = ["none", "kest", "ice", "aurora", "sunset"];

type Rgb = readonly [number, number, number];

const GRADIENTS: Record<"sunset" | "aurora" | "blue", readonly [Rgb, Rgb]> = {
  sunset: [[226, 118, 105], [52, 35, 72]],
  aurora: [[156, 121, 237], [27, 104, 116]],
  blue: [[148, 197, 255], [21, 38, 65]],
};
const ICE_WEDGE: Rgb = [214, 235, 255];
const KEST_BASE: Rgb = [12, 15, 20];

// ---------------------------------------------------------------- base64 of the pixel bytes

const ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const DECODE = new Int16Array(128).fill(-1);
for (let i = 0; i < ALPHABET.length; i++) DECODE[ALPHABET.charCodeAt(i)] = i;

/** Standard base64 without padding of `bytes` (a multiple of three in every use here). */
export function encodeBase64(bytes: Uint8Array): string {
  const parts: string[] = [];
  let chunk = "";
  let i = 0;
  for (; i + 2 < bytes.length; i += 3) {
    const n = (bytes[i]! << 16) | (bytes[i + 1]! << 8) | bytes[i + 2]!;
    chunk += ALPHABET[n >> 18]! + ALPHABET[(n >> 12) & 63]! + ALPHABET[(n >> 6) & 63]! + ALPHABET[n & 63]!;
    if (chunk.length >= 8192) {
      parts.push(chunk);
      chunk = "";
    }
  }
  const rest = bytes.length - i;
  if (rest === 1) {
    const n = bytes[i]! << 16;
    chunk += ALPHABET[n >> 18]! + ALPHABET[(n >> 12) & 63]!;
  } else if (rest === 2) {
    const n = (bytes[i]! << 16) | (bytes[i + 1]! << 8);
    chunk += ALPHABET[n >> 18]! + ALPHABET[(n >> 12) & 63]! + ALPHABET[(n >> 6) & 63]!;
  }
  parts.push(chunk);
  return parts.join("");
}

/** The bytes of unpadded standard base64; null for any other character. */
export function decodeBase64(text: string): Uint8Array | null {
  if (text.length % 4 === 1) return null;
  const out = new Uint8Array(Math.floor((text.length * 3) / 4));
  let o = 0;
  let buffer = 0;
  let bits = 0;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    const value = code < 128 ? DECODE[code]! : -1;
    if (value < 0) return null;
    buffer = ((buffer << 6) | value) & 0xffffff;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out[o++] = (buffer >> bits) & 0xff;
    }
  }
  return out;
}

/** The `pixels` text of a 320 × 512 RGBA picture: red, green, blue of every pixel, alpha dropped. */
export function encodeBannerPixels(rgba: Uint8ClampedArray | Uint8Array): string {
  const rgb = new Uint8Array(BANNER_BYTES);
  for (let p = 0, o = 0; o < BANNER_BYTES; p += 4, o += 3) {
    rgb[o] = rgba[p]!;
    rgb[o + 1] = rgba[p + 1]!;
    rgb[o + 2] = rgba[p + 2]!;
  }
  return encodeBase64(rgb);
}

// ---------------------------------------------------------------- ready-made designs

function gradientOf(preset: BannerPreset): readonly [Rgb, Rgb] {
  if (preset === "sunset") return GRADIENTS.sunset;
  if (preset === "aurora") return GRADIENTS.aurora;
  return GRADIENTS.blue;
}

/**
 * The opaque RGBA picture of every banner but "none": the custom bytes, or the vertical
 * gradient with the pale wedge of "ice"; "kest" is the dark base that the Botanica drawing covers.
 */
export function bannerPixels(banner: Pick<BannerSelection, "preset" | "pixels">): Uint8ClampedArray {
  const out = new Uint8ClampedArray(BANNER_WIDTH * BANNER_HEIGHT * 4);
  const custom = banner.preset === "custom" && banner.pixels ? decodeBase64(banner.pixels) : null;
  if (custom && custom.length >= BANNER_BYTES) {
    for (let o = 0, p = 0; p < out.length; o += 3, p += 4) {
      out[p] = custom[o]!;
      out[p + 1] = custom[o + 1]!;
      out[p + 2] = custom[o + 2]!;
      out[p + 3] = 255;
    }
    return out;
  }
  const [top, bottom] = gradientOf(banner.preset);
  for (let y = 0; y < BANNER_HEIGHT; y++) {
    let row: Rgb = [0, 1, 2].map((c) => Math.round(top[c]! + ((bottom[c]! - top[c]!) * y) / 511)) as unknown as Rgb;
    if (banner.preset === "kest") row = KEST_BASE;
    const wedge = (128 - y / 4) / 8;
    for (let x = 0; x < BANNER_WIDTH; x++) {
      const color = banner.preset === "ice" && Math.abs(x / 5 - 32) < wedge ? ICE_WEDGE : row;
      const p = (y * BANNER_WIDTH + x) * 4;
      out[p] = color[0];
      out[p + 1] = color[1];
      out[p + 2] = color[2];
      out[p + 3] = 255;
    }
  }
  return out;
}

// ---------------------------------------------------------------- the history

function samePicture(a: BannerSelection, b: BannerSelection): boolean {
  return a.preset === "custom" ? b.preset === "custom" && b.pixels === a.pixels : b.preset === a.preset;
}

/** The saved banner first, then the previous entries without its design, at most six. */
export function nextBannerHistory(saved: BannerSelection, history: readonly BannerSelection[]): BannerSelection[] {
  return [saved, ...history.filter((entry) => !samePicture(saved, entry))].slice(0, HISTORY_LIMIT);
}

/** The label of a history entry; custom entries are counted from 1 in list order. */
export function historyLabels(history: readonly BannerSelection[]): string[] {
  let custom = 0;
  return history.map((entry) => (entry.preset === "custom" ? `Eigenes Cape ${++custom}` : PRESET_LABELS[entry.preset]));
}

// ---------------------------------------------------------------- the editor's geometry

export const EDITOR_WIDTH = 480;
export const EDITOR_HEIGHT = 440;
export const cropFrame = { x: 140, y: 60, width: 200, height: 320 } as const;
export const CROP_SCALE = BANNER_WIDTH / cropFrame.width; // 1.6

export type Angle = 0 | 90 | 180 | 270;

export interface Placement {
  x: number;
  y: number;
  scale: number;
  angle: Angle;
}

export const INITIAL_PLACEMENT: Placement = { x: 240, y: 220, scale: 1, angle: 0 };

/** Width and height as placed: swapped at 90 and 270 degrees. */
export function turnedSize(width: number, height: number, angle: Angle): [number, number] {
  return angle === 90 || angle === 270 ? [height, width] : [width, height];
}

/** Centred, covering the crop frame. */
export function fittedPlacement(width: number, height: number, angle: Angle = 0): Placement {
  const [w, h] = turnedSize(width, height, angle);
  return { x: 240, y: 220, scale: Math.max(cropFrame.width / w, cropFrame.height / h), angle };
}

export function nextAngle(angle: Angle): Angle {
  return ((angle + 90) % 360) as Angle;
}

export function clampHandle(value: number, size: number): number {
  return Math.min(size - 8, Math.max(8, value));
}

export interface Bounds {
  left: number;
  top: number;
  width: number;
  height: number;
}

export function placedBounds(natural: { width: number; height: number }, placement: Placement): Bounds {
  const [w, h] = turnedSize(natural.width, natural.height, placement.angle);
  const width = w * placement.scale;
  const height = h * placement.scale;
  return { left: placement.x - width / 2, top: placement.y - height / 2, width, height };
}

/** Corner handles in the order top-left, bottom-left, top-right, bottom-right, with their signs. */
export function handles(bounds: Bounds): { x: number; y: number; sx: -1 | 1; sy: -1 | 1 }[] {
  const right = bounds.left + bounds.width;
  const bottom = bounds.top + bounds.height;
  const corners: [number, number, -1 | 1, -1 | 1][] = [
    [bounds.left, bounds.top, -1, -1],
    [bounds.left, bottom, -1, 1],
    [right, bounds.top, 1, -1],
    [right, bottom, 1, 1],
  ];
  return corners.map(([x, y, sx, sy]) => ({ x: clampHandle(x, EDITOR_WIDTH), y: clampHandle(y, EDITOR_HEIGHT), sx, sy }));
}

export type DragStart =
  | { kind: "move"; pointer: { x: number; y: number }; start: Placement }
  | { kind: "resize"; pointer: { x: number; y: number }; start: Placement; sx: -1 | 1; sy: -1 | 1; anchor: { x: number; y: number }; w: number; h: number };

/** What a press at `pointer` starts: a resize on a handle (the last hit wins), a move inside the picture, else nothing. */
export function startDrag(natural: { width: number; height: number }, placement: Placement, pointer: { x: number; y: number }): DragStart | null {
  const bounds = placedBounds(natural, placement);
  let hit: ReturnType<typeof handles>[number] | undefined;
  for (const handle of handles(bounds)) if (Math.hypot(pointer.x - handle.x, pointer.y - handle.y) < 18) hit = handle;
  if (hit) {
    const anchor = { x: placement.x - (hit.sx * bounds.width) / 2, y: placement.y - (hit.sy * bounds.height) / 2 };
    return { kind: "resize", pointer, start: placement, sx: hit.sx, sy: hit.sy, anchor, w: bounds.width, h: bounds.height };
  }
  const inside =
    pointer.x >= bounds.left && pointer.x <= bounds.left + bounds.width && pointer.y >= bounds.top && pointer.y <= bounds.top + bounds.height;
  return inside ? { kind: "move", pointer, start: placement } : null;
}

export function dragTo(drag: DragStart, pointer: { x: number; y: number }): Placement {
  const dx = pointer.x - drag.pointer.x;
  const dy = pointer.y - drag.pointer.y;
  if (drag.kind === "move") return { ...drag.start, x: drag.start.x + dx, y: drag.start.y + dy };
  const { w, h, sx, sy, anchor } = drag;
  const factor = Math.min(12, Math.max(0.08, 1 + (dx * w * sx + dy * h * sy) / (w * w + h * h)));
  return {
    ...drag.start,
    scale: drag.start.scale * factor,
    x: anchor.x + (w * sx * factor) / 2,
    y: anchor.y + (h * sy * factor) / 2,
  };
}

// ---------------------------------------------------------------- the transfer status

export type TransferPhase = "synced" | "applied" | "unknown" | "pending" | string;

export const TRANSFER_PREVIEW = "Spielübernahme ist in der Desktop-App verfügbar.";

/** The phase shown for a `banner_status` reply (null: the call failed). */
export function transferPhase(reply: { phase?: string | null; revision?: string | null } | null, revision: string): TransferPhase {
  if (reply === null) return "unknown";
  return reply.revision === revision ? (reply.phase ?? "pending") : "pending";
}

export function transferText(phase: TransferPhase): string {
  switch (phase) {
    case "synced":
      return "Im Spiel übernommen · online geteilt";
    case "applied":
      return "Im Spiel übernommen · Online-Abgleich ausstehend";
    case "unknown":
      return "Übernahme ins Spiel konnte noch nicht geprüft werden.";
    default:
      return "Gespeichert · warte auf Kest Core Test 12 im Spiel";
  }
}

// ---------------------------------------------------------------- upload limits

export const UPLOAD_TYPES = ["image/png", "image/jpeg", "image/webp"] as const;
export const UPLOAD_MAX_BYTES = 8_388_608;
export const UPLOAD_MAX_SIDE = 8192;
export const UPLOAD_TEXTS = {
  wrongFile: "Bitte PNG, JPG oder WebP bis 8 MB auswählen.",
  tooLarge: "Das Bild darf höchstens 8192 × 8192 Pixel haben.",
  savedUnreadable: "Gespeichertes Bild konnte nicht geladen werden.",
} as const;

/** The refusal of a chosen file before decoding, or null. */
export function uploadFileError(file: { size: number; type: string }): string | null {
  return file.size > UPLOAD_MAX_BYTES || !(UPLOAD_TYPES as readonly string[]).includes(file.type) ? UPLOAD_TEXTS.wrongFile : null;
}

/** The refusal of a decoded picture's size, or null. */
export function uploadSizeError(width: number, height: number): string | null {
  return width > UPLOAD_MAX_SIDE || height > UPLOAD_MAX_SIDE ? UPLOAD_TEXTS.tooLarge : null;
}
