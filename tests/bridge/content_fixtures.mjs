// Instance folders for the content tests: where they live and what they hold.
import { createHash } from "node:crypto";
import { mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { afterEach, beforeEach } from "node:test";
import { makeHome, startBridge } from "./harness.mjs";

export const INSTANCE_ID = "67e55044-10b1-426f-9247-bb680e5fe0c8";

export function instanceDir(home, id = INSTANCE_ID) {
  return join(home.dataDir, "instances", id.toLowerCase());
}

export function writeFiles(root, files) {
  for (const [path, content] of Object.entries(files)) {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), content);
  }
}

// Relative path -> SHA-256 of the file, or "<dir>"; large files stay out of memory only in
// the sense that each is read once.
export function snapshotTree(root) {
  const entries = {};
  const walk = (dir, prefix) => {
    let names;
    try {
      names = readdirSync(dir, { withFileTypes: true });
    } catch {
      return;
    }
    for (const entry of names) {
      const rel = prefix ? `${prefix}/${entry.name}` : entry.name;
      const full = join(dir, entry.name);
      if (entry.isDirectory()) {
        entries[rel] = "<dir>";
        walk(full, rel);
      } else {
        entries[rel] = createHash("sha256").update(readFileSync(full)).digest("hex");
      }
    }
  };
  walk(root, "");
  return entries;
}

// An instance folder as a commit of mods/a.jar (replaced), mods/b.jar (new) and mods/c.jar
// (replaced) leaves it when its process is killed after the second file moved in; `rolledBack`
// is what the folder holds once the commit is undone.
export function interruptedCommit(dir) {
  const journal = { steps: [{ backup: "0", path: "mods/a.jar" }, { backup: null, path: "mods/b.jar" }, { backup: "2", path: "mods/c.jar" }] };
  writeFiles(dir, {
    "mods/a.jar": "new a", "mods/b.jar": "new b", "mods/c.jar": "old c",
    ".tmpKILLED/0": "old a", ".tmpKILLED/2": "old c", ".tmpKILLED/journal": JSON.stringify(journal),
  });
  return { rolledBack: { mods: "<dir>", "mods/a.jar": sha256("old a"), "mods/c.jar": sha256("old c") } };
}

const sha256 = (text) => createHash("sha256").update(text).digest("hex");

export function tmpEntries(root) {
  try {
    return readdirSync(root).filter((name) => name.startsWith(".tmp"));
  } catch {
    return [];
  }
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits (bounded) until `check()` holds.
export async function until(check, { timeout = 10000, step = 10, what = "condition" } = {}) {
  const end = Date.now() + timeout;
  while (!check()) {
    if (Date.now() > end) throw new Error(`${what} not reached within ${timeout} ms`);
    await sleep(step);
  }
}

// A fresh home and bridge for every test of the calling file; `args()` gives the switches.
export function freshBridgePerTest(args = () => []) {
  const current = {};
  beforeEach(() => {
    current.home = makeHome();
    current.bridge = startBridge({ home: current.home, args: args() });
  });
  afterEach(async () => {
    await current.bridge.close();
    current.home.cleanup();
  });
  return current;
}

// Relative path -> size, inode and change time: cheap enough for folders of large files.
export function statTree(root) {
  const entries = {};
  const walk = (dir, prefix) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const rel = prefix ? `${prefix}/${entry.name}` : entry.name;
      const info = statSync(join(dir, entry.name));
      entries[rel] = entry.isDirectory() ? "<dir>" : `${info.size}:${info.ino}:${info.ctimeMs}`;
      if (entry.isDirectory()) walk(join(dir, entry.name), rel);
    }
  };
  walk(root, "");
  return entries;
}
