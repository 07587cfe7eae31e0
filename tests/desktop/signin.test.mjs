// A whole Microsoft sign-in in the real window against the local sign-in services: the link
// opener is a headless chromium with every service host mapped to the stand-in, the refresh
// token lands in the desktop session's keyring, and a second start restores the account.
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, it } from "node:test";
import { testCertificates } from "../bridge/https_services.mjs";
import { HOSTS, PLAYER, startSigninServices } from "../bridge/signin_services.mjs";
import { startLauncher, waitFor } from "./webdriver.mjs";

// 64 x 64: red shirt, blue trousers, dark hair
const SKIN_BASE64 = "iVBORw0KGgoAAAANSUhEUgAAAEAAAABABAMAAABYR2ztAAAAG1BMVEUAAADInXorHRT///8dXi4vPWawQT7o4tARERGWQTXvAAAAAXRSTlMAQObYZgAAAFRJREFUSMdjEAQCJSgAsRnQwQhRoIQEyFcgiASwKhB2FHbEq4CgCTRWEAoFaVgA/RWUA8HIVdABBagKBAXpqWAUjAJsAD0TjyoYOAWITIwj49JOAQBp2CsE/RoLLwAAAABJRU5ErkJggg==";
const SKIN = Buffer.from(SKIN_BASE64, "base64");
// its pixel at (8, 8), the face's top-left corner (the hat layer is clear there)
const FACE_CORNER = [43, 29, 20, 255];

// xdg-open for the launcher: logs the address and loads it in headless chromium, as the
// player's browser would; the page chromium ended on is written next to the log.
function browserOpener(services) {
  const dir = mkdtempSync(join(tmpdir(), "kest-browser-"));
  const log = join(dir, "opened.log");
  const quote = (text) => `'${text.replaceAll("'", "'\\''")}'`;
  const args = ["--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", `--user-data-dir=${join(dir, "profile")}`,
    ...services.chromiumArgs(), "--dump-dom"].map(quote).join(" ");
  writeFileSync(join(dir, "xdg-open"),
    `#!/bin/sh\nprintf '%s\\n' "$1" >> ${quote(log)}\n` +
    `/usr/bin/chromium ${args} "$1" > ${quote(join(dir, "page.html"))} 2>/dev/null &\n`);
  chmodSync(join(dir, "xdg-open"), 0o755);
  return {
    dir,
    opened: () => (existsSync(log) ? readFileSync(log, "utf8").split("\n").filter(Boolean) : []),
    page: () => (existsSync(join(dir, "page.html")) ? readFileSync(join(dir, "page.html"), "utf8") : ""),
  };
}

// The colour of the face canvas's top-left pixel once the face is drawn, or null.
const FACE_PIXEL = `
  const canvas = document.querySelector('.profile-panel .profile-avatar canvas');
  if (!canvas || canvas.hidden) return null;
  return [...canvas.getContext('2d').getImageData(0, 0, 1, 1).data];`;

describe("Microsoft sign-in in the window", () => {
  let services;
  let launcher;
  after(async () => {
    // the session's keyring is shared with the other desktop tests: leave it without an account
    await launcher?.invoke("sign_out").catch(() => {});
    await launcher?.close();
    await services?.close();
  });

  it("signs in through the browser, shows the account's name and skin, and restores it after a restart", async () => {
    services = await startSigninServices({
      texture: (req, res) => {
        res.writeHead(200, { "content-type": "image/png", "content-length": SKIN.length });
        res.end(SKIN);
      },
    });
    const browser = browserOpener(services);
    const data = mkdtempSync(join(tmpdir(), "kest-signin-data-"));
    mkdirSync(join(data, "app.lumoclient.launcher"), { recursive: true });
    writeFileSync(join(data, "app.lumoclient.launcher", "state.json"), JSON.stringify({
      schemaVersion: 1,
      instances: [],
      settings: { onboardingDone: true, glass: 100, motion: false, snapshots: false, displayName: "Spieler" },
    }));
    const env = {
      XDG_DATA_HOME: data,
      PATH: `${browser.dir}:${process.env.PATH}`,
      KEST_TEST_CA: testCertificates().caFile,
      KEST_TEST_CONNECT_TO: Object.values(HOSTS).map((host) => services.connectTo(host)).join(" "),
    };

    launcher = await startLauncher({ env });
    await waitFor(async () => launcher.execute("return !!document.querySelector('.login-screen .login-microsoft:not([disabled])')"),
      { timeout: 15000, what: "sign-in screen" });
    assert.equal(services.requests.length, 0, "nothing is asked before the player signs in");
    await launcher.click(".login-microsoft");

    await waitFor(() => browser.opened().length === 1, { timeout: 10000, what: "the browser" });
    const authorize = new URL(browser.opened()[0]);
    assert.equal(authorize.host, HOSTS.microsoft);
    assert.equal(new URL(authorize.searchParams.get("redirect_uri")).hostname, "localhost");

    await waitFor(async () => launcher.execute("return !!document.querySelector('.workspace .profile-panel')"),
      { timeout: 20000, what: "the workspace after the sign-in" });
    await waitFor(() => /Zurück zu Kest\./.test(browser.page()), { timeout: 10000, what: "the loopback page in the browser" });
    assert.equal(await launcher.execute("return document.querySelector('.profile-panel .account-name').textContent"), PLAYER.name);
    // the face is drawn from the fetched skin
    assert.deepEqual(await waitFor(() => launcher.execute(FACE_PIXEL), { what: "the skin's face" }), FACE_CORNER);
    assert.deepEqual(services.of("texture").map((request) => request.path), ["/texture/skin-1"]);
    assert.deepEqual(services.of("token").map((request) => new URLSearchParams(request.body).get("grant_type")),
      ["authorization_code"]);
    await launcher.close();
    launcher = undefined;

    // a second start: no sign-in screen, the stored refresh token renews the account
    launcher = await startLauncher({ env });
    await waitFor(async () => launcher.execute("return !!document.querySelector('.workspace .profile-panel, .login-screen')"),
      { timeout: 15000, what: "the window after the restart" });
    assert.equal(await launcher.execute("return !!document.querySelector('.login-screen')"), false);
    assert.equal(await launcher.execute("return document.querySelector('.profile-panel .account-name').textContent"), PLAYER.name);
    assert.deepEqual(await waitFor(() => launcher.execute(FACE_PIXEL), { what: "the skin's face after the restart" }), FACE_CORNER);
    assert.deepEqual(services.of("token").map((request) => new URLSearchParams(request.body).get("grant_type")),
      ["authorization_code", "refresh_token"]);
    assert.equal(browser.opened().length, 1, "the restore opens no browser");
    assert.deepEqual(await launcher.invoke("sign_out"), { ok: null });
  });
});
