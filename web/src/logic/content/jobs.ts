// The download list of the running interface: install jobs announced on the page and moved by the
// back end's "download-progress" events.

/** The payload of a "download-progress" event. */
export interface DownloadProgress {
  jobId: string;
  index: number;
  bytes: number;
  totalBytes: number | null;
}

export const JOB_EVENT = "kest-download-job";
export const MAX_JOBS = 10;

export type JobPhase = "queued" | "complete" | "failed";
export type JobStatus = JobPhase | "running";

export interface JobEventDetail {
  phase: JobPhase;
  id: string;
  files: string[];
}

export interface DownloadJob {
  id: string;
  status: JobStatus;
  files: string[];
  index: number;
  bytes: number;
  totalBytes: number | null;
}

export type JobAction = { kind: "job"; detail: JobEventDetail } | { kind: "progress"; progress: DownloadProgress };

export function reduceJobs(jobs: readonly DownloadJob[], action: JobAction): DownloadJob[] {
  if (action.kind === "job") {
    const { phase, id, files } = action.detail;
    if (phase === "queued")
      return [{ id, status: "queued" as const, files, index: 0, bytes: 0, totalBytes: null }, ...jobs].slice(0, MAX_JOBS);
    return jobs.map((job) => (job.id === id ? { ...job, status: phase } : job));
  }
  const { jobId, index, bytes, totalBytes } = action.progress;
  return jobs.map((job) =>
    job.id === jobId && (job.status === "queued" || job.status === "running")
      ? { ...job, status: "running" as const, index, bytes, totalBytes }
      : job,
  );
}

export function sendJobEvent(events: EventTarget, detail: JobEventDetail) {
  events.dispatchEvent(new CustomEvent<JobEventDetail>(JOB_EVENT, { detail }));
}

export type ProgressSubscription = (handler: (progress: DownloadProgress) => void) => Promise<() => Promise<void>>;

/**
 * Feeds job events and, in desktop mode, progress events into `dispatch`; returns the function that
 * ends both. A subscription confirmed after the end is ended at once; a failed one is left out.
 */
export function watchDownloadJobs(
  events: EventTarget,
  subscribe: ProgressSubscription | undefined,
  dispatch: (action: JobAction) => void,
): () => void {
  let ended = false;
  let unsubscribe: (() => Promise<void>) | undefined;
  const release = (stop: () => Promise<void>) => void stop().catch(() => {});
  const onJob = (event: Event) => dispatch({ kind: "job", detail: (event as CustomEvent<JobEventDetail>).detail });
  events.addEventListener(JOB_EVENT, onJob);
  subscribe?.((progress) => {
    if (!ended) dispatch({ kind: "progress", progress });
  }).then(
    (stop) => (ended ? release(stop) : (unsubscribe = stop)),
    () => {},
  );
  return () => {
    ended = true;
    events.removeEventListener(JOB_EVENT, onJob);
    if (unsubscribe) release(unsubscribe);
  };
}

const MIB = 1_048_576;
export const megabytes = (bytes: number) => `${(bytes / MIB).toFixed(1)} MB`;

/** The running job's line: the file and its sizes. */
export function progressLine(job: DownloadJob): string {
  const total = job.totalBytes ? ` / ${megabytes(job.totalBytes)}` : "";
  return `${job.files[job.index] ?? ""} · ${megabytes(job.bytes)}${total}`;
}

export const jobTitle: Record<JobStatus, string> = {
  complete: "Installiert",
  failed: "Fehlgeschlagen",
  queued: "Vorbereitet",
  running: "Wird geladen",
};
