// Which skin and name the profile panel and the skin view show.
import type { LauncherSettings, PublicProfile } from "../records";

export type SkinModel = "default" | "slim";

/** What these rules read of a signed-in account. */
export interface Account {
  name: string;
  skin: string | null;
  skinModel: SkinModel;
}

export interface ShownProfile {
  skin: string | undefined;
  model: SkinModel | undefined;
  name: string | undefined;
}

const PLAYER_NAME = /^[A-Za-z0-9_]{3,16}$/;
export const isPlayerName = (text: string) => PLAYER_NAME.test(text.trim());

// The stored `skin` setting comes from the document or an imported file: only a picture is shown.
const isPictureUrl = (text: string | undefined): text is string => !!text && text.startsWith("data:image/");

export function shownProfile(
  account: Account | null | undefined,
  settings: Pick<LauncherSettings, "publicProfile" | "skin">,
): ShownProfile {
  if (account) return { skin: account.skin ?? undefined, model: account.skinModel, name: account.name };
  const profile: PublicProfile | undefined = settings.publicProfile;
  return {
    skin: profile?.skin ?? (isPictureUrl(settings.skin) ? settings.skin : undefined),
    model: profile?.skinModel,
    name: profile?.name,
  };
}

export function profileHeading(account: Account | null | undefined, profile: PublicProfile | undefined): string {
  return account?.name ?? profile?.name ?? "Dein Profil";
}

export function profileStatus(account: Account | null | undefined, profile: PublicProfile | undefined): string {
  if (account) return "Microsoft verbunden";
  return profile ? "Öffentliche Skin-Vorschau" : "Ohne Anmeldung";
}
