// Only the bridge folder reaches the shell; components and hooks reach the bridge through its context,
// and the logic folder stays free of React and of the bridge (ESLint's import rules, checked here).
import { readdirSync, readFileSync } from "node:fs";
import { join, relative, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { ESLint } from "eslint";
import { beforeAll, describe, expect, it } from "vitest";

const webRoot = fileURLToPath(new URL("../..", import.meta.url));
const sourceRoot = join(webRoot, "src");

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

  it("sends every call to the shell through the typed call of bridge.ts", () => {
    const offenders = files.filter((f) => f.path !== "bridge/bridge.ts" && /\binvoke\s*\(/.test(f.text));
    expect(offenders.map((f) => f.path)).toEqual([]);
  });

  const eslint = new ESLint({ cwd: webRoot });
  // loading the configuration and its plugins takes long on a busy machine
  beforeAll(() => eslint.calculateConfigForFile(join(sourceRoot, "App.tsx")), 120_000);
  it.each([
    { file: "components/account/Panel.tsx", code: 'import * as bridge from "../../bridge/bridge";', refused: true },
    { file: "components/account/Panel.tsx", code: 'import bridge from "../../bridge/bridge";', refused: true },
    { file: "components/account/Panel.tsx", code: 'import { createBridge } from "../../bridge/bridge";', refused: true },
    { file: "components/account/Panel.tsx", code: 'import { createShellUpdater } from "../../bridge/updater";', refused: true },
    { file: "components/account/Panel.tsx", code: 'import { commands } from "../../bridge/commands";', refused: true },
    { file: "components/account/Panel.tsx", code: 'export * from "../../bridge/bridge";', refused: true },
    { file: "components/workspace/pages/Page.tsx", code: 'import * as updater from "../../../bridge/updater";', refused: true },
    { file: "hooks/useThing.ts", code: 'import { createBridge } from "../bridge/bridge";', refused: true },
    { file: "components/account/Panel.tsx", code: 'import { useBridge } from "../../bridge/BridgeContext";', refused: false },
    { file: "components/account/Panel.tsx", code: 'import type { Value } from "../../bridge/commands";', refused: false },
    { file: "components/account/Panel.tsx", code: 'import { type Call } from "../../bridge/bridge";', refused: false },
    { file: "components/update/updates.ts", code: 'import { call, shellEvents } from "../../bridge/bridge";', refused: false },
    { file: "logic/sorting.ts", code: 'import type { Value } from "../bridge/commands";', refused: true },
    { file: "logic/sorting.ts", code: 'import * as bridge from "../bridge/bridge";', refused: true },
    { file: "logic/sorting.ts", code: 'import { useState } from "react";', refused: true },
    { file: "logic/sorting.ts", code: 'import { createRoot } from "react-dom/client";', refused: true },
    { file: "logic/sorting.ts", code: 'import { instanceLabel } from "./records";', refused: false },
  ])("$file: $code refused: $refused", async ({ file, code, refused }) => {
    const [result] = await eslint.lintText(`${code}\n`, { filePath: join(sourceRoot, file) });
    const found = result.messages.filter((m) => m.ruleId === "@typescript-eslint/no-restricted-imports");
    expect(found.length > 0).toBe(refused);
  });
});
