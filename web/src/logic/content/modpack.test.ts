import { describe, expect, it } from "vitest";
import { SHA512 } from "../fixtures/documents";
import { checkLauncherInstance, type LauncherInstance } from "../records";
import { buildZip, type FixtureEntry } from "./fixtures/zip.mjs";
import {
  exportFileName,
  exportText,
  importKind,
  importModpackArchive,
  readInstanceFile,
  readInstanceFileOf,
} from "./modpack";
import { MAX_ARCHIVE_BYTES, cutName } from "./rules";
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
import { INVALID_ZIP } from "./zip";

const CDN = "https://cdn.modrinth.com";
const OTHER_SHA = "ABCDEF0123456789".repeat(8);

type IndexFile = { path: string; hashes?: object; downloads?: string[]; env?: object };

function packFile(path: string, extra: Partial<IndexFile> = {}): IndexFile {
  return { path, hashes: { sha1: "x", sha512: SHA512 }, downloads: [`${CDN}/data/AANRu8fh/versions/Xy12Zw34/${path.split("/").pop()}`], ...extra };
}

function index(overrides: Record<string, unknown> = {}) {
  return {
    formatVersion: 1,
    game: "minecraft",
    name: "Abenteuer",
    versionId: "2.1.0",
    summary: "ignored",
    dependencies: { minecraft: "1.21.1", "fabric-loader": "0.16.5" },
    files: [packFile("mods/sodium.jar")],
    ...overrides,
  };
}

const archive = (indexValue: unknown, entries: FixtureEntry[] = []) =>
  buildZip([{ name: "modrinth.index.json", data: JSON.stringify(indexValue) }, ...entries]);

const importing = (bytes: Uint8Array) => importModpackArchive(bytes);

