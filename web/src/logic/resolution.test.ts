import { describe, expect, it } from "vitest";
import { document, instance } from "./fixtures/documents";
import { fixtureMod, fixtureProjects, modrinthFixture, type FixtureProject, type FixtureVersion } from "./fixtures/modrinth";
import {
  BAD_PROVIDER_FILE_NAME,
  MODS_NEED_LOADER,
  NO_CHECKABLE_FILE,
  TOO_DEEP,
  UNRESOLVABLE_DEPENDENCY,
  invalidProviderData,
  noFittingVersion,
  presetConflict,
  presetNotLoaded,
  presetProgress,
  versionConflict,
} from "./messages";
import { checkLauncherState, type Loader } from "./records";
import { assemblePresetPack, presetMods, presetModsForLoader, resolveDependencies, type ResolveOptions } from "./resolution";

const fabric = instance({ loader: "fabric", version: "1.21.1", content: [] });
const vanilla = instance({ loader: "vanilla", version: "1.21.1", content: [] });

function hit(id: string) {
  const project = fixtureProjects.find((p) => p.id === id)!;
  return { project_id: project.id, title: project.title, project_type: project.project_type as string, icon_url: project.icon_url };
}

async function resolve(id: string, target = fabric, options: ResolveOptions = {}, extra?: Parameters<typeof modrinthFixture>[0]) {
  const fixture = modrinthFixture(extra);
  try {
    return { items: await resolveDependencies(hit(id), target, options, fixture.client), requests: fixture.requests };
  } catch (error) {
    return { error: (error as Error).message, requests: fixture.requests };
  }
}

