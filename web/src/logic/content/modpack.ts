// Modpack archives (".mrpack") and the interface's own instance files (".kest.json", ".lumo.json"):
// reading them into a new instance under fixed limits, and writing the export file.
import { z } from "zod/mini";
import { MODRINTH_CDN_HOST } from "../catalogue";
import { invalidMember, missingMember } from "../messages";
import { isSafeRelativePath } from "../paths";
import {
  checkLauncherInstance,
  type ContentItem,
  type ContentType,
  type DownloadFile,
  type LauncherInstance,
  type Loader,
  type OverrideFile,
} from "../records";
import { createInstance, randomUuid } from "../state";
import {
  ARCHIVE_TOO_LARGE,
  BAD_FILE_PATH,
  BAD_OVERRIDE_PATH,
  CONFIGURATION_TOO_LARGE,
  FOREIGN_DOWNLOAD,
  NO_GAME_VERSION,
  NO_INDEX,
  NO_QUILT,
  OVERRIDES_TOO_LARGE,
  UNPACKED_TOO_LARGE,
} from "./texts";
import { unzipArchive } from "./zip";

export const MAX_ARCHIVE_BYTES = 64 * 1024 * 1024;
export const MAX_ENTRIES = 10_000;
export const MAX_ENTRY_BYTES = 32 * 1024 * 1024;
export const MAX_UNPACKED_BYTES = 96 * 1024 * 1024;
export const MAX_OVERRIDE_BYTES = 2 * 1024 * 1024;
export const MAX_INSTANCE_FILE_BYTES = 5 * 1024 * 1024;
export const MAX_INDEX_FILES = 5_000;
export const MAX_NAME_LENGTH = 48;

const INDEX = "modrinth.index.json";
const OVERRIDES = "overrides/";
const CLIENT_OVERRIDES = "client-overrides/";
const SHA512_HEX = /^[0-9a-fA-F]{128}$/;
const CDN_PATH = /^\/data\/([A-Za-z0-9]{8})\/versions\/([A-Za-z0-9]{8})\//;
const ESSENTIALS_NAMES = ["Kest Essentials", "Lumo Essentials"];

const stringMap = z.custom<Record<string, unknown>>(
  (value) =>
    typeof value === "object" &&
    value !== null &&
    !Array.isArray(value) &&
    Object.values(value).every((member) => typeof member === "string"),
);

export const modpackIndexSchema = z.object({
  formatVersion: z.literal(1),
  game: z.literal("minecraft"),
  name: z.string().check(z.minLength(1)),
  versionId: z.string(),
  // read through a Map so that no key of the archive can reach an object's prototype
  dependencies: z.pipe(
    stringMap,
    z.transform((value) => new Map(Object.entries(value) as [string, string][])),
  ),
  files: z
    .array(
      z.object({
        path: z.string(),
        hashes: z.looseObject({ sha512: z.string().check(z.regex(SHA512_HEX)) }),
        downloads: z.array(z.string()).check(z.minLength(1)),
        env: z.optional(z.looseObject({ client: z.optional(z.enum(["required", "optional", "unsupported"])) })),
      }),
    )
    .check(z.maxLength(MAX_INDEX_FILES)),
});
export type ModpackIndex = z.output<typeof modpackIndexSchema>;

function issuePath(path: readonly PropertyKey[]): string {
  let text = INDEX;
  for (const key of path) text += typeof key === "number" ? `[${key}]` : `.${String(key)}`;
  return text;
}

function checkIndex(value: unknown): ModpackIndex {
  const checked = modpackIndexSchema.safeParse(value);
  if (checked.success) return checked.data;
  const issue = checked.error.issues[0]!;
  let member: unknown = value;
  for (const key of issue.path)
    member = typeof member === "object" && member !== null ? (member as Record<PropertyKey, unknown>)[key] : undefined;
  const path = issuePath(issue.path);
  throw new Error(issue.code === "invalid_type" && member === undefined ? missingMember(path) : invalidMember(path));
}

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

/** An override may not take the place of a checked download. */
function checkOverridesBesideFiles(overrides: readonly OverrideFile[], filePaths: Set<string>) {
  for (const override of overrides) if (filePaths.has(override.path.toLowerCase())) throw new Error(BAD_OVERRIDE_PATH);
}

function loaderOf(dependencies: Map<string, string>): { loader: Loader; loaderVersion?: string } {
  for (const [key, loader] of [
    ["fabric-loader", "fabric"],
    ["neoforge", "neoforge"],
    ["forge", "forge"],
  ] as const) {
    const version = dependencies.get(key);
    if (version !== undefined) return { loader, loaderVersion: version };
  }
  return { loader: "vanilla" };
}

