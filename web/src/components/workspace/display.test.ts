import { describe, expect, it } from "vitest";
import { contentItem, instance } from "../../logic/fixtures/documents";
import { acceptedName, formatCount, paging, sortContent } from "./display";
import { startupProgress, startupStatus } from "../frame/startup";

describe("formatCount", () => {
  it.each([
    [0, "0"],
    [9999, "9.999"],
    [10_000, "10.000"],
    [12_345, "12.345"],
    [1_250_000, "1,3 Mio."],
  ])("%d reads %s", (value, text) => {
    expect(formatCount(value).replace(/\u00a0/g, " ")).toBe(text);
  });
});

describe("paging", () => {
  it.each([
    [0, 12, false, null],
    [0, 13, false, { page: 1, pages: 2, canGoBack: false, canGoOn: true }],
    [12, 13, false, { page: 2, pages: 2, canGoBack: true, canGoOn: false }],
    [12, 36, true, { page: 2, pages: 3, canGoBack: false, canGoOn: false }],
  ])("offset %d of %d (loading %s)", (offset, total, loading, expected) => {
    expect(paging(offset, total, loading)).toEqual(expected);
  });
});

describe("sortContent", () => {
  const world = instance({
    createdAt: "2026-02-01T00:00:00.000Z",
    content: [
      contentItem({ id: "AAAAAAA1", title: "Zebra", addedAt: "2026-03-01T00:00:00.000Z" }),
      contentItem({ id: "AAAAAAA2", title: "Öl", addedAt: "2026-01-01T00:00:00.000Z" }),
      contentItem({ id: "AAAAAAA3", title: "ober", addedAt: undefined }),
    ],
  });
  it.each([
    ["name-asc", ["ober", "Öl", "Zebra"]],
    ["name-desc", ["Zebra", "Öl", "ober"]],
    ["time-asc", ["Öl", "ober", "Zebra"]],
    ["time-desc", ["Zebra", "ober", "Öl"]],
  ] as const)("%s", (sort, titles) => {
    const before = world.content.map((item) => item.title);
    expect(sortContent(world, sort).map((item) => item.title)).toEqual(titles);
    expect(world.content.map((item) => item.title)).toEqual(before);
  });
});

describe("acceptedName", () => {
  it.each([
    ["Neue Welt", "Neue Welt"],
    ["  Welt ", "  Welt "],
    ["   ", null],
    ["", null],
  ])("%j → %j", (text, name) => {
    expect(acceptedName(text)).toBe(name);
  });
});

describe("start-up figures", () => {
  it.each([
    [false, false, true, 0, "Instanzen und Einstellungen laden"],
    [true, false, true, 40, "Anmeldung vorbereiten"],
    [true, true, true, 65, "Gespeicherte Sitzung prüfen"],
    [false, true, false, 60, "Instanzen und Einstellungen laden"],
    [true, true, false, 100, "Dein Launcher ist bereit"],
  ])("loaded %s, configured %s, restoring %s", (loaded, configured, restoring, progress, text) => {
    expect(startupProgress({ loaded, configured, restoring })).toBe(progress);
    expect(startupStatus({ loaded, configured, restoring })).toBe(text);
  });
});
