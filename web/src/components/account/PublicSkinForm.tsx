// Looks up a player's public skin by name; a preview only, no sign-in.
import { LoaderCircle } from "lucide-react";
import { useEffect, useRef, useState, type FormEvent } from "react";
import { useAuthApi } from "./authApi";
import { isPlayerName } from "../../logic/account/profile";
import type { PublicProfile } from "../../logic/records";

export interface PublicSkinFormProps {
  profile: PublicProfile | undefined;
  onChange: (profile: PublicProfile | undefined) => void;
}

export function PublicSkinForm({ profile, onChange }: PublicSkinFormProps) {
  const api = useAuthApi();
  const [name, setName] = useState(profile?.name ?? "");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const lookup = useRef(0);

  useEffect(
    () => () => {
      lookup.current += 1;
    },
    [],
  );

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy || !isPlayerName(name)) return;
    const mine = ++lookup.current;
    setBusy(true);
    setError("");
    const found = await api.lookupPublicProfile(name);
    if (lookup.current !== mine) return;
    if (found.ok) {
      onChange(found.value);
      setName(found.value.name);
    } else {
      setError(found.message);
    }
    setBusy(false);
  }

  return (
    <form className="public-skin-form" onSubmit={(event) => void submit(event)}>
      <h3>Dein Skin, schon vor der Freigabe</h3>
      <p>
        Gib deinen Minecraft-Java-Spielernamen ein. Kest lädt den öffentlichen Skin. Das ist eine Vorschau, keine
        Kontoanmeldung; gespielt wird mit dem in Prism angemeldeten Konto.
      </p>
      <label className="field">
        <span>Minecraft-Java-Spielername</span>
        <input
          type="text"
          value={name}
          maxLength={16}
          autoComplete="off"
          spellCheck={false}
          placeholder="_x_1_x_"
          disabled={busy}
          onChange={(event) => setName(event.target.value)}
        />
      </label>
      <div className="public-skin-actions">
        <button type="submit" className="button primary" disabled={busy || !isPlayerName(name)}>
          {busy ? (
            <>
              <LoaderCircle className="spin" size={15} aria-hidden="true" />
              Skin wird geladen …
            </>
          ) : (
            "Skin laden"
          )}
        </button>
        {profile && (
          <button
            type="button"
            className="button secondary"
            disabled={busy}
            onClick={() => {
              onChange(undefined);
              setName("");
            }}
          >
            Vorschau entfernen
          </button>
        )}
      </div>
      {profile && <p className="public-skin-status">Öffentlicher Skin von {profile.name} geladen.</p>}
      {error && (
        <p className="inline-error copyable" role="alert">
          {error}
        </p>
      )}
    </form>
  );
}
