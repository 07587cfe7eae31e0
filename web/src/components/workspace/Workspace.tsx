// The workspace after start-up: title bar, sidebar, one page, profile panel, overlays and dialogs.
import { CircleAlert, LoaderCircle, X } from "lucide-react";
import { useState } from "react";
import type { BannerSelection } from "../../logic/records";
import { ModalDialog } from "../frame/ModalDialog";
import { TitleBar } from "../frame/TitleBar";
import { SAVE_FAILED_PREFIX } from "../../logic/messages";
import { call } from "../../bridge/bridge";
import type { DialogName, DiscoverState, LauncherApi, Page, SearchView } from "./launcherApi";
import type { ContentSort } from "./display";
import { AboutDialog, RemoveDialog } from "./dialogs";
import { Sidebar } from "./Sidebar";
import { ProfilePanel } from "./ProfilePanel";
import { HomePage } from "./pages/HomePage";
import { LibraryPage } from "./pages/LibraryPage";
import { DiscoverPage } from "./pages/DiscoverPage";
import { InstancePage } from "./pages/InstancePage";
import { FirstRunWizard, ProfileDialog, SettingsPage } from "./slots/account";
import { NewInstanceDialog, useContentOperations, useInstanceFiles, type GameVersion } from "./slots/content";
import { BannerPage, beforeLaunch, PrismLaunchPanel, saveBanner, UpdatePanel, type UpdateStatus } from "./slots/play";

export interface WorkspaceProps {
  api: LauncherApi;
  page: Page;
  setPage(page: Page): void;
  selectedId: string;
  setSelectedId(id: string): void;
  targetId: string | undefined;
  setTargetId(id: string | undefined): void;
  dialog: DialogName | null;
  setDialog(dialog: DialogName | null): void;
  notice: string;
  clearNotice(): void;
  saveError: string;
  retrySave(): void;
  switchBar: boolean;
  update: UpdateStatus;
  presenceStatus: string;
  versions: GameVersion[];
  versionsLoading: boolean;
  versionsError: string;
  retryVersions(): void;
  onSignedOut(): void;
  search: SearchView;
  retrySearch(): void;
  discover: DiscoverState;
  instanceMenu: boolean;
  setInstanceMenu(open: boolean): void;
  contentSort: string;
  setContentSort(sort: string): void;
  libraryFilter: string;
  setLibraryFilter(filter: string): void;
  instanceTab: "content" | "settings";
  setInstanceTab(tab: "content" | "settings"): void;
}

