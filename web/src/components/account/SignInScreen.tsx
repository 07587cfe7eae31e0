// The sign-in screen: the landscapes on the left, the Microsoft sign-in on the right.
import { ArrowRight, ExternalLink, LoaderCircle, ShieldCheck } from "lucide-react";
import { useEffect, useRef, useState, type MouseEvent } from "react";
import {
  needsReviewLink,
  REVIEW_FORM_ADDRESS,
  type Account,
  type AuthConfiguration,
  useAuthApi,
} from "./authApi";
import { ModalDialog } from "../frame/ModalDialog";
import { ArtworkCarousel } from "./ArtworkCarousel";
import "./account.css";

export interface SignInScreenProps {
  configuration: AuthConfiguration;
  startError: string;
  onAccount: (account: Account) => void;
  onPreview: () => void;
}

function MicrosoftLogo() {
  return (
    <svg className="microsoft-logo" viewBox="0 0 21 21" width={17} height={17} aria-hidden="true">
      <rect x="1" y="1" width="9" height="9" fill="#f25022" />
      <rect x="11" y="1" width="9" height="9" fill="#7fba00" />
      <rect x="1" y="11" width="9" height="9" fill="#00a4ef" />
      <rect x="11" y="11" width="9" height="9" fill="#ffb900" />
    </svg>
  );
}

export function SignInScreen({ configuration, startError, onAccount, onPreview }: SignInScreenProps) {
  const api = useAuthApi();
  const [busy, setBusy] = useState(false);
  const [waiting, setWaiting] = useState(false);
  const [error, setError] = useState("");
  const [unavailableOpen, setUnavailableOpen] = useState(false);
  const attempt = useRef(0);
  // the last cancel until it has answered: it may wait in the back end behind a sign-in's commit
  const cancelling = useRef<Promise<unknown> | null>(null);

  // leaving the screen makes every running attempt stale
  useEffect(
    () => () => {
      attempt.current += 1;
    },
    [],
  );

  async function signIn() {
    if (!configuration.configured) {
      setUnavailableOpen(true);
      return;
    }
    const mine = ++attempt.current;
    const current = () => attempt.current === mine;
    setBusy(true);
    setError("");
    // a cancel that lands after the new begin would end the new sign-in
    if (cancelling.current) {
      await cancelling.current;
      if (!current()) return;
    }
    const begun = await api.begin();
    if (current()) {
      if (!begun.ok) {
        setError(begun.message);
        setWaiting(false);
      } else {
        setWaiting(true);
        const completed = await api.complete();
        if (current()) {
          if (completed.ok) onAccount(completed.value);
          else {
            setError(completed.message);
            setWaiting(false);
          }
        }
      }
    }
    if (current()) setBusy(false);
  }

  function cancel() {
    attempt.current += 1;
    // the pending reply ends with "Anmeldung abgebrochen." and is dropped; a failed cancel is not reported
    const cancelled = api.cancel().finally(() => {
      if (cancelling.current === cancelled) cancelling.current = null;
    });
    cancelling.current = cancelled;
    setBusy(false);
    setWaiting(false);
  }

  async function openReview(event: MouseEvent<HTMLAnchorElement>) {
    if (!api.desktop) return;
    event.preventDefault();
    const opened = await api.openReview();
    if (!opened.ok) setError(opened.message);
  }

  const shownError = error || startError;
  const previewAllowed = configuration.previewAllowed;

  return (
    <div className="login-screen">
      <ArtworkCarousel />
      <main className="login-panel">
        <div className="login-form">
          <span className="login-pill">KEST CLIENT 0.4</span>
          <h1>Willkommen bei Kest.</h1>
          <p className="login-lead">
            Melde dich mit dem Microsoft-Konto an,
            <br />
            mit dem du Minecraft: Java Edition spielst.
          </p>

          {waiting ? (
            <div className="login-waiting" role="status">
              <p className="login-waiting-title">
                <LoaderCircle className="spin" size={16} aria-hidden="true" />
                Melde dich im Microsoft-Fenster an.
              </p>
              <p>
                Die offizielle Microsoft-Anmeldung wurde in deinem Standardbrowser geöffnet. Wähle dort dein Konto und
                melde dich an.
              </p>
              <p className="login-note">Danach wird dein Profil samt Skin automatisch geladen.</p>
              <button type="button" className="button secondary" onClick={cancel}>
                Anmeldung abbrechen
              </button>
            </div>
          ) : (
            <button type="button" className="button light login-microsoft" disabled={busy} onClick={() => void signIn()}>
              {busy ? (
                <>
                  <LoaderCircle className="spin" size={16} aria-hidden="true" />
                  Microsoft wird geöffnet …
                </>
              ) : (
                <>
                  <MicrosoftLogo />
                  Mit Microsoft anmelden
                  <ArrowRight size={16} aria-hidden="true" />
                </>
              )}
            </button>
          )}

          {shownError && (
            <div className="inline-error copyable" role="alert">
              <p>{shownError}</p>
              {needsReviewLink(shownError) && (
                <a
                  className="text-button"
                  href={REVIEW_FORM_ADDRESS}
                  target="_blank"
                  rel="noreferrer"
                  onClick={(event) => void openReview(event)}
                >
                  Offizielles Freigabeformular öffnen <ExternalLink size={12} aria-hidden="true" />
                </a>
              )}
            </div>
          )}

          <div className="login-trust">
            <ShieldCheck size={18} aria-hidden="true" />
            <p>
              Dein Passwort bleibt bei Microsoft.
              <br />
              Kest lädt anschließend deinen Namen und Skin.
            </p>
          </div>

          {previewAllowed && !busy && (
            <button type="button" className="text-button login-preview" onClick={() => onPreview()}>
              Ohne Anmeldung ansehen <ArrowRight size={13} aria-hidden="true" />
            </button>
          )}
          {previewAllowed && (
            <p className="login-small">
              Über „Ohne Anmeldung ansehen“ kannst du deinen öffentlichen Skin laden und den vorläufigen Start über Prism
              einrichten. Zum Spielen meldest du dich dort mit deinem Minecraft-Konto an.
            </p>
          )}
        </div>
        <footer className="login-footer">Unabhängiger Minecraft-Launcher</footer>
      </main>

      {unavailableOpen && (
        <ModalDialog title="Anmeldung noch nicht verfügbar" onClose={() => setUnavailableOpen(false)}>
          <p>
            Die Microsoft-Anmeldung ist in dieser Testversion noch nicht freigeschaltet. Das wird auf Entwicklerseite
            eingerichtet – du musst keine IDs oder technischen Einstellungen eingeben.
          </p>
          <p>
            Sobald die Anmeldung freigeschaltet ist, öffnet dieser Button direkt die Microsoft-Seite. Name und Skin
            werden anschließend automatisch übernommen.
          </p>
          <div className="modal-actions">
            {previewAllowed && (
              <button
                type="button"
                className="button primary"
                onClick={() => {
                  setUnavailableOpen(false);
                  onPreview();
                }}
              >
                Designvorschau öffnen
              </button>
            )}
            <button type="button" className="button secondary" onClick={() => setUnavailableOpen(false)}>
              Schließen
            </button>
          </div>
        </ModalDialog>
      )}
    </div>
  );
}
