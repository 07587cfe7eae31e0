// Turns a catalogue project into the content items to add (its required dependencies first), and
// assembles the preset pack "Kest Essentials".
import { modrinth, type ModrinthClient } from "./catalogue";
import {
  MODS_NEED_LOADER,
  NO_CHECKABLE_FILE,
  NO_FITTING_VERSION_PREFIX,
  TOO_DEEP,
  UNRESOLVABLE_DEPENDENCY,
  invalidProviderData,
  noFittingVersion,
  presetConflict,
  presetNotLoaded,
  presetProgress,
  versionConflict,
} from "./messages";
import { contentFilePath } from "./paths";
import { checkContentItem, type ContentItem, type LauncherInstance, type Loader } from "./records";
import { errorText } from "./result";

export const MAX_VISITED_PROJECTS = 60;

/** A project as a search hit names it. */
export interface ProjectRef {
  project_id: string;
  title: string;
  project_type: string;
  icon_url?: string | null;
}

export interface ResolveOptions {
  /** Never fall back to a version that is not a release. */
  stableOnly?: boolean;
  /** Project ID to the version ID that the project must use; read at each visit. */
  pinnedVersions?: ReadonlyMap<string, string>;
  /** Told of each exact version that a dependency names; may throw to fail the resolution. */
  onPinnedVersion?: (projectId: string, versionId: string) => void;
}

type Json = Record<string, unknown>;

const isRecord = (value: unknown): value is Json =>
  typeof value === "object" && value !== null && !Array.isArray(value);
const holds = (list: unknown, value: string) => Array.isArray(list) && list.includes(value);
const text = (value: unknown): string | undefined => (typeof value === "string" && value !== "" ? value : undefined);
// a catalogue icon may be null or missing: both mean no icon
const iconOf = (value: unknown): unknown => (value === null ? undefined : value);

export async function resolveDependencies(
  project: ProjectRef,
  instance: LauncherInstance,
  options: ResolveOptions = {},
  client: ModrinthClient = modrinth,
): Promise<ContentItem[]> {
  if (project.project_type === "mod" && instance.loader === "vanilla") throw new Error(MODS_NEED_LOADER);
  const visited = new Set<string>();
  const chosen = new Map<string, string>();
  const result: ContentItem[] = [];
  const get = (kind: "version" | "project", id: string) => client.modrinthGet(`/${kind}/${encodeURIComponent(id)}`);

  async function visit(id: string, title: string, type: string, icon: unknown, pinFromDependency?: string) {
    let pin = pinFromDependency;
    if (pin !== undefined) options.onPinnedVersion?.(id, pin);
    else pin = options.pinnedVersions?.get(id);

    if (visited.has(id)) {
      if (pin !== undefined && pin !== chosen.get(id)) throw new Error(versionConflict(title));
      return;
    }
    if (visited.size >= MAX_VISITED_PROJECTS) throw new Error(TOO_DEEP);
    visited.add(id);

    const candidates: unknown[] =
      pin !== undefined
        ? [await get("version", pin)]
        : await client.listProjectVersions(id, type === "mod" ? instance : undefined);
    const fitting = (Array.isArray(candidates) ? candidates : []).filter(
      (v): v is Json =>
        isRecord(v) && holds(v.game_versions, instance.version) && (type !== "mod" || holds(v.loaders, instance.loader)),
    );
    const isRelease = (v: Json) => v.version_type === undefined || v.version_type === "release";
    const version =
      pin !== undefined ? fitting[0] : (fitting.find(isRelease) ?? (options.stableOnly ? undefined : fitting[0]));
    if (!version) throw new Error(noFittingVersion(title, instance.version, instance.loader));
    if (typeof version.id !== "string") throw new Error(invalidProviderData(title));
    chosen.set(id, version.id);

    const files = Array.isArray(version.files) ? version.files.filter(isRecord) : [];
    const file = files.find((f) => f.primary === true) ?? files[0];
    const sha512 = file && isRecord(file.hashes) ? file.hashes.sha512 : undefined;
    if (!file || typeof sha512 !== "string") throw new Error(NO_CHECKABLE_FILE);

    for (const dependency of Array.isArray(version.dependencies) ? version.dependencies : []) {
      if (!isRecord(dependency) || dependency.dependency_type !== "required") continue;
      const versionId = text(dependency.version_id);
      let projectId = text(dependency.project_id);
      if (projectId === undefined && versionId !== undefined) {
        const byVersion = await get("version", versionId);
        projectId = isRecord(byVersion) ? text(byVersion.project_id) : undefined;
      }
      if (projectId === undefined) throw new Error(UNRESOLVABLE_DEPENDENCY);
      const required = await get("project", projectId);
      if (!isRecord(required) || typeof required.title !== "string") throw new Error(invalidProviderData(projectId));
      await visit(projectId, required.title, "mod", iconOf(required.icon_url), versionId);
    }

    const item = checkContentItem({
      id,
      title,
      type,
      ...(icon === undefined ? {} : { icon }),
      versionId: version.id,
      versionName: version.version_number,
      files: [{ path: contentFilePath(type, file.filename), url: file.url, sha512 }],
      addedAt: new Date().toISOString(),
      status: "planned",
      enabled: true,
      origin: "user",
    });
    // the catalogue is outside input: an item that breaks the record rules never reaches the document
    if (!item.ok) throw new Error(invalidProviderData(title));
    result.push(item.value);
  }

  await visit(project.project_id, project.title, project.project_type, iconOf(project.icon_url));
  return result;
}

