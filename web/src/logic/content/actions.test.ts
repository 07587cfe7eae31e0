import { describe, expect, it } from "vitest";
import { contentItem, instance, SHA512 } from "../fixtures/documents";
import { modrinthFixture } from "../fixtures/modrinth";
import { MODS_NEED_LOADER } from "../messages";
import type { ContentItem, LauncherInstance } from "../records";
import { failure, ok, type Result } from "../result";
import { contentActions, downloadModpack, mergeResolved, type ContentHost } from "./actions";
import { buildZip } from "./fixtures/zip.mjs";
import { JOB_EVENT, type JobEventDetail } from "./jobs";
import * as texts from "./texts";

const BUSY = "Ein Download läuft bereits.";
const CDN = "https://cdn.modrinth.com";

type Replies = Partial<Record<string, (args: Record<string, unknown>) => Result<unknown> | Promise<Result<unknown>>>>;

function harness(options: { desktop?: boolean; replies?: Replies; target?: LauncherInstance | null; fetch?: ContentHost["fetch"]; fixture?: ReturnType<typeof modrinthFixture> } = {}) {
  const calls: [string, Record<string, unknown>][] = [];
  const notices: string[] = [];
  const operations: (string | null)[] = [];
  const jobs: JobEventDetail[] = [];
  const added: LauncherInstance[] = [];
  const target = options.target === undefined ? instance({ content: [] }) : options.target;
  const instances = new Map<string, LauncherInstance>(target ? [[target.id, target]] : []);
  let operation: string | null = null;
  const events = new EventTarget();
  events.addEventListener(JOB_EVENT, (event) => jobs.push((event as CustomEvent<JobEventDetail>).detail));
  const call = (async (name: string, args: Record<string, unknown>) => {
    calls.push([name, args]);
    return options.replies?.[name]?.(args) ?? ok(null);
  }) as never;
  const fixture = options.fixture ?? modrinthFixture();
  const host: ContentHost = {
    desktop: options.desktop ?? true,
    call,
    client: fixture.client,
    events,
    fetch: options.fetch ?? (() => Promise.reject(new Error("no fetch in this test"))),
    showNotice: (text) => notices.push(text),
    isBusy: () => operation !== null,
    setOperationText: (text) => {
      operation = text;
      operations.push(text);
    },
    instance: (id) => (id === undefined ? undefined : instances.get(id)),
    updateInstance: (id, change) => instances.set(id, change(instances.get(id)!)),
    addInstance: (made) => {
      added.push(made);
      instances.set(made.id, made);
    },
  };
  return {
    actions: contentActions(host),
    host,
    targetId: target?.id,
    calls,
    notices,
    operations,
    jobs,
    added,
    current: (id = target!.id) => instances.get(id)!,
    busyWith: (text: string | null) => (operation = text),
  };
}

const planned = (id: string, path: string, extra: Partial<ContentItem> = {}) =>
  contentItem({ id, versionId: `${id.slice(0, 4)}V001`, status: "planned", files: [{ path, url: `${CDN}/data/${id}/${path}`, sha512: SHA512 }], ...extra });

describe("mergeResolved", () => {
  const installed = planned("AAAAAAAA", "mods/a.jar", { status: "installed", enabled: false, addedAt: "2026-01-01T00:00:00.000Z" });
  const waiting = planned("BBBBBBBB", "mods/b.jar");

  it.each<[string, ContentItem[], string[] | string]>([
    ["keeps an item of the same version as it was", [planned("AAAAAAAA", "mods/a.jar", { addedAt: "new" })], ["AAAAAAAA:installed:false", "BBBBBBBB:planned:true"]],
    ["replaces a planned item of another version in place", [planned("BBBBBBBB", "mods/b2.jar", { versionId: "BBBBV002" })], ["AAAAAAAA:installed:false", "BBBBBBBB:planned:true"]],
    ["appends new items in order", [planned("CCCCCCCC", "mods/c.jar"), planned("DDDDDDDD", "mods/d.jar")], ["AAAAAAAA:installed:false", "BBBBBBBB:planned:true", "CCCCCCCC:planned:true", "DDDDDDDD:planned:true"]],
    ["refuses another version of an installed item", [planned("AAAAAAAA", "mods/a2.jar", { versionId: "AAAAV002", title: "Neu" })], texts.otherVersionInstalled("Neu")],
    ["refuses two projects with one file name in other case", [planned("CCCCCCCC", "MODS/A.JAR")], texts.SAME_FILE_NAME],
  ])("%s", (_, resolved, expected) => {
    const run = () => mergeResolved([installed, waiting], resolved).map((item) => `${item.id}:${item.status}:${item.enabled}`);
    if (typeof expected === "string") expect(run).toThrow(expected);
    else expect(run()).toEqual(expected);
  });

  it("keeps the existing item's fields when the version is the same", () => {
    const [kept] = mergeResolved([installed], [planned("AAAAAAAA", "mods/a.jar", { addedAt: "new", origin: "lumo" })]);
    expect(kept).toBe(installed);
  });
});

