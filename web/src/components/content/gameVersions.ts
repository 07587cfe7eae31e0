// The Minecraft version list for the new-instance dialog, loaded through the window's bridge or fetch;
// again on every retry, a newer load cancelling one still under way.
import { useCallback, useEffect, useState } from "react";
import type { Bridge } from "../../bridge/BridgeContext";
import { useBridge } from "../../bridge/BridgeContext";
import { loadGameVersions as loadVersions, type GameVersion } from "../../logic/instance/versions";
import { errorText, failure, ok, type Result } from "../../logic/result";

/** Loads the Minecraft version list; a newer load aborts the older one through the signal. */
export async function loadGameVersions(bridge: Bridge, signal: AbortSignal): Promise<Result<GameVersion[]>> {
  try {
    return ok(await loadVersions({ desktop: bridge.desktop, call: bridge.call, fetch: (url, init) => window.fetch(url, init) }, signal));
  } catch (reason) {
    return failure(errorText(reason));
  }
}

export interface GameVersions {
  list: GameVersion[];
  loading: boolean;
  error: string;
  retry(): void;
}

export function useGameVersions(): GameVersions {
  const bridge = useBridge();
  const [list, setList] = useState<GameVersion[]>([]);
  const [attempt, setAttempt] = useState(0);
  // the attempt that settled last and its error text; the list stays from the last success
  const [settled, setSettled] = useState({ attempt: -1, error: "" });
  useEffect(() => {
    const controller = new AbortController();
    void loadGameVersions(bridge, controller.signal).then((result) => {
      if (controller.signal.aborted) return;
      if (result.ok) setList(result.value);
      setSettled({ attempt, error: result.ok ? "" : result.message });
    });
    return () => controller.abort();
  }, [bridge, attempt]);
  const retry = useCallback(() => setAttempt((n) => n + 1), []);
  const loading = settled.attempt !== attempt;
  return { list, loading, error: loading ? "" : settled.error, retry };
}
