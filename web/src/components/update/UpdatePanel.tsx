// The update block of the settings page: the status line, the download bar, the check and the
// installation behind a confirmation.
import { useState, type ReactNode } from "react";
import { useBridge } from "../../bridge/BridgeContext";
import { UPDATE_TEXTS, type Preparation, type UpdateService } from "../../logic/update/update";
import { ModalDialog } from "../frame/ModalDialog";
import { updates, useUpdateStatus } from "./updates";
import "./update.css";

export interface UpdatePanelProps {
  /** Waits for the save chain and saves the newest document. */
  prepare: Preparation;
  /** For tests: another status. */
  service?: UpdateService;
}

export function UpdatePanel({ prepare, service = updates }: UpdatePanelProps): ReactNode {
  const { desktop } = useBridge();
  const status = useUpdateStatus(service);
  const [confirming, setConfirming] = useState(false);
  return (
    <div className="update-panel">
      <p role="status" className="copyable">
        {desktop ? status.message : UPDATE_TEXTS.preview}
      </p>
      {status.progress !== null && <progress max={100} value={status.progress} aria-label="Update-Download" />}
      <div className="setting-actions">
        <button type="button" className="button secondary" disabled={status.busy || !desktop} onClick={() => void service.checkForUpdate(true)}>
          Nach Updates suchen
        </button>
        {status.available && (
          <button type="button" className="button primary" disabled={status.busy} onClick={() => setConfirming(true)}>
            Update installieren
          </button>
        )}
      </div>
      {confirming && (
        <ModalDialog title={`Kest ${status.version ?? ""} installieren`} onClose={() => setConfirming(false)}>
          <p className="modal-text">Das Update wird heruntergeladen und geprüft. Anschließend startet Kest neu.</p>
          <div className="modal-actions">
            <button type="button" className="button" onClick={() => setConfirming(false)}>
              Später
            </button>
            <button
              type="button"
              className="button primary"
              onClick={() => {
                setConfirming(false);
                void service.installUpdate(prepare);
              }}
            >
              Installieren und neu starten
            </button>
          </div>
        </ModalDialog>
      )}
    </div>
  );
}
