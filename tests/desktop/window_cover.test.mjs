// A window that others cover completely counts as hidden for the page, as a minimised one does.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { after, before, describe, it } from "node:test";
import { sleep, startCompositor, startLauncher, untilScreen, waitFor, xprop } from "./webdriver.mjs";

// The launcher's window on the 1920 x 1080 screen.
const WINDOW = { x: 200, y: 100, width: 1200, height: 800 };

// Another client's window at a place of its own (openbox adds a frame of about 1 px and a 20 px title bar).
async function openWindow({ x, y, width, height }) {
  const child = spawn("xmessage", ["-geometry", `${width}x${height}+${x}+${y}`, "cover"], { stdio: "ignore" });
  await waitFor(() => {
    try {
      return execFileSync("xdotool", ["search", "--pid", String(child.pid), "--onlyvisible", "--class", "xmessage"], { encoding: "utf8" }).trim();
    } catch {
      return "";
    }
  }, { what: "the other window" });
  return {
    close: async () => {
      child.kill();
      await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once("exit", resolve)));
    },
  };
}

describe("a covered window", () => {
  let launcher;
  const state = () => launcher.execute("return document.visibilityState");
  const becomes = (wanted, what) => waitFor(async () => (await state()) === wanted, { timeout: 3000, what });

  before(async () => {
    launcher = await startLauncher();
    await untilScreen(launcher, "frame");
    await launcher.setRect(WINDOW);
    await becomes("visible", "the page in sight");
  });
  after(async () => {
    await launcher.close();
  });

  const cases = [
    { name: "one window over all of it", windows: [{ x: 0, y: 0, width: 1900, height: 1040 }], hidden: true },
    { name: "one window leaving a strip of about 40 px at its bottom", windows: [{ x: 0, y: 0, width: 1900, height: 820 }], hidden: false },
    { name: "one window leaving its left edge", windows: [{ x: 230, y: 0, width: 1600, height: 1040 }], hidden: false },
    {
      name: "two windows that together cover it",
      windows: [
        { x: 0, y: 0, width: 800, height: 1040 },
        { x: 700, y: 0, width: 1200, height: 1040 },
      ],
      hidden: true,
    },
  ];
  for (const { name, windows, hidden } of cases) {
    it(`${name}: ${hidden ? "hidden, visible again when it closes" : "stays visible"}`, async () => {
      const opened = [];
      try {
        for (const rect of windows) opened.push(await openWindow(rect));
        if (hidden) await becomes("hidden", "the page hidden");
        else {
          // the page must not turn hidden within this pause
          await sleep(800);
          assert.equal(await state(), "visible");
        }
      } finally {
        for (const window of opened) await window.close();
      }
      await becomes("visible", "the page in sight again");
    });
  }

  it("covered, minimised, then restored as from a task bar: visible again, with the keyboard focus in the page", async () => {
    const cover = await openWindow({ x: 0, y: 0, width: 1900, height: 1040 });
    try {
      await becomes("hidden", "the page hidden");
      await launcher.invoke("window_action", { action: "minimize" });
      await waitFor(() => /_NET_WM_STATE_HIDDEN/.test(xprop("Kest Client", "_NET_WM_STATE")), { what: "the window minimised" });
      assert.equal(await state(), "hidden");
      // activating maps the window again and raises it above the other one
      const id = execFileSync("xdotool", ["search", "--name", "^Kest Client$"], { encoding: "utf8" }).trim().split("\n")[0];
      execFileSync("xdotool", ["windowactivate", id]);
      await becomes("visible", "the page in sight after the restore");
    } finally {
      await cover.close();
    }
    // the page must not turn hidden again within this pause
    await sleep(300);
    assert.equal(await state(), "visible");
    await waitFor(() => launcher.execute("return document.hasFocus()"), { timeout: 3000, what: "the focus back in the page" });
  });

  it("under a compositing manager a covering window hides the page too", async () => {
    const compositor = await startCompositor();
    try {
      const cover = await openWindow({ x: 0, y: 0, width: 1900, height: 1040 });
      try {
        await becomes("hidden", "the page hidden");
      } finally {
        await cover.close();
      }
      await becomes("visible", "the page in sight again");
    } finally {
      await compositor.stop();
    }
  });
});
