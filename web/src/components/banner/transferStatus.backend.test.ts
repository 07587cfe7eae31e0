// The status lines for each phase that the real `banner_status` reports, through the test tool.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, realpathSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { transferPhase, transferText } from "../../logic/banner/banner";

const BRIDGE = join(__dirname, "..", "..", "..", "..", process.env.KEST_BUILD_DIR ?? "build", "kest-bridge");
const REVISION = "3d6f0c36-8c1e-4a57-9d89-8c0c2b1f7a10";

let root = "";
let send: (line: object) => Promise<{ ok?: unknown; err?: string }>;
let stop: () => void;

beforeAll(() => {
  // these cases need the real back end; a missing test tool is a failure, not a reason to skip
  if (!existsSync(BRIDGE)) throw new Error(`the test tool ${BRIDGE} is missing: build it first (cmake --build build --target kest-bridge)`);
  root = realpathSync(mkdtempSync(join(tmpdir(), "kest-banner-")));
  const env = { PATH: process.env.PATH, HOME: join(root, "home"), XDG_DATA_HOME: join(root, "data"), XDG_RUNTIME_DIR: join(root, "run") };
  for (const dir of [env.HOME, env.XDG_DATA_HOME, env.XDG_RUNTIME_DIR]) mkdirSync(dir, { recursive: true, mode: 0o700 });
  const child = spawn(BRIDGE, [], { env, stdio: ["pipe", "pipe", "inherit"] });
  const waiting: ((reply: object) => void)[] = [];
  createInterface({ input: child.stdout }).on("line", (line) => waiting.shift()?.(JSON.parse(line)));
  send = (line) =>
    new Promise((resolve) => {
      waiting.push(resolve);
      child.stdin.write(JSON.stringify(line) + "\n");
    });
  stop = () => child.stdin.end();
});
afterAll(() => {
  stop?.();
  if (root) rmSync(root, { recursive: true, force: true });
});

async function lineFor(file: string | null): Promise<string> {
  const folder = join(root, "data", "KestClient");
  mkdirSync(folder, { recursive: true });
  if (file === null) rmSync(join(folder, "banner-status.json"), { force: true });
  else writeFileSync(join(folder, "banner-status.json"), file);
  const reply = await send({ cmd: "banner_status", args: {} });
  return transferText(transferPhase("ok" in reply ? (reply.ok as { phase?: string | null; revision?: string | null }) : null, REVISION));
}

describe("transfer status against banner_status", () => {
  it.each([
    ["no status written yet", null, "Gespeichert · warte auf Kest Core Test 12 im Spiel"],
    ["applied for the saved revision", JSON.stringify({ phase: "applied", revision: REVISION, modVersion: "0.3.0-test.12" }), "Im Spiel übernommen · Online-Abgleich ausstehend"],
    ["synced for the saved revision", JSON.stringify({ phase: "synced", revision: REVISION, modVersion: "0.3.0-test.12" }), "Im Spiel übernommen · online geteilt"],
    ["synced for an older revision", JSON.stringify({ phase: "synced", revision: "7a1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d" }), "Gespeichert · warte auf Kest Core Test 12 im Spiel"],
    ["a status without a phase", JSON.stringify({ revision: REVISION }), "Gespeichert · warte auf Kest Core Test 12 im Spiel"],
    ["an unreadable file", "{not json", "Übernahme ins Spiel konnte noch nicht geprüft werden."],
    ["a file over 4,096 bytes", JSON.stringify({ phase: "synced", revision: REVISION, pad: "x".repeat(4100) }), "Übernahme ins Spiel konnte noch nicht geprüft werden."],
  ])("%s", async (_name, file, line) => {
    expect(await lineFor(file)).toBe(line);
  });
});