const hit = (id: string, title: string, type = "mod") => ({ project_id: id, project_type: type, title, icon_url: null });

describe("addProject", () => {
  it("resolves, merges and installs at once in desktop mode", async () => {
    const h = harness();
    await h.actions.addProject(hit("ChnTop01", "Chain Top"), h.targetId);
    const content = h.current().content;
    expect(content.map((item) => [item.id, item.status])).toEqual([
      ["ChnLow01", "installed"],
      ["ChnMid01", "installed"],
      ["ChnTop01", "installed"],
    ]);
    const [name, args] = h.calls[0]!;
    expect(name).toBe("install_files");
    expect((args.files as { path: string }[]).map((file) => file.path)).toEqual([
      "mods/chnlow01-3.0.0.jar",
      "mods/chnmid01-1.0.0.jar",
      "mods/chntop01-2.0.0.jar",
    ]);
    expect(h.jobs.map((job) => job.phase)).toEqual(["queued", "complete"]);
    expect(h.jobs[0]!.id).toBe(args.jobId);
    expect(h.notices).toEqual([texts.INSTALLED]);
    expect(h.operations).toEqual([texts.CHECKING_VERSIONS, texts.DOWNLOADING, null, null]);
  });

  it.each([
    ["ChnTop01", "Chain Top", "Chain Top und 2 Abhängigkeit(en) zur Instanz hinzugefügt. Installation im Instanzmenü."],
    ["ChnMid01", "Chain Middle", "Chain Middle und 1 Abhängigkeit(en) zur Instanz hinzugefügt. Installation im Instanzmenü."],
    ["ChnLow01", "Chain Low", "Chain Low zur Instanz hinzugefügt. Installation im Instanzmenü."],
  ])("in browser preview only records %s as planned", async (id, title, notice) => {
    const h = harness({ desktop: false });
    await h.actions.addProject(hit(id, title), h.targetId);
    expect(h.notices).toEqual([notice]);
    expect(h.calls).toEqual([]);
    expect(h.current().content.every((item) => item.status === "planned")).toBe(true);
  });

  it("keeps an installed item of the same version and still installs the planned ones", async () => {
    const low = contentItem({ id: "ChnLow01", versionId: "ClV30000", status: "installed", enabled: false, addedAt: "2025-05-05T00:00:00.000Z", files: [{ path: "mods/chnlow01-3.0.0.jar", url: `${CDN}/x.jar`, sha512: SHA512 }] });
    const h = harness({ target: instance({ content: [low] }) });
    await h.actions.addProject(hit("ChnMid01", "Chain Middle"), h.targetId);
    expect(h.current().content[0]).toEqual(low);
    expect((h.calls[0]![1].files as { path: string }[]).map((file) => file.path)).toEqual(["mods/chnmid01-1.0.0.jar"]);
  });

  it("shows a failure of the resolution and changes nothing", async () => {
    const vanilla = instance({ loader: "vanilla", content: [] });
    const h = harness({ target: vanilla });
    await h.actions.addProject(hit("ChnTop01", "Chain Top"), h.targetId);
    expect(h.notices).toEqual([MODS_NEED_LOADER]);
    expect(h.current()).toBe(vanilla);
    expect(h.operations).toEqual([texts.CHECKING_VERSIONS, null]);
  });

  it("asks for a target instance first, and does nothing while an operation runs", async () => {
    const none = harness({ target: null });
    await none.actions.addProject(hit("ChnTop01", "Chain Top"), none.targetId);
    expect(none.notices).toEqual([texts.CHOOSE_TARGET_FIRST]);
    const busy = harness();
    busy.busyWith("Modpack wird geprüft …");
    await busy.actions.addProject(hit("ChnTop01", "Chain Top"), busy.targetId);
    await busy.actions.addProject(hit("Pack0001", "Pack", "modpack"), busy.targetId);
    expect([busy.notices, busy.calls, busy.current().content]).toEqual([[], [], []]);
  });
});

