// The screens of the account slot that show after the start-up gate: the sign-in screen and the
// first-run wizard. They load in the chunk of the screens after start-up (../screens.ts), not with
// the first script; the account slot re-exports them under the same names.
import type { ReactNode } from "react";
import { SignInScreen as SignInView } from "../../account/SignInScreen";
import { FirstRunWizard as WizardView } from "../../wizard/FirstRunWizard";
import { useLauncher, type Account, type AuthConfiguration } from "../launcherApi";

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
