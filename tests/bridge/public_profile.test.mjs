import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";
import { startBridge, makeHome, USER_AGENT } from "./harness.mjs";
import { PLAYER, json, sessionProfile, skinPng, startSigninServices } from "./signin_services.mjs";

const BAD_NAME = "Bitte deinen Java-Spielernamen eingeben: 3–16 Zeichen, Buchstaben, Zahlen oder Unterstriche.";
const NOT_FOUND = "Dieser Minecraft-Java-Spielername wurde nicht gefunden.";
const UNAVAILABLE = "Das öffentliche Minecraft-Profil ist gerade nicht erreichbar. Bitte später erneut versuchen.";
const TOO_LARGE = "Die Profilantwort ist zu groß.";
const UNKNOWN_SOURCE = "Unbekannte Skin-Quelle.";
const BAD_PICTURE = "Ungültiges Minecraft-Skinbild.";

// Each test scripts the three replies through these; the defaults give Steve with a slim skin.
let profile;
let session;
let texture;
let services;
let bridge;
let home;

const skinDoc = (url, metadata) => ({ textures: { SKIN: { url, ...(metadata ? { metadata } : {}) } } });

before(async () => {
  services = await startSigninServices({
    mojangProfile: (req, res, context) => profile(req, res, context),
    mojangSession: (req, res, context) => session(req, res, context),
    texture: (req, res, context) => texture(req, res, context),
  });
  home = makeHome();
  bridge = startBridge({ home, args: services.bridgeArgs() });
});
after(async () => {
  await bridge.close();
  home.cleanup();
  await services.close();
});
beforeEach(() => {
  profile = (req, res) => json(res, 200, { id: PLAYER.id, name: "Steve" });
  session = (req, res) => json(res, 200, sessionProfile(skinDoc("http://textures.minecraft.net/texture/skin-1", { model: "slim" })));
  texture = (req, res) => res.writeHead(200, { "content-type": "image/png" }).end(skinPng(64, 64));
});

async function lookup(name) {
  const before = services.requests.length;
  const reply = await bridge.call("lookup_public_profile", { name });
  return { reply, requests: services.requests.slice(before) };
}

