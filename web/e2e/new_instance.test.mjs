// The dialog "Neue Instanz" with the recording stand-in: version picker keys, the preset pack and
// its missing-mods notice, vanilla, and the cover picture with its limits and the stored JPEG.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { documentWith, MODRINTH_API, openLauncher, savedWhen, withDistBrowser } from "./harness.mjs";

const CDN = "https://cdn.modrinth.com";
const account = { id: "0123456789abcdef0123456789abcdef", name: "Spieler", skin: null, skinModel: "default", authenticatedAt: 1 };
const versions = [
  { id: "24w33a", type: "snapshot" },
  { id: "1.21.1", type: "release" },
  { id: "1.20.1", type: "release" },
  { id: "1.20-pre1", type: "snapshot" },
  { id: "b1.7.3", type: "old_beta" },
];
// preset mods without a version for 1.21.1 / fabric
const UNAVAILABLE = new Set(["iris", "modmenu"]);

const shared = withDistBrowser();

async function open(settings = {}) {
  const app = await openLauncher(shared.browser, shared.server.url, {
    desktop: true,
    replies: { load_state: { ok: documentWith([], settings) }, restore_account: { ok: account }, get_game_manifest: { ok: { versions } } },
  });
  const { page } = app;
  // the preset projects: each slug is its own project with one release, except the unavailable ones
  await page.route(`${MODRINTH_API}/v2/project/**`, (route) => {
    const url = new URL(route.request().url());
    const [, , , slug, tail] = url.pathname.split("/");
    if (!tail) return route.fulfill({ json: { id: slug, title: slug, icon_url: null } });
    if (UNAVAILABLE.has(slug)) return route.fulfill({ json: [] });
    const file = { filename: `${slug}.jar`, primary: true, url: `${CDN}/data/${slug}/${slug}.jar`, hashes: { sha512: "ab".repeat(64) } };
    return route.fulfill({ json: [{ id: `${slug}-v1`, project_id: slug, version_number: "1.0", version_type: "release", game_versions: ["1.21.1"], loaders: ["fabric"], files: [file], dependencies: [] }] });
  });
  await page.locator(".workspace").waitFor();
  await page.getByRole("button", { name: "Neue Instanz" }).first().click();
  await page.getByRole("dialog", { name: "Neue Instanz" }).waitFor();
  return app;
}

const picker = (page) => page.getByRole("button", { name: "Minecraft-Version" });
const search = (page) => page.getByRole("searchbox", { name: "Minecraft-Version suchen" });
// the instances of the first save that holds the one made, once `check` holds for it
const savedInstance = async (app, check = () => true) =>
  (await savedWhen(app, (doc) => doc.instances.length === 1 && check(doc.instances[0]), "the new instance")).instances;

