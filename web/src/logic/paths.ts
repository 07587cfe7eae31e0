// The relative path rule for paths taken from the catalogue and from modpack archives.
import { BAD_PROVIDER_FILE_NAME } from "./messages";
import type { ContentType } from "./records";

const FORBIDDEN_IN_PATH = /[\\:\0]/;
const FORBIDDEN_IN_SEGMENT = /[<>|?*"]/;
const DEVICE_NAME = /^(?:con|prn|aux|nul|com[1-9]|lpt[1-9])(?:\..*)?$/is;

export function isSafeRelativePath(path: string): boolean {
  if (path.length < 1 || path.length > 239) return false;
  if (path.startsWith("/") || FORBIDDEN_IN_PATH.test(path)) return false;
  return path.split("/").every(
    (segment) =>
      segment !== "" &&
      segment !== "." &&
      segment !== ".." &&
      !FORBIDDEN_IN_SEGMENT.test(segment) &&
      !segment.endsWith(".") &&
      !segment.endsWith(" ") &&
      !DEVICE_NAME.test(segment),
  );
}

export function contentFolder(type: ContentType | string): string {
  if (type === "shader") return "shaderpacks";
  if (type === "resourcepack") return "resourcepacks";
  return "mods";
}

/** The instance-relative path of a provider's file; throws the provider text when it is unsafe. */
export function contentFilePath(type: ContentType | string, fileName: unknown): string {
  if (typeof fileName !== "string" || fileName.includes("/")) throw new Error(BAD_PROVIDER_FILE_NAME);
  const path = `${contentFolder(type)}/${fileName}`;
  if (!isSafeRelativePath(path)) throw new Error(BAD_PROVIDER_FILE_NAME);
  return path;
}
