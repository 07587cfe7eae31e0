// The download list for the whole interface; LauncherApp owns it for the life of the page.
import { useEffect, useReducer } from "react";
import { useBridge } from "../../bridge/BridgeContext";
import { reduceJobs, watchDownloadJobs, type DownloadJob, type ProgressSubscription } from "../../logic/content/jobs";

export function useDownloadJobs(): DownloadJob[] {
  const bridge = useBridge();
  const subscribe: ProgressSubscription | undefined = bridge.desktop ? bridge.onDownloadProgress : undefined;
  const [jobs, dispatch] = useReducer(reduceJobs, []);
  useEffect(() => watchDownloadJobs(window, subscribe, dispatch), [subscribe]);
  return jobs;
}
