// Record checks of the state document. Each check drops unlisted members, fills defaults, returns the
// listed members in table order and fails as a whole; the rules are written out here because the
// library's own UUID, URL and integer rules differ between versions.
import { z } from "zod";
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

const uuidText = () => z.string().regex(UUID);
const urlText = () => z.string().refine(canParseUrl);
const finiteNumber = (min: number, max: number) =>
  z
    .number()
    .refine(Number.isFinite)
    .refine((n) => n >= min && n <= max);
const integer = (min: number, max: number) =>
  z
    .number()
    .refine(Number.isSafeInteger)
    .refine((n) => n >= min && n <= max);
// lengths count UTF-16 code units; the library's own length checks count code points
const textOfLength = (min: number, max: number) => z.string().refine((t) => t.length >= min && t.length <= max);
const textUpTo = (max: number) => textOfLength(0, max);
const texts = () => z.array(z.string()).default(() => []);

export const downloadFileSchema = z.object({
  path: textOfLength(1, Number.MAX_SAFE_INTEGER),
  url: urlText(),
  sha512: z.string().refine((hash) => hash.length === 128 && HEX.test(hash)),
});

export const overrideFileSchema = z.object({
  path: z.string(),
  data: z.string(),
});

export const contentTypes = ["mod", "modpack", "shader", "resourcepack"] as const;

export const contentItemSchema = z.object({
  id: z.string(),
  title: z.string(),
  versionId: z.string(),
  versionName: z.string(),
  type: z.enum(contentTypes),
  icon: z.string().optional(),
  files: z.array(downloadFileSchema),
  status: z.enum(["planned", "installed"]),
  enabled: z.boolean().default(true),
  addedAt: z.string().optional(),
  origin: z.enum(["user", "lumo", "modpack"]).default("user"),
});

export const loaders = ["fabric", "forge", "neoforge", "vanilla"] as const;
export const covers = ["alpine", "forest", "moon"] as const;

export const launcherInstanceSchema = z.object({
  id: uuidText(),
  name: z.string().trim().pipe(textOfLength(1, 48)),
  version: z.string().regex(VERSION_ID),
  loader: z.enum(loaders),
  memory: integer(2, 32),
  cover: z.enum(covers),
  createdAt: z.string(),
  content: z.array(contentItemSchema),
  loaderVersion: textUpTo(64).optional(),
  lumoPack: z.boolean().default(false),
  lumoDisabled: texts(),
  missingPresetMods: texts(),
  icon: z.string().optional(),
  coverImage: textUpTo(350_000).regex(JPEG_DATA_URL).optional(),
  sourcePack: z.object({ name: z.string(), version: z.string() }).optional(),
  overrides: z.array(overrideFileSchema).optional(),
});

export const bannerPresets = ["none", "kest", "ice", "aurora", "sunset", "custom"] as const;

export const bannerSelectionSchema = z
  .object({
    preset: z.enum(bannerPresets),
    pixels: z
      .string()
      .refine((p) => p === "" || (p.length === BANNER_PIXELS_LENGTH && BASE64_NO_PADDING.test(p)))
      .default(""),
    revision: uuidText(),
  })
  .refine((banner) => banner.preset !== "custom" || banner.pixels?.length === BANNER_PIXELS_LENGTH, {
    message: CUSTOM_BANNER_PIXELS,
  });

export const publicProfileSchema = z.object({
  id: z.string().regex(PROFILE_ID),
  name: z.string().regex(PLAYER_NAME),
  skin: textUpTo(1_500_000).regex(PNG_DATA_URL),
  skinModel: z.enum(["default", "slim"]),
});

export const accents = ["ice", "violet", "rose"] as const;

export const launcherSettingsSchema = z.object({
  banner: bannerSelectionSchema.optional(),
  bannerHistory: z.array(bannerSelectionSchema).max(6).default(() => []),
  onboardingDone: z.boolean().default(true),
  publicProfile: publicProfileSchema.optional(),
  glass: finiteNumber(0, 100),
  appearanceRevision: z.literal(2).default(2),
  motion: z.boolean(),
  snapshots: z.boolean(),
  displayName: textUpTo(24),
  defaultLumoPack: z.boolean().default(true),
  discordPresence: z.boolean().default(true),
  skinTracking: z.boolean().default(true),
  skinNameplate: z.boolean().default(true),
  skinAnimationStrength: finiteNumber(0, 1.5).default(1),
  accent: z.enum(accents).default("ice"),
  defaultMemory: integer(2, 32).default(4),
  disabledPresetMods: z.array(textUpTo(64)).max(64).default(() => []),
  updateChecks: z.boolean().default(true),
  skin: textUpTo(1_500_000).optional(),
});

export const launcherStateSchema = z.object({
  schemaVersion: z.literal(1),
  instances: z.array(launcherInstanceSchema),
  settings: launcherSettingsSchema,
});

export type DownloadFile = z.output<typeof downloadFileSchema>;
export type OverrideFile = z.output<typeof overrideFileSchema>;
export type ContentType = (typeof contentTypes)[number];
export type ContentItem = z.output<typeof contentItemSchema>;
export type Loader = (typeof loaders)[number];
export type Cover = (typeof covers)[number];
export type LauncherInstance = z.output<typeof launcherInstanceSchema>;
export type BannerSelection = z.output<typeof bannerSelectionSchema>;
export type PublicProfile = z.output<typeof publicProfileSchema>;
export type LauncherSettings = z.output<typeof launcherSettingsSchema>;
export type LauncherState = z.output<typeof launcherStateSchema>;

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

function checkWith<S extends z.ZodType>(schema: S, value: unknown): Result<z.output<S>> {
  const checked = schema.safeParse(value);
  if (checked.success) return ok(checked.data);
  return failure(issueText(checked.error.issues[0]!, value));
}

// Where the page may evaluate generated code (Node, tests) the checks run a compiled fast path;
// the window's content security policy forbids it, so there the interpreted parser runs. A failing
// value always goes through the interpreted parser, which names the first violation.
const compiled = <S extends z.ZodType>(schema: S): S => (z.core.util.allowsEval.value ? z.compile(schema) : schema);
const compiledState = compiled(launcherStateSchema);
const compiledInstance = compiled(launcherInstanceSchema);
const compiledSettings = compiled(launcherSettingsSchema);
const compiledItem = compiled(contentItemSchema);
const compiledProfile = compiled(publicProfileSchema);

export const checkLauncherState = (value: unknown) => checkWith(compiledState, value);
export const checkLauncherInstance = (value: unknown) => checkWith(compiledInstance, value);
export const checkLauncherSettings = (value: unknown) => checkWith(compiledSettings, value);
export const checkContentItem = (value: unknown) => checkWith(compiledItem, value);
export const checkPublicProfile = (value: unknown) => checkWith(compiledProfile, value);
