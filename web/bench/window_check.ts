// The state document check as the window runs it: bundled on its own and evaluated inside the
// launcher's page (see bench/window_check_bench.mjs), beside JSON.parse of the same text.
import { checkLauncherState, recordSchemas } from "../src/logic/records";
import { largeDocument } from "./state_check";

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

export function measure(runs: number) {
  const text = JSON.stringify(largeDocument());
  const parse: number[] = [];
  const check: number[] = [];
  for (let run = 0; run < runs + 3; run++) {
    const t0 = performance.now();
    const value: unknown = JSON.parse(text);
    const t1 = performance.now();
    const checked = checkLauncherState(value);
    const t2 = performance.now();
    if (!checked.ok) throw new Error(checked.message);
    if (run < 3) continue;
    parse.push(t1 - t0);
    check.push(t2 - t1);
  }
  // the schema alone, as the window ran the check before
  const schema: number[] = [];
  const value: unknown = JSON.parse(text);
  for (let run = 0; run < 7; run++) {
    const t0 = performance.now();
    if (!recordSchemas().launcherState.safeParse(value).success) throw new Error("the schema refused the document");
    schema.push(performance.now() - t0);
  }
  let evalAllowed = true;
  try {
    new Function("");
  } catch {
    evalAllowed = false;
  }
  return { bytes: text.length, parseMs: median(parse), checkMs: median(check), checkMaxMs: Math.max(...check), schemaMs: median(schema.slice(2)), evalAllowed, userAgent: navigator.userAgent };
}
