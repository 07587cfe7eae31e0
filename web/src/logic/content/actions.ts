// The interface's side of content: adding catalogue projects, installing planned files through the
// back end, switching content, and importing modpacks and instance files as new instances.
import type { ModrinthClient, SearchHit } from "../catalogue";
import type { ContentItem, DownloadFile, LauncherInstance, OverrideFile } from "../records";
import { resolveDependencies } from "../resolution";
import { errorText, type Result } from "../result";
import { randomUuid } from "../state";
import { sendJobEvent } from "./jobs";
import { importKind, importModpackArchive, readInstanceFileOf } from "./modpack";
import { MAX_ARCHIVE_BYTES, isCdnAddress } from "./rules";
import {
  CHECKING_MODPACK,
  CHECKING_VERSIONS,
  CHECKSUM_MISMATCH,
  CHOOSE_TARGET_FIRST,
  DISABLING,
  DOWNLOADING,
  DOWNLOAD_FAILED,
  DOWNLOAD_TOO_LARGE,
  DOWNLOAD_UNREADABLE,
  ENABLING,
  IMPORTED_FOR_DESKTOP,
  IMPORT_FAILED_PREFIX,
  INSTALLED,
  INSTALL_FAILED_PREFIX,
  INSTALL_IN_DESKTOP_APP,
  MODPACK_ADDED,
  NO_MRPACK,
  READING_MODPACK,
  SAME_FILE_NAME,
  UNSUPPORTED_SOURCE,
  WRONG_FILE_KIND,
  addedInPreview,
  otherVersionInstalled,
} from "./texts";

/** The three content commands, as the bridge's call function offers them. */
export type ContentCommands = {
  (name: "install_files", args: { instanceId: string; files: DownloadFile[]; jobId: string }): Promise<Result<null>>;
  (name: "write_overrides", args: { instanceId: string; files: OverrideFile[] }): Promise<Result<null>>;
  (name: "set_content_enabled", args: { instanceId: string; paths: string[]; enabled: boolean }): Promise<Result<null>>;
};

/** What the content actions need of the root component and the platform. */
export interface ContentHost {
  desktop: boolean;
  call: ContentCommands;
  client: ModrinthClient;
  /** where job events go (the window) */
  events: EventTarget;
  /** the page's fetch, for catalogue modpack downloads */
  fetch: (url: string, init?: RequestInit) => Promise<Response>;
  showNotice(text: string): void;
  /** true while a long operation runs */
  isBusy(): boolean;
  setOperationText(text: string | null): void;
  /** the newest value of an instance of the document */
  instance(id: string | undefined): LauncherInstance | undefined;
  /** applies `change` to the newest value of that instance */
  updateInstance(id: string, change: (current: LauncherInstance) => LauncherInstance): void;
  addInstance(instance: LauncherInstance): void;
}

type Hit = Pick<SearchHit, "project_id" | "project_type" | "title" | "icon_url">;

/** Merges resolved items into a content list; throws the user's text when that is not possible. */
export function mergeResolved(existing: readonly ContentItem[], resolved: readonly ContentItem[]): ContentItem[] {
  const content = [...existing];
  for (const item of resolved) {
    const at = content.findIndex((present) => present.id === item.id);
    if (at < 0) {
      content.push(item);
      continue;
    }
    const present = content[at]!;
    if (present.versionId === item.versionId) continue;
    if (present.status === "installed") throw new Error(otherVersionInstalled(item.title));
    content[at] = item;
  }
  const paths = new Set<string>();
  for (const file of content.flatMap((item) => item.files)) {
    const key = file.path.toLowerCase();
    if (paths.has(key)) throw new Error(SAME_FILE_NAME);
    paths.add(key);
  }
  return content;
}

async function sha512Hex(bytes: Uint8Array): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-512", bytes as Uint8Array<ArrayBuffer>));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, "0")).join("");
}

/** Downloads a catalogue modpack, at most 64 MiB announced and received. */
export async function downloadModpack(
  url: string,
  fetchImpl: ContentHost["fetch"],
  limit = MAX_ARCHIVE_BYTES,
): Promise<Uint8Array> {
  const response = await fetchImpl(url);
  if (!response.ok) throw new Error(DOWNLOAD_FAILED);
  const announced = Number(response.headers.get("content-length") ?? NaN);
  if (announced > limit) throw new Error(DOWNLOAD_TOO_LARGE);
  const reader = response.body?.getReader();
  if (!reader) throw new Error(DOWNLOAD_UNREADABLE);
  const chunks: Uint8Array[] = [];
  let received = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    received += value.length;
    if (received > limit) {
      void reader.cancel().catch(() => {});
      throw new Error(DOWNLOAD_TOO_LARGE);
    }
    chunks.push(value);
  }
  const bytes = new Uint8Array(received);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** The modpack file of the newest version: the primary file, else the first. */
function modpackFile(versions: unknown): { url: string; sha512: string } {
  const version = Array.isArray(versions) ? versions[0] : undefined;
  const files = isRecord(version) && Array.isArray(version.files) ? version.files.filter(isRecord) : [];
  const file = files.find((candidate) => candidate.primary === true) ?? files[0];
  if (!file || typeof file.filename !== "string" || !file.filename.endsWith(".mrpack")) throw new Error(NO_MRPACK);
  if (typeof file.url !== "string" || !isCdnAddress(file.url)) throw new Error(UNSUPPORTED_SOURCE);
  const sha512 = isRecord(file.hashes) && typeof file.hashes.sha512 === "string" ? file.hashes.sha512 : "";
  return { url: file.url, sha512: sha512.toLowerCase() };
}

