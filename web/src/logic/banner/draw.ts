// Drawing banners on canvases: the tiles, the editor, the result and the cape texture.
import type { BannerSelection } from "../records";
import {
  BANNER_HEIGHT,
  BANNER_WIDTH,
  bannerPixels,
  CROP_SCALE,
  cropFrame,
  EDITOR_HEIGHT,
  EDITOR_WIDTH,
  handles,
  placedBounds,
  type Placement,
} from "./banner";

export const CAPE_TEXTURE_WIDTH = 2048;
export const CAPE_TEXTURE_HEIGHT = 1024;
const DARK = "#0c0f14";
// the two shapes of the product logo, in its 100 × 100 space
const LOGO_PATHS = ["M22 92 L46 8 H62 L38 92 Z", "M48 92 L72 8 H88 L64 92 Z"];

type Context = CanvasRenderingContext2D;

function context2d(canvas: HTMLCanvasElement): Context {
  const context = canvas.getContext("2d");
  if (!context) throw new Error("Canvas 2D wird nicht unterstützt.");
  return context;
}

function drawNone(context: Context) {
  context.fillStyle = "#10151e";
  context.fillRect(0, 0, BANNER_WIDTH, BANNER_HEIGHT);
  context.strokeStyle = "#647387";
  context.lineWidth = 5;
  context.beginPath();
  context.arc(160, 256, 28, 0, Math.PI * 2);
  context.stroke();
  context.beginPath();
  context.moveTo(149, 245);
  context.lineTo(171, 267);
  context.moveTo(171, 245);
  context.lineTo(149, 267);
  context.stroke();
}

export function drawBotanica(context: Context) {
  const background = context.createLinearGradient(0, 0, 320, 512);
  background.addColorStop(0, "#181d25");
  background.addColorStop(1, DARK);
  context.fillStyle = background;
  context.fillRect(0, 0, BANNER_WIDTH, BANNER_HEIGHT);

  context.strokeStyle = "#777d85";
  context.lineWidth = 0.8;
  context.strokeRect(35, 34, 250, 444);

  for (const [base, side] of [[30, -1], [290, 1]] as const) {
    const vineX = (t: number) => base + Math.sin(t / 39) * 11;
    context.strokeStyle = "#8f959d";
    context.lineWidth = 1.1;
    context.beginPath();
    for (let t = 22; t <= 492; t += 2) {
      if (t === 22) context.moveTo(vineX(t), t);
      else context.lineTo(vineX(t), t);
    }
    context.stroke();
    for (let r = 0; r < 15; r++) {
      const i = 34 + 31 * r;
      const o = (r % 2 === 1 ? 1 : -1) * side;
      context.save();
      context.translate(vineX(i), i);
      context.rotate(o * 0.65);
      context.beginPath();
      context.moveTo(0, 0);
      context.bezierCurveTo(17 * o, -17, 27 * o, -14, 22 * o, -30);
      context.bezierCurveTo(5 * o, -24, 3 * o, -10, 0, 0);
      context.closePath();
      context.fillStyle = r % 3 === 0 ? "#a1a6ae" : "#626a76";
      context.fill();
      context.restore();
    }
  }

  context.save();
  context.translate(80, 176);
  context.scale(1.6, 1.6);
  context.fillStyle = "#f4f5f6";
  for (const path of LOGO_PATHS) context.fill(new Path2D(path));
  context.restore();
}

/** Makes the canvas 320 × 512 and draws the banner on it. */
export function drawBanner(canvas: HTMLCanvasElement, banner: Pick<BannerSelection, "preset" | "pixels">) {
  canvas.width = BANNER_WIDTH;
  canvas.height = BANNER_HEIGHT;
  const context = context2d(canvas);
  if (banner.preset === "none") {
    drawNone(context);
    return;
  }
  context.putImageData(new ImageData(bannerPixels(banner) as Uint8ClampedArray<ArrayBuffer>, BANNER_WIDTH, BANNER_HEIGHT), 0, 0);
  if (banner.preset === "kest") drawBotanica(context);
}

