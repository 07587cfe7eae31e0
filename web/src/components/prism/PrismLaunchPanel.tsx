// The dialog "Mit Prism spielen": connect Prism Launcher, set the instance up there once, start it.
import { ExternalLink, FolderOpen, LoaderCircle, Play } from "lucide-react";
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { useBridge } from "../../bridge/BridgeContext";
import type { LauncherInstance } from "../../logic/records";
import "./prism.css";

export const PRISM_TEXTS = {
  heading: "Start an Prism übergeben",
  prepared: "Instanz vorbereitet",
  preparedMessage: "Instanz vorbereitet. In Prism ist sie jetzt sichtbar. Melde dich dort an, schließe Prism und starte anschließend hier.",
  setupInstallFailed: "Inhalte konnten nicht installiert werden.",
  launchInstallFailed: "Inhalte konnten nicht installiert werden. Bitte die Download-Fehlermeldung prüfen.",
  unsupported: "Dieser private Test unterstützt Minecraft 26.3 mit Fabric. Bitte eine passende Instanz auswählen.",
  connected: "Prism verbunden · automatisch erkannt",
  notConnected: "Prism Launcher noch nicht verbunden",
} as const;

interface PreparedInstance {
  instanceId: string;
  gameDirectory: string;
  message: string;
}

export interface PrismLaunchPanelProps {
  instance: LauncherInstance;
  /** Installs the instance's content and saves the document at once; false stops the hand-over. */
  beforeLaunch: () => Promise<boolean>;
}

export function isSupported(instance: Pick<LauncherInstance, "version" | "loader">): boolean {
  return instance.version === "26.3" && instance.loader === "fabric";
}

