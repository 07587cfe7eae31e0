// The layout in the real window, as numbers: the breakpoint table over a sweep of window widths,
// then every screen and dialog at the window's own size and near its minimum, with nothing wider
// than its column, the sidebar's labels and loader lines whole, the settings search's placeholder
// whole, the three covers in one row, one hero, the page's own confirmation and the update hint
// clear of the buttons. Pictures go to a temporary folder.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { patternChunks, patternSha512, startHttpsServer, testCertificates } from "../bridge/https_services.mjs";
import { BUILD, enterWorkspace, instanceRecord, startLauncher, untilScreen, waitFor } from "./webdriver.mjs";

const SHOTS = process.env.KEST_SHOTS ?? join(tmpdir(), "kest-shots");
mkdirSync(SHOTS, { recursive: true });

const CDN = "https://cdn.modrinth.com";
const MANIFEST = "https://piston-meta.mojang.com/mc/game/version_manifest_v2.json";
const FILE_LENGTH = 4096;

// the build's first update endpoint, which the stand-in answers
function updateEndpoint() {
  const cache = join(BUILD, "CMakeCache.txt");
  const line = existsSync(cache) && readFileSync(cache, "utf8").match(/^KEST_UPDATE_ENDPOINT_RELEASE:STRING=(.*)$/m);
  return new URL(line ? line[1] : "https://github.com/kestclient/kest-client/releases/latest/download/latest.json");
}

const file = (name, sha512) => ({ path: `mods/${name}.jar`, url: `${CDN}/data/${name}/${name}.jar`, sha512 });
const item = (id, title, status, enabled = true) => ({
  id, title, versionId: "Ver00001", versionName: "1.0.2", type: "mod", files: [file(id, "ab".repeat(64))], status, enabled,
});
const instance = (n, name, cover, content = [], fields = {}) =>
  instanceRecord(`67e55044-10b1-426f-9247-00000000000${n}`, name, { cover, content, ...fields });
// one job of two files: the first arrives whole, the second fails its check
const planned = { ...item("lithium", "Lithium", "planned"), files: [file("lithium", patternSha512(FILE_LENGTH)), file("broken", "cd".repeat(64))] };
const instances = [
  instance(1, "Survival", "forest", [item("sodium", "Sodium", "installed"), item("iris", "Iris Shaders", "installed", false), planned]),
  instance(2, "Create Abenteuer", "alpine"),
  // the longest loader name with a long version: both stay readable in the sidebar
  instance(3, "Mondbasis", "moon", [], { loader: "neoforge", version: "1.21.10" }),
];
const settings = { onboardingDone: true, updateChecks: false, glass: 90, motion: true, snapshots: false, displayName: "Spieler" };

// Catalogue replies, answered inside the page: long titles and descriptions, as the catalogue has them.
const CATALOGUE = `
  const titles = ["Fabulously Optimized", "Create: Above and Beyond Extended Edition", "Cobblemon"];
  const description = "Ein sehr langer Beschreibungstext, der weit über drei Zeilen hinausgeht, damit die Karte ihn abschneiden muss. ".repeat(3);
  const icon = "data:image/svg+xml," + encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8" fill="#5d8fd6"/></svg>');
  window.fetch = async (address) => {
    const url = new URL(address);
    if (url.pathname !== "/v2/search") return new Response("{}", { status: 404 });
    const type = /project_type:(\\w+)/.exec(url.searchParams.get("facets") ?? "")?.[1] ?? "mod";
    const hits = Array.from({ length: 12 }, (_, i) => ({
      project_id: "Hit" + String(i).padStart(5, "0"), project_type: type, slug: "hit-" + i, author: "kest", title: titles[i % 3],
      description, categories: [], display_categories: [], versions: ["26.3"], downloads: 123456 * (i + 1), follows: 1,
      icon_url: i % 2 ? icon : null, date_created: "2024-05-01T10:00:00Z", date_modified: "2024-05-01T10:00:00Z",
      latest_version: "v", license: "MIT", client_side: "required", server_side: "optional", gallery: [],
    }));
    return new Response(JSON.stringify({ hits, offset: 0, limit: 12, total_hits: 40 }), { headers: { "content-type": "application/json" } });
  };`;

