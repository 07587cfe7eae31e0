// axe-core's WCAG 2.0, 2.1 and 2.2 A/AA rules on every screen, page and dialog, in desktop mode at
// both window sizes, with two instances in the library. The desktop behind the see-through window is
// stood in by the lightest tone of the preview's backdrop, so the glass is measured at its lightest.
// With KEST_SHOTS set, each screen is also saved as a picture there.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { describe, it } from "node:test";
import { DESKTOP, HISTORY, INSTANCES, png, PRISM, UPDATE } from "./every_screen.mjs";
import { documentWith, openLauncher, withDistBrowser } from "./harness.mjs";

const AXE = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
const TAGS = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa"];
const SHOTS = process.env.KEST_SHOTS;
if (SHOTS) mkdirSync(SHOTS, { recursive: true });

const env = withDistBrowser();

// Kept on purpose: the card's cover button is named "{name} öffnen" while it shows the loader's
// name; and the status "Deaktiviert" keeps its fixed grey #68717f, which reaches at most 4.25 : 1
// even on black.
const kept = (rule, node) =>
  (rule === "label-content-name-mismatch" && node.cover && /^\S+ Welt öffnen$/.test(node.label ?? "")) ||
  (rule === "color-contrast" && node.disabledStatus && / #68717f,/.test(node.summary));

/** Runs axe on the page as it stands; gives the violations as "screen: rule at target (summary)". */
async function violations(page, screen) {
  if (SHOTS) await page.screenshot({ path: join(SHOTS, `${screen.replace(/[^\w-]+/g, "-")}.png`) });
  if (!(await page.evaluate(() => "axe" in window))) await page.evaluate(AXE);
  const found = await page.evaluate(async (tags) => {
    const result = await window.axe.run(document, { runOnly: { type: "tag", values: tags }, resultTypes: ["violations"] });
    return result.violations.map((rule) => ({
      id: rule.id,
      nodes: rule.nodes.map((node) => ({
        target: node.target.join(" "),
        label: document.querySelector(node.target.join(" "))?.getAttribute("aria-label"),
        cover: document.querySelector(node.target.join(" "))?.matches("button.instance-cover") ?? false,
        disabledStatus: document.querySelector(node.target.join(" "))?.matches(".content-status.disabled") ?? false,
        summary: node.failureSummary.replace(/\s+/g, " "),
      })),
    }));
  }, TAGS);
  return found.flatMap((rule) => rule.nodes.filter((node) => !kept(rule.id, node)).map((node) => `${screen}: ${rule.id} at ${node.target} (${node.summary})`));
}

// Desktop mode with reduced motion, so that no entry animation is caught half-way.
function open(viewport, replies) {
  return openLauncher(env.browser, env.server.url, {
    desktop: true,
    viewport,
    reducedMotion: "reduce",
    replies: { prism_status: { ok: { ...PRISM, executable: null } }, ...replies },
    beforeLoad: (page) => page.addInitScript((colour) => document.addEventListener("DOMContentLoaded", () => (document.documentElement.style.background = colour)), DESKTOP),
  });
}

for (const viewport of [
  { width: 1440, height: 940 },
  { width: 1000, height: 720 },
]) {
  const size = `${viewport.width}x${viewport.height}`;
  describe(`accessibility at ${size}`, () => {
    it("start-up, load-error and sign-in screens, the sign-in dialog and the first-run wizard", async () => {
      const found = [];
      const failed = await open(viewport, { load_state: { ok: "{nicht json" } });
      await failed.page.getByRole("heading", { name: "Daten konnten nicht geladen werden" }).waitFor();
      found.push(...(await violations(failed.page, `${size} load-error`)));
      await failed.close();

      const unconfigured = { ok: { configured: false, clientId: null, previewAllowed: true } };
      const app = await open(viewport, { load_state: "hold", auth_configuration: unconfigured, restore_account: { ok: null } });
      const { page } = app;
      await page.locator(".startup-screen").waitFor();
      await page.getByText("Instanzen und Einstellungen laden").waitFor();
      found.push(...(await violations(page, `${size} start-up`)));
      await app.release("load_state", { ok: documentWith(INSTANCES, { onboardingDone: false }) });
      const wizard = page.getByRole("dialog", { name: "Kest einrichten" });
      await wizard.waitFor();
      found.push(...(await violations(page, `${size} wizard step 1`)));
      await wizard.getByRole("button", { name: /Weiter/ }).click();
      await wizard.getByLabel(/Discord-Spielanzeige/).waitFor();
      found.push(...(await violations(page, `${size} wizard step 2`)));
      await wizard.getByRole("button", { name: /Kest öffnen/ }).click();
      await page.locator(".login-screen").waitFor();
      found.push(...(await violations(page, `${size} sign-in`)));
      await page.locator(".login-screen").getByRole("button", { name: /Microsoft/ }).first().click();
      await page.getByRole("dialog", { name: "Anmeldung noch nicht verfügbar" }).waitFor();
      found.push(...(await violations(page, `${size} sign-in unavailable dialog`)));
      assert.deepEqual(found, []);
      assert.deepEqual(app.errors, []);
      await app.close();
    });

    it("every workspace page, tab, category and dialog", async () => {
      const found = [];
      const check = async (screen) => found.push(...(await violations(page, `${size} ${screen}`)));
      const app = await open(viewport, {
        load_state: { ok: documentWith(INSTANCES, { bannerHistory: [HISTORY] }) },
        restore_account: { ok: { id: "a1", name: "Steve", skin: null, skinModel: "default", authenticatedAt: 1 } },
        "plugin:updater|check": UPDATE,
      });
      const { page } = app;
      const nav = page.locator(".sidebar");
      const dialog = (name) => page.getByRole("dialog", { name });
      // opens a dialog, waits for `shown` in it, checks, and closes it with Escape
      const inDialog = async (screen, name, opener, shown) => {
        await opener();
        await dialog(name).waitFor();
        if (shown) await dialog(name).getByText(shown).first().waitFor();
        await check(screen);
        await page.keyboard.press("Escape");
        await dialog(name).waitFor({ state: "detached" });
      };

      await page.locator(".workspace").waitFor();
      await page.locator(".project-card").first().waitFor();
      await page.locator("button.update-available").waitFor();
      await check("home");
      await nav.getByRole("button", { name: /^Meine Instanzen/ }).click();
      await page.getByRole("heading", { name: "Meine Instanzen" }).waitFor();
      await check("library");

      await nav.getByRole("button", { name: "Entdecken", exact: true }).click();
      for (const type of ["Mods", "Modpacks", "Shader", "Ressourcenpakete"]) {
        await page.getByRole("tab", { name: type }).click();
        await page.locator(".project-card").first().waitFor();
        await check(`discover ${type}`);
      }

      await nav.getByText("Zweite Welt").click();
      await page.getByRole("heading", { name: "Zweite Welt" }).waitFor();
      await check("instance content");
      await page.getByRole("button", { name: "Weitere Instanzaktionen" }).click();
      await page.getByRole("menuitem", { name: "Instanz entfernen" }).waitFor();
      await check("instance menu");
      await inDialog("remove dialog", "Instanz aus der Liste entfernen?", () => page.getByRole("menuitem", { name: "Instanz entfernen" }).click());
      await page.getByRole("tab", { name: "Einstellungen" }).click();
      await page.getByLabel("Instanzname ändern").waitFor();
      await check("instance settings");
      await inDialog("cover crop dialog", "Bildausschnitt wählen", () =>
        page.setInputFiles("input[data-cover-chooser]", { name: "cover.png", mimeType: "image/png", buffer: png(1600, 900) }),
      );
      const play = () => page.getByRole("button", { name: "Spielen", exact: true }).click();
      await inDialog("play dialog without Prism", "Zweite Welt", play, "Prism Launcher noch nicht verbunden");
      await app.setReply("prism_status", { ok: PRISM });
      await inDialog("play dialog with Prism", "Zweite Welt", play, "Prism verbunden");

      await inDialog("new-instance dialog", "Neue Instanz", () => page.getByRole("button", { name: "Neue Instanz", exact: true }).first().click(), "26.3");
      await inDialog("profile dialog", "Dein Minecraft-Profil", () => page.locator(".profile-panel").getByRole("button", { name: "Profil anpassen" }).first().click());

      await nav.getByRole("button", { name: "Banner", exact: true }).click();
      await page.locator(".banner-page").waitFor();
      await check("banner page");
      await page.getByRole("button", { name: "Cape 1 verwalten" }).click();
      await page.getByRole("menuitem", { name: "Aus Verlauf entfernen" }).waitFor();
      await check("banner history menu");
      await inDialog("banner remove dialog", "Cape aus Verlauf entfernen?", () => page.getByRole("menuitem", { name: "Aus Verlauf entfernen" }).click());
      await page.getByTestId("banner-upload").setInputFiles({ name: "cape.png", mimeType: "image/png", buffer: png(400, 640) });
      await page.locator(".banner-editor").waitFor();
      await check("banner editor");

      await inDialog("about dialog", "Ein neuer Raum für Minecraft.", () => nav.getByRole("button", { name: /Über Kest/ }).click());

      await nav.getByRole("button", { name: "Einstellungen", exact: true }).click();
      for (const category of ["Darstellung", "Skin & Profil", "Instanzen & Mods", "Discord & Updates", "Downloads", "Dateien & Diagnose"]) {
        await page.getByRole("tab", { name: category }).click();
        await page.getByRole("tabpanel", { name: category }).waitFor();
        await check(`settings ${category}`);
      }
      await page.getByRole("searchbox", { name: "Einstellungen suchen" }).fill("discord");
      await page.locator(".settings-heading h2", { hasText: "Suchergebnisse" }).waitFor();
      await check("settings search");
      await page.getByRole("tab", { name: "Discord & Updates" }).click();
      await inDialog("update dialog", "Kest 0.4.5 installieren", () => page.getByRole("button", { name: "Update installieren" }).click());
      await inDialog("reset dialog", "Diesen Bereich zurücksetzen", () => page.getByRole("button", { name: "Diesen Bereich zurücksetzen" }).click());
      await page.getByRole("tab", { name: "Dateien & Diagnose" }).click();
      const file = { name: "Kest-Einstellungen.json", mimeType: "application/json", buffer: Buffer.from(JSON.stringify(JSON.parse(documentWith()).settings)) };
      await inDialog("import dialog", "Einstellungen importieren", () => page.getByTestId("settings-import").setInputFiles(file));
      await page.getByRole("tab", { name: "Darstellung" }).click();
      await page.getByRole("button", { name: "Einrichtung öffnen" }).click();
      await page.getByRole("dialog", { name: "Kest einrichten" }).waitFor();
      await check("wizard over the workspace");

      assert.deepEqual(found, []);
      assert.deepEqual(app.errors, []);
      await app.close();
    });
  });
}
