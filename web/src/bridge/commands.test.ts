// The page's command list and the back end's command table name the same commands.
import { readFileSync } from "node:fs";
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
