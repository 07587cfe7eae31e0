// The shell's self-updater and process restart behind the interface's `Updater`.
import { z } from "zod/mini";
import type { DownloadEvent, UpdateHandle, Updater } from "../logic/update/update";
import type { Call, Result, Shell } from "./bridge";

export const UPDATE_DOWNLOAD = "updater-download";

const eventSchema = () =>
  z.discriminatedUnion("event", [
    z.object({ event: z.literal("Started"), data: z.object({ contentLength: z.optional(z.nullable(z.number())) }) }),
    z.object({ event: z.literal("Progress"), data: z.object({ chunkLength: z.number() }) }),
    z.object({ event: z.literal("Finished") }),
  ]);

interface ShellUpdate extends UpdateHandle {
  rid: number;
}

// The update status expects every failure as a rejection with the shell's text.
async function valueOf<T>(answer: Promise<Result<T>>): Promise<T> {
  const result = await answer;
  if (!result.ok) throw result.message;
  return result.value;
}

export function createShellUpdater(call: Call, listen: Shell["listen"]): Updater {
  return {
    async check(timeoutMs) {
      const handle = await valueOf(call("plugin:updater|check", { timeout: timeoutMs }));
      if (handle === null) return null;
      return { rid: handle.rid, version: handle.version } satisfies ShellUpdate;
    },
    async downloadAndInstall(update, onEvent: (event: DownloadEvent) => void) {
      const events = eventSchema();
      const unlisten = await listen(UPDATE_DOWNLOAD, ({ payload }) => {
        const event = events.safeParse(payload);
        if (event.success) onEvent(event.data);
      });
      try {
        await valueOf(call("plugin:updater|download_and_install", { rid: (update as ShellUpdate).rid }));
      } finally {
        await unlisten().catch(() => {});
      }
    },
    async close(update) {
      await valueOf(call("plugin:resources|close", { rid: (update as ShellUpdate).rid }));
    },
    async restart() {
      await valueOf(call("plugin:process|restart", {}));
    },
  };
}
