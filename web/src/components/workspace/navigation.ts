// Where the user is in the workspace: the page, the selected and target instances, the open dialog
// and the pages' own state, changed through one reducer; and the switch bar of an instance change.
import { useEffect, useMemo, useReducer, useRef, useState } from "react";
import type { ContentType } from "../../logic/records";
import type { ContentSort } from "./display";
import type { DialogName, NavigationActions, Page } from "./launcherApi";

export const SWITCH_BAR_MS = 500;

export type InstanceTab = "content" | "settings";

export interface NavigationState {
  page: Page;
  /** The instance that the page "instance" shows. */
  selectedId: string;
  /** The instance that the discover page searches for and adds to. */
  targetId: string | undefined;
  dialog: DialogName | null;
  discoverQuery: string;
  discoverType: ContentType;
  discoverOffset: number;
  instanceMenu: boolean;
  contentSort: ContentSort;
  libraryFilter: string;
  instanceTab: InstanceTab;
}

/** The pages' own fields, set one by one. */
type PageField = Exclude<keyof NavigationState, "page" | "selectedId" | "dialog">;

export type NavigationAction =
  /** The sidebar's choice: the page, with the discover offset back at 0. */
  | { type: "navigate"; page: Page }
  | { type: "show"; page: Page }
  | { type: "open-instance"; id: string }
  /** A new instance: selected and shown. */
  | { type: "added"; id: string }
  | { type: "open-discover"; contentType: ContentType; targetId: string | undefined }
  | { type: "open-dialog"; dialog: DialogName | null }
  | { type: "open-launch"; id: string }
  | { type: "removed"; id: string }
  | { type: "set"; change: Partial<Pick<NavigationState, PageField>> };

export const initialNavigation: NavigationState = {
  page: "home",
  selectedId: "",
  targetId: undefined,
  dialog: null,
  discoverQuery: "",
  discoverType: "mod",
  discoverOffset: 0,
  instanceMenu: false,
  contentSort: "name-asc",
  libraryFilter: "",
  instanceTab: "content",
};

export function navigationReducer(state: NavigationState, action: NavigationAction): NavigationState {
  switch (action.type) {
    case "navigate":
      return { ...state, page: action.page, discoverOffset: 0 };
    case "show":
      return { ...state, page: action.page };
    case "open-instance":
      return { ...state, instanceMenu: false, selectedId: action.id, instanceTab: "content", page: "instance" };
    case "added":
      return { ...state, selectedId: action.id, page: "instance" };
    case "open-discover":
      return { ...state, discoverType: action.contentType, targetId: action.targetId, discoverQuery: "", discoverOffset: 0, page: "discover" };
    case "open-dialog":
      return { ...state, dialog: action.dialog };
    case "open-launch":
      return { ...state, selectedId: action.id, dialog: "launch" };
    case "removed":
      return { ...state, targetId: state.targetId === action.id ? undefined : state.targetId, dialog: null, page: "library" };
    case "set":
      return { ...state, ...action.change };
  }
}

export interface Navigation extends NavigationState {
  /** The thin bar shown for 500 ms after an instance page opens. */
  switchBar: boolean;
  /** The same object for the whole run. */
  actions: NavigationActions;
}

export function useNavigation(): Navigation {
  const [state, dispatch] = useReducer(navigationReducer, initialNavigation);
  const [switchBar, setSwitchBar] = useState(false);
  const switchTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(switchTimer.current), []);
  const actions = useMemo<NavigationActions>(
    () => ({
      dispatch,
      // behind the switch bar; a new call restarts its 500 ms
      openInstancePage(instance) {
        clearTimeout(switchTimer.current);
        setSwitchBar(true);
        switchTimer.current = setTimeout(() => setSwitchBar(false), SWITCH_BAR_MS);
        dispatch({ type: "open-instance", id: instance.id });
      },
      openDiscover: (contentType = "mod", targetId) => dispatch({ type: "open-discover", contentType, targetId }),
      openDialog: (dialog) => dispatch({ type: "open-dialog", dialog }),
      openLaunch: (instance) => dispatch({ type: "open-launch", id: instance.id }),
    }),
    [],
  );
  return { ...state, switchBar, actions };
}
