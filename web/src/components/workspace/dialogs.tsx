// The workspace's dialogs: the one open dialog, and the remove and about dialogs themselves.
import { ExternalLink } from "lucide-react";
import { APP_VERSION } from "../../version";
import { ProfileDialog } from "../account/ProfileDialog";
import type { GameVersions } from "../content/gameVersions";
import type { ContentOperations } from "../content/useContentOperations";
import { ModalDialog } from "../frame/ModalDialog";
import { NewInstanceDialog } from "../instance/NewInstanceDialog";
import { beforeLaunch } from "../prism/launchStep";
import { PrismLaunchPanel } from "../prism/PrismLaunchPanel";
import type { LauncherState } from "../../logic/records";
import type { AccountState, DocumentActions, NoticeActions } from "./launcherApi";
import type { Navigation } from "./navigation";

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

export interface WorkspaceDialogProps {
  state: LauncherState;
  account: AccountState;
  documents: DocumentActions;
  navigation: Navigation;
  notices: NoticeActions;
  content: ContentOperations;
  versions: GameVersions;
}

/** The open dialog, if any; "launch" and "remove" only while the selected instance exists. */
export function WorkspaceDialog({ state, account, documents, navigation, notices, content, versions }: WorkspaceDialogProps) {
  const { settings } = state;
  const { dialog } = navigation;
  const { dispatch } = navigation.actions;
  const selected = state.instances.find((instance) => instance.id === navigation.selectedId);
  const close = () => dispatch({ type: "open-dialog", dialog: null });
  if (dialog === "create")
    return (
      <NewInstanceDialog
        versions={versions.list}
        loading={versions.loading}
        error={versions.error}
        onRetry={versions.retry}
        defaultPack={settings.defaultLumoPack}
        snapshots={settings.snapshots}
        defaultMemory={settings.defaultMemory}
        defaultDisabled={settings.disabledPresetMods}
        onClose={close}
        onCreate={content.finishCreation}
      />
    );
  if (dialog === "profile")
    return (
      <ProfileDialog
        account={account.account}
        publicProfile={settings.publicProfile}
        onPublicProfile={(publicProfile) => documents.updateSettings({ publicProfile })}
        onSignedOut={() => {
          account.signedOut();
          close();
        }}
        onNotice={notices.showNotice}
        onClose={close}
      />
    );
  if (dialog === "about") return <AboutDialog onClose={close} />;
  if (!selected) return null;
  if (dialog === "launch")
    return (
      <ModalDialog title={selected.name} onClose={close}>
        <PrismLaunchPanel
          instance={selected}
          beforeLaunch={() => beforeLaunch({ ...documents, installInstance: content.installInstance }, selected)}
        />
      </ModalDialog>
    );
  if (dialog === "remove") {
    const remove = () => {
      documents.changeState((s) => ({ ...s, instances: s.instances.filter((instance) => instance.id !== selected.id) }));
      dispatch({ type: "removed", id: selected.id });
      notices.showNotice("Instanz aus der Liste entfernt.");
    };
    return <RemoveDialog name={selected.name} onClose={close} onRemove={remove} />;
  }
  return null;
}
