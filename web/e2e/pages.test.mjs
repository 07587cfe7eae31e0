import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { instanceRecord, openWorkspace, withDistBrowser } from "./harness.mjs";

const env = withDistBrowser();

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function settledSearches(app, count) {
  for (let i = 0; i < 100 && app.searches.length < count; i++) await sleep(20);
  await sleep(100);
  return app.searches.length;
}

function item(title, overrides = {}) {
  return {
    id: `P${title.replace(/\W/g, "")}`.padEnd(8, "0").slice(0, 8),
    title,
    versionId: "V0000001",
    versionName: "1.0.0",
    type: "mod",
    files: [{ path: `mods/${title}.jar`, url: "https://cdn.modrinth.com/data/x/a.jar", sha512: "0123456789abcdef".repeat(8) }],
    status: "installed",
    ...overrides,
  };
}

describe("discover page", () => {
  it("searches 280 ms after the last keystroke, once, and drops the waits in between", async () => {
    const app = await openWorkspace(env.browser, env.server.url);
    const { page } = app;
    await page.clock.runFor(280);
    const home = await settledSearches(app, 1);
    assert.equal(home, 1, "the home page's modpack search");
    assert.match(app.searches[0].facets, /project_type:modpack/);
    await page.getByRole("navigation", { name: "Hauptnavigation" }).getByRole("button", { name: "Entdecken" }).click();
    await page.clock.runFor(280);
    assert.equal(await settledSearches(app, 2), 2);
    const field = page.getByRole("searchbox", { name: "Modrinth durchsuchen" });
    await field.focus();
    for (const key of "erz") {
      await field.press(key);
      await page.clock.runFor(200);
    }
    await page.clock.runFor(79);
    assert.equal(await settledSearches(app, 3), 2);
    await page.clock.runFor(1);
    assert.equal(await settledSearches(app, 3), 3);
    assert.equal(app.searches[2].query, "erz");
    assert.equal(app.searches[2].offset, 0);
    await page.getByText("Treffer 1").waitFor();
    await app.close();
  });

  it("pages by 12 only when there are more than 12 results", async () => {
    for (const [total, pager] of [
      [12, null],
      [13, "Seite 1 von 2"],
    ]) {
      const app = await openWorkspace(env.browser, env.server.url, { total });
      const { page } = app;
      await page.getByRole("navigation", { name: "Hauptnavigation" }).getByRole("button", { name: "Entdecken" }).click();
      await page.clock.runFor(280);
      await page.getByText("Treffer 1", { exact: true }).waitFor();
      assert.equal(await page.locator(".project-card").count(), 12);
      assert.equal(await page.locator(".result-caption").innerText(), `Wähle eine Instanz, um nach Kompatibilität zu filtern\n${total} Ergebnisse`);
      if (pager === null) {
        assert.equal(await page.locator(".pager").count(), 0, `total ${total}`);
      } else {
        assert.match(await page.locator(".pager").innerText(), new RegExp(pager));
        assert.equal(await page.getByRole("button", { name: "Zurück", exact: true }).isDisabled(), true);
        await page.getByRole("button", { name: "Weiter" }).click();
        await page.clock.runFor(280);
        await page.getByText("Treffer 13").waitFor();
        assert.equal(app.searches.at(-1).offset, 12);
        assert.match(await page.locator(".pager").innerText(), /Seite 2 von 2/);
        assert.equal(await page.getByRole("button", { name: "Weiter" }).isDisabled(), true);
        assert.equal(await page.getByRole("button", { name: "Zurück", exact: true }).isDisabled(), false);
      }
      await app.close();
    }
  });

  it("opens from home on modpacks without a target, and from an instance on its mods", async () => {
    const world = instanceRecord({ name: "Welt", content: [item("Schon da", { id: "Hit00001" })] });
    const app = await openWorkspace(env.browser, env.server.url, { instances: [world] });
    const { page } = app;
    await page.locator(".welcome").getByRole("button", { name: "Mods entdecken" }).click();
    assert.equal(await page.getByRole("tab", { selected: true }).textContent(), "Modpacks");
    assert.equal(await page.getByRole("combobox", { name: "Zielinstanz" }).count(), 0);
    assert.match(await page.locator(".result-caption").innerText(), /^Jedes Modpack wird zu einer eigenen Instanz/);
    await page.locator(".sidebar-instance-open", { hasText: "Welt" }).click();
    await page.getByRole("button", { name: "Inhalte hinzufügen" }).click();
    assert.equal(await page.getByRole("tab", { selected: true }).textContent(), "Mods");
    assert.equal(await page.getByRole("combobox", { name: "Zielinstanz" }).inputValue(), world.id);
    assert.match(await page.locator(".result-caption").innerText(), /^26\.3 · Fabric · kompatible Inhalte/);
    await page.clock.runFor(280);
    await page.getByText("Treffer 2").waitFor();
    const facets = JSON.parse(app.searches.at(-1).facets);
    assert.deepEqual(facets, [["project_type:mod"], ["versions:26.3"], ["categories:fabric"]]);
    const added = page.locator(".project-card", { hasText: "Treffer 2" }).getByRole("button", { name: "Hinzugefügt" });
    assert.equal(await added.isDisabled(), true);
    assert.equal(await page.locator(".project-card", { hasText: "Treffer 1" }).getByRole("button", { name: "Hinzufügen" }).count(), 1);
    await app.close();
  });
});

