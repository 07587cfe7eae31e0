// Failures are values: the message is the text the user sees.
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
