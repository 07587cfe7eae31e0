// Modpack archives (".mrpack") and the interface's own instance files (".kest.json", ".lumo.json"):
// reading them into a new instance under fixed limits, and writing the export file.
import type { LauncherInstance } from "../records";
import { randomUuid } from "../state";
import { ARCHIVE_TOO_LARGE, CONFIGURATION_TOO_LARGE } from "./texts";
import { MAX_ARCHIVE_BYTES, MAX_INSTANCE_FILE_BYTES, valid } from "./rules";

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

/**
 * Reads an exported instance file into a new instance: held to the instance record's check only;
 * the stricter rules of downloads and overrides are the installation's.
 */
export function readInstanceFile(text: string): LauncherInstance {
  const record = valid(JSON.parse(text));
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
