// Local HTTPS stand-ins for the web services: a test CA and server certificate made with the
// openssl command line, scripted servers on 127.0.0.1 that log each request, and bodies
// generated on the fly.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const CDN_HOST = "cdn.modrinth.com";
export const MANIFEST_HOST = "piston-meta.mojang.com";
// the sign-in and profile services of tests/bridge/signin_services.mjs
const SIGNIN_NAMES = [
  "login.microsoftonline.com", "user.auth.xboxlive.com", "xsts.auth.xboxlive.com", "api.minecraftservices.com",
  "textures.minecraft.net", "api.mojang.com", "sessionserver.mojang.com",
];
export const UPDATE_HOSTS = ["updates.example.test", "mirror.example.test"];
// the hosts of the launcher's own update endpoints, for tests of the built launcher
const RELEASE_HOSTS = ["github.com", "kestclient.app"];
const SERVER_NAMES = [CDN_HOST, MANIFEST_HOST, "redirect.example.test", ...SIGNIN_NAMES, ...UPDATE_HOSTS, ...RELEASE_HOSTS];

let certificates;

// One CA and one server certificate for every stand-in host, made once per test process.
export function testCertificates() {
  if (certificates) return certificates;
  const dir = mkdtempSync(join(tmpdir(), "kest-ca-"));
  const run = (...args) => execFileSync("openssl", args, { cwd: dir, stdio: ["ignore", "ignore", "pipe"] });
  const ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"];
  run("req", "-x509", ...ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Kest Test CA",
    "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign");
  run("req", ...ec, "-keyout", "server.key", "-out", "server.csr", "-subj", `/CN=${CDN_HOST}`);
  writeFileSync(join(dir, "server.ext"),
    `subjectAltName=${SERVER_NAMES.map((name) => `DNS:${name}`).join(",")}\n` +
    "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n");
  run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
    "-out", "server.pem", "-days", "2", "-extfile", "server.ext");
  certificates = {
    dir,
    caFile: join(dir, "ca.pem"),
    key: readFileSync(join(dir, "server.key")),
    cert: readFileSync(join(dir, "server.pem")),
  };
  process.on("exit", () => rmSync(dir, { recursive: true, force: true }));
  return certificates;
}

// An HTTPS server on 127.0.0.1; `handler(req, res)` scripts the replies. Each request is logged
// with its method, path and headers.
export async function startHttpsServer(handler) {
  const { key, cert } = testCertificates();
  const log = [];
  const sockets = new Set();
  const server = createServer({ key, cert }, (req, res) => {
    log.push({ method: req.method, path: req.url, headers: req.headers });
    Promise.resolve(handler(req, res)).catch((error) => {
      res.destroy(error);
    });
  });
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const port = server.address().port;
  return {
    port,
    log,
    connectTo: (host = CDN_HOST) => `${host}:443:127.0.0.1:${port}`,
    close: () =>
      new Promise((resolve) => {
        for (const socket of sockets) socket.destroy();
        server.close(resolve);
      }),
  };
}

// The bridge switches that send curl's requests for `hosts` to the server.
export function transportArgs(server, hosts = [CDN_HOST]) {
  return ["--ca", testCertificates().caFile, ...hosts.flatMap((host) => ["--connect-to", server.connectTo(host)])];
}

// A deterministic body of any length: a 1 MiB block repeated, so nothing is stored whole.
const BLOCK = Buffer.alloc(1024 * 1024);
for (let i = 0; i < BLOCK.length; i++) BLOCK[i] = (i * 131 + (i >> 8) * 7 + 13) & 0xff;

export function* patternChunks(length, chunkSize = BLOCK.length) {
  for (let sent = 0; sent < length; ) {
    const size = Math.min(chunkSize, length - sent, BLOCK.length);
    yield BLOCK.subarray(0, size);
    sent += size;
  }
}

export function patternSha512(length) {
  const hash = createHash("sha512");
  for (const chunk of patternChunks(length)) hash.update(chunk);
  return hash.digest("hex");
}

export function sha512(bytes) {
  return createHash("sha512").update(bytes).digest("hex");
}

// Streams a pattern body with back-pressure; `announce` false sends it chunked, without a length.
export async function sendPattern(res, length, { announce = true, status = 200 } = {}) {
  const headers = { "content-type": "application/octet-stream" };
  if (announce) headers["content-length"] = String(length);
  res.writeHead(status, headers);
  let closed = false;
  res.on("close", () => (closed = true));
  for (const chunk of patternChunks(length)) {
    if (closed) return;
    if (!res.write(chunk)) {
      await new Promise((resolve) => {
        const done = () => {
          res.off("drain", done);
          res.off("close", done);
          resolve();
        };
        res.on("drain", done);
        res.on("close", done);
      });
    }
  }
  res.end();
}
