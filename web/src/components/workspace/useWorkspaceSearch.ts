// The catalogue search behind the pages "home" (modpacks, no query) and "discover" (its query,
// type, offset and target instance); it runs only while one of them shows in the workspace.
import { useCallback, useState } from "react";
import { useCatalogueSearch } from "../../hooks/useCatalogueSearch";
import type { ModrinthClient } from "../../logic/catalogue";
import type { LauncherInstance } from "../../logic/records";
import type { SearchView } from "./launcherApi";
import type { NavigationState } from "./navigation";

export interface WorkspaceSearch {
  view: SearchView;
  retry(): void;
}

export function useWorkspaceSearch(
  client: ModrinthClient,
  inWorkspace: boolean,
  navigation: NavigationState,
  instances: LauncherInstance[],
): WorkspaceSearch {
  const [attempt, setAttempt] = useState(0);
  const { page, discoverQuery, discoverType, discoverOffset, targetId } = navigation;
  const home = page === "home";
  const view = useCatalogueSearch(client, {
    active: inWorkspace && (home || page === "discover"),
    query: home ? "" : discoverQuery,
    type: home ? "modpack" : discoverType,
    instance: home || discoverType === "modpack" ? undefined : instances.find((instance) => instance.id === targetId),
    offset: home ? 0 : discoverOffset,
    retry: attempt,
  });
  const retry = useCallback(() => setAttempt((n) => n + 1), []);
  return { view, retry };
}
