// The page's list of calls and the back end's table name the same launcher commands, and the page calls
// only the shell's own calls that the shell grants and answers. The build writes the table and the
// grant from the back end's own data (tools/command_list.cpp).
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { expect, it } from "vitest";
import { commands, shellCalls } from "./commands";

type TableRow = { name: string; runs: "sync" | "async"; window: boolean };

const repoFile = (path: string) => readFileSync(new URL(`../../../${path}`, import.meta.url), "utf8");

function backEnd(): { commands: TableRow[]; granted: string[] } {
  const path = fileURLToPath(new URL("../../../build/generated/command_table.json", import.meta.url));
  if (!existsSync(path)) throw new Error(`${path} is missing: build the back end first (scripts/build.sh)`);
  return JSON.parse(readFileSync(path, "utf8"));
}

const SHELL_CALL = /^plugin:[a-z_]+\|[a-z_]+$/;

it("knows every launcher command of the back end's table, and no other", () => {
  const rows = backEnd().commands;
  const names = rows.map((row) => row.name);
  expect(new Set(names).size).toBe(names.length);
  const launcher = names.filter((name) => !name.startsWith("plugin:"));
  expect(Object.keys(commands).sort()).toEqual([...launcher].sort());
  // every other row is a shell call by its full name
  expect(names.filter((name) => name.startsWith("plugin:") && !SHELL_CALL.test(name))).toEqual([]);
});

it("types only shell calls that the table answers as shell calls and the grant admits", () => {
  const { commands: rows, granted } = backEnd();
  const answered = new Set(rows.filter((row) => row.name.startsWith("plugin:")).map((row) => row.name));
  const admitted = new Set(granted);
  const typed = Object.keys(shellCalls);
  expect(typed).toContain("plugin:updater|check");
  expect(typed.filter((name) => !answered.has(name) || !admitted.has(name))).toEqual([]);
});

/** Every "plugin:NAME|COMMAND" the page calls: the interface's sources and the page-side bridge of the shell. */
function pageShellCalls(): string[] {
  const folder = fileURLToPath(new URL("..", import.meta.url));
  const sources = readdirSync(folder, { recursive: true, encoding: "utf8" })
    .filter((path) => /\.tsx?$/.test(path) && !/\.test\.tsx?$/.test(path))
    .map((path) => readFileSync(join(folder, path), "utf8"));
  sources.push(repoFile("src/platform/page/shell_bridge.js"));
  return [...new Set(sources.flatMap((text) => [...text.matchAll(/["'`](plugin:[a-z_]+\|[a-z_]+)["'`]/g)].map((m) => m[1])))];
}

it("calls only the shell's own commands that the grant admits and the table answers", () => {
  const calls = pageShellCalls();
  expect(calls).toEqual(expect.arrayContaining(["plugin:updater|check", "plugin:event|listen", "plugin:window|start_dragging"]));
  const { commands: rows, granted } = backEnd();
  const answered = new Set(rows.map((row) => row.name));
  const admitted = new Set(granted);
  expect(calls.filter((name) => !admitted.has(name))).toEqual([]);
  expect(calls.filter((name) => !answered.has(name))).toEqual([]);
});

it("answers no shell call that the grant refuses", () => {
  const { commands: rows, granted } = backEnd();
  const admitted = new Set(granted);
  expect(rows.filter((row) => row.name.startsWith("plugin:") && !admitted.has(row.name)).map((row) => row.name)).toEqual([]);
});
