// Navigation, the instance list and the bottom items of the workspace.
import { Compass, Flag, House, Info, Library, Package, Play, Plus, Settings } from "lucide-react";
import type { LauncherInstance } from "../../logic/records";
import { APP_VERSION } from "../../version";
import { instancePicture, loaderNames } from "./display";
import type { NavigationActions, Page } from "./launcherApi";
import "./sidebar.css";

const items: [Page, string, typeof House][] = [
  ["home", "Übersicht", House],
  ["library", "Meine Instanzen", Library],
  ["discover", "Entdecken", Compass],
  ["banners", "Banner", Flag],
];

export interface SidebarProps {
  instances: LauncherInstance[];
  /** A long operation runs. */
  busy: boolean;
  page: Page;
  selectedId: string;
  navigation: NavigationActions;
  importPack(): void;
}

export function Sidebar({ instances, busy, page, selectedId, navigation, importPack }: SidebarProps) {
  // the sidebar's choice: the page, with the discover offset back at 0
  const navigate = (next: Page) => navigation.dispatch({ type: "navigate", page: next });
  return (
    <aside className="sidebar">
      <span className="eyebrow">DEIN RAUM</span>
      <nav aria-label="Hauptnavigation" className="nav">
        {items.map(([id, label, Icon]) => (
          <button
            key={id}
            type="button"
            className={page === id ? "nav-item active" : "nav-item"}
            aria-current={page === id ? "page" : undefined}
            onClick={() => navigate(id)}
          >
            <Icon size={17} aria-hidden="true" />
            <span>{label}</span>
            {id === "library" && <span className="nav-count">{instances.length}</span>}
            {page === id && <span className="nav-dot" aria-hidden="true" />}
          </button>
        ))}
      </nav>
      <hr className="sidebar-divider" />
      <div className="sidebar-heading">
        <span className="eyebrow">INSTANZEN</span>
        <button type="button" className="icon-button" aria-label="Neue Instanz" title="Neue Instanz" onClick={() => navigation.openDialog("create")}>
          <Plus size={15} aria-hidden="true" />
        </button>
      </div>
      <div className="sidebar-instances">
        {instances.length === 0 ? (
          <div className="sidebar-empty">
            <p>Platz für deine Welten.</p>
            <button type="button" className="text-button" onClick={() => navigation.openDialog("create")}>
              Erste Instanz erstellen{" "}
            </button>
          </div>
        ) : (
          instances.map((instance) => (
            <div key={instance.id} className={page === "instance" && selectedId === instance.id ? "sidebar-instance selected" : "sidebar-instance"}>
              <button type="button" className="sidebar-instance-open" onClick={() => navigation.openInstancePage(instance)}>
                <span className={`instance-thumb art-${instance.cover}`}>
                  <img src={instancePicture(instance)} alt="" />
                </span>
                <span className="sidebar-instance-text">
                  <strong>{instance.name}</strong>
                  <small>
                    {loaderNames[instance.loader]} · {instance.version}
                  </small>
                </span>
              </button>
              <button type="button" className="icon-button sidebar-play" aria-label={`${instance.name} spielen`} title={`${instance.name} spielen`} onClick={() => navigation.openLaunch(instance)}>
                <Play size={13} aria-hidden="true" />
              </button>
            </div>
          ))
        )}
      </div>
      <button type="button" className="button secondary sidebar-import" disabled={busy} onClick={importPack}>
        <Package size={15} aria-hidden="true" />
        Modpack importieren
      </button>
      <div className="sidebar-bottom">
        <button type="button" className={page === "settings" ? "nav-item active" : "nav-item"} onClick={() => navigate("settings")}>
          <Settings size={17} aria-hidden="true" />
          <span>Einstellungen</span>
        </button>
        <button type="button" className="nav-item muted" onClick={() => navigation.openDialog("about")}>
          <Info size={17} aria-hidden="true" />
          <span>Über Kest</span>
          <span className="nav-count">{APP_VERSION}</span>
        </button>
        <div className="storage-line">
          <span className="storage-dot" aria-hidden="true" />
          <span>Lokaler Speicher</span>
          <span className="tag">ALPHA</span>
        </div>
      </div>
    </aside>
  );
}
