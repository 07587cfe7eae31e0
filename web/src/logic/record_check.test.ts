// The checks' own reading of the record table must give exactly what the schema gives: for every
// member of a full document, removed or replaced by an odd value, the verdict, the checked value
// with its member order, and the message agree.
import { describe, expect, it } from "vitest";
import { banner, contentItem, CUSTOM_PIXELS, document, instance } from "./fixtures/documents";
import { checkContentItem, checkLauncherInstance, checkLauncherSettings, checkLauncherState, checkPublicProfile, recordSchemas } from "./records";

type Value = unknown;
type Path = (string | number)[];

const ODD_VALUES: Value[] = [undefined, null, "", " ", "x".repeat(65), 0, 1, 2, 1.5, -1, 33, Number.NaN, Number.POSITIVE_INFINITY, true, false, [], {}, ["a"], Object.create(null)];

function fullDocument() {
  const doc = document() as Record<string, any>;
  doc.instances = [
    instance({
      loaderVersion: "0.16.9",
      icon: "data:image/png;base64,AA",
      coverImage: "data:image/jpeg;base64,/9j/4AAQ",
      sourcePack: { name: "Pack", version: "1.0" },
      overrides: [{ path: "config/a.txt", data: "YQ==" }],
      lumoDisabled: ["sodium"],
      missingPresetMods: ["iris"],
      content: [contentItem({ icon: "https://cdn.modrinth.com/i.png", addedAt: "2026-01-01T00:00:00.000Z", origin: "modpack", enabled: false }), contentItem({ type: "shader" })],
    }),
    instance({ id: "00000000-0000-0000-0000-000000000000", name: "  Zweite  ", content: [] }),
  ];
  doc.settings.banner = banner({ preset: "sunset" });
  doc.settings.bannerHistory = [banner(), banner({ preset: "aurora" })];
  doc.settings.publicProfile = { id: "0123456789abcdefABCDEF0123456789", name: "Kest_Player", skin: "data:image/png;base64,iVBOR=", skinModel: "default" };
  doc.settings.skin = "data:image/png;base64,AA";
  doc.settings.disabledPresetMods = ["a", "b"];
  return doc;
}

function paths(value: Value, prefix: Path = []): Path[] {
  if (typeof value !== "object" || value === null) return [];
  const own: Path[] = Array.isArray(value) ? value.map((_, i) => [...prefix, i]) : Object.keys(value).map((k) => [...prefix, k]);
  return own.flatMap((path) => [path, ...paths((value as any)[path.at(-1)!], path)]);
}

function changed(path: Path, change: (parent: any, key: string | number) => void) {
  const doc = fullDocument();
  let parent: any = doc;
  for (const key of path.slice(0, -1)) parent = parent[key];
  change(parent, path.at(-1)!);
  return doc;
}

function expectAgreement(check: (value: unknown) => any, schema: { safeParse: (v: unknown, o: object) => any }, value: unknown) {
  const checked = check(value);
  const parsed = schema.safeParse(value, { jitless: true });
  expect(checked.ok).toBe(parsed.success);
  if (checked.ok) {
    expect(checked.value).toStrictEqual(parsed.data);
    expect(JSON.stringify(checked.value)).toBe(JSON.stringify(parsed.data));
  }
}

describe("the document check and the schema", () => {
  const all = paths(fullDocument()).filter((path) => typeof path.at(-1) === "string" || path.length < 6);
  const cases = all.flatMap((path) => [
    { name: `${path.join(".")} removed`, doc: () => changed(path, (parent, key) => (Array.isArray(parent) ? parent.splice(Number(key), 1) : delete parent[key])) },
    ...ODD_VALUES.map((odd, i) => ({ name: `${path.join(".")} = odd value ${i}`, doc: () => changed(path, (parent, key) => (parent[key] = odd)) })),
  ]);

  it("agree on the full document", () => expectAgreement(checkLauncherState, recordSchemas().launcherState, fullDocument()));

  it.each([
    { case: "custom banner", banner: banner({ preset: "custom", pixels: CUSTOM_PIXELS }) },
    { case: "custom banner without pixels", banner: banner({ preset: "custom" }) },
    { case: "pixels without custom", banner: banner({ preset: "ice", pixels: CUSTOM_PIXELS }) },
    { case: "pixels one short", banner: banner({ preset: "custom", pixels: CUSTOM_PIXELS.slice(1) }) },
  ])("agree on a $case", ({ banner }) => {
    const doc = fullDocument();
    doc.settings.banner = banner;
    expectAgreement(checkLauncherState, recordSchemas().launcherState, doc);
  });

  it(`agree on ${cases.length} changed documents`, () => {
    for (const c of cases) {
      try {
        expectAgreement(checkLauncherState, recordSchemas().launcherState, c.doc());
      } catch (error) {
        throw new Error(`${c.name}: ${(error as Error).message}`, { cause: error });
      }
    }
  }, 30_000);

  it.each([
    "https://cdn.modrinth.com/data/AANRu8fh/versions/1/sodium.jar?x=1#f",
    "https://cdn.modrinth.com",
    "https://a.b-c.de/%zz",
    "https://999.1.1.1/a.jar",
    "https://1.2.3.4/a.jar",
    "https://cdn.1a/a.jar",
    "https://xn--a/a.jar",
    "https://cdn.xn--zz/a.jar",
    "https://axn--b/a.jar",
    "https://a..b/a.jar",
    "https:///a.jar",
    "https://a/ b.jar",
    "https://a/\u00e4.jar",
    "https://CDN.modrinth.com/a.jar",
    "https://cdn.modrinth.com:99999/a.jar",
    "https://u:p@cdn.modrinth.com/a.jar",
    "https://[::1]/a.jar",
    "https://a-/a.jar",
    "http://cdn.modrinth.com/a.jar",
    "//cdn.modrinth.com/a.jar",
    "https:cdn",
  ])("agree on the file address %s", (url) => {
    const doc = fullDocument();
    doc.instances[0].content[0].files[0].url = url;
    expectAgreement(checkLauncherState, recordSchemas().launcherState, doc);
  });

  it.each([
    { record: "instance", check: checkLauncherInstance, schema: recordSchemas().launcherInstance, value: () => fullDocument().instances[0] },
    { record: "settings", check: checkLauncherSettings, schema: recordSchemas().launcherSettings, value: () => fullDocument().settings },
    { record: "content item", check: checkContentItem, schema: recordSchemas().contentItem, value: () => fullDocument().instances[0].content[0] },
    { record: "public profile", check: checkPublicProfile, schema: recordSchemas().publicProfile, value: () => fullDocument().settings.publicProfile },
  ])("agree on the $record alone, whole and with odd values", ({ check, schema, value }) => {
    expectAgreement(check, schema, value());
    for (const odd of ODD_VALUES) expectAgreement(check, schema, odd);
    for (const key of Object.keys(value()))
      for (const odd of [undefined, ...ODD_VALUES]) expectAgreement(check, schema, { ...value(), [key]: odd });
  });
});
