// The start-up gate: which top-level screen shows, and the start-up screen's minimum time.
import { useCallback, useEffect, useState } from "react";
import { keepInstalledFonts } from "../../fonts";
import { errorText } from "../../logic/result";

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
  /** The last load of that chunk failed. */
  screensFailed: boolean;
}

/**
 * "waiting": the start-up screen, the gate may not open yet; "opening": the start-up screen while
 * the gate's minimum time runs or the screens' chunk loads; then the sign-in layout or the workspace.
 */
export type StartupPhase = "load-error" | "waiting" | "opening" | "sign-in" | "workspace";

export function startupPhase(facts: StartupFacts): StartupPhase {
  if (facts.loadError || facts.screensFailed) return "load-error";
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

type Screens = typeof import("./screens");

/**
 * Loads a chunk once and keeps it. A failed load is not kept: the next call tries again, with the
 * number of the attempt (0 for the first).
 */
export function chunkLoader<T>(importChunk: (attempt: number) => Promise<T>) {
  let loaded: T | undefined;
  let loading: Promise<T> | undefined;
  let attempts = 0;
  return {
    loaded: () => loaded,
    load(): Promise<T> {
      loading ??= importChunk(attempts++).then(
        (module) => (loaded = module),
        (reason: unknown) => {
          loading = undefined;
          throw reason;
        },
      );
      return loading;
    },
  };
}

// The chunk's file, relative to this script; the build writes it in (vite.config.ts), the dev
// server leaves the mark.
const SCREENS_CHUNK = "__kest_screens_chunk__";

// WebKit keeps a failed module fetch for its address and fails every later import of it at once
// (chromium fetches again), so a retry whose import by name fails asks for the chunk under a query of
// its own; the page scheme and the preview's server serve the file whatever the query. The import by
// name comes first, as it also loads the chunk's style sheet again when that failed.
async function importScreens(attempt: number): Promise<Screens> {
  try {
    return await import("./screens");
  } catch (reason) {
    if (attempt === 0) throw reason;
    return (await import(/* @vite-ignore */ `${SCREENS_CHUNK}?attempt=${attempt}`)) as Screens;
  }
}

// The screens after the gate (the workspace with its pages and dialogs, and the sign-in layout) are
// a chunk of their own, fetched once the start-up screen has mounted (beside the state document), so
// neither the first script nor the page's load waits for them; the start-up screen stays until they
// are there, the load-error screen when they failed.
const screensChunk = chunkLoader(importScreens);

export interface ScreensLoad {
  screens: Screens | undefined;
  /** Text of the last failed load; empty otherwise. */
  error: string;
  /** Clears the error and loads again. */
  retry(): void;
}

export function useScreens(): ScreensLoad {
  const [screens, setScreens] = useState(screensChunk.loaded);
  const [error, setError] = useState("");
  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    if (screens) return;
    let current = true;
    screensChunk.load().then(
      (loaded) => {
        if (current) setScreens(loaded);
      },
      (reason: unknown) => {
        if (current) setError(errorText(reason));
      },
    );
    return () => {
      current = false;
    };
  }, [screens, attempt]);
  const retry = useCallback(() => {
    setError("");
    setAttempt((n) => n + 1);
  }, []);
  return { screens, error, retry };
}
