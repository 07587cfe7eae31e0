// The look of the dialogs and component screens, measured at the window's own size and near its
// minimum: rows that must stay rows, boxes that must not overflow, the clamp and the accent colour.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { describe, it } from "node:test";
import { instanceRecord, MODRINTH_API, openWorkspace, searchReply, withDistBrowser } from "./harness.mjs";

const env = withDistBrowser();
const SIZES = [
  { width: 1440, height: 940 },
  { width: 1000, height: 720 },
];
const versions = [
  { id: "26.3", type: "release" },
  { id: "26.3-pre1", type: "snapshot" },
  { id: "b1.7.3", type: "old_beta" },
];
const CDN = "https://cdn.modrinth.com";
const planned = (id, path) => ({ id, title: id, versionId: "Ver00001", versionName: "1.0", type: "mod", files: [{ path, url: `${CDN}/data/${id}/${path}`, sha512: "ab".repeat(64) }], status: "planned", enabled: true });
const LONG_TEXT = "Ein sehr langer Beschreibungstext, der weit über drei Zeilen hinausgeht, damit die Karte ihn abschneiden muss. ".repeat(4);

const rects = (locator) => locator.evaluateAll((els) => els.map((el) => el.getBoundingClientRect().toJSON()));
const overflow = (locator) => locator.evaluate((el) => el.scrollWidth - el.clientWidth);
// The colour drawn at the middle of a box's left quarter, read from a screenshot of the page.
async function pixelAt(page, box) {
  const x = Math.round(box.left + box.width / 8);
  const y = Math.round(box.top + box.height / 2);
  const shot = await page.screenshot({ clip: { x, y, width: 1, height: 1 } });
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 1;
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const [r, g, b] = context.getImageData(0, 0, 1, 1).data;
    return `rgb(${r}, ${g}, ${b})`;
  }, shot.toString("base64"));
}

const accentRgb = (page) =>
  page.evaluate(() => {
    const probe = document.createElement("i");
    probe.style.color = "var(--accent)";
    document.querySelector(".app-shell").append(probe);
    const colour = getComputedStyle(probe).color;
    probe.remove();
    return colour;
  });

