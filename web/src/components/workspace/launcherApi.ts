// What LauncherApp offers the workspace, its pages and dialogs.
import type { Value } from "../../bridge/commands";
import type { SearchHit } from "../../logic/catalogue";
import type { ContentType, LauncherInstance, LauncherSettings, LauncherState } from "../../logic/records";
import type { Result } from "../../logic/result";
import type { DownloadJob } from "../../logic/content/jobs";

export type Account = Value<"complete_microsoft_login">;
export type AuthConfiguration = Value<"auth_configuration">;
export type Page = "home" | "library" | "discover" | "instance" | "banners" | "settings";
export type DialogName = "create" | "profile" | "launch" | "remove" | "about";

/** The discover page's query, type and offset, kept by LauncherApp. */
export interface DiscoverState {
  query: string;
  setQuery(query: string): void;
  type: ContentType;
  setType(type: ContentType): void;
  offset: number;
  setOffset(offset: number): void;
}

export interface SearchView {
  results: SearchHit[] | null;
  total: number;
  loading: boolean;
  error: string;
  clear(): void;
}

export interface LauncherApi {
  /** The document as last rendered. */
  state: LauncherState;
  /** The newest document value, also between renders (for saves that run later). */
  latest(): LauncherState;
  loaded: boolean;
  isDesktop: boolean;
  account: Account | null;
  prismMode: boolean;
  /** The one running long operation; not empty means busy. */
  operationText: string;
  setOperationText(text: string): void;
  /** One notice line for 7 s; a newer notice replaces it. */
  showNotice(text: string): void;
  /** Replaces the document with a new value made from the newest one. */
  changeState(change: (state: LauncherState) => LauncherState): void;
  updateInstance(id: string, change: Partial<LauncherInstance>): void;
  updateSettings(change: Partial<LauncherSettings>): void;
  addInstance(instance: LauncherInstance): void;
  openInstancePage(instance: LauncherInstance): void;
  openDiscover(type?: ContentType, targetInstanceId?: string): void;
  openDialog(dialog: DialogName | null): void;
  /** Selects the instance and opens the dialog "launch". */
  openLaunch(instance: LauncherInstance): void;
  /** Waits for the save chain, then saves the newest document (before banner save, update, close). */
  saveAfterChain(): Promise<Result<null>>;
  /** Saves this document at once without waiting for the chain (the launch step). */
  saveNow(state: LauncherState): Promise<Result<null>>;
  closeLauncher(): Promise<Result<null>>;
  /** The download list of this run, newest first (shown by the settings page). */
  downloadJobs: DownloadJob[];
}
