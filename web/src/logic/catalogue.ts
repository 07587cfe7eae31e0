// Client of the Modrinth API, called from the page. Replies are outside input: they are read as
// documented, and whatever reaches the state document passes the record checks first.
import { withDeadline } from "./deadline";
import { REQUEST_TIMED_OUT, TOO_MANY_REQUESTS, catalogueUnreachable } from "./messages";
import { checkContentItem, type ContentType, type LauncherInstance } from "./records";

export const MODRINTH_API_BASE = `${__MODRINTH_API_ORIGIN__}/v2`;
export const MODRINTH_CDN_HOST = __MODRINTH_CDN_HOST__;
export const REQUEST_TIMEOUT_MS = 15_000;
export const SEARCH_PAGE_SIZE = 12;
const REFRESH_BATCH = 100;
const MODRINTH_ID = /^[A-Za-z0-9]{8}$/;

export type Fetch = (url: string, init: RequestInit) => Promise<Response>;

export interface SearchHit {
  project_id: string;
  title: string;
  author: string;
  description: string;
  downloads: number;
  icon_url?: string | null;
  project_type: string;
  slug: string;
}

export interface SearchReply {
  hits: SearchHit[];
  total_hits: number;
}

export interface ModrinthProject {
  id: string;
  title: string;
  icon_url?: string | null;
}

export interface VersionFile {
  primary: boolean;
  filename: string;
  url: string;
  hashes: { sha512?: string };
}

export interface VersionDependency {
  dependency_type: string;
  project_id?: string | null;
  version_id?: string | null;
}

export interface ModrinthVersion {
  id: string;
  project_id: string;
  version_number: string;
  version_type?: string;
  game_versions: string[];
  loaders: string[];
  files: VersionFile[];
  dependencies: VersionDependency[];
}

/** What of an instance narrows a search. */
export type SearchTarget = Pick<LauncherInstance, "version" | "loader">;

export interface ModrinthClient {
  /** GET of an API path with Accept "application/json"; the parsed reply. */
  modrinthGet(path: string, signal?: AbortSignal): Promise<unknown>;
  /** GET of an API path without extra headers; the reply as it came (for callers with texts of their own). */
  fetchWithTimeout<T>(path: string, read: (response: Response) => Promise<T>): Promise<T>;
  searchProjects(
    query: string,
    type: ContentType,
    instance: SearchTarget | undefined,
    offset: number,
    signal?: AbortSignal,
  ): Promise<SearchReply>;
  listProjectVersions(idOrSlug: string, instance?: LauncherInstance): Promise<ModrinthVersion[]>;
  refreshContentTitles(instance: LauncherInstance): Promise<LauncherInstance>;
}

export function searchPath(query: string, type: ContentType, instance: SearchTarget | undefined, offset: number) {
  const facets = [[`project_type:${type}`]];
  if (instance) {
    facets.push([`versions:${instance.version}`]);
    if (type === "mod" && instance.loader !== "vanilla") facets.push([`categories:${instance.loader}`]);
  }
  const params = new URLSearchParams([
    ["query", query],
    ["facets", JSON.stringify(facets)],
    ["limit", String(SEARCH_PAGE_SIZE)],
    ["offset", String(offset)],
    ["index", query !== "" ? "relevance" : "downloads"],
  ]);
  return `/search?${params}`;
}

export function projectVersionsPath(idOrSlug: string, instance?: LauncherInstance) {
  const path = `/project/${encodeURIComponent(idOrSlug)}/version?`;
  if (!instance) return path;
  const params = new URLSearchParams([
    ["game_versions", JSON.stringify([instance.version])],
    ["loaders", JSON.stringify([instance.loader])],
  ]);
  return path + params;
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

function listReply(value: unknown): unknown[] {
  if (!Array.isArray(value)) throw new Error("Unerwartete Antwort von Modrinth.");
  return value;
}

const unique = (values: string[]) => [...new Set(values)];

export function createModrinthClient(
  fetchImpl: Fetch = (url, init) => globalThis.fetch(url, init),
  base: string = MODRINTH_API_BASE,
): ModrinthClient {
  async function send<T>(
    path: string,
    headers: Record<string, string>,
    signal: AbortSignal | undefined,
    read: (response: Response) => Promise<T>,
  ): Promise<T> {
    // the body is read under the same deadline as the headers
    return withDeadline(REQUEST_TIMEOUT_MS, REQUEST_TIMED_OUT, signal, async (deadline) =>
      read(await fetchImpl(base + path, { method: "GET", headers, signal: deadline })),
    );
  }

  const modrinthGet = (path: string, signal?: AbortSignal) =>
    send(path, { Accept: "application/json" }, signal, async (response) => {
      if (response.status === 429) throw new Error(TOO_MANY_REQUESTS);
      if (response.status < 200 || response.status > 299) throw new Error(catalogueUnreachable(response.status));
      return (await response.json()) as unknown;
    });

  async function refreshContentTitles(instance: LauncherInstance): Promise<LauncherInstance> {
    const projectIds = unique(instance.content.map((item) => item.id).filter((id) => MODRINTH_ID.test(id)));
    const versionIds = unique(instance.content.map((item) => item.versionId).filter((id) => MODRINTH_ID.test(id)));
    const projects = new Map<string, Record<string, unknown>>();
    const versionNames = new Map<string, unknown>();
    const batch = (ids: string[], kind: "projects" | "versions") =>
      ids.length === 0 ? Promise.resolve([]) : modrinthGet(`/${kind}?ids=${encodeURIComponent(JSON.stringify(ids))}`);
    try {
      for (let start = 0; start < Math.max(projectIds.length, versionIds.length); start += REFRESH_BATCH) {
        const [projectReply, versionReply] = await Promise.all([
          batch(projectIds.slice(start, start + REFRESH_BATCH), "projects"),
          batch(versionIds.slice(start, start + REFRESH_BATCH), "versions"),
        ]);
        for (const project of listReply(projectReply))
          if (isRecord(project) && typeof project.id === "string") projects.set(project.id, project);
        for (const version of listReply(versionReply))
          if (isRecord(version) && typeof version.id === "string") versionNames.set(version.id, version.version_number);
      }
    } catch {
      return instance;
    }
    return {
      ...instance,
      content: instance.content.map((item) => {
        const project = projects.get(item.id);
        const refreshed: Record<string, unknown> = { ...item };
        if (project) {
          refreshed.title = project.title;
          if (project.icon_url === null || project.icon_url === undefined) delete refreshed.icon;
          else refreshed.icon = project.icon_url;
        }
        if (versionNames.has(item.versionId)) refreshed.versionName = versionNames.get(item.versionId);
        // a refreshed item that breaks the record rules keeps its imported form
        const checked = checkContentItem(refreshed);
        return checked.ok ? checked.value : item;
      }),
    };
  }

  return {
    modrinthGet,
    fetchWithTimeout: (path, read) => send(path, {}, undefined, read),
    searchProjects: (query, type, instance, offset, signal) =>
      modrinthGet(searchPath(query, type, instance, offset), signal) as Promise<SearchReply>,
    listProjectVersions: (idOrSlug, instance) =>
      modrinthGet(projectVersionsPath(idOrSlug, instance)) as Promise<ModrinthVersion[]>,
    refreshContentTitles,
  };
}

/** The client of the running interface, on the page's own fetch. */
export const modrinth: ModrinthClient = createModrinthClient();
export const { modrinthGet, searchProjects, listProjectVersions, refreshContentTitles } = modrinth;