describe("resolveDependencies", () => {
  it.each([
    ["a required chain", "ChnTop01", ["ChnLow01:ClV30000", "ChnMid01:CmV10000", "ChnTop01:CtV20000"]],
    ["a cycle", "CycleA01", ["CycleB01:CbV10000", "CycleA01:CaV10000"]],
    ["a dependency named only by its version", "ByVerTp1", ["SharedL1:ShrdV001", "ByVerTp1:BvV10000"]],
    ["a newer beta before a release", "MixedRl1", ["MixedRl1:MrV10000"]],
    ["beta-only versions without stableOnly", "BetaOnl1", ["BetaOnl1:BoV20b00"]],
    ["a primary file after another", "TwoFile1", ["TwoFile1:TfV10000"]],
  ])("resolves %s", async (_, id, expected) => {
    const { items } = await resolve(id);
    expect(items!.map((item) => `${item.id}:${item.versionId}`)).toEqual(expected);
  });

  it.each([
    ["a conflict between two pins", "ConfTop1", fabric, {}, versionConflict("Shared Lib")],
    ["beta-only versions with stableOnly", "BetaOnl1", fabric, { stableOnly: true }, noFittingVersion("Beta Only", "1.21.1", "fabric")],
    ["nothing for the game version", "OldOnly1", fabric, {}, noFittingVersion("Old Only", "1.21.1", "fabric")],
    ["nothing for the loader", "ChnTop01", instance({ loader: "forge", content: [] }), {}, noFittingVersion("Chain Top", "1.21.1", "forge")],
    ["a mod on a vanilla instance", "ChnTop01", vanilla, {}, MODS_NEED_LOADER],
    ["a version without a SHA-512", "NoShaPr1", fabric, {}, NO_CHECKABLE_FILE],
    ["a dependency without project or version", "NoRefTp1", fabric, {}, UNRESOLVABLE_DEPENDENCY],
    ["a file name with a slash", "SlashNm1", fabric, {}, BAD_PROVIDER_FILE_NAME],
    ["a file name ..", "DotDot01", fabric, {}, BAD_PROVIDER_FILE_NAME],
    ["a file address that is no URL", "BadUrl01", fabric, {}, invalidProviderData("Bad Url")],
    ["a version number that is null", "BadNum01", fabric, {}, invalidProviderData("Bad Number")],
    ["a hash that is not hex", "BadHash1", fabric, {}, invalidProviderData("Bad Hash")],
    ["a dependency with a bad file address", "DepBad01", fabric, {}, invalidProviderData("Bad Url")],
  ])("fails on %s", async (_, id, target, options, message) => {
    expect((await resolve(id, target, options)).error).toBe(message);
  });

  it("fails a mod on a vanilla instance before any request", async () => {
    expect((await resolve("ChnTop01", vanilla)).requests).toEqual([]);
  });

  it("builds planned user items with checked files, filtering mods by loader", async () => {
    const { items, requests } = await resolve("ChnTop01");
    expect(items![2]).toEqual({
      id: "ChnTop01",
      title: "Chain Top",
      versionId: "CtV20000",
      versionName: "2.0.0",
      type: "mod",
      icon: "https://cdn.modrinth.com/data/ChnTop01/icon.png",
      files: [{ path: "mods/chntop01-2.0.0.jar", url: "https://cdn.modrinth.com/data/ChnTop01/versions/CtV20000/chntop01-2.0.0.jar", sha512: expect.stringMatching(/^[0-9a-f]{128}$/) }],
      status: "planned",
      enabled: true,
      addedAt: expect.stringMatching(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/),
      origin: "user",
    });
    expect(requests.map((r) => r.path)).toEqual([
      "/project/ChnTop01/version?game_versions=%5B%221.21.1%22%5D&loaders=%5B%22fabric%22%5D",
      "/project/ChnMid01",
      "/project/ChnMid01/version?game_versions=%5B%221.21.1%22%5D&loaders=%5B%22fabric%22%5D",
      "/project/ChnLow01",
      "/project/ChnLow01/version?game_versions=%5B%221.21.1%22%5D&loaders=%5B%22fabric%22%5D",
    ]);
  });

  it.each([
    ["shader", "Shader01", "shaderpacks/soft-shadows.zip"],
    ["resource pack", "Respack1", "resourcepacks/clear-glass.zip"],
  ])("adds a %s to a vanilla instance without a loader filter", async (_, id, path) => {
    const { items, requests } = await resolve(id, vanilla);
    expect(items!.map((item) => item.files[0]!.path)).toEqual([path]);
    expect(requests[0]!.path).toBe(`/project/${id}/version?`);
  });

  it("leaves out an icon that the catalogue gives as null, so the document stays valid", async () => {
    const { items } = await resolve("IconTop1");
    expect(items!.map((item) => item.id)).toEqual(["NullIcn1", "IconTop1"]);
    expect("icon" in items![0]!).toBe(false);
    const doc = document();
    doc.instances[0]!.content.push(...items!);
    expect(checkLauncherState(doc).ok).toBe(true);

    const own = await resolve("NullIcn1");
    expect("icon" in own.items![0]!).toBe(false);
  });

  it("tells onPinnedVersion of each exact version, and a throw there fails the resolution", async () => {
    const pins: string[] = [];
    await resolve("ByVerTp1", fabric, { onPinnedVersion: (p, v) => void pins.push(`${p}@${v}`) });
    expect(pins).toEqual(["SharedL1@ShrdV001"]);
    const refused = await resolve("ByVerTp1", fabric, {
      onPinnedVersion: () => {
        throw new Error("nein");
      },
    });
    expect(refused.error).toBe("nein");
  });

  it("uses the pinnedVersions entry of a project", async () => {
    const { items } = await resolve("SharedL1", fabric, { pinnedVersions: new Map([["SharedL1", "ShrdV001"]]) });
    expect(items!.map((item) => item.versionId)).toEqual(["ShrdV001"]);
  });

  function chain(length: number) {
    const mods = Array.from({ length }, (_, n) => {
      const id = `Deep${String(n).padStart(4, "0")}`;
      const next = n + 1 < length ? [{ project_id: `Deep${String(n + 1).padStart(4, "0")}` }] : [];
      return fixtureMod(id, `Deep ${n}`, next, { id: `DpV${String(n).padStart(5, "0")}` });
    });
    return { projects: mods.map((m) => m.project), versions: mods.map((m) => m.version) };
  }

  it.each([
    [60, null],
    [61, TOO_DEEP],
  ])("a chain of %i distinct projects gives %s", async (length, message) => {
    const catalogue = chain(length);
    const fixture = modrinthFixture(catalogue);
    const top = { project_id: "Deep0000", title: "Deep 0", project_type: "mod" };
    const outcome = await resolveDependencies(top, fabric, {}, fixture.client).then(
      (items) => items.length,
      (error: Error) => error.message,
    );
    expect(outcome).toBe(message ?? length);
  });
});

