// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { document } from "../../logic/fixtures/documents";
import { failure, ok, type Result } from "../../logic/result";
import { SAVE_DELAY_MS } from "../../logic/save_chain";
import type { StateStore } from "../../logic/state";
import { recordingShell } from "../../test/recordingShell";
import { useLauncherDocument } from "./useLauncherDocument";

/** A store whose reads answer in order from `reads`, and which keeps every written text. */
function scriptedStore(reads: Result<string | null>[]) {
  const written: string[] = [];
  const store: StateStore = {
    read: vi.fn(async () => reads.shift() ?? failure("no more reads")),
    write: vi.fn(async (text: string) => {
      written.push(text);
      return ok(null);
    }),
  };
  return { store, written };
}

function setup(store: StateStore) {
  const shell = recordingShell();
  return renderHook(() => useLauncherDocument(store), { wrapper: shell.wrapper });
}

describe("useLauncherDocument", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("keeps a failed load as its text, saves nothing, and loads again on a retry", async () => {
    const stored = document();
    const { store, written } = scriptedStore([failure("Lesefehler"), ok(JSON.stringify(stored))]);
    const hook = setup(store);
    await act(async () => {});
    expect(hook.result.current.loadError).toBe("Lesefehler");
    expect(hook.result.current.loaded).toBe(false);
    expect(await hook.result.current.saveBeforeClose()).toBeNull();
    act(() => hook.result.current.updateSettings({ glass: 10 }));
    await act(async () => void vi.advanceTimersByTime(SAVE_DELAY_MS * 3));
    expect(written).toEqual([]);

    act(() => hook.result.current.retryLoad());
    await act(async () => {});
    expect(hook.result.current.loadError).toBe("");
    expect(hook.result.current.loaded).toBe(true);
    expect(hook.result.current.state).toEqual(stored);
  });

  it("saves a change once after the wait, not the loaded document, and again before closing", async () => {
    const { store, written } = scriptedStore([ok(JSON.stringify(document()))]);
    const hook = setup(store);
    await act(async () => {});
    await act(async () => void vi.advanceTimersByTime(SAVE_DELAY_MS * 3));
    expect(written).toEqual([]);

    act(() => hook.result.current.updateSettings({ glass: 40 }));
    act(() => hook.result.current.updateSettings({ glass: 41 }));
    await act(async () => void vi.advanceTimersByTime(SAVE_DELAY_MS));
    expect(written.map((text) => JSON.parse(text).settings.glass)).toEqual([41]);

    expect(await act(() => hook.result.current.saveBeforeClose())).toEqual(ok(null));
    expect(written).toHaveLength(2);
  });

  it("removes a member set to undefined instead of keeping it empty", async () => {
    const stored = document();
    stored.settings.skin = "data:image/png;base64,AAAA";
    const { store } = scriptedStore([ok(JSON.stringify(stored))]);
    const hook = setup(store);
    await act(async () => {});
    act(() => hook.result.current.updateSettings({ skin: undefined }));
    expect("skin" in hook.result.current.state.settings).toBe(false);
    expect(hook.result.current.latest()).toBe(hook.result.current.state);
  });
});
