// Content operations of the workspace on top of the root component's document, notice line and busy text.
import { useMemo, useRef, type ReactNode } from "react";
import { useBridge } from "../../bridge/BridgeContext";
import { contentActions, type ContentHost } from "../../logic/content/actions";
import { exportInstance } from "../../logic/content/modpack";
import { modrinth, type SearchHit } from "../../logic/catalogue";
import { createdNotice } from "../../logic/instance/create";
import type { ContentItem, LauncherInstance } from "../../logic/records";
import type { DocumentActions, NoticeActions, OperationActions } from "../workspace/launcherApi";

export const IMPORT_ACCEPT = ".mrpack,.lumo.json,.kest.json";

export interface ContentOperations {
  addProject(project: SearchHit, targetInstanceId: string | undefined): void;
  installInstance(instance: LauncherInstance): Promise<boolean>;
  setContentEnabled(instance: LauncherInstance, item: ContentItem, enabled: boolean): void;
  /** The new-instance dialog's creation step: add, install in desktop mode, then the notice. */
  finishCreation(instance: LauncherInstance): Promise<void>;
  importInstanceFile(file: File): void;
}

/** The content operations on the document, the notice line and the one running operation. */
export function useContentOperations(documents: DocumentActions, notices: NoticeActions, operation: OperationActions): ContentOperations {
  const { desktop, call } = useBridge();
  return useMemo(() => {
    const host: ContentHost = {
      desktop,
      call,
      client: modrinth,
      events: window,
      fetch: (url, init) => window.fetch(url, init),
      showNotice: notices.showNotice,
      isBusy: operation.isBusy,
      setOperationText: (text) => operation.setOperationText(text ?? ""),
      instance: (id) => documents.latest().instances.find((instance) => instance.id === id),
      updateInstance: (id, change) =>
        documents.changeState((state) => ({
          ...state,
          instances: state.instances.map((instance) => (instance.id === id ? change(instance) : instance)),
        })),
      addInstance: documents.addInstance,
    };
    const actions = contentActions(host);
    return {
      addProject: (project, targetInstanceId) => void actions.addProject(project, targetInstanceId),
      installInstance: (instance) => actions.installInstance(instance),
      setContentEnabled: (instance, item, enabled) => void actions.setContentEnabled(instance, [item.id], enabled),
      finishCreation: async (instance) => {
        documents.addInstance(instance);
        if (desktop && instance.content.length > 0 && !(await actions.installInstance(instance))) return;
        notices.showNotice(createdNotice(instance));
      },
      importInstanceFile: (file) => void actions.importInstanceFile(file),
    };
  }, [desktop, call, documents, notices, operation]);
}

export interface InstanceFiles {
  /** The hidden file chooser, placed once in the workspace. */
  chooser: ReactNode;
  openChooser(): void;
  exportInstance(instance: LauncherInstance): void;
}

export function useInstanceFiles(content: ContentOperations): InstanceFiles {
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
        if (file) content.importInstanceFile(file);
      }}
    />
  );
  return { chooser, openChooser: () => input.current?.click(), exportInstance: (instance) => exportInstance(instance) };
}
