// cmake --install into a fresh prefix: the launcher, its desktop entry and its icons; the entry
// starts the installed program, whose window's class is the entry's StartupWMClass; the uninstall
// leaves the prefix as it was.
import assert from "node:assert/strict";
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, realpathSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { differences, ICON_FILE, imagesOf, windowIcons } from "./icon_images.mjs";
import { BUILD, waitFor } from "./webdriver.mjs";

const ID = "app.lumoclient.launcher";
// what the build folder keeps of an install; a person's own install must survive the test's
const RECORDS = ["install_manifest.txt", "install_folders.txt"];

// Every entry under `root`, "d " for a folder and "f " for anything else, sorted.
function tree(root, at = "") {
  return readdirSync(join(root, at), { withFileTypes: true })
    .flatMap((entry) => {
      const path = join(at, entry.name);
      return entry.isDirectory() ? [`d ${path}`, ...tree(root, path)] : [`f ${path}`];
    })
    .sort();
}

// The [Desktop Entry] group as key → value, with the string escapes undone.
function desktopEntry(text) {
  const entry = {};
  let group = null;
  for (const line of text.split("\n")) {
    if (/^\[.*\]$/.test(line)) group = line;
    else if (group === "[Desktop Entry]" && line.includes("=")) {
      const value = line.slice(line.indexOf("=") + 1);
      entry[line.slice(0, line.indexOf("="))] = value.replace(/\\(.)/g, (_, c) => ({ s: " ", n: "\n", t: "\t", r: "\r" })[c] ?? c);
    }
  }
  return entry;
}

// The Exec value as an argument vector: words split at spaces, a word in double quotes with
// \" \` \$ \\ escaped inside, %% for a percent sign.
function execArguments(exec) {
  const words = [];
  const pattern = /"((?:[^"\\]|\\.)*)"|(\S+)/g;
  for (let match; (match = pattern.exec(exec)); ) {
    const word = match[1] !== undefined ? match[1].replace(/\\(["`$\\])/g, "$1") : match[2];
    words.push(word.replaceAll("%%", "%"));
  }
  return words;
}

const windowOf = (pid) => {
  try {
    return execFileSync("xdotool", ["search", "--all", "--pid", String(pid), "--name", "^Kest Client$"], { encoding: "utf8" }).trim().split("\n")[0] || null;
  } catch {
    return null;
  }
};

describe("the install step", () => {
  // a space in the prefix: the entry's Exec quotes the path
  let root, prefix, before_, kept, icons;
  before(() => {
    root = mkdtempSync(join(tmpdir(), "kest-install-"));
    prefix = join(root, "my prefix");
    // folders that were there before stay, with what they hold
    mkdirSync(join(prefix, "share", "applications"), { recursive: true });
    writeFileSync(join(prefix, "share", "applications", "other.desktop"), "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n");
    mkdirSync(join(prefix, "bin"));
    before_ = tree(prefix);
    kept = join(root, "kept");
    mkdirSync(kept);
    for (const name of RECORDS) if (existsSync(join(BUILD, name))) copyFileSync(join(BUILD, name), join(kept, name));
    for (const name of RECORDS) rmSync(join(BUILD, name), { force: true });
    icons = imagesOf(ICON_FILE);
    execFileSync("cmake", ["--install", BUILD, "--prefix", prefix], { stdio: ["ignore", "ignore", "pipe"] });
  });
  after(() => {
    for (const name of RECORDS) {
      rmSync(join(BUILD, name), { force: true });
      if (existsSync(join(kept, name))) copyFileSync(join(kept, name), join(BUILD, name));
    }
    rmSync(root, { recursive: true, force: true });
  });

  it("installs the launcher, its desktop entry and its icons in the hicolor theme, and nothing else", () => {
    const sizes = icons.map((image) => image.width);
    const wanted = [
      "f bin/kest-client",
      `f share/applications/${ID}.desktop`,
      "f share/applications/other.desktop",
      ...sizes.map((size) => `f share/icons/hicolor/${size}x${size}/apps/${ID}.png`),
    ].sort();
    assert.deepEqual(tree(prefix).filter((entry) => entry.startsWith("f ")), wanted);
    assert.equal(statSync(join(prefix, "bin", "kest-client")).mode & 0o111, 0o111);
    for (const image of icons) {
      const png = join(prefix, "share", "icons", "hicolor", `${image.width}x${image.width}`, "apps", `${ID}.png`);
      assert.equal(differences(imagesOf(png), [image]), null, png);
    }
  });

  it("writes a desktop entry that desktop-file-validate has nothing to say about", () => {
    const file = join(prefix, "share", "applications", `${ID}.desktop`);
    const validated = spawnSync("desktop-file-validate", [file], { encoding: "utf8" });
    assert.equal(validated.status, 0);
    assert.equal(validated.stdout + validated.stderr, "");
    const entry = desktopEntry(readFileSync(file, "utf8"));
    assert.deepEqual(entry, {
      Type: "Application",
      Name: "Kest Client",
      Exec: `"${join(prefix, "bin", "kest-client")}"`,
      Icon: ID,
      StartupWMClass: ID,
    });
  });

  it("starts the installed program from the entry's Exec, in a window of the entry's StartupWMClass", async () => {
    const entry = desktopEntry(readFileSync(join(prefix, "share", "applications", `${ID}.desktop`), "utf8"));
    const [program, ...args] = execArguments(entry.Exec);
    const data = join(root, "data");
    const child = spawn(program, args, { env: { ...process.env, XDG_DATA_HOME: data }, stdio: "ignore" });
    const ended = new Promise((resolve) => child.once("exit", resolve));
    try {
      const id = await waitFor(() => windowOf(child.pid), { timeout: 20000, what: "the installed program's window" });
      assert.equal(realpathSync(`/proc/${child.pid}/exe`), join(prefix, "bin", "kest-client"));
      const wmClass = execFileSync("xprop", ["-id", id, "WM_CLASS"], { encoding: "utf8" });
      assert.equal(wmClass.trim(), `WM_CLASS(STRING) = "${ID}", "${entry.StartupWMClass}"`);
      assert.equal(differences(windowIcons(id), icons), null);
    } finally {
      child.kill();
      await ended;
    }
  });

  it("is undone by the uninstall, which leaves the prefix as it was", () => {
    execFileSync("cmake", ["--build", BUILD, "--target", "uninstall"], { stdio: ["ignore", "ignore", "pipe"] });
    assert.deepEqual(tree(prefix), before_);
  });
});