describe("installInstance", () => {
  const overrides = [{ path: "options.txt", data: "Zm92Ojcw" }];

  it("installs even an empty list, writes the overrides again and keeps disabled items' status", async () => {
    const given = instance({
      overrides,
      content: [
        contentItem({ id: "AAAAAAAA", status: "installed" }),
        planned("BBBBBBBB", "mods/b.jar", { enabled: false }),
      ],
    });
    const h = harness({ target: given });
    expect(await h.actions.installInstance(given)).toBe(true);
    expect(h.calls.map(([name, args]) => [name, args.files])).toEqual([
      ["install_files", []],
      ["write_overrides", overrides],
    ]);
    expect(h.current().content.map((item) => item.status)).toEqual(["installed", "planned"]);
    expect(h.jobs.map((job) => [job.phase, job.files])).toEqual([["queued", []], ["complete", []]]);
  });

  it.each([
    ["install_files", ["install_files"], ["queued", "failed"]],
    ["write_overrides", ["install_files", "write_overrides"], ["queued", "complete"]],
  ])("leaves every status when %s fails and reports the back end's text", async (failing, called, phases) => {
    const given = instance({ overrides, content: [planned("BBBBBBBB", "mods/b.jar")] });
    const h = harness({ target: given, replies: { [failing]: () => failure(BUSY) } });
    expect(await h.actions.installInstance(given)).toBe(false);
    expect(h.calls.map(([name]) => name)).toEqual(called);
    expect(h.jobs.map((job) => job.phase)).toEqual(phases);
    expect(h.notices).toEqual([texts.INSTALL_FAILED_PREFIX + BUSY]);
    expect(h.current()).toBe(given);
    expect(h.operations).toEqual([texts.DOWNLOADING, null]);
  });

  it("writes back the content of the instance it was given, over other changes", async () => {
    const given = instance({ content: [planned("BBBBBBBB", "mods/b.jar")] });
    let finish = (_: Result<null>) => {};
    const h = harness({ target: given, replies: { install_files: () => new Promise((resolve) => (finish = resolve)) } });
    const installing = h.actions.installInstance(given);
    await Promise.resolve();
    h.host.updateInstance(given.id, (current) => ({ ...current, name: "Umbenannt", content: [] }));
    finish(ok(null));
    expect(await installing).toBe(true);
    expect(h.current().name).toBe("Umbenannt");
    expect(h.current().content.map((item) => [item.id, item.status])).toEqual([["BBBBBBBB", "installed"]]);
  });

  it("in browser preview tells where files are installed", async () => {
    const h = harness({ desktop: false });
    expect(await h.actions.installInstance(h.current())).toBe(false);
    expect(h.notices).toEqual([texts.INSTALL_IN_DESKTOP_APP]);
    expect(h.calls).toEqual([]);
  });
});

describe("setContentEnabled", () => {
  const stored = instance({
    content: [
      contentItem({ id: "AAAAAAAA", files: [{ path: "mods/a.jar", url: `${CDN}/a.jar`, sha512: SHA512 }, { path: "mods/a-lib.jar", url: `${CDN}/b.jar`, sha512: SHA512 }] }),
      planned("BBBBBBBB", "mods/b.jar"),
      contentItem({ id: "CCCCCCCC", type: "modpack", files: [{ path: "config/c.cfg", url: `${CDN}/c.cfg`, sha512: SHA512 }] }),
    ],
  });

  it.each<[string, string[], boolean, unknown[], string]>([
    ["an installed item with its stored paths", ["AAAAAAAA"], false, [["set_content_enabled", { instanceId: stored.id, paths: ["mods/a.jar", "mods/a-lib.jar"], enabled: false }]], texts.DISABLING],
    ["a planned item by its flag alone", ["BBBBBBBB"], false, [], texts.DISABLING],
    ["a modpack file without a command", ["CCCCCCCC"], true, [], texts.ENABLING],
  ])("switches %s", async (_, ids, enabled, calls, busyText) => {
    const h = harness({ target: stored });
    await h.actions.setContentEnabled(stored, ids, enabled);
    expect(h.calls).toEqual(calls);
    expect(h.current().content.filter((item) => ids.includes(item.id)).every((item) => item.enabled === enabled)).toBe(true);
    expect(h.operations).toEqual([busyText, null]);
  });

  it("leaves the flags when the back end refuses, with its text", async () => {
    const h = harness({ target: stored, replies: { set_content_enabled: () => failure("Bitte den laufenden Download abwarten.") } });
    await h.actions.setContentEnabled(stored, ["AAAAAAAA"], false);
    expect(h.notices).toEqual(["Bitte den laufenden Download abwarten."]);
    expect(h.current()).toBe(stored);
  });

  it("in browser preview only changes the flags; while busy does nothing", async () => {
    const preview = harness({ desktop: false, target: stored });
    await preview.actions.setContentEnabled(stored, ["AAAAAAAA"], false);
    expect([preview.calls, preview.current().content[0]!.enabled]).toEqual([[], false]);
    const busy = harness({ target: stored });
    busy.busyWith(texts.DOWNLOADING);
    await busy.actions.setContentEnabled(stored, ["AAAAAAAA"], false);
    expect([busy.calls, busy.current()]).toEqual([[], stored]);
  });
});

