import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  CANNOT_REPLACE,
  CHECK_INTERVAL_MS,
  createUpdateService,
  downloadPercent,
  UPDATE_TEXTS,
  type DownloadEvent,
  type UpdateHandle,
  type Updater,
} from "./update";

// A scripted updater that records every call.
function fakeUpdater(script: Partial<Updater> = {}) {
  const calls: string[] = [];
  const updater: Updater = {
    check: vi.fn(async (timeout: number) => {
      calls.push(`check ${timeout}`);
      return script.check ? script.check(timeout) : { version: "0.4.5" };
    }),
    downloadAndInstall: vi.fn(async (update: UpdateHandle, onEvent: (e: DownloadEvent) => void) => {
      calls.push(`download ${update.version}`);
      if (script.downloadAndInstall) return script.downloadAndInstall(update, onEvent);
    }),
    close: vi.fn(async (update: UpdateHandle) => {
      calls.push(`close ${update.version}`);
    }),
    restart: vi.fn(async () => {
      calls.push("restart");
      if (script.restart) return script.restart();
    }),
  };
  return { updater, calls };
}

const saved = async () => ({ ok: true });

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(1_000_000_000);
});
afterEach(() => vi.useRealTimers());

describe("checkForUpdate", () => {
  it("finds an update, then says when there is none and releases the old handle", async () => {
    let offer: UpdateHandle | null = { version: "0.4.5" };
    const { updater, calls } = fakeUpdater({ check: async () => offer });
    const service = createUpdateService({ updater, desktop: true });
    expect(service.status()).toEqual({ message: UPDATE_TEXTS.initial, available: false, busy: false, progress: null, version: null });

    const seen: string[] = [];
    service.subscribe(() => seen.push(service.status().message));
    const running = service.checkForUpdate();
    expect(service.status()).toMatchObject({ busy: true, message: "Suche nach Updates …" });
    await running;
    expect(service.status()).toEqual({ message: "Kest 0.4.5 ist verfügbar.", available: true, busy: false, progress: null, version: "0.4.5" });
    expect(calls).toEqual(["check 15000"]);

    offer = null;
    await service.checkForUpdate(true);
    expect(service.status()).toMatchObject({ message: UPDATE_TEXTS.current, available: false, version: null, busy: false });
    expect(calls).toEqual(["check 15000", "check 15000", "close 0.4.5"]);
    expect(seen[0]).toBe("Suche nach Updates …");
  });

  it("throttles unforced checks for 5 minutes from the start of the last one", async () => {
    const { updater } = fakeUpdater();
    const service = createUpdateService({ updater, desktop: true });
    await service.checkForUpdate();
    vi.setSystemTime(Date.now() + CHECK_INTERVAL_MS - 1);
    await service.checkForUpdate();
    expect(updater.check).toHaveBeenCalledTimes(1);
    await service.checkForUpdate(true);
    expect(updater.check).toHaveBeenCalledTimes(2);
    // the forced check restarted the wait
    vi.setSystemTime(Date.now() + CHECK_INTERVAL_MS - 1);
    await service.checkForUpdate();
    expect(updater.check).toHaveBeenCalledTimes(2);
    vi.setSystemTime(Date.now() + 1);
    await service.checkForUpdate();
    expect(updater.check).toHaveBeenCalledTimes(3);
  });

  it("ignores every check while one runs, forced or not, and never checks in the preview", async () => {
    let answer!: (u: UpdateHandle | null) => void;
    const { updater } = fakeUpdater({ check: () => new Promise((resolve) => (answer = resolve)) });
    const service = createUpdateService({ updater, desktop: true });
    const first = service.checkForUpdate(true);
    await service.checkForUpdate(true);
    answer(null);
    await first;
    expect(updater.check).toHaveBeenCalledTimes(1);

    const preview = fakeUpdater();
    const browser = createUpdateService({ updater: preview.updater, desktop: false });
    await browser.checkForUpdate(true);
    expect(preview.updater.check).not.toHaveBeenCalled();
    expect(browser.status().message).toBe(UPDATE_TEXTS.initial);
  });

  it("shows the unreachable text after a failure or 15 s without an answer, keeping a found update", async () => {
    let mode: "offer" | "fail" | "silent" = "offer";
    const { updater, calls } = fakeUpdater({
      check: () => (mode === "offer" ? Promise.resolve({ version: "0.4.5" }) : mode === "fail" ? Promise.reject("down") : new Promise(() => {})),
    });
    const service = createUpdateService({ updater, desktop: true });
    await service.checkForUpdate(true);

    mode = "fail";
    await service.checkForUpdate(true);
    expect(service.status()).toMatchObject({ message: UPDATE_TEXTS.unreachable, available: true, version: "0.4.5", busy: false });

    mode = "silent";
    const waiting = service.checkForUpdate(true);
    await vi.advanceTimersByTimeAsync(14_999);
    expect(service.status().busy).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    await waiting;
    expect(service.status()).toMatchObject({ message: UPDATE_TEXTS.unreachable, available: true, busy: false });

    // the kept update still installs
    await service.installUpdate(saved);
    expect(calls.slice(-2)).toEqual(["download 0.4.5", "restart"]);
  });
});

