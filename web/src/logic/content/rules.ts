// Limits and checks that both readers of a new instance share: the modpack archive reader (loaded
// on demand) and the instance-file reader.
import { MODRINTH_CDN_HOST } from "../catalogue";
import { checkLauncherInstance, type LauncherInstance } from "../records";

export const MAX_ARCHIVE_BYTES = 64 * 1024 * 1024;
export const MAX_ENTRIES = 10_000;
export const MAX_ENTRY_BYTES = 32 * 1024 * 1024;
export const MAX_UNPACKED_BYTES = 96 * 1024 * 1024;
export const MAX_OVERRIDE_BYTES = 2 * 1024 * 1024;
export const MAX_INSTANCE_FILE_BYTES = 5 * 1024 * 1024;
export const MAX_INDEX_FILES = 5_000;
export const MAX_NAME_LENGTH = 48;

const graphemes =
  typeof Intl !== "undefined" && "Segmenter" in Intl ? new Intl.Segmenter(undefined, { granularity: "grapheme" }) : undefined;

/** The longest start of `text` of at most `max` UTF-16 units that ends between two characters. */
export function cutName(text: string, max = MAX_NAME_LENGTH): string {
  if (text.length <= max) return text;
  const pieces = graphemes ? Array.from(graphemes.segment(text), (part) => part.segment) : Array.from(text);
  let cut = "";
  for (const piece of pieces) {
    if (cut.length + piece.length > max) break;
    cut += piece;
  }
  return cut;
}

/** An address on the Modrinth CDN over HTTPS; the host names the port too where the build gives one. */
export function isCdnAddress(address: string): boolean {
  try {
    const url = new URL(address);
    return url.protocol === "https:" && url.host === MODRINTH_CDN_HOST;
  } catch {
    return false;
  }
}

export function base64(bytes: Uint8Array): string {
  let binary = "";
  for (let at = 0; at < bytes.length; at += 8192)
    binary += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192) as unknown as number[]);
  return btoa(binary);
}

export function valid(value: unknown): LauncherInstance {
  const checked = checkLauncherInstance(value);
  if (!checked.ok) throw new Error(checked.message);
  return checked.value;
}
