// One notice line at a time; it goes 7 s after it was shown, a newer one restarts the time.
import { useCallback, useEffect, useRef, useState } from "react";

export const NOTICE_MS = 7000;

export function useNotice() {
  const [notice, setNotice] = useState("");
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const clear = useCallback(() => {
    clearTimeout(timer.current);
    setNotice("");
  }, []);
  const showNotice = useCallback((text: string) => {
    clearTimeout(timer.current);
    setNotice(text);
    timer.current = setTimeout(() => setNotice(""), NOTICE_MS);
  }, []);
  useEffect(() => () => clearTimeout(timer.current), []);
  return { notice, showNotice, clearNotice: clear };
}
