// The page that the workspace's main content area shows.
import { useBridge } from "../../bridge/BridgeContext";
import type { DownloadJob } from "../../logic/content/jobs";
import type { BannerSelection, LauncherState } from "../../logic/records";
import { BannerPage } from "../banner/BannerPage";
import { saveBanner } from "../banner/saveBanner";
import { DownloadQueue } from "../content/DownloadQueue";
import type { ContentOperations, InstanceFiles } from "../content/useContentOperations";
import { SettingsPage } from "../settings/SettingsPage";
import { UpdatePanel } from "../update/UpdatePanel";
import type { AccountState, DocumentActions, NoticeActions } from "./launcherApi";
import type { Navigation, NavigationState } from "./navigation";
import { DiscoverPage } from "./pages/DiscoverPage";
import { HomePage } from "./pages/HomePage";
import { InstancePage } from "./pages/InstancePage";
import { LibraryPage } from "./pages/LibraryPage";
import type { WorkspaceSearch } from "./useWorkspaceSearch";

export interface WorkspacePageProps {
  state: LauncherState;
  account: AccountState;
  documents: DocumentActions;
  navigation: Navigation;
  notices: NoticeActions;
  /** A long operation runs. */
  busy: boolean;
  content: ContentOperations;
  files: InstanceFiles;
  search: WorkspaceSearch;
  /** What the settings page shows about the run. */
  about: { versionCount: number; presenceStatus: string; updateAvailable: boolean; downloadJobs: DownloadJob[] };
  onBannerPreview(banner: BannerSelection | undefined): void;
}

export function WorkspacePage(props: WorkspacePageProps) {
  const { state, documents, navigation, busy, content, files, search, about } = props;
  const bridge = useBridge();
  const { page } = navigation;
  const go = navigation.actions;
  const { dispatch } = go;
  const show = (next: typeof page) => dispatch({ type: "show", page: next });
  const set = (change: Partial<NavigationState>) => dispatch({ type: "set", change });
  const selected = state.instances.find((instance) => instance.id === navigation.selectedId);

  if (page === "home")
    return (
      <HomePage
        state={state}
        account={props.account.account}
        busy={busy}
        navigation={go}
        files={files}
        content={content}
        search={search.view}
        retrySearch={search.retry}
        setPage={show}
      />
    );
  if (page === "library")
    return (
      <LibraryPage
        instances={state.instances}
        busy={busy}
        navigation={go}
        files={files}
        filter={navigation.libraryFilter}
        setFilter={(libraryFilter) => set({ libraryFilter })}
      />
    );
  if (page === "discover")
    return (
      <DiscoverPage
        instances={state.instances}
        busy={busy}
        content={content}
        discover={{
          query: navigation.discoverQuery,
          setQuery: (discoverQuery) => set({ discoverQuery }),
          type: navigation.discoverType,
          setType: (discoverType) => set({ discoverType }),
          offset: navigation.discoverOffset,
          setOffset: (discoverOffset) => set({ discoverOffset }),
        }}
        search={search.view}
        retrySearch={search.retry}
        targetId={navigation.targetId}
        setTargetId={(targetId) => set({ targetId })}
      />
    );
  if (page === "instance")
    return selected ? (
      <InstancePage
        instance={selected}
        busy={busy}
        documents={documents}
        navigation={go}
        notices={props.notices}
        content={content}
        files={files}
        setPage={show}
        menuOpen={navigation.instanceMenu}
        setMenuOpen={(instanceMenu) => set({ instanceMenu })}
        sort={navigation.contentSort}
        setSort={(contentSort) => set({ contentSort })}
        tab={navigation.instanceTab}
        setTab={(instanceTab) => set({ instanceTab })}
      />
    ) : null;
  if (page === "banners")
    return (
      <BannerPage
        banner={state.settings.banner}
        history={state.settings.bannerHistory}
        onHistoryChange={(bannerHistory) => documents.updateSettings({ bannerHistory })}
        onPreview={props.onBannerPreview}
        onSave={(banner) => saveBanner({ ...documents, call: bridge.call, desktop: bridge.desktop }, banner)}
      />
    );
  return (
    <section className="page settings-page">
      <header className="page-header">
        <span className="eyebrow">DEIN CLIENT. DEINE EINSTELLUNGEN.</span>
        <h1>Einstellungen</h1>
        <p>Passe deinen Launcher an.</p>
      </header>
      <SettingsPage
        settings={state.settings}
        onChange={documents.updateSettings}
        discordStatus={about.presenceStatus}
        versionCount={about.versionCount}
        updateAvailable={about.updateAvailable}
        updatePanel={<UpdatePanel prepare={documents.saveAfterChain} />}
        downloadQueue={<DownloadQueue jobs={about.downloadJobs} />}
      />
    </section>
  );
}