export interface PresetMod {
  id: string;
  name: string;
  description: string;
  loaders: readonly Loader[];
}

const ALL: readonly Loader[] = ["fabric", "forge", "neoforge"];
const FABRIC_NEOFORGE: readonly Loader[] = ["fabric", "neoforge"];
const FABRIC: readonly Loader[] = ["fabric"];

export const presetMods: readonly PresetMod[] = Object.freeze([
  { id: "fabric-api", name: "Fabric API", description: "Die Grundlage für Fabric-Mods.", loaders: FABRIC },
  { id: "sodium", name: "Sodium", description: "Schnelleres Rendering, mehr FPS.", loaders: FABRIC_NEOFORGE },
  { id: "iris", name: "Iris Shaders", description: "Shader für deine Welt.", loaders: FABRIC_NEOFORGE },
  { id: "entityculling", name: "Entity Culling", description: "Unsichtbare Objekte werden nicht gerendert.", loaders: ALL },
  { id: "ferrite-core", name: "FerriteCore", description: "Weniger Arbeitsspeicherverbrauch.", loaders: ALL },
  { id: "modmenu", name: "Mod Menu", description: "Alle Mods direkt im Spiel verwalten.", loaders: FABRIC },
  { id: "lithium", name: "Lithium", description: "Schnellere Spiel- und Weltberechnung.", loaders: FABRIC_NEOFORGE },
  { id: "immediatelyfast", name: "ImmediatelyFast", description: "Optimiertes unmittelbares Rendering.", loaders: ALL },
  { id: "3dskinlayers", name: "3D Skin Layers", description: "Räumliche Details für die zweite Skin-Ebene.", loaders: ALL },
  { id: "appleskin", name: "AppleSkin", description: "Hunger- und Sättigungswerte besser erkennen.", loaders: ALL },
  { id: "cloth-config", name: "Cloth Config API", description: "Konfigurationsmenüs für deine Mods.", loaders: ALL },
  { id: "fabric-language-kotlin", name: "Fabric Language Kotlin", description: "Kotlin-Unterstützung für Fabric-Mods.", loaders: FABRIC },
  { id: "moreculling", name: "More Culling", description: "Weitere verdeckte Flächen beim Rendern auslassen.", loaders: FABRIC_NEOFORGE },
  { id: "shulkerboxtooltip", name: "Shulker Box Tooltip", description: "Shulker-Inhalte direkt im Tooltip sehen.", loaders: ALL },
  { id: "simple-voice-chat", name: "Simple Voice Chat", description: "Sprachchat auf unterstützten Servern.", loaders: ALL },
  { id: "wavey-capes", name: "Wavey Capes", description: "Natürlichere Bewegungen für vorhandene Capes.", loaders: ALL },
]);

export function presetModsForLoader(loader: Loader): PresetMod[] {
  return presetMods.filter((mod) => mod.loaders.includes(loader));
}

export interface PresetPack {
  content: ContentItem[];
  missing: string[];
}

export async function assemblePresetPack(
  instance: LauncherInstance,
  leaveOut: readonly string[],
  onProgress: (text: string) => void,
  client: ModrinthClient = modrinth,
): Promise<PresetPack> {
  const items = new Map<string, ContentItem>();
  const pins = new Map<string, string>();
  const missing: string[] = [];

  for (const preset of presetModsForLoader(instance.loader)) {
    if (leaveOut.includes(preset.id)) continue;
    onProgress(presetProgress(preset.name));
    const project = await client.fetchWithTimeout(`/project/${encodeURIComponent(preset.id)}`, async (response) => {
      if (!response.ok) throw new Error(presetNotLoaded(preset.name));
      return (await response.json()) as unknown;
    });
    if (!isRecord(project) || typeof project.id !== "string" || typeof project.title !== "string")
      throw new Error(invalidProviderData(preset.name));

    const ownPins = new Map(pins);
    let resolved: ContentItem[];
    try {
      resolved = await resolveDependencies(
        {
          project_id: project.id,
          title: project.title,
          project_type: "mod",
          icon_url: project.icon_url as string | null | undefined,
        },
        instance,
        {
          stableOnly: true,
          pinnedVersions: ownPins,
          onPinnedVersion: (projectId, versionId) => {
            const held = ownPins.get(projectId);
            if (held !== undefined && held !== versionId) throw new Error(presetConflict(preset.name));
            ownPins.set(projectId, versionId);
          },
        },
        client,
      );
    } catch (reason) {
      if (errorText(reason).startsWith(NO_FITTING_VERSION_PREFIX)) {
        missing.push(preset.name);
        continue;
      }
      throw reason;
    }
    for (const [projectId, versionId] of ownPins) pins.set(projectId, versionId);
    for (const item of resolved) {
      const pinned = pins.get(item.id);
      if (items.has(item.id) && pinned !== undefined && item.versionId !== pinned) continue;
      // Map.set keeps an existing key in its first position
      items.set(item.id, { ...item, origin: "lumo" });
    }
  }
  return { content: [...items.values()], missing };
}
