// Slot: version list, new-instance dialog, cover picture, content operations, import and export.
// Placeholders until those screens land; keep the names and props.
import type { ReactNode } from "react";
import { call, isDesktop } from "../../../bridge/bridge";
import type { ContentItem, LauncherInstance } from "../../../logic/records";
import type { SearchHit } from "../../../logic/catalogue";
import { ok, type Result } from "../../../logic/result";
import { ModalDialog } from "../../frame/ModalDialog";
import type { LauncherApi } from "../launcherApi";

export interface GameVersion {
  id: string;
  type: string;
}

/** Loads the Minecraft version list; a newer load aborts the older one through the signal. */
export async function loadGameVersions(_signal: AbortSignal): Promise<Result<GameVersion[]>> {
  if (!isDesktop) return ok([]);
  const reply = await call("get_game_manifest", {});
  return reply.ok ? ok(reply.value.versions) : reply;
}

export interface NewInstanceDialogProps {
  versions: GameVersion[];
  loading: boolean;
  error: string;
  onRetry: () => void;
  defaultPack: boolean;
  snapshots?: boolean;
  defaultMemory?: number;
  defaultDisabled?: string[];
  onClose: () => void;
  /** Takes the new record; LauncherApp adds it and shows its page. */
  onCreate: (instance: LauncherInstance) => Promise<void>;
}

export function NewInstanceDialog({ onClose }: NewInstanceDialogProps) {
  return <ModalDialog title="Neue Instanz" onClose={onClose} />;
}

/** Own cover picture of an instance; onChange(undefined) removes it. */
export function CoverUpload(_props: { value?: string; onChange: (coverImage: string | undefined) => void }): ReactNode {
  return null;
}

export interface ContentOperations {
  addProject(project: SearchHit, targetInstanceId: string | undefined): void;
  installInstance(instance: LauncherInstance): void;
  setContentEnabled(instance: LauncherInstance, item: ContentItem, enabled: boolean): void;
  /** Download jobs for the settings page. */
  downloadJobs: unknown[];
}

/** A hook of LauncherApp; reads and changes the document through the api. */
export function useContentOperations(_app: LauncherApi): ContentOperations {
  return { addProject() {}, installInstance() {}, setContentEnabled() {}, downloadJobs: [] };
}

export interface InstanceFiles {
  /** The hidden file chooser, placed once in the workspace. */
  chooser: ReactNode;
  openChooser(): void;
  exportInstance(instance: LauncherInstance): void;
}

export function useInstanceFiles(_app: LauncherApi): InstanceFiles {
  return { chooser: null, openChooser() {}, exportInstance() {} };
}
