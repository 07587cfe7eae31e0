// Local HTTPS stand-ins of the sign-in and profile services on one server: the Microsoft
// authorize page and token endpoint, Xbox Live, XSTS, the Minecraft services, the texture host
// and the two public profile endpoints. Every route has a default reply of a working sign-in
// and can be scripted per test; each request is logged with its body.
import { createHash, X509Certificate } from "node:crypto";
import { startHttpsServer, testCertificates } from "./https_services.mjs";

export const HOSTS = {
  microsoft: "login.microsoftonline.com",
  xbox: "user.auth.xboxlive.com",
  xsts: "xsts.auth.xboxlive.com",
  minecraft: "api.minecraftservices.com",
  textures: "textures.minecraft.net",
  mojang: "api.mojang.com",
  session: "sessionserver.mojang.com",
};

export const BUILT_IN_CLIENT_ID = "5b9d2c71-3e48-4f06-a1d7-8c2e9f4b6a30";

// The header of a PNG picture of the given size (all the launcher looks at), then `extra` bytes.
export function skinPng(width = 64, height = 64, extra = 16) {
  const bytes = Buffer.alloc(24 + extra);
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]).copy(bytes, 0);
  bytes.writeUInt32BE(13, 8);
  bytes.write("IHDR", 12, "latin1");
  bytes.writeUInt32BE(width, 16);
  bytes.writeUInt32BE(height, 20);
  for (let i = 24; i < bytes.length; i++) bytes[i] = i & 0xff;
  return bytes;
}

export function json(res, status, value, headers = {}) {
  const body = typeof value === "string" ? value : JSON.stringify(value);
  res.writeHead(status, { "content-type": "application/json", "content-length": Buffer.byteLength(body), ...headers });
  res.end(body);
}

export const PLAYER = { id: "0f5b7a3c9d2e4b18a6c4e2d0b8f6a4c2", name: "Steve" };

// The session profile of the public lookup with this textures document.
export function sessionProfile(textures, id = PLAYER.id) {
  const value = typeof textures === "string" ? textures : Buffer.from(JSON.stringify(textures)).toString("base64");
  return { id, name: PLAYER.name, properties: [{ name: "textures", value }] };
}

function defaultRoutes() {
  const skin = skinPng();
  return {
    // GET /consumers/oauth2/v2.0/authorize: straight back to the loopback page with a code
    authorize: (req, res, { query }) => {
      const target = new URL(query.get("redirect_uri"));
      target.searchParams.set("code", "auth-code-1");
      target.searchParams.set("state", query.get("state"));
      res.writeHead(302, { location: target.toString() });
      res.end();
    },
    token: (req, res, { form }) => {
      if (form.get("grant_type") === "refresh_token")
        return json(res, 200, { token_type: "Bearer", access_token: "ms-access-2", refresh_token: "ms-refresh-2" });
      json(res, 200, { token_type: "Bearer", access_token: "ms-access-1", refresh_token: "ms-refresh-1" });
    },
    xbox: (req, res) => json(res, 200, { Token: "xbl-user-token", DisplayClaims: { xui: [{ uhs: "uhs-1" }] } }),
    xsts: (req, res) => json(res, 200, { Token: "xsts-token", DisplayClaims: { xui: [{ uhs: "uhs-1" }] } }),
    login: (req, res) => json(res, 200, { username: "x", access_token: "mc-access-1", expires_in: 86400 }),
    profile: (req, res) =>
      json(res, 200, {
        id: PLAYER.id,
        name: PLAYER.name,
        skins: [{ id: "s", state: "ACTIVE", variant: "SLIM", url: "http://textures.minecraft.net/texture/skin-1" }],
      }),
    texture: (req, res) => {
      res.writeHead(200, { "content-type": "image/png", "content-length": skin.length });
      res.end(skin);
    },
    mojangProfile: (req, res, { path }) => json(res, 200, { id: PLAYER.id, name: path.split("/").pop() }),
    mojangSession: (req, res) =>
      json(res, 200, sessionProfile({
        textures: { SKIN: { url: "http://textures.minecraft.net/texture/skin-1", metadata: { model: "slim" } } },
      })),
    skinBytes: skin,
  };
}

// The default handlers, for a test that wraps them.
export function defaultRoutesForTests() {
  return defaultRoutes();
}

function routeOf(host, method, path) {
  if (host === HOSTS.microsoft && path.startsWith("/consumers/oauth2/v2.0/authorize")) return "authorize";
  if (host === HOSTS.microsoft && path === "/consumers/oauth2/v2.0/token" && method === "POST") return "token";
  if (host === HOSTS.xbox && path === "/user/authenticate" && method === "POST") return "xbox";
  if (host === HOSTS.xsts && path === "/xsts/authorize" && method === "POST") return "xsts";
  if (host === HOSTS.minecraft && path === "/authentication/login_with_xbox" && method === "POST") return "login";
  if (host === HOSTS.minecraft && path === "/minecraft/profile") return "profile";
  if (host === HOSTS.textures) return "texture";
  if (host === HOSTS.mojang && path.startsWith("/users/profiles/minecraft/")) return "mojangProfile";
  if (host === HOSTS.session && path.startsWith("/session/minecraft/profile/")) return "mojangSession";
  return null;
}

// The SHA-256 of the test server certificate's public key, as chromium's SPKI list takes it.
const serverKeyHash = () => createHash("sha256")
  .update(new X509Certificate(testCertificates().cert).publicKey.export({ type: "spki", format: "der" }))
  .digest("base64");

// Starts the services. `routes` replaces default handlers: handler(req, res, {path, query, body, form}).
export async function startSigninServices(routes = {}) {
  const table = { ...defaultRoutes(), ...routes };
  const requests = [];
  const server = await startHttpsServer(async (req, res) => {
    const chunks = [];
    for await (const chunk of req) chunks.push(chunk);
    const body = Buffer.concat(chunks).toString("utf8");
    const host = (req.headers.host ?? "").replace(/:\d+$/, "");
    const url = new URL(req.url, `https://${host}`);
    const route = routeOf(host, req.method, url.pathname);
    requests.push({ route, host, method: req.method, path: req.url, headers: req.headers, body });
    const handler = route && table[route];
    if (!handler) {
      res.writeHead(404);
      return res.end();
    }
    const form = new URLSearchParams(req.headers["content-type"] === "application/x-www-form-urlencoded" ? body : "");
    await handler(req, res, { path: url.pathname, query: url.searchParams, body, form });
  });
  return {
    ...server,
    requests,
    routes: table,
    of: (route) => requests.filter((request) => request.route === route),
    // kest-bridge switches: the test CA and every service host sent to this server
    bridgeArgs: () => [
      "--ca", testCertificates().caFile,
      ...Object.values(HOSTS).flatMap((host) => ["--connect-to", server.connectTo(host)]),
    ],
    // chromium switches: every service host resolved to this server, the test CA's certificate trusted by key
    chromiumArgs: () => [
      `--host-resolver-rules=${Object.values(HOSTS).map((host) => `MAP ${host}:443 127.0.0.1:${server.port}`).join(",")}`,
      `--ignore-certificate-errors-spki-list=${serverKeyHash()}`,
    ],
  };
}
