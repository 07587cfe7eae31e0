// What LauncherApp offers the workspace, its pages and dialogs, in groups by concern. A group of
// actions is the same object for the whole run; its actions read the newest document themselves.
import type { SearchHit } from "../../logic/catalogue";
import type { ContentType, LauncherInstance, LauncherSettings, LauncherState } from "../../logic/records";
import type { Result } from "../../logic/result";
import type { Account } from "../account/authApi";
import type { NavigationAction } from "./navigation";

export type Page = "home" | "library" | "discover" | "instance" | "banners" | "settings";
export type DialogName = "create" | "profile" | "launch" | "remove" | "about";

/** The discover page's query, type and offset, kept in the navigation state. */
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

/** The document's changes and saves. */
export interface DocumentActions {
  /** The newest document value, also between renders (for saves that run later). */
  latest(): LauncherState;
  /** Replaces the document with a new value made from the newest one. */
  changeState(change: (state: LauncherState) => LauncherState): void;
  updateInstance(id: string, change: Partial<LauncherInstance>): void;
  updateSettings(change: Partial<LauncherSettings>): void;
  /** Appends the instance, selects it and shows its page. */
  addInstance(instance: LauncherInstance): void;
  /** Waits for the save chain, then saves the newest document (before banner save, update, close). */
  saveAfterChain(): Promise<Result<null>>;
  /** Saves this document at once without waiting for the chain (the launch step). */
  saveNow(state: LauncherState): Promise<Result<null>>;
  /** After a failed save: replaces the document by a copy of itself, so that the debounce starts again. */
  retrySave(): void;
  closeLauncher(): Promise<Result<null>>;
}

/** Who uses the workspace; a new value only when the account or Prism mode changes. */
export interface AccountState {
  account: Account | null;
  prismMode: boolean;
  /** After the profile dialog's sign-out: no account, Prism mode off. */
  signedOut(): void;
}

/** Moves between the pages and dialogs. */
export interface NavigationActions {
  dispatch(action: NavigationAction): void;
  openInstancePage(instance: LauncherInstance): void;
  openDiscover(type?: ContentType, targetInstanceId?: string): void;
  openDialog(dialog: DialogName | null): void;
  /** Selects the instance and opens the dialog "launch". */
  openLaunch(instance: LauncherInstance): void;
}

/** The notice line. */
export interface NoticeActions {
  /** One notice line for 7 s; a newer notice replaces it. */
  showNotice(text: string): void;
  clearNotice(): void;
}

/** The one running long operation, whose text is not empty while it runs. */
export interface OperationActions {
  setOperationText(text: string): void;
  /** Already true right after a text was set, before the next render shows it. */
  isBusy(): boolean;
}
