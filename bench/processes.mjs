// Processes of the benchmarks, read from /proc.
export { children } from "../tests/desktop/webdriver.mjs";
import { readFileSync } from "node:fs";
import { availableParallelism } from "node:os";

/** utime + stime of a process in clock ticks; 0 once it has ended. */
export function cpuTicks(pid) {
  try {
    const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return 0;
  }
}

/** The machine's load average, marked when there is more runnable work than half the cores. */
export function loadAverage() {
  const figures = readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3);
  // then the launcher is both slowed and starved of frames
  const busy = Number(figures[0]) > availableParallelism() / 2 ? ", busy machine: figure unreliable" : "";
  return figures.join(" ") + busy;
}
