// Root component: owns the state document for the whole run, runs the start-up order, chooses the
// top-level screen, saves every change and draws the workspace.
import { useCallback, useEffect, useMemo, useRef, useState, type CSSProperties, type ReactNode } from "react";
import { call, isDesktop } from "../../bridge/bridge";
import { keepInstalledFonts } from "../../fonts";
import { modrinth as defaultModrinth, type ModrinthClient } from "../../logic/catalogue";
import type { ContentType, LauncherInstance, LauncherSettings, LauncherState } from "../../logic/records";
import { ok, type Result } from "../../logic/result";
import { createSaveChain } from "../../logic/save_chain";
import {
  desktopStateStore,
  freshDefaultState,
  loadLauncherState,
  previewStateStore,
  saveLauncherState,
  type StateStore,
} from "../../logic/state";
import { useCatalogueSearch } from "../../hooks/useCatalogueSearch";
import { useNotice } from "../../hooks/useNotice";
import { loadGameVersions } from "../content/gameVersions";
import { useDownloadJobs } from "../content/useDownloadJobs";
import { LoadErrorScreen } from "../frame/LoadErrorScreen";
import { StartupScreen } from "../frame/StartupScreen";
import type { GameVersion } from "../../logic/instance/versions";
import { accentColour } from "./display";
import {
  LauncherContext,
  type Account,
  type AuthConfiguration,
  type DialogName,
  type LauncherApi,
  type Page,
} from "./launcherApi";
import { authApi, useDiscordStatus, useUpdateStatus } from "./slots/start";

// The screens after the gate (the workspace with its pages and dialogs, and the sign-in layout) are
// a chunk of their own, fetched once the start-up screen has mounted (beside the state document), so
// neither the first script nor the page's load waits for them; the start-up screen stays until they
// are there.
type Screens = typeof import("./screens");
let loadedScreens: Screens | undefined;
let screensLoad: Promise<Screens> | undefined;
const loadScreens = () => (screensLoad ??= import("./screens").then((module) => (loadedScreens = module)));

function useScreens(): Screens | undefined {
  const [screens, setScreens] = useState(() => loadedScreens);
  useEffect(() => {
    if (screens) return;
    let current = true;
    void loadScreens().then((loaded) => {
      if (current) setScreens(loaded);
    });
    return () => {
      current = false;
    };
  }, [screens]);
  return screens;
}

export const STARTUP_MIN_MS = 650;
/** Performance marks for the start-up benchmark: the start-up screen's mount and the gate opening. */
export const STARTUP_MOUNT_MARK = "kest-startup-mount";
export const STARTUP_GATE_MARK = "kest-startup-gate";
export const SWITCH_BAR_MS = 500;
export const UPDATE_CHECK_DELAY_MS = 2000;

export interface LauncherAppProps {
  /** Where the document lives; by default the shell's state file or the preview's local storage. */
  store?: StateStore;
  modrinth?: ModrinthClient;
}

function defaultStore(): StateStore {
  return isDesktop ? desktopStateStore(call) : previewStateStore(window.localStorage);
}

function merged<T extends object>(base: T, change: Partial<T>): T {
  const next = { ...base, ...change };
  // a member set to undefined is removed, not kept as an empty member
  for (const key of Object.keys(change) as (keyof T)[]) if (change[key] === undefined) delete next[key];
  return next;
}