function typeOfPath(path: string): ContentType {
  if (path.startsWith("mods/")) return "mod";
  if (path.startsWith("shaderpacks/")) return "shader";
  if (path.startsWith("resourcepacks/")) return "resourcepack";
  return "modpack";
}

const titleOfPath = (path: string) => path.slice(path.lastIndexOf("/") + 1).replace(/\.(?:jar|zip)$/i, "");

function valid(value: unknown): LauncherInstance {
  const checked = checkLauncherInstance(value);
  if (!checked.ok) throw new Error(checked.message);
  return checked.value;
}

/**
 * Reads a modpack archive (its bytes, or a chosen file, of which only the directory, the index and
 * the overrides are read) into a new instance with planned content; throws the user's text.
 */
export async function importModpackArchive(archive: Uint8Array | Blob): Promise<LauncherInstance> {
  if ((archive instanceof Uint8Array ? archive.length : archive.size) > MAX_ARCHIVE_BYTES) throw new Error(ARCHIVE_TOO_LARGE);
  let count = 0;
  let total = 0;
  const entries = await unzipArchive(archive, (entry) => {
    count += 1;
    total += entry.originalSize;
    if (count > MAX_ENTRIES || entry.originalSize > MAX_ENTRY_BYTES || total > MAX_UNPACKED_BYTES)
      throw new Error(UNPACKED_TOO_LARGE);
    return entry.name === INDEX || entry.name.startsWith(OVERRIDES) || entry.name.startsWith(CLIENT_OVERRIDES);
  });

  const indexBytes = entries.get(INDEX);
  if (!indexBytes) throw new Error(NO_INDEX);
  const index = checkIndex(JSON.parse(new TextDecoder("utf-8").decode(indexBytes)));

  const gameVersion = index.dependencies.get("minecraft");
  if (gameVersion === undefined) throw new Error(NO_GAME_VERSION);
  if (index.dependencies.has("quilt-loader")) throw new Error(NO_QUILT);
  const { loader, loaderVersion } = loaderOf(index.dependencies);

  const created = createInstance(cutName(index.name), gameVersion, loader, "forest");
  if (!created.ok) throw new Error(created.message);

  const taken = index.files.filter((file) => file.env?.client !== "unsupported" && file.env?.client !== "optional");
  const filePaths = new Set<string>();
  const files: DownloadFile[] = taken.map((file) => {
    const key = file.path.toLowerCase();
    if (!isSafeRelativePath(file.path) || filePaths.has(key)) throw new Error(BAD_FILE_PATH);
    filePaths.add(key);
    const url = file.downloads.find(isCdnAddress);
    if (url === undefined) throw new Error(FOREIGN_DOWNLOAD);
    return { path: file.path, url, sha512: file.hashes.sha512 };
  });

  const overrides = new Map<string, OverrideFile>();
  let overrideBytes = 0;
  for (const prefix of [OVERRIDES, CLIENT_OVERRIDES]) {
    for (const [name, data] of entries) {
      if (!name.startsWith(prefix) || name.endsWith("/")) continue;
      const path = name.slice(prefix.length);
      if (!isSafeRelativePath(path)) throw new Error(BAD_OVERRIDE_PATH);
      overrideBytes += data.length;
      if (overrideBytes > MAX_OVERRIDE_BYTES) throw new Error(OVERRIDES_TOO_LARGE);
      // Map.set keeps the first place of a key and takes the later value
      overrides.set(path.toLowerCase(), { path, data: base64(data) });
    }
  }
  checkOverridesBesideFiles([...overrides.values()], filePaths);

  const lumoPack = ESSENTIALS_NAMES.includes(index.name);
  const content: ContentItem[] = files.map((file) => {
    const ids = CDN_PATH.exec(new URL(file.url).pathname);
    return {
      id: ids ? ids[1]! : `file-${file.sha512.slice(0, 24)}`,
      title: titleOfPath(file.path),
      versionId: ids ? ids[2]! : index.versionId,
      versionName: index.versionId,
      type: typeOfPath(file.path),
      files: [file],
      status: "planned",
      enabled: true,
      origin: lumoPack ? "lumo" : "modpack",
    };
  });

  return valid({
    ...created.value,
    ...(loaderVersion !== undefined ? { loaderVersion } : {}),
    content,
    lumoPack,
    sourcePack: { name: index.name, version: index.versionId },
    overrides: [...overrides.values()],
  });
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
