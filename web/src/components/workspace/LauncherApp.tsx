// Root component: owns the state document for the whole run, runs the start-up order, chooses the
// top-level screen, saves every change and draws the workspace.
import { useCallback, useEffect, useState, type CSSProperties } from "react";
import { useBridge } from "../../bridge/BridgeContext";
import { modrinth as defaultModrinth, type ModrinthClient } from "../../logic/catalogue";
import type { ContentType, LauncherInstance } from "../../logic/records";
import { ok, type Result } from "../../logic/result";
import type { StateStore } from "../../logic/state";
import { useNotice } from "../../hooks/useNotice";
import { useGameVersions } from "../content/gameVersions";
import { useDownloadJobs } from "../content/useDownloadJobs";
import { LoadErrorScreen } from "../frame/LoadErrorScreen";
import { StartupScreen } from "../frame/StartupScreen";
import { useDiscordStatus } from "../settings/useDiscordStatus";
import { useUnforcedUpdateCheck, useUpdateStatus } from "../update/updates";
import { accentColour } from "./display";
import type { LauncherApi } from "./launcherApi";
import { useNavigation } from "./navigation";
import { useScreens, useStartupGate } from "./startupGate";
import { useLauncherDocument } from "./useLauncherDocument";
import { useSignIn } from "./useSignIn";
import { useWorkspaceSearch } from "./useWorkspaceSearch";

export interface LauncherAppProps {
  /** Where the document lives; by default the shell's state file or the preview's local storage. */
  store?: StateStore;
  modrinth?: ModrinthClient;
}

export function LauncherApp({ store, modrinth = defaultModrinth }: LauncherAppProps) {
  const bridge = useBridge();
  const doc = useLauncherDocument(store);
  const { state, loaded, changeState, updateSettings, saveBeforeClose } = doc;
  const signIn = useSignIn();
  const { account, prismMode } = signIn;
  const screens = useScreens();
  const { phase, gate } = useStartupGate({
    loadError: doc.loadError !== "", loaded, configured: signIn.configured, restoring: signIn.restoring,
    signedIn: account !== null, prismMode, screens: screens !== undefined,
  });
  const navigation = useNavigation();
  const { dispatch, openInstance } = navigation;
  const { notice, showNotice, clearNotice } = useNotice();
  const [operationText, setOperationText] = useState("");
  const versions = useGameVersions();
  const downloadJobs = useDownloadJobs();
  const presenceStatus = useDiscordStatus(state.settings.discordPresence, loaded);
  const update = useUpdateStatus();
  useUnforcedUpdateCheck(gate && loaded && state.settings.updateChecks);
  const search = useWorkspaceSearch(modrinth, (account !== null || prismMode) && gate, navigation, state.instances);

  const accent = accentColour(state.settings.accent);
  useEffect(() => {
    document.documentElement.style.setProperty("--accent", accent);
  }, [accent]);

  const closeLauncher = useCallback(async (): Promise<Result<null>> => {
    const saved = await saveBeforeClose();
    if (saved && !saved.ok) return saved;
    return bridge.desktop ? bridge.call("window_action", { action: "close" }) : ok(null);
  }, [saveBeforeClose, bridge]);
  const addInstance = useCallback(
    (instance: LauncherInstance) => {
      changeState((s) => ({ ...s, instances: [...s.instances, instance] }));
      dispatch({ type: "added", id: instance.id });
    },
    [changeState, dispatch],
  );

  const api: LauncherApi = {
    state,
    latest: doc.latest,
    loaded,
    isDesktop: bridge.desktop,
    account,
    prismMode,
    operationText,
    setOperationText,
    showNotice,
    changeState,
    updateInstance: doc.updateInstance,
    updateSettings,
    addInstance,
    openInstancePage: (instance) => openInstance(instance.id),
    openDiscover: (contentType: ContentType = "mod", targetId?: string) => dispatch({ type: "open-discover", contentType, targetId }),
    openDialog: (dialog) => dispatch({ type: "open-dialog", dialog }),
    openLaunch: (instance) => dispatch({ type: "open-launch", id: instance.id }),
    saveAfterChain: doc.saveAfterChain,
    saveNow: doc.saveNow,
    closeLauncher,
    downloadJobs,
  };

  const frameClass = `app-shell ${bridge.desktop ? "native" : "browser"}`;
  if (phase === "load-error") return <LoadErrorScreen error={doc.loadError} onRetry={doc.retryLoad} />;
  if (!screens || phase === "waiting" || phase === "opening") {
    return (
      <div className={frameClass}>
        <StartupScreen
          loaded={loaded}
          configured={signIn.configured}
          restoring={signIn.restoring && !prismMode}
          allowPreview={signIn.configuration.previewAllowed}
          motion={state.settings.motion}
          onPreview={signIn.choosePreviewEarly}
          onClose={() => void closeLauncher()}
        />
      </div>
    );
  }

  const { FirstRunWizard, SignInScreen, TitleBar, Workspace } = screens;
  if (phase === "sign-in") {
    return (
      <div className={frameClass}>
        <TitleBar onClose={closeLauncher} onError={showNotice} preview={false} />
        {!state.settings.onboardingDone && (
          <FirstRunWizard settings={state.settings} onChange={updateSettings} onDone={() => updateSettings({ onboardingDone: true })} />
        )}
        <SignInScreen configuration={signIn.configuration} startError={signIn.startError} onAccount={signIn.signedIn} onPreview={signIn.choosePreview} />
        {notice && (
          <div className="toast" role="status">
            <span>{notice}</span>
          </div>
        )}
      </div>
    );
  }

  const style = { "--glass-opacity": state.settings.glass / 100, "--accent": accent } as CSSProperties;
  return (
    <div className={`${frameClass}${state.settings.motion ? "" : " reduce-motion"}`} style={style}>
      <Workspace
        api={api}
        navigation={navigation}
        status={{ notice, clearNotice, saveError: doc.saveError, retrySave: doc.retrySave, presenceStatus }}
        updateAvailable={update.available ? update.version : null}
        versions={versions}
        search={search}
        onSignedOut={signIn.signedOut}
      />
    </div>
  );
}
