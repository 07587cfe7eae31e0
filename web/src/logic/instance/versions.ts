// The Minecraft version list: loaded through the back end in desktop mode, from the game's own
// manifest in the browser preview; searched and filtered by kind in the version picker.
import { withDeadline } from "../deadline";
import { errorText, type Result } from "../result";

export const MANIFEST_URL = "https://piston-meta.mojang.com/mc/game/version_manifest_v2.json";
export const MANIFEST_TIMEOUT_MS = 15_000;
export const MANIFEST_UNREACHABLE = "Minecraft-Versionsliste nicht erreichbar.";
export const EMPTY_LIST = "Die Versionsliste ist leer.";
export const FALLBACK_VERSION = "26.3";

export const versionTypes = ["release", "snapshot", "old_beta", "old_alpha"] as const;
export type VersionType = (typeof versionTypes)[number];
export interface GameVersion {
  id: string;
  type: VersionType;
}

export type VersionKind = "all" | "release" | "snapshot" | "legacy";
export const versionKinds: readonly { kind: VersionKind; label: string }[] = [
  { kind: "all", label: "Alle" },
  { kind: "release", label: "Releases" },
  { kind: "snapshot", label: "Snapshots" },
  { kind: "legacy", label: "Alpha / Beta" },
];
export const typeLabels: Record<VersionType, string> = {
  old_alpha: "Alpha",
  old_beta: "Beta",
  snapshot: "Snapshot",
  release: "Release",
};

export interface VersionSource {
  desktop: boolean;
  call: (name: "get_game_manifest", args: Record<string, never>) => Promise<Result<unknown>>;
  fetch: (url: string, init?: RequestInit) => Promise<Response>;
}

async function previewManifest(source: VersionSource, signal?: AbortSignal): Promise<unknown> {
  return withDeadline(MANIFEST_TIMEOUT_MS, MANIFEST_UNREACHABLE, signal, async (deadline) => {
    const response = await source.fetch(MANIFEST_URL, { signal: deadline });
    if (!response.ok) throw new Error(MANIFEST_UNREACHABLE);
    return (await response.json()) as unknown;
  });
}

/** The kept entries of the manifest, newest first; throws the text to show. */
export async function loadGameVersions(source: VersionSource, signal?: AbortSignal): Promise<GameVersion[]> {
  let manifest: unknown;
  if (source.desktop) {
    const reply = await source.call("get_game_manifest", {});
    if (!reply.ok) throw new Error(reply.message);
    manifest = reply.value;
  } else {
    try {
      manifest = await previewManifest(source, signal);
    } catch (reason) {
      throw reason instanceof Error ? reason : new Error(errorText(reason));
    }
  }
  const versions = typeof manifest === "object" && manifest !== null ? (manifest as { versions?: unknown }).versions : undefined;
  if (!Array.isArray(versions) || versions.length === 0) throw new Error(EMPTY_LIST);
  const kept: GameVersion[] = [];
  for (const entry of versions) {
    if (typeof entry !== "object" || entry === null) continue;
    const { id, type } = entry as { id?: unknown; type?: unknown };
    if (typeof id === "string" && (versionTypes as readonly unknown[]).includes(type)) kept.push({ id, type: type as VersionType });
  }
  return kept;
}

export function filterVersions(versions: readonly GameVersion[], search: string, kind: VersionKind): GameVersion[] {
  const needle = search.trim().toLowerCase();
  return versions.filter(
    (version) =>
      version.id.toLowerCase().includes(needle) &&
      (kind === "all" ||
        (kind === "legacy" ? version.type === "old_beta" || version.type === "old_alpha" : version.type === kind)),
  );
}

/** The version a new instance starts with: the newest release, else the fallback. */
export const presetVersion = (versions: readonly GameVersion[]) =>
  versions.find((version) => version.type === "release")?.id ?? FALLBACK_VERSION;
