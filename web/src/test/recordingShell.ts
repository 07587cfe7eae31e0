// A recording stand-in of the shell's page-side bridge: every call is kept with its arguments and
// waits until the test answers it. Components reach it through the bridge context, as they reach
// the real one: render(ui, { wrapper: shell.wrapper }).
import { createElement, type ReactNode } from "react";
import { createBridge } from "../bridge/bridge";
import { BridgeContext, type Bridge } from "../bridge/BridgeContext";
import type { DownloadProgress } from "../bridge/commands";

export interface RecordedCall {
  name: string;
  args: unknown;
  resolve(value: unknown): void;
  reject(text: string): void;
}

/** `desktop: false` stands in for the browser preview, where no command is called. */
export function recordingShell({ desktop = true }: { desktop?: boolean } = {}) {
  const calls: RecordedCall[] = [];
  const transport = (name: string, args: object) =>
    new Promise<unknown>((resolve, reject) => calls.push({ name, args, resolve, reject }));
  const call = createBridge(transport);
  const progress = new Set<(progress: DownloadProgress) => void>();
  const bridge: Bridge = {
    desktop,
    call,
    async onDownloadProgress(handler) {
      progress.add(handler);
      return async () => void progress.delete(handler);
    },
  };
  return {
    calls,
    call,
    bridge,
    wrapper: ({ children }: { children: ReactNode }) => createElement(BridgeContext.Provider, { value: bridge }, children),
    /** Sends a "download-progress" event to the subscribers. */
    progress: (event: DownloadProgress) => progress.forEach((handler) => handler(event)),
    names: () => calls.map((c) => c.name),
    /** The last call of that name. */
    last(name: string): RecordedCall {
      const found = calls.filter((c) => c.name === name).at(-1);
      if (!found) throw new Error(`no call of ${name}; calls: ${calls.map((c) => c.name).join(", ")}`);
      return found;
    },
  };
}
