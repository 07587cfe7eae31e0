// Full-window screen while the document loads and the stored sign-in is checked.
import { useEffect, useState } from "react";
import { ASSET_TICKER, PREVIEW_LINK_MS, TICKER_MS, startupProgress, startupStatus } from "./startup";
import "./startup-screen.css";

export interface StartupScreenProps {
  loaded: boolean;
  configured: boolean;
  /** The stored sign-in is still being restored and Prism mode has not been chosen. */
  restoring: boolean;
  allowPreview?: boolean;
  motion?: boolean;
  onPreview: () => void;
  onClose: () => void;
}

export function StartupScreen({
  loaded,
  configured,
  restoring,
  allowPreview = true,
  motion = true,
  onPreview,
  onClose,
}: StartupScreenProps) {
  const [previewReady, setPreviewReady] = useState(false);
  const [ticker, setTicker] = useState(0);

  useEffect(() => {
    const timer = setTimeout(() => setPreviewReady(true), PREVIEW_LINK_MS);
    return () => clearTimeout(timer);
  }, []);

  useEffect(() => {
    const reduced = window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false;
    if (!motion || reduced) {
      setTicker(0);
      return;
    }
    const timer = setInterval(() => setTicker((index) => (index + 1) % ASSET_TICKER.length), TICKER_MS);
    return () => clearInterval(timer);
  }, [motion]);

  const flags = { loaded, configured, restoring };
  const progress = startupProgress(flags);
  const showPreview = previewReady && allowPreview && loaded && configured && restoring;

  return (
    <div className="startup-screen" role="status" aria-live="polite">
      <button type="button" className="startup-close" aria-label="Launcher schließen" onClick={onClose}>
        ×
      </button>
      <div className="startup-mark">
        <img src="/kest.svg" alt="" width={58} height={58} />
      </div>
      <h1 className="startup-title">
        KEST <span>CLIENT</span>
      </h1>
      <p className="startup-status">{startupStatus(flags)}</p>
      <div
        className="startup-progress"
        role="progressbar"
        aria-label="Startfortschritt"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={progress}
      >
        <div className="startup-progress-fill" style={{ width: `${progress}%` }} />
      </div>
      <span className="startup-percent">{progress}%</span>
      <div className="startup-ticker" aria-hidden="true">
        <small>Loading assets</small>
        <code key={ticker}>{ASSET_TICKER[ticker]}</code>
      </div>
      {showPreview && (
        <button type="button" className="text-button startup-preview" onClick={onPreview}>
          Ohne Anmeldung fortfahren
        </button>
      )}
    </div>
  );
}
