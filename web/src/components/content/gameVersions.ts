// The Minecraft version list for the new-instance dialog, loaded through the window's bridge or fetch.
import { call, isDesktop } from "../../bridge/bridge";
import { loadGameVersions as loadVersions, type GameVersion } from "../../logic/instance/versions";
import { errorText, failure, ok, type Result } from "../../logic/result";

/** Loads the Minecraft version list; a newer load aborts the older one through the signal. */
export async function loadGameVersions(signal: AbortSignal): Promise<Result<GameVersion[]>> {
  try {
    return ok(await loadVersions({ desktop: isDesktop, call, fetch: (url, init) => window.fetch(url, init) }, signal));
  } catch (reason) {
    return failure(errorText(reason));
  }
}