export function LauncherApp({ store: givenStore, modrinth = defaultModrinth }: LauncherAppProps) {
  const store = useMemo(() => givenStore ?? defaultStore(), [givenStore]);
  const [state, setState] = useState<LauncherState>(freshDefaultState);
  const latest = useRef(state);
  const screens = useScreens();
  const [loaded, setLoaded] = useState(false);
  const [loadError, setLoadError] = useState("");
  const [loadAttempt, setLoadAttempt] = useState(0);
  const [saveError, setSaveError] = useState("");
  const [gate, setGate] = useState(false);
  const mountTime = useRef(performance.now());
  useEffect(() => {
    if (performance.getEntriesByName(STARTUP_MOUNT_MARK).length === 0)
      performance.mark(STARTUP_MOUNT_MARK, { startTime: mountTime.current });
    // while the start-up screen holds, so that the later screens draw without the font lookups
    keepInstalledFonts();
  }, []);

  const [page, setPage] = useState<Page>("home");
  const [selectedId, setSelectedId] = useState("");
  const [targetId, setTargetId] = useState<string | undefined>(undefined);
  const [dialog, setDialog] = useState<DialogName | null>(null);
  const [operationText, setOperationText] = useState("");
  const { notice, showNotice, clearNotice } = useNotice();

  const [account, setAccount] = useState<Account | null>(null);
  const [configured, setConfigured] = useState(false);
  const [configuration, setConfiguration] = useState<AuthConfiguration>({
    configured: false,
    clientId: null,
    previewAllowed: true,
  });
  const [restoring, setRestoring] = useState(true);
  const prismChosenEarly = useRef(false);
  const [startError, setStartError] = useState("");
  const [prismMode, setPrismMode] = useState(false);
  const [switchBar, setSwitchBar] = useState(false);
  const switchTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const [versions, setVersions] = useState<GameVersion[]>([]);
  const [versionsError, setVersionsError] = useState("");
  const [versionsLoading, setVersionsLoading] = useState(true);
  const [versionsRetry, setVersionsRetry] = useState(0);

  // page state of the workspace
  const [discoverQuery, setDiscoverQuery] = useState("");
  const [discoverType, setDiscoverType] = useState<ContentType>("mod");
  const [discoverOffset, setDiscoverOffset] = useState(0);
  const [searchRetry, setSearchRetry] = useState(0);
  const [instanceMenu, setInstanceMenu] = useState(false);
  const [contentSort, setContentSort] = useState("name-asc");
  const [libraryFilter, setLibraryFilter] = useState("");
  const [instanceTab, setInstanceTab] = useState<"content" | "settings">("content");

  const saveChain = useMemo(
    () =>
      createSaveChain({
        save: (document) => saveLauncherState(document, store),
        onSaved: (text) => setSaveError(text ?? ""),
      }),
    [store],
  );

  // 1. the document
  useEffect(() => {
    let current = true;
    void loadLauncherState(store).then((result) => {
      if (!current) return;
      if (!result.ok) {
        setLoadError(result.message);
        return;
      }
      latest.current = result.value;
      saveChain.loaded(result.value);
      setState(result.value);
      setLoaded(true);
    });
    return () => {
      current = false;
    };
  }, [store, saveChain, loadAttempt]);

  // 2. the two sign-in calls, neither waiting for the other
  useEffect(() => {
    let current = true;
    void authApi.configuration().then((result) => {
      if (!current) return;
      if (result.ok) setConfiguration(result.value);
      else setStartError(result.message);
      setConfigured(true);
    });
    void authApi.restore().then((result) => {
      if (!current) return;
      if (result.ok) {
        if (!prismChosenEarly.current) {
          setAccount(result.value);
          if (result.value) setConfiguration((c) => ({ ...c, previewAllowed: false }));
        }
      } else setStartError(result.message);
      setRestoring(false);
    });
    return () => {
      current = false;
    };
  }, []);

  // 3. the Minecraft version list, again on every retry
  useEffect(() => {
    const controller = new AbortController();
    setVersionsLoading(true);
    setVersionsError("");
    void loadGameVersions(controller.signal).then((result) => {
      if (controller.signal.aborted) return;
      if (result.ok) setVersions(result.value);
      else setVersionsError(result.message);
      setVersionsLoading(false);
    });
    return () => controller.abort();
  }, [versionsRetry]);

  // 4. the start-up gate
  const gateReady = loaded && configured && (!restoring || prismMode);
  useEffect(() => {
    if (gate || !gateReady) return;
    const timer = setTimeout(
      () => {
        performance.mark(STARTUP_GATE_MARK);
        setGate(true);
      },
      Math.max(0, STARTUP_MIN_MS - (performance.now() - mountTime.current)),
    );
    return () => clearTimeout(timer);
  }, [gate, gateReady]);

  // 5. accent on the root element
  const accent = accentColour(state.settings.accent);
  useEffect(() => {
    document.documentElement.style.setProperty("--accent", accent);
  }, [accent]);

  // 6. presence for the whole run
  const presenceStatus = useDiscordStatus(state.settings.discordPresence, loaded);

  // the browser preview also saves when the page goes
  useEffect(() => {
    if (isDesktop) return;
    const onHide = () => void saveChain.saveNow(latest.current);
    window.addEventListener("pagehide", onHide);
    return () => window.removeEventListener("pagehide", onHide);
  }, [saveChain]);

  useEffect(() => () => clearTimeout(switchTimer.current), []);

  const changeState = useCallback(
    (change: (document: LauncherState) => LauncherState) => {
      const next = change(latest.current);
      latest.current = next;
      setState(next);
      saveChain.changed(next);
    },
    [saveChain],
  );

  const updateInstance = useCallback(
    (id: string, change: Partial<LauncherInstance>) =>
      changeState((s) => ({
        ...s,
        instances: s.instances.map((instance) => (instance.id === id ? merged(instance, change) : instance)),
      })),
    [changeState],
  );

  const updateSettings = useCallback(
    (change: Partial<LauncherSettings>) => changeState((s) => ({ ...s, settings: merged(s.settings, change) })),
    [changeState],
  );

  const addInstance = useCallback(
    (instance: LauncherInstance) => {
      changeState((s) => ({ ...s, instances: [...s.instances, instance] }));
      setSelectedId(instance.id);
      setPage("instance");
    },
    [changeState],
  );

  const openInstancePage = useCallback((instance: LauncherInstance) => {
    clearTimeout(switchTimer.current);
    setSwitchBar(true);
    switchTimer.current = setTimeout(() => setSwitchBar(false), SWITCH_BAR_MS);
    setInstanceMenu(false);
    setSelectedId(instance.id);
    setInstanceTab("content");
    setPage("instance");
  }, []);

  const openDiscover = useCallback((type: ContentType = "mod", target?: string) => {
    setDiscoverType(type);
    setTargetId(target);
    setDiscoverQuery("");
    setDiscoverOffset(0);
    setPage("discover");
  }, []);

  const saveAfterChain = useCallback(async (): Promise<Result<null>> => saveChain.flush(), [saveChain]);
  const saveNow = useCallback((document: LauncherState) => saveChain.saveNow(document), [saveChain]);

  const loadedRef = useRef(loaded);
  loadedRef.current = loaded;
  const closeLauncher = useCallback(async (): Promise<Result<null>> => {
    if (loadedRef.current) {
      const saved = await saveChain.flush();
      if (!saved.ok) return saved;
    }
    return isDesktop ? call("window_action", { action: "close" }) : ok(null);
  }, [saveChain]);

  const downloadJobs = useDownloadJobs();

  const api: LauncherApi = {
    state,
    latest: () => latest.current,
    loaded,
    isDesktop,
    account,
    prismMode,
    operationText,
    setOperationText,
    showNotice,
    changeState,
    updateInstance,
    updateSettings,
    addInstance,
    openInstancePage,
    openDiscover,
    openDialog: setDialog,
    openLaunch: (instance) => {
      setSelectedId(instance.id);
      setDialog("launch");
    },
    saveAfterChain,
    saveNow,
    closeLauncher,
    downloadJobs,
  };

  const update = useUpdateStatus(api);
  const { checkForUpdate } = update;
  // 7. the unforced update check two seconds after the gate, and after the checks are switched on
  const updateChecks = state.settings.updateChecks;
  useEffect(() => {
    if (!gate || !loaded || !updateChecks) return;
    const timer = setTimeout(() => checkForUpdate(false), UPDATE_CHECK_DELAY_MS);
    return () => clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [gate, loaded, updateChecks]);

  const searchActive = (account !== null || prismMode) && (page === "home" || page === "discover");
  const targetInstance = state.instances.find((instance) => instance.id === targetId);
  const search = useCatalogueSearch(modrinth, {
    active: searchActive && gate,
    query: page === "home" ? "" : discoverQuery,
    type: page === "home" ? "modpack" : discoverType,
    instance: page === "home" || discoverType === "modpack" ? undefined : targetInstance,
    offset: page === "home" ? 0 : discoverOffset,
    retry: searchRetry,
  });

  function choosePreview() {
    if (!configuration.previewAllowed) return;
    prismChosenEarly.current = true;
    setPrismMode(true);
  }

  const frameClass = `app-shell ${isDesktop ? "native" : "browser"}`;
  const provide = (node: ReactNode) => <LauncherContext.Provider value={api}>{node}</LauncherContext.Provider>;

  if (loadError) {
    return (
      <LoadErrorScreen
        error={loadError}
        onRetry={() => {
          setLoadError("");
          setLoadAttempt((n) => n + 1);
        }}
      />
    );
  }

  if (!loaded || !configured || (!account && restoring && !prismMode) || !gate || !screens) {
    return provide(
      <div className={frameClass}>
        <StartupScreen
          loaded={loaded}
          configured={configured}
          restoring={restoring && !prismMode}
          allowPreview={configuration.previewAllowed}
          motion={state.settings.motion}
          onPreview={choosePreview}
          onClose={() => void closeLauncher()}
        />
      </div>,
    );
  }

  const { FirstRunWizard, SignInScreen, TitleBar, Workspace } = screens;
  if (!account && !prismMode) {
    return provide(
      <div className={frameClass}>
        <TitleBar onClose={closeLauncher} onError={showNotice} preview={false} />
        {!state.settings.onboardingDone && <FirstRunWizard onDone={() => updateSettings({ onboardingDone: true })} />}
        <SignInScreen
          configuration={configuration}
          restoring={restoring}
          startError={startError}
          onAccount={(signedIn) => {
            setAccount(signedIn);
            setConfiguration((c) => ({ ...c, previewAllowed: false }));
            setStartError("");
          }}
          onPreview={() => {
            if (configuration.previewAllowed) setPrismMode(true);
          }}
        />
        {notice && (
          <div className="toast" role="status">
            <span>{notice}</span>
          </div>
        )}
      </div>,
    );
  }

  const style = {
    "--glass-opacity": state.settings.glass / 100,
    "--accent": accent,
  } as CSSProperties;

  return provide(
      <div className={`${frameClass}${state.settings.motion ? "" : " reduce-motion"}`} style={style}>
        <Workspace
          api={api}
          page={page}
          setPage={setPage}
          selectedId={selectedId}
          setSelectedId={setSelectedId}
          targetId={targetId}
          setTargetId={setTargetId}
          dialog={dialog}
          setDialog={setDialog}
          notice={notice}
          clearNotice={clearNotice}
          saveError={saveError}
          retrySave={() => changeState((s) => ({ ...s }))}
          switchBar={switchBar}
          update={update}
          presenceStatus={presenceStatus}
          versions={versions}
          versionsLoading={versionsLoading}
          versionsError={versionsError}
          retryVersions={() => setVersionsRetry((n) => n + 1)}
          onSignedOut={() => {
            setAccount(null);
            setPrismMode(false);
          }}
          search={search}
          retrySearch={() => setSearchRetry((n) => n + 1)}
          discover={{
            query: discoverQuery,
            setQuery: setDiscoverQuery,
            type: discoverType,
            setType: setDiscoverType,
            offset: discoverOffset,
            setOffset: setDiscoverOffset,
          }}
          instanceMenu={instanceMenu}
          setInstanceMenu={setInstanceMenu}
          contentSort={contentSort}
          setContentSort={setContentSort}
          libraryFilter={libraryFilter}
          setLibraryFilter={setLibraryFilter}
          instanceTab={instanceTab}
          setInstanceTab={setInstanceTab}
        />
      </div>,
  );
}