const packIndex = (name = "Abenteuer") =>
  JSON.stringify({
    formatVersion: 1,
    game: "minecraft",
    name,
    versionId: "1.0",
    dependencies: { minecraft: "1.21.1", "fabric-loader": "0.16.5" },
    files: [{ path: "mods/a.jar", hashes: { sha512: SHA512 }, downloads: [`${CDN}/data/AAAAAAAA/versions/BBBBBBBB/a.jar`] }],
  });
const validPack = () => buildZip([{ name: "modrinth.index.json", data: packIndex() }, { name: "overrides/options.txt", data: "fov:70" }]);

describe("importInstanceFile", () => {
  it("adds the pack and installs its content and overrides in desktop mode", async () => {
    const h = harness({ target: null });
    await h.actions.importInstanceFile(new File([validPack()], "Abenteuer.mrpack"));
    expect(h.added).toHaveLength(1);
    const made = h.added[0]!;
    expect(h.calls.map(([name]) => name)).toEqual(["install_files", "write_overrides"]);
    expect(h.current(made.id).content[0]!.status).toBe("installed");
    expect(h.notices).toEqual([texts.INSTALLED]);
    expect(h.operations).toEqual([texts.CHECKING_MODPACK, texts.DOWNLOADING, null, null]);
  });

  it("re-imports its own export as a second instance; in browser preview it only adds it", async () => {
    const h = harness({ target: null, desktop: false });
    await h.actions.importInstanceFile(new File([validPack()], "a.mrpack"));
    const first = h.added[0]!;
    await h.actions.importInstanceFile(new File([JSON.stringify(first, null, 2)], "a.kest.json"));
    expect(h.added).toHaveLength(2);
    expect(h.added[1]!.id).not.toBe(first.id);
    expect({ ...h.added[1]!, id: "", createdAt: "" }).toEqual({ ...first, id: "", createdAt: "" });
    expect(h.notices).toEqual([texts.IMPORTED_FOR_DESKTOP, texts.IMPORTED_FOR_DESKTOP]);
  });

  it.each<[string, () => File, string]>([
    ["another ending", () => new File(["{}"], "a.MRPACK"), texts.WRONG_FILE_KIND],
    ["a broken archive", () => new File(["PK no zip"], "a.mrpack"), "invalid zip data"],
    ["an archive without an index", () => new File([buildZip([{ name: "a", data: "b" }])], "a.mrpack"), texts.NO_INDEX],
    ["an archive over 64 MiB, unread", () => new File([new Uint8Array(64 * 1024 * 1024 + 1)], "a.mrpack"), texts.ARCHIVE_TOO_LARGE],
    ["an instance file that is no JSON", () => new File(["{"], "a.lumo.json"), "JSON"],
  ])("refuses %s with one notice and adds nothing", async (_, file, message) => {
    const h = harness({ target: null });
    await h.actions.importInstanceFile(file());
    expect(h.added).toEqual([]);
    expect(h.notices).toHaveLength(1);
    expect(h.notices[0]!.startsWith(texts.IMPORT_FAILED_PREFIX)).toBe(true);
    expect(h.notices[0]).toContain(message);
    expect(h.operations).toEqual([texts.CHECKING_MODPACK, null]);
  });
});

