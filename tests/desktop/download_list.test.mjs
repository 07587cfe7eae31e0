// The unfolded file list of a download job in the real window ("Dateien anzeigen"): jobs of 20 and
// 251 files, installed from the CDN stand-in, list every shown path at least one text line high and
// scroll inside the list, at the window's own size and near its minimum. Pictures go to a
// temporary folder.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { patternChunks, patternSha512, startHttpsServer, testCertificates } from "../bridge/https_services.mjs";
import { enterWorkspace, instanceRecord, painted, startLauncher, waitFor } from "./webdriver.mjs";

const SHOTS = process.env.KEST_SHOTS ?? join(tmpdir(), "kest-shots");
mkdirSync(SHOTS, { recursive: true });
const FILE_LENGTH = 1024;
const LISTED = 80;

// one planned mod of `count` files
function instanceWith(n, name, count) {
  const files = Array.from({ length: count }, (_, i) => ({
    path: `mods/${name.toLowerCase()}-datei-${String(i + 1).padStart(3, "0")}.jar`,
    url: `https://cdn.modrinth.com/data/${name}/${i}.jar`,
    sha512: patternSha512(FILE_LENGTH),
  }));
  const item = { id: `Proj${n}000`.slice(0, 8), title: `${name}-Paket`, versionId: "Ver00001", versionName: "1.0.0", type: "mod", files, status: "planned", enabled: true };
  return instanceRecord(`67e55044-10b1-426f-9247-00000000000${n}`, name, { content: [item] });
}

// for each unfolded list: its box, its rows' heights against one line of its text, and its scrolling
const MEASURE = `
  return [...document.querySelectorAll(".download-job details[open]")].map((details) => {
    const list = details.querySelector("ul");
    const rows = [...list.querySelectorAll("li")];
    const line = (row) => {
      const range = document.createRange();
      range.selectNodeContents(row);
      return Math.max(...[...range.getClientRects()].map((r) => r.height));
    };
    const before = list.scrollTop;
    list.scrollTop = list.scrollHeight;
    const scrolled = list.scrollTop;
    const last = rows.at(-1).getBoundingClientRect(), box = list.getBoundingClientRect();
    const lastShown = last.top >= box.top - 1 && last.bottom <= box.bottom + 1;
    list.scrollTop = before;
    return {
      title: details.closest(".download-job").querySelector("strong").textContent,
      rows: rows.length,
      short: rows.filter((row) => row.getBoundingClientRect().height + 0.5 < line(row)).length,
      listHeight: box.height,
      scrollable: list.scrollHeight > list.clientHeight,
      scrolled,
      lastShown,
      more: details.querySelector("p")?.textContent ?? null,
    };
  });`;

describe("the file list of a download job", () => {
  let launcher, root, services;
  const run = (script, ...args) => launcher.execute(script, args);
  const click = (selector, text) =>
    run(`const el = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]);
      if (!el) throw new Error("nothing to click: " + arguments[0] + " " + arguments[1]); el.click();`, selector, text);

  before(async () => {
    root = mkdtempSync(join(tmpdir(), "kest-downloads-"));
    services = await startHttpsServer((req, res) => {
      res.writeHead(200, { "content-length": String(FILE_LENGTH) });
      for (const chunk of patternChunks(FILE_LENGTH)) res.write(chunk);
      res.end();
    });
    const dataDir = join(root, "app.lumoclient.launcher");
    mkdirSync(dataDir);
    const instances = [instanceWith(1, "Zwanzig", 20), instanceWith(2, "Achtzig", 80), instanceWith(3, "Viele", 251)];
    const settings = { onboardingDone: true, updateChecks: false, glass: 90, motion: false, snapshots: false, displayName: "Spieler" };
    writeFileSync(join(dataDir, "state.json"), JSON.stringify({ schemaVersion: 1, instances, settings }));
    launcher = await startLauncher({
      env: { XDG_DATA_HOME: root, KEST_TEST_CA: testCertificates().caFile, KEST_TEST_CONNECT_TO: services.connectTo("cdn.modrinth.com") },
    });
    await enterWorkspace(launcher);
  });
  after(async () => {
    await launcher?.close();
    await services?.close();
    rmSync(root, { recursive: true, force: true });
  });

  it("lists each shown path on its own line and scrolls inside the list, at 20, 80 and 251 files", async () => {
    for (const name of ["Zwanzig", "Achtzig", "Viele"]) {
      await click(".sidebar-instance-open strong", name);
      await waitFor(() => run("return !!document.querySelector('.content-row')"), { what: `${name}'s content` });
      await click("button", "Dateien installieren");
      await waitFor(() => run("return [...document.querySelectorAll('.content-status')].every((s) => s.textContent === 'Installiert')"), {
        timeout: 60000,
        what: `${name} installed`,
      });
    }
    await click(".nav-item > span", "Einstellungen");
    await click(".settings-category", "Downloads");
    await waitFor(() => run("return document.querySelectorAll('.download-job').length === 3"), { what: "three jobs" });
    await run("document.querySelectorAll('.download-job details').forEach((d) => (d.open = true))");
    for (const [width, height] of [[1440, 940], [1000, 720]]) {
      await launcher.setRect({ width, height });
      await waitFor(() => run("return innerWidth === arguments[0] && innerHeight === arguments[1]", width, height), { what: `${width} × ${height}` });
      const lists = await run(MEASURE);
      const byCount = Object.fromEntries(lists.map((list) => [list.title.split(" · ")[1], list]));
      for (const [count, rows, more] of [["20 Dateien", 20, null], ["80 Dateien", LISTED, null], ["251 Dateien", LISTED, "Weitere 171 Dateien."]]) {
        const list = byCount[count];
        const at = `${count} at ${width} × ${height}`;
        assert.ok(list, `${at}: job shown (${lists.map((l) => l.title)})`);
        assert.equal(list.rows, rows, `${at}: rows listed`);
        assert.equal(list.short, 0, `${at}: rows lower than one line of their text`);
        assert.ok(list.listHeight <= 180.5, `${at}: the list keeps its 180 px (${list.listHeight})`);
        assert.ok(list.scrollable && list.scrolled > 0 && list.lastShown, `${at}: scrolls to its last row ${JSON.stringify(list)}`);
        assert.equal(list.more, more, at);
      }
      for (const count of [20, 251]) {
        await run(`[...document.querySelectorAll(".download-job")].find((j) => j.querySelector("strong").textContent.endsWith(arguments[0]))
          .scrollIntoView({ block: "center" })`, `${count} Dateien`);
        // the X server's picture: WebDriver's screenshot stalls here now and then
        await painted(launcher);
        execFileSync("import", ["-window", "root", join(SHOTS, `downloads-${count}-files-${width}x${height}.png`)]);
      }
    }
  });
});
