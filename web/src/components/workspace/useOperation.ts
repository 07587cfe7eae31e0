// The one long operation of the run: its text (empty while none runs) for the banner and the busy
// buttons, and the actions that set and read it.
import { useMemo, useRef, useState } from "react";
import type { OperationActions } from "./launcherApi";

export function useOperation(): { operationText: string; operation: OperationActions } {
  const [operationText, setText] = useState("");
  // set at once, so that a second request in the same tick already finds the first one running
  const running = useRef("");
  const operation = useMemo<OperationActions>(
    () => ({
      setOperationText(text) {
        running.current = text;
        setText(text);
      },
      isBusy: () => running.current !== "",
    }),
    [],
  );
  return { operationText, operation };
}