describe("importModpackArchive", () => {
  it("turns a valid pack with both override folders and an optional file into the instance", async () => {
    const packed = archive(
      index({
        dependencies: { minecraft: "1.21.1", "fabric-loader": "0.16.5", forge: "52.0.1" },
        files: [
          packFile("mods/sodium.jar", { env: { client: "required", server: "optional" } }),
          packFile("mods/optional.jar", { env: { client: "optional" } }),
          packFile("mods/server-only.jar", { env: { client: "unsupported" } }),
          packFile("shaderpacks/Complementary.ZIP", {
            hashes: { sha512: OTHER_SHA },
            downloads: ["https://example.com/c.zip", `${CDN}/shaders/Complementary.zip`],
          }),
          packFile("resourcepacks/faithful.zip", { hashes: { sha512: OTHER_SHA.toLowerCase() } }),
          packFile("config/extra.cfg", { hashes: { sha512: SHA512.toUpperCase() } }),
        ],
      }),
      [
        { name: "overrides/", data: "" },
        { name: "overrides/options.txt", data: "fov:70" },
        { name: "overrides/config/a.json", data: "{}" },
        { name: "client-overrides/OPTIONS.txt", data: "fov:90" },
        { name: "client-overrides/servers.dat", data: new Uint8Array([0, 1, 2, 255]), method: 0 },
        { name: "mods/ignored.jar", data: "not unpacked" },
      ],
    );
    const made = await importing(packed);
    expect(checkLauncherInstance(made).ok).toBe(true);
    expect(made).toMatchObject({
      name: "Abenteuer",
      version: "1.21.1",
      loader: "fabric",
      loaderVersion: "0.16.5",
      cover: "forest",
      memory: 4,
      lumoPack: false,
      sourcePack: { name: "Abenteuer", version: "2.1.0" },
    });
    expect(made.overrides).toEqual([
      { path: "OPTIONS.txt", data: btoa("fov:90") },
      { path: "config/a.json", data: btoa("{}") },
      { path: "servers.dat", data: "AAEC/w==" },
    ]);
    expect(made.content.map((item) => [item.id, item.title, item.versionId, item.versionName, item.type, item.origin])).toEqual([
      ["AANRu8fh", "sodium", "Xy12Zw34", "2.1.0", "mod", "modpack"],
      [`file-${OTHER_SHA.slice(0, 24)}`, "Complementary", "2.1.0", "2.1.0", "shader", "modpack"],
      ["AANRu8fh", "faithful", "Xy12Zw34", "2.1.0", "resourcepack", "modpack"],
      ["AANRu8fh", "extra.cfg", "Xy12Zw34", "2.1.0", "modpack", "modpack"],
    ]);
    expect(made.content[1]!.files).toEqual([
      { path: "shaderpacks/Complementary.ZIP", url: `${CDN}/shaders/Complementary.zip`, sha512: OTHER_SHA },
    ]);
    for (const item of made.content) {
      expect(item).toMatchObject({ status: "planned", enabled: true });
      expect(item).not.toHaveProperty("addedAt");
      expect(item).not.toHaveProperty("icon");
    }
  });

  it("keeps an override beside a download of the same path", async () => {
    const made = await importing(archive(index(), [{ name: "overrides/mods/Sodium.jar", data: "a" }]));
    expect(made.content.map((item) => item.files[0]!.path)).toEqual(["mods/sodium.jar"]);
    expect(made.overrides).toEqual([{ path: "mods/Sodium.jar", data: btoa("a") }]);
  });

  it.each([
    [{ "fabric-loader": "0.16.5", neoforge: "21.1.1" }, "fabric", "0.16.5"],
    [{ neoforge: "21.1.1", forge: "52.0.1" }, "neoforge", "21.1.1"],
    [{ forge: "52.0.1" }, "forge", "52.0.1"],
    [{}, "vanilla", undefined],
  ])("takes the loader from %j", async (loaders, loader, loaderVersion) => {
    const made = await importing(archive(index({ dependencies: { minecraft: "1.20.1", ...loaders } })));
    expect(made.loader).toBe(loader);
    expect(made.loaderVersion).toBe(loaderVersion);
  });

  it.each([
    ["Kest Essentials", true, "lumo"],
    ["Lumo Essentials", true, "lumo"],
    ["kest essentials", false, "modpack"],
  ])("marks a pack named %s", async (name, lumoPack, origin) => {
    const made = await importing(archive(index({ name })));
    expect(made.lumoPack).toBe(lumoPack);
    expect(made.content[0]!.origin).toBe(origin);
  });

  it.each([
    ["a name of 60 characters", "x".repeat(60), "x".repeat(48)],
    ["a name whose 48th unit starts an emoji", `${"a".repeat(47)}😀bc`, "a".repeat(47)],
    ["a flag across the cut", `${"a".repeat(46)}🇩🇪z`, "a".repeat(46)],
    ["a name of exactly 48", "ü".repeat(48), "ü".repeat(48)],
  ])("cuts %s without splitting a character", async (_, name, expected) => {
    expect(cutName(name)).toBe(expected);
    const made = await importing(archive(index({ name })));
    expect(made.name).toBe(expected);
    expect(made.sourcePack!.name).toBe(name);
  });

  const many = (count: number) => Array.from({ length: count }, (_, i) => ({ name: `junk/${i}`, data: "", method: 0 }));
  // the index and two stored fillers that are not unpacked
  function archiveOfSize(size: number) {
    const indexEntry = { name: "modrinth.index.json", data: JSON.stringify(index()) };
    const spare = size - buildZip([indexEntry, { name: "cache/a", method: 0 }, { name: "cache/b", method: 0 }]).length;
    const half = Math.floor(spare / 2);
    return buildZip([indexEntry, { name: "cache/a", data: new Uint8Array(half), method: 0 }, { name: "cache/b", data: new Uint8Array(spare - half), method: 0 }]);
  }

  const MiB = 1024 * 1024;
  const zeroOverrides = (entry: (i: number) => Partial<FixtureEntry>): FixtureEntry[] =>
    ["a", "b", "c"].map((name, i) => ({ name: `overrides/${name}.bin`, ...entry(i) }));

  it.each<[string, () => Uint8Array, string]>([
    ["no index", () => buildZip([{ name: "overrides/a.txt", data: "a" }]), NO_INDEX],
    ["an index in a folder", () => buildZip([{ name: "pack/modrinth.index.json", data: JSON.stringify(index()) }]), NO_INDEX],
    ["no archive at all", () => new TextEncoder().encode("just text"), INVALID_ZIP],
    ["an override leaving its folder", () => archive(index(), [{ name: "overrides/../a.txt", data: "a" }]), BAD_OVERRIDE_PATH],
    ["an override with a reserved name", () => archive(index(), [{ name: "client-overrides/config/aux.json", data: "a" }]), BAD_OVERRIDE_PATH],
    ["case-duplicate file paths", () => archive(index({ files: [packFile("mods/A.jar"), packFile("mods/a.JAR")] })), BAD_FILE_PATH],
    ["a file path leaving the instance", () => archive(index({ files: [packFile("../mods/a.jar")] })), BAD_FILE_PATH],
    ["a file with a reserved name", () => archive(index({ files: [packFile("mods/con.jar")] })), BAD_FILE_PATH],
    ["a download on another host", () => archive(index({ files: [packFile("mods/a.jar", { downloads: ["https://example.com/a.jar"] })] })), FOREIGN_DOWNLOAD],
    ["a plain-http CDN download", () => archive(index({ files: [packFile("mods/a.jar", { downloads: ["http://cdn.modrinth.com/a.jar"] })] })), FOREIGN_DOWNLOAD],
    ["a lookalike host", () => archive(index({ files: [packFile("mods/a.jar", { downloads: ["https://cdn.modrinth.com.example/a.jar"] })] })), FOREIGN_DOWNLOAD],
    ["10,001 entries", () => buildZip([{ name: "modrinth.index.json", data: JSON.stringify(index()) }, ...many(10_000)]), UNPACKED_TOO_LARGE],
    ["an entry declaring over 32 MiB", () => archive(index(), [{ name: "mods/x.jar", data: "x", declaredSize: 32 * 1024 * 1024 + 1 }]), UNPACKED_TOO_LARGE],
    ["entries declaring over 96 MiB together", () => archive(index(), [0, 1, 2].map((i) => ({ name: `m/${i}`, data: "x", declaredSize: 32 * 1024 * 1024 }))), UNPACKED_TOO_LARGE],
    ["an override inflating beyond what it declares", () => archive(index(), [{ name: "overrides/a.txt", data: "a".repeat(50_000), declaredSize: 10 }]), INVALID_ZIP],
    ["over 2 MiB of overrides", () => archive(index(), [1, 2].map((i) => ({ name: `overrides/${i}.bin`, data: new Uint8Array(1024 * 1024 + i) }))), OVERRIDES_TOO_LARGE],
    ["three zero-filled overrides of 30 MiB each", () => archive(index(), zeroOverrides(() => ({ data: new Uint8Array(30 * MiB) }))), OVERRIDES_TOO_LARGE],
    // data that cannot inflate: refused with the limit's text, so nothing was inflated
    ["overrides declaring 30 MiB each over broken data", () => archive(index(), zeroOverrides(() => ({ data: new Uint8Array(64).fill(0xff), packed: true, declaredSize: 30 * MiB }))), OVERRIDES_TOO_LARGE],
    ["10,001 entries beside too many override bytes", () => archive(index(), [...zeroOverrides(() => ({ data: new Uint8Array(64).fill(0xff), packed: true, declaredSize: 30 * MiB })), ...many(9_997)]), UNPACKED_TOO_LARGE],
    ["a quilt pack", () => archive(index({ dependencies: { minecraft: "1.21.1", "quilt-loader": "0.26.0" } })), NO_QUILT],
    ["no game version", () => archive(index({ dependencies: { "fabric-loader": "0.16.5" } })), NO_GAME_VERSION],
    ["an archive of 64 MiB and one byte", () => archiveOfSize(MAX_ARCHIVE_BYTES + 1), ARCHIVE_TOO_LARGE],
  ])("refuses %s", { timeout: 30_000 }, async (_, make, message) => {
    await expect(importing(make())).rejects.toThrow(message);
  });

  it.each([
    ["a format version 2", { formatVersion: 2 }, "Ungültiger Wert: modrinth.index.json.formatVersion."],
    ["a missing name", { name: undefined }, "Pflichtangabe fehlt: modrinth.index.json.name."],
    ["a short checksum", { files: [packFile("mods/a.jar", { hashes: { sha512: "abc" } })] }, "Ungültiger Wert: modrinth.index.json.files[0].hashes.sha512."],
    ["no downloads", { files: [packFile("mods/a.jar", { downloads: [] })] }, "Ungültiger Wert: modrinth.index.json.files[0].downloads."],
    ["5,001 files", { files: Array.from({ length: 5001 }, (_, i) => packFile(`mods/${i}.jar`)) }, "Ungültiger Wert: modrinth.index.json.files."],
    ["a game version outside the version rule", { dependencies: { minecraft: "1.21 beta" } }, "Ungültiger Wert: version."],
  ])("fails an index with %s with the check's text", async (_, change, message) => {
    await expect(importing(archive(index(change)))).rejects.toThrow(message);
  });

  it("fails an index that is no JSON with the parser's text", async () => {
    const bytes = buildZip([{ name: "modrinth.index.json", data: "{ not json" }]);
    await expect(importing(bytes)).rejects.toThrow(SyntaxError);
  });

  it("reads an archive of exactly 64 MiB", { timeout: 30_000 }, async () => {
    const bytes = archiveOfSize(MAX_ARCHIVE_BYTES);
    expect(bytes.length).toBe(MAX_ARCHIVE_BYTES);
    expect((await importing(bytes)).content).toHaveLength(1);
  });

  it("reads dependency keys such as __proto__ as plain keys", async () => {
    const text = JSON.stringify(index()).replace('"dependencies":{', '"dependencies":{"__proto__":"x","constructor":"y",');
    const made = await importing(buildZip([{ name: "modrinth.index.json", data: text }]));
    expect([made.version, made.loader]).toEqual(["1.21.1", "fabric"]);
  });
});

