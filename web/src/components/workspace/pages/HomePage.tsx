// Page "home": welcome, the last three instances and three popular modpacks.
import { ArrowDown, Upload, Plus } from "lucide-react";
import type { Account } from "../../account/authApi";
import type { LauncherState } from "../../../logic/records";
import type { NavigationActions, Page, SearchView } from "../launcherApi";
import type { ContentOperations, InstanceFiles } from "../../content/useContentOperations";
import { CatalogueCard, InstanceCard } from "./cards";
import "./home.css";

export interface HomePageProps {
  state: LauncherState;
  account: Account | null;
  /** A long operation runs. */
  busy: boolean;
  navigation: NavigationActions;
  files: InstanceFiles;
  content: ContentOperations;
  search: SearchView;
  retrySearch(): void;
  setPage(page: Page): void;
}

export function HomePage({ state, account, busy, navigation, files, content, search, retrySearch, setPage }: HomePageProps) {
  const { instances, settings } = state;
  const recent = instances.slice(-3).reverse();
  const scrollToLibrary = () =>
    document.getElementById("home-library")?.scrollIntoView({ behavior: settings.motion ? "smooth" : "auto" });
  return (
    <section className="page home-page">
      <header className="welcome">
        <div className="welcome-brand">
          <img src="/kest.svg" alt="" width={20} height={20} />
          <span>KEST CLIENT</span>
        </div>
        <h1>{account ? "Willkommen zurück." : "Willkommen bei Kest."}</h1>
        <p>Starte eine Instanz oder stell dir dein nächstes Modpack zusammen.</p>
        <div className="welcome-actions">
          {instances.length > 0 ? (
            <button type="button" className="button primary" onClick={() => setPage("library")}>
              Bibliothek öffnen
            </button>
          ) : (
            <button type="button" className="button primary" onClick={() => navigation.openDialog("create")}>
              Instanz erstellen
            </button>
          )}
          <button type="button" className="button secondary" onClick={() => navigation.openDiscover("modpack")}>
            Mods entdecken
          </button>
          <button type="button" className="text-button welcome-hint" onClick={scrollToLibrary}>
            Deine Bibliothek <ArrowDown size={12} aria-hidden="true" />
          </button>
        </div>
      </header>

      <section className="section" id="home-library">
        <div className="section-heading">
          <div>
            <h2>
              Deine Instanzen <span className="count">{instances.length}</span>
            </h2>
            <p>Jede Instanz hat ihren eigenen Play-Button.</p>
          </div>
          <button type="button" className="text-button" onClick={() => setPage("library")}>
            Alle ansehen
          </button>
        </div>
        {recent.length > 0 ? (
          <div className="instance-grid">
            {recent.map((instance) => (
              <InstanceCard key={instance.id} navigation={navigation} instance={instance} />
            ))}
          </div>
        ) : (
          <div className="empty-row">
            <div>
              <strong>Was möchtest du spielen?</strong>
              <p>Erstelle eine Instanz oder bring dein Lieblingsmodpack mit.</p>
            </div>
            <div className="empty-actions">
              <button type="button" className="button secondary" disabled={busy} onClick={files.openChooser}>
                <Upload size={14} aria-hidden="true" /> Importieren
              </button>
              <button type="button" className="button primary" onClick={() => navigation.openDialog("create")}>
                <Plus size={14} aria-hidden="true" /> Neue Instanz
              </button>
            </div>
          </div>
        )}
      </section>

      <section className="section">
        <div className="section-heading">
          <div>
            <h2>Modpacks entdecken</h2>
            <p>Beliebte Modpacks, direkt von Modrinth.</p>
          </div>
          <button type="button" className="text-button" onClick={() => navigation.openDiscover("modpack")}>
            Modpacks entdecken
          </button>
        </div>
        {search.loading ? (
          <p className="muted-line">Modpacks werden geladen …</p>
        ) : search.error ? (
          <p className="inline-error" role="alert">
            {search.error}{" "}
            <button type="button" className="text-button" onClick={retrySearch}>
              Erneut laden
            </button>
          </p>
        ) : (
          <div className="project-grid">
            {(search.results ?? []).slice(0, 3).map((project) => (
              <CatalogueCard key={project.project_id} instances={instances} busy={busy} content={content} project={project} targetId={undefined} />
            ))}
          </div>
        )}
      </section>

      <footer className="home-footer">
        <img src="/lumo.svg" alt="" width={16} height={16} />
        <strong>Kest Client</strong>
        <span>KEST CLIENT · EARLY ACCESS</span>
      </footer>
    </section>
  );
}
