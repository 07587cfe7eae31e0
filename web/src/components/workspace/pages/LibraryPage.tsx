// Page "library": every instance, filtered by name.
import { Plus, Upload } from "lucide-react";
import type { LauncherInstance } from "../../../logic/records";
import type { NavigationActions } from "../launcherApi";
import type { InstanceFiles } from "../../content/useContentOperations";
import { InstanceCard } from "./cards";
import { SearchField } from "./SearchField";

export interface LibraryPageProps {
  instances: LauncherInstance[];
  /** A long operation runs. */
  busy: boolean;
  navigation: NavigationActions;
  files: InstanceFiles;
  filter: string;
  setFilter(filter: string): void;
}

export function LibraryPage({ instances, busy, navigation, files, filter, setFilter }: LibraryPageProps) {
  const needle = filter.toLowerCase();
  const shown = instances.filter((instance) => instance.name.toLowerCase().includes(needle));
  return (
    <section className="page library-page">
      <header className="page-header with-action">
        <div>
          <span className="eyebrow">ALLES AN EINEM ORT</span>
          <h1>Meine Instanzen</h1>
          <p>Eigene Versionen. Eigene Mods. Eigener Play-Button.</p>
        </div>
        <button type="button" className="button primary" onClick={() => navigation.openDialog("create")}>
          <Plus size={15} aria-hidden="true" /> Neue Instanz
        </button>
      </header>
      <div className="toolbar">
        <SearchField value={filter} label="Instanzen durchsuchen" placeholder="Instanzen durchsuchen …" onChange={setFilter} />
        <button type="button" className="button secondary" disabled={busy} onClick={files.openChooser}>
          <Upload size={14} aria-hidden="true" /> Importieren
        </button>
      </div>
      {instances.length === 0 ? (
        <div className="empty-state">
          <strong>Deine nächste Welt wartet.</strong>
          <p>
            Trenne Versionen und Modpacks in eigenen Instanzen.
            <br />
            Du entscheidest, welche du startest.
          </p>
          <button type="button" className="button primary" onClick={() => navigation.openDialog("create")}>
            Erste Instanz erstellen
          </button>
        </div>
      ) : shown.length === 0 ? (
        <div className="empty-state">
          <strong>Keine passende Instanz</strong>
          <p>Versuche einen anderen Namen.</p>
        </div>
      ) : (
        <div className="instance-grid">
          {shown.map((instance) => (
            <InstanceCard key={instance.id} navigation={navigation} instance={instance} />
          ))}
        </div>
      )}
    </section>
  );
}
