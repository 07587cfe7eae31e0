import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, it } from "node:test";
import { makeHome, USER_AGENT } from "./harness.mjs";
import { BUILT_IN_CLIENT_ID, PLAYER, json, skinPng, startSigninServices } from "./signin_services.mjs";
import { followAuthorize, openedAddress, parseAuthorize, startSigninBridge } from "./signin_flow.mjs";

const CANCELLED = "Anmeldung abgebrochen.";
const NONE_PENDING = "Es läuft keine Anmeldung.";
const DENIED = "Die Anmeldung wurde bei Microsoft abgebrochen oder nicht freigegeben.";
const TEXT_C = "Diese Anfrage gehört nicht zu einer aktiven Kest-Anmeldung.";
const PAGE_A_LENGTH = 378;
const HEAD = (status, length) =>
  `HTTP/1.1 ${status}\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ${length}\r\nCache-Control: no-store\r\n` +
  "Referrer-Policy: no-referrer\r\nContent-Security-Policy: default-src 'none'; style-src 'unsafe-inline'\r\nConnection: close\r\n\r\n";
const REPLY_400 = HEAD("400 Bad Request", Buffer.byteLength(TEXT_C)) + TEXT_C;

// One test's services, home and bridge; all gone afterwards.
async function session(routes, body) {
  const services = await startSigninServices(routes);
  const home = makeHome();
  const bridge = startSigninBridge(services, home);
  try {
    return await body({ services, home, bridge });
  } finally {
    await bridge.close();
    home.cleanup();
    await services.close();
  }
}

// begin, then complete started and waiting on the listener (a stray request has been answered
// 400 by then); gives the authorize address, parsed, and the pending complete.
async function beginAndComplete(bridge, count = 1) {
  assert.deepEqual(await bridge.call("begin_microsoft_login"), { ok: { expiresIn: 600 } });
  const completed = bridge.call("complete_microsoft_login");
  const address = await openedAddress(bridge, count);
  const parsed = parseAuthorize(address);
  assert.equal(await rawRequest(parsed.port, "GET /favicon.ico HTTP/1.1\r\n\r\n"), REPLY_400);
  return { address, ...parsed, completed };
}

async function signIn(services, bridge, count = 1) {
  const { address, completed } = await beginAndComplete(bridge, count);
  await followAuthorize(services, address);
  const reply = await completed;
  assert.ok(reply.ok, reply.err);
  return reply.ok;
}

// Replies come in completion order, not per call: the replies of calls in flight as a sorted list.
async function replies(...calls) {
  return (await Promise.all(calls)).map((reply) => JSON.stringify(reply)).sort();
}
const sorted = (...expected) => expected.map((reply) => JSON.stringify(reply)).sort();

// Raw bytes to the loopback port; resolves with everything the peer sent until it closed.
function rawRequest(port, bytes, { idle = false } = {}) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    const socket = connect(port, "127.0.0.1", () => {
      if (!idle) socket.write(bytes);
    });
    socket.on("data", (chunk) => chunks.push(chunk));
    socket.on("error", reject);
    socket.on("close", () => resolve(Buffer.concat(chunks).toString("utf8")));
  });
}

// Headless chromium loads the address with every service host mapped to the stand-in; resolves with the page's DOM.
function chromium(services, address) {
  const profile = mkdtempSync(join(tmpdir(), "kest-chromium-"));
  return new Promise((resolve, reject) => {
    const child = spawn("/usr/bin/chromium", [
      "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", `--user-data-dir=${profile}`,
      ...services.chromiumArgs(), "--dump-dom", address,
    ], { stdio: ["ignore", "pipe", "ignore"] });
    let dom = "";
    child.stdout.on("data", (chunk) => (dom += chunk));
    child.on("error", reject);
    child.on("exit", () => {
      rmSync(profile, { recursive: true, force: true });
      resolve(dom);
    });
  });
}

