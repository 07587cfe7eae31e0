// Keeps the back end's presence switch in step with the setting and polls its status every 5 s.
import { useEffect, useState } from "react";
import { useBridge } from "../../bridge/BridgeContext";

export const PRESENCE_POLL_MS = 5000;
const ERROR = "error";

export function presenceText(desktop: boolean, enabled: boolean, status: string): string {
  if (!desktop) return "Nur in der Desktop-App verfügbar";
  if (!enabled) return "Ausgeschaltet";
  switch (status) {
    case "connected":
      return "Mit Discord verbunden · Im Launcher";
    case "waiting":
      return "Warte auf Discord Desktop – Aktivitätsanzeige muss erlaubt sein";
    case "unsupported":
      return "Auf diesem Betriebssystem noch nicht verfügbar";
    case ERROR:
      return "Discord-Verbindung konnte nicht geprüft werden";
    default:
      return "Warte auf Discord Desktop";
  }
}

/** Nothing is called in the browser preview. */
export function useDiscordStatus(enabled: boolean, loaded: boolean): string {
  const bridge = useBridge();
  const call = bridge.desktop ? bridge.call : undefined;
  const [status, setStatus] = useState("waiting");

  useEffect(() => {
    if (!loaded || !call) return;
    let live = true;
    const poll = async () => {
      const reply = await call("discord_presence_status", {});
      if (live) setStatus(reply.ok ? reply.value : ERROR);
    };
    void (async () => {
      const set = await call("set_discord_presence", { enabled });
      if (!live) return;
      if (set.ok) await poll();
      else setStatus(ERROR);
    })();
    const timer = window.setInterval(() => void poll(), PRESENCE_POLL_MS);
    return () => {
      live = false;
      window.clearInterval(timer);
    };
  }, [enabled, loaded, call]);

  return presenceText(call !== undefined, enabled, status);
}
