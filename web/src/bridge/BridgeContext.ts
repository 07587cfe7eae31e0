// How components and hooks reach the shell: one context, whose value is the shell's bridge unless a
// test provides the recording stand-in (test/recordingShell.ts) through the same provider.
import { createContext, useContext } from "react";
import { call, isDesktop, onDownloadProgress, type Call, type Unsubscribe } from "./bridge";
import type { DownloadProgress } from "./commands";

export interface Bridge {
  /** Inside the window shell, where commands answer; false in the browser preview. */
  desktop: boolean;
  call: Call;
  onDownloadProgress(handler: (progress: DownloadProgress) => void): Promise<Unsubscribe>;
}

export const shellBridge: Bridge = { desktop: isDesktop, call, onDownloadProgress };

export const BridgeContext = createContext<Bridge>(shellBridge);

export function useBridge(): Bridge {
  return useContext(BridgeContext);
}
