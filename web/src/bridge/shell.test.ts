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

  it("the call function sends a name's line feeds as blanks and rejects with a text, also when nothing is sent", async () => {
    const { posted, fakeWindow } = installShell(({ name }) => (name === "a b" ? { ok: 1 } : { err: "Unbekannt." }));
    const shell = (fakeWindow as unknown as { __KEST_SHELL__: { invoke(name: unknown, args?: unknown): Promise<unknown> } }).__KEST_SHELL__;
    const kest = fakeWindow.webkit.messageHandlers.kest;
    expect(await shell.invoke("a\nb")).toBe(1);
    await expect(shell.invoke("x", {})).rejects.toBe("Unbekannt.");
    // arguments without a JSON form, and a channel that fails, reject with the error's text
    await expect(shell.invoke("x", { big: 1n })).rejects.toMatch(/BigInt/);
    kest.postMessage = async () => {
      throw new Error("Kanal geschlossen");
    };
    await expect(shell.invoke("x", {})).rejects.toBe("Kanal geschlossen");
    expect(posted).toEqual([
      { name: "a b", args: {} },
      { name: "x", args: {} },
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
