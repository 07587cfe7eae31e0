// Pictures of every screen, page, tab, menu and dialog at both window sizes, for checking by hand
// that a change of the style sheets leaves the interface as it was. Not a test: run it on the old
// and on the new build and compare the two folders.
//
//   cd web && npm run build && node e2e/screenshots.mjs take DIR
//   node e2e/screenshots.mjs compare DIR_BEFORE DIR_AFTER
//
// Desktop mode with the paused page clock and reduced motion; the turning skin figure is masked.
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { DESKTOP, HISTORY, INSTANCES, png, PRISM, UPDATE } from "./every_screen.mjs";
import { ACCOUNT, documentWith, openLauncher, serveDist } from "./harness.mjs";

const SIZES = [
  { width: 1440, height: 940 },
  { width: 1000, height: 720 },
];

async function open(browser, url, viewport, replies) {
  const app = await openLauncher(browser, url, {
    desktop: true,
    clock: true,
    viewport,
    reducedMotion: "reduce",
    replies: { prism_status: { ok: { ...PRISM, executable: null } }, ...replies },
    beforeLoad: (page) => page.addInitScript((colour) => document.addEventListener("DOMContentLoaded", () => (document.documentElement.style.background = colour)), DESKTOP),
  });
  await app.page.clock.runFor(700);
  return app;
}

/** Lets the page's timers run until `locator` shows, then waits for the fonts and pictures. */
async function settle(page, locator) {
  await page.clock.runFor(500);
  const deadline = Date.now() + 10_000;
  while (locator && !(await locator.isVisible())) {
    if (Date.now() > deadline) throw new Error(`waited 10 s for ${locator}`);
    await page.clock.runFor(100);
  }
  await page.evaluate(() => document.fonts.ready);
  await page.waitForFunction(() => [...document.images].every((image) => image.complete), null, { timeout: 10_000 });
}

function shooter(dir, size) {
  return async (page, name) => {
    await settle(page);
    await page.screenshot({
      path: join(dir, `${size}-${name.replace(/[^\w-]+/g, "-")}.png`),
      animations: "disabled",
      caret: "hide",
      mask: [page.locator(".skin-canvas")],
    });
  };
}

async function gateScreens(browser, url, viewport, shot) {
  const failed = await open(browser, url, viewport, { load_state: { ok: "{nicht json" } });
  await settle(failed.page, failed.page.getByRole("heading", { name: "Daten konnten nicht geladen werden" }));
  await shot(failed.page, "load-error");
  await failed.close();

  const unconfigured = { ok: { configured: false, clientId: null, previewAllowed: true } };
  const app = await open(browser, url, viewport, { load_state: "hold", auth_configuration: unconfigured, restore_account: { ok: null } });
  const { page } = app;
  await settle(page, page.getByText("Instanzen und Einstellungen laden"));
  await shot(page, "start-up");
  await app.release("load_state", { ok: documentWith(INSTANCES, { onboardingDone: false }) });
  const wizard = page.getByRole("dialog", { name: "Kest einrichten" });
  await settle(page, wizard);
  await shot(page, "wizard step 1");
  await wizard.getByRole("button", { name: /Weiter/ }).click();
  await settle(page, wizard.getByLabel(/Discord-Spielanzeige/));
  await shot(page, "wizard step 2");
  await wizard.getByRole("button", { name: /Kest öffnen/ }).click();
  await settle(page, page.locator(".login-screen"));
  await shot(page, "sign-in");
  await page.locator(".login-screen").getByRole("button", { name: /Microsoft/ }).first().click();
  await settle(page, page.getByRole("dialog", { name: "Anmeldung noch nicht verfügbar" }));
  await shot(page, "sign-in unavailable dialog");
  await app.close();

  const waiting = await open(browser, url, viewport, { load_state: { ok: documentWith() }, begin_microsoft_login: "hold", complete_microsoft_login: "hold" });
  await settle(waiting.page, waiting.page.getByRole("button", { name: /Mit Microsoft anmelden/ }));
  await waiting.page.getByRole("button", { name: /Mit Microsoft anmelden/ }).click();
  await waiting.release("begin_microsoft_login", { ok: { expiresIn: 600 } });
  await settle(waiting.page, waiting.page.getByText("Melde dich im Microsoft-Fenster an."));
  await shot(waiting.page, "sign-in waiting");
  await waiting.close();
}

