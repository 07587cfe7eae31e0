// Record checks of the state document. Each check drops unlisted members, fills defaults, returns the
// listed members in table order and fails as a whole; the rules are written out here because the
// library's own UUID, URL and integer rules differ between versions.
import { z } from "zod/mini";
import { CUSTOM_BANNER_PIXELS, invalidMember, missingMember } from "./messages";
import { failure, ok, type Result } from "./result";

const UUID =
  /^(?:[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[1-8][0-9a-fA-F]{3}-[89abAB][0-9a-fA-F]{3}-[0-9a-fA-F]{12}|00000000-0000-0000-0000-000000000000|ffffffff-ffff-ffff-ffff-ffffffffffff)$/;
const HEX = /^[0-9a-fA-F]*$/;
const VERSION_ID = /^[A-Za-z0-9._-]{1,64}$/;
const BASE64_NO_PADDING = /^[A-Za-z0-9+/]*$/;
const JPEG_DATA_URL = /^data:image\/jpeg;base64,[A-Za-z0-9+/=]+$/;
const PNG_DATA_URL = /^data:image\/png;base64,[A-Za-z0-9+/=]+$/;
const PROFILE_ID = /^[0-9a-fA-F]{32}$/;
const PLAYER_NAME = /^[A-Za-z0-9_]{3,16}$/;

export const BANNER_PIXELS_LENGTH = 655_360;

const canParseUrl: (text: string) => boolean =
  typeof URL.canParse === "function"
    ? (text) => URL.canParse(text)
    : (text) => {
        try {
          new URL(text);
          return true;
        } catch {
          return false;
        }
      };

// An https address whose host is plain lower-case labels ending in a letter label, without port,
// user or "xn--" label, and printable ASCII after it: one the URL parser always accepts, checked
// without building it. Everything else goes to the parser.
const PLAIN_HTTPS_URL = /^https:\/\/(?!(?:[^/?#]*[.])?xn--)(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)*[a-z](?:[a-z0-9-]*[a-z0-9])?(?:[/?#][\x21-\x7e]*)?$/;
const isUrl = (text: string) => PLAIN_HTTPS_URL.test(text) || canParseUrl(text);

export const contentTypes = ["mod", "modpack", "shader", "resourcepack"] as const;
export const loaders = ["fabric", "forge", "neoforge", "vanilla"] as const;
export const covers = ["alpine", "forest", "moon"] as const;
export const bannerPresets = ["none", "kest", "ice", "aurora", "sunset", "custom"] as const;
export const accents = ["ice", "violet", "rose"] as const;

// The schemas decide only what the hand-written reading below is not sure of, so they are built
// the first time a check needs them, not while the page loads.
function buildRecordSchemas() {
  const uuidText = () => z.string().check(z.regex(UUID));
  const urlText = () => z.string().check(z.refine(canParseUrl));
  const finiteNumber = (min: number, max: number) =>
    z.number().check(
      z.refine(Number.isFinite),
      z.refine((n) => n >= min && n <= max),
    );
  const integer = (min: number, max: number) =>
    z.number().check(
      z.refine(Number.isSafeInteger),
      z.refine((n) => n >= min && n <= max),
    );
  // lengths count UTF-16 code units; the library's own length checks count code points
  const textOfLength = (min: number, max: number) => z.string().check(z.refine((t) => t.length >= min && t.length <= max));
  const textUpTo = (max: number) => textOfLength(0, max);
  const texts = () => z._default(z.array(z.string()), () => []);

  const downloadFile = z.object({
    path: textOfLength(1, Number.MAX_SAFE_INTEGER),
    url: urlText(),
    sha512: z.string().check(z.refine((hash) => hash.length === 128 && HEX.test(hash))),
  });

  const overrideFile = z.object({
    path: z.string(),
    data: z.string(),
  });


  const contentItem = z.object({
    id: z.string(),
    title: z.string(),
    versionId: z.string(),
    versionName: z.string(),
    type: z.enum(contentTypes),
    icon: z.optional(z.string()),
    files: z.array(downloadFile),
    status: z.enum(["planned", "installed"]),
    enabled: z._default(z.boolean(), true),
    addedAt: z.optional(z.string()),
    origin: z._default(z.enum(["user", "lumo", "modpack"]), "user"),
  });


  const launcherInstance = z.object({
    id: uuidText(),
    name: z.pipe(z.string().check(z.trim()), textOfLength(1, 48)),
    version: z.string().check(z.regex(VERSION_ID)),
    loader: z.enum(loaders),
    memory: integer(2, 32),
    cover: z.enum(covers),
    createdAt: z.string(),
    content: z.array(contentItem),
    loaderVersion: z.optional(textUpTo(64)),
    lumoPack: z._default(z.boolean(), false),
    lumoDisabled: texts(),
    missingPresetMods: texts(),
    icon: z.optional(z.string()),
    coverImage: z.optional(textUpTo(350_000).check(z.regex(JPEG_DATA_URL))),
    sourcePack: z.optional(z.object({ name: z.string(), version: z.string() })),
    overrides: z.optional(z.array(overrideFile)),
  });


  const bannerSelection = z
    .object({
      preset: z.enum(bannerPresets),
      pixels: z._default(
        z.string().check(z.refine((p) => p === "" || (p.length === BANNER_PIXELS_LENGTH && BASE64_NO_PADDING.test(p)))),
        "",
      ),
      revision: uuidText(),
    })
    .check(
      z.refine((banner) => banner.preset !== "custom" || banner.pixels?.length === BANNER_PIXELS_LENGTH, {
        message: CUSTOM_BANNER_PIXELS,
      }),
    );

  const publicProfile = z.object({
    id: z.string().check(z.regex(PROFILE_ID)),
    name: z.string().check(z.regex(PLAYER_NAME)),
    skin: textUpTo(1_500_000).check(z.regex(PNG_DATA_URL)),
    skinModel: z.enum(["default", "slim"]),
  });


  const launcherSettings = z.object({
    banner: z.optional(bannerSelection),
    bannerHistory: z._default(z.array(bannerSelection).check(z.maxLength(6)), () => []),
    onboardingDone: z._default(z.boolean(), true),
    publicProfile: z.optional(publicProfile),
    glass: finiteNumber(0, 100),
    appearanceRevision: z._default(z.literal(2), 2),
    motion: z.boolean(),
    snapshots: z.boolean(),
    displayName: textUpTo(24),
    defaultLumoPack: z._default(z.boolean(), true),
    discordPresence: z._default(z.boolean(), true),
    skinTracking: z._default(z.boolean(), true),
    skinNameplate: z._default(z.boolean(), true),
    skinAnimationStrength: z._default(finiteNumber(0, 1.5), 1),
    accent: z._default(z.enum(accents), "ice"),
    defaultMemory: z._default(integer(2, 32), 4),
    disabledPresetMods: z._default(z.array(textUpTo(64)).check(z.maxLength(64)), () => []),
    updateChecks: z._default(z.boolean(), true),
    skin: z.optional(textUpTo(1_500_000)),
  });

  const launcherState = z.object({
    schemaVersion: z.literal(1),
    instances: z.array(launcherInstance),
    settings: launcherSettings,
  });

  return { downloadFile, overrideFile, contentItem, launcherInstance, bannerSelection, publicProfile, launcherSettings, launcherState };
}

export type RecordSchemas = ReturnType<typeof buildRecordSchemas>;
let schemas: RecordSchemas | undefined;
export const recordSchemas = (): RecordSchemas => (schemas ??= buildRecordSchemas());

export type DownloadFile = z.output<RecordSchemas["downloadFile"]>;
export type OverrideFile = z.output<RecordSchemas["overrideFile"]>;
export type ContentType = (typeof contentTypes)[number];
export type ContentItem = z.output<RecordSchemas["contentItem"]>;
export type Loader = (typeof loaders)[number];
export type Cover = (typeof covers)[number];
export type LauncherInstance = z.output<RecordSchemas["launcherInstance"]>;
export type BannerSelection = z.output<RecordSchemas["bannerSelection"]>;
export type PublicProfile = z.output<RecordSchemas["publicProfile"]>;
export type LauncherSettings = z.output<RecordSchemas["launcherSettings"]>;
export type LauncherState = z.output<RecordSchemas["launcherState"]>;

function valueAt(root: unknown, path: readonly PropertyKey[]): unknown {
  let value = root;
  for (const key of path) {
    if (typeof value !== "object" || value === null) return undefined;
    value = (value as Record<PropertyKey, unknown>)[key];
  }
  return value;
}

function pathText(path: readonly PropertyKey[]): string {
  let text = "";
  for (const key of path) text += typeof key === "number" ? `[${key}]` : `${text ? "." : ""}${String(key)}`;
  return text || "Dokument";
}

function issueText(issue: z.core.$ZodIssue, input: unknown): string {
  if (issue.code === "custom" && issue.message === CUSTOM_BANNER_PIXELS) return issue.message;
  const path = pathText(issue.path);
  return issue.code === "invalid_type" && valueAt(input, issue.path) === undefined
    ? missingMember(path)
    : invalidMember(path);
}

function checkWith<S extends z.ZodMiniType>(schema: S, value: unknown): Result<z.output<S>> {
  const checked = schema.safeParse(value);
  if (checked.success) return ok(checked.data);
  return failure(issueText(checked.error.issues[0]!, value));
}

// The checks run a hand-written reading of the same rules first: it builds what the schema gives
// (listed members in table order, defaults filled, names trimmed) and needs no generated code,
// which the window's content security policy forbids. Whatever it does not accept for certain goes
// to the schema, which decides and names the first violation.
class Unsure {}
const UNSURE = new Unsure();

function unsure(): never {
  throw UNSURE;
}

type Input = Record<string, unknown>;
type Output = Record<string, unknown>;

function record(value: unknown): Input {
  if (typeof value !== "object" || value === null || Object.getPrototypeOf(value) !== Object.prototype) unsure();
  return value as Input;
}

function list<T>(value: unknown, item: (value: unknown) => T, max = Infinity): T[] {
  if (!Array.isArray(value) || value.length > max) unsure();
  const out = new Array<T>(value.length);
  for (let i = 0; i < value.length; i++) out[i] = item(value[i]);
  return out;
}

function text(value: unknown, max = Infinity): string {
  if (typeof value !== "string" || value.length > max) unsure();
  return value;
}

function matching(value: unknown, pattern: RegExp, max = Infinity): string {
  if (!pattern.test(text(value, max))) unsure();
  return value as string;
}

function oneOf<T extends string>(value: unknown, values: ReadonlySet<string>): T {
  if (typeof value !== "string" || !values.has(value)) unsure();
  return value as T;
}

function flag(value: unknown): boolean {
  if (typeof value !== "boolean") unsure();
  return value;
}

function numberIn(value: unknown, min: number, max: number, whole: boolean): number {
  if (typeof value !== "number" || !(whole ? Number.isSafeInteger(value) : Number.isFinite(value)) || value < min || value > max) unsure();
  return value;
}

// An optional member: absent stays absent; a member present but undefined is left to the schema.
function optional(from: Input, to: Output, key: string, read: (value: unknown) => unknown) {
  if (!(key in from)) return;
  const value = from[key];
  if (value === undefined) unsure();
  to[key] = read(value);
}

// An optional text member that is present: undefined is left to the schema.
function presentText(value: unknown): string {
  if (value === undefined) unsure();
  return text(value);
}

function withDefault<T>(value: unknown, read: (value: unknown) => T, fallback: () => T): T {
  return value === undefined ? fallback() : read(value);
}

const CONTENT_TYPES: ReadonlySet<string> = new Set(contentTypes);
const STATUSES: ReadonlySet<string> = new Set(["planned", "installed"]);
const ORIGINS: ReadonlySet<string> = new Set(["user", "lumo", "modpack"]);
const LOADERS: ReadonlySet<string> = new Set(loaders);
const COVERS: ReadonlySet<string> = new Set(covers);
const BANNER_PRESETS: ReadonlySet<string> = new Set(bannerPresets);
const SKIN_MODELS: ReadonlySet<string> = new Set(["default", "slim"]);
const ACCENTS: ReadonlySet<string> = new Set(accents);
const emptyTexts = (): string[] => [];
const texts_ = (value: unknown) => withDefault(value, (v) => list(v, (t) => text(t)), emptyTexts);

function fastDownloadFile(value: unknown): DownloadFile {
  const from = record(value);
  const path = text(from.path);
  if (path.length < 1) unsure();
  const url = text(from.url);
  if (!isUrl(url)) unsure();
  const sha512 = text(from.sha512);
  if (sha512.length !== 128 || !HEX.test(sha512)) unsure();
  return { path, url, sha512 };
}

function fastOverrideFile(value: unknown): OverrideFile {
  const from = record(value);
  return { path: text(from.path), data: text(from.data) };
}

// the hot record of a large library: written without closures
function fastContentItem(value: unknown): ContentItem {
  const from = record(value);
  const to: Output = {
    id: text(from.id),
    title: text(from.title),
    versionId: text(from.versionId),
    versionName: text(from.versionName),
    type: oneOf(from.type, CONTENT_TYPES),
  };
  if ("icon" in from) to.icon = presentText(from.icon);
  const files = from.files;
  if (!Array.isArray(files)) unsure();
  const checkedFiles = new Array<DownloadFile>(files.length);
  for (let i = 0; i < files.length; i++) checkedFiles[i] = fastDownloadFile(files[i]);
  to.files = checkedFiles;
  to.status = oneOf(from.status, STATUSES);
  to.enabled = from.enabled === undefined ? true : flag(from.enabled);
  if ("addedAt" in from) to.addedAt = presentText(from.addedAt);
  to.origin = from.origin === undefined ? "user" : oneOf(from.origin, ORIGINS);
  return to as ContentItem;
}

function fastInstance(value: unknown): LauncherInstance {
  const from = record(value);
  const name = text(from.name).trim();
  if (name.length < 1 || name.length > 48) unsure();
  const to: Output = {
    id: matching(from.id, UUID),
    name,
    version: matching(from.version, VERSION_ID),
    loader: oneOf(from.loader, LOADERS),
    memory: numberIn(from.memory, 2, 32, true),
    cover: oneOf(from.cover, COVERS),
    createdAt: text(from.createdAt),
    content: list(from.content, fastContentItem),
  };
  optional(from, to, "loaderVersion", (v) => text(v, 64));
  to.lumoPack = withDefault(from.lumoPack, flag, () => false);
  to.lumoDisabled = texts_(from.lumoDisabled);
  to.missingPresetMods = texts_(from.missingPresetMods);
  optional(from, to, "icon", (v) => text(v));
  optional(from, to, "coverImage", (v) => matching(v, JPEG_DATA_URL, 350_000));
  optional(from, to, "sourcePack", (v) => {
    const pack = record(v);
    return { name: text(pack.name), version: text(pack.version) };
  });
  optional(from, to, "overrides", (v) => list(v, fastOverrideFile));
  return to as LauncherInstance;
}

function fastBanner(value: unknown): BannerSelection {
  const from = record(value);
  const preset = oneOf<BannerSelection["preset"]>(from.preset, BANNER_PRESETS);
  const pixels = withDefault(from.pixels, (v) => text(v), () => "");
  if (pixels !== "" && (pixels.length !== BANNER_PIXELS_LENGTH || !BASE64_NO_PADDING.test(pixels))) unsure();
  if (preset === "custom" && pixels.length !== BANNER_PIXELS_LENGTH) unsure();
  return { preset, pixels, revision: matching(from.revision, UUID) };
}

function fastProfile(value: unknown): PublicProfile {
  const from = record(value);
  return {
    id: matching(from.id, PROFILE_ID),
    name: matching(from.name, PLAYER_NAME),
    skin: matching(from.skin, PNG_DATA_URL, 1_500_000),
    skinModel: oneOf(from.skinModel, SKIN_MODELS),
  };
}

function fastSettings(value: unknown): LauncherSettings {
  const from = record(value);
  const to: Output = {};
  optional(from, to, "banner", fastBanner);
  to.bannerHistory = withDefault(from.bannerHistory, (v) => list(v, fastBanner, 6), () => []);
  to.onboardingDone = withDefault(from.onboardingDone, flag, () => true);
  optional(from, to, "publicProfile", fastProfile);
  to.glass = numberIn(from.glass, 0, 100, false);
  to.appearanceRevision = withDefault(from.appearanceRevision, (v) => (v === 2 ? 2 : unsure()), () => 2);
  to.motion = flag(from.motion);
  to.snapshots = flag(from.snapshots);
  to.displayName = text(from.displayName, 24);
  to.defaultLumoPack = withDefault(from.defaultLumoPack, flag, () => true);
  to.discordPresence = withDefault(from.discordPresence, flag, () => true);
  to.skinTracking = withDefault(from.skinTracking, flag, () => true);
  to.skinNameplate = withDefault(from.skinNameplate, flag, () => true);
  to.skinAnimationStrength = withDefault(from.skinAnimationStrength, (v) => numberIn(v, 0, 1.5, false), () => 1);
  to.accent = withDefault(from.accent, (v) => oneOf(v, ACCENTS), () => "ice");
  to.defaultMemory = withDefault(from.defaultMemory, (v) => numberIn(v, 2, 32, true), () => 4);
  to.disabledPresetMods = withDefault(from.disabledPresetMods, (v) => list(v, (t) => text(t, 64), 64), emptyTexts);
  to.updateChecks = withDefault(from.updateChecks, flag, () => true);
  optional(from, to, "skin", (v) => text(v, 1_500_000));
  return to as LauncherSettings;
}

function fastState(value: unknown): LauncherState {
  const from = record(value);
  if (from.schemaVersion !== 1) unsure();
  return { schemaVersion: 1, instances: list(from.instances, fastInstance), settings: fastSettings(from.settings) };
}

function checkFast<S extends z.ZodMiniType>(fast: (value: unknown) => z.output<S>, schema: (all: RecordSchemas) => S) {
  return (value: unknown): Result<z.output<S>> => {
    try {
      return ok(fast(value));
    } catch (error) {
      if (error !== UNSURE) throw error;
      return checkWith(schema(recordSchemas()), value);
    }
  };
}

export const checkLauncherState = checkFast(fastState, (all) => all.launcherState);
export const checkLauncherInstance = checkFast(fastInstance, (all) => all.launcherInstance);
export const checkLauncherSettings = checkFast(fastSettings, (all) => all.launcherSettings);
export const checkContentItem = checkFast(fastContentItem, (all) => all.contentItem);
export const checkPublicProfile = checkFast(fastProfile, (all) => all.publicProfile);
