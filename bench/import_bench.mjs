// Modpack import benchmark in the real window: a 64 MiB archive (index, small overrides and large
// entries the import skips) is chosen in the import chooser through the driver; prints the time from the choice to the
// new instance, the web process's peak memory above its level before the archive was made, and the
// longest gap of a timer loop on the page (its longest task) while the import ran.
// Goals: at most 1.5 s, at most 3 × the archive's size, no task over 250 ms.
// Run by hand: scripts/headless.sh node bench/import_bench.mjs [runs]
import { execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { LAUNCHER, startLauncher, waitFor } from "../tests/desktop/webdriver.mjs";
import { children } from "./processes.mjs";

const runs = Number(process.argv[2] ?? 3);
const ARCHIVE_BYTES = 64 * 1024 * 1024;


const commandOf = (pid) => readFileSync(`/proc/${pid}/comm`, "utf8").trim();
const rssKiB = (pid) => Number(readFileSync(`/proc/${pid}/status`, "utf8").match(/^VmRSS:\s+(\d+)/m)[1]);

// A stored-only zip of exactly `size` bytes: the index of 300 files, 200 small overrides, and large
// entries under "server-overrides/" that the import skips.
function makeArchive(size) {
  const entries = [
    {
      name: "modrinth.index.json",
      data: Buffer.from(
        JSON.stringify({
          formatVersion: 1,
          game: "minecraft",
          name: "Bench Pack",
          versionId: "1.0",
          dependencies: { minecraft: "1.21.1", "fabric-loader": "0.16.5" },
          files: Array.from({ length: 300 }, (_, i) => ({
            path: `mods/mod-${i}.jar`,
            hashes: { sha512: "ab".repeat(64) },
            downloads: [`https://cdn.modrinth.com/data/AAAAAAAA/versions/BBBBBBBB/mod-${i}.jar`],
          })),
        }),
      ),
    },
  ];
  for (let i = 0; i < 200; i++) entries.push({ name: `overrides/config/file-${i}.txt`, data: Buffer.from(`x=${i}` + "\n".repeat(5000)) });
  const fillerName = (i) => `server-overrides/mods/filler-${String(i).padStart(2, "0")}.jar`;
  const overhead = (list) => list.reduce((sum, e) => sum + 76 + 2 * Buffer.byteLength(e.name) + e.data.length, 22);
  const fillers = 40;
  let spare = size - overhead(entries) - fillers * (76 + 2 * fillerName(0).length);
  for (let i = 0; i < fillers; i++) {
    const length = i === fillers - 1 ? spare : Math.floor(spare / (fillers - i));
    spare -= length;
    entries.push({ name: fillerName(i), data: Buffer.alloc(length, i) });
  }
  const parts = [];
  const central = [];
  let offset = 0;
  for (const e of entries) {
    const name = Buffer.from(e.name);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0); local.writeUInt16LE(20, 4); local.writeUInt16LE(0x800, 6);
    local.writeUInt32LE(e.data.length, 18); local.writeUInt32LE(e.data.length, 22); local.writeUInt16LE(name.length, 26);
    parts.push(local, name, e.data);
    const record = Buffer.alloc(46);
    record.writeUInt32LE(0x02014b50, 0); record.writeUInt16LE(20, 4); record.writeUInt16LE(20, 6); record.writeUInt16LE(0x800, 8);
    record.writeUInt32LE(e.data.length, 20); record.writeUInt32LE(e.data.length, 24); record.writeUInt16LE(name.length, 28);
    record.writeUInt32LE(offset, 42);
    central.push(record, name);
    offset += 30 + name.length + e.data.length;
  }
  const directory = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0); end.writeUInt16LE(entries.length, 8); end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12); end.writeUInt32LE(offset, 16);
  return Buffer.concat([...parts, directory, end]);
}

