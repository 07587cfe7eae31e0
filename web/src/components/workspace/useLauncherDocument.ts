// The state document for the whole run: the load (again on a retry), the debounced saves through
// one chain, the immediate saves and the browser preview's save when the page goes.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useBridge, type Bridge } from "../../bridge/BridgeContext";
import type { LauncherInstance, LauncherSettings, LauncherState } from "../../logic/records";
import type { Result } from "../../logic/result";
import { createSaveChain } from "../../logic/save_chain";
import {
  desktopStateStore,
  freshDefaultState,
  loadLauncherState,
  previewStateStore,
  saveLauncherState,
  type StateStore,
} from "../../logic/state";

export interface LauncherDocument {
  /** The document as last rendered. */
  state: LauncherState;
  /** The newest document value, also between renders. */
  latest(): LauncherState;
  loaded: boolean;
  /** Text of a failed load; empty otherwise. */
  loadError: string;
  /** Clears the load error and loads again. */
  retryLoad(): void;
  /** Text of the last failed save, cleared by the next successful one. */
  saveError: string;
  /** Replaces the document by a copy of itself, so that the debounce starts again. */
  retrySave(): void;
  changeState(change: (state: LauncherState) => LauncherState): void;
  updateInstance(id: string, change: Partial<LauncherInstance>): void;
  updateSettings(change: Partial<LauncherSettings>): void;
  /** Waits for the chain, then saves the newest document. */
  saveAfterChain(): Promise<Result<null>>;
  saveNow(state: LauncherState): Promise<Result<null>>;
  /** Before the window closes: saveAfterChain when the document was loaded, else nothing. */
  saveBeforeClose(): Promise<Result<null> | null>;
}

function defaultStore(bridge: Bridge): StateStore {
  return bridge.desktop ? desktopStateStore(bridge.call) : previewStateStore(window.localStorage);
}

function merged<T extends object>(base: T, change: Partial<T>): T {
  const next = { ...base, ...change };
  // a member set to undefined is removed, not kept as an empty member
  for (const key of Object.keys(change) as (keyof T)[]) if (change[key] === undefined) delete next[key];
  return next;
}

export function useLauncherDocument(givenStore?: StateStore): LauncherDocument {
  const bridge = useBridge();
  const store = useMemo(() => givenStore ?? defaultStore(bridge), [givenStore, bridge]);
  const [state, setState] = useState<LauncherState>(freshDefaultState);
  const latest = useRef(state);
  const [loaded, setLoaded] = useState(false);
  const loadedNow = useRef(false);
  const [loadError, setLoadError] = useState("");
  const [loadAttempt, setLoadAttempt] = useState(0);
  const [saveError, setSaveError] = useState("");

  const saveChain = useMemo(
    () => createSaveChain({ save: (document) => saveLauncherState(document, store), onSaved: (text) => setSaveError(text ?? "") }),
    [store],
  );

  useEffect(() => {
    let current = true;
    void loadLauncherState(store).then((result) => {
      if (!current) return;
      if (!result.ok) {
        setLoadError(result.message);
        return;
      }
      latest.current = result.value;
      loadedNow.current = true;
      saveChain.loaded(result.value);
      setState(result.value);
      setLoaded(true);
    });
    return () => {
      current = false;
    };
  }, [store, saveChain, loadAttempt]);

  // the browser preview also saves when the page goes
  useEffect(() => {
    if (bridge.desktop) return;
    const onHide = () => void saveChain.saveNow(latest.current);
    window.addEventListener("pagehide", onHide);
    return () => window.removeEventListener("pagehide", onHide);
  }, [saveChain, bridge]);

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
      changeState((s) => ({ ...s, instances: s.instances.map((instance) => (instance.id === id ? merged(instance, change) : instance)) })),
    [changeState],
  );
  const updateSettings = useCallback(
    (change: Partial<LauncherSettings>) => changeState((s) => ({ ...s, settings: merged(s.settings, change) })),
    [changeState],
  );
  const latestState = useCallback(() => latest.current, []);
  const retryLoad = useCallback(() => {
    setLoadError("");
    setLoadAttempt((n) => n + 1);
  }, []);
  const retrySave = useCallback(() => changeState((s) => ({ ...s })), [changeState]);
  const saveAfterChain = useCallback(() => saveChain.flush(), [saveChain]);
  const saveNow = useCallback((document: LauncherState) => saveChain.saveNow(document), [saveChain]);
  const saveBeforeClose = useCallback(async () => (loadedNow.current ? saveChain.flush() : null), [saveChain]);

  return {
    state,
    latest: latestState,
    loaded,
    loadError,
    retryLoad,
    saveError,
    retrySave,
    changeState,
    updateInstance,
    updateSettings,
    saveAfterChain,
    saveNow,
    saveBeforeClose,
  };
}
