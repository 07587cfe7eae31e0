// The Prism play dialog against the recording stand-in: the hand-over's call order (install, save,
// Prism command), a failed install or save stopping it, and the texts for each Prism state.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { documentWith, instanceRecord, openLauncher, withDistBrowser } from "./harness.mjs";

const CDN = "https://cdn.modrinth.com";
const SHA = "0123456789abcdef".repeat(8);
const account = { id: "0123456789abcdef0123456789abcdef", name: "Spieler", skin: null, skinModel: "default", authenticatedAt: 1 };
const PRISM = { executable: "/usr/bin/prismlauncher", dataDirectory: "/home/spieler/.local/share/app.lumoclient.launcher/prism", coreVersion: "0.3.0-test.12" };
const prepared = (id, message = "An Prism übergeben. Falls die Ersteinrichtung erscheint: Microsoft-Konto dort hinzufügen und diese Instanz starten. Welten und Spieleinstellungen liegen im angezeigten Prism-Spielordner.") => ({
  ok: { instanceId: `Kest-${id}`, gameDirectory: `/prism/instances/Kest-${id}/minecraft`, message },
});
const planned = (id, path, enabled = true) => ({
  id,
  title: id,
  versionId: "Ver00001",
  versionName: "1.0",
  type: "mod",
  files: [{ path, url: `${CDN}/data/${id}/${path}`, sha512: SHA }],
  status: "planned",
  enabled,
});

const shared = withDistBrowser();

async function openDialog(instance, replies = {}, { desktop = true } = {}) {
  const app = await openLauncher(shared.browser, shared.server.url, {
    desktop,
    storage: desktop ? undefined : documentWith([instance]),
    replies: { load_state: { ok: documentWith([instance]) }, restore_account: { ok: account }, prism_status: { ok: PRISM }, ...replies },
  });
  const { page } = app;
  if (!desktop) await page.getByRole("button", { name: /Vorschau|ohne Anmeldung/ }).first().click().catch(() => {});
  await page.locator(".workspace").waitFor();
  await page.locator(".sidebar").getByRole("button", { name: `${instance.name} spielen` }).click();
  await page.getByRole("dialog", { name: instance.name }).waitFor();
  return app;
}

const dialog = (page) => page.getByRole("dialog");
const mainAction = (page) => dialog(page).locator(".modal-actions .button.primary");
// the commands of the hand-over up to the Prism command (a debounced save may follow it)
const names = (calls) => {
  const seen = calls.map((c) => c.name).filter((n) => ["install_files", "save_state", "open_prism_setup", "launch_with_prism"].includes(n));
  const prism = seen.findIndex((n) => n.includes("prism"));
  return prism < 0 ? seen : seen.slice(0, prism + 1);
};