export function Workspace(props: WorkspaceProps) {
  const { api, page, setPage, dialog, setDialog, selectedId } = props;
  const { state, operationText } = api;
  const [bannerPreview, setBannerPreview] = useState<BannerSelection | undefined>(undefined);
  const content = useContentOperations(api);
  const files = useInstanceFiles(api);
  const selected = state.instances.find((instance) => instance.id === selectedId);
  const closeDialog = () => setDialog(null);

  function navigate(next: Page) {
    props.discover.setOffset(0);
    setPage(next);
  }

  function removeSelected() {
    if (!selected) return;
    api.changeState((s) => ({ ...s, instances: s.instances.filter((instance) => instance.id !== selected.id) }));
    if (props.targetId === selected.id) props.setTargetId(undefined);
    setDialog(null);
    setPage("library");
    api.showNotice("Instanz aus der Liste entfernt.");
  }

  let pageView = null;
  if (page === "home")
    pageView = <HomePage api={api} files={files} content={content} search={props.search} retrySearch={props.retrySearch} setPage={setPage} />;
  else if (page === "library")
    pageView = <LibraryPage api={api} files={files} filter={props.libraryFilter} setFilter={props.setLibraryFilter} />;
  else if (page === "discover")
    pageView = (
      <DiscoverPage
        api={api}
        content={content}
        discover={props.discover}
        search={props.search}
        retrySearch={props.retrySearch}
        targetId={props.targetId}
        setTargetId={props.setTargetId}
      />
    );
  else if (page === "instance" && selected)
    pageView = (
      <InstancePage
        api={api}
        instance={selected}
        content={content}
        files={files}
        setPage={setPage}
        menuOpen={props.instanceMenu}
        setMenuOpen={props.setInstanceMenu}
        sort={props.contentSort as ContentSort}
        setSort={props.setContentSort}
        tab={props.instanceTab}
        setTab={props.setInstanceTab}
      />
    );
  else if (page === "banners")
    pageView = (
      <BannerPage
        banner={state.settings.banner}
        history={state.settings.bannerHistory}
        onHistoryChange={(bannerHistory) => api.updateSettings({ bannerHistory })}
        onPreview={setBannerPreview}
        onSave={(banner) =>
          saveBanner({ changeState: api.changeState, saveAfterChain: api.saveAfterChain, call, desktop: api.isDesktop }, banner)
        }
      />
    );
  else if (page === "settings")
    pageView = (
      <section className="page settings-page">
        <header className="page-header">
          <span className="eyebrow">DEIN CLIENT. DEINE EINSTELLUNGEN.</span>
          <h1>Einstellungen</h1>
          <p>Passe deinen Launcher an.</p>
        </header>
        <SettingsPage
          versionCount={props.versions.length}
          presenceStatus={props.presenceStatus}
          beforeUpdateInstall={api.saveAfterChain}
          updateAvailable={props.update.available !== null}
          updatePanel={<UpdatePanel prepare={api.saveAfterChain} />}
        />
      </section>
    );

  return (
    <>
      <TitleBar onClose={api.closeLauncher} onError={api.showNotice} preview={api.prismMode} />
      {props.switchBar && <div className="instance-switch-progress" role="progressbar" aria-label="Instanz wechseln" />}
      {!state.settings.onboardingDone && <FirstRunWizard onDone={() => api.updateSettings({ onboardingDone: true })} />}
      <div className="workspace">
        <Sidebar
          api={api}
          page={page}
          selectedId={selectedId}
          navigate={navigate}
          openLaunch={api.openLaunch}
          importPack={files.openChooser}
        />
        <main className="main-content" key={page}>
          {props.saveError && (
            <div className="error-banner" role="alert">
              <span>
                {SAVE_FAILED_PREFIX}
                {props.saveError}
              </span>
              <button type="button" className="button small secondary" onClick={props.retrySave}>
                Erneut versuchen
              </button>
            </div>
          )}
          {pageView}
        </main>
        <ProfilePanel api={api} page={page} bannerPreview={bannerPreview} />
      </div>
      {props.update.available !== null && !operationText && (
        <button type="button" className="update-available" onClick={() => setPage("settings")}>
          Kest {props.update.available} verfügbar · Einstellungen öffnen
        </button>
      )}
      {operationText && (
        <div className="operation-banner" role="status">
          <LoaderCircle className="spin" size={15} aria-hidden="true" />
          <span>{operationText}</span>
        </div>
      )}
      {props.notice && (
        <div className="toast" role="status">
          <CircleAlert size={16} aria-hidden="true" />
          <span>{props.notice}</span>
          <button type="button" className="icon-button" aria-label="Hinweis schließen" onClick={props.clearNotice}>
            <X size={14} aria-hidden="true" />
          </button>
        </div>
      )}
      {files.chooser}
      {dialog === "create" && (
        <NewInstanceDialog
          versions={props.versions}
          loading={props.versionsLoading}
          error={props.versionsError}
          onRetry={props.retryVersions}
          defaultPack={state.settings.defaultLumoPack}
          snapshots={state.settings.snapshots}
          defaultMemory={state.settings.defaultMemory}
          defaultDisabled={state.settings.disabledPresetMods}
          onClose={closeDialog}
          onCreate={content.finishCreation}
        />
      )}
      {dialog === "profile" && <ProfileDialog onClose={closeDialog} onSignedOut={props.onSignedOut} />}
      {dialog === "launch" && selected && (
        <ModalDialog title={selected.name} onClose={closeDialog}>
          <PrismLaunchPanel
            instance={selected}
            beforeLaunch={() =>
              beforeLaunch({ installInstance: content.installInstance, changeState: api.changeState, saveNow: api.saveNow }, selected)
            }
          />
        </ModalDialog>
      )}
      {dialog === "remove" && selected && (
        <RemoveDialog name={selected.name} onClose={closeDialog} onRemove={removeSelected} />
      )}
      {dialog === "about" && <AboutDialog onClose={closeDialog} />}
    </>
  );
}
