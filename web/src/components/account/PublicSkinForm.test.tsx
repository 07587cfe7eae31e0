// @vitest-environment jsdom
import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { BROKEN_REPLY } from "../../bridge/bridge";
import { PUBLIC_SKIN_DESKTOP_ONLY } from "./authApi";
import type { PublicProfile } from "../../logic/records";
import { recordingShell } from "../../test/recordingShell";
import "../../test/dom";
import { PublicSkinForm } from "./PublicSkinForm";

const SKIN = "data:image/png;base64,iVBORw0KGgo=";
const found: PublicProfile = { id: "0123456789abcdef0123456789abcdef", name: "Kest_Fan", skin: SKIN, skinModel: "slim" };
const settle = () => act(async () => {});

function Owner({ initial, onChange }: { initial?: PublicProfile; onChange: (p?: PublicProfile) => void }) {
  const [profile, setProfile] = useState(initial);
  return (
    <PublicSkinForm
      profile={profile}
      onChange={(next) => {
        onChange(next);
        setProfile(next);
      }}
    />
  );
}

function setup(initial?: PublicProfile, desktop = true) {
  const shell = recordingShell({ desktop });
  const onChange = vi.fn();
  const view = render(<Owner initial={initial} onChange={onChange} />, { wrapper: shell.wrapper });
  const field = screen.getByLabelText("Minecraft-Java-Spielername") as HTMLInputElement;
  const submit = () => screen.getByRole("button", { name: /Skin laden|Skin wird geladen/ }) as HTMLButtonElement;
  const type = (text: string) => fireEvent.change(field, { target: { value: text } });
  return { shell, onChange, view, field, submit, type };
}

describe("PublicSkinForm", () => {
  it.each([
    ["ab", false],
    ["a".repeat(17), false],
    ["Kest-Fan", false],
    ["Käsekuchen", false],
    ["   ", false],
    ["abc", true],
    ["  kest_fan  ", true],
  ])("name %j enables the lookup: %s", (name, enabled) => {
    const { submit, type, field } = setup();
    expect(field.maxLength).toBe(16);
    expect(field.placeholder).toBe("_x_1_x_");
    type(name);
    expect(submit().disabled).toBe(!enabled);
  });

  it("sends the trimmed name, stores the record and takes the name as the service writes it", async () => {
    const { shell, onChange, submit, type, field } = setup();
    type("  kest_fan ");
    fireEvent.click(submit());
    expect(submit().textContent).toBe("Skin wird geladen …");
    expect(field.disabled).toBe(true);
    expect(shell.calls.map((c) => [c.name, c.args])).toEqual([["lookup_public_profile", { name: "kest_fan" }]]);
    shell.last("lookup_public_profile").resolve(found);
    await settle();
    expect(onChange).toHaveBeenCalledExactlyOnceWith(found);
    expect(field.value).toBe("Kest_Fan");
    expect(screen.getByText("Öffentlicher Skin von Kest_Fan geladen.")).toBeTruthy();
    expect(submit().disabled).toBe(false);
  });

  it.each([
    { case: "not found", reply: "Dieser Minecraft-Java-Spielername wurde nicht gefunden.", text: "Dieser Minecraft-Java-Spielername wurde nicht gefunden." },
    { case: "no skin", reply: "Für dieses Profil ist kein öffentlicher Skin verfügbar.", text: "Für dieses Profil ist kein öffentlicher Skin verfügbar." },
    { case: "a reply of the wrong shape", reply: { ...found, skin: "https://textures.example/x" }, text: BROKEN_REPLY },
  ])("shows $case and stores nothing", async ({ reply, text }) => {
    const { shell, onChange, submit, type } = setup();
    type("Kest_Fan");
    fireEvent.click(submit());
    if (typeof reply === "string") shell.last("lookup_public_profile").reject(reply);
    else shell.last("lookup_public_profile").resolve(reply);
    await settle();
    expect(screen.getByRole("alert").textContent).toBe(text);
    expect(onChange).not.toHaveBeenCalled();
    expect(submit().disabled).toBe(false);
  });

  it("clears the error at the next lookup", async () => {
    const { shell, submit, type } = setup();
    type("Kest_Fan");
    fireEvent.click(submit());
    shell.last("lookup_public_profile").reject("Das öffentliche Minecraft-Profil ist gerade nicht erreichbar. Bitte später erneut versuchen.");
    await settle();
    fireEvent.click(submit());
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("removes a stored preview and empties the field", () => {
    const { onChange, field } = setup(found);
    expect(field.value).toBe("Kest_Fan");
    fireEvent.click(screen.getByRole("button", { name: "Vorschau entfernen" }));
    expect(onChange).toHaveBeenCalledExactlyOnceWith(undefined);
    expect(field.value).toBe("");
    expect(screen.queryByText(/Öffentlicher Skin von/)).toBeNull();
  });

  it("fails in the browser preview with its own text", async () => {
    const { submit, type, onChange } = setup(undefined, false);
    type("Kest_Fan");
    fireEvent.click(submit());
    await settle();
    expect(screen.getByRole("alert").textContent).toBe(PUBLIC_SKIN_DESKTOP_ONLY);
    expect(onChange).not.toHaveBeenCalled();
  });

  it("drops a lookup that answers after the form is gone", async () => {
    const { shell, onChange, submit, type, view } = setup();
    type("Kest_Fan");
    fireEvent.click(submit());
    view.unmount();
    shell.last("lookup_public_profile").resolve(found);
    await settle();
    expect(onChange).not.toHaveBeenCalled();
  });
});