describe("lookup_public_profile", () => {
  it("trims the name, makes the three plain requests and answers the endpoint's spelling with the skin inline", async () => {
    const { reply, requests } = await lookup("  \u00a0steve\t");
    const skin = skinPng(64, 64);
    assert.equal(JSON.stringify(reply.ok), JSON.stringify({
      id: PLAYER.id, name: "Steve", skin: "data:image/png;base64," + skin.toString("base64"), skinModel: "slim",
    }));
    assert.deepEqual(requests.map((r) => `${r.method} ${r.host}${r.path}`), [
      "GET api.mojang.com/users/profiles/minecraft/steve",
      `GET sessionserver.mojang.com/session/minecraft/profile/${PLAYER.id}`,
      "GET textures.minecraft.net/texture/skin-1",
    ]);
    for (const request of requests) {
      assert.equal(request.headers["user-agent"], USER_AGENT);
      assert.equal(request.headers.accept, "*/*");
      assert.equal(request.headers.authorization, undefined);
    }
  });

  it("refuses names outside 3 to 16 letters, digits and underscores without a request", async () => {
    for (const name of ["", "   ", "ab", "a".repeat(17), "Mine-Player", "J\u00fcrgen", "a b c"]) {
      const { reply, requests } = await lookup(name);
      assert.equal(reply.err, BAD_NAME, JSON.stringify(name));
      assert.equal(requests.length, 0);
    }
    assert.ok((await lookup("Ab_3456789012345")).reply.ok);
    assert.ok((await lookup("abc")).reply.ok);
  });

  it("tells a missing player from an unavailable service", async () => {
    const cases = [[204, NOT_FOUND], [404, NOT_FOUND], [429, UNAVAILABLE], [500, UNAVAILABLE], [302, UNAVAILABLE]];
    for (const [status, text] of cases) {
      profile = (req, res) => res.writeHead(status, status === 302 ? { location: "https://api.mojang.com/x" } : {}).end();
      const { reply, requests } = await lookup("Steve");
      assert.equal(reply.err, text, String(status));
      assert.equal(requests.length, 1);
    }
    session = (req, res) => res.writeHead(503).end();
    assert.equal((await lookup("Steve")).reply.err, UNAVAILABLE);
  });

  it("takes a profile body of 16,384 bytes and refuses one byte more, also when sent without a length", async () => {
    const padded = (size) => {
      const text = JSON.stringify({ id: PLAYER.id, name: "Steve" });
      return text.slice(0, -1) + " ".repeat(size - text.length) + "}";
    };
    profile = (req, res) => res.writeHead(200).end(padded(16384));
    assert.ok((await lookup("Steve")).reply.ok);
    profile = (req, res) => res.writeHead(200, { "content-length": 16385 }).end(padded(16385));
    assert.equal((await lookup("Steve")).reply.err, TOO_LARGE);
    profile = (req, res) => {
      res.writeHead(200);
      res.write(padded(16385).slice(0, 10000));
      res.end(padded(16385).slice(10000));
    };
    assert.equal((await lookup("Steve")).reply.err, TOO_LARGE);
  });

  it("keeps an upper-case id and needs the session profile to name it in the same case", async () => {
    const upper = PLAYER.id.toUpperCase();
    profile = (req, res) => json(res, 200, { id: upper, name: "Steve" });
    session = (req, res, { path }) => json(res, 200, sessionProfile(skinDoc("https://textures.minecraft.net/texture/a"), path.split("/").pop()));
    const { reply, requests } = await lookup("Steve");
    assert.equal(reply.ok.id, upper);
    assert.equal(requests[1].path, `/session/minecraft/profile/${upper}`);
    session = (req, res) => json(res, 200, sessionProfile(skinDoc("https://textures.minecraft.net/texture/a"), PLAYER.id));
    assert.equal((await lookup("Steve")).reply.err, "Die Skin-UUID stimmt nicht überein.");
    for (const id of [PLAYER.id.slice(1), PLAYER.id + "0", PLAYER.id.slice(0, 8) + "-" + PLAYER.id.slice(9), 7]) {
      profile = (req, res) => json(res, 200, { id, name: "Steve" });
      assert.equal((await lookup("Steve")).reply.err, "Minecraft-UUID fehlt.", String(id));
    }
    profile = (req, res) => json(res, 200, { id: PLAYER.id, name: "No-Name" });
    assert.equal((await lookup("Steve")).reply.err, "Minecraft-Spielername fehlt.");
    profile = (req, res) => res.writeHead(200).end("<html>");
    assert.equal((await lookup("Steve")).reply.err, "Ungültige Profilantwort.");
  });

  it("takes skins only from the texture host's /texture/ paths and fetches them over HTTPS", async () => {
    const cases = [
      ["https://textures.minecraft.net:8443/texture/a", UNKNOWN_SOURCE],
      ["https://textures.minecraft.net:443/texture/a", null],
      ["https://evil.example/texture/a", UNKNOWN_SOURCE],
      ["https://TEXTURES.minecraft.net/texture/a", null],
      ["https://textures.minecraft.net/textures/a", UNKNOWN_SOURCE],
      ["https://textures.minecraft.net/texture", UNKNOWN_SOURCE],
      ["https://textures.minecraft.net/texture/", null],
      ["https://textures.minecraft.net/texture/a?size=64", UNKNOWN_SOURCE],
      ["https://textures.minecraft.net/texture/a?", UNKNOWN_SOURCE],
      ["https://textures.minecraft.net/texture/a#top", null],
      ["https://user@textures.minecraft.net/texture/a", UNKNOWN_SOURCE],
      ["ftp://textures.minecraft.net/texture/a", UNKNOWN_SOURCE],
      ["/texture/a", "Ungültige Skin-Adresse."],
      // read as the URL standard reads them: the default port dropped, encoded dots and backslashes in the path
      ["http://textures.minecraft.net:80/texture/a", null, "/texture/a"],
      ["https://textures.minecraft.net/texture/%2e%2e/x", UNKNOWN_SOURCE],
      ["https://textures.minecraft.net/texture/b/%2E./a", null, "/texture/a"],
      ["https:\\\\textures.minecraft.net\\texture\\a", null, "/texture/a"],
      ["data:image/png;base64,iVBORw0KGgo=", UNKNOWN_SOURCE],
      ["mailto:x@y", UNKNOWN_SOURCE],
    ];
    for (const [url, text, path] of cases) {
      session = (req, res) => json(res, 200, sessionProfile(skinDoc(url)));
      const { reply, requests } = await lookup("Steve");
      if (text) {
        assert.equal(reply.err, text, url);
        assert.equal(requests.length, 2, url);
      } else {
        assert.ok(reply.ok, `${url}: ${reply.err}`);
        assert.equal(requests[2].host, "textures.minecraft.net", url);
        if (path) assert.equal(requests[2].path, path, url);
      }
    }
  });

  it("accepts 64 × 32 and 64 × 64 pictures only", async () => {
    const cases = [[skinPng(64, 32), true], [skinPng(64, 64, 0), true], [skinPng(64, 48), false],
      [skinPng(128, 64), false], [skinPng(64, 64).subarray(0, 23), false], [Buffer.from("GIF89a" + "x".repeat(30)), false]];
    for (const [bytes, good] of cases) {
      texture = (req, res) => res.writeHead(200).end(bytes);
      const { reply } = await lookup("Steve");
      if (good) assert.equal(reply.ok.skin, "data:image/png;base64," + bytes.toString("base64"));
      else assert.equal(reply.err, BAD_PICTURE);
    }
    texture = (req, res) => res.writeHead(404).end();
    assert.equal((await lookup("Steve")).reply.err, UNAVAILABLE);
  });

  it("reads the textures property as strict base64 JSON and the model as slim only when it says so", async () => {
    const doc = JSON.stringify(skinDoc("https://textures.minecraft.net/texture/a"));
    const padded = Buffer.from(doc + "x").toString("base64");
    assert.ok(padded.endsWith("="));
    session = (req, res) => json(res, 200, sessionProfile(padded.replace(/=+$/, "")));
    assert.equal((await lookup("Steve")).reply.err, "Ungültige Skin-Daten.");
    session = (req, res) => json(res, 200, sessionProfile(Buffer.from("not json").toString("base64")));
    assert.equal((await lookup("Steve")).reply.err, "Ungültige Skin-Daten.");
    session = (req, res) => json(res, 200, { id: PLAYER.id, properties: [{ name: "Textures", value: "e30=" }] });
    assert.equal((await lookup("Steve")).reply.err, "Für dieses Profil ist kein öffentlicher Skin verfügbar.");
    session = (req, res) => json(res, 200, sessionProfile({ textures: { CAPE: { url: "x" } } }));
    assert.equal((await lookup("Steve")).reply.err, "Keine Skin-Datei vorhanden.");

    const models = [[{ model: "slim" }, "slim"], [{ model: "SLIM" }, "default"], [undefined, "default"], [{ model: 1 }, "default"]];
    for (const [metadata, model] of models) {
      session = (req, res) => json(res, 200, sessionProfile(skinDoc("https://textures.minecraft.net/texture/a", metadata)));
      assert.equal((await lookup("Steve")).reply.ok.skinModel, model, JSON.stringify(metadata));
    }
  });
});
