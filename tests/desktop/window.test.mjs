import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { recordingXdgOpen, screenPixel, sleep, startLauncher, untilScreen, waitFor, xprop } from "./webdriver.mjs";

describe("the launcher window", () => {
  let launcher, xdg;
  before(async () => {
    xdg = recordingXdgOpen();
    launcher = await startLauncher({ env: { PATH: `${xdg.dir}:${process.env.PATH}` } });
    await untilScreen(launcher, "frame");
  });
  after(async () => {
    await launcher.close();
  });

  it("opens as window main at 1440×940, centred and without decorations", async () => {
    const rect = await launcher.rect();
    assert.equal(rect.width, 1440);
    assert.equal(rect.height, 940);
    assert.equal(rect.x, (1920 - 1440) / 2);
    assert.equal(rect.y, (1080 - 940) / 2);
    assert.match(xprop("Kest Client", "WM_NAME"), /"Kest Client"/);
    // Motif hints: flags 2 (decorations) with decorations 0
    assert.match(xprop("Kest Client", "_MOTIF_WM_HINTS"), /0x2, 0x0, 0x0/);
  });

  it("cannot be made smaller than 960×720", async () => {
    await launcher.setRect({ width: 500, height: 400 });
    // the asked size is cut to the minimum
    await waitFor(async () => {
      const { width, height } = await launcher.rect();
      return width === 960 && height === 720;
    }, { what: "the window at 960 × 720" });
    await launcher.setRect({ width: 1440, height: 940 });
    await waitFor(async () => (await launcher.rect()).width === 1440, { what: "the window at 1440 × 940 again" });
  });

  it("shows the interface's own screen on the dark background", async () => {
    await waitFor(async () => (await launcher.execute("return document.querySelector('.app-shell') !== null")), { what: "interface" });
    const text = await launcher.execute("return document.body.innerText");
    assert.match(text, /KEST/);
    assert.doesNotMatch(text, /Launcher wird vorbereitet …/);
    const rect = await launcher.rect();
    const [r, g, b] = screenPixel(rect.x + 4, rect.y + 4);
    assert.ok(r < 24 && g < 24 && b < 32, `background ${r},${g},${b}`);
  });

  it("loads the interface's style sheet, logo and pictures from the embedded assets", async () => {
    const result = await launcher.executeAsync(`
      const done = arguments[arguments.length - 1];
      const sheets = [...document.styleSheets].map((sheet) => sheet.cssRules.length);
      const sizes = {};
      const paths = ["/kest.svg", "/artwork/overworld.png", "/artwork/alpine-dusk.png", "/artwork/cherry-grove.png"];
      let pending = paths.length;
      for (const path of paths) {
        const img = new Image();
        img.onload = () => { sizes[path] = img.naturalWidth; if (!--pending) done({ sheets, sizes }); };
        img.onerror = () => { sizes[path] = 0; if (!--pending) done({ sheets, sizes }); };
        img.src = path;
      }`);
    assert.ok(result.sheets.length >= 1 && result.sheets.every((rules) => rules > 0), JSON.stringify(result.sheets));
    for (const [path, width] of Object.entries(result.sizes)) assert.ok(width > 0, path);
    assert.equal(await launcher.execute("return getComputedStyle(document.querySelector('.app-shell')).display"), "flex");
  });

  it("runs the interface in desktop mode with the shell's marker", async () => {
    assert.equal(await launcher.execute("return typeof window.__KEST_SHELL__.invoke"), "function");
    assert.deepEqual(await launcher.invoke("no_such_command"), { err: "Command no_such_command not found" });
    assert.deepEqual(await launcher.invoke("plugin:process|exit"), { err: "Command plugin:process|exit not allowed by ACL" });
  });

  it("refuses inline scripts, inline handlers and scripts of other origins", async () => {
    const result = await launcher.executeAsync(`
      const done = arguments[arguments.length - 1];
      const violations = [];
      document.addEventListener("securitypolicyviolation", (e) => violations.push(e.effectiveDirective));
      const inline = document.createElement("script");
      inline.textContent = "window.__inlineRan = true;";
      document.body.appendChild(inline);
      const img = document.createElement("img");
      img.setAttribute("onerror", "window.__handlerRan = true;");
      img.src = "data:image/png;base64,broken";
      document.body.appendChild(img);
      const foreign = document.createElement("script");
      foreign.src = "https://example.org/x.js";
      document.body.appendChild(foreign);
      const styled = document.createElement("div");
      styled.setAttribute("style", "width: 37px");
      document.body.appendChild(styled);
      // once the three scripts are reported refused (or 5 s have passed)
      const end = Date.now() + 5000;
      const report = () => {
        if (violations.filter((d) => d.startsWith("script-src")).length < 3 && Date.now() < end) return setTimeout(report, 20);
        done({ inlineRan: !!window.__inlineRan, handlerRan: !!window.__handlerRan, styleWidth: styled.getBoundingClientRect().width, violations });
      };
      report();`);
    assert.equal(result.inlineRan, false);
    assert.equal(result.handlerRan, false);
    assert.equal(result.styleWidth, 37);
    assert.ok(result.violations.filter((d) => d.startsWith("script-src")).length >= 3, JSON.stringify(result.violations));
  });

  it("stays on its page when location is set to an outside address", async () => {
    // the page must not leave within these pauses
    await launcher.execute('location.href = "https://example.org/"; return null;');
    await sleep(500);
    assert.equal(await launcher.url(), "kest://localhost/");
    await launcher.execute('location.href = "file:///etc/passwd"; return null;');
    await sleep(300);
    assert.equal(await launcher.url(), "kest://localhost/");
  });

  it("hands a _blank https link to the default browser and opens no file: link", async () => {
    await launcher.execute(`
      for (const [id, href] of [["blank-https", "https://modrinth.com/mod/sodium"], ["blank-file", "file:///etc/passwd"], ["plain-https", "https://example.org/plain"]]) {
        const a = document.createElement("a");
        a.id = id; a.href = href; a.textContent = id;
        if (id.startsWith("blank")) a.target = "_blank";
        a.style = "position: fixed; left: 10px; top: " + (10 + 30 * document.querySelectorAll("a").length) + "px; z-index: 9";
        document.body.appendChild(a);
      }
      return null;`);
    await launcher.click("#blank-https");
    await waitFor(() => xdg.calls().length > 0, { what: "xdg-open call" });
    assert.deepEqual(xdg.calls(), ["https://modrinth.com/mod/sodium"]);
    await launcher.click("#blank-file");
    await launcher.click("#plain-https");
    // no other call may come within this pause
    await sleep(500);
    assert.deepEqual(xdg.calls(), ["https://modrinth.com/mod/sodium"]);
    assert.equal(await launcher.url(), "kest://localhost/");
  });
});
