import { describe, expect, it } from "vitest";
import { startupPhase, type StartupFacts, type StartupPhase } from "./startupGate";

const ready: StartupFacts = {
  loadError: false,
  loaded: true,
  configured: true,
  restoring: false,
  signedIn: false,
  prismMode: false,
  gate: true,
  screens: true,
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
    ["no account and no Prism mode", {}, "sign-in"],
    ["signed in", { signedIn: true }, "workspace"],
    ["Prism mode chosen early, the restore still running", { restoring: true, prismMode: true }, "workspace"],
    ["Prism mode", { prismMode: true }, "workspace"],
    ["signed out while the restore has not settled", { restoring: true }, "waiting"],
  ])("%s", (_name, facts, phase) => {
    expect(startupPhase({ ...ready, ...facts })).toBe(phase);
  });
});
