// Page "discover": catalogue search by content type, for a target instance, 12 hits a page.
import { contentTypes, type LauncherInstance } from "../../../logic/records";
import { contentTypeLabels, formatCount, loaderNames, paging } from "../display";
import type { DiscoverState, SearchView } from "../launcherApi";
import type { ContentOperations } from "../../content/useContentOperations";
import { CatalogueCard } from "./cards";
import { SearchField } from "./SearchField";
import { SEARCH_PAGE_SIZE } from "../../../logic/catalogue";
import "./discover.css";

export interface DiscoverPageProps {
  instances: LauncherInstance[];
  /** A long operation runs. */
  busy: boolean;
  content: ContentOperations;
  discover: DiscoverState;
  search: SearchView;
  retrySearch(): void;
  targetId: string | undefined;
  setTargetId(id: string | undefined): void;
}

export function DiscoverPage({ instances, busy, content, discover, search, retrySearch, targetId, setTargetId }: DiscoverPageProps) {
  const { type, query, offset } = discover;
  const isModpack = type === "modpack";
  const target = isModpack ? undefined : instances.find((instance) => instance.id === targetId);
  const pages = search.error ? null : paging(offset, search.total, search.loading);
  const caption = target
    ? `${target.version} · ${loaderNames[target.loader]} · kompatible Inhalte`
    : isModpack
      ? "Jedes Modpack wird zu einer eigenen Instanz"
      : "Wähle eine Instanz, um nach Kompatibilität zu filtern";
  const results = search.results ?? [];
  return (
    <section className="page discover-page">
      <header className="page-header with-action">
        <div>
          <span className="eyebrow">MACH MINECRAFT ZU DEINEM</span>
          <h1>Entdecken</h1>
          <p>Finde den nächsten Baustein für deine Welt.</p>
        </div>
        <span className="badge">Modrinth API</span>
      </header>
      <div className="tabs" role="tablist" aria-label="Inhaltstyp">
        {contentTypes.map((id) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={type === id}
            className={type === id ? "tab selected" : "tab"}
            onClick={() => {
              discover.setType(id);
              discover.setOffset(0);
              search.clear();
            }}
          >
            {contentTypeLabels[id]}
          </button>
        ))}
      </div>
      <div className="toolbar">
        <SearchField
          value={query}
          label="Modrinth durchsuchen"
          placeholder={`${contentTypeLabels[type]} durchsuchen …`}
          onChange={(text) => {
            discover.setQuery(text);
            discover.setOffset(0);
          }}
          clearLabel="Suche leeren"
          onClear={() => discover.setQuery("")}
        />
        {!isModpack && (
          <select
            className="select"
            aria-label="Zielinstanz"
            value={target?.id ?? ""}
            onChange={(event) => {
              setTargetId(event.target.value === "" ? undefined : event.target.value);
              discover.setOffset(0);
            }}
          >
            <option value="">Zielinstanz wählen</option>
            {instances.map((instance) => (
              <option key={instance.id} value={instance.id}>
                {instance.name} · {instance.version}
              </option>
            ))}
          </select>
        )}
      </div>
      <div className="result-caption">
        <span>{caption}</span>
        <span>{formatCount(search.total)} Ergebnisse</span>
      </div>
      {search.loading ? (
        <p className="muted-line">Modrinth wird durchsucht …</p>
      ) : search.error ? (
        <div className="inline-error" role="alert">
          <strong>Verbindung unterbrochen</strong>
          <p>{search.error}</p>
          <button type="button" className="button small secondary" onClick={retrySearch}>
            Erneut versuchen
          </button>
        </div>
      ) : results.length > 0 ? (
        <div className="project-grid">
          {results.map((project) => (
            <CatalogueCard key={project.project_id} instances={instances} busy={busy} content={content} project={project} targetId={target?.id} />
          ))}
        </div>
      ) : (
        <div className="empty-state">
          <strong>Hier ist es noch still.</strong>
          <p>Keine Treffer. Ändere deine Suche oder die Zielinstanz.</p>
        </div>
      )}
      {pages && (
        <nav className="pager" aria-label="Seiten">
          <button
            type="button"
            className="button small secondary"
            disabled={!pages.canGoBack}
            onClick={() => discover.setOffset(Math.max(0, offset - SEARCH_PAGE_SIZE))}
          >
            Zurück
          </button>
          <span>
            Seite {pages.page} von {pages.pages}
          </span>
          <button
            type="button"
            className="button small secondary"
            disabled={!pages.canGoOn}
            onClick={() => discover.setOffset(offset + SEARCH_PAGE_SIZE)}
          >
            Weiter
          </button>
        </nav>
      )}
    </section>
  );
}
