// The page's one update status, with the shell's updater in desktop mode.
import { useEffect, useSyncExternalStore } from "react";
import { call, isDesktop, shellEvents } from "../../bridge/bridge";
import { createShellUpdater } from "../../bridge/updater";
import { createUpdateService, type Preparation, type Updater, type UpdateService, type UpdateStatus } from "../../logic/update/update";

const noUpdater: Updater = {
  check: () => Promise.reject(new Error("preview")),
  downloadAndInstall: () => Promise.reject(new Error("preview")),
  close: async () => {},
  restart: () => Promise.reject(new Error("preview")),
};

export const updates: UpdateService = createUpdateService({
  updater: shellEvents ? createShellUpdater(call, shellEvents) : noUpdater,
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

export const UPDATE_CHECK_DELAY_MS = 2000;

/** The unforced check two seconds after `due` turns true, and again each time it does. */
export function useUnforcedUpdateCheck(due: boolean, service: UpdateService = updates): void {
  useEffect(() => {
    if (!due) return;
    const timer = setTimeout(() => void service.checkForUpdate(false), UPDATE_CHECK_DELAY_MS);
    return () => clearTimeout(timer);
  }, [due, service]);
}