describe("installUpdate", () => {
  async function withUpdate(script: Partial<Updater>) {
    const fake = fakeUpdater(script);
    const service = createUpdateService({ updater: fake.updater, desktop: true });
    await service.checkForUpdate(true);
    return { service, ...fake };
  }

  it("saves first, downloads with progress, then restarts", async () => {
    const progress: (number | null)[] = [];
    const { service, calls } = await withUpdate({
      downloadAndInstall: async (_u, onEvent) => {
        onEvent({ event: "Started", data: { contentLength: 3 } });
        progress.push(service.status().progress);
        onEvent({ event: "Progress", data: { chunkLength: 1 } });
        progress.push(service.status().progress);
        onEvent({ event: "Progress", data: { chunkLength: 2 } });
        progress.push(service.status().progress);
        onEvent({ event: "Finished" });
        progress.push(service.status().progress);
        expect(service.status()).toMatchObject({ busy: true, message: UPDATE_TEXTS.downloading });
      },
    });
    const order: string[] = [];
    await service.installUpdate(async () => {
      order.push(`save with ${calls.length} calls`);
      return { ok: true };
    });
    expect(order).toEqual(["save with 1 calls"]);
    expect(calls).toEqual(["check 15000", "download 0.4.5", "restart"]);
    expect(progress).toEqual([0, 33, 100, 100]);
    expect(service.status().busy).toBe(false);
  });

  const events: { name: string; events: DownloadEvent[]; progress: (number | null)[] }[] = [
    {
      name: "no total length: no progress bar",
      events: [{ event: "Started", data: { contentLength: null } }, { event: "Progress", data: { chunkLength: 500 } }, { event: "Finished" }],
      progress: [null, null, null],
    },
    {
      name: "a total length of 0 counts as none",
      events: [{ event: "Started", data: {} }, { event: "Progress", data: { chunkLength: 5 } }],
      progress: [null, null],
    },
    {
      name: "chunks beyond the total show 100",
      events: [{ event: "Started", data: { contentLength: 10 } }, { event: "Progress", data: { chunkLength: 8 } }, { event: "Progress", data: { chunkLength: 8 } }],
      progress: [0, 80, 100],
    },
    {
      name: "halves round up",
      events: [{ event: "Started", data: { contentLength: 200 } }, { event: "Progress", data: { chunkLength: 1 } }, { event: "Progress", data: { chunkLength: 2 } }],
      progress: [0, 1, 2],
    },
  ];
  for (const c of events) {
    it(c.name, async () => {
      const seen: (number | null)[] = [];
      const { service } = await withUpdate({
        downloadAndInstall: async (_u, onEvent) => {
          for (const event of c.events) {
            onEvent(event);
            seen.push(service.status().progress);
            expect(service.status().message).toBe(UPDATE_TEXTS.downloading);
          }
          throw new Error("stop before the restart");
        },
      });
      await service.installUpdate(saved);
      expect(seen).toEqual(c.progress);
    });
  }

  const failures: { name: string; prepare: () => Promise<{ ok: boolean }>; script: Partial<Updater>; calls: string[] }[] = [
    { name: "a failed save", prepare: async () => ({ ok: false }), script: {}, calls: ["check 15000"] },
    { name: "a save that throws", prepare: () => Promise.reject(new Error("disk")), script: {}, calls: ["check 15000"] },
    { name: "a failed download", prepare: saved, script: { downloadAndInstall: () => Promise.reject("bad signature") }, calls: ["check 15000", "download 0.4.5"] },
    { name: "a failed restart", prepare: saved, script: { restart: () => Promise.reject("exec") }, calls: ["check 15000", "download 0.4.5", "restart"] },
  ];
  for (const c of failures) {
    it(`${c.name} shows the failure text and keeps the update`, async () => {
      const { service, calls, updater } = await withUpdate({
        ...c.script,
        downloadAndInstall:
          c.script.downloadAndInstall ??
          (async (_u, onEvent) => onEvent({ event: "Started", data: { contentLength: 4 } })),
      });
      await service.installUpdate(c.prepare);
      expect(calls).toEqual(c.calls);
      expect(service.status()).toMatchObject({ message: UPDATE_TEXTS.installFailed, progress: null, busy: false, available: true });
      // offered again
      await service.installUpdate(saved);
      expect(updater.downloadAndInstall).toHaveBeenCalled();
    });
  }

  it("shows the shell's text when it cannot replace its own file, and keeps the update", async () => {
    const reason = `${CANNOT_REPLACE}, weil ihr Ordner nicht beschreibbar ist. Ordner: /opt/kest/bin`;
    const { service, updater } = await withUpdate({ downloadAndInstall: () => Promise.reject(reason) });
    await service.installUpdate(saved);
    expect(service.status()).toMatchObject({ message: reason, progress: null, busy: false, available: true });
    // any other text, and a reason that only contains it, is the general failure
    for (const other of ["bad signature", `Fehler: ${reason}`, new Error(reason)]) {
      updater.downloadAndInstall = vi.fn(() => Promise.reject(other));
      await service.installUpdate(saved);
      expect(service.status().message).toBe(UPDATE_TEXTS.installFailed);
    }
  });

  it("does nothing without a found update", async () => {
    const { updater } = fakeUpdater({ check: async () => null });
    const service = createUpdateService({ updater, desktop: true });
    await service.checkForUpdate(true);
    const prepare = vi.fn(saved);
    await service.installUpdate(prepare);
    expect(prepare).not.toHaveBeenCalled();
    expect(updater.downloadAndInstall).not.toHaveBeenCalled();
  });
});

describe("downloadPercent", () => {
  it.each([
    [0, 0, null],
    [5, 0, null],
    [1, 3, 33],
    [2, 3, 67],
    [1, 200, 1],
    [199, 200, 100],
    [30, 10, 100],
  ])("%i of %i is %s", (received, total, percent) => {
    expect(downloadPercent(received, total)).toBe(percent);
  });
});
