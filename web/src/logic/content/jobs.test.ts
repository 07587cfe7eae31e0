import { describe, expect, it } from "vitest";
import { JOB_EVENT, reduceJobs, type DownloadProgress, sendJobEvent, watchDownloadJobs, progressLine, type DownloadJob, type JobAction } from "./jobs";

const queued = (id: string, files = ["mods/a.jar", "mods/b.jar"]): JobAction => ({ kind: "job", detail: { phase: "queued", id, files } });
const progress = (jobId: string, index: number, bytes: number, totalBytes: number | null): JobAction => ({
  kind: "progress",
  progress: { jobId, index, bytes, totalBytes },
});
const run = (actions: JobAction[]) => actions.reduce<DownloadJob[]>(reduceJobs, []);

describe("the download list", () => {
  it("puts new jobs first and keeps the ten newest", () => {
    const jobs = run(Array.from({ length: 11 }, (_, i) => queued(`job-${i}`)));
    expect(jobs.map((job) => job.id)).toEqual(Array.from({ length: 10 }, (_, i) => `job-${10 - i}`));
    expect(jobs[0]).toEqual({ id: "job-10", status: "queued", files: ["mods/a.jar", "mods/b.jar"], index: 0, bytes: 0, totalBytes: null });
  });

  it.each<[string, JobAction[], Partial<DownloadJob>]>([
    ["a first report makes the job run", [progress("a", 1, 500, 900)], { status: "running", index: 1, bytes: 500, totalBytes: 900 }],
    ["a job without reports completes directly", [{ kind: "job", detail: { phase: "complete", id: "a", files: [] } }], { status: "complete", index: 0 }],
    ["a failed job keeps the place it reached", [progress("a", 1, 5, null), { kind: "job", detail: { phase: "failed", id: "a", files: [] } }], { status: "failed", index: 1, bytes: 5 }],
    ["reports after the end change nothing", [{ kind: "job", detail: { phase: "complete", id: "a", files: [] } }, progress("a", 1, 9, 9)], { status: "complete", index: 0, bytes: 0 }],
    ["reports for another job change nothing", [progress("b", 1, 9, 9)], { status: "queued", index: 0 }],
    ["an unknown job's end changes nothing", [{ kind: "job", detail: { phase: "failed", id: "b", files: [] } }], { status: "queued" }],
  ])("%s", (_, actions, expected) => {
    expect(run([queued("a"), ...actions])[0]).toMatchObject(expected);
  });

  it.each([
    [{ index: 1, bytes: 12 * 1_048_576, totalBytes: 30.5 * 1_048_576 }, "mods/b.jar · 12.0 MB / 30.5 MB"],
    [{ index: 0, bytes: 1_500_000, totalBytes: null }, "mods/a.jar · 1.4 MB"],
    [{ index: 0, bytes: 0, totalBytes: 0 }, "mods/a.jar · 0.0 MB"],
  ])("shows a running job's sizes with a decimal point: %j", (fields, line) => {
    expect(progressLine({ id: "a", status: "running", files: ["mods/a.jar", "mods/b.jar"], ...fields })).toBe(line);
  });
});

describe("watchDownloadJobs", () => {
  function subscription() {
    let handler: ((progress: DownloadProgress) => void) | undefined;
    let confirm: (stop: () => Promise<void>) => void = () => {};
    let stopped = 0;
    const subscribe = (h: (progress: DownloadProgress) => void) => {
      handler = h;
      return new Promise<() => Promise<void>>((resolve) => (confirm = resolve));
    };
    return {
      subscribe,
      send: (progress: DownloadProgress) => handler?.(progress),
      confirm: () => confirm(async () => void (stopped += 1)),
      stopped: () => stopped,
    };
  }

  it("feeds job and progress events and ends both", async () => {
    const events = new EventTarget();
    const seen: JobAction[] = [];
    const sub = subscription();
    const stop = watchDownloadJobs(events, sub.subscribe, (action) => seen.push(action));
    sub.confirm();
    await Promise.resolve();
    sendJobEvent(events, { phase: "queued", id: "a", files: [] });
    sub.send({ jobId: "a", index: 0, bytes: 1, totalBytes: null });
    stop();
    sendJobEvent(events, { phase: "complete", id: "a", files: [] });
    sub.send({ jobId: "a", index: 0, bytes: 2, totalBytes: null });
    expect(seen.map((action) => action.kind)).toEqual(["job", "progress"]);
    expect(sub.stopped()).toBe(1);
  });

  it("ends a subscription confirmed after the end, and ignores a failed one", async () => {
    const sub = subscription();
    const stop = watchDownloadJobs(new EventTarget(), sub.subscribe, () => {});
    stop();
    sub.confirm();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(sub.stopped()).toBe(1);

    const events = new EventTarget();
    const seen: JobAction[] = [];
    watchDownloadJobs(events, () => Promise.reject(new Error("no grant")), (action) => seen.push(action));
    await new Promise((resolve) => setTimeout(resolve, 0));
    events.dispatchEvent(new CustomEvent(JOB_EVENT, { detail: { phase: "queued", id: "x", files: [] } }));
    expect(seen).toHaveLength(1);
  });
});
