// Processes of the benchmarks, read from /proc.
export { children } from "../tests/desktop/webdriver.mjs";
