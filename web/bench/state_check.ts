// Median time of the full state document check on a large library: 500 instances of 200 items.
// Run with --expose-gc (npm run bench) so that each run starts without the previous run's garbage.
import { checkLauncherState, recordSchemas } from "../src/logic/records";
import { defaultLauncherState } from "../src/logic/state";

const INSTANCES = 500;
const ITEMS = 200;
const RUNS = 21;

function hex(n: number, length: number) {
  return n.toString(16).padStart(8, "0").repeat(Math.ceil(length / 8)).slice(0, length);
}

export function largeDocument() {
  return {
    schemaVersion: 1,
    settings: { ...defaultLauncherState.settings },
    instances: Array.from({ length: INSTANCES }, (_, i) => ({
      id: `${hex(i, 8)}-10b1-426f-9247-bb680e5fe0c8`,
      name: `  Instanz ${i}  `,
      version: "1.21.1",
      loader: "fabric",
      memory: 4,
      cover: "forest",
      createdAt: "2026-01-02T03:04:05.678Z",
      lumoPack: true,
      content: Array.from({ length: ITEMS }, (_, j) => ({
        id: `P${hex(j, 7)}`,
        title: `Projekt ${j}`,
        versionId: `V${hex(i * ITEMS + j, 7)}`,
        versionName: "1.2.3+mc1.21.1",
        type: "mod",
        icon: `https://cdn.modrinth.com/data/P${hex(j, 7)}/icon.png`,
        files: [
          {
            path: `mods/projekt-${j}-1.2.3.jar`,
            url: `https://cdn.modrinth.com/data/P${hex(j, 7)}/versions/V${hex(j, 7)}/projekt-${j}-1.2.3.jar`,
            sha512: hex(i * ITEMS + j, 128),
          },
        ],
        status: "installed",
        enabled: j % 7 !== 0,
        addedAt: "2026-01-02T03:04:05.678Z",
        origin: "user",
      })),
    })),
  };
}

function median(label: string, check: () => boolean) {
  const gc = (globalThis as { gc?: () => void }).gc;
  const times: number[] = [];
  for (let run = 0; run < RUNS + 3; run++) {
    gc?.();
    const start = performance.now();
    const passed = check();
    const elapsed = performance.now() - start;
    if (!passed) throw new Error(`${label}: the document failed its check`);
    if (run >= 3) times.push(elapsed);
  }
  times.sort((a, b) => a - b);
  const middle = times[Math.floor(times.length / 2)]!;
  console.log(`${label}: median ${middle.toFixed(1)} ms (min ${times[0]!.toFixed(1)}, max ${times.at(-1)!.toFixed(1)}, ${RUNS} runs${gc ? "" : ", no gc between runs"})`);
}

export function run() {
  const doc = largeDocument();
  console.log(`state document check, ${INSTANCES} instances x ${ITEMS} items`);
  median("checkLauncherState", () => checkLauncherState(doc).ok);
  // the schema alone without generated code, as the window ran the check before
  median("schema, interpreted", () => recordSchemas().launcherState.safeParse(doc, { jitless: true }).success);
}
