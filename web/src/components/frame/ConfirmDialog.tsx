// A yes-or-no question in the dialog frame. "Abbrechen", the close button, Escape and a press on
// the overlay decline; only the confirming button runs the action.
import { ModalDialog } from "./ModalDialog";

export interface Question {
  title: string;
  text: string;
  /** The confirming button's verb. */
  confirm: string;
  onConfirm: () => void;
  /** "Abbrechen" as a plain button instead of a secondary one (the banner history's question). */
  plainCancel?: boolean;
}

export function ConfirmDialog({ question, onClose }: { question: Question; onClose: () => void }) {
  return (
    <ModalDialog title={question.title} onClose={onClose}>
      <p className="modal-text">{question.text}</p>
      <div className="modal-actions">
        <button type="button" className={question.plainCancel ? "button" : "button secondary"} onClick={onClose}>
          Abbrechen
        </button>
        <button
          type="button"
          className="button primary"
          onClick={() => {
            onClose();
            question.onConfirm();
          }}
        >
          {question.confirm}
        </button>
      </div>
    </ModalDialog>
  );
}
