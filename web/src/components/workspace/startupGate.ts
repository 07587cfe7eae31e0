// The start-up gate: which top-level screen shows, and the start-up screen's minimum time.
import { useEffect, useState } from "react";
import { keepInstalledFonts } from "../../fonts";

export const STARTUP_MIN_MS = 650;
/** Performance marks for the start-up benchmark: the start-up screen's mount and the gate opening. */
export const STARTUP_MOUNT_MARK = "kest-startup-mount";
export const STARTUP_GATE_MARK = "kest-startup-gate";

export interface StartupFacts {
  loadError: boolean;
  loaded: boolean;
  /** The sign-in configuration call has settled. */
  configured: boolean;
  /** The restore call has not settled. */
  restoring: boolean;
  signedIn: boolean;
  prismMode: boolean;
  /** The gate has opened (it stays open). */
  gate: boolean;
  /** The chunk of the screens after the gate is there. */
  screens: boolean;
}

/**
 * "waiting": the start-up screen, the gate may not open yet; "opening": the start-up screen while
 * the gate's minimum time runs or the screens' chunk loads; then the sign-in layout or the workspace.
 */
export type StartupPhase = "load-error" | "waiting" | "opening" | "sign-in" | "workspace";

export function startupPhase(facts: StartupFacts): StartupPhase {
  if (facts.loadError) return "load-error";
  const settled = facts.loaded && facts.configured && (facts.signedIn || !facts.restoring || facts.prismMode);
  if (!settled) return "waiting";
  if (!facts.gate || !facts.screens) return "opening";
  return facts.signedIn || facts.prismMode ? "workspace" : "sign-in";
}

/** The phase for these facts; the gate opens once they allow it, never before 650 ms after mount. */
export function useStartupGate(facts: Omit<StartupFacts, "gate">): { phase: StartupPhase; gate: boolean } {
  const [mountTime] = useState(() => performance.now());
  const [gate, setGate] = useState(false);
  useEffect(() => {
    if (performance.getEntriesByName(STARTUP_MOUNT_MARK).length === 0) performance.mark(STARTUP_MOUNT_MARK, { startTime: mountTime });
    // while the start-up screen holds, so that the later screens draw without the font lookups
    keepInstalledFonts();
  }, [mountTime]);

  const phase = startupPhase({ ...facts, gate });
  const mayOpen = !gate && phase === "opening";
  useEffect(() => {
    if (!mayOpen) return;
    const timer = setTimeout(
      () => {
        performance.mark(STARTUP_GATE_MARK);
        setGate(true);
      },
      Math.max(0, STARTUP_MIN_MS - (performance.now() - mountTime)),
    );
    return () => clearTimeout(timer);
  }, [mayOpen, mountTime]);
  return { phase, gate };
}

// The screens after the gate (the workspace with its pages and dialogs, and the sign-in layout) are
// a chunk of their own, fetched once the start-up screen has mounted (beside the state document), so
// neither the first script nor the page's load waits for them; the start-up screen stays until they
// are there.
type Screens = typeof import("./screens");
let loadedScreens: Screens | undefined;
let screensLoad: Promise<Screens> | undefined;
const loadScreens = () => (screensLoad ??= import("./screens").then((module) => (loadedScreens = module)));

export function useScreens(): Screens | undefined {
  const [screens, setScreens] = useState(() => loadedScreens);
  useEffect(() => {
    if (screens) return;
    let current = true;
    void loadScreens().then((loaded) => {
      if (current) setScreens(loaded);
    });
    return () => {
      current = false;
    };
  }, [screens]);
  return screens;
}
