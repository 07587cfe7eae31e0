// The one shared update status: the throttled check, the installation with progress and restart.
// The shell's updater comes in as `Updater`; every view subscribes to the same status.

export const UPDATE_TEXTS = {
  initial: "Updates werden vor der Installation auf ihre Signatur geprüft.",
  checking: "Suche nach Updates …",
  available: (version: string) => `Kest ${version} ist verfügbar.`,
  current: "Du verwendest die neueste veröffentlichte Version.",
  unreachable: "Der Update-Dienst ist derzeit nicht erreichbar. Bitte später erneut prüfen.",
  downloading: "Update wird heruntergeladen und geprüft …",
  installFailed:
    "Update konnte nicht installiert werden. Bitte erneut versuchen oder den aktuellen Installer von der Projektwebsite verwenden.",
  preview: "Update-Installation ist in der Desktop-App verfügbar.",
} as const;

// The shell's answer when it cannot replace its own file where it is installed: a retry cannot mend
// that, so the status shows the shell's text instead of the general failure.
export const CANNOT_REPLACE = "Kest Client kann seine Programmdatei nicht ersetzen";

function installFailureText(reason: unknown): string {
  return typeof reason === "string" && reason.startsWith(CANNOT_REPLACE) ? reason : UPDATE_TEXTS.installFailed;
}

export const CHECK_INTERVAL_MS = 300_000;
export const CHECK_TIMEOUT_MS = 15_000;

export interface UpdateStatus {
  message: string;
  available: boolean;
  busy: boolean;
  progress: number | null;
  version: string | null;
}

/** A found update as the shell's updater holds it. */
export interface UpdateHandle {
  version: string;
}

export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

/** The shell's self-updater and process restart; every operation rejects on failure. */
export interface Updater {
  check(timeoutMs: number): Promise<UpdateHandle | null>;
  downloadAndInstall(update: UpdateHandle, onEvent: (event: DownloadEvent) => void): Promise<void>;
  close(update: UpdateHandle): Promise<void>;
  restart(): Promise<void>;
}

/** Succeeds when the document is saved; a failure is a `{ ok: false }` value or a rejection. */
export type Preparation = () => Promise<{ ok: boolean }>;

export interface UpdateService {
  status(): UpdateStatus;
  subscribe(listener: () => void): () => void;
  checkForUpdate(forced?: boolean): Promise<void>;
  installUpdate(prepare: Preparation): Promise<void>;
}

export const INITIAL_STATUS: UpdateStatus = {
  message: UPDATE_TEXTS.initial,
  available: false,
  busy: false,
  progress: null,
  version: null,
};

/** Percent of `received` in `total`, halves up, at most 100; null without a total. */
export function downloadPercent(received: number, total: number): number | null {
  if (total === 0) return null;
  return Math.min(100, Math.round((received * 100) / total));
}

class TimedOut extends Error {}

export function createUpdateService({
  updater,
  desktop,
  now = () => Date.now(),
}: {
  updater: Updater;
  desktop: boolean;
  now?: () => number;
}): UpdateService {
  let status: UpdateStatus = INITIAL_STATUS;
  let kept: UpdateHandle | null = null;
  let lastCheckStart = 0;
  const listeners = new Set<() => void>();

  function merge(change: Partial<UpdateStatus>) {
    status = { ...status, ...change };
    for (const listener of [...listeners]) listener();
  }

  function release(update: UpdateHandle | null) {
    if (update) updater.close(update).catch(() => {});
  }

  // The updater's own timeout may never fire when the shell does not answer at all.
  function checkWithin(ms: number): Promise<UpdateHandle | null> {
    return new Promise((resolve, reject) => {
      let settled = false;
      const timer = setTimeout(() => {
        settled = true;
        reject(new TimedOut());
      }, ms);
      updater.check(ms).then(
        (update) => {
          clearTimeout(timer);
          if (settled) release(update);
          else resolve(update);
        },
        (reason) => {
          clearTimeout(timer);
          if (!settled) reject(reason);
        },
      );
    });
  }

  return {
    status: () => status,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },

    async checkForUpdate(forced = false) {
      if (!desktop || status.busy) return;
      const started = now();
      if (!forced && started - lastCheckStart < CHECK_INTERVAL_MS) return;
      lastCheckStart = started;
      merge({ busy: true, message: UPDATE_TEXTS.checking });
      try {
        const update = await checkWithin(CHECK_TIMEOUT_MS);
        release(kept);
        kept = update;
        merge({
          available: update !== null,
          version: update?.version ?? null,
          message: update ? UPDATE_TEXTS.available(update.version) : UPDATE_TEXTS.current,
        });
      } catch {
        merge({ message: UPDATE_TEXTS.unreachable });
      } finally {
        merge({ busy: false });
      }
    },

    async installUpdate(prepare) {
      const update = kept;
      if (!update || status.busy) return;
      merge({ busy: true, progress: null });
      let received = 0;
      let total = 0;
      try {
        const prepared = await prepare();
        if (!prepared.ok) throw new Error("save failed");
        await updater.downloadAndInstall(update, (event) => {
          if (event.event === "Started") total = event.data.contentLength ?? 0;
          else if (event.event === "Progress") received += event.data.chunkLength;
          merge({ message: UPDATE_TEXTS.downloading, progress: downloadPercent(received, total) });
        });
        await updater.restart();
      } catch (reason) {
        merge({ message: installFailureText(reason), progress: null });
      } finally {
        merge({ busy: false });
      }
    },
  };
}
