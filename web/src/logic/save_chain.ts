// Debounced saving of the state document: one save after another, each writing the document as
// it is when that save starts, so an older document never lands after a newer one.
import type { LauncherState } from "./records";
import { errorText, failure, ok, type Result } from "./result";

export const SAVE_DELAY_MS = 350;

export interface SaveChainOptions {
  save: (state: LauncherState) => Promise<Result<null>>;
  /** Told after every save: null on success, the failure text otherwise. */
  onSaved?: (failureText: string | null) => void;
  delayMs?: number;
}

export interface SaveChain {
  /** A load succeeded and put this document in place; it is not saved. */
  loaded(state: LauncherState): void;
  /** The in-memory document changed; saved after the wait unless another change follows. */
  changed(state: LauncherState): void;
  /** Waits for the saves already in the chain, then saves the current document. */
  flush(): Promise<Result<null>>;
  /** Saves this document at once, without waiting for the chain. */
  saveNow(state: LauncherState): Promise<Result<null>>;
}

export function createSaveChain({ save, onSaved, delayMs = SAVE_DELAY_MS }: SaveChainOptions): SaveChain {
  let isLoaded = false;
  let current: LauncherState | undefined;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let tail: Promise<unknown> = Promise.resolve();

  async function saveReported(state: LauncherState): Promise<Result<null>> {
    let result: Result<null>;
    try {
      result = await save(state);
    } catch (reason) {
      result = failure(errorText(reason));
    }
    onSaved?.(result.ok ? null : result.message);
    return result;
  }

  function append(): Promise<Result<null>> {
    // reads the document when the save starts, not when it was queued
    const run = tail.then(() => saveReported(current!));
    tail = run;
    return run;
  }

  return {
    loaded(state) {
      isLoaded = true;
      current = state;
    },
    changed(state) {
      current = state;
      if (!isLoaded) return;
      if (timer !== undefined) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = undefined;
        void append();
      }, delayMs);
    },
    flush() {
      return isLoaded ? append() : Promise.resolve(ok(null));
    },
    saveNow(state) {
      current = state;
      return isLoaded ? saveReported(state) : Promise.resolve(ok(null));
    },
  };
}