describe("Prism play dialog", () => {
  it("installs, then saves the installed statuses, then hands over to Prism and shows its reply", async () => {
    const world = instanceRecord({ name: "Abenteuer", content: [planned("AAAAAAAA", "mods/a.jar"), planned("BBBBBBBB", "mods/b.jar", false)] });
    const app = await openDialog(world, { launch_with_prism: "hold" });
    const { page } = app;
    await dialog(page).getByText("Prism verbunden · automatisch erkannt").waitFor();
    const before = (await app.calls()).length;
    await mainAction(page).click();
    await mainAction(page).getByText("Instanz vorbereiten …").waitFor();
    // a second click while it runs does nothing
    await mainAction(page).click({ force: true }).catch(() => {});
    await page.waitForFunction(() => window.__standIn.calls.some((c) => c.name === "launch_with_prism"));
    const calls = (await app.calls()).slice(before);
    assert.deepEqual(names(calls), ["install_files", "save_state", "launch_with_prism"]);
    assert.deepEqual(calls.find((c) => c.name === "install_files").args.files.map((f) => f.path), ["mods/a.jar"]);
    const saved = JSON.parse(calls.find((c) => c.name === "save_state").args.json);
    assert.deepEqual(saved.instances[0].content.map((c) => [c.id, c.status]), [["AAAAAAAA", "installed"], ["BBBBBBBB", "planned"]]);
    assert.deepEqual(calls.find((c) => c.name === "launch_with_prism").args, { instanceId: world.id });

    await app.release("launch_with_prism", prepared(world.id));
    const result = dialog(page).locator(".prism-result");
    await result.waitFor();
    assert.match(await result.innerText(), /Start an Prism übergeben[\s\S]*An Prism übergeben\. Falls[\s\S]*\/prism\/instances\/Kest-.*\/minecraft[\s\S]*Das ist noch keine Bestätigung, dass Minecraft bereits läuft\./);
    assert.equal(await mainAction(page).innerText(), "Mit Prism starten");
    assert.equal((await app.calls("launch_with_prism")).length, 1);
    assert.deepEqual(app.errors, []);
    await app.close();
  });

  it("with nothing planned still saves before the Prism command", async () => {
    const world = instanceRecord({ name: "Leer" });
    const app = await openDialog(world, { open_prism_setup: prepared(world.id) });
    const { page } = app;
    const before = (await app.calls()).length;
    await dialog(page).getByRole("button", { name: "Prism einrichten" }).click();
    await dialog(page).getByText("Instanz vorbereitet", { exact: true }).waitFor();
    const calls = (await app.calls()).slice(before);
    assert.deepEqual(names(calls), ["install_files", "save_state", "open_prism_setup"]);
    assert.deepEqual(calls.find((c) => c.name === "install_files").args.files, []);
    assert.match(await dialog(page).locator(".prism-result").innerText(), /Instanz vorbereitet\. In Prism ist sie jetzt sichtbar\. Melde dich dort an, schließe Prism und starte anschließend hier\./);

    // the next start first clears that section
    await app.setReply("launch_with_prism", "hold");
    await mainAction(page).click();
    await page.waitForFunction(() => window.__standIn.calls.some((c) => c.name === "launch_with_prism"));
    assert.equal(await dialog(page).locator(".prism-result").count(), 0);
    await app.release("launch_with_prism", prepared(world.id));
    await dialog(page).getByText("Start an Prism übergeben").waitFor();
    await app.close();
  });

  const stops = [
    { name: "a failed install", replies: { install_files: { err: "Ein Download läuft bereits." } }, calls: ["install_files"] },
    { name: "a failed save", replies: { save_state: { err: "Speicher voll" } }, calls: ["install_files", "save_state"] },
  ];
  for (const c of stops) {
    it(`${c.name} stops the hand-over before any Prism command`, async () => {
      const world = instanceRecord({ name: "Stopp", content: [planned("AAAAAAAA", "mods/a.jar")] });
      const app = await openDialog(world, c.replies);
      const { page } = app;
      const before = (await app.calls()).length;
      await mainAction(page).click();
      const alert = dialog(page).getByRole("alert");
      await alert.waitFor();
      assert.equal(await alert.innerText(), "Inhalte konnten nicht installiert werden. Bitte die Download-Fehlermeldung prüfen.");
      assert.deepEqual(names((await app.calls()).slice(before)).slice(0, c.calls.length), c.calls);
      assert.deepEqual(await app.calls("launch_with_prism"), []);

      await dialog(page).getByRole("button", { name: "Prism einrichten" }).click();
      await dialog(page).getByText("Inhalte konnten nicht installiert werden.", { exact: true }).waitFor();
      assert.deepEqual(await app.calls("open_prism_setup"), []);
      await app.close();
    });
  }

  it("shows the back end's refusal unchanged while Prism runs", async () => {
    const running = "Bitte Minecraft und alle Prism-Fenster vollständig schließen. Danach kann Kest die Mods sicher abgleichen und den Start anstoßen.";
    const world = instanceRecord({ name: "Läuft" });
    const app = await openDialog(world, { launch_with_prism: { err: running } });
    await mainAction(app.page).click();
    await dialog(app.page).getByRole("alert").getByText(running).waitFor();
    assert.equal(await dialog(app.page).locator(".prism-result").count(), 0);
    await app.close();
  });

  it("without Prism: not connected, choosing refreshes the status also when cancelled, a wrong file shows its text", async () => {
    const world = instanceRecord({ name: "Ohne" });
    const app = await openDialog(world, { prism_status: { ok: { ...PRISM, executable: null } }, choose_prism: { ok: null } });
    const { page } = app;
    await dialog(page).getByText("Prism Launcher noch nicht verbunden").waitFor();
    assert.ok(await mainAction(page).isDisabled());
    assert.equal(await dialog(page).getByRole("button", { name: "Prism einrichten" }).count(), 0);
    assert.equal(await dialog(page).getByRole("button", { name: "Verbindung verwalten" }).count(), 0);

    const statusCalls = (await app.calls("prism_status")).length;
    await dialog(page).getByRole("button", { name: "Prism auswählen" }).click();
    await page.waitForFunction((n) => window.__standIn.calls.filter((c) => c.name === "prism_status").length === n + 1, statusCalls);
    assert.equal(await dialog(page).getByRole("alert").count(), 0);

    await app.setReply("choose_prism", { err: "Bitte die Datei prismlauncher.exe auswählen." });
    await dialog(page).getByRole("button", { name: "Prism auswählen" }).click();
    await dialog(page).getByRole("alert").getByText("Bitte die Datei prismlauncher.exe auswählen.").waitFor();

    await app.setReply("choose_prism", { ok: "/opt/prism/prismlauncher" });
    await app.setReply("prism_status", { ok: { ...PRISM, executable: "/opt/prism/prismlauncher" } });
    await dialog(page).getByRole("button", { name: "Prism auswählen" }).click();
    await dialog(page).getByText("Prism verbunden · automatisch erkannt").waitFor();
    assert.equal(await dialog(page).getByRole("alert").count(), 0);
    assert.equal(await dialog(page).getByRole("button", { name: "Prism auswählen" }).count(), 0);
    await dialog(page).getByRole("button", { name: "Verbindung verwalten" }).click();
    await dialog(page).getByRole("button", { name: "Prism herunterladen" }).click();
    await page.waitForFunction(() => window.__standIn.calls.some((c) => c.name === "open_prism_download"));
    await dialog(page).getByRole("button", { name: "Verwaltung schließen" }).waitFor();
    assert.ok(await mainAction(page).isEnabled());
    await app.close();
  });

  for (const [version, loader] of [["26.3", "forge"], ["1.21.1", "fabric"]]) {
    it(`an instance of ${version} with ${loader} is not supported`, async () => {
      const world = instanceRecord({ name: "Alt", version, loader });
      const app = await openDialog(world);
      const { page } = app;
      await dialog(page).getByRole("alert").getByText("Dieser private Test unterstützt Minecraft 26.3 mit Fabric. Bitte eine passende Instanz auswählen.").waitFor();
      assert.equal(await dialog(page).locator(".prism-steps").count(), 0);
      assert.equal(await dialog(page).getByRole("button", { name: "Prism einrichten" }).count(), 0);
      assert.ok(await mainAction(page).isDisabled());
      await dialog(page).getByRole("button", { name: "Verbindung verwalten" }).click();
      assert.ok(await dialog(page).getByRole("button", { name: "Prism auswählen" }).isEnabled());
      assert.ok(await dialog(page).getByRole("button", { name: "Prism herunterladen" }).isEnabled());
      await app.close();
    });
  }

  it("a failed status at opening shows its text and no Prism", async () => {
    const world = instanceRecord({ name: "Fehler" });
    const app = await openDialog(world, { prism_status: { err: "unknown path" } });
    await dialog(app.page).getByRole("alert").getByText("unknown path").waitFor();
    await dialog(app.page).getByText("Prism Launcher noch nicht verbunden").waitFor();
    await app.close();
  });
});
