// The title bar under real X input (xdotool), where the window manager takes the pointer once a
// window move starts: a double click on the empty bar toggles maximise, a drag moves the window.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { after, before, describe, it } from "node:test";
import { sleep, startLauncher, waitFor } from "./webdriver.mjs";

const xdotool = (...args) => execFileSync("xdotool", args.map(String));
const frame = (rect) => ({ x: rect.x, y: rect.y, width: rect.width, height: rect.height });

describe("the title bar under real pointer input", () => {
  let launcher;
  before(async () => {
    launcher = await startLauncher();
    await waitFor(async () => await launcher.execute("return document.querySelector('.title-bar') !== null"), {
      timeout: 15000,
      what: "the title bar",
    });
    await launcher.setRect({ x: 200, y: 100, width: 1200, height: 800 });
    await sleep(300);
  });
  after(async () => {
    await launcher.close();
  });

  const maximized = async () => (await launcher.invoke("plugin:window|is_maximized")).ok;

  // A screen point on the bar itself, halfway between the brand and the buttons.
  async function emptyBarPoint() {
    const point = await launcher.execute(`
      const bar = document.querySelector(".title-bar").getBoundingClientRect();
      const brand = document.querySelector(".brand").getBoundingClientRect();
      const actions = document.querySelector(".title-actions").getBoundingClientRect();
      const x = Math.round((brand.right + actions.left) / 2), y = Math.round(bar.top + bar.height / 2);
      return { x, y, onBar: document.elementFromPoint(x, y) === document.querySelector(".title-bar") };`);
    assert.ok(point.onBar, JSON.stringify(point));
    const rect = await launcher.rect();
    return { x: rect.x + point.x, y: rect.y + point.y };
  }

  async function doubleClickBar() {
    const { x, y } = await emptyBarPoint();
    xdotool("mousemove", "--sync", x, y);
    xdotool("click", "--repeat", 2, "--delay", 120, 1);
  }

  it("a double click on the empty bar maximises, a second one restores", async () => {
    const before = frame(await launcher.rect());
    await doubleClickBar();
    await waitFor(maximized, { timeout: 3000, what: "maximised" });
    await sleep(300);
    await doubleClickBar();
    await waitFor(async () => !(await maximized()), { timeout: 3000, what: "restored" });
    await waitFor(async () => JSON.stringify(frame(await launcher.rect())) === JSON.stringify(before), {
      timeout: 3000,
      what: "the earlier frame",
    });
  });

  it("a double click on the maximise button toggles twice: both calls answer and the frame stays", async () => {
    // in the top right corner the button stays under the pointer when the window maximises
    await launcher.setRect({ x: 1920 - 1200, y: 0, width: 1200, height: 800 });
    await sleep(300);
    const before = frame(await launcher.rect());
    const button = await launcher.execute(`
      const box = document.querySelector('[aria-label="Fenster maximieren"]').getBoundingClientRect();
      return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };`);
    xdotool("mousemove", "--sync", before.x + button.x, before.y + button.y);
    xdotool("click", "--repeat", 2, "--delay", 120, 1);
    await sleep(1500);
    assert.equal(await maximized(), false);
    assert.deepEqual(frame(await launcher.rect()), before);
    assert.equal(await launcher.execute("return document.querySelector('.toast')?.textContent ?? null"), null);
    await launcher.setRect({ x: 200, y: 100, width: 1200, height: 800 });
    await sleep(300);
  });

  it("a drag from the bar moves the window by the pointer's way", async () => {
    const before = frame(await launcher.rect());
    const { x, y } = await emptyBarPoint();
    const way = { x: 150, y: 90 };
    xdotool("mousemove", "--sync", x, y);
    xdotool("mousedown", 1);
    for (let step = 1; step <= 10; step++) {
      xdotool("mousemove", "--sync", x + (way.x * step) / 10, y + (way.y * step) / 10);
      await sleep(30);
    }
    await sleep(100);
    xdotool("mouseup", 1);
    const wanted = { ...before, x: before.x + way.x, y: before.y + way.y };
    await waitFor(async () => JSON.stringify(frame(await launcher.rect())) === JSON.stringify(wanted), {
      timeout: 3000,
      what: `the frame ${JSON.stringify(wanted)}`,
    }).catch(async (error) => {
      throw new Error(`${error.message}; now ${JSON.stringify(await launcher.rect())}`);
    });
    assert.equal(await maximized(), false);
  });
});