describe("component look", () => {
  for (const viewport of SIZES) {
    const at = `${viewport.width} × ${viewport.height}`;

    it(`new-instance dialog at ${at}: rows, pressed choices, three covers side by side, no sideways scroll`, async () => {
      const app = await openWorkspace(env.browser, env.server.url, { viewport, replies: { get_game_manifest: { ok: { versions } } } });
      const { page } = app;
      await page.getByRole("button", { name: "Instanz erstellen" }).first().click();
      const dialog = page.getByRole("dialog", { name: "Neue Instanz" });
      await dialog.waitFor();

      const nameField = dialog.getByRole("textbox", { name: "Name" });
      const [name] = await rects(nameField);
      // the placeholder reads as a hint, not as a typed name: lighter and in another colour
      const [typed, placeholder] = await nameField.evaluate((el) =>
        [getComputedStyle(el), getComputedStyle(el, "::placeholder")].map((style) => ({ color: style.color, weight: Number(style.fontWeight) })),
      );
      assert.ok(placeholder.color !== typed.color && placeholder.weight < typed.weight, `placeholder ${JSON.stringify(placeholder)}, typed ${JSON.stringify(typed)}`);
      const [loaderLabel] = await rects(dialog.getByText("Modloader", { exact: true }));
      assert.ok(name.bottom <= loaderLabel.top, `name field ends at ${name.bottom}, "Modloader" starts at ${loaderLabel.top}`);

      const background = (label) => dialog.getByRole("button", { name: label, exact: true }).evaluate((el) => getComputedStyle(el).backgroundColor);
      assert.notEqual(await background("Fabric"), await background("Forge"), "the pressed loader looks chosen");

      const covers = dialog.locator(".cover-choice");
      const boxes = await rects(covers);
      const [dialogBox] = await rects(dialog);
      assert.equal(boxes.length, 3);
      assert.ok(boxes.every((box) => Math.abs(box.top - boxes[0].top) < 1), "one row");
      assert.ok(boxes[0].right <= boxes[1].left && boxes[1].right <= boxes[2].left, "side by side");
      assert.ok(boxes[0].left >= dialogBox.left && boxes[2].right <= dialogBox.right, "inside the dialog");
      const looks = await covers.locator("img").evaluateAll((imgs) => imgs.map((img) => `${getComputedStyle(img).objectPosition} ${getComputedStyle(img).filter}`));
      assert.equal(new Set(looks).size, 3, `each variant its own look: ${looks.join(" | ")}`);

      await dialog.getByRole("button", { name: "Minecraft-Version" }).click();
      const entry = dialog.getByRole("option", { name: /26\.3-pre1/ });
      const [id] = await rects(entry.locator("span"));
      const [kind] = await rects(entry.locator("small"));
      assert.ok(kind.left - id.right >= 8, "the type label stands apart from the version");
      await dialog.getByRole("button", { name: "Versionsliste schließen" }).click();

      const picture = execFileSync("convert", ["-size", "1920x1080", "xc:#336699", "png:-"]);
      await dialog.locator("[data-cover-chooser]").setInputFiles({ name: "cover.png", mimeType: "image/png", buffer: picture });
      await page.getByRole("button", { name: "Bild übernehmen" }).click();
      const [thumbnail] = await rects(dialog.getByRole("img", { name: "Eigenes Instanzbild" }));
      assert.ok(thumbnail.right <= dialogBox.right && thumbnail.width < dialogBox.width, `picture of ${thumbnail.width} px inside the dialog`);
      assert.equal(await overflow(dialog), 0, "no sideways scroll");
      assert.deepEqual(app.errors, []);
      await app.close();
    });

    it(`cards at ${at}: the description shows exactly three lines, a failed icon leaves the placeholder, titles end with an ellipsis`, async () => {
      const world = instanceRecord({ name: "W".repeat(44) });
      const app = await openWorkspace(env.browser, env.server.url, { viewport, instances: [world] });
      const { page } = app;
      await page.route(`${MODRINTH_API}/v2/search**`, (route) => {
        const reply = searchReply(new URL(route.request().url()), 3);
        reply.hits = reply.hits.map((hit) => ({ ...hit, description: LONG_TEXT }));
        return route.fulfill({ json: reply });
      });
      await page.locator(".sidebar").getByRole("button", { name: "Entdecken" }).click();
      await page.clock.runFor(300);
      const description = page.locator(".project-description").first();
      await description.waitFor();
      const clamp = await description.evaluate((el) => ({ height: el.getBoundingClientRect().height, line: parseFloat(getComputedStyle(el).lineHeight), full: el.scrollHeight }));
      assert.ok(Math.abs(clamp.height - 3 * clamp.line) < 1, `box of ${clamp.height} px for lines of ${clamp.line} px`);
      assert.ok(clamp.full > clamp.height, "the text is longer than the clamp");

      // the catalogue's icons answer 404 here
      await page.waitForFunction(() => document.querySelectorAll(".project-card .project-icon.placeholder").length === document.querySelectorAll(".project-card").length);
      assert.equal(await page.locator(".project-card img.project-icon").count(), 0);

      await page.locator(".sidebar").getByRole("button", { name: /Meine Instanzen/ }).click();
      const title = page.locator(".instance-card .instance-name");
      const fit = await title.evaluate((el) => ({ cut: el.scrollWidth > el.clientWidth, ellipsis: getComputedStyle(el).textOverflow, right: el.getBoundingClientRect().right, play: el.closest(".instance-card-body").querySelector(".play-button").getBoundingClientRect().left }));
      assert.deepEqual([fit.cut, fit.ellipsis], [true, "ellipsis"]);
      assert.ok(fit.right <= fit.play, "the title stops before the play button");
      await app.close();
    });
  }

  it("download queue: the progress bar is a thin bar in the chosen accent", async () => {
    const world = instanceRecord({ name: "Technik", content: [planned("AAAAAAAA", "mods/a.jar"), planned("BBBBBBBB", "mods/b.jar")] });
    const app = await openWorkspace(env.browser, env.server.url, { instances: [world], replies: { install_files: "hold" }, settings: { accent: "rose" } });
    const { page } = app;
    await page.locator(".sidebar").getByText("Technik").click();
    await page.getByRole("button", { name: "Dateien installieren" }).click();
    const [install] = await app.calls("install_files");
    await page.evaluate((jobId) => window.__standIn.emit("download-progress", { jobId, index: 1, bytes: 1048576, totalBytes: 2097152 }), install.args.jobId);
    await page.locator(".sidebar").getByRole("button", { name: /Einstellungen/ }).click();
    await page.getByRole("tab", { name: "Downloads" }).click();
    const bar = page.getByRole("progressbar", { name: "Installationsfortschritt" });
    await bar.waitFor();
    const [barBox] = await rects(bar);
    // index 1 of 2 files: the left half is filled
    assert.equal(await pixelAt(page, barBox), await accentRgb(page));
    assert.equal(await accentRgb(page), "rgb(241, 156, 187)");
    assert.ok(barBox.height <= 8, `a thin bar, ${barBox.height} px`);
    const [title] = await rects(page.locator(".download-job > strong"));
    assert.ok(barBox.top >= title.bottom + 4, "the bar keeps its distance from the title");
    await app.release("install_files", { ok: null });
    await app.close();
  });

  it("banner page and Prism dialog: even tiles, centred editor, boxed status, buttons apart", async () => {
    const ice = { preset: "ice", pixels: "", revision: "3d6f0c36-8c1e-4a57-9d89-8c0c2b1f7a10" };
    const world = instanceRecord({ name: "Prismwelt" });
    const app = await openWorkspace(env.browser, env.server.url, {
      instances: [world],
      settings: { banner: ice, bannerHistory: [ice] },
      replies: { banner_status: { ok: { phase: "pending" } }, prism_status: { ok: { executable: "/usr/bin/prismlauncher", dataDirectory: "/p", coreVersion: "0.3.0" } } },
    });
    const { page } = app;
    await page.locator(".sidebar").getByRole("button", { name: "Banner" }).click();
    const tiles = await rects(page.locator(".banner-page .banner-choice"));
    assert.ok(tiles.every((tile) => Math.abs(tile.width - tiles[0].width) < 1), `tile widths ${tiles.map((t) => t.width)}`);
    const upload = page.getByRole("button", { name: "Eigenes Bild hochladen" });
    const [uploadBox] = await rects(upload);
    const [header] = await rects(page.locator(".banner-page > .page-header"));
    assert.ok(uploadBox.width < header.width / 2, "the upload button is a button, not a bar");
    const status = await page.locator(".banner-transfer").evaluate((el) => getComputedStyle(el));
    assert.equal(status.backgroundColor, "rgba(103, 143, 197, 0.067)");

    await page.locator(".banner-page input[type=file]").setInputFiles({ name: "a.png", mimeType: "image/png", buffer: execFileSync("convert", ["-size", "800x600", "xc:#336699", "png:-"]) });
    const editor = page.getByRole("img", { name: "Cape-Bild verschieben und an den Ecken vergrößern" });
    await editor.waitFor();
    const [canvas] = await rects(editor);
    const [section] = await rects(page.locator(".banner-edit"));
    assert.ok(Math.abs(canvas.left - section.left - (section.right - canvas.right)) < 1, "centred");
    assert.ok(canvas.width <= 560 && Math.abs(canvas.width / canvas.height - 12 / 11) < 0.01, `${canvas.width} × ${canvas.height}`);

    await page.locator(".sidebar").getByRole("button", { name: "Prismwelt spielen" }).click();
    const dialog = page.getByRole("dialog", { name: "Prismwelt" });
    await dialog.getByRole("button", { name: "Verbindung verwalten" }).click();
    const buttons = await rects(dialog.locator(".setting-actions .button"));
    assert.equal(buttons.length, 3);
    for (let i = 1; i < buttons.length; i++) {
      const sameRow = Math.abs(buttons[i].top - buttons[i - 1].top) < 1;
      const gap = sameRow ? buttons[i].left - buttons[i - 1].right : buttons[i].top - buttons[i - 1].bottom;
      assert.ok(gap >= 8, `gap of ${gap} px before button ${i + 1}`);
    }
    assert.deepEqual(app.errors, []);
    await app.close();
  });
});