// Page-side measurements, installed once.
const HELPERS = `
  // user and catalogue texts that may end in an ellipsis where they don't fit
  const FREE_TEXT = ".instance-name, .project-title, .sidebar-instance-text, .content-text, .hero-content h1, .version-list";
  const describe = (el) => {
    const name = el.tagName.toLowerCase() + (typeof el.className === "string" && el.className ? "." + el.className.trim().split(/\\s+/).join(".") : "");
    return name + " " + el.scrollWidth + ">" + el.clientWidth + " " + JSON.stringify((el.textContent ?? "").trim().slice(0, 40));
  };
  const visible = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== "hidden";
  window.__layout = {
    // elements in the given places whose content is wider than their box
    wide(selector) {
      const out = [];
      for (const root of document.querySelectorAll(selector))
        for (const el of [root, ...root.querySelectorAll("*")]) {
          if (el.clientWidth === 0 || el.scrollWidth <= el.clientWidth || !visible(el)) continue;
          if (getComputedStyle(el).textOverflow === "ellipsis" && el.closest(FREE_TEXT)) continue;
          out.push(describe(el));
        }
      return out;
    },
    tracks(selector) {
      const el = document.querySelector(selector);
      if (!el) return null;
      const widths = getComputedStyle(el).gridTemplateColumns.split(" ").map(parseFloat);
      const padding = parseFloat(getComputedStyle(el).paddingLeft) + parseFloat(getComputedStyle(el).paddingRight);
      return { widths, width: el.clientWidth - padding };
    },
    frame() {
      const style = (selector) => document.querySelector(selector) && getComputedStyle(document.querySelector(selector));
      const width = (selector) => document.querySelector(selector)?.getBoundingClientRect().width;
      return {
        viewport: innerWidth,
        sidebar: width(".sidebar"),
        panel: width(".profile-panel"),
        panelPadding: style(".profile-panel").padding,
        mainPadding: style(".main-content").padding,
        title: style(".main-content h1")?.fontSize,
        profileName: style(".account-name")?.fontSize,
      };
    },
    // the rectangles of what the selector finds, rounded
    rects(selector) {
      return [...document.querySelectorAll(selector)].filter(visible).map((el) => {
        const r = el.getBoundingClientRect();
        return { left: Math.round(r.left), top: Math.round(r.top), right: Math.round(r.right), bottom: Math.round(r.bottom) };
      });
    },
    // buttons of the main area under the update hint, with the main area scrolled to its end
    underHint() {
      const hint = document.querySelector(".update-available")?.getBoundingClientRect();
      const main = document.querySelector(".main-content");
      main.scrollTop = main.scrollHeight;
      const hit = [...main.querySelectorAll("button, a, input, select")].filter((el) => {
        const r = el.getBoundingClientRect();
        return visible(el) && r.bottom > hint.top && r.top < hint.bottom && r.right > hint.left && r.left < hint.right;
      });
      const out = hit.map(describe);
      main.scrollTop = 0;
      return out;
    },
    settingRows() {
      const panel = document.querySelector(".settings-content").getBoundingClientRect().width;
      const rows = [...document.querySelectorAll(".setting-row")].filter(visible).map((row) => {
        const text = row.querySelector(".setting-text").getBoundingClientRect();
        const control = row.lastElementChild.getBoundingClientRect();
        return { title: row.querySelector("strong").textContent, below: control.top >= text.bottom - 1, text: text.width, width: row.getBoundingClientRect().width };
      });
      return { panel, rows };
    },
    // the placeholder's width in its field's font against the room the field leaves for it
    placeholder(selector) {
      const input = document.querySelector(selector);
      const context = document.createElement("canvas").getContext("2d");
      context.font = getComputedStyle(input).font;
      return { text: Math.ceil(context.measureText(input.placeholder).width), room: input.clientWidth };
    },
    // the sidebar's loader lines cut by their ellipsis, and the profile face touching the name
    sideLines() {
      const cut = [...document.querySelectorAll(".sidebar-instance-text small")].filter((el) => el.scrollWidth > el.clientWidth).map(describe);
      const face = document.querySelector(".profile-panel .profile-avatar").getBoundingClientRect();
      const name = document.querySelector(".profile-panel .account-name").getBoundingClientRect();
      const apart = Math.max(name.left - face.right, name.top - face.bottom);
      return { cut, apart };
    },
    click(selector, text) {
      const el = [...document.querySelectorAll(selector)].find((e) => text === undefined || e.textContent.trim() === text || e.getAttribute("aria-label") === text);
      if (!el) throw new Error("nothing to click: " + selector + " " + text);
      el.click();
    },
  };`;