/** The 2,048 × 1,024 cape texture with the banner on its outer face; none without a cape. */
export function buildCapeTexture(banner: BannerSelection | undefined | null): HTMLCanvasElement | null {
  if (!banner || banner.preset === "none") return null;
  const picture = document.createElement("canvas");
  drawBanner(picture, banner);
  const texture = document.createElement("canvas");
  texture.width = CAPE_TEXTURE_WIDTH;
  texture.height = CAPE_TEXTURE_HEIGHT;
  const context = context2d(texture);
  context.fillStyle = DARK;
  context.fillRect(0, 0, CAPE_TEXTURE_WIDTH, CAPE_TEXTURE_HEIGHT);
  context.drawImage(picture, 32, 32, BANNER_WIDTH, BANNER_HEIGHT);
  return texture;
}

export interface PlacedPicture {
  image: CanvasImageSource;
  width: number;
  height: number;
}

function drawPlaced(context: Context, picture: PlacedPicture, placement: Placement) {
  context.save();
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = "high";
  context.translate(placement.x, placement.y);
  context.rotate((placement.angle * Math.PI) / 180);
  context.scale(placement.scale, placement.scale);
  context.drawImage(picture.image, -picture.width / 2, -picture.height / 2, picture.width, picture.height);
  context.restore();
}

/** The placed picture through the crop frame on a 320 × 512 canvas, with its thin dark rim. */
export function renderCrop(canvas: HTMLCanvasElement, picture: PlacedPicture, placement: Placement) {
  canvas.width = BANNER_WIDTH;
  canvas.height = BANNER_HEIGHT;
  const context = context2d(canvas);
  context.fillStyle = DARK;
  context.fillRect(0, 0, BANNER_WIDTH, BANNER_HEIGHT);
  context.save();
  context.scale(CROP_SCALE, CROP_SCALE);
  context.translate(-cropFrame.x, -cropFrame.y);
  drawPlaced(context, picture, placement);
  context.restore();
  context.strokeStyle = DARK;
  context.lineWidth = 2;
  context.strokeRect(1, 1, 318, 510);
  return context.getImageData(0, 0, BANNER_WIDTH, BANNER_HEIGHT).data;
}

/** The editor: the picture (or the result in the frame), the darkened outside, frame, bounds and handles. */
export function drawEditor(canvas: HTMLCanvasElement, picture: PlacedPicture | null, placement: Placement, result: HTMLCanvasElement) {
  canvas.width = EDITOR_WIDTH;
  canvas.height = EDITOR_HEIGHT;
  const context = context2d(canvas);
  context.fillStyle = "#10151d";
  context.fillRect(0, 0, EDITOR_WIDTH, EDITOR_HEIGHT);
  if (picture) drawPlaced(context, picture, placement);
  else context.drawImage(result, cropFrame.x, cropFrame.y, cropFrame.width, cropFrame.height);

  context.fillStyle = "#05080bb0";
  const { x, y, width, height } = cropFrame;
  context.fillRect(0, 0, EDITOR_WIDTH, y);
  context.fillRect(0, y + height, EDITOR_WIDTH, EDITOR_HEIGHT - y - height);
  context.fillRect(0, y, x, height);
  context.fillRect(x + width, y, EDITOR_WIDTH - x - width, height);
  context.strokeStyle = "#e6ecf7";
  context.lineWidth = 1.5;
  context.strokeRect(x, y, width, height);

  if (!picture) return;
  const bounds = placedBounds(picture, placement);
  context.strokeStyle = "#a6c8ff88";
  context.lineWidth = 1;
  context.strokeRect(bounds.left, bounds.top, bounds.width, bounds.height);
  context.fillStyle = "#b9d3ff";
  for (const handle of handles(bounds)) context.fillRect(handle.x - 5, handle.y - 5, 10, 10);
}
