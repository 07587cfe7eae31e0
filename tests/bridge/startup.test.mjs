import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { join } from "node:path";
import { describe, it } from "node:test";
import { BUILD, makeHome } from "./harness.mjs";

const LAUNCHER = join(BUILD, "kest-client");

describe("start-up without a display", () => {
  const cases = [
    { case: "no DISPLAY", env: {}, args: [] },
    { case: "extra arguments", env: {}, args: ["--help", "--dir", "/tmp", "kest://x"] },
    { case: "a display that is not there", env: { DISPLAY: ":97" }, args: [] },
  ];
  for (const c of cases) {
    it(`${c.case}: exit status 101 and one line on standard error`, () => {
      const home = makeHome();
      try {
        const run = spawnSync(LAUNCHER, c.args, {
          env: { PATH: process.env.PATH, ...home.env, ...c.env },
          encoding: "utf8",
          timeout: 20000,
        });
        assert.equal(run.status, 101, run.stderr);
        const lines = run.stderr.split("\n").filter(Boolean);
        assert.equal(lines.length, 1, run.stderr);
        assert.match(lines[0], /^Kest Client konnte nicht gestartet werden\.: \S/);
        assert.equal(run.stdout, "");
      } finally {
        home.cleanup();
      }
    });
  }
});
