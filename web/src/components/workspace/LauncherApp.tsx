// Root component: owns the state document for the whole run, runs the start-up order, chooses the
// top-level screen, saves every change and draws the workspace.
import { useCallback, useEffect, useMemo, type CSSProperties } from "react";
import { useBridge } from "../../bridge/BridgeContext";
import { modrinth as defaultModrinth, type ModrinthClient } from "../../logic/catalogue";
import type { LauncherInstance } from "../../logic/records";
import { ok, type Result } from "../../logic/result";
import type { StateStore } from "../../logic/state";
import { useNotice } from "../../hooks/useNotice";
import { useGameVersions } from "../content/gameVersions";
import { useDownloadJobs } from "../content/useDownloadJobs";
import { LoadErrorScreen } from "../frame/LoadErrorScreen";
import { StartupScreen } from "../frame/StartupScreen";
import { useDiscordStatus } from "../settings/useDiscordStatus";
import { useUnforcedUpdateCheck } from "../update/updates";
import { accentColour } from "./display";
import type { AccountState, DocumentActions, NoticeActions } from "./launcherApi";
import { useNavigation } from "./navigation";
import { useScreens, useStartupGate } from "./startupGate";
import { useLauncherDocument } from "./useLauncherDocument";
import { useOperation } from "./useOperation";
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
  const { state, loaded, latest, changeState, updateInstance, updateSettings, saveAfterChain, saveNow, retrySave, saveBeforeClose } = doc;
  const signIn = useSignIn();
  const { account, prismMode, signedOut } = signIn;
  const { screens, error: screensError, retry: retryScreens } = useScreens();
  const { phase, gate } = useStartupGate({
    loadError: doc.loadError !== "", loaded, configured: signIn.configured, restoring: signIn.restoring,
    signedIn: account !== null, prismMode, screens: screens !== undefined, screensFailed: screensError !== "",
  });
  const navigation = useNavigation();
  const { dispatch } = navigation.actions;
  const { notice, showNotice, clearNotice } = useNotice();
  const { operationText, operation } = useOperation();
  const versions = useGameVersions();
  const downloadJobs = useDownloadJobs();
  const presenceStatus = useDiscordStatus(state.settings.discordPresence, loaded);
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
  const documents = useMemo<DocumentActions>(
    () => ({
      latest,
      changeState,
      updateInstance,
      updateSettings,
      addInstance(instance: LauncherInstance) {
        changeState((s) => ({ ...s, instances: [...s.instances, instance] }));
        dispatch({ type: "added", id: instance.id });
      },
      saveAfterChain,
      saveNow,
      retrySave,
      closeLauncher,
    }),
    [latest, changeState, updateInstance, updateSettings, dispatch, saveAfterChain, saveNow, retrySave, closeLauncher],
  );
  const accountState = useMemo<AccountState>(() => ({ account, prismMode, signedOut }), [account, prismMode, signedOut]);
  const notices = useMemo<NoticeActions>(() => ({ showNotice, clearNotice }), [showNotice, clearNotice]);

  const frameClass = `app-shell ${bridge.desktop ? "native" : "browser"}`;
  if (phase === "load-error") {
    const retry = () => {
      if (doc.loadError) doc.retryLoad();
      if (screensError) retryScreens();
    };
    return <LoadErrorScreen error={doc.loadError || screensError} onRetry={retry} />;
  }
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

  const { SignInLayout, Workspace } = screens;
  if (phase === "sign-in") {
    return (
      <div className={frameClass}>
        <SignInLayout settings={state.settings} documents={documents} notices={notices} notice={notice} signIn={signIn} />
      </div>
    );
  }

  const style = { "--glass-opacity": state.settings.glass / 100, "--accent": accent } as CSSProperties;
  return (
    <div className={`${frameClass}${state.settings.motion ? "" : " reduce-motion"}`} style={style}>
      <Workspace
        state={state}
        account={accountState}
        documents={documents}
        navigation={navigation}
        notices={notices}
        notice={notice}
        operationText={operationText}
        operation={operation}
        saveError={doc.saveError}
        versions={versions}
        downloadJobs={downloadJobs}
        presenceStatus={presenceStatus}
        search={search}
      />
    </div>
  );
}
