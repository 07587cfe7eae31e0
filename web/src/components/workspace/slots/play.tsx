// Slot: Prism play panel, banner page and update status. Placeholders until those screens land;
// keep the names and props.
import type { ReactNode } from "react";
import type { BannerSelection } from "../../../logic/records";
import type { LauncherApi } from "../launcherApi";
import { checkForUpdate, useUpdateStatus as useSharedUpdateStatus } from "../../update/updates";

/** Content of the dialog "launch"; LauncherApp gives the frame, titled with the instance's name. */
export { PrismLaunchPanel } from "../../prism/PrismLaunchPanel";
export { beforeLaunch } from "../../prism/launchStep";

export interface BannerPageProps {
  banner?: BannerSelection;
  history: BannerSelection[];
  onHistoryChange: (history: BannerSelection[]) => void;
  /** Unsaved banner for the skin view; undefined ends the preview. */
  onPreview: (banner: BannerSelection | undefined) => void;
}

export function BannerPage(_props: BannerPageProps): ReactNode {
  return null;
}

export interface UpdateStatus {
  /** Version of an available update, else null. */
  available: string | null;
  /** The unforced check keeps to its own rate. */
  checkForUpdate(force: boolean): void;
}

export { UpdatePanel } from "../../update/UpdatePanel";

/** A hook of LauncherApp. */
export function useUpdateStatus(_app: LauncherApi): UpdateStatus {
  const status = useSharedUpdateStatus();
  return { available: status.available ? status.version : null, checkForUpdate: (force) => void checkForUpdate(force) };
}
