// The page that the workspace's main content area shows.
import { useBridge } from "../../bridge/BridgeContext";
import type { BannerSelection } from "../../logic/records";
import { BannerPage } from "../banner/BannerPage";
import { saveBanner } from "../banner/saveBanner";
import { DownloadQueue } from "../content/DownloadQueue";
import type { ContentOperations, InstanceFiles } from "../content/useContentOperations";
import { SettingsPage } from "../settings/SettingsPage";
import { UpdatePanel } from "../update/UpdatePanel";
import type { LauncherApi } from "./launcherApi";
import type { Navigation, NavigationState } from "./navigation";
import { DiscoverPage } from "./pages/DiscoverPage";
import { HomePage } from "./pages/HomePage";
import { InstancePage } from "./pages/InstancePage";
import { LibraryPage } from "./pages/LibraryPage";
import type { WorkspaceSearch } from "./useWorkspaceSearch";

export interface WorkspacePageProps {
  api: LauncherApi;
  navigation: Navigation;
  content: ContentOperations;
  files: InstanceFiles;
  search: WorkspaceSearch;
  /** What the settings page shows about the run. */
  about: { versionCount: number; presenceStatus: string; updateAvailable: boolean };
  onBannerPreview(banner: BannerSelection | undefined): void;
}

export function WorkspacePage({ api, navigation, content, files, search, about, onBannerPreview }: WorkspacePageProps) {
  const bridge = useBridge();
  const { state } = api;
  const { page, dispatch } = navigation;
  const show = (next: typeof page) => dispatch({ type: "show", page: next });
  const set = (change: Partial<NavigationState>) => dispatch({ type: "set", change });
  const selected = state.instances.find((instance) => instance.id === navigation.selectedId);

  if (page === "home") return <HomePage api={api} files={files} content={content} search={search.view} retrySearch={search.retry} setPage={show} />;
  if (page === "library")
    return <LibraryPage api={api} files={files} filter={navigation.libraryFilter} setFilter={(libraryFilter) => set({ libraryFilter })} />;
  if (page === "discover")
    return (
      <DiscoverPage
        api={api}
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
        api={api}
        instance={selected}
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
        onHistoryChange={(bannerHistory) => api.updateSettings({ bannerHistory })}
        onPreview={onBannerPreview}
        onSave={(banner) =>
          saveBanner({ changeState: api.changeState, saveAfterChain: api.saveAfterChain, call: bridge.call, desktop: bridge.desktop }, banner)
        }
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
        onChange={api.updateSettings}
        discordStatus={about.presenceStatus}
        versionCount={about.versionCount}
        updateAvailable={about.updateAvailable}
        updatePanel={<UpdatePanel prepare={api.saveAfterChain} />}
        downloadQueue={<DownloadQueue jobs={api.downloadJobs} />}
      />
    </section>
  );
}
