// A recording stand-in of the shell's page-side bridge: every call is kept with its arguments and
// waits until the test answers it.
import { createBridge } from "../bridge/bridge";
import { createAuthApi } from "../components/account/authApi";

export interface RecordedCall {
  name: string;
  args: unknown;
  resolve(value: unknown): void;
  reject(text: string): void;
}

export function recordingShell() {
  const calls: RecordedCall[] = [];
  const transport = (name: string, args: object) =>
    new Promise<unknown>((resolve, reject) => calls.push({ name, args, resolve, reject }));
  const call = createBridge(transport);
  return {
    calls,
    call,
    api: createAuthApi(call),
    names: () => calls.map((c) => c.name),
    /** The last call of that name. */
    last(name: string): RecordedCall {
      const found = calls.filter((c) => c.name === name).at(-1);
      if (!found) throw new Error(`no call of ${name}; calls: ${calls.map((c) => c.name).join(", ")}`);
      return found;
    },
  };
}
