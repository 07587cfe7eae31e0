// Slot: sign-in, profile, first-run wizard, settings page and presence, under the names and props
// that LauncherApp and the workspace use; the rest comes from useLauncher().
import { useEffect, useState, type ReactNode } from "react";
import { shownProfile } from "../../../logic/account/profile";
import { buildCapeTexture } from "../../../logic/banner/draw";
import type { BannerSelection } from "../../../logic/records";
import type { Result } from "../../../logic/result";
import { AccountDisplay as AccountLines } from "../../account/AccountDisplay";
import { ProfileDialog as ProfileDialogView } from "../../account/ProfileDialog";
import { SettingsPage as SettingsView } from "../../settings/SettingsPage";
import { SkinStage as SkinStageView } from "../../skin/SkinStage";
import { useLauncher, type Account } from "../launcherApi";
import { DownloadQueue } from "./content";

export { authApi, useDiscordStatus } from "./start";
export { FirstRunWizard, SignInScreen, type SignInScreenProps } from "./signin";

/** Face, name and status line in the profile panel. */
export function AccountDisplay({ account }: { account: Account | null; name: string }) {
  const { settings } = useLauncher().state;
  return <AccountLines account={account} publicProfile={settings.publicProfile} skin={shownProfile(account, settings).skin} />;
}

export interface ProfileDialogProps {
  onClose: () => void;
  /** After sign-out: LauncherApp clears the account and turns Prism mode off. */
  onSignedOut: () => void;
}

export function ProfileDialog({ onClose, onSignedOut }: ProfileDialogProps) {
  const api = useLauncher();
  return (
    <ProfileDialogView
      account={api.account}
      publicProfile={api.state.settings.publicProfile}
      onPublicProfile={(publicProfile) => api.updateSettings({ publicProfile })}
      onSignedOut={() => {
        onSignedOut();
        onClose();
      }}
      onNotice={api.showNotice}
      onClose={onClose}
    />
  );
}

export interface SettingsPageProps {
  /** Number of loaded Minecraft versions. */
  versionCount: number;
  presenceStatus: string;
  /** Waits for the save chain and saves the newest document; run before an update install. */
  beforeUpdateInstall: () => Promise<Result<null>>;
  /** An update is available: the page opens on "Discord & Updates". */
  updateAvailable?: boolean;
  /** The update panel and the download queue, when their screens are there. */
  updatePanel?: ReactNode;
  downloadQueue?: ReactNode;
}

export function SettingsPage({ versionCount, presenceStatus, updateAvailable, updatePanel, downloadQueue }: SettingsPageProps): ReactNode {
  const api = useLauncher();
  return (
    <SettingsView
      settings={api.state.settings}
      onChange={api.updateSettings}
      discordStatus={presenceStatus}
      versionCount={versionCount}
      updateAvailable={updateAvailable}
      updatePanel={updatePanel}
      downloadQueue={downloadQueue ?? <DownloadQueue jobs={api.downloadJobs} />}
    />
  );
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

const capeTexture = (banner: BannerSelection) => buildCapeTexture(banner) ?? undefined;

/** False until the frame after the first has begun: the 3D engine's load and set-up stay out of the
 * workspace's first two frames. */
function useAfterFirstFrames(): boolean {
  const [after, setAfter] = useState(false);
  useEffect(() => {
    let second = 0;
    const first = requestAnimationFrame(() => (second = requestAnimationFrame(() => setAfter(true))));
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, []);
  return after;
}

/** The 3D skin view of the profile panel; the viewer loads on demand, once the panel has been drawn. */
export function SkinStage({ banner, back, motion, tracking, animationStrength }: SkinStageProps): ReactNode {
  const api = useLauncher();
  const ready = useAfterFirstFrames();
  // the skin rule, and the model left to detection when neither the account nor the profile names one
  const shown = shownProfile(api.account, api.state.settings);
  // the stage's box holds the panel's layout meanwhile
  if (!ready) return <div className="skin-stage" aria-hidden="true" />;
  return (
    <SkinStageView
      skin={shown.skin}
      model={shown.model}
      motion={motion}
      tracking={tracking}
      strength={animationStrength}
      banner={banner}
      showBack={back}
      capeTexture={capeTexture}
    />
  );
}
