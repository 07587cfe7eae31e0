// Picks a Minecraft version from the full list: a trigger, and a popover with search, kinds and list.
import { Check, ChevronDown, LoaderCircle, X } from "lucide-react";
import { useId, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { filterVersions, typeLabels, versionKinds, type GameVersion, type VersionKind } from "../../logic/instance/versions";
import "./version-picker.css";

export interface VersionPickerProps {
  initialKind?: VersionKind;
  versions: readonly GameVersion[];
  value: string;
  onChange: (id: string) => void;
  loading: boolean;
  error: string;
  onRetry: () => void;
}

export function VersionPicker({ initialKind = "all", versions, value, onChange, loading, error, onRetry }: VersionPickerProps) {
  const triggerId = useId();
  const [open, setOpen] = useState(false);
  const [kind, setKind] = useState<VersionKind>(initialKind);
  const [search, setSearch] = useState("");
  const trigger = useRef<HTMLButtonElement>(null);
  const shown = useMemo(() => filterVersions(versions, search, kind), [versions, search, kind]);

  function close() {
    setOpen(false);
    trigger.current?.focus();
  }

  function choose(id: string) {
    onChange(id);
    close();
  }

  function onSearchKey(event: KeyboardEvent<HTMLInputElement>) {
    if (event.key === "Escape") {
      // only the popover closes, not the dialog around it
      event.preventDefault();
      event.stopPropagation();
      close();
    } else if (event.key === "Enter") {
      event.preventDefault();
      const first = shown[0];
      if (first) choose(first.id);
    }
  }

  let note: string | null = null;
  if (loading) note = "Alle Minecraft-Versionen werden geladen …";
  else if (shown.length === 0) note = error || "Keine passende Version gefunden.";

  return (
    <div className="field version-picker">
      <label htmlFor={triggerId}>Minecraft-Version</label>
      <button
        ref={trigger}
        id={triggerId}
        type="button"
        className="version-trigger"
        aria-haspopup="listbox"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <span>{value || "Version auswählen"}</span>
        {loading ? <LoaderCircle className="spin" size={15} aria-hidden="true" /> : <ChevronDown size={15} aria-hidden="true" />}
      </button>
      {open && (
        <div className="menu version-popover">
          <div className="search-field version-search">
            <input
              type="search"
              autoFocus
              aria-label="Minecraft-Version suchen"
              placeholder="Suchen, z. B. 1.8.9, 1.20.1 …"
              value={search}
              onChange={(event) => setSearch(event.target.value)}
              onKeyDown={onSearchKey}
            />
            <button type="button" className="icon-button" aria-label="Versionsliste schließen" onClick={close}>
              <X size={14} aria-hidden="true" />
            </button>
          </div>
          <div className="version-kinds">
            {versionKinds.map((entry) => (
              <button
                key={entry.kind}
                type="button"
                className="button small"
                aria-pressed={kind === entry.kind}
                onClick={() => setKind(entry.kind)}
              >
                {entry.label}
              </button>
            ))}
          </div>
          <ul role="listbox" aria-label="Minecraft-Versionen" className="version-list">
            {shown.map((version) => {
              const chosen = version.id === value;
              return (
                <li
                  key={version.id}
                  role="option"
                  aria-selected={chosen}
                  tabIndex={chosen ? 0 : -1}
                  onClick={() => choose(version.id)}
                  onKeyDown={(event) => {
                    if (event.key === "Enter" || event.key === " ") {
                      event.preventDefault();
                      choose(version.id);
                    }
                  }}
                >
                  <span>{version.id}</span>
                  <small>{typeLabels[version.type]}</small>
                  {chosen && <Check size={14} aria-hidden="true" />}
                </li>
              );
            })}
          </ul>
          {note !== null && <p className="version-note">{note}</p>}
          <div className="version-footer">
            <span>
              {shown.length} von {versions.length} Versionen
            </span>
            {error && (
              <button type="button" className="text-button" onClick={onRetry}>
                Neu laden
              </button>
            )}
          </div>
        </div>
      )}
    </div>
  );
}
