// Reading a modpack archive (".mrpack") into a new instance; loaded on demand by the import action.
import { z } from "zod/mini";
import { invalidMember, missingMember } from "../messages";
import { isSafeRelativePath } from "../paths";
import type { ContentItem, ContentType, DownloadFile, LauncherInstance, Loader, OverrideFile } from "../records";
import { createInstance } from "../state";
import {
  MAX_ENTRIES,
  MAX_ENTRY_BYTES,
  MAX_INDEX_FILES,
  MAX_OVERRIDE_BYTES,
  MAX_UNPACKED_BYTES,
  base64,
  cutName,
  isCdnAddress,
  valid,
} from "./rules";
import {
  BAD_FILE_PATH,
  BAD_OVERRIDE_PATH,
  FOREIGN_DOWNLOAD,
  NO_GAME_VERSION,
  NO_INDEX,
  NO_QUILT,
  OVERRIDES_TOO_LARGE,
  UNPACKED_TOO_LARGE,
} from "./texts";
import { listArchive, unzipArchive } from "./zip";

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

// folder entries are skipped and never unpacked
const isOverride = (name: string) => (name.startsWith(OVERRIDES) || name.startsWith(CLIENT_OVERRIDES)) && !name.endsWith("/");

const titleOfPath = (path: string) => path.slice(path.lastIndexOf("/") + 1).replace(/\.(?:jar|zip)$/i, "");

/** Reads a modpack archive of at most the allowed size into a new instance; throws the user's text. */
export async function readModpackArchive(archive: Uint8Array | Blob): Promise<LauncherInstance> {
  // every limit is checked from the directory before anything is inflated; the reader then stops
  // each entry at its declared size, so the overrides never take more than the sizes checked here
  const listing = await listArchive(archive);
  let total = 0;
  let overrideTotal = 0;
  if (listing.length > MAX_ENTRIES) throw new Error(UNPACKED_TOO_LARGE);
  for (const entry of listing) {
    total += entry.originalSize;
    if (entry.originalSize > MAX_ENTRY_BYTES || total > MAX_UNPACKED_BYTES) throw new Error(UNPACKED_TOO_LARGE);
    if (isOverride(entry.name)) overrideTotal += entry.originalSize;
  }
  if (overrideTotal > MAX_OVERRIDE_BYTES) throw new Error(OVERRIDES_TOO_LARGE);
  const entries = await unzipArchive(archive, (entry) => entry.name === INDEX || isOverride(entry.name));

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
  for (const prefix of [OVERRIDES, CLIENT_OVERRIDES]) {
    for (const [name, data] of entries) {
      if (!name.startsWith(prefix)) continue;
      const path = name.slice(prefix.length);
      if (!isSafeRelativePath(path)) throw new Error(BAD_OVERRIDE_PATH);
      // Map.set keeps the first place of a key and takes the later value
      overrides.set(path.toLowerCase(), { path, data: base64(data) });
    }
  }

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
