import assert from "node:assert/strict";
import { existsSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { freshBridgePerTest, INSTANCE_ID, instanceDir, sleep, snapshotTree, tmpEntries, until, writeFiles } from "./content_fixtures.mjs";
import { patternSha512, sendPattern, sha512, startHttpsServer, transportArgs } from "./https_services.mjs";
import { USER_AGENT } from "./harness.mjs";

const CDN = "https://cdn.modrinth.com";
const MiB = 1024 * 1024;
const LIMIT_TEXT = "Downloadlimit überschritten (128 MB pro Datei, 2 GB insgesamt).";

// One scripted CDN for the whole file: `routes[path](req, res)` answers.
let server;
const routes = {};
before(async () => {
  server = await startHttpsServer(async (req, res) => {
    const route = routes[req.url.split("?")[0]];
    if (!route) {
      res.writeHead(404).end("missing");
      return;
    }
    await route(req, res);
  });
});
after(() => server.close());

function fixed(body, headers = {}) {
  return (req, res) => {
    res.writeHead(200, { "content-length": String(Buffer.byteLength(body)), ...headers });
    res.end(body);
  };
}

const current = freshBridgePerTest(() => transportArgs(server));

const install = (files, jobId = "job-1") => current.bridge.call("install_files", { instanceId: INSTANCE_ID, jobId, files });

describe("install_files", () => {
  it("lands a job of two files whole, with one event per file and the user agent", async () => {
    const first = "first file body";
    const second = Buffer.from("second, sent chunked in two parts");
    routes["/a"] = fixed(first);
    // the rest only once the first part's event came: two chunks, not one
    routes["/b"] = async (req, res) => {
      res.writeHead(200, { "content-type": "application/octet-stream" });
      res.write(second.subarray(0, 10));
      await until(() => current.bridge.events.some((e) => e.payload.index === 1), { what: "the first part's event" });
      res.end(second.subarray(10));
    };
    const before = server.log.length;
    const reply = await install([
      { path: "mods/a.jar", url: `${CDN}/a`, sha512: sha512(first), ignored: true },
      ["resourcepacks/B.zip", `${CDN}:443/b`, sha512(second).toUpperCase()],
    ], "job-two");
    assert.deepEqual(reply, { ok: null });
    const dir = instanceDir(current.home);
    assert.equal(readFileSync(join(dir, "mods/a.jar"), "utf8"), first);
    assert.deepEqual(readFileSync(join(dir, "resourcepacks/B.zip")), second);
    assert.deepEqual(tmpEntries(dir), []);
    assert.deepEqual(current.bridge.events, [
      { event: "download-progress", payload: { bytes: first.length, index: 0, jobId: "job-two", totalBytes: first.length } },
      { event: "download-progress", payload: { bytes: 10, index: 1, jobId: "job-two", totalBytes: null } },
    ]);
    const requests = server.log.slice(before);
    assert.deepEqual(requests.map((r) => [r.method, r.path]), [["GET", "/a"], ["GET", "/b"]]);
    for (const request of requests) {
      assert.equal(request.headers["user-agent"], USER_AGENT);
      assert.equal(request.headers.host, "cdn.modrinth.com");
    }
  });

  it("fetches exactly the address that passed the rule", async () => {
    routes["/files/My%20Mod.jar"] = fixed("spaced");
    const requests = server.log.length;
    assert.deepEqual(await install([{ path: "mods/m.jar", url: "https://CDN%2Emodrinth.com:0443/files/My Mod.jar", sha512: sha512("spaced") }]), { ok: null });
    assert.deepEqual(server.log.slice(requests).map((r) => [r.path, r.headers.host]), [["/files/My%20Mod.jar", "cdn.modrinth.com"]]);
  });

  it("sends another event once 200 ms have passed, none at the end", async () => {
    // each part once the last one's event came and more than the 200 ms have passed since
    const events = (count) => until(() => current.bridge.events.length >= count, { what: `${count} events` });
    routes["/slow"] = async (req, res) => {
      res.writeHead(200, { "content-length": "9" });
      res.write("abc");
      await events(1);
      await sleep(400);
      res.write("def");
      await events(2);
      await sleep(400);
      res.end("ghi");
    };
    assert.deepEqual(await install([{ path: "mods/s.jar", url: `${CDN}/slow`, sha512: sha512("abcdefghi") }]), { ok: null });
    assert.deepEqual(current.bridge.events.map((e) => e.payload.bytes), [3, 6, 9]);
  });

  it("replies null to an empty list after making the instance folder, and leaves no staging folder", async () => {
    assert.deepEqual(await install([]), { ok: null });
    assert.ok(statSync(instanceDir(current.home)).isDirectory());
    assert.deepEqual(tmpEntries(instanceDir(current.home)), []);
  });

  it("takes 5000 entries and refuses 5001 before the data folder is touched", async () => {
    const bad = { path: "../x.jar", url: `${CDN}/a`, sha512: "0".repeat(128) };
    const many = (n) => Array.from({ length: n }, () => bad);
    // 5000 get past the count and fail on the first entry's path
    assert.deepEqual(await install(many(5000)), { err: "Unsicherer Dateipfad im Modpack." });
    current.home.cleanup();
    assert.deepEqual(await install(many(5001)), { err: "Zu viele Dateien." });
    assert.equal(existsSync(current.home.dataDir), false);
  });

  describe("a failed job leaves the instance exactly as before", () => {
    const body = "new content";
    const cases = [
      { name: "a wrong checksum", file: { path: "mods/b.jar", url: `${CDN}/new`, sha512: sha512("other") }, err: "Prüfsumme stimmt nicht: mods/b.jar" },
      { name: "a duplicate path in other case", file: { path: "MODS/A.JAR", url: `${CDN}/new`, sha512: sha512(body) }, err: "Doppelter Dateipfad." },
      { name: "a plain-http address", file: { path: "mods/b.jar", url: "http://cdn.modrinth.com/new", sha512: sha512(body) }, err: "Nur HTTPS-Downloads vom Modrinth-CDN werden unterstützt." },
      { name: "a foreign host", file: { path: "mods/b.jar", url: "https://evil.example.test/new", sha512: sha512(body) }, err: "Nur HTTPS-Downloads vom Modrinth-CDN werden unterstützt." },
      { name: "another port", file: { path: "mods/b.jar", url: "https://cdn.modrinth.com:8443/new", sha512: sha512(body) }, err: "Nur HTTPS-Downloads vom Modrinth-CDN werden unterstützt." },
      { name: "a user name", file: { path: "mods/b.jar", url: "https://me@cdn.modrinth.com/new", sha512: sha512(body) }, err: "Nur HTTPS-Downloads vom Modrinth-CDN werden unterstützt." },
      { name: "a relative address", file: { path: "mods/b.jar", url: "/new", sha512: sha512(body) }, err: "relative URL without a base" },
      { name: "a checksum of 127 digits", file: { path: "mods/b.jar", url: `${CDN}/new`, sha512: sha512(body).slice(1) }, err: "SHA-512-Prüfsumme fehlt oder ist ungültig." },
      { name: "a path that is a folder", file: { path: "mods/folder", url: `${CDN}/new`, sha512: sha512(body) }, err: "Ein Zielpfad ist bereits ein Ordner." },
      { name: "a 404 reply", file: { path: "mods/b.jar", url: `${CDN}/nothing-here`, sha512: sha512(body) }, err: /^HTTP status client error \(404 Not Found\) for url \(https:\/\/cdn\.modrinth\.com\/nothing-here\)$/ },
      // the address is fetched as the URL standard reads it: whole, dot segments resolved
      { name: "an address with a NUL", file: { path: "mods/b.jar", url: `${CDN}/new\u0000x`, sha512: sha512(body) }, err: "HTTP status client error (404 Not Found) for url (https://cdn.modrinth.com/new%00x)" },
      { name: "encoded dot segments", file: { path: "mods/b.jar", url: `${CDN}/a/%2e%2E/nothing-here`, sha512: sha512(body) }, err: "HTTP status client error (404 Not Found) for url (https://cdn.modrinth.com/nothing-here)" },
      { name: "a 302 reply, not followed", file: { path: "mods/b.jar", url: `${CDN}/moved`, sha512: sha512(body) }, err: "Prüfsumme stimmt nicht: mods/b.jar" },
    ];
    for (const c of cases) {
      it(c.name, async () => {
        routes["/new"] = fixed(body);
        routes["/moved"] = (req, res) => res.writeHead(302, { location: `${CDN}/new` }).end("moved");
        const dir = instanceDir(current.home);
        writeFiles(dir, { "mods/a.jar": "old a", "mods/keep.jar": "keep", "mods/folder/inner.txt": "inner" });
        const before = snapshotTree(dir);
        const requests = server.log.length;
        const reply = await install([{ path: "mods/a.jar", url: `${CDN}/new`, sha512: sha512(body) }, c.file]);
        if (c.err instanceof RegExp) assert.match(reply.err, c.err);
        else assert.deepEqual(reply, { err: c.err });
        assert.deepEqual(snapshotTree(dir), before);
        assert.deepEqual(tmpEntries(dir), []);
        // files are handled one after another: the first was fetched before the second was judged
        assert.equal(server.log[requests].path, "/new");
      });
    }
  });

  describe("the per-file limit counts the bytes received", () => {
    const exact = 128 * MiB;
    for (const announce of [true, false]) {
      it(`passes 128 MiB exactly and refuses one byte more (${announce ? "with" : "without"} a length)`, async () => {
        routes["/exact"] = (req, res) => sendPattern(res, exact, { announce });
        routes["/over"] = (req, res) => sendPattern(res, exact + 1, { announce });
        const dir = instanceDir(current.home);
        assert.deepEqual(await install([{ path: "mods/exact.jar", url: `${CDN}/exact`, sha512: patternSha512(exact) }]), { ok: null });
        assert.equal(statSync(join(dir, "mods/exact.jar")).size, exact);
        const before = snapshotTree(dir);
        assert.deepEqual(await install([{ path: "mods/over.jar", url: `${CDN}/over`, sha512: "0".repeat(128) }]), { err: LIMIT_TEXT });
        assert.deepEqual(snapshotTree(dir), before);
        assert.deepEqual(tmpEntries(dir), []);
      });
    }
    it("does not judge the announced length: a huge one that never comes is a read failure", async () => {
      routes["/short"] = async (req, res) => {
        res.writeHead(200, { "content-length": String(200 * MiB) });
        res.write("only this");
        await until(() => current.bridge.events.length > 0, { what: "the part's event" });
        req.socket.destroy();
      };
      const reply = await install([{ path: "mods/s.jar", url: `${CDN}/short`, sha512: "0".repeat(128) }]);
      assert.match(reply.err, /^error reading the response body from url \(https:\/\/cdn\.modrinth\.com\/short\): /);
      assert.deepEqual(current.bridge.events.map((e) => e.payload), [{ bytes: 9, index: 0, jobId: "job-1", totalBytes: 200 * MiB }]);
      assert.deepEqual(tmpEntries(instanceDir(current.home)), []);
    });
  });

  describe("the operation lock", () => {
    it("turns other content commands away while a job runs, and frees after a failed job", async () => {
      let release;
      const released = new Promise((resolve) => (release = resolve));
      routes["/held"] = async (req, res) => {
        res.writeHead(200, { "content-length": "4" });
        res.write("he");
        await released;
        res.end("ld");
      };
      routes["/ok"] = fixed("fine");
      const requests = server.log.length;
      current.bridge.send("install_files", { instanceId: INSTANCE_ID, jobId: "long", files: [{ path: "mods/h.jar", url: `${CDN}/held`, sha512: sha512("held") }] });
      await until(() => server.log.length > requests);
      assert.deepEqual(await install([{ path: "mods/x.jar", url: `${CDN}/ok`, sha512: sha512("fine") }], "second"), { err: "Ein Download läuft bereits." });
      assert.deepEqual(await current.bridge.call("write_overrides", { instanceId: INSTANCE_ID, files: [] }), { err: "Ein Download läuft bereits." });
      assert.deepEqual(await current.bridge.call("set_content_enabled", { instanceId: INSTANCE_ID, paths: [], enabled: true }), { err: "Bitte den laufenden Download abwarten." });
      release();
      assert.deepEqual(await current.bridge.nextReply(), { ok: null });
      assert.equal(readFileSync(join(instanceDir(current.home), "mods/h.jar"), "utf8"), "held");
      assert.equal(server.log.length, requests + 1);  // the refused job fetched nothing

      assert.deepEqual(await install([{ path: "mods/x.jar", url: `${CDN}/ok`, sha512: sha512("wrong") }]), { err: "Prüfsumme stimmt nicht: mods/x.jar" });
      assert.deepEqual(await install([{ path: "mods/x.jar", url: `${CDN}/ok`, sha512: sha512("fine") }]), { ok: null });
      assert.deepEqual(await current.bridge.call("write_overrides", { instanceId: INSTANCE_ID, files: [] }), { ok: null });
    });
  });

  it("reads its arguments before anything else: a missing jobId is named, the lock is not tried", async () => {
    const reply = await current.bridge.call("install_files", { instanceId: INSTANCE_ID, files: 5 });
    assert.match(reply.err, /`jobId`/);
    assert.equal(existsSync(join(current.home.dataDir, "instances")), false);
    const record = await current.bridge.call("install_files", { instanceId: INSTANCE_ID, jobId: "j", files: [["a", "b"]] });
    assert.equal(record.err, "invalid args `files` for command `install_files`: invalid length 2, expected struct DownloadFile with 3 elements");
  });
});
