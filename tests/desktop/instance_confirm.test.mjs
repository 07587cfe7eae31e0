// In the real window, at the window's own size and near its minimum: one hero after switching
// instances from the settings tab, and the settings reset asking in the page's own dialog (German
// buttons, Escape declines, the focus back on the reset button). Pictures go to a temporary folder.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, it } from "node:test";
import { enterWorkspace, instanceRecord, startLauncher, waitFor } from "./webdriver.mjs";

const SHOTS = process.env.KEST_SHOTS ?? join(tmpdir(), "kest-shots");
mkdirSync(SHOTS, { recursive: true });

const world = (n, name) => instanceRecord(`67e55044-10b1-426f-9247-00000000000${n}`, name);

describe("instance page and confirmation in the window", () => {
  let launcher;
  after(async () => launcher?.close());

  it("shows one hero and asks in the page's own dialog at both sizes", async () => {
    const data = mkdtempSync(join(tmpdir(), "kest-confirm-data-"));
    mkdirSync(join(data, "app.lumoclient.launcher"));
    const settings = { onboardingDone: true, glass: 10, motion: true, snapshots: false, displayName: "Spieler" };
    const instances = [world(1, "Eins"), world(2, "Zwei"), world(3, "Drei")];
    writeFileSync(join(data, "app.lumoclient.launcher", "state.json"), JSON.stringify({ schemaVersion: 1, instances, settings }));
    launcher = await startLauncher({ env: { XDG_DATA_HOME: data } });
    const run = (script, args) => launcher.execute(script, args);
    const click = (text) => run("[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[0]).click()", [text]);
    const openInstance = (name) => run("[...document.querySelectorAll('.sidebar-instance-open')].find((b) => b.textContent.includes(arguments[0])).click()", [name]);
    const heroes = () => run("return [...document.querySelectorAll('.instance-hero h1')].map((h) => h.textContent)");

    await enterWorkspace(launcher);

    for (const [width, height] of [[1440, 940], [1000, 720]]) {
      await launcher.setRect({ width, height });
      await openInstance("Eins");
      for (const next of ["Zwei", "Drei"]) {
        await waitFor(() => run("return !!document.querySelector('[role=tab]')"), { what: "instance tabs" });
        await run("[...document.querySelectorAll('[role=tab]')].find((t) => t.textContent === 'Einstellungen').click()");
        await openInstance(next);
        assert.deepEqual(await heroes(), [next]);
      }
      // after the entry animation as well
      await waitFor(() => run("return document.getAnimations().length === 0"), { what: "the entry animation to end" });
      assert.deepEqual(await heroes(), ["Drei"]);
      writeFileSync(join(SHOTS, `instance-${width}x${height}.png`), await launcher.screenshot());

      await click("Einstellungen");
      // a real click, which also focuses the button
      await launcher.click('[aria-label="Diesen Bereich zurücksetzen"]');
      const dialog = await waitFor(
        () =>
          run(`const d = document.querySelector('[role=dialog]');
               if (!d) return null;
               const r = d.getBoundingClientRect();
               return { text: d.querySelector('.modal-text').textContent, buttons: [...d.querySelectorAll('button')].map((b) => b.textContent.trim() || b.getAttribute('aria-label')),
                        inside: r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight, workspaceInert: document.querySelector('.workspace').inert }`),
        { what: "confirmation dialog" },
      );
      assert.deepEqual(dialog, {
        text: "Nur die Einstellungen in diesem Bereich zurücksetzen? Deine Instanzen bleiben erhalten.",
        buttons: ["Schließen", "Abbrechen", "Zurücksetzen"],
        inside: true,
        workspaceInert: true,
      });
      writeFileSync(join(SHOTS, `confirm-${width}x${height}.png`), await launcher.screenshot());
      await launcher.actions([{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: "\uE00C" }, { type: "keyUp", value: "\uE00C" }] }]);
      await waitFor(() => run("return document.querySelector('[role=dialog]') === null"), { what: "dialog closed" });
      assert.equal(await run("return document.activeElement?.getAttribute('aria-label')"), "Diesen Bereich zurücksetzen");
      assert.equal(await run("return document.querySelector('[aria-label=\"Hintergrund-Transparenz\"]').value"), "90", "declined: the glass stays");
    }
  });
});
