// Desktop mode against the shell's own page script, with a stand-in for its message channel.
import { readFileSync } from "node:fs";
import { afterEach, describe, expect, it, vi } from "vitest";

const shellScript = readFileSync(new URL("../../../src/platform/page/shell_bridge.js", import.meta.url), "utf8");

function installShell(answer: (message: { name: string; args: unknown }) => unknown) {
  const posted: { name: string; args: unknown }[] = [];
  const fakeWindow = {
    webkit: {
      messageHandlers: {
        kest: {
          // the shell's message: token, name and arguments' JSON, one per line
          postMessage: async (message: string) => {
            const [, name, ...args] = message.split("\n");
            const call = { name: name!, args: JSON.parse(args.join("\n")) as unknown };
            posted.push(call);
            return JSON.stringify(answer(call));
          },
        },
      },
    },
    addEventListener: () => {},
  };
  new Function("window", "Element", shellScript)(fakeWindow, class {});
  vi.stubGlobal("window", fakeWindow);
  return { posted, fakeWindow };
}

describe("desktop mode", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.resetModules();
  });

  it("is chosen when the shell's marker is present as the module loads", async () => {
    const { posted } = installShell(({ name }) =>
      name === "discord_presence_status" ? { ok: "connected" } : { err: "Ungültige Instanz-ID." },
    );
    const bridge = await import("./bridge");
    expect(bridge.isDesktop).toBe(true);
    expect(await bridge.call("discord_presence_status", {})).toEqual({ ok: true, value: "connected" });
    expect(await bridge.call("open_instance_folder", { instanceId: "x" })).toEqual({ ok: false, message: "Ungültige Instanz-ID." });
    expect(posted).toEqual([
      { name: "discord_presence_status", args: {} },
      { name: "open_instance_folder", args: { instanceId: "x" } },
    ]);
  });

  it("subscribes to download-progress through the shell's listen and unlisten", async () => {
    const { posted, fakeWindow } = installShell(({ name }) => ({ ok: name === "plugin:event|listen" ? 7 : null }));
    const bridge = await import("./bridge");
    const seen: unknown[] = [];
    const unsubscribe = await bridge.onDownloadProgress((progress) => seen.push(progress));
    const shell = (fakeWindow as unknown as { __KEST_SHELL__: { dispatch(event: string, payload: unknown): void } }).__KEST_SHELL__;
    shell.dispatch("download-progress", { bytes: 1, index: 0, jobId: "j", totalBytes: 2 });
    await unsubscribe();
    shell.dispatch("download-progress", { bytes: 2, index: 0, jobId: "j", totalBytes: 2 });
    expect(seen).toEqual([{ bytes: 1, index: 0, jobId: "j", totalBytes: 2 }]);
    expect(posted.map((p) => p.name)).toEqual(["plugin:event|listen", "plugin:event|unlisten"]);
    expect(posted[0]!.args).toMatchObject({ event: "download-progress" });
  });
});
