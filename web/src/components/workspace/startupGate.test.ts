import { describe, expect, it, vi } from "vitest";
import { chunkLoader, startupPhase, type StartupFacts, type StartupPhase } from "./startupGate";

const ready: StartupFacts = {
  loadError: false,
  loaded: true,
  configured: true,
  restoring: false,
  signedIn: false,
  prismMode: false,
  gate: true,
  screens: true,
  screensFailed: false,
};

describe("startupPhase", () => {
  it.each<[string, Partial<StartupFacts>, StartupPhase]>([
    ["a load error wins over everything", { loadError: true, loaded: false }, "load-error"],
    ["a load error while the gate is open", { loadError: true, gate: true, signedIn: true }, "load-error"],
    ["nothing settled yet", { loaded: false, configured: false, restoring: true, gate: false, screens: false }, "waiting"],
    ["the document not loaded", { loaded: false, gate: false }, "waiting"],
    ["the configuration not settled", { configured: false, gate: false }, "waiting"],
    ["the restore not settled", { restoring: true, gate: false }, "waiting"],
    ["everything settled, the gate's time still running", { gate: false }, "opening"],
    ["the restore not settled, but Prism mode chosen", { restoring: true, prismMode: true, gate: false }, "opening"],
    ["the gate open, the screens' chunk still loading", { screens: false }, "opening"],
    ["the screens' chunk failed while nothing has settled", { screensFailed: true, screens: false, loaded: false, restoring: true, gate: false }, "load-error"],
    ["the screens' chunk failed, the gate open", { screensFailed: true, screens: false }, "load-error"],
    ["no account and no Prism mode", {}, "sign-in"],
    ["signed in", { signedIn: true }, "workspace"],
    ["Prism mode chosen early, the restore still running", { restoring: true, prismMode: true }, "workspace"],
    ["Prism mode", { prismMode: true }, "workspace"],
    ["signed out while the restore has not settled", { restoring: true }, "waiting"],
  ])("%s", (_name, facts, phase) => {
    expect(startupPhase({ ...ready, ...facts })).toBe(phase);
  });
});

describe("chunkLoader", () => {
  const module = { name: "screens" };

  it("loads once, for calls at the same time and later ones", async () => {
    const load = vi.fn(async () => module);
    const chunk = chunkLoader(load);
    expect(chunk.loaded()).toBeUndefined();
    const [first, second] = await Promise.all([chunk.load(), chunk.load()]);
    expect(await chunk.load()).toBe(module);
    expect([first, second, chunk.loaded()]).toEqual([module, module, module]);
    expect(load).toHaveBeenCalledTimes(1);
  });

  it("tries again after a failure, with the next attempt's number", async () => {
    const load = vi.fn(async (attempt: number) => {
      if (attempt < 2) throw new Error(`failed ${attempt}`);
      return module;
    });
    const chunk = chunkLoader(load);
    await expect(chunk.load()).rejects.toThrow("failed 0");
    await expect(chunk.load()).rejects.toThrow("failed 1");
    expect(chunk.loaded()).toBeUndefined();
    expect(await chunk.load()).toBe(module);
    expect(load.mock.calls).toEqual([[0], [1], [2]]);
  });
});
