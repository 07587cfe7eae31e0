// "Dein Minecraft-Profil": who is signed in, the public skin form without sign-in, and signing out.
import { useAuthApi, type Account } from "./authApi";
import type { PublicProfile } from "../../logic/records";
import { ModalDialog } from "../frame/ModalDialog";
import { PublicSkinForm } from "./PublicSkinForm";

export interface ProfileDialogProps {
  account: Account | null;
  publicProfile: PublicProfile | undefined;
  onPublicProfile: (profile: PublicProfile | undefined) => void;
  /** Called after a successful sign-out: the owner clears the account, leaves Prism mode and closes the dialog. */
  onSignedOut: () => void;
  onNotice: (text: string) => void;
  onClose: () => void;
}

export function ProfileDialog(props: ProfileDialogProps) {
  const { account, publicProfile, onPublicProfile, onSignedOut, onNotice, onClose } = props;
  const api = useAuthApi();

  async function signOut() {
    const done = await api.signOut();
    if (done.ok) onSignedOut();
    else onNotice(done.message);
  }

  return (
    <ModalDialog title="Dein Minecraft-Profil" onClose={onClose}>
      <p className="profile-dialog-intro">
        {account
          ? `Angemeldet als ${account.name}. Dein Name und Skin werden automatisch aus deinem Minecraft-Profil geladen.`
          : "Du kannst deinen öffentlichen Skin bereits anzeigen lassen. Für den vorläufigen Spielstart meldest du dich in Prism an."}
      </p>
      {!account && <PublicSkinForm profile={publicProfile} onChange={onPublicProfile} />}
      <div className="modal-actions">
        <button type="button" className="button secondary" onClick={() => void signOut()}>
          {account ? "Abmelden" : "Zur Anmeldung"}
        </button>
        <button type="button" className="button primary" onClick={onClose}>
          Fertig
        </button>
      </div>
    </ModalDialog>
  );
}
