import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { makeHome } from "./harness.mjs";
import { BUILT_IN_CLIENT_ID, json, startSigninServices } from "./signin_services.mjs";
import { followAuthorize, openedAddress, startSigninBridge } from "./signin_flow.mjs";

const CUSTOM = "6a1e0c52-7f3b-4d9a-8e21-3c5b7d9f1a2e";
const secretOf = (refreshToken, clientId = BUILT_IN_CLIENT_ID) => JSON.stringify({ clientId, refreshToken });

// Services whose routes the test may change at any time through `script`, and a signed-in bridge.
async function signedIn(body) {
  const script = {};
  const routes = Object.fromEntries(["token", "xbox", "xsts", "login", "profile", "texture"].map((route) => [route,
    (req, res, context) => (script[route] ?? services.defaults[route])(req, res, context)]));
  const services = await startSigninServices(routes);
  services.defaults = (await import("./signin_services.mjs")).defaultRoutesForTests();
  const home = makeHome();
  const bridge = startSigninBridge(services, home);
  try {
    assert.deepEqual(await bridge.call("begin_microsoft_login"), { ok: { expiresIn: 600 } });
    const completed = bridge.call("complete_microsoft_login");
    await followAuthorize(services, await openedAddress(bridge));
    assert.ok((await completed).ok);
    services.requests.length = 0;
    return await body({ services, home, bridge, script });
  } finally {
    await bridge.close();
    home.cleanup();
    await services.close();
  }
}

