// How failures travel in logic/.
//
// Values: a Result is the answer of every bridge call, of the record checks (records.ts), of the
// state store, the document's loading and saving (state.ts, save_chain.ts) and of createInstance
// and readSettingsFile. Its message is the text the user sees; the caller branches on `ok`.
//
// Throws: the steps of one longer operation throw an Error with the text to show: a catalogue
// request (catalogue.ts, deadline.ts), a dependency resolution and the preset pack
// (resolution.ts), a download or install (content/actions.ts), reading a modpack archive or an
// instance file (content/modpack.ts, archive.ts, zip.ts, rules.ts, paths.ts), the version list,
// a new instance and a cover picture (instance/), the update's installation (update/update.ts).
// A step that gets a failed Result throws its message on; the platform's own errors (fetch,
// JSON.parse, an abort, the deadline's TimeoutError) pass unchanged. The function that started
// the operation for the user catches once and shows the reason's text (errorText) or a fixed text
// of its own: each action of content/actions.ts and of update/update.ts here, and outside logic/
// the component or hook that called loadGameVersions, buildNewInstance, loadCoverImage or a
// catalogue search. Three catches inside decide instead of showing: refreshContentTitles keeps
// the imported titles, assemblePresetPack lists a preset without a fitting version as missing,
// and records.ts's fast check throws a private marker that only its own caller catches.
//
// Not caught: drawing (banner/draw.ts) throws when a canvas has no 2D context, which the
// window's WebKit always has. In tests and fixtures a throw stands in for a failing platform call
// or step, or ends a case that went wrong.
export type Result<T> = { ok: true; value: T } | { ok: false; message: string };

export function ok<T>(value: T): Result<T> {
  return { ok: true, value };
}

export function failure(message: string): { ok: false; message: string } {
  return { ok: false, message };
}

// The text of a thrown value as the platform wrote it (fetch, JSON.parse, storage).
export function errorText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error || (typeof reason === "object" && reason !== null && "message" in reason)) {
    const message = (reason as { message: unknown }).message;
    if (typeof message === "string" && message !== "") return message;
  }
  return String(reason);
}
