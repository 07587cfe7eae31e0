// The catalogue search of the pages "home" and "discover": 280 ms after the last change, one
// request at a time; a change within the wait or during a request cancels it silently.
import { useCallback, useEffect, useState } from "react";
import type { ModrinthClient, SearchHit } from "../logic/catalogue";
import type { ContentType, LauncherInstance } from "../logic/records";
import { errorText } from "../logic/result";

export const SEARCH_DEBOUNCE_MS = 280;

export interface SearchRequest {
  /** false: no search runs (not signed in and not in Prism mode, or another page). */
  active: boolean;
  query: string;
  type: ContentType;
  instance: LauncherInstance | undefined;
  offset: number;
  retry: number;
}

export interface SearchState {
  results: SearchHit[] | null;
  total: number;
  loading: boolean;
  error: string;
}

export function useCatalogueSearch(client: ModrinthClient, request: SearchRequest): SearchState & { clear(): void } {
  const [state, setState] = useState<SearchState>({ results: null, total: 0, loading: false, error: "" });
  const { active, query, type, instance, offset, retry } = request;
  // the instance counts by its ID, version and loader
  const instanceId = instance?.id;
  const version = instance?.version;
  const loader = instance?.loader;

  useEffect(() => {
    if (!active) return;
    const target = version === undefined || loader === undefined ? undefined : { version, loader };
    const controller = new AbortController();
    const timer = setTimeout(async () => {
      setState((s) => ({ ...s, loading: true, error: "" }));
      try {
        const reply = await client.searchProjects(query, type, target, offset, controller.signal);
        if (controller.signal.aborted) return;
        setState({ results: reply.hits, total: reply.total_hits, loading: false, error: "" });
      } catch (reason) {
        if (controller.signal.aborted) return;
        setState({ results: null, total: 0, loading: false, error: errorText(reason) });
      }
    }, SEARCH_DEBOUNCE_MS);
    return () => {
      clearTimeout(timer);
      controller.abort();
    };
  }, [client, active, query, type, instanceId, version, loader, offset, retry]);

  const clear = useCallback(() => setState((s) => ({ ...s, results: null, total: 0 })), []);
  return { ...state, clear };
}
