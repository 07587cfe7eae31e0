import { describe, expect, it, vi } from "vitest";
import { document } from "../logic/fixtures/documents";
import { desktopStateStore, loadLauncherState, saveLauncherState } from "../logic/state";
import { BROKEN_REPLY, call, createBridge, createProgressSubscription, isDesktop, type Shell, type ShellEvent } from "./bridge";

const account = { id: "f00d", name: "Kest", skin: null, skinModel: "default", authenticatedAt: 1_760_000_000 };

describe("createBridge", () => {
  it.each([
    { case: "an error text", reply: () => Promise.reject("Ungültige Instanz-ID."), message: "Ungültige Instanz-ID." },
    { case: "an error text with German letters", reply: () => Promise.reject("Der Launcher-Ordner konnte nicht geöffnet werden."), message: "Der Launcher-Ordner konnte nicht geöffnet werden." },
    { case: "a rejection that is not text", reply: () => Promise.reject(new Error("x")), message: BROKEN_REPLY },
    { case: "a reply of the wrong shape", reply: () => Promise.resolve({ removed: 7 }), message: BROKEN_REPLY },
    { case: "a missing reply", reply: () => Promise.resolve(undefined), message: BROKEN_REPLY },
  ])("answers $case with a failure", async ({ reply, message }) => {
    expect(await createBridge(reply)("open_instance_folder", { instanceId: "a1" })).toEqual({ ok: false, message });
  });

  it.each([
    { name: "load_state", args: {}, reply: null, value: null },
    { name: "load_state", args: {}, reply: "{\"schemaVersion\":1}", value: "{\"schemaVersion\":1}" },
    { name: "discord_presence_status", args: {}, reply: "waiting", value: "waiting" },
    { name: "auth_configuration", args: {}, reply: { configured: true, clientId: null, previewAllowed: false }, value: { configured: true, clientId: null, previewAllowed: false } },
    { name: "restore_account", args: {}, reply: null, value: null },
    { name: "restore_account", args: {}, reply: account, value: account },
    { name: "banner_status", args: {}, reply: { phase: "pending" }, value: { phase: "pending" } },
    { name: "choose_prism", args: {}, reply: null, value: null },
    { name: "get_game_manifest", args: {}, reply: { latest: {}, versions: [{ id: "26.3", type: "release", url: "u" }] }, value: { latest: {}, versions: [{ id: "26.3", type: "release", url: "u" }] } },
    { name: "set_discord_presence", args: { enabled: true }, reply: null, value: null },
  ] as const)("passes $name with $args and reads the reply $reply", async ({ name, args, reply, value }) => {
    const transport = vi.fn(async () => reply);
    expect(await createBridge(transport)(name, args as never)).toEqual({ ok: true, value });
    expect(transport).toHaveBeenCalledWith(name, args);
  });

  it.each([
    { name: "discord_presence_status", reply: "online" },
    { name: "auth_configuration", reply: { configured: true, previewAllowed: false } },
    { name: "save_state", reply: "" },
    { name: "lookup_public_profile", reply: { id: "x", name: "Kest", skin: "data:image/png;base64,AA", skinModel: "slim" } },
  ] as const)("refuses a $name reply of another shape", async ({ name, reply }) => {
    expect(await createBridge(async () => reply)(name, { name: "Kest" } as never)).toEqual({ ok: false, message: BROKEN_REPLY });
  });

  it("carries the state document through load_state and save_state", async () => {
    const sent: [string, unknown][] = [];
    const bridge = createBridge(async (name, args) => {
      sent.push([name, args]);
      return name === "load_state" ? JSON.stringify(document()) : null;
    });
    const store = desktopStateStore(bridge);
    expect(await loadLauncherState(store)).toEqual({ ok: true, value: document() });
    expect(await saveLauncherState(document(), store)).toEqual({ ok: true, value: null });
    expect(sent).toEqual([["load_state", {}], ["save_state", { json: JSON.stringify(document()) }]]);
  });

  it("shows the text of save_state unchanged", async () => {
    const store = desktopStateStore(createBridge(() => Promise.reject("Die lokale Konfiguration überschreitet 32 MB.")));
    expect(await saveLauncherState(document(), store)).toEqual({ ok: false, message: "Die lokale Konfiguration überschreitet 32 MB." });
  });
});

describe("the download-progress subscription", () => {
  function fakeShell() {
    const handlers = new Map<number, (event: ShellEvent) => void>();
    const unlistened: number[] = [];
    let next = 1;
    const shell: Shell = {
      invoke: async () => null,
      listen: async (event, handler) => {
        expect(event).toBe("download-progress");
        const id = next++;
        handlers.set(id, handler);
        return async () => {
          handlers.delete(id);
          unlistened.push(id);
        };
      },
    };
    const emit = (payload: unknown) => handlers.forEach((handler, id) => handler({ event: "download-progress", id, payload }));
    return { shell, emit, unlistened };
  }

  it("hands checked payloads to the handler and drops others", async () => {
    const { shell, emit, unlistened } = fakeShell();
    const seen: unknown[] = [];
    const unsubscribe = await createProgressSubscription(shell)((progress) => seen.push(progress));
    emit({ bytes: 10, index: 0, jobId: "job-1", totalBytes: null });
    emit({ bytes: "10", index: 0, jobId: "job-1", totalBytes: 20 });
    emit({ bytes: 20, index: 1, jobId: "job-1", totalBytes: 40 });
    await unsubscribe();
    emit({ bytes: 30, index: 1, jobId: "job-1", totalBytes: 40 });
    expect(seen).toEqual([
      { bytes: 10, index: 0, jobId: "job-1", totalBytes: null },
      { bytes: 20, index: 1, jobId: "job-1", totalBytes: 40 },
    ]);
    expect(unlistened).toEqual([1]);
  });

  it("subscribes to nothing in the browser preview", async () => {
    const unsubscribe = await createProgressSubscription(undefined)(() => {
      throw new Error("never called");
    });
    await expect(unsubscribe()).resolves.toBeUndefined();
  });
});

describe("outside the shell", () => {
  it("runs as the browser preview, where commands fail without a transport", async () => {
    expect(isDesktop).toBe(false);
    const result = await call("prism_status", {});
    expect(result.ok).toBe(false);
  });
});