// The breakpoint table: what each window width must show.
function expectedFrame(width) {
  if (width <= 1000) return { sidebar: 175, panel: 265, panelPadding: "20px 16px", mainPadding: "23px 18px", title: "23px", profileName: "19px" };
  if (width <= 1250) return { sidebar: 195, panel: 285, panelPadding: "23px 20px 16px", mainPadding: "25px 22px", title: "25px", profileName: "19px" };
  if (width < 1550) return { sidebar: 222, panel: Math.min(365, Math.max(280, width / 4)), mainPadding: "31px 32px 24px", title: "30px" };
  return { sidebar: 222, panel: 365, mainPadding: "36px 40px 28px", title: "30px" };
}

// columns of at least `min` px with `gap` between them: as many as fit
const fitting = (width, min, gap) => Math.floor((width + gap) / (min + gap));

function expectedColumns(kind, width, grid) {
  if (kind === "banner") return fitting(grid.width, 105, 12);
  if (width <= 1000) return 1;
  if (kind === "instance") return fitting(grid.width, 220, 17);
  if (width >= 1550) return 3;
  const fit = fitting(grid.width, 235, 14);
  return width <= 1250 ? Math.min(2, fit) : fit;
}

const SWEEP = [1600, 1549, 1300, 1250, 1080, 1024, 1001, 1000, 960];
const SIZES = [
  [1440, 940],
  [1000, 720],
  [960, 720],
];

