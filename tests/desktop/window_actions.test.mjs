import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { after, before, describe, it } from "node:test";
import { dragPointer, launcherWindow, sleep, startLauncher, untilScreen, waitFor } from "./webdriver.mjs";

const xdotool = (...args) => execFileSync("xdotool", args.map(String), { encoding: "utf8" });
const frame = (rect) => ({ x: rect.x, y: rect.y, width: rect.width, height: rect.height });
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// Sends `count` "maximize" calls inside the page, `gap` ms apart (null: all in one script tick);
// a call without an answer after 5 s counts as lost.
const BURST = `
  const [count, gap, done] = arguments;
  const calls = [];
  (async () => {
    for (let i = 0; i < count; i++) {
      if (i > 0 && gap !== null) await new Promise((resolve) => setTimeout(resolve, gap));
      const answer = window.__KEST_SHELL__.invoke("window_action", { action: "maximize" }).then((ok) => ({ ok }), (err) => ({ err }));
      calls.push(Promise.race([answer, new Promise((resolve) => setTimeout(() => resolve({ lost: true }), 5000))]));
    }
    done(await Promise.all(calls));
  })();`;

// A "maximize" call and one right behind it in the same tick; each answer with its time in ms
// from the first call, as the page sees it.
const TIMED_PAIR = `
  const done = arguments[arguments.length - 1];
  const start = performance.now();
  const timed = (call) =>
    call.then((ok) => ({ ok }), (err) => ({ err })).then((reply) => ({ ...reply, ms: performance.now() - start }));
  const first = timed(window.__KEST_SHELL__.invoke("window_action", { action: "maximize" }));
  const behind = timed(window.__KEST_SHELL__.invoke("plugin:window|is_maximized", {}));
  Promise.all([first, behind]).then(done);`;

// two and three calls: at once (one script tick), and 0, 50 and 150 ms apart
const PATTERNS = [2, 3].flatMap((count) => [null, 0, 50, 150].map((gap) => ({ count, gap })));
// each pattern five times, 40 bursts in all
const ROUNDS = PATTERNS.length * 5;

