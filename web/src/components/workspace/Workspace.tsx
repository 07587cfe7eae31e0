// The workspace after start-up: title bar, sidebar, one page, profile panel, overlays and dialogs.
import { LoaderCircle } from "lucide-react";
import { useState } from "react";
import type { DownloadJob } from "../../logic/content/jobs";
import { SAVE_FAILED_PREFIX } from "../../logic/messages";
import type { BannerSelection, LauncherState } from "../../logic/records";
import type { GameVersions } from "../content/gameVersions";
import { useContentOperations, useInstanceFiles } from "../content/useContentOperations";
import { Notice } from "../frame/Notice";
import { ScreenFrame } from "../frame/ScreenFrame";
import { useUpdateStatus } from "../update/updates";
import { WorkspaceDialog } from "./dialogs";
import type { AccountState, DocumentActions, NoticeActions, OperationActions } from "./launcherApi";
import type { Navigation } from "./navigation";
import { ProfilePanel } from "./ProfilePanel";
import { Sidebar } from "./Sidebar";
import type { WorkspaceSearch } from "./useWorkspaceSearch";
import { WorkspacePage } from "./WorkspacePage";
import "./workspace.css";

export interface WorkspaceProps {
  state: LauncherState;
  /** Text of the last failed save; empty otherwise. */
  saveError: string;
  account: AccountState;
  documents: DocumentActions;
  navigation: Navigation;
  notices: NoticeActions;
  notice: string;
  /** The running long operation's text; empty while none runs. */
  operationText: string;
  operation: OperationActions;
  versions: GameVersions;
  /** The download list of this run, newest first (shown by the settings page). */
  downloadJobs: DownloadJob[];
  /** The presence status text of the settings page. */
  presenceStatus: string;
  search: WorkspaceSearch;
}

export function Workspace(props: WorkspaceProps) {
  const { state, account, documents, navigation, notices, operationText, versions } = props;
  const { page, actions: go } = navigation;
  const [bannerPreview, setBannerPreview] = useState<BannerSelection | undefined>(undefined);
  const update = useUpdateStatus();
  const updateAvailable = update.available ? update.version : null;
  const content = useContentOperations(documents, notices, props.operation);
  const files = useInstanceFiles(content);
  const busy = operationText !== "";
  // what the page and the open dialog both read
  const shared = { state, account, documents, navigation, notices, content };

  return (
    <ScreenFrame
      settings={state.settings}
      documents={documents}
      notices={notices}
      preview={account.prismMode}
      bar={navigation.switchBar && <div className="instance-switch-progress" role="progressbar" aria-label="Instanz wechseln" />}
    >
      <div className="workspace">
        <Sidebar
          instances={state.instances}
          busy={busy}
          page={page}
          selectedId={navigation.selectedId}
          navigation={go}
          importPack={files.openChooser}
        />
        <main className="main-content" key={page}>
          {props.saveError && (
            <div className="error-banner" role="alert">
              <span>
                {SAVE_FAILED_PREFIX}
                {props.saveError}
              </span>
              <button type="button" className="button small secondary" onClick={documents.retrySave}>
                Erneut versuchen
              </button>
            </div>
          )}
          <WorkspacePage
            {...shared}
            busy={busy}
            files={files}
            search={props.search}
            about={{
              versionCount: versions.list.length,
              presenceStatus: props.presenceStatus,
              updateAvailable: updateAvailable !== null,
              downloadJobs: props.downloadJobs,
            }}
            onBannerPreview={setBannerPreview}
          />
        </main>
        <ProfilePanel state={state} account={account.account} page={page} bannerPreview={bannerPreview} navigation={go} />
      </div>
      {updateAvailable !== null && !operationText && (
        <button type="button" className="update-available" onClick={() => go.dispatch({ type: "show", page: "settings" })}>
          Kest {updateAvailable} verfügbar · Einstellungen öffnen
        </button>
      )}
      {operationText && (
        <div className="operation-banner" role="status">
          <LoaderCircle className="spin" size={15} aria-hidden="true" />
          <span>{operationText}</span>
        </div>
      )}
      <Notice text={props.notice} onClose={notices.clearNotice} />
      {files.chooser}
      <WorkspaceDialog {...shared} versions={versions} />
    </ScreenFrame>
  );
}
