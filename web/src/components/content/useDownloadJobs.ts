// The download list for the whole interface; LauncherApp owns it for the life of the page.
import { useEffect, useReducer } from "react";
import { isDesktop, onDownloadProgress } from "../../bridge/bridge";
import { reduceJobs, watchDownloadJobs, type DownloadJob, type ProgressSubscription } from "../../logic/content/jobs";

export function useDownloadJobs(
  events: EventTarget = window,
  subscribe: ProgressSubscription | undefined = isDesktop ? onDownloadProgress : undefined,
): DownloadJob[] {
  const [jobs, dispatch] = useReducer(reduceJobs, []);
  useEffect(() => watchDownloadJobs(events, subscribe, dispatch), [events, subscribe]);
  return jobs;
}