describe("instance page", () => {
  it("sorts the content list with German collation and by time, without changing the stored order", async () => {
    const world = instanceRecord({
      name: "Welt",
      createdAt: "2026-02-01T00:00:00.000Z",
      content: [
        item("Zebra", { addedAt: "2026-03-01T00:00:00.000Z" }),
        item("äpfel", { addedAt: "2026-01-01T00:00:00.000Z", status: "planned", enabled: false }),
        item("Birne"),
        item("Apfel", { addedAt: "2026-04-01T00:00:00.000Z", type: "modpack" }),
      ],
    });
    const app = await openWorkspace(env.browser, env.server.url, { instances: [world] });
    const { page } = app;
    await page.getByRole("button", { name: "Welt öffnen" }).first().click();
    const titles = () => page.locator(".content-row strong").allTextContents();
    const sort = page.getByRole("combobox", { name: "Inhalte sortieren" });
    const orders = {
      "name-asc": ["Apfel", "äpfel", "Birne", "Zebra"],
      "name-desc": ["Zebra", "Birne", "äpfel", "Apfel"],
      "time-asc": ["äpfel", "Birne", "Zebra", "Apfel"],
      "time-desc": ["Apfel", "Zebra", "Birne", "äpfel"],
    };
    assert.deepEqual(await titles(), orders["name-asc"]);
    for (const [value, expected] of Object.entries(orders)) {
      await sort.selectOption(value);
      assert.deepEqual(await titles(), expected, value);
    }
    // a disabled item reads "Deaktiviert" even while planned; a modpack has no switch
    const row = (title) => page.locator(".content-row", { hasText: title });
    assert.equal(await row("äpfel").locator(".content-status").textContent(), "Deaktiviert");
    assert.equal(await row("Apfel").getByRole("switch").count(), 0);
    assert.equal(await row("Zebra").getByRole("switch", { name: "Zebra aktivieren" }).getAttribute("aria-checked"), "true");
    await page.clock.runFor(500);
    assert.equal((await app.calls("save_state")).length, 0, "sorting changes no document");
    await app.close();
  });

  it("shows the switch bar for 500 ms after the last opening of an instance page", async () => {
    const app = await openWorkspace(env.browser, env.server.url, { instances: [instanceRecord({ name: "Eins" }), instanceRecord({ name: "Zwei" })] });
    const { page } = app;
    const bar = page.getByRole("progressbar", { name: "Instanz wechseln" });
    await page.locator(".sidebar-instance-open", { hasText: "Eins" }).click();
    await page.clock.runFor(300);
    assert.equal(await bar.count(), 1);
    await page.locator(".sidebar-instance-open", { hasText: "Zwei" }).click();
    await page.clock.runFor(300);
    assert.equal(await bar.count(), 1, "the second opening starts the 500 ms again");
    assert.equal(await page.locator(".hero-content h1").textContent(), "Zwei");
    assert.equal(await page.locator(".sidebar-instance.selected").innerText().then((t) => t.split("\n")[0]), "Zwei");
    await page.clock.runFor(200);
    assert.equal(await bar.count(), 0);
    await app.close();
  });

  it("keeps one hero, the shown instance's, whatever the order of switching and importing", async () => {
    const app = await openWorkspace(env.browser, env.server.url, { instances: ["Eins", "Zwei", "Drei"].map((name) => instanceRecord({ name })) });
    const { page } = app;
    const heroes = () => page.evaluate(() => [...document.querySelectorAll(".instance-hero")].map((hero) => hero.querySelector("h1")?.textContent));
    const settingsTab = () => page.getByRole("tab", { name: "Einstellungen" }).click();
    const open = (name) => page.locator(".sidebar-instance-open", { hasText: name }).click();

    await open("Eins");
    await settingsTab();
    await open("Zwei");
    assert.deepEqual(await heroes(), ["Zwei"]);
    await settingsTab();
    await open("Drei");
    await open("Eins");
    assert.deepEqual(await heroes(), ["Eins"]);
    await settingsTab();
    const imported = { ...instanceRecord({ name: "Importiert" }), content: [] };
    await page.setInputFiles("input[data-import-chooser]", { name: "Importiert.kest.json", mimeType: "application/json", buffer: Buffer.from(JSON.stringify(imported)) });
    await page.locator(".hero-content h1", { hasText: "Importiert" }).waitFor();
    assert.deepEqual(await heroes(), ["Importiert"]);
    await open("Zwei");
    await sleep(400);
    assert.deepEqual(await heroes(), ["Zwei"], "after the entry animation too");
    assert.deepEqual(app.errors, []);
    await app.close();
  });

  it("opens the instance folder in desktop mode and shows its failure as a notice", async () => {
    const world = instanceRecord({ name: "Welt" });
    const app = await openWorkspace(env.browser, env.server.url, { instances: [world], replies: { open_instance_folder: { err: "Ordner fehlt." } } });
    const { page } = app;
    await page.getByRole("button", { name: "Welt öffnen" }).first().click();
    await page.getByRole("button", { name: "Ordner" }).click();
    await page.clock.runFor(10);
    assert.deepEqual((await app.calls("open_instance_folder")).map((c) => c.args), [{ instanceId: world.id }]);
    assert.equal(await page.locator(".toast").innerText(), "Ordner fehlt.");
    await app.close();
  });
});
