// The shell's updater through the test tool: manifests and packages signed at test time by the
// minisign program, served by the local HTTPS stand-in. The tool runs from a copy, which is the
// executable that an update replaces and that the restart starts again.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { chmodSync, chownSync, copyFileSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { BRIDGE, makeHome, startBridge, USER_AGENT } from "./harness.mjs";
import { startHttpsServer, testCertificates, UPDATE_HOSTS } from "./https_services.mjs";

const [HOST, MIRROR] = UPDATE_HOSTS;
const ENDPOINTS = [`https://${HOST}/latest.json`, `https://${MIRROR}/latest.json`];
const EVENT = "updater-download";

// The new version: answers every call line with its version.
const NEW_PROGRAM =
  "#!/bin/sh\n" +
  "echo '{\"event\":\"started\",\"payload\":\"0.4.5\"}'\n" +
  "while read line; do echo '{\"ok\":\"0.4.5\"}'; done\n" +
  `# ${"x".repeat(700 * 1024)}\n`;

let home;
let server;
let routes = {};
const keys = {};

function minisign(...args) {
  execFileSync("minisign", args, { cwd: home.root, stdio: ["ignore", "ignore", "pipe"] });
}

function makeKey(name) {
  minisign("-G", "-W", "-f", "-p", `${name}.pub`, "-s", `${name}.key`);
  keys[name] = Buffer.from(readFileSync(join(home.root, `${name}.pub`))).toString("base64");
}

// The base64 of the signature file of `bytes`, made with key `key` and the trusted comment.
function sign(bytes, { key = "a", comment = "version:0.4.5" } = {}) {
  writeFileSync(join(home.root, "to-sign"), bytes);
  minisign("-S", "-s", `${key}.key`, "-m", "to-sign", "-x", "to-sign.minisig", "-t", comment);
  return readFileSync(join(home.root, "to-sign.minisig")).toString("base64");
}

function manifest({ version = "0.4.5", signature, url = `https://${HOST}/kest-client` }) {
  return JSON.stringify({ version, notes: "Neu", pub_date: "2026-12-01T00:00:00Z", platforms: { "linux-x86_64": { url, signature } } });
}

const json = (body) => (req, res) => res.writeHead(200, { "content-type": "application/json" }).end(body);
const bytes = (body) => (req, res) => res.writeHead(200, { "content-type": "application/octet-stream", "content-length": body.length }).end(body);

before(async () => {
  home = makeHome();
  makeKey("a");
  makeKey("b");
  server = await startHttpsServer((req, res) => {
    const route = routes[`${req.headers.host}${req.url}`];
    if (route) route(req, res);
    else res.writeHead(404).end();
  });
});
after(async () => {
  await server.close();
  home.cleanup();
});

let originalBytes;
const original = () => (originalBytes ??= readFileSync(BRIDGE));

// A fresh copy of the tool in its own folder; gives the folder and the copy's path.
let copies = 0;
function installCopy() {
  const folder = join(home.root, `app-${++copies}`);
  mkdirSync(folder);
  const program = join(folder, "kest-client");
  copyFileSync(BRIDGE, program);
  chmodSync(program, 0o755);
  return { folder, program };
}

function start(program, key = keys.a, { wrap, ca = testCertificates().caFile } = {}) {
  const args = ["--ca", ca, ...UPDATE_HOSTS.flatMap((host) => ["--connect-to", server.connectTo(host)])];
  for (const endpoint of ENDPOINTS) args.push("--update-endpoint", endpoint);
  args.push("--update-key", key);
  return startBridge({ home, program, args, wrap });
}

