// The shell's self-updater and process restart behind the interface's `Updater`.
import { z } from "zod/mini";
import type { DownloadEvent, UpdateHandle, Updater } from "../logic/update/update";
import type { Shell } from "./bridge";

export const UPDATE_DOWNLOAD = "updater-download";

// built on the first check, not while the page loads
const handleSchema = () => z.looseObject({ rid: z.number(), version: z.string() });

const eventSchema = () =>
  z.discriminatedUnion("event", [
    z.object({ event: z.literal("Started"), data: z.object({ contentLength: z.optional(z.nullable(z.number())) }) }),
    z.object({ event: z.literal("Progress"), data: z.object({ chunkLength: z.number() }) }),
    z.object({ event: z.literal("Finished") }),
  ]);

interface ShellUpdate extends UpdateHandle {
  rid: number;
}

export function createShellUpdater(shell: Shell): Updater {
  return {
    async check(timeoutMs) {
      const reply = await shell.invoke("plugin:updater|check", { timeout: timeoutMs });
      if (reply === null) return null;
      const handle = handleSchema().parse(reply);
      return { rid: handle.rid, version: handle.version } satisfies ShellUpdate;
    },
    async downloadAndInstall(update, onEvent: (event: DownloadEvent) => void) {
      const events = eventSchema();
      const unlisten = await shell.listen(UPDATE_DOWNLOAD, ({ payload }) => {
        const event = events.safeParse(payload);
        if (event.success) onEvent(event.data);
      });
      try {
        await shell.invoke("plugin:updater|download_and_install", { rid: (update as ShellUpdate).rid });
      } finally {
        await unlisten().catch(() => {});
      }
    },
    async close(update) {
      await shell.invoke("plugin:resources|close", { rid: (update as ShellUpdate).rid });
    },
    async restart() {
      await shell.invoke("plugin:process|restart", {});
    },
  };
}
