// The workspace after start-up: title bar, sidebar, one page, profile panel, overlays and dialogs.
import { CircleAlert, LoaderCircle, X } from "lucide-react";
import { useState } from "react";
import { SAVE_FAILED_PREFIX } from "../../logic/messages";
import type { BannerSelection } from "../../logic/records";
import type { GameVersions } from "../content/gameVersions";
import { useContentOperations, useInstanceFiles } from "../content/useContentOperations";
import { TitleBar } from "../frame/TitleBar";
import { FirstRunWizard } from "../wizard/FirstRunWizard";
import { WorkspaceDialog } from "./dialogs";
import type { LauncherApi } from "./launcherApi";
import type { Navigation } from "./navigation";
import { ProfilePanel } from "./ProfilePanel";
import { Sidebar } from "./Sidebar";
import type { WorkspaceSearch } from "./useWorkspaceSearch";
import { WorkspacePage } from "./WorkspacePage";

/** The run's status lines that the workspace shows. */
export interface WorkspaceStatus {
  notice: string;
  clearNotice(): void;
  /** Text of the last failed save; empty otherwise. */
  saveError: string;
  retrySave(): void;
  /** The presence status text of the settings page. */
  presenceStatus: string;
}

export interface WorkspaceProps {
  api: LauncherApi;
  navigation: Navigation;
  status: WorkspaceStatus;
  /** Version of an available update, else null. */
  updateAvailable: string | null;
  versions: GameVersions;
  search: WorkspaceSearch;
  /** After the profile dialog's sign-out: no account, Prism mode off. */
  onSignedOut(): void;
}

export function Workspace({ api, navigation, status, updateAvailable, versions, search, onSignedOut }: WorkspaceProps) {
  const { state, operationText } = api;
  const { page, dispatch } = navigation;
  const [bannerPreview, setBannerPreview] = useState<BannerSelection | undefined>(undefined);
  const content = useContentOperations(api);
  const files = useInstanceFiles(api);

  return (
    <>
      <TitleBar onClose={api.closeLauncher} onError={api.showNotice} preview={api.prismMode} />
      {navigation.switchBar && <div className="instance-switch-progress" role="progressbar" aria-label="Instanz wechseln" />}
      {!state.settings.onboardingDone && (
        <FirstRunWizard settings={state.settings} onChange={api.updateSettings} onDone={() => api.updateSettings({ onboardingDone: true })} />
      )}
      <div className="workspace">
        <Sidebar
          api={api}
          page={page}
          selectedId={navigation.selectedId}
          navigate={(next) => dispatch({ type: "navigate", page: next })}
          openLaunch={api.openLaunch}
          importPack={files.openChooser}
        />
        <main className="main-content" key={page}>
          {status.saveError && (
            <div className="error-banner" role="alert">
              <span>
                {SAVE_FAILED_PREFIX}
                {status.saveError}
              </span>
              <button type="button" className="button small secondary" onClick={status.retrySave}>
                Erneut versuchen
              </button>
            </div>
          )}
          <WorkspacePage
            api={api}
            navigation={navigation}
            content={content}
            files={files}
            search={search}
            about={{ versionCount: versions.list.length, presenceStatus: status.presenceStatus, updateAvailable: updateAvailable !== null }}
            onBannerPreview={setBannerPreview}
          />
        </main>
        <ProfilePanel api={api} page={page} bannerPreview={bannerPreview} />
      </div>
      {updateAvailable !== null && !operationText && (
        <button type="button" className="update-available" onClick={() => dispatch({ type: "show", page: "settings" })}>
          Kest {updateAvailable} verfügbar · Einstellungen öffnen
        </button>
      )}
      {operationText && (
        <div className="operation-banner" role="status">
          <LoaderCircle className="spin" size={15} aria-hidden="true" />
          <span>{operationText}</span>
        </div>
      )}
      {status.notice && (
        <div className="toast" role="status">
          <CircleAlert size={16} aria-hidden="true" />
          <span>{status.notice}</span>
          <button type="button" className="icon-button" aria-label="Hinweis schließen" onClick={status.clearNotice}>
            <X size={14} aria-hidden="true" />
          </button>
        </div>
      )}
      {files.chooser}
      <WorkspaceDialog api={api} navigation={navigation} content={content} versions={versions} onSignedOut={onSignedOut} />
    </>
  );
}
