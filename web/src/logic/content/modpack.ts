// Modpack archives (".mrpack") and the interface's own instance files (".kest.json", ".lumo.json"):
// reading them into a new instance under fixed limits, and writing the export file.
import { isSafeRelativePath } from "../paths";
import type { DownloadFile, LauncherInstance } from "../records";
import { randomUuid } from "../state";
import {
  ARCHIVE_TOO_LARGE,
  BAD_FILE_PATH,
  BAD_OVERRIDE_PATH,
  CONFIGURATION_TOO_LARGE,
  FOREIGN_DOWNLOAD,
  OVERRIDES_TOO_LARGE,
} from "./texts";
import {
  MAX_ARCHIVE_BYTES,
  MAX_INSTANCE_FILE_BYTES,
  MAX_OVERRIDE_BYTES,
  checkOverridesBesideFiles,
  isCdnAddress,
  valid,
} from "./rules";

const decodedLength = (data: string) => {
  const padding = data.endsWith("==") ? 2 : data.endsWith("=") ? 1 : 0;
  return Math.max(0, Math.floor((data.length * 3) / 4) - padding);
};

/** Content files: safe paths, none twice (compared in lower case), each from the CDN. */
function checkFiles(files: readonly DownloadFile[]): Set<string> {
  const seen = new Set<string>();
  for (const file of files) {
    const key = file.path.toLowerCase();
    if (!isSafeRelativePath(file.path) || seen.has(key)) throw new Error(BAD_FILE_PATH);
    seen.add(key);
    if (!isCdnAddress(file.url)) throw new Error(FOREIGN_DOWNLOAD);
  }
  return seen;
}

/**
 * Reads a modpack archive (its bytes, or a chosen file, of which only the directory, the index and
 * the overrides are read) into a new instance with planned content; throws the user's text. The
 * reader and its unpacker load on first use.
 */
export async function importModpackArchive(archive: Uint8Array | Blob): Promise<LauncherInstance> {
  if ((archive instanceof Uint8Array ? archive.length : archive.size) > MAX_ARCHIVE_BYTES) throw new Error(ARCHIVE_TOO_LARGE);
  const { readModpackArchive } = await import("./archive");
  return readModpackArchive(archive);
}

/** Reads an exported instance file into a new instance; held to the rules of a modpack. */
export function readInstanceFile(text: string): LauncherInstance {
  const record = valid(JSON.parse(text));
  const filePaths = checkFiles(record.content.flatMap((item) => item.files));
  const overrides = record.overrides ?? [];
  const overridePaths = new Set<string>();
  let overrideBytes = 0;
  for (const override of overrides) {
    const key = override.path.toLowerCase();
    if (!isSafeRelativePath(override.path) || overridePaths.has(key)) throw new Error(BAD_OVERRIDE_PATH);
    overridePaths.add(key);
    overrideBytes += decodedLength(override.data);
    if (overrideBytes > MAX_OVERRIDE_BYTES) throw new Error(OVERRIDES_TOO_LARGE);
  }
  checkOverridesBesideFiles(overrides, filePaths);
  return valid({
    ...record,
    id: randomUuid(),
    createdAt: new Date().toISOString(),
    content: record.content.map((item) => ({ ...item, status: "planned" })),
  });
}

export async function readInstanceFileOf(file: Blob): Promise<LauncherInstance> {
  if (file.size > MAX_INSTANCE_FILE_BYTES) throw new Error(CONFIGURATION_TOO_LARGE);
  return readInstanceFile(await file.text());
}

export type ImportKind = "archive" | "instance-file";

/** The kind of a chosen file by its name's ending, compared with case. */
export function importKind(name: string): ImportKind | undefined {
  if (name.endsWith(".mrpack")) return "archive";
  if (name.endsWith(".kest.json") || name.endsWith(".lumo.json")) return "instance-file";
  return undefined;
}

export const exportFileName = (instance: LauncherInstance) => `${instance.name.replace(/[^A-Za-z0-9_-]/gu, "-")}.kest.json`;
export const exportText = (instance: LauncherInstance) => JSON.stringify(instance, null, 2);

/** Offers the instance as a download; the address is released a second later. */
export function exportInstance(instance: LauncherInstance, doc: Document = document) {
  const address = URL.createObjectURL(new Blob([exportText(instance)], { type: "application/json" }));
  const link = doc.createElement("a");
  link.href = address;
  link.download = exportFileName(instance);
  link.style.display = "none";
  doc.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(address), 1000);
}
