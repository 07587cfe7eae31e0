// The parts of the account and play slots that the start-up path needs (sign-in, first-run wizard,
// presence and update status). They live apart so that LauncherApp does not pull the workspace's
// screens into the first script; the slot files re-export them under the same names.
import type { ReactNode } from "react";
import { SignInScreen as SignInView } from "../../account/SignInScreen";
import { checkForUpdate, useUpdateStatus as useSharedUpdateStatus } from "../../update/updates";
import { FirstRunWizard as WizardView } from "../../wizard/FirstRunWizard";
import { useLauncher, type Account, type AuthConfiguration, type LauncherApi } from "../launcherApi";

export { authApi } from "../../account/authApi";
export { useDiscordStatus } from "../../settings/useDiscordStatus";

export interface SignInScreenProps {
  configuration: AuthConfiguration;
  restoring: boolean;
  startError: string;
  onAccount: (account: Account) => void;
  /** Turns Prism mode on (LauncherApp checks previewAllowed). */
  onPreview: () => void;
}

export function SignInScreen({ configuration, startError, onAccount, onPreview }: SignInScreenProps) {
  return <SignInView configuration={configuration} startError={startError} onAccount={onAccount} onPreview={onPreview} />;
}

/** Shown while onboardingDone is false; onDone sets it true. */
export function FirstRunWizard({ onDone }: { onDone: () => void }): ReactNode {
  const api = useLauncher();
  return <WizardView settings={api.state.settings} onChange={api.updateSettings} onDone={onDone} />;
}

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
