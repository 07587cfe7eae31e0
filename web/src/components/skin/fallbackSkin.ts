// The built-in skin for a figure without a skin of its own.
const parts: readonly [string, readonly (readonly [number, number, number, number])[]][] = [
  ["#d6a67e", [[0, 0, 32, 16]]],
  ["#443125", [[0, 0, 32, 8], [0, 8, 8, 8], [16, 8, 16, 8], [8, 8, 8, 2], [8, 10, 2, 1]]],
  ["#eee", [[9, 11, 2, 1], [13, 11, 2, 1]]],
  ["#34508a", [[10, 11, 1, 1], [14, 11, 1, 1]]],
  ["#a56b50", [[11, 13, 3, 1]]],
  ["#345eb0", [[16, 16, 24, 16], [40, 16, 16, 16], [32, 48, 16, 16]]],
  ["#7aaaff", [[20, 20, 8, 12], [44, 20, 4, 12], [36, 52, 4, 12]]],
  ["#d6a67e", [[22, 20, 4, 2]]],
  ["#d4e6d1", [[24, 22, 1, 10]]],
  ["#d6a67e", [[44, 29, 4, 3], [36, 61, 4, 3]]],
  ["#293e50", [[0, 16, 16, 16], [16, 48, 16, 16]]],
  ["#6b513e", [[0, 29, 16, 3], [16, 61, 16, 3]]],
];

export function drawFallbackSkin(context: Pick<CanvasRenderingContext2D, "fillRect" | "fillStyle">) {
  for (const [colour, rects] of parts) {
    context.fillStyle = colour;
    for (const [x, y, width, height] of rects) context.fillRect(x, y, width, height);
  }
}

export function makeFallbackSkin(): string {
  const canvas = document.createElement("canvas");
  canvas.width = 64;
  canvas.height = 64;
  const context = canvas.getContext("2d");
  if (context) drawFallbackSkin(context);
  return canvas.toDataURL("image/png");
}