export function PrismLaunchPanel({ instance, beforeLaunch }: PrismLaunchPanelProps): ReactNode {
  const { call, desktop } = useBridge();
  const [heading, setHeading] = useState<string>(PRISM_TEXTS.heading);
  const [executable, setExecutable] = useState<string | null>(null);
  const [error, setError] = useState("");
  const [busyLabel, setBusyLabel] = useState("");
  const [managing, setManaging] = useState(false);
  const [result, setResult] = useState<PreparedInstance | null>(null);
  const open = useRef(true);
  const running = useRef(false);
  const supported = isSupported(instance);

  const refreshStatus = useCallback(async () => {
    const status = await call("prism_status", {});
    if (!open.current) return;
    if (status.ok) setExecutable(status.value.executable);
    else {
      setExecutable(null);
      throw status.message;
    }
  }, [call]);

  useEffect(() => {
    open.current = true;
    if (desktop) refreshStatus().catch((message: unknown) => open.current && setError(String(message)));
    return () => {
      open.current = false;
    };
  }, [desktop, refreshStatus]);

  // One action at a time; a failure's text shows as the error. After closing nothing is shown.
  async function run(label: string, action: () => Promise<void>) {
    if (running.current) return;
    running.current = true;
    setBusyLabel(label);
    setError("");
    try {
      await action();
    } catch (reason) {
      if (open.current) setError(typeof reason === "string" ? reason : String(reason));
    } finally {
      running.current = false;
      if (open.current) setBusyLabel("");
    }
  }

  async function command<N extends "choose_prism" | "open_prism_download" | "open_prism_setup" | "launch_with_prism">(
    name: N,
    args: N extends "open_prism_setup" | "launch_with_prism" ? { instanceId: string } : Record<string, never>,
  ) {
    const reply = await call(name, args as never);
    if (!reply.ok) throw reply.message;
    return reply.value;
  }

  const choose = () =>
    run("Prism auswählen …", async () => {
      await command("choose_prism", {});
      await refreshStatus();
    });
  const download = () => run("Download öffnen …", async () => void (await command("open_prism_download", {})));
  const setup = () =>
    run("Instanz vorbereiten …", async () => {
      if (!(await beforeLaunch())) throw PRISM_TEXTS.setupInstallFailed;
      const prepared = (await command("open_prism_setup", { instanceId: instance.id })) as PreparedInstance;
      if (!open.current) return;
      setHeading(PRISM_TEXTS.prepared);
      setResult({ ...prepared, message: PRISM_TEXTS.preparedMessage });
    });
  const launch = () =>
    run("Instanz vorbereiten …", async () => {
      setResult(null);
      setHeading(PRISM_TEXTS.heading);
      if (!(await beforeLaunch())) throw PRISM_TEXTS.launchInstallFailed;
      const prepared = (await command("launch_with_prism", { instanceId: instance.id })) as PreparedInstance;
      if (open.current) setResult(prepared);
    });

  const known = executable !== null;
  const idle = busyLabel === "";
  return (
    <div className="prism-panel">
      <div className="prism-status">
        <Play size={18} aria-hidden="true" />
        <div>
          <strong>Mit Prism spielen</strong>
          <p>Der vorläufige Startweg für Kest, solange die eigene Microsoft-App geprüft wird.</p>
        </div>
      </div>

      <section className="section">
        <p>
          <strong>
            {instance.version} · {instance.loader} · {instance.memory} GB RAM
          </strong>
        </p>
        <p>Kest bindet die private Core-Mod und Fabric API ein. Anmeldung, Minecraft-Downloads und Java übernimmt Prism.</p>
      </section>

      {supported ? (
        <ol className="prism-steps">
          <li>Prism installieren oder die vorhandene Programmdatei auswählen.</li>
          <li>„Prism einrichten“ öffnen. Im separaten Kest-Bereich einmal dein Microsoft-Konto hinzufügen und Java automatisch verwalten lassen.</li>
          <li>Minecraft und Prism vollständig schließen, dann hier starten. Beim ersten Mal gegebenenfalls den Start in Prism bestätigen.</li>
        </ol>
      ) : (
        <p className="inline-error" role="alert">
          {PRISM_TEXTS.unsupported}
        </p>
      )}

      <div className="prism-connection">
        <span>{known ? PRISM_TEXTS.connected : PRISM_TEXTS.notConnected}</span>
        {known && (
          <button type="button" className="text-button" onClick={() => setManaging((value) => !value)}>
            {managing ? "Verwaltung schließen" : "Verbindung verwalten"}
          </button>
        )}
        <div className="setting-actions">
          {(!known || managing) && (
            <>
              <button type="button" className="button secondary" disabled={!desktop || !idle} onClick={choose}>
                <FolderOpen size={15} aria-hidden="true" />
                Prism auswählen
              </button>
              <button type="button" className="button secondary" disabled={!desktop || !idle} onClick={download}>
                <ExternalLink size={15} aria-hidden="true" />
                Prism herunterladen
              </button>
            </>
          )}
          {known && supported && (
            <button type="button" className="button secondary" disabled={!idle} onClick={setup}>
              Prism einrichten
            </button>
          )}
        </div>
      </div>

      {result && (
        <section className="section prism-result" role="status">
          <strong>{heading}</strong>
          <p>{result.message}</p>
          <p className="copyable">{result.gameDirectory}</p>
          <p>Das ist noch keine Bestätigung, dass Minecraft bereits läuft.</p>
        </section>
      )}

      {error && (
        <p className="inline-error copyable" role="alert">
          {error}
        </p>
      )}

      <p className="note">
        Die öffentliche Skin-Vorschau bestimmt nicht das Spielkonto. Kest übernimmt keine Passwörter oder Sitzungen aus Prism. Welten und
        Spieleinstellungen bleiben im eigenen Prism-Spielordner erhalten.
      </p>

      <div className="modal-actions">
        <button type="button" className="button primary" disabled={!desktop || !known || !supported || !idle} onClick={launch}>
          {idle ? <Play size={15} aria-hidden="true" /> : <LoaderCircle className="spin" size={15} aria-hidden="true" />}
          {idle ? "Mit Prism starten" : busyLabel}
        </button>
      </div>
    </div>
  );
}
