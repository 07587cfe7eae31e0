import { describe, expect, it } from "vitest";
import { contentItem } from "../fixtures/documents";
import { PRESET_ASSEMBLING } from "../messages";
import { checkLauncherInstance, type LauncherInstance } from "../records";
import { NAME_MISSING, VERSION_NOT_LISTED, buildNewInstance, createdNotice, type NewInstanceChoices } from "./create";
import type { GameVersion } from "./versions";

const versions: GameVersion[] = [{ id: "1.21.1", type: "release" }, { id: "24w33a", type: "snapshot" }];
const choices = (change: Partial<NewInstanceChoices> = {}): NewInstanceChoices => ({
  name: "  Survival mit Freunden ",
  version: "1.21.1",
  loader: "fabric",
  cover: "moon",
  memory: 6,
  pack: true,
  disabledPresetMods: ["modmenu"],
  ...change,
});

function assembler() {
  const asked: [LauncherInstance, readonly string[]][] = [];
  const assemble = async (instance: LauncherInstance, leaveOut: readonly string[], onProgress: (text: string) => void) => {
    asked.push([instance, leaveOut]);
    onProgress("Sodium: passende Version suchen …");
    return { content: [contentItem({ status: "planned", origin: "lumo" })], missing: ["Iris Shaders", "Mod Menu"] };
  };
  return { assemble, asked };
}

describe("buildNewInstance", () => {
  it("builds the record with the preset pack, trimmed name and the given memory", async () => {
    const a = assembler();
    const progress: string[] = [];
    const made = await buildNewInstance(choices({ coverImage: "data:image/jpeg;base64,AAAA" }), versions, (t) => progress.push(t), a.assemble);
    expect(checkLauncherInstance(made).ok).toBe(true);
    expect(made).toMatchObject({
      name: "Survival mit Freunden",
      version: "1.21.1",
      loader: "fabric",
      cover: "moon",
      coverImage: "data:image/jpeg;base64,AAAA",
      memory: 6,
      lumoPack: true,
      lumoDisabled: ["modmenu"],
      missingPresetMods: ["Iris Shaders", "Mod Menu"],
    });
    expect(made.content).toHaveLength(1);
    expect(a.asked[0]![1]).toEqual(["modmenu"]);
    expect(progress).toEqual([PRESET_ASSEMBLING, "Sodium: passende Version suchen …"]);
    expect(createdNotice(made)).toBe("Instanz erstellt. Für diese Version nicht verfügbar: Iris Shaders, Mod Menu");
  });

  it.each<[string, Partial<NewInstanceChoices>]>([
    ["vanilla, even with the pack on", { loader: "vanilla" }],
    ["the pack off", { pack: false }],
  ])("builds no preset content for %s", async (_, change) => {
    const a = assembler();
    const made = await buildNewInstance(choices(change), versions, () => {}, a.assemble);
    expect([made.lumoPack, made.content, a.asked.length, made.coverImage]).toEqual([false, [], 0, undefined]);
    expect(createdNotice(made)).toBe("Instanz mit passenden Inhalten erstellt.");
  });

  it.each<[string, Partial<NewInstanceChoices>, string]>([
    ["a name of spaces", { name: "   " }, NAME_MISSING],
    ["a version not in the list", { version: "26.3" }, VERSION_NOT_LISTED],
    ["a memory outside the rules", { memory: 64 }, "Ungültiger Wert: memory."],
  ])("fails %s before anything is assembled", async (_, change, message) => {
    const a = assembler();
    await expect(buildNewInstance(choices(change), versions, () => {}, a.assemble)).rejects.toThrow(message);
    expect(a.asked).toEqual([]);
  });

  it("passes on a failure of the assembly", async () => {
    const failing = () => Promise.reject(new Error("Modrinth konnte Sodium nicht laden. Bitte erneut versuchen."));
    await expect(buildNewInstance(choices(), versions, () => {}, failing)).rejects.toThrow("Sodium nicht laden");
  });
});
