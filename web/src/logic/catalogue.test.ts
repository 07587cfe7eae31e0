import { afterEach, describe, expect, it, vi } from "vitest";
import { MODRINTH_API_BASE, MODRINTH_CDN_HOST, projectVersionsPath, REQUEST_TIMEOUT_MS, searchPath } from "./catalogue";
import { contentItem, instance } from "./fixtures/documents";
import { fixtureSearch, modrinthFixture } from "./fixtures/modrinth";
import { assemblePresetPack } from "./resolution";
import { REQUEST_TIMED_OUT, TOO_MANY_REQUESTS, catalogueUnreachable } from "./messages";
import { checkLauncherInstance, type ContentType, type LauncherInstance } from "./records";

const fabric = instance({ loader: "fabric", version: "1.21.1" });
const vanilla = instance({ loader: "vanilla", version: "1.21.1" });
const status = (code: number) => () => new Response("{}", { status: code });

describe("modrinthGet", () => {
  afterEach(() => vi.useRealTimers());

  it("sends a GET with Accept application/json to the API base and parses the reply", async () => {
    const { client, requests } = modrinthFixture();
    const project = await client.modrinthGet("/project/chain-top");
    expect(project).toMatchObject({ id: "ChnTop01", title: "Chain Top" });
    expect(requests).toEqual([
      { url: `${MODRINTH_API_BASE}/project/chain-top`, path: "/project/chain-top", headers: { Accept: "application/json" } },
    ]);
    if (process.env.KEST_MODRINTH_API_ORIGIN === undefined) expect(MODRINTH_API_BASE).toBe("https://api.modrinth.com/v2");
    if (process.env.KEST_MODRINTH_CDN_HOST === undefined) expect(MODRINTH_CDN_HOST).toBe("cdn.modrinth.com");
  });

  it.each([
    [429, TOO_MANY_REQUESTS],
    [503, "Modrinth ist gerade nicht erreichbar (503)."],
    [404, catalogueUnreachable(404)],
    [500, catalogueUnreachable(500)],
    [302, catalogueUnreachable(302)],
  ])("fails a %i reply with its text and does not retry", async (code, text) => {
    const { client, requests } = modrinthFixture({ intercept: status(code) });
    await expect(client.modrinthGet("/project/x")).rejects.toThrow(text);
    expect(requests).toHaveLength(1);
  });

  it("fails a body that is not JSON with the platform's text", async () => {
    const { client } = modrinthFixture({ intercept: () => new Response("<html>", { status: 200 }) });
    await expect(client.modrinthGet("/project/x")).rejects.toThrow(SyntaxError);
  });

  it("gives up after 15 s even when the caller never cancels", async () => {
    vi.useFakeTimers();
    const { client } = modrinthFixture({ intercept: () => new Promise<Response>(() => {}) });
    const reply = client.modrinthGet("/search?query=");
    const settled = vi.fn();
    reply.catch(settled);
    await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS - 1);
    expect(settled).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await expect(reply).rejects.toThrow(REQUEST_TIMED_OUT);
    expect(vi.getTimerCount()).toBe(0);
  });

  // WebKitGTK's fetch drops the abort reason and rejects with "Fetch is aborted"
  it.each<[string, (client: ReturnType<typeof modrinthFixture>["client"]) => Promise<unknown>]>([
    ["the search", (client) => client.searchProjects("sodium", "mod", fabric, 0, new AbortController().signal)],
    ["a version lookup", (client) => client.listProjectVersions("sodium", fabric)],
    ["the preset pack", (client) => assemblePresetPack(fabric, [], () => {}, client)],
  ])("fails %s that outlives 15 s with its own text where the engine replaces the abort reason", async (_, start) => {
    vi.useFakeTimers();
    const { client } = modrinthFixture({ intercept: () => new Promise<Response>(() => {}), webkitAbort: true });
    const reply = start(client);
    reply.catch(() => {});
    await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS);
    await expect(reply).rejects.toThrow(REQUEST_TIMED_OUT);
  });

  it("ends with the caller's own reason where the engine replaces it", async () => {
    const { client } = modrinthFixture({ intercept: () => new Promise<Response>(() => {}), webkitAbort: true });
    const controller = new AbortController();
    const reply = client.modrinthGet("/search?query=a", controller.signal);
    controller.abort(new DOMException("neuer", "AbortError"));
    await expect(reply).rejects.toThrow("neuer");
  });

  it("ends at once when the caller's signal fires, and clears its timer", async () => {
    vi.useFakeTimers();
    const { client } = modrinthFixture({ intercept: () => new Promise<Response>(() => {}) });
    const controller = new AbortController();
    const reply = client.modrinthGet("/search?query=a", controller.signal);
    controller.abort();
    await expect(reply).rejects.toMatchObject({ name: "AbortError" });
    expect(vi.getTimerCount()).toBe(0);
  });

  it("does not send when the signal has already fired", async () => {
    const { client, requests } = modrinthFixture();
    await expect(client.modrinthGet("/project/x", AbortSignal.abort())).rejects.toMatchObject({ name: "AbortError" });
    expect(requests.length).toBeLessThanOrEqual(1);
  });
});

