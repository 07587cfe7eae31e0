import { describe, expect, it } from "vitest";
import type { DownloadEvent } from "../logic/update/update";
import { BROKEN_REPLY, createBridge, type Shell, type ShellEvent, type Transport } from "./bridge";
import { createShellUpdater, UPDATE_DOWNLOAD } from "./updater";

// The updater over a shell that records calls and subscriptions; `answer` scripts the replies.
function fakeShell(answer: (name: string, args: object, emit: (payload: unknown) => void) => unknown) {
  const log: string[] = [];
  let handler: ((event: ShellEvent) => void) | undefined;
  const emit = (payload: unknown) => handler?.({ event: UPDATE_DOWNLOAD, id: 1, payload });
  const transport: Transport = async (name, args) => {
    log.push(`${name} ${JSON.stringify(args)}`);
    return answer(name, args, emit);
  };
  const listen: Shell["listen"] = async (event, h) => {
    log.push(`listen ${event}`);
    handler = h;
    return async () => {
      log.push(`unlisten ${event}`);
      handler = undefined;
    };
  };
  return { updater: createShellUpdater(createBridge(transport), listen), log };
}

describe("the shell's updater", () => {
  it("checks with the timeout, downloads with the handle's resource and forwards well-formed events only", async () => {
    const { updater, log } = fakeShell((name, _args, emit) => {
      if (name === "plugin:updater|check") return { rid: 7, version: "0.4.5", currentVersion: "0.4.4", date: null, body: "" };
      if (name === "plugin:updater|download_and_install") {
        emit({ event: "Started", data: { contentLength: 10 } });
        emit({ event: "Progress", data: { chunkLength: "ten" } });
        emit({ event: "Progress", data: { chunkLength: 10 } });
        emit({ event: "Finished" });
        emit({ event: "Other" });
      }
      return null;
    });
    const update = await updater.check(15000);
    expect(update).toMatchObject({ version: "0.4.5" });
    const events: DownloadEvent[] = [];
    await updater.downloadAndInstall(update!, (e) => events.push(e));
    await updater.close(update!);
    await updater.restart();
    expect(events).toEqual([
      { event: "Started", data: { contentLength: 10 } },
      { event: "Progress", data: { chunkLength: 10 } },
      { event: "Finished" },
    ]);
    expect(log).toEqual([
      'plugin:updater|check {"timeout":15000}',
      `listen ${UPDATE_DOWNLOAD}`,
      'plugin:updater|download_and_install {"rid":7}',
      `unlisten ${UPDATE_DOWNLOAD}`,
      'plugin:resources|close {"rid":7}',
      "plugin:process|restart {}",
    ]);
  });

  it("gives none for no update, and rejects with the shell's text, unsubscribing after a failed download", async () => {
    const { updater, log } = fakeShell((name) => {
      if (name === "plugin:updater|check") return null;
      throw "Die Signatur des Updates ist ungültig.";
    });
    expect(await updater.check(15000)).toBeNull();
    await expect(updater.downloadAndInstall({ version: "0.4.5", rid: 3 } as never, () => {})).rejects.toBe("Die Signatur des Updates ist ungültig.");
    expect(log.at(-1)).toBe(`unlisten ${UPDATE_DOWNLOAD}`);
  });

  it("rejects a check reply without a version", async () => {
    const { updater } = fakeShell(() => ({ rid: 1 }));
    await expect(updater.check(15000)).rejects.toBe(BROKEN_REPLY);
  });
});