describe("restore_account", () => {
  it("renews the stored sign-in, stores a rotated refresh token and keeps the old one when none comes", async () => {
    await signedIn(async ({ services, home, bridge, script }) => {
      const restored = await bridge.call("restore_account");
      assert.equal(restored.ok.name, "Steve");
      assert.equal(services.of("token")[0].body,
        `grant_type=refresh_token&client_id=${BUILT_IN_CLIENT_ID}&refresh_token=ms-refresh-1&scope=XboxLive.signin+offline_access`);
      assert.equal(bridge.secret(), secretOf("ms-refresh-2"));
      assert.equal(readFileSync(join(home.dataDir, "account.json"), "utf8"), JSON.stringify(restored.ok));

      script.token = (req, res) => json(res, 200, { access_token: "ms-access-3" });
      assert.ok((await bridge.call("restore_account")).ok);
      assert.equal(bridge.secret(), secretOf("ms-refresh-2"));
      script.token = (req, res) => json(res, 200, { access_token: "ms-access-3", refresh_token: 5 });
      assert.ok((await bridge.call("restore_account")).ok);
      assert.equal(bridge.secret(), secretOf("ms-refresh-2"));
    });
  });

  it("replies null without a request for a credential of another application ID, and keeps it", async () => {
    await signedIn(async ({ services, bridge }) => {
      assert.deepEqual(await bridge.call("set_microsoft_client_id", { clientId: CUSTOM }), { ok: null });
      assert.deepEqual(await bridge.call("restore_account"), { ok: null });
      assert.equal(services.requests.length, 0);
      assert.equal(bridge.secret(), secretOf("ms-refresh-1"));
    });
  });

  it("sign-out during a restore makes it reply null and leaves nothing stored", async () => {
    let release;
    const held = new Promise((resolve) => (release = resolve));
    let arrived;
    const xboxArrived = new Promise((resolve) => (arrived = resolve));
    await signedIn(async ({ home, bridge, script, services }) => {
      script.xbox = async (req, res, context) => {
        arrived();
        await held;
        services.defaults.xbox(req, res, context);
      };
      const restoring = bridge.call("restore_account");
      await xboxArrived;
      const signingOut = bridge.call("sign_out");
      // the sign-out answers at once, while the restore's request is held: the first reply is its
      await Promise.race([restoring, signingOut]);
      release();
      const replies = (await Promise.all([restoring, signingOut])).map((reply) => JSON.stringify(reply));
      assert.deepEqual(replies, ['{"ok":null}', '{"ok":null}']);
      assert.equal(bridge.secret(), null);
      assert.equal(existsSync(join(home.dataDir, "account.json")), false);
      assert.equal(existsSync(join(home.dataDir, "microsoft-login-working.json")), true);
      assert.deepEqual(await bridge.call("restore_account"), { ok: null });
      assert.deepEqual(await bridge.call("sign_out"), { ok: null });
    });
  });

  it("ends with the texts of the refresh, the Xbox steps and the Minecraft services", async () => {
    const status = (label, code) => `${label} fehlgeschlagen (HTTP ${code}). Bitte die App-Registrierung und Verbindung prüfen.`;
    const raw = (code, body = "") => (req, res) => res.writeHead(code, { "content-type": "application/json" }).end(body);
    const cases = [
      ["token", raw(400, '{"error":"invalid_grant"}'), status("Sitzung erneuern", 400)],
      ["token", raw(302), status("Sitzung erneuern", 302)],
      ["token", raw(200, "<html>"), "Sitzung erneuern: ungültige Antwort des Dienstes."],
      ["token", raw(200, '{"access_token":7}'), "Die Microsoft-Sitzung ist abgelaufen. Bitte erneut anmelden."],
      ["xbox", raw(401, '{"XErr":2148916233}'), status("Xbox-Anmeldung", 401)],
      ["xbox", raw(200, '{"Token":1}'), "Xbox Live hat kein Sitzungstoken geliefert."],
      ["xsts", raw(401, '{"XErr":2148916233}'), "Für dieses Microsoft-Konto fehlt ein Xbox-Profil. Bitte auf www.xbox.com einrichten."],
      ["xsts", raw(401, '{"XErr":2148916238}'), "Das Xbox-Konto benötigt eine Freigabe durch die Familienverwaltung."],
      ["xsts", raw(401, '{"XErr":"2148916233"}'), "Xbox Live hat den Zugriff nicht freigegeben. Bitte Konto- und App-Berechtigungen prüfen."],
      ["xsts", raw(401, '{"XErr":-1}'), "Xbox Live hat den Zugriff nicht freigegeben. Bitte Konto- und App-Berechtigungen prüfen."],
      ["xsts", raw(401, '{"XErr":2148916233.5}'), "Xbox Live hat den Zugriff nicht freigegeben. Bitte Konto- und App-Berechtigungen prüfen."],
      ["xsts", raw(401, "<html>"), "Xbox Live hat eine ungültige Antwort geliefert."],
      ["xsts", raw(200, '{"Token":"t","DisplayClaims":{"xui":[]}}'), "Xbox-Spielerprofil fehlt."],
      ["xsts", raw(200, '{"Token":"t"}'), "Xbox-Spielerprofil fehlt."],
      ["xsts", raw(200, '{"DisplayClaims":{"xui":[{"uhs":"u"}]}}'), "Xbox-Berechtigung fehlt."],
      ["login", raw(403, '{"errorMessage":"Invalid app registration, see https://aka.ms/AppRegInfo"}'),
        "Minecraft-App-Freigabe fehlt. Kests registrierte App muss zusätzlich vom Minecraft-Team zugelassen werden. " +
        "Die Microsoft-Anmeldung und Xbox-Prüfung waren erfolgreich."],
      ["login", raw(403, "<html>"), "Minecraft Services verweigert den Zugriff (HTTP 403). Die Antwort nennt keine " +
        "eindeutig zuordenbare Ursache; eine fehlende App-Freigabe ist möglich."],
      ["login", raw(429, '{"details":{"reason":"ACCOUNT_BANNED"}}'), "Minecraft Services erhält gerade zu viele Anfragen. Bitte später erneut versuchen."],
      ["login", raw(503), "Minecraft Services ist gerade nicht verfügbar. Bitte später erneut versuchen."],
      ["login", raw(200, "<html>"), "Minecraft-Sitzung fehlt."],
      ["profile", raw(404, "{}"), "Dieses Konto besitzt noch kein eingerichtetes Minecraft: Java Edition-Profil."],
      ["profile", raw(401), status("Minecraft-Profil", 401)],
      ["profile", raw(200, '{"id":"x"}'), "Minecraft-Spielername fehlt."],
    ];
    await signedIn(async ({ bridge, script }) => {
      for (const [route, handler, text] of cases) {
        for (const key of Object.keys(script)) delete script[key];
        script[route] = handler;
        assert.deepEqual(await bridge.call("restore_account"), { err: text }, `${route} ${text}`);
      }
      // none of these touched the stored credential
      assert.equal(bridge.secret(), secretOf("ms-refresh-1"));
    });
  });

  it("keeps the sign-in without a skin where the skin can't be taken, and fails where the file breaks off", async () => {
    const skins = (skin) => (req, res) => json(res, 200, { id: "i", name: "n", skins: skin === undefined ? undefined : [skin] });
    await signedIn(async ({ bridge, script }) => {
      const cases = [
        [skins(undefined), null, "default"],
        [skins({ state: "ACTIVE", variant: "SLIM" }), null, "slim"],
        [skins({ variant: "slim", url: "https://evil.example/texture/a" }), null, "default"],
        // addresses without a host mean no skin
        [skins({ variant: "SLIM", url: "mailto:x@y" }), null, "slim"],
        [skins({ url: "data:image/png;base64,iVBORw0KGgo=" }), null, "default"],
      ];
      for (const [profile, skin, model] of cases) {
        script.profile = profile;
        const reply = await bridge.call("restore_account");
        assert.equal(reply.ok.skin, skin);
        assert.equal(reply.ok.skinModel, model);
      }
      // the default port is dropped while parsing, so the fetch goes to 443 with the path as the standard reads it
      script.profile = skins({ url: "http://textures.minecraft.net:80/texture/b/%2e%2e/a" });
      let fetched;
      script.texture = (req, res) => { fetched = req.url; res.writeHead(200).end(Buffer.from("\x89PNG\r\n\x1a\n", "latin1")); };
      assert.match((await bridge.call("restore_account")).ok.skin, /^data:image\/png;base64,/);
      assert.equal(fetched, "/texture/a");
      script.profile = skins({ url: "http://textures.minecraft.net/texture/a" });
      script.texture = (req, res) => res.writeHead(404).end();
      assert.equal((await bridge.call("restore_account")).ok.skin, null);
      script.texture = (req, res) => res.writeHead(200, { "content-length": 4000 }).end(Buffer.from([0x89, 0x50, 0x4e]));
      assert.deepEqual(await bridge.call("restore_account"), { err: "Der Minecraft-Skin konnte nicht gelesen werden." });
      script.profile = skins({ url: "no address" });
      assert.deepEqual(await bridge.call("restore_account"), { err: "Ungültige Skin-Adresse." });
    });
  });
});
