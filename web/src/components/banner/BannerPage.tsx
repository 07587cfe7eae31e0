// The banner page: ready-made capes, an own picture placed in the crop frame, the history of six,
// the save and the mod's transfer status.
import { Check, MoreHorizontal, RotateCw, Undo2, Upload } from "lucide-react";
import { useCallback, useEffect, useRef, useState, type ChangeEvent, type PointerEvent, type ReactNode } from "react";
import {
  fittedPlacement,
  dragTo,
  EDITOR_HEIGHT,
  EDITOR_WIDTH,
  historyLabels,
  INITIAL_PLACEMENT,
  nextAngle,
  PRESET_LABELS,
  READY_PRESETS,
  startDrag,
  UPLOAD_TEXTS,
  UPLOAD_TYPES,
  uploadFileError,
  uploadSizeError,
  encodeBannerPixels,
  type DragStart,
  type Placement,
  type ReadyPreset,
} from "../../logic/banner/banner";
import { drawBanner, drawEditor, renderCrop, type PlacedPicture } from "../../logic/banner/draw";
import type { BannerSelection } from "../../logic/records";
import { errorText, type Result } from "../../logic/result";
import { ConfirmDialog } from "../frame/ConfirmDialog";
import { BannerTransferStatus } from "./BannerTransferStatus";
import "./banner.css";

export const SAVED_TEXT = "Cape gespeichert. Die Mod übernimmt es automatisch auf diesem PC.";
export const PREVIEW_DELAY_MS = 100;

export interface BannerPageProps {
  banner?: BannerSelection;
  history: BannerSelection[];
  onHistoryChange: (history: BannerSelection[]) => void;
  /** Unsaved banner for the skin view; the owner keeps one function across renders. */
  onPreview: (banner: BannerSelection | undefined) => void;
  /** Stores the banner and hands it to the mod. */
  onSave: (banner: BannerSelection) => Promise<Result<null>>;
}

/** A 320 × 512 canvas of the banner, hidden from assistive technology. */
export function BannerTile({ banner }: { banner: BannerSelection }): ReactNode {
  const canvas = useRef<HTMLCanvasElement>(null);
  // drawn again only when the picture changes, not for a new revision of the same one
  const { preset, pixels } = banner;
  useEffect(() => {
    if (canvas.current) drawBanner(canvas.current, { preset, pixels });
  }, [preset, pixels]);
  return <canvas ref={canvas} className="banner-tile" width={320} height={512} aria-hidden="true" />;
}

function decodeImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error("Das Bild konnte nicht gelesen werden."));
    image.src = url;
  });
}

function canvasPng(canvas: HTMLCanvasElement): Promise<Blob> {
  return new Promise((resolve, reject) => canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error("PNG"))), "image/png"));
}

const sameBanner = (a: BannerSelection, b: BannerSelection) => a.preset === b.preset && a.pixels === b.pixels && a.revision === b.revision;

