import { describe, expect, it } from "vitest";
import { banner, contentItem, CUSTOM_PIXELS, document, INSTANCE_ID, instance, SHA512 } from "./fixtures/documents";
import { CUSTOM_BANNER_PIXELS, invalidMember, missingMember } from "./messages";
import { checkContentItem, checkLauncherInstance, checkLauncherSettings, checkLauncherState, checkPublicProfile, recordSchemas } from "./records";
import { defaultLauncherState } from "./state";

type Doc = Record<string, any>;
const uuidWith = (third: string, fourth: string) => `67e55044-10b1-${third}-${fourth}-bb680e5fe0c8`;
const profile = { id: "0123456789abcdefABCDEF0123456789", name: "Kest_Player", skin: "data:image/png;base64,iVBOR=", skinModel: "slim" };
const JPEG = "data:image/jpeg;base64,";
const OK = null;

// each case changes one member of a valid document; null = still valid, else the check's text
const documentCases: { case: string; change: (doc: Doc) => void; message: string | null }[] = [
  { case: "name of 48 after trimming", change: (d) => (d.instances[0].name = ` \n\t${"n".repeat(48)}\r\n `), message: OK },
  { case: "name of 49 after trimming", change: (d) => (d.instances[0].name = ` ${"n".repeat(49)} `), message: invalidMember("instances[0].name") },
  { case: "name of blanks only", change: (d) => (d.instances[0].name = " \n "), message: invalidMember("instances[0].name") },
  { case: "memory 2", change: (d) => (d.instances[0].memory = 2), message: OK },
  { case: "memory 32", change: (d) => (d.instances[0].memory = 32), message: OK },
  { case: "memory 1", change: (d) => (d.instances[0].memory = 1), message: invalidMember("instances[0].memory") },
  { case: "memory 33", change: (d) => (d.instances[0].memory = 33), message: invalidMember("instances[0].memory") },
  { case: "memory 4.5", change: (d) => (d.instances[0].memory = 4.5), message: invalidMember("instances[0].memory") },
  { case: "memory as text", change: (d) => (d.instances[0].memory = "4"), message: invalidMember("instances[0].memory") },
  { case: "memory missing", change: (d) => delete d.instances[0].memory, message: missingMember("instances[0].memory") },
  { case: "version with . _ -", change: (d) => (d.instances[0].version = "26.3-rc_1.x"), message: OK },
  { case: "version of 64", change: (d) => (d.instances[0].version = "1".repeat(64)), message: OK },
  { case: "version of 65", change: (d) => (d.instances[0].version = "1".repeat(65)), message: invalidMember("instances[0].version") },
  { case: "version with a blank", change: (d) => (d.instances[0].version = "1 21"), message: invalidMember("instances[0].version") },
  { case: "empty version", change: (d) => (d.instances[0].version = ""), message: invalidMember("instances[0].version") },
  { case: "unknown loader", change: (d) => (d.instances[0].loader = "quilt"), message: invalidMember("instances[0].loader") },
  { case: "loaderVersion of 64", change: (d) => (d.instances[0].loaderVersion = "0".repeat(64)), message: OK },
  { case: "loaderVersion of 65", change: (d) => (d.instances[0].loaderVersion = "0".repeat(65)), message: invalidMember("instances[0].loaderVersion") },
  { case: "coverImage of 350,000", change: (d) => (d.instances[0].coverImage = JPEG + "A".repeat(350_000 - JPEG.length)), message: OK },
  { case: "coverImage of 350,001", change: (d) => (d.instances[0].coverImage = JPEG + "A".repeat(350_001 - JPEG.length)), message: invalidMember("instances[0].coverImage") },
  { case: "coverImage with + / =", change: (d) => (d.instances[0].coverImage = JPEG + "ab+/9=="), message: OK },
  { case: "coverImage without data", change: (d) => (d.instances[0].coverImage = JPEG), message: invalidMember("instances[0].coverImage") },
  { case: "coverImage with -", change: (d) => (d.instances[0].coverImage = JPEG + "ab-c"), message: invalidMember("instances[0].coverImage") },
  { case: "coverImage as PNG", change: (d) => (d.instances[0].coverImage = "data:image/png;base64,abc"), message: invalidMember("instances[0].coverImage") },
  { case: "UUID in upper case", change: (d) => (d.instances[0].id = INSTANCE_ID.toUpperCase()), message: OK },
  ...["1", "8"].map((v) => ({ case: `UUID version ${v}`, change: (d: Doc) => (d.instances[0].id = uuidWith(`${v}26f`, "9247")), message: OK })),
  ...["0", "9", "f"].map((v) => ({ case: `UUID version ${v}`, change: (d: Doc) => (d.instances[0].id = uuidWith(`${v}26f`, "9247")), message: invalidMember("instances[0].id") })),
  ...["8", "9", "a", "B"].map((v) => ({ case: `UUID variant ${v}`, change: (d: Doc) => (d.instances[0].id = uuidWith("426f", `${v}247`)), message: OK })),
  ...["7", "c", "0"].map((v) => ({ case: `UUID variant ${v}`, change: (d: Doc) => (d.instances[0].id = uuidWith("426f", `${v}247`)), message: invalidMember("instances[0].id") })),
  { case: "nil UUID", change: (d) => (d.instances[0].id = "00000000-0000-0000-0000-000000000000"), message: OK },
  { case: "max UUID", change: (d) => (d.instances[0].id = "ffffffff-ffff-ffff-ffff-ffffffffffff"), message: OK },
  { case: "max UUID in upper case", change: (d) => (d.instances[0].id = "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"), message: invalidMember("instances[0].id") },
  { case: "braced UUID", change: (d) => (d.instances[0].id = `{${INSTANCE_ID}}`), message: invalidMember("instances[0].id") },
  { case: "UUID of 35", change: (d) => (d.instances[0].id = INSTANCE_ID.slice(1)), message: invalidMember("instances[0].id") },
  { case: "item type unknown", change: (d) => (d.instances[0].content[0].type = "plugin"), message: invalidMember("instances[0].content[0].type") },
  { case: "file URL of another scheme", change: (d) => (d.instances[0].content[0].files[0].url = "mailto:kest@example.org"), message: OK },
  { case: "file URL relative", change: (d) => (d.instances[0].content[0].files[0].url = "/data/sodium.jar"), message: invalidMember("instances[0].content[0].files[0].url") },
  { case: "file path empty", change: (d) => (d.instances[0].content[0].files[0].path = ""), message: invalidMember("instances[0].content[0].files[0].path") },
  { case: "SHA-512 in upper case", change: (d) => (d.instances[0].content[0].files[0].sha512 = SHA512.toUpperCase()), message: OK },
  { case: "SHA-512 of 127", change: (d) => (d.instances[0].content[0].files[0].sha512 = SHA512.slice(1)), message: invalidMember("instances[0].content[0].files[0].sha512") },
  { case: "SHA-512 not hex", change: (d) => (d.instances[0].content[0].files[0].sha512 = "g" + SHA512.slice(1)), message: invalidMember("instances[0].content[0].files[0].sha512") },
  { case: "schemaVersion 2", change: (d) => (d.schemaVersion = 2), message: invalidMember("schemaVersion") },
  { case: "schemaVersion as text", change: (d) => (d.schemaVersion = "1"), message: invalidMember("schemaVersion") },
  { case: "banner pixels of 655,360", change: (d) => (d.settings.banner = banner({ preset: "custom", pixels: CUSTOM_PIXELS })), message: OK },
  { case: "banner pixels of 655,359", change: (d) => (d.settings.banner.pixels = CUSTOM_PIXELS.slice(1)), message: invalidMember("settings.banner.pixels") },
  { case: "banner pixels of 655,361", change: (d) => (d.settings.banner.pixels = CUSTOM_PIXELS + "A"), message: invalidMember("settings.banner.pixels") },
  { case: "banner pixels with padding", change: (d) => (d.settings.banner.pixels = CUSTOM_PIXELS.slice(1) + "="), message: invalidMember("settings.banner.pixels") },
  { case: "custom banner without pixels", change: (d) => (d.settings.banner = banner({ preset: "custom", pixels: "" })), message: CUSTOM_BANNER_PIXELS },
  { case: "custom banner in the history without pixels", change: (d) => (d.settings.bannerHistory[0] = banner({ preset: "custom" })), message: CUSTOM_BANNER_PIXELS },
  { case: "bannerHistory of 6", change: (d) => (d.settings.bannerHistory = Array.from({ length: 6 }, () => banner())), message: OK },
  { case: "bannerHistory of 7", change: (d) => (d.settings.bannerHistory = Array.from({ length: 7 }, () => banner())), message: invalidMember("settings.bannerHistory") },
  { case: "displayName of 24", change: (d) => (d.settings.displayName = "d".repeat(24)), message: OK },
  { case: "displayName of 25", change: (d) => (d.settings.displayName = "d".repeat(25)), message: invalidMember("settings.displayName") },
  { case: "displayName of 24 UTF-16 units", change: (d) => (d.settings.displayName = "😀".repeat(12)), message: OK },
  { case: "displayName of 26 UTF-16 units", change: (d) => (d.settings.displayName = "😀".repeat(13)), message: invalidMember("settings.displayName") },
  { case: "glass 33.5", change: (d) => (d.settings.glass = 33.5), message: OK },
  { case: "glass 100.5", change: (d) => (d.settings.glass = 100.5), message: invalidMember("settings.glass") },
  { case: "glass not finite", change: (d) => (d.settings.glass = Number.NaN), message: invalidMember("settings.glass") },
  { case: "skinAnimationStrength 1.25", change: (d) => (d.settings.skinAnimationStrength = 1.25), message: OK },
  { case: "skinAnimationStrength 1.6", change: (d) => (d.settings.skinAnimationStrength = 1.6), message: invalidMember("settings.skinAnimationStrength") },
  { case: "defaultMemory 33", change: (d) => (d.settings.defaultMemory = 33), message: invalidMember("settings.defaultMemory") },
  { case: "defaultMemory beyond safe integers", change: (d) => (d.settings.defaultMemory = 2 ** 53), message: invalidMember("settings.defaultMemory") },
  { case: "appearanceRevision 1", change: (d) => (d.settings.appearanceRevision = 1), message: invalidMember("settings.appearanceRevision") },
  { case: "64 disabled preset mods", change: (d) => (d.settings.disabledPresetMods = Array.from({ length: 64 }, () => "m".repeat(64))), message: OK },
  { case: "65 disabled preset mods", change: (d) => (d.settings.disabledPresetMods = Array.from({ length: 65 }, () => "m")), message: invalidMember("settings.disabledPresetMods") },
  { case: "disabled preset mod of 65", change: (d) => (d.settings.disabledPresetMods = ["m".repeat(65)]), message: invalidMember("settings.disabledPresetMods[0]") },
  { case: "public profile", change: (d) => (d.settings.publicProfile = { ...profile }), message: OK },
  { case: "public profile name of 2", change: (d) => (d.settings.publicProfile = { ...profile, name: "ab" }), message: invalidMember("settings.publicProfile.name") },
  { case: "public profile name of 16", change: (d) => (d.settings.publicProfile = { ...profile, name: "a".repeat(16) }), message: OK },
  { case: "public profile name of 17", change: (d) => (d.settings.publicProfile = { ...profile, name: "a".repeat(17) }), message: invalidMember("settings.publicProfile.name") },
  { case: "public profile id of 31", change: (d) => (d.settings.publicProfile = { ...profile, id: profile.id.slice(1) }), message: invalidMember("settings.publicProfile.id") },
  { case: "public profile skin as JPEG", change: (d) => (d.settings.publicProfile = { ...profile, skin: "data:image/jpeg;base64,AA" }), message: invalidMember("settings.publicProfile.skin") },
  { case: "stored skin of 1,500,001", change: (d) => (d.settings.skin = "s".repeat(1_500_001)), message: invalidMember("settings.skin") },
  ...["glass", "motion", "snapshots", "displayName"].map((member) => ({
    case: `settings without ${member}`,
    change: (d: Doc) => delete d.settings[member],
    message: missingMember(`settings.${member}`),
  })),
  { case: "settings missing", change: (d) => delete d.settings, message: missingMember("settings") },
  { case: "instances not a list", change: (d) => (d.instances = {}), message: invalidMember("instances") },
];

