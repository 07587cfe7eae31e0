import { readFileSync } from "node:fs";
import { expect, it } from "vitest";
import { APP_VERSION } from "./version";

it("takes the version from the repository's one VERSION file", () => {
  const version = readFileSync(new URL("../../VERSION", import.meta.url), "utf8").trim();
  expect(version).toMatch(/^\d+\.\d+\.\d+(?:-[0-9A-Za-z.-]+)?(?:\+[0-9A-Za-z.-]+)?$/);
  expect(APP_VERSION).toBe(version);
});