export function BannerPage({ banner, history, onHistoryChange, onPreview, onSave }: BannerPageProps): ReactNode {
  const [working, setWorking] = useState<BannerSelection>(() => banner ?? { preset: "none", pixels: "", revision: crypto.randomUUID() });
  const [picture, setPicture] = useState<PlacedPicture | null>(null);
  const [placement, setPlacement] = useState<Placement>(INITIAL_PLACEMENT);
  const [error, setError] = useState("");
  const [success, setSuccess] = useState("");
  const [saving, setSaving] = useState(false);
  const [menuFor, setMenuFor] = useState<string | null>(null);
  const [removing, setRemoving] = useState<string | null>(null);
  const [result, setResult] = useState<BannerSelection>(working);
  const loads = useRef(0);
  const drag = useRef<DragStart | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const editor = useRef<HTMLCanvasElement>(null);
  const resultCanvas = useRef<HTMLCanvasElement | null>(null);
  const custom = working.preset === "custom";

  const choose = useCallback((entry: BannerSelection) => {
    const load = ++loads.current;
    setPicture(null);
    setWorking(entry);
    setError("");
    setSuccess("");
    if (entry.preset !== "custom") return;
    const canvas = document.createElement("canvas");
    drawBanner(canvas, entry);
    void (async () => {
      let url = "";
      try {
        url = URL.createObjectURL(await canvasPng(canvas));
        const image = await decodeImage(url);
        if (load !== loads.current) return;
        setPicture({ image, width: image.naturalWidth, height: image.naturalHeight });
        setPlacement(fittedPlacement(image.naturalWidth, image.naturalHeight, 0));
      } catch {
        if (load === loads.current) setError(UPLOAD_TEXTS.savedUnreadable);
      } finally {
        if (url) URL.revokeObjectURL(url);
      }
    })();
  }, []);

  // the page opens on the banner it was given; leaving it makes every running load stale
  const [opened] = useState(banner);
  useEffect(() => {
    if (opened) choose(opened);
    return () => {
      loads.current += 1;
    };
  }, [opened, choose]);

  async function upload(event: ChangeEvent<HTMLInputElement>) {
    const file = event.target.files?.[0];
    event.target.value = "";
    if (!file) return;
    const load = ++loads.current;
    setError("");
    setSuccess("");
    const refused = uploadFileError(file);
    if (refused) {
      setError(refused);
      return;
    }
    const url = URL.createObjectURL(file);
    try {
      const image = await decodeImage(url);
      const tooLarge = uploadSizeError(image.naturalWidth, image.naturalHeight);
      if (load !== loads.current) return;
      if (tooLarge) {
        setError(tooLarge);
        return;
      }
      setPicture({ image, width: image.naturalWidth, height: image.naturalHeight });
      setPlacement(fittedPlacement(image.naturalWidth, image.naturalHeight, 0));
      setWorking({ preset: "custom", pixels: "", revision: crypto.randomUUID() });
    } catch (reason) {
      if (load === loads.current) setError(errorText(reason));
    } finally {
      URL.revokeObjectURL(url);
    }
  }

  // the result banner and the editor, on every change of the banner, the picture or the placement
  useEffect(() => {
    const canvas = (resultCanvas.current ??= document.createElement("canvas"));
    let next = working;
    if (picture && custom) next = { ...working, pixels: encodeBannerPixels(renderCrop(canvas, picture, placement)) };
    else drawBanner(canvas, working);
    setResult((previous) => (sameBanner(previous, next) ? previous : next));
    if (custom && editor.current) drawEditor(editor.current, picture, placement, canvas);
  }, [working, picture, placement, custom]);

  useEffect(() => {
    const timer = setTimeout(() => onPreview(result), PREVIEW_DELAY_MS);
    return () => clearTimeout(timer);
  }, [result, onPreview]);

  function editorPoint(event: PointerEvent<HTMLCanvasElement>) {
    const rect = event.currentTarget.getBoundingClientRect();
    return { x: ((event.clientX - rect.left) * EDITOR_WIDTH) / rect.width, y: ((event.clientY - rect.top) * EDITOR_HEIGHT) / rect.height };
  }

  function pointerDown(event: PointerEvent<HTMLCanvasElement>) {
    if (!picture || !custom) return;
    const started = startDrag(picture, placement, editorPoint(event));
    if (!started) return;
    drag.current = started;
    event.currentTarget.setPointerCapture?.(event.pointerId);
  }

  function pointerMove(event: PointerEvent<HTMLCanvasElement>) {
    if (drag.current) setPlacement(dragTo(drag.current, editorPoint(event)));
  }

  const endDrag = () => {
    drag.current = null;
  };

  async function save() {
    setError("");
    setSaving(true);
    const saved = { ...result, revision: crypto.randomUUID() };
    const outcome = await onSave(saved);
    setSaving(false);
    if (outcome.ok) {
      onPreview(saved);
      setSuccess(SAVED_TEXT);
    } else setError(outcome.message);
  }

  const labels = historyLabels(history);
  const removal = history.find((entry) => entry.revision === removing);
  return (
    <section className="page banner-page">
      <header className="page-header">
        <span className="eyebrow">DEIN LOOK</span>
        <h1>Banner</h1>
        <p>Wähle dein Cape. Passe es direkt am Skin an.</p>
        <button type="button" className="button primary" onClick={() => fileInput.current?.click()}>
          <Upload size={15} aria-hidden="true" />
          Eigenes Bild hochladen
        </button>
        <input ref={fileInput} type="file" hidden accept={UPLOAD_TYPES.join(",")} data-testid="banner-upload" onChange={(e) => void upload(e)} />
      </header>

      <section className="section">
        <h2 className="section-heading">Vorgegebene Capes</h2>
        <div className="banner-grid">
          {READY_PRESETS.map((preset: ReadyPreset) => {
            const selected = working.preset === preset;
            return (
              <button
                key={preset}
                type="button"
                className={`banner-choice${selected ? " selected" : ""}`}
                aria-pressed={selected}
                onClick={() => choose({ preset, pixels: "", revision: working.revision })}
              >
                <BannerTile banner={{ preset, pixels: "", revision: working.revision }} />
                <span>{PRESET_LABELS[preset]}</span>
                {selected && <Check size={14} aria-hidden="true" />}
              </button>
            );
          })}
        </div>
      </section>

      {history.length > 0 && (
        <section className="section">
          <h2 className="section-heading">Zuletzt benutzt</h2>
          <div className="banner-grid">
            {history.map((entry, index) => (
              <div key={entry.revision} className="banner-history-entry menu-anchor">
                <button type="button" className="banner-choice" onClick={() => choose(entry)}>
                  <BannerTile banner={entry} />
                  <span>{labels[index]}</span>
                </button>
                <button
                  type="button"
                  className="icon-button"
                  aria-label={`Cape ${index + 1} verwalten`}
                  aria-expanded={menuFor === entry.revision}
                  onClick={() => setMenuFor((open) => (open === entry.revision ? null : entry.revision))}
                >
                  <MoreHorizontal size={15} aria-hidden="true" />
                </button>
                {menuFor === entry.revision && (
                  <div className="menu" role="menu">
                    <button
                      type="button"
                      role="menuitem"
                      className="menu-item"
                      onClick={() => {
                        setMenuFor(null);
                        setRemoving(entry.revision);
                      }}
                    >
                      Aus Verlauf entfernen
                    </button>
                  </div>
                )}
              </div>
            ))}
          </div>
        </section>
      )}

      <BannerTransferStatus revision={banner?.revision} />

      <section className="section banner-edit">
        <h2 className="section-heading">{custom ? "Ausschnitt" : "Ausgewähltes Cape"}</h2>
        <p>{custom ? "Der helle Rahmen zeigt genau, was später auf dem Cape zu sehen ist." : "Deine Auswahl wird am Skin rechts angezeigt. Mit Speichern übernehmen."}</p>
        {custom ? (
          <canvas
            ref={editor}
            className="banner-editor"
            width={EDITOR_WIDTH}
            height={EDITOR_HEIGHT}
            role="img"
            aria-label="Cape-Bild verschieben und an den Ecken vergrößern"
            onPointerDown={pointerDown}
            onPointerMove={pointerMove}
            onPointerUp={endDrag}
            onPointerCancel={endDrag}
            onLostPointerCapture={endDrag}
          />
        ) : (
          <div className="banner-selected">
            <BannerTile banner={working} />
            <div>
              <strong>{PRESET_LABELS[working.preset as ReadyPreset]}</strong>
              <p>Motiv auf der Außenseite. Dunkle Innenseite und schmaler Rand.</p>
            </div>
          </div>
        )}
        <div className="toolbar">
          <span>5:8 · 320 × 512 Pixel</span>
          {picture && custom && (
            <>
              <button type="button" className="button" onClick={() => setPlacement(fittedPlacement(picture.width, picture.height, nextAngle(placement.angle)))}>
                <RotateCw size={15} aria-hidden="true" />
                90° drehen
              </button>
              <button type="button" className="button" onClick={() => setPlacement(fittedPlacement(picture.width, picture.height, 0))}>
                <Undo2 size={15} aria-hidden="true" />
                Zurücksetzen
              </button>
            </>
          )}
          <button type="button" className="button primary" disabled={saving} onClick={() => void save()}>
            {saving ? "Wird gespeichert …" : "Cape speichern"}
          </button>
        </div>
        <p className="note">
          {custom ? "Bild ziehen, an den hellen Eckpunkten proportional vergrößern. Außerhalb des Rahmens wird nichts übernommen. " : ""}
          Andere verbundene Kest-Spieler sehen dein Cape nach dem Profilabgleich.
        </p>
        {success && <p role="status">{success}</p>}
        {error && (
          <p role="alert" className="inline-error">
            {error}
          </p>
        )}
      </section>

      {removal && (
        <ConfirmDialog
          question={{
            title: "Cape aus Verlauf entfernen?",
            text: "Diese Vorschau wird aus „Zuletzt benutzt“ entfernt. Dein aktuell getragenes Cape bleibt erhalten.",
            confirm: "Entfernen",
            plainCancel: true,
            onConfirm: () => onHistoryChange(history.filter((entry) => entry.revision !== removal.revision)),
          }}
          onClose={() => setRemoving(null)}
        />
      )}
    </section>
  );
}