describe("instance files", () => {
  async function exported(): Promise<LauncherInstance> {
    const made = await importing(
      archive(index({ name: "Runde Zwei!" }), [
        { name: "overrides/options.txt", data: "fov:70" },
        { name: "client-overrides/config/b.json", data: "[]" },
      ]),
    );
    return { ...made, content: made.content.map((item) => ({ ...item, status: "installed", enabled: false })) };
  }

  it("exports the record as indented JSON and re-imports it as a new instance with planned content", async () => {
    const original = await exported();
    const text = exportText(original);
    expect(text).toBe(JSON.stringify(original, null, 2));
    const again = readInstanceFile(text);
    expect(again.id).not.toBe(original.id);
    expect(again.createdAt >= original.createdAt).toBe(true);
    const same = (instance: LauncherInstance) => ({ ...instance, id: "", createdAt: "" });
    expect(same(again)).toEqual(
      same({ ...original, content: original.content.map((item) => ({ ...item, status: "planned" as const })) }),
    );
  });

  it.each([
    ["Runde Zwei!", "Runde-Zwei-.kest.json"],
    ["Größe 😀 a_b-c", "Gr--e---a_b-c.kest.json"],
  ])("names the export of %s", (name, file) => {
    expect(exportFileName({ name } as LauncherInstance)).toBe(file);
  });

  const withFile = (file: object) => (instance: LauncherInstance) => ({
    ...instance,
    content: [{ ...instance.content[0]!, files: [{ ...instance.content[0]!.files[0]!, ...file }] }],
  });

  // the record check only: downloads and overrides meet their stricter rules when they are installed
  it.each<[string, (instance: LauncherInstance) => LauncherInstance]>([
    ["a download on another host", withFile({ url: "https://example.com/sodium.jar" })],
    ["a plain-http download", withFile({ url: "http://cdn.modrinth.com/sodium.jar" })],
    ["a content path leaving the instance", withFile({ path: "mods/../../x.jar" })],
    ["two items with one path in other case", (i) => ({ ...i, content: [i.content[0]!, { ...i.content[0]!, id: "BBBBBBBB", files: [{ ...i.content[0]!.files[0]!, path: "MODS/sodium.jar" }] }] })],
    ["an override over a content file", (i) => ({ ...i, overrides: [{ path: "mods/Sodium.jar", data: "" }] })],
    ["an override with a reserved name", (i) => ({ ...i, overrides: [{ path: "config/nul", data: "" }] })],
    ["over 2 MiB of overrides", (i) => ({ ...i, overrides: [{ path: "a.bin", data: "A".repeat(2_796_204) }] })],
  ])("keeps %s as it is", async (_, change) => {
    const changed = change(await exported());
    const again = readInstanceFile(JSON.stringify(changed));
    expect(again.content.map((item) => item.files)).toEqual(changed.content.map((item) => item.files));
    expect(again.overrides).toEqual(changed.overrides);
  });

  it.each<[string, (instance: LauncherInstance) => unknown, string]>([
    ["an id that is no UUID", (i) => ({ ...i, id: "nope" }), "Ungültiger Wert: id."],
    ["a download address that is no URL", withFile({ url: "sodium.jar" }), "Ungültiger Wert: content[0].files[0].url."],
    ["a checksum of 127 digits", withFile({ sha512: SHA512.slice(1) }), "Ungültiger Wert: content[0].files[0].sha512."],
  ])("refuses %s", async (_, change, message) => {
    const text = JSON.stringify(change(await exported()));
    expect(() => readInstanceFile(text)).toThrow(message);
  });

  it("refuses a file over 5 MiB before reading it", async () => {
    await expect(readInstanceFileOf(new Blob([new Uint8Array(5 * 1024 * 1024 + 1)]))).rejects.toThrow(CONFIGURATION_TOO_LARGE);
  });

  it.each([
    ["pack.mrpack", "archive"],
    ["pack.MRPACK", undefined],
    ["a.kest.json", "instance-file"],
    ["a.lumo.json", "instance-file"],
    ["a.json", undefined],
  ])("knows %s by its ending", (name, kind) => {
    expect(importKind(name)).toBe(kind);
  });
});
