// Page "instance": hero, actions, and the tabs content and settings of one instance.
import { ArrowLeft, Ellipsis, FolderOpen, Package, Play, Plus, Upload } from "lucide-react";
import { useBridge } from "../../../bridge/BridgeContext";
import { fileCount } from "../../../logic/content/texts";
import type { LauncherInstance } from "../../../logic/records";
import { acceptedName, contentSorts, contentTypeLabels, loaderNames, sortContent, type ContentSort } from "../display";
import type { DocumentActions, NavigationActions, NoticeActions, Page } from "../launcherApi";
import { CoverUpload } from "../../instance/CoverUpload";
import type { ContentOperations, InstanceFiles } from "../../content/useContentOperations";
import { LANDSCAPE } from "./cards";
import "./instance-page.css";

export const NAME_MAX = 48;
export const MEMORY_MIN = 2;
export const MEMORY_MAX = 32;

export interface InstancePageProps {
  instance: LauncherInstance;
  /** A long operation runs. */
  busy: boolean;
  documents: Pick<DocumentActions, "updateInstance">;
  navigation: NavigationActions;
  notices: Pick<NoticeActions, "showNotice">;
  content: ContentOperations;
  files: InstanceFiles;
  setPage(page: Page): void;
  menuOpen: boolean;
  setMenuOpen(open: boolean): void;
  sort: ContentSort;
  setSort(sort: ContentSort): void;
  tab: "content" | "settings";
  setTab(tab: "content" | "settings"): void;
}

export function InstancePage(props: InstancePageProps) {
  const { instance, busy, navigation, content, files, menuOpen, setMenuOpen, tab, setTab } = props;
  const { call, desktop } = useBridge();
  async function openFolder() {
    const result = await call("open_instance_folder", { instanceId: instance.id });
    if (!result.ok) props.notices.showNotice(result.message);
  }
  return (
    <section className="page instance-page">
      <button type="button" className="text-button back-link" onClick={() => props.setPage("library")}>
        <ArrowLeft size={13} aria-hidden="true" /> Meine Instanzen
      </button>
      {/* rebuilt per instance so that its entry animation replays; the keys of the hero and of the
          settings tab differ, as siblings with one key would leave the old hero in the page */}
      <header key={`hero ${instance.id}`} className={`instance-hero instance-enter landscape-${instance.cover}`}>
        {instance.coverImage ? (
          <img className="cover-image" src={instance.coverImage} alt="" />
        ) : (
          <img className="landscape" src={LANDSCAPE} alt="" decoding="async" />
        )}
        <div className="hero-content">
          <span className="tag">DEINE INSTANZ</span>
          <h1>{instance.name}</h1>
          <div className="hero-facts">
            <span>{loaderNames[instance.loader]}</span>
            <span>Minecraft {instance.version}</span>
            <span>{instance.memory} GB RAM</span>
          </div>
        </div>
        <button type="button" className="button primary hero-play" onClick={() => navigation.openLaunch(instance)}>
          <Play size={17} aria-hidden="true" /> Spielen
        </button>
      </header>
      <div className="instance-actions">
        <button type="button" className="button secondary" onClick={() => navigation.openDiscover("mod", instance.id)}>
          <Plus size={14} aria-hidden="true" /> Inhalte hinzufügen
        </button>
        <button type="button" className="button secondary" onClick={() => files.exportInstance(instance)}>
          <Upload size={14} aria-hidden="true" /> Exportieren
        </button>
        {desktop && (
          <button type="button" className="button secondary" onClick={() => void openFolder()}>
            <FolderOpen size={14} aria-hidden="true" /> Ordner
          </button>
        )}
        <div className="menu-anchor">
          <button
            type="button"
            className="icon-button"
            aria-label="Weitere Instanzaktionen"
            aria-expanded={menuOpen}
            onClick={() => setMenuOpen(!menuOpen)}
          >
            <Ellipsis size={16} aria-hidden="true" />
          </button>
          {menuOpen && (
            <div className="menu" role="menu">
              <button
                type="button"
                role="menuitem"
                className="menu-item danger"
                onClick={() => {
                  setMenuOpen(false);
                  navigation.openDialog("remove");
                }}
              >
                Instanz entfernen
              </button>
            </div>
          )}
        </div>
      </div>
      <div className="tabs" role="tablist" aria-label="Instanzbereich">
        {(
          [
            ["content", "Inhalte"],
            ["settings", "Einstellungen"],
          ] as const
        ).map(([id, label]) => (
          <button key={id} type="button" role="tab" aria-selected={tab === id} className={tab === id ? "tab selected" : "tab"} onClick={() => setTab(id)}>
            {label}
          </button>
        ))}
      </div>
      {tab === "settings" ? (
        <InstanceSettings key={`settings ${instance.id}`} documents={props.documents} instance={instance} />
      ) : (
        <InstanceContent navigation={navigation} instance={instance} content={content} busy={busy} sort={props.sort} setSort={props.setSort} />
      )}
      <p className="note">
        Mods benötigen teilweise andere Mods. Achte beim Deaktivieren auf erforderliche Abhängigkeiten. Java-Verwaltung
        und Minecraft-Spielstart sind noch in Entwicklung.
      </p>
    </section>
  );
}

