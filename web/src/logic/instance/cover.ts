// A cover picture of the user's own: checked and decoded, cut to 16:9 and stored as a small JPEG.
import { failure, ok, type Result } from "../result";

export const COVER_TYPES = ["image/png", "image/jpeg", "image/webp"] as const;
export const COVER_ACCEPT = COVER_TYPES.join(",");
export const MAX_COVER_FILE_BYTES = 12_582_912;
export const MAX_COVER_SIDE = 8192;
export const MAX_COVER_PIXELS = 24_000_000;
export const COVER_WIDTH = 960;
export const COVER_HEIGHT = 540;
export const COVER_QUALITY = 0.78;
export const MAX_COVER_DATA_URL = 350_000;
export const COVER_BACKGROUND = "#0b1424";

export const WRONG_TYPE = "Bitte ein PNG-, JPG- oder WebP-Bild wählen.";
export const FILE_TOO_LARGE = "Das Bild darf höchstens 12 MB groß sein.";
export const UNREADABLE = "Das Bild konnte nicht gelesen werden.";
export const TOO_MANY_PIXELS = "Das Bild ist zu groß. Bitte maximal 24 Megapixel und 8192 Pixel pro Seite verwenden.";
export const NOT_LOADED = "Bild konnte nicht geladen werden.";
export const TOO_DETAILED = "Das Bild enthält zu viele Details. Bitte ein einfacheres Bild wählen.";

export interface Crop {
  x: number;
  y: number;
  zoom: number;
}
export const initialCrop: Crop = Object.freeze({ x: 50, y: 50, zoom: 1 });

/** A decoded picture that holds memory until it is released. */
export interface CoverPicture {
  source: CanvasImageSource;
  width: number;
  height: number;
  release(): void;
}

export type Decode = (file: Blob) => Promise<CoverPicture>;

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

export function coverCropRect(width: number, height: number, crop: Crop) {
  const zoom = clamp(crop.zoom, 1, 2.5);
  const w = Math.min(width, (height * 16) / 9) / zoom;
  const h = (w * 9) / 16;
  return {
    left: ((width - w) * clamp(crop.x, 0, 100)) / 100,
    top: ((height - h) * clamp(crop.y, 0, 100)) / 100,
    width: w,
    height: h,
  };
}

/** The page's own decoder: an image bitmap, closed on release. */
export const decodeBitmap: Decode = async (file) => {
  const bitmap = await createImageBitmap(file);
  return { source: bitmap, width: bitmap.width, height: bitmap.height, release: () => bitmap.close() };
};

export async function loadCoverImage(file: Blob, decode: Decode = decodeBitmap): Promise<CoverPicture> {
  if (!(COVER_TYPES as readonly string[]).includes(file.type)) throw new Error(WRONG_TYPE);
  if (file.size > MAX_COVER_FILE_BYTES) throw new Error(FILE_TOO_LARGE);
  let picture: CoverPicture;
  try {
    picture = await decode(file);
  } catch {
    throw new Error(UNREADABLE);
  }
  const { width, height } = picture;
  if (width > MAX_COVER_SIDE || height > MAX_COVER_SIDE || width * height > MAX_COVER_PIXELS) {
    picture.release();
    throw new Error(TOO_MANY_PIXELS);
  }
  return picture;
}

/** The canvas parts the preview uses. */
export interface CoverCanvas {
  width: number;
  height: number;
  getContext(kind: "2d"): Pick<CanvasRenderingContext2D, "fillStyle" | "fillRect" | "drawImage"> | null;
}

export function drawCoverCrop(canvas: CoverCanvas, picture: CoverPicture, crop: Crop) {
  canvas.width = COVER_WIDTH;
  canvas.height = COVER_HEIGHT;
  const context = canvas.getContext("2d");
  if (!context) return;
  context.fillStyle = COVER_BACKGROUND;
  context.fillRect(0, 0, COVER_WIDTH, COVER_HEIGHT);
  const { left, top, width, height } = coverCropRect(picture.width, picture.height, crop);
  context.drawImage(picture.source, left, top, width, height, 0, 0, COVER_WIDTH, COVER_HEIGHT);
}

/** The stored form of the preview, or the failure text when it is too long. */
export function coverDataUrl(canvas: Pick<HTMLCanvasElement, "toDataURL">): Result<string> {
  const url = canvas.toDataURL("image/jpeg", COVER_QUALITY);
  return url.length > MAX_COVER_DATA_URL ? failure(TOO_DETAILED) : ok(url);
}