async function workspaceScreens(browser, url, viewport, shot) {
  const app = await open(browser, url, viewport, {
    load_state: { ok: documentWith(INSTANCES, { bannerHistory: [HISTORY] }) },
    restore_account: { ok: ACCOUNT },
    "plugin:updater|check": UPDATE,
    "plugin:updater|download_and_install": "hold",
    install_files: "hold",
  });
  const { page } = app;
  const nav = page.locator(".sidebar");
  const dialog = (name) => page.getByRole("dialog", { name });
  const screen = async (name, action, shown) => {
    await action();
    await settle(page, shown);
    await shot(page, name);
  };
  // opens a dialog, waits for `shown` in it, takes it, and closes it with Escape
  const inDialog = async (name, title, opener, shown) => {
    await screen(name, opener, shown ? dialog(title).getByText(shown).first() : dialog(title));
    await page.keyboard.press("Escape");
    await dialog(title).waitFor({ state: "detached" });
  };

  await settle(page, page.locator(".workspace"));
  await page.clock.runFor(2500);
  await settle(page, page.locator("button.update-available"));
  await page.locator(".project-card").first().waitFor();
  await shot(page, "home");
  await screen("library", () => nav.getByRole("button", { name: /^Meine Instanzen/ }).click(), page.getByRole("heading", { name: "Meine Instanzen" }));
  await nav.getByRole("button", { name: "Entdecken", exact: true }).click();
  for (const type of ["Mods", "Modpacks", "Shader", "Ressourcenpakete"]) {
    await screen(`discover ${type}`, () => page.getByRole("tab", { name: type }).click(), page.locator(".project-card").first());
  }

  await screen("instance content", () => nav.getByText("Zweite Welt").click(), page.getByRole("heading", { name: "Zweite Welt" }));
  await screen("instance menu", () => page.getByRole("button", { name: "Weitere Instanzaktionen" }).click(), page.getByRole("menuitem", { name: "Instanz entfernen" }));
  await inDialog("remove dialog", "Instanz aus der Liste entfernen?", () => page.getByRole("menuitem", { name: "Instanz entfernen" }).click());
  await screen("instance settings", () => page.getByRole("tab", { name: "Einstellungen" }).click(), page.getByLabel("Instanzname ändern"));
  await inDialog("cover crop dialog", "Bildausschnitt wählen", () =>
    page.setInputFiles("input[data-cover-chooser]", { name: "cover.png", mimeType: "image/png", buffer: png(1600, 900) }),
  );
  const play = () => page.getByRole("button", { name: "Spielen", exact: true }).click();
  await inDialog("play dialog without Prism", "Zweite Welt", play, "Prism Launcher noch nicht verbunden");
  await app.setReply("prism_status", { ok: PRISM });
  await inDialog("play dialog with Prism", "Zweite Welt", play, "Prism verbunden");
  await play();
  await inDialog("play dialog connection", "Zweite Welt", () => dialog("Zweite Welt").getByRole("button", { name: "Verbindung verwalten" }).click());

  await inDialog("new-instance dialog", "Neue Instanz", () => page.getByRole("button", { name: "Neue Instanz", exact: true }).first().click(), "26.3");
  await page.getByRole("button", { name: "Neue Instanz", exact: true }).first().click();
  await screen("new-instance version list", () => dialog("Neue Instanz").getByRole("button", { name: "Minecraft-Version" }).click(), dialog("Neue Instanz").getByRole("option").first());
  await dialog("Neue Instanz").getByRole("button", { name: "Versionsliste schließen" }).click();
  await page.keyboard.press("Escape");
  await dialog("Neue Instanz").waitFor({ state: "detached" });
  await inDialog("profile dialog", "Dein Minecraft-Profil", () => page.locator(".profile-panel").getByRole("button", { name: "Profil anpassen" }).first().click());

  await screen("banner page", () => nav.getByRole("button", { name: "Banner", exact: true }).click(), page.locator(".banner-page"));
  await screen("banner history menu", () => page.getByRole("button", { name: "Cape 1 verwalten" }).click(), page.getByRole("menuitem", { name: "Aus Verlauf entfernen" }));
  await inDialog("banner remove dialog", "Cape aus Verlauf entfernen?", () => page.getByRole("menuitem", { name: "Aus Verlauf entfernen" }).click());
  await screen("banner editor", () => page.getByTestId("banner-upload").setInputFiles({ name: "cape.png", mimeType: "image/png", buffer: png(400, 640) }), page.locator(".banner-editor"));

  await inDialog("about dialog", "Ein neuer Raum für Minecraft.", () => nav.getByRole("button", { name: /Über Kest/ }).click());

  await nav.getByRole("button", { name: "Einstellungen", exact: true }).click();
  for (const category of ["Darstellung", "Skin & Profil", "Instanzen & Mods", "Discord & Updates", "Downloads", "Dateien & Diagnose"]) {
    await screen(`settings ${category}`, () => page.getByRole("tab", { name: category }).click(), page.getByRole("tabpanel", { name: category }));
  }
  await screen("settings search", () => page.getByRole("searchbox", { name: "Einstellungen suchen" }).fill("discord"), page.locator(".settings-heading h2", { hasText: "Suchergebnisse" }));
  await page.getByRole("searchbox", { name: "Einstellungen suchen" }).fill("");
  await page.getByRole("tab", { name: "Discord & Updates" }).click();
  await inDialog("update dialog", "Kest 0.4.5 installieren", () => page.getByRole("button", { name: "Update installieren" }).click());
  await inDialog("reset dialog", "Diesen Bereich zurücksetzen", () => page.getByRole("button", { name: "Diesen Bereich zurücksetzen" }).click());
  await page.getByRole("tab", { name: "Dateien & Diagnose" }).click();
  const file = { name: "Kest-Einstellungen.json", mimeType: "application/json", buffer: Buffer.from(JSON.stringify(JSON.parse(documentWith()).settings)) };
  await inDialog("import dialog", "Einstellungen importieren", () => page.getByTestId("settings-import").setInputFiles(file));

  // a running installation in the download queue
  await nav.getByText("Zweite Welt").click();
  await page.getByRole("button", { name: "Dateien installieren" }).click();
  await page.waitForFunction(() => window.__standIn.calls.some((c) => c.name === "install_files"));
  const [install] = await app.calls("install_files");
  await page.evaluate((jobId) => window.__standIn.emit("download-progress", { jobId, index: 0, bytes: 1048576, totalBytes: 2097152 }), install.args.jobId);
  await nav.getByRole("button", { name: "Einstellungen", exact: true }).click();
  await screen("download queue running", () => page.getByRole("tab", { name: "Downloads" }).click(), page.getByRole("progressbar", { name: "Installationsfortschritt" }));
  await app.release("install_files", { ok: null });
  await screen("download queue done", async () => {}, page.locator(".download-job.complete"));

  // the update panel while it downloads
  await page.getByRole("tab", { name: "Discord & Updates" }).click();
  await page.getByRole("button", { name: "Update installieren" }).click();
  await dialog("Kest 0.4.5 installieren").getByRole("button", { name: "Installieren und neu starten" }).click();
  await page.waitForFunction(() => window.__standIn.calls.some((c) => c.name === "plugin:updater|download_and_install"));
  await page.evaluate(() => {
    window.__standIn.emit("updater-download", { event: "Started", data: { contentLength: 200 } });
    window.__standIn.emit("updater-download", { event: "Progress", data: { chunkLength: 101 } });
  });
  await screen("update panel downloading", async () => {}, page.getByRole("progressbar", { name: "Update-Download" }));
  await screen("wizard over the workspace", async () => {
    await page.getByRole("tab", { name: "Darstellung" }).click();
    await page.getByRole("button", { name: "Einrichtung öffnen" }).click();
  }, dialog("Kest einrichten"));
  if (app.errors.length > 0) throw new Error(`page errors: ${app.errors.join("; ")}`);
  await app.close();
}

