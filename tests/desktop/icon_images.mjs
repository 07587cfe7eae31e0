// The images of the icon group as ImageMagick reads icons/icon.ico, and the icons that an X
// window names in _NET_WM_ICON, both as { width, height, rgba } with alpha not premultiplied.
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { ROOT } from "./webdriver.mjs";

export const ICON_FILE = join(ROOT, "icons", "icon.ico");

// Every image of an image file (an icon file has several) in its order.
export function imagesOf(file) {
  const sizes = execFileSync("identify", ["-format", "%w %h\n", file], { encoding: "utf8" }).trim().split("\n");
  return sizes.map((line, index) => {
    const [width, height] = line.split(" ").map(Number);
    const rgba = execFileSync("convert", [`${file}[${index}]`, "-depth", "8", "rgba:-"], { maxBuffer: 16 * 1024 * 1024 });
    return { width, height, rgba };
  });
}

// _NET_WM_ICON: width, height and ARGB cardinals, one image after another (all of it: xprop shows
// only the first 64 KiB by default).
export function windowIcons(id) {
  const text = execFileSync("xprop", ["-len", "100000000", "-id", id, "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"], {
    encoding: "utf8",
    maxBuffer: 64 * 1024 * 1024,
  });
  const values = text.includes("=") ? text.slice(text.indexOf("=") + 1).split(",").map((v) => Number(v.trim())) : [];
  const icons = [];
  for (let at = 0; at + 2 <= values.length; ) {
    const [width, height] = values.slice(at, at + 2);
    const pixels = values.slice(at + 2, at + 2 + width * height);
    at += 2 + width * height;
    const rgba = Buffer.alloc(width * height * 4);
    pixels.forEach((argb, i) => {
      rgba[i * 4] = (argb >>> 16) & 0xff;
      rgba[i * 4 + 1] = (argb >>> 8) & 0xff;
      rgba[i * 4 + 2] = argb & 0xff;
      rgba[i * 4 + 3] = (argb >>> 24) & 0xff;
    });
    icons.push({ width, height, rgba });
  }
  return icons;
}

// Compares two image lists by size and pixels; a message for the first difference, or null.
export function differences(actual, expected) {
  const sizes = (list) => list.map((image) => `${image.width}x${image.height}`).join(" ");
  if (sizes(actual) !== sizes(expected)) return `sizes ${sizes(actual)}, wanted ${sizes(expected)}`;
  for (let i = 0; i < expected.length; i++) {
    if (!actual[i].rgba.equals(expected[i].rgba)) return `the pixels of ${sizes([expected[i]])} differ`;
  }
  return null;
}
