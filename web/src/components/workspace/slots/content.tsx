// Slot: version list, new-instance dialog, cover picture, content operations, import and export.
import { call, isDesktop } from "../../../bridge/bridge";
import { loadGameVersions as loadVersions, type GameVersion } from "../../../logic/instance/versions";
import { errorText, failure, ok, type Result } from "../../../logic/result";

export type { GameVersion } from "../../../logic/instance/versions";
export { NewInstanceDialog, type NewInstanceDialogProps } from "../../instance/NewInstanceDialog";
export { CoverUpload } from "../../instance/CoverUpload";
export { DownloadQueue } from "../../content/DownloadQueue";
export { useDownloadJobs } from "../../content/useDownloadJobs";
export {
  useContentOperations,
  useInstanceFiles,
  type ContentOperations,
  type InstanceFiles,
} from "../../content/useContentOperations";

/** Loads the Minecraft version list; a newer load aborts the older one through the signal. */
export async function loadGameVersions(signal: AbortSignal): Promise<Result<GameVersion[]>> {
  try {
    return ok(await loadVersions({ desktop: isDesktop, call, fetch: (url, init) => window.fetch(url, init) }, signal));
  } catch (reason) {
    return failure(errorText(reason));
  }
}
