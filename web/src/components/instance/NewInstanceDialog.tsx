// The dialog "Neue Instanz": name, loader, version, the preset pack and the cover picture.
import { Box, Check, ChevronDown, LoaderCircle, Plus, Zap } from "lucide-react";
import { useRef, useState, type FormEvent } from "react";
import { buildNewInstance, SAVING } from "../../logic/instance/create";
import { presetVersion, type GameVersion } from "../../logic/instance/versions";
import { loaders, type Cover, type LauncherInstance, type Loader } from "../../logic/records";
import { presetModsForLoader } from "../../logic/resolution";
import { errorText } from "../../logic/result";
import { ModalDialog } from "../frame/ModalDialog";
import { CoverUpload } from "./CoverUpload";
import { VersionPicker } from "./VersionPicker";
import "./new-instance.css";

export const loaderLabels: Record<Loader, string> = {
  fabric: "Fabric",
  forge: "Forge",
  neoforge: "NeoForge",
  vanilla: "Vanilla",
};

export interface NewInstanceDialogProps {
  versions: GameVersion[];
  loading: boolean;
  error: string;
  onRetry: () => void;
  defaultPack: boolean;
  snapshots?: boolean;
  defaultMemory?: number;
  defaultDisabled?: string[];
  onClose: () => void;
  /** Takes the new record; returns when it has been handled. */
  onCreate: (instance: LauncherInstance) => Promise<void>;
}

// the cover variants in the order the dialog shows them
const coverChoices: readonly Cover[] = ["forest", "alpine", "moon"];

