// The record that the dialog "Neue Instanz" creates from the user's choices.
import { PRESET_ASSEMBLING } from "../messages";
import { checkLauncherInstance, type Cover, type LauncherInstance, type Loader } from "../records";
import { assemblePresetPack, type PresetPack } from "../resolution";
import { createInstance } from "../state";
import type { GameVersion } from "./versions";

export const NAME_MISSING = "Gib deiner Instanz einen Namen.";
export const VERSION_NOT_LISTED = "Wähle eine Version aus der vollständigen Minecraft-Liste.";
export const SAVING = "Instanz wird gespeichert …";

export interface NewInstanceChoices {
  name: string;
  version: string;
  loader: Loader;
  cover: Cover;
  coverImage?: string;
  memory: number;
  /** Kest Essentials switched on */
  pack: boolean;
  disabledPresetMods: string[];
}

export type AssemblePack = (instance: LauncherInstance, leaveOut: readonly string[], onProgress: (text: string) => void) => Promise<PresetPack>;

/** Builds the new record, with the preset pack where chosen; throws the text for the error line. */
export async function buildNewInstance(
  choices: NewInstanceChoices,
  versions: readonly GameVersion[],
  onProgress: (text: string) => void,
  assemble: AssemblePack = assemblePresetPack,
): Promise<LauncherInstance> {
  if (choices.name.trim() === "") throw new Error(NAME_MISSING);
  if (!versions.some((version) => version.id === choices.version)) throw new Error(VERSION_NOT_LISTED);
  const created = createInstance(choices.name, choices.version, choices.loader, choices.cover);
  if (!created.ok) throw new Error(created.message);
  const { coverImage: _, ...base } = created.value;
  const checked = checkLauncherInstance({
    ...base,
    ...(choices.coverImage !== undefined ? { coverImage: choices.coverImage } : {}),
    memory: choices.memory,
    lumoPack: choices.pack && choices.loader !== "vanilla",
    lumoDisabled: choices.disabledPresetMods,
  });
  if (!checked.ok) throw new Error(checked.message);
  let record = checked.value;
  if (record.lumoPack) {
    onProgress(PRESET_ASSEMBLING);
    const pack = await assemble(record, choices.disabledPresetMods, onProgress);
    record = { ...record, content: pack.content, missingPresetMods: pack.missing };
  }
  return record;
}

/** The notice after a creation: the preset mods left out, if any. */
export const createdNotice = (instance: LauncherInstance) =>
  instance.missingPresetMods.length > 0
    ? `Instanz erstellt. Für diese Version nicht verfügbar: ${instance.missingPresetMods.join(", ")}`
    : "Instanz mit passenden Inhalten erstellt.";
