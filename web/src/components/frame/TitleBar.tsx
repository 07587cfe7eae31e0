// The window's own caption: brand, Prism mode tag and, in desktop mode, the window buttons.
// The bar and the brand carry the shell's drag-region marker (press drags, double press toggles
// maximise); the brand lets presses through to the bar beneath.
import { Maximize2, Minus, X } from "lucide-react";
import { useBridge } from "../../bridge/BridgeContext";
import type { Result } from "../../logic/result";
import { APP_VERSION } from "../../version";
import "./title-bar.css";

export interface TitleBarProps {
  onClose: () => Promise<Result<null>>;
  onError: (text: string) => void;
  preview: boolean;
}

export function TitleBar({ onClose, onError, preview }: TitleBarProps) {
  const { call, desktop } = useBridge();
  async function windowAction(action: "minimize" | "maximize") {
    const result = await call("window_action", { action });
    if (!result.ok) onError(result.message);
  }
  async function close() {
    const result = await onClose();
    if (!result.ok) onError(result.message);
  }
  return (
    <header className="title-bar" data-kest-drag-region="">
      <div className="brand" data-kest-drag-region="">
        <img src="/lumo.svg" alt="" width={23} height={24} />
        <strong>KEST</strong>
        <span className="brand-client">CLIENT</span>
        <span className="brand-version">{APP_VERSION}</span>
      </div>
      <div className="title-actions">
        {preview && <span className="preview-tag">PRISM-MODUS</span>}
        {desktop && (
          <div className="window-buttons">
            <button type="button" className="window-button" aria-label="Fenster minimieren" onClick={() => void windowAction("minimize")}>
              <Minus size={15} aria-hidden="true" />
            </button>
            <button type="button" className="window-button" aria-label="Fenster maximieren" onClick={() => void windowAction("maximize")}>
              <Maximize2 size={13} aria-hidden="true" />
            </button>
            <button type="button" className="window-button window-close" aria-label="Launcher schließen" onClick={() => void close()}>
              <X size={16} aria-hidden="true" />
            </button>
          </div>
        )}
      </div>
    </header>
  );
}