async function take(dir) {
  mkdirSync(dir, { recursive: true });
  const server = await serveDist();
  // whole tiles, drawn the same way each time: otherwise the edges of round corners vary by a few
  // pixels with what was painted before
  const browser = await chromium.launch({
    executablePath: process.env.KEST_CHROMIUM ?? "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--disable-extensions", "--no-first-run", "--disable-partial-raster", "--disable-skia-runtime-opts", "--force-color-profile=srgb"],
  });
  try {
    for (const viewport of SIZES) {
      const shot = shooter(dir, `${viewport.width}x${viewport.height}`);
      await gateScreens(browser, server.url, viewport, shot);
      await workspaceScreens(browser, server.url, viewport, shot);
    }
  } finally {
    await browser.close();
    server.close();
  }
  console.log(`${readdirSync(dir).filter((name) => name.endsWith(".png")).length} pictures in ${dir}`);
}

/** Compares the pictures of both folders pixel by pixel (ImageMagick); exit code 1 on any difference. */
function compare(before, after) {
  const names = new Set([...readdirSync(before), ...readdirSync(after)].filter((name) => name.endsWith(".png")));
  const differences = [];
  for (const name of [...names].sort()) {
    if (!existsSync(join(before, name)) || !existsSync(join(after, name))) {
      differences.push(`${name}: only in ${existsSync(join(before, name)) ? before : after}`);
      continue;
    }
    const run = spawnSync("compare", ["-metric", "AE", join(before, name), join(after, name), "null:"], { encoding: "utf8" });
    const pixels = run.stderr.trim();
    if (run.status !== 0 || pixels !== "0") differences.push(`${name}: ${pixels} pixels differ`);
  }
  console.log(`${names.size} pictures compared, ${differences.length} differ`);
  for (const line of differences) console.log(line);
  process.exitCode = differences.length === 0 ? 0 : 1;
}

const [command, ...dirs] = process.argv.slice(2);
if (command === "take" && dirs.length === 1) await take(dirs[0]);
else if (command === "compare" && dirs.length === 2) compare(dirs[0], dirs[1]);
else {
  console.error("usage: node e2e/screenshots.mjs take DIR | compare DIR_BEFORE DIR_AFTER");
  process.exitCode = 2;
}