async function eventually(check, what) {
  for (let i = 0; i < 500; i++) {
    if (check()) return;
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  assert.fail(`timed out waiting for ${what}`);
}

describe("updater", () => {
  it("installs a good release with progress, replaces the executable and restarts into the new version", async () => {
    const pkg = Buffer.from(NEW_PROGRAM);
    routes = { [`${HOST}/latest.json`]: json(manifest({ signature: sign(pkg) })), [`${HOST}/kest-client`]: bytes(pkg) };
    const { folder, program } = installCopy();
    const bridge = start(program);
    try {
      const check = await bridge.call("plugin:updater|check", { timeout: 15000 });
      assert.deepEqual(check, { ok: { rid: check.ok.rid, version: "0.4.5", currentVersion: "0.4.4", date: "2026-12-01T00:00:00Z", body: "Neu" } });
      assert.deepEqual(await bridge.call("plugin:updater|download_and_install", { rid: check.ok.rid }), { ok: null });

      const events = bridge.events.filter((e) => e.event === EVENT).map((e) => e.payload);
      assert.deepEqual(events[0], { event: "Started", data: { contentLength: pkg.length } });
      assert.deepEqual(events.at(-1), { event: "Finished" });
      const chunks = events.slice(1, -1);
      assert.ok(chunks.length >= 2 && chunks.every((e) => e.event === "Progress"));
      assert.equal(chunks.reduce((sum, e) => sum + e.data.chunkLength, 0), pkg.length);

      assert.ok(readFileSync(program).equals(pkg));
      assert.equal(statSync(program).mode & 0o777, 0o755);
      assert.deepEqual(readdirSync(folder), ["kest-client"]);

      bridge.send("plugin:process|restart");
      await eventually(() => bridge.events.some((e) => e.event === "started"), "the new version to start");
      assert.equal(bridge.events.find((e) => e.event === "started").payload, "0.4.5");
      assert.deepEqual(await bridge.call("anything"), { ok: "0.4.5" });
    } finally {
      await bridge.close();
    }
  });

  const pkg = Buffer.from(NEW_PROGRAM);
  const refused = [
    { name: "a signature over other bytes", signature: () => sign(Buffer.from("other")), error: "Die Signatur des Updates ist ungültig." },
    { name: "a signature made with another key", signature: () => sign(pkg, { key: "b" }), error: "Das Update ist mit einem anderen Schlüssel signiert." },
    { name: "a signature that names no version", signature: () => sign(pkg, { comment: "timestamp:1765843200\tfile:kest-client" }), error: "Die Signatur des Updates nennt keine Version." },
    { name: "a signature for another version", signature: () => sign(pkg, { comment: "version:0.4.6" }), error: "Die Signatur des Updates gilt für eine andere Version." },
    {
      name: "a body cut short",
      signature: () => sign(pkg),
      package: (req, res) => {
        res.writeHead(200, { "content-length": pkg.length });
        res.write(pkg.subarray(0, 300 * 1024), () => req.socket.destroy());
      },
      error: "Das Update konnte nicht heruntergeladen werden.",
    },
    { name: "a package address that is not found", signature: () => sign(pkg), package: (req, res) => res.writeHead(404).end(), error: "Das Update konnte nicht heruntergeladen werden." },
  ];
  for (const c of refused) {
    it(`installs nothing for ${c.name}, and the old executable still starts`, async () => {
      routes = { [`${HOST}/latest.json`]: json(manifest({ signature: c.signature() })), [`${HOST}/kest-client`]: c.package ?? bytes(pkg) };
      const { folder, program } = installCopy();
      const bridge = start(program);
      try {
        const check = await bridge.call("plugin:updater|check", { timeout: 15000 });
        assert.equal(check.ok.version, "0.4.5");
        assert.deepEqual(await bridge.call("plugin:updater|download_and_install", { rid: check.ok.rid }), { err: c.error });
      } finally {
        await bridge.close();
      }
      assert.ok(readFileSync(program).equals(original()), "the executable is unchanged");
      assert.deepEqual(readdirSync(folder), ["kest-client"]);
      routes[`${HOST}/latest.json`] = json(manifest({ version: "0.4.4", signature: "" }));
      const again = start(program);
      try {
        assert.deepEqual(await again.call("plugin:updater|check", {}), { ok: null });
      } finally {
        await again.close();
      }
    });
  }

  it("offers no downgrade and nothing of the running version", async () => {
    const { program } = installCopy();
    for (const version of ["0.4.3", "0.4.4", "0.4.4-rc.1"]) {
      routes = { [`${HOST}/latest.json`]: json(manifest({ version, signature: sign(pkg, { comment: `version:${version}` }) })) };
      const bridge = start(program);
      try {
        assert.deepEqual(await bridge.call("plugin:updater|check", {}), { ok: null }, version);
      } finally {
        await bridge.close();
      }
    }
    assert.ok(readFileSync(program).equals(original()), "the executable is unchanged");
  });

  it("asks the endpoints in order and takes the first readable manifest", async () => {
    const good = json(manifest({ signature: sign(pkg) }));
    const cases = [
      { name: "first answers", first: good, second: json("{}"), asked: [HOST], ok: true },
      { name: "first fails with 500", first: (req, res) => res.writeHead(500).end(), second: good, asked: [HOST, MIRROR], ok: true },
      { name: "first is unreadable", first: json("<html>"), second: good, asked: [HOST, MIRROR], ok: true },
      { name: "first is too large", first: json(" ".repeat(70 * 1024) + "{}"), second: good, asked: [HOST, MIRROR], ok: true },
      { name: "both fail", first: (req) => req.socket.destroy(), second: json("[]"), asked: [HOST, MIRROR], ok: false },
    ];
    const { program } = installCopy();
    for (const c of cases) {
      routes = { [`${HOST}/latest.json`]: c.first, [`${MIRROR}/latest.json`]: c.second };
      const from = server.log.length;
      const bridge = start(program);
      try {
        const reply = await bridge.call("plugin:updater|check", { timeout: 15000 });
        if (c.ok) assert.equal(reply.ok?.version, "0.4.5", c.name);
        else assert.equal(typeof reply.err, "string", c.name);
      } finally {
        await bridge.close();
      }
      assert.deepEqual(server.log.slice(from).map((r) => r.headers.host), c.asked, c.name);
      assert.ok(server.log.slice(from).every((r) => r.headers["user-agent"] === USER_AGENT));
    }
  });

  it("refuses an update handle that was released or never given", async () => {
    routes = { [`${HOST}/latest.json`]: json(manifest({ signature: sign(pkg) })) };
    const { program } = installCopy();
    const bridge = start(program);
    try {
      const check = await bridge.call("plugin:updater|check", {});
      assert.deepEqual(await bridge.call("plugin:resources|close", { rid: check.ok.rid }), { ok: null });
      const unknown = { err: "Dieses Update ist nicht mehr bekannt." };
      assert.deepEqual(await bridge.call("plugin:updater|download_and_install", { rid: check.ok.rid }), unknown);
      assert.deepEqual(await bridge.call("plugin:updater|download_and_install", {}), unknown);
    } finally {
      await bridge.close();
    }
    assert.ok(readFileSync(program).equals(original()), "the executable is unchanged");
  });

  describe("in an install that the user cannot write", () => {
    // root passes every mode check: the tool then runs as the user nobody, with a home of its own
    const root = process.getuid() === 0;
    const NOBODY = 65534;
    let ca;
    before(() => {
      if (!root) return;
      chmodSync(home.root, 0o755);
      execFileSync("chown", ["-R", `${NOBODY}:${NOBODY}`, ...Object.values(home.env)]);
      ca = join(home.root, "ca.pem");
      copyFileSync(testCertificates().caFile, ca);
      chmodSync(ca, 0o644);
    });
    const asUser = root ? ["runuser", "-u", "nobody", "--"] : [];
    const wrapped = (wrap) => (wrap.length ? wrap : undefined);
    // a mount that only the tool's own mount namespace sees, read-only over the program's folder
    const readOnlyMount = (folder) => [
      "unshare", ...(root ? [] : ["-r"]), "-m", "--propagation", "private",
      "sh", "-c", 'mount --bind "$0" "$0" && mount -o remount,ro,bind "$0" "$0" && exec "$@"', folder,
    ];
    const cases = [
      {
        name: "a folder of another user",
        // for a user other than root the folder's mode alone keeps it out
        prepare: (folder) => chmodSync(folder, root ? 0o755 : 0o555),
        wrap: () => asUser,
      },
      {
        name: "a read-only mount",
        prepare: () => {},
        wrap: (folder) => readOnlyMount(folder),
        // a user other than root needs a user namespace of its own for the mount
        skip: !root && spawnSync("unshare", ["-r", "-m", "true"]).status !== 0 && "this system gives no user namespaces",
      },
    ];
    for (const c of cases) {
      it(`says so for ${c.name}, downloads nothing and changes nothing`, { skip: c.skip }, async () => {
        routes = { [`${HOST}/latest.json`]: json(manifest({ signature: sign(pkg) })), [`${HOST}/kest-client`]: bytes(pkg) };
        const { folder, program } = installCopy();
        c.prepare(folder);
        const before = statSync(program);
        const from = server.log.length;
        const bridge = start(program, keys.a, { wrap: wrapped(c.wrap(folder)), ca });
        try {
          const check = await bridge.call("plugin:updater|check", { timeout: 15000 });
          assert.equal(check.ok?.version, "0.4.5", bridge.stderr());
          assert.deepEqual(await bridge.call("plugin:updater|download_and_install", { rid: check.ok.rid }), {
            err:
              "Kest Client kann seine Programmdatei nicht ersetzen, weil ihr Ordner nicht beschreibbar ist. Bitte " +
              "die neue Version so installieren, wie Kest Client installiert wurde (zum Beispiel mit " +
              `Administratorrechten). Ordner: ${folder}`,
          });
          assert.equal(bridge.events.filter((e) => e.event === EVENT).length, 0);
        } finally {
          await bridge.close();
        }
        assert.deepEqual(server.log.slice(from).map((r) => r.path), ["/latest.json"], "only the manifest was asked for");
        assert.ok(readFileSync(program).equals(original()), "the executable is unchanged");
        const after = statSync(program);
        assert.deepEqual([after.ino, after.mode, after.mtimeMs], [before.ino, before.mode, before.mtimeMs]);
        assert.deepEqual(readdirSync(folder), ["kest-client"]);
        chmodSync(folder, 0o755);
      });
    }

    it("replaces the program in a folder the user owns and starts it again", async () => {
      routes = { [`${HOST}/latest.json`]: json(manifest({ signature: sign(pkg) })), [`${HOST}/kest-client`]: bytes(pkg) };
      const { folder, program } = installCopy();
      if (root) {
        chownSync(folder, NOBODY, NOBODY);
        chownSync(program, NOBODY, NOBODY);
      }
      const bridge = start(program, keys.a, { wrap: wrapped(asUser), ca });
      try {
        const check = await bridge.call("plugin:updater|check", { timeout: 15000 });
        assert.deepEqual(await bridge.call("plugin:updater|download_and_install", { rid: check.ok.rid }), { ok: null });
        assert.ok(readFileSync(program).equals(pkg));
        assert.deepEqual(readdirSync(folder), ["kest-client"]);
        bridge.send("plugin:process|restart");
        await eventually(() => bridge.events.some((e) => e.event === "started"), "the new version to start");
        assert.deepEqual(await bridge.call("anything"), { ok: "0.4.5" });
      } finally {
        await bridge.close();
      }
    });
  });
});