describe("the state document check", () => {
  it.each(documentCases)("$case", ({ change, message }) => {
    const doc = document() as Doc;
    change(doc);
    const checked = checkLauncherState(doc);
    expect(checked.ok ? null : checked.message).toBe(message);
    // the window cannot evaluate generated code, so the interpreted parser must agree
    expect(recordSchemas().launcherState.safeParse(doc, { jitless: true }).success).toBe(message === null);
  });

  it("fails as a whole on a document that is not an object", () => {
    expect(checkLauncherState(null)).toEqual({ ok: false, message: invalidMember("Dokument") });
  });

  it("trims the instance name", () => {
    const doc = document() as Doc;
    doc.instances[0].name = "\n  Meine Welt \t";
    const checked = checkLauncherState(doc);
    expect(checked.ok && checked.value.instances[0]!.name).toBe("Meine Welt");
  });

  it("fills the defaults; they match the default document except onboardingDone", () => {
    const minimal = { glass: 75, motion: true, snapshots: false, displayName: "Spieler" };
    const checked = checkLauncherSettings(minimal);
    expect(checked).toEqual({ ok: true, value: { ...defaultLauncherState.settings, onboardingDone: true } });
    expect(checkLauncherState(defaultLauncherState)).toEqual({ ok: true, value: defaultLauncherState });
    expect(defaultLauncherState.settings.onboardingDone).toBe(false);
  });

  it.each([
    { record: "instance", check: checkLauncherInstance, value: { ...instance(), lumoPack: undefined, lumoDisabled: undefined, missingPresetMods: undefined }, filled: { lumoPack: false, lumoDisabled: [], missingPresetMods: [] } },
    { record: "content item", check: checkContentItem, value: { ...contentItem(), enabled: undefined, origin: undefined }, filled: { enabled: true, origin: "user" } },
    { record: "banner", check: (v: unknown) => checkLauncherSettings({ ...document().settings, banner: v }), value: { preset: "none", revision: banner().revision }, filled: { banner: { preset: "none", pixels: "", revision: banner().revision } } },
  ])("fills the defaults of the $record", ({ check, value, filled }) => {
    const checked = check(value);
    expect(checked.ok).toBe(true);
    expect(checked.ok && checked.value).toMatchObject(filled);
  });

  it("drops unknown members and keeps the listed ones in table order", () => {
    const item = contentItem({ icon: "https://cdn.modrinth.com/icon.png", addedAt: "2026-01-01T00:00:00.000Z" });
    const shuffledItem = { origin: item.origin, extra: 1, files: [{ sha512: SHA512, url: item.files[0]!.url, path: "mods/a.jar", size: 5 }], addedAt: item.addedAt, enabled: false, status: item.status, icon: item.icon, type: item.type, versionName: item.versionName, versionId: item.versionId, title: item.title, id: item.id };
    const inst = instance({ content: [] });
    const shuffledInstance = { unknown: { deep: true }, content: [shuffledItem], createdAt: inst.createdAt, cover: inst.cover, memory: inst.memory, loader: inst.loader, version: inst.version, name: inst.name, id: inst.id, sourcePack: { version: "1.0", name: "Pack", extra: 0 } };
    const doc = document();
    const shuffled = { settings: { ...Object.fromEntries(Object.entries(doc.settings).reverse()), banner: { revision: banner().revision, preset: "ice", why: "?" } }, instances: [shuffledInstance], schemaVersion: 1, theme: "dark" };

    const checked = checkLauncherState(shuffled);
    if (!checked.ok) throw new Error(checked.message);
    const state = checked.value;
    expect(Object.keys(state)).toEqual(["schemaVersion", "instances", "settings"]);
    expect(Object.keys(state.instances[0]!)).toEqual(["id", "name", "version", "loader", "memory", "cover", "createdAt", "content", "lumoPack", "lumoDisabled", "missingPresetMods", "sourcePack"]);
    expect(Object.keys(state.instances[0]!.sourcePack!)).toEqual(["name", "version"]);
    expect(Object.keys(state.instances[0]!.content[0]!)).toEqual(["id", "title", "versionId", "versionName", "type", "icon", "files", "status", "enabled", "addedAt", "origin"]);
    expect(Object.keys(state.instances[0]!.content[0]!.files[0]!)).toEqual(["path", "url", "sha512"]);
    expect(Object.keys(state.settings.banner!)).toEqual(["preset", "pixels", "revision"]);
    expect(Object.keys(state.settings)).toEqual(["banner", "bannerHistory", "onboardingDone", "glass", "appearanceRevision", "motion", "snapshots", "displayName", "defaultLumoPack", "discordPresence", "skinTracking", "skinNameplate", "skinAnimationStrength", "accent", "defaultMemory", "disabledPresetMods", "updateChecks"]);
  });

  it("checks the lookup reply as a public profile", () => {
    expect(checkPublicProfile({ ...profile, extra: true })).toEqual({ ok: true, value: profile });
    expect(checkPublicProfile({ ...profile, skinModel: "wide" })).toEqual({ ok: false, message: invalidMember("skinModel") });
  });
});
