// The default window icon: the six images of the icon group in _NET_WM_ICON of the window and of
// the dialogs that it opens, equal in size and pixels to the images of icons/icon.ico.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { differences, ICON_FILE, imagesOf, windowIcons } from "./icon_images.mjs";
import { launcherWindow, screenSettled, startLauncher, untilScreen, viewable, waitFor, windowGeometry, windowsNamed } from "./webdriver.mjs";

const xdotool = (...args) => execFileSync("xdotool", args);
// the window manager draws a dialog's icon in its title bar
const SHOTS = process.env.KEST_SHOTS ?? join(tmpdir(), "kest-shots");
mkdirSync(SHOTS, { recursive: true });

describe("the window icon", () => {
  let launcher, main, expected;
  before(async () => {
    expected = imagesOf(ICON_FILE);
    launcher = await startLauncher();
    await untilScreen(launcher, "frame");
    main = await launcherWindow();
  });
  after(async () => launcher?.close());

  it("is the icon group's six images on the window", () => {
    assert.deepEqual(expected.map((image) => image.width), [256, 64, 48, 32, 24, 16]);
    assert.equal(differences(windowIcons(main), expected), null);
  });

  // each opens a dialog, gives its window and closes it again
  const dialogs = [
    {
      name: "the file dialog",
      title: "Prism Launcher auswählen",
      open: () => launcher.invoke("choose_prism"),
      answer: "Escape",
      shot: "icon-file-dialog.png",
    },
    {
      name: "a script dialog",
      title: "Kest Client",
      open: () => launcher.execute("setTimeout(() => alert('Gespeichert.'), 0); return null;"),
      answer: "Return",
      shot: "icon-script-dialog.png",
    },
  ];
  for (const dialog of dialogs) {
    it(`is the same on ${dialog.name}`, async () => {
      const reply = dialog.open();
      const others = () => windowsNamed(`^${dialog.title}$`).filter((id) => Number(id) !== Number(main));
      const id = await waitFor(() => others()[0], { timeout: 10000, what: dialog.name });
      await waitFor(() => viewable(id), { what: `${dialog.name} shown` });
      try {
        assert.equal(differences(windowIcons(id), expected), null);
        await screenSettled(windowGeometry(id));
        execFileSync("import", ["-window", "root", join(SHOTS, dialog.shot)]);
      } finally {
        xdotool("windowactivate", "--sync", id);
        xdotool("key", "--clearmodifiers", dialog.answer);
        await reply;
        await waitFor(() => others().length === 0, { what: `${dialog.name} to close` });
      }
    });
  }
});