// Runs in the page before the choice: watches the operation banner and a timer loop. The catalogue's
// title refresh answers at once with nothing, so that the time is the import's own.
const WATCH = `
const catalogue = "https://api.modrinth.com/v2/";
const realFetch = window.fetch;
window.fetch = (url, init) => (String(url).startsWith(catalogue) ? Promise.resolve(new Response("[]")) : realFetch(url, init));
const input = document.querySelector("input[data-import-chooser]");
let longest = 0, last = performance.now(), running = true;
(function tick() { const now = performance.now(); longest = Math.max(longest, now - last); last = now; if (running) setTimeout(tick, 0); })();
let started = 0;
window.__benchResult = new Promise((resolve) => {
  input.addEventListener("change", () => { started = performance.now(); longest = 0; last = started; }, { capture: true, once: true });
  window.__benchFinish = (outcome) => { running = false; resolve({ ms: performance.now() - started, longestTaskMs: longest, outcome }); };
});
const finish = (outcome) => window.__benchFinish(outcome);
const observer = new MutationObserver(() => {
  const text = document.body.innerText;
  // after the import the desktop installs at once; with no CDN here that install fails quickly
  if (/Instanz importiert\.|Dateien werden heruntergeladen und geprüft|Installation fehlgeschlagen/.test(text)) { observer.disconnect(); finish("imported"); }
  else if (text.includes("Import fehlgeschlagen")) { observer.disconnect(); finish(text.match(/Import fehlgeschlagen[^\\n]*/)[0]); }
});
observer.observe(document.body, { subtree: true, childList: true, characterData: true });
`;
const RESULT = "const done = arguments[arguments.length - 1]; window.__benchResult.then(done);";

async function intoWorkspace(session) {
  await waitFor(async () => (await session.execute("return document.readyState")) === "complete", { timeout: 20000, what: "page load" });
  await waitFor(
    () =>
      session.execute(`
        if (document.querySelector(".workspace")) return true;
        const preview = [...document.querySelectorAll("button")].find((b) => /Ohne Anmeldung/.test(b.textContent));
        preview?.click();
        return false;`),
    { timeout: 20000, what: "workspace" },
  );
}

async function measure() {
  const home = mkdtempSync(join(tmpdir(), "kest-import-bench-"));
  mkdirSync(join(home, "data"), { recursive: true });
  const session = await startLauncher({ env: { XDG_DATA_HOME: join(home, "data") } });
  try {
    await intoWorkspace(session);
    const pid = Number(execFileSync("pgrep", ["-n", "-f", `^${LAUNCHER}`], { encoding: "utf8" }).trim());
    const web = children(pid).find((child) => commandOf(child).startsWith("WebKitWebProces"));
    await session.execute(WATCH);
    const baseline = rssKiB(web);
    let peak = baseline;
    const sampler = setInterval(() => (peak = Math.max(peak, rssKiB(web))), 10);
    await session.chooseFile("input[data-import-chooser]", archive);
    const result = await session.executeAsync(RESULT);
    clearInterval(sampler);
    peak = Math.max(peak, rssKiB(web));
    return { ...result, peakMiB: (peak - baseline) / 1024 };
  } finally {
    await session.close();
    rmSync(home, { recursive: true, force: true });
  }
}

const archive = join(mkdtempSync(join(tmpdir(), "kest-import-archive-")), "bench.mrpack");
writeFileSync(archive, makeArchive(ARCHIVE_BYTES));
if (statSync(archive).size !== ARCHIVE_BYTES) throw new Error("archive of the wrong size");
const results = [];
for (let i = 0; i < runs; i++) results.push(await measure());
rmSync(dirname(archive), { recursive: true, force: true });
for (const r of results)
  console.log(`${r.outcome}: ${r.ms.toFixed(0)} ms, peak memory +${r.peakMiB.toFixed(0)} MiB, longest task ${r.longestTaskMs.toFixed(0)} ms`);
const worst = (key) => Math.max(...results.map((r) => r[key]));
console.log(
  `worst of ${runs}: ${worst("ms").toFixed(0)} ms (goal ≤ 1500), +${worst("peakMiB").toFixed(0)} MiB (goal ≤ ${(3 * ARCHIVE_BYTES) / 1048576}), ` +
    `longest task ${worst("longestTaskMs").toFixed(0)} ms (goal ≤ 250)`,
);
