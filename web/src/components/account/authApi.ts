// The sign-in calls of the screens. In the browser preview there is no back end: each call answers
// the way the preview needs, and a sign-in is never started.
import { useMemo } from "react";
import type { Call } from "../../bridge/bridge";
import { useBridge } from "../../bridge/BridgeContext";
import type { Value } from "../../bridge/commands";
import { checkPublicProfile, type PublicProfile } from "../../logic/records";
import { failure, ok, type Result } from "../../logic/result";

export type AuthConfiguration = Value<"auth_configuration">;
export type Account = Value<"complete_microsoft_login">;

export const PUBLIC_SKIN_DESKTOP_ONLY = "Die öffentliche Skin-Vorschau wird in der Desktop-App geladen.";
export const REVIEW_NEEDED_PREFIX = "Minecraft-App-Freigabe fehlt.";
export const REVIEW_FORM_ADDRESS = "https://aka.ms/mce-reviewappid";

export const previewConfiguration: AuthConfiguration = { configured: false, clientId: null, previewAllowed: true };

export interface AuthApi {
  desktop: boolean;
  configuration(): Promise<Result<AuthConfiguration>>;
  restore(): Promise<Result<Account | null>>;
  begin(): Promise<Result<unknown>>;
  complete(): Promise<Result<Account>>;
  openReview(): Promise<Result<null>>;
  cancel(): Promise<Result<null>>;
  signOut(): Promise<Result<null>>;
  lookupPublicProfile(name: string): Promise<Result<PublicProfile>>;
}

const done = async () => ok(null);

/** `call` is the bridge in desktop mode; without it every call answers as the browser preview does. */
export function createAuthApi(call: Call | undefined): AuthApi {
  if (!call) {
    return {
      desktop: false,
      configuration: async () => ok({ ...previewConfiguration }),
      restore: async () => ok(null),
      // the preview offers no sign-in, so these two are never reached from a screen
      begin: async () => failure(PUBLIC_SKIN_DESKTOP_ONLY),
      complete: async () => failure(PUBLIC_SKIN_DESKTOP_ONLY),
      openReview: done,
      cancel: done,
      signOut: done,
      lookupPublicProfile: async () => failure(PUBLIC_SKIN_DESKTOP_ONLY),
    };
  }
  return {
    desktop: true,
    configuration: () => call("auth_configuration", {}),
    restore: () => call("restore_account", {}),
    begin: () => call("begin_microsoft_login", {}),
    complete: () => call("complete_microsoft_login", {}),
    openReview: () => call("open_minecraft_review", {}),
    cancel: () => call("cancel_microsoft_login", {}),
    signOut: () => call("sign_out", {}),
    async lookupPublicProfile(name) {
      const reply = await call("lookup_public_profile", { name: name.trim() });
      // the bridge checks the shape; the record rules (lengths, name, id) are checked here again
      return reply.ok ? checkPublicProfile(reply.value) : reply;
    },
  };
}

export const needsReviewLink = (text: string) => text.startsWith(REVIEW_NEEDED_PREFIX);

/** The sign-in calls over the bridge in desktop mode, the preview's answers otherwise. */
export function useAuthApi(): AuthApi {
  const { desktop, call } = useBridge();
  return useMemo(() => createAuthApi(desktop ? call : undefined), [desktop, call]);
}