describe("a whole sign-in", () => {
  it("runs in a real browser against the local services and stores exactly the record, marker and secret", async () => {
    await session({}, async ({ services, home, bridge }) => {
      const { address, query, port, completed } = await beginAndComplete(bridge);
      assert.deepEqual([...query.keys()], ["client_id", "response_type", "response_mode", "redirect_uri", "scope", "state",
        "code_challenge", "code_challenge_method", "prompt"]);
      assert.ok(address.startsWith("https://login.microsoftonline.com/consumers/oauth2/v2.0/authorize?client_id=" +
        `${BUILT_IN_CLIENT_ID}&response_type=code&response_mode=query&redirect_uri=http%3A%2F%2Flocalhost%3A${port}%2Fcallback` +
        "&scope=XboxLive.signin+offline_access&state="));
      assert.match(query.get("state"), /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
      assert.match(query.get("code_challenge"), /^[A-Za-z0-9_-]{43}$/);

      const dom = await chromium(services, address);
      assert.match(dom, /Zurück zu Kest\./);
      const reply = await completed;
      const skin = "data:image/png;base64," + services.routes.skinBytes.toString("base64");
      assert.equal(JSON.stringify(reply.ok), JSON.stringify({ id: PLAYER.id, name: PLAYER.name, skin, skinModel: "slim",
        authenticatedAt: reply.ok.authenticatedAt }));
      assert.ok(Math.abs(reply.ok.authenticatedAt - Date.now() / 1000) < 60);
      assert.equal(readFileSync(join(home.dataDir, "account.json"), "utf8"), JSON.stringify(reply.ok));
      assert.equal(readFileSync(join(home.dataDir, "microsoft-login-working.json"), "utf8"), `{"clientId":"${BUILT_IN_CLIENT_ID}"}`);
      assert.equal(bridge.secret(), `{"clientId":"${BUILT_IN_CLIENT_ID}","refreshToken":"ms-refresh-1"}`);

      const [token] = services.of("token");
      const verifier = new URLSearchParams(token.body).get("code_verifier");
      assert.match(verifier, /^[0-9a-f]{64}$/);
      assert.equal(createHash("sha256").update(verifier).digest("base64url"), query.get("code_challenge"));
      assert.equal(token.body, `grant_type=authorization_code&client_id=${BUILT_IN_CLIENT_ID}&code=auth-code-1` +
        `&redirect_uri=http%3A%2F%2Flocalhost%3A${port}%2Fcallback&code_verifier=${verifier}&scope=XboxLive.signin+offline_access`);
      assert.equal(token.headers["content-type"], "application/x-www-form-urlencoded");
      assert.equal(services.of("xbox")[0].body, '{"Properties":{"AuthMethod":"RPS","RpsTicket":"d=ms-access-1",' +
        '"SiteName":"user.auth.xboxlive.com"},"RelyingParty":"http://auth.xboxlive.com","TokenType":"JWT"}');
      assert.equal(services.of("xsts")[0].body, '{"Properties":{"SandboxId":"RETAIL","UserTokens":["xbl-user-token"]},' +
        '"RelyingParty":"rp://api.minecraftservices.com/","TokenType":"JWT"}');
      assert.equal(services.of("login")[0].body, '{"identityToken":"XBL3.0 x=uhs-1;xsts-token"}');
      for (const route of ["xbox", "xsts", "login"]) assert.equal(services.of(route)[0].headers["content-type"], "application/json");
      assert.equal(services.of("profile")[0].headers.authorization, "Bearer mc-access-1");
      assert.equal(services.of("texture")[0].headers.authorization, undefined);
      assert.equal(services.of("texture")[0].path, "/texture/skin-1");
      for (const request of services.requests.filter((r) => r.route !== "authorize")) {
        assert.equal(request.headers["user-agent"], USER_AGENT);
        assert.equal(request.headers.accept, "*/*");
      }
      assert.doesNotMatch(bridge.stderr(), /ms-refresh|mc-access|ms-access/);
    });
  });
});

describe("the loopback callback", () => {
  it("answers every other request with the 400 text and goes on waiting; a valid one still succeeds", async () => {
    await session({}, async ({ services, bridge }) => {
      const { port, state, completed } = await beginAndComplete(bridge);
      const get = (target, version = "HTTP/1.1", method = "GET") => `${method} ${target} ${version}\r\nHost: localhost:${port}\r\n\r\n`;
      const cases = [
        ["wrong state", get("/callback?code=c&state=nope")],
        ["another path", get(`/favicon.ico?code=c&state=${state}`)],
        ["a trailing slash", get(`/callback/?code=c&state=${state}`)],
        ["POST", get(`/callback?code=c&state=${state}`, "HTTP/1.1", "POST")],
        ["HTTP/1.0", get(`/callback?code=c&state=${state}`, "HTTP/1.0")],
        ["the state twice", get(`/callback?code=c&state=${state}&state=${state}`)],
        ["an empty code", get(`/callback?code=&state=${state}`)],
        ["two slashes", get(`//callback?code=c&state=${state}`)],
        ["an absolute target", get(`http://localhost:${port}/callback?code=c&state=${state}`)],
        ["a head over 8,192 bytes", `GET /callback?code=c&state=nope${"x".repeat(9000)} HTTP/1.1\r\n`],
        ["no UTF-8", Buffer.concat([Buffer.from(get(`/callback?code=c&state=${state}`)), Buffer.from([0xff])])],
        ["nothing, then closed", ""],
      ];
      for (const [name, bytes] of cases) assert.equal(await rawRequest(port, bytes), REPLY_400, name);
      const started = Date.now();
      assert.equal(await rawRequest(port, "", { idle: true }), REPLY_400, "an idle peer");
      assert.ok(Date.now() - started >= 2900);

      const page = await rawRequest(port, get(`/callback?state=${state}&code=the+code%21&error_description=x`));
      assert.ok(page.startsWith(HEAD("200 OK", PAGE_A_LENGTH)), page.slice(0, 200));
      assert.equal(Buffer.byteLength(page) - Buffer.byteLength(HEAD("200 OK", PAGE_A_LENGTH)), PAGE_A_LENGTH);
      assert.ok((await completed).ok);
      assert.equal(new URLSearchParams(services.of("token")[0].body).get("code"), "the code!");
    });
  });

  it("ends with the denial when the right state comes with an error, also beside a code", async () => {
    await session({}, async ({ services, bridge }) => {
      const { port, state, completed } = await beginAndComplete(bridge);
      const page = await rawRequest(port, `GET /callback?code=c&error=access_denied&state=${state} HTTP/1.1\r\n\r\n`);
      const pageB = "<!doctype html><html lang=de><meta charset=utf-8><title>Kest Anmeldung</title><body><h1>Anmeldung " +
        "abgebrochen.</h1><p>Du kannst zu Kest zurückkehren und es erneut versuchen.</p></body></html>";
      assert.equal(page, HEAD("200 OK", 192) + pageB);
      assert.deepEqual(await completed, { err: DENIED });
      assert.equal(services.of("token").length, 0);
      await assert.rejects(rawRequest(port, "GET / HTTP/1.1\r\n\r\n"));
    });
  });
});

describe("cancel, a new begin and complete", () => {
  it("cancel while waiting ends the complete within a pass and closes the port", async () => {
    await session({}, async ({ bridge }) => {
      const { port, completed } = await beginAndComplete(bridge);
      const started = Date.now();
      assert.deepEqual(await replies(completed, bridge.call("cancel_microsoft_login")), sorted({ ok: null }, { err: CANCELLED }));
      assert.ok(Date.now() - started < 2500);
      await assert.rejects(rawRequest(port, "GET / HTTP/1.1\r\n\r\n"));
      assert.deepEqual(await bridge.call("complete_microsoft_login"), { err: NONE_PENDING });
    });
  });

  it("cancel after the page was answered lets the requests finish and stores nothing", async () => {
    let releaseToken;
    const tokenHeld = new Promise((resolve) => (releaseToken = resolve));
    let tokenArrived;
    const arrived = new Promise((resolve) => (tokenArrived = resolve));
    await session({
      token: async (req, res) => {
        tokenArrived();
        await tokenHeld;
        json(res, 200, { access_token: "ms-access-1", refresh_token: "ms-refresh-1" });
      },
    }, async ({ services, home, bridge }) => {
      const { address, completed } = await beginAndComplete(bridge);
      const page = await followAuthorize(services, address);
      assert.equal(page.status, 200);
      await arrived;
      const cancelled = bridge.call("cancel_microsoft_login");
      // the cancel answers at once, while the token request is held: the first reply is its
      await Promise.race([completed, cancelled]);
      releaseToken();
      assert.deepEqual(await replies(completed, cancelled), sorted({ ok: null }, { err: CANCELLED }));
      assert.equal(services.of("texture").length, 1);
      assert.equal(bridge.secret(), null);
      assert.equal(existsSync(join(home.dataDir, "account.json")), false);
    });
  });

  it("a second begin voids the waiting complete and its record serves the next complete", async () => {
    await session({}, async ({ services, bridge }) => {
      const first = await beginAndComplete(bridge);
      assert.deepEqual(await replies(first.completed, bridge.call("begin_microsoft_login")),
        sorted({ ok: { expiresIn: 600 } }, { err: CANCELLED }));
      const second = parseAuthorize(await openedAddress(bridge, 2));
      assert.notEqual(second.port, first.port);
      assert.notEqual(second.state, first.state);
      await assert.rejects(rawRequest(first.port, "GET / HTTP/1.1\r\n\r\n"));
      const completed = bridge.call("complete_microsoft_login");
      await followAuthorize(services, await openedAddress(bridge, 2));
      assert.ok((await completed).ok);
    });
  });

  it("complete twice after one begin: the second waits for the first, then finds nothing; none without begin", async () => {
    await session({}, async ({ bridge }) => {
      assert.deepEqual(await bridge.call("complete_microsoft_login"), { err: NONE_PENDING });
      const { completed } = await beginAndComplete(bridge);
      const second = bridge.call("complete_microsoft_login");
      // the second waits for the sign-in lock: no reply while the first waits for the page
      const quiet = Symbol("no reply");
      assert.equal(await Promise.race([completed, second, new Promise((resolve) => setTimeout(resolve, 500, quiet))]), quiet);
      assert.deepEqual(await replies(completed, second, bridge.call("cancel_microsoft_login")),
        sorted({ ok: null }, { err: CANCELLED }, { err: NONE_PENDING }));
    });
  });
});
