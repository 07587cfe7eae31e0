// The one door to the window shell: every call the page makes, and the subscriptions to its events.
// Desktop mode is decided once, when this module loads, by the shell's marker on the window.
import { failure, ok, type Result } from "../logic/result";
import {
  DOWNLOAD_PROGRESS,
  downloadProgressSchema,
  replySchema,
  type Args,
  type CallName,
  type DownloadProgress,
  type Value,
} from "./commands";

export type { Result } from "../logic/result";

/** The interface's own text for a reply that does not have the command's shape. */
export const BROKEN_REPLY = "Die Antwort des Launchers konnte nicht gelesen werden.";
/** Shown if a command is called at all in the browser preview, where the shell is missing. */
export const PREVIEW_ONLY = "Diese Funktion gibt es nur in der Desktop-App.";

/** Sends one call; rejects with the bare error text. */
export type Transport = (name: string, args: object) => Promise<unknown>;

export interface ShellEvent {
  event: string;
  id: number;
  payload: unknown;
}

/** What the shell installs on the window at document start. */
export interface Shell {
  invoke: Transport;
  listen(event: string, handler: (event: ShellEvent) => void): Promise<() => Promise<void>>;
}

export type Call = <N extends CallName>(name: N, args: Args<N>) => Promise<Result<Value<N>>>;

export function createBridge(transport: Transport): Call {
  return async function call<N extends CallName>(name: N, args: Args<N>): Promise<Result<Value<N>>> {
    let raw: unknown;
    try {
      raw = await transport(name, args);
    } catch (reason) {
      return failure(typeof reason === "string" ? reason : BROKEN_REPLY);
    }
    const value = replySchema(name).safeParse(raw);
    // TS cannot link the schema to N; the schema for N produced this value.
    return value.success ? ok(value.data as Value<N>) : failure(BROKEN_REPLY);
  };
}

export type Unsubscribe = () => Promise<void>;

/** Subscribes to the download progress; payloads of another shape are dropped. */
export function createProgressSubscription(shell: Shell | undefined) {
  return async function onDownloadProgress(handler: (progress: DownloadProgress) => void): Promise<Unsubscribe> {
    if (!shell) return async () => {};
    return shell.listen(DOWNLOAD_PROGRESS, ({ payload }) => {
      const progress = downloadProgressSchema().safeParse(payload);
      if (progress.success) handler(progress.data);
    });
  };
}

declare global {
  interface Window {
    __KEST_SHELL__?: Shell;
  }
}

const shell: Shell | undefined = typeof window !== "undefined" ? window.__KEST_SHELL__ : undefined;

export const isDesktop: boolean = shell !== undefined;

/** The shell's events, for the updater's download; undefined in the browser preview. */
export const shellEvents: Shell["listen"] | undefined = shell && ((event, handler) => shell.listen(event, handler));

export const call: Call = createBridge(shell ? (name, args) => shell.invoke(name, args) : () => Promise.reject(PREVIEW_ONLY));

export const onDownloadProgress = createProgressSubscription(shell);
