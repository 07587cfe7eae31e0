// The page's one update status, with the shell's updater in desktop mode.
import { useSyncExternalStore } from "react";
import { desktopShell, isDesktop } from "../../bridge/bridge";
import { createShellUpdater } from "../../bridge/updater";
import { createUpdateService, type Preparation, type Updater, type UpdateService, type UpdateStatus } from "../../logic/update/update";

const noUpdater: Updater = {
  check: () => Promise.reject(new Error("preview")),
  downloadAndInstall: () => Promise.reject(new Error("preview")),
  close: async () => {},
  restart: () => Promise.reject(new Error("preview")),
};

export const updates: UpdateService = createUpdateService({
  updater: desktopShell ? createShellUpdater(desktopShell) : noUpdater,
  desktop: isDesktop,
});

export function checkForUpdate(forced = false): Promise<void> {
  return updates.checkForUpdate(forced);
}

export function installUpdate(prepare: Preparation): Promise<void> {
  return updates.installUpdate(prepare);
}

/** Subscribes a view to the shared status. */
export function useUpdateStatus(service: UpdateService = updates): UpdateStatus {
  return useSyncExternalStore(service.subscribe, service.status, service.status);
}
