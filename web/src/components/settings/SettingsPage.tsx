// The settings page: categories and search on the left, the rows of one category or of the search
// on the right, each category's reset, the data actions and the places of the update panel and the
// download queue.
import {
  Download,
  Eye,
  FolderOpen,
  RotateCcw,
  Search,
  Settings,
  Shirt,
  SlidersHorizontal,
  type LucideIcon,
} from "lucide-react";
import { useId, useRef, useState, type ChangeEvent, type ReactNode } from "react";
import { useBridge } from "../../bridge/BridgeContext";
import {
  readSettingsFile,
  SETTINGS_FILE_NAME,
  SETTINGS_FILE_TYPE,
  settingsFileText,
} from "../../logic/account/settingsFile";
import type { LauncherSettings } from "../../logic/records";
import { presetMods } from "../../logic/resolution";
import { APP_VERSION } from "../../version";
import { ConfirmDialog, type Question } from "../frame/ConfirmDialog";
import {
  accentSwatches,
  hasReset,
  resetChange,
  searchRows,
  settingRows,
  settingsCategories,
  transparencyOf,
  type CategoryId,
  type SettingRow,
} from "./settingsModel";
import "./settings.css";

export const FOLDER_NOT_OPENED = "Der Ordner konnte nicht geöffnet werden.";
export const RESET_QUESTION = "Nur die Einstellungen in diesem Bereich zurücksetzen? Deine Instanzen bleiben erhalten.";
export const IMPORT_QUESTION = "Launcher-Einstellungen aus dieser Datei übernehmen?";

const icons: Record<CategoryId, LucideIcon> = {
  appearance: Eye,
  skin: Shirt,
  instances: SlidersHorizontal,
  connections: Download,
  downloads: Download,
  data: FolderOpen,
};

export interface SettingsPageProps {
  settings: LauncherSettings;
  onChange: (change: Partial<LauncherSettings>) => void;
  discordStatus: string;
  versionCount: number;
  /** An available update opens the page on "Discord & Updates". */
  updateAvailable?: boolean;
  /** The update panel, kept mounted in "Discord & Updates" so its state survives category changes. */
  updatePanel?: ReactNode;
  /** The download queue of this run, shown in "Downloads". */
  downloadQueue?: ReactNode;
}

function Switch({ label, on, onToggle }: { label: string; on: boolean; onToggle: () => void }) {
  return (
    <button type="button" role="switch" className="toggle" aria-label={label} aria-checked={on} onClick={onToggle}>
      <span className="toggle-knob" aria-hidden="true" />
    </button>
  );
}

function saveDownload(settings: LauncherSettings) {
  const address = URL.createObjectURL(new Blob([settingsFileText(settings)], { type: SETTINGS_FILE_TYPE }));
  const link = document.createElement("a");
  link.href = address;
  link.download = SETTINGS_FILE_NAME;
  link.click();
  window.setTimeout(() => URL.revokeObjectURL(address), 1000);
}

