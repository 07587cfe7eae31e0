// An instance's own cover picture: pick a file, choose a 16:9 section, store it as a small JPEG.
import { ImageUp, RotateCcw } from "lucide-react";
import { useEffect, useRef, useState, type ChangeEvent } from "react";
import {
  COVER_ACCEPT,
  NOT_LOADED,
  coverDataUrl,
  decodeBitmap,
  drawCoverCrop,
  initialCrop,
  loadCoverImage,
  type CoverPicture,
  type Crop,
  type Decode,
} from "../../logic/instance/cover";
import { ModalDialog } from "../frame/ModalDialog";
import "./cover-upload.css";

export interface CoverUploadProps {
  value?: string;
  onChange: (coverImage: string | undefined) => void;
  /** the picture decoder; the page's own by default */
  decode?: Decode;
}

const sliders: readonly { key: keyof Crop; label: string; min: number; max: number; step: number }[] = [
  { key: "x", label: "Horizontal", min: 0, max: 100, step: 1 },
  { key: "y", label: "Vertikal", min: 0, max: 100, step: 1 },
  { key: "zoom", label: "Vergrößerung", min: 1, max: 2.5, step: 0.05 },
];

export function CoverUpload({ value, onChange, decode = decodeBitmap }: CoverUploadProps) {
  const [cropping, setCropping] = useState(false);
  const [error, setError] = useState("");
  const [crop, setCrop] = useState<Crop>(initialCrop);
  const picture = useRef<CoverPicture | null>(null);
  const load = useRef(0);
  const chooser = useRef<HTMLInputElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);

  const release = () => {
    picture.current?.release();
    picture.current = null;
  };

  useEffect(
    () => () => {
      // a decode still running is dropped when it arrives
      load.current += 1;
      release();
    },
    [],
  );

  useEffect(() => {
    if (cropping && picture.current && canvas.current) drawCoverCrop(canvas.current, picture.current, crop);
  }, [cropping, crop]);

  async function onFile(event: ChangeEvent<HTMLInputElement>) {
    const file = event.target.files?.[0];
    event.target.value = "";
    if (!file) return;
    const number = ++load.current;
    setError("");
    try {
      const decoded = await loadCoverImage(file, decode);
      if (number !== load.current) {
        decoded.release();
        return;
      }
      release();
      picture.current = decoded;
      setCrop(initialCrop);
      setCropping(true);
    } catch (reason) {
      if (number !== load.current) return;
      setError(reason instanceof Error && reason.message !== "" ? reason.message : NOT_LOADED);
    }
  }

  function closeCrop() {
    setCropping(false);
    release();
  }

  function apply() {
    if (canvas.current) {
      const stored = coverDataUrl(canvas.current);
      if (stored.ok) onChange(stored.value);
      else setError(stored.message);
    }
    closeCrop();
  }

  return (
    <div className="cover-upload">
      {value && <img className="cover-thumbnail" src={value} alt="Eigenes Instanzbild" />}
      <button type="button" className="button secondary small" onClick={() => chooser.current?.click()}>
        <ImageUp size={15} aria-hidden="true" />
        {value ? "Bild ersetzen" : "Eigenes Bild hochladen"}
      </button>
      {value && (
        <button type="button" className="button secondary small" onClick={() => onChange(undefined)}>
          <RotateCcw size={15} aria-hidden="true" />
          Standardbild
        </button>
      )}
      <input ref={chooser} type="file" accept={COVER_ACCEPT} hidden onChange={onFile} data-cover-chooser />
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
      {cropping && (
        <ModalDialog title="Bildausschnitt wählen" onClose={closeCrop}>
          <canvas ref={canvas} className="cover-crop" aria-label="Vorschau des Instanzbildes" width={960} height={540} />
          {sliders.map((slider) => (
            <label key={slider.key} className="field slider">
              <span>{slider.label}</span>
              <input
                type="range"
                min={slider.min}
                max={slider.max}
                step={slider.step}
                value={crop[slider.key]}
                onChange={(event) => setCrop({ ...crop, [slider.key]: Number(event.target.value) })}
              />
            </label>
          ))}
          <div className="modal-actions">
            <button type="button" className="button secondary" onClick={closeCrop}>
              Abbrechen
            </button>
            <button type="button" className="button primary" onClick={apply}>
              Bild übernehmen
            </button>
          </div>
        </ModalDialog>
      )}
    </div>
  );
}
