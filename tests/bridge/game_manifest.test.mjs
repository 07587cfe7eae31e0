import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { withBridge } from "./harness.mjs";
import { MANIFEST_HOST, startHttpsServer, testCertificates, transportArgs } from "./https_services.mjs";

const PATH = "/mc/game/version_manifest_v2.json";
const UNREACHABLE = "Minecraft-Versionsliste ist nicht erreichbar.";

// The scripted manifest host: `reply(req, res)` answers the manifest path, "/hop/N" redirects on.
let server;
let reply = () => {};
before(async () => {
  server = await startHttpsServer((req, res) => {
    const hop = /^\/hop\/(\d+)\/(\d+)$/.exec(req.url);
    if (hop) {
      const [n, total] = [Number(hop[1]), Number(hop[2])];
      if (n < total) res.writeHead(302, { location: `/hop/${n + 1}/${total}` }).end();
      else res.writeHead(200, { "content-type": "application/json" }).end(`{"hops":${total}}`);
      return;
    }
    if (req.url === PATH) reply(req, res);
    else res.writeHead(404).end();
  });
});
after(() => server.close());

function manifest(args = transportArgs(server, [MANIFEST_HOST])) {
  return withBridge({ args }, (bridge) => bridge.call("get_game_manifest", {}));
}

const json = (status, body) => (req, res) => res.writeHead(status, { "content-type": "application/json" }).end(body);

describe("get_game_manifest", () => {
  it("hands the manifest on with every object's keys sorted, sending no user agent", async () => {
    reply = json(200, '{"versions":[{"type":"release","id":"26.3","url":"u"}],"latest":{"snapshot":"s","release":"r"}}');
    const requests = server.log.length;
    const result = await manifest();
    assert.equal(JSON.stringify(result), '{"ok":{"latest":{"release":"r","snapshot":"s"},"versions":[{"id":"26.3","type":"release","url":"u"}]}}');
    const request = server.log[requests];
    assert.equal(request.method, "GET");
    assert.equal(request.headers.host, MANIFEST_HOST);
    assert.equal(request.headers["user-agent"], undefined);
    assert.equal(request.headers.accept, "*/*");
  });

  const cases = [
    { name: "an empty list", reply: json(200, "[]"), result: { ok: [] } },
    { name: "a scalar", reply: json(200, " 7 "), result: { ok: 7 } },
    { name: "status 404 with a JSON body", reply: json(404, '{"versions":[]}'), result: { err: "Die Minecraft-Versionsliste konnte nicht geladen werden." } },
    { name: "status 500", reply: json(500, "oops"), result: { err: "Die Minecraft-Versionsliste konnte nicht geladen werden." } },
    { name: "a body that is not JSON", reply: json(200, "<html>"), result: { err: "Ungültige Minecraft-Versionsliste." } },
    { name: "an empty body", reply: json(200, ""), result: { err: "Ungültige Minecraft-Versionsliste." } },
    { name: "a body cut short", reply: (req, res) => { res.writeHead(200, { "content-length": "100" }); res.write('{"a":', () => req.socket.destroy()); }, result: { err: "Ungültige Minecraft-Versionsliste." } },
    { name: "ten redirects, followed", reply: (req, res) => res.writeHead(301, { location: "/hop/1/10" }).end(), result: { ok: { hops: 10 } } },
    { name: "eleven redirects, one too many", reply: (req, res) => res.writeHead(301, { location: "/hop/1/11" }).end(), result: { err: UNREACHABLE } },
    { name: "a connection closed without a reply", reply: (req) => req.socket.destroy(), result: { err: UNREACHABLE } },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      reply = c.reply;
      assert.deepEqual(await manifest(), c.result);
    });
  }

  it("is unreachable when nothing listens or the certificate is not trusted", async () => {
    const closed = await startHttpsServer(() => {});
    const port = closed.port;
    await closed.close();
    assert.deepEqual(await manifest(["--ca", testCertificates().caFile, "--connect-to", `${MANIFEST_HOST}:443:127.0.0.1:${port}`]), { err: UNREACHABLE });
    reply = json(200, "[]");
    assert.deepEqual(await manifest(["--connect-to", server.connectTo(MANIFEST_HOST)]), { err: UNREACHABLE });
  });
});
