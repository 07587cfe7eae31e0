// The remove and about dialogs of the workspace.
import { ExternalLink } from "lucide-react";
import { APP_VERSION } from "../../version";
import { ModalDialog } from "../frame/ModalDialog";

export const MODRINTH_SITE = "https://modrinth.com";

export function RemoveDialog({ name, onClose, onRemove }: { name: string; onClose: () => void; onRemove: () => void }) {
  return (
    <ModalDialog title="Instanz aus der Liste entfernen?" onClose={onClose}>
      <p className="modal-text">
        „{name}“ wird aus Kest entfernt. Bereits heruntergeladene Dateien bleiben auf dem Datenträger erhalten.
        Exportiere die Konfiguration, wenn du sie später wieder einlesen möchtest.
      </p>
      <div className="modal-actions">
        <button type="button" className="button secondary" onClick={onClose}>
          Abbrechen
        </button>
        <button type="button" className="button danger" onClick={onRemove}>
          Entfernen
        </button>
      </div>
    </ModalDialog>
  );
}

export function AboutDialog({ onClose }: { onClose: () => void }) {
  return (
    <ModalDialog title="Ein neuer Raum für Minecraft." onClose={onClose}>
      <div className="about-brand">
        <img src="/kest.svg" alt="" width={44} height={44} />
        <div>
          <strong>KEST CLIENT </strong>
          <span className="tag">ALPHA {APP_VERSION}</span>
        </div>
      </div>
      <p className="modal-text">
        Ein unabhängiger Launcher mit Instanzen, Modrinth-Anbindung und einer ruhigen Oberfläche aus dunklem Rauchglas.
      </p>
      <p className="modal-hint">
        Diese Version enthält noch keinen Minecraft-Start, CurseForge, Cloud-Sync oder Ingame-Mod. Signierte
        Launcher-Updates sind vorbereitet; neue Versionen werden nach ihrer Veröffentlichung angeboten. Die eigene
        Microsoft-App ist registriert, die Minecraft-Freigabe und der vollständige Kontotest stehen noch aus. Kest ist
        kein offizielles Minecraft-Produkt und steht nicht mit Mojang oder Microsoft in Verbindung.
      </p>
      <div className="modal-actions">
        <a className="button secondary" href={MODRINTH_SITE} target="_blank" rel="noreferrer noopener">
          Modrinth <ExternalLink size={13} aria-hidden="true" />
        </a>
        <button type="button" className="button primary" onClick={onClose}>
          Alles klar
        </button>
      </div>
    </ModalDialog>
  );
}
