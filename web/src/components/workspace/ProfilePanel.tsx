// The right-hand column: account, skin stage and the overview counts.
import { Pencil } from "lucide-react";
import type { BannerSelection } from "../../logic/records";
import type { LauncherApi, Page } from "./launcherApi";
import { AccountDisplay, SkinStage } from "./slots/account";

export function ProfilePanel({ api, page, bannerPreview }: { api: LauncherApi; page: Page; bannerPreview?: BannerSelection }) {
  const { settings, instances } = api.state;
  const account = api.account;
  const profile = settings.publicProfile;
  const skin = account ? account.skin : (profile?.skin ?? settings.skin ?? null);
  const skinModel = account?.skinModel ?? profile?.skinModel ?? "default";
  const name = account?.name ?? profile?.name ?? "Vorschau";
  const onBanners = page === "banners";
  const projects = instances.reduce((sum, instance) => sum + instance.content.length, 0);
  return (
    <aside className="profile-panel">
      <div className="profile-heading">
        <span className="eyebrow">DEIN PROFIL</span>
        <button type="button" className="icon-button" aria-label="Profil anpassen" title="Profil anpassen" onClick={() => api.openDialog("profile")}>
          <Pencil size={14} aria-hidden="true" />
        </button>
      </div>
      <AccountDisplay account={account} name={name} />
      <SkinStage
        skin={skin}
        skinModel={skinModel}
        name={name}
        banner={onBanners ? (bannerPreview ?? settings.banner) : settings.banner}
        back={onBanners}
        motion={settings.motion}
        tracking={settings.skinTracking}
        animationStrength={settings.skinAnimationStrength}
      />
      <p className="profile-hint">Links / rechts ziehen zum Drehen</p>
      <button type="button" className="button secondary profile-edit" onClick={() => api.openDialog("profile")}>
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