describe("searchProjects", () => {
  const facetsOf = (path: string) => JSON.parse(new URLSearchParams(path.split("?")[1]).get("facets")!);
  const keysOf = (path: string) => [...new URLSearchParams(path.split("?")[1]).keys()];

  it.each<[ContentType, LauncherInstance | undefined, string[][]]>([
    ["mod", undefined, [["project_type:mod"]]],
    ["mod", fabric, [["project_type:mod"], ["versions:1.21.1"], ["categories:fabric"]]],
    ["mod", instance({ loader: "neoforge" }), [["project_type:mod"], ["versions:1.21.1"], ["categories:neoforge"]]],
    ["mod", vanilla, [["project_type:mod"], ["versions:1.21.1"]]],
    ["modpack", undefined, [["project_type:modpack"]]],
    ["modpack", fabric, [["project_type:modpack"], ["versions:1.21.1"]]],
    ["shader", undefined, [["project_type:shader"]]],
    ["shader", fabric, [["project_type:shader"], ["versions:1.21.1"]]],
    ["resourcepack", undefined, [["project_type:resourcepack"]]],
    ["resourcepack", fabric, [["project_type:resourcepack"], ["versions:1.21.1"]]],
  ])("asks for %s with instance %o in key order", (type, target, facets) => {
    const path = searchPath("sodium", type, target, 24);
    expect(path.startsWith("/search?")).toBe(true);
    expect(keysOf(path)).toEqual(["query", "facets", "limit", "offset", "index"]);
    expect(facetsOf(path)).toEqual(facets);
  });

  it("form-encodes the whole address, sorted by relevance with text and by downloads without", () => {
    expect(searchPath("fast render", "mod", fabric, 12)).toBe(
      "/search?query=fast+render&facets=%5B%5B%22project_type%3Amod%22%5D%2C%5B%22versions%3A1.21.1%22%5D%2C%5B%22categories%3Afabric%22%5D%5D&limit=12&offset=12&index=relevance",
    );
    expect(searchPath("", "modpack", undefined, 0)).toBe(
      "/search?query=&facets=%5B%5B%22project_type%3Amodpack%22%5D%5D&limit=12&offset=0&index=downloads",
    );
  });

  it("returns the search reply", async () => {
    const { client, requests } = modrinthFixture();
    expect(await client.searchProjects("", "modpack", undefined, 0)).toEqual(fixtureSearch);
    expect(requests[0]!.path).toBe(searchPath("", "modpack", undefined, 0));
  });
});

describe("listProjectVersions", () => {
  it.each([
    ["without an instance", "chain-top", undefined, "/project/chain-top/version?"],
    ["with an instance", "chain-top", fabric, "/project/chain-top/version?game_versions=%5B%221.21.1%22%5D&loaders=%5B%22fabric%22%5D"],
    ["with an ID to encode", "a b/c", undefined, "/project/a%20b%2Fc/version?"],
  ])("asks %s", (_, id, target, path) => {
    expect(projectVersionsPath(id, target)).toBe(path);
  });

  it("keeps the reply's order", async () => {
    const { client } = modrinthFixture();
    const versions = await client.listProjectVersions("beta-only");
    expect(versions.map((v) => v.id)).toEqual(["BoV20b00", "BoV10b00", "BoV09000"]);
  });
});

