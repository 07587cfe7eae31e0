// Slot: sign-in, profile, first-run wizard, settings page and presence. Placeholders until those
// screens land; keep the names and props.
import type { ReactNode } from "react";
import { call, isDesktop } from "../../../bridge/bridge";
import type { BannerSelection } from "../../../logic/records";
import { ok, type Result } from "../../../logic/result";
import { ModalDialog } from "../../frame/ModalDialog";
import type { Account, AuthConfiguration } from "../launcherApi";

/** The two start-up calls of the sign-in; the browser preview answers them without the back end. */
export const authApi = {
  configuration: (): Promise<Result<AuthConfiguration>> =>
    isDesktop
      ? call("auth_configuration", {})
      : Promise.resolve(ok({ configured: false, clientId: null, previewAllowed: true })),
  restore: (): Promise<Result<Account | null>> => (isDesktop ? call("restore_account", {}) : Promise.resolve(ok(null))),
};

export interface SignInScreenProps {
  configuration: AuthConfiguration;
  restoring: boolean;
  startError: string;
  onAccount: (account: Account) => void;
  /** Turns Prism mode on (LauncherApp checks previewAllowed). */
  onPreview: () => void;
}

/** Placeholder; it must render an element of class "login-screen" (dialogs shut it off). */
export function SignInScreen({ configuration, startError, onPreview }: SignInScreenProps) {
  return (
    <main className="login-screen">
      <section className="login-form">
        <h1>Anmelden</h1>
        {startError && <p className="inline-error" role="alert">{startError}</p>}
        {configuration.previewAllowed && (
          <button type="button" className="text-button" onClick={onPreview}>
            Ohne Anmeldung ansehen
          </button>
        )}
      </section>
    </main>
  );
}

/** Face, name and status line in the profile panel. */
export function AccountDisplay({ account, name }: { account: Account | null; name: string }) {
  return (
    <div className="account-display">
      <strong>{name}</strong>
      <small>{account ? "Microsoft verbunden" : "Prism-Modus"}</small>
    </div>
  );
}

export interface ProfileDialogProps {
  onClose: () => void;
  /** After sign-out: LauncherApp clears the account and turns Prism mode off. */
  onSignedOut: () => void;
}

export function ProfileDialog({ onClose }: ProfileDialogProps) {
  return <ModalDialog title="Dein Minecraft-Profil" onClose={onClose} />;
}

/** Shown while onboardingDone is false; onDone sets it true. */
export function FirstRunWizard(_props: { onDone: () => void }): ReactNode {
  return null;
}

export interface SettingsPageProps {
  /** Number of loaded Minecraft versions. */
  versionCount: number;
  presenceStatus: string;
  /** Waits for the save chain and saves the newest document; run before an update install. */
  beforeUpdateInstall: () => Promise<Result<null>>;
}

export function SettingsPage(_props: SettingsPageProps): ReactNode {
  return null;
}

/** Presence for the whole run; reaches the back end only once the document is loaded. Returns the status text. */
export function useDiscordStatus(_enabled: boolean, _loaded: boolean): string {
  return "";
}

export interface SkinStageProps {
  skin: string | null;
  skinModel: "default" | "slim";
  name: string;
  banner?: BannerSelection;
  back: boolean;
  motion: boolean;
  tracking: boolean;
  animationStrength: number;
}

/** The 3D skin view of the profile panel (load the viewer on demand). */
export function SkinStage(_props: SkinStageProps): ReactNode {
  return <div className="skin-stage" />;
}
