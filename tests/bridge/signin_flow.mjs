// Drives a sign-in through build/kest-bridge against the local services, inside a private
// D-Bus session with a throwaway gnome-keyring; the addresses that the link opener would show in
// the browser are read from the bridge's open log.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { get as httpGet } from "node:http";
import { request as httpsRequest } from "node:https";
import { join } from "node:path";
import { testCertificates } from "./https_services.mjs";
import { ROOT, startBridge } from "./harness.mjs";

export function startSigninBridge(services, home, extraArgs = []) {
  const openLog = join(home.root, "opened.txt");
  const busFile = join(home.root, "bus.txt");
  const bridge = startBridge({
    home,
    wrap: [join(ROOT, "scripts", "keyring.sh")],
    env: { KEST_KEEP_HOME: "1", KEST_BUS_FILE: busFile },
    args: [...services.bridgeArgs(), "--open-log", openLog, ...extraArgs],
  });
  const opened = () => (existsSync(openLog) ? readFileSync(openLog, "utf8").split("\n").filter(Boolean) : []);
  const secret = () => storedSecret(readFileSync(busFile, "utf8"));
  return { ...bridge, opened, secret };
}

// The authorize address of a begin: its query, state and the loopback port of its redirect.
export function parseAuthorize(address) {
  const url = new URL(address);
  const redirect = new URL(url.searchParams.get("redirect_uri"));
  return { url, query: url.searchParams, state: url.searchParams.get("state"), port: Number(redirect.port) };
}

// What a browser does: the authorize page of the stand-in, then the loopback page it redirects to.
export function followAuthorize(services, address) {
  const url = new URL(address);
  return new Promise((resolve, reject) => {
    const req = httpsRequest({
      host: "127.0.0.1", port: services.port, path: url.pathname + url.search, servername: url.hostname,
      headers: { host: url.hostname }, ca: readFileSync(testCertificates().caFile),
    }, (res) => {
      res.resume();
      if (!res.headers.location) return reject(new Error(`authorize answered ${res.statusCode}`));
      httpGet(res.headers.location, (page) => {
        let body = "";
        page.setEncoding("utf8");
        page.on("data", (chunk) => (body += chunk));
        page.on("end", () => resolve({ status: page.statusCode, headers: page.headers, body }));
      }).on("error", reject);
    });
    req.on("error", reject);
    req.end();
  });
}

// Waits until the open log holds `count` addresses.
export async function openedAddress(bridge, count = 1) {
  for (let i = 0; i < 200; i++) {
    const lines = bridge.opened();
    if (lines.length >= count) return lines[count - 1];
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
  throw new Error("no address was opened");
}

// The secret of the credential entry as the Secret Service holds it (null when there is none),
// looked up with secret-tool in the bridge's D-Bus session.
export function storedSecret(busAddress) {
  try {
    return execFileSync("secret-tool", ["lookup", "service", "LumoClient", "user", "microsoft-refresh-token"],
      { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: busAddress }, encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
  } catch (error) {
    if (error.status === 1 && error.stdout === "") return null;
    throw error;
  }
}
