// The parts of the account and play slots that LauncherApp needs from its first render: the sign-in
// calls and the presence and update status. They live apart so that LauncherApp does not pull the
// workspace's screens into the first script; the slot files re-export them under the same names.
import { checkForUpdate, useUpdateStatus as useSharedUpdateStatus } from "../../update/updates";
import type { LauncherApi } from "../launcherApi";

export { authApi } from "../../account/authApi";
export { useDiscordStatus } from "../../settings/useDiscordStatus";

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