describe("the new-instance dialog", () => {
  it("picks versions by keys: Enter takes the first match, Escape closes only the list", async () => {
    const app = await open();
    const { page } = app;
    assert.equal((await picker(page).innerText()).trim(), "1.21.1");
    await picker(page).click();
    assert.ok(await search(page).evaluate((el) => el === document.activeElement));
    assert.match(await page.locator(".version-footer").innerText(), /5 von 5 Versionen/);
    await search(page).fill(" 1.20 ");
    await search(page).press("Enter");
    assert.equal((await picker(page).innerText()).trim(), "1.20.1");
    assert.equal(await search(page).count(), 0);
    assert.equal(await page.getByRole("dialog", { name: "Neue Instanz" }).count(), 1);

    await picker(page).click();
    await search(page).fill("");
    await page.getByRole("button", { name: "Alpha / Beta", exact: true }).click();
    assert.deepEqual(await page.getByRole("option").locator("span").allInnerTexts(), ["b1.7.3"]);
    await search(page).fill("zzz");
    await page.getByText("Keine passende Version gefunden.").waitFor();
    await search(page).press("Escape");
    assert.equal(await search(page).count(), 0);
    assert.equal(await page.getByRole("dialog", { name: "Neue Instanz" }).count(), 1);
    assert.ok(await picker(page).evaluate((el) => el === document.activeElement));
    assert.deepEqual(app.errors, []);
    await app.close();
  });

  it("opens the list on Snapshots when the setting is on", async () => {
    const app = await open({ snapshots: true });
    const { page } = app;
    await picker(page).click();
    assert.equal(await page.getByRole("button", { name: "Snapshots" }).getAttribute("aria-pressed"), "true");
    assert.deepEqual(await page.getByRole("option").locator("span").allInnerTexts(), ["24w33a", "1.20-pre1"]);
    await page.getByRole("button", { name: "Alle", exact: true }).click();
    assert.equal(await page.getByRole("option").count(), 5);
    await app.close();
  });

  it("creates an instance with the preset pack, installs it and names the mods left out", async () => {
    const app = await open();
    const { page } = app;
    await page.getByRole("button", { name: "Instanz erstellen" }).click();
    await page.getByRole("alert").filter({ hasText: "Gib deiner Instanz einen Namen." }).waitFor();
    await page.getByRole("textbox", { name: "Name" }).fill("  Survival  ");
    const count = await page.locator(".preset-fold").innerText();
    assert.match(count, /^\d+ Mods ausgewählt · passende Versionen werden automatisch gesucht/);
    await page.getByRole("button", { name: "Instanz erstellen" }).click();
    await page.locator(".toast", { hasText: "Instanz erstellt." }).waitFor({ timeout: 15_000 });
    assert.equal((await page.locator(".toast").innerText()).trim(), "Instanz erstellt. Für diese Version nicht verfügbar: Iris Shaders, Mod Menu");
    assert.equal(await page.getByRole("dialog", { name: "Neue Instanz" }).count(), 0);
    const [install] = await app.calls("install_files");
    assert.ok(install.args.files.some((file) => file.path === "mods/sodium.jar"));
    assert.ok(!install.args.files.some((file) => file.path === "mods/iris.jar"));
    // the install's end is saved after the toast
    const [made] = await savedInstance(app, (instance) => instance.content.length > 0 && instance.content.every((item) => item.status === "installed"));
    assert.equal(made.name, "Survival");
    assert.equal(made.lumoPack, true);
    assert.deepEqual(made.missingPresetMods, ["Iris Shaders", "Mod Menu"]);
    assert.ok(made.content.every((item) => item.status === "installed" && item.origin === "lumo"));
    assert.deepEqual(app.errors, []);
    await app.close();
  });

  it("builds no preset content for vanilla even with the switch on", async () => {
    const app = await open();
    const { page } = app;
    await page.getByRole("textbox", { name: "Name" }).fill("Pur");
    await page.getByRole("button", { name: "Vanilla" }).click();
    assert.ok(await page.getByRole("switch", { name: "Kest Essentials automatisch hinzufügen" }).isDisabled());
    await page.getByText("Vanilla bleibt ohne Mods. Wähle einen Modloader für Kest Essentials.").waitFor();
    await page.getByRole("button", { name: "Instanz erstellen" }).click();
    await page.locator(".toast", { hasText: "Instanz mit passenden Inhalten erstellt." }).waitFor();
    assert.deepEqual(await app.calls("install_files"), []);
    const [made] = await savedInstance(app);
    assert.equal(made.lumoPack, false);
    assert.deepEqual(made.content, []);
    await app.close();
  });

  it("checks cover pictures, crops in a nested dialog and stores a 960 × 540 JPEG", async () => {
    const app = await open();
    const { page } = app;
    const picture = (width, height, noise) =>
      page.evaluate(
        ([w, h, n]) => {
          const canvas = document.createElement("canvas");
          canvas.width = w;
          canvas.height = h;
          const context = canvas.getContext("2d");
          if (n) {
            const data = context.createImageData(w, h);
            for (let i = 0; i < data.data.length; i++) data.data[i] = i % 4 === 3 ? 255 : Math.random() * 256;
            context.putImageData(data, 0, 0);
          } else {
            const gradient = context.createLinearGradient(0, 0, w, h);
            gradient.addColorStop(0, "#204080");
            gradient.addColorStop(1, "#80c0ff");
            context.fillStyle = gradient;
            context.fillRect(0, 0, w, h);
          }
          return canvas.toDataURL("image/png").split(",")[1];
        },
        [width, height, noise],
      ).then((base64) => Buffer.from(base64, "base64"));
    const chooseCover = (name, mimeType, buffer) => page.setInputFiles("input[data-cover-chooser]", { name, mimeType, buffer });
    const alert = (text) => page.getByRole("alert").filter({ hasText: text }).waitFor();

    await chooseCover("a.gif", "image/gif", Buffer.from("GIF89a"));
    await alert("Bitte ein PNG-, JPG- oder WebP-Bild wählen.");
    await chooseCover("big.png", "image/png", Buffer.alloc(12_582_913));
    await alert("Das Bild darf höchstens 12 MB groß sein.");
    await chooseCover("broken.png", "image/png", Buffer.from("not a picture"));
    await alert("Das Bild konnte nicht gelesen werden.");
    await chooseCover("wide.png", "image/png", await picture(8193, 100, false));
    await alert("Das Bild ist zu groß. Bitte maximal 24 Megapixel und 8192 Pixel pro Seite verwenden.");

    await chooseCover("noise.png", "image/png", await picture(960, 540, true));
    const crop = page.getByRole("dialog", { name: "Bildausschnitt wählen" });
    await crop.waitFor();
    await page.getByRole("button", { name: "Bild übernehmen" }).click();
    await alert("Das Bild enthält zu viele Details. Bitte ein einfacheres Bild wählen.");
    assert.equal(await page.getByRole("img", { name: "Eigenes Instanzbild" }).count(), 0);

    await chooseCover("calm.png", "image/png", await picture(1000, 1000, false));
    await crop.waitFor();
    await page.keyboard.press("Escape");
    assert.equal(await crop.count(), 0);
    assert.equal(await page.getByRole("dialog", { name: "Neue Instanz" }).count(), 1);
    await chooseCover("calm.png", "image/png", await picture(1000, 1000, false));
    await page.getByRole("slider", { name: "Vertikal" }).fill("100");
    await page.getByRole("button", { name: "Bild übernehmen" }).click();
    await page.getByRole("img", { name: "Eigenes Instanzbild" }).waitFor();
    assert.equal(await page.getByRole("button", { name: "Cover forest" }).getAttribute("aria-pressed"), "false");

    await page.getByRole("textbox", { name: "Name" }).fill("Bild");
    await page.getByRole("button", { name: "Vanilla" }).click();
    await page.getByRole("button", { name: "Instanz erstellen" }).click();
    await page.locator(".toast", { hasText: "Instanz mit passenden Inhalten erstellt." }).waitFor();
    const [made] = await savedInstance(app);
    assert.match(made.coverImage, /^data:image\/jpeg;base64,/);
    assert.ok(made.coverImage.length <= 350_000);
    const size = await page.evaluate(
      (url) => new Promise((resolve) => {
        const img = new Image();
        img.onload = () => resolve([img.naturalWidth, img.naturalHeight]);
        img.src = url;
      }),
      made.coverImage,
    );
    assert.deepEqual(size, [960, 540]);
    assert.deepEqual(app.errors, []);
    await app.close();
  });
});