export function SettingsPage(props: SettingsPageProps) {
  const { settings, onChange, discordStatus, versionCount, updatePanel, downloadQueue } = props;
  const bridge = useBridge();
  const call = bridge.desktop ? bridge.call : undefined;
  const [categoryId, setCategoryId] = useState<CategoryId>(props.updateAvailable ? "connections" : "appearance");
  const [search, setSearch] = useState("");
  const [error, setError] = useState("");
  const [question, setQuestion] = useState<Question | null>(null);
  const chooser = useRef<HTMLInputElement>(null);
  const ids = useId();

  const found = searchRows(search);
  const searching = found !== undefined;
  const category = settingsCategories.find((c) => c.id === categoryId)!;
  const rows = found ?? settingRows.filter((row) => row.category === categoryId);
  const sectionShown = (id: CategoryId) => !searching && categoryId === id;

  function control(row: SettingRow) {
    const c = row.control;
    switch (c.kind) {
      case "wizard":
        return (
          <button type="button" className="button secondary small" onClick={() => onChange({ onboardingDone: false })}>
            Einrichtung öffnen
          </button>
        );
      case "transparency": {
        const value = transparencyOf(settings.glass);
        return (
          <div className="setting-slider">
            <input
              type="range"
              min={0}
              max={100}
              step={1}
              value={value}
              aria-label={row.title}
              onChange={(event) => onChange({ glass: 100 - Number(event.target.value) })}
            />
            <output>{`${value}%`}</output>
          </div>
        );
      }
      case "accent":
        return (
          <div className="accent-swatches">
            {accentSwatches.map((swatch) => (
              <button
                key={swatch.id}
                type="button"
                className="accent-swatch"
                style={{ background: swatch.colour }}
                aria-label={swatch.name}
                title={swatch.name}
                aria-pressed={settings.accent === swatch.id}
                onClick={() => onChange({ accent: swatch.id })}
              >
                {settings.accent === swatch.id ? "✓" : ""}
              </button>
            ))}
          </div>
        );
      case "switch":
        return (
          <div className="setting-switch">
            <Switch label={row.title} on={settings[c.key]} onToggle={() => onChange({ [c.key]: !settings[c.key] })} />
            {c.key === "discordPresence" && <small className="setting-status">{discordStatus}</small>}
          </div>
        );
      case "slider":
        return (
          <div className="setting-slider">
            <input
              type="range"
              min={c.min}
              max={c.max}
              step={c.step}
              value={settings[c.key]}
              aria-label={row.title}
              onChange={(event) => onChange({ [c.key]: Number(event.target.value) })}
            />
            <output>{c.label(settings[c.key])}</output>
          </div>
        );
    }
  }

  async function openFolder() {
    if (!call) return;
    const opened = await call("open_data_folder", {});
    if (!opened.ok) setError(FOLDER_NOT_OPENED);
  }

  async function importFile(event: ChangeEvent<HTMLInputElement>) {
    const file = event.target.files?.[0];
    // the same file can be chosen again
    event.target.value = "";
    setError("");
    if (!file) return;
    const read = await readSettingsFile(file);
    if (!read.ok) {
      setError(read.message);
      return;
    }
    setQuestion({ title: "Einstellungen importieren", text: IMPORT_QUESTION, confirm: "Übernehmen", onConfirm: () => onChange(read.value) });
  }

  return (
    <div className="settings-layout">
      <nav className="settings-nav" aria-label="Einstellungsbereiche">
        <label className="search-field settings-search">
          <Search size={14} aria-hidden="true" />
          <input
            type="search"
            aria-label="Einstellungen suchen"
            placeholder="Einstellung suchen …"
            value={search}
            onChange={(event) => setSearch(event.target.value)}
          />
        </label>
        <div className="settings-tabs" role="tablist" aria-label="Bereiche">
          {settingsCategories.map((item) => {
            const Icon = icons[item.id];
            const current = !searching && item.id === categoryId;
            return (
              <button
                key={item.id}
                id={`${ids}-tab-${item.id}`}
                type="button"
                role="tab"
                className={current ? "settings-category selected" : "settings-category"}
                aria-selected={current}
                aria-controls={`${ids}-panel`}
                aria-current={current ? "page" : undefined}
                onClick={() => {
                  setCategoryId(item.id);
                  setSearch("");
                }}
              >
                <Icon size={15} aria-hidden="true" />
                {item.name}
              </button>
            );
          })}
        </div>
      </nav>

      <section
        id={`${ids}-panel`}
        className="settings-content"
        role="tabpanel"
        aria-labelledby={searching ? `${ids}-heading` : `${ids}-tab-${categoryId}`}
      >
        <header className="settings-heading">
          <div>
            <p className="eyebrow">DEIN KEST</p>
            <h2 id={`${ids}-heading`}>{searching ? "Suchergebnisse" : category.name}</h2>
          </div>
          {!searching && hasReset(category) && (
            <button
              type="button"
              className="icon-button"
              title="Diesen Bereich zurücksetzen"
              aria-label="Diesen Bereich zurücksetzen"
              onClick={() =>
                setQuestion({
                  title: "Diesen Bereich zurücksetzen",
                  text: RESET_QUESTION,
                  confirm: "Zurücksetzen",
                  onConfirm: () => onChange(resetChange(category)),
                })
              }
            >
              <RotateCcw size={15} aria-hidden="true" />
            </button>
          )}
        </header>

        {searching && rows.length === 0 && <p className="settings-empty">Keine passende Einstellung gefunden.</p>}
        {rows.map((row) => (
          <div key={row.title} className="setting-row">
            <div className="setting-text">
              <strong>{row.title}</strong>
              <p>{row.description}</p>
            </div>
            {control(row)}
          </div>
        ))}

        {sectionShown("instances") && (
          <section className="settings-section">
            <h3>Deine Standardmods</h3>
            <p>Diese Auswahl gilt für neue Instanzen. Notwendige Abhängigkeiten bleiben enthalten.</p>
            <div className="preset-mods">
              {presetMods.map((mod) => (
                <label key={mod.id} className="preset-mod">
                  <input
                    type="checkbox"
                    checked={!settings.disabledPresetMods.includes(mod.id)}
                    onChange={(event) =>
                      onChange({
                        disabledPresetMods: event.target.checked
                          ? settings.disabledPresetMods.filter((id) => id !== mod.id)
                          : [...settings.disabledPresetMods, mod.id],
                      })
                    }
                  />
                  <span>
                    <b>{mod.name}</b>
                    <small>{mod.description}</small>
                  </span>
                </label>
              ))}
            </div>
          </section>
        )}

        <div className="settings-update" hidden={!sectionShown("connections")}>
          {updatePanel}
        </div>

        {sectionShown("downloads") && downloadQueue}

        {sectionShown("data") && (
          <>
            <div className="setting-row">
              <div className="setting-text">
                <strong>Launcher-Ordner</strong>
                <p>Instanzen und Einstellungen im Explorer öffnen.</p>
              </div>
              <button type="button" className="button secondary small" disabled={!call} onClick={() => void openFolder()}>
                <FolderOpen size={14} aria-hidden="true" />
                Öffnen
              </button>
            </div>
            <div className="setting-row">
              <div className="setting-text">
                <strong>Einstellungen sichern</strong>
                <p>Export enthält nur Launcher-Einstellungen, keine Konten oder Sitzungstokens.</p>
              </div>
              <button type="button" className="button secondary small" onClick={() => saveDownload(settings)}>
                Exportieren
              </button>
            </div>
            <div className="setting-row">
              <div className="setting-text">
                <strong>Einstellungen importieren</strong>
                <p>Eine zuvor gespeicherte Kest-Einstellungsdatei übernehmen.</p>
              </div>
              <button type="button" className="button secondary small" onClick={() => chooser.current?.click()}>
                Importieren
              </button>
              <input
                ref={chooser}
                type="file"
                accept="application/json,.json"
                hidden
                data-testid="settings-import"
                onChange={(event) => void importFile(event)}
              />
            </div>
            <section className="settings-section">
              <h3>Entwicklungsstand</h3>
              <p>{`Kest Client ${APP_VERSION} · ${versionCount} Minecraft-Versionen im Manifest.`}</p>
              <p>
                Der vorläufige Spielstart über Prism unterstützt Minecraft 26.3 mit Fabric und der privaten Kest-Mod. Prism
                übernimmt Anmeldung, Java und Minecraft. Die vollständig eigene Anmeldung wartet noch auf die
                Minecraft-App-Freigabe.
              </p>
            </section>
          </>
        )}

        {error && (
          <p className="inline-error copyable" role="alert">
            {error}
          </p>
        )}
        <p className="settings-note">
          <Settings size={13} aria-hidden="true" />
          Änderungen werden lokal automatisch gespeichert.
        </p>
      </section>
      {question && <ConfirmDialog question={question} onClose={() => setQuestion(null)} />}
    </div>
  );
}
