// Desktop mode against the shell's own page script, with a stand-in for its message channel.
import { readFileSync } from "node:fs";
import { afterEach, describe, expect, it, vi } from "vitest";

const shellScript = readFileSync(new URL("../../../src/platform/page/shell_bridge.js", import.meta.url), "utf8");

// An element of the page, on the drag region or not.
class FakeElement {
  constructor(readonly region: boolean) {}
  hasAttribute(name: string) {
    return this.region && name === "data-kest-drag-region";
  }
}

type Press = { button: number; detail: number; target: FakeElement };

function installShell(answer: (message: { name: string; args: unknown }) => unknown) {
  const posted: { name: string; args: unknown }[] = [];
  const pressListeners: ((press: Press) => void)[] = [];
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
    addEventListener: (type: string, listener: (press: Press) => void) => {
      if (type === "mousedown") pressListeners.push(listener);
    },
  };
  new Function("window", "Element", shellScript)(fakeWindow, FakeElement);
  vi.stubGlobal("window", fakeWindow);
  const press = (detail: number, { region = true, button = 0 } = {}) =>
    pressListeners.forEach((listener) => listener({ button, detail, target: new FakeElement(region) }));
  return { posted, fakeWindow, press };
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

  // Steps: a press with the engine's count ("region": on the drag region, "off": elsewhere, "right":
  // the secondary button), or "moved", the shell's word that a move began from the press before.
  it.each([
    { case: "a double click toggles on its second press", steps: [1, 2], calls: ["drag", "toggle"] },
    { case: "the engine counting on across a maximise", steps: [1, 2, 3, 4], calls: ["drag", "toggle", "drag", "toggle"] },
    { case: "a click after a move", steps: [1, "moved", 2], calls: ["drag", "drag"] },
    { case: "a double click after a move", steps: [1, "moved", 2, 3], calls: ["drag", "drag", "toggle"] },
    { case: "a double click after a move from a third press", steps: [1, 2, 3, "moved", 4, 5], calls: ["drag", "toggle", "drag", "drag", "toggle"] },
    { case: "the engine's own new run after a move", steps: [1, "moved", 1, 2], calls: ["drag", "drag", "toggle"] },
    { case: "a press elsewhere after a move", steps: [1, "moved", "off 2", 3], calls: ["drag", "toggle"] },
    { case: "presses that are no primary press of a run", steps: ["right 1", 0, "off 1"], calls: [] },
  ])("the drag region: $case", ({ steps, calls }) => {
    const { posted, fakeWindow, press } = installShell(() => ({ ok: null }));
    const shell = (fakeWindow as unknown as { __KEST_SHELL__: { dispatch(event: string, payload: unknown): void } }).__KEST_SHELL__;
    for (const step of steps) {
      if (step === "moved") shell.dispatch("kest://move-started", null);
      else if (typeof step === "number") press(step);
      else {
        const [kind, detail] = step.split(" ");
        press(Number(detail), kind === "off" ? { region: false } : { button: 2 });
      }
    }
    const named = { "plugin:window|start_dragging": "drag", "plugin:window|internal_toggle_maximize": "toggle" } as Record<string, string>;
    expect(posted.map((p) => named[p.name] ?? p.name)).toEqual(calls);
  });
});
