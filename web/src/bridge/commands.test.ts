// The page's command list and the back end's command table name the same commands, and the page calls
// only the shell's own commands that the shell grants and answers.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { expect, it } from "vitest";
import { commands } from "./commands";

/** The names of the rows of `kCommands` in the shell's command table. */
function backEndCommands(): string[] {
  const source = readFileSync(new URL("../../../src/shell/command_table.cpp", import.meta.url), "utf8");
  const table = /\bkCommands\[\]\s*=\s*\{([\s\S]*?)\n\};/.exec(source);
  if (!table) throw new Error("no kCommands table in src/shell/command_table.cpp");
  // each row begins with the command's name as a string literal
  return [...table[1].matchAll(/\{\s*"([^"]+)"\s*,/g)].map((row) => row[1]);
}

it("knows every command of the back end's table, and no other", () => {
  const table = backEndCommands();
  expect(table.length).toBeGreaterThan(0);
  expect(new Set(table).size).toBe(table.length);
  expect(Object.keys(commands).sort()).toEqual([...table].sort());
});

const repoFile = (path: string) => readFileSync(new URL(`../../../${path}`, import.meta.url), "utf8");

/** Every "plugin:NAME|COMMAND" the page calls: the interface's sources and the page-side bridge of the shell. */
function pageShellCalls(): string[] {
  const folder = fileURLToPath(new URL("..", import.meta.url));
  const sources = readdirSync(folder, { recursive: true, encoding: "utf8" })
    .filter((path) => /\.tsx?$/.test(path) && !/\.test\.tsx?$/.test(path))
    .map((path) => readFileSync(join(folder, path), "utf8"));
  sources.push(repoFile("src/platform/page/shell_bridge.js"));
  return [...new Set(sources.flatMap((text) => [...text.matchAll(/["'`](plugin:[a-z_]+\|[a-z_]+)["'`]/g)].map((m) => m[1])))];
}

/** The commands of the grant in src/shell/permissions.cpp: rows {"plugin", {"command", …}}. */
function grantedShellCommands(): Set<string> {
  const grant = /\bkGrant\[\]\s*=\s*\{([\s\S]*?)\n\};/.exec(repoFile("src/shell/permissions.cpp"));
  if (!grant) throw new Error("no kGrant table in src/shell/permissions.cpp");
  return new Set(
    [...grant[1].matchAll(/\{\s*"([a-z_]+)"\s*,\s*\{([^}]*)\}/g)].flatMap(([, plugin, list]) =>
      [...list.matchAll(/"([a-z_]+)"/g)].map(([, command]) => `plugin:${plugin}|${command}`),
    ),
  );
}

/** The commands Shell::shell_command answers: each `command == "…"` with the `plugin == "…"` before it. */
function answeredShellCommands(): Set<string> {
  const body = /void Shell::shell_command\([\s\S]*?\n\}\n/.exec(repoFile("src/shell/shell.cpp"));
  if (!body) throw new Error("no Shell::shell_command in src/shell/shell.cpp");
  const answered = new Set<string>();
  let plugin = "";
  for (const [, kind, name] of body[0].matchAll(/\b(plugin|command) == "([a-z_]+)"/g)) {
    if (kind === "plugin") plugin = name;
    else answered.add(`plugin:${plugin}|${name}`);
  }
  return answered;
}

it("calls only the shell's own commands that the grant admits and the shell answers", () => {
  const calls = pageShellCalls();
  expect(calls).toEqual(expect.arrayContaining(["plugin:updater|check", "plugin:event|listen", "plugin:window|start_dragging"]));
  const granted = grantedShellCommands();
  const answered = answeredShellCommands();
  expect(calls.filter((name) => !granted.has(name))).toEqual([]);
  expect(calls.filter((name) => !answered.has(name))).toEqual([]);
});