async function sha512Of(bytes: Uint8Array) {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-512", bytes as Uint8Array<ArrayBuffer>));
  return Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
}

describe("catalogue modpacks", () => {
  const PACK_ID = "PackId01";
  async function catalogue(file: Record<string, unknown>, served: Response | (() => Response), desktop = true) {
    const bytes = validPack();
    const sha512 = (await sha512Of(bytes)).toUpperCase();
    const fixture = modrinthFixture({
      intercept: (path) =>
        path.startsWith(`/project/${PACK_ID}/version`)
          ? new Response(JSON.stringify([{ id: "V1", files: [{ filename: "other.zip", primary: false, url: `${CDN}/o.zip`, hashes: {} }, { filename: "pack.mrpack", primary: true, url: `${CDN}/data/${PACK_ID}/pack.mrpack`, hashes: { sha512 }, ...file }] }]))
          : undefined,
    });
    const fetched: string[] = [];
    const h = harness({
      desktop,
      fixture,
      fetch: async (url) => {
        fetched.push(url);
        return typeof served === "function" ? served() : served;
      },
    });
    await h.actions.addProject({ project_id: PACK_ID, project_type: "modpack", title: "Pack", icon_url: `${CDN}/icon.png` }, undefined);
    return { ...h, fetched, bytes };
  }

  it("downloads the primary .mrpack, checks its SHA-512 and adds it with the hit's icon", async () => {
    const bytes = validPack();
    const h = await catalogue({}, () => new Response(bytes));
    expect(h.fetched).toEqual([`${CDN}/data/${PACK_ID}/pack.mrpack`]);
    expect(h.added.map((made) => [made.name, made.icon])).toEqual([["Abenteuer", `${CDN}/icon.png`]]);
    expect(h.notices).toEqual([texts.INSTALLED]);
    expect(h.operations[0]).toBe(texts.READING_MODPACK);
    expect(h.operations.at(-1)).toBe(null);
  });

  it("in browser preview adds the pack without installing", async () => {
    const h = await catalogue({}, () => new Response(validPack()), false);
    expect([h.added.length, h.calls, h.notices]).toEqual([1, [], [texts.MODPACK_ADDED]]);
  });

  it.each<[string, Record<string, unknown>, () => Response, string]>([
    ["a file that is no .mrpack", { filename: "pack.zip" }, () => new Response(""), texts.NO_MRPACK],
    ["a file on another host", { url: "https://example.com/pack.mrpack" }, () => new Response(""), texts.UNSUPPORTED_SOURCE],
    ["a file over plain HTTP", { url: "http://cdn.modrinth.com/pack.mrpack" }, () => new Response(""), texts.UNSUPPORTED_SOURCE],
    ["a failed download", {}, () => new Response("", { status: 404 }), texts.DOWNLOAD_FAILED],
    ["an announced length over 64 MiB", {}, () => new Response("x", { headers: { "content-length": String(64 * 1024 * 1024 + 1) } }), texts.DOWNLOAD_TOO_LARGE],
    ["another checksum", { hashes: { sha512: "ab".repeat(64) } }, () => new Response(validPack()), texts.CHECKSUM_MISMATCH],
    ["a reply without a body", {}, () => new Response(null), texts.DOWNLOAD_UNREADABLE],
  ])("refuses %s with its bare text", async (_, file, served, message) => {
    const h = await catalogue(file, served);
    expect([h.added, h.notices]).toEqual([[], [message]]);
    expect(h.operations.at(-1)).toBe(null);
  });

  it("cancels a download once more than the limit has arrived", async () => {
    let cancelled = false;
    let pulled = 0;
    const body = new ReadableStream<Uint8Array>({
      pull(controller) {
        pulled += 1;
        controller.enqueue(new Uint8Array(400));
      },
      cancel() {
        cancelled = true;
      },
    });
    await expect(downloadModpack(`${CDN}/p.mrpack`, async () => new Response(body), 1000)).rejects.toThrow(texts.DOWNLOAD_TOO_LARGE);
    expect(cancelled).toBe(true);
    expect(pulled).toBeLessThan(6);
    const exact = await downloadModpack(`${CDN}/p.mrpack`, async () => new Response(new Uint8Array(1000)), 1000);
    expect(exact.length).toBe(1000);
  });
});