describe("layout in the window", () => {
  let launcher, root, services;
  const run = (script, ...args) => launcher.execute(script, args);
  const click = (selector, text) => run("window.__layout.click(arguments[0], arguments[1])", selector, text);
  const wide = (selector = ".main-content, .sidebar, .profile-panel, [role=dialog]") => run("return window.__layout.wide(arguments[0])", selector);
  const tracks = (selector) => run("return window.__layout.tracks(arguments[0])", selector);
  const rects = (selector) => run("return window.__layout.rects(arguments[0])", selector);
  const nav = (label) => click(".nav-item > span:not(.nav-count)", label);
  // a picture once the screen's transitions have ended (endless animations go on)
  const settled = () =>
    waitFor(() => run("return document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getComputedTiming().endTime === Infinity)"), {
      what: "the screen's transitions ended",
    });
  const shot = async (name, [width, height]) => {
    await settled();
    writeFileSync(join(SHOTS, `layout-${name}-${width}x${height}.png`), await launcher.screenshot());
  };
  const resize = async (width, height = 720) => {
    await launcher.setRect({ width, height });
    await waitFor(() => run("return innerWidth === arguments[0] && innerHeight === arguments[1]", width, height), { what: `${width} × ${height}` });
  };
  // nothing wider than its column, where `at` names the screen
  const assertFits = async (at, selector) => assert.deepEqual(await wide(selector), [], `${at}: wider than their box`);
  const escape = () => launcher.actions([{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: "\uE00C" }, { type: "keyUp", value: "\uE00C" }] }]);
  const dialogs = () => run("return [...document.querySelectorAll('[role=dialog]')].map((d) => d.getAttribute('aria-label') ?? d.querySelector('h2')?.textContent)");
  const closeDialogs = async () => {
    for (let left = await dialogs(); left.length > 0; left = await dialogs()) {
      await escape();
      await waitFor(async () => (await dialogs()).length < left.length, { what: `${left.at(-1)} closed` });
    }
  };
  // the discover page's own results (mods), not the home page's modpacks still shown
  const catalogue = () =>
    waitFor(() => run("const b = [...document.querySelectorAll('.project-card .button.primary')]; return b.length === 12 && b.every((e) => e.textContent === 'Hinzufügen')"), { what: "catalogue cards" });
  const shown = (selector) => waitFor(() => run("return window.__layout.rects(arguments[0]).length > 0", selector), { what: selector });
  // a dialog taller than the window keeps its row of buttons whole inside its visible box, also
  // scrolled to the top, with the content passing under it
  const actionsWhole = async (at) => {
    const boxes = await run(`const d = [...document.querySelectorAll(".modal")].at(-1), box = d.getBoundingClientRect();
      d.scrollTop = 0;
      const buttons = [...d.querySelectorAll(".modal-actions:last-child .button")].map((b) => b.getBoundingClientRect());
      const inside = buttons.length > 0 && buttons.every((r) => r.top >= box.top && r.bottom <= box.bottom && r.bottom > r.top);
      const covered = buttons.every((r) => { const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2); return !!hit?.closest(".modal-actions"); });
      // nothing of the content shows below the row, in the dialog's padding
      const edge = !!document.elementFromPoint(box.left + box.width / 2, box.bottom - 4)?.closest(".modal-actions");
      return { inside, covered, edge, scrolls: d.scrollHeight > d.clientHeight };`);
    assert.ok(boxes.inside && boxes.covered && boxes.edge, `${at}: the dialog's buttons whole and on top ${JSON.stringify(boxes)}`);
    return boxes;
  };

  before(async () => {
    root = mkdtempSync(join(tmpdir(), "kest-layout-"));
    const update = updateEndpoint();
    const signature = Buffer.from("untrusted comment: stand-in\n").toString("base64");
    services = await startHttpsServer((req, res) => {
      const host = req.headers.host;
      if (host === update.host)
        return res.writeHead(200, { "content-type": "application/json" }).end(
          JSON.stringify({ version: "0.4.5", notes: "Neu", pub_date: "2026-12-01T00:00:00Z", platforms: { "linux-x86_64": { url: `https://${update.host}/kest-client`, signature } } }),
        );
      if (`https://${host}${req.url}` === MANIFEST)
        return res.writeHead(200, { "content-type": "application/json" }).end(
          JSON.stringify({ versions: [
            { id: "26.3", type: "release" }, { id: "26.3-pre1", type: "snapshot" }, { id: "26.2", type: "release" },
            { id: "1.21.1", type: "release" }, { id: "b1.7.3", type: "old_beta" }, { id: "a1.2.6", type: "old_alpha" },
          ] }),
        );
      if (req.url.endsWith("/lithium.jar")) {
        res.writeHead(200, { "content-length": String(FILE_LENGTH) });
        for (const chunk of patternChunks(FILE_LENGTH)) res.write(chunk);
        return res.end();
      }
      res.writeHead(404).end();
    });
    const dataDir = join(root, "app.lumoclient.launcher");
    mkdirSync(dataDir);
    writeFileSync(join(dataDir, "state.json"), JSON.stringify({ schemaVersion: 1, instances, settings }));
    const hosts = ["cdn.modrinth.com", "piston-meta.mojang.com", update.host];
    launcher = await startLauncher({
      env: { XDG_DATA_HOME: root, KEST_TEST_CA: testCertificates().caFile, KEST_TEST_CONNECT_TO: hosts.map((host) => services.connectTo(host)).join(" ") },
    });
    await waitFor(() => run("return !!document.querySelector('.login-screen')"), { timeout: 20000, what: "sign-in screen" });
    await run(CATALOGUE + HELPERS);
  });
  after(async () => {
    await launcher?.close();
    await services?.close();
    rmSync(root, { recursive: true, force: true });
  });

  it("sign-in screen: its columns at each width, nothing cut", async () => {
    for (const width of SWEEP) {
      await resize(width);
      const [art, form] = (await tracks(".login-screen")).widths;
      if (width <= 1000) {
        assert.ok(Math.abs(art - form) <= 1 && form >= 365, `${width}: equal columns, form at least 365 px (${art}, ${form})`);
      } else {
        assert.ok(form >= 420, `${width}: form column at least 420 px (${form})`);
        if (form > 420) assert.ok(Math.abs(art / form - 1.12 / 0.88) < 0.01, `${width}: 1.12 : 0.88 (${art}, ${form})`);
      }
      const formBox = (await rects(".login-form"))[0];
      assert.ok(formBox.right - formBox.left <= 385, `${width}: form at most 385 px`);
      // the preview link and the footer start on the form's left edge
      for (const selector of [".login-preview", ".login-footer"])
        assert.equal((await rects(selector))[0].left, formBox.left, `${width}: ${selector} on the form's edge`);
      await assertFits(`sign-in ${width}`, ".login-screen");
    }
    for (const size of SIZES) {
      await resize(...size);
      await shot("signin", size);
    }
  });

  it("workspace: the breakpoint table over a sweep of widths", async () => {
    await enterWorkspace(launcher);
    const pages = [
      ["Meine Instanzen", ".instance-grid", "instance"],
      ["Entdecken", ".project-grid", "project"],
      ["Einstellungen", ".settings-layout", "settings"],
      ["Banner", ".banner-grid", "banner"],
    ];
    for (const [label, selector, kind] of pages) {
      await nav(label);
      if (kind === "project") await catalogue();
      if (kind === "settings") await click(".settings-category", "Discord & Updates");
      for (const width of SWEEP) {
        await resize(width);
        const at = `${label} at ${width}`;
        const frame = await run("return window.__layout.frame()");
        const want = expectedFrame(width);
        for (const [key, value] of Object.entries(want))
          if (typeof value === "number") assert.ok(Math.abs(frame[key] - value) <= 0.5, `${at}: ${key} ${frame[key]}, want ${value}`);
          else assert.equal(frame[key], value, `${at}: ${key}`);
        const lines = await run("return window.__layout.sideLines()");
        assert.deepEqual(lines.cut, [], `${at}: loader and version whole in the sidebar`);
        assert.ok(lines.apart >= 8, `${at}: profile face ${lines.apart} px from the name`);
        const grid = await tracks(selector);
        if (kind === "settings") {
          const search = await run("return window.__layout.placeholder('.settings-search input')");
          assert.ok(search.text <= search.room, `${at}: search placeholder of ${search.text} px in ${search.room} px`);
          const nav = await tracks(".settings-nav");
          if (width <= 1000) {
            assert.equal(grid.widths.length, 1, `${at}: categories above the content`);
            assert.equal(nav.widths.length, 2, `${at}: categories in two columns`);
            const [categories, content] = [(await rects(".settings-nav"))[0], (await rects(".settings-content"))[0]];
            assert.ok(categories.bottom <= content.top, `${at}: categories above the content`);
          } else {
            assert.equal(grid.widths[0], width <= 1250 ? 145 : 175, `${at}: categories column`);
          }
          // a panel of 380 px or less puts the controls below their texts; a wider one keeps the
          // texts at least half the row wide
          const rows = await run("return window.__layout.settingRows()");
          for (const row of rows.rows)
            if (rows.panel <= 380) assert.ok(row.below, `${at}: panel ${rows.panel} px, control below "${row.title}"`);
            else assert.ok(!row.below && row.text >= row.width / 2, `${at}: panel ${rows.panel} px, "${row.title}" beside its control (${row.text} of ${row.width} px)`);
        } else {
          const columns = expectedColumns(kind, width, grid);
          assert.equal(grid.widths.length, columns, `${at}: columns ${grid.widths}`);
          assert.ok(Math.max(...grid.widths) - Math.min(...grid.widths) <= 1, `${at}: equal columns ${grid.widths}`);
          const minimum = { instance: 220, project: 235, banner: 105 }[kind];
          if (width > 1000 || kind === "banner") assert.ok(Math.min(...grid.widths) >= minimum, `${at}: column minimum ${grid.widths}`);
        }
        await assertFits(at);
        await shot(`sweep-${kind}`, [width, 720]);
      }
    }
  });

  it("every screen and dialog at the window's own size and near its minimum", async () => {
    const picture = join(root, "picture.png");
    execFileSync("convert", ["-size", "1200x700", "gradient:#3b6fc4-#d9844a", picture]);
    // the workspace that the sweep before went into
    await untilScreen(launcher, "workspace", { timeout: 5000 });
    // an update is available from here on: its hint must leave every page's buttons free
    await nav("Einstellungen");
    await click(".settings-category", "Discord & Updates");
    await click("button", "Nach Updates suchen");
    await shown(".update-available");
    const hintClear = async (at) => assert.deepEqual(await run("return window.__layout.underHint()"), [], `${at}: under the update hint`);

    let first = true;
    for (const size of SIZES) {
      await resize(...size);
      const at = (screen) => `${screen} at ${size.join(" × ")}`;
      const page = async (name) => {
        await assertFits(at(name));
        await hintClear(at(name));
        await shot(name, size);
      };

      await nav("Übersicht");
      await waitFor(() => run("return document.querySelectorAll('.project-card').length === 3"), { what: "home cards" });
      await page("home");
      await nav("Meine Instanzen");
      await page("library");
      await nav("Entdecken");
      await catalogue();
      await page("discover");

      // the instance page: one hero, whatever the order of switching
      for (const name of ["Mondbasis", "Create Abenteuer", "Survival"]) {
        await click(".sidebar-instance-open strong", name);
        await shown(".instance-hero");
        await click("[role=tab]", "Einstellungen");
      }
      assert.deepEqual(await run("return [...document.querySelectorAll('.instance-hero h1')].map((h) => h.textContent)"), ["Survival"], at("heroes"));
      const [back, hero] = [(await rects(".back-link"))[0], (await rects(".instance-hero"))[0]];
      assert.equal(back.left, hero.left, at("back link on the hero's edge"));
      await page("instance-settings");
      await click("[role=tab]", "Inhalte");
      await shown(".content-row");
      await page("instance-content");

      if (first) {
        // one download job: the first file arrives, the second is missing; its notice at both widths
        await click("button", "Dateien installieren");
        await waitFor(() => run("return document.querySelector('.toast')?.textContent.startsWith('Installation fehlgeschlagen')"), { timeout: 20000, what: "failure notice" });
        const noticeWidth = () => run("return getComputedStyle(document.querySelector('.toast')).maxWidth");
        assert.equal(await noticeWidth(), "650px");
        await resize(1000);
        assert.equal(await noticeWidth(), "940px", "notice at most the viewport width minus 60 px");
        await resize(...size);
        await click("button", "Hinweis schließen");
      }

      // the new-instance dialog
      await click(".sidebar-heading .icon-button", "Neue Instanz");
      await waitFor(() => run("return document.querySelector('.version-trigger')?.textContent.includes('26.3')"), { what: "version list" });
      const covers = await rects(".cover-choice");
      const dialog = (await rects(".modal"))[0];
      assert.equal(covers.length, 3, at("covers"));
      assert.ok(covers.every((r) => r.top === covers[0].top && r.left >= dialog.left && r.right <= dialog.right), `${at("covers")}: one row ${JSON.stringify(covers)}`);
      await assertFits(at("new instance"));
      await actionsWhole(at("new instance"));
      await shot("new-instance", size);
      await click(".version-trigger");
      await shown(".version-list [role=option]");
      const kinds = await rects(".version-kinds .button");
      assert.ok(kinds.every((r) => r.top === kinds[0].top), `${at("version kinds")}: one line ${JSON.stringify(kinds)}`);
      await assertFits(at("version list"));
      await shot("new-instance-versions", size);
      await click("button", "Versionsliste schließen");
      await launcher.chooseFile(".new-instance [data-cover-chooser]", picture);
      await shown(".cover-crop");
      await assertFits(at("cover crop"));
      await shot("new-instance-crop", size);
      await click("button", "Bild übernehmen");
      await shown(".new-instance .cover-thumbnail");
      await assertFits(at("new instance with picture"));
      await actionsWhole(at("new instance with picture"));
      await shot("new-instance-picture", size);
      await closeDialogs();

      // the Prism dialog and the about dialog
      await click(".sidebar-play", "Survival spielen");
      await shown(".prism-panel");
      await assertFits(at("Prism dialog"));
      await shot("prism", size);
      await closeDialogs();
      await nav("Über Kest");
      await shown(".about-brand");
      await assertFits(at("about dialog"));
      await shot("about", size);
      await closeDialogs();

      // the banner page, then an own picture in the editor: 12 : 11, at most 560 px, centred
      await nav("Banner");
      await shown(".banner-grid");
      const tiles = await rects(".banner-grid .banner-choice");
      assert.ok(tiles.every((r) => Math.abs(r.right - r.left - (tiles[0].right - tiles[0].left)) <= 1), `${at("banner tiles")}: one width`);
      await page("banners");
      await launcher.chooseFile("[data-testid=banner-upload]", picture);
      await shown(".banner-editor");
      const editor = await run(`const c = document.querySelector(".banner-editor"); c.scrollIntoView({ block: "center" });
        const r = c.getBoundingClientRect(), p = c.parentElement.getBoundingClientRect();
        return { width: r.width, ratio: r.width / r.height, offset: (r.left - p.left) - (p.right - r.right) };`);
      assert.ok(editor.width <= 560 && Math.abs(editor.ratio - 12 / 11) < 0.01 && Math.abs(editor.offset) <= 1, `${at("banner editor")}: ${JSON.stringify(editor)}`);
      await assertFits(at("banner editor"));
      await shot("banner-editor", size);

      // the settings, category by category, with the page's own confirmation
      await nav("Einstellungen");
      for (const category of ["Darstellung", "Skin & Profil", "Instanzen & Mods", "Discord & Updates", "Downloads", "Dateien & Diagnose"]) {
        await click(".settings-category", category);
        if (category === "Downloads") await run("document.querySelectorAll('.download-job details').forEach((d) => (d.open = true))");
        await page(`settings-${category.split(" ")[0].toLowerCase()}`);
      }
      await click(".settings-category", "Darstellung");
      await click("button", "Diesen Bereich zurücksetzen");
      await shown("[role=dialog] .modal-text");
      const confirmation = await run(`const d = document.querySelector("[role=dialog]"), r = d.getBoundingClientRect();
        return { text: d.querySelector(".modal-text").textContent, buttons: [...d.querySelectorAll("button")].map((b) => b.textContent.trim() || b.getAttribute("aria-label")),
                 inside: r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight };`);
      assert.deepEqual(confirmation, {
        text: "Nur die Einstellungen in diesem Bereich zurücksetzen? Deine Instanzen bleiben erhalten.",
        buttons: ["Schließen", "Abbrechen", "Zurücksetzen"],
        inside: true,
      }, at("confirmation"));
      await assertFits(at("confirmation"));
      await shot("confirm", size);
      await closeDialogs();

      // the first-run wizard over the workspace
      await click("button", "Einrichtung öffnen");
      await shown(".first-run-overlay .wizard-card");
      await assertFits(at("first-run wizard"), ".first-run-overlay");
      await shot("wizard", size);
      await click(".first-run-overlay button", "Weiter");
      await click(".first-run-overlay button", "Kest öffnen");
      await waitFor(() => run("return !document.querySelector('.first-run-overlay')"), { what: "wizard closed" });
      first = false;
    }
  });
});
