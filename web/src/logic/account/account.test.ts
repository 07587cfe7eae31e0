import { describe, expect, it, vi } from "vitest";
import { checkLauncherSettings, type PublicProfile } from "../records";
import { defaultLauncherState } from "../state";
import { isPlayerName, profileHeading, profileStatus, shownProfile } from "./profile";
import { INVALID_SETTINGS_FILE, readSettingsFile, SETTINGS_FILE_LIMIT, settingsFileText } from "./settingsFile";

const SKIN = "data:image/png;base64,iVBORw0KGgo=";
const profile: PublicProfile = { id: "0123456789abcdef0123456789ABCDEF", name: "Kest_1", skin: SKIN, skinModel: "slim" };
const account = { id: "f00d", name: "Steve", skin: null, skinModel: "default" as const, authenticatedAt: 1 };

describe("shown skin and name", () => {
  it.each([
    { case: "account with a skin wins", account: { ...account, skin: SKIN + "A" }, settings: { publicProfile: profile, skin: SKIN }, shown: { skin: SKIN + "A", model: "default", name: "Steve" } },
    { case: "account without a skin shows none even with a profile", account, settings: { publicProfile: profile, skin: SKIN }, shown: { skin: undefined, model: "default", name: "Steve" } },
    { case: "public profile without account", account: null, settings: { publicProfile: profile, skin: "data:image/png;base64,B" }, shown: { skin: SKIN, model: "slim", name: "Kest_1" } },
    { case: "stored skin as the last fallback", account: null, settings: { skin: "data:image/png;base64,B" }, shown: { skin: "data:image/png;base64,B", model: undefined, name: undefined } },
    { case: "a stored skin that is no picture is not shown", account: null, settings: { skin: "https://example.org/skin.png" }, shown: { skin: undefined, model: undefined, name: undefined } },
    { case: "nothing", account: null, settings: {}, shown: { skin: undefined, model: undefined, name: undefined } },
  ])("$case", ({ account, settings, shown }) => {
    expect(shownProfile(account, settings)).toEqual(shown);
  });

  it.each([
    { account, profile, heading: "Steve", status: "Microsoft verbunden" },
    { account: null, profile, heading: "Kest_1", status: "Öffentliche Skin-Vorschau" },
    { account: null, profile: undefined, heading: "Dein Profil", status: "Ohne Anmeldung" },
  ])("heads the panel with $heading / $status", ({ account, profile, heading, status }) => {
    expect(profileHeading(account, profile)).toBe(heading);
    expect(profileStatus(account, profile)).toBe(status);
  });

  it.each([
    ["abc", true],
    ["A_b_C_123456789_", true],
    ["  Kest_1  ", true],
    ["ab", false],
    ["a".repeat(17), false],
    ["Kest-1", false],
    ["Käse", false],
    ["", false],
  ])("player name %j valid: %s", (name, valid) => {
    expect(isPlayerName(name)).toBe(valid);
  });
});

describe("settings file", () => {
  const settings = { ...defaultLauncherState.settings, glass: 40, accent: "rose" as const, publicProfile: profile };
  const file = (text: string, size = new TextEncoder().encode(text).length) => ({ size, text: vi.fn(async () => text) });

  it("exports the settings record with two-space indentation", () => {
    const text = settingsFileText(settings);
    expect(text).toBe(JSON.stringify(settings, null, 2));
    expect(text.startsWith('{\n  "bannerHistory": [],\n  "onboardingDone": false,\n  "glass": 40,')).toBe(true);
    expect(text.includes("instances")).toBe(false);
  });

  it("reads its own export back unchanged", async () => {
    expect(await readSettingsFile(file(settingsFileText(settings)))).toEqual({ ok: true, value: settings });
  });

  it("fills defaults and drops unknown keys", async () => {
    const { accent: _accent, ...withoutAccent } = settings;
    const read = await readSettingsFile(file(JSON.stringify({ ...withoutAccent, token: "secret" })));
    expect(read.ok && read.value.accent).toBe("ice");
    expect(read.ok && "token" in read.value).toBe(false);
    expect(read).toEqual(checkLauncherSettings({ ...withoutAccent }));
  });

  it("accepts exactly the size limit", async () => {
    const body = JSON.stringify(settings);
    const padded = body + " ".repeat(SETTINGS_FILE_LIMIT - body.length);
    expect((await readSettingsFile(file(padded))).ok).toBe(true);
  });

  it.each([
    { case: "one byte over the limit", input: file("{}", SETTINGS_FILE_LIMIT + 1), read: false },
    { case: "text that is not JSON", input: file("{ glass: 4"), read: true },
    { case: "an array", input: file("[]"), read: true },
    { case: "a record without glass", input: file(JSON.stringify({ ...settings, glass: undefined })), read: true },
    { case: "glass out of range", input: file(JSON.stringify({ ...settings, glass: 101 })), read: true },
    { case: "an unknown accent", input: file(JSON.stringify({ ...settings, accent: "green" })), read: true },
  ])("refuses $case", async ({ input, read }) => {
    expect(await readSettingsFile(input)).toEqual({ ok: false, message: INVALID_SETTINGS_FILE });
    expect(input.text).toHaveBeenCalledTimes(read ? 1 : 0);
  });
});