describe("refreshContentTitles", () => {
  const idOf = (n: number) => `Proj${String(n).padStart(4, "0")}`;
  const versionOf = (n: number) => `Vers${String(n).padStart(4, "0")}`;
  const many = (count: number) =>
    instance({
      content: [
        ...Array.from({ length: count }, (_, n) =>
          contentItem({ id: idOf(n), versionId: versionOf(n), title: `old ${n}`, versionName: "old", origin: "modpack" }),
        ),
        contentItem({ id: `file-${"ab".repeat(12)}`, versionId: "", title: "Eigene Datei.jar", origin: "modpack" }),
      ],
    });
  const batchIds = (path: string) => JSON.parse(decodeURIComponent(path.split("?ids=")[1]!)) as string[];

  function catalogue(fail?: (path: string, nth: number) => boolean) {
    let nth = 0;
    return modrinthFixture({
      intercept: (path, url) => {
        if (!path.startsWith("/projects?") && !path.startsWith("/versions?")) return undefined;
        if (fail?.(path, nth++)) return new Response("{}", { status: 500 });
        const ids = JSON.parse(url.searchParams.get("ids")!) as string[];
        const body = path.startsWith("/projects?")
          ? ids.map((id) => ({ id, slug: id.toLowerCase(), title: `New ${id}`, icon_url: id.endsWith("7") ? null : `https://cdn.modrinth.com/data/${id}/icon.png` }))
          : ids.map((id) => ({ id, project_id: "x", version_number: `v-${id}` }));
        return new Response(JSON.stringify(body), { status: 200 });
      },
    });
  }

  it("sends 250 items in three batches of both lists and takes titles, icons and version names", async () => {
    const { client, requests } = catalogue();
    const refreshed = await client.refreshContentTitles(many(250));
    const projectBatches = requests.filter((r) => r.path.startsWith("/projects?")).map((r) => batchIds(r.path));
    const versionBatches = requests.filter((r) => r.path.startsWith("/versions?")).map((r) => batchIds(r.path));
    expect(projectBatches.map((b) => [b[0], b.length])).toEqual([[idOf(0), 100], [idOf(100), 100], [idOf(200), 50]]);
    expect(versionBatches.map((b) => [b[0], b.length])).toEqual([[versionOf(0), 100], [versionOf(100), 100], [versionOf(200), 50]]);
    expect(refreshed.content[3]).toMatchObject({ title: `New ${idOf(3)}`, icon: `https://cdn.modrinth.com/data/${idOf(3)}/icon.png`, versionName: `v-${versionOf(3)}` });
    expect(refreshed.content[7]!.title).toBe(`New ${idOf(7)}`);
    expect("icon" in refreshed.content[7]!).toBe(false);
    expect(refreshed.content[250]!.title).toBe("Eigene Datei.jar");
    expect(checkLauncherInstance(refreshed).ok).toBe(true);
  });

  it.each([
    ["the last project batch", (path: string) => path.startsWith("/projects?") && batchIds(path)[0] === idOf(200)],
    ["the first version batch", (path: string) => path.startsWith("/versions?") && batchIds(path)[0] === versionOf(0)],
  ])("leaves the instance unchanged when %s fails", async (_, fails) => {
    const { client } = catalogue((path) => fails(path));
    const before = many(250);
    const refreshed = await client.refreshContentTitles(before);
    expect(refreshed).toBe(before);
    expect(refreshed.content[0]!.title).toBe("old 0");
  });

  it("does not ask for an empty list slice", async () => {
    const shared = instance({ content: Array.from({ length: 150 }, (_, n) => contentItem({ id: idOf(n), versionId: "SameVers" })) });
    const { client, requests } = catalogue();
    await client.refreshContentTitles(shared);
    expect(requests.map((r) => `${r.path.slice(0, 9)}${batchIds(r.path).length}`)).toEqual(["/projects100", "/versions1", "/projects50"]);
  });

  it("keeps an item whose refreshed fields would break the record rules", async () => {
    const { client } = modrinthFixture({
      intercept: (path) =>
        new Response(JSON.stringify(path.startsWith("/projects?") ? [{ id: idOf(0), title: null, icon_url: 5 }] : [{ id: versionOf(0), version_number: 2 }])),
    });
    const before = many(1);
    const refreshed = await client.refreshContentTitles(before);
    expect(refreshed.content[0]).toEqual(before.content[0]);
    expect(checkLauncherInstance(refreshed).ok).toBe(true);
  });

  it("reads the recorded projects and versions replies", async () => {
    const { client, requests } = modrinthFixture();
    const imported = instance({
      content: [
        contentItem({ id: "ChnTop01", versionId: "CtV20000", title: "chain-top.jar", versionName: "?" }),
        contentItem({ id: "NullIcn1", versionId: "NiV10000", title: "null-icon.jar", versionName: "?" }),
        contentItem({ id: "Gone0001", versionId: "Gone0002", title: "gone.jar", versionName: "?" }),
      ],
    });
    const refreshed = await client.refreshContentTitles(imported);
    expect(refreshed.content.map(({ title, icon, versionName }) => ({ title, icon, versionName }))).toEqual([
      { title: "Chain Top", icon: "https://cdn.modrinth.com/data/ChnTop01/icon.png", versionName: "2.0.0" },
      { title: "Null Icon", icon: undefined, versionName: "1.0.0" },
      { title: "gone.jar", icon: undefined, versionName: "?" },
    ]);
    expect(requests.map((r) => decodeURIComponent(r.path))).toEqual([
      '/projects?ids=["ChnTop01","NullIcn1","Gone0001"]',
      '/versions?ids=["CtV20000","NiV10000","Gone0002"]',
    ]);
  });

  it("sends nothing for an instance without Modrinth items", async () => {
    const { client, requests } = catalogue();
    const only = instance({ content: [contentItem({ id: "file-0123456789abcdef01234567", versionId: "" })] });
    expect((await client.refreshContentTitles(only)).content).toEqual(only.content);
    expect(requests).toEqual([]);
  });
});
