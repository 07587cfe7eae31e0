// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { vi } from "vitest";
import { recordingShell } from "../../test/recordingShell";
import "../../test/dom";
import { presenceText, PRESENCE_POLL_MS, useDiscordStatus } from "./useDiscordStatus";

const WAITING = "Warte auf Discord Desktop – Aktivitätsanzeige muss erlaubt sein";
const CONNECTED = "Mit Discord verbunden · Im Launcher";
const ERROR = "Discord-Verbindung konnte nicht geprüft werden";
const settle = () => act(async () => {});

describe("presence texts", () => {
  it.each([
    { desktop: false, enabled: true, status: "connected", text: "Nur in der Desktop-App verfügbar" },
    { desktop: true, enabled: false, status: "connected", text: "Ausgeschaltet" },
    { desktop: true, enabled: true, status: "connected", text: CONNECTED },
    { desktop: true, enabled: true, status: "waiting", text: WAITING },
    { desktop: true, enabled: true, status: "unsupported", text: "Auf diesem Betriebssystem noch nicht verfügbar" },
    { desktop: true, enabled: true, status: "error", text: ERROR },
    { desktop: true, enabled: true, status: "disabled", text: "Warte auf Discord Desktop" },
  ])("$status (desktop $desktop, on $enabled): $text", ({ desktop, enabled, status, text }) => {
    expect(presenceText(desktop, enabled, status)).toBe(text);
  });
});

describe("useDiscordStatus", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function setup(enabled: boolean, loaded: boolean) {
    const shell = recordingShell();
    const hook = renderHook(({ enabled, loaded }) => useDiscordStatus(enabled, loaded), {
      initialProps: { enabled, loaded },
      wrapper: shell.wrapper,
    });
    return { shell, hook, text: () => hook.result.current };
  }

  it("calls nothing before the document is loaded, then sends the setting and reads the status", async () => {
    const { shell, hook, text } = setup(true, false);
    await act(async () => void vi.advanceTimersByTime(PRESENCE_POLL_MS * 2));
    expect(shell.calls).toEqual([]);
    expect(text()).toBe(WAITING);

    hook.rerender({ enabled: true, loaded: true });
    expect(shell.calls.map((c) => [c.name, c.args])).toEqual([["set_discord_presence", { enabled: true }]]);
    shell.last("set_discord_presence").resolve(null);
    await settle();
    expect(shell.names().at(-1)).toBe("discord_presence_status");
    shell.last("discord_presence_status").resolve("waiting");
    await settle();
    expect(text()).toBe(WAITING);

    await act(async () => void vi.advanceTimersByTime(PRESENCE_POLL_MS));
    shell.last("discord_presence_status").resolve("connected");
    await settle();
    expect(text()).toBe(CONNECTED);
  });

  it("shows Ausgeschaltet at once when switched off, and keeps polling", async () => {
    const { shell, hook, text } = setup(true, true);
    shell.last("set_discord_presence").resolve(null);
    await settle();
    shell.last("discord_presence_status").resolve("connected");
    await settle();
    hook.rerender({ enabled: false, loaded: true });
    expect(text()).toBe("Ausgeschaltet");
    expect(shell.last("set_discord_presence").args).toEqual({ enabled: false });
    const before = shell.calls.length;
    await act(async () => void vi.advanceTimersByTime(PRESENCE_POLL_MS));
    expect(shell.calls.slice(before).map((c) => c.name)).toEqual(["discord_presence_status"]);
  });

  it.each([
    { step: "set", fail: (s: ReturnType<typeof recordingShell>) => s.last("set_discord_presence").reject("x") },
    {
      step: "poll",
      fail: async (s: ReturnType<typeof recordingShell>) => {
        s.last("set_discord_presence").resolve(null);
        await settle();
        s.last("discord_presence_status").resolve("fehlerhaft");
      },
    },
  ])("shows the error text when the $step call fails, and recovers at the next poll", async ({ fail }) => {
    const { shell, text } = setup(true, true);
    await fail(shell);
    await settle();
    expect(text()).toBe(ERROR);
    await act(async () => void vi.advanceTimersByTime(PRESENCE_POLL_MS));
    shell.last("discord_presence_status").resolve("connected");
    await settle();
    expect(text()).toBe(CONNECTED);
  });

  it("drops replies of the previous interval after a change and stops when gone", async () => {
    const { shell, hook, text } = setup(true, true);
    shell.last("set_discord_presence").resolve(null);
    await settle();
    const stale = shell.last("discord_presence_status");
    hook.rerender({ enabled: false, loaded: true });
    hook.rerender({ enabled: true, loaded: true });
    stale.resolve("connected");
    await settle();
    expect(text()).toBe(WAITING);
    hook.unmount();
    const before = shell.calls.length;
    await act(async () => void vi.advanceTimersByTime(PRESENCE_POLL_MS * 3));
    expect(shell.calls.length).toBe(before);
  });
});