export function contentActions(host: ContentHost) {
  const { call, client } = host;

  /** Runs one long operation under its busy text; the text is cleared on every exit. */
  async function withOperation<T>(text: string, body: () => Promise<T>): Promise<T> {
    host.setOperationText(text);
    try {
      return await body();
    } finally {
      host.setOperationText(null);
    }
  }

  async function runInstallJob(instanceId: string, files: DownloadFile[]): Promise<void> {
    if (!host.desktop) return;
    const id = randomUuid();
    const paths = files.map((file) => file.path);
    sendJobEvent(host.events, { phase: "queued", id, files: paths });
    const done = await call("install_files", { instanceId, files, jobId: id });
    sendJobEvent(host.events, { phase: done.ok ? "complete" : "failed", id, files: paths });
    if (!done.ok) throw new Error(done.message);
  }

  async function installInstance(instance: LauncherInstance): Promise<boolean> {
    if (!host.desktop) {
      host.showNotice(INSTALL_IN_DESKTOP_APP);
      return false;
    }
    return withOperation(DOWNLOADING, async () => {
      try {
        const planned = instance.content.filter((item) => item.status === "planned" && item.enabled);
        await runInstallJob(
          instance.id,
          planned.flatMap((item) => item.files),
        );
        if (instance.overrides && instance.overrides.length > 0) {
          const written = await call("write_overrides", { instanceId: instance.id, files: instance.overrides });
          if (!written.ok) throw new Error(written.message);
        }
        const content = instance.content.map((item) => (item.enabled ? { ...item, status: "installed" as const } : item));
        host.updateInstance(instance.id, (current) => ({ ...current, content }));
        host.showNotice(INSTALLED);
        return true;
      } catch (reason) {
        host.showNotice(INSTALL_FAILED_PREFIX + errorText(reason));
        return false;
      }
    });
  }

  /** Adds the new instance and installs its content in desktop mode, else tells where that happens. */
  async function addImported(instance: LauncherInstance, notice: string) {
    host.addInstance(instance);
    if (host.desktop && instance.content.length > 0) await installInstance(instance);
    else host.showNotice(notice);
  }

  async function importCatalogueModpack(hit: Hit): Promise<void> {
    await withOperation(READING_MODPACK, async () => {
      try {
        const file = modpackFile(await client.listProjectVersions(hit.project_id));
        const bytes = await downloadModpack(file.url, host.fetch);
        if ((await sha512Hex(bytes)) !== file.sha512) throw new Error(CHECKSUM_MISMATCH);
        const instance = await client.refreshContentTitles(await importModpackArchive(bytes));
        const { icon: _, ...rest } = instance;
        await addImported(hit.icon_url ? { ...rest, icon: hit.icon_url } : rest, MODPACK_ADDED);
      } catch (reason) {
        host.showNotice(errorText(reason));
      }
    });
  }

  /** Adds a catalogue project to the target instance; a modpack becomes an instance of its own. */
  async function addProject(hit: Hit, targetId: string | undefined): Promise<void> {
    if (host.isBusy()) return;
    if (hit.project_type === "modpack") return importCatalogueModpack(hit);
    const target = host.instance(targetId);
    if (!target) {
      host.showNotice(CHOOSE_TARGET_FIRST);
      return;
    }
    await withOperation(CHECKING_VERSIONS, async () => {
      try {
        const resolved = await resolveDependencies(hit, target, {}, client);
        const content = mergeResolved(target.content, resolved);
        host.updateInstance(target.id, (current) => ({ ...current, content }));
        if (host.desktop) await installInstance({ ...target, content });
        else host.showNotice(addedInPreview(hit.title, resolved.length - 1));
      } catch (reason) {
        host.showNotice(errorText(reason));
      }
    });
  }

  async function setContentEnabled(instance: LauncherInstance, ids: readonly string[], enabled: boolean): Promise<void> {
    if (host.isBusy()) return;
    await withOperation(enabled ? ENABLING : DISABLING, async () => {
      try {
        const chosen = instance.content.filter((item) => ids.includes(item.id));
        const paths = chosen
          .filter((item) => item.status === "installed" && item.type !== "modpack")
          .flatMap((item) => item.files.map((file) => file.path));
        if (host.desktop && paths.length > 0) {
          const switched = await call("set_content_enabled", { instanceId: instance.id, paths, enabled });
          if (!switched.ok) throw new Error(switched.message);
        }
        host.updateInstance(instance.id, (current) => ({
          ...current,
          content: current.content.map((item) => (ids.includes(item.id) ? { ...item, enabled } : item)),
        }));
      } catch (reason) {
        host.showNotice(errorText(reason));
      }
    });
  }

  async function importInstanceFile(file: File): Promise<void> {
    await withOperation(CHECKING_MODPACK, async () => {
      try {
        const kind = importKind(file.name);
        let instance: LauncherInstance;
        if (kind === "instance-file") instance = await readInstanceFileOf(file);
        else if (kind === "archive") {
          instance = await client.refreshContentTitles(await importModpackArchive(file));
        } else throw new Error(WRONG_FILE_KIND);
        await addImported(instance, IMPORTED_FOR_DESKTOP);
      } catch (reason) {
        host.showNotice(IMPORT_FAILED_PREFIX + errorText(reason));
      }
    });
  }

  return { addProject, installInstance, runInstallJob, setContentEnabled, importInstanceFile, importCatalogueModpack };
}

export type ContentActions = ReturnType<typeof contentActions>;