describe("window actions in a desktop with a window manager", () => {
  let launcher;

  const maximized = async () => (await launcher.invoke("plugin:window|is_maximized")).ok;
  const action = (name) => launcher.invoke("window_action", { action: name });
  const untilMaximized = (wanted) =>
    waitFor(async () => (await maximized()) === wanted, { timeout: 5000, what: wanted ? "maximised" : "not maximised" });
  async function untilFrame(wanted, check = (now) => same(now, wanted)) {
    await waitFor(async () => check(frame(await launcher.rect())), { timeout: 5000, what: `the frame ${JSON.stringify(wanted)}` }).catch(
      async (error) => {
        throw new Error(`${error.message}; now ${JSON.stringify(await launcher.rect())}`);
      },
    );
  }
  async function place(rect) {
    await launcher.setRect(rect);
    await untilFrame(rect);
  }

  before(async () => {
    launcher = await startLauncher();
    await untilScreen(launcher, "frame");
    await place({ x: 200, y: 100, width: 1200, height: 800 });
  });
  after(async () => {
    await launcher.close();
  });

  it("maximize twice returns to exactly the earlier frame", async () => {
    const before = frame(await launcher.rect());
    assert.deepEqual(await action("maximize"), { ok: null });
    await untilMaximized(true);
    await untilFrame("larger than before", (now) => now.width > before.width && now.height > before.height);
    assert.deepEqual(await action("maximize"), { ok: null });
    await untilMaximized(false);
    await untilFrame(before);
  });

  it("a double click on the drag region maximises and saves the frame; maximize then restores it", async () => {
    const before = frame(await launcher.rect());
    await launcher.execute(`
      const bar = document.createElement("div");
      bar.id = "drag"; bar.setAttribute("data-kest-drag-region", "");
      bar.style = "position: fixed; left: 0; top: 200px; width: 400px; height: 40px; z-index: 10";
      document.body.appendChild(bar);
      return null;`);
    // real X input: the engine counts a double click by the events' own times
    const id = await launcherWindow();
    assert.equal(await launcher.execute("return document.elementFromPoint(200, 220).id"), "drag");
    xdotool("mousemove", "--window", id, 200, 220, "click", "--repeat", 2, "--delay", 90, 1);
    await untilMaximized(true);
    assert.deepEqual(await action("maximize"), { ok: null });
    await untilMaximized(false);
    await untilFrame(before);
  });

  it("maximize, then a restore by the drag region's toggle: the frame from before, and the next maximize maximises", async () => {
    const before = frame(await launcher.rect());
    await action("maximize");
    await untilMaximized(true);
    await launcher.invoke("plugin:window|internal_toggle_maximize");
    await untilMaximized(false);
    await untilFrame(before);
    await action("maximize");
    await untilMaximized(true);
    await action("maximize");
    await untilMaximized(false);
    await untilFrame(before);
  });

  it("a restore to a frame the window manager refuses ends at once with the frame it got; the call behind it too", async () => {
    // The saved frame lies nearly off the screen: the window manager lets a person drag a window
    // there, but moves a window that asks for it itself back until a tenth shows.
    await place({ x: 200, y: 100, width: 1200, height: 800 });
    const grip = await launcher.execute(`
      const bar = document.querySelector(".title-bar").getBoundingClientRect();
      const brand = document.querySelector(".brand").getBoundingClientRect();
      return { x: Math.round(brand.left + 8), y: Math.round(bar.top + bar.height / 2) };`);
    const start = { x: 200 + grip.x, y: 100 + grip.y };
    const end = { x: 1915, y: start.y };
    const aside = { x: 200 + end.x - start.x, y: 100, width: 1200, height: 800 };
    await dragPointer(start, end, () => launcher.rect(), aside);
    await action("maximize");
    await untilMaximized(true);
    // restored and placed by WebDriver, not by a toggle: the saved frame stays
    await place({ x: 200, y: 100, width: 1200, height: 800 });
    assert.equal(await maximized(), false);

    const [restore, behind] = await launcher.executeAsync(TIMED_PAIR);
    assert.deepEqual([restore.ok, behind.ok], [null, false], JSON.stringify([restore, behind]));
    // a wait for the refused frame would end only at the limit of 1 s
    assert.ok(restore.ms < 600 && behind.ms < 600, JSON.stringify([restore, behind]));
    const got = frame(await launcher.rect());
    assert.ok(got.x < aside.x && got.x > 200, JSON.stringify(got));
    assert.deepEqual({ ...got, x: aside.x }, aside);
  });

  it("minimize keeps the saved frame", async () => {
    const before = frame(await launcher.rect());
    await action("maximize");
    await untilMaximized(true);
    assert.deepEqual(await action("minimize"), { ok: null });
    await waitFor(async () => (await launcher.execute("return document.visibilityState")) === "hidden", { what: "minimised" });
    await action("maximize");
    await untilFrame(before);
  });

  // a frozen main thread answers no WebDriver request either
  const bounded = (request) =>
    Promise.race([request, sleep(15000).then(() => { throw new Error("the launcher gave no answer for 15 s"); })]);

  it(`every call answers within 5 s and the toggles add up, ${ROUNDS} rounds`, async () => {
    const before = frame(await launcher.rect());
    let expected = await maximized();
    for (let round = 0; round < ROUNDS; round++) {
      const { count, gap } = PATTERNS[round % PATTERNS.length];
      const what = `round ${round}: ${count} calls ${gap === null ? "at once" : `${gap} ms apart`}`;
      const replies = await bounded(launcher.executeAsync(BURST, [count, gap]));
      for (const reply of replies) {
        assert.ok(!reply.lost, `${what}: a call got no answer within 5 s`);
        assert.deepEqual(reply.ok, null, `${what}: ${JSON.stringify(reply)}`);
      }
      if (count % 2) expected = !expected;
      await waitFor(async () => (await maximized()) === expected, { timeout: 3000, what: `${what}: maximised ${expected}` });
      if (!expected) assert.deepEqual(frame(await launcher.rect()), before, what);
    }
  });

  it("unknown actions are refused", async () => {
    for (const name of ["Maximize", "MINIMIZE", "restore", ""]) {
      assert.deepEqual(await action(name), { err: "Unbekannte Fensteraktion." });
    }
  });
});

describe("closing", () => {
  it("close ends the launcher with status 0", async () => {
    const launcher = await startLauncher({ recordExit: true });
    await untilScreen(launcher, "frame");
    await launcher.execute("window.__KEST_SHELL__.invoke('window_action', { action: 'close' }); return null;").catch(() => {});
    assert.equal(await launcher.exitStatus(), 0);
    await launcher.close();
  });
});