function InstanceSettings({ documents, instance }: { documents: Pick<DocumentActions, "updateInstance">; instance: LauncherInstance }) {
  return (
    <div className="instance-settings panel">
      <label className="field">
        <span>Instanzname</span>
        <input
          className="instance-name-field"
          type="text"
          maxLength={NAME_MAX}
          aria-label="Instanzname ändern"
          defaultValue={instance.name}
          onChange={(event) => {
            const name = acceptedName(event.target.value);
            if (name !== null) documents.updateInstance(instance.id, { name });
          }}
        />
      </label>
      <label className="field">
        <span>
          Arbeitsspeicher <output>{instance.memory} GB</output>
        </span>
        <input
          type="range"
          min={MEMORY_MIN}
          max={MEMORY_MAX}
          step={1}
          value={instance.memory}
          aria-label="Arbeitsspeicher"
          onChange={(event) => documents.updateInstance(instance.id, { memory: Number(event.target.value) })}
        />
      </label>
      <CoverUpload value={instance.coverImage} onChange={(coverImage) => documents.updateInstance(instance.id, { coverImage })} />
    </div>
  );
}

interface InstanceContentProps {
  navigation: Pick<NavigationActions, "openDiscover">;
  instance: LauncherInstance;
  content: ContentOperations;
  busy: boolean;
  sort: ContentSort;
  setSort(sort: ContentSort): void;
}

function InstanceContent({ navigation, instance, content, busy, sort, setSort }: InstanceContentProps) {
  const { desktop } = useBridge();
  const needsInstall = instance.content.some((item) => item.status === "planned" && item.enabled);
  return (
    <div className="instance-content">
      <div className="section-heading">
        <div>
          <h2>
            Inhalte <span className="count">{instance.content.length}</span>
          </h2>
          <p>Projekte und automatisch aufgelöste Abhängigkeiten.</p>
        </div>
        <div className="content-tools">
          {needsInstall && (
            <button type="button" className="button primary" disabled={busy} onClick={() => content.installInstance(instance)}>
              {desktop ? "Dateien installieren" : "Installation vorbereiten"}
            </button>
          )}
          <label className="sort-field">
            <span>Sortieren nach</span>
            <select className="select" aria-label="Inhalte sortieren" value={sort} onChange={(event) => setSort(event.target.value as ContentSort)}>
              {contentSorts.map(([id, label]) => (
                <option key={id} value={id}>
                  {label}
                </option>
              ))}
            </select>
          </label>
        </div>
      </div>
      {instance.content.length === 0 ? (
        <div className="empty-state">
          <strong>Raum für deine Lieblingsmods.</strong>
          <p>Suche gezielt nach passenden Inhalten für diese Instanz.</p>
          <button type="button" className="button secondary" onClick={() => navigation.openDiscover("mod", instance.id)}>
            Mods entdecken
          </button>
        </div>
      ) : (
        <ul className="content-list">
          {sortContent(instance, sort).map((item) => {
            const status = !item.enabled ? "disabled" : item.status;
            return (
              <li key={`${item.id} ${item.versionId}`} className={`content-row ${status}`}>
                {item.icon ? (
                  <img className="content-icon" src={item.icon} alt="" loading="lazy" />
                ) : (
                  <span className="content-icon placeholder" aria-hidden="true">
                    <Package size={15} />
                  </span>
                )}
                <div className="content-text">
                  <strong>{item.title}</strong>
                  <small>
                    {contentTypeLabels[item.type]} · {item.versionName} · {fileCount(item.files.length, "Datei(en)")}
                  </small>
                </div>
                <span className={`content-status ${status}`}>
                  {status === "disabled" ? "Deaktiviert" : status === "installed" ? "Installiert" : "Vorgemerkt"}
                </span>
                {item.type !== "modpack" && (
                  <button
                    type="button"
                    role="switch"
                    className="toggle content-toggle"
                    aria-checked={item.enabled}
                    aria-label={`${item.title} aktivieren`}
                    disabled={busy}
                    onClick={() => content.setContentEnabled(instance, item, !item.enabled)}
                  >
                    <span className="toggle-knob" />
                  </button>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