describe("the preset pack", () => {
  it("lists 16, 13, 9 and 0 mods in table order", () => {
    expect(presetMods.map((m) => m.id)).toEqual([
      "fabric-api", "sodium", "iris", "entityculling", "ferrite-core", "modmenu", "lithium", "immediatelyfast",
      "3dskinlayers", "appleskin", "cloth-config", "fabric-language-kotlin", "moreculling", "shulkerboxtooltip",
      "simple-voice-chat", "wavey-capes",
    ]);
    expect(presetModsForLoader("fabric")).toHaveLength(16);
    expect(presetModsForLoader("neoforge").map((m) => m.id)).toEqual([
      "sodium", "iris", "entityculling", "ferrite-core", "lithium", "immediatelyfast", "3dskinlayers", "appleskin",
      "cloth-config", "moreculling", "shulkerboxtooltip", "simple-voice-chat", "wavey-capes",
    ]);
    expect(presetModsForLoader("forge").map((m) => m.id)).toEqual([
      "entityculling", "ferrite-core", "immediatelyfast", "3dskinlayers", "appleskin", "cloth-config",
      "shulkerboxtooltip", "simple-voice-chat", "wavey-capes",
    ]);
    expect(presetModsForLoader("vanilla")).toEqual([]);
  });

  // One release per offered loader, except: Iris has only a beta for Fabric, AppleSkin no Forge build,
  // More Culling nothing for this game version on NeoForge. Mod Menu needs Fabric API, Iris needs
  // Sodium, and Lithium pins an older Fabric API.
  const presetId = (slug: string) => `Pre${String(presetMods.findIndex((m) => m.id === slug)).padStart(5, "0")}`;
  function presetCatalogue(changes: { lithiumAlsoNeeds?: string } = {}) {
    const projects: FixtureProject[] = [];
    const versions: FixtureVersion[] = [];
    for (const preset of presetMods) {
      const id = presetId(preset.id);
      const { project } = fixtureMod(id, preset.name);
      projects.push({ ...project, slug: preset.id });
      for (const loader of preset.loaders) {
        if (preset.id === "appleskin" && loader === "forge") continue;
        const dependencies =
          preset.id === "modmenu" ? [{ project_id: presetId("fabric-api") }]
          : preset.id === "iris" ? [{ project_id: presetId("sodium") }]
          : preset.id === "lithium" && loader === "fabric"
            ? [{ project_id: presetId("fabric-api"), version_id: "FapiOld0" }, ...(changes.lithiumAlsoNeeds ? [{ project_id: presetId("fabric-api"), version_id: changes.lithiumAlsoNeeds }] : [])]
          : [];
        versions.push(
          fixtureMod(id, preset.name, dependencies, {
            id: `${id.slice(3)}${loader.slice(0, 3)}`,
            loaders: [loader],
            version_type: preset.id === "iris" && loader === "fabric" ? "beta" : "release",
            game_versions: preset.id === "moreculling" && loader === "neoforge" ? ["1.20.1"] : ["1.21.1"],
          }).version,
        );
      }
    }
    versions.push(fixtureMod(presetId("fabric-api"), "Fabric API", [], { id: "FapiOld0", version_number: "0.90.0" }).version);
    versions.push(fixtureMod(presetId("fabric-api"), "Fabric API", [], { id: "FapiNew9", version_number: "0.99.0" }).version);
    return { projects, versions };
  }

  const slugOf = (itemId: string) => presetMods[Number(itemId.slice(3))]!.id;

  it.each<[Loader, string[], string[]]>([
    [
      "fabric",
      ["fabric-api", "sodium", "entityculling", "ferrite-core", "modmenu", "lithium", "immediatelyfast", "3dskinlayers", "appleskin",
        "cloth-config", "fabric-language-kotlin", "moreculling", "shulkerboxtooltip", "simple-voice-chat", "wavey-capes"],
      ["Iris Shaders"],
    ],
    [
      "neoforge",
      ["sodium", "iris", "entityculling", "ferrite-core", "lithium", "immediatelyfast", "3dskinlayers", "appleskin", "cloth-config",
        "shulkerboxtooltip", "simple-voice-chat", "wavey-capes"],
      ["More Culling"],
    ],
    [
      "forge",
      ["entityculling", "ferrite-core", "immediatelyfast", "3dskinlayers", "cloth-config", "shulkerboxtooltip", "simple-voice-chat", "wavey-capes"],
      ["AppleSkin"],
    ],
    ["vanilla", [], []],
  ])("assembles the pack for %s with its missing list", async (loader, expected, missing) => {
    const fixture = modrinthFixture(presetCatalogue());
    const progress: string[] = [];
    const target = instance({ loader, content: [] });
    const pack = await assemblePresetPack(target, [], (text) => progress.push(text), fixture.client);
    expect(pack.content.map((item) => slugOf(item.id))).toEqual(expected);
    expect(pack.missing).toEqual(missing);
    expect(pack.content.every((item) => item.origin === "lumo" && item.status === "planned")).toBe(true);
    expect(progress).toEqual(presetModsForLoader(loader).map((m) => presetProgress(m.name)));
    expect(checkLauncherState({ ...document(), instances: [{ ...target, content: pack.content }] }).ok).toBe(true);
    if (loader === "fabric") {
      // Lithium's pin replaced the Fabric API chosen before it, in its place
      expect(pack.content[0]!.versionId).toBe("FapiOld0");
    }
  });

  it("fetches each preset by its ID without extra headers", async () => {
    const fixture = modrinthFixture(presetCatalogue());
    await assemblePresetPack(instance({ loader: "forge", content: [] }), [], () => {}, fixture.client);
    const slugs = presetModsForLoader("forge").map((m) => m.id);
    const presetRequests = fixture.requests.filter((r) => slugs.some((slug) => r.path === `/project/${slug}`));
    expect(presetRequests.map((r) => r.path)).toEqual(slugs.map((slug) => `/project/${slug}`));
    expect(presetRequests.map((r) => r.headers)).toEqual(slugs.map(() => ({})));
  });

  it("still brings a left-out preset that another preset requires", async () => {
    const fixture = modrinthFixture(presetCatalogue());
    const progress: string[] = [];
    const pack = await assemblePresetPack(fabric, ["fabric-api", "lithium"], (text) => progress.push(text), fixture.client);
    expect(pack.content.map((item) => slugOf(item.id)).slice(0, 5)).toEqual(["sodium", "entityculling", "ferrite-core", "fabric-api", "modmenu"]);
    expect(pack.content[3]).toMatchObject({ origin: "lumo", versionId: "00000fab" });
    expect(progress).not.toContain(presetProgress("Fabric API"));
  });

  it("fails the whole pack when one preset cannot be loaded", async () => {
    const fixture = modrinthFixture({ ...presetCatalogue(), intercept: (path) => (path === "/project/sodium" ? new Response("", { status: 502 }) : undefined) });
    await expect(assemblePresetPack(fabric, [], () => {}, fixture.client)).rejects.toThrow(presetNotLoaded("Sodium"));
  });

  it("fails the whole pack on two different pins of one dependency", async () => {
    const fixture = modrinthFixture(presetCatalogue({ lithiumAlsoNeeds: "FapiNew9" }));
    await expect(assemblePresetPack(fabric, [], () => {}, fixture.client)).rejects.toThrow(presetConflict("Lithium"));
  });
});
