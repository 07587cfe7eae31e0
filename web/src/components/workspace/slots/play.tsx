// Slot: Prism play panel, banner page and update status.
import { checkForUpdate, useUpdateStatus as useSharedUpdateStatus } from "../../update/updates";
import type { LauncherApi } from "../launcherApi";

/** Content of the dialog "launch"; LauncherApp gives the frame, titled with the instance's name. */
export { PrismLaunchPanel } from "../../prism/PrismLaunchPanel";
export { beforeLaunch } from "../../prism/launchStep";
export { BannerPage, type BannerPageProps } from "../../banner/BannerPage";
export { saveBanner } from "../../banner/saveBanner";
export { UpdatePanel } from "../../update/UpdatePanel";

export interface UpdateStatus {
  /** Version of an available update, else null. */
  available: string | null;
  /** The unforced check keeps to its own rate. */
  checkForUpdate(force: boolean): void;
}

/** A hook of LauncherApp. */
export function useUpdateStatus(_app: LauncherApi): UpdateStatus {
  const status = useSharedUpdateStatus();
  return { available: status.available ? status.version : null, checkForUpdate: (force) => void checkForUpdate(force) };
}