export function NewInstanceDialog({
  versions,
  loading,
  error: loadError,
  onRetry,
  defaultPack,
  snapshots = false,
  defaultMemory = 4,
  defaultDisabled = [],
  onClose,
  onCreate,
}: NewInstanceDialogProps) {
  const [name, setName] = useState("");
  const [loader, setLoader] = useState<Loader>("fabric");
  const [version, setVersion] = useState(() => presetVersion(versions));
  const [pack, setPack] = useState(defaultPack);
  const [disabled, setDisabled] = useState<string[]>(defaultDisabled);
  const [unfolded, setUnfolded] = useState(false);
  const [progress, setProgress] = useState("");
  const [error, setError] = useState("");
  const [cover, setCover] = useState<Cover>("forest");
  const [coverImage, setCoverImage] = useState<string | undefined>(undefined);
  const creating = useRef(false);
  const busy = progress !== "";

  const presets = presetModsForLoader(loader);
  const chosenCount = presets.filter((mod) => !disabled.includes(mod.id)).length;
  const packOn = pack && loader !== "vanilla";

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (creating.current) return;
    creating.current = true;
    setError("");
    try {
      const record = await buildNewInstance(
        { name, version, loader, cover, coverImage, memory: defaultMemory, pack, disabledPresetMods: disabled },
        versions,
        setProgress,
      );
      setProgress(SAVING);
      await onCreate(record);
      onClose();
    } catch (reason) {
      setError(errorText(reason));
    } finally {
      creating.current = false;
      setProgress("");
    }
  }

  const toggleMod = (id: string, on: boolean) =>
    setDisabled((list) => (on ? list.filter((entry) => entry !== id) : list.includes(id) ? list : [...list, id]));

  return (
    <ModalDialog title="Neue Instanz" wide onClose={() => !creating.current && onClose()}>
      <form className="new-instance" onSubmit={submit} noValidate>
        <label className="field">
          <span>Wie soll deine Instanz heißen?</span>
          <input
            aria-label="Name"
            autoFocus
            data-autofocus
            required
            maxLength={48}
            placeholder="Zum Beispiel: Survival mit Freunden"
            value={name}
            disabled={busy}
            onChange={(event) => setName(event.target.value)}
          />
        </label>

        <div className="form-columns">
          <div className="field">
            <span>Modloader</span>
            <div className="loader-choices">
              {loaders.map((entry) => (
                <button
                  key={entry}
                  type="button"
                  className="loader-choice"
                  aria-pressed={loader === entry}
                  disabled={busy}
                  onClick={() => setLoader(entry)}
                >
                  <Box size={16} aria-hidden="true" />
                  <span>{loaderLabels[entry]}</span>
                  {loader === entry && <Check size={14} aria-hidden="true" />}
                </button>
              ))}
            </div>
          </div>
          <VersionPicker
            initialKind={snapshots ? "snapshot" : "all"}
            versions={versions}
            value={version}
            onChange={setVersion}
            loading={loading}
            error={loadError}
            onRetry={onRetry}
          />
        </div>

        <section className={packOn ? "preset-box on" : "preset-box"}>
          <div className="preset-heading">
            <Zap size={16} aria-hidden="true" />
            <strong>Kest Essentials</strong>
            <span className="badge">EMPFOHLEN</span>
            <button
              type="button"
              role="switch"
              className="toggle"
              aria-checked={packOn}
              aria-label="Kest Essentials automatisch hinzufügen"
              disabled={loader === "vanilla" || busy}
              onClick={() => setPack(!pack)}
            >
              <span className="toggle-knob" aria-hidden="true" />
            </button>
          </div>
          <p>Mehr FPS, Shader und weniger Speicherverbrauch.</p>
          {loader === "vanilla" ? (
            <p className="note">Vanilla bleibt ohne Mods. Wähle einen Modloader für Kest Essentials.</p>
          ) : (
            <>
              <button type="button" className="text-button preset-fold" aria-expanded={unfolded} onClick={() => setUnfolded(!unfolded)}>
                {chosenCount} Mods ausgewählt · passende Versionen werden automatisch gesucht
                <ChevronDown size={14} aria-hidden="true" />
              </button>
              {unfolded && (
                <ul className="preset-mods">
                  {presets.map((mod) => (
                    <li key={mod.id}>
                      <label>
                        <input
                          type="checkbox"
                          checked={!disabled.includes(mod.id)}
                          disabled={busy}
                          onChange={(event) => toggleMod(mod.id, event.target.checked)}
                        />
                        <span>
                          <strong>{mod.name}</strong>
                          <small>{mod.description}</small>
                        </span>
                      </label>
                    </li>
                  ))}
                </ul>
              )}
              <p className="note">
                Nicht verfügbare Mods werden für diese Minecraft-Version ausgelassen und anschließend aufgelistet.
                Erforderliche Abhängigkeiten bleiben enthalten.
              </p>
            </>
          )}
        </section>

        <div className="field">
          <span>Cover</span>
          <div className="cover-choices">
            {coverChoices.map((variant) => {
              const chosen = cover === variant && coverImage === undefined;
              return (
                <button
                  key={variant}
                  type="button"
                  className={`cover-choice landscape-${variant}`}
                  aria-label={`Cover ${variant}`}
                  aria-pressed={chosen}
                  onClick={() => {
                    setCover(variant);
                    setCoverImage(undefined);
                  }}
                >
                  <img className="landscape" src="/artwork/overworld.png" alt="" />
                  {chosen && <Check size={14} aria-hidden="true" />}
                </button>
              );
            })}
          </div>
        </div>
        <CoverUpload value={coverImage} onChange={setCoverImage} />

        {error && (
          <p className="form-error" role="alert">
            {error}
          </p>
        )}
        {busy && (
          <p className="form-progress" role="status">
            <LoaderCircle className="spin" size={15} aria-hidden="true" />
            {progress}
          </p>
        )}
        <div className="modal-actions">
          <button type="button" className="button secondary" disabled={busy} onClick={onClose}>
            Abbrechen
          </button>
          <button type="submit" className="button primary" disabled={busy || versions.length === 0}>
            {busy ? <LoaderCircle className="spin" size={15} aria-hidden="true" /> : <Plus size={15} aria-hidden="true" />}
            Instanz erstellen
          </button>
        </div>
      </form>
    </ModalDialog>
  );
}
