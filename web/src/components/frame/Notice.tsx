// The notice line. With `onClose` it shows its icon and a close button (the workspace's); without,
// the text alone (the sign-in layout's).
import { CircleAlert, X } from "lucide-react";

export function Notice({ text, onClose }: { text: string; onClose?: () => void }) {
  if (!text) return null;
  return (
    <div className="toast" role="status">
      {onClose && <CircleAlert size={16} aria-hidden="true" />}
      <span>{text}</span>
      {onClose && (
        <button type="button" className="icon-button" aria-label="Hinweis schließen" onClick={onClose}>
          <X size={14} aria-hidden="true" />
        </button>
      )}
    </div>
  );
}
