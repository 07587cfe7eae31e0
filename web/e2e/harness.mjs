// Browser-preview tests: dist/ served locally, Debian's chromium through playwright-core, and
// either no shell (browser preview) or the recording stand-in of the shell's bridge (desktop mode).
import { createReadStream, existsSync, readFileSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before } from "node:test";
import { chromium } from "playwright-core";

const HERE = dirname(fileURLToPath(import.meta.url));
export const DIST = process.env.KEST_DIST_DIR ?? join(HERE, "..", "..", "dist");
const STAND_IN = readFileSync(join(HERE, "stand_in.js"), "utf8");
const SEARCH_FIXTURE = JSON.parse(readFileSync(join(HERE, "..", "src", "logic", "fixtures", "modrinth", "search.json"), "utf8"));
export const MODRINTH_API = "https://api.modrinth.com";

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml", ".png": "image/png" };

/** Serves dist/; a path that names no file gets the page, as the shell does. */
export function serveDist() {
  if (!existsSync(join(DIST, "index.html"))) throw new Error("dist/ is missing: build the front end first");
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname)).replace(/^(\.\.[/\\])+/, "");
    let file = join(DIST, path);
    if (!file.startsWith(DIST) || !existsSync(file) || statSync(file).isDirectory()) file = join(DIST, "index.html");
    response.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream" });
    createReadStream(file).pipe(response);
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () => resolve({ url: `http://127.0.0.1:${server.address().port}`, close: () => server.close() })),
  );
}

export async function launchBrowser() {
  return chromium.launch({ executablePath: process.env.KEST_CHROMIUM ?? "/usr/bin/chromium", args: ["--no-sandbox", "--disable-gpu", "--disable-extensions", "--no-first-run"] });
}

/** One server of dist/ and one browser for a test file; `env.server.url`, `env.browser`. */
export function withDistBrowser() {
  const env = {};
  before(async () => {
    env.server = await serveDist();
    env.browser = await launchBrowser();
  });
  after(async () => {
    await env.browser?.close();
    env.server?.close();
  });
  return env;
}

/** Search hits made from the fixture: `total` results, served `limit` at a time. */
export function searchReply(url, total) {
  const offset = Number(url.searchParams.get("offset") ?? 0);
  const limit = Number(url.searchParams.get("limit") ?? 12);
  const base = SEARCH_FIXTURE.hits;
  const hits = [];
  for (let i = offset; i < Math.min(total, offset + limit); i++) {
    const hit = base[i % base.length];
    hits.push({ ...hit, project_id: `Hit${String(i).padStart(5, "0")}`, slug: `hit-${i}`, title: `Treffer ${i + 1}` });
  }
  return { hits, offset, limit, total_hits: total };
}

/**
 * Opens the interface. `desktop` installs the stand-in with `replies`; `clock` installs the page
 * clock (then timers move only through page.clock); `storage` seeds the preview's local storage;
 * `beforeLoad(page)` runs before the page loads. The Modrinth API answers from the fixture; its
 * requests are in `searches`.
 */
export async function openLauncher(
  browser,
  base,
  { desktop = false, replies = {}, clock = false, storage, total = 3, viewport = { width: 1440, height: 940 }, reducedMotion, beforeLoad } = {},
) {
  const context = await browser.newContext({ viewport, reducedMotion });
  if (clock) {
    // Installed and paused while the context has no page: the page starts with the clock paused at
    // 10:00:01, however long the two calls take (a live page's clock would run on between them).
    await context.clock.install({ time: new Date("2026-05-01T10:00:00Z") });
    await context.clock.pauseAt(new Date("2026-05-01T10:00:01Z"));
  }
  const page = await context.newPage();
  const searches = [];
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  await page.route(`${MODRINTH_API}/**`, async (route) => {
    const url = new URL(route.request().url());
    if (url.pathname === "/v2/search") {
      searches.push({ query: url.searchParams.get("query"), offset: Number(url.searchParams.get("offset")), facets: url.searchParams.get("facets"), at: Date.now() });
      return route.fulfill({ json: searchReply(url, page.searchTotal ?? total) });
    }
    return route.fulfill({ status: 404, json: { error: "not_found" } });
  });
  await page.route("https://cdn.modrinth.com/**", (route) => route.fulfill({ status: 404, body: "" }));
  if (desktop) {
    await page.addInitScript((r) => {
      window.__STAND_IN_REPLIES__ = r;
    }, replies);
    await page.addInitScript(STAND_IN);
  }
  if (storage !== undefined) {
    await page.addInitScript((text) => {
      if (!sessionStorage.getItem("seeded")) {
        localStorage.setItem("lumo.state.v1", text);
        sessionStorage.setItem("seeded", "1");
      }
    }, storage);
  }
  await beforeLoad?.(page);
  await page.goto(base, { waitUntil: "domcontentloaded" });
  return {
    page,
    context,
    searches,
    errors,
    /** Commands the interface called through the stand-in. */
    calls: (name) => page.evaluate((n) => window.__standIn.calls.filter((c) => !n || c.name === n), name),
    release: (name, reply) => page.evaluate(([n, r]) => window.__standIn.release(n, r), [name, reply]),
    setReply: (name, reply) => page.evaluate(([n, r]) => window.__standIn.setReply(n, r), [name, reply]),
    close: () => context.close(),
  };
}

/** A stored document with the given instances; the check fills every other setting. */
export function documentWith(instances = [], settings = {}) {
  return JSON.stringify({
    schemaVersion: 1,
    instances,
    settings: { onboardingDone: true, glass: 75, motion: true, snapshots: false, displayName: "Spieler", ...settings },
  });
}

let counter = 0;
export function instanceRecord(overrides = {}) {
  counter += 1;
  return {
    id: `67e55044-10b1-426f-9247-${String(counter).padStart(12, "0")}`,
    name: `Welt ${counter}`,
    version: "26.3",
    loader: "fabric",
    memory: 4,
    cover: "alpine",
    createdAt: "2026-01-01T10:00:00.000Z",
    content: [],
    ...overrides,
  };
}

export const ACCOUNT = { id: "a1", name: "Steve", skin: null, skinModel: "default", authenticatedAt: 1 };

/** Desktop mode, signed in, with the page clock, past the start-up gate. */
export async function openWorkspace(browser, base, { instances = [], settings = {}, replies = {}, ...options } = {}) {
  const app = await openLauncher(browser, base, {
    desktop: true,
    clock: true,
    replies: { load_state: { ok: documentWith(instances, settings) }, restore_account: { ok: ACCOUNT }, ...replies },
    ...options,
  });
  await app.page.clock.runFor(700);
  await app.page.locator(".workspace").waitFor();
  return app;
}

/** The documents the interface handed to save_state, parsed. */
export async function saves(app) {
  return (await app.calls("save_state")).map((call) => JSON.parse(call.args.json));
}

/**
 * Waits until the newest document handed to save_state passes `check`: saves come debounced, a
 * while after the change that the page shows. Gives that document; `what` names it for the timeout.
 */
export async function savedWhen(app, check, what, { timeout = 5000 } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const last = (await saves(app)).at(-1);
    if (last && check(last)) return last;
    if (Date.now() > end) throw new Error(`timed out waiting for a save of ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/** Waits until the focus is on `selector` (the first element matching it) and gives its text. */
export async function focusOn(page, selector) {
  await page.waitForFunction((s) => document.activeElement !== null && document.activeElement === document.querySelector(s), selector, { timeout: 2000 });
  return page.evaluate(() => document.activeElement.textContent.trim());
}
