import { describe, expect, it } from "vitest";
import { installedFontList, probeFonts } from "./fonts";

const UI = 'Inter, "Segoe UI Variable", "Segoe UI", sans-serif';

describe("font lists cut to the installed families", () => {
  it("probes each named family over both baselines, after the baselines themselves", () => {
    expect(probeFonts(["Inter", '"Segoe UI"'])).toEqual([
      "72px monospace",
      "72px serif",
      "72px Inter, monospace",
      "72px Inter, serif",
      '72px "Segoe UI", monospace',
      '72px "Segoe UI", serif',
    ]);
  });

  // widths: the two baselines, then each named family over each baseline
  it.each([
    { case: "none installed", widths: [10, 12, 10, 12, 10, 12, 10, 12], list: "sans-serif" },
    { case: "the second installed", widths: [10, 12, 10, 12, 11, 13, 10, 12], list: '"Segoe UI Variable", sans-serif' },
    { case: "drawn like one baseline but not the other", widths: [10, 12, 10, 12, 10, 12, 10, 11], list: '"Segoe UI", sans-serif' },
    { case: "all installed", widths: [10, 12, 11, 13, 11, 13, 11, 13], list: UI },
    { case: "widths that do not fit the list", widths: [10, 12, 10, 12], list: UI },
  ])("$case", ({ widths, list }) => {
    expect(installedFontList(UI, widths)).toBe(list);
  });

  it("keeps a list of the generic family alone", () => {
    expect(installedFontList("monospace", [10, 12])).toBe("monospace");
  });
});
