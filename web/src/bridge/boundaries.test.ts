// Only the bridge folder reaches the shell; the logic folder stays free of React and of the bridge.
import { readdirSync, readFileSync } from "node:fs";
import { join, relative, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const sourceRoot = fileURLToPath(new URL("..", import.meta.url));

function sources(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return sources(path);
    return /\.(ts|tsx)$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

const files = sources(sourceRoot).map((path) => ({ path: relative(sourceRoot, path).split(sep).join("/"), text: readFileSync(path, "utf8") }));

describe("module boundaries", () => {
  it("finds the sources", () => {
    expect(files.some((f) => f.path === "bridge/bridge.ts")).toBe(true);
    expect(files.some((f) => f.path === "logic/state.ts")).toBe(true);
  });

  it("lets only bridge/ touch the shell channel", () => {
    const offenders = files.filter((f) => !f.path.startsWith("bridge/") && /__KEST_SHELL__|messageHandlers/.test(f.text));
    expect(offenders.map((f) => f.path)).toEqual([]);
  });

  it("lets components and hooks reach the bridge only through its context", () => {
    // the update service is one object for the page, made once from the shell's updater
    const service = "components/update/updates.ts";
    const offenders = files.filter(
      (f) => /^(components|hooks)\//.test(f.path) && f.path !== service && /import\s+\{[^}]*\}\s+from\s+["'][./]*bridge\/bridge["']/.test(f.text),
    );
    expect(offenders.map((f) => f.path)).toEqual([]);
  });

  it("keeps logic/ free of React and of the bridge", () => {
    const offenders = files.filter(
      (f) => f.path.startsWith("logic/") && /from\s+["'](?:react(?:-dom)?(?:\/[^"']*)?|[./]*bridge(?:\/[^"']*)?)["']/.test(f.text),
    );
    expect(offenders.map((f) => f.path)).toEqual([]);
  });
});
