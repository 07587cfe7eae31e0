// Display tables and small rules of the workspace pages.
import type { Accent } from "./types";
import type { ContentItem, ContentType, LauncherInstance, Loader } from "../../logic/records";
import { SEARCH_PAGE_SIZE } from "../../logic/catalogue";

export const accentColours: Record<Accent, string> = { ice: "#83b3ff", violet: "#b39bff", rose: "#f19cbb" };
export const accentColour = (accent: Accent) => accentColours[accent] ?? accentColours.ice;

export const contentTypeLabels: Record<ContentType, string> = {
  mod: "Mods",
  modpack: "Modpacks",
  shader: "Shader",
  resourcepack: "Ressourcenpakete",
};

export const loaderNames: Record<Loader, string> = {
  fabric: "Fabric",
  forge: "Forge",
  neoforge: "NeoForge",
  vanilla: "Vanilla",
};

// The formats and the collator are built on first use: building them loads locale data, which
// would otherwise delay the first script's evaluation at start-up.
let plainCount: Intl.NumberFormat | undefined;
let compactCount: Intl.NumberFormat | undefined;

export function formatCount(value: number): string {
  if (value >= 10_000) return (compactCount ??= new Intl.NumberFormat("de-DE", { notation: "compact", maximumFractionDigits: 1 })).format(value);
  return (plainCount ??= new Intl.NumberFormat("de-DE", { maximumFractionDigits: 1 })).format(value);
}

export type ContentSort = "name-asc" | "name-desc" | "time-desc" | "time-asc";
export const contentSorts: [ContentSort, string][] = [
  ["name-asc", "Name A–Z"],
  ["name-desc", "Name Z–A"],
  ["time-desc", "Zuletzt hinzugefügt"],
  ["time-asc", "Zuerst hinzugefügt"],
];

let collator: Intl.Collator | undefined;

/** A sorted copy; the stored order stays as it is. */
export function sortContent(instance: LauncherInstance, sort: ContentSort): ContentItem[] {
  const time = (item: ContentItem) => item.addedAt ?? instance.createdAt;
  const ascending = sort === "name-asc" || sort === "name-desc"
    ? (a: ContentItem, b: ContentItem) => (collator ??= new Intl.Collator("de")).compare(a.title, b.title)
    : (a: ContentItem, b: ContentItem) => (time(a) < time(b) ? -1 : time(a) > time(b) ? 1 : 0);
  const sorted = [...instance.content].sort(ascending);
  return sort.endsWith("-desc") ? sorted.reverse() : sorted;
}

export interface Paging {
  page: number;
  pages: number;
  canGoBack: boolean;
  canGoOn: boolean;
}

/** Page controls of the discover page; null when all results fit one page. */
export function paging(offset: number, total: number, loading: boolean): Paging | null {
  if (total <= SEARCH_PAGE_SIZE) return null;
  return {
    page: Math.floor(offset / SEARCH_PAGE_SIZE) + 1,
    pages: Math.ceil(total / SEARCH_PAGE_SIZE),
    canGoBack: offset > 0 && !loading,
    canGoOn: offset + SEARCH_PAGE_SIZE < total && !loading,
  };
}

/** The instance name field takes an edit only when something but blanks is left. */
export function acceptedName(text: string): string | null {
  return text.trim() === "" ? null : text;
}

export function instancePicture(instance: LauncherInstance): string {
  return instance.coverImage ?? instance.icon ?? "/kest.svg";
}
