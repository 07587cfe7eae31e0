// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { recordingShell } from "../../test/recordingShell";
import { useSignIn } from "./useSignIn";

const account = { id: "a1", name: "Steve", skin: null, skinModel: "default" as const, authenticatedAt: 1_760_000_000 };
const configuration = { configured: true, clientId: "00000000-0000-4000-8000-000000000001", previewAllowed: true };
const settle = () => act(async () => {});

function setup() {
  const shell = recordingShell();
  const hook = renderHook(() => useSignIn(), { wrapper: shell.wrapper });
  return { shell, hook, now: () => hook.result.current };
}

describe("useSignIn", () => {
  it("starts both calls at once and settles each on its own", async () => {
    const { shell, now } = setup();
    expect(shell.names().sort()).toEqual(["auth_configuration", "restore_account"]);
    shell.last("restore_account").resolve(account);
    await settle();
    expect([now().account, now().restoring, now().configured]).toEqual([account, false, false]);
    shell.last("auth_configuration").resolve(configuration);
    await settle();
    expect([now().configured, now().configuration]).toEqual([true, configuration]);
  });

  it("ignores a restored account once Prism mode was chosen on the start-up screen", async () => {
    const { shell, now } = setup();
    shell.last("auth_configuration").resolve(configuration);
    await settle();
    act(() => now().choosePreviewEarly());
    shell.last("restore_account").resolve(account);
    await settle();
    expect([now().account, now().prismMode, now().restoring]).toEqual([null, true, false]);
  });

  it("offers no Prism mode while the preview is not allowed", async () => {
    const { shell, now } = setup();
    shell.last("auth_configuration").resolve({ ...configuration, previewAllowed: false });
    await settle();
    act(() => now().choosePreviewEarly());
    act(() => now().choosePreview());
    expect(now().prismMode).toBe(false);
  });

  it("keeps a failed call's text as the start error; a sign-in clears it, a sign-out leaves Prism mode", async () => {
    const { shell, now } = setup();
    shell.last("restore_account").reject("Keyring gesperrt");
    shell.last("auth_configuration").resolve(configuration);
    await settle();
    expect([now().startError, now().restoring]).toEqual(["Keyring gesperrt", false]);
    act(() => now().signedIn(account));
    expect([now().account, now().startError, now().configuration.previewAllowed]).toEqual([account, "", false]);
    act(() => now().signedOut());
    expect([now().account, now().prismMode]).toEqual([null, false]);
  });
});
