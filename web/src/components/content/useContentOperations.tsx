// Content operations of the workspace on top of the root component's document and busy text.
import { useMemo, useRef, type ReactNode } from "react";
import { useBridge } from "../../bridge/BridgeContext";
import { contentActions, type ContentActions, type ContentHost } from "../../logic/content/actions";
import type { DownloadJob } from "../../logic/content/jobs";
import { exportInstance } from "../../logic/content/modpack";
import { modrinth, type SearchHit } from "../../logic/catalogue";
import { createdNotice } from "../../logic/instance/create";
import type { ContentItem, LauncherInstance } from "../../logic/records";
import type { LauncherApi } from "../workspace/launcherApi";

export const IMPORT_ACCEPT = ".mrpack,.lumo.json,.kest.json";

/** One set of actions per workspace, reading the newest api on every call. */
function useActions(api: LauncherApi): ContentActions {
  const current = useRef(api);
  current.current = api;
  const running = useRef(false);
  const { desktop, call } = useBridge();
  return useMemo(() => {
    const host: ContentHost = {
      desktop,
      call,
      client: modrinth,
      events: window,
      fetch: (url, init) => window.fetch(url, init),
      showNotice: (text) => current.current.showNotice(text),
      isBusy: () => running.current || current.current.operationText !== "",
      setOperationText: (text) => {
        running.current = text !== null;
        current.current.setOperationText(text ?? "");
      },
      instance: (id) => current.current.latest().instances.find((instance) => instance.id === id),
      updateInstance: (id, change) =>
        current.current.changeState((state) => ({
          ...state,
          instances: state.instances.map((instance) => (instance.id === id ? change(instance) : instance)),
        })),
      addInstance: (instance) => current.current.addInstance(instance),
    };
    return contentActions(host);
  }, [desktop, call]);
}

export interface ContentOperations {
  addProject(project: SearchHit, targetInstanceId: string | undefined): void;
  installInstance(instance: LauncherInstance): Promise<boolean>;
  setContentEnabled(instance: LauncherInstance, item: ContentItem, enabled: boolean): void;
  /** The new-instance dialog's creation step: add, install in desktop mode, then the notice. */
  finishCreation(instance: LauncherInstance): Promise<void>;
  /** Download jobs for the settings page (the root component's list). */
  downloadJobs: DownloadJob[];
}

export function useContentOperations(api: LauncherApi): ContentOperations {
  const actions = useActions(api);
  const { desktop } = useBridge();
  const downloadJobs = api.downloadJobs;
  const current = useRef(api);
  current.current = api;
  return useMemo(
    () => ({
      addProject: (project, targetInstanceId) => void actions.addProject(project, targetInstanceId),
      installInstance: (instance) => actions.installInstance(instance),
      setContentEnabled: (instance, item, enabled) => void actions.setContentEnabled(instance, [item.id], enabled),
      finishCreation: async (instance) => {
        current.current.addInstance(instance);
        if (desktop && instance.content.length > 0 && !(await actions.installInstance(instance))) return;
        current.current.showNotice(createdNotice(instance));
      },
      downloadJobs,
    }),
    [actions, downloadJobs, desktop],
  );
}

export interface InstanceFiles {
  /** The hidden file chooser, placed once in the workspace. */
  chooser: ReactNode;
  openChooser(): void;
  exportInstance(instance: LauncherInstance): void;
}

export function useInstanceFiles(api: LauncherApi): InstanceFiles {
  const actions = useActions(api);
  const input = useRef<HTMLInputElement>(null);
  const chooser = (
    <input
      ref={input}
      type="file"
      accept={IMPORT_ACCEPT}
      hidden
      data-import-chooser
      onChange={(event) => {
        const file = event.target.files?.[0];
        // emptied, so that the same file can be chosen again
        event.target.value = "";
        if (file) void actions.importInstanceFile(file);
      }}
    />
  );
  return { chooser, openChooser: () => input.current?.click(), exportInstance: (instance) => exportInstance(instance) };
}
