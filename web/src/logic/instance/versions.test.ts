import { afterEach, describe, expect, it, vi } from "vitest";
import { webkitAbortError } from "../fixtures/modrinth";
import { failure, ok } from "../result";
import { EMPTY_LIST, MANIFEST_TIMEOUT_MS, MANIFEST_UNREACHABLE, MANIFEST_URL, filterVersions, loadGameVersions, presetVersion, type GameVersion, type VersionSource } from "./versions";

const manifest = {
  latest: { release: "1.21.1" },
  versions: [
    { id: "24w33a", type: "snapshot", url: "u" },
    { id: "1.21.1", type: "release" },
    { id: 7, type: "release" },
    { id: "1.20.1", type: "release" },
    { id: "1.20-pre1", type: "snapshot" },
    { id: "b1.7.3", type: "old_beta" },
    { id: "x", type: "pending" },
    null,
    { id: "a1.2.6", type: "old_alpha" },
  ],
};
const kept: GameVersion[] = [
  { id: "24w33a", type: "snapshot" },
  { id: "1.21.1", type: "release" },
  { id: "1.20.1", type: "release" },
  { id: "1.20-pre1", type: "snapshot" },
  { id: "b1.7.3", type: "old_beta" },
  { id: "a1.2.6", type: "old_alpha" },
];

function source(desktop: boolean, reply: unknown, fetchReply?: () => Promise<Response>): VersionSource & { asked: string[] } {
  const asked: string[] = [];
  return {
    asked,
    desktop,
    call: (async (name: string) => (asked.push(name), reply)) as never,
    fetch: async (url, init) => {
      asked.push(url);
      if (init?.signal?.aborted) throw init.signal.reason;
      return fetchReply ? fetchReply() : new Response(JSON.stringify(reply));
    },
  };
}

describe("loadGameVersions", () => {
  afterEach(() => vi.useRealTimers());

  it("keeps the entries with a text id and a known type, in the manifest's order", async () => {
    const desktop = source(true, ok(manifest));
    expect(await loadGameVersions(desktop)).toEqual(kept);
    expect(desktop.asked).toEqual(["get_game_manifest"]);
    const preview = source(false, manifest);
    expect(await loadGameVersions(preview)).toEqual(kept);
    expect(preview.asked).toEqual([MANIFEST_URL]);
  });

  it.each<[string, VersionSource, string]>([
    ["the back end's text", source(true, failure("Minecraft-Versionsliste ungültig.")), "Minecraft-Versionsliste ungültig."],
    ["an empty list", source(true, ok({ versions: [] })), EMPTY_LIST],
    ["a list that is none", source(false, { versions: "x" }), EMPTY_LIST],
    ["a failed reply in the preview", source(false, null, async () => new Response("", { status: 503 })), MANIFEST_UNREACHABLE],
    ["the request's own error", source(false, null, () => Promise.reject(new TypeError("Load failed"))), "Load failed"],
  ])("fails with %s", async (_, from, message) => {
    await expect(loadGameVersions(from)).rejects.toThrow(message);
  });

  it("fails a preview request that outlives 15 s with its own text where the engine replaces the abort reason", async () => {
    vi.useFakeTimers();
    const preview: VersionSource = {
      desktop: false,
      call: (async () => ok(manifest)) as never,
      fetch: (_, init) =>
        new Promise((_resolve, reject) => init?.signal?.addEventListener("abort", () => reject(webkitAbortError()))),
    };
    const reply = loadGameVersions(preview);
    reply.catch(() => {});
    await vi.advanceTimersByTimeAsync(MANIFEST_TIMEOUT_MS);
    await expect(reply).rejects.toThrow(MANIFEST_UNREACHABLE);
  });

  it("ends the preview request with the cancel signal", async () => {
    const controller = new AbortController();
    controller.abort(new DOMException("neuer", "AbortError"));
    await expect(loadGameVersions(source(false, manifest), controller.signal)).rejects.toThrow("neuer");
  });
});

describe("filterVersions", () => {
  it.each<[string, Parameters<typeof filterVersions>[2], string[]]>([
    ["", "all", kept.map((v) => v.id)],
    ["", "release", ["1.21.1", "1.20.1"]],
    ["", "snapshot", ["24w33a", "1.20-pre1"]],
    ["", "legacy", ["b1.7.3", "a1.2.6"]],
    [" 1.20 ", "all", ["1.20.1", "1.20-pre1"]],
    ["PRE", "snapshot", ["1.20-pre1"]],
    ["1.20", "legacy", []],
  ])("%j under %s", (search, kind, ids) => {
    expect(filterVersions(kept, search, kind).map((v) => v.id)).toEqual(ids);
  });

  it("presets the newest release, else 26.3", () => {
    expect(presetVersion(kept)).toBe("1.21.1");
    expect(presetVersion([{ id: "24w33a", type: "snapshot" }])).toBe("26.3");
  });
});
