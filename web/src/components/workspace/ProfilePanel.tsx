// The right-hand column: account, skin stage and the overview counts.
import { Pencil } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { shownProfile, type ShownProfile } from "../../logic/account/profile";
import { buildCapeTexture } from "../../logic/banner/draw";
import type { BannerSelection, LauncherSettings, LauncherState } from "../../logic/records";
import type { Account } from "../account/authApi";
import { AccountDisplay } from "../account/AccountDisplay";
import { SkinStage } from "../skin/SkinStage";
import type { NavigationActions, Page } from "./launcherApi";
import "./profile-panel.css";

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

/** The 3D skin view; the viewer loads on demand, once the panel has been drawn. */
function ProfileStage({ shown, settings, banner, back }: { shown: ShownProfile; settings: LauncherSettings; banner?: BannerSelection; back: boolean }): ReactNode {
  const ready = useAfterFirstFrames();
  // the stage's box holds the panel's layout meanwhile
  if (!ready) return <div className="skin-stage" aria-hidden="true" />;
  return (
    <SkinStage
      skin={shown.skin}
      model={shown.model}
      motion={settings.motion}
      tracking={settings.skinTracking}
      strength={settings.skinAnimationStrength}
      banner={banner}
      showBack={back}
      capeTexture={capeTexture}
    />
  );
}

export interface ProfilePanelProps {
  state: LauncherState;
  account: Account | null;
  page: Page;
  bannerPreview?: BannerSelection;
  navigation: Pick<NavigationActions, "openDialog">;
}

export function ProfilePanel({ state, account, page, bannerPreview, navigation }: ProfilePanelProps) {
  const { settings, instances } = state;
  // the skin rule, and the model left to detection when neither the account nor the profile names one
  const shown = shownProfile(account, settings);
  const onBanners = page === "banners";
  const projects = instances.reduce((sum, instance) => sum + instance.content.length, 0);
  return (
    <aside className="profile-panel">
      <div className="profile-heading">
        <span className="eyebrow">DEIN PROFIL</span>
        <button type="button" className="icon-button" aria-label="Profil anpassen" title="Profil anpassen" onClick={() => navigation.openDialog("profile")}>
          <Pencil size={14} aria-hidden="true" />
        </button>
      </div>
      <AccountDisplay account={account} publicProfile={settings.publicProfile} skin={shown.skin} />
      <ProfileStage shown={shown} settings={settings} banner={onBanners ? (bannerPreview ?? settings.banner) : settings.banner} back={onBanners} />
      <p className="profile-hint">Links / rechts ziehen zum Drehen</p>
      <button type="button" className="button secondary profile-edit" onClick={() => navigation.openDialog("profile")}>
        Profil anpassen
      </button>
      <section className="overview">
        <span className="eyebrow">DEIN ÜBERBLICK</span>
        <div className="overview-counts">
          <div>
            <strong>{instances.length}</strong>
            <small>Instanzen</small>
          </div>
          <div>
            <strong>{projects}</strong>
            <small>Projekte</small>
          </div>
        </div>
      </section>
      <footer className="profile-footer">
        <img src="/lumo.svg" alt="" width={16} height={16} />
        <span>KEST CLIENT</span>
      </footer>
    </aside>
  );
}
