// The Prism Launcher stand-in (build/stand-ins/prismlauncher) in a private home.
import { chmodSync, copyFileSync, existsSync, mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { BUILD } from "./harness.mjs";
import { until } from "./content_fixtures.mjs";

export const STAND_IN = join(BUILD, "stand-ins", "prismlauncher");

// Installs the stand-in where the launcher looks for Prism ($HOME/.local/bin); gives its path.
export function installStandIn(home) {
  const bin = join(home.env.HOME, ".local", "bin");
  mkdirSync(bin, { recursive: true });
  copyFileSync(STAND_IN, join(bin, "prismlauncher"));
  chmodSync(join(bin, "prismlauncher"), 0o755);
  return join(bin, "prismlauncher");
}

// Ends the stand-in of a record and waits until it is gone (reaped by the bridge or by init).
export async function endStandIn(record) {
  if (!existsSync(record)) return;
  const { pid } = JSON.parse(readFileSync(record, "utf8"));
  try {
    process.kill(pid, "SIGTERM");
  } catch {
    // ended and reaped already
  }
  await until(() => !existsSync(`/proc/${pid}`), { timeout: 10000 });
}
