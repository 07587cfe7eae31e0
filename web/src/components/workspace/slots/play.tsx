// Slot: Prism play panel, banner page and update status.

/** Content of the dialog "launch"; LauncherApp gives the frame, titled with the instance's name. */
export { PrismLaunchPanel } from "../../prism/PrismLaunchPanel";
export { beforeLaunch } from "../../prism/launchStep";
export { BannerPage, type BannerPageProps } from "../../banner/BannerPage";
export { saveBanner } from "../../banner/saveBanner";
export { UpdatePanel } from "../../update/UpdatePanel";

export { useUpdateStatus, type UpdateStatus } from "./start";
