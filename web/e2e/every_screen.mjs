// What the walks over every screen show: two instances (the second with content), a cape in the
// history, a connected Prism Launcher, an update on offer and the desktop's tone behind the window.
import { execFileSync } from "node:child_process";
import { instanceRecord } from "./harness.mjs";

export const DESKTOP = "#314d7a";
export const PRISM = { executable: "/usr/bin/prismlauncher", dataDirectory: "/home/spieler/.local/share/kest/prism", coreVersion: "0.3.0-test.12" };
export const UPDATE = { ok: { rid: 4, version: "0.4.5", currentVersion: "0.4.4", date: null, body: "" } };
export const HISTORY = { preset: "ice", pixels: "", revision: "3d6f0c36-8c1e-4a57-9d89-8c0c2b1f7a10" };

const item = (title, type, status, enabled = true) => ({
  id: `P${title.replace(/\W/g, "")}`.padEnd(8, "0").slice(0, 8),
  title,
  versionId: "V0000001",
  versionName: "1.0.0",
  type,
  files: [{ path: `mods/${title}.jar`, url: "https://cdn.modrinth.com/data/x/a.jar", sha512: "0123456789abcdef".repeat(8) }],
  status,
  enabled,
});
export const INSTANCES = [
  instanceRecord({ name: "Erste Welt", cover: "forest" }),
  instanceRecord({
    name: "Zweite Welt",
    cover: "moon",
    content: [item("Sodium", "mod", "installed"), item("Lithium", "mod", "planned"), item("Iris", "shader", "installed", false)],
  }),
];

/** A PNG of a blue gradient. */
export const png = (width, height) => execFileSync("convert", ["-size", `${width}x${height}`, "gradient:#204080-#80c0ff", "png:-"]);
