// The version list's 20-second limit, before the reply and while the body arrives.
import assert from "node:assert/strict";
import { after, before, it } from "node:test";
import { withBridge } from "./harness.mjs";
import { MANIFEST_HOST, startHttpsServer, transportArgs } from "./https_services.mjs";

let silent, trickling;
const timers = new Set();
before(async () => {
  // takes the request and never answers
  silent = await startHttpsServer(() => {});
  // answers at once, then sends one byte of the body a second
  trickling = await startHttpsServer((req, res) => {
    res.writeHead(200, { "content-type": "application/json", "content-length": "100" });
    res.write("[");
    const timer = setInterval(() => res.write(" "), 1000);
    timers.add(timer);
    res.on("close", () => clearInterval(timer));
  });
});
after(async () => {
  for (const timer of timers) clearInterval(timer);
  await Promise.all([silent.close(), trickling.close()]);
});

function manifest(server) {
  return withBridge({ args: transportArgs(server, [MANIFEST_HOST]) }, async (bridge) => {
    const started = Date.now();
    const reply = await bridge.call("get_game_manifest", {});
    return { reply, seconds: (Date.now() - started) / 1000 };
  });
}

it("tells no reply within 20 s apart from a body too slow to finish in 20 s", { timeout: 60000 }, async () => {
  const [none, slow] = await Promise.all([manifest(silent), manifest(trickling)]);
  assert.deepEqual(none.reply, { err: "Minecraft-Versionsliste ist nicht erreichbar." });
  assert.deepEqual(slow.reply, { err: "Ungültige Minecraft-Versionsliste." });
  for (const { seconds } of [none, slow]) assert.ok(seconds >= 19.5 && seconds < 30, `took ${seconds} s`);
});
