import { describe, expect, it } from "vitest";
import { BROKEN_REPLY, createBridge } from "../../bridge/bridge";
import type { PublicProfile } from "../../logic/records";
import { createAuthApi, needsReviewLink, PUBLIC_SKIN_DESKTOP_ONLY } from "./authApi";

const SKIN = "data:image/png;base64,iVBORw0KGgo=";
const profile: PublicProfile = { id: "0123456789abcdef0123456789ABCDEF", name: "Kest_1", skin: SKIN, skinModel: "slim" };
const account = { id: "f00d", name: "Steve", skin: null, skinModel: "default" as const, authenticatedAt: 1 };

describe("authApi", () => {
  it("sends each operation as its command without arguments, the lookup with the trimmed name", async () => {
    const sent: [string, unknown][] = [];
    const api = createAuthApi(
      createBridge(async (name, args) => {
        sent.push([name, args]);
        if (name === "lookup_public_profile") return profile;
        if (name === "auth_configuration") return { configured: true, clientId: null, previewAllowed: true };
        if (name === "begin_microsoft_login") return { expiresIn: 600 };
        if (name === "complete_microsoft_login") return account;
        return null;
      }),
    );
    await api.configuration();
    await api.restore();
    await api.begin();
    expect(await api.complete()).toEqual({ ok: true, value: account });
    await api.openReview();
    await api.cancel();
    await api.signOut();
    expect(await api.lookupPublicProfile("  Kest_1 \n")).toEqual({ ok: true, value: profile });
    expect(sent).toEqual([
      ["auth_configuration", {}],
      ["restore_account", {}],
      ["begin_microsoft_login", {}],
      ["complete_microsoft_login", {}],
      ["open_minecraft_review", {}],
      ["cancel_microsoft_login", {}],
      ["sign_out", {}],
      ["lookup_public_profile", { name: "Kest_1" }],
    ]);
  });

  it.each([
    { case: "the back end's text", reply: () => Promise.reject("Dieser Minecraft-Java-Spielername wurde nicht gefunden."), message: "Dieser Minecraft-Java-Spielername wurde nicht gefunden." },
    { case: "a reply without skin", reply: async () => ({ ...profile, skin: undefined }), message: BROKEN_REPLY },
    { case: "a skin that is no PNG data URL", reply: async () => ({ ...profile, skin: "https://textures.example/x.png" }), message: BROKEN_REPLY },
    { case: "a name with a hyphen", reply: async () => ({ ...profile, name: "Kest-1" }), message: BROKEN_REPLY },
  ])("fails a lookup with $case", async ({ reply, message }) => {
    expect(await createAuthApi(createBridge(reply)).lookupPublicProfile("Kest_1")).toEqual({ ok: false, message });
  });

  it("answers without a back end in the browser preview", async () => {
    const api = createAuthApi(undefined);
    expect(api.desktop).toBe(false);
    expect(await api.configuration()).toEqual({ ok: true, value: { configured: false, clientId: null, previewAllowed: true } });
    expect(await api.restore()).toEqual({ ok: true, value: null });
    expect(await api.cancel()).toEqual({ ok: true, value: null });
    expect(await api.signOut()).toEqual({ ok: true, value: null });
    expect(await api.lookupPublicProfile("Kest_1")).toEqual({ ok: false, message: PUBLIC_SKIN_DESKTOP_ONLY });
  });

  it.each([
    ["Minecraft-App-Freigabe fehlt. Bitte das Formular ausfüllen.", true],
    ["Minecraft-App-Freigabe fehlt.", true],
    ["Fehler: Minecraft-App-Freigabe fehlt.", false],
    ["Anmeldung abgebrochen.", false],
  ])("offers the review link for %j: %s", (text, shown) => {
    expect(needsReviewLink(text)).toBe(shown);
  });
});
