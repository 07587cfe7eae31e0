import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { document } from "./fixtures/documents";
import type { LauncherState } from "./records";
import { failure, ok, type Result } from "./result";
import { createSaveChain } from "./save_chain";

const version = (n: number): LauncherState => {
  const doc = document();
  doc.settings.glass = n;
  return doc;
};

function recordingSave() {
  const saved: number[] = [];
  const pending: ((result: Result<null>) => void)[] = [];
  const save = vi.fn(async (state: LauncherState) => {
    saved.push(state.settings.glass);
    return new Promise<Result<null>>((resolve) => pending.push(resolve));
  });
  return { save, saved, finishNext: (result: Result<null> = ok(null)) => pending.shift()!(result) };
}

describe("the save chain", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("saves ten changes within 300 ms once, 350 ms after the last", async () => {
    const save = vi.fn(async () => ok(null));
    const chain = createSaveChain({ save });
    chain.loaded(version(0));
    for (let n = 1; n <= 10; n++) {
      chain.changed(version(n));
      if (n < 10) await vi.advanceTimersByTimeAsync(30);
    }
    await vi.advanceTimersByTimeAsync(349);
    expect(save).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(save).toHaveBeenCalledTimes(1);
    expect(save).toHaveBeenCalledWith(version(10));
    await vi.advanceTimersByTimeAsync(5000);
    expect(save).toHaveBeenCalledTimes(1);
  });

  it("goes on after a failed save and reports each outcome", async () => {
    const outcomes: (string | null)[] = [];
    const save = vi.fn().mockResolvedValueOnce(failure("Die lokale Konfiguration überschreitet 32 MB.")).mockResolvedValue(ok(null));
    const chain = createSaveChain({ save, onSaved: (text) => outcomes.push(text) });
    chain.loaded(version(0));
    chain.changed(version(1));
    await vi.advanceTimersByTimeAsync(350);
    chain.changed(version(2));
    await vi.advanceTimersByTimeAsync(350);
    expect(save.mock.calls).toEqual([[version(1)], [version(2)]]);
    expect(outcomes).toEqual(["Die lokale Konfiguration überschreitet 32 MB.", null]);
  });

  it("goes on after a save that throws", async () => {
    const outcomes: (string | null)[] = [];
    const save = vi.fn().mockRejectedValueOnce(new Error("kaputt")).mockResolvedValue(ok(null));
    const chain = createSaveChain({ save, onSaved: (text) => outcomes.push(text) });
    chain.loaded(version(0));
    chain.changed(version(1));
    await vi.advanceTimersByTimeAsync(350);
    expect(await chain.flush()).toEqual(ok(null));
    expect(outcomes).toEqual(["kaputt", null]);
  });

  it("saves nothing before a load succeeded, and not the loaded document itself", async () => {
    const save = vi.fn(async () => ok(null));
    const chain = createSaveChain({ save });
    chain.changed(version(1));
    await vi.advanceTimersByTimeAsync(1000);
    expect(await chain.flush()).toEqual(ok(null));
    expect(await chain.saveNow(version(2))).toEqual(ok(null));
    chain.loaded(version(3));
    await vi.advanceTimersByTimeAsync(1000);
    expect(save).not.toHaveBeenCalled();
    chain.changed(version(4));
    await vi.advanceTimersByTimeAsync(350);
    expect(save.mock.calls).toEqual([[version(4)]]);
  });

  it("runs saves one after another, each with the document as it is when it starts", async () => {
    const { save, saved, finishNext } = recordingSave();
    const chain = createSaveChain({ save });
    chain.loaded(version(0));
    chain.changed(version(1));
    await vi.advanceTimersByTimeAsync(350);
    expect(saved).toEqual([1]);
    chain.changed(version(2));
    await vi.advanceTimersByTimeAsync(350);
    chain.changed(version(3));
    expect(saved).toEqual([1]); // the second save waits for the first
    finishNext();
    await vi.advanceTimersByTimeAsync(0);
    expect(saved).toEqual([1, 3]); // and writes the newest document, never 2 after 3
    finishNext();
    await vi.advanceTimersByTimeAsync(350);
    finishNext();
    await vi.advanceTimersByTimeAsync(0);
    expect(saved).toEqual([1, 3, 3]);
  });

  it("flush waits for the running save, then saves the current document", async () => {
    const { save, saved, finishNext } = recordingSave();
    const chain = createSaveChain({ save });
    chain.loaded(version(0));
    chain.changed(version(1));
    await vi.advanceTimersByTimeAsync(350);
    chain.changed(version(2));
    const flushed = chain.flush();
    await vi.advanceTimersByTimeAsync(0);
    expect(saved).toEqual([1]);
    finishNext(failure("voll"));
    await vi.advanceTimersByTimeAsync(0);
    expect(saved).toEqual([1, 2]);
    finishNext();
    expect(await flushed).toEqual(ok(null));
  });

  it("saveNow does not wait for the chain", async () => {
    const { save, saved } = recordingSave();
    const chain = createSaveChain({ save });
    chain.loaded(version(0));
    chain.changed(version(1));
    await vi.advanceTimersByTimeAsync(350);
    void chain.saveNow(version(5));
    expect(saved).toEqual([1, 5]);
  });
});
