// The two-step first-run wizard over the sign-in screen or the workspace. Every choice is stored
// when it is made; only "Kest öffnen" ends it.
import { ArrowRight, Check } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { LauncherSettings } from "../../logic/records";
import { isTabKey, isTopmostDialog, shutOffPage, wrapTab } from "../frame/focusTrap";
import { currentOpener, FOCUSABLE, returnFocus } from "../frame/ModalDialog";
import "./wizard.css";

export const looks = [
  { glass: 100, name: "Schwarz", description: "Klar und ruhig" },
  { glass: 75, name: "Glas", description: "Etwas Desktop im Hintergrund" },
  { glass: 0, name: "Transparent", description: "Maximaler Blick auf den Desktop" },
] as const;

export const options = [
  { key: "motion", name: "Sanfte Animationen", description: "Übergänge und die animierte Skin-Vorschau." },
  { key: "defaultLumoPack", name: "Optimierungs-Mods vorschlagen", description: "Kest Essentials bei neuen Instanzen vorauswählen." },
  { key: "discordPresence", name: "Discord-Spielanzeige", description: "Deinen Launcher- und Spielstatus in Discord anzeigen." },
] as const;

export interface FirstRunWizardProps {
  settings: LauncherSettings;
  onChange: (change: Partial<LauncherSettings>) => void;
  onDone: () => void;
}

export function FirstRunWizard({ settings, onChange, onDone }: FirstRunWizardProps) {
  const [step, setStep] = useState<0 | 1>(0);
  const root = useRef<HTMLDivElement>(null);

  const [opener] = useState(currentOpener);

  // the screen below is shut off while the wizard shows and gets its own state back afterwards;
  // the title bar above the wizard's overlay stays usable with the pointer (closing, dragging), and
  // the Tab wrap keeps the keyboard inside the wizard
  useLayoutEffect(() => {
    const release = shutOffPage();
    return () => {
      release();
      returnFocus(opener);
    };
  }, [opener]);

  useEffect(() => {
    root.current?.querySelector<HTMLElement>(FOCUSABLE)?.focus();
  }, [step]);

  // listened to on the whole page: a press on the title bar takes the focus outside the wizard
  useEffect(() => {
    function keepFocus(event: KeyboardEvent) {
      const wizard = root.current;
      if (!isTabKey(event) || !wizard || !isTopmostDialog(wizard)) return;
      wrapTab(event, wizard, [...wizard.querySelectorAll<HTMLElement>(FOCUSABLE)]);
    }
    document.addEventListener("keydown", keepFocus);
    return () => document.removeEventListener("keydown", keepFocus);
  }, []);

  return (
    <div className="first-run-overlay" role="dialog" aria-modal="true" aria-label="Kest einrichten" ref={root}>
      <div className="wizard-card">
        <img className="wizard-mark" src="/kest.svg" alt="Kest" width={34} height={34} />
        <p className="eyebrow">{`DEIN KEST · ${step + 1}/2`}</p>
        {step === 0 ? (
          <>
            <h2>Wie soll sich Kest anfühlen?</h2>
            <p className="wizard-text">Wähle deinen Hintergrund. Du kannst alles später in den Einstellungen ändern.</p>
            <div className="wizard-looks">
              {looks.map((look) => {
                const chosen = settings.glass === look.glass;
                return (
                  <button
                    key={look.glass}
                    type="button"
                    className="wizard-look"
                    aria-pressed={chosen}
                    onClick={() => onChange({ glass: look.glass })}
                  >
                    <span className="wizard-preview" aria-hidden="true">
                      <span className="wizard-preview-panel" style={{ opacity: look.glass / 100 }} />
                      <span className="wizard-bar" />
                      <span className="wizard-bar" />
                      <span className="wizard-bar" />
                    </span>
                    <strong>{look.name}</strong>
                    <small>{look.description}</small>
                    {chosen && <Check className="wizard-check" size={15} aria-hidden="true" />}
                  </button>
                );
              })}
            </div>
          </>
        ) : (
          <>
            <h2>Mach es zu deinem Client.</h2>
            <p className="wizard-text">Ein paar Einstellungen für deinen ersten Start.</p>
            <div className="wizard-options">
              {options.map((option) => (
                <label key={option.key} className="wizard-option">
                  <input
                    type="checkbox"
                    checked={settings[option.key]}
                    onChange={(event) => onChange({ [option.key]: event.target.checked })}
                  />
                  <span>
                    <strong>{option.name}</strong>
                    <small>{option.description}</small>
                  </span>
                </label>
              ))}
            </div>
          </>
        )}
        <div className="wizard-actions">
          {step === 1 && (
            <button type="button" className="button secondary" onClick={() => setStep(0)}>
              Zurück
            </button>
          )}
          <button
            type="button"
            className="button primary"
            onClick={() => (step === 0 ? setStep(1) : onDone())}
          >
            {step === 0 ? "Weiter" : "Kest öffnen"}
            <ArrowRight size={15} aria-hidden="true" />
          </button>
        </div>
      </div>
    </div>
  );
}
